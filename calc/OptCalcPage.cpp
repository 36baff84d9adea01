/*
 * Prices one option contract or a whole series and shows a table of results, a short contract list
 * beside it and a text report. Calculate() drives the work: it checks the fields, reads them into
 * members, then PriceContract() runs once per contract, taking gaps from the local database and
 * appending a row of finished texts to m_Rows. The table model reads those rows by reference and
 * learns of changes only through Reset(), so each emptying or filling must end with it. The
 * contract being priced travels in m_nToken, which has to be set before PriceContract() is called.
 */
#include "calc/OptCalcPage.h"

#include "calc/CalcFields.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/PricingInputs.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "services/DataPaths.h"
#include "services/FloatFormat.h"
#include "services/OptionType.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr int kOptCalcMarketCD = 1;
// Contract tokens below this are refused by ValidateContractFields().
constexpr int32_t kOptCalcFirstOption = 1001;
// Asset tokens from 1 to this one take their spot from the asset values; other tokens take it from
// the market information.
constexpr int32_t kOptCalcLastAsset = 1000;
// Stored strikes are whole numbers of this unit: 842500000 stands for 84.25. An int32_t therefore
// reaches 214.7483647 at most.
constexpr double kOptCalcStrikeUnit = 1e-7;
constexpr int kOptCalcStrikeDecimals = 7;
constexpr int kOptCalcDetailLines = 7;
constexpr int kOptCalcSuspended = 3;
const char kOptCalcRule[] = "-----------------------------------------------------------\n";
// The order is shared with the array of pointers in COptCalcResultsModel::data(); a column added
// or moved here has to be added or moved there too.
constexpr const char* kOptCalcColumns[] = {"Spot Price",   "Interest Rate", "Imp Volatility",
                                           "Option Price", "Delta",         "Gamma",
                                           "Theta",        "Vega",          "Rho"};

// "%f" of the value cut two characters after the point (no rounding).
QString OptCalcCutTwo(double value) {
    // "%f" writes six decimals, and the cut keeps the point and two digits: 6.259 becomes
    // "6.259000", then "6.25". A caller that wants rounding adds half a unit first, as MakeRow()
    // does for the volatility. Text without a point, such as "inf", stays as it is.
    QString text = QString::asprintf("%f", value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) text.truncate(point + 3);
    return text;
}

// The printf format is itself built at run time, since the number of decimals depends on the
// symbol. The last argument is 1 only for a positive width; strikes pass -1 and so get 0.
QString OptCalcNumber(double value, int width, int decimals) {
    QByteArray format;
    BuildFloatFormat(format, width, decimals, width > 0 ? 1 : 0);
    return QString::asprintf(format.constData(), value);
}

QString OptCalcGreek(double value) {
    // A finite number with four decimals has at least six characters, so the width of 5 adds no
    // padding.
    return QString::asprintf("%5.4f", gHandler.RoundTo4Decimals(value));
}

// A typed strike in units of 1e-7.
std::optional<int32_t> OptCalcStrikeUnits(const QString& text) {
    // Seven decimals match kOptCalcStrikeUnit: "84.25" gives 842500000. Callers must test for a
    // missing value, which is not the same as a strike of 0.
    return gHandler.TextToUnits(text.toLatin1(), kOptCalcStrikeDecimals);
}

QString OptCalcHostDate(qint64 hostTime) {
    QByteArray text;
    gHandler.FormatHostDate(hostTime, text);
    return QString::fromLatin1(text);
}

} // namespace

// --- pricing one row ---

double OptCalc::ImpliedVolatility(const RowInputs& in) {
    // On the expiry day the time is 0, so one day (1/365, about 0.00274) stands in for it and the
    // solver gets a time above zero. MakeRow() does not make this replacement: such a row can show
    // a volatility while its greeks stay "***".
    const double years = in.years == 0 ? 1.0 / 365 : in.years;
    // The solver takes the strike as a price and the rate as a fraction: 842500000 becomes 84.25,
    // and 6.5 percent becomes 0.065. OptionPriceAndGreeks() in MakeRow() is given the strike in
    // its stored units instead, so the two calls must not be made alike.
    const double K = in.strike * kOptCalcStrikeUnit;
    const double r = in.effectiveRate * 0.01;
    return OptionType::IsCall(in.optionType)
               ? gHandler.ImpliedVolatilityCall(in.spot, K, r, years, in.premium)
               : gHandler.ImpliedVolatilityPut(in.spot, K, r, years, in.premium);
}

