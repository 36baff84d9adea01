/*
 * Draws one axis of a chart with QPainter and keeps the pixels-per-unit scale for whoever draws on
 * it. Colours, ends and range are set first; the tick methods then choose an interval count from
 * the axis's share of the main window, refresh the scale and rebuild the label list. Scale() keeps
 * its old value until ticks are drawn again, so a change of range or ends takes effect there only
 * after that.
 */
#include "calc/CurveAxis.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cstdlib>

namespace {

QFont CurveAxisFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7.5);
    return font;
}

} // namespace

CCurveAxis::CCurveAxis(Orientation orientation, int divisions)
    : m_orientation(orientation), m_divisions(divisions) {}

void CCurveAxis::SetColours(QRgb line, QRgb text) {
    m_line = line;
    m_text = text;
}

void CCurveAxis::SetEnds(QPoint start, QPoint end) {
    m_start = start;
    m_end = end;
}

void CCurveAxis::SetRange(float minimum, float maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

int CCurveAxis::Length() const {
    return m_orientation == Horizontal ? std::abs(m_end.x() - m_start.x())
                                       : std::abs(m_end.y() - m_start.y());
}

void CCurveAxis::SetScale() {
    const int a = Length();
    // An empty range has no scale: dividing by it would place every point at infinity.
    m_scale = HasRange() ? a / (double(m_maximum) - m_minimum) : 0;
}

// Linear from the minimum: on a 200-pixel axis from 0 to 10, pixel 50 gives 2.5. An axis of no
// length gives the minimum, which avoids dividing by zero.
double CCurveAxis::ValueAt(int pixels) const {
    const int a = Length();
    if (a == 0) return m_minimum;
    return m_minimum + (double(m_maximum) - m_minimum) * pixels / a;
}

void CCurveAxis::DrawLine(QPainter& painter) const {
    painter.setPen(QPen(QColor::fromRgb(m_line), 2, Qt::SolidLine));
    painter.drawLine(m_start, m_end);
}

void CCurveAxis::DrawLabel(QPainter& painter, QPoint at, const QString& text) const {
    painter.setFont(CurveAxisFont());
    painter.setPen(QColor::fromRgb(m_line));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(at.x(), at.y() + QFontMetrics(painter.font()).ascent(), text);
}

void CCurveAxis::DrawHorizontalTicks(QPainter& painter, int mainWidth) {
    m_labels.clear();
    const int a = Length();
    int n = 1;
    // With a main window 1000 wide, an axis of 600 pixels gets 20 intervals, one of 400 gets 10
    // and one of 150 stays at 1.
    if (a > mainWidth / 2) n = 20;
    else if (a > mainWidth / 3) n = 10;
    else if (a > mainWidth / 4) n = 5;
    else if (a > mainWidth / 5) n = 4;
    SetScale();
    painter.setPen(QPen(QColor::fromRgb(m_text), 1));
    painter.setFont(CurveAxisFont());
    const int ascent = QFontMetrics(painter.font()).ascent();
    // Whole pixels, so the last tick can stop short of the end: 610 / 20 gives 30, and the last
    // tick is at 600. The labels take their value from that pixel.
    const int step = a / n;
    const int left = std::min(m_start.x(), m_end.x());
    const int y = m_start.y();
    for (int k = 0; k <= n; ++k) {
        const int x = left + k * step;
        painter.drawLine(x, y, x, y + kTickLength);
        if (k % 2 == 0) {
            const QString text = QString::asprintf("%.4f", ValueAt(k * step));
            m_labels << text;
            painter.drawText(x - 10, y + 7 + ascent, text);
        }
    }
}

void CCurveAxis::DrawVerticalTicks(QPainter& painter, int mainHeight) {
    m_labels.clear();
    const int a = Length();
    int n = 1;
    if (a > mainHeight / 4) n = 10;
    else if (a > mainHeight / 6) n = 5;
    else if (a > mainHeight / 8) n = 3;
    else if (a > mainHeight / 10) n = 2;
    SetScale();
    painter.setPen(QPen(QColor::fromRgb(m_text), 1));
    painter.setFont(CurveAxisFont());
    const int ascent = QFontMetrics(painter.font()).ascent();
    const int step = a / n;
    // Pixel y grows downward, so the minimum sits at the larger y and the ticks climb from there.
    const int bottom = std::max(m_start.y(), m_end.y());
    const int x = m_start.x();
    const double valueStep = (double(m_maximum) - m_minimum) / n;
    for (int k = 0; k <= n; ++k) {
        const int y = bottom - k * step;
        painter.drawLine(x - kTickLength, y, x, y);
        const QString text = QString::asprintf("%.4f", m_minimum + valueStep * k);
        m_labels << text;
        painter.drawText(x - 45, y - 7 + ascent, text);
    }
}
