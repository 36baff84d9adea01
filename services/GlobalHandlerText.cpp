// Characters, texts, number texts and input checks.
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Turns texts, numbers and fixed-layout message bytes into one another and checks typed input
// against digit limits. The methods keep no state between calls: results leave through the return
// value, an out parameter or the caller's text edited in place. Values with decimals meet in one
// seven-decimal text form, which both the comparison and the conversion to units read. Rejection
// texts are cut from a message by one helper that serves a QString and a byte-array getter.
// Packing, sizing and unpacking of string blocks share one layout, Latin-1 bytes with a NUL after
// each text, and must change together.
constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr int kReplyErrorTextLength = 128;
constexpr int kReplyErrorOffsetKind0 = 52;
constexpr int kReplyErrorOffsetKind1 = 54;
// Bounds the in-place cut of a caller's buffer only; the QByteArray cut needs no limit, as its
// input is already at most kReplyErrorTextLength long.
constexpr int kCutAfterPeriodLimit = 128;
constexpr int kCompareTrimmedLimit = 7;
// Nine digits at most reach 999999999, which still fits a 32-bit int; ten digits might not.
constexpr int kDigitTextLimit = 9;

bool IsBlankOrTab(char c) {
    return c == kBlank || c == kTab;
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// "%.7f" of a value (the form prices are compared and converted in), written without the
// formatter: the market watch compares every broadcast value through it.
QByteArray Fixed7(double v) {
    // The longest finite double takes 309 integer digits, a sign, a point and 7 decimals, 318
    // characters in all, so 400 leaves room. No NUL is written, which is why the length comes from
    // the end pointer.
    char buf[400];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 7);
    return QByteArray(buf, error == std::errc() ? qsizetype(end - buf) : 0);
}

// A text cut after its last "." (empty when it has none).
QByteArray CutAfterLastPeriodOf(QByteArray text) {
    const qsizetype dot = text.lastIndexOf('.');
    return dot < 0 ? QByteArray() : text.left(dot + 1);
}

// The 128-character error text of a rejection, bounded by the message's length.
QByteArray ReplyErrorText(const char* msg, int msgLength, int kind, bool cut) {
    if (!msg) return {};
    int offset;
    if (kind == 0)
        offset = kReplyErrorOffsetKind0;
    else if (kind == 1)
        offset = kReplyErrorOffsetKind1;
    else
        return {};
    // A message that ends at or before the offset has no error text; returning here also keeps the
    // length computed next above zero.
    if (msgLength <= offset) return {};
    // With kind 0 and a message of 100 bytes, 100 - 52 = 48 bytes may be read, not 128.
    const int available = std::min(kReplyErrorTextLength, msgLength - offset);
    const char* text = msg + offset;
    // The text may fill its field without a terminator, so the search for the NUL stays inside the
    // available bytes.
    const void* nul = std::memchr(text, 0, size_t(available));
    QByteArray result(text, nul ? static_cast<const char*>(nul) - text : available);
    return cut ? CutAfterLastPeriodOf(result) : result;
}

// A number as an edit may hold it while it is typed: digits and at most one point, at most
// integerDigits before the point and decimals after it ("", "." and "12." included).
bool IsNumericEditText(const QString& text, int integerDigits, int decimals) {
    const qsizetype point = text.indexOf(QChar('.'));
    const qsizetype integers = point < 0 ? text.size() : point;
    const qsizetype fraction = point < 0 ? 0 : text.size() - point - 1;
    if (integers > integerDigits || fraction > decimals) return false;
    // Just the first point is exempt from the digit test, so a second one, as in "1.2.3", is
    // refused here.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != point && !(text[i] >= QChar('0') && text[i] <= QChar('9'))) return false;
    return true;
}

} // namespace

// --- character classes ---

