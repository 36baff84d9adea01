/*
 * Builds the capital market's order, trade, statistics and index reports from the host's packets,
 * as paged text with data files beside it. ProcessReportRecord drives the work: an H packet resets
 * a context and opens the files, R packets append records, D and Q packets start a section, and a
 * T packet writes the closing lines and closes the files. Interactive and broadcast reports keep
 * separate contexts, and StreamEntered picks the one in use. That context holds the previous
 * record's branch, dealer, account and security, so a group's totals must be written before those
 * values move on.
 */
#include "reports/CmReportGenerator.h"

#include "localdb/LocalDB.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "reports/ReportDialogs.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

// What the header's transaction code makes of a report's names: the kind digit of the stored
// copy and the request list, the report and data file types, the pending-print position.
struct CmReportNames {
    int code;
    // A string because it is joined into the stored copy's name; UpdateRequestFile turns it back
    // into a number.
    const char* kindDigit;
    const char* reportType;
    const char* dataType;
    // Index into m_PendingPaths, where BeginReport leaves the path of the report.
    int position;
};
// The two statistics codes carry the same digit, types and position, so a report under either code
// gets the same file names and the same pending-print entry.
constexpr CmReportNames kCmReportNames[] = {
    {ReportCode::kOpenOrders, "1", "OO", "OD", kRptOpenOrders},
    {ReportCode::kOrderLog, "2", "OL", "LD", kRptOrderLog},
    {ReportCode::kTradesDoneToday, "3", "TD", "TT", kRptTradesDoneToday},
    {ReportCode::kMarketStatisticsCm, "4", "MS", "MD", kRptMarketStatistics},
    {ReportCode::kMarketStatistics, "4", "MS", "MD", kRptMarketStatistics},
    {ReportCode::kMarketIndices, "5", "IN", "ID", kRptMarketIndices},
};

constexpr char kCmCreationError[] = "File Creation Error";

// The column headings of the report codes.
constexpr const char* kCmOpenOrderHeadings[] = {
    "ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE",
    "PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE",
    "DISCL QTY  DISPL QTY          REMARKS    "};
// The third line differs from the open orders' one: remarks start at column 26, and ACTIVITY and
// CXL/MOD DEALER stand at 53 and 65. WriteOrderRecords puts its texts at these columns, so a
// heading and its Put column must change together.
constexpr const char* kCmOrderLogHeadings[] = {
    "ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE",
    "PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE",
    "DISCL QTY  DISPL QTY      REMARKS                    ACTIVITY    CXL/MOD DEALER"};
constexpr const char* kCmTradeHeadings[] = {
    "B/S     ORD NO      TRD NO   TRD QTY     PRICE      TRD VALUE  TIME   A/C NO ",
    "PC CODE     ACTIVITY   "};
constexpr const char* kCmStatisticsHeadings[] = {
    "SYMBOL    SER   PREV      OPEN      HIGH      LOW       CLOSE   EX       QTY    VALUE     "
    "    PREV 52 WEEK ",
    "                CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)     "
    " HIGH       LOW"};
constexpr const char* kCmIndexHeadings[] = {
    "INDEX NAME                   PREV      OPEN      HIGH      LOW       CLOSE     %CHG       "
    "PREV 52 WEEK ",
    "                             CLOSE     INDEX     INDEX     INDEX     INDEX               "
    "HIGH       LOW"};

// Takes a double so that the integer quantities of records and the summed quantities of totals go
// through one format.
QByteArray CmReportQuantity(double value) {
    QByteArray text;
    gHandler.FormatLong9(value, text);
    return text;
}

// Asks the handler for the date half only; the null pointer declines the time.
QByteArray CmReportDate(std::int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTimeEx(hostTime, &date, nullptr, true);
    return date;
}

QByteArray CmReportTime(std::int32_t hostTime) {
    QByteArray time;
    gHandler.FormatHostDateTimeEx(hostTime, nullptr, &time, true);
    return time;
}

// A field's text up to its first blank or NUL.
QByteArrayView CmReportFirstWord(QByteArrayView text) {
    qsizetype end = 0;
    // The size is tested before the character is read, so a field that fills its whole width
    // without a blank or NUL is returned entire. An empty field, or one that starts with a blank,
    // gives an empty word.
    while (end < text.size() && text[end] != ' ' && text[end] != '\0')
        ++end;
    return text.first(end);
}

// A party field (account, participant) is left out where it names the trading member itself.
bool CmReportIsMember(QByteArrayView field, QByteArrayView tmId) {
    // Only first words count, so "ABC" and "ABC   " name the same member. Two blank fields match
    // as well.
    return CmReportFirstWord(field) == CmReportFirstWord(tmId);
}

// The answer decides three things elsewhere: the line width, the member block in the page header,
// and whether a second data file is opened.
bool CmReportIsOrderReport(int code) {
    return code == ReportCode::kOpenOrders || code == ReportCode::kOrderLog ||
           code == ReportCode::kTradesDoneToday;
}

// One field of a data-file line: its text at its column, cut by the comma that follows it.
struct CmDataField {
    int column;
    // A view, so the text it shows must stay alive until CmDataLine has copied it.
    QByteArrayView text;
    int comma; // -1: the last field, ending where the line ends
};

// A blank-filled data-file line of `end` columns and its "\n".
QByteArray CmDataLine(std::span<const CmDataField> fields, int end) {
    // The line has its full length from the start, so every column and comma in the layout must
    // lie below `end`; neither is checked here.
    QByteArray line(end, ' ');
    for (const CmDataField& f : fields) {
        const int stop = f.comma >= 0 ? f.comma : end;
        // A text longer than its field is cut just before the comma: a field at column 0 with its
        // comma at 5 takes at most 5 characters. A shorter text leaves the blanks of the fill
        // behind it.
        const qsizetype n = std::min<qsizetype>(f.text.size(), stop - f.column);
        if (n > 0) std::memcpy(line.data() + f.column, f.text.data(), size_t(n));
        if (f.comma >= 0) line[f.comma] = ',';
    }
    line += '\n';
    return line;
}

// The order number as the second data file carries it: characters 3 to 15 of the 16-column
// text, the whole text for a number of more than 13 digits (never a cut number).
QByteArray CmShortOrderNumber(const QByteArray& orderNumber) {
    // The number arrives right-aligned in 16 columns. With 13 digits the first three columns are
    // blank and the last 13 are returned; with 14 or more digits one of those three is filled, and
    // all 16 characters come back.
    return orderNumber.left(3).trimmed().isEmpty() ? orderNumber.mid(3, 13) : orderNumber;
}

// Takes and returns the record by value, so the bytes of the packet stay in wire order. Call it
// once for a record, as a second pass would swap the fields back.
CmOrderRecord CmFromWireOrder(CmOrderRecord r) {
    r.bookType = FromWire(r.bookType);
    r.orderNumber = FromWire(r.orderNumber);
    r.quantity = FromWire(r.quantity);
    r.balanceQuantity = FromWire(r.balanceQuantity);
    r.disclosedQuantity = FromWire(r.disclosedQuantity);
    r.disclosedRemaining = FromWire(r.disclosedRemaining);
    r.price = FromWire(r.price);
    r.triggerPrice = FromWire(r.triggerPrice);
    r.mfQuantity = FromWire(r.mfQuantity);
    r.goodTillDate = FromWire(r.goodTillDate);
    r.entryTime = FromWire(r.entryTime);
    r.dealerId = FromWire(r.dealerId);
    r.buySell = FromWire(r.buySell);
    r.activity = FromWire(r.activity);
    r.proClient = FromWire(r.proClient);
    r.changingUser = FromWire(r.changingUser);
    return r;
}

// The same by-value conversion as for orders, to be applied once to a record fresh from the
// packet.
CmTradeRecord CmFromWireTrade(CmTradeRecord r) {
    r.bookType = FromWire(r.bookType);
    r.quantity = FromWire(r.quantity);
    r.price = FromWire(r.price);
    r.orderNumber = FromWire(r.orderNumber);
    r.dealerId = FromWire(r.dealerId);
    r.buySell = FromWire(r.buySell);
    r.reserved16 = FromWire(r.reserved16);
    r.status = FromWire(r.status);
    r.tradeNumber = FromWire(r.tradeNumber);
    r.tradeTime = FromWire(r.tradeTime);
    return r;
}

