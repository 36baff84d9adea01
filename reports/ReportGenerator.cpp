/*
 * Carries reports from the download request to the printer. It builds the request, checks that the
 * records announced in a packet fit in it, turns codes and prices into column texts, and opens,
 * writes and prunes the report files. Finished reports wait in m_PendingPaths until ConfirmPrint
 * reads them back through ReadReportFile and prints or shows them. Two numberings run side by
 * side: a position picks title, extension and pending path, while an interactive report number
 * picks the completeness flags. Interactive and broadcast reports share one generator, so
 * EnterStream must select the right stream before its name and user id are used.
 */
#include "reports/ReportGenerator.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/LzExpand.h"
#include "platform/win/MessageBox.h"
#include "printing/ListReport.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportPackets.h"
#include "reports/ReportRequest.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

struct ReportGeneratorPositionText {
    const char* title;
    const char* extension;
};
// Indexed directly by the kRpt position constants, so the rows must stay in the order of those
// constants.
constexpr ReportGeneratorPositionText kReportGeneratorPositions[kRptPositions] = {
    {"OPEN ORDERS REPORT", "A01"},
    {"ORDER LOG REPORT", "A02"},
    {"TRADES DONE TODAY REPORT", "A03"},
    {"MARKET STATISTICS REPORT", "A04"},
    {"MARKET INDEX REPORT", "A05"},
    {"SPREAD ORDER LOG REPORT", "A06"},
    {"SPREAD TRADES DONE TODAY REPORT", "A07"},
    {"SPRD MARKET STATISTICS REPORT", "A08"},
};

constexpr char kReportGeneratorOverflow[] = "***";
constexpr std::int16_t kReportGeneratorDownloadCode = 1900;
// The sub-code of a request on the report connection.
constexpr std::uint16_t kReportGeneratorDownloadSubCode = 1274;
constexpr char kReportGeneratorFileError[] = "File Error";
constexpr char kReportGeneratorCreationError[] = "File Creation Error : ";
constexpr char kReportGeneratorFileInUse[] = "File in use!";
constexpr char kReportGeneratorReadError[] = "File Open Error for Reading: ";
constexpr char kReportGeneratorReopenReadError[] = "File Open Error for Reading : ";
constexpr char kReportGeneratorExpansionError[] = "File Expansion Error : ";
constexpr char kReportGeneratorStoreError[] = "Error Storing Data.Quitting..";
constexpr int kReportGeneratorNameWidth = 31;
// Report files of one extension kept before the oldest goes, and the names looked at.
constexpr int kReportGeneratorKeptFiles = 7;
// ListReportFiles examines at most this many names, so in a longer list the names beyond them are
// not considered for deletion.
constexpr int kReportGeneratorListedFiles = 26;

// A text that does not fit a three-character column shows as "***".
QByteArray ReportGeneratorFit3(const char* text) {
    const QByteArray result(text);
    return result.size() > 3 ? QByteArray(kReportGeneratorOverflow) : result;
}

// Texts too wide for the column become "***". The capital market gets two decimals up to
// 999999.99. The other branch stops at 214.7483647, the largest 32-bit integer counted in units of
// 0.0000001, so a raw value of 2200000000 (220.0) shows as "***". Only the upper end is checked.
QByteArray ReportGeneratorPriceText(double rupees, int market) {
    if (market == 0) {
        return rupees > 999999.99 ? QByteArray(kReportGeneratorOverflow)
                                  : QByteArray::number(rupees, 'f', 2);
    }
    if (rupees > 214.7483647) return QByteArray(kReportGeneratorOverflow);
    QByteArray format;
    BuildFloatFormat(format, 3, 7, 0);
    return QString::asprintf(format.constData(), rupees).toLatin1();
}

// The date a report file's name begins with ("DDMM..."), in the latest year that does not put
// it after today, as days; none for a name that begins with no such date.
std::optional<qint64> ReportGeneratorNameDateKey(const QString& name,
                                                 const ExchangeTime::Civil& today) {
    if (name.size() < 4) return std::nullopt;
    bool dayOk = false, monthOk = false;
    const int day = name.left(2).toInt(&dayOk);
    const int month = name.mid(2, 2).toInt(&monthOk);
    // toInt also accepts a sign or a leading blank, as in "+5", so the first character of each
    // pair must be a digit as well.
    if (!dayOk || !monthOk || !name[0].isDigit() || !name[2].isDigit() || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return std::nullopt;
    // The name holds no year. With today 5 March 2024, "0503" is taken as 2024 and "3112" as 31
    // December 2023.
    const bool laterThisYear = month > today.month || (month == today.month && day > today.day);
    const int year = laterThisYear ? today.year - 1 : today.year;
    // A day the month doesn't have falls back to its last day: "2902" in a year without a leap day
    // counts as 28 February.
    return ExchangeTime::DaysFromCivil(year, month,
                                       std::min(day, ExchangeTime::DaysInMonth(year, month)));
}

// What follows the end line of an order or trade report is blanked for the printer; a report
// without its end line keeps every byte (a "*" in a line, an overflowed "***", is no end).
void ReportGeneratorBlankAfterEndLine(QByteArray& text, int position) {
    const int code = position == kRptOpenOrders        ? ReportCode::kOpenOrders
                     : position == kRptOrderLog        ? ReportCode::kOrderLog
                     : position == kRptTradesDoneToday ? ReportCode::kTradesDoneToday
                                                       : 0;
    const char* end = ReportEndText(code);
    if (!end) return;
    // Searches from the back, so the last end line decides. The text is trimmed because one of the
    // end texts carries a trailing blank that the file's line need not have.
    const qsizetype at = text.lastIndexOf(QByteArray(end).trimmed());
    if (at < 0) return;
    const qsizetype lineEnd = text.indexOf('\n', at);
    // Overwrites with blanks instead of cutting, so the length stays the same. The end line keeps
    // its own line feed; if it has none, nothing is changed.
    if (lineEnd >= 0) std::fill(text.begin() + lineEnd + 1, text.end(), ' ');
}

// The position of a report code (-1 for other codes).
int ReportGeneratorPositionOf(int code) {
    switch (code) {
    case ReportCode::kOpenOrders:
        return kRptOpenOrders;
    case ReportCode::kOrderLog:
        return kRptOrderLog;
    case ReportCode::kTradesDoneToday:
        return kRptTradesDoneToday;
    // Two statistics codes share one position, so the code can't be recovered from a position.
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
        return kRptMarketStatistics;
    case ReportCode::kMarketIndices:
        return kRptMarketIndices;
    case ReportCode::kSpreadOrderLog:
        return kRptSpreadOrderLog;
    case ReportCode::kSpreadTradesToday:
        return kRptSpreadTradesToday;
    case ReportCode::kSpreadMarketStatistics:
        return kRptSpreadMarketStatistics;
    default:
        return -1;
    }
}

} // namespace

