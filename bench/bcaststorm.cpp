// The broadcast under a storm, offscreen: for a few seconds datagrams of compressed records go to
// the broadcast's multicast group on the loopback interface faster than the program takes them
// (or at a rate given), each datagram six records: four market pictures (7208, one contract
// each) and two ticker broadcasts (7202, four trades each), over 500 contracts. Every window on
// the way is the program's, on the thread the program gives it: the broadcast network window and
// its UDP link (worker thread 1), the broadcast relay, the subscription window and the ticker
// relay (thread 5), the inquiry store and the market-watch store (thread 4), and a market watch
// of 24 contract rows (the GUI thread) beside a window that has the keyboard's focus.
//
// The load: argument 0, one sender as fast as it can; else that many records a second. While it
// runs:
// - a probe contract of the market watch changes its last traded price every flip period; its
//   cell must be painted with each new price (cell_*_ms: from the first datagram that carries it
//   until then; cell_late: prices not painted before the next flip);
// - a key is posted to the window that has the focus every 20 ms (key_*_ms: until its handler
//   runs; keys_lost: keys that never came, came twice, out of order or elsewhere);
// - the process's resident memory is read every 10 ms (rss_*_MB: its peak, how far the peak
//   rose over the start, and what it holds a second after the storm), and the posted messages
//   waiting in the path's threads' queues (queue_peak);
// - the records fed and taken a second (fed_rec_s, taken_rec_s), the mean size of the datagrams
//   fed (datagram_bytes: the socket's buffer holds fewer of larger ones through a burst), the
//   datagrams the kernel dropped at the program's socket (lost), and the records the senders
//   merged into later ones or dropped (merged, dropped).
// After the storm the probe's cell must show the last price sent.
//
// Beside it, in the same run, the bare reader of the same datagrams (a floor: no database, no
// subscriptions): a thread of its own reads the group, decompresses every record, keeps the
// latest picture of each contract, and hands the probe's latest price to a bare cell on the GUI
// thread whenever the cell took the one before; the same keys go to the same focused window.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_bcaststorm

#include "bench/BcastStage.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/BcastOutbox.h"
#include "platform/win/ThreadState.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <lzo/lzo1x.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kUser[] = "User7";
constexpr int kRows = 24;
constexpr int kContracts = 500;
constexpr int32_t kFirstToken = 35001; // the probe: the market watch's first row
constexpr int32_t kProbe = kFirstToken;
constexpr int32_t kFirstPrice = 820000000;
constexpr int32_t kTick = 25000;
constexpr int kStream = 6;
constexpr int kPicturesPerDatagram = 4;
constexpr int kTickersPerDatagram = 2;
constexpr int kRecordsPerDatagram = kPicturesPerDatagram + kTickersPerDatagram;
constexpr int kTradesPerTicker = 4;
constexpr int kProbeEvery = 8; // every 8th datagram carries the probe's picture
constexpr int kBackground = 512;
constexpr int kKeyEveryMs = 20;
const char kGroup[] = "239.255.10.45";

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int StormMs() {
    if (const QByteArray s = qgetenv("ZOVA_STORM_SECONDS"); !s.isEmpty()) return s.toInt() * 1000;
    return BenchOnce() ? 300 : 10000;
}

// How long memory is watched after the storm, the queues drained.
int AfterMs() {
    return BenchOnce() ? 100 : 1000;
}

// The loads: one sender as fast as it can, and 100,000 records a second (the first alone when
// the tests run it).
void Loads(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (!BenchOnce()) b->Arg(100000);
}

int FlipMs() {
    return BenchOnce() ? 100 : 500;
}

QString PriceText(int32_t price) {
    return QString::number(double(price) / 1e7, 'f', 4);
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(::sysconf(_SC_PAGESIZE));
}

