#pragma once

// Charts as the chart builders make them, over a fixed made-up price history, for the image
// tests and the benchmark.

#include "charts/IndicatorPanes.h"
#include "charts/PriceChart.h"
#include "charts/PriceLayers.h"

#include <QDateTime>

#include <cmath>

namespace samplecharts {

struct Bars {
    charts::Series time, high, low, open, close, volume;
};

// n daily bars from 2 Jan 2026 (weekends left out), a walk about 82 with a fixed seed.
inline Bars MakeBars(int n) {
    Bars b;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
    };
    QDate day(2026, 1, 2);
    double close = 82.0;
    for (int i = 0; i < n; ++i) {
        while (day.dayOfWeek() > 5)
            day = day.addDays(1);
        const double open = close + (next() - 0.5) * 0.2;
        close = open + (next() - 0.48) * 0.5 + 0.3 * std::sin(i / 9.0) * 0.2;
        b.time.push_back(static_cast<double>(QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
        b.open.push_back(open);
        b.close.push_back(close);
        b.high.push_back(std::max(open, close) + next() * 0.15);
        b.low.push_back(std::min(open, close) - next() * 0.15);
        b.volume.push_back(std::round(800 + next() * 2400)); // thousands
        day = day.addDays(1);
    }
    return b;
}

// The settings every builder gives the chart.
inline void Dress(charts::CPriceChart& chart, int decimals) {
    chart.SetBackground(0xADC8FA, 0x000001, 1);
    chart.SetBorder(0x000000);
    chart.SetPlotAreaBackground(0xFFFFF0);
    chart.SetGridColour(0xDDDDDD);
    chart.SetDecimals(decimals);
}

// A historical candlestick chart with volume bars; indicators above and below when given.
inline void Candles(charts::CPriceChart& chart, const Bars& b, const QString& upper = {}, const QString& lower = {}) {
    using namespace charts;
    Dress(chart, 4);
    chart.SetData(b.time, b.high, b.low, b.open, b.close, b.volume);
    chart.SetVolumeUnit(QStringLiteral("K"));
    const int main = upper.isEmpty() && lower.isEmpty() ? 484 : upper.isEmpty() || lower.isEmpty() ? 368 : 252;
    if (!upper.isEmpty())
        AddIndicatorPane(chart, upper, kIndicatorPaneHeight);
    chart.SetMainPane(chart.AddPane(main));
    chart.MainPane()->yTopMargin = 28;
    chart.AddTitle(Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("FUTCUR USDINR 29JAN2026"));
    AddMainLayer(chart, ChartTypes::kCandleStick);
    chart.AddVolumeBars(chart.MainPane(), 100, 0x99FF99, 0xFF9999, 0xC0C0C0, QStringLiteral("Last Day Volume"));
    if (!lower.isEmpty())
        AddIndicatorPane(chart, lower, kIndicatorPaneHeight);
}

// A historical closing-price line with RSI above and MACD below, a moving average and the
// Bollinger band.
inline void LineRsiMacd(charts::CPriceChart& chart, const Bars& b) {
    using namespace charts;
    Dress(chart, 4);
    chart.SetData(b.time, b.high, b.low, b.open, b.close, b.volume);
    AddIndicatorPane(chart, IndicatorCodes::kRsi, kIndicatorPaneHeight);
    chart.SetMainPane(chart.AddPane(252));
    chart.MainPane()->yTopMargin = 28;
    chart.AddTitle(Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("FUTCUR USDINR 29JAN2026"));
    AddMainLayer(chart, ChartTypes::kClose);
    AddMovingAverage(chart, QStringLiteral("SMA"), 20, 0x663300, static_cast<int>(b.close.size()));
    AddBollingerBand(chart);
    AddIndicatorPane(chart, IndicatorCodes::kMacd, kIndicatorPaneHeight);
}

} // namespace samplecharts
