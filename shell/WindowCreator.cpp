#include "shell/WindowCreator.h"

#include "controls/ControlStyles.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/Logon.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MDIWindowCreateInfo.h"
#include "shell/MainFrameAccess.h"
#include "shell/StandInView.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using WindowCreatorS = CreatorStyle;
using WindowCreatorC = CWindowCreator;

// Must stay outside the colour values: 0 is black, a real background that the logon row uses.
constexpr std::int32_t kNoBrush = -1; // no erase: "none" and the stock null brush alike
// Used both for the window's row and for the height that CreateMessageWindow records for its
// panes.
constexpr int kMessageWindowHeight = 36;
constexpr int kPrintRelayThread = 3;
constexpr int kCompanionThread = 3;
constexpr int kSubscriptionThread = 5;
constexpr int kMarketWatchDBThread = 4; // and the inquiry store
constexpr int kIndexDBThread = 3;

// The two list windows share their height and top.
int ListHeight(const CreatorMetrics& m) {
    return m.screenHeight - 46;
}
// The logs' top in the window area: their place, drawn for taller title, menu and tool bars
// than this program's, or lower, so that the market watch in its default place covers none of
// their column headers.
int ListTop(const CreatorMetrics& m) {
    constexpr int kGap = 2;
    // With a screen 768 high and a factor of 1, the height is 722 and the drawn top 722 - 245 =
    // 477. The fraction is cut off.
    const int drawn = static_cast<int>(static_cast<float>(ListHeight(m)) - 245.0f * m.yFactor);
    // The second value is the market watch's lower edge, measured from the top of the window area,
    // plus the gap. With a bottom of 600 and an area top of 100 it is 502, which wins over a drawn
    // top of 477.
    return std::max(drawn, gHandlerShell.GetMarketWatchDefaultBottom() -
                               gHandlerShell.GetWindowAreaTop() + kGap);
}
// The logs' height as placed: down to the docked message window, or the window area's bottom,
// at most, so that their last rows are in sight (they follow the area when it changes,
// CZOVAMain).
int ListPlacedHeight(const CreatorMetrics& m) {
    constexpr int kLeast = 100; // the logs' own least height
    // Before there is a main frame there is nothing to fit into, so the full list height is used.
    const QMdiArea* area = gApp.m_pMainFrame ? gApp.m_pMainFrame->MdiArea() : nullptr;
    if (!area) return ListHeight(m);
    // Where the layout docks the message window, wherever its frame stands before that.
    const CFrameLayout::Inputs layout = gApp.m_FrameLayout.CurrentInputs();
    // Only a visible message window limits the logs; a missing or hidden one leaves them the area
    // down to its bottom.
    const CMDIChildView* messages = CMDIChildView::InSlot(kWndMessage, gApp.m_nCurrentMsgWindow);
    const int bottom = messages && messages->isVisible()
                           ? CFrameLayout::DockedMessageWindow(layout).y()
                           : area->viewport()->height();
    // With a bottom at 700 and a top at 477 the height is 223; a bottom at 500 would leave 23,
    // which is raised to 100. The upper limit is itself kept at 100 or more, because std::clamp
    // needs its lower bound not to exceed its upper one.
    return std::clamp(bottom - ListTop(m), kLeast, std::max(ListHeight(m), kLeast));
}

