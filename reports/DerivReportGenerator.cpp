/*
 * Turns report packets into fixed-width printed pages and, when a data file is open,
 * comma-separated data lines. A header packet resets the current ReportState and sets the file
 * paths. BeginRecordPacket must then run before a packet's order or trade writer, because it takes
 * the first branch and dealer and prints the page heading. For each record the writers close
 * groups that ended, add totals, print the lines, write the data line and keep the record's group
 * for the next comparison. Printed text is built in the state's one line buffer, and pageLines
 * decides when a page breaks. WriteClosingTotals prints the totals still open after the last
 * record.
 */
#include "reports/DerivReportGenerator.h"

#include "reports/ReportDialogs.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

namespace {

// What the header's transaction code makes of a report's names.
struct DerivReportNames {
    int code;
    // Becomes the extension of m_szReportName.
    const char* storedSuffix;
    const char* kindDigit;
    // Follows the user type letter in the extension of the printed report's path.
    const char* reportSuffix;
    // Takes the same place in the data file's path; when it is empty, that path ends with the user
    // type letter.
    const char* dataSuffix;
    // Index into m_PendingPaths where TakeHeader stores the report path, so two rows must not
    // share a position.
    int position;
};
// TakeHeader looks rows up by code, so their order does not matter. The kind digit does not follow
// the stored suffix: A05 has 7 while A06 has 5.
constexpr DerivReportNames kDerivReportNames[] = {
    {ReportCode::kOpenOrders, "A01", "1", "OO", "OD", kRptOpenOrders},
    {ReportCode::kOrderLog, "A02", "2", "OL", "LD", kRptOrderLog},
    {ReportCode::kTradesDoneToday, "A03", "3", "TD", "TT", kRptTradesDoneToday},
    {ReportCode::kMarketStatistics, "A04", "4", "MS", "MD", kRptMarketStatistics},
    {ReportCode::kMarketIndices, "A05", "7", "IN", "", kRptMarketIndices},
    {ReportCode::kSpreadOrderLog, "A06", "5", "SPL", "SLD", kRptSpreadOrderLog},
    {ReportCode::kSpreadTradesToday, "A07", "6", "SPT", "STT", kRptSpreadTradesToday},
    {ReportCode::kSpreadMarketStatistics, "A08", "8", "SMS", "SMD", kRptSpreadMarketStatistics},
};
// Header length by which BeginReport recognises the market statistics report whose paths carry
// CMBHAV.
constexpr int kDerivCmStatisticsCopyLength = 448;

// First letter of the file extension. For user types other than 0, 4 and 5 it is empty and the
// extension begins with the report's own suffix.
const char* DerivUserTypeLetter(int userType) {
    return userType == 0 ? "D" : userType == 4 ? "C" : userType == 5 ? "B" : "";
}

// A field's text up to its first blank or NUL.
QByteArrayView DerivFirstWord(QByteArrayView text) {
    // A leading blank gives an empty result, so the order writers can treat remarks that start
    // with a blank as no remarks.
    qsizetype end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\0')
        ++end;
    // The result is a view into the caller's bytes. A caller that passes a temporary must copy the
    // result with toByteArray() in the same expression, as the data line code does.
    return text.first(end);
}

// printf into a byte text; numbers only, so a line's widest field fits the buffer.
QByteArray DerivFixed(const char* format, double value) {
    return ReportPrintf(format, value);
}

QByteArray DerivQuantity(double value) {
    QByteArray text;
    gHandler.FormatLong9(value, text);
    return text;
}

// The record's numbers in local order.
ReportOrderRecord DerivFromWireRecord(ReportOrderRecord r) {
    // The record is a by-value copy, so the packet stays unchanged. openClose, cover,
    // exchangeAction and the text fields are used as they arrive; a further multi-byte number read
    // by the writers has to be converted here too.
    r.expiry = FromWire(r.expiry);
    r.strike = FromWire(r.strike);
    r.caLevel = FromWire(r.caLevel);
    r.marketType = FromWire(r.marketType);
    r.orderNumber = FromWire(r.orderNumber);
    r.quantity = FromWire(r.quantity);
    r.balanceQuantity = FromWire(r.balanceQuantity);
    r.disclosedQuantity = FromWire(r.disclosedQuantity);
    r.displayedQuantity = FromWire(r.displayedQuantity);
    r.price = FromWire(r.price);
    r.triggerPrice = FromWire(r.triggerPrice);
    r.mfQuantity = FromWire(r.mfQuantity);
    r.goodTillDate = FromWire(r.goodTillDate);
    r.entryTime = FromWire(r.entryTime);
    r.userId = FromWire(r.userId);
    r.buySell = FromWire(r.buySell);
    r.activity = FromWire(r.activity);
    r.proClient = FromWire(r.proClient);
    r.changingUser = FromWire(r.changingUser);
    r.flags = FromWire(r.flags);
    return r;
}

// Strikes count in units of 1e-7, so 1500000000 gives "150.00". The value -1, which marks a
// contract without a strike, would come out as "-0.00"; callers that print the text therefore test
// for -1 first.
QByteArray DerivStrikeText(std::int32_t strike) {
    QByteArray text = DerivFixed("%.2f", double(strike) * 1e-7);
    return text.trimmed();
}

// The validity an order's second line shows: GTC, DAY or IOC, else its good-till date.
struct DerivValidity {
    QByteArray text;
    // Set when text holds a date and not a word; the order log starts a date further left.
    bool date = false;
};
DerivValidity DerivValidityOf(const ReportOrderRecord& r) {
    using namespace ReportOrderFlag;
    // The first flag that matches wins, so an order flagged both GTC and DAY shows GTC. With none
    // of the three flags and no good-till date the text stays empty.
    if (r.flags & kGoodTillCancelled) return {"GTC"};
    if (r.flags & kDay) return {"DAY"};
    if (r.flags & kImmediateOrCancel) return {"IOC"};
    DerivValidity validity;
    if (r.goodTillDate != 0) {
        gHandler.FormatHostDateTimeEx(r.goodTillDate, &validity.text, nullptr, true);
        validity.date = true;
    }
    return validity;
}

// Any other character gives an empty text. WriteOrderLine prints that as NONE, while the
// fixed-position data lines leave the field blank.
QByteArray DerivOpenCloseText(char openClose) {
    if (openClose == 'O' || openClose == 'o') return "OPEN";
    if (openClose == 'C' || openClose == 'c') return "CLOSE";
    return QByteArray();
}

} // namespace

// True until a first record has been taken after a header reset. WriteGroupLines uses this to tell
// a first contract, which has no totals before it, from a changed one.
bool ReportState::ContractEmpty() const {
    return symbol.isEmpty() && instrument.isEmpty() && expiryText.isEmpty() &&
           strikeText.isEmpty() && optionType.isEmpty();
}

// Both states need a line of full width from the start, because Put copies into the buffer without
// checking the buffer's own size.
CDerivReportGenerator::CDerivReportGenerator() : CReportGenerator(1) {
    m_StateA.line = QByteArray(kLineWidth, ' ');
    m_StateB.line = QByteArray(kLineWidth, ' ');
}

CDerivReportGenerator::~CDerivReportGenerator() = default;

// Drops BeginReport's result, so a caller that must know about a refused header has to call
// BeginReport itself.
void CDerivReportGenerator::ProcessReportHeader(QByteArrayView packet) {
    BeginReport(packet);
}

// Reads the header once to decide on the CMBHAV mark, then lets TakeHeader do the work with byte
// order conversion and a user id of at least five digits in the file name.
bool CDerivReportGenerator::BeginReport(QByteArrayView packet) {
    const std::optional<ReportHeaderPacket> header = ReadMessage<ReportHeaderPacket>(packet);
    const bool cmbhav = header && header->header.transCode == ReportCode::kMarketStatistics &&
                        header->header.length == kDerivCmStatisticsCopyLength;
    return TakeHeader(packet, true, 5, cmbhav);
}

// Differs from BeginReport in three ways: the user id is padded to four digits, the caller says
// whether the numbers still need converting, and the CMBHAV mark depends on noCmbhav instead of
// the header's length.
bool CDerivReportGenerator::BeginCmStatisticsReport(QByteArrayView packet, bool noCmbhav,
                                                    bool swap) {
    const std::optional<ReportHeaderPacket> header = ReadMessage<ReportHeaderPacket>(packet);
    const bool cmbhav =
        header && !noCmbhav && header->header.transCode == ReportCode::kMarketStatistics;
    return TakeHeader(packet, swap, 4, cmbhav);
}

