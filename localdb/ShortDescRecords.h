#pragma once

// The short-descriptor record of the individual database (SHORT_DESC, 10004): a short text
// the user gave a contract.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ShortDescRecord {
    int32_t token; // the contract described
    char text[16];
    int16_t tokenKind; // the market-type code the text was given under
    uint8_t reserved22[2];
};
static_assert(sizeof(ShortDescRecord) == 24);
static_assert(offsetof(ShortDescRecord, tokenKind) == 20);

// A descriptor text passed by value; also the lookup value of SHORT_DESC_TEXT.
struct ShortDescText {
    char text[16];
};
static_assert(sizeof(ShortDescText) == 16);

// Lookup value of SHORT_DESC_TOKEN.
struct ShortDescTokenKey {
    int16_t tokenKind;
    uint8_t reserved2[2];
    int32_t token;
};
static_assert(sizeof(ShortDescTokenKey) == 8);

#pragma pack(pop)
