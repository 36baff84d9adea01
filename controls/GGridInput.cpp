// Selection, mouse and keys: the current row or column and its frame, clicks and drags, the
// keyboard, each reported to the owner first.

#include "controls/GGrid.h"

#include "controls/ControlNotify.h"

#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

using namespace win;

// ---- selection ----

int CGGrid::SelectRow(int row, int scrollIntoView, int firstColumn, int lastColumn) {
    // The row is an index, not a position, and -1 asks to clear the selection. The result is the
    // row that was current before, so -1 comes back both for a bad index and when there was none.
    if (row < -1 || row >= int(GetRowCount())) return -1;
    if (row >= 0 && IsValidColumn(firstColumn) && IsValidColumn(lastColumn))
        SetSelColumnRange(firstColumn, lastColumn);
    return Select(1, row, scrollIntoView);
}

int CGGrid::SelectColumn(int column, int scrollIntoView) {
    if (column < -1 || column >= int(GetColumnCount())) return -1;
    return Select(2, column, scrollIntoView);
}

int CGGrid::Select(int mode, int index, int scrollIntoView) {
    const bool rows = mode == 1;
    // A reference, so the assignments below write straight to m_curRow or m_curCol. In m_selMode,
    // 1 stands for a row, 2 for a column and 0 for no selection.
    int& current = rows ? m_curRow : m_curCol;
    const int previous = current;
    // The selection stays put while a cell is being edited, and the owner is not notified.
    if (IsEditing()) return previous;
    if (index == -1) {
        // Clearing works only on the kind that is selected: clearing the column while a row is
        // selected changes nothing.
        if (m_selMode != mode) return previous;
        InvalidateRect(FrameRect());
        m_selMode = 0;
        current = -1;
        Notify(GridNotify::SelChange, m_curRow, m_curCol,
               rows ? GridNotify::RowCleared : GridNotify::ColumnCleared, previous);
        return previous;
    }
    // Scrolling comes first, so that both frame rectangles below are taken at the scrolled place.
    // The frame is invalidated once before and once after the change, to erase the old one and
    // draw the new one.
    if (scrollIntoView && GetScrolling())
        ScrollIntoView(rows, rows ? GetRowPosition(index) : GetColumnPosition(index));
    InvalidateRect(FrameRect());
    current = index;
    m_selMode = mode;
    InvalidateRect(FrameRect());
    // Sent even when the index was already current; the owner can compare it with the previous one
    // passed along.
    Notify(GridNotify::SelChange, m_curRow, m_curCol,
           rows ? GridNotify::RowSelected : GridNotify::ColumnSelected, previous);
    return previous;
}

void CGGrid::ScrollIntoView(bool rows, int position) {
    if (!rows && m_frozen) {
        // Frozen columns never shift: collapsed columns come back, and columns right of the
        // window come in as the ones before them collapse.
        if (position < m_frozenCount) return;
        if (position < FirstScrollablePosition()) {
            ShowScrollableFrom(position);
        } else {
            // Each pass scrolls by one column until the right edge of the wanted one fits the
            // window. The loop also ends when a scroll no longer moves the first scrollable
            // position; starting at -1 makes sure the first pass runs.
            for (int shown = -1; shown != FirstScrollablePosition();) {
                const int column = GetColumnOrderArray()[size_t(position)];
                // Hidden columns have negative widths, which count as 0 here.
                if (ColumnLeft(position) + std::max(0, GetColumnWidth(column)) <= ClientWidth())
                    break;
                shown = FirstScrollablePosition();
                OnFrozenHScroll(SB_LINERIGHT, 0);
            }
        }
        GeometryChanged();
        SyncScrollBars();
        LayoutHeader();
        Invalidate();
        return;
    }
    int first = rows ? m_topRow : m_leftCol;
    if (position < first) {
        rows ? SetTopRow(position) : SetLeftColumn(position);
        return;
    }
    const auto& order = rows ? GetRowOrderArray() : GetColumnOrderArray();
    const int index = order[size_t(position)];
    const int client = rows ? ClientHeight() : ClientWidth();
    int end = rows ? RowTop(position) + std::max(0, GetRowHeight(index))
                   : ColumnLeft(position) + std::max(0, GetColumnWidth(index));
    if (end <= client) return;
    // Scroll until it is the last one shown, with room left after it.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Scrolling starts only when the item overruns the window, but then goes on to this tighter
    // limit. A scroll bar extent of 16 in a window of 300 gives 276.
    const int limit = client - extent * 3 / 2;
    // The stop is worked out before anything scrolls. With a limit of 276, columns of 100 and an
    // end at 400, passing two columns brings the end to 200, so first grows by 2. An item larger
    // than the window stops at first == position and starts at the window's edge.
    while (first < position && end > limit) {
        const int passed = order[size_t(first++)];
        end -= rows ? RowExtent(passed) : ColumnExtent(passed);
    }
    rows ? SetTopRow(first) : SetLeftColumn(first);
}