// Turns the numbers of one contract into the texts the table and the report show. The optional
// greeks argument receives the values as computed, even where the row itself shows "***".
CalcRow OptCalc::MakeRow(const RowInputs& in, const QString& instrument, const QString& symbol,
                         const QString& expiry, CGlobalHandler::GreekValues* greeks) {
    // A deep in-the-money option is worth its discounted intrinsic value: the pricing gives it,
    // greeks and all, wherever d1 and d2 lie.
    CGlobalHandler::GreekValues g;
    gHandler.OptionPriceAndGreeks(in.volatility, in.effectiveRate * 0.01, in.spot, in.strike,
                                  in.years, in.optionType, g);
    if (greeks) *greeks = g;
    const int d = in.decimals;
    // Without a volatility or with no time left the model's figures are not shown: the greeks
    // become "***" and the price column falls back to the premium that was passed in.
    const bool priced = in.volatility != 0 && in.years > 0;
    CalcRow row;
    row.instrument = instrument;
    row.symbol = symbol;
    row.expiry = expiry;
    row.optionType = QString::fromLatin1(in.optionType);
    row.strike = OptCalcNumber(in.strike * kOptCalcStrikeUnit, -1, d);
    row.spot = OptCalcNumber(in.spot, 3, d);
    // This is the rate the user knows, not the one used for pricing: with a rate of 6.5 and a
    // foreign rate of 1.5 the option is priced at 5.0 while the column reads "6.50".
    row.rate = OptCalcCutTwo(in.rememberedRate);
    // Adding half of the last digit before the cut rounds a positive value: 0.12346 gives 12.346,
    // then 12.351, shown as "12.35". A volatility of exactly 0 means that none was found or given.
    row.volatility =
        in.volatility != 0 ? OptCalcCutTwo(in.volatility * 100 + 0.005) : QStringLiteral("***");
    row.price = OptCalcNumber(priced ? g.price : in.premium, 3, d);
    const QString none = QStringLiteral("***");
    row.delta = priced ? OptCalcGreek(g.delta) : none;
    row.gamma = priced ? OptCalcGreek(g.gamma) : none;
    row.theta = priced ? OptCalcGreek(g.theta) : none;
    row.vega = priced ? OptCalcGreek(g.vega) : none;
    row.rho = priced ? OptCalcGreek(g.rho) : none;
    // Kept as text for WriteReport(), which parses it again to decide whether the greeks are
    // printed; the table has no column for it.
    row.years = QString::asprintf("%f", in.years);
    return row;
}

// --- the results list: texts given on request from the rows ---

class COptCalcResultsModel : public QAbstractTableModel {
public:
    // Keeps a reference to the page's vector, not a copy, so the vector must outlive any request
    // for data.
    explicit COptCalcResultsModel(const std::vector<CalcRow>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: only the invisible root has rows, so a valid parent has none. The count is
        // the one taken at the last Reset(), not the vector's present size.
        return parent.isValid() ? 0 : m_count;
    }
    int columnCount(const QModelIndex& = {}) const override {
        return int(std::size(kOptCalcColumns));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        // While Calculate() appends rows the count is still 0, so the view sees an empty table
        // until Reset(). The test also keeps an index from an older, longer list from reaching
        // past the count.
        if (role != Qt::DisplayRole || index.row() >= m_count) return {};
        const CalcRow& r = m_rows[std::size_t(index.row())];
        // Pointers avoid copying nine strings for one cell; their order has to follow
        // kOptCalcColumns.
        const QString* columns[] = {&r.spot,  &r.rate,  &r.volatility, &r.price, &r.delta,
                                    &r.gamma, &r.theta, &r.vega,       &r.rho};
        return *columns[index.column()];
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::fromLatin1(kOptCalcColumns[section]);
        return {};
    }
    // The list follows the rows: one call when they were emptied or filled.
    void Reset() {
        // The count changes between the begin and end calls because Qt's views drop their indexes
        // and selection on a reset and then ask for the new size. The page therefore selects its
        // row after this call.
        beginResetModel();
        m_count = int(m_rows.size());
        endResetModel();
    }

private:
    const std::vector<CalcRow>& m_rows;
    int m_count = 0;
};

// --- the page ---

