#pragma once

// The side, pro/client and trade-type codes the order log and the trade log turn into their
// column texts. Stored records and live confirmations code them differently: a stored value
// outside its list leaves the column empty, a live one always fills it.

#include <QString>

#include <cstdint>

namespace LogCodes {

// Buy/sell of a stored order or trade.
enum StoredSide : int16_t { kStoredBuy = 1, kStoredSell = 2 };
// Buy/sell of a confirmation: 1 a buy, anything else a sell.
enum LiveSide : int16_t { kLiveBuy = 1 };
// Pro/client of a stored order or trade.
enum StoredProCli : int16_t { kStoredClient = 1, kStoredPro = 2 };
// Pro/client of an order confirmation: 2 the member's own account, anything else a client.
enum LiveProCli : int16_t { kLivePro = 2 };
// The trade-type word of a stored trade.
enum TradeKind : int16_t { kTradeOfRegular = 1, kTradeOfSpread = 2 };

inline QString StoredSideText(int16_t v) {
    return v == kStoredBuy    ? QStringLiteral("B")
           : v == kStoredSell ? QStringLiteral("S")
                              : QString();
}
inline QString LiveSideText(int16_t v) {
    return v == kLiveBuy ? QStringLiteral("B") : QStringLiteral("S");
}
// A spread order is shown by its first leg: "SSP" when that leg buys, "BSP" when it sells.
inline QString StoredSpreadSideText(int16_t v) {
    return v == kStoredBuy    ? QStringLiteral("SSP")
           : v == kStoredSell ? QStringLiteral("BSP")
                              : QString();
}
inline QString LiveSpreadSideText(int16_t v) {
    return v == kLiveBuy ? QStringLiteral("SSP") : QStringLiteral("BSP");
}
inline QString StoredProCliText(int16_t v) {
    return v == kStoredPro      ? QStringLiteral("PRO")
           : v == kStoredClient ? QStringLiteral("CLI")
                                : QString();
}
inline QString LiveProCliText(int16_t v) {
    return v == kLivePro ? QStringLiteral("PRO") : QStringLiteral("CLI");
}
inline QString TradeKindText(int16_t v) {
    return v == kTradeOfRegular  ? QStringLiteral("RL")
           : v == kTradeOfSpread ? QStringLiteral("SPD")
                                 : QString();
}

} // namespace LogCodes
