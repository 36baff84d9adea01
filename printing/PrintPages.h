#pragma once

// How the body lines of a print job fall on pages, and where each page shows what: plain
// arithmetic over the device's measures, so that it is checked without a printer.
//
// The lines are cut into row blocks of lines-per-page lines. When the first body line is wider
// than a page (only that line decides), every line is also cut into vertical strips of
// characters-per-line characters, each strip printing as further pages. Pages run strip by
// strip: with V row blocks, pages 1 to V show the first strip of each block, V + 1 to 2V the
// second, and so on. CutAtColumns cuts the strips where no line has text instead (between
// columns, never through a value), each strip after the first led by the columns that name a
// row.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The device and the print font, in device pixels.
struct PrintMeasures {
    int px = 0, py = 0;        // pixels per inch across and down
    int width = 0, height = 0; // the printable area
    int textHeight = 0;        // the font's ascent and descent
    int leading = 0;           // the font's external leading
    int charWidth = 0;         // the font's average character width
    // The width of a text in the font.
    std::function<int(const QString&)> textWidth;

    int LineHeight() const { return textHeight + leading; }
    // The printable height less an inch of margin (of the vertical inch), in lines; at least
    // one. Every margin down the page is measured in py, every margin across in px.
    int LinesPerPage() const;
    // The printable width in characters; at least one.
    int CharsPerLine() const;
};

// One text drawn on a page: its first character cell's top left, and the text.
struct PlacedText {
    int x = 0;
    int y = 0;
    QString text;
    bool operator==(const PlacedText&) const = default;
};

class CPrintPages {
public:
    static constexpr const char* kPageNo = "PageNo:=%d ";
    static constexpr const char* kContinued = "Continued";
    static constexpr const char* kPageOf = "%d of %d";

    // The pages of `lineCount` body lines whose first is `firstLength` characters long.
    CPrintPages(int lineCount, int firstLength, int linesPerPage, int charsPerLine);

    // Strips that end where every one of the lines (the column header among them) is blank,
    // the first `rowName` characters of a line (the columns that name its row) repeated at the
    // head of every strip after the first. A strip runs to the page's width where no such place
    // is within it; the row name is not repeated when it would take half a page or more.
    void CutAtColumns(const QStringList& lines, int rowName);

    bool IsWide() const { return m_bWide; }
    // The number of vertical strips (1 unless wide).
    int Strips() const { return m_nStrips; }
    // Strips x row blocks.
    int PageCount() const;

    // The body lines [first, end) of page p (from 1) of a job of `maxPage` pages, and the
    // offset of its strip in characters.
    struct Span {
        int first = 0;
        int end = 0;
        int offset = 0;
        bool operator==(const Span&) const = default;
    };
    Span PageSpan(int page, int maxPage) const;
    // A line as a page of that strip shows it: the whole line unless wide; else the strip's
    // characters, after the row name on a strip past the first; empty when the line is
    // shorter than the strip's offset.
    QString Cut(const QString& line, const Span& span) const;

    // Everything page p of `maxPage` shows, in the order it is drawn: the title centred at the
    // top, "PageNo:=p " at the top right, the column header, the page's lines from half an
    // inch down, and at the foot "Continued" (the footer on the last page, two text heights
    // below the last line), centred, with "p of maxPage" at the left.
    std::vector<PlacedText> LayOut(const PrintMeasures& m, const QString& title,
                                   const QString& footer, const QString& columnHeader,
                                   const QStringList& lines, int page, int maxPage) const;

private:
    struct Strip {
        int offset = 0; // its first character
        int width = 0;  // its characters, the row name aside
    };

    int m_nLines;
    int m_nLinesPerPage;
    int m_nCharsPerLine;
    bool m_bWide;
    int m_nStrips;
    std::vector<Strip> m_Strips; // wide only
    int m_nRowName = 0;
};
