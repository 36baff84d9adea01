// The options chain grid's default widths and the colours its colour block gives the grid.

#include "quotes/OptionChainLayout.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"
#include "quotes/OptionChainPaint.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

// Pins the chain grid's default column widths at several scales, then the colours that
// ApplyColours writes into a live grid's colour pairs with the change highlight on and off.
TEST(OptionChainLayoutTest, DefaultWidthsFollowTheScale) {
    struct Case {
        float x, y;
        int column, width;
    };
    // The widths are not the plain ones multiplied: at 1.25 column 3 is 57, where 42 * 1.25 would
    // be 52.5. Column 19 lies past the last column and gives 0.
    const Case cases[] = {
        {1.0f, 1.0f, 0, 27},  {1.0f, 1.0f, 3, 42},   {1.0f, 1.0f, 9, 47},
        {1.0f, 1.2f, 15, 46}, {1.25f, 1.0f, 0, 33},  {1.25f, 1.0f, 3, 57},
        {1.25f, 1.0f, 9, 68}, {1.25f, 1.0f, 18, 33}, {1.0f, 1.0f, 19, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChainLayout::DefaultColumnWidth(c.column, c.x, c.y), c.width)
            << c.x << " " << c.y << " column " << c.column;
}

TEST(OptionChainLayoutTest, HighlightSwitchesTheChangePairs) {
    QWidget parent;
    GridCreateParams p;
    p.rect = QRect(0, 0, 600, 200);
    p.parent = &parent;
    p.rows = 2;
    p.columns = ChainLayout::kColumns;
    auto grid = std::make_unique<win::Final<CGGrid>>(p);
    ChainLayout::SetUpColumns(*grid);
    EXPECT_EQ(grid->GetColumnTitle(9), "Strike");
    EXPECT_EQ(grid->GetColumnTitle(16), "Change In LTP");

    ChainLayout::ColourBlock colours = ChainLayout::DefaultColours();
    const win::COLORREF white = win::RGB(255, 255, 255), grey = win::RGB(65, 65, 65);
    // On comes before off, so the second pass also shows that switching the highlight off puts
    // grey back over the blue and red left in the same grid.
    for (const bool highlight : {true, false}) {
        SCOPED_TRACE(highlight);
        ChainLayout::ApplyColours(*grid, colours, true, highlight);
        EXPECT_EQ(grid->GetBkColorEntry(ChainPaint::kPlainPair), grey);
        EXPECT_EQ(grid->GetBkColorEntry(ChainPaint::kRisePair),
                  highlight ? win::RGB(0, 0, 255) : grey);
        EXPECT_EQ(grid->GetBkColorEntry(ChainPaint::kFallPair),
                  highlight ? win::RGB(255, 0, 0) : grey);
        EXPECT_EQ(grid->GetTextColorEntry(ChainPaint::kRisePair), white);
        EXPECT_EQ(grid->GetBkColorEntry(3), grey);
    }
}

} // namespace
