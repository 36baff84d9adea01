// The local database's engine against bare SQLite, each figure beside its bare reference:
// - keyed reads and committed single-record transactions on the common database's contract table
//   filled with 50,000 records. Each read is the full shape of a read by token (lock "r", find
//   and read, free); each write the full shape of a write (begin, lock "w", find, rewrite,
//   commit). The bare reference makes the same reads and writes as prepared statements on a
//   connection of its own to the same file: the cost of the engine is the difference.
// - the open of a user's individual database holding a day's 100,000 order and trade records:
//   its tables checked, its checkpointer started and the task's connection made; every key the
//   schema keeps in memory is built from the records at its first read, the check below. The bare reference opens the same file
//   on a connection with the same settings, loads the schema, checks the tables, reads the same
//   rows and builds the same keys in the program's container of them (zdb::MemoryKeys) as the
//   program does, and starts a checkpointer. Both check the first and last entry of every key
//   kept in memory.

#include "bench/BenchOnce.h"
#include "localdb/DbFileGroups.h"
#include "localdb/OperationShape.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbMemoryKeys.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbStatus.h"
#include "platform/db/DbTables.h"
#include "protocol/FieldText.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kContracts = 50000;
constexpr int kFirstToken = 1001;
constexpr int32_t kSecurityToken = 2064;

// The contract record, as far as its keys go.
struct Contract {
    unsigned char bytes[296];
    void Set(int offset, const void* v, size_t n) { std::memcpy(bytes + offset, v, n); }
};

Contract MakeContract(int32_t token) {
    Contract c{};
    const int32_t asset = 1 + token % 50, expiry = 1400000000 + (token % 12) * 2592000,
                  strike = token * 100;
    const int16_t ca = 0;
    char symbol[11], name[26], code[11];
    std::snprintf(symbol, sizeof symbol, "SYM%d", token % 50);
    std::snprintf(name, sizeof name, "CONTRACT%d", token);
    std::snprintf(code, sizeof code, "C%d", token);
    c.Set(0, &token, 4);
    c.Set(4, &asset, 4);
    c.Set(8, "OPTCUR", 7);
    c.Set(15, symbol, sizeof symbol);
    c.Set(26, "XX", 3);
    c.Set(32, &expiry, 4);
    c.Set(36, &strike, 4);
    c.Set(40, token % 2 ? "CE" : "PE", 3);
    c.Set(44, &ca, 2);
    c.Set(156, &expiry, 4);
    c.Set(189, name, sizeof name);
    c.Set(282, code, sizeof code);
    return c;
}

// Tokens of the filled contracts in a fixed random order.
struct Tokens {
    explicit Tokens(unsigned seed) : random(seed) {}
    int32_t operator()() { return pick(random); }
    std::mt19937 random;
    std::uniform_int_distribution<int32_t> pick{kFirstToken, kFirstToken + kContracts - 1};
};

// The database root of the benchmarks, on drive D of a drives root of its own (the engine's
// folders are paths on the drives), with the transaction-file service started on it.
struct Root {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("D/ZOVACDDB-PLW"));
    CRDMAppDatabase db;

    Root() {
        qputenv("ZOVA_DRIVES", dir.path().toLocal8Bit());
        QDir().mkpath(path);
        if (db.InitTfs(path.toLocal8Bit().constData()) != 0) std::abort();
    }
    // The folder of database `name` with its schema `schema` (a file of resources/db), made.
    QString AddDatabase(const QString& name, const QString& schema) const {
        const QString folder = path + '/' + name;
        QDir().mkpath(folder);
        QFile::copy(SourcePath("resources/db/") + schema, folder + '/' + name + ".dbd");
        return folder;
    }
};

Root& TheRoot() {
    static Root root;
    return root;
}

// The common database filled once for all benchmarks.
struct Database {
    CRDMAppDatabase& db = TheRoot().db;
    DbTaskBlock block;

    Database() {
        TheRoot().AddDatabase(DbFiles::kCommonDbName, DbFiles::kCommonSchema);
        db.OpenTask(&block.task);
        if (DbFailed(db.Open(DbFiles::kCommonDbName, "s", block.task))) std::abort();
        db.TrBegin(block.task);
        for (int32_t token = kFirstToken; token < kFirstToken + kContracts; ++token) {
            const Contract c = MakeContract(token);
            if (DbFailed(db.FillNew(ComRec::SECURITY, block.dbn, &c, block.task))) std::abort();
        }
        db.TrEnd(block.task);
    }
};

