#pragma once

// CUsrBrLimitsSheet: the modeless sheet of the order value limit pages and the collateral
// limit setup page, the pages chosen by the user's type and the member's type. One at a time:
// the application's command keeps it and shows it again; OK, Cancel and closing end it.

#include "controls/PropertySheet.h"

class CBranchLimits;
class CCollateralLimitDlg;
class CUserLimits;

class CUsrBrLimitsSheet : public CPropertySheet {
    Q_OBJECT
public:
    CUsrBrLimitsSheet(const QString& caption, QWidget* owner, int startPage = 0);
    ~CUsrBrLimitsSheet() override;

    CBranchLimits* BranchPage() const { return m_pBranch; }
    CUserLimits* UserPage() const { return m_pUser; }
    CCollateralLimitDlg* CollateralPage() const { return m_pCollateral; }

    // Which pages a sheet holds for the sessions now logged on.
    static bool WantsBranchPage();
    static bool WantsUserPage();
    static bool WantsCollateralPage();

private:
    CBranchLimits* m_pBranch = nullptr;
    CUserLimits* m_pUser = nullptr;
    CCollateralLimitDlg* m_pCollateral = nullptr;
};

// Enters the sheet as the window of the user, branch and collateral limits command (at
// start-up, before any command runs).
void InstallUserBranchLimits();
