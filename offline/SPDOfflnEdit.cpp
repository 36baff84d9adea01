/*
 * Runs the page on which one two-leg spread order is entered or changed before it joins the
 * offline list. OpenEntry resets the controls, then either fills them from a stored entry or asks
 * for a contract, which OnPreset can later write into the fields. On Accept, OnOK turns the
 * controls into a record through BuildEntry, puts it through a chain of checks and hands it to the
 * host with the item number given at opening. The client fields, the buttons and the message line
 * belong to m_pKit, which the page's methods call throughout.
 */
#include "offline/SPDOfflnEdit.h"

#include "controls/GEdit.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/SecurityRecords.h"
#include "offline/EditPageHost.h"
#include "offline/OfflineCodes.h"
#include "offline/OfflineOrderFile.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <numeric>

using namespace offline;

namespace {

constexpr int kSymbolLimit = 10;
// Nine digits keep a typed quantity at 999,999,999 or less, which fits the 32-bit toInt in
// BuildEntry and stays under kQuantityBound.
constexpr int kSPDOfflnEditQuantityLimit = 9;
// The same length that CheckPriceColumn accepts for a price column.
constexpr int kPriceDiffLimit = 12;
constexpr int kPriceDiffDigits = 3;
// Quantities stay below ten digits.
constexpr int64_t kQuantityBound = 1000000000;

constexpr char kInvalidQuantity[] = "Quantity entered is Invalid";
constexpr char kPriceDiffOverLimit[] = "Price Difference exceeds the limit set by trader";
constexpr char kAccountMissing[] = "Account no must be Entered.";
constexpr char kAccountIsMember[] =
    "Client Account Number cannot be trading member's own Trading Member Id.";
constexpr char kAccountDebarred[] = "The Account is debarred from trading";
constexpr char kParticipantInvalid[] = "Participant is Invalid.";
constexpr char kParticipantInactive[] = "Participant is Inactive.";
constexpr char kAonNotAllowed[] = "AON not allowed for the security/contract.";
constexpr char kInvalidContract[] = "Invalid Contract";
// These prompts are put into the fields as ordinary text, not as Qt placeholder text, so code that
// reads a field gets the prompt back until it is overwritten.
constexpr char kPriceDiffPrompt[] = "PRICE DIFF";
constexpr char kSymbol1Prompt[] = "SYMBOL1";
constexpr char kSymbol2Prompt[] = "SYMBOL2";

QString SPDOfflnEditLatin(const char* text) {
    return QString::fromLatin1(text);
}

bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Turns a leg's host time into the text its date field shows; ExpiryHostTime makes the way back
// when the entry is built or a lot is looked up.
QString FormatDate(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDate(hostTime, date);
    return QString::fromLatin1(date);
}

} // namespace

namespace offline {

// The smallest quantity that is a whole number of lots in both legs: lots of 50 and 75 give 150. A
// result of 0 means that no lot is known, and StepQuantity reports it as an invalid contract.
int64_t SpreadLot(int64_t lot1, int64_t lot2) {
    // LegLot answers -1 for a contract it cannot find, so one unknown leg is enough to make the
    // whole spread's lot 0.
    if (lot1 < 0 || lot2 < 0) return 0;
    // A leg with lot 0 sets no condition, so the other leg's lot counts alone; if both are 0 the
    // result is 0 as well.
    if (lot1 == 0) return lot2;
    if (lot2 == 0) return lot1;
    return std::lcm(lot1, lot2);
}

// Moves a quantity to the next multiple of the lot in the given direction. With a lot of 50, up
// takes 0 to 50, 70 to 100 and 100 to 150; down takes 100 to 50 and 70 to 50.
int64_t StepSpreadQuantity(int64_t q, int64_t lot, bool up) {
    // Keeps the divisions below from dividing by zero; the quantity comes back unchanged.
    if (lot <= 0) return q;
    if (up) {
        const int64_t next = q < lot ? lot : (q / lot + 1) * lot;
        // A step that would need a tenth digit is not taken: with a lot of 50, 999,999,950 stays
        // as it is.
        return next >= kQuantityBound ? q : next;
    }
    // Down stops at one lot and never reaches 0, so a quantity below the lot is raised to it: 20
    // becomes 50. An uneven quantity only loses its remainder, while an even one loses a full lot.
    int64_t down = q <= lot ? lot : (q % lot != 0 ? q - q % lot : q - lot);
    // Brings a start value beyond the bound back under it in whole lots: 1,000,000,050 with a lot
    // of 50 first gives 1,000,000,000, then 999,999,950.
    while (down >= kQuantityBound)
        down -= lot;
    return down;
}

} // namespace offline

