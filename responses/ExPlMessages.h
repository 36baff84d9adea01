#pragma once

// The exercise and position-liquidation ("ExPl") messages as they travel: the 160-byte request
// and answer layout (entry 4000, modification 4005, cancellation 4008 and the host's 4001, 4002,
// 4006, 4007, 4009, 4010), the two inquiries (outstanding requests 1784, activity log 1782) and
// their replies (1785, 1783). Header numbers are in local order between the link's conversions;
// body numbers are most-significant byte first (FromWire/ToWire); texts are blank-padded without
// a NUL. BuildExPlSlipRecord turns a stored request back into the answer layout for the slip
// printer.

#include "localdb/ExPlRecords.h"
#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

// The reason field of an accepted answer: who acted.
namespace ExPlActor {
inline constexpr int16_t kExchange = 1;
inline constexpr int16_t kClearingMember = 2;
} // namespace ExPlActor

// The reason field of a refusal: the item it names.
namespace ExPlItem {
inline constexpr int16_t kExercise = 2;
inline constexpr int16_t kPosLiq = 3;
inline constexpr int16_t kSecurity = 5;
inline constexpr int16_t kBroker = 6;
inline constexpr int16_t kExerciseToo = 30; // read as exercise by the message-area texts
} // namespace ExPlItem

inline constexpr int16_t kExPlExercise = 1; // ExPl kind
inline constexpr int16_t kExPlPosLiq = 2;
inline constexpr int16_t kExPlClient = 1; // pro/client
inline constexpr int16_t kExPlPro = 2;
inline constexpr int kExPlRowsPerReply = 5;

#pragma pack(push, 1)

struct ExPlRequest {
    MessageHeader header; // bytes 8-9: the symbol's first two characters
    int16_t reason;       // 0 in a request; who acted or which item failed in an answer
    int32_t token;
    char instrument[6];
    char symbol[10];
    int32_t expiry;     // host time of the expiry date at 14:30
    int32_t strike;     // units of 1e-7; -1 when the contract has none
    char optionType[2]; // "XX" when the contract has no strike
    int16_t caLevel;
    int16_t explKind;   // 1 exercise, 2 position liquidation
    double explNumber;  // 0 in an entry
    int16_t marketType; // 1 normal
    char account[10];
    int32_t quantity;
    int16_t proClient;      // 1 client, 2 proprietary
    int16_t exerciseChoice; // 1 exercise, 2 do not exercise
    int32_t entryTime;      // 0 in an entry
    int16_t branchId;
    int16_t userId;
    char tradingMember[5];
    char remarks[30];
    char participant[12];
    uint8_t zero159;
};
static_assert(sizeof(ExPlRequest) == 160);
static_assert(offsetof(ExPlRequest, reason) == 40);
static_assert(offsetof(ExPlRequest, token) == 42);
static_assert(offsetof(ExPlRequest, instrument) == 46);
static_assert(offsetof(ExPlRequest, symbol) == 52);
static_assert(offsetof(ExPlRequest, expiry) == 62);
static_assert(offsetof(ExPlRequest, strike) == 66);
static_assert(offsetof(ExPlRequest, optionType) == 70);
static_assert(offsetof(ExPlRequest, caLevel) == 72);
static_assert(offsetof(ExPlRequest, explKind) == 74);
static_assert(offsetof(ExPlRequest, explNumber) == 76);
static_assert(offsetof(ExPlRequest, marketType) == 84);
static_assert(offsetof(ExPlRequest, account) == 86);
static_assert(offsetof(ExPlRequest, quantity) == 96);
static_assert(offsetof(ExPlRequest, proClient) == 100);
static_assert(offsetof(ExPlRequest, exerciseChoice) == 102);
static_assert(offsetof(ExPlRequest, entryTime) == 104);
static_assert(offsetof(ExPlRequest, branchId) == 108);
static_assert(offsetof(ExPlRequest, userId) == 110);
static_assert(offsetof(ExPlRequest, tradingMember) == 112);
static_assert(offsetof(ExPlRequest, remarks) == 117);
static_assert(offsetof(ExPlRequest, participant) == 147);

