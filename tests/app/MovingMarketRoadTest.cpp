// The market moving under the dealer's orders, against the program as main() puts it together
// and the exchange the run command plays, its prices moved step by step: a buy typed under the
// bid waits in the Order Log until the market's trades reach it, then trades there in parts into
// the Trade Log; a stop-loss sell waits until the market's last price falls to its trigger, is told
// triggered in the message window and trades into the Trade Log; a two-leg order, which is
// immediate-or-cancel, is stored cancelled as soon as the exchange has confirmed it, or traded
// whole when its legs' prices reach the market.

#include "localdb/SpreadOrderRecords.h"
#include "orders/MultiLegOrderWindow.h"
#include "tests/app/MainRoadFixture.h"

#include <algorithm>
#include <functional>

using namespace roadtest;

namespace {

constexpr double kFirstOrder = 1100000000000001.0; // the market's first number of the day
constexpr int kFutures = 0;                        // the group of the moving futures

class MovingMarketRoadTest : public MainRoadTest {
protected:
    // The dealer logs on; the future's row shows the market's picture and is selected.
    CGGrid* LogOnToTheRow() {
        auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
        if (!logon) return nullptr;
        UploadMasterFiles(logon);
        LogOn(logon);
        CGGrid* grid = SelectFutureRow();
        if (grid) BroadcastPicture(grid);
        if (grid) grid->setFocus();
        return grid;
    }
    // F1 (buy) or F2 (sell) on the row, the order's fields typed in by `fill`, the keypad Enter
    // and the right-hand Ctrl; true once the exchange holds the order.
    bool SendOrder(CGGrid* grid, bool buy, const std::function<void(COrderWindow&)>& fill) {
        Key(grid, buy ? Qt::Key_F1 : Qt::Key_F2);
        auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
        if (!order || !wintest::PumpUntil([&] { return order->isVisible(); }, 10000)) return false;
        fill(*order);
        Key(order->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(order->GetStepState(), AwaitingConfirm)
            << order->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
        Key(order, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
        const bool held = wintest::PumpUntil([&] { return sim.Market().BookSize() == 1; }, 20000);
        Key(order, Qt::Key_Escape);
        return held;
    }
    // The market's futures move a step at a time, the program taking what each step sends, until
    // `done`.
    bool MoveUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 3000; ++step) {
            if (done()) return true;
            sim.MoveMarket(kFutures);
            wintest::PumpUntil([] { return false; }, 5);
        }
        return wintest::PumpUntil(done, 20000);
    }
    // Ctrl+F3 on the row: a two-leg order of 1000 a leg, its first leg bought and its second
    // sold at the prices given, sent once the window checked it.
    void SendTwoLegOrder(CGGrid* grid, const char* leg1Price, const char* leg2Price) {
        Key(grid, Qt::Key_F3, Qt::ControlModifier);
        auto* window =
            dynamic_cast<CMultiLegOrderWindow*>(CMDIChildView::InSlot(kWndMultiLegOrder, 0));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(wintest::PumpUntil([&] { return window->isVisible(); }, 10000));
        window->SelectEditItem(CMultiLegOrderWindow::kOrderTypeList, QStringLiteral("2L"), 0, 1);
        window->OnFieldChanged(CMultiLegOrderWindow::kOrderTypeList);
        window->Field(CMultiLegOrderWindow::kLeg2Symbol)->setText(QStringLiteral("USDINR"));
        window->Field(CMultiLegOrderWindow::kLeg2Expiry)->setText(QStringLiteral("01FEB2027"));
        window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("1000"));
        window->Field(COrderWindow::kPriceWhole)->setText(QLatin1String(leg1Price));
        window->Field(CMultiLegOrderWindow::kLeg2Quantity)->setText(QStringLiteral("1000"));
        window->Field(CMultiLegOrderWindow::kLeg2Price)->setText(QLatin1String(leg2Price));
        Key(window->Field(CMultiLegOrderWindow::kLeg2Price), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_EQ(window->GetEntryState(), 4)
            << window->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
        Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
        ASSERT_TRUE(wintest::PumpUntil([&] { return Requests(2102) == 1; }, 20000)) << Log();
    }
    // Whether the stored two-leg order comes to stand as `kind`.
    bool StoredTwoLegOrderIs(int16_t kind) {
        return wintest::PumpUntil(
            [&] {
                std::vector<SpdOrderRecord> stored;
                if (gLocalDB->GetSpreadInfo(stored) != 0) return false;
                return std::any_of(stored.cbegin(), stored.cend(), [kind](const SpdOrderRecord& r) {
                    return r.iLatestStatus == 1 && r.iOrderTradeStatus == kind;
                });
            },
            20000);
    }
    const COutstandingVListWnd* OrderLog() const {
        return dynamic_cast<const COutstandingVListWnd*>(
            CMDIChildView::InSlot(kWndOutstandingVList, 0));
    }
    const CPrevTradesVListWnd* TradeLog() const {
        return dynamic_cast<const CPrevTradesVListWnd*>(
            CMDIChildView::InSlot(kWndPrevTradesVList, 0));
    }
    // The Trade Log's rows of an order: quantity traded at each price.
    QList<std::pair<QString, int>> TradesOf(double order) const {
        QList<std::pair<QString, int>> trades;
        for (const TradeLogRow* row : TradeLog()->Display())
            if (row->OrderNo.trimmed() == QString::number(order, 'f', 0))
                trades.append({row->Price.trimmed(), row->Quantity.trimmed().toInt()});
        return trades;
    }
    static int Total(const QList<std::pair<QString, int>>& trades) {
        int total = 0;
        for (const auto& trade : trades)
            total += trade.second;
        return total;
    }
    QStringList MessageLines() const {
        const auto* messages =
            dynamic_cast<const CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
        QStringList out;
        for (int i = 0; messages && i < messages->Ring().Count(); ++i)
            out << QString::fromLatin1(messages->Ring().Line(i));
        return out;
    }
    std::string Log() const { return sim.Log().join(QLatin1Char('\n')).toStdString(); }
};

} // namespace