// The kinds the shell creates by code. Stand-in until each window is built: a kind whose view
// class the program has not entered (SetViewClass) shows a CStandInView with the window's name.
const WindowCreatorRow kWindowCreatorRows[] = {
    {kWndLogon, "Logon",
     [](const CreatorMetrics& m) {
         return QRect(m.client.left(), m.client.top(), m.client.right(), m.client.bottom());
     },
     WindowCreatorS::Visible, 0x000000, 0, 0, 0, 0, &WindowCreatorC::CreateLogonWindow},
    {kWndFOTicker, "Currency Derivatives Ticker", [](const CreatorMetrics&) { return QRect(); },
     WindowCreatorS::HiddenSizing, 0x004F4F, 0, WindowCreatorRow::kArrange, 0, 0,
     &WindowCreatorC::CreateFOTicker},
    {kWndMessage, "Message Window",
     [](const CreatorMetrics&) { return QRect(0, 740, 1020, kMessageWindowHeight); },
     WindowCreatorS::Visible, 0xC0C0C0, 0, 0, 0, 0, &WindowCreatorC::CreateMessageWindow},
    {kWndMBP, "Market By Price",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth - 410, 203); },
     WindowCreatorS::VisibleSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateMBPWindow},
    {kWndIndex, "Asset Window", [](const CreatorMetrics&) { return QRect(565, 20, 217, 20); },
     WindowCreatorS::HiddenAsset, 0x00FFFF, 0, 0, 0, 0, &WindowCreatorC::CreateAssetWindow},
    {kWndMarketWatch, "Market Watch",
     [](const CreatorMetrics& m) {
         // With the client area's top at 60 and a toolbar of 28, the window starts at 60 - 28 + 73
         // = 105. The option chain's row repeats this formula.
         return QRect(m.client.left(), m.client.top() - m.toolbar + 73, m.client.right(), 455);
     },
     WindowCreatorS::VisibleSizingAlways, kNoBrush, 0, 0, 0, 0, &WindowCreatorC::CreateMarketWatch},
    {kWndSpdMBPDetails, "Spread Market By Price",
     [](const CreatorMetrics&) { return QRect(0, 212, 644, 145); }, WindowCreatorS::VisibleSizing,
     0x000064, 0, 0, 0, 0, &WindowCreatorC::CreateSpreadMBPWindow},
    {kWndComInquiry, "Inquiry",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 158); },
     WindowCreatorS::HiddenSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateInquiryWindow},
    {kWndFullMessage, "Full Message Window",
     [](const CreatorMetrics& m) {
         return QRect(0, 0, m.client.right(), m.screenHeight - m.captionHeight - 36);
     },
     WindowCreatorS::VisibleSizingAlways, kNoBrush, 0,
     WindowCreatorRow::kArrange | WindowCreatorRow::kHideFrame, 0, 0,
     &WindowCreatorC::CreateFullMessageWindow},
    {kWndMktInq, "Market Inquiry",
     [](const CreatorMetrics& m) { return QRect(0, 300, m.screenWidth, 195); },
     WindowCreatorS::VisibleSizing, 0xC8C8C8, 0, 0, 0, 0,
     &WindowCreatorC::CreateMarketInquiryWindow},
    {kWndMBO, "Market By Order",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 203); },
     WindowCreatorS::VisibleSizing, 0x96009B, 0, 0, kWndWorkerHidden, kCompanionThread,
     &WindowCreatorC::CreateMBOWindow},
    {kWndMktWatchDBHandler, "Market Watch Store", [](const CreatorMetrics&) { return QRect(); },
     WindowCreatorS::HiddenCaption, 0x649600, kMarketWatchDBThread,
     WindowCreatorRow::kHideFrame | WindowCreatorRow::kLeaveThemes, 0, 0,
     &WindowCreatorC::CreateMarketWatchDBHandler},
    {kWndIndexDBHandler, "Index Store",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 158); },
     WindowCreatorS::HiddenCaption, 0xC86432, kIndexDBThread,
     WindowCreatorRow::kHideFrame | WindowCreatorRow::kLeaveThemes, 0, 0,
     &WindowCreatorC::CreateIndexDBHandler},
    {kWndInqDBHandler, "Inquiry Store",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 158); },
     WindowCreatorS::HiddenCaption, 0x649600, kMarketWatchDBThread,
     WindowCreatorRow::kHideFrame | WindowCreatorRow::kLeaveThemes, 0, 0,
     &WindowCreatorC::CreateInquiryDBHandler},
    {kWndMessageServer, "Message Server", [](const CreatorMetrics&) { return QRect(); },
     WindowCreatorS::Hidden, 0xC0C0C0, 0,
     WindowCreatorRow::kHideFrame | WindowCreatorRow::kLeaveThemes, kWndReplyRelay,
     kCompanionThread, &WindowCreatorC::CreateMessageServer},
    {kWndOrder, "Order Entry",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 93); },
     WindowCreatorS::HiddenSizing, kNoBrush, 0, 0, 0, 0, &WindowCreatorC::CreateOrderWindow},
    {kWndMultiLegOrder, "Multi-Leg Order Entry",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 125); },
     WindowCreatorS::HiddenSizing, kNoBrush, 0, 0, 0, 0,
     &WindowCreatorC::CreateMultiLegOrderWindow},
    {kWndTrade, "Trade", [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 93); },
     WindowCreatorS::VisibleSizing, kNoBrush, 0, 0, 0, 0, &WindowCreatorC::CreateTradeWindow},
    {kWndOutstandingOrdersInq, "Outstanding Orders",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 203); },
     WindowCreatorS::VisibleSizing, kNoBrush, 0, 0, 0, 0,
     &WindowCreatorC::CreateOutstandingOrdersInquiry},
    {kWndSnapQuote, "Snap Quote",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth - 20, 16); },
     WindowCreatorS::HiddenSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateSnapQuoteWindow},
    {kWndSpdOutOrdDetails, "Spread Outstanding Orders",
     [](const CreatorMetrics&) { return QRect(0, 212, 710, 200); }, WindowCreatorS::VisibleSizing,
     0x000064, 0, 0, 0, 0, &WindowCreatorC::CreateSpreadOutstandingOrdersWindow},
    {kWndPreviousTradesInq, "Previous Trades",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 203); },
     WindowCreatorS::VisibleSizing, kNoBrush, 0, 0, 0, 0,
     &WindowCreatorC::CreatePreviousTradesInquiry},
    {kWndActivityLogInq, "Activity Log",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 170); },
     WindowCreatorS::VisibleSizing, kNoBrush, 0, 0, 0, 0,
     &WindowCreatorC::CreateActivityLogInquiry},
    {kWndSpdActivityLog, "Spread Activity Log",
     [](const CreatorMetrics&) { return QRect(0, 150, 695, 130); }, WindowCreatorS::VisibleSizing,
     0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateSpreadActivityLogWindow},
    {kWndOrderStatus, "Order Status",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 125); },
     WindowCreatorS::HiddenSizing, 0xF4A4D3, 0, 0, 0, 0, &WindowCreatorC::CreateOrderStatusWindow},
    {kWndSpdOrderStatus, "Spread Order Status",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth - 180, 150); },
     WindowCreatorS::VisibleSizing, 0xB0B204, 0, 0, 0, 0,
     &WindowCreatorC::CreateSpreadOrderStatusWindow},
    {kWndReport, "Reports",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 158); },
     WindowCreatorS::HiddenCaption, 0x0000FF, 0,
     WindowCreatorRow::kHideFrame | WindowCreatorRow::kLeaveThemes, 0, 0,
     &WindowCreatorC::CreateReportWindow},
    {kWndAucInquiry, "Auction Inquiry",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth, 170); },
     WindowCreatorS::VisibleSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateAuctionInquiry},
    // The trade log fills the half of the screen beside the order log, whatever its width.
    {kWndPrevTradesVList, "Trade Log",
     [](const CreatorMetrics& m) {
         // The width is what remains after the halved left edge, so an odd screen width loses no
         // column: 1365 gives a left edge of 682 and a width of 683.
         return QRect(m.screenWidth / 2, ListTop(m), m.screenWidth - m.screenWidth / 2,
                      ListPlacedHeight(m));
     },
     WindowCreatorS::Hidden, 0xECE7D5, 0, 0, 0, 0, &WindowCreatorC::CreatePreviousTradesList},
    {kWndOutstandingVList, "Order Log",
     [](const CreatorMetrics& m) {
         // Ends exactly where the trade log begins, since both halve the screen width in the same
         // way and share top and height.
         return QRect(0, ListTop(m), m.screenWidth / 2, ListPlacedHeight(m));
     },
     WindowCreatorS::Visible, 0xECE7D5, 0, 0, 0, 0, &WindowCreatorC::CreateOutstandingOrdersList},
    {kWndCCILMBP, "CCIL Market By Price",
     [](const CreatorMetrics& m) {
         // Only the top is scaled: a factor of 1.5 gives 238.5, cut to 238. The width is half the
         // screen plus 200, so 1366 gives 883.
         return QRect(0, static_cast<int>(159.0f * m.yFactor), m.screenWidth / 2 + 200, 150);
     },
     WindowCreatorS::VisibleSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateCCILMBPWindow},
    {kWndMBA, "Market By Aggregate",
     [](const CreatorMetrics& m) { return QRect(0, 355, m.screenWidth, 158); },
     WindowCreatorS::VisibleSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateMBAWindow},
    {kWnd91TBillMBP, "Treasury Bill Market By Price",
     [](const CreatorMetrics& m) { return QRect(0, 150, m.screenWidth - 410, 203); },
     WindowCreatorS::VisibleSizing, 0x649600, 0, 0, 0, 0, &WindowCreatorC::CreateTBillMBPWindow},
    {kWndOptionChain, "Option Chain",
     [](const CreatorMetrics& m) {
         // The same rectangle as the market watch's, so a change to one place formula is likely to
         // be needed in the other too.
         return QRect(m.client.left(), m.client.top() - m.toolbar + 73, m.client.right(), 455);
     },
     WindowCreatorS::VisibleDialogFrame, kNoBrush, 0, 0, 0, 0,
     &WindowCreatorC::CreateOptionChainWindow},
};