int CGGrid::SetSelColumnRange(int firstColumn, int lastColumn) {
    if (!IsValidColumn(firstColumn) || !IsValidColumn(lastColumn)) return 0;
    // Invalidated both before and after the fields change, since the old and the new range can
    // cover different areas.
    InvalidateRect(FrameRect());
    m_frameColRange = true;
    m_frameFirstCol = firstColumn;
    m_frameLastCol = lastColumn;
    InvalidateRect(FrameRect());
    return 1;
}

CGGrid::Hit CGGrid::HitTest(int x, int y) {
    Hit hit;
    const auto& rows = GetRowOrderArray();
    const auto& cols = GetColumnOrderArray();
    // Rows start below the header, so a point on the header yields the top row but is not inside
    // it. The loops add up extents from the first scrolled-in position, and a point beyond the
    // last row or column still yields that last one.
    int top = GetHeaderHeight(), rowPos = -1;
    for (int p = m_topRow; p < int(rows.size()); ++p) {
        rowPos = p;
        const int extent = RowExtent(rows[size_t(p)]);
        if (y < top + extent) break;
        top += extent;
    }
    int left = 0, colPos = -1;
    for (int p = m_leftCol; p < int(cols.size()); ++p) {
        colPos = p;
        const int extent = ColumnExtent(cols[size_t(p)]);
        if (x < left + extent) break;
        left += extent;
    }
    if (rowPos >= 0) hit.row = rows[size_t(rowPos)];
    if (colPos >= 0) hit.column = cols[size_t(colPos)];
    if (hit.row >= 0 && hit.column >= 0)
        hit.inside = x >= left && y >= top && x < left + GetColumnWidth(hit.column) &&
                     y < top + GetRowHeight(hit.row);
    // More than a query: each hit test overwrites the row and column in m_nm, which other code
    // such as OnToggleColumn reads.
    m_nm.row = hit.row;
    m_nm.column = hit.column;
    return hit;
}

CGGrid::Hit CGGrid::ClickHitTest(int x, int y) {
    InvalidateRect(FrameRect());
    const Hit hit = HitTest(x, y);
    // Only the mode is dropped. m_curRow and m_curCol keep their values, so the arrow keys go on
    // from there, and no SelChange is sent.
    if (!hit.inside) m_selMode = 0;
    return hit;
}

bool CGGrid::SelectsOnClick(const Hit& hit) const {
    // A point off the cells still selects the row found for it, unless the grid is set to react to
    // cells only.
    return hit.row >= 0 && (hit.inside || !GetCellsOnly());
}

void CGGrid::SelectClicked(const Hit& hit, int scrollIntoView) {
    if (!SelectsOnClick(hit)) return;
    SelectRow(hit.row, scrollIntoView);
    m_reselectDone = true;
}

void CGGrid::ClearRange() {
    if (RangeStartRow() < 0 && RangeStartCol() < 0) return;
    ClearRangeMarks();
    Invalidate();
}

// ---- mouse ----

namespace {
// With Ctrl and Shift both held the grid lets mouse input through to the window under it.
bool PassesThrough(const QMouseEvent& event) {
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    return (event.modifiers() & both) == both;
}
} // namespace

void CGGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const uint32_t flags = ctrl::MouseKeyFlags(*event);
    if (event->button() == Qt::LeftButton) {
        if (m_focusOnClick) setFocus(Qt::MouseFocusReason);
        const Hit hit = ClickHitTest(at.x(), at.y());
        const LRESULT answer = Notify(GridNotify::LButtonDown, hit.row, hit.column, int(flags), 0);
        // Set even if the owner refuses the press, because a later move may still start a drag and
        // has its own question to the owner.
        m_buttonHeld = true;
        if (!answer || !SelectsOnClick(hit)) return;
        // A plain left press gives up the marked range before selecting. The right button below
        // leaves the range marked and does not scroll.
        ClearRange();
        SelectClicked(hit, 1);
    } else if (event->button() == Qt::RightButton) {
        const Hit hit = ClickHitTest(at.x(), at.y());
        if (Notify(GridNotify::RButtonDown, hit.row, hit.column, int(flags), 0))
            SelectClicked(hit, 0);
    }
}

void CGGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const uint32_t flags = ctrl::MouseKeyFlags(*event);
    const Hit hit = HitTest(at.x(), at.y());
    if (event->button() == Qt::LeftButton) {
        Notify(GridNotify::LButtonUp, hit.row, hit.column, int(flags), 0);
        m_buttonHeld = false;
        if (m_rowDragging) {
            const int dragged = m_dragRow;
            // MoveRow takes the row's index but the target's position, hence the conversion.
            // SelectRow then finds the dragged row at its new place, because its index has not
            // changed.
            if (hit.row >= 0) MoveRow(dragged, GetRowPosition(hit.row));
            SelectRow(dragged, 0);
            EndRowDrag();
        } else if (hit.row != m_curRow || m_selMode != 1) {
            // A press the owner kept from selecting selects when the button goes up.
            SelectClicked(hit, 0);
        }
    } else if (event->button() == Qt::RightButton) {
        Notify(GridNotify::RButtonUp, hit.row, hit.column, int(flags), 0);
    }
}

void CGGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    if (!left && event->button() != Qt::RightButton) return;
    if (left && m_focusOnClick) setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const Hit hit = ClickHitTest(at.x(), at.y());
    // Qt delivers the second press of a double-click as this event, not as a press, so the held
    // state has to be set here too for a drag that follows.
    if (left) m_buttonHeld = true;
    if (Notify(left ? GridNotify::LDblClk : GridNotify::RDblClk, hit.row, hit.column,
               int(ctrl::MouseKeyFlags(*event)), 0))
        SelectClicked(hit, 0);
}

void CGGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const uint32_t flags = ctrl::MouseKeyFlags(*event);
    const Hit hit = HitTest(at.x(), at.y());
    const LRESULT answer = Notify(GridNotify::MouseMove, hit.row, hit.column, int(flags), 0);
    // The flag tells that the press came to this grid, and the event's own button state that the
    // button is still down; a drag needs both, along with the owner's consent.
    if (answer && m_buttonHeld && (event->buttons() & Qt::LeftButton) && hit.row >= 0)
        DragTo(hit.row, hit.column, event->modifiers(), at.y());
    if (Notifies(GridNotify::MouseHover)) {
        m_hoverPoint = at;
        // The first move after a leave starts the timer; further moves restart it while it runs,
        // so a hover is reported only after the pointer has rested for the whole interval.
        if (m_hoverRearm) {
            m_hoverRearm = false;
            ArmHover();
        } else if (m_hoverTimer.isActive()) {
            m_hoverTimer.start(); // the pointer has not come to rest yet
        }
    }
}

void CGGrid::ArmHover() {
    // Tracking armed while the pointer is elsewhere ends at once, as a leave.
    if (!viewport()->underMouse()) {
        // This also sets m_hoverRearm, so the next mouse move over the grid arms the timer again.
        OnMouseLeave();
        return;
    }
    m_hoverTimer.start(GridDefaults::HoverMs);
}

void CGGrid::OnMouseHover(uint32_t flags, const QPoint& point) {
    const Hit hit = ClickHitTest(point.x(), point.y());
    Notify(GridNotify::MouseHover, hit.row, hit.column, int(flags), 0);
    // Armed again at once, so a pointer that stays put is reported repeatedly.
    ArmHover();
}

void CGGrid::OnMouseLeave() {
    m_hoverTimer.stop();
    m_hoverRearm = true;
}

bool CGGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (PassesThrough(*static_cast<QMouseEvent*>(event))) {
            // Returning here keeps the event from the mouse handlers above, so no selection, drag
            // or notification comes from it.
            event->ignore();
            return false;
        }
        break;
    case QEvent::Leave:
        OnMouseLeave();
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = HitTest(help->pos().x(), help->pos().y());
        ShowTip(OnToolTipText(int(m_id), help->pos()), help->globalPos(), viewport(),
                GetVisibleCellRect(hit.row, hit.column));
        return true;
    }
    case QEvent::Resize:
        GeometryChanged();
        LayoutHeader();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CGGrid::DragTo(int row, int column, Qt::KeyboardModifiers mods, int y) {
    const bool shiftOrCtrl = mods & (Qt::ShiftModifier | Qt::ControlModifier);
    // Dragging does one of two things: it moves a row, or it marks a range. Shift or Ctrl chooses
    // the range even when row dragging is on.
    if (GetRowDrag() && !shiftOrCtrl) {
        if (!m_rowDragging) {
            m_rowDragging = true;
            // The first move only records the row picked up; scrolling and target changes begin
            // with the next one.
            m_dragRow = m_dragTarget = row;
            return;
        }
        if (y >= 0 && y <= GetHeaderHeight())
            OnVScroll(SB_LINEUP, 0);
        else if (y >= ClientHeight() - 1)
            OnVScroll(SB_LINEDOWN, 0);
        // The old and the new target are both repainted, each grown by a pixel above and below to
        // take in the lines at its edges.
        InvalidateRect(GetRowRect(m_dragTarget).adjusted(0, -1, 0, 1));
        m_dragTarget = row;
        InvalidateRect(GetRowRect(m_dragTarget).adjusted(0, -1, 0, 1));
        return;
    }
    if (!GetRangeSelection()) return;
    const bool ctrl = mods & Qt::ControlModifier;
    const int rowPos = GetRowPosition(row);
    const int colPos = GetColumnPosition(column);
    const int lastCol = int(GetColumnCount()) - 1;
    // Ranges are kept as positions. Without Ctrl the first step marks a whole row: at row position
    // 2 of a grid with 5 columns, (2, 0) to (2, 4). Moving on to row 5 gives (2, 0) to (5, 4).
    // With Ctrl the mark starts as one cell and its end follows the column as well.
    if (RangeStartRow() < 0) {
        if (ctrl)
            MarkRange(rowPos, colPos, rowPos, colPos);
        else
            MarkRange(rowPos, 0, rowPos, lastCol);
    } else {
        MarkRange(RangeStartRow(), RangeStartCol(), rowPos,
                  ctrl && colPos >= 0 ? colPos : RangeEndCol());
    }
    Invalidate();
    // The current row follows the drag and is scrolled into view, which lets a range grow beyond
    // the window.
    if (row != m_curRow) SelectRow(row, 1);
}

