#pragma once

// The order and trade record (ORDER_TRADE, 10008 of the individual database), the lookup values
// of its keys and the argument records of its operations. Numbers are in local byte order,
// prices and strikes in units of 1e-7, times host times; texts are NUL-terminated in a field
// one byte longer than the longest text. Bytes no field covers are zero.

#include <cstddef>
#include <cstdint>

// What the record at offset 0 says happened (iOrderTradeStatus).
namespace OrderKind {
inline constexpr int16_t kEntered = 1;
inline constexpr int16_t kModified = 2;
inline constexpr int16_t kPartlyTraded = 3;
inline constexpr int16_t kFullyTraded = 4;
inline constexpr int16_t kCancelled = 5;
inline constexpr int16_t kSystemCancelled = 6;
inline constexpr int16_t kTrade = 11;
inline constexpr int16_t kParticipantChanged = 12;
inline constexpr int16_t kTradeCancelled = 13;
inline constexpr int16_t kTradeLastActivity = 16; // the highest trade activity but the give-ups
inline constexpr int16_t kGiveUpApproved = 17;
inline constexpr int16_t kGiveUpRejected = 18;
} // namespace OrderKind

// The record's place in its order's chain (iLatestStatus).
namespace LatestStatus {
inline constexpr int16_t kSuperseded = 0;
inline constexpr int16_t kCurrent = 1;
inline constexpr int16_t kTrade = 2;
} // namespace LatestStatus

#pragma pack(push, 1)