CSPDOfflnEdit::CSPDOfflnEdit(COfflnEditHost* host)
    : CPropertyPage(kIdTemplate, QStringLiteral("Spread Offline Order Entry")), m_pHost(host) {
    setWindowTitle(Caption());
    BuildTemplate();
}

CSPDOfflnEdit::~CSPDOfflnEdit() = default;

void CSPDOfflnEdit::BuildTemplate() {
    const auto gedit = [&](int kind, int id) {
        auto* e = new win::Final<CGEdit>(kind, 0, -1, this);
        e->SetCtrlId(id);
        return static_cast<CGEdit*>(e);
    };
    m_pInstrument = win::NamedItem(new QComboBox(this), IdInstrument);
    m_pSymbol1 = gedit(CGEdit::KindFree, IdSymbol1);
    m_pSymbol2 = gedit(CGEdit::KindFree, IdSymbol2);
    m_pExpiry1 = gedit(CGEdit::KindDate, IdExpiry1);
    m_pExpiry2 = gedit(CGEdit::KindDate, IdExpiry2);
    m_pSide = win::NamedItem(new QComboBox(this), IdSide);
    m_pQuantity = gedit(CGEdit::KindDigits, IdQuantity);
    m_pPriceDiff = gedit(CGEdit::KindSignedNumber, IdPriceDiff);
    m_pOrdType = win::NamedItem(new QComboBox(this), IdOrdType);
    m_pAon = win::NamedItem(new QCheckBox(QStringLiteral("AON"), this), IdAon);
    m_pAon->hide();
    m_pCol = win::NamedItem(new QCheckBox(QStringLiteral("COL"), this), IdCol);
    // The kit has to exist before the grid is laid out and the signals are connected, since both
    // use its Pro/Cli, account and participant controls.
    m_pKit = std::make_unique<COfflnEntryKit>(this, kMarketCD);

    auto* grid = new QGridLayout;
    // Each logical row takes two grid rows, the label above its control: row 1 puts labels in grid
    // row 2 and controls in grid row 3.
    const auto add = [&](int row, int column, const char* label, QWidget* w) {
        grid->addWidget(new QLabel(SPDOfflnEditLatin(label), this), row * 2, column);
        grid->addWidget(w, row * 2 + 1, column);
    };
    add(0, 0, "Instrument", m_pInstrument);
    add(0, 1, "Symbol1", m_pSymbol1);
    add(0, 2, "ExpiryDate1", m_pExpiry1);
    add(0, 3, "Symbol2", m_pSymbol2);
    add(0, 4, "ExpiryDate2", m_pExpiry2);
    add(1, 0, "BSP/SSP", m_pSide);
    add(1, 1, "Quantity", m_pQuantity);
    add(1, 2, "Price Diff", m_pPriceDiff);
    add(1, 3, "Ord Type", m_pOrdType);
    // The check box carries its own caption, so it goes straight into the control line of logical
    // row 1, without a label above it.
    grid->addWidget(m_pCol, 3, 4);
    add(2, 0, "Pro/Cli", m_pKit->ProCli());
    add(2, 1, "Account", m_pKit->Account());
    add(2, 2, "Part ID", m_pKit->PartId());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(m_pKit->ButtonRow(
        {m_pAon}, [this] { OnOK(); }, [this] { OnCancel(); }));

    // QComboBox emits activated only for a choice by the user. The setCurrentIndex calls in
    // FillFromEntry and OnPreset therefore do not run OnInstrumentChange, which would overwrite
    // the symbols and dates.
    connect(m_pInstrument, &QComboBox::activated, this, [this] { OnInstrumentChange(); });
    // textEdited is emitted for typing, not for setText, so values set by the program do not pass
    // through this filter.
    for (QLineEdit* edit : {m_pKit->Account()->lineEdit(), m_pKit->PartId()})
        connect(edit, &QLineEdit::textEdited, this, [edit] { KeepLettersAndDigits(edit); });
    // Up and Down reach the page before the quantity field sees them.
    for (QObject* watched :
         std::initializer_list<QObject*>{m_pQuantity, m_pPriceDiff, m_pKit->Account()->lineEdit()})
        watched->installEventFilter(this);
}

