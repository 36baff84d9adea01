/*
 * Prices options by the Black-Scholes formula: Premium scales a series' integer strike, rate and
 * volatility to real numbers, works out the call or put, and rounds back to whole ticks in host
 * units.
 */
#include "tools/hostsim/SimOptions.h"

#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimLogon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint32 kOptionTick = 25000; // 0.0025 in the host's units
constexpr double kHostUnit = 1e-7;
constexpr double kPercentHundredths = 1e-4; // a rate or volatility of 650 is 6.5 %

double NormalBelow(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

} // namespace

QDate SimOptions::Today() {
    return DayOf(SimLogon::CurrentHostTime());
}

// The division drops the time of day: 86399 is still 1 January 1980, 86400 is the 2nd.
QDate SimOptions::DayOf(qint32 hostTime) {
    return QDate(1980, 1, 1).addDays(hostTime / 86400);
}

qint32 SimOptions::Premium(const SimMoves& series, int index, qint32 spot, const QDate& today) {
    const int strikes = series.count / 2;
    const bool put = index >= strikes;
    // With a count of 10, index 7 is the put at strike 2; a count under 2 would divide by zero.
    const double K = (series.lowestStrike + qint64(index % strikes) * series.strikeStep) * kHostUnit;
    const double S = spot * kHostUnit;
    // At least one day, since a zero T would make d1 divide by zero.
    const double T = std::max<qint64>(today.daysTo(series.expiry), 1) / 365.0;
    const double r = series.rate * kPercentHundredths;
    const double sigma = series.volatility * kPercentHundredths;
    const double d1 = (std::log(S / K) + (r + sigma * sigma / 2) * T) / (sigma * std::sqrt(T));
    const double d2 = d1 - sigma * std::sqrt(T);
    const double discountedK = K * std::exp(-r * T);
    const double premium = put ? discountedK * NormalBelow(-d2) - S * NormalBelow(-d1)
                               : S * NormalBelow(d1) - discountedK * NormalBelow(d2);
    // A premium of 0.0137 is 5.48 ticks, so 5, returned as 125000.
    const qint64 ticks = std::llround(premium / (kOptionTick * kHostUnit));
    return qint32(std::max<qint64>(ticks, 2) * kOptionTick);
}
