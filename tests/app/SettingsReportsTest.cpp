// The settings store's reports reach the application log, and a change the user made that could
// not be saved is told in a box, once each time saving begins to fail.

#include "app/SettingsReports.h"
#include "platform/fault/FaultInjection.h"
#include "platform/registry/Registry.h"
#include "platform/win/MessageBox.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

using namespace zreg;

namespace {

class SettingsReportsTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        InstallSettingsReports();
    }
    void TearDown() override {
        RemoveSettingsReports();
        fault::Reset();
        Sandbox::TearDown();
    }

    QByteArray Log() const {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A change of the user's, written now; answers the store's result.
    static std::int32_t Change(const QString& value) {
        const std::int32_t set = RegSetString(HKEY_CURRENT_USER, QStringLiteral("Pane"), value);
        const std::int32_t flushed = RegFlushKey(HKEY_CURRENT_USER);
        return set != ERROR_SUCCESS ? set : flushed;
    }

    // The boxes raised so far, once `expected` of them came or a while passed: a save that the
    // store's writer thread made a moment after the change raises its box from there, and the
    // GUI thread (this one) answers it.
    size_t Boxes(size_t expected) {
        QElapsedTimer waited;
        waited.start();
        while (m_boxes.Boxes().size() < expected && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A moment more for one box too many to show.
        const qint64 settled = waited.elapsed() + 50;
        while (waited.elapsed() < settled)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_boxes.Boxes().size();
    }

    win::CMessageBoxResponder m_boxes;
};

} // namespace

TEST_F(SettingsReportsTest, ChangesThatCannotBeSavedAreLoggedAndToldOnceEachTimeSavingFails) {
    ASSERT_EQ(Change(QStringLiteral("1")), ERROR_SUCCESS);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Boxes(0), 0u);

    // The first change that cannot be saved: a line in the log and a box.
    fault::FailOnCall("registry.rename", 1);
    EXPECT_EQ(Change(QStringLiteral("2")), ERROR_WRITE_FAULT);
    ASSERT_EQ(Boxes(1), 1u);
    EXPECT_EQ(Log().count("could not be saved"), 1) << Log().constData();
    EXPECT_TRUE(Log().contains(registryFile().toUtf8()));
    EXPECT_TRUE(m_boxes.Boxes()[0].text.contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(m_boxes.Boxes()[0].caption, QStringLiteral("ZOVA-CDS"));
    EXPECT_EQ(m_boxes.Boxes()[0].type, win::MB_OK | win::MB_ICONEXCLAMATION);

    // While saving keeps failing each change is refused, with no further box or line.
    fault::FailOnCall("registry.rename", 1);
    EXPECT_EQ(Change(QStringLiteral("3")), ERROR_WRITE_FAULT);
    EXPECT_EQ(Boxes(1), 1u);
    EXPECT_EQ(Log().count("could not be saved"), 1);

    // Saved again, then failing again: told again.
    ASSERT_EQ(Change(QStringLiteral("4")), ERROR_SUCCESS);
    fault::FailOnCall("registry.fsync", 1);
    EXPECT_EQ(Change(QStringLiteral("5")), ERROR_WRITE_FAULT);
    EXPECT_EQ(Boxes(2), 2u);
    EXPECT_EQ(Log().count("could not be saved"), 2);
}

TEST_F(SettingsReportsTest, AFileThatCannotBeReadIsToldAndADamagedOneOnlyLogged) {
    struct Case {
        const char* what;
        QByteArray text;
        int failedReads;
        const char* logged;
        bool box;
    } cases[] = {
        {"unreadable", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n", 2,
         "cannot be read", true},
        {"damaged", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\ngarbage\n", 0,
         "is damaged at line 4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = root() + QLatin1Char('/') + QLatin1String(c.what) + ".reg";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.text);
        out.close();
        const size_t boxes = m_boxes.Boxes().size();
        if (c.failedReads) fault::FailOnCall("registry.read", 1, c.failedReads);
        qputenv("ZOVA_REGISTRY", QFile::encodeName(file));
        RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("A"));
        RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("A"));
        EXPECT_EQ(Log().count(c.logged), 1) << Log().constData();
        EXPECT_EQ(Boxes(boxes + (c.box ? 1 : 0)), boxes + (c.box ? 1 : 0));
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("A"))); // read at last
    }
    qputenv("ZOVA_REGISTRY", QFile::encodeName(registryFile()));
}
