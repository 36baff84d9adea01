#pragma once

// COrderLimitsPage: the "Order Limits" tab of the order limits sheet. The order value (lakhs)
// and quantity limits the host keeps per user, and on the currency-derivatives market the
// spread order limits too. A dealer sees his own; a corporate or branch manager picks a user of
// his member, asks the host for that user's limits and sets new ones. The logged-on user's own
// limits also live in his session, which order entry checks; the page keeps them up to date
// when the host confirms a change of them.

#include "controls/PropertySheet.h"
#include "platform/win/MsgTarget.h"
#include "protocol/PendingList.h"
#include "services/AwaitedReply.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COrderLimitsPage : public CPropertyPage, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 192;
    static constexpr int kIdUserLabel = 1241;
    static constexpr int kIdUser = 1027;
    static constexpr int kIdCheck = 1099;
    static constexpr int kIdValue = 1090;
    static constexpr int kIdQuantity = 1091;
    static constexpr int kIdUnlimited = 1092;
    static constexpr int kIdSet = 1098;
    static constexpr int kIdSpreadGroup = 1242;
    static constexpr int kIdSpreadValue = 1094;
    static constexpr int kIdSpreadQuantity = 1095;
    static constexpr int kIdSpreadUnlimited = 1100;
    static constexpr int kIdSetSpread = 1101;
    static constexpr int kIdCM = 1096;
    static constexpr int kIdCD = 1097;
    static constexpr int kIdStatus = 1035;
    static constexpr char kSendingToHost[] = "Sending message to Host..";
    static constexpr char kWaitingForHost[] = "Waiting for host to response..";
    static constexpr char kSendingRequest[] = "Sending request..";
    static constexpr char kUpdated[] = "Update successful";
    static constexpr char kFaultyReply[] = "Error in response - Please Try Again ";
    // A value limit typed that is no number (after "Spread " in the spread group).
    static constexpr char kValueNotValid[] = "Value limit not valid";
    // The time limit of the wait for the host's answers: when none came, the page says so.
    static constexpr int kHostWaitTimer = 1;

    // The limits read from a group's controls or from a reply.
    struct LimitSetting {
        double value = 0;    // wire units; -1.0 unlimited
        double quantity = 0; // -1.0 unlimited
        std::int32_t userId = 0;
        std::int16_t mode = 0; // 1 unlimited, 2 values given
        std::int16_t valueMissing = 0;
        std::int16_t quantityMissing = 0;
        std::int16_t valueInvalid = 0; // the value edit held no number
        bool operator==(const LimitSetting&) const = default;
    };

    COrderLimitsPage();
    ~COrderLimitsPage() override;

    void OnInitDialog() override;
    void OnChooseCM();
    void OnChooseCD();
    void OnCheckLimits();
    // "&Set" and "S&et Spread": only these send limits, not the sheet's OK.
    virtual void OnSet();
    void OnSetSpread();
    void OnUserChanged();

    int Market() const { return m_nMarket; }
    QString StatusText() const;
    QComboBox* UserList() const { return m_pUser; }
    QLineEdit* Value(bool spread = false) const { return GroupOf(spread).value; }
    QLineEdit* Quantity(bool spread = false) const { return GroupOf(spread).quantity; }
    QCheckBox* Unlimited(bool spread = false) const { return GroupOf(spread).unlimited; }
    QPushButton* SetButton(bool spread = false) const { return GroupOf(spread).set; }
    QPushButton* CheckButton() const { return m_pCheck; }
    QPushButton* DefaultButton() const { return m_pDefault; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group {
        QLineEdit* value = nullptr;
        QLineEdit* quantity = nullptr;
        QCheckBox* unlimited = nullptr;
        QPushButton* set = nullptr;
        LimitSetting current;
        std::int32_t user = 0; // whose limits the group shows (a host reply named him)
    };

    const Group& GroupOf(bool spread) const { return spread ? m_Spread : m_Order; }
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void OnReplyCD(QByteArrayView reply);
    void OnReplyCM(QByteArrayView reply);
    void OnUserList(QByteArrayView reply);
    void OnRejected(QByteArrayView reply, Group& group);
    void SendAsk(std::int32_t userId);
    void PostAsk(std::int16_t code, int length, std::int32_t userId);
    // The checks of a group's Set, then its request; texts: what the group's status texts begin
    // with ("Spread " for the spread group).
    void SendSet(Group& group, std::int16_t code, const QString& texts);
    void SetCM();
    void ShowLimits(Group& group, double value, double quantity, double unitsPerLakh);
    void ShowSession();
    // The group's limits as typed, for the user it shows; the value in units of
    // 10^-lakhDecimals lakh.
    LimitSetting ReadGroup(const Group& group, int lakhDecimals) const;
    void EnableInputs(Group& group, bool enable);
    void OnUnlimited(Group& group);
    void OnValueEdited(Group& group, QLineEdit* edit);
    void SetDefault(QPushButton* button);
    void SetStatus(const QString& text);
    // A request went out whose reply (of replyCode) the page waits for; TakeAwaited answers
    // whether a reply of the code was awaited, and the wait ends with the last one owed.
    void Await(std::int16_t replyCode);
    bool TakeAwaited(std::int16_t replyCode);
    void EndWaitWhenNothingOwed();
    // The time limit ran out: nothing is owed any longer, and the page can be used again.
    void OnNoReply();
    bool IsOwnBranchManagerId(std::int32_t userId) const;

    CPendingList m_PendingList;
    Group m_Order;
    Group m_Spread;
    int m_nMarket = 0;
    int m_nListRequested = 0;
    int m_nSlot = -1;
    QPushButton* m_pDefault = nullptr;
    QLabel* m_pUserLabel = nullptr;
    QComboBox* m_pUser = nullptr;
    QPushButton* m_pCheck = nullptr;
    QGroupBox* m_pSpreadGroup = nullptr;
    QRadioButton* m_pCM = nullptr;
    QRadioButton* m_pCD = nullptr;
    QLabel* m_pStatus = nullptr;
    // Replies awaited, by transaction code: a reply nobody here asked for is left alone.
    std::map<std::int16_t, int> m_Awaited;
    bool m_bListOwed = false; // the manager's user list was asked for and has not come
    CAwaitedReply m_HostWait{kHostWaitTimer};
};
