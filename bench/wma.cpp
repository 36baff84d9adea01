// The weighted moving average of a chart's closing prices: the chart's one pass (Indicators::
// WeightedMovingAverage) over 2,500 and 10,000 prices with a period of 1,000, beside a bare
// reference that sums each window afresh, the newest price weighing n down to 1 for the oldest.
// Each checks what it gives against the other's figures, computed once before the timing.

#include "bench/BenchOnce.h"
#include "charts/Indicators.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

namespace {

using charts::Series;

constexpr int kPeriod = 1000;

// A walk of prices around 830.00 a tick apart.
Series WmaBenchPrices(int points) {
    Series prices;
    double price = 830;
    for (int i = 0; i < points; ++i) {
        price += ((i * 7919) % 23 - 11) * 0.0025;
        prices.push_back(price);
    }
    return prices;
}

// The direct weighted sum over each window of n prices.
Series WmaBenchDirect(const Series& prices, int n) {
    Series out(prices.size(), charts::kNoValue);
    const double weights = double(n) * (n + 1) / 2;
    for (std::size_t i = std::size_t(n) - 1; i < prices.size(); ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += double(n - j) * prices[i - std::size_t(j)];
        out[i] = sum / weights;
    }
    return out;
}

bool WmaBenchSame(const Series& a, const Series& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool none = !charts::IsValue(a[i]);
        if (none != !charts::IsValue(b[i]) ||
            (!none && std::fabs(a[i] - b[i]) > 1e-9 * std::fabs(b[i])))
            return false;
    }
    return true;
}

// The prices and the reference's figures of one size, made once.
const std::pair<Series, Series>& WmaBenchData(int points) {
    static std::map<int, std::pair<Series, Series>> data;
    auto it = data.find(points);
    if (it == data.end()) {
        Series prices = WmaBenchPrices(points);
        Series expected = WmaBenchDirect(prices, kPeriod);
        it = data.emplace(points, std::make_pair(std::move(prices), std::move(expected))).first;
    }
    return it->second;
}

void BM_ChartWeightedMovingAverage(benchmark::State& state) {
    const auto& [prices, expected] = WmaBenchData(int(state.range(0)));
    Series wma;
    for (auto _ : state) {
        wma = charts::Indicators::WeightedMovingAverage(prices, kPeriod);
        benchmark::DoNotOptimize(wma.data());
    }
    if (!WmaBenchSame(wma, expected))
        state.SkipWithError("the average differs from the weighted sums");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareWeightedSums(benchmark::State& state) {
    const auto& [prices, expected] = WmaBenchData(int(state.range(0)));
    Series wma;
    for (auto _ : state) {
        wma = WmaBenchDirect(prices, kPeriod);
        benchmark::DoNotOptimize(wma.data());
    }
    // The reference's own figures, checked against the chart's one pass as well.
    if (!WmaBenchSame(wma, expected) ||
        !WmaBenchSame(wma, charts::Indicators::WeightedMovingAverage(prices, kPeriod)))
        state.SkipWithError("the weighted sums differ from the average");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ChartWeightedMovingAverage)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWeightedSums)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(50));

BENCHMARK_MAIN();
