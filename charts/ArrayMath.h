#pragma once

// The chart layer's array maths: element-by-element operations on series of doubles in which
// kNoValue marks a point without a value. Every operation passes kNoValue through.
//
// The moving operations (movAvg, movStdDev, movMax, movMin) take a window of the last n points
// that hold a value: a gap of no-value points is skipped, not counted, and stays no value. Until
// n values have been met a point has no value.

#include <vector>

namespace charts {

using Series = std::vector<double>;

// The no-value marker of every series.
constexpr double kNoValue = 1.7e308;

inline bool IsValue(double v) { return v < kNoValue && v > -kNoValue; }

namespace ArrayMath {

// values[i] - values[i - offset]; the first offset points (and a pair with a gap) have no value.
Series delta(const Series& values, int offset = 1);
Series abs(Series values);
// Values not above 0 become fill.
Series selectGTZ(Series values, double fill = 0);
// a / b element by element: 0 / 0 gives zeroByZero, x / 0 otherwise no value. The shorter
// length of the two is taken.
Series financeDiv(const Series& a, const Series& b, double zeroByZero);
Series add(const Series& a, const Series& b);
Series sub(const Series& a, const Series& b);
Series add(Series a, double k);
Series mul(Series a, double k);
Series movAvg(const Series& values, int n);
// Population standard deviation over the moving window.
Series movStdDev(const Series& values, int n);
Series movMax(const Series& values, int n);
Series movMin(const Series& values, int n);
// Exponential average: starts at the first value, then e += factor x (v - e).
Series expAvg(const Series& values, double factor);

// Smallest and largest value of a series; false when it holds none.
bool Range(const Series& values, double& lo, double& hi);
// Index of the last value, -1 when there is none.
int LastValueIndex(const Series& values);

} // namespace ArrayMath
} // namespace charts
