/*
 * Marks which contracts belong to the ticker of a market, one bit per market type in a contract's
 * ticker bits. The list is filled by a search on the contract fields or from a stored portfolio;
 * each row carries its token and bits as item data, and its selection stands for the mark. Saving
 * turns the selection back into bits and writes them through gLocalDB. m_nPortfolio tells the two
 * modes apart: at -1 the rows share the market behind m_nTickerBit, from 0 up each row has its own
 * market. Changing the criteria therefore empties the list and resets the portfolio together.
 */
#include "marketwatch/TickerSelectionDlg.h"

#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "localdb/PortfolioRecords.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// Upper bounds of instrument type ranges that decide which criteria a search reads. Type 200 still
// uses the series, 201 to 1000 the expiry alone, and 1001 upward the expiry, strike and option
// type.
constexpr int kTickerSelLastCash = 200;
constexpr int kTickerSelLastFutures = 1000;
constexpr int16_t kTickerSelPortfolioSlot = 1;
constexpr int32_t kTickerSelAny = 0; // the selection's expiry or strike that matches any
constexpr int kTickerSelStrikeDecimals = 7;
constexpr uint32_t kTickerSelInstruments =
    ContractFill::All | ContractFill::Futures | ContractFill::Options;
// Both roles are stored on column 0, whichever column shows the text.
constexpr int kTickerSelTokenRole = Qt::UserRole;
constexpr int kTickerSelBitsRole = Qt::UserRole + 1;
// Index of the last entry of kTickerSelColumns; it has to move with the table.
constexpr int kTickerSelNameColumn = 7;

struct TickerSelColumn {
    const char* heading;
    int width;
};
// The order is fixed by AddRow, which writes the market to column 0, the contract texts to 1 to 6
// and the name to 7. The widths are minimums that BuildTemplate raises to fit the captions.
constexpr TickerSelColumn kTickerSelColumns[] = {{"Mkt", 15},  {"Instru", 60}, {"Symbol", 90},
                                                 {"Ser", 30},  {"Expiry", 80}, {"Strike", 55},
                                                 {"Opt ", 40}, {"Name", 190}};

// Rebuilds the record for WriteSecInfo from a row's item data. Fields other than the token and the
// bits stay zero.
TickerRowData TickerSelRowData(const QTreeWidgetItem* row) {
    TickerRowData data{};
    data.token = row->data(0, kTickerSelTokenRole).toInt();
    data.tickerBits = int16_t(row->data(0, kTickerSelBitsRole).toInt());
    return data;
}

} // namespace

// The bits don't follow the order of the market types: 1, 2, 3, 4 give 4, 2, 1, 8. An unknown type
// gives 0, which marks nothing: or-ing it in or masking it out leaves the bits as they were.
int16_t CTickerSelectionDlg::TickerBitOf(int marketType) {
    switch (marketType) {
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 8;
    default:
        return 0;
    }
}

CTickerSelectionDlg::CTickerSelectionDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    setWindowTitle(QStringLiteral("Ticker Selection"));
    BuildTemplate();
}

