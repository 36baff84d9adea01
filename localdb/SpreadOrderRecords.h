#pragma once

// The spread order record (SPD_ORDER, 10010 of the individual database): one state of a spread,
// two-leg or three-leg order, with the legs' contracts inside; the lookup values of its keys and
// the search criteria of the spread outstanding orders.

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// One leg of a spread order record after its instrument and symbol.
struct SpdOrderLeg {
    int32_t lExpiryDate;
    int32_t lStrikePrice; // -1 for a future
    char cOptionType[3];
    uint8_t zero11;
    int16_t iCALevel;
    uint8_t zero14[2];
    int32_t lDisclosedVol;
    int32_t lDisclosedVolRemaining;
    int32_t lTotalVolRemaining;
    int32_t lVolume;
    int32_t lVolFilledToday;
    int32_t lPrice;        // negative for a buying leg
    int32_t lMinFillQty;   // 0 for an all-or-none order
    int32_t lTriggerPrice; // the first leg's, of a stop-loss order; negative for a buy
    int16_t iBuySell;      // 1 buy, 2 sell
    char cOpenClose;
    char cCoverUncover;
    char cFlag;
    char cPriceKind; // '0' a limit price, '1' at the open, '2' market
    uint8_t zero54[2];
};
static_assert(sizeof(SpdOrderLeg) == 56);

// The last fill of the first or second leg: its trade number (-1 when the fill was on another
// leg) and quantity.
struct SpdLegFill {
    int32_t lFillNumber;
    int32_t lFillQty;
};

// SPD_ORDER: one state of a spread, two-leg or three-leg order, 360 bytes.
struct SpdOrderRecord {
    int16_t iOrderTradeStatus; // OrderKind: 1 to 6
    int16_t iLatestStatus;     // 0 superseded, 1 current
    uint8_t zero4[4];
    double dOrderNumber;
    int16_t iNumLegs; // 1 a spread, 2 a two-leg, 3 a three-leg order; the lists show spreads
    char cLeg1Instrument[7];
    char cLeg1Symbol[11];
    SpdOrderLeg leg1;
    SpdLegFill fill1;
    char cLeg2Instrument[7];
    char cLeg2Symbol[11];
    uint8_t zero118[2];
    SpdOrderLeg leg2;
    SpdLegFill fill2;
    char cLeg3Instrument[7];
    char cLeg3Symbol[11];
    uint8_t zero202[2];
    SpdOrderLeg leg3;
    int32_t lPriceDifference; // negative when the second leg buys
    char cActivity[3];        // two blanks confirmed, "OC" cancelled
    uint8_t zero267[5];
    char cBrokerId[6]; // the trading member id: the order's own participant code
    int16_t iBranchId;
    int16_t iProClient;
    char cAccountNumber[11];
    char cParticipant[13];
    char cInitiatedByControl; // 'Y' or 'N'
    uint8_t zero307;
    int16_t iBookType;
    int16_t iMarketType;
    int32_t lEntryDateTime; // when the order was first entered
    int32_t lLastModified;
    char cOERemarks[25];
    uint8_t zero345;
    int16_t iSettlementPeriod;
    char cFillCondition; // '1' all or none, '0' minimum fill or stop loss
    char cDuration;      // '0' DAY, '1' IOC, '2' GTC, '3' GTD
    uint8_t zero350[2];
    int32_t lStateDateTime; // when the order reached this state
    int16_t iColFlag;       // 1 a COL order
    uint8_t zero358[2];
};
static_assert(sizeof(SpdOrderRecord) == 360);
static_assert(offsetof(SpdOrderRecord, dOrderNumber) == 8);
static_assert(offsetof(SpdOrderRecord, iNumLegs) == 16);
static_assert(offsetof(SpdOrderRecord, cLeg1Instrument) == 18);
static_assert(offsetof(SpdOrderRecord, cLeg1Symbol) == 25);
static_assert(offsetof(SpdOrderRecord, leg1.lExpiryDate) == 36);
static_assert(offsetof(SpdOrderRecord, leg1.cOptionType) == 44);
static_assert(offsetof(SpdOrderRecord, leg1.iCALevel) == 48);
static_assert(offsetof(SpdOrderRecord, leg1.lDisclosedVol) == 52);
static_assert(offsetof(SpdOrderRecord, leg1.lTotalVolRemaining) == 60);
static_assert(offsetof(SpdOrderRecord, leg1.lVolFilledToday) == 68);
static_assert(offsetof(SpdOrderRecord, leg1.lPrice) == 72);
static_assert(offsetof(SpdOrderRecord, leg1.lTriggerPrice) == 80);
static_assert(offsetof(SpdOrderRecord, leg1.iBuySell) == 84);
static_assert(offsetof(SpdOrderRecord, leg1.cPriceKind) == 89);
static_assert(offsetof(SpdOrderRecord, fill1) == 92);
static_assert(offsetof(SpdOrderRecord, cLeg2Instrument) == 100);
static_assert(offsetof(SpdOrderRecord, cLeg2Symbol) == 107);
static_assert(offsetof(SpdOrderRecord, leg2.lExpiryDate) == 120);
static_assert(offsetof(SpdOrderRecord, leg2.cOptionType) == 128);
static_assert(offsetof(SpdOrderRecord, leg2.iCALevel) == 132);
static_assert(offsetof(SpdOrderRecord, leg2.lDisclosedVol) == 136);
static_assert(offsetof(SpdOrderRecord, leg2.lPrice) == 156);
static_assert(offsetof(SpdOrderRecord, leg2.lMinFillQty) == 160);
static_assert(offsetof(SpdOrderRecord, leg2.iBuySell) == 168);
static_assert(offsetof(SpdOrderRecord, leg2.cPriceKind) == 173);
static_assert(offsetof(SpdOrderRecord, fill2) == 176);
static_assert(offsetof(SpdOrderRecord, cLeg3Instrument) == 184);
static_assert(offsetof(SpdOrderRecord, cLeg3Symbol) == 191);
static_assert(offsetof(SpdOrderRecord, leg3.lExpiryDate) == 204);
static_assert(offsetof(SpdOrderRecord, leg3.lTotalVolRemaining) == 228);
static_assert(offsetof(SpdOrderRecord, leg3.lVolFilledToday) == 236);
static_assert(offsetof(SpdOrderRecord, leg3.lPrice) == 240);
static_assert(offsetof(SpdOrderRecord, leg3.iBuySell) == 252);
static_assert(offsetof(SpdOrderRecord, leg3.cPriceKind) == 257);
static_assert(offsetof(SpdOrderRecord, lPriceDifference) == 260);
static_assert(offsetof(SpdOrderRecord, cActivity) == 264);
static_assert(offsetof(SpdOrderRecord, cBrokerId) == 272);
static_assert(offsetof(SpdOrderRecord, iBranchId) == 278);
static_assert(offsetof(SpdOrderRecord, iProClient) == 280);
static_assert(offsetof(SpdOrderRecord, cAccountNumber) == 282);
static_assert(offsetof(SpdOrderRecord, cParticipant) == 293);
static_assert(offsetof(SpdOrderRecord, cInitiatedByControl) == 306);
static_assert(offsetof(SpdOrderRecord, iBookType) == 308);
static_assert(offsetof(SpdOrderRecord, iMarketType) == 310);
static_assert(offsetof(SpdOrderRecord, lEntryDateTime) == 312);
static_assert(offsetof(SpdOrderRecord, lLastModified) == 316);
static_assert(offsetof(SpdOrderRecord, cOERemarks) == 320);
static_assert(offsetof(SpdOrderRecord, iSettlementPeriod) == 346);
static_assert(offsetof(SpdOrderRecord, cFillCondition) == 348);
static_assert(offsetof(SpdOrderRecord, cDuration) == 349);
static_assert(offsetof(SpdOrderRecord, lStateDateTime) == 352);
static_assert(offsetof(SpdOrderRecord, iColFlag) == 356);

