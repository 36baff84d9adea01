#pragma once

// What the net positions and the portfolio monitor ask of a contract, answered in one place:
// futures or option by the instrument's id in the local database's instrument list
// (InstrumentIds; an instrument not in the list is neither), the lot multiplier of a symbol,
// prices and strikes as text with the symbol's decimals, and values in lakhs.

#include "localdb/InstrumentRecords.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace PositionContracts {

inline constexpr bool IsFuturesId(int id) {
    return id > InstrumentIds::kLastCash && id <= InstrumentIds::kLastFutures;
}
inline constexpr bool IsOptionId(int id) {
    return id > InstrumentIds::kLastFutures;
}
bool IsFutures(QByteArrayView instrument);
bool IsOption(QByteArrayView instrument);

// 1000 when the symbol is not known.
double Multiplier(QByteArrayView symbol);

// A price (or any value in rupees) with the symbol's decimals.
QByteArray PriceText(double value, QByteArrayView symbol);
// A strike in units of 1e-7 with the symbol's decimals; empty for a future's -1.
QByteArray StrikeText(int32_t strike, QByteArrayView symbol);

// What a quantity of units (lots times the multiplier) is worth in rupees at a price in units of
// 1e-7: the one value of a trade in every window that shows it.
double Value(double units, double price);
// A value in rupees in lakhs with two decimals, rounded half away from zero: every window
// that shows a position's value shows this figure.
double Lakhs(double rupees);

} // namespace PositionContracts
