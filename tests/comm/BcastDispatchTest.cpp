// The broadcast subscription window's handling of broadcasts: who gets a copy, what the copies
// carry, the derived values against figures worked out here, and the blocks given back.

#include "comm/BcastSubscriptionWnd.h"
#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/HolidayList.h"
#include "services/Messages.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/protocol/BlockPoolSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace {

using Wnd = CBcastSubscriptionWnd;
constexpr int kMarketCD = 1;
constexpr int kMarketCM = 0;
constexpr int32_t kAsset = 7;

double N(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Black-Scholes call and its delta, written out here apart from the code tested.
double TextbookCall(double S, double K, double r, double v, double T, double* delta = nullptr) {
    const double d1 = (std::log(S / K) + (r + v * v / 2) * T) / (v * std::sqrt(T));
    const double d2 = d1 - v * std::sqrt(T);
    if (delta) *delta = N(d1);
    return S * N(d1) - K * std::exp(-r * T) * N(d2);
}

// A market watch or the options chain as the window sees them: records what reaches it and
// gives back the delivery and the message copy.
struct Receiver {
    struct Got {
        win::UINT message;
        int16_t code;
        std::vector<SubscriptionEntry> entries;
        bool hadEntries;
        std::vector<DerivedQuote> quotes;
        win::WPARAM wParam;
        win::LPARAM lParam;
        QByteArray bytes;              // the copy delivered
        CJoinedPictures::Taken joined; // the pictures of later 7208s that joined it
    };
    Receiver() {
        for (const win::UINT msg : {Msg::HostMessage, Msg::AssetValueBroadcast})
            target.OnMessage(msg, [this, msg](win::WPARAM w, win::LPARAM l) {
                std::unique_ptr<BcastDelivery> d(reinterpret_cast<BcastDelivery*>(w));
                uint8_t* data = nullptr;
                gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
                int16_t code = 0;
                std::memcpy(&code, data + 10, 2);
                int16_t length = 0;
                std::memcpy(&length, data + 38, 2);
                got.push_back(
                    {msg, code, d->entries ? *d->entries : std::vector<SubscriptionEntry>{},
                     d->entries != nullptr, d->quotes ? *d->quotes : std::vector<DerivedQuote>{}, 0,
                     0, QByteArray(reinterpret_cast<const char*>(data), length),
                     d->joined ? d->joined->Take() : CJoinedPictures::Taken{}});
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return 0;
            });
        for (const win::UINT msg : {Msg::ChainAssetValue, Msg::ChainUnderlyingPrice})
            target.OnMessage(msg, [this, msg](win::WPARAM w, win::LPARAM l) {
                got.push_back({msg, 0, {}, false, {}, w, l, {}, {}});
                return 0;
            });
        target.CreateHandle();
    }
    win::HWND Hwnd() const { return target.GetSafeHwnd(); }
    wintest::Target target;
    std::vector<Got> got;
};

class BcastDispatchSite : public CSubscriptionSite {
public:
    int MarketWatchId(win::HWND hwnd) const override {
        const auto it = ids.find(hwnd);
        return it == ids.end() ? 0 : it->second;
    }
    bool IsVisible(win::HWND) const override { return true; }
    int32_t ExchangeInterestRate() const override { return rate; }
    bool DividendsKept() const override { return dividends; }
    bool ImpliedVolatilityOn() const override { return volatility; }
    bool GreeksOn() const override { return greeks; }
    std::optional<BondData> Bond(int32_t asset) const override {
        const auto it = bonds.find(asset);
        return it == bonds.end() ? std::nullopt : std::optional<BondData>(it->second);
    }
    const HolidayList* Holidays() const override { return &holidays; }
    std::map<win::HWND, int> ids;
    std::map<int32_t, BondData> bonds;
    HolidayList holidays; // none: working days are the weekdays
    int32_t rate = 0;
    bool dividends = false;
    bool volatility = true;
    bool greeks = true;
};

// A currency-derivatives 7208 with one 214-byte record per {token, last price, previous close},
// in wire order behind a local header.
struct MbpRow {
    int32_t token;
    int32_t last;
    int32_t previousClose = 0;
    int32_t volume = 0;
    int32_t buyPrice = 0;
    int32_t buyQuantity = 0;
    int32_t sellPrice = 0;
    int32_t sellQuantity = 0;
};
QByteArray OnlyMbp(const std::vector<MbpRow>& rows) {
    QByteArray m(42 + int(rows.size()) * 214, '\0');
    auto* d = reinterpret_cast<uint8_t*>(m.data());
    const int16_t code = TransCode::OnlyMbpBcast;
    const int16_t length = int16_t(m.size());
    std::memcpy(d + 10, &code, 2);
    std::memcpy(d + 38, &length, 2);
    Wire::PutU16(d + 40, uint16_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* r = d + 42 + i * 214;
        Wire::PutU32(r, uint32_t(rows[i].token));
        Wire::PutU16(r + 4, 1); // market type 1: kind 1
        Wire::PutU32(r + 8, uint32_t(rows[i].volume));
        Wire::PutU32(r + 12, uint32_t(rows[i].last));
        Wire::PutU32(r + 56, uint32_t(rows[i].buyQuantity));
        Wire::PutU32(r + 60, uint32_t(rows[i].buyPrice));
        Wire::PutU32(r + 116, uint32_t(rows[i].sellQuantity));
        Wire::PutU32(r + 120, uint32_t(rows[i].sellPrice));
        Wire::PutU32(r + 198, uint32_t(rows[i].previousClose));
    }
    return m;
}

// A 7213 as the link hands it on: its header in local order, its body in wire order.
struct AssetValue {
    int32_t token;
    int32_t current;
    int32_t buy = 0;
    int32_t sell = 0;
    int32_t previousClose = 0;
    const char* instrument = "";
};
QByteArray AssetValueMessage(const AssetValue& v) {
    QByteArray m(76, '\0');
    auto* d = reinterpret_cast<uint8_t*>(m.data());
    const int16_t code = TransCode::AssetValueBcast;
    const int16_t length = int16_t(m.size());
    std::memcpy(d + 10, &code, 2);
    std::memcpy(d + 38, &length, 2);
    Wire::PutU32(d + 40, uint32_t(v.token));
    Wire::PutU32(d + 44, uint32_t(v.buy));
    Wire::PutU32(d + 48, uint32_t(v.sell));
    Wire::PutU32(d + 52, uint32_t(v.current));
    std::memcpy(d + 66, v.instrument, std::strlen(v.instrument));
    Wire::PutU32(d + 72, uint32_t(v.previousClose));
    return m;
}
QByteArray AssetValueMessage(int32_t token, int32_t current) {
    return AssetValueMessage(AssetValue{token, current});
}

// The yield in percent a year, by halving the range, of a bond bought on a coupon date at the
// clean price per 100 with the coupon in percent and n half-yearly coupons to its maturity.
double YieldByHand(double coupon, double price, int n) {
    double low = 0;
    double high = 50;
    for (int i = 0; i < 100; ++i) {
        const double y = (low + high) / 2;
        double pv = 100 / std::pow(1 + y / 200, n);
        for (int k = 1; k <= n; ++k)
            pv += coupon / 2 / std::pow(1 + y / 200, k);
        (pv > price ? low : high) = y;
    }
    return (low + high) / 2;
}

// A message of the given code and length with a local header.
QByteArray Message(int16_t code, int length) {
    QByteArray m(length, '\0');
    const int16_t size = int16_t(length);
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &size, 2);
    return m;
}

