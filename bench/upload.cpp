// The master-file upload of a contract file with full master data (50,000 currency futures):
// - UploadContractFile: the file read line by line, each line split into its image, looked up
//   by token and added through the local-database object, with its report line;
// - BareSqliteContractInserts: the floor, the same rows (the records the loader makes, with
//   their key columns encoded beforehand) into a table laid out as the local database's (the
//   record and a column and an index for each key, the same journal settings), in one
//   transaction, each looked up by its token first, by prepared statements; every result
//   checked.
#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/MasterFileUpload.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "platform/fs/Drives.h"
#include "tests/support/SourceTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Full master data; a thousand contracts when the tests run the benchmarks once.
const int kContracts = BenchOnce() ? 1000 : 50000;
constexpr int32_t kFirstToken = 1001;

// The contract file: its header and one currency future per line, each expiring a minute after
// the one before.
QByteArray ContractFile() {
    QByteArray file = "ZOVACD contract master\n";
    for (int i = 0; i < kContracts; ++i) {
        QByteArray fields[69];
        fields[0] = QByteArray::number(kFirstToken + i);
        fields[1] = "1";
        fields[2] = "FUTCUR";
        fields[3] = "USDINR";
        fields[4] = "XX";
        fields[6] = QByteArray::number(1480000000 + i * 60);
        fields[7] = "-1";
        fields[8] = "XX";
        fields[9] = "4";
        fields[30] = "1000";
        fields[31] = "1";
        fields[32] = "25000";
        fields[33] = "1000000000000";
        fields[47] = "1480550400";
        fields[51] = "1000";
        fields[53] = "USDINR FUT " + QByteArray::number(i);
        fields[67] = "1000";
        fields[68] = "N";
        for (int f = 0; f < 69; ++f)
            file += fields[f] + (f < 68 ? '|' : '\n');
    }
    return file;
}

// The databases of one run, and the contract file on their drive.
struct Databases {
    explicit Databases(const QByteArray& file) : databases("User1") {
        QFile out(zfs::NativePath(QStringLiteral("D:\\cd_contract.txt")));
        written = out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
    }
    ~Databases() {
        gLocalDB->CloseDatabase(1, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
    }
    BenchDatabases databases;
    bool written = false;
};

void UploadContractFile(benchmark::State& state) {
    const QByteArray file = ContractFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto databases = std::make_unique<Databases>(file);
        if (!databases->written) {
            state.SkipWithError("the contract file could not be written");
            break;
        }
        state.ResumeTiming();
        bool stored = false;
        {
            CMasterFileUpload upload('D');
            stored = upload.UploadContractFile();
        }
        state.PauseTiming();
        ContractRecord last{};
        if (!stored || gLocalDB->GetSecRecordByToken(kFirstToken + kContracts - 1, &last) != 0 ||
            last.priceDecimals != 4) {
            state.SkipWithError("the contracts were not stored");
            break;
        }
        databases.reset();
        state.ResumeTiming();
    }
    state.counters["s_per_file"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(UploadContractFile)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

// The bare SQLite database of one run: the contract table and its two statements.
class BareStore : public BareSqliteDb {
public:
    explicit BareStore(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::SECURITY)) &&
               PrepareInsert(ComRec::SECURITY, &m_insert) &&
               PrepareFind("rec", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_find);
    }

    // A record with its key columns, and its token's key.
    struct Row {
        ContractRecord record;
        std::vector<std::string> keys;
        std::string token;
    };

    // A contract that is not stored yet: looked up by its token, then inserted.
    bool StoreNew(const Row& row) {
        if (Find(m_find, row.token) != SQLITE_DONE) return false;
        bool ok = Blob(m_insert, 1, &row.record, sizeof row.record);
        for (size_t i = 0; i < row.keys.size(); ++i)
            ok = ok && Blob(m_insert, int(i) + 2, row.keys[i].data(), row.keys[i].size());
        return ok && Step(m_insert) == SQLITE_DONE;
    }
    int64_t Count() { return BareSqliteDb::Count(ComRec::SECURITY); }

private:
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_find = nullptr;
};

void BareSqliteContractInserts(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The rows the upload stores: each line's record as the loader makes it.
    std::vector<BareStore::Row> rows;
    {
        const Databases loader(ContractFile());
        const QByteArray file = ContractFile();
        for (const QByteArray& line : file.split('\n')) {
            ContractLine image;
            if (line.isEmpty() || line.startsWith("ZOVACD") ||
                CMasterFileUpload::SplitContractLine(line, &image) != 0)
                continue;
            BareStore::Row row{};
            gLocalDB->LoadDBObjectContract(&row.record, &image);
            for (const int key : schema.Record(ComRec::SECURITY)->keys)
                row.keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &row.record));
            row.token =
                schema.EncodeFromValue(*schema.Key(ComKey::SECURITY_TOKEN), &row.record.token);
            rows.push_back(std::move(row));
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<BareStore>(schema);
        if (!store->Ok()) {
            state.SkipWithError("the bare database could not be made");
            break;
        }
        state.ResumeTiming();
        bool stored = store->Exec("BEGIN");
        for (size_t i = 0; stored && i < rows.size(); ++i)
            stored = store->StoreNew(rows[i]);
        stored = stored && store->Exec("COMMIT");
        state.PauseTiming();
        if (!stored || store->Count() != kContracts) {
            state.SkipWithError("the contracts were not stored");
            break;
        }
        store.reset();
        state.ResumeTiming();
    }
    state.counters["s_per_file"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BareSqliteContractInserts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

} // namespace

BENCHMARK_MAIN();