// The outstanding requests of one contract, or one request by number (1784).
struct ExPlOutstandingInquiry {
    MessageHeader header;
    int32_t token; // 0 when the inquiry is by number
    char instrument[6];
    char symbol[10];
    int32_t expiry;
    int32_t strike;
    char optionType[2];
    int16_t caLevel;
    double explNumber;
    int16_t explKind;
    int16_t marketType;
    char clearingMember[5];
    char tradingMember[5];
    int16_t branchId;
    int32_t userId;
    char account[10];
    int16_t partySelection;
    char pageDirection;
    char blank113;
    int32_t pageKey; // entry time of the row the page starts after or before
};
static_assert(sizeof(ExPlOutstandingInquiry) == 118);
static_assert(offsetof(ExPlOutstandingInquiry, explNumber) == 72);
static_assert(offsetof(ExPlOutstandingInquiry, clearingMember) == 84);
static_assert(offsetof(ExPlOutstandingInquiry, userId) == 96);
static_assert(offsetof(ExPlOutstandingInquiry, partySelection) == 110);
static_assert(offsetof(ExPlOutstandingInquiry, pageKey) == 114);

// The activity log of one contract (1782).
struct ExPlActivityInquiry {
    MessageHeader header;
    int32_t token;
    int16_t explKind;
    int16_t marketType;
    char clearingMember[5];
    char tradingMember[5];
    int16_t branchId;
    int32_t userId;
    char account[10];
    int16_t partySelection;
    char pageDirection;
    char blank77;
    int32_t pageKey;
};
static_assert(sizeof(ExPlActivityInquiry) == 82);
static_assert(offsetof(ExPlActivityInquiry, clearingMember) == 48);
static_assert(offsetof(ExPlActivityInquiry, partySelection) == 74);
static_assert(offsetof(ExPlActivityInquiry, pageKey) == 78);

struct ExPlOutstandingRow {
    int32_t userId;
    int16_t branchId;
    int16_t unused6;
    char brokerId[5];
    char account[10];
    char unread23;
    int16_t proClient;
    double explNumber;
    int16_t exerciseChoice;
    int32_t quantity;
    int32_t entryTime; // the page key
    char requestText[30];
    char participant[12];
};
static_assert(sizeof(ExPlOutstandingRow) == 86);
static_assert(offsetof(ExPlOutstandingRow, explNumber) == 26);
static_assert(offsetof(ExPlOutstandingRow, entryTime) == 40);
static_assert(offsetof(ExPlOutstandingRow, participant) == 74);

// The reply to 1784 (1785), 522 bytes.
struct ExPlOutstandingReply {
    MessageHeader header;
    int32_t token;
    char instrument[6];
    char symbol[10];
    int32_t expiry;
    int32_t strike;
    char optionType[2];
    uint8_t unread70[2];
    int16_t caLevel;
    char tradingMember[5];
    char unread79;
    int16_t rowCount; // 0 to 5
    int16_t explKind; // 1 exercise, otherwise position liquidation
    ExPlOutstandingRow rows[kExPlRowsPerReply];
    double totalQuantity;
};
static_assert(sizeof(ExPlOutstandingReply) == 522);
static_assert(offsetof(ExPlOutstandingReply, rowCount) == 80);
static_assert(offsetof(ExPlOutstandingReply, rows) == 84);
static_assert(offsetof(ExPlOutstandingReply, totalQuantity) == 514);

struct ExPlActivityRow {
    int32_t userId;
    int16_t unused4;
    double explNumber;
    int16_t exerciseChoice;
    int32_t quantity;
    int16_t activityStatus; // 1 entered, 2 modified, 3 and 4 cancelled
    int16_t proClient;
    char account[10];
    char participant[12];
    char brokerId[5];
    char unread51;
    int32_t entryTime;   // the page key
    uint8_t versionByte; // bit 7: the first version of the request
    uint8_t unread57;
};
static_assert(sizeof(ExPlActivityRow) == 58);
static_assert(offsetof(ExPlActivityRow, activityStatus) == 20);
static_assert(offsetof(ExPlActivityRow, brokerId) == 46);
static_assert(offsetof(ExPlActivityRow, entryTime) == 52);
static_assert(offsetof(ExPlActivityRow, versionByte) == 56);

// The reply to 1782 (1783), 346 bytes.
struct ExPlActivityReply {
    MessageHeader header;
    int32_t token;
    int16_t unused44;
    char tradingMember[5];
    char unread51;
    int16_t rowCount;
    int16_t explKind;
    ExPlActivityRow rows[kExPlRowsPerReply];
};
static_assert(sizeof(ExPlActivityReply) == 346);
static_assert(offsetof(ExPlActivityReply, rowCount) == 52);
static_assert(offsetof(ExPlActivityReply, rows) == 56);

#pragma pack(pop)

// The answer layout of a stored request, for the slip printer: the code by the stored status
// (1 4002, 2 4007, 3 4010, else 0), the contract of the stored token (empty when it is not in
// the security file; expiry and strike in wire order), the rest in local order. The output is
// zero-filled first.
void BuildExPlSlipRecord(const ExPlRecord& stored, ExPlRequest* out);
