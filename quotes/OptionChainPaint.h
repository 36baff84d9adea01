#pragma once

// How the options chain paints a broadcast change into its grid: only a changed value is
// written, with its change mark; the cell's colour pair tells a rise from a fall (pair 2 and
// pair 1, pair 0 unchanged). Prices are in rupees.

#include <cstdint>

class CGGrid;

// The columns of one side of a strike's row.
struct ChainSideColumns {
    int volatility, lastPrice, change, tradedQuantity, openInterest;
    int bidQuantity, bidPrice, offerPrice, offerQuantity;
};
inline constexpr ChainSideColumns kCallColumns{0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr ChainSideColumns kPutColumns{18, 17, 16, 15, 14, 10, 11, 12, 13};
inline constexpr int kStrikeColumn = 9;

namespace ChainPaint {

inline constexpr int kPlainPair = 0;
inline constexpr int kFallPair = 1;
inline constexpr int kRisePair = 2;

// A best bid (offer: the best offer) with its quantity. A price of 0 with a quantity paints
// only the quantity. Prices compare in whole units of 1e-7, each rounded to the nearest unit; a
// bid that rises takes pair 2, an offer that rises pair 1, on both cells. An equal price paints
// only the quantity.
void BidOffer(CGGrid& grid, int row, int priceColumn, int quantityColumn, double price,
              int32_t quantity, bool offer, int decimals);
// A quantity or an open interest; a negative one is not painted.
void Quantity(CGGrid& grid, int row, int column, int32_t value);
// The traded quantity: written without mark or pair; a negative one is not painted.
void TradedQuantity(CGGrid& grid, int row, int column, int32_t value);
// The last price, and its change from the previous close when that is not 0; a negative price
// (no trade) is not painted.
void LastPrice(CGGrid& grid, int row, int priceColumn, int changeColumn, double price,
               double change, int decimals);
// An implied volatility in percent, compared at 2 decimals; 0 is not painted.
void Volatility(CGGrid& grid, int row, int column, double value);

} // namespace ChainPaint
