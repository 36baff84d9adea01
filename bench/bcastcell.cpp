// The broadcast's whole path, offscreen: a datagram of one compressed market picture (7208) sent
// to the broadcast's multicast group on the loopback interface, until the market watch's cell
// that shows the contract's new last traded price has been painted. Every window on the way is
// the program's, on the thread the program gives it: the broadcast network window and its UDP
// link (worker thread 1), the broadcast relay and the subscription window (thread 5), the inquiry
// store (thread 4), and a market watch of 100 contract rows with its grid (the GUI thread). The
// market watch paints a broadcast after a quiet frame at once, and holds the paints for a frame
// (MW::kBroadcastPaintFrame milliseconds) only while broadcasts come faster than that. The cell
// painted must show the datagram's price.
//
// Beside it, in the same run, the bare path of the same datagrams: a thread of its own that reads
// them from the group, decompresses the record and takes the contract's price, and hands the text
// to a bare widget on the GUI thread, which paints the cell at once.
//
// Datagrams go 20 milliseconds apart, so that every thread on the way sleeps before each, as
// between a quiet market's broadcasts. Both report the median and the 99th percentile of the
// times, in microseconds, beside their mean.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_bcastcell

#include "app/BcastWindows.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GGrid.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/MarketWatch.h"
#include "marketwatch/MarketWatchDefs.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/RoutingTable.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr char kUser[] = "User7";
constexpr int kRows = 100;
constexpr int kRowsUsed = 10; // the rows the datagrams change, all on the screen
constexpr int32_t kFirstToken = 35001;
constexpr int32_t kFirstPrice = 820000000;
constexpr int32_t kTick = 25000;
constexpr int kStream = 6;
constexpr int kGapMs = 20;
const char kGroup[] = "239.255.10.43";

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Runs the calling thread's events for the time given.
void RunEventsFor(int ms) {
    bool over = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&over] { over = true; });
    while (!over)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the calling thread's events until done() holds; false when a second passed first.
template <class Done> bool RunEventsUntil(Done done) {
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&late] { late = true; });
    guard.start(1000);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// A port of the process's own on the group: another program on the machine may listen on the
// group too.
QString PortText(int offset) {
    return QString::number(20000 + (QCoreApplication::applicationPid() * 13 + offset) % 40000);
}

// A socket that sends to a multicast group by the loopback interface.
class GroupSender {
public:
    GroupSender(const char* group, const QString& portText) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        const unsigned char loop = 1;
        m_ok = m_fd >= 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) == 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(SimWire::BroadcastPort(portText));
        ::inet_pton(AF_INET, group, &m_to.sin_addr);
    }
    ~GroupSender() {
        if (m_fd >= 0) ::close(m_fd);
    }
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;

    bool Ok() const { return m_ok; }
    bool Send(const QByteArray& datagram) const {
        return m_ok &&
               ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) == datagram.size();
    }

private:
    int m_fd = -1;
    bool m_ok = false;
    sockaddr_in m_to{};
};

// A datagram of the stream holding one compressed market picture of a contract.
QByteArray Picture(int32_t token, int32_t ltp) {
    SimWire::SimPicture p;
    p.token = token;
    p.volume = 1000;
    p.ltp = ltp;
    p.buyQty = 100;
    p.buyPrice = ltp - kTick;
    p.sellQty = 200;
    p.sellPrice = ltp + kTick;
    p.close = kFirstPrice;
    p.high = ltp + 100000;
    p.low = ltp - 100000;
    return SimWire::Datagram(
        SimDatagram{0, kStream, {SimRecord{SimMessage{SimWire::MarketPictures({p})}, true}}});
}

