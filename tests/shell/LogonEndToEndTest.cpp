// Logging on end to end: the main frame with its worker threads and their network windows, the
// logon window, the local database and the simulated exchange on loopback. The user types into
// the logon window; the host's refusals, its silence and a lost connection each end in their
// message with the window usable again; an accepted logon reaches completion with the session,
// the clock offset and the reference data in place.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/Logon.h"
#include "shell/MDIChild.h"
#include "shell/NetworkProfile.h"
#include "shell/SignOffBar.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"
#include "shell/ZPlusThread.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/LogonEndToEndFixture.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

TEST_F(LogonEndToEnd, ADealerLogsOnAfterAWrongPasswordAndALockedUser) {
    struct Refusal {
        int user;
        const char* password;
        const char* status;
    } refusals[] = {
        {kUser, "Wrong123", "Invalid User Id or Password "},
        {1003, "Dealer#1", "User is locked "},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.status);
        LogOn(r.user, r.password);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(logon->StatusText(), QLatin1String(r.status));
        ExpectUsable();
    }

    gApp.m_bDebarredClients = 1;
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil([this] { return session.m_bLoggedOn == 1; }, 60000))
        << logon->StatusText().toStdString();
    EXPECT_EQ(session.m_nUserId, kUser);
    EXPECT_STREQ(session.m_szMemberId, "ZOVA1");
    EXPECT_EQ(session.m_nUserType, kUserDealer);
    EXPECT_EQ(session.m_nMwRefreshSeconds, 2);
    // The exchange's interest rate, 6.5 %, as the calculators read it.
    EXPECT_DOUBLE_EQ(gHandlerDB.GetDefaultInterestRate(), 6.5);
    EXPECT_NEAR(session.m_nClockOffset, kAheadSeconds, 5);
    EXPECT_NEAR(ExchangeTime::CurrentMarketClockOffset(), kAheadSeconds, 5);
    EXPECT_TRUE(PasswordMatches(session.m_PasswordVerifier, "Dealer#1"));
    EXPECT_EQ(session.m_Entries[0].nNumber, 1);
    EXPECT_EQ(gApp.m_nLogonMarket, kMarketCD);
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CD User ID")), QStringLiteral("1001"));
    // The database holds no debarred client: order entry need not look accounts up.
    EXPECT_EQ(gApp.m_bDebarredClients, 0);

    // The reference data is in the database of the main thread.
    const int contracts = sim->Logon()->ContractCount();
    ContractRecord c{};
    EXPECT_EQ(gLocalDB->GetSecRecordByToken(1001, &c), 0);
    EXPECT_EQ(gLocalDB->GetSecRecordByToken(1000 + contracts, &c), 0);
    EXPECT_STREQ(c.instrumentName, "FUTCUR");
    // The options follow the futures: the last, the second series' put of the highest strike.
    const int options = sim->Logon()->OptionCount();
    EXPECT_GT(options, 0);
    EXPECT_EQ(gLocalDB->GetSecRecordByToken(1000 + contracts + options, &c), 0);
    EXPECT_STREQ(c.instrumentName, "OPTCUR");
    EXPECT_STREQ(c.optionType, "PE");
    EXPECT_EQ(c.strikePrice, 832500000);
    InstrumentRecord instrument{};
    EXPECT_EQ(gLocalDB->GetInstrumentById(201, &instrument), 0);
    // Options are instruments above 1000.
    EXPECT_EQ(gLocalDB->GetInstrumentById(1001, &instrument), 0);
    EXPECT_NE(gLocalDB->GetInstrumentById(150, &instrument), 0);
    // The assets written during the logon are in the bond data map the yields read.
    EXPECT_TRUE(gApp.m_BondDataMap.Find(1).has_value());
    EXPECT_TRUE(gApp.m_BondDataMap.Find(2).has_value());
    PasswordVerifier stored{};
    ASSERT_EQ(gLocalDB->GetStoredPassword(&stored, kMarketCD), 0);
    EXPECT_TRUE(PasswordMatches(stored, "Dealer#1"));

    // The requests of the exchange, in order, and the address check the host accepted; the
    // id list and user information go out after the logon completed.
    ASSERT_TRUE(wintest::PumpUntil([this] { return sim->Requests().size() >= 8; }, 10000));
    std::vector<int> codes;
    for (const SimRequest& r : sim->Requests())
        codes.push_back(r.code);
    const std::vector<int> expected = {2300, 2300, 2300, 1600, 7300, 1110, 5326, 5133};
    EXPECT_EQ(codes, expected);
    // The exchange's holidays come with the id list, which the network window holds until the
    // day's message download is complete; the reply relay marks that and has the held replies
    // routed.
    session.m_bDownloadComplete = 1;
    win::PostMessage(gApp.m_hInteractiveNetworkWnd[kMarketCD].load(), Msg::ReRoute, 0, 0);
    const qint64 holiday = QDate(1980, 1, 1).daysTo(QDate(2026, 8, 15)) * 86400;
    EXPECT_TRUE(wintest::PumpUntil([&] { return gApp.m_HolidayList.Contains(holiday); }, 10000));
    // The instruments are looked for once the logon's reference data is in: none is missing.
    EXPECT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
}

