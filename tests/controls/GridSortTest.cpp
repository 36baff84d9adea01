// Sorting by column type, in blocks and with the confirmation question; finding rows by typed
// text, first character, row data and key.

#include "tests/controls/GridFixture.h"

#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <algorithm>

using namespace gridtest;

namespace {

using GridSortTexts = std::vector<std::string>;

// The fixture gives sorting the two inputs it takes from outside its arguments: whether Ctrl is
// held, and mouse clicks on the header. A test makes a grid, sets the column's type, fills the
// column as text, sorts it and reads the shown texts back, so that the order of the rows is judged
// by what the user would see. A new Make starts each case from an unsorted grid.
class GridSortTest : public GridTest {
protected:
    // The typing clock belongs to the class, not to one grid, and the typing test installs one
    // that refers to its own local variable. It has to go before that variable's next reader, a
    // later test.
    void TearDown() override { CGGrid::SetTypingClock({}); }

    // SortByColumn is given no modifiers, so Ctrl has to be known from the key state tracker,
    // which is installed first so that it sees the event. Each press needs its release, or Ctrl
    // would still count as held in the next case.
    void HoldCtrl(bool down) {
        win::InstallKeyStateTracker();
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                    down ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &e);
    }
    // A header view takes its mouse events on its viewport. The click lands 20 pixels into the
    // section, clear of the border where a press would start a resize.
    void ClickHeader(int column) {
        QWidget* header = grid->GetHeaderCtrl()->viewport();
        const QPoint at(grid->GetHeaderCtrl()->sectionViewportPosition(column) + 20, 5);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, header->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(header, &e);
        }
    }
};

// Empty cells come last in both directions, so a descending result is not the ascending one
// reversed.
TEST_F(GridSortTest, ComparesByTheColumnTypeWithEmptyCellsLast) {
    const GridSortTexts dates = {"17JAN2010", "05MAR2009", "", "01DEC2009"};
    const struct {
        // The texts are chosen so that plain text order would fail: as text "100" comes before
        // "20" and "3", and "01DEC2009" before "05MAR2009". Type 0 does compare as text, by
        // character code, which puts "B" before "a".
        int type;
        GridSortTexts texts;
        uint32_t flags;
        GridSortTexts sorted;
    } cases[] = {
        {4, dates, GridSort::Ascending, {"05MAR2009", "01DEC2009", "17JAN2010", ""}},
        {4, dates, GridSort::Descending, {"17JAN2010", "01DEC2009", "05MAR2009", ""}},
        {1, {"10.5", "9", "", "-2.25"}, GridSort::Ascending, {"-2.25", "9", "10.5", ""}},
        {2, {"10.5", "9", "", "-2.25"}, GridSort::Descending, {"10.5", "9", "-2.25", ""}},
        {5, {"100", "", "20", "3"}, GridSort::Ascending, {"3", "20", "100", ""}},
        {0, {"b", "", "a", "B"}, GridSort::Ascending, {"B", "a", "b", ""}},
        {0, {"b", "", "a", "B"}, GridSort::Descending, {"b", "a", "B", ""}},
    };
    for (const auto& c : cases) {
        // Both sort methods must give the same order. The grid is made again for each, or the
        // second would start from rows already sorted.
        for (const uint32_t fast : {0u, GridSort::Fast}) {
            Make(4, 2, GridOpt::HeaderVisible);
            grid->SetColumnType(1, c.type);
            Fill(1, c.texts);
            grid->SortByColumn(1, c.flags | fast);
            EXPECT_EQ(Shown(1), c.sorted)
                << "type " << c.type << " flags " << std::hex << (c.flags | fast);
        }
    }
}

TEST_F(GridSortTest, RowsWhoseFirstSlotIsZeroGoLast) {
    // Rows 0, 2 and 3 get a 1 in slot 0 and row 1, "a", keeps its zero. Ascending is the telling
    // direction, since by its text "a" would come first; descending it would be last anyway.
    for (const uint32_t flags : {GridSort::Ascending, GridSort::Descending}) {
        Make(4, 1, 0);
        grid->SetRowDataCount(1);
        Fill(0, {"c", "a", "b", "d"});
        for (int row : {0, 2, 3})
            grid->SetRowData(row, 1, 0);
        grid->SortByColumn(0, flags);
        EXPECT_EQ(Shown(0).back(), "a");
    }
}

TEST_F(GridSortTest, RemovedColumnsTakeTheSortColumnAlong) {
    Make(3, 3, 0);
    Fill(0, {"z", "y", "x"});
    Fill(2, {"a", "b", "c"});
    // Column 2 is already in ascending order, so the rows stay where they are and column 0 still
    // reads z, y, x for the comparison below.
    grid->SortByColumn(2, GridSort::Ascending);
    grid->SetColumnCount(1);
    EXPECT_EQ(grid->GetSortColumn(), 0);
    EXPECT_GT(grid->CompareRows(0, 1), 0); // by the column that is left: "z" after "y"
    grid->SetColumnCount(0);
    // With no column left there is nothing to compare by, and any two rows count as equal.
    EXPECT_EQ(grid->GetSortColumn(), -1);
    EXPECT_EQ(grid->CompareRows(0, 1), 0);
}

