// The host's give-up messages as message-area lines and stored records: a trade given up to the
// member (new, modified, cancelled), the results of approvals and rejections, the
// acknowledgements and states of the member's requests. Each applies once, in any order.

#include "localdb/OrderTradeRecords.h"
#include "responses/HostTransaction.h"
#include "shell/SignOnHandler.h"
#include "tests/posttrade/GiveUpFixture.h"

#include <QtEndian>

namespace {

// Feeds host messages straight to CHostTransaction, without a link or window. Each test looks at
// two outcomes: the returned MessageRecord with its lines and category, and what gLocalDB holds
// afterwards.
class GiveUpTextsTest : public GiveUpFixture {
protected:
    void SetUp() override {
        GiveUpFixture::SetUp();
        HostTransactionInputs inputs;
        // The member "TM001" is what the formatter compares a trade's account with: a trade of
        // that account is shown without "For CLI".
        inputs.session = [] {
            HostSession s;
            SetFieldText(s.tradingMember, "TM001");
            return s;
        };
        host.SetInputs(inputs);
    }
    // The record after the formatter's prefix and the operation of the code.
    MessageRecord Run(HostTxOp op, QByteArray message) {
        // The marker text makes it visible whether an operation wrote its own first line: a
        // handled trade replaces "PREFIX  ", a message that is too short leaves it with a line
        // count of 1.
        MessageRecord r{};
        std::strcpy(r.lines[0], "PREFIX  ");
        r.lineCount = 1;
        host.Format(op, message, r, {});
        return r;
    }
    // The record of an operation that writes its first line itself.
    MessageRecord Plain(HostTxOp op, QByteArray message) {
        MessageRecord r{};
        host.Format(op, message, r, {});
        return r;
    }
    // Fill number, latest status and side are the values the index L lookup uses later; order 77
    // matches the results built from Record(501, 77).
    static OrderTradeRecord TradeRecord(int32_t fill, const char* participant) {
        OrderTradeRecord t{};
        t.iOrderTradeStatus = OrderKind::kTrade;
        t.iLatestStatus = LatestStatus::kTrade;
        t.iBuySell = 1;
        t.lFillNumber = fill;
        t.dOrderNumber = 77;
        SetFieldText(t.cParticipant, participant);
        return t;
    }
    CHostTransaction host;
};

} // namespace

TEST_F(GiveUpTextsTest, ANewTradeIsStoredOnceAndShownInTwoLines) {
    const QByteArray message = TradeBytes({});
    const MessageRecord r = Run(HostTxOp::FormatGiveUpTradeNew, message);
    // Side 1 reads as BUY, and "O U" is the open/close letter followed by the cover letter.
    EXPECT_EQ(Line(r, 0).toStdString(),
              "10:01:01  M/C :3  Participant Trade For PART01  by BRK01  BUY "
              "against Order 1000000000000123   O U OPTCUR USDINR ");
    // Book '1' shows as N. The amount is 1000 times quantity times price: 25 x 83.0025 is
    // 2075.0625, shown as 2075062.50.
    EXPECT_EQ(Line(r, 1).toStdString(),
              "\t\t28JAN2026  2.0014 CE N 25 at 83.0025 Amt 2075062.50 For CLI "
              "ACC1 Trade 501   \t");
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_STREQ(r.category, "PRT");
    EXPECT_STREQ(r.member, "BRK01");

    // The same trade again, or after it was decided, changes nothing.
    GiveUpRecord decided = Stored(501, 1000000000000123);
    EXPECT_EQ(decided.status, 'P');
    EXPECT_EQ(decided.from4510, 'N');
    EXPECT_EQ(decided.coverUncover, 'U');
    decided.status = 'A';
    ASSERT_EQ(gLocalDB->RewriteGiveUpInfoLDB(1, GiveUpKeyOf(1000000000000123, 501), &decided), 0);
    // The repeated message still describes a pending trade, so storing it again would turn the
    // approved 'A' back into 'P'.
    Run(HostTxOp::FormatGiveUpTradeNew, message);
    ASSERT_EQ(AllStored().size(), 1u);
    EXPECT_EQ(AllStored()[0].status, 'A');
}