COptCalcPage::COptCalcPage(QWidget* parent) : CContractSelPage(kIdTemplate, 0, parent) {
    setWindowTitle(QStringLiteral("Options"));
    BuildTemplate();
    SymbolEdit().SetListMode(1);
}

// Child widgets are destroyed by the base classes, after this class's own members are gone. A
// signal sent during that time, such as a change of current row, would run a lambda that reads
// destroyed members, so the connections from children to the page are cut first.
COptCalcPage::~COptCalcPage() {
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Creates the controls, gives those with an id the object name made from it, lays them out and
// connects the table. The combo boxes stay empty here; OnInitDialog() fills them.
void COptCalcPage::BuildTemplate() {
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(this);
    auto* fields = new QGridLayout(contract);
    // Each logical row takes two grid rows, label above field: row 1 puts its labels in grid row 2
    // and its fields in grid row 3.
    const auto add = [&](int row, int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), row * 2, column);
        fields->addWidget(w, row * 2 + 1, column);
    };
    // The market type and the series are created under their ids but stay hidden, and they are not
    // placed in the grid.
    auto* market = new QComboBox(contract);
    market->hide();
    named(market, ContractCtl::MarketType);
    auto* series = new QLineEdit(contract);
    series->hide();
    named(series, ContractCtl::Series);
    add(0, 0, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    add(0, 1, "Symbol", &SymbolEdit());
    add(0, 2, "Expiry Date", &ExpiryEdit());
    m_pStrike = new QLineEdit(contract);
    // Eleven characters fit three digits, the point and seven decimals, as in 214.7483647, the
    // largest strike an int32_t holds in units of 1e-7.
    m_pStrike->setMaxLength(11);
    add(0, 3, "Strike Price", named(m_pStrike, ContractCtl::Strike));
    add(0, 4, "Opt Type", named(new QComboBox(contract), ContractCtl::OptionType));
    const auto number = [&](int id, int decimals) {
        auto* edit = new QLineEdit(contract);
        named(edit, id);
        CalcFields::KeepNumeric(edit, 3, decimals);
        return edit;
    };
    m_pSpot = number(IdSpot, 7);
    m_pPremium = number(IdPremium, 7);
    m_pVolatility = number(IdVolatility, 2);
    m_pRate = number(IdRate, 2);
    m_pTime = new QLineEdit(contract);
    m_pTime->setReadOnly(true);
    named(m_pTime, IdTime);
    add(1, 0, "Spot Price", m_pSpot);
    add(1, 1, "Premium", m_pPremium);
    add(1, 2, "Volatility %", m_pVolatility);
    add(1, 3, "Interest Rate %", m_pRate);
    add(1, 4, "Time", m_pTime);

    QFont listFont;
    listFont.setPixelSize(13);
    listFont.setWeight(QFont::Medium);
    listFont.setStyleHint(QFont::SansSerif);
    m_pDetails = new QListWidget(this);
    named(m_pDetails, IdDetails);
    m_pDetails->setFont(listFont);
    m_pDetails->setFixedWidth(185);
    m_pDetails->setSelectionMode(QAbstractItemView::NoSelection);
    m_pModel = new COptCalcResultsModel(m_Rows, this);
    m_pResults = new QTableView(this);
    named(m_pResults, IdResults);
    m_pResults->setModel(m_pModel);
    m_pResults->setFont(listFont);
    m_pResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pResults->verticalHeader()->hide();
    m_pResults->verticalHeader()->setDefaultSectionSize(18);
    m_pResults->horizontalHeader()->setSectionsMovable(true);
    m_pResults->setShowGrid(false);
    for (int c = 0; c < m_pModel->columnCount(); ++c)
        m_pResults->setColumnWidth(c, 75);
    // All nine columns in view, with room for the vertical scroll bar.
    m_pResults->setMinimumWidth(m_pModel->columnCount() * 75 + 2 * m_pResults->frameWidth() +
                                m_pResults->verticalScrollBar()->sizeHint().width());
    auto* detailsBox = new QVBoxLayout;
    auto* detailsTitle = new QLabel(QStringLiteral("         Contract Details"), this);
    detailsBox->addWidget(detailsTitle);
    detailsBox->addWidget(m_pDetails);
    auto* lists = new QHBoxLayout;
    lists->addLayout(detailsBox);
    auto* resultsBox = new QVBoxLayout;
    // Lowers the table by the height of the title over the details list, so that it stands beside
    // the list and not beside the title.
    resultsBox->addSpacing(detailsTitle->sizeHint().height());
    resultsBox->addWidget(m_pResults, 1);
    lists->addLayout(resultsBox, 1);
    m_pStatus = new QLabel(this);
    named(m_pStatus, IdStatus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addLayout(lists, 1);
    layout->addWidget(m_pStatus);
    setMinimumHeight(430);

    // A click on the row that is already current does not change the current row, so it needs its
    // own handler. It brings the contract line back after another message, such as a failed save,
    // has replaced it in the status.
    connect(m_pResults, &QTableView::clicked, this, [this] {
        const QModelIndex s = m_pResults->currentIndex();
        if (s.isValid()) ShowSelectedContract(s.row(), m_pModel->rowCount());
    });
    // Has to come after setModel(), which gives the view a new selection model; replacing the
    // model later would lose this connection. It covers moves by keyboard as well as by mouse.
    connect(m_pResults->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) ShowSelectedContract(current.row(), m_pModel->rowCount());
            });
    // Keeps the details list in step with the table: rowAt(0) is the row at the top edge of the
    // view, or -1 when there is none, which FillContractDetails() ignores.
    connect(m_pResults->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { FillContractDetails(m_pResults->rowAt(0)); });
}

