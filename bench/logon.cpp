// The reference-data part of a logon with full master data: the local-database update request
// goes out through the interactive network window and its TCP link to the exchange simulator,
// which streams 50,000 contracts (with the instruments, assets and broadcast map around them);
// each reply is routed back to the window on the main thread, where the sign-on handler writes
// it into the local database, until 1111 completes the logon. The simulator runs on a core of
// its own, the program's threads on the others. Beside it, in the same run:
// - StreamedSqliteContractInserts: the fair floor: the byte stream the simulator sent in a logon,
//   recorded once, written into a loopback TCP connection by a thread on the simulator's core
//   and read on the timed thread: each packet's length, sequence number and digest checked, the
//   invitations passed over, each contract decoded from its update and stored as the bare
//   inserts below store it, until 1111; every contract checked at the end;
// - BareSqliteContractInserts: the bare SQLite work of storing the same contracts, with no
//   stream: into tables laid out as the local database's (the record and its eight key
//   columns, their indexes, the same journal settings, the log copied back off the writing
//   thread as the program's), in transactions of as many contracts as the logon's batches: the
//   asset read once a batch, then each contract looked up by its token, its key columns
//   encoded and the contract inserted, by prepared statements; every contract checked at the end
//   (as the program's are, untimed on both sides);
// - LocalDbContractInserts: the same records written through the local-database object, each
//   in a transaction of its own (argument 0) or all in one batch transaction as the logon's
//   (argument 1);
// - LogonAndStreamedInTurns: the logon and the streamed reference taking turns round by round,
//   which goes first swapping each round, so that both meet the machine as it is at the time;
//   the ratio is that of the two sides' medians. This is the comparison to judge the logon by.
#include "bench/BareTables.h"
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
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/SignOnHandler.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Full master data; a thousand contracts when the tests run the benchmarks once.
const int kContracts = BenchOnce() ? 1000 : 50000;
constexpr int kLogonKind = 1;
constexpr char kUserDb[] = "User1001";

// The cores the benchmark may use: the last one for the simulator (or what stands for it), the
// others for the program or the reference it is compared with. One core only: no pinning.
struct Cores {
    cpu_set_t simulator, program;
    bool pinned = false;
    Cores() {
        cpu_set_t all;
        CPU_ZERO(&all);
        CPU_ZERO(&simulator);
        CPU_ZERO(&program);
        if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return;
        int last = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all)) last = c;
        program = all;
        CPU_CLR(last, &program);
        CPU_SET(last, &simulator);
        pinned = true;
    }
};
const Cores& TheCores() {
    static const Cores cores;
    return cores;
}
// Pins the calling thread to the simulator's core or to the program's.
void Pin(bool simulator) {
    const Cores& cores = TheCores();
    if (cores.pinned)
        pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t),
                               simulator ? &cores.simulator : &cores.program);
}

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
          }) {
        QMetaObject::invokeMethod(
            &sim, [] { Pin(true); }, Qt::BlockingQueuedConnection);
    }
};

// The databases of one run; the user's individual database is the one the handler writes.
struct Databases {
    Databases() : databases(kUserDb) {
        LocalDbShell::Inputs in;
        in.openIndividualDatabase = [](int) { return 1; };
        LocalDbShell::SetInputs(std::move(in));
        // The session's data drive is the databases' drive: the logon looks there for a backup
        // of the common database.
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        gApp.InstallPathInputs();
    }
    ~Databases() {
        DataPaths::SetInputs({});
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        LocalDbShell::SetInputs({});
        gLocalDB->CloseDatabase(1, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
    }
    BenchDatabases databases;
};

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
        SetFieldText(c.securityName, TrimmedRight(QByteArrayView(m.constData() + 150, 25)));
        c.updateTime = qFromBigEndian<int32_t>(m.constData() + 264);
        records.push_back(c);
    }
    return records;
}

// Whether a stored contract holds what its update gave (the fields both sides keep; not the
// update time, which the simulator takes from its clock).
bool SameContract(const ContractRecord& stored, const ContractRecord& c) {
    return stored.token == c.token && stored.assetToken == c.assetToken &&
           std::strcmp(stored.instrumentName, c.instrumentName) == 0 &&
           std::strcmp(stored.symbol, c.symbol) == 0 && std::strcmp(stored.series, c.series) == 0 &&
           stored.expiryDate == c.expiryDate && stored.strikePrice == c.strikePrice &&
           std::strcmp(stored.optionType, c.optionType) == 0 && stored.regularLot == c.regularLot &&
           stored.tickSize == c.tickSize && std::strcmp(stored.securityName, c.securityName) == 0;
}

