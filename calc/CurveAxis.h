#pragma once

// CCurveAxis: one axis of the yield-curve drawing (Years across, Yield up): its line, ticks and
// labels, and the pixels-per-unit scale the curve is drawn with.

#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>

class QPainter;

class CCurveAxis {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };
    static constexpr int kTickLength = 5;

    CCurveAxis(Orientation orientation, int divisions);

    void SetColours(QRgb line, QRgb text);
    void SetEnds(QPoint start, QPoint end);
    void SetRange(float minimum, float maximum);

    // A 2-pixel line between the ends.
    void DrawLine(QPainter& painter) const;
    // A caption in the line colour, its top left corner at the point.
    void DrawLabel(QPainter& painter, QPoint at, const QString& text) const;
    // Ticks and their values; the number of intervals follows the main window's width (across)
    // or height (up). Both set the scale.
    void DrawHorizontalTicks(QPainter& painter, int mainWidth);
    void DrawVerticalTicks(QPainter& painter, int mainHeight);

    // Pixels per unit of value; 0 when the range is empty (nothing can be placed on it).
    double Scale() const { return m_scale; }
    bool HasRange() const { return m_maximum > m_minimum; }
    int Length() const;
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    QPoint Start() const { return m_start; }
    QPoint End() const { return m_end; }
    // The value at a pixel distance from the axis's origin end.
    double ValueAt(int pixels) const;
    // The labels the last tick drawing wrote, in drawing order.
    const QStringList& TickLabels() const { return m_labels; }

private:
    void SetScale();

    Orientation m_orientation;
    int m_divisions;
    QRgb m_line = 0;
    QRgb m_text = 0;
    QPoint m_start;
    QPoint m_end;
    float m_minimum = 0;
    float m_maximum = 0;
    double m_scale = 0;
    QStringList m_labels;
};