// An unknown position gives an empty text, not null, so the result can go straight into a string.
const char* ReportTitle(int position) {
    return position >= 0 && position < kRptPositions ? kReportGeneratorPositions[position].title
                                                     : "";
}
const char* ReportExtension(int position) {
    return position >= 0 && position < kRptPositions ? kReportGeneratorPositions[position].extension
                                                     : "";
}

// Null means that there is no such text for the code. Spread market statistics is among those
// codes, so the result has to be tested before use.
const char* ReportNoRecordsText(int code) {
    switch (code) {
    case ReportCode::kOpenOrders:
        return "**** NO OPEN ORDER RECORDS FOR THIS REPORT ****";
    case ReportCode::kOrderLog:
        return "****** NO ORDER LOG RECORDS FOR THIS REPORT ******";
    case ReportCode::kTradesDoneToday:
        return "****** NO TRADES DONE TODAY RECORDS FOR THIS REPORT ******";
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
        return "****** NO MARKET STATISTICS RECORDS FOR THIS REPORT ******";
    case ReportCode::kMarketIndices:
        return "****** NO MARKET INDICES  RECORDS FOR THIS REPORT ******";
    case ReportCode::kSpreadOrderLog:
        return "****** NO SPREAD ORDER LOG RECORDS FOR THIS REPORT ******";
    case ReportCode::kSpreadTradesToday:
        return "****** NO SPREAD TRADES DONE TODAY RECORDS FOR THIS REPORT ******";
    default:
        return nullptr;
    }
}

// ReportGeneratorBlankAfterEndLine searches finished files for these texts, so their inner blanks
// matter: a line written with other spacing would not be recognised as the end. Unknown codes give
// null.
const char* ReportEndText(int code) {
    switch (code) {
    case ReportCode::kOpenOrders:
        return "******   END OF OPEN ORDER  REPORT ******";
    case ReportCode::kOrderLog:
        return "******   END OF ORDER LOG REPORT ******";
    case ReportCode::kTradesDoneToday:
        return "******   END OF TRADES DONE TODAY REPORT ****** ";
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
        return "******   END OF MARKET STATISTICS REPORT ******";
    case ReportCode::kMarketIndices:
        return "******   END OF MARKET INDICES  REPORT ******";
    case ReportCode::kSpreadMarketStatistics:
        return "******  END OF SPREAD MARKET STATISTICS REPORT  ******";
    case ReportCode::kSpreadOrderLog:
        return "****** END OF SPREAD ORDER LOG REPORT ******";
    case ReportCode::kSpreadTradesToday:
        return "****** END OF SPREAD TRADES DONE TODAY REPORT ****** ";
    default:
        return nullptr;
    }
}

CReportGenerator::CReportGenerator(std::int16_t market) : m_nMarket(market) {}

// Returns the first record, or null when the header can't be read, no record is announced or the
// records don't fit. The pointer leads into the packet's own bytes and lives no longer than they
// do. count may be set even when null is returned, so test the pointer first. recordSize must be
// above zero.
const char* CReportGenerator::CheckedRecords(QByteArrayView packet, qsizetype recordSize, int code,
                                             int& count) {
    const std::optional<ReportRecordPacket> fixed = ReadMessage<ReportRecordPacket>(packet);
    if (!fixed) return nullptr;
    count = FromWire(fixed->recordCount);
    if (count < 1) return nullptr;
    // Whole records only: 250 bytes behind the header hold two records of 100, so an announced
    // count of 3 is refused.
    const qsizetype room = (packet.size() - qsizetype(sizeof(ReportRecordPacket))) / recordSize;
    if (count > room) {
        qWarning("Report packet %d refused: %d records announced, room for %lld", code, count,
                 qlonglong(room));
        // Records are lost with the refused packet. Marking an interactive report incomplete makes
        // ConfirmPrint ask before printing it.
        const int report = InteractiveReportOf(code);
        if (report >= 0) m_bComplete[size_t(report)] = false;
        return nullptr;
    }
    return packet.data() + sizeof(ReportRecordPacket);
}

