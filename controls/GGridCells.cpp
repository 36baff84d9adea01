// The operations through which owners fill and shape a grid: counts and sizes, cell writes,
// colours, lines and switches, geometry and display orders.

#include "controls/GGrid.h"

#include "controls/GEdit.h"
#include "controls/GridHeaderCtrl.h"
#include "controls/GridHeaderModel.h"
#include "platform/win/Fonts.h"
#include "services/FloatFormat.h"

#include <QHeaderView>
#include <algorithm>
#include <cmath>

using namespace win;

namespace {
// Widest precision SetItemDouble prints: a row data slot holding a huge number must not make
// the grid format megabytes of zeros.
constexpr int kMaxPrecision = 99;
} // namespace

// ---- counts, sizes, types ----

uint32_t CGGrid::SetRowCount(uint32_t count) {
    // An edit on a row that is about to go ends unsaved before the resize, so the owner hears
    // EndEdit while that row still exists. EndRowEdit leaves m_editRow at -1, which is below every
    // count, 0 included.
    const uint32_t old = GetRowCount();
    if (m_editRow >= int(count)) EndRowEdit(0);
    const bool reselect = m_curRow >= int(count);
    ResizeRows(count);
    const int lastPosition = int(count) - 1;
    // The inner min can give -1 on an empty grid, and the outer max turns that into 0. Going from
    // 10 rows to 4 with top position 7 gives 3, and going to 0 rows gives 0.
    m_topRow = std::max(0, std::min(m_topRow, lastPosition));
    if (m_dragRow >= int(count) || m_dragTarget >= int(count)) EndRowDrag();
    // A current row that was cut off moves to the new last row: current row 7 of 10 becomes 3 when
    // 4 rows stay. With no rows left it becomes -1, and row selection (mode 1) falls back to 0
    // because it has nothing to stand on.
    if (reselect) {
        m_curRow = int(count) - 1;
        if (m_curRow < 0 && m_selMode == 1) m_selMode = 0;
    }
    GeometryChanged();
    UpdateScrollBars();
    if (reselect && m_curRow >= 0 && m_selMode == 1) SelectRow(m_curRow, 0);
    Invalidate();
    return old;
}

uint32_t CGGrid::SetColumnCount(uint32_t count) {
    const uint32_t old = GetColumnCount();
    const bool reselect = m_curCol >= int(count);
    // The frozen part is laid out again over the new columns, when it still leaves one to
    // scroll.
    const int frozen = m_frozenCount;
    // UnfreezeColumns gives collapsed columns their real widths back, and it needs the old columns
    // and their freeze entries for that. It also zeroes m_frozenCount, hence the copy above.
    UnfreezeColumns();
    // This runs before ResizeColumns because RemoveColumnEdit ignores a column whose index is no
    // longer valid.
    for (uint32_t c = count; c < old; ++c)
        RemoveColumnEdit(int(c));
    m_edits.resize(count);
    // Key columns that survive keep their order relative to each other.
    m_keyColumns.erase(std::remove_if(m_keyColumns.begin(), m_keyColumns.end(),
                                      [count](int c) { return c >= int(count); }),
                       m_keyColumns.end());
    ResizeColumns(count);
    m_leftCol = std::max(0, std::min(m_leftCol, int(count) - 1));
    // A sort column past the end becomes the last remaining column. -1 stays -1, and a count of 0
    // also gives -1.
    m_sortColumn = std::min(m_sortColumn, int(count) - 1);
    // A framed range that loses either end is dropped whole, not shortened.
    if (m_frameColRange && (m_frameFirstCol >= int(count) || m_frameLastCol >= int(count)))
        m_frameColRange = false;
    // The flag is up while the grid itself changes the header, which tells these changes from the
    // user's. It must go down again right after the call.
    m_inHeaderUpdate = true;
    m_headerModel->Resize(int(count));
    m_inHeaderUpdate = false;
    // Only added columns need a header section synced; when the count shrinks this loop does not
    // run.
    for (uint32_t c = old; c < count; ++c)
        SyncHeaderSection(int(c));
    if (reselect) {
        m_curCol = int(count) - 1;
        if (m_curCol < 0 && m_selMode == 2) m_selMode = 0;
    }
    GeometryChanged();
    UpdateScrollBars();
    LayoutHeader();
    if (reselect && m_curCol >= 0 && m_selMode == 2) SelectColumn(m_curCol, 0);
    // FreezeColumns takes the last frozen position, not a count. With 3 frozen columns and a new
    // count of 3 it gets 2, finds no column left to scroll and refuses, so the grid stays
    // unfrozen.
    if (frozen) FreezeColumns(frozen - 1);
    Invalidate();
    return old;
}

