#pragma once

// The technical indicators' arithmetic on the chart's series, without drawing: the price chart
// draws what these give.

#include "charts/ArrayMath.h"

namespace charts::Indicators {

// Relative strength index over n points (n below 1 counts as 1): Wilder's averages of the
// gains and of the absolute changes, 100 x gains / changes; a flat market gives 50.
Series Rsi(const Series& close, int n);
// Linearly weighted moving average: the newest of n points weighs n, the oldest 1.
Series WeightedMovingAverage(const Series& values, int n);

struct Band {
    Series upper;
    Series lower; // never below 0
};
// Bollinger band: moving average of period points, plus and minus width standard deviations.
Band Bollinger(const Series& close, int period, double width);

struct Macd {
    Series macd;       // 12-point less 26-point exponential average
    Series signal;     // 9-point exponential average of macd
    Series divergence; // macd - signal
};
Macd ComputeMacd(const Series& close);

struct Stochastic {
    Series k;
    Series d;
};
// Fast stochastic: %K over kPeriod points, %D its dPeriod-point average.
Stochastic Fast(const Series& high, const Series& low, const Series& close, int kPeriod, int dPeriod);
// Slow stochastic: the fast %K smoothed over 3 points, %D its dPeriod-point average.
Stochastic Slow(const Series& high, const Series& low, const Series& close, int kPeriod, int dPeriod);

} // namespace charts::Indicators