// The datagrams of a run: each changes the price of the next of the rows used.
class Feed {
public:
    int Row() const { return m_next % kRowsUsed; }
    QByteArray Next() {
        const int row = Row();
        ++m_next;
        m_prices[size_t(row)] += kTick;
        m_text = QString::number(double(m_prices[size_t(row)]) / 1e7, 'f', 4);
        return Picture(kFirstToken + row, m_prices[size_t(row)]);
    }
    // The price of the last datagram as its cell shows it.
    const QString& Text() const { return m_text; }

private:
    int m_next = 0;
    std::vector<int32_t> m_prices = std::vector<int32_t>(kRowsUsed, kFirstPrice);
    QString m_text;
};

// Notes when a grid has painted a cell whose text changed: the paint that covers the cell once
// its text is new is delivered here first, and the time taken after it.
class CellPaintWatch : public QObject {
public:
    void Expect(CGGrid* grid, int row, int column) {
        m_grid = grid;
        m_row = row;
        m_column = column;
        m_old = grid->GetItemText(row, column);
        m_painted = {};
    }
    bool Painted() const { return m_painted != Clock::time_point(); }
    Clock::time_point PaintedAt() const { return m_painted; }
    // The text the cell showed when it was painted.
    const QString& PaintedText() const { return m_text; }

    bool eventFilter(QObject* viewport, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_delivering || !m_grid || Painted()) return false;
        const QRect cell = m_grid->GetVisibleCellRect(m_row, m_column);
        if (!static_cast<QPaintEvent*>(event)->region().intersects(cell) ||
            m_grid->GetItemText(m_row, m_column) == m_old)
            return false;
        m_delivering = true;
        QCoreApplication::sendEvent(viewport, event); // the paint itself
        m_delivering = false;
        m_painted = Clock::now();
        m_text = m_grid->GetItemText(m_row, m_column);
        return true;
    }

private:
    CGGrid* m_grid = nullptr;
    int m_row = 0;
    int m_column = 0;
    QString m_old;
    QString m_text;
    bool m_delivering = false;
    Clock::time_point m_painted;
};

// A worker thread of the program's, with the local databases open on it.
class DbWorker : public wintest::Worker {
protected:
    bool InitInstance() override {
        return gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "bcast", "", -1,
                                      nullptr) == 0 &&
               gLocalDB->OpenDatabase("", "", 0, kUser, "s", "bcastU", "", 1, nullptr) == 0;
    }
};

// The program's windows of the broadcast path on their threads, and a market watch of kRows
// contracts on a screen of its own.
struct Stage {
    Stage() : databases(kUser) {
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_nCurrentMarket = kMarketCD;
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "D");
        gApp.InstallPathInputs();
        gApp.InstallNetworkSite();
        InstallBroadcastWindows();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(kFirstPrice);
        for (int i = 0; i < kRows; ++i)
            if (gLocalDB->UpdateContractFromHost(BenchFuture(kFirstToken, i), 0) != 0) return;
        gHandler.m_MarketWatchRegistry.entries[0] = {1, kRows};
        gHandler.m_MarketWatchRegistry.names[0] = QStringLiteral("MW1");
        routes.Build();

        if (!relayThread.Start() || !storeThread.Start() || !networkThread.Start()) return;
        relayThread.Run([this] {
            subscription = Register(std::make_unique<win::Final<CBcastSubscriptionWnd>>(),
                                    kWndBcastSubscription);
            relay = Register(std::make_unique<win::Final<CBcastRelayWnd>>(), kWndBcastRelay);
        });
        storeThread.Run([this] {
            store = Register(std::make_unique<win::Final<CInqDBHandler>>(), kWndInqDBHandler);
        });

