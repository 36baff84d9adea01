// A burst of 10,000 trade confirmations (2222) with the message area, the order log and the trade
// log open, on 100,000 open orders: the whole path a dealer waits on in a busy minute. The burst
// is posted to the reply relay in its worker thread as the network window posts it; the relay
// takes it in its groups (up to CReplyRelayWnd::kGroupCount confirmations or kGroupTime, one
// transaction each) and, once a group is committed, passes its lines to the message server and
// its fills to the two logs, which apply them and paint on the GUI thread. A burst ends when the
// message window's newest line, the order's row in the order log and the top row of the trade log
// show the last fill, and the three windows have painted it.
//
// Beside it, in the same run, the plain reference: a worker thread takes the same confirmations
// from a queue in groups of the same bounds, stores the same rows with plain SQLite (the
// confirmation benchmark's plain store, PlainConfirmations.h: the same tables, file indexes,
// settings and checkpointer, nothing of the program's keys in memory) and hands each committed
// group to the GUI thread, which puts its two message lines, the orders' new quantities and the
// new trade rows in texts and paints the visible lines and rows in one widget of the three
// windows' size (as bench_tradeview's does).
//
// The two take turns, which goes first changing from one burst to the next. The time shown is
// the program's burst; per_s its confirmations a second and plain_per_s the reference's, ratio
// the program's time over the reference's. gui_cpu_us (plain_gui_cpu_us) is the GUI thread's CPU
// time per confirmation during a burst: what applying and painting cost the thread that takes the
// dealer's keys; paints (plain_paints) the paints of widgets during a burst. Both check their
// results: after each burst, what the screen shows; at the end, what they stored (every order's
// current state carries exactly its fills, every trade and message is there) and every fill in
// the trade log once.

#include "bench/BareConfirmations.h"
#include "bench/BareTradeScreen.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchMainFrame.h"
#include "bench/BenchOnce.h"
#include "bench/PlainConfirmations.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/RecordKeys.h"
#include "messages/MessageArea.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageServer.h"
#include "messages/MessageWindow.h"
#include "messages/ReplyRelayWnd.h"
#include "orderbook/VListWnd.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "tests/platform/WinTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

using namespace confirmbench;

const int kOrders = BenchOnce() ? 1000 : 100000;
const int kBurst = BenchOnce() ? 500 : 10000;
constexpr int kMarket = CReplyDispatcher::kMarket;
constexpr int kRelaySlot = 3; // the relay's worker thread

using Clock = std::chrono::steady_clock;

std::chrono::duration<double, std::micro> ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TradeMessage TradeOf(const QByteArray& m) {
    TradeMessage t;
    std::memcpy(&t, m.constData(), sizeof t);
    return t;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "confirmburst: %s\n", what);
    std::abort();
}

// The relay's worker thread, with the local databases open on it.
class RelayThread : public wintest::Worker {
protected:
    bool InitInstance() override {
        return gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "relay", "", -1,
                                      nullptr) == 0 &&
               gLocalDB->OpenDatabase("", "", 0, "User7", "s", "relayU", "", kMarket, nullptr) == 0;
    }
};

// --- the program ---

class Program {
public:
    Program() {
        if (!StageMessageSession(kMarket, kOrders, kSlot)) Fail("orders not stored");

        m_main = std::make_unique<BenchMainFrame>();
        InstallMessageArea();
        CWindowCreator creator;
        if (!creator.CreateMessageWindow(1) || !creator.CreateMessageServer(1)) Fail("no area");
        QApplication::processEvents();
        m_messages = dynamic_cast<CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
        CMessageServer* server = CMessageServer::Find();
        if (!m_messages || !server || !server->GetFormatter(kMarket)) Fail("no message window");

        m_orderLog = OpenLog<COutstandingVListWnd>();
        m_tradeLog = OpenLog<CPrevTradesVListWnd>();
        if (int(m_orderLog->Display().size()) != kOrders) Fail("order log not loaded");

        if (!m_thread.Start()) Fail("no relay thread");
        CMessageFormatter* formatter = server->GetFormatter(kMarket);
        m_thread.Run([&] {
            gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
            gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 1;
            m_relay = std::make_unique<win::Final<CReplyRelayWnd>>(formatter);
            m_relay->CreateHandle();
        });
    }
    ~Program() {
        m_thread.Run([&] { m_relay.reset(); });
        m_thread.Stop();
        for (QWidget* log :
             {static_cast<QWidget*>(m_tradeLog.get()), static_cast<QWidget*>(m_orderLog.get())}) {
            auto* view = static_cast<CMDIChildView*>(log);
            const int slot = gApp.m_WindowKinds.FindWindowIndex(view->GetWindowKind(), view);
            if (slot >= 0) gApp.m_WindowKinds.Unregister(view->GetWindowKind(), slot);
        }
        m_tradeLog.reset();
        m_orderLog.reset();
        m_main.reset();
    }

