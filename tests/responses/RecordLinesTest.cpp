// The numbers a message record's lines are written with: every value, the awkward ones included
// (exact halves, negative zeros, the largest doubles, NaN), reads as printf prints it.

#include "responses/RecordLines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Formats numbers with RecordLines and PriceText and compares the text with what snprintf gives
// for the same value and precision, so the expected texts are computed and not typed in. The
// buffer has room for the longest case: the largest double with nine decimals takes 309 digits, a
// point and nine more. The last test leaves the numbers and checks where appended text stops when
// a line is full.
std::string Printf(const char* format, int decimals, double value) {
    char text[420];
    std::snprintf(text, sizeof text, format, decimals, value);
    return text;
}

} // namespace

TEST(RecordLines, NumbersReadAsPrintfPrintsThem) {
    const double values[] = {0.0,
                             -0.0,
                             1234,
                             -77,
                             0.5,
                             2.5,
                             -2.5,
                             0.125,
                             1234.4999999,
                             1234.5000001,
                             -0.4,
                             -0.004,
                             74.5,
                             1e15 + 0.5,
                             123456789012345678.0,
                             1e20,
                             -1e22,
                             1e300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        for (const int decimals : {0, 2, 4, 9}) {
            // Seventeen significant digits tell any two doubles apart, so a failure names the
            // exact value.
            SCOPED_TRACE(Printf("%.*g", 17, value) + " with " + std::to_string(decimals));
            MessageRecord record{};
            RecordLines(record).Fixed(value, decimals);
            const std::string expected = Printf("%.*f", decimals, value);
            // A line holds at most 150 characters.
            EXPECT_EQ(record.lines[0], expected.substr(0, MessageRecord::kLineChars));
        }
    }
    // INT32_MAX + 5 is added as int64_t and gives 2147483652, which a 32-bit path would lose; the
    // smallest int64_t has no positive counterpart to negate into.
    for (const int64_t value : {int64_t(0), int64_t(-1), int64_t(7), int64_t(INT32_MIN),
                                int64_t(INT32_MAX) + 5, std::numeric_limits<int64_t>::min()}) {
        MessageRecord record{};
        RecordLines(record).Number(value);
        EXPECT_EQ(record.lines[0], std::to_string(value));
    }
}

TEST(RecordLines, PricesReadAsPrintfPrintsThemAtLeastThreeWide) {
    for (const int32_t price : {0, 1, -1, 5000, 50000, 745000000, -745000000, 2147483647, INT32_MIN,
                                10000000, 25000000, 5}) {
        for (const int decimals : {-3, 0, 2, 4, 7, 12}) {
            SCOPED_TRACE(std::to_string(price) + " with " + std::to_string(decimals));
            char expected[64];
            // The clamp maps -3 to 0 and 12 to 9; unclamped, printf would take a negative
            // precision as none given and print six decimals. Width three shows only on short
            // texts: price 0 without decimals reads "  0".
            std::snprintf(expected, sizeof expected, "%3.*f", std::min(std::max(decimals, 0), 9),
                          double(price) * 1e-7);
            EXPECT_EQ(PriceText(price, decimals).toStdString(), expected);
        }
    }
}

TEST(RecordLines, AppendsStopAtTheEndOfTheLine) {
    MessageRecord record{};
    RecordLines out(record);
    // Forty pieces of four make 160 characters: 37 fit whole, the 38th is cut after two, and the
    // number that follows finds no room.
    for (int i = 0; i < 40; ++i)
        out << "abcd";
    out.Number(123456);
    EXPECT_EQ(std::string(record.lines[0]).size(), size_t(MessageRecord::kLineChars));
    EXPECT_EQ(record.lines[1][0], '\0');
    ASSERT_TRUE(out.NextLine());
    // The expected line starts with two tabs that nothing here writes: they come with the move to
    // a new line.
    out.Fixed(1.5, 1) << 'x';
    EXPECT_STREQ(record.lines[1], "\t\t1.5x");
}
