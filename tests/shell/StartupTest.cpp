#include "controls/PropertySheet.h"
#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/fs/SingleInstance.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/RegistryKey.h"
#include "shell/TraderApp.h"
#include "shell/ZOVAMain.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppServicesTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

namespace {

const QString kStartupProduct = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");
const QString kStartupAppSettings = kStartupProduct + QStringLiteral("\\Application Settings");

void StartupSetValue(const QString& path, const QString& name, const QString& text) {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(zreg::HKEY_CURRENT_USER, path, QString(), true));
    ASSERT_TRUE(key.WriteString(name, text));
}

QString StartupValue(const QString& path, const QString& name) {
    CRegistryKey key;
    if (!key.Open(zreg::HKEY_CURRENT_USER, path, QString(), false)) return QString();
    return key.ReadString(name);
}

// Each test with its own runtime folder, so that its single-instance lock is its own.
class Startup : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = root() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        responder = std::make_unique<win::CMessageBoxResponder>();
        m_bHadLocalDB = gLocalDB != nullptr;
    }
    void TearDown() override {
        // The local-database object the application made lives on past it: given back.
        if (!m_bHadLocalDB && gLocalDB) {
            delete gLocalDB;
            gLocalDB = nullptr;
        }
        // What the application's start installed for the process: given back.
        GiveBackAppServices();
        responder.reset();
        RestoreEnv("XDG_RUNTIME_DIR", m_oldRuntime);
        Sandbox::TearDown();
    }
    // A configuration "Sim" of the derivatives market on a drive.
    static void Configure(const QString& drive) {
        StartupSetValue(kStartupProduct, QStringLiteral("DefaultMarket"), QStringLiteral("CD"));
        StartupSetValue(kStartupAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Sim"));
        StartupSetValue(kStartupAppSettings + QStringLiteral("\\Sim"), QStringLiteral("Market"),
                        QStringLiteral("CD"));
        StartupSetValue(kStartupAppSettings + QStringLiteral("\\Sim"), QStringLiteral("LogDrive"),
                        drive);
        CRegistryKey users;
        ASSERT_TRUE(users.Open(zreg::HKEY_CURRENT_USER,
                               kStartupProduct + QStringLiteral("\\User Settings"), QString(),
                               true));
    }
    static QString PostLimit() {
        return StartupValue(
            QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows"),
            QStringLiteral("USERPostMessageLimit"));
    }

    std::unique_ptr<win::CMessageBoxResponder> responder;

private:
    QByteArray m_oldRuntime;
    bool m_bHadLocalDB = false;
};

} // namespace

