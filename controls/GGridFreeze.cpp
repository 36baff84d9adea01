// Frozen columns: the columns in front stay at the left edge while horizontal scrolling
// collapses the scrollable columns after them one by one, so the picture is never shifted.

#include "controls/GGrid.h"

#include <QScrollBar>
#include <algorithm>

using namespace win;

int CGGrid::FirstScrollablePosition() const {
    // The first scrollable column is remembered by its index, so its position is looked up in the
    // current display order.
    return GetColumnPosition(m_firstScrollable);
}

bool CGGrid::IsCollapsed(int column) const {
    return m_frozen && IsValidColumn(column) && m_freeze[size_t(column)].state == Freeze::Collapsed;
}

void CGGrid::RecomputeFrozenWidth() {
    m_frozenWidth = 0;
    // Frozen columns hold the first m_frozenCount positions, so the sum goes through the order
    // array and not by column index.
    for (int p = 0; p < m_frozenCount; ++p)
        m_frozenWidth += ColumnExtent(GetColumnOrderArray()[size_t(p)]);
}

// Pixels of all columns, the collapsed ones at their real widths.
int CGGrid::FullWidth() const {
    int width = TotalWidth();
    // A collapsed column is stored with a width of minus the line width, so it adds nothing to the
    // total. Its real extent is added back here: a width of 80 and a line of 1 give 81.
    if (m_frozen)
        for (int column = 0; column < int(GetColumnCount()); ++column)
            if (IsCollapsed(column))
                width += std::max(0, m_freeze[size_t(column)].realWidth + VertLine());
    return width;
}

// The offset of the first shown scrollable column, the collapsed ones before it counted.
int CGGrid::FrozenScrollPosition() const {
    // With 120 pixels frozen and collapsed columns of 80 and 50 before the first shown one, lines
    // of 1, the offset is 120 + 81 + 51 = 252. The thumb codes in OnFrozenHScroll turn such an
    // offset back into a position.
    int offset = m_frozenWidth;
    const auto& order = GetColumnOrderArray();
    for (int p = m_frozenCount; p < FirstScrollablePosition(); ++p)
        if (IsCollapsed(order[size_t(p)]))
            offset += std::max(0, m_freeze[size_t(order[size_t(p)])].realWidth + VertLine());
    return offset;
}

int CGGrid::FreezeColumns(int lastPosition) {
    const int count = int(GetColumnCount());
    // At least one column must stay scrollable: with 5 columns, 3 is the highest position
    // accepted. A refusal comes before anything changes, so an existing freeze remains.
    if (lastPosition < 0 || lastPosition >= count - 1) return 0;
    // Columns collapsed by an earlier freeze must get their widths back first, since the fresh
    // entries below would lose the stored ones.
    UnfreezeColumns();
    const auto& order = GetColumnOrderArray();
    m_freeze.assign(size_t(count), FreezeState{});
    for (int p = 0; p <= lastPosition; ++p)
        m_freeze[size_t(order[size_t(p)])].state = Freeze::Frozen;
    m_frozen = true;
    m_frozenCount = lastPosition + 1;
    m_firstScrollable = order[size_t(lastPosition + 1)];
    RecomputeFrozenWidth();
    // A frozen grid scrolls by collapsing columns, so the left position stays at 0.
    m_leftCol = 0;
    GeometryChanged();
    UpdateScrollBars();
    LayoutHeader();
    Invalidate();
    return 1;
}

void CGGrid::UnfreezeColumns() {
    if (!m_frozen) return;
    // This restores the collapsed widths and has to come first, while the freeze entries and the
    // frozen count are still there.
    ShowScrollableFrom(m_frozenCount);
    m_frozen = false;
    m_frozenCount = 0;
    m_firstScrollable = 0;
    m_frozenWidth = 0;
    m_freeze.clear();
    m_leftCol = 0;
    GeometryChanged();
    UpdateScrollBars();
    LayoutHeader();
    Invalidate();
}

int CGGrid::CanSizeColumn(int position) const {
    if (!m_frozen) return 1;
    if (!IsValidColumn(position)) return 0;
    if (position >= FirstScrollablePosition()) return 1;
    // Before the first scrollable position only frozen columns may be sized; a collapsed one has
    // no shown width to drag.
    return m_freeze[size_t(GetColumnOrderArray()[size_t(position)])].state == Freeze::Frozen;
}

int CGGrid::CanMoveColumn(int from, int to) const {
    if (!m_frozen) return 1;
    if (!IsValidColumn(from) || !IsValidColumn(to)) return 0;
    const int first = FirstScrollablePosition();
    switch (m_freeze[size_t(GetColumnOrderArray()[size_t(from)])].state) {
    case Freeze::Frozen:
        // Frozen columns move only among themselves, and scrollable ones only at or behind the
        // first shown one, so the collapsed columns between them keep their places.
        return to <= LastFrozenPosition();
    case Freeze::Scrollable:
        return to >= first;
    default: // collapsed, or hidden among the collapsed ones
        return 0;
    }
}

int CGGrid::AreColumnsInPlace(int boundary) const {
    const auto& order = GetColumnOrderArray();
    // Columns with an index below the boundary may change places among themselves but not leave
    // the front. For boundary 2 the order 1, 0, 2, 3 passes, while 0, 2, 1, 3 fails because column
    // 1 stands at position 2.
    for (int p = std::max(0, boundary); p < int(order.size()); ++p)
        if (order[size_t(p)] < boundary) return 0;
    return 1;
}

