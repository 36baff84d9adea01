// The column side of the grid: what the header's mouse events do, the column menu with its
// commands, sizing columns to their texts, and the layout strings in which owners keep the
// column and row orders and sizes.

#include "controls/GGrid.h"

#include "controls/CustomizeColumnsDlg.h"
#include "controls/GridHeaderCtrl.h"

#include "platform/win/MessageQueue.h"
#include "services/Messages.h"

#include <QMenu>
#include <algorithm>

using namespace win;

namespace {

// The mouse button of a header event's notification.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

constexpr int kFitMargin = 4; // pixels a column sized to its text gets beyond the text
constexpr uint32_t kFitColumn = 2;
constexpr int kLayoutWidth = GridDefaults::ColumnWidth; // of every column in the empty layout
constexpr int kLayoutHeight = GridDefaults::RowHeight;

// The hot-key label of the menu entry of a column position.
QString ColumnLabel(int position) {
    // Positions 0 to 8 get the digits 1 to 9, position 9 gets "10" with 0 as its key, and letters
    // follow: position 10 gives A, position 12 gives C.
    constexpr int kDigits = 9;
    if (position < kDigits) return QString::asprintf("&%d   ", position + 1);
    if (position == kDigits) return QStringLiteral("1&0 ");
    return QString::asprintf("&%c   ", 'A' + (position - kDigits - 1));
}

// A pair's place in the list stands for its position, so one string holds both order and sizes:
// (2, 80), (0, 64) becomes "2:80,0:64". ParseLayout reads the same form back.
QString LayoutText(const std::vector<std::pair<int, int>>& pieces) {
    QStringList parts;
    for (const auto& [index, size] : pieces)
        parts << QString::asprintf("%d:%d", index, size);
    return parts.join(QLatin1Char(','));
}

} // namespace

// ---- header events ----

bool CGGrid::OnHeaderTrackBegin(int item) {
    if (!Notify(GridNotify::HeaderTrack, m_curRow, item, kLeftButton, 0)) return true;
    return m_inFrozenScroll || CanSizeColumn(GetColumnPosition(item));
}

void CGGrid::OnHeaderItemChanged(int item, int size) {
    const LRESULT answer = Notify(GridNotify::HeaderChange, m_curRow, item, kLeftButton, 0);
    // A zero answer, or a column left of the first one shown, leaves the stored width alone; the
    // header section is then brought back in line with the grid.
    if (!answer || GetColumnPosition(item) < m_leftCol) {
        SyncHeaderSection(item);
        return;
    }
    EndRowEdit(0);
    // A header section includes the vertical line after the column, while the column's width does
    // not. With a line of 1, a section of 81 gives width 80 and a section of 0 gives -1, a hidden
    // column.
    if (IsHeaderEnabled()) SetColumnWidth(item, size - VertLine(), 0);
}

void CGGrid::OnHeaderDividerDblClk(int item) {
    const LRESULT answer = Notify(GridNotify::DividerDblClk, m_curRow, item, kLeftButton, 0);
    // Posted rather than sent, so the owner handles it after the fitting below has run. It goes
    // out before the answer is tested, hence for a refused double-click as well.
    if (!m_linkedMode) PostMessage(GetOwner(), Msg::GridColumnsFitted, 0, 0);
    if (!answer) return;
    EndRowEdit(0);
    if (IsHeaderEnabled()) SizeColumnToFit(item);
}

void CGGrid::OnHeaderClick(int item) {
    if (!Notify(GridNotify::HeaderClick, m_curRow, item, kLeftButton, 0)) return;
    EndRowEdit(0);
    // A new sort column starts ascending. A click on the column already sorted turns ascending
    // into descending and descending back into ascending.
    uint32_t flags = GridSort::Ascending;
    if (item == m_sortColumn) {
        if (!(m_sortFlags & GridSort::Descending)) flags = GridSort::Descending;
    } else {
        // The current column moves even while a row is selected; the selection itself follows only
        // in column mode.
        m_curCol = item;
        if (m_selMode == 2) SelectColumn(item, 0);
    }
    SortByColumn(item, flags);
}

