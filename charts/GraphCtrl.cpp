/*
 * Holds the plotted series and two axes, and converts between data and pixels in both directions.
 * Each series keeps its raw points and a filtered copy for the current time range; ApplyTimeRange
 * rebuilds that copy and the series' own extremes. Layout joins the extremes into common ranges,
 * lets the axes compute the scales from them, and passes origin, scales and minimums back to the
 * series. Pixel conversions and hit tests therefore rely on the last Layout, which Draw runs
 * first. HitTest also needs the image that was drawn, since it finds a series by the colour of its
 * pixels.
 */
#include "charts/GraphCtrl.h"

#include "services/GlobalHandler.h"

#include <QChart>
#include <QCoreApplication>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <cstdio>

namespace charts {

namespace {

constexpr int kGraphBottomGap = 25;
constexpr int kGraphTopGap = 10;
constexpr int kGraphWideMargin = 165;
// Seconds put on either side when the points all share one time, which makes a range of 60
// seconds.
constexpr int32_t kGraphSameTimeHalfSpan = 30;

QByteArray GraphClockText(int32_t t) {
    QByteArray out;
    gHandler.FormatClockTime(t, out);
    return out;
}

QByteArray GraphValueText(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04.2f", double(v));
    return buf;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CGraphSeries

void CGraphSeries::SetData(const GraphPoint* points, int32_t count, float rawReference,
                           win::COLORREF colour) {
    // The points are copied, so the caller's array may go afterwards; a negative count is taken as
    // no points.
    m_raw.assign(points, points + std::max(0, count));
    m_rawCount = int32_t(m_raw.size());
    m_colour = colour;
    // The reference comes in hundredths, 10050 standing for 100.5; a negative one leaves the
    // stored reference as it is.
    if (rawReference >= 0)
        m_reference = rawReference * 0.01f;
}

// Filters from the raw points and not from those last shown, so a range can be widened again after
// it was narrowed. Both ends belong to the range.
void CGraphSeries::ApplyTimeRange(int32_t from, int32_t to) {
    m_shown.clear();
    m_shownCount = 0;
    m_maxTime = 0;
    m_minTime = -1;
    m_maxValue = 0.0f;
    m_minValue.reset();
    for (const GraphPoint& p : m_raw) {
        if (p.time < from || p.time > to)
            continue;
        m_shown.push_back(p);
        if (p.time >= m_maxTime)
            m_maxTime = p.time;
        if (m_minTime == -1 || p.time <= m_minTime)
            m_minTime = p.time;
        if (p.value >= m_maxValue)
            m_maxValue = p.value;
        if (!m_minValue || p.value <= *m_minValue)
            m_minValue = p.value;
        ++m_shownCount;
    }
    // Stretches the value range to take in the reference. With a reference of 100, values of 95 to
    // 99 give 95 to 100, and values of 101 to 105 give 100 to 105. With no point shown the minimum
    // becomes the reference and the maximum stays 0 here; GetRanges raises it.
    if (!m_minValue || *m_minValue > m_reference)
        m_minValue = m_reference;
    else if (m_maxValue < m_reference)
        m_maxValue = m_reference;
    // Two units of room below and above keep the extremes off the ends of the axis: 95 to 100
    // becomes 93 to 102.
    m_minValue = *m_minValue - 2.0f;
    m_maxValue += 2.0f;
}

// Pixels grow downwards, so the value part is taken off the origin. A point 100 seconds after the
// minimum, at 0.5 pixels a second and an origin of 55, lands on x 105.
QPoint CGraphSeries::PointToPixel(const GraphPoint& p) const {
    const float x = float(p.time - m_minTime) * m_timeScale + float(m_originX);
    const float y = float(m_originY) - (p.value - m_minValue.value_or(0.0f)) * m_valueScale;
    return {int(x), int(y)};
}

std::vector<QPoint> CGraphSeries::Polyline() const {
    std::vector<QPoint> out;
    out.reserve(m_shown.size());
    for (const GraphPoint& p : m_shown)
        out.push_back(PointToPixel(p));
    return out;
}

std::pair<QPoint, QPoint> CGraphSeries::ReferenceLine(int32_t rightX) const {
    const int y = int(float(m_originY) - (m_reference - m_minValue.value_or(0.0f)) * m_valueScale);
    int endX;
    // One point or none gives no line to follow, so the reference runs to 5 pixels past the axis
    // end (55 - 50); otherwise it stops at the series' own last shown time.
    if (m_shownCount <= 1 && m_timeScale > 0 && m_valueScale > 0)
        endX = rightX + m_originX - 50;
    else
        endX = PointToPixel(GraphPoint{m_reference, m_maxTime}).x();
    return {QPoint(m_originX, y), QPoint(endX, y)};
}

GraphPoint CGraphSeries::PixelToPoint(int32_t x, int32_t y) const {
    GraphPoint p{0.0f, 0};
    // Rounding up makes good the truncation in PointToPixel. At 1.5 pixels a second, second 3 is
    // drawn at 4.5, cut to 4, and 4 / 1.5 = 2.67 goes back up to 3. Below one pixel a second
    // several times share a pixel and cannot be told apart.
    if (m_timeScale > 0)
        p.time = int32_t(std::ceil(float(x - m_originX) / m_timeScale)) + m_minTime;
    if (m_valueScale > 0)
        p.value = float(m_originY - y) / m_valueScale + m_minValue.value_or(0.0f);
    return p;
}

void CGraphSeries::PixelToTimeRange(int32_t& x1, int32_t& x2) const {
    x1 = PixelToPoint(x1, m_originY).time;
    x2 = PixelToPoint(x2, m_originY).time;
}

// Works on colour alone, whatever drew the pixel: the reference line answers as well as the
// polyline, and two series of one colour cannot be told apart. Time and value come from the pixel
// that matched, not from the nearest stored point.
bool CGraphSeries::HitTest(const QImage& image, int32_t x, int32_t y, QByteArray& text) const {
    const QColor want = win::ToQColor(m_colour);
    auto matches = [&](int px, int py) {
        return image.valid(px, py) && image.pixelColor(px, py).rgb() == want.rgb();
    };
    // Tried in this order, after the pixel itself. The probes reach one pixel to either side and
    // two upwards, none below.
    static constexpr int kProbe[8][2] = {{0, -1}, {1, -2}, {1, -1}, {1, 0},
                                         {0, 0},  {-1, 0}, {-1, -1}, {-1, -2}};
    QPoint hit(-1, -1);
    if (matches(x, y)) {
        hit = QPoint(x, y);
    } else {
        for (const auto& d : kProbe) {
            if (matches(x + d[0], y + d[1])) {
                hit = QPoint(x + d[0], y + d[1]);
                break;
            }
        }
    }
    // A match always has coordinates of 0 or more, because pixels outside the image are refused,
    // so -1 can stand for no hit.
    if (hit.x() < 0)
        return false;
    const GraphPoint p = PixelToPoint(hit.x(), hit.y());
    char buf[64];
    std::snprintf(buf, sizeof buf, ",%4.2f", double(p.value));
    text = GraphClockText(p.time) + buf;
    return true;
}

// ---------------------------------------------------------------------------------------------
// CGraphAxis

void CGraphAxis::SetTimeAxis(QPoint start, QPoint end, int32_t minTime, int32_t maxTime) {
    m_start = start, m_end = end;
    m_minTime = minTime, m_maxTime = maxTime;
    const int length = Length();
    // The range is taken in 64 bits because the difference of two 32-bit times may not fit in 32.
    // Equal times or an axis without length keep the previous scale.
    if (length > 0 && maxTime != minTime)
        m_scale = float(length) / float(int64_t(maxTime) - minTime);
}

void CGraphAxis::SetValueAxis(QPoint start, QPoint end, float minValue, float maxValue) {
    m_start = start, m_end = end;
    m_minValue = minValue, m_maxValue = maxValue;
    const int length = Length();
    // A negative minimum gives scale 0, which leaves the value ticks without text. Layout passes
    // -1 when there is no minimum.
    if (length > 0)
        m_scale = (minValue >= 0 && maxValue > minValue) ? float(length) / (maxValue - minValue) : 0.0f;
}

// The smaller the axis is against the main window, the fewer the intervals. A time axis of 500
// pixels in a window 1200 wide fails 500 * 2 > 1200 but passes 500 * 3, so it gets the second
// count.
int CGraphAxis::Intervals(int length, int mainExtent) const {
    static constexpr int kTimeShares[4] = {2, 3, 4, 5};
    static constexpr int kValueShares[4] = {4, 6, 8, 10};
    // With a tick count of 10 these come to 10, 5, 3 and 2.
    static constexpr int kCounts[4] = {kTickCount, (kTickCount + 1) / 2, (kTickCount + 3) / 4,
                                       (kTickCount + 4) / 5};
    const int* shares = m_orientation == kTime ? kTimeShares : kValueShares;
    for (int i = 0; i < 4; ++i) {
        if (int64_t(length) * shares[i] > mainExtent)
            return kCounts[i];
    }
    return 1;
}

std::vector<CGraphAxis::Label> CGraphAxis::Labels(int mainExtent) const {
    std::vector<Label> out;
    const int length = Length();
    if (length <= 0)
        return out;
    const int n = Intervals(length, mainExtent);
    // Whole pixels keep the ticks evenly spaced; the remainder is left at the far end, so 503
    // pixels in 10 intervals put the last tick at 500.
    const int d = length / n;
    for (int i = 0; i <= n; ++i) {
        Label l;
        if (m_orientation == kTime) {
            const int x = m_start.x() + i * d, y0 = m_start.y();
            l.tickFrom = QPoint(x, y0 + kTickLength);
            l.tickTo = QPoint(x, y0);
            l.textAt = QPoint(x - 20, y0 + kTickLength + 2);
            if (m_scale > 0) {
                const int32_t t = int32_t(std::ceil(float(x - m_start.x()) / m_scale)) + m_minTime;
                // With no series the range is -1 to 0, so t never gets above 0 and the ticks stay
                // without text.
                if (t > 0)
                    l.text = GraphClockText(t);
            }
        } else {
            // Value ticks are counted from the bottom end upwards, as values rise against the
            // pixel direction.
            const int x0 = m_start.x(), y = m_end.y() - i * d;
            l.tickFrom = QPoint(x0 - kTickLength, y);
            l.tickTo = QPoint(x0, y);
            if (m_scale > 0) {
                l.text = GraphValueText(float(m_end.y() - y) / m_scale + m_minValue);
                // Text of eight characters, such as 12345.67, starts 5 pixels further left to stay
                // clear of the tick.
                l.textAt = QPoint(x0 - kTickLength - (l.text.size() == 8 ? 45 : 40), y - 7);
            }
        }
        out.push_back(l);
    }
    return out;
}

void CGraphAxis::Draw(QPainter& p, int mainExtent) const {
    p.setPen(QPen(win::ToQColor(m_lineColour), 1));
    p.drawLine(m_start, m_end);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7.5);
    p.setFont(font);
    const QPen tickPen(win::ToQColor(m_textColour), 1);
    for (const Label& l : Labels(mainExtent)) {
        p.setPen(tickPen);
        p.drawLine(l.tickFrom, l.tickTo);
        if (!l.text.isEmpty())
            p.drawText(QRect(l.textAt, QSize(60, 14)), Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(l.text));
    }
}

// ---------------------------------------------------------------------------------------------
// CGraphCtrl

CGraphCtrl::CGraphCtrl() = default;
CGraphCtrl::~CGraphCtrl() = default;

// Builds a fresh series in the slot, so nothing of an earlier one there, its reference included,
// carries over. It has default scales until the next Layout. A slot outside 0 to 98 is ignored.
void CGraphCtrl::SetSeries(int slot, const GraphPoint* points, int32_t count, float rawReference,
                           win::COLORREF colour, int32_t from, int32_t to) {
    if (slot < 0 || slot >= kSlots)
        return;
    // The count is of filled slots, so replacing a series leaves it alone.
    if (!m_slots[slot])
        ++m_count;
    m_slots[slot] = std::make_unique<CGraphSeries>();
    m_slots[slot]->SetData(points, count, rawReference, colour);
    m_slots[slot]->ApplyTimeRange(from, to);
}

void CGraphCtrl::RemoveSeries(int slot) {
    if (slot < 0 || slot >= kSlots || !m_slots[slot])
        return;
    m_slots[slot].reset();
    --m_count;
}

void CGraphCtrl::SetSeriesColour(int slot, win::COLORREF colour) {
    if (slot >= 0 && slot < kSlots && m_slots[slot])
        m_slots[slot]->SetColour(colour);
}

void CGraphCtrl::ApplyTimeRange(int32_t from, int32_t to) {
    for (auto& s : m_slots)
        if (s)
            s->ApplyTimeRange(from, to);
}

void CGraphCtrl::SetAxisColours(win::COLORREF line, win::COLORREF text) {
    m_timeAxis.SetColours(line, text);
    m_valueAxis.SetColours(line, text);
}

const CGraphSeries* CGraphCtrl::Series(int slot) const {
    return slot >= 0 && slot < kSlots ? m_slots[slot].get() : nullptr;
}

GraphRanges CGraphCtrl::GetRanges() const {
    GraphRanges r;
    for (const auto& s : m_slots) {
        if (!s)
            continue;
        if (r.minTime == -1 || r.minTime > s->MinTime())
            r.minTime = s->MinTime();
        if (s->MinValue() && (!r.minValue || *r.minValue > *s->MinValue()))
            r.minValue = s->MinValue();
        r.maxTime = std::max(r.maxTime, s->MaxTime());
        r.maxValue = std::max(r.maxValue, s->MaxValue());
        r.largestShown = std::max(r.largestShown, s->ShownCount());
        // As long as no series so far has a shown point, the reference sets the top: a reference
        // of 100 alone gives 98 to 100.
        if (r.largestShown == 0) {
            r.maxValue = std::max(r.maxValue, s->ReferenceValue());
            if (r.minValue && *r.minValue > r.maxValue)
                r.minValue = r.maxValue;
        }
    }
    // Points all of one second: a minute around it, so the time scale stays finite.
    if (r.minTime > 0 && r.maxTime == r.minTime) {
        r.minTime -= kGraphSameTimeHalfSpan;
        r.maxTime += kGraphSameTimeHalfSpan;
    }
    return r;
}

// The order is fixed: ranges first, then the axes, whose scales depend on them, then the series,
// which take over those scales.
void CGraphCtrl::Layout(const QRect& client, int marginCode) {
    m_client = client;
    const int margin = marginCode == 0 ? kGraphWideMargin : marginCode;
    const int bottom = client.top() + client.height() - kGraphBottomGap;
    m_rightX = client.left() + client.width() - margin;
    const GraphRanges r = GetRanges();
    const float minValue = r.minValue.value_or(-1.0f);

    m_timeAxis.SetTimeAxis(QPoint(CGraphSeries::kOriginX, bottom), QPoint(m_rightX, bottom), r.minTime, r.maxTime);
    m_timeLine = {CGraphSeries::kOriginX, bottom, m_rightX, bottom};
    m_valueAxis.SetValueAxis(QPoint(CGraphSeries::kOriginX, client.top() + kGraphTopGap),
                             QPoint(CGraphSeries::kOriginX, bottom), minValue, r.maxValue);
    m_valueLine = {CGraphSeries::kOriginX, client.top() + kGraphTopGap, CGraphSeries::kOriginX, bottom};
    for (auto& s : m_slots) {
        if (!s)
            continue;
        s->SetOrigin(CGraphSeries::kOriginX, bottom);
        s->SetScales(m_timeAxis.GetScale(), m_valueAxis.GetScale());
        // The common minimums replace the series' own, so that all series are measured from one
        // corner; ApplyTimeRange works out the own ones again.
        s->SetCommonMinimum(r.minTime, minValue);
    }
}

void CGraphCtrl::Draw(QPainter& p, const QRect& client, int marginCode, QSize mainWindow) {
    Layout(client, marginCode);
    p.save();
    // Smoothed edges would mix the line colours with the background, and HitTest looks for the
    // exact colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    m_timeAxis.Draw(p, mainWindow.width());
    m_valueAxis.Draw(p, mainWindow.height());

    // The lines: a chart over the client rectangle whose axes map pixels to pixels.
    QGraphicsScene scene;
    auto* chart = new QChart();
    // The scene takes ownership of the chart, and the chart of its axes and series, so all of them
    // go when the scene leaves this function.
    scene.addItem(chart);
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setGeometry(QRectF(client));
    chart->setPlotArea(QRectF(client));
    auto* x = new QValueAxis();
    // Left plus width, not right(), which is one less: 660 units on 660 pixels keep the mapping
    // one to one.
    x->setRange(client.left(), client.left() + client.width());
    x->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis();
    y->setRange(client.top(), client.top() + client.height());
    // Pixel rows count downwards, while a chart's value axis counts upwards unless reversed.
    y->setReverse(true);
    y->setVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    auto add = [&](const std::vector<QPoint>& pts, const QPen& pen) {
        auto* line = new QLineSeries();
        // Half a pixel moves each point from the corner of its pixel to the centre.
        for (const QPoint& pt : pts)
            line->append(pt.x() + 0.5, pt.y() + 0.5);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    };
    for (const auto& s : m_slots) {
        if (!s)
            continue;
        const QColor colour = win::ToQColor(s->Colour());
        if (s->ShownCount() > 0)
            add(s->Polyline(), QPen(colour, 1));
        // Drawn for a series without shown points as well, so its reference can still be seen.
        const auto ref = s->ReferenceLine(m_rightX);
        add({ref.first, ref.second}, QPen(colour, 1, Qt::DashDotDotLine));
    }
    // The chart lays itself out on a posted event; it is delivered here because the scene is
    // rendered before control returns to the event loop.
    QCoreApplication::sendPostedEvents(chart, QEvent::LayoutRequest);
    scene.setSceneRect(QRectF(client));
    scene.render(&p, QRectF(client), QRectF(client));
    p.restore();
}

// After Layout the series share origin, scales and minimums, so the first filled slot can answer
// for all.
bool CGraphCtrl::PixelsToTimes(int32_t& x1, int32_t& x2) const {
    for (const auto& s : m_slots) {
        if (s) {
            s->PixelToTimeRange(x1, x2);
            return true;
        }
    }
    return false;
}

// The lowest slot with a match wins, and text is written just on a hit.
bool CGraphCtrl::HitTest(const QImage& image, int x, int y, QByteArray& text) const {
    for (const auto& s : m_slots)
        if (s && s->HitTest(image, x, y, text))
            return true;
    return false;
}

} // namespace charts