// Gives null when the item with this id is not a line edit, for instance a combo box.
QLineEdit* COptCalcPage::Field(int id) const {
    return qobject_cast<QLineEdit*>(win::GetDlgItem(this, id));
}

QString COptCalcPage::StatusText() const {
    return m_pStatus->text();
}

void COptCalcPage::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// Written when the page is initialised, reset or preset. Calculate() leaves it alone, and the
// report prints the text that stands here.
void COptCalcPage::WriteTime() {
    QByteArray time;
    gHandler.FormatClockTime(gApp.m_ExchangeClock.GetTime(), time);
    m_pTime->setText(QString::fromLatin1(time));
}

// The base class runs first; then the lists are filled, and only after that can the first option
// type be selected.
void COptCalcPage::OnInitDialog() {
    CContractSelPage::OnInitDialog();
    WriteTime();
    FillInstrumentCombo(ContractFill::Options);
    FillOptionTypeCombo(0);
    SymbolEdit().SetAutoCompleteCombo(gApp.m_pSecurityList[kOptCalcMarketCD]);
    Combo(ContractCtl::OptionType)->setCurrentIndex(0);
}

// The stored rate is in hundredths of a percent: 650 gives 6.5. The record starts zeroed, so
// without a database the rate is 0.
double COptCalcPage::DefaultInterestRate() const {
    AssetRecord general{};
    if (gLocalDB) gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &general);
    return general.domesticRate * 0.01;
}

// The vector is emptied before Reset() so that the model takes over a count of 0. The top mark
// goes back to -1 because FillContractDetails() skips a top row it has already shown, and row 0 of
// the next results would otherwise be taken for the old one.
void COptCalcPage::ClearResults() {
    m_Rows.clear();
    m_pModel->Reset();
    m_pDetails->clear();
    m_nTopMark = -1;
}

// Returns the page to its starting state but keeps the remembered rate, which is offered again
// when it is above 0. The database default is only displayed here, not remembered; that happens
// once a calculation uses it.
void COptCalcPage::ResetInputs() {
    m_pSpot->clear();
    m_pPremium->clear();
    m_pVolatility->clear();
    m_pRate->setText(m_dRememberedRate > 0 ? QString::asprintf("%0.2f", m_dRememberedRate)
                                           : OptCalcNumber(DefaultInterestRate(), 3, 2));
    SymbolEdit().clear();
    ExpiryEdit().clear();
    m_pStrike->clear();
    SetStatus(QString());
    ClearResults();
    Combo(ContractCtl::OptionType)->setCurrentIndex(0);
    if (Combo(ContractCtl::Instrument)->count() > 0)
        Combo(ContractCtl::Instrument)->setCurrentIndex(0);
    WriteTime();
    SetContractFieldLimits();
}

