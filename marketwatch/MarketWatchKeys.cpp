// What the grid tells the market watch: clicks, keys, header events, selection changes and the
// end of a row edit, turned into row selection, the current-row highlight, row insertion and
// erasure, pane switching and the selected-contract record.

#include "marketwatch/MarketWatch.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/ResourceIds.h"

#include <QApplication>
#include <QTimer>

#include <utility>

namespace {

using namespace MW;

// The header columns that describe the contract keep their places.
constexpr int kFixedColumns = 6;
// Page keys clear the marks of the contract cells and the two after them.
constexpr int kPageUnmarkLast = Col::ValueDate;
// The colour pair of the current row's contract cells.
constexpr int kCurrentRowPair = 2;
// The notification code a forwarded paging key carries to the view that takes it.
constexpr std::uint32_t kForwardedKeyCode = 7;

bool Held(int vk) {
    return win::GetKeyState(vk) < 0;
}

} // namespace

void CMarketWatch::UnmarkRow(int row, int lastColumn) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    for (int c = Col::Instrument; c <= lastColumn; ++c)
        m_pGrid->SetItemHighlight(row, c, 0);
}

void CMarketWatch::MarkCurrentRow() {
    const int row = CurrentRow();
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    for (int c = Col::Instrument; c <= Col::CaLevel; ++c) {
        m_pGrid->SetItemHighlight(row, c, 1);
        m_pGrid->SetItemColorPair(row, c, kCurrentRowPair);
    }
    m_pGrid->GetRowRect(row, 1);
}

win::LRESULT CMarketWatch::OnNotifyMessage(win::WPARAM id, win::LPARAM lParam) {
    if (id != static_cast<win::WPARAM>(kIdcPaneTabs)) return OnGridNotify(lParam);
    // A pane tab's right click: the menu of the market watch on that tab.
    m_nMenuId = GetPaneIdAt(GetContextTabIndex());
    ShowContextMenu();
    return 1;
}

win::LRESULT CMarketWatch::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    if (!nm || nm->hdr.idFrom != static_cast<win::UINT_PTR>(kGridId) || !m_pGrid) return 1;
    CGGrid& grid = *m_pGrid;
    switch (static_cast<int>(nm->hdr.code)) {
    case GridNotify::LButtonDown:
        gApp.m_bAssetWindowMarker = 1;
        // A row being typed keeps the keys; one left as it began gives way to the row clicked.
        if (grid.IsEditing() && (nm->row == grid.GetEditRow() || !RowEntryUntouched())) {
            if (CGEdit* edit = grid.GetColumnEdit(Col::Instrument)) edit->setFocus();
            return 1;
        }
        if (grid.IsEditing()) grid.EndRowEdit(0);
        if (grid.IsValidRow(nm->row)) grid.SelectRow(nm->row, 1);
        return 1;
    case GridNotify::LButtonUp:
        if (grid.IsRowDragging()) m_nDragRow = grid.GetRowPosition(grid.GetDragRow());
        return 1;
    case GridNotify::RButtonDown:
        HideSecurityDescriptor();
        m_nContextRow = nm->row;
        m_nMenuId = m_nId;
        ShowContextMenu();
        return 0;
    case GridNotify::LDblClk:
        if (grid.IsEditing()) return 0;
        if (!OpenOrderFromRow(GetRowKind(CurrentRow()) == Kind::Spread)) {
            HideSecurityDescriptor();
            m_nContextRow = nm->row;
            ShowSecurityDescriptor(nm->row);
        }
        return 1;
    case GridNotify::KeyDown:
        return OnGridKeyDown(static_cast<int>(nm->extra));
    case GridNotify::KeyUp:
        return OnGridKeyUp(static_cast<int>(nm->extra));
    case GridNotify::HeaderChange:
        SyncFrameScrollBar();
        return 1;
    case GridNotify::HeaderClick:
        HideSecurityDescriptor();
        // The grid sorts by the clicked column after this; the store then keeps the new order.
        QTimer::singleShot(0, this, [this] {
            if (m_pGrid)
                RequestStore(0, static_cast<int>(m_pGrid->GetRowCount()) - 1, m_nId, 0, 0, 1, 0,
                             gApp.m_nCurrentMarket);
        });
        return 1;
    case GridNotify::HeaderDblClk:
        return 0;
    case GridNotify::HeaderDrag:
        HideSecurityDescriptor();
        return grid.AreColumnsInPlace(kFixedColumns) ? 1 : 0;
    case GridNotify::EditNotify:
        return OnEditorKey(nm->column, static_cast<int>(nm->extra));
    case GridNotify::SelChange:
        OnGridSelChange(*nm);
        return 1;
    case GridNotify::EndEdit:
        UnmarkRow(nm->row, Col::CaLevel);
        MarkCurrentRow();
        if (m_bEditCommit)
            ClearRowNote(nm->row);
        else
            m_bEditCommit = 1;
        // Once the input that ended the edit is handled (a click finds the row it was on).
        if (nm->row == std::exchange(m_nInsertedRow, -1))
            QMetaObject::invokeMethod(
                this, [this, row = nm->row] { TakeBackInsertedRow(row); }, Qt::QueuedConnection);
        return 0;
    case GridNotify::Scroll:
        HideSecurityDescriptor();
        return 1;
    case GridNotify::HeaderTip: {
        if (nm->info != GridTip::Header) return 1;
        const char* tip = HeaderTip(nm->column);
        if (!tip) return 0;
        *reinterpret_cast<QString*>(nm->extra) = QString::fromLatin1(tip);
        return 1;
    }
    default:
        return 1;
    }
}