void CGGrid::EndRowDrag() {
    // Kept aside because the field is reset before the target's rectangle is invalidated.
    const int target = m_dragTarget;
    m_rowDragging = false;
    m_dragRow = m_dragTarget = -1;
    if (IsValidRow(target)) InvalidateRect(GetRowRect(target).adjusted(0, -1, 0, 1));
    Invalidate();
}

// ---- keys ----

void CGGrid::keyPressEvent(QKeyEvent* event) {
    const KeyMessage key = TranslateKeyEvent(*event);
    // Keys without a virtual-key code go on to Qt's own handling. The rest do not reach the base
    // class, so its built-in arrow and page scrolling does not act on top of the grid's.
    if (!key.vk) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    OnKeyDown(int(key.vk), key.Flags(), event->modifiers());
}

void CGGrid::keyReleaseEvent(QKeyEvent* event) {
    const KeyMessage key = TranslateKeyEvent(*event);
    if (!key.vk) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    Notify(GridNotify::KeyUp, m_curRow, m_curCol, key.Flags(), LPARAM(key.vk));
}

void CGGrid::OnKeyDown(int vk, uint32_t flags, Qt::KeyboardModifiers mods) {
    if (!Notify(GridNotify::KeyDown, m_curRow, m_curCol, int(flags), LPARAM(vk))) return;
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
        // With a current row, the page keys only post a scroll request, as the scroll bar would,
        // and leave the selection alone here. Without one, they select the first row in display
        // order.
        if (m_curRow >= 0)
            PostMessage(GetSafeHwnd(), WM_VSCROLL, vk == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        else if (GetRowCount())
            SelectRow(GetRowOrderArray().front(), 1);
        break;
    case VK_UP:
    case VK_DOWN:
        Step(true, vk == VK_UP ? -1 : 1);
        // Step has already moved the current row, so the range is started or extended at the new
        // row. Passing Shift keeps DragTo on its range branch, even when row dragging is on.
        if (shift && !ctrl && m_curRow >= 0) DragTo(m_curRow, m_curCol, Qt::ShiftModifier);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (m_columnNavigation)
            Step(false, vk == VK_LEFT ? -1 : 1);
        else
            PostMessage(GetSafeHwnd(), WM_HSCROLL, vk == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
        break;
    case 'A':
        if (ctrl) SelectRange(-1, -1, -1, -1);
        break;
    case 'C':
    case VK_INSERT:
        if (ctrl) OnEditCopy();
        break;
    default:
        break;
    }
}

void CGGrid::Step(bool rows, int delta) {
    const int count = int(rows ? GetRowCount() : GetColumnCount());
    if (!count) return;
    const int current = rows ? m_curRow : m_curCol;
    int position = 0; // the first, without a current one
    if (current >= 0) {
        // Steps go by position, so the neighbour is the one on screen even after reordering. With
        // 5 rows, Down from position 4 gives 5: wrapping leads to 0, a selected column makes it 4,
        // and otherwise nothing happens.
        position = (rows ? GetRowPosition(current) : GetColumnPosition(current)) + delta;
        if (position < 0 || position >= count) {
            // At an end: wrap, or go to the end itself when the other kind is selected.
            if (GetWrapNavigation())
                position = delta < 0 ? count - 1 : 0;
            else if (m_selMode == (rows ? 2 : 1))
                position = delta < 0 ? 0 : count - 1;
            else
                return;
        }
    }
    const auto& order = rows ? GetRowOrderArray() : GetColumnOrderArray();
    // Select expects an index, so the position is turned back through the order.
    Select(rows ? 1 : 2, order[size_t(position)], 1);
}
