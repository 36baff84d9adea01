// The requests that cancel many orders at once and the trade window's requests, each against its
// golden bytes written field by field from the wire layout; the cancel-count switch, the order
// window's notice and the trade modification's changed-field bits.

#include "platform/win/MsgTarget.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"
#include "tests/responses/WireMessage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The count is in seconds from 1 January 1980: 15367 days of 86400 seconds make 1327708800, and
// 14:30 adds 52200.
constexpr int32_t kExpiry27Jan2022 = 1327761000; // 27JAN2022 14:30:00, host time

// Takes the structure as it lies in memory, so a comparison with the golden bytes covers its full
// size, including fields that a test does not mention.
template <class Message> QByteArray CancelRequestsBytes(const Message& m) {
    return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
}

// Criteria as the order window's quick cancellation leaves them with every field at its prompt.
OrderEntryRecord AllPrompts() {
    // Fields not set below are zero. Branch and user hold real figures, 9 and 54321, and the
    // messages send them on; the other texts are prompts that mean nothing was chosen.
    OrderEntryRecord c{};
    c.operation = 6;
    SetFieldText(c.instrument, "INSTR");
    SetFieldText(c.symbol, "SYMBOL");
    SetFieldText(c.expiry, "DDMMMYYYY");
    SetFieldText(c.strike, "STRIKE");
    SetFieldText(c.optionType, "OP");
    SetFieldText(c.accountCriterion, "ACCOUNT");
    SetFieldText(c.branchCriterion, "9");
    SetFieldText(c.userCriterion, "54321");
    c.token = -1;
    // Side 3 means both sides and book type 8 means all books; the two values go into the message
    // as they are.
    c.side = 3;
    c.bookType = 8;
    // The record and the message number the account kinds the other way round: 2, a client, is
    // sent as 1, and 1, the member's own account, is sent as 2.
    c.accountKind = 2;
    // In the quick cancellation '0' becomes 'A', '2' becomes 'C' and '9' becomes a zero byte; the
    // cancel count sends the '0' unchanged.
    c.openClose = '0';
    return c;
}

// One contract: the USDINR future of 27 January 2022.
OrderEntryRecord OneContract() {
    OrderEntryRecord c = AllPrompts();
    SetFieldText(c.instrument, "FUTCUR");
    SetFieldText(c.symbol, "USDINR");
    SetFieldText(c.expiry, "27JAN2022");
    // A strike of -1 and the option type XX describe a future, which has neither.
    SetFieldText(c.strike, "-1");
    SetFieldText(c.optionType, "XX");
    SetFieldText(c.accountCriterion, "C1");
    c.token = 1001;
    // The level travels in the cancel count alone; the quick cancellation's golden bytes do not
    // show it.
    c.level = 99;
    c.side = 1;
    c.bookType = 1;
    return c;
}

class CancelRequests : public ::testing::Test {
protected:
    void SetUp() override {
        // User 12345 and branch 7 differ on purpose from the criteria's 54321 and 9, so a request
        // that took the session's values instead of the criteria's would not match its golden
        // bytes.
        m_session.userId = 12345;
        m_session.userType = 4;
        m_session.branchId = 7;
        SetFieldText(m_session.brokerId, "M0001");
        // The session is read through a function, so the builders see whatever m_session holds at
        // the time of the call.
        m_inputs.session = [this] { return m_session; };
    }
    QByteArray QuickCancel(const OrderEntryRecord& c) {
        CHostTransaction h(m_inputs);
        OrderMessage m;
        h.BuildQuickCancelRequest(c, m);
        return CancelRequestsBytes(m);
    }
    // The fields every quick cancellation sends.
    static WireMessage QuickCancelGolden(const char* twoChars) {
        // The arguments are the transaction code and the message length; the numbers in the calls
        // that follow are byte offsets and, for texts, field widths.
        WireMessage g(2060, 240);
        // The header carries the first two letters of the symbol, which depend on the case.
        g.Text(8, 2, twoChars)
            .Text(40, 1, "")
            .Text(46, 1, "")
            .Text(86, 5, "")
            .I16(166, 9)
            .I32(168, 54321)
            .Text(172, 5, "M0001")
            .Text(177, 24, "")
            .Byte(201, 'A')
            .Text(202, 12, "");
        return g;
    }
    HostSession m_session;
    HostTransactionInputs m_inputs;
};

