// Selection, mouse and keys, from synthetic events, with the owner's notifications and vetoes.

#include "tests/controls/GridFixture.h"

#include "platform/win/VirtualKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace gridtest;

namespace {

// Feeds key and mouse events to a grid and checks the current row or column, the selection mode,
// the range and the notifications the owner recorded. Keys are sent to the grid itself and mouse
// events to its viewport, whose coordinates GetCellRect uses. Tests build on the shared options
// and add the bits they need. Selection mode 0 means no frame, 1 a row and 2 a column, and the
// current row index can remain set while the mode is 0 or 2. An owner's answer of 0 vetoes an
// event, and owner.notes builds up until it is cleared.
constexpr uint32_t kGridInputBase = GridOpt::AutoRedraw | GridOpt::HeaderVisible |
                                    GridOpt::SelectionFrame | GridOpt::Scrolling |
                                    GridOpt::SelChangeNotify;

class GridInputTest : public GridTest {
protected:
    // Sends a full press and release straight to the grid, so keyboard focus is not needed, and
    // then settles so that the checks see the finished state.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(grid.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(grid.get(), &up);
        Settle();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The held buttons tell a drag from a plain move, so moves sent with a button count as
        // dragging; a release reports none held.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(grid->viewport(), &e);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, at, button, mods);
        Mouse(QEvent::MouseButtonRelease, at, button, mods);
    }
    // Depends on the current scroll position and sizes, so it is worked out afresh for each event.
    QPoint CellPoint(int row, int column) { return grid->GetCellRect(row, column).center(); }
};

TEST_F(GridInputTest, ArrowKeysWrapOrStopAtTheEnds) {
    const struct {
        uint32_t wrap;
        int mode; // 1 a row is current, 2 a column is current
        int from;
        Qt::Key key;
        int expected;
    } cases[] = {
        {GridOpt::WrapNavigation, 1, 4, Qt::Key_Down, 0},
        {0, 1, 4, Qt::Key_Down, 4},
        {GridOpt::WrapNavigation, 1, 0, Qt::Key_Up, 4},
        {0, 1, 0, Qt::Key_Up, 0},
        {0, 1, 2, Qt::Key_Up, 1},
        {0, 2, 4, Qt::Key_Down, 4},  // column mode: the last row is selected
        {0, 0, -1, Qt::Key_Down, 0}, // no current row: the first
    };
    for (const auto& c : cases) {
        Make(5, 3, kGridInputBase | c.wrap);
        // The row is selected before the column so that in column mode row 4 is still the current
        // index when the key arrives.
        if (c.from >= 0) grid->SelectRow(c.from, 0);
        if (c.mode == 2) grid->SelectColumn(1, 0);
        // Drops the notifications caused by the set-up, leaving the count below to the key alone.
        owner.notes.clear();
        Key(c.key);
        EXPECT_EQ(grid->GetCurRow(), c.expected) << &c - cases;
        // In column mode the key selects row 4 although the index was already 4, and that counts
        // as a change. In row mode, Down on row 4 without wrapping stays at 4 and sends nothing.
        const bool moved = c.expected != c.from || c.mode == 2;
        EXPECT_EQ(owner.Of(GridNotify::SelChange).size(), moved ? 1u : 0u) << &c - cases;
        EXPECT_EQ(grid->GetSelectionMode(), c.mode == 0 ? 1 : (moved ? 1 : c.mode));
    }
}

TEST_F(GridInputTest, ColumnNavigationSelectsColumnsAndWraps) {
    Make(3, 4, kGridInputBase | GridOpt::WrapNavigation);
    grid->SetColumnNavigation(1);
    Key(Qt::Key_Right);
    // With no current column, Right starts at the first; Left from there wraps to column 3.
    EXPECT_EQ(grid->GetCurCol(), 0);
    EXPECT_EQ(grid->GetSelectionMode(), 2);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->GetCurCol(), 3);
    const auto notes = owner.Of(GridNotify::SelChange);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().info, GridNotify::ColumnSelected);
    EXPECT_EQ(notes.back().extra, 0); // the previous column
}

TEST_F(GridInputTest, KeyDownNotificationCanStopTheKey) {
    Make(5, 3,
         kGridInputBase | GridOpt::FirstNotify << (GridNotify::KeyDown - 1) |
             GridOpt::FirstNotify << (GridNotify::KeyUp - 1));
    grid->SelectRow(1, 0);
    // The veto stops the key's action but not the later key-up notification, which is still
    // expected once.
    owner.answers[GridNotify::KeyDown] = 0;
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetCurRow(), 1);
    const auto down = owner.Of(GridNotify::KeyDown);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].row, 1);
    // The owner is given the Windows virtual key code, not Qt's key value.
    EXPECT_EQ(down[0].extra, win::VK_DOWN);
    EXPECT_EQ(owner.Of(GridNotify::KeyUp).size(), 1u);
    owner.answers.erase(GridNotify::KeyDown);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetCurRow(), 2);
}

