// Trade confirmations (2222) on a table of 100,000 open orders, each applied as the reply relay
// applies it: the message formatter's duplicate check, the transaction that supersedes the
// order's state and adds the trade, the message record of the message area, the traded totals
// and the two lines. The orders are taken in a fixed random order and each fill's number is new.
//
// - EngineSingle: one confirmation at a time, nothing else waiting: the relay's group of one
//   (its wall time beside the CPU time of the applying thread).
// - EngineBurst: a burst of confirmations waiting, applied as the relay takes them from its
//   queue (CReplyRelayWnd::ApplyGroup): in groups of up to kGroupCount confirmations or
//   kGroupTime (the argument, in milliseconds; 3 was the relay's bound before), one transaction
//   each, lines shown after the commit; the sustained rate.
// - BareSingle and BareBurst: the same database work straight on SQLite in the same run, with
//   prepared statements on tables of the same layout, indexes and connection settings, the keys
//   the schema keeps in memory held in ordered sets as the program holds them, the log copied
//   back by the program's checkpointer on a thread of its own as the program's is: the
//   duplicate look-up, the read of the order's current record, the update that makes it history,
//   the inserts of the new state, the trade and the message record; one confirmation per
//   transaction and groups bounded as the relay bounds them.
//
// Both check what they stored at the end: every order's current state carries exactly its
// fills, every trade is there, and the messages are stored (the program: the last sequence of
// the stream; the bare reference: its count). Each run counts the bytes the process wrote (the
// database files, the write-ahead log and its checkpoints) per confirmation (kb_written), and a
// burst the mean size of its groups (group) and their mean time (group_ms: how long the first
// confirmation of a group waits for its lines), of which the commit took commit_ms.

#include "bench/BenchDatabases.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "messages/MessageFormatter.h"
#include "messages/ReplyRelayWnd.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "shell/AppData.h"
#include "tests/responses/TradeStorm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kOrders = 100000;
constexpr int kBurst = 1000; // confirmations per iteration of a burst
constexpr int kGroup = CReplyRelayWnd::kGroupCount;
constexpr int32_t kRoom = 1000000000; // an order's volume: room for every fill of the run
constexpr int16_t kSlot = 1;
constexpr int kStream = 1; // the reply stream of the confirmations

// Bytes the process has handed to write calls so far.
int64_t WrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The orders hit by the fills, in a fixed random order, and the fill numbers, rising; the fills
// given per order, for the check.
class FillStream {
public:
    FillStream() : m_fills(size_t(kOrders) + 1, 0) {}
    int NextOrder() {
        const int order = m_pick(m_random);
        ++m_fills[size_t(order)];
        return order;
    }
    int32_t NextFill() { return ++m_fill; }
    int32_t LastFill() const { return m_fill; }
    int FillsOf(int order) const { return m_fills[size_t(order)]; }

private:
    std::mt19937 m_random{7};
    std::uniform_int_distribution<int> m_pick{1, kOrders};
    int32_t m_fill = 0;
    std::vector<int> m_fills;
};

OrderTradeRecord OpenOrder(int number) {
    OrderTradeRecord r = TradeStorm::Entered(number);
    r.lVolume = r.lTotalVolRemaining = kRoom;
    return r;
}

// The next confirmation as a network window posts it to the relay: header in local order, the
// host's message sequence (the fill number, most significant byte first) and the reply stream.
QByteArray NextConfirmation(FillStream& fills) {
    const int order = fills.NextOrder();
    const int32_t fill = fills.NextFill();
    TradeMessage m = TradeStorm::Fill(order, fill, 1);
    m.header.logTime = 86400 + fill;
    for (int i = 0; i < 8; ++i)
        m.header.reserved2[i] = char(uint64_t(fill) >> (8 * (7 - i)));
    QByteArray message(reinterpret_cast<const char*>(&m), sizeof m);
    message[37] = char(kStream);
    return message;
}

