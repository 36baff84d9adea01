// The decoding of market-by-order replies and broadcasts into a view.

#include "tests/depth/MboFixture.h"

namespace {

using namespace mbotest;

// Runs DecodeMboRecord on messages that Message builds from an MboBook, and checks the return
// value and the view it fills. The view and the host order flag are carried from one call to the
// next, so the order of the decodes matters: a later message meets what an earlier one left. The
// key decides which token, book type and auction are taken, and the fixture's local database
// decides whether the token is known.
class MboDecodeTest : public mbptest::MbpFixture {};

TEST_F(MboDecodeTest, ConvertsByTheHostOrderFlagAndReadsTheTerms) {
    MboBook b;
    b.auctionStatus = 3; // 'C'
    b.side = 2;
    b.initiatorPrice = 744000000;
    // 0xC0 is 0x80 and 0x40 together. 0x80 alone gives "MF", as on sell[0], and 0x40 alone gives
    // "AON", as on buy[1].
    b.buy[0].terms = 0xC0; // both bits: minimum fill wins
    b.buy[0].minimumFill = 40;
    b.buy[1].terms = 0x40;
    b.sell[0].terms = 0x80;
    b.sell[0].minimumFill = 25;
    MboView view;
    MboKey key{mbptest::kFuture, 1, 0};

    // A locally built reply: its summary is read as it is, its orders converted.
    int hostOrder = 0;
    // With wire false the summary stays in local order while the orders are in wire order. The
    // flag of 0 tells the decoder so, and it comes back as 1, ready for the reply from the host
    // below.
    std::vector<uint8_t> local = Message(b, TransCode::MarketByOrderReply, false);
    ASSERT_EQ(DecodeMboRecord(local, &view, &hostOrder, &key), 1);
    EXPECT_EQ(hostOrder, 1);
    const MboSummary& s = view.summary;
    EXPECT_EQ(s.lastTradedPrice, 745000000);
    EXPECT_EQ(s.percentChange, 125);
    EXPECT_EQ(s.auctionStatus, 'C');
    EXPECT_EQ(s.initiatorSide, 'S');
    EXPECT_EQ(s.initiatorPrice, 744000000);
    EXPECT_EQ(s.totalBuyQuantity, 600);
    EXPECT_EQ(s.highPrice, 746000000);
    EXPECT_STREQ(s.symbol, "USDINR");
    EXPECT_EQ(s.tradingStatus, 2);
    EXPECT_EQ(view.statusLetter, 'O');
    EXPECT_STREQ(view.shown[0].buy.terms, "MF");
    EXPECT_EQ(view.shown[0].buy.minimumFill, 40);
    EXPECT_STREQ(view.shown[1].buy.terms, "AON");
    EXPECT_EQ(view.shown[1].buy.minimumFill, 0);
    EXPECT_STREQ(view.shown[0].sell.terms, "MF");
    EXPECT_EQ(view.shown[0].sell.minimumFill, 25);
    EXPECT_EQ(view.shown[2].sell.price, 745750000);
    EXPECT_EQ(view.shown[2].sell.side, 2);
    // Row 3 holds no order, yet its side is set.
    EXPECT_EQ(view.shown[3].buy.side, 1);
    EXPECT_EQ(view.shown[3].buy.quantity, 0);

    // The next reply from the host is converted in full.
    b.last = 746000000;
    std::vector<uint8_t> host = Message(b);
    ASSERT_EQ(DecodeMboRecord(host, &view, &hostOrder, &key), 1);
    EXPECT_EQ(view.summary.lastTradedPrice, 746000000);
    EXPECT_EQ(view.summary.totalBuyQuantity, 600);
    EXPECT_EQ(view.summary.auctionStatus, 'C');
}

TEST_F(MboDecodeTest, LeavesTheViewForAnotherKeyAndClearsItForAnUnknownToken) {
    MboView view;
    int hostOrder = 1;
    MboKey key{mbptest::kFuture, 1, 0};
    std::vector<uint8_t> first = Message(MboBook{}, TransCode::MarketByOrderBcast);
    ASSERT_EQ(DecodeMboRecord(first, &view, &hostOrder, &key), 1);
    // Gives the rejected messages a last price of 1, so a decode that wrote to the view would show
    // 1 in place of 745000000.
    const auto other = [](auto change) {
        MboBook b;
        b.last = 1;
        change(b);
        return Message(b, TransCode::MarketByOrderBcast);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> message;
    } others[] = {
        {"another token", other([](MboBook& b) { b.token = mbptest::kOption; })},
        {"another book type", other([](MboBook& b) { b.bookType = 2; })},
        {"another auction", other([](MboBook& b) { b.auctionNumber = 4; })},
        {"a short broadcast",
         [] {
             std::vector<uint8_t> m = Message(MboBook{}, TransCode::MarketByOrderBcast);
             // Cuts 410 bytes to 302: enough for a reply, too few for a broadcast.
             m.resize(MboLayout::kReply);
             return m;
         }()},
        {"a short reply",
         [] {
             std::vector<uint8_t> m = Message(MboBook{});
             m.resize(MboLayout::kReply - 1);
             return m;
         }()},
    };
    for (auto c : others) {
        EXPECT_EQ(DecodeMboRecord(c.message, &view, &hostOrder, &key), 0) << c.what;
        EXPECT_EQ(view.summary.lastTradedPrice, 745000000) << c.what;
        EXPECT_EQ(view.shown[0].buy.quantity, 100) << c.what;
    }

    // A token above 32767 that the local database does not hold matches the key, then clears.
    MboBook unknown;
    unknown.token = 35001;
    // The key carries the same token, so the message passes the key check and fails at the
    // contract lookup. This suite stands on MbpFixture, which stores no contract 35001; MboFixture
    // does.
    MboKey high{35001, 1, 0};
    std::vector<uint8_t> m = Message(unknown, TransCode::MarketByOrderBcast);
    EXPECT_EQ(DecodeMboRecord(m, &view, &hostOrder, &high), 0);
    EXPECT_EQ(view.summary.lastTradedPrice, 0);
    EXPECT_EQ(view.summary.netChangeIndicator, ' ');
    EXPECT_EQ(view.shown[0].buy.quantity, 0);
    EXPECT_EQ(view.incoming[0].buy.quantity, 100); // the incoming book is not touched
}

} // namespace