// The duration of an order: "GTC", "DAY", "IOC", else its good-till date (when it has one).
struct CmDuration {
    QByteArray text;
    // Set only when the text is a good-till date; WriteOrderRecords then takes the time from that
    // date and not from the entry time.
    bool date = false;
};
CmDuration CmDurationOf(const CmOrderRecord& r) {
    using namespace CmOrderTerms;
    // The tests run in order of precedence: an order flagged both good-till-cancelled and day
    // reads "GTC", and a good-till date counts only when none of the three flags is set.
    if (r.terms & kGoodTillCancelled) return {"GTC"};
    if (r.terms & kDay) return {"DAY"};
    if (r.terms & kImmediateOrCancel) return {"IOC"};
    if (r.goodTillDate != 0) return {CmReportDate(r.goodTillDate), true};
    return {};
}

} // namespace

CCmReportGenerator::CCmReportGenerator() : CReportGenerator(0) {
    // Put writes only inside the line's present length, so the buffers get their full width here;
    // an empty one would take no text.
    m_Interactive.line = QByteArray(kLineWidth, ' ');
    m_Broadcast.line = QByteArray(kLineWidth, ' ');
    m_Print.line = QByteArray(kLineWidth, ' ');
}

CCmReportGenerator::~CCmReportGenerator() = default;

// --- what the report window calls ---

void CCmReportGenerator::ProcessReportHeader(QByteArrayView packet) {
    BeginReport(packet);
}

int CCmReportGenerator::DispatchReportPacket(QByteArrayView packet, int market) {
    // This generator serves market 0 alone; packets of other markets are answered with -1 and
    // change nothing.
    if (market != 0) return -1;
    return ProcessReportRecord(packet, market);
}

int CCmReportGenerator::ProcessReportRecord(QByteArrayView packet, int flags) {
    Q_UNUSED(flags); // the market, always 0 here
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    // A packet with nothing after its header is answered with 1 and skipped. The test also guards
    // the read of the packet kind at byte 40 below.
    if (!header || packet.size() <= qsizetype(sizeof(MessageHeader))) return 1;
    // A spooled packet lies in a 512-byte slot: only its own length is the packet.
    if (header->length > qsizetype(sizeof(MessageHeader)) && header->length < packet.size())
        packet = packet.first(header->length);
    const int code = header->transCode;
    // Must stand before the Context() call: the code decides which stream is entered, and the
    // reference taken next is to that stream's context.
    const PacketStream stream(*this, code);
    CmReportContext& c = Context();
    const bool statistics =
        code == ReportCode::kMarketStatistics || code == ReportCode::kMarketStatisticsCm;

    // The byte at 40 tells the kind of packet: H opens a report, R carries records, D and Q mark
    // sections, and T closes. Other values are answered with 1 and ignored.
    switch (packet[40]) {
    case 'H': {
        // What the statistics keep between their packets is the broadcast stream's.
        if (Broadcasting()) {
            // These counters and flags are members and not part of the context, so the reset in
            // BeginReport does not reach them. An interactive header leaves them alone, as a
            // broadcast report may be half written at that moment.
            m_nNormalRecords = m_nSecondRecords = m_nThirdRecords = 0;
            m_bSecondSection = m_bThirdSection = false;
            m_bBreakD = m_bBreakQ = false;
            m_bSeriesSeparator = false;
            m_bFootnote = false;
            m_Print.separatorPrinted = false;
        }
        // Fills the context first: the pruning needs its user type, and the opening of the files
        // needs its paths.
        if (!BeginReport(packet)) return -1;
        PruneOldReports(code, c.userType);
        // Report pages are as long as the printer's, when there is one.
        if (SetPrinterLines(-10, QString())) m_PrinterDC.Close();
        if (!ReopenReportFile(CurrentReportFile(), c.reportPath, kCreateWrite)) {
            win::MessageBox(0, QStringLiteral("Report file could not be created !"),
                            QLatin1String(kCmCreationError), win::MB_OK);
            // reportOpen is still false here, so the R and T packets that follow are refused with
            // -1.
            return -1;
        }
        zfs::MakeWritable(c.reportPath);
        // From here on the R and T packets are accepted.
        c.reportOpen = true;
        // Only the order and trade reports, all of the interactive stream, have a second data
        // file.
        if (!Broadcasting()) m_ThirdFile.close();
        const bool dataOpen = ReopenReportFile(CurrentDataFile(), c.dataPath, kCreateWrite) &&
                              (!CmReportIsOrderReport(code) ||
                               ReopenReportFile(m_ThirdFile, c.secondDataPath, kCreateWrite));
        if (!dataOpen) {
            win::MessageBox(0, QStringLiteral("Data file could not be created !"),
                            QLatin1String(kCmCreationError), win::MB_OK);
            return 0;
        }
        MakeFont(0, QString());
        BlankLine(kOrderWidth);
        return 1;
    }
    case 'R':
        // recordState below 0 marks a report that StopUnwrittenReport gave up. Its remaining
        // records are refused, so nothing is added to a file that was cut short.
        if (!c.reportOpen || c.recordState < 0) return -1;
        switch (code) {
        case ReportCode::kOpenOrders:
            // FinishReport tells the status dialog of a report with records only when this flag is
            // set; BeginReport clears it.
            m_bRecordsSeen[kIntOpenOrders] = true;
            // Comes before the records: it writes the first page's heading and sets the branch and
            // dealer that the record loop compares with.
            BeginRecordPacket(packet, false);
            WriteOpenOrderRecords(packet);
            break;
        case ReportCode::kOrderLog:
            m_bRecordsSeen[kIntOrderLog] = true;
            BeginRecordPacket(packet, false);
            WriteOrderLogRecords(packet);
            break;
        case ReportCode::kTradesDoneToday:
            m_bRecordsSeen[kIntTradesDoneToday] = true;
            // The flag selects the trade record's size and dealer offset, which differ from the
            // order record's.
            BeginRecordPacket(packet, true);
            WriteTradeRecords(packet);
            break;
        case ReportCode::kMarketStatisticsCm:
        case ReportCode::kMarketStatistics:
            // No page has been started yet. WritePageHeader sets the number to 1 and then counts
            // its own lines, so after the first header it stays above 1.
            if (c.lineNumber <= 1) {
                WriteExchangeLine();
                WritePageHeader(code);
            }
            PageBreakUnlessFits(0);
            WriteStatisticsRecords(packet);
            break;
        case ReportCode::kMarketIndices: {
            if (c.lineNumber <= 1) {
                WriteExchangeLine();
                WritePageHeader(code);
                // The composition listed at the trailer is this report's alone.
                if (gLocalDB) gLocalDB->InitializeRptLDB(0);
            }
            // The count takes bytes 42 and 43, so it is read only from a packet of at least 44
            // bytes; a shorter one counts as no records. A negative count skips the loop.
            const int count =
                packet.size() >= 44 ? FromWire(ReadAt<std::int16_t>(packet.data(), 42)) : 0;
            for (int i = 0; i < count; ++i)
                WriteIndexRecord(i, packet);
            break;
        }
        case 1837:
        case 1838:
        case 1839:
            StoreSubSectorIndex(0, packet);
            break;
        default:
            break;
        }
        // Set even when the packet held no usable record. FinishReport goes by this flag when it
        // chooses between closing totals and the "no records" line.
        c.recordsReceived = true;
        // BeginRecordPacket takes the opening dealer from the first packet only; later changes of
        // dealer are found record by record.
        c.firstPacket = false;
        StopUnwrittenReport(false);
        return 1;
    case 'D':
        // Nothing is written yet: the section heading comes out with the next page header, which
        // clears the flag.
        c.headingPending = true;
        m_bBreakD = true;
        // Section flags belong to the statistics alone; the same packet in an index report only
        // asks for the heading's blank lines.
        if (statistics) m_bSecondSection = true;
        return 1;
    case 'Q':
        c.headingPending = true;
        m_bBreakQ = true;
        if (statistics) m_bThirdSection = true;
        return 1;
    case 'T':
        if (!c.reportOpen) return -1;
        // The report was given up earlier. The trailer is accepted, but no totals, stored copy or
        // print follow.
        if (c.recordState < 0) return 1;
        return FinishReport(packet);
    default:
        return 1;
    }
}

