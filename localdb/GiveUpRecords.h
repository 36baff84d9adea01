#pragma once

// The give-up trade record of the individual database (GIVE_UP, 10012): a trade that another
// trading member executed and gave up to this member, for the user to approve or reject.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct GiveUpRecord {
    double orderNumber;
    int32_t tradeNumber;
    char instrumentName[7];
    char symbol[11];
    uint8_t reserved30[2];
    int32_t expiry;
    int32_t strikePrice; // -1 for a future
    char optionType[3];  // "XX" for a future
    uint8_t inProcess;   // 1 while the Give up Trades dialog has taken the record
    int16_t value44;
    int16_t buySell; // 1 buy, 2 sell
    int32_t tradeQuantity;
    int32_t tradePrice;
    char tradingMemberId[6];
    int16_t type;
    int32_t value64;
    char keyFlag; // 'N'; third component of GIVE_UP_TRADE
    char openClose;
    char coverUncover;
    char participantId[13];
    char status; // 'P' while pending
    char from4510;
    uint8_t reserved86[2];
};
static_assert(sizeof(GiveUpRecord) == 88);
static_assert(offsetof(GiveUpRecord, inProcess) == 43);
static_assert(offsetof(GiveUpRecord, type) == 62);
static_assert(offsetof(GiveUpRecord, keyFlag) == 68);
static_assert(offsetof(GiveUpRecord, participantId) == 71);
static_assert(offsetof(GiveUpRecord, status) == 84);

// Lookup value of GIVE_UP_TRADE.
struct GiveUpKey {
    double orderNumber;
    int32_t tradeNumber;
    char keyFlag; // callers pass 'N'
    uint8_t filler[3];
};
static_assert(sizeof(GiveUpKey) == 16);

#pragma pack(pop)

inline constexpr char kGiveUpPending = 'P';
