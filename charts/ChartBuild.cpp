/*
 * Copies history records into parallel point arrays and assembles a price chart from them. One of
 * the two fill functions selects and converts the records, then BuildPriceChart picks the series
 * for the chart type and adds panes, lines, bars and marks to a new CPriceChart. The order
 * matters: the data goes in before the layers, and the main pane is set before the Fibonacci
 * levels look it up. No state is kept between calls, and the caller owns the chart returned.
 */
#include "charts/ChartBuild.h"

#include "charts/IndicatorPanes.h"
#include "charts/LabelFormat.h"
#include "services/ExchangeTime.h"

#include <cmath>

namespace charts {

namespace {

// Record prices are whole numbers of 1e-7: 12345000 stands for 1.2345.
constexpr double kChartBuildPriceScale = 1e-7;

double ChartBuildPrice(int32_t v) {
    return v * kChartBuildPriceScale;
}

double ChartBuildOrNone(bool has, double v) {
    return has ? v : kNoValue;
}

// Spreads time labels over the pane by whole steps: 50 points give step 10 and 5 labels, 51 points
// give step 5 and 11 labels.
void ChartBuildAddTimeLabels(ChartPane* pane, const Series& timeStamps) {
    const int n = int(timeStamps.size());
    const int step = n <= 50 ? n / 5 : n / 10;
    pane->xLabels.clear();
    // A step of 0 has to leave here, as the loop below would never advance.
    if (step <= 0) { // fewer than five points: one label each
        for (int i = 0; i < n; ++i) pane->xLabels.push_back({i, LabelFormat::Date(timeStamps[std::size_t(i)], QStringLiteral("hh:nn:ss")), false, false});
        return;
    }
    for (int i = 0; i < n; i += step)
        pane->xLabels.push_back({i, LabelFormat::Date(timeStamps[std::size_t(i)], QStringLiteral("hh:nn:ss")), false, false});
}

} // namespace

double HostToChartTime(int64_t hostTime) {
    return double(hostTime + ExchangeTime::kHostEpochUnix + ExchangeTime::kZoneOffset);
}

// Each record kept adds one entry to every array filled here, so one index means the same tick in
// all of them; Count() relies on this.
ChartPoints FillIntradayPoints(const std::vector<ChartHistory::IntradayTick>& records, int start, int end,
                               int64_t from, int64_t to) {
    ChartPoints p;
    // With the clamp of start below, a range reaching past the records is cut to them and an empty
    // or reversed one gives no points.
    end = std::min(end, int(records.size()));
    for (int i = std::max(0, start); i < end; ++i) {
        const ChartHistory::IntradayTick& t = records[std::size_t(i)];
        // Records outside the times are skipped without ending the loop, so the records need not
        // be sorted by time.
        if (t.time < from || t.time > to) continue;
        if (p.firstIndex < 0) p.firstIndex = i;
        p.close.push_back(ChartBuildPrice(t.lastPrice));
        p.timeStamps.push_back(HostToChartTime(t.time));
        p.volume.push_back(t.lastVolume);
        // A zero volume means there is no quote on that side, so its price becomes a gap and does
        // not pull the scale or the line to a meaningless level.
        p.askPrice.push_back(ChartBuildOrNone(t.askVolume != 0, ChartBuildPrice(t.askPrice)));
        p.bidPrice.push_back(ChartBuildOrNone(t.bidVolume != 0, ChartBuildPrice(t.bidPrice)));
        p.openInterest.push_back(ChartBuildOrNone(t.openInterest != 0, t.openInterest));
        // BuildPriceChart compares this with the number of points to see whether there is any open
        // interest to show.
        if (t.openInterest == 0) ++p.noOiCount;
        p.bidVolume.push_back(ChartBuildOrNone(t.bidVolume != 0, t.bidVolume));
        p.askVolume.push_back(ChartBuildOrNone(t.askVolume != 0, t.askVolume));
    }
    return p;
}

// Leaves the ask and bid arrays empty and noOiCount at 0, so those must not be read for a
// Historical chart.
ChartPoints FillDailyPoints(const std::vector<ChartHistory::HistoricalBar>& records, int start, int end,
                            int64_t from, int64_t to) {
    ChartPoints p;
    end = std::min(end, int(records.size()));
    for (int i = std::max(0, start); i < end; ++i) {
        const ChartHistory::HistoricalBar& b = records[std::size_t(i)];
        if (b.date < from || b.date > to) continue;
        if (p.firstIndex < 0) p.firstIndex = i;
        // A day without trades keeps its close, so a line of closes runs on, but has no open, high
        // or low.
        const bool traded = b.volume != 0;
        const double close = ChartBuildPrice(b.close);
        p.close.push_back(close);
        p.timeStamps.push_back(HostToChartTime(b.date));
        p.volume.push_back(b.volume);
        p.openInterest.push_back(b.openInterest);
        p.high.push_back(ChartBuildOrNone(traded, ChartBuildPrice(b.high)));
        p.low.push_back(ChartBuildOrNone(traded, ChartBuildPrice(b.low)));
        p.open.push_back(ChartBuildOrNone(traded, ChartBuildPrice(b.open)));
        // A close of 0.8 gives 1.25; a zero close has no inverse and becomes a gap.
        p.invClose.push_back(close != 0 ? 1 / close : kNoValue);
    }
    return p;
}

// Takes the highest power of 1000 not above the maximum: 2,500,000 gives 2, exactly 1000 gives 1,
// and 999 gives 0. The minimum plays no part, so a series with no positive values gives 0.
int UnitIndex(const Series& values) {
    double lo = 0, hi = 0;
    if (!ArrayMath::Range(values, lo, hi)) return 0;
    for (int f = 3; f >= 1; --f)
        if (std::pow(1000.0, f) <= hi) return f;
    return 0;
}

QString UnitText(int index) {
    static const char* const units[] = {"", "K", "M", "B"};
    return QString::fromLatin1(units[std::clamp(index, 0, 3)]);
}

// With index 2, 2,500,000 becomes 2.5. The marker is left out of the division, since a smaller
// number would pass as a value.
Series Scaled(const Series& values, int index) {
    const double d = std::pow(1000.0, index);
    Series out = values;
    for (double& v : out)
        if (IsValue(v)) v /= d;
    return out;
}

// The leading font tag makes the renderer use this font; a title without markup is drawn bold at
// 10 points.
QString ChartNote() {
    return QStringLiteral("<*font=Arial,size=8*>Prices from KDS");
}

// The {value} field stays in the text and is filled for each point when its tip is asked for.
// Decimals outside 1 to 7 give 2.
QString FormatLayerTitle(const CPriceChart& chart, const QString& symbol, int decimals) {
    const int d = decimals >= 1 && decimals <= 7 ? decimals : 2;
    return QStringLiteral("title='%1 - %2 {value|%3}'").arg(symbol, chart.ToolTipDateFormat()).arg(d);
}

// Levels run from the end of the move back towards its start. With values from 1 to 2, the 38.2%
// level is 1.618 for an upward move and 1.382 for a downward one. Needs the main pane to be set,
// else it adds nothing.
void AddFibonacciRetracement(CPriceChart& chart, const Series& values, bool upward, int decimals) {
    double lo = 0, hi = 0;
    ChartPane* pane = chart.MainPane();
    if (!pane || !ArrayMath::Range(values, lo, hi) || lo == hi) return;
    const double d = hi - lo;
    const int shown = std::clamp(decimals, 1, 7);
    for (const double f : {0.0, 0.236, 0.382, 0.5, 0.618, 0.764, 1.0}) {
        LevelMark m;
        m.value = upward ? hi - f * d : lo + f * d;
        m.colour = 0xFA0000;
        m.dashed = true;
        m.textColour = 0x004000;
        // A non-zero alignment makes the renderer write the label inside the plot area above its
        // line, not in a box on the y axis.
        m.labelAlignment = Qt::AlignTop | Qt::AlignLeft;
        m.label = QStringLiteral("%1% - %2").arg(f * 100, 0, 'f', 1).arg(m.value, 0, 'f', shown);
        chart.AddMark(pane, m);
    }
    chart.AddLegendKey(pane, QStringLiteral("Fibo-Retracement"), 0xFA0000);
}

BuiltChart BuildPriceChart(const ChartPoints& points, const ChartOptions& o) {
    BuiltChart out;
    out.chart = std::make_unique<CPriceChart>(kChartWidth);
    CPriceChart& c = *out.chart;
    c.SetBackground(0xADC8FA, 0x000001, 1);
    c.SetBorder(0x000000);
    c.SetPlotAreaBackground(0xFFFFF0);
    c.SetGridColour(0xDDDDDD);
    c.AddTitle(Qt::AlignBottom | Qt::AlignRight, ChartNote());

    const int n = points.Count();
    // This early return leaves fibUpward at its default of true.
    if (n == 0 || o.chartType == QLatin1String("None")) {
        ChartPane* pane = c.AddPaneNoDateLabels(kMainHeightNoIndicator);
        c.SetMainPane(pane);
        pane->yTopMargin = 28;
        pane->linearScale = true;
        return out;
    }
    // The inverse close is filled for Historical points only, so a Day chart never selects it.
    const bool inverse = !o.day && o.chartType == QLatin1String("InvClose");
    const int decimals = inverse ? 7 : o.priceDecimals;
    c.SetDecimals(decimals);
    const bool ind1 = o.indicator1 != QLatin1String("None") && !o.indicator1.isEmpty();
    const bool ind2 = o.indicator2 != QLatin1String("None") && !o.indicator2.isEmpty();
    // Each indicator takes 116 pixels from the price pane: 484, 368, 252.
    const int mainHeight = ind1 && ind2 ? kMainHeightTwoIndicators
                           : ind1 || ind2 ? kMainHeightOneIndicator
                                          : kMainHeightNoIndicator;
    // Day points that all lack open interest hide it even when asked for; the wider left margin is
    // then not needed for its axis.
    const bool showOi = o.openInterest && (!o.day || points.noOiCount != n);
    c.SetLeftMargin(showOi ? 92 : 40);

    // The price series of the chart type.
    const Series* close = &points.close;
    // Price and volume are switched together below, so that the bars of an Ask or Bid chart belong
    // to the price drawn. The pointers refer into points and are used only during this call.
    const Series* volume = &points.volume;
    if (o.day && o.chartType == QLatin1String("Ask")) {
        close = &points.askPrice;
        volume = &points.askVolume;
    } else if (o.day && o.chartType == QLatin1String("Bid")) {
        close = &points.bidPrice;
        volume = &points.bidVolume;
    } else if (inverse) {
        close = &points.invClose;
    }
    const int unit = UnitIndex(*volume);
    // Day points have no open, high or low arrays; this stands in for them at the same length as
    // the close.
    const Series empty(std::size_t(n), kNoValue);
    // The volumes are already divided here, so the unit text set next must come from the same
    // index: 2,500,000 is stored as 2.5 with "M".
    c.SetData(points.timeStamps, o.day ? empty : points.high, o.day ? empty : points.low,
              o.day ? empty : points.open, *close, Scaled(*volume, unit));
    c.SetVolumeUnit(UnitText(unit));

    // The first indicator is added before the price pane and the second after everything else,
    // which places them on either side of it.
    if (ind1) {
        ChartPane* upper = AddIndicatorPane(c, o.indicator1, kIndicatorPaneHeight);
        if (upper && o.day) ChartBuildAddTimeLabels(upper, points.timeStamps);
    }
    ChartPane* main = o.day ? c.AddPaneNoDateLabels(mainHeight) : c.AddPane(mainHeight);
    c.SetMainPane(main);
    // The renderer keeps the scale out of these top 28 pixels, so the values are drawn below them.
    main->yTopMargin = 28;
    main->linearScale = true;
    c.AddTitle(Qt::AlignBottom | Qt::AlignHCenter, o.contractTitle);
    if (o.day) ChartBuildAddTimeLabels(main, points.timeStamps);

    const QString& type = o.chartType;
    if (type == QLatin1String("CandleStick")) {
        c.AddOhlcLegend(0x33FF33, 0xFF3333, true);
        c.AddCandleStick(0x33FF33, 0xFF3333);
    } else if (type == QLatin1String("OHLC")) {
        c.AddOhlcLegend(0x008000, 0x800000, false);
        c.AddHloc(0x008000, 0x800000);
    } else {
        static const std::pair<const char*, const char*> names[] = {
            {"LTP", "Last Trade Price"}, {"Ask", "Last Ask Price"}, {"Bid", "Last Bid Price"},
            {"Close", "Closing Price"}, {"InvClose", "Inverse Closing Price"}};
        // A type not in the table gets no price line, while the other layers are still added.
        for (const auto& [code, name] : names)
            if (type == QLatin1String(code)) c.AddLine(main, *close, 0x000040, QString::fromLatin1(name));
    }
    static const Colour maColours[] = {0x663300, 0x9900FF, 0xFF4420};
    // Colours go by slot, so switching one average off does not change the colours of the others.
    for (int i = 0; i < 3; ++i)
        if (o.movingAverages[i].on)
            AddMovingAverage(c, o.movingAverages[i].type, o.movingAverages[i].period, maColours[i], n);
    if (o.priceBand == QLatin1String("BB")) AddBollingerBand(c);
    if (o.volumeBars) {
        const QString title = !o.day ? QStringLiteral("Last Day Volume")
                              : type == QLatin1String("Ask") ? QStringLiteral("Last Ask Volume")
                              : type == QLatin1String("Bid") ? QStringLiteral("Last Bid Volume")
                                                             : QStringLiteral("Last Trade Volume");
        c.AddVolumeBars(main, 100, 0x99FF99, 0xFF9999, 0xC0C0C0, title);
    }
    if (showOi) {
        // Open interest has a unit of its own, apart from the volume's, and is drawn on the
        // overlay's separate scale.
        const int oiUnit = UnitIndex(points.openInterest);
        const Series oi = Scaled(points.openInterest, oiUnit);
        // The decimals grow with the unit so that the legend keeps the detail lost by scaling:
        // 1,234,567 has unit 2 and shows as 1.234567. UnitIndex gives 0 to 3, which matches the
        // four entries.
        static const char* const formats[] = {"{value}", "{value|4}", "{value|6}", "{value|8}"};
        // An index of -1 leaves the number in the legend empty, and the series is not read.
        const int last = ArrayMath::LastValueIndex(oi);
        const QString v = last < 0 ? QString()
                                   : LabelFormat::Fill(QString::fromLatin1(formats[oiUnit]), oi[std::size_t(last)]);
        main->overlay.values = oi;
        main->overlay.format = QStringLiteral("{value}%1").arg(UnitText(oiUnit));
        c.AddLegendKey(main, QStringLiteral("Open Interest: %1%2").arg(v, UnitText(oiUnit)), 0x000000);
    }
    // The Fibonacci levels need the slope even when no trend line is wanted; the layer is then
    // added with width 0, which the renderer does not draw.
    if (o.trendLine || o.fibonacci) {
        const double slope = o.trendLine
                                 ? c.AddTrendLayer(main, *close, 0x000000, 1, QStringLiteral("Trend Line"))
                                 : c.AddTrendLayer(main, *close, 0xFFFFFF, 0, QString());
        // A level trend counts as upward.
        out.fibUpward = slope >= 0;
        if (o.fibonacci) AddFibonacciRetracement(c, *close, out.fibUpward, decimals);
    }
    if (ind2) AddIndicatorPane(c, o.indicator2, kIndicatorPaneHeight);
    // The renderer reads this template when it draws, so setting it after the lines still gives
    // them their tips.
    c.SetLineToolTip(FormatLayerTitle(c, o.symbol, decimals));
    return out;
}

} // namespace charts
