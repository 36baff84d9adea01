#pragma once

// CExPlInquiryPage: the first page of the exercise and position-liquidation sheet ("Exercise/
// Pos.Liquidation", template 197, window kind 55). For one contract it lists the outstanding
// exercise or position-liquidation requests or their activity log, one fixed-column line per
// request, with the total outstanding quantity and the closing price of the underlying. The list
// comes from the local database when the user may see those requests there, otherwise from the
// host page by page through the sheet's record handler (replies 1783 and 1785). Add and a
// double-click go to the entry page; Print prints the list.

#include "controls/ContractSelFields.h"
#include "localdb/ExPlRecords.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/MsgTarget.h"
#include "posttrade/ExPlSheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
struct ContractDescriptor;

class CExPlInquiryPage : public CExPlSheetPage, public CContractSelFields, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTradingMember = 1098;
    static constexpr int kIdClearingMember = 1097;
    static constexpr int kIdBranch = 1096;
    static constexpr int kIdUser = 1095;
    static constexpr int kIdExPlNumber = 1094;
    static constexpr int kIdEx = 1090;
    static constexpr int kIdPl = 1091;
    static constexpr int kIdOutstanding = 1092;
    static constexpr int kIdActivityLog = 1093;
    static constexpr int kIdProCli = 1099;
    static constexpr int kIdAccount = 1100;
    static constexpr int kIdClosingPrice = 1101;
    static constexpr int kIdList = 1102;
    static constexpr int kIdFetch = 1111;
    static constexpr int kIdAdd = 1018;
    static constexpr int kIdExit = 1135;
    static constexpr int kIdPrint = 1103;
    static constexpr int kIdTotalLine = 1131;
    static constexpr int kIdMessageLine = 1132;

    // The searches of the local database.
    enum class Search { ByNumber, ByContract, ByProCli, ByAccount };

    explicit CExPlInquiryPage(CExPlSheet& sheet);
    ~CExPlInquiryPage() override;

    void OnInitDialog() override;

    // --- CExPlSheetPage ---
    void EnableControlRange(bool enable, int first, int last) override;
    void SetMessageText(const QString& text) override;
    void FormatListLine(const ExPlListRecord* record) override;
    void LoadFromSheet() override;
    bool IsLocalView() const override { return m_bLocalView; }
    QByteArray SelectedLine() const override { return m_Line; }
    int32_t SelectedEntryTime() const override { return m_nLineTime; }

    // --- the commands ---
    void OnFetch();
    void OnAdd();
    void OnListDblClk();
    void OnPrint();
    void OnProCliChange();
    void OnUpdateAccount();
    // Message 1225: an inquiry reply for the record handler.
    win::LRESULT OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    void ProcessHostMessage(QByteArrayView message);

    // --- the steps ---
    // Sets up the fields with the contract; true when it is an option.
    bool InitControls(const ContractDescriptor& contract);
    // Another instrument chosen: the commands follow whether it is an option.
    void OnSelChangeInstrument() override;
    bool SetContractFields(const ContractDescriptor& contract);
    void ReadCriteria();
    void ResetList();
    // The list's heading: its columns, for outstanding requests or the activity log.
    void ShowListHeading();
    bool ValidateCriteria();
    // Whether the list may come from the local database; sets the local-view flag.
    bool IsLocalViewAllowed();
    bool ShowClosingPrice();
    void FetchLocal(Search search);

    QTreeWidget* List() const { return m_pList; }
    QString TotalLine() const;
    double TotalQuantity() const { return m_dTotal; }
    const std::vector<QByteArray>& Companions() const { return m_Companions; }

private:
    void BuildControls();
    void ApplyUserRules();
    void ShowMessage(const QString& text, int focusId);
    // The commands the contract allows: an option's requests are fetched and added to, a future
    // has nothing to exercise and says so.
    void ShowContractKind();
    bool Accept(const ExPlRecord& record, bool first, Search search) const;
    void SetEnabled(int id, bool enable);
    QWidget* Item(int id) const;
    ExPlCriteria& Criteria() const;

    CExPlSheet& m_Sheet;
    bool m_bLocalView = true;
    double m_dTotal = 0;
    QByteArray m_Line;
    int32_t m_nLineTime = 0; // the entry time of the request of the line picked
    ExPlRecord m_CurrentDb{};
    std::vector<QByteArray> m_Companions;
    int m_nSlot = -1;
    bool m_bOption = false;

    QLabel* m_pMessage = nullptr;
    QLabel* m_pTotal = nullptr;
    QTreeWidget* m_pList = nullptr;
    QComboBox* m_pProCli = nullptr;
    QComboBox* m_pAccount = nullptr;
    QLineEdit* m_pClosingPrice = nullptr;
    QRadioButton* m_pEx = nullptr;
    QRadioButton* m_pPl = nullptr;
    QRadioButton* m_pOutstanding = nullptr;
    QRadioButton* m_pActivity = nullptr;
    QPushButton* m_pFetch = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pPrint = nullptr;
    QPushButton* m_pExit = nullptr;
};
