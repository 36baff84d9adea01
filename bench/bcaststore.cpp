// The inquiry store under a burst of market pictures: 10,000 datagrams of four compressed 7208s
// (one record each, of 2,500 futures) unpacked by the broadcast network window on the main
// thread and routed to the inquiry store, which runs in a worker thread of its own with its own
// database tasks, as in the program. Every contract has its picture before the burst, so that
// each record rewrites one. Beside it, in the same run:
// - StoreBurst: from the first datagram until the store has stored the last record; counters:
//   the store's transactions in the burst, datagrams per transaction, the deepest the store's
//   queue got, the most records that waited for the store at once (one per contract and book at
//   most), the milliseconds the main thread took to unpack a burst, and microseconds per
//   datagram. Each record of a burst carries its place in the burst as its volume: every
//   contract's stored picture must be its last record's.
// - BareSqliteStore: the floor: the same datagrams decompressed, each record copied into the
//   latest record of its contract and book kept in memory and marked changed; when the burst
//   commits, each changed picture's contract found by its token and read (its trading status
//   compared), the picture (kept in memory with its row, read when the database is opened)
//   updated and rewritten once by its row, by prepared statements on tables laid out as the
//   local database's, the whole burst in one transaction; every result checked. The log is
//   copied back into the file off the timed thread, as the program's checkpoint thread does.
// - BareDecompress: lzo1x_decompress_safe and a copy of every record of the same datagrams.
// Records per second are the items of all three.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/HostUnpack.h"
#include "comm/NetworkSite.h"
#include "localdb/BcastDBHandlers.h"
#include "localdb/LatestPictures.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/ThreadState.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/MbpRecords.h"
#include "shell/RoutingTable.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRecords = 4; // 7208s in one datagram
const int kDatagrams = BenchOnce() ? 100 : 10000;
// Every contract has a record in each burst.
const int kContracts = std::min(2500, kDatagrams* kRecords);
constexpr int32_t kFirstToken = 35001;
constexpr int kStream = 6;
constexpr int kMarketCD = 1;
constexpr int kInquiryStoreKind = 16;
constexpr int kRecordSize = MbpLayout::kOnlyMbpRecordCD;

// One datagram of kRecords compressed 7208s: the records of `first` and the contracts after it,
// at a last price that moves with the burst, each with its place in the burst as its volume.
QByteArray MakeDatagram(int first, int32_t price) {
    SimDatagram d;
    d.stream = kStream;
    for (int i = 0; i < kRecords; ++i) {
        QByteArray m(42 + kRecordSize, '\0');
        auto* b = reinterpret_cast<uint8_t*>(m.data());
        Wire::PutU16(b + 10, uint16_t(TransCode::OnlyMbpBcast));
        Wire::PutU16(b + 38, uint16_t(m.size()));
        Wire::PutU16(b + 40, 1);
        uint8_t* r = b + 42;
        Wire::PutU32(r, uint32_t(kFirstToken + (first + i) % kContracts));
        Wire::PutU16(r + 4, 1);
        Wire::PutU16(r + 6, 2);
        Wire::PutU32(r + 8, uint32_t(first + i));
        Wire::PutU32(r + 12, uint32_t(price));
        for (int level = 0; level < 10; ++level) {
            Wire::PutU32(r + 56 + level * 12, 10);
            Wire::PutU32(r + 60 + level * 12, uint32_t(price - 25000 + level));
        }
        Wire::PutU32(r + 198, 830000000);
        d.records.append(SimRecord{SimMessage{m}, true});
    }
    return SimWire::Datagram(d);
}

// The datagrams of one burst: every contract in turn, the price `price`.
std::vector<QByteArray> Burst(int32_t price) {
    std::vector<QByteArray> datagrams;
    for (int i = 0; i < kDatagrams; ++i)
        datagrams.push_back(MakeDatagram(i * kRecords, price));
    return datagrams;
}

