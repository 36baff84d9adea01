// A burst of trade confirmations into the records: each confirmation is formatted and stored as
// the message area does it (duplicate check, one committed transaction with the order's new state
// and the trade, the traded totals, the two lines), the orders taken in a fixed random order.
// Throughput is counted on the wall clock: a commit waits for its writes.

#include "bench/BenchDatabases.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordText.h"
#include "responses/HostTransaction.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kOrders = 10000;
constexpr int16_t kSlot = 1;

OrderTradeRecord Order(int number) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.dOrderNumber = number;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + number % 2);
    r.iBookType = 1;
    r.lVolume = 1000000000;
    r.lTotalVolRemaining = 1000000000;
    return r;
}

TradeMessage Fill(int order, int32_t fillNumber) {
    TradeMessage m{};
    m.header.transCode = 2222;
    m.header.length = int16_t(sizeof m);
    m.dOrderNumber = ToWire(double(order));
    std::memcpy(m.cBrokerId, "M0001", 5);
    std::memcpy(m.cAccount, "M0001     ", 10);
    m.iBuySell = ToWire(int16_t(1 + order % 2));
    m.lFillNumber = ToWire(fillNumber);
    m.lFillQty = ToWire(int32_t(1));
    m.lFillPrice = ToWire(int32_t(745000000));
    m.lTradeTime = ToWire(int32_t(86400 + fillNumber % 20000));
    m.lToken = ToWire(int32_t(1001));
    std::memcpy(m.contract.instrument, "FUTCUR", 6);
    std::memcpy(m.contract.symbol, "USDINR    ", 10);
    m.contract.strike = ToWire(int32_t(-1));
    std::memcpy(m.contract.optionType, "XX", 2);
    m.cOpenClose = 'O';
    m.cBookType = '1';
    std::memcpy(m.cParticipant, "M0001       ", 12);
    return m;
}

void BM_TradeConfirmationBurst(benchmark::State& state) {
    static BenchDatabases databases("User7");
    static const bool filled = [] {
        for (int i = 1; i <= kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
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
        const TradeMessage fill = Fill(pick(random), ++fillNumber);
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
