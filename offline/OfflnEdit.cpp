/*
 * Runs the form page on which one offline order is entered or changed. OpenEntry receives a
 * record, its position in the list and the market, resets the controls for that market and, for an
 * existing order, fills them from the record; an order preset can fill them too. The change
 * handlers tie the fields together: the book decides the terms and trigger, and the order type,
 * terms and book together decide the disclosed quantity. OnOK turns the controls back into a
 * record, has an order request validate it and passes it to the host page with the same position.
 * Until then the host's list is not touched.
 */
#include "offline/OfflnEdit.h"

#include "controls/GEdit.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "offline/EditPageHost.h"
#include "offline/OfflineCodes.h"
#include "offline/OfflnEntryKit.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace offline;

namespace {

constexpr char kInvalidTerms[] = "Invalid MF/AON";

// Used where the contract cannot be found and its own number of decimals is therefore unknown.
constexpr int kDefaultDecimals = 7;
// Field limits of the template.
constexpr int kQuantityLimit = 9;
constexpr int kValidityLimit = 11;
constexpr int kRemarkLimit = 24;
constexpr int kTriggerLimit = 11;
constexpr int kTriggerLimitCM = 9;
constexpr int kPriceIntegerDigits = 3;
constexpr int kPriceWholeLimitCM = 9;
// The two masks are complements: every bit is set except those of the named flag.
constexpr uint32_t kSelectFirst = ~ContractFill::NoSelection;
constexpr uint32_t kSelectNone = ~ContractFill::All;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// Compares with the ASCII range on purpose: QChar::isDigit would also accept digits of other
// scripts.
bool IsDigit(QChar c) {
    return c >= QChar('0') && c <= QChar('9');
}
bool IsLetter(QChar c) {
    return (c >= QChar('A') && c <= QChar('Z')) || (c >= QChar('a') && c <= QChar('z'));
}

// Data that is not in the list gives index -1, which leaves the box without a selection.
// OnBookChange uses this to empty the terms box.
void SelectByData(QComboBox* combo, int data) {
    combo->setCurrentIndex(combo->findData(data));
}

// Puts an item into an alphabetically sorted list at its place.
void InsertSorted(QComboBox* combo, const QString& text, int data) {
    // Stops at the first item that does not sort before the new text. With DAY, GTC, GTD and
    // GTDAYS in the list, IOC goes to the end.
    int at = 0;
    while (at < combo->count() && combo->itemText(at) < text)
        ++at;
    combo->insertItem(at, text, data);
}

} // namespace

namespace offline {

// Cuts or pads the fraction to the given number of decimals and does not round. With 4 decimals,
// "83" and "5" give "83.5000", and an empty whole part with "12345" gives "0.1234".
QString LimitPriceText(const QString& integer, const QString& decimal, int decimals) {
    QString fraction = decimal.left(decimals);
    fraction = fraction.leftJustified(decimals, QChar('0'));
    return (integer.isEmpty() ? QStringLiteral("0") : integer) + QChar('.') + fraction;
}

// Judges only the character just before the caret, which is the one last typed. Returns true when
// it changed text and caret, so the caller knows it has to write them back.
bool CheckValidityText(QString& text, int& caret, int orderType) {
    // Only GTD and GTDAYS take a validity; for the other types any text is emptied.
    if (orderType != int(EntryDuration::kGtd) && orderType != int(EntryDuration::kGtDays)) {
        if (text.isEmpty()) return false;
        text.clear();
        caret = 0;
        return true;
    }
    const int p = caret;
    const int n = int(text.size());
    // With the caret at the start there is no character before it to judge.
    if (p <= 0 || p > n) return false;
    const QChar c = text[p - 1];
    bool refused;
    if (orderType == int(EntryDuration::kGtDays)) {
        // A number of days has at most two digits: typing 3 after "12" makes the length 3, and the
        // 3 is removed again.
        refused = !IsDigit(c) || n > 2;
    } else if ((p <= 2 && n <= 2) || (p >= 6 && p <= 9 && n >= 6 && n <= 9)) {
        refused = !IsDigit(c);
    } else if (p >= 3 && p <= 5 && n <= 5) {
        refused = !IsLetter(c);
    } else {
        // Nothing may be typed past the ninth character, where a complete date ends.
        refused = p > 9 || n > 9;
    }
    if (!refused) return false;
    text.remove(p - 1, 1);
    caret = p - 1;
    return true;
}

} // namespace offline

// The host may be null, as OnOK and OnCancel test it before use. The controls are made here, once,
// and are filled for a market only when OpenEntry runs.
COfflnEdit::COfflnEdit(COfflnEditHost* host) : CContractSelPage(kIdTemplate, 0), m_pHost(host) {
    setWindowTitle(QStringLiteral("Offline Order Entry"));
    BuildTemplate();
}

COfflnEdit::~COfflnEdit() = default;