// Returns null for a kind without a row, which includes kinds that are made on worker threads or
// as dialogs. The first match wins, so a kind should have one row only.
const WindowCreatorRow* RowOf(int kind) {
    const auto it = std::find_if(std::begin(kWindowCreatorRows), std::end(kWindowCreatorRows),
                                 [kind](const WindowCreatorRow& r) { return r.kind == kind; });
    return it == std::end(kWindowCreatorRows) ? nullptr : &*it;
}

int OpenCount(int kind) {
    return gApp.m_WindowKinds.OpenCount(kind);
}

// Asks worker thread `thread` for a window of a kind (1260), and waits for it.
void RequestThreadWindow(int thread, int kind) {
    // If the thread has no window, nothing is sent and no failure is reported. A caller that needs
    // the outcome has to test for the window afterwards, as RequestPrintRelay does.
    if (const win::HWND window = gApp.GetThreadWindow(thread))
        win::SendMessage(window, Msg::CreateThreadWindow, static_cast<win::WPARAM>(kind), 0);
}

} // namespace

std::span<const WindowCreatorRow> CWindowCreator::Rows() {
    return kWindowCreatorRows;
}

namespace {
// The view classes by kind: the shell's own logon window, and those entered at start-up; written
// before the first window is made.
std::array<const ViewClass*, kNumWindowKinds> s_viewClasses = [] {
    // The braces set the entries to null, which Make takes to mean that no class was entered. Only
    // the address of the logon class is stored, so this does not depend on that object being
    // initialised first.
    std::array<const ViewClass*, kNumWindowKinds> classes{};
    classes[kWndLogon] = &CLogon::kLogonClass;
    return classes;
}();
} // namespace

