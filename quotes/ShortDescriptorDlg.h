#pragma once

// CShortDescriptorDlg: "Short Descriptor" (template 8, modeless, one at a time). Lists
// contracts with their short descriptors in the local database of one logged-on market, by
// contract fields or by name, and gives, changes or removes the selected contract's name.

#include "controls/ContractSelDlg.h"
#include "platform/win/MsgTarget.h"

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
struct ContractRecord;

class CShortDescriptorDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 8;
    enum Id {
        IdDescriptor = 1035,
        IdSearch = 1059,
        IdSave = 1068,
        IdExit = 1070,
        IdList = 1073,
        IdStatus = 1075,
        IdForMarket = 1085,
        IdPrint = 1103,
    };

    explicit CShortDescriptorDlg(QWidget* parent = nullptr);
    ~CShortDescriptorDlg() override;

    // The open dialog, null when none is.
    static CShortDescriptorDlg* Open() { return s_pOpen; }

    void OnInitDialog() override;
    void OnSearch();
    void OnSave();
    void OnExit();
    void OnPrint();
    // Sorts the rows ascending by a column, reading each row's records from the database.
    void OnSort(int column);
    QString StatusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildTemplate();
    void FillDescriptorCombo();
    void OnSelChangeForMarket();
    void OnSelChangeDescriptor();
    void OnEditDescriptor(const QString& text);
    void OnContractFieldChange();
    void OnTakeRowDescriptor(bool doubleClick);
    void ListAllContracts();
    void ListContractsBySelection();
    void ListAllDescriptors();
    void ListDescriptorsByName();
    void AddRow(const ContractRecord& contract, const QString& name, int16_t code);
    void SetStatus(const QString& text);

    static CShortDescriptorDlg* s_pOpen;

    int16_t m_nMarketTypeIndex = 0;
    QString m_strDescriptor;
    int m_bSearching = 0;
    int m_bClearStatus = 1;
    int16_t m_nMarket = 0; // the market whose local database holds the names shown

    QComboBox* m_pDescriptor = nullptr;
    QComboBox* m_pForMarket = nullptr;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pSave = nullptr;
    QLabel* m_pStatus = nullptr;
};