void CCmReportGenerator::ConfirmPrint(int kind) {
    // The choice is read before the base class confirms, so that the dialog starts from the stored
    // settings of the right user. Kind 1 stands for the interactive reports.
    AskPrintChoice(kind == 1);
    CReportGenerator::ConfirmPrint(kind);
}

// --- the start and end of a report ---

bool CCmReportGenerator::BeginReport(QByteArrayView packet) {
    // Only the packet's own header comes back in local order; the body fields still need FromWire,
    // as the lines below show.
    const std::optional<CmReportHeaderPacket> header = ReadMessage<CmReportHeaderPacket>(packet);
    if (!header) {
        qWarning("Report header refused: %lld bytes where %zu belong", qlonglong(packet.size()),
                 sizeof(CmReportHeaderPacket));
        return false;
    }
    CmReportContext& c = Context();
    // The font and the line buffer are taken out before the context is replaced and put back
    // afterwards. Moving the buffer keeps its memory from one report to the next.
    const QFont font = c.font;
    QByteArray line = std::move(c.line);
    // Wipes page and line numbers, totals, group values and a recordState of -1 in one step, so a
    // report that was given up does not block the next one.
    c = CmReportContext();
    c.font = font;
    line.fill(' ', kLineWidth);
    c.line = std::move(line);
    c.firstPacket = true;
    c.code = header->header.transCode;
    c.reportDate = FromWire(header->reportDate);
    c.userType = FromWire(header->userType);
    // Copied out of the packet, since later packets still need the member's id and name for page
    // headers and data lines.
    c.tmId = FieldText(header->tmId).toByteArray();
    c.tmName = FieldText(header->tmName).toByteArray();
    const std::int32_t userId = FromWire(header->userId);
    m_nReportUserId = userId;

    // Stays null for a code without a row. The header is still accepted then, but no stored copy,
    // pending path or type suffix is set.
    const CmReportNames* names = nullptr;
    for (const CmReportNames& row : kCmReportNames)
        if (row.code == c.code) names = &row;
    m_szReportName.clear();
    if (names) {
        c.kindDigit = names->kindDigit;
        // The market statistics are one copy for every user of the machine.
        const QByteArray user = names->position == kRptMarketStatistics
                                    ? QByteArray("0000")
                                    : ReportPrintf("%0*d", 5, int(userId));
        // User 42's open orders are stored as TRPT00042.A01, while the market statistics are
        // TRPT0000.A04 for all users.
        m_szReportName = "TRPT" + user + ".A0" + names->kindDigit;
        // Negative for the broadcast reports, which have no entry in these two tables.
        const int report = InteractiveReportOf(c.code);
        if (report >= 0) {
            m_bRecordsSeen[report] = false;
            m_bTrailerSeen[report] = false;
        }
    }

    short year = 0;
    short date[3] = {};
    short time[4] = {};
    gHandler.SplitHostTime(c.reportDate, year, date, time);
    const char* letter = c.userType == 0 ? "D" : c.userType == 4 ? "C" : c.userType == 5 ? "B" : "";
    // Two date parts of two digits each, the user id in at least four digits, a dot and the user
    // type's letter. For user 42 of type 5 the open orders' report path ends in 0042.BOO and its
    // data path in 0042.BOD.
    const QString base =
        GetReportFolder(m_nMarket) +
        QString::asprintf("%02d%02d%04d.%s", int(date[2]), int(date[1]), int(userId), letter);
    c.reportPath = base + QLatin1String(names ? names->reportType : "");
    c.dataPath = base + QLatin1String(names ? names->dataType : "");
    // Starts as a copy of the data path and then gets an extension chosen by the code, so the two
    // data files of a report lie side by side.
    c.secondDataPath = c.dataPath;
    SetExtensionByCode(c.secondDataPath, c.code);
    if (c.code == ReportCode::kMarketStatistics || c.code == ReportCode::kMarketStatisticsCm)
        SetBroadcastPath(kRptMarketStatistics, base + QStringLiteral("PR"));
    if (c.code == ReportCode::kMarketIndices)
        SetBroadcastPath(kRptMarketIndices, base + QStringLiteral("PT"));
    // Noted at the header, before a record has been written, in the slot of this kind of report; a
    // later report of the same kind replaces it.
    if (names) m_PendingPaths[size_t(names->position)] = c.reportPath;
    return true;
}

int CCmReportGenerator::FinishReport(QByteArrayView packet) {
    Q_UNUSED(packet);
    using namespace ReportTotalKind;
    CmReportContext& c = Context();
    const int code = c.code;
    const int report = InteractiveReportOf(code);
    // With records the closing lines are written. Without any, no R packet has started a page, so
    // the page header is written here before the "no records" line.
    if (c.recordsReceived) {
        switch (code) {
        case ReportCode::kOpenOrders:
            WriteClosingTotals();
            break;
        case ReportCode::kTradesDoneToday:
            WriteClosingTotals();
            if (m_nLinesPerPage < c.lineNumber) PageBreak();
            // Uses the grand totals, which WriteClosingTotals leaves standing for this purpose;
            // they are cleared right after. Clearing them earlier would print a gross total of
            // 0.00.
            WriteGrossTotal(c.totals[kGrandBuy].value, c.totals[kGrandSell].value);
            ClearTotals(kGrandBuy, kGrandSell);
            break;
        case ReportCode::kMarketStatisticsCm:
        case ReportCode::kMarketStatistics:
            WriteStatisticsClosing();
            break;
        case ReportCode::kMarketIndices:
            WriteIndexHierarchy(packet);
            break;
        default:
            break;
        }
        WriteEndOfReport(code);
    } else {
        WritePageHeader(code);
        WriteNoRecordsLine(code);
    }
    // A report cut short is neither finished, stored, noted nor printed.
    if (StopUnwrittenReport(true)) return 1;
    // Only an interactive report finishes anything in the download's status dialog.
    if (c.recordsReceived && report >= 0 && m_bRecordsSeen[size_t(report)]) {
        // The first parameter is the report's index plus one, and the second is 0 for a report
        // with records and 1 for one without.
        if (m_hStatusWnd) win::PostMessage(m_hStatusWnd, Msg::ReportFinished, report + 1, 0);
        m_bTrailerSeen[size_t(report)] = true;
    }
    if (!c.recordsReceived && report >= 0 && m_hStatusWnd)
        win::PostMessage(m_hStatusWnd, Msg::ReportFinished, report + 1, 1);
    // Closed before the steps below, which work on the same files by path, so that buffered text
    // is on disk by then.
    CurrentReportFile().close();
    CurrentDataFile().close();
    if (!Broadcasting()) m_ThirdFile.close();
    // The choice must be known before a broadcast report is finished below.
    AskPrintChoice(report >= 0);

    const QString folder = GetReportFolder(m_nMarket);
    switch (code) {
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
    case ReportCode::kMarketIndices:
        FinishBroadcastReport(packet);
        break;
    default:
        if (!m_szReportName.isEmpty())
            ExpandCompressedFile(folder + QString::fromLatin1(m_szReportName), c.reportPath);
        break;
    }
    // The context is left idle: a second trailer without a new header is answered with -1.
    c.reportOpen = false;
    c.recordState = 0;
    c.font = QFont();
    c.fontMade = false;
    // Comes last, and is not reached by a report that was cut short, so the request list keeps its
    // earlier date in that case.
    UpdateRequestFile();
    return 1;
}

// Returns true when writing has failed, and marks the context so that later R packets are refused
// and the trailer finishes nothing. The mark lasts until BeginReport replaces the context.
bool CCmReportGenerator::StopUnwrittenReport(bool flush) {
    CmReportContext& c = Context();
    if (!StopIfUnwritten(flush, c.code)) return false;
    c.recordState = -1;
    return true;
}

void CCmReportGenerator::StreamEntered() {
    // Every Context() call after this goes to the chosen stream. A reference taken before a change
    // of stream still points to the other report.
    m_pContext = Broadcasting() ? &m_Broadcast : &m_Interactive;
}