// A hidden row or column has a negative size: validity is asked of the index, not the old size.
int CGGrid::SetRowHeight(int row, int height) {
    if (!IsValidRow(row)) return -1;
    const int old = StoreRowHeight(row, height);
    GeometryChanged();
    UpdateScrollBars();
    Invalidate();
    return old;
}

// This is the quiet half of SetColumnWidth: scroll bars, header layout and repaint are left to the
// caller. ShowScrollableFrom relies on that when it changes many widths in one scroll step.
int CGGrid::SetColumnWidthNoRedraw(int column, int width, int updateHeader) {
    if (!IsValidColumn(column)) return -1;
    const int old = StoreColumnWidth(column, width);
    // While a frozen scroll collapses or restores columns, only those behind the frozen part
    // change width, so the frozen width still holds and is not summed again for each of them.
    if (m_frozen && !m_inFrozenScroll) RecomputeFrozenWidth();
    if (updateHeader) SyncHeaderSection(column);
    GeometryChanged();
    return old;
}

int CGGrid::SetColumnWidth(int column, int width, int updateHeader) {
    if (!IsValidColumn(column)) return -1;
    const int old = SetColumnWidthNoRedraw(column, width, updateHeader);
    if (m_selMode == 1) SelectRow(m_curRow, 0);
    if (m_selMode == 2) SelectColumn(m_curCol, 0);
    UpdateScrollBars();
    LayoutHeader();
    Invalidate();
    return old;
}

int CGGrid::SetColumnType(int column, int type) {
    const int old = StoreColumnType(column, type);
    // TextFor hands type 7 columns the second text object, so it is created here, when the first
    // such column needs it.
    if (old >= 0 && type == 7) EnsureSecondFont();
    return old;
}

void CGGrid::EnsureSecondFont() {
    // It is built once, from the grid font as it is at that moment; later calls keep it.
    if (m_text2) return;
    // The offset applies to the grid font's logical height, the height of its character cell.
    m_font2 = m_font;
    // With a cell height of 16 and an offset of 4 the second font gets a cell height of 20.
    win::SetCellHeight(m_font2, win::CellHeight(m_font) + m_fontHeightOffset);
    m_text2 = std::make_unique<CGridText>(m_font2);
}

CGridText& CGGrid::TextFor(int column) {
    // Until the second font exists, a type 7 column falls back to the grid font.
    return GetColumnType(column) == 7 && m_text2 ? *m_text2 : *m_text;
}

// ---- texts and numbers ----

int CGGrid::SetItemText(int row, int column, const QString& text, int mark) {
    // The typed setters below all turn their value into text and end here. When the store refuses
    // the write, the result is 0 and nothing is repainted. EndRowEdit calls StoreText itself to
    // skip the repaint.
    if (!StoreText(row, column, text, mark)) return 0;
    RepaintCell(row, column);
    return 1;
}

int CGGrid::SetItemChar(int row, int column, QChar ch, int mark) {
    return SetItemText(row, column, QString(ch), mark);
}

