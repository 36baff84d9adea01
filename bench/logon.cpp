// The reference-data part of a logon with full master data: the local-database update request
// goes out through the interactive network window and its TCP link to the exchange simulator,
// which streams 50,000 contracts (with the instruments, assets and broadcast map around them);
// each reply is routed back to the window on the main thread, where the sign-on handler writes
// it into the local database, until 1111 completes the logon. Beside it, in the same run:
// - BareSqliteContractInserts: the bare SQLite work of storing the same contracts, the floor:
//   into tables laid out as the local database's (the record and its seven key columns, their
//   indexes, the same journal settings), in one transaction, each contract looked up by its
//   token first, its asset read and the contract inserted, by prepared statements; every
//   result checked;
// - LocalDbContractInserts: the same records written through the local-database object, each
//   in a transaction of its own (argument 0) or all in one (argument 1).
#include "bench/BenchDatabases.h"
#include "bench/BenchExchange.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/SignOnHandler.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Full master data; a thousand contracts when the tests run the benchmarks once.
const int kContracts = BenchOnce() ? 1000 : 50000;
constexpr int kLogonKind = 1;
constexpr char kUserDb[] = "User1001";

// The handler of the benchmark: its requests go to the network window of the benchmark, and
// the completion is noted instead of told to a main frame.
class BenchHandler : public CSignOnHandler {
public:
    win::CMsgTarget* network = nullptr;
    bool completed = false;

protected:
    int PostRequest(const QByteArray& request, uint16_t subCode) override {
        return gHandler.PostDataMessage(network, Msg::SendRequest, subCode, request.constData(),
                                        int(request.size()));
    }
    void SendToMainFrame(win::UINT message, win::WPARAM) override {
        completed = completed || message == Msg::LogonComplete;
    }
    void PostToMainFrame(win::UINT, win::WPARAM) override {}
    void PostToBroadcastWindows(win::UINT, win::WPARAM) override {}
};

// The logon window's part: every routed reply goes to the handler.
class ReplyWindow : public win::CMsgTarget {
public:
    explicit ReplyWindow(CSignOnHandler& handler) {
        OnMessage(Msg::HostMessage, [&handler](win::WPARAM w, win::LPARAM block) {
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
                handler.OnReply(QByteArrayView(data, win::HIWORD(w)));
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
    }
};

class Site : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kLogonKind || !logon) return 0;
        out[0] = logon;
        return 1;
    }
    win::HWND logon = 0;
};

// The simulator with a logon script of full master data.
struct Exchange : BenchExchange {
    Exchange()
        : BenchExchange([](CHostSimulator& sim) {
              auto script = std::make_unique<SimLogon>();
              script->Parse(QStringLiteral("user 1001 ZOVA1 Dealer#1 0 active\n"
                                           "contracts %1\n"
                                           "instrument 201 FUTCUR \"Currency futures\"\n"
                                           "asset 1 USDINR 4 1000\n"
                                           "bcastmap \"US DOLLAR\" USDINR 1\n")
                                .arg(kContracts),
                            QStringLiteral("bench"), nullptr);
              sim.SetLogon(std::move(script));
          }) {}
};

