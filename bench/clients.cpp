// The upload of a client list file of 10,000 lines into an empty client master: each line read,
// split and checked (its account looked up for the member, its participant looked up), the
// client added in a write of its own and the line copied to the error file. Beside it, in the
// same run:
// - BareSqliteClientInserts: the bare SQLite work of storing the same records, the floor: into
//   tables laid out as the local database's (the record and its two key columns, their indexes,
//   the same journal settings), in one transaction, each client's participant and account
//   looked up first and the client inserted, by prepared statements; every result checked.
#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "limits/ClientFiles.h"
#include "limits/ClientList.h"
#include "localdb/ClientRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "platform/fs/Drives.h"
#include "shell/AppData.h"
#include "tests/support/SourceTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kLines = BenchOnce() ? 100 : 10000;
constexpr char kUserDb[] = "User1001";
constexpr char kMember[] = "M0001";
constexpr char kParticipant[] = "P1";
constexpr char kPan[] = "ABCDE1234F";

QByteArray Account(int i) {
    return "C" + QByteArray::number(i).rightJustified(6, '0');
}
QByteArray Name(int i) {
    return "CLIENTNAME" + QByteArray::number(i);
}

// The client master's databases of one run, the market's member logged on, the participant known.
struct Databases {
    Databases() : databases(kUserDb) {
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cd.m_bLoggedOn = 1;
        SetFieldText(cd.m_szMemberId, kMember);
        cd.m_nUserId = 1001;
        ParticipantKey key{};
        key.market = kMarketCD;
        SetFieldText(key.participantId, kParticipant);
        ParticipantRecord p{};
        SetFieldText(p.participantId, kParticipant);
        p.market = kMarketCD;
        if (gLocalDB->WriteParticipantRecord(key, p, 0) != 0) std::abort();
        gApp.InstallLocalDbInputs();
    }
    ~Databases() {
        LocalDbShell::SetInputs({});
        gLocalDB->CloseDatabase(1, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
        gApp.m_Sessions[kMarketCD].Reset();
    }
    BenchDatabases databases;
};

void UploadClientFile(benchmark::State& state) {
    QByteArray file;
    for (int i = 0; i < kLines; ++i)
        file += Account(i) + ',' + Name(i) + ',' + kParticipant + ',' + kPan + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto databases = std::make_unique<Databases>();
        const QString path = QStringLiteral("D:\\clients.txt");
        QFile upload(zfs::NativePath(path));
        if (!upload.open(QIODevice::WriteOnly) || upload.write(file) != file.size()) {
            state.SkipWithError("the upload file was not written");
            break;
        }
        upload.close();
        const CClientList list(CClientList::Clients, kMarketCD);
        state.ResumeTiming();
        const ClientFiles::UploadResult result = ClientFiles::UploadClientFile(path, list);
        state.PauseTiming();
        std::vector<ClientRecord> stored;
        if (result.added != kLines || list.Search({}, {}, {}, {}, stored) != 0 ||
            int(stored.size()) != kLines) {
            state.SkipWithError("the upload did not add every client");
            break;
        }
        databases.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(UploadClientFile)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(5));

// A record with its key columns, as the local database stores it.
struct Row {
    std::string record;
    std::vector<std::string> keys;
};
template <class Record> Row RowOf(const zdb::DbSchema& schema, int type, const Record& record) {
    Row row{std::string(reinterpret_cast<const char*>(&record), sizeof record), {}};
    for (const int key : schema.Record(type)->keys)
        row.keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &record));
    return row;
}

// The bare database of one run: the client and participant tables, the participant stored.
class BareStore : public BareSqliteDb {
public:
    BareStore(const zdb::DbSchema& schema, const Row& participant) : BareSqliteDb(schema) {
        sqlite3_stmt* insertParticipant = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::CLIENT)) &&
               Exec(BareTableSql(schema, ComRec::PARTICIPANT)) &&
               PrepareInsert(ComRec::CLIENT, &m_insert) &&
               PrepareFind("id", ComRec::CLIENT, ComKey::CLIENT_ACC_MEMBER, &m_find) &&
               PrepareFind("rec", ComRec::PARTICIPANT, ComKey::PARTICIPANT_MKT_ID,
                           &m_findParticipant) &&
               PrepareInsert(ComRec::PARTICIPANT, &insertParticipant) &&
               Bind(insertParticipant, participant) && Step(insertParticipant) == SQLITE_DONE;
    }

    // A client whose participant is known and whose account is not stored yet for the member:
    // looked up, inserted.
    bool StoreNewClient(const Row& client, const std::string& byAccount,
                        const std::string& participant) {
        return Find(m_findParticipant, participant) == SQLITE_ROW &&
               Find(m_find, byAccount) == SQLITE_DONE && Bind(m_insert, client) &&
               Step(m_insert) == SQLITE_DONE;
    }
    int64_t Count() { return BareSqliteDb::Count(ComRec::CLIENT); }

private:
    static bool Bind(sqlite3_stmt* s, const Row& row) {
        bool ok = Blob(s, 1, row.record.data(), row.record.size());
        for (size_t i = 0; i < row.keys.size(); ++i)
            ok = ok && Blob(s, int(i) + 2, row.keys[i].data(), row.keys[i].size());
        return ok;
    }

    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_findParticipant = nullptr;
};

void BareSqliteClientInserts(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The rows as the upload stores them, the keys encoded beforehand.
    std::vector<Row> rows;
    std::vector<std::string> accounts;
    for (int i = 0; i < kLines; ++i) {
        ClientRecord c{};
        SetFieldText(c.accountNumber, Account(i));
        SetFieldText(c.clientName, Name(i));
        SetFieldText(c.participantId, kParticipant);
        SetFieldText(c.memberId, kMember);
        c.userId = 1001;
        SetFieldText(c.pan, kPan);
        rows.push_back(RowOf(schema, ComRec::CLIENT, c));
        accounts.push_back(schema.EncodeFromRecord(*schema.Key(ComKey::CLIENT_ACC_MEMBER), &c));
    }
    ParticipantRecord p{};
    SetFieldText(p.participantId, kParticipant);
    p.market = kMarketCD;
    const Row participant = RowOf(schema, ComRec::PARTICIPANT, p);
    const std::string participantKey =
        schema.EncodeFromRecord(*schema.Key(ComKey::PARTICIPANT_MKT_ID), &p);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<BareStore>(schema, participant);
        if (!store->Ok()) {
            state.SkipWithError("the bare database could not be made");
            break;
        }
        state.ResumeTiming();
        bool stored = store->Exec("BEGIN");
        for (size_t i = 0; stored && i < rows.size(); ++i)
            stored = store->StoreNewClient(rows[i], accounts[i], participantKey);
        stored = stored && store->Exec("COMMIT");
        state.PauseTiming();
        if (!stored || store->Count() != kLines) {
            state.SkipWithError("the clients were not stored");
            break;
        }
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BareSqliteClientInserts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(5));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
