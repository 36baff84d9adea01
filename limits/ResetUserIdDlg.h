#pragma once

// CResetUserIdDlg ("Reset User Id"): a corporate or branch manager asks the host of the capital
// market or of the currency-derivatives market to reset (log off) one of his users' ids.

#include "limits/UserAdminDlg.h"

#include <cstdint>

class QPushButton;
class QRadioButton;

class CResetUserIdDlg : public CUserAdminDlg {
public:
    static constexpr int kIdTemplate = 203;
    static constexpr int kIdCM = 1130;
    static constexpr int kIdCD = 1131;
    static constexpr int kIdUsers = 1128;
    static constexpr int kIdReset = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdStatus = 1116;

    explicit CResetUserIdDlg(QWidget* owner = nullptr);

    int Market() const { return m_nMarket; }
    void OnMarketCM();
    void OnMarketCD();
    void OnReset();
    void OnUserEditUpdate();

    // Why a typed user id cannot be reset on a market (a string id), or 0 when it can.
    static int RefusalOf(const QString& text, int market);

protected:
    void OnHostReply(QByteArrayView reply) override;

private:
    void OnInitDialog();
    void ChooseMarket(int market);
    void OnResetReply(std::int32_t user);
    void ShowRejection(int code);
    void EnableReset(bool enable);

    QRadioButton* m_pCM = nullptr;
    QRadioButton* m_pCD = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pExit = nullptr;
    int m_nMarket = 1;
};
