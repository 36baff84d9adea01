// Routing a received host message: the kinds of its code from the three tables, then the open
// windows of each kind from the window-kind table, as the network windows do per message.
//
// Beside each, the bare reference doing the same work: the declared routes put once into one
// sorted array of (code, kinds) searched by code, and the open windows' handles of each kind
// in a plain array under one lock, copied for each kind the message goes to. The bare answers
// the same kinds for every code (checked before the run) and reaches the same windows.
#include "shell/RoutingTable.h"
#include "shell/WindowKindTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace {

using Kinds = TxRoutingTable::KindSet;

// The routed codes and a code routed nowhere.
std::vector<std::int16_t> RoutedCodes() {
    std::vector<std::int16_t> codes;
    for (const KindRoutes& route : kTxRoutes)
        codes.insert(codes.end(), route.codes);
    codes.push_back(9999);
    return codes;
}

// The window kinds of a busy session and the windows of each.
constexpr int kOpenKinds[] = {5, 12, 16, 24, 74};

void BM_KindsFor(benchmark::State& state) {
    TxRoutingTable table;
    table.Build();
    const std::vector<std::int16_t> codes = RoutedCodes();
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
    for (int kind : kOpenKinds)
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
    if (posted != 6 * int(state.iterations())) state.SkipWithError("routed elsewhere");
}
BENCHMARK(BM_RouteToOpenWindows);

// --- the bare reference ---

// One sorted array of every routed code with its kinds.
class BareRoutes {
public:
    BareRoutes() {
        for (const KindRoutes& route : kTxRoutes)
            for (const std::int16_t code : route.codes) {
                auto at = std::lower_bound(m_entries.begin(), m_entries.end(), code, Before);
                if (at == m_entries.end() || at->first != code)
                    at = m_entries.insert(at, {code, Kinds()});
                at->second.set(std::size_t(route.kind));
            }
    }
    Kinds KindsFor(std::int16_t code) const {
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), code, Before);
        return at != m_entries.end() && at->first == code ? at->second : Kinds();
    }

private:
    static bool Before(const std::pair<std::int16_t, Kinds>& e, std::int16_t code) {
        return e.first < code;
    }
    std::vector<std::pair<std::int16_t, Kinds>> m_entries;
};

// The open windows' handles of each kind, under one lock.
class BareWindows {
public:
    void Add(int kind, win::HWND hwnd) {
        std::lock_guard guard(m_lock);
        m_handles[std::size_t(kind)].push_back(hwnd);
    }
    // The handles of the windows of each kind in `kinds`, copied out; their number.
    int Copy(const Kinds& kinds, std::vector<win::HWND>& out) const {
        out.clear();
        std::lock_guard guard(m_lock);
        for (int k = 0; k < kNumWindowKinds; ++k)
            if (kinds.test(std::size_t(k)))
                out.insert(out.end(), m_handles[std::size_t(k)].begin(),
                           m_handles[std::size_t(k)].end());
        return int(out.size());
    }

private:
    mutable std::mutex m_lock;
    std::array<std::vector<win::HWND>, kNumWindowKinds> m_handles;
};

// Whether the bare routes give the program's kinds for every code.
bool SameKinds(const BareRoutes& bare) {
    TxRoutingTable table;
    table.Build();
    for (const std::int16_t code : RoutedCodes())
        if (bare.KindsFor(code) != table.KindsFor(code)) return false;
    return true;
}

void BM_BareKindsFor(benchmark::State& state) {
    const BareRoutes routes;
    if (!SameKinds(routes)) {
        state.SkipWithError("the bare routes differ");
        return;
    }
    const std::vector<std::int16_t> codes = RoutedCodes();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(routes.KindsFor(codes[i]));
        i = (i + 1) % codes.size();
    }
}
BENCHMARK(BM_BareKindsFor);

void BM_BareRouteToOpenWindows(benchmark::State& state) {
    const BareRoutes routes;
    BareWindows windows;
    win::Final<win::CMsgTarget> w[6];
    for (auto& target : w)
        target.CreateHandle();
    for (int kind : kOpenKinds)
        windows.Add(kind, w[kind % 6].GetSafeHwnd());
    windows.Add(5, w[0].GetSafeHwnd());
    std::vector<win::HWND> handles;
    handles.reserve(WindowKindTable::kMaxInstances * std::size(kOpenKinds));
    int posted = 0;
    for (auto _ : state) {
        posted += windows.Copy(routes.KindsFor(7200), handles);
        benchmark::DoNotOptimize(handles.data());
    }
    if (posted != 6 * int(state.iterations())) state.SkipWithError("routed elsewhere");
}
BENCHMARK(BM_BareRouteToOpenWindows);

} // namespace

BENCHMARK_MAIN();
