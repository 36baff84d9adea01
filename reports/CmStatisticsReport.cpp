// The capital market's broadcast reports: the market statistics (1062, 1833) with their book-type
// and grand totals, the market indices (1836) with the index composition of 1837-1839 listed at
// the trailer, their data files, and their drawn printing in "Courier New" on the printer's
// device context.

#include "reports/CmReportGenerator.h"

#include "localdb/LocalDB.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/Wire.h"
#include "reports/IndexComposition.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// Turns statistics and index packets into a paged report and a comma-separated data file of fixed
// columns, and draws the printout from that data file, not from the packets. The record writers
// check the announced count, lay out each record, and keep running totals, record counts per
// section and the finished total lines. The trailer step prints from what was kept, so the closing
// totals must have been written before it runs. Printing builds one line at a time in
// m_Print.line, which PrintBufferLine draws and blanks again.
constexpr char kCmStatisticsFootnote[] = "* Indicates that the specified price is on account of "
                                         "trades in segment(s) other than regular EQ/BE/AE "
                                         "segment.";
constexpr char kCmStatisticsEnd[] = "******   END OF MARKET STATISTICS REPORT ******";
constexpr char kCmStatisticsIndexEnd[] = "******   END OF MARKET INDICES  REPORT ******";
constexpr char kCmStatisticsPrintingError[] = "Report Printing Error";
// Indexed by book type minus one, so the order must stay 1 normal, 2 odd lot, 3 retail debt, 4
// auction. The value labels and the book texts below depend on the same order.
constexpr const char* kCmStatisticsQuantityLabels[] = {
    "TOTAL TRADED QTY  (NORMAL MARKET) :",
    "TOTAL TRADED QTY  (ODDLOT MARKET) :",
    "TOTAL TRADED QTY  (RETDEBT MARKET)   :",
    "TOTAL TRADED QTY  (AUCTION MARKET)   :",
};
constexpr const char* kCmStatisticsValueLabels[] = {
    "TOTAL TRADED VALUE IN Lacs (NORMAL MARKET) :",
    "TOTAL TRADED VALUE IN Lacs (ODDLOT MARKET) :",
    "TOTAL TRADED VALUE IN Lacs (RETDEBT MARKET) :",
    "TOTAL TRADED VALUE IN Lacs (AUCTION MARKET) :",
};
// The book-type texts of the data file's first field, by book type 1 to 4.
constexpr const char* kCmStatisticsBookTexts[] = {"NORMAL ", "ODDLOT ", "RETDEBT", "AUCTION"};
constexpr const char* kCmStatisticsReportIndexHeadings[] = {
    "INDEX NAME                  PREV       OPEN      HIGH      LOW      CLOSE      %CHG       "
    "PREV 52 WEEK ",
    "                            CLOSE      INDEX     INDEX     INDEX    INDEX                "
    "HIGH       LOW",
};
constexpr const char* kCmStatisticsReportHeadings[] = {
    "SYMBOL    SER   PREV      OPEN      HIGH      LOW       CLOSE   EX       QTY    VALUE      "
    "   PREV 52 WEEK ",
    "                CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)    "
    "  HIGH       LOW",
};

