// Trade confirmations (2222) on a table of 100,000 open orders, each applied as the reply relay
// applies it: the message formatter's duplicate check, the transaction that supersedes the
// order's state and adds the trade, the message record of the message area, the traded totals
// and the two lines. The orders are taken in a fixed random order and each fill's number is new.
//
// The program (the relay's dispatcher on the individual database of the run) and two references
// take turns in rounds, so that all meet the same load of the machine; which goes first changes
// from one round to the next:
// - the bare reference: the same database work straight on SQLite, with prepared statements on
//   tables of the same layout, indexes and connection settings, the keys kept in memory that the
//   program builds (those a confirmation reads; no window of the run reads another) held in the
//   program's container of them and encoded by the program's schema, the log
//   copied back by the program's checkpointer on a thread of its own as the program's is: the
//   duplicate look-up, the read of the order's current record, its update in place to the new
//   state, the inserts of the state before as history, of the trade and of the message record;
// - the plain reference (PlainConfirmations.h): plain SQLite on the same tables, file indexes,
//   settings and checkpointer, six statements a confirmation, with nothing of the program's: no
//   keys in memory, key columns encoded by its own few lines. What the program spends beyond it
//   is the price of the keys the windows read in memory and of the program's own machinery.
//
// - Single: one confirmation at a time, nothing else waiting: the relay's group of one. The time
//   shown is the program's wall time of a confirmation; us and cpu_us its wall time and the CPU
//   time of the applying thread, bare_us and bare_cpu_us the bare reference's, plain_us and
//   plain_cpu_us the plain one's; ratio is the program's wall time over the bare reference's,
//   plain_ratio over the plain one's and plain_cpu_ratio its CPU time over the plain one's.
// - Burst: a burst of confirmations waiting, applied as the relay takes them from its queue
//   (CReplyRelayWnd::ApplyGroup): in groups of up to kGroupCount confirmations or kGroupTime (the
//   argument, in milliseconds; 3 was the relay's bound before), one transaction each, lines shown
//   after the commit; the sustained rate. The time and items_per_second shown are the program's;
//   bare_per_s and plain_per_s the references' rates, the ratios as above. group is
//   the mean size of the groups, group_ms their mean time (how long the first confirmation of a
//   group waits for its lines), commit_ms how much of it the commit took (bare_: the reference's).
//
// Each side checks what it stored at the end: every order's current state carries exactly its
// fills, every trade is there, and the messages are stored (the program: the last sequence of
// the stream; the references: their count); and the sides stored the same records, byte for
// byte: the orders' states, the trades, the message records with their two lines. The plain
// reference's tables are made as the program's are (the same statements in the file's schema)
// and hold the same rows, key columns and places in the order of arrival included.
// kb_written (bare_kb_written) is the bytes the process wrote (the database files, the
// write-ahead log and its checkpoints) during a side's rounds, per confirmation: a checkpoint
// that a side's commits started may end in the other side's round, which the change of turns
// evens out.

#include "bench/BareConfirmations.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/PlainConfirmations.h"
#include "localdb/RecordKeys.h"
#include "messages/MessageFormatter.h"
#include "messages/ReplyRelayWnd.h"
#include "shell/AppData.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace {

const int kOrders = BenchOnce() ? 1000 : 100000;
constexpr int kBurst = 1000; // confirmations per iteration of a burst
constexpr int kGroup = CReplyRelayWnd::kGroupCount;
using namespace confirmbench;

// Bytes the process has handed to write calls so far.
int64_t WrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The time the groups' ends took (the commit, the lines shown), summed.
std::chrono::duration<double, std::milli>& CommitTime() {
    static std::chrono::duration<double, std::milli> time{0};
    return time;
}

// A group as the relay runs it: the first confirmation and those waiting behind it while the
// group holds fewer than kGroupCount and has run for less than kGroupTime. `next` gives the
// waiting confirmations (false: none left); answers the group's size. A burst runs with the
// relay's kGroupTime and, beside it, with another bound, so that both are measured in one run.
template <class Begin, class Add, class End, class More>
int RunGroup(std::chrono::milliseconds time, Begin begin, Add add, End end, More more) {
    begin();
    const auto until = std::chrono::steady_clock::now() + time;
    int taken = 0;
    do {
        add();
        ++taken;
    } while (taken < kGroup && more() && std::chrono::steady_clock::now() < until);
    const auto commit = std::chrono::steady_clock::now();
    end();
    CommitTime() += std::chrono::steady_clock::now() - commit;
    return taken;
}

