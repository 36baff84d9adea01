#pragma once

// The requests of the logon exchange as they are posted to the interactive network window: the
// header in local byte order (the link converts it on sending), the body numbers already most
// significant byte first, texts blank-padded.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// 2300 sign-on; 2310 dealer sign-on and 1870 report sign-on use the same layout with fewer fields.
struct SignOnRequest {
    MessageHeader header;
    uint8_t userId[4];
    char password[8];
    char newPassword[8];
    char blanks60[26];
    uint8_t zero86[4];
    char memberId[5];
    uint8_t zero95[3];
    uint8_t version[4];
    uint8_t zero102[5];
    char blanks107[51];
    uint8_t zero158[2];
    uint8_t zero160[8];
    char address[14];
    uint8_t zero182[7];
    char blanks189[25];
};
static_assert(sizeof(SignOnRequest) == 214);
static_assert(offsetof(SignOnRequest, userId) == 40);
static_assert(offsetof(SignOnRequest, password) == 44);
static_assert(offsetof(SignOnRequest, newPassword) == 52);
static_assert(offsetof(SignOnRequest, zero86) == 86);
static_assert(offsetof(SignOnRequest, memberId) == 90);
static_assert(offsetof(SignOnRequest, version) == 98);
static_assert(offsetof(SignOnRequest, blanks107) == 107);
static_assert(offsetof(SignOnRequest, address) == 168);
static_assert(offsetof(SignOnRequest, blanks189) == 189);

// 1600 system information: blank-filled, with the numbers below zero or set.
struct SystemInfoRequest {
    MessageHeader header; // the address check in the log-time field
    uint8_t zero40[4];
    char blanks44[42];
    uint8_t zero86[4];
    char blanks90[6];
    uint8_t zero96[2];
    uint8_t version[4];
    uint8_t zero102[4];
    char blanks106[52];
    uint8_t zero158[2];
    uint8_t zero160[8];
    char blanks168[16];
    uint8_t zero184[2];
    uint8_t zero186[2];
    char blanks188[26];
    uint8_t portfolioTime[4];
};
static_assert(sizeof(SystemInfoRequest) == 218);
static_assert(offsetof(SystemInfoRequest, zero86) == 86);
static_assert(offsetof(SystemInfoRequest, zero96) == 96);
static_assert(offsetof(SystemInfoRequest, version) == 98);
static_assert(offsetof(SystemInfoRequest, zero158) == 158);
static_assert(offsetof(SystemInfoRequest, zero184) == 184);
static_assert(offsetof(SystemInfoRequest, portfolioTime) == 214);

// 7300 local-database update: the newest times held, the batch mark and the session's words.
struct DbUpdateRequest {
    MessageHeader header;
    uint8_t securityTime[4];
    uint8_t participantTime[4];
    uint8_t instrumentTime[4];
    uint8_t assetTime[4];
    char newBatch; // 'G' a new batch date, else 'N'
    uint8_t zero57;
    uint8_t marketStatus[4][2];
    uint8_t statusWords[8][2];
};
static_assert(sizeof(DbUpdateRequest) == 82);
static_assert(offsetof(DbUpdateRequest, newBatch) == 56);
static_assert(offsetof(DbUpdateRequest, marketStatus) == 58);
static_assert(offsetof(DbUpdateRequest, statusWords) == 66);

// 5133 user information.
struct UserInfoRequest {
    MessageHeader header;
    char memberId[5];
    uint8_t zero45;
    uint8_t userId[4];
};
static_assert(sizeof(UserInfoRequest) == 50);
static_assert(offsetof(UserInfoRequest, userId) == 46);

// 5326 id list.
struct IdListRequest {
    MessageHeader header;
    uint8_t userId[4];
    uint8_t zero44[6];
};
static_assert(sizeof(IdListRequest) == 50);

#pragma pack(pop)
