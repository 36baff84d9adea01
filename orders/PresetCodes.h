#pragma once

// The numbers an OrderPreset carries and the commands that start an order: what the preset asks
// for (its operation), who built it (its source), and the menu commands of order entry.

#include <cstdint>

namespace PresetOp {
inline constexpr int16_t kTradeModification = 1;
inline constexpr int16_t kTradeCancellation = 2;
inline constexpr int16_t kOrderModification = 3;
inline constexpr int16_t kOrderCancellation = 4;
inline constexpr int16_t kOrderEntry = 5;
inline constexpr int16_t kQuickCancellation = 6;
inline constexpr int16_t kSpreadOrder = 7;
inline constexpr int16_t kMultiLegModification = 8;
inline constexpr int16_t kMultiLegCancellation = 9;
inline constexpr int16_t kOfflineSheet = 10;
inline constexpr int16_t kCallerKind = 11; // the preset's side word names the window kind
inline constexpr int16_t kCallerKindToo = 12;
inline constexpr int16_t kOrderStatus = 13;
inline constexpr int16_t kSpreadOrderStatus = 14;
inline constexpr int16_t kMultiTradeDialog = 15;
inline constexpr int16_t kCloseOutDialog = 16;
} // namespace PresetOp

namespace PresetSource {
inline constexpr int16_t kCommand = 0;
inline constexpr int16_t kHandOver = 2; // a market watch or the options chain hands a contract on
inline constexpr int16_t kMarketByPrice = 4;
inline constexpr int16_t kBehindOrderWindow = 8; // the window active before the order window
inline constexpr int16_t kOrderLog = 14;
inline constexpr int16_t kSpreadOrderDetails = 15;
inline constexpr int16_t kPreviousTrades = 16;
inline constexpr int16_t kAuctionInquiry = 17;
inline constexpr int16_t kMarketByAggregate = 21;
inline constexpr int16_t kMarketByAggregateToo = 22;
inline constexpr int16_t kTBillMarketByPrice = 23;
inline constexpr int16_t kTBillMarketByPriceToo = 24;
inline constexpr int16_t kCalculator = 26; // hand-over to the Future Price / Yield Calculator
} // namespace PresetSource

// The side word of a preset, and the spread side a spread order is started with.
namespace PresetSide {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kBuy = 1;
inline constexpr int16_t kSell = 2;
inline constexpr int32_t kSpreadBuy = 2;
inline constexpr int32_t kSpreadSell = 3;
inline constexpr int32_t kSpreadNone = 4;
} // namespace PresetSide

// Menu and accelerator commands of order entry.
namespace OrderCommand {
inline constexpr int kBuy = 7008;
inline constexpr int kSell = 7009;
inline constexpr int kSellKeypad = 32853;
inline constexpr int kModify = 7010;
inline constexpr int kCancel = 7011;
inline constexpr int kOrderStatus = 7013;
inline constexpr int kSpreadOrder = 7024;
inline constexpr int kTradeModify = 32812;
inline constexpr int kTradeCancel = 32813;
inline constexpr int kQuickCancel = 32822;
inline constexpr int kSpreadOrderStatus = 32823;
} // namespace OrderCommand

// The function ids whose rights the order commands check.
namespace OrderFunction {
inline constexpr int kOrderEntry = 20;
inline constexpr int kSpreadOrder = 21;
inline constexpr int kTradeChange = 22;
inline constexpr int kOrderStatus = 40;
inline constexpr int kSpreadOrderStatus = 41;
} // namespace OrderFunction

// Kinds of the selected market-watch row that order commands treat apart.
namespace WatchRowKind {
inline constexpr int kNone = -1; // no market watch visible
inline constexpr int kSpread = 5;
inline constexpr int kAsset = 6;
inline constexpr int kCrossCurrency = 7;
} // namespace WatchRowKind
