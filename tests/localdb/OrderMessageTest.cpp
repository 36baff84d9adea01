// Order records from host order messages: a table of hand-built messages and the whole records
// they give, the entry-time rules against the stored order, and messages too short to read.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Builds host order messages byte by byte, unpacks them and compares the result with the full
// record expected. SellOrder and SellRecord form a matching pair, and each table case edits both
// sides together, so a new message field has to be added to both. Further tests cover the entry
// times, which may come from an order already stored, the shortest length accepted, and the
// auction variant of the unpacker. Stored and sent orders share this order number, which links a
// message to its record.
constexpr double kOrderNumber = 1100000012345678.0;

// An order message as the host sends it: the header in local order (as the program holds it),
// the body big-endian and blank-padded.
class OrderMessageMessage {
public:
    // The code is copied in the machine's own byte order, unlike the body. The rest starts as zero
    // bytes, so a field that no setter touches reads as 0.
    explicit OrderMessageMessage(int16_t code, int size = 240) : m_bytes(size, '\0') {
        std::memcpy(m_bytes.data() + 10, &code, 2);
    }
    // Writes exactly width bytes, with blanks after a short text and no terminator; a longer text
    // is cut at the width.
    OrderMessageMessage& Text(int at, const char* text, int width) {
        const int n = int(std::strlen(text));
        for (int i = 0; i < width; ++i)
            m_bytes[at + i] = i < n ? text[i] : ' ';
        return *this;
    }
    // The cast to unsigned keeps the bit pattern, so negative values pass through unchanged: -1
    // goes out as FF FF.
    OrderMessageMessage& I16(int at, int16_t v) {
        Wire::PutU16(Raw() + at, uint16_t(v));
        return *this;
    }
    OrderMessageMessage& I32(int at, int32_t v) {
        Wire::PutU32(Raw() + at, uint32_t(v));
        return *this;
    }
    OrderMessageMessage& Byte(int at, uint8_t v) {
        m_bytes[at] = char(v);
        return *this;
    }
    // Takes the bits of the double and writes the lowest byte at the highest offset, which gives
    // big-endian order on any host. Order numbers below 2^53 are exact in a double, so this one
    // survives without rounding.
    OrderMessageMessage& Double(int at, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 7; i >= 0; --i, bits >>= 8)
            m_bytes[at + i] = char(bits & 0xFF);
        return *this;
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    // The non-const data() detaches a shared QByteArray, so writing through this pointer does not
    // alter a copy taken earlier.
    uint8_t* Raw() { return reinterpret_cast<uint8_t*>(m_bytes.data()); }
    QByteArray m_bytes;
};

// A sell order of 10 at 74.5000 of the USDINR future, DAY, every field set.
OrderMessageMessage SellOrder(int16_t code = 2074) {
    OrderMessageMessage m(code);
    // The volumes 4, 3, 8, 10, 2 and 5 all differ, so a volume read from a neighbouring offset
    // shows up. The last field is the single byte at 219, which makes 220 bytes the shortest
    // complete message.
    m.Byte(40, 'C')
        .Text(58, "FUTCUR", 6)
        .Text(64, "USDINR", 10)
        .I32(74, 1327674600)
        .I32(78, -1)
        .Text(82, "XX", 2)
        .I16(84, 3)
        .Text(86, "OPBRK", 5)
        .Double(98, kOrderNumber)
        .Text(106, "ACCT1", 10)
        .I16(116, 1)
        .I16(118, 2)
        .I32(120, 4)
        .I32(124, 3)
        .I32(128, 8)
        .I32(132, 10)
        .I32(136, 2)
        .I32(140, 745000000)
        .I32(144, 744000000)
        .I32(148, 1327000000)
        .I32(152, 1326000000)
        .I32(156, 5)
        .I32(160, 1326000500)
        .Byte(164, 0x08)
        .Byte(165, 0)
        .I16(166, 12)
        .I32(168, 777)
        .Text(172, "BRK01", 5)
        .Text(177, "REMARKS FOR THE ORDER", 24)
        .Byte(201, 'O')
        .Text(202, "PARTICIPANT1", 12)
        .I16(214, 1)
        .I16(216, 4)
        .Byte(218, 0)
        .Byte(219, 'G');
    return m;
}