void CGGrid::OnHeaderDblClk(int item) {
    if (!Notify(GridNotify::HeaderDblClk, m_curRow, item, kLeftButton, 0)) return;
    EndRowEdit(0);
    if (CanMoveColumn(GetColumnPosition(item), 0)) MoveColumn(item, 0);
}

void CGGrid::OnHeaderReleased(int item) {
    if (!Notify(GridNotify::HeaderDrag, m_curRow, item, kLeftButton, 0)) {
        SyncHeaderOrder();
        return;
    }
    EndRowEdit(0);
    // The header has already moved its section by now, so the wanted order is read back from it,
    // and is then either stored or undone through SyncHeaderOrder.
    std::vector<int> order(GetColumnCount());
    for (int p = 0; p < int(order.size()); ++p)
        order[size_t(p)] = m_header->logicalIndex(p);
    const std::vector<int>& previous = GetColumnOrderArray();
    if (order == previous) return;
    if (m_frozen) {
        // The frozen columns stay in front and the collapsed ones where they are.
        const int first = FirstScrollablePosition();
        // Frozen columns may trade places among themselves, but the collapsed positions after them
        // must hold the same columns as before. With positions 0 and 1 frozen and 2 and 3
        // collapsed, swapping 0 with 1 passes, while dragging the column at 5 to position 2 is
        // undone.
        for (int p = 0; p < first; ++p) {
            const bool frozen = m_freeze[size_t(order[size_t(p)])].state == Freeze::Frozen;
            if (p <= LastFrozenPosition() ? !frozen : order[size_t(p)] != previous[size_t(p)]) {
                SyncHeaderOrder();
                return;
            }
        }
        // This field holds a column index, not a position. The first scrollable position stays
        // where it is, but another column may stand there after the drag.
        m_firstScrollable = order[size_t(first)];
    }
    StoreColumnOrder(order);
    GeometryChanged();
    if (m_selMode == 2) SelectColumn(m_curCol, 0);
    ClearRangeSelection();
}

void CGGrid::OnHeaderRClick(int item, const QPoint& globalPos) {
    if (Notify(GridNotify::HeaderRClick, m_curRow, item, kRightButton, 0))
        ShowHeaderMenu(globalPos);
}

void CGGrid::SyncHeaderOrder() {
    // moveSection makes the header signal each move. The flag is up for that time, so that these
    // moves can be told from the user's own drags.
    m_inHeaderUpdate = true;
    const auto& order = GetColumnOrderArray();
    // Working from left to right keeps finished positions intact, since a later move only takes a
    // section from further right. To get 0,1,2 from 2,0,1, the first move gives 0,2,1 and the
    // second 0,1,2.
    for (int p = 0; p < int(order.size()) && p < m_header->count(); ++p) {
        const int visual = m_header->visualIndex(order[size_t(p)]);
        if (visual != p) m_header->moveSection(visual, p);
    }
    m_inHeaderUpdate = false;
}

// ---- the column menu ----

std::vector<CGGrid::MenuEntry> CGGrid::HeaderMenuEntries() const {
    std::vector<MenuEntry> entries;
    const auto& order = GetColumnOrderArray();
    const int listed = std::min(int(order.size()), GridCmd::MenuColumns);
    for (int p = 0; p < listed; ++p) {
        // A column collapsed by frozen scrolling is shown, only scrolled out of sight.
        const int column = order[size_t(p)];
        const int width =
            IsCollapsed(column) ? m_freeze[size_t(column)].realWidth : GetColumnWidth(column);
        // The command carries the position, not the column index, and OnToggleColumn looks the
        // column up again from the order in force when the command arrives. A width below 1 means
        // hidden and leaves the entry unchecked.
        entries.push_back(
            {GridCmd::FirstColumn + p, ColumnLabel(p) + GetColumnTitle(column), width >= 1});
    }
    if (m_sizeToFitMenu)
        entries.push_back({GridCmd::SizeToFit, QStringLiteral("Si&ze Columns to Fit Data"), false});
    entries.push_back(
        {GridCmd::Customize,
         listed == int(order.size()) ? QStringLiteral("Customize...") : QStringLiteral("&More..."),
         false});
    if (m_freezeMenu)
        entries.push_back(
            {GridCmd::Freeze,
             m_frozen ? QStringLiteral("Unfreeze Column...") : QStringLiteral("Freeze Column..."),
             false});
    return entries;
}

