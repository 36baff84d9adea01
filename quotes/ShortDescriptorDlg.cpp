/*
 * Runs a modeless window that looks up contracts in the local database and edits the short name
 * attached to the selected one. OnInitDialog fills the combos and picks the market; OnSearch then
 * chooses one of four listing methods from the name box and the instrument combo, and those
 * methods build their rows through AddRow. Selecting a row copies its name into the name box and
 * enables Save; OnSave passes name, code and token to SaveShortDescriptor and shows the outcome.
 * Rows carry their contract's token as item data, so OnSave and OnSort can get back to the
 * database record.
 */
#include "quotes/ShortDescriptorDlg.h"

#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "localdb/ShortDescRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "quotes/ShortDescriptorSave.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// Set in OnInitDialog rather than in the constructor, so a constructed but uninitialised dialog is
// not reported by Open(). OnExit, closeEvent and the destructor reset it.
CShortDescriptorDlg* CShortDescriptorDlg::s_pOpen = nullptr;

namespace {

// Instrument type numbers fall into bands: 1 to 200 is cash, 201 to 1000 futures, above 1000
// options. ListContractsBySelection uses the bands to decide which key fields to fill.
constexpr int kShortDescriptorDlgLastCash = 200;
constexpr int kShortDescriptorDlgLastFutures = 1000;
constexpr int kShortDescriptorDlgNameLength = 15;
// An expiry or strike of 0 in a selection selects any; -1 is a cash contract's or a future's.
constexpr int32_t kShortDescriptorDlgAny = 0;
constexpr uint32_t kShortDescriptorDlgInstrumentFlags =
    ContractFill::All | ContractFill::Futures | ContractFill::Options; // 13
// Both roles sit on column 0 of a row: the contract's token here, and in the next one the market
// code less one.
constexpr int kShortDescriptorDlgTokenRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

struct ShortDescriptorDlgColumn {
    const char* heading;
    int width;
};
// The order is shared by AddRow, which fills cells 0 to 7, OnPrint, which reads them by number,
// and OnSort, whose switch uses the same numbers. If a column moves, all three must follow.
constexpr ShortDescriptorDlgColumn kShortDescriptorDlgColumns[] = {
    {"Short Des.", 120}, {"Mkt", 20},    {"Instru", 60}, {"Symbol", 90},
    {"Ser", 30},         {"Expiry", 80}, {"Strike", 55}, {"Opt ", 40}};

} // namespace

CShortDescriptorDlg::CShortDescriptorDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    // Closing also destroys the dialog, so no member may be used once control is back in the event
    // loop after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Short Descriptor"));
    BuildTemplate();
}