void CWindowCreator::SetViewClass(int kind, const ViewClass* viewClass) {
    if (kind >= 0 && kind < kNumWindowKinds)
        s_viewClasses[static_cast<std::size_t>(kind)] = viewClass;
}

// Null covers both a kind outside the table and one without an entered class.
const ViewClass* CWindowCreator::GetViewClass(int kind) {
    return kind >= 0 && kind < kNumWindowKinds ? s_viewClasses[static_cast<std::size_t>(kind)]
                                               : nullptr;
}

// Goes through the row's own method and not straight to Make, so that kinds with extra steps get
// them here too. An unknown kind gives null.
CMDIChild* CWindowCreator::CreateByKind(int kind, int create) {
    const WindowCreatorRow* row = RowOf(kind);
    return row ? (this->*row->method)(create) : nullptr;
}

std::uint32_t CWindowCreator::StyleBits(CreatorStyle style, bool newer) {
    using namespace ctrl;
    // On newer windows the ordinary sizing styles lose their thick frame: VisibleSizing is then
    // just child and visible. VisibleSizingAlways below does not use this value and keeps its
    // frame.
    const std::uint32_t sizing = newer ? 0 : WS_THICKFRAME;
    switch (style) {
    case WindowCreatorS::VisibleSizing:
        return WS_CHILD | WS_VISIBLE | sizing;
    case WindowCreatorS::HiddenSizing:
        return WS_CHILD | sizing;
    case WindowCreatorS::Visible:
        return WS_CHILD | WS_VISIBLE;
    case WindowCreatorS::Hidden:
        return WS_CHILD;
    case WindowCreatorS::HiddenCaption:
        return WS_CHILD | WS_CAPTION;
    case WindowCreatorS::VisibleSizingAlways:
        return WS_CHILD | WS_VISIBLE | WS_THICKFRAME;
    case WindowCreatorS::VisibleDialogFrame:
        return WS_CHILD | WS_VISIBLE | (newer ? 0 : WS_DLGFRAME);
    case WindowCreatorS::HiddenAsset:
        // The asset window has a frame in both cases, but of a different sort: a dialog frame on
        // newer windows, a thick one otherwise.
        return WS_CHILD | (newer ? WS_DLGFRAME : WS_THICKFRAME);
    }
    // Reached only for a value that none of the cases names.
    return WS_CHILD;
}

