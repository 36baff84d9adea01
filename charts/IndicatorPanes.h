#pragma once

// The indicators the Charts dialog adds to a price chart: indicator panes by code, moving
// averages and the Bollinger price band on the main pane. The dialog's own operations of these
// names call these.

#include "charts/PriceChart.h"

namespace charts {

// Indicator codes of the indicator combos.
namespace IndicatorCodes {
inline const QString kRsi = QStringLiteral("RSI");
inline const QString kMacd = QStringLiteral("MACD");
inline const QString kFastStochastic = QStringLiteral("FStoch");
inline const QString kSlowStochastic = QStringLiteral("SStoch");
} // namespace IndicatorCodes

constexpr int kIndicatorPaneHeight = 116;

// Adds the pane of one indicator ("RSI", "MACD", "FStoch", "SStoch"); null for another code.
ChartPane* AddIndicatorPane(CPriceChart& chart, const QString& code, int height);
// A moving average ("SMA", "EMA", "WMA") of the close on the main pane; nothing unless
// 1 < period < pointCount.
void AddMovingAverage(CPriceChart& chart, const QString& typeCode, int period, Colour colour, int pointCount);
// The price band "BB": Bollinger (10, 2) on the main pane.
void AddBollingerBand(CPriceChart& chart);

} // namespace charts
