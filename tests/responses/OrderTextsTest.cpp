// The order texts of the message area and the records the order answers leave: golden lines for
// the book types, price words, durations and notes; the chains of confirmations, modifications,
// rejections and stop-loss triggers; the rejection reasons.

#include "responses/CodeTexts.h"
#include "tests/responses/ConfirmationFixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace OrderTerms;

// Runs one formatting step at a time on a message and looks at the lines it writes, at the stored
// records, or at both.
class OrderTextsTest : public ConfirmationFixture {
protected:
    // The text of an operation, with the record as the formatter hands it over (line count 2).
    MessageRecord Text(HostTxOp op, const OrderMessage& m, const ConfirmationTexts& texts = {}) {
        // Format works on a copy of the message and may change it, so the copy is kept afterwards
        // for tests that look at the changed bytes. Each line is held to 150 characters, and
        // strnlen stops at the end of the array even if a line has no terminator.
        MessageRecord r{};
        r.lineCount = 2;
        QByteArray bytes = Bytes(m);
        m_host.Format(op, bytes, r, texts);
        m_lastMessage = bytes;
        for (const auto& line : r.lines)
            EXPECT_LE(strnlen(line, sizeof line), 150u);
        return r;
    }
    // The message bytes as the last Text call left them, after any change made by Format.
    QByteArray m_lastMessage;
};

// The goldens are compared whole, so runs of blanks and the tabs are part of the expected text.
// This line fits the unchanged sample order; a case that alters number, side, book or contract
// spells out its own.
const std::string kOrderTextsLine1 = "ORDER 1234   O U  BUY  100  FUTCUR USDINR     27JAN2022  N  ";
const std::string kFor = "For 55   M0001 ";

} // namespace

