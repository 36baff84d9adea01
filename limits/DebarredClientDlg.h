#pragma once

// CDebarredClientDlg: "Debarred Client Master" (template 213), the Client Master's dialog over
// the clients debarred from trading. Order entry looks an account up in this list while the
// application's debarred-clients flag is set: an added client sets it, and it is cleared once
// the list is seen to be empty. It touches no default account, remembers no folders and
// writes no backup.

#include "limits/ClientMasterDlg.h"

class CDebarredClientDlg : public CClientMasterDlg {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 213;

    explicit CDebarredClientDlg(QWidget* parent = nullptr);

protected:
    void OnClientAdded() override;
    void OnNoClientFound() override;
    void OnClientDeleted(const QByteArray&) override {}
    int LoadFolders() override { return 1; }
    int StoreFolders() override { return 1; }
    void OnExited() override {}
};