// Creates and connects the controls but leaves their items, limits and enabled states to
// ResetControls, which depends on the market. The contract controls have no member of their own
// here; other methods reach them through Combo and Edit with the ids given now.
void COfflnEdit::BuildTemplate() {
    const auto edit = [this](int id) { return win::NamedItem(new QLineEdit(this), id); };
    const auto combo = [this](int id) { return win::NamedItem(new QComboBox(this), id); };

    auto* grid = new QGridLayout;
    int column = 0;
    int row = 0;
    // Each form row takes two grid rows, the label above and the control below. In form row 3 the
    // account label lies in grid row 6 and its box in row 7, both two columns wide.
    const auto add = [&](const char* label, QWidget* w, int span = 1) {
        grid->addWidget(new QLabel(Latin(label), this), row * 2, column, 1, span);
        grid->addWidget(w, row * 2 + 1, column, 1, span);
        column += span;
    };
    const auto nextRow = [&] {
        ++row;
        column = 0;
    };

    m_pBook = combo(IdBook);
    auto* market = combo(ContractCtl::MarketType);
    // Hidden and not placed in the grid, but it has to exist because ResetControls fills it with
    // the normal market type.
    market->hide();
    add("Book", m_pBook);
    add("Instrument", combo(ContractCtl::Instrument));
    add("Symbol", &SymbolEdit());
    add("Series", edit(ContractCtl::Series));
    add("Expiry Date", &ExpiryEdit());
    add("Strike Price", edit(ContractCtl::Strike));
    add("Option Type", combo(ContractCtl::OptionType));
    nextRow();

    m_pBuySell = combo(IdBuySell);
    add("Buy/Sell", m_pBuySell);
    m_pOpenClose = edit(IdOpenClose);
    add("O/C", m_pOpenClose);
    m_pCoverUncover = edit(IdCoverUncover);
    add("U/V", m_pCoverUncover);
    m_pQuantity =
        win::NamedItem(new win::Final<CGEdit>(CGEdit::KindDigits, 0, -1, this), IdQuantity);
    add("Quantity", m_pQuantity);
    // The price is split over two edits with a fixed point between them, so with a derivative
    // contract the user types the whole part and the decimals separately.
    auto* priceBox = new QWidget(this);
    auto* price = new QHBoxLayout(priceBox);
    price->setContentsMargins(0, 0, 0, 0);
    m_pPriceInteger = win::NamedItem(new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, priceBox),
                                     IdPriceInteger);
    m_pPriceDecimal =
        win::NamedItem(new win::Final<CGEdit>(CGEdit::KindDigits, 0, -1, priceBox), IdPriceDecimal);
    price->addWidget(m_pPriceInteger, 2);
    price->addWidget(new QLabel(QStringLiteral("."), priceBox));
    price->addWidget(m_pPriceDecimal, 3);
    m_pLimitPrice =
        win::NamedItem(new QRadioButton(QStringLiteral("LimitPrice"), this), IdLimitPrice);
    m_pMarketPrice = win::NamedItem(new QRadioButton(QStringLiteral("Market"), this), IdMarket);
    auto* kinds = new QWidget(this);
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->addWidget(m_pLimitPrice);
    kindRow->addWidget(m_pMarketPrice);
    // The two radio buttons stand where other fields have their label, directly above the price
    // boxes.
    grid->addWidget(kinds, row * 2, column, 1, 2);
    grid->addWidget(priceBox, row * 2 + 1, column, 1, 2);
    column += 2;
    m_pTrigger =
        win::NamedItem(new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, this), IdTrigger);
    add("Trg Price", m_pTrigger);
    nextRow();

    m_pOrdType = combo(IdOrdType);
    add("Ord Type", m_pOrdType);
    m_pValidity = edit(IdValidity);
    add("Validity", m_pValidity);
    m_pCol = win::NamedItem(new QCheckBox(QStringLiteral("COL"), this), IdCol);
    grid->addWidget(m_pCol, row * 2 + 1, column++);
    m_pDisclosed = edit(IdDisclosed);
    add("Disclosed", m_pDisclosed);
    m_pTerms = combo(IdTerms);
    add("MF/AON", m_pTerms);
    m_pMinimumFill = edit(IdMinimumFill);
    add("MF Qty", m_pMinimumFill);
    nextRow();

    // The kit must exist before the following lines, which place its controls in the grid, and it
    // also supplies the button row further down.
    m_pKit = std::make_unique<COfflnEntryKit>(this, m_nMarket);
    add("Pro/Cli", m_pKit->ProCli());
    add("Account", m_pKit->Account(), 2);
    add("Part ID", m_pKit->PartId());
    m_pRemark = edit(IdRemark);
    add("Remark", m_pRemark, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(m_pKit->ButtonRow(
        {}, [this] { OnOK(); }, [this] { OnCancel(); }));

    // activated fires only when the user picks an item, not when code changes the index. Code that
    // selects a book, type or term therefore has to call the matching handler itself, as
    // FillFromEntry does.
    connect(m_pBook, &QComboBox::activated, this, [this] { OnBookChange(); });
    connect(m_pOrdType, &QComboBox::activated, this, [this] { OnOrdTypeChange(); });
    connect(m_pTerms, &QComboBox::activated, this, [this] { OnTermsChange(); });
    // textEdited is not emitted by setText, so a handler can write corrected text back without
    // being called again.
    connect(m_pValidity, &QLineEdit::textEdited, this, [this] { OnValidityEdited(); });
    connect(m_pKit->Account()->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (KeepLettersAndDigits(m_pKit->Account()->lineEdit())) win::MessageBeep(0);
    });
    connect(m_pTrigger, &QLineEdit::textEdited, this, [this] { OnTriggerEdited(); });
    // clicked is likewise not emitted by setChecked, so code that switches the price kind calls
    // OnPriceKind when it wants the boxes changed.
    connect(m_pLimitPrice, &QRadioButton::clicked, this, [this] { OnPriceKind(true); });
    connect(m_pMarketPrice, &QRadioButton::clicked, this, [this] { OnPriceKind(false); });
    for (QObject* watched : std::initializer_list<QObject*>{m_pTrigger, m_pPriceDecimal,
                                                            m_pKit->Account()->lineEdit()})
        watched->installEventFilter(this);
}