        CMarketWatch::Process() = CMarketWatch::Shared();
        screen.resize(1900, 500);
        watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&screen);
        watch->setGeometry(0, 0, 1900, 500);
        watch->CreateHandle();
        for (int row = 0; row < kRows; ++row) {
            ContractRecord c{};
            if (gLocalDB->GetSecRecordByToken(kFirstToken + row, &c) != 0 ||
                watch->AddContractRow(ContractKeyOf(c), row, 1, 0, 1, nullptr) != 0)
                return;
        }
        registered.emplace_back(kWndMarketWatch,
                                gApp.m_WindowKinds.Register(kWndMarketWatch, watch.get()));
        watch->GetGrid()->viewport()->installEventFilter(&paints);
        screen.show();
        QCoreApplication::processEvents();
        // The subscriptions reach the subscription window before the first datagram.
        for (int tries = 0; !Subscribed() && tries < 500; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));

        networkThread.Run([this] {
            network = CreateBcastNetworkWnd(kMarketCD, routes.Tables(), 'S',
                                            {QStringLiteral("UDP"), QString::fromLatin1(kGroup),
                                             portText, QStringLiteral("127.0.0.1")},
                                            QByteArray("\x01\x06", 2));
        });
        ready = network && Subscribed() && sender.Ok() &&
                !watch->GetGrid()->GetVisibleCellRect(kRowsUsed - 1, MW::Col::Ltp).isEmpty();
    }
    ~Stage() {
        networkThread.Run([this] { network.reset(); });
        networkThread.Stop();
        for (const auto& [kind, slot] : registered)
            gApp.m_WindowKinds.Unregister(kind, slot);
        if (watch) watch->DestroyHandle();
        watch.reset();
        storeThread.Run([this] { store.reset(); });
        storeThread.Stop();
        relayThread.Run([this] {
            relay.reset();
            subscription.reset();
        });
        relayThread.Stop();
        SetNetworkSite(nullptr);
        SetSubscriptionSite(nullptr);
    }

    // Made on the calling thread and known by its kind.
    template <class Window>
    std::unique_ptr<Window> Register(std::unique_ptr<Window> window, int kind) {
        window->CreateHandle();
        registered.emplace_back(kind, gApp.m_WindowKinds.Register(kind, window.get()));
        return window;
    }
    bool Subscribed() {
        bool all = true;
        relayThread.Run([&] {
            for (int row = 0; row < kRowsUsed; ++row)
                all = all && subscription && subscription->FindEntry(kFirstToken + row, 1);
        });
        return all;
    }

    BenchDatabases databases;
    TxRoutingTable routes;
    const QString portText = PortText(0);
    GroupSender sender{kGroup, portText};
    DbWorker relayThread, storeThread;
    wintest::Worker networkThread;
    std::unique_ptr<CBcastSubscriptionWnd> subscription;
    std::unique_ptr<CBcastRelayWnd> relay;
    std::unique_ptr<CInqDBHandler> store;
    std::unique_ptr<CBcastNetworkWnd> network;
    QWidget screen;
    std::unique_ptr<CMarketWatch> watch;
    std::vector<std::pair<int, int>> registered; // the kinds and slots of the windows
    CellPaintWatch paints;
    bool ready = false;
};

void ReportSpread(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double share) {
        return micros[std::min(micros.size() - 1, std::size_t(share * double(micros.size())))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

void DatagramToPaintedCell(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    if (!stage.ready) {
        state.SkipWithError("the broadcast path could not be set up");
        return;
    }
    CGGrid* grid = stage.watch->GetGrid();
    Feed feed;
    std::vector<double> times;
    for (auto _ : state) {
        RunEventsFor(kGapMs);
        stage.paints.Expect(grid, feed.Row(), MW::Col::Ltp);
        const QByteArray datagram = feed.Next();
        const Clock::time_point sent = Clock::now();
        if (!stage.sender.Send(datagram) ||
            !RunEventsUntil([&] { return stage.paints.Painted(); })) {
            state.SkipWithError("the changed cell was not painted");
            break;
        }
        if (stage.paints.PaintedText() != feed.Text()) {
            state.SkipWithError(qPrintable(QStringLiteral("the cell shows %1, not %2")
                                               .arg(stage.paints.PaintedText(), feed.Text())));
            break;
        }
        times.push_back(Micros(sent, stage.paints.PaintedAt()));
        state.SetIterationTime(times.back() * 1e-6);
    }
    ReportSpread(state, times);
}
BENCHMARK(DatagramToPaintedCell)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(250));

// The bare cell: its text painted as soon as it changes.
class BareCell : public QWidget {
public:
    BareCell() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(200, 40);
    }
    void SetText(const QString& text) {
        m_text = text;
        update(kCell);
    }
    bool Painted() const { return m_painted != Clock::time_point(); }
    Clock::time_point PaintedAt() const { return m_painted; }
    const QString& PaintedText() const { return m_paintedText; }
    void Expect() { m_painted = {}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(kCell, Qt::black);
        p.setPen(Qt::white);
        p.drawText(kCell, Qt::AlignRight | Qt::AlignVCenter, m_text);
        p.end();
        m_painted = Clock::now();
        m_paintedText = m_text;
    }

private:
    static constexpr QRect kCell{10, 10, 80, 16};
    QString m_text;
    QString m_paintedText;
    Clock::time_point m_painted;
};