// A 7201 of either market: per record a token and the last traded prices of its three market
// blocks (kinds 1 to 3).
struct RoundRobinRow {
    int32_t token;
    std::array<int32_t, 3> last;
};
QByteArray RoundRobin(bool cd, const std::vector<RoundRobinRow>& rows) {
    const int record = cd ? 86 : 80;
    const int blocksAt = cd ? 4 : 2;
    QByteArray m = Message(TransCode::MarketWatchRoundRobin, 42 + int(rows.size()) * record);
    auto* d = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(d + 40, uint16_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* r = d + 42 + i * size_t(record);
        if (cd)
            Wire::PutU32(r, uint32_t(rows[i].token));
        else
            Wire::PutU16(r, uint16_t(rows[i].token));
        for (size_t k = 0; k < 3; ++k)
            Wire::PutU32(r + blocksAt + k * 26 + 18, uint32_t(rows[i].last[k]));
    }
    return m;
}

class BcastDispatchTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Today is 01MAR2026 at the exchange.
        const qint64 now =
            QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
        ExchangeTime::SetClock([now] { return now; });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        SetNetworkSite(&netSite);
        SetSubscriptionSite(&site);
        for (int i = 0; i < 2; ++i) {
            netSite.Add(Wnd::kMarketWatchKind, watch[i].Hwnd());
            site.ids[watch[i].Hwnd()] = i + 1;
        }
        netSite.Add(Wnd::kOptionChainKind, chain.Hwnd());
        AssetRecord usd{};
        usd.token = kAsset;
        usd.dealPrice = 830000000; // 83
        Store(ComRec::ASSET, usd);
        wnd = std::make_unique<win::Final<Wnd>>();
        wnd->CreateHandle();
        wnd->SubscribeContract(1500, Row(1, "CE", 820000000, Expiry(2026, 3, 28)));
        wnd->SubscribeContract(1600, Row(2, "XX", -1, Expiry(2026, 3, 28)));
    }
    void TearDown() override {
        wnd.reset();
        SetSubscriptionSite(nullptr);
        SetNetworkSite(nullptr);
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }
    // A contract row of asset 7 for a market watch; its security record goes into the database.
    static SubscriptionRecord Row(int marketWatch, const char* type, int32_t strike,
                                  int32_t expiry) {
        SubscriptionRecord r;
        std::strncpy(r.optionType, type, 2);
        r.strike = strike;
        r.expiry = expiry;
        r.assetToken = kAsset;
        r.marketWatchId = marketWatch;
        r.fromMarketWatch = 1;
        std::strncpy(r.instrument, type[0] == 'X' ? "FUTCUR" : "OPTCUR", 6);
        return r;
    }
    void Contract(int32_t token, const char* type, int32_t strike, int32_t expiry) {
        if (!m_stored.insert(token).second) return;
        ContractRecord c = ReferenceDbFixture::Contract(token, type[0] == 'X' ? "FUTCUR" : "OPTCUR",
                                                        "USDINR", expiry, strike, type);
        c.assetToken = kAsset;
        Store(c);
    }
    void Broadcast(const QByteArray& message, int market = kMarketCD) {
        Hand(message, market);
        wintest::PumpUntil([] { return false; }, 50);
    }
    // Hands the window a broadcast; what it posts is still queued.
    void Hand(const QByteArray& message, int market = kMarketCD) {
        auto* block = gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
        ASSERT_NE(block, nullptr);
        win::SendMessage(wnd->GetSafeHwnd(), Msg::HostMessage, win::WPARAM(market),
                         reinterpret_cast<win::LPARAM>(block));
    }

    nettest::Site netSite;
    BcastDispatchSite site;
    Receiver watch[2];
    Receiver chain;
    std::unique_ptr<win::Final<Wnd>> wnd;
    std::set<int32_t> m_stored;
};

