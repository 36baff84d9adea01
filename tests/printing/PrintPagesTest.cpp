// How a print job's body lines fall on pages and what each page shows where.

#include "printing/PrintPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A device of 100 characters and 60 lines a page: ten pixels a character, twenty a line
// (eighteen of text, two of leading), 100 pixels to the inch, one inch of margin.
PrintMeasures Device() {
    PrintMeasures m;
    m.px = m.py = 100;
    m.width = 1000;
    m.height = 60 * 20 + 100;
    m.textHeight = 18;
    m.leading = 2;
    m.charWidth = 10;
    m.textWidth = [](const QString& text) { return int(text.size()) * 10; };
    return m;
}

QStringList Lines(int count, int firstLength = 10) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1").arg(i, i == 1 ? firstLength : 3, 10, QLatin1Char('0'));
    return lines;
}

TEST(PrintPages, LinesFallOnPagesStripByStrip) {
    struct Case {
        int lines, firstLength, linesPerPage, charsPerLine;
        int strips, pages;
        int page;
        CPrintPages::Span span;
    };
    const Case cases[] = {
        // 130 lines at 60 a page: 3 pages, the third holding lines 121-130.
        {130, 10, 60, 100, 1, 3, 1, {0, 60, 0}},
        {130, 10, 60, 100, 1, 3, 3, {120, 130, 0}},
        // A first line of 250 characters at 100 a line: 3 strips of 3 row blocks. Page 4 shows
        // characters 100-199 of lines 1-60, page 7 characters 200-249 of them, page 9 the last
        // strip of lines 121-130.
        {130, 250, 60, 100, 3, 9, 4, {0, 60, 100}},
        {130, 250, 60, 100, 3, 9, 7, {0, 60, 200}},
        {130, 250, 60, 100, 3, 9, 9, {120, 130, 200}},
        // Exactly a page wide is not wide; one character more is.
        {10, 100, 60, 100, 1, 1, 1, {0, 10, 0}},
        {10, 101, 60, 100, 2, 2, 2, {0, 10, 100}},
        {60, 10, 60, 100, 1, 1, 1, {0, 60, 0}},
    };
    for (const Case& c : cases) {
        const CPrintPages pages(c.lines, c.firstLength, c.linesPerPage, c.charsPerLine);
        SCOPED_TRACE(testing::Message()
                     << c.lines << " lines, first " << c.firstLength << ", page " << c.page);
        EXPECT_EQ(pages.Strips(), c.strips);
        EXPECT_EQ(pages.IsWide(), c.strips > 1);
        EXPECT_EQ(pages.PageCount(), c.pages);
        EXPECT_EQ(pages.PageSpan(c.page, c.pages), c.span);
    }
}

TEST(PrintPages, OnlyTheFirstLineDecidesTheStripsAndShorterLinesPrintEmpty) {
    const CPrintPages pages(130, 250, 60, 100);
    const QString line150(150, QLatin1Char('x'));
    const QString line40(40, QLatin1Char('y'));
    // A line of 150 characters: its second half on the second strip, nothing on the third.
    EXPECT_EQ(pages.Cut(line150, pages.PageSpan(4, 9)), QString(50, QLatin1Char('x')));
    for (int page = 7; page <= 9; ++page)
        EXPECT_EQ(pages.Cut(line150, pages.PageSpan(page, 9)), QString());
    // Shorter lines are not padded; the first strip shows lines whole.
    EXPECT_EQ(pages.Cut(line40, pages.PageSpan(1, 9)), line40);
    // A later line wider than the first does not make a job wide.
    const CPrintPages narrow(3, 20, 60, 100);
    EXPECT_FALSE(narrow.IsWide());
    EXPECT_EQ(narrow.Cut(QString(300, QLatin1Char('z')), narrow.PageSpan(1, 1)).size(), 300);
}

TEST(PrintPages, EachPageShowsItsHeadItsLinesAndItsFoot) {
    const PrintMeasures m = Device();
    ASSERT_EQ(m.LinesPerPage(), 60);
    ASSERT_EQ(m.CharsPerLine(), 100);
    const QStringList lines = Lines(130);
    const CPrintPages pages(int(lines.size()), int(lines.first().size()), 60, 100);
    const QString title = QStringLiteral("TITLE"), footer = QStringLiteral("End of TITLE");

    // The last page: lines 121-130 from half an inch down, the footer two text heights below
    // them, "3 of 3" at the left on its line.
    const std::vector<PlacedText> last =
        pages.LayOut(m, title, footer, QStringLiteral("COLS"), lines, 3, pages.PageCount());
    ASSERT_EQ(last.size(), 3u + 10u + 2u);
    EXPECT_EQ(last[0], (PlacedText{(1000 - 50) / 2, 0, title}));
    EXPECT_EQ(last[1], (PlacedText{1000 - 25 - 100, 16, QStringLiteral("PageNo:=3 ")}));
    EXPECT_EQ(last[2], (PlacedText{0, 16 + 20, QStringLiteral("COLS")}));
    EXPECT_EQ(last[3], (PlacedText{0, 50, lines[120]}));
    EXPECT_EQ(last[12], (PlacedText{0, 50 + 9 * 20, lines[129]}));
    const int footY = 50 + 10 * 20 + 2 * 18;
    EXPECT_EQ(last[13], (PlacedText{(1000 - 120) / 2, footY, footer}));
    EXPECT_EQ(last[14], (PlacedText{0, footY, QStringLiteral("3 of 3")}));

    // An earlier page ends with "Continued" a quarter inch above the bottom.
    const std::vector<PlacedText> first =
        pages.LayOut(m, title, footer, QString(), lines, 1, pages.PageCount());
    EXPECT_EQ(first.size(), 3u + 60u + 2u);
    const int continuedY = m.height - 25;
    EXPECT_EQ(first[63], (PlacedText{(1000 - 90) / 2, continuedY, QStringLiteral("Continued")}));
    EXPECT_EQ(first[64], (PlacedText{0, continuedY, QStringLiteral("1 of 3")}));

    // Pages 2 to 3 of a 5-page job: page 3 is not the last.
    const std::vector<PlacedText> middle =
        CPrintPages(300, 10, 60, 100).LayOut(m, title, footer, QString(), Lines(300), 3, 5);
    EXPECT_EQ(middle[middle.size() - 2].text, QStringLiteral("Continued"));
    EXPECT_EQ(middle.back().text, QStringLiteral("3 of 5"));
}