// Unlike CheckedRecords, this asks for room for one record only and leaves the completeness flags
// alone. A caller may not walk on to further records on the strength of it.
const char* CReportGenerator::FirstRecord(QByteArrayView packet, qsizetype recordSize) {
    const std::optional<ReportRecordPacket> fixed = ReadMessage<ReportRecordPacket>(packet);
    if (!fixed || FromWire(fixed->recordCount) < 1 ||
        packet.size() < qsizetype(sizeof(ReportRecordPacket)) + recordSize)
        return nullptr;
    return packet.data() + sizeof(ReportRecordPacket);
}

CReportGenerator::~CReportGenerator() = default;

QByteArray CReportGenerator::BuildDownloadRequest(const ReportDownloadRequest& request,
                                                  QByteArrayView localAddress) {
    // Starts zeroed, so no stray stack bytes go out in fields or padding that are not filled
    // below.
    ReportDownloadPacket packet{};
    packet.header.transCode = kReportGeneratorDownloadCode;
    packet.header.length = std::int16_t(sizeof packet);
    packet.userId = ToWire(TextNumber(request.userId.toLatin1()));
    SetPaddedText(packet.password, request.password.toLatin1());
    SetPaddedText(packet.tmId, request.tmId.toLatin1());
    SetPaddedText(packet.localAddress, localAddress);
    // Copies the bytes, so the result outlives the local packet.
    return QByteArray(reinterpret_cast<const char*>(&packet), sizeof packet);
}

int CReportGenerator::RequestReportDownload(const ReportDownloadRequest& request) {
    const int market = request.market;
    // The market indexes both the configuration stores and the link windows below, so it is
    // checked before anything is changed.
    if (market < 0 || market >= kNumMarkets) return 0;
    m_nInteractiveAnswer = -1; // the new download's reports ask again
    const QByteArray address =
        FieldString(gApp.m_ConfigStores[market].m_Profile.LocalAddress).toLatin1();
    const QByteArray packet = BuildDownloadRequest(request, address);
    return gHandler.PostDataMessage(gApp.m_hReportNetworkWnd[market].load(), Msg::SendRequest,
                                    kReportGeneratorDownloadSubCode, packet.constData(),
                                    int(packet.size()));
}

// The -1 for other codes also serves as a test: StreamOf, StopReport and CheckedRecords use it to
// tell interactive reports from broadcast ones.
int CReportGenerator::InteractiveReportOf(int code) {
    switch (code) {
    case ReportCode::kOpenOrders:
        return kIntOpenOrders;
    case ReportCode::kOrderLog:
        return kIntOrderLog;
    case ReportCode::kTradesDoneToday:
        return kIntTradesDoneToday;
    case ReportCode::kSpreadOrderLog:
        return kIntSpreadOrderLog;
    case ReportCode::kSpreadTradesToday:
        return kIntSpreadTradesToday;
    default:
        return -1;
    }
}

int CReportGenerator::OpenPrinter(const QString& outputPath) {
    return m_PrinterDC.Open(outputPath);
}

QFont CReportGenerator::MakeDefaultFont() const {
    // Fixed pitch of the modern family, normal weight; the derivatives market's is 10 high.
    QFont font;
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (m_nMarket == 1) font.setPixelSize(10);
    return font;
}

QFont CReportGenerator::MakeFont(int height, const QString& faceName) {
    QFont font = MakeDefaultFont();
    // A height of zero or less keeps the default size, which is 10 pixels in the derivatives
    // market.
    if (height > 0) font.setPixelSize(height);
    font.setFamily(faceName);
    return font;
}

void CReportGenerator::PrintTextAt(int x, int y, const QString& text, const QFont& font) {
    m_PrinterDC.DrawText(x, y, text, font);
}

// An index outside the array reads as 0, and SetDownloadFlag ignores it, so callers need no check
// of their own.
int CReportGenerator::GetDownloadFlag(int index) const {
    return index >= 0 && index < int(m_nDownloadFlags.size()) ? m_nDownloadFlags[index] : 0;
}

void CReportGenerator::SetDownloadFlag(int index, int value) {
    if (index >= 0 && index < int(m_nDownloadFlags.size())) m_nDownloadFlags[index] = value;
}

QByteArray CReportGenerator::GetMarketTypeText(int type) const {
    switch (type) {
    case 1:
        return "NORMAL MARKET";
    case 2:
        return "ODDLOT MARKET";
    case 3:
        // Type 3 is the only one whose name depends on the market.
        return m_nMarket == 0 ? "RETDEBT MARKET" : "SPOT MARKET";
    case 4:
        return "AUCTION MARKET";
    default:
        return QByteArray();
    }
}

// Anything but 1 counts as a sale, 0 included.
QByteArray CReportGenerator::GetBuySellText(int side) {
    return side == 1 ? "B" : "S";
}

QByteArray CReportGenerator::FormatPrice(std::int32_t value) const {
    return FormatPrice64(value);
}

// Raw prices are hundredths in the capital market and units of 0.0000001 in the derivatives
// market: 12345 gives 123.45 in the first, 825000000 stands for 82.5 in the second. Other markets
// give an empty text.
QByteArray CReportGenerator::FormatPrice64(std::int64_t value) const {
    if (m_nMarket == 0) return ReportGeneratorPriceText(double(value) / 100.0, 0);
    if (m_nMarket == 1) return ReportGeneratorPriceText(double(value) * 1e-7, 1);
    return QByteArray();
}

