#pragma once

// The Asset List (template 208), a page of the Security List sheet that searches the assets the
// local database holds by name and sends the chosen ones to a market watch.

#include <QWidget>

class QLabel;
class QLineEdit;
class QTreeWidget;

class CAssetList : public QWidget {
public:
    static constexpr int kIdTemplate = 208;
    enum Id {
        IdExit = 2,
        IdSearch = 1035,
        IdName = 1170,
        IdList = 1171,
        IdSetToMW = 1172,
        IdKind = 1173,
        IdSelectAll = 1174,
        IdClearAll = 1175,
        IdStatus = 1177,
    };

    explicit CAssetList(QWidget* parent = nullptr);

    void OnSearch();
    void OnSelectAll();
    void OnClearAll();
    void OnSetToMarketWatch();
    QString StatusText() const;
    QTreeWidget* List() const { return m_pList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_bInitialised = false;
    QLineEdit* m_pName = nullptr;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
};