CShortDescriptorDlg::~CShortDescriptorDlg() {
    if (s_pOpen == this) s_pOpen = nullptr;
    // The base hides the dialog after this part is gone, and a control losing the focus then
    // still signals (the name combo reports its typed text as chosen): nothing reaches here.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Controls with an id get an object name made from it, and the Combo and Edit calls near the end
// ask for controls by the same ids. The connections therefore come after the controls have been
// built and named.
void CShortDescriptorDlg::BuildTemplate() {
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
    auto* market = new QComboBox(contract);
    market->setEnabled(false);
    add(0, "Market", named(market, ContractCtl::MarketType));
    add(1, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    add(2, "Symbol", &SymbolEdit());
    add(3, "Series", named(new QLineEdit(contract), ContractCtl::Series));
    add(4, "Expiry Date", &ExpiryEdit());
    auto* strike = new QLineEdit(contract);
    strike->setEnabled(false);
    add(5, "Strike Price", named(strike, ContractCtl::Strike));
    add(6, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));
    auto* search = new QPushButton(QStringLiteral("&Search"), contract);
    // Enter in the dialog presses this button, as Qt does with a dialog's default button.
    search->setDefault(true);
    fields->addWidget(named(search, IdSearch), 1, 7);

    auto* shortBox = new QGroupBox(QStringLiteral("Short Descriptor"), this);
    auto* shortRow = new QHBoxLayout(shortBox);
    m_pDescriptor = new QComboBox(shortBox);
    m_pDescriptor->setEditable(true);
    // Without NoInsert, Qt would add typed text to the list on Enter, and the list would show
    // names the database does not hold.
    m_pDescriptor->setInsertPolicy(QComboBox::NoInsert);
    m_pDescriptor->lineEdit()->setMaxLength(kShortDescriptorDlgNameLength);
    named(m_pDescriptor, IdDescriptor);
    shortRow->addWidget(m_pDescriptor, 1);
    shortRow->addWidget(new QLabel(QStringLiteral("For Market"), shortBox));
    m_pForMarket = new QComboBox(shortBox);
    shortRow->addWidget(named(m_pForMarket, IdForMarket));

    m_pList = new QTreeWidget(this);
    named(m_pList, IdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionsMovable(true);
    m_pList->setColumnCount(int(std::size(kShortDescriptorDlgColumns)));
    QStringList headings;
    for (const ShortDescriptorDlgColumn& c : kShortDescriptorDlgColumns)
        headings << QString::fromLatin1(c.heading);
    m_pList->setHeaderLabels(headings);
    for (int i = 0; i < int(std::size(kShortDescriptorDlgColumns)); ++i)
        m_pList->setColumnWidth(i, kShortDescriptorDlgColumns[i].width);

    auto* buttons = new QHBoxLayout;
    m_pStatus = new QLabel(this);
    named(m_pStatus, IdStatus);
    buttons->addWidget(m_pStatus, 1);
    m_pSave = new QPushButton(QStringLiteral("Sa&ve"), this);
    buttons->addWidget(named(m_pSave, IdSave));
    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    buttons->addWidget(named(print, IdPrint));
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    buttons->addWidget(named(exit, IdExit));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addWidget(shortBox);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnExit(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    // A tree's header does not report clicks until its sections are made clickable, and sorting
    // depends on sectionClicked.
    m_pList->header()->setSectionsClickable(true);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnSort(column); });
    // activated and textEdited fire for user actions, not for setCurrentIndex or setText, so the
    // handlers can change these controls themselves without calling each other in a loop.
    connect(m_pForMarket, &QComboBox::activated, this, [this] { OnSelChangeForMarket(); });
    connect(m_pDescriptor, &QComboBox::activated, this, [this] { OnSelChangeDescriptor(); });
    connect(m_pDescriptor->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { OnEditDescriptor(text); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnTakeRowDescriptor(true); });
    // Unlike activated, this signal also comes from changes made in code, so m_bSearching keeps a
    // search that rebuilds the rows from overwriting the name box and the status.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_bSearching) OnTakeRowDescriptor(false);
    });
    auto* instrument = Combo(ContractCtl::Instrument);
    connect(instrument, &QComboBox::activated, this, [this] { OnContractFieldChange(); });
    connect(Combo(ContractCtl::OptionType), &QComboBox::activated, this,
            [this] { OnContractFieldChange(); });
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&SymbolEdit()), Edit(ContractCtl::Series),
                            static_cast<QLineEdit*>(&ExpiryEdit()), Edit(ContractCtl::Strike)})
        connect(edit, &QLineEdit::textEdited, this, [this] { OnContractFieldChange(); });
}

