#pragma once

// The market-watch store of the individual database: one list entry per row of a market watch
// (MW_LIST, 10005) and one row record with the display values of each watched contract
// (MW_ROW, 10006). Row values are named after the market-watch grid column they come from;
// a price column's value is scaled by 1e7.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct MwListRecord {
    int16_t mwNumber; // -1 for a free entry
    int16_t rowIndex; // 0 to 499
    int32_t token;    // 0 or -1 for an empty row
    int16_t marketType;
    uint8_t reserved10[2];
    int32_t secondToken; // spread and cross-currency rows only
    int32_t rowFlag;     // spread and cross-currency rows only, 0 to 3
};
static_assert(sizeof(MwListRecord) == 20);
static_assert(offsetof(MwListRecord, marketType) == 8);
static_assert(offsetof(MwListRecord, secondToken) == 12);
static_assert(offsetof(MwListRecord, rowFlag) == 16);

// Lookup value of MW_LIST_KEY.
struct MwListKey {
    int16_t mwNumber;
    int16_t rowIndex;
};
static_assert(sizeof(MwListKey) == 4);

struct MwRowRecord {
    int32_t token;
    int16_t marketType;
    uint8_t zero6[2];
    char instrument[7];
    char symbol[11];
    char series[3];
    char optionType[3];
    uint8_t zero32[4];
    int32_t strikePrice;
    int16_t dataBits; // bits 4 to 7 of the grid row's data word 1
    char status[4];   // blanks in an empty row
    uint8_t zero46[2];
    int32_t column9;
    int32_t column11;
    int32_t column14;
    int32_t column12;
    int32_t column15;
    uint8_t zero68[4];
    int32_t column25;
    int32_t column21;
    uint8_t zero80[4];
    int16_t column23a; // column 23 times 100
    int16_t moneyness; // MwMoneyness
    int16_t column23b; // column 23 times 100
    uint8_t zero90[6];
    int32_t column27;
    int32_t column28;
    int32_t column24;
    uint8_t zero108[12];
    double column29;
    uint8_t zero128[16];
    int32_t column23c; // column 23 times 100
    uint8_t zero148[4];
    int32_t column19; // 2147483647 when the cell is empty
    uint8_t zero156[4];
    int32_t secondToken; // spread and cross-currency rows only
    char legText[16];    // spread and cross-currency rows only
    uint8_t zero180[4];
};
static_assert(sizeof(MwRowRecord) == 184);
static_assert(offsetof(MwRowRecord, instrument) == 8);
static_assert(offsetof(MwRowRecord, symbol) == 15);
static_assert(offsetof(MwRowRecord, series) == 26);
static_assert(offsetof(MwRowRecord, optionType) == 29);
static_assert(offsetof(MwRowRecord, strikePrice) == 36);
static_assert(offsetof(MwRowRecord, dataBits) == 40);
static_assert(offsetof(MwRowRecord, status) == 42);
static_assert(offsetof(MwRowRecord, column9) == 48);
static_assert(offsetof(MwRowRecord, column15) == 64);
static_assert(offsetof(MwRowRecord, column25) == 72);
static_assert(offsetof(MwRowRecord, column21) == 76);
static_assert(offsetof(MwRowRecord, column23a) == 84);
static_assert(offsetof(MwRowRecord, moneyness) == 86);
static_assert(offsetof(MwRowRecord, column23b) == 88);
static_assert(offsetof(MwRowRecord, column27) == 96);
static_assert(offsetof(MwRowRecord, column24) == 104);
static_assert(offsetof(MwRowRecord, column29) == 120);
static_assert(offsetof(MwRowRecord, column23c) == 144);
static_assert(offsetof(MwRowRecord, column19) == 152);
static_assert(offsetof(MwRowRecord, secondToken) == 160);
static_assert(offsetof(MwRowRecord, legText) == 164);

// Lookup value of MW_ROW_KEY: the second token only for spread and cross-currency rows, else 0.
struct MwRowKey {
    int32_t token;
    int16_t marketType;
    uint8_t reserved6[2];
    int32_t secondToken;
};
static_assert(sizeof(MwRowKey) == 12);

#pragma pack(pop)

namespace MwMarketType {
inline constexpr int16_t kSpread = 5;
inline constexpr int16_t kAsset = 6;
inline constexpr int16_t kCrossCurrency = 7;
// Spread and cross-currency rows carry a second token.
inline constexpr bool HasSecondToken(int16_t type) {
    return type == kSpread || type == kCrossCurrency;
}
} // namespace MwMarketType

namespace MwMoneyness {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kInTheMoney = 1;
inline constexpr int16_t kAtTheMoney = 2;
inline constexpr int16_t kOutOfTheMoney = 3;
} // namespace MwMoneyness
