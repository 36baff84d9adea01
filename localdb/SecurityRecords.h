#pragma once

// The contract record of the common database (SECURITY, 10002) and the lookup values of its
// keys. Prices and strikes are in units of 1e-7 (hundredths for capital-market records), dates
// are host times, texts are NUL-terminated.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One market type's trading book: eligibility character, a zero byte, status word.
struct MarketTypeEntry {
    char eligibility;
    uint8_t zero;
    int16_t status;
};
static_assert(sizeof(MarketTypeEntry) == 4);

struct ContractRecord {
    int32_t token;
    int32_t assetToken;
    char instrumentName[7];
    char symbol[11];
    char series[3]; // "GS" for the government-security assets
    char secondCode[3];
    int32_t expiryDate;
    int32_t strikePrice; // -1 for futures
    char optionType[3];  // "CE", "PE", "CA", "PA"; "XX" for futures
    uint8_t reserved43;
    int16_t caLevel; // corporate-action level, 0 to 99
    char flagText[2];
    int16_t value48;
    int16_t rate; // hundredths of a percent
    MarketTypeEntry marketTypes[4];
    int32_t value68;
    int32_t interestPaymentDate;
    int32_t lastTradingDate;
    int32_t initialMargin;
    int32_t contractValue;
    int32_t regularLot;
    int32_t tickSize;
    double value96;
    int32_t value104;
    int32_t value108;
    int32_t value112;
    int32_t value116;
    int32_t value120;
    int32_t recordDate;
    int32_t noDeliveryStart;
    int32_t noDeliveryEnd;
    int32_t priceRangeLow;
    int32_t priceRangeHigh;
    int32_t exDate;
    int32_t bookClosureStart;
    int32_t bookClosureEnd;
    int32_t updateTime;
    int32_t value160;
    int32_t value164;
    int16_t tickerBits; // one bit per ticker category
    uint8_t reserved170[2];
    int32_t oldContractToken;
    char priceBandText[13];
    char securityName[26];
    char indicatorA;
    char interestDividendIndicator; // '1' interest, '2' dividend, '3' both, '0' none
    char rightsBonusIndicator;      // '1' rights, '2' bonus, '3' both, '0' none
    char indicatorB;
    char remarks[26];
    char flags[6]; // the last one 'Y' when the contract is corporate-adjusted
    char code251[11];
    char code262[10];
    int32_t faceValue;
    int32_t multiplier;    // lot multiplier
    int16_t priceDecimals; // decimals of a price display
    char symbolCode[11];   // the symbol once more, kept through host updates
    uint8_t reserved293[3];
};
static_assert(sizeof(ContractRecord) == 296);
static_assert(offsetof(ContractRecord, instrumentName) == 8);
static_assert(offsetof(ContractRecord, symbol) == 15);
static_assert(offsetof(ContractRecord, series) == 26);
static_assert(offsetof(ContractRecord, expiryDate) == 32);
static_assert(offsetof(ContractRecord, strikePrice) == 36);
static_assert(offsetof(ContractRecord, optionType) == 40);
static_assert(offsetof(ContractRecord, caLevel) == 44);
static_assert(offsetof(ContractRecord, marketTypes) == 52);
static_assert(offsetof(ContractRecord, interestPaymentDate) == 72);
static_assert(offsetof(ContractRecord, lastTradingDate) == 76);
static_assert(offsetof(ContractRecord, regularLot) == 88);
static_assert(offsetof(ContractRecord, tickSize) == 92);
static_assert(offsetof(ContractRecord, value96) == 96);
static_assert(offsetof(ContractRecord, exDate) == 144);
static_assert(offsetof(ContractRecord, updateTime) == 156);
static_assert(offsetof(ContractRecord, tickerBits) == 168);
static_assert(offsetof(ContractRecord, oldContractToken) == 172);
static_assert(offsetof(ContractRecord, securityName) == 189);
static_assert(offsetof(ContractRecord, interestDividendIndicator) == 216);
static_assert(offsetof(ContractRecord, remarks) == 219);
static_assert(offsetof(ContractRecord, flags) == 245);
static_assert(offsetof(ContractRecord, faceValue) == 272);
static_assert(offsetof(ContractRecord, multiplier) == 276);
static_assert(offsetof(ContractRecord, priceDecimals) == 280);
static_assert(offsetof(ContractRecord, symbolCode) == 282);

// The last day a contract is priced to (an option's time to run, a bond future's settlement):
// its last trading date, or its expiry date where the contract carries none.
inline int32_t PricingDate(const ContractRecord& c) {
    return c.lastTradingDate > 0 ? c.lastTradingDate : c.expiryDate;
}

// Lookup value of SECURITY_CONTRACT: a contract by its descriptor.
struct ContractKey {
    char instrumentName[7];
    char symbol[11];
    char series[3];
    uint8_t reserved21[3];
    int32_t expiryDate;
    int32_t strikePrice; // -1 for a future
    char optionType[3];  // "XX" for a future
    uint8_t reserved35;
    int16_t caLevel; // -1 or 0 when the caller has none
    uint8_t reserved38[2];
};
static_assert(sizeof(ContractKey) == 40);
static_assert(offsetof(ContractKey, expiryDate) == 24);
static_assert(offsetof(ContractKey, strikePrice) == 28);
static_assert(offsetof(ContractKey, optionType) == 32);
static_assert(offsetof(ContractKey, caLevel) == 36);

// The descriptor of a contract record: instrument, symbol, series, expiry, strike, option type
// and corporate-action level.
ContractKey ContractKeyOf(const ContractRecord& record);

// Lookup value of SECURITY_SYMBOL_SERIES.
struct SymbolSeriesKey {
    char symbol[11];
    char series[3];
    uint8_t reserved14[2];
};
static_assert(sizeof(SymbolSeriesKey) == 16);

#pragma pack(pop)

// One entry of the security-status broadcast: a token and the status words of market types 1
// to 4.
#pragma pack(push, 1)
struct SecurityStatusEntry {
    int32_t token;
    int16_t status[4];
};
static_assert(sizeof(SecurityStatusEntry) == 12);
#pragma pack(pop)
