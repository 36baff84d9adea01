#pragma once

// Building the Charts dialog's price chart: the records of a reply turned into point arrays for
// the plotted interval and window, and the stacked chart drawn from those points by the options
// of the dialog. Plain data in, a CPriceChart out: the dialog only hands the result to its
// viewer.

#include "charts/PriceChart.h"
#include "protocol/ChartHistory.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace charts {

// Host time (seconds since 1980-01-01, exchange local time) to chart time, which the chart layer
// shows as it stands (as a UTC wall clock): the exchange's own wall clock, whatever the machine's
// zone.
double HostToChartTime(int64_t hostTime);

// The point arrays of one fill. Day fills close, time stamps, volume, open interest, ask and bid
// prices and volumes; Historical close, time stamps, volume, open interest, high, low, open and
// the inverse close.
struct ChartPoints {
    Series close, timeStamps, volume, openInterest;
    Series askPrice, bidPrice, bidVolume, askVolume;
    Series high, low, open, invClose;
    int noOiCount = 0;   // Day points without open interest
    int firstIndex = -1; // record index of the first point taken
    int Count() const { return int(close.size()); }
};

// The records with index in [start, end) whose time lies within [from, to] (host times, both
// ends included), as points.
ChartPoints FillIntradayPoints(const std::vector<ChartHistory::IntradayTick>& records, int start, int end,
                               int64_t from, int64_t to);
ChartPoints FillDailyPoints(const std::vector<ChartHistory::HistoricalBar>& records, int start, int end,
                            int64_t from, int64_t to);

// The unit of a series for its largest value: 0 (none), 1 "K", 2 "M" or 3 "B".
int UnitIndex(const Series& values);
QString UnitText(int index);
// The series divided by 1000^index (no value kept).
Series Scaled(const Series& values, int index);

struct MovingAverageOption {
    bool on = false;
    QString type = QStringLiteral("SMA");
    int period = 0;
};

// The options of one drawing, as the dialog's controls stand.
struct ChartOptions {
    bool day = true;
    QString chartType;            // code of the Chart Type combo
    QString indicator1, indicator2; // codes; "None" for none
    QString priceBand;            // "BB" or "None"
    bool volumeBars = false, openInterest = false, trendLine = false, fibonacci = false;
    MovingAverageOption movingAverages[3];
    int priceDecimals = 4;
    QString contractTitle;
    QString symbol;
};

constexpr int kChartWidth = 778;
constexpr int kMainHeightNoIndicator = 484;
constexpr int kMainHeightOneIndicator = 368;
constexpr int kMainHeightTwoIndicators = 252;
// The fixed note at the right of the title band.
QString ChartNote();

// What a drawing gave besides its chart: the slope direction of the trend line.
struct BuiltChart {
    std::unique_ptr<CPriceChart> chart;
    bool fibUpward = true;
};

// The chart of the points by the options: the empty 484-pixel pane with the note alone when
// there are no points or the chart type is "None".
BuiltChart BuildPriceChart(const ChartPoints& points, const ChartOptions& options);

// The Fibonacci levels over the values on the price pane (nothing for a flat series).
void AddFibonacciRetracement(CPriceChart& chart, const Series& values, bool upward, int decimals);

// The line tool-tip template of the symbol by the decimals of the drawing.
QString FormatLayerTitle(const CPriceChart& chart, const QString& symbol, int decimals);

} // namespace charts