// Starts a new report in the current state. A packet too short for a header returns false before
// anything is changed, so the previous report's state survives a refusal.
bool CDerivReportGenerator::TakeHeader(QByteArrayView packet, bool swap, int fileIdDigits,
                                       bool cmbhav) {
    const std::optional<ReportHeaderPacket> header = ReadMessage<ReportHeaderPacket>(packet);
    if (!header) {
        qWarning("Report header refused: %lld bytes where %zu belong", qlonglong(packet.size()),
                 sizeof(ReportHeaderPacket));
        return false;
    }
    ReportState& s = *m_pCurrent;
    // The line buffer and the font are taken out before the reset below and put back after it; the
    // other members, such as totals, page counts and the kept group, start afresh.
    const QByteArray line = std::move(s.line);
    const QFont font = s.font;
    s = ReportState();
    s.font = font;
    // A buffer of another size is replaced, which keeps the rule that the line has kLineWidth
    // characters.
    s.line = line.size() == kLineWidth ? line : QByteArray(kLineWidth, ' ');
    s.line.fill(' ');
    s.firstRecord = true;
    // The code is used as ReadMessage delivers it, whatever swap says; only the fields passed
    // through local() depend on swap.
    s.code = header->header.transCode;
    // The capital market's generator has already turned the shared packet to local order.
    auto local = [swap](auto value) { return swap ? FromWire(value) : value; };
    s.reportDate = local(header->reportDate);
    s.userType = local(header->userType);
    const std::int32_t userId = local(header->userId);
    s.tmId = FieldText(header->tmId).toByteArray();
    s.tmName = FieldText(header->tmName).toByteArray();
    s.userName = FieldText(header->userName).toByteArray();
    // Kept outside the state. WriteReportHeader prints it as the report's user and falls back on
    // it while no dealer is known.
    m_nReportUserId = userId;

    const DerivReportNames* names = nullptr;
    // A code without a row leaves names null. The header is still accepted, but no report name or
    // pending path is set and both file paths end with the user type letter.
    for (const DerivReportNames& row : kDerivReportNames)
        if (row.code == s.code) names = &row;
    if (names) {
        m_szReportName =
            QByteArray("TRPT") +
            QString::asprintf(MakeZeroPadFormat(5).constData(), int(userId)).toLatin1() + "." +
            names->storedSuffix;
        s.kindDigit = names->kindDigit;
        const int report = InteractiveReportOf(s.code);
        // A negative result means the code has no interactive report, and it must not be used as
        // an index into the two arrays.
        if (report >= 0) {
            m_bRecordsSeen[report] = false;
            m_bTrailerSeen[report] = false;
        }
        if (s.code == ReportCode::kMarketStatistics) m_b448Statistics = false;
    }

    short year = 0;
    short date[3] = {};
    short time[4] = {};
    gHandler.SplitHostTime(s.reportDate, year, date, time);
    // The name is made of date[2], date[1] and the padded user id. With 7, 11 and user 123 at five
    // digits the base ends in "071100123"; an open orders report of user type 4 then becomes
    // "071100123.COO". A longer id is not cut.
    QString base =
        GetReportFolder(m_nMarket) +
        QString::asprintf("%02d%02d%0*d", int(date[2]), int(date[1]), fileIdDigits, int(userId));
    // The mark goes before the dot. Without it, two market statistics reports for the same user
    // and date would get the same path.
    if (cmbhav) base += QStringLiteral("CMBHAV");
    base += QLatin1Char('.') + QLatin1String(DerivUserTypeLetter(s.userType));
    s.reportPath = base + QLatin1String(names ? names->reportSuffix : "");
    s.dataPath = base + QLatin1String(names ? names->dataSuffix : "");
    // The statistics print paths are held outside the state, so the next header's reset does not
    // lose them.
    if (s.code == ReportCode::kMarketStatistics) m_strStatsPrintPath = s.reportPath;
    if (s.code == ReportCode::kSpreadMarketStatistics) m_strSpreadStatsPrintPath = s.reportPath;
    // A later header of the same kind replaces the path stored for it.
    if (names) m_PendingPaths[names->position] = s.reportPath;
    s.currentStream = nullptr;
    return true;
}

// --- lines ---

void CDerivReportGenerator::BlankLine() {
    // Besides blanking, fill() with a size sets the length to kLineWidth, the length Put relies
    // on.
    m_pCurrent->line.fill(' ', kLineWidth);
}

// Overwrites characters in place, so a later Put wins where two overlap. A column outside the line
// is ignored and text running past the right edge is cut. The buffer must already be kLineWidth
// long, which BlankLine ensures.
void CDerivReportGenerator::Put(int column, QByteArrayView text) {
    QByteArray& line = m_pCurrent->line;
    if (column < 0 || column >= kLineWidth) return;
    const qsizetype n = std::min<qsizetype>(text.size(), kLineWidth - column);
    if (n > 0) std::memcpy(line.data() + column, text.data(), size_t(n));
}

// Right-aligns the trimmed text in the columns first to last, both included, so 35 to 43 holds
// nine characters. A longer text keeps its first characters and loses the rest, and max() stops it
// from starting left of first.
void CDerivReportGenerator::PutRight(int first, int last, QByteArrayView text) {
    const QByteArrayView trimmed = text.trimmed();
    const int start = CombineValues(first, last - first + 1, int(trimmed.size()));
    Put(std::max(start, first),
        trimmed.first(std::min<qsizetype>(trimmed.size(), last - first + 1)));
}

// Writes the bytes as given and does not touch pageLines. Callers that put out a line this way
// count it themselves.
void CDerivReportGenerator::WriteRaw(QByteArrayView text) {
    WriteReportLine(CurrentReportFile(), text);
}

// Counts the line for the page but leaves the buffer filled, so the next line has to begin with
// BlankLine or old text shows through.
void CDerivReportGenerator::WriteLine() {
    QByteArray text = m_pCurrent->line;
    text += '\n';
    WriteRaw(text);
    ++m_pCurrent->pageLines;
}

// Clears the shared buffer, so it must not be called between the Put calls of a line and its
// WriteLine.
void CDerivReportGenerator::WriteBlankLine() {
    BlankLine();
    WriteLine();
}

void CDerivReportGenerator::WriteExchangeLine() {
    BlankLine();
    Put(20, LoadTitle(IDS_RPT_EXCHANGE_NAME, kLineWidth));
    WriteLine();
}

// Prints the page's heading lines, which count towards pageLines. For an interactive open orders
// report these are three identity lines, two for branch and dealer, the report name and three
// headings: nine lines.
void CDerivReportGenerator::WriteReportHeader() {
    ReportState& s = *m_pCurrent;
    ++s.pageNumber;
    QByteArray date;
    gHandler.FormatHostDateTimeEx(s.reportDate, &date, nullptr, true);

    BlankLine();
    Put(0, LoadTitle(IDS_RPT_TM_ID, 20));
    Put(9, s.tmId);
    Put(50, LoadTitle(IDS_RPT_PAGE, 20));
    Put(64, QByteArray::number(s.pageNumber));
    WriteLine();
    BlankLine();
    Put(0, LoadTitle(IDS_RPT_TM_NAME, 20));
    // Cut to 24 characters, the name ends at column 32 and stays clear of the text at column 50.
    Put(9, s.tmName.left(24));
    Put(50, LoadTitle(IDS_RPT_REPORT_DATE, 20));
    Put(64, date);
    WriteLine();
    BlankLine();
    Put(0, LoadTitle(IDS_RPT_USER_ID, 20));
    // Four is a minimum width. A five-digit id fills columns 12 to 16 and ends just before the
    // role at column 17.
    Put(12, QString::asprintf("%-*.0d", 4, int(m_nReportUserId)).toLatin1());
    Put(17, s.userType == 4   ? "(CORPORATE MANAGER)"
            : s.userType == 5 ? "(BRANCH MANAGER)"
                              : "DEALER");
    WriteLine();
    if (InteractiveReportOf(s.code) >= 0) {
        BlankLine();
        Put(0, LoadTitle(IDS_RPT_BRANCH_ID, 20));
        Put(12, QString::asprintf("%-*.0d", 3, int(s.branchId)).toLatin1());
        WriteLine();
        BlankLine();
        Put(0, LoadTitle(IDS_RPT_DEALER_ID, 20));
        // The dealer of the orders that follow: a page break within a manager's report
        // continues the current dealer's group.
        const std::int32_t dealer = s.userId != 0 ? s.userId : m_nReportUserId;
        // BeginRecordPacket stores the first record's dealer before the heading is written, so the
        // first page names that dealer too.
        Put(12, QString::asprintf("%-*.0d", 5, int(dealer)).toLatin1());
        WriteLine();
    }
    BlankLine();
    Put(20, GetReportName(s.code));
    WriteLine();
    WriteColumnHeadings(s.code);
}

