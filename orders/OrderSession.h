#pragma once

// What order entry reads of a market's session record and of the instrument table, by name.
// The session fields come from the host's sign-on and system information replies.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace OrderSession {

// Where the system information reply's nine trading parameters (kept in the session in reply
// order) hold the values order entry reads: the market word every order carries, the three
// auction values, the two auction times in seconds and the good-till word (0: no good-till
// durations). The ninth is the idle time-out.
inline constexpr int kMarketWordParam = 0;
inline constexpr int kFirstAuctionValueParam = 1;
inline constexpr int kFirstAuctionTimeParam = 4;
inline constexpr int kGoodTillParam = 6;
inline constexpr int kAuctionValues = 3;
inline constexpr int kAuctionTimes = 2;

bool IsLoggedOn(int market);
// The trading member id the user logged on with (also the member's participant code).
QByteArray MemberId(int market);
// The default lot size of the system information reply (its first 32-bit limit).
std::int32_t DefaultLot(int market);
// 1 when the open/close field may be edited (bit 0x20 of the reply's flag byte).
int OpenCloseFlag(int market);
int GoodTillWord(int market);
int AuctionValue(int market, int i);
int AuctionTime(int market, int i);
short UserType(int market);
short BranchId(int market);
std::int32_t UserId(int market);

// The id of an instrument in the local database; -1 when it holds none of that name.
std::int16_t InstrumentId(QByteArrayView name);

// --- what the order checks read ---
// The markets a member may be eligible for, in the order of the sign-on reply's four
// permission bits.
enum Eligibility : int { kNormalMarket, kOddLotMarket, kRetailDebtMarket, kAuctionMarket };
// 1 or 2 when a control user signed on for a dealer, else 0.
short LogonKind(int market);
// The member's status letter ('A', 'C' and 'V' may trade).
char MemberStatus(int market);
// Not 0 when the member may trade in that market.
int MarketEligibility(int market, int which);
// The status of the normal market (4: postclose) and of the auction market (1: open).
short NormalMarketStatus(int market);
short AuctionMarketStatus(int market);
short OddLotMarketStatus(int market); // 1: open
std::int32_t DefaultTick(int market);
char SpecialTermsEligibility(int market);
short MaxGoodTillDays(int market);
short DisclosedPercent(int market);
double MarketPriceProtection(int market);
// Not 0 while debarred clients may exist.
int DebarredClients();

} // namespace OrderSession
