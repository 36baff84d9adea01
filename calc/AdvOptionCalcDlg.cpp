/*
 * Prices option contracts and lists premium, implied volatility and Greeks for the ones the user
 * ticks. A search or the currently selected contract fills the upper list, where a row holds
 * either a premium or a volatility and the blank one is what gets calculated. Ticking a row writes
 * one result row, tied to its contract by the token. The rates live in members shared by the
 * pricing paths, so LoadRates and then TakeTypedRates have to run before ComputeRow or
 * ComputeResult. Result rows can be priced again from their own texts, so they outlast the
 * contract list they came from.
 */
#include "calc/AdvOptionCalcDlg.h"

#include "calc/CalcFields.h"
#include "controls/ContractBarDlg.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/PricingInputs.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "services/CsvText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OptionType.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/SelectedContractSource.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// Column 0 of a row in either list carries the contract's token under this role. It is the link
// between a contract and its result, and a row without one reads as 0.
constexpr int kAdvTokenRole = Qt::UserRole;
// FillContracts leaves out records whose token lies from 1 up to this number.
constexpr int32_t kAdvLastAsset = 1000;
// Decimals of the typed figures in their units: rates in hundredths and volatilities in
// ten-thousandths of a percent, strikes in 1e-7.
constexpr int kAdvRateDecimals = 2;
// A typed 20.5 percent is 205000 units, which ComputeResult scales by 0.000001 to the fraction
// 0.205.
constexpr int kAdvVolatilityDecimals = 4;
// A strike of 83.25 is 832500000 units. A 32-bit count of 1e-7 ends at 214.7483647, which bounds
// the strikes that can be held.
constexpr int kAdvStrikeDecimals = 7;

// The width is a base figure; AdvList adds the same extra to each column of a list.
struct AdvColumn {
    const char* title;
    int width;
};
// The order matters, since cells are read by position: ComputeRow copies columns 2 to 5 into the
// result, and EditContractValue hands 1 to 5 to the edit bar.
constexpr AdvColumn kAdvContractColumns[] = {
    {"", 20},        {"Instrument", 65},        {"Symbol", 60},
    {"Expiry", 75},  {"Strike Price", 70},      {"Option Type", 70},
    {"Premium", 65}, {"Implied Volatility", 65}};
// ComputeResult writes columns 4 to 15 by position and, when recalculating, reads 5, 6 and 15
// back. Moving a column means changing those numbers as well.
constexpr AdvColumn kAdvResultColumns[] = {{"Symbol", 57},
                                           {"Expiry", 73},
                                           {"Strike Price", 63},
                                           {"Option Type", 33},
                                           {"Spot Price", 64},
                                           {"Premium", 63},
                                           {"Implied Volatility", 60},
                                           {"Delta", 62},
                                           {"Gamma", 62},
                                           {"Theta", 62},
                                           {"Vega", 62},
                                           {"Rho", 62},
                                           {"Valuation Date", 70},
                                           {"Foreign Int Rate", 70},
                                           {"Domestic Int Rate", 70},
                                           {"Calculated", 70}};
// The list is built and the CSV cells are read with kResultColumns, while the CSV titles come from
// the array itself, so a mismatch would put titles and cells out of step.
static_assert(std::size(kAdvResultColumns) == CAdvOptionCalcDlg::kResultColumns);

// The format is built at run time and asprintf gets one double, so the format must hold exactly
// one floating-point conversion.
QString AdvNumber(double value, int decimals) {
    QByteArray format;
    BuildFloatFormat(format, 3, decimals, 1);
    return QString::asprintf(format.constData(), value);
}

QString AdvHostDate(qint64 hostTime) {
    QByteArray text;
    gHandler.FormatHostDate(hostTime, text);
    return QString::fromLatin1(text);
}

// Turns typed text into a whole number of units, so 7.25 with 2 decimals is 725. No value means
// the text gave no number, and callers have to test for that before using it.
std::optional<int32_t> AdvUnits(const QString& text, int decimals) {
    return gHandler.TextToUnits(text.toLatin1(), decimals);
}

// Without a symbol there is nothing to look up, so 4 decimals are used.
int AdvDecimals(const QString& symbol) {
    return symbol.isEmpty() ? 4 : gHandler.GetSymbolDecimals(symbol.toLatin1());
}

QTreeWidget* AdvList(QWidget* parent, const AdvColumn* columns, int count, int extra) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Dragging a header changes the visual order only. Column numbers stay as they were, so the
    // code that reads cells by number and the CSV export are not affected.
    list->header()->setSectionsMovable(true);
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << QString::fromLatin1(columns[i].title);
    list->setHeaderLabels(titles);
    for (int i = 0; i < count; ++i)
        list->setColumnWidth(i, columns[i].width + extra);
    return list;
}

} // namespace

// The message handler lets a dialog that was only hidden be brought up to date through OnReopen
// instead of being built again.
CAdvOptionCalcDlg::CAdvOptionCalcDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    setModal(false);
    setWindowTitle(QStringLiteral("Advanced Option Calculator"));
    BuildTemplate();
    OnMessage(Msg::AdvancedCalcAgain, [this](win::WPARAM, win::LPARAM) {
        OnReopen();
        return win::LRESULT(0);
    });
}