// Where a statistics data line's fields start (after its commas) and how wide they are.
struct CmStatisticsField {
    int start;
    int width;
};
// The order is that of the data line, and the values index both the texts of a record and
// kCmStatisticsFields. kCmStatFields comes last so that it equals the number of fields; a new
// field needs its entry in the table too.
enum CmStatisticsFieldIndex : int {
    kCmStatBook, kCmStatSymbol, kCmStatSeries, kCmStatPrevious, kCmStatOpen, kCmStatHigh,
    kCmStatLow, kCmStatClose, kCmStatIndicator, kCmStatQuantity, kCmStatValue, kCmStatHigh52,
    kCmStatLow52, kCmStatFields
};
// Writer and printer both cut the data line by this table, so a change alters both at once. Each
// start leaves one place for the comma before it: the symbol fills 8 to 17, the comma stands at 18
// and the series starts at 19.
constexpr CmStatisticsField kCmStatisticsFields[kCmStatFields] = {
    {0, 7},   {8, 10},  {19, 2},  {22, 9},  {32, 9},  {42, 9},  {52, 9},
    {62, 9},  {72, 4},  {77, 9},  {87, 9},  {97, 9},  {107, 9},
};
// Comma columns of an index data line. The name fills 0 to 23; the value after the comma at 26
// takes 27 to 35, and the next comma follows at 36.
constexpr int kCmStatisticsIndexCommas[] = {26, 36, 46, 56, 66, 76, 86, 96};

// A blank-padded text field of a packet as the report shows it (a zero byte shows as a blank).
QByteArray CmStatisticsText(const char* field, qsizetype width) {
    // The text keeps its full width, trailing blanks included. Callers rely on that: a series of
    // two zero bytes becomes two blanks and so counts as no series.
    QByteArray text(field, width);
    text.replace('\0', ' ');
    return text;
}

// Texts copied into a line at a column, cut at its end.
void CmStatisticsPut(QByteArray& line, int column, QByteArrayView text) {
    // The line never grows: a column outside it is ignored and a text that runs past the end is
    // cut there.
    if (column < 0 || column >= line.size()) return;
    const qsizetype n = std::min<qsizetype>(text.size(), line.size() - column);
    if (n > 0) std::memcpy(line.data() + column, text.data(), size_t(n));
}
// Aligns on the last column only; `first` documents the column but does not limit the text.
// "1234.50" with last 23 starts at 17, while a text wider than its column runs to the left over
// what stands there, and one wider than the line's start allows begins at 0.
void CmStatisticsPutRight(QByteArray& line, int first, int last, QByteArrayView text) {
    CmStatisticsPut(line, std::max<int>(0, last + 1 - int(text.size())), text);
    Q_UNUSED(first);
}

// The texts of one statistics record as the report, the data file and the print show them.
struct CmStatisticsTexts {
    QByteArray fields[kCmStatFields];
    bool asterisk = false;
};

// The statistics report's columns of one record's texts (the printed line takes the same).
void CmStatisticsLayOut(QByteArray& line, const CmStatisticsTexts& t) {
    // Numbers are trimmed before they are aligned, because the texts may come from a formatter or
    // from a padded field of the data file. Symbol, series and indicator keep their blanks and are
    // placed from the left.
    const auto& f = t.fields;
    if (t.asterisk) CmStatisticsPut(line, 0, "*");
    CmStatisticsPut(line, 1, f[kCmStatSymbol]);
    CmStatisticsPut(line, 12, f[kCmStatSeries]);
    CmStatisticsPutRight(line, 15, 23, f[kCmStatPrevious].trimmed());
    CmStatisticsPutRight(line, 25, 33, f[kCmStatOpen].trimmed());
    CmStatisticsPutRight(line, 35, 43, f[kCmStatHigh].trimmed());
    CmStatisticsPutRight(line, 45, 53, f[kCmStatLow].trimmed());
    CmStatisticsPutRight(line, 55, 63, f[kCmStatClose].trimmed());
    CmStatisticsPut(line, 66, f[kCmStatIndicator]);
    CmStatisticsPutRight(line, 70, 78, f[kCmStatQuantity].trimmed());
    // The value column is only six wide, but 79 to 82 are free, so a text of up to ten characters
    // still stays clear of the quantity.
    CmStatisticsPutRight(line, 83, 88, f[kCmStatValue].trimmed());
    CmStatisticsPutRight(line, 92, 100, f[kCmStatHigh52].trimmed());
    CmStatisticsPutRight(line, 102, 110, f[kCmStatLow52].trimmed());
}

} // namespace

// --- market statistics ---

