// The program's files are its user's alone: what it makes, and what it finds of its own trees
// at start.

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/PrivateFiles.h"
#include "platform/fs/TextFile.h"
#include "platform/registry/Registry.h"
#include "tests/platform/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace zfs;

namespace {

const char kFsPrivateFilesItems[] = R"(database Items
record 10000 ITEM 8
field 0 ID 0 int32 4
field 1 N 4 int32 4
key 2 ITEM_ID duplicate ID
file 0 "item.dat" record 10000
file 1 "item.ka" key 2
)";

// Restores the process's file-mode mask and the variables that place the program's trees.
class PrivateFilesTest : public DbFixture {
protected:
    void SetUp() override {
        m_oldMask = ::umask(022);
        ::umask(m_oldMask);
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        DbFixture::SetUp();
    }
    void TearDown() override {
        DbFixture::TearDown();
        RestoreEnv("XDG_DATA_HOME", m_oldData);
        RestoreEnv("XDG_CONFIG_HOME", m_oldConfig);
        ::umask(m_oldMask);
    }

    // The permission bits of a path, -1 when it is missing; links are not followed.
    static int Mode(const QString& path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    }
    // Makes a folder or a file (with some text) with the given mode, whatever the mask.
    static void Make(const QString& path, int mode, bool folder = false) {
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write("Windows Registry Editor Version 5.00\n"); // any text; the store reads this
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }

    mode_t m_oldMask = 022;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
};

} // namespace

TEST_F(PrivateFilesTest, TheProgramsTreesFoundWiderAreNarrowedAtStart) {
    // Trees as an earlier version, an install script or a copy left them.
    const QString db = DbRoot(); // <drives>/D/ZOVACDDB-PLW
    const QString outside = root() + QStringLiteral("/outside.txt");
    struct Entry {
        QString path;
        int mode;
        bool folder;
        int expected;
    } entries[] = {
        {drivesRoot(), 0755, true, 0700},
        {drivesRoot() + QStringLiteral("/D"), 0755, true, 0700},
        {db, 0775, true, 0700},
        {db + QStringLiteral("/User1"), 0777, true, 0700},
        {db + QStringLiteral("/User1/IdvZovaCDDB.db"), 0644, false, 0600},
        {db + QStringLiteral("/User1/IdvZovaCDDB.db-wal"), 0664, false, 0600},
        {drivesRoot() + QStringLiteral("/D/ZovaCDData-PLW/CD/User1/NetPos.txt"), 0666, false, 0600},
        {drivesRoot() + QStringLiteral("/D/ZovaCDData-PLW/Reports/run.sh"), 0755, false, 0700},
        {drivesRoot() + QStringLiteral("/D/ZovaCDData-PLW/Reports/kept.txt"), 0400, false, 0400},
        {registryFile(), 0644, false, 0600},
        {workFolder() + QStringLiteral("/appln.log"), 0644, false, 0600},
        // Not the program's: the working folder, a file beside the log, the sandbox holding the
        // store's file named by the variable, and what a link in the drives leads to.
        {workFolder(), 0755, true, 0755},
        {workFolder() + QStringLiteral("/notes.txt"), 0644, false, 0644},
        {root(), 0755, true, 0755},
        {outside, 0644, false, 0644},
    };
    for (const Entry& e : entries)
        Make(e.path, e.mode, e.folder);
    const QString link = drivesRoot() + QStringLiteral("/D/outside.txt");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);

    KeepProgramFilesPrivate({workFolder() + QStringLiteral("/appln.log")});
    for (const Entry& e : entries)
        EXPECT_EQ(Mode(e.path), e.expected) << e.path.toStdString();

    // In their default places the program's folders are narrowed as a whole, the folders above
    // them are not.
    const QString data = root() + QStringLiteral("/data");
    const QString config = root() + QStringLiteral("/config");
    qunsetenv("ZOVA_DRIVES");
    qunsetenv("ZOVA_REGISTRY");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    ASSERT_EQ(DrivesRoot(), data + QStringLiteral("/zova-cds/drives"));
    ASSERT_EQ(zreg::RegistryFilePath(), config + QStringLiteral("/zova-cds/registry.reg"));
    Make(data + QStringLiteral("/zova-cds/drives/D/ZOVACDDB-PLW"), 0755, true);
    Make(config + QStringLiteral("/zova-cds/registry.reg"), 0644);
    for (const QString& folder : {data, config})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data + QStringLiteral("/zova-cds")).constData(), 0755), 0);
    KeepProgramFilesPrivate({});
    EXPECT_EQ(Mode(data), 0755);
    EXPECT_EQ(Mode(config), 0755);
    EXPECT_EQ(Mode(data + QStringLiteral("/zova-cds")), 0700);
    EXPECT_EQ(Mode(data + QStringLiteral("/zova-cds/drives/D/ZOVACDDB-PLW")), 0700);
    EXPECT_EQ(Mode(config + QStringLiteral("/zova-cds")), 0700);
    EXPECT_EQ(Mode(config + QStringLiteral("/zova-cds/registry.reg")), 0600);
}

