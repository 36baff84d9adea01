// The packet dispatcher of the derivatives report generator, the spread reports' lines, the
// index packets, the question whether to print, the printed statistics and the request file.

#include "localdb/IndexReportRecords.h"
#include "localdb/LocalDB.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "reports/DerivReportGenerator.h"
#include "reports/IndexComposition.h"
#include "reports/ReportDialogs.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Takes the derivatives report packets one at a time and turns each report into a report file,
// usually a data file, and on request a printout. DispatchReportPacket goes by the byte after the
// message header: 'H' opens the files and resets state, 'R' packets add records, 'D' may divide
// the statistics, and 'T' runs FinishReport. FinishReport writes totals, closes the files, then
// prints and stores the result. An open report file is what links these steps: without it, record
// and trailer packets are passed over. The statistics printout is drawn from the data file and
// from total lines kept while the report was written.
constexpr int kDispatchCmStatisticsLength = 448;
constexpr char kDispatchCreationError[] = "File Creation Error";
constexpr char kDispatchPrintingError[] = "Report Printing Error";

// snprintf returns the length the full text would have had, or a negative value on error. Clamping
// keeps the result inside the buffer: 300 becomes 255, and an error gives an empty text.
template <class... Args> QByteArray DispatchPrintf(const char* format, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return QByteArray(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
}

QByteArray DispatchDate(std::int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTimeEx(hostTime, &date, nullptr, true);
    return date;
}

QByteArray DispatchQuantity(double value) {
    QByteArray text;
    gHandler.FormatLong9(value, text);
    return text;
}

// Places text into a blank-filled line, cut at its end.
void DispatchPut(QByteArray& line, int column, QByteArrayView text) {
    if (column < 0 || column >= line.size()) return;
    const qsizetype n = std::min<qsizetype>(text.size(), line.size() - column);
    if (n > 0) std::memcpy(line.data() + column, text.data(), size_t(n));
}

// Unlike a plain right alignment, the text never leaves its column. In columns 101 to 112 "1.25"
// starts at 109; a text longer than twelve characters keeps its first twelve and loses the rest.
void DispatchPutRight(QByteArray& line, int first, int last, QByteArrayView text) {
    const QByteArrayView trimmed = text.trimmed();
    const qsizetype n = std::min<qsizetype>(trimmed.size(), last - first + 1);
    DispatchPut(line, int(last + 1 - n), trimmed.first(n));
}

// A leg's strike as the spread reports show it: none for a contract without one.
QByteArray DispatchStrike(const CReportGenerator& g, std::int32_t strike) {
    // Two forms mean "no strike": the raw value -1, and a value whose formatted text is "-0.01".
    // Both give an empty text, so the column stays blank.
    if (strike == -1) return QByteArray();
    QByteArray text = g.FormatPrice64(strike).trimmed();
    return text == "-0.01" ? QByteArray() : text;
}

QByteArray DispatchOption(QByteArrayView optionType) {
    return optionType == "XX" ? QByteArray() : optionType.toByteArray();
}

// The market type of a market text's first word, 0 for another word.
int DispatchTypeOfWord(QByteArrayView word) {
    // Maps the first word in a data line back to its number, so that the printout can find the
    // kept total of a type. Upper case and exact spelling are required; the caller trims the word.
    if (word == "NORMAL") return 1;
    if (word == "ODDLOT") return 2;
    if (word == "SPOT") return 3;
    if (word == "AUCTION") return 4;
    return 0;
}

} // namespace

// --- the dispatcher ---

