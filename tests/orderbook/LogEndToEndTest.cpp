// The order log and the trade log against the exchange simulator, through the market's
// interactive link in a worker thread, the routing of the host's answers and the reply relay that
// stores them and passes them on to the logs: an order filled at once leaves the order log and
// its fill shows in the trade log; an order only confirmed stays until it is cancelled.

#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/VirtualList.h"
#include "messages/MessageFormatter.h"
#include "messages/ReplyRelayWnd.h"
#include "orderbook/ActivityLogInq.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/orders/OrderLink.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/Scenario.h"

#include <gtest/gtest.h>

namespace {

using namespace logtest;

class LogEndToEndTest : public LogFixture {
protected:
    void Start(const char* scenarioFile) {
        Scenario scenario;
        QString error;
        ASSERT_TRUE(scenario.LoadFile(SourcePath(scenarioFile), &error)) << error.toStdString();
        sim.Load(scenario);
        // The relay runs in the test's thread, on its databases.
        gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarketCD] = 1;
        relay.CreateHandle();
        gApp.m_WindowKinds.Register(kWndReplyRelay, &relay);
        StartOrderLink(sim, networkThread, network, counter);
        orders = Open<COutstandingVListWnd>();
        trades = Open<CPrevTradesVListWnd>();
        orders->Load();
        trades->Load();
    }
    void TearDown() override {
        if (network) StopOrderLink(networkThread, network);
        orders.reset();
        trades.reset();
        const int slot = gApp.m_WindowKinds.FindWindowIndex(kWndReplyRelay, &relay);
        if (slot >= 0) gApp.m_WindowKinds.Unregister(kWndReplyRelay, slot);
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarketCD] = 0;
        gApp.SetThreadSlot(kRelaySlot, 0);
        LogFixture::TearDown();
    }
    // An order request (2000, or 2070 to cancel) of the member for 100 USDINR futures.
    void Send(int16_t code, double number = 0) {
        OrderMessage m = Order(code, number);
        Put(m.cBrokerId, "M0001");
        m.header.length = int16_t(sizeof m);
        gHandler.PostDataMessage(gApp.m_hInteractiveNetworkWnd[kMarketCD].load(), Msg::SendRequest,
                                 0, &m, int(sizeof m));
    }

    static constexpr int kRelaySlot = 3;
    wintest::Watchdog watchdog{"the order logs end to end"};
    CMessageFormatter formatter{nullptr};
    win::Final<CReplyRelayWnd> relay{&formatter};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
    std::unique_ptr<COutstandingVListWnd> orders;
    std::unique_ptr<CPrevTradesVListWnd> trades;
};

TEST_F(LogEndToEndTest, AFilledOrderLeavesTheOrderLogAndItsFillShowsInTheTradeLog) {
    Start("tools/hostsim/scenarios/order-confirmation.txt");
    Send(2000);
    // The two logs take the fill from their own notices: wait for both.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            const auto* order = orders->Book()->Lookup(1100000000000001.0);
            return trades->Book().Count() == 1 && order && order->Hidden == 1;
        },
        20000))
        << sim.Log().join('\n').toStdString();
    ASSERT_TRUE(orders->Book()->Lookup(1100000000000001.0));
    EXPECT_EQ(orders->Book()->Lookup(1100000000000001.0)->Hidden, 1);
    EXPECT_EQ(orders->CellText(0, 6), QString()); // gone as the list draws it
    EXPECT_EQ(orders->DisplaySize(), 0);
    ASSERT_EQ(trades->DisplaySize(), 1);
    EXPECT_EQ(trades->CellText(0, 5), "1100000000000001");
    EXPECT_EQ(trades->CellText(0, 6), "1");
    EXPECT_EQ(trades->CellText(0, 8), "100");
    EXPECT_EQ(trades->CellText(0, 9), "74.5000");
    EXPECT_EQ(trades->CellText(0, 13), "RL");
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

// The dealer's own activity log of the contract, read from what the fill stored: the order's
// entry, then its trade with the exchange's trade number and activity type.
TEST_F(LogEndToEndTest, TheFillShowsInTheDealersActivityLogWithItsTradeNumber) {
    Store(Contract(kToken, "FUTCUR", "USDINR", Expiry(2026, 1, 28)));
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
    Start("tools/hostsim/scenarios/order-confirmation.txt");
    Send(2000);
    ASSERT_TRUE(wintest::PumpUntil([&] { return trades->Book().Count() == 1; }, 20000))
        << sim.Log().join('\n').toStdString();

    auto log = inqtest::OpenWindow<CActivityLogInq>(false);
    log->resize(1024, 145);
    log->ShowView(CActivityLogInq::kOpenParameter, nullptr);
    log->Field(CActivityLogInq::kSymbolField)->setText(QStringLiteral("USDINR"));
    log->Field(CActivityLogInq::kExpiryField)->setText(QStringLiteral("28JAN2026"));
    log->Submit();
    gApp.m_Sessions[kMarketCD].m_nUserType = 0;
    ASSERT_FALSE(log->InCriteriaMode()) << log->StatusLine().toStdString();
    auto cell = [&](int row, int column) { return log->ActivityGrid()->GetItemText(row, column); };
    EXPECT_EQ(cell(0, 1), "1100000000000001");
    EXPECT_EQ(cell(0, 9), "DAY");
    EXPECT_EQ(cell(1, 1), "1100000000000001");
    EXPECT_EQ(cell(1, 9), "1");
    EXPECT_EQ(cell(1, 15), "B ");
}

TEST_F(LogEndToEndTest, AConfirmedOrderStaysInTheOrderLogUntilItIsCancelled) {
    Start("tools/hostsim/scenarios/order-logs.txt");
    Send(2000);
    Send(2000);
    ASSERT_TRUE(wintest::PumpUntil([&] { return orders->DisplaySize() == 2; }, 20000))
        << sim.Log().join('\n').toStdString();
    EXPECT_EQ(orders->CellText(0, 6).trimmed(), "1100000000000002");
    EXPECT_EQ(orders->CellText(1, 6).trimmed(), "1100000000000001");
    Send(2070, 1100000000000001.0);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return orders->Book()->Lookup(1100000000000001.0)->Hidden == 1; }, 20000));
    orders->CellText(1, 6);
    EXPECT_EQ(orders->DisplaySize(), 1);
    EXPECT_EQ(trades->Book().Count(), 0u);
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

} // namespace