void CCmReportGenerator::WriteStatisticsRecords(QByteArrayView packet) {
    const std::optional<StatisticsRecordPacket> frame = ReadMessage<StatisticsRecordPacket>(packet);
    if (!frame) return;
    const int count = FromWire(frame->recordCount);
    // The number of whole records that fit behind the frame. A packet that announces more is
    // refused as a whole, before any record is read, so the copy in the loop stays within the
    // packet.
    const qsizetype room =
        (packet.size() - qsizetype(sizeof *frame)) / qsizetype(sizeof(CmStatisticsRecord));
    if (count < 0 || count > room) {
        qWarning("Market statistics packet refused: %d records announced, room for %lld", count,
                 qlonglong(room));
        return;
    }
    CmReportContext& c = Context();
    for (int i = 0; i < count; ++i) {
        CmStatisticsRecord r;
        std::memcpy(&r, packet.data() + sizeof *frame + qsizetype(i) * qsizetype(sizeof r),
                    sizeof r);
        const std::int16_t bookType = FromWire(r.bookType);
        // A new page starts when the book type changes or a section break is pending. On the first
        // record of a report bookType is still 0, so a pending break then gives a page but no
        // totals.
        if ((c.bookType != 0 && bookType != c.bookType) || m_bBreakD || m_bBreakQ) {
            if (c.bookType != 0) {
                // The totals come before the flags are cleared and the new book type is stored,
                // since WriteStatisticsTotals reads both to choose its label and the section the
                // totals are kept under.
                WriteStatisticsTotals(0, c.bookQuantity, c.bookValue);
                c.bookQuantity = 0;
                c.bookValue = 0;
            }
            m_bBreakD = false;
            m_bBreakQ = false;
            c.bookType = bookType;
            PageBreak();
        }
        c.bookType = bookType;
        PageBreakUnlessFits(1);
        const QByteArray series = CmStatisticsText(r.series, sizeof r.series);
        const bool hasSeries = series != "  ";
        // The records without a series come first; one blank line sets them off from those with a
        // series, and the flag keeps it from being repeated.
        if (hasSeries && !m_bSeriesSeparator) {
            m_bSeriesSeparator = true;
            WriteBlankLine();
        }

        CmStatisticsTexts t;
        auto& f = t.fields;
        const QByteArray bookText = GetMarketTypeText(bookType);
        // Exactly seven characters, because the printout compares this field with
        // kCmStatisticsBookTexts, where "NORMAL " includes its trailing blank.
        f[kCmStatBook] = bookText.left(7).leftJustified(7, ' ');
        f[kCmStatSymbol] = CmStatisticsText(r.symbol, sizeof r.symbol);
        f[kCmStatSeries] = series;
        f[kCmStatPrevious] = FormatPrice(FromWire(r.previousClose));
        f[kCmStatOpen] = FormatPrice(FromWire(r.openPrice));
        f[kCmStatHigh] = FormatPrice(FromWire(r.highPrice));
        f[kCmStatLow] = FormatPrice(FromWire(r.lowPrice));
        f[kCmStatClose] = FormatPrice(FromWire(r.closePrice));
        f[kCmStatIndicator] = CmStatisticsText(r.indicator, sizeof r.indicator);
        const std::int32_t quantity = FromWire(r.tradedQuantity);
        const double value = FromWire(r.tradedValue);
        // Two kinds of record share these fields. With a series the value is scaled from paise to
        // hundredths of a lac: 12,345,678,900 paise are 1234.56789 lacs and give 123456.789.
        // Without one the quantity 1234 becomes "   12.34%", nine characters as the column holds,
        // and the value text stays empty.
        if (hasSeries) {
            gHandler.FormatQuantity(quantity, f[kCmStatQuantity]);
            gHandler.FormatPriceShort(value * 0.00001, f[kCmStatValue]);
        } else {
            // A line without a series carries a percentage in hundredths.
            f[kCmStatQuantity] = ReportPrintf("%8.2f", double(quantity) * 0.01) + '%';
        }
        f[kCmStatHigh52] = FormatPrice(FromWire(r.high52));
        f[kCmStatLow52] = FormatPrice(FromWire(r.low52));
        // Trades exist but neither high nor low is set, which is the case the footnote explains.
        // The prices are compared unconverted, as zero has the same bytes in either order.
        t.asterisk = hasSeries && r.highPrice == 0 && r.lowPrice == 0 && quantity != 0;
        if (t.asterisk) m_bFootnote = true;

        BlankLine(kLineWidth);
        CmStatisticsLayOut(c.line, t);
        WriteLine();

        // One place longer than the report line, for the line feed. The commas and texts are
        // written into blanks, so a short or empty text leaves its field blank and the later
        // columns do not move.
        QByteArray data(kLineWidth + 1, ' ');
        for (int k = 0; k < kCmStatFields; ++k) {
            const CmStatisticsField& field = kCmStatisticsFields[k];
            if (k > 0) data[field.start - 1] = ',';
            CmStatisticsPut(data, field.start, f[k].left(field.width));
        }
        data[kLineWidth] = '\n';
        WriteReportLine(CurrentDataFile(), data);

        // Lines without a series carry a percentage in the quantity field, so adding them would
        // spoil the totals.
        if (hasSeries) {
            c.bookQuantity += quantity;
            c.grandQuantity += quantity;
            c.bookValue += value * 0.00001;
            c.grandValue += value * 0.00001;
        }
        // These counts follow the data file's lines one by one. The printout compares its own line
        // count with them to find where a section ends and which kept totals belong to it.
        if (m_bThirdSection)
            ++m_nThirdRecords;
        else if (m_bSecondSection)
            ++m_nSecondRecords;
        else
            ++m_nNormalRecords;
    }
}

