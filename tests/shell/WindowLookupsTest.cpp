// The global handler's window lookups and focus operations over frames in a test main window,
// windows owned by a worker thread among them.

#include "controls/ControlNotify.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/SelectedContractSource.h"
#include "tests/shell/FrameTestSupport.h"

#include <QGraphicsOpacityEffect>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class WindowLookupsTest : public FrameTest {
protected:
    // A frame whose view has a field in slot 0 to take the focus.
    CMDIChild* WithField(CMDIChild* frame) {
        ViewIn(frame)->CreateEdit("", ctrl::WS_VISIBLE, QRect(2, 2, 40, 20), frame->GetView(), 0, 0,
                                  0, 0, -1);
        return frame;
    }
    QWidget* Focused() const { return main->window.focusWidget(); }
};

TEST_F(WindowLookupsTest, WithoutAHistoryTheKindsSlotsAreLookedAt) {
    CMDIChild* order = MakeFrame(ViewOf<kWndOrder>(), kWndOrder);
    EXPECT_EQ(gHandlerShell.FindVisibleWindow(kWndOrder), order->GetView());
    order->hide();
    EXPECT_EQ(gHandlerShell.FindVisibleWindow(kWndOrder), nullptr);

    CMDIChild* first = MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch);
    CMDIChild* second = MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch);
    // With the second in the history the focus goes there (else the first would be shown again
    // to take it).
    gApp.m_FocusHistory = {second->GetSafeHwnd()};
    first->hide();
    EXPECT_EQ(gHandlerShell.FindVisibleMarketWatchIndex(), 1);
    EXPECT_EQ(gHandlerShell.GetVisibleMarketWatch(), second->GetView());
    second->QMdiSubWindow::setVisible(false);
    EXPECT_EQ(gHandlerShell.GetVisibleMarketWatch(), nullptr);
}

TEST_F(WindowLookupsTest, TheFocusHistoryNamesTheWindowInFront) {
    CMDIChild* mbp = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    CMDIChild* order = MakeFrame(ViewOf<kWndOrder>(), kWndOrder);
    mbp->hide();
    gApp.m_FocusHistory = {order->GetSafeHwnd(), mbp->GetSafeHwnd()};
    EXPECT_EQ(gHandlerShell.FindVisibleWindow(kWndOrder), order->GetView());
    EXPECT_EQ(gHandlerShell.FindVisibleWindow(kWndMBP), nullptr);
    EXPECT_EQ(gHandlerShell.GetActiveContractWindow(), nullptr); // stops at the hidden frame

    mbp->show();
    gApp.m_FocusHistory = {mbp->GetSafeHwnd(), order->GetSafeHwnd()};
    EXPECT_EQ(gHandlerShell.GetActiveContractWindow(),
              mbp->GetView()); // the order window is passed
    order->hide();
    gApp.m_FocusHistory = {mbp->GetSafeHwnd(), order->GetSafeHwnd()};
    EXPECT_EQ(gHandlerShell.GetActiveContractWindow(), nullptr);
    gApp.m_FocusHistory.clear();
    EXPECT_EQ(gHandlerShell.GetActiveContractWindow(), nullptr);
}

TEST_F(WindowLookupsTest, FocusGoesToTheOptionChainOrTheFirstMarketWatch) {
    EXPECT_EQ(gHandlerShell.FocusMarketWatch(), 0);
    CMDIChild* watch = WithField(MakeFrame(ViewOf<kWndMarketWatch, 2>(), kWndMarketWatch));
    CMDIChild* chain = WithField(MakeFrame(ViewOf<kWndOptionChain, 2>(), kWndOptionChain));
    EXPECT_EQ(gHandlerShell.FocusMarketWatch(), 1);
    EXPECT_EQ(Focused(), watch->GetView()->GetInput(0));
    gApp.m_bOptionChainActive = 1;
    EXPECT_EQ(gHandlerShell.FocusMarketWatch(), 1);
    EXPECT_EQ(Focused(), chain->GetView()->GetInput(0));
}

// An options chain that hands out a contract of its own.
class ChainView : public SlotRecordingView, public CSelectedContractSource {
public:
    ChainView() : SlotRecordingView(kWndOptionChain, 0, 0) {}
    int GetSelectedContract(ContractDescriptor& out) override {
        std::strcpy(out.bytes, "chain");
        return 1;
    }
};

