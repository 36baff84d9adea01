// The order log on the offscreen platform: the load of 10,000 and of 100,000 stored open orders
// (read from the local database, a row made for each and put in the book, the display sorted
// latest first), whose cost should grow with the orders and no faster, 2,000 live confirmations
// applied to the open log of 10,000 (1,000 new orders confirmed, 2073, then a trade on each that
// leaves nothing open, 2222), and a burst of 200 modifications (2074) of open orders with 1,000
// and with 10,000 orders open, whose cost per modification should not grow with the log. Beside
// them, the bare reference: the same stored records read by
// CLocalDB::GetDisplayRecordsForOutOrdVList alone, at both sizes.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordTypes.h"
#include "orderbook/VListWnd.h"
#include "platform/db/DbEngine.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const int kOrders = BenchOnce() ? 500 : 10000;
// The larger log's load: ten times the orders.
const int kManyOrders = 10 * kOrders;
constexpr int kLive = 1000; // confirmations of each code per iteration
constexpr int16_t kSlot = 1;
constexpr double kFirstOrder = 1100000000000001.0;
constexpr int32_t kFirstEntry = 1326000000;

// The entry time of the i-th order: out of number order within each run of kOrders orders, so
// that the load's sort has work to do; the first n orders, n a multiple of kOrders, take the n
// times from kFirstEntry on.
int32_t EntryTime(int i) {
    return kFirstEntry + i / kOrders * kOrders + int32_t(int64_t(i) * 7919 % kOrders);
}

OrderTradeRecord Order(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = kFirstOrder + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1454077800;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + i % 2);
    r.iProClient = 1;
    r.iBookType = 1;
    r.lTotalVolRemaining = 1 + i % 7;
    r.lPrice = r.iBuySell == 1 ? -745000000 : 745025000;
    r.lEntryDateTime = EntryTime(i);
    SetFieldText(r.cAccountNumber, "C001");
    return r;
}

template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

QByteArray Confirmation(double number, int32_t entry, int16_t code = TransCode::OrderConfirmed,
                        int32_t remaining = 10) {
    OrderMessage m{};
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    Put(m.contract.instrument, "FUTCUR");
    Put(m.contract.symbol, "USDINR");
    m.contract.expiry = ToWire(int32_t(1454077800));
    m.contract.strike = ToWire(int32_t(-1));
    Put(m.contract.optionType, "XX");
    m.dOrderNumber = ToWire(number);
    Put(m.cAccount, "C001");
    m.iBookType = ToWire(int16_t(1));
    m.iBuySell = ToWire(int16_t(1));
    m.lTotalVolRemaining = ToWire(remaining);
    m.lPrice = ToWire(int32_t(745000000));
    m.lEntryDateTime = ToWire(entry);
    m.iProClient = ToWire(int16_t(1));
    return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
}

QByteArray FullFill(double number) {
    TradeMessage m{};
    m.header.transCode = TransCode::TradeConfirmed;
    m.header.length = int16_t(sizeof m);
    m.dOrderNumber = ToWire(number);
    Put(m.cBrokerId, "M0001");
    m.iBuySell = ToWire(int16_t(1));
    m.lTotalVolRemaining = 0;
    m.cBookType = '1';
    return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
}

struct Stage {
    BenchDatabases dbs{"User7"};
    std::unique_ptr<win::Final<COutstandingVListWnd>> log;
    int stored = 0;