// Writes one pair of total lines, for the current book type when kind is 0 and for the whole
// report otherwise. The finished lines are also kept, because the printout repeats them as text
// and does not add anything up itself.
void CCmReportGenerator::WriteStatisticsTotals(int kind, double quantity, double value) {
    CmReportContext& c = Context();
    QByteArray quantityText;
    QByteArray valueText;
    gHandler.FormatLong9(quantity, quantityText);
    gHandler.FormatPriceShort(value, valueText);
    const int type = kind == 0 ? c.bookType : 5;
    // Guards the label tables and the kept totals, all indexed by type minus one; nothing is
    // written for a book type outside the range.
    if (kind == 0 && (type < 1 || type > kBookTypes)) return;
    WriteBlankLine();
    CmStatisticsTotalEntry entry;
    entry.bookType = type;
    BlankLine(kLineWidth);
    Put(1, kind == 0 ? kCmStatisticsQuantityLabels[type - 1] : "GRAND TOTAL QUANTITY  :");
    PutRight(69, 77, quantityText);
    entry.quantityLine = c.line;
    WriteLine();
    BlankLine(kLineWidth);
    Put(1, kind == 0 ? kCmStatisticsValueLabels[type - 1] : "GRAND TOTAL VALUE (in Lacs) :");
    PutRight(82, 87, valueText);
    entry.valueLine = c.line;
    WriteLine();
    if (kind == 0) {
        // While a break flag is pending, the section flag already names the new section but the
        // totals still belong to the one before. With the third section begun and m_bBreakQ set,
        // the totals therefore go to set 1 if the second section has begun and its own break is no
        // longer pending.
        const int set = m_bThirdSection && !m_bBreakQ   ? 2
                        : m_bSecondSection && !m_bBreakD ? 1
                                                         : 0;
        m_StatsTotals[size_t(set)][size_t(type - 1)] = entry;
    } else {
        m_StatsGrandTotal = entry;
    }
    WriteBlankLine();
}

