#pragma once

// The host's immediate answers to the order and trade windows' requests, and the records the
// answers are read into. Messages: header in local order, body most-significant byte first,
// texts blank-padded. Records: local byte order, texts NUL-terminated within their width.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

// The refusals of a multi-leg order that its window shows itself (the freeze quantity, spread
// entry not allowed, the market not open); the message area tells of every refusal.
inline constexpr int16_t kMultiLegWindowRefusals[] = {16606, 16607, 16608};

#pragma pack(push, 1)

// TradeModMessage: the trade details the host gives for a trade (1701), and the trade window's
// trade modification (5445) and cancellation (5440) requests. 154 bytes.
struct TradeModMessage {
    MessageHeader header;
    int32_t lToken; // of the details
    char cInstrument[6];
    char cSymbol[10];
    int32_t lExpiry;
    int32_t lStrike; // units of 1e-7; negative for a future
    char cOptionType[2];
    uint8_t zero70[2];
    int32_t lTradeNumber;
    int32_t lQuantity;
    int32_t lPrice; // units of 1e-7
    char cMarketType;
    char cBuyOpenClose;
    int32_t lNewQuantity;
    char cBuyMember[5];
    char cSellMember[5];
    int32_t lUserId;
    char cSide; // '1' the buy side, '2' the sell side, '3' both
    char cSellOpenClose;
    char cBuyAccount[10];
    char cSellAccount[10];
    char cBuyParticipant[12];
    char cSellParticipant[12];
    char cBuyCover;
    char cSellCover;
    uint8_t zero152[2];
};
static_assert(sizeof(TradeModMessage) == 154);
static_assert(offsetof(TradeModMessage, lToken) == 40);
static_assert(offsetof(TradeModMessage, cSymbol) == 50);
static_assert(offsetof(TradeModMessage, lExpiry) == 60);
static_assert(offsetof(TradeModMessage, cOptionType) == 68);
static_assert(offsetof(TradeModMessage, lTradeNumber) == 72);
static_assert(offsetof(TradeModMessage, cMarketType) == 84);
static_assert(offsetof(TradeModMessage, lNewQuantity) == 86);
static_assert(offsetof(TradeModMessage, cBuyMember) == 90);
static_assert(offsetof(TradeModMessage, lUserId) == 100);
static_assert(offsetof(TradeModMessage, cSide) == 104);
static_assert(offsetof(TradeModMessage, cBuyAccount) == 106);
static_assert(offsetof(TradeModMessage, cBuyParticipant) == 126);
static_assert(offsetof(TradeModMessage, cSellParticipant) == 138);
static_assert(offsetof(TradeModMessage, cBuyCover) == 150);

// The details of an auction (1741), the answer to the order window's auction inquiry.
struct AuctionDetailsMessage {
    MessageHeader header;
    int16_t iAuctionNumber;
    int16_t iSide;
    char cSymbol[10];
    char cSeries[2];
    int16_t iMarketWord;
    int16_t iTime1;
    int16_t iTime2;
    int32_t lPrice;
};
static_assert(sizeof(AuctionDetailsMessage) == 66);
static_assert(offsetof(AuctionDetailsMessage, cSymbol) == 44);
static_assert(offsetof(AuctionDetailsMessage, iMarketWord) == 56);
static_assert(offsetof(AuctionDetailsMessage, lPrice) == 62);