double Mb(size_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// A 7202 of trades of four contracts from `first`, each with its price and open interest.
QByteArray Tickers(int first, int32_t price, int32_t oi) {
    QList<SimWire::SimTrade> trades;
    for (int i = 0; i < kTradesPerTicker; ++i)
        trades.append(
            {kFirstToken + (first + i) % kContracts, 1, price, 100, oi, oi + 50, oi - 50});
    return SimWire::TickerTrades(trades);
}

// Four pictures and two tickers of the contracts from `first` (the probe's picture at `probe`
// in place of the first when given).
QByteArray StormDatagram(int first, int32_t moved, int32_t probe = 0) {
    SimDatagram d{0, kStream, {}};
    for (int i = 0; i < kPicturesPerDatagram; ++i) {
        // The probe's picture comes only with its own datagrams, at the price of the moment.
        int32_t token = kFirstToken + (first + i) % kContracts;
        if (token == kProbe) token = kProbe + 1;
        const bool isProbe = probe != 0 && i == 0;
        d.records.append(
            SimRecord{SimMessage{SimWire::MarketPictures(
                          {PictureAt(isProbe ? kProbe : token,
                                     isProbe ? probe : kFirstPrice + moved, kTick, kFirstPrice)})},
                      true});
    }
    for (int i = 0; i < kTickersPerDatagram; ++i)
        d.records.append(
            SimRecord{SimMessage{Tickers(first + 4 * i, kFirstPrice + moved, 5000 + moved)}, true});
    return SimWire::Datagram(d);
}

// The storm: the background datagrams in turn, the probe's datagram every kProbeEvery, its price
// flipped every flip period; at `rate` records a second, or as fast as the socket takes them.
class Feeder {
public:
    Feeder(const char* group, const QString& portText, int rate)
        : m_sender(group, portText), m_rate(rate) {
        for (int i = 0; i < kBackground; ++i)
            m_background.push_back(StormDatagram((i * 4) % kContracts, (i % 16) * kTick));
    }
    bool Ok() const { return m_sender.Ok(); }

    // Sends for `ms` milliseconds on a thread of its own, then the probe's last price once more.
    void Run(int ms) {
        // The keyboard the keys come from is made on the GUI thread, where it belongs.
        QInputDevice::primaryKeyboard();
        m_thread = std::thread([this, ms] { Loop(ms); });
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    ~Feeder() { Join(); }

    int64_t Records() const { return m_datagrams.load() * kRecordsPerDatagram; }
    double DatagramBytes() const {
        const int64_t datagrams = m_datagrams.load();
        return datagrams ? double(m_bytes.load()) / double(datagrams) : 0;
    }
    int32_t ProbePrice() const { return m_probePrice.load(); }
    // The flips: the price and when the first datagram that carried it went.
    struct Flip {
        int32_t price;
        Clock::time_point sent;
    };
    std::vector<Flip> Flips() {
        std::lock_guard lock(m_mutex);
        return m_flips;
    }

private:
    void Loop(int ms) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + std::chrono::milliseconds(ms);
        Clock::time_point nextFlip = start;
        QByteArray probe;
        int64_t sent = 0;
        int64_t bytes = 0;
        const auto send = [&](const QByteArray& datagram) {
            m_sender.Send(datagram);
            ++sent;
            bytes += datagram.size();
        };
        for (Clock::time_point now = start; now < end; now = Clock::now()) {
            if (now >= nextFlip) {
                const int32_t price = kFirstPrice + int32_t((m_flipCount++ % 2 + 1) * 40) * kTick;
                m_probePrice = price;
                probe = StormDatagram(0, 0, price);
                {
                    std::lock_guard lock(m_mutex);
                    m_flips.push_back({price, Clock::now()});
                }
                send(probe);
                nextFlip += std::chrono::milliseconds(FlipMs());
            }
            // A burst of 64 datagrams, then the pace is kept (when there is one).
            for (int i = 0; i < 64; ++i)
                send(sent % kProbeEvery == 0 ? probe : m_background[size_t(sent) % kBackground]);
            m_bytes = bytes;
            m_datagrams = sent;
            if (m_rate > 0)
                std::this_thread::sleep_until(
                    start +
                    std::chrono::microseconds(sent * kRecordsPerDatagram * 1000000 / m_rate));
        }
        send(probe);
        m_bytes = bytes;
        m_datagrams = sent;
    }

    GroupSender m_sender;
    const int m_rate;
    std::vector<QByteArray> m_background;
    std::thread m_thread;
    std::atomic<int64_t> m_datagrams{0};
    std::atomic<int64_t> m_bytes{0}; // of the datagrams sent
    std::atomic<int32_t> m_probePrice{0};
    int m_flipCount = 0;
    std::mutex m_mutex; // guards m_flips
    std::vector<Flip> m_flips;
};

// The window with the keyboard's focus: notes when each numbered key reached it.
class KeyTarget : public QWidget {
public:
    KeyTarget() {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 30);
    }
    void Reset() {
        m_arrived.clear();
        m_wrong = 0;
    }
    std::vector<std::pair<int, Clock::time_point>> m_arrived; // GUI thread only
    int m_wrong = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        m_arrived.emplace_back(e->text().toInt(), Clock::now());
    }
};

