#pragma once

// The kill switches: modal Yes/No questions that cancel, with one quick cancellation, every
// outstanding order of the logged-on user (CKillSwitchDlg) or of every user of the user's
// trading member (CTMKillSwitchDlg). "No" is the default answer; nothing waits for the host,
// whose answers reach the message area.

#include "platform/win/MsgTarget.h"
#include "responses/OrderEntryRecord.h"

#include <QDialog>

class QLabel;

class CKillSwitchDlg : public QDialog, public win::CMsgTarget {
public:
    // The question's static text.
    static constexpr int kIdcQuestion = 1246;

    explicit CKillSwitchDlg(QWidget* owner = nullptr);

    // The criteria record of the quick cancellation: every contract field "any", both sides,
    // every book, both client types, the user's own branch and id.
    virtual OrderEntryRecord BuildCancelRecord() const;

protected:
    // Sizes the dialog (in dialog units of its font) and sets the question.
    CKillSwitchDlg(QWidget* owner, const QString& title, int widthDlu, const QString& question);
    void accept() override;
    QLabel* Question() const { return m_pQuestion; }

private:
    QLabel* m_pQuestion = nullptr;
};

class CTMKillSwitchDlg : public CKillSwitchDlg {
public:
    explicit CTMKillSwitchDlg(QWidget* owner = nullptr);
    // As the user's, for every branch and user of the member.
    OrderEntryRecord BuildCancelRecord() const override;
};

// Lets the kill-switch commands run the two dialogs.
void InstallKillSwitchDialogs();