TEST_F(GiveUpTextsTest, AnAuctionTradeOfTheOwnAccountShowsNoExpiryAndNoClient) {
    const MessageRecord r =
        Run(HostTxOp::FormatGiveUpTradeNew,
            TradeBytes({.account = "TM001", .side = 2, .book = '7', .cover = 'X'}));
    // Side 2 reads as SELL. With cover 'X' no letter is printed, which leaves two blanks after the
    // O.
    EXPECT_EQ(Line(r, 0).toStdString(),
              "10:01:01  M/C :3  Participant Trade For PART01  by BRK01  SELL "
              "against Order 1000000000000123   O  OPTCUR USDINR ");
    // Book '7' shows as A, and the line starts at the strike because the expiry is left out.
    EXPECT_EQ(Line(r, 1).toStdString(),
              "\t\t2.0014 CE A 25 at 83.0025 Amt 2075062.50 Trade 501   \t");
    const GiveUpRecord stored = Stored(501, 1000000000000123);
    // The message did carry 28JAN2026, the default of Trade; for the auction book it is stored as
    // 0, and the type is the digit of the book.
    EXPECT_EQ(stored.expiry, 0);
    EXPECT_EQ(stored.type, 7);
}

TEST_F(GiveUpTextsTest, ACancellationNamesTheOtherParticipantAndIsFinal) {
    // The cancellation comes before its trade: the trade is stored cancelled and stays so.
    const MessageRecord r =
        Run(HostTxOp::FormatGiveUpTradeUpdate, TradeBytes({.code = GiveUpCode::kTradeCancelled}));
    // The text takes the other participant, PART02, while the stored record keeps PART01, as
    // checked below. "Cancelled" stands where BUY or SELL would.
    EXPECT_TRUE(Line(r, 0).startsWith(
        "10:01:01  M/C :3  Participant Trade For PART02  by BRK01  Cancelled against Order"))
        << Line(r, 0).toStdString();
    // Neither the late trade nor a later modification may revive the cancelled record or add a
    // second one under the same key.
    Run(HostTxOp::FormatGiveUpTradeNew, TradeBytes({}));
    Run(HostTxOp::FormatGiveUpTradeUpdate, TradeBytes({.code = GiveUpCode::kTradeModified}));
    ASSERT_EQ(AllStored().size(), 1u);
    const GiveUpRecord stored = AllStored()[0];
    EXPECT_EQ(stored.from4510, 'Y');
    EXPECT_STREQ(stored.participantId, "PART01");

    // A modification of a standing trade rewrites it and keeps the dialog's request mark.
    Run(HostTxOp::FormatGiveUpTradeNew, TradeBytes({.trade = 502}));
    // The request mark is not part of the host's message, so it is set through the database. The
    // modification must carry it over from the stored record while the quantity goes from 25 to
    // 40.
    GiveUpRecord marked = Stored(502, 1000000000000123);
    marked.inProcess = 1;
    ASSERT_EQ(gLocalDB->RewriteGiveUpInfoLDB(1, GiveUpKeyOf(1000000000000123, 502), &marked), 0);
    Run(HostTxOp::FormatGiveUpTradeUpdate,
        TradeBytes({.code = GiveUpCode::kTradeModified, .trade = 502, .quantity = 40}));
    EXPECT_EQ(Stored(502, 1000000000000123).tradeQuantity, 40);
    EXPECT_EQ(Stored(502, 1000000000000123).inProcess, 1);
}