// The operation picks the closing words and the message fields supply the rest. Cases that leave
// out the last two members get an empty third line and market status 0.
TEST_F(OrderTextsTest, OrderTextsReadAsTheDealerExpects) {
    const int32_t feb15 = HostDay(2022, 2, 15);
    struct Case {
        const char* name;
        HostTxOp op;
        std::function<void(OrderMessage&)> change;
        std::string line1;
        std::string line2;
        std::string line3 = {};
        int16_t normalMarketStatus = 0;
    } cases[] = {
        {"DAY buy RL confirmed", HostTxOp::FormatOrderConfirmation, [](OrderMessage&) {},
         kOrderTextsLine1, "\t\tat 74.5000 DAY  " + kFor + "CONFIRMED\t"},
        {"ATO whatever the price", HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) { m.terms[0] |= kAtTheOpen; }, kOrderTextsLine1,
         "\t\tATO DAY  " + kFor + "REQUESTED\t"},
        {"zero price, ATO and stop marks: market", HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) {
             // A zero price is worded by the marks beside it. With both the at-the-open and the
             // stop mark it reads Market, while at-the-open alone reads ATO even when a price is
             // present, as in the case before.
             m.lPrice = 0;
             m.terms[0] |= kAtTheOpen | kStopLoss;
         },
         kOrderTextsLine1, "\t\tMarket DAY  " + kFor + "REQUESTED\t"},
        {"zero price, stop mark, no status yet: ATO", HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) {
             // With the stop mark alone the session decides: market status 0 gives ATO, and the
             // next case, the same message with status 4, gives Market.
             m.lPrice = 0;
             m.terms[0] |= kStopLoss;
         },
         kOrderTextsLine1, "\t\tATO DAY  " + kFor + "REQUESTED\t"},
        {"zero price, stop mark, a known status: market",
         HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) {
             m.lPrice = 0;
             m.terms[0] |= kStopLoss;
         },
         kOrderTextsLine1,
         "\t\tMarket DAY  " + kFor + "REQUESTED\t",
         {},
         4},
        {"good for one day", HostTxOp::FormatSpecialTermsRequested,
         [](OrderMessage& m) {
             // Clearing the terms removes the day mark, so the duration comes from lGoodTill. A
             // small value is a count of days, with DAY for 1 and DAYS for 5; a large one is a
             // date in seconds and prints as 15FEB2022.
             m.terms[0] = 0;
             m.lGoodTill = ToWire(int32_t(1));
         },
         kOrderTextsLine1, "\t\tat 74.5000 GTD   1 DAY " + kFor + "REQUESTED\t"},
        {"good for five days", HostTxOp::FormatSpecialTermsRequested,
         [](OrderMessage& m) {
             m.terms[0] = 0;
             m.lGoodTill = ToWire(int32_t(5));
         },
         kOrderTextsLine1, "\t\tat 74.5000 GTD   5 DAYS " + kFor + "REQUESTED\t"},
        {"good till a date", HostTxOp::FormatSpecialTermsRequested,
         [feb15](OrderMessage& m) {
             m.terms[0] = 0;
             m.lGoodTill = ToWire(feb15);
         },
         kOrderTextsLine1, "\t\tat 74.5000 GTD  15FEB2022 " + kFor + "REQUESTED\t"},
        {"stop loss with its trigger", HostTxOp::FormatStopLossRequested,
         [](OrderMessage& m) {
             // Book type 3 alone brings the SL before the side and the trigger price TP; no stop
             // mark is set here. 740000000 divided by 10^7 prints as 74.0000.
             m.iBookType = ToWire(int16_t(3));
             m.lTriggerPrice = ToWire(int32_t(740000000));
         },
         "ORDER 1234   O U  SL BUY  100  FUTCUR USDINR     27JAN2022  N  ",
         "\t\tat 74.5000 DAY  " + kFor + "TP 74.0000 REQUESTED\t"},
        {"market if touched", HostTxOp::FormatStopLossRequested,
         [](OrderMessage& m) {
             m.iBookType = ToWire(int16_t(3));
             // Same book and trigger as the stop loss: the mark alone turns SL into MT.
             m.terms[0] |= kMarketIfTouched;
             m.lTriggerPrice = ToWire(int32_t(740000000));
         },
         "ORDER 1234   O U  MT BUY  100  FUTCUR USDINR     27JAN2022  N  ",
         "\t\tat 74.5000 DAY  " + kFor + "TP 74.0000 REQUESTED\t"},
        {"negotiated with its counter party", HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) {
             m.iBookType = ToWire(int16_t(4));
             Put(m.cOpBrokerId, "M0009");
         },
         "ORDER 1234   O U  NT BUY  100  FUTCUR USDINR     27JAN2022  N  ",
         "\t\tat 74.5000 DAY  " + kFor + "CP M0009 REQUESTED\t"},
        {"a client's long line sends the remarks to line 3", HostTxOp::FormatOddLotRequested,
         [](OrderMessage& m) {
             // When the second line grows this long, the remark and the closing word move together
             // to a third line, and the record's line count rises from 2 to 3.
             m.iProClient = ToWire(int16_t(1));
             Put(m.cAccount, "C0001X");
             Put(m.cParticipant, "PARTICIPANT1");
             m.terms[1] |= kMinimumFill;
             m.lMinFillQty = ToWire(int32_t(50));
             m.lDisclosedVol = ToWire(int32_t(100));
             m.cOrderFlags = OrderFlags::kBoc | OrderFlags::kCol;
             Put(m.cRemarks, "HEDGE");
         },
         kOrderTextsLine1,
         "\t\tat 74.5000 DAY  BOC-COL " + kFor + "MF  50 DQ  100 For CLI C0001X PC PARTICIPANT1 ",
         "\t\tRe:HEDGE REQUESTED\t"},
        {"IOC with a part cancelled", HostTxOp::FormatOrderConfirmation,
         [](OrderMessage& m) {
             // An immediate-or-cancel order that is confirmed with 40 remaining reports that
             // quantity as cancelled. It has its own number because the first case already
             // confirmed order 1234 through the same m_host.
             m.terms[0] = kIoc;
             m.lTotalVolRemaining = ToWire(int32_t(40));
             m.dOrderNumber = ToWire(1235.0);
         },
         "ORDER 1235   O U  BUY  100  FUTCUR USDINR     27JAN2022  N  ",
         "\t\tat 74.5000 IOC  " + kFor + "Remaining Quantity 40 Cancelled by System.\tCONFIRMED\t"},
        {"a call option sold to close", HostTxOp::FormatModificationRequested,
         [](OrderMessage& m) {
             PutContract(m.contract, "USDINR", 0, 745000000, "CE");
             m.iBuySell = ToWire(int16_t(2));
             m.cOpenClose = 'C';
         },
         "ORDER 1234   C U  SELL  100  FUTCUR USDINR     27JAN2022  74.5000 CE N  ",
         "\t\tat 74.5000 DAY  " + kFor + "CFO REQUESTED\t"},
        {"modified by the exchange", HostTxOp::FormatOrderModification,
         [](OrderMessage& m) { m.cModifier = 'C'; }, kOrderTextsLine1,
         "\t\tat 74.5000 DAY  " + kFor + "Order Modified by Exchange.\t"},
        {"no order number: only the final words", HostTxOp::FormatRegularLotRequested,
         [](OrderMessage& m) { m.dOrderNumber = 0; }, "REQUESTED\t", ""},
        {"the negotiated book's counter party", HostTxOp::FormatNegotiatedOrderByCounterParty,
         [](OrderMessage& m) { m.cModifier = 'T'; },
         "ORDER 1234   in NT book for BUY 100  FUTCUR USDINR 27JAN2022  \t",
         "\t\tat 74.5000  DAY cancelled by Counter Party M0001\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is shared by the cases, so the status is set on each pass; otherwise the 4
        // of one case would change the price word of later ones.
        m_session.normalMarketStatus = c.normalMarketStatus;
        OrderMessage m = OrderMsg(2001);
        c.change(m);
        const MessageRecord r = Text(c.op, m);
        EXPECT_EQ(Line(r, 0), c.line1);
        EXPECT_EQ(Line(r, 1), c.line2);
        EXPECT_EQ(Line(r, 2), c.line3);
        // The count stays 2 even when the second line is empty, as for the message without an
        // order number.
        EXPECT_EQ(r.lineCount, c.line3.empty() ? 2 : 3);
    }
}