// The record SellOrder gives.
OrderTradeRecord SellRecord() {
    // Fields not set here are expected to be 0. That includes the trigger price, although the
    // message carries 744000000, because this is not a stop-loss order, and the entry times,
    // because no order is stored.
    OrderTradeRecord r{};
    r.dOrderNumber = kOrderNumber;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1327674600;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iCALevel = 3;
    r.lDisclosedVol = 4;
    r.lDisclosedVolRemaining = 3;
    r.lTotalVolRemaining = 8;
    r.lVolume = 10;
    // A sell price stays positive; the buy cases below expect the same number with a minus sign.
    r.lPrice = 745000000;
    r.lGoodTillDate = 1327000000;
    r.lMinFillQty = 5;
    SetFieldText(r.cBrokerId, "BRK01");
    r.iBuySell = 2;
    r.iProClient = 1;
    SetFieldText(r.cAccountNumber, "ACCT1");
    r.iInitiatedByControl = 'N';
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lLastModified = 1326000500;
    SetFieldText(r.cOERemarks, "REMARKS FOR THE ORDER");
    r.cOpenClose = 'O';
    SetFieldText(r.cParticipant, "PARTICIPANT1");
    r.cAuctionParticipantType = 'C';
    r.iSettlementPeriod = 4;
    // The message has no field set to 'U'; the unpacker supplies it.
    r.cCoverUncover = 'U';
    r.cGiveupflag = 'G';
    r.lVolFilledToday = 2;
    // Duration is a digit character: '0' DAY, '1' IOC, '2' GTC and '3' GTD, as the cases below
    // show.
    r.cDuration = '0';
    r.cOrderType = '0';
    r.iUsrBranchNo = 12;
    r.iTraderNum = 777;
    return r;
}

// The offsets where two records differ, for the failure message.
std::string Differences(const OrderTradeRecord& a, const OrderTradeRecord& b) {
    // Goes over the raw bytes, so a field missing from the expected record is noticed as well. An
    // empty text means equal; otherwise it lists decimal offsets to look up in the record's
    // layout.
    std::string out;
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (size_t i = 0; i < sizeof a; ++i)
        if (x[i] != y[i]) out += std::to_string(i) + " ";
    return out;
}

class OrderMessageTest : public ReferenceDbFixture {
protected:
    // The stored current record of the order, with its entry times.
    static void StoreOrder(int32_t entry, int32_t lastEntry) {
        // Starts from SellRecord so that the order number matches the message, which is how the
        // unpacker can find this record.
        OrderTradeRecord r = SellRecord();
        r.iOrderTradeStatus = 1;
        r.iLatestStatus = 1;
        r.lEntryDateTime = entry;
        r.lLastEntryDateTime = lastEntry;
        Store(IdvRec::ORDER_TRADE, r, 1);
    }
};

} // namespace