// Posts a numbered key to the focused window every kKeyEveryMs on a thread of its own, as the
// window system hands on a key typed.
class KeyPoster {
public:
    void Run(int ms) {
        // The keyboard the keys come from is made on the GUI thread, where it belongs.
        QInputDevice::primaryKeyboard();
        m_thread = std::thread([this, ms] {
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
            for (int n = 0; Clock::now() < end; ++n) {
                QWidget* focus = m_target.load();
                {
                    std::lock_guard lock(m_mutex);
                    m_sent.push_back(Clock::now());
                }
                QCoreApplication::postEvent(
                    focus,
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::number(n)));
                std::this_thread::sleep_for(std::chrono::milliseconds(kKeyEveryMs));
            }
        });
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    ~KeyPoster() { Join(); }
    std::atomic<QWidget*> m_target{nullptr};
    std::mutex m_mutex; // guards m_sent
    std::vector<Clock::time_point> m_sent;

private:
    std::thread m_thread;
};

// Notes the first paint of a cell that shows an expected text.
class CellPaints : public QObject {
public:
    CellPaints(std::function<QRect()> cell, std::function<QString()> text)
        : m_cell(std::move(cell)), m_text(std::move(text)) {}
    // The texts painted, each with the time it was first painted; GUI thread only.
    std::vector<std::pair<QString, Clock::time_point>> painted;

    bool eventFilter(QObject* widget, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_delivering) return false;
        if (!static_cast<QPaintEvent*>(event)->region().intersects(m_cell())) return false;
        const QString text = m_text();
        if (!painted.empty() && painted.back().first == text) return false;
        m_delivering = true;
        QCoreApplication::sendEvent(widget, event);
        m_delivering = false;
        painted.emplace_back(text, Clock::now());
        return true;
    }

private:
    std::function<QRect()> m_cell;
    std::function<QString()> m_text;
    bool m_delivering = false;
};

// What a storm showed: samples of the memory and the queues, the flips and the keys.
struct Watch {
    std::atomic<bool> running{true};
    size_t rssStart = 0;
    std::atomic<size_t> rssPeak{0};
    std::atomic<size_t> queuePeak{0};
    std::thread sampler;

