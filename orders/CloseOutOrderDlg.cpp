/*
 * Takes one derivatives order from typed fields through the states editing, validated, sending and
 * complete. OnOK packs the fields into an entry record and has m_pRequest check it, ConfirmOrder
 * sends what was checked, and a refusal from the host brings a complete order back to editing. A
 * change to an input field after validation also goes back to editing, so the order confirmed is
 * the one that was checked. The instrument and the client type decide which of the other fields
 * are open. A new dialog needs CreateHandle and then OnInitDialog, because Enter and Ctrl do
 * nothing before the editing state.
 */
#include "orders/CloseOutOrderDlg.h"

#include "controls/GEdit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/DialogParts.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChildView.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Goes into the operation field of the entry record.
constexpr int16_t kCloseOutRecordKind = 5;
constexpr int16_t kCloseOutBuy = 1;
constexpr int16_t kCloseOutSell = 2;
constexpr int16_t kCloseOutPro = 1;
constexpr int16_t kCloseOutCli = 2;
// The most characters a broker id may have: the typing limit of the field and the bound
// CheckBrokerId tests.
constexpr int kCloseOutBrokerLimit = 5;
// Digits before the decimal point in the price and strike fields; those after it depend on the
// symbol.
constexpr int kCloseOutPriceIntegerDigits = 3;
// Where the dialog opens on the screen.
constexpr int kCloseOutLeft = 4;
constexpr int kCloseOutTop = 318;

// Field codes of the order request's errors the dialog focuses beyond those it names.
constexpr int kCloseOutOptionTypeField = 7;
constexpr int kCloseOutClientTypeField = 11;

// Texts that stand in a field until something is typed or preset. The price's "000" and "MKT" are
// real values instead: OnPriceKey switches between them, and BuildEntryRecord turns "MKT" into
// "MARKET".
const QString kCloseOutSymbolText = QStringLiteral("SYMBOL");
const QString kCloseOutExpiryText = QStringLiteral("DDMMMYYYY");
const QString kCloseOutStrikeText = QStringLiteral("STRIKE");
const QString kCloseOutQuantityText = QStringLiteral("ORD QTY");
const QString kCloseOutPriceText = QStringLiteral("000");
const QString kCloseOutMarketText = QStringLiteral("MKT");
const QString kCloseOutAccountText = QStringLiteral("ACCOUNT");
const QString kCloseOutParticipantText = QStringLiteral("PARTID");

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W> W* CloseOutNamed(W* widget, int id) {
    widget->setObjectName(win::DialogItemName(id));
    return widget;
}

// A text written into a typed field whatever its limit, the limit set again after it: the
// placeholders are longer than what may be typed.
void CloseOutSetText(CGEdit* field, const QString& text, int limit) {
    // QLineEdit cuts a text at its maximum length, so the limit is raised to Qt's default before
    // the text goes in. "BROKER ID" has 9 characters against a limit of 5.
    field->setMaxLength(32767);
    field->setText(text);
    field->SetLimitText(limit);
}

QLineEdit* CloseOutReadOnly(QWidget* owner, int id, const QString& text) {
    auto* field = CloseOutNamed(new QLineEdit(text, owner), id);
    field->setReadOnly(true);
    // Without focus the field is skipped by Tab, which then moves through the fields that take
    // input.
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

QByteArray OwnMemberId() {
    const char* id = gApp.m_Sessions[kMarketCD].m_szMemberId;
    // The length is bounded by the array, since an id that fills it may have no terminator.
    // Trailing blanks are then cut, as they would make the comparison with a typed id fail.
    const auto length = qsizetype(qstrnlen(id, sizeof gApp.m_Sessions[kMarketCD].m_szMemberId));
    return TrimmedRight(QByteArrayView(id, length)).toByteArray();
}

void WriteBlanks(char* field, std::size_t width) {
    // Fills the whole width and writes no terminator.
    std::memset(field, ' ', width);
}

} // namespace

