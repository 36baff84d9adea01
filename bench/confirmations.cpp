// Trade confirmations (2222) on a table of 100,000 open orders, each confirmation applied as the
// message area applies it: the duplicate check, the committed transaction that supersedes the
// order's state and adds the trade, the traded totals and the two lines. The orders are taken in
// a fixed random order and each fill's number is new.
//
// - EngineSingle: one confirmation at a time, nothing else waiting: its wall time beside its
//   CPU time (the CPU time of the applying thread).
// - EngineBurst: a burst of confirmations waiting, applied as the relay takes them from its
//   queue: in groups of up to kGroupCount confirmations (or kGroupTime), one transaction
//   each; the sustained rate.
// - BareSingle and BareBurst: the same database work straight on SQLite in the same run, with
//   prepared statements on a table of the same layout, indexes and connection settings, one
//   confirmation per transaction and groups of the relay's count per transaction: the duplicate
//   look-up, the read of the order's current record, the update that makes it history and the
//   inserts of the new state and the trade. It checks what it stored at the end.
//
// Each run counts the bytes the process wrote (to the database files, the write-ahead log and
// its checkpoints) per confirmation: kb_written.

#include "bench/BenchDatabases.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "messages/ReplyRelayWnd.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "tests/responses/TradeStorm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 100000;
constexpr int kBurst = 1000; // confirmations per iteration of a burst
constexpr int kGroup = CReplyRelayWnd::kGroupCount;
constexpr int32_t kRoom = 1000000000; // an order's volume: room for every fill of the run
constexpr int16_t kSlot = 1;

// Bytes the process has handed to write calls so far.
int64_t WrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The orders hit by the fills, in a fixed random order, and the fill numbers, rising.
class FillStream {
public:
    int NextOrder() { return m_pick(m_random); }
    int32_t NextFill() { return ++m_fill; }

private:
    std::mt19937 m_random{7};
    std::uniform_int_distribution<int> m_pick{1, kOrders};
    int32_t m_fill = 0;
};

OrderTradeRecord OpenOrder(int number) {
    OrderTradeRecord r = TradeStorm::Entered(number);
    r.lVolume = r.lTotalVolRemaining = kRoom;
    return r;
}

// The individual database of the run, with the open orders, on the calling thread's tasks.
void StageEngine() {
    static BenchDatabases databases("User7");
    static const bool staged = [] {
        for (int first = 1; first <= kOrders; first += 1000) {
            if (gLocalDB->BeginTransactions(kSlot) != 0) std::abort();
            for (int i = first; i < first + 1000 && i <= kOrders; ++i) {
                OrderTradeRecord r = OpenOrder(i);
                if (gLocalDB->StoreOrderState(r, kSlot) != 0) std::abort();
            }
            if (gLocalDB->EndTransactions(kSlot) != 0) std::abort();
        }
        return true;
    }();
    (void)staged;
}

FillStream& EngineFills() {
    static FillStream fills;
    return fills;
}

// One confirmation as the message area applies it; false when it was not stored.
bool Confirm(CHostTransaction& host, FillStream& fills) {
    MessageRecord record{};
    const TradeMessage fill = TradeStorm::Fill(fills.NextOrder(), fills.NextFill(), 1);
    QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
    return host.Format(HostTxOp::FormatTradeConfirmation, message, record, {}) == 1 &&
           record.lineCount == 2;
}

