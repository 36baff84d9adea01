#pragma once

// The short-descriptor record of the individual database (SHORT_DESC, 10004): a short text
// the user gave a contract.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ShortDescRecord {
    int32_t token; // the contract described
    char text[16];
    int16_t tokenKind;
    uint8_t reserved22[2];
};
static_assert(sizeof(ShortDescRecord) == 24);
static_assert(offsetof(ShortDescRecord, tokenKind) == 20);

#pragma pack(pop)
