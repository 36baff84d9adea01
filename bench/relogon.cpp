// Memory at a relogon after a busy day. A day of 33,000 orders and 77,000 fills is stored as the
// reply relay stores it: each order's confirmation (2073) and then its fills' (2222, in the
// relay's groups) dispatched, each stored with its message record; an order's current record takes
// each new state and the state it held becomes history. A relogon then does what the program's
// does to the databases: every one of the program's seven threads closes both databases and opens
// them again on its own tasks (the common database on all of them, then the individual one), and
// the day is read on the threads that read it at a relogon, each on its own connection: the main
// thread loads the order log and the trade log (their books, rows made) and the message windows'
// last lines (the second window's filter as it is before the user picks categories: it shows none,
// so every stored message is read), the reply relay's thread totals the day's trades per contract
// (the host transaction's token totals), the market watch store's thread checks its store and the
// broadcast subscription's thread reads its rate settings. A key kept in memory is built from the
// stored records when it is first read, as at any open.
//
// Beside it, taking turns with it: a floor, the same file opened on seven bare SQLite connections
// with the program's connection settings and the same records read on two of them (the trades
// totalled per contract on one; the order log's orders, the trade log's trades and the messages
// newest first on the other), each table by one walk; no rows or lines made, the contracts'
// tokens read once.
//
// Reported: the relogon's time; peak_mb, the process's resident high-water mark during the
// relogon (VmHWM, reset before it; file pages mapped count in it) and base_mb what it held before
// it; anon_mb and file_mb the resident memory after the relogon that is the process's own (heap,
// keys) and the file pages mapped; day_mb the day's file, day_rss_mb the resident pages of all the
// maps of it (a page mapped by two connections counts twice, as it does in the peak) and day_maps
// their number; floor_ms the floor's median time, ratio the relogon's median over it and
// floor_peak_mb the floor's high-water mark. The figure to judge by is peak_mb, under 300.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/MessageRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "localdb/ThreadTasks.h"
#include "localdb/VolIrateRecords.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageRing.h"
#include "messages/ReplyRelayWnd.h"
#include "orderbook/OrderLogBook.h"
#include "orderbook/TradeLogBook.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbTables.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "shell/AppData.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/platform/WinTestSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kOrders = BenchOnce() ? 500 : 33000;
const int kFills = BenchOnce() ? 1200 : 77000;
constexpr int kContracts = 200;
constexpr int32_t kFirstToken = 5001;
constexpr int32_t kExpiry = 1326000000;
constexpr double kFirstOrder = 1100000000000001.0;
constexpr int16_t kSlot = 1;
constexpr int kStream = 1; // the reply stream of the day's answers
constexpr const char* kUser = "User7";
// The program's threads, and those of them that read the individual database at a relogon.
constexpr int kThreads = 7;
constexpr int kReplyRelayThread = 3;
constexpr int kMarketWatchStoreThread = 4;
constexpr int kSubscriptionThread = 5;

// An answer of the host as the interactive link hands it to the reply relay: header in local
// order, body in wire order, the host's message sequence (most significant byte first) in the
// header and the reply stream.
template <class Message> QByteArray Answer(Message m, uint64_t sequence) {
    for (int i = 0; i < 8; ++i)
        m.header.reserved2[i] = char(sequence >> (8 * (7 - i)));
    QByteArray message(reinterpret_cast<const char*>(&m), sizeof m);
    message[37] = char(kStream);
    return message;
}

// The contract of order i: one of kContracts futures.
void PutContract(WireContract& contract, int i) {
    char symbol[11];
    BenchSymbol(i % kContracts, symbol);
    msgtest::Put(contract.symbol, symbol);
    contract.expiry = ToWire(kExpiry);
}

// The confirmation of order i: a DAY order of 100 on its contract, buys and sells in turn.
QByteArray OrderConfirmation(int i) {
    OrderMessage m = msgtest::DayBuy(2073, 1, 36000 + i);
    m.dOrderNumber = ToWire(kFirstOrder + i);
    PutContract(m.contract, i);
    m.iBuySell = ToWire(int16_t(1 + i % 2));
    return Answer(m, uint64_t(i) + 1);
}

// The confirmation of fill f (from 0), one unit of order i, the order's filled-th.
QByteArray FillConfirmation(int f, int i, int filled) {
    TradeMessage m = msgtest::Bought(kFirstOrder + i, f + 1, 40000 + f);
    PutContract(m.contract, i);
    m.iBuySell = ToWire(int16_t(1 + i % 2));
    m.lFillQty = ToWire(int32_t(1));
    m.lVolume = ToWire(int32_t(100));
    m.lTotalVolRemaining = ToWire(int32_t(100 - filled));
    m.lVolFilledToday = ToWire(int32_t(filled));
    m.lFillPrice = ToWire(int32_t(745000000));
    return Answer(m, uint64_t(kOrders) + uint64_t(f) + 1);
}