CCloseOutOrderDlg::CCloseOutOrderDlg(QWidget* owner) : QDialog(owner) {
    // Closing destroys the dialog, so a pointer to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QLatin1String(kCaption));
    DialogParts::UseDialogFont(this);
    BuildControls();
    // The state stays kConstructed here; OnInitDialog opens the dialog for input.
    m_pRequest = std::make_unique<COrderRequest>();
    OnMessage(Msg::OpenOrPreset,
              [this](win::WPARAM w, win::LPARAM l) { return OnPresetMessage(w, l); });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
}

CCloseOutOrderDlg::~CCloseOutOrderDlg() {
    // The child widgets are deleted by the base class destructor, after this class's members are
    // gone. Taking the filter off first keeps their last events from reaching an object that is
    // half destroyed.
    for (QObject* child : findChildren<QObject*>())
        child->removeEventFilter(this);
}

void CCloseOutOrderDlg::BuildControls() {
    m_pSide = CloseOutNamed(new QComboBox(this), kIdSide);
    m_pBookType = CloseOutReadOnly(this, kIdBookType, QStringLiteral("RL"));
    m_pOpenClose = CloseOutReadOnly(this, kIdOpenClose, QStringLiteral("O"));
    m_pCover = CloseOutReadOnly(this, kIdCover, QStringLiteral("U"));
    m_pInstrument = CloseOutNamed(new QComboBox(this), kIdInstrument);
    m_pSymbol = new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, this);
    m_pExpiry = new win::Final<CGEdit>(CGEdit::KindDate, 0, -1, this);
    m_pStrike = new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, this);
    m_pOptionType = CloseOutNamed(new QComboBox(this), kIdOptionType);
    m_pQuantity = new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, this);
    m_pPrice = new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, this);
    m_pBrokerId = new win::Final<CGEdit>(CGEdit::KindAlphaNumeric, 0, -1, this);
    m_pDuration = CloseOutReadOnly(this, kIdDuration, QStringLiteral("IOC"));
    m_pClientType = CloseOutNamed(new QComboBox(this), kIdClientType);
    m_pAccount = new win::Final<CGEdit>(CGEdit::KindAlphaNumeric, 0, -1, this);
    m_pParticipant = CloseOutReadOnly(this, kIdParticipant, QString());
    // Shows a text that follows the client type and is not read back: the participant field of the
    // record carries the broker id.
    m_pParticipant->setEnabled(false);
    m_pParticipant->setMaxLength(12);
    m_pStatus = CloseOutNamed(new QLabel(this), kIdStatus);
    m_pStatus->setFrameShape(QFrame::Panel);
    m_pStatus->setFrameShadow(QFrame::Sunken);

    const std::pair<CGEdit*, int> typed[] = {{m_pSymbol, kIdSymbol},  {m_pExpiry, kIdExpiry},
                                             {m_pStrike, kIdStrike},  {m_pQuantity, kIdQuantity},
                                             {m_pPrice, kIdPrice},    {m_pBrokerId, kIdBrokerId},
                                             {m_pAccount, kIdAccount}};
    // Each typed field gets its window handle and its control id here, as CGEdit's constructor is
    // given no id.
    for (const auto& [field, id] : typed) {
        field->CreateHandle();
        field->SetCtrlId(id);
    }
    m_pExpiry->SetKeyNotify(0);
    m_pExpiry->SetCalendarDialog(1);
    for (CGEdit* decimal : {m_pStrike, m_pPrice}) {
        decimal->EnableNumericCheck();
        decimal->SetKeyNotify(1);
    }
    m_pQuantity->setMaxLength(9);

    // Two rows as the order is read: what and which contract, then how much, at what price,
    // for whom; the status line under them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(3);
    const auto caption = [this](const char* text) { return new QLabel(QLatin1String(text), this); };
    const std::pair<const char*, QWidget*> first[] = {
        {"Buy/Sell", m_pSide},   {"Book", m_pBookType},   {"O/C", m_pOpenClose},
        {"C/U", m_pCover},       {"Instrument", m_pInstrument}, {"Symbol", m_pSymbol},
        {"Expiry", m_pExpiry},   {"Strike", m_pStrike},   {"Opt", m_pOptionType}};
    const std::pair<const char*, QWidget*> second[] = {
        {"Quantity", m_pQuantity}, {"Price", m_pPrice},        {"TM ID", m_pBrokerId},
        {"Duration", m_pDuration}, {"Pro/Cli", m_pClientType}, {"Account", m_pAccount},
        {"Participant", m_pParticipant}};
    int column = 0;
    // Captions go in grid row 0 with their widgets under them in row 1; the second group does the
    // same in rows 2 and 3.
    for (const auto& [text, widget] : first) {
        grid->addWidget(caption(text), 0, column);
        grid->addWidget(widget, 1, column++);
    }
    column = 0;
    for (const auto& [text, widget] : second) {
        grid->addWidget(caption(text), 2, column);
        grid->addWidget(widget, 3, column++);
    }
    const QFontMetrics metrics(font());
    // Width for about n characters, counted as half the width of a "W" each, plus 14 pixels for
    // the frame. With a "W" of 12 pixels, n = 8 gives 12 * 8 / 2 + 14 = 62.
    const auto chars = [&](QWidget* w, int n) {
        w->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('W')) * n / 2 + 14);
    };
    chars(m_pSide, 8);
    chars(m_pBookType, 3);
    chars(m_pOpenClose, 2);
    chars(m_pCover, 2);
    chars(m_pInstrument, 11);
    chars(m_pSymbol, 12);
    chars(m_pExpiry, 12);
    chars(m_pStrike, 10);
    chars(m_pOptionType, 6);
    chars(m_pQuantity, 10);
    chars(m_pPrice, 10);
    chars(m_pBrokerId, 10);
    chars(m_pDuration, 4);
    chars(m_pClientType, 7);
    chars(m_pAccount, 12);
    chars(m_pParticipant, 12);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addWidget(m_pStatus);
    // The dialog keeps the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Has to follow the creation of the children: a widget added later would not pass its keys
    // through eventFilter, and Enter or Ctrl pressed in it would be missed.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Runs for changes made by code as well as by typing. That does no harm, since ReturnToEditing
    // acts in the validated state alone.
    const auto edited = [this] { ReturnToEditing(); };
    for (QComboBox* combo : {m_pSide, m_pOptionType})
        connect(combo, &QComboBox::currentIndexChanged, this, edited);
    // A new instrument clears the contract fields, since the symbol, expiry and strike typed for
    // the old one may not exist for it.
    connect(m_pInstrument, &QComboBox::currentIndexChanged, this, [this] {
        ReturnToEditing();
        ApplyInstrumentRules();
    });
    connect(m_pClientType, &QComboBox::currentIndexChanged, this, [this] {
        ReturnToEditing();
        OnProCliChange();
    });
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{
             m_pSymbol, m_pExpiry, m_pStrike, m_pQuantity, m_pPrice, m_pBrokerId, m_pAccount})
        connect(field, &QLineEdit::textChanged, this, edited);
}

