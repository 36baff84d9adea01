/*
 * Builds the modeless sheet that holds the limit pages a user may see, and registers its maker
 * with CommandDialogs. The Wants functions read the market sessions in gApp when the sheet is
 * constructed, so a later logon does not change an open sheet. Pages are added in the order
 * branch, user, collateral, with a plain notice if none applies.
 */
#include "limits/UsrBrLimitsSheet.h"

#include "limits/BranchLimits.h"
#include "limits/CollateralLimitDlg.h"
#include "limits/UserLimits.h"
#include "platform/win/MsgTarget.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/UserTypes.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The user type of a market while its session is logged on, else none.
short UsrBrSheetUserType(int market) {
    const CMarketSession& s = gApp.m_Sessions[market];
    return s.m_bLoggedOn == 1 ? s.m_nUserType : short(kUserNone);
}

// Read without a logon test; the callers below use it only together with a currency-derivatives
// user type, which has one.
short UsrBrSheetMemberType() {
    return gApp.m_Sessions[kMarketCD].m_nMemberCategory;
}

// The handle is made after construction is complete; the value limit pages need it for timers and
// posted messages.
template <class P> P* UsrBrSheetPage() {
    auto* page = new win::Final<P>();
    page->CreateHandle();
    return page;
}

// What the sheet shows when no page is for the user.
class CUsrBrNoLimitsPage : public CPropertyPage {
public:
    CUsrBrNoLimitsPage() : CPropertyPage(0, QStringLiteral("Limits")) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("No limits can be viewed or set by this user."),
                                     this));
        layout->addStretch();
    }
};

} // namespace

// The restricted category bars only the currency-derivatives side; a capital market corporate
// manager gets the page regardless.
bool CUsrBrLimitsSheet::WantsBranchPage() {
    const short member = UsrBrSheetMemberType();
    return UsrBrSheetUserType(kMarketCM) == kUserCorpMgr ||
           (UsrBrSheetUserType(kMarketCD) == kUserCorpMgr && member != kRestrictedMemberCategory);
}

// A dealer qualifies only through the currency-derivatives session, managers through either.
bool CUsrBrLimitsSheet::WantsUserPage() {
    const short cm = UsrBrSheetUserType(kMarketCM);
    const short cd = UsrBrSheetUserType(kMarketCD);
    return cm == kUserCorpMgr || cm == kUserBrMgr ||
           ((cd == kUserDealer || cd == kUserCorpMgr || cd == kUserBrMgr) &&
            UsrBrSheetMemberType() != kRestrictedMemberCategory);
}

bool CUsrBrLimitsSheet::WantsCollateralPage() {
    const short member = UsrBrSheetMemberType();
    return UsrBrSheetUserType(kMarketCD) == kUserCorpMgr &&
           (member == kMemberCategory2 || member == kRestrictedMemberCategory ||
            member == kMemberCategory4);
}

// Page indexes depend on what was added: a corporate manager logged on only to the capital market
// has branch at 0 and user at 1. Pointers of pages left out stay null.
CUsrBrLimitsSheet::CUsrBrLimitsSheet(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (WantsBranchPage()) AddPage(m_pBranch = UsrBrSheetPage<CBranchLimits>());
    if (WantsUserPage()) AddPage(m_pUser = UsrBrSheetPage<CUserLimits>());
    if (WantsCollateralPage()) AddPage(m_pCollateral = UsrBrSheetPage<CCollateralLimitDlg>());
    if (GetPageCount() == 0) AddPage(new CUsrBrNoLimitsPage);
    // A modeless sheet with the OK and Cancel of a modal one; both end it.
    if (QPushButton* apply = Button(kIdApply)) apply->hide();
    // deleteLater waits for the event loop, so handlers still running can return first. The sheet
    // must therefore live on the heap.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

CUsrBrLimitsSheet::~CUsrBrLimitsSheet() = default;

void InstallUserBranchLimits() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::UserBranchLimits,
                             [](QWidget* owner, const QString& caption, int page) -> QDialog* {
                                 auto* sheet = new CUsrBrLimitsSheet(caption, owner, page);
                                 sheet->Prepare();
                                 return sheet;
                             });
}
