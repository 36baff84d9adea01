// Price and number texts, value arithmetic and the checksum.
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr char kOverflowText[] = "***";
// Largest values that fit their columns, in the units the values come in.
constexpr double kMaxPaise = 99999999;        // 999999.99 rupees
constexpr double kMaxPriceUnits = 2147483647; // 214.7483647 in units of 1e-7
constexpr double kMaxLong9 = 999999999;
constexpr double kUnitsPerWhole = 10000000; // price units of 1e-7 in one
constexpr int kImpliedDecimals = 7;
constexpr int kMostPriceDecimals = 20;
constexpr int kLeastPriceWidth = 3;
constexpr int kPriceTextSize = 400;    // a double's 309 whole digits, the point and the decimals
constexpr int kLeastIntegerDigits = 3; // of a text with a point
// Every number of 18 digits fits the 64-bit integer the digits are read into.
constexpr qsizetype kLargestImpliedDigits = 18;
// 10^22 is the largest power of ten a double holds exactly.
constexpr int kMostUnitDecimals = 22;

QByteArray Printf(const char* format, double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, format, v);
    return QByteArray(buf);
}

} // namespace

void CGlobalHandler::FormatPrice(double value, QByteArray& out, int decimals, short kind) const {
    // The limits are compared in the value's own units, so the boundary value itself is exact.
    if (kind == 0) {
        out = value > kMaxPaise ? QByteArray(kOverflowText) : Printf("%10.2f", value * 0.01);
    } else if (kind == 1) {
        if (value > kMaxPriceUnits) {
            out = kOverflowText;
            return;
        }
        // "%3.<decimals>f", written without a format built per price: the lists show a price in
        // every row they make.
        const int places = std::clamp(decimals, 0, kMostPriceDecimals);
        const double whole = value / kUnitsPerWhole;
        char text[kPriceTextSize];
        const int length = FixedField(whole, kLeastPriceWidth, places, text, int(sizeof text));
        // Into the caller's own text where it has room.
        out.resize(length);
        std::memcpy(out.data(), text, size_t(length));
    }
}

void CGlobalHandler::FormatPriceInt(int value, QByteArray& out, int decimals, short kind) const {
    FormatPrice(double(value), out, decimals, kind);
}

void CGlobalHandler::FormatPriceShort(double value, QByteArray& out) const {
    out = value > kMaxPaise ? QByteArray(kOverflowText) : Printf("%8.2f", value * 0.01);
}

void CGlobalHandler::FormatLong9(double value, QByteArray& out) const {
    if (value > kMaxLong9) {
        out = kOverflowText;
        return;
    }
    constexpr int kLong9Width = 9;
    char text[kPriceTextSize];
    out = QByteArray(text, FixedField(value, kLong9Width, 0, text, int(sizeof text)));
}

void CGlobalHandler::FormatQuantity(int value, QByteArray& out) const {
    FormatLong9(double(value), out);
}

bool CGlobalHandler::ToImpliedDecimalText(QByteArray& text) const {
    // Read in place: the digits are the one text made (an order's price is read on the way
    // from the confirm key to the host).
    QByteArrayView number = QByteArrayView(text).trimmed();
    // A leading minus marks a negative value (also "-0.0", which is kept as a zero).
    const bool negative = number.startsWith('-');
    if (negative) number = number.sliced(1);
    const auto allOf = [](QByteArrayView part, char low, char high) {
        return std::all_of(part.begin(), part.end(), [&](char c) { return c >= low && c <= high; });
    };
    const qsizetype point = number.indexOf('.');
    const QByteArrayView integer = point < 0 ? number : number.first(point);
    QByteArrayView fraction = point < 0 ? QByteArrayView() : number.sliced(point + 1);
    if (integer.isEmpty() && fraction.isEmpty()) return false;
    if (!allOf(integer, '0', '9') || !allOf(fraction, '0', '9')) return false;
    // Decimals past the seventh can only be zeros, which the units drop.
    if (fraction.size() > kImpliedDecimals) {
        if (!allOf(fraction.sliced(kImpliedDecimals), '0', '0')) return false;
        fraction.truncate(kImpliedDecimals);
    }
    const qsizetype padding =
        point >= 0 ? std::max<qsizetype>(0, kLeastIntegerDigits - integer.size()) : 0;
    const qsizetype sign = negative ? 1 : 0;
    QByteArray digits(sign + padding + integer.size() + kImpliedDecimals, '0');
    if (negative) digits[0] = '-';
    char* at = digits.data() + sign + padding;
    if (!integer.isEmpty()) std::memcpy(at, integer.data(), size_t(integer.size()));
    if (!fraction.isEmpty())
        std::memcpy(at + integer.size(), fraction.data(), size_t(fraction.size()));
    qsizetype leadingZeros = 0;
    while (sign + leadingZeros < digits.size() && digits[sign + leadingZeros] == '0')
        ++leadingZeros;
    if (digits.size() - sign - leadingZeros > kLargestImpliedDigits) return false;
    text = std::move(digits);
    return true;
}

