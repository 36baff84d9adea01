#pragma once

// What the options chain hands out of its selection: the defaults of an order started from the
// selected side of a strike's row.

#include <QString>

class CGGrid;
class COptionChainCursor;
struct OrderPreset;

namespace ChainPreset {

// The series the chain shows, as its labels hold it.
struct Series {
    QString instrument;
    QString symbol;
    QString expiry;
};

// Fills the contract texts of the preset from the series and the selected row; with a side
// selected on a row of the grid, marks the preset as the chain's (word 20 = 25) and, when that
// side holds a live contract, takes the quantities and prices a buy (side 1) or a sell (side 2)
// meets: a buy the offer, a sell the bid, the other side's pair in the second fields.
void FillOrderDefaults(const CGGrid& grid, const COptionChainCursor& cursor, const Series& series,
                       OrderPreset& preset);

} // namespace ChainPreset
