#include "shell/CommandRules.h"
#include "shell/CommandIds.h"
#include "shell/UserTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using CommandRules::State;

// The states of the table's columns.
State Column(char name) {
    State s;
    switch (name) {
    case 'B': // a corporate manager of member category 3 on the derivatives market
        s.cdOn = true;
        s.cdType = kUserCorpMgr;
        s.category = 3;
        break;
    case 'C': // an inquiry user on the derivatives market
        s.cdOn = true;
        s.cdType = kUserInquiry;
        break;
    case 'D': // both markets: a branch manager and a dealer of category 1
        s.cmOn = s.cdOn = true;
        s.cmType = kUserBrMgr;
        s.cdType = kUserDealer;
        s.category = 1;
        break;
    case 'E': // nobody logged on; every flag set, every window shown, the tall message window
        s.disablePrimary = s.defaultFromMW = s.orderConfirmation = s.orderPriceFocus = true;
        s.impVolatility = s.optionGreeks = true;
        s.hasMenu = s.cdTickerExists = s.cdTickerShown = s.cmTickerShown = true;
        s.assetFrameShown = s.fullMessageShown = true;
        s.messageFrameHeight = 196;
        break;
    case 'F': // nobody logged on; the derivatives ticker hidden, the small message window
        s.cdTickerExists = true;
        s.messageFrameHeight = 36;
        break;
    case 'G': // a corporate manager's type kept after the derivatives market logged off
        s.cdType = kUserCorpMgr;
        break;
    default: // 'A': nobody logged on
        break;
    }
    return s;
}

} // namespace

// Columns A to G are the states above. E enabled, D disabled (check mark untouched), 1 and 0
// enabled with the check mark set or cleared, - enabled with the check mark untouched.
TEST(CommandRules, StatesToEnabledAndChecked) {
    const struct {
        int id;
        const char* columns;
    } rows[] = {
        {Cmd::LogonOtherMarket, "EEEDEEE"},
        {Cmd::Logout, "DEEEDDD"},
        {Cmd::ConfigureAlerts, "DEEEDDD"},
        {Cmd::MarketByOrder, "EEEEEEE"},
        {Cmd::MarketByPrice, "EEEEEEE"},
        {Cmd::AuctionInquiry, "EEEEEEE"},
        {Cmd::BuyOrder, "EEEEEEE"},
        {Cmd::SellOrder, "EEEEEEE"},
        {Cmd::IndexInquiry, "DDDEDDD"},
        {Cmd::BuyBackTrades, "DDDEDDD"},
        {Cmd::KeyCtrlShiftAltT, "DDDEDDD"},
        {Cmd::KeyAltQ, "DDDEDDD"},
        {Cmd::RestrictedKey, "DDDEDDD"},
        {Cmd::ExercisePostLiquidation, "DEEEDDD"},
        {Cmd::ExPlOfflineOrderEntry, "DEEEDDD"},
        {Cmd::SpreadOrder, "DEEEDDD"},
        {Cmd::OptionsCalculator, "DEEEDDD"},
        {Cmd::SpreadMbp, "DEEEDDD"},
        {Cmd::LiquiditySchedule, "DEEEDDD"},
        {Cmd::SpreadOutstandingOrders, "DEEEDDD"},
        {Cmd::SpreadActivityLog, "DEEEDDD"},
        {Cmd::SpreadOrderStatus, "DEEEDDD"},
        {Cmd::SpreadCombinationList, "DEEEDDD"},
        {Cmd::KeyAltPgUp, "DEEEDDD"},
        {Cmd::Command214, "DEEEDDD"},
        {Cmd::GiveUpTrades, "DEDDDDD"},
        {Cmd::CloseoutOrderEntry, "DEDDDDD"},
        {Cmd::MultipleTradeCxlMod, "DDEEDDD"},
        {Cmd::ResetPassword, "DEDDDDD"},
        {Cmd::TradeModStatus, "DDDDDDE"},
        {Cmd::UnlockUser, "DEDDDDE"},
        {Cmd::KillSwitch, "EDDEEEE"},
        {Cmd::TradingMemberKillSwitch, "DDDDDDE"},
        {Cmd::UserBranchLimits, "EEDEEEE"},
        {Cmd::ResetUserId, "DEDEDDE"},
        {Cmd::DisableInquiry, "0000100"},
        {Cmd::DefaultFromMarketWatch, "0000100"},
        {Cmd::WarningCheck, "0000100"},
        {Cmd::LimitPriceFocus, "0000100"},
        {Cmd::ImpliedVolatility, "0000100"},
        {Cmd::OptionGreeks, "0000100"},
        {Cmd::MenuBar, "0000100"},
        {Cmd::CDTicker, "0000100"},
        {Cmd::KeyCtrlW, "----10-"},
        {Cmd::AssetWindow, "0000100"},
        {Cmd::FullMessageWindow, "0000100"},
        {Cmd::MessageWindow, "----10-"},
    };
    std::set<int> tested;
    for (const auto& row : rows) {
        tested.insert(row.id);
        for (int c = 0; c < 7; ++c) {
            const char column = static_cast<char>('A' + c);
            const auto ui = CommandRules::Evaluate(row.id, Column(column));
            ASSERT_TRUE(ui.has_value()) << row.id;
            const char want = row.columns[c];
            EXPECT_EQ(ui->enabled, want != 'D') << row.id << " " << column;
            if (want == '0' || want == '1')
                EXPECT_EQ(ui->checked, std::optional<bool>(want == '1')) << row.id << " " << column;
            else
                EXPECT_FALSE(ui->checked.has_value()) << row.id << " " << column;
        }
    }
    // The table covers every rule, and a command without a rule is enabled.
    std::set<int> rules;
    for (int i = 0; i < CommandRules::RuleCount(); ++i)
        rules.insert(CommandRules::RuleCommand(i));
    EXPECT_EQ(rules, tested);
    EXPECT_FALSE(CommandRules::Evaluate(Cmd::SecurityList, State{}).has_value());
}