    // A burst posted to the relay as the network window posts it, until the dealer sees its last
    // fill.
    void Burst(int count) {
        QByteArray last;
        for (int i = 0; i < count; ++i) {
            last = NextConfirmation(fills);
            BlockDescriptor* copy =
                gHandler.CopyToMessageBuffer(last.constData(), int(last.size()));
            if (!copy || !win::PostMessage(m_relay->GetSafeHwnd(), Msg::HostMessage,
                                           win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                                           win::LPARAM(copy)))
                Fail("a confirmation not posted");
        }
        if (!wintest::PumpUntil([&] { return Shows(last); })) Fail("the burst not shown");
        for (QWidget* window :
             {static_cast<QWidget*>(m_messages), static_cast<QWidget*>(m_orderLog.get()),
              static_cast<QWidget*>(m_tradeLog.get())})
            window->repaint();
    }

    // Every order's current state carries its fills, every fill is stored as a trade and is in
    // the trade log once.
    bool Check() const {
        if (!StoredFills(fills, kOrders, kSlot)) return false;
        int32_t last[2] = {0, 0};
        gLocalDB->GetLastSeqNo(last, int16_t(kStream), kSlot);
        return last[0] == fills.LastFill() &&
               m_tradeLog->Book().Count() == size_t(fills.LastFill()) &&
               m_tradeLog->Display().size() == size_t(fills.LastFill());
    }

    FillStream fills{kOrders};

private:
    template <class Log> std::unique_ptr<win::Final<Log>> OpenLog() {
        auto log = std::make_unique<win::Final<Log>>();
        log->CreateHandle();
        if (gApp.m_WindowKinds.Register(log->GetWindowKind(), log.get()) < 0) Fail("no log slot");
        log->resize(kLogSize);
        log->Load();
        log->show();
        QApplication::processEvents();
        return log;
    }

    // What the dealer sees of a confirmation.
    bool Shows(const QByteArray& m) const {
        const TradeMessage t = TradeOf(m);
        const QStringList& lines = m_messages->ShownLines();
        const OrderLogRow* row = m_orderLog->Book()->Lookup(FromWire(t.dOrderNumber));
        const auto& trades = m_tradeLog->Display();
        return !lines.isEmpty() &&
               lines.front().contains(QStringLiteral("Trd %1 ").arg(FromWire(t.lFillNumber))) &&
               row && row->Quantity == QString::number(FromWire(t.lTotalVolRemaining)) &&
               !trades.empty() &&
               trades.front()->TradeNo == QString::number(FromWire(t.lFillNumber));
    }

    BenchDatabases m_databases{"User7"};
    std::unique_ptr<BenchMainFrame> m_main;
    CMessageWindow* m_messages = nullptr;
    std::unique_ptr<win::Final<COutstandingVListWnd>> m_orderLog;
    std::unique_ptr<win::Final<CPrevTradesVListWnd>> m_tradeLog;
    RelayThread m_thread;
    std::unique_ptr<win::Final<CReplyRelayWnd>> m_relay; // the relay thread's
};

// --- the plain reference ---

// What a committed group shows: per confirmation its lines, its order and quantity left, its
// fill.
struct Shown {
    QString lines[2];
    double order;
    int32_t remaining;
    int32_t fill;
};

class Plain {
public:
    Plain() {
        ShowOpenOrders(kOrders, m_orders, m_screen);
        QApplication::processEvents();
        m_worker = std::thread([this] { Work(); });
        std::unique_lock lock(m_lock);
        m_wake.wait(lock, [this] { return m_ready; });
    }
    ~Plain() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    void Burst(int count) {
        QByteArray last;
        for (int i = 0; i < count; ++i) {
            last = NextConfirmation(fills);
            {
                std::lock_guard lock(m_lock);
                m_waiting.push_back(last);
            }
            m_wake.notify_one();
        }
        const int32_t fill = FromWire(TradeOf(last).lFillNumber);
        if (!wintest::PumpUntil([&] { return Shows(fill); })) Fail("the plain burst not shown");
        m_screen.repaint();
    }

    bool Check() {
        bool stored = false;
        {
            std::unique_lock lock(m_lock);
            m_checkAsked = true;
            m_wake.notify_all();
            m_wake.wait(lock, [this] { return !m_checkAsked; });
            stored = m_checked;
        }
        return stored && m_screen.tradeRows.size() == size_t(fills.LastFill());
    }

    FillStream fills{kOrders};

private:
    bool Shows(int32_t fill) const {
        return !m_screen.tradeRows.empty() &&
               m_screen.tradeRows.front().cells[BareRow::kNumber] == QString::number(fill) &&
               m_screen.lines.front().contains(QStringLiteral("Trd %1 ").arg(fill));
    }

