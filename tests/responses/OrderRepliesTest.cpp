// The host's immediate answers to the order and trade windows: what each transaction code tells
// the window, and the records the detail replies fill, read from messages written here from the
// wire layouts.

#include "responses/OrderReplies.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/responses/WireMessage.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The value lies below 2^53, so a double holds it exactly and the tests can compare it with plain
// equality.
constexpr double kOrderNumber = 1100000012345678.0;
// Counted in seconds from the start of 1980: 15367 whole days reach 27 January 2022, and the
// remaining 52200 seconds make it 14:30 that day.
constexpr int32_t kOrderRepliesExpiry27Jan2022 = 1327761000;

// Carries one call's return value and its two out-parameters back together. The result starts at
// -1, a value no test expects, so a default answer cannot pass for a real 0 or 1.
struct OrderRepliesAnswer {
    int result = -1;
    int code = 0;
    QString text;
};

// The records are filled in place through the caller's pointers, while the code and text come back
// in the answer. Without a spread argument the handler is handed a null spread record.
OrderRepliesAnswer Process(CHostTransaction& h, const QByteArray& message, OrderEntryRecord* entry,
                           SpreadDetailsRecord* spread = nullptr) {
    OrderRepliesAnswer a;
    a.result = h.ProcessOrderReply(message, entry, spread, &a.code, &a.text);
    return a;
}

// An order message of the USDINR future: a sell of 25 at 74.2575 for client CL01, DAY.
WireMessage OrderDetails(int16_t code) {
    // This is the accepted baseline that other tests alter by writing again at the same offsets,
    // so changing a value here moves the expectations of several tests. Prices are scaled by 10^7:
    // 742575000 stands for 74.2575. Offsets left unwritten, such as 120 and 124 for the disclosed
    // quantity or 144 for the trigger price, matter too, because the tests expect window labels
    // for them.
    WireMessage m(code, 240);
    m.I32(54, 1001)
        .Text(58, 6, "FUTCUR")
        .Text(64, 10, "USDINR")
        .I32(74, kOrderRepliesExpiry27Jan2022)
        .I32(78, -1)
        .Text(82, 2, "XX")
        .Double(98, kOrderNumber)
        .Text(106, 10, "CL01")
        .I16(116, 1)
        .I16(118, 2)
        .I32(128, 25)
        .I32(132, 25)
        .I32(136, 3)
        .I32(140, 742575000)
        .I32(152, 1326000000)
        .I32(160, 1327000000)
        .Byte(164, 0x08)
        .I16(166, 9)
        .I32(168, 54321)
        .Text(172, 5, "M0001")
        .Text(177, 24, "")
        .Byte(201, 'C')
        .Text(202, 12, "P77")
        .I16(214, 1)
        .I16(216, 3);
    return m;
}

// Gives each test its own handler and one registered contract, whose token 1001 is the one that
// the order and trade messages carry.
class OrderReplies : public ::testing::Test {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        ContractRecord usdinr{};
        usdinr.token = 1001;
        SetFieldText(usdinr.symbol, "USDINR");
        // Four decimals is why the expected prices read 74.2575 and 74.2000 rather than showing
        // all seven decimals of the wire scale.
        usdinr.priceDecimals = 4;
        handlerContracts.RegisterContract(usdinr);
    }
    // Declared after handlerContracts, so it is destroyed first, while the contracts are still
    // entered.
    CHostTransaction h;
};

} // namespace

