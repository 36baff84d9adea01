// Scrolling by whole rows and columns: scroll messages from the bars, the wheel and the keys,
// the scroll bars' ranges, and the timer that brings the current row back on screen once
// scrolling pauses.

#include "controls/GGrid.h"

#include "controls/ControlNotify.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

using namespace win;

// Moves the grid by changing m_topRow and m_leftCol, which are positions in the display order, not
// row or column indexes. Scroll codes arrive in OnVScroll and OnHScroll, which first ask
// ScrollAllowed and so the owner. They then go through SetTopRow and SetLeftColumn, which clamp,
// update the bars and request a repaint. Qt's bars work in pixels and only report:
// OnScrollBarAction turns their actions into codes, and SyncScrollBars writes the result back. A
// vertical scroll may leave a row in m_reselectRow, which OnTimer selects after a pause.
bool CGGrid::ScrollAllowed(int direction) {
    if (!GetScrolling() || IsEditing()) return false;
    return Notify(GridNotify::Scroll, m_curRow, m_curCol, direction, 0) != 0;
}

void CGGrid::SetTopRow(int position) {
    // Callers may pass positions past either end: with 10 rows, 12 becomes 9, and an empty grid
    // gives 0. An unchanged position returns without a repaint.
    position = std::clamp(position, 0, std::max(0, int(GetRowCount()) - 1));
    if (position == m_topRow) return;
    m_topRow = position;
    SyncScrollBars();
    Invalidate();
}

void CGGrid::SetLeftColumn(int position) {
    position = std::clamp(position, 0, std::max(0, int(GetColumnCount()) - 1));
    if (position == m_leftCol) return;
    m_leftCol = position;
    SyncScrollBars();
    // Unlike a vertical move, a sideways one shifts the column titles too, so the header is laid
    // out again.
    LayoutHeader();
    Invalidate();
}

// Rows (from the position, going down with direction 1 or up with -1, the position itself
// first when going down) that fit in the height below the header; at least one.
int CGGrid::PageRowsFrom(int position, int direction) const {
    const auto& rows = GetRowOrderArray();
    const int page = ClientHeight() - GetHeaderHeight();
    int n = 0, used = 0;
    // Going up starts at the row before the position, so the row count itself is a valid start, as
    // LastPageTop uses it.
    for (int p = direction > 0 ? position : position - 1; p >= 0 && p < int(rows.size());
         p += direction) {
        used += RowExtent(rows[size_t(p)]);
        // A row counts only if it fits whole: for a page of 100 and rows taking 30 each, the
        // fourth would reach 120 and the result is 3.
        if (used > page) break;
        ++n;
    }
    return std::max(1, n);
}

int CGGrid::LastPageTop() const {
    const int rows = int(GetRowCount());
    if (!rows) return 0;
    // Counts back from the end for the top at which the last row just fits: 50 rows with 12 to a
    // page give 38.
    return std::max(0, rows - PageRowsFrom(rows, -1));
}

void CGGrid::StartReselect(int row) {
    // Only notes the row as pending; the timer that acts on it is started at the end of OnVScroll.
    m_reselectRow = row;
    m_reselectDone = false;
}

