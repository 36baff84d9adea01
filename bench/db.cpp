// Keyed reads and committed single-record transactions of the local database, on the common
// database's contract table filled with 50,000 records. Each read is the full shape of a read
// by token (lock "r", find and read, free); each write the full shape of a write (begin, lock
// "w", find, rewrite, commit). Beside them, the same reads and writes as bare SQLite prepared
// statements on a connection of their own to the same file: the cost of the engine is the
// difference.

#include "localdb/DbFileGroups.h"
#include "localdb/OperationShape.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/RecordTypes.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <random>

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

// A database root with the common database filled once for all benchmarks.
struct Database {
    QTemporaryDir dir;
    CRDMAppDatabase db;
    DbTaskBlock block;

    Database() {
        // The database root on drive D of a drives root of its own: the engine's folders are
        // paths on the drives.
        qputenv("ZOVA_DRIVES", dir.path().toLocal8Bit());
        const QString root = dir.filePath(QStringLiteral("D/ZOVACDDB-PLW"));
        const QString folder = root + QStringLiteral("/ComZovaCDDB");
        QDir().mkpath(folder);
        QFile::copy(SourcePath("resources/db/ComZovaCDDB.dbd"),
                    folder + QStringLiteral("/ComZovaCDDB.dbd"));
        if (db.InitTfs(root.toLocal8Bit().constData()) != 0) std::abort();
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
        const QByteArray path =
            Db().dir.filePath(QStringLiteral("D/ZOVACDDB-PLW/ComZovaCDDB/ComZovaCDDB.db"))
                .toLocal8Bit();
        if (sqlite3_open_v2(path.constData(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            "unix-excl") != SQLITE_OK)
            std::abort();
        sqlite3_exec(sql, "PRAGMA synchronous=NORMAL; PRAGMA mmap_size=268435456;", nullptr,
                     nullptr, nullptr);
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

// Each engine figure right after its bare reference, reads before writes, so that both run on
// the file in the same state.
BENCHMARK(BM_BareKeyedRead)->UseRealTime();
BENCHMARK(BM_KeyedRead)->UseRealTime();
BENCHMARK(BM_BareCommittedWrite)->UseRealTime();
BENCHMARK(BM_CommittedWrite)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
