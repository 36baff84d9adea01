// The member, branch and user fields of the derived inquiry windows: filled from the logged-on
// session of a market and opened to the user as far as the user's type allows.

#include "controls/GEdit.h"
#include "inquiry/ComInquiryWnd.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

namespace {

struct Scope {
    bool member;
    bool branch;
    bool user;
};

} // namespace

void CComInquiryWnd::FillUserScopeTexts(int market, int member, int branch, int user) {
    const CMarketSession& s = gApp.m_Sessions[market];
    SetText(member, QString::fromLatin1(s.m_szMemberId));
    SetText(branch, QString::number(s.m_nBranch));
    // Under the alternate sign-on the user id shown is the session's copy, not the current one.
    SetText(user, QString::number(s.m_bAltSignOn ? s.m_nUserIdCopy : s.m_nUserId));
}

void CComInquiryWnd::ApplyUserScope(int member, int branch, int user, bool memberOn, bool branchOn,
                                    bool userOn) {
    EnableField(member, memberOn);
    EnableField(branch, branchOn);
    EnableField(user, userOn);
}

// The texts are filled first, because some user types clear them again below. The rights are
// gathered in one Scope and applied once at the end; an unknown user type leaves the enabled state
// as it was.
void CComInquiryWnd::SetUserScopeFieldsCD(int member, int branch, int user) {
    FillUserScopeTexts(kMarketCD, member, branch, user);
    const CMarketSession& s = gApp.m_Sessions[kMarketCD];
    const bool alternate = s.m_bAltSignOn != 0;
    const bool activityLog = m_nInquiryKind == kActivityLog;
    Scope on{};
    switch (s.m_nUserType) {
    case kUserDealer:
        on = {alternate, alternate, alternate};
        // In the activity log the dealer and both managers have the three fields closed, even
        // under the alternate sign-on.
        if (activityLog) on = {};
        break;
    case kUserControl0:
    case kUserControl1:
        // Control users belong to no single member, so they start with empty fields, all open.
        for (const int f : {member, branch, user})
            SetText(f, QString());
        on = {true, true, true};
        break;
    case kUserCorpMgr: {
        const short userClass = s.m_nMemberCategory;
        on = {true, false, false};
        if (!alternate) {
            // Without the alternate sign-on the member field stays open for classes 3 and 4. In an
            // ordinary inquiry a class 4 manager can change all three fields, a class 5 manager
            // just the branch and the user.
            if (userClass != 3 && userClass != 4) on.member = false;
            if (m_nInquiryKind == kPreviousTrades && s.m_nSignOnFlags[0] == 0) on = {};
        }
        // Class 3 works on the member as a whole: branch and user are emptied and closed.
        if (userClass == 3) {
            SetText(branch, QString());
            SetText(user, QString());
            on.branch = on.user = false;
        } else {
            on.branch = on.user = true;
        }
        if (activityLog) on = {};
        break;
    }
    case kUserBrMgr:
        // A branch manager is held to the session's own member and branch unless the alternate
        // sign-on is on.
        on = alternate ? Scope{true, true, true} : Scope{false, false, !activityLog};
        if (activityLog) on = {};
        break;
    default:
        return;
    }
    ApplyUserScope(member, branch, user, on.member, on.branch, on.user);
}

// The same steps for the other market, but the kind of inquiry and the member category have no
// influence here. A dealer depends on the alternate sign-on, and both managers can change the
// user.
void CComInquiryWnd::SetUserScopeFieldsCM(int member, int branch, int user) {
    FillUserScopeTexts(kMarketCM, member, branch, user);
    const CMarketSession& s = gApp.m_Sessions[kMarketCM];
    const bool alternate = s.m_bAltSignOn != 0;
    switch (s.m_nUserType) {
    case kUserDealer:
        ApplyUserScope(member, branch, user, alternate, alternate, alternate);
        break;
    case kUserControl0:
    case kUserControl1:
        for (const int f : {member, branch, user})
            SetText(f, QString());
        ApplyUserScope(member, branch, user, true, true, true);
        break;
    case kUserCorpMgr:
        ApplyUserScope(member, branch, user, alternate, true, true);
        break;
    case kUserBrMgr:
        ApplyUserScope(member, branch, user, alternate, alternate, true);
        break;
    default:
        break;
    }
}