TEST_F(GiveUpTextsTest, AMessageShorterThanItsLayoutKeepsThePrefixAndStoresNothing) {
    const QByteArray whole = TradeBytes({});
    for (HostTxOp op : {HostTxOp::FormatGiveUpTradeNew, HostTxOp::FormatGiveUpTradeUpdate}) {
        // 209 bytes are too few for the trade layout, so both operations must stop before they
        // write a line or store a record.
        const MessageRecord r = Run(op, whole.first(209));
        EXPECT_EQ(Line(r, 0).toStdString(), "PREFIX  ");
        EXPECT_EQ(r.lineCount, 1);
    }
    // The result has its own, smaller layout, and 121 bytes fall short of it.
    const MessageRecord r = Run(HostTxOp::FormatGiveUpResult,
                                ResultBytes(Record(501, 9), GiveUpCode::kApproved, 'A').first(121));
    EXPECT_EQ(Line(r, 0).toStdString(), "PREFIX  ");
    EXPECT_TRUE(AllStored().empty());
}

TEST_F(GiveUpTextsTest, AConfirmationRecordsTheNewStatusOfTheStoredTrade) {
    Add(Record(501, 1000000000000123));
    // The stored trade is pending, 'P'; this result carries the same key and the new status 'A'.
    const QByteArray approved =
        ResultBytes(Record(501, 1000000000000123), GiveUpCode::kApproved, 'A');
    const MessageRecord r = Plain(HostTxOp::FormatGiveUpResult, approved);
    EXPECT_EQ(Line(r, 0).toStdString(),
              "11:00:05  M/C :3  GIVEUP APPROVE : CONFIRMED Trade 501   Participant "
              "PART01  from BRK01  BUY against Order ");
    // The first line ends with "against Order ", so the second begins with the order number that
    // completes it.
    EXPECT_EQ(Line(r, 1).toStdString(),
              "\t\t1000000000000123 O U OPTCUR USDINR 28JAN2026  2.0014 CE Qty 25 at "
              "83.0025 Amt 2075062.50 \t");
    EXPECT_STREQ(r.category, "CAP");
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_EQ(Stored(501, 1000000000000123).status, 'A');

    // A rejection in the auction book: twelve blanks where the expiry stands.
    const MessageRecord auction =
        Plain(HostTxOp::FormatAuctionGiveUpResult,
              ResultBytes(Record(501, 1000000000000123), GiveUpCode::kRejected, 'R', 7));
    EXPECT_TRUE(
        Line(auction, 1).startsWith("\t\t1000000000000123 O U OPTCUR USDINR             2.0014"))
        << Line(auction, 1).toStdString();
    EXPECT_STREQ(auction.category, "CRJ");
    // The message record gets -1 as its expiry here, although the give-up record behind the result
    // has 28JAN2026.
    EXPECT_EQ(auction.expiry, -1);
    // The trade was already approved above, and the rejection still replaces 'A' with 'R': a
    // confirmation follows the host's latest decision, unlike a repeated trade message.
    EXPECT_EQ(Stored(501, 1000000000000123).status, 'R');
}

TEST_F(GiveUpTextsTest, ATradeResultSupersedesTheTradeRecordOnce) {
    const OrderTradeRecord trade = TradeRecord(501, "PART01");
    ASSERT_EQ(gLocalDB->AddOrderInfoLDB(1, &trade), 0);
    struct Case {
        int16_t code;
        int16_t kind;
        char status;
    };
    // Both cases run on the same stored trade, so the rejection is applied on top of the approval.
    // What is refused is the same result twice, not a different one after it.
    for (const Case c : {Case{GiveUpCode::kTradeApproved, OrderKind::kGiveUpApproved, 'A'},
                         Case{GiveUpCode::kTradeRejected, OrderKind::kGiveUpRejected, 'R'}}) {
        const QByteArray result = ResultBytes(Record(501, 77), c.code, c.status);
        EXPECT_TRUE(host.StoreGiveUpResult(result));
        EXPECT_FALSE(host.StoreGiveUpResult(result)) << "a repeated result is applied once";
        // The superseding record must still be found as the latest one for fill 501, side 1; only
        // its kind has changed from a plain trade to the give-up outcome.
        OrderTradeIndexL key{501, LatestStatus::kTrade, 1};
        OrderTradeRecord latest{};
        ASSERT_EQ(gLocalDB->ReadOrderTradeIndexL(&key, &latest, 1), 0);
        EXPECT_EQ(latest.iOrderTradeStatus, c.kind);
        EXPECT_EQ(latest.cGiveupflag, c.status);
        // 39605 seconds is 11:00:05, so the modification time comes from the result's own time and
        // not from the header.
        EXPECT_EQ(latest.lLastModified, HostDay(2026, 1, 20) + 39605);
    }
    // A result for another participant's trade, or for no stored trade, changes nothing.
    EXPECT_FALSE(host.StoreGiveUpResult(
        ResultBytes(Record(501, 77, "PART02"), GiveUpCode::kTradeApproved, 'A')));
    // Trade 999 has no stored record, whereas the case before it names an existing fill but the
    // wrong participant. Both return false.
    EXPECT_FALSE(
        host.StoreGiveUpResult(ResultBytes(Record(999, 77), GiveUpCode::kTradeApproved, 'A')));
}

