// From request to drawn chart: the Charts dialog asks the simulated chart-history server for the
// daily history of a contract (2,501 bars, 74 blocks), its link on a worker thread as the
// charting command makes it, and draws the closing-price chart of all of them. Beside it a bare
// reference does the same work without the dialog: the same request on a plain blocking socket,
// the blocks read and their records copied out, then the chart drawn straight into an image of
// the chart's size (background, plot area and grid, the price scale, the date labels, title,
// note and legend with the last close, the line of 2,501 closes) and a hot spot at each point
// whose tool-tip text is made when it is asked for, as the chart's hot spots make theirs. Both
// check what they leave: the records and the points, the line drawn across the plot area and,
// after the timing, the tool-tip of every point asked for and read. The server runs on a thread
// of its own for both.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_chartrequest

#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "charts/ChartsDlg.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"
#include "protocol/ChartHistory.h"
#include "services/ExchangeTime.h"
#include "tools/hostsim/SimChartHistory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace ChartHistory;

constexpr int kRecords = 2501;
constexpr win::UINT kChartBenchRun = win::WM_USER + 950; // lParam: const std::function<void()>*
const QByteArray kChartBenchContract = "FUTCURUSDINR    012009000.0000000  00";

QString ChartBenchDate(const QDate& d) {
    return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper();
}

QDate ChartBenchToday() {
    return QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
}

// Columns of a rectangle holding a pixel of the price line's colour (0x000040, alone or blended).
int ChartBenchLineColumns(const QImage& image, const QRect& area) {
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool found = false;
        for (int y = area.top(); y <= area.bottom() && !found; ++y) {
            const QRgb p = image.pixel(x, y);
            found = qBlue(p) - qRed(p) > 40 && qBlue(p) - qGreen(p) > 40 && qRed(p) < 120;
        }
        columns += found;
    }
    return columns;
}

// Every tool-tip of a chart's points, as a pointer resting on each would ask for it: "USDINR -
// [Mon d, yyyy] close" with the close at seven decimals.
template <class TipOf> bool ChartBenchTipsRight(std::size_t count, TipOf tipOf) {
    static const QRegularExpression tip(
        QStringLiteral("^USDINR - \\[[A-Z][a-z]{2} \\d{1,2}, \\d{4}\\] \\d+\\.\\d{7}$"));
    for (std::size_t i = 0; i < count; ++i)
        if (!tip.match(tipOf(i)).hasMatch()) return false;
    return count > 0;
}

// The worker thread of the chart-history link: its thread window runs the work sent to it.
struct ChartBenchRunner : win::CMsgTarget {
    ChartBenchRunner() {
        OnMessage(kChartBenchRun, [](win::WPARAM, win::LPARAM work) {
            (*reinterpret_cast<const std::function<void()>*>(work))();
            return 1;
        });
    }
};
class ChartBenchWorker : public win::CUIThread {
public:
    ~ChartBenchWorker() override { Stop(); }
    KdsRelayLinkPtr MakeLink() {
        KdsRelayLinkPtr link;
        const std::function<void()> work = [&] { link = MakeKdsRelayLink(); };
        win::SendMessage(ThreadWindow(), kChartBenchRun, 0, reinterpret_cast<win::LPARAM>(&work));
        return link;
    }

protected:
    std::unique_ptr<win::CMsgTarget> CreateThreadWindow() override {
        return std::make_unique<win::Final<ChartBenchRunner>>();
    }
};

