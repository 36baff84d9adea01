// A contract's buy and sell price limits from the user's settings and the exchange's price
// range: start values, absolute and percentage settings per side, the round-up to the tick.

#include "localdb/PriceLimitDerivation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using PriceLimits::ContractRange;
using PriceLimits::Pairs;

// Runs the derivation of a contract's price limits as a table of cases, each through the same
// three stages. The start values come from a stored record or the price range, the user's settings
// are then applied one after another, and the result is rounded up to the tick last. Each stage
// changes the same set of four limits, so a later setting works on what an earlier one left. A
// second test checks the rounding of single prices at its edges.
constexpr int32_t kPriceLimitDerivationPercent = 10000000; // 1 percent as settings keep it

// Side 'O' sets both sides, 'B' buy and 'S' sell. Mode 'Y' takes the two values as prices, 'N' as
// percentages below and above the base price.
UserPriceLimit PriceLimitDerivationSetting(char side, char mode, int32_t minimum, int32_t maximum) {
    UserPriceLimit s{};
    s.side = side;
    s.mode = mode;
    s.minimum = minimum;
    s.maximum = maximum;
    return s;
}

OrderEntryLimit PriceLimitDerivationStored(int32_t buyMin, int32_t buyMax, int32_t sellMin,
                                           int32_t sellMax) {
    OrderEntryLimit l{};
    l.buyMinimum = buyMin;
    l.buyMaximum = buyMax;
    l.sellMinimum = sellMin;
    l.sellMaximum = sellMax;
    return l;
}

} // namespace

namespace PriceLimits {
// gtest finds this by argument-dependent lookup, so it has to stand in the namespace of Pairs;
// elsewhere a failed comparison would print raw bytes.
void PrintTo(const Pairs& p, std::ostream* os) {
    *os << "{buy " << p.buyMinimum << ".." << p.buyMaximum << ", sell " << p.sellMinimum << ".."
        << p.sellMaximum << "}";
}
} // namespace PriceLimits

TEST(PriceLimitDerivation, SettingsRangesAndTicksGiveTheContractsLimits) {
    // Lowest price 900, highest 1200, base price 1000 and tick 25.
    const ContractRange range{900, 1200, 1000, 25};
    struct Case {
        const char* what;
        std::optional<OrderEntryLimit> stored;
        std::vector<UserPriceLimit> settings;
        ContractRange range;
        Pairs expected;
    };
    // An absolute minimum of 800 is refused alone and its maximum 1150 still counts, but a 0 or a
    // 100 percent drops both values of the setting. With base 1000, 20 and 30 percent give 800 and
    // 1300, both outside 900 to 1200. With base 1010, 2.5 percent off gives 984 and then 1000, and
    // 5 percent on gives 1060 and then 1075.
    const Case cases[] = {
        {"no record: the price range", {}, {}, range, {900, 1200, 900, 1200}},
        {"stored limits outside the range are held in it",
         PriceLimitDerivationStored(850, 1300, 950, 1100),
         {},
         range,
         {900, 1200, 950, 1100}},
        {"both sides, absolute; 1010 rounds up to 1025, 1100 is on a tick",
         {},
         {PriceLimitDerivationSetting('O', 'Y', 1010, 1100)},
         range,
         {1025, 1100, 1025, 1100}},
        {"a limit on a tick stays",
         {},
         {PriceLimitDerivationSetting('O', 'Y', 1000, 1100)},
         range,
         {1000, 1100, 1000, 1100}},
        {"buy side only",
         {},
         {PriceLimitDerivationSetting('B', 'Y', 950, 1150)},
         range,
         {950, 1150, 900, 1200}},
        {"each absolute value stands alone: a minimum outside the range is not taken",
         {},
         {PriceLimitDerivationSetting('S', 'Y', 800, 1150)},
         range,
         {900, 1200, 900, 1150}},
        {"an absolute 0 sets nothing",
         {},
         {PriceLimitDerivationSetting('O', 'Y', 0, 1100)},
         range,
         {900, 1200, 900, 1200}},
        {"percentages of the base price",
         {},
         {PriceLimitDerivationSetting('O', 'N', 5 * kPriceLimitDerivationPercent,
                                      10 * kPriceLimitDerivationPercent)},
         range,
         {950, 1100, 950, 1100}},
        {"percentages whose prices leave the range set nothing",
         {},
         {PriceLimitDerivationSetting('O', 'N', 20 * kPriceLimitDerivationPercent,
                                      30 * kPriceLimitDerivationPercent)},
         range,
         {900, 1200, 900, 1200}},
        {"100 percent sets nothing",
         {},
         {PriceLimitDerivationSetting('O', 'N', 5 * kPriceLimitDerivationPercent,
                                      100 * kPriceLimitDerivationPercent)},
         range,
         {900, 1200, 900, 1200}},
        {"a percentage price is truncated, then rounded up: 1010 less 2.5% is 984.75",
         {},
         {PriceLimitDerivationSetting('B', 'N', 25 * kPriceLimitDerivationPercent / 10,
                                      5 * kPriceLimitDerivationPercent)},
         {900, 1200, 1010, 25},
         {1000, 1075, 900, 1200}},
        {"an unknown mode sets nothing",
         {},
         {PriceLimitDerivationSetting('O', 'X', 1000, 1100)},
         range,
         {900, 1200, 900, 1200}},
        {"settings in order: both sides, then buy",
         {},
         {PriceLimitDerivationSetting('O', 'Y', 1000, 1100),
          PriceLimitDerivationSetting('B', 'Y', 950, 1050)},
         range,
         {950, 1050, 1000, 1100}},
        {"a contract without a tick keeps its limits unrounded",
         {},
         {PriceLimitDerivationSetting('O', 'Y', 1010, 1101)},
         {900, 1200, 1000, 0},
         {1010, 1101, 1010, 1101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null record stands for none stored, and the limits then start as the price range for
        // both sides.
        Pairs p = PriceLimits::Start(c.stored ? &*c.stored : nullptr, c.range);
        for (const UserPriceLimit& s : c.settings)
            PriceLimits::Apply(p, s, c.range);
        // Rounded once, after the last setting, so that the settings themselves work on unrounded
        // prices.
        PriceLimits::RoundUpToTick(p, c.range.tickSize);
        EXPECT_EQ(p, c.expected);
    }
}

TEST(PriceLimitDerivation, RoundingUpStaysInTheIntRange) {
    EXPECT_EQ(PriceLimits::RoundUpToTick(1010, 25), 1025);
    // Up means towards the larger number, so -10 goes to 0 and not to -25.
    EXPECT_EQ(PriceLimits::RoundUpToTick(-10, 25), 0);
    // A negative tick leaves the price as it is, like the tick of 0 in the table above.
    EXPECT_EQ(PriceLimits::RoundUpToTick(1010, -25), 1010);
    // The next multiple of 25 would be 2147483650, three above the largest int32_t, so the price
    // is returned unchanged.
    EXPECT_EQ(PriceLimits::RoundUpToTick(INT32_MAX, 25), INT32_MAX); // no tick above it
}