// Fills the page from a contract chosen elsewhere and drops the old results; it does not
// calculate. Volatility and premium are left blank, so the next Calculate() uses the last traded
// price unless the user types one of them.
void COptCalcPage::PresetFromContract(const ContractDescriptor& descriptor) {
    const ContractSel::DescriptorFields d = ContractSel::ReadDescriptor(descriptor);
    m_pSpot->clear();
    m_pPremium->clear();
    m_pVolatility->clear();
    m_pRate->clear();
    // Selects the first entry that begins with the text, and leaves the selection alone when none
    // does. An empty text would match the first entry of the list, which is why both calls below
    // test for it.
    const auto selectStarting = [](QComboBox* combo, const QString& text) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(text)) {
                combo->setCurrentIndex(i);
                return;
            }
    };
    if (!d.instrument.isEmpty()) selectStarting(Combo(ContractCtl::Instrument), d.instrument);
    if (!d.optionType.isEmpty()) selectStarting(Combo(ContractCtl::OptionType), d.optionType);
    SymbolEdit().setText(d.symbol);
    ExpiryEdit().setText(d.expiry);
    m_pStrike->setText(d.strike);
    SetStatus(QString());
    ClearResults();
    WriteTime();
    SetContractFieldLimits();
    QByteArray spot;
    gHandlerDB.GetUnderlyingPriceText(descriptor, spot);
    // Once the spot field holds text, LoadContractData() no longer looks up a spot of its own.
    m_pSpot->setText(QString::fromLatin1(spot));
    m_pRate->setText(QString::asprintf(
        "%0.2f", m_dRememberedRate > 0 ? m_dRememberedRate : gHandlerDB.GetDefaultInterestRate()));
}

// Returns true in two cases. With expiry, strike and a definite option type, the contract must
// exist and be tradable, and its token is left in m_nToken. With any of these open, only the
// symbol has been checked and m_nToken is untouched; Calculate() then looks up the list itself.
// Each refusal explains itself in the status line.
bool COptCalcPage::ValidateContractFields() {
    const QString symbol = SymbolEdit().text().trimmed().left(10);
    if (symbol.isEmpty()) {
        SetStatus(QStringLiteral("Symbol input is required"));
        SymbolEdit().setFocus();
        return false;
    }
    const QString expiry = ExpiryEdit().text().trimmed();
    const QString strike = m_pStrike->text().trimmed();
    const QString type = Combo(ContractCtl::OptionType)->currentText();
    if (expiry.isEmpty() || strike.isEmpty() ||
        type.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0)
        return true;
    ContractKey key{};
    SetFieldString(key.instrumentName, Combo(ContractCtl::Instrument)->currentText().left(6));
    SetFieldString(key.symbol, symbol);
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(ContractSel::ExpiryHostTime(expiry));
    const std::optional<int32_t> strikeUnits = OptCalcStrikeUnits(strike);
    // The 0 for an unreadable strike is never looked up: the test below refuses a missing value
    // before it reaches the database.
    key.strikePrice = strikeUnits.value_or(0);
    SetFieldString(key.optionType, type.left(2));
    key.caLevel = 0;
    ContractRecord contract{};
    if (!strikeUnits || !gLocalDB ||
        gLocalDB->GetSecRecordByDescriptor(key, &contract, kOptCalcMarketCD) != 0) {
        SetStatus(QStringLiteral("Not a valid contract"));
        return false;
    }
    // Entry 0 of the market types is the normal market, the only one examined here.
    if (contract.marketTypes[0].status == kOptCalcSuspended) {
        SetStatus(QStringLiteral("Contract is suspended in the normal market."));
        return false;
    }
    // A contract below the option tokens has nothing to price: it is refused rather than
    // priced as whatever contract the page held before.
    if (contract.token < kOptCalcFirstOption) {
        SetStatus(QStringLiteral("Not a valid contract"));
        return false;
    }
    m_nToken = contract.token;
    return true;
}

// Moves the typed texts into the members. Calculate() has set spot, premium and rate to 0
// beforehand, so a blank field means 0 and LoadContractData() can fill it. The volatility is held
// as a fraction: "12.5" becomes 0.125.
void COptCalcPage::ReadInputs() {
    m_strSymbol = SymbolEdit().text().trimmed().left(10);
    if (!m_pSpot->text().isEmpty()) m_dSpot = m_pSpot->text().toDouble();
    if (!m_pPremium->text().isEmpty()) m_dPremium = m_pPremium->text().toDouble();
    if (!m_pRate->text().isEmpty()) m_dRate = m_pRate->text().toDouble();
    m_dVolatility = m_pVolatility->text().isEmpty() ? 0 : m_pVolatility->text().toDouble() * 0.01;
}

