// The broadcast subscription window's tables: contracts with their assets, subscriber counts,
// spread and cross-currency pairs, assets, the options chain's tokens and the rate settings.

#include "comm/BcastSubscriptionWnd.h"
#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"

#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

using SubscriptionWndUnderTest = CBcastSubscriptionWnd;

SubscriptionRecord BcastSubscriptionRow(int marketWatch, int32_t asset = 0, const char* type = "XX",
                                        int kind = 1, int fromMarketWatch = 1) {
    SubscriptionRecord r;
    r.marketKind = kind;
    std::strncpy(r.optionType, type, 2);
    r.assetToken = asset;
    r.marketWatchId = marketWatch;
    r.fromMarketWatch = fromMarketWatch;
    return r;
}

class BcastSubscriptionTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        m_wnd = std::make_unique<win::Final<SubscriptionWndUnderTest>>();
        m_wnd->CreateHandle();
    }
    void TearDown() override {
        m_wnd.reset();
        ReferenceDbFixture::TearDown();
    }
    // Sends a message the way a subscriber posts it, pooled block included.
    win::LRESULT SendBlock(uint32_t msg, win::WPARAM wParam, std::initializer_list<int32_t> words) {
        std::vector<int32_t> data(words);
        auto* block = gHandler.CopyToMessageBuffer(data.data(), int(data.size() * 4));
        return win::SendMessage(m_wnd->GetSafeHwnd(), msg, wParam,
                                reinterpret_cast<win::LPARAM>(block));
    }

    std::unique_ptr<win::Final<SubscriptionWndUnderTest>> m_wnd;
};

TEST_F(BcastSubscriptionTest, ContractsTheirAssetAndSubscriberCounts) {
    SubscriptionWndUnderTest& w = *m_wnd;
    // Two market watches subscribe one option of asset 7: one entry, a count for each.
    w.SubscribeContract(1500, BcastSubscriptionRow(1, 7, "CE"));
    w.SubscribeContract(1500, BcastSubscriptionRow(3, 7, "CE"));
    ASSERT_NE(w.FindEntry(1500, 1), nullptr);
    EXPECT_EQ(w.EntryCount(), 2u); // the contract and its asset
    const SubscriptionWndUnderTest::Counts counts = *w.SubscriberCounts(1500);
    EXPECT_EQ(counts, (SubscriptionWndUnderTest::Counts{1, 1, 0, 1, 0, 0, 0}));
    // The asset's entry: "XX", expiry and strike -1, the contract among its dependents once.
    const SubscriptionRecord* asset = w.FindEntry(7, 1);
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->optionType, "XX");
    EXPECT_EQ(asset->expiry, -1);
    EXPECT_EQ(asset->strike, -1);
    EXPECT_EQ(asset->dependents, std::vector<int32_t>{1500});
    // Another kind of the same token is an entry of its own.
    w.SubscribeContract(1500, BcastSubscriptionRow(2, 7, "CE", 2));
    EXPECT_NE(w.FindEntry(1500, 2), nullptr);
    EXPECT_EQ(w.SubscriberCounts(1500)->at(0), 2);
    EXPECT_EQ(w.FindEntry(7, 2)->dependents, std::vector<int32_t>{1500});

    // The options chain's end of a contract a market watch also shows leaves the entry.
    w.SubscribeContract(
        1600, BcastSubscriptionRow(SubscriptionWndUnderTest::kOptionChain, 0, "PE", 1, 0));
    w.SubscribeContract(1600, BcastSubscriptionRow(2, 0, "PE", 1, 1));
    w.UnsubscribeContract(1600, SubscriptionWndUnderTest::kOptionChain);
    EXPECT_NE(w.FindEntry(1600, 1), nullptr);
    // Only the chain's subscription: its end removes the entry; a market watch's never does.
    w.SubscribeContract(
        1700, BcastSubscriptionRow(SubscriptionWndUnderTest::kOptionChain, 0, "PE", 1, 0));
    w.UnsubscribeContract(1700, SubscriptionWndUnderTest::kOptionChain);
    EXPECT_EQ(w.FindEntry(1700, 1), nullptr);
    w.UnsubscribeContract(1500, 1);
    w.UnsubscribeContract(1500, 3);
    EXPECT_NE(w.FindEntry(1500, 1), nullptr);
    EXPECT_EQ(w.SubscriberCounts(1500)->at(1), 0);
    // Token 0, unknown tokens and bad subscriber indexes change nothing.
    for (const auto& [token, index] : {std::pair{0, 1}, {4242, 1}, {1500, 0}, {1500, 7}})
        w.UnsubscribeContract(token, index);
    EXPECT_EQ(w.SubscriberCounts(4242), nullptr);
}