// Fills the combos first, then applies the rules that read them, and opens the dialog for input
// last. The price and the broker id are set here and not in ApplyInstrumentRules, so they survive
// a change of instrument.
void CCloseOutOrderDlg::OnInitDialog() {
    move(kCloseOutLeft, kCloseOutTop);
    {
        // The first item added to an empty combo becomes current and raises a change signal. The
        // blockers hold that back while the lists are half filled; the rules are applied
        // explicitly below.
        const QSignalBlocker sides(m_pSide);
        m_pSide->addItem(QStringLiteral("BUY"), int(kCloseOutBuy));
        m_pSide->addItem(QStringLiteral("SELL"), int(kCloseOutSell));
        m_pSide->setCurrentIndex(0);
        const QSignalBlocker types(m_pClientType);
        m_pClientType->addItem(QStringLiteral("PRO"), int(kCloseOutPro));
        m_pClientType->addItem(QStringLiteral("CLI"), int(kCloseOutCli));
        m_pClientType->setCurrentIndex(0);
        const QSignalBlocker options(m_pOptionType);
        m_pOptionType->addItems({QStringLiteral("CE"), QStringLiteral("PE")});
    }
    FillInstrumentCombo();
    ApplyInstrumentRules();
    OnProCliChange();
    m_pPrice->setText(kCloseOutPriceText);
    m_pPrice->SetLimitText(10);
    CloseOutSetText(m_pBrokerId, QStringLiteral("BROKER ID"), kCloseOutBrokerLimit);
    SetStatus(QLatin1String(kPressEnter));
    // The selected contract of the options chain (in selection mode) or of the first visible
    // market watch comes back as a preset.
    if (CMDIChildView* source = gHandlerShell.GetSelectedContractWindow())
        win::PostMessage(source->GetSafeHwnd(), Msg::RouteSelectedContract, 0, 0);
    // The request above is posted, not sent, so its preset arrives after this method has returned
    // and finds the dialog in the editing state.
    m_nState = kEditing;
}

