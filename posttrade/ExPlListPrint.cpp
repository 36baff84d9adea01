/*
 * Prints the inquiry list by turning it into plain text lines and passing them to the print view.
 * The heading lines come from the criteria and the body from the rows of the tree widget, so the
 * print follows what is listed at that moment. The line order matters: the first two lines are
 * taken off as title and footer, and the rest becomes the body.
 */
#include "posttrade/ExPlListPrint.h"

#include "posttrade/ExPlListLine.h"
#include "printing/ListReport.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <QTreeWidget>

namespace {

constexpr int kExPlPrintContractIndent = 15;
constexpr int kExPlPrintActivityIndent = 10;
constexpr int kExPlPrintOutstandingIndent = 15;

// The text is taken by value, so the blanks go into a copy and the caller's string is unchanged.
QString ExPlPrintIndented(QString text, int blanks) {
    gHandler.PrependBlanks(text, blanks);
    return text;
}

// A text blank-padded on the right to its width; a longer one is kept whole.
QString ExPlPrintPadded(const char* field, std::size_t size, int width) {
    return QString::fromLatin1(FieldText(field, size)).leftJustified(width, QLatin1Char(' '));
}

} // namespace

// The list is held by reference and must outlive this object; the criteria are a copy.
CExPlListPrint::CExPlListPrint(const QTreeWidget& list, ExPlCriteria criteria)
    : m_List(list), m_Criteria(criteria) {}

// The column heading and the rows both use this indent, which keeps the names over their columns.
int CExPlListPrint::RowIndent() const {
    return m_Criteria.activityLog ? kExPlPrintActivityIndent : kExPlPrintOutstandingIndent;
}

void CExPlListPrint::AddHeading(QStringList& lines) const {
    QString time, date;
    gHandler.FormatCurrentTime(time, "%H:%M:%S");
    gHandler.FormatCurrentTime(date, " %d %B %Y");
    lines << time + QStringLiteral("        EXCERSICE AND POSITION LIQUIDATION   ") + date
          << QStringLiteral("     END  OF  LIST") << QString();
    AddContractLines(lines);
    lines << QString() << QString();
    const bool activity = m_Criteria.activityLog != 0;
    lines << ExPlPrintIndented(activity
                                   ? QStringLiteral("                             ACTIVITY LOG  ")
                                   : QStringLiteral("                             OUTSTANDING "
                                                    "REQUESTS "),
                               kExPlPrintActivityIndent);
    lines << QString() << QString();
    lines << ExPlPrintIndented(QString::fromLatin1(ExPlListHeading(activity)), RowIndent());
    lines << QString() << QString();
}

void CExPlListPrint::AddContractLines(QStringList& lines) const {
    const ExPlCriteria& c = m_Criteria;
    lines << ExPlPrintIndented(
        QStringLiteral(" Inst.Name    Symbol        Exp.Date      Str.Price        Opt.Type"),
        kExPlPrintContractIndent);
    // The widths 12, 12, 16 and 21 start the symbol at 12, the expiry at 24, the strike at 40 and
    // the option type at 61, before the indent.
    const QString contract = ExPlPrintPadded(c.instrument, sizeof c.instrument, 12) +
                             ExPlPrintPadded(c.symbol, sizeof c.symbol, 12) +
                             ExPlPrintPadded(c.expiry, sizeof c.expiry, 16) +
                             ExPlPrintPadded(c.strike, sizeof c.strike, 21) +
                             QString::fromLatin1(FieldText(c.optionType));
    lines << ExPlPrintIndented(contract, kExPlPrintContractIndent);
}

void CExPlListPrint::AddRows(QStringList& lines) const {
    // Reads top-level items in list order; an empty list prints its heading alone.
    for (int i = 0; i < m_List.topLevelItemCount(); ++i)
        lines << ExPlPrintIndented(m_List.topLevelItem(i)->text(0).left(kExPlListLineMax),
                                   RowIndent());
}

QStringList CExPlListPrint::Lines() const {
    QStringList lines;
    AddHeading(lines);
    AddRows(lines);
    return lines;
}

// AddHeading puts in the title and footer even for an empty list, so the first two indexes exist.
// The print command is sent after the view has accepted the lines.
void CExPlListPrint::Print() {
    if (!ListReport::CanPrint()) return;
    const QStringList lines = Lines();
    if (!ListReport::FillPrintView(lines[0], lines[1], lines.mid(2))) return;
    ListReport::SendPrintCommand(true);
}