TEST(PrintPages, AWideJobCutsTheColumnHeaderLikeItsLines) {
    const PrintMeasures m = Device();
    QStringList lines = Lines(130, 250);
    const QString header = QString(100, QLatin1Char('a')) + QString(100, QLatin1Char('b')) +
                           QString(20, QLatin1Char('c'));
    const CPrintPages pages(int(lines.size()), 250, 60, 100);
    const std::vector<PlacedText> page7 =
        pages.LayOut(m, QString(), QString(), header, lines, 7, pages.PageCount());
    EXPECT_EQ(page7[2].text, QString(20, QLatin1Char('c')));
    EXPECT_EQ(page7[3].text, lines[0].mid(200));
    EXPECT_EQ(page7[4].text, QString()); // a three-character line
}

// A wide list cut at its columns: every strip ends between columns, never through a value,
// and each strip after the first begins with the columns that name the row.
TEST(PrintPages, WideListsAreCutBetweenColumnsWithTheRowNameOnEveryStrip) {
    const QStringList lines{QStringLiteral("Instr    Sym    Buy Price    Sell Price    Last"),
                            QStringLiteral("FUTCUR   USD      83.2500       83.2600   83.25"),
                            QStringLiteral("OPTCUR   EUR       0.0600        0.0700    0.06")};
    const int rowName = 16; // "Instr    Sym    ", up to the next column
    struct Case {
        int charsPerLine, rowName;
        std::vector<QString> header; // the column header's strips, trailing blanks aside
        QString row;                 // the first row's last strip
    };
    const Case cases[] = {
        // Strips of 35 characters would end in "Sell Price": the first ends before it.
        {35,
         rowName,
         {QStringLiteral("Instr    Sym    Buy Price"),
          QStringLiteral("Instr    Sym    Sell Price    Last")},
         QStringLiteral("FUTCUR   USD       83.2600   83.25")},
        // A row name of half a page or more is not repeated; the blank inside a title is no
        // place to cut.
        {24,
         12,
         {QStringLiteral("Instr    Sym"), QStringLiteral("Buy Price    Sell Price"),
          QStringLiteral(" Last")},
         QStringLiteral("83.25")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charsPerLine);
        CPrintPages pages(int(lines.size()), int(lines.first().size()), 60, c.charsPerLine);
        pages.CutAtColumns(lines, c.rowName);
        const int count = pages.PageCount();
        ASSERT_EQ(pages.Strips(), int(c.header.size()));
        for (int strip = 0; strip < pages.Strips(); ++strip) {
            const QString cut = pages.Cut(lines[0], pages.PageSpan(strip + 1, count));
            EXPECT_EQ(cut.trimmed(), c.header[size_t(strip)].trimmed());
            EXPECT_LE(cut.size(), c.charsPerLine);
        }
        EXPECT_EQ(pages.Cut(lines[1], pages.PageSpan(count, count)).trimmed(), c.row);
    }
}

// Margins down the page are measured in vertical inches, margins across in horizontal ones: a
// device of 100 pixels to the inch across and 200 down.
TEST(PrintPages, MarginsTakeTheirOwnDirectionsInches) {
    PrintMeasures m = Device();
    m.py = 200;
    m.height = 60 * 20 + 200;
    EXPECT_EQ(m.LinesPerPage(), 60); // an inch of 200 pixels off the height
    const CPrintPages pages(130, 10, 60, 100);
    const std::vector<PlacedText> first =
        pages.LayOut(m, QString(), QString(), QStringLiteral("COLS"), Lines(130), 1, 3);
    const int headY = 100 / 3; // a third of half an inch down
    EXPECT_EQ(first[1], (PlacedText{1000 - 25 - 100, headY, QStringLiteral("PageNo:=1 ")}));
    EXPECT_EQ(first[2], (PlacedText{0, headY + 20, QStringLiteral("COLS")}));
    EXPECT_EQ(first[3].y, 100);            // the body from half an inch down
    EXPECT_EQ(first[63].y, m.height - 50); // "Continued" a quarter inch above the bottom
}

} // namespace