// Hooks page rules onto events of single fields: arrow keys step the quantity, entering the price
// difference refreshes its decimals, and leaving the account informs the kit. No event is
// swallowed here; the base class decides whether it goes on to the field.
bool CSPDOfflnEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pQuantity && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) StepQuantity(key == Qt::Key_Up);
    } else if (watched == m_pPriceDiff && event->type() == QEvent::FocusIn) {
        OnPriceDiffFocus();
    } else if (watched == m_pKit->Account()->lineEdit() && event->type() == QEvent::FocusOut) {
        m_pKit->OnAccountLeft();
    }
    return CPropertyPage::eventFilter(watched, event);
}

QString CSPDOfflnEdit::MessageText() const {
    return m_pKit->MessageText();
}

void CSPDOfflnEdit::ShowMessage(const QString& text) {
    m_pKit->ShowMessage(text);
}

// --- opening ---

void CSPDOfflnEdit::OpenEntry(const SpreadDetailsRecord& entry, int item) {
    m_Entry = entry;
    m_nItem = item;
    // Must come before FillFromEntry, which only selects items in the combo boxes that are
    // refilled here, and which leaves the field limits to this call.
    ResetControls();
    if (item != -1) {
        FillFromEntry();
        m_nNewOrder = 0;
    } else {
        // Set before the contract is asked for, so that a preset arriving during that call would
        // already be treated as one for a new order.
        m_nNewOrder = 1;
        COfflnEntryKit::AskForContract(true);
    }
    ShowMessage({});
}

// Brings the controls to the state of an empty order. The lists are rebuilt on each opening, so
// the instruments follow what the local database holds then; without a database the instrument
// list stays empty.
void CSPDOfflnEdit::ResetControls() {
    m_pInstrument->clear();
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    for (const InstrumentRecord& rec : instruments)
        if (rec.instrumentId > InstrumentIds::kLastCash &&
            rec.instrumentId <= InstrumentIds::kLastFutures)
            m_pInstrument->addItem(FieldString(rec.instrumentName), int(rec.instrumentId));
    m_pInstrument->setCurrentIndex(m_pInstrument->count() > 0 ? 0 : -1);
    for (CGEdit* symbol : {m_pSymbol1, m_pSymbol2}) {
        symbol->clear();
        symbol->SetLimitText(kSymbolLimit);
        symbol->SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
    }
    for (CGEdit* expiry : {m_pExpiry1, m_pExpiry2}) {
        expiry->clear();
        expiry->setEnabled(true);
    }
    m_pSide->clear();
    m_pSide->addItem(QStringLiteral("BSP"), int(ListSpreadSide::kBsp));
    m_pSide->addItem(QStringLiteral("SSP"), int(ListSpreadSide::kSsp));
    m_pSide->setCurrentIndex(0);
    m_pKit->ResetClientFields();
    m_pQuantity->clear();
    m_pQuantity->SetLimitText(kSPDOfflnEditQuantityLimit);
    m_pPriceDiff->clear();
    m_pPriceDiff->SetLimitText(kPriceDiffLimit);
    // Symbol2 has just been cleared, so this is only a starting value; the decimals are set again
    // whenever the price difference gets the focus.
    OnPriceDiffFocus();
    m_pOrdType->clear();
    m_pOrdType->addItem(QStringLiteral("DAY"), int(EntryDuration::kDay));
    m_pOrdType->addItem(QStringLiteral("IOC"), int(EntryDuration::kIoc));
    m_pOrdType->setCurrentIndex(0);
    m_pAon->setChecked(false);
    m_pKit->OnProCliChange();
    m_pCol->setChecked(false);
}

