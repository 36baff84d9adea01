// A give-up trade against the exchange simulator, through the program's link and its message
// area: the host reports the trade (4508); the Give up Trades dialog, made as its command makes
// it, shows it and approves it (4500); the host confirms (4502). The message window shows both
// messages, the dialog takes the confirmation and the stored trade is approved.

#include "posttrade/GiveUpTrdDlg.h"
#include "posttrade/PostTrade.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/CommandDialogs.h"
#include "shell/WindowKinds.h"
#include "tests/posttrade/PostTradeLinkFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QTreeWidget>

#include <memory>

namespace {

class GiveUpEndToEndTest : public PostTradeLinkTest {
protected:
    void TearDown() override {
        if (slot >= 0) gApp.m_WindowKinds.Unregister(kWndGiveUpTrades, slot);
        dialog.reset();
        PostTradeLinkTest::TearDown();
    }

    void Connect() {
        ASSERT_NO_FATAL_FAILURE(ConnectTo("give-up.txt", 3));
        // The session's first request opens the link, as the sign-on does.
        MessageHeader signOn{};
        signOn.transCode = 2300;
        signOn.length = int16_t(sizeof signOn);
        ASSERT_TRUE(gHandler.PostDataMessage(gApp.m_hInteractiveNetworkWnd[kMarket].load(),
                                             Msg::SendRequest, 0, &signOn, int(sizeof signOn)));
    }

    // The dialog of the Give up Trades command, entered as the window of its kind.
    CGiveUpTrdDlg& OpenDialog() {
        dialog.reset(CommandDialogs::Make(CommandDialogs::Dialog::GiveUpTrades, nullptr, {}, -1));
        auto* giveUps = dynamic_cast<CGiveUpTrdDlg*>(dialog.get());
        EXPECT_NE(giveUps, nullptr);
        slot = gApp.m_WindowKinds.Register(kWndGiveUpTrades, giveUps);
        gApp.m_WindowKinds.SetFree(kWndGiveUpTrades, slot, false);
        giveUps->OnInitDialog();
        return *giveUps;
    }

    std::unique_ptr<QDialog> dialog;
    int slot = -1;
    wintest::Watchdog watchdog{"the give-up trade"};
};

} // namespace

TEST_F(GiveUpEndToEndTest, AGivenUpTradeIsShownApprovedAndConfirmed) {
    Connect();
    if (HasFatalFailure()) return;
    const CMessageRing& ring = Window(0)->Ring();
    ASSERT_TRUE(wintest::PumpUntil([&] { return ring.Count() >= 2; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    Settle();
    EXPECT_TRUE(ring.Line(1).endsWith("Participant Trade For PART01  by BRK01  BUY against Order "
                                      "1000000000000123   O U OPTCUR USDINR "))
        << ring.Line(1).toStdString();
    EXPECT_EQ(ring.Line(1).indexOf("M/C :3"), 10);

    CGiveUpTrdDlg& giveUps = OpenDialog();
    QTreeWidget* list = giveUps.List();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            giveUps.OnRefresh();
            return list->topLevelItemCount() == 1;
        },
        20000));
    EXPECT_EQ(list->topLevelItem(0)->text(0), "501");
    list->topLevelItem(0)->setSelected(true);
    giveUps.UpdateActionButtons();
    giveUps.ApproveOrReject(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(giveUps.StatusText(), "Sending Message To Host - Please wait.");

    // The confirmation reaches the message window and the dialog, which clears its status.
    ASSERT_TRUE(wintest::PumpUntil([&] { return ring.Count() >= 4; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(wintest::PumpUntil([&] { return giveUps.StatusText().isEmpty(); }, 20000));
    Settle();
    EXPECT_TRUE(ring.Line(1).contains("GIVEUP APPROVE : CONFIRMED Trade 501   Participant PART01  "
                                      "from BRK01  BUY against Order "))
        << ring.Line(1).toStdString();
    GiveUpRecord stored{};
    ASSERT_EQ(gLocalDB->ReadGiveUpInfo(1, GiveUpKeyOf(1000000000000123, 501), &stored), 0);
    EXPECT_EQ(stored.status, 'A');
    giveUps.OnApprovedTrades();
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(sim.Requests().size(), 2); // the sign-on and the approval
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
