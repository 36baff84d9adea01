// An order's answer from the run command's market as its day grows. The market keeps its state
// in its state file: each answer's changes are appended and synced before the answer goes out,
// and the file is written whole now and then.
// - MarketOrdersOfTheDay: a day of 3,200 orders of the dealer into a market with its state file
//   (three of four rest in the book, every fourth trades at the offer), answered as the simulator
//   answers them; timed are the first 200 (start_ms) and the 200 after 3,000 (after_ms, the
//   iteration's time), and `ratio` is the second over the first: about 1 when an answer's cost
//   does not grow with the day. Each iteration checks the answers (a confirmation of each order, a
//   trade of each fourth) and that a market opened afresh from the file holds the day's book and
//   trades.
// - BareSyncedAppends: the floor of an answer written before it goes out (it makes no answer):
//   200 appends to a file of as many bytes as the market's answers added to its file an order,
//   each synced.
#include "bench/BenchOnce.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimMarket.h"

// After the market's wire fields, whose own calls would find the test client's too.
#include "tests/hostsim/SimClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTimedOrders = 200;
// Under the tests' single pass a shorter day does.
const int kDayOrders = BenchOnce() ? 400 : 3000;
constexpr qint32 kFuture = 1001, kOffer = 823525000, kBelowTheOffer = 822925000;
// The bytes the market's answers added to its file an order, for the floor.
qint64 s_bytesPerOrder = 1200;

// The dealer's n-th order of the day: every fourth buys at the offer, the others rest below it.
QByteArray DayOrder(int n) {
    return n % 4 == 3 ? OrderRequest(kFuture, 1, kOffer)
                      : OrderRequest(kFuture, 1, kBelowTheOffer - 25000 * (n % 16));
}

struct MarketStateBenchDay {
    SimLogon logon;
    QList<SimMoves> moves;
    QString path = QDir::current().absoluteFilePath(QStringLiteral("market.state"));
    MarketStateBenchDay() {
        Scenario prices;
        QString error;
        if (!logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error) ||
            !prices.LoadFile(SourcePath("tools/hostsim/scenarios/price-moves.txt"), &error))
            qFatal("marketstate: %s", qPrintable(error));
        moves = prices.moves;
    }
    // A market of a new state file.
    std::unique_ptr<SimMarket> Open(bool afresh) {
        if (afresh) QFile::remove(path);
        auto market = std::make_unique<SimMarket>();
        market->SetMoves(moves);
        QString error;
        if (!market->Open(&logon, path, &error)) return nullptr;
        return market;
    }
};

void BM_MarketOrdersOfTheDay(benchmark::State& state) {
    MarketStateBenchDay day;
    double startMs = 0, afterMs = 0;
    for (auto _ : state) {
        std::unique_ptr<SimMarket> market = day.Open(true);
        int confirmed = 0, traded = 0;
        const auto answer = [&](int n) {
            market->Answer(DayOrder(n), SimLogon::CurrentHostTime(), [&](const QByteArray& r) {
                confirmed += Get16(r, 10) == 2073;
                traded += Get16(r, 10) == 2222;
            });
        };
        // Timed by hand, each part apart; the iteration's time is the 200 after the day's.
        const auto timed = [&](int from, int to) {
            const auto begun = std::chrono::steady_clock::now();
            for (int n = from; n < to; ++n)
                answer(n);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             begun)
                .count();
        };
        const double start = timed(0, kTimedOrders);
        for (int n = kTimedOrders; n < kDayOrders; ++n)
            answer(n);
        const qint64 sizeBefore = QFileInfo(day.path).size();
        const double after = timed(kDayOrders, kDayOrders + kTimedOrders);
        const qint64 grown = QFileInfo(day.path).size() - sizeBefore;
        const int orders = kDayOrders + kTimedOrders;
        market.reset();
        const std::unique_ptr<SimMarket> reopened = day.Open(false);
        if (confirmed != orders || traded != orders / 4 || !reopened ||
            reopened->BookSize() != orders - orders / 4 || reopened->TradeCount() != orders / 4) {
            state.SkipWithError("the day's orders are not answered and kept");
            break;
        }
        // A whole write among the timed orders leaves no growth to measure by: keep the last.
        if (grown > 0) s_bytesPerOrder = grown / kTimedOrders;
        startMs += start;
        afterMs += after;
        state.SetIterationTime(after / 1000);
    }
    const double iterations = double(state.iterations());
    state.counters["start_ms"] = startMs / iterations;
    state.counters["after_ms"] = afterMs / iterations;
    state.counters["ratio"] = afterMs / startMs;
    state.counters["bytes_per_order"] = double(s_bytesPerOrder);
}
BENCHMARK(BM_MarketOrdersOfTheDay)
    ->Iterations(FixedCount(3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareSyncedAppends(benchmark::State& state) {
    const QByteArray path =
        QFile::encodeName(QDir::current().absoluteFilePath(QStringLiteral("bare.state")));
    const QByteArray line = QByteArray(s_bytesPerOrder - 1, 'a') + '\n';
    for (auto _ : state) {
        state.PauseTiming();
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        state.ResumeTiming();
        bool written = fd >= 0;
        for (int n = 0; n < kTimedOrders && written; ++n)
            written = ::write(fd, line.constData(), size_t(line.size())) == line.size() &&
                      ::fdatasync(fd) == 0;
        state.PauseTiming();
        if (fd >= 0) ::close(fd);
        if (!written || QFileInfo(QFile::decodeName(path)).size() != line.size() * kTimedOrders) {
            state.SkipWithError("the appends are not written");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_order"] = double(line.size());
}
BENCHMARK(BM_BareSyncedAppends)->Iterations(FixedCount(3))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