// The simulated server on its own thread, answering 2,501 daily bars.
struct ChartBenchServer {
    QThread thread;
    CSimChartHistory* server = new CSimChartHistory;
    quint16 port = 0;
    ChartBenchServer() {
        server->SetDailyBars(kRecords);
        server->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            server, [this] { port = server->Listen() ? server->Port() : 0; }, Qt::BlockingQueuedConnection);
    }
    ~ChartBenchServer() {
        QMetaObject::invokeMethod(server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

// The instruments the dialog lists, as the local database gives them.
struct ChartBenchDB : CLocalDB {
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        InstrumentRecord r{};
        r.instrumentId = 201;
        std::strncpy(r.instrumentName, "FUTCUR", sizeof r.instrumentName);
        list.push_back(r);
        return 0;
    }
};

struct ChartBenchFixture {
    ChartBenchDB db;
    ChartBenchServer server;
    ChartBenchWorker worker;
    std::unique_ptr<win::Final<CChartsDlg>> dlg;
    ChartBenchFixture() {
        gLocalDB = &db;
        worker.Start();
        dlg = std::make_unique<win::Final<CChartsDlg>>(worker.MakeLink());
        dlg->OnOpen(QStringLiteral("127.0.0.1"), QString::number(server.port));
        dlg->m_radHistorical->click(); // stops at the empty symbol
        dlg->m_editSymbol->setText(QStringLiteral("USDINR"));
        dlg->m_editExpiry->setText(QStringLiteral("JAN2009"));
        dlg->m_editFrom->setText(ChartBenchDate(ChartBenchToday().addYears(-11)));
        dlg->m_editTo->setText(ChartBenchDate(ChartBenchToday()));
    }
    ~ChartBenchFixture() {
        dlg.reset();
        gLocalDB = nullptr;
    }
};

void BM_RequestToDrawnChart(benchmark::State& state) {
    ChartBenchFixture& f = SharedFixture<ChartBenchFixture>();
    CChartsDlg& dlg = *f.dlg;
    int points = 0;
    for (auto _ : state) {
        dlg.OnRequest();
        const QDeadlineTimer guard(30000);
        while (!dlg.m_btnRequest->isEnabled() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        points = dlg.PointCount();
        const QImage image = dlg.Viewer()->grab().toImage();
        const QRect plot = dlg.Viewer()->PlotArea();
        if (points != kRecords || dlg.RecordCount() != kRecords || !dlg.StatusText().isEmpty() ||
            dlg.Viewer()->HotSpots().size() != std::size_t(kRecords) ||
            !ChartBenchTipsRight(
                dlg.Viewer()->HotSpots().size(),
                [&](std::size_t i) { return dlg.Viewer()->HotSpots()[i].Tip(); }) ||
            ChartBenchLineColumns(image, plot) < plot.width() * 9 / 10) {
            state.SkipWithError("the chart of the 2,501 records is not drawn");
            break;
        }
        if (!qEnvironmentVariableIsEmpty("ZOVA_GRAB_DIR"))
            image.save(qEnvironmentVariable("ZOVA_GRAB_DIR") + QStringLiteral("/bench_request.png"));
        dlg.ForgetData(); // the next Request asks the server again
        state.ResumeTiming();
    }
    state.counters["points"] = points;
}

// One blocking connection to the server, kept across requests as the link keeps its own.
struct ChartBenchBareSocket {
    int fd = -1;
    explicit ChartBenchBareSocket(quint16 port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ChartBenchBareSocket() {
        if (fd >= 0) ::close(fd);
    }
    bool ReadFull(uint8_t* to, std::size_t n) const {
        while (n > 0) {
            const ssize_t got = ::recv(fd, to, n, 0);
            if (got <= 0) return false;
            to += got;
            n -= std::size_t(got);
        }
        return true;
    }
};

// The closing-price chart drawn straight: the chart's size and colours, a 484-pixel pane with its
// grid, price scale and date labels, the title and the legend, and the line of the closes.
// The hot spot of each point of the line: a 7-pixel square about the point, and its bar, whose
// tool-tip is made when it is asked for.
struct ChartBenchBareSpot {
    QRect rect;
    const HistoricalBar* bar = nullptr;
};

QString ChartBenchBareTip(const HistoricalBar& bar) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d =
        QDateTime::fromSecsSinceEpoch(
            bar.date + ExchangeTime::kHostEpochUnix + ExchangeTime::kZoneOffset, Qt::UTC)
            .date();
    return QString::asprintf("USDINR - [%s %d, %d] %.7f", months[d.month() - 1], d.day(), d.year(),
                             bar.close * 1e-7);
}

QImage ChartBenchBareChart(const std::vector<HistoricalBar>& bars, const QRect& plot,
                           std::vector<ChartBenchBareSpot>& spots) {
    QImage image(778, 552, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xAD, 0xC8, 0xFA));
    QPainter p(&image);
    p.fillRect(plot, QColor(0xFF, 0xFF, 0xF0));
    double lo = 1e300, hi = -1e300;
    for (const HistoricalBar& b : bars) {
        lo = std::min(lo, b.close * 1e-7);
        hi = std::max(hi, b.close * 1e-7);
    }
    const auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * (plot.height() - 28); };
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    for (int k = 0; k <= 8; ++k) {
        const double v = lo + (hi - lo) * k / 8;
        p.setPen(QColor(0xDD, 0xDD, 0xDD));
        p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        p.setPen(Qt::black);
        p.drawText(QPointF(plot.right() + 4, y(v) + 4), QString::number(v, 'f', 4));
    }
    int lastYear = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const QDate d = QDateTime::fromSecsSinceEpoch(bars[i].date + ExchangeTime::kHostEpochUnix +
                                                          ExchangeTime::kZoneOffset, Qt::UTC).date();
        if (d.year() == lastYear) continue;
        lastYear = d.year();
        const double x = plot.left() + (i + 0.5) * plot.width() / double(bars.size());
        p.setPen(QColor(0xDD, 0xDD, 0xDD));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QPointF(x - 12, plot.bottom() + 14), QString::number(d.year()));
    }
    p.drawText(QRect(0, 4, 778, 16), Qt::AlignHCenter, QStringLiteral("FUTCUR  USDINR - JAN2009"));
    p.drawText(QRect(0, 4, 733, 24), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Prices from KDS"));
    p.fillRect(QRect(plot.left(), plot.top(), plot.width(), 17), QColor(0xCC, 0xCC, 0xCC, 0x80));
    p.fillRect(QRect(plot.left() + 5, plot.top() + 5, 8, 8), QColor(0, 0, 0x40));
    p.drawText(QPointF(plot.left() + 16, plot.top() + 13),
               QStringLiteral("Closing Price: ") +
                   QString::number(bars.back().close * 1e-7, 'f', 7));
    spots.clear();
    spots.reserve(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const QPoint at(int(std::round(plot.left() + (i + 0.5) * plot.width() / double(bars.size()))),
                        int(std::round(y(bars[i].close * 1e-7))));
        spots.push_back({QRect(at - QPoint(3, 3), QSize(7, 7)), &bars[i]});
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    line.reserve(int(bars.size()));
    for (std::size_t i = 0; i < bars.size(); ++i)
        line << QPointF(plot.left() + (i + 0.5) * plot.width() / double(bars.size()), y(bars[i].close * 1e-7));
    p.setPen(QPen(QColor(0, 0, 0x40), 1));
    p.drawPolyline(line);
    p.end();
    return image;
}

void BM_BareRequestToDrawnChart(benchmark::State& state) {
    ChartBenchFixture& f = SharedFixture<ChartBenchFixture>();
    const ChartBenchBareSocket s(f.server.port);
    const std::optional<QByteArray> request = DailyRequest(kChartBenchContract);
    const QRect plot(40, 30, 693, 484);
    std::size_t records = 0;
    for (auto _ : state) {
        std::vector<HistoricalBar> bars;
        bars.reserve(250);
        bool ok = s.fd >= 0 && request && ::send(s.fd, request->constData(), request->size(), 0) == request->size();
        for (bool last = false; ok && !last;) {
            uint8_t block[kBlockSize];
            ok = s.ReadFull(block, kBlockSize);
            const std::optional<Block> b = ok ? ReadBlock(block) : std::nullopt;
            ok = ok && b && b->type == kDailyType;
            if (!ok) break;
            const std::size_t at = bars.size();
            bars.resize(at + std::size_t(b->count));
            std::memcpy(bars.data() + at, b->records, std::size_t(b->count) * sizeof(HistoricalBar));
            last = b->endFlag == kEndLast;
        }
        std::vector<ChartBenchBareSpot> spots;
        const QImage image = ok ? ChartBenchBareChart(bars, plot, spots) : QImage();
        state.PauseTiming();
        records = bars.size();
        if (!ok || records != std::size_t(kRecords) || spots.size() != records ||
            !ChartBenchTipsRight(spots.size(),
                                 [&](std::size_t i) { return ChartBenchBareTip(*spots[i].bar); }) ||
            ChartBenchLineColumns(image, plot) < plot.width() * 9 / 10) {
            state.SkipWithError("the bare chart of the 2,501 records is not drawn");
            break;
        }
        if (!qEnvironmentVariableIsEmpty("ZOVA_GRAB_DIR"))
            image.save(qEnvironmentVariable("ZOVA_GRAB_DIR") + QStringLiteral("/bench_request_bare.png"));
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
}

} // namespace

BENCHMARK(BM_RequestToDrawnChart)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));
BENCHMARK(BM_BareRequestToDrawnChart)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
