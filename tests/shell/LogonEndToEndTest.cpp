// Logging on end to end: the main frame with its worker threads and their network windows, the
// logon window, the local database and the simulated exchange on loopback. The user types into
// the logon window; the host's refusals, its silence and a lost connection each end in their
// message with the window usable again; an accepted logon reaches completion with the session,
// the clock offset and the reference data in place.

#include "comm/NetworkSite.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/ShellInputs.h"
#include "messages/MessageArea.h"
#include "messages/MessageWindow.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/Logon.h"
#include "shell/MDIChild.h"
#include "shell/NetworkProfile.h"
#include "shell/SignOffBar.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tools/hostsim/HostSimulator.h"
#include "tests/support/SourceTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Plays the user at the sign-off bar: each time the bar opens, the next step of the script runs
// once the bar's modal loop has started.
class BarUser : public QObject {
public:
    explicit BarUser(std::vector<std::function<void(CSignOffBar&)>> steps)
        : m_steps(std::move(steps)) {
        qApp->installEventFilter(this);
    }
    ~BarUser() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* bar = qobject_cast<CSignOffBar*>(watched);
        if (bar && e->type() == QEvent::Show && m_next < m_steps.size()) {
            const auto step = m_steps[m_next++];
            QMetaObject::invokeMethod(
                bar, [bar, step] { step(*bar); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::vector<std::function<void(CSignOffBar&)>> m_steps;
    size_t m_next = 0;
};

constexpr qint64 kHostEpochUnix = 315513000;
constexpr int kAheadSeconds = 3600; // the simulated host's clock runs an hour ahead
constexpr int kUser = 1001;

class LogonEndToEnd : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        boxes = std::make_unique<win::CMessageBoxResponder>();
        sim = std::make_unique<CHostSimulator>();
        ASSERT_TRUE(sim->Listen());
        auto script = std::make_unique<SimLogon>();
        QString error;
        ASSERT_TRUE(script->LoadFile(
            SourcePath("tools/hostsim/logon/logon.txt"), &error))
            << error.toStdString();
        script->SetHostTime(
            qint32(QDateTime::currentSecsSinceEpoch() - kHostEpochUnix + kAheadSeconds));
        sim->SetLogon(std::move(script));

        SetRegValue(kAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Simulator"));
        NetworkProfile& p = gApp.m_ConfigStores[kMarketCD].m_Profile;
        SetFieldText(p.InteractiveProtocol, QStringLiteral("TCP"));
        SetFieldText(p.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetFieldText(p.InteractiveTCPPort, QString::number(sim->InteractivePort()));
        SetFieldText(p.LocalIPAddress, QStringLiteral("127.0.0.1"));
        SetFieldText(p.LocalAddress, QStringLiteral("ZOVA-WS-0001"));
        SetFieldText(p.LogDrive, QStringLiteral("D"));
        SetFieldText(p.SecondaryMarketProtocol, QStringLiteral("UDP"));
        SetFieldText(p.SecondaryMarketAddressUDP, QStringLiteral("239.255.10.29"));
        SetFieldText(p.SecondaryMarketCallDataUDP, QStringLiteral("18029"));
        SetFieldText(p.ReportDrive, QStringLiteral("D"));
        gApp.m_cChannelRole[kMarketCD] = 'S';
        // The dealer made his self-trade-prevention choice at an earlier logon.
        SetRegValue(kUserSettings + QStringLiteral("\\CD\\1001"),
                    QStringLiteral("STP Default Value"), QStringLiteral("0"));
        gApp.m_nConfiguredMarket = kMarketCD;
        gApp.InstallNetworkSite();
        gApp.InstallNetworkWindowMakers();
        ExchangeTime::SetClockInputs({[] { return gApp.m_Sessions[kMarketCD].m_nClockOffset; },
                                      [] { return QByteArray("00:00:00"); }});

        // The colour folder the completed logon's scheme is written to.
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\Colour"))));
        // The database root on drive D with the common and the user's schemas.
        const QString root = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW"));
        InstallSchema(root, DbFiles::kCommonDbName, DbFiles::kCommonSchema,
                      QLatin1String(DbFiles::kCommonSchema));
        // Users' databases are made from the INITIAL template.
        InstallSchema(root, QStringLiteral("INITIAL"), DbFiles::kIndividualSchema,
                      QLatin1String(DbFiles::kIndividualSchema));
        gApp.InstallLocalDbInputs();
        gLocalDB = new CLocalDB;
        ASSERT_EQ(gLocalDB->InitTransactionFileService("D:\\ZOVACDDB-PLW\\"), 0);

        // The main thread's tasks as the application object keeps them.
        SetThreadTasksLookup([this]() -> DbThreadTasks* {
            return win::IsGuiThread() ? &mainTasks : CZPlusThread::CurrentTasks();
        });
        frame = std::make_unique<win::Final<CZOVAMain>>();
        ASSERT_TRUE(frame->Create());
        ASSERT_TRUE(wintest::PumpUntil([] { return gApp.m_hInteractiveNetworkWnd[kMarketCD] != 0; },
                                       10000));
        // The broadcast window's start-up notice has the logon window opened.
        ASSERT_TRUE(wintest::PumpUntil(
            [] { return CMDIChildView::InSlot(kWndLogon, 0) != nullptr; }, 10000));
        logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
        ASSERT_NE(logon, nullptr);
    }

    void TearDown() override {
        logon = nullptr;
        // The main thread's databases close as the program closes them (their open flags with
        // them); the workers close theirs as they end.
        gApp.CloseIndividualDatabase(kMarketCD);
        gApp.CloseCommonDatabase();
        frame.reset();
        SetThreadTasksLookup({});
        if (gLocalDB) gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
        sim.reset();
        LocalDbShell::SetInputs({});
        ExchangeTime::SetClockInputs({});
        SetNetworkSite(nullptr);
        SetThreadWindowMakers({});
        gApp.m_bFreshLogon = 1;
        gApp.m_bLogonScreen = 0;
        gApp.m_bDebarredClients = 0;
        gHandler.m_bCommonRestoreTried = 0;
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        boxes.reset();
        SettingsSandbox::TearDown();
    }

    static void InstallSchema(const QString& root, const QString& folder, const char* schema,
                              const QString& file) {
        ASSERT_TRUE(QDir().mkpath(root + '/' + folder));
        ASSERT_TRUE(QFile::copy(SourcePath("resources/db/") + schema,
                                root + '/' + folder + '/' + file));
    }

    // Types the three fields as a user does and presses Confirm.
    void LogOn(int user, const char* password) {
        auto type = [&](int field, const QString& text) {
            auto* edit = static_cast<QLineEdit*>(logon->GetInput(field));
            edit->setFocus();
            edit->setText(text);
        };
        type(CLogonForm::kUserIdField, QString::number(user));
        type(CLogonForm::kMemberIdField, QStringLiteral("ZOVA1"));
        type(CLogonForm::kPasswordField, QLatin1String(password));
        static_cast<QAbstractButton*>(logon->GetInput(CLogon::kConfirmButton))->click();
    }
    // Waits until the window is usable again after an attempt.
    bool Ended(int guardMs = 20000) {
        return wintest::PumpUntil(
            [this] {
                return !logon->TimerRunning() &&
                       logon->GetInput(CLogonForm::kUserIdField)->isEnabled() &&
                       !logon->StatusText().startsWith(QStringLiteral("Sending"));
            },
            guardMs);
    }
    void ExpectUsable() {
        EXPECT_TRUE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
        EXPECT_TRUE(logon->GetInput(CLogon::kConfirmButton)->isEnabled());
        EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bSignOnPending, 0);
        EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    }

    DbThreadTasks mainTasks;
    std::unique_ptr<win::CMessageBoxResponder> boxes;
    std::unique_ptr<CHostSimulator> sim;
    std::unique_ptr<CZOVAMain> frame;
    CLogon* logon = nullptr; // the frame's, opened at start-up
    CMarketSession& session = gApp.m_Sessions[kMarketCD];
};

} // namespace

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
    InstrumentRecord instrument{};
    EXPECT_EQ(gLocalDB->GetInstrumentById(201, &instrument), 0);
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
    // The one box: the first progress reply comes before the instruments, and the transaction
    // costs find none yet on a first logon.
    for (const win::MessageBoxRecord& box : boxes->Boxes())
        EXPECT_EQ(box.text, QStringLiteral("No instruments in LDB"));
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