bool CGlobalHandler::IsDigit(int c) const {
    return c >= '0' && c <= '9';
}
bool CGlobalHandler::IsAlpha(int c) const {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool CGlobalHandler::IsUpper(int c) const {
    return c >= 'A' && c <= 'Z';
}
bool CGlobalHandler::IsAlphaNumeric(int c) const {
    return IsAlpha(c) || IsDigit(c);
}
// The range check comes first because std::isgraph is undefined for negative values other than EOF
// and for values above 255. A char that is negative on this platform therefore gives false.
bool CGlobalHandler::IsGraphic(int c) const {
    return c >= 0 && c < 256 && std::isgraph(c);
}
bool CGlobalHandler::IsSpace(int c) const {
    return c >= 0 && c < 256 && std::isspace(c);
}

// --- texts ---

int CGlobalHandler::CountChar(const char* text, char c) const {
    int n = 0;
    for (; text && *text; ++text)
        n += *text == c;
    return n;
}

// Reads no further than maximum bytes, so the text need not be NUL-terminated within them.
int CGlobalHandler::BoundedLength(const char* text, int maximum) const {
    if (!text || maximum <= 0) return 0;
    return int(strnlen(text, size_t(maximum)));
}

// A NUL is not a blank, so a text shorter than n gives false and the loop stops at its end. Null
// acts as an empty text: false for a positive n, true for n of 0 or less.
bool CGlobalHandler::IsAllBlanks(const char* text, int n) const {
    if (!text) text = "";
    for (int i = 0; i < n; ++i)
        if (text[i] != kBlank) return false;
    return true;
}

// Broader than IsAllBlanks: trimmed() also drops tabs and line ends, and null counts as blank.
bool CGlobalHandler::IsBlankText(const char* text) const {
    return !text || QByteArray(text).trimmed().isEmpty();
}

void CGlobalHandler::StripTrailingBlanks(char* text) const {
    TrimRight(text);
}

// Returns -1 for an empty text, the index of the last character when there is nothing to trim, and
// 0 after trimming. "AB" gives 1 and "AB " gives 0, but "A" gives 0 as well, so 0 alone does not
// prove that the text changed.
int CGlobalHandler::TrimRightInPlace(QString& text) const {
    if (text.isEmpty()) return -1;
    if (text.back() != QChar(kBlank)) return int(text.size()) - 1;
    TrimRightCString(text);
    return 0;
}

void CGlobalHandler::TrimRightCStringCopy(QString& text) const {
    TrimRightCString(text);
}

// Signs and points go too: "-1,234.5" becomes "12345".
void CGlobalHandler::KeepDigits(QString& text) const {
    text.removeIf([](QChar c) { return c < QChar('0') || c > QChar('9'); });
}

void CGlobalHandler::AppendZeros(QString& text, int n) const {
    if (n > 0) text.append(QString(n, QChar('0')));
}

// Pads by the difference: have 3 and want 8 append five zeros, and a have at or above want appends
// none.
void CGlobalHandler::AppendZeros(QString& text, int have, int want) const {
    AppendZeros(text, want - have);
}

void CGlobalHandler::MakeNumberPairKey(long a, long b, QString& out) const {
    out = QString::number(a) + QString::number(b);
}

// Returns 1 on success. On 0 the buffer is left untouched, since every check precedes the first
// write.
int CGlobalHandler::IntToText(int value, char* buffer, int size, int radix) const {
    if (radix < 2 || radix > 36 || !buffer) return 0;
    // Radix 10 writes a sign; the other radices write the value's 32 bits as unsigned.
    const bool negative = radix == 10 && value < 0;
    // Widening before the negation lets INT_MIN be negated without overflow. In radix 16, -1
    // becomes "ffffffff".
    quint64 v = negative ? quint64(-qint64(value)) : quint64(quint32(value));
    char digits[40];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse; do-while makes 0 yield one
    // digit. Radix 2 needs 32 places at most, within the 40.
    do {
        const int d = int(v % unsigned(radix));
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        v /= unsigned(radix);
    } while (v);
    const int length = n + (negative ? 1 : 0);
    // Asks for one byte more than the text and its NUL: "-12" has length 3 and needs a size of at
    // least 5.
    if (length >= size - 1) return 0;
    char* p = buffer;
    if (negative) *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = '\0';
    return 1;
}

// Accepts a whole decimal number with optional surrounding white space. On a 0 return, value keeps
// what it held.
int CGlobalHandler::ParseInteger(const char* text, int& value) const {
    const QByteArray t = QByteArray(text ? text : "").trimmed();
    if (t.isEmpty()) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.constData(), &end, 10);
    // A text without digits leaves end at its first character, so this one test refuses both "abc"
    // and "12a".
    if (*end != '\0' || errno == ERANGE) return 0;
    // The extremes of an int count as overflow, even when typed exactly.
    if (v >= INT_MAX || v <= INT_MIN) return 0;
    value = int(v);
    return 1;
}

