#pragma once

// The dialogs, sheets and tool windows of other subsystems that the application's commands
// open. The shell knows them by entry; the subsystem that builds one installs its maker at
// start-up, and until then the entry makes a stand-in that names the window.

#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QString>

#include <functional>

namespace CommandDialogs {

enum class Dialog : int {
    MarketMovement,
    NetPosition,
    OnlineBackup,
    SecurityList,
    OptionsCalculator,
    AdvancedOptionCalculator,
    VolatilityAndRates,
    YieldCalculator,
    FuturePriceYieldCalculator,
    TickerSelection,
    ClientMaster,
    DebarredClient,
    ShortDescriptor,
    DbSnapshot,
    OrderEntryDefault,
    LiquiditySchedule,
    OfflinePrint,
    OnlinePrint,
    LockoutInterval,
    GiveUpTrades,
    OrderLimits,
    UserBranchLimits,
    ResetUserId,
    CloseOutOrder,
    MultiTradeCxlMod,
    ResetPassword,
    TradeModStatus,
    PortfolioMonitor,
    UnlockUser,
    KillSwitch,
    TradingMemberKillSwitch,
    ActiveSecurityList,
    OfflineOrderEntry,
    ExPlSheet,
    ZeroCouponYield,
    IndexGraph,
    BuyBackTrades,
    ReportReprint,
    OfflineExPl,
    Count
};
constexpr int kCount = static_cast<int>(Dialog::Count);

// An entry's class, its dialog template (0 where it has none), the name the window shows, and
// whether it is a property sheet (opened on a page).
struct DialogClass {
    Dialog dialog;
    const char* className;
    int templateId;
    const char* title;
    bool sheet;
};
const DialogClass& ClassOf(Dialog dialog);

// Makes the window of an entry: its owner, the caption a sheet is constructed with (empty for
// a dialog's own) and the page a sheet opens on. Null when it cannot be made.
using Maker = std::function<QDialog*(QWidget* owner, const QString& caption, int page)>;
// Installs the maker of an entry (an empty one brings the stand-in back).
void SetMaker(Dialog dialog, Maker maker);
// The maker of a dialog built on its owner alone (no caption or page), with its handle made.
template <class D> Maker DialogMaker() {
    return [](QWidget* owner, const QString&, int) -> QDialog* {
        auto* dialog = new win::Final<D>(owner);
        dialog->CreateHandle();
        return dialog;
    };
}
// The window of an entry, made by its maker or as the stand-in.
QDialog* Make(Dialog dialog, QWidget* owner, const QString& caption, int page);

} // namespace CommandDialogs
