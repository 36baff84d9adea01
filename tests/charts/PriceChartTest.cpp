/*
 * Checks the chart model without a window: pane positions, value formats, legends, tool-tips, bar
 * colours, indicator panes, scales and trend lines. Most tests follow one path: give the chart its
 * data, add a pane, name it the main pane, add layers, then read back what the pane holds. That
 * order matters, because the layer and legend helpers draw on the data and the main pane set
 * before them. A few tests go on to RenderChart, to check the image size and the hot spots.
 */
#include "tests/charts/ChartsTestSupport.h"
#include "charts/ChartRenderer.h"
#include "charts/IndicatorPanes.h"
#include "charts/PriceChart.h"
#include "charts/PriceLayers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace charts;

namespace {

// Short name for the gap marker, so that it fits in the series written out in the tests.
constexpr double NV = kNoValue;

// A chart of n daily bars over the given closes, high and low a point either side.
CPriceChart ChartOf(const Series& close, const Series& volume = {}) {
    // The first bar is at 1 January 2026, 00:00 UTC. Open is half a point below close, so a bar
    // always closes above its open, while its close may still fall against the bar before. Tests
    // use this to tell the two colour rules apart.
    CPriceChart chart;
    Series t, h, l, o;
    for (std::size_t i = 0; i < close.size(); ++i) {
        t.push_back(1767225600.0 + 86400.0 * static_cast<double>(i));
        h.push_back(close[i] + 1);
        l.push_back(close[i] - 1);
        o.push_back(close[i] - 0.5);
    }
    // SetData takes high and low before open and close. Without volumes, every bar gets 100, so
    // the series keeps the same length as the closes.
    chart.SetData(t, h, l, o, close, volume.empty() ? Series(close.size(), 100) : volume);
    return chart;
}

} // namespace

TEST(PriceChartGeometry, PaneRectanglesAndTheSharedAxis) {
    {
        // The height is the pane's 484, one more pixel for its edge, then 30 above and 35 below:
        // 550. The plot width is 778 less the margins of 40 and 45, which is 693.
        CPriceChart one;
        ChartPane* main = one.AddPane(484);
        EXPECT_EQ(one.Width(), 778);
        EXPECT_EQ(one.Height(), 550);
        EXPECT_EQ(main->plotArea, QRect(40, 30, 693, 484));
        EXPECT_TRUE(main->xLabelsVisible);
    }
    {
        CPriceChart two;
        ChartPane* main = two.AddPane(368);
        // The next pane starts three pixels below the end of the one above, 368 + 3 = 371. Adding
        // it also takes the date labels away from the upper pane, whose pointer has to stay valid
        // for the checks below.
        ChartPane* lower = two.AddPane(116);
        EXPECT_EQ(main->top, 0);
        EXPECT_EQ(lower->top, 371);
        EXPECT_EQ(two.Height(), 368 + 1 + 116 + 2 + 1 + 30 + 35);
        EXPECT_FALSE(main->xLabelsVisible);
        EXPECT_TRUE(lower->xLabelsVisible);
    }
    {
        CPriceChart three;
        // Set before any pane is added. The wider left margin narrows the plots to 778 - 92 - 45 =
        // 641. The tops follow the same step of three: 116 + 3 = 119, then 119 + 252 + 3 = 374.
        three.SetLeftMargin(92);
        const ChartPane* a = three.AddPane(116);
        const ChartPane* b = three.AddPane(252);
        const ChartPane* c = three.AddPane(116);
        EXPECT_EQ(a->top, 0);
        EXPECT_EQ(b->top, 119);
        EXPECT_EQ(c->top, 374);
        EXPECT_EQ(three.Height(), 556);
        EXPECT_EQ(b->plotArea, QRect(92, 149, 778 - 92 - 45, 252));
        // One time axis: every pane has the same plot left and width; only the lowest shows labels.
        EXPECT_EQ(a->plotArea.left(), c->plotArea.left());
        EXPECT_EQ(a->plotArea.width(), c->plotArea.width());
        EXPECT_FALSE(a->xLabelsVisible);
        EXPECT_FALSE(b->xLabelsVisible);
        EXPECT_TRUE(c->xLabelsVisible);
        EXPECT_EQ(a->yTickSpacing, 0);
    }
    CPriceChart small;
    // A pane 90 high gets a tick spacing of 15, while the 116 high pane above leaves it at 0.
    EXPECT_EQ(small.AddPane(90)->yTickSpacing, 15);
}