TEST_F(BcastDispatchTest, A7208ReachesTheSubscribersOfItsTokensAndNoOther) {
    Contract(1500, "CE", 820000000, Expiry(2026, 3, 28));
    Broadcast(OnlyMbp({{1500, 20000000, 16000000}, {1700, 5}}));
    ASSERT_EQ(watch[0].got.size(), 1u);
    EXPECT_TRUE(watch[1].got.empty()); // market watch 2 shows neither token
    const Receiver::Got& got = watch[0].got[0];
    EXPECT_EQ(got.code, TransCode::OnlyMbpBcast);
    ASSERT_EQ(got.entries.size(), 1u); // 1700 has no entry
    EXPECT_EQ(got.entries[0].token, 1500);
    EXPECT_DOUBLE_EQ(got.entries[0].percentChange, 25.0);
    EXPECT_EQ(wnd->FindEntry(1500, 1)->lastTradedPrice, 20000000);

    // A storm: every block handed out comes back, whoever drops it.
    const int before = BlocksOut();
    for (int i = 0; i < 300; ++i)
        Broadcast(OnlyMbp({{1500, 20000000 + i, 16000000}, {1600, 850000000}}));
    EXPECT_EQ(watch[0].got.size(), 301u);
    EXPECT_EQ(watch[1].got.size(), 300u);
    EXPECT_EQ(BlocksOut(), before);
    // A message whose count runs past its length is refused whole.
    QByteArray bad = OnlyMbp({{1500, 1}});
    Wire::PutU16(reinterpret_cast<uint8_t*>(bad.data()) + 40, 2);
    Broadcast(bad);
    EXPECT_EQ(watch[0].got.size(), 301u);
    EXPECT_EQ(BlocksOut(), before);
}

TEST_F(BcastDispatchTest, OptionValuesAgainstTheTextbook) {
    // Domestic rate 7 %, no foreign rate: the one-rate model at r = 0.07.
    AssetRecord exchange{};
    exchange.token = kDomesticRateToken;
    exchange.domesticRate = 700;
    Store(ComRec::ASSET, exchange);
    wnd->LoadRateSettings();
    ASSERT_EQ(wnd->DomesticRate(), 700);
    const double T = 27.0 / 365;
    double delta = 0;
    const double premium = TextbookCall(83, 82, 0.07, 0.10, T, &delta);

    struct Case {
        const char* type;
        int32_t rate; // the session's exchange rate
        bool computed;
    };
    // "CA" is a call as much as "CE"; a rate at -100 % prices nothing, -99 does.
    for (const Case& c : {Case{"CE", 0, true}, Case{"CA", -99, true}, Case{"CE", -100, false}}) {
        SCOPED_TRACE(c.type);
        site.rate = c.rate;
        const int32_t token = c.type[1] == 'A' ? 1501 : 1500;
        Contract(token, c.type, 820000000, Expiry(2026, 3, 28));
        wnd->SubscribeContract(token, Row(1, c.type, 820000000, Expiry(2026, 3, 28)));
        watch[0].got.clear();
        Broadcast(OnlyMbp({{token, int32_t(std::lround(premium * 1e7))}}));
        ASSERT_EQ(watch[0].got.size(), 1u);
        const SubscriptionEntry& e = watch[0].got[0].entries.at(0);
        ASSERT_EQ(e.computed.count(token), c.computed ? 1u : 0u);
        if (!c.computed) continue;
        const ComputedValues& v = e.computed.at(token);
        EXPECT_NEAR(v[0], 10.0, 0.01);
        EXPECT_NEAR(v[1], delta, 1e-3);
    }
}

