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
// At the end every row a record reached must show the last price fed of its contract.
//
// Beside it, the bare reference doing the same work in the same run: the same messages from
// the same feeder at the same rate, handed to a receiver thread of its own through a plain
// queue; the receiver reads each record's fields from the wire, finds the contract's row in a
// hash table, works out the percentage change and keeps the latest picture of each row for
// its market watch, asking the GUI thread to take them when none is waiting. The GUI thread
// compares each picture with the row's values, colours and writes the changed cells (buy and
// sell prices and volumes, last price, trend, update mark, traded quantity, high, low,
// percentage and price change) into a table model of 500 rows and the grid's 36 columns, shown
// by a plain table view of the grid's size, font, header, row height and column widths, and
// paints a lone change at once, later ones at the end of a 10 ms frame. The same counters, and
// the same check of the last prices shown. Not in the bare: the inquiry store's 10,000 stored
// messages (a thread of its own, outside both timed threads) and the cost of carry of the rows.
// Run: scripts/bench.sh marketwatchlive

#include "bench/BareGridView.h"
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

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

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

// The burst: kSeconds of messages at kRecordsPerSecond, each handed to `post` (false: not
// taken). `prices` ends with each contract's last price, `touched` marks the contracts of the
// records taken.
template <class Post>
void Feed(std::vector<int32_t>& prices, std::vector<bool>& touched, Post post) {
    std::mt19937 random(7);
    prices.assign(size_t(kWatches * kRows), 820000000);
    touched.assign(size_t(kWatches * kRows), false);
    std::vector<int32_t> fedPrices = prices;
    std::vector<uint8_t> m(kMessageSize);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kPerMillisecond = kRecordsPerSecond / kRecordsPerMessage / 1000;
    for (int ms = 0; ms < FixedCount(kSeconds) * 1000; ++ms) {
        for (int i = 0; i < kPerMillisecond; ++i) {
            FillMessage(m, random, fedPrices);
            if (!post(m)) continue;
            for (int r = 0; r < kRecordsPerMessage; ++r) {
                const size_t c = Wire::GetU32(m.data() + 42 + r * kRecordSize) - kFirstToken;
                prices[c] = int32_t(Wire::GetU32(m.data() + 42 + r * kRecordSize + 12));
                touched[c] = true;
            }
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
    }
}

// The rows a record reached whose last price shown (read by `shown`) is not the last fed.
template <class Shown>
int WrongLastPrices(const std::vector<int32_t>& prices, const std::vector<bool>& touched,
                    Shown shown) {
    int wrong = 0;
    for (size_t c = 0; c < prices.size(); ++c)
        if (touched[c] && std::llround(shown(int(c / kRows), int(c % kRows)) * 1e7) != prices[c])
            ++wrong;
    return wrong;
}

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void BM_BroadcastBurstIntoFiveMarketWatches(benchmark::State& state) {
    TheStage();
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
        std::vector<int32_t> prices;
        std::vector<bool> touched;
        int toStore = kStoredMessages;
        std::thread feeder([&] {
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
            Feed(prices, touched, [&](const std::vector<uint8_t>& m) {
                if (toStore > 0 && post(store, m)) --toStore;
                if (!post(subscription, m)) return false;
                fed += kRecordsPerMessage;
                return true;
            });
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
        QCoreApplication::processEvents(); // pictures the market watches still hold
        const int wrong = WrongLastPrices(prices, touched, [&](int w, int row) {
            double ltp = 0;
            watches[size_t(w)]->GetGrid()->GetItemDouble(row, MW::Col::Ltp, ltp);
            return ltp;
        });
        if (wrong != 0) state.SkipWithError("a row shows another last price than the last fed");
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


// --- the bare reference ---

// What the grid of a market watch looks like: the bare view copies it.
struct GridLook {
    QSize size;
    QFont font;
    int rowHeight = 0;
    int headerHeight = 0;
    std::vector<int> widths; // -1: a hidden column
    QStringList titles;
    std::vector<QStringList> rows; // the texts of the rows before the burst
};

GridLook TheGridLook() {
    TheStage();
    static const GridLook look = [] {
        GridLook l;
        QWidget screen;
        screen.resize(980, 420);
        CMarketWatch::Process() = CMarketWatch::Shared();
        auto watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&screen);
        watch->setGeometry(0, 0, 980, 420);
        watch->CreateHandle();
        for (int row = 0; row < kRows; ++row) {
            ContractRecord c{};
            gLocalDB->GetSecRecordByToken(kFirstToken + row, &c);
            watch->AddContractRow(ContractKeyOf(c), row, 1, 0, 1, nullptr);
        }
        const CGGrid& grid = *watch->GetGrid();
        for (int row = 0; row < kRows; ++row) {
            QStringList texts;
            for (int c = 0; c < int(grid.GetColumnCount()); ++c)
                texts << grid.GetItemText(row, c);
            l.rows.push_back(texts);
        }
        l.size = grid.size();
        l.font = grid.GetFont();
        l.rowHeight = grid.GetRowHeight(0);
        l.headerHeight = grid.GetHeaderHeight();
        for (int c = 0; c < int(grid.GetColumnCount()); ++c) {
            l.widths.push_back(grid.GetColumnWidth(c));
            l.titles << grid.GetColumnTitle(c);
        }
        watch->DestroyHandle();
        return l;
    }();
    return look;
}

// The latest picture of a row, as the bare receiver reads it from the wire.
struct BarePicture {
    int32_t buyQty = 0, buyPrice = 0, sellQty = 0, sellPrice = 0, ltp = 0, volume = 0;
    int32_t close = 0, high = 0, low = 0;
    int indicator = 0;
    double percent = 0;
};

// 500 rows of a market watch's 36 columns: texts and colour pairs.
class BareWatchModel : public QAbstractTableModel {
public:
    explicit BareWatchModel(const GridLook& look)
        : m_titles(look.titles), m_cells(size_t(kRows) * size_t(look.titles.size())),
          m_values(size_t(kRows)) {
        for (int row = 0; row < kRows; ++row)
            for (int c = 0; c < int(m_titles.size()); ++c)
                Set(row, c, look.rows[size_t(row)].value(c), -1);
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Cell& cell = At(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole:
            return cell.text;
        case Qt::ForegroundRole: // a rise white on blue, a fall black on red, else white on black
            return QColor(cell.pair == 1 ? Qt::black : Qt::white);
        case Qt::BackgroundRole:
            return QColor(cell.pair == 0 ? Qt::blue : cell.pair == 1 ? Qt::red : Qt::black);
        case Qt::TextAlignmentRole:
            return index.column() >= MW::Col::BuyVolume ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? m_titles.value(section)
                                                              : QVariant();
    }

    // The picture compared with the row's values and its changed cells written; the range of
    // changed rows grows to hold the row.
    void Apply(int row, const BarePicture& p) {
        BarePicture& was = m_values[size_t(row)];
        const auto price = [&](int column, int32_t old, int32_t value, bool sell) {
            if (old == value && !At(row, column).text.isEmpty()) return -1;
            const int pair = sell ? (old <= value ? 1 : 0) : (old >= value ? 1 : 0);
            Set(row, column, QString::number(value * 1e-7, 'f', 4), pair);
            return pair;
        };
        const auto quantity = [&](int column, int32_t old, int32_t value, int pair) {
            if (pair < 0 && old == value && !At(row, column).text.isEmpty()) return;
            Set(row, column, QString::number(value), pair < 0 ? (old >= value ? 1 : 0) : pair);
        };
        quantity(MW::Col::BuyVolume, was.buyQty, p.buyQty,
                 price(MW::Col::BuyPrice, was.buyPrice, p.buyPrice, false));
        quantity(MW::Col::SellVolume, was.sellQty, p.sellQty,
                 price(MW::Col::SellPrice, was.sellPrice, p.sellPrice, true));
        price(MW::Col::Ltp, was.ltp, p.ltp, false);
        const QString trend = (p.indicator & 0x80)   ? QStringLiteral("+")
                              : (p.indicator & 0x40) ? QStringLiteral("-")
                                                     : QString();
        if (At(row, MW::Col::LtpIndicator).text != trend) Set(row, MW::Col::LtpIndicator, trend, -1);
        if (!At(row, MW::Col::UpdateIndicator).text.isEmpty())
            Set(row, MW::Col::UpdateIndicator, QString(), -1);
        quantity(MW::Col::TradedQuantity, was.volume, p.volume, -1);
        price(MW::Col::HighPrice, was.high, p.high, false);
        price(MW::Col::LowPrice, was.low, p.low, false);
        if (p.percent != was.percent || At(row, MW::Col::PercentChange).text.isEmpty())
            Set(row, MW::Col::PercentChange, QString::number(p.percent, 'f', 2),
                p.percent < was.percent ? 1 : 0);
        const int32_t change = p.ltp > 0 && p.close > 0 ? p.ltp - p.close : 0;
        const int32_t oldChange = was.ltp > 0 && was.close > 0 ? was.ltp - was.close : 0;
        if (change != oldChange || At(row, MW::Col::PriceChange).text.isEmpty())
            Set(row, MW::Col::PriceChange, QString::number(change * 1e-7, 'f', 4),
                change < oldChange ? 1 : 0);
        was = p;
        m_first = std::min(m_first, row);
        m_last = std::max(m_last, row);
    }
    // The changed rows told to the view.
    void Publish() {
        if (m_first > m_last) return;
        emit dataChanged(index(m_first, 0), index(m_last, int(m_titles.size()) - 1));
        m_first = INT_MAX;
        m_last = -1;
    }
    bool Changed() const { return m_first <= m_last; }
    const QString& Text(int row, int column) const { return At(row, column).text; }

private:
    struct Cell {
        QString text;
        int pair = -1; // 0 a rise, 1 a fall, -1 neither
    };
    const Cell& At(int row, int column) const {
        return m_cells[size_t(row) * size_t(m_titles.size()) + size_t(column)];
    }
    void Set(int row, int column, const QString& text, int pair) {
        Cell& cell = m_cells[size_t(row) * size_t(m_titles.size()) + size_t(column)];
        cell.text = text;
        cell.pair = pair;
    }

    QStringList m_titles;
    std::vector<Cell> m_cells;
    std::vector<BarePicture> m_values;
    int m_first = INT_MAX;
    int m_last = -1;
};

// A bare market watch: the model, its view at the grid's look, the latest pictures the
// receiver left for it, and its paint frame.
class BareWatch {
public:
    explicit BareWatch(const GridLook& look) : model(look) {
        screen.resize(980, 420);
        view.setParent(&screen);
        view.setModel(&model);
        ShapeLikeGrid(view, look.size, look.font, look.rowHeight, look.headerHeight, look.widths);
        frame.setSingleShot(true);
        QObject::connect(&frame, &QTimer::timeout, [this] {
            model.Publish();
            lastPaint.start();
        });
        view.viewport()->installEventFilter(&paints);
        screen.show();
    }

    // Called by the receiver: the row's latest picture kept; true when the GUI thread must be
    // asked to take the pictures.
    bool Leave(int row, const BarePicture& p) {
        std::lock_guard lock(mutex);
        auto [at, added] = pendingIndex.try_emplace(row, pending.size());
        if (added) pending.push_back({row, p});
        else pending[at->second].second = p;
        const bool ask = !asked;
        asked = true;
        return ask;
    }
    // On the GUI thread: the pictures taken and written, and painted at once after a quiet
    // frame, else at the frame's end.
    void Take() {
        {
            std::lock_guard lock(mutex);
            taking.swap(pending);
            pendingIndex.clear();
            asked = false;
        }
        for (const auto& [row, p] : taking)
            model.Apply(row, p);
        taking.clear();
        if (!model.Changed() || frame.isActive()) return;
        if (!lastPaint.isValid() || lastPaint.elapsed() >= kBareFrameMs) {
            model.Publish();
            lastPaint.start();
        } else {
            frame.start(int(kBareFrameMs - lastPaint.elapsed()));
        }
    }

    static constexpr qint64 kBareFrameMs = 10;
    QWidget screen;
    QTableView view;
    BareWatchModel model;
    PaintCounter paints;

private:
    QTimer frame;
    QElapsedTimer lastPaint;
    std::mutex mutex;
    std::vector<std::pair<int, BarePicture>> pending; // under mutex, as are the two below
    std::unordered_map<int, size_t> pendingIndex;
    bool asked = false;
    std::vector<std::pair<int, BarePicture>> taking;
};

// The bare receiver: a thread taking the messages from a plain queue.
class BareReceiver {
public:
    explicit BareReceiver(std::vector<std::unique_ptr<BareWatch>>& watches) : m_watches(watches) {
        for (int w = 0; w < kWatches; ++w)
            for (int row = 0; row < kRows; ++row)
                m_rows.emplace(kFirstToken + w * kRows + row, std::pair(w, row));
        m_thread = std::thread([this] { Run(); });
        pthread_getcpuclockid(m_thread.native_handle(), &clock);
    }
    ~BareReceiver() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Post(const std::vector<uint8_t>& message) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(message);
            deepest = std::max(deepest, m_queue.size());
        }
        m_wake.notify_one();
    }
    size_t Waiting() {
        std::lock_guard lock(m_mutex);
        return m_queue.size() + size_t(m_busy);
    }
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    size_t deepest = 0; // under the mutex

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) return;
            std::vector<uint8_t> message = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            Handle(message);
            lock.lock();
            m_busy = false;
        }
    }
    void Handle(const std::vector<uint8_t>& m) {
        const uint8_t* d = m.data();
        const int count = Wire::GetU16(d + 40);
        for (int i = 0; i < count; ++i) {
            const uint8_t* r = d + 42 + i * kRecordSize;
            const auto found = m_rows.find(int32_t(Wire::GetU32(r)));
            if (found == m_rows.end() || Wire::GetU16(r + 4) != 1) continue;
            BarePicture p;
            p.volume = int32_t(Wire::GetU32(r + 8));
            p.ltp = int32_t(Wire::GetU32(r + 12));
            p.buyQty = int32_t(Wire::GetU32(r + 56));
            p.buyPrice = int32_t(Wire::GetU32(r + 60));
            p.sellQty = int32_t(Wire::GetU32(r + 116));
            p.sellPrice = int32_t(Wire::GetU32(r + 120));
            p.indicator = Wire::GetI16(r + 196);
            p.close = int32_t(Wire::GetU32(r + 198));
            p.high = int32_t(Wire::GetU32(r + 206));
            p.low = int32_t(Wire::GetU32(r + 210));
            p.percent = p.close == 0 ? 0 : (double(p.ltp) - p.close) / p.close * 100;
            BareWatch* watch = m_watches[size_t(found->second.first)].get();
            if (watch->Leave(found->second.second, p))
                QMetaObject::invokeMethod(&watch->view, [watch] { watch->Take(); },
                                          Qt::QueuedConnection);
        }
    }

    std::vector<std::unique_ptr<BareWatch>>& m_watches;
    std::unordered_map<int32_t, std::pair<int, int>> m_rows; // token: watch and row
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<uint8_t>> m_queue; // under m_mutex, as are the two below
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_BareBroadcastBurstIntoFiveMarketWatches(benchmark::State& state) {
    const GridLook& look = TheGridLook();
    std::vector<std::unique_ptr<BareWatch>> watches;
    for (int w = 0; w < kWatches; ++w)
        watches.push_back(std::make_unique<BareWatch>(look));
    QCoreApplication::processEvents();
    BareReceiver receiver(watches);
    win::detail::ThreadState* gui = win::detail::ThreadState::Gui();
    for (auto _ : state) {
        for (auto& w : watches)
            w->paints.paints = 0;
        std::atomic<bool> feeding{true};
        std::atomic<int64_t> fed{0};
        std::vector<int32_t> prices;
        std::vector<bool> touched;
        std::thread feeder([&] {
            Feed(prices, touched, [&](const std::vector<uint8_t>& m) {
                receiver.Post(m);
                fed += kRecordsPerMessage;
                return true;
            });
            feeding = false;
        });
        const clockid_t guiClock = ThisThreadsClock();
        const double guiStart = CpuSeconds(guiClock);
        const double receiverStart = CpuSeconds(receiver.clock);
        QElapsedTimer clock;
        clock.start();
        QTimer wake;
        wake.start(5);
        size_t deepestGui = 0;
        while (feeding) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            deepestGui = std::max(deepestGui, gui->PostedCount());
        }
        feeder.join();
        const double burst = clock.elapsed() / 1000.0;
        QElapsedTimer drain;
        drain.start();
        while (receiver.Waiting() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The last pictures taken and their frames painted.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * BareWatch::kBareFrameMs));
        QCoreApplication::processEvents();
        const double perRecord = 1e6 / double(std::max<int64_t>(fed, 1));
        state.counters["guiMicrosPerRecord"] = (CpuSeconds(guiClock) - guiStart) * perRecord;
        state.counters["receiverMicrosPerRecord"] =
            (CpuSeconds(receiver.clock) - receiverStart) * perRecord;
        int fewest = INT32_MAX;
        for (auto& w : watches)
            fewest = std::min(fewest, w->paints.paints);
        int updated = 0;
        for (auto& w : watches)
            for (int row = 0; row < kRows; ++row)
                updated += w->model.Text(row, MW::Col::UpdateIndicator).isEmpty();
        state.counters["rowsUpdated"] = updated;
        state.counters["records"] = double(fed);
        state.counters["receiverQueueMax"] = double(receiver.deepest);
        state.counters["paintsPerSecondMin"] = fewest / burst;
        state.counters["drainSeconds"] = drain.elapsed() / 1000.0;
        const int wrong = WrongLastPrices(prices, touched, [&](int w, int row) {
            return watches[size_t(w)]->model.Text(row, MW::Col::Ltp).toDouble();
        });
        if (wrong != 0) state.SkipWithError("a row shows another last price than the last fed");
    }
}
BENCHMARK(BM_BareBroadcastBurstIntoFiveMarketWatches)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
