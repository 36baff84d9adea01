/*
 * Tests LzExpandOrCopy in both of its roles: expanding SZDD files and copying plain ones. Input is
 * made at run time: Sample builds repeatable bytes, compress runs them through the external
 * mscompress tool, and the tests read results back with get. Success is checked by the returned
 * byte count together with the content, failure by an LZERROR code and, where a target already
 * exists, by its old text being intact.
 */
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/LzExpand.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace zfs;

namespace {

class FsLzExpandTest : public Sandbox {
protected:
    // A failed ASSERT here returns from put only; the calling test runs on with the failure
    // recorded.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(NativePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker text keeps a file that can't be opened distinct from an empty one, which gives an
    // empty array.
    static QByteArray get(const QString& path) {
        QFile file(NativePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Compresses with Debian's mscompress, which writes <name>_ beside the file.
    static QByteArray compress(const QString& name, const QByteArray& bytes) {
        // The plain file and its packed twin both stay on disk, so tests can use name_ again after
        // this returns.
        put(name, bytes);
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("mscompress"));
        if (tool.isEmpty()) {
            ADD_FAILURE() << "mscompress is missing: scripts/setup.sh installs it";
            return {};
        }
        QProcess process;
        process.start(tool, {NativePath(name)});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << "mscompress failed on " << name.toStdString();
            return {};
        }
        return get(name + QLatin1Char('_'));
    }
};

// The same size and seed give the same bytes, so a failure can be repeated.
QByteArray Sample(int size, unsigned seed) {
    // Text-like data with repeats near and far (beyond the 4096-byte window) and noise.
    QByteArray out;
    unsigned state = seed;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const unsigned pick = (state >> 16) % 4;
        // Above 20 bytes the modulus is at least 11, and the start lies at least 11 bytes before
        // the end, so mid yields a full 10 bytes. With less output, pick 0 falls through to a
        // noise byte.
        if (pick == 0 && out.size() > 20)
            out += out.mid(qsizetype((state >> 8) % unsigned(out.size() - 10)), 10);
        else if (pick == 1)
            out += "ORDERCD 1234.5000 CD USDINR ";
        else
            out += char(state >> 24);
    }
    // The last piece may overshoot: the fixed text alone adds 28 bytes.
    out.truncate(size);
    return out;
}

TEST_F(FsLzExpandTest, ExpandsWhatMscompressWrote) {
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty.txt", QByteArray()},
        // mscompress itself mangles files below 16 bytes; 16 is its shortest sound input.
        {"short.txt", QByteArray("TRADECD.TXT 0001")},
        {"blanks.txt", QByteArray(5000, ' ')}, // matches the blanks the window starts with
        {"report.txt", Sample(20000, 1)},
        {"binary.dat", Sample(70000, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QByteArray compressed = compress(name, c.data);
        // Also stops the test when compress failed, since it then returns an empty array.
        ASSERT_TRUE(compressed.startsWith("SZDD"));
        const QString target = name + QStringLiteral(".out");
        EXPECT_EQ(LzExpandOrCopy(name + QLatin1Char('_'), target), c.data.size());
        EXPECT_EQ(get(target), c.data);
    }
}

TEST_F(FsLzExpandTest, PlainFilesAreCopiedUnchanged) {
    const QByteArray data = Sample(10000, 3);
    put(QStringLiteral("plain.txt"), data);
    EXPECT_EQ(LzExpandOrCopy(QStringLiteral(".\\plain.txt"), QStringLiteral("copy.txt")),
              data.size());
    EXPECT_EQ(get(QStringLiteral("copy.txt")), data);
    EXPECT_EQ(LzExpandOrCopy(QStringLiteral("none.txt"), QStringLiteral("copy.txt")),
              LZERROR_BADINHANDLE);
    // The source exists here, so the error can only come from the target's absent folder.
    EXPECT_EQ(LzExpandOrCopy(QStringLiteral("plain.txt"), QStringLiteral("nofolder\\x")),
              LZERROR_BADOUTHANDLE);
}

TEST_F(FsLzExpandTest, ACutShortOrUnknownCompressedFileIsAnError) {
    const QByteArray compressed = compress(QStringLiteral("report.txt"), Sample(20000, 5));
    // Keeps every cut below a real shortening and the writes at indexes 8 and 13 in range.
    ASSERT_GT(compressed.size(), 100);
    put(QStringLiteral("target.txt"), "old content");
    // 9 ends just after the method byte, 13 lacks the last byte of the length, 14 is a header
    // without data, and the final cut drops a single byte.
    for (qsizetype cut :
         {qsizetype(9), qsizetype(13), qsizetype(14), qsizetype(60), compressed.size() - 1}) {
        SCOPED_TRACE(cut);
        put(QStringLiteral("cut.txt_"), compressed.left(cut));
        EXPECT_EQ(LzExpandOrCopy(QStringLiteral("cut.txt_"), QStringLiteral("target.txt")),
                  LZERROR_READ);
        EXPECT_EQ(get(QStringLiteral("target.txt")), QByteArray("old content"));
    }
    QByteArray otherMethod = compressed;
    otherMethod[8] = 'B';
    put(QStringLiteral("other.txt_"), otherMethod);
    EXPECT_EQ(LzExpandOrCopy(QStringLiteral("other.txt_"), QStringLiteral("target.txt")),
              LZERROR_UNKNOWNALG);
    // A header that claims more than the data can hold.
    QByteArray inflated = compressed;
    // Index 13 is the top byte of the little-endian length, so 20000 (0x00004E20) becomes
    // 0x7F004E20, about 2.1 billion.
    inflated[13] = '\x7f';
    put(QStringLiteral("inflated.txt_"), inflated);
    EXPECT_EQ(LzExpandOrCopy(QStringLiteral("inflated.txt_"), QStringLiteral("target.txt")),
              LZERROR_READ);
    // A copy that cannot be written whole keeps the one there was.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        // The intact report.txt_ from compress is the source, so only the armed fault can make
        // this fail.
        EXPECT_EQ(LzExpandOrCopy(QStringLiteral("report.txt_"), QStringLiteral("target.txt")),
                  LZERROR_WRITE)
            << point;
        EXPECT_EQ(get(QStringLiteral("target.txt")), QByteArray("old content")) << point;
    }
    // The wildcard would also list a leftover temporary file whose name starts with target.txt.
    EXPECT_EQ(QDir(QDir::currentPath()).entryList({QStringLiteral("target.txt*")}, QDir::Files),
              QStringList{"target.txt"});
}

} // namespace
