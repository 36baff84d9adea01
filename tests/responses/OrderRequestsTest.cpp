// The order requests of the order windows: each built message against its golden bytes, written
// here field by field from the wire layout (header in local order, body most-significant byte
// first, every byte not named zero); requests that must not go; and the post that advances the
// request counter only when the request left.

#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"
#include "tests/responses/WireMessage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t kUserId = 12345;
// Wire times count seconds from 1 January 1980. 27JAN2022 is 15367 days on, so 15367 * 86400 =
// 1327708800, and 14:30 adds 52200 to give 1327761000.
constexpr int32_t kOrderRequestsExpiry27Jan2022 = 1327761000; // 27JAN2022 14:30:00, host time
// The order number travels as a double at offset 98. It is below 2^53, so the double holds it
// exactly and a byte-for-byte comparison is meaningful.
constexpr double kOrderRequestsOrderNumber = 1100000012345678.0;

// The expected request: every request of the order window names its marker.
class Golden : public WireMessage {
public:
    // The two characters are the start of the symbol and go into the header, so a case that
    // changes the symbol must also rewrite bytes 8 and 9. The cases write over a finished golden:
    // a later write to the same offset replaces the earlier one.
    Golden(int16_t code, const char* twoChars) : WireMessage(code, 240) {
        Byte(8, uint8_t(twoChars[0]));
        Byte(9, uint8_t(twoChars[1]));
        Byte(219, 'P');
    }
    // The fields every request of the regular-lot future below carries.
    Golden& Contract() {
        // A future has no strike, which the wire shows as -1 and option type XX. The counterparty
        // field at 86 is named even when empty, because a byte left unnamed is expected to be
        // zero.
        I32(54, 1001)
            .Text(58, 6, "FUTCUR")
            .Text(64, 10, "USDINR")
            .I32(74, kOrderRequestsExpiry27Jan2022)
            .I32(78, -1)
            .Text(82, 2, "XX")
            .Text(86, 5, "");
        return *this;
    }
};

// A new regular-lot day order to buy 100 USDINR futures at 74.25 for the member's own account,
// as the order window hands it over.
OrderEntryRecord LimitBuy() {
    // Several fields hold the prompt the window shows in an empty box: DISCLOSED, PARTICIPANT,
    // REMARKS and TrgPrice. The builder must read these as empty, so none of these words may turn
    // up in the golden; the participant at 202, for one, is expected blank.
    OrderEntryRecord e{};
    e.operation = 5;
    SetFieldText(e.instrument, "FUTCUR");
    SetFieldText(e.symbol, "USDINR");
    SetFieldText(e.series, "XX");
    SetFieldText(e.expiry, "27JAN2022");
    SetFieldText(e.strike, "-1");
    SetFieldText(e.optionType, "XX");
    e.token = 1001;
    SetFieldText(e.quantity, "100");
    SetFieldText(e.price, "74.25");
    SetFieldText(e.disclosedQuantity, "DISCLOSED");
    SetFieldText(e.participant, "PARTICIPANT");
    SetFieldText(e.remarks, "REMARKS");
    SetFieldText(e.triggerPrice, "TrgPrice");
    e.priceKind = 'L';
    e.side = 1;
    e.bookType = 1;
    e.accountKind = 1;
    e.duration = 1;
    e.openClose = 'O';
    return e;
}

// The order as fetched for a modification or cancellation.
OrderEntryRecord Stored() {
    // The values differ from those of the new order and the session (branch 9 against 7, user
    // 54321 against 12345), so a golden shows which source each field was taken from.
    OrderEntryRecord s = LimitBuy();
    s.orderNumber = kOrderRequestsOrderNumber;
    s.carried[0] = 1326000000;
    s.carried[1] = 1327000000;
    s.carried[2] = 20;
    s.yesNoFlag = 1;
    SetFieldText(s.branchCriterion, "9");
    SetFieldText(s.userCriterion, "54321");
    return s;
}

