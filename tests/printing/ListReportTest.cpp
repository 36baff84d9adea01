// The list windows' report lines: the blocks over a grid's cells in view, the separators of the
// export forms, the clipboard text and the export file.

#include "printing/ListReport.h"
#include "printing/ReportFile.h"
#include "tests/controls/GridFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace gridtest;

namespace {

class ListReportTest : public GridTest {
protected:
    // Five rows of two columns in a grid tall enough for three rows.
    void MakeTrades() {
        Make(5, 2, 0, {300, 3 * 17 + 2});
        Fill(0, {"10", "200", "3", "4", "5"});
        Fill(1, {"83.1250", "90.0025", "1.5", "2.5", "3.5"});
    }
    ListReport::Block Whole() const {
        ListReport::Block block;
        block.grid = grid.get();
        return block;
    }
    void TearDown() override { ListReport::g_fnChooseExportFile = nullptr; }
};

TEST_F(ListReportTest, ThePathChoosesTheSeparators) {
    const QString seven(7, QLatin1Char(' ')), comma = QString(6, QLatin1Char(' ')) + ',';
    const struct {
        const char* path;
        bool text;
    } cases[] = {{"/x/a.txt", true}, {"/x/A.TXT", true},     {"/x/a.tXt", true},
                 {"/x/atxt", true},  {"/x/a.csv", false},    {"/x/a.doc", false},
                 {"/x/a", false},    {"/x/a.txt.csv", false}};
    for (const auto& c : cases) {
        const ListReport::Separators s =
            ListReport::ExportSeparators(QString::fromLatin1(c.path), 12);
        EXPECT_EQ(s.field, c.text ? seven : comma) << c.path;
        EXPECT_EQ(s.continuation, c.text ? QString(12, QLatin1Char(' ')) : comma) << c.path;
    }
    EXPECT_EQ(ListReport::CopySeparators().field, QStringLiteral("\t"));
    EXPECT_EQ(ListReport::CopySeparators().continuation, QStringLiteral("\t"));
}

TEST_F(ListReportTest, ABlockTakesTheRowsInViewWithItsPrefixEmptyLinesAndContinuation) {
    MakeTrades();
    ListReport::Block block = Whole();
    block.prefix = 2;
    block.emptyBefore = 1;
    block.continued = true;
    const ListReport::Separators comma = ListReport::ExportSeparators(QStringLiteral("a.csv"), 12);
    // Rows 3 and 4 are out of view; the last line in view carries no continuation.
    EXPECT_EQ(ListReport::BlockLines(block, comma),
              (QStringList{"", "  10       ,83.1250      ,", "", "  200      ,90.0025      ,", "",
                           "  3        ,1.5    "}));
    const ListReport::Separators text = ListReport::ExportSeparators(QStringLiteral("a.TXT"), 3);
    block.emptyBefore = 0;
    block.emptyAfter = 1;
    block.continued = false;
    block.separator = QStringLiteral("|");
    EXPECT_EQ(ListReport::BlockLines(block, text),
              (QStringList{"  10 |83.1250", "", "  200|90.0025", "", "  3  |1.5    ", ""}));
    // Empty lines once before the block, and texts after its first lines.
    block.emptyAfter = 0;
    block.leadingEmpty = 2;
    block.endings = {QStringLiteral(" A"), QStringLiteral(" B")};
    EXPECT_EQ(ListReport::BlockLines(block, text),
              (QStringList{"", "", "  10 |83.1250 A", "  200|90.0025 B", "  3  |1.5    "}));
    block.leadingEmpty = 0;
    block.endings.clear();
    // Scrolled: the rows now in view.
    grid->OffsetTopRow(2);
    block.separator.clear();
    block.emptyAfter = 0;
    EXPECT_EQ(ListReport::BlockLines(block, ListReport::CopySeparators()),
              (QStringList{"  3  \t1.5    ", "  4  \t2.5    ", "  5  \t3.5    "}));
    // A grid without rows gives no lines.
    Make(0, 2, 0);
    EXPECT_TRUE(ListReport::BlockLines(Whole(), text).isEmpty());
}

TEST_F(ListReportTest, CopyEndsEveryLineWithCrLfAndExportWritesThePathsForm) {
    EXPECT_EQ(ListReport::ClipboardText({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));

    MakeTrades();
    const auto build = [this](const QString& path) {
        return ListReport::Build(QStringLiteral(" T"), {Whole()},
                                 ListReport::ExportSeparators(path, 12), {"", "END"});
    };
    QTemporaryDir dir;
    QString chosen;
    ListReport::g_fnChooseExportFile = [&](QWidget*, const QString& name) {
        EXPECT_EQ(name, QStringLiteral("OSDataExport"));
        return chosen;
    };
    // Cancelled: nothing written, nothing said.
    EXPECT_TRUE(ListReport::ExportToFile(nullptr, QStringLiteral("OSDataExport"), build).isEmpty());
    chosen = dir.filePath(QStringLiteral("out.Txt"));
    EXPECT_TRUE(ListReport::ExportToFile(nullptr, QStringLiteral("OSDataExport"), build).isEmpty());
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(" T\r\n10        83.1250\r\n200       90.0025\r\n"
                                         "3         1.5    \r\n\r\nEND\r\n"));
    // A file that cannot be created is reported.
    chosen = dir.filePath(QStringLiteral("missing/out.csv"));
    EXPECT_FALSE(
        ListReport::ExportToFile(nullptr, QStringLiteral("OSDataExport"), build).isEmpty());
}

// An export named like a link someone planted in a shared folder replaces the link; the file it
// pointed at stays as it was, and an existing export keeps its permissions.
TEST_F(ListReportTest, AnExportReplacesALinkAtTheChosenNameNotTheFileItPointsAt) {
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("mine.txt"));
    const QString chosen = dir.filePath(QStringLiteral("Orders.csv"));
    {
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("private\n");
    }
    ASSERT_TRUE(QFile::link(mine, chosen));
    EXPECT_EQ(ReportFile::Write(chosen, {"a", "b"}), QString());
    EXPECT_FALSE(QFileInfo(chosen).isSymLink());
    QFile mineFile(mine), chosenFile(chosen);
    ASSERT_TRUE(mineFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(mineFile.readAll(), QByteArray("private\n"));
    ASSERT_TRUE(chosenFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(chosenFile.readAll(), QByteArray("a\r\nb\r\n"));
    chosenFile.close();

    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(chosen, shared));
    EXPECT_EQ(ReportFile::Write(chosen, {"c"}), QString());
    EXPECT_EQ(QFile::permissions(chosen) & 0x7077, shared);
}

TEST_F(ListReportTest, NoPrintViewLeavesNothingToFill) {
    EXPECT_FALSE(ListReport::CanPrint());
    EXPECT_FALSE(ListReport::FillPrintView(QStringLiteral("T"), QStringLiteral("F"), {}));
}

} // namespace
