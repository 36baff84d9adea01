// What the Net Position page shows and makes of it: the list lines and grand totals of the
// computations, the report file, the printout and the "NetPosFO" folders setting.

#include "positions/NetPosEngine.h"

#include "localdb/LocalDB.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppSettings.h"
#include "shell/UserTypes.h"

namespace {

using namespace NetPosCtl;

// The value under this name holds both folders in one string, the save folder first and the upload
// folder after a bar. LoadFileSetting and SaveFileSetting have to agree on that form.
constexpr char kSettingName[] = "NetPosFO";
constexpr char kReportHeading[] =
    " Contract Desc.       Buy Qty       Sell Qty        Buy Value       Sell Value    Buy Avg. "
    " Sell Avg.          Net Qty       Net Value";
constexpr char kReportUnits[] =
    "   (In Lacs)       (In Lacs)      Price      Price                          (In Lacs)";
// Indexed by the selection of the buy filter, so the order must follow that box: 0 is all, 1 open
// and 2 close. PrintLines picks its headings by the same numbers.
constexpr const char* kFilterTags[] = {"(All)", "(Open)", "(Close)"};
constexpr int kCumulativeUnderline = 150;

QString Blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

QString NetPosReportText(int id) {
    return StringTable::LoadString(uint16_t(id));
}

QByteArray Latin(const QString& text) {
    return text.toLatin1();
}

// The width of 3 is only a minimum and cuts nothing: 83.25 with four decimals gives "83.2500".
QString Decimals(double value, int decimals) {
    return QString::asprintf("%3.*f", decimals, value);
}

// The words of a line: runs of characters other than blanks, with where each starts.
struct Word {
    qsizetype at;
    QString text;
};
// Only a blank separates words. "  12 3.50" gives "12" at 2 and "3.50" at 5, and an empty or blank
// line gives no words.
std::vector<Word> Words(const QString& line) {
    std::vector<Word> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == QLatin1Char(' '))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != QLatin1Char(' '))
            ++i;
        if (i > start) words.push_back({start, line.mid(start, i - start)});
    }
    return words;
}
QString WordAt(const std::vector<Word>& w, size_t i) {
    return i < w.size() ? w[i].text : QString();
}

// The first and the second line of a two-line total.
QString TotalLine(const QString& text, int line) {
    return text.split(QLatin1Char('\n')).value(line);
}

} // namespace

// --- list lines and totals ---

void CNetPosEngineFO::AddDayLines(NetPosRow row) {
    // The row is a copy, so scaling its values leaves the caller's figures alone. Each contract
    // adds four lines (contract, buy, sell, underline), the group WriteReportFile counts on when
    // m_bThreeLines is false.
    row.buyValue = PositionContracts::Lakhs(row.buyValue);
    row.sellValue = PositionContracts::Lakhs(row.sellValue);
    row.netValue = PositionContracts::Lakhs(row.netValue);
    const int decimals = gHandler.GetSymbolDecimals(row.symbol);
    m_Page.lines << QString::fromLatin1(
        ContractLine(row.instrument, row.symbol, row.expiry, row.strike, row.optionType));
    // WriteReportFile reads these figures back by their place among the words (quantity, value,
    // average price), so a figure added or moved here must be followed there.
    m_Page.lines << Blanks(21) + QString::asprintf("%9.0f", row.buyQty) + Blanks(6) +
                        QString::asprintf("%9.2f", row.buyValue) + Blanks(11) +
                        Decimals(row.buyAvgPrice, decimals);
    // The net figures come after a price of varying width. A seven-character price such as
    // "83.2500" fills columns 56 to 62, so the net quantity ends at 74 and the net value at 86,
    // where DayHeading has its titles; a longer price pushes both to the right.
    const QString sell = Blanks(21) + QString::asprintf("%9.0f", row.sellQty) + Blanks(6) +
                         QString::asprintf("%9.2f", row.sellValue) + Blanks(11) +
                         Decimals(row.sellAvgPrice, decimals) + Blanks(3) +
                         QString::asprintf("%9.0f", row.netQty) + Blanks(3) +
                         QString::asprintf("%9.2f", row.netValue);
    m_Page.lines << sell << QString(sell.size() + 2, QLatin1Char('_'));
}