TEST_F(OrderMessageTest, HostOrderMessagesGiveTheirRecords) {
    using Edit = std::function<void(OrderMessageMessage&, OrderTradeRecord&)>;
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"a sell order", [](OrderMessageMessage&, OrderTradeRecord&) {}},
        {"a buy order: negative price",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // The sign of the price carries the side: the message holds 745000000 either way, and
             // a buy is recorded as -745000000.
             m.I16(118, 1);
             r.iBuySell = 1;
             r.lPrice = -745000000;
         }},
        {"all or none: no minimum fill",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // 0x08 keeps the order DAY and 0x01 marks it all or none. The message still says 5
             // for the minimum fill, but the record must hold 0.
             m.Byte(164, 0x08 | 0x01);
             r.lMinFillQty = 0;
             r.cAON = '1';
         }},
        {"all or none taken back by the second flag byte",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // The bit in the second byte only changes cAON back to '0'; the minimum fill is still
             // dropped because the first flag remains set.
             m.Byte(164, 0x08 | 0x01).Byte(165, 0x80);
             r.lMinFillQty = 0;
             r.cAON = '0';
         }},
        {"a buy stop-loss order without all or none",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // Book type 3 is what brings the trigger price into the record, with the buy's minus
             // sign. It also sets cAON to '0' without any flag, while the minimum fill of 5 stays.
             m.I16(116, 3).I16(118, 1);
             r.iBookType = 3;
             r.iBuySell = 1;
             r.lPrice = -745000000;
             r.lTriggerPrice = -744000000;
             r.cAON = '0';
         }},
        {"a buy stop-loss order at the end of the price range: the largest price",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // Negating -2147483648 would give 2147483648, one more than an int32_t can hold, so
             // the largest value is stored in its place for both price and trigger.
             m.I16(116, 3).I16(118, 1).I32(140, INT32_MIN).I32(144, INT32_MIN);
             r.iBookType = 3;
             r.iBuySell = 1;
             r.lPrice = INT32_MAX;
             r.lTriggerPrice = INT32_MAX;
             r.cAON = '0';
         }},
        {"a negotiated order names the counter-party broker",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // The message carries OPBRK at offset 86 in every case, but only book type 4 copies
             // it to the record.
             m.I16(116, 4);
             r.iBookType = 4;
             SetFieldText(r.cOpBrokerId, "OPBRK");
         }},
        {"odd lot", [](OrderMessageMessage& m,
                       OrderTradeRecord& r) { m.I16(116, 5), r.iBookType = 5, r.iMarketType = 2; }},
        {"book type 0",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // Book types 1, 3 and 4 give market type 1 and type 5 gives 2; a number outside the
             // known range is kept as the book type but gives -1 as the market type.
             m.I16(116, 0), r.iBookType = 0, r.iMarketType = -1;
         }},
        {"book type 8",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             m.I16(116, 8), r.iBookType = 8, r.iMarketType = -1;
         }},
        {"no duration flag: GTD",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(164, 0), r.cDuration = '3'; }},
        {"DAY and IOC: DAY",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(164, 0x0A), r.cDuration = '0'; }},
        {"IOC",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(164, 0x02), r.cDuration = '1'; }},
        {"GTC",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(164, 0x04), r.cDuration = '2'; }},
        {"market order",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // Both order-type bits are set: 0x80 alone means at the opening, and 0x40 takes
             // precedence over it.
             m.Byte(164, 0x08 | 0x40 | 0x80), r.cOrderType = '2';
         }},
        {"at the opening", [](OrderMessageMessage& m,
                              OrderTradeRecord& r) { m.Byte(164, 0x88), r.cOrderType = '1'; }},
        {"market if touched",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(164, 0x18), r.iMITtype = 1; }},
        {"initiated by control",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             m.Byte(165, 0x01), r.iInitiatedByControl = 'Y';
         }},
        {"BOC",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(218, 0x01), r.iBocColFlag = 2; }},
        {"COL",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(218, 0x02), r.iBocColFlag = 1; }},
        {"BOC and COL",
         [](OrderMessageMessage& m, OrderTradeRecord& r) { m.Byte(218, 0x03), r.iBocColFlag = 3; }},
        {"texts that fill their width",
         [](OrderMessageMessage& m, OrderTradeRecord& r) {
             // No blank ends these texts, so the reader has to stop at the width. The symbol fills
             // offsets 64 to 73, and the expiry date begins right at 74.
             m.Text(64, "ABCDEFGHIJ", 10).Text(202, "123456789012", 12);
             SetFieldText(r.cSymbol, "ABCDEFGHIJ");
             SetFieldText(r.cParticipant, "123456789012");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh pair, so its edit describes the whole difference from the
        // plain sell order.
        OrderMessageMessage m = SellOrder();
        OrderTradeRecord want = SellRecord();
        c.edit(m, want);
        // Kept from before the call to prove that byte swapping is not done in the caller's
        // buffer.
        const QByteArray sent = m.Bytes();
        OrderTradeRecord got{};
        ASSERT_TRUE(gHandlerDB.UnpackOrderMessage(m.Bytes(), got));
        EXPECT_EQ(Differences(got, want), "");
        EXPECT_EQ(m.Bytes(), sent); // the message is left as it came
    }
    // Written by the case with INT32_MIN; the clamping must leave a trace in the log, since the
    // stored price no longer equals the one sent.
    EXPECT_TRUE(Log().contains("A price of -2147483648 from the host is kept as 2147483647."));
}

