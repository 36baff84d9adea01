#pragma once

// CDerivReportGenerator: the report generator of the currency-derivatives market. A report is
// one 'H' header packet, any number of 'R' record packets and one 'T' trailer; the generator
// names the report and data files from the header and writes every record into the report
// file (155-column pages of 60 lines opened by the exchange line and the page header) and the
// data file (one comma-separated line of fixed positions per record).
//
// Two streams of reports reach it, each with a report state and files of its own: a download's
// interactive reports (state A, replayed from the spool when the download ends) and the
// broadcast reports (state B: market statistics, market indices, spread market statistics),
// which arrive at any time, also while a download's reports are being written.

#include "reports/ReportGenerator.h"
#include "reports/ReportPackets.h"
#include "reports/ReportRequest.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// The state of one report stream.
struct ReportState {
    QFont font; // the report font for printing
    zfs::TextFile* currentStream = nullptr;
    int pageLines = 0; // lines written on the current page
    int pageNumber = 0;
    int code = 0; // transaction code of the report
    std::array<ReportTotal, ReportTotalKind::kKinds> totals = {};
    std::int32_t reportDate = 0; // host time
    QByteArray tmId;             // 5 characters
    QByteArray tmName;           // 25
    std::int16_t branchId = 0;   // group key of the order and trade reports
    QByteArray branchName;       // 25
    std::int32_t userId = 0;     // dealer of the current group
    QByteArray userName;         // 26
    QByteArray account;          // 10, the current group of a branch manager's report
    std::int16_t userType = 0;   // 0 dealer, 4 corporate manager, 5 branch manager
    // The current contract: symbol, instrument, expiry text, strike text, option type, level.
    QByteArray symbol, instrument, expiryText, strikeText, optionType, levelText;
    std::int16_t marketType = 0;
    bool firstRecord = false;    // set by a header, cleared after the first record packet
    bool recordsWritten = false; // a record packet of the report was written
    QByteArray line;             // the line being built, 155 blank-filled columns
    QString reportPath;
    QString dataPath;
    QByteArray kindDigit;

    bool ContractEmpty() const;
};

class CReportPrintOptionDlg;

class CDerivReportGenerator : public CReportGenerator {
public:
    static constexpr int kLineWidth = 155;
    static constexpr int kLinesPerPage = 60;
    static constexpr int kDataLineWidth = 220;

    CDerivReportGenerator();
    ~CDerivReportGenerator() override;

    // The header of a report of this market's stream.
    void ProcessReportHeader(QByteArrayView packet) override;

    // Every report packet of the market, by its record type: the header opens the report and
    // data files, the records are written, the trailer closes the report, asks whether to
    // print, prints the statistics, stores the report under its stored name and notes its time
    // in the request file. Market 0 with 1833 is the capital market's statistics copy, which
    // this market does not receive (-1). 0 when a report or data file could not be created.
    int DispatchReportPacket(QByteArrayView packet, int market) override;
    // Asks whether to print the pending reports of a kind (unless the user's settings hold the
    // answer), then prints them.
    void ConfirmPrint(int kind) override;
    void AskPrintChoice();
    int ReportKind() const { return m_nReportKind; }
    bool PrintReports() const { return m_bPrintReports; }

    // Opens the printer; the usable lines of a page are its lines plus the adjustment. 1 or 0.
    int StartReportPrinting(int lineAdjustment);
    int LinesPerPage() const { return m_nLinesPerPage; }
    // The market statistics and spread market statistics reports drawn on the printer in
    // Courier New from their data files; 1 when printed.
    int PrintMarketStatistics(QByteArrayView packet, const QString& dataPath);
    int PrintSpreadMarketStatistics(QByteArrayView packet, const QString& dataPath);
    void PrintStatisticsPageHeader(QByteArrayView packet);
    void PrintStatisticsLine(const QByteArray& dataLine, QByteArrayView packet);
    void PrintFootnote(QByteArrayView packet) override;
    QFont MakeFont(int height, const QString& faceName) override;
    void BeginReportPage() override;
    // Notes the report's generation time in the user's request file ("TRPT" + user + ".RRQ"),
    // creating it with default entries when missing; 1 when written.
    int UpdateRequestFile();

    // Spread market statistics (1862) and spread order log (1992) record packets, refused
    // whole when their count goes past their end; the section totals of the spread statistics
    // (kind 0 the current market type, 1 the grand total).
    void WriteSpreadStatisticsRecords(QByteArrayView packet);
    void WriteSpreadStatisticsTotals(int kind);
    void WriteSpreadOrderLogRecords(QByteArrayView packet);
    // Index packets: 1837 checked, 1839's sub-sectors into the local database; the listing
    // of the market indices report from the local database.
    bool StoreIndexRecords(QByteArrayView packet);
    void WriteIndexListing();
    // Takes a header: resets the current state and names the report and data files. False,
    // with nothing changed, for a packet too short to hold a header.
    bool BeginReport(QByteArrayView packet);
    // The header of the capital market's statistics copy: its numbers in wire order only with
    // `swap`, the user id of its file names in four digits, "CMBHAV" unless `noCmbhav`.
    bool BeginCmStatisticsReport(QByteArrayView packet, bool noCmbhav, bool swap);