int CDerivReportGenerator::DispatchReportPacket(QByteArrayView packet, int market) {
    // The capital market's statistics copy comes from that market's generator, which this
    // market does not have.
    if (market != 1) return -1;
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    // The byte that tells the packet kinds apart comes right after the header, so a packet with
    // nothing behind the header is turned away before that byte is read.
    if (!header || packet.size() <= qsizetype(sizeof(MessageHeader))) return 0;
    // A spooled packet lies in a 512-byte slot: only its own length is the packet.
    if (header->length > qsizetype(sizeof(MessageHeader)) && header->length < packet.size())
        packet = packet.first(header->length);
    const int code = header->transCode;
    const PacketStream stream(*this, code);
    ReportState& s = *m_pCurrent;
    zfs::TextFile& reportFile = CurrentReportFile();
    zfs::TextFile& dataFile = CurrentDataFile();

    switch (packet[40]) {
    // Starts a report. The result is 1 once the files are open and 0 when the header is not
    // accepted or a file cannot be created.
    case 'H': {
        // A broadcast report starts with all its totals, flags and kept total lines cleared, or
        // the previous report's figures would be added to it. An interactive report only needs the
        // last spread pair forgotten, so that its first pair gets a heading again.
        if (Broadcasting()) {
            m_bFootnote = false;
            m_nStatsRecords = 0;
            m_StatsTotals = StatisticsTotals();
            m_bSecondSection = false;
            m_bStatisticsIncomplete = false;
            for (auto& set : m_szStatsTotalTexts)
                for (auto& type : set)
                    type = {};
            m_dSpreadTypeTotal = 0;
            m_dSpreadGrandTotal = 0;
            m_nSpreadMarketType = 0;
            m_szSpreadTotalTexts = {};
        } else {
            m_szSpreadPair.clear();
        }
        // A report whose trailer did not arrive may have left its files open. They are closed
        // before the same file objects are used for the new report.
        reportFile.close();
        dataFile.close();
        if (!BeginReport(packet)) return 0;
        m_nReportKind = InteractiveReportOf(code) >= 0 ? 1 : 0;
        PruneOldReports(code, s.userType);
        // Report pages are as long as the printer's, when there is one.
        if (StartReportPrinting(-10) && m_nPrintLines > 0) {
            // The printer is opened here only to learn its page length and is closed again at
            // once. With 66 lines on the printer's page, the adjustment of -10 gives report pages
            // of 56 lines.
            m_nLinesPerPage = m_nPrintLines;
            m_PrinterDC.Close();
        } else {
            m_nLinesPerPage = kLinesPerPage;
        }
        if (!OpenReportFile(reportFile, s.reportPath, kCreateWrite)) {
            win::MessageBox(0, QStringLiteral("Report file could not be created !"),
                            QLatin1String(kDispatchCreationError), win::MB_OK);
            return 0;
        }
        zfs::MakeWritable(s.reportPath);
        // The market indices report has no data file, so only the other reports can fail here.
        if (code != ReportCode::kMarketIndices &&
            !OpenReportFile(dataFile, s.dataPath, kCreateWrite)) {
            // The report goes no further: its later packets find the report file closed.
            reportFile.close();
            win::MessageBox(0, QStringLiteral("Data file could not be created !"),
                            QLatin1String(kDispatchCreationError), win::MB_OK);
            return 0;
        }
        return 1;
    }
    case 'D':
        // A 'D' packet ends the first statistics section, unless it has the length in
        // kDispatchCmStatisticsLength or no report is open.
        if (code == ReportCode::kMarketStatistics &&
            header->length != kDispatchCmStatisticsLength && reportFile.isOpen()) {
            WriteStatisticsTotals(packet, 0, m_StatsTotals.typeQuantity, m_StatsTotals.typeValue);
            // Only the sums of the market type start again. The grand sums in the same structure
            // run on through both sections.
            m_StatsTotals.typeQuantity = 0;
            m_StatsTotals.typeValue = 0;
            m_bSecondSection = true;
            StopIfUnwritten(false, code);
        }
        return 1;
    case 'R':
        // No open file means that the report failed to start or was stopped. Its records are
        // dropped, and the result is still 1.
        if (!reportFile.isOpen()) return 1;
        switch (code) {
        case ReportCode::kOpenOrders:
            m_bRecordsSeen[kIntOpenOrders] = true;
            BeginRecordPacket(packet);
            WriteOpenOrderRecords(packet);
            break;
        case ReportCode::kOrderLog:
            m_bRecordsSeen[kIntOrderLog] = true;
            BeginRecordPacket(packet);
            WriteOrderLogRecords(packet);
            break;
        case ReportCode::kTradesDoneToday:
        case ReportCode::kSpreadTradesToday:
            m_bRecordsSeen[InteractiveReportOf(code)] = true;
            BeginRecordPacket(packet);
            WriteTradeRecords(packet);
            break;
        case ReportCode::kSpreadOrderLog:
            m_bRecordsSeen[kIntSpreadOrderLog] = true;
            BeginRecordPacket(packet);
            WriteSpreadOrderLogRecords(packet);
            break;
        case ReportCode::kMarketStatistics:
            if (s.pageLines <= 1) {
                WriteExchangeLine();
                WriteReportHeader();
            }
            WriteStatisticsRecords(packet);
            break;
        case ReportCode::kMarketIndices:
            // At the top of a page the headings have to come before the first record. The same
            // test stands in the other broadcast reports; the interactive ones go through
            // BeginRecordPacket instead.
            if (s.pageLines <= 1) {
                WriteExchangeLine();
                WriteReportHeader();
                // A new index report lists only the sub-sectors it brings.
                if (s.pageNumber == 1 && gLocalDB) gLocalDB->InitializeRptLDB(0);
            }
            WriteIndexSummary(packet);
            WriteLine();
            break;
        // These packets print nothing yet. Their records are stored, and WriteIndexListing reads
        // them back when the trailer of the market indices report arrives.
        case 1837:
        case 1839:
            StoreIndexRecords(packet);
            break;
        case ReportCode::kSpreadMarketStatistics:
            if (s.pageLines <= 1) {
                WriteExchangeLine();
                WriteReportHeader();
            }
            WriteSpreadStatisticsRecords(packet);
            break;
        default:
            break;
        }
        // Decides in FinishReport between closing totals and the line that says there are no
        // records.
        s.recordsWritten = true;
        StopIfUnwritten(false, code);
        return 1;
    case 'T':
        if (!reportFile.isOpen()) return 1;
        FinishReport(packet, market);
        return 1;
    default:
        return 1;
    }
}

