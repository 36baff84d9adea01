#include "charts/Indicators.h"

#include <cstddef>
#include <vector>

namespace charts::Indicators {

namespace {

// Wilder's smoothing in place: the n-th value met is the plain average of the first n, each
// later one the previous average x (n - 1) / n plus the value / n. Points before the n-th value
// have none; no-value points are skipped and stay.
void SmoothWilder(Series& values, int n) {
    int k = 0;
    double s = 0;
    for (double& v : values) {
        if (!IsValue(v)) continue;
        ++k;
        s += v;
        if (k < n) {
            v = kNoValue;
        } else {
            v = s / n;
            s = v * (n - 1);
        }
    }
}

} // namespace

Series Rsi(const Series& close, int n) {
    if (n < 1) n = 1;
    const Series change = ArrayMath::delta(close, 1);
    Series a = ArrayMath::abs(change);
    SmoothWilder(a, n);
    Series g = ArrayMath::selectGTZ(change, 0);
    SmoothWilder(g, n);
    return ArrayMath::mul(ArrayMath::financeDiv(g, a, 0.5), 100);
}

Series WeightedMovingAverage(const Series& values, int n) {
    if (n < 2) return values;
    // One pass: the window's plain sum and its weighted sum follow each value in. A new value
    // takes the weight n; every value already in loses one, which takes the plain sum off the
    // weighted one, and the oldest, down to weight 0, leaves the window.
    Series out(values.size(), kNoValue);
    const std::size_t width = static_cast<std::size_t>(n);
    if (width > values.size()) return out;
    std::vector<double> window(width); // the last n values, the oldest at slot met % n
    const double weights = static_cast<double>(n) * (static_cast<double>(n) + 1) / 2;
    double sum = 0, weighted = 0;
    std::size_t met = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (!IsValue(v)) continue;
        double& slot = window[met % width];
        if (met < width) {
            weighted += static_cast<double>(met + 1) * v;
            sum += v;
        } else {
            weighted += static_cast<double>(n) * v - sum;
            sum += v - slot;
        }
        slot = v;
        if (++met >= width) out[i] = weighted / weights;
    }
    return out;
}

Band Bollinger(const Series& close, int period, double width) {
    const Series d = ArrayMath::mul(ArrayMath::movStdDev(close, period), width);
    const Series m = ArrayMath::movAvg(close, period);
    return {ArrayMath::add(m, d), ArrayMath::selectGTZ(ArrayMath::sub(m, d), 0)};
}

Macd ComputeMacd(const Series& close) {
    const Series e26 = ArrayMath::expAvg(close, 2.0 / 27);
    const Series e12 = ArrayMath::expAvg(close, 2.0 / 13);
    Macd m;
    m.macd = ArrayMath::sub(e12, e26);
    m.signal = ArrayMath::expAvg(m.macd, 0.2);
    m.divergence = ArrayMath::sub(m.macd, m.signal);
    return m;
}

Stochastic Fast(const Series& high, const Series& low, const Series& close, int kPeriod,
                int dPeriod) {
    const Series lo = ArrayMath::movMin(low, kPeriod);
    const Series range = ArrayMath::sub(ArrayMath::movMax(high, kPeriod), lo);
    Stochastic s;
    s.k = ArrayMath::mul(ArrayMath::financeDiv(ArrayMath::sub(close, lo), range, 0.5), 100);
    s.d = ArrayMath::movAvg(s.k, dPeriod);
    return s;
}

Stochastic Slow(const Series& high, const Series& low, const Series& close, int kPeriod,
                int dPeriod) {
    Stochastic s = Fast(high, low, close, kPeriod, dPeriod);
    s.k = ArrayMath::movAvg(s.k, 3);
    s.d = ArrayMath::movAvg(s.k, dPeriod);
    return s;
}

} // namespace charts::Indicators
