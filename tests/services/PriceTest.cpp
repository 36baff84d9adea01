#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

TEST(FloatFormat, WidthAndPrecisionParts) {
    struct {
        int width, precision, force;
        const char* format;
    } cases[] = {{10, 2, 0, "%10.2f"}, {-1, 4, 0, "%.4f"},  {8, -1, 0, "%8f"},
                 {-1, -1, 0, "%f"},    {10, 4, 1, "%3.4f"}, {-1, 0, 1, "%3.0f"}};
    for (const auto& c : cases) {
        QByteArray format;
        BuildFloatFormat(format, c.width, c.precision, c.force);
        EXPECT_EQ(format, c.format);
    }
}

TEST(FloatFormat, FixedTextIsTheFormattersText) {
    // Against the formatter itself: its exact halves away from zero, its unsigned zeros and NaN,
    // the widest numbers, and prices in units of 1e-7 as the grids show them.
    std::vector<double> values = {0.0,           -0.0,       0.5,       2.5,        -2.5,
                                  0.125,         1.005,      0.045,     -0.001,     1e300,
                                  -1e-300,       5e-324,     1e22,      -1e21,      std::nan(""),
                                  -std::nan(""), INFINITY,   -INFINITY, 82.1234567, 214.7483647,
                                  -0.0000005,    99999.99995};
    for (int64_t units = -3000000000; units <= 3000000000; units += 7777777)
        values.push_back(double(units) * 1e-7);
    for (int odd = -41; odd <= 41; odd += 2)
        values.push_back(std::ldexp(double(odd), -3)); // halves at 2 decimals
    for (const double value : values)
        for (const int decimals : {0, 1, 2, 3, 4, 7, 15, 20, 99})
            EXPECT_EQ(FixedText(value, decimals), QString::asprintf("%.*f", decimals, value))
                << value << " " << decimals;
}

TEST(PriceText, PricesAtEveryDecimalsAsTheBuiltFormatGivesThem) {
    // The text a price had from its format built per call ("%3.<decimals>f" of the units over
    // 1e7, decimals held to 0..20): prices in units of 1e-7 across the range and around it,
    // negatives (stored buying prices), the exact halves of each precision, and the widths 1 to 3.
    const auto builtFormatText = [](double value, int decimals) {
        if (value > 2147483647) return QByteArray("***");
        QByteArray format;
        BuildFloatFormat(format, 3, std::clamp(decimals, 0, 20), 1);
        char text[400];
        std::snprintf(text, sizeof text, format.constData(), value / 10000000);
        return QByteArray(text);
    };
    std::vector<double> values = {0,          -0.0,          1,        5,         -5,
                                  125,        -250000,       15000000, 745025000, -745025000,
                                  2147483647, -2147483648.0, 1e15,     -9.2e18,   99999995};
    for (int64_t units = -2200000000; units <= 2200000000; units += 3333331)
        values.push_back(double(units));
    for (int odd = -41; odd <= 41; odd += 2)
        values.push_back(double(odd) * 5000000 / 8); // halves at 2 decimals
    CGlobalHandler h;
    for (const double value : values)
        for (int decimals = -2; decimals <= 22; ++decimals) {
            QByteArray out = "before";
            h.FormatPrice(value, out, decimals, 1);
            EXPECT_EQ(out, builtFormatText(value, decimals)) << value << " " << decimals;
        }
    // The same through the integer form, into a text another array shares.
    QByteArray shared = "1234567890";
    QByteArray out = shared;
    h.FormatPriceInt(745025000, out, 4, 1);
    EXPECT_EQ(out, "74.5025");
    EXPECT_EQ(shared, "1234567890");
}