TEST_F(WindowLookupsTest, TheSelectedContractIsTheOptionChainsWhileItIsTheSource) {
    std::strcpy(gHandler.m_SelectedContract.bytes, "watch");
    const auto selected = [] {
        ContractDescriptor d{};
        GetCurrentSelectedContract(d);
        return QByteArray(d.bytes);
    };
    EXPECT_EQ(selected(), "watch");
    gApp.m_bOptionChainActive = 1;
    EXPECT_EQ(selected(), ""); // no chain window
    static const ViewClass chainClass{
        "ChainView", [] { return static_cast<CMDIChildView*>(new win::Final<ChainView>()); }};
    MakeFrame(&chainClass, kWndOptionChain);
    EXPECT_EQ(selected(), "chain");
    gApp.m_bOptionChainActive = 0;
    EXPECT_EQ(selected(), "watch");
    gHandler.m_SelectedContract = {};
}

TEST_F(WindowLookupsTest, FocusingTheMarketWatchGivesUpAfterAFewFailures) {
    CMDIChild* watch = WithField(MakeFrame(ViewOf<kWndMarketWatch, 2>(), kWndMarketWatch));
    SlotRecordingView* view = ViewIn(watch);
    view->throwOnPreset = true; // every attempt fails
    view->presetCalls = 0;
    EXPECT_EQ(gHandlerShell.FocusMarketWatch(), 0);
    EXPECT_EQ(view->presetCalls, 3);
    view->throwOnPreset = false;
    EXPECT_EQ(gHandlerShell.FocusMarketWatch(), 1);
}

TEST_F(WindowLookupsTest, NotificationsCarryTheSenderAndCode) {
    CMDIChild* watch = MakeFrame(ViewOf<kWndMarketWatch, 1>(), kWndMarketWatch);
    SlotRecordingView* view = ViewIn(watch);
    const win::HWND sender = watch->GetSafeHwnd();
    // A letter reaches the view's key step for control 0, as a field's would.
    EXPECT_EQ(gHandlerShell.SendNotifyToActiveView('K', sender), nullptr); // no history
    gApp.m_FocusHistory = {watch->GetSafeHwnd()};
    EXPECT_EQ(gHandlerShell.SendNotifyToActiveView('K', sender), nullptr); // default focus mode 2
    watch->SetDefaultFocusMode(kFocusMarketWatch);
    EXPECT_EQ(gHandlerShell.SendNotifyToActiveView('K', sender), view);
    EXPECT_EQ(view->calls, QStringList{"key 0"});

    // The selection notice is code 27 from the sender, in the 28-byte block.
    class Sink : public win::CMsgTarget {
    public:
        Sink() {
            OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) {
                block = *reinterpret_cast<const ctrl::NMGPOINT*>(l);
                return win::LRESULT(5);
            });
        }
        ctrl::NMGPOINT block{};
    };
    win::Final<Sink> sink;
    sink.CreateHandle();
    EXPECT_EQ(gHandlerShell.SendSelectionNotify(sink.GetSafeHwnd(), sender), 5);
    EXPECT_EQ(sink.block.hdr.code, 27u);
    EXPECT_EQ(sink.block.hdr.hwndFrom, sender);
    EXPECT_EQ(sink.block.hdr.idFrom, 0);
}

TEST_F(WindowLookupsTest, ClosingAKindWaitsForTheWorkerThatOwnsAWindow) {
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(gApp.SetThreadSlot(3, worker.ThreadId()));
    CMDIChild* local = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    CMDIChild* owned = MakeFrame(ViewOf<kWndMBP>(), kWndMBP, QRect(10, 200, 300, 150),
                                 ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME, 3);
    ASSERT_NE(owned, nullptr);
    // The worker made the view: it owns the handle and the entry, the frame shows the widget.
    CMDIChildView* ownedView = owned->GetView();
    ASSERT_NE(ownedView, nullptr);
    EXPECT_EQ(ownedView->parentWidget(), owned);
    EXPECT_EQ(win::GetWindowThreadId(ownedView->GetSafeHwnd()), worker.ThreadId());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBP, 1).nThreadId, worker.ThreadId());
    EXPECT_EQ(owned->GetWindowId(), 5002);

    // The lookups find it like any other.
    gApp.m_FocusHistory = {local->GetSafeHwnd(), owned->GetSafeHwnd()};
    EXPECT_EQ(gHandlerShell.FindVisibleWindow(kWndMBP), ownedView);
    EXPECT_EQ(gHandlerShell.GetActiveContractWindow(), ownedView);
    gApp.m_FocusHistory.clear();

    const QPointer<CMDIChild> localFrame = local;
    const QPointer<CMDIChild> ownedFrame = owned;
    const QPointer<CMDIChildView> ownedPointer = ownedView;
    EXPECT_EQ(gHandlerShell.CloseWindowsOfKind(kWndMBP), kWndMBP);
    // By then the worker has destroyed its window and cleared its entry; nothing is left over
    // for it to clear later.
    EXPECT_TRUE(localFrame.isNull());
    EXPECT_TRUE(ownedPointer.isNull());
    EXPECT_TRUE(ownedFrame.isNull());
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 0);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBP, 1).pWnd, nullptr);

    // The kind opens again from its first slot.
    CMDIChild* again = MakeFrame(ViewOf<kWndMBP>(), kWndMBP, QRect(10, 10, 200, 100),
                                 ctrl::WS_CHILD | ctrl::WS_VISIBLE, 3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndMBP, again->GetView()), 0);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 1);
    gHandlerShell.CloseWindowsOfKind(kWndMBP);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 0);
}