// Shows m_Entry in the controls, the counterpart of BuildEntry. Quantity and price difference are
// read from the first leg, the only one BuildEntry writes them to.
void CSPDOfflnEdit::FillFromEntry() {
    const SpreadDetailsRecord& e = m_Entry;
    const QByteArrayView instrument = FieldText(e.legs[0].instrument);
    const int16_t id = instrument.isEmpty() ? int16_t(-1) : gHandlerDB.GetInstrumentId(instrument);
    // An unknown instrument, or one that is not in the list, leaves the box without a selection
    // instead of showing a wrong one.
    m_pInstrument->setCurrentIndex(id < 0 ? -1 : m_pInstrument->findData(int(id)));
    m_pSymbol1->setText(FieldString(e.legs[0].symbol));
    m_pSymbol2->setText(FieldString(e.legs[1].symbol));
    m_pExpiry1->setText(FormatDate(e.legs[0].expiry));
    m_pExpiry2->setText(FormatDate(e.legs[1].expiry));
    m_pSide->setCurrentIndex(e.kind == int32_t(EntrySpreadSide::kBsp) ? 0 : 1);
    m_pQuantity->setText(QString::number(e.legs[0].remaining));
    m_pPriceDiff->setText(FieldString(e.legs[0].price));
    // The order type travels in carriedWord: 1 is IOC, the second item, and other values show as
    // DAY.
    m_pOrdType->setCurrentIndex(e.carriedWord == 1 ? 1 : 0);
    m_pAon->setChecked(e.allOrNone == 1);
    QComboBox* proCli = m_pKit->ProCli();
    if (e.proClient == int16_t(EntrySpreadProCli::kPro) ||
        e.proClient == int16_t(EntrySpreadProCli::kCli)) {
        proCli->setCurrentIndex(e.proClient == int16_t(EntrySpreadProCli::kPro) ? 0 : 1);
        m_pKit->OnProCliChange();
    } else {
        proCli->setCurrentIndex(-1);
    }
    // Set after OnProCliChange, so that the entry's own account and participant are what the
    // fields end up with.
    m_pKit->Account()->setEditText(FieldString(e.account));
    m_pKit->PartId()->setText(FieldString(e.participant));
    m_pCol->setChecked(e.col == 1);
}

