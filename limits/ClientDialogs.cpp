#include "limits/ClientDialogs.h"

#include "limits/ClientMasterDlg.h"
#include "limits/DebarredClientDlg.h"
#include "shell/CommandDialogs.h"

void InstallClientDialogs() {
    using CommandDialogs::Dialog;
    using CommandDialogs::DialogMaker;
    CommandDialogs::SetMaker(Dialog::ClientMaster, DialogMaker<CClientMasterDlg>());
    CommandDialogs::SetMaker(Dialog::DebarredClient, DialogMaker<CDebarredClientDlg>());
}