TEST_F(WindowLookupsTest, SmallWindowOperations) {
    CMDIChild* frame = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    gHandlerShell.SetWindowTransparency(frame, 204);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(frame->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.8);
    QWidget popup;
    gHandlerShell.SetWindowTransparency(&popup, 255);
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 1.0);

    FrameRect r{3, 4, 30, 40};
    gApp.m_fThemeXFactor = 2.0f;
    EXPECT_EQ(gHandlerShell.ScaleRect(r, -1, -1), 1);
    EXPECT_EQ(r, (FrameRect{3, 4, 30, 40}));
    EXPECT_EQ(gHandlerShell.ScaleRect(r, 0, -1), 1);
    EXPECT_EQ(r.right, 60);

    EXPECT_EQ(gHandlerShell.GetMainFrameTopHeight(), 28 + 20 + CMDIChild::kCaptionHeight + 1);
    QRect above(0, 0, 100, 30);
    gHandlerShell.PlaceRectAboveWindow(kWndMBP, above);
    EXPECT_EQ(above.top() + above.height(), frame->geometry().top());

    // The client area leaves out the tickers above and the message window below.
    MakeFrame(ViewOf<kWndCMTicker>(), kWndCMTicker, QRect(0, 0, 900, 24),
              ctrl::WS_CHILD | ctrl::WS_VISIBLE);
    MakeFrame(ViewOf<kWndMessage>(), kWndMessage, QRect(0, 500, 900, 40),
              ctrl::WS_CHILD | ctrl::WS_VISIBLE);
    FrameRect client;
    ASSERT_TRUE(gApp.GetClientArea(client));
    EXPECT_EQ(client, (FrameRect{0, 24, main->area->viewport()->width(),
                                 main->area->viewport()->height() - 40}));

    // The logon window goes over the whole of the main window's window area.
    CMDIChild* logon =
        MakeFrame(ViewOf<kWndLogon>(), kWndLogon, QRect(0, 0, 50, 50), ctrl::WS_CHILD);
    gHandlerShell.ShowLogonWindow();
    EXPECT_TRUE(logon->isVisible());
    EXPECT_EQ(logon->geometry(), main->area->viewport()->rect());

    gApp.UpdateFocusList(frame->GetSafeHwnd(), 0, 0);
    gApp.UpdateFocusList(frame->GetSafeHwnd(), 1, 0); // listed already: stays
    gApp.UpdateFocusList(frame->GetView()->GetSafeHwnd(), 1, 0);
    gApp.UpdateFocusList(0, 0, 0); // not a live window
    EXPECT_EQ(gApp.m_FocusList,
              (std::deque<win::HWND>{frame->GetView()->GetSafeHwnd(), frame->GetSafeHwnd()}));
    gApp.UpdateFocusList(frame->GetSafeHwnd(), 0, 1);
    EXPECT_EQ(gApp.m_FocusList.size(), 1u);
}

TEST_F(WindowLookupsTest, UsableWindowsAndTheVisibleMarketWatchFrame) {
    EXPECT_FALSE(gHandler.IsValidWindow(nullptr));
    EXPECT_EQ(gHandlerShell.GetVisibleMarketWatchFrame(), nullptr);
    CMDIChild* watch = MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch);
    const win::CMsgTarget* view = watch->GetView();
    EXPECT_TRUE(gHandler.IsValidWindow(view));
    EXPECT_TRUE(gHandlerShell.IsWindowShown(view));
    EXPECT_EQ(gHandlerShell.GetVisibleMarketWatchFrame(), watch);

    watch->QMdiSubWindow::setVisible(false);
    EXPECT_TRUE(gHandler.IsValidWindow(view));
    EXPECT_FALSE(gHandlerShell.IsWindowShown(view));
    EXPECT_EQ(gHandlerShell.GetVisibleMarketWatchFrame(), nullptr);

    // The pointers of a deleted window are looked up, never followed.
    const win::CMsgTarget* frame = watch;
    delete watch;
    EXPECT_FALSE(gHandler.IsValidWindow(view));
    EXPECT_FALSE(gHandlerShell.IsWindowShown(view));
    EXPECT_FALSE(gHandler.IsValidWindow(frame));
}

} // namespace
