#pragma once

#include <cstdint>

// Defaults a price display takes for a contract that is not found.
inline constexpr std::int16_t kDefaultPriceDecimals = 7;
inline constexpr std::int32_t kDefaultMultiplier = 1000;

// A contract's price parameters, held by token and by symbol in the global handler's maps.
#pragma pack(push, 1)
struct ContractParams {
    std::int32_t multiplier;
    std::int32_t decimals;
    std::int32_t value92; // the contract record's 32-bit value at offset 92
    std::int32_t value88; // the contract record's 32-bit value at offset 88

    bool operator==(const ContractParams&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ContractParams) == 16);