// The name the host-response code knows the record by.
using SpreadOrderRecord = SpdOrderRecord;

// The price difference with the sign the host's confirmation carried: it is stored negated when
// the second leg buys.
inline int32_t ConfirmedPriceDifference(const SpdOrderRecord& r) {
    const int64_t stored = r.lPriceDifference;
    return int32_t(r.leg2.iBuySell == 1 ? -stored : stored);
}

// SPD_ORDER_INDEXB: (number, 1) is the order's current record.
struct SpdOrderIndexB {
    double dOrderNumber;
    int16_t iLatestStatus;
    uint8_t zero10[6];
};
static_assert(sizeof(SpdOrderIndexB) == 16);

// A leg as the two-leg keys lay it out: the option type ends the leg, the next one follows
// at the next aligned offset.
struct SpdKeyLeg {
    char cInstrumentName[7];
    char cSymbol[11];
    uint8_t zero18[2];
    int32_t lExpiryDate;
    int32_t lStrikePrice;
    char cOptionType[3];
};
static_assert(sizeof(SpdKeyLeg) == 31);

// SPD_ORDER_LEGS: a spread contract's orders.
struct SpdOrderLegs {
    SpdKeyLeg leg1;
    char cLeg2Instrument[7];
    char cLeg2Symbol[11];
    uint8_t zero49[3];
    int32_t lLeg2Expiry;
    int32_t lLeg2Strike;
    char cLeg2OptionType[3];
    uint8_t zero63;
};
static_assert(sizeof(SpdOrderLegs) == 64);
static_assert(offsetof(SpdOrderLegs, leg1.lExpiryDate) == 20);
static_assert(offsetof(SpdOrderLegs, cLeg2Instrument) == 31);
static_assert(offsetof(SpdOrderLegs, lLeg2Expiry) == 52);
static_assert(offsetof(SpdOrderLegs, cLeg2OptionType) == 60);

// SPD_ORDER_BOOK: the record's first two words (kind and latest status), then both legs.
struct SpdOrderBook {
    int16_t iOrderTradeStatus;
    int16_t iLatestStatus;
    SpdKeyLeg leg1;
    char cLeg2Instrument[7];
    char cLeg2Symbol[11];
    uint8_t zero53[3];
    int32_t lLeg2Expiry;
    int32_t lLeg2Strike;
    char cLeg2OptionType[3];
    uint8_t zero67[9];
};
static_assert(sizeof(SpdOrderBook) == 76);
static_assert(offsetof(SpdOrderBook, leg1.lExpiryDate) == 24);
static_assert(offsetof(SpdOrderBook, cLeg2Instrument) == 35);
static_assert(offsetof(SpdOrderBook, lLeg2Expiry) == 56);
static_assert(offsetof(SpdOrderBook, cLeg2OptionType) == 64);

#pragma pack(pop)

// The spread outstanding-orders search: the legs to list, whose, and where to put them.
struct SpdOrderCriteria {
    SpdOrderBook book; // the key value the search starts after
    std::vector<SpdOrderRecord>* found = nullptr;
    char cAccountFilter[11] = {}; // "ALL", "ALL CLIENT" or an account number
    char cAccountNumber[11] = {};
    int16_t slot = 1;
    int32_t selector = 0; // compared with the records' second-leg side
};
