// Price texts as the lists write them, one in every row they make: 1,000 prices of a page of
// orders and trades (buying prices stored negated among them) at four decimals, through
// CGlobalHandler::FormatPrice. Beside it, in the same run, the bare reference doing the same
// work straight: each text written by the formatter with the width and decimals given to it,
// into a byte array of its own. Both check every text against the texts made once beforehand.

#include "services/GlobalHandler.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPriceTextCount = 1000;
constexpr int kPriceTextDecimals = 4;

std::vector<double> PriceTextValues() {
    std::vector<double> values;
    for (int i = 0; i < kPriceTextCount; ++i) {
        const double price = 745000000.0 + (i % 400) * 25000;
        values.push_back(i % 2 ? -price : price);
    }
    return values;
}

std::vector<QByteArray> PriceTextExpected(const std::vector<double>& values) {
    std::vector<QByteArray> texts;
    for (const double v : values) {
        char text[64];
        std::snprintf(text, sizeof text, "%3.4f", v / 10000000);
        texts.emplace_back(text);
    }
    return texts;
}

void BM_FormatPrice(benchmark::State& state) {
    const std::vector<double> values = PriceTextValues();
    const std::vector<QByteArray> expected = PriceTextExpected(values);
    std::vector<QByteArray> texts(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i)
            gHandler.FormatPrice(values[i], texts[i], kPriceTextDecimals, 1);
        benchmark::DoNotOptimize(texts.data());
    }
    if (texts != expected) state.SkipWithError("a price text differs");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPriceTextCount);
}
BENCHMARK(BM_FormatPrice);

void BM_BareFormatPrice(benchmark::State& state) {
    const std::vector<double> values = PriceTextValues();
    const std::vector<QByteArray> expected = PriceTextExpected(values);
    std::vector<QByteArray> texts(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            char text[64];
            const int length =
                std::snprintf(text, sizeof text, "%3.*f", kPriceTextDecimals, values[i] / 10000000);
            texts[i] = QByteArray(text, length);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    if (texts != expected) state.SkipWithError("a price text differs");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPriceTextCount);
}
BENCHMARK(BM_BareFormatPrice);

} // namespace

BENCHMARK_MAIN();
