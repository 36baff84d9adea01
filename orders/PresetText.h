#pragma once

// Texts of an OrderPreset as the launcher and the order window read and write them.

#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "services/OrderPreset.h"

#include <QByteArrayView>

#include <cstddef>

// Instrument and series texts the market placeholders use.
inline constexpr char kCurrencyFutures[] = "FUTCUR";
inline constexpr char kEquity[] = "EQUITY";
inline constexpr char kSeriesPlaceholder[] = "SE";

// True when the text reads as the number 0 the way a C conversion reads it: a text that does
// not begin with a number, an empty text and "000.0000000" all read as 0.
bool ReadsAsZero(QByteArrayView text);
template <std::size_t N> bool ReadsAsZero(const char (&field)[N]) {
    return ReadsAsZero(FieldText(field));
}

// The local-database key of the preset's contract: the series "XX" when empty, the expiry's
// 14:30 host time (-1 when empty), the strike in units of 1e-7 (-1 when empty or "-1"), the
// option type "XX" when empty; any corporate-action level.
ContractKey PresetContractKey(const OrderPreset& preset);
