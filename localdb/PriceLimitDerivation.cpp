/*
 * Derives a contract's buy and sell limits by pure arithmetic on a Pairs value that the steps pass
 * along. Start fills it from stored limits or the exchange range, Apply overwrites it in place,
 * one user setting per call, and RoundUpToTick moves the four limits onto the tick grid. Apply
 * relies on the percentage helpers and on the same range test as Start.
 */
#include "localdb/PriceLimitDerivation.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace PriceLimits {

namespace {

bool InRange(int64_t value, const ContractRange& range) {
    return value >= range.low && value <= range.high;
}

// An outside value is not moved to the nearest end: in a range of 100 to 200, a stored minimum of
// 250 becomes 100.
int32_t HeldMinimum(int32_t stored, const ContractRange& range) {
    return InRange(stored, range) ? stored : range.low;
}
int32_t HeldMaximum(int32_t stored, const ContractRange& range) {
    return InRange(stored, range) ? stored : range.high;
}

// A price computed in double precision, truncated toward zero and held to the int64 range.
int64_t PriceLimitDerivationTruncated(double price) {
    // Stays below 2^63, about 9.22e18, so the cast to int64_t is always defined.
    constexpr double kLimit = 9.0e18;
    return static_cast<int64_t>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, price))));
}

} // namespace

Pairs Start(const OrderEntryLimit* stored, const ContractRange& range) {
    if (!stored) return {range.low, range.high, range.low, range.high};
    return {HeldMinimum(stored->buyMinimum, range), HeldMaximum(stored->buyMaximum, range),
            HeldMinimum(stored->sellMinimum, range), HeldMaximum(stored->sellMaximum, range)};
}

int64_t PercentBelow(int32_t basePrice, int32_t percent) {
    const double p = basePrice;
    // The two factors turn the stored percentage into a fraction: base 500000000 with percent
    // 20000000 (2 percent) gives 490000000.
    return PriceLimitDerivationTruncated(p - p * (percent * 1e-7) * 0.01);
}

int64_t PercentAbove(int32_t basePrice, int32_t percent) {
    const double p = basePrice;
    return PriceLimitDerivationTruncated(p + p * (percent * 1e-7) * 0.01);
}

bool IsUsablePercent(int32_t percent) {
    return percent > 0 && percent < kHundredPercent;
}

void Apply(Pairs& pairs, const UserPriceLimit& setting, const ContractRange& range) {
    // Any other side letter leaves both flags false, so the setters below write nothing.
    const bool buy = setting.side == PriceLimitSide::kBoth || setting.side == PriceLimitSide::kBuy;
    const bool sell =
        setting.side == PriceLimitSide::kBoth || setting.side == PriceLimitSide::kSell;
    auto setMinimum = [&](int32_t value) {
        if (buy) pairs.buyMinimum = value;
        if (sell) pairs.sellMinimum = value;
    };
    auto setMaximum = [&](int32_t value) {
        if (buy) pairs.buyMaximum = value;
        if (sell) pairs.sellMaximum = value;
    };
    if (setting.mode == PriceLimitMode::kAbsolute) {
        if (setting.minimum == 0 || setting.maximum == 0) return;
        if (InRange(setting.minimum, range)) setMinimum(setting.minimum);
        if (InRange(setting.maximum, range)) setMaximum(setting.maximum);
    } else if (setting.mode == PriceLimitMode::kPercentage) {
        if (!IsUsablePercent(setting.minimum) || !IsUsablePercent(setting.maximum)) return;
        const int64_t minimum = PercentBelow(range.basePrice, setting.minimum);
        const int64_t maximum = PercentAbove(range.basePrice, setting.maximum);
        // The minimum lies between 0 and the base price; the maximum, up to twice the base
        // price, fits once the range's high end holds it (a negative base price aside).
        if (minimum >= range.low) setMinimum(int32_t(minimum));
        // A negative base price moves the maximum down: -2000000000 at 50 percent gives
        // -3000000000, which int32_t cannot hold.
        if (maximum <= range.high && maximum >= std::numeric_limits<int32_t>::min())
            setMaximum(int32_t(maximum));
    }
}

int32_t RoundUpToTick(int32_t value, int32_t tickSize) {
    if (tickSize <= 0 || value % tickSize == 0) return value;
    const int64_t t = tickSize;
    // With tick 25, 1003 gives 1028 / 25 = 41, hence 1025; an exact multiple would gain a whole
    // tick here, so it returns earlier.
    const int64_t rounded = t * ((value + t) / t);
    return rounded > std::numeric_limits<int32_t>::max() ? value : int32_t(rounded);
}

void RoundUpToTick(Pairs& pairs, int32_t tickSize) {
    for (int32_t* limit :
         {&pairs.buyMinimum, &pairs.buyMaximum, &pairs.sellMinimum, &pairs.sellMaximum})
        *limit = RoundUpToTick(*limit, tickSize);
}

} // namespace PriceLimits