// Acts on focus changes of the three watched controls and then passes the event on to the base
// class, so the controls still handle their focus as usual.
bool COfflnEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_pTrigger) OnTriggerFocus();
        if (watched == m_pPriceDecimal) OnDecimalFocus();
    } else if (event->type() == QEvent::FocusOut && watched == m_pKit->Account()->lineEdit()) {
        // The account is handled when the user leaves the box and not on every key, since only
        // then is it complete.
        m_pKit->OnAccountLeft();
    }
    return CContractSelPage::eventFilter(watched, event);
}

QString COfflnEdit::MessageText() const {
    return m_pKit->MessageText();
}

void COfflnEdit::ShowMessage(const QString& text) {
    m_pKit->ShowMessage(text);
}

int COfflnEdit::BookCode() const {
    return SelectedData(m_pBook);
}
int COfflnEdit::OrdTypeCode() const {
    return SelectedData(m_pOrdType);
}
int COfflnEdit::TermsCode() const {
    return SelectedData(m_pTerms);
}
int COfflnEdit::ProCliCode() const {
    return SelectedData(m_pKit->ProCli());
}

// --- opening ---

void COfflnEdit::OpenEntry(const OrderEntryRecord& entry, int item, int market) {
    // The base page is initialised on the first opening only; later openings just reset the
    // controls.
    if (!IsFilled()) OnInitDialog();
    m_Entry = entry;
    m_nItem = item;
    // Any market other than the capital market is treated as currency derivatives, so the rest of
    // the class has only two cases to deal with.
    m_nMarket = market == kMarketCM ? kMarketCM : kMarketCD;
    // The kit has to know the market before ResetControls, which calls it to reset the client
    // fields.
    m_pKit->SetMarket(m_nMarket);
    ResetControls();
    // Position -1 means a new order. The flag set for it lets the first preset also fill side,
    // client and quantity, which an existing order keeps.
    if (item != -1) {
        FillFromEntry();
        m_nNewOrder = 0;
    } else {
        m_nNewOrder = 1;
        COfflnEntryKit::AskForContract(false);
    }
    ShowMessage({});
}

// Rebuilds the list and always ends on DAY. The good-till types appear only when the session's
// word for this market is not zero.
void COfflnEdit::SetOrdTypeItems(bool withIoc) {
    m_pOrdType->clear();
    InsertSorted(m_pOrdType, QStringLiteral("DAY"), int(EntryDuration::kDay));
    if (withIoc) InsertSorted(m_pOrdType, QStringLiteral("IOC"), int(EntryDuration::kIoc));
    if (OrderSession::GoodTillWord(m_nMarket) != 0) {
        InsertSorted(m_pOrdType, QStringLiteral("GTC"), int(EntryDuration::kGtc));
        InsertSorted(m_pOrdType, QStringLiteral("GTD"), int(EntryDuration::kGtd));
        InsertSorted(m_pOrdType, QStringLiteral("GTDAYS"), int(EntryDuration::kGtDays));
    }
    SelectByData(m_pOrdType, int(EntryDuration::kDay));
}