void CDerivReportGenerator::WriteColumnHeadings(int code) {
    // These arrays hold string ids and share names with report codes, so the codes below need
    // their ReportCode:: prefix.
    static constexpr std::uint16_t kOpenOrders[] = {
        IDS_RPT_HEAD_OPEN_ORDERS_1, IDS_RPT_HEAD_OPEN_ORDERS_2, IDS_RPT_HEAD_OPEN_ORDERS_3};
    static constexpr std::uint16_t kSpreadOrderLog[] = {IDS_RPT_HEAD_SPREAD_ORDER_LOG_1,
                                                        IDS_RPT_HEAD_SPREAD_ORDER_LOG_2,
                                                        IDS_RPT_HEAD_SPREAD_ORDER_LOG_3};
    static constexpr std::uint16_t kSpreadStatistics[] = {
        IDS_RPT_HEAD_SPREAD_STATISTICS_1, IDS_RPT_HEAD_SPREAD_STATISTICS_2,
        IDS_RPT_HEAD_SPREAD_STATISTICS_3, IDS_RPT_HEAD_SPREAD_STATISTICS_4};
    // Stays empty for other codes, and the loop then writes no headings. The span may point at the
    // arrays because they are static.
    std::span<const std::uint16_t> ids;
    if (code == ReportCode::kOpenOrders) ids = kOpenOrders;
    if (code == ReportCode::kSpreadOrderLog) ids = kSpreadOrderLog;
    if (code == ReportCode::kSpreadMarketStatistics) ids = kSpreadStatistics;
    for (std::uint16_t id : ids) {
        BlankLine();
        Put(0, LoadTitle(id, kLineWidth));
        WriteLine();
    }
}

// Overwrites the shared line buffer, so it belongs between finished lines. The count is zeroed
// before the heading is written, so the heading's lines count towards the new page.
void CDerivReportGenerator::PageBreak() {
    WriteRaw("\f");
    m_pCurrent->pageLines = 0;
    WriteExchangeLine();
    WriteReportHeader();
}

// Breaks the page unless n more lines fit. With 60 lines per page, 56 used and n = 4 there is no
// break; with 57 used there is. A true result tells the caller that a fresh heading has just been
// printed.
bool CDerivReportGenerator::PageBreakUnlessFits(int n) {
    if (m_pCurrent->pageLines + n <= m_nLinesPerPage) return false;
    PageBreak();
    return true;
}

// --- open orders ---

void CDerivReportGenerator::BeginRecordPacket(QByteArrayView packet) {
    // Runs ahead of the packet's record writer, which clears firstRecord. It sets the branch and
    // dealer that the heading prints and that WriteGroupLines compares the first record with, so
    // the first record does not count as a change of group.
    const std::optional<ReportRecordPacket> fixed = ReadMessage<ReportRecordPacket>(packet);
    if (!fixed) return;
    ReportState& s = *m_pCurrent;
    const std::int16_t branch = FromWire(fixed->branchId);
    // Zero means no branch has been taken yet. Later packets leave the old branch in place so that
    // WriteGroupLines can notice the change and write the branch totals.
    if (s.branchId == 0) {
        s.branchId = branch;
        s.branchName = FieldText(fixed->branchName).toByteArray();
    }
    const bool trades =
        s.code == ReportCode::kTradesDoneToday || s.code == ReportCode::kSpreadTradesToday;
    // Order and trade records differ in size and in where the user id lies, so both depend on the
    // report code.
    const qsizetype recordSize = trades ? sizeof(ReportTradeRecord) : sizeof(ReportOrderRecord);
    const qsizetype userAt =
        trades ? offsetof(ReportTradeRecord, userId) : offsetof(ReportOrderRecord, userId);
    // Read straight from the packet, hence the conversion here. This has to happen before
    // WriteReportHeader, which prints the dealer.
    if (const char* first = s.firstRecord ? FirstRecord(packet, recordSize) : nullptr)
        s.userId = FromWire(ReadAt<std::int32_t>(first, userAt));
    // A count of 0 or 1 means the report has no heading yet. The leading line end is written raw
    // and counted by hand, and later packets find a higher count and skip this part.
    if (s.pageLines <= 1) {
        WriteRaw("\n");
        ++s.pageLines;
        BlankLine();
        WriteExchangeLine();
        WriteReportHeader();
    }
    // The page breaks once the count has passed the limit, not when it reaches it; the checks
    // after printed lines work the same way.
    if (s.pageLines > m_nLinesPerPage) PageBreak();
}

// Lists the terms in the fixed order AON, then SL or MT, then MF. MT needs both the stop-loss and
// the market-if-touched flag; the latter alone adds nothing. The longest result, "AON,SL,MF", has
// nine characters, so the cut at twelve does not bite.
QByteArray CDerivReportGenerator::GetOrderTermsText(std::uint16_t flags) {
    using namespace ReportOrderFlag;
    QByteArrayList terms;
    if (flags & kAllOrNone) terms << "AON";
    if ((flags & kStopLoss) && (flags & kMarketIfTouched))
        terms << "MT";
    else if (flags & kStopLoss)
        terms << "SL";
    if (flags & kMinimumFill) terms << "MF";
    return terms.join(',').left(12);
}

// Prints the first line of an order for both order reports; c holds the columns in which they
// differ. It returns the price as shown, either a word or a number, so that the data line carries
// the same text.
QByteArray CDerivReportGenerator::WriteOrderLine(const ReportOrderRecord& r,
                                                 const QByteArray& orderNumber,
                                                 const OrderLineColumns& c) {
    using namespace ReportOrderFlag;
    const bool auction = GetMarketTypeText(r.marketType) == "AUCTION MARKET";
    QByteArray priceText = FormatPrice(r.price);
    // The first match wins: an auction order at price zero shows ATA even when it is also flagged
    // ATO or MKT. Without a match the number is printed.
    const char* priceWord = r.price == 0 && auction    ? "ATA"
                            : (r.flags & kAtTheOpen)   ? "ATO"
                            : (r.flags & kMarketOrder) ? "MKT"
                                                       : nullptr;
    const QByteArray openClose = DerivOpenCloseText(r.openClose);
    BlankLine();
    Put(0, orderNumber);
    Put(c.side, GetBuySellText(r.buySell));
    Put(19, openClose.isEmpty() ? QByteArray("NONE") : openClose);
    PutRight(c.quantity, c.quantity + 8, DerivQuantity(r.quantity));
    PutRight(35, 43, DerivQuantity(r.balanceQuantity));
    if (priceWord) {
        Put(c.priceWord, priceWord);
        priceText = priceWord;
    } else {
        PutRight(c.price, c.price + 10, priceText);
    }
    // ATO orders show no value. Market and auction orders lack one only at price zero, so an MKT
    // order that carries a price still gets its value.
    const bool noBalanceValue =
        (r.flags & kAtTheOpen) || (r.price == 0 && ((r.flags & kMarketOrder) || auction));
    // Prices count in units of 1e-7: a price of 1255000000 is 125.50, and with a balance of 200
    // the value is 25100.00.
    if (!noBalanceValue)
        Put(c.balanceValue,
            DerivFixed("%10.2f", double(r.price) * 1e-7 * double(r.balanceQuantity)));
    WriteLine();
    // The break may fall between an order's first and second lines. It overwrites the buffer, so
    // the callers begin the second line with BlankLine.
    if (m_pCurrent->pageLines > m_nLinesPerPage) PageBreak();
    return priceText;
}

// Adds to a line the caller has blanked and will write. Participant and account appear only where
// they differ from the report's tmId; comparing first words keeps blank padding from counting as a
// difference.
void CDerivReportGenerator::PutOrderParties(const ReportOrderRecord& r, const QByteArray& account) {
    const ReportState& s = *m_pCurrent;
    if (DerivFirstWord(FieldText(r.participant)) != DerivFirstWord(s.tmId))
        Put(0, FieldText(r.participant));
    Put(14, GetProCliText(r.proClient));
    if (DerivFirstWord(account) != DerivFirstWord(s.tmId)) Put(19, account);
}

// Expects a record already in local byte order, since GroupOf converts nothing.
void CDerivReportGenerator::WriteSymbolLine(const ReportOrderRecord& r) {
    WriteContractLine(GroupOf(r));
}

