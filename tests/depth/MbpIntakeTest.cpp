// The market-by-price window's intake of replies and broadcasts and what its cells show.

#include "tests/depth/MbpFixture.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QImage>

#include <QRegularExpression>

#include <cmath>

namespace {

using namespace mbptest;

// Feeds market-by-price messages to a window and reads back the answer, the cell texts and the
// colour pairs. Before each test the window inquires about kFuture, and what arrives is judged
// against the inquiry made last. A test fills a Book, turns it into message bytes with Reply,
// Broadcast or OnlyMbp, and hands them to Deliver, where 1 goes with a book that reached the cells
// and 0 with one that did not. Messages within a test build on each other: a dropped one must
// leave the earlier cells standing, and colours come from comparison with the values shown before.
class MbpIntakeTest : public MbpFixture {
protected:
    // The window inquired on comes from the fixture, so the base SetUp has to run first.
    void SetUp() override {
        MbpFixture::SetUp();
        Inquire(mbp, kFuture, "FUTCUR");
    }
};

TEST_F(MbpIntakeTest, TakesOnlyWhatItsConversionAcceptsAndWhatIsItsOwn) {
    Book other;
    // Prices are integers in units of 1e-7: 746500000 shows as 74.6500.
    other.last = 746500000;
    Book second;
    second.token = kOption;
    Book third;
    third.token = kFuture;
    third.last = 747000000;
    const struct {
        const char* what;
        std::vector<uint8_t> message;
        win::LRESULT answer;
        // The expected text carries over from row to row. A dropped message repeats the text of
        // the row above, so a book taken by mistake would show up as its own price.
        const char* last; // C3 afterwards
    } cases[] = {
        {"a 1021 from the host", Reply(Book{}), 1, "74.5000"},
        {"a 7200 of another book type",
         [] {
             Book b;
             // Token and layout fit the inquiry and only the book type differs. If it were taken,
             // the cell would read 74.6000.
             b.bookType = 2;
             b.last = 746000000;
             return Broadcast(b);
         }(),
         0, "74.5000"},
        {"a 7200 of the window's book", Broadcast(other), 1, "74.6500"},
        {"a 7208 matching only in its third record", OnlyMbp({second, second, third}), 0,
         "74.6500"},
        {"a 7208 whose count overstates its records", OnlyMbp({third}, 2), 0, "74.6500"},
        {"a 7208 whose count is negative", OnlyMbp({third}, -2), 0, "74.6500"},
        {"a 7208 matching in its second record", OnlyMbp({second, third}), 1, "74.7000"},
        {"a short 7200",
         [] {
             std::vector<uint8_t> m = Broadcast(Book{});
             // Cutting the message to 300 bytes leaves the start of a valid broadcast for the
             // window's own book, so its length alone has to make the window refuse it.
             m.resize(300);
             return m;
         }(),
         0, "74.7000"},
    };
    // All rows go to the same window in the order of the table, and rearranging them changes the
    // texts to expect.
    for (const auto& c : cases) {
        EXPECT_EQ(Deliver(c.message), c.answer) << c.what;
        EXPECT_EQ(Text(CMBP::kGridC, 0, 3).toStdString(), c.last) << c.what;
    }
}

TEST_F(MbpIntakeTest, ALocalReplyIsReadAsItIsAndTheNextOneConverted) {
    // A local inquiry applies to the one reply that follows it. That reply is read without
    // conversion, after which HostOrder() is back at 1 and the next reply, built in the usual
    // order, is converted again. If the local setting stayed on, the second price would be read
    // with its bytes in the wrong order instead of as 74.6000.
    Inquire(mbp, kFuture, "FUTCUR", "-1", "XX", InquirySource::kLocal);
    EXPECT_EQ(Deliver(Reply(Book{}, false)), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3), QStringLiteral("74.5000"));
    EXPECT_EQ(mbp->HostOrder(), 1);
    Book next;
    next.last = 746000000;
    EXPECT_EQ(Deliver(Reply(next)), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3), QStringLiteral("74.6000"));
}

