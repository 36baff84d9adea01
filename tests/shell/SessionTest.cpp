// The main frame's session: the logon window at start-up, the working set a first logon builds
// behind its progress box, the look a second market restores, and the session reset that
// destroys every working window in its own thread and starts thread 4 anew.

#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/Logon.h"
#include "shell/NetworkProfile.h"
#include "shell/WindowKinds.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/shell/AppStateTestSupport.h"
#include "tests/shell/MainFrameTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QProgressBar>

#include <vector>

namespace {

// Records every position the logon's progress bar takes.
class ProgressRecorder : public QObject {
public:
    ProgressRecorder() { qApp->installEventFilter(this); }
    ~ProgressRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<CProgressBox*>(watched))
            if (auto* bar = watched->findChild<QProgressBar*>())
                connect(bar, &QProgressBar::valueChanged, this,
                        [this](int value) { positions.push_back(value); });
        return false;
    }
    std::vector<int> positions;
};

class SessionTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.ReportDrive, QStringLiteral("D"));
        gApp.m_nConfiguredMarket = kMarketCD;
        gApp.m_nLogonMarket = gApp.m_nCurrentMarket = kMarketCD;
        SetFieldString(gApp.m_ConfigStores[kMarketCM].m_Profile.LogDrive, QStringLiteral("D"));
        // The user's settings: menu and toolbar shown, the classic market-watch view.
        for (const auto& [name, value] :
             {std::pair{"Menu", "1"}, std::pair{"Toolbar", "1"}, std::pair{"IntRptPrint", "0"},
              std::pair{"BstRptPrint", "0"}, std::pair{"StandardView", "0"}})
            SetRegValue(kUserSettingsKey, QLatin1String(name), QLatin1String(value));
        gApp.m_bFreshLogon = 1;
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\Theme"))));
        frame->show();
    }
    void TearDown() override {
        gApp.m_nStandardView = 1;
        gApp.m_bLogonInProgress = 0;
        gApp.m_bBcastSuspended = 0;
        gApp.m_bFocusTracking = 0;
        gApp.m_nConfiguredMarket = -1;
        MainFrameTest::TearDown();
    }
    win::LRESULT Send(win::UINT message, win::WPARAM wParam) {
        return win::SendMessage(frame->GetSafeHwnd(), message, wParam, 0);
    }
    // The host accepted user 1001 on the currency-derivatives market: the main frame completes
    // the logon and the logon window records the session.
    void CompleteLogon() {
        gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
        ASSERT_EQ(Send(Msg::LogonComplete, kMarketCD), 0);
        Deliver();
        ASSERT_EQ(Send(Msg::LogonProgress, Msg::LogonComplete), 0);
        Deliver();
    }
    const QString kUserSettingsKey = kUserSettings + QStringLiteral("\\CD\\1001");
    // The logon's session flags and the windows' free flags, given back after the frame goes.
    KeptAppState kept;
    static int OpenWindows() {
        int open = 0;
        for (int kind = 0; kind < kNumWindowKinds; ++kind)
            open += gApp.m_WindowKinds.OpenCount(kind);
        return open;
    }
};

TEST_F(SessionTest, StartupReadyOpensTheLogonWindowOnce) {
    ASSERT_EQ(Send(Msg::StartupReady, kMarketCD), 0);
    CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0);
    ASSERT_NE(logon, nullptr);
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    EXPECT_NE(CMDIChildView::InSlot(kWndReport, 0), nullptr);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("ZovaCD"));
    const int open = OpenWindows();
    EXPECT_EQ(Send(Msg::StartupReady, kMarketCD), 0);
    EXPECT_EQ(OpenWindows(), open);
    EXPECT_EQ(CMDIChildView::InSlot(kWndLogon, 0), logon);
}

TEST_F(SessionTest, AFirstLogonBuildsTheWorkingSetASecondOnlyRestoresTheLook) {
    Send(Msg::StartupReady, kMarketCD);
    ProgressRecorder progress;
    CompleteLogon();
    EXPECT_EQ(progress.positions, (std::vector<int>{100, 200, 650, 1000}));
    ASSERT_NE(frame->ProgressBox(), nullptr);
    EXPECT_FALSE(frame->ProgressBox()->isVisible());
    EXPECT_EQ(frame->ProgressBox()->Text(), QLatin1String(CZOVAMain::kLogonProgressText));

    // The session is recorded and the screen handed to the market watch.
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 1);
    EXPECT_EQ(gApp.m_bLogonScreen, 0);
    EXPECT_EQ(gApp.m_bLogonInProgress, 0);
    EXPECT_EQ(gApp.m_bFocusTracking, 1);
    EXPECT_EQ(gApp.m_nCurrentUserId, 1001);
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelSession);
    EXPECT_FALSE(CMDIChildView::InSlot(kWndLogon, 0)->GetFrame()->isVisible());
    EXPECT_TRUE(CMDIChildView::InSlot(kWndMarketWatch, 0)->GetFrame()->isVisible());
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->IsToolbarVisible());
    // The hidden working set, each window free for the next command of its kind.
    for (const int kind :
         {kWndInqDBHandler, kWndIndexDBHandler, kWndComInquiry, kWndOrder, kWndMultiLegOrder,
          kWndTrade, kWndOutstandingOrdersInq, kWndPreviousTradesInq, kWndCCILMBP, kWndMBA,
          kWnd91TBillMBP, kWndMessageServer, kWndIndex, kWndFullMessage})
        EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kind), 1) << kind;
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 2);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMessage), 2); // two panes of one frame
    // Without the standard view the two list windows are not made.
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndPrevTradesVList), 0);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndOutstandingVList), 0);
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i) {
            const WindowSlot slot = gApp.m_WindowKinds.Slot(kind, i);
            if (slot.pWnd && kind != kWndChartsDlg && kind != kWndZeroCouponYield) {
                EXPECT_EQ(slot.bFree, 1) << kind;
            }
        }
    // The yield curve is made hidden and in use: the host's curve reaches it from now on.
    const WindowSlot curve = gApp.m_WindowKinds.Slot(kWndZeroCouponYield, 0);
    ASSERT_NE(curve.pWnd, nullptr);
    EXPECT_EQ(curve.bFree, 0);
    EXPECT_FALSE(dynamic_cast<QWidget*>(curve.pWnd)->isVisible());
    // The user's values are in the settings now.
    EXPECT_EQ(RegValue(kUserSettingsKey, QStringLiteral("Online Print")), QStringLiteral("1|1"));
    EXPECT_EQ(RegValue(kUserSettingsKey, QStringLiteral("STP Default Value")), QStringLiteral("0"));

    // A second market leaves the box alone and adds one window: the capital market's buy-back
    // trades, made hidden and in use, so that its replies and broadcasts reach it.
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndBuyBackTrades), 0);
    const int open = OpenWindows();
    gApp.m_nLogonMarket = kMarketCM;
    ASSERT_EQ(Send(Msg::LogonComplete, kMarketCM), 0);
    Deliver();
    EXPECT_EQ(OpenWindows(), open + 1);
    const WindowSlot buyBacks = gApp.m_WindowKinds.Slot(kWndBuyBackTrades, 0);
    ASSERT_NE(buyBacks.pWnd, nullptr);
    EXPECT_EQ(buyBacks.bFree, 0);
    EXPECT_FALSE(dynamic_cast<QWidget*>(buyBacks.pWnd)->isVisible());
    EXPECT_EQ(progress.positions.size(), 4u);
    gApp.m_nLogonMarket = kMarketCD;
}