// Runs a table of messages through one handler and compares result, text and code. A result of 0
// does not by itself mean a refusal: the accepted spread order also returns 0, with a text that
// ends in "Requested."
TEST_F(OrderReplies, EachCodeTellsTheWindowItsText) {
    struct Case {
        const char* name;
        WireMessage message;
        int result;
        QString text;
        // Does nothing by default, so a case that leaves it out is processed with an all-zero
        // entry.
        std::function<void(OrderEntryRecord&)> entry = [](OrderEntryRecord&) {};
    };
    // Takes the message by value, so the caller's copy keeps its fields. The text field covers
    // bytes 54 to 181 and so lies over the order details, including the order number at 98. Its
    // "Call 123" tail appears in none of the expected texts, and errors 16606 and 16607 are
    // expected to give a wording of their own instead of the host's.
    const auto withError = [](WireMessage m, int16_t error) {
        m.Error(error).Text(54, 128, "Order price is out of range. Call 123");
        return m;
    };
    // The window is told the sum of the two counts: 3 and 2 give "5 orders available", and two
    // zeros give result 0 with the NO ORDERS text.
    const auto counts = [](int16_t a, int16_t b) {
        WireMessage m(1731, 80);
        m.I16(72, a).I16(74, b);
        return m;
    };
    WireMessage trade(5439, 154);
    trade.I32(72, 778);
    WireMessage spreadEntry = OrderDetails(2101);
    const Case cases[] = {
        {"an order request answered", OrderDetails(2001), 1, "Order Number  1100000012345678 "},
        {"an order number of 0", OrderDetails(2011).Double(98, 0), 1,
         "Invalid order number received from host."},
        {"an answer with an error names no number", withError(OrderDetails(2071), 16388), 1,
         "Order Number"},
        {"a quick cancellation", WireMessage(2061, 240), 1, "Cancel Orders Requested."},
        {"a quick cancellation refused", withError(WireMessage(2061, 240), 16000), 0,
         "Order price is out of range."},
        {"a spread order", spreadEntry, 0, "Order Number  1100000012345678  Requested."},
        {"a spread order over the freeze quantity", withError(OrderDetails(2154), 16606), 0,
         "Quantity is greater than freeze quantity."},
        {"a spread order not allowed", withError(OrderDetails(2154), 16607), 0,
         "Spread order entry not allowed."},
        {"orders to cancel", counts(3, 2), 1,
         "5 orders available to cancel. Press Confirm to Cancel"},
        {"no orders to cancel", counts(0, 0), 0, "You have NO ORDERS TO CANCEL for this request."},
        {"a trade request", trade, 1, "Trade Number  778  requested."},
        {"a trade notice", WireMessage(5581, 154), 1, ""},
        {"a code the window does not take", OrderDetails(2073), 0,
         "Invalid Trans Code 2073 received from Host. Contact Support"},
        {"an answer too short to read", WireMessage(2001, 120), 0,
         "Invalid Trans Code 2001 received from Host. Contact Support"},
        {"an auction entry hears of a rejection of any code", withError(OrderDetails(2001), 16000),
         0, "Order price is out of range.",
         [](OrderEntryRecord& e) {
             // These three values together describe the auction entry. With them a rejected 2001
             // must return 0 and the host's own text, whereas the rejected 2071 above, with a
             // zeroed entry, returns 1 and a bare "Order Number".
             e.operation = 5;
             e.side = 1;
             e.bookType = 7;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is new for each case, but the handler is shared, so anything it remembers
        // carries over to the following cases.
        OrderEntryRecord entry{};
        c.entry(entry);
        const OrderRepliesAnswer a = Process(h, c.message.Bytes(), &entry);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.text, c.text);
        // The transaction code is a little-endian 16-bit value at offset 10 of the message. It
        // must be reported even when the message is refused as unknown or too short.
        EXPECT_EQ(a.code, int(qFromLittleEndian<int16_t>(c.message.Bytes().constData() + 10)));
    }
}

TEST_F(OrderReplies, TheCancelCountSwitchGoesOffWhenThereIsNothingToCancel) {
    WireMessage none(1731, 80);
    WireMessage some(1731, 80);
    // One nonzero count is enough: 0 and 4 add up to 4 orders, so the switch stays on.
    some.I16(74, 4);
    WireMessage refused(1731, 80);
    // An error turns the switch off just as a count of zero does.
    refused.Error(16000);
    for (const auto& [message, stays] :
         {std::pair{some, true}, std::pair{none, false}, std::pair{refused, false}}) {
        // Switched on again before each message, since an earlier one may have turned it off and
        // the next check would then prove nothing.
        h.SetCancelCountSwitch(1);
        OrderEntryRecord entry{};
        Process(h, message.Bytes(), &entry);
        EXPECT_EQ(h.CancelCountSwitch(), stays ? 1 : 0);
    }
}

// Follows one accepted reply from wire offsets to the texts and codes of the entry. Operation 3
// goes with code 1711 and operation 4 with code 1721.
TEST_F(OrderReplies, OrderDetailsFillTheEntryAsTheWindowShowsThem) {
    OrderEntryRecord e{};
    e.operation = 3;
    const OrderRepliesAnswer a = Process(h, OrderDetails(1711).Bytes(), &e);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, "ORD MOD");
    EXPECT_EQ(e.orderNumber, kOrderNumber);
    // The three carried values come from offsets 152, 160 and 136, in that order, and are kept as
    // raw numbers.
    EXPECT_EQ(e.carried[0], 1326000000);
    EXPECT_EQ(e.carried[1], 1327000000);
    EXPECT_EQ(e.carried[2], 3);
    EXPECT_EQ(e.side, 2);
    EXPECT_EQ(e.token, 1001);
    // Fields with no value in the message show their label, as with "Disclosed" and "TrgPrice". A
    // strike of -1 stays "-1" instead of being scaled as a price, and the account keeps its
    // padding to ten characters, which the spread record drops.
    const std::pair<QByteArrayView, const char*> texts[] = {
        {FieldText(e.instrument), "FUTCUR"},
        {FieldText(e.symbol), "USDINR"},
        {FieldText(e.expiry), "27JAN2022"},
        {FieldText(e.strike), "-1"},
        {FieldText(e.optionType), "XX"},
        {FieldText(e.quantity), "25"},
        {FieldText(e.price), "74.2575"},
        {FieldText(e.account), "CL01      "},
        {FieldText(e.disclosedQuantity), "Disclosed"},
        {FieldText(e.triggerPrice), "TrgPrice"},
        {FieldText(e.remarks), "Remarks"},
        {FieldText(e.participant), "P77"},
        {FieldText(e.auctionTime1), "00:00"},
        {FieldText(e.userCriterion), "54321"},
        {FieldText(e.branchCriterion), "9"},
    };
    for (const auto& [got, want] : texts)
        EXPECT_EQ(got, QByteArrayView(want));
    EXPECT_EQ(e.priceKind, 'L');
    // Follows from the word 1 at offset 214; the variants below clear that word to reach the other
    // account rules.
    EXPECT_EQ(e.accountKind, 2);
    EXPECT_EQ(e.duration, 1);
    EXPECT_EQ(e.bookType, 1);
    EXPECT_EQ(e.openClose, 'C');
    EXPECT_EQ(e.carriedFlag, 'U');
    EXPECT_EQ(e.marketWord, 3);
    // Byte 218 is left at zero in the baseline, so no order type bit is set.
    EXPECT_EQ(e.orderType, 0);

    // For a cancellation the text says so.
    OrderEntryRecord c{};
    c.operation = 4;
    EXPECT_EQ(Process(h, OrderDetails(1721).Bytes(), &c).text, "CXL ORDER");
}