// Takes a contract chosen elsewhere into the page. Instrument, symbols and dates are replaced each
// time; side, client, quantity, price and COL only while the order is new, so a preset does not
// overwrite those values in an order being modified.
void CSPDOfflnEdit::OnPreset(const OrderPreset& preset) {
    const int16_t id = gHandlerDB.GetInstrumentId(FieldText(preset.instrument));
    // Spreads have no cash instruments. Such a preset is dropped whole, and m_nNewOrder keeps its
    // value for the next one.
    if (id <= InstrumentIds::kLastCash) return;
    m_pInstrument->setCurrentIndex(m_pInstrument->findData(int(id)));
    m_pSymbol1->setText(FieldString(preset.symbol));
    const QString symbol2 = FieldString(preset.leg2Symbol);
    m_pSymbol2->setText(symbol2.isEmpty() ? StringTable::LoadString(IDS_SYMBOL_PLACEHOLDER)
                                          : symbol2);
    m_pExpiry1->setText(FieldString(preset.expiry));
    const QString expiry2 = FieldString(preset.leg2Expiry);
    m_pExpiry2->setText(expiry2.isEmpty() ? StringTable::LoadString(IDS_DATE_PLACEHOLDER)
                                          : expiry2);
    if (m_nNewOrder) {
        m_pSide->setCurrentIndex(m_pSide->findData(int(preset.side)));
        m_pKit->PresetClient(preset);
        // The launcher's placeholders show as they are; a whole-zero price as the prompt.
        m_pQuantity->setText(FieldString(preset.quantity));
        const QString price = FieldString(preset.price);
        m_pPriceDiff->setText(price == StringTable::LoadString(IDS_PRICE_WHOLE_ZERO)
                                  ? SPDOfflnEditLatin(kPriceDiffPrompt)
                                  : price);
        if (preset.colOrder == 1) m_pCol->setChecked(true);
    }
    // Only the first accepted preset fills the order details; later ones change just the contract
    // and leave what the user has typed since.
    m_nNewOrder = 0;
    m_pKit->KeepAccountLookedUp();
}

// --- the field rules ---

void CSPDOfflnEdit::OnInstrumentChange() {
    // The old symbols and dates belong to the previous instrument, so they give way to prompts;
    // quantity, price and client fields stay.
    m_pSymbol1->setText(SPDOfflnEditLatin(kSymbol1Prompt));
    m_pSymbol2->setText(SPDOfflnEditLatin(kSymbol2Prompt));
    m_pExpiry1->setText(StringTable::LoadString(IDS_DATE_PLACEHOLDER));
    m_pExpiry2->setText(StringTable::LoadString(IDS_DATE_PLACEHOLDER));
}

// Takes the allowed decimals from the symbol in Symbol2 at that moment. Running it on focus picks
// up a symbol changed since the last visit.
void CSPDOfflnEdit::OnPriceDiffFocus() {
    m_pPriceDiff->SetDigits(kPriceDiffDigits,
                            gHandler.GetSymbolDecimals(m_pSymbol2->text().toLatin1()));
}

// Looks up the regular lot of one leg's contract in the local database; -1 when there is no
// database or no such contract. Both legs use the instrument chosen in the one box.
int64_t CSPDOfflnEdit::LegLot(const QString& symbol, const QString& expiry) const {
    if (!gLocalDB) return -1;
    ContractKey key{};
    SetFieldString(key.instrumentName, m_pInstrument->currentText());
    SetFieldString(key.symbol, symbol);
    // "XX" and -1 fill the key parts that a futures contract does not use; BuildEntry puts the
    // same strike and option type into the legs.
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(ExpiryHostTime(expiry.toLatin1()));
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    key.caLevel = -1;
    ContractRecord contract{};
    if (gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0) return -1;
    return contract.regularLot;
}

void CSPDOfflnEdit::StepQuantity(bool up) {
    ShowMessage(QStringLiteral(" "));
    // Each leg's lot is its own contract's: the legs may be of two symbols.
    const int64_t lot = SpreadLot(LegLot(m_pSymbol1->text(), m_pExpiry1->text()),
                                  LegLot(m_pSymbol2->text(), m_pExpiry2->text()));
    if (lot == 0) {
        ShowMessage(SPDOfflnEditLatin(kInvalidContract));
        return;
    }
    // Text that is not a number reads as 0, so Up from a prompt or an empty field gives one lot.
    const int64_t quantity = StepSpreadQuantity(m_pQuantity->text().toLongLong(), lot, up);
    m_pQuantity->setText(QString::number(quantity));
    // With the new value selected, the next digit typed replaces it instead of being appended.
    m_pQuantity->selectAll();
    m_pQuantity->setFocus(Qt::OtherFocusReason);
}

