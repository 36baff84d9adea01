#pragma once

// The exercise and position-liquidation record of the individual database (EXPL, 10011): one
// version of one request, as the exercise windows store it from the host's confirmations. The
// number, version flag and type letter find a version (EXPL_NO); the inquiry lists by contract
// with the pro/client code or the account.

#include <cstddef>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)

struct ExPlRecord {
    double explNumber; // the host's request number, a whole number
    int16_t kind;      // latest-version flag: 1 the current version, 0 a superseded one
    char entryMode;    // type letter: 'E' exercise, 'P' position liquidation
    uint8_t zero11;
    int32_t entryTime; // host time the request was entered
    int32_t logTime;   // host log time of the confirmation
    int32_t quantity;
    int32_t token;       // contract token
    int16_t requestType; // status: 1 entered, 2 modified, 3 cancelled
    int16_t marketType;  // 1 normal
    int16_t proClient;   // 1 client, 2 proprietary
    int16_t branchId;
    uint8_t zero36[2];
    int16_t exerciseChoice;  // 1 exercise, 2 do not exercise
    char otherMemberMark[2]; // "CM" entered for another trading member, else "0"
    char participant[12];    // as received, blank-padded
    uint8_t zero54;
    char account[11]; // trailing blanks cut, NUL-terminated
    char memberId[6]; // trading member id, likewise
    char remarks[31]; // likewise
    uint8_t zero103[3];
    int16_t userId;
    uint8_t zero108[4];
};
static_assert(sizeof(ExPlRecord) == 112);
static_assert(offsetof(ExPlRecord, kind) == 8);
static_assert(offsetof(ExPlRecord, entryMode) == 10);
static_assert(offsetof(ExPlRecord, entryTime) == 12);
static_assert(offsetof(ExPlRecord, requestType) == 28);
static_assert(offsetof(ExPlRecord, exerciseChoice) == 38);
static_assert(offsetof(ExPlRecord, otherMemberMark) == 40);
static_assert(offsetof(ExPlRecord, participant) == 42);
static_assert(offsetof(ExPlRecord, account) == 55);
static_assert(offsetof(ExPlRecord, memberId) == 66);
static_assert(offsetof(ExPlRecord, remarks) == 72);
static_assert(offsetof(ExPlRecord, userId) == 106);

// The argument of the writes: the record and the database slot after it.
struct ExPlWriteArgument {
    ExPlRecord record;
    int16_t slot;
    uint8_t filler[2];
};
static_assert(sizeof(ExPlWriteArgument) == 116);
static_assert(offsetof(ExPlWriteArgument, slot) == 112);

// Lookup values of the keys.
struct ExPlNoKey { // EXPL_NO
    double explNumber;
    int16_t kind;
    char entryMode;
    uint8_t filler[5];
};
static_assert(sizeof(ExPlNoKey) == 16);
struct ExPlProCliKey { // EXPL_PROCLI
    int32_t token;
    char entryMode;
    uint8_t filler[3];
};
struct ExPlProKey { // EXPL_PRO
    int32_t token;
    int16_t proClient;
    char entryMode;
    uint8_t filler;
};
struct ExPlAccountKey { // EXPL_ACCNO
    int32_t token;
    char account[11];
    char entryMode;
};

#pragma pack(pop)

// The list operations hand each record to the window listing them, with whether it is the first;
// the answer (non-zero: shown) is reported for the first.
using ExPlRowReceiver = std::function<int(const ExPlRecord& record, bool first)>;
