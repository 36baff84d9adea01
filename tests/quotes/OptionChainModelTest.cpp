// The options chain's contract query, strike ladder and contract activity on a fixture
// database.

#include "quotes/OptionChainModel.h"
#include "services/ExchangeTime.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

class OptionChainModelTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        Open(DbFiles::kCommonDbName, -1);
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
    }
    void TearDown() override {
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    const int32_t kJan = Expiry(2024, 1, 29);
    static constexpr int32_t k82 = 820000000;
    static constexpr int32_t k83 = 830000000;
    static constexpr int32_t k84 = 840000000;

    static ContractRecord Option(int32_t token, const char* symbol, int32_t expiry, int32_t strike,
                                 const char* type) {
        return Contract(token, "OPTCUR", symbol, expiry, strike, type);
    }

    static StrikeLadder Ladder(const char* symbol = "USDINR") {
        std::vector<ContractRecord> list;
        EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", symbol, "29JAN2024"), 1);
        StrikeLadder ladder;
        COptionChainModel::CollectStrikes(list, symbol, ladder);
        return ladder;
    }
    static int32_t Call(const StrikeLadder& l, int32_t strike) {
        const auto it = l.calls.find(strike);
        return it == l.calls.end() ? 0 : it->second.token;
    }
    static int32_t Put(const StrikeLadder& l, int32_t strike) {
        const auto it = l.puts.find(strike);
        return it == l.puts.end() ? 0 : it->second.token;
    }
};

using Strikes = std::vector<int32_t>;

} // namespace

TEST_F(OptionChainModelTest, LadderPairsCallsAndPutsByStrike) {
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    Store(Option(1010, "USDINR", kJan, k83, "CE"));
    Store(Option(1011, "USDINR", kJan, k83, "PE"));
    // CA sorts before CE in key order: the CE, coming later, wins.
    Store(Option(1012, "USDINR", kJan, k82, "CA"));
    Store(Option(1013, "USDINR", kJan, k82, "CE"));
    // A strike with only a contract of another option type gives an empty row.
    Store(Option(1014, "USDINR", kJan, k84, "XE"));
    // A longer symbol the prefix query returns, another expiry, and a contract the normal market
    // does not admit are left out.
    Store(Option(1020, "USDINRX", kJan, 810000000, "CE"));
    Store(Option(1021, "USDINR", Expiry(2024, 2, 27), 800000000, "CE"));
    ContractRecord barred = Option(1022, "USDINR", kJan, 790000000, "PE");
    barred.marketTypes[0].eligibility = '0';
    Store(barred);

    const StrikeLadder l = Ladder();
    EXPECT_EQ(l.strikes, (Strikes{k82, k83, k84}));
    EXPECT_EQ(Call(l, k82), 1013);
    EXPECT_EQ(Put(l, k82), 0);
    EXPECT_EQ(Call(l, k83), 1010);
    EXPECT_EQ(Put(l, k83), 1011);
    EXPECT_EQ(Call(l, k84), 0);
    EXPECT_EQ(Put(l, k84), 0);
}

TEST_F(OptionChainModelTest, FlaggedContractDropsItsStrikeOnBothSides) {
    Store(Option(1010, "USDINR", kJan, k82, "CE"));
    // Key order at strike 83: CE, then PA (flagged), then PE.
    Store(Option(1011, "USDINR", kJan, k83, "CE"));
    ContractRecord flagged = Option(1012, "USDINR", kJan, k83, "PA");
    SetFieldText(flagged.flagText, "1");
    Store(flagged);
    Store(Option(1013, "USDINR", kJan, k83, "PE"));
    Store(Option(1014, "USDINR", kJan, k84, "PE"));

    const StrikeLadder l = Ladder();
    EXPECT_EQ(l.strikes, (Strikes{k82, k84}));
    EXPECT_EQ(Call(l, k83), 0);
    EXPECT_EQ(Put(l, k83), 0);
    EXPECT_EQ(Call(l, k82), 1010);
    EXPECT_EQ(Put(l, k84), 1014);
}

TEST_F(OptionChainModelTest, QueryRefusesAnExpiryThatIsNoDateAndLadderNeedsContracts) {
    std::vector<ContractRecord> list;
    EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", "USDINR", "DDMMMYYYY"), 0);
    EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", "USDINR", "29JAN2024"), 1);
    EXPECT_TRUE(list.empty());
    StrikeLadder ladder;
    EXPECT_EQ(COptionChainModel::CollectStrikes(list, "USDINR", ladder), 0);
}

TEST_F(OptionChainModelTest, ActivityByEligibilityStatusAndDateWindow) {
    // Today is 15JAN2024 on the exchange's clock.
    const int32_t today = HostDay(2024, 1, 15);
    const qint64 noon = (today + 43200 + ExchangeTime::kHostEpochUnix) * 1000;
    ExchangeTime::SetClock([noon] { return noon; });
    struct Case {
        const char* what;
        char eligibility;
        int16_t status;
        int32_t start, end;
        bool active;
    };
    const Case cases[] = {
        {"plain", '1', 1, 0, 0, true},
        {"not admitted", '0', 1, 0, 0, false},
        {"suspended", '1', 3, 0, 0, false},
        {"window started today, open end", '1', 1, today, 0, false},
        {"window ends after today", '1', 1, today - 86400, today + 86400, false},
        {"window ended today", '1', 1, today - 86400, today, true},
        {"window starts tomorrow", '1', 1, today + 86400, 0, true},
    };
    for (const Case& c : cases) {
        ContractRecord r = Option(1010, "USDINR", kJan, k82, "CE");
        r.marketTypes[0].eligibility = c.eligibility;
        r.marketTypes[0].status = c.status;
        r.value116 = c.start;
        r.value120 = c.end;
        EXPECT_EQ(COptionChainModel::IsContractActive(&r), c.active) << c.what;
    }
    EXPECT_FALSE(COptionChainModel::IsContractActive(nullptr));
}
