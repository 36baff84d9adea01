// The option chain's tests of a contract record and its trading window, the check of the
// market-watch store's rows and the implied volatility of a chain entry.

#include "localdb/AssetRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/GlobalHandler.h"
#include "tests/services/OptionChainClock.h"

#include <cstring>
#include <map>

namespace {

// Checks the option chain's tests of a contract, the range checks on a market-watch row, and the
// volatility worked out from an option's price. The contract and row checks use records built in
// place. The volatility tests point gLocalDB at an in-memory ChainDB, whose maps answer the
// lookups, and feed in premiums computed by Black-Scholes at a known volatility, so the result has
// to be that volatility in percent. In this first test a value120 of 0 sets no end to the window,
// and a value120 of today already closes it.
TEST_F(OptionChainChecks, RecordTradingWindow) {
    const qint64 today = Today();
    ContractRecord record{};
    record.value116 = static_cast<int32_t>(today - kDay);
    EXPECT_TRUE(gHandlerDB.IsTodayInRecordWindow(&record));
    record.value120 = static_cast<int32_t>(today);
    EXPECT_FALSE(gHandlerDB.IsTodayInRecordWindow(&record));
    EXPECT_FALSE(gHandlerDB.IsTodayInRecordWindow(nullptr));
}

TEST_F(OptionChainChecks, ContractRecordTests) {
    ContractRecord record{};
    std::memcpy(record.flagText, "1", 1);
    // Market type 1 reads entry 0 and market type 2 reads entry 1. Entry 0 has status 3 and entry
    // 1 status 1, which is why only the first call below is true.
    record.marketTypes[0] = {'1', 0, 3};
    record.marketTypes[1] = {'0', 0, 1};
    EXPECT_TRUE(gHandlerDB.IsRecordFlagOne(&record));
    EXPECT_TRUE(gHandlerDB.IsMarketStatusThree(&record, 1));
    EXPECT_FALSE(gHandlerDB.IsMarketStatusThree(&record, 2));
    EXPECT_TRUE(gHandlerDB.IsFirstEligible(&record));
    // Market types are 1 to 4; another number is no market type of the record.
    record.rate = 3;
    // With type 1 at entry 0, the numbers 0 and 5 would index entries -1 and 4, outside the four,
    // so the range has to be checked before the array is read.
    EXPECT_FALSE(gHandlerDB.IsMarketStatusThree(&record, 0));
    EXPECT_FALSE(gHandlerDB.IsMarketStatusThree(&record, 5));

    // The first character is still 1, so this shows that the whole field is compared and not just
    // its first byte.
    std::memcpy(record.flagText, "11", 2); // no NUL within the field
    EXPECT_FALSE(gHandlerDB.IsRecordFlagOne(&record));
    record.marketTypes[0].eligibility = '0';
    EXPECT_FALSE(gHandlerDB.IsFirstEligible(&record));
    EXPECT_FALSE(gHandlerDB.IsRecordFlagOne(nullptr));
    EXPECT_FALSE(gHandlerDB.IsMarketStatusThree(nullptr, 1));
    EXPECT_FALSE(gHandlerDB.IsFirstEligible(nullptr));
    EXPECT_EQ(gHandler.ReturnZero(), 0);
}

TEST_F(OptionChainChecks, MarketWatchStoreRows) {
    // Two watches make 2 the highest watch number a row may carry; the cases with watch 2 and
    // watch 3 below depend on this count.
    gHandler.AddMarketWatch(QString(), 10);
    gHandler.AddMarketWatch(QString(), 10);
    ASSERT_EQ(gHandler.CountMarketWatches(), 2);
    const MwListRecord good{0, 0, 1001, 1, {}, 0, 0};
    EXPECT_TRUE(gHandlerDB.IsValidMarketWatchRow(&good));
    // Each failing case changes one field of a valid row, so a refusal has a single cause. The
    // first case puts four fields at their upper ends together: row 500, watch 2, flag 3 and kind
    // 7. The lambdas capture nothing, which lets them convert to plain function pointers.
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
        // A fresh copy for each case keeps one change from carrying over into the next.
        MwListRecord row = good;
        c.change(row);
        EXPECT_EQ(gHandlerDB.IsValidMarketWatchRow(&row), c.valid) << c.what;
    }
    EXPECT_FALSE(gHandlerDB.IsValidMarketWatchRow(nullptr));
}