// The last book type has no following record to trigger its totals, so they are written here,
// ahead of the grand totals.
void CCmReportGenerator::WriteStatisticsClosing() {
    CmReportContext& c = Context();
    WriteBlankLine();
    WriteStatisticsTotals(0, c.bookQuantity, c.bookValue);
    PageBreakUnlessFits(0);
    WriteStatisticsTotals(1, c.grandQuantity, c.grandValue);
    if (m_bFootnote) {
        PageBreakUnlessFits(4);
        BlankLine(kLineWidth);
        Put(0, kCmStatisticsFootnote);
        WriteLine();
        WriteBlankLine();
    }
}

// --- market indices ---

void CCmReportGenerator::WriteIndexRecord(int index, QByteArrayView packet) {
    const std::optional<StatisticsRecordPacket> frame = ReadMessage<StatisticsRecordPacket>(packet);
    if (!frame) return;
    const int count = FromWire(frame->recordCount);
    const qsizetype room =
        (packet.size() - qsizetype(sizeof *frame)) / qsizetype(sizeof(CmIndexRecord));
    // An index past the last record ends quietly, while a count larger than the packet can hold is
    // logged. Either way nothing is written.
    if (index < 0 || index >= count || count > room) {
        if (count > room)
            qWarning("Market indices packet refused: %d records announced, room for %lld", count,
                     qlonglong(room));
        return;
    }
    CmIndexRecord r;
    std::memcpy(&r, packet.data() + sizeof *frame + qsizetype(index) * qsizetype(sizeof r),
                sizeof r);
    // The order is that of the columns and of the data file, not that of the record, whose fields
    // are named here one by one.
    const QByteArray texts[] = {
        FormatPrice(FromWire(r.previousClose)),
        FormatPrice(FromWire(r.open)),
        FormatPrice(FromWire(r.high)),
        FormatPrice(FromWire(r.low)),
        FormatPrice(FromWire(r.close)),
        ReportPrintf("%8.2f", double(FromWire(r.percentChange)) * 0.01) + '%',
        FormatPrice(FromWire(r.high52)),
        FormatPrice(FromWire(r.low52)),
    };
    PageBreakUnlessFits(1);
    BlankLine(kLineWidth);
    Put(0, CmStatisticsText(r.name, sizeof r.name));
    for (int k = 0; k < 8; ++k)
        PutRight(27 + 10 * k, 35 + 10 * k, texts[k]);
    WriteLine();

    QByteArray data(kLineWidth + 1, ' ');
    CmStatisticsPut(data, 0, CmStatisticsText(r.name, sizeof r.name));
    for (int k = 0; k < 8; ++k) {
        // The text takes the nine places up to the next comma, the same columns the report line
        // uses, though from the left here and towards the right there.
        const int comma = kCmStatisticsIndexCommas[k];
        data[comma] = ',';
        CmStatisticsPut(data, comma + 1, texts[k].left(9));
    }
    data[kLineWidth] = '\n';
    WriteReportLine(CurrentDataFile(), data);
}

void CCmReportGenerator::StoreSubSectorIndex(int index, QByteArrayView packet) {
    Q_UNUSED(index);
    StoreIndexSubPacket(packet);
}

void CCmReportGenerator::WriteIndexHierarchy(QByteArrayView packet) {
    Q_UNUSED(packet);
    // Each listing line is a set of column and text pairs, placed into one blank line and written
    // together.
    for (const IndexListingLine& line : ReadIndexListing()) {
        PageBreakUnlessFits(1);
        BlankLine(kLineWidth);
        for (const auto& [column, text] : line)
            Put(column, text);
        WriteLine();
    }
}

// --- the trailer of a broadcast report ---