TEST_F(GridSortTest, FastSortAgreesWithTheExchangeSort) {
    Make(300, 1, 0);
    // The fixed seed gives the same texts on every run. With 300 rows and only 40 values there are
    // many duplicates, but equal texts look alike, so the test does not ask for a stable sort.
    QRandomGenerator random(19);
    GridSortTexts texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(i % 17 == 0 ? "" : std::to_string(random.bounded(40)));
    grid->SetColumnType(0, 5);
    Fill(0, texts);
    grid->SortByColumn(0, GridSort::Ascending | GridSort::Fast);
    const GridSortTexts fast = Shown(0);
    // The second sort must start from the same unsorted texts, not from the result of the first.
    Make(300, 1, 0);
    grid->SetColumnType(0, 5);
    Fill(0, texts);
    grid->SortByColumn(0, GridSort::Ascending);
    EXPECT_EQ(fast, Shown(0));
    EXPECT_EQ(fast.back(), "");
    // Every 17th row from row 0 to row 289 is empty, 300 / 17 + 1 = 18 in all. They are left off
    // the end because std::stoi throws on an empty text.
    EXPECT_TRUE(
        std::is_sorted(fast.begin(), fast.end() - 300 / 17 - 1,
                       [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); }));
}

// The empty cell parts the column into rows 0 to 1 and rows 3 to 5, and it stays in place itself.
// Ctrl held during a plain sort works like AllBlocks. CurrentBlock sorts only the block of the
// current row: from row 4, 9 7 5 becomes 5 7 9 while 3 1 above it stays.
TEST_F(GridSortTest, BlocksBetweenEmptyCellsSortEachByItself) {
    const GridSortTexts texts = {"3", "1", "", "9", "7", "5"};
    const struct {
        uint32_t flags;
        bool ctrlHeld;
        int currentRow;
        GridSortTexts sorted;
    } cases[] = {
        {GridSort::Ascending | GridSort::AllBlocks, false, -1, {"1", "3", "", "5", "7", "9"}},
        {GridSort::Ascending, true, -1, {"1", "3", "", "5", "7", "9"}},
        {GridSort::Descending | GridSort::CurrentBlock, false, 4, {"3", "1", "", "9", "7", "5"}},
        {GridSort::Ascending | GridSort::CurrentBlock, false, 4, {"3", "1", "", "5", "7", "9"}},
        {GridSort::Ascending | GridSort::CurrentBlock, false, 0, {"1", "3", "", "9", "7", "5"}},
    };
    for (const auto& c : cases) {
        Make(6, 1, 0);
        grid->SetColumnType(0, 5);
        Fill(0, texts);
        if (c.currentRow >= 0) grid->SelectRow(c.currentRow, 0);
        if (c.ctrlHeld) HoldCtrl(true);
        grid->SortByColumn(0, c.flags);
        if (c.ctrlHeld) HoldCtrl(false);
        // The loop variable is a reference into the array, so the difference of the addresses is
        // the index of the case.
        EXPECT_EQ(Shown(0), c.sorted) << &c - cases;
    }
}

TEST_F(GridSortTest, ConfirmationQuestionDecides) {
    win::CMessageBoxResponder responder;
    Make(3, 2, GridOpt::HeaderVisible);
    grid->SetColumnTitle(1, QStringLiteral("Price"));
    grid->SetColumnType(1, 1);
    Fill(1, {"3", "1", "2"});
    grid->SetSortConfirm(1);
    // The answer is queued first because the question is put, and answered, inside SortByColumn.
    responder.QueueAnswer(win::IDNO);
    grid->SortByColumn(1, GridSort::Ascending);
    EXPECT_EQ(Shown(1), (GridSortTexts{"3", "1", "2"}));
    responder.QueueAnswer(win::IDYES);
    grid->SortByColumn(1, GridSort::Ascending);
    EXPECT_EQ(Shown(1), (GridSortTexts{"1", "2", "3"}));
    const auto boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Do you want to sort the Marketwatch on Price column ?"));
    EXPECT_EQ(boxes[0].type, win::MB_ICONWARNING | win::MB_YESNO);
    // No rows: nothing to ask.
    Make(0, 2, 0);
    grid->SetSortConfirm(1);
    grid->SortByColumn(1, GridSort::Ascending);
    EXPECT_EQ(responder.Boxes().size(), 2u);
}

