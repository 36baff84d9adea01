// In-place row editing (one typed edit field per editable column laid over the cells of a row)
// and the tips of cells and column titles.

#include "controls/GGrid.h"

#include "controls/BalloonTip.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"

#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QToolTip>

using namespace win;

// ---- edit fields ----

int CGGrid::SetColumnEdit(int column, const GridColumnEditSpec* spec) {
    // A null spec stands for a default one.
    if (!IsValidColumn(column)) return 0;
    const GridColumnEditSpec plain;
    const GridColumnEditSpec& s = spec ? *spec : plain;
    // An editor that already exists only takes the new input type; the rest of the spec is
    // ignored. To apply a whole new spec, remove the editor first.
    if (CGEdit* live = GetColumnEdit(column)) {
        live->SetInputType(s.kind);
        return 1;
    }
    constexpr int kKeyReports = 1;
    // The viewport is the parent, so editors use the same coordinates as the cell rectangles. The
    // sub kind is passed on only for value lists; other kinds get -1.
    auto edit = std::make_unique<win::Final<CGEdit>>(
        s.items, ctrl::WS_CHILD, QRect(), viewport(), column, s.kind, kKeyReports, s.listMode,
        s.kind == CGEdit::KindValueList ? s.subKind : -1);
    edit->setFont(m_font);
    edit->hide();
    m_edits[size_t(column)] = std::move(edit);
    return 1;
}

int CGGrid::RemoveColumnEdit(int column) {
    if (!IsValidColumn(column)) return 0;
    m_edits[size_t(column)].reset();
    return 1;
}

CGEdit* CGGrid::GetColumnEdit(int column) const {
    return IsValidColumn(column) ? m_edits[size_t(column)].get() : nullptr;
}

void CGGrid::BeginRowEdit(int row, int top) {
    if (!IsValidRow(row)) return;
    // An edit already running ends unsaved before the owner is asked, so it is gone even if the
    // owner then refuses the new one.
    if (IsEditing()) EndRowEdit(0);
    if (!Notify(GridNotify::BeginEdit, row, m_curCol, 0, 0)) return;
    SelectRow(row, 1);
    // A top of -1 lets the grid work out the row's place; any other value is taken as the pixel
    // position.
    if (top == -1) top = RowTop(GetRowPosition(row));
    // With lines switched off a width of 1 is still assumed. A row at 41 with height 20 and a
    // column 80 wide, lines of 1, give an editor at 40, 21 high and 79 wide.
    const int hl = GetHorzGridLines() ? GetHorzLineWidth() : 1;
    const int vl = GetVertGridLines() ? GetVertLineWidth() : 1;
    for (int column = 0; column < int(GetColumnCount()); ++column) {
        CGEdit* edit = GetColumnEdit(column);
        if (!edit) continue;
        // Over the cell as the grid shows it now, its lines included.
        edit->setGeometry(ColumnLeft(GetColumnPosition(column)), top - hl,
                          GetColumnWidth(column) - vl, GetRowHeight(row) + hl);
        edit->setText(CellAt(row, column).text);
        edit->show();
    }
    if (CGEdit* first = GetColumnEdit(0)) first->setFocus(Qt::OtherFocusReason);
    m_editRow = row;
}

int CGGrid::EndRowEdit(int save) {
    if (!IsEditing()) return -1;
    const int row = m_editRow;
    // Cleared first because setFocus below reaches focusInEvent, which during an edit would pass
    // the focus straight back to an editor.
    m_editRow = -1;
    // The keys stay with the grid: an editor that has them hands them to the grid before it
    // hides, which would give them to whatever control comes next.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && viewport()->isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
    for (int column = 0; column < int(GetColumnCount()); ++column) {
        CGEdit* edit = GetColumnEdit(column);
        if (!edit) continue;
        // The cell takes the text without a repaint: the owner repaints when it is ready.
        if (save) StoreText(row, column, edit->text(), 0);
        edit->hide();
    }
    // The owner is told after the texts are stored and the editors hidden, so it can already read
    // the new cells. Its answer is the result, or 0 if it does not take this notification; -1
    // means no edit was running.
    const LRESULT answer =
        Notifies(GridNotify::EndEdit) ? SendNotify(GridNotify::EndEdit, row, m_curCol, save, 0) : 0;
    return int(answer);
}