TEST_F(BcastSubscriptionTest, SubscriptionMessagesOwnTheirRecordsAndBlocks) {
    const win::HWND hwnd = m_wnd->GetSafeHwnd();
    ASSERT_TRUE(CBcastSubscriptionWnd::PostContract(hwnd, 1234, BcastSubscriptionRow(2, 9, "PE")));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_NE(m_wnd->FindEntry(1234, 1), nullptr);
    SendBlock(Msg::SubscribeSpread, 4, {1101, 1102});
    SendBlock(Msg::SubscribeCrossCurrency, 4, {1201, 1202});
    SendBlock(Msg::SubscribeAsset, 0, {2, 1, 9});
    EXPECT_EQ(m_wnd->PairCounts(1101, 1102)->at(4), 1);
    EXPECT_EQ(m_wnd->PairsUnder("1201").size(), 1u);
    EXPECT_EQ(m_wnd->PairCounts(1201, 1202), nullptr); // a cross pair keeps no counts
    EXPECT_EQ(m_wnd->AssetSubscription(9)->at(1), 1);
    SendBlock(Msg::UnsubscribeSpread, 4, {1101, 1102});
    SendBlock(Msg::UnsubscribeCrossCurrency, 4, {1201, 1202});
    EXPECT_EQ(m_wnd->PairEntryCount(), 0u);
    // A block too short for its words changes nothing.
    SendBlock(Msg::SubscribeAsset, 0, {2, 1});
    EXPECT_EQ(m_wnd->AssetSubscription(9)->at(1), 1);
    // Every block went back to its pool.
    EXPECT_EQ(BlocksOut(), 0);
}

TEST_F(BcastSubscriptionTest, PairsAreSharedByReferenceAndReadTheirLegs) {
    MktInfoRecord leg{};
    leg.token = 1101;
    leg.bookType = 1;
    leg.lastTradedPrice = 820000000;
    leg.volumeTradedToday = 12;
    leg.levels[0] = {qToBigEndian(5), qToBigEndian(819000000), 1, 0}; // depth in wire order
    leg.levels[5] = {qToBigEndian(6), qToBigEndian(821000000), 1, 0};
    ASSERT_EQ(gLocalDB->UpdateMktInfo(1101, MktInfoBook::Key(1), &leg, 1), 0);

    SubscriptionWndUnderTest& w = *m_wnd;
    w.SubscribePair(1, 1101, 1102, true);
    w.SubscribePair(2, 1101, 1102, true);
    const std::vector<SpreadPairRecord*> pairs = w.PairsUnder("1101");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(w.PairsUnder("-1102"), pairs); // filed under the negated second token too
    const SpreadPairRecord& pair = *pairs[0];
    EXPECT_EQ(pair.references, 2);
    EXPECT_EQ(pair.creator, 1);
    EXPECT_EQ(pair.lastPrice[0], 820000000);
    EXPECT_EQ(pair.volume[0], 12);
    EXPECT_EQ(pair.buyPrice[0], 819000000);
    EXPECT_EQ(pair.sellQuantity[0], 6);
    EXPECT_EQ(pair.lastPrice[1], 0); // leg 2 has no market picture
    EXPECT_EQ(*w.PairCounts(1101, 1102), (SubscriptionWndUnderTest::Counts{5, 1, 1, 0, 0, 0, 0}));

    w.UnsubscribePair(1, 1101, 1102, true);
    EXPECT_EQ(w.PairsUnder("1101").size(), 1u);
    w.UnsubscribePair(2, 1101, 1102, true);
    EXPECT_TRUE(w.PairsUnder("1101").empty());
    EXPECT_TRUE(w.PairsUnder("-1102").empty());
    EXPECT_EQ(*w.PairCounts(1101, 1102), (SubscriptionWndUnderTest::Counts{5, 0, 0, 0, 0, 0, 0}));
    // Releasing an unknown pair or zero tokens is harmless.
    w.UnsubscribePair(1, 1101, 1102, true);
    w.SubscribePair(1, 0, 1102, true);
    EXPECT_EQ(w.PairEntryCount(), 0u);
}

