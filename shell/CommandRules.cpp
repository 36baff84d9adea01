/*
 * Decides from a snapshot of sessions, flags and windows whether a command is enabled and whether
 * it carries a check mark. State::Current gathers everything once; Evaluate then finds the
 * command's row and calls its function with that snapshot alone, so commands judged against one
 * State agree with each other. The rule functions read no globals, so a condition on something new
 * needs a State field that Current fills. A command without a row gets no answer, which means
 * enabled.
 */
#include "shell/CommandRules.h"

#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/FrameLayout.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

namespace CommandRules {
namespace {

using S = const State&;

// For commands without a mark of their own: checked stays empty, so the present mark is left
// alone.
Ui Enable(bool on) {
    return Ui{on, std::nullopt};
}
// For toggles: the command is enabled either way, and false clears the mark instead of leaving it.
Ui Check(bool on) {
    return Ui{true, on};
}

// A plain function pointer is enough because the lambdas in the table capture nothing; one with a
// capture would not convert.
struct Rule {
    int id;
    Ui (*rule)(S);
};

// Searched from the top, so an id must have one row only; a second row with the same id would not
// be reached. The first rule counts logons: none or one gives 0 or 1 and enables it, both give 2
// and disable it.
constexpr Rule kRules[] = {
    {Cmd::LogonOtherMarket, [](S s) { return Enable(int(s.cmOn) + int(s.cdOn) < 2); }},
    {Cmd::Logout, [](S s) { return Enable(s.cmOn || s.cdOn); }},
    // Alerts are watched for the logged-on market's user.
    {Cmd::ConfigureAlerts, [](S s) { return Enable(s.cmOn || s.cdOn); }},
    {Cmd::MarketByOrder, [](S) { return Enable(true); }},
    {Cmd::MarketByPrice, [](S) { return Enable(true); }},
    {Cmd::AuctionInquiry, [](S) { return Enable(true); }},
    {Cmd::BuyOrder, [](S) { return Enable(true); }},
    {Cmd::SellOrder, [](S) { return Enable(true); }},
    {Cmd::IndexInquiry, [](S s) { return Enable(s.cmOn); }},
    {Cmd::BuyBackTrades, [](S s) { return Enable(s.cmOn); }},
    {Cmd::KeyCtrlShiftAltT, [](S s) { return Enable(s.cmOn); }},
    {Cmd::KeyAltQ, [](S s) { return Enable(s.cmOn); }},
    {Cmd::RestrictedKey, [](S s) { return Enable(s.cmOn); }},
    {Cmd::ExercisePostLiquidation, [](S s) { return Enable(s.cdOn); }},
    {Cmd::ExPlOfflineOrderEntry, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadOrder, [](S s) { return Enable(s.cdOn); }},
    {Cmd::OptionsCalculator, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadMbp, [](S s) { return Enable(s.cdOn); }},
    {Cmd::LiquiditySchedule, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadOutstandingOrders, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadActivityLog, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadOrderStatus, [](S s) { return Enable(s.cdOn); }},
    {Cmd::SpreadCombinationList, [](S s) { return Enable(s.cdOn); }},
    {Cmd::KeyAltPgUp, [](S s) { return Enable(s.cdOn); }},
    {Cmd::Command214, [](S s) { return Enable(s.cdOn); }},
    {Cmd::GiveUpTrades,
     [](S s) {
         // Names the two categories it shuts out, so any other category passes, while the closeout
         // rule below names the two it admits. A category added later would gain this command but
         // not that one.
         return Enable(s.cdOn && s.category != kMemberCategory1 && s.category != kMemberCategory2 &&
                       s.cdType == kUserCorpMgr);
     }},
    {Cmd::CloseoutOrderEntry,
     [](S s) {
         return Enable(
             s.cdOn &&
             (s.category == kRestrictedMemberCategory || s.category == kMemberCategory4) &&
             s.cdType == kUserCorpMgr);
     }},
    {Cmd::MultipleTradeCxlMod,
     [](S s) { return Enable(s.cdOn && s.category != kRestrictedMemberCategory); }},
    {Cmd::ResetPassword, [](S s) { return Enable(s.cdOn && s.cdType == kUserCorpMgr); }},
    {Cmd::TradeModStatus,
     [](S s) {
         // Reads no logon flag: user types and category alone decide, here and in the rules that
         // follow down to ResetUserId.
         return Enable(s.cdType == kUserCorpMgr && s.category != kRestrictedMemberCategory);
     }},
    {Cmd::UnlockUser, [](S s) { return Enable(s.cdType == kUserCorpMgr); }},
    {Cmd::KillSwitch,
     [](S s) {
         // Shuts out a single user type, where the rule for the trading member switch below
         // demands one particular type.
         return Enable(s.cdType != kUserInquiry && s.category != kRestrictedMemberCategory);
     }},
    {Cmd::TradingMemberKillSwitch,
     [](S s) {
         return Enable(s.cdType == kUserCorpMgr && s.category != kRestrictedMemberCategory);
     }},
    {Cmd::UserBranchLimits,
     [](S s) {
         // kUserDealer counts only for the currency-derivatives session; the same type in the
         // capital market does not enable the command.
         return Enable(s.cmType == kUserCorpMgr || s.cmType == kUserBrMgr ||
                       s.cdType == kUserDealer || s.cdType == kUserCorpMgr ||
                       s.cdType == kUserBrMgr);
     }},
    {Cmd::ResetUserId,
     [](S s) {
         // The same test as for UserBranchLimits, without the dealer type.
         return Enable(s.cmType == kUserCorpMgr || s.cmType == kUserBrMgr ||
                       s.cdType == kUserCorpMgr || s.cdType == kUserBrMgr);
     }},
    {Cmd::DisableInquiry, [](S s) { return Check(s.disablePrimary); }},
    {Cmd::DefaultFromMarketWatch, [](S s) { return Check(s.defaultFromMW); }},
    {Cmd::WarningCheck, [](S s) { return Check(s.orderConfirmation); }},
    {Cmd::LimitPriceFocus, [](S s) { return Check(s.orderPriceFocus); }},
    {Cmd::ImpliedVolatility, [](S s) { return Check(s.impVolatility); }},
    {Cmd::OptionGreeks, [](S s) { return Check(s.optionGreeks); }},
    {Cmd::MenuBar, [](S s) { return Check(s.hasMenu); }},
    {Cmd::CDTicker, [](S s) { return Check(s.cdTickerShown); }},
    {Cmd::KeyCtrlW, [](S s) { return s.cdTickerExists ? Check(s.cmTickerShown) : Ui{}; }},
    {Cmd::AssetWindow, [](S s) { return Check(s.assetFrameShown); }},
    {Cmd::FullMessageWindow, [](S s) { return Check(s.fullMessageShown); }},
    {Cmd::MessageWindow,
     [](S s) {
         // A height of -1 means there is no message frame; the default Ui then keeps the command
         // enabled and its mark untouched. Otherwise only an exact match with the large height
         // sets the mark, and any other height clears it.
         return s.messageFrameHeight < 0
                    ? Ui{}
                    : Check(s.messageFrameHeight == CFrameLayout::kLargeMessageHeight);
     }},
};

// The frame of the first window of a kind while its window is live.
const CMDIChild* FirstFrame(int kind) {
    // Slot 0 is the first window of the kind. The result is null for an empty slot and also for a
    // view without a frame, so callers must test it.
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    return view ? view->GetFrame() : nullptr;
}

// A missing frame counts as not shown, so the mark is cleared, not left as it was.
bool FrameShown(int kind) {
    const CMDIChild* frame = FirstFrame(kind);
    return frame && frame->isVisible();
}

} // namespace

// Copies values and keeps no pointers, so a State outlives the windows it was read from but does
// not follow later changes; take a fresh one for each round of questions.
State State::Current() {
    State s;
    const CMarketSession& cm = gApp.m_Sessions[kMarketCM];
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // Only exactly 1 counts as logged on; any other value of the flag reads as off.
    s.cmOn = cm.m_bLoggedOn == 1;
    s.cdOn = cd.m_bLoggedOn == 1;
    s.cmType = cm.m_nUserType;
    s.cdType = cd.m_nUserType;
    // The category comes from this session alone, whatever the capital-market session holds.
    s.category = cd.m_nMemberCategory;
    s.disablePrimary = gApp.m_bDisablePrimary != 0;
    s.defaultFromMW = gApp.m_bDefaultFromMW != 0;
    s.orderConfirmation = gApp.m_bOrderConfirmation != 0;
    s.orderPriceFocus = gApp.m_bOrderPriceFocus != 0;
    s.impVolatility = gApp.m_bImpVolatility != 0;
    s.optionGreeks = gApp.m_bOptionGreeks != 0;
    // The first test covers a main frame that does not exist; hasMenu is then false.
    s.hasMenu = gApp.m_pMainFrame && gApp.m_pMainFrame->HasMenu();
    const CMDIChildView* cdTicker = CMDIChildView::InSlot(kWndFOTicker, 0);
    const CMDIChildView* cmTicker = CMDIChildView::InSlot(kWndCMTicker, 0);
    s.cdTickerExists = cdTicker != nullptr;
    // The tickers are judged by the view itself, the asset and full message windows below by their
    // frame.
    s.cdTickerShown = cdTicker && cdTicker->isVisible();
    s.cmTickerShown = cmTicker && cmTicker->isVisible();
    s.assetFrameShown = FrameShown(kWndIndex);
    s.fullMessageShown = FrameShown(kWndFullMessage);
    // Without a frame the field keeps its default of -1, which the MessageWindow rule tests for.
    if (const CMDIChild* message = FirstFrame(kWndMessage))
        s.messageFrameHeight = message->height();
    return s;
}

// An empty result means there is no rule. That differs from a Ui whose checked is empty, where a
// rule exists but has no say on the mark.
std::optional<Ui> Evaluate(int id, const State& state) {
    for (const Rule& r : kRules)
        if (r.id == id) return r.rule(state);
    return std::nullopt;
}

int RuleCount() {
    return static_cast<int>(std::size(kRules));
}

// Lets a caller walk the table from 0 to RuleCount() - 1. An index outside gives 0, an id no row
// uses, so Evaluate has no answer for it.
int RuleCommand(int index) {
    return index >= 0 && index < RuleCount() ? kRules[index].id : 0;
}

} // namespace CommandRules