// Holds the session and the inputs that the builder reads. The inputs refer back to the fixture,
// so a test changes m_session directly and the next request sees it.
class OrderRequests : public ::testing::Test {
protected:
    void SetUp() override {
        m_session.userId = kUserId;
        m_session.branchId = 7;
        SetFieldText(m_session.brokerId, "M0001");
        SetFieldText(m_session.tradingMember, "M0001");
        m_session.marketWord = 3;
        m_session.selfTradePrevention = 1;
        m_session.signOnFlag = 1;
        // The lambda reads m_session at each call, so a test may still change the session after
        // SetUp has run.
        m_inputs.session = [this] { return m_session; };
    }

    // The request as built, or an empty array when nothing may be sent.
    QByteArray
    Build(const OrderEntryRecord& e, const OrderEntryRecord* stored = nullptr,
          CHostTransaction::OrderRequestKind kind = CHostTransaction::OrderRequestKind::Regular,
          QByteArrayView broker = {}) {
        // A new CHostTransaction serves each call, so nothing carries over from one case to the
        // next. The whole message is copied out, which means that a stray value in any byte,
        // reserved ones included, fails the comparison.
        CHostTransaction h(m_inputs);
        OrderMessage m;
        if (!h.BuildOrderRequest(kind, e, stored, broker, m)) return {};
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    // The regular-lot buy's golden with the fields a case changes written over it.
    static Golden LimitBuyGolden(int16_t code = 2000) {
        // Prices go out multiplied by 10^7, so 74.25 becomes 742500000. The quantity 100 stands
        // twice, at 128 and 132; a modification changes both, while a cancellation changes just
        // the second. Own-account kind 1 in the entry becomes 2 at offset 214, and the client kind
        // 2 becomes 1.
        Golden g(code, "US");
        g.Contract();
        g.Text(106, 10, "M0001")
            .I16(116, 1)
            .I16(118, 1)
            .I32(128, 100)
            .I32(132, 100)
            .I32(140, 742500000)
            .Byte(164, OrderTerms::kDay)
            .I16(166, 7)
            .I32(168, kUserId)
            .Text(172, 5, "M0001")
            .Byte(201, 'O')
            .Text(202, 12, "")
            .I16(214, 2)
            .I16(216, 3)
            .Byte(218, OrderFlags::kSelfTradePrevention);
        return g;
    }

    HostSession m_session;
    HostTransactionInputs m_inputs;
};

} // namespace

