#pragma once

// The host messages of the order value limits (users and branches) and of the collateral
// limits: their transaction codes and layouts. Header numbers are in local order while a
// request is built and after a reply arrived; body numbers travel most-significant byte first.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

namespace LimitCode {
constexpr int16_t kBranchList = 5122;
constexpr int16_t kBranchListReply = 5123;
constexpr int16_t kBranchView = 5124;
constexpr int16_t kBranchViewReply = 5125;
constexpr int16_t kUserList = 5126;
constexpr int16_t kUserListReply = 5127;
constexpr int16_t kUserView = 5128;
constexpr int16_t kUserViewReply = 5129;
constexpr int16_t kBranchModify = 5716;
constexpr int16_t kBranchModifyReply = 5717;
constexpr int16_t kUserModifyReplyToo = 5720;
constexpr int16_t kUserModify = 5730;
constexpr int16_t kUserModifyReply = 5731;
constexpr int16_t kCollateralList = 5302;
constexpr int16_t kCollateralListReply = 5303;
constexpr int16_t kCollateralView = 5304;
constexpr int16_t kCollateralViewReply = 5305;
constexpr int16_t kCollateralModify = 5718;
constexpr int16_t kCollateralModifyReply = 5719;
constexpr int16_t kCollateralAll = 5318;
constexpr int16_t kCollateralAllReply = 5319;
constexpr int16_t kOrderLimits = 5133;
constexpr int16_t kOrderLimitsReply = 5134;
constexpr int16_t kSpreadLimits = 5254;
constexpr int16_t kSpreadLimitsReply = 5255;
constexpr int16_t kOwnOrderLimitsSet = 5721; // the capital market's user, his own limits
constexpr int16_t kOwnOrderLimitsSetReply = 5722;
constexpr int16_t kOrderLimitsSet = 5732;
constexpr int16_t kOrderLimitsSetReply = 5733;
constexpr int16_t kSpreadLimitsSet = 5771;
constexpr int16_t kSpreadLimitsSetReply = 5772;
} // namespace LimitCode

// Value limits travel as doubles of 10^-7 rupee: one lakh is 10^12 on the wire; collateral
// limits are lakhs x 10^7. -1.0 is unlimited.
constexpr double kLakhUnits = 1e12;
constexpr double kCollateralLakhUnits = 1e7;
// The same as decimals of a lakh, for reading typed figures into units.
constexpr int kLakhDecimals = 12;
constexpr int kCollateralLakhDecimals = 7;
constexpr double kUnlimitedAmount = -1.0;
// A collateral used limit that does not apply.
constexpr double kCollateralNotApplicable = -10.0;

// Where the host's rejection text lies in every reply of these pages, and its width.
constexpr int kLimitErrorTextAt = 54;
constexpr int kLimitErrorTextWidth = 128;

// The most users and branches a list reply may name.
constexpr int kMaxLimitUsers = 100;
constexpr int kMaxLimitBranches = 99;
constexpr int kMaxCollateralCodes = 80;

#pragma pack(push, 1)

// A user's order (or spread order) quantity and value limits; a request of the limits ends
// after the user id, the capital market's own-limits request has two more zero bytes. Replies
// take the same layout; a rejected 5722 carries its text from offset 52.
struct UserOrderLimitMsg {
    MessageHeader header;
    char memberId[5];
    char zero;
    int32_t userId;
    double quantity; // -1.0 unlimited
    double value;    // lakhs x 10^12 (currency derivatives) or 10^7 (capital market)
    char zero2[2];
};
static_assert(sizeof(UserOrderLimitMsg) == 68);
static_assert(offsetof(UserOrderLimitMsg, userId) == 46 &&
              offsetof(UserOrderLimitMsg, quantity) == 50 &&
              offsetof(UserOrderLimitMsg, value) == 58);
constexpr int kOrderLimitsAskLength = 50;
constexpr int kOrderLimitsLength = 66;
constexpr int kOwnOrderLimitsLength = 68;
constexpr int kOwnLimitsErrorTextAt = 52;

struct UserListRequest {
    MessageHeader header;
    char memberId[5];
    char zero;
    int16_t branchId;
};
static_assert(sizeof(UserListRequest) == 48);
static_assert(offsetof(UserListRequest, branchId) == 46);

