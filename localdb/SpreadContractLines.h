#pragma once

// The master-file line images that the spread and combination loaders read, and the argument
// records of the spread and cross-currency operations. A line image holds each field at its
// column, ended by a NUL that the upload wrote after it.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One line of "cd_spd_contract.txt".
struct SpreadContractLine {
    char leg1Token[7];
    char leg2Token[7];
    char leg1Instrument[7];
    char leg1Symbol[11];
    char leg1OptionType[3];
    char leg1Expiry[11];
    char leg1Strike[11];
    char leg1Code[3];
    char leg1Number[8];
    char leg2Instrument[7];
    char leg2Symbol[11];
    char leg2OptionType[3];
    char leg2Expiry[11];
    char leg2Strike[11];
    char leg2Code[3];
    char leg2Number[7];
    char spreadValueA[11];
    char spreadValueB[12];
    char spreadValueC[11];
    char priceRangeLow[12];
    char priceRangeHigh[11];
    char leg1RegularLot[10];
    char leg1ContractValue[10];
    char leg1TickSize[10];
    char leg2RegularLot[10];
    char leg2ContractValue[10];
    char leg2TickSize[10];
    char eligibility; // '1' eligible, '0' not
    char deleteFlag;  // 'Y' delete, 'N' or blank keep
};
static_assert(sizeof(SpreadContractLine) == 240);
static_assert(offsetof(SpreadContractLine, leg1Symbol) == 21);
static_assert(offsetof(SpreadContractLine, leg1Number) == 60);
static_assert(offsetof(SpreadContractLine, leg2Instrument) == 68);
static_assert(offsetof(SpreadContractLine, leg2Number) == 114);
static_assert(offsetof(SpreadContractLine, spreadValueA) == 121);
static_assert(offsetof(SpreadContractLine, spreadValueC) == 144);
static_assert(offsetof(SpreadContractLine, priceRangeHigh) == 167);
static_assert(offsetof(SpreadContractLine, leg1RegularLot) == 178);
static_assert(offsetof(SpreadContractLine, leg2TickSize) == 228);
static_assert(offsetof(SpreadContractLine, eligibility) == 238);

// One line of "cd_comb_contract.txt".
struct CombContractLine {
    char leg1Token[7];
    char leg2Token[7];
    char instrument[7];
    char leg1Symbol[11];
    char leg1Expiry[11];
    char leg1Strike[11];
    char leg1OptionType[3];
    char leg2Instrument[7];
    char leg2Symbol[11];
    char leg2Expiry[11];
    char leg2Strike[11];
    char leg2OptionType[3];
    char combinationSymbol[11]; // no NUL when it fills all 11 columns
};
static_assert(sizeof(CombContractLine) == 111);
static_assert(offsetof(CombContractLine, leg1Expiry) == 32);
static_assert(offsetof(CombContractLine, leg2Instrument) == 57);
static_assert(offsetof(CombContractLine, leg2OptionType) == 97);
static_assert(offsetof(CombContractLine, combinationSymbol) == 100);

// Lookup value of SPD_CONTRACT_TOKENS and CROSS_CURR_CONTRACT_TOKENS.
struct LegTokens {
    int32_t leg1Token;
    int32_t leg2Token;
};

// A two-leg contract by the name a market watch keeps; lookup value of SPD_CONTRACT_NAME and
// CROSS_CURR_CONTRACT_NAME.
struct SpdContractNameKey {
    char instrument[7];
    char symbol[11]; // leg 1's of a spread, the combination symbol of a combination
    char expiryPairName[16];
};
static_assert(sizeof(SpdContractNameKey) == 34);

// Criteria of the spread list searches; lookup value of SPD_CONTRACT_LEGS. An expiry of 0
// means any expiry.
struct SpdContractCriteria {
    char instrument[7];
    char leg1Symbol[11];
    char leg2Symbol[11];
    uint8_t zero29[3];
    int32_t leg1Expiry;
    int32_t leg2Expiry;
};
static_assert(sizeof(SpdContractCriteria) == 40);
static_assert(offsetof(SpdContractCriteria, leg1Expiry) == 32);

// Criteria of the combination list searches; lookup value of CROSS_CURR_CONTRACT_SYMBOL.
struct CrossCurrCriteria {
    char instrument[7];
    char combinationSymbol[11];
    uint8_t zero18[2];
    int32_t leg1Expiry;
    int32_t leg2Expiry;
};
static_assert(sizeof(CrossCurrCriteria) == 28);
static_assert(offsetof(CrossCurrCriteria, leg1Expiry) == 20);

#pragma pack(pop)

// UpdateSpdContractData: mode 0 deletes lines marked 'Y'; these add the other lines.
namespace SpdLineMode {
inline constexpr int kDelete = 0;
inline constexpr int kAdd = -1;
inline constexpr int kAddAgain = -2;
} // namespace SpdLineMode
