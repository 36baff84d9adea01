/*
 * Turns doubles into fixed-point text, using std::to_chars where its digits match printf's and the
 * printf formatter elsewhere. FixedChars decides by returning -1, upon which FixedField and
 * FixedText call the formatter themselves. BuildFloatFormat stands apart and only assembles a
 * format string.
 */
#include "services/FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

void BuildFloatFormat(QByteArray& format, int width, int precision, int force) {
    if (force) width = 3;
    format = "%";
    if (width >= 0) format += QByteArray::number(width);
    if (precision >= 0) format += '.' + QByteArray::number(precision);
    format += 'f';
}

int FixedChars(double value, int decimals, char* text, int size) {
    // The exact halves (value * 2^(decimals + 1) an odd whole number) round to even in to_chars.
    const double scaled = std::ldexp(value, decimals + 1);
    // With 2 decimals 0.125 scales to 1, an odd whole number, and is refused; 0.25 scales to 2 and
    // goes on.
    if (!std::isfinite(value) || decimals < 0 ||
        (std::trunc(scaled) == scaled && std::fmod(scaled, 2.0) != 0))
        return -1;
    const auto [end, error] =
        std::to_chars(text, text + size, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? int(end - text) : -1;
}

int FixedField(double value, int width, int decimals, char* text, int size) {
    const int length = FixedChars(value, decimals, text, size);
    if (length < 0)
        return std::clamp(std::snprintf(text, size_t(size), "%*.*f", width, decimals, value), 0,
                          size - 1);
    // For 1.5 with width 6 and 2 decimals, "1.50" gets 2 blanks, fewer if the buffer lacks room.
    // This path writes no NUL, so callers must use the returned length.
    const int blanks = std::clamp(width - length, 0, size - length);
    std::memmove(text + blanks, text, size_t(length));
    std::memset(text, ' ', size_t(blanks));
    return blanks + length;
}

QString FixedText(double value, int decimals) {
    // Zeros without a sign, as the formatter shows a negative zero.
    if (value == 0 && decimals >= 0) {
        // For 2 decimals, four zeros whose second becomes the point: 0.00.
        QString zero(decimals > 0 ? decimals + 2 : 1, QLatin1Char('0'));
        if (decimals > 0) zero[1] = QLatin1Char('.');
        return zero;
    }
    char text[420]; // a double's 309 whole digits, the point and 99 decimals
    const int length = FixedChars(value, decimals, text, int(sizeof text));
    if (length < 0) return QString::asprintf("%.*f", decimals, value);
    return QString::fromLatin1(text, length);
}
