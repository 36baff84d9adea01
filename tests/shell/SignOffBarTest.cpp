// The sign-off bar's states, the temporary lock with its three password attempts, the
// permanent sign-off with one and with two markets (the LOGOFF dialog), and the automatic
// lockout interval.

#include "shell/SignOffBar.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/LockoutIntervalDlg.h"
#include "shell/LogoffDlg.h"
#include "shell/MarketLogoff.h"
#include "shell/NetworkProfile.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Gives each test one logged-on market, user 1001 with the password "Dealer#1", and a sign-off bar
// that is not yet open. The tests drive the bar through its handlers or through key events and
// then read the global session state.
class SignOffBarTest : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        LogOn(kMarketCD, 1001, "Dealer#1");
        gApp.m_bScreenLocked = 0;
        gApp.m_bOfflineSheetSending = 0;
        gApp.m_bFreshLogon = 0;
        gApp.m_bLogonScreen = 0;
        gApp.m_bDisablePrimary = 0;
        frame = std::make_unique<QWidget>();
        bar = new CSignOffBar(frame.get());
    }
    void TearDown() override {
        // Deleting the frame deletes the bar with it, so the bar is gone before the sessions it
        // works on are reset. The bar pointer dangles from here on.
        frame.reset();
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        gApp.m_bScreenLocked = 0;
        gApp.m_bOfflineSheetSending = 0;
        gApp.m_bFreshLogon = 1;
        SettingsSandbox::TearDown();
    }
    // Fakes a logon by setting the session's fields directly, with no host involved. Only a
    // verifier made from the password goes into the session, so a test must type the plain
    // password again to unlock.
    static void LogOn(int market, int user, const char* password) {
        CMarketSession& s = gApp.m_Sessions[market];
        s.m_nUserId = user;
        s.m_bLoggedOn = 1;
        s.m_PasswordVerifier = MakePasswordVerifier(password);
    }
    // Replaces the whole content of the password edit but submits nothing; an attempt is made only
    // when Return or Enter follows through Key.
    void Type(const char* text) {
        bar->findChild<QLineEdit*>(win::DialogItemName(CSignOffBar::kIdPassword))
            ->setText(QLatin1String(text));
    }
    // sendEvent delivers the key before it returns, so a test can check the outcome on the next
    // line without running an event loop.
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
    }
    // The result stays on the dialog after it ends, so tests that open the bar again first set it
    // back to 0; otherwise an old Accepted would pass for a new one.
    bool Ended() const { return bar->result() == QDialog::Accepted; }

    win::CMessageBoxResponder boxes;
    std::unique_ptr<QWidget> frame;
    CSignOffBar* bar = nullptr; // the frame's child
};

TEST_F(SignOffBarTest, ChoiceConfirmationAndTheirWaysOut) {
    bar->Open(false);
    EXPECT_TRUE(bar->ChoiceShown());
    EXPECT_EQ(bar->Prompt(), QLatin1String(CSignOffBar::kSignOff));
    bar->OnPermanent();
    EXPECT_TRUE(bar->ConfirmationShown());
    EXPECT_FALSE(bar->ChoiceShown());
    EXPECT_EQ(bar->Prompt(), QLatin1String(CSignOffBar::kConfirm));
    bar->OnConfirmExit(); // not from the lock: the bar closes, nobody signed off
    EXPECT_TRUE(Ended());
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 1);

    // A close request asks for the confirmation; a second one does nothing.
    bar->setResult(0);
    bar->Open(false);
    bar->OnCloseRequest();
    EXPECT_TRUE(bar->ConfirmationShown());
    bar->OnCloseRequest();
    EXPECT_TRUE(bar->ConfirmationShown());
    EXPECT_FALSE(Ended());
    // Escape from the choice closes the bar.
    bar->Open(false);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Ended());
}

TEST_F(SignOffBarTest, TwoWrongPasswordsThenTheRightOneUnlocks) {
    bar->Open(true);
    EXPECT_TRUE(bar->PasswordShown());
    EXPECT_EQ(gApp.m_bScreenLocked, 1);
    EXPECT_EQ(bar->Prompt(), QLatin1String(CSignOffBar::kEnterPassword));
    Key(Qt::Key_Escape); // locked: Escape does nothing
    Key(Qt::Key_Return); // an empty password is no attempt
    EXPECT_FALSE(Ended());
    EXPECT_EQ(bar->FailedPasswords(), 0);
    // The first wrong password differs from "Dealer#1" only in the case of one letter, the second
    // only in its last digit. Both must count, which leaves the bar at two failures, one short of
    // the sign-off.
    for (const char* wrong : {"dealer#1", "Dealer#2"}) {
        Type(wrong);
        Key(Qt::Key_Return);
    }
    EXPECT_EQ(bar->FailedPasswords(), 2);
    EXPECT_EQ(bar->Prompt(), QLatin1String(CSignOffBar::kInvalidPassword));
    EXPECT_FALSE(Ended());
    // The edit takes eight characters: a ninth one typed does not count.
    Type("Dealer#1X");
    Key(Qt::Key_Enter);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(gApp.m_bScreenLocked, 0);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 1);
    // The next lock starts without failed attempts.
    bar->setResult(0);
    // Two failures were counted before the unlock. Were they carried over, a single slip in the
    // next lock would sign the user off.
    bar->Open(true);
    EXPECT_EQ(bar->FailedPasswords(), 0);
}

