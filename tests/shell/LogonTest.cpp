// The logon window: the checks of what the user typed, the password policy, what a sign-on
// sends, how replies, the timer and a lost connection end, and what a completed logon keeps.

#include "shell/Logon.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "platform/win/MessageBox.h"
#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/shell/SignOnTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a logon window with a recording handler in place of a sending one, so a test can read the
// bytes of each sign-on. A test fills the fields and confirms through Confirm, feeds host replies
// back through Deliver, then looks at the status line, its colour, the timer and the recorded
// messages. The window also reads and writes the global gApp, which outlives a test; flags set
// there are put back in TearDown or by the test itself. The report logon is checked apart, since
// it runs over its own network window and leaves the recorder empty.
class LogonTest : public SettingsSandbox {
protected:
    // The sandbox comes first because the registry value goes into it. The default market and the
    // open-database flag are in place before the window is built, so it finds them from the start.
    void SetUp() override {
        SettingsSandbox::SetUp();
        SetRegValue(kAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Simulator"));
        gApp.m_bCommonDbOpen[0] = 1; // the window does not open it again
        auto recording = std::make_unique<RecordingSignOnHandler>();
        // The raw pointer must be taken before the move on the next line, which leaves recording
        // empty. It owns nothing and must not be used once the window is gone.
        handler = recording.get();
        logon = std::make_unique<win::Final<CLogon>>(std::move(recording));
        logon->CreateHandle();
        logon->resize(800, 600);
        boxes = std::make_unique<win::CMessageBoxResponder>();
    }
    // Undoes SetUp in reverse, the sandbox last. m_bFreshLogon is cleared here too, so a test that
    // stops halfway does not hand a set flag to the next one.
    void TearDown() override {
        boxes.reset();
        logon.reset();
        gApp.m_bCommonDbOpen[0] = 0;
        gApp.m_bFreshLogon = 0;
        SettingsSandbox::TearDown();
    }

    // The cast is unchecked: field must be the index of an input that is a QLineEdit. setText
    // replaces the whole content, so an empty text clears the field.
    void Type(int field, const QString& text) {
        static_cast<QLineEdit*>(logon->GetInput(field))->setText(text);
    }
    // All four fields are written on each call, so nothing typed earlier survives; leaving out
    // newPassword empties that field. OnConfirm is called directly, not through a click on the
    // button.
    void Confirm(const QString& user, const QString& member, const QString& password,
                 const QString& newPassword = QString()) {
        Type(CLogonForm::kUserIdField, user);
        Type(CLogonForm::kMemberIdField, member);
        Type(CLogonForm::kPasswordField, password);
        Type(CLogonForm::kNewPasswordField, newPassword);
        logon->OnConfirm();
    }
    // Hands the window a reply as the network window would: in a pooled block.
    void Deliver(const QByteArray& message) {
        BlockDescriptor* block =
            gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(block, nullptr);
        block->inFlight = true;
        // The first parameter carries the length above bit 16 and a 1 in the low word: a 120-byte
        // message gives (120 << 16) | 1 = 7864321. The second carries the block's address.
        logon->OnLogonReply(win::WPARAM((message.size() << 16) | 1),
                            reinterpret_cast<win::LPARAM>(block));
    }
    QColor StatusColour() const {
        return logon->GetLabel(CLogon::kStatusLabel)->palette().color(QPalette::WindowText);
    }
    // Reads the newest message, so at least one must have been posted; the callers assert the
    // count first. Latin-1 maps one byte to one character, which makes offset and width byte
    // counts.
    QString Posted(int offset, int width) const {
        return QString::fromLatin1(handler->posted.back().mid(offset, width));
    }

    RecordingSignOnHandler* handler = nullptr;
    std::unique_ptr<CLogon> logon;
    std::unique_ptr<win::CMessageBoxResponder> boxes;
    // A reference into gApp, not a copy, so it shows what the window writes there.
    CMarketSession& session = gApp.m_Sessions[kMarketCD];
};

} // namespace

