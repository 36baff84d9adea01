#pragma once

// What the multi-record reads of the contract table take and give besides contract records:
// a security name passed by value and the index calculator's composition entries.

#include <cstdint>

#pragma pack(push, 1)

// A security name passed by value: up to 26 characters and a NUL.
struct SecurityNameText {
    char text[28];
};
static_assert(sizeof(SecurityNameText) == 28);

// One entry of an index composition; a token of 0 ends the entries.
struct IndexCompositionEntry {
    int32_t token;
    uint8_t rest[92];
};
static_assert(sizeof(IndexCompositionEntry) == 96);

#pragma pack(pop)

// ReadMultipleSec looks up at most this many tokens; -6 when it reached the limit.
inline constexpr int kMostCompositionTokens = 499;
inline constexpr int16_t kCompositionTooLong = -6;
