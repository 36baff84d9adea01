#pragma once

// The spread order record (SPD_ORDER, 10010 of the individual database): one state of a spread,
// two-leg or three-leg order, with the legs' contracts inside; the lookup values of its keys and
// the search criteria of the spread outstanding orders. The bytes between the fields named here
// are the writer's and are carried as they are.

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

struct SpdOrderRecord {
    int16_t iOrderTradeStatus; // OrderKind: 1 to 6
    int16_t iLatestStatus;     // 0 superseded, 1 current
    uint8_t writer4[4];
    double dOrderNumber;
    int16_t iMarker; // 1 on the records the lists show
    char cLeg1Instrument[7];
    char cLeg1Symbol[11];
    int32_t lLeg1Expiry;
    int32_t lLeg1Strike;
    char cLeg1OptionType[3];
    uint8_t writer47[53];
    char cLeg2Instrument[7];
    char cLeg2Symbol[11];
    uint8_t writer118[2];
    int32_t lLeg2Expiry;
    int32_t lLeg2Strike;
    char cLeg2OptionType[3];
    uint8_t writer131[37];
    int16_t iSelector;
    uint8_t writer170[102];
    char cBrokerId[6]; // the trading member id: the order's own participant code
    int16_t iBranchId;
    int16_t iProClient;
    char cAccountNumber[11];
    uint8_t writer293[67];
};
static_assert(sizeof(SpdOrderRecord) == 360);
static_assert(offsetof(SpdOrderRecord, dOrderNumber) == 8);
static_assert(offsetof(SpdOrderRecord, iMarker) == 16);
static_assert(offsetof(SpdOrderRecord, cLeg1Instrument) == 18);
static_assert(offsetof(SpdOrderRecord, cLeg1Symbol) == 25);
static_assert(offsetof(SpdOrderRecord, lLeg1Expiry) == 36);
static_assert(offsetof(SpdOrderRecord, lLeg1Strike) == 40);
static_assert(offsetof(SpdOrderRecord, cLeg1OptionType) == 44);
static_assert(offsetof(SpdOrderRecord, cLeg2Instrument) == 100);
static_assert(offsetof(SpdOrderRecord, cLeg2Symbol) == 107);
static_assert(offsetof(SpdOrderRecord, lLeg2Expiry) == 120);
static_assert(offsetof(SpdOrderRecord, lLeg2Strike) == 124);
static_assert(offsetof(SpdOrderRecord, cLeg2OptionType) == 128);
static_assert(offsetof(SpdOrderRecord, iSelector) == 168);
static_assert(offsetof(SpdOrderRecord, cBrokerId) == 272);
static_assert(offsetof(SpdOrderRecord, cAccountNumber) == 282);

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
    int32_t selector = 0; // compared with the records' selector
};
