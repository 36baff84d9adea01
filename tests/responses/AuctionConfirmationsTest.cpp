// The answers about auction-book orders: golden lines of every operation, the records they leave
// in the auction book's table (never the regular one), the freeze's order line, and messages too
// short for their layout, which change nothing.

#include "localdb/RecordTypes.h"
#include "responses/CodeTexts.h"
#include "tests/responses/ConfirmationFixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace OrderTerms;

// The fixture's helpers take this table as an argument. Without it, All() reads the regular books'
// table, which is how a test tells the two apart.
constexpr int32_t kAuctionTable = IdvRec::AUCTION_ORDER_TRADE;

// A test builds a wire message with Auction(), runs it through Text(), and then checks the lines
// it got back or, through AuctionChain(), CurrentAuction() and Image(), the records the answer
// left in the auction table.
class AuctionConfirmationsTest : public ConfirmationFixture {
protected:
    void SetUp() override {
        // Error 16273 gets a text here, so that a rejection carrying it can print "not found." as
        // its third line.
        ConfirmationFixture::SetUp();
        m_errors.Add(std::initializer_list<CodeText>{{16273, "not found."}});
    }

    // An order of the auction book; its auction number (18) travels in the low 16 bits of the
    // good-till field.
    static OrderMessage Auction(int16_t code, double number = 1234) {
        OrderMessage m = OrderMsg(code, number);
        // Book type 7 is what makes the order an auction order; the records the tests store by
        // hand carry the same 7.
        m.iBookType = ToWire(int16_t(7));
        // The low half, 0x0012, is the 18 of "Auc No. 18". The high half holds 3, which appears in
        // none of the expected texts.
        m.lGoodTill = ToWire(int32_t(0x00030012));
        return m;
    }

    // Takes raw bytes so that a test can also pass a message cut short. The line count starts at 2
    // before the call, so a formatter that gives up early leaves exactly that value behind.
    // Format() works on a copy, which lets a test send the same message again.
    MessageRecord Text(HostTxOp op, const QByteArray& message) {
        MessageRecord r{};
        r.lineCount = 2;
        QByteArray bytes = message;
        m_host.Format(op, bytes, r, {&m_errors, &m_names});
        return r;
    }
    MessageRecord Text(HostTxOp op, const OrderMessage& m) { return Text(op, Bytes(m)); }

    // The current record of an auction order; kind -1 when it has none.
    static OrderTradeRecord CurrentAuction(double number) {
        // The return value of the lookup is not checked: the -1 set beforehand is what a caller
        // sees when no current record was found.
        OrderTradeRecord r{};
        r.iOrderTradeStatus = -1;
        const OrderTradeIndexB key = CurrentOrderKey(number);
        gLocalDB->GetAuctionOrdTrdByIndexB(&key, &r, kSlot);
        return r;
    }
    static void StoreAuction(const OrderTradeRecord& r) {
        ReferenceDbFixture::Store(kAuctionTable, r, kSlot);
    }
    // The pairs are the record's kind and its latest status. {{1, 0}, {5, 1}} reads as the entered
    // order, now superseded, beside a cancellation that is the current record.
    static std::vector<State> AuctionChain(double number) { return Chain(number, kAuctionTable); }

    // Format() gets both by pointer: the first turns the header's error code into a text, the
    // second the message's reason code.
    CodeTexts m_errors, m_names;
};

// The golden lines are compared character by character, so the runs of blanks count. "GS" stands
// for the series, and no expiry date follows it.
const std::string kLine1 = "ORDER 1234   O U  BUY  100  FUTCUR USDINR     GS  A   ";
// The cancellation texts show no open/close letters.
const std::string kCancelLine1 = "ORDER 1234    BUY  100  FUTCUR USDINR     GS  A   ";
// The second line up to its closing word, with the blank before that word included; a case appends
// its own ending. The 55 is the dealer number, as the "For 77" of another dealer's order shows
// further down.
const std::string kDetails = "\t\tat 74.5000 DAY For 55   M0001 Auc No. 18 ";

} // namespace

