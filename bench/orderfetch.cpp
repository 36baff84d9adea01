// Fetching an order for a modification by its number, as the order window's first Enter does:
// the regular book's current record of the order read from an individual database of 100,000
// open orders and the entry filled from it. Beside it the bare reference: the same record read
// by the same key from a bare SQLite table laid out as the local database lays it out (the keys
// its schema keeps in memory held in ordered sets, not in the file).

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A thousand when the tests run the benchmarks once.
const int kOrders = BenchOnce() ? 1000 : 100000;
constexpr int16_t kSlot = 1;
constexpr double kFirstOrder = 1100000000000001.0;

OrderTradeRecord Order(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = kFirstOrder + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1327674600 + (i % 12) * 2592000;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    SetFieldText(r.cBrokerId, "M1234");
    SetFieldText(r.cAccountNumber, "C001");
    r.iBuySell = int16_t(1 + i % 2);
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lVolume = 1000000;
    r.lTotalVolRemaining = 1000000;
    r.lPrice = (r.iBuySell == 1 ? -1 : 1) * (745000000 + i % 1000 * 25000);
    r.lEntryDateTime = 1326000000 + i;
    r.lLastModified = r.lEntryDateTime;
    r.cDuration = '0';
    r.cAON = '0';
    r.cOrderType = '0';
    return r;
}

// An individual database with the orders, written once for both benchmarks.
struct Database {
    BenchDatabases files{"User7"};

    Database() {
        const DbTaskBlock& b = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", b.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, b.task, b.dbn) != zdb::kOkay) std::abort();
        }
        if (zdb::TrEnd(b.task) != zdb::kOkay) std::abort();
    }
};

Database& Db() {
    static Database db;
    return db;
}

// The order numbers as the window's field holds them, in a fixed random order.
std::vector<QByteArray> NumberTexts() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kOrders - 1);
    std::vector<QByteArray> texts;
    for (int i = 0; i < 4096; ++i)
        texts.push_back(QByteArray::number(kFirstOrder + pick(random), 'f', 0));
    return texts;
}

void FetchOrderForModification(benchmark::State& state) {
    Db();
    const std::vector<QByteArray> texts = NumberTexts();
    std::size_t n = 0;
    for (auto _ : state) {
        COrderRequest request;
        OrderEntryRecord entry{};
        entry.operation = PresetOp::kOrderModification;
        if (request.FetchOrderByNumber(texts[n++ % texts.size()], &entry) != FetchResult::kFilled) {
            state.SkipWithError("the order was not fetched");
            break;
        }
        benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FetchOrderForModification)->Unit(benchmark::kMicrosecond);

// The bare table of the order records with the key columns the file keeps and the keys kept in
// memory beside it, filled in one transaction.
class BareOrders : public BareSqliteDb {
public:
    explicit BareOrders(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) &&
               PrepareFind("rec", IdvRec::ORDER_TRADE, IdvKey::ORDER_TRADE_INDEXB, &m_find) &&
               Exec("BEGIN");
        for (int i = 0; m_ok && i < kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        m_ok = m_ok && Exec("COMMIT");
    }
    // The current record of an order, by the same key as the local database reads it.
    bool Read(double number, OrderTradeRecord* out) {
        OrderTradeRecord probe{};
        probe.dOrderNumber = number;
        probe.iLatestStatus = LatestStatus::kCurrent;
        const std::string key =
            m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::ORDER_TRADE_INDEXB), &probe);
        if (!Blob(m_find, 1, key.data(), key.size()) || sqlite3_step(m_find) != SQLITE_ROW) {
            sqlite3_reset(m_find);
            return false;
        }
        const bool whole = sqlite3_column_bytes(m_find, 0) == int(sizeof *out);
        if (whole) std::memcpy(out, sqlite3_column_blob(m_find, 0), sizeof *out);
        sqlite3_reset(m_find);
        return whole;
    }

private:
    sqlite3_stmt* m_find = nullptr;
};

void BareSqliteKeyedRead(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load((SourcePath("resources/db/") + DbFiles::kIndividualSchema).toStdString(),
                     &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareOrders bare(schema);
    if (!bare.Ok()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    const std::vector<QByteArray> texts = NumberTexts();
    std::size_t n = 0;
    for (auto _ : state) {
        OrderTradeRecord r;
        if (!bare.Read(texts[n++ % texts.size()].toDouble(), &r)) {
            state.SkipWithError("the order was not read");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSqliteKeyedRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
