#pragma once

// CReportGenerator: what the report generators of both markets share. They turn the report
// packets of a download or of the broadcast into report files (pages of fixed-column text) and
// data files (one comma-separated line per record) in the market's report folder, name and
// prune those files, and print finished report files raw on the default printer.

#include "platform/fs/TextFile.h"
#include "printing/PrinterDC.h"
#include "shell/ReportDownload.h"

#include "platform/win/Win.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

class CReportPrintOptionDlg;
class CReportRequest;

// Report positions: the order of the reports in printing, reprinting and the request list.
enum ReportPosition : int {
    kRptOpenOrders = 0,
    kRptOrderLog = 1,
    kRptTradesDoneToday = 2,
    kRptMarketStatistics = 3,
    kRptMarketIndices = 4,
    kRptSpreadOrderLog = 5,
    kRptSpreadTradesToday = 6,
    kRptSpreadMarketStatistics = 7,
    kRptPositions = 8,
};

// The interactive reports, in the order of their progress and completeness flags.
enum InteractiveReport : int {
    kIntOpenOrders = 0,
    kIntOrderLog = 1,
    kIntTradesDoneToday = 2,
    kIntSpreadOrderLog = 3,
    kIntSpreadTradesToday = 4,
    kInteractiveReports = 5,
};

// Report transaction codes.
namespace ReportCode {
inline constexpr int kMarketStatisticsCm = 1062;
inline constexpr int kOpenOrders = 1821;
inline constexpr int kOrderLog = 1824;
inline constexpr int kTradesDoneToday = 1827;
inline constexpr int kMarketStatistics = 1833;
inline constexpr int kMarketIndices = 1836;
inline constexpr int kSpreadMarketStatistics = 1862;
inline constexpr int kSpreadOrderLog = 1992;
inline constexpr int kSpreadTradesToday = 1993;
} // namespace ReportCode

// Buy and sell totals of a grouping level, each a quantity and a value.
struct ReportTotal {
    double quantity = 0;
    double value = 0;
};

// Kinds of the totals: buy and sell per grouping level.
namespace ReportTotalKind {
inline constexpr int kContractBuy = 0;
inline constexpr int kContractSell = 1;
inline constexpr int kAccountBuy = 2;
inline constexpr int kAccountSell = 3;
inline constexpr int kDealerBuy = 4;
inline constexpr int kDealerSell = 5;
inline constexpr int kBranchBuy = 6;
inline constexpr int kBranchSell = 7;
inline constexpr int kGrandBuy = 10;
inline constexpr int kGrandSell = 11;
inline constexpr int kKinds = 12;
} // namespace ReportTotalKind

// The printed title and file extension of a report position ("OPEN ORDERS REPORT", "A01").
const char* ReportTitle(int position);
const char* ReportExtension(int position);
// The line of a report without records, and the report's last line, by report code; null for a
// code that has none.
const char* ReportNoRecordsText(int code);
const char* ReportEndText(int code);