// --- the program: the relay's dispatcher on the individual database of the run ---

class Program {
public:
    Program() : m_databases(kUser), m_dispatcher(&m_formatter, nullptr) {
        // The contract of the trades, stored as logon stores it: the lines take its decimals
        // and lot multiplier (its asset's).
        StageFuturesAsset(745000000);
        ContractRecord contract = BenchFuture(1001, 0);
        SetFieldText(contract.symbolCode, "USDINR");
        if (gLocalDB->UpdateContractFromHost(contract, 0) != 0 ||
            gLocalDB->GetSecRecordByCode("USDINR", &contract) != 4)
            std::abort();
        for (int first = 1; first <= kOrders; first += 1000) {
            if (gLocalDB->BeginTransactions(kSlot) != 0) std::abort();
            for (int i = first; i < first + 1000 && i <= kOrders; ++i)
                if (gLocalDB->StoreOrderState(OpenOrder(i), kSlot) != 0) std::abort();
            if (gLocalDB->EndTransactions(kSlot) != 0) std::abort();
        }
        CMarketSession& session = gApp.m_Sessions[CReplyDispatcher::kMarket];
        session.m_bLoggedOn = 1;
        session.m_bDownloadComplete = 1;
        m_dispatcher.SetRouteByte(CReplyDispatcher::kMarket);
    }

    // One group of confirmations from the burst, `left` of it waiting; its size.
    int Group(int left, std::chrono::milliseconds time = CReplyRelayWnd::kGroupTime) {
        int given = 0;
        bool begun = false;
        return RunGroup(
            time, [&] { begun = m_dispatcher.BeginGroup(); },
            [&] {
                const QByteArray message = NextConfirmation(m_fills);
                ++given;
                if (!m_dispatcher.Groupable(message)) Fail("not groupable");
                if (begun)
                    m_dispatcher.AddToGroup(message);
                else
                    m_dispatcher.Dispatch(message);
            },
            [&] {
                if (begun) m_dispatcher.EndGroup();
            },
            [&] { return begun && given < left; });
    }

    // Every order's current state carries its fills, every fill is stored as a trade, and the
    // stream's last message is the last fill's.
    bool Check() {
        for (int order = 1; order <= kOrders; ++order) {
            const OrderTradeIndexB key = CurrentOrderKey(order);
            OrderTradeRecord state;
            if (gLocalDB->ReadOrderTradeIndexB(&key, &state, kSlot, 0) != 0 ||
                state.lTotalVolRemaining != kRoom - m_fills.FillsOf(order))
                return false;
        }
        for (int32_t fill = 1; fill <= m_fills.LastFill(); ++fill) {
            const OrderTradeIndexL key{fill, LatestStatus::kTrade, 1};
            OrderTradeRecord trade;
            if (gLocalDB->ReadOrderTradeIndexL(&key, &trade, kSlot) != 0 ||
                trade.iOrderTradeStatus != OrderKind::kTrade)
                return false;
        }
        int32_t last[2] = {0, 0};
        gLocalDB->GetLastSeqNo(last, int16_t(kStream), kSlot);
        return last[0] == m_fills.LastFill() && last[1] == 0;
    }

    // The records of a table.
    template <class Record> static StoredRecords Stored(int type) {
        const DbTaskBlock& b = *CurrentThreadBlock(kSlot);
        StoredRecords out;
        Record r;
        for (int s = zdb::RecFirst(type, b.task, b.dbn); s == zdb::kOkay;
             s = zdb::RecNext(type, b.task, b.dbn)) {
            if (zdb::RecRead(&r, b.task, b.dbn, type) != zdb::kOkay) Fail("a record unread");
            out.Add(&r, sizeof r);
        }
        return out.Sorted();
    }