void COfflnEdit::ResetControls() {
    // Puts the form into its starting state for the current market. Item lists are rebuilt and not
    // just reselected, because the books, instruments and limits differ between the two markets.
    const bool cd = m_nMarket == kMarketCD;
    m_pBook->clear();
    m_pBook->addItem(QStringLiteral("RL"), int(EntryBook::kRegularLot));
    m_pBook->addItem(QStringLiteral("ST"), int(EntryBook::kSpecialTerms));
    m_pBook->addItem(QStringLiteral("SL"), int(EntryBook::kStopLoss));
    if (cd)
        m_pBook->addItem(QStringLiteral("MT"), int(EntryBook::kMarketIfTouched));
    else
        m_pBook->addItem(QStringLiteral("RD"), int(EntryCode::kBookRetailDebt));
    m_pBook->setCurrentIndex(0);

    QComboBox* instrument = Combo(ContractCtl::Instrument);
    QLineEdit* series = Edit(ContractCtl::Series);
    QLineEdit* strike = Edit(ContractCtl::Strike);
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    instrument->setEnabled(true);
    Combo(ContractCtl::MarketType)->clear();
    AddNormalMarketType(kSelectFirst);
    SymbolEdit().clear();
    SymbolEdit().SetLimitText(10);
    // The symbol lists are indexed by market here: 1 for currency derivatives, 0 for the capital
    // market.
    const int symbols = cd ? 1 : 0;
    SymbolEdit().SetAutoCompleteCombo(gApp.m_pSecurityList[symbols]);
    series->clear();
    series->setMaxLength(2);
    ExpiryEdit().clear();
    strike->clear();
    if (cd) {
        FillInstrumentCombo(ContractFill::Futures | ContractFill::Options);
        // An empty instrument list gets index -1, meaning no selection.
        instrument->setCurrentIndex(instrument->count() > 0 ? 0 : -1);
        series->setEnabled(false);
        ExpiryEdit().setEnabled(true);
        strike->setEnabled(true);
        strike->setMaxLength(11);
        optionType->setEnabled(true);
        FillOptionTypeCombo(kSelectNone);
        EnableContractFields();
    } else {
        FillInstrumentComboEx(ContractFill::Cash | ContractFill::EquityOnly);
        instrument->setCurrentIndex(instrument->count() > 0 ? 0 : -1);
        series->setEnabled(true);
        ExpiryEdit().setEnabled(false);
        strike->setEnabled(false);
        optionType->clear();
        optionType->setEnabled(false);
    }

    m_pBuySell->clear();
    m_pBuySell->addItem(QStringLiteral("BUY"), int(EntryCode::kBuy));
    m_pBuySell->addItem(QStringLiteral("SELL"), int(EntryCode::kSell));
    m_pBuySell->setCurrentIndex(0);
    // Fixed values that the user cannot change. For derivatives BuildEntry writes the same two
    // letters itself and does not read these boxes.
    m_pOpenClose->setText(QStringLiteral("O"));
    m_pCoverUncover->setText(QStringLiteral("U"));
    m_pOpenClose->setEnabled(false);
    m_pCoverUncover->setEnabled(false);

    m_pKit->ResetClientFields();

    m_pQuantity->clear();
    m_pQuantity->setMaxLength(kQuantityLimit);
    m_pPriceInteger->setEnabled(true);
    m_pPriceDecimal->setEnabled(true);
    m_pPriceInteger->clear();
    if (cd) {
        m_pPriceDecimal->clear();
        // Three whole digits are allowed here. The seven decimals below are a starting limit,
        // which OnDecimalFocus replaces once the contract is known.
        m_pPriceInteger->SetDigits(kPriceIntegerDigits, 0);
        m_pPriceInteger->SetLimitText(kPriceIntegerDigits);
        m_pPriceDecimal->SetLimitText(kDefaultDecimals);
    } else {
        // The capital market's price is typed whole into the first field.
        m_pPriceInteger->SetInputType(CGEdit::KindFree);
        m_pPriceInteger->SetLimitText(kPriceWholeLimitCM);
    }
    m_pLimitPrice->setChecked(true);

    // IOC can be offered because the book has just been set to RL; OnBookChange takes it out when
    // MT is chosen.
    SetOrdTypeItems(true);
    if (cd) m_pCol->setChecked(false);
    m_pValidity->clear();
    m_pValidity->setEnabled(false);
    m_pValidity->setMaxLength(kValidityLimit);

    m_pRemark->clear();
    m_pRemark->setMaxLength(kRemarkLimit);
    m_pRemark->setEnabled(false);
    m_pDisclosed->clear();
    m_pDisclosed->setMaxLength(kQuantityLimit);
    m_pTrigger->clear();
    m_pTrigger->setEnabled(false);
    m_pTrigger->SetLimitText(cd ? kTriggerLimit : kTriggerLimitCM);

    m_pTerms->clear();
    m_pTerms->addItem(QStringLiteral("MF"), int(EntryTerms::kMinimumFill));
    m_pTerms->addItem(QStringLiteral("AON"), int(EntryTerms::kAllOrNone));
    // No term is selected and the box is disabled, which suits the RL book. OnBookChange selects
    // MF when a book with terms is chosen.
    m_pTerms->setCurrentIndex(-1);
    m_pTerms->setEnabled(false);
    m_pMinimumFill->clear();
    m_pMinimumFill->setEnabled(false);
    m_pMinimumFill->setMaxLength(kQuantityLimit);

    m_pKit->OnProCliChange();
}