// Lists the instruments with ids above the cash range. Signals are blocked, so the caller has to
// run ApplyInstrumentRules afterwards. With no local database, or when the read fails, the list
// stays empty and InstrumentId returns 0.
void CCloseOutOrderDlg::FillInstrumentCombo() {
    const QSignalBlocker block(m_pInstrument);
    m_pInstrument->clear();
    std::vector<InstrumentRecord> instruments;
    if (!gLocalDB || gLocalDB->ReadMultipleInstrument(instruments) != 0) return;
    for (const InstrumentRecord& r : instruments)
        if (r.instrumentId > InstrumentIds::kLastCash)
            m_pInstrument->addItem(QString::fromLatin1(FieldText(r.instrumentName)),
                                   int(r.instrumentId));
    if (m_pInstrument->count() > 0) m_pInstrument->setCurrentIndex(0);
}

// The id is kept as the item's data; 0 stands for no selection.
int CCloseOutOrderDlg::InstrumentId() const {
    return m_pInstrument->currentIndex() < 0 ? 0 : m_pInstrument->currentData().toInt();
}

// Puts the contract fields back to their placeholders and opens the strike and option type for
// options alone. Whatever is typed or preset for a contract must be written after this call, or it
// is lost.
void CCloseOutOrderDlg::ApplyInstrumentRules() {
    CloseOutSetText(m_pSymbol, kCloseOutSymbolText, 10);
    CloseOutSetText(m_pExpiry, kCloseOutExpiryText, 11);
    m_pQuantity->setText(kCloseOutQuantityText);
    m_pSymbol->SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
    // Ids are grouped in rising order: cash up to kLastCash, futures up to kLastFutures, options
    // above that.
    const bool option = InstrumentId() > InstrumentIds::kLastFutures;
    CloseOutSetText(m_pStrike, option ? kCloseOutStrikeText : QString(), 11);
    m_pStrike->setEnabled(option);
    // Silences the combo alone. The text changes above still raise their signals, so a validated
    // order goes back to editing when one of those texts really changes.
    const QSignalBlocker block(m_pOptionType);
    // Futures have no option type, so the combo shows no selection.
    m_pOptionType->setCurrentIndex(option ? 0 : -1);
    m_pOptionType->setEnabled(option);
}