// Decompresses every record of a datagram into `out`, each after the one before: false when a
// record does not unpack to a whole 7208 of one record.
bool Decompress(const QByteArray& datagram, uint8_t (&out)[kRecords][HostUnpack::kEntryMax]) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(datagram.constData());
    int offset = 4;
    for (int i = 0; i < kRecords; ++i) {
        const int c = (bytes[offset] << 8) | bytes[offset + 1];
        lzo_uint length = sizeof out[i];
        if (lzo1x_decompress_safe(bytes + offset + 2, lzo_uint(c), out[i], &length, nullptr) !=
                LZO_E_OK ||
            length != 8 + 42 + kRecordSize)
            return false;
        offset += 2 + c;
    }
    return true;
}

class Site : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kInquiryStoreKind || !store) return 0;
        out[0] = store;
        return 1;
    }
    win::HWND store = 0;
};

// The inquiry store's thread, with its own database tasks.
class StoreThread : public win::CUIThread {
public:
    ~StoreThread() override { Stop(); }
    std::unique_ptr<win::Final<CInqDBHandler>> store; // made and destroyed on the thread

protected:
    bool InitInstance() override {
        if (gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "inq", "", -1,
                                   nullptr) != 0)
            return false;
        store = std::make_unique<win::Final<CInqDBHandler>>();
        store->CreateHandle();
        return true;
    }
    void ExitInstance() override {
        store.reset();
        gLocalDB->CloseDatabase(-1, nullptr);
    }
};

// The databases with the contracts and their pictures, the network window of the main thread
// and the store in its thread.
struct Stage {
    Stage() : databases("User7") {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(830000000);
        gLocalDB->BeginTransactions(-1);
        for (int i = 0; i < kContracts; ++i) {
            ContractRecord c = BenchFuture(kFirstToken, i);
            for (auto& m : c.marketTypes)
                m.status = 2;
            MktInfoRecord picture{};
            picture.token = c.token;
            picture.bookType = 1;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0 ||
                gLocalDB->UpdateMktInfo(c.token, MktInfoBook::Key(1), &picture, 0) != 0)
                std::abort();
        }
        if (gLocalDB->EndTransactions(-1) != 0 || !thread.Start() || !thread.store) std::abort();
        routes.Build();
        site.store = thread.store->GetSafeHwnd();
        SetNetworkSite(&site);
        network = std::make_unique<win::Final<CBcastNetworkWnd>>(
            kMarketCD, routes.Tables(), 'S',
            BroadcastLinkProfile{QStringLiteral("UDP"), QStringLiteral("239.194.8.12"),
                                 QStringLiteral("20998"), QStringLiteral("127.0.0.1")},
            QByteArray("\x01\x06", 2));
        network->CreateHandle();
        worker = win::detail::ThreadState::FromId(thread.ThreadId());
    }
    ~Stage() {
        network.reset();
        SetNetworkSite(nullptr);
        thread.Stop();
    }

    BenchDatabases databases;
    TxRoutingTable routes;
    Site site;
    StoreThread thread;
    std::unique_ptr<win::Final<CBcastNetworkWnd>> network;
    win::detail::ThreadState* worker = nullptr;
};

// The place in the burst of the last record of the i-th contract.
int32_t LastRecordOf(int i) {
    const int records = kDatagrams * kRecords;
    return i + (records - 1 - i) / kContracts * kContracts;
}

// Whether every contract's stored picture is its last record of the burst.
bool AllStored(int32_t price) {
    for (int i = 0; i < kContracts; ++i) {
        MktInfoRecord picture{};
        if (gLocalDB->GetMarketInfo(kFirstToken + i, &picture) != 0 ||
            picture.lastTradedPrice != price || picture.volumeTradedToday != LastRecordOf(i))
            return false;
    }
    return true;
}

