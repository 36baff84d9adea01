#include "platform/fs/Drives.h"
#include "platform/fs/SingleInstance.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace zfs;

namespace {

class FsProcessTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        ASSERT_FALSE(helper().isEmpty());
    }
    QString runtimeFolder() const { return root() + QStringLiteral("/run"); }
    static QString helper() { return BuiltProgram(QStringLiteral("zova-platform-helper")); }

    // Starts `lock` in a child and answers its first line.
    QString startLock(QProcess& child, const QString& name, bool hold) {
        QStringList args{QStringLiteral("lock"), runtimeFolder(), name};
        if (hold) args << QStringLiteral("hold");
        child.start(helper(), args);
        if (!child.waitForStarted(30000)) return QStringLiteral("<not started>");
        while (!child.canReadLine())
            if (!child.waitForReadyRead(30000)) return QStringLiteral("<no answer>");
        return QString::fromUtf8(child.readLine()).trimmed();
    }
};

TEST_F(FsProcessTest, ASecondInstanceIsRefusedWhileTheFirstHoldsTheLock) {
    // This process holds one name; a second lock of it, here or in a child, is refused.
    const QString held = runtimeFolder() + QStringLiteral("/DCAVOZWLP.lock");
    CFileLock mine;
    EXPECT_EQ(mine.Acquire(held), InstanceLock::Acquired);
    CFileLock again;
    EXPECT_EQ(again.Acquire(held), InstanceLock::AlreadyExists);
    QProcess refused;
    EXPECT_EQ(startLock(refused, QStringLiteral("DCAVOZWLP"), false), QStringLiteral("exists"));
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(QFileInfo::exists(held));

    // A child holding another name refuses the next one until it dies, even by a crash.
    QProcess first;
    ASSERT_EQ(startLock(first, QStringLiteral("Other"), true), QStringLiteral("acquired"));
    QProcess second;
    EXPECT_EQ(startLock(second, QStringLiteral("Other"), false), QStringLiteral("exists"));
    second.waitForFinished(30000);
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    QProcess third;
    EXPECT_EQ(startLock(third, QStringLiteral("Other"), false), QStringLiteral("acquired"));
    third.waitForFinished(30000);
    CFileLock missing;
    EXPECT_EQ(missing.Acquire(root() + QStringLiteral("/missing/x.lock")), InstanceLock::Failed);
}

TEST_F(FsProcessTest, AFatalSignalLeavesACrashReportAndTheProcessStillDies) {
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW")));
    const QString folder = drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW");
    // How: raised in the main thread or in a second one; with a handler installed before the
    // report's, which must still get the signal; a worker UI thread overflowing its stack.
    struct Case {
        int signal;
        const char* name;
        const char* how;
        bool inWorkerThread;
    } cases[] = {{SIGSEGV, "SIGSEGV", "main", false},    {SIGABRT, "SIGABRT", "main", false},
                 {SIGFPE, "SIGFPE", "main", false},      {SIGBUS, "SIGBUS", "thread", true},
                 {SIGSEGV, "SIGSEGV", "overflow", true}, {SIGSEGV, "SIGSEGV", "chain", false}};
    const QRegularExpression reportName(QStringLiteral("^ZOVACDCrash_(\\d+)\\.dmp$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.how);
        for (const QString& old : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + old);
        const long long before = ::time(nullptr);
        QProcess child;
        // Under AddressSanitizer the threads get no alternate stack of its making: the report's
        // own must do. Its own report, which the crash report hands the signal on to, ends by
        // exit(1) unless told to abort: the child is to die by a signal whatever options the
        // caller runs with.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) +
                       QStringLiteral(":use_sigaltstack=0:abort_on_error=1"));
        child.setProcessEnvironment(env);
        // The folder as the start-up code builds it: drive letter and a trailing separator.
        child.start(helper(), {QStringLiteral("crash"), QStringLiteral("d:\\ZOVACDDB-PLW\\"),
                               QStringLiteral("ZOVACDCrash_%d.dmp"), QString::number(c.signal),
                               QString::fromLatin1(c.how)});
        ASSERT_TRUE(child.waitForStarted(30000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(60000));
        const long long after = ::time(nullptr);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(child.readAllStandardError().contains("earlier handler"),
                  std::string(c.how) == "chain");

        const QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        const auto match = reportName.match(files[0]);
        ASSERT_TRUE(match.hasMatch()) << files[0].toStdString();
        EXPECT_GE(match.captured(1).toLongLong(), before);
        EXPECT_LE(match.captured(1).toLongLong(), after);

        QFile report(folder + QLatin1Char('/') + files[0]);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.contains(
            QStringLiteral("signal: %1 (%2)").arg(c.signal).arg(QLatin1String(c.name))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("process: %1").arg(pid)));
        // The faulting thread: the main thread's id is the process id, a worker's is not.
        const QRegularExpression threadLine(QStringLiteral("\\nthread: (\\d+)\\n"));
        const auto thread = threadLine.match(text);
        ASSERT_TRUE(thread.hasMatch()) << text.toStdString();
        EXPECT_EQ(thread.captured(1).toLongLong() == pid, !c.inWorkerThread);
        const QString trace = text.section(QStringLiteral("backtrace:\n"), 1);
        EXPECT_GE(trace.count(QLatin1Char('\n')), 3) << text.toStdString();
    }
}

} // namespace