// Child widgets are destroyed by the base class, after this part of the object is gone. Cutting
// their connections first keeps a signal sent during that teardown from running a handler on a
// half-destroyed dialog.
CAdvOptionCalcDlg::~CAdvOptionCalcDlg() {
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void CAdvOptionCalcDlg::BuildTemplate() {
    // Names a control after its id, the same id by which Field and GarmanKohlhagen later look it
    // up. A control left unnamed here could not be found that way.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(this);
    auto* fields = new QGridLayout(contract);
    // Puts the label in row 0 and its control below it in row 1 of the same column.
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), 0, column);
        fields->addWidget(w, 1, column);
    };
    auto* instrument = new QComboBox(contract);
    instrument->setMinimumWidth(90);
    add(0, "Instrument", named(instrument, ContractCtl::Instrument));
    add(1, "Symbol", &SymbolEdit());
    add(2, "Expiry Date", &ExpiryEdit());
    auto* strike = new QLineEdit(contract);
    strike->setMaxLength(11);
    add(3, "Strike Price", named(strike, ContractCtl::Strike));
    add(4, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));
    auto* search = new QPushButton(QStringLiteral("&Search"), contract);
    fields->addWidget(named(search, IdSearch), 1, 5);

    auto* pricing = new QGroupBox(this);
    auto* grid = new QGridLayout(pricing);
    // The doubled ampersand shows as a single one; a lone ampersand would mark a shortcut key.
    auto* bs = new QRadioButton(QStringLiteral("Black && Scholes"), pricing);
    auto* gk = new QRadioButton(QStringLiteral("Garman Kohlhagen"), pricing);
    grid->addWidget(named(bs, IdModelBS), 0, 0);
    grid->addWidget(named(gk, IdModelGK), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Valuation Date"), pricing), 0, 1);
    auto* valuation = new QLineEdit(pricing);
    valuation->setMaxLength(11);
    grid->addWidget(named(valuation, IdValuationDate), 1, 1);
    auto* futureRadio = new QRadioButton(QStringLiteral("Future Expiry"), pricing);
    auto* spotRadio = new QRadioButton(QStringLiteral("Spot Price"), pricing);
    // Two choices: the model, and where the underlying price comes from.
    for (QRadioButton* a : {bs, futureRadio}) {
        // Radio buttons under one parent exclude one another by default, so without the two groups
        // choosing a price source would clear the model. The loop pairs bs with gk and futureRadio
        // with spotRadio.
        auto* group = new QButtonGroup(pricing);
        group->addButton(a);
        group->addButton(a == bs ? gk : spotRadio);
    }
    grid->addWidget(named(futureRadio, IdFutureExpiryRadio), 0, 2);
    grid->addWidget(named(spotRadio, IdSpotRadio), 1, 2);
    m_pFutureExpiries = new QComboBox(pricing);
    grid->addWidget(named(m_pFutureExpiries, IdFutureExpiries), 0, 3);
    auto* spot = new QLineEdit(pricing);
    spot->setMaxLength(11);
    CalcFields::KeepNumeric(spot, 3, 7);
    grid->addWidget(named(spot, IdSpot), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Foreign Int Rate"), pricing), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Domestic Int Rate"), pricing), 1, 4);
    auto* foreign = new QLineEdit(pricing);
    auto* domestic = new QLineEdit(pricing);
    for (QLineEdit* rate : {foreign, domestic}) {
        rate->setMaxLength(5);
        CalcFields::KeepNumeric(rate, 2, 2);
    }
    grid->addWidget(named(foreign, IdForeignRate), 0, 5);
    grid->addWidget(named(domestic, IdDomesticRate), 1, 5);

    m_pContracts = AdvList(this, kAdvContractColumns, int(std::size(kAdvContractColumns)), 10);
    named(m_pContracts, IdContracts);
    m_pResults = AdvList(this, kAdvResultColumns, kResultColumns, 28);
    named(m_pResults, IdResults);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](int id, const char* text, auto handler) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        buttons->addWidget(named(b, id));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button(IdSelectAll, "Select &All", [this] { OnSelectAll(); });
    button(IdClearAll, "&ClearAll", [this] { OnClearAll(); });
    button(IdModify, "&Modify", [this] { EditContractValue(); });
    // Puts the settings' rates back over typed ones, where FillRateFieldsIfEmpty would leave those
    // alone. A stored 725 shows as 7.25. The results stay as they are until the next
    // recalculation.
    button(IdReset, "&Reset", [this] {
        const QString symbol = SymbolEdit().text().trimmed();
        if (symbol.isEmpty()) return;
        LoadRates(AssetOfSymbol(symbol));
        Field(IdDomesticRate)->setText(AdvNumber(m_nDomesticRate * 0.01, 2));
        if (GarmanKohlhagen()) Field(IdForeignRate)->setText(AdvNumber(m_nForeignRate * 0.01, 2));
    });
    button(IdRefresh, "Re&fresh", [this] { RefreshUnderlying(); });
    buttons->addStretch(1);
    // As the default button it also answers Enter, unless another button has the focus.
    button(IdRecalculate, "R&ecalculate", [this] { OnRecalculate(); })->setDefault(true);
    // The suggested name tells the model, as in IVGreekValues_GK.csv. An empty path means no file
    // was chosen and nothing is written.
    button(IdSave, "Sa&ve", [this] {
        const QString path = ReportFile::AskExportFile(
            this,
            ReportFile::ExportPath(
                QStringLiteral("IVGreekValues_") +
                (GarmanKohlhagen() ? QStringLiteral("GK") : QStringLiteral("BS")) +
                QStringLiteral(".csv")),
            QStringLiteral("Comma Separated Values (*.csv);;Plain Text (*.txt)"));
        if (!path.isEmpty()) WriteResultsCsv(zfs::UserPath(path));
    });
    // Hiding keeps both lists and the typed fields, which OnReopen then builds on.
    button(IdExit, "E&xit", [this] { hide(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addWidget(pricing);
    layout->addWidget(m_pContracts, 1);
    layout->addWidget(m_pResults, 1);
    layout->addLayout(buttons);
    resize(1020, 640);

    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    // The clicked signal comes from the user and not from setChecked, so OnInitDialog and OnModel
    // can set the radio buttons without running these handlers.
    connect(bs, &QRadioButton::clicked, this, [this] { OnModel(false); });
    connect(gk, &QRadioButton::clicked, this, [this] { OnModel(true); });
    connect(futureRadio, &QRadioButton::clicked, this, [this] {
        m_pFutureExpiries->setEnabled(true);
        RefreshUnderlying();
    });
    connect(spotRadio, &QRadioButton::clicked, this, [this] {
        m_pFutureExpiries->setEnabled(false);
        RefreshUnderlying();
    });
    // The tree sends itemChanged for texts as well as ticks. Looking at column 0 alone lets
    // premium and volatility texts change without pricing anything, but the token sits in column 0
    // too, so filling rows needs the signals blocked.
    connect(m_pContracts, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                if (column == 0) OnContractChanged(item);
            });
    m_pContracts->installEventFilter(this);
}

// Gives null when the id names no line edit. Callers use the result untested, so the id has to be
// one of the line edits made in BuildTemplate.
QLineEdit* CAdvOptionCalcDlg::Field(int id) const {
    return qobject_cast<QLineEdit*>(win::GetDlgItem(this, id));
}

// The radio button itself is the record of the chosen model, so no separate flag has to be kept in
// step with it.
bool CAdvOptionCalcDlg::GarmanKohlhagen() const {
    const auto* gk = qobject_cast<QRadioButton*>(win::GetDlgItem(this, IdModelGK));
    return gk && gk->isChecked();
}

// The radio buttons are set before PresetFromSelection because that call reads both choices: the
// model decides whether the foreign rate is filled in, and the price source decides where the spot
// price comes from.
void CAdvOptionCalcDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    FillInstrumentCombo(ContractFill::Options);
    FillOptionTypeList();
    SymbolEdit().setMaxLength(10);
    SymbolEdit().SetListMode(1);
    SymbolEdit().SetAutoCompleteCombo(gApp.m_pSecurityList[1]);
    m_pFutureExpiries->clear();
    // The expiries are copied out of the application's list, so choosing one here does not move
    // the selection there. With none to copy the index is -1 and RefreshUnderlying falls back to
    // the asset's own price.
    if (gApp.m_pFutureExpiryList)
        for (int i = 0; i < gApp.m_pFutureExpiryList->count(); ++i)
            m_pFutureExpiries->addItem(gApp.m_pFutureExpiryList->itemText(i));
    m_pFutureExpiries->setCurrentIndex(m_pFutureExpiries->count() > 0 ? 0 : -1);
    qobject_cast<QRadioButton*>(win::GetDlgItem(this, IdModelBS))->setChecked(true);
    qobject_cast<QRadioButton*>(win::GetDlgItem(this, IdFutureExpiryRadio))->setChecked(true);
    m_pFutureExpiries->setEnabled(true);
    Field(IdForeignRate)->setEnabled(false);
    PresetFromSelection();
    Field(IdValuationDate)->setText(AdvHostDate(0));
}

