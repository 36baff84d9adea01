#pragma once

// COutstandingOrdersInq: the outstanding orders inquiry (window kind 28, F3). The common inquiry
// criteria strip opened as inquiry kind 4, with a second row of six fields naming whose orders
// are wanted (member, branch, dealer, account scope, open/close, order type). Enter starts the
// outstanding-order query engine; once it has a page the strip gives way to the result list:
// the contract title, four buy and four sell orders side by side and their quantity totals. From
// the list the orders page with Page Up, Page Down, Home and End, go to the order window (a
// click, the application's order commands, keys forwarded while the order window is shown) or
// are cancelled (Delete the selected one, Ctrl+Delete all that match), and the list prints,
// exports and copies itself.

#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryListKit.h"
#include "inquiry/OrderQuery.h"
#include "services/AwaitedReply.h"
#include "shell/CommandTargets.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CGGrid;
struct OrderListWatch;
struct OrderEntryRecord;

class COutstandingOrdersInq : public CComInquiryWnd, public CResultListSource {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum ScopeField : int {
        kMemberField = 18,
        kBranchField = 19,
        kDealerField = 20,
        kForField = 21,
        kPosField = 22,
        kOrderTypeField = 23,
        kAddedFields = 6,
    };
    enum ScopeLabel : int {
        kMemberLabel = 22,
        kBranchLabel = 23,
        kDealerLabel = 24,
        kForLabel = 25,
        kPosLabel = 26,
        kOrderTypeLabel = 27,
        kAddedLabels = 6,
    };
    enum GridId : int {
        kTitleGridId = 1,
        kBuyGridId = 2,
        kBuyTotalGridId = 3,
        kSellGridId = 4,
        kSellTotalGridId = 5,
    };
    // The list's columns; column 5 holds the row's order number, column 8 the cancelled mark.
    enum ListColumn : int {
        kBookColumn = 0,
        kOrderNumberColumn = 5,
        kCancelColumn = 8,
        kListColumns = 9,
    };
    // The list's context menu and its column items (buy columns 0 to 7: 59 to 62 and 64 to 67;
    // sell: 68 to 71 and 73 to 76).
    enum ListCommand : int {
        kCmdSystemConfig = 51,
        kCmdCaption = 52,
        kCmdExport = 53,
        kCmdCopy = 54,
        kCmdPrintPreview = 56,
        kCmdPrint = 57,
        kCmdFirstBuyColumn = 59,
        kCmdFirstSellColumn = 68,
        kCmdHeader = 79,
        kCmdGridLines = 80,
    };
    enum DisplayState : int { kCriteriaShown = 0, kListShown = 1 };

    // The export's save-file dialog: the chosen path, empty when cancelled.
    static std::function<QString(QWidget* owner)> s_fnChooseExportFile;

    COutstandingOrdersInq();
    ~COutstandingOrdersInq() override;

    // The window as the host-response interpreter sees it when the host confirms a
    // cancellation; any thread.
    static OrderListWatch CancelWatch();

    // --- CMDIChildView / CComInquiryWnd ---
    int ShowView(int kind, const void* parameter) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;
    void OnFieldChanged(int index) override;

    // --- the inquiry ---
    void SetupMarketFields(int market);
    bool IsOwnScope() const;
    void UpdateOrderTypeField();
    void FillQueryCriteria();
    void ShowPage();
    // Message 1225.
    int OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // Page Up, Page Down, End and Home in list mode.
    void OnPageKey(int key);
    // The time limit of a host request (WM_TIMER).
    void OnTimer(win::UINT_PTR id);
    static constexpr win::UINT_PTR kReplyTimer = 28;
    // Message 1627.
    int OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    int32_t GetInquiryToken() const { return Leg1Criteria().token; }
    int GetDisplayState() const { return m_nDisplayState; }
    // Ctrl+Tab switches the focus to the list while it is shown.
    bool IsResultListUp() const override { return m_nDisplayState == kListShown; }