void CCmReportGenerator::AskPrintChoice(bool interactive) {
    // Key "0" with the generator's own market is the fallback when no user is logged on.
    QString key = QStringLiteral("0");
    int market = m_nMarket;
    if (interactive) {
        key = QString::number(m_nReportUserId);
    } else {
        const int current = gApp.m_nCurrentMarket;
        // The index is checked against both ends before it is used on the session table.
        if (current >= 0 && current < kNumMarkets && gApp.m_Sessions[current].m_bLoggedOn) {
            key = QString::number(gApp.m_Sessions[current].m_nUserId);
            market = current;
        }
    }
    ReadPrintChoice(interactive, key, market, m_pPrintOptionDlg);
}

int CCmReportGenerator::UpdateRequestFile() {
    const int number = Context().kindDigit.toInt();
    // A code without a row in the names table has an empty digit, which converts to 0, and there
    // is then no entry to update.
    if (number < 1) return 0;
    return StoreReportDate(m_RequestImage, m_nReportUserId, number, Context().reportDate);
}

int CCmReportGenerator::SetPrinterLines(int adjustment, const QString& outputPath) {
    // Without a printer the page length keeps its former value. On success the printer is left
    // open, and the caller has to close it.
    if (!OpenPrinter(outputPath)) return 0;
    // The adjustment is added to the printer's own length: with 72 lines and the -10 used at the
    // header, a page has 62.
    m_nLinesPerPage = m_PrinterDC.LinesPerPage() + adjustment;
    return 1;
}

QFont CCmReportGenerator::MakeFont(int height, const QString& faceName) {
    QFont font = CReportGenerator::MakeFont(height, faceName);
    // Also kept in the context, so each stream has the font of its own report.
    Context().font = font;
    Context().fontMade = true;
    return font;
}

// --- lines ---

void CCmReportGenerator::BlankLine(int width) {
    // Sets the length of the line as well as its blanks, so the width given here is where Put cuts
    // its texts. Anything composed but not yet written is lost.
    Context().line.fill(' ', std::clamp(width, 0, int(kLineWidth)));
}

void CCmReportGenerator::Put(int column, QByteArrayView text) {
    QByteArray& line = Context().line;
    // A column outside the line drops the text; the line never grows.
    if (column < 0 || column >= line.size()) return;
    // A text running past the end is cut there. Overlapping texts are allowed, and the later one
    // wins.
    const qsizetype n = std::min<qsizetype>(text.size(), line.size() - column);
    if (n > 0) std::memcpy(line.data() + column, text.data(), size_t(n));
}

void CCmReportGenerator::PutRight(int first, int last, QByteArrayView text) {
    // Both end columns belong to the field, so 24 to 32 is nine columns wide. A start below 0 is
    // raised to 0, because Put would drop the text altogether.
    Put(std::max(0, CombineValues(first, last - first + 1, int(text.size()))), text);
}

void CCmReportGenerator::WriteRaw(QByteArrayView text) {
    // Does not count a line, so a caller that writes a line break through it must raise lineNumber
    // itself.
    WriteReportLine(CurrentReportFile(), text);
}

void CCmReportGenerator::WriteLine() {
    WriteRaw(Context().line + '\n');
    ++Context().lineNumber;
}

void CCmReportGenerator::WriteBlankLine() {
    // Composes in the shared buffer, so call it between lines and not after the first Put of one.
    BlankLine(CmReportIsOrderReport(Context().code) ? kOrderWidth : kLineWidth);
    WriteLine();
}

bool CCmReportGenerator::PageBreakUnlessFits(int n) {
    // With 60 lines to a page and lineNumber at 56, four more lines fit, since 56 + 4 is not above
    // 60; at 57 the page breaks. True means a new page header was written, which on the order and
    // trade reports includes the branch and dealer lines.
    if (m_nLinesPerPage >= Context().lineNumber + n) return false;
    PageBreak();
    return true;
}

void CCmReportGenerator::PageBreak() {
    // The form feed is not counted; WritePageHeader starts the line number again at 1.
    WriteRaw("\f");
    WritePageHeader(Context().code);
}

// --- pages and common lines ---

void CCmReportGenerator::WriteExchangeLine() {
    BlankLine(kOrderWidth);
    Put(20, LoadTitle(IDS_RPT_CM_EXCHANGE_NAME, kLineWidth));
    WriteLine();
}

void CCmReportGenerator::WritePageHeader(int code) {
    CmReportContext& c = Context();
    const bool orders = CmReportIsOrderReport(code);
    const bool statistics =
        code == ReportCode::kMarketStatistics || code == ReportCode::kMarketStatisticsCm;
    const bool broadcast = statistics || code == ReportCode::kMarketIndices;
    const int width = orders ? kOrderWidth : kLineWidth;
    // Read before the page number is raised, as 0 means that no page has been written yet.
    const bool firstPage = c.pageNumber == 0;
    ++c.pageNumber;
    // Set before the header's own lines, which WriteLine then counts, so the room left for records
    // already allows for them.
    c.lineNumber = 1;
    const QByteArray date = CmReportDate(c.reportDate);

    BlankLine(kOrderWidth);
    WriteLine();
    BlankLine(width);
    Put(30, GetReportName(code));
    WriteLine();
    WriteBlankLine();
    if (broadcast) {
        BlankLine(width);
        Put(50, LoadTitle(IDS_RPT_PAGE, 20));
        Put(64, QByteArray::number(c.pageNumber));
        WriteLine();
        BlankLine(width);
        Put(50, LoadTitle(IDS_RPT_REPORT_DATE, 20));
        Put(64, date);
        WriteLine();
    }
    // One request gives one heading: the flag is cleared before anything is written, and later
    // pages of the section go without it.
    if (c.headingPending) {
        c.headingPending = false;
        WriteBlankLine();
        if (m_bSecondSection) {
            BlankLine(width);
            Put(1, LoadTitle(IDS_RPT_SECTION_MARK, width));
            WriteLine();
        }
        WriteBlankLine();
    }
    if (statistics) {
        const QByteArray book = GetMarketTypeText(c.bookType);
        BlankLine(width);
        // A market type without a text, as before any type has been noted, is shown as the normal
        // market.
        Put(1, "MARKET : " + (book.isEmpty() ? QByteArray("NORMAL MARKET") : book));
        WriteLine();
    }
    // Order and trade reports repeat the member, name and user lines on every page. The broadcast
    // reports have no such block and only get an extra blank line on page 1.
    if (!broadcast || firstPage) {
        if (orders) {
            BlankLine(width);
            Put(0, LoadTitle(IDS_RPT_TM_ID, 20));
            Put(12, c.tmId);
            Put(50, LoadTitle(IDS_RPT_PAGE, 20));
            Put(64, QByteArray::number(c.pageNumber) + '.');
            WriteLine();
            BlankLine(width);
            Put(0, LoadTitle(IDS_RPT_TM_NAME, 20));
            Put(12, c.tmName.left(25));
            Put(50, LoadTitle(IDS_RPT_REPORT_DATE, 20));
            Put(64, date);
            WriteLine();
            BlankLine(width);
            Put(0, LoadTitle(IDS_RPT_USER_ID, 20));
            // With precision 0 a zero prints as blanks, so a missing id leaves its field empty.
            Put(12, ReportPrintf("%-*.0d", 4, int(m_nReportUserId)));
            Put(17, c.userType == 4   ? "(CORPORATE MANAGER)"
                    : c.userType == 5 ? "(BRANCH MANAGER)"
                                      : "DEALER");
            WriteLine();
        }
        WriteBlankLine();
    }

    // Stays empty for a code outside the five kinds, and then no heading line is written.
    std::span<const char* const> headings;
    if (code == ReportCode::kOpenOrders) headings = kCmOpenOrderHeadings;
    if (code == ReportCode::kOrderLog) headings = kCmOrderLogHeadings;
    if (code == ReportCode::kTradesDoneToday) headings = kCmTradeHeadings;
    if (statistics) headings = kCmStatisticsHeadings;
    if (code == ReportCode::kMarketIndices) headings = kCmIndexHeadings;
    for (const char* heading : headings) {
        BlankLine(width);
        Put(orders ? 0 : 1, heading);
        WriteLine();
    }
    WriteBlankLine();
    // Shows the branch and dealer held in the context, so these must already be the new group's
    // when a page break can happen.
    if (orders) WriteBranchDealerLines();
}

