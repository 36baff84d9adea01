// The options chain's contract query, strike ladder and contract activity on a fixture
// database.

#include "quotes/OptionChainModel.h"
#include "comm/BcastSubscriptionWnd.h"
#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "localdb/VolIrateRecords.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/WindowKinds.h"

#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimOptions.h"
#include <QCoreApplication>

#include <algorithm>

namespace {

// Tests COptionChainModel against records stored in a fixture database. The static queries come
// first: contracts are read by instrument, symbol and expiry, gathered into a strike ladder and
// judged active or not. Then a model instance loads its pricing parameters and turns a contract,
// its stored picture and its open interest into row values, and subscribes contracts through a
// registered subscription window. The exchange clock is shared by the whole process, so TearDown
// resets it after each test. The last test needs no database and checks a simulator scenario
// against the same volatility functions.
class OptionChainModelTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
    }
    void TearDown() override {
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    // The same day as the text 29JAN2024 that Ladder asks for; a contract stored with another
    // expiry does not reach the ladder.
    const int32_t kJan = Expiry(2024, 1, 29);
    // Strikes are in units of 1e-7, so 82 is 820000000.
    static constexpr int32_t k82 = 820000000;
    static constexpr int32_t k83 = 830000000;
    static constexpr int32_t k84 = 840000000;

    // Today is 15JAN2024 on the exchange's clock.
    static int32_t SetToday() {
        const int32_t today = HostDay(2024, 1, 15);
        // The day's start in host seconds plus 43200 is noon; adding the epoch offset gives Unix
        // seconds, and * 1000 milliseconds. Noon keeps the clock well away from either end of the
        // day.
        const qint64 noon = (today + 43200 + ExchangeTime::kHostEpochUnix) * 1000;
        ExchangeTime::SetClock([noon] { return noon; });
        // The start of the day, not noon, is returned, so tests can step whole days by adding or
        // taking 86400.
        return today;
    }

    static ContractRecord Option(int32_t token, const char* symbol, int32_t expiry, int32_t strike,
                                 const char* type) {
        return Contract(token, "OPTCUR", symbol, expiry, strike, type);
    }

    static StrikeLadder Ladder(const char* symbol = "USDINR") {
        std::vector<ContractRecord> list;
        // EXPECT and not ASSERT, because ASSERT can be used only in a function that returns void.
        EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", symbol, "29JAN2024"), 1);
        StrikeLadder ladder;
        COptionChainModel::CollectStrikes(list, symbol, ladder);
        return ladder;
    }
    static int32_t Call(const StrikeLadder& l, int32_t strike) {
        // A side without a contract reads as token 0. Using find leaves the ladder unchanged,
        // where indexing the map would add an empty entry.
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
    // Each contract to be left out has a strike of its own, 81, 80 or 79, so one let through would
    // show as an extra row.
    Store(Option(1021, "USDINR", Expiry(2024, 2, 27), 800000000, "CE"));
    ContractRecord barred = Option(1022, "USDINR", kJan, 790000000, "PE");
    // Eligibility is the character '0', not the number 0.
    barred.marketTypes[0].eligibility = '0';
    Store(barred);

    const StrikeLadder l = Ladder();
    // The strikes come out ascending. Strike 84 is listed although both its sides are empty.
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
    // The flag must act both ways: the call of strike 83 already collected has to go, and the put
    // read after the flagged contract must not bring the strike back.
    ContractRecord flagged = Option(1012, "USDINR", kJan, k83, "PA");
    SetFieldText(flagged.flagText, "1");
    Store(flagged);
    Store(Option(1013, "USDINR", kJan, k83, "PE"));
    Store(Option(1014, "USDINR", kJan, k84, "PE"));

    const StrikeLadder l = Ladder();
    // Strike 83 is missing from the list itself, unlike a strike with two empty sides, which keeps
    // its row.
    EXPECT_EQ(l.strikes, (Strikes{k82, k84}));
    EXPECT_EQ(Call(l, k83), 0);
    EXPECT_EQ(Put(l, k83), 0);
    EXPECT_EQ(Call(l, k82), 1010);
    EXPECT_EQ(Put(l, k84), 1014);
}

TEST_F(OptionChainModelTest, HeaderNamesAStoredSymbolAndNoPlaceholder) {
    // One stored contract is enough to make USDINR a known symbol; EURINR is well formed but not
    // stored.
    Store(Option(1010, "USDINR", kJan, k83, "CE"));
    struct Case {
        const char *instrument, *symbol, *expiry;
        bool usable;
    };
    // The first header is good, and each of the others spoils one part of it, so a wrong result
    // points at the check for that part.
    const Case cases[] = {
        {"OPTCUR", "USDINR", "29JAN2024", true},  {"", "USDINR", "29JAN2024", false},
        {"OPTCUR", "SYMBOL", "29JAN2024", false}, {"OPTCUR", "EURINR", "29JAN2024", false},
        {"OPTCUR", "", "29JAN2024", false},       {"OPTCUR", "USDINR", "DDMMMYYYY", false},
        {"OPTCUR", "USDINR", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COptionChainModel::IsHeaderUsable(c.instrument, c.symbol, c.expiry), c.usable)
            << c.instrument << "/" << c.symbol << "/" << c.expiry;
}

TEST_F(OptionChainModelTest, QueryRefusesAnExpiryThatIsNoDateAndLadderNeedsContracts) {
    std::vector<ContractRecord> list;
    // 0 means that the expiry could not be read as a date; a query that runs and finds nothing
    // returns 1 with an empty list.
    EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", "USDINR", "DDMMMYYYY"), 0);
    EXPECT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", "USDINR", "29JAN2024"), 1);
    EXPECT_TRUE(list.empty());
    StrikeLadder ladder;
    // An empty list gives 0, so the caller can tell that there is no ladder to show.
    EXPECT_EQ(COptionChainModel::CollectStrikes(list, "USDINR", ladder), 0);
}

TEST_F(OptionChainModelTest, ActivityByEligibilityStatusAndDateWindow) {
    const int32_t today = SetToday();
    struct Case {
        const char* what;
        char eligibility;
        int16_t status;
        int32_t start, end;
        bool active;
    };
    // A contract is inactive while today lies in its window: the start day counts, the end day
    // does not, and an end of 0 leaves the window open. So a window from yesterday to today is
    // already over and the contract active again, while one that runs until tomorrow still bars
    // it. A start and an end of 0 mean no window.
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
        // The record is passed in directly and never stored, so the answer depends on its own
        // fields and the clock alone.
        ContractRecord r = Option(1010, "USDINR", kJan, k82, "CE");
        r.marketTypes[0].eligibility = c.eligibility;
        r.marketTypes[0].status = c.status;
        r.value116 = c.start;
        r.value120 = c.end;
        EXPECT_EQ(COptionChainModel::IsContractActive(&r), c.active) << c.what;
    }
    EXPECT_FALSE(COptionChainModel::IsContractActive(nullptr));
}

namespace {

constexpr int32_t kAsset = 2001;

// The exchange's domestic rate is kept in an asset record of its own, under kDomesticRateToken,
// while each asset's record carries its foreign rate.
AssetRecord Asset(int32_t token, int32_t foreignRate, int32_t domesticRate = 0) {
    AssetRecord a{};
    a.token = token;
    a.foreignRate = foreignRate;
    a.domesticRate = domesticRate;
    SetFieldText(a.name, token < 0 ? "RATES" : "USD");
    return a;
}

AssetVolIrateRecord Setting(char type, char source, int32_t asset = 0, int32_t rate = 0) {
    AssetVolIrateRecord r{};
    r.settingType = type;
    r.source = source;
    r.assetToken = asset;
    // The setting's type decides which of the two rate fields is filled; the other stays 0.
    if (type == VolIrateSetting::kDomesticRate)
        r.domesticRate = rate;
    else
        r.foreignRate = rate;
    return r;
}

// A stored picture: last price and traded quantity in local order, the best bid and offer as
// they travel.
MktInfoRecord Picture(int32_t token, int32_t last, int32_t bidQty = 0, int32_t bid = 0,
                      int32_t offerQty = 0, int32_t offer = 0) {
    MktInfoRecord m{};
    m.token = token;
    m.bookType = 1;
    m.lastTradedPrice = last;
    m.volumeTradedToday = 77;
    // The level fields are integers in local order by type, so the value is written into their
    // bytes in wire order, the form in which the model expects to find them.
    const auto wire = [](int32_t& field, int32_t v) {
        Wire::PutU32(reinterpret_cast<uint8_t*>(&field), uint32_t(v));
    };
    wire(m.levels[0].quantity, bidQty);
    wire(m.levels[0].price, bid);
    // The ten levels hold the buy side first: index 0 is the best bid and index 5 the best offer.
    wire(m.levels[5].quantity, offerQty);
    wire(m.levels[5].price, offer);
    return m;
}

} // namespace

TEST_F(OptionChainModelTest, PricingParametersFromTheSettingsOrTheExchange) {
    Store(ComRec::ASSET, Asset(kDomesticRateToken, 0, 650));
    Store(ComRec::ASSET, Asset(kAsset, 300));
    COptionChainModel model;
    model.LoadPricingParameters(kAsset);
    // A formula of 0 selects the two-rate model, with both rates taken from the exchange's asset
    // records.
    EXPECT_EQ(model.PricingFormula(), 0); // no setting: two rates
    EXPECT_EQ(model.DomesticRate(), 650);
    EXPECT_EQ(model.ForeignRate(), 300);

    Store(IdvRec::ASSET_VOL_IRATE, Setting(VolIrateSetting::kModel, 'B'), 1);
    Store(IdvRec::ASSET_VOL_IRATE, Setting(VolIrateSetting::kDomesticRate, 'U', 0, 700), 1);
    // The domestic rate's setting carries its value itself. For the foreign rates this one gives
    // just the source, and the value, 100, comes from the asset's own setting stored next.
    Store(IdvRec::ASSET_VOL_IRATE, Setting(VolIrateSetting::kForeignRates, 'U'), 1);
    Store(IdvRec::ASSET_VOL_IRATE, Setting(VolIrateSetting::kAssetValues, ' ', kAsset, 100), 1);
    // The parameters are read when this is called, so settings stored later have no effect until
    // it is called again.
    model.LoadPricingParameters(kAsset);
    EXPECT_EQ(model.PricingFormula(), 'B');
    EXPECT_EQ(model.DomesticRate(), 700);
    EXPECT_EQ(model.ForeignRate(), 100);
}

TEST_F(OptionChainModelTest, RowValuesWithTheVolatilityOfEitherFormula) {
    const int32_t today = SetToday();
    Store(ComRec::ASSET, Asset(kDomesticRateToken, 0, 650));
    Store(ComRec::ASSET, Asset(kAsset, 300));
    Store(ComRec::MKT_INFO, Picture(kAsset, 830000000));
    Store(ComRec::MKT_INFO, Picture(1010, 12000000, 5, 11000000, 6, 13000000));
    Store(ComRec::MKT_INFO, Picture(1011, 14000000));
    TmpOrdValueRecord oi{};
    oi.token = 1010;
    // The third value of the record is the open interest that the row shows.
    oi.value[2] = 4400;
    Store(ComRec::TMP_ORD_VALUE, oi);

    ContractRecord call = Option(1010, "USDINR", kJan, k82, "CE");
    call.assetToken = kAsset;
    // The last trading day itself still counts as a day, which gives T = 1/365 and not 0, where
    // there would be no time value to solve for.
    call.lastTradingDate = today; // the expiry day: one day to run
    ContractRecord put = Option(1011, "USDINR", kJan, k84, "PE");
    put.assetToken = kAsset;
    put.lastTradingDate = today;
    // No picture is stored for this contract, which makes it the row with nothing to show.
    ContractRecord unpriced = Option(1012, "USDINR", kJan, k83, "CE");
    unpriced.assetToken = kAsset;
    const double T = 1.0 / 365;

    COptionChainModel model;
    model.LoadPricingParameters(kAsset);
    ChainRowValues v;
    ASSERT_EQ(model.GetRowValues(&call, v), 1);
    // Stored prices are scaled by 1e-7: 12000000 becomes 1.2. The bid and offer come from wire
    // order and must end in the same scale.
    EXPECT_DOUBLE_EQ(v.lastPrice, 1.2);
    EXPECT_EQ(v.tradedQuantity, 77);
    EXPECT_EQ(v.bidQuantity, 5);
    EXPECT_DOUBLE_EQ(v.bidPrice, 1.1);
    EXPECT_EQ(v.offerQuantity, 6);
    EXPECT_DOUBLE_EQ(v.offerPrice, 1.3);
    EXPECT_EQ(v.openInterest, 4400);
    // The rates are stored in units of 1e-4, so 650 is 0.065 and 300 is 0.03. The underlying's 83
    // is the last price of its stored picture.
    const double twoRate = gHandler.ImpliedVolatilityCallTwoRate(83, 82, 0.065, 0.03, T, 1.2);
    // The expected value must be a real volatility first; otherwise the next line could compare
    // two failed solutions.
    ASSERT_GT(twoRate, 0);
    EXPECT_DOUBLE_EQ(v.impliedVolatility, twoRate * 100);
    ASSERT_EQ(model.GetRowValues(&put, v), 1);
    const double put2 = gHandler.ImpliedVolatilityPutTwoRate(83, 84, 0.065, 0.03, T, 1.4);
    ASSERT_GT(put2, 0);
    EXPECT_DOUBLE_EQ(v.impliedVolatility, put2 * 100);

    Store(IdvRec::ASSET_VOL_IRATE, Setting(VolIrateSetting::kModel, 'B'), 1);
    model.LoadPricingParameters(kAsset);
    ASSERT_EQ(model.GetRowValues(&call, v), 1);
    // The one-rate model takes the difference of the two rates, 0.065 - 0.03 = 0.035. The
    // functions return a fraction, and the row shows it as a percentage.
    EXPECT_DOUBLE_EQ(v.impliedVolatility,
                     gHandler.ImpliedVolatilityCall(83, 82, 0.035, T, 1.2) * 100);

    // A price under what exercise is worth (83 less 82 discounted) has no volatility, which
    // is not a volatility of 0.
    Store(ComRec::MKT_INFO, Picture(1013, 5000000));
    // One day's discount on 82 at 0.035 is about 0.008, so exercise is worth about 1.008, more
    // than the price of 0.5.
    ContractRecord underBound = Option(1013, "USDINR", kJan, k82, "CE");
    underBound.assetToken = kAsset;
    underBound.lastTradingDate = today;
    ASSERT_EQ(model.GetRowValues(&underBound, v), 1);
    EXPECT_DOUBLE_EQ(v.lastPrice, 0.5);
    EXPECT_EQ(v.impliedVolatility, -1);

    // Without a last trading date an option runs to its expiry, as one whose last day is it.
    Store(ComRec::MKT_INFO, Picture(1014, 12000000));
    ContractRecord undated = Option(1014, "USDINR", kJan, k82, "CE");
    undated.assetToken = kAsset;
    undated.lastTradingDate = 0;
    // The copy differs in its last trading date alone, and both read the same picture, so equal
    // volatilities mean equal times to run.
    ContractRecord lastDayIsExpiry = undated;
    lastDayIsExpiry.lastTradingDate = kJan;
    ChainRowValues dated;
    ASSERT_EQ(model.GetRowValues(&lastDayIsExpiry, dated), 1);
    ASSERT_EQ(model.GetRowValues(&undated, v), 1);
    // Two results of -1 would be equal as well; this check makes sure that the comparison below is
    // between real volatilities.
    EXPECT_GT(dated.impliedVolatility, 0);
    EXPECT_DOUBLE_EQ(v.impliedVolatility, dated.impliedVolatility);

    // No stored picture: nothing to show, no volatility, no open interest.
    ASSERT_EQ(model.GetRowValues(&unpriced, v), 1);
    // The row values still held the option before this one, so the 0 and the -1 must have been
    // written by this call and not left alone.
    EXPECT_EQ(v.lastPrice, 0);
    EXPECT_EQ(v.impliedVolatility, -1);
    EXPECT_EQ(v.openInterest, -1);
    EXPECT_EQ(model.GetRowValues(nullptr, v), 0);
}

TEST_F(OptionChainModelTest, FutureOfTheSeriesAndItsPrice) {
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2024, 2, 27)));
    Store(ComRec::MKT_INFO, Picture(1001, 825000000));
    // The option's instrument is given and the future's token comes back: the match is on the
    // symbol and the exact expiry, and a day's difference gives 0.
    EXPECT_EQ(COptionChainModel::FindFuturesToken("OPTCUR", "USDINR", "29JAN2024"), 1001);
    EXPECT_EQ(COptionChainModel::FindFuturesToken("OPTCUR", "USDINR", "28JAN2024"), 0);
    EXPECT_EQ(COptionChainModel::FindFuturesToken("OPTCUR", "EURINR", "29JAN2024"), 0);
    EXPECT_DOUBLE_EQ(COptionChainModel::GetFuturePrice(1001), 82.5);
    // The February future has no stored picture, and its price is then 0.
    EXPECT_EQ(COptionChainModel::GetFuturePrice(1002), 0);
}