// Prints each order as two or three lines. The steps in the loop depend on their order:
// WriteGroupLines closes the previous group's totals before AddGroupTotals adds this order, and
// KeepGroup comes last because the next record is compared with what it stores.
void CDerivReportGenerator::WriteOpenOrderRecords(QByteArrayView packet) {
    using namespace ReportTotalKind;
    const std::optional<ReportRecordPacket> fixed = ReadMessage<ReportRecordPacket>(packet);
    if (!fixed) return;
    int count = 0;
    const char* records =
        CheckedRecords(packet, sizeof(ReportOrderRecord), m_pCurrent->code, count);
    // A refused packet leaves firstRecord set, so the next packet can still supply the first
    // dealer.
    if (!records) return;
    ReportState& s = *m_pCurrent;
    s.firstRecord = false;
    const std::int16_t packetBranch = FromWire(fixed->branchId);
    const QByteArray packetBranchName = FieldText(fixed->branchName).toByteArray();

    for (int i = 0; i < count; ++i) {
        ReportOrderRecord r;
        // Copied out because a record inside the packet need not lie at an address aligned for its
        // type.
        std::memcpy(&r, records + qsizetype(i) * qsizetype(sizeof r), sizeof r);
        r = DerivFromWireRecord(r);
        BlankLine();
        QByteArray expiryText;
        gHandler.FormatHostDateTimeEx(r.expiry, &expiryText, nullptr, true);
        const QByteArray strikeText = DerivStrikeText(r.strike);
        const QByteArray account = FieldText(r.account).toByteArray();
        const RecordGroup group = GroupOf(r);
        WriteGroupLines(group, packetBranch, packetBranchName, true);
        // Totals use the full order quantity, whereas the value on the order line uses the balance
        // quantity.
        AddGroupTotals(r.buySell == 1, r.quantity, double(r.price) * 1e-7 * double(r.quantity));

        // The order line.
        const QByteArray orderNumber = ReportPrintf("%*.*f", 16, 0, r.orderNumber);
        const QByteArray priceText = WriteOrderLine(r, orderNumber, kOpenOrderColumns);

        // The second line.
        QByteArray entryTime;
        gHandler.FormatHostDateTimeEx(r.entryTime, nullptr, &entryTime, true);
        const QByteArray terms = GetOrderTermsText(r.flags);
        BlankLine();
        PutOrderParties(r, account);
        // Any cover other than 'V' counts as uncovered.
        Put(31, r.cover == 'V' ? "COVERED" : "UNCOVERED");
        Put(40, entryTime);
        Put(50, terms);
        if (r.mfQuantity != 0) PutRight(56, 64, DerivQuantity(r.mfQuantity));
        const DerivValidity validity = DerivValidityOf(r);
        Put(70, validity.text);
        WriteLine();
        if (s.pageLines > m_nLinesPerPage) PageBreak();

        // The third line, when it has more than a trigger price.
        if (r.disclosedQuantity != 0 || r.displayedQuantity != 0 ||
            !DerivFirstWord(FieldText(r.remarks)).isEmpty()) {
            BlankLine();
            // Widening to 64 bits before qAbs lets even the lowest 32-bit value, -2147483648, lose
            // its sign without overflow.
            if (r.triggerPrice != 0) PutRight(4, 14, FormatPrice64(qAbs(qint64(r.triggerPrice))));
            if (r.disclosedQuantity != 0) PutRight(14, 22, DerivQuantity(r.disclosedQuantity));
            if (r.displayedQuantity != 0) PutRight(25, 33, DerivQuantity(r.displayedQuantity));
            Put(52, FieldText(r.remarks));
            // No page check follows here; the next record's WriteGroupLines ends with one.
            WriteLine();
        }

        if (m_DataFile.isOpen())
            WriteDataLine(r, packetBranch, orderNumber, priceText, expiryText, strikeText,
                          entryTime, terms);

        KeepGroup(group, packetBranch, packetBranchName);
        s.userName = FieldText(r.userName).toByteArray();
    }
}

// --- grouping shared by the order and trade reports ---

CDerivReportGenerator::RecordGroup CDerivReportGenerator::GroupOf(const ReportOrderRecord& r) {
    // The texts are copied, so the group does not depend on the record's lifetime. The record must
    // already be in local byte order.
    RecordGroup g;
    g.instrument = FieldText(r.instrument).toByteArray();
    g.symbol = FieldText(r.symbol).toByteArray();
    gHandler.FormatHostDateTimeEx(r.expiry, &g.expiryText, nullptr, true);
    g.strike = r.strike;
    g.strikeText = DerivStrikeText(r.strike);
    g.optionType = FieldText(r.optionType).toByteArray();
    g.levelText = QByteArray::number(r.caLevel);
    g.account = FieldText(r.account).toByteArray();
    g.marketType = r.marketType;
    g.userId = r.userId;
    return g;
}

// Gives trades the same group form as orders, so both share WriteGroupLines and KeepGroup.
CDerivReportGenerator::RecordGroup CDerivReportGenerator::GroupOf(const ReportTradeRecord& r) {
    RecordGroup g;
    g.instrument = FieldText(r.instrument).toByteArray();
    g.symbol = FieldText(r.symbol).toByteArray();
    gHandler.FormatHostDateTimeEx(r.expiry, &g.expiryText, nullptr, true);
    g.strike = r.strike;
    g.strikeText = DerivStrikeText(r.strike);
    g.optionType = FieldText(r.optionType).toByteArray();
    g.levelText = QByteArray::number(r.caLevel);
    g.account = FieldText(r.account).toByteArray();
    g.marketType = r.marketType;
    g.userId = r.userId;
    return g;
}

// Writes one line whatever the code: reports outside the five listed get a blank one, so the line
// count is the same.
void CDerivReportGenerator::WriteContractLine(const RecordGroup& g) {
    BlankLine();
    const int code = m_pCurrent->code;
    if (code == ReportCode::kOpenOrders || code == ReportCode::kOrderLog ||
        code == ReportCode::kTradesDoneToday || code == ReportCode::kSpreadTradesToday ||
        code == ReportCode::kSpreadOrderLog) {
        Put(0, g.instrument);
        Put(7, g.symbol);
        Put(19, g.expiryText);
        // A strike of -1 and the option type "XX" mean the contract has none; their columns stay
        // blank.
        if (g.strike != -1) Put(32, g.strikeText);
        if (g.optionType != "XX") Put(44, g.optionType);
    }
    WriteLine();
}

// Compares a record with the group kept from the previous one, closes what has ended and prints
// new headings: first branch, dealer and account, then the contract, then the market type. Total
// lines take their labels from the old state, so they must be written before that state is
// overwritten. The order log passes totals as false and gets headings without sums.
void CDerivReportGenerator::WriteGroupLines(const RecordGroup& g, std::int16_t packetBranch,
                                            const QByteArray& packetBranchName, bool totals) {
    using namespace ReportTotalKind;
    ReportState& s = *m_pCurrent;
    bool contractTotalsWritten = false;

    // Groups: branch and dealer for a corporate manager, account and dealer for a branch
    // manager; without totals (order log) branch and dealer for every user type.
    if (!totals) {
        if (packetBranch != s.branchId || g.userId != s.userId) {
            s.branchId = packetBranch;
            s.branchName = packetBranchName;
            s.userId = g.userId;
            WriteBlankLine();
            WriteBranchDealerLines();
        }
    } else if (s.userType == 4 && s.branchId != 0) {
        if (packetBranch != s.branchId) {
            // The contract's totals close before the branch's. When both are zero they are skipped
            // here and the flag stays false, leaving a contract change below to write the pair.
            if (s.totals[kContractBuy].quantity != 0 || s.totals[kContractSell].quantity != 0) {
                WriteTotalPair(kContractBuy, kContractSell, s.code);
                contractTotalsWritten = true;
            }
            // A total pair takes four lines: a blank, the buy line, the sell line and a blank. The
            // check keeps them on one page.
            PageBreakUnlessFits(4);
            WriteTotalPair(kBranchBuy, kBranchSell, s.code);
            s.branchId = packetBranch;
            s.branchName = packetBranchName;
            s.userId = g.userId;
            // The new branch and dealer are stored first because a page break prints them in an
            // interactive report's heading. Writing the branch and dealer lines after a break
            // would repeat them.
            if (!PageBreakUnlessFits(8)) WriteBranchDealerLines();
        } else if (g.userId != s.userId) {
            // For a corporate manager, contract totals are closed at each change of dealer, even
            // when the contract stays the same.
            WriteTotalPair(kContractBuy, kContractSell, s.code);
            contractTotalsWritten = true;
            s.userId = g.userId;
            if (!PageBreakUnlessFits(8)) WriteBranchDealerLines();
        }
    } else if (s.userType == 5) {
        // An empty account means that no record has been kept yet, so there are no totals to
        // close.
        if (!s.account.isEmpty() && s.account != g.account)
            WriteTotalPair(kAccountBuy, kAccountSell, s.code);
        if (s.userId != 0 && s.userId != g.userId) {
            for (int buyKind : {kAccountBuy, kContractBuy}) {
                // An account pair written just above has been cleared to zero, so this test keeps
                // it from being printed twice.
                if (s.totals[buyKind].quantity == 0 && s.totals[buyKind + 1].quantity == 0)
                    continue;
                WriteTotalPair(buyKind, buyKind + 1, s.code);
                // Once is enough: the contract's change below writes them no second time.
                if (buyKind == kContractBuy) contractTotalsWritten = true;
            }
            // The label is the old dealer's number from s.userId, so the pair has to come before
            // the assignment below.
            WriteTotalPair(kDealerBuy, kDealerSell, s.code);
            s.userId = g.userId;
            WriteBranchDealerLines();
        }
    }

    // The contract.
    bool contractChanged = false;
    if (s.ContractEmpty()) {
        s.symbol = g.symbol;
        s.instrument = g.instrument;
        s.expiryText = g.expiryText;
        s.strikeText = g.strikeText;
        s.optionType = g.optionType;
        s.levelText = g.levelText;
        WriteContractLine(g);
    } else if (g.symbol != s.symbol || g.instrument != s.instrument ||
               g.expiryText != s.expiryText || g.strikeText != s.strikeText ||
               g.optionType != s.optionType) {
        // Makes the market type appear again under the new contract, even if it is the same.
        contractChanged = true;
        if (totals) {
            if (s.userType == 5 &&
                (s.totals[kAccountBuy].quantity != 0 || s.totals[kAccountSell].quantity != 0))
                WriteTotalPair(kAccountBuy, kAccountSell, s.code);
            // WriteTotalPair clears what it prints, so a second call would print a pair of zeros.
            if (!contractTotalsWritten) WriteTotalPair(kContractBuy, kContractSell, s.code);
        } else {
            WriteBlankLine();
        }
        // Six lines cover the contract line, the market type with its blank line, and an order of
        // up to three lines, so a contract heading is not left alone at the foot of a page.
        PageBreakUnlessFits(6);
        WriteContractLine(g);
    }
    if (!totals && s.pageLines > m_nLinesPerPage) PageBreak();

    // The market type.
    const QByteArray marketText = GetMarketTypeText(g.marketType);
    auto writeMarketType = [&] {
        BlankLine();
        Put(0, marketText);
        WriteLine();
        WriteBlankLine();
    };
    // Zero means no market type has been printed yet. After that the heading is written again when
    // the type or the contract changes; KeepGroup stores a changed type once the record is done.
    if (s.marketType == 0) {
        s.marketType = g.marketType;
        writeMarketType();
    } else if (s.marketType != g.marketType) {
        WriteBlankLine();
        PageBreakUnlessFits(6);
        writeMarketType();
    } else if (contractChanged) {
        PageBreakUnlessFits(6);
        writeMarketType();
    }
    if (s.pageLines > m_nLinesPerPage) PageBreak();
}

