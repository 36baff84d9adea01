#pragma once

#include "comm/SendErrorDialog.h"

#include <QDialog>
#include <QPointer>
#include <map>

// The send-error dialog of the TCP links: caption "ZOVACD", "Error While Sending Packet To
// Host" and one button "Cancel" (id 2).
class CSendErrorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSendErrorDlg(QWidget* parent = nullptr);
};

// Shows the dialogs the links ask for on the GUI thread, modal and without holding up the
// links: Show and Close are queued to the GUI thread in the order they are called.
class CSendErrorDialogs : public CSendErrorDialogPresenter {
public:
    void Show(win::HWND notify, win::UINT message, win::WPARAM ticket) override;
    void Close(win::WPARAM ticket) override;

private:
    std::map<win::WPARAM, QPointer<CSendErrorDlg>> m_open; // GUI thread only
};

// Installs one process-wide CSendErrorDialogs (GUI thread, at start-up).
void InstallSendErrorDialogs();
