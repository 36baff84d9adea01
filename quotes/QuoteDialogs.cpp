/*
 * Registers the makers of the quote windows at start-up, so that a command can later build its
 * window on demand; nothing is opened here.
 */
#include "quotes/QuoteDialogs.h"

#include "quotes/ActiveSec.h"
#include "quotes/AucInquiry.h"
#include "quotes/LiquidityScheduleDlg.h"
#include "quotes/MarketMovementDlg.h"

#include "quotes/SecListSheet.h"
#include "quotes/SecurityDescriptorWnd.h"
#include "quotes/ShortDescriptorDlg.h"
#include "shell/CommandDialogs.h"

void InstallQuoteDialogs() {
    // The dialog has no owner window: it stays up beside whichever window is active.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::ShortDescriptor,
                             [](QWidget*, const QString&, int) -> QDialog* {
                                 auto* dialog = new win::Final<CShortDescriptorDlg>();
                                 // The handle is created once the object is fully constructed, and
                                 // the dialog goes back to the caller not yet shown.
                                 dialog->CreateHandle();
                                 return dialog;
                             });
    InstallSecurityDescriptor();
    InstallSecListSheet();
    InstallActiveSecurityList();
    InstallMarketMovement();
    InstallLiquiditySchedule();
    InstallAuctionInquiry();
}