// The base part runs first. m_nMarket must be set before FillDescriptorCombo, which reads the
// names of that market.
void CShortDescriptorDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    s_pOpen = this;
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Combo(ContractCtl::MarketType), Combo(ContractCtl::Instrument), &SymbolEdit(),
                 Edit(ContractCtl::Series), &ExpiryEdit(), Edit(ContractCtl::Strike),
                 Combo(ContractCtl::OptionType), m_pDescriptor, m_pList})
            w->setFont(*font);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&SymbolEdit()), Edit(ContractCtl::Series),
                            static_cast<QLineEdit*>(&ExpiryEdit()), Edit(ContractCtl::Strike)})
        edit->setEnabled(false);
    Combo(ContractCtl::OptionType)->setEnabled(false);
    m_pList->clear();
    SetContractFieldLimits();
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    m_nMarketTypeIndex = 0;
    FillInstrumentCombo(kShortDescriptorDlgInstrumentFlags, 1);

    m_pForMarket->clear();
    for (int market = 0; market < kNumMarkets; ++market) {
        if (!gApp.m_Sessions[market].m_bLoggedOn) continue;
        // The market number travels as item data because logged-off markets are skipped: with
        // markets 0 and 2 logged on, position 1 holds market 2.
        m_pForMarket->addItem(CAppData::GetMarketName(market), market);
        if (market == gApp.m_nCurrentMarket)
            m_pForMarket->setCurrentIndex(m_pForMarket->count() - 1);
    }
    m_nMarket = int16_t(gApp.m_nCurrentMarket);
    FillDescriptorCombo();
    m_pSave->setEnabled(false);

    // The blank entry is selected so that OnSelChangeDescriptor takes its empty branch and resets
    // the market type and instrument combos without searching. The entry is then removed, which
    // leaves ALL first, and index -1 leaves the name box empty.
    m_pDescriptor->setCurrentIndex(0);
    m_pDescriptor->setFocus();
    OnSelChangeDescriptor();
    m_pDescriptor->removeItem(0);
    m_pDescriptor->setCurrentIndex(-1);
    // Set again after the instrument combo was refilled above, so both fields end up disabled
    // whatever the refill does to them.
    SymbolEdit().setEnabled(false);
    ExpiryEdit().setEnabled(false);
}

// Rebuilds the list as a blank entry, ALL, then the names stored for m_nMarket, so ALL is at index
// 1 right after a refill. With no local database the list holds just those first two entries. The
// typed text is lost, so callers set the selection again afterwards.
void CShortDescriptorDlg::FillDescriptorCombo() {
    m_pDescriptor->clear();
    m_pDescriptor->addItem(QString());
    m_pDescriptor->addItem(QStringLiteral("ALL"));
    std::vector<ShortDescRecord> records;
    if (gLocalDB) gLocalDB->ReadAllShortDesc(records, m_nMarket);
    for (const ShortDescRecord& r : records)
        m_pDescriptor->addItem(FieldString(r.text));
}

// With fewer than two markets logged on there is no other market to switch to, so the list stays
// as it is. Otherwise the names are reloaded for the new market, and ALL, at index 1 after the
// refill, is chosen and searched.
void CShortDescriptorDlg::OnSelChangeForMarket() {
    m_nMarket = int16_t(m_pForMarket->currentData().toInt());
    if (gApp.GetLoggedOnMarketCount() < 2) return;
    FillDescriptorCombo();
    m_pDescriptor->setCurrentIndex(1);
    OnSelChangeDescriptor();
}

void CShortDescriptorDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

QString CShortDescriptorDlg::StatusText() const {
    return m_pStatus->text();
}

// A name or ALL goes to OnSearch, which reads the name box itself. Empty text starts no search: it
// refills market type and instrument and leaves the list empty.
void CShortDescriptorDlg::OnSelChangeDescriptor() {
    SetStatus({});
    m_pList->clear();
    const QString text = m_pDescriptor->currentText();
    if (text == QLatin1String("ALL")) {
        OnSearch();
        ExpiryEdit().setEnabled(false);
    } else if (!text.isEmpty()) {
        OnSearch();
    } else {
        FillMarketTypeCombo(0, ContractFill::NormalMarket);
        m_pDescriptor->setCurrentIndex(-1);
        // currentIndex is -1 for an empty combo; raising it to 0 keeps the derived market code,
        // index plus one, at 1 or more.
        m_nMarketTypeIndex = int16_t(std::max(0, Combo(ContractCtl::MarketType)->currentIndex()));
        FillInstrumentCombo(kShortDescriptorDlgInstrumentFlags, 1);
    }
}