TEST_F(SignOffBarTest, AThirdWrongPasswordSignsEveryMarketOff) {
    bar->Open(true);
    for (const char* wrong : {"a", "b", "c"}) {
        Type(wrong);
        Key(Qt::Key_Return);
    }
    EXPECT_TRUE(Ended());
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_bScreenLocked, 0);
    EXPECT_EQ(gApp.m_bFreshLogon, 1);
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    // No question: the settings were saved as after a lost connection (reason 3 writes no
    // option values).
    EXPECT_TRUE(boxes.Boxes().empty());
    // A null answer means the value was never written. An ordinary permanent sign-off does write
    // it, as the next test shows with "0".
    EXPECT_TRUE(
        RegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QStringLiteral("DisablePrimary"))
            .isNull());
}

TEST_F(SignOffBarTest, ALockClosedAsksToSignOffAndItsExitGoesBackToTheLock) {
    bar->Open(true);
    bar->OnCloseRequest();
    EXPECT_TRUE(bar->ConfirmationShown());
    // Escape depends on how the confirmation was reached: coming from the lock it returns to the
    // password prompt, so it offers no way around the lock.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(bar->PasswordShown());
    EXPECT_FALSE(Ended());
    // Permanent from the lock's confirmation: one market, its settings saved, signed off.
    bar->OnCloseRequest();
    Key(Qt::Key_Return);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    // The "0" is the m_bDisablePrimary flag that SetUp cleared, now saved under the user's own
    // key.
    EXPECT_EQ(
        RegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QStringLiteral("DisablePrimary")),
        QStringLiteral("0"));
}

TEST_F(SignOffBarTest, OfflineOrderEntryBlocksTheSignOff) {
    gApp.m_bOfflineSheetSending = 1;
    bar->Open(false);
    bar->OnPermanent();
    bar->OnSignOff();
    // The refusal shows exactly one message box and leaves the session logged on, even though the
    // confirmation had already been given.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QLatin1String(MarketLogoff::kOfflineInProgress));
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 1);
}

TEST_F(SignOffBarTest, TwoMarketsGoThroughTheLogoffDialog) {
    LogOn(kMarketCM, 77, "Other#77");
    // The trailing blanks are there on purpose: the list further down must show the name without
    // them.
    std::strcpy(gApp.m_Sessions[kMarketCD].m_szTradingMemberName, "ZOVA BROKING  ");
    std::strcpy(gApp.m_Sessions[kMarketCM].m_szTradingMemberName, "CASH BROKING");
    int dialogs = 0;
    // Stands in for the modal dialog: the first run answers 0 for cancel, the second 1 for OK. It
    // signs nobody off itself, so both sessions are still there for the real dialog below.
    bar->m_fnRunLogoffDialog = [&](QWidget*) { return ++dialogs == 2 ? 1 : 0; };
    bar->Open(false);
    bar->OnPermanent();
    bar->OnSignOff(); // cancelled: the bar is back, nobody signed off
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(gApp.GetLoggedOnMarketCount(), 2);
    bar->OnSignOff();
    EXPECT_TRUE(Ended());

    // The dialog lists the sessions; OK signs the selected one off and leaves the other.
    CLogoffDlg dialog;
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 2);
    // The capital market's entry has nothing before the dash, and it comes first although the
    // other market was logged on earlier.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" - CASH BROKING-77"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("CD - ZOVA BROKING-1001"));
    // Leaves exactly one entry selected, whatever the dialog had preselected, so that OK acts on
    // the currency market alone.
    list->clearSelection();
    list->item(1)->setSelected(true);
    gApp.m_nCurrentMarket = kMarketCD; // the current market: saved without a question
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_Sessions[kMarketCM].m_bLoggedOn, 1);
    EXPECT_EQ(gApp.m_bLogonScreen, 0); // a market is left: no logon window
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Gives each test a session of user 1001 and a host period of 600 seconds, with no choice of the
// user's stored yet.
class LockoutIntervalTest : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        SetSession(kMarketCD, 1001, 0, 0);
        gApp.m_nCurrentMarket = kMarketCD;
        CLockoutIntervalDlg::WriteSystemTimeOut(600, kMarketCD);
    }
    QString Value(const char* name) const {
        return RegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QLatin1String(name));
    }
    // Returns a reference to the period in force for the session, in seconds. Being a short, it
    // holds at most 32767.
    static short& Period() {
        return gApp.m_Sessions[kMarketCD].m_nTradingParams[CMarketSession::kIdleTimeoutParam];
    }
};

