#pragma once

// The client master of the common database (CLIENT, 10016) and its debarred twin
// (DEBARRED_CLIENT, 10019), laid out alike, with the lookup values of their keys; the symbol-wise
// order quantity limits of the individual database (SUOQL_LIMIT, 10019; SUOQL_TIME, 10020).
// Texts are NUL-terminated within their width.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ClientRecord {
    char accountNumber[11];
    char clientName[26];
    char participantId[13];
    char memberId[6]; // the trading member of the session that added the client
    int32_t userId;   // the user of that session
    char pan[16];     // the client's permanent account number
};
static_assert(sizeof(ClientRecord) == 76);
static_assert(offsetof(ClientRecord, participantId) == 37);
static_assert(offsetof(ClientRecord, memberId) == 50);
static_assert(offsetof(ClientRecord, userId) == 56);
static_assert(offsetof(ClientRecord, pan) == 60);

// Lookup value of CLIENT_ACC_NAME / DEBARRED_CLIENT_ACC_NAME.
struct ClientSearchKey {
    char accountNumber[11];
    char clientName[26];
    char memberId[6];
};
static_assert(sizeof(ClientSearchKey) == 43);

// Lookup value of CLIENT_ACC_MEMBER / DEBARRED_CLIENT_ACC_MEMBER: the identity of a client.
struct ClientKey {
    char accountNumber[11];
    char memberId[6];
};
static_assert(sizeof(ClientKey) == 17);

struct SuoqlLimitRecord {
    char symbol[11]; // trailing blanks removed
    uint8_t reserved11;
    int32_t firstLimit;
    int32_t firstUsedQuantity; // never below 0
    int32_t secondLimit;
    int32_t secondUsedQuantity; // never below 0
};
static_assert(sizeof(SuoqlLimitRecord) == 28);

// Lookup value of SUOQL_LIMIT_SYMBOL: the symbol and its NUL, zero-filled.
struct SuoqlSymbol {
    char text[12];
};
static_assert(sizeof(SuoqlSymbol) == 12);

// The time stamps of the last SUOQL data received.
struct SuoqlTimeRecord {
    int32_t first;
    int32_t second;
};
static_assert(sizeof(SuoqlTimeRecord) == 8);

// One entry of the SUOQL download message.
struct SuoqlDownloadEntry {
    char symbol[10]; // blank-padded
    int32_t firstLimit;
    int32_t firstUsedQuantity;
    int32_t secondLimit;
    int32_t secondUsedQuantity;
    char deleteFlag; // 'Y' deletes the symbol's record
    uint8_t reserved27;
};
static_assert(sizeof(SuoqlDownloadEntry) == 28);
static_assert(offsetof(SuoqlDownloadEntry, deleteFlag) == 26);

#pragma pack(pop)

// Where the SUOQL messages carry their fields (offsets within the message, header included;
// numbers already in local byte order).
namespace SuoqlMessage {
inline constexpr int kDownloadTimes = 44; // two int32
inline constexpr int kDownloadCount = 52; // int16
inline constexpr int kDownloadEntries = 64;
inline constexpr int kResponseDeleteFlag = 79; // "Y" deletes
inline constexpr int kResponseTimes = 80;      // two int32
} // namespace SuoqlMessage