TEST_F(OptionChainModelTest, EverySubscriptionEndsWithTheNextRelease) {
    win::Final<CBcastSubscriptionWnd> window;
    window.CreateHandle();
    // The model reaches the subscription window through this table of window kinds, so the window
    // has to be registered before the first subscription.
    const int slot = gApp.m_WindowKinds.Register(kWndBcastSubscription, &window);
    const auto counts = [&](int32_t token) {
        const CBcastSubscriptionWnd::Counts* c = window.SubscriberCounts(token);
        // A token without an entry counts as 0, so the same helper serves before and after the
        // release.
        return c ? (*c)[CBcastSubscriptionWnd::kOptionChain] : 0;
    };

    COptionChainModel model;
    ContractRecord call = Option(1010, "USDINR", kJan, k82, "CE");
    // A side shown as "-" (its contract not active) is subscribed all the same.
    ContractRecord inactive = Option(1011, "USDINR", kJan, k82, "PE");
    inactive.marketTypes[0].status = 3;
    model.SubscribeContract(call);
    model.SubscribeContract(inactive);
    // The tokens must be set before the two calls that follow, which take no argument and
    // subscribe what the model holds.
    model.SetChainTokens(26, 1001);
    model.SubscribeUnderlying();
    model.SubscribeFuture();
    // Subscriptions are posted, not sent; the window sees them when the posted messages are
    // delivered, so the counts are read after this.
    wintest::DeliverPosted();
    EXPECT_EQ(counts(1010), 1);
    EXPECT_EQ(counts(1011), 1);
    EXPECT_EQ(window.ChainAsset(), 26);
    EXPECT_EQ(window.ChainUnderlying(), 1001);

    model.ReleaseSubscriptions();
    wintest::DeliverPosted();
    EXPECT_EQ(counts(1010), 0);
    EXPECT_EQ(counts(1011), 0);
    // Once its last subscriber has gone, the entry itself is removed, not just counted down to 0.
    EXPECT_EQ(window.FindEntry(1011, 1), nullptr);
    EXPECT_EQ(window.ChainAsset(), 0);
    EXPECT_EQ(window.ChainUnderlying(), 0);
    // The release also clears the model's own record of the chain, so the next chain starts from
    // zero tokens and an empty list.
    EXPECT_EQ(model.UnderlyingToken(), 0);
    EXPECT_EQ(model.FuturesToken(), 0);
    EXPECT_TRUE(model.SubscribedTokens().empty());
    // The table holds a plain pointer to this local window, so the slot is emptied before the
    // window goes out of scope.
    gApp.m_WindowKinds.RemoveSlot(kWndBcastSubscription, slot);
}