// Make asks for these anew for each window, so a place is worked out from the layout, toolbar and
// screen as they are at that moment, not as they were at start-up.
CreatorMetrics CWindowCreator::CurrentMetrics() {
    CreatorMetrics m;
    const CFrameLayout::Inputs layout = gApp.m_FrameLayout.CurrentInputs();
    m.client = layout.client;
    m.toolbar = gApp.GetToolbarHeight();
    const QSize screen = gApp.ScreenSize();
    m.screenWidth = screen.width();
    m.screenHeight = screen.height();
    m.captionHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    m.yFactor = gApp.m_fYFactor;
    return m;
}

// The path shared by the table's windows. It returns null without side effects when `create` is 0
// or the kind has no row; otherwise the order is create, hide, theme, arrange, companion.
CMDIChild* CWindowCreator::Make(int kind, int create) {
    const WindowCreatorRow* row = RowOf(kind);
    if (!create || !row) return nullptr;
    auto info = std::make_unique<MDIWindowCreateInfo>();
    const QRect place = row->place(CurrentMetrics());
    info->left = place.x();
    info->top = place.y();
    info->width = place.width();
    info->height = place.height();
    info->style = StyleBits(row->style, gApp.gIsNewerWindows != 0);
    info->viewClass = GetViewClass(kind);
    if (!info->viewClass)
        info->viewClass =
            CStandInView::ClassOf(kind, row->title, !(row->steps & WindowCreatorRow::kHideFrame));
    // Without a brush the background keeps the value it has in a new MDIWindowCreateInfo.
    if (row->brush != kNoBrush) info->background = QColor::fromRgb(QRgb(row->brush));
    info->threadSlot = row->thread;
    info->windowKind = kind;
    // The info is moved away and must not be used below this line. The row is static data and
    // stays usable.
    CMDIChild* frame = CMDIChild::Create(std::move(info));
    if (!frame) return nullptr;
    // The window is hidden but still exists and is returned, so callers must not take a hidden
    // frame for a failure.
    if (row->steps & WindowCreatorRow::kHideFrame) frame->hide();
    if (row->steps & WindowCreatorRow::kLeaveThemes) {
        // The theme flag belongs to a slot of the kind table, which is looked up by the view, so
        // this can only be done once the frame exists.
        const int index = gApp.m_WindowKinds.FindWindowIndex(kind, frame->GetView());
        gApp.m_WindowKinds.SetThemed(kind, index, false);
    }
    if (row->steps & WindowCreatorRow::kArrange) gApp.m_FrameLayout.Arrange(kind);
    // A companion is asked for only when none of its kind is open, so a second Market By Order
    // window shares the first one's. Rows with companion thread 0 have none.
    if (row->companionThread && OpenCount(row->companionKind) == 0)
        RequestThreadWindow(row->companionThread, row->companionKind);
    return frame;
}

