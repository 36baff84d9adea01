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

#include "bench/BcastStage.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <lzo/lzo1x.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// A datagram of the stream holding one compressed market picture of a contract.
QByteArray Picture(int32_t token, int32_t ltp) {
    return SimWire::Datagram(SimDatagram{
        0,
        kStream,
        {SimRecord{SimMessage{SimWire::MarketPictures({PictureAt(token, ltp, kTick, kFirstPrice)})},
                   true}}});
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

// The broadcast path with a market watch of kRows contract rows, the datagrams changing the first
// kRowsUsed, and the paints of the changed cell watched.
struct Stage {
    Stage() {
        if (path.staged) path.watch->GetGrid()->viewport()->installEventFilter(&paints);
        ready = path.Open() && sender.Ok();
    }

    CellPaintWatch paints;
    BcastPathStage path{{.user = kUser,
                         .group = kGroup,
                         .firstToken = kFirstToken,
                         .firstPrice = kFirstPrice,
                         .contracts = kRows,
                         .rows = kRows,
                         .rowsUsed = kRowsUsed,
                         .tickers = false}};
    GroupSender sender{kGroup, path.portText};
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
    CGGrid* grid = stage.path.watch->GetGrid();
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
        m_fd = JoinGroup(group, portText);
        m_ok = m_fd >= 0 && lzo_init() == LZO_E_OK;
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
    const QString portText = GroupPortText(1);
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