void COfflnEdit::FillFromEntry() {
    // Copies the record into the controls. Changing a control in code does not run its handler, so
    // each handler is called by hand after the choice it depends on.
    const OrderEntryRecord& e = m_Entry;
    const bool cd = m_nMarket == kMarketCD;
    m_pLimitPrice->setChecked(true);
    m_pBook->setCurrentIndex(m_pBook->findData(int(e.bookType)));
    // Empties the trigger and picks the usual terms for the book, so the entry's own trigger and
    // terms are set after it, further down.
    OnBookChange();
    if (cd) {
        QComboBox* instrument = Combo(ContractCtl::Instrument);
        const QByteArrayView name = FieldText(e.instrument);
        // An empty name is not looked up; it gives -1 and leaves no instrument selected.
        const int16_t id = name.isEmpty() ? int16_t(-1) : gHandlerDB.GetInstrumentId(name);
        instrument->setCurrentIndex(id < 0 ? -1 : instrument->findData(int(id)));
        OnSelChangeInstrument();
        SymbolEdit().setText(FieldString(e.symbol));
        ExpiryEdit().setText(FieldString(e.expiry));
        // A strike of "-1" stands for no strike and is not shown to the user.
        if (FieldText(e.strike) != "-1") Edit(ContractCtl::Strike)->setText(FieldString(e.strike));
        QComboBox* optionType = Combo(ContractCtl::OptionType);
        const int option = optionType->findText(FieldString(e.optionType));
        optionType->setCurrentIndex(FieldText(e.optionType) == "ALL" ? -1 : option);
    } else {
        SymbolEdit().setText(FieldString(e.symbol));
        Edit(ContractCtl::Series)->setText(FieldString(e.series));
    }
    SelectByData(m_pBuySell, e.side);
    SelectByData(m_pKit->ProCli(), e.accountKind);
    m_pKit->OnProCliChange();
    // Set after the kit's handler has run, so that the account stored in the entry has the last
    // word.
    m_pKit->Account()->setEditText(FieldString(e.account));
    m_pQuantity->setText(FieldString(e.quantity));

    const QString price = FieldString(e.price);
    // A market order carries this string in its price field, written there by BuildEntry, so the
    // same resource recognises it here.
    if (price == StringTable::LoadString(IDS_PRICE_MARKET)) {
        m_pMarketPrice->setChecked(true);
        OnPriceKind(false);
    } else if (!cd) {
        m_pPriceInteger->setText(price);
    } else {
        // The stored price is split at the point for the two boxes: "83.2500" gives "83" and
        // "2500".
        const qsizetype point = price.indexOf(QChar('.'));
        m_pPriceInteger->setText(point < 0 ? StringTable::LoadString(IDS_PRICE_WHOLE_ZERO)
                                           : price.left(point));
        m_pPriceDecimal->setText(point < 0 ? StringTable::LoadString(IDS_PRICE_DECIMAL_ZERO)
                                           : price.mid(point + 1));
    }

    // A book-or-cancel order shows its own order type, which this list does not offer.
    if (e.orderType == EntryCode::kBookOrCancel ||
        e.orderType == (EntryCode::kBookOrCancel | EntryCode::kColOrder))
        m_pOrdType->setCurrentIndex(m_pOrdType->findText(QStringLiteral("BOC")));
    else
        SelectByData(m_pOrdType, e.duration);
    // The box is ticked for a COL order alone and for one combined with book-or-cancel.
    m_pCol->setChecked(e.orderType == EntryCode::kColOrder ||
                       e.orderType == (EntryCode::kBookOrCancel | EntryCode::kColOrder));
    OnOrdTypeChange();
    if (e.duration == int(EntryDuration::kGtd))
        m_pValidity->setText(FieldString(e.goodTillDate));
    else if (e.duration == int(EntryDuration::kGtDays))
        m_pValidity->setText(FieldString(e.goodTillDays));
    m_pKit->PartId()->setText(FieldString(e.participant));
    const QString disclosed = FieldString(e.disclosedQuantity);
    // BuildEntry stores this placeholder when the box is empty, so it is left out here and the box
    // stays empty.
    if (disclosed != StringTable::LoadString(IDS_DISCLOSED_PLACEHOLDER))
        m_pDisclosed->setText(disclosed);
    m_pTrigger->setText(FieldString(e.triggerPrice));
    SelectByData(m_pTerms, e.specialTerms);
    // Empties the minimum fill box, so the entry's amount is written after it.
    OnTermsChange();
    m_pMinimumFill->setText(FieldString(e.minimumFill));
    if (!cd) m_pRemark->clear();
}

// Fills the form from a preset. It does nothing if the instrument is unknown or belongs to the
// other market, so a preset cannot mix contract fields of the two.
void COfflnEdit::OnPreset(const OrderPreset& preset) {
    const int16_t id = gHandlerDB.GetInstrumentId(FieldText(preset.instrument));
    // Instrument ids up to kLastCash are cash instruments and the ones above are derivatives. The
    // answer has to agree with the market of this form.
    const bool derivative = id > InstrumentIds::kLastCash;
    if (id < 0 || derivative != (m_nMarket == kMarketCD)) return;

    const QByteArrayView book = FieldText(preset.bookType);
    // Only these two books are taken over from a preset; with another value the book on the form
    // stays as it is.
    if (book == "RL" || book == "RD") {
        SelectByData(m_pBook,
                     book == "RL" ? int(EntryBook::kRegularLot) : int(EntryCode::kBookRetailDebt));
        OnBookChange();
    }
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findData(int(id)));
    OnSelChangeInstrument();
    SymbolEdit().setText(FieldString(preset.symbol));
    Edit(ContractCtl::Series)->setText(FieldString(preset.series));
    ExpiryEdit().setText(FieldString(preset.expiry));
    Edit(ContractCtl::Strike)->setText(FieldString(preset.strike));
    m_pLimitPrice->setChecked(true);
    // Enables both price boxes and writes zeros into them, so it has to come before the preset's
    // price is filled in below.
    OnPriceKind(true);
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    optionType->setCurrentIndex(optionType->findText(FieldString(preset.optionType)));

    // Only the first preset after opening a new order sets side, client and quantity. The flag is
    // then cleared, so a further preset changes the contract and price but keeps what the user has
    // entered here.
    if (m_nNewOrder) {
        SelectByData(m_pBuySell, preset.side);
        m_pKit->PresetClient(preset);
        m_pQuantity->setText(FieldString(preset.quantity));
        m_pRemark->clear();
        m_nNewOrder = 0;
    }
    m_pKit->KeepAccountLookedUp();

    ContractRecord contract{};
    const QByteArray expiry = FieldText(preset.expiry).toByteArray();
    // The decimals come from the contract, or are 7 if it is not found. With 4 decimals a preset
    // price of "83.25678" shows "83" and "2567": the rest is cut off, not rounded.
    const int decimals =
        gHandlerDB.FindContract(FieldText(preset.instrument), FieldText(preset.symbol),
                                expiry.constData(), FieldText(preset.strike),
                                FieldText(preset.optionType), contract)
            ? contract.priceDecimals
            : kDefaultDecimals;
    m_pPriceDecimal->SetLimitText(decimals);
    const QString price = FieldString(preset.price);
    const qsizetype point = price.indexOf(QChar('.'));
    m_pPriceInteger->setText(point < 0 ? StringTable::LoadString(IDS_PRICE_WHOLE_ZERO)
                                       : price.left(point));
    m_pPriceDecimal->setText(point < 0 ? StringTable::LoadString(IDS_PRICE_DECIMAL_ZERO)
                                       : price.mid(point + 1).left(decimals));
    // A preset can tick COL but does not clear a tick that is already there.
    if (preset.colOrder == 1) m_pCol->setChecked(true);
}

