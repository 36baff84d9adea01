/*
 * Turns a criteria record and a page of activity rows into cell texts, writes them into two grids,
 * and reads the grids back as lines for export, clipboard and print. HeaderCells and ActivityCells
 * make the texts, FillHeader and FillPage put them in place, and GridLines collects them again for
 * the three report forms. A report therefore holds what the grids show, not the engine's rows.
 * FormatGrids sets the row and column counts that the fill functions then write into. The
 * functions keep no state of their own between calls; the two column tables fix the order of
 * cells, titles and widths for all of them.
 */
#include "orderbook/ActivityLogList.h"

#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "orderbook/ActivityCodes.h"
#include "printing/ListReport.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <algorithm>

namespace ActivityLog {

namespace {

constexpr int kLeft = 0, kCentre = 1, kRight = 2;
constexpr int kAuctionMarket = 4;
constexpr char kReportTitle[] = "ACTIVITY  LOG  REPORT";
constexpr char kReportEnd[] = "End of ACTIVITY  LOG  REPORT";

QString Blanks(int n) {
    return QString(n, QChar(' '));
}

QString Latin1(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

} // namespace

// The order must match the list HeaderCells returns, because FillHeader pairs cells with columns
// by index alone. The titles are empty since FormatGrids sets none on the header grid.
const Column kHeader[kHeaderColumns] = {
    {"", "Market Type", 20, true, kLeft}, {"", "Instrument", 70, true, kLeft},
    {"", "Symbol", 100, true, kLeft},     {"", "Series", 25, true, kLeft},
    {"", "Expiry Date", 80, true, kLeft}, {"", "Strike Price", 80, true, kLeft},
    {"", "Option Type", 40, true, kLeft}, {"", "", 210, true, kCentre},
    {"", "Time", 80, true, kCentre},      {"", "Date", 80, true, kCentre},
};

// ActivityCells addresses its cells by these same indexes, so moving a column here means
// renumbering cells[n] there. The order number is the one unscaled column: it stays at 120 pixels
// whatever the layout factor.
const Column kActivity[kActivityColumns] = {
    {"User id", "User Id", 35, true, kLeft},
    {"Order Number", "Order Number", 120, false, kLeft},
    {"Pro/Cli", "Pro/Cli Ind.", 20, true, kLeft},
    {"Buy/Sell", "Buy/Sell Ind.", 20, true, kLeft},
    {"O/C", "Open/Close Ind.", 20, true, kLeft},
    {"V/U", "Cover/Uncover Ind.", 20, true, kLeft},
    {"Participant", "Participant", 45, true, kLeft},
    {"Quantity", "Quantity", 60, true, kRight},
    {"Price", "Price", 70, true, kRight},
    {"Duration/Trade No", "Duration/Trade No.", 50, true, kRight},
    {"GTD", "GTD", 40, true, kRight},
    {"DQ", "Disc. Qty.", 55, true, kRight},
    {"Sp. Terms", "Sp. Term", 35, true, kLeft},
    {"Min Fill", "Min. Fill", 45, true, kRight},
    {"Trg Price", "Trg. Price", 55, true, kRight},
    {"Activity Ind.", "Activity Ind.", 40, true, kLeft},
    {"Activity Time", "Activity Time", 50, true, kLeft},
    {"Order Type", "COL Order Type", 50, true, kLeft},
};

QStringList HeaderCells(const ActivityLogCriteria& c, qint64 hostNow) {
    // A strike of "-1" marks a contract that is no option; its strike and option type cells then
    // stay empty.
    const bool option = FieldText(c.strike) != "-1";
    QByteArray date, time;
    gHandler.FormatHostDateTime(hostNow, &date, &time);
    // "15DEC2026" shown as "15Dec2026".
    QString day = Latin1(date);
    // Only characters 3 and 4 are lowered. A text too short to hold day and month is shown as it
    // came.
    if (day.size() >= 5) day = day.left(3) + day.mid(3, 2).toLower() + day.mid(5);
    return {Latin1(FieldText(c.marketType)),
            Latin1(FieldText(c.instrument)),
            Latin1(FieldText(c.symbol)),
            QString(),
            Latin1(FieldText(c.expiry)),
            option ? Latin1(FieldText(c.strike)) : QString(),
            option ? Latin1(FieldText(c.optionType)) : QString(),
            QStringLiteral("Activity Log as of"),
            Latin1(time),
            day};
}

QString PriceText(int32_t price, char priceType, int marketType, int decimals) {
    // The order of these tests decides: a zero price in the auction market reads "ATA" even when
    // the price type is at-the-opening or market. A market order that carries a price other than 0
    // falls through and shows that price.
    if (marketType == kAuctionMarket && price == 0) return QStringLiteral("ATA");
    if (priceType == ActivityPriceType::kAtTheOpening) return QStringLiteral("ATO");
    if (priceType == ActivityPriceType::kMarket && price == 0) return QStringLiteral("MARKET");
    QByteArray text;
    gHandler.FormatPriceInt(price, text, decimals, 1);
    return Latin1(text).trimmed();
}

QStringList ActivityCells(const ActivityRow& r, int marketType, int decimals) {
    // All 18 cells start empty, so a branch that doesn't apply leaves its column blank instead of
    // shifting the later ones.
    QStringList cells(kActivityColumns);
    cells[0] = QString::number(r.userId);
    // The order number is a double. "%.0f" writes all its digits, where the default number format
    // would change to an exponent after six.
    cells[1] = QString::asprintf("%.0f", r.orderNumber);
    cells[2] = r.proClient == ProClient::kClient ? QStringLiteral("C")
               : r.proClient == ProClient::kPro  ? QStringLiteral("P")
                                                 : QString();
    cells[3] = r.buySell == 1 ? QStringLiteral("B") : QStringLiteral("S");
    // A zero byte is tested for, as it would otherwise give a text of one NUL character instead of
    // an empty cell.
    cells[4] = r.openClose ? QString(QChar::fromLatin1(r.openClose)) : QString();
    cells[5] = r.coverUncover ? QString(QChar::fromLatin1(r.coverUncover)) : QString();
    cells[6] = Latin1(FieldText(r.participant));
    cells[7] = QString::number(r.quantity);
    cells[8] = PriceText(r.price, r.priceType, marketType, decimals);
    // Column 9 has two uses: the duration of an order or the number of a trade. A type that is
    // neither leaves columns 9 to 14 empty.
    if (IsOrderActivity(r.activityType)) {
        using namespace ActivityTerms;
        // Good-till-date has no flag of its own: it is the absence of the other three, and only
        // then is the date column filled.
        const bool gtd = !(r.terms & (kDay | kImmediateOrCancel | kGoodTillCancelled));
        cells[9] = r.terms & kDay                 ? QStringLiteral("DAY")
                   : r.terms & kImmediateOrCancel ? QStringLiteral("IOC")
                   : r.terms & kGoodTillCancelled ? QStringLiteral("GTC")
                                                  : QStringLiteral("GTD");
        if (gtd) {
            QByteArray date;
            gHandler.FormatHostDateTime(r.goodTillDate, &date, nullptr);
            cells[10] = Latin1(date);
        }
        if (r.disclosedQuantity != 0) cells[11] = QString::number(r.disclosedQuantity);
        QString terms;
        if (r.terms & kAllOrNone) terms += QStringLiteral("AON,");
        if (r.terms & kMinimumFill) terms += QStringLiteral("MF,");
        // Each term is added with a comma behind it, so "AON,MF," becomes "AON,MF"; without terms
        // nothing is cut.
        terms.chop(terms.isEmpty() ? 0 : 1);
        cells[12] = terms;
        if (r.terms & kMinimumFill) cells[13] = QString::number(r.minFillQuantity);
        // The trigger price is formatted as a limit price, so that the order's own price type
        // can't turn it into "ATO" or "MARKET". Being non-zero here, it can't become "ATA" either.
        if (r.triggerPrice != 0)
            cells[14] = PriceText(r.triggerPrice, ActivityPriceType::kLimit, marketType, decimals);
    } else if (IsTradeActivity(r.activityType)) {
        cells[9] = QString::number(r.tradeNumber);
    }
    cells[15] = Latin1(FieldText(r.activityType));
    QByteArray time;
    gHandler.FormatHostDateTime(r.activityTime, nullptr, &time);
    cells[16] = Latin1(time);
    if (r.colOrderType == 0) {
        cells[17] = QStringLiteral(" ");
    } else {
        QString col;
        gHandler.GetColOrderTypeText(r.colOrderType, col);
        cells[17] = col;
    }
    return cells;
}

// The cast cuts the fraction off: a width of 35 at a factor of 1.25 gives 43, not 44.
int DefaultWidth(const Column& column, float xFactor) {
    return column.scaled ? int(float(column.width) * xFactor) : column.width;
}

int ActivityWidth(const CGGrid& activity, int column, float xFactor) {
    return std::max(DefaultWidth(kActivity[column], xFactor), activity.GetTitleWidth(column));
}

namespace {
int GridAlignOf(int align) {
    return align == kRight    ? GridAlign::Right
           : align == kCentre ? GridAlign::Centre
                              : GridAlign::Left;
}
} // namespace

void FormatGrids(CGGrid& header, CGGrid& activity, float xFactor) {
    header.SetRowCount(1);
    header.SetColumnCount(kHeaderColumns);
    for (int c = 0; c < kHeaderColumns; ++c) {
        header.SetColumnWidth(c, DefaultWidth(kHeader[c], xFactor), 1);
        header.SetAlignment(c, GridAlignOf(kHeader[c].align), GridScope::Column);
    }
    // The grid keeps a full page of rows even when fewer are found; FillPage blanks the rest.
    activity.SetRowCount(CActivityQuery::kPageRows);
    activity.SetColumnCount(kActivityColumns);
    for (int c = 0; c < kActivityColumns; ++c) {
        // The title has to be set before the width, because ActivityWidth asks the grid how wide
        // the title is.
        activity.SetColumnTitle(c, QString::fromLatin1(kActivity[c].title));
        activity.SetColumnWidth(c, ActivityWidth(activity, c, xFactor), 1);
        activity.SetAlignment(c, GridAlignOf(kActivity[c].align), GridScope::Column);
    }
}

void FillHeader(CGGrid& header, const QStringList& cells) {
    for (int c = 0; c < kHeaderColumns; ++c)
        header.SetItemText(0, c, c < cells.size() ? cells[c] : QString(), 0);
}

QString FillPage(CGGrid& activity, const CActivityQuery& query, int direction, int decimals) {
    // Returning before any cell is written keeps the previous page visible beside the status text.
    if (query.m_nRowCount <= 0) return EmptyPageStatus(direction);
    // Every row of the grid is written, so a page of two rows also clears what an earlier page
    // left in the rows below.
    for (int r = 0; r < CActivityQuery::kPageRows; ++r) {
        const QStringList cells =
            r < query.m_nRowCount ? ActivityCells(query.m_Rows[r], query.m_nMarketType, decimals)
                                  : QStringList(kActivityColumns);
        for (int c = 0; c < kActivityColumns; ++c)
            activity.SetItemText(r, c, cells[c], 0);
    }
    return QString();
}

QString EmptyPageStatus(int direction) {
    if (direction == CActivityQuery::kPrevPage) return QStringLiteral("First page is being viewed");
    if (direction == CActivityQuery::kNextPage) return QStringLiteral("End of list");
    return QString();
}

QStringList GridLines(CGGrid& header, CGGrid& activity, const QString& headerSeparator,
                      const QString& activitySeparator) {
    // Each grid line goes out as a pair, an empty line and then the text. PrintLines relies on
    // this to find the header row and the titles by position.
    QStringList out, lines;
    header.GetRangeText(lines, -2, -2, -2, -2, false, true, headerSeparator);
    for (const QString& line : lines)
        out << QString() << Blanks(12) + line;
    activity.GetRangeText(lines, -2, -2, -2, -2, true, true, activitySeparator);
    for (const QString& line : lines)
        out << QString() << line;
    return out;
}

QStringList ExportLines(CGGrid& header, CGGrid& activity, const QString& path) {
    // The path serves only to choose the separator; nothing is written to the file here.
    const QString separator = ReportFile::ExportSeparator(path);
    QStringList lines{Blanks(47) + QLatin1String(kReportTitle)};
    lines << GridLines(header, activity, separator, separator);
    lines << QString() << QStringLiteral("  ") + QLatin1String(kReportEnd);
    return lines;
}

QString ClipboardText(CGGrid& header, CGGrid& activity) {
    const QString tab(QLatin1Char('\t'));
    QStringList lines{Blanks(47) + QLatin1String(kReportTitle)};
    lines << GridLines(header, activity, tab, tab);
    lines << QString() << Blanks(47) + QLatin1String(kReportEnd);
    return ListReport::ClipboardText(lines);
}

QStringList PrintLines(CGGrid& header, CGGrid& activity) {
    QStringList lines = GridLines(header, activity, Blanks(6), Blanks(2));
    // The header's line as wide as the column titles.
    const qsizetype headerAt = 1;
    // The lines run empty, header, empty, titles, so the search from index 2 finds the empty line
    // there and titlesAt becomes 3. If no empty line follows, indexOf gives -1 and titlesAt 0,
    // which the next test turns away before any line is touched.
    const qsizetype titlesAt = lines.indexOf(QString(), headerAt + 1) + 1;
    if (titlesAt > headerAt && titlesAt < lines.size() &&
        lines[headerAt].size() < lines[titlesAt].size())
        lines[headerAt] = lines[headerAt].leftJustified(lines[titlesAt].size());
    return lines;
}

} // namespace ActivityLog