// Contracts, stored prices, index values and the domestic rate held in memory.
class ChainDB : public CLocalDB {
public:
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override {
        return Find(contracts, token, out);
    }
    int16_t ReadMktInfoRecord(int32_t token, int32_t book, MktInfoRecord* out) override {
        // The book number is only checked, not used in the lookup. A read for a book of another
        // type fails the running test but still gets its answer.
        EXPECT_EQ(MktInfoBook::TypeOf(book), 1);
        return Find(lastPrices, token, out);
    }
    // Only the token of the key counts here, so a stored row is found whatever the key's other
    // fields hold.
    int16_t GetSubSectorRecord(MwRowKey key, MwRowRecord* out, int16_t) override {
        return Find(storedRows, key.token, out);
    }
    int16_t GetIndexValueByNo(int32_t index, int32_t* value) override {
        return Find(indexValues, index, value);
    }
    int16_t GetAssetInfoFromDB(int32_t token, AssetRecord* out) override {
        // Other asset tokens are reported as missing, so the rate can only be obtained through
        // kDomesticRateToken.
        if (token != kDomesticRateToken) return -2;
        *out = AssetRecord{};
        out->domesticRate = domesticRate;
        return 0;
    }
    // On a miss the output is left untouched and -2 is returned; callers must go by the code and
    // not by the record.
    template <class T> static int16_t Find(const std::map<int32_t, T>& map, int32_t token, T* out) {
        const auto it = map.find(token);
        if (it == map.end()) return -2;
        *out = it->second;
        return 0;
    }
    std::map<int32_t, ContractRecord> contracts;
    std::map<int32_t, MktInfoRecord> lastPrices;
    std::map<int32_t, MwRowRecord> storedRows;
    std::map<int32_t, int32_t> indexValues;
    // 650 stands for 0.065, the rate the tests pass to Black-Scholes; the two must agree or the
    // volatility will not come back as it went in.
    int32_t domesticRate = 650; // 6.50 %
};

class ChainVolatility : public OptionChainChecks {
protected:
    void SetUp() override {
        OptionChainChecks::SetUp();
        // The global gets a plain pointer to a member of this fixture, set after the base class
        // has done its own set-up.
        gLocalDB = &db;
    }
    void TearDown() override {
        // Cleared before the base class tears down and before db is destroyed, so the global is
        // not left pointing at a dead object.
        gLocalDB = nullptr;
        OptionChainChecks::TearDown();
    }
    // An option expiring a year (365 days) from today on index 5.
    void AddOption(int32_t token, const char* type, int32_t strike) {
        ContractRecord c{};
        c.token = token;
        c.assetToken = 5;
        // 365 days ahead matches the time of 1.0 year that the tests pass to the pricing
        // functions.
        c.lastTradingDate = static_cast<int32_t>(Today() + 365 * kDay);
        c.strikePrice = strike;
        std::memcpy(c.optionType, type, 2);
        // Adding the same token again replaces the contract, which lets a loop or a later step
        // reuse token 2001.
        db.contracts[token] = c;
    }
    // Prices are whole numbers in units of 1e-7, like the strike: 83.0 becomes 830000000, next to
    // a strike of 820000000 for 82.
    static double Units(double price) { return price * 1e7; }
    ChainDB db;
};