// Adds one record to each total its user type keeps; for types other than 4 and 5 nothing is
// added. Each level needs its own sum because the levels are closed and cleared at different
// times.
void CDerivReportGenerator::AddGroupTotals(bool buy, double quantity, double value) {
    using namespace ReportTotalKind;
    if (m_pCurrent->userType == 4) {
        for (int kind : {kContractBuy, kBranchBuy, kGrandBuy})
            AddTotals(kind, buy, quantity, value);
    } else if (m_pCurrent->userType == 5) {
        for (int kind : {kContractBuy, kAccountBuy, kDealerBuy, kBranchBuy, kGrandBuy})
            AddTotals(kind, buy, quantity, value);
    }
}

// Makes this record the one that the next is compared with. Calling it before the record's totals
// and headings are written would hide the change of group.
void CDerivReportGenerator::KeepGroup(const RecordGroup& g, std::int16_t packetBranch,
                                      const QByteArray& packetBranchName) {
    ReportState& s = *m_pCurrent;
    s.symbol = g.symbol;
    s.instrument = g.instrument;
    s.expiryText = g.expiryText;
    s.strikeText = g.strikeText;
    s.optionType = g.optionType;
    s.levelText = g.levelText;
    s.account = g.account;
    s.userId = g.userId;
    s.branchId = packetBranch;
    s.marketType = g.marketType;
    s.branchName = packetBranchName;
}

// --- order log ---

void CDerivReportGenerator::WriteOrderLogRecords(QByteArrayView packet) {
    // Follows the same loop as the open orders but adds no totals, and it prints three lines for
    // each order.
    int count = 0;
    const char* records =
        CheckedRecords(packet, sizeof(ReportOrderRecord), m_pCurrent->code, count);
    if (!records) return;
    // The unchecked dereference relies on CheckedRecords returning null for a packet too short to
    // hold the fixed part.
    const ReportRecordPacket fixed = *ReadMessage<ReportRecordPacket>(packet);
    ReportState& s = *m_pCurrent;
    s.firstRecord = false;
    const std::int16_t packetBranch = FromWire(fixed.branchId);
    const QByteArray packetBranchName = FieldText(fixed.branchName).toByteArray();
    using namespace ReportOrderFlag;

    for (int i = 0; i < count; ++i) {
        ReportOrderRecord r;
        std::memcpy(&r, records + qsizetype(i) * qsizetype(sizeof r), sizeof r);
        r = DerivFromWireRecord(r);
        const RecordGroup group = GroupOf(r);
        WriteGroupLines(group, packetBranch, packetBranchName, false);
        const QByteArray marketText = GetMarketTypeText(r.marketType);

        // The order line.
        const QByteArray orderNumber = ReportPrintf("%*.*f", 16, 0, r.orderNumber);
        const QByteArray priceText = WriteOrderLine(r, orderNumber, kOrderLogColumns);
        const QByteArray openClose = DerivOpenCloseText(r.openClose);

        // The second line.
        QByteArray entryTime;
        gHandler.FormatHostDateTimeEx(r.entryTime, nullptr, &entryTime, true);
        const QByteArray terms = GetOrderTermsText(r.flags);
        // Here the flag decides whether the minimum fill quantity is shown, while the open orders
        // report goes by the quantity being nonzero.
        const bool minimumFill = (r.flags & kMinimumFill) != 0;
        BlankLine();
        PutOrderParties(r, group.account);
        Put(30, entryTime);
        Put(40, terms);
        if (minimumFill) PutRight(45, 53, DerivQuantity(r.mfQuantity));
        // A date of validity starts four columns before the words.
        const DerivValidity validity = DerivValidityOf(r);
        Put(validity.date ? 55 : 59, validity.text);
        const QByteArray trigger =
            r.triggerPrice != 0 ? FormatPrice64(qAbs(qint64(r.triggerPrice))) : QByteArray();
        // A trigger price of zero gives an empty text, and Put then copies nothing. The same text
        // is used again for the data line.
        PutRight(67, 77, trigger);
        WriteLine();
        if (s.pageLines > m_nLinesPerPage) PageBreak();

        // The third line, always.
        BlankLine();
        if (r.disclosedQuantity != 0) PutRight(0, 8, DerivQuantity(r.disclosedQuantity));
        if (r.displayedQuantity != 0) PutRight(11, 19, DerivQuantity(r.displayedQuantity));
        Put(26, GetOrderActivityText(r.activity));
        Put(42, r.cover == 'V' ? "COVERED" : "UNCOVERED");
        // The remarks follow the changing dealer: "BY EXCHANGE" runs past column 60, where
        // they would cut it.
        int remarksAt = 60;
        // Activities 3 and 4 name who made the change: the exchange when bit 0x40 is set,
        // otherwise the changing user's number.
        if (r.activity == 3 || r.activity == 4) {
            const QByteArray by = (r.exchangeAction & 0x40) ? QByteArray("BY EXCHANGE")
                                                            : QByteArray::number(r.changingUser);
            Put(54, by);
            // "BY EXCHANGE" has 11 characters, so the remarks move to 54 + 11 + 1 = 66. A
            // five-digit user number gives 60, and the remarks keep their usual column.
            remarksAt = std::max(remarksAt, 54 + int(by.size()) + 1);
        }
        Put(remarksAt, FieldText(r.remarks));
        WriteLine();

        if (m_DataFile.isOpen()) {
            QByteArray line(240, ' ');
            // Copies a field to a fixed position, cuts it to its width and puts a comma right
            // after it: the first field fills columns 0 to 4, its comma is at 5 and the next field
            // starts at 6. Positions are not checked, so they must stay inside the 240 characters.
            auto field = [&line](int at, int width, QByteArrayView text, bool separator = true) {
                const qsizetype n = std::min<qsizetype>(text.size(), width);
                if (n > 0) std::memcpy(line.data() + at, text.data(), size_t(n));
                if (separator) line[at + width] = ',';
            };
            const std::int64_t goodTillDays = ReportGoodTillDays(r.goodTillDate, r.entryTime);
            field(0, 5, s.tmId);
            field(6, 4, ReportPrintf("%4d", int(packetBranch)));
            field(11, 4, ReportPrintf("%4d", int(r.userId)));
            field(16, 7, DerivFirstWord(marketText).toByteArray().leftJustified(7, ' '));
            field(24, 16, orderNumber);
            field(41, 1, GetBuySellText(r.buySell));
            field(43, 6, group.instrument);
            field(50, 10, group.symbol);
            field(61, 11, group.expiryText);
            // Without a strike, columns 73 to 84 stay blank, the comma included. The data has to
            // be read by position, not by counting commas.
            if (r.strike != -1) field(73, 11, group.strikeText);
            if (group.optionType != "XX") field(85, 2, group.optionType);
            field(88, 9, DerivQuantity(r.quantity));
            field(98, 9, DerivQuantity(r.disclosedQuantity));
            field(108, 9, minimumFill ? DerivQuantity(r.mfQuantity) : QByteArray());
            field(118, 11, priceText);
            field(130, 11, trigger);
            field(142, 3, GetProCliText(r.proClient));
            field(146, 10, group.account);
            if (!openClose.isEmpty()) field(157, 6, openClose);
            field(164, 9, DerivQuantity(r.balanceQuantity));
            field(174, 8, terms);
            field(183, 6, QByteArray::number(goodTillDays));
            field(190, 12, FieldText(r.participant));
            field(203, 8, entryTime);
            // The last fixed field starts at 203 and is 8 wide, which puts its comma at 211.
            // Cutting at 212 keeps that comma, and the activity text follows at its own length.
            line.truncate(212);
            line += GetOrderActivityText(r.activity);
            line += '\n';
            WriteReportLine(m_DataFile, line);
        }

        KeepGroup(group, packetBranch, packetBranchName);
        s.userName = FieldText(r.userName).toByteArray();
    }
}