// Each case states just its difference from the limit buy, once for the entry and once for the
// golden. The stored order is passed to new orders too, which proves that its number and ids are
// left out unless the operation is 3 or 4.
TEST_F(OrderRequests, EachBuiltRequestIsItsGolden) {
    struct Case {
        const char* name;
        std::function<void(OrderEntryRecord&)> entry;
        std::function<void(WireMessage&)> golden;
        bool cancellation = false;
    };
    const Case cases[] = {
        {"a regular-lot limit order", [](OrderEntryRecord&) {}, [](WireMessage&) {}},
        {"a market order",
         [](OrderEntryRecord& e) {
             // The word MARKET in the price field gives a zero price, the market mark in the terms
             // and the value 2 at offset 96.
             e.priceKind = 'M';
             SetFieldText(e.price, "MARKET");
         },
         [](WireMessage& g) {
             g.I32(140, 0).I16(96, 2).Byte(164, OrderTerms::kDay | OrderTerms::kMarket);
         }},
        {"a market order whose price field is empty",
         [](OrderEntryRecord& e) {
             // The text 000 counts as an empty price. The price is zero as for a market order, but
             // neither the market mark nor the value at 96 is set, although priceKind is 'M'.
             e.priceKind = 'M';
             SetFieldText(e.price, "000");
         },
         [](WireMessage& g) { g.I32(140, 0); }},
        {"a stop-loss order with the empty price takes the trigger price",
         [](OrderEntryRecord& e) {
             // With no price typed, the trigger 12.5 is used for both fields, so 125000000 stands
             // at 140 and at 144. Book 3 also has its own transaction code, 2080.
             e.bookType = 3;
             e.triggerKind = 4;
             SetFieldText(e.price, "000");
             SetFieldText(e.triggerPrice, "12.5");
         },
         [](WireMessage& g) {
             g.Host16(10, 2080)
                 .I16(116, 3)
                 .I32(140, 125000000)
                 .I32(144, 125000000)
                 .Byte(164, OrderTerms::kDay | OrderTerms::kStopLoss);
         }},
        {"a market-if-touched order goes as a stop-loss order with its mark",
         [](OrderEntryRecord& e) {
             // Book 10 exists in the window but not on the wire: it goes as book 3, and the
             // market-if-touched mark tells it from a plain stop loss. The typed price 74.25 stays
             // at 140 because it is not empty. Special terms 2 sends the typed minimum fill with
             // its mark in the second terms byte.
             e.bookType = 10;
             e.triggerKind = 3;
             e.specialTerms = 2;
             SetFieldText(e.minimumFill, "20");
             SetFieldText(e.triggerPrice, "74.2");
         },
         [](WireMessage& g) {
             g.Host16(10, 2080)
                 .I16(116, 3)
                 .I32(144, 742000000)
                 .I32(156, 20)
                 .Byte(164, OrderTerms::kDay | OrderTerms::kMarketIfTouched)
                 .Byte(165, OrderTerms::kMinimumFill);
         }},
        {"a client order whose account field still shows its placeholder",
         [](OrderEntryRecord& e) {
             // ACCOUNT is the prompt of an empty box, so the generic account CLI is sent in its
             // place. The participant was typed here and therefore goes out as it stands.
             e.accountKind = 2;
             SetFieldText(e.account, "ACCOUNT");
             SetFieldText(e.participant, "P123");
         },
         [](WireMessage& g) { g.Text(106, 10, "CLI").Text(202, 12, "P123").I16(214, 1); }},
        {"a client account is sent in capitals",
         [](OrderEntryRecord& e) {
             e.accountKind = 2;
             SetFieldText(e.account, "cl01");
         },
         [](WireMessage& g) { g.Text(106, 10, "CL01").I16(214, 1); }},
        {"all or none on a regular lot: minimum fill is the quantity, disclosed still sent",
         [](OrderEntryRecord& e) {
             // The disclosed quantity 50 is written to both 120 and 124. The minimum fill at 156
             // is the full quantity 100, taken from the order and not from the minimumFill field.
             e.specialTerms = 1;
             SetFieldText(e.disclosedQuantity, "50");
         },
         [](WireMessage& g) {
             g.I32(120, 50).I32(124, 50).I32(156, 100).Byte(164, OrderTerms::kDay |
                                                                     OrderTerms::kAllOrNone);
         }},
        {"special terms with all or none send no disclosed quantity",
         [](OrderEntryRecord& e) {
             // The same entry as the case before except for the book: book 2 leaves 120 and 124 at
             // zero.
             e.bookType = 2;
             e.specialTerms = 1;
             SetFieldText(e.disclosedQuantity, "50");
         },
         [](WireMessage& g) {
             g.Host16(10, 2020).I16(116, 2).I32(156, 100).Byte(164, OrderTerms::kDay |
                                                                        OrderTerms::kAllOrNone);
         }},
        {"good till a date",
         [](OrderEntryRecord& e) {
             // 31MAR2005 is 9221 days after 1 January 1980, and 9221 * 86400 = 796694400, the
             // start of that day. The day mark must go, or the order would carry two durations.
             e.duration = 4;
             SetFieldText(e.goodTillDate, "31MAR2005");
         },
         [](WireMessage& g) { g.I32(148, 796694400).Byte(164, 0); }},
        {"good for days, a negotiated order, a COL book-or-cancel order",
         [](OrderEntryRecord& e) {
             // Offset 148 is shared: here it holds the plain day count 3, where the case before
             // held a date in seconds. A one-letter symbol fills the second header character with
             // a blank, not a zero byte. Order type 3 sets both flags, COL and BOC, beside
             // self-trade prevention.
             e.bookType = 4;
             e.duration = 5;
             SetFieldText(e.goodTillDays, "3");
             SetFieldText(e.counterParty, "CP001");
             e.orderType = 3;
             SetFieldText(e.symbol, "X");
         },
         [](WireMessage& g) {
             g.Host16(10, 2006)
                 .Byte(8, 'X')
                 .Byte(9, ' ')
                 .Text(64, 10, "X")
                 .Text(86, 5, "CP001")
                 .I16(116, 4)
                 .I32(148, 3)
                 .Byte(164, 0)
                 .Byte(218, OrderFlags::kSelfTradePrevention | OrderFlags::kCol | OrderFlags::kBoc);
         }},
        {"an option: strike with seven implied decimals",
         [](OrderEntryRecord& e) {
             // Strikes use the price scale, so 75.5 becomes 755000000.
             SetFieldText(e.instrument, "OPTCUR");
             SetFieldText(e.strike, "75.5");
             SetFieldText(e.optionType, "CE");
         },
         [](WireMessage& g) { g.Text(58, 6, "OPTCUR").I32(78, 755000000).Text(82, 2, "CE"); }},
        {"a future named by its empty strike field whatever its option type",
         [](OrderEntryRecord& e) {
             // The prompt Strike means no strike was given, and that decides the contract: the
             // option type CE is dropped and the golden stays that of the future, with -1 and XX.
             SetFieldText(e.strike, "Strike");
             SetFieldText(e.optionType, "CE");
         },
         [](WireMessage&) {}},
        {"a modification carries the stored order's number, values and ids",
         [](OrderEntryRecord& e) {
             // The new quantity 60 comes from the entry; the order number, the three carried
             // values, the yes mark and the branch and user ids come from the stored order. The
             // ids 9 and 54321 thus replace the session's 7 and 12345.
             e.operation = 3;
             SetFieldText(e.quantity, "60");
         },
         [](WireMessage& g) {
             g.Host16(10, 2040)
                 .Double(98, kOrderRequestsOrderNumber)
                 .I32(128, 60)
                 .I32(132, 60)
                 .I32(136, 20)
                 .I32(152, 1326000000)
                 .I32(160, 1327000000)
                 .Byte(165, OrderTerms::kModification | OrderTerms::kYes)
                 .I16(166, 9)
                 .I32(168, 54321);
         }},
        {"a cancellation sends the quantity typed as the second quantity",
         [](OrderEntryRecord& e) {
             // The first quantity at 128 keeps the entry's 100 and the typed 40 goes to 132. The
             // modification mark must not be set here, although the same stored fields are
             // carried.
             e.operation = 4;
             SetFieldText(e.secondQuantity, "40");
         },
         [](WireMessage& g) {
             g.Host16(10, 2070)
                 .Double(98, kOrderRequestsOrderNumber)
                 .I32(132, 40)
                 .I32(136, 20)
                 .I32(152, 1326000000)
                 .I32(160, 1327000000)
                 .Byte(165, OrderTerms::kYes)
                 .I16(166, 9)
                 .I32(168, 54321);
         }},
    };
    const OrderEntryRecord stored = Stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEntryRecord e = LimitBuy();
        c.entry(e);
        Golden g = LimitBuyGolden();
        c.golden(g);
        // Compared as spaced hex, a failure prints both messages so that the differing byte can be
        // counted off against the offsets.
        EXPECT_EQ(Build(e, &stored).toHex(' '), g.Bytes().toHex(' '));
    }
}

