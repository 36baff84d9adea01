#pragma once

// CLogonForm: what the logon window decides about what the user typed before a sign-on goes
// out: the user id, the member id, the password and the password policy of a new password with
// its confirmation. It keeps the state of the new-password steps; the window shows its verdicts.

#include <QString>

class CLogonForm {
public:
    // Field ids of the logon window (the index of each input control).
    enum Field {
        kNoField = -1,
        kMarketField = 0,
        kUserIdField = 1,
        kMemberIdField = 2,
        kPasswordField = 3,
        kNewPasswordField = 4,
        kDealerIdField = 5,
    };

    struct Entry {
        QString userId;
        QString memberId;
        QString password;
        QString newPassword;
    };

    enum class Step {
        Refuse,    // the text goes to the status line; nothing is sent
        RefuseBox, // the text is shown in a message box; nothing is sent
        AskRetype, // the new password was taken; the user retypes it
        ResetAll,  // the text goes to the status line and the form is reset
        Send,      // the sign-on may go out
    };

    struct Verdict {
        Step step = Step::Send;
        QString text;
        int clearField = kNoField; // emptied
        int focusField = kNoField; // gets the focus
    };

    // Checks an entry in the order the window tells its faults. `otherMemberId` is the member id
    // of the other market's session when that market is logged on, else null. `defaultPassword`
    // is the market's initial password, which a user must change.
    Verdict Check(const Entry& entry, const QString& otherMemberId, const QString& defaultPassword);

    // Back to the first entry.
    void Reset();

    bool MustChange() const { return m_bMustChange; }
    int NewPasswordStep() const { return m_nNewPasswordStep; }
    int ConfirmationAttempt() const { return m_nConfirmationAttempt; }

    // True when `typed` equals the default password over the typed text's length.
    static bool MatchesDefault(const QString& typed, const QString& defaultPassword);

    // The least number of characters of a new password.
    static constexpr int kMinNewPassword = 8;

private:
    bool m_bMustChange = false;
    int m_nNewPasswordStep = 1;
    int m_nConfirmationAttempt = 1;
    QString m_strFirstNewPassword;
};