TEST_F(GiveUpTextsTest, RequestsAreAcknowledgedAndTheirStateClearsTheMark) {
    QByteArray ack(kGiveUpAckLength, '\0');
    auto* h = reinterpret_cast<MessageHeader*>(ack.data());
    // An acknowledgement takes its time from the header, which stays in local byte order: 3600
    // seconds is 01:00:00.
    h->logTime = HostDay(2026, 1, 20) + 3600;
    h->transCode = GiveUpCode::kRejectAck;
    h->reserved2[15] = 1;
    // In the acknowledgement the order number is a big-endian double at byte 42; in the state
    // message further down it is a big-endian 64-bit integer.
    const double order = ToWire(1000000000000123.0);
    std::memcpy(ack.data() + 42, &order, 8);
    const MessageRecord r = Plain(HostTxOp::FormatGiveUpRequest, ack);
    EXPECT_EQ(Line(r, 0).toStdString(),
              "01:00:00  M/C :1  GIVEUP REJECT : Requested for against Order "
              "1000000000000123 \t");
    EXPECT_STREQ(r.category, "GRR");

    GiveUpRecord marked = Record(501, 1000000000000123);
    marked.inProcess = 1;
    Add(marked);
    QByteArray state(kGiveUpStateLength, '\0');
    reinterpret_cast<MessageHeader*>(state.data())->transCode = GiveUpCode::kRequestState;
    // The trade number is big-endian with its lowest byte at offset 7: 501 is 0x01F5, so offset 7
    // gets 0xF5 and offset 6 gets 0x01. The other bytes stay zero.
    state[kGiveUpStateTradeAt + 7] = char(501 & 0xff);
    state[kGiveUpStateTradeAt + 6] = char(501 >> 8);
    const uint64_t orderBits = qToBigEndian(quint64(1000000000000123));
    std::memcpy(state.data() + kGiveUpStateOrderAt, &orderBits, 8);
    Plain(HostTxOp::UpdateGiveUpRequestState, state);
    // The mark was 1 before the state message; clearing it ends the request that was in process.
    EXPECT_EQ(Stored(501, 1000000000000123).inProcess, 0);
}

TEST_F(GiveUpTextsTest, DuringSignOnTheMessagesAreStoredWithoutAText) {
    CSignOnHandler signOn;
    // The sign-on handler picks the operation from the message's transaction code, so the same
    // bytes go in here without naming a HostTxOp.
    signOn.OnReply(TradeBytes({}));
    signOn.OnReply(TradeBytes({.code = GiveUpCode::kTradeModified, .quantity = 40}));
    EXPECT_EQ(Stored(501, 1000000000000123).tradeQuantity, 40);
    // The result is built from the record as stored now, so it already carries the modified
    // quantity of 40.
    signOn.OnReply(ResultBytes(Stored(501, 1000000000000123), GiveUpCode::kApproved, 'A'));
    EXPECT_EQ(Stored(501, 1000000000000123).status, 'A');
    // The cancellation comes last because it is final: a modification sent after it would no
    // longer change the record.
    signOn.OnReply(TradeBytes({.code = GiveUpCode::kTradeCancelled}));
    EXPECT_EQ(Stored(501, 1000000000000123).from4510, 'Y');
}