struct OrderTradeRecord {
    int16_t iOrderTradeStatus; // OrderKind
    int16_t iLatestStatus;     // LatestStatus
    uint8_t zero4[4];
    double dOrderNumber;
    char cInstrumentName[7];
    char cSymbol[11];
    char cSeries[3]; // "XX" in records of the derivatives market
    uint8_t zero37[3];
    int32_t lExpiryDate;
    int32_t lStrikePrice; // -1 for a future
    char cOptionType[3];  // "XX" for a future
    uint8_t zero51;
    int16_t iCALevel;
    uint8_t zero54[2];
    int32_t lDisclosedVol;
    int32_t lDisclosedVolRemaining;
    int32_t lTotalVolRemaining;
    int32_t lVolume;
    int32_t lPrice;        // negative for a buy order, positive for a sell order
    int32_t lTriggerPrice; // of stop-loss orders, negative for a buy order like lPrice
    int32_t lGoodTillDate;
    int32_t lMinFillQty;
    char cBrokerId[6];
    int16_t iMITtype; // 1 market-if-touched
    int16_t iBuySell; // 1 buy, 2 sell
    int16_t iProClient;
    char cAccountNumber[11];
    char cFller1;
    char iInitiatedByControl; // 'Y' or 'N'
    uint8_t zero113;
    int16_t iBookType;   // 1 to 7; 3 the stop-loss book
    int16_t iMarketType; // derived from the book type
    uint8_t zero118[2];
    int32_t lEntryDateTime; // of the order's first confirmation
    int32_t lLastModified;  // the order's last activity
    char cOERemarks[26];
    char cOpenClose;
    char cParticipant[13];
    char cAuctionParticipantType;
    uint8_t zero169;
    int16_t iAuctionNumber;
    int16_t iSettlementPeriod;
    char cCoverUncover;
    char cGiveupflag;
    int32_t lFillNumber; // the trade number; 0 in order records
    int32_t lFillQty;
    int32_t lFillPrice;
    char cActivity[3]; // "OC" cancelled at the close, "TC", "TM", blanks or zero otherwise
    char cFller2;
    int32_t lActivityTime; // the trade time; 0 in order records
    uint8_t zero196[4];
    double dOpOrderNumber;
    char cOpBrokerId[6];
    char cOpAccountNumber[11];
    char cBuyParticipant[13];
    char cSellParticipant[13];
    char cTradedOrder;
    int32_t lVolFilledToday;
    char cAON;       // '1' all-or-none
    char cDuration;  // '0' DAY, '1' IOC, '2' GTC, '3' GTD
    char cOrderType; // '0' regular price, '1' at the opening, '2' market
    char cCheckSum;
    int16_t iUsrBranchNo;
    uint8_t zero262[2];
    int32_t lSortPrice;
    int32_t iTraderNum;
    int32_t lReserved[3];
    int32_t lLastEntryDateTime; // the entry time the order's latest confirmation carried
    int16_t iTradeOrigin;       // of a trade: 1 of an order stored here, 2 otherwise
    int16_t iBocColFlag;        // 0 none, 1 "COL", 2 "BOC", 3 "BOC-COL"
    uint8_t zero292[4];
};
static_assert(sizeof(OrderTradeRecord) == 296);
static_assert(offsetof(OrderTradeRecord, dOrderNumber) == 8);
static_assert(offsetof(OrderTradeRecord, cInstrumentName) == 16);
static_assert(offsetof(OrderTradeRecord, cSymbol) == 23);
static_assert(offsetof(OrderTradeRecord, cSeries) == 34);
static_assert(offsetof(OrderTradeRecord, lExpiryDate) == 40);
static_assert(offsetof(OrderTradeRecord, lStrikePrice) == 44);
static_assert(offsetof(OrderTradeRecord, cOptionType) == 48);
static_assert(offsetof(OrderTradeRecord, iCALevel) == 52);
static_assert(offsetof(OrderTradeRecord, lDisclosedVol) == 56);
static_assert(offsetof(OrderTradeRecord, lTotalVolRemaining) == 64);
static_assert(offsetof(OrderTradeRecord, lPrice) == 72);
static_assert(offsetof(OrderTradeRecord, lTriggerPrice) == 76);
static_assert(offsetof(OrderTradeRecord, lMinFillQty) == 84);
static_assert(offsetof(OrderTradeRecord, cBrokerId) == 88);
static_assert(offsetof(OrderTradeRecord, iMITtype) == 94);
static_assert(offsetof(OrderTradeRecord, iBuySell) == 96);
static_assert(offsetof(OrderTradeRecord, iProClient) == 98);
static_assert(offsetof(OrderTradeRecord, cAccountNumber) == 100);
static_assert(offsetof(OrderTradeRecord, iInitiatedByControl) == 112);
static_assert(offsetof(OrderTradeRecord, iBookType) == 114);
static_assert(offsetof(OrderTradeRecord, iMarketType) == 116);
static_assert(offsetof(OrderTradeRecord, lEntryDateTime) == 120);
static_assert(offsetof(OrderTradeRecord, lLastModified) == 124);
static_assert(offsetof(OrderTradeRecord, cOERemarks) == 128);
static_assert(offsetof(OrderTradeRecord, cOpenClose) == 154);
static_assert(offsetof(OrderTradeRecord, cParticipant) == 155);
static_assert(offsetof(OrderTradeRecord, cAuctionParticipantType) == 168);
static_assert(offsetof(OrderTradeRecord, iAuctionNumber) == 170);
static_assert(offsetof(OrderTradeRecord, iSettlementPeriod) == 172);
static_assert(offsetof(OrderTradeRecord, cCoverUncover) == 174);
static_assert(offsetof(OrderTradeRecord, cGiveupflag) == 175);
static_assert(offsetof(OrderTradeRecord, lFillNumber) == 176);
static_assert(offsetof(OrderTradeRecord, lFillQty) == 180);
static_assert(offsetof(OrderTradeRecord, lFillPrice) == 184);
static_assert(offsetof(OrderTradeRecord, cActivity) == 188);
static_assert(offsetof(OrderTradeRecord, lActivityTime) == 192);
static_assert(offsetof(OrderTradeRecord, dOpOrderNumber) == 200);
static_assert(offsetof(OrderTradeRecord, cOpBrokerId) == 208);
static_assert(offsetof(OrderTradeRecord, cOpAccountNumber) == 214);
static_assert(offsetof(OrderTradeRecord, cBuyParticipant) == 225);
static_assert(offsetof(OrderTradeRecord, cSellParticipant) == 238);
static_assert(offsetof(OrderTradeRecord, cTradedOrder) == 251);
static_assert(offsetof(OrderTradeRecord, lVolFilledToday) == 252);
static_assert(offsetof(OrderTradeRecord, cAON) == 256);
static_assert(offsetof(OrderTradeRecord, cOrderType) == 258);
static_assert(offsetof(OrderTradeRecord, iUsrBranchNo) == 260);
static_assert(offsetof(OrderTradeRecord, lSortPrice) == 264);
static_assert(offsetof(OrderTradeRecord, iTraderNum) == 268);
static_assert(offsetof(OrderTradeRecord, lReserved) == 272);
static_assert(offsetof(OrderTradeRecord, lLastEntryDateTime) == 284);
static_assert(offsetof(OrderTradeRecord, iTradeOrigin) == 288);
static_assert(offsetof(OrderTradeRecord, iBocColFlag) == 290);