TEST(PriceText, OverflowMarkerBoundaries) {
    CGlobalHandler h;
    struct {
        double value;
        int decimals;
        short kind;
        const char* text;
    } cases[] = {
        {99999999, 2, 0, " 999999.99"}, {100000000, 2, 0, "***"},    {1234, 2, 0, "     12.34"},
        {2147483647, 4, 1, "214.7484"}, {2147483648.0, 4, 1, "***"}, {160250000, 4, 1, "16.0250"},
        {5, 7, 1, "0.0000005"},         {-15000000, 2, 1, "-1.50"},  {10000000, 0, 1, "  1"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        h.FormatPrice(c.value, out, c.decimals, c.kind);
        EXPECT_EQ(out, c.text) << c.value;
    }
    QByteArray out = "kept";
    h.FormatPrice(100, out, 2, 2);
    EXPECT_EQ(out, "kept");
    h.FormatPriceInt(2147483647, out, 4, 1);
    EXPECT_EQ(out, "214.7484");

    h.FormatPriceShort(99999999, out);
    EXPECT_EQ(out, "999999.99"); // wider than its 8 characters, as printf gives it
    h.FormatPriceShort(100000000, out);
    EXPECT_EQ(out, "***");
    EXPECT_EQ(std::strlen(out.constData()), 3u);
    h.FormatPriceShort(1234, out);
    EXPECT_EQ(out, "   12.34");

    h.FormatQuantity(1000000000, out);
    EXPECT_EQ(out, "***");
    h.FormatQuantity(999999999, out);
    EXPECT_EQ(out, "999999999");
    h.FormatQuantity(5, out);
    EXPECT_EQ(out, "        5");
    h.FormatLong9(999999999.4, out);
    EXPECT_EQ(out, "***");
    // Below the limit the text is printf's, the exact halves and the negatives included.
    for (const double value :
         {0.0, -0.0, -0.4, 2.5, 3.5, 12.49, -1234567890.0, 999999998.6, -1e300, 5e-324}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%9.0f", value);
        h.FormatLong9(value, out);
        EXPECT_EQ(out, QByteArray(expected)) << value;
    }
}

TEST(PriceText, TypedDecimalsBecomeExactImpliedDecimalDigits) {
    CGlobalHandler h;
    // Every width of integer part and of decimals the price, strike and tick texts come in: the
    // digits always follow the point.
    struct {
        const char* typed;
        const char* digits;
        long long units;
    } cases[] = {
        {"16.0250", "0160250000", 160250000},
        {"123.4567891", "1234567891", 1234567891},
        {"1.5", "0015000000", 15000000},
        {"12", "120000000", 120000000},
        {"-1.5", "-0015000000", -15000000},
        {".5", "0005000000", 5000000},
        {"5.", "0050000000", 50000000},
        {"214.7483647", "2147483647", 2147483647},
        {"0.0000001", "0000000001", 1},
        {"74.2575", "0742575000", 742575000},
        {"-0.0", "-0000000000", 0},
        {"1234.5", "12345000000", 12345000000},
        {"-1234.5", "-12345000000", -12345000000},
        {"99999.0000001", "999990000001", 999990000001},
        {"0.12", "0001200000", 1200000},
        {"1.50000000", "0015000000", 15000000}, // zeros past the seventh decimal are dropped
        {"   1.5", "0015000000", 15000000},
        {"1.5\t ", "0015000000", 15000000},
        {"0", "00000000", 0},
        {"1000", "10000000000", 10000000000},
        {"99999999999.9999999", "999999999999999999", 999999999999999999},
    };
    for (const auto& c : cases) {
        QByteArray text = c.typed;
        EXPECT_TRUE(h.ToImpliedDecimalText(text)) << c.typed;
        EXPECT_EQ(text, c.digits) << c.typed;
        bool ok = false;
        EXPECT_EQ(text.toLongLong(&ok), c.units) << c.typed;
        EXPECT_TRUE(ok);
    }
    // Texts the digits cannot carry are refused and left as they were.
    for (const char* refused :
         {"", "   ", "0.12345678", "1.00000001", "-", ".", "1.2.3", "1,5", "+1.5", "--1", "1-2",
          "1 5", "abc", "nan", "inf", "100000000000.0", "1e5"}) {
        QByteArray text = refused;
        EXPECT_FALSE(h.ToImpliedDecimalText(text)) << refused;
        EXPECT_EQ(text, refused);
    }
}

TEST(PriceText, TypedFiguresBecomeWholeUnitsDecimalForDecimal) {
    CGlobalHandler h;
    // Rates in hundredths, volatilities in ten-thousandths, strikes in 1e-7: the texts a double
    // holds just under their value ("8.20" is 8.19999...) come out whole.
    struct {
        const char* typed;
        int decimals;
        std::int32_t units;
    } cases[] = {
        {"8.20", 2, 820},
        {"4.10", 2, 410},
        {"6.25", 2, 625},
        {"5.02", 4, 50200},
        {"12.5", 4, 125000},
        {"999.9999", 4, 9999999},
        {"70.0700", 7, 700700000},
        {"2.01", 7, 20100000},
        {"16.0250", 7, 160250000},
        {" 7 ", 2, 700},
        {"5.", 2, 500},
        {".5", 2, 50},
        {"1.2300000", 2, 123},
        {"-1.5", 2, -150},
        {"214.7483647", 7, 2147483647},
        {"12", 0, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.TextToUnits(c.typed, c.decimals), std::optional(c.units))
            << c.typed << " with " << c.decimals;
    // No number, a digit the units cannot hold, or a figure past 32 bits: refused, never 0.
    const std::pair<const char*, int> refused[] = {
        {"", 2},      {".", 2},       {"abc", 2},         {"1.5x", 2}, {"1e2", 2},
        {"8.205", 2}, {"5.02001", 4}, {"214.7483648", 7}, {"22", 8},   {"1", -1},
    };
    for (const auto& [typed, decimals] : refused)
        EXPECT_EQ(h.TextToUnits(typed, decimals), std::nullopt) << typed << " with " << decimals;
}

TEST(PriceText, DecimalTextToUnitsCountsDigitForDigit) {
    CGlobalHandler h;
    const struct {
        const char* typed;
        int decimals;
        double units;
    } cases[] = {
        {"1.07", 12, 1070000000000.0}, // lakhs on the wire: equal to the host's 1.07 lakh
        {"2.01", 12, 2010000000000.0},
        {"999999999.99", 12, 999999999.99e12}, // beyond 2^53: the nearest double
        {"8.20", 2, 820},
        {"4.10", 2, 410},
        {"5.02", 4, 50200},
        {"70.0700", 7, 700700000},
        {"12", 0, 12},
        {"1.50", 1, 15},
        {" 99.99 ", 2, 9999},
        {"-0.5", 7, -5000000},
        {"0.0000001", 22, 1e15},
    };
    for (const auto& c : cases) {
        double units = -7;
        EXPECT_TRUE(h.DecimalTextToUnits(c.typed, c.decimals, units)) << c.typed;
        EXPECT_EQ(units, c.units) << c.typed;
    }
    // Every two-decimal figure is a whole count: scaling the double is off for many of them.
    int offByScaling = 0;
    for (int hundredths = 0; hundredths < 100000; ++hundredths) {
        const QByteArray text = QByteArray::number(hundredths / 100) + '.' +
                                QByteArray::number(hundredths % 100).rightJustified(2, '0');
        double units = 0;
        ASSERT_TRUE(h.DecimalTextToUnits(text, 12, units)) << text.constData();
        ASSERT_EQ(units, hundredths * 1e10) << text.constData();
        offByScaling += text.toDouble() * 1e12 != units;
    }
    EXPECT_GT(offByScaling, 0);
    // No number, or digits past the unit: refused, the count untouched.
    const struct {
        const char* typed;
        int decimals;
    } refused[] = {{"", 2},      {".", 2},         {"-", 2},   {"1..5", 2}, {"1,500.00", 2},
                   {"1.234", 2}, {"0.0000005", 6}, {"12a", 2}, {"1", -1},   {"1", 23}};
    for (const auto& r : refused) {
        double units = -7;
        EXPECT_FALSE(h.DecimalTextToUnits(r.typed, r.decimals, units)) << r.typed;
        EXPECT_EQ(units, -7) << r.typed;
    }
}

TEST(PriceText, BlanksAndTrimming) {
    CGlobalHandler h;
    char ab[] = "AB   ";
    EXPECT_EQ(h.TrimRight(ab), 1);
    EXPECT_STREQ(ab, "AB");
    char blanks[] = "   ";
    EXPECT_EQ(h.TrimRight(blanks), 0);
    EXPECT_STREQ(blanks, "");
    char empty[] = "";
    EXPECT_EQ(h.TrimRight(empty), 0);

    QString s = "x";
    h.AppendBlanks(s, 3);
    EXPECT_EQ(s, "x   ");
    h.PrependBlanks(s, 2);
    EXPECT_EQ(s, "  x   ");
    h.PrependBlanks(s, -1);
    EXPECT_EQ(s, "  x   ");
    QByteArray b = "9";
    h.PadLeft(b, 4);
    EXPECT_EQ(b, "    9");
}

TEST(Arithmetic, RoundingValuesAndRates) {
    CGlobalHandler h;
    EXPECT_DOUBLE_EQ(h.RoundTo4Decimals(1.23456), 1.2346);
    EXPECT_DOUBLE_EQ(h.RoundTo4Decimals(-1.23456), -1.2346);
    EXPECT_DOUBLE_EQ(h.RoundTo4Decimals(2.00004), 2.0);
    EXPECT_DOUBLE_EQ(h.RoundTo4Decimals(0.123449), 0.1234);

    EXPECT_DOUBLE_EQ(h.ComputeValueRounded(100, 10000000, false), 100.0);
    EXPECT_DOUBLE_EQ(h.ComputeValueRounded(100, 10000000, true), 0.0);
    EXPECT_DOUBLE_EQ(h.ComputeValueRounded(1000, 742575000, false), 74257.5);
    EXPECT_DOUBLE_EQ(h.ComputeValueRounded(-3, 12345, false), -0.0);
    EXPECT_NEAR(h.ComputeValueRounded(-1000, 742575000, true), -0.74, 1e-12);

    // ln(110 / 100) over one year, in basis points.
    EXPECT_NEAR(h.ContinuousRate(0, 100, 110, 1.0), std::log(1.1) * 10000, 1e-9);
    EXPECT_EQ(h.ContinuousRate(5, 5, 110, 1.0), 0);
    EXPECT_EQ(h.ContinuousRate(0, 100, 110, 0), 0);

    struct {
        double a, b;
        short expected;
    } cmp[] = {{74.1234, 74.12345, -1},
               {75, 74.9999999, 1},
               {1.5, 1.5000000001, 0},
               {-2.5, 1.5, -1},
               {10.0000001, 10, 1}};
    for (const auto& c : cmp)
        EXPECT_EQ(h.CompareDoubles(c.a, c.b), c.expected) << c.a;
}

TEST(Arithmetic, WireInt64KeepsAllEightBytes) {
    CGlobalHandler h;
    const unsigned char small[8] = {0, 0, 0, 0, 0, 0, 0x01, 0x00};
    EXPECT_EQ(h.WireInt64ToDouble(small), 256.0);
    const unsigned char large[8] = {0x01, 0, 0, 0, 0, 0, 0, 0x05};
    EXPECT_EQ(h.WireInt64ToDouble(large), std::ldexp(1.0, 56) + 5);
}

TEST(Checksum, ReflectedCrc32Table) {
    CGlobalHandler h;
    quint32 table[256];
    h.BuildCrcTable(table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);

    // The CRC-32 check value of "123456789" is CBF43926 with the usual start and final
    // inversion; this operation does neither, so the test applies both around it.
    const char check[] = "123456789";
    EXPECT_EQ(h.UpdateCrc(9, 0xFFFFFFFFu, check, table) ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(h.UpdateCrc(0, 123456, check, table), 123456u);
    // Running over two pieces gives the same as over the whole.
    const quint32 first = h.UpdateCrc(4, 123456, check, table);
    EXPECT_EQ(h.UpdateCrc(5, first, check + 4, table), h.UpdateCrc(9, 123456, check, table));
}