// Completes a report in a fixed order: closing lines, a check that everything was written,
// messages to the status window, closing the files, the print question, then printing and storing.
// The files must be closed before the later steps, which read them again by their paths.
void CDerivReportGenerator::FinishReport(QByteArrayView packet, int market) {
    ReportState& s = *m_pCurrent;
    const int code = s.code;
    const int report = InteractiveReportOf(code);
    if (s.recordsWritten) {
        switch (code) {
        case ReportCode::kOpenOrders:
        case ReportCode::kTradesDoneToday:
        case ReportCode::kSpreadTradesToday:
            WriteClosingTotals();
            break;
        case ReportCode::kMarketStatistics:
            WriteStatisticsTotals(packet, 0, m_StatsTotals.typeQuantity, m_StatsTotals.typeValue);
            WriteStatisticsTotals(packet, 1, m_StatsTotals.grandQuantity, m_StatsTotals.grandValue);
            break;
        case ReportCode::kSpreadMarketStatistics:
            WriteSpreadStatisticsTotals(0);
            WriteSpreadStatisticsTotals(1);
            break;
        case ReportCode::kMarketIndices:
            WriteIndexListing();
            break;
        default:
            break;
        }
        // The two currency and summation notes go under every statistics report that had records,
        // and the footnote only if some line was marked. WriteRaw is followed by a manual count,
        // so that pageLines stays right.
        if (code == ReportCode::kMarketStatistics || code == ReportCode::kSpreadMarketStatistics) {
            for (std::uint16_t id : {IDS_RPT_BASE_CURRENCY_NOTE, IDS_RPT_SIMPLE_SUMMATION_NOTE}) {
                WriteRaw(LoadTitle(id, 200) + '\n');
                ++s.pageLines;
            }
            if (m_bFootnote) {
                WriteRaw(LoadTitle(IDS_RPT_NOT_TRADED_FOOTNOTE, 200) + '\n');
                ++s.pageLines;
            }
        }
    } else {
        // Without records no page heading has been written yet, so it is written here; an empty
        // report still has a heading, a message and an end line.
        WriteExchangeLine();
        WriteReportHeader();
        WriteNoRecordsLine(code);
    }
    WriteEndOfReport(code);
    // A report cut short is neither finished, stored nor printed.
    if (StopIfUnwritten(true, code)) return;
    // The window receives the report's number plus one. The last argument is 0 for a report with
    // records and 1, further down, for one without.
    if (s.recordsWritten && report >= 0 && m_bRecordsSeen[report]) {
        if (m_hStatusWnd) win::PostMessage(m_hStatusWnd, Msg::ReportFinished, report + 1, 0);
        m_bTrailerSeen[report] = true;
    }
    // Only an interactive report finishes anything in the download's status dialog.
    if (!s.recordsWritten && report >= 0 && m_hStatusWnd)
        win::PostMessage(m_hStatusWnd, Msg::ReportFinished, report + 1, 1);
    if (market == 1) CurrentReportFile().close();
    CurrentDataFile().close();
    m_nReportKind = report >= 0 ? 1 : 0;
    // Asked before the printing below, which depends on m_bPrintReports, and only for a report
    // that got through the write check.
    AskPrintChoice();

    const QString folder = GetReportFolder(m_nMarket);
    // The byte at 46 marks the final statistics; a trailer too short to have it counts as not
    // final.
    const bool last = packet.size() > 46 && packet[46] == 'F';
    const bool statistics = code == ReportCode::kMarketStatistics;
    const bool spread = code == ReportCode::kSpreadMarketStatistics;
    // Only final statistics are drawn on the printer and kept under the fixed name that
    // SetBroadcastPath records. Every other report, statistics that are not final included, is
    // stored under its own report name.
    if ((statistics || spread) && last) {
        const int position = statistics ? kRptMarketStatistics : kRptSpreadMarketStatistics;
        if (m_bPrintReports) {
            if (!PrintStatistics(packet, s.dataPath, spread))
                win::MessageBox(0, QStringLiteral("MS Report cant be printed"),
                                QLatin1String(kDispatchPrintingError),
                                win::MB_OK | win::MB_ICONERROR);
            // Drawn above: the raw copy of the report file is not printed again.
            m_PendingPaths[position].clear();
            // Calls the base class directly. This class's own ConfirmPrint would ask the print
            // question a second time, after AskPrintChoice has already been through it above.
            CReportGenerator::ConfirmPrint(m_nReportKind);
        }
        const QString target =
            folder + QStringLiteral("TRPT0000.") + QLatin1String(ReportExtension(position));
        ExpandCompressedFile(target, s.reportPath);
        SetBroadcastPath(position, target);
    } else {
        ExpandCompressedFile(folder + QString::fromLatin1(m_szReportName), s.reportPath);
    }
    s.font = QFont();
    UpdateRequestFile();
}

// --- printing questions ---

void CDerivReportGenerator::AskPrintChoice() {
    // The print choice is looked up by user. An interactive report uses the user it was made for,
    // a broadcast report the user logged on in the current market, and "0" stands in when nobody
    // is.
    QString key = QStringLiteral("0");
    if (m_nReportKind == 1) {
        key = QString::number(m_nReportUserId);
    } else {
        // The range is tested before the session is read, as the current market may lie outside
        // the table.
        const int current = gApp.m_nCurrentMarket;
        if (current >= 0 && current < kNumMarkets && gApp.m_Sessions[current].m_bLoggedOn)
            key = QString::number(gApp.m_Sessions[current].m_nUserId);
    }
    ReadPrintChoice(m_nReportKind == 1, key, m_nMarket, m_pPrintOptionDlg);
}

// The kind is stored first because AskPrintChoice reads it to choose the user.
void CDerivReportGenerator::ConfirmPrint(int kind) {
    m_nReportKind = kind;
    AskPrintChoice();
    CReportGenerator::ConfirmPrint(kind);
}

// --- the request file ---

int CDerivReportGenerator::UpdateRequestFile() {
    // The request list numbers its kinds by the report's kind digit.
    const ReportState& s = *m_pCurrent;
    return StoreReportDate(m_RequestImage, m_nReportUserId, s.kindDigit.toInt(), s.reportDate);
}

// --- spread market statistics ---

