// The Online Print dialog: the radios follow the flags, OK applies and stores the choice, Exit
// leaves everything as it was.

#include "reports/OnlinePrintDlg.h"
#include "platform/win/DialogItems.h"
#include "printing/SlipSettings.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/LogonValues.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes CD the current market and installs the dialog's maker before each test, since Open can
// only ask CommandDialogs for it. The maker and the slip flags in gApp outlive a test, so TearDown
// clears them before the sandbox itself goes.
class OnlinePrintDlgTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        gApp.m_nCurrentMarket = kMarketCD;
        InstallOnlinePrintDlg();
    }
    void TearDown() override {
        CommandDialogs::SetMaker(CommandDialogs::Dialog::OnlinePrint, {});
        gApp.m_bOnlineSlipPrinting = 0;
        gApp.m_nSlipForms = 0;
        Sandbox::TearDown();
    }
    static QRadioButton* Radio(QDialog* d, int id) {
        // qobject_cast gives null when the control under the id is not a radio button, so callers
        // must pass a radio's id.
        return qobject_cast<QRadioButton*>(win::GetDlgItem(d, id));
    }
    static QPushButton* Button(QDialog* d, int id) {
        return qobject_cast<QPushButton*>(win::GetDlgItem(d, id));
    }
    // Reads the setting through a new CAppSettings each time, so the checks see what was stored
    // and not what the dialog shows.
    static QString Stored() {
        CAppSettings settings;
        QString value;
        settings.ReadUserValue(QLatin1String(LogonValues::kOnlinePrint), value, kMarketCD);
        return value;
    }
    // The QPointer turns null once the dialog is deleted, which is how the tests see that it has
    // gone.
    QPointer<QDialog> Open() {
        return CommandDialogs::Make(CommandDialogs::Dialog::OnlinePrint, nullptr, {}, 0);
    }
};

TEST_F(OnlinePrintDlgTest, OkAppliesAndStoresTheChoiceAndDisabledGreysTheForms) {
    // Printing on and tabular off must come up as Enabled with One Line checked.
    SlipSettings::ApplyOnline({true, false});
    QPointer<QDialog> dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QLatin1String("Online Print"));
    EXPECT_TRUE(Radio(dialog, COnlinePrintDlg::kIdEnabled)->isChecked());
    EXPECT_TRUE(Radio(dialog, COnlinePrintDlg::kIdOneLine)->isChecked());
    EXPECT_TRUE(Radio(dialog, COnlinePrintDlg::kIdTabular)->isEnabled());
    dialog->show();
    SaveGrab(dialog->grab().toImage(), "online_print.png");

    Radio(dialog, COnlinePrintDlg::kIdDisabled)->click();
    EXPECT_FALSE(Radio(dialog, COnlinePrintDlg::kIdOneLine)->isEnabled());
    EXPECT_FALSE(Radio(dialog, COnlinePrintDlg::kIdTabular)->isEnabled());
    Button(dialog, COnlinePrintDlg::kIdOk)->click();
    // The form still checked is stored; the dialog is gone.
    EXPECT_EQ(Stored(), QLatin1String("1|0"));
    EXPECT_EQ(gApp.m_bOnlineSlipPrinting.load(), 0);
    // No event loop runs here, so a deferred delete has to be delivered by hand before the pointer
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);

    dialog = Open();
    Radio(dialog, COnlinePrintDlg::kIdEnabled)->click();
    Radio(dialog, COnlinePrintDlg::kIdTabular)->click();
    Button(dialog, COnlinePrintDlg::kIdOk)->click();
    // The first field is 0 for Enabled and 1 for Disabled, the reverse of the printing flag; the
    // second is 1 for tabular.
    EXPECT_EQ(Stored(), QLatin1String("0|1"));
    EXPECT_EQ(SlipSettings::Online().printing, true);
    EXPECT_EQ(SlipSettings::Online().tabular, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OnlinePrintDlgTest, ExitChangesNothing) {
    // The value must be in the store before LoadSettings carries it to the flags that the dialog's
    // radios follow.
    LogonValues::WriteOnlinePrint(kMarketCD);
    COnlinePrintDlg::LoadSettings();
    QPointer<QDialog> dialog = Open();
    EXPECT_TRUE(Radio(dialog, COnlinePrintDlg::kIdDisabled)->isChecked());
    EXPECT_TRUE(Radio(dialog, COnlinePrintDlg::kIdTabular)->isChecked());
    // Leaves a choice that differs from the stored one, so that Exit has something to discard.
    Radio(dialog, COnlinePrintDlg::kIdEnabled)->click();
    Button(dialog, COnlinePrintDlg::kIdExit)->click();
    EXPECT_EQ(Stored(), QLatin1String("1|1"));
    EXPECT_EQ(gApp.m_bOnlineSlipPrinting.load(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

} // namespace
