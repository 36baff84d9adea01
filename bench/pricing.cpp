// Implied volatilities per second over a 200-strike currency option chain: the Newton search the
// market watch runs for every option row, and the bisection search of the calculators.
#include "services/GlobalHandler.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int kStrikes = 200;
constexpr double kSpot = 83.25;
constexpr double kFirstStrike = 78.25;
constexpr double kStrikeStep = 0.05;
constexpr double kRatePercent = 6.5;
constexpr double kYears = 30.0 / 365;
constexpr double kUnitsPerRupee = 10000000;

struct ChainRow {
    qint32 strike;
    double K;
    const char* type;
    double price;
};

// Out-of-the-money puts below the spot and calls above it, priced on a volatility smile.
std::vector<ChainRow> BuildChain() {
    std::vector<ChainRow> chain;
    for (int i = 0; i < kStrikes; ++i) {
        const double K = kFirstStrike + i * kStrikeStep;
        const qint32 strike = qint32(std::lround(K * kUnitsPerRupee));
        const double moneyness = std::log(K / kSpot);
        const double sigma = 0.06 + 4 * moneyness * moneyness;
        const char* type = K < kSpot ? "PE" : "CE";
        CGlobalHandler::GreekValues g;
        gHandler.OptionPriceAndGreeks(sigma, kRatePercent / 100, kSpot, strike, kYears, type, g);
        chain.push_back({strike, K, type, g.price});
    }
    return chain;
}

// The share of rows that found a volatility, so that a figure never hides failed searches.
void CountFound(benchmark::State& state, int found) {
    state.counters["found"] = double(found) / kStrikes;
}

void BM_NewtonChain(benchmark::State& state) {
    const std::vector<ChainRow> chain = BuildChain();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ChainRow& row : chain) {
            const double iv = gHandler.ImpliedVolatilityNewton(row.price, kRatePercent, kSpot,
                                                               row.strike, kYears, row.type);
            benchmark::DoNotOptimize(iv);
            found += iv > 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStrikes);
    CountFound(state, found);
}
BENCHMARK(BM_NewtonChain);

void BM_BisectionChain(benchmark::State& state) {
    const std::vector<ChainRow> chain = BuildChain();
    const double r = kRatePercent / 100;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ChainRow& row : chain) {
            const double iv =
                row.type[0] == 'P'
                    ? gHandler.ImpliedVolatilityPut(kSpot, row.K, r, kYears, row.price)
                    : gHandler.ImpliedVolatilityCall(kSpot, row.K, r, kYears, row.price);
            benchmark::DoNotOptimize(iv);
            found += iv > 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStrikes);
    CountFound(state, found);
}
BENCHMARK(BM_BisectionChain);

} // namespace

BENCHMARK_MAIN();