void CCmReportGenerator::FinishBroadcastReport(QByteArrayView packet) {
    // Prints first if asked to, then stores the report, and removes the print copy last. The path
    // is copied into printPath at the start, so it stays valid after SetBroadcastPath has emptied
    // the slot.
    CmReportContext& c = Context();
    const bool statistics = c.code != ReportCode::kMarketIndices;
    const int position = statistics ? kRptMarketStatistics : kRptMarketIndices;
    const QString printPath = statistics ? m_strStatisticsPath : m_strIndicesPath;
    if (m_bPrintReports) {
        // Drawn into the print-copy file, which the pending broadcast print spools raw.
        if (PrintStatisticsReport(packet, c.dataPath, printPath, statistics ? 0 : 1)) {
            // Reached only when the printout is whole; a failed one gets the message instead and
            // is not passed on. The call names the base class explicitly, so it goes there
            // directly.
            CReportGenerator::ConfirmPrint(0);
        } else {
            win::MessageBox(0,
                            statistics ? QStringLiteral("MS Report cant be printed")
                                       : QStringLiteral("Index Report cant be printed"),
                            statistics ? QLatin1String(kCmStatisticsPrintingError)
                                       : QStringLiteral("Report Error"),
                            win::MB_OK | win::MB_ICONERROR);
        }
    }
    // The stored copy is the report itself, printed or not.
    if (!m_szReportName.isEmpty())
        ExpandCompressedFile(GetReportFolder(m_nMarket) + QString::fromLatin1(m_szReportName),
                             c.reportPath);
    // Must stay behind the printing above, which writes this file and hands it on through
    // ConfirmPrint.
    if (!printPath.isEmpty()) zfs::DeleteFile(printPath);
    SetBroadcastPath(position, QString());
}

// --- printing on the device context ---

void CCmReportGenerator::PrintBufferLine() {
    // The row is multiplied by the line height to give the vertical position, and one character
    // width is left as margin. Filling the line with blanks afterwards lets the next PrintAt calls
    // start clean.
    PrintTextAt(m_Print.charWidth, m_Print.row * m_Print.lineHeight,
                QString::fromLatin1(m_Print.line), Context().font);
    ++m_Print.row;
    m_Print.line.fill(' ', kLineWidth);
}

void CCmReportGenerator::PrintAt(int column, QByteArrayView text) {
    CmStatisticsPut(m_Print.line, column, text);
}

void CCmReportGenerator::PrintPageHeader(int kind) {
    CmReportContext& c = Context();
    const bool statistics = kind == 0;
    // The header's length varies. On a later statistics page without a break it takes rows 1 to 8,
    // so data starts at row 9; on the first page the exchange name and one more blank line move
    // that to row 11.
    ++m_Print.pages;
    QByteArray date;
    QByteArray time;
    gHandler.FormatHostDateTimeEx(c.reportDate, &date, &time, true);
    PrintBufferLine();
    PrintAt(35, GetReportName(statistics ? ReportCode::kMarketStatisticsCm
                                         : ReportCode::kMarketIndices));
    PrintBufferLine();
    PrintAt(78, "PAGE        :");
    PrintAt(94, QByteArray::number(m_Print.pages));
    PrintBufferLine();
    PrintAt(78, "REPORT DATE :");
    PrintAt(94, date);
    PrintBufferLine();
    // Depends on bookBreak still being set, so PrintDataLine clears it only after PrintNewPage has
    // returned.
    if (statistics && m_Print.bookBreak) {
        PrintBufferLine();
        if (m_bSecondSection && m_Print.printedLines >= m_nNormalRecords) {
            PrintAt(1, LoadTitle(IDS_RPT_SECTION_MARK, kLineWidth));
            PrintBufferLine();
        }
    }
    if (m_Print.pages == 1) PrintBufferLine();
    if (statistics) {
        PrintAt(1, "MARKET : " + m_Print.bookText);
        PrintBufferLine();
    }
    for (const char* heading : statistics ? kCmStatisticsReportHeadings : kCmStatisticsReportIndexHeadings) {
        PrintAt(1, heading);
        PrintBufferLine();
    }
    PrintBufferLine();
}