// Removes a typed blank and turns letters to upper case. Since setText moves the caret to the end,
// each rewrite puts it back.
void CShortDescriptorDlg::OnEditDescriptor(const QString& text) {
    SetStatus({});
    if (m_pList->selectedItems().isEmpty()) m_pSave->setEnabled(false);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    QLineEdit* edit = m_pDescriptor->lineEdit();
    // A space typed after AB gives blank = 2: the text returns to AB and the caret to 2, where the
    // space was.
    if (blank >= 0) {
        QString without = text;
        without.remove(blank, 1);
        edit->setText(without);
        edit->setCursorPosition(int(blank));
        win::MessageBeep(0);
        return;
    }
    const QString upper = text.toUpper();
    if (upper != text) {
        const int caret = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(caret);
    }
    // Completing the word ALL starts the full listing at once, without Enter or the Search button.
    if (upper == QLatin1String("ALL")) {
        m_pDescriptor->setCurrentIndex(m_pDescriptor->findText(upper));
        OnSelChangeDescriptor();
    }
}

// The listed rows no longer match the changed field, so they go, and Save with them. Clearing the
// name matters too, because OnSearch gives a name priority over the contract fields.
void CShortDescriptorDlg::OnContractFieldChange() {
    m_pList->clear();
    m_pSave->setEnabled(false);
    m_pDescriptor->setCurrentIndex(-1);
}

// The name box decides first: ALL lists the market's descriptors, a name lists its contracts. With
// the box empty, the instrument combo decides between a listing by fields and one over all
// instruments. Save is turned off because the new list has no chosen row yet.
void CShortDescriptorDlg::OnSearch() {
    m_bSearching = 1;
    SetStatus({});
    m_pSave->setEnabled(false);
    m_strDescriptor = m_pDescriptor->currentText();
    if (m_strDescriptor == QLatin1String("ALL"))
        ListAllDescriptors();
    else if (!m_strDescriptor.isEmpty())
        ListDescriptorsByName();
    else if (Combo(ContractCtl::Instrument)->currentText() != QLatin1String("ALL"))
        ListContractsBySelection();
    else
        ListAllContracts();
    // Reset once the listing method has returned; a path that skipped this line would leave later
    // row selections without effect.
    m_bSearching = 0;
}

// Asks with an empty key, then matches names by position: names[i] belongs to contracts[i]. If the
// name list is shorter, the remaining rows get a blank name.
void CShortDescriptorDlg::ListAllContracts() {
    ContractSel::BeginContractListing(m_pList, m_pStatus);
    std::vector<ContractRecord> contracts;
    QList<QByteArray> names;
    // Index 0 in the market type combo stands for code 1, index 1 for code 2, and so on.
    const int16_t code = int16_t(m_nMarketTypeIndex + 1);
    if (gLocalDB && gLocalDB->GetMultipleSecurity(ContractKey{}, contracts) >= 0)
        gLocalDB->GetMultipleSDName(contracts, names, code, m_nMarket);
    for (size_t i = 0; i < contracts.size(); ++i) {
        const int32_t token = contracts[i].token;
        // With index 0, tokens 1 to 1000 are left out: 1000 is skipped, 1001 and 0 are listed.
        // With another index a token is listed when it is below 1.
        const bool listed = m_nMarketTypeIndex == 0
                                ? (token > kShortDescriptorDlgLastFutures || token < 1)
                                : token < 1;
        if (!listed) continue;
        const QString name =
            qsizetype(i) < names.size() ? QString::fromLatin1(names[i]) : QString();
        AddRow(contracts[i], name, code);
    }
    ContractSel::EndContractListing(m_pList, m_pStatus);
}