// The digits of a typed decimal text counted in units of 10^-decimals, with its sign: what
// ToImpliedDecimalText reads, its seven implied decimals cut to `decimals` (only zeros may go) or
// filled beyond them. Nothing for a text it refuses or with a non-zero digit past the decimals.
static std::optional<QByteArray> UnitDigits(const CGlobalHandler& h, QByteArrayView text,
                                            int decimals) {
    if (decimals < 0 || decimals > kMostUnitDecimals) return std::nullopt;
    QByteArray digits = text.toByteArray();
    if (!h.ToImpliedDecimalText(digits)) return std::nullopt;
    if (decimals < kImpliedDecimals) {
        const qsizetype past = kImpliedDecimals - decimals;
        if (!digits.endsWith(QByteArray(past, '0'))) return std::nullopt;
        digits.chop(past);
    } else {
        digits.append(QByteArray(decimals - kImpliedDecimals, '0'));
    }
    return digits;
}

std::optional<std::int32_t> CGlobalHandler::TextToUnits(QByteArrayView text, int decimals) const {
    const std::optional<QByteArray> digits = UnitDigits(*this, text, decimals);
    if (!digits) return std::nullopt;
    bool read = false;
    const qlonglong units = digits->toLongLong(&read);
    if (!read || units < std::numeric_limits<std::int32_t>::min() ||
        units > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(units);
}

bool CGlobalHandler::DecimalTextToUnits(QByteArrayView text, int decimals, double& units) const {
    const std::optional<QByteArray> digits = UnitDigits(*this, text, decimals);
    if (!digits) return false;
    // A text of digits only: read as the double nearest its whole value.
    bool read = false;
    const double count = digits->toDouble(&read);
    if (!read) return false;
    units = count;
    return true;
}

double CGlobalHandler::ContinuousRate(int a, int b, int c, double t) const {
    if (b == a || t == 0) return 0;
    return std::log(double(c) / (double(b) - double(a))) / t * 10000;
}

int CGlobalHandler::TrimRight(char* text) const {
    if (!text) return 0;
    int i = int(std::strlen(text)) - 1;
    while (i >= 0 && text[i] == ' ')
        --i;
    text[i + 1] = '\0';
    return i < 0 ? 0 : i;
}

void CGlobalHandler::AppendBlanks(QString& text, int n) const {
    if (n > 0) text.append(QString(n, QChar(' ')));
}

void CGlobalHandler::PrependBlanks(QString& text, int n) const {
    if (n > 0) text.prepend(QString(n, QChar(' ')));
}

void CGlobalHandler::PadLeft(QByteArray& text, int n) const {
    if (n > 0) text.prepend(QByteArray(n, ' '));
}

double CGlobalHandler::RoundTo4Decimals(double x) const {
    double c = std::fabs(x) * 10000;
    const double whole = std::floor(c);
    c = c - whole >= 0.5 ? whole + 1 : whole;
    const double r = c * 0.0001;
    return x < 0 ? -r : r;
}

double CGlobalHandler::ComputeValueRounded(double quantity, std::int32_t price, bool scale) const {
    double v = price * 1e-7 * quantity;
    if (scale) v *= 0.00001;
    v += v < 0 ? -0.005 : 0.005;
    return std::trunc(v * 100) * 0.01;
}

short CGlobalHandler::CompareDoubles(double a, double b) const {
    char ta[400], tb[400];
    std::snprintf(ta, sizeof ta, "%.7f", a);
    std::snprintf(tb, sizeof tb, "%.7f", b);
    const long long ia = std::strtoll(ta, nullptr, 10), ib = std::strtoll(tb, nullptr, 10);
    if (ia != ib) return ia > ib ? 1 : -1;
    // Equal integer parts: the seven fraction digits, as numbers.
    const long long fa = std::strtoll(ta + std::strlen(ta) - 7, nullptr, 10);
    const long long fb = std::strtoll(tb + std::strlen(tb) - 7, nullptr, 10);
    return fa == fb ? 0 : fa > fb ? 1 : -1;
}

double CGlobalHandler::WireInt64ToDouble(const unsigned char field[8]) const {
    // All eight bytes, most significant first, as an unsigned number.
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | field[i];
    return double(v);
}

void CGlobalHandler::BuildCrcTable(quint32 table[256]) const {
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
}

quint32 CGlobalHandler::UpdateCrc(int length, quint32 start, const void* data,
                                  const quint32 table[256]) const {
    quint32 crc = start;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
    return crc;
}