// A client order needs an account, so the field opens with its placeholder. A PRO order has the
// account emptied and shut, which leaves the account of the record empty too.
void CCloseOutOrderDlg::OnProCliChange() {
    const bool client = m_pClientType->currentData().toInt() == kCloseOutCli;
    CloseOutSetText(m_pAccount, client ? kCloseOutAccountText : QString(), 10);
    m_pAccount->setEnabled(client);
    m_pParticipant->setText(client ? kCloseOutParticipantText : QString());
}

void CCloseOutOrderDlg::ReturnToEditing() {
    // In the sending and complete states a changed text must not reopen the order, so those states
    // pass through untouched.
    if (m_nState != kValidated) return;
    m_nState = kEditing;
    SetStatus(QLatin1String(kPressEnter));
}

// Any text other than "MKT" becomes "MKT", and "MKT" becomes "000". A typed price is not
// remembered: 101.25 turns into "MKT" and then into "000".
void CCloseOutOrderDlg::OnPriceKey() {
    m_pPrice->setText(m_pPrice->text() == kCloseOutMarketText ? kCloseOutPriceText
                                                               : kCloseOutMarketText);
}

// The decimals belong to the symbol, which can change at any time. The limits are therefore set
// each time the price or strike field gets the focus, not once at the start.
void CCloseOutOrderDlg::SetDigitsFromSymbol(CGEdit* field) {
    const QByteArray symbol = m_pSymbol->text().trimmed().toLatin1();
    field->SetDigits(kCloseOutPriceIntegerDigits, gHandler.GetSymbolDecimals(symbol));
}

// lParam carries the handle of a pool block and the high word of wParam its length, so a wParam of
// 0x00500000 means 80 bytes. The preset is copied out and the block freed before any field is
// filled. A block shorter than a preset is freed and ignored. The result 1 says the preset was
// read, not that the fields took it.
win::LRESULT CCloseOutOrderDlg::OnPresetMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto handle = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    std::uint8_t* data = nullptr;
    // A block that could not be locked is not freed here either.
    if (!gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock)) return 0;
    OrderPreset preset{};
    const bool read = length >= int(sizeof preset);
    if (read) std::memcpy(&preset, data, sizeof preset);
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    if (read) FillFromPreset(preset);
    return read ? 1 : 0;
}

// Unpacks the message as OnPresetMessage does. After a refusal the texts stay as sent, so Enter
// checks the same order again once it has been corrected.
win::LRESULT CCloseOutOrderDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto handle = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    std::uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock)) return 0;
    const QByteArrayView message(reinterpret_cast<const char*>(data), length);
    // The order of the tests matters: TakeRefusal is asked only when an order is complete and the
    // message is a refusal. All of it must run before the block is freed, because message points
    // into the block.
    const bool refused = m_nState == kComplete &&
                         CSentRequest::IsRefusal(message, {TransCode::OrderRejected}) &&
                         m_SentRequest.TakeRefusal(message);
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    if (!refused) return 0;
    // As an order that did not leave: the fields are the manager's again.
    m_nState = kEditing;
    SetFieldsLocked(false);
    SetStatus(QLatin1String(CSentRequest::kRefusedText));
    return 1;
}