// One trade as the trade window carries it (TradeChangeRecord), 384 bytes; the contract fields
// lie where an OrderEntryRecord has them.
struct TradeChangeRecord {
    int16_t requestKind; // 1 modification, 2 cancellation
    char instrument[7];
    char symbol[11];
    char series[3];
    char expiry[12]; // DDMMMYYYY
    char strike[12]; // "-1" for a future
    char optionType[4];
    uint8_t unused51;
    int32_t hostToken; // of a host's details: the token as the host sent it, not converted
    char quantity[10];
    char fetchedQuantity[10];
    char price[12];
    char buyAccount[11];
    char sellAccount[11];
    uint8_t unused110[92];
    char buyMember[6];
    char sellMember[6];
    char marketType[2];
    uint8_t unused216[92];
    int16_t ownSides; // 1 the buy side is the member's, 2 the sell side, 3 both
    uint8_t unused310[6];
    char sellOpenClose;
    char buyOpenClose;
    char buyCover;
    char sellCover;
    int32_t fetchedQuantityValue;
    int32_t fetchedPrice; // units of 1e-7
    int32_t tradeNumber;
    char buyParticipant[13];
    char sellParticipant[13];
    char userId[10];
    uint8_t unused368[16];
};
static_assert(sizeof(TradeChangeRecord) == 384);
static_assert(offsetof(TradeChangeRecord, hostToken) == 52);
static_assert(offsetof(TradeChangeRecord, quantity) == 56);
static_assert(offsetof(TradeChangeRecord, price) == 76);
static_assert(offsetof(TradeChangeRecord, sellAccount) == 99);
static_assert(offsetof(TradeChangeRecord, buyMember) == 202);
static_assert(offsetof(TradeChangeRecord, marketType) == 214);
static_assert(offsetof(TradeChangeRecord, ownSides) == 308);
static_assert(offsetof(TradeChangeRecord, sellOpenClose) == 316);
static_assert(offsetof(TradeChangeRecord, fetchedQuantityValue) == 320);
static_assert(offsetof(TradeChangeRecord, tradeNumber) == 328);
static_assert(offsetof(TradeChangeRecord, buyParticipant) == 332);
static_assert(offsetof(TradeChangeRecord, userId) == 358);

// One leg of a spread order's details.
struct SpreadDetailsLeg {
    char instrument[7];
    char symbol[11];
    uint8_t unused18[2];
    int32_t expiry;
    int32_t strike;
    char optionType[3];
    uint8_t unused31;
    int16_t level;
    uint8_t unused34[2];
    int16_t side; // the first and second legs only
    uint8_t unused38[2];
    char price[16]; // the first leg's: the price difference
    int32_t remaining;
    char openClose;
    char cover;
    uint8_t unused62[2];
};
static_assert(sizeof(SpreadDetailsLeg) == 64);
static_assert(offsetof(SpreadDetailsLeg, expiry) == 20);
static_assert(offsetof(SpreadDetailsLeg, level) == 32);
static_assert(offsetof(SpreadDetailsLeg, side) == 36);
static_assert(offsetof(SpreadDetailsLeg, price) == 40);
static_assert(offsetof(SpreadDetailsLeg, remaining) == 56);
static_assert(offsetof(SpreadDetailsLeg, openClose) == 60);

// SpreadDetailsRecord: the details of a spread, two-leg or three-leg order (1723, 1725) for the
// multi-leg order window. 296 bytes.
struct SpreadDetailsRecord {
    SpreadDetailsLeg legs[3];
    int32_t kind; // 0 when the second leg buys, else 1
    // The operation: 0 new, 1 cancellation (no suspension test of the legs, no price-difference
    // limit), 2 modification.
    int32_t noCheck;
    int32_t allOrNone;
    int32_t carriedWord; // 1: immediate or cancel
    int16_t proClient;
    uint8_t unused210[2];
    char account[11];
    char participant[13];
    char remarks[25];
    uint8_t unused261[3];
    double orderNumber;
    int32_t carried[3]; // what the host's message carried at 152, 160 and 136
    int32_t traderId;
    int16_t branchId;
    int16_t yesNo;
    int32_t col;
};
static_assert(sizeof(SpreadDetailsRecord) == 296);
static_assert(offsetof(SpreadDetailsRecord, kind) == 192);
static_assert(offsetof(SpreadDetailsRecord, allOrNone) == 200);
static_assert(offsetof(SpreadDetailsRecord, proClient) == 208);
static_assert(offsetof(SpreadDetailsRecord, account) == 212);
static_assert(offsetof(SpreadDetailsRecord, participant) == 223);
static_assert(offsetof(SpreadDetailsRecord, remarks) == 236);
static_assert(offsetof(SpreadDetailsRecord, orderNumber) == 264);
static_assert(offsetof(SpreadDetailsRecord, carried) == 272);
static_assert(offsetof(SpreadDetailsRecord, traderId) == 284);
static_assert(offsetof(SpreadDetailsRecord, branchId) == 288);
static_assert(offsetof(SpreadDetailsRecord, yesNo) == 290);
static_assert(offsetof(SpreadDetailsRecord, col) == 292);

#pragma pack(pop)