    std::string DataFile() const { return m_databases.DataFile(kUser).toStdString(); }

private:
    static constexpr char kUser[] = "User7";
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "program: %s\n", what);
        std::abort();
    }

    BenchDatabases m_databases;
    CMessageFormatter m_formatter{nullptr};
    CReplyDispatcher m_dispatcher;
    FillStream m_fills{kOrders};
};

Program& TheProgram() {
    static Program program;
    return program;
}

// --- the references ---

// A reference: its own store of the same rows, fed the same burst in the relay's groups.
template <class Store> class Reference {
public:
    // `args`: what the store takes after the number of orders.
    template <class... Args> explicit Reference(Args&&... args)
        : m_store(kOrders, std::forward<Args>(args)...) {}

    // One group of confirmations from the burst, `left` of it waiting; its size.
    int Group(int left, std::chrono::milliseconds time = CReplyRelayWnd::kGroupTime) {
        int given = 0;
        return RunGroup(
            time, [&] { m_store.Exec("BEGIN IMMEDIATE"); },
            [&] {
                m_store.Confirm(NextConfirmation(m_fills));
                ++given;
            },
            [&] { m_store.Exec("COMMIT"); }, [&] { return given < left; });
    }

    // Every order's current state carries its fills, every trade is stored once, and so is
    // every message.
    bool Check() { return m_store.Check(m_fills); }
    Store& Stores() { return m_store; }

private:
    Store m_store;
    FillStream m_fills{kOrders};
};

// The bare reference: the program's own keys kept in memory over plain statements.
using BareReference = Reference<BareConfirmationStore>;
// The plain reference: the same rows and file indexes, and nothing of the program's.
using PlainReference = Reference<PlainConfirmationStore>;

BareReference& Bare() {
    static BareReference bare(OpenOrder, BareConfirmationStore::kConfirmationKeys);
    return bare;
}

PlainReference& Plain() {
    static PlainReference plain;
    return plain;
}

// What a database file holds, read on a connection of its own once the writers are idle: the
// statements that made the order and message tables and their indexes, and the tables' rows
// (every column but the row id).
struct FileContents {
    std::string schema;
    StoredRecords orders, messages;

    explicit FileContents(const std::string& path) {
        sqlite3* sql = nullptr;
        if (sqlite3_open_v2(path.c_str(), &sql, SQLITE_OPEN_READONLY, "unix-excl") != SQLITE_OK) {
            sqlite3_close_v2(sql);
            return;
        }
        const auto each = [sql](const char* query, auto use) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(sql, query, -1, &s, nullptr) == SQLITE_OK)
                while (sqlite3_step(s) == SQLITE_ROW)
                    use(s);
            sqlite3_finalize(s);
        };
        each("SELECT sql FROM sqlite_master WHERE tbl_name IN ('r10008', 'r10000') ORDER BY name",
             [&](sqlite3_stmt* s) {
                 schema.append(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                     .append("\n");
             });
        const auto rows = [&](const char* query, StoredRecords& out) {
            each(query, [&](sqlite3_stmt* s) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const int64_t number = sqlite3_column_int64(s, i);
                    if (sqlite3_column_type(s, i) == SQLITE_INTEGER)
                        row.append(reinterpret_cast<const char*>(&number), sizeof number);
                    else
                        row.append(static_cast<const char*>(sqlite3_column_blob(s, i)),
                                   size_t(sqlite3_column_bytes(s, i)));
                }
                out.Add(row.data(), row.size());
            });
            out.Sorted();
        };
        rows("SELECT rec, k8063, k8068, k8075, k8076, arr FROM r10008", orders);
        rows("SELECT rec, k24, k25, k26, k27, k28, k29 FROM r10000", messages);
        sqlite3_close_v2(sql);
    }
};

// CPU time of the calling thread.
std::chrono::duration<double, std::milli> ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// What a side's rounds took, added up.
struct Rounds {
    int64_t confirmations = 0;
    int64_t groups = 0;
    std::chrono::duration<double, std::milli> wall{0}, cpu{0}, commit{0};
    int64_t bytes = 0;
};