TEST_F(MbpIntakeTest, HiddenWindowsDropAndRejectionsShowTheHostsText) {
    std::vector<uint8_t> rejected = Reply(Book{});
    MessageHeader h{};
    // The header is copied out, changed and copied back, because the byte vector cannot simply be
    // treated as a MessageHeader object.
    std::memcpy(&h, rejected.data(), sizeof h);
    h.errorCode = 16388;
    std::memcpy(rejected.data(), &h, sizeof h);
    // A rejected reply answers 0 like a dropped one, but it also opens exactly one message box and
    // leaves the last price cell blank.
    EXPECT_EQ(Deliver(rejected), 0);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3).trimmed(), QString());

    // The same reply without an error code would be taken by a visible window, so being hidden is
    // the only reason for the 0 here.
    mbp->hide();
    EXPECT_EQ(Deliver(Reply(Book{})), 0);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3).trimmed(), QString());
}

TEST_F(MbpIntakeTest, UnfilledLevelsAreBlankAndTheirPricesNormal) {
    Book b;
    // A buy price of -1 is not formatted as a number: the cell reads ATO and gets colour pair 3.
    b.buy[0].price = -1;
    ASSERT_EQ(Deliver(Reply(b)), 1);
    // The book fills the first three levels, so rows 3 and 4 must be empty strings in both grids.
    // Their price cells must also keep the normal pair 0, not the colour of a change or of ATO.
    for (int row = 3; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(Text(CMBP::kBuyGrid, row, column), QString()) << row << column;
            EXPECT_EQ(Text(CMBP::kSellGrid, row, column), QString()) << row << column;
        }
        EXPECT_EQ(Pair(CMBP::kBuyGrid, row, 2), 0);
    }
    EXPECT_EQ(Text(CMBP::kBuyGrid, 0, 2), QStringLiteral("ATO"));
    EXPECT_EQ(Pair(CMBP::kBuyGrid, 0, 2), 3);
    EXPECT_EQ(Text(CMBP::kBuyGrid, 1, 2), QStringLiteral("74.4750"));
    // Quantities are padded on the left to nine characters. The two grids mirror each other: buy
    // columns run orders, quantity, price and sell columns run price, quantity, orders.
    EXPECT_EQ(Text(CMBP::kBuyGrid, 1, 1), QStringLiteral("      200"));
    EXPECT_EQ(Text(CMBP::kBuyGrid, 1, 0), QStringLiteral("3"));
    EXPECT_EQ(Text(CMBP::kSellGrid, 2, 0), QStringLiteral("74.5750"));
    EXPECT_EQ(Text(CMBP::kSellGrid, 2, 2), QStringLiteral("5"));
}

TEST_F(MbpIntakeTest, ChangesAreColouredByTheirDirection) {
    // This reply only sets the values that the following broadcasts are compared with.
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    // The first values after clearing have no predecessor.
    EXPECT_EQ(Pair(CMBP::kBuyGrid, 0, 2), 0);
    EXPECT_EQ(Pair(CMBP::kSellGrid, 0, 0), 0);
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 3), 0);
    Book up;
    // The best buy goes from 74.50 to 74.51 and the best sell from 74.525 to 74.53. Both rise, yet
    // they are coloured differently: pair 2 for the buy side and pair 1 for the sell side.
    up.buy[0].price = 745100000;
    up.sell[0].price = 745300000;
    up.last = 745500000;
    up.high = 745000000;
    ASSERT_EQ(Deliver(Broadcast(up)), 1);
    EXPECT_EQ(Pair(CMBP::kBuyGrid, 0, 2), 2);  // a rising buy price
    EXPECT_EQ(Pair(CMBP::kSellGrid, 0, 0), 1); // a rising sell price
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 3), 2);
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 1), 1);
    EXPECT_EQ(Pair(CMBP::kBuyGrid, 1, 2), 0); // unchanged
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 4), 0);   // unchanged, though 74.4 reads back inexactly
    // Starting from a copy of the previous book leaves the sell price, 74.53 to 74.52, as the only
    // change.
    Book down = up;
    down.sell[0].price = 745200000;
    ASSERT_EQ(Deliver(Broadcast(down)), 1);
    EXPECT_EQ(Pair(CMBP::kSellGrid, 0, 0), 2); // a falling sell price
}