TEST_F(OrderTextsTest, AnOrderAnswerIdentifiesItsContractAndDealer) {
    OrderMessage m = OrderMsg(2073);
    // The contract is given an option's strike and type while its instrument stays FUTCUR. The
    // record must repeat each field as received, with the strike still in wire units: 745000000,
    // not 74.5.
    PutContract(m.contract, "USDINR", 0, 745000000, "PE");
    const MessageRecord r = Text(HostTxOp::FormatOrderConfirmation, m);
    EXPECT_EQ(r.logTime, 5000);
    EXPECT_STREQ(r.category, "ORD");
    EXPECT_STREQ(r.symbol, "USDINR");
    EXPECT_STREQ(r.instrument, "FUTCUR");
    EXPECT_STREQ(r.member, "M0001");
    EXPECT_STREQ(r.optionType, "PE");
    EXPECT_EQ(r.expiry, Jan());
    EXPECT_EQ(r.strike, 745000000);
}

TEST_F(OrderTextsTest, ConfirmationsAndModificationsKeepOneCurrentRecordPerOrder) {
    Text(HostTxOp::FormatOrderConfirmation, OrderMsg(2073));
    // Each state is a pair of the record's kind and its latest mark: {1, 1} is an entered order
    // that is current. At most one record of an order may be current.
    ASSERT_EQ(Chain(1234), (std::vector<State>{{1, 1}}));
    OrderTradeRecord entered = Current(1234);
    EXPECT_STREQ(entered.cActivity, "  ");
    EXPECT_EQ(entered.iUsrBranchNo, kBranch);
    EXPECT_EQ(entered.lPrice, -745000000); // a buy price is kept negative
    // The message area's download replays the day: the order is confirmed already.
    Text(HostTxOp::FormatOrderConfirmation, OrderMsg(2073));
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 1}}));

    OrderMessage modified = OrderMsg(2074);
    modified.lVolume = ToWire(int32_t(60));
    Text(HostTxOp::FormatOrderModification, modified);
    // The modification is added as a new current record of kind 2, and the entered one stays as
    // history with its mark cleared to 0.
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {2, 1}}));
    EXPECT_STREQ(Current(1234).cActivity, "OM");
    EXPECT_EQ(Current(1234).lVolume, 60);
    EXPECT_EQ(Current(1234).lEntryDateTime, 4000); // the first confirmation's

    // Another dealer's modification: its text always, its record only for classes 3 and 4.
    OrderMessage others = OrderMsg(2074);
    // Trader 77 is not the session's user. The chain must keep its two records under the fixture's
    // restriction class and grow to three once the class is 4.
    others.lTraderId = ToWire(int32_t(77));
    const MessageRecord r = Text(HostTxOp::FormatOrderModification, others);
    EXPECT_TRUE(Line(r, 1).ends_with("Order Modified by Trader.\t"));
    EXPECT_EQ(Chain(1234).size(), 2u);
    m_session.restrictionClass = 4;
    Text(HostTxOp::FormatOrderModification, others);
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {2, 0}, {2, 1}}));
    // The new record still names the order's own dealer, not trader 77 who modified it.
    EXPECT_EQ(Current(1234).iTraderNum, kUser);

    // A modification of an order not stored yet is its state until its confirmation comes.
    Text(HostTxOp::FormatOrderModification, OrderMsg(2074, 999));
    EXPECT_EQ(Chain(999), (std::vector<State>{{2, 1}}));
}

