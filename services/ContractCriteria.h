#pragma once

// The contract criteria record of the inquiry and depth windows: which contract a window asks
// about, as texts. Zero-filled before use; an empty text means "any", an option type of "ALL"
// too. Texts are NUL-terminated in their width.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ContractCriteria {
    int32_t token;
    char marketType[2]; // the market-type letter
    char instrumentName[7];
    char symbol[11];
    char series[3];
    char expiry[12]; // DDMMMYYYY
    char strike[12]; // decimal text, "-1" when none
    char optionType[3];
    char caLevel[3];   // decimal
    char bookType[14]; // the book type's name
    char auctionNo[5]; // decimal
    char interest[7];  // decimal, hundredths kept exactly (market inquiry only)
    char dividend[11]; // decimal, hundredths kept exactly (market inquiry only)
};
static_assert(sizeof(ContractCriteria) == 94);
static_assert(offsetof(ContractCriteria, instrumentName) == 6);
static_assert(offsetof(ContractCriteria, symbol) == 13);
static_assert(offsetof(ContractCriteria, series) == 24);
static_assert(offsetof(ContractCriteria, expiry) == 27);
static_assert(offsetof(ContractCriteria, strike) == 39);
static_assert(offsetof(ContractCriteria, optionType) == 51);
static_assert(offsetof(ContractCriteria, caLevel) == 54);
static_assert(offsetof(ContractCriteria, bookType) == 57);
static_assert(offsetof(ContractCriteria, auctionNo) == 71);
static_assert(offsetof(ContractCriteria, interest) == 76);
static_assert(offsetof(ContractCriteria, dividend) == 83);
#pragma pack(pop)