void CCloseOutOrderDlg::FillFromPreset(const OrderPreset& preset) {
    // A sent order's fields stay as they were sent.
    if (m_nState == kSending || m_nState == kComplete) return;
    // The list holds the futures and options instruments with their ids: a cash contract's
    // is not among them.
    const int index = m_pInstrument->findText(QString::fromLatin1(FieldText(preset.instrument, 6)));
    if (index < 0 || m_pInstrument->itemData(index).toInt() <= InstrumentIds::kLastCash) return;
    // Raises no signal when the instrument is already current, so the rules are applied explicitly
    // on the next line. They must run before the texts are set, since they overwrite them with
    // placeholders.
    m_pInstrument->setCurrentIndex(index);
    ApplyInstrumentRules();
    m_pSymbol->setText(QString::fromLatin1(FieldText(preset.symbol)));
    m_pExpiry->setText(QString::fromLatin1(FieldText(preset.expiry)));
    m_pStrike->setText(QString::fromLatin1(FieldText(preset.strike)));

    // The preset's own quantity stands unless the contract is found in the local database, whose
    // lot then replaces it.
    QByteArray quantity = FieldText(preset.quantity).toByteArray();
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(preset.instrument, 6));
    SetFieldText(key.symbol, FieldText(preset.symbol));
    // The key has to match the stored form of the record: "XX" for the series and for a missing
    // option type, and -1 for a missing expiry or strike.
    SetFieldText(key.series, "XX");
    const QByteArray expiry = FieldText(preset.expiry).toByteArray();
    key.expiryDate = expiry.isEmpty() ? -1 : int32_t(gHandler.ParseExpiryDate(expiry.constData()));
    QByteArray strike = FieldText(preset.strike).toByteArray();
    if (strike.isEmpty() || strike == "-1") {
        key.strikePrice = -1;
    } else {
        // A strike that cannot be converted is looked up as -1, like a contract without one.
        key.strikePrice = gHandler.ToImpliedDecimalText(strike) ? strike.toInt() : -1;
    }
    const QByteArrayView optionType = FieldText(preset.optionType);
    SetFieldText(key.optionType, optionType.isEmpty() ? QByteArrayView("XX") : optionType);
    key.caLevel = -1;
    // A return of 0 means found. A contractValue of 1000 fills in "1000"; with a contractValue of
    // 0 and a regularLot of 1 the quantity becomes "1".
    ContractRecord contract{};
    if (gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) == 0)
        quantity = QByteArray::number(contract.contractValue != 0 ? contract.contractValue
                                                                  : contract.regularLot);
    m_pQuantity->setText(QString::fromLatin1(quantity));
    // Where the preset's type is neither CE nor PE, as for futures, findText gives -1 and the
    // combo is left without a selection.
    m_pOptionType->setCurrentIndex(m_pOptionType->findText(QString::fromLatin1(optionType)));
    // A side code that is neither 1 nor 2 leaves the chosen side as it is.
    const int side = m_pSide->findData(int(preset.side));
    if (side >= 0) m_pSide->setCurrentIndex(side);
}

// Packs the fields as they stand and checks nothing; OnOK passes the result to ValidateCloseOut.
// The record starts zeroed, so the contract fields stay zero when no derivatives instrument is
// selected.
OrderEntryRecord CCloseOutOrderDlg::BuildEntryRecord() const {
    OrderEntryRecord r{};
    r.operation = kCloseOutRecordKind;
    SetFieldText(r.instrument, m_pInstrument->currentText().toLatin1());
    SetFieldText(r.symbol, TrimmedRight(m_pSymbol->text().toLatin1()));
    const int id = InstrumentId();
    if (id > InstrumentIds::kLastCash) {
        const bool option = id > InstrumentIds::kLastFutures;
        SetFieldText(r.series, "XX");
        SetFieldText(r.expiry, m_pExpiry->text().toLatin1());
        // Futures take "-1" and "XX" here whatever the closed fields show.
        SetFieldText(r.strike, option ? m_pStrike->text().toLatin1() : QByteArray("-1"));
        SetFieldText(r.optionType,
                     option ? m_pOptionType->currentText().toLatin1() : QByteArray("XX"));
        SetFieldText(r.quantity, m_pQuantity->text().toLatin1());
        // "MKT" is recognised in any case, so a typed "mkt" also becomes "MARKET".
        const QString price = m_pPrice->text();
        SetFieldText(r.price, price.compare(kCloseOutMarketText, Qt::CaseInsensitive) == 0
                                  ? QByteArray("MARKET")
                                  : price.toLatin1());
    }
    SetFieldText(r.account, m_pAccount->text().left(10).toLatin1());
    SetFieldText(r.disclosedQuantity, "DISCLOSED");
    WriteBlanks(r.minimumFill, sizeof r.minimumFill);
    WriteBlanks(r.triggerPrice, sizeof r.triggerPrice);
    WriteBlanks(r.participant, sizeof r.participant);
    // One byte is kept for the terminator, which the copy below includes. An id of 5 characters
    // writes 6 bytes, and the blanks remain after them.
    const QByteArray broker = m_pBrokerId->text().toLatin1().left(int(sizeof r.participant) - 1);
    std::memcpy(r.participant, broker.constData(), std::size_t(broker.size()) + 1);
    WriteBlanks(r.remarks, sizeof r.remarks);
    r.side = int16_t(m_pSide->currentData().toInt());
    // Book type, duration, 'O' and 'U' are fixed and match what the read-only fields show; those
    // fields are not read.
    r.bookType = EntryCode::kBookRegularLot;
    r.accountKind = int16_t(m_pClientType->currentData().toInt());
    r.duration = EntryCode::kIoc;
    r.triggerKind = -1;
    r.specialTerms = -1;
    r.openClose = 'O';
    r.carriedFlag = 'U';
    return r;
}

