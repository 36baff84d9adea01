/*
 * Turns the texts of saved user choices into numbers, flags and fixed-width fields, and writes the
 * client detail back as text. List values go through Fields, which returns exactly the number of
 * fields asked for, so the parsers can index them without checking sizes; LeadingInt and
 * LeadingDouble then read the numbers. Several parsers leave a target unchanged when its field is
 * empty, so what the record held before the call matters.
 */
#include "shell/UserValues.h"

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace UserValues {

namespace {

// The six characters that C's isspace accepts in the "C" locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The digit value of one character, 0 for anything else.
int DigitOf(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

template <std::size_t N>
void ReadInts(const QList<QByteArrayView>& fields, int first, std::int32_t (&out)[N]) {
    // The list must hold at least first + N fields; the array's size decides how many are read.
    for (std::size_t i = 0; i < N; ++i)
        out[i] = LeadingInt(fields[first + int(i)]);
}

template <std::size_t N>
void ReadDoubles(const QList<QByteArrayView>& fields, int first, double (&out)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        out[i] = LeadingDouble(fields[first + int(i)]);
}

} // namespace

std::int32_t LeadingInt(QByteArrayView field) {
    qsizetype i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    bool negative = false;
    // One sign at most is taken: "-5" gives -5, but "+-5" has no digit after its sign and gives 0.
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    std::int64_t value = 0;
    // One more than the largest 32-bit number, so that "-2147483648" is still read exactly, while
    // "2147483648" stops at 2147483647. Capping at each digit keeps the 64-bit value from
    // overflowing on long input.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min(value * 10 + (field[i] - '0'), kLimit);
    if (negative) return std::int32_t(-value);
    return std::int32_t(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

double LeadingDouble(QByteArrayView field) {
    // strtod needs a terminated text; the field is copied, never read past its end.
    const QByteArray text = field.toByteArray();
    const double value = std::strtod(text.constData(), nullptr);
    // Text such as "1e999" or "nan" gives no finite number and becomes 0.
    return std::isfinite(value) ? value : 0.0;
}

QList<QByteArrayView> Fields(QByteArrayView value, int count) {
    QList<QByteArrayView> fields;
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        // A start beyond the end means the value is used up. With three fields, "a;b" gives "a",
        // "b" and an empty one. The views point into the value, which must outlive them.
        if (from > value.size()) {
            fields.append(QByteArrayView());
            continue;
        }
        // The last field does not look for a separator: "1;2;3" split in two gives "1" and "2;3".
        const qsizetype end = i + 1 < count ? value.indexOf(';', from) : -1;
        const qsizetype stop = end < 0 ? value.size() : end;
        fields.append(value.sliced(from, stop - from));
        from = end < 0 ? value.size() + 1 : end + 1;
    }
    return fields;
}

int OptionFlag(QByteArrayView value, int current) {
    if (value == "0") return 0;
    if (value.isEmpty() || value == "1") return 1;
    return current;
}

void ParseOrderEntryDefault(QByteArrayView value, OrderEntryModes& modes) {
    // "2;1" gives 2 and 1. The middle character is not looked at.
    modes.a = value.isEmpty() ? 0 : DigitOf(value[0]);
    if (value.size() == 3) modes.b = DigitOf(value[2]);
}

void ParseClientDetail(QByteArrayView value, ClientDetail& detail) {
    const QList<QByteArrayView> f = Fields(value, 5);
    detail.number = LeadingInt(f[0]);
    // An empty text keeps the earlier one, whereas number, mode and flag are overwritten on each
    // call.
    if (!f[1].isEmpty()) detail.text.Set(f[1]);
    detail.mode = f[2] == "1" ? 1 : f[2] == "2" ? 2 : 0;
    detail.flag = f[3] == "1" ? 1 : 0;
    if (!f[4].isEmpty()) detail.text2.Set(f[4]);
}

// The order must match the field indexes in ParseClientDetail.
QByteArray ClientDetailText(const ClientDetail& detail) {
    return QByteArray::number(detail.number) + ';' + detail.text.Value() + ';' +
           QByteArray::number(detail.mode) + ';' + QByteArray::number(detail.flag) + ';' +
           detail.text2.Value();
}

void ParseCrossCurrency(QByteArrayView value, int& flag, QByteArray& text) {
    const qsizetype colon = value.indexOf(':');
    if (colon < 0) {
        flag = 0;
        text.clear();
        return;
    }
    // Only the first colon separates: "1:a:b" gives flag 1 and the text "a:b". A number other than
    // 1 gives flag 0.
    flag = LeadingInt(value.first(colon)) == 1 ? 1 : 0;
    text = value.sliced(colon + 1).toByteArray();
}

void ParseBackupContract(QByteArrayView value, OnlineBackupOptions& o) {
    const QList<QByteArrayView> f = Fields(value, 7);
    // The first text is replaced even by an empty field; the other six keep their value then.
    o.contract1.Set(f[0]);
    auto setIfAny = [](auto& field, QByteArrayView text) {
        if (!text.isEmpty()) field.Set(text);
    };
    setIfAny(o.contract2, f[1]);
    setIfAny(o.contract3, f[2]);
    setIfAny(o.contract4, f[3]);
    setIfAny(o.contract5, f[4]);
    setIfAny(o.contract6, f[5]);
    setIfAny(o.contract7, f[6]);
}

void ParseBackupSaveOptions(QByteArrayView value, OnlineBackupOptions& o) {
    OnlineBackupOptions::SaveOptions& s = o.save;
    if (value.isEmpty()) {
        s.number4 = 1;
        return;
    }
    const QList<QByteArrayView> f = Fields(value, 7);
    s.text1.Set(f[0]);
    s.number2 = LeadingInt(f[1]);
    s.number2Set = 1;
    s.number3 = LeadingInt(f[2]);
    // Only an empty field gives 1; "0" or a word gives 0.
    s.number4 = f[3].isEmpty() ? 1 : LeadingInt(f[3]);
    s.text5.Set(f[4]);
    s.number6 = LeadingInt(f[5]);
    s.text7 = f[6].toByteArray();
}

void ParseBackupTrade(QByteArrayView value, OnlineBackupOptions& o) {
    // Five integers, two doubles, a text, two integers and a text make the 11 fields. The count
    // and the offsets below must change together.
    const QList<QByteArrayView> f = Fields(value, 11);
    ReadInts(f, 0, o.trade.ints);
    ReadDoubles(f, 5, o.trade.doubles);
    o.trade.text.Set(f[7]);
    ReadInts(f, 8, o.trade.ints2);
    o.trade.text2.Set(f[10]);
}

void ParseBackupOrder(QByteArrayView value, OnlineBackupOptions& o) {
    // 5 + 2 + 1 fields; the closing text may itself contain ';'.
    const QList<QByteArrayView> f = Fields(value, 8);
    ReadInts(f, 0, o.order.ints);
    ReadDoubles(f, 5, o.order.doubles);
    o.order.text.Set(f[7]);
}

void ParseBackupSpread(QByteArrayView value, OnlineBackupOptions& o) {
    // 1 + 2 + 1 fields, again ending in a text that runs to the end.
    const QList<QByteArrayView> f = Fields(value, 4);
    o.spread.value = LeadingInt(f[0]);
    ReadDoubles(f, 1, o.spread.doubles);
    o.spread.text.Set(f[3]);
}

} // namespace UserValues
