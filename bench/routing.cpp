// Routing a received host message: the kinds of its code from the three tables, then the open
// windows of each kind from the window-kind table, as the network windows do per message.
#include "shell/RoutingTable.h"
#include "shell/WindowKindTable.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_KindsFor(benchmark::State& state) {
    TxRoutingTable table;
    table.Build();
    std::vector<std::int16_t> codes;
    for (const KindRoutes& route : kTxRoutes)
        codes.insert(codes.end(), route.codes);
    codes.push_back(9999); // a code routed nowhere
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.KindsFor(codes[i]));
        i = (i + 1) % codes.size();
    }
}
BENCHMARK(BM_KindsFor);

void BM_RouteToOpenWindows(benchmark::State& state) {
    TxRoutingTable table;
    table.Build();
    WindowKindTable windows;
    win::Final<win::CMsgTarget> w[6];
    for (auto& target : w)
        target.CreateHandle();
    for (int kind : {5, 12, 16, 24, 74})
        windows.Register(kind, &w[kind % 6]);
    windows.Register(5, &w[0]);
    int posted = 0;
    for (auto _ : state) {
        const auto kinds = table.KindsFor(7200); // market by price: the busiest broadcast
        for (int k = 0; k < kNumWindowKinds; ++k) {
            if (!kinds.test(k)) continue;
            const auto snap = windows.Windows(k);
            posted += snap.count;
        }
        benchmark::DoNotOptimize(posted);
    }
}
BENCHMARK(BM_RouteToOpenWindows);

} // namespace

BENCHMARK_MAIN();