// One round of a side: `round` applies `count` confirmations and answers in how many groups.
// Answers the round's wall time in seconds.
template <class Round> double Measure(Rounds& rounds, int count, Round round) {
    const int64_t written = WrittenBytes();
    CommitTime() = {};
    const auto cpu = ThreadCpuTime();
    const auto start = std::chrono::steady_clock::now();
    rounds.groups += round();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rounds.cpu += ThreadCpuTime() - cpu;
    rounds.wall += took;
    rounds.commit += CommitTime();
    rounds.bytes += WrittenBytes() - written;
    rounds.confirmations += count;
    return took.count();
}

void Report(benchmark::State& state, const Rounds& r, const std::string& side) {
    const double n = double(r.confirmations);
    state.counters[side + "us"] = r.wall.count() * 1000 / n;
    state.counters[side + "cpu_us"] = r.cpu.count() * 1000 / n;
    state.counters[side + "per_s"] = n * 1000 / r.wall.count();
    state.counters[side + "kb_written"] = double(r.bytes) / 1024 / n;
    state.counters[side + "group"] = n / double(r.groups);
    state.counters[side + "group_ms"] = r.wall.count() / double(r.groups);
    state.counters[side + "commit_ms"] = r.commit.count() / double(r.groups);
}

// Rounds of `count` confirmations that the program and the references take in turns (`round`
// runs one side's: the program, the bare or the plain reference); an iteration's time is the
// program's round.
template <class Round> void TakeTurns(benchmark::State& state, int count, Round round) {
    Program& program = TheProgram();
    BareReference& bare = Bare();
    PlainReference& plain = Plain();
    Rounds mine, bares, plains;
    int first = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((first + turn) % 3) {
            case 0:
                seconds = Measure(mine, count, [&] { return round(program); });
                break;
            case 1:
                Measure(bares, count, [&] { return round(bare); });
                break;
            default:
                Measure(plains, count, [&] { return round(plain); });
            }
        }
        first = (first + 1) % 3;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * count);
    Report(state, mine, "");
    Report(state, bares, "bare_");
    Report(state, plains, "plain_");
    state.counters["ratio"] = mine.wall / bares.wall;
    state.counters["plain_ratio"] = mine.wall / plains.wall;
    state.counters["plain_cpu_ratio"] = mine.cpu / plains.cpu;
    if (!program.Check()) state.SkipWithError("the program stored something else");
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
    if (!plain.Check()) state.SkipWithError("the plain reference stored something else");
    if (program.Stored<OrderTradeRecord>(IdvRec::ORDER_TRADE) !=
            bare.Stores().Stored(IdvRec::ORDER_TRADE) ||
        program.Stored<MessageRecord>(IdvRec::MESSAGE) != bare.Stores().Stored(IdvRec::MESSAGE))
        state.SkipWithError("the program and the bare reference stored different records");
    const FileContents programs(program.DataFile()), plainly(plain.Stores().Path());
    if (programs.schema.empty() || programs.schema != plainly.schema)
        state.SkipWithError("the plain reference's tables are not made as the program's");
    if (programs.orders.digests.empty() || programs.orders != plainly.orders ||
        programs.messages != plainly.messages)
        state.SkipWithError("the program and the plain reference stored different rows");
}

constexpr int kSingles = 100; // confirmations of a round of single ones

void Single(benchmark::State& state) {
    const auto singles = [](auto& side) {
        for (int i = 0; i < kSingles; ++i)
            side.Group(1);
        return kSingles;
    };
    TakeTurns(state, kSingles, singles);
}
BENCHMARK(Single)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(MinSeconds(3));

void Burst(benchmark::State& state) {
    const std::chrono::milliseconds bound(state.range(0));
    const auto burst = [bound](auto& side) {
        int groups = 0;
        for (int i = 0; i < kBurst; ++groups)
            i += side.Group(kBurst - i, bound);
        return groups;
    };
    TakeTurns(state, kBurst, burst);
}
BENCHMARK(Burst)
    ->Arg(CReplyRelayWnd::kGroupTime.count())
    ->Arg(30)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(MinSeconds(3));

} // namespace

BENCHMARK_MAIN();