void CDerivReportGenerator::WriteSpreadStatisticsRecords(QByteArrayView packet) {
    // The count lies at 42 and the records begin at 44, so a shorter packet cannot be read. A
    // count of zero or less is passed over without a message.
    if (packet.size() < 44) return;
    const int count = FromWire(ReadAt<std::int16_t>(packet.data(), 42));
    if (count < 1) return;
    const qsizetype room = (packet.size() - 44) / qsizetype(sizeof(SpreadStatisticsRecord));
    if (count > room) {
        qWarning("Spread statistics packet refused: %d records announced, room for %lld", count,
                 qlonglong(room));
        // Lets the rest of the generator know that records are absent from the statistics, since
        // the refused packet adds neither lines nor totals.
        m_bStatisticsIncomplete = true;
        return;
    }
    ReportState& s = *m_pCurrent;
    for (int i = 0; i < count; ++i) {
        SpreadStatisticsRecord r;
        std::memcpy(&r, packet.data() + 44 + qsizetype(i) * qsizetype(sizeof r), sizeof r);
        // Converted here and stored back into the record. WriteSpreadPair converts the other
        // numbers but must leave this one alone, because a second conversion would swap its bytes
        // back.
        r.marketType = FromWire(r.marketType);
        // A change of market type closes the group: its total is written while m_nSpreadMarketType
        // still holds the old type, its sum is cleared, and a new page starts. Zero means that no
        // record came before, so the first record does not trigger this.
        if (m_nSpreadMarketType != 0 && r.marketType != m_nSpreadMarketType) {
            WriteSpreadStatisticsTotals(0);
            m_dSpreadTypeTotal = 0;
            WriteRaw("\f");
            s.pageLines = 0;
            WriteExchangeLine();
            WriteReportHeader();
        }
        m_nSpreadMarketType = r.marketType;
        s.marketType = r.marketType;
        // A pair takes two lines, which must not be split between pages.
        if (s.pageLines + 2 > m_nLinesPerPage) PageBreak();
        WriteSpreadPair(r);
    }
}

// Writes a pair as two report lines and one data line, then adds its contracts to both sums. It
// expects marketType in local order and everything else as it arrived.
void CDerivReportGenerator::WriteSpreadPair(const SpreadStatisticsRecord& wire) {
    SpreadStatisticsRecord r = wire;
    r.expiry1 = FromWire(r.expiry1);
    r.strike1 = FromWire(r.strike1);
    r.value1 = FromWire(r.value1);
    r.expiry2 = FromWire(r.expiry2);
    r.strike2 = FromWire(r.strike2);
    r.value2 = FromWire(r.value2);
    const std::int32_t differences[] = {FromWire(r.openDifference), FromWire(r.highDifference),
                                        FromWire(r.lowDifference), FromWire(r.lastDifference)};
    const std::int32_t contracts = FromWire(r.contractsTraded);
    QByteArray prices[4];
    for (int k = 0; k < 4; ++k)
        prices[k] = FormatPrice64(differences[k]).trimmed();
    const QByteArray expiry1 = DispatchDate(r.expiry1), expiry2 = DispatchDate(r.expiry2);
    const QByteArray strike1 = DispatchStrike(*this, r.strike1);
    const QByteArray strike2 = DispatchStrike(*this, r.strike2);
    const QByteArray option1 = DispatchOption(FieldText(r.optionType1));
    const QByteArray option2 = DispatchOption(FieldText(r.optionType2));
    const QByteArray quantity = DispatchQuantity(contracts);

    BlankLine();
    // A pair without trades is marked, and the mark makes the footnote necessary in the report and
    // in the printout.
    if (contracts == 0) {
        Put(0, "*");
        m_bFootnote = true;
    }
    Put(1, FieldText(r.instrument1));
    Put(8, FieldText(r.symbol1));
    Put(19, expiry1);
    Put(31, strike1);
    Put(44, option1);
    Put(51, FieldText(r.instrument2));
    Put(58, FieldText(r.symbol2));
    Put(69, expiry2);
    Put(81, strike2);
    Put(94, option2);
    PutRight(101, 112, prices[0]);
    WriteLine();
    BlankLine();
    PutRight(58, 69, prices[1]);
    PutRight(71, 82, prices[2]);
    PutRight(84, 95, prices[3]);
    PutRight(97, 105, quantity);
    WriteLine();

    if (CurrentDataFile().isOpen()) {
        const QByteArray market = GetMarketTypeText(r.marketType);
        // Seventeen fields: two for the market, five for each leg, four prices and the quantity.
        // PrintSpreadLine reads them by position, so their order and number must match there, and
        // no text may contain a comma. An empty strike or option still takes its place.
        QByteArrayList fields;
        // Only the first word is stored, so "NORMAL MARKET" would become "NORMAL", the form
        // DispatchTypeOfWord looks for when the line is printed.
        fields << market.left(market.indexOf(' ') < 0 ? market.size() : market.indexOf(' '))
               << GetMarketTypeShortTag(r.marketType);
        fields << FieldText(r.instrument1).toByteArray() << FieldText(r.symbol1).toByteArray()
               << expiry1 << strike1 << option1;
        fields << FieldText(r.instrument2).toByteArray() << FieldText(r.symbol2).toByteArray()
               << expiry2 << strike2 << option2;
        for (const QByteArray& price : prices)
            fields << price;
        fields << quantity.trimmed();
        WriteReportLine(CurrentDataFile(), fields.join(',') + '\n');
    }
    m_dSpreadTypeTotal += contracts;
    m_dSpreadGrandTotal += contracts;
}