// Returns the first refusal that applies, tested in the order length, empty, own id. It is static
// and gets both ids as arguments, so it can be called without a dialog.
QString CCloseOutOrderDlg::CheckBrokerId(const QString& brokerId, const QByteArray& ownMemberId) {
    if (brokerId.size() > kCloseOutBrokerLimit) return QLatin1String(kInvalidMember);
    if (brokerId.isEmpty()) return QLatin1String(kMemberRequired);
    if (brokerId.toLatin1() == ownMemberId) return QLatin1String(kOwnMember);
    return {};
}

void CCloseOutOrderDlg::OnOK() {
    // Enter on a validated order does nothing; it takes an edit to have the order checked again.
    if (m_nState != kEditing) return;
    if (!m_pRequest->ValidateCloseOut(BuildEntryRecord())) {
        QString text;
        // Starts as 0 and is passed on to FocusField, which leaves the focus alone for a code it
        // does not know.
        int field = 0;
        m_pRequest->GetErrorText(&text, &field);
        SetStatus(text);
        FocusField(field);
        return;
    }
    const QString refusal = CheckBrokerId(m_pBrokerId->text(), OwnMemberId());
    if (!refusal.isEmpty()) {
        SetStatus(refusal);
        m_pBrokerId->setFocus();
        return;
    }
    // A quantity above the freeze level does not stop the order; it changes the text that asks for
    // the confirmation.
    m_nState = kValidated;
    SetStatus(QLatin1String(m_pRequest->GetConfirmLevel() == ConfirmLevel::kFreeze ? kFreeze
                                                                                 : kPressConfirm));
}

void CCloseOutOrderDlg::ConfirmOrder() {
    if (m_nState != kValidated) return;
    // Sending: nothing more is taken until the dialog closes, whatever the send's outcome.
    m_nState = kSending;
    // The entry record is not built again: the request sends the order it holds from validation.
    // ReturnToEditing makes this sound, since an edited field would have ended the validated
    // state.
    if (!m_pRequest->SendCloseOut(m_pBrokerId->text())) {
        SetStatus(QLatin1String(kNotSent));
        return;
    }
    // Noted before the state becomes complete, because from then on OnHostMessage asks
    // m_SentRequest whether a refusal belongs to this order.
    m_SentRequest.Sent();
    m_nState = kComplete;
    SetStatus(StringTable::LoadString(IDS_STEP_COMPLETE));
    SetFieldsLocked(true);
}