int CGlobalHandler::ParseDouble(const char* text, double& value) const {
    const QByteArray t = QByteArray(text ? text : "").trimmed();
    if (t.isEmpty()) return 0;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.constData(), &end);
    // strtod also accepts "inf" and "nan" without a range error, so finiteness needs its own test.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return 0;
    value = v;
    return 1;
}

// Blanks may stand before the sign, between sign and digits, and after the digits, but not among
// them: "- 5 " passes and "1 2" fails. A maxDigits of 0 or less means no limit; with a limit of 1,
// "007" passes because just the 7 counts.
bool CGlobalHandler::IsIntegerText(const char* text, int maxDigits) const {
    if (!text || !*text) return false;
    bool digitSeen = false, trailing = false, signSeen = false;
    int counted = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (IsBlankOrTab(c)) {
            if (digitSeen) trailing = true;
        } else if (c == '+' || c == '-') {
            if (signSeen || digitSeen || trailing) return false;
            signSeen = true;
        } else if (IsAsciiDigit(c)) {
            if (trailing) return false;
            // Leading zeros are not counted against the limit.
            if (maxDigits > 0 && !(c == '0' && counted == 0) && ++counted > maxDigits) return false;
            digitSeen = true;
        } else {
            return false;
        }
    }
    return digitSeen;
}

// Either side of the point may be empty, but one digit is required: ".5" and "5." pass, "." fails.
// A limit of 0 or less switches off that side's count.
bool CGlobalHandler::IsDecimalText(const char* text, int maxIntegerDigits, int maxDecimals) const {
    if (!text || !*text) return false;
    bool digitSeen = false, pointSeen = false, trailing = false, signSeen = false;
    int integerCount = 0, decimalCount = 0, heldZeros = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (IsBlankOrTab(c)) {
            // Unlike the integer check, a point alone is enough to make a following blank
            // trailing, so ". 5" is refused.
            if (digitSeen || pointSeen) trailing = true;
        } else if (c == '+' || c == '-') {
            if (signSeen || digitSeen || pointSeen || trailing) return false;
            signSeen = true;
        } else if (c == '.') {
            if (pointSeen || trailing) return false;
            pointSeen = true;
        } else if (IsAsciiDigit(c)) {
            if (trailing) return false;
            digitSeen = true;
            if (!pointSeen) {
                if (maxIntegerDigits > 0 && !(c == '0' && integerCount == 0) &&
                    ++integerCount > maxIntegerDigits)
                    return false;
            } else if (maxDecimals > 0) {
                // Zeros count only once a non-zero digit follows them.
                if (c == '0') {
                    ++heldZeros;
                } else {
                    // With "1.005" two zeros are held, and the 5 adds 2 + 1 = 3 decimals. In
                    // "1.500" the last two zeros are never added, so it passes a limit of 1.
                    decimalCount += heldZeros + 1;
                    heldZeros = 0;
                    if (decimalCount > maxDecimals) return false;
                }
            }
        } else {
            return false;
        }
    }
    return digitSeen;
}

int CGlobalHandler::DoubleToUnits(double value) const {
    QByteArray digits = Fixed7(value);
    digits.replace(".", "");
    const long long units = std::strtoll(digits.constData(), nullptr, 10);
    return int(std::clamp<long long>(units, INT_MIN, INT_MAX));
}

// A product of 2.5 gives 3. For a negative product the difference from its truncation is never
// positive, so nothing is added and -2.7 gives -2. When false is returned, out is unchanged.
bool CGlobalHandler::MultiplyAndRound(double a, double b, int& out) const {
    const double product = a * b;
    const double t = std::trunc(product);
    const double rounded = t + (product - t >= 0.5 ? 1 : 0);
    // Also false for a product that is not a number, which every comparison refuses.
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX))) return false;
    out = int(rounded);
    return true;
}

