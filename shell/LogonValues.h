#pragma once

// How logon completion applies the user's saved values (UserValues.h) to the application data:
// each step reads the values of one market's user and sets the fields that order entry, the
// market watch, the online backup and the menus read. A value that cannot be read counts as
// empty; the files read here are optional and their errors silent. GUI thread.

#include <QString>

#include <functional>

namespace LogonValues {

inline constexpr char kOnlinePrint[] = "Online Print";
inline constexpr char kOnlinePrintOn[] = "1|1";
// The Offline Print dialog's last choices of a market.
inline constexpr char kOfflinePrint[] = "Offline Print";
inline constexpr char kStpQuestion[] =
    "Self Trade Prevention Option is set to 'Cancel Passive Order' by default. \nDo you want to "
    "change it?";
inline constexpr char kStpCaption[] = "Self Trade Prevention Option";
inline constexpr char kStpLogText[] = "Self Trade Prevention Option has been set to ";
inline constexpr char kCancelPassive[] = "'Cancel Passive Order'.";

// "Online Print" of the market's user written as "1|1".
void WriteOnlinePrint(int market);
// The online backup's options cleared, then read from the market's user.
void ReadOnlineBackup(int market);
// The market watch's price font: on when "MarketWatchPriceFont" is empty or "1".
void ApplyPriceFont(int market);
// The option flags of the menus and order entry.
void ApplyOptionFlags(int market);
// The order-entry values of the logon market: the modes and client detail, the saved
// order-entry defaults, cross-currency and close-out values when the first mode is 1, and the
// self-trade-prevention option. While the user has no option yet he is asked whether to change
// the default; on Yes runOrderEntryDefault lets him (the order-entry defaults dialog).
void ApplyOrderEntryValues(int market, const std::function<void()>& runOrderEntryDefault);
// The file of a market's user that keeps his market-price-protection percent ("MPP<id>.dat").
QString MarketPriceProtectionFile(int market);
// The market-price-protection value of the currency-derivatives user from "MPP<id>.dat".
void ReadMarketPriceProtection();
// The spread price differences the limits left ("Pricediff<id>CD.dat" in the system folder)
// copied to the user's database folder as "Pricediff<id>.dat".
void CopySpreadPriceDifferences();

} // namespace LogonValues