TEST_F(BcastDispatchTest, ExpiryDayAndSwitches) {
    // An option expiring today has one day to run, for its volatility and its greeks: an 82.50
    // call at 0.15 with the spot at 82.60 and 7.25 % is at about 4.55 % with a delta of 0.72.
    AssetRecord exchange{};
    exchange.token = kDomesticRateToken;
    exchange.domesticRate = 725;
    Store(ComRec::ASSET, exchange);
    wnd->LoadRateSettings();
    // The option's own asset, at 82.60.
    AssetRecord spot{};
    spot.token = kAsset + 1;
    spot.dealPrice = 826000000;
    Store(ComRec::ASSET, spot);
    ContractRecord option =
        ReferenceDbFixture::Contract(1502, "OPTCUR", "USDINR", Expiry(2026, 3, 1), 825000000, "CE");
    option.assetToken = spot.token;
    Store(option);
    SubscriptionRecord row = Row(1, "CE", 825000000, Expiry(2026, 3, 1));
    row.assetToken = spot.token;
    wnd->SubscribeContract(1502, row);
    Broadcast(OnlyMbp({{1502, 1500000}}));
    ASSERT_EQ(watch[0].got.size(), 1u);
    const ComputedValues today = watch[0].got[0].entries.at(0).computed.at(1502);
    EXPECT_NEAR(today[0], 4.55, 0.01);
    CGlobalHandler::GreekValues g;
    gHandler.OptionGreeks(today[0] * 0.01, 0.0725, 82.6, 825000000, 1.0 / 365, "CE", g);
    EXPECT_NEAR(today[1], 0.72, 0.01);
    const double greeks[] = {g.delta, g.gamma, g.theta, g.vega, g.rho};
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(today[i], greeks[i - 1], 1e-9) << i;

    // Both switches off: the element exists and holds six zeros.
    site.volatility = site.greeks = false;
    Contract(1500, "CE", 820000000, Expiry(2026, 3, 28));
    watch[0].got.clear();
    Broadcast(OnlyMbp({{1500, 15000000}}));
    EXPECT_EQ(watch[0].got.at(0).entries.at(0).computed.at(1500), ComputedValues{});

    // A future: the cost of carry ln(F / S) / T in hundredths of a percent.
    Contract(1600, "XX", -1, Expiry(2026, 3, 28));
    Broadcast(OnlyMbp({{1600, 835000000}}));
    const ComputedValues future = watch[1].got.at(0).entries.at(0).computed.at(1600);
    EXPECT_NEAR(future[0], std::log(83.5 / 83) / (27.0 / 365) * 10000, 0.5);
}

TEST_F(BcastDispatchTest, TheCarryReadsStoredPricesAndRecordsThatChanged) {
    Contract(1600, "XX", -1, Expiry(2026, 3, 28));
    const double T = 27.0 / 365;
    const auto carry = [&] { return watch[1].got.back().entries.at(0).computed.at(1600)[0]; };
    // No price yet and no market picture stored: the market watch's stored row gives it.
    MwRowRecord row{};
    row.token = 1600;
    row.marketType = 1;
    row.column15 = 835000000;
    ASSERT_EQ(gLocalDB->AddMwRowRecord(&row, 1), 0);
    Broadcast(RoundRobin(true, {{1600, {0, 0, 0}}}));
    ASSERT_EQ(watch[1].got.size(), 1u);
    EXPECT_NEAR(carry(), std::log(83.5 / 83) / T * 10000, 0.5);
    // The asset's deal price moves in the database: the next picture reads it again.
    AssetRecord usd{};
    usd.token = kAsset;
    usd.dealPrice = 840000000;
    ASSERT_EQ(gLocalDB->WriteDealPriceFromAssetBcast(usd), 0);
    Broadcast(OnlyMbp({{1600, 835000000}}));
    ASSERT_EQ(watch[1].got.size(), 2u);
    EXPECT_NEAR(carry(), std::log(83.5 / 84) / T * 10000, 0.5);
    // A session that keeps dividends takes the contract's dividend off the asset's price.
    site.dividends = true;
    ASSERT_EQ(gLocalDB->SetDivIrate(1600, 10000000, 0, kMarketCD), 0); // 1.00
    Broadcast(OnlyMbp({{1600, 835000000}}));
    ASSERT_EQ(watch[1].got.size(), 3u);
    EXPECT_NEAR(carry(), std::log(83.5 / (84 - 1)) / T * 10000, 0.5);
}