void CCmReportGenerator::PrintNewPage(int kind) {
    NextPrintPage();
    m_Print.row = 1;
    PrintPageHeader(kind);
}

void CCmReportGenerator::PrintBookTotals() {
    // Searches the table for the seven characters of the book text and gets the book type minus
    // one. The view reads seven characters whatever the array's length, so bookText has to be
    // padded to that width.
    const int index = int(std::find(std::begin(kCmStatisticsBookTexts),
                                    std::end(kCmStatisticsBookTexts),
                                    std::string_view(m_Print.bookText.constData(), 7)) -
                          std::begin(kCmStatisticsBookTexts));
    PrintBufferLine();
    // A book type of no known text has no kept totals.
    if (index >= kBookTypes) return;
    // The totals are printed after the last line of their section, hence the comparison with "up
    // to and including". With 100 normal and 40 second records, 100 printed lines give set 0, 140
    // give set 1 and 141 give set 2.
    const int set = m_Print.printedLines <= m_nNormalRecords                      ? 0
                    : m_Print.printedLines <= m_nNormalRecords + m_nSecondRecords ? 1
                                                                                   : 2;
    const CmStatisticsTotalEntry& entry = m_StatsTotals[size_t(set)][size_t(index)];
    for (const QByteArray& text : {entry.quantityLine, entry.valueLine}) {
        PrintAt(0, text);
        PrintBufferLine();
    }
}

// Rebuilds a print line from a data file line. Padding it to full width first lets every field be
// cut at its fixed column, even from a short line.
void CCmReportGenerator::PrintDataLine(const QByteArray& data, int kind) {
    const QByteArray line = data.leftJustified(kLineWidth, ' ');
    if (kind == 1) {
        // An index line: the report's columns one place to the right.
        PrintAt(1, line.left(24));
        for (int k = 0; k < 8; ++k) {
            const int comma = kCmStatisticsIndexCommas[k];
            const QByteArray text = line.mid(comma + 1, 9).trimmed();
            CmStatisticsPutRight(m_Print.line, 28 + 10 * k, 36 + 10 * k, text);
        }
        PrintBufferLine();
        return;
    }
    CmStatisticsTexts t;
    for (int k = 0; k < kCmStatFields; ++k)
        t.fields[k] = line.mid(kCmStatisticsFields[k].start, kCmStatisticsFields[k].width);
    const QByteArray& book = t.fields[kCmStatBook];
    // Before a line of another book type, or the first line of another section, the finished group
    // gets its totals and a new page begins. The totals are printed while bookText still names the
    // old group.
    if ((book != m_Print.bookText && !m_Print.firstLine) || m_Print.bookBreak) {
        PrintBookTotals();
        m_Print.bookText = book;
        PrintNewPage(0);
        m_Print.bookBreak = false;
    }
    m_Print.bookText = book;
    m_Print.firstLine = false;
    const bool hasSeries = t.fields[kCmStatSeries] != "  ";
    if (hasSeries && !m_Print.separatorPrinted) {
        m_Print.separatorPrinted = true;
        PrintBufferLine();
    }
    // The data file holds texts only, so the asterisk is worked out again by comparing them: high
    // and low must start with "0.00 " and the quantity must differ from a zero right-aligned in
    // nine places. The test therefore depends on how those fields were padded when written.
    t.asterisk = t.fields[kCmStatHigh].startsWith("0.00 ") &&
                 t.fields[kCmStatLow].startsWith("0.00 ") &&
                 t.fields[kCmStatQuantity] != "        0" && hasSeries;
    CmStatisticsLayOut(m_Print.line, t);
    PrintBufferLine();
    ++m_Print.printedLines;
    // Remembered for the next line, not acted on here. After the last line of the file no line
    // follows, and PrintStatisticsReport prints the remaining totals.
    m_Print.bookBreak = m_Print.printedLines == m_nNormalRecords ||
                        m_Print.printedLines == m_nNormalRecords + m_nSecondRecords;
}

