#pragma once

// One order as an order window enters it (or as the fetch of a stored order gives it back),
// 384 bytes. Texts are NUL-terminated within their width.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct OrderEntryRecord {
    int16_t operation; // 3 modification, 4 cancellation, else a new order
    char instrument[7];
    char symbol[11];
    char series[3];
    char expiry[12]; // DDMMMYYYY
    char strike[12]; // "-1" for futures
    char optionType[3];
    int16_t level;
    int32_t token;
    char quantity[10];
    char secondQuantity[10];
    char price[12]; // or "MARKET"
    char account[22];
    char counterParty[6];
    char disclosedQuantity[10];
    char minimumFill[10];
    char triggerPrice[12];
    char goodTillDate[12];
    char goodTillDays[3];
    char participant[13];
    char remarks[26];
    uint8_t unused202[12];
    char priceKind; // 'L' limit, 'M' market, 'A' at the open
    uint8_t unused215;
    int16_t side;        // 1 buy, 2 sell
    int16_t bookType;    // 1 RL, 2 ST, 3 SL, 4 NT, 5 OL, 6 RD, 7 AU, 10 MT
    int16_t accountKind; // 1 PRO, 2 CLI
    int16_t duration;    // 1 DAY, 2 IOC, 3 GTC, 4 GTDT, 5 GTD
    int16_t triggerKind;
    int16_t specialTerms; // 1 AON, 2 MF
    int16_t yesNoFlag;
    uint8_t unused230[2];
    int16_t marketWord;
    char auctionByte;
    char auctionNumber[7];
    char auctionTime1[6]; // MM:SS
    char auctionTime2[6];
    char accountCriterion[22];
    char branchCriterion[10];
    uint8_t unused286[2];
    double orderNumber;
    int32_t carried[3];
    uint8_t unused308[8];
    // Four indicator characters: the criteria of a cancel-all request set each to '0' (none,
    // or any).
    char selection; // '0': no single order selected
    char openClose;
    char carriedFlag;
    char criteriaFlag;
    uint8_t unused320[38];
    char userCriterion[10];
    uint8_t unused368[12];
    int16_t orderType; // 2 and 3: book or cancel
    uint8_t unused382[2];
};
#pragma pack(pop)
static_assert(sizeof(OrderEntryRecord) == 384);
static_assert(offsetof(OrderEntryRecord, level) == 50);
static_assert(offsetof(OrderEntryRecord, quantity) == 56);
static_assert(offsetof(OrderEntryRecord, account) == 88);
static_assert(offsetof(OrderEntryRecord, counterParty) == 110);
static_assert(offsetof(OrderEntryRecord, triggerPrice) == 136);
static_assert(offsetof(OrderEntryRecord, participant) == 163);
static_assert(offsetof(OrderEntryRecord, remarks) == 176);
static_assert(offsetof(OrderEntryRecord, priceKind) == 214);
static_assert(offsetof(OrderEntryRecord, side) == 216);
static_assert(offsetof(OrderEntryRecord, marketWord) == 232);
static_assert(offsetof(OrderEntryRecord, auctionNumber) == 235);
static_assert(offsetof(OrderEntryRecord, auctionTime2) == 248);
static_assert(offsetof(OrderEntryRecord, accountCriterion) == 254);
static_assert(offsetof(OrderEntryRecord, branchCriterion) == 276);
static_assert(offsetof(OrderEntryRecord, orderNumber) == 288);
static_assert(offsetof(OrderEntryRecord, selection) == 316);
static_assert(offsetof(OrderEntryRecord, openClose) == 317);
static_assert(offsetof(OrderEntryRecord, criteriaFlag) == 319);
static_assert(offsetof(OrderEntryRecord, userCriterion) == 358);
static_assert(offsetof(OrderEntryRecord, orderType) == 380);
