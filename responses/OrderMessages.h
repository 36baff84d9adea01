#pragma once

// The host's order, spread-order and trade messages as they travel: the 40-byte header, then a
// body whose numbers are most-significant byte first and whose texts are blank-padded without a
// NUL. A received message reaches the host-transaction object with its header already in local
// order; body fields are read through FromWire. A message is copied into one of these only after
// its length was checked (ReadMessage).

#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"

#include <cstddef>
#include <cstdint>

// The two flag bytes of an order (OrderTerms): the first holds the price kind and duration, the
// second the minimum-fill and modification marks.
namespace OrderTerms {
inline constexpr uint8_t kAllOrNone = 0x01;
inline constexpr uint8_t kIoc = 0x02;
inline constexpr uint8_t kGtc = 0x04;
inline constexpr uint8_t kDay = 0x08;
inline constexpr uint8_t kMarketIfTouched = 0x10;
inline constexpr uint8_t kStopLoss = 0x20;
inline constexpr uint8_t kMarket = 0x40;
inline constexpr uint8_t kAtTheOpen = 0x80;
// Second byte.
inline constexpr uint8_t kYes = 0x01;
inline constexpr uint8_t kModification = 0x10;
inline constexpr uint8_t kMinimumFill = 0x80;
} // namespace OrderTerms

// The order-type flags byte.
namespace OrderFlags {
inline constexpr uint8_t kBoc = 0x01;
inline constexpr uint8_t kCol = 0x02;
inline constexpr uint8_t kSelfTradePrevention = 0x10;
} // namespace OrderFlags

#pragma pack(push, 1)

// A contract as the messages carry it.
struct WireContract {
    char instrument[6];
    char symbol[10];
    int32_t expiry;
    int32_t strike;     // units of 1e-7; -1 for a future
    char optionType[2]; // "XX" for a future
    int16_t caLevel;
};
static_assert(sizeof(WireContract) == 28);

// OrderMessage: an order request and the host's answers about an order, 240 bytes.
struct OrderMessage {
    MessageHeader header;
    char cAuctionByte; // the participant type in the host's answers
    uint8_t zero41;
    int16_t iAuctionTime1;
    int16_t iAuctionTime2;
    char cModifier; // 'C' changed by the exchange; 'T' a negotiated order the counter party ended
    uint8_t zero47;
    int16_t iReasonCode; // of a rejection; the batch flag of a request
    uint8_t zero50[4];
    int32_t lToken;
    WireContract contract;
    char cOpBrokerId[5];
    uint8_t zero91[3];
    char cSignOnFlag;
    uint8_t zero95;
    int16_t iOrderType;
    double dOrderNumber;
    char cAccount[10];
    int16_t iBookType;
    int16_t iBuySell; // 1 buy, anything else sell
    int32_t lDisclosedVol;
    int32_t lDisclosedVolRemaining;
    int32_t lTotalVolRemaining;
    int32_t lVolume;
    int32_t lVolFilledToday;
    int32_t lPrice;
    int32_t lTriggerPrice;
    int32_t lGoodTill; // a number of days up to 999, else a host date
    int32_t lEntryDateTime;
    int32_t lMinFillQty;
    int32_t lLastModified;
    uint8_t terms[2]; // OrderTerms
    int16_t iBranchId;
    int32_t lTraderId;
    char cBrokerId[5];
    char cRemarks[24];
    char cOpenClose;
    char cParticipant[12];
    int16_t iProClient; // 1 client
    int16_t iMarketWord;
    uint8_t cOrderFlags; // OrderFlags
    char cMarker;
    int32_t lSequenceNumber;
    uint8_t zero224[16];
};
static_assert(sizeof(OrderMessage) == 240);
static_assert(offsetof(OrderMessage, cModifier) == 46);
static_assert(offsetof(OrderMessage, iReasonCode) == 48);
static_assert(offsetof(OrderMessage, lToken) == 54);
static_assert(offsetof(OrderMessage, contract) == 58);
static_assert(offsetof(OrderMessage, cOpBrokerId) == 86);
static_assert(offsetof(OrderMessage, cSignOnFlag) == 94);
static_assert(offsetof(OrderMessage, iOrderType) == 96);
static_assert(offsetof(OrderMessage, dOrderNumber) == 98);
static_assert(offsetof(OrderMessage, cAccount) == 106);
static_assert(offsetof(OrderMessage, iBookType) == 116);
static_assert(offsetof(OrderMessage, lDisclosedVol) == 120);
static_assert(offsetof(OrderMessage, lTotalVolRemaining) == 128);
static_assert(offsetof(OrderMessage, lVolume) == 132);
static_assert(offsetof(OrderMessage, lPrice) == 140);
static_assert(offsetof(OrderMessage, lGoodTill) == 148);
static_assert(offsetof(OrderMessage, lMinFillQty) == 156);
static_assert(offsetof(OrderMessage, terms) == 164);
static_assert(offsetof(OrderMessage, iBranchId) == 166);
static_assert(offsetof(OrderMessage, lTraderId) == 168);
static_assert(offsetof(OrderMessage, cBrokerId) == 172);
static_assert(offsetof(OrderMessage, cRemarks) == 177);
static_assert(offsetof(OrderMessage, cOpenClose) == 201);
static_assert(offsetof(OrderMessage, cParticipant) == 202);
static_assert(offsetof(OrderMessage, iProClient) == 214);
static_assert(offsetof(OrderMessage, iMarketWord) == 216);
static_assert(offsetof(OrderMessage, cOrderFlags) == 218);
static_assert(offsetof(OrderMessage, lSequenceNumber) == 220);