TEST_F(LogonEndToEnd, InstrumentsStillMissingOnceTheReferenceDataIsInAreReported) {
    auto script = std::make_unique<SimLogon>();
    QString error;
    ASSERT_TRUE(script->LoadFile(SourcePath("tools/hostsim/logon/no-instruments.txt"), &error))
        << error.toStdString();
    sim->SetLogon(std::move(script));
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil([this] { return session.m_bLoggedOn == 1; }, 60000))
        << logon->StatusText().toStdString();
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].caption, QStringLiteral("LDB Error"));
    EXPECT_EQ(boxes->Boxes()[0].text, QStringLiteral("No instruments in LDB"));
}

TEST_F(LogonEndToEnd, AHostThatNeverAnswers) {
    logon->SetLogonTimeout(300);
    LogOn(1005, "Dealer#1");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(logon->StatusText(),
              "Connection to the System cannot be established - please try again. If the "
              "problem continues, please call support.");
    ExpectUsable();
}

TEST_F(LogonEndToEnd, ALostConnection) {
    LogOn(1006, "Dealer#1");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(logon->StatusText(), "Interactive connection is not available");
    ExpectUsable();
}

TEST_F(LogonEndToEnd, ASessionLocksSignsOffLogsOnAgainAndEndsWithALostLink) {
    const auto loggedOn = [this] {
        return session.m_bLoggedOn == 1 && gApp.m_bLogonInProgress == 0;
    };
    const auto password = [](CSignOffBar& bar, const char* text) {
        bar.findChild<QLineEdit*>(QString::number(CSignOffBar::kIdPassword))
            ->setText(QLatin1String(text));
        bar.OnPasswordEnter();
    };
    BarUser user({
        // Locked by the idle watch: a wrong password, then the right one.
        [&](CSignOffBar& bar) {
            password(bar, "Wrong123");
            password(bar, "Dealer#1");
        },
        // Closed by the user: a permanent sign-off.
        [](CSignOffBar& bar) {
            bar.OnPermanent();
            bar.OnSignOff();
        },
    });

    frame->resize(1600, 1000);
    frame->show();
    // The logon window comes back as the program first shows it: over the whole of the frame's
    // client area, which the session's menu and toolbar no longer take.
    const QWidget* area = logon->GetFrame()->mdiArea()->viewport();
    const auto backInPlace = [&](const char* picture) {
        wintest::PumpUntil([] { return false; }, 300);
        EXPECT_FALSE(frame->HasMenu());
        EXPECT_FALSE(frame->IsToolbarVisible());
        EXPECT_EQ(area->size(), frame->size());
        EXPECT_EQ(logon->GetFrame()->geometry(), area->rect());
        SaveGrab(frame->grab().toImage(), picture);
    };
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil(loggedOn, 60000)) << logon->StatusText().toStdString();
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 1);
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelSession);
    // The dealer's session shows the menu and the toolbar above the windows.
    gApp.m_bMenuBarOn = 1;
    frame->SetMenuShown(true);
    if (!frame->IsToolbarVisible())
        win::SendMessage(frame->GetSafeHwnd(), win::WM_COMMAND, CZOVAMain::kIdToolbar, 0);
    ASSERT_TRUE(frame->HasMenu() && frame->IsToolbarVisible());

    frame->RunSignOffBar(true);
    EXPECT_EQ(gApp.m_bScreenLocked, 0);
    EXPECT_EQ(session.m_bLoggedOn, 1);

    const win::DWORD thread4 = gApp.m_nThreadSlots[4];
    frame->RunSignOffBar(false);
    EXPECT_EQ(session.m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    EXPECT_TRUE(logon->GetFrame()->isVisible());
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelStartup);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 0);
    EXPECT_NE(gApp.m_nThreadSlots[4].load(), thread4);
    EXPECT_TRUE(wintest::PumpUntil([this] { return sim->ClientCount() == 0; }, 10000));
    backInPlace("logon-after-sign-off.png");

    // The window offers the market again, and the same user starts a new session with its
    // windows.
    EXPECT_EQ(static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kMarketField))->text(),
              QStringLiteral("CD"));
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil(loggedOn, 60000)) << logon->StatusText().toStdString();
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 1);
    EXPECT_FALSE(logon->GetFrame()->isVisible());

    // The host goes away: the market is logged off and the logon window comes back.
    sim->DropClients();
    // Done when the network window has cleared its connection-lost flag.
    ASSERT_TRUE(wintest::PumpUntil(
        [] { return gApp.m_bLogonScreen == 1 && gApp.m_bNetworkError == 0; }, 20000));
    EXPECT_EQ(session.m_bLoggedOn, 0);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 0);
    EXPECT_TRUE(logon->GetFrame()->isVisible());
    backInPlace("logon-after-lost-link.png");
    // Saved without a question: only the progress replies' box of the first logons was shown.
    for (const win::MessageBoxRecord& box : boxes->Boxes())
        EXPECT_NE(box.text, QLatin1String(CGlobalHandlerShell::kSaveSettingsQuestion));
}