// Turns the field contents into a key and lists what matches. An instrument type that is still 0
// or less after the fallback leaves the key with the instrument name alone, its other fields zero.
void CShortDescriptorDlg::ListContractsBySelection() {
    ContractSel::BeginContractListing(m_pList, m_pStatus);
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    ContractKey key{};
    SetFieldString(key.instrumentName, instrument->currentText());
    int type = GetInstrumentType();
    // A negative type falls back to the data of the combo's first entry.
    if (type < 0 && instrument->count() > 0) type = instrument->itemData(0).toInt();
    const QString symbol = SymbolEdit().text().trimmed().left(10);
    // Empty text gives 0 and so matches any expiry. Text that does not convert gives -1 instead,
    // so a mistyped date does not widen the search to all expiries.
    const auto expiry = [this] {
        const QByteArray text = ExpiryEdit().text().trimmed().toLatin1();
        if (text.isEmpty()) return kShortDescriptorDlgAny;
        const qint64 host =
            gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr);
        return host >= 1 ? int32_t(gHandler.ToExpiryTime(host)) : int32_t(-1);
    };
    if (type > 0) {
        SetFieldString(key.symbol, symbol);
        // These values mark fields that do not apply, and the type decides which are replaced: 200
        // takes the series; 201 takes the expiry and keeps strike -1 and both XX; 1001 takes
        // expiry, strike and option type and keeps series XX.
        key.expiryDate = -1;
        key.strikePrice = -1;
        SetFieldString(key.series, QStringLiteral("XX"));
        SetFieldString(key.optionType, QStringLiteral("XX"));
        if (type <= kShortDescriptorDlgLastCash) {
            SetFieldString(key.series, Edit(ContractCtl::Series)->text().trimmed().left(2));
        } else {
            key.expiryDate = expiry();
        }
        if (type > kShortDescriptorDlgLastFutures) {
            // The strike's decimal text taken exactly, in units of 1e-7.
            QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().toLatin1();
            // In these units 1.5 becomes 15000000. Empty text, or text that ToImpliedDecimalText
            // refuses, leaves 0, which matches any strike.
            key.strikePrice = kShortDescriptorDlgAny;
            if (!strike.isEmpty() && gHandler.ToImpliedDecimalText(strike))
                key.strikePrice = int32_t(strike.toLongLong());
            const QString option = Combo(ContractCtl::OptionType)->currentText();
            SetFieldString(key.optionType, option.isEmpty() ? QStringLiteral("  ") : option);
        }
    }
    std::vector<ContractRecord> contracts;
    const int16_t code = int16_t(m_nMarketTypeIndex + 1);
    if (gLocalDB && gLocalDB->GetMultipleSecBySelection(key, contracts) == 0) {
        QList<QByteArray> names;
        gLocalDB->GetMultipleSDName(contracts, names, code, m_nMarket);
        for (size_t i = 0; i < contracts.size(); ++i)
            AddRow(contracts[i],
                   qsizetype(i) < names.size() ? QString::fromLatin1(names[i]) : QString(), code);
    }
    ContractSel::EndContractListing(m_pList, m_pStatus);
}

// Result 5 means nothing was found, and a missing database is reported the same way. The two lists
// run in parallel, and the loop stops at the shorter one.
void CShortDescriptorDlg::ListAllDescriptors() {
    m_pList->clear();
    std::vector<ContractRecord> contracts;
    std::vector<ShortDescRecord> descriptors;
    if (!gLocalDB || gLocalDB->GetAllSD(contracts, descriptors, m_nMarket) == 5) {
        SetStatus(QStringLiteral("No Short Descriptor Found "));
        return;
    }
    for (size_t i = 0; i < contracts.size() && i < descriptors.size(); ++i)
        AddRow(contracts[i], FieldString(descriptors[i].text), descriptors[i].tokenKind);
}

// One name can yield several records, each with its own token. The contract is fetched per token,
// and a record whose contract cannot be read gets no row.
void CShortDescriptorDlg::ListDescriptorsByName() {
    m_pList->clear();
    ShortDescText text{};
    SetFieldString(text.text, m_strDescriptor);
    std::vector<ShortDescRecord> descriptors;
    if (!gLocalDB || gLocalDB->GetSDInfo(text, descriptors, m_nMarket) == 5) {
        SetStatus(QStringLiteral("Short Descriptor Not Found "));
        return;
    }
    for (const ShortDescRecord& d : descriptors) {
        ContractRecord contract{};
        if (gLocalDB->GetSecInfo(d.token, &contract) == 0)
            AddRow(contract, FieldString(d.text), d.tokenKind);
    }
}

