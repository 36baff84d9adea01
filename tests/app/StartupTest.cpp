#include "app/StartWindow.h"
#include "app/StartupOptions.h"
#include "tests/support/Sandbox.h"

#include <QProcess>

using Action = StartupOptions::Action;

TEST(StartupOptions, HelpAndVersionAreAnsweredWithoutAWindow) {
    struct Case {
        QStringList args;
        Action action;
        const char* contains;
    } cases[] = {
        {{"zova-cds"}, Action::Run, ""},
        {{"zova-cds", "--help"}, Action::ShowHelp, "Usage: zova-cds"},
        {{"zova-cds", "-h"}, Action::ShowHelp, "--version"},
        {{"zova-cds", "--version"}, Action::ShowVersion, "zova-cds "},
        {{"zova-cds", "-platform", "offscreen", "--version"}, Action::ShowVersion, "zova-cds "},
    };
    for (const Case& c : cases) {
        const StartupOptions o = ParseStartupOptions(c.args);
        EXPECT_EQ(o.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_TRUE(o.text.contains(QLatin1String(c.contains))) << o.text.toStdString();
    }
}

TEST(StartWindow, MainWindowIsTitled) {
    auto window = CreateStartWindow();
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZOVA-CDS"));
    EXPECT_TRUE(window->isVisible());
}

TEST(StartupProgram, VersionPrintsAndExitsZero) {
    const QString program = BuiltProgram(QStringLiteral("zova-cds"));
    ASSERT_FALSE(program.isEmpty());
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("zova-cds 0."));
}