// One logon of full master data against a simulator of its own: `measured(true)` before the
// part that counts, `measured(false)` after it. With `recording`, what the simulator sent is kept
// there. False when the logon did not store every contract.
bool RunLogon(const std::function<void(bool)>& measured, QByteArray* recording) {
    const TxRouteEntry entries[] = {
        {1111, 1u << (kLogonKind + 1), 1}, {7305, 1u << (kLogonKind + 1), 1},
        {7307, 1u << (kLogonKind + 1), 1}, {7308, 1u << (kLogonKind + 1), 1},
        {7324, 1u << (kLogonKind + 1), 1}, {7325, 1u << (kLogonKind + 1), 1},
        {7326, 1u << (kLogonKind + 1), 1}};
    TxRouteTables routes;
    routes.tables[0] = std::span<const TxRouteEntry>(entries);
    Pin(false);
    auto exchange = std::make_unique<Exchange>();
    const auto record = [&exchange](QByteArray* sink) {
        QMetaObject::invokeMethod(
            &exchange->sim, [&exchange, sink] { exchange->sim.RecordSent(sink); },
            Qt::BlockingQueuedConnection);
    };
    if (recording) record(recording);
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
        Pin(false);
        window = CreateInteractiveNetworkWnd(1, routes,
                                             {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                              QString::number(exchange->port), QString()});
    });
    handler.network = window.get();
    measured(true);

    handler.SendDbUpdateRequest();
    wintest::PumpUntil([&] { return handler.completed; }, 120000);

    measured(false);
    bool stored = handler.completed;
    for (const ContractRecord& c : LogonContracts()) {
        ContractRecord read{};
        stored =
            stored && gLocalDB->GetSecRecordByToken(c.token, &read) == 0 && SameContract(read, c);
    }
    network.Run([&] { window.reset(); });
    SetNetworkSite(nullptr);
    databases.reset();
    if (recording) record(nullptr);
    exchange.reset();
    return stored;
}

void LogonWithFullMasterData(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const bool stored = RunLogon(
            [&](bool on) {
                if (on)
                    state.ResumeTiming();
                else
                    state.PauseTiming();
            },
            nullptr);
        if (!stored) state.SkipWithError("the logon did not store every contract");
        state.ResumeTiming();
        if (!stored) break;
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(LogonWithFullMasterData)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

// The bare SQLite database of one run, with the statements of the contracts' store; its log
// copied back on a thread of its own, as the program's is.
class BareStore : public BareSqliteDb {
public:
    explicit BareStore(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::SECURITY)) &&
               Exec(BareTableSql(schema, ComRec::ASSET)) &&
               PrepareInsert(ComRec::SECURITY, &m_insert) &&
               PrepareFind("id", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_findContract) &&
               PrepareFind("rec", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_readContract) &&
               PrepareFind("rec", ComRec::ASSET, ComKey::ASSET_TOKEN, &m_findAsset);
        if (m_ok) CheckpointOffThread();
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
        for (const int key : m_schema.Record(type)->keys)
            row.keys.push_back(m_schema.EncodeFromRecord(*m_schema.Key(key), &record));
        return row;
    }
    // Inserts a row of the type (the asset's, before the run).
    bool Insert(int type, const Row& row) {
        sqlite3_stmt* s = nullptr;
        return PrepareInsert(type, &s) && Bind(s, row) && Step(s) == SQLITE_DONE;
    }
    // A contract of the stream, in transactions of as many contracts as the logon writes to
    // one, each reading the asset once as the program does a batch.
    bool Store(const ContractRecord& c) {
        if (m_inBatch == 0 && !(Exec("BEGIN") && ReadAsset())) return false;
        if (!StoreNewContract(c)) return false;
        return ++m_inBatch < CSignOnHandler::kSecurityBatch || EndBatch();
    }
    // The last batch committed.
    bool EndBatch() {
        if (m_inBatch == 0) return true;
        m_inBatch = 0;
        return Exec("COMMIT");
    }
    // Whether every contract is stored as the stream gave it, and nothing else.
    bool Holds(const std::vector<ContractRecord>& expected) {
        if (Count(ComRec::SECURITY) != int64_t(expected.size())) return false;
        for (const ContractRecord& c : expected) {
            m_token = m_schema.EncodeFromValue(*m_schema.Key(ComKey::SECURITY_TOKEN), &c.token);
            ContractRecord stored{};
            const bool read = Blob(m_readContract, 1, m_token.data(), m_token.size()) &&
                              sqlite3_step(m_readContract) == SQLITE_ROW &&
                              sqlite3_column_bytes(m_readContract, 0) == int(sizeof stored);
            if (read) std::memcpy(&stored, sqlite3_column_blob(m_readContract, 0), sizeof stored);
            sqlite3_reset(m_readContract);
            if (!read || !SameContract(stored, c)) return false;
        }
        return true;
    }