// Giving m_pList as parent both appends the row and makes the tree its owner. The market cell is
// more than display: OnSave turns its text back into the code.
void CShortDescriptorDlg::AddRow(const ContractRecord& c, const QString& name, int16_t code) {
    auto* item = new QTreeWidgetItem(m_pList);
    item->setData(0, kShortDescriptorDlgTokenRole, c.token);
    // Code 1 is stored as 0; OnSort adds the one back.
    item->setData(0, kIndexRole, int(code - 1));
    item->setText(0, name);
    item->setText(1, gHandler.MarketTypeToText(code));
    const ContractSel::ContractColumns columns = ContractSel::ContractColumnTexts(c, -1);
    int column = 2;
    for (const QString* text : {&columns.instrument, &columns.symbol, &columns.series,
                                &columns.expiry, &columns.strike, &columns.optionType})
        item->setText(column++, *text);
}

// Writes the name box to the current row's contract; an empty name means delete. Without a row,
// just ALL goes on, and SaveShortDescriptor rejects that before using code or token and leaves
// writeName false, so row is not null where its text is set.
void CShortDescriptorDlg::OnSave() {
    SetStatus({});
    m_strDescriptor = m_pDescriptor->currentText();
    QTreeWidgetItem* row = m_pList->currentItem();
    if (m_strDescriptor != QLatin1String("ALL") && !row) return;
    const int32_t token = row ? row->data(0, kShortDescriptorDlgTokenRole).toInt() : 0;
    const int16_t code = row ? int16_t(gHandler.MarketTypeFromText(row->text(1))) : 0;
    const ShortDescSaveResult result = SaveShortDescriptor(m_strDescriptor, code, token, m_nMarket);
    if (result.added) gApp.LoadSecurityDescriptorCombo();
    if (result.refillNames) {
        // The refill empties the name box, so the saved name is selected again from
        // m_strDescriptor. After a deletion that name is empty and would select the blank entry,
        // hence the -1.
        FillDescriptorCombo();
        m_pDescriptor->setCurrentIndex(m_pDescriptor->findText(m_strDescriptor));
        if (m_strDescriptor.isEmpty()) m_pDescriptor->setCurrentIndex(-1);
    }
    // These messages survive the next selection change, because OnTakeRowDescriptor skips one
    // clearing when the flag is 0. The test depends on the wording in SaveShortDescriptor, so a
    // message reworded there may no longer match.
    if (result.writeName || result.status.startsWith(QLatin1String("Enter"))) m_bClearStatus = 0;
    if (result.writeName) row->setText(0, m_strDescriptor);
    SetStatus(result.status);
}

// A double click moves to the name box for editing and clears the status. A plain selection change
// honours m_bClearStatus, then sets it to 1, so a kept message lasts through one change.
void CShortDescriptorDlg::OnTakeRowDescriptor(bool doubleClick) {
    if (doubleClick) {
        m_pDescriptor->setFocus();
        SetStatus({});
    } else {
        if (m_bClearStatus) SetStatus({});
        m_bClearStatus = 1;
    }
    QTreeWidgetItem* row = m_pList->currentItem();
    // In Qt the current item need not be selected, so both are checked before Save is enabled for
    // it.
    if (!row || !row->isSelected()) return;
    m_pSave->setEnabled(true);
    m_strDescriptor = row->text(0);
    m_pDescriptor->setEditText(m_strDescriptor);
}

// Lines() is a reference into the view, so a print in progress is checked first: filling the list
// would change the lines under it.
void CShortDescriptorDlg::OnPrint() {
    CPrintView* view = CPrintView::GetPrintView();
    if (view && view->IsPrinting()) return;
    if (m_pList->topLevelItemCount() == 0) {
        SetStatus(QStringLiteral("No Data avilable for Printing"));
        return;
    }
    if (!view) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList& lines = view->Lines();
    lines.clear();
    // The first three entries are the title, the closing line and the column headings; rows begin
    // at the fourth.
    lines << QStringLiteral(" Short Descriptor Print Info") << QStringLiteral("End of Report")
          << QStringLiteral("Short Desc Name     Mkt   Instr       Symbol          Ser     "
                            "Exp Date         Str Price     Opt     ");
    // Widths for columns 0 to 6: a name of 3 characters gets 18 blanks to fill 21. The eighth
    // column ends the line and needs no padding.
    static constexpr int kWidths[] = {21, 6, 12, 16, 8, 17, 14};
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        QString line;
        for (int c = 0; c < int(std::size(kWidths)); ++c) {
            QString cell = row->text(c);
            gHandler.AppendBlanks(cell, kWidths[c] - int(cell.size()));
            line += cell;
        }
        lines << line + row->text(7);
    }
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
    QGuiApplication::restoreOverrideCursor();
}