// Kind 0 writes the total of the current market type, kind 1 the grand total; any other kind
// writes nothing.
void CDerivReportGenerator::WriteSpreadStatisticsTotals(int kind) {
    const char* label = nullptr;
    // Slot of the kept line: 0 to 3 for market types 1 to 4, and 4 for the grand total. Types 3
    // and 4 share a label but not a slot. For an unknown type this stays -1, and the line is
    // written without a label and not kept.
    int kept = -1;
    if (kind == 1) {
        label = "GRAND TOTAL QUANTITY  :";
        kept = 4;
    } else if (kind == 0) {
        switch (m_nSpreadMarketType) {
        case 1:
            label = "TOTAL TRADED QTY  (NORMAL MARKET) :";
            break;
        case 2:
            label = "TOTAL TRADED QTY  (ODDLOT MARKET) :";
            break;
        case 3:
        case 4:
            label = "TOTAL TRADED QTY  (AUCTION MARKET)   :";
            break;
        default:
            break;
        }
        if (m_nSpreadMarketType >= 1 && m_nSpreadMarketType <= 4) kept = m_nSpreadMarketType - 1;
    } else {
        return;
    }
    WriteBlankLine();
    BlankLine();
    if (label) Put(0, label);
    PutRight(65, 73, DispatchQuantity(kind == 1 ? m_dSpreadGrandTotal : m_dSpreadTypeTotal));
    // The line is copied before WriteLine sends it out, complete with label and number, because
    // the printout repeats it as it stands.
    if (kept >= 0) m_szSpreadTotalTexts[size_t(kept)] = m_pCurrent->line;
    WriteLine();
}

// --- spread order log ---

void CDerivReportGenerator::WriteSpreadOrderLogRecords(QByteArrayView packet) {
    int count = 0;
    // CheckedRecords supplies both the start of the records and their number; a null result means
    // there is nothing to read from this packet.
    const char* records =
        CheckedRecords(packet, sizeof(SpreadReportRecord), m_pCurrent->code, count);
    if (!records) return;
    ReportState& s = *m_pCurrent;
    const std::int16_t branch = FromWire(ReadAt<std::int16_t>(packet.data(), 42));
    for (int i = 0; i < count; ++i) {
        SpreadReportRecord r;
        std::memcpy(&r, records + qsizetype(i) * qsizetype(sizeof r), sizeof r);
        // A copy of the first leg with its numbers in local order. The original stays as it
        // arrived, so nothing below can convert a value twice; text fields are copied unchanged.
        const ReportOrderRecord leg = [&r] {
            ReportOrderRecord l = r.leg1;
            l.expiry = FromWire(l.expiry);
            l.strike = FromWire(l.strike);
            l.marketType = FromWire(l.marketType);
            l.orderNumber = FromWire(l.orderNumber);
            l.quantity = FromWire(l.quantity);
            l.balanceQuantity = FromWire(l.balanceQuantity);
            l.price = FromWire(l.price);
            l.userId = FromWire(l.userId);
            l.buySell = FromWire(l.buySell);
            return l;
        }();
        const std::int32_t expiry2 = FromWire(r.expiry2);
        const std::int32_t strike2 = FromWire(r.strike2);

        // A new dealer starts a page of its own.
        if (leg.userId != s.userId) {
            s.userId = leg.userId;
            // Forgetting the pair and the market type makes both headings appear again on the new
            // dealer's page, even if that dealer's first order is in the same pair. An empty page
            // is used as it is.
            m_szSpreadPair.clear();
            s.marketType = 0;
            if (s.pageLines > 0) PageBreak();
        }
        const QByteArray expiry1Text = DispatchDate(leg.expiry);
        const QByteArray expiry2Text = DispatchDate(expiry2);
        // Prices here count in steps of 0.0000001, shown with two decimals: 825000000 gives
        // "82.50". A strike of -1 means that the leg has none and leaves the text empty.
        const QByteArray strike1Text =
            leg.strike == -1 ? QByteArray() : DispatchPrintf("%.2f", double(leg.strike) * 1e-7);
        const QByteArray strike2Text =
            strike2 == -1 ? QByteArray() : DispatchPrintf("%.2f", double(strike2) * 1e-7);
        const QByteArray option1 = DispatchOption(FieldText(leg.optionType));
        const QByteArray option2 = DispatchOption(FieldText(r.optionType2));
        // Joins everything that identifies both legs into one text, so a single comparison tells
        // whether the pair has changed. It is kept in a member, and a pair that continues in the
        // next packet does not get a second heading.
        const QByteArray pair =
            FieldText(leg.instrument).toByteArray() + '|' + FieldText(leg.symbol).toByteArray() +
            '|' + expiry1Text + '|' + strike1Text + '|' + option1 + '|' +
            FieldText(r.instrument2).toByteArray() + '|' + FieldText(r.symbol2).toByteArray() +
            '|' + expiry2Text + '|' + strike2Text + '|' + option2;
        const bool newPair = pair != m_szSpreadPair;
        const bool newMarket = leg.marketType != s.marketType;
        PageBreakUnlessFits((newPair ? 3 : 0) + (newMarket ? 1 : 0) + 1);
        if (newPair) {
            WriteBlankLine();
            const QByteArrayView legs[2][5] = {{FieldText(leg.instrument), FieldText(leg.symbol),
                                                expiry1Text, strike1Text, option1},
                                               {FieldText(r.instrument2), FieldText(r.symbol2),
                                                expiry2Text, strike2Text, option2}};
            for (const auto& l : legs) {
                BlankLine();
                Put(0, l[0]);
                Put(7, l[1]);
                Put(18, l[2]);
                PutRight(30, 40, l[3]);
                Put(43, l[4]);
                WriteLine();
            }
            m_szSpreadPair = pair;
        }
        // The market line belongs under each new pair heading, so it is repeated there even when
        // the market type stays the same.
        if (newMarket || newPair) {
            BlankLine();
            Put(0, GetMarketTypeText(leg.marketType));
            WriteLine();
            s.marketType = leg.marketType;
        }
        // Order numbers arrive as floating-point values. They are printed without decimals and
        // right-aligned in 16 places, columns 0 to 15; the data file gets them trimmed.
        const QByteArray orderNumber = DispatchPrintf("%*.*f", 16, 0, leg.orderNumber);
        QByteArray openClose = "NONE";
        if (leg.openClose == 'O' || leg.openClose == 'o') openClose = "OPEN";
        if (leg.openClose == 'C' || leg.openClose == 'c') openClose = "CLOSE";
        QByteArray quantity, balance;
        gHandler.FormatQuantity(leg.quantity, quantity);
        gHandler.FormatQuantity(leg.balanceQuantity, balance);
        const QByteArray price = DispatchPrintf("%.2f", double(leg.price) * 1e-7);
        BlankLine();
        Put(0, orderNumber);
        Put(17, GetBuySellText(leg.buySell));
        Put(19, openClose);
        PutRight(35, 43, quantity);
        PutRight(45, 53, balance);
        PutRight(57, 68, price);
        WriteLine();

        // The data line repeats dealer, market and both legs for each order, so every line can be
        // read without the headings that the report prints only once.
        if (CurrentDataFile().isOpen()) {
            QByteArrayList fields;
            fields << s.tmId << DispatchPrintf("%4d", int(branch))
                   << DispatchPrintf("%4d", int(leg.userId))
                   << GetMarketTypeText(leg.marketType).trimmed() << orderNumber.trimmed()
                   << GetBuySellText(leg.buySell) << FieldText(leg.instrument).toByteArray()
                   << FieldText(leg.symbol).toByteArray() << expiry1Text << strike1Text << option1
                   << FieldText(r.instrument2).toByteArray() << FieldText(r.symbol2).toByteArray()
                   << expiry2Text << strike2Text << option2 << DispatchPrintf("%d", leg.quantity)
                   << DispatchPrintf("%d", leg.balanceQuantity) << price << openClose;
            WriteReportLine(CurrentDataFile(), fields.join(',') + '\n');
        }
    }
}

