#pragma once

// The twin pages that list combination contracts of the local database and send the chosen ones
// to a market watch: the spread combinations (CSpreadCombinationList, template 210) and the
// cross-currency combinations (CCrossCurrencyList, template 214). They differ in the second
// symbol, the match-type boxes, their records and the message they post (1293 or 1308).

#include <QWidget>

#include <cstdint>

class CGEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

class CCombinationListPage : public QWidget {
public:
    enum Id {
        IdSymbol1 = 1040,
        IdSymbol2 = 1041,
        IdStatus = 1006,
        IdClearAll = 1088,
        IdSearch = 1104,
        IdExit = 1106,
        IdInstrument = 1154,
        IdExpiry1 = 1156,
        IdExpiry2 = 1157,
        IdSetToMW = 1158,
        IdSelectAll = 1160,
        IdNormal = 1166,
        IdDirectional = 1167,
        IdPriceVariation = 1168,
    };

    void OnSearch();
    void OnSelectAll();
    void OnClearAll();
    void OnSetToMarketWatch();
    void OnInstrumentChanged();
    QString StatusText() const;
    QTreeWidget* List() const { return m_pList; }

protected:
    CCombinationListPage(bool spread, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void BuildTemplate();
    void OnInitDialog();
    void OnListSelection();
    void SearchByKey();
    void ListAll();
    void AddRow(int32_t first, int32_t second, const QStringList& texts);
    void EndSearch(bool byKey);
    QString TopEntry() const;
    int32_t Expiry(CGEdit* edit) const;

    const bool m_bSpread;
    bool m_bInitialised = false;
    QComboBox* m_pInstrument = nullptr;
    QLineEdit* m_pSymbol1 = nullptr;
    QLineEdit* m_pSymbol2 = nullptr; // the spread page's
    CGEdit* m_pExpiry1 = nullptr;
    CGEdit* m_pExpiry2 = nullptr;
    QCheckBox* m_pMatch[3]{}; // the spread page's NOR, DIR, PVR
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
};

class CSpreadCombinationList : public CCombinationListPage {
public:
    static constexpr int kIdTemplate = 210;
    explicit CSpreadCombinationList(QWidget* parent = nullptr);
};

class CCrossCurrencyList : public CCombinationListPage {
public:
    static constexpr int kIdTemplate = 214;
    static constexpr int IdList = 1170;
    explicit CCrossCurrencyList(QWidget* parent = nullptr);
};