TEST_F(ChainVolatility, PricesAtTwentyPercentGiveTwentyPercent) {
    const double r = 0.065;
    // CA is priced with the call formula just as CE is, so both codes have to be taken as calls.
    const struct {
        const char* type;
        double premium;
    } cases[] = {
        {"CE", gHandler.BlackScholesCall(83.0, 82.0, r, 0.20, 1.0)},
        {"CA", gHandler.BlackScholesCall(83.0, 82.0, r, 0.20, 1.0)},
        {"PE", gHandler.BlackScholesPut(83.0, 82.0, r, 0.20, 1.0)},
    };
    for (const auto& c : cases) {
        AddOption(2001, c.type, 820000000);
        CGlobalHandlerDB::ChainEntry entry{2001, Units(83.0), Units(c.premium)};
        EXPECT_NEAR(gHandlerDB.ComputeChainImpliedVolatility(entry), 20.0, 0.01) << c.type;
    }
}

// An option without a last trading date runs to its expiry: priced over a year, not none.
TEST_F(ChainVolatility, WithoutALastTradingDateTheOptionRunsToItsExpiry) {
    AddOption(2001, "CE", 820000000);
    ContractRecord& c = db.contracts[2001];
    // The date is copied before lastTradingDate is cleared. c refers to the record in the map, so
    // the change is what the lookup will see.
    c.expiryDate = c.lastTradingDate;
    c.lastTradingDate = 0;
    CGlobalHandlerDB::ChainEntry entry{
        2001, Units(83.0), Units(gHandler.BlackScholesCall(83.0, 82.0, 0.065, 0.20, 1.0))};
    EXPECT_NEAR(gHandlerDB.ComputeChainImpliedVolatility(entry), 20.0, 0.01);
}

TEST_F(ChainVolatility, MissingPricesAreLookedUpAndKept) {
    const double premium = gHandler.BlackScholesPut(83.0, 82.0, 0.065, 0.25, 1.0);
    AddOption(2001, "PE", 820000000);
    // The underlying price is looked up under the contract's assetToken, which AddOption sets to
    // 5.
    db.indexValues[5] = 830000000;
    // The option's own stored price: its market information, else the stored market-watch row.
    MwRowRecord row{};
    row.column15 = static_cast<int32_t>(Units(premium));
    db.storedRows[2001] = row;
    // Prices of 0 count as missing. No market information is stored yet, so the option price falls
    // through to the stored row, and both prices found are written back to the entry.
    CGlobalHandlerDB::ChainEntry entry{2001, 0, 0};
    EXPECT_NEAR(gHandlerDB.ComputeChainImpliedVolatility(entry), 25.0, 0.01);
    EXPECT_EQ(entry.underlyingPrice, 830000000);
    EXPECT_EQ(entry.optionPrice, row.column15);

    MktInfoRecord info{};
    info.lastTradedPrice = 1234;
    db.lastPrices[2001] = info;
    // A negative price counts as missing too. The stored row is still there, so getting 1234 shows
    // that market information comes first. The volatility is ignored, since 1234 units is only
    // 0.0001234.
    entry.optionPrice = -1;
    gHandlerDB.ComputeChainImpliedVolatility(entry);
    EXPECT_EQ(entry.optionPrice, 1234);
}

TEST_F(ChainVolatility, NoVolatilityWithoutTimeOrPrices) {
    AddOption(2001, "CE", 820000000);
    CGlobalHandlerDB::ChainEntry unknown{9999, Units(83.0), Units(4.0)};
    EXPECT_EQ(gHandlerDB.ComputeChainImpliedVolatility(unknown), 0.0);

    // Changed in place in the map: with no time left there is nothing to solve for, and the result
    // is 0 although both prices are given.
    db.contracts[2001].lastTradingDate = static_cast<int32_t>(Today()); // expires today
    CGlobalHandlerDB::ChainEntry expiring{2001, Units(83.0), Units(4.0)};
    EXPECT_EQ(gHandlerDB.ComputeChainImpliedVolatility(expiring), 0.0);

    // Puts the year back, so that the missing prices alone account for the next 0.
    AddOption(2001, "CE", 820000000);
    CGlobalHandlerDB::ChainEntry nothingStored{2001, 0, 0}; // no index value, no stored price
    EXPECT_EQ(gHandlerDB.ComputeChainImpliedVolatility(nothingStored), 0.0);
    EXPECT_EQ(nothingStored.underlyingPrice, 0.0);
}

} // namespace