TEST_F(OrderTextsTest, RejectionsGiveTheirReasonAndCloseTheRequestInTheRecords) {
    CodeTexts errors, names;
    // The error code finds the sentence and the reason code finds a name put before it: error
    // 16000 with reason 34 gives "CLI Account No. Market is not open for trading." Code 16307 has
    // no entry here because its text does not come from these tables.
    errors.Add(
        std::initializer_list<CodeText>{{16443, "Order value exceeds the order limit value."},
                                        {16000, "Market is not open for trading."},
                                        {16012, "Invalid Symbol/Series."}});
    names.Add(std::initializer_list<CodeText>{{34, "CLI Account No."}});
    const ConfirmationTexts texts{&errors, &names};
    const std::string rejected = "\t\tat 74.5000 DAY  " + kFor + "CFO request rejected";
    struct Case {
        int16_t error;
        int16_t reason;
        double number;
        std::string line1, line2, line3;
    } cases[] = {
        {16443, 0, 1234, kOrderTextsLine1, rejected + " -",
         "\t\tOrder value exceeds the order limit value.\t"},
        {16000, 34, 1234, kOrderTextsLine1, rejected + " -",
         "\t\tCLI Account No. Market is not open for trading.\t"},
        {16000, 0, 1234, kOrderTextsLine1, rejected + " -",
         "\t\tMarket is not open for trading.\t"},
        {16307, 0, 1234, kOrderTextsLine1, rejected + " -",
         "\t\tQty Freeze Rejected . Original Order will be Cancelled By The System.\t"},
        {16012, 0, 1234, kOrderTextsLine1, rejected + "\t", ""},
        {16443, 0, 0, "CFO request rejected -Order value exceeds the order limit value.\t", "", ""},
    };
    Store(Order(1234, OrderKind::kEntered, LatestStatus::kCurrent));
    int32_t entered = 4000; // each a rejection of another request
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OrderMessage m = OrderMsg(2042, c.number);
        // The header is in local byte order and is set directly, while body fields must go through
        // ToWire.
        m.header.errorCode = c.error;
        m.iReasonCode = ToWire(c.reason);
        m.lEntryDateTime = ToWire(++entered);
        const MessageRecord r = Text(HostTxOp::FormatOrderRejection, m, texts);
        EXPECT_EQ(Line(r, 0), c.line1);
        EXPECT_EQ(Line(r, 1), c.line2);
        EXPECT_EQ(Line(r, 2), c.line3);
        EXPECT_EQ(r.lineCount, c.line3.empty() ? 2 : 3);
        // The slip of a rejected freeze shows the order as a modification.
        EXPECT_EQ(bool(m_lastMessage[165] & kModification), c.error == 16307);
    }
    // Each rejection of the stored order is kept beside its current record.
    std::vector<State> chain(5, State{6, 0});
    chain.push_back({1, 1});
    EXPECT_EQ(Chain(1234), chain);

    // Another dealer's rejection seen by a class-1 user: no record. One of an order not stored
    // yet is kept as history, for the order's confirmation to come.
    m_session.restrictionClass = 1;
    OrderMessage others = OrderMsg(2042);
    others.lTraderId = ToWire(int32_t(77));
    others.lEntryDateTime = ToWire(++entered);
    Text(HostTxOp::FormatOrderRejection, others, texts);
    Text(HostTxOp::FormatOrderRejection, OrderMsg(2042, 999), texts);
    // Still the five rejections and the entered order: the other dealer's rejection added nothing.
    EXPECT_EQ(Chain(1234).size(), 6u);
    EXPECT_EQ(Chain(999), (std::vector<State>{{6, 0}}));
}

TEST_F(OrderTextsTest, AStopLossTriggerMovesOrRemovesTheStoredOrder) {
    OrderTradeRecord stop = Order(1300, OrderKind::kEntered, LatestStatus::kCurrent);
    stop.iBookType = 3;
    // Two orders are stored because a trigger has two outcomes: 1300 moves to another book and
    // 1301 is removed.
    Store({stop, Order(1301, OrderKind::kEntered, LatestStatus::kCurrent)});
    TradeMessage trigger = Fill(1300, 0);
    trigger.header.transCode = 2212;
    // The trigger carries its book as the character '1', which must be stored as the number 1. The
    // trade time 7777 becomes the time of the last modification.
    trigger.cBookType = '1';
    trigger.lTradeTime = ToWire(int32_t(7777));
    QByteArray bytes = Bytes(trigger);
    MessageRecord r{};
    m_host.Format(HostTxOp::StoreStopLossTrigger, bytes, r, {});
    EXPECT_EQ(Current(1300).iBookType, 1);
    EXPECT_EQ(Current(1300).lLastModified, 7777);
    EXPECT_EQ(r.lines[0][0], '\0'); // no text of its own

    trigger.dOrderNumber = ToWire(1301.0);
    trigger.terms[1] = 0x08; // the order is gone
    bytes = Bytes(trigger);
    m_host.Format(HostTxOp::StoreStopLossTrigger, bytes, r, {});
    // A removed order is not erased: its record can still be found and is marked with status -1.
    EXPECT_EQ(Current(1301).iOrderTradeStatus, -1);
}
