// The outcomes of negotiated order requests (their texts and the states they store) and the
// collateral limit line.

#include "platform/fs/Drives.h"
#include "services/ApplicationLog.h"
#include "tests/responses/ConfirmationFixture.h"

#include <QFile>

#include <climits>

namespace {

// Runs the host's answers to negotiated order requests, and its collateral limit message, through
// m_host.Format and checks the record's text and what the order store holds afterwards. A test
// first stores a held order built by NegotiatedOrder, then sends answers built by Negotiated
// through Text. It reads the result back from the returned record, from the order's chain and
// current state, or from the application log. The held order and the answers carry different
// times, so a stored state shows which of the two it took them from.
class RequestOutcomeTextsTest : public ConfirmationFixture {
protected:
    MessageRecord Text(HostTxOp op, QByteArray bytes, int* shown = nullptr) {
        MessageRecord r{};
        std::strcpy(r.lines[0], "PREFIX ");
        r.lineCount = 1;
        const int result = m_host.Format(op, bytes, r, {});
        if (shown) *shown = result;
        return r;
    }
    // A negotiated buy order of 100 at 74.5 with its counter party, entered at 4000 and last
    // changed at 4500.
    static OrderMessage Negotiated(int16_t code, double number = 1234) {
        OrderMessage m = OrderMsg(code, number);
        m.iBookType = ToWire(int16_t(4));
        Put(m.cOpBrokerId, "M0002");
        m.lLastModified = ToWire(int32_t(4500));
        return m;
    }
    // A record as the store holds it, so its fields are set without ToWire. The times 3000 and
    // 3100 are older than the message's 4000 and 4500, and the sort price 77 is a marker that
    // shows whether an outcome replaced it.
    static OrderTradeRecord NegotiatedOrder(double number, int16_t side = 1) {
        OrderTradeRecord r = Order(number, OrderKind::kEntered, LatestStatus::kCurrent, side);
        r.iBookType = 4;
        r.lEntryDateTime = r.lLastEntryDateTime = 3000;
        r.lLastModified = 3100;
        r.lSortPrice = 77;
        return r;
    }
    // A log that cannot be opened reads as empty, so a search in it fails the test's expectation.
    static QByteArray Log() {
        QFile f(zfs::NativePath(QString::fromLatin1(kApplicationLogFile)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The time is the message's log time of 5000 seconds: one hour, 23 minutes and 20 seconds. The
// price 745000000 counts ten-millionths and reads 74.5000.
const std::string kRequestOutcomeOrderLine =
    "01:23:20  Neg Trd : ORDER 1234   BUY 100  FUTCUR USDINR 27JAN2022  74.5000  DAY by\t";

} // namespace

TEST_F(RequestOutcomeTextsTest, NegotiatedOutcomesNameTheOrderAndWhatBecameOfIt) {
    // The order has to be held, or the refusal and the move would add a third line saying that
    // nothing was stored. The cases share this one order, so the move is formatted after the
    // refusal has already ended it, and its text still has two lines.
    Store(NegotiatedOrder(1234));
    const struct {
        HostTxOp op;
        int16_t code;
        std::string line1;
    } cases[] = {
        {HostTxOp::FormatNegOrderApproved, 2172, "\t\tM0001 CP M0002 request approved\t"},
        {HostTxOp::FormatNegOrderRejected, 2076, "\t\tM0001 CP M0002 request rejected\t"},
        {HostTxOp::FormatNegOrderSentToRegularLot, 2008,
         "\t\tM0001 CP M0002 order sent to regular lot\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const MessageRecord r = Text(c.op, Bytes(Negotiated(c.code)));
        EXPECT_EQ(Line(r, 0), kRequestOutcomeOrderLine);
        EXPECT_EQ(Line(r, 1), c.line1);
        EXPECT_EQ(r.lineCount, 2);
        EXPECT_STREQ(r.category, "ORD");
        EXPECT_STREQ(r.instrument, "FUTCUR");
        EXPECT_STREQ(r.symbol, "USDINR");
        EXPECT_STREQ(r.member, "M0001");
        EXPECT_EQ(r.logTime, 5000);
    }

    // A sell of a call option with its strike, and a quantity too large to show.
    OrderMessage option = Negotiated(2172, 99);
    // The strike 825000000 reads 82.5000. The expiry passed as 0 still prints as 27JAN2022, the
    // date of the fixture's usual contract.
    PutContract(option.contract, "USDINR", 0, 825000000, "CE");
    option.iBuySell = ToWire(int16_t(2));
    option.lTotalVolRemaining = ToWire(int32_t(1000000000));
    EXPECT_EQ(Line(Text(HostTxOp::FormatNegOrderApproved, Bytes(option)), 0),
              "01:23:20  Neg Trd : ORDER 99   SELL ***  FUTCUR USDINR 27JAN2022  82.5000 CE "
              "74.5000  DAY by\t");

    // A message too short for an order keeps the prefix.
    const MessageRecord shortOne =
        Text(HostTxOp::FormatNegOrderApproved, Bytes(Negotiated(2172)).left(200));
    EXPECT_EQ(Line(shortOne, 0), "PREFIX ");
    EXPECT_EQ(shortOne.lineCount, 1);
}

TEST_F(RequestOutcomeTextsTest, ARefusalClosesTheOrderAndAMoveTakesItToTheRegularLotOnce) {
    // Order 2 is the sell; it is there because the sort price a refusal leaves depends on the
    // side.
    Store({NegotiatedOrder(1), NegotiatedOrder(2, 2), NegotiatedOrder(3)});
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass replays the answers: nothing more is stored.
        SCOPED_TRACE(pass);
        Text(HostTxOp::FormatNegOrderRejected, Bytes(Negotiated(2076, 1)));
        Text(HostTxOp::FormatNegOrderRejected, Bytes(Negotiated(2076, 2)));
        Text(HostTxOp::FormatNegOrderSentToRegularLot, Bytes(Negotiated(2008, 3)));
        // Each pair is a state and its latest mark: the entry drops from 1 to 0 when the refusal,
        // state 6, becomes current. The moved order gets a second state 1 in the same way, because
        // it is entered anew in the other book.
        EXPECT_EQ(Chain(1), (std::vector<State>{{1, 0}, {6, 1}}));
        EXPECT_EQ(Chain(2), (std::vector<State>{{1, 0}, {6, 1}}));
        EXPECT_EQ(Chain(3), (std::vector<State>{{1, 0}, {1, 1}}));
    }
    // Both orders were stored with 77: a refused buy ends with INT32_MIN + 1 and a refused sell
    // with 0.
    EXPECT_EQ(Current(1).lSortPrice, INT32_MIN + 1);
    EXPECT_EQ(Current(2).lSortPrice, 0);
    EXPECT_EQ(Current(1).iBookType, 4);

    // The move takes its times from the message, 4000 and 4500 in place of 3000 and 3100, while
    // the sort price 77 is carried over from the held order.
    const OrderTradeRecord moved = Current(3);
    EXPECT_EQ(moved.iBookType, 1);
    EXPECT_EQ(moved.lEntryDateTime, 4000);
    EXPECT_EQ(moved.lLastEntryDateTime, 4000);
    EXPECT_EQ(moved.lLastModified, 4500);
    EXPECT_EQ(moved.lSortPrice, 77);

    // An order the host ended is not re-opened by a late move.
    Text(HostTxOp::FormatNegOrderSentToRegularLot, Bytes(Negotiated(2008, 1)));
    EXPECT_EQ(Chain(1), (std::vector<State>{{1, 0}, {6, 1}}));
}

TEST_F(RequestOutcomeTextsTest, AnOutcomeForAnOrderNotHeldStoresNothingAndSaysSo) {
    Store(NegotiatedOrder(1));
    // The whole image is compared after each answer, so a change to order 1, which is held, would
    // show as well as a record added for order 77.
    const QByteArray before = Image();
    for (const auto& [op, code] : {std::pair{HostTxOp::FormatNegOrderRejected, int16_t(2076)},
                                   std::pair{HostTxOp::FormatNegOrderSentToRegularLot,
                                             int16_t(2008)}}) {
        SCOPED_TRACE(code);
        const MessageRecord r = Text(op, Bytes(Negotiated(code, 77)));
        // A search limited to position 0 tests that the line begins with this text.
        EXPECT_EQ(Line(r, 0).rfind("01:23:20  Neg Trd : ORDER 77 ", 0), 0u) << Line(r, 0);
        EXPECT_EQ(Line(r, 2),
                  "\t\tOrder 77 is not held in the local database: nothing stored.\t");
        EXPECT_EQ(r.lineCount, 3);
        EXPECT_EQ(Image(), before);
    }
    EXPECT_TRUE(Log().contains("rejection of negotiated order 77 was not stored"));
    EXPECT_TRUE(Log().contains("move to the regular lot of negotiated order 77 was not stored"));
}

TEST_F(RequestOutcomeTextsTest, TheCollateralLimitLineSaysForWhomAndHowMuch) {
    // The header fields are set as they are, while the limit in the body goes through ToWire.
    const auto message = [](double limit, int16_t error = 0) {
        CollateralLimitMessage m{};
        m.header.transCode = 5719;
        m.header.errorCode = error;
        m.header.logTime = 5000;
        m.header.reserved2[15] = 13; // machine 3
        Put(m.memberId, "M0001");
        m.limit = ToWire(limit);
        return Bytes(m);
    };
    // The limit is divided by 10000000 to give lakhs: 2505000000 reads 250.50. A limit of -1 reads
    // as Unlimited, but 0 is a real limit and reads 0.00.
    const struct {
        const char* name;
        int16_t category;
        double limit;
        std::string line;
    } cases[] = {
        {"a member's limit", 2, 2505000000.0,
         "01:23:20  M/C :3  Today's Collateral Limit for Member  M0001         has been set to "
         "Rs.      250.50 lakhs. \t"},
        {"no limit for a broker", 1, -1.0,
         "01:23:20  M/C :3  Today's Collateral Limit for Broker  M0001         has been set to "
         "Unlimited. \t"},
        {"a limit of nothing", 4, 0.0,
         "01:23:20  M/C :3  Today's Collateral Limit for Member  M0001         has been set to "
         "Rs.        0.00 lakhs. \t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The word Broker or Member follows the category in the session, not a field of the
        // message: 1 gives Broker, 2 and 4 give Member.
        m_session.memberCategory = c.category;
        int shown = 0;
        const MessageRecord r = Text(HostTxOp::FormatCollateralLimitMessage, message(c.limit),
                                     &shown);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(Line(r, 0), c.line);
        EXPECT_EQ(r.lineCount, 1);
        EXPECT_STREQ(r.category, "SPD");
        EXPECT_EQ(r.logTime, 5000);
    }

    // A refusal shows nothing and keeps nothing; a message too short is left as it came.
    int shown = 1;
    // shown starts at 1 here, so the 0 expected next can only come from Format.
    Text(HostTxOp::FormatCollateralLimitMessage, message(100, 16000), &shown);
    EXPECT_EQ(shown, 0);
    // Unlike a refusal, a message cut short still returns 1, with the prefix as its only text.
    const MessageRecord shortOne =
        Text(HostTxOp::FormatCollateralLimitMessage, message(100).left(60), &shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Line(shortOne, 0), "PREFIX ");
}