// --- index packets ---

bool CDerivReportGenerator::StoreIndexRecords(QByteArrayView packet) {
    return StoreIndexSubPacket(packet);
}

// Prints the index composition that StoreIndexRecords collected, so it belongs at the trailer,
// when the packets have come in.
void CDerivReportGenerator::WriteIndexListing() {
    for (const IndexListingLine& line : ReadIndexListing()) {
        PageBreakUnlessFits(1);
        BlankLine();
        for (const auto& [column, text] : line)
            Put(column, text);
        WriteLine();
    }
}

// --- printed statistics ---

int CDerivReportGenerator::StartReportPrinting(int lineAdjustment) {
    // On success the printer stays open, and the caller must either close it or go on to print. On
    // failure m_nPrintLines keeps its former value.
    if (!OpenPrinter()) return 0;
    m_nPrintLines = m_PrinterDC.LinesPerPage() + lineAdjustment;
    return 1;
}

// Does what the base class does and also keeps the font with the current report, where
// FinishReport resets it.
QFont CDerivReportGenerator::MakeFont(int height, const QString& faceName) {
    QFont font = CReportGenerator::MakeFont(height, faceName);
    m_pCurrent->font = font;
    return font;
}

// Puts the print state back to its start. Page 0 means that no header has been drawn yet, which
// PrintNewPage and PrintStatistics both test.
void CDerivReportGenerator::BeginReportPage() {
    m_nPrintLine = 1;
    m_nPrintPage = 0;
    m_nStatsLinesPrinted = 0;
    m_bFirstPrintLine = true;
    m_bLastOfType = false;
    // Named in the header if the data file turns out to have no lines; otherwise the first line
    // replaces it.
    m_szMarketText = "NORMAL ";
    m_szPrintLine = QByteArray(kLineWidth, ' ');
}

int CDerivReportGenerator::PrintMarketStatistics(QByteArrayView packet, const QString& dataPath) {
    return PrintStatistics(packet, dataPath, false);
}

int CDerivReportGenerator::PrintSpreadMarketStatistics(QByteArrayView packet,
                                                       const QString& dataPath) {
    return PrintStatistics(packet, dataPath, true);
}

// Draws the collected line at the current row, moves one row down and blanks the buffer for the
// next line.
void CDerivReportGenerator::PrintBuffer() {
    PrintTextAt(m_PrinterDC.CharWidth(), m_PrinterDC.LineHeight() * m_nPrintLine,
                QString::fromLatin1(m_szPrintLine), m_PrintFont);
    ++m_nPrintLine;
    m_szPrintLine.fill(' ', kLineWidth);
}

// Clears the buffer first, so text that was placed but not yet drawn is lost. Finish a line with
// PrintBuffer before calling this.
void CDerivReportGenerator::PrintBlank(int lines) {
    m_szPrintLine.fill(' ', kLineWidth);
    for (int i = 0; i < lines; ++i)
        PrintBuffer();
}

// The first page is already there when printing starts, so the printer is told to change pages
// only from the second one on. The header always starts at row 1.
void CDerivReportGenerator::PrintNewPage(QByteArrayView packet) {
    if (m_nPrintPage > 0) NextPrintPage();
    m_nPrintLine = 1;
    PrintStatisticsPageHeader(packet);
}

