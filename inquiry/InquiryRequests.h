#pragma once

// The requests the inquiry tasks send to the host: market by price (1020), market by order
// (1010), market inquiry (1000) and spread market by price (1022). The header is in local order
// (the link puts it into wire order as it sends); the body numbers are in wire order, most
// significant byte first.

#include "protocol/MessageHeader.h"
#include "services/ContractCriteria.h"
#include "services/MboRecords.h"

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

#pragma pack(pop)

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

} // namespace InquiryRequests