// Each case changes a fresh baseline message and checks just the fields that the change should
// affect.
TEST_F(OrderReplies, OrderDetailsVariants) {
    struct Case {
        const char* name;
        std::function<void(WireMessage&)> message;
        std::function<void(const OrderEntryRecord&)> check;
    };
    const Case cases[] = {
        {"at the open", [](WireMessage& m) { m.Byte(164, 0x80); },
         [](const OrderEntryRecord& e) {
             // Byte 164 decides here: the message still holds the limit price 74.2575 at offset
             // 140, yet the entry must show a market price.
             EXPECT_EQ(e.priceKind, 'A');
             EXPECT_EQ(FieldText(e.price), "Market");
         }},
        {"a market price", [](WireMessage& m) { m.I32(140, 2147483647); },
         [](const OrderEntryRecord& e) {
             // The largest 32-bit value marks a market price and must not be formatted as a
             // number, which would read about 214.75.
             EXPECT_EQ(e.priceKind, 'M');
             EXPECT_EQ(FieldText(e.price), "Market");
         }},
        {"a number of days", [](WireMessage& m) { m.Byte(164, 0).I32(148, 30); },
         [](const OrderEntryRecord& e) {
             // Clearing byte 164 removes the day flag 0x08, so the value at offset 148 decides the
             // duration. Up to 999 it is a number of days; from 1000 on it is a date.
             EXPECT_EQ(e.duration, 5);
             EXPECT_EQ(FieldText(e.goodTillDays), "30");
         }},
        {"999 is still a number of days", [](WireMessage& m) { m.Byte(164, 0).I32(148, 999); },
         [](const OrderEntryRecord& e) { EXPECT_EQ(e.duration, 5); }},
        {"1000 is a date", [](WireMessage& m) { m.Byte(164, 0).I32(148, 1000); },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.duration, 4);
             // Read as seconds from the start of 1980, 1000 is 16 minutes and 40 seconds into the
             // first day.
             EXPECT_EQ(FieldText(e.goodTillDate), "01JAN1980");
         }},
        {"a market-if-touched stop-loss order with minimum fill",
         [](WireMessage& m) {
             m.I16(116, 3).Byte(164, 0x10).Byte(165, 0x81).I32(156, 5).I32(144, 742000000);
         },
         [](const OrderEntryRecord& e) {
             // Word 3 at offset 116 is turned into book type 10 here, while the next case keeps it
             // as 3. The entry's book type is therefore not always a copy of the wire word.
             EXPECT_EQ(e.bookType, 10);
             EXPECT_EQ(e.triggerKind, 3);
             EXPECT_EQ(e.specialTerms, 2);
             EXPECT_EQ(e.yesNoFlag, 1);
             EXPECT_EQ(FieldText(e.minimumFill), "5");
             // 742000000 divided by 10^7 is 74.2, padded to the contract's four decimals.
             EXPECT_EQ(FieldText(e.triggerPrice), "74.2000");
         }},
        {"a stop-loss order without minimum fill",
         [](WireMessage& m) { m.I16(116, 3).Byte(164, 0x20); },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.bookType, 3);
             EXPECT_EQ(e.triggerKind, 4);
             EXPECT_EQ(FieldText(e.minimumFill), "Min Fill");
         }},
        {"no client word: the member's own account is a client's",
         [](WireMessage& m) { m.I16(214, 0).Text(106, 10, "M0001X"); },
         [](const OrderEntryRecord& e) { EXPECT_EQ(e.accountKind, 2); }},
        {"no client word and another account: proprietary", [](WireMessage& m) { m.I16(214, 0); },
         [](const OrderEntryRecord& e) {
             // CL01 does not begin with the member code M0001, so the order counts as proprietary
             // and the account is blanked rather than shown.
             EXPECT_EQ(e.accountKind, 1);
             EXPECT_EQ(FieldText(e.account), "");
         }},
        {"a negotiated all-or-none COL book-or-cancel order with remarks and disclosed",
         [](WireMessage& m) {
             // Byte 218 carries two flags at once: 0x02 is the COL flag, which the spread test
             // sets alone, and 0x01 is the other. Together they give order type 3.
             m.I16(116, 4)
                 .Text(86, 5, "CP1")
                 .Byte(164, 0x01)
                 .Byte(218, 0x03)
                 .I32(120, 10)
                 .I32(124, 10)
                 .Text(177, 24, "HEDGE");
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(FieldText(e.counterParty), "CP1");
             EXPECT_EQ(e.specialTerms, 1);
             EXPECT_EQ(e.orderType, 3);
             EXPECT_EQ(FieldText(e.disclosedQuantity), "10");
             EXPECT_EQ(FieldText(e.remarks), "HEDGE");
         }},
        {"an auction order names the auction series",
         [](WireMessage& m) { m.I16(116, 7).Byte(40, 'I').I16(42, 630).I16(44, 675); },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.bookType, 7);
             EXPECT_EQ(FieldText(e.series), "GS");
             // The message still carries the January expiry, but an auction order must show -1 in
             // its place.
             EXPECT_EQ(FieldText(e.expiry), "-1");
             EXPECT_EQ(FieldText(e.optionType), "XX");
             EXPECT_EQ(e.auctionByte, 'I');
             // Auction times are minutes after midnight: 630 is 10 times 60 plus 30.
             EXPECT_EQ(FieldText(e.auctionTime1), "10:30");
         }},
        {"an option's strike with the symbol's decimals",
         [](WireMessage& m) { m.I32(78, 755000000).Text(82, 2, "CE"); },
         [](const OrderEntryRecord& e) { EXPECT_EQ(FieldText(e.strike), "75.5000"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WireMessage m = OrderDetails(1711);
        c.message(m);
        OrderEntryRecord e{};
        e.operation = 3;
        // A fatal check, because the field checks mean nothing on an entry that was not filled. A
        // failure here ends the test and skips the remaining cases.
        ASSERT_EQ(Process(h, m.Bytes(), &e).result, 1);
        c.check(e);
    }
}

// The entry starts with a known symbol and an order number of 0, so a write from the refused
// message to either field would show.
TEST_F(OrderReplies, RejectedDetailsLeaveTheEntryAsItWas) {
    OrderEntryRecord e{};
    e.operation = 4;
    SetFieldText(e.symbol, "KEPT");
    WireMessage m = OrderDetails(1721);
    m.Error(16615).Text(54, 128, "Order does not exist.");
    const OrderRepliesAnswer a = Process(h, m.Bytes(), &e);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, "Order does not exist.");
    EXPECT_EQ(FieldText(e.symbol), "KEPT");
    EXPECT_EQ(e.orderNumber, 0);
}