private:
    // The asset of the contracts, read once a batch; false when it is not stored.
    bool ReadAsset() {
        const int32_t token = 1;
        m_token = m_schema.EncodeFromValue(*m_schema.Key(ComKey::ASSET_TOKEN), &token);
        const bool read = Blob(m_findAsset, 1, m_token.data(), m_token.size()) &&
                          sqlite3_step(m_findAsset) == SQLITE_ROW &&
                          sqlite3_column_bytes(m_findAsset, 0) == int(sizeof m_asset);
        if (read) std::memcpy(&m_asset, sqlite3_column_blob(m_findAsset, 0), sizeof m_asset);
        sqlite3_reset(m_findAsset);
        return read;
    }
    // A contract that is not stored yet: looked up by its token, the asset's multiplier and
    // decimals copied, its key columns encoded and the row inserted.
    bool StoreNewContract(ContractRecord c) {
        m_token = m_schema.EncodeFromValue(*m_schema.Key(ComKey::SECURITY_TOKEN), &c.token);
        if (Find(m_findContract, m_token) != SQLITE_DONE) return false;
        c.multiplier = m_asset.multiplier;
        c.priceDecimals = m_asset.precision;
        return Bind(m_insert, RowOf(ComRec::SECURITY, c)) && Step(m_insert) == SQLITE_DONE;
    }

    static bool Bind(sqlite3_stmt* s, const Row& row) {
        bool ok = Blob(s, 1, row.record.data(), row.record.size());
        for (size_t i = 0; i < row.keys.size(); ++i)
            ok = ok && Blob(s, int(i) + 2, row.keys[i].data(), row.keys[i].size());
        return ok;
    }

    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_findContract = nullptr;
    sqlite3_stmt* m_readContract = nullptr;
    sqlite3_stmt* m_findAsset = nullptr;
    std::string m_token;
    AssetRecord m_asset{};
    int m_inBatch = 0;
};

// The byte stream the simulator sends in a logon of full master data, recorded once.
const QByteArray& RecordedLogonStream() {
    static const QByteArray stream = [] {
        QByteArray bytes;
        if (!RunLogon([](bool) {}, &bytes)) bytes.clear();
        return bytes;
    }();
    return stream;
}

// A loopback TCP connection whose far end a thread on the simulator's core writes `stream` into,
// all of it, once Go is called; the near end is read by the caller.
class StreamFeed {
public:
    explicit StreamFeed(const QByteArray& stream) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener >= 0) ::close(listener);
            return;
        }
        m_writer = std::thread([this, address, &stream] {
            Pin(true);
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            if (s < 0 ||
                ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                if (s >= 0) ::close(s);
                m_go.store(2);
                m_go.notify_all();
                return;
            }
            m_go.wait(0);
            for (qsizetype at = 0; at < stream.size();) {
                const ssize_t n =
                    ::send(s, stream.constData() + at, size_t(stream.size() - at), MSG_NOSIGNAL);
                if (n <= 0) break;
                at += n;
            }
            ::close(s);
        });
        // A writer that could not connect leaves no one to accept: the wait is bounded.
        const timeval limit{5, 0};
        ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        m_socket = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~StreamFeed() {
        // A reader that stopped early must not leave the writer waiting for room.
        if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
        Go();
        if (m_writer.joinable()) m_writer.join();
        if (m_socket >= 0) ::close(m_socket);
    }
    StreamFeed(const StreamFeed&) = delete;
    StreamFeed& operator=(const StreamFeed&) = delete;

    int Socket() const { return m_socket; }
    void Go() {
        int idle = 0;
        m_go.compare_exchange_strong(idle, 1);
        m_go.notify_all();
    }