// Completes the members for the contract in m_nToken: time, strike and foreign rate come from the
// database, while spot, rate and premium do so only where the user left them open. Needs an open
// database, as gLocalDB is used without a test.
void COptCalcPage::LoadContractData(bool premiumTyped, bool volatilityTyped) {
    ContractRecord info{};
    gLocalDB->GetSecInfoFields(m_nToken, &info);
    const QByteArray maturity = OptCalcHostDate(PricingDate(info)).toLatin1();
    m_dYears = gHandler.YearsToExpiry(maturity.constData());
    // A series shares its asset: its settings are read once per Calculate.
    if (info.assetToken != m_nRatesAsset) {
        m_nRatesAsset = info.assetToken;
        m_dForeignRate = ChoosePricingInputs(*gLocalDB, info.assetToken).foreignRate * 0.01;
    }
    if (m_pSpot->text().isEmpty()) {
        // Cleared for each contract, so that a failed lookup gives 0 and not the spot of the
        // contract before it in the series.
        m_dSpot = 0;
        if (info.assetToken >= 1 && info.assetToken <= kOptCalcLastAsset) {
            int32_t price = 0;
            // The two sources use different units: an asset value of 842500000 is 84.25, while a
            // last traded price of 8425 from the market information is 84.25.
            if (gLocalDB->GetAssetValueByKey(info.assetToken, &price) == 0) m_dSpot = price * 1e-7;
        } else {
            MktInfoRecord market{};
            if (gLocalDB->GetMarketInfo(info.assetToken, &market) == 0)
                m_dSpot = market.lastTradedPrice * 0.01;
        }
    }
    m_nStrike = info.strikePrice;
    // A rate of 0 that was typed is respected, since the field is then not blank. For a blank
    // field the remembered rate comes first, then the database default, which is remembered in
    // turn. Later contracts of the series find m_dRate above 0 and skip this.
    if (!(m_dRate > 0) && m_pRate->text().isEmpty()) {
        if (m_dRememberedRate != 0) {
            m_dRate = m_dRememberedRate;
        } else {
            m_dRate = DefaultInterestRate();
            m_dRememberedRate = m_dRate;
        }
    }
    // With neither value typed, the option's last traded price becomes the premium from which the
    // volatility is solved: 2500000 gives 0.25. A missing market record gives 0, which also
    // replaces the previous contract's premium.
    if (!premiumTyped && !volatilityTyped) {
        MktInfoRecord market{};
        m_dPremium =
            gLocalDB->GetMarketInfo(m_nToken, &market) == 0 ? market.lastTradedPrice * 1e-7 : 0;
    }
}

// Prices the contract in m_nToken and appends its row. The model is not told, so that a long
// series causes one reset in Calculate() and not one per contract.
void COptCalcPage::PriceContract(const QString& instrument, const QString& symbol,
                                 const QString& expiry, const QByteArray& optionType,
                                 bool volatilityTyped) {
    const bool premiumTyped = !m_pPremium->text().isEmpty();
    LoadContractData(premiumTyped, volatilityTyped);
    OptCalc::RowInputs in;
    in.spot = m_dSpot;
    in.premium = m_dPremium;
    // The rate for pricing is the domestic rate less the foreign one, both in percent: 6.5 less
    // 1.5 gives 5.0.
    in.effectiveRate = m_dRate - m_dForeignRate;
    in.rememberedRate = m_dRememberedRate;
    in.strike = m_nStrike;
    in.years = m_dYears;
    in.optionType = optionType;
    in.decimals = gHandler.GetSymbolDecimals(symbol.toLatin1());
    // Comes last because ImpliedVolatility() reads the spot, premium, rate, strike, time and type
    // already placed in the same structure.
    in.volatility =
        volatilityTyped ? m_pVolatility->text().toDouble() * 0.01 : OptCalc::ImpliedVolatility(in);
    m_dVolatility = in.volatility;
    m_Rows.push_back(OptCalc::MakeRow(in, instrument, symbol, expiry));
}