void CGGrid::ShowScrollableFrom(int position) {
    const auto& order = GetColumnOrderArray();
    const int count = int(order.size());
    // The range is never empty, as FreezeColumns leaves at least one column behind the frozen
    // part.
    position = std::clamp(position, m_frozenCount, count - 1);
    m_inFrozenScroll = true;
    for (int p = m_frozenCount; p < count; ++p) {
        const int column = order[size_t(p)];
        FreezeState& f = m_freeze[size_t(column)];
        if (p < position) {
            // Columns already collapsed or passed over are left alone; collapsing one again would
            // overwrite its real width with the collapsed one.
            if (f.state != Freeze::Scrollable) continue;
            const int width = GetColumnWidth(column);
            // A shown column stores its width before it is collapsed. One that was hidden anyway
            // is only marked as passed over, so scrolling back does not bring it into view.
            if (width > -VertLine()) {
                f.state = Freeze::Collapsed;
                f.realWidth = int16_t(width);
                SetColumnWidthNoRedraw(column, -VertLine(), 1);
            } else {
                f.state = Freeze::PassedOver;
            }
        } else if (f.state == Freeze::Collapsed) {
            f.state = Freeze::Scrollable;
            SetColumnWidthNoRedraw(column, std::max<int>(f.realWidth, -VertLine()), 1);
        } else if (f.state == Freeze::PassedOver) {
            f.state = Freeze::Scrollable;
        }
    }
    m_firstScrollable = order[size_t(position)];
    m_inFrozenScroll = false;
}

void CGGrid::OnFrozenHScroll(int code, int position) {
    const auto& order = GetColumnOrderArray();
    const int count = int(order.size());
    const int room = ClientWidth() - m_frozenWidth;
    const auto shown = [&](int p) { return GetColumnWidth(order[size_t(p)]) > -VertLine(); };
    // The next shown column after the first scrollable one, while the scrollable columns do
    // not all fit beside the frozen ones; -1 otherwise.
    const auto nextRight = [&]() {
        // Scrolling right stops once the rest fits. With room for 200 pixels and three columns of
        // 81 left, 243 allows a step; the 162 left after it do not.
        const int first = FirstScrollablePosition();
        int used = 0;
        for (int p = first; p < count; ++p)
            used += ColumnExtent(order[size_t(p)]);
        if (used <= room) return -1;
        for (int p = first + 1; p < count; ++p)
            if (shown(p)) return p;
        return -1;
    };
    // The collapsed column nearest before the first scrollable one; -1 when only frozen ones
    // come before it.
    const auto nextLeft = [&]() {
        // Hidden columns that were passed over are not collapsed, so they are skipped and never
        // take up a step.
        for (int p = FirstScrollablePosition() - 1; p >= m_frozenCount; --p)
            if (IsCollapsed(order[size_t(p)])) return p;
        return -1;
    };
    // Columns that fit beside the frozen ones, leftwards (restored) or rightwards (shown).
    const auto pageColumns = [&](int direction) {
        int n = 0, used = 0;
        for (int p = FirstScrollablePosition() + (direction < 0 ? -1 : 0);
             p >= m_frozenCount && p < count; p += direction) {
            const int column = order[size_t(p)];
            used += IsCollapsed(column) ? m_freeze[size_t(column)].realWidth + VertLine()
                                        : ColumnExtent(column);
            if (used > room) break;
            ++n;
        }
        // At least one, so that paging still moves when the next column is wider than the room.
        return std::max(1, n);
    };
    // The first shown position from the frozen part on whose offset reaches the position.
    const auto reaching = [&](int offset) {
        // For offset 252 with 120 frozen and columns of 81 and 51 next, the sum runs 120, 201, 252
        // and stops at the third column. An offset beyond the end gives the last column that is
        // not hidden.
        int at = m_frozenWidth, last = m_frozenCount;
        for (int p = m_frozenCount; p < count; ++p) {
            if (!shown(p) && !IsCollapsed(order[size_t(p)])) continue;
            last = p;
            if (at >= offset) return p;
            const int column = order[size_t(p)];
            at += IsCollapsed(column) ? m_freeze[size_t(column)].realWidth + VertLine()
                                      : ColumnExtent(column);
        }
        return last;
    };
    const auto step = [&](int direction, int times) {
        // The next column is looked up anew each time because every step changes which columns are
        // collapsed. The loop ends early at either end, so SB_RIGHT can simply ask for as many
        // steps as there are columns.
        for (int i = 0; i < times; ++i) {
            const int next = direction > 0 ? nextRight() : nextLeft();
            if (next < 0) break;
            ShowScrollableFrom(next);
        }
    };
    switch (code) {
    case SB_LINERIGHT:
        step(1, 1);
        break;
    case SB_LINELEFT:
        step(-1, 1);
        break;
    case SB_PAGERIGHT:
        step(1, pageColumns(1));
        break;
    case SB_PAGELEFT:
        step(-1, pageColumns(-1));
        break;
    case SB_LEFT:
        ShowScrollableFrom(reaching(0));
        break;
    case SB_RIGHT:
        step(1, count);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ShowScrollableFrom(reaching(position));
        break;
    default:
        break;
    }
    // ShowScrollableFrom changes only widths and states, so geometry, scroll bars, header and
    // picture are brought up to date here, once for all steps.
    GeometryChanged();
    SyncScrollBars();
    LayoutHeader();
    Invalidate();
}
