// The lookups that turn what a window holds into a contract record, on a common database of
// 50,400 contracts (40 symbols, 12 expiries, a future and 52 strikes of calls and puts each):
// - FindContract from the texts of instrument, symbol, expiry, strike and option type;
// - the contract-key map from a key text to the token, then the read by token;
// - the read by token alone.
// Beside the last two, the bare reference: the same records in a bare SQLite table laid out as
// the local database's, read by token, the key text first turned into the token by a plain hash
// of the same key texts. Each checks the token of the record it read.

#include "bench/BareTables.h"
#include "localdb/DbFileGroups.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "tests/support/SourceTree.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kSymbols = 40;
constexpr int kExpiries = 12;
constexpr int kStrikes = 52;

// What a window holds of one contract, and its token.
struct Texts {
    QByteArray instrument, symbol, expiry, strike, optionType, key;
    int32_t token;
    ContractRecord record;
};

struct Database {
    QTemporaryDir dir;
    std::vector<Texts> contracts;

    Database() {
        // The database root on drive D of a drives root of its own.
        qputenv("ZOVA_DRIVES", dir.path().toLocal8Bit());
        const QString root = dir.filePath(QStringLiteral("D/ZOVACDDB-PLW"));
        const QString folder = root + '/' + DbFiles::kCommonDbName;
        QDir().mkpath(folder);
        QFile::copy(SourcePath("resources/db/") + DbFiles::kCommonSchema,
                    folder + '/' + DbFiles::kCommonSchema);
        SetThreadTasksLookup([] {
            thread_local DbThreadTasks tasks;
            return &tasks;
        });
        gLocalDB = new CLocalDB;
        if (gLocalDB->InitTransactionFileService(root.toLocal8Bit().constData()) != 0 ||
            gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "bench", "", -1,
                                   nullptr) != 0)
            std::abort();
        Fill(CurrentThreadTasks()->blocks[0]);
        gHandlerDB.BuildContractMaps();
        gHandlerDB.FillContractKeyMap();
        for (Texts& t : contracts) {
            const ContractRecord& c = t.record;
            gHandler.MakeContractKey(t.key, t.instrument, t.symbol, c.expiryDate, c.strikePrice,
                                     FieldText(c.optionType));
        }
    }

    void Add(const DbTaskBlock& b, const ContractRecord& c) {
        if (zdb::FillNew(ComRec::SECURITY, &c, b.task, b.dbn) != zdb::kOkay) std::abort();
        Texts t;
        t.instrument = FieldText(c.instrumentName).toByteArray();
        t.symbol = FieldText(c.symbol).toByteArray();
        gHandler.FormatHostDateTime(c.expiryDate, &t.expiry, nullptr);
        if (c.strikePrice != -1) {
            char strike[16];
            std::snprintf(strike, sizeof strike, "%.4f", c.strikePrice / 1e7);
            t.strike = strike;
            t.optionType = FieldText(c.optionType).toByteArray();
        }
        t.token = c.token;
        t.record = c;
        contracts.push_back(t);
    }

    void Fill(const DbTaskBlock& b) {
        zdb::TrBegin("fill", b.task);
        for (auto [id, name] : {std::pair<int16_t, const char*>{201, "FUTCUR"}, {1001, "OPTCUR"}}) {
            InstrumentRecord r{};
            r.instrumentId = id;
            SetFieldText(r.instrumentName, name);
            if (zdb::FillNew(ComRec::INSTRUMENT, &r, b.task, b.dbn) != zdb::kOkay) std::abort();
        }
        int32_t token = 1001;
        for (int s = 0; s < kSymbols; ++s) {
            char symbol[11];
            std::snprintf(symbol, sizeof symbol, "SYM%02dINR", s);
            for (int e = 0; e < kExpiries; ++e) {
                const int32_t expiry =
                    int32_t(QDate(1980, 1, 1).daysTo(QDate(2030, 1 + e, 24)) * 86400 + 52200);
                for (int k = -1; k < kStrikes; ++k)
                    for (const char* type : {"CE", "PE"}) {
                        ContractRecord c{};
                        c.token = token++;
                        SetFieldText(c.instrumentName, k < 0 ? "FUTCUR" : "OPTCUR");
                        SetFieldText(c.symbol, symbol);
                        SetFieldText(c.series, "XX");
                        c.expiryDate = expiry;
                        c.strikePrice = k < 0 ? -1 : 700000000 + k * 2500000;
                        SetFieldText(c.optionType, k < 0 ? "XX" : type);
                        c.multiplier = 1000;
                        c.priceDecimals = 4;
                        SetFieldText(c.symbolCode, symbol);
                        Add(b, c);
                        if (k < 0) break; // one future
                    }
            }
        }
        zdb::TrEnd(b.task);
    }
};

Database& Db() {
    static Database database;
    return database;
}

// Contracts in a random order, the same for every benchmark.
template <class Lookup> void Run(benchmark::State& state, Lookup lookup) {
    Database& d = Db();
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> pick(0, d.contracts.size() - 1);
    ContractRecord out{};
    for (auto _ : state) {
        const Texts& t = d.contracts[pick(random)];
        if (!lookup(t, out) || out.token != t.token) state.SkipWithError("not found");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindContractByTexts(benchmark::State& state) {
    Run(state, [](const Texts& t, ContractRecord& out) {
        return gHandlerDB.FindContract(t.instrument, t.symbol, t.expiry.constData(), t.strike,
                                       t.optionType, out) == 1;
    });
}
BENCHMARK(BM_FindContractByTexts)->UseRealTime();

void BM_ContractByKeyText(benchmark::State& state) {
    Run(state, [](const Texts& t, ContractRecord& out) {
        const int32_t token = gHandler.GetContractKeyMap().value(t.key);
        return gLocalDB->GetSecRecordByToken(token, &out) == 0;
    });
}
BENCHMARK(BM_ContractByKeyText)->UseRealTime();

void BM_ContractByToken(benchmark::State& state) {
    Run(state, [](const Texts& t, ContractRecord& out) {
        return gLocalDB->GetSecRecordByToken(t.token, &out) == 0;
    });
}
BENCHMARK(BM_ContractByToken)->UseRealTime();

// The same contracts in a bare SQLite table, and a plain hash of their key texts.
struct Bare {
    zdb::DbSchema schema;
    std::unique_ptr<BareContracts> table;
    QHash<QByteArray, int32_t> keys;

    Bare() {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error))
            std::abort();
        std::vector<ContractRecord> records;
        for (const Texts& t : Db().contracts) {
            records.push_back(t.record);
            keys.insert(t.key, t.token);
        }
        table = std::make_unique<BareContracts>(schema, records);
        if (!table->Ok()) std::abort();
    }
};

Bare& TheBare() {
    static Bare bare;
    return bare;
}

void BM_BareContractByKeyText(benchmark::State& state) {
    Bare& bare = TheBare();
    Run(state, [&bare](const Texts& t, ContractRecord& out) {
        return bare.table->Read(bare.keys.value(t.key), &out);
    });
}
BENCHMARK(BM_BareContractByKeyText)->UseRealTime();

void BM_BareContractByToken(benchmark::State& state) {
    Bare& bare = TheBare();
    Run(state, [&bare](const Texts& t, ContractRecord& out) { return bare.table->Read(t.token, &out); });
}
BENCHMARK(BM_BareContractByToken)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