void CCmReportGenerator::WriteBranchDealerLines() {
    // The ids come from the context: update branchId and dealerId first, or the old group is
    // announced again.
    const CmReportContext& c = Context();
    BlankLine(kOrderWidth);
    Put(0, LoadTitle(IDS_RPT_BRANCH_ID, 20));
    Put(12, ReportPrintf("%-*.0d", 3, int(c.branchId)));
    WriteLine();
    BlankLine(kOrderWidth);
    Put(0, LoadTitle(IDS_RPT_DEALER_ID, 20));
    Put(12, ReportPrintf("%-*.0d", 5, int(c.dealerId)));
    WriteLine();
    WriteBlankLine();
}

void CCmReportGenerator::WriteTotalLine(int kind, double quantity, double value) {
    using namespace ReportTotalKind;
    const CmReportContext& c = Context();
    // Kinds come in pairs: the buy side is even and its sell side is the next odd number.
    // AddTotals and WriteClosingTotals rely on the same order when they add 1.
    const bool buy = kind % 2 == 0;
    const bool known =
        (kind >= kContractBuy && kind <= kBranchSell) || kind == kGrandBuy || kind == kGrandSell;
    if (!known) return;
    // The order log keeps no totals: its total lines are blank lines.
    if (c.code == ReportCode::kOrderLog) {
        WriteBlankLine();
        return;
    }
    // A pair is framed by one blank line before the buy line and one after the sell line. The
    // grand pair goes without the blank line in front.
    if (buy && kind != kGrandBuy) WriteBlankLine();
    BlankLine(kOrderWidth);
    switch (kind) {
    case kGrandBuy:
        Put(0, "TOTAL                      BUY  QTY:");
        break;
    case kGrandSell:
        Put(0, "TOTAL                      SELL QTY:");
        break;
    default:
        if (kind == kContractBuy || kind == kContractSell)
            Put(0, c.symbol.left(10));
        else if (kind == kAccountBuy || kind == kAccountSell)
            Put(0, c.account.left(10));
        else if (kind == kDealerBuy || kind == kDealerSell)
            Put(0, ReportPrintf("%*.0d", 5, int(c.dealerId)));
        else
            Put(0, c.branchText.left(25));
        Put(27, buy ? "BUY  QTY:" : "SELL QTY:");
        break;
    }
    Put(40, CmReportQuantity(quantity));
    Put(51, buy ? "BUY  VALUE:" : "SELL VALUE:");
    Put(68, ReportPrintf("%10.2f", value));
    WriteLine();
    if (!buy) WriteBlankLine();
}

void CCmReportGenerator::WriteNoRecordsLine(int code) {
    // A code without a text for this case gets no line at all.
    const char* text = ReportNoRecordsText(code);
    if (!text) return;
    BlankLine(CmReportIsOrderReport(code) ? kOrderWidth : kLineWidth);
    Put(20, text);
    WriteLine();
}

void CCmReportGenerator::WriteEndOfReport(int code) {
    const char* text = ReportEndText(code);
    if (!text) return;
    // Leaves the shared line blank, so it must come before the text is put.
    WriteBlankLine();
    BlankLine(CmReportIsOrderReport(code) ? kOrderWidth : kLineWidth);
    Put(20, text);
    WriteLine();
}

void CCmReportGenerator::WriteGrossTotal(double bought, double sold) {
    WriteBlankLine();
    BlankLine(kOrderWidth);
    Put(0, "GROSS TOTAL VALUE (Total Bought + Total Sold ):");
    // The two sides are added and not netted: 1500.00 bought and 500.00 sold give 2000.00.
    Put(60, ReportPrintf("%9.2f", bought + sold));
    WriteLine();
    WriteBlankLine();
}

// --- totals ---

void CCmReportGenerator::AddTotals(bool buy, double quantity, double value) {
    using namespace ReportTotalKind;
    const std::int16_t userType = Context().userType;
    // Totals are kept for user types 4 and 5 only, so for other users the buckets stay at zero.
    if (userType != 4 && userType != 5) return;
    auto add = [&](int buyKind) {
        // The sell bucket is the one right after the buy bucket.
        ReportTotal& total = Context().totals[size_t(buy ? buyKind : buyKind + 1)];
        total.quantity += quantity;
        total.value += value;
    };
    add(kContractBuy);
    // Account and dealer subtotals exist for type 5 alone; type 4 is summed by security, branch
    // and report.
    if (userType == 5) {
        add(kAccountBuy);
        add(kDealerBuy);
    }
    add(kBranchBuy);
    add(kGrandBuy);
}

void CCmReportGenerator::ClearTotals(int buyKind, int sellKind) {
    Context().totals[size_t(buyKind)] = ReportTotal();
    Context().totals[size_t(sellKind)] = ReportTotal();
}

bool CCmReportGenerator::TotalsZero(int buyKind, int sellKind) const {
    const auto& totals = Context().totals;
    // Both quantity and value of both sides must be zero, so a trade or order at price 0 still
    // counts as something to print.
    return totals[size_t(buyKind)].quantity == 0 && totals[size_t(buyKind)].value == 0 &&
           totals[size_t(sellKind)].quantity == 0 && totals[size_t(sellKind)].value == 0;
}

void CCmReportGenerator::WriteTotalPair(int buyKind, int sellKind) {
    const auto& totals = Context().totals;
    WriteTotalLine(buyKind, totals[size_t(buyKind)].quantity, totals[size_t(buyKind)].value);
    WriteTotalLine(sellKind, totals[size_t(sellKind)].quantity, totals[size_t(sellKind)].value);
    // Cleared as soon as it is written, so the next group starts from zero and a later test with
    // TotalsZero does not print the pair again.
    ClearTotals(buyKind, sellKind);
}

void CCmReportGenerator::WriteClosingTotals() {
    using namespace ReportTotalKind;
    static constexpr int kCorporate[] = {kContractBuy, kBranchBuy, kGrandBuy};
    // Runs from the inner group to the outer one. The grand total is not in this list, so type 5
    // gets no grand total lines.
    static constexpr int kBranch[] = {kAccountBuy, kContractBuy, kDealerBuy, kBranchBuy};
    std::span<const int> kinds;
    if (Context().userType == 4) kinds = kCorporate;
    if (Context().userType == 5) kinds = kBranch;
    for (int buyKind : kinds) {
        for (int kind : {buyKind, buyKind + 1}) {
            // Tested before each line and not once per pair, so the sell line may go to a new page
            // while its buy line stays on the old one.
            if (m_nLinesPerPage < Context().lineNumber) PageBreak();
            const ReportTotal& total = Context().totals[size_t(kind)];
            WriteTotalLine(kind, total.quantity, total.value);
        }
        // The report's own totals stay for the trades' gross total.
        if (buyKind != kGrandBuy) ClearTotals(buyKind, buyKind + 1);
    }
}

// --- record packets ---

void CCmReportGenerator::BeginRecordPacket(QByteArrayView packet, bool trades) {
    const std::optional<ReportRecordPacket> fixed = ReadMessage<ReportRecordPacket>(packet);
    // A packet too short for the fixed part writes no heading and sets no branch.
    if (!fixed) return;
    CmReportContext& c = Context();
    const std::int16_t branch = FromWire(fixed->branchId);
    // Only the first branch is taken here. A later change is left for the record loops to find, as
    // they must write the old branch's totals first.
    if (c.branchId == 0) c.branchId = branch;
    const qsizetype recordSize = trades ? sizeof(CmTradeRecord) : sizeof(CmOrderRecord);
    const qsizetype dealerAt =
        trades ? offsetof(CmTradeRecord, dealerId) : offsetof(CmOrderRecord, dealerId);
    // The page heading below shows the dealer before the record loop runs, so it is taken from the
    // packet's first record, where there is one.
    if (const char* first = c.firstPacket ? FirstRecord(packet, recordSize) : nullptr)
        c.dealerId = FromWire(ReadAt<std::int16_t>(first, dealerAt));
    if (c.lineNumber <= 1) {
        WriteRaw("\n");
        // Counted by hand because WriteRaw does not count.
        ++c.lineNumber;
        WriteExchangeLine();
        WritePageHeader(c.code);
    }
    // The trades are left out, as their loop makes room before each trade itself.
    if (!trades && m_nLinesPerPage < c.lineNumber) PageBreak();
}

