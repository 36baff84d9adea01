// The market-by-order window: intake of replies, broadcasts and status messages, and what its
// cells show.

#include "tests/depth/MboFixture.h"

#include "platform/win/MessageBox.h"

namespace {

using namespace mbotest;

class MboWindowTest : public MboFixture {};

TEST_F(MboWindowTest, ShowsTheReplyAndBlanksRowsWithoutOrders) {
    Inquire();
    MboBook b;
    b.buy[0] = {12, 100, -1}; // at the open
    b.buy[1] = {13, 200, 0};  // at the auction
    b.buy[2] = {14, 300, 744500000, 0x80, 40};
    b.sell[0] = {1, 150, 745250000, 0x40};
    ASSERT_EQ(Deliver(Message(b)), 1);
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 0, 4), "ATO");
    EXPECT_EQ(CellPair(CMBO::kBuyGrid, 0, 4), 3);
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 1, 4), "ATA");
    EXPECT_EQ(CellPair(CMBO::kBuyGrid, 1, 4), 3);
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 2, 1), "MF");
    // The minimum fill is a quantity, shown as the order quantities are.
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 2, 3).trimmed(), "40");
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 2, 2).trimmed(), "300");
    for (int row = 3; row < 5; ++row)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Cell(CMBO::kBuyGrid, row, c), "") << row << c;
    // Trader 1 first in the sell book: a star in row 0's trader cell, no other trader cell.
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 4), "*    ");
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 0, 0), "     ");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 1, 4), "");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 3), "AON");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 0), "74.5250");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 0), "RL");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 2), "USDINR");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 3), "  ");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 4), "O");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 8), "74.5000");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 11), "1.25");
    EXPECT_EQ(Cell(CMBO::kBuyTotals, 0, 0), "         600");
    EXPECT_EQ(Cell(CMBO::kSellTotals, 0, 0), "Total Sell");
    // Outside the auction book the auction grid is never written.
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 0), "");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 1), " ");

    // A broadcast with a higher best sell price: the sell side counts a rise as a fall.
    b.sell[0].price = 745500000;
    ASSERT_EQ(Deliver(Message(b, TransCode::MarketByOrderBcast)), 1);
    EXPECT_EQ(CellPair(CMBO::kSellGrid, 0, 0), 1);
}

TEST_F(MboWindowTest, AHiddenWindowDropsRepliesAndCloseViewFreesTheKey) {
    Inquire();
    mbo->hide();
    std::vector<uint8_t> rejected = Message(MboBook{});
    reinterpret_cast<MessageHeader*>(rejected.data())->errorCode = 16;
    EXPECT_EQ(Deliver(rejected), 0);
    EXPECT_EQ(Deliver(Message(MboBook{})), 0);
    EXPECT_TRUE(m_boxes->Boxes().empty());
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 2), "");

    // While a key is set the setters leave it; after CloseView they take again.
    mbo->SetToken(mbptest::kOption);
    mbo->InitBookType(2);
    EXPECT_EQ(mbo->Key().token, mbptest::kFuture);
    EXPECT_EQ(mbo->Key().bookType, 1);
    mbo->CloseView();
    EXPECT_EQ(mbo->Key().token, -1);
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 0, 2), " ");
    Inquire(mbptest::kOption, 2, 0);
    EXPECT_EQ(mbo->Key().token, mbptest::kOption);
    EXPECT_EQ(mbo->Key().bookType, 2);
}

TEST_F(MboWindowTest, TheAuctionBookShowsItsStateAndFollowsStatusMessages) {
    Inquire(kHighToken, 7, 12);
    MboBook b;
    b.token = kHighToken;
    b.bookType = 7;
    b.auctionNumber = 12;
    b.auctionStatus = 1; // 'P'
    b.side = 1;
    b.initiatorPrice = 0;
    b.initiatorQuantity = 900;
    ASSERT_EQ(Deliver(Message(b)), 1);
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 0), "AU");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 0), "12");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 1), "P");
    EXPECT_EQ(CellPair(CMBO::kAuctionGrid, 0, 1), 3);
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 2), "BUY");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 3), "ATA");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 4), "900");

    // A 6581 of the window's auction changes the status cell; another auction's does not.
    EXPECT_EQ(Deliver(AuctionStatus(13, 'X')), 1);
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 1), "P");
    EXPECT_EQ(Deliver(AuctionStatus(12, 'C')), 1);
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 1), "C");

    // A 7305 of the window's token above 32767 matches: book type 7's status at 118.
    std::vector<uint8_t> status = mbptest::StatusUpdate(kHighToken, 1);
    Wire::PutU16(status.data() + 118, 4);
    EXPECT_EQ(Deliver(status), 1);
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 4), "E");
    EXPECT_EQ(CellPair(CMBO::kSummaryGrid, 0, 4), 3);
    EXPECT_EQ(Deliver(mbptest::StatusUpdate(kHighToken + 65536, 3)), 0);
}

} // namespace