void CNetPosEngineFO::AddCumulativeLines(const Contract& c, const Figures& f) {
    // Three lines for a contract: its descriptor, the net figures and the underline.
    // WriteReportFile steps through them in threes when m_bThreeLines is set.
    m_Page.lines << QString::fromLatin1(
        ContractLine(c.instrument, c.symbol, ExpiryText(c.expiry),
                     PositionContracts::StrikeText(c.strike, c.symbol), c.optionType));
    const double netQty = f.buyQty - f.sellQty;
    double netValue = f.buyValue - f.sellValue;
    // The value shown has the opposite sign of buy minus sell, and a difference below 1000 counts
    // as nothing. Buys of 250000 against sells of 100000 give 150000 and go on as -150000; a
    // difference of 999 becomes 0. The limit applies to the amount before Lakhs converts it.
    netValue = std::abs(netValue) >= 1000 ? -netValue : 0.0;
    m_Page.lines << Blanks(65) + QString::asprintf("%9.0f   %9.2f", netQty,
                                                   PositionContracts::Lakhs(netValue));
    m_Page.lines << QString(kCumulativeUnderline, QLatin1Char('_'));
}

void CNetPosEngineFO::ShowTotals() {
    for (int id : {kTotalQty, kTotalValue, kTotalNet})
        m_Page[id].visible = m_Page[id].enabled = true;
    // Buy stands above sell in one label. The report and the printout split the text again through
    // TotalLine, so the order and the newline are part of the format.
    m_Page[kTotalValue].text =
        QString::asprintf("%9.2f\n%9.2f", PositionContracts::Lakhs(m_dTotBuyValue),
                          PositionContracts::Lakhs(m_dTotSellValue));
    m_Page[kTotalQty].text = QString::asprintf("%9.0f\n%9.0f", m_dTotBuyQty, m_dTotSellQty);
    m_Page[kTotalNet].text = QString::asprintf("%9.2f", PositionContracts::Lakhs(m_dTotNetValue));
}

// --- report file and printout ---

QString CNetPosEngineFO::ReportTitle() const {
    switch (m_nNetPosKind) {
    case kDayNetPos:
        return QStringLiteral("Today's Net Position");
    case kCumulativeNetPos:
        return QStringLiteral("Cumulative Net Position");
    default:
        return QStringLiteral("Today's Net Position for Specific Contract");
    }
}

// The criteria after "Net Position For : "; empty when an account or a participant is named
// with no text.
QString CNetPosEngineFO::CriteriaText(bool print) const {
    // The lookup goes through find because the method is const and must not add controls; a
    // control the page lacks reads as empty text.
    const auto& controls = m_Page.controls;
    auto text = [&](int id) {
        const auto it = controls.find(id);
        return it == controls.end() ? QString() : it->second.text;
    };
    const auto box = controls.find(kNetPosFor);
    const int index = box == controls.end() ? -1 : box->second.selection;
    QString line = box == controls.end() ? QString() : box->second.items.value(index);
    if (index == kForParticipant) {
        // A participant stands alone, without trading member, branch and user. The empty result
        // makes PrintLines return no lines at all, while WriteReportFile still writes its file
        // with nothing after the colon.
        if (text(kParticipant).isEmpty()) return {};
        return line + Blanks(print ? 1 : 2) + text(kParticipant);
    }
    if (index == kForAccount) {
        // Only the printout insists on an account text. For the file the line goes on with the
        // class name and the other criteria.
        if (print && text(kAccount).isEmpty()) return {};
        line += Blanks(print ? 1 : 2) + text(kAccount);
    }
    if (print)
        return line + Blanks(5) + QStringLiteral("TM : ") + text(kTradingMember).leftJustified(5) +
               QStringLiteral("    Branch : ") + text(kBranch).leftJustified(3) +
               QStringLiteral("    User : ") + text(kUser).leftJustified(5);
    return line + Blanks(10) + QStringLiteral("TM : ") + text(kTradingMember).leftJustified(8) +
           QStringLiteral("Branch : ") + text(kBranch).leftJustified(6) +
           QStringLiteral("User : ") + text(kUser).leftJustified(5);
}

