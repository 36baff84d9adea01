#pragma once

// The capital-market host messages a slip is printed from (the derivatives ones are the order
// and trade messages of responses/OrderMessages.h), as the print relay hands them over: the header's
// transaction code already in local order, the body's numbers still most-significant byte first.
// Every copy the relay hands over has its message's full length (a shorter message is padded
// with zeros), so a layout below is read only from a copy of at least its size.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A capital-market order event (212 bytes).
struct CmOrderSlipMessage {
    MessageHeader header;
    char participantType;
    char pad41[13];
    char symbol[10];
    char series[2];
    int16_t auctionNumber;
    char counterParty[5];
    char pad73;
    double orderNumber;
    char account[10];
    int16_t bookType;
    int16_t buySell;
    int32_t disclosedQty;
    char pad100[4];
    int32_t quantity;
    char pad108[8];
    int32_t price;
    int32_t triggerPrice;
    int32_t goodTill;
    int32_t entryTime; // the event's time for every code not timed at lastTime
    int32_t minFillQty;
    int32_t lastTime; // the event's time of 2042, 2072, 2075, 2076, 2077 and 9002
    uint8_t terms[2]; // the terms bits in the first byte, as the host sets them
    char pad142[4];
    char memberId[5];
    char remarks[25];
    char settlor[12];
    int16_t proCli;
    int16_t settlementPeriod;
    char pad192[20];
};
static_assert(sizeof(CmOrderSlipMessage) == 212);
static_assert(offsetof(CmOrderSlipMessage, symbol) == 54);
static_assert(offsetof(CmOrderSlipMessage, orderNumber) == 74);
static_assert(offsetof(CmOrderSlipMessage, bookType) == 92);
static_assert(offsetof(CmOrderSlipMessage, quantity) == 104);
static_assert(offsetof(CmOrderSlipMessage, price) == 116);
static_assert(offsetof(CmOrderSlipMessage, lastTime) == 136);
static_assert(offsetof(CmOrderSlipMessage, memberId) == 146);
static_assert(offsetof(CmOrderSlipMessage, settlor) == 176);
static_assert(offsetof(CmOrderSlipMessage, settlementPeriod) == 190);

// A capital-market trade event (150 bytes).
struct CmTradeSlipMessage {
    MessageHeader header;
    double orderNumber;
    char pad48[8];
    char account[10];
    int16_t buySell;
    char pad68[26];
    int32_t tradeNumber;
    int32_t quantity; // every code but 2287
    int32_t price;
    char pad106[6];
    int32_t tradeTime; // every code but 5439
    char pad116[8];
    char counterMember[5];
    char symbol[10];
    char series[2];
    char pad141;
    int16_t bookType;
    int32_t modifiedQuantity; // the quantity of 2287
    int16_t proCli;
};
static_assert(sizeof(CmTradeSlipMessage) == 150);
static_assert(offsetof(CmTradeSlipMessage, account) == 56);
static_assert(offsetof(CmTradeSlipMessage, tradeNumber) == 94);
static_assert(offsetof(CmTradeSlipMessage, tradeTime) == 112);
static_assert(offsetof(CmTradeSlipMessage, counterMember) == 124);
static_assert(offsetof(CmTradeSlipMessage, symbol) == 129);
static_assert(offsetof(CmTradeSlipMessage, bookType) == 142);
static_assert(offsetof(CmTradeSlipMessage, modifiedQuantity) == 144);

// A capital-market trade notice (134 bytes).
struct TradeNoticeMessage {
    MessageHeader header;
    char symbol[10];
    char series[2];
    int32_t tradeNumber;
    int32_t quantity;
    int32_t price; // hundredths
    int16_t bookType;
    char pad66[4];
    char buyParticipant[12];
    char sellParticipant[12];
    char pad94[12];
    int16_t side; // 1 buy, 2 sell
    char pad108[26];
};
static_assert(sizeof(TradeNoticeMessage) == 134);
static_assert(offsetof(TradeNoticeMessage, tradeNumber) == 52);
static_assert(offsetof(TradeNoticeMessage, bookType) == 64);
static_assert(offsetof(TradeNoticeMessage, buyParticipant) == 70);
static_assert(offsetof(TradeNoticeMessage, sellParticipant) == 82);
static_assert(offsetof(TradeNoticeMessage, side) == 106);

#pragma pack(pop)
