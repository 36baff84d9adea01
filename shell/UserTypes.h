#pragma once

// User types of the sign-on reply.
enum UserType : short {
    kUserNone = -1, // after a refused logon
    kUserDealer = 0,
    kUserControl0 = 1,
    kUserControl1 = 2,
    kUserInquiry = 3,
    kUserCorpMgr = 4,
    kUserBrMgr = 5,
    kUserAdmin = 6,
};

// Member category that places corporate managers and dealers in a restriction class.
constexpr short kRestrictedMemberCategory = 3;
// Other member categories that commands and their enable rules test.
constexpr short kMemberCategory1 = 1;
constexpr short kMemberCategory2 = 2;
constexpr short kMemberCategory4 = 4;
// Member category that the alternate sign-on reply sends, and what it is stored as.
constexpr short kAltSignOnCategoryWire = 4;
constexpr short kAltSignOnCategoryStored = 2;

// The two markets: index 0 the capital market, 1 currency derivatives.
constexpr int kMarketCM = 0;
constexpr int kMarketCD = 1;
constexpr int kNumMarkets = 2;