// One contract is priced when expiry, strike and type are all given; otherwise each contract
// matching the given fields becomes a row. Results are cleared before the contract is checked, so
// a refused contract leaves an empty table.
void COptCalcPage::Calculate() {
    const bool premiumTyped = !m_pPremium->text().isEmpty();
    const bool volatilityTyped = !m_pVolatility->text().isEmpty();
    // Each of the two is derived from the other, so at most one may be typed. This returns before
    // anything is cleared, and the earlier results stay on view.
    if (premiumTyped && volatilityTyped) {
        SetStatus(QStringLiteral("Both Premium and Volatility should not be entered"));
        return;
    }
    m_dPremium = m_dRate = m_dSpot = m_dYears = 0;
    m_nStrike = 0;
    // No asset has this number, so the first contract reads the foreign rate anew even if the
    // asset is the same as last time.
    m_nRatesAsset = -1;
    // New results count as unsaved: the next SaveAs() starts in the user data folder again.
    m_bSaved = false;
    ClearResults();
    SetStatus(QString());
    if (!ValidateContractFields()) return;
    ReadInputs();
    // Done before any row is made, because the rate column shows the remembered rate. A blank or
    // zero rate leaves the earlier one in place.
    if (m_dRate != 0) m_dRememberedRate = m_dRate;

    const QString instrument = Combo(ContractCtl::Instrument)->currentText().left(6);
    const QString expiry = ExpiryEdit().text().trimmed().toUpper();
    const QString strike = m_pStrike->text().trimmed();
    const QString type = Combo(ContractCtl::OptionType)->currentText();
    const bool single = !expiry.isEmpty() && !strike.isEmpty() && type != QLatin1String("ALL");
    if (single) {
        PriceContract(instrument, m_strSymbol, expiry, type.left(2).toLatin1(), volatilityTyped);
    } else {
        ContractKey key{};
        SetFieldString(key.instrumentName, instrument);
        SetFieldString(key.symbol, m_strSymbol);
        // "ALL" fills the type's three bytes without a NUL, as the list reads it.
        const QByteArray typeText = type.left(3).toLatin1();
        std::memcpy(key.optionType, typeText.constData(),
                    std::min<std::size_t>(std::size_t(typeText.size()), sizeof key.optionType));
        key.expiryDate = expiry.isEmpty() ? 0 : int32_t(ContractSel::ExpiryHostTime(expiry));
        // A strike that is no number names no contract.
        const std::optional<int32_t> strikeUnits =
            strike.isEmpty() ? 0 : OptCalcStrikeUnits(strike);
        // A blank strike is a present 0 and leaves the strike open; an unreadable one is a missing
        // value. The latter skips the lookup, the list stays empty and the user is told that no
        // contracts were found.
        key.strikePrice = strikeUnits.value_or(0);
        std::vector<ContractRecord> list;
        if (gLocalDB && strikeUnits)
            gLocalDB->GetOptionContracts(key, list, expiry.isEmpty() ? 0 : 1,
                                         strike.isEmpty() ? 0 : 1);
        if (list.empty()) {
            SetStatus(QStringLiteral("No contracts found for the given symbol"));
            SymbolEdit().setFocus();
            return;
        }
        // The labels come from each record, not from the fields, which may be blank or "ALL". A
        // typed premium or volatility applies to each contract of the list.
        for (const ContractRecord& r : list) {
            m_nToken = r.token;
            m_dPremium = premiumTyped ? m_pPremium->text().toDouble() : 0;
            PriceContract(QString::fromLatin1(FieldText(r.instrumentName)),
                          QString::fromLatin1(FieldText(r.symbol)), OptCalcHostDate(r.expiryDate),
                          FieldText(r.optionType).toByteArray(), volatilityTyped);
        }
    }
    // The rows become visible here. Selecting a row has to wait for this, since before it the
    // model reports none.
    m_pModel->Reset();
    if (!m_Rows.empty()) {
        m_pResults->selectRow(0);
        m_pResults->setFocus();
        // Called directly because the scroll bar need not move, and without a change of its value
        // the details list would stay empty.
        FillContractDetails(0);
        ShowSelectedContract(0, int(m_Rows.size()));
    }
}

// Lists up to seven contracts starting with the table's top row: with 9 rows and top 5 it shows
// rows 5 to 8. The mark avoids rebuilding the list when the top row has not changed.
void COptCalcPage::FillContractDetails(int top) {
    if (m_Rows.empty() || top < 0 || top == m_nTopMark) return;
    m_nTopMark = top;
    m_pDetails->clear();
    for (int i = top; i < int(m_Rows.size()) && i < top + kOptCalcDetailLines; ++i) {
        const CalcRow& r = m_Rows[std::size_t(i)];
        // Strikes are padded on the left to ten characters and types on the right to three.
        m_pDetails->addItem(QStringLiteral("  ") + r.expiry + QStringLiteral("  ") +
                            QString::asprintf("%10s", r.strike.toLatin1().constData()) +
                            QStringLiteral("  ") +
                            QString::asprintf("%-3s", r.optionType.toLatin1().constData()));
    }
}