// Maps the field code of a validation error to the widget to be corrected. The broker id has no
// code here, as OnOK checks it separately and focuses it itself.
void CCloseOutOrderDlg::FocusField(int fieldCode) {
    QWidget* target = nullptr;
    switch (fieldCode) {
    case ErrorFieldCode::kInstrument:
        target = m_pInstrument;
        break;
    case ErrorFieldCode::kSymbol:
        target = m_pSymbol;
        break;
    case ErrorFieldCode::kExpiry:
        target = m_pExpiry;
        break;
    case ErrorFieldCode::kStrike:
        target = m_pStrike;
        break;
    case kCloseOutOptionTypeField:
        target = m_pOptionType;
        break;
    case ErrorFieldCode::kQuantity:
        target = m_pQuantity;
        break;
    case ErrorFieldCode::kPriceRange:
        target = m_pPrice;
        break;
    case kCloseOutClientTypeField:
        target = m_pClientType;
        break;
    case ErrorFieldCode::kAccount:
        target = m_pAccount;
        break;
    default:
        return;
    }
    target->setFocus();
}

// Unlocking opens every listed field first and then shuts those the current selection does not
// allow, by the same conditions as ApplyInstrumentRules and OnProCliChange. A change to those
// conditions has to be made in both places.
void CCloseOutOrderDlg::SetFieldsLocked(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_pBrokerId, m_pExpiry, m_pSymbol, m_pPrice, m_pAccount, m_pStrike, m_pQuantity,
             m_pSide, m_pInstrument, m_pOptionType, m_pClientType})
        w->setEnabled(!locked);
    if (locked) {
        // A disabled widget cannot hold the focus, so the dialog takes it and its keys go to
        // keyPressEvent.
        setFocus();
        return;
    }
    // What the instrument and the client type leave shut stays shut.
    const bool option = InstrumentId() > InstrumentIds::kLastFutures;
    m_pStrike->setEnabled(option);
    m_pOptionType->setEnabled(option);
    m_pAccount->setEnabled(m_pClientType->currentData().toInt() == kCloseOutCli);
    m_pQuantity->setFocus();
}

void CCloseOutOrderDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

QString CCloseOutOrderDlg::StatusText() const {
    return m_pStatus->text();
}

// Sees the events of the child widgets before they do. Returning true ends the key here, so that
// Enter and Ctrl work alike in every field and do not reach the widget.
bool CCloseOutOrderDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The focus event itself goes on to the field; the limits are just set ahead of it.
        if (watched == m_pPrice) SetDigitsFromSymbol(m_pPrice);
        if (watched == m_pStrike) SetDigitsFromSymbol(m_pStrike);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    // Pressing Ctrl by itself is enough. Outside the validated state ConfirmOrder returns at once,
    // yet the key is still consumed.
    case Qt::Key_Control:
        ConfirmOrder();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return true;
    case Qt::Key_Slash:
        // The keypad's "/" switches the price between a market order and a price.
        if (watched == m_pPrice && (key->modifiers() & Qt::KeypadModifier)) {
            OnPriceKey();
            return true;
        }
        // A slash from the main keyboard, or in another field, goes on as an ordinary key.
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Serves the keys that arrive at the dialog itself, as when all fields are locked. Enter is kept
// from QDialog, which would look for a default button; Escape is passed on and ends in reject.
void CCloseOutOrderDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        ConfirmOrder();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCloseOutOrderDlg::reject() {
    // Escape thus takes the same path as the window's close button, through closeEvent.
    close();
}

void CCloseOutOrderDlg::closeEvent(QCloseEvent* event) {
    // QDialog's closeEvent is not called: it would call reject, and reject calls close again.
    event->accept();
    gHandlerShell.FocusMarketWatch();
}

void InstallCloseOutOrderDlg() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::CloseOutOrder,
                             [](QWidget* owner, const QString&, int) -> QDialog* {
                                 auto* dialog = new win::Final<CCloseOutOrderDlg>(owner);
                                 // The handle has to exist before OnInitDialog asks for the
                                 // selected contract, since the answer comes back as a message to
                                 // this dialog.
                                 dialog->CreateHandle();
                                 dialog->OnInitDialog();
                                 return dialog;
                             });
}