// The process's memory in kB, from /proc/self/status.
struct Memory {
    long hwm = 0, rss = 0, anon = 0, file = 0;
};

Memory ReadMemory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        char name[32];
        long value = 0;
        if (std::sscanf(line.c_str(), "%31s %ld", name, &value) != 2) continue;
        for (const auto& [field, to] : {std::pair{"VmHWM:", &m.hwm}, {"VmRSS:", &m.rss},
                                        {"RssAnon:", &m.anon}, {"RssFile:", &m.file}})
            if (std::strcmp(name, field) == 0) *to = value;
    }
    return m;
}

// The maps of one file in the process: how many, and their resident pages in kB.
struct FileMaps {
    int count = 0;
    long rss = 0;
};

FileMaps MapsOf(const std::string& path) {
    FileMaps maps;
    std::ifstream smaps("/proc/self/smaps");
    const std::string named = ' ' + path;
    bool ofFile = false;
    for (std::string line; std::getline(smaps, line);) {
        long value = 0;
        if (line.size() > named.size() &&
            line.compare(line.size() - named.size(), named.size(), named) == 0) {
            ofFile = true;
            ++maps.count;
        } else if (ofFile && std::sscanf(line.c_str(), "Rss: %ld", &value) == 1) {
            maps.rss += value;
            ofFile = false;
        }
    }
    return maps;
}

// Sets the high-water mark back to what is resident now.
void ResetHighWater() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(benchmark::State& state, const Memory& base, long peak, const std::string& day) {
    const Memory after = ReadMemory();
    const FileMaps maps = MapsOf(day);
    state.counters["peak_mb"] = double(peak) / 1024;
    state.counters["base_mb"] = double(base.rss) / 1024;
    state.counters["anon_mb"] = double(after.anon) / 1024;
    state.counters["file_mb"] = double(after.file) / 1024;
    state.counters["day_mb"] =
        double(std::ifstream(day, std::ios::ate | std::ios::binary).tellg()) / (1024 * 1024);
    state.counters["day_rss_mb"] = double(maps.rss) / 1024;
    state.counters["day_maps"] = maps.count;
}

struct Day {
    BenchDatabases dbs{kUser};
    // The program's worker threads (1 to 6; thread 0, the main thread, is the benchmark's own),
    // each with database tasks of its own.
    std::vector<std::unique_ptr<wintest::Worker>> workers;
    // What the relogon must find: the orders the order log lists, and the quantities bought and
    // sold per contract token.
    int openOrders = 0;
    std::map<int32_t, TokenTradeTotals> totals;

    Day() {
        StageFuturesAsset(745000000);
        for (int c = 0; c < kContracts; ++c) {
            ContractRecord contract = BenchSymbolFuture(kFirstToken + c, c, kExpiry);
            contract.assetToken = 1;
            if (gLocalDB->UpdateContractFromHost(contract, 0) != 0) std::abort();
        }
        CMarketSession& session = gApp.m_Sessions[CReplyDispatcher::kMarket];
        session.m_bLoggedOn = 1;
        session.m_bDownloadComplete = 1;
        {
            CMessageFormatter formatter(nullptr);
            CReplyDispatcher relay(&formatter, nullptr);
            relay.SetRouteByte(CReplyDispatcher::kMarket);
            for (int i = 0; i < kOrders; ++i)
                relay.Dispatch(OrderConfirmation(i));
            std::vector<int> filled(size_t(kOrders), 0);
            for (int f = 0; f < kFills; f += CReplyRelayWnd::kGroupCount) {
                if (!relay.BeginGroup()) std::abort();
                for (int g = f; g < std::min(kFills, f + CReplyRelayWnd::kGroupCount); ++g) {
                    const int i = int(int64_t(g) * 7919 % kOrders);
                    relay.AddToGroup(FillConfirmation(g, i, ++filled[size_t(i)]));
                    TokenTradeTotals& t = totals[kFirstToken + i % kContracts];
                    (i % 2 == 0 ? t.bought : t.sold) += 1;
                }
                relay.EndGroup();
            }
            openOrders =
                int(std::count_if(filled.begin(), filled.end(), [](int n) { return n < 100; }));
        }
        for (int t = 1; t < kThreads; ++t)
            if (!workers.emplace_back(std::make_unique<wintest::Worker>())->Start()) std::abort();
        Close(); // as the program's threads at a logoff; the day's opening was the setup's own
    }

    // Runs `work` on thread `thread`, waiting for it: a message sent to the thread.
    void Send(int thread, const std::function<void()>& work) {
        if (thread == 0)
            work();
        else
            workers[size_t(thread - 1)]->Run(work);
    }