void CAdvOptionCalcDlg::FillOptionTypeList() {
    QComboBox* types = Combo(ContractCtl::OptionType);
    types->clear();
    types->addItems({QStringLiteral("ALL"), QStringLiteral("CE"), QStringLiteral("PE")});
    types->setCurrentIndex(0);
}

// A new instrument puts the option type back to ALL.
void CAdvOptionCalcDlg::OnSelChangeInstrument() {
    FillOptionTypeList();
}

// Escape and the window's close button end up here. The dialog is just hidden, so its contents
// stay and the finished and rejected signals of QDialog are not sent.
void CAdvOptionCalcDlg::reject() {
    hide();
}

bool CAdvOptionCalcDlg::eventFilter(QObject* watched, QEvent* event) {
    // F4 in the contract list edits the selected contract's value, as Modify does.
    if (watched == m_pContracts && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        EditContractValue();
        return true;
    }
    return CContractSelDlg::eventFilter(watched, event);
}

// Gives 0 without a database, for an empty symbol and for an unknown one. The name is cut to 10
// characters before the lookup. OnSearch and OnRecalculate stop on 0, while other callers pass it
// on to LoadRates.
int32_t CAdvOptionCalcDlg::AssetOfSymbol(const QString& symbol) const {
    if (!gLocalDB || symbol.isEmpty()) return 0;
    AssetNameText name{};
    SetFieldString(name.text, symbol.left(10));
    AssetRecord asset{};
    return gLocalDB->GetAssetByName(name, &asset) == 0 ? asset.token : 0;
}

