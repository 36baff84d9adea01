/*
 * Lists the price bounds of contracts held in the local database, lets the user narrow them by
 * contract fields, and prints the result. BuildTemplate creates the controls in the constructor;
 * OnInitDialog fills them and shows the rows of the instrument passed in. Later searches go from
 * OnSearch through ListRows, which queries the database and hands each record to AddRow for
 * formatting. The list is then the only copy of the rows, and PrintLines builds the report from
 * its texts. One column table drives headings, widths, alignment and print padding.
 */
#include "limits/ContractPriceLimitsDlg.h"

#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "localdb/PriceLimitRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "services/ContractCriteria.h"
#include "services/GlobalHandler.h"
#include "shell/CommandIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One list column. The order of the table must match the order of the texts AddRow passes to the
// item, since both are matched by index alone.
struct ContractPriceLimitsColumn {
    const char* heading;
    int width;
    bool right;
    // Width in characters on the printed line, unlike width, which is in pixels on the screen.
    int printWidth;
};
constexpr ContractPriceLimitsColumn kContractPriceLimitsColumns[] = {
    {"Instr", 60, false, 4},   {"Symbol", 90, false, 10}, {"Expiry", 80, false, 11},
    {"Strike", 55, true, 11},  {"Opt ", 40, false, 2},    {"Base Price", 70, true, 11},
    {"Buy Min", 70, true, 11}, {"Buy Max", 70, true, 11}, {"Sell Min", 70, true, 11},
    {"Sell Max", 70, true, 11}};
// Prices are stored as integers in steps of one ten-millionth: 1045025000 stands for 104.5025.
constexpr double kContractPriceLimitsUnits = 1e7;

} // namespace

CContractPriceLimitsDlg::CContractPriceLimitsDlg(const QString& instrument, QWidget* parent)
    : CContractSelDlg(kIdTemplate, parent), m_strInstrument(instrument) {
    setWindowTitle(QStringLiteral("Contract Descriptors"));
    BuildTemplate();
}

void CContractPriceLimitsDlg::BuildTemplate() {
    // Names a control after its id and passes it on, so it can be created and placed in one
    // expression. No pointer to the combo boxes is kept; OnSearch asks for them by the same ids.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(QStringLiteral("Contract Descriptor"), this);
    auto* fields = new QGridLayout(contract);
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), 0, column);
        fields->addWidget(w, 1, column);
    };
    // The template's market type and series are there but not used.
    auto* marketType = named(new QComboBox(contract), ContractCtl::MarketType);
    marketType->hide();
    auto* series = named(new QLineEdit(contract), ContractCtl::Series);
    series->hide();
    add(0, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    // The symbol and expiry edits belong to the base class and are only placed here; adding them
    // to the layout makes them children of the group box.
    add(1, "Symbol", &SymbolEdit());
    add(2, "Expiry Date", &ExpiryEdit());
    add(3, "Strike Price", named(new QLineEdit(contract), ContractCtl::Strike));
    add(4, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));
    auto* search = new QPushButton(QStringLiteral("&Search"), contract);
    // Enter in a field starts the search.
    search->setDefault(true);
    fields->addWidget(named(search, kIdSearch), 1, 5);

    m_pList = new QTreeWidget(this);
    named(m_pList, kIdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setColumnCount(int(std::size(kContractPriceLimitsColumns)));
    QStringList headings;
    for (const ContractPriceLimitsColumn& c : kContractPriceLimitsColumns)
        headings << QString::fromLatin1(c.heading);
    m_pList->setHeaderLabels(headings);
    int width = 0;
    for (int i = 0; i < int(std::size(kContractPriceLimitsColumns)); ++i) {
        m_pList->setColumnWidth(i, kContractPriceLimitsColumns[i].width);
        width += kContractPriceLimitsColumns[i].width;
    }
    // The column widths add up to 675, so the list is at least 699 pixels wide and the columns fit
    // without scrolling sideways.
    m_pList->setMinimumWidth(width + 24);

    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(named(print, kIdPrint));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
}

void CContractPriceLimitsDlg::OnInitDialog() {
    // The base class initialises first, then the combo boxes are filled; the instrument can be
    // selected only once its entries exist.
    CContractSelDlg::OnInitDialog();
    FillInstrumentCombo(ContractFill::Futures | ContractFill::Options);
    FillOptionTypeCombo(ContractFill::All | ContractFill::NoSelection, 1);
    SetContractFieldLimits();
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    // findText gives -1 for an instrument not in the list, which leaves the combo box without a
    // selection.
    instrument->setCurrentIndex(instrument->findText(m_strInstrument));
    OnSelChangeInstrument();
    // Uses the instrument from the constructor, not the combo box, so the first listing does not
    // depend on the selection having succeeded. The other criteria start empty.
    ListRows(m_strInstrument, QString(), QString(), QString(), QString());
}

