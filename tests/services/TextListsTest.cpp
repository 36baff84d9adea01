// Comma lists and text files of the global handler: splitting, joining, reading a file into
// its lines (line feeds kept) and writing lines back.

#include "platform/fault/FaultInjection.h"
#include "services/GlobalHandler.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

namespace {

using Lines = QList<QByteArray>;

// Each row feeds one text to both splitters. SplitByCommas gives no field after a final comma,
// while SplitByCommasToLine gives an empty one and drops a line feed that ends the text: "a,b,\n"
// yields a, b and "\n" from the first, but a, b and "" from the second.
TEST(TextListsTest, SplitAndJoin) {
    struct Case {
        const char* text;
        Lines commas;
        Lines toLine;
    };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
        {"a,b,", {"a", "b"}, {"a", "b", ""}},
        {"a,b,\n", {"a", "b", "\n"}, {"a", "b", ""}},
        {"", {}, {}},
        {",", {""}, {"", ""}},
        {"one", {"one"}, {"one"}},
    };
    for (const Case& c : cases) {
        // The stale entry proves that the list is replaced and not appended to, even by the empty
        // text.
        Lines out{"stale"};
        gHandler.SplitByCommas(c.text, out);
        EXPECT_EQ(out, c.commas) << c.text;
        out = {"stale"};
        gHandler.SplitByCommasToLine(c.text, out);
        EXPECT_EQ(out, c.toLine) << c.text;
    }
    EXPECT_EQ(gHandler.JoinWithCommas({"a", "", "b"}), "a,,b");
    EXPECT_EQ(gHandler.JoinWithCommas({}), "");
}

class TextFilesTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        // mkpath creates missing parents too, so the drives root need not exist yet.
        QDir().mkpath(drivesRoot() + QStringLiteral("/D"));
    }
    QString Path(const char* name) const { return drivesRoot() + QStringLiteral("/D/") + name; }
    void Put(const char* name, const QByteArray& bytes) {
        // The destructor closes and flushes f, so a test can read the file right after Put. A
        // failed ASSERT_TRUE leaves only Put, not the calling test.
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(TextFilesTest, ReadsLinesWithTheirLineFeeds) {
    Lines lines;
    // Carriage returns vanish, and what follows the last line feed counts as a line even when
    // empty, hence three entries.
    Put("two.txt", "first\r\nsecond\r\n");
    ASSERT_EQ(gHandler.ReadFileLines(Path("two.txt"), lines), 1);
    EXPECT_EQ(lines, (Lines{"first\n", "second\n", ""}));

    Put("open.txt", "first\nlast");
    ASSERT_EQ(gHandler.ReadFileLines(Path("open.txt"), lines), 1);
    EXPECT_EQ(lines, (Lines{"first\n", "last"}));

    // A line of 3000 characters must arrive whole, not in pieces.
    const QByteArray longLine(3000, 'x');
    Put("long.txt", longLine);
    ASSERT_EQ(gHandler.ReadFileLines(Path("long.txt"), lines), 1);
    EXPECT_EQ(lines, (Lines{longLine}));

    // A missing file leaves the list as it was.
    EXPECT_EQ(gHandler.ReadFileLines(Path("missing.txt"), lines), 0);
    EXPECT_EQ(lines, (Lines{longLine}));
}

TEST_F(TextFilesTest, WritesLinesAsTheyAre) {
    ASSERT_EQ(gHandler.WriteFileLines(Path("out.txt"), {"a,b\n", "c"}), 1);
    // Opened without QIODevice::Text to see the bytes on disk: a line feed becomes CR LF, and the
    // last line gets no ending.
    QFile f(Path("out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a,b\r\nc");
    f.close();
    // An empty list empties the file and reports 0.
    EXPECT_EQ(gHandler.WriteFileLines(Path("out.txt"), {}), 0);
    EXPECT_EQ(QFile(Path("out.txt")).size(), 0);
    EXPECT_EQ(gHandler.WriteFileLines(Path("no/such/folder/out.txt"), {"a"}), 0);
}

TEST_F(TextFilesTest, AFailedWriteLeavesTheFileAsItWas) {
    ASSERT_EQ(gHandler.WriteFileLines(Path("kept.txt"), {"first\n", "second\n"}), 1);
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        // The new list differs from the old content, so even a partial replacement would show in
        // the bytes read back below.
        EXPECT_EQ(gHandler.WriteFileLines(Path("kept.txt"), {"results\n"}), 0) << point;
        QFile f(Path("kept.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "first\r\nsecond\r\n") << point;
    }
    // Nothing of the attempts is left beside it.
    EXPECT_EQ(QDir(Path("")).entryList(QDir::Files), QStringList({"kept.txt"}));
}

} // namespace
