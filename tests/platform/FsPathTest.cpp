#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

using namespace zfs;

namespace {

class FsPathTest : public Sandbox {
protected:
    void makeFile(const QString& relative) {
        const QString path = drivesRoot() + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(FsPathTest, WindowsPathsMapOntoTheDrivesAndTheWorkingFolder) {
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW")));
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/C/ZovaCDData-PLW")));
    makeFile(QStringLiteral("D/ZovaCDData-PLW/padded "));

    const QString d = drivesRoot() + QStringLiteral("/D");
    const QString c = drivesRoot() + QStringLiteral("/C");
    const QString work = QDir::currentPath();
    struct Case {
        QString windows;
        QString native;
    } cases[] = {
        {QStringLiteral("D:\\ZOVACDDB-PLW\\x"), d + QStringLiteral("/ZOVACDDB-PLW/x")},
        {QStringLiteral("d:\\zovacddb-plw\\x"), d + QStringLiteral("/ZOVACDDB-PLW/x")},
        {QStringLiteral("D:/ZOVACDDB-PLW/x"), d + QStringLiteral("/ZOVACDDB-PLW/x")},
        {QStringLiteral("D:\\ZOVACDDB-PLW\\"), d + QStringLiteral("/ZOVACDDB-PLW")},
        {QStringLiteral("D:\\ZOVACDDB-PLW\\\\ZOVACDCrash_1.dmp"),
         d + QStringLiteral("/ZOVACDDB-PLW/ZOVACDCrash_1.dmp")},
        // One folder in the spellings of the program resolves to the folder that exists; a
        // new folder below it takes the spelling given.
        {QStringLiteral("C:\\ZOVACDDATA-PLW\\Colour"),
         c + QStringLiteral("/ZovaCDData-PLW/Colour")},
        {QStringLiteral("C:\\ZovaCDData-PLW\\\\User1234"),
         c + QStringLiteral("/ZovaCDData-PLW/User1234")},
        {QStringLiteral("E:\\New\\Folder"), drivesRoot() + QStringLiteral("/E/New/Folder")},
        {QStringLiteral(".\\appln.log"), work + QStringLiteral("/appln.log")},
        {QStringLiteral("appln.log"), work + QStringLiteral("/appln.log")},
        {QStringLiteral("sub\\..\\.\\x.txt"), work + QStringLiteral("/x.txt")},
        {QStringLiteral("D:\\..\\..\\ZOVACDDB-PLW"), d + QStringLiteral("/ZOVACDDB-PLW")},
        // A trailing blank stays only where the file exists with it.
        {QStringLiteral("D:\\ZovaCDData-PLW\\padded "),
         d + QStringLiteral("/ZovaCDData-PLW/padded ")},
        {QStringLiteral("D:\\ZovaCDData-PLW\\PADDED "),
         d + QStringLiteral("/ZovaCDData-PLW/padded ")},
        {QStringLiteral("D:\\ZovaCDData-PLW\\ORDERCD.TXT   "),
         d + QStringLiteral("/ZovaCDData-PLW/ORDERCD.TXT")},
        // A drive's root without its letter: the working folder lies on no drive, so drive C.
        {QStringLiteral("\\ZOVACDDATA-PLW\\x"), c + QStringLiteral("/ZovaCDData-PLW/x")},
        {QStringLiteral("/ZOVACDDATA-PLW/x"), c + QStringLiteral("/ZovaCDData-PLW/x")},
        // Nothing climbs out: not a drive, not the working folder, not a Linux path.
        {QStringLiteral("..\\..\\..\\etc\\passwd"), work + QStringLiteral("/etc/passwd")},
        {QStringLiteral("sub\\..\\..\\x"), work + QStringLiteral("/x")},
        {QStringLiteral("/etc/passwd"), c + QStringLiteral("/etc/passwd")},
        {d + QStringLiteral("/ZOVACDDB-PLW/x"), d + QStringLiteral("/ZOVACDDB-PLW/x")},
        {d + QStringLiteral("/../../../etc"), d + QStringLiteral("/etc")},
        {QStringLiteral("\\..\\..\\etc"), c + QStringLiteral("/etc")},
        {QStringLiteral("C:..\\..\\etc"), c + QStringLiteral("/etc")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(NativePath(k.windows), k.native) << k.windows.toStdString();
    EXPECT_EQ(NativePath(QString()), QString());
}

// A file the user chose outside the drives is read and written there, and so are the files the
// program keeps beside it; nothing else leaves the drives.
TEST_F(FsPathTest, UserChosenPathIsTakenAsItIsAndOnlyItsFolderLeavesTheDrives) {
    const QString outside = root() + QStringLiteral("/chosen/dealer");
    const QString sibling = root() + QStringLiteral("/chosen/other");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(sibling));
    const QString c = drivesRoot() + QStringLiteral("/C");
    const QString chosen = outside + QStringLiteral("/orders.csv");

    // Before the user chose it, a Linux path from elsewhere stays on the drives.
    EXPECT_EQ(NativePath(chosen), c + chosen);

    EXPECT_EQ(UserPath(chosen), chosen);
    EXPECT_EQ(UserPath(QStringLiteral("D:\\x.csv")), QStringLiteral("D:\\x.csv"));
    EXPECT_EQ(UserPath(QString()), QString());
    struct Case {
        QString given;
        QString native;
    } cases[] = {
        {chosen, chosen},
        {outside + QStringLiteral("/orders.out"), outside + QStringLiteral("/orders.out")},
        {outside + QStringLiteral("\\backup.txt"), outside + QStringLiteral("/backup.txt")},
        {outside, outside},
        // Neither below it, nor beside it, nor above it.
        {outside + QStringLiteral("/sub/x"), c + outside + QStringLiteral("/sub/x")},
        {outside + QStringLiteral("/../other/x"), c + sibling + QStringLiteral("/x")},
        {sibling + QStringLiteral("/x"), c + sibling + QStringLiteral("/x")},
        {root() + QStringLiteral("/chosen"), c + root() + QStringLiteral("/chosen")},
        {QStringLiteral("/etc/passwd"), c + QStringLiteral("/etc/passwd")},
        // The program's own paths keep mapping onto the drives.
        {QStringLiteral("D:\\ZOVACDDB-PLW\\x"), drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW/x")},
        {QStringLiteral("\\ZOVACDDATA-PLW\\x"), c + QStringLiteral("/ZOVACDDATA-PLW/x")},
        {QStringLiteral("/ZOVACDDATA-PLW/x"), c + QStringLiteral("/ZOVACDDATA-PLW/x")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(NativePath(k.given), k.native) << k.given.toStdString();
    ASSERT_EQ(WriteWholeTextFile(UserPath(chosen), "A1,B\n"), ERROR_SUCCESS);
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("A1,B\r\n"));
    EXPECT_FALSE(QFile::exists(c + chosen));

    // A folder the user chose (a field's text may end in a backslash) holds the files put in it.
    EXPECT_EQ(UserPath(outside + QStringLiteral("/sub\\")), outside + QStringLiteral("/sub"));
    EXPECT_EQ(NativePath(outside + QStringLiteral("/sub\\x.csv")), outside + QStringLiteral("/sub/x.csv"));
}

// A file chosen at the machine's root, beside the drives or in the working folder is taken as
// itself, but its folder takes none of the program's paths: they stay on the drives.
TEST_F(FsPathTest, AChosenFolderNeverTakesTheProgramsOwnPaths) {
    const QString c = drivesRoot() + QStringLiteral("/C");
    const QString chosen[] = {QStringLiteral("/export.csv"), QStringLiteral("/"),
                              root() + QStringLiteral("/beside.csv"),
                              workFolder() + QStringLiteral("/here.csv")};
    for (const QString& path : chosen)
        EXPECT_EQ(NativePath(UserPath(path)), path) << path.toStdString();
    struct Case {
        QString given;
        QString native;
    } cases[] = {
        {QStringLiteral("/appln.log"), c + QStringLiteral("/appln.log")},
        {QStringLiteral("\\ZOVACDDB-PLW"), c + QStringLiteral("/ZOVACDDB-PLW")},
        {QStringLiteral("/ZOVACDDATA-PLW"), c + QStringLiteral("/ZOVACDDATA-PLW")},
        {root() + QStringLiteral("/other.csv"), c + root() + QStringLiteral("/other.csv")},
        {workFolder() + QStringLiteral("/other.csv"),
         c + workFolder() + QStringLiteral("/other.csv")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(NativePath(k.given), k.native) << k.given.toStdString();
}

TEST_F(FsPathTest, DriveRootWithoutALetterIsTheWorkingFoldersDrive) {
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW/INITIAL")));
    ASSERT_TRUE(QDir::setCurrent(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW")));
    EXPECT_EQ(NativePath(QStringLiteral("\\zovacddb-plw\\initial")),
              drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW/INITIAL"));
    EXPECT_EQ(NativePath(QStringLiteral("INITIAL\\a.dbd")),
              drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW/INITIAL/a.dbd"));
    // From a working folder on a drive, ".." climbs to that drive's root and no further.
    EXPECT_EQ(NativePath(QStringLiteral("..\\..\\..\\etc\\passwd")),
              drivesRoot() + QStringLiteral("/D/etc/passwd"));
    EXPECT_EQ(NativePath(QStringLiteral("..\\INITIAL")),
              drivesRoot() + QStringLiteral("/D/INITIAL"));
}

TEST_F(FsPathTest, DriveListHoldsTheLettersPresentWithCAndDFromTheStart) {
    ASSERT_TRUE(QDir(drivesRoot()).isEmpty());
    EXPECT_EQ(DriveLetters(), (QStringList{"C", "D"}));
    EXPECT_TRUE(QFileInfo(drivesRoot() + QStringLiteral("/D")).isDir());
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/e")));
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/not-a-drive")));
    makeFile(QStringLiteral("F")); // a file is no drive
    EXPECT_EQ(DriveLetters(), (QStringList{"C", "D", "E"}));
    EXPECT_EQ(NativePath(QStringLiteral("E:\\x")), drivesRoot() + QStringLiteral("/e/x"));
    EXPECT_TRUE(EnsureStandardDrives()); // existing drives stay as they are
}

} // namespace
