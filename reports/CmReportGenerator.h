#pragma once

// CCmReportGenerator: the report generator of the capital market (market 0). A report is one
// 'H' header packet, any number of 'R' record packets (the market statistics also 'D' and 'Q'
// section markers) and one 'T' trailer. The generator names the report and data files from the
// header ("DDMM" + user id in four digits + "." + user-type letter + the report's type), writes
// every record into the report file (pages of fixed-column lines opened by a form feed and the
// page header: 80 columns for the order and trade reports, 116 for the statistics and index
// reports) and into its data files (one comma-separated line of fixed positions per record),
// stores a copy of the finished report under its request-list name ("TRPT" + user + ".A0" +
// kind), notes the report's date in the user's request file and prints the reports.
//
// A download's interactive reports and the broadcast reports (market statistics and indices)
// are two streams, each with its report context and files: a broadcast under way keeps its
// report when a download's reports are written, and the other way round.
//
// The order and trade reports keep the exchange's fixed columns in their report lines; their
// data files carry the whole order number, account and status text, which other programs read.

#include "reports/CmReportPackets.h"
#include "reports/ReportGenerator.h"
#include "reports/ReportRequest.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class CReportPrintOptionDlg;

// The state of the report being written: one block per stream, reused for each of its reports.
struct CmReportContext {
    QFont font;              // the report font
    bool fontMade = false;   // the font was made for the current report
    bool reportOpen = false; // a report file is open for the current report
    // Records are taken while it is not negative; negative once the report stopped because its
    // files did not take its lines.
    int recordState = 0;
    int pageNumber = 0;
    int lineNumber = 0; // lines on the page; 1 after a page header
    bool recordsReceived = false;
    int code = 0; // transaction code of the report
    // Buy and sell totals per grouping level (ReportTotalKind).
    std::array<ReportTotal, ReportTotalKind::kKinds> totals = {};
    // Statistics: the current book type's and the report's quantity and value (lakhs).
    double bookQuantity = 0, bookValue = 0, grandQuantity = 0, grandValue = 0;
    std::int32_t reportDate = 0; // host time
    QByteArray tmId;             // 5 characters
    QByteArray tmName;           // 25
    std::int16_t branchId = 0;
    QByteArray branchText; // 25
    std::int16_t dealerId = 0;
    QByteArray account;          // 10, the account group of a branch manager's report
    std::int16_t userType = 0;   // 0 dealer, 4 corporate manager, 5 branch manager
    QByteArray symbol;           // 10, the current security
    QByteArray series;           // 2
    std::int16_t bookType = 0;   // 1 normal, 2 odd lot, 3 retail debt, 4 auction
    bool firstPacket = false;    // set by a header, cleared after the first record packet
    bool headingPending = false; // a section marker asks for its heading on the next page
    QByteArray line;             // the line being built, kLineWidth blank-filled columns
    QString reportPath;
    QString dataPath;
    QString secondDataPath; // order and trade reports: the data path with "NOD"/"NLD"/"NTT"
    QByteArray kindDigit;   // "1" to "5"
};

// A record packet of the order and trade reports whose records fit its length: its records
// (none when refused) and the branch they belong to.
struct CmRecordPacket {
    const char* records = nullptr;
    int count = 0;
    std::int16_t branch = 0;
    QByteArray branchText;
};

// The kept total lines of the market statistics report: per book type, and the grand total.
struct CmStatisticsTotalEntry {
    std::int32_t bookType = 0; // 1 to 4, 5 the grand total
    QByteArray quantityLine;   // 116 columns
    QByteArray valueLine;
};

// What printing the statistics and index reports on the printer's device context keeps.
struct CmPrintState {
    int charWidth = 0;
    int lineHeight = 0;
    int columns = 0;
    int linesPerPage = 0;            // print lines of a page
    int row = 0;                     // the print row of the next line
    int pages = 0;                   // printed pages
    QByteArray line;                 // the 116-column print line
    QByteArray bookText = "NORMAL "; // the book type of the printed lines
    int printedLines = 0;            // statistics lines printed
    bool firstLine = false;
    bool bookBreak = false;
    bool separatorPrinted = false;
};