// --- trades done today ---

namespace {

// The flags and the text fields are left as they arrive.
ReportTradeRecord DerivFromWireTrade(ReportTradeRecord r) {
    r.expiry = FromWire(r.expiry);
    r.strike = FromWire(r.strike);
    r.caLevel = FromWire(r.caLevel);
    r.marketType = FromWire(r.marketType);
    r.quantity = FromWire(r.quantity);
    r.price = FromWire(r.price);
    r.orderNumber = FromWire(r.orderNumber);
    r.userId = FromWire(r.userId);
    r.buySell = FromWire(r.buySell);
    r.hostTime = FromWire(r.hostTime);
    r.activity = FromWire(r.activity);
    r.tradeNumber = FromWire(r.tradeNumber);
    r.tradeTime = FromWire(r.tradeTime);
    return r;
}

// Does not check the index; the callers keep it below the count that CheckedRecords reported.
ReportTradeRecord DerivTradeAt(const char* records, int index) {
    ReportTradeRecord r;
    std::memcpy(&r, records + qsizetype(index) * qsizetype(sizeof r), sizeof r);
    return DerivFromWireTrade(r);
}

constexpr std::int16_t kDerivTradeNotReported = 7;

} // namespace

// Checks the packet again and ignores an index outside it, so it can be called apart from
// WriteTradeRecords.
void CDerivReportGenerator::WriteTradeSymbolLine(QByteArrayView packet, int index) {
    int count = 0;
    const char* records =
        CheckedRecords(packet, sizeof(ReportTradeRecord), m_pCurrent->code, count);
    if (!records || index < 0 || index >= count) return;
    WriteContractLine(GroupOf(DerivTradeAt(records, index)));
}

// Prints two lines for each trade, using the same grouping and totals as the open orders.
void CDerivReportGenerator::WriteTradeRecords(QByteArrayView packet) {
    int count = 0;
    const char* records =
        CheckedRecords(packet, sizeof(ReportTradeRecord), m_pCurrent->code, count);
    if (!records) return;
    const ReportRecordPacket fixed = *ReadMessage<ReportRecordPacket>(packet);
    ReportState& s = *m_pCurrent;
    s.firstRecord = false;
    const std::int16_t packetBranch = FromWire(fixed.branchId);
    const QByteArray packetBranchName = FieldText(fixed.branchName).toByteArray();

    for (int i = 0; i < count; ++i) {
        const ReportTradeRecord r = DerivTradeAt(records, i);
        // Skipped before any grouping, so such a trade neither opens nor closes a group and leaves
        // no line.
        if (r.activity == kDerivTradeNotReported) continue;
        const RecordGroup group = GroupOf(r);
        WriteGroupLines(group, packetBranch, packetBranchName, true);
        const bool buy = r.buySell == 1;
        const double value = double(r.price) * 1e-7 * double(r.quantity);
        // Only trades with activity 2 count in the totals; other activities are still printed.
        if (r.activity == 2) AddGroupTotals(buy, r.quantity, value);

        // The trade line.
        const QByteArray orderNumber = ReportPrintf("%*.*f", 16, 0, r.orderNumber);
        // Right-aligned in eight columns with at least two digits, so trade 7 becomes "07" after
        // six blanks. The %ld format needs the cast to long.
        const QByteArray tradeNumber = ReportPrintf("%*.2ld", 8, long(r.tradeNumber));
        const QByteArray priceText = FormatPrice(r.price);
        const QByteArray valueText = DerivFixed("%10.2f", value);
        // Trades know two states, taken from one flag bit; there is no NONE as on order lines.
        const QByteArray openClose = (r.flags & 0x80) ? "OPEN" : "CLOSE";
        QByteArray tradeDate, tradeTime;
        gHandler.FormatHostDateTimeSpaced(r.tradeTime, &tradeDate, &tradeTime, true);
        BlankLine();
        Put(0, GetBuySellText(r.buySell));
        Put(4, openClose);
        Put(10, orderNumber);
        Put(27, tradeNumber);
        PutRight(36, 44, DerivQuantity(r.quantity));
        PutRight(46, 56, priceText);
        Put(60, valueText);
        Put(72, tradeTime);
        WriteLine();

        // The second line: the account, or the participant in its place; the line ends with
        // a carriage return before its line end.
        const QByteArray participant = FieldText(r.participant).toByteArray();
        BlankLine();
        if (DerivFirstWord(group.account) != DerivFirstWord(s.tmId)) Put(0, group.account);
        // The participant starts at column 18 and the account at 0, so without the blanking both
        // would show.
        if (DerivFirstWord(participant) != DerivFirstWord(s.tmId)) {
            BlankLine();
            Put(18, participant);
        }
        if (r.activity == 5 || r.activity == 6) Put(31, GetTradeActivityText(r.activity));
        Put(41, (r.flags & 0x10) ? "COVERED" : "UNCOVERED");
        QByteArray second = s.line;
        // Written raw because WriteLine would add a plain line end; the line is therefore counted
        // by hand below.
        second += "\r\n";
        WriteRaw(second);
        ++s.pageLines;

        if (m_DataFile.isOpen()) {
            // Unlike the order data lines, this one is joined from fields of varying length, with
            // most padding trimmed off.
            QByteArrayList fields;
            fields << s.tmId.left(5) << ReportPrintf("%4d", int(packetBranch))
                   << ReportPrintf("%4d", int(r.userId))
                   << DerivFirstWord(GetMarketTypeText(r.marketType)).toByteArray().left(7)
                   << tradeNumber.trimmed() << orderNumber.trimmed() << (buy ? "B" : "S")
                   << group.instrument << group.symbol << group.expiryText;
            QByteArray line = fields.join(',');
            line += ',';
            // A missing strike or option type drops its whole field and the later ones move left:
            // a line has 21 fields with both and 19 with neither.
            if (r.strike != -1) line += group.strikeText.leftJustified(12, ' ', true) + ',';
            if (group.optionType != "XX") line += group.optionType + ',';
            QByteArrayList rest;
            rest << DerivQuantity(r.quantity).trimmed() << priceText.trimmed()
                 << valueText.trimmed() << group.account << participant << openClose << tradeTime
                 << tradeDate << GetTradeActivityText(r.activity);
            line += rest.join(',');
            line += '\n';
            WriteReportLine(m_DataFile, line);
        }
        if (s.pageLines > m_nLinesPerPage) PageBreak();

        KeepGroup(group, packetBranch, packetBranchName);
    }
}

// --- market statistics and market indices ---

double CDerivReportGenerator::RoundToHundredths(double value, bool priceUnits) {
    // Price units are 1e-7. The factor 1e-12 is the same scale divided by a further 100,000, which
    // turns a raw traded value into lakhs.
    const double scaled = value * (priceUnits ? 1e-7 : 1e-12);
    // Adding half a hundredth before truncating rounds values of zero or more to the nearest
    // hundredth: 12.346 becomes 12.351, then 1235.1, 1235 and finally 12.35.
    return std::trunc((scaled + 0.005) * 100.0) * 0.01;
}

namespace {

StatisticsRecord DerivFromWireStatistics(StatisticsRecord r) {
    r.expiry = FromWire(r.expiry);
    r.strike = FromWire(r.strike);
    r.caLevel = FromWire(r.caLevel);
    r.marketType = FromWire(r.marketType);
    r.openPrice = FromWire(r.openPrice);
    r.highPrice = FromWire(r.highPrice);
    r.lowPrice = FromWire(r.lowPrice);
    r.closePrice = FromWire(r.closePrice);
    r.tradedQuantity = FromWire(r.tradedQuantity);
    r.tradedValue = FromWire(r.tradedValue);
    r.previousClose = FromWire(r.previousClose);
    r.openInterest = FromWire(r.openInterest);
    r.openInterestChange = FromWire(r.openInterestChange);
    return r;
}

// A value in lakhs, rounded to hundredths, as "%10.2f" without its blanks: a raw traded value
// in value units, an accumulated total in price units.
QByteArray DerivLakhs(double value, bool priceUnits) {
    // A raw traded value of 12345678000000 scales to 12.345678 and prints as "12.35". As an
    // accumulated total the same amount is 123456780 and gives the same text.
    return DerivFixed("%10.2f", CDerivReportGenerator::RoundToHundredths(value, priceUnits))
        .trimmed();
}

} // namespace

