// The option chain's tests of a contract record, today's host date and its trading window, and
// the check of the market-watch store's rows.

#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/GlobalHandler.h"
#include "tests/services/FixedClock.h"

#include <cstring>

namespace {

constexpr qint64 kDay = 86400;

class OptionChainChecks : public FixedClock {
protected:
    void SetUp() override {
        FixedClock::SetUp();
        SetNow(ExchangeMs(2024, 6, 14, 15, 20, 0));
    }
    void TearDown() override {
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        FixedClock::TearDown();
    }
    // 14 Jun 2024 00:00 exchange time as host time, computed apart from the code tested.
    static qint64 Today() { return ExchangeMs(2024, 6, 14, 0, 0, 0) / 1000 - 315513000; }
};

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

    ContractRecord record{};
    record.value116 = static_cast<int32_t>(today - kDay);
    EXPECT_TRUE(gHandler.IsTodayInRecordWindow(&record));
    record.value120 = static_cast<int32_t>(today);
    EXPECT_FALSE(gHandler.IsTodayInRecordWindow(&record));
    EXPECT_FALSE(gHandler.IsTodayInRecordWindow(nullptr));
}

TEST_F(OptionChainChecks, ContractRecordTests) {
    ContractRecord record{};
    std::memcpy(record.flagText, "1", 1);
    record.marketTypes[0] = {'1', 0, 3};
    record.marketTypes[1] = {'0', 0, 1};
    EXPECT_TRUE(gHandler.IsRecordFlagOne(&record));
    EXPECT_TRUE(gHandler.IsMarketStatusThree(&record, 1));
    EXPECT_FALSE(gHandler.IsMarketStatusThree(&record, 2));
    EXPECT_TRUE(gHandler.IsFirstEligible(&record));
    // Market types are 1 to 4; another number is no market type of the record.
    record.rate = 3;
    EXPECT_FALSE(gHandler.IsMarketStatusThree(&record, 0));
    EXPECT_FALSE(gHandler.IsMarketStatusThree(&record, 5));

    std::memcpy(record.flagText, "11", 2); // no NUL within the field
    EXPECT_FALSE(gHandler.IsRecordFlagOne(&record));
    record.marketTypes[0].eligibility = '0';
    EXPECT_FALSE(gHandler.IsFirstEligible(&record));
    EXPECT_FALSE(gHandler.IsRecordFlagOne(nullptr));
    EXPECT_FALSE(gHandler.IsMarketStatusThree(nullptr, 1));
    EXPECT_FALSE(gHandler.IsFirstEligible(nullptr));
    EXPECT_EQ(gHandler.ReturnZero(), 0);
}

TEST_F(OptionChainChecks, MarketWatchStoreRows) {
    gHandler.AddMarketWatch(QString(), 10);
    gHandler.AddMarketWatch(QString(), 10);
    ASSERT_EQ(gHandler.CountMarketWatches(), 2);
    const MwListRecord good{0, 0, 1001, 1, {}, 0, 0};
    EXPECT_TRUE(gHandler.IsValidMarketWatchRow(&good));
    const struct {
        const char* what;
        void (*change)(MwListRecord&);
        bool valid;
    } cases[] = {
        {"last row, watch, kind and flag",
         [](MwListRecord& r) {
             r.rowIndex = 500;
             r.mwNumber = 2;
             r.rowFlag = 3;
             r.marketType = 7;
         },
         true},
        {"no token", [](MwListRecord& r) { r.token = 0; }, false},
        {"second token below 0", [](MwListRecord& r) { r.secondToken = -1; }, false},
        {"kind 0", [](MwListRecord& r) { r.marketType = 0; }, false},
        {"kind 8", [](MwListRecord& r) { r.marketType = 8; }, false},
        {"watch -1", [](MwListRecord& r) { r.mwNumber = -1; }, false},
        {"watch beyond the count", [](MwListRecord& r) { r.mwNumber = 3; }, false},
        {"flag 4", [](MwListRecord& r) { r.rowFlag = 4; }, false},
        {"row 501", [](MwListRecord& r) { r.rowIndex = 501; }, false},
        {"row -1", [](MwListRecord& r) { r.rowIndex = -1; }, false},
    };
    for (const auto& c : cases) {
        MwListRecord row = good;
        c.change(row);
        EXPECT_EQ(gHandler.IsValidMarketWatchRow(&row), c.valid) << c.what;
    }
    EXPECT_FALSE(gHandler.IsValidMarketWatchRow(nullptr));
}

} // namespace
