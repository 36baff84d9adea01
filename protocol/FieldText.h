#pragma once

// Text fields of laid-out records, messages and settings: NUL-terminated within a fixed width,
// the NUL left out when the text fills the whole field.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The text of a field of width bytes, up to its NUL or its width.
inline QByteArrayView FieldText(const char* field, std::size_t width) {
    return QByteArrayView(field, qsizetype(strnlen(field, width)));
}
template <std::size_t N> QByteArrayView FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// Writes at most width - 1 characters of the text and zeroes the rest of the field.
inline void SetFieldText(char* field, std::size_t width, QByteArrayView text) {
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), width - 1);
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}
template <std::size_t N> void SetFieldText(char (&field)[N], QByteArrayView text) {
    SetFieldText(field, N, text);
}

// The same for a string of the user interface: its single-byte text.
template <std::size_t N> QString FieldString(const char (&field)[N]) {
    return QString::fromLatin1(FieldText(field));
}
template <std::size_t N> void SetFieldString(char (&field)[N], const QString& text) {
    SetFieldText(field, text.toLatin1());
}

// Copies a field's text and its NUL, leaving the bytes after it as they were.
template <std::size_t N> void CopyFieldText(char (&to)[N], const char (&from)[N]) {
    const std::size_t n = strnlen(from, N);
    std::memcpy(to, from, n);
    if (n < N) to[n] = '\0';
}

// Writes the text blank-padded to the field's width, cut to it, without a NUL: a text field of a
// host message.
inline void SetPaddedText(char* field, std::size_t width, QByteArrayView text) {
    std::memset(field, ' ', width);
    if (!text.isEmpty())
        std::memcpy(field, text.data(), std::min<std::size_t>(width, std::size_t(text.size())));
}
template <std::size_t N> void SetPaddedText(char (&field)[N], QByteArrayView text) {
    SetPaddedText(field, N, text);
}

// The text without its trailing blanks.
inline QByteArrayView TrimmedRight(QByteArrayView text) {
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

// A field's text up to its NUL or its width, without its trailing blanks.
template <std::size_t N> QByteArrayView TrimmedFieldText(const char (&field)[N]) {
    return TrimmedRight(FieldText(field));
}

// The number at the start of a master-file text as a decimal text-to-integer conversion reads
// it: leading blanks and tabs, a sign, then digits up to the first other character or the
// text's end; held to the int32 range.
inline int32_t TextNumber(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 31);
    value = negative ? -value : value;
    return int32_t(std::clamp(value, -(1LL << 31), (1LL << 31) - 1));
}
template <std::size_t N> int32_t FieldNumber(const char (&field)[N]) {
    return TextNumber(FieldText(field));
}

// The decimal number at the start of a master-file text as a text-to-double conversion reads
// it: leading blanks, a sign, digits with at most one decimal point; 0 when there is none.
inline double TextDecimal(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point)
            point = true;
        else if (text[i] < '0' || text[i] > '9')
            break;
    }
    bool ok = false;
    const double value = text.sliced(start, i - start).toByteArray().toDouble(&ok);
    return ok ? value : 0.0;
}

// Copies a master-file field's text into a record field, trailing blanks removed.
template <std::size_t N, std::size_t M> void CopyLineText(char (&to)[N], const char (&from)[M]) {
    SetFieldText(to, TrimmedRight(FieldText(from)));
}