    // Every thread closes its databases (the workers open none before the first relogon:
    // closing nothing is nothing).
    void Close() {
        for (int t = 0; t < kThreads; ++t)
            Send(t, [] {
                gLocalDB->CloseDatabase(kSlot, nullptr);
                gLocalDB->CloseDatabase(-1, nullptr);
            });
    }

    // Every thread opens the common database, then every thread the individual one.
    bool Open() {
        bool opened = true;
        for (const auto& [name, slot] :
             {std::pair{DbFiles::kCommonDbName, int16_t(-1)}, std::pair{kUser, kSlot}})
            for (int t = 0; t < kThreads; ++t)
                Send(t, [&, name = name, slot = slot] {
                    opened = opened && gLocalDB->OpenDatabase("", "", 0, name, "s", "bench", "",
                                                              slot, nullptr) == 0;
                });
        return opened;
    }

    bool TotalsFound(const CHostTransaction& host) const {
        for (const auto& [token, expected] : totals) {
            TokenTradeTotals found{};
            if (host.LookupTokenTotals(uint32_t(token), &found) != 1 ||
                found.bought != expected.bought || found.sold != expected.sold)
                return false;
        }
        return true;
    }
};

// The second message window's filter before the user picks its categories: it shows none.
bool SecondWindowShows(const MessageRecord&, int) {
    return false;
}

// --- the floor: the same reads on bare connections ---

