#pragma once

// ExPlCriteria: what the exercise and position-liquidation sheet's pages share: the search
// criteria of the inquiry page, the working record of the entry page and the argument of every
// request the record handler builds. Zero-filled when a page starts over; texts are
// NUL-terminated within their fields.

#include <cstdint>

struct ExPlCriteria {
    int32_t token;
    char instrument[7];
    char symbol[11];
    char expiry[12];     // "DDMMMYYYY"
    char strike[12];     // as typed; after the contract check the strike in units of 1e-7;
                         // "-1" for a contract without strike
    char optionType[3];  // "XX" for a contract without strike
    int16_t caLevel;     // sent with an explicit contract token
    int16_t explKind;    // 1 exercise, 2 position liquidation
    char typeLetter;     // 'E' exercise, 'P' position liquidation
    int32_t activityLog; // non-zero: the activity log is listed
    double explNumber;
    int16_t marketType; // 1 normal
    char account[11];
    char userId[6]; // decimal
    int32_t quantity;
    // Entry page: 1 proprietary (Pro ticked), 2 client. Inquiry page: 1 proprietary, 2 all
    // clients, 3 one account, 4 all.
    int16_t proCli;
    int16_t exerciseChoice; // 1 exercise, 2 do not exercise
    char explNumberText[20];
    char branch[4]; // decimal
    char closingPrice[12];
    char tradingMember[6];
    char remarks[31];
    char participant[13];
    char pageDirection; // 'D' the page after the last row, 'H'/'U' before the first
    char clearingMember[6];
    int32_t entryTime; // host time the request being modified or cancelled was entered
};

namespace ExPlPro {
inline constexpr int16_t kPro = 1; // the entry page's Pro box ticked
inline constexpr int16_t kClient = 2;
} // namespace ExPlPro
