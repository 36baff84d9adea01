#pragma once

// How far a last price has moved from the previous close, one rule for every window that shows
// it: a move needs a last price (a trade, or an index's value) and a close. Before the first
// trade, or without a close, there is no move: the change and the percent are both 0.

#include <cstdint>

struct PriceMove {
    bool priced = false; // there is a last price and a close to measure between
    int64_t change = 0;  // the last price less the close, in the prices' units
    double percent = 0;  // the change in percent of the close
};

inline PriceMove PriceMoveOf(int64_t last, int64_t close) {
    if (last <= 0 || close <= 0) return {};
    const int64_t change = last - close;
    return {true, change, double(change) * 100 / double(close)};
}
