// The option chain's tests of values: today's host date and its trading window.

#include "services/GlobalHandler.h"
#include "tests/services/OptionChainClock.h"

namespace {

TEST_F(OptionChainChecks, TodayIsMidnightOfTheExchangeDate) {
    qint64 today = 0;
    ASSERT_EQ(gHandler.GetTodayHostDate(today), 1);
    EXPECT_EQ(today, Today());
    // At 20:00 UTC it is already the next day at the exchange.
    SetNow(QDateTime(QDate(2024, 6, 14), QTime(20, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    ASSERT_EQ(gHandler.GetTodayHostDate(today), 1);
    EXPECT_EQ(today, Today() + kDay);
}

TEST_F(OptionChainChecks, TodaysTradingWindow) {
    const qint64 today = Today();
    const struct {
        qint64 start;
        qint64 end;
        bool inside;
    } cases[] = {
        {0, 0, false},
        {0, today + kDay, false},
        {today - kDay, 0, true},
        {today, 0, true},
        {today - kDay, today, false},
        {today - kDay, today + kDay, true},
        {today + kDay, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gHandler.IsTodayInWindow(c.start, c.end), c.inside) << c.start << " " << c.end;
}

} // namespace