// The head of a user or branch list reply; the ids follow from offset 48.
struct LimitListReplyHead {
    MessageHeader header;
    int16_t count;
    char notRead[6];
};
static_assert(sizeof(LimitListReplyHead) == 48);

// Amounts of a user record, in record order.
enum UserAmount : int {
    kBranchSetFutBuy,
    kBranchSetFutSell,
    kBranchUsedFutBuy,
    kBranchUsedFutSell,
    kUserSetFutBuy,
    kUserSetFutSell,
    kUserUsedFutBuy,
    kUserUsedFutSell,
    kBranchSetOptBuy,
    kBranchSetOptSell,
    kBranchUsedOptBuy,
    kBranchUsedOptSell,
    kUserSetOptBuy,
    kUserSetOptSell,
    kUserUsedOptBuy,
    kUserUsedOptSell,
    kUserAmounts
};

struct UserLimitRecord {
    MessageHeader header;
    char memberId[5];
    char zero1;
    int16_t branchId;
    char userName[25];
    char zero2;
    int32_t userId;
    char zero3[2];
    double amounts[kUserAmounts];
};
static_assert(sizeof(UserLimitRecord) == 208);
static_assert(offsetof(UserLimitRecord, userName) == 48);
static_assert(offsetof(UserLimitRecord, userId) == 74);
static_assert(offsetof(UserLimitRecord, amounts) == 80);

struct BranchListRequest {
    MessageHeader header;
    char memberId[5];
    char zero;
};
static_assert(sizeof(BranchListRequest) == 46);

// Amounts of a branch record, in record order.
enum BranchAmount : int {
    kSetFutBuy,
    kSetFutSell,
    kUsedFutBuy,
    kUsedFutSell,
    kSetOptBuy,
    kSetOptSell,
    kUsedOptBuy,
    kUsedOptSell,
    kBranchAmounts
};

struct BranchLimitRecord {
    MessageHeader header;
    char memberId[5];
    char branchName[25];
    int16_t branchId;
    double amounts[kBranchAmounts];
};
static_assert(sizeof(BranchLimitRecord) == 136);
static_assert(offsetof(BranchLimitRecord, branchId) == 70);
static_assert(offsetof(BranchLimitRecord, amounts) == 72);

struct CollateralListRequest {
    MessageHeader header;
    char memberId[5];
    char zero;
};
static_assert(sizeof(CollateralListRequest) == 46);

// The head of a collateral code list; the 12-character codes follow from offset 49.
struct CollateralListReplyHead {
    MessageHeader header;
    char notRead1[2];
    int16_t count;
    char notRead2[5];
};
static_assert(sizeof(CollateralListReplyHead) == 49);
constexpr int kCollateralCodeWidth = 12;

struct CollateralLimitMsg {
    MessageHeader header;
    char memberId[5];
    char code[13];
    double setLimit;
    double usedLimit;
    char name[32];
    int32_t zero;
    int32_t userId;
    char type[2];
};
static_assert(sizeof(CollateralLimitMsg) == 116);
static_assert(offsetof(CollateralLimitMsg, setLimit) == 58);
static_assert(offsetof(CollateralLimitMsg, name) == 74);
static_assert(offsetof(CollateralLimitMsg, userId) == 110);
static_assert(offsetof(CollateralLimitMsg, type) == 114);

struct CollateralViewRequest {
    MessageHeader header;
    char zero[374];
};
static_assert(sizeof(CollateralViewRequest) == 414);

// One record of a collateral view reply packet, 74 bytes from offset 44 + 74 i.
struct CollateralViewRecord {
    double setLimit;
    char notUsed1[21];
    char code[12];
    char name[25];
    char notUsed2[8];
};
static_assert(sizeof(CollateralViewRecord) == 74);
static_assert(offsetof(CollateralViewRecord, code) == 29);
static_assert(offsetof(CollateralViewRecord, name) == 41);

struct CollateralViewReplyHead {
    MessageHeader header;
    char last; // 'F' in the last packet
    char notRead;
    int16_t count;
};
static_assert(sizeof(CollateralViewReplyHead) == 44);

#pragma pack(pop)

// One good row of a limit upload file.
struct LimitUploadRow {
    char memberId[6];
    int32_t branchId;
    int32_t userId;    // user rows only
    double amounts[4]; // futures buy, futures sell, options buy, options sell
};
