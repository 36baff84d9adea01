// Trade confirmations written as the host-response interpreter writes them, each its own
// committed transaction (begin, lock "w", read the order's current record, rewrite it as
// history, add the order's new state, add the trade, commit), on an individual database whose
// order table holds 100,000 open orders; the orders are taken in a fixed random order. A second
// benchmark writes order modifications the same way (read, supersede, add). Throughput is
// counted on the wall clock: a commit waits for its writes.
//
// Beside each, the bare reference doing the same work straight on SQLite in the same run: the
// same 100,000 orders in a table of the individual database's layout, indexes and connection
// settings, the keys the schema keeps in memory held in the program's container of them,
// the log copied back on a thread of its own as the program's checkpointer does; each write one
// transaction that reads the order's current record by its key, rewrites it as history and adds
// the new state (and the trade). The same orders are taken in the same order. Both check what
// they stored at the end: every order has one current state, with the volume left that its
// fills and modifications give it, and every trade is there.

#include "bench/BareConfirmations.h"
#include "bench/BenchOnce.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <sqlite3.h>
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

// What a run has given each order (its volume left) and the trades written, for the check.
struct Written {
    std::vector<int32_t> remaining = std::vector<int32_t>(size_t(kOrders), 1000000);
    int64_t trades = 0;
};

// An individual database with 100,000 open orders, written once for all benchmarks.
struct Database {
    Written written;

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
        // The fill copied back before the timed writes, so that none of them waits for it (the
        // bare reference does the same with its own).
        for (const QString& file :
             QDir(root + QStringLiteral("/User7")).entryList({QStringLiteral("*.db")})) {
            sqlite3* db = nullptr;
            const QByteArray path = (root + QStringLiteral("/User7/") + file).toLocal8Bit();
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                    SQLITE_OK ||
                sqlite3_busy_timeout(db, 60000) != SQLITE_OK ||
                sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) !=
                    SQLITE_OK)
                std::abort();
            sqlite3_close(db);
        }
    }
};

Database& Db() {
    static Database db;
    return db;
}

// Every order has one current state with the volume left it was given, and the trades are there.
bool ProgramStoredAll(const Written& written) {
    const DbTaskBlock& b = CurrentThreadTasks()->blocks[2 + kSlot];
    for (int i = 0; i < kOrders; ++i) {
        OrderTradeRecord current{};
        const OrderTradeIndexB key = CurrentOrderKey(kFirstOrder + i);
        if (gLocalDB->GetOrdTrdByIndexB(&key, &current, kSlot) != 0 ||
            current.lTotalVolRemaining != written.remaining[size_t(i)])
            return false;
    }
    int64_t trades = 0;
    OrderTradeRecord r{};
    for (int rc = zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn); rc == zdb::kOkay;
         rc = zdb::RecNext(IdvRec::ORDER_TRADE, b.task, b.dbn)) {
        if (zdb::RecRead(&r, b.task, b.dbn) != zdb::kOkay) return false;
        trades += r.iLatestStatus == LatestStatus::kTrade;
    }
    return trades == written.trades;
}

void TradeConfirmations(benchmark::State& state) {
    Database& db = Db();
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
        --db.written.remaining[size_t(i)];
        ++db.written.trades;
    }
    state.SetItemsProcessed(state.iterations());
    if (!ProgramStoredAll(db.written)) state.SkipWithError("the program stored something else");
}
BENCHMARK(TradeConfirmations)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Modifications(benchmark::State& state) {
    Database& db = Db();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    for (auto _ : state) {
        const int i = pick(random);
        OrderTradeRecord modified = Order(kFirstOrder + i, i);
        modified.iOrderTradeStatus = OrderKind::kModified;
        modified.lPrice += modified.lPrice < 0 ? -25000 : 25000;
        if (gLocalDB->StoreOrderState(modified, kSlot) != 0) state.SkipWithError("write failed");
        db.written.remaining[size_t(i)] = modified.lTotalVolRemaining;
    }
    state.SetItemsProcessed(state.iterations());
    if (!ProgramStoredAll(db.written)) state.SkipWithError("the program stored something else");
}
BENCHMARK(Modifications)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- the bare reference ---

// The i-th order (from 1) of the bare table: the program's (i - 1)-th.
OrderTradeRecord BareOrder(int i) {
    return Order(kFirstOrder + i - 1, i - 1);
}

struct BareDatabase {
    confirmbench::BareConfirmationStore store{kOrders, BareOrder};
    Written written;

    bool StoredAll() {
        std::vector<int> currents(size_t(kOrders), 0);
        int64_t trades = 0;
        bool sound = true;
        store.ForEachOrderRecord([&](const OrderTradeRecord& r) {
            const auto i = size_t(r.dOrderNumber - kFirstOrder);
            trades += r.iLatestStatus == LatestStatus::kTrade;
            if (r.iLatestStatus != LatestStatus::kCurrent) return;
            ++currents[i];
            sound = sound && r.lTotalVolRemaining == written.remaining[i];
        });
        for (const int n : currents)
            sound = sound && n == 1;
        return sound && trades == written.trades;
    }
};

BareDatabase& Bare() {
    static BareDatabase bare;
    return bare;
}

void BareTradeConfirmations(benchmark::State& state) {
    BareDatabase& bare = Bare();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    static int32_t fill = 0;
    for (auto _ : state) {
        const int i = pick(random);
        OrderTradeRecord trade = Order(kFirstOrder + i, i);
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.lFillNumber = ++fill;
        trade.lActivityTime = 1326100000 + fill;
        trade.lFillQty = 1;
        bare.store.Exec("BEGIN IMMEDIATE");
        bare.store.Supersede(trade.dOrderNumber, [](OrderTradeRecord& next) {
            next.lTotalVolRemaining -= 1;
            next.iOrderTradeStatus = OrderKind::kPartlyTraded;
        });
        trade.iLatestStatus = LatestStatus::kTrade;
        bare.store.Add(trade);
        bare.store.Exec("COMMIT");
        --bare.written.remaining[size_t(i)];
        ++bare.written.trades;
    }
    state.SetItemsProcessed(state.iterations());
    if (!bare.StoredAll()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareTradeConfirmations)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BareModifications(benchmark::State& state) {
    BareDatabase& bare = Bare();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    for (auto _ : state) {
        const int i = pick(random);
        OrderTradeRecord modified = Order(kFirstOrder + i, i);
        modified.iOrderTradeStatus = OrderKind::kModified;
        modified.lPrice += modified.lPrice < 0 ? -25000 : 25000;
        bare.store.Exec("BEGIN IMMEDIATE");
        bare.store.Supersede(modified.dOrderNumber,
                             [&](OrderTradeRecord& next) { next = modified; });
        bare.store.Exec("COMMIT");
        bare.written.remaining[size_t(i)] = modified.lTotalVolRemaining;
    }
    state.SetItemsProcessed(state.iterations());
    if (!bare.StoredAll()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareModifications)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
