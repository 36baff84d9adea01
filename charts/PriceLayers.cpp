/*
 * Adds the price layer for a chart type code to a chart's main pane, and prepares volume figures
 * and time labels for such a chart. ScaleToUnit changes the series in place, so its returned unit
 * must go with the scaled values.
 */
#include "charts/PriceLayers.h"

#include "charts/LabelFormat.h"

#include <cmath>

namespace charts {

namespace {
constexpr Colour kPriceLineColour = 0x000040;
}

bool AddMainLayer(CPriceChart& chart, const QString& chartType) {
    ChartPane* main = chart.MainPane();
    if (!main)
        return false;
    // Every code in this table draws the close just as the chart holds it; only the legend name
    // differs.
    static const std::pair<const QString*, const char*> lines[] = {
        {&ChartTypes::kLastTradePrice, "Last Trade Price"}, {&ChartTypes::kAsk, "Last Ask Price"},
        {&ChartTypes::kBid, "Last Bid Price"},              {&ChartTypes::kClose, "Closing Price"},
        {&ChartTypes::kInverseClose, "Inverse Closing Price"}};
    for (const auto& [code, name] : lines) {
        if (chartType == *code) {
            chart.AddLine(main, chart.Close(), kPriceLineColour, QLatin1String(name));
            return true;
        }
    }
    if (chartType == ChartTypes::kCandleStick) {
        chart.AddOhlcLegend(0x33FF33, 0xFF3333, true);
        chart.AddCandleStick(0x33FF33, 0xFF3333);
        return true;
    }
    if (chartType == ChartTypes::kOhlc) {
        chart.AddOhlcLegend(0x008000, 0x800000, false);
        chart.AddHloc(0x008000, 0x800000);
        return true;
    }
    return false;
}

QString ScaleToUnit(Series& values) {
    double lo = 0, hi = 0;
    if (!ArrayMath::Range(values, lo, hi))
        return QString();
    static const char* const units[] = {"", "K", "M", "B"};
    int f = 3;
    // A highest value of 2,500,000 passes over 1000^3 and stops at f = 2, giving 2.5 and "M"; 999
    // ends at f = 0 and stays unscaled.
    while (f > 0 && std::pow(1000.0, f) > hi)
        --f;
    if (f > 0)
        values = ArrayMath::mul(std::move(values), 1.0 / std::pow(1000.0, f));
    return QLatin1String(units[f]);
}

void SetTimeStampLabels(ChartPane* pane, const Series& timeStamps) {
    const int n = static_cast<int>(timeStamps.size());
    // 30 points give a step of 6 and five labels, 120 a step of 12 and ten. A step of 0 would keep
    // the loop below from ending.
    int step = n <= 50 ? n / 5 : n / 10;
    if (step < 1)
        step = 1; // fewer than five points: each has its label
    pane->xLabels.clear();
    for (int i = 0; i < n; i += step)
        pane->xLabels.push_back({i, LabelFormat::Fill(QStringLiteral("{value|hh:nn:ss}"), timeStamps[i]), false, false});
}

} // namespace charts
