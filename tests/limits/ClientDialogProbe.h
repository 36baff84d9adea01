#pragma once

// Stands in for the user of the client dialogs that a window runs modally, the client picker
// and the client master opened to add an account: notes what each was opened for and closes it
// unanswered as soon as it is on screen.

#include "limits/ClientDetailsDlg.h"
#include "limits/ClientMasterDlg.h"
#include "platform/win/DialogItems.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <vector>

class CClientDialogProbe : public QObject {
public:
    struct Opened {
        QWidget* owner;
        int market;
        int replyKind;   // the picker's; -1 for the client master
        QString account; // the client master's account field; empty for the picker
    };

    CClientDialogProbe() { qApp->installEventFilter(this); }
    ~CClientDialogProbe() override { qApp->removeEventFilter(this); }
    CClientDialogProbe(const CClientDialogProbe&) = delete;
    CClientDialogProbe& operator=(const CClientDialogProbe&) = delete;

    std::vector<Opened> pickers;
    std::vector<Opened> masters;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        QDialog* dialog = nullptr;
        if (auto* picker = qobject_cast<CClientDetailsDlg*>(watched)) {
            pickers.push_back({picker->parentWidget(), picker->MarketIndex(),
                               picker->ReplyWindowKind(), QString()});
            dialog = picker;
        } else if (auto* master = qobject_cast<CClientMasterDlg*>(watched)) {
            const auto* account =
                qobject_cast<QLineEdit*>(win::GetDlgItem(master, CClientMasterDlg::kIdAccount));
            masters.push_back({master->parentWidget(), master->Market(), -1,
                               account ? account->text() : QString()});
            dialog = master;
        }
        if (dialog)
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
        return false;
    }
};