TEST_F(BcastSubscriptionTest, AssetsCountPerMarketWatch) {
    SubscriptionWndUnderTest& w = *m_wnd;
    w.SubscribeAsset(1, 1, 7);
    w.SubscribeAsset(1, 0, 7); // a second row of market watch 1; the flag stays
    w.SubscribeAsset(4, 0, 7);
    w.SubscribeAsset(2, 0, 8);
    EXPECT_EQ(*w.AssetSubscription(7), (SubscriptionWndUnderTest::AssetCounts{2, 0, 0, 1, 0, 1}));
    // Outside 1..5 or 1..1000: ignored.
    for (const auto& [mw, asset] : {std::pair{0, 7}, {6, 7}, {1, 0}, {1, 1001}})
        w.SubscribeAsset(mw, 0, asset);
    EXPECT_EQ(w.AssetSubscription(1001), nullptr);
    EXPECT_EQ(w.AssetSubscription(7)->at(0), 2);
    w.UnsubscribeAsset(4, 7);
    EXPECT_NE(w.AssetSubscription(7), nullptr);
    w.DropAssets(1);
    EXPECT_EQ(w.AssetSubscription(7), nullptr);
    EXPECT_NE(w.AssetSubscription(8), nullptr);
    w.UnsubscribeAsset(2, 8);
    EXPECT_EQ(w.AssetSubscription(8), nullptr);
}

TEST_F(BcastSubscriptionTest, OptionChainTokensClearOnlyForTheirOwnToken) {
    const win::HWND hwnd = m_wnd->GetSafeHwnd();
    win::SendMessage(hwnd, Msg::ChainFollowAsset, 7, 0);
    win::SendMessage(hwnd, Msg::ChainFollowUnderlying, 1500, 0);
    EXPECT_EQ(win::SendMessage(hwnd, Msg::ChainStopAsset, 8, 0), 0);
    EXPECT_EQ(m_wnd->ChainAsset(), 7);
    EXPECT_EQ(win::SendMessage(hwnd, Msg::ChainStopAsset, 7, 0), 1);
    EXPECT_EQ(m_wnd->ChainAsset(), 0);
    EXPECT_EQ(win::SendMessage(hwnd, Msg::ChainStopUnderlying, 1501, 0), 0);
    EXPECT_EQ(win::SendMessage(hwnd, Msg::ChainStopUnderlying, 1500, 0), 1);
    EXPECT_EQ(m_wnd->ChainUnderlying(), 0);
}

TEST_F(BcastSubscriptionTest, RateSettingsFromTheUserOrTheExchange) {
    // Exchange rates: every asset's foreign rate and the exchange's domestic rate.
    AssetRecord exchange{};
    exchange.token = kDomesticRateToken;
    exchange.domesticRate = 650;
    AssetRecord usd{};
    usd.token = 7;
    usd.foreignRate = 525;
    for (const AssetRecord& a : {exchange, usd})
        Store(ComRec::ASSET, a);
    for (const char type :
         {VolIrateSetting::kModel, VolIrateSetting::kForeignRates, VolIrateSetting::kDomesticRate})
        ASSERT_EQ(gLocalDB->InitAssetVolIntRateDB(0, 0, 0, type, 0), 0);
    ASSERT_EQ(gLocalDB->InitAssetVolIntRateDB(0, 0, 0, VolIrateSetting::kAssetValues, 7), 0);
    ASSERT_EQ(gLocalDB->WriteUserAssetVolIntRateDB(0, 0, 0, VolIrateSetting::kModel, 0, 'G'), 0);
    ASSERT_EQ(gLocalDB->WriteUserAssetVolIntRateDB(0, 0, 0, VolIrateSetting::kForeignRates, 0,
                                                   VolIrateSource::kExchange),
              0);
    win::SendMessage(m_wnd->GetSafeHwnd(), Msg::ReloadRateSettings, 0, 0);
    EXPECT_EQ(m_wnd->ModelLetter(), 'G');
    EXPECT_EQ(m_wnd->ForeignRate(7), 525);
    EXPECT_EQ(m_wnd->DomesticRate(), 650);

    // The user's own: the asset list's foreign rates and the setting's domestic rate.
    ASSERT_EQ(gLocalDB->WriteUserAssetVolIntRateDB(1500, 300, 0, VolIrateSetting::kAssetValues, 7,
                                                   VolIrateSource::kNone),
              0);
    ASSERT_EQ(gLocalDB->WriteUserAssetVolIntRateDB(0, 0, 0, VolIrateSetting::kForeignRates, 0,
                                                   VolIrateSource::kCustom),
              0);
    ASSERT_EQ(gLocalDB->WriteUserAssetVolIntRateDB(0, 0, 710, VolIrateSetting::kDomesticRate, 0,
                                                   VolIrateSource::kCustom),
              0);
    m_wnd->LoadRateSettings();
    EXPECT_EQ(m_wnd->ForeignRate(7), 300);
    EXPECT_EQ(m_wnd->DomesticRate(), 710);
    EXPECT_EQ(m_wnd->ForeignRate(8), 0);
}

} // namespace