TEST_F(GridInputTest, ButtonDownVetoedSelectsWhenTheButtonGoesUp) {
    // The first notification bit is the one for the left button going down, so no shift is needed.
    Make(5, 3, kGridInputBase | GridOpt::FirstNotify);
    owner.answers[GridNotify::LButtonDown] = 0;
    Mouse(QEvent::MouseButtonPress, CellPoint(3, 1), Qt::LeftButton);
    EXPECT_EQ(grid->GetCurRow(), -1);
    const auto down = owner.Of(GridNotify::LButtonDown);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].row, 3);
    EXPECT_EQ(down[0].column, 1);
    EXPECT_EQ(down[0].info, int(ctrl::MK_LBUTTON));
    Mouse(QEvent::MouseButtonRelease, CellPoint(3, 1), Qt::LeftButton);
    // The refused press selected nothing; the release makes the selection instead, with a single
    // notification.
    EXPECT_EQ(grid->GetCurRow(), 3);
    EXPECT_EQ(owner.Of(GridNotify::SelChange).size(), 1u);
}

TEST_F(GridInputTest, ClickBelowTheRowsDependsOnCellsOnly) {
    for (const uint32_t cellsOnly : {uint32_t(GridOpt::CellsOnly), 0u}) {
        Make(4, 2, kGridInputBase | cellsOnly);
        grid->SelectRow(1, 0);
        owner.notes.clear();
        // A point 40 pixels under the last row, still within the first column's width. With
        // CellsOnly it hits no cell and removes the frame; without it the last row, 3, is
        // selected.
        Click(QPoint(30, grid->GetCellRect(3, 0).bottom() + 40));
        if (cellsOnly) {
            EXPECT_EQ(grid->GetSelectionMode(), 0); // the frame is gone
            EXPECT_EQ(grid->GetCurRow(), 1);        // the index stays
            EXPECT_TRUE(owner.Of(GridNotify::SelChange).empty());
        } else {
            EXPECT_EQ(grid->GetCurRow(), 3);
            EXPECT_EQ(grid->GetSelectionMode(), 1);
        }
    }
}

TEST_F(GridInputTest, CtrlShiftClickGoesThroughToTheWindowBelow) {
    struct Below : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } below;
    below.resize(400, 300);
    GridCreateParams p;
    p.rect = QRect(0, 0, 300, 200);
    p.parent = &below;
    p.rows = 4;
    p.columns = 2;
    p.options = kGridInputBase;
    p.style = ctrl::WS_VISIBLE;
    // Declared after its parent, so it is destroyed first and removes itself from the parent's
    // children. In the other order the parent would try to delete an object on the stack.
    win::Final<CGGrid> g(p);
    below.show();
    const QPoint at = g.GetCellRect(1, 0).center();
    for (auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
                      Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        QMouseEvent e(QEvent::MouseButtonPress, at, g.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
        QApplication::sendEvent(g.viewport(), &e);
    }
    // Two presses were sent; only the one with both Ctrl and Shift was passed to the parent.
    EXPECT_EQ(below.presses, 1);
    EXPECT_EQ(g.GetCurRow(), 1); // only the Shift click reached the grid
}

TEST_F(GridInputTest, SelectionNotificationsAndLimits) {
    Make(5, 3, kGridInputBase);
    // SelectRow returns the row that was current before. The -1 here means there was none, and a
    // refused index gives -1 as well, so the current row is checked separately below.
    EXPECT_EQ(grid->SelectRow(2, 0), -1);
    EXPECT_EQ(grid->SelectRow(4, 0), 2);
    EXPECT_EQ(grid->SelectRow(5, 0), -1); // beyond the count: nothing changes
    EXPECT_EQ(grid->GetCurRow(), 4);
    EXPECT_EQ(grid->SelectRow(-1), 4);
    EXPECT_EQ(grid->GetSelectionMode(), 0);
    const auto notes = owner.Of(GridNotify::SelChange);
    // Rows 2 and 4 and the clearing each sent one; the refused row 5 sent none. The extra value is
    // the previous row, 2 for the second and 4 for the clearing.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].extra, 2);
    EXPECT_EQ(notes[2].info, GridNotify::RowCleared);
    EXPECT_EQ(notes[2].extra, 4);
    // Column 3 does not exist in a grid of three, so the range is refused; 0 to 2 covers them all.
    EXPECT_EQ(grid->SetSelColumnRange(0, 3), 0);
    EXPECT_EQ(grid->SetSelColumnRange(0, 2), 1);

    // An owner other than the parent hears the notifications instead of it.
    win::Final<Owner> other;
    grid->SetOwner(other.GetSafeHwnd());
    grid->SelectRow(1, 0);
    EXPECT_EQ(other.Of(GridNotify::SelChange).size(), 1u);
    // Still the three from before, so the parent was not told as well.
    EXPECT_EQ(owner.Of(GridNotify::SelChange).size(), 3u);
}