int CNetPosEngineFO::WriteReportFile(const QString& path) {
    // The report is rebuilt from the list lines and total labels as they are shown, not from the
    // computed rows, so its precision is that of the screen and its parsing depends on the layout
    // of AddDayLines and AddCumulativeLines.
    QByteArray time, date;
    gHandler.FormatHostTime(0, time);
    gHandler.FormatHostDate(0, date);
    QString out = QString::fromLatin1(time) + Blanks(15) + ReportTitle() + Blanks(15) +
                  QString::fromLatin1(date) + QLatin1Char('\n');
    out += QStringLiteral("\nNet Position For : ") + CriteriaText(false) + QLatin1Char('\n');
    out += QLatin1Char('\n') + QLatin1String(kReportHeading) + QLatin1Char('\n');
    // Clamping keeps the index inside kFilterTags: a box without a selection (-1), like a missing
    // one, counts as 0, "(All)".
    const int buyFilter = std::clamp(
        m_Page.controls.count(kBuyFilter) ? m_Page.controls.at(kBuyFilter).selection : 0, 0, 2);
    // The padding sets fixed columns: the first tag starts at 23, the second at 38 and the units
    // at 49, whatever the length of the tag.
    QString units = Blanks(23) + QLatin1String(kFilterTags[buyFilter]);
    units = units.leftJustified(38) + QLatin1String(kFilterTags[buyFilter]);
    out += units.leftJustified(49) + QLatin1String(kReportUnits) + QLatin1Char('\n');

    // The position of a line within its group tells what it holds, so the list must consist of
    // whole groups; one extra line would shift the meaning of those after it.
    const int group = m_bThreeLines ? 3 : 4;
    // These live outside the loop because a contract is gathered over several lines and written
    // only at the last line of its group.
    QString instrument, symbol, expiry, strike, optionType;
    QStringList figures;
    int decimals = 7;
    for (qsizetype i = 0; i < m_Page.lines.size(); ++i) {
        const QString line = m_Page.lines[i].left(500);
        const std::vector<Word> w = Words(line);
        // Formats the word anew and keeps its first characters, so an overlong number loses its
        // end, not its leading digits.
        auto number = [&](size_t n, int places, int keep) {
            return Decimals(WordAt(w, n).toDouble(), places).left(keep);
        };
        switch (i % group) {
        case 0: {
            instrument = WordAt(w, 0).leftJustified(6, QLatin1Char(' '), true);
            symbol = WordAt(w, 1).leftJustified(10, QLatin1Char(' '), true);
            // Taken by position, 11 characters from the start of the third word. The strike and
            // the option type below are counted as words, which holds as long as the expiry has no
            // blank in it.
            expiry = w.size() > 2 ? line.mid(w[2].at, 12).left(11) : QString();
            // The symbol was padded to ten characters for the row, so the padding has to go before
            // the lookup.
            decimals = gHandler.GetSymbolDecimals(Latin(symbol.trimmed()));
            if (PositionContracts::IsFutures(instrument.trimmed().toLatin1())) {
                // "XX" marks a future; the row written at the end of the group then leaves out
                // strike and option type.
                optionType = QStringLiteral("XX");
                strike.clear();
            } else {
                strike = WordAt(w, 3).leftJustified(10);
                optionType = WordAt(w, 4).leftJustified(2, QLatin1Char(' '), true);
            }
            // Figures are picked by index when the row is written, so those of the contract before
            // must be gone.
            figures.clear();
            break;
        }
        case 1:
            if (m_bThreeLines) {
                figures << WordAt(w, 0).rightJustified(16) << number(1, 2, 16);
            } else {
                figures << WordAt(w, 0).rightJustified(17) << number(1, 2, 15)
                        << number(2, decimals, 11);
            }
            break;
        case 2:
            if (!m_bThreeLines) {
                // The sell line brings the figures to eight: indexes 0 to 2 came from the buy
                // line, 3 to 5 are the sell side, 6 and 7 the net quantity and value.
                figures << WordAt(w, 0).rightJustified(15) << number(1, 2, 15)
                        << number(2, decimals, 11) << WordAt(w, 3).rightJustified(16)
                        << number(4, 2, 16);
                break;
            }
            [[fallthrough]];
        default: {
            // Reached at the underline, whose own text is not used: the fourth line of a day group
            // or, through the fall-through, the third of a three-line group. A group cut short
            // before it writes no row.
            QString row = instrument + QLatin1Char(' ') + symbol + QLatin1Char(' ') + expiry +
                          QLatin1Char(' ');
            if (optionType != QLatin1String("XX")) row += strike + QLatin1Char(' ') + optionType;
            row += QLatin1Char('\n') + Blanks(10);
            if (m_bThreeLines) {
                // Three-line groups have net figures only; the blanks stand in for the six buy and
                // sell columns.
                row += Blanks(91) + figures.value(0) + QLatin1Char(',') + figures.value(1);
            } else {
                // buy qty, sell qty, buy value, sell value, buy avg, sell avg, net qty, net value
                for (int k : {0, 3, 1, 4, 2, 5, 6, 7})
                    row += figures.value(k) + QLatin1Char(',');
            }
            out += row + QLatin1Char('\n');
            break;
        }
        }
    }
    if (!m_bThreeLines) {
        auto total = [&](int id) {
            const auto it = m_Page.controls.find(id);
            return it == m_Page.controls.end() ? QString() : it->second.text;
        };
        // The totals are parsed back from the labels ShowTotals filled; empty labels print as
        // zeros.
        out += QStringLiteral("\nGrand Totals") +
               QString::asprintf("%15.0f,%15.0f,%15.2f,%15.2f,",
                                 TotalLine(total(kTotalQty), 0).toDouble(),
                                 TotalLine(total(kTotalQty), 1).toDouble(),
                                 TotalLine(total(kTotalValue), 0).toDouble(),
                                 TotalLine(total(kTotalValue), 1).toDouble()) +
               Blanks(41) + QString::asprintf("%16.2f", total(kTotalNet).trimmed().toDouble());
    }
    // Replaced whole: a save that fails keeps the file as it was.
    return zfs::WriteWholeTextFile(path, Latin(out)) == zfs::ERROR_SUCCESS ? 1 : 0;
}