TEST_F(LogonTest, WhatTheUserTypedIsCheckedInOrder) {
    // Each row passes the checks of the rows before it. A user id of zeros counts as none, and a
    // missing password is reported even when a new one is typed. The new password in the fifth row
    // has seven characters and is refused by the policy; an eight-character one passes in the next
    // test.
    struct Case {
        const char *user, *member, *password, *newPassword, *status;
    } cases[] = {
        {"00000", "ZOVA1", "Secret12", "", "The User Id must be entered"},
        {"1001", "", "Secret12", "", "Trading Member must be entered"},
        {"1001", "ZOVA1", "", "", "The Password must be entered"},
        {"1001", "ZOVA1", "", "Newpass1", "The Password must be entered"},
        {"1001", "ZOVA1", "Secret12", "Newpas1",
         "Password set is not in lines of the password policy."},
        {"1001", "ZOVA1", "Secret12", "Secret12",
         "New Password entered is the same as the current one -please enter another."},
        {"1001", "ZOVA1", "Secret12", "Kipo@RW5", "New Password entered not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Starts each row from a cancelled form, so that the row before it cannot decide the
        // result.
        logon->OnCancel();
        Confirm(c.user, c.member, c.password, c.newPassword);
        EXPECT_EQ(logon->StatusText(), QLatin1String(c.status));
        EXPECT_EQ(StatusColour(), QColor(255, 0, 0)); // a refusal, in red
        EXPECT_TRUE(handler->posted.empty());
    }
    // The member id of the other market's session must be the one typed.
    logon->OnCancel();
    // With the other market logged on as ZOVA2, a logon as ZOVA1 is refused in a message box
    // instead of the status line. Exactly one box also shows that the rows above raised none.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    std::strcpy(gApp.m_Sessions[kMarketCM].m_szMemberId, "ZOVA2");
    Confirm("1001", "ZOVA1", "Secret12");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text,
              "Logging into multiple markets from different member id is not allowed");
    EXPECT_TRUE(handler->posted.empty());
}

TEST_F(LogonTest, TheInitialPasswordMustBeChangedAndIsNeverSentInPlaceOfWhatWasTyped) {
    // The initial password alone asks for a new one.
    Confirm("1001", "ZOVA1", "Kipo@RW5");
    EXPECT_EQ(logon->StatusText(), "Password must be changed");
    EXPECT_TRUE(logon->Form().MustChange());
    // The password field is empty, which is normally refused. Here the form still holds the
    // initial password from the step before and uses that. The first entry of a new password only
    // asks for it again; the same text a second time sends the sign-on.
    Confirm("1001", "ZOVA1", "", "Newpass1");
    EXPECT_EQ(logon->StatusText(), "Retype New Password to confirm");
    EXPECT_EQ(StatusColour(), QColor(0, 255, 0)); // what to do next, in green
    Confirm("1001", "ZOVA1", "", "Newpass1");
    ASSERT_EQ(handler->posted.size(), 1u);
    // Two fields of eight bytes stand side by side: the current password at 44 to 51, the new one
    // at 52 to 59. Shorter text is filled up with blanks, as the one-letter password below shows.
    EXPECT_EQ(Posted(44, 16), "Kipo@RW5Newpass1");
    EXPECT_EQ(logon->StatusText(), "Sending Logon message to Host - Please wait");
    EXPECT_EQ(StatusColour(), QColor(0, 255, 0));
    EXPECT_TRUE(logon->TimerRunning());
    EXPECT_FALSE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());

    // A leading part of the initial password goes out as typed, not as the whole one.
    logon->OnConnectTimeout();
    Confirm("1001", "ZOVA1", "K", "Newpass1");
    Confirm("1001", "ZOVA1", "K", "Newpass1");
    ASSERT_EQ(handler->posted.size(), 2u);
    EXPECT_EQ(Posted(44, 16), "K       Newpass1");

    // After "Password must be changed" a password typed again is read as typed now: the real
    // one goes out, the initial one asks again for a new one.
    logon->OnConnectTimeout();
    Confirm("1002", "ZOVA1", "Kipo@RW5");
    Confirm("1002", "ZOVA1", "Kipo@RW5");
    EXPECT_EQ(logon->StatusText(), "Password must be changed");
    // One confirmation is enough here, as there is no new password to retype; its eight bytes go
    // out blank.
    Confirm("1002", "ZOVA1", "Real#Pw1");
    ASSERT_EQ(handler->posted.size(), 3u);
    EXPECT_EQ(Posted(44, 16), "Real#Pw1        ");

    // Two mismatching confirmations start again from an empty form.
    logon->OnConnectTimeout();
    // The first call stores the new password, the second differs and gets another try, the third
    // differs again and clears the form. The count of posted messages stays at three throughout.
    Confirm("1001", "ZOVA1", "Secret12", "Newpass1");
    Confirm("1001", "ZOVA1", "Secret12", "Newpass2");
    EXPECT_EQ(logon->StatusText(), "Invalid Password confirmation - Please confirm");
    Confirm("1001", "ZOVA1", "Secret12", "Newpass3");
    EXPECT_EQ(logon->StatusText(),
              "New Password incorrectly typed twice - Please re-enter all fields");
    EXPECT_TRUE(
        static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kUserIdField))->text().isEmpty());
    EXPECT_EQ(handler->posted.size(), 3u);
}

