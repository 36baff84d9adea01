// Building the Charts dialog's chart: points from records, pane heights by indicators, units,
// the open-interest overlay, Day time labels, Fibonacci levels, and a look at Day and Historical
// charts with indicators.

#include "charts/ChartBuild.h"
#include "charts/ChartRenderer.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace charts;
using ChartHistory::HistoricalBar;
using ChartHistory::IntradayTick;

namespace {

// Repeatable bars with prices in units of 1e-7: a wave of up to 1.1 either side of 45, plus a rise
// of 0.04 a day. For i = 1, 37 % 23 = 14, less 11 is 3, so the close is 453400000, or 45.34. Bar 3
// has volume 0 on purpose, for the check on days without trades.
std::vector<HistoricalBar> ChartBuildTestBars(int n) {
    std::vector<HistoricalBar> bars;
    for (int i = 0; i < n; ++i) {
        const int32_t close = 450000000 + int32_t((i * 37 % 23) - 11) * 1000000 + i * 400000;
        bars.push_back({close - 2000000, close, close + 3000000, close - 4000000, 900000000 + i * 86400,
                        i == 3 ? 0 : 1000 + i * 150, 50000 + i * 900});
    }
    return bars;
}

std::vector<IntradayTick> ChartBuildTestTicks(int n) {
    std::vector<IntradayTick> ticks;
    for (int i = 0; i < n; ++i) {
        // The day stamp 899942400 is a whole number of days and 36000 seconds are ten hours, so
        // tick 0 falls at 10:00:00. The first two ticks have no open interest, and each fifth one,
        // from tick 0 on, has a bid volume of 0.
        const int32_t p = 450000000 + int32_t(i % 17 - 8) * 250000 + i * 20000;
        ticks.push_back({899942400 + 36000 + i * 60, p, 10 + i % 7, p - 25000, p + 25000,
                         i < 2 ? 0 : 7000 + i * 3, i % 5 ? 4 : 0, 6});
    }
    return ticks;
}

// The volume, open interest, trend line, Fibonacci and moving average options keep their defaults;
// tests switch on what they need.
ChartOptions ChartBuildTestOptions(bool day, const char* type, const char* ind1, const char* ind2) {
    ChartOptions o;
    o.day = day;
    o.chartType = QString::fromLatin1(type);
    o.indicator1 = QString::fromLatin1(ind1);
    o.indicator2 = QString::fromLatin1(ind2);
    o.priceBand = QStringLiteral("None");
    o.contractTitle = QStringLiteral("FUTCUR USDINR 27JAN2009");
    o.symbol = QStringLiteral("USDINR");
    return o;
}

} // namespace

TEST(ChartBuild, PointsFromRecordsInTheInterval) {
    const auto bars = ChartBuildTestBars(10);
    const ChartPoints p = FillDailyPoints(bars, 0, 10, bars[2].date, bars[6].date);
    ASSERT_EQ(p.Count(), 5); // both ends included
    EXPECT_EQ(p.firstIndex, 2);
    EXPECT_DOUBLE_EQ(p.close[0], bars[2].close * 1e-7);
    // Records count seconds from 1980 and chart time stamps from 1970; the 3652 days between them
    // are 315532800 seconds.
    EXPECT_DOUBLE_EQ(p.timeStamps[0], bars[2].date + 315532800.0) << "exchange wall clock";
    // Point 1 is record 3, because the interval starts at record 2, and record 3 is the bar made
    // with volume 0.
    EXPECT_EQ(p.high[1], kNoValue) << "no volume: no high, low or open";
    EXPECT_DOUBLE_EQ(p.invClose[0], 1 / (bars[2].close * 1e-7));
    EXPECT_EQ(FillDailyPoints(bars, 5, 99, 0, INT32_MAX).Count(), 5) << "end cut to the records";

    const auto ticks = ChartBuildTestTicks(6);
    const ChartPoints d = FillIntradayPoints(ticks, 0, 6, 0, INT32_MAX);
    EXPECT_EQ(d.noOiCount, 2);
    EXPECT_EQ(d.openInterest[0], kNoValue);
    EXPECT_EQ(d.bidPrice[0], kNoValue) << "bid volume 0";
    EXPECT_DOUBLE_EQ(d.askPrice[0], ticks[0].askPrice * 1e-7);
}