TEST_F(SessionTest, ResetDestroysEachWindowInItsThreadAndStartsThread4Anew) {
    Send(Msg::StartupReady, kMarketCD);
    CompleteLogon();
    // The inquiry store lives in thread 4, the index store in thread 3.
    const WindowSlot inquiryStore = gApp.m_WindowKinds.Slot(kWndInqDBHandler, 0);
    const WindowSlot indexStore = gApp.m_WindowKinds.Slot(kWndIndexDBHandler, 0);
    ASSERT_EQ(inquiryStore.nThreadId, gApp.m_nThreadSlots[4].load());
    ASSERT_EQ(indexStore.nThreadId, gApp.m_nThreadSlots[3].load());
    const win::DWORD thread4 = gApp.m_nThreadSlots[4];
    const win::DWORD thread3 = gApp.m_nThreadSlots[3];

    ASSERT_EQ(Send(Msg::SessionReset, kMarketCD), 0);
    Deliver();
    EXPECT_FALSE(win::IsWindow(inquiryStore.hWnd));
    EXPECT_FALSE(win::IsWindow(indexStore.hWnd));
    // Only the logon and report windows are left in the table.
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        if (kind != kWndMain && kind != kWndLogon && kind != kWndReport && kind != kWndChartsDlg &&
            kind != kWndZeroCouponYield) {
            EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kind), 0) << kind;
        }
    }
    EXPECT_NE(gApp.m_nThreadSlots[4].load(), 0u);
    EXPECT_NE(gApp.m_nThreadSlots[4].load(), thread4);
    EXPECT_EQ(gApp.m_nThreadSlots[3].load(), thread3);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_nUserId, 0);
    // The logged-off look: the logon window over the frame, no menu, no toolbar, its keys.
    EXPECT_TRUE(CMDIChildView::InSlot(kWndLogon, 0)->GetFrame()->isVisible());
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    EXPECT_EQ(gApp.m_bFreshLogon, 1);
    EXPECT_EQ(gApp.m_bFocusTracking, 0);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(frame->IsToolbarVisible());
    EXPECT_NE(frame->Toolbar(), nullptr);
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelStartup);

    // A second reset finds nothing to destroy and makes yet another thread 4.
    const win::DWORD renewed = gApp.m_nThreadSlots[4];
    ASSERT_EQ(Send(Msg::SessionReset, kMarketCD), 0);
    EXPECT_NE(gApp.m_nThreadSlots[4].load(), renewed);

    // The next logon builds the working set again with the toolbar it kept.
    CompleteLogon();
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 1);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndInqDBHandler), 1);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndInqDBHandler, 0).nThreadId,
              gApp.m_nThreadSlots[4].load());
}

TEST_F(SessionTest, AResetWhileASignOnIsAwaitedOnlyGivesUpThatLogon) {
    Send(Msg::StartupReady, kMarketCD);
    std::vector<win::WPARAM> resets;
    struct Link : win::CMsgTarget {
        explicit Link(std::vector<win::WPARAM>* log) {
            OnMessage(Msg::SessionReset, [log](win::WPARAM w, win::LPARAM) {
                log->push_back(w);
                return win::LRESULT{0};
            });
        }
    };
    win::Final<Link> link(&resets);
    gApp.m_hInteractiveNetworkWnd[kMarketCD] = link.CreateHandle();
    const win::DWORD thread4 = gApp.m_nThreadSlots[4];
    const int open = OpenWindows();
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 1;
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    ASSERT_EQ(Send(Msg::SessionReset, kMarketCD), 0);
    EXPECT_EQ(resets, std::vector<win::WPARAM>{0});
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    EXPECT_EQ(OpenWindows(), open);
    EXPECT_EQ(gApp.m_nThreadSlots[4].load(), thread4);
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 0;
    gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
}

} // namespace
