/*
 * Connects the client dialogs to the program's commands and runs two of them directly as modal
 * dialogs that live on the stack until they close.
 */
#include "limits/ClientDialogs.h"

#include "limits/ClientDetailsDlg.h"
#include "limits/ClientMasterDlg.h"
#include "limits/DebarredClientDlg.h"
#include "shell/CommandDialogs.h"

void InstallClientDialogs() {
    using CommandDialogs::Dialog;
    using CommandDialogs::DialogMaker;
    CommandDialogs::SetMaker(Dialog::ClientMaster, DialogMaker<CClientMasterDlg>());
    CommandDialogs::SetMaker(Dialog::DebarredClient, DialogMaker<CDebarredClientDlg>());
}

void OpenClientPicker(QWidget* owner, int market, int replyKind) {
    CClientDetailsDlg dialog(owner);
    // Both values must be set before exec, which reads the market to fill the list.
    dialog.SetMarketIndex(market);
    dialog.SetReplyWindowKind(replyKind);
    dialog.exec();
}

void AddToClientMaster(QWidget* owner, int market, const QString& account) {
    win::Final<CClientMasterDlg> dialog(owner);
    dialog.CreateHandle();
    dialog.PresetNewAccount(market, account);
    dialog.exec();
}