TEST(ChartBuild, UnitsByLargestValue) {
    const struct {
        double max;
        int unit;
        const char* text;
    } cases[] = {{999, 0, ""}, {1000, 1, "K"}, {2500000, 2, "M"}, {3e9, 3, "B"}};
    for (const auto& c : cases) {
        // The no-value entry must not take part in the search for the largest value; the cases
        // stand on both sides of the step from 999 to 1000.
        const Series s = {1, c.max, kNoValue};
        EXPECT_EQ(UnitIndex(s), c.unit) << c.max;
        EXPECT_EQ(UnitText(c.unit), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(Scaled({2500000, kNoValue}, 2), (Series{2.5, kNoValue}));
}

TEST(ChartBuild, PaneHeightsByIndicators) {
    const auto bars = ChartBuildTestBars(40);
    const ChartPoints p = FillDailyPoints(bars, 0, 40, 0, INT32_MAX);
    // Each indicator pane takes 116 from the main pane and adds 3 to the total: 484, 368, 252
    // against 550, 553, 556. The last row shows that with chart type "None" the indicators get no
    // pane either.
    const struct {
        const char* type;
        const char* ind1;
        const char* ind2;
        int panes;
        int mainHeight;
        int total;
    } cases[] = {
        {"Close", "None", "None", 1, 484, 550},
        {"Close", "RSI", "None", 2, 368, 553},
        {"CandleStick", "None", "MACD", 2, 368, 553},
        {"OHLC", "RSI", "SStoch", 3, 252, 556},
        {"None", "RSI", "MACD", 1, 484, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.ind1 + c.ind2);
        const BuiltChart b = BuildPriceChart(p, ChartBuildTestOptions(false, c.type, c.ind1, c.ind2));
        ASSERT_EQ(int(b.chart->Panes().size()), c.panes);
        EXPECT_EQ(b.chart->MainPane()->height, c.mainHeight);
        EXPECT_EQ(b.chart->Height(), c.total);
    }
    // No points: the empty pane with the note only.
    const BuiltChart e = BuildPriceChart(ChartPoints{}, ChartBuildTestOptions(true, "LTP", "RSI", "RSI"));
    ASSERT_EQ(e.chart->Panes().size(), 1u);
    ASSERT_EQ(e.chart->Titles().size(), 1u);
    EXPECT_EQ(e.chart->Titles()[0].second, ChartNote());
}

TEST(ChartBuild, DayTimeLabelsEveryStepPoints) {
    // The label count does not grow evenly with the points: 50 points give 5 labels, as one per 10
    // points would, while 51 give 11, as one per 5 would (points 0, 5 and so on to 50).
    for (const auto& [n, labels] : std::vector<std::pair<int, int>>{{50, 5}, {51, 11}, {100, 10}, {4, 4}}) {
        const auto ticks = ChartBuildTestTicks(n);
        const ChartPoints p = FillIntradayPoints(ticks, 0, n, 0, INT32_MAX);
        const BuiltChart b = BuildPriceChart(p, ChartBuildTestOptions(true, "LTP", "RSI", "None"));
        for (const ChartPane& pane : b.chart->Panes()) {
            EXPECT_EQ(int(pane.xLabels.size()), labels) << n;
            ASSERT_FALSE(pane.xLabels.empty());
            EXPECT_EQ(pane.xLabels[0].text, QStringLiteral("10:00:00"));
        }
    }
}

TEST(ChartBuild, OpenInterestOverlay) {
    const auto ticks = ChartBuildTestTicks(30);
    ChartOptions o = ChartBuildTestOptions(true, "LTP", "None", "None");
    o.openInterest = true;
    const BuiltChart b = BuildPriceChart(FillIntradayPoints(ticks, 0, 30, 0, INT32_MAX), o);
    EXPECT_EQ(b.chart->LeftMargin(), 92);
    const ChartPane& main = *b.chart->MainPane();
    EXPECT_EQ(main.overlay.format, QStringLiteral("{value}K"));
    ASSERT_FALSE(main.legend.empty());
    // The last tick's open interest is 7000 + 29 x 3 = 7087, shown in thousands as the overlay's
    // unit is K.
    EXPECT_EQ(main.legend.back().text, QStringLiteral("Open Interest: 7.0870K"));

    // Every Day point without open interest: no overlay, margin 40.
    auto none = ticks;
    // Works on a copy of the ticks; the same options with open interest still asked for must then
    // lay out the chart as if it were not.
    for (auto& t : none) t.openInterest = 0;
    const BuiltChart n = BuildPriceChart(FillIntradayPoints(none, 0, 30, 0, INT32_MAX), o);
    EXPECT_EQ(n.chart->LeftMargin(), 40);
    EXPECT_TRUE(n.chart->MainPane()->overlay.values.empty());
}

TEST(ChartBuild, FibonacciLevelsByTrendDirection) {
    CPriceChart c;
    // The levels go onto the main pane, so one has to be set before they are added.
    c.SetMainPane(c.AddPane(200));
    AddFibonacciRetracement(c, {1, 2, 3, 5}, true, 2);
    ASSERT_EQ(c.MainPane()->marks.size(), 7u);
    EXPECT_EQ(c.MainPane()->marks.front().value, 5);
    EXPECT_EQ(c.MainPane()->marks.front().label, QStringLiteral("0.0% - 5.00"));
    // The values run from 1 to 5 and rise, so 0% sits at the high and levels count down from it: 5
    // - 0.764 x 4 = 1.944, shown with two decimals.
    EXPECT_EQ(c.MainPane()->marks[5].label, QStringLiteral("76.4% - 1.94"));
    EXPECT_EQ(c.MainPane()->marks.back().value, 1);
    EXPECT_EQ(c.MainPane()->legend.back().text, QStringLiteral("Fibo-Retracement"));
    CPriceChart flat;
    flat.SetMainPane(flat.AddPane(200));
    AddFibonacciRetracement(flat, {3, 3, 3}, true, 2);
    // With no range between high and low the levels would all coincide, so none are added.
    EXPECT_TRUE(flat.MainPane()->marks.empty());
}

TEST(ChartBuild, GrabsOfDayAndHistoricalCharts) {
    const auto bars = ChartBuildTestBars(120);
    ChartOptions h = ChartBuildTestOptions(false, "CandleStick", "RSI", "MACD");
    h.volumeBars = h.openInterest = h.trendLine = h.fibonacci = true;
    h.movingAverages[0] = {true, QStringLiteral("SMA"), 10};
    h.priceDecimals = 4;
    const BuiltChart hb = BuildPriceChart(FillDailyPoints(bars, 0, 120, 0, INT32_MAX), h);
    const RenderedChart hr = RenderChart(*hb.chart);
    // Two indicator panes give the same 556 as in the pane height cases; the overlays drawn on the
    // main pane do not add to it.
    EXPECT_EQ(hr.image.height(), 556);
    SaveGrab(hr.image, "build_hist.png");

    const auto ticks = ChartBuildTestTicks(200);
    ChartOptions d = ChartBuildTestOptions(true, "LTP", "RSI", "None");
    d.volumeBars = d.openInterest = true;
    d.priceBand = QStringLiteral("BB");
    const BuiltChart db = BuildPriceChart(FillIntradayPoints(ticks, 0, 200, 0, INT32_MAX), d);
    SaveGrab(RenderChart(*db.chart).image, "build_day.png");
}