TEST_F(MovingMarketRoadTest, ABuyUnderTheBidTradesInPartsAsTheMarketReachesIt) {
    CGGrid* grid = LogOnToTheRow();
    ASSERT_NE(grid, nullptr);
    // Ten lots at 82.3450, the second level of the buys.
    ASSERT_TRUE(SendOrder(grid, true, [](COrderWindow& order) {
        order.Field(COrderWindow::kQuantity)->setText(QStringLiteral("10000"));
        order.Field(COrderWindow::kPriceDecimals)->setText(QStringLiteral("3450"));
    })) << Log();
    ASSERT_NE(OrderLog(), nullptr);
    ASSERT_NE(TradeLog(), nullptr);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            const OrderLogRow* row = OrderLog()->Book()->Lookup(kFirstOrder);
            return row && row->Hidden == 0 && row->Quantity == "10000";
        },
        20000));
    Grab("moving-1-resting-buy.png");

    ASSERT_TRUE(MoveUntil([&] { return Total(TradesOf(kFirstOrder)) == 10000; }))
        << "traded " << Total(TradesOf(kFirstOrder)) << "\n"
        << Log();
    const QList<std::pair<QString, int>> trades = TradesOf(kFirstOrder);
    EXPECT_GT(trades.size(), 1); // against the market's trades of five lots at most
    for (const auto& trade : trades)
        EXPECT_EQ(trade.first, "82.3450");
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return OrderLog()->Book()->Lookup(kFirstOrder)->Hidden == 1; }, 20000));
    const OrderTradeIndexB key = CurrentOrderKey(kFirstOrder);
    OrderTradeRecord current{};
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD), 0);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kFullyTraded);
    EXPECT_EQ(current.lTotalVolRemaining, 0);
    Grab("moving-2-traded-in-parts.png");
}

TEST_F(MovingMarketRoadTest, AStopLossSellIsTriggeredWhenTheMarketFallsToItThenTrades) {
    CGGrid* grid = LogOnToTheRow();
    ASSERT_NE(grid, nullptr);
    // A lot, triggered at 82.3475, sold at 82.3450 or better.
    ASSERT_TRUE(SendOrder(grid, false, [](COrderWindow& order) {
        order.SelectEditItem(COrderWindow::kBookType, QStringLiteral("SL"), 0, 1);
        order.OnFieldChanged(COrderWindow::kBookType);
        order.Field(COrderWindow::kQuantity)->setText(QStringLiteral("1000"));
        order.Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("82"));
        order.Field(COrderWindow::kPriceDecimals)->setText(QStringLiteral("3450"));
        order.Field(COrderWindow::kTriggerWhole)->setText(QStringLiteral("82"));
        order.Field(COrderWindow::kTriggerDecimals)->setText(QStringLiteral("3475"));
    })) << Log();
    EXPECT_EQ(Requests(2080), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            const OrderLogRow* row = OrderLog()->Book()->Lookup(kFirstOrder);
            return row && row->Hidden == 0;
        },
        20000));
    EXPECT_EQ(OrderLog()->Book()->Lookup(kFirstOrder)->Price.trimmed(), "82.3475");
    Grab("moving-3-stop-loss-waits.png");

    ASSERT_TRUE(MoveUntil([&] { return Total(TradesOf(kFirstOrder)) == 1000; })) << Log();
    const QStringList lines = MessageLines();
    EXPECT_FALSE(lines.filter(QStringLiteral("STOP LOSS TRIGGERED")).isEmpty())
        << lines.join('\n').toStdString();
    for (const auto& trade : TradesOf(kFirstOrder))
        EXPECT_GE(trade.first.toDouble(), 82.3450);
    // Triggered, the stored order is of the regular lot.
    const OrderTradeIndexB key = CurrentOrderKey(kFirstOrder);
    OrderTradeRecord current{};
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD), 0);
    EXPECT_EQ(current.iBookType, 1);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kFullyTraded);
    Grab("moving-4-stop-loss-traded.png");
}

TEST_F(MovingMarketRoadTest, ATwoLegOrderIsCancelledAtOnce) {
    CGGrid* grid = LogOnToTheRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(SendTwoLegOrder(grid, "82.3000", "82.5000"));
    // Confirmed, then cancelled: the stored order's current state.
    ASSERT_TRUE(StoredTwoLegOrderIs(OrderKind::kCancelled)) << Log();
    EXPECT_EQ(sim.Market().BookSize(), 0);
    Grab("moving-5-two-leg-cancelled.png");
}

// A two-leg order whose legs' prices reach the market's trades at once, leg by leg: the stored
// order is traded whole.
TEST_F(MovingMarketRoadTest, ATwoLegOrderTheMarketReachesTrades) {
    CGGrid* grid = LogOnToTheRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(SendTwoLegOrder(grid, "82.4000", "82.3000"));
    ASSERT_TRUE(StoredTwoLegOrderIs(OrderKind::kFullyTraded)) << Log();
    EXPECT_EQ(sim.Market().TradeCount(), 2);
    EXPECT_EQ(sim.Market().BookSize(), 0);
    Grab("moving-6-two-leg-traded.png");
}
