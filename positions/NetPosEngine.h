#pragma once

// The working object of the Net Position page: it asks the host for a member's net positions
// page by page, or computes the day's or the cumulative positions from the local database,
// and shows them as text lines with grand totals; it also writes the report file, builds the
// printout and uploads clients' opening positions. It decides and formats only: the page's
// controls are a plain model here, which the page's widgets show and feed, so that the tests
// drive the engine without windows.

#include "localdb/NetPositionRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "positions/NetPosCodec.h"
#include "positions/NetPosCodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

struct ContractDescriptor;

// Control ids of the page (template 176) and the sheet's buttons.
namespace NetPosCtl {
inline constexpr int kTotalQty = 103;   // total buy quantity, line feed, total sell quantity
inline constexpr int kTotalValue = 104; // total buy value, line feed, total sell value
inline constexpr int kTotalNet = 105;
inline constexpr int kTradingMember = 106;
inline constexpr int kBranch = 107;
inline constexpr int kUser = 108;
inline constexpr int kList = 109;
inline constexpr int kNetPosFor = 110;
inline constexpr int kBuyFilter = 111;
inline constexpr int kSellFilter = 112;
inline constexpr int kAccountLabel = 114;
inline constexpr int kStatus = 115;
inline constexpr int kDayHeading = 117;
inline constexpr int kCumHeading = 118;
inline constexpr int kDayNp = 119;
inline constexpr int kCumNp = 120;
inline constexpr int kBranchLabel = 121;
inline constexpr int kParticipant = 122;
inline constexpr int kParticipantLabel = 123;
inline constexpr int kUserLabel = 124;
inline constexpr int kContractNp = 125;
inline constexpr int kPrint = 127;
inline constexpr int kUploadFile = 1087;
inline constexpr int kBrowse = 1088;
inline constexpr int kUpload = 1089;
inline constexpr int kAccount = 1137;
inline constexpr int kTradingMemberLabel = 1153;
// The sheet's buttons.
inline constexpr int kRefresh = 1;
inline constexpr int kExit = 2;
inline constexpr int kSave = 12321;
} // namespace NetPosCtl

// What a control of the page shows.
struct PageControl {
    QString text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    QStringList items; // combo boxes
    int selection = -1;
};

struct CNetPosPageModel {
    std::map<int, PageControl> controls;
    QStringList lines; // the list box (control 109)
    int focus = 0;     // the control that has the input focus
    PageControl& operator[](int id) { return controls[id]; }
};

// What the engine asks of the window it works for.
struct NetPosHost {
    // Hands a request to the host's link; false when it cannot go.
    std::function<bool(const QByteArray& request)> post;
    std::function<void(bool wait)> waitCursor;
    // File dialogs opened on a folder: the chosen path, empty when cancelled.
    std::function<QString(const QString& folder)> saveFileName;
    std::function<QString(const QString& folder)> openFileName;
    // Prints text lines through the print view; busy tells a print in progress.
    std::function<void(const QStringList& lines)> print;
    std::function<bool()> printing;
    // The contract chosen in a market watch or the option chain: false when none.
    std::function<bool(ContractDescriptor& out)> selectedContract;
    std::function<void(bool enabled)> sheetButtonsEnabled;
    std::function<void()> close;
};

// One contract of the day's computation.
struct NetPosRow {
    QByteArray symbol, instrument, expiry, strike, optionType;
    int32_t expiryTime = 0; // host time, the order of rows of one symbol
    double buyValue = 0, buyAvgPrice = 0, sellValue = 0, sellAvgPrice = 0, netValue = 0;
    double buyQty = 0, sellQty = 0, netQty = 0;
};

class CNetPosEngineFO {
public:
    explicit CNetPosEngineFO(NetPosHost host);

    CNetPosPageModel& Page() { return m_Page; }

    // --- the page's and the sheet's events ---
    int InitPage();
    int OnHostReply(QByteArrayView message);
    void OnRefresh();
    void OnPrint();
    void OnSave();
    void OnExit();
    void OnNetPosForChange();
    void OnBuyFilterChange();
    void OnSellFilterChange();
    void OnContractNetPos();
    void BrowseUploadFile();
    void UploadFile();