TEST_F(LogonEndToEnd, ALogonLeftAfterALostLinkLeavesNoDatabaseToTheNextUser) {
    SignOnAndHold(kUser, "Dealer#1");
    const std::vector<std::string> first(CAppData::kThreadSlots, "User1001");
    EXPECT_EQ(IndividualDatabases(), first);

    // The link drops after the sign-on reply: the window is given back with the lost link's
    // text, and the user presses Escape.
    sim->DropClients();
    ASSERT_TRUE(Ended()) << logon->StatusText().toStdString();
    EXPECT_EQ(logon->StatusText(), "Interactive connection is not available");
    ExpectUsable();
    wintest::PressAndRelease(logon, Qt::Key_Escape);
    const std::map<QString, QByteArray> left = UserFolder(kUser);
    ASSERT_FALSE(left.empty());

    // The next dealer's session is his own in every thread; the first user's files stay as
    // they were.
    LogOn(1007, "Dealer#2");
    ASSERT_TRUE(wintest::PumpUntil([this] { return session.m_bLoggedOn == 1; }, 60000))
        << logon->StatusText().toStdString();
    EXPECT_EQ(session.m_nUserId, 1007);
    EXPECT_EQ(IndividualDatabases(), std::vector<std::string>(CAppData::kThreadSlots, "User1007"));
    EXPECT_TRUE(UserFolder(kUser) == left);
}

