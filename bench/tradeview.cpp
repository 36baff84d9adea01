// A trade confirmation (2222) through to what the dealer sees, on 100,000 open orders: the reply
// relay's dispatcher applies it (the duplicate check, the transaction that supersedes the order's
// state and stores the trade and the message record), the message server shows its lines in the
// message window, the order log takes it (the order's row gets its new quantity) and so does the
// trade log (a new row at the top), and the three windows paint. One confirmation at a time,
// nothing else waiting: the latency a dealer sees of a lone trade (the mean, and the median and
// 99th percentile of the confirmations as p50_us and p99_us).
//
// Beside it, the bare reference in the same run: the same database work straight on SQLite (the
// relay benchmark's bare store), the message record's two lines kept in a ring of shown lines,
// the order's row of texts found by its number and given its quantity, the trade's row of texts
// put at the top, and one widget of the same size painting the visible lines and rows.
//
// Both check each confirmation's result off the clock: the newest message line names the fill,
// the order's row shows the quantity left, the top trade row is the fill's; and at the end what
// they stored (every order's current state carries exactly its fills, every trade is there).
// The net position is not here: the program computes it when its window opens
// (bench_netposition), nothing of it moves with a trade.

#include "bench/BareConfirmations.h"
#include "bench/BareTradeScreen.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchMainFrame.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/RecordKeys.h"
#include "messages/MessageArea.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageServer.h"
#include "messages/MessageWindow.h"
#include "messages/ReplyRelayWnd.h"
#include "orderbook/VListWnd.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

using namespace confirmbench;

const int kOrders = BenchOnce() ? 1000 : 100000;
constexpr int kMarket = CReplyDispatcher::kMarket;

// The work a benchmark waits for has been painted: everything posted is delivered, paints too.
void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

// Each confirmation's time until it is seen, in microseconds; the median and the 99th
// percentile go out as counters beside the mean.
class Latencies {
public:
    template <class Work> void Time(Work work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        m_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    void Report(benchmark::State& state) {
        if (m_us.empty()) return;
        std::sort(m_us.begin(), m_us.end());
        state.counters["p50_us"] = m_us[m_us.size() / 2];
        state.counters["p99_us"] = m_us[std::min(m_us.size() - 1, m_us.size() * 99 / 100)];
    }

private:
    std::vector<double> m_us;
};

// The fill number of a confirmation, and the order's quantity left as the message gives it.
int32_t FillOf(const QByteArray& m) {
    TradeMessage t;
    std::memcpy(&t, m.constData(), sizeof t);
    return FromWire(t.lFillNumber);
}
int32_t RemainingOf(const QByteArray& m) {
    TradeMessage t;
    std::memcpy(&t, m.constData(), sizeof t);
    return FromWire(t.lTotalVolRemaining);
}
double OrderOf(const QByteArray& m) {
    TradeMessage t;
    std::memcpy(&t, m.constData(), sizeof t);
    return FromWire(t.dOrderNumber);
}

// --- the program ---

class Program {
public:
    Program() {
        if (!StageMessageSession(kMarket, kOrders, kSlot)) std::abort();

        m_main = std::make_unique<BenchMainFrame>();
        InstallMessageArea();
        CWindowCreator creator;
        if (!creator.CreateMessageWindow(1) || !creator.CreateMessageServer(1)) Fail("no area");
        Settle();
        m_messages = dynamic_cast<CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
        CMessageServer* server = CMessageServer::Find();
        if (!m_messages || !server || !server->GetFormatter(kMarket)) Fail("no message window");
        m_dispatcher = std::make_unique<CReplyDispatcher>(server->GetFormatter(kMarket), nullptr);
        m_dispatcher->SetRouteByte(kMarket);

        m_orderLog = std::make_unique<win::Final<COutstandingVListWnd>>();
        m_orderLog->resize(kLogSize);
        m_orderLog->Load();
        m_orderLog->show();
        m_tradeLog = std::make_unique<win::Final<CPrevTradesVListWnd>>();
        m_tradeLog->resize(kLogSize);
        m_tradeLog->Load();
        m_tradeLog->show();
        Settle();
        if (int(m_orderLog->Display().size()) != kOrders) Fail("order log not loaded");
    }
    ~Program() {
        m_tradeLog.reset();
        m_orderLog.reset();
        m_dispatcher.reset();
        m_main.reset();
    }