QByteArray CReportGenerator::GetProCliText(int type) {
    return ReportGeneratorFit3(type == 1 ? "CLI" : type == 2 ? "PRO" : "");
}

// An activity without a text of its own leaves the column empty.
QByteArray CReportGenerator::GetOrderActivityText(int type) {
    return type == 3 ? "OCXL" : type == 4 ? "OMOD" : type == 8 ? "SYS CXL" : QByteArray();
}

QByteArray CReportGenerator::GetTradeActivityText(int type) {
    return type == 5 ? "TMOD" : type == 6 ? "TCXL" : QByteArray();
}

QByteArray CReportGenerator::GetMarketTypeTag(int type, int market) {
    switch (type) {
    case 1:
        return "NORMAL_MARKET";
    case 2:
        return "OL";
    case 3:
        return market == 0 ? "RETDEBT MARKET" : "SPOT MARKET";
    case 4:
        return "AU";
    default:
        return QByteArray();
    }
}

QByteArray CReportGenerator::GetMarketTypeShortTag(int type) {
    // The normal market takes its one-letter code: its long tag does not fit the column.
    return ReportGeneratorFit3(type == 1   ? "N"
                               : type == 2 ? "OL"
                               : type == 3 ? "RD"
                               : type == 4 ? "AU"
                                           : "");
}

// Leaves one trailing blank if there were any, and never shortens below two characters. "ABC" with
// three blanks becomes "ABC" with one; five blanks alone become two; "ABC" without blanks stays as
// it is.
void CReportGenerator::SqueezeTrailingBlanks(QByteArray& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text.truncate(std::min(text.size(), std::max<qsizetype>(end + 1, 2)));
}

// A negative length counts as 0 and gives an empty title.
QByteArray CReportGenerator::LoadTitle(std::uint16_t stringId, int length) {
    return StringTable::Load(stringId).left(std::max(0, length));
}

// Returns 1 once the file is open and 0 otherwise. A failed open is reported to the user here, so
// callers need no message of their own; an unknown mode or folders that can't be made return 0
// without a message from this method.
int CReportGenerator::OpenWithMessages(zfs::TextFile& file, const QString& path, int mode,
                                       bool reopen) {
    zfs::TextFile::Mode fileMode;
    switch (mode) {
    case kCreate:
    case kCreateAlso:
    case kCreateWrite:
        // The folders must exist before the file can be created in them. Reading and updating
        // expect them to be there already.
        if (!CreateReportFolders(path)) return 0;
        fileMode = zfs::TextFile::Mode::Write;
        // On a reopen the same object may still hold the file from its earlier use, so it is
        // closed first.
        if (mode == kCreateWrite && reopen) file.close();
        break;
    case kRead:
        fileMode = zfs::TextFile::Mode::Read;
        break;
    case kWrite:
        fileMode = zfs::TextFile::Mode::Update;
        break;
    default:
        return 0;
    }
    const int result = file.open(path, fileMode);
    if (result == zfs::ERROR_SUCCESS) return 1;
    // Reading has its own wording, with a slightly different one for a reopen. All other modes
    // report a creation error, kWrite too, and only kCreateWrite explains a sharing violation in
    // words instead of its number.
    QString text;
    if (mode == kRead)
        text = QLatin1String(reopen ? kReportGeneratorReopenReadError : kReportGeneratorReadError) +
               QString::number(result);
    else if (mode == kCreateWrite && result == zfs::ERROR_SHARING_VIOLATION)
        text =
            QLatin1String(kReportGeneratorCreationError) + QLatin1String(kReportGeneratorFileInUse);
    else
        text = QLatin1String(kReportGeneratorCreationError) + QString::number(result);
    win::MessageBox(0, text, QLatin1String(kReportGeneratorFileError), win::MB_OK);
    return 0;
}

int CReportGenerator::OpenReportFile(zfs::TextFile& file, const QString& path, int mode) {
    return OpenWithMessages(file, path, mode, false);
}

int CReportGenerator::ReopenReportFile(zfs::TextFile& file, const QString& path, int mode) {
    return OpenWithMessages(file, path, mode, true);
}

QString CReportGenerator::StoreErrorText() {
    return QLatin1String(kReportGeneratorStoreError);
}

void CReportGenerator::ShowStoreError() {
    win::MessageBox(0, StoreErrorText(), QString(), win::MB_OK);
}

// Gives a report up. An interactive one is marked incomplete and the stop is remembered. Clearing
// the pending path keeps ConfirmPrint from printing a file that was only partly written.
void CReportGenerator::StopReport(int code) {
    const int report = InteractiveReportOf(code);
    if (report >= 0) {
        m_bComplete[size_t(report)] = false;
        m_bInteractiveStopped = true;
    }
    if (const int position = ReportGeneratorPositionOf(code); position >= 0)
        m_PendingPaths[size_t(position)].clear();
    qWarning("Report %d stopped: its files cannot be written", code);
    ShowStoreError();
}