// Sorts on database records, not on cell text, so expiries and strikes compare as numbers. A
// second click on the same heading sorts ascending again.
void CShortDescriptorDlg::OnSort(int column) {
    struct Row {
        QTreeWidgetItem* item;
        std::optional<std::pair<ShortDescRecord, ContractRecord>> records;
    };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<Row> rows;
    while (m_pList->topLevelItemCount() > 0) {
        // A taken item no longer belongs to the tree; returning before the rows are added back
        // would leak them and leave the list empty.
        QTreeWidgetItem* item = m_pList->takeTopLevelItem(0);
        Row row{item, std::nullopt};
        ShortDescRecord descriptor{};
        ContractRecord contract{};
        const int16_t code = int16_t(item->data(0, kIndexRole).toInt() + 1);
        // Both reads must succeed for a row to have a sort key: the descriptor by market code and
        // token, then the contract by the descriptor's token.
        if (gLocalDB &&
            gLocalDB->GetShortDescByToken(code, item->data(0, kShortDescriptorDlgTokenRole).toInt(),
                                          &descriptor, m_nMarket) == 0 &&
            gLocalDB->GetSecRecordByToken(descriptor.token, &contract) == 0)
            row.records.emplace(descriptor, contract);
        rows.push_back(row);
    }
    // A row whose records cannot be read compares equal to every row; the merge sort stays
    // within the rows whatever the comparison says.
    const auto less = [column](const Row& a, const Row& b) {
        if (!a.records || !b.records) return false;
        const auto& [da, ca] = *a.records;
        const auto& [db, cb] = *b.records;
        const auto text = [](const QString& x, const QString& y) {
            return x.compare(y, Qt::CaseInsensitive) < 0;
        };
        // -1, the mark of a field that does not apply, sorts as 0: it ties with 0 and comes before
        // 5.
        const auto number = [](int32_t x, int32_t y) {
            return (x == -1 ? 0 : int64_t(x)) < (y == -1 ? 0 : int64_t(y));
        };
        // The header reports logical section numbers, so these cases hold even after the user has
        // dragged columns into another order.
        switch (column) {
        case 0:
            return text(FieldString(da.text), FieldString(db.text));
        case 1:
            return text(gHandler.MarketTypeToText(da.tokenKind),
                        gHandler.MarketTypeToText(db.tokenKind));
        case 2:
            return text(FieldString(ca.instrumentName), FieldString(cb.instrumentName));
        case 3:
            return text(FieldString(ca.symbol), FieldString(cb.symbol));
        case 4:
            return text(FieldString(ca.series), FieldString(cb.series));
        case 5:
            return number(ca.expiryDate, cb.expiryDate);
        case 6:
            return number(ca.strikePrice, cb.strikePrice);
        case 7:
            return text(FieldString(ca.optionType), FieldString(cb.optionType));
        default:
            return false;
        }
    };
    std::stable_sort(rows.begin(), rows.end(), less);
    for (const Row& row : rows)
        m_pList->addTopLevelItem(row.item);
    QGuiApplication::restoreOverrideCursor();
}

void CShortDescriptorDlg::OnExit() {
    m_pList->clear();
    if (s_pOpen == this) s_pOpen = nullptr;
    close();
}

// Escape takes the same path as the Exit button instead of the base's key handling, so the list
// and s_pOpen are cleared alike.
void CShortDescriptorDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnExit();
        return;
    }
    CContractSelDlg::keyPressEvent(event);
}

// The window's own close button arrives here without OnExit. Qt deletes a WA_DeleteOnClose window
// later, so the pointer is cleared now, and the test against this spares a newer dialog that has
// already registered itself.
void CShortDescriptorDlg::closeEvent(QCloseEvent* event) {
    if (s_pOpen == this) s_pOpen = nullptr;
    CContractSelDlg::closeEvent(event);
}
