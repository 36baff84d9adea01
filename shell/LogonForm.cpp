/*
 * Judges one logon entry per call and returns a verdict with the message, the field to empty and
 * the field to focus. Check returns at the first failed test, so later tests can rely on earlier
 * ones. The new-password steps span several calls through the members; Check does not set them
 * back, so Reset must come before a fresh entry.
 */
#include "shell/LogonForm.h"

namespace {

constexpr char kEnterUserId[] = "The User Id must be entered";
constexpr char kEnterMember[] = "Trading Member must be entered";
constexpr char kOtherMember[] =
    "Logging into multiple markets from different member id is not allowed";
constexpr char kLogonFormEnterPassword[] = "The Password must be entered";
constexpr char kMustChange[] = "Password must be changed";
constexpr char kPolicy[] = "Password set is not in lines of the password policy.";
constexpr char kSameAsCurrent[] =
    "New Password entered is the same as the current one -please enter another.";
constexpr char kNotValid[] = "New Password entered not valid";
constexpr char kRetype[] = "Retype New Password to confirm";
constexpr char kConfirmAgain[] = "Invalid Password confirmation - Please confirm";
constexpr char kTypedTwice[] = "New Password incorrectly typed twice - Please re-enter all fields";

CLogonForm::Verdict Refuse(const char* text, int clear, int focus) {
    return {CLogonForm::Step::Refuse, QLatin1String(text), clear, focus};
}

} // namespace

// With the default "abcdef", "abc" matches and "abcdefg" does not. Empty text matches too, so
// Check tests for emptiness before calling this.
bool CLogonForm::MatchesDefault(const QString& typed, const QString& defaultPassword) {
    return typed.size() <= defaultPassword.size() && defaultPassword.startsWith(typed);
}

void CLogonForm::Reset() {
    m_bMustChange = false;
    m_nNewPasswordStep = 1;
    m_nConfirmationAttempt = 1;
    m_strFirstNewPassword.clear();
}

CLogonForm::Verdict CLogonForm::Check(const Entry& entry, const QString& otherMemberId,
                                      const QString& defaultPassword) {
    // Only the first five characters are judged. toInt gives 0 for text that is not a number, so
    // "12a" is refused like "0".
    const QString userId = entry.userId.left(5);
    if (userId.isEmpty() || userId.toInt() == 0)
        return Refuse(kEnterUserId, kUserIdField, kUserIdField);
    if (entry.memberId.isEmpty()) return Refuse(kEnterMember, kNoField, kMemberIdField);
    if (!otherMemberId.isNull()) {
        // Trailing spaces are dropped, so a stored "AB  " equals a typed "AB"; the typed id is
        // compared as it stands.
        QString other = otherMemberId;
        while (other.endsWith(QLatin1Char(' ')))
            other.chop(1);
        if (entry.memberId != other)
            return {Step::RefuseBox, QLatin1String(kOtherMember), kNoField, kMemberIdField};
    }
    const bool hasNew = !entry.newPassword.isEmpty();
    if (!m_bMustChange) {
        if (entry.password.isEmpty()) return Refuse(kLogonFormEnterPassword, kNoField, kPasswordField);
        if (!hasNew && MatchesDefault(entry.password, defaultPassword)) {
            m_bMustChange = true;
            return Refuse(kMustChange, kPasswordField, kNewPasswordField);
        }
    }
    if (!hasNew) return {Step::Send, QString(), kNoField, kNoField};

    if (m_nNewPasswordStep == 1) {
        if (entry.newPassword.size() < kMinNewPassword)
            return Refuse(kPolicy, kNewPasswordField, kNewPasswordField);
        if (entry.newPassword == entry.password)
            return Refuse(kSameAsCurrent, kNewPasswordField, kNewPasswordField);
        if (MatchesDefault(entry.newPassword, defaultPassword))
            return Refuse(kNotValid, kNewPasswordField, kNewPasswordField);
        // From step 2 on, the policy tests above are skipped and the retyped text is only compared
        // with this copy.
        m_strFirstNewPassword = entry.newPassword;
        m_nNewPasswordStep = 2;
        return {Step::AskRetype, QLatin1String(kRetype), kNewPasswordField, kNewPasswordField};
    }
    if (entry.newPassword == m_strFirstNewPassword)
        return {Step::Send, QString(), kNoField, kNoField};
    // The first mismatch asks again and keeps the stored copy; the second gives ResetAll.
    if (m_nConfirmationAttempt == 1) {
        m_nConfirmationAttempt = 2;
        return Refuse(kConfirmAgain, kNewPasswordField, kNewPasswordField);
    }
    return {Step::ResetAll, QLatin1String(kTypedTwice), kNoField, kUserIdField};
}