// printf into a byte text, for the numbers and short texts of a report line.
template <class... Args> QByteArray ReportPrintf(const char* format, Args... args) {
    char buffer[352];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return QByteArray(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
}

class CReportGenerator {
public:
    // Modes of OpenReportFile and ReopenReportFile.
    enum OpenMode : int {
        kCreate = 0,      // create the folders and the file
        kRead = 1,        // an existing file, for reading
        kWrite = 2,       // an existing file, for writing
        kCreateAlso = 3,  // as kCreate
        kCreateWrite = 4, // create the folders, then create or empty the file for writing
    };

    explicit CReportGenerator(std::int16_t market);
    virtual ~CReportGenerator();
    CReportGenerator(const CReportGenerator&) = delete;
    CReportGenerator& operator=(const CReportGenerator&) = delete;

    std::int16_t Market() const { return m_nMarket; }

    // The report-connection request 1900 of a download, and its sending to the market's
    // report connection window; 1 when posted.
    static QByteArray BuildDownloadRequest(const ReportDownloadRequest& request,
                                           QByteArrayView localAddress);
    virtual int RequestReportDownload(const ReportDownloadRequest& request);

    // Download flags: 0 (starts at 1), 1 batch the spool writes, 2 an interactive download in
    // progress. Other indexes read 0 and change nothing.
    int GetDownloadFlag(int index) const;
    void SetDownloadFlag(int index, int value);

    // The interactive report (its progress and completeness flags) of a transaction code, -1
    // for the broadcast reports and other codes.
    static int InteractiveReportOf(int code);

    // The header packet of a report: abstract, each market reads its own.
    virtual void ProcessReportHeader(QByteArrayView packet) = 0;
    // Every report packet of the market (`market` is the index the packet came from); 1 when
    // handled, 0 when the report could not go on, -1 when the packet is not this generator's.
    virtual int DispatchReportPacket(QByteArrayView packet, int market) = 0;
    // The footnote of a printed statistics report.
    virtual void PrintFootnote(QByteArrayView packet) = 0;

    // Drawn printing: the printer's device context (1 when open; with an output path the
    // printer's output goes into that file), the report font (the default description with a
    // height and face), text at a place of the page, and the page state a new report starts
    // with.
    int OpenPrinter(const QString& outputPath = QString());
    virtual QFont MakeFont(int height, const QString& faceName);
    virtual QFont MakeDefaultFont() const;
    void PrintTextAt(int x, int y, const QString& text, const QFont& font);
    virtual void BeginReportPage() {}
    CPrinterDC& Printer() { return m_PrinterDC; }

    // The Reports Download Status dialog, told of each interactive report's end (1275).
    void SetStatusWindow(win::HWND hwnd) { m_hStatusWnd = hwnd; }

    // Texts and numbers of report lines.
    QByteArray GetMarketTypeText(int type) const;
    static QByteArray GetBuySellText(int side);
    static int CombineValues(int a, int b, int c) { return a + b - c; }
    QByteArray FormatPrice(std::int32_t value) const;
    QByteArray FormatPrice64(std::int64_t value) const;
    static QByteArray GetProCliText(int type);
    static QByteArray GetOrderActivityText(int type);
    static QByteArray GetTradeActivityText(int type);
    static QByteArray GetMarketTypeTag(int type, int market);
    static QByteArray GetMarketTypeShortTag(int type);
    // Cuts trailing blanks, leaving one after the last other character, never below 2
    // characters.
    static void SqueezeTrailingBlanks(QByteArray& text);
    // A string-table text, at most `length` characters of it.
    static QByteArray LoadTitle(std::uint16_t stringId, int length);

    // Open a report file with the messages of a failure ("File Error"); 1 when open, else 0.
    // ReopenReportFile closes the file first when it creates it for writing.
    int OpenReportFile(zfs::TextFile& file, const QString& path, int mode);
    int ReopenReportFile(zfs::TextFile& file, const QString& path, int mode);
    // 1 when written, 0 when the file is not open or the write failed.
    static int WriteReportLine(zfs::TextFile& file, QByteArrayView text);

    // Prints a finished report file raw on the default printer (see the .cpp); 1 when spooled.
    int PrintReportFile(const QString& path, int position);
    // A finished report file's text as it is printed (its copies made on the way); nothing when
    // it cannot be read.
    std::optional<QByteArray> ReadReportFile(const QString& path, int position);
    int PrintReportText(const QByteArray& text, int position);
    // The reports of a download, one after the other, in the print view's preview.
    static void ShowDownloadedReports(const QStringList& titles, const QByteArray& text);
    // Prints the pending reports of a kind: 0 the broadcast ones, 1 the interactive ones
    // (asking first about an incomplete one).
    virtual void ConfirmPrint(int kind);

    // The path with its extension replaced by the data-file extension of a report code.
    static void SetExtensionByCode(QString& path, int code);
    // Copies a report file, expanding it when it is compressed; the length written, or a
    // negative LZ error after "File Error" told the user why.
    static std::int64_t ExpandCompressedFile(const QString& target, const QString& source);
    // The report's name of a transaction code, padded to 31 characters; empty for others.
    QByteArray GetReportName(int code) const;

    // Deletes the oldest report file of the code's two extensions of the user type.
    void PruneOldReports(int code, int userType);
    // Among 8 or more report files of the extension, deletes the oldest by the date their
    // names begin with ("DDMM..."), taken in the latest year that does not put it after today.
    void ListReportFiles(const QString& extension);
    QString GetReportFolder(int market) const;

    static QByteArray MakeZeroPadFormat(int width);

    // The state that the report window and the derived generators set.
    void SetPrintReports(bool print) { m_bPrintReports = print; }
    void SetPendingPath(int position, const QString& path) { m_PendingPaths.at(position) = path; }
    const QString& PendingPath(int position) const { return m_PendingPaths.at(position); }
    void SetBroadcastPath(int position, const QString& path);
    void SetComplete(int report, bool complete) { m_bComplete.at(report) = complete; }
    bool IsComplete(int report) const { return m_bComplete.at(report); }
    // The records of a record packet of report `code` when their announced count fits the
    // packet's length, else nothing (a refused packet marks its report incomplete); `count` is
    // the announced count.
    const char* CheckedRecords(QByteArrayView packet, qsizetype recordSize, int code, int& count);
    // The first record of a record packet that announces and holds one, else null.
    static const char* FirstRecord(QByteArrayView packet, qsizetype recordSize);
    void SetRecordsSeen(int report, bool seen) { m_bRecordsSeen.at(report) = seen; }
    void SetTrailerSeen(int report, bool seen) { m_bTrailerSeen.at(report) = seen; }
    bool RecordsSeen(int report) const { return m_bRecordsSeen.at(report); }

    // What a report that cannot be kept says: "Error Storing Data.Quitting..", in a box.
    static QString StoreErrorText();
    static void ShowStoreError();
    // Whether an interactive report stopped because its files could not be written, since the
    // download began.
    bool InteractiveReportStopped() const { return m_bInteractiveStopped; }
    void ClearInteractiveStopped() { m_bInteractiveStopped = false; }

protected:
    // --- the two streams of reports ---
    // A download's interactive reports, replayed from the spool when the download ends, and the
    // broadcast reports (market statistics, market indices and the like), which arrive at any
    // time, also while a download's reports are being written. Each stream has its report and
    // data files, its report's stored name (m_szReportName) and its header's user id
    // (m_nReportUserId); the interactive one also the second data file. A packet works on its
    // report's stream; between packets the interactive one is current.
    enum class ReportStream { kInteractive, kBroadcast };
    static ReportStream StreamOf(int code);
    // Makes a stream current: its files, stored name and user id; then StreamEntered lets the
    // derived generator take that stream's report state.
    void EnterStream(ReportStream stream);
    virtual void StreamEntered() {}
    bool Broadcasting() const { return m_Stream == ReportStream::kBroadcast; }
    zfs::TextFile& CurrentReportFile() { return Broadcasting() ? m_BcastReportFile : m_ReportFile; }
    zfs::TextFile& CurrentDataFile() { return Broadcasting() ? m_BcastDataFile : m_DataFile; }
    // The stream of a packet's report code, current while it lives.
    class PacketStream {
    public:
        PacketStream(CReportGenerator& generator, int code) : m_generator(generator) {
            generator.EnterStream(StreamOf(code));
        }
        ~PacketStream() { m_generator.EnterStream(ReportStream::kInteractive); }
        PacketStream(const PacketStream&) = delete;
        PacketStream& operator=(const PacketStream&) = delete;

    private:
        CReportGenerator& m_generator;
    };

    // A report whose lines could not be written stops there: told once, marked incomplete
    // (an interactive one), no longer waiting to be printed, and written no further by the
    // caller.
    void StopReport(int code);
    // The current stream's report of `code` stops (StopReport) when one of its open files did
    // not take all its lines: its files are closed, so that nothing more of it is written; true
    // when it stopped. With `flush`, what the files buffer is written first.
    bool StopIfUnwritten(bool flush, int code);

    // Drawn printing's pages on the device context: the first page of a printout, each next
    // one, and the end of the last page and of the document, the printer then closed.
    // EndPrintout is true only when the printer took every page and the end: a printout with a
    // page the printer refused is not printed.
    void StartPrintout();
    void NextPrintPage();
    bool EndPrintout();

    // The print choice of the interactive or broadcast reports for the user `key` (his id as
    // text): the print flag from that user's stored settings of `settingsMarket`, else the
    // answer of the Report Printing Option dialog, which goes into the settings (saved when the
    // user asks).
    void ReadPrintChoice(bool interactive, const QString& key, int settingsMarket,
                         std::unique_ptr<CReportPrintOptionDlg>& dialog);
    // Notes a report's date in the request file of `userId` ("TRPT" + five digits + ".RRQ" in
    // the market's report folder), in the entry of the list number `number`: the file is
    // replaced whole; a missing file is created with default entries first, a damaged one is
    // left as it is. 1 when written.
    int StoreReportDate(CReportRequest& image, std::int32_t userId, int number,
                        std::int32_t reportDate);

    // The report file name of the current report ("TRPT00007.A01"), filled by the derived
    // generators.
    QByteArray m_szReportName;
    std::int16_t m_nMarket;
    std::int32_t m_nReportUserId = 0;
    std::array<int, 3> m_nDownloadFlags = {1, 0, 0};
    std::array<bool, kInteractiveReports> m_bRecordsSeen = {};
    std::array<bool, kInteractiveReports> m_bTrailerSeen = {};
    // The report files of the broadcast reports: market statistics, market indices, spread
    // market statistics.
    QString m_strStatisticsPath;
    QString m_strIndicesPath;
    QString m_strSpreadStatisticsPath;
    CPrinterDC m_PrinterDC;
    // A non-empty path: the report of that position waits to be printed.
    std::array<QString, kRptPositions> m_PendingPaths;
    bool m_bPrintReports = false;
    // The answer the Report Printing Option dialog gave in this download of interactive
    // reports: -1 none yet, 0 no, 1 yes.
    int m_nInteractiveAnswer = -1;
    bool m_bSaveChoice = false;
    win::HWND m_hStatusWnd = 0;
    // Cleared by the report window when a trailer's count disagrees with the records received.
    std::array<bool, kInteractiveReports> m_bComplete = {true, true, true, true, true};
    bool m_bInteractiveStopped = false;
    // The interactive stream's report, data and second data files, and the broadcast stream's
    // report and data files.
    zfs::TextFile m_ReportFile;
    zfs::TextFile m_DataFile;
    zfs::TextFile m_ThirdFile;
    zfs::TextFile m_BcastReportFile;
    zfs::TextFile m_BcastDataFile;

private:
    int OpenWithMessages(zfs::TextFile& file, const QString& path, int mode, bool reopen);

    // The stream whose files, stored name and user id are current, and the stored name and
    // user id of the other one.
    ReportStream m_Stream = ReportStream::kInteractive;
    QByteArray m_szOtherReportName;
    std::int32_t m_nOtherReportUserId = 0;
    bool m_bPageRefused = false; // the printer refused a page of the printout under way
};