// A bare connection with the program's settings; null when it cannot be opened.
sqlite3* BareOpen(const QString& path) {
    sqlite3* sql = nullptr;
    if (sqlite3_open_v2(path.toLocal8Bit().constData(), &sql,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "unix-excl") != SQLITE_OK ||
        sqlite3_exec(sql, zdb::kWriterSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(sql);
        return nullptr;
    }
    return sql;
}

// Every record of a type's table, in the table's order or, with `order`, in that order.
template <class Record, class Take>
bool BareWalk(sqlite3* sql, int type, Take take, const std::string& order = {}) {
    if (!sql) return false;
    sqlite3_stmt* s = nullptr;
    const std::string text = "SELECT rec FROM " + zdb::TableName(type) + order;
    if (sqlite3_prepare_v2(sql, text.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        Record r{};
        if (sqlite3_column_bytes(s, 0) != int(sizeof r)) break;
        std::memcpy(&r, sqlite3_column_blob(s, 0), sizeof r);
        take(r);
    }
    sqlite3_finalize(s);
    return step == SQLITE_DONE;
}

bool IsChangedTrade(const OrderTradeRecord& r) {
    return r.iOrderTradeStatus >= OrderKind::kTradeCancelled &&
           r.iOrderTradeStatus <= OrderKind::kTradeLastActivity;
}

bool IsListedOrder(const OrderTradeRecord& r) {
    return r.iLatestStatus == LatestStatus::kCurrent &&
           r.iOrderTradeStatus != OrderKind::kFullyTraded &&
           r.iOrderTradeStatus != OrderKind::kCancelled &&
           r.iOrderTradeStatus != OrderKind::kSystemCancelled;
}

// The bare connections of a relogon: seven on the day's file, one on the common file.
struct BareConnections {
    std::vector<sqlite3*> day;
    sqlite3* common = nullptr;

    explicit BareConnections(const Day& days) {
        for (int t = 0; t < kThreads; ++t)
            day.push_back(BareOpen(days.dbs.DataFile(kUser)));
        common = BareOpen(days.dbs.DataFile(DbFiles::kCommonDbName));
    }
    ~BareConnections() {
        for (sqlite3* sql : day)
            sqlite3_close(sql);
        sqlite3_close(common);
    }
    BareConnections(const BareConnections&) = delete;
    BareConnections& operator=(const BareConnections&) = delete;
};

// The same records as the relogon reads, read on bare connections: true when they are the day's.
bool BareReads(const Day& day, const BareConnections& sql) {
    const QByteArray member = LocalDbShell::TradingMemberId(kSlot).trimmed();
    const int messageKey =
        gLocalDB->MessageOrderBySequence() ? IdvKey::MESSAGE_SEQ : IdvKey::MESSAGE_TIME;
    // By symbol: the day's contracts differ in nothing else.
    std::map<QByteArray, int32_t> tokens;
    bool read = BareWalk<ContractRecord>(sql.common, ComRec::SECURITY, [&](const auto& c) {
        tokens[FieldText(c.symbol).toByteArray()] = c.token;
    });
    std::map<int32_t, TokenTradeTotals> totals;
    read = read && BareWalk<OrderTradeRecord>(
                       sql.day[kReplyRelayThread], IdvRec::ORDER_TRADE, [&](const auto& r) {
                           if (r.iLatestStatus != LatestStatus::kTrade || IsChangedTrade(r))
                               return;
                           const auto token = tokens.find(FieldText(r.cSymbol).toByteArray());
                           if (token == tokens.end()) return;
                           TokenTradeTotals& t = totals[token->second];
                           (r.iBuySell == 1 ? t.bought : t.sold) += r.lFillQty;
                       });
    std::vector<OrderTradeRecord> orders, trades;
    read = read && BareWalk<OrderTradeRecord>(sql.day[0], IdvRec::ORDER_TRADE, [&](const auto& r) {
               if (IsListedOrder(r))
                   orders.push_back(r);
               else if (r.iLatestStatus == LatestStatus::kTrade &&
                        !(r.iOrderTradeStatus == OrderKind::kTradeCancelled &&
                          FieldText(r.cBrokerId).trimmed() == member))
                   trades.push_back(r);
           });
    std::vector<MessageRecord> lastMessages;
    int messages = 0;
    read = read && BareWalk<MessageRecord>(
                       sql.day[0], IdvRec::MESSAGE,
                       [&](const auto& m) {
                           ++messages;
                           if (lastMessages.size() < size_t(CMessageRing::kLines))
                               lastMessages.push_back(m);
                       },
                       " ORDER BY " + zdb::KeyColumn(messageKey) + " DESC, id DESC");
    bool found = read && int(orders.size()) == day.openOrders && int(trades.size()) == kFills &&
                 messages >= kOrders + kFills;
    for (const auto& [token, expected] : day.totals)
        found = found && totals[token].bought == expected.bought &&
                totals[token].sold == expected.sold;
    return found;
}

// --- the program ---

// What the relogon read, for the check.
struct Relogged {
    std::vector<OrderLogRow*> orders;
    std::vector<TradeLogRow*> trades;
    MessageLineLists lines;
    COrderLogBook orderLog;
    CTradeLogBook tradeLog;
};

// The relogon: the databases opened again on every thread, the day read where the program reads
// it. False when the databases were not opened.
bool RelogOn(Day& day, CHostTransaction& host, Relogged& read) {
    if (!day.Open()) return false;
    read.orderLog.Load(read.orders);
    read.tradeLog.Load(read.trades);
    gLocalDB->ReadLastMessages(&read.lines, CMessageRing::kLines, kSlot, SecondWindowShows);
    day.Send(kReplyRelayThread, [&] { host.RebuildTokenMap(); });
    day.Send(kMarketWatchStoreThread, [] {
        MwListRecord first{};
        gLocalDB->IsCompEmpty(&first, kSlot);
    });
    day.Send(kSubscriptionThread, [] {
        AssetVolIrateRecord setting{};
        gLocalDB->GetAssetVolIntRateFromDB(VolIrateSetting::kModel, 0, &setting);
    });
    return true;
}

bool AllRead(const Day& day, const CHostTransaction& host, const Relogged& read) {
    return int(read.orders.size()) == day.openOrders && int(read.trades.size()) == kFills &&
           read.lines.first.size() == CMessageRing::kLines && day.TotalsFound(host);
}

// The relogon and the floor take turns, so that both meet the machine as it is at the time; the
// time shown is the relogon's, floor_ms the floor's median and ratio the relogon's median over it.
void Relogon(benchmark::State& state) {
    Day& day = SharedFixture<Day>();
    CHostTransaction& host = *GetHostTransaction();
    Memory base;
    long peak = 0, floorPeak = 0;
    std::vector<double> times, floors;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        day.Close();
        ResetHighWater();
        auto start = Clock::now();
        {
            BareConnections sql(day);
            if (!BareReads(day, sql)) state.SkipWithError("the bare reads did not find the day");
            floors.push_back(since(start));
            floorPeak = std::max(floorPeak, ReadMemory().hwm);
        }
        ResetHighWater();
        base = ReadMemory();
        auto read = std::make_unique<Relogged>();
        start = Clock::now();
        const bool opened = RelogOn(day, host, *read);
        times.push_back(since(start));
        state.SetIterationTime(times.back());
        peak = std::max(peak, ReadMemory().hwm);
        if (!opened || !AllRead(day, host, *read))
            state.SkipWithError("the day's orders, trades or messages not all read");
    }
    Report(state, base, peak, day.dbs.DataFile(kUser).toStdString());
    state.counters["floor_peak_mb"] = double(floorPeak) / 1024;
    state.counters["floor_ms"] = Median(floors) * 1e3;
    state.counters["ratio"] = Median(times) / Median(floors);
}
BENCHMARK(Relogon)->Iterations(FixedCount(5))->UseManualTime()->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