void CGGrid::OnVScroll(int code, int position, bool) {
    // The end-of-scroll code is dropped before ScrollAllowed, so the owner is not notified of it.
    if (code == SB_ENDSCROLL || !ScrollAllowed(GridNotify::ScrollVertical)) return;
    const int rows = int(GetRowCount());
    const bool rowMode = m_selMode == 1 && IsValidRow(m_curRow);
    // Selecting at once also settles any pending row, so the timer will not jump back to an older
    // one.
    auto selectAt = [this](int pos) {
        SelectRow(GetRowOrderArray()[size_t(pos)], 0);
        m_reselectDone = true;
    };
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        const int direction = code == SB_LINEUP ? -1 : 1;
        // Reversing before the timer fired brings the current row back at once.
        if (!m_reselectDone && m_lastLineDirection == -direction && IsValidRow(m_reselectRow)) {
            SelectRow(m_reselectRow, 1);
            m_reselectDone = true;
        }
        m_lastLineDirection = direction;
        if (direction < 0 && m_topRow > 0) SetTopRow(m_topRow - 1);
        // Going down stops as soon as the last row is fully visible, so line steps leave no
        // growing gap below the rows.
        if (direction > 0 && LastFullyVisiblePosition() < rows - 1) SetTopRow(m_topRow + 1);
        break;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        if (!rows) break;
        // Needed to move the current row by as much as the page moves: if the top goes from 10 to
        // 22, a row at position 13 hands over to the one at 25.
        const int oldTop = m_topRow;
        // Page down starts at the first row not fully shown, but no further than the last page and
        // never back. With a last page at 38, a last full row of 19 gives 20 and one of 45 gives
        // 38.
        if (code == SB_PAGEUP)
            SetTopRow(std::max(0, m_topRow - PageRowsFrom(m_topRow, -1)));
        else
            SetTopRow(std::max(m_topRow, std::min(LastFullyVisiblePosition() + 1, LastPageTop())));
        // The current row keeps its place on the screen.
        if (IsValidRow(m_curRow))
            selectAt(std::clamp(GetRowPosition(m_curRow) + m_topRow - oldTop, 0, rows - 1));
        break;
    }
    case SB_TOP:
        SetTopRow(0);
        // A current row left below the screen is replaced by the last visible one; SB_BOTTOM does
        // the reverse with the top row.
        if (rowMode && GetRowPosition(m_curRow) > LastFullyVisiblePosition())
            selectAt(m_topRow + CountVisibleRows() - 1);
        m_reselectDone = true;
        break;
    case SB_BOTTOM:
        SetTopRow(LastPageTop());
        if (rowMode && GetRowPosition(m_curRow) < m_topRow) selectAt(m_topRow);
        m_reselectDone = true;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        int top = 0;
        // The position is in pixels and is rounded up to a row start: with rows taking 20 each, 45
        // gives row 3, which starts at 60. The search stops at the last row.
        while (top < rows - 1 && RowsBefore(top) < position)
            ++top;
        SetTopRow(top);
        if (rowMode) {
            const int pos = GetRowPosition(m_curRow);
            if (pos < m_topRow)
                SelectRow(GetRowOrderArray()[size_t(m_topRow)], 0);
            else if (pos > LastFullyVisiblePosition() && LastFullyVisiblePosition() >= m_topRow)
                SelectRow(GetRowOrderArray()[size_t(LastFullyVisiblePosition())], 0);
        }
        break;
    }
    default:
        return;
    }
    if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_THUMBPOSITION ||
        code == SB_THUMBTRACK) {
        // Remember the row to select once scrolling pauses: the current row while it is on
        // screen, else the nearest row that is.
        if (rowMode) {
            const int pos = GetRowPosition(m_curRow);
            // When not even the top row fits whole, this lies before m_topRow; the test below then
            // keeps the current row instead of picking one above the screen.
            const int last = LastFullyVisiblePosition();
            int keep = pos;
            if (pos < m_topRow)
                keep = m_topRow;
            else if (pos > last && last >= m_topRow)
                keep = last;
            StartReselect(GetRowOrderArray()[size_t(keep)]);
        }
    }
    // Setting a timer with the same id restarts its wait, so during steady scrolling it does not
    // fire until the codes pause for ReselectMs.
    SetTimer(GetSafeHwnd(), GridDefaults::ReselectTimer, GridDefaults::ReselectMs);
}

void CGGrid::OnTimer(UINT_PTR id) {
    if (id != UINT_PTR(GridDefaults::ReselectTimer)) return;
    // Such timers repeat until killed, and this one must act only once per pause.
    KillTimer(GetSafeHwnd(), id);
    if (m_reselectDone) return;
    m_reselectDone = true;
    // The row is checked again, since the grid may have changed while the timer ran.
    if (IsValidRow(m_reselectRow)) SelectRow(m_reselectRow, 1);
}

void CGGrid::OnHScroll(int code, int position, bool fromControl) {
    // The sideways codes run from SB_LINELEFT to SB_RIGHT; the end-of-scroll code lies above them
    // and is dropped here.
    if (code < SB_LINELEFT || code > SB_RIGHT || !ScrollAllowed(GridNotify::ScrollHorizontal))
        return;
    if (m_frozen) {
        OnFrozenHScroll(code, position);
        if (m_selMode == 1 && IsValidRow(m_curRow)) SelectRow(m_curRow, 0);
        if (m_selMode == 2 && IsValidColumn(m_curCol)) SelectColumn(m_curCol, 0);
    } else {
        OnShiftingHScroll(code, position);
    }
    // The scroll is passed on to the parent, except in linked mode or when the caller marks it as
    // coming from the control.
    if (!m_linkedMode && !fromControl)
        PostMessage(ctrl::ParentHandleOf(this), WM_HSCROLL, MAKELONG(WORD(code), WORD(position)),
                    0);
}