// The time the groups' ends took (the commit, the lines shown), summed.
std::chrono::duration<double, std::milli>& CommitTime() {
    static std::chrono::duration<double, std::milli> time{0};
    return time;
}

// A group as the relay runs it: the first confirmation and those waiting behind it while the
// group holds fewer than kGroupCount and has run for less than kGroupTime. `next` gives the
// waiting confirmations (false: none left); answers the group's size. A burst runs with the
// relay's kGroupTime and, beside it, with another bound, so that both are measured in one run.
template <class Begin, class Add, class End, class More>
int RunGroup(std::chrono::milliseconds time, Begin begin, Add add, End end, More more) {
    begin();
    const auto until = std::chrono::steady_clock::now() + time;
    int taken = 0;
    do {
        add();
        ++taken;
    } while (taken < kGroup && more() && std::chrono::steady_clock::now() < until);
    const auto commit = std::chrono::steady_clock::now();
    end();
    CommitTime() += std::chrono::steady_clock::now() - commit;
    return taken;
}

// --- the program: the relay's dispatcher on the individual database of the run ---

class Program {
public:
    Program() : m_databases("User7"), m_dispatcher(&m_formatter, nullptr) {
        for (int first = 1; first <= kOrders; first += 1000) {
            if (gLocalDB->BeginTransactions(kSlot) != 0) std::abort();
            for (int i = first; i < first + 1000 && i <= kOrders; ++i)
                if (gLocalDB->StoreOrderState(OpenOrder(i), kSlot) != 0) std::abort();
            if (gLocalDB->EndTransactions(kSlot) != 0) std::abort();
        }
        CMarketSession& session = gApp.m_Sessions[CReplyDispatcher::kMarket];
        session.m_bLoggedOn = 1;
        session.m_bDownloadComplete = 1;
        m_dispatcher.SetRouteByte(CReplyDispatcher::kMarket);
    }

    // One group of confirmations from the burst, `left` of it waiting; its size.
    int Group(int left, std::chrono::milliseconds time = CReplyRelayWnd::kGroupTime) {
        int given = 0;
        bool begun = false;
        return RunGroup(time, [&] { begun = m_dispatcher.BeginGroup(); },
                        [&] {
                            const QByteArray message = NextConfirmation(m_fills);
                            ++given;
                            if (!m_dispatcher.Groupable(message)) Fail("not groupable");
                            if (begun)
                                m_dispatcher.AddToGroup(message);
                            else
                                m_dispatcher.Dispatch(message);
                        },
                        [&] {
                            if (begun) m_dispatcher.EndGroup();
                        },
                        [&] { return begun && given < left; });
    }

    // Every order's current state carries its fills, every fill is stored as a trade, and the
    // stream's last message is the last fill's.
    bool Check() {
        for (int order = 1; order <= kOrders; ++order) {
            const OrderTradeIndexB key = CurrentOrderKey(order);
            OrderTradeRecord state;
            if (gLocalDB->ReadOrderTradeIndexB(&key, &state, kSlot, 0) != 0 ||
                state.lTotalVolRemaining != kRoom - m_fills.FillsOf(order))
                return false;
        }
        for (int32_t fill = 1; fill <= m_fills.LastFill(); ++fill) {
            const OrderTradeIndexL key{fill, LatestStatus::kTrade, 1};
            OrderTradeRecord trade;
            if (gLocalDB->ReadOrderTradeIndexL(&key, &trade, kSlot) != 0 ||
                trade.iOrderTradeStatus != OrderKind::kTrade)
                return false;
        }
        int32_t last[2] = {0, 0};
        gLocalDB->GetLastSeqNo(last, int16_t(kStream), kSlot);
        return last[0] == m_fills.LastFill() && last[1] == 0;
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "program: %s\n", what);
        std::abort();
    }

    BenchDatabases m_databases;
    CMessageFormatter m_formatter{nullptr};
    CReplyDispatcher m_dispatcher;
    FillStream m_fills;
};

Program& TheProgram() {
    static Program program;
    return program;
}