TEST_F(MbpIntakeTest, SummaryCells) {
    Book b;
    // A zero reference would be a divisor of zero in the percentage change, so the cell is
    // expected to show 0.00 instead.
    b.reference = 0;
    b.indicator = '-';
    ASSERT_EQ(Deliver(Reply(b)), 1);
    EXPECT_EQ(Text(CMBP::kGridA, 0, 0), QStringLiteral("MBP as of  10:15:30"));
    EXPECT_EQ(Text(CMBP::kGridA, 0, 1), QStringLiteral("N"));
    EXPECT_EQ(Text(CMBP::kGridA, 0, 2), QStringLiteral("FUTCUR"));
    EXPECT_EQ(Text(CMBP::kGridA, 0, 4), QStringLiteral("  "));
    EXPECT_EQ(Text(CMBP::kGridB, 0, 1), QStringLiteral("29JAN2031"));
    EXPECT_EQ(Text(CMBP::kGridB, 0, 2), QStringLiteral("    "));
    EXPECT_EQ(Text(CMBP::kGridB, 0, 3), QStringLiteral("  "));
    EXPECT_EQ(Text(CMBP::kGridB, 0, 4), QStringLiteral("RL"));
    EXPECT_EQ(Text(CMBP::kGridC, 0, 0), QStringLiteral("O"));
    EXPECT_EQ(Text(CMBP::kGridC, 0, 4), QStringLiteral("74.4000"));
    EXPECT_EQ(Text(CMBP::kGridD, 0, 0), QStringLiteral("-"));
    EXPECT_EQ(Pair(CMBP::kGridD, 0, 0), 1);
    EXPECT_EQ(Text(CMBP::kGridD, 0, 1), QStringLiteral("0.00")); // reference price 0
    EXPECT_EQ(Text(CMBP::kGridD, 0, 3), QStringLiteral("500"));
    // 500 x multiplier 1000 at 74.45, scaled by 1e-5.
    EXPECT_EQ(Text(CMBP::kGridD, 0, 4), QStringLiteral("372.25"));
    EXPECT_EQ(Text(CMBP::kBuyTotals, 0, 1), QStringLiteral("         600"));
    EXPECT_EQ(Text(CMBP::kSellTotals, 0, 0), QStringLiteral("         750"));

    Book rising;
    rising.indicator = '+';
    rising.reference = 740000000; // 74.50 against 74.00: 0.67 %
    // Ten digits do not fit the nine-character quantity cell, which shows asterisks. The total
    // stays at 600 because it is a value of the message and not a sum over the levels.
    rising.buy[0].quantity = 1000000000;
    rising.buyFlag = 1;
    ASSERT_EQ(Deliver(OnlyMbp({rising})), 1);
    EXPECT_EQ(Text(CMBP::kGridD, 0, 0), QStringLiteral("+"));
    EXPECT_EQ(Pair(CMBP::kGridD, 0, 0), 2);
    // 0.50 / 74.00 is 0.6757 %, so the text is cut after two decimals; rounding would give 0.68.
    EXPECT_EQ(Text(CMBP::kGridD, 0, 1), QStringLiteral("0.67"));
    EXPECT_EQ(Text(CMBP::kBuyGrid, 0, 1), QStringLiteral("***"));
    EXPECT_EQ(Text(CMBP::kBuyTotals, 0, 1), QStringLiteral("*                600"));

    // A last price far from a reference of one unit: the change is held to what 32 bits hold.
    Book far;
    far.reference = 1;
    far.last = INT32_MAX;
    ASSERT_EQ(Deliver(Reply(far)), 1);
    // The change is held in hundredths of a percent, so the largest 32-bit value, 2147483647,
    // reads 21474836.47.
    EXPECT_EQ(Text(CMBP::kGridD, 0, 1), QStringLiteral("21474836.47"));
}