TEST_F(CancelRequests, EveryCriterionAtItsPromptSendsOnlyTheOrdersOwnFields) {
    // The two letters come from the text of the symbol field even when it is only the prompt:
    // "SYMBOL" gives "SY", while the symbol itself at offset 64 stays blank.
    WireMessage all = QuickCancelGolden("SY");
    all.I32(54, -1).Text(58, 6, "").Text(64, 10, "").Text(82, 2, "").Text(106, 10, "");
    // Book 8, side 3 and client kind 1, the last from account kind 2.
    all.I16(116, 8).I16(118, 3).I16(214, 1);
    EXPECT_EQ(QuickCancel(AllPrompts()).toHex(' '), all.Bytes().toHex(' '));

    // The form's own empty-field text of the expiry names no expiry either.
    OrderEntryRecord expiryPrompt = AllPrompts();
    SetFieldText(expiryPrompt.expiry, "EXPIRY");
    EXPECT_EQ(QuickCancel(expiryPrompt).toHex(' '), all.Bytes().toHex(' '));
}

TEST_F(CancelRequests, QuickCancellationCases) {
    struct Case {
        const char* name;
        std::function<void(OrderEntryRecord&)> change;
        std::function<void(WireMessage&)> expect;
    };
    // Sets the fields that name the contract. A case calls it first and then overwrites what
    // differs, so the order of the two steps matters.
    const auto contract = [](WireMessage& g) {
        g.I32(54, 1001)
            .Text(58, 6, "FUTCUR")
            .Text(64, 10, "USDINR")
            .I32(74, kExpiry27Jan2022)
            .I32(78, -1)
            .Text(82, 2, "XX")
            .I16(116, 1)
            .I16(118, 1)
            .I16(214, 1);
    };
    const Case cases[] = {
        {"a client's account", [](OrderEntryRecord&) {},
         [&](WireMessage& g) {
             contract(g);
             g.Text(106, 10, "C1");
         }},
        {"market-if-touched is stop loss with its mark",
         [](OrderEntryRecord& c) { c.bookType = 10; },
         [&](WireMessage& g) {
             contract(g);
             // Book type 10 does not exist on the wire: it is sent as 3, the stop-loss book, and
             // the 0x10 at offset 164 tells the two apart.
             g.Text(106, 10, "C1").I16(116, 3).Byte(164, 0x10);
         }},
        {"the member's own account, a close-out order",
         [](OrderEntryRecord& c) {
             // Account kind 1 puts the session's broker id M0001 in place of C1 and turns the
             // value at 214 from 1 into 2. The other two changes show as 'C' at 201 and 0x08 at
             // 218.
             c.accountKind = 1;
             c.orderType = 1;
             c.openClose = '2';
         },
         [&](WireMessage& g) {
             contract(g);
             g.Text(106, 10, "M0001").I16(214, 2).Byte(201, 'C').Byte(218, 0x08);
         }},
        {"an auction contract names no expiry",
         [](OrderEntryRecord& c) {
             // The expiry goes out as -1 although the record still holds 27JAN2022. Strikes are
             // sent in units of a ten-millionth, so 75.5 becomes 755000000.
             c.bookType = 7;
             SetFieldText(c.strike, "75.5");
             SetFieldText(c.optionType, "CE");
         },
         [&](WireMessage& g) {
             contract(g);
             g.Text(106, 10, "C1").I32(74, -1).I32(78, 755000000).Text(82, 2, "CE").I16(116, 7);
         }},
        {"a client prompt stands for the area's second text: no account",
         [](OrderEntryRecord& c) {
             // Seven bytes hold two texts, "CLI" and "C9", with their zeros. The prompt is
             // replaced by the second text, and an account equal to that text counts as none, so
             // the field goes out blank.
             std::memcpy(c.accountCriterion, "CLI\0C9", 7);
             c.openClose = '9';
         },
         [&](WireMessage& g) {
             contract(g);
             g.Text(106, 10, "").Byte(201, 0);
         }},
        {"an account equal to the second text is no account",
         [](OrderEntryRecord& c) { std::memcpy(c.accountCriterion, "C9\0C9", 6); },
         [&](WireMessage& g) {
             contract(g);
             g.Text(106, 10, "");
         }},
    };
    for (const Case& k : cases) {
        OrderEntryRecord c = OneContract();
        k.change(c);
        WireMessage g = QuickCancelGolden("US");
        k.expect(g);
        // Compared as spaced hexadecimal, so a failure shows which bytes differ.
        EXPECT_EQ(QuickCancel(c).toHex(' '), g.Bytes().toHex(' ')) << k.name;
    }

    // One letter of symbol: a blank beside it.
    OrderEntryRecord one = AllPrompts();
    SetFieldText(one.symbol, "X");
    const QByteArray bytes = QuickCancel(one);
    EXPECT_EQ(bytes.mid(8, 2), "X ");
    EXPECT_EQ(bytes.mid(64, 10), "X         ");
}

