/*
 * Exercises CWindowCreator against a live main frame, checking which windows come into being,
 * where they stand, with which style and on which thread. The fixture swaps the maker of the
 * workers' windows for one that records the kind and the calling thread. Frame windows are checked
 * through the slots of gApp.m_WindowKinds, the recorded ones through that log. Since gApp,
 * gHandler and the log outlive a test, setup empties the log and teardown closes the windows
 * before putting the globals back.
 */
#include "tests/shell/MainFrameTestSupport.h"

#include "controls/ControlStyles.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/StandInView.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QMdiArea>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

// A hidden window a worker thread makes on request (1260), recording the kinds asked for.
class Companion : public win::CMsgTarget {};

std::mutex s_asked;                              // guards s_kinds: makers run on the workers
std::vector<std::pair<int, win::DWORD>> s_kinds; // kind, the thread that made it

// gtest constructs the fixture before it calls SetUp, so the recording maker is in place by the
// time the base class builds its frame.
class WindowCreators : public MainFrameTest {
protected:
    WindowCreators() {
        makers.kindWindow = [](int kind) -> std::unique_ptr<win::CMsgTarget> {
            // The maker runs on the thread that is to own the window, so the id stored next is the
            // worker's own. The request is stored before the failure check, so a refused ticker
            // window still counts as asked for.
            std::lock_guard guard(s_asked);
            s_kinds.emplace_back(kind, win::GetCurrentThreadId());
            if (kind == kWndTickerThreadHandler && s_failTicker) return nullptr;
            return std::make_unique<win::Final<Companion>>();
        };
    }
    void SetUp() override {
        // A fixed screen size goes in before the factors are computed and before the frame is set
        // up, so that placement doesn't vary with the monitor of the machine running the tests.
        gApp.m_ScreenSize = [] { return QSize(1024, 768); };
        gApp.ComputeScreenFactors();
        {
            // The inner block gives the lock back before the base setup runs. The mutex isn't
            // recursive, so a maker called on this thread while it was held would hang.
            std::lock_guard guard(s_asked);
            s_kinds.clear();
        }
        MainFrameTest::SetUp();
        frame->setGeometry(0, 0, 1024, 768);
        frame->show();
        Deliver();
    }
    void TearDown() override {
        // Windows are closed while the frame and the worker threads they belong to are still up.
        // The base teardown comes after that.
        CloseAll();
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        gApp.gIsNewerWindows = 0;
        s_failTicker = false;
        MainFrameTest::TearDown();
        gApp.m_ScreenSize = nullptr;
    }
    // Every window a creator may have made, its worker's through its thread.
    static void CloseAll() {
        for (int kind = 1; kind < kNumWindowKinds; ++kind)
            gHandlerShell.CloseWindowsOfKind(kind);
        Deliver();
    }
    // Copies the kinds in the order they were asked for. The thread written out is that of the
    // last entry, and it stays untouched when nothing was asked, so callers start it at 0.
    static std::vector<int> Asked(win::DWORD* thread = nullptr) {
        std::lock_guard guard(s_asked);
        std::vector<int> kinds;
        for (const auto& [kind, by] : s_kinds) {
            kinds.push_back(kind);
            if (thread) *thread = by;
        }
        return kinds;
    }
    static int Open(int kind) { return gApp.m_WindowKinds.OpenCount(kind); }

    // Static because the maker lambda captures nothing and has no fixture object to read it from.
    static inline bool s_failTicker = false;
    CWindowCreator creator;
};

} // namespace