TEST_F(MbpIntakeTest, CarryingCostOfFuturesOnly) {
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    QByteArray expiry;
    gHandler.FormatHostDate(Expiry(2031, 1, 29), expiry);
    // The years to expiry come from the same handler and the contract's own expiry date, so the
    // expected cost needs no fixed number of years.
    const double t = gHandler.YearsToExpiry(expiry.constData());
    // Expected cost is ln(price / spot) per year, times 10000, cut to two decimals. For a ratio of
    // 1.01 and half a year, 0.00995 / 0.5 * 10000 is 199.0066, which gives 199.00.
    const auto cost = [t](double price, double spot = kSpot) {
        return QString::asprintf("%.2f",
                                 std::trunc(std::log(price / spot) / t * 10000 * 100) * 0.01);
    };
    EXPECT_EQ(Text(CMBP::kBuyTotals, 0, 0), cost(745000000));
    EXPECT_EQ(Text(CMBP::kSellTotals, 0, 1), cost(745250000));

    // A session that keeps dividends takes the contract's dividend (0.40) off the spot.
    ASSERT_EQ(gLocalDB->SetDivIrate(kFuture, 4000000, 0, kMarketCD), 0);
    // The flag belongs to the global application object, so it is set for this one delivery only.
    // The delivery is checked with EXPECT because a failing ASSERT would leave the test before the
    // flag is put back.
    gApp.m_Sessions[kMarketCD].m_nSignOnFlags[0] = 1;
    EXPECT_EQ(Deliver(Reply(Book{})), 1);
    gApp.m_Sessions[kMarketCD].m_nSignOnFlags[0] = 0;
    EXPECT_EQ(Text(CMBP::kBuyTotals, 0, 0), cost(745000000, kSpot - 4000000));
    EXPECT_EQ(Text(CMBP::kSellTotals, 0, 1), cost(745250000, kSpot - 4000000));

    const struct {
        int32_t token;
        const char* instrument;
        const char* strike;
        const char* optionType;
        const char* buyCost;
        const char* sellCost;
    } cases[] = {
        {kNoSpotFuture, "FUTCUR", "-1", "XX", "    ***", "  ***"}, // no spot: invalid
        {kOption, "OPTCUR", "74.5", "CE", " ", " "},               // options: none
        {kRateFuture, "FUTIRT", "-1", "XX", " ", " "},             // interest rate futures: none
    };
    for (const auto& c : cases) {
        // Each contract gets its own window, so no cost from an earlier row can remain in the
        // cells.
        CMBP* w = Open();
        w->ClearDisplay();
        Inquire(w, c.token, c.instrument, c.strike, c.optionType);
        Book b;
        b.token = c.token;
        ASSERT_EQ(Deliver(w, Reply(b)), 1) << c.instrument;
        EXPECT_EQ(w->Grid(CMBP::kBuyTotals)->GetItemText(0, 0), QLatin1String(c.buyCost))
            << c.token;
        EXPECT_EQ(w->Grid(CMBP::kSellTotals)->GetItemText(0, 1), QLatin1String(c.sellCost))
            << c.token;
    }
}

TEST_F(MbpIntakeTest, TheStatusCellFollowsEveryStatusChange) {
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 0), QStringLiteral("O"));
    EXPECT_EQ(Deliver(StatusUpdate(kFuture, 3)), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 0), QStringLiteral("S"));
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 0), 3);
    EXPECT_EQ(Pair(CMBP::kGridD, 0, 0), 2); // the indicator keeps its own colours
    // A status for another token answers 0 and leaves the S in place.
    EXPECT_EQ(Deliver(StatusUpdate(kOption, 1)), 0);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 0), QStringLiteral("S"));
    // A bare 56-byte message with code 6013 and the token in wire order at offset 52 is enough to
    // turn the cell back to O.
    std::vector<uint8_t> open(56);
    Header(open, 6013);
    Wire::PutU32(open.data() + 52, uint32_t(kFuture));
    EXPECT_EQ(Deliver(open), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 0), QStringLiteral("O"));
}

TEST_F(MbpIntakeTest, TheUnderlyingPriceFollowsTheAssetWindow) {
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    std::vector<uint8_t> m(56);
    Header(m, 0);
    Put(m, 40, int32_t(1));
    Put(m, 52, int32_t(745000000));
    const PooledMessage p = Pool(m, 0);
    // The handler is called directly, as this price does not come in as market data. 745000000
    // replaces the 74.4000 of the reply, and the rise gives pair 2.
    mbp->OnUnderlyingPrice(p.wParam, p.block);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 4), QStringLiteral("74.5000"));
    EXPECT_EQ(Pair(CMBP::kGridC, 0, 4), 2);
}

// A window in use is reused for the next inquiry without being closed (the treasury-bill window
// always is): the new inquiry's book is the window's, whatever the first one was.
TEST_F(MbpIntakeTest, AReusedWindowTakesTheBookOfItsNewInquiry) {
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    // The display is cleared but the view is not closed, so anything kept from the first inquiry
    // would still be there for the second.
    mbp->ClearDisplay();
    Inquire(mbp, kRateFuture, "FUTIRT", "-1", "XX", InquirySource::kHost, 2);
    Book oddLot;
    oddLot.token = kRateFuture;
    oddLot.bookType = 2;
    oddLot.last = 746000000;
    EXPECT_EQ(Deliver(Reply(oddLot)), 1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3), QStringLiteral("74.6000"));
    EXPECT_EQ(mbp->BookTypeFilter(), 2);
    DepthKit::DepthContract shown;
    // The relay's entry has to change along with the window's own filter, or the two would
    // disagree about which book belongs here.
    ASSERT_TRUE(DepthKit::Find(mbp->GetSafeHwnd(), &shown));
    EXPECT_EQ(shown.bookType, 2);
    // The first inquiry's book of the same contract no longer reaches the window.
    Book regular = oddLot;
    // Only book type and price differ from the reply just taken, so the 0 can come from nothing
    // but the type.
    regular.bookType = 1;
    regular.last = 747000000;
    EXPECT_EQ(Deliver(Broadcast(regular)), 0);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3), QStringLiteral("74.6000"));
}