void CMarketWatch::OnGridSelChange(const NMGRID& nm) {
    const int previous = static_cast<int>(nm.extra);
    if (m_pGrid->IsValidRow(previous)) UnmarkRow(previous, Col::CaLevel);
    MarkCurrentRow();
    const int row = CurrentRow();
    if (row != m_nContextRow) HideSecurityDescriptor();
    if (m_nDragRow >= 0) {
        RequestStore(m_nDragRow, m_pGrid->GetRowPosition(row), m_nId, 0, 0, 1, 0,
                     gApp.m_nCurrentMarket);
        m_nDragRow = -1;
    }
    UpdateSelectedContract(row);
}

win::LRESULT CMarketWatch::OnGridKeyDown(int key) {
    switch (key) {
    case win::VK_PRIOR:
    case win::VK_NEXT:
        if (gHandlerShell.SendNotifyToActiveView(kForwardedKeyCode, GetSafeHwnd())) return 0;
        if (key == win::VK_PRIOR) m_pGrid->ClearRangeSelection();
        UnmarkRow(CurrentRow(), kPageUnmarkLast);
        return 1;
    case win::VK_LEFT:
    case win::VK_RIGHT:
        if (!Held(win::VK_CONTROL)) return 1;
        SelectAdjacentTab(key == win::VK_LEFT ? -1 : 1, 1);
        return 0;
    case win::VK_UP:
    case win::VK_DOWN:
        gApp.m_bAssetWindowMarker = 1;
        return 1;
    case win::VK_ESCAPE:
        m_bEscapeDown = 1;
        return 1;
    default:
        return 1;
    }
}

