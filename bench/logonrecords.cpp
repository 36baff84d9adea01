// Writes of the reference records on the logon and broadcast paths, on a common database of
// 5,000 contracts with about 1,000 spreads, 20 indexes and 50 assets, and a user database:
// - an index broadcast of 6 entries stored (one transaction, every index record walked);
// - a host contract update that changes a leg value, so that the contract's spreads follow;
// - a host contract update that changes only the contract;
// - the check of a typed password against the stored digest (made slow on purpose);
// - a ticker's open interest stored per token (the market-watch store window, per record);
// - the whole contract table read at the end of a logon, and the symbols and expiries of all
//   contracts collected (a lock per step).
//
// Beside each but the password check (a digest made slow on purpose, whose bare form is the
// digest itself), the bare reference doing the same work in the same run: the same records in
// bare SQLite tables of the common database's layout and keys, the log copied back off the
// writing thread as the program's is; each write one transaction: the index records walked in
// name order and those the broadcast names rewritten; the contract found by token and rewritten,
// and when its leg values changed the spreads found by first and by second leg and rewritten;
// the ticker's value found by token and rewritten or added; the contract table read whole in
// record order; the contracts walked in token order collecting symbols and expiries, and the
// expiry lists made of them (the spreads walked for their expiry pairs, each expiry written as a
// date, read back and compared with today). Each checks what it wrote or read. Before the reads
// of the contract table each side copies its log back into the file whole, so that both read
// their records from the file whatever the writes before (as many as each side's time allowed)
// left in the log.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "localdb/IndexRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/SpreadContractRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kContracts = 5000;
constexpr int kFirstToken = 1001;
constexpr int kIndexes = 20;
constexpr int kEntries = 6;
constexpr int kAssets = 50;
// Unix seconds of host time 0 (1980-01-01 00:00 at the exchange), and the exchange's zone.
constexpr qint64 kLogonRecordsHostEpoch = 315513000;
constexpr qint64 kLogonRecordsZone = 19800;
constexpr qint64 kLogonRecordsUnixDay = 2440588; // the Julian day of 1970-01-01
constexpr char kLogonRecordsMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr char kUser[] = "User7";

ContractRecord MakeContract(int32_t token) {
    ContractRecord c{};
    c.token = token;
    c.assetToken = 1 + token % kAssets;
    SetFieldText(c.instrumentName, "FUTCUR");
    char symbol[11];
    std::snprintf(symbol, sizeof symbol, "SYM%02dINR", token % kAssets);
    SetFieldText(c.symbol, symbol);
    SetFieldText(c.optionType, "XX");
    c.expiryDate = 1400000000 + token * 86400; // one contract per expiry
    c.strikePrice = -1;
    c.regularLot = 1;
    c.multiplier = 1000;
    c.priceDecimals = 4;
    c.marketTypes[0].eligibility = '1';
    return c;
}

SpdContractRecord MakeSpread(int32_t leg1) {
    SpdContractRecord s{};
    s.leg1Token = leg1;
    s.leg2Token = leg1 + 1;
    SetFieldText(s.leg1Instrument, "FUTCUR");
    return s;
}

IndexInfoRecord MakeIndex(int i) {
    IndexInfoRecord r{};
    std::snprintf(r.name, sizeof r.name, "INDEX %02d", i);
    r.indexNumber = i + 1;
    return r;
}