TEST(PriceChartGeometry, DateLabelsComeWithTheFirstPaneOnly) {
    Series close(181, 80);
    // The labels are present as soon as AddPane returns, made from the times ChartOf has already
    // passed to SetData. The second pane holds as many as the first.
    CPriceChart chart = ChartOf(close);
    ChartPane* top = chart.AddPane(116);
    ChartPane* main = chart.AddPane(252);
    EXPECT_FALSE(top->xLabels.empty());
    EXPECT_EQ(main->xLabels.size(), top->xLabels.size());
    CPriceChart plain = ChartOf(close);
    EXPECT_TRUE(plain.AddPaneNoDateLabels(484)->xLabels.empty());
}

TEST(PriceChartTexts, ValueFormatsLegendsAndToolTips) {
    CPriceChart chart = ChartOf({10, 11, 12.5});
    // Outside 1 to 7 the two texts fall back differently: 0 and 8 decimals give four places in
    // ValueFormat but two in the tool-tip.
    const int decimals[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const char* formats[] = {"{value|4}", "{value|1}", "{value|2}", "{value|3}", "{value|4}",
                             "{value|5}", "{value|6}", "{value|7}", "{value|4}"};
    const char* tips[] = {"2", "1", "2", "3", "4", "5", "6", "7", "2"};
    for (int i = 0; i < 9; ++i) {
        chart.SetDecimals(decimals[i]);
        EXPECT_EQ(chart.ValueFormat(), QString::fromLatin1(formats[i]));
        EXPECT_TRUE(chart.OhlcToolTip().contains(QStringLiteral("{open|%1}").arg(QLatin1String(tips[i]))))
            << decimals[i];
    }
    chart.SetDecimals(2);
    // The legend shows the last value that is not a gap, here 45.678 rounded to 45.68. With
    // nothing but gaps it shows the name alone, and without a name there is no text at all.
    EXPECT_EQ(chart.LegendText(QStringLiteral("RSI (14)"), {1, 45.678, NV}), QStringLiteral("RSI (14): 45.68"));
    EXPECT_EQ(chart.LegendText(QStringLiteral("RSI (14)"), {NV, NV}), QStringLiteral("RSI (14)"));
    EXPECT_EQ(chart.LegendText(QString(), {1}), QString());
    // Three daily bars span two days: under a day a point, so the tips show the time.
    EXPECT_EQ(chart.OhlcToolTip(), QStringLiteral("title='[{xLabel|mmm d, yyyy hh:nn:ss}] Op:{open|2}, Hi:{high|2}, "
                                                  "Lo:{low|2}, Cl:{close|2}'"));
    CPriceChart weekly;
    // The average step decides how much of the date is shown: 14 days over 3 points is under 5
    // days and keeps the day, while 90 days over 3 points is 30 and leaves only month and year.
    // The prices may be empty, since only the times count here.
    weekly.SetData({0, 7 * 86400.0, 14 * 86400.0}, {}, {}, {}, {}, {});
    EXPECT_EQ(weekly.ToolTipDateFormat(), QStringLiteral("[{xLabel|mmm d, yyyy}]"));
    weekly.SetData({0, 45 * 86400.0, 90 * 86400.0}, {}, {}, {}, {}, {});
    EXPECT_EQ(weekly.ToolTipDateFormat(), QStringLiteral("[{xLabel|mmm yyyy}]"));
    EXPECT_EQ(CPriceChart().ToolTipDateFormat(), QStringLiteral("[{xLabel|mmm d, yyyy hh:nn:ss}]"));
}

TEST(PriceChartTexts, OhlcAndBandLegends) {
    CPriceChart chart = ChartOf({10, 12, 12});
    chart.SetDecimals(2);
    // The main pane has to be set first, as AddOhlcLegend is given no pane and writes to that one.
    chart.SetMainPane(chart.AddPane(484));
    chart.AddOhlcLegend(0x33FF33, 0xFF3333, true);
    // Last bar: open 11.5, high 13, low 11, close 12; close above open: the up colour.
    EXPECT_EQ(chart.MainPane()->legend.back().text, QStringLiteral("Op:11.50, Hi:13.00, Lo:11.00, Cl:12.00"));
    EXPECT_EQ(chart.MainPane()->legend.back().colour, 0x33FF33u);
    // Bar mode: the last change of close is 0, so up too; a fall gives the down colour.
    CPriceChart falling = ChartOf({12, 10});
    falling.SetMainPane(falling.AddPane(484));
    // The last bar opens at 9.5 and closes at 10, so the candle rule would call it up. With false
    // the close is compared with the previous 12 instead, which gives the down colour.
    falling.AddOhlcLegend(0x008000, 0x800000, false);
    EXPECT_EQ(falling.MainPane()->legend.back().colour, 0x800000u);
    // Candle mode with close equal to open: up.
    CPriceChart level;
    level.SetData({1, 2}, {5, 5}, {3, 3}, {4, 4}, {4, 4}, {1, 1});
    level.SetMainPane(level.AddPane(484));
    level.AddOhlcLegend(0x33FF33, 0xFF3333, true);
    EXPECT_EQ(level.MainPane()->legend.back().colour, 0x33FF33u);
    // The band legend shows the lower value before the upper one.
    chart.AddBand({NV, 14, NV}, {NV, 9.5, 9}, 0x9999FF, 0xC06666FF, QStringLiteral("Bollinger (10, 2)"));
    // Both numbers come from the same point. The lower series ends in 9, but the upper one has a
    // gap there, so the legend steps back to the point with 9.5 and 14.
    EXPECT_EQ(chart.MainPane()->legend.back().text, QStringLiteral("Bollinger (10, 2): 9.50 - 14.00"));
}

TEST(PriceChartTexts, VolumeBarsAxisFormatAndLegend) {
    struct Case {
        double largest;
        const char* format;
    } cases[] = {{9.5, "{value|1}K"}, {10, "{value}K"}};
    for (const Case& c : cases) {
        // The varying volume is both the largest, which picks the axis format, and the last, which
        // the legend shows. Below 10 the axis gets one decimal; from 10 it gets none.
        CPriceChart chart = ChartOf({10, 9, 9}, {1, 2, c.largest});
        chart.SetVolumeUnit(QStringLiteral("K"));
        chart.SetMainPane(chart.AddPane(484));
        chart.AddVolumeBars(chart.MainPane(), 100, 0x99FF99, 0xFF9999, 0xC0C0C0, QStringLiteral("Last Day Volume"));
        EXPECT_EQ(chart.MainPane()->volumeFormat, QString::fromLatin1(c.format));
        const LegendEntry& legend = chart.MainPane()->legend.back();
        EXPECT_EQ(legend.text, QStringLiteral("Last Day Volume: %1K").arg(c.largest));
        EXPECT_EQ(legend.colour, 0xC0C0C0u); // the last close did not change: flat
        // Colours follow the change of close: the first bar has no bar before it and is flat, 10
        // to 9 is down, 9 to 9 is flat. The opens play no part, or all three would be up.
        EXPECT_EQ(chart.MainPane()->layers.back().pointColours,
                  (std::vector<Colour>{0xC0C0C0, 0xFF9999, 0xC0C0C0}));
    }
    // With no volume at any point the legend is left with its name, without a number or a unit.
    CPriceChart none = ChartOf({10, 11}, {NV, NV});
    none.SetMainPane(none.AddPane(484));
    none.AddVolumeBars(none.MainPane(), 100, 0x99FF99, 0xFF9999, 0xC0C0C0, QStringLiteral("Last Day Volume"));
    EXPECT_EQ(none.MainPane()->legend.back().text, QStringLiteral("Last Day Volume"));
}

TEST(PriceChartTexts, CandleWidthsAndGaps) {
    struct Case {
        int points;
        double gap;
        int width;
    } cases[] = {{60, 0.2, 0}, {61, 0, 0}, {139, 0, 5}, {200, 0, 3}, {347, 0, 1}};
    // The plot is 693 pixels wide. The gap of a fifth ends after 60 points. At 139 points, just
    // under 5 pixels each, the bar width is 5; at 200, about 3.5 each, it is 3; at 347, just under
    // 2 each, it is 1.
    for (const Case& c : cases) {
        CPriceChart chart = ChartOf(Series(c.points, 50));
        chart.SetMainPane(chart.AddPane(484));
        chart.AddCandleStick(0x33FF33, 0xFF3333);
        EXPECT_EQ(chart.MainPane()->layers.back().dataGap, c.gap) << c.points;
        EXPECT_EQ(chart.MainPane()->layers.back().barWidth, c.width) << c.points;
    }
}

TEST(IndicatorPanes, PanesByCodeAndMovingAverages) {
    // Forty points are enough for RSI and MACD to have a last value, which the colon in the
    // expected legends depends on. They also set the upper limit for the moving-average periods
    // below.
    Series close;
    for (int i = 0; i < 40; ++i)
        close.push_back(80 + (i % 7) * 0.25);
    CPriceChart chart = ChartOf(close);
    chart.SetDecimals(4);
    ChartPane* rsi = AddIndicatorPane(chart, QStringLiteral("RSI"), kIndicatorPaneHeight);
    ASSERT_NE(rsi, nullptr);
    EXPECT_TRUE(rsi->yFixed);
    EXPECT_EQ(rsi->marks.size(), 2u);
    EXPECT_EQ(rsi->marks[0].label, QStringLiteral("70"));
    EXPECT_EQ(rsi->layers.back().kind, LayerKind::Line); // the line over its fills
    EXPECT_TRUE(rsi->legend.front().text.startsWith(QStringLiteral("RSI (14): ")));
    ChartPane* main = chart.AddPane(252);
    chart.SetMainPane(main);
    ChartPane* macd = AddIndicatorPane(chart, QStringLiteral("MACD"), kIndicatorPaneHeight);
    ASSERT_NE(macd, nullptr);
    ASSERT_EQ(macd->legend.size(), 3u);
    EXPECT_TRUE(macd->legend[0].text.startsWith(QStringLiteral("MACD (26, 12): ")));
    EXPECT_TRUE(macd->legend[1].text.startsWith(QStringLiteral("EXP (9): ")));
    EXPECT_TRUE(macd->legend[2].text.startsWith(QStringLiteral("Divergence: ")));
    // An unknown indicator gives a null pointer and adds no pane: the height stays at that of the
    // three panes, 116, 252 and 116.
    EXPECT_EQ(AddIndicatorPane(chart, QStringLiteral("None"), kIndicatorPaneHeight), nullptr);
    EXPECT_EQ(chart.Height(), 556);

    // Periods: nothing unless 1 < period < points.
    const int periods[] = {0, 1, -3, 40, 41};
    for (int p : periods) {
        AddMovingAverage(chart, QStringLiteral("SMA"), p, 0x663300, 40);
        EXPECT_EQ(main->layers.size(), 0u) << p;
    }
    // An unknown kind of average is ignored, even with a valid period.
    AddMovingAverage(chart, QStringLiteral("XMA"), 5, 0x663300, 40);
    EXPECT_EQ(main->layers.size(), 0u);
    AddMovingAverage(chart, QStringLiteral("SMA"), 5, 0x663300, 40);
    AddMovingAverage(chart, QStringLiteral("EMA"), 10, 0x9900FF, 40);
    // 39 is the longest period allowed with 40 points, and it still yields a value for the legend.
    AddMovingAverage(chart, QStringLiteral("WMA"), 39, 0xFF4420, 40);
    ASSERT_EQ(main->legend.size(), 3u);
    EXPECT_TRUE(main->legend[0].text.startsWith(QStringLiteral("SMA (5): ")));
    EXPECT_TRUE(main->legend[1].text.startsWith(QStringLiteral("EMA (10): ")));
    EXPECT_TRUE(main->legend[2].text.startsWith(QStringLiteral("WMA (39): ")));
    AddBollingerBand(chart);
    EXPECT_TRUE(main->legend.back().text.startsWith(QStringLiteral("Bollinger (10, 2): ")));
}

TEST(IndicatorPanes, StochasticPanesAreFixedFromZeroToHundred) {
    // Each bar has close 50, high 51 and low 49, so %K is (50 - 49) / (51 - 49) * 100 = 50, and
    // its average %D is 50 too. No decimals are set, so the legend uses four.
    CPriceChart chart = ChartOf(Series(30, 50));
    const ChartPane* fast = AddIndicatorPane(chart, QStringLiteral("FStoch"), kIndicatorPaneHeight);
    const ChartPane* slow = AddIndicatorPane(chart, QStringLiteral("SStoch"), kIndicatorPaneHeight);
    ASSERT_TRUE(fast && slow);
    EXPECT_EQ(fast->legend[0].text, QStringLiteral("Fast Stochastic %K (14): 50.0000"));
    EXPECT_EQ(fast->legend[1].text, QStringLiteral("%D (3): 50.0000"));
    EXPECT_TRUE(slow->legend[0].text.startsWith(QStringLiteral("Slow Stochastic %K (14)")));
    EXPECT_TRUE(fast->yFixed && fast->yMin == 0 && fast->yMax == 100);
}

// A series with no points, a single point or no values draws an empty pane: its scale is marked
// empty. A price that did not move is drawn on a scale around it, its line across the middle.
TEST(PaneScale, AnEmptySeriesGivesAnEmptyPaneAndAFlatOneItsLine) {
    // A flat price needs room made for it: half a percent either side, 0.4 at 80, or a whole point
    // at zero, where a percentage would give nothing. Moving prices get 5% of their range, 0.1 for
    // 80 to 82.
    struct Case {
        const char* name;
        Series close;
        bool empty;
        double below, above; // the scale reaches at least this far
    } cases[] = {
        {"no points", {}, true, 0, 0},
        {"one point", {80}, true, 0, 0},
        {"flat", {80, 80, 80}, false, 80 - 0.4, 80 + 0.4},
        {"flat at zero", {0, 0, 0}, false, -1, 1},
        {"no values", {NV, NV, NV}, true, 0, 0},
        {"rising", {80, 81, 82}, false, 80 - 0.05 * 2, 82 + 0.05 * 2},
    };
    for (const Case& c : cases) {
        CPriceChart chart;
        Series t;
        for (std::size_t i = 0; i < c.close.size(); ++i)
            t.push_back(1767225600.0 + 86400.0 * static_cast<double>(i));
        chart.SetData(t, c.close, c.close, c.close, c.close, {});
        ChartPane* pane = chart.AddPane(484);
        chart.SetMainPane(pane);
        chart.AddLine(pane, c.close, 0x000040, QStringLiteral("Closing Price"));
        const PaneScale scale = ScaleOf(*pane, chart.PointCount());
        EXPECT_EQ(scale.empty, c.empty) << c.name;
        if (!scale.empty) {
            // The 1e-9 lets a bound equal the expected limit despite rounding; a scale that
            // reaches further also passes.
            EXPECT_LT(scale.lo, c.below + 1e-9) << c.name;
            EXPECT_GT(scale.hi, c.above - 1e-9) << c.name;
        }
        const RenderedChart image = RenderChart(chart); // and draws without a fault
        EXPECT_EQ(image.image.size(), QSize(778, 550)) << c.name;
    }
    // RSI over fewer than 15 points: its fixed scale stands, with an empty line and the legend
    // alone.
    CPriceChart few = ChartOf({80, 81, 80.5, 82, 81});
    // RSI (14) needs 14 changes, so 15 closes, and there are five here. The pane is still not
    // empty, because its scale is fixed and does not come from the values.
    ChartPane* rsi = AddIndicatorPane(few, QStringLiteral("RSI"), kIndicatorPaneHeight);
    EXPECT_FALSE(ScaleOf(*rsi, few.PointCount()).empty);
    EXPECT_EQ(rsi->legend.front().text, QStringLiteral("RSI (14)"));
    EXPECT_EQ(RenderChart(few).image.size(), QSize(778, 116 + 1 + 65));
}

TEST(PriceLayers, MainLayerByChartType) {
    struct Case {
        const char* code;
        LayerKind kind;
        const char* legend; // start of the main pane's last legend text
    } cases[] = {
        {"LTP", LayerKind::Line, "Last Trade Price: "},   {"Ask", LayerKind::Line, "Last Ask Price: "},
        {"Bid", LayerKind::Line, "Last Bid Price: "},     {"Close", LayerKind::Line, "Closing Price: "},
        {"InvClose", LayerKind::Line, "Inverse Closing Price: "},
        {"CandleStick", LayerKind::Candlestick, "Op:"},   {"OHLC", LayerKind::Hloc, "Op:"},
    };
    for (const Case& c : cases) {
        CPriceChart chart = ChartOf({10, 11, 12});
        chart.SetMainPane(chart.AddPane(484));
        // Stops the test on failure, since the checks below call back() on the layers and the
        // legend, which is undefined on an empty list.
        ASSERT_TRUE(AddMainLayer(chart, QLatin1String(c.code))) << c.code;
        EXPECT_EQ(chart.MainPane()->layers.back().kind, c.kind) << c.code;
        EXPECT_TRUE(chart.MainPane()->legend.back().text.startsWith(QLatin1String(c.legend))) << c.code;
    }
    CPriceChart none = ChartOf({10, 11});
    none.SetMainPane(none.AddPane(484));
    EXPECT_FALSE(AddMainLayer(none, QStringLiteral("None")));
    EXPECT_TRUE(none.MainPane()->layers.empty());
}

TEST(PriceLayers, UnitsAndTickTimeLabels) {
    struct Case {
        double largest;
        const char* unit;
        double scaled;
    } cases[] = {{999, "", 999}, {1000, "K", 1}, {2500000, "M", 2.5}, {7e9, "B", 7}};
    for (const Case& c : cases) {
        // ScaleToUnit changes the series in place and returns the unit. The largest value picks
        // the divisor, so 1000 becomes 1 with K, while 999 stays as it is.
        Series v{0, NV, c.largest};
        EXPECT_EQ(ScaleToUnit(v), QLatin1String(c.unit)) << c.largest;
        EXPECT_DOUBLE_EQ(v[2], c.scaled);
        // A gap has to come through undivided. The comparison also relies on kNoValue being equal
        // to itself, which a NaN would not be.
        EXPECT_EQ(v[1], NV);
    }
    Series empty{NV};
    EXPECT_EQ(ScaleToUnit(empty), QString());

    // 50 points: a label every 10; 51 points: every 5; 4 points: every point.
    const int counts[] = {50, 51, 4};
    // With 50 points, 0, 10, 20, 30 and 40 get a label, five in all. With 51, the points 0, 5 and
    // so on up to 50 make eleven.
    const std::size_t labels[] = {5, 11, 4};
    for (int i = 0; i < 3; ++i) {
        Series t;
        for (int p = 0; p < counts[i]; ++p)
            t.push_back(1772701200.0 + 60.0 * p); // from 09:00:00
        CPriceChart chart;
        ChartPane* pane = chart.AddPane(484);
        SetTimeStampLabels(pane, t);
        EXPECT_EQ(pane->xLabels.size(), labels[i]) << counts[i];
        EXPECT_EQ(pane->xLabels[0].text, QStringLiteral("09:00:00"));
    }
}

TEST(PriceChartLayers, TrendLayerFitsAStraightLine) {
    double slope = 0, intercept = 0;
    // The position in the series is x, and a gap still takes up its place: 3 is at x = 1, 5 at x =
    // 2 and 9 at x = 4. One value alone fits no line, so the call below returns false.
    ASSERT_TRUE(FitLine({NV, 3, 5, NV, 9}, slope, intercept)); // 2x + 1 with gaps
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 1);
    EXPECT_FALSE(FitLine({NV, 4}, slope, intercept));
    CPriceChart chart = ChartOf({10, 9, 8.5, 7});
    chart.SetMainPane(chart.AddPane(484));
    EXPECT_LT(chart.AddTrendLayer(chart.MainPane(), chart.Close(), 0, 1, QStringLiteral("Trend Line")), 0);
    const ChartLayer& trend = chart.MainPane()->layers.back();
    EXPECT_TRUE(trend.front);
    EXPECT_FALSE(trend.hotSpots);
    // The least-squares slope of 10, 9, 8.5, 7 is -4.75 / 5 = -0.95 a step, so the line falls 3 *
    // 0.95 = 2.85 from the first point to the last.
    EXPECT_NEAR(trend.a[0] - trend.a[3], 3 * 0.95, 1e-9);
    EXPECT_EQ(chart.MainPane()->legend.back().text, QStringLiteral("Trend Line"));
    // Without a name it stays out of the legend; without two values its slope is 0.
    CPriceChart single = ChartOf({10});
    single.SetMainPane(single.AddPane(484));
    EXPECT_EQ(single.AddTrendLayer(single.MainPane(), single.Close(), 0xFFFFFF, 0, QString()), 0);
    EXPECT_TRUE(single.MainPane()->legend.empty());
}

