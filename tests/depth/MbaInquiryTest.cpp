// The market-by-aggregate inquiry: its six requests, and the replies and broadcasts it turns into
// five display levels a side.

#include "depth/MbaInquiry.h"
#include "services/Messages.h"
#include "tests/depth/MbpFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <bit>
#include <limits>

namespace {

using mbptest::Book;

constexpr int32_t kToken = 1001;

MbaRequestParams Params() {
    MbaRequestParams p;
    p.token = kToken;
    std::strcpy(p.symbol, "USDINR");
    p.side = 2;
    p.value = 1234500; // 12345.00
    p.quantity = 250;
    p.wap = 744500000;
    p.multiplier = 1000;
    return p;
}

// A cumulative message (1681, 1683 in reply form; 7215, 7216 in broadcast form) in wire order.
struct CumPart {
    int32_t cumulative, wap;
    double value; // hundredths
    int32_t impact, price;
};
std::vector<uint8_t> Cumulative(int16_t code, int32_t token, int16_t count, int32_t mid,
                                const std::vector<CumPart>& buy, const std::vector<CumPart>& sell) {
    const bool bcast =
        code == TransCode::AggregateBuyBcast || code == TransCode::AggregateSellBcast;
    std::vector<uint8_t> m(bcast ? 298 : 300);
    mbptest::Header(m, code);
    Wire::PutU32(m.data() + 40, uint32_t(token));
    Wire::PutU16(m.data() + (bcast ? 44 : 46), uint16_t(count));
    Wire::PutU32(m.data() + (bcast ? 54 : 56), uint32_t(mid));
    const size_t levels = bcast ? 58 : 60;
    const auto put = [&](const std::vector<CumPart>& parts, size_t side) {
        for (size_t n = 0; n < parts.size(); ++n) {
            uint8_t* p = m.data() + levels + n * 48 + side;
            const CumPart& c = parts[n];
            Wire::PutU32(p, uint32_t(c.cumulative));
            Wire::PutU32(p + 4, uint32_t(c.wap));
            const auto bits = std::bit_cast<uint64_t>(c.value);
            Wire::PutU32(p + 8, uint32_t(bits >> 32));
            Wire::PutU32(p + 12, uint32_t(bits));
            Wire::PutU32(p + 16, uint32_t(c.impact));
            Wire::PutU32(p + 20, uint32_t(c.price));
        }
    };
    put(buy, 0);
    put(sell, 24);
    return m;
}

std::vector<uint8_t> UserDefined(int16_t code, int32_t token, int16_t side, CumPart c) {
    std::vector<uint8_t> m(72);
    mbptest::Header(m, code);
    Wire::PutU32(m.data() + 40, uint32_t(token));
    Wire::PutU16(m.data() + 46, uint16_t(side));
    Wire::PutU32(m.data() + 48, uint32_t(c.cumulative));
    const auto bits = std::bit_cast<uint64_t>(c.value);
    Wire::PutU32(m.data() + 52, uint32_t(bits >> 32));
    Wire::PutU32(m.data() + 56, uint32_t(bits));
    Wire::PutU32(m.data() + 60, uint32_t(c.wap));
    Wire::PutU32(m.data() + 64, uint32_t(c.impact));
    Wire::PutU32(m.data() + 68, uint32_t(c.price));
    return m;
}

Book Depth(std::vector<mbptest::Level> buy, std::vector<mbptest::Level> sell) {
    Book b;
    b.token = kToken;
    for (int i = 0; i < 5; ++i) {
        b.buy[i] = i < int(buy.size()) ? buy[i] : mbptest::Level{};
        b.sell[i] = i < int(sell.size()) ? sell[i] : mbptest::Level{};
    }
    return b;
}

class MbaInquiryTest : public ::testing::Test {
protected:
    void SetUp() override {
        inquiry.SetPriceDecimals(4);
        // The request key as a sent request leaves it, without a network window.
        inquiry.Send(Params(), MbaView::kBestFive);
    }
    int Take(const std::vector<uint8_t>& m) {
        std::memset(table, 0, sizeof table);
        return inquiry.OnReply(m, table);
    }
    CMbaInquiry inquiry;
    MbaLevelRow table[5];
};

TEST_F(MbaInquiryTest, RequestsOfTheSixViewsCarryTheirBodiesInWireOrder) {
    struct Case {
        int view;
        const char* hex; // the whole request past its first 40 bytes, and its header's fields
        int16_t code;
    };
    const Case cases[] = {
        {MbaView::kBestFive, "000003e900010000", 1020},
        {MbaView::kStdCumQty, "000003e90001", 1680},
        {MbaView::kStdCumValue, "000003e90001", 1682},
        {MbaView::kUserCumQty,
         "000003e900010002"
         "000000fa"
         "000000000000000000000000",
         1684},
        {MbaView::kUserCumValue,
         "000003e900010002"
         "00000000"
         "4132d64400000000"
         "00000000",
         1686},
        {MbaView::kUserWap,
         "000003e900010002"
         "000000000000000000000000"
         "2c602b20",
         1688},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        uint8_t buffer[64];
        const auto request = CMbaInquiry::BuildRequest(Params(), c.view, buffer);
        const QByteArray bytes(reinterpret_cast<const char*>(request.data()),
                               qsizetype(request.size()));
        const QByteArray body = QByteArray::fromHex(c.hex);
        ASSERT_EQ(bytes.size(), 40 + body.size());
        EXPECT_EQ(bytes.mid(40).toHex(), body.toHex());
        // The header in local order: the network window turns it to wire order as it sends.
        MessageHeader header{};
        header.twoChars[0] = 'U';
        header.twoChars[1] = 'S';
        header.transCode = c.code;
        header.length = int16_t(bytes.size());
        EXPECT_EQ(bytes.left(40).toHex(),
                  QByteArray(reinterpret_cast<const char*>(&header), sizeof header).toHex());
    }
    uint8_t buffer[64];
    EXPECT_TRUE(CMbaInquiry::BuildRequest(Params(), 7, buffer).empty());
}

TEST_F(MbaInquiryTest, SendPostsTheRequestAndSetsTheKey) {
    std::vector<QByteArray> requests;
    wintest::Target network;
    network.OnMessage(Msg::SendRequest, [&](win::WPARAM w, win::LPARAM l) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
        requests.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    network.CreateHandle();
    gHandler.SetInteractiveWindow(kMarketCD, &network);
    CMbaInquiry fresh;
    EXPECT_EQ(fresh.GetToken(), -1);
    EXPECT_EQ(fresh.GetBookType(), -1);
    EXPECT_EQ(fresh.Send(Params(), MbaView::kStdCumQty), 1);
    ASSERT_TRUE(wintest::DeliverPosted());
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    EXPECT_EQ(fresh.GetToken(), kToken);
    EXPECT_EQ(fresh.GetBookType(), 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), 46);
    // No network window: nothing posted.
    EXPECT_EQ(fresh.Send(Params(), MbaView::kStdCumQty), 0);
}

TEST_F(MbaInquiryTest, BestFiveComputesCumulativeWapValueMidAndImpact) {
    // 44.1200 x 10 and 44.1300 x 30 buy; 44.1400 x 20 sell.
    ASSERT_EQ(Take(mbptest::Reply(Depth({{10, 441200000}, {30, 441300000}}, {{20, 441400000}}))),
              0);
    EXPECT_EQ(inquiry.GetBuyLevels(), 2);
    EXPECT_EQ(inquiry.GetSellLevels(), 1);
    EXPECT_EQ(table[0].buyCumQuantity, 10);
    EXPECT_EQ(table[0].buyWap, 441200000);
    EXPECT_EQ(table[1].buyCumQuantity, 40);
    EXPECT_EQ(table[1].buyWap, 441275000);
    EXPECT_STREQ(table[1].buyPriceText, "44.1300");
    // 44.12 x 10 x 1000 + 44.13 x 30 x 1000 = 1765100.
    EXPECT_EQ(table[1].buyValue, 1765100.0);
    EXPECT_EQ(table[0].sideMark, 2);
    EXPECT_EQ(table[1].sideMark, 1);
    EXPECT_EQ(table[0].midPrice, 441300000);
    // |44.1275 - 44.13| / 44.13 x 1e6 = 56.65.
    EXPECT_EQ(table[1].buyImpact, 56);
    EXPECT_EQ(table[0].sellImpact, 226);
    EXPECT_EQ(table[2].buyCumQuantity, 0);

    // One side empty: the mid price is the other side's best, the empty side's impacts 0.
    ASSERT_EQ(Take(mbptest::Reply(Depth({}, {{20, 441400000}}))), 0);
    EXPECT_EQ(table[0].midPrice, 441400000);
    EXPECT_EQ(table[0].buyImpact, 0);
    EXPECT_EQ(table[0].sellImpact, 0);
    EXPECT_EQ(inquiry.GetBuyLevels(), 0);

    // No level at all: zeros.
    ASSERT_EQ(Take(mbptest::Reply(Depth({}, {}))), 0);
    EXPECT_EQ(table[0].midPrice, 0);
    EXPECT_EQ(inquiry.GetSellLevels(), 0);

    // A buy level 1 of quantity 0 ends the side.
    ASSERT_EQ(Take(mbptest::Reply(Depth({{10, 441200000}, {0, 441100000}, {5, 441000000}}, {}))),
              0);
    EXPECT_EQ(inquiry.GetBuyLevels(), 1);
    EXPECT_EQ(table[2].buyCumQuantity, 0);
}

TEST_F(MbaInquiryTest, WapAndMidPriceOfOnePriceAreThatPrice) {
    // Prices a double holds just under their value (2.01 as 2.00999...).
    for (const int32_t price : {20100000, 41000000, 82000000, 700700000, 441300000}) {
        SCOPED_TRACE(price);
        ASSERT_EQ(Take(mbptest::Reply(Depth({{3, price}}, {{7, price}}))), 0);
        EXPECT_EQ(table[0].buyWap, price);
        EXPECT_EQ(table[0].sellWap, price);
        EXPECT_EQ(table[0].midPrice, price);
    }
}

TEST_F(MbaInquiryTest, CumulativeValueOfALargeLotIsExact) {
    MbaRequestParams p = Params();
    p.multiplier = 100000;
    inquiry.Send(p, MbaView::kBestFive);
    // 100000 x 50000 overflows 32 bits; the value is 50.0000 x 5e9 = 2.5e11.
    ASSERT_EQ(Take(mbptest::Reply(Depth({{50000, 500000000}}, {}))), 0);
    EXPECT_EQ(table[0].buyValue, 250000000000.0);
}

TEST_F(MbaInquiryTest, ExtremeHostFiguresAreHeldOrRefusedNeverWrapped) {
    constexpr int32_t kMax = INT32_MAX;
    const double kHuge = 1e300;
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        int taken;          // OnReply's answer
        int32_t wap = 0;    // of buy level 1 when taken
        int32_t impact = 0; // of buy level 2 when taken
    };
    const Case cases[] = {
        // The largest price rounds up past the largest unit count: held to it.
        {"price", mbptest::Reply(Depth({{10, kMax}, {10, kMax}}, {})), 0, kMax, 0},
        // A best bid of one unit and the next level far away: an impact past 32 bits is held.
        {"impact", mbptest::Reply(Depth({{10, 1}, {10, 100000000}}, {})), 0, 0, kMax},
        // Quantities that add up past what a level shows, and values no cell can hold, refuse
        // the message.
        {"quantities", mbptest::Reply(Depth({{kMax, 441200000}, {kMax, 441100000}}, {})), -1},
        {"cumulative value",
         Cumulative(TransCode::AggregateStdCumValueReply, kToken, 1, 1, {{10, 1, kHuge, 1, 1}}, {}),
         -1},
        {"cumulative NaN",
         Cumulative(TransCode::AggregateBuyBcast, kToken, 1, 1, {{10, 1, kNaN, 1, 1}}, {}), -1},
        {"user value",
         UserDefined(TransCode::AggregateUserCumValueReply, kToken, 1, {10, 1, -kHuge, 1, 1}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Take(c.message), c.taken);
        if (c.taken != 0) continue;
        EXPECT_EQ(table[0].buyWap, c.wap);
        EXPECT_EQ(table[1].buyImpact, c.impact);
    }
}

TEST_F(MbaInquiryTest, OnlyMbpBroadcastTakesTheRecordOfTheKey) {
    Book other = Depth({{10, 441200000}}, {});
    other.token = 2002;
    const Book mine = Depth({{7, 441000000}}, {{3, 441500000}});
    ASSERT_EQ(Take(mbptest::OnlyMbp({other, mine})), 0);
    EXPECT_EQ(table[0].buyCumQuantity, 7);
    EXPECT_EQ(table[0].sellCumQuantity, 3);
    EXPECT_EQ(Take(mbptest::OnlyMbp({other})), -1);
    EXPECT_EQ(inquiry.GetBuyLevels(), 0);
    // A count that does not fit the message is refused unread.
    EXPECT_EQ(Take(mbptest::OnlyMbp({mine}, 3)), -1);
}

TEST_F(MbaInquiryTest, CumulativeMessagesAreConvertedAndHeldToFiveLevels) {
    const std::vector<CumPart> five = {{10, 441200000, 44120050, 12, 441200000},
                                       {20, 441150000, 88230000, 23, 441100000},
                                       {30, 1, 1, 1, 1},
                                       {40, 1, 1, 1, 1},
                                       {50, 1, 1, 1, 1}};
    for (int16_t code : {TransCode::AggregateStdCumQtyReply, TransCode::AggregateStdCumValueReply,
                         TransCode::AggregateBuyBcast, TransCode::AggregateSellBcast}) {
        SCOPED_TRACE(code);
        // A count of 9 reads five levels; the sell side stops at its first empty part.
        ASSERT_EQ(
            Take(Cumulative(code, kToken, 9, 441250000, five, {{5, 441300000, 0, 0, 441300000}})),
            0);
        EXPECT_EQ(inquiry.GetBuyLevels(), 5);
        EXPECT_EQ(inquiry.GetSellLevels(), 1);
        EXPECT_EQ(table[0].midPrice, 441250000);
        EXPECT_EQ(table[1].buyWap, 441150000);
        EXPECT_EQ(table[0].buyValue, 441201.0); // 441200.50 rounds half up
        EXPECT_EQ(table[1].buyImpact, 23);
        EXPECT_STREQ(table[1].buyPriceText, "44.1100");
        EXPECT_EQ(table[4].buyCumQuantity, 50);
        EXPECT_EQ(table[1].sellCumQuantity, 0);
        // Another contract, or a message cut short, is refused.
        EXPECT_EQ(Take(Cumulative(code, 2002, 5, 1, five, {})), -1);
        std::vector<uint8_t> cut = Cumulative(code, kToken, 5, 1, five, {});
        cut.resize(cut.size() - 1);
        EXPECT_EQ(Take(cut), -1);
    }
}

TEST_F(MbaInquiryTest, UserDefinedReplyFillsRowZeroOfItsSide) {
    ASSERT_EQ(Take(UserDefined(TransCode::AggregateUserCumQtyReply, kToken, 1,
                               {250, 441250000, 1103125049, 57, 441300000})),
              0);
    EXPECT_EQ(table[0].sideMark, 1);
    EXPECT_EQ(table[0].buyCumQuantity, 250);
    EXPECT_EQ(table[0].buyValue, 11031250.0);
    EXPECT_EQ(inquiry.GetBuyLevels(), 1);
    // Side 2 with no quantity: the sell figures and the mark only.
    ASSERT_EQ(
        Take(UserDefined(TransCode::AggregateUserWapReply, kToken, 2, {0, 441250000, 0, 0, 0})), 0);
    EXPECT_EQ(table[0].sideMark, 2);
    EXPECT_EQ(table[0].sellWap, 441250000);
    EXPECT_EQ(inquiry.GetSellLevels(), 0);
    std::vector<uint8_t> cut = UserDefined(TransCode::AggregateUserCumValueReply, kToken, 1, {});
    cut.resize(71);
    EXPECT_EQ(Take(cut), -1);
    // A code it does not read is left alone.
    std::vector<uint8_t> other(40);
    mbptest::Header(other, TransCode::MarketByOrderReply);
    EXPECT_EQ(Take(other), 0);
}

} // namespace