    // One confirmation until the dealer sees it: the lines shown, the rows changed, painted.
    void Confirm(const QByteArray& m) {
        const QString before = Newest();
        m_dispatcher->Dispatch(m);
        m_orderLog->TakeHostMessage(m);
        m_tradeLog->TakeHostMessage(m);
        // The lines come through the message server's queue.
        while (Newest() == before)
            QApplication::processEvents();
        Settle();
    }

    // What the dealer sees of the confirmation.
    bool Shows(const QByteArray& m) const {
        const OrderLogRow* row = m_orderLog->Book()->Lookup(OrderOf(m));
        const auto& trades = m_tradeLog->Display();
        return Newest().contains(QStringLiteral("Trd %1 ").arg(FillOf(m))) && row &&
               row->Quantity == QString::number(RemainingOf(m)) && !trades.empty() &&
               trades.front()->TradeNo == QString::number(FillOf(m));
    }

    // Every order's current state carries its fills, and every fill is stored as a trade.
    bool Stored() const { return StoredFills(fills, kOrders, kSlot); }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "program: %s\n", what);
        std::abort();
    }
    QString Newest() const {
        const QStringList& lines = m_messages->ShownLines();
        return lines.isEmpty() ? QString() : lines.front();
    }

    BenchDatabases m_databases{"User7"};
    std::unique_ptr<BenchMainFrame> m_main;
    CMessageWindow* m_messages = nullptr;
    std::unique_ptr<CReplyDispatcher> m_dispatcher;
    std::unique_ptr<win::Final<COutstandingVListWnd>> m_orderLog;
    std::unique_ptr<win::Final<CPrevTradesVListWnd>> m_tradeLog;

public:
    FillStream fills{kOrders};
};

void ProgramConfirmation(benchmark::State& state) {
    Program& program = SharedFixture<Program>();
    Latencies latencies;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray m = NextConfirmation(program.fills);
        state.ResumeTiming();
        latencies.Time([&] { program.Confirm(m); });
        state.PauseTiming();
        if (!program.Shows(m)) state.SkipWithError("the program shows something else");
        state.ResumeTiming();
    }
    latencies.Report(state);
    if (!program.Stored()) state.SkipWithError("the program stored something else");
}
BENCHMARK(ProgramConfirmation)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(MinSeconds(3));

// --- the bare reference ---

class Bare {
public:
    Bare() : m_store(kOrders) {
        ShowOpenOrders(kOrders, m_orders, m_screen);
        Settle();
    }

    void Confirm(const QByteArray& m) {
        m_store.Exec("BEGIN IMMEDIATE");
        const MessageRecord record = m_store.Confirm(m);
        m_store.Exec("COMMIT");
        for (int i = 0; i < record.lineCount; ++i) {
            m_screen.lines.push_front(QString::fromLatin1(record.lines[i]));
            if (m_screen.lines.size() > size_t(CMessageWindow::kRingLines))
                m_screen.lines.pop_back();
        }
        const double order = OrderOf(m);
        BareRow& row = m_orders.at(order);
        row.cells[BareRow::kQuantity] = QString::number(RemainingOf(m));
        m_screen.tradeRows.push_front(
            MakeRow(QString::number(FillOf(m)), row.cells[BareRow::kNumber], 1));
        const int painted = m_screen.painted;
        m_screen.update();
        while (m_screen.painted == painted)
            QApplication::processEvents();
    }

    bool Shows(const QByteArray& m) const {
        return m_screen.lines.front().contains(QStringLiteral("Trd %1 ").arg(FillOf(m))) &&
               m_orders.at(OrderOf(m)).cells[BareRow::kQuantity] ==
                   QString::number(RemainingOf(m)) &&
               m_screen.tradeRows.front().cells[BareRow::kNumber] == QString::number(FillOf(m));
    }
    bool Stored() { return m_store.Check(fills); }

    FillStream fills{kOrders};

private:
    BareConfirmationStore m_store;
    std::unordered_map<double, BareRow> m_orders;
    BareScreen m_screen;
};

void BareConfirmation(benchmark::State& state) {
    Bare& bare = SharedFixture<Bare>();
    Latencies latencies;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray m = NextConfirmation(bare.fills);
        state.ResumeTiming();
        latencies.Time([&] { bare.Confirm(m); });
        state.PauseTiming();
        if (!bare.Shows(m)) state.SkipWithError("the bare reference shows something else");
        state.ResumeTiming();
    }
    latencies.Report(state);
    if (!bare.Stored()) state.SkipWithError("the bare reference stored something else");
}
BENCHMARK(BareConfirmation)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(MinSeconds(3));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
