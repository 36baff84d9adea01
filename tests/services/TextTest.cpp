/*
 * Pins down how the text, number and input-check operations of CGlobalHandler behave on ordinary
 * input and at their limits. Each test builds its own handler, and larger groups of inputs are
 * tables whose loops stream the input, so that a failure names its row. Many operations return a
 * status and hand their result back through a reference or the caller's buffer. Output variables
 * therefore start with a marker value where a refusal has to leave them alone. One test compares a
 * null pointer with the empty text across many operations, through wrappers that turn every
 * outcome into a string.
 */
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

// The arguments are ints, and a value beyond one byte must not be judged by its low byte: '0' +
// 256 would then pass as a digit. The letter class is plain ASCII, so 0xE9 is no letter, and -1
// has to be answered like any other value outside the classes.
TEST(Characters, ClassesStayWithinSingleBytes) {
    CGlobalHandler h;
    EXPECT_TRUE(h.IsDigit('0') && h.IsDigit('9') && !h.IsDigit('a') && !h.IsDigit('0' + 256));
    EXPECT_TRUE(h.IsAlpha('z') && h.IsAlpha('A') && !h.IsAlpha('@') && !h.IsAlpha(0xE9));
    EXPECT_TRUE(h.IsUpper('Q') && !h.IsUpper('q'));
    EXPECT_TRUE(h.IsAlphaNumeric('7') && !h.IsAlphaNumeric('_'));
    EXPECT_TRUE(h.IsGraphic('!') && !h.IsGraphic(' ') && !h.IsGraphic(256 + '!') &&
                !h.IsGraphic(-1));
    EXPECT_TRUE(h.IsSpace('\t') && !h.IsSpace('x') && !h.IsSpace(300));
}

