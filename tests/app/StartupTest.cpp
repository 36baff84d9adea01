/*
 * Checks the command line first by giving argument lists to the parser, then by running the built
 * program and holding its output against the parser's own text.
 */
#include "app/StartupOptions.h"
#include "tests/support/Sandbox.h"

#include <QProcess>

using Action = StartupOptions::Action;

namespace {

const char kHelpStart[] = "Usage: zova-cds [--help] [--version]\n";
// The closing newline pins the whole number: a text going on as 3.2.01 would not match.
const char kVersionStart[] = "zova-cds 3.2.0\n"; // the version the windows show

} // namespace

TEST(StartupOptions, HelpAndVersionAreAnsweredWithoutAWindow) {
    struct Case {
        QStringList args;
        Action action;
        const char* textStart; // null: nothing to print
    } cases[] = {
        {{"zova-cds"}, Action::Run, nullptr},
        {{"zova-cds", "-platform", "offscreen"}, Action::Run, nullptr},
        {{"zova-cds", "--help"}, Action::ShowHelp, kHelpStart},
        {{"zova-cds", "-h"}, Action::ShowHelp, kHelpStart},
        {{"zova-cds", "--version"}, Action::ShowVersion, kVersionStart},
        {{"zova-cds", "-platform", "offscreen", "--version"}, Action::ShowVersion, kVersionStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = ParseStartupOptions(c.args);
        EXPECT_EQ(o.action, c.action);
        if (c.textStart)
            EXPECT_TRUE(o.text.startsWith(QLatin1String(c.textStart))) << o.text.toStdString();
        else
            EXPECT_TRUE(o.text.isEmpty()) << o.text.toStdString();
    }
}

TEST(StartupProgram, HelpAndVersionArePrintedAndExitZero) {
    const QString program = BuiltProgram(QStringLiteral("zova-cds"));
    ASSERT_FALSE(program.isEmpty());
    for (const char* arg : {"--version", "--help"}) {
        SCOPED_TRACE(arg);
        QProcess process;
        process.start(program, {QLatin1String(arg)});
        ASSERT_TRUE(process.waitForFinished(30000));
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QByteArray printed = process.readAllStandardOutput();
        // Compares the characters, not the pointers, since one side is a QLatin1String.
        EXPECT_TRUE(printed.startsWith(arg == QLatin1String("--help") ? kHelpStart : kVersionStart))
            << printed.constData();
        // The whole output must match, so one stray line on standard output fails this.
        EXPECT_EQ(printed, ParseStartupOptions({QStringLiteral("zova-cds"), QLatin1String(arg)})
                               .text.toLocal8Bit());
    }
}