    // The worker: groups of what waits, as the relay takes them.
    void Work() {
        PlainConfirmationStore store(kOrders);
        std::unique_lock lock(m_lock);
        m_ready = true;
        m_wake.notify_all();
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_checkAsked || !m_waiting.empty(); });
            if (m_checkAsked) {
                m_checked = store.Check(fills); // the GUI thread waits meanwhile
                m_checkAsked = false;
                m_wake.notify_all();
                continue;
            }
            if (m_stop) return;
            auto group = std::make_shared<std::vector<Shown>>();
            lock.unlock();
            store.Exec("BEGIN IMMEDIATE");
            const auto until = Clock::now() + CReplyRelayWnd::kGroupTime;
            for (;;) {
                QByteArray m;
                {
                    std::lock_guard taking(m_lock);
                    if (m_waiting.empty()) break;
                    m = std::move(m_waiting.front());
                    m_waiting.pop_front();
                }
                const MessageRecord record = store.Confirm(m);
                const TradeMessage t = TradeOf(m);
                group->push_back(
                    {{QString::fromLatin1(record.lines[0]), QString::fromLatin1(record.lines[1])},
                     FromWire(t.dOrderNumber),
                     FromWire(t.lTotalVolRemaining),
                     FromWire(t.lFillNumber)});
                if (int(group->size()) >= CReplyRelayWnd::kGroupCount || Clock::now() >= until)
                    break;
            }
            store.Exec("COMMIT");
            QMetaObject::invokeMethod(
                &m_screen, [this, group] { Show(*group); }, Qt::QueuedConnection);
            lock.lock();
        }
    }

    // A committed group on the screen: its lines, the orders' quantities, the new trade rows.
    void Show(const std::vector<Shown>& group) {
        for (const Shown& s : group) {
            for (const QString& line : s.lines) {
                m_screen.lines.push_front(line);
                if (m_screen.lines.size() > size_t(CMessageWindow::kRingLines))
                    m_screen.lines.pop_back();
            }
            BareRow& row = m_orders.at(s.order);
            row.cells[BareRow::kQuantity] = QString::number(s.remaining);
            m_screen.tradeRows.push_front(
                MakeRow(QString::number(s.fill), row.cells[BareRow::kNumber], 1));
        }
        m_screen.update();
    }

    std::unordered_map<double, BareRow> m_orders;
    BareScreen m_screen;
    std::thread m_worker;
    // Between the GUI thread and the worker: locked.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_waiting;
    bool m_ready = false, m_stop = false, m_checkAsked = false, m_checked = false;
};

// The paints of every widget, while it is installed on the application.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int64_t paints = 0;
};

// What a side's bursts took, added up.
struct Bursts {
    int64_t confirmations = 0;
    int64_t bursts = 0;
    std::chrono::duration<double, std::milli> wall{0};
    std::chrono::duration<double, std::micro> guiCpu{0};
    PaintCount painted;
};

template <class Side> double Measure(Side& side, Bursts& bursts) {
    qApp->installEventFilter(&bursts.painted);
    const auto cpu = ThreadCpuTime();
    const auto start = Clock::now();
    side.Burst(kBurst);
    const std::chrono::duration<double> took = Clock::now() - start;
    bursts.guiCpu += ThreadCpuTime() - cpu;
    qApp->removeEventFilter(&bursts.painted);
    ++bursts.bursts;
    bursts.wall += took;
    bursts.confirmations += kBurst;
    return took.count();
}

void Burst(benchmark::State& state) {
    Program& program = SharedFixture<Program>();
    Plain& plain = SharedFixture<Plain>();
    Bursts mine, theirs;
    bool programFirst = true;
    for (auto _ : state) {
        double seconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == programFirst)
                seconds = Measure(program, mine);
            else
                Measure(plain, theirs);
        }
        programFirst = !programFirst;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    const double n = double(mine.confirmations);
    state.counters["per_s"] = n * 1000 / mine.wall.count();
    state.counters["plain_per_s"] = n * 1000 / theirs.wall.count();
    state.counters["gui_cpu_us"] = mine.guiCpu.count() / n;
    state.counters["plain_gui_cpu_us"] = theirs.guiCpu.count() / n;
    state.counters["paints"] = double(mine.painted.paints) / double(mine.bursts);
    state.counters["plain_paints"] = double(theirs.painted.paints) / double(theirs.bursts);
    state.counters["ratio"] = mine.wall / theirs.wall;
    if (!program.Check()) state.SkipWithError("the program stored or shows something else");
    if (!plain.Check())
        state.SkipWithError("the plain reference stored or shows something else");
}
BENCHMARK(Burst)->Iterations(FixedCount(3))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
