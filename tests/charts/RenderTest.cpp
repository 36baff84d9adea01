#include "tests/charts/ChartsTestSupport.h"
#include "tests/charts/SampleCharts.h"

#include "charts/ChartRenderer.h"
#include "charts/PriceLayers.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace charts;

namespace {

// Compares an image with its golden copy in tests/charts/golden; ZOVA_UPDATE_GOLDEN=1 writes the
// golden copy instead. Pixels may differ by a few levels of a channel (anti-aliasing), and a
// few pixels more (glyph edges).
void ExpectGolden(const QImage& image, const QString& name) {
    const QString path = SourcePath(QStringLiteral("tests/charts/golden/%1.png").arg(name).toUtf8().constData());
    SaveGrab(image, (name + QStringLiteral(".png")).toUtf8().constData());
    if (qEnvironmentVariableIntValue("ZOVA_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path));
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(actual.size(), golden.size());
    int off = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
            if (std::abs(qRed(a) - qRed(g)) > 8 || std::abs(qGreen(a) - qGreen(g)) > 8 || std::abs(qBlue(a) - qBlue(g)) > 8)
                ++off;
        }
    EXPECT_LE(off, actual.width() * actual.height() / 500) << name.toStdString() << ": " << off << " pixels differ";
}

} // namespace

TEST(ChartImages, CandlestickWithVolume) {
    CPriceChart chart;
    samplecharts::Candles(chart, samplecharts::MakeBars(120));
    const RenderedChart r = RenderChart(chart);
    EXPECT_EQ(r.image.size(), QSize(778, 550));
    ExpectGolden(r.image, QStringLiteral("candles_volume"));
    // A hot spot per candle, with the bar's date and prices.
    ASSERT_EQ(r.hotSpots.size(), 120u);
    EXPECT_TRUE(r.hotSpots.front().Tip().startsWith(QStringLiteral("[Jan 2, 2026] Op:")))
        << r.hotSpots.front().Tip().toStdString();
    EXPECT_TRUE(chart.MainPane()->plotArea.contains(r.hotSpots.back().rect.center()));
}

TEST(ChartImages, LineWithRsiAndMacd) {
    CPriceChart chart;
    samplecharts::LineRsiMacd(chart, samplecharts::MakeBars(181));
    const RenderedChart r = RenderChart(chart);
    EXPECT_EQ(r.image.size(), QSize(778, 556));
    ExpectGolden(r.image, QStringLiteral("line_rsi_macd"));
}

TEST(ChartImages, OhlcBarsWithStochastics) {
    CPriceChart chart;
    const samplecharts::Bars b = samplecharts::MakeBars(60);
    samplecharts::Dress(chart, 2);
    chart.SetData(b.time, b.high, b.low, b.open, b.close, b.volume);
    chart.SetMainPane(chart.AddPane(368));
    chart.MainPane()->yTopMargin = 28;
    AddMainLayer(chart, ChartTypes::kOhlc);
    // A trend line and retracement levels as the dialog puts them: dashed marks labelled at the
    // top left, and a legend key of their own.
    const double slope = chart.AddTrendLayer(chart.MainPane(), b.close, 0x000000, 1, QStringLiteral("Trend Line"));
    double lo = 0, hi = 0;
    ArrayMath::Range(b.close, lo, hi);
    for (double f : {0.0, 0.236, 0.382, 0.5, 0.618, 0.764, 1.0}) {
        const double v = slope >= 0 ? hi - f * (hi - lo) : lo + f * (hi - lo);
        chart.AddMark(chart.MainPane(), {v, 0xFA0000, QStringLiteral("%1% - %2").arg(f * 100, 0, 'f', 1).arg(v, 0, 'f', 2),
                                         Qt::AlignTop | Qt::AlignLeft, 0x004000, true});
    }
    chart.AddLegendKey(chart.MainPane(), QStringLiteral("Fibo-Retracement"), 0xFA0000);
    AddIndicatorPane(chart, IndicatorCodes::kSlowStochastic, kIndicatorPaneHeight);
    ExpectGolden(RenderChart(chart).image, QStringLiteral("ohlc_stochastic"));
}

TEST(ChartImages, ALegendWiderThanThePlotAreaGoesOnASecondLine) {
    CPriceChart chart;
    samplecharts::Dress(chart, 4);
    ChartPane* pane = chart.AddPaneNoDateLabels(368);
    chart.SetMainPane(pane);
    pane->yTopMargin = 28;
    for (int i = 0; i < 6; ++i)
        chart.AddLegendKey(pane, QStringLiteral("A rather long legend entry %1").arg(i), 0x00FE00 + i);
    const QImage image = RenderChart(chart).image;
    // Each key's colour, found inside the plot area: the last one below the first line.
    const auto keyAt = [&](charts::Colour colour) {
        for (int y = pane->plotArea.top(); y < pane->plotArea.top() + 60; ++y)
            for (int x = pane->plotArea.left(); x <= pane->plotArea.right(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == colour) return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint first = keyAt(0x00FE00), last = keyAt(0x00FE05);
    ASSERT_GE(first.x(), 0);
    ASSERT_GE(last.x(), 0) << "the last key is drawn within the plot area";
    EXPECT_GT(last.y(), first.y() + 8);
}

TEST(ChartImages, EmptyChartDrawsItsFrameAndPaneOnly) {
    CPriceChart chart;
    samplecharts::Dress(chart, 4);
    ChartPane* pane = chart.AddPaneNoDateLabels(484);
    chart.SetMainPane(pane);
    pane->yTopMargin = 28;
    const QImage image = RenderChart(chart).image;
    // Inside the plot area nothing but its background.
    const QRgb inside = image.pixel(pane->plotArea.center());
    EXPECT_EQ(qRed(inside), 0xFF);
    EXPECT_EQ(qGreen(inside), 0xFF);
    EXPECT_EQ(qBlue(inside), 0xF0);
    ExpectGolden(image, QStringLiteral("empty"));
}

TEST(ChartImages, DayTicksWithTimeLabelsAndVolume) {
    // A session of ticks a minute apart from 09:00, as the Day builder draws them: RSI above,
    // the last-trade line, tick-time labels on each pane's axis, volume in the main pane.
    const samplecharts::Bars b = samplecharts::MakeBars(360);
    Series t;
    for (int i = 0; i < 360; ++i)
        t.push_back(1772701200.0 + 60.0 * i);
    CPriceChart chart;
    samplecharts::Dress(chart, 4);
    Series volume = b.volume;
    chart.SetVolumeUnit(ScaleToUnit(volume));
    chart.SetData(t, {}, {}, {}, b.close, volume);
    ChartPane* rsi = AddIndicatorPane(chart, IndicatorCodes::kRsi, kIndicatorPaneHeight);
    SetTimeStampLabels(rsi, t);
    chart.SetMainPane(chart.AddPaneNoDateLabels(368));
    chart.MainPane()->yTopMargin = 28;
    chart.AddTitle(Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("FUTCUR USDINR 29JAN2026"));
    SetTimeStampLabels(chart.MainPane(), t);
    AddMainLayer(chart, ChartTypes::kLastTradePrice);
    chart.AddVolumeBars(chart.MainPane(), 100, 0x99FF99, 0xFF9999, 0xC0C0C0, QStringLiteral("Last Trade Volume"));
    EXPECT_EQ(chart.MainPane()->xLabels.size(), 10u);
    EXPECT_EQ(chart.MainPane()->xLabels[1].text, QStringLiteral("09:36:00"));
    ExpectGolden(RenderChart(chart).image, QStringLiteral("day_ticks"));
}

// Rendering runs inside a window's handler: it must not deliver the thread's other posted
// events (window messages among them) behind that handler's back.
TEST(ChartImages, RenderingLeavesTheThreadsQueueAlone) {
    struct Receiver : QObject {
        int delivered = 0;
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                ++delivered;
            return QObject::event(e);
        }
    } receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    CPriceChart chart;
    samplecharts::Candles(chart, samplecharts::MakeBars(30));
    RenderChart(chart);
    EXPECT_EQ(receiver.delivered, 0);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.delivered, 1);
}
