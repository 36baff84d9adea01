#include "charts/ArrayMath.h"
#include "charts/Indicators.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace charts;

namespace {
constexpr double N = kNoValue;

void ExpectSeries(const Series& actual, const Series& expected, double tolerance = 1e-9) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == N)
            EXPECT_EQ(actual[i], N) << "point " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "point " << i;
    }
}
} // namespace

TEST(ArrayMath, FinanceDivisionGivesTheFillForZeroByZeroAndNoValueForXByZero) {
    ExpectSeries(ArrayMath::financeDiv({0, 3, 6, N, 1}, {0, 0, 3, 2, N}, 0.5), {0.5, N, 2, N, N});
    // The shorter of the two lengths.
    EXPECT_EQ(ArrayMath::financeDiv({1, 2, 3}, {1}, 0.5).size(), 1u);
}

TEST(ArrayMath, ElementOperationsPassNoValueThrough) {
    ExpectSeries(ArrayMath::delta({1, 3, N, 4, 2}, 1), {N, 2, N, N, -2});
    ExpectSeries(ArrayMath::abs({-1, N, 2}), {1, N, 2});
    ExpectSeries(ArrayMath::selectGTZ({-1, 0, N, 2}, 0), {0, 0, N, 2});
    ExpectSeries(ArrayMath::sub({5, N, 3}, {1, 1, N}), {4, N, N});
    ExpectSeries(ArrayMath::mul({2, N}, 3), {6, N});
}

TEST(ArrayMath, MovingWindowsSkipNoValueGaps) {
    // The window is the last n values met: the gap neither counts nor breaks the window.
    ExpectSeries(ArrayMath::movAvg({1, 2, N, N, 3, 4}, 3), {N, N, N, N, 2, 3});
    ExpectSeries(ArrayMath::movMax({1, 5, N, 2, 3, 1}, 2), {N, 5, N, 5, 3, 3});
    ExpectSeries(ArrayMath::movMin({1, 5, N, 2, 3, 1}, 2), {N, 1, N, 2, 2, 1});
    ExpectSeries(ArrayMath::movStdDev({2, 4, N, 4, 4}, 2), {N, 1, N, 0, 0});
    ExpectSeries(ArrayMath::expAvg({N, 10, 20, N, 30}, 0.5), {N, 10, 15, N, 22.5});
    // A window wider than the series gives nothing; a period of 0 too.
    ExpectSeries(ArrayMath::movAvg({1, 2}, 3), {N, N});
    ExpectSeries(ArrayMath::movAvg({1, 2}, 0), {N, N});
}

TEST(ArrayMath, RangeAndLastValueIgnoreNoValue) {
    double lo = 0, hi = 0;
    EXPECT_FALSE(ArrayMath::Range({N, N}, lo, hi));
    ASSERT_TRUE(ArrayMath::Range({N, 3, -1, N}, lo, hi));
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(ArrayMath::LastValueIndex({1, 2, N}), 1);
    EXPECT_EQ(ArrayMath::LastValueIndex({}), -1);
}

TEST(Indicators, FlatSeriesGivesRsi50FromTheFourteenthChange) {
    const Series flat(20, 7.25);
    const Series rsi = Indicators::Rsi(flat, 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(rsi[i], N) << i;
    for (int i = 14; i < 20; ++i)
        EXPECT_DOUBLE_EQ(rsi[i], 50) << i;
    // Fewer than 15 points: no value at all.
    for (double v : Indicators::Rsi(Series(14, 1.0), 14))
        EXPECT_EQ(v, N);
}

TEST(Indicators, RsiUsesWildersAverages) {
    // n = 2 over 1, 2, 4, 3, 5: changes 1, 2, -1, 2.
    // abs: avg(1,2)=1.5; then (1.5*1 + 1)/2 = 1.25; (1.25 + 2)/2 = 1.625.
    // gains: avg(1,2)=1.5; (1.5 + 0)/2 = 0.75; (0.75 + 2)/2 = 1.375.
    ExpectSeries(Indicators::Rsi({1, 2, 4, 3, 5}, 2), {N, N, 100, 60, 100 * 1.375 / 1.625});
    // A period below 1 counts as 1: each point is its own change, up 100 or down 0.
    ExpectSeries(Indicators::Rsi({1, 2, 1}, 0), {N, 100, 0});
}

TEST(Indicators, WeightedMovingAverageWeighsTheNewestMost) {
    ExpectSeries(Indicators::WeightedMovingAverage({1, 2, 3, 6}, 3), {N, N, 14.0 / 6, 26.0 / 6});
}

namespace {

// The moving averages summed afresh over each window of the last n values met: weight n for the
// newest down to 1 for the oldest (weighted), or 1 each (simple).
Series ArrayMathTestDirect(const Series& values, int n, bool weighted) {
    Series out(values.size(), N);
    Series met;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == N) continue;
        met.push_back(values[i]);
        if (n < 1 || met.size() < std::size_t(n)) continue;
        double sum = 0, weights = 0;
        for (int j = 0; j < n; ++j) {
            const double w = weighted ? n - j : 1;
            sum += w * met[met.size() - 1 - std::size_t(j)];
            weights += w;
        }
        out[i] = sum / weights;
    }
    return out;
}

} // namespace

