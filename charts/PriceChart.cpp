/*
 * Turns price series and indicators into panes of layers, legend entries and level marks, kept as
 * plain data to be drawn later. SetData copies the series, the AddPane calls stack panes
 * downwards, and the other Add calls mostly put layers and legend texts on a pane. Order matters:
 * set the left margin and the data before the first pane, whose plot width and date labels come
 * from them, and the decimals and volume unit before the layers, whose texts are formatted as they
 * are added. The band, OHLC legend, candles and HLOC bars do nothing until SetMainPane has named a
 * pane.
 */
#include "charts/PriceChart.h"

#include "charts/Indicators.h"
#include "charts/LabelFormat.h"

namespace charts {

CPriceChart::CPriceChart(int width) : m_width(width) {}

void CPriceChart::SetBackground(Colour colour, Colour edge, int raised) {
    m_background = colour;
    m_edge = edge;
    m_raised = raised;
}

void CPriceChart::SetData(const Series& timeStamps, const Series& high, const Series& low, const Series& open,
                          const Series& close, const Series& volume) {
    m_timeStamps = timeStamps;
    m_high = high;
    m_low = low;
    m_open = open;
    m_close = close;
    m_volume = volume;
}

void CPriceChart::AddTitle(Qt::Alignment alignment, const QString& text) { m_titles.emplace_back(alignment, text); }

ChartPane* CPriceChart::AddPane(int height) { return NewPane(height, true); }
ChartPane* CPriceChart::AddPaneNoDateLabels(int height) { return NewPane(height, false); }

// Places a pane under the last one, with m_totalHeight as the running bottom of the stack and one
// pixel added to each height. Heights 200 and then 80 put the first pane at 0 with a total of 201,
// and the second at 203 with a total of 284. dateLabels counts for the first pane alone.
ChartPane* CPriceChart::NewPane(int height, bool dateLabels) {
    const bool first = m_panes.empty();
    ChartPane pane;
    if (first) {
        pane.top = 0;
        m_totalHeight += height + 1;
        if (dateLabels)
            pane.xLabels = ChooseDateLabels(m_timeStamps, PlotWidth()).labels;
    } else {
        ChartPane& above = m_panes.back();
        above.xLabelsVisible = false;
        // This is a copy, so labels replaced later on the pane above do not reach this one.
        pane.xLabels = above.xLabels; // the x axis set-up is shared down the stack
        pane.top = m_totalHeight + kPaneGap;
        m_totalHeight += height + 1 + kPaneGap;
    }
    pane.height = height;
    // pane.top leaves out the top margin of the stack, so it is added here: a pane at 203 has its
    // plot area at 233.
    pane.plotArea = QRect(m_leftMargin, pane.top + kTopMargin, PlotWidth(), height);
    if (height < 100)
        pane.yTickSpacing = 15;
    m_panes.push_back(std::move(pane));
    return &m_panes.back();
}

QString CPriceChart::ValueFormat() const {
    // Decimals outside 1 to 7, 0 among them, give four places, just as 4 does.
    switch (m_decimals) {
    case 1: case 2: case 3: case 5: case 6: case 7:
        return QStringLiteral("{value|%1}").arg(m_decimals);
    default:
        return QStringLiteral("{value|4}");
    }
}

QString CPriceChart::LegendText(const QString& name, const Series& values) const {
    const int last = ArrayMath::LastValueIndex(values);
    if (last < 0 || name.isEmpty())
        return name;
    // The two-string arg fills both places in one pass, so a name that itself holds "%2" stays
    // intact.
    return QStringLiteral("%1: %2").arg(name, LabelFormat::Fill(ValueFormat(), values[last]));
}

void CPriceChart::AddLine(ChartPane* pane, const Series& values, Colour colour, const QString& name) {
    ChartLayer layer;
    layer.kind = LayerKind::Line;
    layer.a = values;
    layer.colour = colour;
    pane->layers.push_back(std::move(layer));
    pane->legend.push_back({LegendText(name, values), colour});
}

void CPriceChart::AddBand(const Series& upper, const Series& lower, Colour lineColour, Colour fillColour,
                          const QString& name) {
    if (!m_mainPane)
        return;
    QString legend = name;
    // Looks backwards for the last point where both edges have a value, so the two legend numbers
    // belong to the same point. The cast to int comes before the subtraction: an empty series then
    // starts at -1 and skips the loop, where an unsigned size would wrap round.
    for (int i = static_cast<int>(std::min(upper.size(), lower.size())) - 1; i >= 0; --i) {
        if (IsValue(upper[i]) && IsValue(lower[i])) {
            legend = QStringLiteral("%1: %2 - %3").arg(name, LabelFormat::Fill(ValueFormat(), lower[i]),
                                                       LabelFormat::Fill(ValueFormat(), upper[i]));
            break;
        }
    }
    // Both colours are the same, so the area is filled whichever edge is the higher. The fill is
    // added before the two edge lines to lie under them, and the three layers share one legend
    // entry.
    ChartLayer fill;
    fill.kind = LayerKind::InterLine;
    fill.a = upper;
    fill.b = lower;
    fill.colour = fillColour;
    fill.colour2 = fillColour;
    m_mainPane->layers.push_back(fill);
    ChartLayer up;
    up.a = upper;
    up.colour = lineColour;
    m_mainPane->layers.push_back(up);
    ChartLayer low;
    low.a = lower;
    low.colour = lineColour;
    m_mainPane->layers.push_back(low);
    m_mainPane->legend.push_back({legend, lineColour});
}

void CPriceChart::AddBars(ChartPane* pane, const Series& values, Colour colour, const QString& name) {
    ChartLayer layer;
    layer.kind = LayerKind::Bars;
    layer.a = values;
    layer.colour = colour;
    layer.edge = kTransparent;
    pane->layers.push_back(std::move(layer));
    pane->legend.push_back({LegendText(name, values), colour});
}

void CPriceChart::AddLevelMark(ChartPane* pane, double value, Colour colour) {
    pane->marks.push_back({value, colour, LabelFormat::Number(value, kGeneralFormat)});
}

// Marks two levels and fills the areas where the line passes beyond them. Call it straight after
// adding the line, because the fills go just under the pane's last layer, whatever that is.
void CPriceChart::AddThreshold(ChartPane* pane, const Series& line, double top, Colour topColour, double bottom,
                               Colour bottomColour) {
    AddLevelMark(pane, top, topColour);
    AddLevelMark(pane, bottom, bottomColour);
    const Series topLine(line.size(), top);
    const Series bottomLine(line.size(), bottom);
    // Each fill has one visible colour. With levels 70 and 30, a line at 75 is filled down to 70
    // by the first layer, one at 25 up to 30 by the second, and one at 50 by neither.
    ChartLayer above;
    above.kind = LayerKind::InterLine;
    above.a = line;
    above.b = topLine;
    above.colour = topColour;
    above.colour2 = kTransparent;
    ChartLayer below;
    below.kind = LayerKind::InterLine;
    below.a = line;
    below.b = bottomLine;
    below.colour = kTransparent;
    below.colour2 = bottomColour;
    // The fills go under the line they follow.
    auto at = pane->layers.empty() ? pane->layers.end() : pane->layers.end() - 1;
    // Inserting may move the vector's storage, so the second insert goes by the returned iterator.
    // Layers ending in the line then end in above, below, line.
    at = pane->layers.insert(at, above);
    pane->layers.insert(at + 1, below);
}

// Missing values are skipped but still count in x, so the slope is per point of the axis. The
// values 1, missing, 5 give n 2, sx 2, sy 6, sxx 4 and sxy 10, hence d 4, slope 2 and intercept 1.
// On false, slope and intercept are left untouched.
bool FitLine(const Series& values, double& slope, double& intercept) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!IsValue(values[i]))
            continue;
        const double x = static_cast<double>(i);
        n += 1;
        sx += x;
        sy += values[i];
        sxx += x * x;
        sxy += x * values[i];
    }
    // A single value makes d zero as well, so the test below must come before the division.
    const double d = n * sxx - sx * sx;
    if (n < 2 || d == 0)
        return false;
    slope = (n * sxy - sx * sy) / d;
    intercept = (sy - slope * sx) / n;
    return true;
}

