/*
 * Checks how two legs' best prices combine into spread differences or cross ratios, and how a raw
 * quote record is turned to host byte order. The pricing tests fill a LegQuotePair, pass it to the
 * shared gHandler and read the SpreadQuote it writes; fields left unset are relied on to be zero.
 * The record test works in place on a byte buffer and uses neither struct.
 */
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/SpreadQuote.h"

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
    // Selling through the legs takes leg 2's offer less leg 1's bid, 106 - 98 = 8, for the smaller
    // quantity, min(2, 6) = 2.
    EXPECT_EQ(q.syntheticSellPrice, 8);
    EXPECT_EQ(q.syntheticSellQuantity, 2);
    // The edge is the synthetic 3 less the spread's own offer of 1, for min(5, 3) = 3. On the
    // other side, the spread bid of 9 less the synthetic 8 gives 1, for min(4, 2) = 2.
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
    // The absent leg counts as price 0, so 103 - 0 remains; its zero quantity caps the tradable
    // size at 0.
    EXPECT_EQ(q.syntheticBuyPrice, 103);
    EXPECT_EQ(q.syntheticSellPrice, 106);
    EXPECT_EQ(q.syntheticBuyQuantity, 0);
    EXPECT_EQ(q.syntheticSellQuantity, 0);

    // Extreme prices do not overflow the arithmetic (a wrapped difference, never a trap).
    legs.buyPrice2 = 2147483647;
    legs.sellPrice1 = -2147483647 - 1;
    legs.spreadSellPrice = -2147483647 - 1;
    gHandler.ComputeSpreadQuote(legs, q);
    // 2147483647 + 2147483648 = 4294967295, which wraps to -1 in 32 bits.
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
    // Leg 1's offer over leg 2's bid, for min(7, 9) = 7.
    EXPECT_DOUBLE_EQ(q.sellRatio, 910.0 / 830.0);
    EXPECT_EQ(q.sellRatioQuantity, 7);
    EXPECT_DOUBLE_EQ(q.lastPriceRatio, 905.0 / 832.0);
    EXPECT_EQ(q.syntheticBuyPrice, 0); // spread values are not a cross's
    legs.lastPrice2 = 0;
    gHandler.ComputeCrossQuote(legs, q);
    // The reused quote held 905/832, so 0 shows the ratio is overwritten.
    EXPECT_EQ(q.lastPriceRatio, 0);
}

TEST(SwapQuoteRecordFields, TurnsTheQuoteFieldsFromWireOrder) {
    char record[76] = {};
    const qsizetype fields[] = {4, 40, 44, 48, 52, 72};
    // Adding the offset makes each value distinct, so a mix-up between fields would show.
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