void EngineSingle(benchmark::State& state) {
    Program& program = TheProgram();
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        program.Group(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
    if (!program.Check()) state.SkipWithError("the program stored something else");
}
BENCHMARK(EngineSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void EngineBurst(benchmark::State& state) {
    Program& program = TheProgram();
    const int64_t written = WrittenBytes();
    int64_t groups = 0;
    CommitTime() = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kBurst; ++groups)
            i += program.Group(kBurst - i, std::chrono::milliseconds(state.range(0)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
    state.counters["group"] = double(state.iterations() * kBurst) / double(groups);
    state.counters["group_ms"] = took.count() / double(groups);
    state.counters["commit_ms"] = CommitTime().count() / double(groups);
    if (!program.Check()) state.SkipWithError("the program stored something else");
}
BENCHMARK(EngineBurst)
    ->Arg(CReplyRelayWnd::kGroupTime.count())
    ->Arg(30)
    ->Arg(3)
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// --- the bare reference ---

class BareReference {
public:
    BareReference() {
        const std::string path = (m_dir.path() + QStringLiteral("/bare.db")).toStdString();
        std::string error;
        if (!m_schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error) ||
            sqlite3_open_v2(path.c_str(), &m_sql,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            "unix-excl") != SQLITE_OK ||
            sqlite3_busy_timeout(m_sql, 10000) != SQLITE_OK ||
            zdb::Exec(m_sql,
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                      "PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY; BEGIN",
                      &error) != SQLITE_OK ||
            zdb::PrepareTable(m_sql, m_schema, IdvRec::ORDER_TRADE, path, &error) != 0 ||
            zdb::PrepareTable(m_sql, m_schema, IdvRec::MESSAGE, path, &error) != 0)
            Fail(error.c_str());
        m_record = m_schema.Record(IdvRec::ORDER_TRADE);
        std::string history = "rec = ?1";
        for (const int id : m_record->keys) {
            const zdb::DbKey& key = *m_schema.Key(id);
            // Making a state history changes the keys that hold the latest status: in the file
            // or in memory.
            for (const zdb::DbKeyComponent& c : key.components)
                if (m_record->fields[size_t(c.field)].name == "LATEST_STATUS") {
                    if (key.memory) {
                        m_historyMemoryKeys.push_back(id);
                        continue;
                    }
                    m_historyKeys.push_back(id);
                    history += ", " + zdb::KeyColumn(key.id) + " = ?" +
                               std::to_string(m_historyKeys.size() + 1);
                }
        }
        const std::string table = zdb::TableName(IdvRec::ORDER_TRADE);
        m_insert = PrepareInsert(IdvRec::ORDER_TRADE);
        m_insertMessage = PrepareInsert(IdvRec::MESSAGE);
        Prepare(&m_history, "UPDATE " + table + " SET " + history + " WHERE id = ?" +
                                std::to_string(m_historyKeys.size() + 2));
        Prepare(&m_current, "SELECT id, rec FROM " + table +
                                " WHERE k8063 = ?1 ORDER BY k8063, id "
                                "LIMIT 1");
        for (int i = 1; i <= kOrders; ++i) {
            OrderTradeRecord r = OpenOrder(i);
            r.iLatestStatus = LatestStatus::kCurrent;
            Insert(m_insert, IdvRec::ORDER_TRADE, &r);
        }
        Exec("COMMIT");
        // From here on the log is copied back as the program's is: off the writing thread.
        m_checkpointer = std::make_unique<zdb::Checkpointer>(path);
        m_checkpointer->Attach(m_sql);
    }
    ~BareReference() {
        for (sqlite3_stmt* s : {m_insert, m_insertMessage, m_history, m_current})
            sqlite3_finalize(s);
        m_checkpointer.reset();
        sqlite3_close_v2(m_sql);
    }

    void Exec(const char* text) {
        std::string error;
        if (zdb::Exec(m_sql, text, &error) != SQLITE_OK) Fail(error.c_str());
    }

    // The database work of one confirmation, inside the caller's transaction.
    void Confirm() {
        const QByteArray message = NextConfirmation(m_fills);
        TradeMessage m;
        std::memcpy(&m, message.constData(), sizeof m);
        const int order = int(FromWire(m.dOrderNumber));
        OrderTradeRecord trade = TradeRecord(order, FromWire(m.lFillNumber));
        const OrderTradeIndexL side{trade.lFillNumber, LatestStatus::kTrade, trade.iBuySell};
        const std::string fill = m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXL), &side);
        const auto& byFill = m_memory[IdvKey::ORDER_TRADE_INDEXL];
        const auto found = byFill.lower_bound({fill, 0});
        if (found != byFill.end() && found->first == fill) Fail("a new trade was found stored");
        const OrderTradeIndexB current = CurrentOrderKey(order);
        Bind(m_current, 1, m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXB), &current));
        if (sqlite3_step(m_current) != SQLITE_ROW) Fail("an order has no current state");
        const sqlite3_int64 id = sqlite3_column_int64(m_current, 0);
        OrderTradeRecord state;
        std::memcpy(&state, sqlite3_column_blob(m_current, 1), sizeof state);
        sqlite3_reset(m_current);

        OrderTradeRecord next = state;
        CHostTransaction::ApplyFillToOrder(trade, next);
        const OrderTradeRecord was = state;
        state.iLatestStatus = LatestStatus::kSuperseded;
        sqlite3_bind_blob(m_history, 1, &state, sizeof state, SQLITE_STATIC);
        std::vector<std::string> keys(m_historyKeys.size());
        for (size_t i = 0; i < m_historyKeys.size(); ++i) {
            keys[i] = m_schema.EncodeFromRecord(Key(m_historyKeys[i]), &state);
            Bind(m_history, int(i) + 2, keys[i]);
        }
        sqlite3_bind_int64(m_history, int(m_historyKeys.size()) + 2, id);
        if (Step(m_history) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        for (const int key : m_historyMemoryKeys) {
            auto& entries = m_memory[key];
            entries.erase({m_schema.EncodeFromRecord(Key(key), &was), id});
            entries.emplace(m_schema.EncodeFromRecord(Key(key), &state), id);
        }
        Insert(m_insert, IdvRec::ORDER_TRADE, &next);
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.iLatestStatus = LatestStatus::kTrade;
        Insert(m_insert, IdvRec::ORDER_TRADE, &trade);
        const MessageRecord record = Record(m);
        Insert(m_insertMessage, IdvRec::MESSAGE, &record);
        ++m_trades;
    }

    // One group of confirmations from the burst, `left` of it waiting; its size.
    int Group(int left, std::chrono::milliseconds time = CReplyRelayWnd::kGroupTime) {
        int given = 0;
        return RunGroup(time, [&] { Exec("BEGIN IMMEDIATE"); },
                        [&] {
                            Confirm();
                            ++given;
                        },
                        [&] { Exec("COMMIT"); }, [&] { return given < left; });
    }

    // Every order's current state carries its fills, every trade is stored once, and so is
    // every message.
    bool Check() {
        sqlite3_stmt* s = nullptr;
        Prepare(&s, "SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE));
        std::vector<int> currents(size_t(kOrders) + 1, 0);
        int64_t trades = 0;
        bool sound = true;
        while (sqlite3_step(s) == SQLITE_ROW) {
            OrderTradeRecord r;
            std::memcpy(&r, sqlite3_column_blob(s, 0), sizeof r);
            const auto order = int(r.dOrderNumber);
            if (r.iLatestStatus == LatestStatus::kTrade) ++trades;
            if (r.iLatestStatus != LatestStatus::kCurrent) continue;
            ++currents[size_t(order)];
            sound = sound && r.lTotalVolRemaining == kRoom - m_fills.FillsOf(order);
        }
        sqlite3_finalize(s);
        for (size_t i = 1; i < currents.size(); ++i)
            sound = sound && currents[i] == 1;
        Prepare(&s, "SELECT count(*) FROM " + zdb::TableName(IdvRec::MESSAGE));
        const int64_t messages = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return sound && trades == m_trades && messages == m_trades &&
               m_trades == m_fills.LastFill();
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
    sqlite3_stmt* PrepareInsert(int type) {
        const zdb::DbRecordType& record = *m_schema.Record(type);
        std::string columns = "rec", values = "?1";
        int n = 1;
        for (const int key : record.keys) {
            if (Key(key).memory) continue;
            columns += ", " + zdb::KeyColumn(key);
            values += ", ?" + std::to_string(++n);
        }
        sqlite3_stmt* s = nullptr;
        Prepare(&s, "INSERT INTO " + zdb::TableName(type) + "(" + columns + ") VALUES(" + values +
                        ")");
        return s;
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
    void Insert(sqlite3_stmt* insert, int type, const void* r) {
        const zdb::DbRecordType& record = *m_schema.Record(type);
        sqlite3_bind_blob(insert, 1, r, record.size, SQLITE_STATIC);
        int n = 1;
        for (const int key : record.keys)
            if (!Key(key).memory) Bind(insert, ++n, m_schema.EncodeFromRecord(Key(key), r));
        if (Step(insert) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        const sqlite3_int64 id = sqlite3_last_insert_rowid(m_sql);
        for (const int key : record.keys)
            if (Key(key).memory) m_memory[key].emplace(m_schema.EncodeFromRecord(Key(key), r), id);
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
    // The message-area record of the confirmation: its header fields and two lines.
    static MessageRecord Record(const TradeMessage& m) {
        MessageRecord r{};
        const uint32_t fill = uint32_t(FromWire(m.lFillNumber));
        r.logTime = m.header.logTime;
        r.seqLow = fill;
        r.seqHigh = 0;
        SetFieldText(r.category, "TRD");
        SetFieldText(r.symbol, "USDINR");
        SetFieldText(r.series, "XX");
        SetFieldText(r.member, "M0001");
        SetFieldText(r.instrument, "FUTCUR");
        SetFieldText(r.optionType, "XX");
        r.strike = -1;
        r.lineCount = 2;
        const std::string line = "Trade " + std::to_string(fill) + " of order " +
                                 std::to_string(int64_t(FromWire(m.dOrderNumber))) +
                                 ": bought 1 FUTCUR USDINR at 74.5000 for M0001";
        SetFieldText(r.lines[0], line);
        SetFieldText(r.lines[1], line);
        r.market = kSlot;
        r.stream = int16_t(kStream);
        return r;
    }

    QTemporaryDir m_dir;
    zdb::DbSchema m_schema;
    const zdb::DbRecordType* m_record = nullptr;
    // The keys a state's change into history rewrites, in the file and in memory.
    std::vector<int> m_historyKeys;
    std::vector<int> m_historyMemoryKeys;
    // The entries of the keys kept in memory, in key order, as the program keeps them.
    std::unordered_map<int, std::set<std::pair<std::string, sqlite3_int64>>> m_memory;
    sqlite3* m_sql = nullptr;
    std::unique_ptr<zdb::Checkpointer> m_checkpointer;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertMessage = nullptr;
    sqlite3_stmt* m_history = nullptr;
    sqlite3_stmt* m_current = nullptr;
    FillStream m_fills;
    int64_t m_trades = 0;
};

BareReference& Bare() {
    static BareReference bare;
    return bare;
}

void BareSingle(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        bare.Group(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void BareBurst(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    int64_t groups = 0;
    CommitTime() = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kBurst; ++groups)
            i += bare.Group(kBurst - i, std::chrono::milliseconds(state.range(0)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
    state.counters["group"] = double(state.iterations() * kBurst) / double(groups);
    state.counters["group_ms"] = took.count() / double(groups);
    state.counters["commit_ms"] = CommitTime().count() / double(groups);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareBurst)
    ->Arg(CReplyRelayWnd::kGroupTime.count())
    ->Arg(30)
    ->Arg(3)
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