void StoreBurst(benchmark::State& state) {
    Stage stage;
    int32_t price = 835000000;
    double transactions = 0;
    size_t deepest = 0;
    size_t waiting = 0;
    double unpacked = 0; // ms the main thread took to unpack the bursts
    const std::shared_ptr<CLatestPictures> pictures = CLatestPictures::Of(stage.site.store);
    if (!pictures) {
        state.SkipWithError("the store keeps no pictures");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<QByteArray> datagrams = Burst(price += 25000);
        const int batchesBefore = stage.thread.store->BatchCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray& d : datagrams) {
            HostUnpack::UnpackBroadcast(reinterpret_cast<const uint8_t*>(d.constData()),
                                        int(d.size()), kStream, *stage.network);
            deepest = std::max(deepest, stage.worker->PostedCount());
            waiting = std::max(waiting, pictures->Waiting());
        }
        unpacked += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        while (stage.worker->PostedCount() > 0 || pictures->Waiting() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Handled after the store's current message: the last batch has ended.
        win::SendMessage(stage.site.store, win::WM_NULL, 0, 0);
        state.PauseTiming();
        transactions += stage.thread.store->BatchCount() - batchesBefore;
        if (!AllStored(price)) {
            state.SkipWithError("the burst was not stored");
            break;
        }
        state.ResumeTiming();
    }
    const double bursts = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDatagrams * kRecords);
    state.counters["transactions"] = transactions / bursts;
    state.counters["datagramsPerTransaction"] = kDatagrams * bursts / std::max(transactions, 1.0);
    state.counters["storeQueueMax"] = double(deepest);
    state.counters["picturesWaitingMax"] = double(waiting);
    state.counters["unpackMs"] = unpacked / bursts;
    state.counters["usPerDatagram"] =
        benchmark::Counter(double(kDatagrams) * bursts * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(StoreBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(5));

// The bare SQLite database of one run: the contract and picture tables made by the engine's own
// layout code, filled as the stage fills the local database, and the store's statements.
class BareStore {
public:
    explicit BareStore(const zdb::DbSchema& schema) : m_schema(schema) {
        const QByteArray path = m_dir.filePath(QStringLiteral("common.db")).toLocal8Bit();
        std::string detail;
        m_ok = sqlite3_open(path.constData(), &m_db) == SQLITE_OK &&
               Exec(zdb::kWriterSettings) && Exec("PRAGMA wal_autocheckpoint=0;") &&
               zdb::PrepareTables(m_db, schema, path.toStdString(), &detail) == zdb::kOkay &&
               Prepare("SELECT id FROM " + zdb::TableName(ComRec::SECURITY) + " WHERE " +
                           zdb::KeyColumn(ComKey::SECURITY_TOKEN) + " = ?1",
                       &m_findContract) &&
               Prepare("SELECT rec FROM " + zdb::TableName(ComRec::SECURITY) + " WHERE " +
                           zdb::KeyColumn(ComKey::SECURITY_TOKEN) + " = ?1",
                       &m_readContract) &&
               Prepare("SELECT id, rec FROM " + zdb::TableName(ComRec::MKT_INFO) + " WHERE " +
                           zdb::KeyColumn(ComKey::MKT_INFO_TOKEN_BOOK) + " = ?1",
                       &m_findPicture) &&
               Prepare("UPDATE " + zdb::TableName(ComRec::MKT_INFO) + " SET rec = ?1 WHERE id = ?2",
                       &m_rewritePicture);
    }
    ~BareStore() {
        for (sqlite3_stmt* s : {m_findContract, m_readContract, m_findPicture, m_rewritePicture})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    BareStore(const BareStore&) = delete;
    BareStore& operator=(const BareStore&) = delete;

    bool Ok() const { return m_ok; }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Adds a record of the type with its key columns.
    template <class Record> bool Add(int type, const Record& record) {
        const std::vector<int>& keys = m_schema.Record(type)->keys;
        std::string columns = "rec", values = "?1";
        for (size_t i = 0; i < keys.size(); ++i) {
            columns += ", " + zdb::KeyColumn(keys[i]);
            values += ", ?" + std::to_string(i + 2);
        }
        sqlite3_stmt* s = nullptr;
        bool ok = Prepare("INSERT INTO " + zdb::TableName(type) + "(" + columns + ") VALUES(" +
                              values + ")",
                          &s) &&
                  sqlite3_bind_blob(s, 1, &record, sizeof record, SQLITE_TRANSIENT) == SQLITE_OK;
        for (size_t i = 0; ok && i < keys.size(); ++i) {
            const std::string key = m_schema.EncodeFromRecord(*m_schema.Key(keys[i]), &record);
            ok = sqlite3_bind_blob(s, int(i) + 2, key.data(), int(key.size()), SQLITE_TRANSIENT) ==
                 SQLITE_OK;
        }
        ok = ok && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
        return ok;
    }
    // Reads every picture with its row (when the database is opened).
    bool ReadPictures() {
        sqlite3_stmt* s = nullptr;
        if (!Prepare("SELECT id, rec FROM " + zdb::TableName(ComRec::MKT_INFO), &s)) return false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW && sqlite3_column_bytes(s, 1) == sizeof(MktInfoRecord)) {
            Picture p{sqlite3_column_int64(s, 0), {}};
            std::memcpy(&p.record, sqlite3_column_blob(s, 1), sizeof p.record);
            m_pictures[PictureKey(p.record.token, p.record.bookType)] = p;
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE;
    }
    // One record of a decompressed 7208: its contract found and its status compared, its
    // picture rewritten by its row with the record's prices and depth.
    bool Store(const uint8_t* r) {
        const int32_t token = int32_t(Wire::GetU32(r));
        const std::string tokenKey =
            m_schema.EncodeFromValue(*m_schema.Key(ComKey::SECURITY_TOKEN), &token);
        if (Find(m_findContract, tokenKey) != SQLITE_ROW) return false;
        const bool contract = Find(m_readContract, tokenKey, false) == SQLITE_ROW &&
                              sqlite3_column_bytes(m_readContract, 0) == sizeof(ContractRecord);
        ContractRecord c{};
        if (contract) std::memcpy(&c, sqlite3_column_blob(m_readContract, 0), sizeof c);
        sqlite3_reset(m_readContract);
        if (!contract || c.marketTypes[0].status != Wire::GetI16(r + 6)) return false;
        const auto at = m_pictures.find(PictureKey(token, Wire::GetI16(r + 4)));
        if (at == m_pictures.end()) return false;
        const sqlite3_int64 id = at->second.id;
        MktInfoRecord& picture = at->second.record;
        picture.volumeTradedToday = int32_t(Wire::GetU32(r + 8));
        picture.lastTradedPrice = int32_t(Wire::GetU32(r + 12));
        std::memcpy(picture.levels, r + 56, sizeof picture.levels);
        const bool ok = sqlite3_bind_blob(m_rewritePicture, 1, &picture, sizeof picture,
                                          SQLITE_STATIC) == SQLITE_OK &&
                        sqlite3_bind_int64(m_rewritePicture, 2, id) == SQLITE_OK &&
                        sqlite3_step(m_rewritePicture) == SQLITE_DONE;
        sqlite3_reset(m_rewritePicture);
        return ok;
    }
    // The log copied back into the file, as the program's checkpoint thread does.
    bool Checkpoint() { return Exec("PRAGMA wal_checkpoint(PASSIVE)"); }
    // The last price of every contract's picture is `price`.
    bool AllStored(int32_t price) {
        for (int i = 0; i < kContracts; ++i) {
            const MktInfoKey key{kFirstToken + i, 1, 0};
            const std::string k =
                m_schema.EncodeFromValue(*m_schema.Key(ComKey::MKT_INFO_TOKEN_BOOK), &key);
            MktInfoRecord picture{};
            const bool found = Find(m_findPicture, k, false) == SQLITE_ROW;
            if (found) std::memcpy(&picture, sqlite3_column_blob(m_findPicture, 1), sizeof picture);
            sqlite3_reset(m_findPicture);
            if (!found || picture.lastTradedPrice != price ||
                picture.volumeTradedToday != LastRecordOf(i))
                return false;
        }
        return true;
    }

private:
    bool Prepare(const std::string& sql, sqlite3_stmt** s) {
        return sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) ==
               SQLITE_OK;
    }
    // Steps a query by one key; with `reset` false the row stays readable until the caller
    // resets it.
    static int Find(sqlite3_stmt* s, const std::string& key, bool reset = true) {
        if (sqlite3_bind_blob(s, 1, key.data(), int(key.size()), SQLITE_STATIC) != SQLITE_OK)
            return SQLITE_ERROR;
        const int result = sqlite3_step(s);
        if (reset) sqlite3_reset(s);
        return result;
    }

    struct Picture {
        sqlite3_int64 id;
        MktInfoRecord record;
    };
    static uint64_t PictureKey(int32_t token, int16_t book) {
        return uint64_t(uint32_t(token)) << 16 | uint16_t(book);
    }

    const zdb::DbSchema& m_schema;
    std::unordered_map<uint64_t, Picture> m_pictures;
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_findContract = nullptr;
    sqlite3_stmt* m_readContract = nullptr;
    sqlite3_stmt* m_findPicture = nullptr;
    sqlite3_stmt* m_rewritePicture = nullptr;
    bool m_ok = false;
};

void BareSqliteStore(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error) ||
        lzo_init() != LZO_E_OK) {
        state.SkipWithError("no schema");
        return;
    }
    BareStore store(schema);
    bool staged = store.Ok() && store.Exec("BEGIN");
    for (int i = 0; staged && i < kContracts; ++i) {
        ContractRecord c = BenchFuture(kFirstToken, i);
        for (auto& m : c.marketTypes)
            m.status = 2;
        MktInfoRecord picture{};
        picture.token = c.token;
        picture.bookType = 1;
        staged = store.Add(ComRec::SECURITY, c) && store.Add(ComRec::MKT_INFO, picture);
    }
    if (!staged || !store.Exec("COMMIT") || !store.ReadPictures()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    // The latest record of each contract and book, kept in memory: copied as decompressed,
    // marked changed, and written once when the burst commits.
    std::unordered_map<uint64_t, size_t> places;
    std::vector<std::array<uint8_t, kRecordSize>> latest;
    std::vector<size_t> changed;
    std::vector<bool> marked;
    int32_t price = 835000000;
    static uint8_t out[kRecords][HostUnpack::kEntryMax];
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<QByteArray> datagrams = Burst(price += 25000);
        state.ResumeTiming();
        bool stored = true;
        for (size_t d = 0; stored && d < datagrams.size(); ++d) {
            stored = Decompress(datagrams[d], out);
            for (int i = 0; stored && i < kRecords; ++i) {
                const uint8_t* r = out[i] + 8 + 42;
                const uint64_t key = (uint64_t(Wire::GetU32(r)) << 16) | Wire::GetU16(r + 4);
                const auto [at, added] = places.try_emplace(key, latest.size());
                if (added) {
                    latest.emplace_back();
                    marked.push_back(false);
                }
                std::memcpy(latest[at->second].data(), r, kRecordSize);
                if (!marked[at->second]) {
                    marked[at->second] = true;
                    changed.push_back(at->second);
                }
            }
        }
        stored = stored && store.Exec("BEGIN");
        for (size_t i = 0; stored && i < changed.size(); ++i) {
            stored = store.Store(latest[changed[i]].data());
            marked[changed[i]] = false;
        }
        changed.clear();
        stored = stored && store.Exec("COMMIT");
        state.PauseTiming();
        if (!stored || !store.AllStored(price) || !store.Checkpoint()) {
            state.SkipWithError("the burst was not stored");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDatagrams * kRecords);
    state.counters["usPerDatagram"] =
        benchmark::Counter(double(kDatagrams) * double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareSqliteStore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(5));

void BareDecompress(benchmark::State& state) {
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    const std::vector<QByteArray> datagrams = Burst(835000000);
    static uint8_t out[kRecords][HostUnpack::kEntryMax];
    static uint8_t copy[HostUnpack::kEntryMax];
    for (auto _ : state) {
        for (const QByteArray& d : datagrams) {
            if (!Decompress(d, out)) {
                state.SkipWithError("a record did not unpack");
                return;
            }
            for (const auto& record : out) {
                std::memcpy(copy, record, 8 + 42 + kRecordSize);
                benchmark::DoNotOptimize(copy);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDatagrams * kRecords);
    state.counters["usPerDatagram"] =
        benchmark::Counter(double(kDatagrams) * double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareDecompress)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