CMDIChild* CWindowCreator::CreateLogonWindow(int create) {
    // One logon window at a time: a further call gives null, not the window that is already open.
    if (OpenCount(kWndLogon) > 0) return nullptr;
    CMDIChild* frame = Make(kWndLogon, create);
    // The view covers its frame's client area edge to edge, without a border of its own.
    if (CMDIChildView* view = frame ? frame->GetView() : nullptr)
        view->setGeometry(view->geometry().adjusted(-1, -1, 1, 1));
    return frame;
}

CMDIChild* CWindowCreator::CreateMessageWindow(int create) {
    CMDIChild* frame = Make(kWndMessage, create);
    if (!frame) return nullptr;
    // The second message window is the frame's second pane.
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndMessage, frame->GetView());
    // Heights are recorded for the first two slots only; a view that was not found or that sits in
    // a later slot is passed over.
    if (index == 0 || index == 1) gApp.m_nMessageWindowHeight[index] = kMessageWindowHeight;
    frame->SetVerticalTabs(1);
    frame->ShowTabs();
    // The frame arrives with one pane, and this adds the second. The default placement below then
    // goes to the view in slot 0, not to the new pane.
    frame->AddPane(0);
    if (CMDIChildView* first = CMDIChildView::InSlot(kWndMessage, 0)) first->SetDefaultPlacement();
    return frame;
}

CMDIChild* CWindowCreator::CreateMarketWatch(int create) {
    // Its store and the broadcast subscription come first, also when nothing is created.
    if (OpenCount(kWndMktWatchDBHandler) == 0) {
        // Called with 1 whatever this method was given, so the store is made even when `create` is
        // 0. Without a store there is no market watch, and the method ends here.
        CMDIChild* store = CreateMarketWatchDBHandler(1);
        if (!store) return nullptr;
        store->hide();
    }
    if (OpenCount(kWndBcastSubscription) == 0)
        RequestThreadWindow(kSubscriptionThread, kWndBcastSubscription);
    CMDIChild* frame = Make(kWndMarketWatch, create);
    if (!frame) return nullptr;
    // One pane for each market watch of the user's registry.
    std::vector<std::uint32_t> ids;
    // Only the number of ids is used here; the ids themselves are not passed to the panes.
    const int watches = gHandler.GetMarketWatchIds(ids);
    // A single watch already gets the scroll bar and the tabs, though no pane is added for it.
    // With none, the frame keeps its one plain pane.
    if (watches >= 1) {
        frame->SetScrollBarFlag(1);
        frame->ShowTabs();
    }
    // Starts at 1 because the frame already has its first pane: three watches add panes 1 and 2.
    // The pane's number is also used as its slot in the kind table.
    for (int pane = 1; pane < watches; ++pane) {
        frame->AddPane(0);
        if (CMDIChildView* added = CMDIChildView::InSlot(kWndMarketWatch, pane))
            added->SetDefaultPlacement();
    }
    return frame;
}

int CWindowCreator::RequestPrintRelay() {
    RequestThreadWindow(kPrintRelayThread, kPrintRelayRequest);
    // The request has been handled by the time the send returns, so the handle can be tested at
    // once. The result is 1 when the window exists, whether this call or an earlier one made it.
    return win::IsWindow(gApp.m_hPrintRelayWnd) ? 1 : 0;
}

