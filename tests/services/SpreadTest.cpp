#include "localdb/MarketInfoRecords.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/SpreadQuote.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using GH = CGlobalHandler;

TEST(SpreadQuote, SyntheticPricesAndEdgesOverTheSpreadBook) {
    LegQuotePair legs;
    legs.sellPrice1 = 100;
    legs.sellQuantity1 = 5;
    legs.buyPrice1 = 98;
    legs.buyQuantity1 = 6;
    legs.buyPrice2 = 103;
    legs.buyQuantity2 = 8;
    legs.sellPrice2 = 106;
    legs.sellQuantity2 = 2;
    legs.spreadBuyPrice = 9;
    legs.spreadBuyQuantity = 4;
    legs.spreadSellPrice = 1;
    legs.spreadSellQuantity = 3;
    SpreadQuote q;
    gHandler.ComputeSpreadQuote(legs, q);
    // Buying the spread through the legs: leg 2 bid 103 for 8 less leg 1 offered 100 for 5.
    EXPECT_EQ(q.syntheticBuyPrice, 3);
    EXPECT_EQ(q.syntheticBuyQuantity, 5);
    EXPECT_EQ(q.syntheticSellPrice, 8);
    EXPECT_EQ(q.syntheticSellQuantity, 2);
    EXPECT_EQ(q.buyEdge, 2);
    EXPECT_EQ(q.buyEdgeQuantity, 3);
    EXPECT_EQ(q.sellEdge, 1);
    EXPECT_EQ(q.sellEdgeQuantity, 2);
    EXPECT_EQ(q.buyRatio, 0); // cross values are not a spread's
}

TEST(SpreadQuote, MissingLegLeavesTheOtherLegsPricesAndNoQuantity) {
    LegQuotePair legs; // leg 1 has no market by price
    legs.buyPrice2 = 103;
    legs.buyQuantity2 = 8;
    legs.sellPrice2 = 106;
    legs.sellQuantity2 = 2;
    SpreadQuote q;
    gHandler.ComputeSpreadQuote(legs, q);
    EXPECT_EQ(q.syntheticBuyPrice, 103);
    EXPECT_EQ(q.syntheticSellPrice, 106);
    EXPECT_EQ(q.syntheticBuyQuantity, 0);
    EXPECT_EQ(q.syntheticSellQuantity, 0);

    // Extreme prices do not overflow the arithmetic (a wrapped difference, never a trap).
    legs.buyPrice2 = 2147483647;
    legs.sellPrice1 = -2147483647 - 1;
    legs.spreadSellPrice = -2147483647 - 1;
    gHandler.ComputeSpreadQuote(legs, q);
    EXPECT_EQ(q.syntheticBuyPrice, -1);
}

TEST(CrossQuote, RatiosOfTheLegsWithZeroForAMissingPrice) {
    LegQuotePair legs;
    legs.buyPrice1 = 900000000;
    legs.buyQuantity1 = 4;
    legs.sellPrice1 = 910000000;
    legs.sellQuantity1 = 7;
    legs.buyPrice2 = 830000000;
    legs.buyQuantity2 = 9;
    legs.sellPrice2 = 0; // leg 2 not offered
    legs.sellQuantity2 = 0;
    legs.lastPrice1 = 905000000;
    legs.lastPrice2 = 832000000;
    SpreadQuote q;
    gHandler.ComputeCrossQuote(legs, q);
    EXPECT_EQ(q.buyRatio, 0);
    EXPECT_EQ(q.buyRatioQuantity, 0);
    EXPECT_DOUBLE_EQ(q.sellRatio, 910.0 / 830.0);
    EXPECT_EQ(q.sellRatioQuantity, 7);
    EXPECT_DOUBLE_EQ(q.lastPriceRatio, 905.0 / 832.0);
    EXPECT_EQ(q.syntheticBuyPrice, 0); // spread values are not a cross's
    legs.lastPrice2 = 0;
    gHandler.ComputeCrossQuote(legs, q);
    EXPECT_EQ(q.lastPriceRatio, 0);
}