// Returns true when a write has failed and the report was therefore stopped; the caller must then
// write no more of it. With no report file open there is nothing to judge and the answer is false.
bool CReportGenerator::StopIfUnwritten(bool flush, int code) {
    zfs::TextFile& report = CurrentReportFile();
    if (!report.isOpen()) return false;
    // Only the files this report opened speak for it: a closed one may still carry the failure
    // of an earlier report.
    zfs::TextFile* const files[] = {&report, &CurrentDataFile(),
                                    Broadcasting() ? nullptr : &m_ThirdFile};
    bool failed = false;
    for (zfs::TextFile* file : files) {
        if (!file || !file->isOpen()) continue;
        // Buffered text may fail only when it reaches the disk, so a caller that wants a final
        // verdict flushes before the flag is read.
        if (flush) file->flush();
        failed = failed || file->writeFailed();
    }
    if (!failed) return false;
    // The files are closed before StopReport, whose message box waits for the user; they would
    // stay open for as long as it is up.
    for (zfs::TextFile* file : files)
        if (file) file->close();
    StopReport(code);
    return true;
}

CReportGenerator::ReportStream CReportGenerator::StreamOf(int code) {
    return InteractiveReportOf(code) >= 0 ? ReportStream::kInteractive : ReportStream::kBroadcast;
}

// Swaps the current report name and user id with the parked pair when the stream changes, so
// packets of both kinds can alternate without mixing their headings. Entering the same stream
// again must not swap, or it would bring back the other stream's pair. StreamEntered runs in both
// cases.
void CReportGenerator::EnterStream(ReportStream stream) {
    if (stream != m_Stream) {
        std::swap(m_szReportName, m_szOtherReportName);
        std::swap(m_nReportUserId, m_nOtherReportUserId);
        m_Stream = stream;
    }
    StreamEntered();
}

// Starts the count of page failures afresh. NextPrintPage can only set m_bPageRefused, so one
// refused page makes EndPrintout report failure even if later pages work.
void CReportGenerator::StartPrintout() {
    m_bPageRefused = !m_PrinterDC.StartPage();
}

void CReportGenerator::NextPrintPage() {
    // If the old page can't be ended, no new one is started.
    if (!(m_PrinterDC.EndPage() && m_PrinterDC.StartPage())) m_bPageRefused = true;
}

bool CReportGenerator::EndPrintout() {
    // Each result is kept in a variable of its own, so the document is ended and the printer
    // closed even when the last page failed; one joined condition would skip those calls.
    const bool pageEnded = m_PrinterDC.EndPage();
    const bool documentEnded = m_PrinterDC.EndDocument();
    m_PrinterDC.Close();
    return pageEnded && documentEnded && !m_bPageRefused;
}

// Returns 0 for a closed file as well as for a failed write.
int CReportGenerator::WriteReportLine(zfs::TextFile& file, QByteArrayView text) {
    if (!file.isOpen()) return 0;
    return file.write(text.toByteArray()) ? 1 : 0;
}

// Makes the copies a report needs and returns the text for the printer, or nothing when a copy or
// the read fails. It works from a temporary print copy, so the changes to the text below never
// touch the report file itself.
std::optional<QByteArray> CReportGenerator::ReadReportFile(const QString& path, int position) {
    if (position < 0 || position >= kRptPositions) return std::nullopt;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    // The print copy sits beside the report under a numbered extension: position 2 gives ".pr3".
    const QString printFile =
        path.left(dot) + QStringLiteral(".pr") + QString::number(position + 1);

    // This market's interactive reports keep a stored copy under their stored name: "Trpt" over
    // the date that starts the name, then the five-digit user id and the position's extension.
    // The capital market's generator stores its copies itself, under its request list's names,
    // as the report files' own bytes: its report file is printed as it is.
    const bool interactive =
        position == kRptOpenOrders || position == kRptOrderLog || position == kRptTradesDoneToday;
    if (m_nMarket == 1 &&
        (interactive || position == kRptSpreadOrderLog || position == kRptSpreadTradesToday)) {
        // Nine characters stand before the dot, four of date and five of user id. For trades done
        // today "050312345.xyz" is stored as "Trpt12345.A03". A shorter path gets no stored copy,
        // but is still read.
        const qsizetype at = dot - 9;
        if (at >= 0) {
            QString storedCopy = path;
            storedCopy.replace(at, 4, QStringLiteral("Trpt"));
            storedCopy = storedCopy.left(dot + 1) + QLatin1String(ReportExtension(position));
            if (ExpandCompressedFile(storedCopy, path) < 0) return std::nullopt;
        }
    }
    if (ExpandCompressedFile(printFile, path) < 0) return std::nullopt;

    // The print copy is only read: it goes once read.
    QByteArray text;
    // Stays -1 when the print copy can't be opened, which tells that failure from an empty file,
    // whose text is empty but valid.
    qint64 read = -1;
    zfs::TextFile file;
    if (OpenReportFile(file, printFile, kRead)) {
        text.resize(file.size());
        read = file.readRaw(text.data(), text.size());
        file.close();
    }
    // Done before the error check, so a failed read leaves no print copy behind.
    zfs::DeleteFile(printFile);
    if (read < 0) return std::nullopt;
    // Cuts the buffer to the bytes really read, which may be fewer than the size asked for.
    text.truncate(read);

    if (m_nMarket == 1 && position != kRptMarketStatistics &&
        position != kRptSpreadMarketStatistics) {
        // Makes line ends CR LF by overwriting the byte after each CR, so the length stays the
        // same: "AB", CR, blank, "CD" becomes "AB", CR, LF, "CD". A CR as the last byte is left
        // alone.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r') text[i + 1] = '\n';
    } else if (m_nMarket == 0 && position != kRptMarketStatistics &&
               position != kRptMarketIndices) {
        // The mirror image for the capital market: here the LF is trusted and the byte before it
        // becomes CR, so a line gives up its last character for it.
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == '\n') text[i - 1] = '\r';
        ReportGeneratorBlankAfterEndLine(text, position);
    }
    return text;
}

