// The market watch under a broadcast burst, offscreen: five market watches of 500 contract rows
// each, subscribed at the broadcast subscription window in a worker thread of its own; a feeder
// thread hands that window market pictures (7208, four records each, as the broadcast relay
// hands them on) at 100,000 records a second for ten seconds, each record of a random watched
// contract with a moving price. The subscription window computes and posts to the market
// watches, which update their grids on the GUI thread. The first 10,000 messages go to the
// inquiry store as well, in a thread of its own, which stores them in the common database while
// the market watches keep up.
//
// Counters: records fed, the deepest the GUI thread's posted-message queue got and its depth at
// the end, the deepest the subscription window's queue got, the lowest paint rate of a market
// watch's grid (paints a second), the seconds the GUI thread needed after the burst to empty its
// queue, the deepest the inquiry store's queue got and its transactions, the processor time
// the GUI thread and the subscription thread spent per record fed
// (microseconds; under 10 each keeps up with 100,000 records a second on a core of its own,
// whatever else runs on the machine), and the process's peak resident memory in megabytes.
// Run: scripts/bench.sh marketwatchlive

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/BcastSubscriptionWnd.h"
#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/MarketWatch.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/ThreadState.h"
#include "platform/win/UIThread.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr int kWatches = 5;
constexpr int kRows = 500;
constexpr int32_t kFirstToken = 35001;
constexpr int kRecordsPerMessage = 4;
constexpr int kRecordsPerSecond = 100000;
constexpr int kSeconds = 10;
constexpr int kRecordSize = 214;
constexpr int kMessageSize = 42 + kRecordsPerMessage * kRecordSize;
constexpr char kUser[] = "User7";
const int kStoredMessages = BenchOnce() ? 100 : 10000;

// Peak resident memory of the process, in megabytes.
double PeakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// Processor seconds a thread has spent, by its clock.
double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

clockid_t ThisThreadsClock() {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

// The market watches' ids and visibility as the shell would answer them.
class Site : public CSubscriptionSite {
public:
    int MarketWatchId(win::HWND hwnd) const override {
        std::lock_guard lock(mutex);
        const auto it = ids.find(hwnd);
        return it == ids.end() ? 0 : it->second;
    }
    bool IsVisible(win::HWND) const override { return true; }
    mutable std::mutex mutex;
    std::map<win::HWND, int> ids; // under mutex
};

// The subscription window's thread, with its own database tasks.
class SubscriptionThread : public win::CUIThread {
public:
    ~SubscriptionThread() override { Stop(); }
    std::unique_ptr<win::CMsgTarget> window;   // made and destroyed on the thread
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID; // the thread's processor clock, set as it starts

protected:
    bool InitInstance() override {
        clock = ThisThreadsClock();
        if (gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "bcast", "", -1,
                                   nullptr) != 0 ||
            gLocalDB->OpenDatabase("", "", 0, kUser, "s", "bcastU", "", 1, nullptr) != 0)
            return false;
        window = std::make_unique<win::Final<CBcastSubscriptionWnd>>();
        window->CreateHandle();
        return true;
    }
    void ExitInstance() override { window.reset(); }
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

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

struct Stage {
    Stage() : databases(kUser) {
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0; // no quote requests leave
        gApp.m_nCurrentMarket = kMarketCD;
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        gApp.InstallPathInputs();
        gApp.InstallNetworkSite();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        const auto check = [](int16_t result) {
            if (result != 0) std::abort();
        };
        StageFuturesAsset(820000000);
        for (int i = 0; i < kWatches * kRows; ++i) {
            const ContractRecord c = BenchFuture(kFirstToken, i);
            check(gLocalDB->UpdateContractFromHost(c, 0));
        }
        for (int w = 0; w < kWatches; ++w) {
            gHandler.m_MarketWatchRegistry.entries[size_t(w)] = {w + 1, kRows};
            gHandler.m_MarketWatchRegistry.names[w] = QStringLiteral("MW%1").arg(w + 1);
        }
    }
    BenchDatabases databases;
};

// A 7208 as the relay hands it on: the header local, the records as they travel.
void FillMessage(std::vector<uint8_t>& m, std::mt19937& random, std::vector<int32_t>& prices) {
    std::fill(m.begin(), m.end(), uint8_t(0));
    int16_t code = TransCode::OnlyMbpBcast;
    int16_t length = kMessageSize;
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &length, 2);
    Wire::PutU16(m.data() + 40, kRecordsPerMessage);
    std::uniform_int_distribution<int> contract(0, kWatches * kRows - 1);
    std::uniform_int_distribution<int> tick(-2, 2);
    for (int i = 0; i < kRecordsPerMessage; ++i) {
        uint8_t* r = m.data() + 42 + i * kRecordSize;
        const int c = contract(random);
        int32_t& ltp = prices[size_t(c)];
        ltp += tick(random) * 25000;
        Wire::PutU32(r, uint32_t(kFirstToken + c));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 8, uint32_t(1000 + c));
        Wire::PutU32(r + 12, uint32_t(ltp));
        Wire::PutU32(r + 56, 100);
        Wire::PutU32(r + 60, uint32_t(ltp - 25000));
        Wire::PutU32(r + 116, 200);
        Wire::PutU32(r + 120, uint32_t(ltp + 25000));
        Wire::PutU16(r + 196, 0x80);
        Wire::PutU32(r + 198, 820000000);
        Wire::PutU32(r + 206, ltp + 100000);
        Wire::PutU32(r + 210, ltp - 100000);
    }
}