void CGGrid::ShowHeaderMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    // popup returns while the menu is still open, so the menu has to outlive this function; the
    // attribute deletes it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : HeaderMenuEntries()) {
        QAction* action = menu->addAction(entry.text);
        action->setData(entry.command);
        // Only the column entries show a check mark. This relies on the ids of the other commands
        // lying at or beyond the end of the column range.
        if (entry.command < GridCmd::FirstColumn + GridCmd::MenuColumns) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        connect(action, &QAction::triggered, this,
                [this, command = entry.command] { OnCommand(command); });
    }
    menu->popup(globalPos);
}

void CGGrid::OnToggleColumn(int command) {
    const int position = command - GridCmd::FirstColumn;
    if (!IsValidColumn(position) || !CanSizeColumn(position)) return;
    const int column = GetColumnOrderArray()[size_t(position)];
    // When this notification is in use, only an answer of exactly 1 lets the column change; any
    // other value leaves it as it is.
    if (Notifies(GridNotify::ColumnToggle) &&
        SendNotify(GridNotify::ColumnToggle, m_nm.row, column, 0, 0) != 1)
        return;
    // A hidden column comes back at the width of its texts, not at its former width: a fit of 60
    // gives 64. Hiding stores minus the line width, so that column and line together take no room.
    const int width =
        GetColumnWidth(column) < 1 ? GetFitWidth(column, kFitColumn) + kFitMargin : -VertLine();
    SetColumnWidth(column, width, 1);
}

void CGGrid::SizeColumnToFit(int column) {
    const int widest = GetFitWidth(column, kFitColumn);
    // A column whose fit width is 0 is hidden, not left as a strip of bare margin.
    SetColumnWidth(column, widest == 0 ? -VertLine() : widest + kFitMargin, 1);
}

void CGGrid::OnSizeColumnsToFit() {
    // With frozen columns, the scrollable ones are shown from the first on before sizing, because
    // a collapsed column keeps its real width in m_freeze instead of in its column width.
    if (m_frozen)
        ShowScrollableFrom(LastFrozenPosition() + 1);
    else
        SetLeftColumn(0);
    for (int column = 0; column < int(GetColumnCount()); ++column)
        SizeColumnToFit(column);
    Invalidate();
}

void CGGrid::OnCustomize() {
    CCustomizeColumnsDlg dialog(this);
    dialog.SetGrid(this);
    dialog.DoModal();
}

void CGGrid::OnFreezeColumn() {
    if (m_frozen) {
        UnfreezeColumns();
        return;
    }
    CCustomizeColumnsDlg dialog(this);
    dialog.SetGrid(this);
    dialog.SetMode(CCustomizeColumnsDlg::kFreezeMode);
    dialog.DoModal();
}

// ---- layout strings ----

