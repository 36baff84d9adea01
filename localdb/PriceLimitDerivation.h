#pragma once

// How a contract's buy and sell price limits follow from the user's settings and the
// exchange's price range for the contract; plain arithmetic, no database.

#include "localdb/PriceLimitRecords.h"

#include <cstdint>

namespace PriceLimits {

// 100 percent, as percentages are kept (percent x 1e7).
inline constexpr int32_t kHundredPercent = 1000000000;

// What a contract's limits derive from.
struct ContractRange {
    int32_t low; // the exchange's price range
    int32_t high;
    int32_t basePrice;
    int32_t tickSize;
};

struct Pairs {
    int32_t buyMinimum;
    int32_t buyMaximum;
    int32_t sellMinimum;
    int32_t sellMaximum;
    bool operator==(const Pairs&) const = default;
};

// The limits a derivation starts from: the contract's stored ones held in the range (a minimum
// outside it becomes the low end, a maximum outside it the high end), or the range itself for a
// contract that has none stored.
Pairs Start(const OrderEntryLimit* stored, const ContractRange& range);

// The price a percentage (percent x 1e7) below or above the base price gives, truncated toward
// zero.
int64_t PercentBelow(int32_t basePrice, int32_t percent);
int64_t PercentAbove(int32_t basePrice, int32_t percent);

// Whether a percentage lies strictly between 0 and 100 percent.
bool IsUsablePercent(int32_t percent);

// Applies one setting to the pair(s) its side names. Absolute values, both non-zero, replace a
// minimum or maximum each on its own when it lies in the range; percentages, both in (0, 100),
// replace a minimum when the price they give is not below the low end and a maximum when it is
// not above the high end. Any other mode or value changes nothing.
void Apply(Pairs& pairs, const UserPriceLimit& setting, const ContractRange& range);

// Rounds a limit up to the next multiple of the tick when it is not one. A contract without a
// tick (0 or less) has nothing to round to, and its limit stays as it is; so does a limit with
// no multiple of the tick above it in the int32 range.
int32_t RoundUpToTick(int32_t value, int32_t tickSize);
void RoundUpToTick(Pairs& pairs, int32_t tickSize);

} // namespace PriceLimits
