// Scrolling by rows and columns: keys, wheel, scroll messages, the reselect timer and the
// scroll bars.

#include "tests/controls/GridFixture.h"

#include "platform/win/MessageQueue.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

using namespace gridtest;
using namespace win;

namespace {

constexpr uint32_t kScrolling = GridOpt::AutoRedraw | GridOpt::HeaderVisible |
                                GridOpt::SelectionFrame | GridOpt::Scrolling |
                                GridOpt::HorzGridLines;

class GridScrollTest : public GridTest {
protected:
    void Wheel(int delta) {
        const QPointF at(50, 50);
        QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
        // The scroll steps the wheel posted are handled here, without running Qt's event loop,
        // so the reselect timer cannot fire on a busy machine before the test looks at the row.
        MSG msg{};
        while (PeekMessage(msg, grid->GetSafeHwnd(), 1))
            SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    void Key(Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &e);
        Settle();
    }
    // The reselect timer firing, without waiting for it.
    void TimerFires() {
        SendMessage(grid->GetSafeHwnd(), WM_TIMER, GridDefaults::ReselectTimer, 0);
    }
    int Visible() { return grid->CountVisibleRows(); }
};

TEST_F(GridScrollTest, WheelScrollsThreeLinesAndTheTimerBringsTheRowBack) {
    Make(100, 3, kScrolling);
    grid->OnVScroll(SB_THUMBPOSITION, 17 * 20); // top row 20
    ASSERT_EQ(grid->GetTopRow(), 20);
    const int lastFull = grid->GetTopRow() + Visible() - 2; // the last row is cut
    grid->SelectRow(lastFull, 0);
    Wheel(120); // one notch away from the user
    EXPECT_EQ(grid->GetTopRow(), 17);
    EXPECT_EQ(grid->GetCurRow(), lastFull); // still current until the timer fires
    TimerFires();
    int cut = 0;
    const int fit = grid->CountVisibleRows(&cut);
    EXPECT_EQ(grid->GetCurRow(), 17 + fit - 1 - cut); // the nearest fully visible row
    EXPECT_EQ(grid->GetTopRow(), 17);

    grid->SetWheelStep(-1); // a page per notch
    Wheel(-120);
    EXPECT_EQ(grid->GetTopRow(), 17 + fit - cut);
    EXPECT_EQ(grid->GetWheelStep(), -1);
}

TEST_F(GridScrollTest, PageDownKeepsTheCurrentRowsPlaceOnScreen) {
    Make(100, 3, kScrolling);
    grid->SelectRow(2, 0); // third from the top
    Key(Qt::Key_PageDown);
    const int top = grid->GetTopRow();
    EXPECT_GT(top, 0);
    EXPECT_EQ(grid->GetRowPosition(grid->GetCurRow()) - top, 2);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_EQ(grid->GetCurRow(), 2);
    TimerFires(); // the page step selected already: the timer changes nothing
    EXPECT_EQ(grid->GetCurRow(), 2);

    // The last page: the top row stops where the last row is fully shown.
    for (int i = 0; i < 10; ++i)
        grid->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(grid->IsRowVisible(99), 1);
    int cut = 1;
    grid->CountVisibleRows(&cut);
    EXPECT_EQ(cut, 0);
    const int top2 = grid->GetTopRow();
    grid->OnVScroll(SB_LINEDOWN, 0); // everything below is visible: stays
    EXPECT_EQ(grid->GetTopRow(), top2);
}

TEST_F(GridScrollTest, TopAndBottomReplaceACurrentRowThatLeftTheScreen) {
    Make(100, 3, kScrolling);
    grid->SelectRow(0, 0);
    grid->OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(grid->GetCurRow(), grid->GetTopRow());
    grid->SelectRow(99, 0);
    grid->OnVScroll(SB_TOP, 0);
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_EQ(grid->GetCurRow(), Visible() - 1);
}

TEST_F(GridScrollTest, ReversingTheLineDirectionReselectsAtOnce) {
    Make(100, 3, kScrolling);
    grid->SelectRow(0, 0);
    grid->OnVScroll(SB_LINEDOWN, 0);
    grid->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(grid->GetCurRow(), 0); // above the top row now
    grid->OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(grid->GetCurRow(), 2); // the remembered top row
    EXPECT_EQ(grid->GetTopRow(), 1);
}

TEST_F(GridScrollTest, SelectingARowBelowScrollsItIntoViewWithRoomUnderIt) {
    Make(100, 3, kScrolling);
    grid->SelectRow(50);
    EXPECT_EQ(grid->IsRowVisible(50), 1);
    const QRect r = grid->GetCellRect(50, 0);
    EXPECT_LE(r.bottom(), grid->viewport()->height() - 1);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->GetTopRow() * 17);
    grid->SelectRow(3);
    EXPECT_EQ(grid->GetTopRow(), 3);
}

TEST_F(GridScrollTest, ScrollNotificationCanRefuseAndScrollingOffIgnores) {
    Make(100, 3, kScrolling);
    grid->SetScrollNotify(1);
    owner.answers[GridNotify::Scroll] = 0;
    grid->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(grid->GetTopRow(), 0);
    const auto notes = owner.Of(GridNotify::Scroll);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].info, GridNotify::ScrollVertical);
    owner.answers.erase(GridNotify::Scroll);
    grid->SetScrolling(0);
    grid->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_EQ(grid->HasVertScrollBar(), 0);
    grid->SetScrolling(1);
    EXPECT_EQ(grid->HasVertScrollBar(), 1);
    EXPECT_EQ(grid->HasHorzScrollBar(), 0); // three columns fit
}

TEST_F(GridScrollTest, SelectRowCentredNeedsAFullHalfPageAbove) {
    Make(100, 3, kScrolling);
    EXPECT_EQ(grid->SelectRowCentred(2), 0);
    EXPECT_EQ(grid->GetCurRow(), -1);
    EXPECT_EQ(grid->SelectRowCentred(40), 1);
    Settle(); // the posted line steps
    EXPECT_EQ(grid->GetCurRow(), 40);
    EXPECT_EQ(grid->IsRowVisible(40), 1);
}

TEST_F(GridScrollTest, LinkedModeHandsKeyboardScrollsToTheParent) {
    Make(5, 20, kScrolling);
    EXPECT_EQ(grid->HasHorzScrollBar(), 1);
    grid->SetNoResizeMessage(0);
    EXPECT_EQ(grid->HasHorzScrollBar(), 0);
    Key(Qt::Key_Right); // column navigation off: Right scrolls
    EXPECT_EQ(grid->GetLeftColumn(), 1);
    ASSERT_EQ(owner.hscrolls.size(), 1u);
    EXPECT_EQ(LOWORD(WPARAM(owner.hscrolls[0])), SB_LINERIGHT);
    // A scroll from a scroll bar control is not handed back.
    SendMessage(grid->GetSafeHwnd(), WM_HSCROLL, SB_LINERIGHT, 1234);
    Settle();
    EXPECT_EQ(grid->GetLeftColumn(), 2);
    EXPECT_EQ(owner.hscrolls.size(), 1u);
    // The header moves with the columns.
    EXPECT_EQ(grid->GetHeaderCtrl()->x(), -2 * 70);
}

} // namespace