TEST_F(WindowCreators, EveryKindOfTheTableIsCreatableWithItsPlaceStyleAndThread) {
    const CreatorMetrics metrics = CWindowCreator::CurrentMetrics();
    EXPECT_EQ(CWindowCreator::Rows().size(), 34u);
    std::set<int> kinds;
    for (const WindowCreatorRow& row : CWindowCreator::Rows()) {
        SCOPED_TRACE(row.title);
        EXPECT_TRUE(kinds.insert(row.kind).second) << "a kind twice";
        // A create flag of 0 makes nothing of the kind.
        EXPECT_EQ(creator.CreateByKind(row.kind, 0), nullptr);
        EXPECT_EQ(Open(row.kind), 0);
        // A flag of 0 can still leave helpers behind: the market watch makes its store even then.
        // Closing them lets the next call start from free slots, which the checks of slot 0 below
        // count on.
        CloseAll();

        CMDIChild* made = creator.CreateByKind(row.kind, 1);
        ASSERT_NE(made, nullptr);
        CMDIChildView* view = made->GetView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetWindowKind(), row.kind);
        // The kinds still to come show their name; the logon window is its own class.
        if (auto* standIn = dynamic_cast<CStandInView*>(view))
            EXPECT_EQ(standIn->Title(), QLatin1String(row.title));
        else
            EXPECT_EQ(row.kind, kWndLogon);
        EXPECT_EQ(gApp.m_WindowKinds.Slot(row.kind, 0).pWnd, view);
        // Made by the thread the row names.
        EXPECT_EQ(gApp.m_WindowKinds.Slot(row.kind, 0).nThreadId,
                  gApp.m_nThreadSlots[row.thread].load());
        const std::uint32_t style = CWindowCreator::StyleBits(row.style, false);
        // Both conditions matter: a row whose style has WS_VISIBLE is still expected hidden if its
        // steps include kHideFrame.
        const bool shown =
            (style & ctrl::WS_VISIBLE) && !(row.steps & WindowCreatorRow::kHideFrame);
        EXPECT_EQ(!made->isHidden(), shown);
        EXPECT_EQ(made->HasCaption(), row.style == CreatorStyle::HiddenCaption);
        EXPECT_EQ(gApp.m_WindowKinds.Slot(row.kind, 0).bThemed,
                  (row.steps & WindowCreatorRow::kLeaveThemes) ? 0 : 1);
        // A negative brush means the row sets no background colour, so there is nothing to
        // compare.
        if (row.brush >= 0) {
            EXPECT_EQ(view->palette().color(QPalette::Window), QColor::fromRgb(QRgb(row.brush)));
        }
        // The layout places the kinds it arranges, and the message window's tab column widens
        // it; the others stand where their row puts them.
        if (!(row.steps & WindowCreatorRow::kArrange) && row.kind != kWndMessage) {
            EXPECT_EQ(made->geometry(), row.place(metrics));
        }
        // Asked to open, it shows its frame, unless its kind lives hidden.
        made->hide();
        // The frame was hidden just before, so if it shows after delivery, the message did it. A
        // row that starts hidden by style alone must show here too.
        gApp.m_WindowKinds.PostToWindow(row.kind, 0, Msg::OpenWindow, 0, 0);
        Deliver();
        EXPECT_EQ(!made->isHidden(), !(row.steps & WindowCreatorRow::kHideFrame));
        CloseAll();
    }
}

TEST_F(WindowCreators, TheNewerSystemClassDropsSizingBordersSaveForTheKindsThatNeverChange) {
    using namespace ctrl;
    // Sizing and dialog borders vanish under the newer class, except that HiddenAsset trades its
    // sizing border for a dialog frame and VisibleSizingAlways keeps its own.
    const struct {
        CreatorStyle style;
        std::uint32_t older;
        std::uint32_t newer;
    } cases[] = {
        {CreatorStyle::VisibleSizing, WS_CHILD | WS_VISIBLE | WS_THICKFRAME, WS_CHILD | WS_VISIBLE},
        {CreatorStyle::HiddenSizing, WS_CHILD | WS_THICKFRAME, WS_CHILD},
        {CreatorStyle::VisibleDialogFrame, WS_CHILD | WS_VISIBLE | WS_DLGFRAME,
         WS_CHILD | WS_VISIBLE},
        {CreatorStyle::HiddenAsset, WS_CHILD | WS_THICKFRAME, WS_CHILD | WS_DLGFRAME},
        {CreatorStyle::VisibleSizingAlways, WS_CHILD | WS_VISIBLE | WS_THICKFRAME,
         WS_CHILD | WS_VISIBLE | WS_THICKFRAME},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWindowCreator::StyleBits(c.style, false), c.older);
        EXPECT_EQ(CWindowCreator::StyleBits(c.style, true), c.newer);
    }
    for (const WindowCreatorRow& row : CWindowCreator::Rows()) {
        const bool fixed = row.kind == kWndMessage || row.kind == kWndFullMessage ||
                           row.kind == kWndMarketWatch || row.kind == kWndPrevTradesVList ||
                           row.kind == kWndOutstandingVList;
        if (fixed) {
            EXPECT_EQ(CWindowCreator::StyleBits(row.style, false),
                      CWindowCreator::StyleBits(row.style, true))
                << row.title;
        }
    }
    // The flag of the application data decides the frame made.
    gApp.gIsNewerWindows = 1;
    CMDIChild* chain = creator.CreateOptionChainWindow(1);
    ASSERT_NE(chain, nullptr);
    // A client area as large as the whole frame means that no border takes up room.
    EXPECT_EQ(chain->ClientRect(), QRect(QPoint(0, 0), chain->size()));
}

TEST_F(WindowCreators, TheOrderAndTradeLogsShareTheScreenWidthHalfAndHalf) {
    // A kind without a row yields a null QRect, whose right() is -1, so the checks below fail
    // instead of passing by chance.
    auto place = [](int kind, int screenWidth) {
        CreatorMetrics m;
        m.screenWidth = screenWidth;
        m.screenHeight = 1000;
        for (const WindowCreatorRow& row : CWindowCreator::Rows())
            if (row.kind == kind) return row.place(m);
        return QRect();
    };
    for (const int width : {800, 1024, 1600, 1921}) {
        const QRect orders = place(kWndOutstandingVList, width),
                    trades = place(kWndPrevTradesVList, width);
        EXPECT_EQ(orders.left(), 0) << width;
        // QRect::right() is the last column inside, hence the + 1: split evenly, a width of 800
        // gives columns 0 to 399 and 400 to 799. The odd 1921 can't be halved, yet must leave
        // neither gap nor overlap.
        EXPECT_EQ(trades.left(), orders.right() + 1) << width;
        EXPECT_EQ(trades.right(), width - 1) << width;
    }
}