TEST_F(LogonTest, OnlyTheCurrencyMarketLogsOn) {
    auto* market = static_cast<CGEdit*>(logon->GetInput(CLogonForm::kMarketField));
    // The entry is added by hand so the test can choose a market other than CD. All other fields
    // are valid, so the market alone causes the refusal.
    market->AddListItem("CM", 0);
    market->SelectListItem("CM", 0, 0);
    Confirm("1001", "ZOVA1", "Secret12");
    EXPECT_EQ(logon->StatusText(), "Only the CD market can be logged on here.");
    EXPECT_TRUE(handler->posted.empty());
}

TEST_F(LogonTest, RepliesTimerAndLostConnectionEndInTheirMessages) {
    // Each row holds one way for a waiting sign-on to end. The lambdas capture by reference and
    // run inside this test, after the loop has started a fresh sign-on.
    struct Case {
        const char* name;
        std::function<void()> end;
        QString status;
        bool newPasswordOffered;
    } cases[] = {
        {"wrong password",
         [&] {
             HostMsg r(2301, 120, 16004);
             // The status line keeps the host's text up to the first full stop and puts a blank in
             // its place, hence the trailing blank in the expected text.
             r.Text(54, 60, "Invalid User Id or Password. Please enter them again.");
             Deliver(r.m);
         },
         "Invalid User Id or Password ", false},
        {"new password required",
         [&] {
             // Unlike the other endings, this one keeps the user id in its field and asks for a
             // new password, so the user can go on from there.
             HostMsg r(2301, 120, 16053);
             r.Text(54, 60, "Password has expired. Please enter a new password.");
             Deliver(r.m);
         },
         "Password has expired ", true},
        {"no answer", [&] { logon->OnConnectTimeout(); },
         "Connection to the System cannot be established - please try again. If the problem "
         "continues, please call support.",
         false},
        {"connection lost", [&] { logon->OnConnectionLost(); },
         "Interactive connection is not available", false},
        {"connection lost after the sign-on was accepted",
         [&] {
             HostMsg r(2301, 214, 0, 1000);
             r.I32(40, 1001).Text(90, 5, "ZOVA1").I16(158, 0);
             Deliver(r.m);
             // The accepted reply locks the fields for the rest of the logon. A connection lost at
             // this later stage must still unlock them.
             ASSERT_TRUE(logon->FieldsLocked());
             logon->OnConnectionLost();
         },
         "Interactive connection is not available", false},
        {"database not opened",
         [&] {
             // Must be set before the reply is delivered, because the accepted reply is what leads
             // to opening the database. It is put back so that other rows see an opening that
             // succeeds.
             handler->openResult = 0;
             HostMsg r(2301, 214, 0, 1000);
             r.I32(40, 1001).Text(90, 5, "ZOVA1").I16(158, 0);
             Deliver(r.m);
             handler->openResult = 1;
         },
         "The local database could not be opened ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Confirm("1001", "ZOVA1", "Secret12");
        ASSERT_TRUE(logon->TimerRunning());
        c.end();
        EXPECT_EQ(logon->StatusText(), c.status);
        EXPECT_EQ(StatusColour(), QColor(255, 0, 0));
        EXPECT_FALSE(logon->TimerRunning());
        EXPECT_EQ(session.m_bSignOnPending, 0);
        EXPECT_FALSE(logon->LogonInProgress());
        // The window is usable again.
        EXPECT_TRUE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
        EXPECT_TRUE(logon->GetInput(CLogon::kConfirmButton)->isEnabled());
        const auto* user = static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kUserIdField));
        // The user id is emptied after each ending except the one that asks for a new password.
        EXPECT_EQ(user->text().isEmpty(), !c.newPasswordOffered);
        EXPECT_EQ(logon->NewPasswordRequired(), c.newPasswordOffered);
        logon->CloseView(); // Escape: the next attempt starts afresh
    }
}

