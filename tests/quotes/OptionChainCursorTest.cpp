// The options chain grid's selection cursor: the key table per side, clicks, and the ends of
// the grid.

#include "quotes/OptionChainCursor.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

using Cursor = COptionChainCursor;

// Checks how COptionChainCursor moves a selection over a three-row grid whose columns are split
// into calls, strike and puts. The fixture attaches the cursor to a live grid, and Key sends one
// key and gathers the returned code with the side and row left behind. The side is read from the
// cursor, the row from either the cursor or the grid, so the tests also show that the two stay in
// step. Attach has to come before the cursor can accept a row.
class OptionChainCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        GridCreateParams p;
        p.rect = QRect(0, 0, 600, 200);
        p.parent = &parent;
        p.id = 10;
        p.rows = 3;
        p.columns = 19;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        // Columns 0 to 8 are the calls and 10 to 18 the puts; column 9, between them, is the
        // strike and belongs to neither side.
        cursor.Attach(grid.get(), 0, 8, 10, 18);
    }

    // The key's code, and the side and row it leaves.
    struct After {
        int code, side, row;
        bool operator==(const After&) const = default;
    };
    After Key(int vk, bool shift = false) {
        // Both outputs start at values the checks would reject, so a key that OnKey leaves
        // unanswered shows up as a failure.
        int handled = 0, code = -1;
        cursor.OnKey(vk, shift, handled, code);
        EXPECT_EQ(handled, 1);
        return {code, cursor.GetSide(), cursor.GetRow()};
    }

    // Members are destroyed in reverse order: the cursor that points at the grid, then the grid,
    // then the widget it was created in.
    QWidget parent;
    std::unique_ptr<CGGrid> grid;
    Cursor cursor;
};

} // namespace

TEST_F(OptionChainCursorTest, KeyTablePerSide) {
    struct Case {
        const char* what;
        int startSide, startRow, vk;
        bool shift;
        After after;
    };
    // Code 0 means the key was dealt with inside the grid. Tab past the puts gives 1, Shift+Tab
    // past the calls 2, and Escape, Home, End, Page Up and Page Down 3 to 7 with the selection
    // unmoved. With no side selected, Up and Down select the calls on the same row rather than
    // moving.
    const Case cases[] = {
        {"Tab on calls", Cursor::Calls, 1, win::VK_TAB, false, {0, Cursor::Puts, 1}},
        {"Tab on puts", Cursor::Puts, 1, win::VK_TAB, false, {1, Cursor::NoSide, 1}},
        {"Tab on none", Cursor::NoSide, 1, win::VK_TAB, false, {0, Cursor::NoSide, 1}},
        {"Shift+Tab on puts", Cursor::Puts, 2, win::VK_TAB, true, {0, Cursor::Calls, 2}},
        {"Shift+Tab on calls", Cursor::Calls, 2, win::VK_TAB, true, {2, Cursor::NoSide, 2}},
        {"Up", Cursor::Puts, 1, win::VK_UP, false, {0, Cursor::Puts, 0}},
        {"Up on row 0", Cursor::Calls, 0, win::VK_UP, false, {0, Cursor::Calls, 0}},
        {"Down", Cursor::Calls, 1, win::VK_DOWN, false, {0, Cursor::Calls, 2}},
        {"Down on the last row", Cursor::Puts, 2, win::VK_DOWN, false, {0, Cursor::Puts, 2}},
        {"Up on none", Cursor::NoSide, 2, win::VK_UP, false, {0, Cursor::Calls, 2}},
        {"Down on none", Cursor::NoSide, 1, win::VK_DOWN, false, {0, Cursor::Calls, 1}},
        {"Escape", Cursor::Puts, 1, win::VK_ESCAPE, false, {3, Cursor::Puts, 1}},
        {"Home", Cursor::Calls, 1, win::VK_HOME, false, {4, Cursor::Calls, 1}},
        {"End", Cursor::NoSide, 1, win::VK_END, false, {5, Cursor::NoSide, 1}},
        {"Page Up", Cursor::Calls, 1, win::VK_PRIOR, false, {6, Cursor::Calls, 1}},
        {"Page Down", Cursor::Puts, 1, win::VK_NEXT, false, {7, Cursor::Puts, 1}},
        {"other key", Cursor::Calls, 1, 'A', false, {0, Cursor::Calls, 1}},
    };
    for (const Case& c : cases) {
        // Starting each case from a real side on the wanted row keeps the state left by the case
        // before, such as no side at all, out of the result.
        cursor.Select(Cursor::Calls, c.startRow, 1);
        cursor.Select(c.startSide, c.startRow, 1);
        EXPECT_EQ(Key(c.vk, c.shift), c.after) << c.what;
    }
}

TEST_F(OptionChainCursorTest, ClicksSelectASideAndTheStrikeColumnKeepsTheSelection) {
    cursor.OnClick(2, 12);
    EXPECT_EQ(cursor.GetSide(), Cursor::Puts);
    EXPECT_EQ(grid->GetCurRow(), 2);
    cursor.OnClick(0, 9); // the strike
    EXPECT_EQ(cursor.GetSide(), Cursor::Puts);
    EXPECT_EQ(grid->GetCurRow(), 2);
    cursor.OnClick(1, 3);
    EXPECT_EQ(cursor.GetSide(), Cursor::Calls);
    EXPECT_EQ(grid->GetCurRow(), 1);
    // Tab past the puts side clears the grid's selection.
    cursor.Select(Cursor::Puts, 1, 1);
    Key(win::VK_TAB);
    EXPECT_EQ(grid->GetSelectionMode(), 0);
}

TEST_F(OptionChainCursorTest, EndsOfTheGrid) {
    cursor.SelectLast();
    EXPECT_EQ(grid->GetCurRow(), 2);
    cursor.Select(Cursor::Puts, 1, 1);
    cursor.SelectFirst();
    EXPECT_EQ(cursor.GetSide(), Cursor::Puts);
    EXPECT_EQ(grid->GetCurRow(), 0);
    EXPECT_EQ(cursor.IsValidRow(2), 1);
    EXPECT_EQ(cursor.IsValidRow(3), 0);

    grid->SetRowCount(0);
    // With no rows there is no last one to go to, and the side must stay as it was.
    cursor.SelectLast();
    EXPECT_EQ(cursor.GetSide(), Cursor::Puts);
    Cursor detached;
    EXPECT_EQ(detached.IsValidRow(0), 0);
}
