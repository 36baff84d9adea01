// Keyed reads and committed single-record transactions of the local database, on the common
// database's contract table filled with 50,000 records. Each read is the full shape of a read
// by token (lock "r", find and read, free); each write the full shape of a write (begin, lock
// "w", find, rewrite, commit).

#include "localdb/DbFileGroups.h"
#include "localdb/OperationShape.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/RecordTypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

// A database root with the common database filled once for all benchmarks.
struct Database {
    QTemporaryDir dir;
    CRDMAppDatabase db;
    DbTaskBlock block;

    Database() {
        const QString folder = dir.filePath(QStringLiteral("ComZovaCDDB"));
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(ZOVA_SOURCE_DIR "/resources/db/ComZovaCDDB.dbd"),
                    folder + QStringLiteral("/ComZovaCDDB.dbd"));
        if (db.InitTfs(dir.path().toLocal8Bit().constData()) != 0) std::abort();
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

void BM_KeyedRead(benchmark::State& state) {
    Database& d = Db();
    std::mt19937 random(1);
    std::uniform_int_distribution<int32_t> pick(kFirstToken, kFirstToken + kContracts - 1);
    Contract c{};
    for (auto _ : state) {
        const int32_t token = pick(random);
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
BENCHMARK(BM_KeyedRead)->UseRealTime();

void BM_CommittedWrite(benchmark::State& state) {
    Database& d = Db();
    std::mt19937 random(2);
    std::uniform_int_distribution<int32_t> pick(kFirstToken, kFirstToken + kContracts - 1);
    Contract c{};
    int32_t value = 0;
    for (auto _ : state) {
        const int32_t token = pick(random);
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
BENCHMARK(BM_CommittedWrite)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
