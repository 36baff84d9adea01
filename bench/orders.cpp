// Trade confirmations written as the host-response interpreter writes them, each its own
// committed transaction (begin, lock "w", read the order's current record, rewrite it as
// history, add the order's new state, add the trade, commit), on an individual database whose
// order table holds 100,000 open orders; the orders are taken in a fixed random order. A second
// benchmark writes order modifications the same way (read, supersede, add). Throughput is
// counted on the wall clock: a commit waits for its writes.

#include "bench/BenchOnce.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// A thousand when the tests run the benchmarks once.
const int kOrders = BenchOnce() ? 1000 : 100000;
constexpr int16_t kSlot = 1;
constexpr double kFirstOrder = 1100000000000001.0;

OrderTradeRecord Order(double number, int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = number;
    SetFieldText(r.cInstrumentName, i % 3 ? "FUTCUR" : "OPTCUR");
    char symbol[11];
    std::snprintf(symbol, sizeof symbol, "SYM%d", i % 40);
    SetFieldText(r.cSymbol, symbol);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1327674600 + (i % 12) * 2592000;
    r.lStrikePrice = i % 3 ? -1 : 700000000 + (i % 52) * 2500000;
    SetFieldText(r.cOptionType, i % 3 ? "XX" : (i % 2 ? "CE" : "PE"));
    r.iBuySell = int16_t(1 + i % 2);
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lVolume = 1000000;
    r.lTotalVolRemaining = 1000000;
    r.lPrice = (r.iBuySell == 1 ? -1 : 1) * (745000000 + i % 1000 * 25000);
    r.lEntryDateTime = 1326000000 + i;
    r.lLastModified = r.lEntryDateTime;
    return r;
}

// An individual database with 100,000 open orders, written once for all benchmarks.
struct Database {
    QTemporaryDir dir;

    Database() {
        // The database root on drive D of a drives root of its own.
        qputenv("ZOVA_DRIVES", dir.path().toLocal8Bit());
        const QString root = dir.filePath(QStringLiteral("D/ZOVACDDB-PLW"));
        QDir().mkpath(root + QStringLiteral("/User7"));
        QFile::copy(SourcePath("resources/db/") + DbFiles::kIndividualSchema,
                    root + QStringLiteral("/User7/User7.dbd"));
        SetThreadTasksLookup([] {
            thread_local DbThreadTasks tasks;
            return &tasks;
        });
        gLocalDB = new CLocalDB;
        if (gLocalDB->InitTransactionFileService(root.toLocal8Bit().constData()) != 0 ||
            gLocalDB->OpenDatabase("", "", 0, "User7", "s", "bench", "", kSlot, nullptr) != 0)
            std::abort();
        const DbTaskBlock& b = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", b.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kOrders; ++i) {
            const OrderTradeRecord r = Order(kFirstOrder + i, i);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, b.task, b.dbn) != zdb::kOkay) std::abort();
        }
        if (zdb::TrEnd(b.task) != zdb::kOkay) std::abort();
    }
};

Database& Db() {
    static Database db;
    return db;
}

void TradeConfirmations(benchmark::State& state) {
    Db();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    static int32_t fill = 0;
    const auto applyFill = [](OrderTradeRecord& order) {
        order.lTotalVolRemaining -= 1;
        order.iOrderTradeStatus = OrderKind::kPartlyTraded;
    };
    for (auto _ : state) {
        const int i = pick(random);
        OrderTradeRecord trade = Order(kFirstOrder + i, i);
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.lFillNumber = ++fill;
        trade.lActivityTime = 1326100000 + fill;
        trade.lFillQty = 1;
        if (gLocalDB->StoreTrade(trade, applyFill, kSlot) != 0) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TradeConfirmations)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Modifications(benchmark::State& state) {
    Db();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    for (auto _ : state) {
        const int i = pick(random);
        OrderTradeRecord modified = Order(kFirstOrder + i, i);
        modified.iOrderTradeStatus = OrderKind::kModified;
        modified.lPrice += modified.lPrice < 0 ? -25000 : 25000;
        if (gLocalDB->StoreOrderState(modified, kSlot) != 0) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Modifications)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
