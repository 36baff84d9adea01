#pragma once

// CResetPasswordDlg ("Reset Password"): a corporate manager of the currency-derivatives market
// checks the status of one of his users and sets the password of an inactive or disabled user
// back to the market's default password. The default password comes from the settings, is shown
// masked and is never logged.

#include "limits/UserAdminDlg.h"

#include <cstdint>

class QLineEdit;
class QPushButton;

class CResetPasswordDlg : public CUserAdminDlg {
public:
    static constexpr int kIdTemplate = 216;
    static constexpr int kIdUsers = 1176;
    static constexpr int kIdCheckStatus = 1035;
    static constexpr int kIdUserId = 1178;
    static constexpr int kIdUserStatus = 1179;
    static constexpr int kIdPassword = 1180;
    static constexpr int kIdReset = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdStatus = 1049;
    static constexpr int kPasswordLength = 8;
    static constexpr char kActiveUser[] = "Password can not be reset for ACTIVE user.";
    static constexpr char kSendingReset[] = "Sending Reset Password Request to Host.";
    static constexpr char kResetDone[] = "Password has been reset successfully.";

    explicit CResetPasswordDlg(QWidget* owner = nullptr);

    void OnCheckStatus();
    void OnReset();
    void OnUserChange();
    void OnPasswordUpdate();

protected:
    void OnHostReply(QByteArrayView reply) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnUserStatus(QByteArrayView reply);
    void OnResetReply();
    void ClearUserStatus();
    void ShowErrorText(int code);
    void MakeDefault(QPushButton* button);

    QPushButton* m_pCheck = nullptr;
    QLineEdit* m_pUserId = nullptr;
    QLineEdit* m_pUserStatus = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pExit = nullptr;
    char m_cStatus = 0;
    std::int32_t m_nEcho = 0;
    std::int32_t m_nStatusUser = 0; // whose status is shown, 0 for none
};