TEST(SwapQuoteRecordFields, TurnsTheQuoteFieldsFromWireOrder) {
    char record[76] = {};
    const qsizetype fields[] = {4, 40, 44, 48, 52, 72};
    for (const qsizetype at : fields)
        qToBigEndian<quint32>(quint32(0x01020300 + at), record + at);
    qToBigEndian<quint32>(0xAABBCCDD, record + 8); // not a quote field: left as it is
    ASSERT_TRUE(gHandler.SwapQuoteRecordFields(record, sizeof record));
    for (const qsizetype at : fields) {
        quint32 value;
        std::memcpy(&value, record + at, sizeof value);
        EXPECT_EQ(value, quint32(0x01020300 + at)) << at;
    }
    EXPECT_EQ(qFromBigEndian<quint32>(record + 8), 0xAABBCCDDu);

    // Too short for the last field: nothing is touched.
    char shortRecord[75] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(gHandler.SwapQuoteRecordFields(shortRecord, sizeof shortRecord));
    EXPECT_EQ(shortRecord[4], 5);
    EXPECT_FALSE(gHandler.SwapQuoteRecordFields(nullptr, 76));
}

namespace {

// Quotes built from the legs' books and the spread's own book in the local database.
class QuoteBuildTest : public ReferenceDbFixture {
protected:
    static void Book(int32_t token, int32_t last, int32_t volume, MbpEntry buy, MbpEntry sell) {
        MktInfoRecord image{};
        image.token = token;
        image.bookType = 1;
        image.lastTradedPrice = last;
        image.volumeTradedToday = volume;
        // The depth is kept in wire order.
        image.levels[0] = {qToBigEndian(buy.quantity), qToBigEndian(buy.price), 1, 0};
        image.levels[5] = {qToBigEndian(sell.quantity), qToBigEndian(sell.price), 1, 0};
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
    ASSERT_EQ(gHandler.BuildSpreadQuote(1001, 1002, &q), 1);
    EXPECT_EQ(q.token1, 1001);
    EXPECT_EQ(q.token2, 1002);
    EXPECT_EQ(q.kind, kSpreadQuoteKind);
    EXPECT_EQ(q.lastPriceDifference, 30);
    EXPECT_EQ(q.syntheticBuyPrice, 3); // leg 2 bid 103 for 8, leg 1 offered 100 for 5
    EXPECT_EQ(q.syntheticBuyQuantity, 5);
    EXPECT_EQ(q.buyEdge, 2);
    EXPECT_EQ(q.sellEdge, 1);

    ASSERT_EQ(gHandler.BuildCrossQuote(1001, 1002, &q), 1);
    EXPECT_EQ(q.kind, kCrossQuoteKind);
    EXPECT_EQ(q.syntheticBuyPrice, 0);
    EXPECT_DOUBLE_EQ(q.buyRatio, 98.0 / 106.0);
    EXPECT_DOUBLE_EQ(q.lastPriceRatio, 1000.0 / 1030.0);

    // A leg without a book leaves the other leg's prices and no quantity.
    ASSERT_EQ(gHandler.BuildSpreadQuote(1001, 1003, &q), 1);
    EXPECT_EQ(q.syntheticBuyPrice, -100);
    EXPECT_EQ(q.syntheticBuyQuantity, 0);
    EXPECT_EQ(q.lastPriceDifference, -1000);
}

TEST_F(QuoteBuildTest, AssetTokensGiveNoQuote) {
    SpreadQuote q;
    q.kind = 99;
    for (const auto& [t1, t2] : {std::pair{1000, 1002}, {1001, 1000}, {5, 6}}) {
        EXPECT_EQ(gHandler.BuildSpreadQuote(t1, t2, &q), 0);
        EXPECT_EQ(gHandler.BuildCrossQuote(t1, t2, &q), 0);
    }
    EXPECT_EQ(q.kind, 99);
    EXPECT_EQ(gHandler.BuildSpreadQuote(1001, 1002, nullptr), 0);
}

TEST_F(QuoteBuildTest, AssetValueFromTheMarketPictureOrTheFaceValue) {
    ContractRecord c = Contract(1005, "FUTIRC", "GS2030", Expiry(2027, 1, 28));
    c.faceValue = 1000000000; // 100
    Store(c);
    double value = -1;
    // No market picture: the face value (100) serves; c = 1e7 adds 1.
    ASSERT_EQ(gHandler.ComputeAssetValue(1005, 2, &value, 3, 10000000), 1);
    EXPECT_DOUBLE_EQ(value, 2 * 3 * (100 + 1.0) + 100 * 2 * 3);
    Book(1005, 990000000, 1, {}, {}); // a last trade at 99 wins over the face value
    ASSERT_EQ(gHandler.ComputeAssetValue(1005, 1, &value, 1, 0), 1);
    EXPECT_DOUBLE_EQ(value, 99 + 99);
    EXPECT_EQ(gHandler.ComputeAssetValue(4242, 1, &value, 1, 0), 0);
}

} // namespace