win::LRESULT CMarketWatch::OnGridKeyUp(int key) {
    CGGrid& grid = *m_pGrid;
    const int row = CurrentRow();
    const int kind = GetRowKind(row);
    switch (key) {
    case win::VK_RETURN:
        if (row >= 0 && row == static_cast<int>(grid.GetRowCount()) - 1) {
            if (row < kGrowBelow) {
                grid.SetRowCount(grid.GetRowCount() + kGrowStep);
                SetColumnAlignments();
            } else {
                Tell(kRowLimit);
            }
        }
        return 1;
    case win::VK_ESCAPE:
        // An Escape pressed in a window that closed on it and gave the keys here is that
        // window's alone.
        if (!std::exchange(m_bEscapeDown, 0)) return 1;
        HideSecurityDescriptor();
        grid.ClearRangeSelection();
        HandFocusBack();
        return 1;
    case win::VK_SPACE:
        if (kind >= 0 && kind != Kind::Spread && kind != Kind::Asset && kind != Kind::CrossCurrency)
            RequestRowFill(row, 1, 1, nullptr);
        return 1;
    case win::VK_END:
    case win::VK_HOME:
        if (gHandlerShell.SendNotifyToActiveView(kForwardedKeyCode, GetSafeHwnd())) return 0;
        SelectEdgeRow(key == win::VK_END);
        return 1;
    case win::VK_INSERT:
        if (kind != Kind::Spread && kind != Kind::CrossCurrency) InsertRowAtCurrent();
        return 1;
    case win::VK_DELETE:
        if (Held(win::VK_SHIFT)) EraseCurrentRow();
        return 1;
    case win::VK_APPS:
        m_nContextRow = row;
        m_nMenuId = m_nId;
        ShowContextMenu();
        return 0;
    case win::VK_MULTIPLY: {
        if (ClearRow(row) < 0) return 1;
        const int position = grid.GetRowPosition(row);
        RequestStore(position, position, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
        UpdateSelectedContract(row);
        return 1;
    }
    default:
        if (!Held(win::VK_CONTROL)) grid.FindByTyping(key, grid.GetCurCol());
        return 1;
    }
}

void CMarketWatch::HandFocusBack() {
    std::deque<win::HWND>& list = gApp.m_FocusList;
    if (list.empty()) return;
    CMDIChild* frame = CMDIChild::FromHandle(list.front());
    CMDIChildView* view = frame ? frame->GetView() : nullptr;
    if (!view || !frame->isVisible()) {
        list.pop_front();
        if (list.empty()) list.shrink_to_fit();
    } else if (frame->GetFocusMode() == kFocusMarketWatch) {
        ReturnFocus(*frame);
        // A window that gives the keys straight back here takes the Escape itself.
        if (!frame->isAncestorOf(QApplication::focusWidget()))
            gHandlerShell.SendSelectionNotify(view->GetSafeHwnd(), GetSafeHwnd());
    } else {
        gHandlerShell.SendSelectionNotify(view->GetSafeHwnd(), GetSafeHwnd());
    }
}

void CMarketWatch::ReturnFocus(CMDIChild& frame) {
    frame.activateWindow();
    if (CMDIChildView* view = frame.GetView()) view->TakeFocus();
}

void CMarketWatch::SelectEdgeRow(bool last) {
    const std::vector<int>& order = m_pGrid->GetRowOrderArray();
    const auto holds = [this](int row) { return m_pGrid->GetRowData(row, Word::Token) != 0; };
    if (last) {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (holds(*it)) return void(m_pGrid->SelectRow(*it, 1));
    } else {
        for (const int row : order)
            if (holds(row)) return void(m_pGrid->SelectRow(row, 1));
    }
}

void CMarketWatch::InsertRowAtCurrent() {
    CGGrid& grid = *m_pGrid;
    const auto lastRow = [&grid] { return grid.GetRowOrderArray().back(); };
    if (grid.GetRowData(lastRow(), Word::Token) != 0) {
        if (static_cast<int>(grid.GetRowCount()) > kGrowBelow - 1) {
            Tell(kMoreRowsLimit);
            return;
        }
        grid.SetRowCount(grid.GetRowCount() + kGrowStep);
        SetColumnAlignments();
    }
    const int empty = lastRow();
    const int position = std::max(grid.GetRowPosition(CurrentRow()), 0);
    grid.MoveRow(empty, position);
    // The rows below moved down one place.
    RequestStore(position, static_cast<int>(grid.GetRowCount()) - 1, m_nId, 0, 0, 1, 0,
                 gApp.m_nCurrentMarket);
    grid.SelectRow(empty, 1);
    EditCurrentRow();
    if (grid.GetEditRow() == empty) m_nInsertedRow = empty;
}

void CMarketWatch::TakeBackInsertedRow(int row) {
    if (!m_pGrid || GetRowToken(row) != 0 || m_pGrid->GetEditRow() == row) return;
    CGGrid& grid = *m_pGrid;
    const int position = grid.GetRowPosition(row);
    const int last = static_cast<int>(grid.GetRowCount()) - 1;
    if (position < 0 || position == last) return;
    const bool current = grid.GetCurRow() == row;
    grid.MoveRow(row, last);
    RequestStore(position, last, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    // Still on it, the keys go to the row that Insert pushed down.
    if (current) grid.SelectRow(grid.GetRowOrderArray()[static_cast<size_t>(position)], 1);
}

void CMarketWatch::EraseCurrentRow() {
    CGGrid& grid = *m_pGrid;
    const int row = CurrentRow();
    if (ClearRow(row) < 0) return;
    const int position = grid.GetRowPosition(row);
    const int last = static_cast<int>(grid.GetRowCount()) - 1;
    grid.MoveRow(row, last);
    RequestStore(position, last, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    grid.SelectRow(grid.GetRowOrderArray()[static_cast<size_t>(std::max(position - 1, 0))], 1);
}

// --- the contract-descriptor popup ---

namespace {

CMarketWatch::DescriptorMaker& TheDescriptorMaker() {
    static CMarketWatch::DescriptorMaker maker;
    return maker;
}

// Hiding moves the focus, whose handlers may hide again.
bool gHidingDescriptor = false;

} // namespace

void CMarketWatch::SetDescriptorMaker(DescriptorMaker maker) {
    TheDescriptorMaker() = std::move(maker);
}

void CMarketWatch::ShowSecurityDescriptor(int row) {
    delete m_pDescriptor.data();
    if (!m_pGrid || !m_pGrid->IsValidRow(row) || !TheDescriptorMaker()) return;
    const int kind = GetRowKind(row);
    if (kind == Kind::Asset || kind == Kind::CrossCurrency) return;
    DescriptorRequest request;
    if (kind == Kind::Spread) {
        if (!GetSpreadTokens(row, request.first, request.second) || request.first <= 0 ||
            request.second <= 0)
            return;
        request.layoutKind = kDescriptorSpreadLayout;
    } else {
        request.first = GetRowToken(row);
        if (request.first <= 0) return;
        request.layoutKind = kDescriptorContractLayout;
    }
    request.mode = request.first > kLastAssetToken ? 1 : 0;
    if (CurrentRow() != row) m_pGrid->SelectRow(row, 1);
    m_nContextRow = row;
    // Under the row across the viewport, or over it when that would pass the grid's bottom.
    QWidget* viewport = m_pGrid->viewport();
    const QRect rowRect = m_pGrid->GetRowRect(row);
    request.place = QRect(0, rowRect.bottom() + 1, viewport->width(), kDescriptorHeight);
    m_bDescriptorAbove = request.place.bottom() >= viewport->height();
    if (m_bDescriptorAbove) request.place.moveBottom(rowRect.top() - 1);
    m_pDescriptor = TheDescriptorMaker()(*this, viewport, request);
    if (!m_pDescriptor) return;
    m_pDescriptor->show();
    m_pDescriptor->raise();
    m_pDescriptor->setFocus();
}

bool CMarketWatch::IsRowUnderDescriptor(int row) const {
    if (!m_pDescriptor || m_pDescriptor->isHidden() || !m_pGrid || !m_pGrid->IsValidRow(row))
        return false;
    // The popup is a child of the grid's viewport, whose coordinates the row's place is in.
    return m_pDescriptor->geometry().intersects(m_pGrid->GetRowRect(row));
}

void CMarketWatch::HideSecurityDescriptor() {
    if (gHidingDescriptor || !m_pDescriptor || m_pDescriptor->isHidden()) return;
    gHidingDescriptor = true;
    const bool focused =
        m_pDescriptor->isAncestorOf(QApplication::focusWidget()) || m_pDescriptor->hasFocus();
    m_pDescriptor->hide();
    // The keys go back to the rows the popup stood over.
    if (focused && m_pGrid) m_pGrid->setFocus();
    gHidingDescriptor = false;
}