TEST_F(OrderRequests, AMemberWithALogonKindSendsNoBranchOrBroker) {
    // The logon kind empties the branch and the broker. The user id at 168 and the account text at
    // 106 are still sent.
    m_session.logonKind = 1;
    Golden g = LimitBuyGolden();
    g.I16(166, 0).Text(172, 5, "");
    EXPECT_EQ(Build(LimitBuy()).toHex(' '), g.Bytes().toHex(' '));
}

TEST_F(OrderRequests, AnAuctionOrderConvertsEveryNumber) {
    OrderEntryRecord e = LimitBuy();
    // Times become minutes after midnight: 10:30 is 10 * 60 + 30 = 630 and 11:15 is 675. The
    // strike 1050 is sent unscaled while the price 75 is scaled to 750000000. The expiry goes as
    // -1 whatever the entry holds, the disclosed quantity 50 is not sent, the auction number takes
    // offset 148, and the entry's market word 4 wins over the session's 3.
    e.bookType = 7;
    SetFieldText(e.instrument, "UNDIRD");
    SetFieldText(e.series, "GS");
    SetFieldText(e.strike, "1050");
    SetFieldText(e.optionType, "CE");
    e.level = 2;
    SetFieldText(e.auctionNumber, "17");
    SetFieldText(e.auctionTime1, "10:30");
    SetFieldText(e.auctionTime2, "11:15");
    e.auctionByte = 'C';
    e.marketWord = 4;
    e.priceKind = 'M';
    SetFieldText(e.price, "75");
    SetFieldText(e.disclosedQuantity, "50");
    Golden g = LimitBuyGolden(2004);
    g.Byte(40, 'C')
        .I16(42, 630)
        .I16(44, 675)
        .Text(58, 6, "UNDIRD")
        .I32(74, -1)
        .I32(78, 1050)
        .Text(82, 2, "CE")
        .I16(84, 2)
        .Byte(94, 1)
        .I16(116, 7)
        .I32(140, 750000000)
        .I32(148, 17)
        .Byte(164, OrderTerms::kDay | OrderTerms::kMarket)
        .I16(216, 4);
    EXPECT_EQ(Build(e, nullptr, CHostTransaction::OrderRequestKind::Auction).toHex(' '),
              g.Bytes().toHex(' '));
}