int CGGrid::SetItemLong(int row, int column, int32_t value, int mark) {
    // QString::number writes plain decimal digits without group separators, whatever the locale
    // is.
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemULong(int row, int column, uint32_t value, int mark) {
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemInt(int row, int column, int value, int mark) {
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemUInt(int row, int column, unsigned value, int mark) {
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemShort(int row, int column, int16_t value, int mark) {
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemUShort(int row, int column, uint16_t value, int mark) {
    return SetItemText(row, column, QString::number(value), mark);
}

int CGGrid::SetItemDouble(int row, int column, double value, int mark, int precision) {
    // The cell is checked here as well as in the store, because the row data is read before any
    // text is written.
    if (!ValidCell(row, column)) return 0;
    // A precision of -1 asks for the row's own: data slot 3, if the rows have that many slots and
    // it holds at least 1. A slot of 4 prints 4 decimals, a slot of 0 prints 2. An explicit 0
    // stays 0, and other negative values give 2.
    if (precision == -1) {
        const int slot3 = GetRowDataCount() > 3 ? GetRowData(row, 3) : 0;
        precision = slot3 >= 1 ? slot3 : 2;
    } else if (precision < 0) {
        precision = 2;
    }
    // The cap covers both sources: 5000 becomes 99 whether the caller passed it or the row slot
    // held it.
    precision = std::min(precision, kMaxPrecision);
    return SetItemText(row, column, FixedText(value, precision), mark);
}

// ---- colours that repaint ----

COLORREF CGGrid::SetSelRowBkColor(COLORREF colour) {
    const COLORREF old = GetSelRowBkColor();
    // Both selection colours are stored in one call, so the one that does not change is read back
    // and passed along.
    StoreSelColours(colour, GetSelRowTextColor());
    Invalidate();
    return old;
}

COLORREF CGGrid::SetSelRowTextColor(COLORREF colour) {
    const COLORREF old = GetSelRowTextColor();
    StoreSelColours(GetSelRowBkColor(), colour);
    Invalidate();
    return old;
}

COLORREF CGGrid::SetGridLineColor(COLORREF colour, int repaint) {
    const COLORREF old = GetGridLineColor();
    StoreGridLineColor(colour);
    // Only the value 1 repaints; any other value stores the colour and leaves the repaint to the
    // caller.
    if (repaint == 1) Invalidate();
    return old;
}

// ---- lines, header and switches ----

int CGGrid::SetHorzLineWidth(int width) {
    const int old = GetHorzLineWidth();
    // StoreLines takes both widths and both switches at once. Each setter passes its new value and
    // reads back the other three.
    StoreLines(width, GetVertLineWidth(), GetHorzGridLines(), GetVertGridLines());
    UpdateScrollBars();
    Invalidate();
    return old;
}

void CGGrid::VertLinesChanged() {
    // A header section spans its column and the vertical line, so a change of the line alters all
    // sections. The frozen width is a sum of such extents and has to follow.
    for (int c = 0; c < int(GetColumnCount()); ++c)
        SyncHeaderSection(c);
    if (m_frozen) RecomputeFrozenWidth();
    UpdateScrollBars();
    LayoutHeader();
    Invalidate();
}

int CGGrid::SetVertLineWidth(int width) {
    const int old = GetVertLineWidth();
    StoreLines(GetHorzLineWidth(), width, GetHorzGridLines(), GetVertGridLines());
    VertLinesChanged();
    return old;
}

int CGGrid::SetHorzGridLines(int on) {
    const int old = SetOpt(GridOpt::HorzGridLines, on);
    // The switch is held twice, as an option and among the line settings. Both are written here so
    // that they agree.
    StoreLines(GetHorzLineWidth(), GetVertLineWidth(), on != 0, GetVertGridLines());
    UpdateScrollBars();
    Invalidate();
    return old;
}

int CGGrid::SetVertGridLines(int on) {
    const int old = SetOpt(GridOpt::VertGridLines, on);
    StoreLines(GetHorzLineWidth(), GetVertLineWidth(), GetHorzGridLines(), on != 0);
    VertLinesChanged();
    return old;
}

int CGGrid::SetSelectionFrame(int on) {
    const int old = SetOpt(GridOpt::SelectionFrame, on);
    Invalidate();
    return old;
}

int CGGrid::SetAutoRedraw(int on) {
    const int old = SetOpt(GridOpt::AutoRedraw, on);
    // Switching redraw on repaints the whole grid once, which catches up with changes made while
    // it was off.
    if (on) Invalidate();
    return old;
}

int CGGrid::SetColumnNavigation(int on) {
    // std::exchange stores the new value and returns the previous one; any nonzero argument is
    // kept as 1.
    return std::exchange(m_columnNavigation, on ? 1 : 0);
}

int CGGrid::SetScrolling(int on) {
    const int old = SetOpt(GridOpt::Scrolling, on);
    UpdateScrollBars();
    return old;
}

int CGGrid::SetFocusOnClick(int on) {
    return std::exchange(m_focusOnClick, on ? 1 : 0);
}

int CGGrid::SetRowDrag(int on) {
    const int old = SetOpt(GridOpt::RowDrag, on);
    // A drag that is under way when the switch goes off is ended at once, so it cannot go on
    // without its option.
    if (!on && m_rowDragging) EndRowDrag();
    return old;
}

int CGGrid::SetNoResizeMessage(int linked) {
    const int old = std::exchange(m_linkedMode, linked ? 1 : 0);
    UpdateScrollBars();
    return old;
}

int CGGrid::SetWheelStep(int lines) {
    return std::exchange(m_wheelStep, lines);
}

int CGGrid::ShowHeader(int show) {
    const int old = SetOpt(GridOpt::HeaderVisible, show);
    m_header->setVisible(show != 0);
    // Row bands start at the header height, so bands cached before the switch would place the rows
    // wrongly.
    GeometryChanged();
    UpdateScrollBars();
    Invalidate();
    return old;
}

int CGGrid::EnableHeader(int on) {
    return SetOpt(GridOpt::HeaderEnabled, on);
}

int CGGrid::SetHeaderDragDrop(int on) {
    const int old = SetOpt(GridOpt::HeaderDragDrop, on);
    m_header->setSectionsMovable(on != 0);
    return old;
}

int CGGrid::SetHeaderFitsColumns(int fits) {
    const int old = std::exchange(m_headerFits, fits ? 1 : 0);
    LayoutHeader();
    return old;
}

QString CGGrid::SetColumnTitle(int column, const QString& title) {
    // The header's own count is checked too: SetColumnCount resizes the grid before the header, so
    // for a moment a valid column may have no section yet. An empty result can mean a refusal or
    // an empty old title.
    if (!IsValidColumn(column) || column >= m_header->count()) return QString();
    const QString old = GetColumnTitle(column);
    m_headerModel->SetTitle(column, title);
    return old;
}

QString CGGrid::GetColumnTitle(int column) const {
    if (!IsValidColumn(column) || column >= m_header->count()) return QString();
    // Reading cuts a title to 256 characters, while the model keeps it whole. The old title that
    // SetColumnTitle returns is cut in the same way.
    constexpr int kTitleRead = 256;
    return m_headerModel->Title(column).left(kTitleRead);
}

int CGGrid::GetTitleWidth(int column) const {
    if (!IsValidColumn(column) || column >= m_header->count()) return 0;
    return GetTitleWidth(GetColumnTitle(column));
}

int CGGrid::GetTitleWidth(const QString& title) const {
    // The header's item holds the column and its vertical line.
    return std::max(0, m_headerCtrl->TitleWidth(title) - VertLine());
}

QFont CGGrid::SetFont(const QFont& font) {
    QFont old = std::exchange(m_font, font);
    // Text is measured through m_text, so it must be rebuilt together with the font.
    m_text = std::make_unique<CGridText>(m_font);
    Invalidate();
    return old;
}

// ---- geometry ----

int CGGrid::ClientWidth() const {
    return viewport()->width();
}

int CGGrid::ClientHeight() const {
    return viewport()->height();
}

const std::vector<CGGrid::Band>& CGGrid::VisibleRows() const {
    // Row and column bands are cached and filled in one pass. A change to sizes, order or scroll
    // position must be followed by GeometryChanged before the bands are read again.
    if (!m_geometryValid) {
        m_rowBands.clear();
        m_colBands.clear();
        const auto& rows = GetRowOrderArray();
        const int bottom = ClientHeight();
        // Bands run from the top position until one would start at or below the bottom edge, so
        // the last may be cut. With a header of 20, rows of height 20 plus a line of 1 and a
        // client height of 100, they start at 20, 41, 62 and 83.
        for (int p = m_topRow, y = GetHeaderHeight(); p < int(rows.size()) && y < bottom; ++p) {
            const int r = rows[size_t(p)];
            // A hidden row still gets a band, of size 0. So the band at index k always belongs to
            // position m_topRow + k, which RowTop and GetVisibleCellRect count on.
            m_rowBands.push_back({p, r, y, std::max(0, GetRowHeight(r))});
            y += RowExtent(r);
        }
        const auto& cols = GetColumnOrderArray();
        const int right = ClientWidth();
        for (int p = m_leftCol, x = 0; p < int(cols.size()) && x < right; ++p) {
            const int c = cols[size_t(p)];
            m_colBands.push_back({p, c, x, std::max(0, GetColumnWidth(c))});
            x += ColumnExtent(c);
        }
        m_geometryValid = true;
    }
    return m_rowBands;
}

const std::vector<CGGrid::Band>& CGGrid::VisibleColumns() const {
    // Called only to fill the cache, since VisibleRows builds the column bands too.
    VisibleRows();
    return m_colBands;
}

int CGGrid::RowTop(int position) const {
    const auto& bands = VisibleRows();
    const int k = position - m_topRow;
    if (k >= 0 && k < int(bands.size())) return bands[size_t(k)].start;
    // Off-screen positions are worked out as a distance from the top row and may come out
    // negative. With a header of 20, extents of 21 and top position 5, position 3 gives 20 + (63 -
    // 105) = -22.
    const int offset = RowsBefore(position) - RowsBefore(m_topRow);
    return GetHeaderHeight() + offset;
}

int CGGrid::ColumnLeft(int position) const {
    const auto& bands = VisibleColumns();
    const int k = position - m_leftCol;
    if (k >= 0 && k < int(bands.size())) return bands[size_t(k)].start;
    return ColumnsBefore(position) - ColumnsBefore(m_leftCol);
}

QRect CGGrid::GetCellRect(int row, int column, int invalidate) {
    if (!ValidCell(row, column)) return QRect();
    // The rectangle may lie partly or wholly outside the viewport; GetVisibleCellRect is the
    // variant limited to cells that have bands. A hidden row or column gives it a height or width
    // of 0.
    const QRect r(ColumnLeft(GetColumnPosition(column)), RowTop(GetRowPosition(row)),
                  std::max(0, GetColumnWidth(column)), std::max(0, GetRowHeight(row)));
    if (invalidate) InvalidateRect(r);
    return r;
}

QRect CGGrid::GetRowRect(int row, int invalidate) {
    if (!IsValidRow(row)) return QRect();
    const QRect r(0, RowTop(GetRowPosition(row)), TotalWidth(), std::max(0, GetRowHeight(row)));
    if (invalidate) InvalidateRect(r);
    return r;
}

QRect CGGrid::GetColumnRect(int column, int invalidate) {
    if (!IsValidColumn(column)) return QRect();
    const QRect r(ColumnLeft(GetColumnPosition(column)), 0, std::max(0, GetColumnWidth(column)),
                  TotalHeight());
    if (invalidate) InvalidateRect(r);
    return r;
}

QRect CGGrid::GetVisibleCellRect(int row, int column, int invalidate) {
    if (!ValidCell(row, column)) return QRect();
    const auto& rows = VisibleRows();
    const auto& cols = VisibleColumns();
    const int rk = GetRowPosition(row) - m_topRow, ck = GetColumnPosition(column) - m_leftCol;
    if (rk < 0 || ck < 0 || rk >= int(rows.size()) || ck >= int(cols.size())) return QRect();
    const Band& rb = rows[size_t(rk)];
    const Band& cb = cols[size_t(ck)];
    // A hidden cell inside the visible range has a band but no area, so it gives an empty
    // rectangle and no repaint.
    if (rb.size <= 0 || cb.size <= 0) return QRect();
    const QRect r(cb.start, rb.start, cb.size, rb.size);
    if (invalidate) InvalidateRect(r);
    return r;
}

int CGGrid::GetTopRowIndex() const {
    // m_topRow is a display position, and the order array turns it into a row index. Positions and
    // indices share the range 0 to count - 1, so IsValidRow serves for both; an empty grid gives
    // -1.
    return IsValidRow(m_topRow) ? GetRowOrderArray()[size_t(m_topRow)] : -1;
}

int CGGrid::GetLeftColumnIndex() const {
    return IsValidColumn(m_leftCol) ? GetColumnOrderArray()[size_t(m_leftCol)] : -1;
}

void CGGrid::OffsetTopRow(int delta) {
    if (m_topRow == 0 && delta < 0) return;
    // The upper bound is kept at 0 or more because std::clamp needs its low bound not above its
    // high one, even without rows. With 10 rows, top 8 and a delta of 5 give 9. Repainting is left
    // to the caller.
    m_topRow = std::clamp(m_topRow + delta, 0, std::max(0, int(GetRowCount()) - 1));
    GeometryChanged();
}

int CGGrid::IsRowVisible(int row) const {
    const int position = GetRowPosition(row);
    if (position < m_topRow) return 0;
    const int top = RowTop(position);
    // The top edge decides: a row whose lower part is cut off by the bottom still counts as
    // visible.
    return top >= GetHeaderHeight() && top < ClientHeight() ? 1 : 0;
}

int CGGrid::IsColumnVisible(int column) const {
    const int position = GetColumnPosition(column);
    if (position < m_leftCol) return 0;
    const int left = ColumnLeft(position);
    return left >= 0 && left < ClientWidth() ? 1 : 0;
}

int CGGrid::IsCellVisible(int row, int column) const {
    return IsRowVisible(row) && IsColumnVisible(column) ? 1 : 0;
}

int CGGrid::CountVisibleRows(int* lastRowCut) const {
    const auto& rows = VisibleRows();
    // The pointer may be null. Otherwise it receives 0 or 1, which LastFullyVisiblePosition
    // subtracts as a number.
    if (lastRowCut)
        *lastRowCut = !rows.empty() && rows.back().start + rows.back().size > ClientHeight();
    return int(rows.size());
}

int CGGrid::LastFullyVisiblePosition() const {
    int cut = 0;
    const int count = CountVisibleRows(&cut);
    // With top position 5 and four bands, the last one cut, this gives 5 + 4 - 1 - 1 = 7. Without
    // any band it lies before the top position.
    return m_topRow + count - 1 - cut;
}

int CGGrid::MoveRow(int row, int position) {
    const int old = ReorderRow(row, position);
    if (old < 0) return -1;
    ClearRangeMarks();
    GeometryChanged();
    Invalidate();
    return old;
}

int CGGrid::MoveColumnNoRedraw(int column, int position) {
    const int old = ReorderColumn(column, position);
    if (old < 0) return -1;
    if (column < m_header->count()) {
        m_inHeaderUpdate = true;
        // moveSection works on visual positions. The grid's order has already changed at this
        // point, so the column's old place is asked of the header, which still has the old order.
        m_header->moveSection(m_header->visualIndex(column), position);
        m_inHeaderUpdate = false;
    }
    GeometryChanged();
    return old;
}

int CGGrid::MoveColumn(int column, int position) {
    const int old = MoveColumnNoRedraw(column, position);
    if (old < 0) return -1;
    if (m_selMode == 2) SelectColumn(m_curCol, 0);
    ClearRangeMarks();
    Invalidate();
    return old;
}

int CGGrid::GetFitWidth(int index, uint32_t flags) {
    // One flag alone limits the search to the row or column given by index. Both together measure
    // the whole grid and ignore index; neither gives -1. The top bit switches the result from
    // pixels to a count of characters.
    constexpr uint32_t kRow = 1, kColumn = 2, kCharacters = 0x80000000;
    const bool row = flags & kRow, column = flags & kColumn;
    if (!row && !column) return -1;
    if (row && !column && !IsValidRow(index)) return -1;
    if (column && !row && !IsValidColumn(index)) return -1;
    qreal widest = 0;
    for (int r = 0; r < int(GetRowCount()); ++r) {
        if (row && !column && r != index) continue;
        for (int c = 0; c < int(GetColumnCount()); ++c) {
            if (column && !row && c != index) continue;
            const QString& text = CellAt(r, c).text;
            widest = std::max(widest,
                              (flags & kCharacters) ? qreal(text.size()) : TextFor(c).Width(text));
        }
    }
    // Rounding up keeps the last fraction of a pixel: 41.2 becomes 42. Without cells the result is
    // 0.
    return int(std::ceil(widest));
}

int CGGrid::GetTextWidth(const QString& text) const {
    return int(std::ceil(m_text->Width(text)));
}