// Makes the controls under the object names of their dialog item ids, lays them out and connects
// them. The symbol and expiry edits come from the base class, so they are only placed here, and
// the layout makes them children of the contract group.
void CTickerSelectionDlg::BuildTemplate() {
    const auto named = [](auto* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    auto* fields = new QGridLayout(contract);
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), 0, column);
        fields->addWidget(w, 1, column);
    };
    auto* market = named(new QComboBox(contract), ContractCtl::MarketType);
    market->setMinimumContentsLength(8);
    market->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(0, "Market", market);
    add(1, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    add(2, "Symbol", &SymbolEdit());
    add(3, "Series", named(new QLineEdit(contract), ContractCtl::Series));
    add(4, "Expiry Date", &ExpiryEdit());
    add(5, "Strike Price", named(new QLineEdit(contract), ContractCtl::Strike));
    add(6, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));
    m_pSearch = named(new QPushButton(QStringLiteral("&Search"), contract), IdSearch);
    fields->addWidget(m_pSearch, 1, 7);

    auto* portfolio = new QGroupBox(QStringLiteral("Portfolio Name"), this);
    auto* portfolioRow = new QHBoxLayout(portfolio);
    m_pPortfolio = named(new QComboBox(portfolio), IdPortfolio);
    m_pPortfolio->setMinimumContentsLength(12);
    portfolioRow->addWidget(m_pPortfolio);

    m_pList = named(new QTreeWidget(this), IdList);
    m_pList->setRootIsDecorated(false);
    // A click toggles one row and leaves the others alone, so the selection can serve as a set of
    // independent marks.
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionsMovable(true);
    m_pList->setColumnCount(int(std::size(kTickerSelColumns)));
    QStringList headings;
    for (const TickerSelColumn& c : kTickerSelColumns)
        headings << QString::fromLatin1(c.heading);
    m_pList->setHeaderLabels(headings);
    int width = 0;
    for (int i = 0; i < int(std::size(kTickerSelColumns)); ++i) {
        // The captions must stay readable in the application's font.
        const int w = std::max(kTickerSelColumns[i].width,
                               m_pList->fontMetrics().horizontalAdvance(headings[i]) + 16);
        m_pList->setColumnWidth(i, w);
        width += w;
    }
    m_pList->setMinimumSize(width + 24, 220);

    m_pStatus = named(new QLabel(this), IdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStatus, 1);
    m_pSelectAll = named(new QPushButton(QStringLiteral("S&elect All"), this), IdSelectAll);
    m_pClearAll = named(new QPushButton(QStringLiteral("&Clear All"), this), IdClearAll);
    m_pSave = named(new QPushButton(QStringLiteral("S&ave"), this), IdSave);
    auto* exit = named(new QPushButton(QStringLiteral("E&xit"), this), IdExit);
    for (QPushButton* b : {m_pSelectAll, m_pClearAll, m_pSave, exit}) {
        // Without this, a focused button would become the dialog's default and take the Enter key
        // from Save.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_pSave->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    auto* portfolioLine = new QHBoxLayout;
    portfolioLine->addWidget(portfolio);
    portfolioLine->addStretch(1);
    layout->addLayout(portfolioLine);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    connect(m_pSearch, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(m_pSelectAll, &QPushButton::clicked, this, [this] { SetAllRows(1); });
    connect(m_pClearAll, &QPushButton::clicked, this, [this] { SetAllRows(0); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The activated signal comes only from the user's choice, so the setCurrentIndex(-1) in
    // ClearPortfolio doesn't run OnPortfolioChange.
    connect(m_pPortfolio, &QComboBox::activated, this, [this] { OnPortfolioChange(); });
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&SymbolEdit()), Edit(ContractCtl::Series),
                            static_cast<QLineEdit*>(&ExpiryEdit()), Edit(ContractCtl::Strike)})
        edit->installEventFilter(this);
}

// Entering a watched field drops the current list through OnCriteriaFocus. The event still goes on
// to the base class, so the field receives its focus as usual.
bool CTickerSelectionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) OnCriteriaFocus();
    return CContractSelDlg::eventFilter(watched, event);
}

void CTickerSelectionDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    // After the base's own handling of both lists, which its initialisation connects.
    connect(Combo(ContractCtl::MarketType), &QComboBox::activated, this,
            [this] { OnMarketChange(); });
    connect(Combo(ContractCtl::Instrument), &QComboBox::activated, this,
            [this] { OnInstrumentChange(); });
    // Without a user font in the slot the controls keep the font they have.
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Combo(ContractCtl::MarketType), Combo(ContractCtl::Instrument), &SymbolEdit(),
                 Edit(ContractCtl::Series), &ExpiryEdit(), Edit(ContractCtl::Strike),
                 Combo(ContractCtl::OptionType), m_pPortfolio})
            w->setFont(*font);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&SymbolEdit()), Edit(ContractCtl::Series),
                            static_cast<QLineEdit*>(&ExpiryEdit()), Edit(ContractCtl::Strike)})
        edit->setEnabled(false);
    Combo(ContractCtl::OptionType)->setEnabled(false);
    m_pList->clear();
    SetContractFieldLimits();
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    FillOptionTypeCombo(ContractFill::All | ContractFill::NoSelection);
    FillInstrumentCombo(kTickerSelInstruments);
    // Index 0 is market type 1, so the index and the bit must be set as a pair; OnMarketChange
    // keeps them matched afterwards.
    m_nMarketIndex = 0;
    m_nTickerBit = TickerBitOf(1);
    EnableRowButtons(false);
    FillPortfolios();
}