TEST_F(BcastDispatchTest, PairQuotesGoToEveryMarketWatchWithTheBroadcast) {
    wnd->SubscribePair(2, 1101, 1102, true);
    Broadcast(OnlyMbp({{1101, 1000, 0, 40, 98, 6, 100, 5}, {1102, 1030, 0, 30, 103, 8, 106, 2}}));
    // Nobody shows the legs, yet the quotes go to both market watches.
    for (Receiver& r : watch) {
        ASSERT_EQ(r.got.size(), 1u);
        EXPECT_FALSE(r.got[0].hadEntries);
        ASSERT_EQ(r.got[0].quotes.size(), 2u); // one per leg update
        const DerivedQuote& q = r.got[0].quotes[1];
        EXPECT_EQ(q.firstToken, 1101);
        EXPECT_EQ(q.spreadValue, 30);
        EXPECT_EQ(q.buyPrice2, 3); // leg 2 bid 103 for 8, leg 1 offered 100 for 5
        EXPECT_EQ(q.buyQuantity2, 5);
        EXPECT_EQ(q.spreadValid, 1);
        EXPECT_DOUBLE_EQ(q.crossBuyPrice, 98.0 / 106.0);
    }
}

TEST_F(BcastDispatchTest, AssetValuesGoToTheirMarketWatchesAndTheChain) {
    wnd->SubscribeAsset(2, 0, kAsset);
    wnd->FollowChainAsset(kAsset);
    Broadcast(AssetValueMessage(kAsset, 831000000));
    EXPECT_TRUE(watch[0].got.empty());
    ASSERT_EQ(watch[1].got.size(), 1u);
    EXPECT_EQ(watch[1].got[0].message, Msg::AssetValueBroadcast);
    EXPECT_TRUE(watch[1].got[0].quotes.empty());
    ASSERT_EQ(chain.got.size(), 1u);
    EXPECT_EQ(chain.got[0].message, Msg::ChainAssetValue);
    EXPECT_EQ(chain.got[0].wParam, win::WPARAM(831000000));
    EXPECT_EQ(chain.got[0].lParam, kAsset);
    // An asset nobody subscribed: only the chain hears of it, when it follows it.
    wnd->DropAssets(2);
    Broadcast(AssetValueMessage(kAsset, 832000000));
    EXPECT_EQ(watch[1].got.size(), 1u);
    EXPECT_EQ(chain.got.size(), 2u);
}

} // namespace

TEST_F(BcastDispatchTest, RoundRobinRecordsCarryStatusWords) {
    // The second status: today (01MAR2026) within the security's date window.
    struct Case {
        int32_t token;
        int32_t from;
        int32_t to;
        int16_t secondStatus;
    };
    const Case cases[] = {
        {1601, 0, 0, 0},
        {1602, HostDay(2026, 2, 1), 0, 1},
        {1603, HostDay(2026, 3, 1), HostDay(2026, 3, 2), 1},
        {1604, HostDay(2026, 2, 1), HostDay(2026, 3, 1), 0},
        {1605, HostDay(2026, 3, 2), 0, 0},
    };
    std::vector<RoundRobinRow> rows;
    for (const Case& c : cases) {
        // Expiries of their own: contracts are unique by their descriptor.
        const int32_t expiry = Expiry(2026, 3, c.token - 1580);
        ContractRecord record = ReferenceDbFixture::Contract(c.token, "FUTCUR", "USDINR", expiry);
        record.assetToken = kAsset;
        record.marketTypes[0].status = int16_t(c.token - 1600);
        record.value116 = c.from;
        record.value120 = c.to;
        Store(record);
        wnd->SubscribeContract(c.token, Row(1, "XX", -1, expiry));
        rows.push_back({c.token, {835000000, 0, 0}});
    }
    Broadcast(RoundRobin(true, rows));
    // Not a 7208: every market watch takes the whole list, each record matched on its own token.
    ASSERT_EQ(watch[1].got.size(), 1u);
    const std::vector<SubscriptionEntry>& entries = watch[1].got[0].entries;
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].token);
        EXPECT_EQ(entries[i].token, cases[i].token);
        EXPECT_EQ(entries[i].status, cases[i].token - 1600);
        EXPECT_EQ(entries[i].secondStatus, cases[i].secondStatus);
        EXPECT_EQ(entries[i].computed.count(cases[i].token), 1u); // the cost of carry
        EXPECT_EQ(wnd->FindEntry(cases[i].token, 1)->lastTradedPrice, 835000000);
    }
    // A day later the windows hold otherwise: 1603's has closed, 1605's has opened.
    ExchangeTime::SetClock([] {
        return QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
    });
    Broadcast(RoundRobin(true, rows));
    ASSERT_EQ(watch[1].got.size(), 2u);
    const std::vector<SubscriptionEntry>& later = watch[1].got[1].entries;
    ASSERT_EQ(later.size(), std::size(cases));
    EXPECT_EQ(later[2].secondStatus, 0);
    EXPECT_EQ(later[4].secondStatus, 1);
}

