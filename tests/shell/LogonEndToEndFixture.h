#pragma once

// The logon end to end as the shell's tests and the message area's run it: the main frame with
// its worker threads and their network windows, the logon window, the local database on drive D
// and the simulated exchange on loopback, with the logon window open once the fixture is set up.

#include "comm/NetworkSite.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/ShellInputs.h"
#include "localdb/ThreadTasks.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/Logon.h"
#include "shell/LogonForm.h"
#include "shell/MDIChildView.h"
#include "shell/NetworkProfile.h"
#include "shell/SignOffBar.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"
#include "shell/ZPlusThread.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

inline constexpr qint64 kHostEpochUnix = 315513000;
inline constexpr int kAheadSeconds = 3600; // the simulated host's clock runs an hour ahead
inline constexpr int kUser = 1001;

class LogonEndToEnd : public SettingsSandbox {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    // The local database object the test makes in place of the one it found, put back at the end.
    ScopedValue<CLocalDB*> installedDB{gLocalDB};
    void SetUp() override {
        SettingsSandbox::SetUp();
        boxes = std::make_unique<win::CMessageBoxResponder>();
        sim = std::make_unique<CHostSimulator>();
        ASSERT_TRUE(sim->Listen());
        auto script = std::make_unique<SimLogon>();
        QString error;
        for (const char* file : {"logon.txt", "two-users.txt"})
            ASSERT_TRUE(
                script->LoadFile(SourcePath("tools/hostsim/logon/") + QLatin1String(file), &error))
                << error.toStdString();
        script->SetHostTime(
            qint32(QDateTime::currentSecsSinceEpoch() - kHostEpochUnix + kAheadSeconds));
        sim->SetLogon(std::move(script));

        SetRegValue(kAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Simulator"));
        NetworkProfile& p = gApp.m_ConfigStores[kMarketCD].m_Profile;
        SetFieldString(p.InteractiveProtocol, QStringLiteral("TCP"));
        SetFieldString(p.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetFieldString(p.InteractiveTCPPort, QString::number(sim->InteractivePort()));
        SetFieldString(p.LocalIPAddress, QStringLiteral("127.0.0.1"));
        SetFieldString(p.LocalAddress, QStringLiteral("ZOVA-WS-0001"));
        SetFieldString(p.LogDrive, QStringLiteral("D"));
        SetFieldString(p.SecondaryMarketProtocol, QStringLiteral("UDP"));
        SetFieldString(p.SecondaryMarketAddressUDP, QStringLiteral("239.255.10.29"));
        SetFieldString(p.SecondaryMarketCallDataUDP, QStringLiteral("18029"));
        SetFieldString(p.ReportDrive, QStringLiteral("D"));
        gApp.m_cChannelRole[kMarketCD] = 'S';
        // The dealers made their self-trade-prevention choices at earlier logons.
        for (const char* user : {"1001", "1007"})
            SetRegValue(kUserSettings + QStringLiteral("\\CD\\") + QLatin1String(user),
                        QStringLiteral("STP Default Value"), QStringLiteral("0"));
        gApp.m_nConfiguredMarket = kMarketCD;
        gApp.InstallNetworkSite();
        gApp.InstallNetworkWindowMakers();
        // The print relay and the ticker thread's handler come from higher layers: hidden
        // windows without handlers hold their places.
        for (const int kind : {CWindowCreator::kPrintRelayRequest, int(kWndTickerThreadHandler)})
            SetThreadKindWindowMaker(kind, []() -> std::unique_ptr<win::CMsgTarget> {
                return std::make_unique<win::Final<win::CMsgTarget>>();
            });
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
        // The logon entered the local database's contracts into the handler's maps.
        handlerContracts.ForgetStoredContracts();
        handlerContracts.GiveBack();
        // The main thread's databases close as the program closes them (their open flags with
        // them); the workers close theirs as they end.
        gApp.CloseIndividualDatabase(kMarketCD);
        gApp.CloseCommonDatabase();
        frame.reset();
        for (const int kind : {CWindowCreator::kPrintRelayRequest, int(kWndTickerThreadHandler)})
            SetThreadKindWindowMaker(kind, nullptr);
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
        gHandlerShell.m_bCommonRestoreTried = 0;
        gApp.m_bMessageFilesReinitialised = 0;
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        boxes.reset();
        SettingsSandbox::TearDown();
    }

    static void InstallSchema(const QString& root, const QString& folder, const char* schema,
                              const QString& file) {
        ASSERT_TRUE(QDir().mkpath(root + '/' + folder));
        ASSERT_TRUE(
            QFile::copy(SourcePath("resources/db/") + schema, root + '/' + folder + '/' + file));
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
    // Has the host accept a sign-on and then hold the logon: one invitation lets the sign-on go,
    // none follows its reply, so the system-information request waits in the link while every
    // thread has the user's databases open.
    void SignOnAndHold(int user, const char* password) {
        sim->SetInvitationCount(1);
        sim->SetInvitationDelay(-1);
        LogOn(user, password);
        ASSERT_TRUE(wintest::PumpUntil([this] { return sim->ClientCount() == 1; }, 10000));
        sim->SendInvitation();
        ASSERT_TRUE(wintest::PumpUntil(
            [] {
                for (const auto& open : gApp.m_bIndividualDbOpen)
                    if (!open[kMarketCD]) return false;
                return true;
            },
            20000))
            << logon->StatusText().toStdString();
        sim->SetInvitationCount(10);
        sim->SetInvitationDelay(0);
    }
    // The individual database each thread (the main thread, then workers 1 to 6) holds open for
    // the market: its name, empty where none is open.
    std::vector<std::string> IndividualDatabases() const {
        std::vector<std::string> names;
        const auto name = [](const DbTaskBlock& b) { return b.task ? std::string(b.name) : ""; };
        names.push_back(name(mainTasks.blocks[2 + kMarketCD]));
        for (int index = 1; index < CAppData::kThreadSlots; ++index) {
            const CZPlusThread* thread = frame->WorkerThread(index);
            names.push_back(thread ? name(thread->m_Tasks.blocks[2 + kMarketCD]) : "");
        }
        return names;
    }
    // Every file of a user's database folder, by name.
    static std::map<QString, QByteArray> UserFolder(int user) {
        std::map<QString, QByteArray> files;
        const QDir folder(
            zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\User") + QString::number(user)));
        for (const QFileInfo& info : folder.entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            files[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
        }
        return files;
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