TEST_F(OrderReplies, AuctionDetailsFillTheAuctionFields) {
    WireMessage m(1741, 66);
    m.I16(40, 17)
        .I16(42, 1)
        .Text(44, 10, "GOI2030")
        .Text(54, 2, "GS")
        .I16(56, 4)
        .I16(58, 630)
        .I16(60, 675);
    // Side 1 gives the byte 'C', and sides 2 and 3 both give 'S'. The side comes from the entry,
    // not from the message, so it must be set before the call.
    for (const auto& [side, flag] : {std::pair{1, 'C'}, std::pair{2, 'S'}, std::pair{3, 'S'}}) {
        OrderEntryRecord e{};
        e.side = int16_t(side);
        const OrderRepliesAnswer a = Process(h, m.Bytes(), &e);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.text, "");
        EXPECT_EQ(FieldText(e.symbol), "GOI2030");
        EXPECT_EQ(FieldText(e.series), "GS");
        EXPECT_EQ(FieldText(e.auctionNumber), "17");
        EXPECT_EQ(e.marketWord, 4);
        // The second time comes from offset 60: 675 minutes is 11 times 60 plus 15.
        EXPECT_EQ(FieldText(e.auctionTime2), "11:15");
        // The message holds no price. The text is in capitals here, unlike the "Market" of the
        // order details.
        EXPECT_EQ(FieldText(e.price), "MARKET");
        EXPECT_EQ(e.auctionByte, flag) << side;
    }
}

