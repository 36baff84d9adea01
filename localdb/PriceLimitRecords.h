#pragma once

// Order price limits of the individual database of market 1: the user's settings per instrument
// and side (USER_PRICE_LIMIT, 10016) and the buy and sell ranges derived from them for every
// contract of a limited instrument (ORDER_ENTRY_LIMIT, 10015). Prices are in units of 1e-7, a
// percentage too (percent x 1e7); texts are NUL-terminated within their width.

#include <cstddef>
#include <cstdint>

namespace PriceLimitSide {
inline constexpr char kBoth = 'O';
inline constexpr char kBuy = 'B';
inline constexpr char kSell = 'S';
} // namespace PriceLimitSide

namespace PriceLimitMode {
inline constexpr char kAbsolute = 'Y';   // minimum and maximum are prices
inline constexpr char kPercentage = 'N'; // percentages below and above the base price
} // namespace PriceLimitMode

inline constexpr char kLastSet = 'Y';
inline constexpr char kNotLastSet = 'N';

#pragma pack(push, 1)

struct UserPriceLimit {
    char instrumentName[7]; // trailing blanks removed
    char side;              // PriceLimitSide
    char mode;              // PriceLimitMode
    uint8_t reserved9[3];
    int32_t minimum;
    int32_t maximum;
    int16_t checkFlag; // 1 order entry checks the instrument's limits
    char lastSet;      // kLastSet on the one record the last successful Set wrote
    uint8_t reserved23;
};
static_assert(sizeof(UserPriceLimit) == 24);
static_assert(offsetof(UserPriceLimit, minimum) == 12);
static_assert(offsetof(UserPriceLimit, checkFlag) == 20);
static_assert(offsetof(UserPriceLimit, lastSet) == 22);

// Lookup value of USER_PRICE_LIMIT_SIDE: the name NUL-filled in 7 bytes, the side letter at 7.
struct PriceLimitSideKey {
    char instrumentName[7];
    char side;
};
static_assert(sizeof(PriceLimitSideKey) == 8);

struct OrderEntryLimit {
    char instrumentName[7];
    char symbol[11];
    uint8_t reserved18[2];
    int32_t zero20;
    int32_t expiry;
    int32_t strikePrice;
    char optionType[3];
    uint8_t reserved35;
    int32_t basePrice; // the contract's base price when the record was last derived
    int32_t buyMinimum;
    int32_t buyMaximum;
    int32_t sellMinimum;
    int32_t sellMaximum;
    int16_t checkFlag; // 1 order entry checks this contract
    uint8_t reserved58[2];
};
static_assert(sizeof(OrderEntryLimit) == 60);
static_assert(offsetof(OrderEntryLimit, expiry) == 24);
static_assert(offsetof(OrderEntryLimit, optionType) == 32);
static_assert(offsetof(OrderEntryLimit, basePrice) == 36);
static_assert(offsetof(OrderEntryLimit, buyMinimum) == 40);
static_assert(offsetof(OrderEntryLimit, checkFlag) == 56);

// Lookup value of ORDER_ENTRY_LIMIT_CONTRACT; filler bytes zero.
struct OrderEntryLimitKey {
    char instrumentName[7];
    char symbol[11];
    uint8_t filler18[2];
    int32_t expiry;
    int32_t strikePrice;
    char optionType[3];
    uint8_t filler31;
};
static_assert(sizeof(OrderEntryLimitKey) == 32);
static_assert(offsetof(OrderEntryLimitKey, expiry) == 20);
static_assert(offsetof(OrderEntryLimitKey, optionType) == 28);

// A contract's limit record, its contract named as the key names it; everything else zero.
OrderEntryLimit LimitRecordOf(const OrderEntryLimitKey& key);

// The common database's one-record mark (FILE_REINIT_MARK, 10015 there) that the market's
// daily files were re-initialised once.
struct FileReinitMark {
    int16_t mark; // 1 once done
    uint8_t reserved2[10];
};
static_assert(sizeof(FileReinitMark) == 12);

#pragma pack(pop)

// Where the contract-information message (7305, numbers already in local byte order) carries
// what the derivation reads; offsets within the message, header included.
namespace ContractInfoMessage {
inline constexpr int kInstrumentName = 44; // 6 characters
inline constexpr int kSymbol = 50;         // 10 characters
inline constexpr int kExpiry = 62;
inline constexpr int kStrikePrice = 66;
inline constexpr int kOptionType = 70; // 2 characters
inline constexpr int kTickSize = 146;
inline constexpr int kPriceRangeLow = 192;
inline constexpr int kPriceRangeHigh = 196;
inline constexpr int kBasePrice = 294;
inline constexpr int kSize = kBasePrice + 4; // the shortest message that holds them all
} // namespace ContractInfoMessage

// Results of UpdateOrderPriceLimit.
namespace PriceLimitResult {
inline constexpr int16_t kSet = 0;
inline constexpr int16_t kZeroValue = 1;       // the minimum or the maximum is 0
inline constexpr int16_t kPercentTooLarge = 2; // a percentage of 100 or more
inline constexpr int16_t kOutsideExchange = 3; // outside every contract's price range
inline constexpr int16_t kNotStored = 4;       // a lock was refused or a write failed
} // namespace PriceLimitResult