CmRecordPacket CCmReportGenerator::ReadRecordPacket(QByteArrayView packet, qsizetype recordSize) {
    CmRecordPacket p;
    const char* records = CheckedRecords(packet, recordSize, Context().code, p.count);
    if (!records) {
        // A refused packet becomes one of zero records, so the callers' loops do nothing and need
        // no test of their own.
        p.count = 0;
        return p;
    }
    const ReportRecordPacket fixed = *ReadMessage<ReportRecordPacket>(packet);
    // Points into the packet, so the result must not be kept after the packet is gone.
    p.records = records;
    p.branch = FromWire(fixed.branchId);
    p.branchText = FieldText(fixed.branchName).toByteArray();
    return p;
}

// Closes account, security and dealer totals from the inside out. The result says whether the
// security's totals were written, and the caller passes it on to WriteSecurityLines so that they
// do not appear twice.
bool CCmReportGenerator::CloseDealerGroup(std::int16_t dealer) {
    using namespace ReportTotalKind;
    bool securityTotals = false;
    if (!TotalsZero(kAccountBuy, kAccountSell)) WriteTotalPair(kAccountBuy, kAccountSell);
    if (!TotalsZero(kContractBuy, kContractSell)) {
        WriteTotalPair(kContractBuy, kContractSell);
        securityTotals = true;
    }
    // The dealer's pair is written even at zero, unlike the account's and the security's.
    WriteTotalPair(kDealerBuy, kDealerSell);
    // Changed between the two calls: the total above is labelled with the old dealer, and the
    // lines below announce the new one.
    Context().dealerId = dealer;
    WriteBranchDealerLines();
    return securityTotals;
}

void CCmReportGenerator::WriteSecurityLines(QByteArrayView symbol, QByteArrayView series,
                                            std::int16_t bookType, bool securityTotalsWritten,
                                            bool log) {
    using namespace ReportTotalKind;
    const CmReportContext& c = Context();
    bool symbolChanged = false;
    // No security has been shown yet, so there is nothing to close.
    if (c.symbol.isEmpty()) {
        WriteSymbolLine(symbol, series);
    } else if (symbol != c.symbol || series != c.series) {
        symbolChanged = true;
        if (log) {
            WriteBlankLine();
        } else if (c.userType == 4 || c.userType == 5) {
            // An account's totals lie inside the security's, so they are written first.
            if (c.userType == 5 && !TotalsZero(kAccountBuy, kAccountSell))
                WriteTotalPair(kAccountBuy, kAccountSell);
            if (!securityTotalsWritten) WriteTotalPair(kContractBuy, kContractSell);
        }
        // Keeps the symbol line together with the lines that follow it, so a security's name does
        // not stand alone at the foot of a page.
        PageBreakUnlessFits(6);
        WriteSymbolLine(symbol, series);
    }
    // 0 means that no market type has been shown yet. Later the type is repeated when it changes,
    // and also under each new security.
    if (c.bookType == 0)
        WriteBookTypeLine(bookType, true);
    else if (bookType != c.bookType || symbolChanged)
        WriteBookTypeLine(bookType, false);
}

void CCmReportGenerator::WriteSymbolLine(QByteArrayView symbol, QByteArrayView series) {
    CmReportContext& c = Context();
    // Stored as copies, since the views point into the packet and the comparison is made again
    // with later packets.
    c.symbol = symbol.toByteArray();
    c.series = series.toByteArray();
    const QByteArrayView word = CmReportFirstWord(symbol);
    BlankLine(kOrderWidth);
    Put(0, word);
    // The series follows one blank after the symbol's first word: after "ABC" it starts at column
    // 4.
    Put(int(word.size()) + 1, series);
    WriteLine();
}

void CCmReportGenerator::WriteBookTypeLine(std::int16_t bookType, bool first) {
    // The first type line stands directly under its symbol line; later ones get a blank line and a
    // check for room.
    if (!first) {
        WriteBlankLine();
        PageBreakUnlessFits(6);
    }
    Context().bookType = bookType;
    BlankLine(kOrderWidth);
    Put(0, GetMarketTypeText(bookType));
    WriteLine();
    WriteBlankLine();
}

QByteArray CCmReportGenerator::GetOrderTermsText(std::uint8_t terms) {
    using namespace CmOrderTerms;
    QByteArrayList parts;
    if (terms & kAllOrNone) parts << "AON";
    if (terms & kStopLoss) parts << "SL";
    if (terms & kMinimumFill) parts << "MF";
    // All three flags together give "AON,SL,MF", nine characters, which is within the limit.
    return parts.join(',').left(12);
}

// The texts of one order that its report lines and data-file lines share.
struct CCmReportGenerator::OrderTexts {
    // price may hold a word such as "MKT" in place of a number, and the data files then carry that
    // word too.
    QByteArray orderNumber, price, trigger, terms, entryTime, durationTime;
    QByteArray duration;
    std::int64_t goodTillDays = 0;
};

void CCmReportGenerator::WriteOpenOrderRecords(QByteArrayView packet) {
    WriteOrderRecords(packet, false);
}

void CCmReportGenerator::WriteOrderLogRecords(QByteArrayView packet) {
    WriteOrderRecords(packet, true);
}