    // The exchange line that opens every page, and the page header of the report's code.
    void WriteExchangeLine();
    void WriteReportHeader();
    QByteArray GetReportTitle(int code) const { return GetReportName(code); }

    // Open orders (and order log) record packets. A packet whose record count goes past its
    // end is refused whole: nothing of it is written and the report is marked incomplete.
    void BeginRecordPacket(QByteArrayView packet);
    void WriteOpenOrderRecords(QByteArrayView packet);
    void WriteSymbolLine(const ReportOrderRecord& record);
    // Order log and trades done today record packets, refused whole as the open orders are.
    // A trade of activity 7 (not reported) is skipped: no line, no total, no change of group.
    void WriteOrderLogRecords(QByteArrayView packet);
    void WriteTradeRecords(QByteArrayView packet);
    // The contract line of the trade record at `index` of a trades packet.
    void WriteTradeSymbolLine(QByteArrayView packet, int index);
    static QByteArray GetOrderTermsText(std::uint16_t flags);

    // Market statistics (1833) and market indices (1836). A statistics packet whose count goes
    // past its end is refused whole. Totals: kind 0 those of the current market type, kind 1
    // the grand totals, any other kind nothing.
    void WriteStatisticsRecords(QByteArrayView packet);
    void WriteStatisticsTotals(QByteArrayView packet, int kind, double quantity, double value);
    // The summary line of a market indices packet, left in the line buffer.
    void WriteIndexSummary(QByteArrayView packet);
    // Lakhs or rupees of a value: x 1e-7 for price units, x 1e-12 for value units (lakhs),
    // rounded to two decimals by adding 0.005 and cutting the rest.
    static double RoundToHundredths(double value, bool priceUnits);
    // The market-type and grand totals of the statistics, and the total lines kept for each
    // market type 1 to 4 and the grand total (5), quantity and value, in two sets: the second
    // after a 'D' record.
    struct StatisticsTotals {
        double typeQuantity = 0, typeValue = 0, grandQuantity = 0, grandValue = 0;
    };
    StatisticsTotals& StatsTotals() { return m_StatsTotals; }
    const QByteArray& KeptTotalText(int set, int marketType, bool value) const {
        return m_szStatsTotalTexts[size_t(set)][size_t(marketType - 1)][value ? 1 : 0];
    }
    bool Footnote() const { return m_bFootnote; }
    bool StatisticsIncomplete() const { return m_bStatisticsIncomplete; }
    int StatisticsRecordCount() const { return m_nStatsRecords; }
    void SetSecondSection(bool second) { m_bSecondSection = second; }
    const QByteArray& Line() const { return m_pCurrent->line; }

    // Subtotal, group and closing lines.
    void WriteTotalLine(int kind, int code, double quantity, double value);
    void WriteBranchDealerLines();
    void WriteBlankLine();
    void WriteNoRecordsLine(int code);
    void WriteGrossTotal(double buyValue, double sellValue);
    void WriteEndOfReport(int code);
    // The closing totals of an order or trade report by the user type (at its trailer).
    void WriteClosingTotals();

    // The current report state, and the files it writes (outside a packet's dispatch the
    // interactive stream's).
    ReportState& State() { return *m_pCurrent; }
    zfs::TextFile& ReportFile() { return CurrentReportFile(); }
    zfs::TextFile& DataFile() { return CurrentDataFile(); }
    const QByteArray& StoredReportName() const { return m_szReportName; }
    const QString& StatisticsPrintPath() const { return m_strStatsPrintPath; }
    const QString& SpreadStatisticsPrintPath() const { return m_strSpreadStatsPrintPath; }

private:
    // The grouping key of an order or trade record: its contract, market type, dealer and
    // account, in local order with the texts the lines show.
    struct RecordGroup {
        QByteArray instrument, symbol, expiryText, strikeText, optionType, levelText, account;
        std::int32_t strike = 0;
        std::int16_t marketType = 0;
        std::int32_t userId = 0;
    };
    static RecordGroup GroupOf(const ReportOrderRecord& record);
    static RecordGroup GroupOf(const ReportTradeRecord& record);
    void WriteContractLine(const RecordGroup& group);
    // Branch, dealer, account, contract and market-type lines of a record by the user type,
    // with the totals they close; `totals` writes the subtotals (open orders and trades).
    void WriteGroupLines(const RecordGroup& group, std::int16_t packetBranch,
                         const QByteArray& packetBranchName, bool totals);
    // The record is the new grouping state.
    void KeepGroup(const RecordGroup& group, std::int16_t packetBranch,
                   const QByteArray& packetBranchName);
    bool TakeHeader(QByteArrayView packet, bool swap, int fileIdDigits, bool cmbhav);
    // Line building on the current state's buffer.
    void BlankLine();
    void Put(int column, QByteArrayView text);
    void PutRight(int first, int last, QByteArrayView text);
    void WriteLine();
    void WriteRaw(QByteArrayView text);
    void PageBreak();
    // A page break when n more lines do not fit the page; true when it broke.
    bool PageBreakUnlessFits(int n);
    void WriteTotalPair(int buyKind, int sellKind, int code);
    void ClearTotals(int buyKind, int sellKind);
    void AddTotals(int buyKind, bool buy, double quantity, double value);
    // A record's quantity and value into the totals of the user type's groups.
    void AddGroupTotals(bool buy, double quantity, double value);
    void WriteDataLine(const ReportOrderRecord& record, std::int16_t branch,
                       const QByteArray& orderNumber, const QByteArray& priceText,
                       const QByteArray& expiryText, const QByteArray& strikeText,
                       const QByteArray& entryTime, const QByteArray& terms);

