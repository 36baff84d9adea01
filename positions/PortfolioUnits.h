#pragma once

// What the portfolio engine's parts share: price and value units, the message boxes' caption,
// the currency-derivatives session, a symbol's lot multiplier and the text of an expiry.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

class CMarketSession;

namespace portfolio {

inline constexpr double kPriceUnit = 1e-7; // prices and strikes
inline constexpr double kRupeesPerLakh = 100000;
inline constexpr char kBoxCaption[] = "ZOVA-CDS";

CMarketSession& Session();
// 1000 when the symbol is not known.
double Multiplier(QByteArrayView symbol);
// DDMMMYYYY of a host time.
QByteArray ExpiryText(int32_t expiry);

} // namespace portfolio
