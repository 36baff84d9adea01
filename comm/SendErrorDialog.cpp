/*
 * Forwards showing and closing of the send-error dialog to the installed presenter, read afresh
 * from an atomic pointer on each call, and numbers the dialogs by ticket.
 */
#include "comm/SendErrorDialog.h"

#include <QtGlobal>
#include <atomic>

namespace {
std::atomic<CSendErrorDialogPresenter*> g_presenter{nullptr}; // read by the links' threads
std::atomic<win::WPARAM> g_lastTicket{0};
} // namespace

void SetSendErrorDialogPresenter(CSendErrorDialogPresenter* presenter) {
    g_presenter.store(presenter);
}

namespace SendErrorDialog {

win::WPARAM NewTicket() {
    // The count is raised before it is returned, so the first ticket is 1 and not 0, which
    // CTcpSession keeps for "no dialog".
    return ++g_lastTicket;
}

void Show(win::HWND notify, win::UINT message, win::WPARAM ticket) {
    if (CSendErrorDialogPresenter* presenter = g_presenter.load())
        presenter->Show(notify, message, ticket);
    else
        qWarning("send-error dialog: \"%s\"", kText);
}

void Close(win::WPARAM ticket) {
    if (CSendErrorDialogPresenter* presenter = g_presenter.load()) presenter->Close(ticket);
}

} // namespace SendErrorDialog
