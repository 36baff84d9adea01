// A burst of trade confirmations into the records: each confirmation is formatted and stored as
// the message area does it (duplicate check, one committed transaction with the order's new state
// and the trade, the traded totals, the two lines), the orders taken in a fixed random order.
// Throughput is counted on the wall clock: a commit waits for its writes.

#include "bench/BenchDatabases.h"
#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "tests/responses/TradeStorm.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kOrders = 10000;
constexpr int16_t kSlot = 1;

void BM_TradeConfirmationBurst(benchmark::State& state) {
    static BenchDatabases databases("User7");
    static const bool filled = [] {
        for (int i = 1; i <= kOrders; ++i) {
            OrderTradeRecord r = TradeStorm::Entered(i);
            r.lVolume = r.lTotalVolRemaining = 1000000000; // room for every fill of the run
            if (gLocalDB->StoreOrderState(r, kSlot) != 0) std::abort();
        }
        return true;
    }();
    (void)filled;
    CHostTransaction host;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, kOrders);
    static int32_t fillNumber = 0;
    for (auto _ : state) {
        MessageRecord record{};
        const TradeMessage fill = TradeStorm::Fill(pick(random), ++fillNumber, 1);
        QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
        if (host.Format(HostTxOp::FormatTradeConfirmation, message, record, {}) != 1 ||
            record.lineCount != 2)
            state.SkipWithError("a trade was not stored");
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TradeConfirmationBurst)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