// The databases of one run; the user's individual database is the one the handler writes.
struct Databases {
    Databases() : databases(kUserDb) {
        LocalDbShell::Inputs in;
        in.openIndividualDatabase = [](int) { return 1; };
        LocalDbShell::SetInputs(std::move(in));
    }
    ~Databases() {
        LocalDbShell::SetInputs({});
        gLocalDB->CloseDatabase(1, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
    }
    BenchDatabases databases;
};

void LogonWithFullMasterData(benchmark::State& state) {
    const TxRouteEntry entries[] = {
        {1111, 1u << (kLogonKind + 1), 1}, {7305, 1u << (kLogonKind + 1), 1},
        {7307, 1u << (kLogonKind + 1), 1}, {7308, 1u << (kLogonKind + 1), 1},
        {7324, 1u << (kLogonKind + 1), 1}, {7325, 1u << (kLogonKind + 1), 1},
        {7326, 1u << (kLogonKind + 1), 1}};
    TxRouteTables routes;
    routes.tables[0] = std::span<const TxRouteEntry>(entries);
    for (auto _ : state) {
        state.PauseTiming();
        auto exchange = std::make_unique<Exchange>();
        auto databases = std::make_unique<Databases>();
        BenchHandler handler;
        win::Final<ReplyWindow> logon(handler);
        logon.CreateHandle();
        Site site;
        site.logon = logon.GetSafeHwnd();
        SetNetworkSite(&site);
        wintest::Worker network;
        network.Start();
        std::unique_ptr<CInteractiveNetworkWnd> window;
        network.Run([&] {
            window =
                CreateInteractiveNetworkWnd(1, routes,
                                            {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(exchange->port), QString()});
        });
        handler.network = window.get();
        state.ResumeTiming();

        handler.SendDbUpdateRequest();
        wintest::PumpUntil([&] { return handler.completed; }, 120000);

        state.PauseTiming();
        ContractRecord last{};
        if (!handler.completed || gLocalDB->GetSecRecordByToken(1000 + kContracts, &last) != 0)
            state.SkipWithError("the logon did not store every contract");
        network.Run([&] { window.reset(); });
        SetNetworkSite(nullptr);
        databases.reset();
        exchange.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(LogonWithFullMasterData)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

// The contract records of the logon, as the simulator streams them.
std::vector<ContractRecord> LogonContracts() {
    std::vector<ContractRecord> records;
    for (int i = 0; i < kContracts; ++i) {
        const QByteArray m = SimLogon::ContractUpdate(i, 1400000000);
        ContractRecord c{};
        c.token = 1001 + i;
        c.assetToken = 1;
        std::memcpy(c.instrumentName, "FUTCUR", 7);
        std::memcpy(c.symbol, "USDINR", 7);
        std::memcpy(c.series, "XX", 3);
        c.expiryDate = qFromBigEndian<int32_t>(m.constData() + 62);
        c.strikePrice = -1;
        std::memcpy(c.optionType, "XX", 3);
        c.regularLot = 1;
        c.tickSize = 25000;
        records.push_back(c);
    }
    return records;
}

// A record type's table as the local database lays it out: the record, a column for each key,
// an index on each (unique keys unique, the others ordered by row after the key).
std::string TableSql(const zdb::DbSchema& schema, int type) {
    const zdb::DbRecordType& record = *schema.Record(type);
    const std::string table = zdb::TableName(type);
    std::string sql = "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, rec BLOB NOT NULL";
    for (const int key : record.keys)
        sql += ", " + zdb::KeyColumn(key) + " BLOB NOT NULL";
    sql += ");";
    for (const int key : record.keys) {
        const bool unique = schema.Key(key)->unique;
        sql += std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX i" +
               std::to_string(key) + " ON " + table + "(" + zdb::KeyColumn(key) +
               (unique ? "" : ", id") + ");";
    }
    return sql;
}

// The bare SQLite database of one run, with the statements of the contracts' store.
class BareStore {
public:
    explicit BareStore(const zdb::DbSchema& schema) : m_schema(schema) {
        const QByteArray path = m_dir.filePath(QStringLiteral("common.db")).toLocal8Bit();
        m_ok = sqlite3_open(path.constData(), &m_db) == SQLITE_OK &&
               Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                    "PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY;") &&
               Exec(TableSql(schema, ComRec::SECURITY)) && Exec(TableSql(schema, ComRec::ASSET));
        std::string columns = "rec", values = "?1";
        for (size_t i = 0; i < Keys(ComRec::SECURITY).size(); ++i) {
            columns += ", " + zdb::KeyColumn(Keys(ComRec::SECURITY)[i]);
            values += ", ?" + std::to_string(i + 2);
        }
        m_ok = m_ok &&
               Prepare("INSERT INTO " + zdb::TableName(ComRec::SECURITY) + "(" + columns +
                           ") VALUES(" + values + ")",
                       &m_insert) &&
               Prepare("SELECT id FROM " + zdb::TableName(ComRec::SECURITY) + " WHERE k" +
                           std::to_string(ComKey::SECURITY_TOKEN) + "=?1",
                       &m_findContract) &&
               Prepare("SELECT rec FROM " + zdb::TableName(ComRec::ASSET) + " WHERE k" +
                           std::to_string(ComKey::ASSET_TOKEN) + "=?1",
                       &m_findAsset);
    }
    ~BareStore() {
        for (sqlite3_stmt* s : {m_insert, m_findContract, m_findAsset})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    BareStore(const BareStore&) = delete;
    BareStore& operator=(const BareStore&) = delete;

    bool Ok() const { return m_ok; }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // A record with its key columns, as stored.
    struct Row {
        std::vector<char> record;
        std::vector<std::string> keys;
    };
    template <class Record> Row RowOf(int type, const Record& record) const {
        Row row{std::vector<char>(reinterpret_cast<const char*>(&record),
                                  reinterpret_cast<const char*>(&record) + sizeof record),
                {}};
        for (const int key : Keys(type))
            row.keys.push_back(m_schema.EncodeFromRecord(*m_schema.Key(key), &record));
        return row;
    }
    // Inserts a row of the type (the asset's, before the run).
    bool Insert(int type, const Row& row) {
        sqlite3_stmt* s = nullptr;
        std::string columns = "rec", values = "?1";
        for (size_t i = 0; i < row.keys.size(); ++i) {
            columns += ", " + zdb::KeyColumn(Keys(type)[i]);
            values += ", ?" + std::to_string(i + 2);
        }
        const bool ok = Prepare("INSERT INTO " + zdb::TableName(type) + "(" + columns +
                                    ") VALUES(" + values + ")",
                                &s) &&
                        Bind(s, row) && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
        return ok;
    }
    // A contract that is not stored yet, with an asset that is: looked up, the asset read,
    // inserted.
    bool StoreNewContract(const Row& contract, const std::string& tokenKey,
                          const std::string& assetKey) {
        return Find(m_findContract, tokenKey) == SQLITE_DONE &&
               Find(m_findAsset, assetKey) == SQLITE_ROW && Bind(m_insert, contract) &&
               Step(m_insert) == SQLITE_DONE;
    }
    int64_t Count(int type) {
        sqlite3_stmt* s = nullptr;
        const bool ok = Prepare("SELECT count(*) FROM " + zdb::TableName(type), &s) &&
                        sqlite3_step(s) == SQLITE_ROW;
        const int64_t count = ok ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return count;
    }

private:
    const std::vector<int>& Keys(int type) const { return m_schema.Record(type)->keys; }
    bool Prepare(const std::string& sql, sqlite3_stmt** s) {
        return sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) ==
               SQLITE_OK;
    }
    static bool Bind(sqlite3_stmt* s, const Row& row) {
        bool ok = sqlite3_bind_blob(s, 1, row.record.data(), int(row.record.size()),
                                    SQLITE_STATIC) == SQLITE_OK;
        for (size_t i = 0; i < row.keys.size(); ++i)
            ok = ok && sqlite3_bind_blob(s, int(i) + 2, row.keys[i].data(), int(row.keys[i].size()),
                                         SQLITE_STATIC) == SQLITE_OK;
        return ok;
    }
    static int Step(sqlite3_stmt* s) {
        const int result = sqlite3_step(s);
        sqlite3_reset(s);
        return result;
    }
    static int Find(sqlite3_stmt* s, const std::string& key) {
        if (sqlite3_bind_blob(s, 1, key.data(), int(key.size()), SQLITE_STATIC) != SQLITE_OK)
            return SQLITE_ERROR;
        return Step(s);
    }

    const zdb::DbSchema& m_schema;
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_findContract = nullptr;
    sqlite3_stmt* m_findAsset = nullptr;
    bool m_ok = false;
};

void BareSqliteContractInserts(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The rows as the local database stores them: the asset's precision and multiplier copied
    // into each new contract, the key columns encoded beforehand.
    AssetRecord asset{};
    asset.token = 1;
    std::memcpy(asset.name, "USDINR", 7);
    const zdb::DbKey& tokenKey = *schema.Key(ComKey::SECURITY_TOKEN);
    const zdb::DbKey& assetKey = *schema.Key(ComKey::ASSET_TOKEN);
    std::vector<BareStore::Row> rows;
    std::vector<std::string> tokens;
    std::string assetToken;
    {
        const BareStore layout(schema);
        for (ContractRecord c : LogonContracts()) {
            c.multiplier = asset.multiplier;
            c.priceDecimals = asset.precision;
            rows.push_back(layout.RowOf(ComRec::SECURITY, c));
            tokens.push_back(schema.EncodeFromValue(tokenKey, &c.token));
        }
        assetToken = schema.EncodeFromValue(assetKey, &asset.token);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<BareStore>(schema);
        if (!store->Ok() || !store->Insert(ComRec::ASSET, store->RowOf(ComRec::ASSET, asset))) {
            state.SkipWithError("the bare database could not be made");
            break;
        }
        state.ResumeTiming();
        bool stored = store->Exec("BEGIN");
        for (size_t i = 0; stored && i < rows.size(); ++i)
            stored = store->StoreNewContract(rows[i], tokens[i], assetToken);
        stored = stored && store->Exec("COMMIT");
        state.PauseTiming();
        if (!stored || store->Count(ComRec::SECURITY) != kContracts) {
            state.SkipWithError("the contracts were not stored");
            break;
        }
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BareSqliteContractInserts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

// The same contract records written through the local-database object into the common
// database: each in a transaction of its own (argument 0), or all in one (argument 1).
void LocalDbContractInserts(benchmark::State& state) {
    const bool oneTransaction = state.range(0) != 0;
    const std::vector<ContractRecord> records = LogonContracts();
    for (auto _ : state) {
        state.PauseTiming();
        auto databases = std::make_unique<Databases>();
        AssetRecord asset{};
        asset.token = 1;
        std::memcpy(asset.name, "USDINR", 7);
        if (gLocalDB->InitialiseAssetDB(asset, 0) != 0) {
            state.SkipWithError("the asset was not stored");
            break;
        }
        state.ResumeTiming();
        bool stored = !oneTransaction || gLocalDB->BeginTransactions(-1) == 0;
        for (const ContractRecord& c : records)
            stored = stored && gLocalDB->UpdateContractFromHost(c, 0) == 0;
        stored = stored && (!oneTransaction || gLocalDB->EndTransactions(-1) == 0);
        state.PauseTiming();
        ContractRecord last{};
        if (!stored || gLocalDB->GetSecRecordByToken(1000 + kContracts, &last) != 0) {
            state.SkipWithError("the contracts were not stored");
            break;
        }
        databases.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(LocalDbContractInserts)
    ->ArgName("oneTransaction")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