qint64 CGlobalHandler::LeastCommonMultiple(int a, int b) const {
    if (a < 1 || b < 1) return 0;
    const int g = std::gcd(a, b);
    // Multiplying as double avoids int overflow: 4 and 6 have the divisor 2, so 24 / 2 = 12.
    return qint64(double(a) * double(b) / g);
}

bool CGlobalHandler::IsInRange1To1000(int value) const {
    return value >= 1 && value <= 1000;
}
bool CGlobalHandler::IsAbove1000(int value) const {
    return value > 1000;
}

// Returns -1, 0 or 1 from the seven-decimal texts, so differences that rounding removes do not
// count: 1.00000001 equals 1.
int CGlobalHandler::CompareDoublesByDigits(double a, double b) const {
    QByteArray ta = Fixed7(a), tb = Fixed7(b);
    const bool negA = ta.startsWith('-'), negB = tb.startsWith('-');
    if (negA) ta.remove(0, 1);
    if (negB) tb.remove(0, 1);
    if (negA && !negB) return -1;
    if (!negA && negB) return 1;
    const qsizetype da = ta.indexOf('.'), db = tb.indexOf('.');
    const QByteArray ia = ta.left(da), ib = tb.left(db);
    int r;
    // Integer parts carry no leading zeros, so the longer one is larger: 10.5 beats 9.75 by two
    // digits to one. At equal length, character order is numeric order.
    if (ia.size() != ib.size())
        r = ia.size() > ib.size() ? 1 : -1;
    else
        r = std::clamp(std::strcmp(ia.constData(), ib.constData()), -1, 1);
    // Both fractions have seven digits, so comparing them as text is also comparing them as
    // numbers.
    if (r == 0)
        r = std::clamp(std::strcmp(ta.constData() + da + 1, tb.constData() + db + 1), -1, 1);
    // The signs were removed, so r ranks magnitudes; for two negatives the larger magnitude is the
    // smaller value, as with -2 and -1.
    return negA && negB ? -r : r;
}

int CGlobalHandler::CompareAt7Decimals(double a, double b) const {
    return CompareDoublesByDigits(a, b);
}

void CGlobalHandler::TrimLeft(char* text) const {
    if (!text) return;
    const char* p = text;
    while (*p == kBlank)
        ++p;
    // Source and target overlap, which memmove allows and strcpy does not; the + 1 carries the NUL
    // along.
    if (p != text) std::memmove(text, p, std::strlen(p) + 1);
}

// Removes the blank character only; tabs and line ends stay.
void CGlobalHandler::TrimRightCString(QString& text) const {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QChar(kBlank))
        --n;
    text.truncate(n);
}

// Looks at the first n characters at most, so a blank at index n or later stays.
void CGlobalHandler::CutAtBlank(char* text, int n) const {
    if (!text) return;
    for (int i = 0; i < n && text[i]; ++i)
        if (text[i] == kBlank) {
            text[i] = '\0';
            return;
        }
}

// Edits the buffer in place: text over 128 characters is first shortened to 128, so a period
// beyond that does not count. Without a period the text becomes empty.
void CGlobalHandler::CutAfterLastPeriod(char* text) const {
    if (!text) return;
    if (strnlen(text, kCutAfterPeriodLimit + 1) > size_t(kCutAfterPeriodLimit))
        text[kCutAfterPeriodLimit] = '\0';
    char* dot = std::strrchr(text, '.');
    if (dot)
        dot[1] = '\0';
    else
        text[0] = '\0';
}

// Counts up to an embedded NUL, which a QString can hold and size() would count past.
int CGlobalHandler::GetTextLength(const QString& text) const {
    const qsizetype nul = text.indexOf(QChar(0));
    return int(nul < 0 ? text.size() : nul);
}