void CCmReportGenerator::WriteOrderRecords(QByteArrayView packet, bool log) {
    using namespace ReportTotalKind;
    using namespace CmOrderTerms;
    const CmRecordPacket p = ReadRecordPacket(packet, sizeof(CmOrderRecord));
    const std::int16_t packetBranch = p.branch;
    CmReportContext& c = Context();

    for (int i = 0; i < p.count; ++i) {
        // Read by offset as a copy, then converted, so the record's fields can be used in local
        // order below.
        const CmOrderRecord r =
            CmFromWireOrder(ReadAt<CmOrderRecord>(p.records, size_t(i) * sizeof(CmOrderRecord)));
        const QByteArray account = FieldText(r.account).toByteArray();
        const QByteArrayView symbol = FieldText(r.symbol);
        const QByteArrayView series = FieldText(r.series);

        // The groups the record opens or closes.
        bool securityTotalsWritten = false;
        if (log) {
            // The order log has no totals, so a new branch or dealer only needs its heading lines.
            if (packetBranch != c.branchId || r.dealerId != c.dealerId) {
                c.branchId = packetBranch;
                c.dealerId = r.dealerId;
                WriteBlankLine();
                WriteBranchDealerLines();
            }
        } else if (c.userType == 4 && c.branchId != 0) {
            if (packetBranch != c.branchId) {
                // A security without orders since its last total is passed over here, whereas the
                // branch pair below is always written.
                if (!TotalsZero(kContractBuy, kContractSell)) {
                    WriteTotalPair(kContractBuy, kContractSell);
                    securityTotalsWritten = true;
                }
                PageBreakUnlessFits(4);
                WriteTotalPair(kBranchBuy, kBranchSell);
                c.branchId = packetBranch;
                c.dealerId = r.dealerId;
                // A page break already prints the branch and dealer lines in the new page's
                // header. This is why both ids are set before the call and why the lines are
                // written here only without a break.
                if (!PageBreakUnlessFits(8)) WriteBranchDealerLines();
            } else if (r.dealerId != c.dealerId) {
                WriteTotalPair(kContractBuy, kContractSell);
                securityTotalsWritten = true;
                c.dealerId = r.dealerId;
                if (!PageBreakUnlessFits(8)) WriteBranchDealerLines();
            }
        } else if (c.userType == 5) {
            if (!c.account.isEmpty() && account != c.account)
                WriteTotalPair(kAccountBuy, kAccountSell);
            // The account's totals were cleared if the line above wrote them, so CloseDealerGroup
            // does not write them a second time.
            if (c.dealerId != 0 && r.dealerId != c.dealerId)
                securityTotalsWritten = CloseDealerGroup(r.dealerId);
        }
        WriteSecurityLines(symbol, series, r.bookType, securityTotalsWritten, log);
        if (log)
            PageBreakUnlessFits(4);
        else if (m_nLinesPerPage < c.lineNumber)
            PageBreak();
        // Added only after the group lines: the totals written above belong to the orders before
        // this one. Prices are in hundredths, so 50 at 10025 adds 50 x 10025 x 0.01 = 5012.50.
        if (!log) AddTotals(r.buySell == 1, r.quantity, double(r.quantity) * r.price * 0.01);

        // Line 1: the order, its quantities, price and balance value.
        OrderTexts t;
        t.orderNumber = ReportPrintf("%*.*f", 16, 0, r.orderNumber);
        t.price = FormatPrice(r.price);
        // An auction order shows "ATA" only when its price is zero, and this goes before the
        // order's own at-the-open and market flags.
        const bool auction = GetMarketTypeText(r.bookType) == "AUCTION MARKET";
        const char* priceWord = t.price == "0.00" && auction ? "ATA"
                                : (r.terms & kAtTheOpen)     ? "ATO"
                                : (r.terms & kMarketOrder)   ? "MKT"
                                                             : nullptr;
        // Worked out while t.price is still the number, since it is replaced by the word below.
        // ATA and ATO orders show no balance value; a market order shows one when it has a price.
        const bool noBalanceValue = (priceWord && std::strcmp(priceWord, "MKT") != 0) ||
                                    ((r.terms & kMarketOrder) && t.price == "0.00");
        BlankLine(kOrderWidth);
        Put(0, t.orderNumber);
        Put(18, GetBuySellText(r.buySell));
        PutRight(24, 32, CmReportQuantity(r.quantity));
        PutRight(35, 43, CmReportQuantity(r.balanceQuantity));
        if (priceWord) {
            // Replaces the number for the data files as well.
            t.price = priceWord;
            Put(log ? 53 : 52, t.price);
        } else {
            PutRight(49, 57, t.price);
        }
        if (!noBalanceValue)
            Put(63, ReportPrintf("%10.2f", double(r.balanceQuantity) * r.price * 0.01));
        WriteLine();
        // Tested after every line, so a long order may go on to the next page under a fresh
        // header.
        if (m_nLinesPerPage < c.lineNumber) PageBreak();

        // Line 2: the parties, time, terms and duration.
        const QByteArrayView participant = FieldText(r.participant);
        t.entryTime = CmReportTime(r.entryTime);
        t.terms = GetOrderTermsText(r.terms);
        const CmDuration duration = CmDurationOf(r);
        t.duration = duration.text;
        // A good-till date brings its own time; GTC, DAY and IOC orders, and those without a
        // duration, show the entry time.
        t.durationTime = duration.date ? CmReportTime(r.goodTillDate) : t.entryTime;
        t.goodTillDays = ReportGoodTillDays(r.goodTillDate, r.entryTime);
        // Widened to 64 bits before the sign is dropped, as the positive of the lowest 32-bit
        // value does not fit in 32 bits.
        t.trigger = FormatPrice64(qAbs(qint64{r.triggerPrice}));
        BlankLine(kOrderWidth);
        if (!CmReportIsMember(participant, c.tmId)) Put(0, participant);
        Put(14, GetProCliText(r.proClient));
        if (!CmReportIsMember(account, c.tmId)) Put(19, account);
        Put(30, t.entryTime);
        Put(40, t.terms);
        if (r.mfQuantity != 0) PutRight(46, 54, CmReportQuantity(r.mfQuantity));
        Put(59, t.duration);
        // A zero trigger leaves the report's column blank, though t.trigger still goes to the data
        // files.
        if (r.triggerPrice != 0) {
            if (log)
                PutRight(70, 78, t.trigger);
            else
                PutRight(71, 79, t.trigger);
        }
        WriteLine();
        if (m_nLinesPerPage < c.lineNumber) PageBreak();

        // Line 3: disclosed quantities, remarks and (order log) the activity.
        const QByteArrayView remarks = FieldText(r.remarks);
        const bool activity = r.activity == 3 || r.activity == 4 || r.activity == 8;
        // The line is written only when it has something to show: a disclosed quantity, remarks
        // that do not start with a blank, or on the order log an activity of 3, 4 or 8.
        if (r.disclosedQuantity != 0 || (!remarks.isEmpty() && remarks[0] != ' ') ||
            (log && activity)) {
            BlankLine(kOrderWidth);
            if (r.disclosedQuantity != 0) PutRight(0, 8, CmReportQuantity(r.disclosedQuantity));
            if (r.disclosedRemaining != 0) PutRight(11, 19, CmReportQuantity(r.disclosedRemaining));
            Put(log ? 26 : 30, remarks);
            if (log) {
                Put(53, GetOrderActivityText(r.activity));
                if (r.activity == 3 || r.activity == 4)
                    Put(65, (r.exchangeFlags & 0x40) ? QByteArray("BY EXCHANGE")
                                                     : ReportPrintf("%d", int(r.changingUser)));
            }
            WriteLine();
            if (m_nLinesPerPage < c.lineNumber) PageBreak();
        }

        WriteOrderDataLines(r, packetBranch, t, log);

        // The record becomes the "previous" one for the next turn and for the next packet, whose
        // totals are labelled with these values. Moving this up would name the wrong group.
        c.symbol = symbol.toByteArray();
        c.series = series.toByteArray();
        c.bookType = r.bookType;
        c.account = account;
        c.dealerId = r.dealerId;
        c.branchId = packetBranch;
        c.branchText = p.branchText;
    }
}

namespace {

// Where the fields after the order number stand in the data files of the open orders and order
// log reports (the order number's comma at 40 and 41), each followed by its comma.
struct CmDataSlot {
    int column, comma;
};
// Fifteen slots, in the order of the texts in WriteOrderDataLines; a new field needs a slot and a
// text at the same place.
constexpr CmDataSlot kCmOpenOrderSlots[] = {
    {41, 42},   {43, 53},   {54, 56},   {57, 66},   {67, 76},   {77, 86},   {87, 96}, {97, 106},
    {107, 110}, {111, 121}, {122, 131}, {134, 140}, {141, 147}, {148, 160}, {161, -1}};
// One slot more than the open orders: the last is the activity. The columns are those before the
// account is widened.
constexpr CmDataSlot kCmOrderLogSlots[] = {
    {42, 43},   {44, 54},   {55, 57},   {58, 67},   {68, 77},   {78, 87},   {88, 97},   {98, 107},
    {108, 111}, {114, 122}, {123, 132}, {133, 141}, {142, 148}, {149, 161}, {162, 170}, {171, -1}};
constexpr int kCmOpenOrderEnd = 169;
constexpr int kCmOrderLogEnd = 181;
// The account's place in both the slot tables and the texts, counted from 0.
constexpr size_t kCmAccountSlot = 9;

} // namespace