// Takes a zero-based row and shows it counted from one: row 0 of 12 reads "(1 of 12 Contracts )".
// A row outside the results leaves the status as it is.
void COptCalcPage::ShowSelectedContract(int n, int total) {
    if (n < 0 || n >= int(m_Rows.size()) || total < 0) return;
    const CalcRow& r = m_Rows[std::size_t(n)];
    const QString gap = QStringLiteral("  ");
    SetStatus(QStringLiteral("Selected Contract:  ") + r.instrument + gap + r.symbol + gap +
              r.expiry + gap + r.strike + gap + r.optionType + gap +
              QString::asprintf("(%d of %d Contracts )", n + 1, total));
}

void COptCalcPage::SaveAs() {
    QString folder;
    // For the first save since a calculation the folder is created before the dialog opens, so
    // that there is a place to start in. Cancelling the dialog leaves m_bSaved unchanged.
    if (!m_bSaved) {
        folder = gHandler.GetPath(kOptCalcMarketCD, DataPaths::kUserDataFolder);
        zfs::CreateFolder(folder);
        folder = zfs::NativePath(folder);
    }
    // After a save the dialog offers the name alone, in the folder it was last in.
    const QString name = QStringLiteral("Calculations_opt.txt");
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), folder.isEmpty() ? name : folder + QLatin1Char('/') + name,
        QStringLiteral("Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)"));
    if (path.isEmpty()) return;
    SaveTo(zfs::UserPath(path));
}

// Builds the whole report in memory before the file is touched. m_bSaved is set only after a
// successful write, so after a failed first attempt SaveAs() offers the user data folder again.
bool COptCalcPage::SaveTo(const QString& path) {
    QString text;
    QTextStream out(&text);
    WriteReport(out);
    // The text has to be complete before it is converted below. toLatin1() cannot keep characters
    // outside Latin-1.
    out.flush();
    // Replaced whole: a save that fails keeps the file as it was and says so.
    if (zfs::WriteWholeTextFile(path, text.toLatin1()) != zfs::ERROR_SUCCESS) {
        SetStatus(QStringLiteral("Error opening file"));
        return false;
    }
    m_bSaved = true;
    return true;
}

// Writes the rows as the table shows them, without pricing anything again, so the report matches
// the last calculation even if the fields were edited since.
void COptCalcPage::WriteReport(QTextStream& out) const {
    out << "\t\t\tOPTIONS DATA\n" << kOptCalcRule;
    out << "\t Data As Of\t Date: " << OptCalcHostDate(0) << "\tTime: " << m_pTime->text().left(9)
        << "\n";
    out << kOptCalcRule;
    for (const CalcRow& r : m_Rows) {
        // Decided from the displayed texts, which makes it stricter than MakeRow(): a volatility
        // of 0.00002 is displayed as "0.00", so its greeks are printed as "***" here although the
        // row holds figures.
        const bool priced = r.volatility != QLatin1String("***") && r.volatility.toDouble() != 0 &&
                            r.years.toDouble() > 0;
        const QString none = QStringLiteral("***");
        out << "\tInstrument Name\t: " << r.instrument << "\n"
            << "\tSymbol\t\t: " << r.symbol << "\n"
            << "\tExpiry Date\t: " << r.expiry << "\n"
            << "\tStrike Price\t: " << r.strike << "\n"
            << "\tOption Type\t: " << r.optionType << "\n"
            << "\tSpot Price\t: " << r.spot << "\n"
            << "\tInterest Rate\t: " << r.rate << "\n"
            << "\tImp Volatility\t: " << r.volatility << "\n"
            << "\tOption Price\t: " << r.price << "\n"
            << "\tDelta\t\t: " << (priced ? r.delta : none) << "\n"
            << "\tGamma\t\t: " << (priced ? r.gamma : none) << "\n"
            << "\tTheta\t\t: " << (priced ? r.theta : none) << "\n"
            << "\tVega\t\t: " << (priced ? r.vega : none) << "\n"
            << "\tRho\t\t: " << (priced ? r.rho : none) << "\n"
            << kOptCalcRule;
    }
    out << "\n\t\t\t-------------------------------------------"
        << "\n\t\t\t\tEnd of Report"
        << "\n\t\t\t-------------------------------------------";
}