TEST_F(LogonTest, ACompletedLogonKeepsOnlyADigestOfThePassword) {
    Confirm("1001", "ZOVA1", "Secret12");
    HostMsg r(2301, 214, 0, 1000);
    r.I32(40, 1001).Text(90, 5, "ZOVA1").I16(158, 0);
    Deliver(r.m);
    EXPECT_FALSE(logon->TimerRunning());
    EXPECT_TRUE(logon->FieldsLocked());
    // The timer after the first progress reply leaves the logon alone.
    const QString progress = logon->StatusText();
    logon->OnConnectTimeout();
    EXPECT_EQ(logon->StatusText(), progress);

    // Set beforehand so that the check below can see OnLogonComplete clear it.
    gApp.m_bFreshLogon = 1;
    logon->OnLogonComplete();
    EXPECT_EQ(session.m_bLoggedOn, 1);
    EXPECT_EQ(session.m_bSignOnPending, 0);
    EXPECT_EQ(gApp.m_bFreshLogon, 0);
    EXPECT_EQ(handler->PostedCodes().back(), 5133);
    EXPECT_EQ(RegValue(kAppSettings, "CD User ID"), "1001");
    EXPECT_EQ(RegValue(kAppSettings, "CD Member ID"), "ZOVA1");
    EXPECT_TRUE(PasswordMatches(session.m_PasswordVerifier, "Secret12"));
    EXPECT_FALSE(PasswordMatches(session.m_PasswordVerifier, "Secret13"));
    // Reads the whole session as raw bytes, so a plain copy of the password in whichever of its
    // character arrays would be found, not just in an expected member.
    const QByteArray bytes(reinterpret_cast<const char*>(&session), int(sizeof session));
    EXPECT_FALSE(bytes.contains("Secret12"));
    EXPECT_TRUE(logon->StatusText().isEmpty());
    // The session belongs to gApp and outlasts this window, so the logged-on mark is taken off by
    // hand.
    session.m_bLoggedOn = 0;
}

TEST_F(LogonTest, TheWindowAsADealerSeesIt) {
    logon->show();
    Type(CLogonForm::kUserIdField, "1001");
    Type(CLogonForm::kMemberIdField, "ZOVA1");
    Type(CLogonForm::kPasswordField, "Secret12");
    logon->OnConfirm();
    const QImage image = logon->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "logon-window.png");
    // Black behind the fields, the status line in green.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(logon->GetLabel(CLogon::kStatusLabel)->palette().color(QPalette::WindowText),
              QColor(0, 255, 0));
}

// Report with nothing typed says what is missing, on a status line that lies inside the window
// at every size (a window wider than it is high among them); so do the version line, the fields
// and the buttons.
TEST_F(LogonTest, ReportWithEmptyFieldsSaysWhatIsMissingOnALineInsideTheWindow) {
    // Needed before the loop below: children of a window that is not shown are not visible, and
    // the loop would skip them all.
    logon->show();
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kReportButton))->click();
    EXPECT_EQ(logon->StatusText(), "The User Id must be entered");
    EXPECT_FALSE(logon->ReportLogon());
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1000, 1000), QSize(1600, 870),
                             QSize(1600, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        logon->resize(size);
        // Only direct children are taken, because geometry() is relative to the parent and can be
        // compared with the window's own rect only for them.
        for (const QWidget* w : logon->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w->geometry().isEmpty()) continue;
            EXPECT_TRUE(logon->rect().contains(w->geometry()))
                << w->objectName().toStdString() << " at " << w->geometry().y() << "+"
                << w->geometry().height();
        }
        // The loop passes over hidden widgets, so a status line that vanished at some size would
        // go unnoticed without this check.
        EXPECT_TRUE(logon->GetLabel(CLogon::kStatusLabel)->isVisible());
    }
    SaveGrab(logon->grab().toImage(), "logon-window-wide.png");
}