// A subscription posted to a subscription window that goes before it takes it is given back: its
// block returns to its pool, and (run under the leak checker) nothing stays on the heap.
TEST_F(OptionChainModelTest, ASubscriptionTheWindowNeverTakesIsGivenBack) {
    auto window = std::make_unique<win::Final<CBcastSubscriptionWnd>>();
    window->CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(kWndBcastSubscription, window.get());
    // The number of blocks in use is taken before the subscription, so the check at the end
    // compares against this test's own start and not against zero.
    const int out = BlocksOut();
    COptionChainModel model;
    model.SubscribeContract(Option(1010, "USDINR", kJan, k82, "CE"));
    // The model notes the token as soon as it posts, without waiting for the window to take it.
    EXPECT_EQ(model.SubscribedTokens().size(), 1u);
    gApp.m_WindowKinds.RemoveSlot(kWndBcastSubscription, slot);
    // The window dies with the subscription still queued. The delivery that follows has no window
    // to go to, and the block must come back all the same.
    window.reset();
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(BlocksOut(), out);
}

TEST_F(OptionChainModelTest, SettingsReadBackAndFlagsAreOffOnlyForFALSE) {
    EXPECT_EQ(COptionChainModel::ReadGridLinesSetting(), 1); // absent: on
    EXPECT_EQ(COptionChainModel::ReadResolutionSetting(), 0);
    EXPECT_EQ(COptionChainModel::ReadColumnSettings(), "");
    COptionChainModel::WriteGridLinesSetting(0);
    COptionChainModel::WriteHighlightSetting(1);
    COptionChainModel::WriteColumnSettings("0:27,1:45");
    // No value is passed: the setting records the current screen width, which is what the check
    // below compares it with.
    COptionChainModel::WriteResolutionSetting();
    EXPECT_EQ(COptionChainModel::ReadGridLinesSetting(), 0);
    EXPECT_EQ(COptionChainModel::ReadHighlightSetting(), 1);
    EXPECT_EQ(COptionChainModel::ReadColumnSettings(), "0:27,1:45");
    EXPECT_EQ(COptionChainModel::ReadResolutionSetting(), gApp.ScreenSize().width());
    // Written past the model's own writer to get lowercase text in: the comparison is exact, so
    // "false" does not switch the grid lines off.
    CAppSettings().WriteCurrentUserValue("OptionChainGridVisible", "false");
    EXPECT_EQ(COptionChainModel::ReadGridLinesSetting(), 1);
}

