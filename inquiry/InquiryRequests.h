#pragma once

// The requests the inquiry tasks send to the host: market by price (1020), market by order
// (1010), market inquiry (1000), spread market by price (1022) and spread outstanding orders
// (1240, with the entries of its reply 1241). The header is in local order
// (the link puts it into wire order as it sends); the body numbers are in wire order, most
// significant byte first.

#include "protocol/MessageHeader.h"
#include "services/ContractCriteria.h"
#include "services/MboRecords.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct MbpRequest {
    MessageHeader header; // bytes 8 and 9: the first two characters of the symbol
    int32_t token;
    int16_t bookType;
    int16_t auctionNumber;
};
static_assert(sizeof(MbpRequest) == 48);

struct MktInqRequest {
    MessageHeader header; // bytes 8 and 9: the first two characters of the symbol
    int32_t token;
    int16_t bookType; // of the criteria's market-type letter
};
static_assert(sizeof(MktInqRequest) == 46);

// One leg of a spread market-by-price request; texts blank-padded without a NUL.
struct SpreadMbpRequestLeg {
    int32_t token;
    char instrument[6];
    char symbol[10];
    int32_t expiry;     // host time of the expiry date at 14:30
    int32_t strike;     // units of 1e-7, -1 for none
    char optionType[2]; // "XX" for none
    int16_t zero;
    char xx[2]; // "XX"
};
static_assert(sizeof(SpreadMbpRequestLeg) == 34);

struct SpreadMbpRequest {
    MessageHeader header;
    int32_t userId;
    SpreadMbpRequestLeg legs[2];
};
static_assert(sizeof(SpreadMbpRequest) == 112);

// The spread outstanding orders of two legs, for a member, branch, user and account.
struct SpreadOrdersInquiryRequest {
    MessageHeader header;
    int16_t userType; // of the currency-derivatives session
    int16_t zero42;
    int32_t legTokens[2]; // -1 for a leg not found locally
    int16_t zero52;
    char memberId[5]; // blank-padded
    uint8_t zero59;
    int16_t branch;
    int32_t userId;
    int16_t accountNumber; // the account text read as an integer
    char account[10];      // as sent (the member id for "PRO"), blank-padded
};
static_assert(sizeof(SpreadOrdersInquiryRequest) == 78);
static_assert(offsetof(SpreadOrdersInquiryRequest, legTokens) == 44);
static_assert(offsetof(SpreadOrdersInquiryRequest, memberId) == 54);
static_assert(offsetof(SpreadOrdersInquiryRequest, branch) == 60);
static_assert(offsetof(SpreadOrdersInquiryRequest, accountNumber) == 66);

// One spread order of the reply 1241; numbers in wire order.
struct SpreadOrdersReplyEntry {
    int32_t userId;
    int16_t side; // 1 buy, 2 sell
    char leg1OpenClose;
    char leg2OpenClose;
    uint8_t unused8[2];
    double orderNumber;
    int32_t priceDifference; // buy entries negated
    int32_t quantity;
    char account[10];
    char memberId[12];
};
static_assert(sizeof(SpreadOrdersReplyEntry) == 48);
static_assert(offsetof(SpreadOrdersReplyEntry, orderNumber) == 10);
static_assert(offsetof(SpreadOrdersReplyEntry, account) == 26);

#pragma pack(pop)

// Where the reply 1241 keeps its parts: the packet's entry count and last-packet flag, the
// entries, and a refusal's text.
namespace SpreadOrdersReply {
inline constexpr int kCountAt = 48;
inline constexpr int kLastPacketAt = 50;
inline constexpr int kEntriesAt = 52;
inline constexpr int kErrorTextAt = 54;
inline constexpr int kErrorTextLength = 128;
} // namespace SpreadOrdersReply

namespace InquiryRequests {

// A strike text as units of 1e-7, converted exactly ("2.01" is 20100000); "-1" stays -1. False
// for a text that is no such number.
bool StrikeUnits(const char (&text)[12], int32_t* strike);

// The book type code of a book-type text: "Regular Lot" 1, "Special Terms" 2, "Odd Lot" 5,
// "Retail Debt" 6, "Auction" 7; any other text 0.
int16_t BookTypeCode(const char* text);
// The 1020 request to send for a request key and its criteria's symbol.
MbpRequest MarketByPrice(const MbpRequest& key, const ContractCriteria& criteria);
// The 1010 request (market by order) of a request key and its criteria's symbol.
MboRequest MarketByOrder(const MbpRequest& key, const ContractCriteria& criteria);
// The 1000 request of a criteria.
MktInqRequest MarketInquiry(const ContractCriteria& criteria);
// The 1022 request of two legs for a user; false when a leg's strike text is no number of the
// price's range (nothing can be sent then).
bool SpreadMarketByPrice(const ContractCriteria legs[2], int32_t userId, SpreadMbpRequest* out);
// The contract token of a leg as the local database knows it (corporate-action level 99); -1
// when it has no such contract or the strike is no number.
int32_t LegToken(const ContractCriteria& leg);

} // namespace InquiryRequests