void BM_BroadcastBurstIntoFiveMarketWatches(benchmark::State& state) {
    static Stage stage;
    Site site;
    SetSubscriptionSite(&site);
    SubscriptionThread thread;
    if (!thread.Start() || !thread.window) {
        state.SkipWithError("the subscription thread did not start");
        return;
    }
    const win::HWND subscription = thread.window->GetSafeHwnd();
    StoreThread storeThread;
    if (!storeThread.Start() || !storeThread.store) {
        state.SkipWithError("the store thread did not start");
        return;
    }
    const win::HWND store = storeThread.store->GetSafeHwnd();
    gApp.m_WindowKinds.Register(kWndBcastSubscription, thread.window.get());

    // Five market watches of 500 rows, each in a window of its own on the screen.
    std::vector<std::unique_ptr<QWidget>> screens;
    std::vector<std::unique_ptr<CMarketWatch>> watches;
    std::vector<std::unique_ptr<PaintCounter>> counters;
    CMarketWatch::Process() = CMarketWatch::Shared();
    for (int w = 0; w < kWatches; ++w) {
        auto screen = std::make_unique<QWidget>();
        screen->resize(980, 420);
        auto watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(screen.get());
        watch->setGeometry(0, 0, 980, 420);
        watch->CreateHandle();
        for (int row = 0; row < kRows; ++row) {
            ContractRecord c{};
            gLocalDB->GetSecRecordByToken(kFirstToken + w * kRows + row, &c);
            watch->AddContractRow(ContractKeyOf(c), row, 1, 0, 1, nullptr);
        }
        gApp.m_WindowKinds.Register(kWndMarketWatch, watch.get());
        {
            std::lock_guard lock(site.mutex);
            site.ids[watch->GetSafeHwnd()] = watch->GetMarketWatchId();
        }
        auto counter = std::make_unique<PaintCounter>();
        watch->GetGrid()->viewport()->installEventFilter(counter.get());
        screen->show();
        counters.push_back(std::move(counter));
        watches.push_back(std::move(watch));
        screens.push_back(std::move(screen));
    }
    win::detail::ThreadState* gui = win::detail::ThreadState::Gui();
    win::detail::ThreadState* worker = win::detail::ThreadState::FromId(thread.ThreadId());
    win::detail::ThreadState* storing = win::detail::ThreadState::FromId(storeThread.ThreadId());
    // The subscriptions reach the window before the burst.
    while (worker && worker->PostedCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (auto& c : counters)
            c->paints = 0;
        std::atomic<bool> feeding{true};
        std::atomic<int64_t> fed{0};
        const int batchesBefore = storeThread.store->BatchCount();
        std::thread feeder([&] {
            std::mt19937 random(7);
            std::vector<int32_t> prices(size_t(kWatches * kRows), 820000000);
            std::vector<uint8_t> m(kMessageSize);
            const auto start = std::chrono::steady_clock::now();
            constexpr int kPerMillisecond = kRecordsPerSecond / kRecordsPerMessage / 1000;
            int toStore = kStoredMessages;
            const auto post = [](win::HWND to, const std::vector<uint8_t>& message) {
                BlockDescriptor* block = gHandler.CopyToMessageBuffer(message.data(), kMessageSize);
                if (!block) return false;
                if (win::PostMessage(to, Msg::HostMessage,
                                     win::WPARAM(kMarketCD) | (win::WPARAM(kMessageSize) << 16),
                                     reinterpret_cast<win::LPARAM>(block)))
                    return true;
                gHandler.FreeMessageBuffer(reinterpret_cast<intptr_t>(block),
                                           CGlobalHandler::PoolBlock);
                return false;
            };
            for (int ms = 0; ms < FixedCount(kSeconds) * 1000; ++ms) {
                for (int i = 0; i < kPerMillisecond; ++i) {
                    FillMessage(m, random, prices);
                    if (toStore > 0 && post(store, m)) --toStore;
                    if (post(subscription, m)) fed += kRecordsPerMessage;
                }
                std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
            }
            feeding = false;
        });
        size_t deepestGui = 0, deepestWorker = 0, deepestStore = 0;
        const clockid_t guiClock = ThisThreadsClock();
        const double guiStart = CpuSeconds(guiClock);
        const double workerStart = CpuSeconds(thread.clock);
        QElapsedTimer clock;
        clock.start();
        // The GUI thread's loop sleeps while it has nothing to do, as the program's does; the
        // timer wakes it to look at the queues.
        QTimer wake;
        wake.start(5);
        while (feeding) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            deepestGui = std::max(deepestGui, gui->PostedCount());
            deepestWorker = std::max(deepestWorker, worker ? worker->PostedCount() : 0);
            deepestStore = std::max(deepestStore, storing ? storing->PostedCount() : 0);
        }
        feeder.join();
        const double burst = clock.elapsed() / 1000.0;
        const size_t left = gui->PostedCount();
        QElapsedTimer drain;
        drain.start();
        while (gui->PostedCount() > 0 || (worker && worker->PostedCount() > 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        while (storing && storing->PostedCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        win::SendMessage(store, win::WM_NULL, 0, 0); // after the store's last batch
        const double perRecord = 1e6 / double(std::max<int64_t>(fed, 1));
        state.counters["guiMicrosPerRecord"] = (CpuSeconds(guiClock) - guiStart) * perRecord;
        state.counters["subscriptionMicrosPerRecord"] =
            (CpuSeconds(thread.clock) - workerStart) * perRecord;
        int fewest = INT32_MAX;
        for (auto& c : counters)
            fewest = std::min(fewest, c->paints);
        // The rows a broadcast reached: their update indicator was blanked.
        int updated = 0;
        for (auto& w : watches)
            for (int row = 0; row < kRows; ++row)
                updated += w->GetGrid()->GetItemText(row, MW::Col::UpdateIndicator).isEmpty();
        state.counters["rowsUpdated"] = updated;
        state.counters["records"] = double(fed);
        state.counters["guiQueueMax"] = double(deepestGui);
        state.counters["guiQueueEnd"] = double(left);
        state.counters["subscriptionQueueMax"] = double(deepestWorker);
        state.counters["paintsPerSecondMin"] = fewest / burst;
        state.counters["drainSeconds"] = drain.elapsed() / 1000.0;
        state.counters["storeQueueMax"] = double(deepestStore);
        state.counters["storeTransactions"] =
            double(storeThread.store->BatchCount() - batchesBefore);
    }
    state.counters["peakMB"] = PeakMegabytes();

    for (int w = 0; w < kWatches; ++w)
        gApp.m_WindowKinds.Unregister(kWndMarketWatch, w);
    gApp.m_WindowKinds.Unregister(kWndBcastSubscription, 0);
    for (auto& w : watches)
        w->DestroyHandle();
    watches.clear();
    thread.Stop();
    storeThread.Stop();
    SetSubscriptionSite(nullptr);
}
BENCHMARK(BM_BroadcastBurstIntoFiveMarketWatches)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