// The count request (1730) of the orders of one contract a quick cancellation would cancel,
// 106 bytes.
struct CancelCountMessage {
    MessageHeader header;
    int16_t iUserType;
    int32_t lToken;
    WireContract contract; // the contract level in caLevel
    char cSide;            // '1', '2' or '3'
    char cOpenClose;       // '0', '1' or '2'
    int16_t iBookType;
    int16_t iTriggerFlag; // 1 market-if-touched
    char cBrokerId[5];
    uint8_t zero85;
    int16_t iBranchId;
    int32_t lTraderId;
    char cAccount[10];
    int16_t iProClient;
    uint8_t zero104[2];
};
static_assert(sizeof(CancelCountMessage) == 106);
static_assert(offsetof(CancelCountMessage, contract) == 46);
static_assert(offsetof(CancelCountMessage, cSide) == 74);
static_assert(offsetof(CancelCountMessage, iBookType) == 76);
static_assert(offsetof(CancelCountMessage, cBrokerId) == 80);
static_assert(offsetof(CancelCountMessage, iBranchId) == 86);
static_assert(offsetof(CancelCountMessage, cAccount) == 92);
static_assert(offsetof(CancelCountMessage, iProClient) == 102);

// The second and third legs of a spread order message.
struct SpreadLegBlock {
    int32_t lToken;
    WireContract contract;
    char cOpBrokerId[5];
    uint8_t zero37;
    int16_t iOrderType;
    int16_t iBuySell;
    int32_t lDisclosedVol;
    int32_t lDisclosedVolRemaining;
    int32_t lTotalVolRemaining;
    int32_t lVolume;
    int32_t lVolFilledToday;
    int32_t lPrice;
    uint8_t zero66[4];
    int32_t lMinFillQty;
    uint8_t terms[2];
    char cOpenClose;
    uint8_t cOrderFlags;
    char cMarker;
    uint8_t zero79;
};
static_assert(sizeof(SpreadLegBlock) == 80);
static_assert(offsetof(SpreadLegBlock, iBuySell) == 40);
static_assert(offsetof(SpreadLegBlock, lTotalVolRemaining) == 50);
static_assert(offsetof(SpreadLegBlock, lPrice) == 62);
static_assert(offsetof(SpreadLegBlock, lMinFillQty) == 70);
static_assert(offsetof(SpreadLegBlock, terms) == 74);
static_assert(offsetof(SpreadLegBlock, cMarker) == 78);