TEST_F(CancelRequests, TheCountOfOneContractsOrders) {
    CHostTransaction h(m_inputs);
    // The same message object is filled three times, so the builder has to set each field again
    // and must not rely on what an earlier call left.
    CancelCountMessage m;
    OrderEntryRecord c = OneContract();
    h.BuildCancelCountRequest(c, m);
    // The value 4 at offset 40 comes from the session's user type, but branch and user are again
    // those of the criteria. The side is sent as the character '1' here, not as a number.
    WireMessage g(1730, 106);
    g.Text(8, 2, "US")
        .I16(40, 4)
        .I32(42, 1001)
        .Text(46, 6, "FUTCUR")
        .Text(52, 10, "USDINR")
        .I32(62, kExpiry27Jan2022)
        .I32(66, -1)
        .Text(70, 2, "XX")
        .I16(72, 99)
        .Byte(74, '1')
        .Byte(75, '0')
        .I16(76, 1)
        .Text(80, 5, "M0001")
        .I16(86, 9)
        .I32(88, 54321)
        .Text(92, 10, "C1")
        .I16(102, 1);
    EXPECT_EQ(CancelRequestsBytes(m).toHex(' '), g.Bytes().toHex(' '));

    // Market-if-touched, auction and a proprietary count.
    c.bookType = 10;
    h.BuildCancelCountRequest(c, m);
    EXPECT_EQ(FromWire(m.iBookType), 3);
    // The count marks market-if-touched with a trigger flag of its own, beside the same book type
    // 3.
    EXPECT_EQ(FromWire(m.iTriggerFlag), 1);
    c.bookType = 7;
    c.accountKind = 1;
    h.BuildCancelCountRequest(c, m);
    EXPECT_EQ(FromWire(m.contract.expiry), -1);
    // Unlike the quick cancellation, which sends the broker id for the member's own orders, the
    // count leaves the account blank.
    EXPECT_EQ(QByteArrayView(m.cAccount, 10), "          ");
    EXPECT_EQ(FromWire(m.iProClient), 2);
}