namespace {

// The run command's options, as its simulator prices them on the day it runs from the
// underlying's opening value, give the work station's one-rate model back a volatility each, and
// a call and a put of one strike show close volatilities.
TEST(OptionMovesScenario, EveryOptionShowsAVolatilityCloseToItsSeries) {
    Scenario scenario;
    QString error;
    ASSERT_TRUE(scenario.LoadFile(SourcePath("tools/hostsim/scenarios/option-moves.txt"), &error))
        << error.toStdString();
    const QDate today = SimOptions::Today();
    // Gives dates in the form the pricing functions are handed here, such as 29JAN2024.
    const auto dateText = [](const QDate& d) {
        return d.toString(QStringLiteral("ddMMMyyyy")).toUpper().toLatin1();
    };
    const QByteArray todayText = dateText(today);
    int series = 0;
    for (const SimMoves& moves : scenario.moves) {
        // A scenario may also hold moves without options, which have no strikes to price.
        if (!moves.options) continue;
        ++series;
        const QByteArray expiryText = dateText(moves.expiry);
        // An expiry already past would give a negative time, so it is held at 0 before the
        // conversion to pricing years.
        const double T =
            gHandler.OptionPricingYears(std::max(gHandler.YearsBetweenDates(todayText, expiryText), 0.0));
        // Prices are scaled by 1e-7 and rates by 1e-4, as in the stored records, so a rate of 650
        // means 0.065.
        const double S = moves.price * 1e-7;
        const double r = moves.rate * 1e-4;
        // The first half of a series' options are calls and the second half puts, in the same
        // order of strikes. With a count of 10, option 2 is a call and option 7 the put of the
        // same strike.
        const int strikes = moves.count / 2;
        for (int k = 0; k < strikes; ++k) {
            const double K = (moves.lowestStrike + k * moves.strikeStep) * 1e-7;
            // The premium is taken at the series' opening underlying price, the same price the
            // volatility is solved with; a different one would bend the result away from the
            // series' volatility.
            const double call = SimOptions::Premium(moves, k, moves.price, today) * 1e-7;
            const double put = SimOptions::Premium(moves, strikes + k, moves.price, today) * 1e-7;
            const double callVolatility = gHandler.ImpliedVolatilityCall(S, K, r, T, call) * 100;
            const double putVolatility = gHandler.ImpliedVolatilityPut(S, K, r, T, put) * 100;
            SCOPED_TRACE(QStringLiteral("%1 %2: call %3, put %4")
                             .arg(QString::fromLatin1(expiryText))
                             .arg(K, 0, 'f', 2)
                             .arg(call, 0, 'f', 4)
                             .arg(put, 0, 'f', 4)
                             .toStdString());
            EXPECT_GT(callVolatility, 0);
            EXPECT_GT(putVolatility, 0);
            // The series' volatility is in hundredths of a percent, so 1250 means 12.5. With each
            // side within 0.25 of it, the call and the put of one strike lie at most 0.5 apart.
            EXPECT_NEAR(callVolatility, moves.volatility * 0.01, 0.25);
            EXPECT_NEAR(putVolatility, moves.volatility * 0.01, 0.25);
        }
    }
    // Without this count a scenario that loaded no option series would pass, since the loop would
    // check nothing.
    EXPECT_EQ(series, 2);
}

} // namespace