    void Start(std::vector<win::detail::ThreadState*> queues) {
        rssStart = ResidentBytes();
        rssPeak = rssStart;
        sampler = std::thread([this, queues] {
            while (running) {
                rssPeak = std::max(rssPeak.load(), ResidentBytes());
                size_t waiting = 0;
                for (win::detail::ThreadState* q : queues)
                    if (q) waiting += q->PostedCount();
                queuePeak = std::max(queuePeak.load(), waiting);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    void Stop() {
        running = false;
        if (sampler.joinable()) sampler.join();
    }
    ~Watch() { Stop(); }
};

// Latencies of the flips: from each flip's datagram until its price was first painted; `late`
// counts the flips painted after the next one went, or never.
void ReportFlips(benchmark::State& state, const std::vector<Feeder::Flip>& flips,
                 const std::vector<std::pair<QString, Clock::time_point>>& painted) {
    std::vector<double> ms;
    int late = 0;
    for (size_t i = 0; i < flips.size(); ++i) {
        const QString text = PriceText(flips[i].price);
        const Clock::time_point next =
            i + 1 < flips.size() ? flips[i + 1].sent : Clock::time_point::max();
        bool shown = false;
        for (const auto& [t, at] : painted)
            if (t == text && at >= flips[i].sent && at < next) {
                ms.push_back(Millis(at - flips[i].sent));
                shown = true;
                break;
            }
        late += shown ? 0 : 1;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["cell_p50_ms"] = ms.empty() ? -1 : ms[ms.size() / 2];
    state.counters["cell_max_ms"] = ms.empty() ? -1 : ms.back();
    state.counters["cell_late"] = late;
}

void ReportKeys(benchmark::State& state, KeyPoster& poster, const KeyTarget& target) {
    std::vector<Clock::time_point> sent;
    {
        std::lock_guard lock(poster.m_mutex);
        sent = poster.m_sent;
    }
    std::vector<double> ms;
    int lost = target.m_wrong;
    int expected = 0;
    for (const auto& [n, at] : target.m_arrived) {
        if (n != expected || size_t(n) >= sent.size()) {
            ++lost;
            continue;
        }
        ms.push_back(Millis(at - sent[size_t(n)]));
        ++expected;
    }
    lost += int(sent.size()) - expected;
    std::sort(ms.begin(), ms.end());
    state.counters["key_p50_ms"] = ms.empty() ? -1 : ms[ms.size() / 2];
    state.counters["key_p99_ms"] =
        ms.empty() ? -1 : ms[std::min(ms.size() - 1, size_t(0.99 * double(ms.size())))];
    state.counters["key_max_ms"] = ms.empty() ? -1 : ms.back();
    state.counters["keys_lost"] = lost;
}

// Feeds the storm and posts the keys for `ms` on their threads while the GUI thread takes its
// events.
void RunStorm(Feeder& feeder, KeyPoster& poster, int ms) {
    feeder.Run(ms);
    poster.Run(ms);
    RunEventsFor(ms);
    feeder.Join();
    poster.Join();
}

// The storm is over: what waits drains until the probe's cell `shows` the last price (for ten
// seconds at most), then memory is watched for a while more.
void Settle(const std::function<QString()>& shows, const QString& last) {
    const Clock::time_point over = Clock::now();
    while (shows() != last && Clock::now() - over < std::chrono::seconds(10))
        RunEventsFor(10);
    RunEventsFor(AfterMs());
}

// The figures of a storm of `ms` that both readers report.
void ReportStorm(benchmark::State& state, int ms, int64_t taken, Feeder& feeder, const Watch& watch,
                 const CellPaints& paints, KeyPoster& poster, const KeyTarget& keys) {
    state.counters["fed_rec_s"] = double(feeder.Records()) * 1000 / ms;
    state.counters["datagram_bytes"] = feeder.DatagramBytes();
    state.counters["taken_rec_s"] = double(taken) * 1000 / ms;
    state.counters["rss_peak_MB"] = Mb(watch.rssPeak);
    state.counters["rss_growth_MB"] = Mb(watch.rssPeak - watch.rssStart);
    state.counters["rss_after_MB"] = Mb(ResidentBytes());
    state.counters["queue_peak"] = double(watch.queuePeak);
    ReportFlips(state, feeder.Flips(), paints.painted);
    ReportKeys(state, poster, keys);
}

// The broadcast path with every window a feed of pictures and tickers reaches, a market watch of
// kRows of the kContracts contracts, and the window with the focus on the same screen.
struct Stage {
    Stage() {
        if (!path.staged) return;
        path.screen.resize(1900, 600);
        keys.setParent(&path.screen);
        keys.move(0, 520);
        ready = path.Open();
        keys.setFocus();
    }
    std::vector<win::detail::ThreadState*> Queues() {
        return {win::detail::ThreadState::Gui(),
                win::detail::ThreadState::FromId(path.networkThread.ThreadId()),
                win::detail::ThreadState::FromId(path.relayThread.thread.ThreadId()),
                win::detail::ThreadState::FromId(path.storeThread.ThreadId())};
    }
    int Delivered() {
        int delivered = 0;
        path.networkThread.Run([&] { delivered = path.network->DeliveredCount(); });
        return delivered;
    }

    BcastPathStage path{{.user = kUser,
                         .group = kGroup,
                         .firstToken = kFirstToken,
                         .firstPrice = kFirstPrice,
                         .contracts = kContracts,
                         .rows = kRows,
                         .rowsUsed = kRows,
                         .tickers = true}};
    KeyTarget keys;
    bool ready = false;
};

void ProgramUnderStorm(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    if (!stage.ready) {
        state.SkipWithError("the broadcast path could not be set up");
        return;
    }
    CGGrid* grid = stage.path.watch->GetGrid();
    CellPaints paints([grid] { return grid->GetVisibleCellRect(0, MW::Col::Ltp); },
                      [grid] { return grid->GetItemText(0, MW::Col::Ltp); });
    grid->viewport()->installEventFilter(&paints);
    for (auto _ : state) {
        stage.keys.Reset();
        stage.keys.setFocus();
        Feeder feeder(kGroup, stage.path.portText, int(state.range(0)));
        KeyPoster poster;
        poster.m_target = &stage.keys;
        const uint64_t merged = BcastLoad::Merged();
        const uint64_t dropped = BcastLoad::Dropped();
        const uint64_t lost = BcastLoad::Lost();
        const int delivered = stage.Delivered();
        Watch watch;
        watch.Start(stage.Queues());
        const int ms = StormMs();
        RunStorm(feeder, poster, ms);
        const int taken = stage.Delivered() - delivered;
        const QString last = PriceText(feeder.ProbePrice());
        Settle([grid] { return grid->GetItemText(0, MW::Col::Ltp); }, last);
        watch.Stop();
        state.SetIterationTime(double(ms) / 1000);
        if (grid->GetItemText(0, MW::Col::Ltp) != last) {
            state.SkipWithError(qPrintable(QStringLiteral("the probe shows %1, not %2")
                                               .arg(grid->GetItemText(0, MW::Col::Ltp), last)));
            break;
        }
        state.counters["lost"] = double(BcastLoad::Lost() - lost);
        state.counters["merged"] = double(BcastLoad::Merged() - merged);
        state.counters["dropped"] = double(BcastLoad::Dropped() - dropped);
        ReportStorm(state, ms, taken, feeder, watch, paints, poster, stage.keys);
    }
    grid->viewport()->removeEventFilter(&paints);
}
BENCHMARK(ProgramUnderStorm)
    ->Apply(Loads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The bare cell: the probe's price painted as soon as it changes.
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
    const QString& Text() const { return m_text; }
    static constexpr QRect kCell{10, 10, 80, 16};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(kCell, Qt::black);
        p.setPen(Qt::white);
        p.drawText(kCell, Qt::AlignRight | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// Reads the group's datagrams on a thread of its own: decompresses every record, keeps the latest
// picture of each contract and ticker, and hands the probe's latest price to the bare cell
// whenever the cell took the one before.
class BareReader {
public:
    BareReader(const char* group, const QString& portText, BareCell& cell) : m_cell(cell) {
        m_fd = JoinGroup(group, portText);
        const int buffer = 32768; // as the program's link asks
        m_ok = m_fd >= 0 &&
               ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) == 0 &&
               lzo_init() == LZO_E_OK;
        if (m_ok) m_thread = std::thread([this] { Run(); });
    }
    ~BareReader() {
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    BareReader(const BareReader&) = delete;
    BareReader& operator=(const BareReader&) = delete;
    bool Ok() const { return m_ok; }
    int64_t Records() const { return m_records.load(); }

private:
    void Run() {
        uint8_t datagram[2048];
        uint8_t entry[2048];
        for (;;) {
            const ssize_t length = ::recv(m_fd, datagram, sizeof datagram, 0);
            if (length <= 0) return;
            const int count = length >= 4 ? Wire::GetI16(datagram + 2) : 0;
            int at = 4;
            for (int i = 0; i < count && at + 2 <= length; ++i) {
                const int compressed = Wire::GetU16(datagram + at);
                lzo_uint unpacked = sizeof entry;
                if (compressed == 0 || compressed > length - at - 2 ||
                    lzo1x_decompress_safe(datagram + at + 2, lzo_uint(compressed), entry, &unpacked,
                                          nullptr) != LZO_E_OK ||
                    unpacked < 8 + 42)
                    break;
                at += 2 + compressed;
                m_records.fetch_add(1, std::memory_order_relaxed);
                const uint8_t* m = entry + 8;
                const int code = Wire::GetI16(m + 10);
                const int records = Wire::GetI16(m + 40);
                const size_t size = code == TransCode::OnlyMbpBcast ? 214 : 26;
                if (code != TransCode::OnlyMbpBcast && code != TransCode::TickerTrade) continue;
                for (int r = 0; r < records && 42 + size_t(r + 1) * size <= unpacked - 8; ++r) {
                    const uint8_t* record = m + 42 + size_t(r) * size;
                    auto& latest = (code == TransCode::OnlyMbpBcast
                                        ? m_pictures
                                        : m_tickers)[int32_t(Wire::GetU32(record))];
                    latest.assign(record, record + size);
                }
                if (code != TransCode::OnlyMbpBcast || int32_t(Wire::GetU32(m + 42)) != kProbe)
                    continue;
                m_probe = int32_t(Wire::GetU32(m + 42 + 12));
                if (!m_handing.exchange(true))
                    QMetaObject::invokeMethod(
                        &m_cell,
                        [this] {
                            m_handing = false;
                            m_cell.SetText(PriceText(m_probe.load()));
                        },
                        Qt::QueuedConnection);
            }
        }
    }

    BareCell& m_cell;
    int m_fd = -1;
    bool m_ok = false;
    std::thread m_thread;
    std::atomic<int64_t> m_records{0};
    std::atomic<int32_t> m_probe{0};
    std::atomic<bool> m_handing{false};
    std::unordered_map<int32_t, std::vector<uint8_t>> m_pictures; // the reader's thread only
    std::unordered_map<int32_t, std::vector<uint8_t>> m_tickers;
};

void BareReaderUnderStorm(benchmark::State& state) {
    QWidget screen;
    screen.resize(400, 200);
    BareCell cell;
    cell.setParent(&screen);
    KeyTarget keys;
    keys.setParent(&screen);
    keys.move(0, 100);
    screen.show();
    keys.setFocus();
    QCoreApplication::processEvents();
    const QString portText = GroupPortText(1);
    BareReader reader(kGroup, portText, cell);
    if (!reader.Ok()) {
        state.SkipWithError("the bare reader could not join the group");
        return;
    }
    CellPaints paints([] { return BareCell::kCell; }, [&cell] { return cell.Text(); });
    cell.installEventFilter(&paints);
    for (auto _ : state) {
        Feeder feeder(kGroup, portText, int(state.range(0)));
        KeyPoster poster;
        poster.m_target = &keys;
        Watch watch;
        watch.Start({win::detail::ThreadState::Gui()});
        const int ms = StormMs();
        const int64_t before = reader.Records();
        RunStorm(feeder, poster, ms);
        const int64_t taken = reader.Records() - before;
        const QString last = PriceText(feeder.ProbePrice());
        Settle([&cell] { return cell.Text(); }, last);
        watch.Stop();
        state.SetIterationTime(double(ms) / 1000);
        if (cell.Text() != last) {
            state.SkipWithError("the bare cell does not show the probe's last price");
            break;
        }
        ReportStorm(state, ms, taken, feeder, watch, paints, poster, keys);
    }
    cell.removeEventFilter(&paints);
}
BENCHMARK(BareReaderUnderStorm)
    ->Apply(Loads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