double CPriceChart::AddTrendLayer(ChartPane* pane, const Series& values, Colour colour, int width, const QString& name) {
    double slope = 0, intercept = 0;
    const bool fitted = FitLine(values, slope, intercept);
    ChartLayer layer;
    layer.kind = LayerKind::Trend;
    // Starts with no value anywhere and keeps the length of the input, so points missing there
    // stay missing here. Without a fit the layer is still added, empty, and a given name still
    // enters the legend.
    layer.a = Series(values.size(), kNoValue);
    if (fitted) {
        // The fitted line over the span the values cover.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (IsValue(values[i]))
                layer.a[i] = intercept + slope * static_cast<double>(i);
    }
    layer.colour = colour;
    layer.lineWidth = width;
    layer.front = true;
    layer.hotSpots = false;
    pane->layers.push_back(std::move(layer));
    if (!name.isEmpty())
        pane->legend.push_back({name, colour});
    return fitted ? slope : 0;
}

Series CPriceChart::ComputeRsi(int n) const { return Indicators::Rsi(m_close, n); }

Series CPriceChart::WeightedMovingAverage(const Series& values, int n) {
    return Indicators::WeightedMovingAverage(values, n);
}

// Opens a new lowest pane, so the order of such calls is the order of the stack. The axis is fixed
// at 0 to 100, the range of a stochastic, instead of following the data.
ChartPane* CPriceChart::AddFastStochastic(int height, int k, int d, Colour kColour, Colour dColour) {
    const Indicators::Stochastic s = Indicators::Fast(m_high, m_low, m_close, k, d);
    ChartPane* pane = AddPane(height);
    // arg replaces only a percent sign with a number, so "%K" stays as text.
    AddLine(pane, s.k, kColour, QStringLiteral("Fast Stochastic %K (%1)").arg(k));
    AddLine(pane, s.d, dColour, QStringLiteral("%D (%1)").arg(d));
    pane->yFixed = true;
    pane->yMin = 0;
    pane->yMax = 100;
    return pane;
}

