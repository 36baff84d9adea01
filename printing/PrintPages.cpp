/*
 * Divides report lines into pages and places the texts of each page. Lines too wide for the paper
 * are cut into vertical strips, and the pages run through all lines of one strip before the next.
 * CutAtColumns may replace the constructor's equal strips, so it has to run before PageCount is
 * taken; LayOut then picks lines with PageSpan and trims them with Cut.
 */
#include "printing/PrintPages.h"

#include <algorithm>

int PrintMeasures::LinesPerPage() const {
    return LineHeight() > 0 ? std::max(1, (height - py) / LineHeight()) : 1;
}

int PrintMeasures::CharsPerLine() const {
    return charWidth > 0 ? std::max(1, width / charWidth) : 1;
}

// A first line of 200 characters at 80 per line gives (200 + 79) / 80 = 3 strips, at 0, 80 and
// 160. The initializers read earlier members, so their declaration order matters.
CPrintPages::CPrintPages(int lineCount, int firstLength, int linesPerPage, int charsPerLine)
    : m_nLines(std::max(0, lineCount)), m_nLinesPerPage(std::max(1, linesPerPage)),
      m_nCharsPerLine(std::max(1, charsPerLine)), m_bWide(firstLength > m_nCharsPerLine),
      m_nStrips(m_bWide ? (firstLength + m_nCharsPerLine - 1) / m_nCharsPerLine : 1) {
    if (m_bWide)
        for (int strip = 0; strip < m_nStrips; ++strip)
            m_Strips.push_back({strip * m_nCharsPerLine, m_nCharsPerLine});
}

void CPrintPages::CutAtColumns(const QStringList& lines, int rowName) {
    if (!m_bWide) return;
    int length = 0;
    for (const QString& line : lines)
        length = std::max(length, int(line.size()));
    // The places blank in every line: a strip may end where two follow each other (a single
    // blank is as often the space inside a title or a date).
    std::vector<bool> blank(size_t(length) + 2, true);
    for (const QString& line : lines)
        for (int i = 0; i < int(line.size()); ++i)
            if (line[i] != QLatin1Char(' ')) blank[size_t(i)] = false;
    // The row name is repeated only when it takes less than half the line, which leaves every
    // later strip room for text.
    m_nRowName = rowName > 0 && 2 * rowName < m_nCharsPerLine ? rowName : 0;
    m_Strips.clear();
    int start = 0;
    while (start < length) {
        const int room = m_Strips.empty() ? m_nCharsPerLine : m_nCharsPerLine - m_nRowName;
        int end = std::min(start + room, length);
        if (end < length) {
            // Walks back to a double blank: with room for 80, places 74 and 75 blank and text from
            // 76 on, the strip ends at 74 and the next starts at 76. Without such a gap the cut
            // falls at full width.
            int bound = end;
            while (bound > start && !(blank[size_t(bound)] && blank[size_t(bound) + 1]))
                --bound;
            if (bound > start) end = bound;
        }
        m_Strips.push_back({start, end - start});
        // The next strip starts at the next text.
        start = end;
        while (start < length && blank[size_t(start)])
            ++start;
    }
    m_nStrips = std::max(1, int(m_Strips.size()));
}

int CPrintPages::PageCount() const {
    return m_nStrips * ((m_nLines + m_nLinesPerPage - 1) / m_nLinesPerPage);
}

CPrintPages::Span CPrintPages::PageSpan(int page, int maxPage) const {
    const int blocks = std::max(1, maxPage / m_nStrips);
    Span span;
    span.first = ((page - 1) % blocks) * m_nLinesPerPage;
    span.end = std::min(span.first + m_nLinesPerPage, m_nLines);
    if (m_bWide)
        span.offset = m_Strips[size_t(std::min((page - 1) / blocks, m_nStrips - 1))].offset;
    return span;
}

QString CPrintPages::Cut(const QString& line, const Span& span) const {
    if (!m_bWide) return line;
    // A line ending before the strip stays empty, without its row name.
    if (line.size() < span.offset) return QString();
    const auto strip = std::find_if(m_Strips.begin(), m_Strips.end(),
                                    [&span](const Strip& s) { return s.offset == span.offset; });
    const int width = strip == m_Strips.end() ? m_nCharsPerLine : strip->width;
    const QString text = line.mid(span.offset, width);
    return span.offset > 0 && m_nRowName > 0
               ? line.left(m_nRowName).leftJustified(m_nRowName) + text
               : text;
}

std::vector<PlacedText> CPrintPages::LayOut(const PrintMeasures& m, const QString& title,
                                            const QString& footer, const QString& columnHeader,
                                            const QStringList& lines, int page, int maxPage) const {
    const auto width = [&m](const QString& text) { return m.textWidth ? m.textWidth(text) : 0; };
    const Span span = PageSpan(page, maxPage);
    std::vector<PlacedText> texts;
    // The head: the title, the page number and the column header.
    texts.push_back({(m.width - width(title)) / 2, 0, title});
    const QString pageNo = QString::asprintf(kPageNo, page);
    const int headY = (m.py / 2) / 3;
    texts.push_back({m.width - m.px / 4 - width(pageNo), headY, pageNo});
    texts.push_back({0, headY + m.LineHeight(), Cut(columnHeader, span)});
    // The body, from half an inch down.
    int y = m.py / 2;
    for (int i = span.first; i < span.end && i < lines.size(); ++i) {
        texts.push_back({0, y, Cut(lines[i], span)});
        y += m.LineHeight();
    }
    // The foot.
    const bool last = page == maxPage;
    const QString foot = last ? footer : QString::fromLatin1(kContinued);
    // The last foot follows the body; other pages keep it a quarter inch above the bottom.
    const int footY = last ? y + 2 * m.textHeight : m.height - (m.py / 2) / 2;
    texts.push_back({(m.width - width(foot)) / 2, footY, foot});
    texts.push_back({0, footY, QString::asprintf(kPageOf, page, maxPage)});
    return texts;
}