    // --- the result list ---
    void ShowResultGrids(bool show);
    // A key in a list (kBuyGridId or kSellGridId) in list mode; true when it was used.
    bool OnListKey(int grid, int key, unsigned keyData, bool ctrl);
    void OnArrowKey(int grid, int key);
    void OnGridClick(int grid, int row, bool doubleClick);
    // Message 1283.
    int OnOrderCommand(int operation);
    using MenuItem = inquiry_kit::MenuItem;
    std::vector<MenuItem> ListMenu() const;
    void OnListCommand(int command);
    QString GetColumnTip(int column) const;
    QStringList ExportLines(const QString& path);
    QString ClipboardText();
    void BuildPrintLines();
    void OnColoursChanged();

    // --- cancelling ---
    void CancelSelectedOrder();
    void CancelMatchingOrders();
    // Message 1307: the host confirmed the cancellation (2075, or the system's 9002) or the
    // modification (2074, the sub-code) of a listed order.
    int OnCancelConfirmed(win::WPARAM wParam, win::LPARAM lParam);
    // A list of the user's own orders read again from the local database after one of them
    // changed, as a new inquiry would read it; false when the list is none of those (the host's
    // pages are the host's).
    bool ReadOwnOrdersAgain();
    // The entry record Ctrl+Delete hands over; false with the status line's text when the
    // criteria name another branch or user.
    bool MatchingOrdersCriteria(OrderEntryRecord* entry);

    // --- read by tests ---
    COrderQuery* Engine() const { return m_pQuery.get(); }
    const OrderInquiryCriteria& QueryCriteria() const { return m_Query; }
    CGGrid* Grid(int id) const;
    QString StatusLine() const;
    int LastReplyCode() const { return m_nLastReplyCode; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void OnSetFocus() override;

private:
    void CreateScopeFields();
    void CreateResultGrids();
    void LayoutCriteria();
    void LayoutGrids();
    void ShowStatus(const QString& text);
    void ShowCriteria(bool show);
    // The list gives way to the criteria; the engine is gone.
    void HideList();
    // The list shown holds m_Page anew, keeping the selected order selected while it is listed;
    // the focus stays where it is.
    void ShowPageAgain();
    // The title's "as of" time: now.
    void ShowReadingTime();
    // The market and instrument of an open, and "Disable Inquiry"'s submit.
    int OpenWithDefaultContract();
    void ResetScopeToSession();
    void DiscardEngine();
    // --- the list ---
    void ClearOrderGrids();
    void FillOrderGrids();
    void ShowTitle();
    void ShowTotals();
    void FormatLists();
    CGGrid* List(int grid) const;
    CGGrid* OtherList(int grid) const;
    // The rows up to the first whose order number is 0.
    int OrderCount(int grid) const;
    double OrderNumberAt(int grid, int row) const;
    void SelectListRow(int grid, int row, bool focus);
    // The selected order's list and row: the buy list's selection, else the sell list's, else
    // buy row 0 (selected then).
    std::pair<int, int> SelectedOrder();
    bool OrderWindowShown() const;
    void ForwardKey(int key, const double* orderNumber);
    int ColumnDefaultWidth(int column) const;
    QStringList ListLines(CGGrid& list, const QString& separator, bool heading);
    QStringList ReportLines(const QString& separator, const QString& joiner,
                            const QString& firstLine);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    void PublishWatch();

    OrderInquiryCriteria m_Query{};
    ContractCriteria m_QueryContract{};
    std::unique_ptr<COrderQuery> m_pQuery;
    int m_nMarket = 1;
    int m_bOpening = 0;
    OrderQueryResult m_Page{};
    CGGrid* m_pTitleGrid = nullptr; // children of the view
    CGGrid* m_pBuyGrid = nullptr;
    CGGrid* m_pBuyTotalGrid = nullptr;
    CGGrid* m_pSellGrid = nullptr;
    CGGrid* m_pSellTotalGrid = nullptr;
    int m_bGridLines = 0;
    int m_nDisplayState = kCriteriaShown;
    int m_nLastReplyCode = 0;
    // Set when the inquiry shown asked the host: its pages are the host's, and replies are
    // taken.
    int m_bHostAsked = 0;
    // The 1041 of the latest request: of its contract, never one owed to an earlier request.
    CAwaitedReply m_Reply{kReplyTimer};
};

// Enters the window class of kind 28 with the window creator.
void InstallOutstandingOrdersWindow();
