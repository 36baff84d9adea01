#include "limits/ClientDialogs.h"

#include "limits/ClientMasterDlg.h"
#include "limits/DebarredClientDlg.h"
#include "shell/CommandDialogs.h"

namespace {

template <class Dialog> QDialog* Make(QWidget* owner, const QString&, int) {
    auto* dialog = new win::Final<Dialog>(owner);
    dialog->CreateHandle();
    return dialog;
}

} // namespace

void InstallClientDialogs() {
    using CommandDialogs::Dialog;
    CommandDialogs::SetMaker(Dialog::ClientMaster, Make<CClientMasterDlg>);
    CommandDialogs::SetMaker(Dialog::DebarredClient, Make<CDebarredClientDlg>);
}
