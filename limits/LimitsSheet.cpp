/*
 * Builds the sheet of limit pages and gives the order limits command the maker that creates it.
 * The constructor's AddPage calls fix the page order, which depends on logon: the order limits
 * page is the fourth added while the currency market is logged on and the first otherwise. Pages
 * that are not added keep null pointers.
 */
#include "limits/LimitsSheet.h"

#include "limits/AssetPrecision.h"
#include "limits/MppSave.h"
#include "limits/OrdPrcLimits.h"
#include "limits/OrderLimitsPage.h"
#include "limits/SpdOrdLim.h"
#include "platform/win/MsgTarget.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/UserTypes.h"

#include <QPushButton>

CLimitsSheet::CLimitsSheet(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage) {
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1) {
        AddPage(m_pPriceLimits = new COrdPrcLimits);
        AddPage(m_pSpreadLimits = new CSpdOrdLim);
        AddPage(m_pAssetPrecision = new CAssetPrecision);
    }
    // The page gets its handle before it is added, because its own OnInitDialog registers a window
    // slot only when a handle exists.
    auto* orderLimits = new win::Final<COrderLimitsPage>();
    orderLimits->CreateHandle();
    AddPage(m_pOrderLimits = orderLimits);
    AddPage(m_pMpp = new CMppSave);
    // The pages store through their own buttons: nothing is applied.
    if (QPushButton* apply = Button(kIdApply)) apply->hide();
}

CLimitsSheet::~CLimitsSheet() = default;

void CLimitsSheet::OnInitDialog() {
    // Enter on the order limits page sets the limits.
    if (GetActivePage() == m_pOrderLimits) m_pOrderLimits->SetButton()->setDefault(true);
}

void InstallOrderLimits() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OrderLimits,
                             [](QWidget* owner, const QString& caption, int page) -> QDialog* {
                                 auto* sheet = new CLimitsSheet(caption, owner, page);
                                 sheet->Prepare();
                                 return sheet;
                             });
}