// Draws the whole statistics from the data file and returns 1 only if the printer accepted all of
// it. The lines come first, then the last market type's totals, the grand totals and the footnote.
// Errors before the document starts close the printer, show a message and return 0.
int CDerivReportGenerator::PrintStatistics(QByteArrayView packet, const QString& dataPath,
                                           bool spread) {
    const QLatin1String what(spread ? "Spread MS Report" : "MS Report");
    if (!StartReportPrinting(-7)) {
        win::MessageBox(0, QStringLiteral("Error in Setting Printer Attributes"),
                        QStringLiteral("Printing Error"), win::MB_OK);
        return 0;
    }
    // Courier New as high as the printer's own line.
    m_PrintFont = MakeFont(m_PrinterDC.LineHeight(), QStringLiteral("Courier New"));
    zfs::TextFile data;
    if (data.open(dataPath, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS) {
        m_PrinterDC.Close();
        win::MessageBox(0, QStringLiteral("File for %1 cannot be opened for Printing").arg(what),
                        QLatin1String(kDispatchPrintingError), win::MB_OK);
        return 0;
    }
    if (!m_PrinterDC.StartDocument(QString())) {
        m_PrinterDC.Close();
        win::MessageBox(0, QStringLiteral("Problem in starting the doc for %1").arg(what),
                        QLatin1String(kDispatchPrintingError), win::MB_OK);
        return 0;
    }
    StartPrintout();
    BeginReportPage();
    QByteArray line;
    while (data.readLine(&line)) {
        if (line.endsWith('\n')) line.chop(1);
        line.truncate(152);
        if (line.isEmpty()) continue;
        // A data line takes two rows, and the test allows for the second. With 66 lines less 7 the
        // limit is 59: a line that starts at row 58 uses 58 and 59, and the next one goes to a new
        // page. Before the first header the line printers start the page themselves.
        if (m_nPrintPage > 0 && m_nPrintLine >= m_nPrintLines) PrintNewPage(packet);
        if (spread)
            PrintSpreadLine(line, packet);
        else
            PrintStatisticsLine(line, packet);
    }
    // An empty data file has started no page, so the header is drawn here and the totals do not
    // stand on a bare page.
    if (m_nPrintPage == 0) PrintNewPage(packet);
    // The totals of the last market type, then the grand totals.
    const int lastType = spread ? m_nSpreadMarketType : m_pCurrent->marketType;
    // Keeps the index into the kept totals within range. A type outside 1 to 4, such as when no
    // record set one, falls back to 1.
    const int type = lastType >= 1 && lastType <= 4 ? lastType : 1;
    const int set = m_bSecondSection ? 1 : 0;
    PrintBlank(3);
    for (const QByteArray& text :
         spread ? QByteArrayList{m_szSpreadTotalTexts[size_t(type - 1)]}
                : QByteArrayList{KeptTotalText(set, type, false), KeptTotalText(set, type, true)}) {
        // Pads or cuts the kept text to exactly one line, so the buffer always has the width that
        // the column placement expects.
        m_szPrintLine = text.leftJustified(kLineWidth, ' ', true);
        PrintBuffer();
    }
    PrintBlank(3);
    for (const QByteArray& text :
         spread ? QByteArrayList{m_szSpreadTotalTexts[4]}
                : QByteArrayList{KeptTotalText(set, 5, false), KeptTotalText(set, 5, true)}) {
        m_szPrintLine = text.leftJustified(kLineWidth, ' ', true);
        PrintBuffer();
    }
    if (m_bFootnote) PrintFootnote(packet);
    data.close();
    // A page or the document the printer refused: the report is not printed.
    return EndPrintout() ? 1 : 0;
}

// Counts the page and draws its heading. Starting at row 1, the market statistics heading takes 13
// rows, so data begins at row 14, or 15 on the first page with its additional blank line; the
// spread heading is two rows shorter.
void CDerivReportGenerator::PrintStatisticsPageHeader(QByteArrayView packet) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    // The packet's own code chooses the title and the headings; if its header cannot be read, the
    // current report's code is used.
    const int code = header ? header->transCode : m_pCurrent->code;
    ++m_nPrintPage;
    PrintBlank(1);
    DispatchPut(m_szPrintLine, 25, LoadTitle(IDS_RPT_EXCHANGE_NAME, kLineWidth));
    PrintBuffer();
    DispatchPut(m_szPrintLine, 35, GetReportName(code));
    PrintBuffer();
    DispatchPut(m_szPrintLine, 78, LoadTitle(IDS_RPT_PAGE, 20));
    DispatchPut(m_szPrintLine, 94, QByteArray::number(m_nPrintPage));
    PrintBuffer();
    DispatchPut(m_szPrintLine, 78, LoadTitle(IDS_RPT_REPORT_DATE, 20));
    DispatchPut(m_szPrintLine, 94, DispatchDate(m_pCurrent->reportDate));
    PrintBuffer();
    if (m_nPrintPage == 1) PrintBlank(1);
    DispatchPut(m_szPrintLine, 0, "MARKET :" + m_szMarketText);
    PrintBuffer();
    PrintBlank(1);
    if (code == ReportCode::kSpreadMarketStatistics) {
        for (std::uint16_t id : {IDS_RPT_HEAD_SPREAD_STATISTICS_1, IDS_RPT_HEAD_SPREAD_STATISTICS_2,
                                 IDS_RPT_HEAD_SPREAD_STATISTICS_3}) {
            DispatchPut(m_szPrintLine, 0, LoadTitle(id, kLineWidth));
            PrintBuffer();
        }
    } else {
        static constexpr const char* kHeadings[] = {
            "INSTR   SYMBOL      EXPIRY     STRIKE    OPTION    PREV        OPEN        HIGH       "
            " "
            "LOW         CLOSE",
            "                    DATE       PRICE     TYPE      CLOSE       PRICE       PRICE      "
            " "
            "PRICE       PRICE",
            nullptr,
            "                                                               QTY        VALUE       "
            "OPEN       CHANGE IN",
            "                                                               TRADED    (In Lacs)   "
            "INTEREST    OPEN INTEREST",
        };
        for (const char* heading : kHeadings) {
            // The null entry in the table stands for an empty row between the price and the
            // quantity headings.
            if (heading) DispatchPut(m_szPrintLine, 0, heading);
            PrintBuffer();
        }
    }
    PrintBlank(1);
}