TEST_F(GridSortTest, HeaderClicksSortAscendingThenDescending) {
    // The shift binds tighter than the bars, so it moves FirstNotify alone.
    Make(3, 2, GridOpt::HeaderVisible | GridOpt::HeaderEnabled | GridOpt::FirstNotify << 12);
    Fill(1, {"b", "c", "a"});
    ClickHeader(1);
    EXPECT_EQ(Shown(1), (GridSortTexts{"a", "b", "c"}));
    EXPECT_EQ(grid->GetCurCol(), 1);
    ClickHeader(1);
    EXPECT_EQ(Shown(1), (GridSortTexts{"c", "b", "a"}));
    // An owner that answers 0 keeps the order.
    owner.answers[GridNotify::HeaderClick] = 0;
    ClickHeader(1);
    EXPECT_EQ(Shown(1), (GridSortTexts{"c", "b", "a"}));
    // The owner hears of each click, also of the one it refuses.
    EXPECT_EQ(owner.Of(GridNotify::HeaderClick).size(), 3u);
}

TEST_F(GridSortTest, TypingSearchStepsAndExtendsWithinAPause) {
    win::DWORD now = 1000;
    // The clock reads the local variable by reference, so setting it moves the time without any
    // waiting.
    CGGrid::SetTypingClock([&now] { return now; });
    Make(6, 1, GridOpt::Scrolling);
    Fill(0, {"Alpha", "Mango", "Beta", "Melon", "Mocha", "Zed"});
    grid->SelectRow(0, 0);
    const struct {
        win::DWORD at;
        int vk;
        int row;
    } keys[] = {
        {1000, 'M', 1}, {1500, 'M', 3}, {2000, 'M', 4}, {2400, 'M', 1}, // one letter steps on
        {5000, 'M', 3}, {5100, 'O', 4}, {5200, 'C', 4},                 // a text extends
        {9000, 'Z', 5},
    };
    // M steps through rows 1, 3 and 4 and wraps to 1. At 5000, 2600 ms after the last key, a new
    // search starts and goes on to row 3; O 100 ms later makes the text "MO", which only "Mocha"
    // begins with, and C keeps it there. Z comes after another long pause, so it is not added to
    // "MOC".
    for (const auto& k : keys) {
        now = k.at;
        EXPECT_EQ(grid->FindByTyping(k.vk, 0), 1);
        EXPECT_EQ(grid->GetCurRow(), k.row) << "key at " << k.at;
    }
    EXPECT_EQ(grid->FindByTyping(win::VK_F1, 0), 0);
    EXPECT_EQ(grid->GetCurRow(), 5);
}

TEST_F(GridSortTest, RowLookups) {
    Make(4, 2, 0);
    Fill(0, {"NIFTY", "USDINR", "EURINR", "USDINR"});
    Fill(1, {"A", "B", "C", "D"});
    // Key index: later rows win on equal keys.
    EXPECT_EQ(grid->AddKeyColumn(0), 0);
    // Adding a key column again gives its existing place, not a second one; a column the grid does
    // not have gives -1.
    EXPECT_EQ(grid->AddKeyColumn(0), 0);
    EXPECT_EQ(grid->AddKeyColumn(5), -1);
    grid->BuildKeyIndex();
    EXPECT_EQ(grid->FindRowByKey(QStringLiteral("USDINR")), 3);
    EXPECT_EQ(grid->AddKeyColumn(1), 1);
    grid->BuildKeyIndex();
    // The key is the cells of the key columns joined in order, so the second column now tells the
    // two USDINR rows apart.
    EXPECT_EQ(grid->FindRowByKey(QStringLiteral("USDINRB")), 1);
    EXPECT_EQ(grid->FindRowByKey(QStringLiteral("GBPINR")), -1);
    EXPECT_EQ(grid->RemoveKeyColumn(0), 0);
    EXPECT_EQ(grid->RemoveKeyColumn(0), -1);
    // Row data: a start beyond the rows starts at 0, no slots finds nothing.
    EXPECT_EQ(grid->FindRowByData(7, 0, 0), -1);
    grid->SetRowDataCount(2);
    grid->SetRowData(2, 7, 1);
    EXPECT_EQ(grid->FindRowByData(7, 9, 1), 2);
    // Row 3 is a valid start, so the search runs from there to the end and does not come round to
    // row 2.
    EXPECT_EQ(grid->FindRowByData(7, 3, 1), -1);
    // First character, case-sensitive, wrapping past the last row.
    EXPECT_EQ(grid->FindNextByFirstChar(QLatin1Char('U'), 0), -1); // no current row
    grid->SelectRow(3, 0);
    EXPECT_EQ(grid->FindNextByFirstChar(QLatin1Char('U'), 0), 1);
    EXPECT_EQ(grid->FindNextByFirstChar(QLatin1Char('u'), 0), 1);
    EXPECT_EQ(grid->FindEmptyCell(0, 0, 1), -1);
    // The start row itself is looked at first, in either direction.
    EXPECT_EQ(grid->FindNonEmptyCell(0, 3, -1), 3);
    // A step of 2 is refused with -2, which is distinct from -1 for nothing found.
    EXPECT_EQ(grid->FindEmptyCell(0, 0, 2), -2);
}

} // namespace