TEST_F(GridInputTest, DragsMarkRangesOfRowsOrWithCtrlOfCells) {
    Make(8, 4, kGridInputBase | GridOpt::RangeSelection);
    Mouse(QEvent::MouseButtonPress, CellPoint(2, 1), Qt::LeftButton);
    // A move inside the pressed cell comes before the pointer leaves it, so the range starts at
    // row 2. Without Ctrl it covers every column, 0 to 3, though the pointer only crossed columns
    // 1 and 2.
    Mouse(QEvent::MouseMove, CellPoint(2, 1), Qt::LeftButton);
    Mouse(QEvent::MouseMove, CellPoint(4, 2), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CellPoint(4, 2), Qt::LeftButton);
    EXPECT_EQ(grid->RangeStartRow(), 2);
    EXPECT_EQ(grid->RangeEndRow(), 4);
    EXPECT_EQ(grid->RangeStartCol(), 0);
    EXPECT_EQ(grid->RangeEndCol(), 3);
    EXPECT_EQ(grid->GetCurRow(), 4);

    // A click clears the range; a Ctrl drag marks only the columns passed over.
    Mouse(QEvent::MouseButtonPress, CellPoint(5, 1), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(grid->RangeStartRow(), -1);
    Mouse(QEvent::MouseMove, CellPoint(5, 1), Qt::LeftButton, Qt::ControlModifier);
    Mouse(QEvent::MouseMove, CellPoint(6, 2), Qt::LeftButton, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonRelease, CellPoint(6, 2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(grid->RangeStartCol(), 1);
    EXPECT_EQ(grid->RangeEndCol(), 2);
    EXPECT_EQ(grid->RangeEndRow(), 6);

    // Shift+Up extends the range as a drag would.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    // The end of the range was row 6, so one step up shortens it to 5.
    EXPECT_EQ(grid->RangeEndRow(), 5);

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->RangeStartRow(), 0);
    EXPECT_EQ(grid->RangeEndRow(), 7);
    EXPECT_EQ(grid->RangeEndCol(), 3);
}

TEST_F(GridInputTest, RowDragMovesTheRowToWhereTheButtonGoesUp) {
    Make(6, 2, kGridInputBase | GridOpt::RowDrag);
    Mouse(QEvent::MouseButtonPress, CellPoint(1, 0), Qt::LeftButton);
    Mouse(QEvent::MouseMove, CellPoint(1, 0), Qt::LeftButton);
    // The press alone is not checked; the drag is under way after the first move with the button
    // held, even within the same row.
    EXPECT_EQ(grid->IsRowDragging(), 1);
    EXPECT_EQ(grid->GetDragRow(), 1);
    Mouse(QEvent::MouseMove, CellPoint(3, 0), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CellPoint(3, 0), Qt::LeftButton);
    EXPECT_EQ(grid->IsRowDragging(), 0);
    // Row 1 takes position 3, where the button went up, and rows 2 and 3 close the gap. The
    // current row stays 1 because it is a row index, not a position.
    EXPECT_EQ(grid->GetRowOrder(), (std::vector<int>{0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(grid->GetCurRow(), 1);
}

TEST_F(GridInputTest, HoverOutsideEveryCellRemovesTheFrame) {
    Make(3, 2, kGridInputBase | GridOpt::FirstNotify << (GridNotify::MouseHover - 1));
    grid->SelectRow(0, 0);
    // Called directly, so the test does not wait for a hover timer.
    grid->OnMouseHover(0, CellPoint(1, 1));
    EXPECT_EQ(grid->GetSelectionMode(), 1);
    // Far to the right of the two columns of 70 pixels. The owner is told of this hover as well,
    // which makes the count 2.
    grid->OnMouseHover(0, QPoint(350, 150));
    EXPECT_EQ(grid->GetSelectionMode(), 0);
    const auto hovers = owner.Of(GridNotify::MouseHover);
    ASSERT_EQ(hovers.size(), 2u);
    EXPECT_EQ(hovers[0].row, 1);
    EXPECT_EQ(hovers[0].column, 1);
}

} // namespace
