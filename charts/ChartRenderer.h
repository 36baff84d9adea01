#pragma once

// Draws a CPriceChart into an image. The panes' plot areas, horizontal grid, y axes, lines,
// fills, bars, candlesticks and mark lines are drawn by Qt Charts; the frame, the title, the x
// labels with their bold and minor marks, the legends, the mark and volume-axis labels, the
// high-low-open-close bars and the trend line over them are drawn here with QPainter (each
// place says why). Hot spots come with the candles, the bars and the points of the lines.

#include "charts/ArrayMath.h"
#include "charts/LabelFormat.h"
#include "charts/PriceChart.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace charts {

// What the tool-tips of a layer are made from: its template, read once, and each field's value
// at every point.
struct HotSpotTips {
    LabelFormat::Template format;
    std::vector<std::pair<QString, Series>> fields;
};

// A place of the image with its tool-tip, whose text is made when it is asked for (a pointer
// resting on the place).
struct HotSpot {
    QRect rect;
    std::shared_ptr<const HotSpotTips> tips;
    int point = 0;
    QString Tip() const;
};

struct RenderedChart {
    QImage image;
    std::vector<HotSpot> hotSpots;
};

// The value scale of a pane's main y axis.
struct PaneScale {
    bool empty = true; // nothing to draw: no points, a single point, no value or a zero range
    double lo = 0, hi = 0; // the values at the bottom and at the top margin of the plot area
    double step = 0;       // between ticks
};

// The scale the renderer gives a pane of a chart of pointCount points.
PaneScale ScaleOf(const ChartPane& pane, int pointCount);

RenderedChart RenderChart(const CPriceChart& chart);

} // namespace charts
