// Painting: what reaches the screen, how little a change repaints, change-mark ageing and
// locked updates.

#include "tests/controls/GridFixture.h"

#include <algorithm>

using namespace gridtest;
using win::RGB;

namespace {

constexpr uint32_t kPlain = GridOpt::AutoRedraw | GridOpt::HeaderVisible;

// Columns of the rectangle holding any pixel other than the background.
std::vector<int> InkColumns(const QImage& image, const QRect& r, QRgb back) {
    std::vector<int> xs;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (image.pixel(x, y) != back) {
                xs.push_back(x);
                break;
            }
    return xs;
}

// Height of the ink between two x coordinates.
int InkHeight(const QImage& image, const QRect& r, int x0, int x1, QRgb back) {
    int top = r.bottom() + 1, bottom = r.top() - 1;
    for (int x = x0; x <= x1; ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (image.pixel(x, y) != back) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom >= top ? bottom - top + 1 : 0;
}

TEST_F(GridTest, CellWritesRepaintOnlyTheirVisibleCells) {
    Make(100, 20, kPlain);
    Settle();
    grid->PaintedCellCount(true);
    grid->SetItemText(0, 0, "1.25", 1);
    grid->SetItemText(3, 2, "7", 0);
    grid->SetItemText(3, 2, "8", 0);    // the same cell twice in one frame: painted once
    grid->SetItemText(90, 0, "out", 1); // below the viewport
    grid->SetItemText(0, 19, "out", 1); // right of it
    Settle();
    EXPECT_EQ(grid->PaintedCellCount(true), 2);
    EXPECT_EQ(grid->GetItemText(90, 0), "out");
    EXPECT_EQ(grid->HasItemHighlight(90, 0), 1);

    // Without auto redraw a write paints nothing until the next paint.
    grid->SetAutoRedraw(0);
    Settle();
    grid->PaintedCellCount(true);
    grid->SetItemText(1, 1, "quiet", 0);
    Settle();
    EXPECT_EQ(grid->PaintedCellCount(true), 0);
    grid->viewport()->update();
    Settle();
    EXPECT_GT(grid->PaintedCellCount(true), 20);
}

TEST_F(GridTest, FullPaintNotifiesTheOwnerButACellRepaintDoesNot) {
    Make(5, 3, kPlain);
    grid->SetPaintNotify(1);
    grid->viewport()->update();
    Settle();
    const size_t painted = owner.Of(GridNotify::Painted).size();
    EXPECT_GE(painted, 1u);
    grid->SetItemText(1, 1, "x", 0);
    Settle();
    EXPECT_EQ(owner.Of(GridNotify::Painted).size(), painted);
}

TEST_F(GridTest, ColoursOfMarksSelectionAndRangeReachThePixels) {
    Make(6, 4,
         kPlain | GridOpt::SelectionFrame | GridOpt::SelectionColors | GridOpt::RangeSelection);
    grid->SelectRow(2, 0);
    grid->SetItemText(2, 1, "9", 1); // marked in the selected row
    grid->SetColumnBkColor(3, RGB(0, 200, 0));
    const QImage image = Grab();
    auto backOf = [&](int row, int column) {
        const QRect r = grid->GetCellRect(row, column);
        return image.pixel(r.left() + 4, r.top() + 2);
    };
    EXPECT_EQ(backOf(2, 1), Rgb(kPairBack));
    EXPECT_EQ(backOf(2, 2), Rgb(GridDefaults::FrameColor));
    EXPECT_EQ(backOf(0, 3), Rgb(RGB(0, 200, 0)));
    EXPECT_EQ(backOf(0, 0), Rgb(kBack));

    // Writing without a mark takes the pair colours away at once.
    grid->SetItemText(2, 1, "9", 0);
    EXPECT_EQ(Grab().pixel(grid->GetCellRect(2, 1).topLeft() + QPoint(4, 2)),
              Rgb(GridDefaults::FrameColor));
}

TEST_F(GridTest, FrameIsOnePixelHighWithoutHorizontalLines) {
    Make(6, 3, kPlain | GridOpt::SelectionFrame);
    grid->SelectRow(2, 0);
    const QImage image = Grab();
    const QRect r = grid->GetCellRect(2, 1);
    const QRgb frame = Rgb(GridDefaults::FrameColor);
    const int x = r.left() + 30;
    EXPECT_EQ(image.pixel(x, r.top() - 1), frame);
    EXPECT_EQ(image.pixel(x, r.bottom() + 1), frame);
    EXPECT_NE(image.pixel(x, r.top()), frame);
    EXPECT_NE(image.pixel(x, r.bottom()), frame);
    EXPECT_NE(image.pixel(x, r.top() - 2), frame);
    EXPECT_EQ(grid->GetCellRect(3, 1).top(), r.bottom() + 1); // rows without gaps
}

TEST_F(GridTest, LongTextEndsInAnEllipsisInsideItsCell) {
    Make(3, 3, kPlain);
    grid->SetItemText(0, 0, "A text much wider than its column", 0);
    grid->SetItemText(1, 1, "NIFTY", 0);
    grid->SetAlignment(1, GridAlign::Right, GridScope::Column);
    const QImage image = Grab();
    const QRgb back = Rgb(kBack);
    const QRect cell = grid->GetCellRect(0, 0);
    EXPECT_TRUE(InkColumns(image, grid->GetCellRect(0, 1), back).empty());
    const auto ink = InkColumns(image, cell, back);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.back(), cell.right() - 2); // within the right margin
    // A right-aligned text ends at the right margin.
    const auto right = InkColumns(image, grid->GetCellRect(1, 1), back);
    ASSERT_FALSE(right.empty());
    EXPECT_NEAR(right.back(), grid->GetCellRect(1, 1).right() - 2, 1);
}

TEST_F(GridTest, TypeSevenDrawsDecimalsInTheSecondFont) {
    Make(4, 3, kPlain);
    grid->m_fontHeightOffset = 5;
    grid->SetColumnType(1, 7);
    grid->SetAlignment(1, GridAlign::Right, GridScope::Column);
    grid->SetItemText(0, 1, "12.3456", 0);
    grid->SetItemText(1, 1, "12", 0);
    grid->SetItemText(2, 1, "12.5", 0);
    grid->SetItemAlign(2, 1, GridAlign::Centre);
    const QImage image = Grab();
    const QRgb back = Rgb(kBack);
    const QRect cell = grid->GetCellRect(0, 1);
    const auto ink = InkColumns(image, cell, back);
    ASSERT_GE(ink.size(), 6u);
    EXPECT_NEAR(ink.back(), cell.right() - 2, 1);
    // The digits after the point, the price's precision, are drawn larger than those before it.
    const int mid = (ink.front() + ink.back()) / 2;
    EXPECT_LT(InkHeight(image, cell, ink.front(), ink.front() + 4, back),
              InkHeight(image, cell, ink.back() - 4, ink.back(), back));
    EXPECT_GT(mid, cell.left());
    // Without a point, or centred, a type-7 cell shows nothing.
    EXPECT_TRUE(InkColumns(image, grid->GetCellRect(1, 1), back).empty());
    EXPECT_TRUE(InkColumns(image, grid->GetCellRect(2, 1), back).empty());
}

TEST_F(GridTest, SpannedRowScrolledLeftShowsOneCellWithTheSpanText) {
    Make(3, 8, kPlain | GridOpt::VertGridLines | GridOpt::Scrolling);
    grid->SetGridLineColor(RGB(200, 0, 0), 1);
    grid->SetRowSpan(1, 1);
    grid->SetItemText(1, 1, "SPAN", 0);
    grid->SetItemText(1, 3, "hidden", 0);
    grid->OnHScroll(win::SB_LINERIGHT, 0);
    grid->OnHScroll(win::SB_LINERIGHT, 0);
    ASSERT_EQ(grid->GetLeftColumn(), 2);
    const QImage image = Grab();
    const QRgb line = Rgb(RGB(200, 0, 0));
    const int boundary = grid->GetCellRect(0, 2).right() + 1; // the line after column 2
    EXPECT_EQ(image.pixel(boundary, grid->GetCellRect(0, 2).top() + 3), line);
    EXPECT_NE(image.pixel(boundary, grid->GetCellRect(1, 2).top() + 3), line);
    const auto ink = InkColumns(image, grid->GetCellRect(1, 2), Rgb(kBack));
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.front(), 6); // the span text starts at the left column's margin
}

