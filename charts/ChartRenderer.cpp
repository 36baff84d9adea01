#include "charts/ChartRenderer.h"

#include "charts/LabelFormat.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCandlestickSeries>
#include <QCandlestickSet>
#include <QChart>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QBarSeries>
#include <QValueAxis>

#include <cmath>
#include <map>

namespace charts {

namespace {

constexpr int kRendererTickPixels = 30; // y ticks about this far apart unless the pane says
constexpr int kRendererFontPoints = 8;

QColor ToQColor(Colour c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255 - static_cast<int>((c >> 24) & 0xFF));
}

QFont LabelFont(bool bold = false, int points = kRendererFontPoints) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

double NiceStep(double raw) {
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-9))
            return m * p;
    return 10 * p;
}

void Extend(const Series& s, double& lo, double& hi, bool& any) {
    double a = 0, b = 0;
    if (!ArrayMath::Range(s, a, b))
        return;
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
}

// Maps points and values of one pane to pixels of the image, as the pane's Qt Charts axes do.
struct PaneMap {
    QRectF plot;
    int points = 1;
    double lo = 0, top = 1; // the y axis runs from lo at the bottom to top at the plot's top
    double X(double i) const { return plot.left() + (i + 0.5) * plot.width() / points; }
    double Y(double v) const { return plot.bottom() - (v - lo) / (top - lo) * plot.height(); }
    double PointWidth() const { return plot.width() / points; }
};

QLineSeries* NewLine(QObject* parent, Colour colour, int width) {
    auto* line = new QLineSeries(parent);
    line->setPen(QPen(ToQColor(colour), width));
    return line;
}

// The runs of points holding a value, as [first, last] pairs.
std::vector<std::pair<int, int>> Runs(const Series& a, const Series* b = nullptr) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    const int n = static_cast<int>(b ? std::min(a.size(), b->size()) : a.size());
    for (int i = 0; i <= n; ++i) {
        const bool ok = i < n && IsValue(a[i]) && (!b || IsValue((*b)[i]));
        if (ok && start < 0)
            start = i;
        if (!ok && start >= 0) {
            runs.emplace_back(start, i - 1);
            start = -1;
        }
    }
    return runs;
}

// The area between a and b where a is above b (above set) or below it, with the points where
// the two cross put in, so that the fill ends where the lines meet.
void AddFill(QChart* chart, QValueAxis* x, QValueAxis* y, const Series& a, const Series& b, bool above, Colour colour) {
    if ((colour & 0xFF000000) == kTransparent)
        return;
    for (const auto& [first, last] : Runs(a, &b)) {
        auto* area = new QAreaSeries();
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        auto put = [&](double xi, double av, double bv) {
            const double edge = above ? std::max(av, bv) : std::min(av, bv);
            upper->append(xi, above ? edge : bv);
            lower->append(xi, above ? bv : edge);
        };
        for (int i = first; i <= last; ++i) {
            if (i > first) {
                const double d0 = a[i - 1] - b[i - 1], d1 = a[i] - b[i];
                if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0)) {
                    const double f = d0 / (d0 - d1);
                    const double xi = i - 1 + f;
                    const double v = b[i - 1] + f * (b[i] - b[i - 1]);
                    put(xi, v, v);
                }
            }
            put(i, a[i], b[i]);
        }
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setBrush(ToQColor(colour));
        area->setPen(Qt::NoPen);
        chart->addSeries(area);
        area->attachAxis(x);
        area->attachAxis(y);
    }
}