// A trade reply travels through the same entry pointer as an order reply, but its bytes are laid
// out as a TradeChangeRecord.
TEST_F(OrderReplies, TradeDetailsFillTheTradeWindowsRecord) {
    WireMessage m(1701, 154);
    m.I32(40, 1001)
        .Text(44, 6, "FUTCUR")
        .Text(50, 10, "USDINR")
        .I32(60, kOrderRepliesExpiry27Jan2022)
        .I32(64, -1)
        .Text(68, 2, "XX")
        .I32(72, 778)
        .I32(76, 30)
        .I32(80, 742500000)
        .Byte(85, 'O')
        .Text(90, 5, "M0001")
        .Text(95, 5, "M0002")
        .Byte(105, 'C')
        .Text(106, 10, "BUYER")
        .Text(116, 10, "SELLER")
        .Text(126, 12, "PB")
        .Text(138, 12, "PS");
    OrderEntryRecord record{};
    record.operation = 1;
    const OrderRepliesAnswer a = Process(h, m.Bytes(), &record);
    ASSERT_EQ(a.result, 1);
    TradeChangeRecord t;
    // Copying the bytes avoids reading the entry through a pointer of another type. It requires
    // TradeChangeRecord to be trivially copyable and no larger than OrderEntryRecord, or the copy
    // would read past the end.
    std::memcpy(&t, &record, sizeof t);
    EXPECT_EQ(t.requestKind, 1);
    // The token is stored big-endian in the record, so it is converted back before the comparison.
    EXPECT_EQ(qFromBigEndian(t.hostToken), 1001);
    EXPECT_EQ(t.tradeNumber, 778);
    // The quantity and price as fetched are kept as raw numbers beside their editable texts: 30
    // with "30", and 742500000 with "74.2500".
    EXPECT_EQ(t.fetchedQuantityValue, 30);
    EXPECT_EQ(t.fetchedPrice, 742500000);
    const std::pair<QByteArrayView, const char*> texts[] = {
        {FieldText(t.instrument), "FUTCUR"},  {FieldText(t.symbol), "USDINR"},
        {FieldText(t.expiry), "27JAN2022"},   {FieldText(t.strike), "-1"},
        {FieldText(t.optionType), "XX"},      {FieldText(t.quantity), "30"},
        {FieldText(t.fetchedQuantity), "30"}, {FieldText(t.price), "74.2500"},
        {FieldText(t.buyAccount), "BUYER"},   {FieldText(t.sellAccount), "SELLER"},
        {FieldText(t.buyParticipant), "PB"},  {FieldText(t.sellParticipant), "PS"},
        {FieldText(t.buyMember), "M0001"},    {FieldText(t.sellMember), "M0002"},
    };
    for (const auto& [got, want] : texts)
        EXPECT_EQ(got, QByteArrayView(want));
    EXPECT_EQ(t.buyOpenClose, 'O');
    EXPECT_EQ(t.sellOpenClose, 'C');
    EXPECT_EQ(t.buyCover, 'U');
    EXPECT_EQ(t.sellCover, 'U');
}

