// The market watch's derived columns from hand-computed figures: yields, basis, moneyness,
// greeks and cost of carry, and the index values of message 1625.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "services/GlobalHandler.h"

using namespace mwtest;

namespace {

using namespace MW::Col;

// Interest-rate futures, a put on the fixture's asset and the asset itself.
constexpr int32_t kYieldD = 35021;
constexpr int32_t kYieldT = 35022;
constexpr int32_t kYieldC = 35023;
constexpr int32_t kPut = 35024;
constexpr int32_t kUnderlying = 1; // the asset token of the fixture's contracts

class MarketWatchDerivedTest : public MarketWatchLiveTest {
protected:
    void SetUp() override {
        MarketWatchLiveTest::SetUp();
        Store(Instrument(202, "FUTIRD"));
        Store(Instrument(203, "FUTIRT"));
        Store(Instrument(204, "FUTIRC"));
        Store(Contract(kYieldD, "FUTIRD", "GS2031", Expiry(2031, 1, 29)));
        Store(Contract(kYieldT, "FUTIRT", "TB91", Expiry(2031, 1, 29)));
        Store(Contract(kYieldC, "FUTIRC", "GS2032", Expiry(2031, 1, 29)));
        Store(Contract(kPut, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 750000000, "PE"));
        AssetRecord asset{};
        asset.token = kUnderlying;
        asset.dealPrice = 820000000;
        asset.precision = 4;
        SetFieldString(asset.name, QStringLiteral("USDSPOT"));
        Store(ComRec::ASSET, asset);
        gApp.m_PriceYieldMap.insert(QStringLiteral("92.5000"), QStringLiteral("7.1234"));
    }
    void TearDown() override {
        gApp.m_PriceYieldMap.clear();
        MarketWatchLiveTest::TearDown();
    }

    // 7213 as message 1625: token, buy, sell, current value, asset name, previous close.
    static QByteArray IndexValue(int16_t error, int32_t token, int32_t current,
                                 int32_t close = 800000000) {
        Message m(TransCode::AssetValueBcast, 76);
        m.L16(12, error);
        m.L32(40, token);
        m.L32(44, 819000000);
        m.L32(48, 821000000);
        m.L32(52, current);
        std::memcpy(m.bytes.data() + 66, "USDCUR", 6);
        m.L32(72, close);
        return m.bytes;
    }
    static void PostIndex(CMarketWatch* watch, const QByteArray& m) {
        auto* delivery = new BcastDelivery;
        SubscriptionEntry entry = Entry(kUnderlying);
        entry.ltpYield = 7.25;
        delivery->entries = std::make_unique<std::vector<SubscriptionEntry>>(1, entry);
        watch->OnIndexValue(reinterpret_cast<win::WPARAM>(delivery),
                            reinterpret_cast<win::LPARAM>(
                                gHandler.CopyToMessageBuffer(m.constData(), int(m.size()))));
    }
};

} // namespace

TEST_F(MarketWatchDerivedTest, YieldsOfInterestRateFutures) {
    CMarketWatch* watch = WatchWith({kYieldD, kYieldT, kYieldC});
    ASSERT_NE(watch, nullptr);
    SubscriptionEntry c = Entry(kYieldC);
    c.ltpYield = 6.5;
    const int32_t buy = 925000000, sell = 930000000, ltp = 927500000;
    Deliver(watch,
            OnlyMbp({{kYieldD, 1, 1, buy, 1, sell, ltp},
                     {kYieldT, 1, 1, buy, 1, sell, ltp},
                     {kYieldC, 1, 1, buy, 1, sell, ltp}}),
            std::vector{Entry(kYieldD), Entry(kYieldT), c});
    const auto tbill = [](double price) {
        return QString::asprintf("%.4f", gHandler.TBillYieldFromQuotePrice(price));
    };
    ExpectCells(watch, 0, {{BuyYield, "7.1234"}, {SellYield, "0.0000"}, {LtpYield, "0.0000"}},
                "FUTIRD: the price-to-yield table, 0 when a price is not in it");
    ExpectCells(watch, 1,
                {{BuyYield, tbill(92.5)}, {SellYield, tbill(93)}, {LtpYield, tbill(92.75)}},
                "FUTIRT");
    ExpectCells(watch, 2, {{BuyYield, "0.0000"}, {SellYield, "0.0000"}, {LtpYield, "6.5000"}},
                "FUTIRC: the LTP yield of the entry alone");
}