void AddLineLayer(QChart* chart, QValueAxis* x, QValueAxis* y, const Series& values, Colour colour, int width) {
    for (const auto& [first, last] : Runs(values)) {
        QLineSeries* line = NewLine(nullptr, colour, width);
        QList<QPointF> points;
        points.reserve(last - first + 1);
        for (int i = first; i <= last; ++i)
            points.append(QPointF(i, values[i]));
        line->replace(points);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
}

// Whether a pane has a layer only Qt Charts draws (bars, fills, candles). A pane of lines alone
// has its lines, its overlay and its mark lines painted here instead (ChartRendererPaintLines), as Qt
// Charts would draw them: a line series works out a hit-test outline of its whole path, which
// costs many times the drawing of a long line.
bool ChartRendererNeedsSeries(const ChartPane& pane) {
    for (const ChartLayer& l : pane.layers)
        if (l.kind == LayerKind::Bars || l.kind == LayerKind::InterLine || l.kind == LayerKind::Candlestick)
            return true;
    return false;
}

// A line through the points of each run of values, as a Qt Charts line series draws it: a solid
// pen segment by segment, any other pen along the whole run so that its pattern goes on.
void ChartRendererPaintRuns(QPainter& p, const Series& values, const PaneMap& map, const QPen& pen) {
    p.setPen(pen);
    for (const auto& [first, last] : Runs(values)) {
        QPolygonF line;
        line.reserve(last - first + 1);
        for (int i = first; i <= last; ++i)
            line.append(QPointF(map.X(i), map.Y(values[std::size_t(i)])));
        if (pen.style() != Qt::SolidLine) {
            p.drawPolyline(line);
            continue;
        }
        for (int i = 1; i < line.size(); ++i)
            p.drawLine(line[i - 1], line[i]);
    }
}

// The lines of a pane of lines alone, in the order the scene would stack them: the layers (those
// asked to the front last), the overlay on its own scale, the mark lines; within the plot area.
void ChartRendererPaintLines(QPainter& p, const ChartPane& pane, const PaneMap& map, const PaneMap& overlay) {
    p.save();
    // The clip of a Qt Charts series: the plot area and one pixel more right and below, so that
    // a line along an edge shows.
    p.setClipRect(QRectF(pane.plotArea).adjusted(0, 0, 1, 1));
    p.setBrush(Qt::NoBrush);
    for (const bool front : {false, true})
        for (const ChartLayer& l : pane.layers)
            if (l.kind == LayerKind::Line && l.front == front)
                ChartRendererPaintRuns(p, l.a, map, QPen(ToQColor(l.colour), l.lineWidth));
    if (overlay.top > overlay.lo) {
        QPen dotted(ToQColor(0x000000), 1);
        dotted.setStyle(Qt::DotLine);
        ChartRendererPaintRuns(p, pane.overlay.values, overlay, dotted);
    }
    for (const LevelMark& m : pane.marks) {
        QPen pen(ToQColor(m.colour), 1);
        if (m.dashed)
            pen.setDashPattern({5, 5});
        p.setPen(pen);
        const QLineF line(map.X(-0.5), map.Y(m.value), map.X(map.points - 0.5), map.Y(m.value));
        if (m.dashed)
            p.drawPolyline(QPolygonF({line.p1(), line.p2()}));
        else
            p.drawLine(line);
    }
    p.restore();
}

void AddBarLayer(QChart* chart, QValueAxis* x, QValueAxis* y, const ChartLayer& layer, int points) {
    // One bar set per colour, stacked so that each point shows the one bar it has.
    std::vector<Colour> colours;
    for (int i = 0; i < points; ++i) {
        const Colour c = layer.pointColours.empty() ? layer.colour : layer.pointColours[i];
        if (std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    auto* series = colours.size() > 1 ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries())
                                       : static_cast<QAbstractBarSeries*>(new QBarSeries());
    for (Colour c : colours) {
        auto* set = new QBarSet(QString());
        QList<qreal> values;
        values.reserve(points);
        for (int i = 0; i < points; ++i) {
            const Colour pc = layer.pointColours.empty() ? layer.colour : layer.pointColours[i];
            const double v = i < static_cast<int>(layer.a.size()) ? layer.a[i] : kNoValue;
            values.append(pc == c && IsValue(v) ? v : 0);
        }
        set->append(values);
        set->setColor(ToQColor(c));
        set->setBorderColor(layer.edge == kTransparent ? ToQColor(c) : ToQColor(layer.edge));
        series->append(set);
    }
    series->setBarWidth(1 - layer.dataGap);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

void AddCandles(QChart* chart, QValueAxis* x, QValueAxis* y, const ChartLayer& layer, const PaneMap& map) {
    auto* series = new QCandlestickSeries();
    series->setIncreasingColor(ToQColor(layer.colour));
    series->setDecreasingColor(ToQColor(layer.colour2));
    series->setPen(QPen(ToQColor(layer.edge), 1));
    series->setCapsVisible(false);
    series->setBodyOutlineVisible(true);
    const double width = layer.barWidth > 0 ? layer.barWidth : map.PointWidth() * (1 - layer.dataGap);
    series->setBodyWidth(std::min(1.0, width / map.PointWidth()));
    series->setMinimumColumnWidth(1);
    series->setMaximumColumnWidth(std::max(1.0, width));
    // A body narrower than 3 pixels would show its edge alone: such candles are drawn in their
    // fill colour, so that rising and falling stay apart.
    const bool narrow = width < 3;
    QList<QCandlestickSet*> sets;
    for (int i = 0; i < static_cast<int>(layer.d.size()); ++i) {
        if (!IsValue(layer.a[i]) || !IsValue(layer.b[i]) || !IsValue(layer.c[i]) || !IsValue(layer.d[i]))
            continue;
        auto* set = new QCandlestickSet(layer.c[i], layer.a[i], layer.b[i], layer.d[i], i);
        if (narrow)
            set->setPen(QPen(ToQColor(layer.d[i] >= layer.c[i] ? layer.colour : layer.colour2), 1));
        sets.append(set);
    }
    series->append(sets);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Qt Charts has no high-low-open-close bars: drawn here, each close against the one before.
void PaintHloc(QPainter& p, const ChartLayer& layer, const PaneMap& map) {
    const double tick = std::max(1.0, std::floor(map.PointWidth() * 0.3));
    double previous = -kNoValue;
    for (int i = 0; i < static_cast<int>(layer.d.size()); ++i) {
        if (!IsValue(layer.a[i]) || !IsValue(layer.b[i]) || !IsValue(layer.d[i]))
            continue;
        const bool up = layer.d[i] >= previous;
        previous = layer.d[i];
        p.setPen(QPen(ToQColor(up ? layer.colour : layer.colour2), 1));
        const double xi = std::round(map.X(i)) + 0.5;
        p.drawLine(QPointF(xi, map.Y(layer.a[i])), QPointF(xi, map.Y(layer.b[i])));
        if (IsValue(layer.c[i]))
            p.drawLine(QPointF(xi - tick, map.Y(layer.c[i])), QPointF(xi, map.Y(layer.c[i])));
        p.drawLine(QPointF(xi, map.Y(layer.d[i])), QPointF(xi + tick, map.Y(layer.d[i])));
    }
}

// The trend line: a straight segment from its first value to its last, painted over every layer
// (the high-low bars, painted here, included). A width of 0 draws nothing: such a line is only
// worked out.
void PaintTrend(QPainter& p, const ChartLayer& layer, const PaneMap& map) {
    const auto runs = Runs(layer.a);
    if (layer.lineWidth <= 0 || runs.empty())
        return;
    const int first = runs.front().first, last = runs.back().second;
    p.setPen(QPen(ToQColor(layer.colour), layer.lineWidth));
    p.drawLine(QPointF(map.X(first), map.Y(layer.a[first])), QPointF(map.X(last), map.Y(layer.a[last])));
}

void AddOhlcHotSpots(std::vector<HotSpot>& spots, const CPriceChart& chart, const ChartLayer& layer, const PaneMap& map) {
    QString tip = chart.OhlcToolTip();
    tip = tip.mid(7, tip.size() - 8); // the text inside title='...'
    const double half = std::max(1.0, map.PointWidth() / 2);
    const auto tips = std::make_shared<const HotSpotTips>(
        HotSpotTips{LabelFormat::Template(tip),
                    {{QStringLiteral("xLabel"), chart.TimeStamps()},
                     {QStringLiteral("open"), layer.c},
                     {QStringLiteral("high"), layer.a},
                     {QStringLiteral("low"), layer.b},
                     {QStringLiteral("close"), layer.d}}});
    for (int i = 0; i < static_cast<int>(layer.d.size()); ++i) {
        if (!IsValue(layer.a[i]) || !IsValue(layer.b[i]))
            continue;
        const QRectF r(map.X(i) - half, map.Y(layer.a[i]), 2 * half, std::max(1.0, map.Y(layer.b[i]) - map.Y(layer.a[i])));
        spots.push_back({r.toAlignedRect(), tips, i});
    }
}

// A tool-tip at each point of a line, from the chart's line template.
void AddLineHotSpots(std::vector<HotSpot>& spots, const CPriceChart& chart, const ChartLayer& layer, const PaneMap& map) {
    QString tip = chart.LineToolTip();
    if (tip.isEmpty())
        return;
    if (tip.startsWith(QLatin1String("title='")) && tip.endsWith(QLatin1Char('\'')))
        tip = tip.mid(7, tip.size() - 8);
    const Series& t = chart.TimeStamps();
    const auto tips = std::make_shared<const HotSpotTips>(
        HotSpotTips{LabelFormat::Template(tip),
                    {{QStringLiteral("xLabel"), t}, {QStringLiteral("value"), layer.a}}});
    spots.reserve(spots.size() + layer.a.size());
    for (int i = 0; i < static_cast<int>(layer.a.size()) && i < static_cast<int>(t.size()); ++i) {
        if (!IsValue(layer.a[i]))
            continue;
        const QPoint at(static_cast<int>(std::round(map.X(i))), static_cast<int>(std::round(map.Y(layer.a[i]))));
        spots.push_back({QRect(at - QPoint(3, 3), QSize(7, 7)), tips, i});
    }
}

// A text box of the legend: the layer keys and their texts one after another, an entry that does
// not fit the rest of a line starting the next one, so that every entry stays within the plot
// area's width. Drawn here because some entries (the candle key, the volume title on the colour
// of the last bar) stand for no series of their own.
void PaintLegend(QPainter& p, const ChartPane& pane) {
    if (pane.legend.empty())
        return;
    const QFont font = LabelFont();
    const QFontMetrics fm(font);
    const int h = fm.height() + 3;
    const int left = pane.plotArea.left() + 5;
    struct Placed {
        const LegendEntry* entry;
        int x, line;
    };
    std::vector<Placed> placed;
    int x = left, line = 0;
    for (const LegendEntry& e : pane.legend) {
        if (e.text.isEmpty())
            continue;
        const int width = 11 + fm.horizontalAdvance(e.text);
        if (x > left && x + width > pane.plotArea.right()) {
            x = left;
            ++line;
        }
        placed.push_back({&e, x, line});
        x += width + 10;
    }
    p.fillRect(QRect(pane.plotArea.left(), pane.plotArea.top(), pane.plotArea.width() + 1, h * (line + 1)),
               ToQColor(CPriceChart::kLegendBackground));
    p.setFont(font);
    for (const Placed& at : placed) {
        const int top = pane.plotArea.top() + 2 + at.line * h;
        const QRect key(at.x, top + (fm.height() - 8) / 2, 8, 8);
        p.fillRect(key, ToQColor(at.entry->colour));
        p.setPen(QColor(0, 0, 0));
        p.drawRect(key);
        p.drawText(QRect(at.x + 11, top, pane.plotArea.right() - at.x - 11, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   at.entry->text);
    }
}

// The x labels: bold and plain labels and minor marks at chosen points, which Qt Charts' axes
// (regular ticks, one font per axis) cannot show. Also the vertical grid at the labels.
void PaintXGrid(QPainter& p, const ChartPane& pane, const PaneMap& map, Colour grid) {
    p.setPen(QPen(ToQColor(grid), 1));
    for (const AxisLabel& l : pane.xLabels) {
        if (l.minor)
            continue;
        const double x = std::round(map.X(l.index)) + 0.5;
        p.drawLine(QPointF(x, pane.plotArea.top()), QPointF(x, pane.plotArea.bottom()));
    }
}

void PaintXLabels(QPainter& p, const ChartPane& pane, const PaneMap& map) {
    if (!pane.xLabelsVisible)
        return;
    const int y = pane.plotArea.bottom() + 1;
    p.setPen(QColor(0, 0, 0));
    for (const AxisLabel& l : pane.xLabels) {
        const double x = std::round(map.X(l.index)) + 0.5;
        p.drawLine(QPointF(x, y), QPointF(x, y + (l.minor ? 1 : 2)));
        if (l.minor || l.text.isEmpty())
            continue;
        const QFont font = LabelFont(l.bold);
        p.setFont(font);
        const QFontMetrics fm(font);
        const QRect box = fm.boundingRect(QRect(0, 0, 400, 100), Qt::AlignHCenter | Qt::AlignTop, l.text);
        p.drawText(QRect(static_cast<int>(x) - box.width() / 2 - 1, y + 3, box.width() + 2, box.height()),
                   Qt::AlignHCenter | Qt::AlignTop, l.text);
    }
}

// Mark labels sit on the y axis over the tick labels on the mark's colour, or inside the plot
// area over their line: a Qt Charts axis label
// of Qt Charts has one colour for all.
void PaintMarkLabels(QPainter& p, const ChartPane& pane, const PaneMap& map) {
    const QFont font = LabelFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    for (const LevelMark& m : pane.marks) {
        const int y = static_cast<int>(std::round(map.Y(m.value)));
        if (m.labelAlignment) {
            // Inside the plot area, over the line, in the mark's text colour.
            const QRect r(pane.plotArea.left() + 3, y - fm.height() - 1, pane.plotArea.width() - 6, fm.height());
            p.setPen(ToQColor(m.textColour));
            p.drawText(r, static_cast<int>(m.labelAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom, m.label);
            continue;
        }
        const QRect r(pane.plotArea.right() + 2, y - fm.height() / 2, fm.horizontalAdvance(m.label) + 4, fm.height());
        p.fillRect(r, ToQColor(m.colour));
        p.setPen(ToQColor(m.textColour));
        p.drawText(r, Qt::AlignCenter, m.label);
    }
}

// The volume axis shows labels over the lowest part of the pane only, which a Qt Charts axis
// (labelled over its whole length) cannot.
void PaintVolumeAxis(QPainter& p, const ChartPane& pane, double vmax, double step) {
    const QFont font = LabelFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    const int span = std::max(1, pane.volumeHeight - 14);
    for (double v = 0; v <= vmax * (1 + 1e-9); v += step) {
        const int y = static_cast<int>(std::round(pane.plotArea.bottom() - v / vmax * span));
        const QString text = LabelFormat::Fill(pane.volumeFormat, v);
        p.drawText(QRect(0, y - fm.height() / 2, pane.plotArea.left() - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        p.drawLine(pane.plotArea.left() - 3, y, pane.plotArea.left(), y);
    }
}

// The overlay's axis stands left of the volume axis over the lowest part of the pane, with its
// own line: a Qt Charts axis is drawn along the whole plot height at the plot's edge.
void PaintOverlayAxis(QPainter& p, const ChartPane& pane, double lo, double hi, double step) {
    const PaneOverlay& o = pane.overlay;
    const QFont font = LabelFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    const int x = pane.plotArea.left() - o.offset;
    const int bottom = pane.plotArea.bottom();
    p.drawLine(x, bottom - o.height, x, bottom);
    for (double v = lo; v <= hi * (1 + 1e-9) + 1e-12; v += step) {
        const int y = static_cast<int>(std::round(bottom - (v - lo) / (hi - lo) * o.height));
        p.drawLine(x - 3, y, x, y);
        p.drawText(QRect(0, y - fm.height() / 2, x - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   LabelFormat::Fill(o.format, v));
    }
}

// The background, its outer edge (the border colour over the edge colour) and, inside it, the
// raised effect: a light top and left, a dark bottom and right.
void PaintFrame(QPainter& p, const CPriceChart& chart) {
    const QRect all(0, 0, chart.Width(), chart.Height());
    p.fillRect(all, ToQColor(chart.Background()));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= chart.Raised(); ++i) {
        const QRect r = all.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(ToQColor(chart.Background()).lighter(130));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(ToQColor(chart.Background()).darker(150));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    for (const Colour line : {chart.Edge(), chart.Border()}) {
        if ((line & 0xFF000000) == kTransparent)
            continue;
        p.setPen(ToQColor(line));
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
}

void PaintTitles(QPainter& p, const CPriceChart& chart) {
    const QRect band(chart.LeftMargin(), 0, chart.Width() - chart.LeftMargin() - CPriceChart::kRightMargin + 1,
                     CPriceChart::kTopMargin - 1);
    p.setPen(QColor(0, 0, 0));
    for (const auto& [alignment, text] : chart.Titles()) {
        const LabelFormat::Text t = LabelFormat::ParseMarkup(text);
        // A title with markup of its own keeps its font; the others are bold 10 points.
        p.setFont(t.styled ? LabelFont(t.bold, t.points > 0 ? t.points : kRendererFontPoints) : LabelFont(true, 10));
        p.drawText(band, static_cast<int>(alignment), t.text);
    }
}

} // namespace

PaneScale ScaleOf(const ChartPane& pane, int pointCount) {
    PaneScale s;
    if (pointCount < 2)
        return s;
    double lo = 0, hi = 0;
    bool any = false;
    for (const ChartLayer& l : pane.layers) {
        if (l.secondAxis)
            continue;
        switch (l.kind) {
        case LayerKind::Line:
        case LayerKind::Trend:
            Extend(l.a, lo, hi, any);
            break;
        case LayerKind::Bars:
            Extend(l.a, lo, hi, any);
            if (any) {
                lo = std::min(lo, 0.0);
                hi = std::max(hi, 0.0);
            }
            break;
        case LayerKind::InterLine:
            Extend(l.a, lo, hi, any);
            Extend(l.b, lo, hi, any);
            break;
        case LayerKind::Candlestick:
        case LayerKind::Hloc:
            Extend(l.a, lo, hi, any);
            Extend(l.b, lo, hi, any);
            break;
        }
    }
    const int pixels = pane.height - pane.yTopMargin;
    if (pixels <= 0)
        return s;
    const int spacing = pane.yTickSpacing > 0 ? pane.yTickSpacing : kRendererTickPixels;
    if (pane.yFixed) { // a fixed scale stands without values (an RSI of too few points)
        if (!(pane.yMax > pane.yMin))
            return s;
        s.lo = pane.yMin;
        s.hi = pane.yMax;
        s.step = NiceStep((s.hi - s.lo) * spacing / pixels);
        s.empty = false;
        return s;
    }
    if (!any || !std::isfinite(hi - lo))
        return s;
    // A price that did not move is drawn across the middle of a band around it.
    if (!(hi > lo)) {
        const double half = lo != 0 ? std::abs(lo) * 0.005 : 1;
        lo -= half;
        hi += half;
    }
    const double room = (hi - lo) * 0.05;
    lo -= room;
    hi += room;
    s.step = NiceStep((hi - lo) * spacing / pixels);
    s.lo = std::floor(lo / s.step) * s.step;
    s.hi = std::ceil(hi / s.step) * s.step;
    s.empty = false;
    return s;
}

QString HotSpot::Tip() const {
    if (!tips) return QString();
    std::map<QString, double> values;
    for (const auto& [name, series] : tips->fields)
        values[name] = point >= 0 && point < static_cast<int>(series.size())
                           ? series[std::size_t(point)]
                           : 0.0;
    return tips->format.Fill(values);
}

RenderedChart RenderChart(const CPriceChart& chart) {
    RenderedChart out;
    out.image = QImage(chart.Width(), chart.Height(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PaintFrame(p, chart);

    const int points = chart.PointCount();
    QGraphicsScene scene;
    std::vector<PaneMap> maps;
    std::vector<PaneMap> overlays; // the overlay's scale of each pane; none: top at lo
    std::vector<bool> painted;     // the pane's lines painted here, not by Qt Charts
    std::vector<PaneScale> scales;
    std::vector<QChart*> charts; // owned by the scene
    for (const ChartPane& pane : chart.Panes()) {
        const PaneScale scale = ScaleOf(pane, points);
        PaneMap map;
        map.plot = QRectF(pane.plotArea);
        map.points = std::max(1, points);
        map.lo = scale.empty ? 0 : scale.lo;
        map.top = scale.empty ? 1 : scale.lo + (scale.hi - scale.lo) * pane.height / (pane.height - pane.yTopMargin);
        maps.push_back(map);
        overlays.push_back({});
        overlays.back().top = overlays.back().lo; // no overlay until one is worked out
        painted.push_back(!ChartRendererNeedsSeries(pane));
        scales.push_back(scale);
        p.fillRect(pane.plotArea, ToQColor(chart.PlotBackground()));
        PaintXGrid(p, pane, map, chart.GridColour());
        if (scale.empty)
            continue;

        auto* qc = new QChart();
        scene.addItem(qc);
        charts.push_back(qc);
        qc->setBackgroundVisible(false);
        qc->setPlotAreaBackgroundVisible(false);
        qc->setMargins(QMargins(0, 0, 0, 0));
        qc->legend()->hide();
        qc->setGeometry(QRectF(0, pane.top, chart.Width(), pane.height + CPriceChart::kTopMargin + CPriceChart::kBottomMargin));
        qc->setPlotArea(QRectF(pane.plotArea.left(), CPriceChart::kTopMargin, pane.plotArea.width(), pane.height));
        qc->setAnimationOptions(QChart::NoAnimation);

        auto* x = new QValueAxis();
        x->setRange(-0.5, map.points - 0.5);
        x->setVisible(false);
        qc->addAxis(x, Qt::AlignBottom);
        auto* y = new QValueAxis();
        y->setRange(map.lo, map.top);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(scale.lo);
        y->setTickInterval(scale.step);
        y->setLineVisible(false);
        y->setGridLineColor(ToQColor(chart.GridColour()));
        y->setLabelsFont(LabelFont());
        y->setLabelFormat(QStringLiteral("%.%1f").arg(std::max(0, -static_cast<int>(std::floor(std::log10(scale.step) + 1e-9)))));
        y->setMinorTickCount(0);
        qc->addAxis(y, Qt::AlignRight);

        QValueAxis* volume = nullptr;
        double vmax = 0, vstep = 0;
        for (const ChartLayer& l : pane.layers) {
            if (!l.secondAxis)
                continue;
            double a = 0, b = 0;
            if (ArrayMath::Range(l.a, a, b) && b > 0) {
                const int span = std::max(1, pane.volumeHeight - 14);
                vstep = NiceStep(b * 30 / span);
                vmax = std::ceil(b / vstep) * vstep;
                volume = new QValueAxis();
                volume->setRange(0, vmax * pane.height / span);
                volume->setVisible(false);
                qc->addAxis(volume, Qt::AlignLeft);
            }
        }

        // Layers in their order, those asked to the front last.
        for (const bool front : {false, true}) {
            for (const ChartLayer& l : pane.layers) {
                if (l.front != front)
                    continue;
                switch (l.kind) {
                case LayerKind::Line:
                    if (!painted.back())
                        AddLineLayer(qc, x, y, l.a, l.colour, l.lineWidth);
                    if (l.hotSpots)
                        AddLineHotSpots(out.hotSpots, chart, l, map);
                    break;
                case LayerKind::Trend: // painted after the scene, see PaintTrend
                    break;
                case LayerKind::Bars:
                    if (l.secondAxis && !volume)
                        break;
                    AddBarLayer(qc, x, l.secondAxis ? volume : y, l, points);
                    break;
                case LayerKind::InterLine:
                    AddFill(qc, x, y, l.a, l.b, true, l.colour);
                    AddFill(qc, x, y, l.a, l.b, false, l.colour2);
                    break;
                case LayerKind::Candlestick:
                    AddCandles(qc, x, y, l, map);
                    AddOhlcHotSpots(out.hotSpots, chart, l, map);
                    break;
                case LayerKind::Hloc:
                    AddOhlcHotSpots(out.hotSpots, chart, l, map);
                    break;
                }
            }
        }
        double olo = 0, ohi = 0, ostep = 0;
        if (ArrayMath::Range(pane.overlay.values, olo, ohi) && pane.overlay.height > 0) {
            ostep = NiceStep(std::max(ohi - olo, std::abs(ohi) * 0.01 + 1e-9) * 30 / pane.overlay.height);
            olo = std::floor(olo / ostep) * ostep;
            ohi = std::max(olo + ostep, std::ceil(ohi / ostep) * ostep);
            PaneMap& overlay = overlays.back();
            overlay = map;
            overlay.lo = olo;
            overlay.top = olo + (ohi - olo) * pane.height / pane.overlay.height;
            auto* axis = new QValueAxis();
            axis->setRange(overlay.lo, overlay.top);
            axis->setVisible(false);
            qc->addAxis(axis, Qt::AlignLeft);
            const Series noValues;
            for (const auto& [first, last] : Runs(painted.back() ? noValues : pane.overlay.values)) {
                QLineSeries* line = NewLine(nullptr, 0x000000, 1);
                QPen pen = line->pen();
                pen.setStyle(Qt::DotLine);
                line->setPen(pen);
                for (int k = first; k <= last; ++k)
                    line->append(k, pane.overlay.values[std::size_t(k)]);
                qc->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(axis);
            }
            PaintOverlayAxis(p, pane, olo, ohi, ostep);
        }
        for (const LevelMark& m : pane.marks) {
            if (painted.back())
                break;
            QLineSeries* line = NewLine(nullptr, m.colour, 1);
            if (m.dashed) {
                QPen pen = line->pen();
                pen.setDashPattern({5, 5});
                line->setPen(pen);
            }
            line->append(-0.5, m.value);
            line->append(map.points - 0.5, m.value);
            qc->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
        }
        if (volume)
            PaintVolumeAxis(p, pane, vmax, vstep);
    }
    // The charts lay out their items when their own posted layout requests arrive: those are
    // delivered here, and nothing else of the thread's queue (its windows' messages wait for the
    // loop).
    for (QChart* qc : charts)
        QCoreApplication::sendPostedEvents(qc, QEvent::LayoutRequest);
    scene.setSceneRect(0, 0, chart.Width(), chart.Height());
    scene.render(&p, QRectF(0, 0, chart.Width(), chart.Height()), QRectF(0, 0, chart.Width(), chart.Height()));

    int i = 0;
    for (const ChartPane& pane : chart.Panes()) {
        const PaneMap& map = maps[i];
        if (!scales[i].empty && painted[i])
            ChartRendererPaintLines(p, pane, map, overlays[i]);
        if (!scales[i++].empty) {
            p.save();
            p.setClipRect(pane.plotArea);
            for (const ChartLayer& l : pane.layers)
                if (l.kind == LayerKind::Hloc)
                    PaintHloc(p, l, map);
            for (const ChartLayer& l : pane.layers)
                if (l.kind == LayerKind::Trend)
                    PaintTrend(p, l, map);
            p.restore();
            PaintMarkLabels(p, pane, map);
        }
        p.setPen(ToQColor(CPriceChart::kPlotBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(pane.plotArea).adjusted(0.5, 0.5, -0.5, -0.5));
        PaintXLabels(p, pane, map);
        PaintLegend(p, pane);
    }
    PaintTitles(p, chart);
    return out;
}

} // namespace charts
