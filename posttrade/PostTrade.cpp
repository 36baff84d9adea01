/*
 * Puts the post-trade windows and message texts behind hooks of the shell and the message
 * formatter. InstallPostTrade registers dialog makers and a function that formats the answer
 * texts; RemovePostTrade sets hooks back to null. The hooks are static state, so they stay in
 * place until replaced or cleared.
 */
#include "posttrade/PostTrade.h"

#include "messages/MessageFormatter.h"
#include "posttrade/BuyBackTradesDlg.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlSheet.h"
#include "posttrade/GiveUpTrdDlg.h"
#include "posttrade/OfflineExPlDlg.h"
#include "posttrade/OnlineBackupDlg.h"
#include "shell/CommandDialogs.h"

void InstallPostTrade() {
    InstallExPlSheet();
    InstallOnlineBackup();
    CommandDialogs::SetMaker(CommandDialogs::Dialog::GiveUpTrades,
                             CommandDialogs::DialogMaker<CGiveUpTrdDlg>());
    CommandDialogs::SetMaker(CommandDialogs::Dialog::BuyBackTrades,
                             CommandDialogs::DialogMaker<CBuyBackTradesDlg>());
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OfflineExPl,
                             CommandDialogs::DialogMaker<COfflineExPlDlg>());
    // One formatter without a sheet for each answer: nothing carries over between answers.
    CMessageFormatter::s_fnExPlTexts = [](QByteArrayView message, MessageRecord& record) {
        CExPlMsgFormatter formatter;
        return formatter.FormatMessageArea(message, record);
    };
}

// Clears slot by slot without a record of what was installed: a dialog added to InstallPostTrade
// needs its own null here, or its maker stays registered.
void RemovePostTrade() {
    CMessageFormatter::s_fnExPlTexts = nullptr;
    CommandDialogs::SetMaker(CommandDialogs::Dialog::ExPlSheet, nullptr);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OnlineBackup, nullptr);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::GiveUpTrades, nullptr);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::BuyBackTrades, nullptr);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OfflineExPl, nullptr);
}