TEST(Indicators, MovingAveragesInOnePassEqualTheSumsOverEachWindow) {
    // A walk of prices around 830 with gaps, long enough that a drift of the running sums shows.
    Series walk;
    double price = 830;
    for (int i = 0; i < 6000; ++i) {
        price += ((i * 7919) % 23 - 11) * 0.0137;
        walk.push_back(i % 97 == 5 || i % 211 == 7 ? N : price);
    }
    const Series small{1, 2, N, 3, 6, N, 4};
    const struct {
        const char* what;
        const Series& values;
        int n;
    } cases[] = {
        {"period 1", small, 1},
        {"period 2 over gaps", small, 2},
        {"period of every value", small, 5},
        {"period above the values", small, 6},
        {"period above the points", small, 8},
        {"a long walk, period 1,000", walk, 1000},
        {"a long walk, period 3", walk, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Series wma = Indicators::WeightedMovingAverage(c.values, c.n);
        const Series sma = ArrayMath::movAvg(c.values, c.n);
        const Series directW = ArrayMathTestDirect(c.values, c.n, true);
        const Series directS = ArrayMathTestDirect(c.values, c.n, false);
        ASSERT_EQ(wma.size(), c.values.size());
        ASSERT_EQ(sma.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            ASSERT_EQ(wma[i] == N, directW[i] == N) << "point " << i;
            ASSERT_EQ(sma[i] == N, directS[i] == N) << "point " << i;
            if (directW[i] != N) {
                ASSERT_NEAR(wma[i], directW[i], 1e-9 * std::fabs(directW[i])) << "point " << i;
            }
            if (directS[i] != N) {
                ASSERT_NEAR(sma[i], directS[i], 1e-9 * std::fabs(directS[i])) << "point " << i;
            }
        }
    }
    // A period below 2 leaves the values as they are; a period above the values gives none.
    EXPECT_EQ(Indicators::WeightedMovingAverage(small, 0), small);
    EXPECT_EQ(Indicators::WeightedMovingAverage(small, 1), small);
}

TEST(Indicators, BollingerBandAgainstHandValues) {
    // 10 points 1..10: mean 5.5, population deviation sqrt(8.25) = 2.8723; the 11th point 20
    // makes the window 2..11 with 20 in place of 11: mean 7.4, deviation sqrt(78.4 - 54.76)
    // = 4.8621.
    Series c;
    for (int i = 1; i <= 10; ++i)
        c.push_back(i);
    c.push_back(20);
    const Indicators::Band b = Indicators::Bollinger(c, 10, 2);
    EXPECT_EQ(b.upper[8], N);
    EXPECT_NEAR(b.upper[9], 11.2446, 1e-4);
    EXPECT_NEAR(b.lower[9], 0, 1e-12); // 5.5 - 5.7446 is below 0: the band stops at 0
    EXPECT_NEAR(b.upper[10], 17.1242, 1e-4);
    EXPECT_NEAR(b.lower[10], 0, 1e-12);
    const Indicators::Band tight = Indicators::Bollinger(Series(10, 100.0), 10, 2);
    EXPECT_DOUBLE_EQ(tight.upper[9], 100);
    EXPECT_DOUBLE_EQ(tight.lower[9], 100);
}

TEST(Indicators, MacdAgainstHandValues) {
    // Close 10 then 20: e12 = 10 + (2/13) x 10 = 11.5385, e26 = 10 + (2/27) x 10 = 10.7407,
    // macd 0.7977, signal 0 + 0.2 x 0.7977 = 0.1595, divergence 0.6382.
    const Indicators::Macd m = Indicators::ComputeMacd({10, 20, 20});
    EXPECT_NEAR(m.macd[0], 0, 1e-12);
    EXPECT_NEAR(m.macd[1], 0.7977, 1e-4);
    EXPECT_NEAR(m.signal[1], 0.1595, 1e-4);
    EXPECT_NEAR(m.divergence[1], 0.6382, 1e-4);
    // Third point: e12 = 11.5385 + (2/13)(8.4615) = 12.8402; e26 = 10.7407 + (2/27)(9.2593)
    // = 11.4266.
    EXPECT_NEAR(m.macd[2], 1.4136, 1e-4);
    EXPECT_NEAR(m.signal[2], 0.1595 + 0.2 * (1.4136 - 0.1595), 1e-4);
}

TEST(Indicators, StochasticsAgainstHandValues) {
    // k = 3, d = 2: at point 2 lo = 1, hi = 12, close 9 -> 72.7273; point 3 lo = 2, hi = 12,
    // close 12 -> 100; point 4 lo = 2, hi = 12, close 2 -> 0.
    const Series h{10, 11, 12, 12, 8};
    const Series l{1, 2, 3, 2, 2};
    const Series c{5, 6, 9, 12, 2};
    const Indicators::Stochastic f = Indicators::Fast(h, l, c, 3, 2);
    ExpectSeries(f.k, {N, N, 800.0 / 11, 100, 0}, 1e-4);
    ExpectSeries(f.d, {N, N, N, (800.0 / 11 + 100) / 2, 50}, 1e-4);
    // Slow: %K smoothed over 3 points, then %D over d.
    const Indicators::Stochastic s = Indicators::Slow(h, l, c, 3, 2);
    ExpectSeries(s.k, {N, N, N, N, (800.0 / 11 + 100 + 0) / 3}, 1e-4);
    EXPECT_EQ(s.d[4], N);
    // A zero range (high equals low over the window) gives 50.
    const Indicators::Stochastic flat =
        Indicators::Fast(Series(4, 5.0), Series(4, 5.0), Series(4, 5.0), 3, 2);
    ExpectSeries(flat.k, {N, N, 50, 50});
}