TEST_F(BcastDispatchTest, CapitalMarketPictures) {
    // Capital-market contracts have 16-bit tokens; 301 has no security record.
    Contract(300, "XX", -1, Expiry(2026, 3, 28));
    for (const int32_t token : {300, 301})
        wnd->SubscribeContract(token, Row(1, "XX", -1, Expiry(2026, 3, 28)));

    QByteArray byPrice = Message(TransCode::OnlyMbpBcast, 42 + 192);
    auto* p = reinterpret_cast<uint8_t*>(byPrice.data());
    Wire::PutU16(p + 40, 1);
    Wire::PutU16(p + 42, 300);
    Wire::PutU16(p + 44, 2); // market type 2: kind 1
    Wire::PutU32(p + 52, 25000000);
    Wire::PutU32(p + 42 + 176, 20000000);
    Broadcast(byPrice, kMarketCM);
    ASSERT_EQ(watch[0].got.size(), 1u);
    ASSERT_EQ(watch[0].got[0].entries.size(), 1u);
    EXPECT_EQ(watch[0].got[0].entries[0].token, 300);
    EXPECT_DOUBLE_EQ(watch[0].got[0].entries[0].percentChange, 25.0);
    EXPECT_TRUE(watch[1].got.empty());

    QByteArray byOrder = Message(TransCode::MarketByOrderBcast, 398);
    auto* o = reinterpret_cast<uint8_t*>(byOrder.data());
    Wire::PutU16(o + 40, 300);
    Wire::PutU16(o + 44, 1);
    Wire::PutU32(o + 52, 30000000);
    Wire::PutU32(o + 394, 20000000);
    Broadcast(byOrder, kMarketCM);
    ASSERT_EQ(watch[1].got.size(), 1u);
    ASSERT_EQ(watch[1].got[0].entries.size(), 1u);
    EXPECT_DOUBLE_EQ(watch[1].got[0].entries[0].percentChange, 50.0);
    EXPECT_EQ(wnd->FindEntry(300, 1)->lastTradedPrice, 30000000);

    // The round robin: only the entry whose security record is found goes.
    Broadcast(RoundRobin(false, {{300, {31000000, 0, 0}}, {301, {5, 0, 0}}}), kMarketCM);
    ASSERT_EQ(watch[1].got.size(), 2u);
    ASSERT_EQ(watch[1].got[1].entries.size(), 1u);
    EXPECT_EQ(watch[1].got[1].entries[0].token, 300);
    EXPECT_EQ(wnd->FindEntry(301, 1)->lastTradedPrice, 5);
}

TEST_F(BcastDispatchTest, AnAssetValueConvertsItsNumbersAndKeepsItsInstrumentName) {
    wnd->SubscribeAsset(1, 0, kAsset);
    Broadcast(AssetValueMessage({kAsset, 831000000, 830000000, 832000000, 829000000, "UNDIRD"}));
    ASSERT_EQ(watch[0].got.size(), 1u);
    const QByteArray& m = watch[0].got[0].bytes;
    ASSERT_EQ(m.size(), 76);
    const auto local = [&m](int at) {
        int32_t v = 0;
        std::memcpy(&v, m.constData() + at, sizeof v);
        return v;
    };
    EXPECT_EQ(local(40), kAsset);
    EXPECT_EQ(local(44), 830000000);
    EXPECT_EQ(local(48), 832000000);
    EXPECT_EQ(local(52), 831000000);
    EXPECT_EQ(local(72), 829000000);
    // The name the market watch takes its divisor from, and the bytes around it, as they came.
    EXPECT_EQ(m.mid(56, 16), QByteArray(10, '\0') + "UNDIRD");
}

TEST_F(BcastDispatchTest, UnderlyingOpenInterestReadsTheCountOfTheTurnedHeader) {
    TmpOrdValueRecord previous{};
    previous.token = kAsset;
    previous.value[0] = 100;
    Store(ComRec::TMP_ORD_VALUE, previous);
    const auto openInterest = [](int32_t value) {
        QByteArray m = Message(TransCode::UnderlyingOpenInterest, 48);
        const int16_t count = 1; // the header arrives in local order
        std::memcpy(m.data() + 12, &count, sizeof count);
        Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + 40, uint32_t(kAsset));
        Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + 44, uint32_t(value));
        return m;
    };
    Broadcast(openInterest(150));
    for (const Receiver& r : watch) {
        ASSERT_EQ(r.got.size(), 1u);
        ASSERT_EQ(r.got[0].entries.size(), 1u);
        EXPECT_EQ(r.got[0].entries[0].token, kAsset);
        EXPECT_EQ(r.got[0].entries[0].openInterestChange, 50);
    }
    // The same open interest again changes nothing and goes nowhere.
    Broadcast(openInterest(150));
    EXPECT_EQ(watch[0].got.size(), 1u);
}