// The first leg comes from the ordinary order fields and the other two from blocks that follow
// byte 240. Each block is 80 bytes, starting at 244 and 324, so the message ends at 404.
TEST_F(OrderReplies, SpreadDetailsFillTheMultiLegRecord) {
    WireMessage m = OrderDetails(1723);
    m.Host16(38, 404);
    QByteArray bytes = m.Bytes();
    bytes.resize(404, '\0');
    // A scratch message of full size lets the legs be written at their real offsets; its first 240
    // bytes are thrown away.
    WireMessage legs(0, 404);
    legs.I32(240, 25000) // the price difference
        .Text(244 + 4, 6, "FUTCUR")
        .Text(244 + 10, 10, "USDINR")
        .I32(244 + 20, kOrderRepliesExpiry27Jan2022 + 86400 * 28)
        .I32(244 + 24, -1)
        .Text(244 + 28, 2, "XX")
        .I16(244 + 40, 1)
        .I32(244 + 50, 25)
        .Byte(244 + 76, 'O')
        .Text(324 + 4, 6, "FUTCUR")
        .Text(324 + 10, 10, "EURINR")
        .I32(324 + 50, 5);
    // The 164 bytes from 240 to 403 are replaced by 164 others, so the length stays at 404.
    bytes.replace(240, 164, legs.Bytes().mid(240));
    // Set in the byte array because the message was already copied into it; a later write to m
    // would not reach the handler.
    bytes[218] = 0x02;
    SpreadDetailsRecord r{};
    OrderEntryRecord e{};
    const OrderRepliesAnswer a = Process(h, bytes, &e, &r);
    ASSERT_EQ(a.result, 1);
    EXPECT_EQ(FieldText(r.legs[0].symbol), "USDINR");
    EXPECT_EQ(r.legs[0].expiry, kOrderRepliesExpiry27Jan2022);
    EXPECT_EQ(r.legs[0].remaining, 25);
    EXPECT_EQ(r.legs[0].openClose, 'C');
    EXPECT_EQ(r.legs[0].cover, 'U');
    // The first leg shows the price difference, 25000 divided by 10^7, and not the order price
    // 74.2575 that the baseline holds.
    EXPECT_EQ(FieldText(r.legs[0].price), "0.0025");
    // Twenty-eight days after the first leg, which is 24 February 2022.
    EXPECT_EQ(r.legs[1].expiry, kOrderRepliesExpiry27Jan2022 + 86400 * 28);
    EXPECT_EQ(r.legs[1].remaining, 25);
    EXPECT_EQ(FieldText(r.legs[2].symbol), "EURINR");
    EXPECT_EQ(r.legs[2].remaining, 5);
    // The second leg buys: the first sells.
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.legs[0].side, 2);
    EXPECT_EQ(r.legs[1].side, 1);
    EXPECT_EQ(r.proClient, 1);
    EXPECT_EQ(FieldText(r.account), "CL01");
    EXPECT_EQ(r.orderNumber, kOrderNumber);
    EXPECT_EQ(r.carried[2], 3);
    EXPECT_EQ(r.traderId, 54321);
    EXPECT_EQ(r.branchId, 9);
    EXPECT_EQ(r.col, 1);

    // A rejection fills nothing.
    SpreadDetailsRecord untouched{};
    WireMessage refused(1725, 404);
    refused.Error(16000).Text(54, 128, "Not found.");
    const OrderRepliesAnswer no = Process(h, refused.Bytes(), &e, &untouched);
    EXPECT_EQ(no.result, 0);
    EXPECT_EQ(no.text, "Not found.");
    EXPECT_EQ(untouched.orderNumber, 0);
}