// Prints two lines for each contract and sums quantity and value per market type and overall. A
// change of market type writes the finished type's totals and starts a new page.
void CDerivReportGenerator::WriteStatisticsRecords(QByteArrayView packet) {
    const std::optional<StatisticsRecordPacket> fixed = ReadMessage<StatisticsRecordPacket>(packet);
    if (!fixed) return;
    const int count = FromWire(fixed->recordCount);
    if (count < 1) return;
    // The number of whole records that fit behind the fixed part; a partial one at the end does
    // not count.
    const qsizetype room = (packet.size() - qsizetype(sizeof(StatisticsRecordPacket))) /
                           qsizetype(sizeof(StatisticsRecord));
    if (count > room) {
        qWarning("Statistics packet refused: %d records announced, room for %lld", count,
                 qlonglong(room));
        // Such a packet is dropped whole, none of its records printed, and the flag marks the
        // statistics as incomplete.
        m_bStatisticsIncomplete = true;
        return;
    }
    ReportState& s = *m_pCurrent;
    const char* records = packet.data() + sizeof(StatisticsRecordPacket);
    for (int i = 0; i < count; ++i) {
        StatisticsRecord r;
        std::memcpy(&r, records + qsizetype(i) * qsizetype(sizeof r), sizeof r);
        r = DerivFromWireStatistics(r);
        if (s.marketType != 0 && s.marketType != r.marketType) {
            // Must run while s.marketType still holds the old type, because the labels are chosen
            // by it. The grand totals run on and are not cleared here.
            WriteStatisticsTotals(packet, 0, m_StatsTotals.typeQuantity, m_StatsTotals.typeValue);
            m_StatsTotals.typeQuantity = 0;
            m_StatsTotals.typeValue = 0;
            s.marketType = r.marketType;
            WriteRaw("\f");
            s.pageLines = 0;
            WriteExchangeLine();
            WriteReportHeader();
        }

        // Line 1: the contract and its prices.
        QByteArray expiryText;
        gHandler.FormatHostDateTimeEx(r.expiry, &expiryText, nullptr, true);
        QByteArray strikeText;
        if (r.strike != -1) {
            strikeText = FormatPrice(r.strike);
            while (strikeText.endsWith(' '))
                strikeText.chop(1);
            // A zero strike is treated as none. The printed columns stay blank, and the data line
            // keeps an empty field, so its field count does not change.
            if (strikeText == "-0.01" || strikeText.startsWith('0')) strikeText.clear();
        }
        const QByteArray optionType =
            FieldText(r.optionType) == "XX" ? QByteArray() : FieldText(r.optionType).toByteArray();
        const QByteArray prices[] = {FormatPrice(r.previousClose), FormatPrice(r.openPrice),
                                     FormatPrice(r.highPrice), FormatPrice(r.lowPrice),
                                     FormatPrice(r.closePrice)};
        BlankLine();
        Put(1, FieldText(r.instrument));
        Put(7, FieldText(r.symbol));
        Put(20, expiryText);
        Put(33, strikeText);
        Put(44, optionType);
        // Five fields of eleven columns with a blank between them, the first at 51 to 61 and the
        // last at 99 to 109, in the order of the prices array.
        for (int k = 0; k < 5; ++k)
            PutRight(51 + 12 * k, 61 + 12 * k, prices[k]);
        // The star marks a contract whose high and low are both zero. It has column 0 to itself
        // because the instrument starts at column 1, and the flag records that a footnote is due.
        if (r.highPrice == 0 && r.lowPrice == 0) {
            Put(0, "*");
            m_bFootnote = true;
        }
        WriteLine();

        // Line 2: quantity, value in lakhs ending at column 80, open interest and its change.
        const QByteArray quantity = DerivQuantity(r.tradedQuantity);
        const QByteArray lakhs = DerivLakhs(r.tradedValue, false);
        QByteArray openInterest, openInterestChange;
        gHandler.FormatQuantity(r.openInterest, openInterest);
        gHandler.FormatQuantity(r.openInterestChange, openInterestChange);
        BlankLine();
        PutRight(60, 68, quantity);
        // Placed with Put and not PutRight so that a value longer than six characters extends to
        // the left instead of being cut: "123456.78" starts at column 72.
        Put(CombineValues(75, 6, int(lakhs.size())), lakhs);
        PutRight(87, 97, openInterest);
        PutRight(99, 109, openInterestChange);

        if (CurrentDataFile().isOpen()) {
            const QByteArray word = DerivFirstWord(GetMarketTypeText(r.marketType)).toByteArray();
            QByteArrayList fields;
            fields << word.leftJustified(word == "SPOT" ? 6 : 7, ' ', true)
                   << FieldText(r.instrument).toByteArray() << FieldText(r.symbol).toByteArray()
                   << expiryText << strikeText << optionType;
            for (const QByteArray& price : prices)
                fields << price.trimmed();
            fields << quantity.trimmed() << lakhs << openInterest.trimmed()
                   << openInterestChange.trimmed();
            WriteReportLine(CurrentDataFile(), fields.join(',') + '\n');
        }
        WriteLine();

        m_StatsTotals.typeQuantity += r.tradedQuantity;
        // The sums are kept in lakhs but still in price units, which is why their totals are later
        // formatted with priceUnits set to true.
        m_StatsTotals.typeValue += r.tradedValue * 0.00001;
        m_StatsTotals.grandQuantity += r.tradedQuantity;
        m_StatsTotals.grandValue += r.tradedValue * 0.00001;
        s.marketType = r.marketType;
        if (!m_bSecondSection) ++m_nStatsRecords;
    }
}

// Prints the quantity and value totals for a market type (kind 0) or for the whole report (kind 1)
// and ignores any other kind. The laid-out lines are also stored by section and type.
void CDerivReportGenerator::WriteStatisticsTotals(QByteArrayView, int kind, double quantity,
                                                  double value) {
    if (kind != 0 && kind != 1) return;
    ReportState& s = *m_pCurrent;
    const int set = m_bSecondSection ? 1 : 0;
    const int type = kind == 1 ? 5 : s.marketType;
    // Guards the array index: types 1 to 5 map to slots 0 to 4, and the grand total uses slot 4. A
    // type outside this range is printed but not stored.
    const bool kept = type >= 1 && type <= 5;
    const char* quantityLabel = nullptr;
    const char* valueLabel = nullptr;
    if (kind == 1) {
        quantityLabel = "GRAND TOTAL QUANTITY  :";
        valueLabel = "GRAND TOTAL VALUE (in Lacs) :";
    } else if (type == 1) {
        quantityLabel = "TOTAL TRADED QTY  (NORMAL MARKET) :";
        valueLabel = "TOTAL TRADED VALUE IN Lacs (NORMAL MARKET) :";
    } else if (type == 2) {
        quantityLabel = "TOTAL TRADED QTY  (ODDLOT MARKET) :";
        valueLabel = "TOTAL TRADED VALUE IN Lacs (ODDLOT MARKET) :";
    } else if (type == 3 || type == 4) {
        quantityLabel = "TOTAL TRADED QTY  (AUCTION MARKET)   :";
        valueLabel = "TOTAL TRADED VALUE IN Lacs (AUCTION MARKET) :";
    }
    WriteBlankLine();
    BlankLine();
    if (quantityLabel) Put(0, quantityLabel);
    PutRight(65, 73, DerivQuantity(quantity));
    // Stored now because the value line built next reuses the same buffer.
    if (kept) m_szStatsTotalTexts[size_t(set)][size_t(type - 1)][0] = s.line;
    WriteLine();
    if (kind == 0) ++s.pageLines; // the quantity line counts twice on a market type's page
    const QByteArray lakhs = DerivLakhs(value, true);
    BlankLine();
    if (valueLabel) Put(0, valueLabel);
    // The value ends at column 83: "12.35" has five characters and starts at 79.
    Put(84 - int(lakhs.size()), lakhs);
    if (kept) m_szStatsTotalTexts[size_t(set)][size_t(type - 1)][1] = s.line;
    WriteLine();
    WriteBlankLine();
}

// Only fills the line buffer; writing it is left to the caller. A short packet leaves the line
// blank.
void CDerivReportGenerator::WriteIndexSummary(QByteArrayView packet) {
    BlankLine();
    // The four 32-bit numbers read below lie at offsets 56, 60, 64 and 68, so the last one ends at
    // byte 72.
    if (packet.size() < 72) return;
    Put(5, "Market Index");
    for (int k = 0; k < 4; ++k) {
        const std::int32_t v = FromWire(ReadAt<std::int32_t>(packet.data(), 56 + 4 * k));
        // The numbers are in hundredths, so 123456 prints as 1234.56.
        Put(40 + 10 * k, DerivFixed("%10.2f", double(v) * 0.01));
    }
}