TEST_F(BcastDispatchTest, GovernmentSecurityYieldsAgainstOnesWorkedOutByHand) {
    // An 8 % bond paying on 2 March and 2 September until 02MAR2028. Today is Sunday 01MAR2026:
    // settlement on Monday 02MAR2026, a coupon date, so no interest has accrued.
    site.bonds[kAsset] = BondData{"02MAR2028", 800};

    // A future on it expiring on Monday 01MAR2027, its bond delivered on Tuesday 02MAR2027:
    // two coupons, the second with the redemption.
    const int32_t expiry = Expiry(2027, 3, 1);
    ContractRecord future = ReferenceDbFixture::Contract(1650, "FUTIRC", "GS2028", expiry);
    future.assetToken = kAsset;
    Store(future);
    SubscriptionRecord row = Row(1, "XX", -1, expiry);
    SetFieldText(row.instrument, "FUTIRC");
    wnd->SubscribeContract(1650, row);
    Broadcast(OnlyMbp({{1650, 992500000}})); // 99.25
    ASSERT_EQ(watch[0].got.size(), 1u);
    EXPECT_NEAR(watch[0].got[0].entries.at(0).ltpYield, YieldByHand(8, 99.25, 2), 1e-4);

    // The bond itself at 98.50 runs to its own maturity: four coupons.
    wnd->SubscribeAsset(2, 1, kAsset);
    Broadcast(AssetValueMessage(kAsset, 985000000));
    ASSERT_EQ(watch[1].got.size(), 1u);
    EXPECT_NEAR(watch[1].got[0].entries.at(0).ltpYield, YieldByHand(8, 98.5, 4), 1e-4);
}

TEST_F(BcastDispatchTest, ACopyForAMarketWatchThatClosesFirstComesBack) {
    const int before = BlocksOut();
    Hand(OnlyMbp({{1500, 20000000, 16000000}})); // for market watch 1, still queued
    Hand(OnlyMbp({{1500, 20000001, 16000000}})); // joins it
    watch[0].target.DestroyHandle();             // it closes before its queue is handled
    Hand(OnlyMbp({{1500, 20000002, 16000000}})); // for a window gone
    EXPECT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == before; }, 2000));
    EXPECT_TRUE(watch[0].got.empty());
}

// The last price of each contract with an entry that a market watch was handed in its deliveries
// and what joined them.
std::map<int32_t, int32_t> BcastDispatchLastPrices(const std::vector<Receiver::Got>& got) {
    std::map<int32_t, int32_t> last;
    const auto local = [](const char* at) {
        int32_t v = 0;
        std::memcpy(&v, at, sizeof v);
        return v;
    };
    for (const Receiver::Got& g : got) {
        if (g.code != TransCode::OnlyMbpBcast) continue;
        int16_t count = 0;
        std::memcpy(&count, g.bytes.constData() + 40, 2);
        for (int i = 0; i < count; ++i) {
            const char* r = g.bytes.constData() + 42 + i * 214;
            if (FindSubscription(local(r), 1, &g.entries) >= 0) last[local(r)] = local(r + 12);
        }
        for (const CJoinedPictures::Picture& p : g.joined.pictures) {
            const auto* r = reinterpret_cast<const char*>(p.record.data());
            EXPECT_EQ(p.entries->at(p.entry).token, local(r));
            last[local(r)] = local(r + 12);
        }
    }
    return last;
}

TEST_F(BcastDispatchTest, PicturesJoinTheDeliveryAMarketWatchHasNotTakenYet) {
    // Twenty futures of market watch 1 and a spread of two of them that market watch 2 follows.
    std::map<int32_t, int32_t> fed;
    for (int32_t token = 1601; token <= 1620; ++token) {
        const int32_t expiry = Expiry(2026, 4, token - 1600);
        Contract(token, "XX", -1, expiry);
        wnd->SubscribeContract(token, Row(1, "XX", -1, expiry));
    }
    wnd->SubscribePair(2, 1601, 1602, true);
    // A burst while the market watches' thread is busy: one delivery each waits in its queue,
    // and every picture after the first joins it, the last of each contract kept.
    const int before = BlocksOut();
    for (int i = 0; i < 600; ++i) {
        const int32_t a = 1601 + i % 20;
        const int32_t b = 1601 + (i * 7 + 3) % 20;
        Hand(OnlyMbp({{a, 800000000 + i}, {1700, i}, {b, 810000000 + i, 0, 5}}));
        fed[a] = 800000000 + i;
        fed[b] = 810000000 + i;
    }
    EXPECT_EQ(BlocksOut(), before + 2); // one message copy per market watch
    wintest::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(watch[0].got.size(), 1u);
    EXPECT_EQ(watch[0].got[0].joined.pictures.size(), 20u); // 1700 has no entry
    EXPECT_EQ(BcastDispatchLastPrices(watch[0].got), fed);
    // Market watch 2 shows none of them: the pair's quotes alone, the latest of the pair.
    ASSERT_EQ(watch[1].got.size(), 1u);
    EXPECT_FALSE(watch[1].got[0].hadEntries);
    EXPECT_TRUE(watch[1].got[0].joined.pictures.empty());
    ASSERT_EQ(watch[1].got[0].joined.quotes.size(), 1u);
    EXPECT_EQ(watch[1].got[0].joined.quotes[0].spreadValue,
              int32_t(int64_t(fed[1602]) - fed[1601]));
    EXPECT_EQ(BlocksOut(), before);

    // Once the delivery was taken the next picture starts another; one of another kind in between
    // ends the joining, so that the market watch takes them in the order they came.
    Hand(OnlyMbp({{1601, 1}}));
    Hand(RoundRobin(true, {{1601, {2, 0, 0}}}));
    Hand(OnlyMbp({{1601, 3}}));
    Hand(OnlyMbp({{1602, 4}}));
    wintest::PumpUntil([] { return false; }, 50);
    std::vector<int16_t> codes;
    for (const Receiver::Got& g : watch[0].got)
        codes.push_back(g.code);
    EXPECT_EQ(codes,
              (std::vector<int16_t>{TransCode::OnlyMbpBcast, TransCode::OnlyMbpBcast,
                                    TransCode::MarketWatchRoundRobin, TransCode::OnlyMbpBcast}));
    ASSERT_EQ(watch[0].got.size(), 4u);
    EXPECT_TRUE(watch[0].got[1].joined.pictures.empty());
    ASSERT_EQ(watch[0].got[3].joined.pictures.size(), 1u);
    EXPECT_EQ(BcastDispatchLastPrices({watch[0].got[3]}),
              (std::map<int32_t, int32_t>{{1601, 3}, {1602, 4}}));
}