QByteArray IndexBroadcast(int32_t logTime) {
    QByteArray m(40, '\0');
    std::memcpy(m.data() + 4, &logTime, sizeof logTime);
    const int16_t n = kEntries;
    m.append(reinterpret_cast<const char*>(&n), sizeof n);
    for (int i = 0; i < kEntries; ++i) {
        IndexBroadcastEntry e{};
        std::snprintf(e.name, sizeof e.name, "INDEX %02d", i * 3);
        for (int v = 0; v < 12; ++v)
            e.values[v] = logTime + v;
        m.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return m;
}

struct Database {
    BenchDatabases databases{kUser};

    Database() {
        Fill();
        if (gLocalDB->AddStoredPassword("Secret12", 1) != 0) std::abort();
    }

    // Through the operations, in one transaction.
    static void Fill() {
        const auto check = [](int16_t result) {
            if (result != 0) std::abort();
        };
        check(gLocalDB->BeginTransactions(-1));
        for (int32_t token = 1; token <= kAssets; ++token) {
            AssetRecord a{};
            a.token = token;
            std::snprintf(a.name, sizeof a.name, "SYM%02dINR", token);
            a.multiplier = 1000;
            a.precision = 4;
            check(gLocalDB->InitialiseAssetDB(a, 0));
        }
        for (int32_t token = kFirstToken; token < kFirstToken + kContracts; ++token)
            check(gLocalDB->UpdateContractFromHost(MakeContract(token), 0));
        // Every fifth contract is the first leg of a spread with the next one.
        for (int32_t token = kFirstToken + 4; token + 1 < kFirstToken + kContracts; token += 5)
            check(gLocalDB->UpdateSpdContractFromHost(MakeSpread(token), 0));
        for (int i = 0; i < kIndexes; ++i)
            check(gLocalDB->InitialiseIndexDB(MakeIndex(i)));
        check(gLocalDB->EndTransactions(-1));
    }
};

Database& Db() {
    static Database database;
    return database;
}

// `copy` tried until it copies the log back whole: a pass of the checkpointer's thread under way
// keeps it out until it ends.
template <class Copy> bool UntilCopied(Copy copy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        if (copy()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The program's common database: its log copied back into the file whole (and emptied).
bool CopyLogBack() {
    const std::string folder =
        (qgetenv("ZOVA_DRIVES") + "/D/ZOVACDDB-PLW/" + DbFiles::kCommonDbName).toStdString();
    const std::string path = zdb::DataFilePath(folder, DbFiles::kCommonDbName);
    sqlite3* sql = nullptr;
    const bool copied =
        sqlite3_open_v2(path.c_str(), &sql, SQLITE_OPEN_READWRITE, "unix-excl") == SQLITE_OK &&
        sqlite3_busy_timeout(sql, 10000) == SQLITE_OK &&
        // the schema read finds the file in its log mode
        sqlite3_exec(sql, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
            SQLITE_OK &&
        UntilCopied([sql] {
            return sqlite3_wal_checkpoint_v2(sql, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                             nullptr) == SQLITE_OK;
        });
    sqlite3_close(sql);
    return copied;
}

void BM_IndexBroadcast(benchmark::State& state) {
    Db();
    int32_t logTime = 1;
    for (auto _ : state)
        if (gLocalDB->UpdtIndexOnBcast(IndexBroadcast(logTime++)) != 0)
            state.SkipWithError("not stored");
    state.SetItemsProcessed(state.iterations());
    IndexInfoRecord last{};
    if (gLocalDB->GetIndexInfo(1 + (kEntries - 1) * 3, &last) != 0 ||
        last.values[0] != logTime - 1)
        state.SkipWithError("the last broadcast was not stored");
}
BENCHMARK(BM_IndexBroadcast)->UseRealTime();

// Host updates of the contracts that lead a spread, in turn.
template <class Change> void HostUpdates(benchmark::State& state, Change change) {
    Db();
    int32_t token = kFirstToken + 4;
    int32_t round = 0;
    for (auto _ : state) {
        ContractRecord c = MakeContract(token);
        change(c, ++round);
        if (gLocalDB->UpdateContractFromHost(c, 0) != 0) state.SkipWithError("not stored");
        token = token + 5 < kFirstToken + kContracts ? token + 5 : kFirstToken + 4;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HostUpdateWithSpreads(benchmark::State& state) {
    HostUpdates(state, [](ContractRecord& c, int32_t round) { c.regularLot = 1 + round % 7; });
}
BENCHMARK(BM_HostUpdateWithSpreads)->UseRealTime();

void BM_HostUpdateAlone(benchmark::State& state) {
    HostUpdates(state, [](ContractRecord& c, int32_t round) { c.updateTime = round; });
}
BENCHMARK(BM_HostUpdateAlone)->UseRealTime();

void BM_PasswordCheck(benchmark::State& state) {
    Db();
    PasswordVerifier stored{};
    if (gLocalDB->GetStoredPassword(&stored, 1) != 0) std::abort();
    for (auto _ : state)
        if (!PasswordMatches(stored, "Secret12")) state.SkipWithError("no match");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswordCheck)->UseRealTime()->Unit(benchmark::kMillisecond);

// The open interest of one ticker record, the tokens in turn (the record exists after the
// first round).
void BM_TickerOpenInterest(benchmark::State& state) {
    Db();
    int32_t token = kFirstToken;
    TmpOrdValueRecord values{};
    for (auto _ : state) {
        values.value[2] = token;
        if (gLocalDB->UpdateTmpOrdValue(token, &values, 1) != 0) state.SkipWithError("not stored");
        token = token + 1 < kFirstToken + kContracts ? token + 1 : kFirstToken;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickerOpenInterest)->UseRealTime();

void BM_WholeContractTable(benchmark::State& state) {
    Db();
    if (!CopyLogBack()) state.SkipWithError("the log was not copied back");
    for (auto _ : state) {
        std::vector<ContractRecord> table;
        if (gLocalDB->ReadAllSecRecords(table) != kContracts) state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_WholeContractTable)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ContractSymbols(benchmark::State& state) {
    Db();
    if (!CopyLogBack()) state.SkipWithError("the log was not copied back");
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> securities, contracts;
        if (gLocalDB->CollectContractSymbols(&securities, &contracts, kFirstToken) != 0)
            state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_ContractSymbols)->UseRealTime()->Unit(benchmark::kMillisecond);


// --- the bare reference ---

// The common database's tables of the records above, bare.
class BareCommon : public BareSqliteDb {
public:
    explicit BareCommon(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        for (const int type :
             {ComRec::SECURITY, ComRec::SPD_CONTRACT, ComRec::INDEX_INFO, ComRec::TMP_ORD_VALUE}) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_stmt* rewrite = nullptr;
            m_ok = m_ok && Exec(BareTableSql(schema, type)) && PrepareInsert(type, &insert) &&
                   PrepareRewrite(type, &rewrite);
            m_insert[type] = insert;
            m_rewrite[type] = rewrite;
        }
        m_ok = m_ok && Exec("BEGIN");
        for (int32_t token = kFirstToken; m_ok && token < kFirstToken + kContracts; ++token) {
            ContractRecord c = MakeContract(token);
            c.tickerBits = 0;
            m_ok = Add(ComRec::SECURITY, &c);
        }
        for (int32_t token = kFirstToken + 4; m_ok && token + 1 < kFirstToken + kContracts;
             token += 5) {
            const SpdContractRecord spread = MakeSpread(token);
            m_ok = Add(ComRec::SPD_CONTRACT, &spread);
        }
        for (int i = 0; m_ok && i < kIndexes; ++i) {
            const IndexInfoRecord index = MakeIndex(i);
            m_ok = Add(ComRec::INDEX_INFO, &index);
        }
        m_ok = m_ok && Exec("COMMIT");
        CheckpointOffThread();
    }

    // The records of `type` from the first whose `key` is `value` or more, in key order, each
    // handed to `use` with its row until it answers false; false when a step failed.
    template <class Record, class Use> bool Walk(int type, int key, const void* value, Use use) {
        sqlite3_stmt* s = Statement(m_walks, type, key, " >= ?1 ORDER BY ");
        std::string from;
        if (value) from = m_schema.EncodeFromValue(*m_schema.Key(key), value);
        if (!s || !Blob(s, 1, from.data(), from.size())) return false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            Record r;
            if (sqlite3_column_bytes(s, 1) != int(sizeof r)) break;
            std::memcpy(&r, sqlite3_column_blob(s, 1), sizeof r);
            if (!use(r, sqlite3_column_int64(s, 0))) {
                rc = SQLITE_DONE;
                break;
            }
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    // The first record whose `key` is `value`, with its row.
    template <class Record>
    std::optional<std::pair<Record, int64_t>> Find(int type, int key, const void* value) {
        sqlite3_stmt* s = Statement(m_finds, type, key, " = ?1 ORDER BY ");
        const std::string k = m_schema.EncodeFromValue(*m_schema.Key(key), value);
        std::optional<std::pair<Record, int64_t>> found;
        if (s && Blob(s, 1, k.data(), k.size()) && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_bytes(s, 1) == int(sizeof(Record))) {
            Record r;
            std::memcpy(&r, sqlite3_column_blob(s, 1), sizeof r);
            found.emplace(r, sqlite3_column_int64(s, 0));
        }
        if (s) sqlite3_reset(s);
        return found;
    }
    bool Add(int type, const void* record) { return InsertRecord(m_insert[type], type, record); }
    // The record at `row` rewritten with its keys.
    bool Rewrite(int type, int64_t row, const void* record) {
        sqlite3_stmt* s = m_rewrite[type];
        std::vector<std::string> keys;
        for (const int key : m_schema.Record(type)->keys)
            keys.push_back(m_schema.EncodeFromRecord(*m_schema.Key(key), record));
        bool ok = Blob(s, 1, record, size_t(m_schema.Record(type)->size));
        int n = 1;
        for (const std::string& k : keys)
            ok = ok && Blob(s, ++n, k.data(), k.size());
        return ok && sqlite3_bind_int64(s, n + 1, row) == SQLITE_OK && Step(s) == SQLITE_DONE;
    }
    // The log copied back into the file whole (and emptied).
    bool CopyLogBack() {
        sqlite3_stmt* s = nullptr;
        return Prepare("PRAGMA wal_checkpoint(TRUNCATE)", &s) && UntilCopied([s] {
                   const bool copied =
                       sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
                   sqlite3_reset(s);
                   return copied;
               });
    }
    // Every contract in record order.
    int ReadAll(std::vector<ContractRecord>& table) {
        if (!m_all &&
            !Prepare("SELECT rec FROM " + zdb::TableName(ComRec::SECURITY) + " ORDER BY id",
                     &m_all))
            return -1;
        int rc;
        while ((rc = sqlite3_step(m_all)) == SQLITE_ROW) {
            ContractRecord c;
            std::memcpy(&c, sqlite3_column_blob(m_all, 0), sizeof c);
            table.push_back(c);
        }
        sqlite3_reset(m_all);
        return rc == SQLITE_DONE ? int(table.size()) : -1;
    }

private:
    bool PrepareRewrite(int type, sqlite3_stmt** s) {
        std::string set = "rec = ?1";
        int n = 1;
        for (const int key : m_schema.Record(type)->keys)
            set += ", " + zdb::KeyColumn(key) + " = ?" + std::to_string(++n);
        return Prepare("UPDATE " + zdb::TableName(type) + " SET " + set + " WHERE id = ?" +
                           std::to_string(n + 1),
                       s);
    }
    sqlite3_stmt* Statement(std::map<std::pair<int, int>, sqlite3_stmt*>& cache, int type, int key,
                            const char* condition) {
        sqlite3_stmt*& s = cache[{type, key}];
        const std::string column = zdb::KeyColumn(key);
        if (!s && !Prepare("SELECT id, rec FROM " + zdb::TableName(type) + " WHERE " + column +
                               condition + column + ", id",
                           &s))
            return nullptr;
        return s;
    }

    std::map<int, sqlite3_stmt*> m_insert;
    std::map<int, sqlite3_stmt*> m_rewrite;
    std::map<std::pair<int, int>, sqlite3_stmt*> m_walks;
    std::map<std::pair<int, int>, sqlite3_stmt*> m_finds;
    sqlite3_stmt* m_all = nullptr;
};

BareCommon* TheBare(benchmark::State& state) {
    Db(); // the same program state around both
    static zdb::DbSchema schema;
    static std::unique_ptr<BareCommon> bare = [] {
        std::string error;
        std::unique_ptr<BareCommon> made;
        if (schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error))
            made = std::make_unique<BareCommon>(schema);
        if (made && !made->Ok()) made.reset();
        return made;
    }();
    if (!bare) state.SkipWithError("the bare database could not be made");
    return bare.get();
}

// The index broadcast: the index records walked in name order, those it names rewritten, the
// others it names added.
bool BareIndexBroadcast(BareCommon& db, const QByteArray& message) {
    int32_t logTime = 0;
    int16_t count = 0;
    std::memcpy(&logTime, message.data() + 4, sizeof logTime);
    std::memcpy(&count, message.data() + 40, sizeof count);
    std::vector<IndexBroadcastEntry> entries(static_cast<size_t>(count));
    std::memcpy(entries.data(), message.data() + 42, entries.size() * sizeof(IndexBroadcastEntry));
    std::vector<std::optional<QByteArray>> names;
    for (const IndexBroadcastEntry& e : entries)
        names.emplace_back(QByteArray(e.name, int(strnlen(e.name, sizeof e.name))).trimmed());
    const auto copy = [&](IndexInfoRecord& rec, size_t i) {
        SetFieldText(rec.name, *names[i]);
        std::memcpy(rec.values, entries[i].values, sizeof rec.values);
        rec.entryChar = entries[i].entryChar;
        rec.updateTime = logTime;
    };
    bool ok = db.Exec("BEGIN IMMEDIATE");
    ok = ok && db.Walk<IndexInfoRecord>(
                   ComRec::INDEX_INFO, ComKey::INDEX_INFO_NAME, nullptr,
                   [&](IndexInfoRecord rec, int64_t row) {
                       const QByteArray name(rec.name, int(strnlen(rec.name, sizeof rec.name)));
                       for (size_t i = 0; i < names.size(); ++i) {
                           if (!names[i] || *names[i] != name) continue;
                           copy(rec, i);
                           names[i].reset();
                           ok = db.Rewrite(ComRec::INDEX_INFO, row, &rec);
                           break;
                       }
                       return ok;
                   });
    for (size_t i = 0; ok && i < names.size(); ++i) {
        if (!names[i]) continue;
        IndexInfoRecord rec{};
        copy(rec, i);
        rec.indexNumber = kIndexNumberUnset;
        ok = db.Add(ComRec::INDEX_INFO, &rec);
    }
    return db.Exec("COMMIT") && ok;
}

void BM_BareIndexBroadcast(benchmark::State& state) {
    BareCommon* db = TheBare(state);
    if (!db) return;
    int32_t logTime = 1;
    for (auto _ : state)
        if (!BareIndexBroadcast(*db, IndexBroadcast(logTime++))) state.SkipWithError("not stored");
    state.SetItemsProcessed(state.iterations());
    const int32_t number = 1 + (kEntries - 1) * 3;
    const auto last = db->Find<IndexInfoRecord>(ComRec::INDEX_INFO, ComKey::INDEX_INFO_NO, &number);
    if (!last || last->first.values[0] != logTime - 1)
        state.SkipWithError("the last broadcast was not stored");
}
BENCHMARK(BM_BareIndexBroadcast)->UseRealTime();

// A host update of a contract: found by token and rewritten; its spreads follow a change of its
// leg values.
bool BareHostUpdate(BareCommon& db, ContractRecord in, bool* followed) {
    bool ok = db.Exec("BEGIN IMMEDIATE");
    const auto stored = db.Find<ContractRecord>(ComRec::SECURITY, ComKey::SECURITY_TOKEN, &in.token);
    ok = ok && stored.has_value();
    bool follow = false;
    if (ok) {
        const ContractRecord& was = stored->first;
        in.multiplier = was.multiplier;
        in.priceDecimals = was.priceDecimals;
        std::memcpy(in.symbolCode, was.symbolCode, sizeof in.symbolCode);
        follow = in.marketTypes[0].eligibility != '1' || in.contractValue != was.contractValue ||
                 in.regularLot != was.regularLot || in.tickSize != was.tickSize;
        ok = db.Rewrite(ComRec::SECURITY, stored->second, &in);
    }
    *followed = ok && follow;
    if (ok && follow) {
        const auto legs = [&](SpdContractRecord& rec, bool leg1) {
            rec.eligibility = in.marketTypes[0].eligibility;
            (leg1 ? rec.leg1RegularLot : rec.leg2RegularLot) = in.regularLot;
            (leg1 ? rec.leg1ContractValue : rec.leg2ContractValue) = in.contractValue;
            (leg1 ? rec.leg1TickSize : rec.leg2TickSize) = in.tickSize;
        };
        const int32_t first[2] = {in.token, 0};
        ok = db.Walk<SpdContractRecord>(ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_TOKENS, first,
                                        [&](SpdContractRecord rec, int64_t row) {
                                            if (rec.leg1Token != in.token) return false;
                                            legs(rec, true);
                                            return ok = db.Rewrite(ComRec::SPD_CONTRACT, row, &rec);
                                        }) &&
             ok;
        ok = ok && db.Walk<SpdContractRecord>(
                       ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_TOKEN2, &in.token,
                       [&](SpdContractRecord rec, int64_t row) {
                           if (rec.leg2Token != in.token) return false;
                           legs(rec, false);
                           return ok = db.Rewrite(ComRec::SPD_CONTRACT, row, &rec);
                       });
    }
    return db.Exec("COMMIT") && ok;
}

// With `spreads`, the spread the last contract leads (the last contract of all leads none) must
// carry its lot when it followed.
template <class Change>
void BareHostUpdates(benchmark::State& state, bool spreads, Change change) {
    BareCommon* db = TheBare(state);
    if (!db) return;
    int32_t token = kFirstToken + 4;
    int32_t round = 0;
    ContractRecord last{};
    bool followed = false;
    for (auto _ : state) {
        ContractRecord c = MakeContract(token);
        change(c, ++round);
        if (!BareHostUpdate(*db, c, &followed)) state.SkipWithError("not stored");
        last = c;
        token = token + 5 < kFirstToken + kContracts ? token + 5 : kFirstToken + 4;
    }
    state.SetItemsProcessed(state.iterations());
    const int32_t first[2] = {last.token, last.token + 1};
    const auto led = db->Find<SpdContractRecord>(ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_TOKENS,
                                                 first);
    const auto stored =
        db->Find<ContractRecord>(ComRec::SECURITY, ComKey::SECURITY_TOKEN, &last.token);
    if (!stored || stored->first.regularLot != last.regularLot ||
        stored->first.updateTime != last.updateTime)
        state.SkipWithError("the contract was not stored");
    else if (spreads && followed && last.token + 1 < kFirstToken + kContracts &&
             (!led || led->first.leg1RegularLot != last.regularLot))
        state.SkipWithError("the spread did not follow");
}

void BM_BareHostUpdateWithSpreads(benchmark::State& state) {
    BareHostUpdates(state, true,
                    [](ContractRecord& c, int32_t round) { c.regularLot = 1 + round % 7; });
}
BENCHMARK(BM_BareHostUpdateWithSpreads)->UseRealTime();

void BM_BareHostUpdateAlone(benchmark::State& state) {
    BareHostUpdates(state, false, [](ContractRecord& c, int32_t round) { c.updateTime = round; });
}
BENCHMARK(BM_BareHostUpdateAlone)->UseRealTime();

void BM_BareTickerOpenInterest(benchmark::State& state) {
    BareCommon* db = TheBare(state);
    if (!db) return;
    int32_t token = kFirstToken;
    for (auto _ : state) {
        bool ok = db->Exec("BEGIN IMMEDIATE");
        auto stored =
            db->Find<TmpOrdValueRecord>(ComRec::TMP_ORD_VALUE, ComKey::TMP_ORD_VALUE_TOKEN, &token);
        if (stored) {
            stored->first.value[2] = token;
            ok = ok && db->Rewrite(ComRec::TMP_ORD_VALUE, stored->second, &stored->first);
        } else {
            TmpOrdValueRecord added{};
            added.token = token;
            added.value[2] = token;
            added.value[6] = -1;
            ok = ok && db->Add(ComRec::TMP_ORD_VALUE, &added);
        }
        if (!db->Exec("COMMIT") || !ok) state.SkipWithError("not stored");
        token = token + 1 < kFirstToken + kContracts ? token + 1 : kFirstToken;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTickerOpenInterest)->UseRealTime();

void BM_BareWholeContractTable(benchmark::State& state) {
    BareCommon* db = TheBare(state);
    if (!db) return;
    if (!db->CopyLogBack()) state.SkipWithError("the log was not copied back");
    for (auto _ : state) {
        std::vector<ContractRecord> table;
        if (db->ReadAll(table) != kContracts) state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_BareWholeContractTable)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareContractSymbols(benchmark::State& state) {
    BareCommon* db = TheBare(state);
    if (!db) return;
    if (!db->CopyLogBack()) state.SkipWithError("the log was not copied back");
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> securities, contracts;
        QList<int32_t> expiries;
        QSet<int32_t> collected;
        const bool walked = db->Walk<ContractRecord>(
            ComRec::SECURITY, ComKey::SECURITY_TOKEN, nullptr, [&](const ContractRecord& c, int64_t) {
                const QByteArray symbol(c.symbol, int(strnlen(c.symbol, sizeof c.symbol)));
                if (c.token < kFirstToken) {
                    securities.insert(symbol, symbol);
                    return true;
                }
                contracts.insert(symbol, symbol);
                if (c.expiryDate > 0 && !collected.contains(c.expiryDate)) {
                    collected.insert(c.expiryDate);
                    expiries.append(c.expiryDate);
                }
                return true;
            });
        if (!walked || contracts.size() != kAssets || expiries.size() != kContracts)
            state.SkipWithError("not read");
        // The expiry lists made of them: the spreads' expiry pairs each once, and the expiries in
        // order, each written as a date, read back, compared with today and kept as a day.
        std::sort(expiries.begin(), expiries.end());
        QSet<QByteArray> pairs;
        int spreads = 0;
        const bool paired = db->Walk<SpdContractRecord>(
            ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_TOKENS, nullptr,
            [&](const SpdContractRecord& s, int64_t) {
                ++spreads;
                pairs.insert(QByteArray(s.expiryPairName,
                                        int(strnlen(s.expiryPairName, sizeof s.expiryPairName))));
                return true;
            });
        const std::string_view months = kLogonRecordsMonths;
        const QDate today = QDateTime::currentDateTimeUtc().addSecs(kLogonRecordsZone).date();
        QList<QDate> days;
        int ahead = 0;
        for (const int32_t expiry : expiries) {
            const qint64 local = expiry + kLogonRecordsHostEpoch + kLogonRecordsZone;
            const QDate day = QDate::fromJulianDay(kLogonRecordsUnixDay + local / 86400);
            char text[16];
            std::snprintf(text, sizeof text, "%02d%.3s%04d", day.day(),
                          months.data() + (day.month() - 1) * 3, day.year());
            const size_t month = months.find(std::string_view(text + 2, 3));
            const QDate read(std::atoi(text + 5), int(month / 3) + 1,
                             (text[0] - '0') * 10 + text[1] - '0');
            if (month == std::string_view::npos || read != day)
                state.SkipWithError("an expiry was not read back");
            ahead += read > today;
            days.append(read);
        }
        benchmark::DoNotOptimize(ahead);
        if (!paired || spreads != (kContracts - 2) / 5 || pairs.size() != 1 ||
            days.size() != kContracts)
            state.SkipWithError("the expiry lists were not made");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_BareContractSymbols)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