void CContractPriceLimitsDlg::OnSearch() {
    // Each text is cut to the length used for its criterion: 6, 10, 11, 11 and 2 characters. Edits
    // are trimmed before the cut, so leading blanks do not use up that length.
    ListRows(Combo(ContractCtl::Instrument)->currentText().left(6),
             SymbolEdit().text().trimmed().left(10), ExpiryEdit().text().trimmed().left(11),
             Edit(ContractCtl::Strike)->text().trimmed().left(11),
             Combo(ContractCtl::OptionType)->currentText().left(2));
}

void CContractPriceLimitsDlg::ListRows(const QString& instrument, const QString& symbol,
                                       const QString& expiry, const QString& strike,
                                       const QString& optionType) {
    // Cleared before the query, so without a local database, or with no match, the list ends up
    // empty instead of keeping the previous result.
    m_pList->clear();
    ContractCriteria criteria{};
    SetFieldString(criteria.instrumentName, instrument);
    SetFieldString(criteria.symbol, symbol);
    SetFieldString(criteria.expiry, expiry);
    SetFieldString(criteria.strike, strike);
    SetFieldString(criteria.optionType, optionType);
    std::vector<OrderEntryLimit> rows;
    if (gLocalDB) gLocalDB->GetOrdEntLim(criteria, rows);
    for (const OrderEntryLimit& row : rows)
        AddRow(row);
}

void CContractPriceLimitsDlg::AddRow(const OrderEntryLimit& r) {
    // Set again for each row, because the number of decimals depends on the symbol.
    m_nDecimals = gHandler.GetSymbolDecimals(FieldText(r.symbol));
    // Dividing by a double keeps the fraction. With two decimals 1045025000 becomes "104.50", with
    // four "104.5025".
    const auto price = [this](std::int32_t units) {
        return QString::asprintf("%3.*f", m_nDecimals, units / kContractPriceLimitsUnits);
    };
    QByteArray expiry;
    gHandler.FormatHostDate(r.expiry, expiry);
    // A strike of -1 marks a contract without strike and option type; both cells stay blank
    // instead of showing a converted -1.
    const bool future = r.strikePrice == -1;
    auto* item = new QTreeWidgetItem(
        m_pList,
        {QString::fromLatin1(FieldText(r.instrumentName)), QString::fromLatin1(FieldText(r.symbol)),
         QString::fromLatin1(expiry), future ? QString() : price(r.strikePrice),
         future ? QString() : QString::fromLatin1(FieldText(r.optionType)), price(r.basePrice),
         price(r.buyMinimum), price(r.buyMaximum), price(r.sellMinimum), price(r.sellMaximum)});
    for (int i = 0; i < int(std::size(kContractPriceLimitsColumns)); ++i)
        if (kContractPriceLimitsColumns[i].right) item->setTextAlignment(i, Qt::AlignRight);
}

QStringList CContractPriceLimitsDlg::PrintLines() const {
    // Seven fixed lines come first, and position matters: the title, the closing text, a blank,
    // the column headings and three blanks. The rows start at index 7.
    QStringList lines{QStringLiteral("PRICE LIMITS"),
                      QStringLiteral("End of Report"),
                      QString(),
                      QStringLiteral("Instr \tSymb       Exp Dt.    \tSt.Pri    \tOp BasePri    "
                                     "BuyMin     BuyMax     SellMin    SellMax    "),
                      QString(),
                      QString(),
                      QString()};
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        QString line;
        for (int c = 0; c < int(std::size(kContractPriceLimitsColumns)); ++c) {
            QString cell = row->text(c);
            // Blanks go after the text, so prices print left-aligned although the list shows them
            // on the right. "104.50" in a column of 11 asks for 5 blanks.
            gHandler.AppendBlanks(cell,
                                  kContractPriceLimitsColumns[c].printWidth - int(cell.size()));
            line += cell;
        }
        // Each row takes two lines, itself and a blank, so 3 rows make 7 + 6 = 13 lines.
        lines << line << QString();
    }
    return lines;
}

void CContractPriceLimitsDlg::OnPrint() {
    CPrintView* view = CPrintView::GetPrintView();
    // Leaves the lines alone during a running print job, which would otherwise have its text
    // replaced.
    if (!view || view->IsPrinting()) return;
    view->Lines() = PrintLines();
    // The command carries no text, so the lines must be in the view before it is sent.
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintDirect, 0);
}
