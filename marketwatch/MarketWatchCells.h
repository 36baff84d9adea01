#pragma once

// How the market watch reads its cells and the broadcast records: a price cell exactly in units
// of 1e-7, and the numbers of a record that the broadcast subscription window converted to local
// order or left in the order they travel in.

#include "controls/GridModel.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace MW {

// The number a cell shows with a given count of decimals, read exactly (the text's digits, not
// a double cut down); 0 for an empty or unreadable cell.
int64_t CellUnits(const CGridModel& grid, int row, int column, int decimals);
// A price cell in units of 1e-7.
inline int64_t PriceUnits(const CGridModel& grid, int row, int column) {
    return CellUnits(grid, row, column, 7);
}

// Numbers of a broadcast record in local order.
inline int32_t Local32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int16_t Local16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace MW