// Returns 1 only if the printer took the report; 0 covers printing switched off, a failed read and
// a refused job.
int CReportGenerator::PrintReportFile(const QString& path, int position) {
    if (!m_bPrintReports) {
        // Not printed: the copies are made all the same.
        ReadReportFile(path, position);
        return 0;
    }
    const std::optional<QByteArray> text = ReadReportFile(path, position);
    return text ? PrintReportText(*text, position) : 0;
}

int CReportGenerator::PrintReportText(const QByteArray& text, int position) {
    if (CPrinterDC::RawPrintBuffer({QString::fromLatin1(ReportTitle(position))}, 1, text)) return 1;
    // The printer refused the report: it is not printed, and the user hears of it.
    gHandler.ShowMessage(0, IDS_CANNOT_START_PRINT_JOB, win::MB_OK | win::MB_ICONWARNING, 0,
                         nullptr);
    return 0;
}

// Shows all reports of a download as one list. The text is split at line feeds, carriage returns
// and form feeds are dropped since they mean nothing in a list, and blank lines at the end are
// removed.
void CReportGenerator::ShowDownloadedReports(const QStringList& titles, const QByteArray& text) {
    QStringList body;
    for (QByteArray line : text.split('\n')) {
        line.replace('\r', QByteArray()).replace('\f', QByteArray());
        body << QString::fromLatin1(line);
    }
    while (!body.isEmpty() && body.last().trimmed().isEmpty())
        body.removeLast();
    // No column header: each report brings its own headings.
    if (ListReport::FillPrintView(titles.join(QStringLiteral(", ")), QString(),
                                  QStringList{QString()} + body))
        ListReport::SendPrintCommand(false);
}

// Keeps the path that ConfirmPrint(0) later prints from. Interactive positions are ignored, as
// their paths come from m_PendingPaths.
void CReportGenerator::SetBroadcastPath(int position, const QString& path) {
    if (position == kRptMarketStatistics)
        m_strStatisticsPath = path;
    else if (position == kRptMarketIndices)
        m_strIndicesPath = path;
    else if (position == kRptSpreadMarketStatistics)
        m_strSpreadStatisticsPath = path;
}

