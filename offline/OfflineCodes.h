#pragma once

// The codes an offline order line holds and their translation onto the order-entry record.
// A line and the entry number the same choices differently (pro/client, terms, validity, book
// type with its market-if-touched flag), so every translation is one table here.

#include <cstdint>

namespace offline {

// Codes written in the columns of an order line.
enum class LineBook : int { kRegularLot = 1, kSpecialTerms = 2, kStopLoss = 3 };
enum class LineSide : int { kBuy = 1, kSell = 2 };
enum class LineValidity : int { kDay = 1, kGtc = 2, kGtDays = 3, kGtd = 4, kIoc = 5 };
enum class LineTerms : int { kNone = 0, kMinimumFill = 1, kAllOrNone = 2 };
enum class LineProCli : int { kPro = 1, kCli = 2 };

// Codes of the order-entry record (OrderEntryRecord).
enum class EntryBook : int16_t {
    kNone = 0,
    kRegularLot = 1,
    kSpecialTerms = 2,
    kStopLoss = 3,
    kMarketIfTouched = 10,
};
enum class EntryDuration : int16_t {
    kNone = 0,
    kDay = 1,
    kIoc = 2,
    kGtc = 3,
    kGtd = 4,
    kGtDays = 5
};
enum class EntryTerms : int16_t { kNone = 0, kAllOrNone = 1, kMinimumFill = 2 };
enum class EntryProCli : int16_t { kNone = 0, kPro = 1, kCli = 2 };
enum class EntryTrigger : int16_t { kNone = -1, kMarketIfTouched = 3, kStopLoss = 4 };

// Line -> entry. A value outside the line's codes gives the entry's "none".
constexpr EntryBook ToEntryBook(int lineBook, bool marketIfTouched) {
    switch (lineBook) {
    case int(LineBook::kRegularLot):
        return EntryBook::kRegularLot;
    case int(LineBook::kSpecialTerms):
        return EntryBook::kSpecialTerms;
    case int(LineBook::kStopLoss):
        return marketIfTouched ? EntryBook::kMarketIfTouched : EntryBook::kStopLoss;
    default:
        return EntryBook::kNone;
    }
}
constexpr EntryTrigger ToEntryTrigger(int lineBook, bool marketIfTouched) {
    if (lineBook != int(LineBook::kStopLoss)) return EntryTrigger::kNone;
    return marketIfTouched ? EntryTrigger::kMarketIfTouched : EntryTrigger::kStopLoss;
}
constexpr EntryDuration ToEntryDuration(int lineValidity) {
    switch (lineValidity) {
    case int(LineValidity::kDay):
        return EntryDuration::kDay;
    case int(LineValidity::kGtc):
        return EntryDuration::kGtc;
    case int(LineValidity::kGtDays):
        return EntryDuration::kGtDays;
    case int(LineValidity::kGtd):
        return EntryDuration::kGtd;
    case int(LineValidity::kIoc):
        return EntryDuration::kIoc;
    default:
        return EntryDuration::kNone;
    }
}
constexpr EntryTerms ToEntryTerms(int lineTerms) {
    switch (lineTerms) {
    case int(LineTerms::kMinimumFill):
        return EntryTerms::kMinimumFill;
    case int(LineTerms::kAllOrNone):
        return EntryTerms::kAllOrNone;
    default:
        return EntryTerms::kNone;
    }
}
constexpr EntryProCli ToEntryProCli(int lineProCli) {
    switch (lineProCli) {
    case int(LineProCli::kPro):
        return EntryProCli::kPro;
    case int(LineProCli::kCli):
        return EntryProCli::kCli;
    default:
        return EntryProCli::kNone;
    }
}

// Entry -> line; 0 where the line has no code (the column stays blank).
constexpr int ToLineBook(int16_t entryBook) {
    switch (EntryBook(entryBook)) {
    case EntryBook::kRegularLot:
        return int(LineBook::kRegularLot);
    case EntryBook::kSpecialTerms:
        return int(LineBook::kSpecialTerms);
    case EntryBook::kStopLoss:
    case EntryBook::kMarketIfTouched:
        return int(LineBook::kStopLoss);
    default:
        return 0;
    }
}
constexpr int ToLineValidity(int16_t entryDuration) {
    switch (EntryDuration(entryDuration)) {
    case EntryDuration::kDay:
        return int(LineValidity::kDay);
    case EntryDuration::kIoc:
        return int(LineValidity::kIoc);
    case EntryDuration::kGtc:
        return int(LineValidity::kGtc);
    case EntryDuration::kGtd:
        return int(LineValidity::kGtd);
    case EntryDuration::kGtDays:
        return int(LineValidity::kGtDays);
    default:
        return 0;
    }
}
constexpr int ToLineTerms(int16_t entryTerms) {
    switch (EntryTerms(entryTerms)) {
    case EntryTerms::kAllOrNone:
        return int(LineTerms::kAllOrNone);
    case EntryTerms::kMinimumFill:
        return int(LineTerms::kMinimumFill);
    default:
        return 0;
    }
}
constexpr int ToLineProCli(int16_t entryProCli) {
    switch (EntryProCli(entryProCli)) {
    case EntryProCli::kPro:
        return int(LineProCli::kPro);
    case EntryProCli::kCli:
        return int(LineProCli::kCli);
    default:
        return 0;
    }
}

// Spread orders. The spread side is numbered three ways: the spread page's BSP/SSP choice 1/2,
// the spread entry record's side 0/1 (a bought spread sells its first leg and buys its second),
// and the line's leg sides (LineSide). Pro/client: the line 1 PRO / 2 CLI, the spread entry
// record's client flag 0 PRO / 1 CLI.
enum class ListSpreadSide : int { kBsp = 1, kSsp = 2 };
enum class EntrySpreadSide : int32_t { kBsp = 0, kSsp = 1 };
enum class EntrySpreadProCli : int16_t { kPro = 0, kCli = 1 };

constexpr EntrySpreadSide ToEntrySpreadSide(ListSpreadSide side) {
    return side == ListSpreadSide::kBsp ? EntrySpreadSide::kBsp : EntrySpreadSide::kSsp;
}
constexpr ListSpreadSide ToListSpreadSide(int32_t entrySide) {
    return EntrySpreadSide(entrySide) == EntrySpreadSide::kBsp ? ListSpreadSide::kBsp
                                                               : ListSpreadSide::kSsp;
}
// The spread side of a line's two leg sides: bought when leg 1 sells and leg 2 buys, else sold.
constexpr EntrySpreadSide SpreadSideOfLegs(int leg1Side, int leg2Side) {
    return leg1Side == int(LineSide::kSell) && leg2Side == int(LineSide::kBuy)
               ? EntrySpreadSide::kBsp
               : EntrySpreadSide::kSsp;
}
// The spread side a list row shows for a line's leg sides: sold only when leg 1 buys and leg 2
// sells. It differs from SpreadSideOfLegs only for lines whose legs trade the same side, which
// fail their checks.
constexpr EntrySpreadSide RowSpreadSideOfLegs(int leg1Side, int leg2Side) {
    return leg1Side == int(LineSide::kBuy) && leg2Side == int(LineSide::kSell)
               ? EntrySpreadSide::kSsp
               : EntrySpreadSide::kBsp;
}
// The line's side of leg 1 (leg 0) or leg 2 (leg 1) of an entry's spread side.
constexpr LineSide LegSideOfSpread(int32_t entrySide, int leg) {
    const bool bought = EntrySpreadSide(entrySide) == EntrySpreadSide::kBsp;
    return bought == (leg == 0) ? LineSide::kSell : LineSide::kBuy;
}
constexpr EntrySpreadProCli ToEntrySpreadProCli(int lineProCli) {
    return lineProCli == int(LineProCli::kCli) ? EntrySpreadProCli::kCli : EntrySpreadProCli::kPro;
}
constexpr LineProCli ToLineSpreadProCli(int16_t clientFlag) {
    return EntrySpreadProCli(clientFlag) == EntrySpreadProCli::kPro ? LineProCli::kPro
                                                                    : LineProCli::kCli;
}

} // namespace offline
