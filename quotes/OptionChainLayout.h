#pragma once

// The options chain grid's columns (calls 0 to 8, the strike 9, puts 10 to 18), their default
// widths for the screen's scale, and the window's colour block with the grid colours it sets.

#include "platform/win/Color.h"

#include <array>

class CGGrid;

namespace ChainLayout {

inline constexpr int kColumns = 19;

// The default width of a column: its width for an 800 x 600 screen times the horizontal scale,
// truncated. The traded-quantity and strike columns are wider on a scaled screen.
int DefaultColumnWidth(int column, float xFactor, float yFactor);
void SetDefaultColumnWidths(CGGrid& grid, float xFactor, float yFactor);
// The headings and alignments: right-aligned, the strike centred.
void SetUpColumns(CGGrid& grid);

// The colour block, as the colour scheme stores it for the chain.
enum Colour {
    Background = 0,
    Text = 1,
    RiseBackground = 2,
    FallBackground = 3,
    RiseText = 4,
    FallText = 5,
    SelectedBackground = 6,
    GridLine = 7,
    StrikeBackground = 8,
    StrikeText = 9,
    SideLabelBackground = 10,
    SideLabelText = 11,
};
using ColourBlock = std::array<win::COLORREF, 12>;
ColourBlock DefaultColours();

// The grid's colours from the block: text and background, the selection, the strike column,
// the grid lines (the background's colour when they are off) and the colour pairs (with the
// highlight off the change pairs look like the plain one).
void ApplyColours(CGGrid& grid, const ColourBlock& colours, bool gridLines, bool highlight);

} // namespace ChainLayout