ChartPane* CPriceChart::AddSlowStochastic(int height, int k, int d, Colour kColour, Colour dColour) {
    const Indicators::Stochastic s = Indicators::Slow(m_high, m_low, m_close, k, d);
    ChartPane* pane = AddPane(height);
    AddLine(pane, s.k, kColour, QStringLiteral("Slow Stochastic %K (%1)").arg(k));
    AddLine(pane, s.d, dColour, QStringLiteral("%D (%1)").arg(d));
    pane->yFixed = true;
    pane->yMin = 0;
    pane->yMax = 100;
    return pane;
}

// Points without a change, having no earlier close to compare with, keep the flat colour. Closes
// of 10, 12, 12, 11 colour the last three points up, flat and down.
std::vector<Colour> CPriceChart::ColoursByChange(Colour up, Colour down, Colour flat) const {
    const Series change = ArrayMath::delta(m_close, 1);
    std::vector<Colour> colours(change.size(), flat);
    for (std::size_t i = 0; i < change.size(); ++i)
        if (IsValue(change[i]))
            colours[i] = change[i] > 0 ? up : change[i] < 0 ? down : flat;
    return colours;
}

// The unit is only text put after the numbers: the volumes must already be divided to match it
// when SetData gets them. The height is used in the main pane alone, where the bars share the plot
// area with the price on a second axis.
void CPriceChart::AddVolumeBars(ChartPane* pane, int height, Colour upColour, Colour downColour, Colour flatColour,
                                const QString& title) {
    double lo = 0, hi = 0;
    const bool any = ArrayMath::Range(m_volume, lo, hi);
    ChartLayer layer;
    layer.kind = LayerKind::Bars;
    layer.a = m_volume;
    // Bars and colours are both brought to the number of time stamps, so one index serves both and
    // the legend can look up the last bar's colour.
    layer.a.resize(m_timeStamps.size(), kNoValue);
    layer.pointColours = ColoursByChange(upColour, downColour, flatColour);
    layer.pointColours.resize(layer.a.size(), flatColour);
    layer.edge = kTransparent;
    layer.colour = flatColour;
    layer.secondAxis = pane == m_mainPane;
    if (layer.secondAxis) {
        pane->volumeHeight = height;
        // Small volumes get one decimal on the axis: with the unit M, a highest value of 4.2 gives
        // "{value|1}M" and one of 250 gives "{value}M".
        pane->volumeFormat = QStringLiteral("{value%1}%2")
                                 .arg(any && hi < 10 ? QStringLiteral("|1") : QString(), m_volumeUnit);
    }
    LegendEntry legend{title, flatColour};
    const int last = ArrayMath::LastValueIndex(layer.a);
    if (any && last >= 0) {
        legend.text = QStringLiteral("%1: %2%3").arg(title, LabelFormat::Number(layer.a[last], kGeneralFormat), m_volumeUnit);
        legend.colour = layer.pointColours[last];
    }
    // The layer is moved away here, so the legend has to read its last value and colour first.
    pane->layers.push_back(std::move(layer));
    pane->legend.push_back(legend);
}