int CWindowCreator::RequestTickerThreadWindow() {
    RequestThreadWindow(kSubscriptionThread, kWndTickerThreadHandler);
    // Looks at the last open slot, where a newly registered window is expected. Both the pointer
    // and the window handle must be good for the result to be 1.
    const int newest = OpenCount(kWndTickerThreadHandler) - 1;
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndTickerThreadHandler, newest);
    return slot.pWnd && win::IsWindow(slot.hWnd) ? 1 : 0;
}

QDialog* CWindowCreator::CreateZeroCouponYieldWindow() {
    return CreateSingleDialog(kWndZeroCouponYield, CommandDialogs::Dialog::ZeroCouponYield);
}

QDialog* CWindowCreator::CreateBuyBackTradesWindow() {
    return CreateSingleDialog(kWndBuyBackTrades, CommandDialogs::Dialog::BuyBackTrades);
}

// Keeps one dialog of each such kind, always in slot 0 of the kind table. The caller gets the
// dialog that is open, a new one, or null when it can't be made or entered.
QDialog* CWindowCreator::CreateSingleDialog(int kind, CommandDialogs::Dialog entry) {
    WindowKindTable& table = gApp.m_WindowKinds;
    // An open dialog is returned as it is, without being shown or raised. The cast gives null if
    // the slot holds something that is not a dialog.
    if (win::CMsgTarget* existing = table.Slot(kind, 0).pWnd)
        return dynamic_cast<QDialog*>(existing);
    // A window of its own beside the main frame, which takes it along when it goes.
    QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    QDialog* dialog = CommandDialogs::Make(entry, main, QString(), 0);
    // A cross-cast between two bases of the same object. It gives null for a missing dialog as
    // well as for one that is no message target, and both lead to the clean-up below.
    auto* target = dynamic_cast<win::CMsgTarget*>(dialog);
    const int index = target ? table.Register(kind, target) : -1;
    if (index < 0) {
        // A dialog missing from the table could be opened a second time, so it is not handed out.
        // Deleting null does nothing.
        delete dialog;
        return nullptr;
    }
    table.SetFree(kind, index, false);
    // The entry goes with the dialog, however it is destroyed.
    QObject::connect(dialog, &QObject::destroyed, [kind, target] {
        // destroyed is emitted from the QObject destructor, when the derived parts are already
        // gone, so `target` serves only as a key for the lookup and must not be used as an object.
        // The slot is searched for again because it may have changed since registration.
        WindowKindTable& kinds = gApp.m_WindowKinds;
        const int slot = kinds.FindWindowIndex(kind, target);
        if (slot >= 0) kinds.Unregister(kind, slot);
    });
    return dialog;
}

QDialog* CWindowCreator::CreateIndexGraphWindow() {
    return CreateSingleDialog(kWndIndexGraph, CommandDialogs::Dialog::IndexGraph);
}