// Loads the portfolio names, cut to 10 characters; the shown text later becomes the lookup key. A
// combo box makes its first item current when it is added to an empty list, so the selection is
// cleared at the end.
void CTickerSelectionDlg::FillPortfolios() {
    m_pPortfolio->clear();
    std::vector<PortfolioRecord> names;
    if (gLocalDB) gLocalDB->GetPortfolioNames(names, kTickerSelPortfolioSlot);
    for (const PortfolioRecord& r : names)
        m_pPortfolio->addItem(FieldString(r.name).left(10));
    ClearPortfolio();
}

// The combo box and m_nPortfolio are reset together, because SaveTickerFlags takes its mode from
// the member and not from the combo box.
void CTickerSelectionDlg::ClearPortfolio() {
    m_pPortfolio->setCurrentIndex(-1);
    m_nPortfolio = -1;
}

void CTickerSelectionDlg::EnableRowButtons(bool enable) {
    for (QPushButton* b : {m_pSelectAll, m_pClearAll, m_pSave})
        b->setEnabled(enable);
}

void CTickerSelectionDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

QString CTickerSelectionDlg::StatusText() const {
    return m_pStatus->text();
}

// Leaves portfolio mode before listing, so that a later save applies the chosen market's bit to
// the rows found. The row buttons come on only if there are rows.
void CTickerSelectionDlg::OnSearch() {
    SetStatus({});
    ClearPortfolio();
    if (Combo(ContractCtl::Instrument)->currentText() == QLatin1String("ALL"))
        ListAllContracts();
    else
        ListSelectedContracts();
    EnableRowButtons(m_pList->topLevelItemCount() > 0);
}

void CTickerSelectionDlg::ListAllContracts() {
    ContractSel::BeginContractListing(m_pList, m_pStatus);
    std::vector<ContractRecord> contracts;
    if (gLocalDB) gLocalDB->GetMultipleSecurity(ContractKey{}, contracts);
    const int marketType = m_nMarketIndex + 1;
    for (const ContractRecord& c : contracts) {
        // Tokens 1 to 1000 are the market's own records, not contracts.
        if (c.token >= 1 && c.token <= kTickerSelLastFutures) continue;
        // The row starts selected if the contract already has the market's bit: bits 5 are
        // selected for bit 4 and not for bit 2.
        AddRow(c, marketType, true, (c.tickerBits & m_nTickerBit) != 0);
    }
    ContractSel::EndContractListing(m_pList, m_pStatus);
}

// Builds a search key from the typed fields. Expiry and strike begin at -1 and series and option
// type at XX, the values for fields that don't apply; the instrument type then decides which of
// them are replaced by what the user typed.
void CTickerSelectionDlg::ListSelectedContracts() {
    ContractSel::BeginContractListing(m_pList, m_pStatus);
    ContractKey key{};
    SetFieldString(key.instrumentName, Combo(ContractCtl::Instrument)->currentText());
    const int type = GetInstrumentType();
    SetFieldString(key.symbol, SymbolEdit().text().trimmed().left(10));
    key.expiryDate = -1;
    key.strikePrice = -1;
    SetFieldString(key.series, QStringLiteral("XX"));
    SetFieldString(key.optionType, QStringLiteral("XX"));
    if (type <= kTickerSelLastCash) {
        SetFieldString(key.series, Edit(ContractCtl::Series)->text().trimmed().left(2));
    } else {
        // An expiry or strike left empty selects any.
        key.expiryDate = kTickerSelAny;
        const QByteArray expiry = ExpiryEdit().text().trimmed().left(10).toLatin1();
        if (!expiry.isEmpty()) {
            const qint64 host =
                gHandler.DateTimeToHostTime(nullptr, expiry.constData(), nullptr, nullptr);
            // A date that gives no host time of at least 1 becomes -1 and not 0, since 0 would
            // match any expiry.
            key.expiryDate = host >= 1 ? int32_t(gHandler.ToExpiryTime(host)) : -1;
        }
    }
    // A strike that is no number names no contract.
    bool strikeRead = true;
    if (type > kTickerSelLastFutures) {
        // The typed strike in units of 1e-7, decimal for decimal.
        const QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().left(11).toLatin1();
        key.strikePrice = kTickerSelAny;
        if (!strike.isEmpty()) {
            // A typed 1.25 becomes 12500000.
            const std::optional<int32_t> units =
                gHandler.TextToUnits(strike, kTickerSelStrikeDecimals);
            strikeRead = units.has_value();
            // An unreadable strike also ends up as 0 here, which would match any strike;
            // strikeRead keeps that key from being used.
            key.strikePrice = units.value_or(kTickerSelAny);
        }
        const QString option = Combo(ContractCtl::OptionType)->currentText();
        SetFieldString(key.optionType, option.isEmpty() ? QStringLiteral("  ") : option);
    }
    std::vector<ContractRecord> contracts;
    const int marketType = m_nMarketIndex + 1;
    if (strikeRead && gLocalDB && gLocalDB->GetMultipleSecBySelection(key, contracts) == 0)
        for (const ContractRecord& c : contracts)
            AddRow(c, marketType, true, (c.tickerBits & m_nTickerBit) != 0);
    ContractSel::EndContractListing(m_pList, m_pStatus);
}