TEST_F(MbpIntakeTest, TheRelayLearnsTheWindowsContract) {
    DepthKit::DepthContract shown;
    ASSERT_TRUE(DepthKit::Find(mbp->GetSafeHwnd(), &shown));
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.token, kFuture);
    EXPECT_EQ(shown.bookType, 1);
    mbp->CloseView();
    // Closing the view does not remove its entry: Find still succeeds, and the token of -1 shows
    // that no contract is attached.
    ASSERT_TRUE(DepthKit::Find(mbp->GetSafeHwnd(), &shown));
    EXPECT_EQ(shown.token, -1);
    EXPECT_FALSE(shown.visible && shown.token >= 0);
}

} // namespace

namespace {

// The run command's moving market, as the simulator sends it, shows its depth: five levels a
// side from the best buy and sell the market watch shows, each with its orders, and both totals.
TEST_F(MbpIntakeTest, TheSimulatorsMovingPictureShowsItsDepth) {
    SimWire::SimPicture p;
    p.token = kFuture;
    p.volume = 4000;
    p.ltp = p.close = p.high = p.low = 745000000;
    p.buyQty = 3000;
    // Levels step away from the best price by 25000, or 0.0025: down from 74.4975 for buys and up
    // from 74.5025 for sells.
    p.buyPrice = 744975000;
    p.sellQty = 2000;
    p.sellPrice = 745025000;
    const QByteArray bytes = SimWire::MarketPictures({p});
    std::vector<uint8_t> m(bytes.begin(), bytes.end());
    Header(m, TransCode::OnlyMbpBcast); // the header as the link converts it
    ASSERT_EQ(Deliver(m), 1);
    const char* buyPrices[] = {"74.4975", "74.4950", "74.4925", "74.4900", "74.4875"};
    const char* sellPrices[] = {"74.5025", "74.5050", "74.5075", "74.5100", "74.5125"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(Text(CMBP::kBuyGrid, row, 2), QLatin1String(buyPrices[row])) << row;
        EXPECT_EQ(Text(CMBP::kBuyGrid, row, 0), QString::number(row + 1)) << row;
        EXPECT_EQ(Text(CMBP::kSellGrid, row, 0), QLatin1String(sellPrices[row])) << row;
        EXPECT_EQ(Text(CMBP::kSellGrid, row, 2), QString::number(row + 1)) << row;
    }
    EXPECT_EQ(Text(CMBP::kBuyGrid, 0, 1).trimmed(), QStringLiteral("3000"));
    EXPECT_EQ(Text(CMBP::kSellGrid, 4, 1).trimmed(), QStringLiteral("6000"));
    // The totals fit quantities that grow by 1000 a level: 3000 + 4000 + 5000 + 6000 + 7000 is
    // 25000, and the sell side from 2000 to 6000 gives 20000.
    EXPECT_EQ(Text(CMBP::kBuyTotals, 0, 1).trimmed(), QStringLiteral("25000"));
    EXPECT_EQ(Text(CMBP::kSellTotals, 0, 0).trimmed(), QStringLiteral("20000"));
}

// The window as a dealer sees it after a reply, a broadcast that moves the best prices and a
// status change (saved under $ZOVA_GRAB_DIR when it is set).
TEST_F(MbpIntakeTest, AGrabOfTheFilledWindow) {
    mbp->resize(640, 208);
    ASSERT_EQ(Deliver(Reply(Book{})), 1);
    Book moved;
    moved.buy[0].price = 745100000;
    moved.sell[0].price = 745200000;
    // This fills the fourth sell level, which the first reply left blank.
    moved.sell[3] = {400, 746000000, 2};
    moved.last = 745200000;
    ASSERT_EQ(Deliver(OnlyMbp({moved})), 1);
    ASSERT_EQ(Deliver(StatusUpdate(kFuture, 3)), 1);
    // Pending events are handled before the grab. The picture is only checked for being there; its
    // look is left to whoever opens the saved file.
    QCoreApplication::processEvents();
    const QImage image = mbp->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "mbp-window.png");
}

} // namespace