private:
    std::thread m_writer;
    std::atomic<int> m_go{0};
    int m_socket = -1;
};

// Reads a logon's packets from the socket until 1111, and stores each contract update through
// `store`: each packet's length, sequence number and digest checked, invitations passed over.
// False when the stream breaks off or a packet fails its checks, or a contract is not stored.
template <class Store> bool ReadLogonStream(int socket, Store store) {
    constexpr int kFrame = 22;
    std::vector<char> buffer(1 << 16);
    size_t have = 0, at = 0;
    uint32_t sequence = 0;
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (;;) {
        // A whole packet at `at`, or more bytes.
        const auto* p = reinterpret_cast<const uint8_t*>(buffer.data() + at);
        const size_t length = have - at >= 2 ? Wire::GetU16(p) : 0;
        if (length != 0 && have - at >= length) {
            if (length < kFrame || length > 1023 || Wire::GetU32(p + 2) != ++sequence) return false;
            md5.reset();
            md5.addData(QByteArrayView(p + kFrame, qsizetype(length - kFrame)));
            if (std::memcmp(md5.resultView().data(), p + 6, 16) != 0) return false;
            const uint8_t* m = p + kFrame;
            const int16_t code = length >= kFrame + 40 ? Wire::GetI16(m + 10) : 0;
            at += length;
            if (code == TransCode::SecurityUpdate) {
                if (length < kFrame + 298 || !store(m)) return false;
            } else if (code == TransCode::EntryList) {
                return true;
            }
            continue;
        }
        std::memmove(buffer.data(), buffer.data() + at, have - at);
        have -= at;
        at = 0;
        const ssize_t n = ::recv(socket, buffer.data() + have, buffer.size() - have, 0);
        if (n <= 0) return false;
        have += size_t(n);
    }
}

// A contract from its update (wire order), with the fields the bare store keeps: those of every
// key the program writes, the lot and the tick.
ContractRecord ContractOf(const uint8_t* m) {
    ContractRecord c{};
    c.token = int32_t(Wire::GetU32(m + 40));
    c.assetToken = int32_t(Wire::GetU32(m + 250));
    const auto text = [](char* to, const uint8_t* from, size_t width) {
        size_t n = width;
        while (n > 0 && (from[n - 1] == ' ' || from[n - 1] == 0))
            --n;
        std::memcpy(to, from, n);
        to[n] = 0;
    };
    text(c.instrumentName, m + 44, 6);
    text(c.symbol, m + 50, 10);
    text(c.series, m + 60, 2);
    c.expiryDate = int32_t(Wire::GetU32(m + 62));
    c.strikePrice = int32_t(Wire::GetU32(m + 66));
    text(c.optionType, m + 70, 2);
    c.regularLot = int32_t(Wire::GetU32(m + 142));
    c.tickSize = int32_t(Wire::GetU32(m + 146));
    text(c.securityName, m + 150, 25);
    c.updateTime = int32_t(Wire::GetU32(m + 264));
    return c;
}