TEST_F(GridTest, MarksAgeWithTheOwnersTicks) {
    Make(60, 4, kPlain);
    grid->SetHighlightTicks(2);
    grid->SetItemText(1, 1, "5", 1);
    grid->SetItemText(50, 3, "6", 1); // out of view: ages unseen
    Settle();
    grid->PaintedCellCount(true);
    grid->AgeHighlights();
    Settle();
    EXPECT_EQ(grid->HasItemHighlight(1, 1), 1);
    EXPECT_EQ(grid->PaintedCellCount(true), 0);
    grid->AgeHighlights();
    Settle();
    EXPECT_EQ(grid->HasItemHighlight(1, 1), 0);
    EXPECT_EQ(grid->HasItemHighlight(50, 3), 0);
    EXPECT_EQ(grid->PaintedCellCount(true), 1);

    // Writing the same value with a mark every tick keeps the pair colours.
    grid->SetHighlightTicks(1);
    for (int tick = 0; tick < 3; ++tick) {
        grid->AgeHighlights();
        grid->SetItemText(1, 1, "5", 1);
        EXPECT_EQ(Grab().pixel(grid->GetCellRect(1, 1).topLeft() + QPoint(40, 2)), Rgb(kPairBack));
    }
}

TEST_F(GridTest, LockedUpdatesWaitInABoundedQueue) {
    const struct {
        int limit;
        int writes;
        int paintedWhileLocked;
        int paintedAtUnlock;
    } cases[] = {
        {200, 201, 200, 1}, // the 201st write paints the 200 waiting
        {0, 3, 2, 1},       // limit 0: at most one waits
        {500, 5, 0, 5},     // a limit beyond 200 means 200
    };
    for (const auto& c : cases) {
        Make(40, 12, kPlain, {900, 700});
        Settle();
        EXPECT_EQ(grid->LockUpdate(1, c.limit), 0);
        grid->PaintedCellCount(true);
        for (int i = 0; i < c.writes; ++i)
            grid->SetItemInt(i / 12, i % 12, i, 1);
        Settle();
        EXPECT_EQ(grid->PaintedCellCount(true), c.paintedWhileLocked) << c.limit;
        EXPECT_EQ(grid->LockUpdate(0), 1);
        Settle();
        EXPECT_EQ(grid->PaintedCellCount(true), c.paintedAtUnlock) << c.limit;
    }
}

TEST_F(GridTest, AgedCellsWaitWhileLockedAndPaintAtTheTickEnd) {
    Make(10, 4, kPlain);
    grid->SetItemText(2, 2, "x", 1);
    grid->SetItemText(3, 2, "y", 1);
    Settle();
    grid->LockUpdate(1);
    grid->PaintedCellCount(true);
    grid->AgeHighlights();
    Settle();
    EXPECT_EQ(grid->PaintedCellCount(true), 2);
    EXPECT_EQ(grid->FlushAgedCells(), 0);
    grid->SetAutoRedraw(0);
    grid->SetItemText(2, 2, "x", 1);
    grid->AgeHighlights(); // without auto redraw the aged cells wait for the owner
    EXPECT_EQ(grid->FlushAgedCells(), 1);
}

} // namespace