// --- the field rules ---

void COfflnEdit::OnBookChange() {
    // Applies the rules of the chosen book. Only RL and ST allow a disclosed quantity, only SL and
    // MT have a trigger, and ST, SL and MT take terms, with MF as the first choice.
    const int book = BookCode();
    const bool stop = book == int(EntryBook::kStopLoss) || book == int(EntryBook::kMarketIfTouched);
    const bool terms = book == int(EntryBook::kSpecialTerms) || stop;
    m_pDisclosed->clear();
    m_pDisclosed->setEnabled(book == int(EntryBook::kRegularLot) ||
                             book == int(EntryBook::kSpecialTerms));
    m_pTrigger->clear();
    m_pTrigger->setEnabled(stop);
    // Data -1 is not in the list, so for the remaining books the terms box loses its selection.
    SelectByData(m_pTerms, terms ? int(EntryTerms::kMinimumFill) : -1);
    m_pTerms->setEnabled(terms);
    if (m_nMarket == kMarketCD) {
        // A market-if-touched order cannot be immediate-or-cancel.
        const bool hasIoc = m_pOrdType->findData(int(EntryDuration::kIoc)) >= 0;
        const bool wantsIoc = book != int(EntryBook::kMarketIfTouched);
        // The list is touched only when it has to change, because a change puts the order type
        // back to DAY. Going from RL to SL keeps the user's type; going to MT removes IOC and
        // selects DAY.
        if (hasIoc != wantsIoc) {
            if (wantsIoc)
                InsertSorted(m_pOrdType, QStringLiteral("IOC"), int(EntryDuration::kIoc));
            else
                m_pOrdType->removeItem(m_pOrdType->findData(int(EntryDuration::kIoc)));
            SelectByData(m_pOrdType, int(EntryDuration::kDay));
        }
    }
    // Terms come first because OnOrdTypeChange reads them. OnTermsChange already calls it when a
    // term is selected, but not for a book without terms, so the second call is needed.
    OnTermsChange();
    OnOrdTypeChange();
}

// Opens the validity box only for GTD and GTDAYS and always empties it, since a date and a number
// of days are not interchangeable. It also has the final say on the disclosed quantity, whichever
// of the three handlers started the change.
void COfflnEdit::OnOrdTypeChange() {
    const int type = OrdTypeCode();
    const bool ioc = type == int(EntryDuration::kIoc);
    m_pValidity->clear();
    m_pValidity->setEnabled(type == int(EntryDuration::kGtd) ||
                            type == int(EntryDuration::kGtDays));
    if (ioc) m_pDisclosed->clear();
    m_pDisclosed->setEnabled(!ioc);
    const int book = BookCode();
    // Overrides the line above: these books, all-or-none terms and IOC do not allow a disclosed
    // quantity. RL with DAY keeps the box open, while ST with AON empties and disables it.
    if (book == int(EntryBook::kStopLoss) || book == int(EntryCode::kBookRetailDebt) ||
        book == int(EntryBook::kMarketIfTouched) || TermsCode() == int(EntryTerms::kAllOrNone) ||
        ioc) {
        m_pDisclosed->clear();
        m_pDisclosed->setEnabled(false);
    }
}

// A minimum fill amount goes only with MF. The amount is emptied on every change, also when MF is
// chosen again.
void COfflnEdit::OnTermsChange() {
    const int terms = TermsCode();
    m_pMinimumFill->clear();
    m_pMinimumFill->setEnabled(terms == int(EntryTerms::kMinimumFill));
    // All-or-none rules out a disclosed quantity and MF may allow it again, so that box has to be
    // worked out anew.
    if (terms == int(EntryTerms::kMinimumFill) || terms == int(EntryTerms::kAllOrNone))
        OnOrdTypeChange();
}

// The caret is put back by hand because setText moves it to the end, which would disturb typing in
// the middle of the text.
void COfflnEdit::OnValidityEdited() {
    QString text = m_pValidity->text();
    int caret = m_pValidity->cursorPosition();
    if (!CheckValidityText(text, caret, OrdTypeCode())) return;
    m_pValidity->setText(text);
    m_pValidity->setCursorPosition(caret);
}

