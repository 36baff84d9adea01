#pragma once

// The instrument record of the common database (INSTRUMENT, 10000) and the lookup value of its
// name key. The instrument id tells the kind of contract: up to 200 a cash or underlying
// instrument, 201 to 1000 futures, above 1000 options.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct InstrumentRecord {
    int32_t updateTime;
    int16_t instrumentId;
    uint8_t reserved6[2];
    char instrumentName[7]; // trailing blanks removed
    uint8_t reserved15;
    char description[26]; // trailing blanks removed
    uint8_t reserved42[2];
};
static_assert(sizeof(InstrumentRecord) == 44);
static_assert(offsetof(InstrumentRecord, instrumentName) == 8);
static_assert(offsetof(InstrumentRecord, description) == 16);

// Lookup value of INSTRUMENT_NAME: up to 6 characters and a NUL, the rest zero.
struct InstrumentName {
    char name[8];
};
static_assert(sizeof(InstrumentName) == 8);

#pragma pack(pop)

namespace InstrumentIds {
inline constexpr int16_t kLastCash = 200;     // 1 to 200: cash and underlying instruments
inline constexpr int16_t kLastFutures = 1000; // 201 to 1000: futures; above: options
} // namespace InstrumentIds
