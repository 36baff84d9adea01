/*
 * Turns the dialog's indicator choices into drawings on a CPriceChart. An indicator code gets a
 * pane of its own below a given height, while moving averages and the Bollinger band are laid over
 * the prices. The series come from Indicators, ArrayMath or the chart itself; the periods, colours
 * and labels are chosen here.
 */
#include "charts/IndicatorPanes.h"

#include "charts/Indicators.h"

namespace charts {

ChartPane* AddIndicatorPane(CPriceChart& chart, const QString& code, int height) {
    if (code == IndicatorCodes::kRsi) {
        ChartPane* pane = chart.AddPane(height);
        const Series r = chart.ComputeRsi(14);
        chart.AddLine(pane, r, 0x800080, QStringLiteral("RSI (%1)").arg(14));
        chart.AddThreshold(pane, r, 70, 0xFF6666, 30, 0x6666FF);
        // The averaged gains never exceed the averaged absolute changes, so the RSI lies within 0
        // to 100 and the axis takes that whole range.
        pane->yFixed = true;
        pane->yMin = 0;
        pane->yMax = 100;
        return pane;
    }
    if (code == IndicatorCodes::kMacd) {
        ChartPane* pane = chart.AddPane(height);
        // ComputeMacd has its periods built in; the 26, 12 and 9 below are label text and must be
        // changed together with it.
        const Indicators::Macd m = Indicators::ComputeMacd(chart.Close());
        chart.AddLine(pane, m.macd, 0x0000FF, QStringLiteral("MACD (%1, %2)").arg(26).arg(12));
        chart.AddLine(pane, m.signal, 0xFF00FF, QStringLiteral("EXP (%1)").arg(9));
        chart.AddBars(pane, m.divergence, 0x008000, QStringLiteral("Divergence"));
        return pane;
    }
    if (code == IndicatorCodes::kFastStochastic)
        return chart.AddFastStochastic(height, 14, 3, 0x006060, 0x606000);
    if (code == IndicatorCodes::kSlowStochastic)
        return chart.AddSlowStochastic(height, 14, 3, 0x006060, 0x606000);
    return nullptr;
}

void AddMovingAverage(CPriceChart& chart, const QString& typeCode, int period, Colour colour, int pointCount) {
    // With 30 points, period 29 is drawn and period 30 is not.
    if (!chart.MainPane() || period <= 1 || period >= pointCount)
        return;
    // The EMA gives a new value the weight 2 / (period + 1), so period 9 gives 0.2. Another type
    // code draws nothing.
    if (typeCode == QLatin1String("SMA"))
        chart.AddLine(chart.MainPane(), ArrayMath::movAvg(chart.Close(), period), colour,
                      QStringLiteral("SMA (%1)").arg(period));
    else if (typeCode == QLatin1String("EMA"))
        chart.AddLine(chart.MainPane(), ArrayMath::expAvg(chart.Close(), 2.0 / (period + 1)), colour,
                      QStringLiteral("EMA (%1)").arg(period));
    else if (typeCode == QLatin1String("WMA"))
        chart.AddLine(chart.MainPane(), CPriceChart::WeightedMovingAverage(chart.Close(), period), colour,
                      QStringLiteral("WMA (%1)").arg(period));
}

void AddBollingerBand(CPriceChart& chart) {
    const Indicators::Band band = Indicators::Bollinger(chart.Close(), 10, 2);
    chart.AddBand(band.upper, band.lower, 0x9999FF, 0xC06666FF, QStringLiteral("Bollinger (%1, %2)").arg(10).arg(2));
}

} // namespace charts
