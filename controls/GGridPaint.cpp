// Painting: the visible cells with their colours, margins, spans, lines and the selection
// frame; single-cell repaints; the split numbers of type-7 columns; change-mark ageing; locked
// updates.

#include "controls/GGrid.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

using namespace win;

namespace {

// Turns changed cells and areas into paints of the viewport. Invalidate, InvalidateRect and
// PaintCell only ask Qt for an update; the drawing happens later in paintEvent, which goes through
// PaintRegion to PaintOne for each touched cell. Two pending flags record who asked, so that the
// owner hears of full paints but not of mere cell repaints. Cell repaints of one burst are
// gathered in m_pendingCells and handed over together when a posted event arrives. While the grid
// is locked, changed and aged cells wait in two queues, whose flush methods feed them to
// PaintCell.
Qt::Alignment AlignOf(uint8_t attributes) {
    if (attributes & GridAttr::Centre) return Qt::AlignHCenter;
    if (attributes & GridAttr::Right) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// The first band whose extent (start .. next band's start) reaches past `from`.
template <class Bands> size_t FirstBandReaching(const Bands& bands, int from) {
    // upper_bound gives the first band starting after `from`, so the band before it is the one
    // wanted. With starts 0, 50 and 120, a `from` of 60 finds the band at 120 and the result is 1.
    const auto it = std::upper_bound(bands.begin(), bands.end(), from,
                                     [](int v, const auto& band) { return v < band.start; });
    // A `from` left of or above the first band, or an empty list, gives 0; callers compare the
    // index with the size before using it.
    return it == bands.begin() ? 0 : size_t(it - bands.begin() - 1);
}

} // namespace

// The flag makes the coming paint a full one, so that paintEvent sends Painted even if cell
// repaints are merged into it.
void CGGrid::Invalidate() {
    GeometryChanged();
    m_otherPaintPending = true;
    viewport()->update();
}

void CGGrid::InvalidateRect(const QRect& rect) {
    // Leaves before the flag is set: an empty rectangle causes no paint, and the flag would
    // otherwise turn a later cell repaint into a full one.
    if (rect.isEmpty()) return;
    m_otherPaintPending = true;
    viewport()->update(rect);
}

void CGGrid::RepaintCell(int row, int column) {
    const QRect rect = GetVisibleCellRect(row, column);
    if (rect.isEmpty()) return;
    // The lock is tested first, so a cell changed under a lock is queued whether or not auto
    // redraw is on.
    if (m_locked)
        QueueChangedCell(row, column, rect);
    else if (GetAutoRedraw())
        PaintCell(row, column, rect);
}

// Draws nothing itself. The first call of a burst goes straight to update(), and later ones wait
// in m_pendingCells until FlushPendingCells joins them into one region.
void CGGrid::PaintCell(int row, int column, const QRect& rect) {
    if (rect.isEmpty()) return;
    // The cell with its lines, so that neighbouring cells merge into few rectangles.
    QRect r = rect.adjusted(0, 0, VertLine(), HorzLine());
    // From the span position on, the row is a single cell reaching to the last column, so the
    // rectangle must grow to the right edge. QRect's right is inclusive, hence the - 1: a total of
    // 300 with 80 scrolled off gives 219.
    const int span = GetRowSpan(row);
    if (span >= 0 && GetColumnPosition(column) >= span)
        r.setRight(std::max(r.right(), TotalWidth() - ColumnsBefore(m_leftCol) - 1));
    m_cellPaintPending = true;
    if (m_flushPosted) {
        m_pendingCells.push_back(r);
        return;
    }
    // The first repaint of a burst asks Qt for a paint; the rest join it before that paint
    // comes (the flush is queued ahead of Qt's low-priority paint request).
    m_flushPosted = true;
    QCoreApplication::postEvent(this, new QEvent(FlushEventType()));
    viewport()->update(r);
}

QEvent::Type CGGrid::FlushEventType() {
    // Registered once and kept, since each registration hands out a new number and event() would
    // no longer recognise the events already posted.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool CGGrid::event(QEvent* event) {
    if (event->type() == FlushEventType()) {
        FlushPendingCells();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void CGGrid::FlushPendingCells() {
    // Cleared even when nothing is waiting, as after a burst of one cell; otherwise later cells
    // would be collected with no event on the way to flush them.
    m_flushPosted = false;
    if (m_pendingCells.empty()) return;
    // Qt merges updates one by one, each costing as much as the region it joins; sorted
    // rectangles join at the region's end, so a burst costs what its number of cells does.
    std::sort(m_pendingCells.begin(), m_pendingCells.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    // A cell changed repeatedly in the burst leaves equal rectangles, which the sort normally
    // brings side by side, so comparing with the predecessor drops them cheaply.
    for (size_t i = 0; i < m_pendingCells.size(); ++i)
        if (i == 0 || m_pendingCells[i] != m_pendingCells[i - 1]) region += m_pendingCells[i];
    m_pendingCells.clear();
    viewport()->update(region);
}

// Gives the selection frame in viewport coordinates, or an invalid rectangle when there is no
// current row or column for the selection mode. With grid lines off, the frame is still one pixel
// thick.
QRect CGGrid::FrameRect() const {
    const int hl = GetHorzGridLines() ? GetHorzLineWidth() : 1;
    const int vl = GetVertGridLines() ? GetVertLineWidth() : 1;
    const auto& rows = VisibleRows();
    const int rowsBottom =
        rows.empty() ? GetHeaderHeight() : rows.back().start + rows.back().size + HorzLine();
    const int right = TotalWidth() - ColumnsBefore(m_leftCol);
    QRect frame;
    if (m_selMode == 1 && IsValidRow(m_curRow)) {
        // The frame lies on the line above the row and on the row's own line. For a top of 40, a
        // height of 18 and a line of 1 it covers y 39 to 58.
        const int top = RowTop(GetRowPosition(m_curRow));
        frame = QRect(QPoint(0, top - hl),
                      QPoint(right - 1, top + std::max(0, GetRowHeight(m_curRow)) + hl - 1));
        if (m_frameColRange) {
            const int first = GetColumnPosition(m_frameFirstCol);
            const int last = GetColumnPosition(m_frameLastCol);
            // The two frame columns may stand in either order on screen, so their positions are
            // sorted before the edges are taken.
            const int a = std::min(first, last), b = std::max(first, last);
            const int lastColumn = GetColumnOrderArray()[size_t(b)];
            frame.setLeft(ColumnLeft(a) - (a > 0 ? vl : 0));
            frame.setRight(ColumnLeft(b) + std::max(0, GetColumnWidth(lastColumn)) + vl - 1);
        }
    } else if (m_selMode == 2 && IsValidColumn(m_curCol)) {
        const int left = ColumnLeft(GetColumnPosition(m_curCol));
        frame = QRect(QPoint(left - vl, GetHeaderHeight()),
                      QPoint(std::min(left + std::max(0, GetColumnWidth(m_curCol)) + vl, right) - 1,
                             rowsBottom - 1));
    }
    // Keeps the frame off the empty area below the rows. If its top lies below that limit the
    // height turns negative, the rectangle is invalid and PaintRegion draws no frame.
    if (frame.isValid()) frame.setBottom(std::min(frame.bottom(), rowsBottom - 1));
    return frame;
}

void CGGrid::paintEvent(QPaintEvent* event) {
    // A paint that only cell repaints asked for is no full paint: the owner hears of the others.
    const bool full = m_otherPaintPending || !m_cellPaintPending;
    // Reset before drawing, so that a request made by the owner's Painted handler counts for the
    // next paint. If neither flag was set, Qt itself wanted the paint, and it counts as full.
    m_otherPaintPending = m_cellPaintPending = false;
    const QRegion& region = event->region();
    QPainter painter(viewport());
    if (region.rectCount() <= 1) {
        PaintRegion(painter, region);
    } else {
        // Qt draws text slowly under a clip of many rectangles (the cells of a burst): the
        // cells are painted into a scratch image without a clip and copied through it.
        const QRect bounds = region.boundingRect();
        // The image uses viewport coordinates, so the same rectangle serves as source and target
        // of the copies. Since right() is inclusive, an area ending at 799 needs a width of 800.
        // The image is kept between paints and remade only when too small.
        if (m_scratch.width() < bounds.right() + 1 || m_scratch.height() < bounds.bottom() + 1)
            m_scratch = QImage(
                viewport()->size().expandedTo(QSize(bounds.right() + 1, bounds.bottom() + 1)),
                QImage::Format_RGB32);
        {
            QPainter scratch(&m_scratch);
            scratch.setClipRect(bounds);
            PaintRegion(scratch, region);
        }
        // Small copies, one per rectangle: Qt hands large ones to worker threads.
        for (const QRect& area : region)
            painter.drawImage(area.topLeft(), m_scratch, area);
    }
    // Closed before the owner is notified, because Qt allows only one active painter on a device
    // at a time.
    painter.end();
    if (full) Notify(GridNotify::Painted, m_nm.row, m_nm.column, 0, 0);
}

// The order of the steps matters, as each draws over the one before: cells, empty areas,
// horizontal lines, selection frame and finally the mark of a dragged row.
void CGGrid::PaintRegion(QPainter& painter, const QRegion& region) {
    const auto& rows = VisibleRows();
    const auto& cols = VisibleColumns();
    const int hl = HorzLine(), vl = VertLine();
    const QRect client = viewport()->rect();
    const int header = GetHeaderHeight();
    const int rowsBottom = rows.empty() ? header : rows.back().start + rows.back().size + hl;
    const int colsRight = cols.empty() ? 0 : cols.back().start + cols.back().size + vl;

    // The cells each rectangle of the region touches, each painted once.
    const bool several = region.rectCount() > 1;
    // One flag per visible cell, at row band times column count plus column band: with 10 columns,
    // row 2 and column 3 use index 23. A single rectangle meets each cell once and needs no flags.
    if (several) m_painted.assign(rows.size() * cols.size(), 0);
    for (const QRect& area : region) {
        if (rows.empty() || cols.empty() || area.bottom() < header) continue;
        for (size_t rk = FirstBandReaching(rows, std::max(area.top(), header));
             rk < rows.size() && rows[rk].start <= area.bottom(); ++rk) {
            const Band& rb = rows[rk];
            if (rb.size <= 0) continue;
            const int span = GetRowSpan(rb.index);
            for (size_t ck = FirstBandReaching(cols, area.left());
                 ck < cols.size() && cols[ck].start <= area.right(); ++ck) {
                const bool spanned = span >= 0 && cols[ck].position >= span;
                size_t unit = ck;
                // The rest of a spanned row is one cell from its first visible column.
                while (spanned && unit > 0 && cols[unit - 1].position >= span)
                    --unit;
                if (several) {
                    uint8_t& done = m_painted[rk * cols.size() + unit];
                    if (done) continue;
                    done = 1;
                }
                // A spanned cell reaches to the last column, its line landing on that column's.
                const Band& cb = cols[unit];
                PaintOne(painter, rb, cb,
                         spanned ? TotalWidth() - ColumnsBefore(cb.position) - vl : cb.size);
                // The spanned cell has covered the rest of the row, so the remaining columns must
                // not be painted over it.
                if (spanned) break;
            }
        }
    }

    // The empty area right of the columns (up to the top, where a header that fits its columns
    // ends early) and below the rows.
    const QColor back = ToQColor(GetBkColor());
    if (colsRight < client.width())
        painter.fillRect(QRect(colsRight, 0, client.width() - colsRight, rowsBottom), back);
    if (rowsBottom < client.height())
        painter.fillRect(QRect(0, rowsBottom, client.width(), client.height() - rowsBottom), back);

    const int right = TotalWidth() - ColumnsBefore(m_leftCol);
    // Drawn after the cells, whose vertical lines run down through the crossings; the horizontal
    // line therefore wins there, even over the frozen divider.
    if (GetHorzGridLines() && GetHorzLineWidth() > 0) {
        const QColor line = ToQColor(GetGridLineColor());
        for (const Band& rb : rows)
            painter.fillRect(QRect(0, rb.start + rb.size, right, GetHorzLineWidth()), line);
    }

    if (GetSelectionFrame()) {
        const QRect frame = FrameRect();
        if (frame.isValid()) {
            // These thicknesses must match the ones in FrameRect, which placed the edges so that
            // the bars land on the grid lines.
            const int t = GetHorzGridLines() ? GetHorzLineWidth() : 1;
            const int s = GetVertGridLines() ? GetVertLineWidth() : 1;
            const QColor colour = ToQColor(GetSelRowBkColor());
            painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), t), colour);
            painter.fillRect(QRect(frame.left(), frame.bottom() - t + 1, frame.width(), t), colour);
            painter.fillRect(QRect(frame.left(), frame.top(), s, frame.height()), colour);
            painter.fillRect(QRect(frame.right() - s + 1, frame.top(), s, frame.height()), colour);
        }
    }

    if (m_rowDragging && IsValidRow(m_dragTarget)) {
        const int y = RowTop(GetRowPosition(m_dragTarget));
        painter.fillRect(QRect(0, y, client.width(), 1), ToQColor(GetTextColor()));
    }
}

void CGGrid::PaintOne(QPainter& painter, const Band& row, const Band& column, int width) {
    // In a spanned row the text comes from the column at the span position, while colours and
    // alignment come from the first visible column. The text thus stays on screen when its own
    // column is scrolled off.
    const GridCell& style = CellAt(row.index, column.index);
    const int span = GetRowSpan(row.index);
    const bool spanned = span >= 0 && column.position >= span;
    const GridCell& content =
        spanned ? CellAt(row.index, GetColumnOrderArray()[size_t(span)]) : style;

    const bool band =
        GetSelectionFrame() && GetSelectionColors() &&
        ((m_selMode == 1 && row.index == m_curRow) || (m_selMode == 2 && column.index == m_curCol));
    const Colours colours = CellColours(style, column.position, band, GetRangeSelection());

    width = std::max(0, width);
    const QRect cell(column.start, row.start, width, row.size);
    painter.fillRect(cell, ToQColor(colours.back));
    int left = 0, right = 0;
    GetColumnMargins(column.index, left, right);
    QRect text = cell;
    // A column no wider than its margins gives them up, so that the text keeps some room: with
    // margins of 4 and 4, a width of 8 is used whole, while a width of 20 leaves 12.
    if (spanned || width > left + right) text.adjust(left, 0, -right, 0);
    if (!content.text.isEmpty()) {
        const QColor pen = ToQColor(colours.text);
        if (painter.pen().color() != pen) painter.setPen(pen);
        if (GetColumnType(column.index) == 7 && m_text2)
            DrawSplitNumber(painter, text, content.text, style.attributes);
        else
            m_text->Draw(painter, QRectF(text), content.text, AlignOf(style.attributes));
    }
    // The line after the last frozen column is the frozen divider.
    if (GetVertGridLines() && GetVertLineWidth() > 0)
        painter.fillRect(
            QRect(column.start + width, row.start, GetVertLineWidth(), row.size + HorzLine()),
            ToQColor(m_frozen && column.position == LastFrozenPosition() ? GetFrozenLineColor()
                                                                         : GetGridLineColor()));
    ++m_paintedCells;
}

void CGGrid::DrawSplitNumber(QPainter& painter, const QRect& rect, const QString& text,
                             int attributes) {
    const int point = int(text.indexOf(QLatin1Char('.')));
    if ((attributes & GridAttr::Centre) || point < 0) return;
    // The point stays with the whole part: "12.345" becomes "12." in the first font and "345" in
    // the second.
    const QString whole = text.left(point + 1), fraction = text.mid(point + 1);
    const qreal w1 = m_text->Width(whole), w2 = m_text2->Width(fraction);
    const QRectF r(rect);
    // Clipping is set only when the two parts are too wide together. It intersects with the clip
    // of the running paint, which must stay in force, and is undone by the restore below.
    const bool clip = w1 + w2 > r.width();
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    // Right-aligned parts are placed from the right edge backwards. With the edge at 100 and
    // widths of 30 and 20, the fraction starts at 80 and the whole part at 50.
    if (attributes & GridAttr::Right) {
        m_text2->DrawFrom(painter, r, r.right() - w2, fraction);
        m_text->DrawFrom(painter, r, r.right() - w2 - w1, whole);
    } else {
        m_text->DrawFrom(painter, r, r.left(), whole);
        m_text2->DrawFrom(painter, r, r.left() + w1, fraction);
    }
    if (clip) painter.restore();
}

// Returns the count as it was before any reset.
int64_t CGGrid::PaintedCellCount(bool reset) {
    const int64_t n = m_paintedCells;
    if (reset) m_paintedCells = 0;
    return n;
}

// ---- change marks ----

void CGGrid::AgeHighlights() {
    bool aged = false;
    const int rows = int(GetRowCount()), columns = int(GetColumnCount());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            uint8_t& mark = CellAt(r, c).mark;
            // Only the step from 1 to 0 repaints: a mark of 3 lasts three calls. The zero test
            // comes first, since decrementing an unsigned 0 would wrap to 255.
            if (!mark || --mark) continue;
            aged = true;
            if (GetColumnPosition(c) < m_leftCol) continue;
            const QRect rect = GetVisibleCellRect(r, c);
            if (rect.isEmpty()) continue;
            if (m_locked)
                QueueAgedCell(r, c);
            else
                PaintCell(r, c, rect);
        }
    }
    // Aged cells do not wait for the lock to end; with auto redraw on they are painted together
    // after the pass.
    if (aged && GetAutoRedraw() && m_locked) FlushAgedCells();
}

