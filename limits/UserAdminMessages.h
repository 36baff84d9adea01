#pragma once

// The host messages with which a manager administers the users of his member: resetting a
// password or a user id, switching a user's trade modification, COL and trade cancellation on or
// off, and unlocking a locked user. Header numbers are in local order while a request is built
// and after a reply arrived; body numbers travel most-significant byte first.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

namespace UserAdminCode {
constexpr int16_t kPasswordUserList = 5135;
constexpr int16_t kPasswordUserListReply = 5136;
constexpr int16_t kUserStatus = 5322;
constexpr int16_t kUserStatusReply = 5323;
constexpr int16_t kResetPassword = 5740;
constexpr int16_t kResetPasswordReply = 5741;
constexpr int16_t kResetUserIdCM = 5723;
constexpr int16_t kResetUserIdCMReply = 5724;
constexpr int16_t kResetUserIdCD = 5584;
constexpr int16_t kResetUserIdCDReply = 5585;
constexpr int16_t kTradeStatus = 5277;
constexpr int16_t kTradeStatusReply = 5278;
constexpr int16_t kTradeChange = 5738;
constexpr int16_t kTradeChangeReply = 5739;
constexpr int16_t kColStatus = 5298;
constexpr int16_t kColStatusReply = 5299;
constexpr int16_t kColChange = 5744;
constexpr int16_t kColChangeReply = 5745;
constexpr int16_t kUnlockUserList = 5116;
constexpr int16_t kUnlockUserListReply = 5117;
constexpr int16_t kUserDetails = 5118;
constexpr int16_t kUserDetailsReply = 5119;
constexpr int16_t kUnlockUser = 5427;
constexpr int16_t kUnlockUserReply = 5428;
} // namespace UserAdminCode

// The highest currency-derivatives user id a reset may name; the capital market's user id is
// 16 bits wide.
constexpr int32_t kHighestCDUserId = 60000;
constexpr int32_t kHighestCMUserId = 32767;

// Bytes 8 and 9 of the trade facility messages: blanks for trade modification, "TX" for trade
// cancellation.
constexpr char kTradeCxlMark[] = "TX";

#pragma pack(push, 1)

// A request or reply naming one user: the user status (5322), the trade facility and COL
// status (5277, 5298), the user details (5118); replies 5724 (16-bit id) and 5585 read only
// their id.
struct UserIdMsg {
    MessageHeader header;
    int32_t userId;
};
static_assert(sizeof(UserIdMsg) == 44);

struct UserStatusReply {
    MessageHeader header;
    int32_t userId;
    char status; // 'I' inactive, 'D' disabled, anything else active
    char notRead[9];
    int32_t echo;
};
static_assert(sizeof(UserStatusReply) == 58);
static_assert(offsetof(UserStatusReply, echo) == 54);

struct ResetPasswordRequest {
    MessageHeader header;
    int32_t userId;
    char status;
    char password[8]; // blank-padded
    char zero;
    int32_t echo;
};
static_assert(sizeof(ResetPasswordRequest) == 58);
static_assert(offsetof(ResetPasswordRequest, password) == 45);

struct ResetUserIdCMRequest {
    MessageHeader header;
    int16_t userId;
    char zero[168];
};
static_assert(sizeof(ResetUserIdCMRequest) == 210);

struct ResetUserIdCDRequest {
    MessageHeader header;
    int32_t userId;
    char zero[170];
};
static_assert(sizeof(ResetUserIdCDRequest) == 214);

// The trade facility and COL status replies (5278, 5299); the change replies (5739, 5745) end
// after the setting.
struct FacilityStatusReply {
    MessageHeader header;
    int32_t userId;
    char setting; // 'Y' (5278, 5739) or '1' (5299, 5745) enabled
    char notRead;
    int32_t echo;
};
static_assert(sizeof(FacilityStatusReply) == 50);
constexpr int kFacilityChangedLength = 45;

struct FacilityChangeRequest {
    MessageHeader header;
    int32_t userId;
    char setting; // 'Y'/'N' (5738), '1'/'0' (5744)
    char zero;
    int32_t echo;
    char modify; // 'M'
    char zero2;
};
static_assert(sizeof(FacilityChangeRequest) == 52);

constexpr int kIpAddressWidth = 18;
constexpr int kSecondaryIpAddresses = 14;

struct UserDetailsReply {
    MessageHeader header;
    int32_t userId;
    char notRead[2];
    char primaryIp[kIpAddressWidth];
    char secondaryIps[kSecondaryIpAddresses][kIpAddressWidth];
    char echo[4]; // kept as received
    char locked;  // 'Y' or 'y' while the user is locked
};
static_assert(sizeof(UserDetailsReply) == 321);
static_assert(offsetof(UserDetailsReply, primaryIp) == 46);
static_assert(offsetof(UserDetailsReply, echo) == 316);

struct UnlockUserRequest {
    MessageHeader header;
    int32_t userId;
    char zero[36];
    char echo[4];
    char memberId[5]; // blank-padded
    char reason[25];  // blank-padded
};
static_assert(sizeof(UnlockUserRequest) == 114);
static_assert(offsetof(UnlockUserRequest, echo) == 80);
static_assert(offsetof(UnlockUserRequest, reason) == 89);

#pragma pack(pop)
