/*
 * Checks which broadcast streams a network profile leads to, where the frame's bands go, and how a
 * window is hidden for a while. The placements are tested twice: first as plain calculations on a
 * filled-in `Inputs`, then through `Arrange` on real child frames in the test main window. In
 * both, ticker index 0 is the capital market and index 1 the derivatives market.
 */
#include "shell/FrameLayout.h"
#include "shell/NetworkProfile.h"
#include "shell/ThreadWnd.h"
#include "tests/shell/FrameTestSupport.h"

#include <QWidget>

#include <cstring>

// The list starts with the number of streams, followed by the stream numbers: "\x02\x04\x06" is
// two streams, 4 and 6. With UDP on two different ports the window serves the secondary market's
// stream alone, and with TCP on both channels no window is made. X25 on both still makes one, with
// a list that holds just the count 0.
TEST(BcastStreamList, ChannelsDecideTheStreamsAndWhetherAWindowIsMade) {
    const char roles[2] = {'P', 'S'};
    auto streamOf = [](int market) { return market == 0 ? 4 : 6; };
    struct Case {
        const char* primary;
        const char* secondary;
        const char* primaryPort;
        const char* secondaryPort;
        bool window;
        QByteArray list;
        int stream0, stream1; // the markets' streams the window serves, -1 none
    } cases[] = {
        {"X25", "X25", "", "", true, QByteArray(1, 0), -1, -1},
        {"UDP", "X25", "18000", "", true, QByteArray("\x01\x04", 2), 4, -1},
        {"X25", "UDP", "", "18001", true, QByteArray("\x01\x06", 2), -1, 6},
        {"TCP", "TCP", "", "", false, QByteArray(1, 0), -1, -1},
        {"UDP", "UDP", "18000", "18001", true, QByteArray("\x01\x06", 2), -1, 6},
        // One port for both channels: one window takes both streams.
        {"UDP", "UDP", "18000", "18000", true, QByteArray("\x02\x04\x06", 3), 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primary) + "/" + c.secondary + " " + c.primaryPort + "/" +
                     c.secondaryPort);
        NetworkProfile profile;
        // Zeroed first, so that fields this case does not set hold no leftovers from the stack.
        std::memset(&profile, 0, sizeof profile);
        SetFieldString(profile.PrimaryMarketProtocol, QLatin1String(c.primary));
        SetFieldString(profile.SecondaryMarketProtocol, QLatin1String(c.secondary));
        SetFieldString(profile.PrimaryMarketCallDataUDP, QLatin1String(c.primaryPort));
        SetFieldString(profile.SecondaryMarketCallDataUDP, QLatin1String(c.secondaryPort));
        const BcastStreamPlan plan = BuildBcastStreamList(profile, roles, streamOf);
        EXPECT_EQ(plan.createWindow, c.window);
        EXPECT_EQ(plan.list.Bytes(), c.list);
        EXPECT_EQ(plan.marketStream[0], c.stream0);
        EXPECT_EQ(plan.marketStream[1], c.stream1);
    }
}

TEST(FrameLayoutPlacements, BandsFollowTheTickersToolbarMenuAndScreen) {
    CFrameLayout::Inputs in;
    // Built from two corner points, as a Windows RECT would be. QRect counts the bottom right
    // point as inside, so its `width()` would be 1025; the expected bands are 1024 wide and
    // measured from 700, which are `right()` and `bottom()`.
    in.client = QRect(QPoint(0, 0), QPoint(1024, 700));
    in.toolbarBand = 28; // a docked toolbar 30 high
    in.messageHeight = 196;
    in.tickerVisible[0] = in.tickerVisible[1] = true;
    // Both tickers: the derivatives ticker on top, the capital-market one below it.
    EXPECT_EQ(CFrameLayout::DerivativesTicker(in), QRect(0, 0, 1024, 23));
    EXPECT_EQ(CFrameLayout::CapitalMarketTicker(in), QRect(0, 23, 1024, 23));
    // With the derivatives ticker gone the capital-market one moves up from 23 to 0.
    in.tickerVisible[1] = false;
    EXPECT_EQ(CFrameLayout::CapitalMarketTicker(in), QRect(0, 0, 1024, 23));
    // The large message window above the toolbar's band at the bottom.
    EXPECT_EQ(CFrameLayout::DockedMessageWindow(in), QRect(0, 700 - 196 - 28, 1024, 196));
    // Screen 768, caption 18, menu 19, one ticker: 644 high, 37 lines, list 629 high.
    in.screenHeight = 768;
    in.captionHeight = 18;
    in.menuHeight = 19;
    // The inputs carry over from above: one ticker is still visible, so the frame starts at 23.
    const CFrameLayout::FullMessage full = CFrameLayout::FullMessageWindow(in);
    EXPECT_EQ(full.frame, QRect(0, 23, 1024, 644));
    EXPECT_EQ(full.lines, 37);
    EXPECT_EQ(full.list, QRect(0, 0, 989, 629));
}