    Stage() {
        gHandler.AddContractDecimals(1001, "USDINR", 4);
        std::strcpy(gApp.m_Sessions[kMarketCD].m_szMemberId, "M0001");
        log = std::make_unique<win::Final<COutstandingVListWnd>>();
        log->resize(512, 190);
    }
    // Stores open orders until `count` are; false when more are stored already.
    bool StoreOrders(int count) {
        if (stored > count) return false;
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (; stored < count; ++stored) {
            const OrderTradeRecord r = Order(stored);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        return true;
    }
};

// A burst of modifications of open orders spread over the log, each leaving a new quantity;
// the argument is the number of orders open. Registered first, so that the smaller log is
// stored before the larger one (run alone, each stores what it needs).
void Modifications(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    const int open = int(state.range(0));
    if (!stage.StoreOrders(open)) {
        state.SkipWithError("more orders stored than asked for");
        return;
    }
    constexpr int kBurst = 200;
    auto log = std::make_unique<win::Final<COutstandingVListWnd>>();
    log->resize(512, 190);
    log->Load();
    std::vector<QByteArray> bursts[2];
    std::vector<double> numbers;
    for (int k = 0; k < kBurst; ++k) {
        const int i = int((int64_t(k) * 7919) % open);
        numbers.push_back(kFirstOrder + i);
        const int32_t entry = EntryTime(i);
        for (int b = 0; b < 2; ++b)
            bursts[b].push_back(
                Confirmation(numbers.back(), entry, TransCode::OrderModified, int32_t(20 + b)));
    }
    int turn = 0;
    for (auto _ : state) {
        for (const QByteArray& m : bursts[turn])
            log->TakeHostMessage(m);
        state.PauseTiming();
        const QString quantity = QString::number(20 + turn);
        for (const double number : numbers)
            if (log->Book()->Lookup(number)->Quantity != quantity) {
                state.SkipWithError("a modification not applied");
                break;
            }
        if (int(log->Display().size()) != open) state.SkipWithError("wrong display");
        turn = 1 - turn;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(Modifications)->Arg(kOrders / 10)->Arg(kOrders)->Unit(benchmark::kMicrosecond);

// The load of a log of as many stored open orders as the argument.
void LoadOrderLog(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    const int orders = int(state.range(0));
    if (!stage.StoreOrders(orders)) {
        state.SkipWithError("more orders stored than asked for");
        return;
    }
    for (auto _ : state) {
        stage.log->Load();
        const auto& shown = stage.log->Display();
        if (int(shown.size()) != orders || shown.front()->EntryTime != kFirstEntry + orders - 1 ||
            shown.back()->EntryTime != kFirstEntry)
            state.SkipWithError("wrong load");
    }
    state.SetItemsProcessed(state.iterations() * orders);
}

void LiveConfirmations(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    if (!stage.StoreOrders(kOrders)) std::abort();
    stage.log->Load();
    double next = kFirstOrder + kOrders;
    int32_t entry = kFirstEntry + kOrders;
    std::vector<QByteArray> confirmations, fills;
    for (auto _ : state) {
        state.PauseTiming();
        confirmations.clear();
        fills.clear();
        const double first = next;
        for (int i = 0; i < kLive; ++i) {
            confirmations.push_back(Confirmation(next + i, entry + i));
            fills.push_back(FullFill(next + i));
        }
        next += kLive;
        entry += kLive;
        const std::size_t before = stage.log->Book()->Count();
        state.ResumeTiming();
        for (const QByteArray& m : confirmations)
            stage.log->TakeHostMessage(m);
        for (const QByteArray& m : fills)
            stage.log->TakeHostMessage(m);
        const OrderLogRow* last = stage.log->Book()->Lookup(next - 1);
        if (stage.log->Book()->Count() != before + kLive || !last || !last->Hidden ||
            stage.log->Display().front() != last || !stage.log->Book()->Lookup(first)->Hidden)
            state.SkipWithError("wrong live update");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kLive);
}
// The bare reference: the same stored records read alone.
void BareGetDisplayRecords(benchmark::State& state) {
    const int orders = int(state.range(0));
    if (!SharedFixture<Stage>().StoreOrders(orders)) {
        state.SkipWithError("more orders stored than asked for");
        return;
    }
    std::vector<OrderTradeRecord> records;
    for (auto _ : state) {
        records.clear();
        gLocalDB->GetDisplayRecordsForOutOrdVList(records);
        if (int(records.size()) != orders || records.front().dOrderNumber != kFirstOrder)
            state.SkipWithError("wrong records");
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * orders);
}

// The smaller log's figures first: the orders stored only grow.
BENCHMARK(LoadOrderLog)->Arg(kOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(BareGetDisplayRecords)->Arg(kOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveConfirmations)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOrderLog)->Arg(kManyOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(BareGetDisplayRecords)->Arg(kManyOrders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
