#pragma once

// What a contract record holds under the names the order checks use.

#include "localdb/SecurityRecords.h"

#include <cstdint>

namespace ContractTerms {
inline std::int32_t MinimumLot(const ContractRecord& c) {
    return c.contractValue;
}
inline std::int32_t FreezeQuantity(const ContractRecord& c) {
    return c.value104;
}
inline std::int32_t ConfirmationQuantity(const ContractRecord& c) {
    return c.value108;
}
// The normal market's entry of the contract's four market types.
inline constexpr int kNormalMarketSlot = 0;
inline std::int16_t NormalMarketStatus(const ContractRecord& c) {
    return c.marketTypes[kNormalMarketSlot].status;
}
} // namespace ContractTerms