// The entry times: a confirmation and a quick cancellation result carry the order's own; every
// other message keeps the stored order's first entry time and, but for a cancellation and a
// system cancellation, takes its own as the latest. Without a stored order both stay zero.
TEST_F(OrderMessageTest, EntryTimesComeFromTheMessageOrFromTheStoredOrder) {
    // Three different times, so each result names its source. The value of message has to equal
    // what SellOrder puts at offset 152.
    const int32_t message = 1326000000, first = 1325000000, latest = 1325500000;
    const struct {
        int16_t code;
        bool stored;
        int32_t entry, lastEntry;
    } cases[] = {
        {2073, true, message, message},  {2231, true, message, message},
        {2074, true, first, message},    {2075, true, first, latest},
        {9002, true, first, latest},     {2074, false, 0, 0},
        {2073, false, message, message},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.stored ? " stored" : " not stored"));
        // Starts the slot's database afresh for each case; otherwise the order stored by an
        // earlier row would still be found in the rows that expect none.
        ASSERT_EQ(zdb::Initialize(Block(1).task, Block(1).dbn), zdb::kOkay);
        if (c.stored) StoreOrder(first, latest);
        OrderTradeRecord got{};
        ASSERT_TRUE(gHandlerDB.UnpackOrderMessage(SellOrder(c.code).Bytes(), got));
        EXPECT_EQ(got.lEntryDateTime, c.entry);
        EXPECT_EQ(got.lLastEntryDateTime, c.lastEntry);
    }
}

// OrderMessageMessage blocks come from pools of 128, 512 and 1024 bytes: a block shorter than the
// last field read is refused whole, and the record stays as the caller left it.
TEST_F(OrderMessageTest, AMessageShorterThanItsFieldsIsRefused) {
    // 128 is the size of the smallest pool block, and 219 is one byte short of the last field.
    for (const int size : {0, 40, 128, 219}) {
        SCOPED_TRACE(size);
        const QByteArray whole = SellOrder().Bytes();
        OrderTradeRecord got;
        // A pattern no unpacked order would give, so even a partly filled record is noticed.
        std::memset(&got, 0x5A, sizeof got);
        const OrderTradeRecord before = got;
        EXPECT_FALSE(gHandlerDB.UnpackOrderMessage(QByteArrayView(whole).first(size), got));
        EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0);
    }
    OrderTradeRecord got{};
    // 220 bytes just include the byte at 219, so this is the shortest message accepted. The
    // temporary message lives until the end of the statement, long enough for the view into it.
    EXPECT_TRUE(gHandlerDB.UnpackOrderMessage(QByteArrayView(SellOrder().Bytes()).first(220), got));
}

// The auction family reads the same bytes with three fields of its own, and takes the stored
// order's entry times from the auction order table only.
TEST_F(OrderMessageTest, AuctionConfirmationsFillTheirOwnFields) {
    // The setter returns a reference to a temporary, so m has to be a copy and not a reference.
    // The value at offset 148 is the good-till date for the regular reader; the auction reader
    // takes its low half, 7, as the auction number.
    const OrderMessageMessage m = SellOrder(2074).I32(148, 0x00050007);
    OrderTradeRecord regular{}, auction{};
    ASSERT_TRUE(gHandlerDB.UnpackOrderMessage(m.Bytes(), regular));
    ASSERT_TRUE(gHandlerDB.UnpackOrderConfirmation(m.Bytes(), auction));
    // Starting from the regular result means that every field not listed here must be the same for
    // both readers.
    OrderTradeRecord want = regular;
    SetFieldText(want.cSeries, "GS");
    want.lExpiryDate = -1;
    want.lGoodTillDate = 0;
    want.iAuctionNumber = 7;
    EXPECT_EQ(Differences(auction, want), "");
    EXPECT_FALSE(gHandlerDB.UnpackOrderConfirmation(QByteArrayView(m.Bytes()).first(219), auction));

    // A modification of an order held only in the regular table: no entry times.
    StoreOrder(1325000000, 1325500000);
    OrderTradeRecord got{};
    ASSERT_TRUE(gHandlerDB.UnpackOrderConfirmation(SellOrder(2074).Bytes(), got));
    EXPECT_EQ(got.lEntryDateTime, 0);
    EXPECT_EQ(got.lLastEntryDateTime, 0);
    OrderTradeRecord stored = SellRecord();
    stored.iOrderTradeStatus = 1;
    stored.iLatestStatus = 1;
    // Differs from the regular order's entry time, so the value read below can only have come from
    // the auction table.
    stored.lEntryDateTime = 1324000000;
    Store(IdvRec::AUCTION_ORDER_TRADE, stored, 1);
    ASSERT_TRUE(gHandlerDB.UnpackOrderConfirmation(SellOrder(2074).Bytes(), got));
    EXPECT_EQ(got.lEntryDateTime, 1324000000);
}