// ORDER_TRADE_INDEXB: one order's records, current first among its states, then its trades by
// time. (number, 1, 0, 0) is the order's current record.
struct OrderTradeIndexB {
    double dOrderNumber;
    int16_t iLatestStatus;
    uint8_t zero10[2];
    int32_t lActivityTime; // the trade time
    int32_t lFillNumber;
};
static_assert(sizeof(OrderTradeIndexB) == 20);
static_assert(offsetof(OrderTradeIndexB, lActivityTime) == 12);

// ORDER_TRADE_INDEXL: one side of one trade.
struct OrderTradeIndexL {
    int32_t lFillNumber;
    int16_t iLatestStatus;
    int16_t iBuySell;
};
static_assert(sizeof(OrderTradeIndexL) == 8);

// ORDER_TRADE_FILLNO: trades by number; (0, 1, 0) leads to the current order records.
struct OrderTradeFillNo {
    int32_t lFillNumber;
    int16_t iLatestStatus;
    uint8_t zero6[2];
    int32_t lActivityTime;
};
static_assert(sizeof(OrderTradeFillNo) == 12);

// The contract of the by-contract keys, laid out as the contract key of the common database.
struct OrderContract {
    char cInstrumentName[7];
    char cSymbol[11];
    char cSeries[3];
    uint8_t zero21[3];
    int32_t lExpiryDate;
    int32_t lStrikePrice;
    char cOptionType[3];
    uint8_t zero35;
    int16_t iCALevel;
};
static_assert(sizeof(OrderContract) == 38);

// ORDER_TRADE_INDEXG: a contract's current orders (market type 1, status 1) or trades (1, 2).
struct OrderTradeIndexG {
    OrderContract contract;
    int16_t iMarketType;
    int16_t iLatestStatus;
    int16_t iBuySell;
};
static_assert(sizeof(OrderTradeIndexG) == 44);

// ORDER_TRADE_ACTIVITY: a contract's activities by order number.
struct OrderTradeActivity {
    OrderContract contract;
    int16_t iMarketType;
    double dOrderNumber;
    int32_t lLastModified;
    int16_t iOrderTradeStatus;
    uint8_t zero54[2];
    int32_t lFillNumber;
    int32_t lActivityTime;
};
static_assert(sizeof(OrderTradeActivity) == 64);
static_assert(offsetof(OrderTradeActivity, dOrderNumber) == 40);
static_assert(offsetof(OrderTradeActivity, iOrderTradeStatus) == 52);

// ORDER_TRADE_TRADES: the previous-trades search key.
struct OrderTradeTrades {
    OrderContract contract;
    int16_t iMarketType;
    int16_t iBuySell;
    int16_t iLatestStatus;
    int32_t lActivityTime;
    int32_t lFillNumber;
    int16_t iAuctionNumber;
    uint8_t zero54[2];
};
static_assert(sizeof(OrderTradeTrades) == 56);
static_assert(offsetof(OrderTradeTrades, lActivityTime) == 44);

// ORDER_TRADE_STATUS_KIND: by record kind.
struct OrderTradeStatusKind {
    int16_t iLatestStatus;
    int16_t iOrderTradeStatus;
    int32_t lFillNumber;
};
static_assert(sizeof(OrderTradeStatusKind) == 8);

// The argument of UpdateOnStopNotfnLDB: a stop-loss order triggered (or gone).
struct StopNotification {
    OrderTradeIndexB key; // the order's current record
    uint8_t zero20[4];
    int32_t market;     // 0 capital market, 1 currency derivatives; the database slot
    int32_t deleteFlag; // non-zero: the order is gone
    int16_t newBookType;
    uint8_t zero34[2];
    int32_t lastModified;
    int32_t quantity;  // the capital-market sort value, negated for a buy order
    int32_t entryTime; // the order's entry times from now on
};
static_assert(sizeof(StopNotification) == 48);
static_assert(offsetof(StopNotification, market) == 24);
static_assert(offsetof(StopNotification, newBookType) == 32);
static_assert(offsetof(StopNotification, lastModified) == 36);
static_assert(offsetof(StopNotification, entryTime) == 44);

// --- the book keys and the account keys ---

