/*
 * Takes the program from its command line to its exit code. Support that the windows rely on is
 * installed first, then the window classes, then the application object starts and the event loop
 * runs. Teardown begins with ExitInstance and ends with the settings reports.
 */
#include "app/KeysTrace.h"
#include "app/Program.h"
#include "app/SettingsReports.h"
#include "app/StartupOptions.h"
#include "platform/fs/Drives.h"
#include "platform/fs/PrivateFiles.h"
#include "platform/ui/FocusReturn.h"
#include "platform/ui/WidgetPresenter.h"
#include "platform/win/Fonts.h"
#include "platform/win/Keys.h"
#include "services/ApplicationLog.h"
#include "shell/TraderApp.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Parsed before QApplication exists, so help and version work without a display.
    const StartupOptions options = ParseStartupOptions(arguments);
    switch (options.action) {
    case StartupOptions::Action::ShowHelp:
    case StartupOptions::Action::ShowVersion:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return 0;
    case StartupOptions::Action::Run:
        break;
    }

    // What the program writes is its user's alone, from the first file on.
    zfs::KeepProgramFilesPrivate({zfs::NativePath(QLatin1String(kApplicationLogFile))});
    QApplication app(argc, argv);
    win::InstallFontFaces();
    win::InstallWidgetPresenter();
    win::InstallFocusReturn();
    // Needs the application object, and comes before any program window so that their first
    // showing is traced.
    InstallKeysTrace();
    InstallSettingsReports();
    win::InstallKeyStateTracker();
    InstallProgramWindows();
    CTraderApp trader;
    if (!trader.InitInstance()) {
        // The program services were not installed yet, so there are none to remove on this path.
        const int failed = trader.ExitInstance();
        RemoveSettingsReports();
        return failed;
    }
    InstallProgramServices(trader);
    app.exec();
    // The exit code is this result; the event loop's own is not used.
    const int result = trader.ExitInstance();
    RemoveProgramServices();
    RemoveSettingsReports();
    return result;
}
