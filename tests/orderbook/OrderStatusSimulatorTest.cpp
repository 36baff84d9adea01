// The order status window against the exchange simulator: a control user's order comes from the
// host (1030 -> 1031 with its trades), a dealer's from the local records without a request. Grabs
// of both are saved for a look.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "orderbook/OrderStatusWin.h"
#include "platform/win/VirtualKeys.h"
#include "services/OrderPreset.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/SourceTree.h"

namespace {

using OrderStatusSimulatorW = COrderStatusWin;
// Below 2^53, so the double keeps all sixteen digits and the details grid can show them unchanged.
constexpr double kOrder = 2026121500000123.0;

// Both tests submit the same order number and differ in the user type, which decides whether the
// order comes from the host or the local records. Both connect to the simulator, so the dealer's
// test can show that no request went out.
class OrderStatusSimulatorTest : public logtest::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_nBranch = 3;
        Store(Contract(logtest::kToken, "FUTCUR", "USDINR", Expiry(2026, 1, 28)));
        w = Open<OrderStatusSimulatorW>();
        w->resize(1024, 180);
    }
    void TearDown() override {
        // The window is destroyed before the network site is cleared and the session is put back.
        w.reset();
        SetNetworkSite(nullptr);
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
        gApp.m_Sessions[kMarketCD].m_nBranch = 0;
        // Static, so a number remembered here would carry over to windows opened by later tests.
        OrderStatusSimulatorW::s_RememberedNumbers = {0, 0};
        LogFixture::TearDown();
    }
    // The preset brings market and number into the window and Submit starts the look-up, so the
    // user type and any local records must be set before this call.
    void Enter() {
        OrderPreset preset{};
        preset.market = kMarketCD;
        preset.orderNumber = kOrder;
        w->ShowView(0, &preset);
        w->Submit();
    }
    QString Cell(int grid, int row, int column) const {
        return w->Grid(grid)->GetItemText(row, column);
    }
    void Grab(const char* name) {
        w->show();
        // Lets the window lay itself out and paint before the picture is taken.
        QCoreApplication::processEvents();
        SaveGrab(w->grab().toImage(), name);
    }

    std::unique_ptr<OrderStatusSimulatorW> w;
};

TEST_F(OrderStatusSimulatorTest, AControlUsersOrderComesFromTheHost) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    SimulatorLink host;
    host.Connect("order-status.txt");
    if (HasFatalFailure()) return;
    Enter();
    // The order must be shown and the window idle before the grids are read.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return w->GetDisplayState() == OrderStatusSimulatorW::kOrderShown && !w->IsBusy(); },
        10000));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kHeaderGrid, 0, 3), QStringLiteral("USDINR"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 0), QStringLiteral("2026121500000123"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 1), QStringLiteral("Sell"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 6), QStringLiteral("CLI"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTradesGrid, 0, 3), QStringLiteral("700"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTradesGrid, 0, 2), QStringLiteral("10:15:00"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTradesGrid, 2, 1), QStringLiteral("74.6000"));
    // (74.5 + 74.5 + 74.6 + 74.7) / 4
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTotalsGrid, 0, 5), QStringLiteral("74.5750"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTotalsGrid, 0, 3), QStringLiteral("94"));
    Grab("order-status-host.png");
    // A page has three rows, so the fourth trade, 703, stands alone on the second page and the row
    // under it is empty.
    w->OnKey(win::VK_NEXT);
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTradesGrid, 0, 3), QStringLiteral("703"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTradesGrid, 1, 3), QString());

    const QList<SimRequest>& got = host.sim.Requests();
    // One request brings the order together with all its trades; paging causes no further one.
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(host.sim.Mismatches().isEmpty()) << host.sim.Mismatches().join('\n').toStdString();
    host.Close();
}

TEST_F(OrderStatusSimulatorTest, ADealersOrderComesFromTheLocalRecords) {
    OrderTradeRecord order = StoredOrder(kOrder);
    order.lVolume = 100;
    // Shown as DAY in the second details grid.
    order.cDuration = '0';
    Store(IdvRec::ORDER_TRADE, order, logtest::kSlot);
    // The only trade, priced at 74.5, so the average in the totals equals its price.
    Store(IdvRec::ORDER_TRADE, StoredTrade(kOrder, 61, 1, 1325672100), logtest::kSlot);
    SimulatorLink host;
    host.Connect("order-status.txt");
    if (HasFatalFailure()) return;
    Enter();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return Cell(OrderStatusSimulatorW::kTradesGrid, 0, 3) == "61"; }, 10000));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 1), QStringLiteral("Buy"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 4), QStringLiteral("100"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid1, 0, 5), QStringLiteral("74.5000"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kDetailsGrid2, 0, 4), QStringLiteral("DAY"));
    EXPECT_EQ(Cell(OrderStatusSimulatorW::kTotalsGrid, 0, 5), QStringLiteral("74.5000"));
    Grab("order-status-local.png");
    // Nothing was asked of the host.
    wintest::PumpUntil([] { return false; }, 100);
    // The pause above gives a late request time to arrive; with the simulator connected, it would
    // be in this list.
    EXPECT_TRUE(host.sim.Requests().isEmpty());
    host.Close();
}

} // namespace