TEST_F(OrderRequests, ACloseOutOrderNamesTheUserInItsHeaderAndTheGivenBroker) {
    OrderEntryRecord e = LimitBuy();
    SetFieldText(e.participant, "M0002");
    // The all-or-none term is set to show that a close-out ignores it: neither its mark nor a
    // minimum fill appears.
    e.duration = 2;
    e.specialTerms = 1;
    e.orderType = 1;
    Golden g = LimitBuyGolden();
    // The user id moves from the body to the header, so 166 and 168 are zero. The account is the
    // participant M0002, not the session's member. The broker M0009XYZ is cut to the five bytes of
    // its field, and the flags are zero even though the session asks for self-trade prevention.
    g.Host32(0, kUserId)
        .Text(106, 10, "M0002")
        .Byte(164, OrderTerms::kIoc)
        .I16(166, 0)
        .I32(168, 0)
        .Text(172, 5, "M0009")
        .Text(202, 12, "M0002")
        .Byte(218, 0);
    EXPECT_EQ(
        Build(e, nullptr, CHostTransaction::OrderRequestKind::CloseOut, "M0009XYZ").toHex(' '),
        g.Bytes().toHex(' '));
}

// A refusal shows as an empty array from Build. The dates cover both ways to fail: 31FEB2005 is
// well formed but names no day, and 01JAN2040 is a real day out of range.
TEST_F(OrderRequests, RequestsThatMustNotGo) {
    struct Case {
        const char* name;
        CHostTransaction::OrderRequestKind kind;
        std::function<void(OrderEntryRecord&)> entry;
    };
    using K = CHostTransaction::OrderRequestKind;
    const Case cases[] = {
        {"retail debt has no request", K::Regular, [](OrderEntryRecord& e) { e.bookType = 6; }},
        {"nor has an unknown book", K::Regular, [](OrderEntryRecord& e) { e.bookType = 9; }},
        {"a good-till date that is no date", K::Regular,
         [](OrderEntryRecord& e) {
             e.duration = 4;
             SetFieldText(e.goodTillDate, "31FEB2005");
         }},
        {"a good-till date outside the strict years", K::Regular,
         [](OrderEntryRecord& e) {
             e.duration = 4;
             SetFieldText(e.goodTillDate, "01JAN2040");
         }},
        {"a close-out order of another book", K::CloseOut,
         [](OrderEntryRecord& e) { e.bookType = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEntryRecord e = LimitBuy();
        c.entry(e);
        EXPECT_TRUE(Build(e, nullptr, c.kind).isEmpty());
    }
}

TEST_F(OrderRequests, OnlyAPostedOrderAdvancesTheRequestCounter) {
    int32_t counter = 41;
    std::vector<win::LPARAM> blocks;
    wintest::Target window;
    // The post carries a handle to a pool block, not the message itself. The handler just keeps
    // the handle, so the test has to free the block later.
    window.OnMessage(Msg::SendRequest, [&](win::WPARAM, win::LPARAM block) {
        blocks.push_back(block);
        return 0;
    });
    window.CreateHandle();
    const win::CMsgTarget* target = &window;
    // The lambdas capture by reference, so setting target or counter later in the test changes
    // what the same CHostTransaction sees.
    m_inputs.interactiveWindow = [&] { return target; };
    m_inputs.requestCounter = [&] { return counter; };
    m_inputs.setRequestCounter = [&](int32_t n) { counter = n; };
    CHostTransaction h(m_inputs);

    ASSERT_EQ(h.SendOrderRequest(LimitBuy(), nullptr), 1);
    EXPECT_EQ(counter, 42);
    ASSERT_TRUE(wintest::PumpUntil([&] { return blocks.size() == 1; }, 5000));
    uint8_t* sent = nullptr;
    ASSERT_TRUE(gHandler.LockMessageBuffer(blocks[0], &sent, CGlobalHandler::PoolBlock));
    Golden g = LimitBuyGolden();
    // The request carries the advanced number, 42, and not the 41 the counter held before the
    // call.
    g.I32(220, 42);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent), 240).toHex(' '),
              g.Bytes().toHex(' '));
    gHandler.FreeMessageBuffer(blocks[0], CGlobalHandler::PoolBlock);

    // Nothing to post to, or nothing that may be sent: the counter stays.
    target = nullptr;
    EXPECT_EQ(h.SendOrderRequest(LimitBuy(), nullptr), 0);
    target = &window;
    OrderEntryRecord retailDebt = LimitBuy();
    retailDebt.bookType = 6;
    EXPECT_EQ(h.SendOrderRequest(retailDebt, nullptr), 0);
    EXPECT_EQ(counter, 42);
}

