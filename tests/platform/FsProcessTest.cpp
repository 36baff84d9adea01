#include "platform/fs/Drives.h"
#include "platform/fs/SingleInstance.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <ctime>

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
    // This process holds one name; a child asking for it is refused.
    EXPECT_EQ(AcquireSingleInstance(QStringLiteral("DCAVOZWLP"), runtimeFolder()),
              InstanceLock::Acquired);
    EXPECT_EQ(AcquireSingleInstance(QStringLiteral("DCAVOZWLP"), runtimeFolder()),
              InstanceLock::AlreadyExists);
    QProcess refused;
    EXPECT_EQ(startLock(refused, QStringLiteral("DCAVOZWLP"), false), QStringLiteral("exists"));
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(QFileInfo::exists(runtimeFolder() + QStringLiteral("/DCAVOZWLP.lock")));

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
    EXPECT_EQ(AcquireSingleInstance(QStringLiteral("a/b"), runtimeFolder()), InstanceLock::Failed);
    EXPECT_EQ(AcquireSingleInstance(QStringLiteral("x"), root() + QStringLiteral("/missing")),
              InstanceLock::Failed);
}

TEST_F(FsProcessTest, AFatalSignalLeavesACrashReportAndTheProcessStillDies) {
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW")));
    const QString folder = drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW");
    struct Case {
        int signal;
        const char* name;
        bool inWorkerThread;
    } cases[] = {{SIGSEGV, "SIGSEGV", false},
                 {SIGABRT, "SIGABRT", false},
                 {SIGFPE, "SIGFPE", false},
                 {SIGBUS, "SIGBUS", true}};
    const QRegularExpression reportName(QStringLiteral("^ZOVACDCrash_(\\d+)\\.dmp$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& old : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + old);
        const long long before = ::time(nullptr);
        QProcess child;
        // The folder as the start-up code builds it: drive letter and a trailing separator.
        child.start(helper(), {QStringLiteral("crash"), QStringLiteral("d:\\ZOVACDDB-PLW\\"),
                               QStringLiteral("ZOVACDCrash_%d.dmp"), QString::number(c.signal),
                               QString::fromLatin1(c.inWorkerThread ? "thread" : "main")});
        ASSERT_TRUE(child.waitForStarted(30000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(60000));
        const long long after = ::time(nullptr);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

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