// Kind 0 prints the waiting broadcast reports; any other kind handles the interactive ones, which
// may ask the user and are then shown together.
void CReportGenerator::ConfirmPrint(int kind) {
    if (kind == 0) {
        for (int position = kRptMarketStatistics; position < kRptPositions; ++position) {
            // These two interactive reports lie among the broadcast positions and must keep their
            // pending paths for the other branch.
            if (position == kRptSpreadOrderLog || position == kRptSpreadTradesToday) continue;
            // For broadcast reports the pending path only says that one is waiting; the file
            // printed is the one set by SetBroadcastPath.
            if (m_PendingPaths[position].isEmpty()) continue;
            if (position == kRptMarketStatistics)
                PrintReportFile(m_strStatisticsPath, position);
            else if (position == kRptMarketIndices && m_nMarket == 0)
                PrintReportFile(m_strIndicesPath, position);
            else if (position == kRptSpreadMarketStatistics)
                PrintReportFile(m_strSpreadStatisticsPath, position);
            // Cleared whatever the outcome, so a failed print is not tried again by the next call.
            m_PendingPaths[position].clear();
        }
        return;
    }
    struct Interactive {
        int position;
        int report;
        const char* notComplete;
        const char* support;
    };
    static constexpr char kSupportShort[] = "\n            -- Contact Support";
    static constexpr char kSupportLong[] = "\n                   -- Contact Support";
    // The order of printing, of the questions and of the reports in the list view. The spread
    // reports come last and are passed over outside the derivatives market.
    static constexpr Interactive kOrder[] = {
        {kRptTradesDoneToday, kIntTradesDoneToday, "\n Trades Done Today Report Not Complete",
         kSupportLong},
        {kRptOrderLog, kIntOrderLog, "\n Order Log Report Not Complete", kSupportShort},
        {kRptOpenOrders, kIntOpenOrders, "\n Open Order Report Not Complete", kSupportShort},
        {kRptSpreadTradesToday, kIntSpreadTradesToday,
         "\n Spread Trades Done Today Report Not Complete", kSupportLong},
        {kRptSpreadOrderLog, kIntSpreadOrderLog, "\n Spread Order Log Report Not Complete",
         kSupportShort},
    };
    QStringList shownTitles;
    QByteArray shown;
    for (const Interactive& entry : kOrder) {
        if (m_nMarket != 1 && entry.position > kRptTradesDoneToday) continue;
        // A reference, so the clear() at the end of the round empties the member itself. A report
        // passed over for lack of records or trailer keeps its path.
        QString& pending = m_PendingPaths[entry.position];
        if (pending.isEmpty() || !m_bRecordsSeen[entry.report] || !m_bTrailerSeen[entry.report])
            continue;
        bool print = m_bComplete[entry.report];
        if (!print) {
            // Records were refused or writing broke off, so the user decides. Answering No only
            // keeps the report from the printer; it still appears in the list view.
            const QString question = QLatin1String(entry.notComplete) +
                                     QLatin1String(entry.support) +
                                     QLatin1String("\n\n\n Continue Printing Anyway ?");
            print = win::MessageBox(0, question, QStringLiteral("Report Status"),
                                    win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
        }
        // Read whether it is printed or not: the download's reports are shown at its end.
        if (const std::optional<QByteArray> text = ReadReportFile(pending, entry.position)) {
            if (print && m_bPrintReports) PrintReportText(*text, entry.position);
            shownTitles << QString::fromLatin1(ReportTitle(entry.position));
            shown += *text;
            // Keeps the first line of the next report from running on from the last line of this
            // one.
            if (!shown.endsWith('\n')) shown += '\n';
        }
        pending.clear();
        m_bRecordsSeen[entry.report] = false;
    }
    if (!shownTitles.isEmpty()) ShowDownloadedReports(shownTitles, shown);
}

// Swaps what follows the last dot: a path ending in "x.tmp" becomes "x.NLD" for the order log.
// Other codes, or a path without a dot, leave it unchanged.
void CReportGenerator::SetExtensionByCode(QString& path, int code) {
    const char* extension = code == ReportCode::kOpenOrders        ? "NOD"
                            : code == ReportCode::kOrderLog        ? "NLD"
                            : code == ReportCode::kTradesDoneToday ? "NTT"
                                                                   : nullptr;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (!extension || dot < 0) return;
    path = path.left(dot + 1) + QLatin1String(extension);
}

// Takes the target first, whereas LzExpandOrCopy takes the source first. A negative result is an
// error, already shown to the user here, so callers only need to give up.
std::int64_t CReportGenerator::ExpandCompressedFile(const QString& target, const QString& source) {
    const std::int64_t result = zfs::LzExpandOrCopy(source, target);
    if (result < 0) {
        win::MessageBox(0, QLatin1String(kReportGeneratorExpansionError) + QString::number(result),
                        QLatin1String(kReportGeneratorFileError), win::MB_OK);
    }
    return result;
}

// Spread order log and spread trades have a name in the derivatives market only; elsewhere they
// give an empty text, as unknown codes do.
QByteArray CReportGenerator::GetReportName(int code) const {
    const char* name = nullptr;
    switch (code) {
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
        name = "MARKET STATISTICS REPORT";
        break;
    case ReportCode::kOpenOrders:
        name = "OPEN ORDERS REPORT";
        break;
    case ReportCode::kOrderLog:
        name = "ORDER LOG REPORT";
        break;
    case ReportCode::kTradesDoneToday:
        name = "TRADES DONE TODAY REPORT";
        break;
    case ReportCode::kMarketIndices:
        name = "MARKET INDICES REPORT";
        break;
    case ReportCode::kSpreadMarketStatistics:
        name = "SPREAD MARKET STATISTICS REPORT";
        break;
    case ReportCode::kSpreadOrderLog:
        if (m_nMarket == 1) name = "SPREAD ORDER LOG REPORT";
        break;
    case ReportCode::kSpreadTradesToday:
        if (m_nMarket == 1) name = "SPREAD TRADES TODAY REPORT";
        break;
    default:
        break;
    }
    if (!name) return QByteArray();
    // Pads on the right to 31 characters: "ORDER LOG REPORT" gets 15 blanks. The longest name,
    // that of the spread market statistics, fills the width exactly.
    return QString::asprintf("%-*s", kReportGeneratorNameWidth, name).toLatin1();
}

// Thins out old files of the report's kind, for each of its two extensions. Broadcast reports are
// pruned for whatever user type; interactive ones only for types 4 and 5, so for type 0 nothing is
// deleted.
void CReportGenerator::PruneOldReports(int code, int userType) {
    struct Extensions {
        int code;
        const char* corporate[2];
        const char* branch[2];
        const char* any[2];
    };
    static constexpr Extensions kTable[] = {
        {ReportCode::kOpenOrders, {"COO", "COD"}, {"BOO", "BOD"}, {}},
        {ReportCode::kOrderLog, {"COL", "CLD"}, {"BOL", "BLD"}, {}},
        {ReportCode::kTradesDoneToday, {"CTD", "CTT"}, {"BTD", "BTT"}, {}},
        {ReportCode::kSpreadOrderLog, {"CSPL", "CSLD"}, {"BSPL", "BSLD"}, {}},
        {ReportCode::kSpreadTradesToday, {"CSPT", "CSTT"}, {"BSPT", "BSTT"}, {}},
        {ReportCode::kMarketStatisticsCm, {}, {}, {"MS", "MD"}},
        {ReportCode::kMarketStatistics, {}, {}, {"MS", "MD"}},
        {ReportCode::kMarketIndices, {}, {}, {"IN", "ID"}},
        {ReportCode::kSpreadMarketStatistics, {}, {}, {"SMS", "SMD"}},
    };
    const bool spread =
        code == ReportCode::kSpreadOrderLog || code == ReportCode::kSpreadTradesToday;
    if (spread && m_nMarket != 1) return;
    // The broadcast reports' names carry the user type's letter before their kind, as the
    // interactive ones do: "DMS" for a dealer's market statistics.
    const QString letter = QLatin1String(userType == 0   ? "D"
                                         : userType == 4 ? "C"
                                         : userType == 5 ? "B"
                                                         : "");
    for (const Extensions& row : kTable) {
        if (row.code != code) continue;
        // Filled only in the broadcast rows. There the letter goes in front: type 4 with "IN" and
        // "ID" gives "CIN" and "CID". Interactive rows already hold the complete extension.
        if (row.any[0]) {
            for (const char* extension : row.any)
                ListReportFiles(letter + QLatin1String(extension));
            return;
        }
        const char* const* extensions = userType == 4   ? row.corporate
                                        : userType == 5 ? row.branch
                                                        : nullptr;
        if (!extensions) return;
        for (int i = 0; i < 2; ++i)
            ListReportFiles(QLatin1String(extensions[i]));
    }
}

// Does more than list: with over seven files of the extension it deletes the oldest. One call
// removes one file at most, so nine become eight and a further call is needed to reach seven.
void CReportGenerator::ListReportFiles(const QString& extension) {
    const QString folder = GetReportFolder(m_nMarket);
    if (folder.isEmpty()) return;
    QStringList names = zfs::ListFolder(folder + QStringLiteral("*.") + extension);
    if (names.size() > kReportGeneratorListedFiles)
        names = names.mid(0, kReportGeneratorListedFiles);
    if (names.size() <= kReportGeneratorKeptFiles) return;
    const ExchangeTime::Civil today = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    qint64 oldestKey = std::numeric_limits<qint64>::max();
    qsizetype oldest = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<qint64> key = ReportGeneratorNameDateKey(names[i], today);
        // Names without a date count towards the limit but are never chosen. Of several files with
        // the same date the first listed goes.
        if (key && *key < oldestKey) {
            oldestKey = *key;
            oldest = i;
        }
    }
    if (oldest >= 0) zfs::DeleteFile(folder + names[oldest]);
}