TEST_F(LogonTest, TheReportWindowsStatusLinesShowAndTheDownloadsEndResetsTheForm) {
    // The length includes the closing zero byte, hence the + 1. The low word is the sub-code: 0
    // for a line during the download, 1 for its end. The 32-character closing text gives (33 <<
    // 16) | 1 = 2162689.
    auto post = [this](const QByteArray& text, int subCode) {
        BlockDescriptor* block =
            gHandler.CopyToMessageBuffer(text.constData(), int(text.size()) + 1);
        ASSERT_NE(block, nullptr);
        block->inFlight = true;
        logon->OnReportStatusLine(win::WPARAM(((text.size() + 1) << 16) | subCode),
                                  reinterpret_cast<win::LPARAM>(block));
    };
    // A marker: it must survive the progress line and be gone after the closing one.
    Type(CLogonForm::kUserIdField, QStringLiteral("7"));
    post("Downloading reports in Dir:D:\\ZovaCDData-PLW\\CDReports.Please Wait....", 0);
    EXPECT_EQ(
        logon->StatusText(),
        QStringLiteral("Downloading reports in Dir:D:\\ZovaCDData-PLW\\CDReports.Please Wait...."));
    EXPECT_EQ(static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kUserIdField))->text(),
              QStringLiteral("7"));
    // The end of the download resets the form first.
    post("Reports downloaded successfully.", 1);
    // The text is still there although the form was reset, so the reset has to come before the
    // line is shown.
    EXPECT_EQ(logon->StatusText(), QStringLiteral("Reports downloaded successfully."));
    EXPECT_EQ(static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kUserIdField))->text(),
              QString());
}

TEST_F(LogonTest, AReportLogonOpensTheReportConnectionAndWaitsForItsReply) {
    // Goes through a real click, which does nothing on a disabled button, so that state is
    // asserted first. It is used twice, to show that a second report logon can follow the first.
    auto report = [this] {
        Type(CLogonForm::kUserIdField, QStringLiteral("1001"));
        Type(CLogonForm::kMemberIdField, QStringLiteral("ZOVA1"));
        Type(CLogonForm::kPasswordField, QStringLiteral("Secret12"));
        QWidget* button = logon->GetInput(CLogon::kReportButton);
        ASSERT_TRUE(button->isEnabled());
        static_cast<QAbstractButton*>(button)->click();
        ASSERT_TRUE(logon->ReportLogon());
        ASSERT_TRUE(logon->TimerRunning());
        EXPECT_FALSE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
    };
    report();
    // Kept so that the first connection's window can be told from its successor further down.
    const win::HWND link = gApp.m_hReportNetworkWnd[kMarketCD].load();
    EXPECT_TRUE(win::IsWindow(link));
    // Nothing goes through the interactive channel's sign-on.
    EXPECT_TRUE(handler->posted.empty());
    // The report connection answered for a dealer: the wait is over, the download goes on.
    HostMsg reply(1901, 214);
    reply.I16(158, 0);
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(reply.m.constData(), int(reply.m.size()));
    ASSERT_NE(block, nullptr);
    block->inFlight = true;
    logon->OnReportSignOnReply(win::WPARAM((reply.m.size() << 16) | 1),
                               reinterpret_cast<win::LPARAM>(block));
    EXPECT_FALSE(logon->TimerRunning());
    // The reply ends only the wait. The window stays in its report logon until CloseView or a
    // time-out ends it.
    EXPECT_TRUE(logon->ReportLogon());

    // Another report logon replaces the connection; nobody answers it.
    logon->CloseView();
    EXPECT_FALSE(logon->ReportLogon());
    report();
    EXPECT_FALSE(win::IsWindow(link));
    EXPECT_TRUE(win::IsWindow(gApp.m_hReportNetworkWnd[kMarketCD].load()));
    // A time-out in a report logon has its own message, different from that of an interactive
    // sign-on, and makes the form usable again.
    logon->OnConnectTimeout();
    EXPECT_EQ(logon->StatusText(), "Connection to the System cannot be established. Report "
                                   "process may not be up on the host.");
    EXPECT_FALSE(logon->ReportLogon());
    EXPECT_TRUE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
}