class CCmReportGenerator : public CReportGenerator {
public:
    static constexpr int kLineWidth = 116; // statistics and index reports
    static constexpr int kOrderWidth = 80; // order and trade reports
    static constexpr int kLinesPerPage = 60;
    static constexpr int kStatisticsSets = 3; // normal, after 'D', after 'Q'
    static constexpr int kBookTypes = 4;

    CCmReportGenerator();
    ~CCmReportGenerator() override;

    // --- what the report window calls ---

    // The header of a report (as ProcessReportRecord takes it).
    void ProcessReportHeader(QByteArrayView packet) override;
    // Every report packet of market 0 goes to ProcessReportRecord; another market's is not
    // this generator's (-1).
    int DispatchReportPacket(QByteArrayView packet, int market) override;
    // One report packet by its record type: 1 handled (also an ignored type), 0 a data file
    // could not be created, -1 the report file could not be created or no report is open.
    // `flags` carries the market in its low 16 bits.
    int ProcessReportRecord(QByteArrayView packet, int flags);
    // Prints the pending reports of a kind (0 broadcast, 1 interactive) after asking the print
    // choice of that kind.
    void ConfirmPrint(int kind) override;

    // --- the start and end of a report ---

    // Takes a header: clears the context, names the report, data and stored-copy files. False,
    // with nothing changed, for a packet too short to hold a header.
    bool BeginReport(QByteArrayView packet);
    // The print choice of interactive or broadcast reports: the user's stored settings, else
    // the Report Printing Option dialog.
    void AskPrintChoice(bool interactive);
    // Notes the report's date in the user's request file, creating it when missing; 1 when
    // written.
    int UpdateRequestFile();
    // Opens the default printer (its output into the file `outputPath` when given); the lines
    // per page become the printer's lines plus the adjustment. 1 when the printer opened, else
    // 0 with the lines per page as they were.
    int SetPrinterLines(int adjustment, const QString& outputPath);
    QFont MakeFont(int height, const QString& faceName) override;

    // --- pages and common lines ---

    void WriteExchangeLine();
    void WritePageHeader(int code);
    void WriteBranchDealerLines();
    // One total line of a kind of ReportTotalKind (0-7, 10, 11); the order log writes only
    // the blank line it clears.
    void WriteTotalLine(int kind, double quantity, double value);
    void WriteNoRecordsLine(int code);
    void WriteEndOfReport(int code);
    void WriteGrossTotal(double bought, double sold);
    // Form feed and page header.
    void PageBreak();

    // --- order and trade reports ---

    // The record packets of the open orders, order log and trades reports. A packet whose
    // record count goes past its end is refused whole: nothing of it is written and the
    // report is marked incomplete.
    void WriteOpenOrderRecords(QByteArrayView packet);
    void WriteOrderLogRecords(QByteArrayView packet);
    void WriteTradeRecords(QByteArrayView packet);
    // "AON", "SL", "MF" joined by ",", at most 12 characters.
    static QByteArray GetOrderTermsText(std::uint8_t terms);

    // --- market statistics and market indices ---

    void WriteStatisticsRecords(QByteArrayView packet);
    // Kind 0 the current book type's totals, 1 the grand totals.
    void WriteStatisticsTotals(int kind, double quantity, double value);
    void WriteIndexRecord(int index, QByteArrayView packet);
    void StoreSubSectorIndex(int index, QByteArrayView packet);
    void WriteIndexHierarchy(QByteArrayView packet);
    // Prints the statistics (kind 0) or index (kind 1) report from its data file on the
    // printer's device context, the printer's output going into the print-copy file; true
    // when printed.
    bool PrintStatisticsReport(QByteArrayView packet, const QString& dataPath,
                               const QString& printPath, int kind);
    void PrintFootnote(QByteArrayView packet) override;

    // --- state ---

