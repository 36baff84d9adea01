/*
 * Scans the command line for a help or version request and returns the text for the caller to
 * print; with neither found, the action stays Run and the text empty.
 */
#include "app/StartupOptions.h"

#include "shell/AppData.h"

StartupOptions ParseStartupOptions(const QStringList& arguments) {
    StartupOptions options;
    // Starts at 1 because the first entry is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.action = StartupOptions::Action::ShowHelp;
            options.text =
                QStringLiteral("Usage: zova-cds [--help] [--version]\n"
                               "ZOVA-CDS trader work station for the currency-derivatives market.\n"
                               "\n"
                               "  --help     show this text and exit\n"
                               "  --version  show the version and exit\n");
            // The first match ends the scan, so "--version --help" shows the version.
            return options;
        }
        if (arg == QLatin1String("--version")) {
            options.action = StartupOptions::Action::ShowVersion;
            options.text =
                QStringLiteral("zova-cds ") + gApp.GetVersionString() + QLatin1Char('\n');
            return options;
        }
    }
    return options;
}
