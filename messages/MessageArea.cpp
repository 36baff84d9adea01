/*
 * Registers the view classes and makers through which the message windows are later created; no
 * window is created here.
 */
#include "messages/MessageArea.h"

#include "messages/AlertsDlg.h"
#include "messages/FullMessageWindow.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageServer.h"
#include "messages/MessageWindow.h"
#include "messages/ReplyRelayWnd.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

void InstallMessageArea() {
    CWindowCreator::SetViewClass(kWndMessage, &CMessageWindow::kClass);
    CWindowCreator::SetViewClass(kWndMessageServer, &CMessageServer::kClass);
    CWindowCreator::SetViewClass(kWndFullMessage, &CFullMessageWindow::kClass);
    // The server is looked up when the relay is made, not at registration, so a server created
    // later is still found. Without one the relay receives a null formatter.
    SetThreadKindWindowMaker(kWndReplyRelay, []() -> std::unique_ptr<win::CMsgTarget> {
        CMessageServer* server = CMessageServer::Find();
        return std::make_unique<win::Final<CReplyRelayWnd>>(
            server ? server->GetFormatter(CMessageFormatter::kMarket) : nullptr);
    });
    InstallAlertsDialog();
}