void CGGrid::OnShiftingHScroll(int code, int position) {
    const int columns = int(GetColumnCount());
    const auto& cols = GetColumnOrderArray();
    // Columns (from the position, rightwards, or leftwards before it) that fit the width.
    auto fitting = [&](int from, int direction) {
        int n = 0, used = 0;
        for (int p = direction > 0 ? from : from - 1; p >= 0 && p < columns; p += direction) {
            used += ColumnExtent(cols[size_t(p)]);
            if (used > ClientWidth()) break;
            ++n;
        }
        return std::max(1, n);
    };
    // The leftmost position at which the last column still fits: with 12 columns of which the last
    // 5 fit, it is 7.
    const int lastLeft = columns ? std::max(0, columns - fitting(columns, -1)) : 0;
    const auto& bands = VisibleColumns();
    const bool lastCut = !bands.empty() && bands.back().start + bands.back().size > ClientWidth();
    const int lastShown = m_leftCol + int(bands.size()) - 1;
    switch (code) {
    case SB_LINELEFT:
        SetLeftColumn(m_leftCol - 1);
        break;
    case SB_LINERIGHT:
        // Moves on only while something is hidden at the right, either further columns or the cut
        // part of the last one shown.
        if (lastShown < columns - 1 || lastCut) SetLeftColumn(m_leftCol + 1);
        break;
    case SB_PAGELEFT:
        SetLeftColumn(m_leftCol - fitting(m_leftCol, -1));
        break;
    case SB_PAGERIGHT:
        // Capped at the last page, yet never moving back when single steps have already gone past
        // it.
        SetLeftColumn(std::max(m_leftCol, std::min(m_leftCol + fitting(m_leftCol, 1), lastLeft)));
        break;
    case SB_LEFT:
        SetLeftColumn(0);
        break;
    case SB_RIGHT:
        SetLeftColumn(lastLeft);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        int left = 0;
        while (left < columns - 1 && ColumnsBefore(left) < position)
            ++left;
        SetLeftColumn(left);
        break;
    }
    default:
        return;
    }
    if (m_selMode == 2 && IsValidColumn(m_curCol)) {
        // Fetched again after the move, so that the selected column is brought to the nearest one
        // now shown: left of the screen it becomes the first, right of it the last.
        const auto& shown = VisibleColumns();
        const int pos = GetColumnPosition(m_curCol);
        int keep = pos;
        if (pos < m_leftCol)
            keep = m_leftCol;
        else if (!shown.empty() && pos > shown.back().position)
            keep = shown.back().position;
        SelectColumn(cols[size_t(keep)], 0);
    }
}

void CGGrid::wheelEvent(QWheelEvent* event) {
    if (!GetScrolling()) {
        // An ignored wheel event goes on to the parent widget, which may scroll instead.
        event->ignore();
        return;
    }
    // Fine wheels send parts of a notch, so the rest is carried over. If a notch were 120, three
    // turns of 50 would give one notch and keep 30. Division truncates towards zero, so both
    // directions behave alike.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / GridDefaults::WheelDelta;
    m_wheelRemainder %= GridDefaults::WheelDelta;
    // Turned away from the user the wheel scrolls up.
    const bool up = notches > 0;
    for (int i = 0; i < std::abs(notches); ++i) {
        // A step of -1 means a page per notch, other values a number of lines. The messages are
        // posted, so each step later passes through OnVScroll with its checks.
        if (m_wheelStep == -1) {
            PostMessage(GetSafeHwnd(), WM_VSCROLL, up ? SB_PAGEUP : SB_PAGEDOWN, 0);
        } else {
            for (int k = 0; k < m_wheelStep; ++k)
                PostMessage(GetSafeHwnd(), WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
        }
    }
    event->accept();
}

void CGGrid::scrollContentsBy(int, int) {
    // The grid scrolls by rows and columns itself; the bars only report.
}

void CGGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    EndRowEdit(0);
    // The bars are worked out from the new geometry and may change the room left, so the header is
    // laid out last.
    GeometryChanged();
    UpdateScrollBars();
    LayoutHeader();
}

