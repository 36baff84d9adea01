/*
 * Checks the spread quote, cross quote and asset value calculations of gHandlerDB against market
 * data that is first written through gLocalDB. Book stores a leg's last trade, volume and best
 * prices, and the builders find them again by token. Order matters in the asset value test, which
 * asks once before a book exists and again after, to show both sources of the price.
 */
#include "localdb/GlobalHandlerDB.h"
#include "localdb/MarketInfoRecords.h"
#include "services/MbpRecords.h"
#include "services/SpreadQuote.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Quotes built from the legs' books and the spread's own book in the local database.
class QuoteBuildTest : public ReferenceDbFixture {
protected:
    static void Book(int32_t token, int32_t last, int32_t volume, MbpEntry buy, MbpEntry sell) {
        MktInfoRecord image{};
        image.token = token;
        image.bookType = 1;
        // The last price and volume go in as given, in host byte order, unlike the depth.
        image.lastTradedPrice = last;
        image.volumeTradedToday = volume;
        // The depth is kept in wire order.
        image.levels[0] = {qToBigEndian(buy.quantity), qToBigEndian(buy.price), 1, 0};
        // The sell side starts at index 5 and the buy side at 0, so just the best level of each is
        // filled.
        image.levels[5] = {qToBigEndian(sell.quantity), qToBigEndian(sell.price), 1, 0};
        // A failed ASSERT returns from Book only; the calling test goes on without the book.
        ASSERT_EQ(gLocalDB->UpdateMktInfo(token, MktInfoBook::Key(1), &image, 1), 0);
    }
};

TEST_F(QuoteBuildTest, SpreadAndCrossQuotesFromTheStoredBooks) {
    Book(1001, 1000, 40, {6, 98, 1, 0}, {5, 100, 1, 0});
    Book(1002, 1030, 30, {8, 103, 1, 0}, {2, 106, 1, 0});
    SpreadMbpView spread{};
    spread.leg1Token = 1001;
    spread.leg2Token = 1002;
    spread.buy[0].quantity = 4;
    spread.buy[0].priceDifference = 9;
    spread.sell[0].quantity = 3;
    spread.sell[0].priceDifference = 1;
    ASSERT_EQ(gLocalDB->UpdateSpdMktInfo(1001, 1002, &spread), 0);

    SpreadQuote q;
    ASSERT_EQ(gHandlerDB.BuildSpreadQuote(1001, 1002, &q), 1);
    EXPECT_EQ(q.token1, 1001);
    EXPECT_EQ(q.token2, 1002);
    EXPECT_EQ(q.kind, kSpreadQuoteKind);
    EXPECT_EQ(q.lastPriceDifference, 30);
    EXPECT_EQ(q.syntheticBuyPrice, 3); // leg 2 bid 103 for 8, leg 1 offered 100 for 5
    EXPECT_EQ(q.syntheticBuyQuantity, 5);
    // Fits the synthetic buy 3 less the spread's own sell difference 1; sellEdge fits its buy
    // difference 9 less 106 - 98 = 8.
    EXPECT_EQ(q.buyEdge, 2);
    EXPECT_EQ(q.sellEdge, 1);

    ASSERT_EQ(gHandlerDB.BuildCrossQuote(1001, 1002, &q), 1);
    EXPECT_EQ(q.kind, kCrossQuoteKind);
    // q still held 3 from the spread quote, so the cross build has to overwrite it.
    EXPECT_EQ(q.syntheticBuyPrice, 0);
    EXPECT_DOUBLE_EQ(q.buyRatio, 98.0 / 106.0);
    EXPECT_DOUBLE_EQ(q.lastPriceRatio, 1000.0 / 1030.0);

    // A leg without a book leaves the other leg's prices and no quantity.
    ASSERT_EQ(gHandlerDB.BuildSpreadQuote(1001, 1003, &q), 1);
    // The missing bid counts as 0: 0 - 100 = -100.
    EXPECT_EQ(q.syntheticBuyPrice, -100);
    EXPECT_EQ(q.syntheticBuyQuantity, 0);
    EXPECT_EQ(q.lastPriceDifference, -1000);
}

TEST_F(QuoteBuildTest, AssetTokensGiveNoQuote) {
    SpreadQuote q;
    // A marker value: refused builds must leave the caller's quote untouched.
    q.kind = 99;
    for (const auto& [t1, t2] : {std::pair{1000, 1002}, {1001, 1000}, {5, 6}}) {
        EXPECT_EQ(gHandlerDB.BuildSpreadQuote(t1, t2, &q), 0);
        EXPECT_EQ(gHandlerDB.BuildCrossQuote(t1, t2, &q), 0);
    }
    EXPECT_EQ(q.kind, 99);
    EXPECT_EQ(gHandlerDB.BuildSpreadQuote(1001, 1002, nullptr), 0);
}

TEST_F(QuoteBuildTest, AssetValueFromTheMarketPictureOrTheFaceValue) {
    ContractRecord c = Contract(1005, "FUTIRC", "GS2030", Expiry(2027, 1, 28));
    c.faceValue = 1000000000; // 100
    Store(c);
    double value = -1;
    // No market picture: the face value (100) serves; c = 1e7 adds 1.
    ASSERT_EQ(gHandlerDB.ComputeAssetValue(1005, 2, &value, 3, 10000000), 1);
    // 6 * 101 + 600 = 1206.
    EXPECT_DOUBLE_EQ(value, 2 * 3 * (100 + 1.0) + 100 * 2 * 3);
    Book(1005, 990000000, 1, {}, {}); // a last trade at 99 wins over the face value
    ASSERT_EQ(gHandlerDB.ComputeAssetValue(1005, 1, &value, 1, 0), 1);
    EXPECT_DOUBLE_EQ(value, 99 + 99);
    EXPECT_EQ(gHandlerDB.ComputeAssetValue(4242, 1, &value, 1, 0), 0);
}

} // namespace