bool CSPDOfflnEdit::CheckClientAccount(const QString& account, bool offer, QString* participant,
                                       QString* text) {
    return m_pKit->CheckClientAccount(account, offer, participant, text);
}

// --- Accept and Exit ---

SpreadDetailsRecord CSPDOfflnEdit::BuildEntry() const {
    // Zero-initialised, so what is not set below stays 0, among it the second leg's quantity and
    // price.
    SpreadDetailsRecord e{};
    const bool bought = SameText(m_pSide->currentText(), QStringLiteral("BSP"));
    const QString instrument = m_pInstrument->currentText();
    const CGEdit* symbols[] = {m_pSymbol1, m_pSymbol2};
    const CGEdit* expiries[] = {m_pExpiry1, m_pExpiry2};
    const int32_t side = bought ? int32_t(EntrySpreadSide::kBsp) : int32_t(EntrySpreadSide::kSsp);
    for (int i = 0; i < 2; ++i) {
        SpreadDetailsLeg& leg = e.legs[i];
        SetFieldString(leg.instrument, instrument);
        SetFieldString(leg.symbol, symbols[i]->text());
        leg.expiry = int32_t(ExpiryHostTime(expiries[i]->text().toLatin1()));
        leg.strike = -1;
        SetFieldText(leg.optionType, "XX");
        // The legs' sides are derived from the spread's side and the leg's position, not entered
        // by the user.
        leg.side = int16_t(LegSideOfSpread(side, i));
        leg.openClose = 'O';
        leg.cover = 'U';
    }
    SetFieldString(e.legs[0].price, m_pPriceDiff->text());
    e.legs[0].remaining = m_pQuantity->text().toInt();
    e.kind = side;
    e.allOrNone = m_pAon->isChecked() ? 1 : 0;
    e.carriedWord = SameText(m_pOrdType->currentText(), QStringLiteral("IOC")) ? 1 : 0;
    // Anything but PRO counts as client, even an empty choice; OnOK calls CheckChoices before it
    // builds the entry.
    e.proClient = SameText(m_pKit->ProCli()->currentText(), QStringLiteral("PRO"))
                      ? int16_t(EntrySpreadProCli::kPro)
                      : int16_t(EntrySpreadProCli::kCli);
    SetFieldString(e.account, m_pKit->AccountText());
    SetFieldString(e.participant, m_pKit->PartId()->text());
    e.col = m_pCol->isChecked() ? 1 : 0;
    return e;
}