void COfflnEdit::OnTriggerEdited() {
    QString text = m_pTrigger->text();
    int caret = m_pTrigger->cursorPosition();
    const bool cd = m_nMarket == kMarketCD;
    // For derivatives the symbol decides the number of decimals; the capital market has two.
    const int decimals = cd ? gHandler.GetSymbolDecimals(SymbolEdit().text().toLatin1()) : 2;
    const int wholeLimit = cd ? 7 : 6;
    // Without a point only the length counts, with a point only the digits after it. At 4 decimals
    // "83.2500" has 7 - 2 - 1 = 4 and fits, while "83.25001" has 5 and does not.
    const auto fits = [&](const QString& t) {
        const qsizetype point = t.indexOf(QChar('.'));
        if (t.count(QChar('.')) > 1) return false;
        for (const QChar c : t)
            if (!IsDigit(c) && c != QChar('.')) return false;
        return point < 0 ? t.size() <= wholeLimit : t.size() - point - 1 <= decimals;
    };
    // Text that does not fit loses the character before the caret, which is the one just typed and
    // not necessarily the last one.
    if (fits(text) || caret <= 0) return;
    text.remove(caret - 1, 1);
    m_pTrigger->setText(text);
    m_pTrigger->setCursorPosition(caret - 1);
}

void COfflnEdit::OnTriggerFocus() {
    // The symbol may have changed since the box was last used, so its limits are set again on
    // every focus.
    const int decimals = gHandler.GetSymbolDecimals(SymbolEdit().text().toLatin1());
    m_pTrigger->SetDigits(kPriceIntegerDigits, decimals);
    // Three whole digits and the point make the 4: with 4 decimals the box takes 8 characters, as
    // in "123.4567".
    m_pTrigger->SetLimitText(decimals + 4);
}

// Looks the contract up from what the controls show now. It returns -1 when there is no such
// contract, and each caller decides what that means.
int COfflnEdit::ContractDecimals() const {
    ContractRecord contract{};
    const QByteArray expiry = ExpiryEdit().text().toLatin1();
    const QByteArray instrument = Combo(ContractCtl::Instrument)->currentText().toLatin1();
    const QByteArray symbol = SymbolEdit().text().toLatin1();
    const QByteArray strike = Edit(ContractCtl::Strike)->text().toLatin1();
    const QByteArray option = Combo(ContractCtl::OptionType)->currentText().toLatin1();
    return gHandlerDB.FindContract(instrument, symbol, expiry.constData(), strike, option, contract)
               ? contract.priceDecimals
               : -1;
}

// Read on focus because the contract fields are normally filled in before the price, and only a
// complete contract has a known number of decimals.
void COfflnEdit::OnDecimalFocus() {
    const int decimals = ContractDecimals();
    m_pPriceDecimal->SetLimitText(decimals < 0 ? kDefaultDecimals : decimals);
}

// Replaces what is in both boxes: zeros for a limit price, nothing for a market price. A price
// that is to be kept must be written after this call.
void COfflnEdit::OnPriceKind(bool limit) {
    m_pPriceInteger->setEnabled(limit);
    m_pPriceDecimal->setEnabled(limit);
    m_pPriceInteger->setText(limit ? StringTable::LoadString(IDS_PRICE_WHOLE_ZERO) : QString());
    m_pPriceDecimal->setText(limit ? StringTable::LoadString(IDS_PRICE_DECIMAL_ZERO) : QString());
}

bool COfflnEdit::CheckClientAccount(const QString& account, bool offer, QString* participant,
                                    QString* text) {
    return m_pKit->CheckClientAccount(account, offer, participant, text);
}

// --- Accept and Exit ---

