#pragma once

// The main price layer by chart type, the volume units and the tick-time labels the chart
// builders put on a price chart.

#include "charts/PriceChart.h"

namespace charts {

// Chart type codes of the Chart Type combo.
namespace ChartTypes {
inline const QString kLastTradePrice = QStringLiteral("LTP");
inline const QString kAsk = QStringLiteral("Ask");
inline const QString kBid = QStringLiteral("Bid");
inline const QString kClose = QStringLiteral("Close");
inline const QString kInverseClose = QStringLiteral("InvClose");
inline const QString kCandleStick = QStringLiteral("CandleStick");
inline const QString kOhlc = QStringLiteral("OHLC");
} // namespace ChartTypes

// Draws the chart's data on the main pane as the chart type asks: a line of the close for the
// price types, candlesticks or high-low-open-close bars with their legend. False for a code
// that draws nothing ("None").
bool AddMainLayer(CPriceChart& chart, const QString& chartType);

// Divides a series by the largest power of 1000 (up to 1000^3) not above its largest value and
// gives the unit text of that power: "", "K", "M" or "B".
QString ScaleToUnit(Series& values);

// Tick-time labels "{value|hh:nn:ss}" every s points (s = points / 5 up to 50 points, else
// points / 10; every point when that is 0), no minor marks; they replace the pane's date labels.
void SetTimeStampLabels(ChartPane* pane, const Series& timeStamps);

} // namespace charts
