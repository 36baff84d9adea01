#pragma once

// CUnlockUserDlg ("Unlock User"): a corporate manager of the currency-derivatives market picks
// one of his users, fetches the network addresses registered for him and whether he is locked,
// chooses a reason and asks the host to unlock him.

#include "limits/UserAdminDlg.h"

#include <QStringList>

#include <cstdint>

class QLineEdit;
class QListWidget;
class QPushButton;

class CUnlockUserDlg : public CUserAdminDlg {
public:
    static constexpr int kIdTemplate = 228;
    static constexpr int kIdUsers = 1128;
    static constexpr int kIdGetDetails = 1;
    static constexpr int kIdPrimaryIp = 1213;
    static constexpr int kIdSecondaryIps = 1244;
    static constexpr int kIdReason = 1239;
    static constexpr int kIdSendRequest = 1240;
    static constexpr int kIdExit = 2;
    static constexpr int kIdStatus = 1193;
    static constexpr char kRequestSent[] = "Request sent to Host - Please Wait...";
    static constexpr char kOwnUser[] = "CM can not request For self";
    static constexpr char kInvalidAddress[] = "Invalid IP Address";
    static constexpr char kNoReason[] = "Select reason for unlocking";
    static constexpr char kAlreadyUnlocked[] = "User already unlocked";
    static constexpr char kUnlockSent[] = "Unlock Request Sent successfully";

    explicit CUnlockUserDlg(QWidget* owner = nullptr);

    void OnGetDetails();
    void OnUserChange();
    void OnSendRequest();

    // The addresses kept from the last details reply: the primary one first.
    const QStringList& Addresses() const { return m_Addresses; }

protected:
    void OnHostReply(QByteArrayView reply) override;

private:
    void OnInitDialog();
    void FillReasons();
    void TakeUserList(QByteArrayView reply);
    bool OnUserDetails(QByteArrayView reply);
    void RequestUnlock(std::int32_t user, const QString& reason);
    void ShowRejection(int code, QByteArrayView reply);
    void ClearDetails();
    void EnableDetails(bool enable);
    void ClearAddresses();
    void MakeDefault(QPushButton* button);

    QPushButton* m_pGetDetails = nullptr;
    QLineEdit* m_pPrimaryIp = nullptr;
    QListWidget* m_pSecondaryIps = nullptr;
    QComboBox* m_pReason = nullptr;
    QPushButton* m_pSendRequest = nullptr;
    QPushButton* m_pExit = nullptr;
    QStringList m_Addresses;
    char m_cLocked = 0;
    char m_Echo[4]{}; // as the host sent it
};