// The kinds without steps of their own.
CMDIChild* CWindowCreator::CreateFOTicker(int create) {
    // The row's rectangle is empty; the ticker's place comes from the arrange step that Make runs
    // after creating it.
    return Make(kWndFOTicker, create);
}
CMDIChild* CWindowCreator::CreateMBPWindow(int create) {
    return Make(kWndMBP, create);
}
// The one window with the HiddenAsset style, whose frame depends on the kind of window system.
CMDIChild* CWindowCreator::CreateAssetWindow(int create) {
    return Make(kWndIndex, create);
}
CMDIChild* CWindowCreator::CreateSpreadMBPWindow(int create) {
    return Make(kWndSpdMBPDetails, create);
}
CMDIChild* CWindowCreator::CreateInquiryWindow(int create) {
    return Make(kWndComInquiry, create);
}
// Created with a visible style, then hidden by the row's step and arranged, so it does not appear
// until something shows it.
CMDIChild* CWindowCreator::CreateFullMessageWindow(int create) {
    return Make(kWndFullMessage, create);
}
CMDIChild* CWindowCreator::CreateMarketInquiryWindow(int create) {
    return Make(kWndMktInq, create);
}
// Make also asks the companion thread for this window's hidden worker when none is open.
CMDIChild* CWindowCreator::CreateMBOWindow(int create) {
    return Make(kWndMBO, create);
}
// Called directly by CreateMarketWatch when no store is open. It shares its thread with the
// inquiry store, its frame is hidden and themes leave it alone.
CMDIChild* CWindowCreator::CreateMarketWatchDBHandler(int create) {
    return Make(kWndMktWatchDBHandler, create);
}
CMDIChild* CWindowCreator::CreateIndexDBHandler(int create) {
    return Make(kWndIndexDBHandler, create);
}
CMDIChild* CWindowCreator::CreateInquiryDBHandler(int create) {
    return Make(kWndInqDBHandler, create);
}
// Stays hidden and brings the reply relay with it on the companion thread.
CMDIChild* CWindowCreator::CreateMessageServer(int create) {
    return Make(kWndMessageServer, create);
}
CMDIChild* CWindowCreator::CreateOrderWindow(int create) {
    return Make(kWndOrder, create);
}
CMDIChild* CWindowCreator::CreateMultiLegOrderWindow(int create) {
    return Make(kWndMultiLegOrder, create);
}
// Takes the same rectangle as the order entry window, but is visible from the start while that one
// is created hidden.
CMDIChild* CWindowCreator::CreateTradeWindow(int create) {
    return Make(kWndTrade, create);
}
CMDIChild* CWindowCreator::CreateOutstandingOrdersInquiry(int create) {
    return Make(kWndOutstandingOrdersInq, create);
}
CMDIChild* CWindowCreator::CreateSnapQuoteWindow(int create) {
    return Make(kWndSnapQuote, create);
}
CMDIChild* CWindowCreator::CreateSpreadOutstandingOrdersWindow(int create) {
    return Make(kWndSpdOutOrdDetails, create);
}
CMDIChild* CWindowCreator::CreatePreviousTradesInquiry(int create) {
    return Make(kWndPreviousTradesInq, create);
}
CMDIChild* CWindowCreator::CreateActivityLogInquiry(int create) {
    return Make(kWndActivityLogInq, create);
}
CMDIChild* CWindowCreator::CreateSpreadActivityLogWindow(int create) {
    return Make(kWndSpdActivityLog, create);
}
CMDIChild* CWindowCreator::CreateOrderStatusWindow(int create) {
    return Make(kWndOrderStatus, create);
}
CMDIChild* CWindowCreator::CreateSpreadOrderStatusWindow(int create) {
    return Make(kWndSpdOrderStatus, create);
}
// Hidden and left out of themes like the stores, but not tied to a thread of its own.
CMDIChild* CWindowCreator::CreateReportWindow(int create) {
    return Make(kWndReport, create);
}
CMDIChild* CWindowCreator::CreateAuctionInquiry(int create) {
    return Make(kWndAucInquiry, create);
}
// The right half of the pair of logs. It is created hidden, while the order log on the left is
// visible at once.
CMDIChild* CWindowCreator::CreatePreviousTradesList(int create) {
    return Make(kWndPrevTradesVList, create);
}
CMDIChild* CWindowCreator::CreateOutstandingOrdersList(int create) {
    return Make(kWndOutstandingVList, create);
}
CMDIChild* CWindowCreator::CreateCCILMBPWindow(int create) {
    return Make(kWndCCILMBP, create);
}
CMDIChild* CWindowCreator::CreateMBAWindow(int create) {
    return Make(kWndMBA, create);
}
// Has the same place, style and background as Market By Price, so at their default places the two
// cover each other exactly.
CMDIChild* CWindowCreator::CreateTBillMBPWindow(int create) {
    return Make(kWnd91TBillMBP, create);
}
CMDIChild* CWindowCreator::CreateOptionChainWindow(int create) {
    return Make(kWndOptionChain, create);
}
