// The grid's model and the operations that fill and shape it.

#include "tests/controls/GridFixture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <functional>

using namespace gridtest;
using win::CLR_INVALID;
using win::RGB;

namespace {

// Calls the grid's own methods and reads the results back, covering options, cells, row and column
// counts, numbers, alignment, colours and geometry. Most tests build a grid with Make or with
// their own parameters, while the colour rule is checked on a bare CGridModel. Rows and columns
// are addressed by index; their place on screen is a separate order that moves and count changes
// must keep consistent. Arguments out of range are answered with a marker such as -1, 0, an empty
// text or CLR_INVALID, and those tests also check that nothing else changed.
TEST_F(GridTest, OptionWordSetsEachFlagOnItsOwn) {
    struct Bit {
        uint32_t bit;
        std::function<int(const CGGrid&)> get;
    };
    // The bits are written as numbers, so renumbering an option fails here even if its name and
    // getter still agree. Bit 0x10 has no entry.
    const std::vector<Bit> bits = {
        {0x1, [](const CGGrid& g) { return g.GetAutoRedraw(); }},
        {0x2, [](const CGGrid& g) { return g.IsHeaderVisible(); }},
        {0x4, [](const CGGrid& g) { return g.IsHeaderEnabled(); }},
        {0x8, [](const CGGrid& g) { return g.GetHeaderDragDrop(); }},
        {0x20, [](const CGGrid& g) { return g.GetSelectionFrame(); }},
        {0x40, [](const CGGrid& g) { return g.GetSelectionColors(); }},
        {0x80, [](const CGGrid& g) { return g.GetHorzGridLines(); }},
        {0x100, [](const CGGrid& g) { return g.GetVertGridLines(); }},
        {0x200, [](const CGGrid& g) { return g.GetWrapNavigation(); }},
        {0x400, [](const CGGrid& g) { return g.GetCellsOnly(); }},
        {0x800, [](const CGGrid& g) { return g.GetRangeSelection(); }},
        {0x1000, [](const CGGrid& g) { return g.GetLButtonDownNotify(); }},
        {0x2000, [](const CGGrid& g) { return g.GetLButtonUpNotify(); }},
        {0x4000, [](const CGGrid& g) { return g.GetRButtonDownNotify(); }},
        {0x8000, [](const CGGrid& g) { return g.GetRButtonUpNotify(); }},
        {0x10000, [](const CGGrid& g) { return g.GetLDblClkNotify(); }},
        {0x20000, [](const CGGrid& g) { return g.GetRDblClkNotify(); }},
        {0x40000, [](const CGGrid& g) { return g.GetKeyDownNotify(); }},
        {0x80000, [](const CGGrid& g) { return g.GetKeyUpNotify(); }},
        {0x100000, [](const CGGrid& g) { return g.GetMouseMoveNotify(); }},
        {0x200000, [](const CGGrid& g) { return g.GetHoverNotify(); }},
        {0x400000, [](const CGGrid& g) { return g.GetHeaderChangeNotify(); }},
        {0x800000, [](const CGGrid& g) { return g.GetDividerDblClkNotify(); }},
        {0x1000000, [](const CGGrid& g) { return g.GetHeaderClickNotify(); }},
        {0x2000000, [](const CGGrid& g) { return g.GetHeaderDblClkNotify(); }},
        {0x4000000, [](const CGGrid& g) { return g.GetHeaderDragNotify(); }},
        {0x8000000, [](const CGGrid& g) { return g.GetHeaderRClickNotify(); }},
        {0x10000000, [](const CGGrid& g) { return g.GetSpareOption(); }},
        {0x20000000, [](const CGGrid& g) { return g.GetSelChangeNotify(); }},
        {0x40000000, [](const CGGrid& g) { return g.GetScrolling(); }},
        {0x80000000, [](const CGGrid& g) { return g.GetRowDrag(); }},
    };
    for (const Bit& b : bits) {
        Make(2, 2, b.bit);
        // Each grid has one option set and is read through every getter in the table, which
        // catches a getter that looks at a neighbouring bit as well as one that misses its own.
        for (const Bit& other : bits)
            EXPECT_EQ(other.get(*grid), other.bit == b.bit ? 1 : 0)
                << std::hex << "option " << b.bit << " read through the getter of " << other.bit;
    }
    // Notifications without a bit: 17 and 23 start on, the others off.
    Make(2, 2, 0);
    EXPECT_EQ(grid->GetColumnToggleNotify(), 1);
    // Summed because each getter gives 0 or 1, so a total of 0 means that all five are off.
    EXPECT_EQ(grid->GetBeginEditNotify() + grid->GetEndEditNotify() + grid->GetScrollNotify() +
                  grid->GetHeaderTipNotify() + grid->GetPaintNotify(),
              0);
}

TEST_F(GridTest, NewGridHoldsDefaultCellsAndSizes) {
    GridCreateParams p;
    p.parent = &owner;
    p.rows = 3;
    p.columns = 4;
    p.defaultText = QStringLiteral("-");
    p.textColor = kText;
    p.backColor = kBack;
    p.options = 0x2;
    win::Final<CGGrid> g(p);
    EXPECT_EQ(g.GetItemText(2, 3), "-");
    // Row 3 is one past the end, so the answer is empty and not the default text.
    EXPECT_EQ(g.GetItemText(3, 0), "");
    EXPECT_EQ(g.GetRowHeight(2), 16);
    EXPECT_EQ(g.GetColumnWidth(3), 70);
    int left = 0, right = 0;
    EXPECT_EQ(g.GetColumnMargins(3, left, right), 1);
    // Packs both margins into one number: 2 on the left and 2 on the right give 22.
    EXPECT_EQ(left * 10 + right, 22);
    EXPECT_EQ(g.GetTextColorEntry(3), kText); // pairs 1-3 start at the normal colours
    EXPECT_EQ(g.GetHeaderCtrl()->count(), 4);
    EXPECT_EQ(g.GetHeaderCtrl()->objectName(), "1001");
    EXPECT_EQ(g.property("windowClass").toString(), "Grid Control");
    EXPECT_EQ(g.GetRowOrder(), (std::vector<int>{0, 1, 2}));
}

TEST_F(GridTest, RemovingRowsKeepsTheOrderOfTheRestAndMovesTheCurrentRow) {
    Make(6, 3, GridOpt::SelectionFrame);
    grid->SetRowDataCount(2);
    grid->MoveRow(5, 0); // order 5 0 1 2 3 4
    // The first argument is the row's index and the second its new position. Row 1 was at position
    // 2 and goes to the end.
    grid->MoveRow(1, 5); // order 5 0 2 3 4 1
    grid->SelectRow(4, 0);
    grid->SetItemText(4, 2, "x", 1);
    // Returns the old count. Rows 3, 4 and 5 are dropped and the remaining ones keep their
    // relative order, so 5 0 2 3 4 1 becomes 0 2 1.
    EXPECT_EQ(grid->SetRowCount(3), 6u);
    EXPECT_EQ(grid->GetRowOrder(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(grid->GetRowPosition(1), 2);
    // Current row 4 is gone, so the selection moves to the highest index left. That is row 2, not
    // row 1, which comes last on screen.
    EXPECT_EQ(grid->GetCurRow(), 2);
    EXPECT_EQ(grid->GetSelectionMode(), 1);

    // New rows go to the end of the order. Row 4 had a highlighted text before it was removed, so
    // the checks below show that its index starts again with an empty cell.
    EXPECT_EQ(grid->SetRowCount(5), 3u);
    EXPECT_EQ(grid->GetRowOrder(), (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_EQ(grid->GetItemText(4, 2), ""); // a new row, not the old one back
    EXPECT_EQ(grid->HasItemHighlight(4, 2), 0);
    EXPECT_EQ(grid->GetRowData(4, 1), 0);
    EXPECT_EQ(grid->GetRowSpan(4), -1);
    EXPECT_EQ(grid->TotalHeight(), 5 * 16);

    EXPECT_EQ(grid->SetRowCount(0), 5u);
    EXPECT_EQ(grid->GetCurRow(), -1);
    EXPECT_EQ(grid->SelectRow(0), -1); // nothing to select
}

TEST_F(GridTest, TheRowVersionMovesWithTheRowsTheirOrderAndTheirDataWords) {
    Make(4, 3, 0);
    grid->SetRowDataCount(2);
    // Arguments are row, value and slot. The 7 is there so that one step can write the same value
    // again and show that this does not count as a change.
    grid->SetRowData(1, 7, 1);
    const struct {
        const char* step;
        std::function<void()> run;
        // Whether the version should differ after the step. The steps run in turn on one grid, so
        // each starts from what the last one left.
        bool moves;
    } steps[] = {
        {"a cell written", [&] { grid->SetItemText(1, 1, "x", 1); }, false},
        {"a data word set to what it holds", [&] { grid->SetRowData(1, 7, 1); }, false},
        {"a data word changed", [&] { grid->SetRowData(1, 8, 1); }, true},
        {"a row moved", [&] { grid->MoveRow(3, 0); }, true},
        {"rows sorted", [&] { grid->SortByColumn(1, 0); }, true},
        {"a row added", [&] { grid->SetRowCount(5); }, true},
        {"another data word", [&] { grid->SetRowDataCount(3); }, true},
    };
    for (const auto& s : steps) {
        const uint64_t before = grid->RowVersion();
        s.run();
        // Only inequality is checked; how far the version moves is not part of the rule.
        EXPECT_EQ(grid->RowVersion() != before, s.moves) << s.step;
    }
    // The text belongs to row index 1 and is still found there after the move and the sort, which
    // change only the order.
    EXPECT_EQ(grid->ItemText(1, 1), "x");
    EXPECT_TRUE(grid->ItemText(9, 1).isEmpty());
}

TEST_F(GridTest, NumbersKeptBesideACellLastUntilItHoldsAnotherText) {
    Make(3, 2, 0);
    // Passing this one string again shares its data, while a literal "12.5" becomes a new string
    // with equal characters. The steps show that equal characters alone do not keep the numbers.
    const QString text = QStringLiteral("12.5");
    const struct {
        const char* step;
        std::function<void()> run;
        bool kept;
    } steps[] = {
        {"another cell written", [&] { grid->SetItemText(0, 1, "9", 0); }, true},
        {"the same text written again", [&] { grid->SetItemText(1, 0, text, 1); }, true},
        {"equal characters, another text", [&] { grid->SetItemText(1, 0, "12.5", 0); }, false},
        {"a number written", [&] { grid->SetItemDouble(1, 0, 12.5, 0, 1); }, false},
        {"the row filled", [&] { grid->FillText("x", 1, GridScope::Row); }, false},
        {"the row gone and back", [&] {
             grid->SetRowCount(1);
             grid->SetRowCount(3);
         }, false},
    };
    for (const auto& s : steps) {
        // Puts the text and both numbers back before each step, so no step depends on what the one
        // before it dropped.
        grid->SetItemText(1, 0, text, 0);
        grid->KeepWhole(1, 0, 125);
        grid->KeepReal(1, 0, 12.5);
        s.run();
        int64_t whole = 0;
        double real = 0;
        EXPECT_EQ(grid->KeptWhole(1, 0, whole), s.kept) << s.step;
        EXPECT_EQ(grid->KeptReal(1, 0, real), s.kept) << s.step;
        // The values are compared only when kept, since otherwise the locals just hold their
        // initial 0.
        if (s.kept) {
            EXPECT_EQ(whole, 125) << s.step;
            EXPECT_EQ(real, 12.5) << s.step;
        }
    }
    int64_t whole = 0;
    grid->KeepWhole(7, 0, 1); // no such cell
    EXPECT_FALSE(grid->KeptWhole(7, 0, whole));
}

TEST_F(GridTest, ColumnCountChangesKeepHeaderAndOrderInStep) {
    Make(2, 4, GridOpt::HeaderVisible | GridOpt::VertGridLines);
    grid->SetColumnTitle(3, "Last");
    grid->MoveColumn(3, 0);
    EXPECT_EQ(grid->GetColumnOrder(), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(grid->GetHeaderCtrl()->logicalIndex(0), 3);
    // 70 for the column and 1 for its vertical line. The section is looked up by column number, so
    // moving it to the front makes no difference.
    EXPECT_EQ(grid->GetHeaderCtrl()->sectionSize(3), 71); // width plus the vertical line

    // Ties row 0 to column 3, the column about to be removed.
    grid->SetRowSpan(0, 3);
    grid->SetColumnCount(2);
    EXPECT_EQ(grid->GetRowSpan(0), -1); // its column is gone
    // Paints the grid once with fewer columns than its old order held, before the order and the
    // header are read.
    Grab();
    EXPECT_EQ(grid->GetColumnOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(grid->GetHeaderCtrl()->count(), 2);
    EXPECT_EQ(grid->GetColumnTitle(3), "");
    EXPECT_EQ(grid->SetColumnTitle(3, "x"), "");

    // A column added again starts with the default width and type, and the header gets a section
    // to match.
    grid->SetColumnCount(3);
    EXPECT_EQ(grid->GetColumnWidth(2), 70);
    EXPECT_EQ(grid->GetColumnType(2), 0);
    EXPECT_EQ(grid->GetHeaderCtrl()->count(), 3);
    EXPECT_EQ(grid->TotalWidth(), 3 * 71);

    // With no columns left, cell and width queries must still answer, with an empty text and 0.
    grid->SetColumnCount(0);
    EXPECT_EQ(grid->GetHeaderCtrl()->count(), 0);
    EXPECT_EQ(grid->GetItemText(0, 0), "");
    EXPECT_EQ(grid->TotalWidth(), 0);
}

TEST_F(GridTest, OutOfRangeArgumentsChangeNothing) {
    Make(2, 2, 0);
    // A witness cell: it is read again near the end to show that the refused calls wrote nowhere
    // else.
    grid->SetItemText(1, 1, "keep", 0);
    EXPECT_EQ(grid->SetItemText(2, 0, "x", 0), 0);
    EXPECT_EQ(grid->SetItemText(0, -1, "x", 0), 0);
    EXPECT_EQ(grid->SetRowHeight(2, 5), -1);
    EXPECT_EQ(grid->SetColumnWidth(-1, 5, 1), -1);
    EXPECT_EQ(grid->SetItemAlign(0, 2, GridAlign::Right), -1);
    EXPECT_EQ(grid->SetRowData(0, 7, 0), -1); // no slots yet
    EXPECT_EQ(grid->SetRowDataCount(0), -1);
    EXPECT_EQ(grid->SetRowSpan(0, 2), -1);
    EXPECT_EQ(grid->MoveRow(0, 2), -1);
    // Pair indexes run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(grid->SetItemTextColorIndex(0, 0, 4), CLR_INVALID);
    EXPECT_EQ(grid->GetItemBkColor(5, 0), CLR_INVALID);
    EXPECT_EQ(grid->SetColumnBkColor(2, RGB(1, 2, 3)), CGridModel::kBadPosition);
    // Starting at 7 shows whether the refused call writes to its output arguments; it must leave
    // them alone.
    win::COLORREF oldText = 7, oldBack = 7;
    EXPECT_EQ(grid->SetColorPair(RGB(1, 1, 1), RGB(2, 2, 2), 4, &oldText, &oldBack), 4);
    EXPECT_EQ(oldText, 7u);
    EXPECT_EQ(grid->GetTextColorEntry(4), CLR_INVALID);
    EXPECT_EQ(grid->GetItemText(1, 1), "keep");
    EXPECT_EQ(grid->GetRowHeight(1), 16);
    // The fill stores its default text before it checks the index.
    EXPECT_EQ(grid->FillText("d", 9, GridScope::Row), "");
    EXPECT_EQ(grid->GetDefaultText(), "d");
    EXPECT_EQ(grid->GetItemText(1, 1), "keep");
}

TEST_F(GridTest, NumberWritersFormatAndReadersParseAsTheCLibrary) {
    Make(2, 2, 0);
    grid->SetItemDouble(0, 0, 2.5, 0, -1);
    EXPECT_EQ(grid->GetItemText(0, 0), "2.50"); // no row data slots: two decimals
    grid->SetRowDataCount(4);
    grid->SetRowData(0, 4, 3);
    // A precision of -1 takes the number of decimals from the row's data slot 3, which now holds
    // 4, hence "2.5000".
    grid->SetItemDouble(0, 0, 2.5, 0, -1);
    EXPECT_EQ(grid->GetItemText(0, 0), "2.5000");
    grid->SetItemDouble(0, 0, 2.5, 0, -7);
    // Another negative precision does not consult the slot: it still holds 4, but two decimals are
    // written.
    EXPECT_EQ(grid->GetItemText(0, 0), "2.50");
    grid->SetRowData(0, 2000000000, 3);
    grid->SetItemDouble(0, 0, 1, 0, -1);
    EXPECT_LT(grid->GetItemText(0, 0).size(), 120); // a wild precision stays bounded
    grid->SetItemShort(0, 1, -5, 0);
    EXPECT_EQ(grid->GetItemText(0, 1), "-5");
    grid->SetItemChar(0, 1, QChar('B'), 0);
    EXPECT_EQ(grid->GetItemText(0, 1), "B");

    const struct {
        const char* text;
        int32_t asLong;
        double asDouble;
    } cases[] = {
        {"  42abc", 42, 42},   {"+7", 7, 7}, {"-3.5e1x", -3, -35},
        {"x12", 0, 0},         {"", 0, 0},   {"99999999999", INT32_MAX, 99999999999.0},
        {"\t-0012", -12, -12},
    };
    // Reading skips leading blanks, takes a sign and stops at the first character that does not
    // fit. "-3.5e1x" is thus -3 as a long, which stops at the point, and -35 as a double, which
    // takes the exponent. Eleven nines are cut to INT32_MAX as a long but kept whole as a double.
    for (const auto& c : cases) {
        grid->SetItemText(1, 0, QString::fromLatin1(c.text), 0);
        // Each output starts at 1, a value that no case expects, so a reader that failed to write
        // its result would be noticed.
        int32_t l = 1;
        double d = 1;
        uint16_t us = 1;
        EXPECT_EQ(grid->GetItemLong(1, 0, l), 1);
        EXPECT_EQ(l, c.asLong) << c.text;
        EXPECT_EQ(grid->GetItemDouble(1, 0, d), 1);
        EXPECT_DOUBLE_EQ(d, c.asDouble) << c.text;
        EXPECT_EQ(grid->GetItemUShort(1, 0, us), 1);
        // The unsigned short is the low 16 bits of the long: -3 becomes 65533 and INT32_MAX
        // becomes 65535.
        EXPECT_EQ(us, uint16_t(c.asLong)) << c.text;
    }
    QChar first;
    grid->SetItemText(1, 1, "", 0);
    EXPECT_EQ(grid->GetItemChar(1, 1, first), 1);
    EXPECT_TRUE(first.isNull());
}

TEST_F(GridTest, AlignmentByCellAndScopeKeepsTheRangeMark) {
    Make(3, 3, GridOpt::RangeSelection);
    grid->setFocus();
    // Ctrl+A marks every cell as range-selected before the alignments are changed.
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(grid.get(), &ctrlA);
    EXPECT_EQ(grid->SetItemAlign(0, 0, GridAlign::Centre), GridAlign::Left);
    // The setter returns the alignment held before, so the value 99 still gives Centre here; what
    // it leaves in the cell is Left.
    EXPECT_EQ(grid->SetItemAlign(0, 0, 99), GridAlign::Centre);
    EXPECT_EQ(grid->GetItemAlign(0, 0), GridAlign::Left);

    EXPECT_EQ(grid->SetAlignment(1, GridAlign::Right, GridScope::Row), 1);
    EXPECT_EQ(grid->GetItemAlign(1, 2), GridAlign::Right);
    EXPECT_EQ(grid->GetItemAlign(2, 2), GridAlign::Left);
    EXPECT_EQ(grid->SetAlignment(2, GridAlign::Centre, GridScope::Column), 1);
    // Cell (1, 2) lies in both the row and the column just aligned, and the later call wins.
    EXPECT_EQ(grid->GetItemAlign(1, 2), GridAlign::Centre);
    EXPECT_EQ(grid->GetItemAlign(1, 1), GridAlign::Right);
    EXPECT_EQ(grid->SetAlignment(0, GridAlign::Right, GridScope::All), 1);
    EXPECT_EQ(grid->GetItemAlign(2, 0), GridAlign::Right);
    EXPECT_EQ(grid->SetAlignment(3, GridAlign::Right, GridScope::Row), 0);
    // Every cell is still range-selected: it paints in the range colours.
    const QRect cell = grid->GetCellRect(2, 1);
    // Samples a pixel near the cell's bottom right corner, where the background shows.
    EXPECT_EQ(Grab().pixel(cell.right() - 1, cell.bottom()), Rgb(grid->GetRangeSelBkColor()));
}

TEST_F(GridTest, ColourPairsAndMarks) {
    Make(2, 3, 0);
    grid->SetColorPair(RGB(9, 9, 9), RGB(8, 8, 8), 2);
    // Does two things: it changes the text colour of pair 1, returning the old one, and puts the
    // cells of row 0 on that pair.
    EXPECT_EQ(grid->SetTextColorEntry(RGB(1, 0, 0), 1, 0, GridScope::Row), kText);
    EXPECT_EQ(grid->GetItemPairTextColor(0, 2), RGB(1, 0, 0));
    EXPECT_EQ(grid->GetItemPairTextColor(1, 2), kPairText); // row 1 keeps pair 0
    EXPECT_EQ(grid->SetItemTextColorIndex(0, 2, 2), RGB(1, 0, 0));
    // Text and background are indexed separately. The row call moved only the text to pair 1, so
    // the background replaced here is still that of pair 0.
    EXPECT_EQ(grid->SetItemBkColorIndex(0, 2, 2), kPairBack);
    EXPECT_EQ(grid->GetItemPairBkColor(0, 2), RGB(8, 8, 8));
    EXPECT_EQ(grid->SetItemColorPair(1, 1, 4), 0);

    EXPECT_EQ(grid->SetHighlightTicks(0), 1);
    EXPECT_EQ(grid->GetHighlightTicks(), 1); // 0 is stored as 1
    grid->SetHighlightTicks(3);
    EXPECT_EQ(grid->SetItemHighlight(0, 1, 1), 0);
    EXPECT_EQ(grid->GetItemHighlightTicks(0, 1), 3);
    EXPECT_EQ(grid->SetItemHighlight(0, 1, 0), 1);
    EXPECT_EQ(grid->HasItemHighlight(0, 1), 0);
    // -1 means there is no such cell, as opposed to 0 for a cell without a highlight.
    EXPECT_EQ(grid->HasItemHighlight(2, 1), -1);
}

// The colour rule: mark over range selection over the framed band over column overrides.
TEST(GridColourRule, MarkWinsThenRangeThenFramedBandThenColumn) {
    CGridModel m(1, 2, QString());
    m.SetTextColor(RGB(0, 0, 0));
    m.SetBkColor(RGB(255, 255, 255));
    m.SetColorPair(RGB(1, 1, 1), RGB(2, 2, 2), 1);
    m.SetColorPair(RGB(3, 3, 3), RGB(4, 4, 4), 2);
    m.SetRangeSelTextColor(RGB(5, 5, 5));
    m.SetRangeSelBkColor(RGB(6, 6, 6));
    m.SetColumnBkColor(1, RGB(7, 7, 7));
    GridCell marked;
    marked.mark = 1;
    // The high digit selects the text's pair and the low digit the background's, so different
    // pairs show that the two are read separately.
    marked.colours = 0x12; // text of pair 1, back of pair 2
    GridCell ranged;
    ranged.attributes = GridAttr::RangeSelected;
    GridCell plain;
    GridCell markedRanged = marked;
    markedRanged.attributes = GridAttr::RangeSelected;

    const struct {
        const GridCell* cell;
        int position;
        // Whether the cell is in the framed band, and whether range selection is in use. A cell's
        // range attribute counts only with the latter, which is why the same ranged cell is tried
        // with both values.
        bool band, range;
        win::COLORREF text, back;
    } cases[] = {
        {&marked, 0, true, true, RGB(1, 1, 1), RGB(4, 4, 4)},
        {&markedRanged, 0, false, true, RGB(1, 1, 1), RGB(4, 4, 4)},
        {&ranged, 0, true, true, RGB(5, 5, 5), RGB(6, 6, 6)},
        {&ranged, 0, false, false, RGB(0, 0, 0), RGB(255, 255, 255)},
        {&plain, 1, true, true, GridDefaults::SelectedTextColor, GridDefaults::FrameColor},
        {&plain, 1, false, false, RGB(0, 0, 0), RGB(7, 7, 7)},
        {&plain, 0, false, false, RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        // For the plain cell at position 1, the band hides the column's override. Without the band
        // the override supplies the background, while the text keeps its normal colour.
        const auto colours = m.CellColours(*c.cell, c.position, c.band, c.range);
        EXPECT_EQ(colours.text, c.text) << &c - cases;
        EXPECT_EQ(colours.back, c.back) << &c - cases;
    }
}

TEST_F(GridTest, GeometryCountsFromTheTopRowAndLeftColumn) {
    Make(30, 8, GridOpt::HeaderVisible | GridOpt::HorzGridLines | GridOpt::VertGridLines);
    const int header = grid->GetHeaderHeight();
    EXPECT_GE(header, 15);
    // Both line kinds are on, so rows are 17 apart and columns 71. Row 1 starts 17 below the
    // header, column 2 at 142, and the rectangle itself leaves the lines out.
    EXPECT_EQ(grid->GetCellRect(1, 2), QRect(2 * 71, header + 17, 70, 16));
    EXPECT_EQ(grid->GetVisibleCellRect(29, 0), QRect()); // below the viewport
    EXPECT_EQ(grid->GetVisibleCellRect(0, 7), QRect());  // right of it
    grid->OffsetTopRow(2);
    EXPECT_EQ(grid->GetTopRow(), 2);
    // With row 2 on top, row 1 lies one row above the area: header + (1 - 2) * 17. GetCellRect
    // still gives that place, while GetVisibleCellRect gives an empty rectangle.
    EXPECT_EQ(grid->GetCellRect(1, 0).top(), header - 17);
    EXPECT_EQ(grid->GetVisibleCellRect(1, 0), QRect());
    EXPECT_EQ(grid->IsRowVisible(2), 1);
    EXPECT_EQ(grid->IsRowVisible(1), 0);
    grid->OffsetTopRow(-5);
    EXPECT_EQ(grid->GetTopRow(), 0);
    grid->OffsetTopRow(-1); // already at the top
    EXPECT_EQ(grid->GetTopRow(), 0);

    int cut = 0;
    const int fit = grid->CountVisibleRows(&cut);
    const int rowsArea = grid->viewport()->height() - header;
    // Rounds up so that a partly shown row counts. An area of 100 gives 116 / 17 = 6 rows, of
    // which five take 85.
    EXPECT_EQ(fit, (rowsArea + 16) / 17);
    // A row counts as cut only if its 16 pixels are not all shown. With an area of 100 the last
    // row has 15 pixels and is cut; with 101 it has 16 and lacks only its line, so it is not.
    EXPECT_EQ(cut, rowsArea % 17 != 0 && rowsArea % 17 < 16 ? 1 : 0);

    grid->SetColumnWidth(1, -1, 1); // hidden: minus the line width
    // A width of -1 and a line of 1 add up to nothing, so column 2 moves up against column 0.
    EXPECT_EQ(grid->GetCellRect(0, 2).left(), 71);
    EXPECT_EQ(grid->GetHeaderCtrl()->sectionSize(1), 0);
    EXPECT_EQ(grid->TotalWidth(), 7 * 71);
    // With the high bit set the width comes back in characters instead of pixels: 0 for a column
    // of empty cells, and 6 once it holds "abcdef".
    EXPECT_EQ(grid->GetFitWidth(0, 0x80000002), 0);
    grid->SetItemText(3, 0, "abcdef", 0);
    EXPECT_EQ(grid->GetFitWidth(0, 0x80000002), 6);
    EXPECT_EQ(grid->GetFitWidth(0, 2), grid->GetTextWidth("abcdef"));
    EXPECT_EQ(grid->GetFitWidth(9, 2), -1);
}

} // namespace
