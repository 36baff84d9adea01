#pragma once

// The position tables of the user's individual database that the net-position engine reads:
// the clients' opening positions (OPEN_NET_POSITION, 10013), the opening positions of the
// cumulative computation (PRO_OPEN_NET_POSITION, 10018) and the cumulative position file's
// lines (CUM_NET_POSITION, 10024).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One client account's opening position in one contract.
struct OpNpRecord {
    char accountCode[12]; // up to 10 characters, NUL-padded
    int32_t buyOpenQty;
    int32_t buyCloseQty;
    int32_t sellOpenQty;
    int32_t sellCloseQty;
    uint8_t zero28[4];
    double marketPrice; // rupees per unit: value = quantity x multiplier x price
    int32_t token;
    uint8_t zero44[4];
};
static_assert(sizeof(OpNpRecord) == 48);
static_assert(offsetof(OpNpRecord, buyOpenQty) == 12);
static_assert(offsetof(OpNpRecord, marketPrice) == 32);
static_assert(offsetof(OpNpRecord, token) == 40);

// Lookup value of OPEN_NET_POSITION_KEY: the token first, then the account.
struct OpNpKey {
    int32_t token;
    char accountCode[12];
};
static_assert(sizeof(OpNpKey) == 16);

// An opening position of a trading member or a participant, per account class.
struct ProOpNpRecord {
    char id[14];          // trading member or participant id, NUL-terminated
    int16_t accountClass; // ProClient
    char field16[16];
    int32_t buyQty;
    int32_t sellQty;
    char buyValue[16];  // rupees, as text
    char sellValue[16]; // rupees, as text
    int32_t token;
};
static_assert(sizeof(ProOpNpRecord) == 76);
static_assert(offsetof(ProOpNpRecord, accountClass) == 14);
static_assert(offsetof(ProOpNpRecord, buyQty) == 32);
static_assert(offsetof(ProOpNpRecord, buyValue) == 40);
static_assert(offsetof(ProOpNpRecord, sellValue) == 56);
static_assert(offsetof(ProOpNpRecord, token) == 72);

// Lookup value of PRO_OPEN_NET_POSITION_KEY; all zero starts at the first entry.
struct ProOpNpKey {
    int32_t token;
    char id[14];
    int16_t accountClass;
    char field16[16];
};
static_assert(sizeof(ProOpNpKey) == 36);
static_assert(offsetof(ProOpNpKey, accountClass) == 18);

// One line of the cumulative position file.
struct CumNetPosRecord {
    char instrumentName[7];
    char symbol[11];
    uint8_t reserved18[2];
    int32_t expiryDate;  // host time
    int32_t strikePrice; // units of 1e-7, -1 for futures
    char optionType[3];
    uint8_t reserved31;
    int32_t buyQty;
    uint8_t reserved36[4];
    double buyValue; // lakhs
    int32_t sellQty;
    uint8_t reserved52[4];
    double sellValue; // lakhs
    int32_t userId;
    int16_t branchId;     // 1 to 999
    int16_t clientPro;    // ProClient
    char accountCode[11]; // up to 10 characters
    char participant[13]; // up to 12 characters
};
static_assert(sizeof(CumNetPosRecord) == 96);
static_assert(offsetof(CumNetPosRecord, expiryDate) == 20);
static_assert(offsetof(CumNetPosRecord, optionType) == 28);
static_assert(offsetof(CumNetPosRecord, buyQty) == 32);
static_assert(offsetof(CumNetPosRecord, buyValue) == 40);
static_assert(offsetof(CumNetPosRecord, sellValue) == 56);
static_assert(offsetof(CumNetPosRecord, userId) == 64);
static_assert(offsetof(CumNetPosRecord, branchId) == 68);
static_assert(offsetof(CumNetPosRecord, accountCode) == 72);
static_assert(offsetof(CumNetPosRecord, participant) == 83);

#pragma pack(pop)

// Answers of the position list reads.
namespace NetPosRead {
inline constexpr int16_t kNone = 9;         // nothing at or after the key
inline constexpr int16_t kAppended = -2;    // one or more records appended
inline constexpr int16_t kLockRefused = 0;  // the lists' refused lock
inline constexpr int16_t kWriteRefused = 1; // WriteNetPosition: nothing stored
} // namespace NetPosRead
