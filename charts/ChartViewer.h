#pragma once

// CChartViewer: the control that shows a rendered chart. It keeps the view port (the visible
// part of the data as left edge and width, fractions of the whole) with a zoom-in width limit,
// handles the mouse by its mouse usage (drag to scroll, click or drag to zoom in, click to zoom
// out) and tells its owner by WM_COMMAND: kViewPortChanged when the view port moved,
// kMouseMoveChart when the mouse moves over the chart. Hot spots of the chart show their
// tool-tips.

#include "charts/ChartRenderer.h"

#include <QWidget>

namespace charts {

// Notification codes of the viewer, in the high word of WM_COMMAND's first parameter.
constexpr int kViewPortChanged = 1000;
constexpr int kMouseMoveChart = 1001;

// Mouse usages.
constexpr int kMouseUsageDefault = 0;
constexpr int kMouseUsageScroll = 1;
constexpr int kMouseUsageZoomIn = 3;
constexpr int kMouseUsageZoomOut = 4;

// The view port without a widget: the visible part of the data as fractions of the whole.
class ViewPort {
public:
    double Left() const { return m_left; }
    double Width() const { return m_width; }
    double ZoomInWidthLimit() const { return m_limit; }
    void SetLeft(double left);
    void SetWidth(double width);
    void SetZoomInWidthLimit(double limit);
    // Narrows to [from, to] (fractions of the visible part), never below the limit; false when
    // nothing moved.
    bool ZoomTo(double from, double to);
    // Zooms by factor (below 1 in, above 1 out) about a point (fraction of the visible part).
    bool ZoomAt(double at, double factor);
    // Moves by a share of the visible part (positive: later data).
    bool Scroll(double share);

private:
    void Clamp();
    double m_left = 0;
    double m_width = 1;
    double m_limit = 0;
};

class CChartViewer : public QWidget {
public:
    explicit CChartViewer(QWidget* parent = nullptr, int controlId = 0);

    // Shows a chart: its image, its hot spots, and the main pane's plot area, over which the
    // mouse works. Clears the need for a new chart.
    void SetChart(const CPriceChart& chart);
    const std::vector<HotSpot>& HotSpots() const { return m_chart.hotSpots; }
    QRect PlotArea() const { return m_plot; }

    ViewPort& Port() { return m_port; }
    const ViewPort& Port() const { return m_port; }
    // True once the view port moved since the last chart was set.
    bool NeedUpdateChart() const { return m_needUpdate; }
    void SetMouseUsage(int usage) { m_usage = usage; }
    // The tool-tip text of the hot spot under a point, empty where there is none.
    QString TipAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Notify(int code);
    double Fraction(int x) const;

    int m_id;
    RenderedChart m_chart;
    QRect m_plot;
    ViewPort m_port;
    int m_usage = kMouseUsageDefault;
    bool m_needUpdate = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    QPoint m_lastAt;
};

} // namespace charts