    // The order line of the open orders and order log reports, in the report's columns; the
    // price text it showed (a price word in place of a price). The parties that open an
    // order's second line.
    struct OrderLineColumns {
        int side, quantity, price, priceWord, balanceValue;
    };
    static constexpr OrderLineColumns kOpenOrderColumns{16, 26, 47, 50, 58};
    static constexpr OrderLineColumns kOrderLogColumns{17, 25, 49, 53, 63};
    QByteArray WriteOrderLine(const ReportOrderRecord& r, const QByteArray& orderNumber,
                              const OrderLineColumns& columns);
    void PutOrderParties(const ReportOrderRecord& r, const QByteArray& account);
    // The column headings of the page header of a report code.
    void WriteColumnHeadings(int code);
    // The trailer: the closing lines, the files closed and the question whether to print.
    void FinishReport(QByteArrayView packet, int market);
    // The printed statistics of either kind (spread: the pairs' layout).
    int PrintStatistics(QByteArrayView packet, const QString& dataPath, bool spread);
    void PrintSpreadLine(const QByteArray& dataLine, QByteArrayView packet);
    void PrintBuffer();
    void PrintBlank(int lines);
    void PrintNewPage(QByteArrayView packet);
    void WriteSpreadPair(const SpreadStatisticsRecord& r);
    // The report state of the stream entered.
    void StreamEntered() override { m_pCurrent = Broadcasting() ? &m_StateB : &m_StateA; }

    // Members of the generator, besides the base's.
    QString m_strStatsPrintPath;       // report file of the last market statistics report
    QString m_strSpreadStatsPrintPath; // and of the last spread market statistics report
    int m_nLinesPerPage = kLinesPerPage;
    bool m_bFootnote = false;   // a statistics line carried the not-traded mark
    bool m_bLastOfType = false; // printing: the last line of a market type was printed
    int m_nStatsLinesPrinted = 0;
    bool m_bFirstPrintLine = false;
    bool m_bSecondSection = false; // a 'D' record of the market statistics report
    std::int16_t m_nStatsRecords = 0;
    StatisticsTotals m_StatsTotals;
    bool m_bStatisticsIncomplete = false; // a statistics packet was refused
    std::array<std::array<std::array<QByteArray, 2>, 5>, 2> m_szStatsTotalTexts;
    QByteArray m_szMarketText = "NORMAL ";
    ReportState m_StateA; // the interactive reports
    ReportState m_StateB; // the broadcast reports
    ReportState* m_pCurrent = &m_StateA;
    CDerivReportRequest m_RequestImage;
    bool m_b448Statistics = false; // the 448-byte statistics packets of the copy
    int m_nReportKind = 0;         // 0 broadcast, 1 interactive
    std::unique_ptr<CReportPrintOptionDlg> m_pPrintOptionDlg;
    // Spread statistics: the section and grand totals of contracts traded, and the total
    // lines kept for the printout (market types 1-4 and the grand total).
    double m_dSpreadTypeTotal = 0;
    double m_dSpreadGrandTotal = 0;
    std::int16_t m_nSpreadMarketType = 0;
    std::array<QByteArray, 5> m_szSpreadTotalTexts;
    // Spread order log: the contract pair and market type of the current group.
    QByteArray m_szSpreadPair;
    // Printing: the page's usable lines, its current line, the page count, the print line.
    int m_nPrintLines = 0;
    int m_nPrintLine = 1;
    int m_nPrintPage = 0;
    QByteArray m_szPrintLine;
    QFont m_PrintFont;
};