TEST_F(LockoutIntervalTest, TheHostsPeriodOrTheUsersOwnUpTo500Minutes) {
    CLockoutIntervalDlg dialog;
    auto* period =
        dialog.findChild<QLineEdit*>(win::DialogItemName(CLockoutIntervalDlg::kIdPeriod));
    auto* useSystem =
        dialog.findChild<QCheckBox*>(win::DialogItemName(CLockoutIntervalDlg::kIdUseSystem));
    auto* status = dialog.findChild<QLabel*>(win::DialogItemName(CLockoutIntervalDlg::kIdStatus));
    // No choice yet: the host's period, fixed.
    EXPECT_TRUE(useSystem->isChecked());
    // The edit shows minutes while the session and the settings hold seconds: 600 / 60 gives 10.
    EXPECT_EQ(period->text(), QStringLiteral("10"));
    EXPECT_FALSE(period->isEnabled());
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Period(), 600);
    EXPECT_EQ(Value("UseSystemTimeOut"), QStringLiteral("Yes"));
    EXPECT_TRUE(Value("UserTimeOutPeriod").isNull());

    // The user's own: without a period of his, he starts from the host's.
    useSystem->click();
    EXPECT_TRUE(period->isEnabled());
    EXPECT_EQ(period->text(), QStringLiteral("10"));
    // The order of the cases matters, since a refused entry must leave the earlier period alone:
    // both refused ones come first and still find 600. The limit of 500 minutes gives 500 * 60 =
    // 30000 seconds, which fits a short. The long number would overflow a 32-bit integer and must
    // be refused as too long too. An empty edit counts as 0.
    struct Case {
        const char* minutes;
        bool accepted;
        short seconds;
    } cases[] = {{"501", false, 600},
                 {"99999999999", false, 600},
                 {"500", true, 30000},
                 {"0", true, 0},
                 {"", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // The dialog was accepted by the first OK above; without this a refused entry would still
        // read as accepted.
        dialog.setResult(0);
        period->setText(QLatin1String(c.minutes));
        dialog.OnOk();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(status->text(),
                  c.accepted ? QString() : QLatin1String(CLockoutIntervalDlg::kTooLong));
        EXPECT_EQ(Period(), c.seconds);
        if (c.accepted) {
            EXPECT_EQ(Value("UseSystemTimeOut"), QStringLiteral("No"));
            // The user's period is stored in seconds, so "500" typed is saved as "30000".
            EXPECT_EQ(Value("UserTimeOutPeriod"), QString::number(c.seconds));
        }
    }
}

TEST_F(LockoutIntervalTest, SettingsReadBackWithinTheSessionsRange) {
    // Only "900" is a usable period. Empty text, letters, a negative number and 99999, which is
    // beyond a short, all read back as 600, so a damaged setting cannot bring a wrapped or
    // negative period into the session.
    struct Case {
        const char* user;
        int seconds;
    } cases[] = {{"900", 900}, {"", 600}, {"abc", 600}, {"99999", 600}, {"-5", 600}};
    for (const Case& c : cases) {
        SetRegValue(kUserSettings + QStringLiteral("\\CD\\1001"),
                    QStringLiteral("UserTimeOutPeriod"), QLatin1String(c.user));
        EXPECT_EQ(CLockoutIntervalDlg::ReadUserTimeOut(kMarketCD), c.seconds) << c.user;
    }
    // Nothing has been written for this choice yet, and a missing value reads as 1: the host's
    // period applies until the user decides otherwise.
    EXPECT_EQ(CLockoutIntervalDlg::ReadUseSystemTimeOut(kMarketCD), 1);
    CLockoutIntervalDlg::WriteUseSystemTimeOut(0, kMarketCD);
    EXPECT_EQ(CLockoutIntervalDlg::ReadUseSystemTimeOut(kMarketCD), 0);
    // The comparison is exact: "No" switches the host's period off, but "no" in lower case does
    // not and reads as 1.
    SetRegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QStringLiteral("UseSystemTimeOut"),
                QStringLiteral("no"));
    EXPECT_EQ(CLockoutIntervalDlg::ReadUseSystemTimeOut(kMarketCD), 1);
}

} // namespace
