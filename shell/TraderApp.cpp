#include "shell/TraderApp.h"

#include "localdb/ShellInputs.h"

#include "controls/ContractSelDlg.h"
#include "localdb/LocalDB.h"
#include "platform/fs/CrashReport.h"
#include "platform/fs/SingleInstance.h"
#include "platform/registry/Registry.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/LockoutIntervalDlg.h"
#include "shell/RegistryKey.h"
#include "shell/SelectedContractSource.h"
#include "shell/SendErrorDlg.h"
#include "shell/SysConfiguration.h"
#include "shell/ThreadWnd.h"
#include "shell/ZOVAMain.h"
#include "shell/ZPlusThread.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>

namespace {

constexpr const char* kWindowsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsSubKey = "Windows";
constexpr const char* kPostMessageLimit = "USERPostMessageLimit";
constexpr const char* kPostMessageLimitValue = "50000";
constexpr const char* kTraderAppDbFolder = ":\\ZOVACDDB-PLW\\";
constexpr const char* kCurrentFolder = ".\\";
constexpr const char* kDefaultConfigValue = "CDDefault";
constexpr const char* kLogDriveValue = "LogDrive";

// The message number of an event, as the idle watch tells activity from the rest.
win::UINT MessageOf(const QEvent* e) {
    auto mouse = [e](win::UINT left, win::UINT right, win::UINT middle) {
        switch (static_cast<const QMouseEvent*>(e)->button()) {
        case Qt::RightButton:
            return right;
        case Qt::MiddleButton:
            return middle;
        default:
            return left;
        }
    };
    switch (e->type()) {
    case QEvent::KeyPress:
        return win::WM_KEYDOWN;
    case QEvent::KeyRelease:
        return win::WM_KEYUP;
    case QEvent::MouseMove:
        return win::WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
        return mouse(win::WM_LBUTTONDOWN, win::WM_RBUTTONDOWN, win::WM_MBUTTONDOWN);
    case QEvent::MouseButtonRelease:
        return mouse(win::WM_LBUTTONUP, win::WM_RBUTTONUP, win::WM_MBUTTONUP);
    case QEvent::MouseButtonDblClick:
        return mouse(win::WM_LBUTTONDBLCLK, win::WM_RBUTTONDBLCLK, win::WM_MBUTTONDBLCLK);
    case QEvent::Wheel:
        return win::WM_MOUSEWHEEL;
    case QEvent::Timer:
        return win::WM_TIMER;
    default:
        return win::WM_NULL;
    }
}

} // namespace

namespace {
// The application object while it lives; GUI thread.
CTraderApp* s_pApp = nullptr;
} // namespace

CTraderApp* CTraderApp::Instance() {
    return s_pApp;
}

CTraderApp::CTraderApp() {
    s_pApp = this;
    // The one local-database object lives until the process ends.
    if (!gLocalDB) gLocalDB = new CLocalDB;
    SetThreadTasksLookup([this]() -> DbThreadTasks* {
        return win::IsGuiThread() ? &m_Tasks : CZPlusThread::CurrentTasks();
    });
}

CTraderApp::~CTraderApp() {
    ExitInstance();
    SetThreadTasksLookup({});
    if (s_pApp == this) s_pApp = nullptr;
}

QString CTraderApp::GetDatabaseFolder() {
    CRegistryKey key;
    if (!key.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kAppSettingsKey),
                  QString(), false))
        return QString();
    const QString config = key.ReadString(QLatin1String(kDefaultConfigValue));
    if (config.isEmpty() ||
        !key.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kAppSettingsKey), config,
                  false))
        return QString();
    const QString drive = key.ReadString(QLatin1String(kLogDriveValue));
    return drive.isEmpty() ? QString() : drive + QLatin1String(kTraderAppDbFolder);
}

QString CTraderApp::GetCrashDumpFolder() {
    const QString database = GetDatabaseFolder();
    return database.isEmpty() ? QLatin1String(kCurrentFolder) : database;
}

bool CTraderApp::LockDatabaseFolder() {
    // One program to a database: the lock lives beside the databases it guards, so that a copy
    // of the drive is a database of its own, whatever runtime folder its program has.
    const QString database = GetDatabaseFolder();
    if (database.isEmpty()) return true; // no database yet: only the settings sheet runs
    const QString folder = zfs::NativePath(database);
    QDir().mkpath(folder);
    if (m_DatabaseLock.Acquire(folder + QLatin1Char('/') + QLatin1String(kMutexName) +
                               QStringLiteral(".lock")) != zfs::InstanceLock::AlreadyExists)
        return true; // a drive without the lock's file fails at its database's open, and says so
    win::MessageBox(0,
                    QLatin1String(kAlreadyRunning) + QStringLiteral("\n\n") +
                        QString::fromLatin1(kDatabaseHeld).arg(database),
                    QCoreApplication::applicationName(), win::MB_OK);
    return false;
}