TEST_F(CancelRequests, PostingTurnsTheCountSwitchAndTellsTheShownOrderWindow) {
    std::vector<QByteArray> sent;
    wintest::Target network;
    KeepSentRequests(network, sent);
    int notices = 0;
    wintest::Target orderWindow;
    orderWindow.OnMessage(Msg::QuickCancelSent, [&](win::WPARAM w, win::LPARAM l) {
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        ++notices;
        return 0;
    });
    orderWindow.CreateHandle();
    // Both pointers are read through functions that capture them by reference, so the test can
    // change the link and the shown window after the transaction object exists.
    const win::CMsgTarget* target = &network;
    const win::CMsgTarget* shown = nullptr;
    m_inputs.interactiveWindow = [&] { return target; };
    m_inputs.shownOrderWindow = [&] { return shown; };
    CHostTransaction h(m_inputs);

    EXPECT_EQ(h.SendCancelCountRequest(OneContract()), 1);
    EXPECT_EQ(h.CancelCountSwitch(), 1);
    shown = &orderWindow;
    // The quick cancellation turns the switch back to 0 and tells the shown window at once: the
    // notice is counted before the test pumps any messages.
    EXPECT_EQ(h.SendQuickCancelRequest(OneContract()), 1);
    EXPECT_EQ(h.CancelCountSwitch(), 0);
    EXPECT_EQ(notices, 1);
    // The inquiry reports success with 0, where the two cancel requests return 1.
    EXPECT_EQ(h.SendTradeInquiry(4711), 0);
    // The requests are posted, so they reach the receiver only while messages are being pumped.
    ASSERT_TRUE(wintest::PumpUntil([&] { return sent.size() == 3; }, 5000));
    EXPECT_EQ(reinterpret_cast<const MessageHeader*>(sent[0].data())->transCode, 1730);
    EXPECT_EQ(reinterpret_cast<const MessageHeader*>(sent[1].data())->transCode, 2060);
    WireMessage inquiry(1700, 54);
    inquiry.Text(8, 2, "").I32(40, 4711).I16(44, 4).Text(46, 5, "M0001").I16(52, 7);
    EXPECT_EQ(sent[2].toHex(' '), inquiry.Bytes().toHex(' '));

    // No link: nothing posted; the switch keeps what was set before the post.
    target = nullptr;
    EXPECT_EQ(h.SendCancelCountRequest(OneContract()), 0);
    EXPECT_EQ(h.CancelCountSwitch(), 1);
    EXPECT_EQ(h.SendQuickCancelRequest(OneContract()), 0);
    EXPECT_EQ(h.CancelCountSwitch(), 0);
    // Without a link the inquiry answers 3, while the cancel requests answer 0.
    EXPECT_EQ(h.SendTradeInquiry(1), 3);
}

// A trade of the USDINR future bought from another member, as the trade window fetched it.
TradeChangeRecord FetchedTrade() {
    TradeChangeRecord t{};
    SetFieldText(t.instrument, "FUTCUR");
    SetFieldText(t.symbol, "USDINR");
    SetFieldText(t.expiry, "27JAN2022");
    SetFieldText(t.strike, "-1");
    SetFieldText(t.optionType, "XX");
    // The text is the quantity as edited, 40, while fetchedQuantityValue keeps the original 50; a
    // modification sends both.
    SetFieldText(t.quantity, "40");
    SetFieldText(t.buyAccount, "C1");
    SetFieldText(t.sellAccount, "C2");
    SetFieldText(t.buyMember, "M0001");
    SetFieldText(t.sellMember, "M0002");
    t.marketType[0] = '1';
    // Bit 1 stands for the buy side, bit 2 for the sell side, so 3 means that both sides are the
    // member's own.
    t.ownSides = 1;
    t.buyOpenClose = 'O';
    t.sellOpenClose = 'C';
    t.buyCover = 'V';
    t.sellCover = 'U';
    t.fetchedQuantityValue = 50;
    // 74.25 in the same ten-millionth units as the strike.
    t.fetchedPrice = 742500000;
    t.tradeNumber = 90001;
    SetFieldText(t.buyParticipant, "P1");
    SetFieldText(t.sellParticipant, "P2");
    SetFieldText(t.userId, "12345");
    return t;
}

