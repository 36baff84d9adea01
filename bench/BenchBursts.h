#pragma once

// Paging benchmarks that store a burst of writes between two pages: each registered with bursts
// of the sizes given, fewer pages the longer the burst, the program's figure beside its
// reference's; the page is timed by hand (UseManualTime), the writes are not.

#include "bench/BenchOnce.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

// The writes of the burst of a run; fewer when the tests run the benchmarks once.
inline int64_t BurstWrites(const benchmark::State& state) {
    return BenchOnce() ? std::min<int64_t>(state.range(0), 300) : state.range(0);
}

using BurstBenchmark = void (*)(benchmark::State&);

// Registers `program` and `reference` for each (burst, pages) of `bursts`; true.
inline bool RegisterBursts(const char* programName, BurstBenchmark program,
                           const char* referenceName, BurstBenchmark reference,
                           std::initializer_list<std::pair<int, int>> bursts) {
    for (const auto& [burst, pages] : bursts)
        for (const auto& [name, run] : {std::pair{programName, program}, {referenceName, reference}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(burst)
                ->Iterations(FixedCount(pages))
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    return true;
}