// Lists a portfolio's contracts, each with the market of its own entry. Contracts and entries are
// paired by index, so the loop stops at the shorter of the two.
void CTickerSelectionDlg::ListPortfolioContracts(const QString& name) {
    ContractSel::BeginContractListing(m_pList, m_pStatus);
    PortfolioKey key{};
    SetFieldText(key.name, name.toLatin1());
    std::vector<ContractRecord> contracts;
    std::vector<PortfolioRecord> entries;
    if (gLocalDB) gLocalDB->GetMultipleSecByPorf(key, contracts, entries, kTickerSelPortfolioSlot);
    for (size_t i = 0; i < contracts.size() && i < entries.size(); ++i) {
        // listKind serves as the market type; entries outside 1 to 4 have no ticker bit and are
        // left out.
        const int marketType = entries[i].listKind;
        if (marketType < 1 || marketType > 4) continue;
        AddRow(contracts[i], marketType, false,
               (contracts[i].tickerBits & TickerBitOf(marketType)) != 0);
    }
    ContractSel::EndContractListing(m_pList, m_pStatus);
}

// Adds one row; the list owns it from its construction. Search listings fill the name column,
// portfolio listings leave it empty.
void CTickerSelectionDlg::AddRow(const ContractRecord& c, int marketType, bool withName,
                                 bool selected) {
    auto* row = new QTreeWidgetItem(m_pList);
    row->setData(0, kTickerSelTokenRole, c.token);
    row->setData(0, kTickerSelBitsRole, int(c.tickerBits));
    // This text is more than display: in portfolio mode SaveTickerFlags turns it back into the
    // market type to find the row's bit.
    row->setText(0, gHandler.MarketTypeToText(marketType));
    const ContractSel::ContractColumns columns = ContractSel::ContractColumnTexts(c, 3);
    int column = 1;
    for (const QString* text : {&columns.instrument, &columns.symbol, &columns.series,
                                &columns.expiry, &columns.strike, &columns.optionType})
        row->setText(column++, *text);
    if (withName) row->setText(kTickerSelNameColumn, FieldString(c.securityName));
    // Selecting works only on an item that is already in a tree, which the constructor argument
    // ensures.
    row->setSelected(selected);
}

// Switches to portfolio mode and lists the chosen portfolio if the database still has it, a result
// of 0 meaning found. Search stays disabled until a criteria field gets the focus or the market or
// instrument changes.
void CTickerSelectionDlg::OnPortfolioChange() {
    m_pSearch->setEnabled(false);
    EnableRowButtons(true);
    m_pList->clear();
    m_nPortfolio = m_pPortfolio->currentIndex();
    if (m_nPortfolio < 0) return;
    const QString name = m_pPortfolio->currentText();
    PortfolioKey key{};
    SetFieldText(key.name, name.toLatin1());
    PortfolioRecord found{};
    if (gLocalDB && gLocalDB->PortfolioExists(key, &found, kTickerSelPortfolioSlot) == 0)
        ListPortfolioContracts(name);
}

// Sets or clears the mark on every row, in the kept bits and in the selection. With bit 4, bits 1
// become 5 on select and return to 1 on clear. Nothing reaches the database until the save.
void CTickerSelectionDlg::SetAllRows(int select) {
    m_pList->setFocus();
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_pList->topLevelItem(i);
        int bits = row->data(0, kTickerSelBitsRole).toInt();
        bits = select ? (bits | m_nTickerBit) : (bits & ~m_nTickerBit);
        row->setData(0, kTickerSelBitsRole, bits);
        row->setSelected(select != 0);
    }
}