bool CGGrid::ParseLayout(const QString& text, int count, int emptySize,
                         std::vector<std::pair<int, int>>& out) {
    out.clear();
    // An empty string is a valid layout: natural order, every entry at the default size.
    if (text.isEmpty()) {
        for (int i = 0; i < count; ++i)
            out.emplace_back(i, emptySize);
        return true;
    }
    const QStringList pieces = text.split(QLatin1Char(','));
    // One piece per index, together with the range and duplicate tests below, makes the result a
    // full permutation. For a count of 3, "2:80,0:64,1:-1" is accepted and "0:80,0:64,1:50" is
    // refused. After a refusal, out may hold some of the pieces, so callers must not use it.
    if (pieces.size() != count) return false;
    std::vector<bool> seen(size_t(count), false);
    for (const QString& piece : pieces) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0) return false;
        bool indexOk = false, sizeOk = false;
        const int index = piece.left(colon).toInt(&indexOk);
        const int size = piece.mid(colon + 1).toInt(&sizeOk);
        // The range tests on index must stay ahead of the lookup in seen, which does no checking
        // of its own. Negative sizes are allowed, as hidden columns have them.
        if (!indexOk || !sizeOk || index < 0 || index >= count || seen[size_t(index)] ||
            size < INT16_MIN || size > INT16_MAX)
            return false;
        seen[size_t(index)] = true;
        out.emplace_back(index, size);
    }
    return true;
}

int CGGrid::GetColumnLayout(QString& out) const {
    std::vector<std::pair<int, int>> pieces;
    // A collapsed column is written with its real width, so that a layout saved while scrolled
    // does not hide it when applied.
    for (int column : GetColumnOrderArray())
        pieces.emplace_back(column, IsCollapsed(column) ? m_freeze[size_t(column)].realWidth
                                                        : GetColumnWidth(column));
    out = LayoutText(pieces);
    return int(GetColumnCount());
}

int CGGrid::ApplyColumnLayout(const QString& text, bool redraw) {
    std::vector<std::pair<int, int>> pieces;
    // The whole string is checked before anything changes, so a bad one leaves the grid untouched.
    if (!ParseLayout(text, int(GetColumnCount()), kLayoutWidth, pieces)) return 0;
    // Read before unfreezing, so that the same number of leading positions can be frozen again
    // under the new order, whichever columns stand there then.
    const int frozen = m_frozenCount;
    if (m_frozen) UnfreezeColumns();
    // The flag decides only this scroll back to the first column; the repaint at the end happens
    // either way.
    if (redraw) SetLeftColumn(0);
    std::vector<int> order;
    for (const auto& [column, width] : pieces) {
        order.push_back(column);
        SetColumnWidthNoRedraw(column, width, 1);
    }
    // The order must be stored first, because SyncHeaderOrder arranges the header by the grid's
    // own order.
    StoreColumnOrder(order);
    SyncHeaderOrder();
    // FreezeColumns takes the last position to freeze, not a count: 2 frozen columns give 1.
    if (frozen) FreezeColumns(frozen - 1);
    ClearRangeMarks();
    if (m_selMode == 2) SelectColumn(m_curCol, 0);
    GeometryChanged();
    UpdateScrollBars();
    LayoutHeader();
    Invalidate();
    return 1;
}

int CGGrid::SetColumnLayout(const QString& text) {
    return ApplyColumnLayout(text, true);
}

int CGGrid::RestoreColumnLayout(const QString& text) {
    return ApplyColumnLayout(text, false);
}

int CGGrid::GetRowLayout(QString& out) const {
    std::vector<std::pair<int, int>> pieces;
    for (int row : GetRowOrderArray())
        pieces.emplace_back(row, GetRowHeight(row));
    out = LayoutText(pieces);
    return int(GetRowCount());
}

int CGGrid::SetRowLayout(const QString& text) {
    std::vector<std::pair<int, int>> pieces;
    // As with columns, nothing is changed unless the whole string parses.
    if (!ParseLayout(text, int(GetRowCount()), kLayoutHeight, pieces)) return 0;
    std::vector<int> order;
    for (const auto& [row, height] : pieces) {
        order.push_back(row);
        StoreRowHeight(row, height);
    }
    StoreRowOrder(order);
    ClearRangeMarks();
    GeometryChanged();
    UpdateScrollBars();
    Invalidate();
    return 1;
}
