#pragma once

// The tests run every benchmark once (ZOVA_BENCH_ONCE set), to catch one that fails or crashes:
// there a benchmark's fixed number of iterations, or of seconds, drops to one, and a benchmark
// whose data takes long to build may take less.

#include <cstdint>
#include <cstdlib>

inline bool BenchOnce() {
    return std::getenv("ZOVA_BENCH_ONCE") != nullptr;
}

inline int64_t FixedCount(int64_t count) {
    return BenchOnce() ? 1 : count;
}

// A benchmark's least run time in seconds (its MinTime): under the tests, one iteration.
inline double MinSeconds(double seconds) {
    return BenchOnce() ? 1e-9 : seconds;
}
