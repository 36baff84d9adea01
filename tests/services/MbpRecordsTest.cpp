// The market-by-price messages' byte-order conversions and the spread window's view.

#include "services/MbpRecords.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

std::span<uint8_t> Bytes(QByteArray& m) {
    // data() gives the array a buffer of its own if it is shared, so converting a copy through the
    // span leaves the original alone. The span is good only until the array is resized.
    return {reinterpret_cast<uint8_t*>(m.data()), size_t(m.size())};
}

// A message of `size` bytes whose body is a counting pattern and whose header carries `code`
// in local order.
QByteArray Message(int16_t code, int size) {
    QByteArray m(size, '\0');
    // The step of 7 makes neighbouring bytes differ, so a swapped field is seen; byte 40 is 283
    // cut to 27. The 40 header bytes stay zero but for the code.
    for (int i = 40; i < size; ++i)
        m[i] = char(i * 7 + 3);
    std::memcpy(m.data() + 10, &code, sizeof code);
    return m;
}

template <class T> void PutWire(QByteArray& m, int offset, T value) {
    // memcpy is used below because fields may sit at offsets that are not aligned for T. As an
    // int32_t, 1001 is written as 00 00 03 E9.
    const T wire = qToBigEndian(value);
    std::memcpy(m.data() + offset, &wire, sizeof wire);
}

template <class T> T Local(const QByteArray& m, int offset) {
    // Reads without converting, so the expected value appears only once the field has been swapped
    // to local order.
    T v;
    std::memcpy(&v, m.constData() + offset, sizeof v);
    return v;
}

// A 7208 message with `count` records and room for `room` records, the count in wire order.
QByteArray OnlyMbp(int16_t count, int room, size_t recordSize) {
    // The count and the room are separate so that a test can make a message whose count claims
    // more records than it holds.
    QByteArray m = Message(7208, int(MbpLayout::kOnlyMbpFirst + room * recordSize));
    PutWire<int16_t>(m, 40, count);
    return m;
}

} // namespace

TEST(MbpConversion, SwappingTwiceGivesBackEveryLayout) {
    struct Case {
        const char* what;
        QByteArray message;
        bool (*swap)(QByteArray&);
    };
    const auto mbp = [](QByteArray& m) { return SwapMbpRecord(Bytes(m)); };
    const auto spread = [](QByteArray& m) { return SwapSpreadMbpRecord(Bytes(m)); };
    const Case cases[] = {
        {"reply 1021", Message(1021, 200), mbp},
        {"broadcast 7200", Message(7200, 410), mbp},
        {"spread 7211", Message(7211, 204), spread},
        {"spread reply 1023", Message(1023, 204), spread},
    };
    for (const Case& c : cases) {
        QByteArray m = c.message;
        ASSERT_TRUE(c.swap(m)) << c.what;
        // Without this, a conversion that changed nothing would pass the comparison after the
        // second call.
        EXPECT_NE(m, c.message) << c.what;
        EXPECT_EQ(m.left(40), c.message.left(40)) << c.what << ": the header is the link's";
        ASSERT_TRUE(c.swap(m)) << c.what;
        EXPECT_EQ(m, c.message) << c.what;
    }

    // Each form of the only-MBP broadcast, from the wire and back.
    for (const size_t size : {MbpLayout::kOnlyMbpRecordCM, MbpLayout::kOnlyMbpRecordCD}) {
        const auto swap =
            size == MbpLayout::kOnlyMbpRecordCD ? SwapOnlyMbpRecordsCD : SwapOnlyMbpRecordsCM;
        const QByteArray wire = OnlyMbp(2, 2, size);
        QByteArray m = wire;
        // The direction is given because the count is swapped too: 2 is 00 02 on the wire, and
        // taken for a local little-endian number it would read as 512 records.
        ASSERT_TRUE(swap(Bytes(m), MbpSwap::FromWire));
        EXPECT_EQ(Local<int16_t>(m, 40), 2);
        ASSERT_TRUE(swap(Bytes(m), MbpSwap::ToWire));
        EXPECT_EQ(m, wire) << size;
    }
}

TEST(MbpConversion, FieldsComeOutInLocalOrder) {
    QByteArray reply = Message(1021, 200);
    PutWire<int32_t>(reply, 40, 1001);
    PutWire<int16_t>(reply, 44, 1);
    PutWire<int32_t>(reply, 52, 160250000);
    // Bytes 74 to 173, kept to compare after the conversion.
    const QByteArray levels = reply.mid(74, 100);
    ASSERT_TRUE(SwapMbpRecord(Bytes(reply)));
    EXPECT_EQ(Local<int32_t>(reply, 40), 1001);
    EXPECT_EQ(Local<int16_t>(reply, 44), 1);
    EXPECT_EQ(Local<int32_t>(reply, 52), 160250000);
    EXPECT_EQ(reply.mid(74, 100), levels) << "the depth levels travel as they are";

    QByteArray records = OnlyMbp(1, 1, MbpLayout::kOnlyMbpRecordCD);
    PutWire<int32_t>(records, 42, 1002);
    // The first record starts at 42, right after the count, and this field is 198 bytes into it,
    // at 240.
    PutWire<int32_t>(records, 42 + 198, 159000000); // closing price
    ASSERT_TRUE(SwapOnlyMbpRecordsCD(Bytes(records)));
    EXPECT_EQ(Local<int32_t>(records, 42), 1002);
    EXPECT_EQ(Local<int32_t>(records, 42 + 198), 159000000);

    QByteArray spread = Message(7211, 204);
    PutWire<int32_t>(spread, 40, 1001);
    PutWire<int32_t>(spread, 44, 1002);
    PutWire<int32_t>(spread, 68 + 6, -25000); // first buy level's price difference
    ASSERT_TRUE(SwapSpreadMbpRecord(Bytes(spread)));
    const auto* s = reinterpret_cast<const SpreadMbpMessage*>(spread.constData());
    // The plus makes a copy of the field: the price difference, for one, sits at offset 74, which
    // is not aligned for an int32_t, and EXPECT_EQ would bind a reference to it.
    EXPECT_EQ(+s->leg1Token, 1001);
    EXPECT_EQ(+s->leg2Token, 1002);
    EXPECT_EQ(+s->buy[0].priceDifference, -25000);
}

