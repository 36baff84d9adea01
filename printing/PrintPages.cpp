#include "printing/PrintPages.h"

#include <algorithm>

int PrintMeasures::LinesPerPage() const {
    return LineHeight() > 0 ? std::max(1, (height - py) / LineHeight()) : 1;
}

int PrintMeasures::CharsPerLine() const {
    return charWidth > 0 ? std::max(1, width / charWidth) : 1;
}

CPrintPages::CPrintPages(int lineCount, int firstLength, int linesPerPage, int charsPerLine)
    : m_nLines(std::max(0, lineCount)), m_nLinesPerPage(std::max(1, linesPerPage)),
      m_nCharsPerLine(std::max(1, charsPerLine)), m_bWide(firstLength > m_nCharsPerLine),
      m_nStrips(m_bWide ? (firstLength + m_nCharsPerLine - 1) / m_nCharsPerLine : 1) {}

int CPrintPages::PageCount() const {
    return m_nStrips * ((m_nLines + m_nLinesPerPage - 1) / m_nLinesPerPage);
}

CPrintPages::Span CPrintPages::PageSpan(int page, int maxPage) const {
    const int blocks = std::max(1, maxPage / m_nStrips);
    Span span;
    span.first = ((page - 1) % blocks) * m_nLinesPerPage;
    span.end = std::min(span.first + m_nLinesPerPage, m_nLines);
    if (m_bWide) span.offset = ((page - 1) / blocks) * m_nCharsPerLine;
    return span;
}

QString CPrintPages::Cut(const QString& line, const Span& span) const {
    if (span.offset == 0) return line;
    return line.size() < span.offset ? QString() : line.mid(span.offset);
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
    const int footY = last ? y + 2 * m.textHeight : m.height - (m.py / 2) / 2;
    texts.push_back({(m.width - width(foot)) / 2, footY, foot});
    texts.push_back({0, footY, QString::asprintf(kPageOf, page, maxPage)});
    return texts;
}