// A 7202 as the link hands it on: per record a token and its open interest, wire order.
QByteArray BcastDispatchTickers(const std::vector<std::pair<int32_t, int32_t>>& records) {
    QByteArray m = Message(TransCode::TickerTrade, 42 + int(records.size()) * 26);
    auto* d = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(d + 40, uint16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* r = d + 42 + i * 26;
        Wire::PutU32(r, uint32_t(records[i].first));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 14, uint32_t(records[i].second));
    }
    return m;
}

// Ticker records reach only the market watches that show one of their contracts, and while a
// market watch has not taken the delivery waiting for it, later ones join it, the latest record
// of each contract kept: a storm leaves one delivery in its queue.
TEST_F(BcastDispatchTest, TickerRecordsJoinTheDeliveryAMarketWatchHasNotTakenYet) {
    const int before = BlocksOut();
    for (int i = 0; i < 300; ++i) {
        Hand(BcastDispatchTickers({{1500, 100 + i}, {1700, i}}));
        Hand(BcastDispatchTickers({{1700, i}})); // nobody's contract: for nobody
        Hand(OnlyMbp({{1500, 20000000 + i, 16000000}}));
    }
    Hand(BcastDispatchTickers({{1600, 77}}));
    EXPECT_EQ(BlocksOut(), before + 2); // one message copy per market watch
    wintest::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(watch[0].got.size(), 1u);
    const Receiver::Got& got = watch[0].got[0];
    EXPECT_EQ(got.code, TransCode::TickerTrade);
    std::map<int32_t, int32_t> oi;
    for (const CJoinedPictures::Ticker& t : got.joined.tickers) {
        int32_t token = 0, value = 0;
        std::memcpy(&token, t.data(), 4);
        std::memcpy(&value, t.data() + 14, 4); // turned to local order
        oi[token] = value;
    }
    EXPECT_EQ(oi, (std::map<int32_t, int32_t>{{1500, 399}, {1700, 299}}));
    ASSERT_EQ(got.joined.pictures.size(), 1u); // the pictures join it too
    int32_t last = 0;
    std::memcpy(&last, got.joined.pictures[0].record.data() + 12, 4);
    EXPECT_EQ(last, 20000299);
    ASSERT_EQ(watch[1].got.size(), 1u);
    EXPECT_EQ(watch[1].got[0].code, TransCode::TickerTrade);
    EXPECT_TRUE(watch[1].got[0].joined.tickers.empty());
    EXPECT_EQ(BlocksOut(), before);
}

// The options chain hears of its underlying's price at most once per short period however many
// pictures of it come, and always of the latest.
TEST_F(BcastDispatchTest, TheChainsUnderlyingPriceIsNotPostedForEveryPicture) {
    wnd->FollowChainUnderlying(1600);
    constexpr int kPictures = 400;
    for (int i = 0; i < kPictures; ++i)
        Hand(OnlyMbp({{1600, 850000000 + i}}));
    const auto prices = [&] {
        std::vector<win::WPARAM> out;
        for (const Receiver::Got& g : chain.got)
            if (g.message == Msg::ChainUnderlyingPrice) out.push_back(g.wParam);
        return out;
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return !prices().empty() && prices().back() == 850000000 + kPictures - 1; }, 2000));
    EXPECT_LT(prices().size(), size_t(kPictures / 4));
}