// Reads the group's datagrams on a thread of its own, and hands each picture's price, as text, to
// the bare cell; ends when its socket is shut.
class BareReceiver {
public:
    BareReceiver(const char* group, const QString& portText, BareCell& cell) : m_cell(cell) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(SimWire::BroadcastPort(portText));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        ip_mreq membership{};
        ::inet_pton(AF_INET, group, &membership.imr_multiaddr);
        membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
               ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) ==
                   0 &&
               lzo_init() == LZO_E_OK;
        if (m_ok) m_thread = std::thread([this] { Run(); });
    }
    ~BareReceiver() {
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    bool Ok() const { return m_ok; }

private:
    void Run() {
        uint8_t datagram[2048];
        uint8_t entry[2048];
        for (;;) {
            const ssize_t length = ::recv(m_fd, datagram, sizeof datagram, 0);
            if (length <= 0) return;
            if (length < 6 || Wire::GetI16(datagram + 2) != 1) continue;
            const int compressed = Wire::GetU16(datagram + 4);
            lzo_uint unpacked = sizeof entry;
            if (compressed > length - 6 ||
                lzo1x_decompress_safe(datagram + 6, lzo_uint(compressed), entry, &unpacked,
                                      nullptr) != LZO_E_OK ||
                unpacked < 8 + 42 + 214)
                continue;
            const uint8_t* message = entry + 8;
            if (Wire::GetI16(message + 10) != TransCode::OnlyMbpBcast) continue;
            const QString price =
                QString::number(double(int32_t(Wire::GetU32(message + 42 + 12))) / 1e7, 'f', 4);
            QMetaObject::invokeMethod(
                &m_cell, [this, price] { m_cell.SetText(price); }, Qt::QueuedConnection);
        }
    }

    BareCell& m_cell;
    int m_fd = -1;
    bool m_ok = false;
    std::thread m_thread;
};

void BareDatagramToPaintedCell(benchmark::State& state) {
    BareCell cell;
    cell.show();
    QCoreApplication::processEvents();
    const QString portText = PortText(1);
    BareReceiver receiver(kGroup, portText, cell);
    const GroupSender sender(kGroup, portText);
    if (!receiver.Ok()) {
        state.SkipWithError("the bare receiver could not join the group");
        return;
    }
    Feed feed;
    std::vector<double> times;
    for (auto _ : state) {
        RunEventsFor(kGapMs);
        cell.Expect();
        const QByteArray datagram = feed.Next();
        const Clock::time_point sent = Clock::now();
        if (!sender.Send(datagram) || !RunEventsUntil([&] { return cell.Painted(); })) {
            state.SkipWithError("the bare cell was not painted");
            break;
        }
        if (cell.PaintedText() != feed.Text()) {
            state.SkipWithError("the bare cell shows a wrong price");
            break;
        }
        times.push_back(Micros(sent, cell.PaintedAt()));
        state.SetIterationTime(times.back() * 1e-6);
    }
    ReportSpread(state, times);
}
BENCHMARK(BareDatagramToPaintedCell)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(250));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