// The first line becomes the title and the last one the footer when the page's print callback
// hands them to the view, so both ends of this list have a fixed role.
QStringList CNetPosEngineFO::PrintLines() {
    const QString criteria = CriteriaText(true);
    if (criteria.isEmpty()) return {};
    QByteArray time, date;
    gHandler.FormatHostTime(0, time);
    gHandler.FormatHostDate(0, date);
    QStringList lines;
    lines << Blanks(7) + QString::fromLatin1(time) + Blanks(23) + ReportTitle() + Blanks(23) +
                 QString::fromLatin1(date);
    lines << QString() << QString();
    lines << QStringLiteral("Net Position For : ") + criteria;
    if (m_Page[kNetPosFor].selection != kForParticipant) lines << QString() << QString();
    // Headings: cumulative ones without a branch or user criterion.
    const int filter = m_Page[kBuyFilter].selection;
    const bool scoped = m_nBranchId != 0 || m_nUserId != 0;
    // Selections other than 0 and 2, a missing one included, take the open headings. The base is
    // only the first of three ids in use: base + 1 and base + 2 must be the following texts of the
    // same set.
    const int base = filter == 0   ? (scoped ? IDS_NP_HEAD_BUY_ALL : IDS_NP_HEAD_CUM_BUY_ALL)
                     : filter == 2 ? (scoped ? IDS_NP_HEAD_BUY_CLOSE : IDS_NP_HEAD_CUM_BUY_CLOSE)
                                   : (scoped ? IDS_NP_HEAD_BUY_OPEN : IDS_NP_HEAD_CUM_BUY_OPEN);
    const bool day = m_bDayHeading != 0;
    // Without the day heading its texts become empty lines, so the heading block takes eight lines
    // either way.
    lines << NetPosReportText(base) << NetPosReportText(base + 1)
          << (day ? NetPosReportText(IDS_NP_HEAD_POSITION) : QString())
          << NetPosReportText(base + 2) << (day ? NetPosReportText(IDS_NP_HEAD_SELL) : QString())
          << (day ? NetPosReportText(base + 2) : QString())
          << NetPosReportText(IDS_NP_HEAD_CONTRACT)
          << (day ? NetPosReportText(base + 2) : QString());
    lines << m_Page.lines << QString();
    if (!m_Page[kContractNp].checked && !m_bThreeLines) {
        // The cut applies to both lines together: 25 characters hold two quantities of 12 digits
        // and the newline between them.
        const QString qty = m_Page[kTotalQty].text.left(25);
        const QString value = m_Page[kTotalValue].text.left(22);
        lines << NetPosReportText(IDS_NP_GRAND_TOTAL);
        // The net total is a single figure and goes on the buy line only.
        lines << Blanks(10) + TotalLine(qty, 0).rightJustified(20) +
                     TotalLine(value, 0).rightJustified(15) +
                     m_Page[kTotalNet].text.left(22).rightJustified(39);
        lines << Blanks(10) + TotalLine(qty, 1).rightJustified(20) +
                     TotalLine(value, 1).rightJustified(15);
        lines << Blanks(200);
    }
    lines << Blanks(43) + NetPosReportText(IDS_END_OF_REPORT);
    return lines;
}

// --- the folders of the file dialogs ---

int CNetPosEngineFO::LoadFileSetting() {
    CAppSettings settings;
    QString value;
    settings.ReadUserValue(QLatin1String(kSettingName), value, kMarketCD);
    // With nothing stored, the folders keep the values they have.
    if (value.isEmpty()) return 1;
    // The first bar divides the value: "A|B" gives save folder A and upload folder B. A value
    // without a bar is taken as the upload folder alone, and the save folder is emptied.
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    m_strSaveFolder = bar < 0 ? QString() : value.left(bar);
    m_strUploadFolder = bar < 0 ? value : value.mid(bar + 1);
    return 1;
}

int CNetPosEngineFO::SaveFileSetting() {
    CAppSettings settings;
    // The bar is written even when a folder is empty, so that LoadFileSetting puts the other one
    // back in its place.
    settings.WriteUserValue(QLatin1String(kSettingName),
                            m_strSaveFolder + QLatin1Char('|') + m_strUploadFolder, kMarketCD);
    return 1;
}