TEST_F(LogonEndToEnd, ALogonLeftWithEscapeLeavesNoDatabaseToAControlUser) {
    SignOnAndHold(kUser, "Dealer#1");
    wintest::PressAndRelease(logon, Qt::Key_Escape);
    ExpectUsable();
    const std::vector<std::string> none(CAppData::kThreadSlots, "");
    EXPECT_EQ(IndividualDatabases(), none);
    const std::map<QString, QByteArray> left = UserFolder(kUser);
    ASSERT_FALSE(left.empty());

    // A control user's sign-on empties his own database, on the main thread only, and asks
    // for the dealer he acts for.
    LogOn(1008, "Control1");
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return logon->GetInput(CLogonForm::kDealerIdField)->isEnabled(); }, 20000))
        << logon->StatusText().toStdString();
    std::vector<std::string> control = none;
    control[0] = "User1008";
    EXPECT_EQ(IndividualDatabases(), control);
    EXPECT_TRUE(UserFolder(kUser) == left);
}

TEST_F(LogonEndToEnd, AMarketStatusThatRefusesTheLogonGivesTheWindowBackWithoutDatabases) {
    SignOnAndHold(kUser, "Dealer#1");
    // A market status reply (7321) with the status the session holds: the market is changing.
    QByteArray status(64, '\0');
    status[8] = status[9] = ' ';
    status[10] = char(7321 >> 8);
    status[11] = char(7321 & 0xFF);
    status[39] = char(status.size());
    sim->SendToClients(status);
    ASSERT_TRUE(Ended()) << logon->StatusText().toStdString();
    ExpectUsable();
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text,
              QStringLiteral("Market Status is changing. Cannot logon for sometime."));
    EXPECT_EQ(IndividualDatabases(), std::vector<std::string>(CAppData::kThreadSlots, ""));
}

TEST_F(LogonEndToEnd, ASignOnAnsweredAfterTheTimerIsRecordedWithWhatWasTyped) {
    // The sign-on waits in the link for the host's invitation until the window has given up.
    sim->SetInvitationDelay(-1);
    logon->SetLogonTimeout(300);
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil([this] { return sim->ClientCount() == 1; }, 10000));
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(logon->StatusText().startsWith(QStringLiteral("Connection to the System")));

    // The host answers after all: the logon goes on, with the password and user typed.
    sim->SetInvitationDelay(0);
    sim->SendInvitation();
    ASSERT_TRUE(wintest::PumpUntil([this] { return session.m_bLoggedOn == 1; }, 60000))
        << logon->StatusText().toStdString();
    EXPECT_TRUE(PasswordMatches(session.m_PasswordVerifier, "Dealer#1"));
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CD User ID")), QStringLiteral("1001"));
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CD Member ID")), QStringLiteral("ZOVA1"));
}

TEST_F(LogonEndToEnd, AWorkStationAddressLongerThanASignOnCarriesIsCheckedWhole) {
    SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LocalAddress,
                 QStringLiteral("ZOVA-WS-0001-DESK07"));
    // A host that knows only what the sign-on carries refuses the check: the logon ends, and
    // the databases its sign-on opened are closed.
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(Ended()) << logon->StatusText().toStdString();
    EXPECT_EQ(logon->StatusText(), "Address check failed ");
    ExpectUsable();
    EXPECT_EQ(IndividualDatabases(), std::vector<std::string>(CAppData::kThreadSlots, ""));

    // The host that knows the station's whole address accepts it.
    QString error;
    ASSERT_TRUE(sim->Logon()->LoadFile(SourcePath("tools/hostsim/logon/long-address.txt"), &error))
        << error.toStdString();
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil([this] { return session.m_bLoggedOn == 1; }, 60000))
        << logon->StatusText().toStdString();
    // The sign-on carries the address cut to its field.
    EXPECT_EQ(sim->Requests().first().message.mid(168, 14), QByteArray("ZOVA-WS-0001-D"));
}