// Overwrites the volatility and both rates, including any that were typed, which is why the
// pricing paths call TakeTypedRates straight after it. Without a database the earlier figures
// stay.
void CAdvOptionCalcDlg::LoadRates(int32_t assetToken) {
    if (!gLocalDB) return;
    const PricingInputs in = ChoosePricingInputs(*gLocalDB, assetToken);
    m_nVolatility = in.volatility;
    m_nForeignRate = in.foreignRate;
    m_nDomesticRate = in.domesticRate;
}

// Reads the fields afresh each time: a typed 7.25 makes the rate 725. It has to follow LoadRates,
// which would otherwise overwrite the typed figures.
void CAdvOptionCalcDlg::TakeTypedRates() {
    // A typed rate other than zero replaces the settings' rate; an empty field, or one without a
    // number, keeps it.
    const auto typed = [this](int id, int32_t& rate) {
        const std::optional<int32_t> units = AdvUnits(Field(id)->text(), kAdvRateDecimals);
        if (units && *units != 0) rate = *units;
    };
    typed(IdDomesticRate, m_nDomesticRate);
    typed(IdForeignRate, m_nForeignRate);
}

// Fills blank fields only, so rates the user typed survive a new search or a reopening. The
// foreign rate is left blank under the other model, where its field is disabled.
void CAdvOptionCalcDlg::FillRateFieldsIfEmpty() {
    if (GarmanKohlhagen() && Field(IdForeignRate)->text().isEmpty())
        Field(IdForeignRate)->setText(AdvNumber(m_nForeignRate * 0.01, 2));
    if (Field(IdDomesticRate)->text().isEmpty())
        Field(IdDomesticRate)->setText(AdvNumber(m_nDomesticRate * 0.01, 2));
}

// Starts the dialog from the contract selected elsewhere in the program: it fills the fields, adds
// that contract as one unticked row and fetches the underlying price. Nothing is priced until the
// row is ticked.
void CAdvOptionCalcDlg::PresetFromSelection() {
    SymbolEdit().clear();
    ExpiryEdit().clear();
    Edit(ContractCtl::Strike)->clear();
    Combo(ContractCtl::OptionType)->setCurrentIndex(0);
    ContractDescriptor descriptor{};
    GetCurrentSelectedContract(descriptor);
    const ContractSel::DescriptorFields d = ContractSel::ReadDescriptor(descriptor);
    // Stays -1 without a database, without an instrument or when the lookup fails, so those cases
    // also take the early return below. Past that return gLocalDB is known to be set.
    int instrumentId = -1;
    if (!d.instrument.isEmpty() && gLocalDB) {
        InstrumentName name{};
        SetFieldString(name.name, d.instrument.left(6));
        InstrumentRecord record{};
        if (gLocalDB->GetInstrumentInfo(name, &record) == 0) instrumentId = record.instrumentId;
    }
    if (instrumentId <= 1000) {
        if (Combo(ContractCtl::Instrument)->count() > 0)
            Combo(ContractCtl::Instrument)->setCurrentIndex(0);
        Combo(ContractCtl::Instrument)->setFocus();
        return;
    }
    SymbolEdit().setText(d.symbol);
    ExpiryEdit().setText(d.expiry);
    Edit(ContractCtl::Strike)->setText(d.strike);
    Combo(ContractCtl::Instrument)
        ->setCurrentIndex(Combo(ContractCtl::Instrument)->findText(d.instrument));
    Combo(ContractCtl::OptionType)
        ->setCurrentIndex(Combo(ContractCtl::OptionType)->findText(d.optionType));
    LoadRates(AssetOfSymbol(d.symbol));
    FillRateFieldsIfEmpty();
    ContractKey key{};
    SetFieldString(key.instrumentName, d.instrument.left(6));
    SetFieldString(key.symbol, d.symbol.left(10));
    SetFieldText(key.series, "XX");
    // Here -1 stands for no expiry, because this key looks for one exact contract. In the search
    // key of FillContracts a missing expiry is 0 instead.
    key.expiryDate = d.expiry.isEmpty() ? -1 : int32_t(ContractSel::ExpiryHostTime(d.expiry));
    SetFieldString(key.optionType, d.optionType.left(2));
    int32_t token = 0;
    // A strike that is no number leaves the token at 0, and the row is then added without one.
    if (const std::optional<int32_t> strike = AdvUnits(d.strike, kAdvStrikeDecimals)) {
        key.strikePrice = *strike;
        gLocalDB->GetSecurityToken(key, &token);
    }
    const QSignalBlocker block(m_pContracts);
    // The premium is left blank and the volatility comes from the settings, so ticking the row
    // calculates a premium.
    auto* row = new QTreeWidgetItem(QStringList{QString(), d.instrument, d.symbol, d.expiry,
                                                d.strike, d.optionType, QString(),
                                                AdvNumber(m_nVolatility * 0.0001, 4)});
    row->setCheckState(0, Qt::Unchecked);
    if (token > 0) row->setData(0, kAdvTokenRole, token);
    m_pContracts->insertTopLevelItem(0, row);
    m_pContracts->setCurrentItem(row);
    RefreshUnderlying();
}

