/*
 * Shows send-error dialogs for callers on other threads and reports a cancelled one back by a
 * posted message. Show and Close run their work in the application object's thread, so m_open
 * needs no lock. The ticket links the two calls and travels back in the message.
 */
#include "shell/SendErrorDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMargin = 12;
} // namespace

CSendErrorDlg::CSendErrorDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(SendErrorDialog::kIdTemplate));
    setWindowTitle(QLatin1String(SendErrorDialog::kCaption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin * 2, kMargin, kMargin * 2, kMargin);
    layout->setSpacing(kMargin);
    auto* text = new QLabel(QLatin1String(SendErrorDialog::kText));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QLatin1String(SendErrorDialog::kCancel));
    cancel->setObjectName(win::DialogItemName(SendErrorDialog::kIdCancel));
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// Tickets must differ among open dialogs, as m_open keeps one dialog per ticket.
void CSendErrorDialogs::Show(win::HWND notify, win::UINT message, win::WPARAM ticket) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this, notify, message, ticket] {
        auto* dialog = new CSendErrorDlg;
        m_open[ticket] = dialog;
        // Cancel, Escape and closing the window all end in rejected. The entry goes first, so a
        // later Close for this ticket finds nothing; deletion is deferred because the dialog is
        // still emitting the signal.
        QObject::connect(dialog, &QDialog::rejected, dialog,
                         [this, dialog, notify, message, ticket] {
                             m_open.erase(ticket);
                             dialog->deleteLater();
                             win::PostMessage(notify, message, ticket, 0);
                         });
        dialog->show();
    });
}

void CSendErrorDialogs::Close(win::WPARAM ticket) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this, ticket] {
        const auto it = m_open.find(ticket);
        if (it == m_open.end()) return;
        // Copied before the erase, which destroys the pointer held in the map.
        const QPointer<CSendErrorDlg> dialog = it->second;
        m_open.erase(it);
        if (!dialog) return;
        // Drops the rejected handler, so a dialog closed by its link posts no message.
        dialog->disconnect(dialog);
        dialog->accept();
        dialog->deleteLater();
    });
}

void InstallSendErrorDialogs() {
    static CSendErrorDialogs dialogs;
    SetSendErrorDialogPresenter(&dialogs);
}