OrderEntryRecord COfflnEdit::BuildEntry() {
    // Reads the controls into a record without judging them; OnOK leaves that to the request. It
    // is not read-only, since the decimals box is brought to the contract's length on the way.
    const bool cd = m_nMarket == kMarketCD;
    // Starts zeroed, so a field that is not set below is empty in the record.
    OrderEntryRecord e{};
    e.operation = 5;
    if (cd) {
        SetFieldString(e.instrument, Combo(ContractCtl::Instrument)->currentText());
        // Derivatives have no series, so a fixed text is stored. In the same way the capital
        // market branch stores fixed values for expiry, strike and option type.
        SetFieldText(e.series, "XX");
        SetFieldString(e.expiry, ExpiryEdit().text());
        SetFieldString(e.strike, Edit(ContractCtl::Strike)->text());
        SetFieldString(e.optionType, Combo(ContractCtl::OptionType)->currentText());
    } else {
        InstrumentRecord instrument{};
        InstrumentName name{};
        SetFieldString(name.name, Combo(ContractCtl::Instrument)->currentText());
        // The record takes the name held in the local database, not the text of the list. If there
        // is no database or the lookup fails, the instrument stays empty.
        if (gLocalDB && gLocalDB->GetInstrumentInfo(name, &instrument) == 0)
            CopyFieldText(e.instrument, instrument.instrumentName);
        SetFieldString(e.series, Edit(ContractCtl::Series)->text());
        SetFieldText(e.expiry, "-1");
        SetFieldText(e.strike, "-1");
        SetFieldText(e.optionType, "XX");
    }
    SetFieldString(e.symbol, SymbolEdit().text());
    SetFieldString(e.quantity, m_pQuantity->text());
    if (m_pMarketPrice->isChecked()) {
        SetFieldString(e.price, StringTable::LoadString(IDS_PRICE_MARKET));
    } else if (!cd) {
        SetFieldString(e.price, m_pPriceInteger->text());
    } else {
        const int decimals = ContractDecimals();
        // The price field stays empty in this case, because the record started zeroed.
        if (decimals < 0) {
            // No such contract: the request names the contract field that is wrong.
            m_pPriceDecimal->SetLimitText(kDefaultDecimals);
        } else {
            m_pPriceDecimal->SetLimitText(decimals);
            const QString price =
                LimitPriceText(m_pPriceInteger->text(), m_pPriceDecimal->text(), decimals);
            // The padded decimals go back into the box, so the user sees the price as it is
            // stored: "5" becomes "5000" for a contract with 4 decimals.
            m_pPriceDecimal->setText(price.mid(price.indexOf(QChar('.')) + 1));
            SetFieldString(e.price, price);
        }
    }
    SetFieldString(e.account, m_pKit->AccountText());
    const QString disclosed = m_pDisclosed->text();
    // An empty box is stored as the placeholder that FillFromEntry recognises and hides again.
    SetFieldString(e.disclosedQuantity, disclosed.isEmpty()
                                            ? StringTable::LoadString(IDS_DISCLOSED_PLACEHOLDER)
                                            : disclosed);
    SetFieldString(e.minimumFill, m_pMinimumFill->text());
    SetFieldString(e.triggerPrice, m_pTrigger->text());
    const int type = OrdTypeCode();
    // The one validity box feeds two fields, and the order type decides which. The other field
    // stays empty.
    if (type == int(EntryDuration::kGtd)) SetFieldString(e.goodTillDate, m_pValidity->text());
    if (type == int(EntryDuration::kGtDays)) SetFieldString(e.goodTillDays, m_pValidity->text());
    SetFieldString(e.participant, m_pKit->PartId()->text());
    SetFieldString(e.remarks, m_pRemark->text());
    e.side = int16_t(SelectedData(m_pBuySell));
    e.bookType = int16_t(BookCode());
    e.accountKind = int16_t(ProCliCode());
    e.duration = int16_t(type);
    const int book = BookCode();
    // The trigger kind is not a choice of its own: it follows from the book, so the two cannot
    // disagree in the record.
    e.triggerKind =
        int16_t(book == int(EntryBook::kStopLoss)          ? EntryTrigger::kStopLoss
                : book == int(EntryBook::kMarketIfTouched) ? EntryTrigger::kMarketIfTouched
                                                           : EntryTrigger::kNone);
    e.specialTerms = int16_t(TermsCode());
    if (cd) {
        e.openClose = 'O';
        e.carriedFlag = 'U';
    }
    e.orderType = m_pCol->isChecked() ? EntryCode::kColOrder : 0;
    return e;
}

// Turns the field number reported by the order request into a control. Some numbers share one,
// such as 13, 14 and 17 for the order type, and a number without a case leaves the focus where it
// is.
void COfflnEdit::FocusField(int fieldCode) {
    QWidget* target = nullptr;
    switch (fieldCode) {
    case 1:
        target = m_pBook;
        break;
    case 2:
        target = Combo(ContractCtl::Instrument);
        break;
    case 3:
        target = &SymbolEdit();
        break;
    case 4:
        target = Edit(ContractCtl::Series);
        break;
    case 5:
        target = &ExpiryEdit();
        break;
    case 6:
        target = Edit(ContractCtl::Strike);
        break;
    case 7:
        target = Combo(ContractCtl::OptionType);
        break;
    case 8:
        target = m_pQuantity;
        break;
    case 10:
        // The price is held in two boxes, and its number leads to the decimals box.
        target = m_pPriceDecimal;
        break;
    case 11:
        target = m_pKit->ProCli();
        break;
    case 12:
        target = m_pKit->Account();
        break;
    case 13:
    case 14:
    case 17:
        target = m_pOrdType;
        break;
    case 15:
    case 16:
        target = m_pValidity;
        break;
    case 18:
        target = m_pDisclosed;
        break;
    case 19:
        target = m_pKit->PartId();
        break;
    case 20:
        target = m_pRemark;
        break;
    case 21:
        target = m_pMinimumFill;
        break;
    case 23:
        target = m_pTrigger;
        break;
    case 26:
        target = m_pTerms;
        break;
    default:
        break;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

// Checks the choices first, then the terms, then the whole entry. Each failure returns with the
// page still open and its contents kept, so the user can correct the field and accept again.
void COfflnEdit::OnOK() {
    if (!m_pKit->CheckChoices(m_pBuySell, m_pOrdType)) return;
    // Only an enabled box needs a selection; for a book without terms it is disabled and empty,
    // and that is accepted.
    if (m_pTerms->isEnabled() && m_pTerms->currentIndex() < 0) {
        ShowMessage(Latin(kInvalidTerms));
        m_pTerms->setFocus(Qt::OtherFocusReason);
        return;
    }

    COrderRequest request;
    const OrderEntryRecord entry = BuildEntry();
    if (request.Validate(entry) != 1) {
        QString text;
        // Starts at 0, which has no case in FocusField, so the focus does not move unless the
        // request names a field.
        int field = 0;
        request.GetErrorText(&text, &field);
        ShowMessage(text);
        FocusField(field);
        return;
    }
    // Reached only after the entry has passed validation, so a refused entry does not end the
    // kit's part.
    m_pKit->EndAccept();
    // The position is the one given to OpenEntry, so -1 tells the host that the order is new and
    // any other value which line it replaces.
    if (m_pHost) m_pHost->StoreOrderAndShowList(entry, m_nItem);
}

// Leaves without building or storing an entry; what was typed is dropped by the reset at the next
// opening.
void COfflnEdit::OnCancel() {
    if (m_pHost) m_pHost->ShowListPage();
}
