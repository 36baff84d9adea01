#pragma once

#include <QDate>
#include <QtGlobal>

struct SimMoves;

// Premiums of the simulated exchange's option series, priced from their underlying's value as
// the work station prices them back, so that its implied volatilities come out as the series'
// volatility.
namespace SimOptions {

// The exchange's date now, and at a host time.
QDate Today();
QDate DayOf(qint32 hostTime);

// The premium of option `index` of an option series (the calls, then the puts, strike by strike)
// while its underlying stands at `spot` (host units) on `today`: the one-rate model with the
// series' rate and volatility, the years to expiry counted in days of 365 with the expiry day
// itself one day; in host units, to the nearest tick and at least two ticks (its best buy, a
// tick under it, stays above nothing).
qint32 Premium(const SimMoves& series, int index, qint32 spot, const QDate& today);

} // namespace SimOptions