// SpreadOrderMessage: a spread, two-leg or three-leg order and the host's answers, 404 bytes.
// The first leg and the order's own fields are laid out as in OrderMessage.
struct SpreadOrderMessage {
    OrderMessage leg1;
    int32_t lPriceDifference;
    SpreadLegBlock leg2;
    SpreadLegBlock leg3;
};
static_assert(sizeof(SpreadOrderMessage) == 404);
static_assert(offsetof(SpreadOrderMessage, lPriceDifference) == 240);
static_assert(offsetof(SpreadOrderMessage, leg2) == 244);
static_assert(offsetof(SpreadOrderMessage, leg3) == 324);

// TradeMessage: one fill of an order (2222), its cancellation and modification notices; the
// stop-loss trigger notification (2212) has the same layout. 210 bytes.
struct TradeMessage {
    MessageHeader header; // bytes 30-36 carry an administrator's branch; 37 the machine
    double dOrderNumber;
    char cBrokerId[5];
    char cChangedBy; // 'C' when the exchange changed the trade (trade-change notices)
    int32_t lTraderId;
    char cAccount[10];
    int16_t iBuySell;
    int32_t lVolume;
    int32_t lDisclosedVol;
    int32_t lTotalVolRemaining; // after this fill
    int32_t lDisclosedVolRemaining;
    int32_t lPrice;
    uint8_t terms[2];
    int32_t lGoodTill; // the auction number in its low 16 bits in the auction book
    int32_t lFillNumber;
    int32_t lFillQty;
    int32_t lFillPrice;
    int32_t lVolFilledToday;
    char cActivity[2];
    int32_t lTradeTime;
    double dOpOrderNumber;
    char cOpBrokerId[5];
    uint8_t zero131;
    int32_t lToken;
    WireContract contract;
    char cOpenClose;
    char cPrevOpenClose; // of a modified trade, before the change
    char cBookType;      // '1' to '7'
    uint8_t zero167;
    int32_t lNewTradeQty; // of a trade modification
    char cPrevAccount[10];
    char cParticipant[12];
    char cPrevParticipant[12];
    uint8_t zero206[2];
    char cFlag;
    uint8_t zero209;
};
static_assert(sizeof(TradeMessage) == 210);
static_assert(offsetof(TradeMessage, cBrokerId) == 48);
static_assert(offsetof(TradeMessage, lTraderId) == 54);
static_assert(offsetof(TradeMessage, cAccount) == 58);
static_assert(offsetof(TradeMessage, iBuySell) == 68);
static_assert(offsetof(TradeMessage, lTotalVolRemaining) == 78);
static_assert(offsetof(TradeMessage, terms) == 90);
static_assert(offsetof(TradeMessage, lFillNumber) == 96);
static_assert(offsetof(TradeMessage, lVolFilledToday) == 108);
static_assert(offsetof(TradeMessage, lTradeTime) == 114);
static_assert(offsetof(TradeMessage, dOpOrderNumber) == 118);
static_assert(offsetof(TradeMessage, lToken) == 132);
static_assert(offsetof(TradeMessage, contract) == 136);
static_assert(offsetof(TradeMessage, cOpenClose) == 164);
static_assert(offsetof(TradeMessage, cBookType) == 166);
static_assert(offsetof(TradeMessage, lNewTradeQty) == 168);
static_assert(offsetof(TradeMessage, cPrevAccount) == 172);
static_assert(offsetof(TradeMessage, cParticipant) == 182);
static_assert(offsetof(TradeMessage, cPrevParticipant) == 194);
static_assert(offsetof(TradeMessage, cFlag) == 208);

// The collateral limit set for the member or broker (5719), as far as its text reads it.
struct CollateralLimitMessage {
    MessageHeader header; // the machine at header byte 37
    char unread40[5];
    char memberId[12]; // the member or broker the limit is for
    char unread57;
    double limit; // in lakhs times 10^7; negative: unlimited
};
static_assert(sizeof(CollateralLimitMessage) == 66);
static_assert(offsetof(CollateralLimitMessage, memberId) == 45);
static_assert(offsetof(CollateralLimitMessage, limit) == 58);

#pragma pack(pop)
