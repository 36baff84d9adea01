/*
 * Tracks which half of a strike's row is selected and turns clicks and keys into grid selections.
 * Select stores the side and the row and tells the grid which columns to frame; clicks, Tab and
 * focus changes go through it. Attach has to run first, since Select without a grid does nothing.
 * Keys the cursor cannot settle by itself come back as a code for the caller.
 */
#include "quotes/OptionChainCursor.h"

#include "controls/GGrid.h"
#include "platform/win/VirtualKeys.h"

void COptionChainCursor::Attach(CGGrid* grid, int callsFirst, int callsLast, int putsFirst,
                                int putsLast) {
    m_pGrid = grid;
    m_nCallsFirst = callsFirst;
    m_nCallsLast = callsLast;
    m_nPutsFirst = putsFirst;
    m_nPutsLast = putsLast;
    m_nSide = Calls;
    m_nCallsRow = m_nPutsRow = 0;
    if (m_pGrid) m_pGrid->SetSelColumnRange(callsFirst, callsLast);
}

int COptionChainCursor::Select(int side, int row, int scroll) {
    if (!m_pGrid) return 0;
    if (side == NoSide) {
        // The row is kept when the selection is cleared, so Focus or an arrow key can bring it
        // back at the same row.
        m_nSide = NoSide;
        return m_pGrid->SelectRow(-1);
    }
    if (side != Calls && side != Puts) return 0;
    m_nSide = side;
    // Side and row are stored before the grid answers, so they stand even when it returns 0.
    m_nCallsRow = m_nPutsRow = row;
    return side == Calls ? m_pGrid->SelectRow(row, scroll, m_nCallsFirst, m_nCallsLast)
                         : m_pGrid->SelectRow(row, scroll, m_nPutsFirst, m_nPutsLast);
}

void COptionChainCursor::Reset() {
    m_nSide = Calls;
    m_nCallsRow = m_nPutsRow = 0;
    Select(Calls, 0, 1);
}

void COptionChainCursor::Focus() {
    if (m_nSide == NoSide) m_nSide = Calls;
    Reselect(m_nSide);
    if (m_pGrid) m_pGrid->setFocus();
}

void COptionChainCursor::SelectFirst() {
    if (IsValidRow(0)) Select(m_nSide, 0, 1);
}

void COptionChainCursor::SelectLast() {
    if (!m_pGrid || m_pGrid->GetRowCount() == 0) return;
    Select(m_nSide, int(m_pGrid->GetRowCount()) - 1, 1);
    m_pGrid->viewport()->update();
}

int COptionChainCursor::IsValidRow(int row) const {
    return m_pGrid && m_pGrid->IsValidRow(row) ? 1 : 0;
}

void COptionChainCursor::OnClick(int row, int column) {
    if (column >= m_nCallsFirst && column <= m_nCallsLast)
        Select(Calls, row, 1);
    else if (column >= m_nPutsFirst && column <= m_nPutsLast)
        Select(Puts, row, 1);
}

void COptionChainCursor::OnKey(int vk, bool shift, int& handled, int& code) {
    handled = 1;
    code = NoCode;
    // Tab keeps this row: from the calls side at row 4 it goes to the puts side at row 4, and a
    // second Tab clears the selection and reports LeaveForward.
    const int row = m_nCallsRow;
    switch (vk) {
    case win::VK_TAB:
        if (m_nSide == NoSide) break;
        if (!shift) {
            if (m_nSide == Calls) {
                Select(Puts, row, 1);
            } else {
                Select(NoSide, -1, 0);
                code = LeaveForward;
            }
        } else if (m_nSide == Puts) {
            Select(Calls, row, 1);
        } else {
            Select(NoSide, -1, 0);
            code = LeaveBackward;
        }
        break;
    // With a side selected the arrows only move the remembered row, stopping at the first and last
    // row, and make no Select call; the grid does its own move.
    case win::VK_UP:
        if (m_nSide == NoSide)
            Select(Calls, row, 1);
        else if (row > 0)
            m_nCallsRow = m_nPutsRow = row - 1;
        break;
    case win::VK_DOWN:
        if (m_nSide == NoSide)
            Select(Calls, row, 1);
        else if (m_pGrid && row < int(m_pGrid->GetRowCount()) - 1)
            m_nCallsRow = m_nPutsRow = row + 1;
        break;
    case win::VK_ESCAPE:
        code = EscapeKey;
        break;
    case win::VK_HOME:
        code = HomeKey;
        break;
    case win::VK_END:
        code = EndKey;
        break;
    case win::VK_PRIOR:
        code = PageUpKey;
        break;
    case win::VK_NEXT:
        code = PageDownKey;
        break;
    default:
        break;
    }
}
