#pragma once

// What a slip shows, one record per family, filled from a host message or a stored record and
// printed by the family's two builders (tabular and one-line) from this record alone. Texts are
// trimmed of trailing blanks.

#include <QByteArray>
#include <QString>

#include <cstdint>

// A capital-market order event.
struct OrderSlipFields {
    int16_t code = 0; // 2073 confirmed, 2074 modified, 2075 cancelled, 2042, 2072 rejections
    QByteArray symbol;
    QByteArray series;
    double orderNumber = 0;
    int32_t disclosedQty = 0;
    int32_t quantity = 0;
    int32_t price = 0;        // hundredths
    int32_t triggerPrice = 0; // hundredths
    int32_t goodTill = 0;     // days up to 999, else a host date
    int32_t minFillQty = 0;
    int16_t side = 0; // 1 buy
    QByteArray account;
    int16_t bookType = 0;
    int32_t time = 0;
    QByteArray remarks;
    QByteArray settlor;
    uint16_t terms = 0; // kCmTerm... bits
    int16_t auctionNumber = 0;
    char participantType = 0;
    int16_t settlementPeriod = 0;
    QByteArray counterParty;
    QByteArray memberId;
    int16_t proCli = 0; // 1 client, 2 pro
};

// A derivatives order event.
struct DerivOrderSlipFields {
    int16_t code = 0;
    QByteArray instrument;
    QByteArray symbol;
    int32_t expiry = 0;
    int32_t strike = 0; // 1e-7; negative for a future
    QByteArray optionType;
    double orderNumber = 0;
    int32_t disclosedQty = 0;
    int32_t quantity = 0;
    int32_t price = 0;        // 1e-7
    int32_t triggerPrice = 0; // 1e-7
    int32_t goodTill = 0;
    int32_t minFillQty = 0;
    int16_t side = 0;
    QByteArray account;
    int16_t bookType = 0;
    int32_t time = 0;
    QByteArray remarks;
    QByteArray participant;
    uint16_t terms = 0; // kDerivTerm... bits
    QByteArray counterParty;
    QByteArray memberId;
    int16_t proCli = 0;
    char openClose = 0;    // 'O' open
    char coverUncover = 0; // 'U' uncovered
    int16_t colType = 0;   // 0 none, 1 COL, 2 BOC, 3 BOC-COL
};

// A trade event of either market; the derivatives fields stay empty for the capital market.
struct TradeSlipFields {
    int16_t code = 0; // 2222 confirmed, 2282 cancelled, 2287/5439/5570 modified, ...
    QByteArray symbol;
    QByteArray series;
    double orderNumber = 0;
    int32_t tradeNumber = 0;
    int32_t quantity = 0;
    int32_t price = 0; // hundredths (capital market) or 1e-7 (derivatives)
    int16_t side = 0;  // 1 bought
    QByteArray account;
    int16_t bookType = 0;
    int32_t orderTime = 0;
    int32_t tradeTime = 0;
    QByteArray remarks;
    QByteArray settlor;
    QByteArray counterParty;
    int16_t proCli = 0;
    // Derivatives.
    QByteArray instrument;
    int32_t expiry = 0;
    int32_t strike = 0;
    QByteArray optionType;
    QByteArray participant;
    char openClose = 0;
    char coverUncover = 0;
    int32_t userId = 0;
    int16_t branchId = 0;
};

// One leg of a spread, two-leg or three-leg order.
struct SpreadLegSlipFields {
    QByteArray instrument;
    QByteArray symbol;
    int32_t expiry = 0;
    int32_t strike = 0; // 1e-7; negative for a future
    QByteArray optionType;
    int32_t quantity = 0;
    int32_t price = 0; // 1e-7
    int16_t side = 0;  // 1 buy
    char openClose = 0;
    char coverUncover = 'U';
    uint16_t terms = 0; // kDerivTerm... bits of the first flag byte
};

// A spread, two-leg or three-leg order event.
struct SpreadOrderSlipFields {
    double orderNumber = 0;
    int16_t code = 0; // 2124-2126 confirmed, 2130-2132 cancelled, 2136-2138 modified, 2154-2156
    QByteArray memberId;
    int16_t proCli = 0; // 1 client
    QByteArray account;
    QByteArray participant;
    QByteArray remarks;
    int32_t priceDifference = 0; // 1e-7
    int16_t bookType = 0;
    int32_t time = 0;
    int16_t col = 0; // 1 a COL order
    SpreadLegSlipFields legs[3];
};

// A give-up trade's approval or rejection.
struct GiveUpSlipFields {
    int16_t code = 0; // 4502, 4506 approved; 4505, 4507 rejected; any other has no title
    QByteArray instrument;
    QByteArray symbol;
    int32_t expiry = 0;
    int32_t strike = 0; // 1e-7; negative for a future
    QByteArray optionType;
    double orderNumber = 0;
    int32_t tradeNumber = 0;
    int32_t quantity = 0;
    int32_t price = 0; // 1e-7
    int16_t side = 0;  // 1 bought
    int16_t bookType = 0;
    int32_t giveUpTime = 0;
    QByteArray participant;
    char openClose = 0;    // 'O' open
    char coverUncover = 0; // 'U' uncovered
};

// An exercise request's or position liquidation's confirmation, as texts.
struct ExerciseSlipFields {
    int16_t code = 0;        // 4002 confirmed, 4007 modified, 4010 cancelled
    bool exercise = false;   // an exercise request; else a position liquidation
    int16_t requestType = 0; // 1 exercise, 2 do not exercise
    int16_t marketType = 0;  // 1 normal, 2 odd lot, 3 spot, 4 auction
    QString member;
    QString user;
    QString branch;
    QString requestNumber;
    QString quantity;
    QString date;
    QString account;
    QString clientFlag; // "CLI" or "PRO"
    QString remarks;
    QString time;
    QString symbol;
    QString instrument;
    QString optionType;
    QString strike; // "-1" for a contract without one
    QString expiry;
    QString participant;
};

// Terms of a capital-market order.
inline constexpr uint16_t kCmTermMinFill = 0x01;
inline constexpr uint16_t kCmTermAon = 0x02;
inline constexpr uint16_t kCmTermIoc = 0x04;
inline constexpr uint16_t kCmTermGtc = 0x08;
inline constexpr uint16_t kCmTermDay = 0x10;
inline constexpr uint16_t kCmTermStopLoss = 0x20;
inline constexpr uint16_t kCmTermMarket = 0x40;
inline constexpr uint16_t kCmTermAtOpen = 0x80;

// Terms of a derivatives order.
inline constexpr uint16_t kDerivTermAon = 0x0001;
inline constexpr uint16_t kDerivTermIoc = 0x0002;
inline constexpr uint16_t kDerivTermGtc = 0x0004;
inline constexpr uint16_t kDerivTermDay = 0x0008;
inline constexpr uint16_t kDerivTermMt = 0x0010;
inline constexpr uint16_t kDerivTermStopLoss = 0x0020;
inline constexpr uint16_t kDerivTermMarket = 0x0040;
inline constexpr uint16_t kDerivTermAtOpen = 0x0080;
inline constexpr uint16_t kDerivTermMinFill = 0x8000;