void EngineSingle(benchmark::State& state) {
    StageEngine();
    CHostTransaction host;
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        if (!Confirm(host, EngineFills())) state.SkipWithError("a trade was not stored");
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(EngineSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void EngineBurst(benchmark::State& state) {
    StageEngine();
    CHostTransaction host;
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        for (int i = 0; i < kBurst;) {
            if (!host.BeginGroup()) state.SkipWithError("a group was refused");
            const auto until = std::chrono::steady_clock::now() + CReplyRelayWnd::kGroupTime;
            for (int n = 0; i < kBurst && n < kGroup && std::chrono::steady_clock::now() < until;
                 ++n, ++i)
                if (!Confirm(host, EngineFills())) state.SkipWithError("a trade was not stored");
            if (!host.CommitGroup()) state.SkipWithError("a group was not committed");
        }
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
}
BENCHMARK(EngineBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// --- the bare reference ---

class BareReference {
public:
    BareReference() {
        const std::string path = (m_dir.path() + QStringLiteral("/bare.db")).toStdString();
        std::string error;
        if (!m_schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error) ||
            sqlite3_open_v2(path.c_str(), &m_sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            "unix-excl") != SQLITE_OK ||
            zdb::Exec(m_sql,
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                      "PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY; BEGIN",
                      &error) != SQLITE_OK ||
            zdb::PrepareTable(m_sql, m_schema, IdvRec::ORDER_TRADE, path, &error) != 0)
            Fail(error.c_str());
        m_record = m_schema.Record(IdvRec::ORDER_TRADE);
        std::string columns = "rec", values = "?1", history = "rec = ?1";
        for (size_t i = 0; i < m_record->keys.size(); ++i) {
            const zdb::DbKey& key = *m_schema.Key(m_record->keys[i]);
            columns += ", " + zdb::KeyColumn(key.id);
            values += ", ?" + std::to_string(i + 2);
            // Making a state history changes the keys that hold the latest status.
            for (const zdb::DbKeyComponent& c : key.components)
                if (m_record->fields[size_t(c.field)].name == "LATEST_STATUS") {
                    m_historyKeys.push_back(i);
                    history += ", " + zdb::KeyColumn(key.id) + " = ?" +
                               std::to_string(m_historyKeys.size() + 1);
                }
        }
        const std::string table = zdb::TableName(IdvRec::ORDER_TRADE);
        Prepare(&m_insert, "INSERT INTO " + table + "(" + columns + ") VALUES(" + values + ")");
        Prepare(&m_history, "UPDATE " + table + " SET " + history + " WHERE id = ?" +
                                std::to_string(m_historyKeys.size() + 2));
        Prepare(&m_current, "SELECT id, rec FROM " + table +
                                " WHERE k8063 = ?1 ORDER BY k8063, id "
                                "LIMIT 1");
        Prepare(&m_duplicate,
                "SELECT id FROM " + table + " WHERE k8070 = ?1 ORDER BY k8070, id LIMIT 1");
        for (int i = 1; i <= kOrders; ++i) {
            OrderTradeRecord r = OpenOrder(i);
            r.iLatestStatus = LatestStatus::kCurrent;
            Insert(r);
        }
        Exec("COMMIT");
        m_fills.assign(size_t(kOrders) + 1, 0);
    }
    ~BareReference() {
        for (sqlite3_stmt* s : {m_insert, m_history, m_current, m_duplicate})
            sqlite3_finalize(s);
        sqlite3_close_v2(m_sql);
    }

    void Exec(const char* text) {
        std::string error;
        if (zdb::Exec(m_sql, text, &error) != SQLITE_OK) Fail(error.c_str());
    }

    // The database work of one confirmation, inside the caller's transaction.
    void Confirm(FillStream& fills) {
        const int order = fills.NextOrder();
        OrderTradeRecord trade = TradeRecord(order, fills.NextFill());
        const OrderTradeIndexL side{trade.lFillNumber, LatestStatus::kTrade, trade.iBuySell};
        Bind(m_duplicate, 1, m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXL), &side));
        if (Step(m_duplicate) != SQLITE_DONE) Fail("a new trade was found stored");
        const OrderTradeIndexB current = CurrentOrderKey(order);
        Bind(m_current, 1, m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXB), &current));
        if (sqlite3_step(m_current) != SQLITE_ROW) Fail("an order has no current state");
        const sqlite3_int64 id = sqlite3_column_int64(m_current, 0);
        OrderTradeRecord state;
        std::memcpy(&state, sqlite3_column_blob(m_current, 1), sizeof state);
        sqlite3_reset(m_current);

        OrderTradeRecord next = state;
        CHostTransaction::ApplyFillToOrder(trade, next);
        state.iLatestStatus = LatestStatus::kSuperseded;
        sqlite3_bind_blob(m_history, 1, &state, sizeof state, SQLITE_STATIC);
        std::vector<std::string> keys(m_historyKeys.size());
        for (size_t i = 0; i < m_historyKeys.size(); ++i) {
            keys[i] = m_schema.EncodeFromRecord(Key(m_record->keys[m_historyKeys[i]]), &state);
            Bind(m_history, int(i) + 2, keys[i]);
        }
        sqlite3_bind_int64(m_history, int(m_historyKeys.size()) + 2, id);
        if (Step(m_history) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        Insert(next);
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.iLatestStatus = LatestStatus::kTrade;
        Insert(trade);
        ++m_fills[size_t(order)];
        ++m_trades;
    }

    // Every order's current state carries its fills, and every trade is stored once.
    bool Check() {
        sqlite3_stmt* s = nullptr;
        const std::string table = zdb::TableName(IdvRec::ORDER_TRADE);
        Prepare(&s, "SELECT rec FROM " + table);
        std::vector<int> currents(m_fills.size(), 0);
        int64_t trades = 0;
        bool sound = true;
        while (sqlite3_step(s) == SQLITE_ROW) {
            OrderTradeRecord r;
            std::memcpy(&r, sqlite3_column_blob(s, 0), sizeof r);
            const auto order = size_t(r.dOrderNumber);
            if (r.iLatestStatus == LatestStatus::kTrade) ++trades;
            if (r.iLatestStatus != LatestStatus::kCurrent) continue;
            ++currents[order];
            sound = sound && r.lTotalVolRemaining == kRoom - m_fills[order];
        }
        sqlite3_finalize(s);
        for (size_t i = 1; i < currents.size(); ++i)
            sound = sound && currents[i] == 1;
        return sound && trades == m_trades;
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "bare reference: %s\n", what);
        std::abort();
    }
    void Prepare(sqlite3_stmt** s, const std::string& text) {
        if (sqlite3_prepare_v3(m_sql, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) !=
            SQLITE_OK)
            Fail(sqlite3_errmsg(m_sql));
    }
    const zdb::DbKey& Key(int id) const { return *m_schema.Key(id); }
    static void Bind(sqlite3_stmt* s, int i, const std::string& value) {
        sqlite3_bind_blob(s, i, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
    static int Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }
    void Insert(const OrderTradeRecord& r) {
        sqlite3_bind_blob(m_insert, 1, &r, sizeof r, SQLITE_STATIC);
        std::vector<std::string> keys(m_record->keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i] = m_schema.EncodeFromRecord(Key(m_record->keys[i]), &r);
            Bind(m_insert, int(i) + 2, keys[i]);
        }
        if (Step(m_insert) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
    }
    // The trade record of a fill of one unit, as the confirmation builds it.
    static OrderTradeRecord TradeRecord(int order, int32_t fill) {
        OrderTradeRecord t = OpenOrder(order);
        t.lTotalVolRemaining = 0;
        t.lFillNumber = fill;
        t.lFillQty = 1;
        t.lFillPrice = 745000000;
        t.lActivityTime = 86400 + fill;
        t.lLastModified = t.lActivityTime;
        return t;
    }

    QTemporaryDir m_dir;
    zdb::DbSchema m_schema;
    const zdb::DbRecordType* m_record = nullptr;
    std::vector<size_t> m_historyKeys; // the keys a state's change into history rewrites
    sqlite3* m_sql = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_history = nullptr;
    sqlite3_stmt* m_current = nullptr;
    sqlite3_stmt* m_duplicate = nullptr;
    std::vector<int> m_fills; // fills applied, per order
    int64_t m_trades = 0;
};

BareReference& Bare() {
    static BareReference bare;
    return bare;
}

FillStream& BareFills() {
    static FillStream fills;
    return fills;
}

void BareSingle(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    for (auto _ : state) {
        bare.Exec("BEGIN IMMEDIATE");
        bare.Confirm(BareFills());
        bare.Exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void BareBurst(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        for (int i = 0; i < kBurst;) {
            bare.Exec("BEGIN IMMEDIATE");
            const auto until = std::chrono::steady_clock::now() + CReplyRelayWnd::kGroupTime;
            for (int n = 0; i < kBurst && n < kGroup && std::chrono::steady_clock::now() < until;
                 ++n, ++i)
                bare.Confirm(BareFills());
            bare.Exec("COMMIT");
        }
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