void BareSqliteContractInserts(benchmark::State& state) {
    Pin(false);
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    AssetRecord asset{};
    asset.token = 1;
    std::memcpy(asset.name, "USDINR", 7);
    const std::vector<ContractRecord> records = LogonContracts();
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<BareStore>(schema);
        if (!store->Ok() || !store->Insert(ComRec::ASSET, store->RowOf(ComRec::ASSET, asset))) {
            state.SkipWithError("the bare database could not be made");
            break;
        }
        state.ResumeTiming();
        bool stored = true;
        for (size_t i = 0; stored && i < records.size(); ++i)
            stored = store->Store(records[i]);
        stored = stored && store->EndBatch();
        state.PauseTiming();
        if (!stored || !store->Holds(records)) {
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

// One store of the recorded logon stream read from a socket: `measured(true)` before the part
// that counts, `measured(false)` after it. False, with the reason in `error`, when the bare
// database or the connection could not be made or the contracts were not all stored.
bool RunStreamedInserts(const zdb::DbSchema& schema, const QByteArray& stream,
                        const std::vector<ContractRecord>& records,
                        const std::function<void(bool)>& measured, const char** error) {
    Pin(false);
    AssetRecord asset{};
    asset.token = 1;
    std::memcpy(asset.name, "USDINR", 7);
    auto store = std::make_unique<BareStore>(schema);
    auto feed = std::make_unique<StreamFeed>(stream);
    if (!store->Ok() || !store->Insert(ComRec::ASSET, store->RowOf(ComRec::ASSET, asset)) ||
        feed->Socket() < 0) {
        *error = "the bare database or the connection could not be made";
        return false;
    }
    measured(true);
    feed->Go();
    bool stored = ReadLogonStream(feed->Socket(),
                                  [&](const uint8_t* m) { return store->Store(ContractOf(m)); });
    stored = stored && store->EndBatch();
    measured(false);
    if (!stored || !store->Holds(records)) {
        *error = "the contracts were not stored";
        return false;
    }
    return true;
}

// What a streamed store needs: the common database's schema, the recorded stream and the
// contracts it carries.
struct StreamInputs {
    zdb::DbSchema schema;
    const QByteArray* stream = nullptr;
    std::vector<ContractRecord> records;
    std::string error;

    StreamInputs() {
        if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) return;
        stream = &RecordedLogonStream();
        if (stream->isEmpty()) error = "the logon's stream could not be recorded";
        records = LogonContracts();
    }
    // False, the benchmark told why, when they could not be had.
    bool Ready(benchmark::State& state) const {
        if (!error.empty()) state.SkipWithError(error.c_str());
        return error.empty();
    }
};

void StreamedSqliteContractInserts(benchmark::State& state) {
    const StreamInputs in;
    if (!in.Ready(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const char* failed = nullptr;
        const bool stored = RunStreamedInserts(
            in.schema, *in.stream, in.records,
            [&](bool on) {
                if (on)
                    state.ResumeTiming();
                else
                    state.PauseTiming();
            },
            &failed);
        if (!stored) state.SkipWithError(failed);
        state.ResumeTiming();
        if (!stored) break;
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
    state.counters["streamBytes"] = double(in.stream->size());
}
BENCHMARK(StreamedSqliteContractInserts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(3));

// The logon and its streamed reference in turns, the side that goes first swapping each round,
// so that the machine's load and its swings of speed meet both alike. The time shown is the
// logon's; logon_ms and streamed_ms are each side's median over the rounds and ratio theirs.
void LogonAndStreamedInTurns(benchmark::State& state) {
    const StreamInputs in;
    if (!in.Ready(state)) return;
    std::vector<double> logon, streamed;
    bool logonFirst = true;
    for (auto _ : state) {
        double seconds[2] = {};
        bool ok = true;
        for (int turn = 0; turn < 2 && ok; ++turn) {
            const int side = (turn == 0) == logonFirst ? 0 : 1;
            std::chrono::steady_clock::time_point start;
            const auto measured = [&](bool on) {
                if (on)
                    start = std::chrono::steady_clock::now();
                else
                    seconds[side] =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
            };
            const char* failed = "the logon did not store every contract";
            ok = side == 0
                     ? RunLogon(measured, nullptr)
                     : RunStreamedInserts(in.schema, *in.stream, in.records, measured, &failed);
            if (!ok) state.SkipWithError(failed);
        }
        if (!ok) break;
        logonFirst = !logonFirst;
        state.SetIterationTime(seconds[0]);
        logon.push_back(seconds[0]);
        streamed.push_back(seconds[1]);
    }
    if (logon.empty()) return;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    state.SetItemsProcessed(state.iterations() * kContracts);
    state.counters["logon_ms"] = median(logon) * 1000;
    state.counters["streamed_ms"] = median(streamed) * 1000;
    state.counters["ratio"] = median(logon) / median(streamed);
}
BENCHMARK(LogonAndStreamedInTurns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(8));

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
        bool stored = !oneTransaction || gLocalDB->BeginBatchTransactions(-1) == 0;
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