TEST_F(PrivateFilesTest, WhatTheProgramMakesFromThenOnIsTheUsersAlone) {
    KeepProgramFilesPrivate({});

    // Drives, data folders and files written as text, copied or appended to.
    const QString fresh = root() + QStringLiteral("/fresh");
    qputenv("ZOVA_DRIVES", QFile::encodeName(fresh));
    ASSERT_TRUE(EnsureStandardDrives());
    EXPECT_EQ(Mode(fresh + QStringLiteral("/C")), 0700);
    EXPECT_EQ(Mode(fresh + QStringLiteral("/D")), 0700);
    ASSERT_EQ(CreateFolder(QStringLiteral("D:\\ZovaCDData-PLW")), ERROR_SUCCESS);
    EXPECT_EQ(Mode(fresh + QStringLiteral("/D/ZovaCDData-PLW")), 0700);
    {
        TextFile positions;
        ASSERT_EQ(
            positions.open(QStringLiteral("D:\\ZovaCDData-PLW\\NetPos.txt"), TextFile::Mode::Write),
            ERROR_SUCCESS);
        ASSERT_TRUE(positions.write("USDINR 10\n"));
    }
    EXPECT_EQ(Mode(fresh + QStringLiteral("/D/ZovaCDData-PLW/NetPos.txt")), 0600);
    ASSERT_EQ(CopyFile(QStringLiteral("D:\\ZovaCDData-PLW\\NetPos.txt"),
                       QStringLiteral("D:\\ZovaCDData-PLW\\NetPos.bak"), false),
              ERROR_SUCCESS);
    EXPECT_EQ(Mode(fresh + QStringLiteral("/D/ZovaCDData-PLW/NetPos.bak")), 0600);

    // The settings store in a folder it makes.
    const QString store = root() + QStringLiteral("/settings/registry.reg");
    qputenv("ZOVA_REGISTRY", QFile::encodeName(store));
    ASSERT_EQ(
        zreg::RegSetString(zreg::HKEY_CURRENT_USER, QStringLiteral("Probe"), QStringLiteral("1")),
        zreg::ERROR_SUCCESS);
    ASSERT_EQ(zreg::RegFlushKey(zreg::HKEY_CURRENT_USER), zreg::ERROR_SUCCESS);
    EXPECT_EQ(Mode(root() + QStringLiteral("/settings")), 0700);
    EXPECT_EQ(Mode(store), 0600);
    qputenv("ZOVA_REGISTRY", QFile::encodeName(registryFile()));

    // A database made by the engine, and its write-ahead log.
    InstallSchema("Items", kFsPrivateFilesItems);
    StartService();
    const zdb::TaskHandle task = OpenDb("Items");
    const int32_t item[2] = {7, 1};
    ASSERT_EQ(zdb::FillNew(10000, item, task, 0), zdb::kOkay);
    const QString file = DbRoot() + QStringLiteral("/Items/Items.db");
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(Mode(file + QStringLiteral("-wal")), 0600);
    EXPECT_EQ(zdb::CloseTask(task), zdb::kOkay);
}
