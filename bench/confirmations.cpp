// Trade confirmations (2222) on a table of 100,000 open orders, each applied as the reply relay
// applies it: the message formatter's duplicate check, the transaction that supersedes the
// order's state and adds the trade, the message record of the message area, the traded totals
// and the two lines. The orders are taken in a fixed random order and each fill's number is new.
//
// - EngineSingle: one confirmation at a time, nothing else waiting: the relay's group of one
//   (its wall time beside the CPU time of the applying thread).
// - EngineBurst: a burst of confirmations waiting, applied as the relay takes them from its
//   queue (CReplyRelayWnd::ApplyGroup): in groups of up to kGroupCount confirmations or
//   kGroupTime (the argument, in milliseconds; 3 was the relay's bound before), one transaction
//   each, lines shown after the commit; the sustained rate.
// - BareSingle and BareBurst: the same database work straight on SQLite in the same run, with
//   prepared statements on tables of the same layout, indexes and connection settings, the keys
//   the schema keeps in memory held in the program's container of them, the log copied
//   back by the program's checkpointer on a thread of its own as the program's is: the
//   duplicate look-up, the read of the order's current record, its update in place to the new
//   state, the inserts of the state before as history, of the trade and of the message record;
//   one confirmation per transaction and groups bounded as the relay bounds them.
//
// Both check what they stored at the end: every order's current state carries exactly its
// fills, every trade is there, and the messages are stored (the program: the last sequence of
// the stream; the bare reference: its count). Each run counts the bytes the process wrote (the
// database files, the write-ahead log and its checkpoints) per confirmation (kb_written), and a
// burst the mean size of its groups (group) and their mean time (group_ms: how long the first
// confirmation of a group waits for its lines), of which the commit took commit_ms.

#include "bench/BareConfirmations.h"
#include "bench/BenchDatabases.h"
#include "localdb/RecordKeys.h"
#include "messages/MessageFormatter.h"
#include "messages/ReplyRelayWnd.h"
#include "shell/AppData.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int kOrders = 100000;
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
    Program() : m_databases("User7"), m_dispatcher(&m_formatter, nullptr) {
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
        return RunGroup(time, [&] { begun = m_dispatcher.BeginGroup(); },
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

private:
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

void EngineSingle(benchmark::State& state) {
    Program& program = TheProgram();
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        program.Group(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
    if (!program.Check()) state.SkipWithError("the program stored something else");
}
BENCHMARK(EngineSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void EngineBurst(benchmark::State& state) {
    Program& program = TheProgram();
    const int64_t written = WrittenBytes();
    int64_t groups = 0;
    CommitTime() = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kBurst; ++groups)
            i += program.Group(kBurst - i, std::chrono::milliseconds(state.range(0)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
    state.counters["group"] = double(state.iterations() * kBurst) / double(groups);
    state.counters["group_ms"] = took.count() / double(groups);
    state.counters["commit_ms"] = CommitTime().count() / double(groups);
    if (!program.Check()) state.SkipWithError("the program stored something else");
}
BENCHMARK(EngineBurst)
    ->Arg(CReplyRelayWnd::kGroupTime.count())
    ->Arg(30)
    ->Arg(3)
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// --- the bare reference ---

class BareReference {
public:
    BareReference() : m_store(kOrders) {}

    // One group of confirmations from the burst, `left` of it waiting; its size.
    int Group(int left, std::chrono::milliseconds time = CReplyRelayWnd::kGroupTime) {
        int given = 0;
        return RunGroup(time, [&] { m_store.Exec("BEGIN IMMEDIATE"); },
                        [&] {
                            m_store.Confirm(NextConfirmation(m_fills));
                            ++given;
                        },
                        [&] { m_store.Exec("COMMIT"); }, [&] { return given < left; });
    }

    // Every order's current state carries its fills, every trade is stored once, and so is
    // every message.
    bool Check() { return m_store.Check(m_fills); }

private:
    BareConfirmationStore m_store;
    FillStream m_fills{kOrders};
};

BareReference& Bare() {
    static BareReference bare;
    return bare;
}

void BareSingle(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    for (auto _ : state)
        bare.Group(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["kb_written"] = benchmark::Counter(double(WrittenBytes() - written) / 1024,
                                                      benchmark::Counter::kAvgIterations);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareSingle)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

void BareBurst(benchmark::State& state) {
    BareReference& bare = Bare();
    const int64_t written = WrittenBytes();
    int64_t groups = 0;
    CommitTime() = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kBurst; ++groups)
            i += bare.Group(kBurst - i, std::chrono::milliseconds(state.range(0)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.counters["kb_written"] = benchmark::Counter(
        double(WrittenBytes() - written) / 1024 / kBurst, benchmark::Counter::kAvgIterations);
    state.counters["group"] = double(state.iterations() * kBurst) / double(groups);
    state.counters["group_ms"] = took.count() / double(groups);
    state.counters["commit_ms"] = CommitTime().count() / double(groups);
    if (!bare.Check()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareBurst)
    ->Arg(CReplyRelayWnd::kGroupTime.count())
    ->Arg(30)
    ->Arg(3)
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
