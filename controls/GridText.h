#pragma once

// Draws the texts of grid cells in one font. Cell texts are mostly short printable ASCII
// (prices, quantities, codes): those are laid out from a table of glyphs and advances made once
// per font, with no shaping, and drawn as one glyph run, which is what keeps a market watch's
// repaints cheap. Any other text goes through QPainter::drawText.

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <QVarLengthArray>
#include <array>

class QPainter;
class QRectF;

class CGridText {
public:
    explicit CGridText(const QFont& font);

    const QFont& Font() const { return m_font; }
    const QFontMetricsF& Metrics() const { return m_metrics; }

    // Width of the text in pixels (tabs expanded).
    qreal Width(const QString& text) const;
    // The text in the rectangle on one line, vertically centred, aligned by flags
    // (Qt::AlignLeft, AlignRight or AlignHCenter), cut at the end with an ellipsis when it
    // is wider than the rectangle.
    void Draw(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment align);
    // The text starting at x, vertically centred in the rectangle, not cut.
    void DrawFrom(QPainter& painter, const QRectF& rect, qreal x, const QString& text);

private:
    static constexpr char16_t kFirst = 0x20, kLast = 0x7E;
    static QString ExpandTabs(const QString& text);
    // The ASCII width, or -1 when the text has another character.
    qreal AsciiWidth(const QString& text) const;
    qreal Baseline(const QRectF& rect) const;
    void DrawAscii(QPainter& painter, qreal x, qreal baseline, const QString& text);

    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_ascent = 0; // the metrics' answers, asked once: each question looks the font up
    qreal m_height = 0;
    QRawFont m_raw;
    bool m_table = false;
    std::array<quint32, kLast - kFirst + 1> m_glyphs{};
    std::array<qreal, kLast - kFirst + 1> m_advances{};
    QVarLengthArray<quint32, 32> m_runGlyphs;
    QVarLengthArray<QPointF, 32> m_runPositions;
};
