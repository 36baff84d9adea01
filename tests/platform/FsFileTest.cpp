/*
 * Runs file operations that take Windows paths and answer Windows error codes against drives that
 * are folders in a sandbox. The fixture makes the drives and a data folder; each test then calls
 * an operation and checks both its code and what is left on disk, reading the files through Qt so
 * that the result does not rest on the operation under test. Failures that a healthy disk does not
 * give are forced by arming the file.write and file.rename fault points just before the call.
 */
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace zfs;

namespace {

class FsFileTest : public Sandbox {
protected:
    // A fatal failure in here keeps GoogleTest from running the test body, so the tests can count
    // on D: and the Theme folder being there.
    void SetUp() override {
        Sandbox::SetUp();
        ASSERT_TRUE(EnsureStandardDrives());
        ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D/ZovaCDData-PLW/Theme")));
    }

    // Replaces what the file held. A failed ASSERT returns from this helper alone, and the calling
    // test goes on.
    void write(const QString& windowsPath, const QByteArray& bytes) {
        QFile file(NativePath(windowsPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << windowsPath.toStdString();
        file.write(bytes);
    }

    // A file that cannot be opened reads as a marker text rather than as empty bytes, so it cannot
    // pass for an empty file.
    static QByteArray read(const QString& windowsPath) {
        QFile file(NativePath(windowsPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(FsFileTest, ExistenceTestTellsAMissingFileFromAMissingFolder) {
    write(QStringLiteral("D:\\ZovaCDData-PLW\\ORDERCD.TXT"), "x");
    write(QStringLiteral("D:\\ZovaCDData-PLW\\Theme\\ZovaCD Standard.thm"), "x");
    // Which part is missing decides the code: the last one gives ERROR_FILE_NOT_FOUND, a folder or
    // drive before it ERROR_PATH_NOT_FOUND. Case does not count, a folder is found like a file,
    // and a pattern succeeds when some name matches it.
    struct Case {
        const char* path;
        int code;
    } cases[] = {
        {"D:\\ZovaCDData-PLW\\ORDERCD.TXT", ERROR_SUCCESS},
        {"d:\\ZOVACDDATA-PLW\\ordercd.txt", ERROR_SUCCESS},
        {"D:\\ZovaCDData-PLW\\TRADECD.TXT", ERROR_FILE_NOT_FOUND},
        {"D:\\ZovaCDData-PLW", ERROR_SUCCESS},
        {"D:\\Missing\\TRADECD.TXT", ERROR_PATH_NOT_FOUND},
        {"Q:\\ZovaCDData-PLW\\TRADECD.TXT", ERROR_PATH_NOT_FOUND},
        {"D:\\ZovaCDData-PLW\\Theme\\*.thm", ERROR_SUCCESS},
        {"D:\\ZovaCDData-PLW\\Theme\\*.ncf", ERROR_FILE_NOT_FOUND},
        {".\\appln.log", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFile(QLatin1String(c.path)), c.code) << c.path;
}

TEST_F(FsFileTest, ListingAFolderByPattern) {
    // "dthm" has no dot: *.thm must pass it over, while *.* takes it in along with the other
    // three, as Windows does.
    for (const char* name : {"b.THM", "a.thm", "c.ncf", "dthm"})
        write(QStringLiteral("D:\\ZovaCDData-PLW\\Theme\\") + QLatin1String(name), "x");
    // Bare names come back in their own spelling, sorted, and b.THM matches the lower-case
    // pattern.
    EXPECT_EQ(ListFolder(QStringLiteral("D:\\ZovaCDData-PLW\\Theme\\*.thm")),
              (QStringList{"a.thm", "b.THM"}));
    EXPECT_EQ(ListFolder(QStringLiteral("D:\\ZovaCDData-PLW\\Theme\\*.*")).size(), 4);
    EXPECT_TRUE(ListFolder(QStringLiteral("D:\\Nothing\\*.thm")).isEmpty());
}

TEST_F(FsFileTest, CopyMoveAndDelete) {
    const QString a = QStringLiteral("D:\\ZovaCDData-PLW\\a.txt");
    const QString b = QStringLiteral("D:\\ZovaCDData-PLW\\b.txt");
    write(a, "first");
    write(b, "second");

    // With true as the last argument an existing target is refused and keeps its content; with
    // false it is overwritten.
    EXPECT_EQ(CopyFile(a, b, true), ERROR_FILE_EXISTS);
    EXPECT_EQ(read(b), QByteArray("second"));
    EXPECT_EQ(CopyFile(a, b, false), ERROR_SUCCESS);
    EXPECT_EQ(read(b), QByteArray("first"));
    // The target is the source itself in another case. Opening it for writing would empty the file
    // before it was read, so the copy is refused and the content checked afterwards.
    EXPECT_EQ(CopyFile(a, QStringLiteral("D:\\ZOVACDDATA-PLW\\A.TXT"), false),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read(a), QByteArray("first"));
    EXPECT_EQ(CopyFile(QStringLiteral("D:\\ZovaCDData-PLW\\none.txt"), b, false),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CopyFile(a, QStringLiteral("D:\\Missing\\a.txt"), false), ERROR_PATH_NOT_FOUND);

    const QString moved = QStringLiteral("C:\\moved.txt");
    // A move does not overwrite, and it reports an existing target with another code than CopyFile
    // does.
    EXPECT_EQ(MoveFile(a, b), ERROR_ALREADY_EXISTS);
    // The target is on another drive letter.
    EXPECT_EQ(MoveFile(a, moved), ERROR_SUCCESS);
    EXPECT_EQ(read(moved), QByteArray("first"));
    EXPECT_EQ(FindFile(a), ERROR_FILE_NOT_FOUND);
    // Source and target are both at fault here, the one gone and the other existing; the missing
    // source is what gets reported.
    EXPECT_EQ(MoveFile(a, moved), ERROR_FILE_NOT_FOUND);

    // A read-only file is deleted all the same, and can be made writable.
    ASSERT_EQ(::chmod(QFile::encodeName(NativePath(b)).constData(), 0444), 0);
    EXPECT_EQ(MakeWritable(b), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo(NativePath(b)).permissions() & QFileDevice::WriteOwner);
    // Made read-only again, because MakeWritable has just undone it and the delete has to meet a
    // read-only file.
    ASSERT_EQ(::chmod(QFile::encodeName(NativePath(b)).constData(), 0444), 0);
    EXPECT_EQ(DeleteFile(b), ERROR_SUCCESS);
    EXPECT_EQ(DeleteFile(b), ERROR_FILE_NOT_FOUND);
    // A folder is not deleted as a file, and the answer differs from that for a missing name.
    EXPECT_EQ(DeleteFile(QStringLiteral("D:\\ZovaCDData-PLW")), ERROR_ACCESS_DENIED);
}

// A copy whose write fails leaves no target and a move whose rename fails leaves the source
// where it was; both answer a failure.
TEST_F(FsFileTest, AFailedCopyOrMoveLosesNothing) {
    fault::ScopedReset reset;
    const QString a = QStringLiteral("D:\\ZovaCDData-PLW\\a.txt");
    const QString b = QStringLiteral("D:\\ZovaCDData-PLW\\b.txt");
    write(a, "kept");
    fault::FailOnCall("file.write", 1);
    EXPECT_EQ(CopyFile(a, b, false), ERROR_WRITE_FAULT);
    EXPECT_EQ(FindFile(b), ERROR_FILE_NOT_FOUND);
    // This needs b to be absent, as checked above: an existing target would have the move refused
    // anyway, and the forced rename failure would prove nothing.
    fault::FailOnCall("file.rename", 1);
    EXPECT_NE(MoveFile(a, b), ERROR_SUCCESS);
    EXPECT_EQ(FindFile(b), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(a), QByteArray("kept"));
}

// Whole files are read within a bound and replaced whole: a failed write leaves the old file as
// it was and no temporary file behind.
TEST_F(FsFileTest, WholeFilesAreReadWithinABoundAndReplacedWhole) {
    fault::ScopedReset reset;
    const QString folder = QStringLiteral("D:\\ZovaCDData-PLW\\Theme");
    const QString path = folder + QStringLiteral("\\a.thm");
    ASSERT_EQ(WriteWholeFile(path, "first"), ERROR_SUCCESS);
    QByteArray bytes;
    // The limit is inclusive: "first" has 5 bytes, so 5 lets it through and 4, below, is too
    // small.
    EXPECT_EQ(ReadWholeFile(path, 5, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, QByteArray("first"));
    // A marker that shows whether a failing read writes to its output; it must survive all three
    // cases.
    bytes = "untouched";
    struct Case {
        QString path;
        qint64 limit;
        int code;
    } cases[] = {
        {path, 4, ERROR_FILE_TOO_LARGE},
        {folder, 100, ERROR_ACCESS_DENIED},
        {folder + QStringLiteral("\\b.thm"), 100, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadWholeFile(c.path, c.limit, &bytes), c.code) << c.path.toStdString();
    EXPECT_EQ(bytes, QByteArray("untouched"));

    // The parent folder has to exist; writing a file does not create it.
    EXPECT_EQ(WriteWholeFile(QStringLiteral("D:\\Missing\\a.thm"), "x"), ERROR_PATH_NOT_FOUND);
    // The two points cover both stages of a replacement: writing the new content, and renaming it
    // over the old file. The old content must outlast a failure in either.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::FailOnCall(point, 1);
        EXPECT_NE(WriteWholeFile(path, "second"), ERROR_SUCCESS) << point;
        EXPECT_EQ(read(path), QByteArray("first")) << point;
    }
    // The pattern takes in every name, so a leftover from the failed writes would show up beside
    // a.thm.
    EXPECT_EQ(ListFolder(folder + QStringLiteral("\\*")), QStringList{"a.thm"});

    // A path of the machine (a file dialog's) is taken as it is, off the drives too.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString chosen = outside.filePath(QStringLiteral("chosen.csv"));
    ASSERT_EQ(WriteWholeNativeFile(chosen, "first"), ERROR_SUCCESS);
    fault::FailOnCall("file.write", 1);
    EXPECT_NE(WriteWholeNativeFile(chosen, "second"), ERROR_SUCCESS);
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"chosen.csv"});

    // A file replaced keeps its permissions, read-only among them.
    for (const QFileDevice::Permissions kept : {QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther,
                                                QFileDevice::ReadOwner | QFileDevice::ReadGroup}) {
        // The second round leaves the owner no write permission, and the replacement must still
        // succeed and then put the same bits back.
        ASSERT_TRUE(QFile::setPermissions(chosen, kept));
        ASSERT_EQ(WriteWholeNativeFile(chosen, "third"), ERROR_SUCCESS);
        // The mask keeps the owner, group and other bits and drops Qt's separate bits for the
        // current user, which permissions() also reports and `kept` does not hold. The two rounds
        // compare against 0x6044 and 0x4040.
        EXPECT_EQ(QFile::permissions(chosen) & 0x7077, kept & 0x7077) << int(kept);
    }
    // The open handle still refers to the file as it was before the replacements, since a rename
    // puts a new file under the name. It has to be reopened to see the new content.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("third"));
}

TEST_F(FsFileTest, FolderCreationTellsExistingFromDenied) {
    // A drive on a file system where nothing may be made, even by root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/sys"), drivesRoot() + QStringLiteral("/S")));
    // The cases run in order and build on each other: the second finds the folder the first made,
    // despite other case and a trailing backslash, and User1234 fails until CD has been made, then
    // succeeds.
    struct Case {
        QString path;
        int code;
    } cases[] = {
        {QStringLiteral("D:\\ZOVACDDB-PLW"), ERROR_SUCCESS},
        {QStringLiteral("D:\\zovacddb-plw\\"), ERROR_ALREADY_EXISTS},
        {QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234"), ERROR_PATH_NOT_FOUND},
        {QStringLiteral("D:\\ZOVACDDB-PLW\\CD"), ERROR_SUCCESS},
        {QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234"), ERROR_SUCCESS},
        {QStringLiteral("S:\\zova-cds-denied"), ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateFolder(c.path), c.code) << c.path.toStdString();
    EXPECT_TRUE(QFileInfo(drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW/CD/User1234")).isDir());

    write(QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234\\x.dat"), "x");
    // Only an empty folder is removed, hence the delete of x.dat before the next try. Removing it
    // once more answers ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RemoveFolder(QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234")), ERROR_DIR_NOT_EMPTY);
    ASSERT_EQ(DeleteFile(QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234\\x.dat")), ERROR_SUCCESS);
    EXPECT_EQ(RemoveFolder(QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234")), ERROR_SUCCESS);
    EXPECT_EQ(RemoveFolder(QStringLiteral("D:\\ZOVACDDB-PLW\\CD\\User1234")), ERROR_FILE_NOT_FOUND);
}

// A folder the program writes into is made with its missing parents; a drive is not made.
TEST_F(FsFileTest, FoldersAreMadeWithTheirParents) {
    ASSERT_TRUE(QFile::link(QStringLiteral("/sys"), drivesRoot() + QStringLiteral("/S")));
    // Unlike CreateFolder, a folder that is there already counts as success. Every part of the
    // path becomes a folder, even one that looks like a file name, such as x.dat.
    struct Case {
        const char* path;
        int code;
    } cases[] = {
        {"D:\\ZovaCDDB-PLW\\BACKUP\\deeper", ERROR_SUCCESS},
        {"D:\\zovacddb-plw\\backup\\", ERROR_SUCCESS}, // there already
        {"D:\\ZovaCDDB-PLW\\BACKUP\\deeper\\x.dat\\y", ERROR_SUCCESS},
        {"Q:\\ZovaCDData-PLW", ERROR_PATH_NOT_FOUND},
        {"S:\\zova-cds-denied\\deeper", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateFolders(QLatin1String(c.path)), c.code) << c.path;
    EXPECT_TRUE(
        QFileInfo(drivesRoot() + QStringLiteral("/D/ZovaCDDB-PLW/BACKUP/deeper/x.dat/y")).isDir());
    // The refused Q: path must not have left a drive folder behind.
    EXPECT_FALSE(QFileInfo::exists(drivesRoot() + QStringLiteral("/Q")));
    // A plain file in the place of a parent folder must make the call fail; which code it gives is
    // left open.
    write(QStringLiteral("D:\\ZovaCDDB-PLW\\plain"), "x");
    EXPECT_NE(CreateFolders(QStringLiteral("D:\\ZovaCDDB-PLW\\plain\\below")), ERROR_SUCCESS);
}

TEST_F(FsFileTest, FreeSpaceIsThatOfThePathsFileSystem) {
    struct statvfs fs;
    ASSERT_EQ(::statvfs(QFile::encodeName(drivesRoot()).constData(), &fs), 0);
    // f_bavail counts the blocks an unprivileged user may still take, in units of f_frsize, so
    // space reserved for root is left out.
    const std::uint64_t expected = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    // The path need not exist: the second one names folders not made yet. An empty path has to
    // give a figure near the same one.
    for (const char* path : {"D:\\", "D:\\ZovaCDData-PLW\\not\\yet\\made.txt", ""}) {
        // Set to 0 for each path, so a call that succeeds without filling it in is caught below.
        std::uint64_t bytes = 0;
        ASSERT_EQ(FreeSpace(QLatin1String(path), &bytes), ERROR_SUCCESS) << path;
        EXPECT_GT(bytes, 0u);
        // Others write to the same disk meanwhile: the figure is near, not equal.
        const double total = double(fs.f_blocks) * double(fs.f_frsize);
        // The tolerance is a twentieth of the whole disk: 5 GB on one of 100 GB.
        EXPECT_NEAR(double(bytes), double(expected), total / 20) << path;
    }
    // The canonical path has symbolic links resolved, so the comparison holds even when the
    // sandbox is reached through one.
    EXPECT_EQ(CurrentFolder(), QFileInfo(workFolder()).canonicalFilePath());
}

} // namespace