// Returns true only for a complete printout. The steps have a fixed order: direct the printer to
// the copy file, open the data, start the document, then draw; a failure after the printer was set
// up closes it again before the message appears.
bool CCmReportGenerator::PrintStatisticsReport(QByteArrayView packet, const QString& dataPath,
                                               const QString& printPath, int kind) {
    m_Print = CmPrintState();
    m_Print.line.fill(' ', kLineWidth);
    const QLatin1String what(kind == 0 ? "MS Report" : "Index Report");
    // The printer's output goes into the print-copy file.
    if (printPath.isEmpty() || !SetPrinterLines(-7, printPath)) return false;
    m_Print.charWidth = m_PrinterDC.CharWidth();
    m_Print.lineHeight = m_PrinterDC.LineHeight();
    m_Print.columns = m_PrinterDC.CharsPerLine();
    m_Print.linesPerPage = m_nLinesPerPage;
    MakeFont(m_Print.lineHeight, QStringLiteral("Courier New"));
    zfs::TextFile data;
    if (data.open(dataPath, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS) {
        m_PrinterDC.Close();
        win::MessageBox(0, QStringLiteral("File for %1 cannot be opened for Printing").arg(what),
                        QLatin1String(kCmStatisticsPrintingError), win::MB_OK);
        return false;
    }
    if (!m_PrinterDC.StartDocument(QString())) {
        m_PrinterDC.Close();
        win::MessageBox(0, QStringLiteral("Problem in starting the doc for %1").arg(what),
                        QLatin1String(kCmStatisticsPrintingError), win::MB_OK);
        return false;
    }
    m_Print.row = 1;
    m_Print.firstLine = true;
    StartPrintout();
    PrintAt(25, LoadTitle(IDS_RPT_CM_EXCHANGE_NAME, kLineWidth));
    PrintBufferLine();
    // The header names the book type of the first line.
    QByteArray line;
    // The first line is read ahead because the page header needs its book text. The loop below
    // then starts with this same line, so it is not lost.
    const bool any = data.readLine(&line);
    if (any && kind == 0) m_Print.bookText = line.left(7).leftJustified(7, ' ');
    PrintPageHeader(kind);
    for (bool more = any; more; more = data.readLine(&line)) {
        if (line.endsWith('\n')) line.chop(1);
        if (line.isEmpty()) continue;
        // Checked before each line and not after it, so a full last page does not cause an empty
        // one behind it.
        if (m_Print.row >= m_Print.linesPerPage) PrintNewPage(kind);
        PrintDataLine(line, kind);
    }
    data.close();
    if (kind == 0) {
        // Rows are skipped by moving the position only; no blank lines are drawn.
        m_Print.row += 3;
        PrintBookTotals();
        m_Print.row += 3;
        for (const QByteArray& text :
             {m_StatsGrandTotal.quantityLine, m_StatsGrandTotal.valueLine}) {
            PrintAt(0, text);
            PrintBufferLine();
        }
        if (m_bFootnote) PrintFootnote(packet);
    }
    PrintBufferLine();
    PrintAt(20, kind == 0 ? kCmStatisticsEnd : kCmStatisticsIndexEnd);
    PrintBufferLine();
    // A printout with a page or an end the printer refused is not whole: it is not spooled.
    return EndPrintout();
}

void CCmReportGenerator::PrintFootnote(QByteArrayView packet) {
    Q_UNUSED(packet);
    // Leaves one free row, then moves the footnote to a new page if the current one has no room
    // left.
    ++m_Print.row;
    if (m_Print.row >= m_Print.linesPerPage) PrintNewPage(0);
    PrintAt(0, kCmStatisticsFootnote);
    PrintBufferLine();
}