TEST_F(MarketWatchDerivedTest, BasisMoneynessGreeksAndCostOfCarry) {
    CMarketWatch* watch = WatchWith({kFuture, kOption, kPut});
    ASSERT_NE(watch, nullptr);
    // The future's LTP against the asset's last price 82.0000; its cost of carry and the
    // option's values from the entries' computed values.
    SubscriptionEntry future = Entry(kFuture);
    future.computed[kFuture] = {5.678, 0, 0, 0, 0, 0};
    SubscriptionEntry option = Entry(kOption);
    option.computed[kOption] = {20.456, 0.51236, 0.01, -0.0234, 0.1, 0.05};
    Deliver(watch,
            OnlyMbp({{kFuture, 1, 1, 823000000, 1, 824000000, 823500000},
                     {kOption, 1, 1, 10000000, 1, 11000000, 10500000}}),
            std::vector{future, option});
    ExpectCells(watch, 0, {{Spread, "0.3500", 0, true}, {CostOfCarry, "5.67", 0, true}}, "future");
    ExpectCells(watch, 1,
                {{Spread, ""},
                 {Iv, "20.46", 0, true},
                 {MW::Col::Delta, "0.5124", 0, true},
                 {MW::Col::Delta + 1, "0.0100", 0, true},
                 {MW::Col::Delta + 2, "-0.0234", 1, true},
                 {MW::Col::Rho, "0.0500", 0, true}},
                "option");

    // Moneyness from a record of the underlying: the put at 75 is in the money at 74.90, at
    // the money at 75; the call at 83 out of the money; the future keeps an empty cell.
    struct Case {
        int32_t underlying;
        const char* put;
        int putPair;
        const char* call;
    };
    for (const Case& c : {Case{749000000, "ITM", 0, "OTM"}, Case{750000000, "ATM", 3, "OTM"},
                          Case{840000000, "OTM", 1, "ITM"}}) {
        ClearMarks(watch);
        Deliver(watch, OnlyMbp({{kUnderlying, 1, 0, 0, 0, 0, c.underlying}}),
                std::vector{Entry(kUnderlying)});
        ExpectCells(watch, 2, {{MoneyIndicator, c.put, c.putPair, true}}, c.put);
        EXPECT_EQ(watch->GetGrid()->GetItemText(1, MoneyIndicator), c.call) << c.underlying;
        EXPECT_EQ(watch->GetGrid()->GetItemText(0, MoneyIndicator), "") << c.underlying;
    }
}

TEST_F(MarketWatchDerivedTest, IndexValuesDriveAssetRowsAndTheContractsOnThem) {
    CMarketWatch* watch = WatchWith({kPut});
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->AddAssetRow(1, kUnderlying), 1);
    ClearMarks(watch);
    PostIndex(watch, IndexValue(1, kUnderlying, 749000000));
    PostIndex(watch, IndexValue(0, 1200, 749000000));
    ExpectCells(watch, 0, {{MoneyIndicator, ""}}, "an error code or a token above 1000");
    PostIndex(watch, IndexValue(0, kUnderlying, 749000000));
    ExpectCells(watch, 0, {{MoneyIndicator, "ITM", 0, true}}, "the put on the index");
    ExpectCells(watch, 1,
                {{BuyPrice, "81.9000", 0, true},
                 {SellPrice, "82.1000", 1, true}, // a rise of the sell side
                 {Ltp, "74.9000", 1, true},
                 {PriceChange, "-5.1000", 1, true},
                 {PercentChange, "-6.3750", 1, true},
                 {LtpYield, "7.2500", -1, true}},
                "the asset row");
}

// An index without a previous close has not moved: the asset row shows no change and no
// percent, filled from the stored asset or from the index's value.
TEST_F(MarketWatchDerivedTest, AnIndexWithoutACloseShowsNoChange) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->AddAssetRow(0, kUnderlying), 1);
    ExpectCells(watch, 0, {{Ltp, "82.0000"}, {PriceChange, "0.0000"}, {PercentChange, "0.00"}},
                "the stored asset");
    ClearMarks(watch);
    PostIndex(watch, IndexValue(0, kUnderlying, 749000000, 0));
    ExpectCells(watch, 0, {{Ltp, "74.9000", 1, true}, {PriceChange, "0.0000"}},
                "the index's value");
}