void CCmReportGenerator::WriteOrderDataLines(const CmOrderRecord& r, std::int16_t branch,
                                             const OrderTexts& t, bool log) {
    const CmReportContext& c = Context();
    const QByteArray branchText = ReportPrintf("%4d", int(branch));
    const QByteArray dealerText = ReportPrintf("%4d", int(r.dealerId));
    const QByteArray market = GetMarketTypeText(r.bookType);
    // In slot order. The loop runs over the slots, so the activity at the end is left unused for
    // the open orders. The array must outlive the lines built from it, as the fields only view its
    // texts.
    const QByteArray texts[] = {GetBuySellText(r.buySell),
                                FieldText(r.symbol).toByteArray(),
                                FieldText(r.series).toByteArray(),
                                CmReportQuantity(r.quantity),
                                CmReportQuantity(r.disclosedQuantity),
                                CmReportQuantity(r.mfQuantity),
                                t.price,
                                t.trigger,
                                GetProCliText(r.proClient),
                                FieldText(r.account).toByteArray(),
                                CmReportQuantity(r.balanceQuantity),
                                t.terms,
                                QByteArray::number(t.goodTillDays),
                                FieldText(r.participant).toByteArray(),
                                t.durationTime,
                                GetOrderActivityText(r.activity)};
    const std::span<const CmDataSlot> layout = log ? std::span<const CmDataSlot>(kCmOrderLogSlots)
                                                   : std::span<const CmDataSlot>(kCmOpenOrderSlots);
    const int end = log ? kCmOrderLogEnd : kCmOpenOrderEnd;
    const int orderComma = log ? 41 : 40;
    // The fields after the order number move with its comma; on the order log those after the
    // account move two columns more, as the account is written whole.
    auto line = [&](const QByteArray& number, int numberComma) {
        // How far the layout moves for the room given to the number. For open orders a comma at 41
        // gives +1 and one at 38 gives -2, so the side's column 41 becomes 42 or 39.
        const int shift = numberComma - orderComma;
        std::vector<CmDataField> fields = {{0, c.tmId, 5},
                                           {6, branchText, 10},
                                           {11, dealerText, 16},
                                           {17, market, 24},
                                           {25, number, numberComma}};
        // Stays 0 until the account is reached, so the fields before it keep their columns.
        int widened = 0;
        for (size_t k = 0; k < layout.size(); ++k) {
            // Computed before `widened` changes, so the account itself starts at its usual column
            // and only its comma moves. On the order log the comma goes from 122 to 124, which
            // gives the account ten columns from 114.
            const int column = layout[k].column + shift + widened;
            int comma = layout[k].comma < 0 ? -1 : layout[k].comma + shift + widened;
            if (log && k == kCmAccountSlot) {
                widened = 2;
                comma += widened;
            }
            fields.push_back({column, texts[k], comma});
        }
        // The line grows or shrinks with its fields: an order log line is 181 + 0 + 2 = 183
        // columns in the data file and 181 - 2 + 2 = 181 with a short number.
        return CmDataLine(fields, end + shift + widened);
    };
    // The data file has the whole 16-column order number, the second data file its last 13
    // columns (the whole number when it is longer).
    WriteReportLine(m_DataFile, line(t.orderNumber, 41));
    const QByteArray shortNumber = CmShortOrderNumber(t.orderNumber);
    // A number kept whole needs its comma at 41, as in the data file. A 13-column one has it at 38
    // for open orders and at 39 for the order log, which leaves one blank before the comma there.
    WriteReportLine(m_ThirdFile, line(shortNumber, shortNumber.size() > 13 ? 41 : (log ? 39 : 38)));
}

// --- trades done today ---

void CCmReportGenerator::WriteTradeRecords(QByteArrayView packet) {
    using namespace ReportTotalKind;
    const CmRecordPacket p = ReadRecordPacket(packet, sizeof(CmTradeRecord));
    const std::int16_t packetBranch = p.branch;
    CmReportContext& c = Context();

    // Each trade goes through the same steps as an order: close the old groups, write the
    // security, add to the totals, print, write the data lines, then become the previous record.
    for (int i = 0; i < p.count; ++i) {
        const CmTradeRecord r =
            CmFromWireTrade(ReadAt<CmTradeRecord>(p.records, size_t(i) * sizeof(CmTradeRecord)));
        const QByteArray account = FieldText(r.account).toByteArray();
        const QByteArrayView symbol = FieldText(r.symbol);
        const QByteArrayView series = FieldText(r.series);

        // The groups the trade opens or closes.
        bool securityTotalsWritten = false;
        if (c.userType == 4 && c.branchId != 0 && r.status != 7) {
            if (packetBranch != c.branchId) {
                WriteTotalPair(kContractBuy, kContractSell);
                WriteTotalPair(kBranchBuy, kBranchSell);
                // Passed on to WriteSecurityLines, which would otherwise write the pair just
                // cleared again as zeros.
                securityTotalsWritten = true;
                c.branchId = packetBranch;
                c.dealerId = r.dealerId;
                WriteBranchDealerLines();
            } else if (r.dealerId != c.dealerId) {
                WriteTotalPair(kContractBuy, kContractSell);
                securityTotalsWritten = true;
                c.dealerId = r.dealerId;
                WriteBranchDealerLines();
            }
        } else if (c.userType == 5 && c.dealerId != 0 && r.dealerId != c.dealerId) {
            securityTotalsWritten = CloseDealerGroup(r.dealerId);
        }
        WriteSecurityLines(symbol, series, r.bookType, securityTotalsWritten, false);
        PageBreakUnlessFits(4);
        if (c.userType == 5 && !c.account.isEmpty() && account != c.account)
            WriteTotalPair(kAccountBuy, kAccountSell);
        const double value = double(r.quantity) * r.price * 0.01;
        // Only trades of status 2 count in the totals; the others are printed but not added. The
        // sum comes after the group lines, so that a closing total does not include the trade that
        // opens the next group.
        if (r.status == 2) AddTotals(r.buySell == 1, r.quantity, value);

        // Line 1: the trade.
        const QByteArray side = GetBuySellText(r.buySell);
        const QByteArray orderNumber = ReportPrintf("%*.*f", 16, 0, r.orderNumber);
        // Precision 2 gives at least two digits, so trade number 7 is shown as "07" at the right
        // end of the 16 columns.
        const QByteArray tradeNumber = ReportPrintf("%*.2ld", 16, long(r.tradeNumber));
        const QByteArray quantity = CmReportQuantity(r.quantity);
        const QByteArray price = FormatPrice(r.price);
        const QByteArray valueText = ReportPrintf("%10.2f", value);
        QByteArray tradeDate, tradeTime;
        gHandler.FormatHostDateTimeSpaced(r.tradeTime, &tradeDate, &tradeTime, false);
        BlankLine(kOrderWidth);
        Put(0, side);
        Put(4, orderNumber);
        Put(21, tradeNumber);
        PutRight(37, 45, quantity);
        PutRight(47, 55, price);
        Put(61, valueText);
        Put(73, tradeTime);
        WriteLine();
        if (m_nLinesPerPage < c.lineNumber) PageBreak();

        // Line 2: the parties other than the member, and a modification or cancellation.
        const QByteArray participant = FieldText(r.participant).toByteArray();
        const QByteArray status = GetTradeActivityText(r.status);
        const bool participantShown = !CmReportIsMember(participant, c.tmId);
        // Without a foreign participant the line appears only for status 5 or 6, so the account is
        // not shown in the report for other trades, though the data files carry it.
        if (participantShown || r.status == 5 || r.status == 6) {
            BlankLine(kOrderWidth);
            if (!CmReportIsMember(account, c.tmId)) Put(0, account);
            if (participantShown) Put(11, participant);
            Put(25, status);
            WriteLine();
            if (m_nLinesPerPage < c.lineNumber) PageBreak();
        }

        // The data files: the second one with the order number's last 13 columns (the whole
        // number when it is longer) and the year in two digits; the status text whole in both.
        const QByteArray shortDate = tradeDate.left(7) + tradeDate.right(2);
        const QByteArray shortNumber = CmShortOrderNumber(orderNumber);
        const QByteArray market = GetMarketTypeText(r.bookType);
        const QByteArray branchText = ReportPrintf("%4d", int(packetBranch));
        const QByteArray dealerText = ReportPrintf("%4d", int(r.dealerId));
        // Both files use the same columns here, unlike the order reports: a shorter number or date
        // just leaves blanks before its comma.
        for (const bool second : {false, true}) {
            const CmDataField fields[] = {
                {0, c.tmId, 5},        {6, branchText, 10},
                {11, dealerText, 16},  {17, market, 24},
                {25, tradeNumber, 41}, {42, second ? shortNumber : orderNumber, 58},
                {59, side, 60},        {61, symbol, 71},
                {72, series, 74},      {75, quantity, 84},
                {85, price, 94},       {95, valueText, 108},
                {109, account, 119},   {120, participant, 132},
                {133, tradeTime, 138}, {139, second ? shortDate : tradeDate, 150},
                {151, status, -1}};
            WriteReportLine(second ? m_ThirdFile : m_DataFile, CmDataLine(fields, 155));
        }

        // Kept for the next trade, also across packets; the group tests at the top of the loop
        // compare with these values.
        c.symbol = symbol.toByteArray();
        c.series = series.toByteArray();
        c.bookType = r.bookType;
        c.dealerId = r.dealerId;
        c.account = account;
        c.branchId = packetBranch;
        c.branchText = p.branchText;
    }
}
