#pragma once

// What the options chain hands out of its selection: the defaults of an order started from the
// selected side of a strike's row, and the selected contract other windows read.

#include <QString>

class CGGrid;
class COptionChainCursor;
struct ContractDescriptor;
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

// The selected side's contract when it is live and its strike is shown; otherwise only the
// series, a "-" label giving an empty text (the instrument then as the user typed it). The
// series (offset 31) and the CA level (61) of a selected contract stay as the caller gave them.
void FillSelectedContract(const CGGrid& grid, const COptionChainCursor& cursor,
                          const Series& series, const QString& typedInstrument,
                          ContractDescriptor& out);

} // namespace ChainPreset