TEST_F(CancelRequests, TradeModificationAndCancellation) {
    TradeModMessage m;
    CHostTransaction::BuildTradeModMessage(FetchedTrade(), true, false, m);
    WireMessage g(5445, 154);
    g.Text(44, 6, "FUTCUR")
        .Text(50, 10, "USDINR")
        .I32(60, kExpiry27Jan2022)
        .I32(64, -1)
        .Text(68, 2, "XX")
        .I32(72, 90001)
        .I32(76, 50)
        .I32(80, 742500000)
        .Byte(84, '1')
        .Byte(85, 'O')
        .I32(86, 40)
        .Text(90, 5, "M0001")
        .Text(95, 5, "M0002")
        .I32(100, 12345)
        .Byte(104, '1')
        .Byte(105, 'C')
        .Text(106, 10, "C1")
        .Text(116, 10, "C2")
        .Text(126, 12, "P1")
        .Text(138, 12, "P2")
        .Byte(150, 'V')
        .Byte(151, 'U');
    EXPECT_EQ(CancelRequestsBytes(m).toHex(' '), g.Bytes().toHex(' '));

    // Both flags are flipped and the same message object is used again. The code changes, expiry
    // and strike go out as -1, and the new quantity is 0 where the first build had left 40.
    CHostTransaction::BuildTradeModMessage(FetchedTrade(), false, true, m);
    g.Host16(10, 5440).I32(60, -1).I32(64, -1).I32(86, 0);
    EXPECT_EQ(CancelRequestsBytes(m).toHex(' '), g.Bytes().toHex(' '));
}

TEST_F(CancelRequests, AModificationRecordsWhatChangedOnTheTradesOwnSides) {
    const TradeChangeRecord saved = FetchedTrade();
    TradeChangeRecord participant = saved;
    SetFieldText(participant.buyParticipant, "P9");
    // 0x04 is the bit of the buy side's participant.
    EXPECT_EQ(CHostTransaction::ChangedTradeFields(participant, saved), 0x04);
    participant.ownSides = 2;
    // The changed participant belongs to the buy side, and now only the sell side is the member's
    // own, so the difference is not counted.
    EXPECT_EQ(CHostTransaction::ChangedTradeFields(participant, saved), 0);

    TradeChangeRecord all = saved;
    all.ownSides = 3;
    SetFieldText(all.buyAccount, "X");
    SetFieldText(all.sellAccount, "Y");
    SetFieldText(all.buyParticipant, "X");
    SetFieldText(all.sellParticipant, "Y");
    all.buyOpenClose = 'C';
    all.sellOpenClose = 'O';
    all.buyCover = 'U';
    all.sellCover = 'V';
    // Four fields on each of two sides have changed, which sets all eight bits.
    EXPECT_EQ(CHostTransaction::ChangedTradeFields(all, saved), 0xFF);

    // Recorded under the trade number, posted or not; a cancellation records nothing.
    CHostTransaction h(m_inputs);
    // Back to the buy side, so that the change of participant counts again.
    participant.ownSides = 1;
    EXPECT_EQ(h.SendTradeModification(participant, saved), 0);
    EXPECT_EQ(h.TradeModFlags(90001), std::optional<uint8_t>(0x04));
    EXPECT_EQ(h.SendAuctionTradeModification(saved, saved), 0);
    // The second modification has the same trade number and changes nothing, so its 0 replaces the
    // 0x04 recorded before.
    EXPECT_EQ(h.TradeModFlags(90001), std::optional<uint8_t>(0));
    TradeChangeRecord other = saved;
    other.tradeNumber = 90002;
    EXPECT_EQ(h.SendTradeCancellation(other), 0);
    EXPECT_EQ(h.SendAuctionTradeCancellation(other), 0);
    // An empty result, which is different from the recorded 0 above: no modification of this trade
    // is known.
    EXPECT_FALSE(h.TradeModFlags(90002));
}

} // namespace