int CGlobalHandler::CompareTrimmed(const char* a, const char* b) const {
    // Each side holds at most seven characters; longer texts are compared on their first seven.
    auto trimmed = [](const char* s) {
        // The cut to seven comes before the trimming, so "ABCDEFG1" and "ABCDEFG2" compare equal.
        // Null equals an empty or all-blank text.
        QByteArray t(s, s ? qsizetype(strnlen(s, kCompareTrimmedLimit)) : 0);
        while (t.endsWith(kBlank))
            t.chop(1);
        return t;
    };
    const QByteArray ta = trimmed(a), tb = trimmed(b);
    const int r = std::strcmp(ta.constData(), tb.constData()); // strcmp compares as unsigned
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void CGlobalHandler::SplitAtDecimalPoint(const char* text, QByteArray& integerPart,
                                         QByteArray& fractionPart) const {
    const QByteArray t(text);
    const qsizetype dot = t.indexOf('.');
    // Without a point the whole text goes to the fraction: "125" gives "" and "125", and
    // JoinDecimalParts would make ".125" of them. With several points the first one splits.
    if (dot < 0) {
        integerPart.clear();
        fractionPart = t;
    } else {
        integerPart = t.left(dot);
        fractionPart = t.mid(dot + 1);
    }
}

void CGlobalHandler::JoinDecimalParts(const char* integerPart, const char* fractionPart,
                                      QByteArray& out) const {
    out = QByteArray(integerPart) + '.' + QByteArray(fractionPart);
}

QString CGlobalHandler::GetSystemDateText() const {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    return QString::asprintf("%02d/%02d/%02d", c.month, c.day, c.year % 100);
}

// Returns 1 for an empty text, untouched, and for a match regardless of case, which takes over the
// table's own spelling. On a mismatch the text stays converted to upper case.
int CGlobalHandler::MatchStringTableText(QString& text, std::uint16_t id) const {
    if (text.isEmpty()) return 1;
    text = text.toUpper();
    const QString tableText = StringTable::LoadString(id);
    if (text != tableText.toUpper()) return 0;
    text = tableText;
    return 1;
}

// Appends to out without clearing it. Separators side by side give an empty part, while one at the
// very end gives none: "A,,B," yields "A", "" and "B".
int CGlobalHandler::SplitText(QStringList& out, const QString& text, QChar separator) const {
    QString t = text;
    t.remove(QChar('\n'));
    t.remove(QChar('\r'));
    if (t.isEmpty()) return 0;
    int empties = 0;
    qsizetype from = 0, at;
    while ((at = t.indexOf(separator, from)) >= 0) {
        const QString part = t.mid(from, at - from);
        if (part.isEmpty()) ++empties;
        out.append(part);
        from = at + 1;
    }
    if (from < t.size()) out.append(t.mid(from));
    // Compares the whole list with the empties found in this call, so out must start empty. Then 0
    // means exactly one non-empty part, as for "A" or ",A".
    return out.size() == empties + 1 ? 0 : 1;
}

void CGlobalHandler::EmptyHook(void*) const {}

// Measures the Latin-1 form because that is what PackStrings writes; both apply the same bounds
// and agree: "AB" and "C" take 3 + 2 = 5 bytes.
int CGlobalHandler::GetPackedStringsSize(const QStringList& texts, int n) const {
    int size = 0;
    for (int i = 0; i < n && i < texts.size(); ++i)
        size += int(texts[i].toLatin1().size()) + 1;
    return size;
}

// Appends to the block and returns just the bytes added, not the block's total size.
int CGlobalHandler::PackStrings(const QStringList& texts, int n, QByteArray& block) const {
    int written = 0;
    for (int i = 0; i < n && i < texts.size(); ++i) {
        const QByteArray t = texts[i].toLatin1();
        block.append(t);
        block.append('\0');
        written += int(t.size()) + 1;
    }
    return written;
}

// Appends up to n texts and returns the bytes consumed. For the four bytes "AB", NUL, "C" the
// first text uses 3 and the unterminated second one uses 1, so used ends at 4 and never passes
// size.
int CGlobalHandler::UnpackStrings(QStringList& out, const char* block, int size, int n) const {
    if (!block) return 0;
    int used = 0;
    for (int i = 0; i < n && used < size; ++i) {
        const size_t len = strnlen(block + used, size_t(size - used));
        out.append(QString::fromLatin1(block + used, qsizetype(len)));
        // A text without its NUL ends the block.
        used += int(len) + (used + int(len) < size ? 1 : 0);
    }
    return used;
}

void CGlobalHandler::GetReplyErrorText(const char* msg, int msgLength, QString& out, int kind,
                                       bool cut) const {
    out = QString::fromLatin1(ReplyErrorText(msg, msgLength, kind, cut));
}

void CGlobalHandler::GetReplyErrorTextBuf(const char* msg, int msgLength, QByteArray& out, int kind,
                                          bool cut) const {
    out = ReplyErrorText(msg, msgLength, kind, cut);
}

int CGlobalHandler::IsDigitText(const char* text) const {
    // Looking one character past the limit tells a nine-digit text from a longer one without
    // scanning the rest.
    const size_t n = text ? strnlen(text, kDigitTextLimit + 1) : 0;
    if (n < 1 || n > size_t(kDigitTextLimit)) return 0;
    for (size_t i = 0; i < n; ++i)
        if (!IsAsciiDigit(text[i])) return 0;
    return 1;
}

// Returns 1 and leaves the text alone when each character is accepted; otherwise rewrites it from
// the accepted ones and returns 0. With two integer digits, two decimals and a point allowed,
// "12x3.456" becomes "12.45".
int CGlobalHandler::ValidateNumericText(QString& text, int integerDigits, int decimals,
                                        bool minusAllowed, bool pointAllowed) const {
    QString sign, integerPart, fractionPart;
    bool pointSeen = false, refused = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar('-') && i == 0 && minusAllowed) {
            // isDigit() also accepts digits of other scripts; the bound of 128 keeps the ASCII
            // ones.
            sign = c;
        } else if (c.isDigit() && c.unicode() < 128) {
            if (!pointSeen && integerPart.size() < integerDigits)
                integerPart += c;
            else if (pointSeen && fractionPart.size() < decimals)
                fractionPart += c;
            else
                refused = true;
        } else if (c == QChar('.') && pointAllowed && !pointSeen) {
            pointSeen = true;
        } else {
            refused = true;
        }
    }
    if (!refused) return 1;
    text = sign + integerPart + (pointSeen ? QStringLiteral(".") : QString()) + fractionPart;
    return 0;
}