void CGGrid::FocusNextEdit(int column) {
    const int count = int(GetColumnCount());
    const auto usable = [this](int c) {
        const CGEdit* edit = GetColumnEdit(c);
        return edit && edit->GetSafeHwnd() && edit->isEnabled();
    };
    int target = -1;
    // A negative key state means Shift is held, and the search runs backwards. With editors in
    // columns 0, 1 and 3, going on from 1 reaches 3 and from 3 wraps to 0; with Shift, 0 wraps to
    // 3. The wrap includes the starting column, so a lone editor keeps the focus.
    if (GetKeyState(VK_SHIFT) < 0) {
        for (int c = column - 1; c >= 0 && target < 0; --c)
            if (usable(c)) target = c;
        for (int c = count - 1; c >= column && target < 0; --c)
            if (usable(c)) target = c;
    } else {
        for (int c = column + 1; c < count && target < 0; ++c)
            if (usable(c)) target = c;
        for (int c = 0; c <= column && c < count && target < 0; ++c)
            if (usable(c)) target = c;
    }
    if (target >= 0) GetColumnEdit(target)->setFocus(Qt::TabFocusReason);
}

void CGGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // During an edit the grid does not keep the keys: focus that returns to it goes to the first
    // editor that is enabled and visible.
    if (!IsEditing()) return;
    for (int column = 0; column < int(GetColumnCount()); ++column) {
        CGEdit* edit = GetColumnEdit(column);
        if (edit && edit->isEnabled() && edit->isVisible()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// ---- tips ----

int CGGrid::SetBalloonTips(int on) {
    const int old = m_balloon ? 1 : 0;
    // Switching on twice keeps the balloon that is already there.
    if (on && !m_balloon) {
        m_balloon = std::make_unique<win::Final<CBalloonTip>>();
        m_balloon->Create(this);
    } else if (!on) {
        m_balloon.reset();
    }
    return old;
}

QString CGGrid::OnToolTipText(int tool, const QPoint& point) {
    QString text;
    if (tool == GridDefaults::HeaderId) {
        const int column = m_header->logicalIndexAt(point);
        if (!IsValidColumn(column)) return QString();
        // The owner is asked first and may fill the text through the pointer, which is valid only
        // during the call. An answer of 0 suppresses the tip; an empty text falls back to the
        // title.
        if (Notifies(GridNotify::HeaderTip) &&
            !SendNotify(GridNotify::HeaderTip, -1, column, GridTip::Header,
                        reinterpret_cast<LPARAM>(&text)))
            return QString();
        if (text.isEmpty()) text = GetColumnTitle(column);
    } else {
        const Hit hit = HitTest(point.x(), point.y());
        if (!hit.inside) return QString();
        if (Notifies(GridNotify::HeaderTip) &&
            !SendNotify(GridNotify::HeaderTip, hit.row, hit.column, GridTip::Cell,
                        reinterpret_cast<LPARAM>(&text)))
            return QString();
        // A cell cut off at its right edge shows its whole text.
        const QString& cell = CellAt(hit.row, hit.column).text;
        if (text.isEmpty() &&
            TextFor(hit.column).Width(cell) >= GetColumnWidth(hit.column) - VertLine() - 2)
            text = cell;
    }
    // The balloon shows the text itself, uncut, and the empty result keeps the plain tip from
    // appearing as well.
    if (m_balloon && !text.isEmpty()) {
        m_balloon->ShowText(text);
        return QString();
    }
    return text.left(GridTip::MaxLength);
}

void CGGrid::ShowTip(const QString& text, const QPoint& globalPos, QWidget* tool,
                     const QRect& rect) {
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, text, tool, rect);
}
