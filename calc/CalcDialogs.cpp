/*
 * Registers one maker per calculator with CommandDialogs, so that a dialog object is built when
 * its command asks for one. Each maker allocates the dialog on the heap, creates its window handle
 * and returns it without showing it. The makers ignore the text and number they are passed, and
 * only the options sheet takes the owner.
 */
#include "calc/CalcDialogs.h"

#include "calc/AdvOptionCalcDlg.h"
#include "calc/FAOCalc.h"
#include "calc/FutPriceYieldCalcDlg.h"
#include "calc/VolIntRateDlg.h"
#include "calc/YieldCalcDlg.h"
#include "calc/ZeroCouponYieldDlg.h"
#include "shell/CommandDialogs.h"

void InstallCalculators() {
    using CommandDialogs::Dialog;
    // The calculators have no owner window: they stay up beside whichever window is active.
    CommandDialogs::SetMaker(Dialog::YieldCalculator, [](QWidget*, const QString&, int) -> QDialog* {
        auto* dialog = new win::Final<CYieldCalcDlg>();
        dialog->CreateHandle();
        return dialog;
    });
    CommandDialogs::SetMaker(Dialog::VolatilityAndRates, [](QWidget*, const QString&, int) -> QDialog* {
        auto* dialog = new win::Final<CVolIntRateDlg>();
        dialog->CreateHandle();
        return dialog;
    });
    CommandDialogs::SetMaker(Dialog::FuturePriceYieldCalculator,
                             [](QWidget*, const QString&, int) -> QDialog* {
                                 auto* dialog = new win::Final<CFutPriceYieldCalcDlg>();
                                 dialog->CreateHandle();
                                 // Start files the window's handle with the order launcher and
                                 // asks a market watch for its contract, so it has to follow
                                 // CreateHandle.
                                 dialog->Start();
                                 return dialog;
                             });
    CommandDialogs::SetMaker(Dialog::AdvancedOptionCalculator,
                             [](QWidget*, const QString&, int) -> QDialog* {
                                 auto* dialog = new win::Final<CAdvOptionCalcDlg>();
                                 dialog->CreateHandle();
                                 return dialog;
                             });
    // The options calculator sheet belongs to the main frame.
    CommandDialogs::SetMaker(Dialog::OptionsCalculator,
                             [](QWidget* owner, const QString&, int) -> QDialog* {
                                 // The owner is also what the sheet centres itself on when it is
                                 // refreshed; without one it uses the primary screen.
                                 auto* sheet = new win::Final<CFAOCalc>(owner);
                                 sheet->CreateHandle();
                                 return sheet;
                             });
    CommandDialogs::SetMaker(Dialog::ZeroCouponYield, [](QWidget*, const QString&, int) -> QDialog* {
        auto* dialog = new win::Final<CZeroCouponYieldDlg>();
        dialog->CreateHandle();
        return dialog;
    });
}
