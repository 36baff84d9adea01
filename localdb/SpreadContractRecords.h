/*
 * Lays out two byte-packed records, of 152 and 104 bytes, that hold both legs of a two-leg
 * contract side by side. Packing at 1 keeps the compiler from padding, so the zero members fill
 * the gaps by hand and hold every 32-bit field at a multiple of four. The assertions break the
 * build when an edit shifts a checked offset or changes a size.
 */
#pragma once

// The two-leg contract records of the common database: spread contracts (SPD_CONTRACT, 10018)
// and cross-currency combination contracts (CROSS_CURR_CONTRACT, 10021). Expiries are host
// times, strikes units of 1e-7, texts NUL-terminated.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct SpdContractRecord {
    int32_t leg1Token;
    int32_t leg2Token;
    int32_t originMark;     // 1000 when a host update created the record, 0 from the master file
    char leg1Instrument[7]; // the spread's instrument
    char leg1Symbol[11];
    char leg1OptionType[3];
    // The option type ends at byte 33, so three bytes bring leg1Expiry to 36.
    uint8_t zero33[3];
    int32_t leg1Expiry;
    int32_t leg1Strike;
    char leg1Code[3]; // the leg's two-character series
    uint8_t zero47;
    int16_t leg1Number;
    char leg2Instrument[7];
    char leg2Symbol[11];
    char leg2OptionType[3];
    uint8_t zero71;
    int32_t leg2Expiry;
    int32_t leg2Strike;
    char leg2Code[3];
    uint8_t zero83;
    int16_t leg2Number;
    uint8_t zero86[2];
    int32_t spreadValueA;
    int32_t spreadValueB;
    int32_t spreadValueC;
    int32_t priceRangeLow;
    int32_t priceRangeHigh;
    int32_t leg1RegularLot;
    int32_t leg1ContractValue;
    int32_t leg1TickSize;
    int32_t leg2RegularLot;
    int32_t leg2ContractValue;
    int32_t leg2TickSize;
    char eligibility; // '1' eligible
    char deleteFlag;  // 'Y' delete
    char expiryPairName[16];
    // The name ends at 150; two bytes round the size up to 152, a multiple of four, so the 32-bit
    // fields keep their alignment in an array.
    uint8_t zero150[2];
};
static_assert(sizeof(SpdContractRecord) == 152);
static_assert(offsetof(SpdContractRecord, leg1Instrument) == 12);
static_assert(offsetof(SpdContractRecord, leg1Expiry) == 36);
static_assert(offsetof(SpdContractRecord, leg1Code) == 44);
static_assert(offsetof(SpdContractRecord, leg2Instrument) == 50);
static_assert(offsetof(SpdContractRecord, leg2Expiry) == 72);
static_assert(offsetof(SpdContractRecord, leg2Code) == 80);
static_assert(offsetof(SpdContractRecord, spreadValueA) == 88);
static_assert(offsetof(SpdContractRecord, eligibility) == 132);
static_assert(offsetof(SpdContractRecord, expiryPairName) == 134);

struct CrossCurrContractRecord {
    int32_t leg1Token;
    int32_t leg2Token;
    int32_t zero8;
    char instrument[7]; // leg 1's, the combination's instrument
    char leg1Symbol[11];
    uint8_t zero30[2];
    int32_t leg1Expiry;
    int32_t leg1Strike;
    char leg1OptionType[3];
    // Follows the option type at the odd offset 43, which char arrays allow; the next gap comes
    // only before leg2Expiry.
    char leg2Instrument[7];
    char leg2Symbol[11];
    uint8_t zero61[3];
    int32_t leg2Expiry;
    int32_t leg2Strike;
    char leg2OptionType[3];
    char expiryPairName[16];
    // Room for ten characters and the NUL, while the master line's column can carry eleven with no
    // NUL.
    char combinationSymbol[11];
    uint8_t zero102[2];
};
static_assert(sizeof(CrossCurrContractRecord) == 104);
static_assert(offsetof(CrossCurrContractRecord, leg1Expiry) == 32);
static_assert(offsetof(CrossCurrContractRecord, leg2Instrument) == 43);
static_assert(offsetof(CrossCurrContractRecord, leg2Expiry) == 64);
static_assert(offsetof(CrossCurrContractRecord, expiryPairName) == 75);
static_assert(offsetof(CrossCurrContractRecord, combinationSymbol) == 91);

#pragma pack(pop)