void CPriceChart::AddOhlcLegend(Colour upColour, Colour downColour, bool candleMode) {
    if (!m_mainPane)
        return;
    const int last = ArrayMath::LastValueIndex(m_close);
    if (last < 0)
        return;
    QString text;
    const QString format = ValueFormat();
    const std::pair<const char*, const Series*> parts[] = {
        {"Op:", &m_open}, {"Hi:", &m_high}, {"Lo:", &m_low}, {"Cl:", &m_close}};
    for (const auto& [name, series] : parts) {
        // The parts are all read at the index of the last close; a series that is shorter or has
        // no value there is left out.
        if (static_cast<int>(series->size()) <= last || !IsValue((*series)[last]))
            continue;
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(name) +
                LabelFormat::Fill(format, (*series)[last]);
    }
    bool up;
    // Candles compare the close with the open of the same bar, HLOC bars with the close before.
    // After a close of 8, a bar opening at 10 and closing at 9 is down for candles and up for
    // HLOC. A tie, or no earlier close, counts as up.
    if (candleMode && static_cast<int>(m_open.size()) > last && IsValue(m_open[last])) {
        up = m_close[last] >= m_open[last];
    } else {
        const Series change = ArrayMath::delta(m_close, 1);
        const int lastChange = ArrayMath::LastValueIndex(change);
        up = lastChange < 0 || change[lastChange] >= 0;
    }
    m_mainPane->legend.push_back({text, up ? upColour : downColour});
}

void CPriceChart::AddCandleStick(Colour upColour, Colour downColour) {
    if (!m_mainPane)
        return;
    ChartLayer layer;
    layer.kind = LayerKind::Candlestick;
    layer.a = m_high;
    layer.b = m_low;
    layer.c = m_open;
    layer.d = m_close;
    layer.colour = upColour;
    layer.colour2 = downColour;
    layer.edge = kLineColour;
    const int n = PointCount();
    if (n > 60)
        layer.dataGap = 0;
    // Above five pixels a point the width is left to the data gap. Below that, a plot 693 pixels
    // wide gives 3 for 200 points, 5 for 150 (4 made odd) and 1 for 1000, where the quotient is 0;
    // a width left at 0 would mean the data gap again.
    if (n > 0 && PlotWidth() / n <= 5) {
        const int q = PlotWidth() / n;
        layer.barWidth = q % 2 ? q : q + 1;
    }
    m_mainPane->layers.push_back(std::move(layer));
}

void CPriceChart::AddHloc(Colour upColour, Colour downColour) {
    if (!m_mainPane)
        return;
    ChartLayer layer;
    layer.kind = LayerKind::Hloc;
    layer.a = m_high;
    layer.b = m_low;
    layer.c = m_open;
    layer.d = m_close;
    layer.colour = upColour;
    layer.colour2 = downColour;
    layer.dataGap = 0;
    m_mainPane->layers.push_back(std::move(layer));
}

QString CPriceChart::ToolTipDateFormat() const {
    const int n = PointCount();
    if (n > 0) {
        // The average spacing in seconds decides how much of the date is shown: 100 points over
        // 140 days give 1.4 days each, so the time of day is dropped.
        const double perPoint = (m_timeStamps[n - 1] - m_timeStamps[0]) / n;
        if (perPoint >= 30 * 86400.0)
            return QStringLiteral("[{xLabel|mmm yyyy}]");
        if (perPoint >= 86400.0)
            return QStringLiteral("[{xLabel|mmm d, yyyy}]");
    }
    return QStringLiteral("[{xLabel|mmm d, yyyy hh:nn:ss}]");
}

QString CPriceChart::OhlcToolTip() const {
    int d = m_decimals;
    if (d < 1 || d > 7)
        d = 2;
    // The chained arg calls work because the date format holds no percent sign: the first fills %1
    // and the second puts d into all four %2. Decimals outside 1 to 7 become 2 here, not the 4 of
    // ValueFormat.
    return QStringLiteral("title='%1 Op:{open|%2}, Hi:{high|%2}, Lo:{low|%2}, Cl:{close|%2}'")
        .arg(ToolTipDateFormat())
        .arg(d);
}

} // namespace charts
