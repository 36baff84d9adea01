/*
 * Exercises the text file layer inside a sandbox: what a caller writes with bare LF, what then
 * lies on disk, and what line reading gives back. The fixture looks at one file in two ways:
 * disk() and putDisk() go through QFile on the native path and see raw bytes, while lines() goes
 * through TextFile and sees translated text. Files written through TextFile are closed before
 * their bytes are inspected, so that nothing still buffered is missed. The tests that make writes
 * fail hold a ScopedReset for their whole body.
 */
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "tests/support/Sandbox.h"

#include <QFile>

using namespace zfs;

namespace {

class FsTextFileTest : public Sandbox {
protected:
    // A file that cannot be opened gives a marker instead of no bytes, so it is not mistaken for
    // an empty file. The mode lacks QIODevice::Text, so Qt leaves the line ends alone.
    static QByteArray disk(const QString& path) {
        QFile file(NativePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // WriteOnly truncates, so a call replaces the whole content. ASSERT_TRUE returns from this
    // helper only: the calling test goes on after a failed open.
    static void putDisk(const QString& path, const QByteArray& bytes) {
        QFile file(NativePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that fails to open gives the same empty list as a file without lines.
    static QList<QByteArray> lines(const QString& path) {
        TextFile file;
        QList<QByteArray> result;
        if (file.open(path, TextFile::Mode::Read) != ERROR_SUCCESS) return result;
        QByteArray line;
        while (file.readLine(&line))
            result << line;
        return result;
    }
};

TEST_F(FsTextFileTest, LineFeedsBecomeCrLfOnDiskAndAnyEndingReadsBack) {
    const QString path = QStringLiteral(".\\lines.txt");
    TextFile file;
    ASSERT_EQ(file.open(path, TextFile::Mode::Write), ERROR_SUCCESS);
    ASSERT_TRUE(file.write("plain\n"));
    // Every LF gains a CR, whatever stands before it, so the CR already in the text stays and the
    // disk holds CR CR LF.
    ASSERT_TRUE(file.write("already crlf\r\n"));
    ASSERT_TRUE(file.write("no end"));
    file.close();
    EXPECT_EQ(disk(path), QByteArray("plain\r\nalready crlf\r\r\nno end"));

    // All CRs directly before an LF belong to the line end, so CR CR LF reads back as one LF. A CR
    // followed by other text is kept, and a last piece without an LF still counts as a line.
    putDisk(path, "lf\ncrlf\r\ncrcrlf\r\r\nlone\rcr\n\nlast");
    EXPECT_EQ(lines(path),
              (QList<QByteArray>{"lf\n", "crlf\n", "crcrlf\n", "lone\rcr\n", "\n", "last"}));

    // Appending keeps what is there.
    ASSERT_EQ(file.open(path, TextFile::Mode::Append), ERROR_SUCCESS);
    // The file ends in "last" without a line end, so the leading LF closes that line before "more"
    // begins.
    ASSERT_TRUE(file.write("\nmore\n"));
    file.close();
    EXPECT_TRUE(disk(path).endsWith("last\r\nmore\r\n"));
}

// A spreadsheet or an editor saving UTF-8 may start the file with a byte order mark: no part of
// the first line, and nothing at all anywhere else.
TEST_F(FsTextFileTest, AByteOrderMarkThatStartsTheFileIsNoPartOfItsText) {
    const QString path = QStringLiteral(".\\marked.csv");
    // The literals are split after the mark because a hex escape swallows any hex digits that
    // follow, such as the "a" here. The last case has two of the mark's three bytes, which are
    // ordinary text.
    const struct {
        QByteArray disk;
        QList<QByteArray> lines;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a,b\r\n\xEF\xBB\xBF"
         "c",
         {"a,b\n", "\xEF\xBB\xBF"
                   "c"}},
        {"\xEF\xBB\xBF"
         "\r\nx\r\n",
         {"\n", "x\n"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB"
         "a\n",
         {"\xEF\xBB"
          "a\n"}},
    };
    for (const auto& c : cases) {
        putDisk(path, c.disk);
        EXPECT_EQ(lines(path), c.lines) << c.disk.toHex().toStdString();
    }
    // Positions are still those on disk.
    putDisk(path, "\xEF\xBB\xBF"
                  "a\r\nb\r\n");
    TextFile file;
    ASSERT_EQ(file.open(path, TextFile::Mode::Read), ERROR_SUCCESS);
    QByteArray line;
    ASSERT_TRUE(file.readLine(&line));
    EXPECT_EQ(line, "a\n");
    // Three bytes of mark, then "a", CR and LF make 6, although the line handed back has 2
    // characters.
    EXPECT_EQ(file.pos(), 6);
}

TEST_F(FsTextFileTest, FixedLengthRecordsAreRewrittenInPlaceAtTheirDiskOffset) {
    // A record of 231 characters held in memory with CR LF is stored as CR CR LF: 234 bytes.
    constexpr int kChars = 231;
    constexpr int kOnDisk = 234;
    auto record = [](char fill) { return QByteArray(kChars, fill) + "\r\n"; };
    const QString path = QStringLiteral("D:\\ZovaCDData-PLW\\offlnres.txt");
    ASSERT_TRUE(EnsureStandardDrives());
    ASSERT_TRUE(QDir().mkpath(NativePath(QStringLiteral("D:\\ZovaCDData-PLW"))));

    TextFile file;
    ASSERT_EQ(file.open(path, TextFile::Mode::Write), ERROR_SUCCESS);
    for (char fill : {'a', 'b', 'c'})
        ASSERT_TRUE(file.write(record(fill)));
    file.close();
    ASSERT_EQ(disk(path).size(), 3 * kOnDisk);

    ASSERT_EQ(file.open(path, TextFile::Mode::Update), ERROR_SUCCESS);
    // Record 1 starts at byte 234 and its replacement has the same stored length, so the write
    // ends at 468, exactly where record 2 begins. A longer record would run into its neighbour,
    // since nothing is shifted.
    ASSERT_TRUE(file.seek(1 * kOnDisk));
    ASSERT_TRUE(file.write(record('X')));
    EXPECT_EQ(file.pos(), 2 * kOnDisk);
    EXPECT_EQ(file.size(), 3 * kOnDisk);
    ASSERT_TRUE(file.seek(2 * kOnDisk));
    QByteArray line;
    ASSERT_TRUE(file.readLine(&line));
    EXPECT_EQ(line, QByteArray(kChars, 'c') + "\n");
    file.close();

    const QByteArray bytes = disk(path);
    ASSERT_EQ(bytes.size(), 3 * kOnDisk);
    EXPECT_EQ(bytes.mid(0, kOnDisk), QByteArray(kChars, 'a') + "\r\r\n");
    EXPECT_EQ(bytes.mid(kOnDisk, kOnDisk), QByteArray(kChars, 'X') + "\r\r\n");
    EXPECT_EQ(lines(path).size(), 3);
}

TEST_F(FsTextFileTest, OpeningModesAndTheirErrors) {
    TextFile file;
    EXPECT_EQ(file.open(QStringLiteral("missing.txt"), TextFile::Mode::Read), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file.open(QStringLiteral("missing.txt"), TextFile::Mode::Update),
              ERROR_FILE_NOT_FOUND);
    // Write makes a missing file but not a missing folder, which has its own error code.
    EXPECT_EQ(file.open(QStringLiteral("nofolder\\x.txt"), TextFile::Mode::Write),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(file.open(QStringLiteral("."), TextFile::Mode::Read), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(file.isOpen());

    // Created when missing, never emptied.
    putDisk(QStringLiteral("OsVer"), "12345678");
    // The name differs in case from the one on disk. A size of 8 shows that the existing file was
    // found; a lookup by exact case would have made a second, empty one.
    ASSERT_EQ(file.open(QStringLiteral(".\\osver"), TextFile::Mode::UpdateCreate), ERROR_SUCCESS);
    EXPECT_EQ(file.size(), 8);
    file.close();
    ASSERT_EQ(file.open(QStringLiteral("fresh"), TextFile::Mode::UpdateCreate), ERROR_SUCCESS);
    EXPECT_EQ(file.size(), 0);
}

// A write that fails (the platform's fault point) is answered false and remembered until the
// file is opened again; the bytes written raw keep their line ends.
TEST_F(FsTextFileTest, AFailedWriteIsRememberedUntilTheFileIsOpenedAgain) {
    fault::ScopedReset reset;
    const QString path = QStringLiteral(".\\raw.bin");
    TextFile file;
    ASSERT_EQ(file.open(path, TextFile::Mode::Write), ERROR_SUCCESS);
    ASSERT_TRUE(file.writeRaw("a\nb", 3));
    // The armed failure hits the next write only and is then used up, so "kept" goes through while
    // writeFailed() stays true.
    fault::FailOnCall("file.write", 1);
    EXPECT_FALSE(file.write("lost\n"));
    EXPECT_TRUE(file.write("kept\n"));
    EXPECT_TRUE(file.writeFailed());
    fault::FailOnCall("file.write", 1);
    EXPECT_FALSE(file.writeRaw("x", 1));
    // A flush answers for itself, not for earlier writes: its success does not mean that
    // everything was stored.
    EXPECT_TRUE(file.flush());
    file.close();
    EXPECT_EQ(disk(path), QByteArray("a\nbkept\r\n"));
    ASSERT_EQ(file.open(path, TextFile::Mode::Append), ERROR_SUCCESS);
    EXPECT_FALSE(file.writeFailed());
}

// A text replaced whole has its bare line ends stored as CR LF and its CR LF kept (never
// CR CR LF), and a failure keeps the old file.
TEST_F(FsTextFileTest, AWholeTextFileIsStoredAsWrittenOrNotAtAll) {
    fault::ScopedReset reset;
    const QString path = QStringLiteral(".\\whole.txt");
    // Unlike TextFile::write, this adds a CR only where an LF has none before it. The text tries
    // both edges: an LF with nothing before it and a CR with nothing after it.
    ASSERT_EQ(WriteWholeTextFile(path, "\nplain\n\"quoted\r\nfield\"\r\nno end\r"), ERROR_SUCCESS);
    EXPECT_EQ(disk(path), QByteArray("\r\nplain\r\n\"quoted\r\nfield\"\r\nno end\r"));
    // Fails the writing of the new text and then its move into place; both must leave the first
    // text whole.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::FailOnCall(point, 1);
        EXPECT_NE(WriteWholeTextFile(path, "other\n"), ERROR_SUCCESS) << point;
        EXPECT_EQ(disk(path), QByteArray("\r\nplain\r\n\"quoted\r\nfield\"\r\nno end\r"))
            << point;
    }
    EXPECT_EQ(WriteWholeTextFile(QStringLiteral(".\\none\\whole.txt"), "x"), ERROR_PATH_NOT_FOUND);
}

} // namespace