QString CReportGenerator::GetReportFolder(int market) const {
    return ReportFolder(market);
}

// A width of 5 gives "%05d"; the doubled percent sign yields the one the finished format starts
// with.
QByteArray CReportGenerator::MakeZeroPadFormat(int width) {
    return QString::asprintf("%%0%dd", width).toLatin1();
}

// Settles m_bPrintReports from the first source that answers: the answer already given for this
// download, then the user's stored settings, then the dialog. The dialog belongs to the caller and
// is created only when it is first needed.
void CReportGenerator::ReadPrintChoice(bool interactive, const QString& key, int settingsMarket,
                                       std::unique_ptr<CReportPrintOptionDlg>& dialog) {
    // A download asks once: its other reports, and the print of the pending ones at its end,
    // take the answer given.
    if (interactive && m_nInteractiveAnswer >= 0) {
        m_bPrintReports = m_nInteractiveAnswer != 0;
        return;
    }
    CConfigStore& store = gApp.m_ConfigStores[settingsMarket];
    if (store.LoadUserSettings(key, settingsMarket)) {
        const UserSettingsBlock& block = store.m_UserSettings;
        m_bPrintReports = (interactive ? block.IntRptPrint : block.BstRptPrint) != 0;
        return;
    }
    if (!dialog) dialog = std::make_unique<CReportPrintOptionDlg>();
    dialog->SetQuestion(interactive ? QStringLiteral("Do you want to print Interactive Reports ?")
                                    : QStringLiteral("Do you want to print Broadcast Reports ?"));
    dialog->exec();
    // Closing the box leaves the result as it was: 0 from a new dialog, which means no printing,
    // or the previous answer from a reused one.
    const CReportPrintOptionDlg::Result& result = dialog->GetResult();
    m_bPrintReports = result.answer != 0;
    // Only an answer from the dialog is remembered; stored settings are read again for the next
    // report. RequestReportDownload resets it to -1.
    if (interactive) m_nInteractiveAnswer = m_bPrintReports ? 1 : 0;
    m_bSaveChoice = result.saveChoice != 0;
    (interactive ? store.m_UserSettings.IntRptPrint : store.m_UserSettings.BstRptPrint) =
        result.answer;
    // The answer always goes into the settings in memory, but reaches the disk only when Save was
    // ticked.
    if (m_bSaveChoice) store.SaveUserSettings(key, settingsMarket);
}

// Records the date of a generated report in the user's request list on disk and returns 1 once the
// list is written. image is replaced by what the file holds, or emptied if there is no file yet.
int CReportGenerator::StoreReportDate(CReportRequest& image, std::int32_t userId, int number,
                                      std::int32_t reportDate) {
    const QString folder = GetReportFolder(m_nMarket);
    if (folder.isEmpty()) return 0;
    // User 123 gives "TRPT00123.RRQ"; a negative id is treated as 0.
    const QString path = folder + QString::asprintf("TRPT%0*d.RRQ", 5, int(std::max(0, userId)));
    QByteArray bytes;
    // Readable means both that the bytes were read and that TakeImage accepted them as a list.
    const bool readable =
        zfs::ReadWholeFile(path, image.Image().size(), &bytes) == zfs::ERROR_SUCCESS &&
        image.TakeImage(bytes);
    if (!readable) {
        // Tells a damaged file from an absent one: only when none exists may a fresh list be
        // written, since that would wipe the entries of an existing file.
        if (zfs::FindFile(path) == zfs::ERROR_SUCCESS) {
            // A damaged request file stays for whoever looks into it.
            qWarning("Report request file %s left as it is: not a whole request list",
                     qPrintable(path));
            return 0;
        }
        image.ResetEntries();
        image.SetGenerated(number, reportDate);
        if (!CreateReportFolders(path)) return 0;
        return zfs::WriteWholeFile(path, image.Image()) == zfs::ERROR_SUCCESS ? 1 : 0;
    }
    image.SetGenerated(number, reportDate);
    // Replaced whole: a failure leaves the old file as it was.
    return zfs::WriteWholeFile(path, image.Image()) == zfs::ERROR_SUCCESS ? 1 : 0;
}