// Draws one data line as two print rows, with prices above and quantity, value and open interest
// below. Fields are taken by position, and a line with fewer than 15 is skipped without being
// counted.
void CDerivReportGenerator::PrintStatisticsLine(const QByteArray& dataLine, QByteArrayView packet) {
    const QByteArrayList f = dataLine.split(',');
    if (f.size() < 15) return;
    const QByteArray market = f[0].leftJustified(7, ' ', true) + ' ';
    // The first line starts the first page; a new market type, or the first line after the
    // last of the first section, a new one.
    if (m_bFirstPrintLine || m_bLastOfType || market.trimmed() != m_szMarketText.trimmed()) {
        m_szMarketText = market;
        m_bLastOfType = false;
        PrintNewPage(packet);
    }
    m_szPrintLine.fill(' ', kLineWidth);
    DispatchPut(m_szPrintLine, 1, f[1]);
    DispatchPut(m_szPrintLine, 8, f[2]);
    DispatchPut(m_szPrintLine, 20, f[3]);
    const QByteArray strike = f[4].trimmed();
    if (strike != "-0.01" && !strike.startsWith('0')) DispatchPut(m_szPrintLine, 33, strike);
    if (f[5] != "XX") DispatchPut(m_szPrintLine, 44, f[5]);
    // Five price columns, each 11 wide and 12 apart: the first spans 51 to 61, the last 99 to 109.
    // They are filled from fields 6 to 10.
    for (int k = 0; k < 5; ++k)
        DispatchPutRight(m_szPrintLine, 51 + 12 * k, 61 + 12 * k, f[6 + k]);
    // The mark is derived again from the texts of high and low. A text that is not a number also
    // counts as 0 here.
    if (f[8].toDouble() == 0 && f[9].toDouble() == 0) DispatchPut(m_szPrintLine, 0, "*");
    PrintBuffer();
    DispatchPutRight(m_szPrintLine, 60, 68, f[11]);
    // Right-aligned to end at column 80 without trimming or cutting, so a ten-character value
    // starts at 71.
    DispatchPut(m_szPrintLine, int(81 - f[12].size()), f[12]);
    DispatchPutRight(m_szPrintLine, 87, 97, f[13]);
    DispatchPutRight(m_szPrintLine, 99, 109, f[14]);
    PrintBuffer();
    m_bFirstPrintLine = false;
    ++m_nStatsLinesPrinted;
    // True once as many lines are printed as the first section has records. The next line then
    // starts a new page even if its market type is the same, which separates the two sections.
    m_bLastOfType = m_nStatsLinesPrinted == m_nStatsRecords;
}

// Draws one pair as two rows from the 17 fields that WriteSpreadPair joined. A shorter line is
// skipped.
void CDerivReportGenerator::PrintSpreadLine(const QByteArray& dataLine, QByteArrayView packet) {
    const QByteArrayList f = dataLine.split(',');
    if (f.size() < 17) return;
    const QByteArray market = f[0].leftJustified(7, ' ', true) + ' ';
    if (m_bFirstPrintLine || market.trimmed() != m_szMarketText.trimmed()) {
        // The section's total before the page of the next market type.
        const int type = DispatchTypeOfWord(m_szMarketText.trimmed());
        // The market text still names the finished group here and gives its kept total. The first
        // line has no group before it, although the text already reads "NORMAL"; the last group's
        // total is printed by PrintStatistics after the loop.
        if (!m_bFirstPrintLine && type > 0) {
            PrintBlank(1);
            m_szPrintLine =
                m_szSpreadTotalTexts[size_t(type - 1)].leftJustified(kLineWidth, ' ', true);
            PrintBuffer();
        }
        m_szMarketText = market;
        PrintNewPage(packet);
    }
    m_szPrintLine.fill(' ', kLineWidth);
    if (f[16].trimmed() == "0") DispatchPut(m_szPrintLine, 0, "*");
    // Start columns of fields 2 to 11, the five texts of each leg. They match the columns
    // WriteSpreadPair uses in the report, so both look alike.
    static constexpr int kColumns[] = {1, 8, 19, 31, 44, 51, 58, 69, 81, 94};
    for (int k = 0; k < 10; ++k) {
        const QByteArray& field = f[2 + k];
        // Positions 3 and 8 are the strikes, 4 and 9 the option types. The values that stand for
        // "none" are left blank.
        if ((k == 3 || k == 8) && field.trimmed() == "-0.01") continue;
        if ((k == 4 || k == 9) && field == "XX") continue;
        DispatchPut(m_szPrintLine, kColumns[k], field);
    }
    DispatchPutRight(m_szPrintLine, 101, 112, f[12]);
    PrintBuffer();
    DispatchPutRight(m_szPrintLine, 58, 69, f[13]);
    DispatchPutRight(m_szPrintLine, 71, 82, f[14]);
    DispatchPutRight(m_szPrintLine, 84, 95, f[15]);
    DispatchPutRight(m_szPrintLine, 97, 105, f[16]);
    PrintBuffer();
    m_bFirstPrintLine = false;
}

void CDerivReportGenerator::PrintFootnote(QByteArrayView packet) {
    // Asks for two free rows, one for the blank line and one for the note, so that they stay
    // together.
    if (m_nPrintLine + 1 >= m_nPrintLines) PrintNewPage(packet);
    PrintBlank(1);
    DispatchPut(m_szPrintLine, 0, LoadTitle(IDS_RPT_NOT_TRADED_FOOTNOTE, kLineWidth));
    PrintBuffer();
}