TEST_F(WindowCreators, TheLogonWindowIsMadeOnceAndItsViewCoversTheFrameEdgeToEdge) {
    CMDIChild* logon = creator.CreateLogonWindow(1);
    ASSERT_NE(logon, nullptr);
    // The view reaches one pixel past the client area on each side, so a 300 by 200 client would
    // hold a view of 302 by 202 at (-1, -1).
    EXPECT_EQ(logon->GetView()->geometry(), logon->ClientRect().adjusted(-1, -1, 1, 1));
    EXPECT_EQ(creator.CreateLogonWindow(1), nullptr);
    EXPECT_EQ(Open(kWndLogon), 1);
}

TEST_F(WindowCreators, AMarketWatchBringsItsStoreSubscriptionAndAPaneForEachOpenWatch) {
    // With nothing to create, the store and the broadcast subscription are made all the same.
    EXPECT_EQ(creator.CreateMarketWatch(0), nullptr);
    EXPECT_EQ(Open(kWndMarketWatch), 0);
    ASSERT_EQ(Open(kWndMktWatchDBHandler), 1);
    const WindowSlot store = gApp.m_WindowKinds.Slot(kWndMktWatchDBHandler, 0);
    EXPECT_EQ(store.nThreadId, gApp.m_nThreadSlots[4].load());
    EXPECT_TRUE(CMDIChild::FrameOf(CMDIChildView::InSlot(kWndMktWatchDBHandler, 0))->isHidden());
    win::DWORD by = 0;
    EXPECT_EQ(Asked(&by), std::vector<int>{kWndBcastSubscription});
    EXPECT_EQ(by, gApp.m_nThreadSlots[5].load());

    // Three open watches in the registry (and a closed one): three panes.
    auto& entries = gHandler.m_MarketWatchRegistry.entries;
    entries[0] = {1, 10};
    // The negative first number marks the closed watch. The open ones after it still fill slots 1
    // and 2, so pane numbers don't follow entry numbers.
    entries[1] = {-2, 0};
    entries[2] = {3, 5};
    entries[3] = {4, 0};
    CMDIChild* watch = creator.CreateMarketWatch(1);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(Open(kWndMarketWatch), 3);
    ASSERT_NE(watch->TabStrip(), nullptr);
    EXPECT_EQ(watch->TabStrip()->count(), 3);
    for (int pane = 0; pane < 3; ++pane)
        EXPECT_EQ(CMDIChildView::InSlot(kWndMarketWatch, pane)->GetFrame(), watch) << pane;
    // Neither is asked for again.
    EXPECT_EQ(Open(kWndMktWatchDBHandler), 1);
    // The log still holds the one request from the call with flag 0.
    EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(WindowCreators, CompanionsAndTheMessageWindowsSecondPaneComeWithTheirWindows) {
    CMDIChild* message = creator.CreateMessageWindow(1);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->TabStrip(), nullptr);
    EXPECT_EQ(message->TabStrip()->count(), 2);
    // One frame takes two slots of the kind, one for each tab.
    EXPECT_EQ(Open(kWndMessage), 2);
    EXPECT_EQ(gApp.m_nMessageWindowHeight[0], 36);

    // The market-by-order window and the message server each bring a window of thread 3, once.
    ASSERT_NE(creator.CreateMBOWindow(1), nullptr);
    ASSERT_NE(creator.CreateMessageServer(1), nullptr);
    // Only the market-by-order window goes; its companion stays. Opening it again must add no
    // third entry to the log, which is what shows that companions are reused.
    gHandlerShell.CloseWindowsOfKind(kWndMBO);
    ASSERT_NE(creator.CreateMBOWindow(1), nullptr);
    win::DWORD by = 0;
    EXPECT_EQ(Asked(&by), (std::vector<int>{kWndWorkerHidden, kWndReplyRelay}));
    EXPECT_EQ(by, gApp.m_nThreadSlots[3].load());

    EXPECT_EQ(creator.RequestPrintRelay(), 1);
    EXPECT_EQ(creator.RequestTickerThreadWindow(), 1);
    s_failTicker = true;
    // The failure flag acts only when a window is being made, so the ticker window already open
    // has to go before the next request can fail.
    gHandlerShell.CloseWindowsOfKind(kWndTickerThreadHandler);
    EXPECT_EQ(creator.RequestTickerThreadWindow(), 0);
    // The thread told the user that its window did not come up.
    EXPECT_EQ(responder->Boxes().size(), 1u);
}