// Takes the character before the caret as the one just typed and removes it if it breaks a rule,
// moving the caret back with it. Both text and caret are updated for the caller.
void CGlobalHandler::ValidateNumericEdit(QString& text, int& caret, int integerDigits,
                                         int decimals) const {
    if (text.isEmpty()) return;
    // Keeps the index caret - 1 within the text for the lookups and the removal that follow.
    caret = std::clamp(caret, 0, int(text.size()));
    const QChar c = caret > 0 ? text[caret - 1] : QChar();
    const qsizetype point = text.indexOf(QChar('.'));
    const bool cIsDigit = c >= QChar('0') && c <= QChar('9');
    const QString integerPart = point < 0 ? text : text.left(point);
    const qsizetype fractionLength = point < 0 ? 0 : text.size() - point - 1;

    // A single key can exceed the integer limit by one digit only, hence the exact test for
    // integerDigits + 1. With a limit of 3, typing 2 into "134" gives "1234" with the caret at 2;
    // the 2 is removed and the caret returns to 1. A larger excess, such as "123456", is not
    // undone but cleared.
    bool undo = false;
    if (caret > 0 && !cIsDigit && c != QChar('.'))
        undo = true;
    else if (point >= 0 && caret - 1 > point && (fractionLength > decimals || c == QChar('.')))
        undo = true;
    else if (c == QChar('.') && text.count(QChar('.')) > 1) // a second point before the first
        undo = true;
    else if (std::count_if(integerPart.begin(), integerPart.end(), [](QChar d) {
                 return d >= QChar('0') && d <= QChar('9');
             }) == integerDigits + 1)
        undo = true;

    if (undo && caret > 0) {
        text.remove(caret - 1, 1);
        --caret;
    } else if ((point < 0 && text.size() > integerDigits) ||
               (point >= 0 && fractionLength > decimals)) {
        text.clear();
        caret = 0;
    }
    // The key undone or not, what stays is a number in the limits: a pasted text is judged
    // whole, not by its last character, and one that is no such number empties the field.
    if (!IsNumericEditText(text, integerDigits, decimals)) {
        text.clear();
        caret = 0;
    }
}