    // --- the steps they run ---
    int ValidateCriteria();
    void ComputeOrRequest();
    int SendNetPosRequest();
    void ComputeNetPosition();
    void ComputeCumulativePosition();
    // The report file, replaced whole: 1 written, 0 when it cannot be (the file as it was).
    int WriteReportFile(const QString& path);
    // The printout's lines; empty when the criteria name no account or participant.
    QStringList PrintLines();
    int LoadFileSetting();
    int SaveFileSetting();

    bool RequestPending() const { return m_bRequestPending; }
    int32_t LastToken() const { return m_nLastToken; }
    int NetPosKind() const { return m_nNetPosKind; }
    bool ThreeLines() const { return m_bThreeLines; }
    QString SaveFolder() const { return m_strSaveFolder; }
    QString UploadFolder() const { return m_strUploadFolder; }
    int DayHeading() const { return m_bDayHeading; }

    // A host reply's net value (units of 1e-7) as shown: negated, in lakhs.
    static double ReplyLakhs(double value);

private:
    struct Contract {
        QByteArray instrument, symbol, optionType;
        int32_t expiry = 0, strike = -1;
        int16_t caLevel = 0;
        bool operator<(const Contract& o) const;
        bool operator==(const Contract& o) const;
    };
    struct Figures {
        double buyQty = 0, sellQty = 0, buyValue = 0, sellValue = 0;
    };

    // Criteria.
    void SetStatus(const QString& text);
    void ShowError(int stringId);
    void ValidateAndRun();
    void ResetQuery();
    void OfferChoice();
    void WithdrawChoice();
    void SetupControls();
    void FillCriteriaCombos();
    void SetupScopeFields();
    void ClearTotals();
    QString SessionMember() const;

    // Host replies.
    void AddReplyRecords(const NetPosCodec::Reply& reply);

    // Computations.
    bool IsOwnTrade(const OrderTradeRecord& t) const;
    bool DayTradeCounts(const OrderTradeRecord& t) const;
    bool CumulativeTradeCounts(const OrderTradeRecord& t) const;
    void Accumulate(const OrderTradeRecord& t, Figures& f) const;
    static Contract ContractOf(const OrderTradeRecord& t);
    static Contract ContractOf(const ContractRecord& c);
    std::optional<ContractRecord> FindContract(const Contract& c) const;
    bool OpeningCounts(const OpNpRecord& r) const;
    static void AddOpening(const OpNpRecord& r, double multiplier, Figures& f);
    void FinishRow(const Contract& c, const Figures& f);
    void ListRows();
    QByteArray ExpiryText(int32_t expiry) const;
    QByteArray ContractLine(const QByteArray& instrument, const QByteArray& symbol,
                            const QByteArray& expiry, const QByteArray& strike,
                            const QByteArray& optionType) const;
    void AddDayLines(NetPosRow row);
    void AddCumulativeLines(const Contract& c, const Figures& f);
    void ShowTotals();
    QString ReportTitle() const;
    QString CriteriaText(bool print) const;

    NetPosHost m_Host;
    CNetPosPageModel m_Page;

    // Criteria.
    QByteArray m_szTradingMemberId; // blank-padded to 5
    int16_t m_nBranchId = 0;
    int32_t m_nUserId = 0;
    bool m_bParticipantMode = false;
    QByteArray m_szParticipantId; // blank-padded to 12
    int16_t m_nNetPosFor = kForAll;
    int m_nNetPosKind = kDayNetPos;
    QByteArray m_szAccount;
    int m_bDayHeading = 0;

    // Host query.
    bool m_bRequestPending = false;
    bool m_bEndOfList = false;
    int m_nBatchCount = 0;
    int32_t m_nFirstToken = 0, m_nLastToken = 0, m_nPrevLastToken = -1;
    std::vector<QStringList> m_Lines; // three lines per contract, in the order of arrival
    bool m_bThreeLines = false;

    // Day's computation.
    std::vector<NetPosRow> m_Rows;
    double m_dTotBuyQty = 0, m_dTotSellQty = 0, m_dTotBuyValue = 0, m_dTotSellValue = 0,
           m_dTotNetValue = 0;

    QString m_strSaveFolder, m_strUploadFolder;
};
