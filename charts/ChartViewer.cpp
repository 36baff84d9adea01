/*
 * Keeps which part of the data is visible and turns mouse drags and clicks over a rendered chart
 * into moves of that part. ViewPort does the arithmetic on fractions of the whole, and its setters
 * and moves end in Clamp, so left edge and width stay within 0 to 1. The widget maps pixels to
 * fractions over the plot area that SetChart stores, and paints the finished image. When a move
 * takes effect it sets m_needUpdate and then tells its owner, who is expected to build a new chart
 * and hand it back through SetChart, which clears the flag.
 */
#include "charts/ChartViewer.h"

#include "controls/ControlNotify.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace charts {

namespace {
constexpr int kViewerDragPixels = 3; // a press moved less than this is a click
}

void ViewPort::SetLeft(double left) {
    m_left = left;
    Clamp();
}

void ViewPort::SetWidth(double width) {
    m_width = width;
    Clamp();
}

void ViewPort::SetZoomInWidthLimit(double limit) {
    m_limit = std::clamp(limit, 0.0, 1.0);
    Clamp();
}

// The negated tests also catch NaN. Width is settled before left, because the left edge may go no
// further than 1 - width: width 0.25 allows at most 0.75.
void ViewPort::Clamp() {
    if (!(m_width > 0) || m_width > 1)
        m_width = 1;
    m_width = std::max(m_width, m_limit);
    if (!(m_left >= 0))
        m_left = 0;
    m_left = std::min(m_left, 1 - m_width);
}

bool ViewPort::ZoomTo(double from, double to) {
    if (to < from)
        std::swap(from, to);
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    const double oldLeft = m_left, oldWidth = m_width;
    // With left 0.2 and width 0.5, marking 0.5 to 1 gives width 0.25, centre 0.575 and so left
    // 0.45.
    double width = std::max((to - from) * m_width, m_limit);
    if (width >= m_width)
        return false; // at the limit already: the view stays as it is
    const double centre = m_left + (from + to) / 2 * m_width;
    m_width = width;
    m_left = centre - width / 2;
    Clamp();
    return m_left != oldLeft || m_width != oldWidth;
}

bool ViewPort::ZoomAt(double at, double factor) {
    const double oldLeft = m_left, oldWidth = m_width;
    // The centre is taken with the old width, before that changes. From left 0 and width 1, factor
    // 0.5 at 0.75 gives width 0.5 and left 0.5.
    const double centre = m_left + std::clamp(at, 0.0, 1.0) * m_width;
    double width = std::clamp(m_width * factor, m_limit, 1.0);
    if (factor < 1 && width >= m_width)
        return false;
    m_width = width;
    m_left = centre - width / 2;
    Clamp();
    return m_left != oldLeft || m_width != oldWidth;
}

bool ViewPort::Scroll(double share) {
    const double oldLeft = m_left;
    m_left += share * m_width;
    Clamp();
    return m_left != oldLeft;
}

CChartViewer::CChartViewer(QWidget* parent, int controlId) : QWidget(parent), m_id(controlId) {
    setMouseTracking(true);
}

void CChartViewer::SetChart(const CPriceChart& chart) {
    m_chart = RenderChart(chart);
    // Without a main pane the first pane serves. An empty rectangle makes Fraction return 0 and
    // turns drag scrolling off.
    m_plot = chart.MainPane() ? chart.MainPane()->plotArea
                              : (chart.Panes().empty() ? QRect() : chart.Panes().front().plotArea);
    m_needUpdate = false;
    setFixedSize(m_chart.image.size());
    update();
}

QString CChartViewer::TipAt(const QPoint& pos) const {
    for (const HotSpot& h : m_chart.hotSpots)
        if (h.rect.contains(pos)) return h.Tip();
    return QString();
}

double CChartViewer::Fraction(int x) const {
    if (m_plot.width() <= 0)
        return 0;
    return std::clamp(static_cast<double>(x - m_plot.left()) / m_plot.width(), 0.0, 1.0);
}

void CChartViewer::Notify(int code) {
    const win::HWND owner = ctrl::ParentHandleOf(this);
    // The code goes in the high word and the control id in the low word, as WM_COMMAND carries
    // them.
    if (owner)
        win::SendMessage(owner, win::WM_COMMAND, win::WPARAM((static_cast<unsigned>(code) << 16) | (m_id & 0xFFFF)), 0);
}

void CChartViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_chart.image);
    if (m_dragging && m_usage == kMouseUsageZoomIn) {
        // The span a zoom-in drag has marked so far.
        const int a = std::clamp(m_pressAt.x(), m_plot.left(), m_plot.right());
        const int b = std::clamp(m_lastAt.x(), m_plot.left(), m_plot.right());
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(QColor(0, 0, 255, 40));
        p.drawRect(QRect(QPoint(std::min(a, b), m_plot.top()), QPoint(std::max(a, b), m_plot.bottom())));
    }
}

void CChartViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressAt = m_lastAt = event->position().toPoint();
}

void CChartViewer::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Each move scrolls by the step since m_lastAt, not since the press: 50 pixels to the right on
    // a plot 500 wide is a share of -0.1.
    if (m_dragging && m_usage == kMouseUsageScroll && m_plot.width() > 0) {
        // Dragging the chart to the right shows earlier data.
        if (m_port.Scroll(-static_cast<double>(at.x() - m_lastAt.x()) / m_plot.width())) {
            m_needUpdate = true;
            Notify(kViewPortChanged);
        }
    }
    m_lastAt = at;
    if (m_dragging)
        update();
    Notify(kMouseMoveChart);
}

void CChartViewer::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const QPoint at = event->position().toPoint();
    // Sideways distance alone decides. A click halves the visible width about the point; a longer
    // drag zooms to the marked span.
    const bool click = std::abs(at.x() - m_pressAt.x()) < kViewerDragPixels;
    bool moved = false;
    if (m_usage == kMouseUsageZoomIn)
        moved = click ? m_port.ZoomAt(Fraction(at.x()), 0.5) : m_port.ZoomTo(Fraction(m_pressAt.x()), Fraction(at.x()));
    else if (m_usage == kMouseUsageZoomOut)
        moved = m_port.ZoomAt(Fraction(at.x()), 2);
    if (moved) {
        // Set before the notice, since the owner asks NeedUpdateChart while handling it.
        m_needUpdate = true;
        Notify(kViewPortChanged);
    }
    update();
}

bool CChartViewer::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace charts
