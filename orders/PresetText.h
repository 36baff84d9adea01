#pragma once

// Texts of an OrderPreset as the launcher and the order window read and write them.

#include "localdb/SecurityRecords.h"
#include "services/OrderPreset.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>

// Instrument and series texts the market placeholders use.
inline constexpr char kCurrencyFutures[] = "FUTCUR";
inline constexpr char kEquity[] = "EQUITY";
inline constexpr char kSeriesPlaceholder[] = "SE";

// The text of a fixed-width field up to its NUL or its width, and a text written into one: at
// most N - 1 characters, the rest zeroed.
template <std::size_t N> QByteArrayView FixedText(const char (&field)[N]) {
    return QByteArrayView(field, qsizetype(strnlen(field, N)));
}
template <std::size_t N> void SetFixedText(char (&field)[N], QByteArrayView text) {
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), N - 1);
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// True when the text reads as the number 0 the way a C conversion reads it: a text that does
// not begin with a number, an empty text and "000.0000000" all read as 0.
bool ReadsAsZero(QByteArrayView text);
template <std::size_t N> bool ReadsAsZero(const char (&field)[N]) {
    return ReadsAsZero(FixedText(field));
}

// Writes a text a person typed or a list shows into a preset field (Latin-1, cut to the width).
template <std::size_t N> void SetPresetText(char (&field)[N], const QString& text) {
    SetFixedText(field, text.toLatin1());
}

// The local-database key of the preset's contract: the series "XX" when empty, the expiry's
// 14:30 host time (-1 when empty), the strike in units of 1e-7 (-1 when empty or "-1"), the
// option type "XX" when empty; any corporate-action level.
ContractKey PresetContractKey(const OrderPreset& preset);
