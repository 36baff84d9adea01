#pragma once

// The messages the market keeps and answers with: offsets of the order, spread order, trade and
// trade change messages, and what every answer of the market does to the message it answers.

#include "tools/hostsim/SimWire.h"

#include <QByteArray>

#include <algorithm>

namespace SimMarketLayout {

// The wire's fields as every part of the market reads and writes them.
using SimWire::Get16;
using SimWire::Get32;
using SimWire::GetDouble;
using SimWire::Put16;
using SimWire::Put32;
using SimWire::PutDouble;

// An order, spread order or trade message, offsets from its start.
namespace Ord {
constexpr int kSize = 240;
constexpr int kToken = 54;
constexpr int kNumber = 98;
constexpr int kAccount = 106;
constexpr int kBookType = 116;
constexpr int kSide = 118;
constexpr int kDisclosed = 120;
constexpr int kDisclosedLeft = 124; // what is left of the disclosed part
constexpr int kLeft = 128;
constexpr int kVolume = 132;
constexpr int kFilledToday = 136;
constexpr int kPrice = 140;
constexpr int kTrigger = 144;
constexpr int kGoodTill = 148;
constexpr int kEntry = 152;
constexpr int kModified = 160;
constexpr int kTerms = 164;
constexpr int kTrader = 168;
constexpr int kBroker = 172;
constexpr int kOpenClose = 201;
constexpr int kParticipant = 202;
constexpr int kProClient = 214;
} // namespace Ord
namespace Spd {
constexpr int kSize = 404;
constexpr int kPriceDifference = 240;
constexpr int kLegs[] = {244, 324}; // legs 2 and 3
constexpr int kLegSide = 40, kLegLeft = 50, kLegVolume = 54, kLegOpenClose = 76;
// A leg's quantities (disclosed, what is left of it, left, volume, filled today) in the order of
// the first leg's, from Ord::kDisclosed; its price and terms.
constexpr int kLegQuantities = 42, kQuantitiesSize = 20, kLegPrice = 62, kLegTerms = 74;
} // namespace Spd
namespace Trd {
constexpr int kSize = 210;
constexpr int kNumber = 40;
constexpr int kBroker = 48;
constexpr int kTrader = 54;
constexpr int kAccount = 58;
constexpr int kSide = 68;
constexpr int kVolume = 70;
constexpr int kDisclosed = 74;
constexpr int kLeft = 78;
constexpr int kDisclosedLeft = 82;
constexpr int kPrice = 86;
constexpr int kTerms = 90;
constexpr int kGoodTill = 92;
constexpr int kFill = 96;
constexpr int kFillQuantity = 100;
constexpr int kFillPrice = 104;
constexpr int kFilledToday = 108;
constexpr int kActivity = 112;
constexpr int kTime = 114;
constexpr int kToken = 132;
constexpr int kContract = 136, kContractSize = 28;
constexpr int kOpenClose = 164;
constexpr int kPreviousOpenClose = 165;
constexpr int kBookType = 166;
constexpr int kNewQuantity = 168;
constexpr int kPreviousAccount = 172;
constexpr int kParticipant = 182;
constexpr int kPreviousParticipant = 194;
} // namespace Trd
// A trade's change (5440, 5445) and its notice (5441, 5446).
namespace Chg {
constexpr int kSize = 154;
constexpr int kTrade = 72;
constexpr int kNewVolume = 86;
constexpr int kBuyAccount = 106, kSellAccount = 116;
constexpr int kBuyParticipant = 126, kSellParticipant = 138;
} // namespace Chg

// Book types of orders.
constexpr int kRegularLot = 1, kSpecialTerms = 2, kStopLossBook = 3, kTouchedBook = 10;
constexpr int kExPlSize = 160; // an exercise or position-liquidation request and its answers

constexpr int kMachineByte = 37;
constexpr int kBuy = 1;
constexpr int kInvalidData = 16419; // "Order contains invalid data."
constexpr int kNotFound = 16273;

// A message as the exchange sends it back: its code, error code, the time it goes at and the
// exchange's machine.
inline QByteArray Answered(QByteArray m, int code, qint32 now, int error = 0) {
    SimWire::Put16(m, 10, code);
    SimWire::Put16(m, 12, error);
    SimWire::Put32(m, 4, now);
    m[kMachineByte] = 1;
    SimWire::Put16(m, 38, int(m.size()));
    return m;
}

// A refusal: its error code, and its text at 54, `width` wide.
inline QByteArray Refusal(int code, qint32 now, int error, QByteArrayView text, int width = 128) {
    constexpr int kTextAt = 54;
    QByteArray m = SimWire::Message(code, kTextAt + width, now, error);
    SimWire::PutText(m, kTextAt, width, text);
    return m;
}

inline void CopyField(QByteArray& to, int at, const QByteArray& from, int fromAt, int width) {
    to.replace(at, width, from.mid(fromAt, width).leftJustified(width, '\0'));
}

inline bool Buys(const QByteArray& order) {
    return SimWire::Get16(order, Ord::kSide) == kBuy;
}

// What the market shows of a booked order: with a disclosed quantity, what is left of its
// disclosed part; else all that is left of it.
inline qint32 ShownQuantity(const QByteArray& order) {
    const qint32 left = SimWire::Get32(order, Ord::kLeft);
    return SimWire::Get32(order, Ord::kDisclosed) > 0
               ? std::min(left, SimWire::Get32(order, Ord::kDisclosedLeft))
               : left;
}
// An order's disclosed part, whole again: as it enters, is changed, or its part has traded.
inline void RefillDisclosed(QByteArray& order) {
    SimWire::Put32(
        order, Ord::kDisclosedLeft,
        std::min(SimWire::Get32(order, Ord::kDisclosed), SimWire::Get32(order, Ord::kLeft)));
}

// The account criteria of an inquiry: "ALL" any order; "ALL CLIENT" a client's; else that
// account.
inline bool AccountMatches(const QByteArray& criteria, const QByteArray& order) {
    constexpr int kClient = 1;
    if (criteria == "ALL") return true;
    if (criteria.startsWith("ALL CLIENT")) return SimWire::Get16(order, Ord::kProClient) == kClient;
    return SimWire::Text(order, Ord::kAccount, 10) == criteria;
}

} // namespace SimMarketLayout
