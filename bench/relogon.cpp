// Memory at a relogon after a big day. A day of 26,000 orders and 62,000 fills (each order
// entered, then filled in parts as the confirmations store them: the order's current record
// takes its new state, the state it held becomes history, the trade is added) is stored in the
// individual database; the database is closed, and opened again as a relogon opens it (a key kept
// in memory is built from the stored records when it is first read), and the day's orders and
// trades are read as the order log and the trade log read them at their load.
//
// Reported per relogon: peak_mb, the process's resident high-water mark (VmHWM, reset before
// the relogon) and base_mb what it held before it; open_mb the high-water mark once the database
// is open, before the logs read; anon_mb and file_mb the resident memory after the relogon that is
// the process's own (heap, keys) and the file pages mapped (the database read through its
// mapping). The figure to judge by is peak_mb, under 300.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kOrders = BenchOnce() ? 500 : 26000;
const int kFills = BenchOnce() ? 1200 : 62000;
constexpr int16_t kSlot = 1;
constexpr const char* kUser = "User7";

OrderTradeRecord Order(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = 1100000000000001.0 + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    char symbol[11];
    BenchSymbol(i % 200, symbol);
    SetFieldText(r.cSymbol, symbol);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1326000000;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + i % 2);
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lTotalVolRemaining = 100;
    r.lPrice = 745000000 + (i % 100) * 25000;
    r.lLastModified = r.lActivityTime = 1326000000 + i;
    SetFieldText(r.cBrokerId, "M0001");
    SetFieldText(r.cAccountNumber, "ACC1");
    r.iTraderNum = 7;
    r.iUsrBranchNo = 3;
    r.cOpenClose = 'O';
    r.cOrderType = '0';
    return r;
}

// The process's memory in kB, from /proc/self/status.
struct Memory {
    long hwm = 0, rss = 0, anon = 0, file = 0;
};

Memory ReadMemory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        char name[32];
        long value = 0;
        if (std::sscanf(line.c_str(), "%31s %ld", name, &value) != 2) continue;
        for (const auto& [field, to] : {std::pair{"VmHWM:", &m.hwm}, {"VmRSS:", &m.rss},
                                        {"RssAnon:", &m.anon}, {"RssFile:", &m.file}})
            if (std::strcmp(name, field) == 0) *to = value;
    }
    return m;
}

// Sets the high-water mark back to what is resident now.
void ResetHighWater() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Day {
    BenchDatabases dbs{kUser};

    Day() {
        for (int i = 0; i < kOrders; ++i)
            if (gLocalDB->StoreOrderState(Order(i), kSlot) != 0) std::abort();
        for (int f = 0; f < kFills; ++f) {
            const int i = int(int64_t(f) * 7919 % kOrders);
            OrderTradeRecord trade = Order(i);
            trade.iOrderTradeStatus = OrderKind::kTrade;
            trade.iLatestStatus = LatestStatus::kTrade;
            trade.lFillNumber = f + 1;
            trade.lActivityTime = 1326100000 + f;
            trade.lFillQty = 1;
            trade.lFillPrice = trade.lPrice;
            const auto fill = [](OrderTradeRecord& order) {
                order.lTotalVolRemaining -= 1;
                order.iOrderTradeStatus = OrderKind::kPartlyTraded;
            };
            if (gLocalDB->StoreTrade(trade, fill, kSlot) != 0) std::abort();
        }
    }
};

void Relogon(benchmark::State& state) {
    static Day day;
    Memory base, open, after;
    long peak = 0;
    std::vector<OrderTradeRecord> orders, trades;
    for (auto _ : state) {
        state.PauseTiming();
        orders = {};
        trades = {};
        if (gLocalDB->CloseDatabase(kSlot, nullptr) != 0) std::abort();
        malloc_trim(0);
        ResetHighWater();
        base = ReadMemory();
        state.ResumeTiming();
        if (gLocalDB->OpenDatabase("", "", 0, kUser, "s", "benchU", "", kSlot, nullptr) != 0)
            state.SkipWithError("the database not opened again");
        open = ReadMemory();
        gLocalDB->GetDisplayRecordsForOutOrdVList(orders);
        gLocalDB->GetDisplayRecordsForPrvTrdVList(trades);
        after = ReadMemory();
        if (orders.empty() || trades.empty())
            state.SkipWithError("the day's orders or trades not read");
        peak = std::max(peak, after.hwm);
    }
    state.counters["peak_mb"] = double(peak) / 1024;
    state.counters["base_mb"] = double(base.rss) / 1024;
    state.counters["open_mb"] = double(open.hwm) / 1024;
    state.counters["anon_mb"] = double(after.anon) / 1024;
    state.counters["file_mb"] = double(after.file) / 1024;
}
BENCHMARK(Relogon)->Iterations(FixedCount(3))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
