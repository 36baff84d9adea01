#pragma once

// What the portfolio engine's parts share: price and value units, the message boxes' caption,
// the currency-derivatives session, a symbol's lot multiplier (the positions' own) and the text
// of an expiry.

#include "positions/PositionContracts.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

class CMarketSession;

namespace portfolio {

inline constexpr double kPriceUnit = 1e-7; // prices and strikes
inline constexpr double kRupeesPerLakh = 100000;
inline constexpr char kBoxCaption[] = "ZOVA-CDS";

CMarketSession& Session();
using PositionContracts::Multiplier;
// DDMMMYYYY of a host time.
QByteArray ExpiryText(int32_t expiry);

} // namespace portfolio