// A row of the table starts from a fresh auction order, applies one change and gives the complete
// text expected. The formatter is chosen by the operation, while the code goes into the message
// header.
TEST_F(AuctionConfirmationsTest, AuctionTextsReadAsTheDealerExpects) {
    struct Case {
        const char* name;
        HostTxOp op;
        int16_t code;
        std::function<void(OrderMessage&)> change;
        // An empty third line means the answer has two lines; the line count expected below is
        // derived from that.
        std::string line1, line2, line3 = {};
    } cases[] = {
        {"confirmed", HostTxOp::FormatAuctionOrderConfirmation, 2073, [](OrderMessage&) {}, kLine1,
         kDetails + "CONFIRMED\t"},
        {"requested without a price: ATA", HostTxOp::FormatAuctionOrderRequested, 2005,
         [](OrderMessage& m) { m.lPrice = 0; }, kLine1,
         "\t\tATA  DAY For 55   M0001 Auc No. 18 REQUESTED\t"},
        {"a sell order without a duration: no good-till value",
         HostTxOp::FormatAuctionOrderRequested, 2005,
         [](OrderMessage& m) {
             m.iBuySell = ToWire(int16_t(2));
             // With no duration bit set the word DAY disappears together with its blank, so "For
             // 55" follows the price directly.
             m.terms[0] = 0;
         },
         "ORDER 1234   O U  SELL  100  FUTCUR USDINR     GS  A   ",
         "\t\tat 74.5000 For 55   M0001 Auc No. 18 REQUESTED\t"},
        {"the auction number is the good-till field's low half, signed",
         HostTxOp::FormatAuctionOrderRequested, 2005,
         [](OrderMessage& m) {
             // The low half is 0xFFFE, which is 65534 unsigned but -2 as a signed 16-bit number;
             // the 7 in the high half is dropped.
             m.lGoodTill = ToWire(int32_t(0x0007FFFE));
             m.terms[0] = kGtc;
         },
         kLine1, "\t\tat 74.5000 GTC For 55   M0001 Auc No. -2 REQUESTED\t"},
        {"cancel requested", HostTxOp::FormatAuctionCancelRequested, 2044, [](OrderMessage&) {},
         kCancelLine1, kDetails + "Auction Cancel REQUESTED\t"},
        {"cancelled", HostTxOp::FormatAuctionCancelled, 2077, [](OrderMessage&) {}, kCancelLine1,
         kDetails + "Auction Cancelled\t"},
        {"cancelled by the system for OI: still the system's sentence",
         HostTxOp::FormatAuctionSystemCancellation, 9002,
         [](OrderMessage& m) { m.header.errorCode = 16796; }, kLine1,
         kDetails + "Order Cancelled By System.\t"},
        {"cancelled by the exchange", HostTxOp::FormatAuctionOrderCancellation, 2075,
         [](OrderMessage& m) { m.cModifier = 'C'; }, kLine1,
         kDetails + "Order Cancelled by Exchange.\t"},
        {"out of the execution range: no sentence of its own",
         HostTxOp::FormatAuctionOrderCancellation, 2075,
         [](OrderMessage& m) { m.header.errorCode = 17070; }, kLine1,
         kDetails + "Order Cancelled By Trader.\t"},
        {"an IOC order's cancellation: no word", HostTxOp::FormatAuctionOrderCancellation, 2075,
         [](OrderMessage& m) { m.terms[0] = kIoc; }, kLine1,
         "\t\tat 74.5000 IOC For 55   M0001 Auc No. 18 \t"},
        {"cancellation requested: the quantity remaining",
         HostTxOp::FormatAuctionCancellationRequested, 2071,
         [](OrderMessage& m) { m.lTotalVolRemaining = ToWire(int32_t(40)); },
         "ORDER 1234   O U  BUY  40  FUTCUR USDINR     GS  A   ", kDetails + "CAN REQUESTED\t"},
        {"cancellation rejected", HostTxOp::FormatAuctionCancelRejection, 2072,
         [](OrderMessage& m) { m.header.errorCode = 16273; }, kLine1,
         kDetails + "request rejected - ", "\t\tnot found. \t"},
        {"quick cancellation closing the order", HostTxOp::FormatAuctionQuickCancelResult, 2231,
         [](OrderMessage& m) {
             // Header fields are set in host order, without ToWire(), unlike the fields of the
             // message body. With 16677 the third line quotes the quantity remaining, here 12,
             // while the first line still shows the full 100.
             m.header.errorCode = 16677;
             m.lTotalVolRemaining = ToWire(int32_t(12));
         },
         kLine1, kDetails + "CAN\trequest rejected",
         "\t\tOrder Quantity 12 cancelled by the system. \t"},
        {"a client's order with remarks", HostTxOp::FormatAuctionOrderConfirmation, 2073,
         [](OrderMessage& m) {
             // Client kind 1 brings "CLI" and the account into the line, and the remarks follow
             // after "Re:". Both stand between the auction number and the closing word.
             m.iProClient = ToWire(int16_t(1));
             Put(m.cAccount, "ACC77");
             Put(m.cRemarks, "HEDGE");
         },
         kLine1, kDetails + "For CLI ACC77 Re:HEDGE CONFIRMED\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no change leaks into the next one.
        OrderMessage m = Auction(c.code);
        c.change(m);
        const MessageRecord r = Text(c.op, m);
        EXPECT_EQ(Line(r, 0), c.line1);
        EXPECT_EQ(Line(r, 1), c.line2);
        EXPECT_EQ(Line(r, 2), c.line3);
        EXPECT_EQ(r.lineCount, c.line3.empty() ? 2 : 3);
        EXPECT_STREQ(r.series, "GS");
        // An auction order's record carries -1 for the expiry. The freeze, tested below, leaves 0
        // there instead.
        EXPECT_EQ(r.expiry, -1);
        EXPECT_STREQ(r.category, "ORD");
    }
}

// Crosses ten operations with six error codes on one oversized order and checks bounds rather than
// wording: one to four lines, at most 150 characters in each, and nothing in the lines beyond the
// count.
TEST_F(AuctionConfirmationsTest, EveryTextStaysWithinItsSlotsAndItsLineCount) {
    // The longest order the family can meet: an option contract, every extra, a client account,
    // another participant, full remarks, and a rejection's long reason.
    static const std::string longError(140, 'e'), longName(140, 'n');
    // The 140-character reason is reached through error 16616, one of the codes of the loop below;
    // the equally long name is reached through reason code 17, set on the message further down.
    m_errors.Add(std::initializer_list<CodeText>{{16616, longError.c_str()}});
    m_names.Add(std::initializer_list<CodeText>{{17, longName.c_str()}});
    // Code 0 is a placeholder that the loop overwrites. The thirteen-digit order number is still
    // exact in a double, which holds whole numbers up to 2^53.
    OrderMessage m = Auction(0, 9876543210987.0);
    PutContract(m.contract, "EURINRXXXX", 0, 1234567890, "CE");
    m.terms[0] = kIoc | kAllOrNone;
    m.terms[1] = kMinimumFill;
    m.lMinFillQty = ToWire(int32_t(999999999));
    m.lDisclosedVol = ToWire(int32_t(999999999));
    m.lVolume = ToWire(int32_t(999999999));
    m.lTotalVolRemaining = ToWire(int32_t(5));
    m.cOrderFlags = OrderFlags::kBoc | OrderFlags::kCol;
    m.iProClient = ToWire(int16_t(1));
    // Ten characters fill the account field completely, as twelve do for the participant, so
    // neither leaves room for a terminating zero.
    Put(m.cAccount, "ACCOUNT123");
    Put(m.cParticipant, "PARTICIPANT1");
    Put(m.cRemarks, std::string(24, 'r').c_str());
    m.iReasonCode = ToWire(int16_t(17));
    const struct {
        HostTxOp op;
        int16_t code;
    } ops[] = {{HostTxOp::FormatAuctionOrderRequested, 2005},
               {HostTxOp::FormatAuctionCancelRequested, 2044},
               {HostTxOp::FormatAuctionCancelled, 2077},
               {HostTxOp::FormatAuctionQuickCancelResult, 2231},
               {HostTxOp::FormatAuctionOrderConfirmation, 2073},
               {HostTxOp::FormatAuctionSystemCancellation, 9002},
               {HostTxOp::FormatAuctionOrderCancellation, 2075},
               {HostTxOp::FormatAuctionCancelRejection, 2072},
               {HostTxOp::FormatAuctionCancellationRequested, 2071},
               {HostTxOp::FormatFreeze, 2170}};
    for (const auto& [op, code] : ops) {
        for (const int16_t error : {0, 16616, 16273, 16387, 16677, 16675}) {
            SCOPED_TRACE(testing::Message() << code << " error " << error);
            // Only the header changes between rounds. The rest of the message can be reused
            // because Text() formats a copy of its bytes.
            m.header.transCode = code;
            m.header.errorCode = error;
            const MessageRecord r = Text(op, m);
            ASSERT_GE(r.lineCount, 1);
            ASSERT_LE(r.lineCount, 4);
            for (int i = 0; i < MessageRecord::kLines; ++i) {
                // strnlen stops at the end of the slot, so a line that lost its terminating zero
                // is reported as too long instead of being read past its end.
                EXPECT_LE(strnlen(r.lines[i], sizeof r.lines[i]), 150u);
                if (i >= r.lineCount) {
                    // Text left beyond the line count would mean that the count and the lines
                    // disagree.
                    EXPECT_STREQ(r.lines[i], "") << "line " << i + 1;
                }
            }
        }
    }
}

// Follows five orders through the answers that change them. Orders 2 to 5 are stored by hand
// first; order 1 comes into being through its own confirmation.
TEST_F(AuctionConfirmationsTest, AnswersLeaveTheirRecordsInTheAuctionBook) {
    // A confirmation of an order the dealer entered for another: the logged-on user stands as
    // its dealer; the auction's series, expiry and number are kept.
    OrderMessage confirmed = Auction(2073, 1);
    // The message names dealer 77, yet the stored record must carry kUser.
    confirmed.lTraderId = ToWire(int32_t(77));
    Text(HostTxOp::FormatAuctionOrderConfirmation, confirmed);
    EXPECT_EQ(AuctionChain(1), (std::vector<State>{{1, 1}}));
    const OrderTradeRecord order = CurrentAuction(1);
    EXPECT_EQ(order.iTraderNum, kUser);
    EXPECT_STREQ(order.cSeries, "GS");
    EXPECT_EQ(order.lExpiryDate, -1);
    EXPECT_EQ(order.iAuctionNumber, 18);
    EXPECT_TRUE(All().empty()); // nothing in the regular books' table

    // Puts a current auction order of the logged-on user into the table, as the state the next
    // answer meets.
    const auto stored = [](double number, int16_t kind) {
        OrderTradeRecord r = Order(number, kind, LatestStatus::kCurrent);
        r.iBookType = 7;
        r.iTraderNum = kUser;
        StoreAuction(r);
    };
    stored(2, OrderKind::kEntered);
    Text(HostTxOp::FormatAuctionOrderCancellation, Auction(2075, 2));
    EXPECT_EQ(AuctionChain(2), (std::vector<State>{{1, 0}, {5, 1}}));
    EXPECT_STREQ(CurrentAuction(2).cActivity, "OC");

    stored(3, OrderKind::kEntered);
    Text(HostTxOp::FormatAuctionCancelRejection, Auction(2072, 3));
    // The rejection goes in as a superseded record of kind 6, and the order itself stays current
    // with kind 1.
    EXPECT_EQ(AuctionChain(3), (std::vector<State>{{6, 0}, {1, 1}}));

    // The system's cancellation of another dealer's order is stored.
    stored(4, OrderKind::kPartlyTraded);
    OrderMessage others = Auction(9002, 4);
    others.lTraderId = ToWire(int32_t(77));
    Text(HostTxOp::FormatAuctionSystemCancellation, others);
    EXPECT_EQ(AuctionChain(4), (std::vector<State>{{3, 0}, {5, 1}}));

    stored(5, OrderKind::kPartlyTraded);
    OrderMessage quick = Auction(2231, 5);
    // 16677 says the host closed the order. The partly traded kind 3 is then gone from the chain:
    // both records have kind 6, and one of them is current.
    quick.header.errorCode = 16677;
    Text(HostTxOp::FormatAuctionQuickCancelResult, quick);
    EXPECT_EQ(AuctionChain(5), (std::vector<State>{{6, 0}, {6, 1}}));
    EXPECT_EQ(CurrentAuction(5).iTraderNum, kUser);

    // Each answer again (the message area's download replays them) changes nothing.
    const QByteArray before = Image(kAuctionTable);
    Text(HostTxOp::FormatAuctionOrderConfirmation, confirmed);
    Text(HostTxOp::FormatAuctionOrderCancellation, Auction(2075, 2));
    Text(HostTxOp::FormatAuctionCancelRejection, Auction(2072, 3));
    Text(HostTxOp::FormatAuctionSystemCancellation, others);
    EXPECT_EQ(Image(kAuctionTable), before);
    for (const OrderTradeRecord& r : All(kAuctionTable))
        EXPECT_NE(r.iLatestStatus, LatestStatus::kTrade);
    EXPECT_TRUE(All().empty());
}

TEST_F(AuctionConfirmationsTest, AnAuctionCancellationIsStoredForTheDealersOwnOrdersOnly) {
    const auto stored = [](double number, int16_t side) {
        OrderTradeRecord r = Order(number, OrderKind::kEntered, LatestStatus::kCurrent, side);
        r.iBookType = 7;
        r.iTraderNum = kUser;
        // A recognizable value: the checks below can tell a sort price that was kept (77) from one
        // that was replaced by the flag word or by 0.
        r.lSortPrice = 77;
        StoreAuction(r);
    };
    // A buy order's cancellation carries the flag word; a sell order's does not.
    stored(1, 1);
    Text(HostTxOp::FormatAuctionCancelled, Auction(2077, 1));
    EXPECT_EQ(AuctionChain(1), (std::vector<State>{{1, 0}, {5, 1}}));
    // The field is signed, so it is compared as unsigned; read as a signed number, 0x80000001
    // would be -2147483647.
    EXPECT_EQ(uint32_t(CurrentAuction(1).lSortPrice), 0x80000001u);
    for (const OrderTradeRecord& r : All(kAuctionTable)) {
        if (r.iLatestStatus == LatestStatus::kSuperseded) {
            EXPECT_EQ(r.lSortPrice, 77); // the superseded record keeps its own
        }
    }
    stored(2, 2);
    OrderMessage sell = Auction(2077, 2);
    sell.iBuySell = ToWire(int16_t(2));
    Text(HostTxOp::FormatAuctionCancelled, sell);
    // The sell order was also stored with 77, so the 0 shows that its cancellation does not take
    // over the sort price of the record it supersedes.
    EXPECT_EQ(CurrentAuction(2).lSortPrice, 0);

    // Again: nothing changes.
    QByteArray before = Image(kAuctionTable);
    Text(HostTxOp::FormatAuctionCancelled, Auction(2077, 1));
    EXPECT_EQ(Image(kAuctionTable), before);

    // Another dealer's order: the text, no record, even for a user of class 3.
    m_session.restrictionClass = 3;
    stored(3, 1);
    OrderMessage others = Auction(2077, 3);
    others.lTraderId = ToWire(int32_t(77));
    const MessageRecord r = Text(HostTxOp::FormatAuctionCancelled, others);
    EXPECT_EQ(Line(r, 1), "\t\tat 74.5000 DAY For 77   M0001 Auc No. 18 Auction Cancelled\t");
    EXPECT_EQ(AuctionChain(3), (std::vector<State>{{1, 1}}));

    // A cancellation that the host says closed the order: the stored order is closed without
    // quantity, and the cancellation stays the order's one current record.
    for (const int16_t error : {16480, 16481}) {
        SCOPED_TRACE(error);
        // The error code doubles as the order number, which keeps these two orders apart from each
        // other and from orders 1 to 3 in the same table.
        const double number = error;
        stored(number, 1);
        OrderMessage closing = Auction(2077, number);
        closing.header.errorCode = error;
        Text(HostTxOp::FormatAuctionCancelled, closing);
        // The stored order changes its own kind from 1 to 5 here. After a plain cancellation it
        // stays 1 and is merely superseded.
        EXPECT_EQ(AuctionChain(number), (std::vector<State>{{5, 0}, {5, 1}}));
        for (const OrderTradeRecord& rec : All(kAuctionTable)) {
            // The table still holds the superseded record of order 1, whose sort price is rightly
            // 77, so records of other numbers are skipped.
            if (rec.dOrderNumber != number || rec.iLatestStatus != LatestStatus::kSuperseded)
                continue;
            EXPECT_EQ(rec.lVolume, 0);
            EXPECT_EQ(rec.lSortPrice, 0);
        }
    }
}

// The freeze uses the same operation for both books, so the book type in the message decides that
// no expiry is printed.
TEST_F(AuctionConfirmationsTest, AnAuctionOrdersFreezeShowsNoExpiry) {
    OrderMessage m = Auction(2170);
    // The line quotes this remaining quantity, 500, and not the order's volume of 100.
    m.lTotalVolRemaining = ToWire(int32_t(500));
    MessageRecord r = Text(HostTxOp::FormatFreeze, m);
    EXPECT_EQ(Line(r, 0), "ORDER 1234    BUY 500 FUTCUR USDINR A at 74.5000 \t");
    EXPECT_EQ(Line(r, 1), "\t\thas caused a Quantity Freeze  awaiting Exchange action \t");
    // Expiry, strike and option type stay at their empty values, though the symbol is filled in.
    EXPECT_EQ(r.expiry, 0);
    EXPECT_EQ(r.strike, 0);
    EXPECT_STREQ(r.optionType, "");
    EXPECT_STREQ(r.symbol, "USDINR");
    EXPECT_STREQ(r.category, "VFZ");
    EXPECT_EQ(r.lineCount, 2);
}

TEST_F(AuctionConfirmationsTest, AMessageTooShortForItsLayoutChangesNothing) {
    // The stored order has the number that nine of the ten messages carry, so an answer that acted
    // on a short message would have a record to change.
    OrderTradeRecord held = Order(1234, OrderKind::kEntered, LatestStatus::kCurrent);
    held.iBookType = 7;
    held.iTraderNum = kUser;
    StoreAuction(held);
    const QByteArray before = Image(kAuctionTable);
    const struct {
        HostTxOp op;
        int16_t code;
    } ops[] = {{HostTxOp::FormatAuctionOrderRequested, 2005},
               {HostTxOp::FormatAuctionCancelRequested, 2044},
               {HostTxOp::FormatAuctionCancelled, 2077},
               {HostTxOp::FormatAuctionQuickCancelResult, 2231},
               {HostTxOp::FormatAuctionOrderConfirmation, 2073},
               {HostTxOp::FormatAuctionSystemCancellation, 9002},
               {HostTxOp::FormatAuctionOrderCancellation, 2075},
               {HostTxOp::FormatAuctionCancelRejection, 2072},
               {HostTxOp::FormatAuctionCancellationRequested, 2071},
               {HostTxOp::FormatFreeze, 2170}};
    for (const auto& [op, code] : ops) {
        SCOPED_TRACE(code);
        // The confirmation names order 99, which is not stored. Repeating a confirmation for a
        // stored order changes nothing, so 1234 would hide a wrongly accepted message; 99 would
        // add a record.
        OrderMessage m = Auction(code, code == 2073 ? 99 : 1234);
        // With this code a complete cancellation closes the stored order and clears its volume,
        // which makes an unwanted change easy to see.
        m.header.errorCode = 16480;
        const QByteArray whole = Bytes(m);
        // Nothing at all, the 40 bytes that precede the body, and the full layout less its last
        // byte.
        for (const int length : {0, 40, int(sizeof m) - 1}) {
            const MessageRecord r = Text(op, whole.first(length));
            MessageRecord untouched{};
            untouched.lineCount = 2;
            // The whole record is compared, not just its lines. The 2 is the line count that
            // Text() had set before the call.
            EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0) << length;
        }
    }
    EXPECT_EQ(Image(kAuctionTable), before);
}
