#pragma once

// CSecurityListPage: "Security List / Portfolio Setup" (template 153), the first page of the
// Security List sheet and the open window of kind 36 while it exists. Its left half searches the
// local database's contracts and hands the chosen ones to a market watch, the portfolio list,
// the printer or an order window; its right half keeps the user's named portfolios and shows the
// exchange's, which the host downloads (1775 asked, 1776 answered).

#include "controls/ContractSelPage.h"
#include "controls/GDropTarget.h"
#include "localdb/PortfolioRecords.h"
#include "localdb/SecurityRecords.h"
#include "marketwatch/MarketWatch.h"
#include "orders/OrderLauncher.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct ContractRecord;

class CSecurityListPage : public CContractSelPage,
                          public win::CMsgTarget,
                          public CMarketWatch::CContractSource,
                          public CSecurityListSelection {
public:
    static constexpr int kIdTemplate = 153;
    enum Id {
        IdPrint = 1003,
        IdExit = 1004,
        IdSearch = 1005,
        IdStatus = 1006,
        IdClearAll = 1013,
        IdSelectAll = 1014,
        IdPortfolioName = 1017,
        IdRemove = 1019,
        IdMoveAll = 1020,
        IdMove = 1021,
        IdRemoveAll = 1022,
        IdSave = 1023,
        IdDelete = 1024,
        IdPortfolioPrint = 1025,
        IdPortfolioToMW = 1026,
        IdSpreadContracts = 1035,
        IdSetToMW = 1036,
        IdSecurityList = 1057,
        IdPortfolioList = 1059,
        IdSegment = 1090,
        IdEligibility = 1141,
    };
    // The time limit of the portfolio download, from the request or its latest message.
    static constexpr int kDownloadTimer = 1;
    // The sort parameter of the columns that compare as numbers, and the columns of both lists.
    enum Column { kMkt, kInstru, kSymbol, kSer, kExpiry, kStrike, kOpt, kName, kEligibility };

    explicit CSecurityListPage(QWidget* parent = nullptr);
    ~CSecurityListPage() override;

    // The page while it exists.
    static CSecurityListPage* Open() { return s_pOpen; }

    void OnInitDialog() override;

    // --- the security list ---
    void OnSearch();
    void OnSelectAll();
    void OnClearAll();
    // Selection changed by a click (the status is cleared first) or a key.
    void OnListSelection(bool click);
    // Sorts a list ascending by a column, each row's contract read afresh.
    void SortList(QTreeWidget* list, int column);
    void AddSelectedToMarketWatch();
    void PrintList(bool portfolio);
    // After a drag from the security list: the drop point (screen) on the portfolio list runs
    // Move while Move is enabled.
    void OnDragEnded(const QPoint& globalCursor);
    // 1292: the market watch's rows go on top of the security list.
    win::LRESULT OnPortfolioRows(win::LPARAM rows);

    // --- the portfolio set-up ---
    void LoadPortfolioNames();
    void LoadPortfolio(const QString& name);
    void OnMove(bool all);
    void OnRemove();
    void OnRemoveAll();
    void OnSave();
    void OnDelete();
    void OnPortfolioToMarketWatch();
    void OnNameChosen();
    void OnNameTyped();
    // 1225 with transaction code 1776: one message of the exchange's portfolio download.
    win::LRESULT OnPortfolioDownload(win::WPARAM wParam, win::LPARAM block);
    // Asks the host for the exchange's portfolios changed since the newest held (1775), unless
    // a download runs; false when it was not sent.
    bool RequestPortfolioDownload();
    bool IsDownloading() const { return m_bDownloading != 0; }

    QString StatusText() const;
    QTreeWidget* SecurityList() const { return m_pList; }
    QTreeWidget* PortfolioList() const { return m_pPortfolio; }

    // --- CMarketWatch::CContractSource ---
    std::vector<int32_t> SelectedTokens() const override;
    std::vector<int32_t> PortfolioTokens() const override;
    // --- CSecurityListSelection ---
    bool IsShown() const override;
    bool FirstSelectedRow(QStringList& columns, int& market) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowKey {
        int32_t token = 0;
        int16_t market = 0; // market type index: 0 N, 1 O, 2 D
    };
    // The contract of a row as Move and Save take it.
    struct RowContract {
        int32_t token = 0;
        QString letter, instrument, symbol, series, expiry, strike, optionType;
    };

    void BuildTemplate();
    void InstallMessages();
    void SetStatus(const QString& text);
    void ResetList();
    void SearchAll(char eligibility, int16_t marketTypeCode);
    void SearchByContract(char eligibility, int16_t marketTypeCode);
    ContractKey ContractCriteria() const;
    void EmitRows(const std::vector<ContractRecord>& records, char eligibility,
                  int16_t marketTypeCode, bool allPath);
    void FinishSearch();
    QTreeWidgetItem* AppendRow(QTreeWidget* list, const QStringList& texts, RowKey key,
                               int at = -1);
    static RowKey KeyOf(const QTreeWidgetItem* row);
    bool RowContractOf(const QTreeWidgetItem* row, RowContract& out) const;
    static QString StrikeText(const ContractRecord& c);
    static QString ExpiryText(int32_t expiry);
    void OnInstrumentChanged();
    void OnInstrumentFocused();
    void OnMarketChanged();
    void OnSegmentChanged();
    void OnKey(int key);
    void StartDrag();

    QString PortfolioName(int length) const;
    // The portfolio's record when the name is one; 0 found, else the lookup's answer.
    int16_t LookUp(const QString& name, PortfolioRecord& out) const;
    bool IsExchangePortfolio(const QString& name) const;
    void LockEditButtons(bool lock);
    void EnablePortfolioButtons(bool enable);
    void EmptyPortfolioList();
    bool InPortfolio(RowKey key) const;
    void EndDownload();
    // No message of the download came within the time limit: the wait ends, the user is told,
    // and the next opening asks again.
    void DownloadOverdue();
    void ShowFirstPortfolio();

    static CSecurityListPage* s_pOpen;

    int m_nMarket = -1;
    int m_nSlot = -1; // the kind-36 slot held
    int m_bDownloading = 0;
    CAwaitedReply m_Download{kDownloadTimer};
    bool m_bCursorSaved = false;
    const QEvent* m_pKeyTaken = nullptr; // the key press handled, until a key is let go
    CGDropTarget m_DropTarget;

    QComboBox* m_pEligibility = nullptr;
    QComboBox* m_pSegment = nullptr;
    QLineEdit* m_pSecurityName = nullptr;
    QTreeWidget* m_pList = nullptr;
    QTreeWidget* m_pPortfolio = nullptr;
    QComboBox* m_pName = nullptr;
    QLabel* m_pStatus = nullptr;
};

// The portfolio download reply (1776) as it travels: header in local order, the rest most
// significant byte first.
#pragma pack(push, 1)
struct PortfolioDownloadReply {
    uint8_t header[40];
    uint8_t count[2];
    char continuation; // 'N' on the last message of the download
    char spare;
};
#pragma pack(pop)
static_assert(sizeof(PortfolioDownloadReply) == 44);

// The entries a 1776 message of `length` bytes really holds: its count, held to the 20-byte
// entries its length has room for. Null when the message is shorter than its fixed part or
// gives a negative count.
std::span<const ExchPortfEntry> PortfolioDownloadEntries(const uint8_t* message, size_t length,
                                                         bool& excess);