// Takes over the main frame and the resetting of the application data from `FrameTest`, under a
// suite name of its own.
class FrameLayoutTest : public FrameTest {};

TEST_F(FrameLayoutTest, ArrangePlacesTheBandsInTheMainFrame) {
    // All three frames start at a place that no band uses, so a match below can only come from
    // `Arrange`.
    CMDIChild* cd = MakeFrame(ViewOf<kWndFOTicker>(), kWndFOTicker, {300, 300, 100, 40});
    CMDIChild* cm = MakeFrame(ViewOf<kWndCMTicker>(), kWndCMTicker, {300, 300, 100, 40});
    CMDIChild* message = MakeFrame(ViewOf<kWndMessage>(), kWndMessage, {300, 300, 100, 40});
    ASSERT_TRUE(cd && cm && message);
    const QRect area = main->area->viewport()->rect();
    CFrameLayout& layout = gApp.m_FrameLayout;
    EXPECT_EQ(layout.IsTickerVisible(0), 1);
    EXPECT_EQ(layout.IsTickerVisible(1), 1);
    // Band 3 is the derivatives ticker, 2 the capital-market ticker and 4 the message window.
    layout.Arrange(3);
    layout.Arrange(2);
    EXPECT_EQ(cd->geometry(), QRect(0, 0, area.width(), 23));
    EXPECT_EQ(cm->geometry(), QRect(0, 23, area.width(), 23));
    gApp.m_nMessageWindowHeight[0] = 196;
    layout.Arrange(4);
    EXPECT_EQ(message->geometry(), QRect(0, area.height() - 196, area.width(), 196));
    // `FrameTest::Reset` does not touch this height, so the test sets it back itself.
    gApp.m_nMessageWindowHeight[0] = 36;
    // A hidden ticker is not placed, and no longer counts as shown.
    cd->hide();
    EXPECT_EQ(layout.IsTickerVisible(1), 0);
    layout.Arrange(2);
    EXPECT_EQ(cm->geometry().top(), 0);
    // Band 3 is arranged again while its ticker is hidden, and the frame must keep this geometry.
    const QRect before = cd->geometry();
    layout.Arrange(3);
    EXPECT_EQ(cd->geometry(), before);
    layout.Arrange(7); // not a band: nothing
}

// The constructor hides a visible window and remembers it. `Restore` shows it again and forgets
// it, unless it finds the window already visible.
TEST(TempHideWindow, HidesForAWhileAndLeavesAWindowShownMeanwhileAlone) {
    QWidget window;
    window.show();
    CTempHideWindow hide(&window);
    EXPECT_FALSE(window.isVisible());
    hide.Restore();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(hide.Hidden(), nullptr);

    CTempHideWindow again(&window);
    window.show(); // shown again by other means
    again.Restore();
    EXPECT_EQ(again.Hidden(), &window); // kept remembered

    QWidget hidden;
    // A window that was not visible is not remembered, so a later `Restore` has nothing to show.
    CTempHideWindow none(&hidden);
    EXPECT_EQ(none.Hidden(), nullptr);
}
