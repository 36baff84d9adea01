#pragma once

// What the application object's start (CTraderApp::InitInstance) installs for the process, given
// back by a test that started one: the process-wide inputs, makers and finders read as at a fresh
// start again, so that the next test's own code, not this program's, answers.

#include "comm/NetworkSite.h"
#include "comm/SendErrorDialog.h"
#include "controls/ContractSelDlg.h"
#include "localdb/ShellInputs.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/CommandDialogs.h"
#include "shell/ThreadWnd.h"

inline void GiveBackAppServices() {
    DataPaths::SetInputs({});
    LocalDbShell::SetInputs({});
    SetNetworkSite(nullptr);
    SetThreadWindowMakers({});
    SetSendErrorDialogPresenter(nullptr);
    CContractSelDlg::SetSelectedContractFinder(nullptr);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::LockoutInterval, {});
    ExchangeTime::SetClockInputs({});
    gHandler.m_fnChannelX25Address = {};
}