// Puts the underlying price into the spot field, from the asset or from the future of the chosen
// expiry. When a lookup fails it returns early and the field keeps its earlier text. Results
// already listed are not priced again here.
void CAdvOptionCalcDlg::RefreshUnderlying() {
    if (!gLocalDB) return;
    const QString symbol = SymbolEdit().text().trimmed().left(10);
    const auto* spotRadio = qobject_cast<QRadioButton*>(win::GetDlgItem(this, IdSpotRadio));
    const bool spot = spotRadio && spotRadio->isChecked();
    double price = 0;
    // Without a chosen expiry there is no future to look up, so the asset's price serves even when
    // the future button is checked.
    if (spot || m_pFutureExpiries->currentText().isEmpty()) {
        AssetNameText name{};
        SetFieldString(name.text, symbol);
        AssetRecord asset{};
        if (gLocalDB->GetAssetByName(name, &asset) != 0) return;
        price = asset.dealPrice * 1e-7;
    } else {
        const QString instrument = Combo(ContractCtl::Instrument)->currentText().left(6);
        ContractKey key{};
        // Options on OPTCUR take their price from the FUTCUR contract; another instrument name is
        // used unchanged.
        SetFieldString(key.instrumentName,
                       instrument.compare(QLatin1String("OPTCUR"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("FUTCUR")
                           : instrument);
        SetFieldString(key.symbol, symbol);
        SetFieldText(key.series, "XX");
        key.expiryDate =
            int32_t(ContractSel::ExpiryHostTime(m_pFutureExpiries->currentText().left(9)));
        // A strike of -1 and the option type XX describe a contract that is no option.
        // FillContracts drops records with that same strike.
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
        ContractRecord future{};
        MktInfoRecord market{};
        if (gLocalDB->GetSecRecordByDescriptor(key, &future, 1) != 0 ||
            gLocalDB->GetMarketInfo(future.token, &market) != 0)
            return;
        // Stored prices count 1e-7, so 832500000 becomes 83.25.
        price = market.lastTradedPrice * 1e-7;
    }
    Field(IdSpot)->setText(AdvNumber(price, AdvDecimals(symbol)));
}

// The contract list is emptied before the checks, so a refused search leaves it empty, while the
// results stay.
void CAdvOptionCalcDlg::OnSearch() {
    m_pContracts->clear();
    const QString symbol = SymbolEdit().text().trimmed();
    if (symbol.isEmpty()) {
        win::MessageBox(GetSafeHwnd(), QStringLiteral("Symbol input is required."),
                        QLatin1String(CalcFields::kBoxCaption), win::MB_OK);
        SymbolEdit().setFocus();
        return;
    }
    const int32_t asset = AssetOfSymbol(symbol);
    if (asset == 0) {
        win::MessageBox(GetSafeHwnd(), QStringLiteral("No contracts found for the given symbol"),
                        QLatin1String(CalcFields::kBoxCaption), win::MB_OK);
        SymbolEdit().setFocus();
        return;
    }
    // While this is set, a row losing its tick does not take its result row with it.
    m_bSearching = 1;
    // The rates have to be loaded before FillContracts, which writes the loaded volatility into
    // each new row.
    LoadRates(asset);
    FillRateFieldsIfEmpty();
    FillContracts();
    m_bSearching = 0;
    RefreshUnderlying();
}

// Lists the contracts that match the fields. The signals are blocked because the rows are created
// inside the tree, where setting the tick box and the token would each reach OnContractChanged.
void CAdvOptionCalcDlg::FillContracts() {
    const QSignalBlocker block(m_pContracts);
    m_pContracts->clear();
    ContractKey key{};
    SetFieldString(key.instrumentName, Combo(ContractCtl::Instrument)->currentText().left(6));
    SetFieldString(key.symbol, SymbolEdit().text().trimmed().left(10));
    SetFieldText(key.series, "XX");
    const QString expiry = ExpiryEdit().text().trimmed();
    // An expiry or strike of 0 selects any.
    key.expiryDate = expiry.isEmpty() ? 0 : int32_t(ContractSel::ExpiryHostTime(expiry));
    const QString strike = Edit(ContractCtl::Strike)->text().trimmed();
    // An empty field gives a value of 0, which selects any strike, and not an empty optional,
    // which would end the search below.
    const std::optional<int32_t> strikeUnits =
        strike.isEmpty() ? 0 : AdvUnits(strike, kAdvStrikeDecimals);
    // A strike that is no number names no contract.
    if (!strikeUnits) return;
    key.strikePrice = *strikeUnits;
    const QString type = Combo(ContractCtl::OptionType)->currentText();
    // The key takes two characters: ALL goes in as AL, and a missing type as two spaces.
    SetFieldString(key.optionType, type.isEmpty() ? QStringLiteral("  ") : type.left(2));
    std::vector<ContractRecord> list;
    if (gLocalDB) gLocalDB->GetMultipleSecBySelection(key, list);
    for (const ContractRecord& r : list) {
        if ((r.token >= 1 && r.token <= kAdvLastAsset) || r.flagText[0] == '0') continue;
        if (r.strikePrice == -1) continue;
        const QString symbol = QString::fromLatin1(FieldText(r.symbol));
        auto* row = new QTreeWidgetItem(
            m_pContracts,
            QStringList{QString(), QString::fromLatin1(FieldText(r.instrumentName)), symbol,
                        AdvHostDate(r.expiryDate),
                        AdvNumber(r.strikePrice * 1e-7, AdvDecimals(symbol)).trimmed(),
                        QString::fromLatin1(FieldText(r.optionType)), QString(),
                        AdvNumber(m_nVolatility * 0.0001, 4)});
        row->setCheckState(0, Qt::Unchecked);
        row->setData(0, kAdvTokenRole, r.token);
    }
    // Making the first row current gives Modify and F4 a row to work on at once.
    if (m_pContracts->topLevelItemCount() > 0) {
        m_pContracts->setCurrentItem(m_pContracts->topLevelItem(0));
        m_pContracts->setFocus();
    }
}

// Ticking a row, Select All and editing a ticked row pass through here before pricing. DDMMMYYYY
// has 9 characters, so a text of 8 or fewer is refused as incomplete before the date itself is
// checked. A refusal shows a message and moves the focus to the field.
bool CAdvOptionCalcDlg::CheckValuationDate() {
    const QByteArray text = Field(IdValuationDate)->text().trimmed().toLatin1();
    const char* message = nullptr;
    QByteArray checked;
    if (text.size() <= 8)
        message = "Enter Complete Valuation Date in DDMMMYYYY format";
    else if (!gHandler.ValidateDateText(text.constData(), checked, true))
        message = "Enter Valid Valuation Date";
    if (!message) return true;
    win::MessageBox(GetSafeHwnd(), QLatin1String(message), QLatin1String(CalcFields::kBoxCaption),
                    win::MB_OK);
    Field(IdValuationDate)->setFocus();
    return false;
}

// The signals stay on, so a changed tick prices the row or removes its result just as a click
// would. A row number outside the list does nothing.
void CAdvOptionCalcDlg::SetTicked(int row, bool ticked) {
    if (QTreeWidgetItem* item = m_pContracts->topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CAdvOptionCalcDlg::OnContractChanged(QTreeWidgetItem* item) {
    const int32_t token = item->data(0, kAdvTokenRole).toInt();
    if (item->checkState(0) == Qt::Checked) {
        // The first tick after opening clears the results left from last time; later ticks add to
        // the list.
        if (!m_bResultsStarted) {
            m_bResultsStarted = 1;
            m_pResults->clear();
        }
        if (!CheckValuationDate()) {
            // Blocked so that taking the tick back does not call this method again.
            const QSignalBlocker block(m_pContracts);
            item->setCheckState(0, Qt::Unchecked);
            return;
        }
        // The settings' rates first, then the typed ones over them, and only then the pricing that
        // reads both.
        LoadRates(AssetOfSymbol(SymbolEdit().text().trimmed()));
        TakeTypedRates();
        ComputeRow(m_pContracts->indexOfTopLevelItem(item));
    } else if (!m_bSearching && m_bResultsStarted) {
        // ComputeRow keeps one result per token, so the search can stop at the first match.
        for (int i = 0; i < m_pResults->topLevelItemCount(); ++i)
            if (m_pResults->topLevelItem(i)->data(0, kAdvTokenRole).toInt() == token) {
                delete m_pResults->takeTopLevelItem(i);
                break;
            }
    }
}

// Reuses the result row that has the contract's token, so pricing a contract again updates its row
// in place and does not add a second.
void CAdvOptionCalcDlg::ComputeRow(int contractRow) {
    QTreeWidgetItem* contract = m_pContracts->topLevelItem(contractRow);
    if (!contract) return;
    const int32_t token = contract->data(0, kAdvTokenRole).toInt();
    QTreeWidgetItem* result = nullptr;
    for (int i = 0; i < m_pResults->topLevelItemCount() && !result; ++i)
        if (m_pResults->topLevelItem(i)->data(0, kAdvTokenRole).toInt() == token)
            result = m_pResults->topLevelItem(i);
    if (!result) {
        result = new QTreeWidgetItem(m_pResults);
        // Symbol, expiry, strike and option type move from columns 2 to 5 into 0 to 3. They stay
        // in place even if ComputeResult returns early and leaves the other columns blank.
        for (int c = 0; c < 4; ++c)
            result->setText(c, contract->text(c + 2));
        result->setData(0, kAdvTokenRole, token);
    }
    ComputeResult(result, contract);
}

// Solves for the premium or for the volatility, then writes the figures into the result row. With
// a contract, its blank cell tells which one is wanted; with null, as in a recalculation, the
// result row supplies both the choice and the known figure. Early returns leave the row's earlier
// texts in place.
void CAdvOptionCalcDlg::ComputeResult(QTreeWidgetItem* result, QTreeWidgetItem* contract) {
    const int32_t token = result->data(0, kAdvTokenRole).toInt();
    const double spotTyped = Field(IdSpot)->text().toDouble();
    bool askPremium = false;
    QString premiumText, volatilityText;
    if (contract) {
        premiumText = contract->text(CPremium);
        volatilityText = contract->text(CVolatility);
        // With neither figure given there is nothing to start from.
        if (premiumText.isEmpty() && volatilityText.isEmpty()) return;
        askPremium = premiumText.isEmpty();
    } else {
        // Column 15 names what was calculated last time, and the other figure is taken as given:
        // the volatility in column 6 or the premium in column 5. It is read back as displayed, so
        // it carries the rounding of the display.
        askPremium = result->text(15).compare(QLatin1String("Premium"), Qt::CaseInsensitive) == 0;
        (askPremium ? volatilityText : premiumText) = result->text(askPremium ? 6 : 5);
    }
    double premium = premiumText.toDouble();
    ContractRecord record{};
    if (!gLocalDB || gLocalDB->GetSecurityDataFromToken(token, &record) != 0) return;
    AssetRecord asset{};
    if (record.assetToken >= 1 && record.assetToken <= 1001)
        gLocalDB->GetAssetInfoFromDB(record.assetToken, &asset);
    // An empty spot field, or one that is no number, reads as 0 and gives way to the asset's
    // price.
    const double S = spotTyped != 0 ? spotTyped : asset.dealPrice * 1e-7;
    const double K = record.strikePrice * 1e-7;
    const QByteArray expiry = AdvHostDate(PricingDate(record)).toLatin1();
    const QByteArray valuation = Field(IdValuationDate)->text().trimmed().left(11).toLatin1();
    const double T = gHandler.YearsBetweenDates(valuation, expiry);
    // When valuation and expiry fall on the same day the volatility search uses one day, 1/365 of
    // a year, in place of zero time. The pricing further down still gets T itself.
    const double searchYears = T == 0 ? 1.0 / 365 : T;
    MktInfoRecord market{};
    // A premium of 0 is replaced by the last traded price. This also happens when the premium is
    // being calculated, but then the model's price overwrites it.
    if (premium == 0 && gLocalDB->GetMarketInfo(token, &market) == 0)
        premium = market.lastTradedPrice * 1e-7;
    const bool gk = GarmanKohlhagen();
    // Rates are hundredths of a percent: 725 domestic and 300 foreign give 0.0725 less 0.03, or
    // 0.0425.
    const double r = (m_nDomesticRate - m_nForeignRate) * 0.0001;
    const double rd = m_nDomesticRate * 0.0001;
    const double rf = m_nForeignRate * 0.0001;
    const QByteArray type = FieldText(record.optionType).toByteArray();
    const bool call = OptionType::IsCall(type);
    double sigma = 0;
    if (askPremium) {
        // The typed percent in ten-thousandths, as a fraction; a text that is no number prices
        // nothing.
        const std::optional<int32_t> volatility = AdvUnits(volatilityText, kAdvVolatilityDecimals);
        if (!volatility) return;
        sigma = *volatility * 0.000001;
    } else if (gk) {
        sigma = call ? gHandler.ImpliedVolatilityCallTwoRate(S, K, rd, rf, searchYears, premium)
                     : gHandler.ImpliedVolatilityPutTwoRate(S, K, rd, rf, searchYears, premium);
    } else {
        sigma = call ? gHandler.ImpliedVolatilityCall(S, K, r, searchYears, premium)
                     : gHandler.ImpliedVolatilityPut(S, K, r, searchYears, premium);
    }
    CGlobalHandler::GreekValues g;
    if (gk) {
        if (call)
            gHandler.TwoRateCallPriceAndGreeks(S, K, rd, rf, T, sigma, g);
        else
            gHandler.TwoRatePutPriceAndGreeks(S, K, rd, rf, T, sigma, g);
    } else {
        // The arguments run in another order than in the two-rate calls, and the strike is passed
        // in the record's 1e-7 units, not as K.
        gHandler.OptionPriceAndGreeks(sigma, r, S, record.strikePrice, T, type, g);
    }
    // Shows the model's price when that was the question; otherwise the premium the volatility was
    // found from stays.
    if (askPremium) premium = g.price;
    const int d = AdvDecimals(result->text(0));
    // The order follows result columns 4 to 15. The last text is read back by the next
    // recalculation, so changing the word Premium here means changing the comparison above too.
    const QString texts[] = {AdvNumber(S, d),
                             AdvNumber(premium, d),
                             AdvNumber(sigma * 100, 4),
                             AdvNumber(g.delta, 4),
                             AdvNumber(g.gamma, 4),
                             AdvNumber(g.theta, 4),
                             AdvNumber(g.vega, 4),
                             AdvNumber(g.rho, 4),
                             QString::fromLatin1(valuation),
                             gk ? AdvNumber(m_nForeignRate * 0.01, 2) : QStringLiteral("0.0"),
                             AdvNumber(m_nDomesticRate * 0.01, 2),
                             askPremium ? QStringLiteral("Premium") : QStringLiteral("Volatility")};
    for (int c = 0; c < 12; ++c)
        result->setText(c + 4, texts[c]);
}

// The old results go before the date is checked, so a refused date leaves the result list empty.
void CAdvOptionCalcDlg::OnSelectAll() {
    if (m_pContracts->topLevelItemCount() == 0) return;
    m_pResults->clear();
    if (!CheckValuationDate()) return;
    LoadRates(AssetOfSymbol(SymbolEdit().text().trimmed()));
    TakeTypedRates();
    m_bResultsStarted = 1;
    // The rates were loaded once for the whole list; without the block each tick would check the
    // date, load the rates and price the row a second time.
    const QSignalBlocker block(m_pContracts);
    for (int i = 0; i < m_pContracts->topLevelItemCount(); ++i) {
        m_pContracts->topLevelItem(i)->setCheckState(0, Qt::Checked);
        ComputeRow(i);
    }
}

// The signals are left on here on purpose of the removal: each tick taken away reaches
// OnContractChanged, which deletes the matching result.
void CAdvOptionCalcDlg::OnClearAll() {
    for (int i = 0; i < m_pContracts->topLevelItemCount(); ++i)
        m_pContracts->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

// Prices the listed results again with the current spot, date, rates and model, without needing
// the contract list. The rates are looked up for the symbol of the first result and serve every
// row.
void CAdvOptionCalcDlg::OnRecalculate() {
    if (m_pResults->topLevelItemCount() == 0) return;
    const int32_t asset = AssetOfSymbol(m_pResults->topLevelItem(0)->text(0));
    if (asset == 0) return;
    LoadRates(asset);
    TakeTypedRates();
    for (int i = 0; i < m_pResults->topLevelItemCount(); ++i)
        ComputeResult(m_pResults->topLevelItem(i), nullptr);
}

void CAdvOptionCalcDlg::OnModel(bool garmanKohlhagen) {
    qobject_cast<QRadioButton*>(win::GetDlgItem(this, garmanKohlhagen ? IdModelGK : IdModelBS))
        ->setChecked(true);
    Field(IdForeignRate)->setEnabled(garmanKohlhagen);
    // An emptied field also means TakeTypedRates finds no foreign rate here and keeps the one from
    // the settings.
    if (!garmanKohlhagen) Field(IdForeignRate)->clear();
    OnRecalculate();
}

void CAdvOptionCalcDlg::OnReopen() {
    SymbolEdit().setFocus();
    // Has to come before PresetFromSelection, which may replace the spot price that the listed
    // results are priced with.
    OnRecalculate();
    // The old results stay visible until the first tick clears them, and until then unticking a
    // row removes nothing.
    m_bResultsStarted = 0;
    {
        const QSignalBlocker block(m_pContracts);
        m_pContracts->clear();
    }
    PresetFromSelection();
}

void CAdvOptionCalcDlg::EditContractValue() {
    QTreeWidgetItem* row = m_pContracts->currentItem();
    if (!row) return;
    // Stays -1 when both cells are blank, and the bar then opens without a preset kind.
    int kind = -1;
    QString value;
    if (!row->text(CPremium).isEmpty()) {
        kind = CContractBarDlg::Premium;
        value = row->text(CPremium);
    } else if (!row->text(CVolatility).isEmpty()) {
        kind = CContractBarDlg::Volatility;
        value = row->text(CVolatility);
    }
    // The visible list area in screen coordinates, handed to the bar along with the contract's
    // texts.
    const QRect list(m_pContracts->viewport()->mapToGlobal(QPoint(0, 0)),
                     m_pContracts->viewport()->size());
    CContractBarDlg bar(row->text(1), row->text(2), row->text(3), row->text(4), row->text(5), list,
                        kind, value.trimmed(), this);
    if (bar.exec() != QDialog::Accepted) return;
    SetContractValue(m_pContracts->indexOfTopLevelItem(row), bar.KindResult(), bar.ValueText());
}

// Stores the edited figure and blanks the other, since the blank cell tells ComputeResult what to
// calculate. An unticked row just keeps the text; a ticked one is priced again at once. If the
// value is empty both cells end up blank and the earlier result stands.
void CAdvOptionCalcDlg::SetContractValue(int rowIndex, int kind, const QString& value) {
    QTreeWidgetItem* row = m_pContracts->topLevelItem(rowIndex);
    if (!row || (kind != CContractBarDlg::Premium && kind != CContractBarDlg::Volatility)) return;
    {
        const QSignalBlocker block(m_pContracts);
        row->setText(CPremium, kind == CContractBarDlg::Premium ? value : QString());
        row->setText(CVolatility, kind == CContractBarDlg::Volatility ? value : QString());
    }
    if (row->checkState(0) != Qt::Checked || !CheckValuationDate()) return;
    LoadRates(AssetOfSymbol(row->text(2)));
    TakeTypedRates();
    ComputeRow(rowIndex);
}

// Writes a title line and then one line per result, with the cells as displayed. Returns false
// once the failure has been shown to the user; an empty list still gives a file with the titles.
bool CAdvOptionCalcDlg::WriteResultsCsv(const QString& path) const {
    QStringList titles;
    for (const AdvColumn& c : kAdvResultColumns)
        titles << QString::fromLatin1(c.title).left(255);
    QStringList lines{CsvText::Line(titles)};
    for (int i = 0; i < m_pResults->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < kResultColumns; ++c)
            cells << m_pResults->topLevelItem(i)->text(c);
        lines << CsvText::Line(cells);
    }
    // Replaced whole: an export that fails keeps the file as it was and says so.
    if (ReportFile::Write(zfs::NativePath(path), lines).isEmpty()) return true;
    win::MessageBox(GetSafeHwnd(), QStringLiteral("Error opening file"),
                    QLatin1String(CalcFields::kBoxCaption), win::MB_OK);
    return false;
}