void CTraderApp::InstallServices() {
    gApp.InstallPathInputs();
    gApp.InstallLocalDbInputs();
    gApp.InstallNetworkSite();
    gApp.InstallNetworkWindowMakers();
    InstallSendErrorDialogs();
    CContractSelDlg::SetSelectedContractFinder(GetCurrentSelectedContract);
    CommandDialogs::SetMaker(CommandDialogs::Dialog::LockoutInterval,
                             [](QWidget* owner, const QString&, int) -> QDialog* {
                                 return new CLockoutIntervalDlg(owner);
                             });
    ExchangeTime::SetClockInputs({[] {
                                      const int market = gApp.m_nCurrentMarket;
                                      return market >= 0 && market < kNumMarkets
                                                 ? gApp.m_Sessions[market].m_nClockOffset
                                                 : 0;
                                  },
                                  [] { return gApp.m_ExchangeClock.GetTimeText().toLatin1(); }});
    gHandler.m_fnChannelX25Address = [](int channel) {
        const int market = gApp.m_nConfiguredMarket;
        if (market < 0 || market >= kNumMarkets) return QString();
        const NetworkProfile& profile = gApp.m_ConfigStores[market].m_Profile;
        return channel == 2 ? FieldString(profile.PrimaryMarketAddressX25)
                            : FieldString(profile.SecondaryMarketAddressX25);
    };
}

bool CTraderApp::InitInstance() {
    m_nExitCode = kStartFailed; // until the main frame shows
    // The crash report first, so that a fault anywhere later is reported.
    zfs::InstallCrashReport(GetCrashDumpFolder(), QLatin1String(kCrashFileName));
    if (!LockDatabaseFolder()) return false;
    // The main thread's own window answers the requests sent to thread slot 0.
    m_pThreadWnd = std::make_unique<win::Final<CThreadWnd>>(0);
    gApp.m_hMainThreadWindow = m_pThreadWnd->CreateHandle();
    m_pMainFrame = std::make_unique<win::Final<CZOVAMain>>();
    connect(m_pMainFrame.get(), &CZOVAMain::CommandIssued, this, [this](int id) { OnCommand(id); });

    CRegistryKey windowsKey;
    if (windowsKey.Open(zreg::HKEY_CURRENT_USER, QLatin1String(kWindowsKey),
                        QLatin1String(kWindowsSubKey), true))
        windowsKey.WriteString(QLatin1String(kPostMessageLimit),
                               QLatin1String(kPostMessageLimitValue));
    windowsKey.Close();

    InstallServices();
    CAppSettings settings;
    if (!settings.LoadStartupSettings()) {
        settings.WriteFirstRunDefaults();
        gApp.m_bFirstConfiguration = 1;
        gApp.m_nSysConfigPage = CSysConfiguration::kGeneralPage;
        ShowSystemConfiguration();
        return false;
    }
    const int market = gApp.m_nConfiguredMarket >= 0 ? gApp.m_nConfiguredMarket : kMarketCD;
    const QString drive = FieldString(gApp.m_ConfigStores[market].m_Profile.LogDrive).left(1);
    const QByteArray folder = (drive + QLatin1String(kTraderAppDbFolder)).toLatin1();
    gLocalDB->InitTransactionFileService(folder.constData());
    gApp.ComputeScreenFactors();
    gApp.CreateFonts();
    gApp.m_ExchangeClock.Start();
    if (!m_pMainFrame->Create()) return false;
    qApp->installEventFilter(this);
    m_pMainFrame->showMaximized();
    m_nExitCode = 0;
    return true;
}

int CTraderApp::ExitInstance() {
    qApp->removeEventFilter(this);
    // The dialogs the commands keep without an owner window (the calculators) end with the
    // program; the others go with the main frame.
    for (QPointer<QDialog>& dialog : m_Dialogs)
        if (dialog && !dialog->parent()) delete dialog.data();
    m_pMainFrame.reset();
    gApp.m_ExchangeClock.Stop();
    if (m_pThreadWnd) {
        static_cast<CThreadWnd*>(m_pThreadWnd.get())->DestroyOwnedWindows();
        gApp.m_hMainThreadWindow = 0;
        m_pThreadWnd.reset();
    }
    gApp.DeleteFonts();
    return m_nExitCode;
}

bool CTraderApp::eventFilter(QObject* watched, QEvent* e) {
    if (m_pMainFrame && CZOVAMain::IdleInterval() != 0) m_pMainFrame->CheckIdleLock(MessageOf(e));
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // An Alt chord is a command, never text: whatever mnemonic or accelerator did not take
        // it goes on as the bare key, so that no field of any window types its letter.
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty()) {
            QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                           key->isAutoRepeat(), key->count(), key->device());
            QCoreApplication::sendEvent(watched, &bare);
            // The bare key went up the parents itself; the chord goes no further.
            e->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}