// Writes one open order at fixed positions. From the quantity on, the columns differ from the
// order log's data line, so the two layouts cannot be exchanged.
void CDerivReportGenerator::WriteDataLine(const ReportOrderRecord& r, std::int16_t branch,
                                          const QByteArray& orderNumber,
                                          const QByteArray& priceText, const QByteArray& expiryText,
                                          const QByteArray& strikeText, const QByteArray& entryTime,
                                          const QByteArray& terms) {
    const ReportState& s = *m_pCurrent;
    // Must be at least 200 characters wide, because field() does not check its positions.
    QByteArray line(kDataLineWidth, ' ');
    // A field at its position, cut to its width, and its separator after it.
    auto field = [&line](int at, int width, QByteArrayView text, bool separator = true) {
        const qsizetype n = std::min<qsizetype>(text.size(), width);
        if (n > 0) std::memcpy(line.data() + at, text.data(), size_t(n));
        if (separator) line[at + width] = ',';
    };
    const QByteArray marketWord = DerivFirstWord(GetMarketTypeText(r.marketType)).toByteArray();
    const QByteArray openClose = DerivOpenCloseText(r.openClose);
    const bool future = r.strike == -1;
    const bool noOption = FieldText(r.optionType) == "XX";
    const QByteArray trigger =
        r.triggerPrice != 0 ? FormatPrice64(qAbs(qint64(r.triggerPrice))) : QByteArray();
    const std::int64_t goodTillDays = ReportGoodTillDays(r.goodTillDate, r.entryTime);
    field(0, 5, s.tmId);
    field(6, 4, ReportPrintf("%4d", int(branch)));
    field(11, 4, ReportPrintf("%4d", int(r.userId)));
    field(16, 7, marketWord.leftJustified(7, ' '));
    field(24, 16, orderNumber);
    field(41, 1, GetBuySellText(r.buySell));
    field(43, 6, FieldText(r.instrument));
    field(50, 10, FieldText(r.symbol));
    field(61, 11, expiryText);
    // Leaving out the call also leaves out the comma, so columns 73 to 84 stay blank for a
    // contract without a strike.
    if (!future) field(73, 11, strikeText);
    if (!noOption) field(85, 2, FieldText(r.optionType));
    field(89, 9, DerivQuantity(r.quantity));
    // For a zero quantity an empty text is passed, and the comma at column 108 is still written.
    field(99, 9, r.disclosedQuantity != 0 ? DerivQuantity(r.disclosedQuantity) : QByteArray());
    field(109, 9, r.mfQuantity != 0 ? DerivQuantity(r.mfQuantity) : QByteArray());
    field(119, 9, priceText);
    field(129, 9, trigger);
    field(139, 3, GetProCliText(r.proClient));
    field(143, 10, FieldText(r.account));
    if (!openClose.isEmpty()) field(154, 6, openClose);
    field(161, 9, DerivQuantity(r.balanceQuantity));
    field(171, 8, terms);
    field(180, 6, QByteArray::number(goodTillDays));
    field(187, 12, FieldText(r.participant));
    // The participant ends at column 198 and its comma is at 199; the entry time is appended right
    // behind it.
    line.truncate(200);
    line += entryTime;
    line += '\n';
    WriteReportLine(m_DataFile, line);
}

// --- totals, groups and closing lines ---

void CDerivReportGenerator::AddTotals(int buyKind, bool buy, double quantity, double value) {
    // Kinds come in pairs with the sell total right after the buy total, so callers name just the
    // buy kind.
    ReportTotal& total = m_pCurrent->totals[size_t(buy ? buyKind : buyKind + 1)];
    total.quantity += quantity;
    total.value += value;
}

void CDerivReportGenerator::ClearTotals(int buyKind, int sellKind) {
    m_pCurrent->totals[size_t(buyKind)] = ReportTotal();
    m_pCurrent->totals[size_t(sellKind)] = ReportTotal();
}

// Prints the buy and the sell line and then clears both sums, so the next group starts at zero.
void CDerivReportGenerator::WriteTotalPair(int buyKind, int sellKind, int code) {
    const auto& totals = m_pCurrent->totals;
    WriteTotalLine(buyKind, code, totals[size_t(buyKind)].quantity, totals[size_t(buyKind)].value);
    WriteTotalLine(sellKind, code, totals[size_t(sellKind)].quantity,
                   totals[size_t(sellKind)].value);
    ClearTotals(buyKind, sellKind);
}

// A report without totals, or kind 8, 9 or one out of range, gets a blank line instead, so a pair
// then takes two lines and not four.
void CDerivReportGenerator::WriteTotalLine(int kind, int code, double quantity, double value) {
    using namespace ReportTotalKind;
    const bool totalled = code == ReportCode::kOpenOrders || code == ReportCode::kTradesDoneToday ||
                          code == ReportCode::kSpreadTradesToday;
    if (!totalled || kind < 0 || kind == 8 || kind == 9 || kind > kGrandSell) {
        WriteBlankLine();
        return;
    }
    const ReportState& s = *m_pCurrent;
    // Buy kinds are even and sell kinds odd.
    const bool buy = kind % 2 == 0;
    // The blank line before the buy line and the one after the sell line frame the pair. The grand
    // total has no leading blank and takes three lines.
    if (buy && kind != kGrandBuy) WriteBlankLine();
    BlankLine();
    if (kind == kGrandBuy || kind == kGrandSell) {
        Put(0,
            buy ? "TOTAL                      BUY  QTY:" : "TOTAL                      SELL QTY:");
    } else {
        // The labels come from the kept state, so the totals must be printed before that state
        // moves on to the next group. Contract totals carry no label.
        if (kind == kAccountBuy || kind == kAccountSell)
            Put(0, s.account.left(10));
        else if (kind == kDealerBuy || kind == kDealerSell)
            Put(0, ReportPrintf("%*.0d", 5, int(s.userId)));
        else if (kind == kBranchBuy || kind == kBranchSell)
            Put(0, s.branchName.left(25));
        Put(27, buy ? "BUY  QTY:" : "SELL QTY:");
    }
    Put(40, DerivQuantity(quantity));
    Put(51, buy ? "BUY  VALUE:" : "SELL VALUE:");
    Put(64, DerivFixed("%10.2f", value));
    WriteLine();
    if (!buy) WriteBlankLine();
}

// Repeats the branch and dealer lines of the page heading for a group that starts in mid-page.
// They come from the state, which must already hold the new group; with the blank line they take
// three lines.
void CDerivReportGenerator::WriteBranchDealerLines() {
    const ReportState& s = *m_pCurrent;
    BlankLine();
    Put(0, LoadTitle(IDS_RPT_BRANCH_ID, 20));
    Put(12, ReportPrintf("%-*.0d", 3, int(s.branchId)));
    WriteLine();
    BlankLine();
    Put(0, LoadTitle(IDS_RPT_DEALER_ID, 20));
    Put(12, ReportPrintf("%-*.0d", 5, int(s.userId)));
    WriteLine();
    WriteBlankLine();
}

// Does nothing for a code without such a text. The line bypasses WriteLine, so it is counted here.
void CDerivReportGenerator::WriteNoRecordsLine(int code) {
    const char* text = ReportNoRecordsText(code);
    if (!text) return;
    WriteRaw(QByteArray(text).left(80) + '\n');
    ++m_pCurrent->pageLines;
}

// Adds the two sums as they are, without scaling, so both must already be in the unit to be
// printed.
void CDerivReportGenerator::WriteGrossTotal(double buyValue, double sellValue) {
    WriteBlankLine();
    BlankLine();
    Put(0, "GROSS TOTAL VALUE (Total Bought + Total Sold ):");
    Put(60, DerivFixed("%10.2f", buyValue + sellValue));
    WriteLine();
    WriteBlankLine();
}

// The leading blank line is written even when the code has no end text. With a text, the form feed
// goes out in the same write and closes the page, but pageLines is not reset.
void CDerivReportGenerator::WriteEndOfReport(int code) {
    WriteBlankLine();
    const char* text = ReportEndText(code);
    if (!text) return;
    BlankLine();
    Put(20, QByteArray(text).left(80));
    WriteRaw(m_pCurrent->line + "\n\f");
    ++m_pCurrent->pageLines;
}

// To be called after the last record: WriteGroupLines prints totals when a group changes, so the
// last groups are still open. They close from the innermost level outwards. The grand total is
// printed here only for a corporate manager, and user types other than 4 and 5 get nothing.
void CDerivReportGenerator::WriteClosingTotals() {
    using namespace ReportTotalKind;
    const ReportState& s = *m_pCurrent;
    static constexpr int kCorporate[] = {kContractBuy, kBranchBuy, kGrandBuy};
    static constexpr int kBranch[] = {kAccountBuy, kContractBuy, kDealerBuy, kBranchBuy};
    if (s.userType == 4)
        for (int kind : kCorporate)
            WriteTotalPair(kind, kind + 1, s.code);
    else if (s.userType == 5)
        for (int kind : kBranch)
            WriteTotalPair(kind, kind + 1, s.code);
}
