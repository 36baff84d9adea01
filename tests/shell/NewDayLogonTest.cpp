// A logon on a new exchange day: the day's orders and trades of the day before are gone from the
// local database, so that the Order Log, the outstanding orders and the market watch's traded
// quantities start from what the exchange downloads; what the user keeps from day to day (his
// order-entry defaults) stays. A second logon of the same day keeps the day's records.

#include "localdb/LocalDB.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "shell/SignOffBar.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/LogonEndToEndFixture.h"

#include <cstring>

namespace {

constexpr qint32 kNewDayHostDay = 86400;
constexpr double kNewDayOrder = 1100000000000002.0;
constexpr int32_t kNewDayFill = 7;

class NewDayLogon : public LogonEndToEnd {
protected:
    void LogOnAt(qint32 hostTime) {
        sim->Logon()->SetHostTime(hostTime);
        LogOn(kUser, "Dealer#1");
        ASSERT_TRUE(wintest::PumpUntil(
            [this] { return session.m_bLoggedOn == 1 && gApp.m_bLogonInProgress == 0; }, 60000))
            << logon->StatusText().toStdString();
    }
    void SignOff() {
        BarUser user({[](CSignOffBar& bar) {
            bar.OnPermanent();
            bar.OnSignOff();
        }});
        frame->RunSignOffBar(false);
        ASSERT_EQ(session.m_bLoggedOn, 0);
        ASSERT_TRUE(wintest::PumpUntil([this] { return sim->ClientCount() == 0; }, 10000));
    }
    static bool Stored(double number, int16_t latest, int32_t fill) {
        const OrderTradeIndexB key{number, latest, {}, 0, fill};
        OrderTradeRecord found{};
        return gLocalDB->GetOrdTrdByIndexB(&key, &found, kMarketCD) == 0;
    }
};

} // namespace

TEST_F(NewDayLogon, TheDaysOrdersAndTradesEndWithTheExchangesDayAndTheUsersDefaultsStay) {
    const qint32 today = qint32(QDateTime::currentSecsSinceEpoch() - kHostEpochUnix) /
                         kNewDayHostDay * kNewDayHostDay;
    const struct {
        qint32 first, second; // the two logons, in host time
        bool kept;            // the first logon's orders and trades at the second
    } cases[] = {
        {today - 120, today + 300, false}, // 23:58, then 00:05 of the next day
        {today + 300, today + 15 * 3600, true},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(LogOnAt(c.first));
        // A resting buy and a trade of the day, as their confirmations store them.
        OrderTradeRecord order{};
        order.iOrderTradeStatus = OrderKind::kEntered;
        order.iLatestStatus = LatestStatus::kCurrent;
        order.dOrderNumber = kNewDayOrder;
        order.iBuySell = 1;
        order.lVolume = order.lTotalVolRemaining = 1000;
        ASSERT_EQ(gLocalDB->AddOrdTrdRecord(&order, kMarketCD), 0);
        OrderTradeRecord trade = order;
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.iLatestStatus = LatestStatus::kTrade;
        trade.dOrderNumber = kNewDayOrder - 1;
        trade.lFillNumber = kNewDayFill;
        ASSERT_EQ(gLocalDB->AddOrdTrdRecord(&trade, kMarketCD), 0);
        OrderEntryDefaults defaults{};
        std::strcpy(defaults.defaultQuantity, "2000");
        defaults.quantityChoice = 2;
        ASSERT_EQ(gLocalDB->StoreOrderEntryDefaults(defaults, kMarketCD), 0);
        ASSERT_NO_FATAL_FAILURE(SignOff());

        ASSERT_NO_FATAL_FAILURE(LogOnAt(c.second));
        EXPECT_EQ(Stored(kNewDayOrder, LatestStatus::kCurrent, 0), c.kept) << c.first;
        EXPECT_EQ(Stored(kNewDayOrder - 1, LatestStatus::kTrade, kNewDayFill), c.kept) << c.first;
        OrderEntryDefaults kept{};
        ASSERT_EQ(gLocalDB->GetOrderEntryDefaults(&kept, kMarketCD), 0);
        EXPECT_STREQ(kept.defaultQuantity, "2000");
        ASSERT_NO_FATAL_FAILURE(SignOff());
    }
}
