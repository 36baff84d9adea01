/*
 * Measures and draws single lines of grid text on two paths. The constructor fills a table of
 * glyphs and advances for a fixed run of characters; text wholly within it is measured by adding
 * advances and painted as a glyph run. Other text goes through the font metrics and drawText.
 * AsciiWidth makes the choice: a negative result means the table cannot serve the text.
 */
#include "controls/GridText.h"

#include <QGlyphRun>
#include <QPainter>
#include <cmath>

namespace {
constexpr int kTabStop = 8; // tab stops every eight characters
}

CGridText::CGridText(const QFont& font)
    : m_font(font), m_metrics(font), m_ascent(m_metrics.ascent()),
      m_height(m_metrics.ascent() + m_metrics.descent()) {
    m_raw = QRawFont::fromFont(font);
    if (!m_raw.isValid()) return;
    QString ascii;
    for (char16_t c = kFirst; c <= kLast; ++c)
        ascii.append(QChar(c));
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(ascii);
    // The tables are indexed by character minus kFirst, so there must be exactly one glyph per
    // character.
    if (glyphs.size() != ascii.size()) return;
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // A character the font lacks (glyph 0) would need a fallback font: drawText finds it.
        if (glyphs[i] == 0) return;
        m_glyphs[size_t(i)] = glyphs[i];
        m_advances[size_t(i)] = advances[i].x();
    }
    // Set last, so a table left half filled by an early return is not used.
    m_table = true;
}

QString CGridText::ExpandTabs(const QString& text) {
    if (!text.contains(QLatin1Char('\t'))) return text;
    QString out;
    for (QChar c : text) {
        // Pads to the next stop: after "ab" a tab adds 8 - 2 = 6 spaces, and at column 8 a full 8.
        if (c == QLatin1Char('\t'))
            out.append(QString(kTabStop - out.size() % kTabStop, QLatin1Char(' ')));
        else
            out.append(c);
    }
    return out;
}

qreal CGridText::AsciiWidth(const QString& text) const {
    if (!m_table) return -1;
    qreal w = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < kFirst || u > kLast) return -1;
        w += m_advances[u - kFirst];
    }
    return w;
}

qreal CGridText::Width(const QString& text) const {
    const QString t = ExpandTabs(text);
    const qreal w = AsciiWidth(t);
    return w >= 0 ? w : m_metrics.horizontalAdvance(t);
}

qreal CGridText::Baseline(const QRectF& rect) const {
    // Centres the line's height in the rectangle and rounds to a whole pixel: top 10, height 20,
    // line height 15 and ascent 12 give 25.
    return std::floor(rect.top() + (rect.height() - m_height) / 2 + m_ascent + 0.5);
}

// Callers must first get a non-negative AsciiWidth for this text, since the table lookups here are
// unchecked.
void CGridText::DrawAscii(QPainter& painter, qreal x, qreal baseline, const QString& text) {
    const qsizetype n = text.size();
    m_runGlyphs.resize(n);
    m_runPositions.resize(n);
    qreal at = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const size_t k = size_t(text[i].unicode() - kFirst);
        m_runGlyphs[i] = m_glyphs[k];
        m_runPositions[i] = QPointF(at, 0);
        at += m_advances[k];
    }
    QGlyphRun run;
    run.setRawFont(m_raw);
    // setRawData does not copy, so both arrays must stay unchanged until the run is drawn.
    run.setRawData(m_runGlyphs.constData(), m_runPositions.constData(), int(n));
    painter.drawGlyphRun(QPointF(std::round(x), baseline), run);
}

// Uses the rectangle only for the baseline; text is neither shortened nor aligned to its width.
void CGridText::DrawFrom(QPainter& painter, const QRectF& rect, qreal x, const QString& text) {
    if (text.isEmpty()) return;
    const QString t = ExpandTabs(text);
    const qreal baseline = Baseline(rect);
    if (AsciiWidth(t) >= 0) {
        DrawAscii(painter, x, baseline, t);
    } else {
        painter.setFont(m_font);
        painter.drawText(QPointF(std::round(x), baseline), t);
    }
}

void CGridText::Draw(QPainter& painter, const QRectF& rect, const QString& text,
                     Qt::Alignment align) {
    if (text.isEmpty() || rect.width() <= 0) return;
    // Printable ASCII has no tabs: only other texts need expanding and the font's layout.
    QString t = text;
    qreal w = AsciiWidth(t);
    bool ascii = w >= 0;
    if (!ascii) {
        t = ExpandTabs(text);
        w = AsciiWidth(t);
        ascii = w >= 0;
        if (!ascii) w = m_metrics.horizontalAdvance(t);
    }
    if (w > rect.width()) {
        t = m_metrics.elidedText(t, Qt::ElideRight, rect.width());
        // Alignment below needs the shortened width, and the ellipsis may lie outside the table,
        // hence drawText.
        w = m_metrics.horizontalAdvance(t);
        ascii = false;
    }
    qreal x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() - w;
    else if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - w) / 2;
    const qreal baseline = Baseline(rect);
    if (ascii) {
        DrawAscii(painter, x, baseline, t);
    } else {
        painter.setFont(m_font);
        painter.drawText(QPointF(std::round(x), baseline), t);
    }
}
