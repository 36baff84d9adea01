#include "limits/DebarredClientDlg.h"

#include "localdb/LocalDB.h"
#include "shell/AppData.h"

CDebarredClientDlg::CDebarredClientDlg(QWidget* parent)
    : CClientMasterDlg(parent, CClientList::Debarred, kIdTemplate, "Debarred Client Master") {}

void CDebarredClientDlg::OnClientAdded() {
    gApp.m_bDebarredClients = 1;
}

void CDebarredClientDlg::OnNoClientFound() {
    // A search can come back empty for its prefixes, or for this member alone, while other
    // clients are debarred: the flag goes only with the last of them.
    if (gLocalDB && gLocalDB->IsDebarredCliDBEmpty() == 1) gApp.m_bDebarredClients = 0;
}