    frame->show();
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil(loggedOn, 60000)) << logon->StatusText().toStdString();
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 1);
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelSession);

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

    // The same user again (the reset emptied the market field): a new session with its windows.
    static_cast<QLineEdit*>(logon->GetInput(CLogonForm::kMarketField))
        ->setText(QStringLiteral("CD"));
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
    // Saved without a question: only the progress replies' box of the first logons was shown.
    for (const win::MessageBoxRecord& box : boxes->Boxes())
        EXPECT_NE(box.text, QLatin1String(CGlobalHandler::kSaveSettingsQuestion));
}

TEST_F(LogonEndToEnd, AfterTheLogonTheMessageAreaDownloadsTheDaysMessages) {
    // The real message windows, server and reply relay in place of their stand-ins, for this
    // test only.
    struct RealMessageArea {
        RealMessageArea() { InstallMessageArea(); }
        ~RealMessageArea() {
            CWindowCreator::SetViewClass(kWndMessage, nullptr);
            CWindowCreator::SetViewClass(kWndMessageServer, nullptr);
            SetThreadKindWindowMaker(kWndReplyRelay, nullptr);
        }
    } area;
    sim->Load(LoadScenario("message-download.txt"));
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return session.m_bLoggedOn == 1 && session.m_bDownloadComplete == 1; }, 60000))
        << sim->Log().join(QLatin1Char('\n')).toStdString();
    int downloads = 0;
    for (const SimRequest& r : sim->Requests())
        downloads += r.code == SimWire::kDownloadRequestCode ? 1 : 0;
    EXPECT_GE(downloads, 1);
    const auto* window = dynamic_cast<const CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(wintest::PumpUntil([window] { return window->Ring().Count() > 0; }, 10000));
    // The message server clears the mark when it shows the download's end, after the relay has
    // marked the session's download complete.
    EXPECT_TRUE(wintest::PumpUntil([] { return gApp.m_bMsgDownload == 0; }, 10000));
}