TEST(MbpConversion, CountsAndLengthsAreCheckedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        QByteArray message;
        bool converts;
    };
    const size_t cd = MbpLayout::kOnlyMbpRecordCD;
    const Case cases[] = {
        {"count 0", OnlyMbp(0, 0, cd), true},
        {"count fits exactly", OnlyMbp(3, 3, cd), true},
        {"count one record too many", OnlyMbp(4, 3, cd), false},
        {"negative count", OnlyMbp(-1, 3, cd), false},
        {"count beyond any message", OnlyMbp(0x7FFF, 1, cd), false},
        {"no room for the count", Message(7208, 41), false},
    };
    for (const Case& c : cases) {
        QByteArray m = c.message;
        EXPECT_EQ(SwapOnlyMbpRecordsCD(Bytes(m)), c.converts) << c.what;
        if (!c.converts) {
            EXPECT_EQ(m, c.message) << c.what << ": refused whole";
        }
    }
    // A count of 0 converts the count and nothing else.
    QByteArray empty = OnlyMbp(0, 1, cd);
    const QByteArray before = empty;
    ASSERT_TRUE(SwapOnlyMbpRecordsCD(Bytes(empty)));
    EXPECT_EQ(empty.mid(42), before.mid(42));

    // Each size is one byte short of what its code needs: 200 for 1021, 410 for 7200 and 204 for
    // 7211.
    for (auto [code, size] : {std::pair{1021, 199}, std::pair{7200, 409}, std::pair{7211, 203}}) {
        QByteArray m = Message(int16_t(code), size);
        const QByteArray kept = m;
        EXPECT_FALSE(code == 7211 ? SwapSpreadMbpRecord(Bytes(m)) : SwapMbpRecord(Bytes(m)))
            << code;
        EXPECT_EQ(m, kept) << code;
    }
}

TEST(SpreadView, BuiltFromTheMessageWithTheBuySideReversedOnRequest) {
    SpreadMbpMessage m{};
    m.leg1Token = 1001;
    m.leg2Token = 1002;
    m.value48 = 4;
    m.value52 = 52;
    const int32_t halves[2] = {11, 22};
    std::memcpy(m.value60, halves, sizeof halves);
    m.buy[0] = {3, 100, 5};
    m.buy[1] = {1, 200, -3};
    m.buy[2] = {1, 1, INT32_MIN}; // from the wire: negated without overflow
    m.sell[0] = {2, 300, 7};
    m.totalBuyQuantity = 300;
    m.priceDifferences[3] = 9;
    m.value200 = 200;

    SpreadMbpView plain;
    // The view holds the message's fields at other places: value48 becomes value8, value52 becomes
    // value12 and value200 becomes value168.
    BuildSpreadMbpView(m, &plain, false);
    EXPECT_EQ(+plain.leg1Token, 1001);
    EXPECT_EQ(+plain.value8, 4);
    EXPECT_EQ(+plain.value12, 52);
    EXPECT_EQ(+plain.halves24[1], 22);
    EXPECT_EQ(+plain.buy[0].orders, 3);
    EXPECT_EQ(+plain.buy[0].quantity, 100);
    EXPECT_EQ(+plain.totalBuyQuantity, 300);
    EXPECT_EQ(+plain.value168, 200);
    EXPECT_EQ(+plain.priceDifferences[3], 9);

    SpreadMbpView reversed;
    // Reversing changes the sign of the buy side's price differences, 5 to -5; the sell side keeps
    // its 7.
    BuildSpreadMbpView(m, &reversed, true);
    EXPECT_EQ(+reversed.buy[0].priceDifference, -5);
    EXPECT_EQ(+reversed.buy[1].priceDifference, 3);
    // Minus INT32_MIN would be 2147483648, one more than an int32_t holds, so the value stays as
    // it is.
    EXPECT_EQ(+reversed.buy[2].priceDifference, INT32_MIN);
    EXPECT_EQ(+reversed.sell[0].priceDifference, 7);
}

TEST(SpreadView, TokensMatchTheLegsInEitherOrder) {
    ContractCriteria legs[2]{};
    legs[0].token = 1001;
    legs[1].token = 1002;
    struct Case {
        int32_t first, second;
        bool match;
    };
    // Each leg needs its own token: in the last case both tokens equal the first leg's, and the
    // second leg is left unmatched.
    for (const Case c : {Case{1001, 1002, true}, Case{1002, 1001, true}, Case{1001, 1003, false},
                         Case{1003, 1002, false}, Case{1001, 1001, false}}) {
        SpreadMbpView view{};
        view.leg1Token = c.first;
        view.leg2Token = c.second;
        EXPECT_EQ(SpreadTokensMatch(view, legs), c.match) << c.first << " " << c.second;
    }
}
