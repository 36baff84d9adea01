/*
 * Paints incoming market values into the cells of one grid row, taking the text a cell already
 * shows as the previous value. The painters read that number back and compare it with the new one,
 * and a cell whose number is unchanged is not rewritten. Except for the traded quantity, the
 * comparison also picks the color pair, so a repeated value turns its cell plain again.
 */
#include "quotes/OptionChainPaint.h"

#include "controls/GGrid.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ChainPaint {
namespace {

constexpr double kUnitsPerRupee = 1e7;

// The decimal number a cell's text begins with; 0 for none.
double CellValue(const CGGrid& grid, int row, int column) {
    const QByteArray text = grid.GetItemText(row, column).toLatin1();
    return std::strtod(text.constData(), nullptr);
}

// With risePair false the colors swap: a comparison of 1 gives kFallPair and -1 gives kRisePair,
// which is how a higher offer is painted as a fall.
int PairOf(int comparison, bool risePair) {
    if (comparison == 0) return kPlainPair;
    return (comparison > 0) == risePair ? kRisePair : kFallPair;
}

int Compare(long long a, long long b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

void BidOffer(CGGrid& grid, int row, int priceColumn, int quantityColumn, double price,
              int32_t quantity, bool offer, int decimals) {
    // A quantity without a price updates the quantity alone; the price cell keeps its number and
    // color. When both are 0 the code goes on and the zeros are painted.
    if (price == 0 && quantity != 0) {
        Quantity(grid, row, quantityColumn, quantity);
        return;
    }
    // Rounded, not cut: 1.11 x 1e7 is 11099999.99..., and a cut would take the price a
    // broadcast repeats for a move from what the cell shows.
    const auto units = [](double rupees) { return std::llround(rupees * kUnitsPerRupee); };
    const int comparison = Compare(units(price), units(CellValue(grid, row, priceColumn)));
    const int pair = PairOf(comparison, !offer);
    grid.SetItemColorPair(row, priceColumn, pair);
    grid.SetItemColorPair(row, quantityColumn, pair);
    // At an unchanged price the quantity is colored by its own move; otherwise it shares the
    // price's color.
    if (comparison == 0) {
        Quantity(grid, row, quantityColumn, quantity);
        return;
    }
    grid.SetItemDouble(row, priceColumn, price, 1, decimals);
    grid.SetItemLong(row, quantityColumn, quantity, 1);
}

void Quantity(CGGrid& grid, int row, int column, int32_t value) {
    if (value < 0) return;
    const int comparison = Compare(value, (long long)CellValue(grid, row, column));
    grid.SetItemColorPair(row, column, PairOf(comparison, true));
    if (comparison != 0) grid.SetItemLong(row, column, value, 1);
}

void TradedQuantity(CGGrid& grid, int row, int column, int32_t value) {
    if (value < 0 || value == (long long)CellValue(grid, row, column)) return;
    grid.SetItemLong(row, column, value, 0);
}

void LastPrice(CGGrid& grid, int row, int priceColumn, int changeColumn, double price,
               double change, int decimals) {
    if (price < 0) return;
    const int comparison =
        gHandler.CompareDoublesByDigits(price, CellValue(grid, row, priceColumn));
    const int pair = PairOf(comparison, true);
    grid.SetItemColorPair(row, priceColumn, pair);
    if (comparison == 0) return;
    grid.SetItemDouble(row, priceColumn, price, 1, decimals);
    if (change != 0) {
        grid.SetItemDouble(row, changeColumn, change, 1, decimals);
        // The color follows the price's move, not the sign of the change: a fall from 105 to 103
        // over a close of 100 paints 3 as a fall.
        grid.SetItemColorPair(row, changeColumn, pair);
    }
}

void Volatility(CGGrid& grid, int row, int column, double value) {
    if (value == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    // Compared as the cell shows it: 18.237 becomes 18.24, so repeating it is no move.
    const double rounded = std::strtod(text, nullptr);
    const int comparison = gHandler.CompareDoublesByDigits(rounded, CellValue(grid, row, column));
    grid.SetItemColorPair(row, column, PairOf(comparison, true));
    if (comparison != 0) grid.SetItemDouble(row, column, rounded, 1, 2);
}

} // namespace ChainPaint
