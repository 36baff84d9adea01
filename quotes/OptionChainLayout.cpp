/*
 * Holds the chain grid's column table and default colours and applies them to a CGGrid. Headings,
 * widths and alignments are set column by column, the table's rows standing in grid column order.
 * Colours come as a block indexed by the Colour enum, which ApplyColours spreads over the grid's
 * settings and colour pairs. Nothing is remembered here, so a changed block or flag needs another
 * ApplyColours call.
 */
#include "quotes/OptionChainLayout.h"

#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "quotes/OptionChainPaint.h"

#include <QApplication>
#include <QPalette>

namespace ChainLayout {

namespace {

struct Column {
    const char* heading;
    int width;       // for an 800 x 600 screen
    int scaledWidth; // the same when the screen is scaled
};
constexpr Column kTable[kColumns] = {
    {"IV %", 27, 27},
    {"LTP", 45, 45},
    {"Change In LTP", 45, 45},
    {"Trd Qty", 42, 46},
    {"OI", 35, 35},
    {"Bid Qty", 35, 35},
    {"Bid Price", 45, 45},
    {"Offer Price", 45, 45},
    {"Offer Qty", 35, 35},
    {"Strike", 47, 55},
    {"Bid Qty", 35, 35},
    {"Bid Price", 45, 45},
    {"Offer Price", 45, 45},
    {"Offer Qty", 35, 35},
    {"OI", 35, 35},
    {"Trd Qty", 42, 46},
    {"Change In LTP", 45, 45},
    {"LTP", 45, 45},
    {"IV %", 27, 27},
};

win::COLORREF OptionChainLayoutButtonFace() {
    return win::ToColorRef(QApplication::palette().color(QPalette::Button));
}

} // namespace

int DefaultColumnWidth(int column, float xFactor, float yFactor) {
    if (column < 0 || column >= kColumns) return 0;
    // The vertical scale only picks which width is used and never multiplies it. With factors 1.28
    // and 1.28 the strike column gets 55 * 1.28 = 70.4, cut to 70; with 1 and 1 it keeps 47.
    const bool scaled = xFactor != 1.0f || yFactor != 1.0f;
    const Column& c = kTable[column];
    return int(float(scaled ? c.scaledWidth : c.width) * xFactor);
}

void SetDefaultColumnWidths(CGGrid& grid, float xFactor, float yFactor) {
    for (int column = 0; column < kColumns; ++column)
        grid.SetColumnWidth(column, DefaultColumnWidth(column, xFactor, yFactor), 1);
}

void SetUpColumns(CGGrid& grid) {
    for (int column = 0; column < kColumns; ++column) {
        grid.SetColumnTitle(column, QString::fromLatin1(kTable[column].heading));
        grid.SetAlignment(column, column == kStrikeColumn ? GridAlign::Centre : GridAlign::Right,
                          GridScope::Column);
    }
}

ColourBlock DefaultColours() {
    const win::COLORREF face = OptionChainLayoutButtonFace();
    // The values follow the order of the Colour enum, from Background to SideLabelText; moving one
    // here would give its colour to another element.
    return {win::RGB(65, 65, 65),
            win::RGB(255, 255, 255),
            win::RGB(0, 0, 255),
            win::RGB(255, 0, 0),
            win::RGB(255, 255, 255),
            win::RGB(255, 255, 255),
            win::RGB(255, 150, 100),
            win::RGB(81, 81, 81),
            face,
            win::RGB(0, 0, 0),
            face,
            win::RGB(0, 0, 0)};
}

void ApplyColours(CGGrid& grid, const ColourBlock& colours, bool gridLines, bool highlight) {
    const win::COLORREF text = colours[Text];
    const win::COLORREF back = colours[Background];
    grid.SetTextColor(text);
    grid.SetBkColor(back);
    grid.SetSelRowTextColor(text);
    grid.SetSelRowBkColor(colours[SelectedBackground]);
    grid.SetColumnBkColor(kStrikeColumn, colours[StrikeBackground]);
    grid.SetColumnTextColor(kStrikeColumn, colours[StrikeText]);
    grid.SetGridLineColor(gridLines ? colours[GridLine] : back, 0);
    grid.SetColorPair(text, back, ChainPaint::kPlainPair);
    // Switching the highlight off keeps the fall and rise pairs defined but gives them the plain
    // colours, so cells can go on using them.
    grid.SetColorPair(highlight ? colours[FallText] : text,
                      highlight ? colours[FallBackground] : back, ChainPaint::kFallPair);
    grid.SetColorPair(highlight ? colours[RiseText] : text,
                      highlight ? colours[RiseBackground] : back, ChainPaint::kRisePair);
    grid.SetColorPair(text, back, 3);
}

} // namespace ChainLayout
