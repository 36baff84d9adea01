#pragma once

// CSpdOutOrdDetails: the spread outstanding orders window (window kind 31, one instance). For
// the two legs of a spread it lists the open spread orders side by side, buy spreads on the
// left and sell spreads on the right, with each side's quantity total. The user's own orders
// (own branch and user id) come from the local database, anybody else's from the host (1240,
// answered by 1241 in one or more packets). From a row the user opens the order window, moves an
// open order window from order to order with the arrow keys, cancels the selected order
// (Delete) or every listed order one after the other (Ctrl+Delete), and prints, exports or
// copies the lists.

#include "services/AwaitedReply.h"
#include "services/ContractCriteria.h"
#include "services/InquiryResultViews.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CGGrid;
struct SpdOrderBook;

// One spread order as the lists show it.
struct SpreadOrderRow {
    int32_t userId = 0;
    int16_t side = 0; // 1 buy, 2 sell
    char leg1OpenClose = 0;
    char leg2OpenClose = 0;
    char leg1Cover = 0;
    char leg2Cover = 0;
    double orderNumber = 0;
    int32_t priceDifference = 0; // as stored: negative for a buy spread
    int32_t quantity = 0;
    char account[11] = {};
    char memberId[13] = {};
};

class CSpdOutOrdDetails : public CMDIChildView, public CSpdOrdersResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Edit : int { kMemberEdit = 2, kBranchEdit = 3, kUserEdit = 4, kAccountEdit = 5 };
    // Labels: 0-5 leg 1 (market type, instrument, symbol, expiry, strike, option type), 12 and
    // 6-10 leg 2 the same, then the footer.
    enum Label : int {
        kLeg2MarketType = 12,
        kAsOfLabel = 13,
        kTimeLabel = 14,
        kTotalBuyTitle = 15,
        kTotalSellTitle = 16,
        kTotalBuy = 17,
        kTotalSell = 18,
        kStatusLabel = 19,
        kLabelCount = 20,
    };
    enum GridId : int { kBuyGridId = 1, kSellGridId = 2 };
    enum Column : int {
        kUserColumn = 0,
        kAccountColumn = 1,
        kMemberColumn = 2,
        kBoughtLegColumn = 3,
        kSoldLegColumn = 4,
        kOrderNumberColumn = 5,
        kQuantityColumn = 6,
        kPriceDiffColumn = 7,
        kCancelColumn = 8,
        kColumnCount = 9,
    };
    enum MenuCommand : int {
        kCmdSystemConfig = 22401,
        kCmdHeader = 22402,
        kCmdCaption = 22403,
        kCmdPrintPreview = 22404,
        kCmdPrint = 22405,
        kCmdExport = 22406,
        kCmdCopy = 22407,
    };
    // What became of one cancellation.
    enum CancelOutcome : int { kSent = 0, kNotFound = 1, kRefused = 2 };

    // The export's save-file dialog: the chosen path, empty when cancelled.
    static std::function<QString(QWidget* owner)> s_fnChooseExportFile;

    CSpdOutOrdDetails();
    ~CSpdOutOrdDetails() override;

    // --- what the spread inquiry tells the window ---
    void SetLegs(const ContractCriteria legs[2]) override;
    void SetStatusMessage(const char* text, int flag) override;
    bool GetLegTokens(int32_t tokens[2]) const override;

    // --- view operations ---
    int ShowView(int mode, const void* record) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;

    // --- the lists ---
    // The key of the local read of the legs; false when a strike text is no number.
    bool BuildKey(SpdOrderBook* key) const;
    void ReadLocalOrders();
    // The user's own lists read again after a change to one of their orders.
    void ReadLocalOrdersAgain();
    void AddRow(const SpreadOrderRow& row);
    void ShowTotals();
    // Message 1225.
    win::LRESULT OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // A key reported by a list (key-down or key-up); true when the list is to handle it itself.
    bool OnListKeyDown(int grid, int key, bool ctrl);
    void OnListKeyUp(int grid, int key);
    // A click in a list: operation 4 (left, double) or 3 (right).
    void OnListClick(int grid, int row, int operation, bool doubleClick);
    // Message 1298.
    win::LRESULT OnOrderCommand(int operation);
    // Message 1627.
    win::LRESULT OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    void OnColoursChanged();

    // --- cancelling ---
    void CancelSelectedOrder();
    void CancelAllOrders();
    // Message 1307.
    win::LRESULT OnCancelResult(win::WPARAM wParam, win::LPARAM lParam);
    bool IsCancellingAll() const { return m_bCancelAll; }
    // One spread order's cancellation through the order request object. clientWord -1 keeps
    // what the stored order says (1 a client's, else 0).
    CancelOutcome SendCancellation(double orderNumber, int clientWord);

    // --- the context menu and the reports ---
    void ShowContextMenu();
    void OnMenuCommand(int command);
    QStringList PrintLines();
    QStringList ExportLines(const QString& path);
    QStringList CopyLines();

    // --- read by tests ---
    CGGrid* Grid(int id) const;
    QString LabelText(int label) const;
    QString StatusLine() const { return LabelText(kStatusLabel); }
    // The orders a list shows.
    int RowCount(int grid) const;
    // From a host inquiry until the last packet of its reply, a refusal or the time limit.
    bool IsBusy() const { return m_Reply.Waiting(); }
    // The time limit of the host inquiry's reply (WM_TIMER).
    void OnTimer(win::UINT_PTR id);
    static constexpr win::UINT_PTR kReplyTimer = 31;
    double LastChosenOrder() const { return m_dLastOrder; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // Tab in a list: Qt moves the focus before the list sees the key; the window takes it first.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void OnSetFocus() override;

private:
    void CreateControls();
    void LayoutControls();
    int ListWidth() const;
    // The lists at their place with their header (top 33, 98 pixels high), the totals under them.
    void PlaceLists();
    void ShowLegs();
    void ShowTime();
    void ShowStatus(const QString& text);
    void EmptyLists();
    void EnableEditsByUserType();
    void ReadCriteria();
    void SelectFirstRows(bool sellFirst);
    void SendInquiry();
    CGGrid* List(int grid) const;
    CGGrid* OtherList(int grid) const;
    double OrderNumberAt(int grid, int row) const;
    void SelectRow(int grid, int row, bool focus);
    bool OrderWindowShown() const;
    void ForwardKey(int key, const double* orderNumber);
    void OpenLauncher(int operation, double orderNumber, bool click);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    // The cancel-all: the next order, and its end.
    void CancelNextOrder();
    void EndCancelAll();
    void MarkCancelled(double orderNumber);
    void FocusEditWhenEmpty();
    QStringList ReportBody(const QString& listJoin, const QString& totalsMiddle);
    void PublishLegTokens();

    ContractCriteria m_Legs[2]{};
    QByteArray m_strStatusMessage;
    // The criteria as read from the edits.
    QByteArray m_Member, m_Branch, m_User, m_Account, m_AccountSent;
    bool m_bOwn = false; // the lists hold the user's own orders, read from the local database
    int m_nBuyCount = 0, m_nSellCount = 0;
    int m_nBuyShown = 0, m_nSellShown = 0;     // the counts as of the last read
    int64_t m_nBuyTotal = 0, m_nSellTotal = 0; // 64 bits: the host's quantities may pass 32
    // The 1241 the window waits for: packets of an earlier inquiry are never its rows.
    CAwaitedReply m_Reply{kReplyTimer};
    int m_nPackets = 0;
    int16_t m_nErrorCode = 0;
    QByteArray m_strErrorText;
    double m_dLastOrder = 0;
    // The cancel-all.
    bool m_bCancelAll = false;
    std::vector<double> m_CancelOrders;
    int16_t m_nCancelIndex = 0;
    bool m_EditsEnabled[4] = {};
    CGGrid* m_pBuy = nullptr; // children of the view
    CGGrid* m_pSell = nullptr;
    QColor m_Back, m_Text;
    // What the host-response interpreter asks from its own thread: shown, and the leg tokens.
    std::atomic<bool> m_bShown{false};
    std::atomic<int32_t> m_LegTokens[2]{0, 0};
};

// Enters the window class of kind 31 with the window creator.
void InstallSpdOutOrdWindow();