// Moves the focus to the control that a refusal is about. The numbers are the codes and field
// numbers OnOK receives from the checks or passes itself, such as 8 for the quantity and 12 for
// the account; several share one control. An unlisted number or a disabled control leaves the
// focus where it is.
void CSPDOfflnEdit::FocusNumber(int number) {
    QWidget* target = nullptr;
    switch (number) {
    case 2:
    case 30:
    case 31:
    case 33:
    case 34:
    case 36:
    case 37:
    case 39:
        target = m_pInstrument;
        break;
    case 3:
        target = m_pSymbol1;
        break;
    case 5:
        target = m_pExpiry1;
        break;
    case 8:
    case 52:
    case 53:
    case 55:
    case 56:
    case 58:
    case 72:
        target = m_pQuantity;
        break;
    case 10:
    case 42:
    case 45:
    case 46:
    case 48:
    case 51:
        target = m_pPriceDiff;
        break;
    case 11:
        target = m_pKit->ProCli();
        break;
    case 12:
    case 61:
    case 62:
        target = m_pKit->Account();
        break;
    case 13:
    case 14:
    case 26:
    case 65:
        target = m_pOrdType;
        break;
    case 19:
    case 63:
    case 64:
        target = m_pKit->PartId();
        break;
    case 27:
        target = m_pSide;
        break;
    case 29:
        target = m_pExpiry2;
        break;
    default:
        break;
    }
    if (target && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

// Runs the checks in a fixed order and stops at the first that fails, with its message shown, the
// focus moved and nothing stored. The entry reaches the host only after the last one.
void CSPDOfflnEdit::OnOK() {
    const auto refuse = [this](const QString& text, int number) {
        ShowMessage(text);
        FocusNumber(number);
    };
    if (!m_pKit->CheckChoices(m_pSide, m_pOrdType)) return;
    const QString quantity = m_pQuantity->text();
    // Catches text that toInt cannot read, or reads as zero, such as "000". A plain "0", the
    // placeholder and an empty field pass here and go on to the request's validation.
    if (quantity != QStringLiteral("0") &&
        quantity != StringTable::LoadString(IDS_QUANTITY_PLACEHOLDER) && !quantity.isEmpty() &&
        quantity.toInt() == 0)
        return refuse(SPDOfflnEditLatin(kInvalidQuantity), 8);
    const bool client = !m_pKit->IsPro();

    const SpreadDetailsRecord entry = BuildEntry();
    COrderRequest request;
    const auto requestText = [&] {
        QString text;
        request.GetErrorText(&text, nullptr);
        return text;
    };
    // The same request object serves all the checks, and its error text is read right after the
    // one that failed, before another call can change it.
    if (const int code = request.ValidateSpreadLegs(&entry)) return refuse(requestText(), code);
    if (const int code = request.ValidateSecondLegPrice(&entry)) return refuse(requestText(), code);
    if (COfflnOrderFile::CheckSpdCombination(entry, request)) {
        QString text;
        int field = 0;
        request.GetErrorText(&text, &field);
        return refuse(text, field);
    }
    // This check is handed no entry, so it has to stay behind the calls that gave the request one.
    if (request.CheckPriceDiffLimit())
        return refuse(SPDOfflnEditLatin(kPriceDiffOverLimit), SpreadCode::kPriceDiffLimit);

    const QString member = QString::fromLatin1(OrderSession::MemberId(kMarketCD));
    const QString account = m_pKit->AccountText();
    if (client) {
        if (account.isEmpty() || account == StringTable::LoadString(IDS_ACCOUNT_PLACEHOLDER))
            return refuse(SPDOfflnEditLatin(kAccountMissing), 12);
        if (account == member) return refuse(SPDOfflnEditLatin(kAccountIsMember), 12);
        // The debarred list is consulted only while the application flag is on.
        if (gApp.m_bDebarredClients && COrderRequest::IsAccountDebarred(account.toLatin1()))
            return refuse(SPDOfflnEditLatin(kAccountDebarred), 12);
    }
    const QString partId = m_pKit->PartId()->text();
    // The member's own id needs no lookup; any other participant must be in the local database,
    // and without a database it is refused as invalid.
    if (partId != member) {
        ParticipantKey key{};
        key.market = kMarketCD;
        SetFieldString(key.participantId, partId);
        ParticipantRecord participant{};
        if (!gLocalDB || gLocalDB->GetParticpantInfo(key, &participant) != 0)
            return refuse(SPDOfflnEditLatin(kParticipantInvalid), SpreadCode::kParticipantInvalid);
        if (participant.status == 'S')
            return refuse(SPDOfflnEditLatin(kParticipantInactive),
                          SpreadCode::kParticipantSuspended);
    }
    if (entry.allOrNone) return refuse(SPDOfflnEditLatin(kAonNotAllowed), SpreadCode::kAllOrNoneNotAllowed);
    m_pKit->EndAccept();
    // m_nItem is the number from OpenEntry: -1 adds a new order, any other value replaces that
    // item.
    if (m_pHost) m_pHost->StoreSpdOrderAndShowList(entry, m_nItem);
}

// Goes back to the list without storing; what was typed stays in the controls until the next
// OpenEntry resets them.
void CSPDOfflnEdit::OnCancel() {
    if (m_pHost) m_pHost->ShowListPage();
}