    // The current stream's report context: outside a packet the interactive stream's.
    CmReportContext& Context() { return *m_pContext; }
    const CmReportContext& Context() const { return *m_pContext; }
    int LinesPerPage() const { return m_nLinesPerPage; }
    void SetLinesPerPage(int lines) { m_nLinesPerPage = lines; }
    const QByteArray& StoredReportName() const { return m_szReportName; }
    bool PrintReports() const { return m_bPrintReports; }
    // The print-copy files of the statistics ("PR") and index ("PT") reports: the drawn print
    // goes into them, and they are spooled raw to the printer.
    const QString& StatisticsPrintPath() const { return m_strStatisticsPath; }
    const QString& IndexPrintPath() const { return m_strIndicesPath; }

private:
    // Line building on the context's line buffer.
    void BlankLine(int width = kOrderWidth);
    void Put(int column, QByteArrayView text);
    // Right-aligned in first..last: starts at ColumnStart, earlier when longer than the width.
    void PutRight(int first, int last, QByteArrayView text);
    void WriteLine();
    void WriteRaw(QByteArrayView text);
    void WriteBlankLine();
    // A page break when fewer than n lines are left on the page; true when it broke.
    bool PageBreakUnlessFits(int n);
    // The packet prologue of the order and trade reports: branch, first dealer, first page.
    void BeginRecordPacket(QByteArrayView packet, bool trades);
    void WriteTotalPair(int buyKind, int sellKind);
    void ClearTotals(int buyKind, int sellKind);
    bool TotalsZero(int buyKind, int sellKind) const;
    void AddTotals(bool buy, double quantity, double value);
    CmRecordPacket ReadRecordPacket(QByteArrayView packet, qsizetype recordSize);
    // A branch manager's record of another dealer closes the dealer's group: the account and
    // security totals left open, the dealer's totals, the new dealer's lines. True when the
    // security totals were written.
    bool CloseDealerGroup(std::int16_t dealer);
    // The security and book-type lines of a record: a new security closes the one before (a
    // manager's account and security totals unless written already; in the order log a blank
    // line) and gets its symbol line; a new book type, or any on a new security, its line.
    void WriteSecurityLines(QByteArrayView symbol, QByteArrayView series, std::int16_t bookType,
                            bool securityTotalsWritten, bool log);
    void WriteSymbolLine(QByteArrayView symbol, QByteArrayView series);
    void WriteBookTypeLine(std::int16_t bookType, bool first);
    void WriteClosingTotals();
    struct OrderTexts;
    // The records of an open orders or (`log`) order log packet, and one order's data-file lines.
    void WriteOrderRecords(QByteArrayView packet, bool log);
    void WriteOrderDataLines(const CmOrderRecord& record, std::int16_t branch,
                             const OrderTexts& texts, bool log);
    // The trailer: closing lines, files closed and stored, print choice.
    int FinishReport(QByteArrayView packet);
    // The current report stops when its files did not take all its lines (StopIfUnwritten): its
    // later records are refused and its trailer ends nothing. True when it stopped.
    bool StopUnwrittenReport(bool flush);
    void StreamEntered() override;

    // The reports being written: a download's interactive reports and the broadcast reports.
    CmReportContext m_Interactive;
    CmReportContext m_Broadcast;
    CmReportContext* m_pContext = &m_Interactive;
    int m_nLinesPerPage = kLinesPerPage;
    CCmReportRequest m_RequestImage;
    std::unique_ptr<CReportPrintOptionDlg> m_pPrintOptionDlg;

    // Market statistics: section and book-break flags, the record counts of the three
    // sections, the book-type text, the kept total lines.
    bool m_bSecondSection = false; // a 'D' was seen
    bool m_bThirdSection = false;  // a 'Q' was seen
    bool m_bBreakD = false;        // a book-type break asked by 'D'
    bool m_bBreakQ = false;        // and by 'Q'
    bool m_bSeriesSeparator = false;
    bool m_bFootnote = false;
    std::int16_t m_nNormalRecords = 0;
    std::int16_t m_nSecondRecords = 0;
    std::int16_t m_nThirdRecords = 0;
    QByteArray m_szBookTypeText = "NORMAL ";
    std::array<std::array<CmStatisticsTotalEntry, kBookTypes>, kStatisticsSets> m_StatsTotals;
    CmStatisticsTotalEntry m_StatsGrandTotal;
    // Printing on the device context.
    CmPrintState m_Print;

    // The closing lines and the trailer's printing and stored copy of the statistics and
    // index reports; their printing line by line on the device context.
    void WriteStatisticsClosing();
    void FinishBroadcastReport(QByteArrayView packet);
    void PrintBufferLine();
    void PrintAt(int column, QByteArrayView text);
    void PrintPageHeader(int kind);
    void PrintNewPage(int kind);
    void PrintBookTotals();
    void PrintDataLine(const QByteArray& data, int kind);
};
