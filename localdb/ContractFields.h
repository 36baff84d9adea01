#pragma once

// Groups of contract-record fields that the narrow reads and the list reads copy into the
// caller's records.

#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"

#include <cstdint>

namespace Field {
enum : uint32_t {
    Token = 1u << 0,
    AssetToken = 1u << 1,
    Instrument = 1u << 2,
    Symbol = 1u << 3,
    Series = 1u << 4,
    Expiry = 1u << 5,
    Strike = 1u << 6,
    OptionType = 1u << 7,
    TickerBits = 1u << 8,
    InterestPaymentDate = 1u << 9,
    SymbolCode = 1u << 10,
    PriceDecimals = 1u << 11,
    SecurityName = 1u << 12,
    MarketStatus = 1u << 13,
    LastTradingDate = 1u << 14,
    CaLevel = 1u << 15,
    Eligibility = 1u << 16, // the four market types' eligibility characters
    FlagText = 1u << 17,
    Values116And120 = 1u << 18,
    Value96 = 1u << 19,
    Descriptor = Token | Instrument | Symbol | Series | Expiry | Strike | OptionType,
    // What PricingDate reads.
    PricingDates = LastTradingDate | Expiry,
    // What the contract lists show of each contract.
    ListView = Descriptor | AssetToken | CaLevel | SecurityName | LastTradingDate | TickerBits |
               Eligibility,
};
} // namespace Field

// Copies the named fields, texts up to and including their NUL.
inline void CopyFields(ContractRecord& to, const ContractRecord& from, uint32_t fields) {
    if (fields & Field::Token) to.token = from.token;
    if (fields & Field::AssetToken) to.assetToken = from.assetToken;
    if (fields & Field::Instrument) CopyFieldText(to.instrumentName, from.instrumentName);
    if (fields & Field::Symbol) CopyFieldText(to.symbol, from.symbol);
    if (fields & Field::Series) CopyFieldText(to.series, from.series);
    if (fields & Field::Expiry) to.expiryDate = from.expiryDate;
    if (fields & Field::Strike) to.strikePrice = from.strikePrice;
    if (fields & Field::OptionType) CopyFieldText(to.optionType, from.optionType);
    if (fields & Field::TickerBits) to.tickerBits = from.tickerBits;
    if (fields & Field::InterestPaymentDate) to.interestPaymentDate = from.interestPaymentDate;
    if (fields & Field::SymbolCode) CopyFieldText(to.symbolCode, from.symbolCode);
    if (fields & Field::PriceDecimals) to.priceDecimals = from.priceDecimals;
    if (fields & Field::SecurityName) CopyFieldText(to.securityName, from.securityName);
    for (int i = 0; i < 4; ++i) {
        if (fields & Field::MarketStatus) to.marketTypes[i].status = from.marketTypes[i].status;
        if (fields & Field::Eligibility)
            to.marketTypes[i].eligibility = from.marketTypes[i].eligibility;
    }
    if (fields & Field::LastTradingDate) to.lastTradingDate = from.lastTradingDate;
    if (fields & Field::CaLevel) to.caLevel = from.caLevel;
    if (fields & Field::FlagText)
        for (int i = 0; i < 2; ++i)
            to.flagText[i] = from.flagText[i];
    if (fields & Field::Values116And120) {
        to.value116 = from.value116;
        to.value120 = from.value120;
    }
    if (fields & Field::Value96) to.value96 = from.value96;
}

// A new record holding only the named fields of `from`, the others zero.
inline ContractRecord FieldsOf(const ContractRecord& from, uint32_t fields) {
    ContractRecord to{};
    CopyFields(to, from, fields);
    return to;
}

// The lookup value of a contract by descriptor: texts up to their NUL, the rest zero.
inline ContractKey ContractKeyValue(const ContractKey& key, int16_t caLevel) {
    ContractKey value{};
    CopyFieldText(value.instrumentName, key.instrumentName);
    CopyFieldText(value.symbol, key.symbol);
    CopyFieldText(value.series, key.series);
    value.expiryDate = key.expiryDate;
    value.strikePrice = key.strikePrice;
    CopyFieldText(value.optionType, key.optionType);
    value.caLevel = caLevel;
    return value;
}