void CTickerSelectionDlg::OnSave() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(QStringLiteral("------Updating----------"));
    // A current portfolio index of 0 or more means the rows may belong to different markets.
    const int refused = SaveTickerFlags(m_nPortfolio >= 0);
    QGuiApplication::restoreOverrideCursor();
    // What the save did, in words: the marks of every contract listed, or how many it lost.
    const int rows = m_pList->topLevelItemCount();
    SetStatus(refused ? QStringLiteral("%1 of %2 contracts could not be saved; the next search "
                                       "shows them as they were.")
                            .arg(refused)
                            .arg(rows)
                      : QStringLiteral("Ticker selection saved for %1 contracts.").arg(rows));
}

// Writes each row's mark to the database and returns how many rows were refused; one refusal
// doesn't stop the rest. Without a database every row counts as refused.
int CTickerSelectionDlg::SaveTickerFlags(bool portfolio) {
    if (!gLocalDB) return m_pList->topLevelItemCount();
    int refused = 0;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_pList->topLevelItem(i);
        TickerRowData data = TickerSelRowData(row);
        int16_t bit = m_nTickerBit;
        if (portfolio) {
            // A contract may be listed under several markets, so its bits are read afresh for each
            // row. If stored bits are 0 and the rows for markets 1 and 3 are both selected, the
            // first writes 4 and the second reads 4 and writes 5; bits kept in the rows would lose
            // the first mark.
            data.tickerBits = gLocalDB->GetSecTickerBits(data.token);
            bit = TickerBitOf(gHandler.MarketTypeFromText(row->text(0)));
        }
        // Only the one market's bit changes: bits 6 with bit 4 become 2 when the row isn't
        // selected.
        data.tickerBits =
            int16_t(row->isSelected() ? (data.tickerBits | bit) : (data.tickerBits & ~bit));
        row->setData(0, kTickerSelBitsRole, int(data.tickerBits));
        // A refused write leaves the contract as it was; the next listing shows it.
        if (gLocalDB->WriteSecInfo(data.token, 0, &data) != 0) ++refused;
    }
    return refused;
}

// The listed selection shows the previous market's marks, so the list is emptied before the bit
// changes; otherwise a save would store those marks under the new market.
void CTickerSelectionDlg::OnMarketChange() {
    m_pList->clear();
    ClearPortfolio();
    m_pSearch->setEnabled(true);
    EnableRowButtons(true);
    // A combo box without a choice reports -1, which is taken as the first market. Index 2 is
    // market type 3 and gives bit 1.
    m_nMarketIndex = std::max(0, Combo(ContractCtl::MarketType)->currentIndex());
    m_nTickerBit = TickerBitOf(m_nMarketIndex + 1);
    SetStatus({});
}

// Typed criteria belong to the previous instrument, so they are cleared along with the list, and a
// new search is needed before anything can be saved.
void CTickerSelectionDlg::OnInstrumentChange() {
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&SymbolEdit()), Edit(ContractCtl::Series),
                            static_cast<QLineEdit*>(&ExpiryEdit()), Edit(ContractCtl::Strike)})
        edit->clear();
    m_pList->clear();
    ClearPortfolio();
    m_pSearch->setEnabled(true);
    EnableRowButtons(false);
    SetStatus({});
}

// The criteria may be about to change, so the list they produced goes as soon as a field is
// entered, along with selections not yet saved.
void CTickerSelectionDlg::OnCriteriaFocus() {
    m_pList->clear();
    m_pSearch->setEnabled(true);
    EnableRowButtons(false);
    ClearPortfolio();
}

void CTickerSelectionDlg::OnCancel() {
    m_pList->clear();
    // Must be done() and not reject(): the override below calls this method, so reject() would
    // recurse without end.
    done(QDialog::Rejected);
}

// Escape and closing the window arrive here in a QDialog, so they take the same way out as the
// Exit button.
void CTickerSelectionDlg::reject() {
    OnCancel();
}

// Registers the maker for this dialog's command id, so that callers can open it without knowing
// the class.
void InstallTickerSelection() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::TickerSelection,
                             CommandDialogs::DialogMaker<CTickerSelectionDlg>());
}