// ORDER_TRADE_BOOK: a contract's open orders by side, price and time, the regular order book: the
// records of an order kind (entered, modified, partly traded) that are not superseded; history
// and trades are no entries of it. A page of one side reads from a
// value whose side marker, price and time bound it: (1, -2147483647, 0) before the first buy
// order, (3, 2147483647, 2147483647) after the last sell order. Order number and latest status
// end the key, so that a page goes on right after the last row it showed, even among orders of
// one price and time.
struct OrderTradeBook {
    char cInstrumentName[7];
    char cSymbol[11];
    char cSeries[3];
    uint8_t zero21[3];
    int32_t lFillNumber;
    int32_t lExpiryDate;
    int32_t lStrikePrice;
    char cOptionType[3];
    uint8_t zero39;
    int16_t iCALevel;
    int16_t iBuySell;      // the side marker
    int32_t lPrice;        // the price bound, as the record keeps it (negative for a buy order)
    int32_t lLastModified; // the time bound
    int16_t iAuctionNumber;
    int16_t iBookType;
    double dOrderNumber;
    int16_t iLatestStatus;
    uint8_t zero66[6];
};
static_assert(sizeof(OrderTradeBook) == 72);
static_assert(offsetof(OrderTradeBook, lExpiryDate) == 28);
static_assert(offsetof(OrderTradeBook, cOptionType) == 36);
static_assert(offsetof(OrderTradeBook, iCALevel) == 40);
static_assert(offsetof(OrderTradeBook, iBuySell) == 42);
static_assert(offsetof(OrderTradeBook, lPrice) == 44);
static_assert(offsetof(OrderTradeBook, lLastModified) == 48);
static_assert(offsetof(OrderTradeBook, iBookType) == 54);
static_assert(offsetof(OrderTradeBook, dOrderNumber) == 56);
static_assert(offsetof(OrderTradeBook, iLatestStatus) == 64);

// ORDER_TRADE_SLBOOK: the stop-loss order book (the open orders of the stop-loss book type), by
// side, trigger price and time, then order number and latest status, so that a page can go on
// right after the last row it showed.
struct OrderTradeSLBook {
    OrderContract contract;
    int16_t iBookType;
    int16_t iBuySell;
    uint8_t zero42[2];
    int32_t lTriggerPrice; // as the record keeps it (negative for a buy order)
    int32_t lLastModified;
    uint8_t zero52[4];
    double dOrderNumber;
    int16_t iLatestStatus;
    uint8_t zero66[6];
};
static_assert(sizeof(OrderTradeSLBook) == 72);
static_assert(offsetof(OrderTradeSLBook, iBookType) == 38);
static_assert(offsetof(OrderTradeSLBook, iBuySell) == 40);
static_assert(offsetof(OrderTradeSLBook, lTriggerPrice) == 44);
static_assert(offsetof(OrderTradeSLBook, lLastModified) == 48);
static_assert(offsetof(OrderTradeSLBook, dOrderNumber) == 56);
static_assert(offsetof(OrderTradeSLBook, iLatestStatus) == 64);

// ORDER_TRADE_CMBOOK: the capital-market order book, of the open orders as the regular book.
struct OrderTradeCMBook {
    char cInstrumentName[7];
    char cSymbol[11];
    char cSeries[3];
    uint8_t zero21[3];
    int32_t lFillNumber;
    int16_t iBuySell;
    int16_t iMarketType;
    int32_t lSortPrice;
    int32_t lLastModified;
    int16_t iLatestStatus;
    int16_t iBookType;
    int16_t iCALevel;
    uint8_t zero46[2];
};
static_assert(sizeof(OrderTradeCMBook) == 48);
static_assert(offsetof(OrderTradeCMBook, lSortPrice) == 32);
static_assert(offsetof(OrderTradeCMBook, iCALevel) == 44);

// ORDER_TRADE_ACCOUNT: by latest status, account and counter-party.
struct OrderTradeAccount {
    int16_t iLatestStatus;
    char cAccountNumber[11];
    char cParticipant[13]; // the counter-party code
};
static_assert(sizeof(OrderTradeAccount) == 26);
static_assert(offsetof(OrderTradeAccount, cParticipant) == 13);

// ORDER_TRADE_TRDDATA: trades by account type and account.
struct OrderTradeTrdData {
    int16_t iLatestStatus;
    int16_t iProClient; // the account type
    char cAccountNumber[11];
    uint8_t zero15;
};
static_assert(sizeof(OrderTradeTrdData) == 16);

#pragma pack(pop)

// The key value of an order's current record.
inline OrderTradeIndexB CurrentOrderKey(double orderNumber) {
    return {orderNumber, LatestStatus::kCurrent, {}, 0, 0};
}

// Whether a record is of a contract: instrument, symbol, series, expiry, strike and option
// type (the CA level aside).
bool SameContract(const OrderTradeRecord& r, const OrderContract& c);