TEST(PriceChartLayers, LinePointsCarryTheLineToolTip) {
    // Held by pointer so that the chart can be destroyed before the tips are read.
    auto chart = std::make_unique<CPriceChart>(ChartOf({80.5, NV, 81.25}));
    chart->SetMainPane(chart->AddPane(484));
    AddMainLayer(*chart, ChartTypes::kClose);
    EXPECT_TRUE(RenderChart(*chart).hotSpots.empty()); // no template: no tips
    // Set after the layer was added and still used, because the template is read when the chart is
    // rendered.
    chart->SetLineToolTip(QStringLiteral("title='USDINR - [{xLabel|mmm d, yyyy}] {value|2}'"));
    const RenderedChart r = RenderChart(*chart);
    // Copied out, since the pane goes with the chart on the next line.
    const QRect plot = chart->MainPane()->plotArea;
    chart.reset(); // a tip is made when it is asked for, after the chart it came from is gone
    ASSERT_EQ(r.hotSpots.size(), 2u); // the point without a value has none
    EXPECT_EQ(r.hotSpots[0].Tip(), QStringLiteral("USDINR - [Jan 1, 2026] 80.50"));
    // The gap at 2 January is skipped without shifting the dates, so the second hot spot belongs
    // to the third bar.
    EXPECT_EQ(r.hotSpots[1].Tip(), QStringLiteral("USDINR - [Jan 3, 2026] 81.25"));
    EXPECT_TRUE(plot.contains(r.hotSpots[1].rect.center()));
}
