#pragma once

// The index graph's plot: up to 99 series of index values against the time of day, a time axis
// with hour-minute-second labels and a value axis with two-decimal labels. The ranges, scales and
// the pixel arithmetic (origin at x 55 and bottom - 25, pixels per second, pixel to time and
// value) are plain code; Draw hands the lines to Qt Charts on a chart whose axes map pixels to
// pixels, and paints the axis lines, ticks and labels itself (their whole-pixel tick spacing and
// fixed label offsets are not something a chart axis can be told).

#include "platform/win/Color.h"

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace charts {

// One point of a series: an index value and its time (seconds since 1970).
struct GraphPoint {
    float value;
    int32_t time;
};
static_assert(sizeof(GraphPoint) == 8);

// The plot's common ranges over every series.
struct GraphRanges {
    int32_t minTime = -1; // -1: not set
    int32_t maxTime = 0;
    std::optional<float> minValue;
    float maxValue = 0.0f;
    int32_t largestShown = 0;
};

class CGraphSeries {
public:
    static constexpr int kOriginX = 55;

    void SetData(const GraphPoint* points, int32_t count, float rawReference, win::COLORREF colour);
    void ApplyTimeRange(int32_t from, int32_t to);
    void SetOrigin(int32_t x, int32_t y) { m_originX = x, m_originY = y; }
    void SetScales(float timeScale, float valueScale) { m_timeScale = timeScale, m_valueScale = valueScale; }
    void SetCommonMinimum(int32_t minTime, float minValue) { m_minTime = minTime, m_minValue = minValue; }
    void SetColour(win::COLORREF colour) { m_colour = colour; }

    // The pixel of a point with the last draw's origin, scales and minimums (truncated).
    QPoint PointToPixel(const GraphPoint& p) const;
    // The polyline's pixels; empty when no point is shown.
    std::vector<QPoint> Polyline() const;
    // The reference line's two ends; rightX is the time axis' right end.
    std::pair<QPoint, QPoint> ReferenceLine(int32_t rightX) const;
    // Time and value of a pixel; a scale of 0 or less leaves its part 0.
    GraphPoint PixelToPoint(int32_t x, int32_t y) const;
    // Both x pixels to times, in place.
    void PixelToTimeRange(int32_t& x1, int32_t& x2) const;
    // Whether the series' colour is at (x, y) of the drawn image or one of its eight probes; on a
    // hit the tip text is "hh:mm:ss,value".
    bool HitTest(const QImage& image, int32_t x, int32_t y, QByteArray& text) const;

    win::COLORREF Colour() const { return m_colour; }
    int32_t MaxTime() const { return m_maxTime; }
    int32_t MinTime() const { return m_minTime; }
    float MaxValue() const { return m_maxValue; }
    std::optional<float> MinValue() const { return m_minValue; }
    int32_t ShownCount() const { return m_shownCount; }
    float ReferenceValue() const { return m_reference; }
    const std::vector<GraphPoint>& Shown() const { return m_shown; }

private:
    win::COLORREF m_colour = 0;
    int32_t m_originX = kOriginX, m_originY = 0;
    int32_t m_rawCount = 0, m_shownCount = 0;
    float m_timeScale = 1.0f, m_valueScale = 1.0f;
    int32_t m_maxTime = 0, m_minTime = -1;
    float m_reference = 0.0f, m_maxValue = 0.0f;
    std::optional<float> m_minValue;
    std::vector<GraphPoint> m_shown, m_raw;
};

class CGraphAxis {
public:
    enum Orientation : int16_t { kTime = 0, kValue = 1 };
    static constexpr int16_t kTickCount = 10;
    static constexpr int16_t kTickLength = 5;

    explicit CGraphAxis(Orientation o) : m_orientation(o) {}

    // Store the ends and the range and recompute the scale when the axis is longer than 0.
    void SetTimeAxis(QPoint start, QPoint end, int32_t minTime, int32_t maxTime);
    void SetValueAxis(QPoint start, QPoint end, float minValue, float maxValue);
    // Intervals of the labels for an axis of length L against the main window's extent (its
    // width for the time axis, its height for the value axis).
    int Intervals(int length, int mainExtent) const;
    struct Label {
        QPoint tickFrom, tickTo;
        QPoint textAt; // top-left corner
        QByteArray text;
    };
    // Ticks and labels as the last SetTimeAxis/SetValueAxis placed the axis; none when its
    // length is 0 or less.
    std::vector<Label> Labels(int mainExtent) const;
    // The axis line, ticks and labels.
    void Draw(QPainter& p, int mainExtent) const;

    float GetScale() const { return m_scale; }
    void SetColours(win::COLORREF line, win::COLORREF text) { m_lineColour = line, m_textColour = text; }
    QPoint Start() const { return m_start; }
    QPoint End() const { return m_end; }

private:
    int Length() const { return m_orientation == kTime ? m_end.x() - m_start.x() : m_end.y() - m_start.y(); }

    Orientation m_orientation;
    win::COLORREF m_lineColour = 0, m_textColour = 0;
    QPoint m_start, m_end;
    float m_maxValue = 0.0f, m_minValue = -1.0f;
    int32_t m_maxTime = 0, m_minTime = 0;
    float m_scale = 0.0f;
};

class CGraphCtrl {
public:
    static constexpr int kSlots = 99;

    CGraphCtrl();
    ~CGraphCtrl();

    void SetSeries(int slot, const GraphPoint* points, int32_t count, float rawReference,
                   win::COLORREF colour, int32_t from, int32_t to);
    void RemoveSeries(int slot);
    void SetSeriesColour(int slot, win::COLORREF colour);
    void ApplyTimeRange(int32_t from, int32_t to);
    void SetAxisColours(win::COLORREF line, win::COLORREF text);

    // Places the axes and the series on the client rectangle (margin code 0: a right margin of
    // 165, else the margin itself) with the common ranges; Draw does the same and then draws.
    void Layout(const QRect& client, int marginCode);
    void Draw(QPainter& p, const QRect& client, int marginCode, QSize mainWindow);

    GraphRanges GetRanges() const;
    bool IsOnTimeAxis(int x) const { return m_timeLine[0] <= x && x <= m_timeLine[2]; }
    QPoint GetTimeAxisEnd() const { return {m_timeLine[2], m_timeLine[3]}; }
    // Both pixels to times through the first series; false (and unchanged) with no series.
    bool PixelsToTimes(int32_t& x1, int32_t& x2) const;
    bool HitTest(const QImage& image, int x, int y, QByteArray& text) const;

    int SeriesCount() const { return m_count; }
    const CGraphSeries* Series(int slot) const;
    const CGraphAxis& TimeAxis() const { return m_timeAxis; }
    const CGraphAxis& ValueAxis() const { return m_valueAxis; }

private:
    int16_t m_count = 0;
    std::array<int32_t, 4> m_timeLine{}, m_valueLine{};
    CGraphAxis m_timeAxis{CGraphAxis::kTime};
    CGraphAxis m_valueAxis{CGraphAxis::kValue};
    std::array<std::unique_ptr<CGraphSeries>, kSlots> m_slots;
    QRect m_client;
    int m_rightX = 0;
};

} // namespace charts
