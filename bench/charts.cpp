// Drawing a chart: a 2,500-bar historical candlestick chart with volume bars, RSI above and
// MACD below, composed and rendered into an image as the chart builders do; beside a bare
// QPainter loop that draws the same 2,500 candles (wick and body, rising and falling colours,
// the same scale) into an image of the same size. Both check the candles they leave. The bare
// loop draws the candles alone, without the panes, indicators, volume and labels: a floor.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_charts

#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "charts/ChartRenderer.h"
#include "tests/charts/SampleCharts.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kBars = 2500;

const samplecharts::Bars& TheBars() {
    static const samplecharts::Bars bars = samplecharts::MakeBars(kBars);
    return bars;
}

// Columns of the plot area holding a candle's colour (a rising or falling fill, alone or
// blended with the background): one candle or more per column.
int CandleColumns(const QImage& image, const QRect& plot) {
    int columns = 0;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        bool found = false;
        for (int y = plot.top(); y <= plot.bottom() && !found; ++y) {
            const QRgb p = image.pixel(x, y);
            found = (qGreen(p) - qRed(p) > 60 && qGreen(p) - qBlue(p) > 60) ||
                    (qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60);
        }
        columns += found;
    }
    return columns;
}

void BM_RenderCandlesWithTwoIndicators(benchmark::State& state) {
    int spots = 0;
    for (auto _ : state) {
        charts::CPriceChart chart;
        samplecharts::Candles(chart, TheBars(), charts::IndicatorCodes::kRsi, charts::IndicatorCodes::kMacd);
        const charts::RenderedChart r = charts::RenderChart(chart);
        state.PauseTiming();
        spots = static_cast<int>(r.hotSpots.size());
        const QRect plot = chart.MainPane()->plotArea;
        bool inside = true;
        for (const charts::HotSpot& h : r.hotSpots)
            inside = inside && plot.contains(h.rect.center());
        if (!qEnvironmentVariableIsEmpty("ZOVA_GRAB_DIR"))
            r.image.save(qEnvironmentVariable("ZOVA_GRAB_DIR") + QStringLiteral("/bench_candles.png"));
        if (spots != kBars || !inside || r.image.size() != QSize(778, 556) ||
            CandleColumns(r.image, plot) < plot.width() * 9 / 10) {
            state.SkipWithError("the candles are not all drawn");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["candles"] = spots;
}

// The same candles drawn straight: the main pane of the three-pane chart (252 pixels under a
// 116-pixel pane), its price scale, one body and wick per bar.
void BM_BareCandles(benchmark::State& state) {
    const samplecharts::Bars& b = TheBars();
    const QRect plot(40, 149 + 28, 693, 252 - 28);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < kBars; ++i) {
        lo = std::min(lo, b.low[i]);
        hi = std::max(hi, b.high[i]);
    }
    const double step = plot.width() / static_cast<double>(kBars);
    int columns = 0;
    for (auto _ : state) {
        QImage image(778, 556, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xAD, 0xC8, 0xFA));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(QRect(40, 149, 693, 252), QColor(0xFF, 0xFF, 0xF0));
        auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
        for (int i = 0; i < kBars; ++i) {
            const double x = plot.left() + (i + 0.5) * step;
            // One pixel a candle: wick and body in the fill colour, as the chart draws them.
            const bool rising = b.close[i] >= b.open[i];
            const QColor fill = rising ? QColor(0x33, 0xFF, 0x33) : QColor(0xFF, 0x33, 0x33);
            p.setPen(QPen(fill, 1));
            p.drawLine(QPointF(x, y(b.high[i])), QPointF(x, y(b.low[i])));
            p.setBrush(fill);
            const double top = y(std::max(b.open[i], b.close[i]));
            const double bottom = y(std::min(b.open[i], b.close[i]));
            p.drawRect(QRectF(x - 0.5, top, 1, std::max(1.0, bottom - top)));
        }
        p.end();
        state.PauseTiming();
        columns = CandleColumns(image, QRect(40, 149, 693, 252));
        if (!qEnvironmentVariableIsEmpty("ZOVA_GRAB_DIR"))
            image.save(qEnvironmentVariable("ZOVA_GRAB_DIR") + QStringLiteral("/bench_bare.png"));
        if (columns < 693 * 9 / 10) {
            state.SkipWithError("the candles are not all drawn");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["columns"] = columns;
}

} // namespace

BENCHMARK(BM_RenderCandlesWithTwoIndicators)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));
BENCHMARK(BM_BareCandles)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