TEST_F(Startup, ASecondInstanceOnTheSameDatabaseIsRefusedBeforeItTouchesAnything) {
    Configure(QStringLiteral("D"));
    // Another running program has drive D's database folder.
    zfs::CFileLock other;
    const QString folder = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(other.Acquire(folder + QStringLiteral("/DCAVOZWLP.lock")),
              zfs::InstanceLock::Acquired);
    CTraderApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), CTraderApp::kStartFailed); // the program's exit status
    ASSERT_EQ(responder->Boxes().size(), 1u);
    EXPECT_EQ(responder->Boxes()[0].text,
              QStringLiteral("APPLICATION ALREADY RUNNING\n\nAnother running ZOVA-CDS has the "
                             "database D:\\ZOVACDDB-PLW\\ open."));
    EXPECT_EQ(responder->Boxes()[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(responder->Boxes()[0].type, win::MB_OK);
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_TRUE(PostLimit().isEmpty());
    EXPECT_EQ(gApp.m_nThreadSlots[1].load(), 0u);
}

TEST_F(Startup, FirstStartWritesTheDefaultsAndRunsOnlyTheConfigurationSheet) {
    QString sheetTitle;
    QStringList pages;
    QTimer::singleShot(0, [&] {
        if (auto* sheet = qobject_cast<CPropertySheet*>(QApplication::activeModalWidget())) {
            sheetTitle = sheet->windowTitle();
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                pages << sheet->GetPage(i)->Caption();
            sheet->PressCancel();
        }
    });
    CTraderApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(sheetTitle, QStringLiteral("System Configuration"));
    // Nobody is logged on: no Appearance Settings page.
    EXPECT_EQ(pages, QStringList({QStringLiteral("General Configuration"),
                                  QStringLiteral("User Configuration")}));
    // Cancelled, the sheet leaves the first configuration to the next start.
    EXPECT_EQ(gApp.m_bFirstConfiguration, 0);
    EXPECT_EQ(PostLimit(), QStringLiteral("50000"));
    EXPECT_TRUE(CRegistryKey::KeyExists(zreg::HKEY_CURRENT_USER, kStartupAppSettings));
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_FALSE(app.MainFrame()->isVisible());
    EXPECT_EQ(gApp.m_nThreadSlots[1].load(), 0u);
    // The program ends unconfigured: a failed start.
    EXPECT_EQ(app.ExitInstance(), CTraderApp::kStartFailed);
    gApp.m_bFirstConfiguration = 0;
}

TEST_F(Startup, AConfiguredStartShowsTheMainFrameWithEverythingInstalled) {
    Configure(QStringLiteral("E"));
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("E:\\ZOVACDDB-PLW"))));
    // A program of another drives folder (a copy of the drive) runs with the same runtime
    // folder: its own database is no hindrance.
    zfs::CFileLock runtimeLock;
    ASSERT_EQ(runtimeLock.Acquire(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                  QStringLiteral("/DCAVOZWLP.lock")),
              zfs::InstanceLock::Acquired);
    CTraderApp app;
    ASSERT_TRUE(app.InitInstance());
    CZOVAMain* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("ZOVA-CDS- Version 3.2.0")));
    EXPECT_EQ(PostLimit(), QStringLiteral("50000"));
    for (int slot = 0; slot < CAppData::kThreadSlots; ++slot)
        EXPECT_NE(gApp.GetThreadWindow(slot), 0u) << slot;
    // What the shell owns reaches the engine folders: paths on the drive, the clock's text,
    // the main thread's database tasks.
    EXPECT_EQ(gHandler.GetPath(kMarketCD, DataPaths::kDataFolder),
              QStringLiteral("E:\\ZovaCDData-PLW"));
    EXPECT_EQ(CTraderApp::GetCrashDumpFolder(), QStringLiteral("E:\\ZOVACDDB-PLW\\"));
    QByteArray time;
    gHandler.FormatHostTime(0, time);
    EXPECT_EQ(time, gApp.m_ExchangeClock.GetTimeText().toLatin1());
    EXPECT_EQ(CurrentThreadTasks(), &app.MainThreadTasks());
    // The worker threads made the interactive network windows, which take the send requests.
    EXPECT_TRUE(wintest::PumpUntil(
        [] {
            return gHandler.GetInteractiveWindow(kMarketCD) &&
                   gHandler.GetInteractiveWindow(kMarketCM);
        },
        5000));
    // The transaction service runs in the drive's database folder.
    EXPECT_EQ(gLocalDB->TermTransactionFileService(), 0);

    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.MainFrame(), nullptr);
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot)
        EXPECT_EQ(gApp.m_nThreadSlots[slot].load(), 0u) << slot;
}

TEST_F(Startup, CrashReportsGoToTheWorkingFolderWhenTheSettingsNameNoDrive) {
    EXPECT_EQ(CTraderApp::GetCrashDumpFolder(), QStringLiteral(".\\")); // nothing stored
    StartupSetValue(kStartupAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Sim"));
    EXPECT_EQ(CTraderApp::GetCrashDumpFolder(), QStringLiteral(".\\")); // no such configuration
    StartupSetValue(kStartupAppSettings + QStringLiteral("\\Sim"), QStringLiteral("Market"),
                    QStringLiteral("CD"));
    EXPECT_EQ(CTraderApp::GetCrashDumpFolder(), QStringLiteral(".\\")); // no LogDrive
    StartupSetValue(kStartupAppSettings + QStringLiteral("\\Sim"), QStringLiteral("LogDrive"),
                    QStringLiteral("E"));
    EXPECT_EQ(CTraderApp::GetCrashDumpFolder(), QStringLiteral("E:\\ZOVACDDB-PLW\\"));
}