void CGGrid::ShowScrollBars(int bar, int show) {
    // Bit 2 stands for the vertical bar and bit 1 for the horizontal one; any value other than
    // SB_VERT is taken as horizontal.
    const int bit = bar == SB_VERT ? 2 : 1;
    m_scrollBars = show ? (m_scrollBars | bit) : (m_scrollBars & ~bit);
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == SB_VERT)
        setVerticalScrollBarPolicy(policy);
    else
        setHorizontalScrollBarPolicy(policy);
    GeometryChanged();
}

void CGGrid::UpdateScrollBars() {
    // Changing a bar's policy can resize the viewport and so lead back here through resizeEvent;
    // the flag stops that recursion.
    if (m_inScrollBarUpdate) return;
    m_inScrollBarUpdate = true;
    const QRect area = contentsRect();
    bool vertical = false, horizontal = false;
    if (GetScrolling() && !area.isEmpty()) {
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int rowsHeight = area.height() - GetHeaderHeight();
        // Each bar takes room from the other, so the vertical one is tested twice. With 190 pixels
        // for rows and a total height of 180 it is not needed, but a horizontal bar 16 high leaves
        // 174, and then it is.
        vertical = TotalHeight() > rowsHeight;
        horizontal = m_linkedMode && FullWidth() > area.width() - (vertical ? extent : 0);
        if (horizontal && !vertical) vertical = TotalHeight() > rowsHeight - extent;
    }
    ShowScrollBars(SB_VERT, vertical);
    ShowScrollBars(SB_HORZ, horizontal);
    m_inScrollBarUpdate = false;
    SyncScrollBars();
}

void CGGrid::SyncScrollBars() {
    QScrollBar* v = verticalScrollBar();
    const int rowsPage = std::max(0, ClientHeight() - GetHeaderHeight());
    // The range is set before the value because Qt clamps a value to the range in force. Values
    // are pixel offsets of whole rows, the same unit OnVScroll compares with RowsBefore.
    v->setRange(0, std::max(0, TotalHeight() - rowsPage));
    v->setPageStep(std::max(1, rowsPage));
    v->setSingleStep(GridDefaults::RowHeight);
    v->setValue(RowsBefore(m_topRow));
    QScrollBar* h = horizontalScrollBar();
    h->setSingleStep(GridDefaults::ColumnWidth);
    if (m_frozen) {
        // The thumb gives the offset of the first shown scrollable column.
        const int room = std::max(1, ClientWidth() - m_frozenWidth);
        // Whole columns may take the offset past the point where the rest just fits.
        h->setRange(m_frozenWidth,
                    std::max({m_frozenWidth, FullWidth() - room, FrozenScrollPosition()}));
        h->setPageStep(room);
        h->setValue(FrozenScrollPosition());
        return;
    }
    h->setRange(0, std::max(0, TotalWidth() - ClientWidth()));
    h->setPageStep(std::max(1, ClientWidth()));
    h->setValue(ColumnsBefore(m_leftCol));
}

void CGGrid::OnScrollBarAction(Qt::Orientation orientation, int action) {
    // The vertical codes serve both directions, because Windows gives the horizontal ones the same
    // numbers, such as SB_LINEDOWN and SB_LINERIGHT.
    static constexpr std::pair<int, int> kCodes[] = {
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderToMinimum, SB_TOP},
        {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
        {QAbstractSlider::SliderMove, SB_THUMBTRACK},
    };
    const auto it = std::find_if(std::begin(kCodes), std::end(kCodes),
                                 [action](const auto& c) { return c.first == action; });
    // Actions without a scroll code are ignored.
    if (it == std::end(kCodes)) return;
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (orientation == Qt::Vertical)
        OnVScroll(it->second, bar->sliderPosition());
    else
        OnHScroll(it->second, bar->sliderPosition());
    // The bar shows where the whole rows or columns put it, not where the mouse left it.
    SyncScrollBars();
}

int CGGrid::SelectRowCentred(int row) {
    int cut = 0;
    const int fit = CountVisibleRows(&cut);
    // The row that would be on top with the wanted one in the middle: row 50 with 11 fitting gives
    // 45. If that is no valid row, nothing is selected and the result is 0.
    const int n = row - fit / 2;
    if (!IsValidRow(n)) return 0;
    if (cut) {
        SelectRow(0, 1);
        // These steps are only posted, so they are handled after this method has returned and the
        // row is already selected.
        for (int i = 0; i < n; ++i)
            PostMessage(GetSafeHwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    }
    SelectRow(row, 0);
    StartReselect(row);
    return 1;
}