Database& Db() {
    static Database database;
    return database;
}

// The contract table's file through prepared statements of its own: find by the token's key
// column, rewrite the record, and the transaction brackets.
struct Bare {
    sqlite3* sql = nullptr;
    sqlite3_stmt *find = nullptr, *rewrite = nullptr, *begin = nullptr, *commit = nullptr;

    Bare() {
        Db();
        const QByteArray path =
            (TheRoot().path + QStringLiteral("/ComZovaCDDB/ComZovaCDDB.db")).toLocal8Bit();
        if (sqlite3_open_v2(path.constData(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            "unix-excl") != SQLITE_OK)
            std::abort();
        sqlite3_exec(sql, zdb::kWriterSettings, nullptr, nullptr, nullptr);
        const int table = ComRec::SECURITY, key = kSecurityToken;
        const std::string find = "SELECT id, rec FROM r" + std::to_string(table) + " WHERE k" +
                                 std::to_string(key) + " = ?1 ORDER BY k" + std::to_string(key) +
                                 ", id LIMIT 1";
        const std::string rewrite =
            "UPDATE r" + std::to_string(table) + " SET rec = ?1 WHERE id = ?2";
        Prepare(find.c_str(), &this->find);
        Prepare(rewrite.c_str(), &this->rewrite);
        Prepare("BEGIN IMMEDIATE", &begin);
        Prepare("COMMIT", &commit);
    }
    void Prepare(const char* text, sqlite3_stmt** s) {
        if (sqlite3_prepare_v3(sql, text, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) != SQLITE_OK)
            std::abort();
    }
    static bool Run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    // Finds the token's record into c; its row id, or 0 when missing.
    sqlite3_int64 Find(int32_t token, Contract* c) {
        // The key column: the token big-endian with its sign bit flipped.
        const uint32_t biased = static_cast<uint32_t>(token) ^ 0x80000000u;
        const unsigned char value[4] = {
            static_cast<unsigned char>(biased >> 24), static_cast<unsigned char>(biased >> 16),
            static_cast<unsigned char>(biased >> 8), static_cast<unsigned char>(biased)};
        sqlite3_bind_blob(find, 1, value, sizeof value, SQLITE_STATIC);
        sqlite3_int64 id = 0;
        if (sqlite3_step(find) == SQLITE_ROW && sqlite3_column_bytes(find, 1) == sizeof c->bytes) {
            id = sqlite3_column_int64(find, 0);
            std::memcpy(c->bytes, sqlite3_column_blob(find, 1), sizeof c->bytes);
        }
        sqlite3_reset(find);
        return id;
    }
};

Bare& TheBare() {
    static Bare bare;
    return bare;
}

void BM_BareKeyedRead(benchmark::State& state) {
    Bare& b = TheBare();
    Tokens pick(1);
    Contract c{};
    for (auto _ : state) {
        if (!b.Find(pick(), &c)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareCommittedWrite(benchmark::State& state) {
    Bare& b = TheBare();
    Tokens pick(2);
    Contract c{};
    int32_t value = 0;
    for (auto _ : state) {
        if (!Bare::Run(b.begin)) state.SkipWithError("begin failed");
        const sqlite3_int64 id = b.Find(pick(), &c);
        ++value;
        c.Set(68, &value, 4);
        sqlite3_bind_blob(b.rewrite, 1, c.bytes, sizeof c.bytes, SQLITE_STATIC);
        sqlite3_bind_int64(b.rewrite, 2, id);
        if (!id || !Bare::Run(b.rewrite) || !Bare::Run(b.commit))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_KeyedRead(benchmark::State& state) {
    Database& d = Db();
    Tokens pick(1);
    Contract c{};
    for (auto _ : state) {
        const int32_t token = pick();
        const int16_t result = ReadOperation(d.db, d.block, ComRec::SECURITY, [&]() -> int16_t {
            return DbFailed(d.db.KeyFindRead(d.block.dbn, kSecurityToken, &token, &c, d.block.task))
                       ? DbResult::kFailed
                       : DbResult::kDone;
        });
        if (result != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CommittedWrite(benchmark::State& state) {
    Database& d = Db();
    Tokens pick(2);
    Contract c{};
    int32_t value = 0;
    for (auto _ : state) {
        const int32_t token = pick();
        const int16_t result = WriteOperation(
            d.db, d.block, ComRec::SECURITY, "w", DbResult::kFailed, [&]() -> int16_t {
                if (DbFailed(
                        d.db.KeyFindRead(d.block.dbn, kSecurityToken, &token, &c, d.block.task)))
                    return DbResult::kFailed;
                ++value;
                c.Set(68, &value, 4); // a carried value: no key changes
                return DbFailed(d.db.RecWrite(d.block.dbn, &c, d.block.task)) ? DbResult::kFailed
                                                                              : DbResult::kDone;
            });
        if (result != 0) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// --- the open of a day's individual database ---

const int kDayRecords = BenchOnce() ? 2000 : 100000;
constexpr char kDayDb[] = "User7";

// The i-th record of the day: current and superseded order states and trades of four currencies,
// three expiries, futures and options of twenty strikes, some stop-loss orders, 500 accounts; the
// keys' values come in no order of the rows.
OrderTradeRecord DayRecord(int i) {
    static const char* const kSymbols[] = {"USDINR", "EURINR", "GBPINR", "JPYINR"};
    const int j = int(int64_t(i) * 7919 % kDayRecords);
    const int kind = i % 8;
    OrderTradeRecord r{};
    r.iLatestStatus = kind < 5    ? LatestStatus::kCurrent
                      : kind == 5 ? LatestStatus::kSuperseded
                                  : LatestStatus::kTrade;
    r.iOrderTradeStatus = kind < 6 ? OrderKind::kEntered : OrderKind::kTrade;
    r.dOrderNumber = 1100000000000001.0 + j;
    const bool option = j % 3 == 0;
    SetFieldText(r.cInstrumentName, option ? "OPTCUR" : "FUTCUR");
    SetFieldText(r.cSymbol, kSymbols[j % 4]);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = 1454077800 + j / 4 % 3 * 2592000;
    r.lStrikePrice = option ? 740000000 + j / 12 % 20 * 2500000 : -1;
    SetFieldText(r.cOptionType, !option ? "XX" : j % 2 ? "CE" : "PE");
    r.iBuySell = int16_t(1 + j / 7 % 2);
    r.iBookType = j % 10 == 0 ? 3 : 1;
    r.iMarketType = 1;
    r.lVolume = r.lTotalVolRemaining = 1 + j % 50;
    r.lPrice = (r.iBuySell == 1 ? -1 : 1) * (745000000 + j % 400 * 25000);
    if (r.iBookType == 3) r.lTriggerPrice = r.lPrice;
    char account[11];
    std::snprintf(account, sizeof account, "C%03d", j * 31 % 500);
    SetFieldText(r.cAccountNumber, account);
    r.lEntryDateTime = r.lLastModified = 1326000000 + j;
    if (kind >= 6) {
        r.lFillNumber = 1 + i;
        r.lFillQty = 1;
        r.lFillPrice = std::abs(r.lPrice);
        r.lActivityTime = 36000 + j % 20000;
    }
    return r;
}

// A user's individual database holding the day's records (the i-th as row i + 1), filled once,
// and the row of the first and last entry of each key its schema keeps in memory.
struct Day {
    std::string dataPath, schemaPath;
    zdb::DbSchema schema;
    std::vector<std::pair<int, std::pair<int64_t, int64_t>>> ends; // key: first and last rows

    Day() {
        const QString folder = TheRoot().AddDatabase(kDayDb, DbFiles::kIndividualSchema);
        dataPath = (folder + '/' + kDayDb + ".db").toStdString();
        schemaPath = (folder + '/' + kDayDb + ".dbd").toStdString();
        std::string error;
        if (!schema.Load(schemaPath, &error)) std::abort();
        CRDMAppDatabase& db = TheRoot().db;
        uint32_t task = 0;
        db.OpenTask(&task);
        if (DbFailed(db.Open(kDayDb, "s", task)) || DbFailed(db.TrBegin(task))) std::abort();
        std::vector<OrderTradeRecord> records;
        for (int i = 0; i < kDayRecords; ++i) {
            records.push_back(DayRecord(i));
            if (DbFailed(db.FillNew(IdvRec::ORDER_TRADE, 0, &records.back(), task))) std::abort();
        }
        if (DbFailed(db.TrEnd(task)) || DbFailed(db.CloseTask(task))) std::abort();
        for (const int k : schema.Record(IdvRec::ORDER_TRADE)->keys) {
            const zdb::DbKey& key = *schema.Key(k);
            if (!key.memory) continue;
            // A key that holds only some kinds of records ends at the first and last it holds.
            std::optional<std::pair<std::string, int64_t>> first, last;
            for (int i = 0; i < kDayRecords; ++i) {
                if (!key.Holds(&records[size_t(i)])) continue;
                std::pair<std::string, int64_t> e{schema.EncodeFromRecord(key, &records[size_t(i)]),
                                                  i + 1};
                if (!first || e < *first) first = e;
                if (!last || *last < e) last = e;
            }
            if (first) ends.push_back({k, {first->second, last->second}});
        }
    }
};

Day& TheDay() {
    static Day day;
    return day;
}

// The keys the schema keeps in memory, built from the records of their types by the engine's
// own builder.
bool BuildMemoryKeys(sqlite3* sql, const zdb::DbSchema& schema, zdb::MemoryKeys& keys) {
    for (const auto& type : schema.Records())
        for (const zdb::DbKey& key : type.second.keyList) {
            if (!key.memory) continue;
            zdb::MemoryKeyEntries entries(static_cast<size_t>(key.encodedSize));
            if (!zdb::ReadMemoryKey(sql, schema, key, &entries)) return false;
            keys.Build(key.id, std::move(entries));
        }
    return true;
}

// The bare database open: its connection, schema, keys kept in memory and checkpointer, closed
// with it.
struct BareOpen {
    bool ok = false;
    sqlite3* sql = nullptr;
    zdb::DbSchema schema;
    zdb::MemoryKeys keys;
    std::unique_ptr<zdb::Checkpointer> checkpointer;

    explicit BareOpen(const Day& day) {
        std::string error;
        ok = sqlite3_open_v2(day.dataPath.c_str(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             "unix-excl") == SQLITE_OK &&
             sqlite3_busy_timeout(sql, 10000) == SQLITE_OK &&
             zdb::Exec(sql, zdb::kWriterSettings, &error) == SQLITE_OK &&
             schema.Load(day.schemaPath, &error) &&
             zdb::PrepareTables(sql, schema, day.dataPath, &error) == zdb::kOkay &&
             BuildMemoryKeys(sql, schema, keys);
        checkpointer = std::make_unique<zdb::Checkpointer>(day.dataPath);
        checkpointer->Attach(sql);
    }
    ~BareOpen() {
        checkpointer.reset();
        sqlite3_close_v2(sql);
    }
    BareOpen(const BareOpen&) = delete;
    BareOpen& operator=(const BareOpen&) = delete;
};

void BM_BareOpenDay(benchmark::State& state) {
    const Day& day = TheDay();
    for (auto _ : state) {
        auto open = std::make_unique<BareOpen>(day);
        bool ok = open->ok;
        zdb::MemoryEntry first, last;
        for (const auto& [key, rows] : day.ends)
            ok = ok && open->keys.End(key, true, &first) && open->keys.End(key, false, &last) &&
                 first.second == rows.first && last.second == rows.second;
        if (!ok) {
            state.SkipWithError("the bare open failed");
            break;
        }
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayRecords);
}

void BM_OpenDay(benchmark::State& state) {
    const Day& day = TheDay();
    CRDMAppDatabase& db = TheRoot().db;
    for (auto _ : state) {
        uint32_t task = 0;
        db.OpenTask(&task);
        bool ok = !DbFailed(db.Open(kDayDb, "s", task));
        int64_t first = 0, last = 0;
        for (const auto& [key, rows] : day.ends)
            ok = ok && !DbFailed(db.KeyFirst(0, key, task)) &&
                 !DbFailed(db.RecCurrentId(0, &first, task)) &&
                 !DbFailed(db.KeyLast(0, key, task)) &&
                 !DbFailed(db.RecCurrentId(0, &last, task)) && first == rows.first &&
                 last == rows.second;
        if (!ok) {
            state.SkipWithError("the open failed");
            break;
        }
        state.PauseTiming();
        db.CloseTask(task);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayRecords);
}

// Each engine figure right after its bare reference, reads before writes, so that both run on
// the file in the same state.
BENCHMARK(BM_BareKeyedRead)->UseRealTime();
BENCHMARK(BM_KeyedRead)->UseRealTime();
BENCHMARK(BM_BareCommittedWrite)->UseRealTime();
BENCHMARK(BM_CommittedWrite)->UseRealTime();
BENCHMARK(BM_BareOpenDay)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(8));
BENCHMARK(BM_OpenDay)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(8));

} // namespace

BENCHMARK_MAIN();