// Blanks around a number are accepted, blanks inside it are not. Both ends of the int range are
// refused although they would fit: 2147483646 passes, 2147483647 does not.
TEST(NumberTexts, ParseIntegerAndDouble) {
    CGlobalHandler h;
    struct {
        const char* text;
        int ok;
        int value;
    } ints[] = {{" 42 ", 1, 42},      {"-17", 1, -17},       {"4 2", 0, 0},
                {"", 0, 0},           {"   ", 0, 0},         {"12a", 0, 0},
                {"2147483647", 0, 0}, {"-2147483648", 0, 0}, {"2147483646", 1, 2147483646},
                {"99999999999", 0, 0}};
    for (const auto& c : ints) {
        // No row expects -99, so finding it afterwards proves that a refused text left v
        // untouched.
        int v = -99;
        EXPECT_EQ(h.ParseInteger(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    // Texts that overflow a double are refused in both directions instead of giving an infinity,
    // and "nan" is refused although the C library's strtod would read it.
    struct {
        const char* text;
        int ok;
        double value;
    } doubles[] = {{" 1.25\t", 1, 1.25}, {"-0.5", 1, -0.5}, {"1e999", 0, 0}, {"-1e999", 0, 0},
                   {"1.2.3", 0, 0},      {"", 0, 0},        {"nan", 0, 0}};
    for (const auto& c : doubles) {
        double v = -99;
        EXPECT_EQ(h.ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
}

TEST(NumberTexts, IntegerAndDecimalDigitLimits) {
    CGlobalHandler h;
    // A limit of 0 means no limit, which is why "1234567" passes with it. The sign and the
    // surrounding blanks do not count as digits: "-007" fits a limit of 3 and " 12 " a limit of 2.
    struct {
        const char* text;
        int max;
        bool ok;
    } ints[] = {{"-007", 3, true}, {"1234", 3, false},   {"123", 3, true}, {"+-5", 0, false},
                {"5 -", 0, false}, {"   ", 0, false},    {"", 0, false},   {" 12 ", 2, true},
                {"1 2", 0, false}, {"1234567", 0, true}, {"-", 0, false},  {"12x", 0, false}};
    for (const auto& c : ints)
        EXPECT_EQ(h.IsIntegerText(c.text, c.max), c.ok) << c.text;

    // Zeros that do not change the value are not counted: "-0012.34" has two integer digits and
    // "123.4500" two decimals, whereas the inner zero of "123.405" makes three. Digits may be
    // missing on one side of the point, as in "5." and ".5", but not on both.
    struct {
        const char* text;
        int maxInt, maxDec;
        bool ok;
    } decs[] = {{"123.4500", 3, 2, true},    {"12.5 ", 3, 2, true},
                {"123.405", 3, 2, false},    {"1234.5", 3, 2, false},
                {"12. 5", 3, 2, false},      {"5.", 0, 0, true},
                {".5", 0, 0, true},          {".", 0, 0, false},
                {"-0012.34", 2, 2, true},    {"1.2.3", 0, 0, false},
                {"1.-2", 0, 0, false},       {"0.0000001", 1, 7, true},
                {"0.00000001", 1, 7, false}, {"12345.123456789", 0, 0, true}};
    for (const auto& c : decs)
        EXPECT_EQ(h.IsDecimalText(c.text, c.maxInt, c.maxDec), c.ok) << c.text;
}

TEST(Numbers, UnitsRoundingAndComparisons) {
    CGlobalHandler h;
    // One unit is a ten-millionth, so 12.5 becomes 125000000. 16.025 has no exact binary form and
    // must still land on the whole unit, and 214.7483647 is the largest value whose units fit an
    // int.
    EXPECT_EQ(h.DoubleToUnits(12.5), 125000000);
    EXPECT_EQ(h.DoubleToUnits(-1.5), -15000000);
    EXPECT_EQ(h.DoubleToUnits(16.025), 160250000);
    EXPECT_EQ(h.DoubleToUnits(214.7483647), INT_MAX);

    // Products that round into the int range, and those that do not (out stays as it was).
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Halves round upwards, not away from zero: 2.5 gives 3 but -2.5 gives -2. The range is judged
    // after rounding, so 2147483646.5 becomes INT_MAX, while 2147483647.5 would become 2147483648
    // and is refused. Infinity times zero is NaN and counts as out of range too.
    struct {
        double a, b;
        bool rounded;
        int out;
    } products[] = {
        {2.5, 1, true, 3},
        {-2.5, 1, true, -2},
        {2.49, 1, true, 2},
        {2147483646.5, 1, true, INT_MAX},
        {-2147483648.0, 1, true, INT_MIN},
        {2147483647.5, 1, false, 0},
        {-2147483649.0, 1, false, 0},
        {3e9, 1, false, 0},
        {nan, 1, false, 0},
        {1, nan, false, 0},
        {inf, 1, false, 0},
        {-inf, 2, false, 0},
        {inf, 0, false, 0},
    };
    for (const auto& c : products) {
        int out = 0;
        EXPECT_EQ(h.MultiplyAndRound(c.a, c.b, out), c.rounded) << c.a << " x " << c.b;
        EXPECT_EQ(out, c.out) << c.a << " x " << c.b;
    }

    EXPECT_EQ(h.LeastCommonMultiple(4, 6), 12);
    EXPECT_EQ(h.LeastCommonMultiple(7, 1), 7);
    // The two numbers have no common factor, so the result is their full product, which needs more
    // than 32 bits.
    EXPECT_EQ(h.LeastCommonMultiple(100000, 99999), 9999900000LL);

    EXPECT_TRUE(h.IsInRange1To1000(1) && h.IsInRange1To1000(1000) && !h.IsInRange1To1000(0));
    EXPECT_TRUE(h.IsAbove1000(1001) && !h.IsAbove1000(1000));

    // Values are compared by size and not as texts, where "9.5" would sort after "10.25". The last
    // two rows of such closeness differ in outcome: 1.00000001 and 1.0 agree to seven decimals and
    // are equal, while 74.1234 and 74.12345 already part at the fifth.
    struct {
        double a, b;
        int expected;
    } cmp[] = {{-0.5, 0.2, -1}, {-0.5, -0.2, -1}, {10.0, 9.99, 1},  {1.00000001, 1.0, 0},
               {0.2, -0.5, 1},  {-0.2, -0.5, 1},  {9.5, 10.25, -1}, {74.1234, 74.12345, -1}};
    for (const auto& c : cmp) {
        EXPECT_EQ(h.CompareDoublesByDigits(c.a, c.b), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(h.CompareAt7Decimals(c.a, c.b), c.expected) << c.a << " " << c.b;
    }
}

TEST(Texts, TrimmingCuttingAndCounting) {
    CGlobalHandler h;
    EXPECT_EQ(h.CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(h.BoundedLength(nullptr, 5), 0);
    EXPECT_EQ(h.BoundedLength("abcdef", 4), 4);
    EXPECT_EQ(h.BoundedLength("ab", 4), 2);
    // Only the given number of characters is looked at: the x at the fourth place matters for 4
    // but not for 3, and with 0 there is nothing that could fail.
    EXPECT_TRUE(h.IsAllBlanks("   x", 3));
    EXPECT_FALSE(h.IsAllBlanks("   x", 4));
    EXPECT_TRUE(h.IsAllBlanks("x", 0));
    EXPECT_TRUE(h.IsBlankText(" \t\r\n "));
    EXPECT_FALSE(h.IsBlankText(" a "));

    char text[] = "AB   ";
    h.StripTrailingBlanks(text);
    EXPECT_STREQ(text, "AB");
    char left[] = "   AB ";
    h.TrimLeft(left);
    EXPECT_STREQ(left, "AB ");

    // The result tells three cases apart: 0 when blanks were cut, 1 when there was nothing to cut,
    // and -1 when the text was empty to begin with.
    QString s = "AB  ";
    EXPECT_EQ(h.TrimRightInPlace(s), 0);
    EXPECT_EQ(s, "AB");
    EXPECT_EQ(h.TrimRightInPlace(s), 1);
    s.clear();
    EXPECT_EQ(h.TrimRightInPlace(s), -1);
    s = "   ";
    h.TrimRightCStringCopy(s);
    EXPECT_EQ(s, "");
    s = "a1-b2 3";
    h.KeepDigits(s);
    EXPECT_EQ(s, "123");
    h.AppendZeros(s, 2);
    EXPECT_EQ(s, "12300");
    // The third argument caps the total length, not the number of zeros. The five characters
    // already exceed 4, so nothing is added and nothing is cut; with 7, only two of the five zeros
    // fit.
    h.AppendZeros(s, 5, 4);
    EXPECT_EQ(s, "12300");
    h.AppendZeros(s, 5, 7);
    EXPECT_EQ(s, "1230000");
    // The two numbers are written side by side without a separator, replacing what s held.
    h.MakeNumberPairKey(12, 345, s);
    EXPECT_EQ(s, "12345");
    // The length ends at the first NUL, although the QString itself holds five characters.
    EXPECT_EQ(h.GetTextLength(QString("ab") + QChar(0) + "cd"), 2);

    char words[] = "ab cd ef";
    // The number says how many characters are searched. The blank stands at index 2, so it is out
    // of reach for 2 and found with 3.
    h.CutAtBlank(words, 2);
    EXPECT_STREQ(words, "ab cd ef");
    h.CutAtBlank(words, 3);
    EXPECT_STREQ(words, "ab");

    char sentence[] = "Order rejected. Try again";
    h.CutAfterLastPeriod(sentence);
    EXPECT_STREQ(sentence, "Order rejected.");
    // Without a period there is no sentence end to keep, and the whole text goes.
    char noPeriod[] = "no period";
    h.CutAfterLastPeriod(noPeriod);
    EXPECT_STREQ(noPeriod, "");
    char longText[200];
    std::memset(longText, 'x', sizeof longText - 1);
    longText[sizeof longText - 1] = '\0';
    longText[150] = '.';
    h.CutAfterLastPeriod(longText);
    EXPECT_STREQ(longText, ""); // the period lies beyond the first 128 characters

    EXPECT_EQ(h.CompareTrimmed("ABC  ", "ABC"), 0);
    EXPECT_EQ(h.CompareTrimmed("AB", "ABC"), -1);
    // Bytes compare as unsigned. As a signed char 0xE9 would be negative and would sort before z.
    EXPECT_EQ(h.CompareTrimmed("\xE9", "z"), 1);
    EXPECT_EQ(h.CompareTrimmed("ABCDEFGX", "ABCDEFGY"), 0); // seven characters at most
}

TEST(Texts, NullTextIsTheEmptyText) {
    // Every operation on a NUL-terminated text answers for a null one as for "" and changes
    // nothing in place.
    CGlobalHandler h;
    using Op = std::function<QString(char* text)>;
    const std::pair<const char*, Op> ops[] = {
        {"CountChar", [&](char* t) { return QString::number(h.CountChar(t, ' ')); }},
        {"BoundedLength", [&](char* t) { return QString::number(h.BoundedLength(t, 4)); }},
        {"IsAllBlanks", [&](char* t) { return QString::number(h.IsAllBlanks(t, 3)); }},
        {"IsBlankText", [&](char* t) { return QString::number(h.IsBlankText(t)); }},
        {"StripTrailingBlanks", [&](char* t) { return h.StripTrailingBlanks(t), QString(); }},
        {"TrimRight", [&](char* t) { return QString::number(h.TrimRight(t)); }},
        {"TrimLeft", [&](char* t) { return h.TrimLeft(t), QString(); }},
        {"CutAtBlank", [&](char* t) { return h.CutAtBlank(t, 5), QString(); }},
        {"CutAfterLastPeriod", [&](char* t) { return h.CutAfterLastPeriod(t), QString(); }},
        {"CompareTrimmed", [&](char* t) { return QString::number(h.CompareTrimmed(t, "A")); }},
        {"CompareTrimmed b", [&](char* t) { return QString::number(h.CompareTrimmed("A", t)); }},
        {"ParseInteger",
         [&](char* t) {
             int v = 7;
             return QString::number(h.ParseInteger(t, v)) + QString::number(v);
         }},
        {"ParseDouble",
         [&](char* t) {
             double v = 7;
             return QString::number(h.ParseDouble(t, v)) + QString::number(v);
         }},
        {"IsIntegerText", [&](char* t) { return QString::number(h.IsIntegerText(t, 3)); }},
        {"IsDecimalText", [&](char* t) { return QString::number(h.IsDecimalText(t, 3, 2)); }},
        {"IsDigitText", [&](char* t) { return QString::number(h.IsDigitText(t)); }},
        {"SplitAtDecimalPoint",
         [&](char* t) {
             // Both outputs start as x, so a call that clears them for "" but forgets to do so for
             // null gives a different string.
             QByteArray i = "x", f = "x";
             h.SplitAtDecimalPoint(t, i, f);
             return QString::fromLatin1(i + '|' + f);
         }},
        {"JoinDecimalParts",
         [&](char* t) {
             QByteArray out;
             h.JoinDecimalParts(t, t, out);
             return QString::fromLatin1(out);
         }},
        {"UnpackStrings",
         [&](char* t) {
             QStringList out;
             // Null is paired with a size of 8 on purpose: the pointer has to be checked before
             // the size is believed. The reply text below does the same with 200.
             return QString::number(h.UnpackStrings(out, t, t ? 0 : 8, 2)) + out.join(QChar(0x7c));
         }},
        {"GetReplyErrorText",
         [&](char* t) {
             QString out = "x";
             h.GetReplyErrorText(t, t ? 1 : 200, out, 0, false);
             return out;
         }},
        {"MonthNameToNumber", [&](char* t) { return h.MonthNameToNumber(t), QString(); }},
        {"DateTimeToHostTime",
         [&](char* t) { return QString::number(h.DateTimeToHostTime(nullptr, t, nullptr, t)); }},
        {"ValidateDateText",
         [&](char* t) {
             QByteArray out = "x";
             return QString::number(h.ValidateDateText(t, out, false)) + out;
         }},
        {"ValidateTimeText",
         [&](char* t) {
             QByteArray out = "x";
             return QString::number(h.ValidateTimeText(t, out)) + out;
         }},
        {"TimeTextToMinutes", [&](char* t) { return QString::number(h.TimeTextToMinutes(t)); }},
        {"FormatCurrentTime",
         [&](char* t) {
             QString out = "x";
             h.FormatCurrentTime(out, t);
             return out;
         }},
        {"IsRealInstrumentName",
         [&](char* t) { return QString::number(h.IsRealInstrumentName(t)); }},
        {"GetInstrumentMultiplier",
         [&](char* t) {
             double m = 0;
             h.GetInstrumentMultiplier(t, m);
             return QString::number(m);
         }},
        {"BlankSymbolForType7", [&](char* t) { return h.BlankSymbolForType7(7, t, 1), QString(); }},
    };
    for (const auto& [name, op] : ops) {
        // A fresh writable buffer holding just the NUL, because the in-place operations take a
        // char pointer. Its answer is the yardstick for the null call that follows.
        char empty[1] = "";
        const QString forEmpty = op(empty);
        EXPECT_EQ(op(nullptr), forEmpty) << name;
    }
}

TEST(Texts, IntToTextNeedsRoomBeyondTheDigits) {
    CGlobalHandler h;
    char buf[16] = "old";
    // The buffer must have two characters more than the text: 12345 and its NUL would fit in 6,
    // yet 7 is the smallest size accepted. A refusal leaves the old content in place.
    EXPECT_EQ(h.IntToText(12345, buf, 6, 10), 0);
    EXPECT_STREQ(buf, "old");
    EXPECT_EQ(h.IntToText(12345, buf, 7, 10), 1);
    EXPECT_STREQ(buf, "12345");
    EXPECT_EQ(h.IntToText(-42, buf, 16, 10), 1);
    EXPECT_STREQ(buf, "-42");
    EXPECT_EQ(h.IntToText(255, buf, 16, 16), 1);
    EXPECT_STREQ(buf, "ff");
    // In base 16 the int is shown by its 32-bit pattern, without a minus sign.
    EXPECT_EQ(h.IntToText(-1, buf, 16, 16), 1);
    EXPECT_STREQ(buf, "ffffffff");
    // INT_MIN has no positive counterpart in an int, so its digits cannot come from simply
    // negating it.
    EXPECT_EQ(h.IntToText(INT_MIN, buf, 16, 10), 1);
    EXPECT_STREQ(buf, "-2147483648");
}

TEST(Texts, DecimalPartsSplitAndPacking) {
    CGlobalHandler h;
    QByteArray i, f, joined;
    h.SplitAtDecimalPoint("12.50", i, f);
    EXPECT_EQ(i, "12");
    EXPECT_EQ(f, "50");
    // With no point in the text, all of it goes to the second part and the first is emptied, so a
    // whole number arrives as decimals.
    h.SplitAtDecimalPoint("1250", i, f);
    EXPECT_EQ(i, "");
    EXPECT_EQ(f, "1250");
    h.JoinDecimalParts("7", "25", joined);
    EXPECT_EQ(joined, "7.25");

    QStringList parts;
    EXPECT_EQ(h.SplitText(parts, "a,b,c", ','), 1);
    EXPECT_EQ(parts, QStringList({"a", "b", "c"}));
    // The list is cleared before each further call, so these checks do not depend on SplitText
    // emptying it.
    parts.clear();
    // The line ending is not part of a field, and a text made of nothing else adds no entry at
    // all.
    EXPECT_EQ(h.SplitText(parts, "word\r\n", ','), 0);
    EXPECT_EQ(parts, QStringList({"word"}));
    parts.clear();
    EXPECT_EQ(h.SplitText(parts, "\r\n", ','), 0);
    EXPECT_TRUE(parts.isEmpty());
    parts.clear();
    EXPECT_EQ(h.SplitText(parts, ",x", ','), 0); // one empty field and one non-empty
    EXPECT_EQ(parts, QStringList({"", "x"}));

    const QStringList texts = {"a", "bc", ""};
    // Each text takes its length plus one NUL: 2 + 3 + 1 = 6.
    EXPECT_EQ(h.GetPackedStringsSize(texts, 3), 6);
    EXPECT_EQ(h.GetPackedStringsSize(texts, 0), 0);
    QByteArray block;
    EXPECT_EQ(h.PackStrings(texts, 3, block), 6);
    // The length is passed because the literal contains NULs; without it the array would end after
    // the a.
    EXPECT_EQ(block, QByteArray("a\0bc\0\0", 6));
    QStringList back;
    EXPECT_EQ(h.UnpackStrings(back, block.constData(), int(block.size()), 3), 6);
    EXPECT_EQ(back, texts);
    back.clear();
    // A negative count reads nothing, although the block itself is valid.
    EXPECT_EQ(h.UnpackStrings(back, block.constData(), int(block.size()), -1), 0);
    EXPECT_TRUE(back.isEmpty());
    // A block that ends inside a text stops at its end.
    EXPECT_EQ(h.UnpackStrings(back, "ab\0cd", 5, 3), 5);
    EXPECT_EQ(back, QStringList({"ab", "cd"}));
}

TEST(Texts, ReplyErrorTextIsTakenWithinTheMessage) {
    CGlobalHandler h;
    // The error text begins at byte 52 and is at most 128 characters long, so this message is
    // exactly large enough for a full one.
    QByteArray msg(40 + 12 + 128, ' ');
    const char text[] = "Order price out of range. Ref 12";
    std::memcpy(msg.data() + 52, text, sizeof text); // with its NUL
    QString out;
    h.GetReplyErrorText(msg.constData(), int(msg.size()), out, 0, false);
    EXPECT_EQ(out, text);
    // The last argument cuts the text after its last period, which here drops the reference that
    // follows the sentence.
    h.GetReplyErrorText(msg.constData(), int(msg.size()), out, 0, true);
    EXPECT_EQ(out, "Order price out of range.");
    QByteArray buf;
    // With 1 the text is taken from two characters further on, at byte 54; with 2 the result is
    // empty.
    h.GetReplyErrorTextBuf(msg.constData(), int(msg.size()), buf, 1, false);
    EXPECT_EQ(buf, QByteArray(text + 2));
    h.GetReplyErrorTextBuf(msg.constData(), int(msg.size()), buf, 2, false);
    EXPECT_EQ(buf, "");
    h.GetReplyErrorText(nullptr, 0, out, 0, false);
    EXPECT_EQ(out, "");
    // No NUL in the 128 characters: all of them. A short message: only what it holds.
    QByteArray full(52 + 200, 'e');
    h.GetReplyErrorTextBuf(full.constData(), int(full.size()), buf, 0, false);
    EXPECT_EQ(buf.size(), 128);
    // Of the 60 bytes announced, 52 come before the text, which leaves 8. The array really is
    // longer, so the size passed in must set the limit, not the data.
    h.GetReplyErrorTextBuf(full.constData(), 60, buf, 0, false);
    EXPECT_EQ(buf, QByteArray(8, 'e'));
    // Cutting after the last period empties a text that has none, as CutAfterLastPeriod does.
    QByteArray noPeriod(52 + 128, 'x');
    h.GetReplyErrorTextBuf(noPeriod.constData(), int(noPeriod.size()), buf, 0, true);
    EXPECT_EQ(buf, "");
}

TEST(InputChecks, DigitTextsAndNumericTexts) {
    CGlobalHandler h;
    // Nine digits are the limit, and any nine-digit number fits an int.
    EXPECT_EQ(h.IsDigitText("123456789"), 1);
    EXPECT_EQ(h.IsDigitText("1234567890"), 0);
    EXPECT_EQ(h.IsDigitText(""), 0);
    EXPECT_EQ(h.IsDigitText("12a"), 0);

    // The text is cleaned in place and the result is 1 only if nothing had to be removed. In
    // "12a.345" the letter and the third decimal go, leaving "12.34" and a 0. A minus survives
    // only in front and only where it is allowed, and with points disallowed the digits close up:
    // "12.5" becomes "125".
    struct {
        const char* text;
        int I, D;
        bool minus, point;
        int ok;
        const char* result;
    } cases[] = {
        {"12a.345", 3, 2, false, true, 0, "12.34"}, {"-5", 3, 2, false, true, 0, "5"},
        {"-5.25", 3, 2, true, true, 1, "-5.25"},    {"1.2.3", 3, 2, true, true, 0, "1.23"},
        {"5-", 3, 2, true, true, 0, "5"},           {"12.5", 3, 2, true, false, 0, "125"},
        {"1234", 3, 0, false, false, 0, "123"},
    };
    for (const auto& c : cases) {
        QString s = c.text;
        EXPECT_EQ(h.ValidateNumericText(s, c.I, c.D, c.minus, c.point), c.ok) << c.text;
        EXPECT_EQ(s, c.result) << c.text;
    }
}

TEST(InputChecks, NumericEditUndoesTheKeyThatBreaksTheLimits) {
    CGlobalHandler h;
    // The key just typed stands before the caret. If the text breaks the limits of three integer
    // digits and two decimals, that character is taken out and the caret moves back by one:
    // "1.5.5" with the caret at 2 loses its first point and becomes "15.5" with the caret at 1.
    struct {
        const char* before;
        int caret;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"1234", 4, "123", 3},     // a fourth integer digit
        {"12x", 3, "12", 2},       // not a digit
        {"12.", 3, "12.", 3},      // the first point
        {"12.5.", 5, "12.5", 4},   // a second point
        {"12.345", 6, "12.34", 5}, // a third decimal
        {"12.34", 5, "12.34", 5},  // within limits
        {"", 0, "", 0},
        {"1..5", 2, "1.5", 1}, // a second point typed before the first
        {"1.5.5", 2, "15.5", 1},
        {".", 1, ".", 1}, // the start of a number
        // Pasted texts are judged whole: one that is no number empties the field.
        {"1,50.00", 7, "", 0},
        {"-5", 2, "", 0},
        {"123456.7", 8, "", 0},
    };
    for (const auto& c : cases) {
        QString text = c.before;
        int caret = c.caret;
        h.ValidateNumericEdit(text, caret, 3, 2);
        EXPECT_EQ(text, c.after) << c.before;
        EXPECT_EQ(caret, c.caretAfter) << c.before;
    }
    // A pasted text that is too long as a whole empties the field.
    QString pasted = "12345";
    int caret = 2;
    h.ValidateNumericEdit(pasted, caret, 3, 2);
    EXPECT_EQ(pasted, "");
}

TEST(InputChecks, MatchStringTableText) {
    CGlobalHandler h;
    // The text is put into upper case whether it matches or not, and an empty text counts as a
    // match.
    QString s = "normal";
    EXPECT_EQ(h.MatchStringTableText(s, IDS_MKT_NORMAL), 1);
    EXPECT_EQ(s, "NORMAL");
    s = "oddlot";
    EXPECT_EQ(h.MatchStringTableText(s, IDS_MKT_NORMAL), 0);
    EXPECT_EQ(s, "ODDLOT");
    s.clear();
    EXPECT_EQ(h.MatchStringTableText(s, IDS_MKT_NORMAL), 1);
    EXPECT_EQ(s, "");
}