// ---- locked updates ----

int CGGrid::LockUpdate(int lock, int limit) {
    // The former state is returned so that a caller can restore it. Locks do not nest: a single
    // unlock ends them. A limit outside 0 to QueueLimit falls back to QueueLimit.
    const int old = m_locked ? 1 : 0;
    if (lock) {
        m_locked = true;
        m_queueLimit =
            limit >= 0 && limit <= GridDefaults::QueueLimit ? limit : GridDefaults::QueueLimit;
    } else {
        m_locked = false;
        FlushChangedCells();
        m_queueLimit = GridDefaults::QueueLimit;
    }
    return old;
}

void CGGrid::QueueChangedCell(int row, int column, const QRect& rect) {
    // A full queue is emptied before the new cell goes in: with a limit of 2, the third cell sends
    // the first two to PaintCell and then waits alone.
    if (int(m_changedQueue.size()) >= m_queueLimit) FlushChangedCells();
    m_changedQueue.push_back({row, column, rect});
}

void CGGrid::QueueAgedCell(int row, int column) {
    if (int(m_agedQueue.size()) >= m_queueLimit) FlushAgedCells();
    // Stored without a rectangle, because FlushAgedCells works it out anew; a cell no longer
    // visible by then gives an empty one, which PaintCell ignores.
    m_agedQueue.push_back({row, column, QRect()});
}

int CGGrid::FlushChangedCells() {
    const int n = int(m_changedQueue.size());
    // PaintCell only requests updates and never adds to this queue, so the loop can walk it
    // directly and clear it afterwards.
    for (const QueuedCell& q : m_changedQueue)
        PaintCell(q.row, q.column, q.rect);
    m_changedQueue.clear();
    return n;
}

int CGGrid::FlushAgedCells() {
    const int n = int(m_agedQueue.size());
    for (const QueuedCell& q : m_agedQueue)
        PaintCell(q.row, q.column, GetVisibleCellRect(q.row, q.column));
    m_agedQueue.clear();
    return n;
}
