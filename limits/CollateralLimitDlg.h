#pragma once

// CCollateralLimitDlg: "Collateral Limit Setup" (template 195), the collateral limits the host
// keeps for the trading member and participant codes of the member on the currency-derivatives
// market: the code list, one code's set, used and remaining limits in lakhs, a new limit (or
// Unlimited), their print, and the view of every code. The window of kind 46 while it lives.

#include "controls/PropertySheet.h"
#include "limits/CollateralLimitRequest.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CCollateralLimitDlg : public CPropertyPage, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 195;
    static constexpr int kIdCodeList = 1004;
    static constexpr int kIdOk = 1003;
    static constexpr int kIdUnlimited = 1002;
    static constexpr int kIdNewLimit = 1006;
    static constexpr int kIdCodeLabel = 1016;
    static constexpr int kIdCode = 1007;
    static constexpr int kIdNameLabel = 1015;
    static constexpr int kIdName = 1008;
    static constexpr int kIdSet = 1009;
    static constexpr int kIdUsed = 1017;
    static constexpr int kIdRemaining = 1020;
    static constexpr int kIdModify = 1010;
    static constexpr int kIdPrint = 1011;
    static constexpr int kIdViewAll = 1035;
    static constexpr int kIdStatus = 1012;
    // The time limit of the wait for the host's answer.
    static constexpr int kHostWaitTimer = 1;

    enum State {
        kOpened = 1,
        kViewSent = 2,
        kModifySent = 3,
        kListShown = 4,
        kLimitsShown = 5,
        kListFailed = 6,
        kModifyFailed = 7,
        kViewFailed = 8
    };

    // Runs the collateral limit view (tests put their own in).
    static std::function<void(QWidget* parent)> s_fnRunView;

    CCollateralLimitDlg();
    ~CCollateralLimitDlg() override;

    void OnInitDialog() override;
    void OnOk();
    void OnModify();
    void OnPrint();
    void OnViewAll();
    void OnUnlimited();
    void OnNewLimitEdited();
    void OnCodeChanged();

    int CurrentState() const { return m_nState; }
    QString StatusText() const;
    QString Text(int id) const;
    QComboBox* CodeList() const { return m_pCodes; }
    QCheckBox* UnlimitedBox() const { return m_pUnlimited; }
    QLineEdit* NewLimit() const { return m_pNewLimit; }
    // The lines the page prints after its title and footer.
    QStringList PrintBody() const;
    // A host message (header in local order).
    void OnReply(QByteArrayView message);

private:
    void SetState(int state);
    // Anything the page says ends its wait for the host; AwaitHost says it waits, until an
    // answer or the time limit.
    void SetStatus(const QString& text);
    void AwaitHost(std::int16_t replyCode);
    void ShowLimits(const CollateralLimits& limits, bool modified);
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    CCollateralLimitRequest m_Request;
    CAwaitedReply m_HostWait{kHostWaitTimer};
    int m_nState = kOpened;
    int m_nSlot = -1;
    bool m_bCodeChosen = false;
    QString m_strCode; // the code the last OK asked about
    QComboBox* m_pCodes;
    QPushButton* m_pOk;
    QCheckBox* m_pUnlimited;
    QLineEdit* m_pNewLimit;
    QLabel* m_pCodeLabel;
    QLabel* m_pNameLabel;
    QLineEdit* m_pCode;
    QLineEdit* m_pName;
    QLineEdit* m_pSet;
    QLineEdit* m_pUsed;
    QLineEdit* m_pRemaining;
    QPushButton* m_pModify;
    QPushButton* m_pPrint;
    QPushButton* m_pViewAll;
    QLabel* m_pStatus;
};