TEST_F(OrderRequests, TheOrderWindowsInquiries) {
    std::vector<QByteArray> sent;
    wintest::Target window;
    KeepSentRequests(window, sent);
    const win::CMsgTarget* target = &window;
    m_inputs.interactiveWindow = [&] { return target; };
    m_session.userType = 4;
    CHostTransaction h(m_inputs);

    // The second argument picks the inquiry: 2 goes as code 1710 and 1 as 1720, with otherwise
    // equal bytes. An order inquiry answers 71 when posted and 103 when not; an auction inquiry
    // answers 1 or 0.
    EXPECT_EQ(h.SendOrderInquiry(kOrderRequestsOrderNumber, 2), 71);
    EXPECT_EQ(h.SendOrderInquiry(kOrderRequestsOrderNumber, 1), 71);
    EXPECT_EQ(h.SendAuctionInquiry("GOI2030", 70017, 2), 1);
    EXPECT_EQ(h.SendAuctionInquiry("G", 5, 3), 1);
    ASSERT_TRUE(wintest::PumpUntil([&] { return sent.size() == 4; }, 5000));

    WireMessage modification(1710, 58);
    modification.Text(8, 2, "")
        .I16(40, 4)
        .Text(42, 5, "M0001")
        .I16(48, 7)
        .Double(50, kOrderRequestsOrderNumber);
    EXPECT_EQ(sent[0].toHex(' '), modification.Bytes().toHex(' '));
    modification.Host16(10, 1720);
    EXPECT_EQ(sent[1].toHex(' '), modification.Bytes().toHex(' '));
    WireMessage auction(1740, 44);
    // The number field is 16 bits wide, so 70017 keeps its low part, 70017 - 65536 = 4481. Two
    // characters of the symbol are sent.
    auction.Text(8, 2, "GO").I16(40, int16_t(70017 & 0xFFFF)).I16(42, 2);
    EXPECT_EQ(sent[2].toHex(' '), auction.Bytes().toHex(' '));
    WireMessage anySide(1740, 44);
    // Side 3 leaves offset 42 at zero, whereas side 2 above was sent as it is.
    anySide.Text(8, 2, "G").I16(40, 5);
    EXPECT_EQ(sent[3].toHex(' '), anySide.Bytes().toHex(' '));

    // Nothing to post to.
    target = nullptr;
    EXPECT_EQ(h.SendOrderInquiry(kOrderRequestsOrderNumber, 2), 103);
    EXPECT_EQ(h.SendAuctionInquiry("GOI2030", 1, 1), 0);
}
