// The multiple trade cancellation and modification dialog: finding the order, deciding from the
// local database whether its trades may be changed, and sending one request per trade, paced by
// the host's send invitations.

#include "orderbook/MultiTradeCxlModDlg.h"

#include "limits/ClientDialogs.h"
#include "localdb/ClientRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "orderbook/LogCodes.h"
#include "orderbook/OrderStatusKit.h"
#include "orderbook/TradeRequest.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/DialogParts.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using Dlg = CMultiTradeCxlModDlg;

// Item data of the ALL entry. An instrument box without a current item also reads as 0, since an
// empty QVariant converts to 0, so it is handled like ALL.
constexpr int kMultiTradeAll = 0;
// Instruments with a smaller id are left out of the instrument box: 200 is skipped, 201 is listed.
constexpr int kMultiTradeFirstFuture = 201;
// From this id on, strike and option type are enabled too. Ids 201 to 1000 use symbol and expiry
// alone.
constexpr int kMultiTradeFirstOption = 1001;
// Used when the symbol's decimal places are not known, which GetSymbolDecimals reports as a
// negative number.
constexpr int kMultiTradeDefaultDecimals = 7;
constexpr int16_t kMultiTradeDerivativeSelector = 99;
// ShowOrder treats this status specially twice: without fills the order is not shown, and with
// fills its outstanding quantity is shown as 0.
constexpr int16_t kMultiTradeOrderCancelled = 5;
constexpr int16_t kMultiTradeSystemCancelled = 6;
// The wParam of Msg::ClientChosen when the picker closed without a choice; no record is taken from
// the message then.
constexpr win::WPARAM kMultiTradePickerCancelled = 1;

constexpr char kMultiTradePendingGetDetails[] =
    "There are some trades still to be sent to the host \nfor cancellation/modification.";
constexpr char kMultiTradeNoOrderNumber[] = "Order number not entered";
constexpr char kMultiTradeNoTrade[] = "No trade for the order number entered";
constexpr char kMultiTradeNoMatch[] =
    "Order doesn't match with Account No/Particiant filter criteria";
constexpr char kMultiTradeLinkedMember[] =
    "Facility is not available to cancel/modify close out order trades of linked TM";
constexpr char kMultiTradeSpread[] =
    "Facility is not available to cancel/modify spread order trades";
constexpr char kMultiTradeNoOrder[] =
    "Facility is not available to cancel/modify 2L/3L order trades";
constexpr char kMultiTradeNotFullyTraded[] =
    "Trades can not be cancelled/ modified as order is not fully traded";
constexpr char kMultiTradeGiveUp[] =
    "Facility is not available to cancel/modify give up approved trades";
constexpr char kMultiTradePro[] = "Facility is not available to modify Pro order trades";
constexpr char kMultiTradeNoClientOrders[] =
    "No fully/partially traded order found for the specified Acc No/CP Code";
constexpr char kMultiTradeNoContractOrders[] =
    "No fully/partially traded order found for the specified Contract";
constexpr char kMultiTradeInvalidContract[] = "Not a valid contract";
constexpr char kMultiTradeNoneToCancel[] = "No trades available for cancellation";
constexpr char kMultiTradeNoneToModify[] = "No trades available for modification";
constexpr char kMultiTradeAskCancel[] = "Do you want to Cancel all the trades for this order ?";
constexpr char kMultiTradeAskModify[] = "Do you want to modify all the trades for this order ?";
constexpr char kMultiTradeSentCancel[] = "Trades successfully sent to host for cancellation";
constexpr char kMultiTradeSentModify[] = "Trades successfully sent to host for modification";

// Built with an explicit length, because a view into a fixed-width record field need not end in a
// NUL.
QString MultiTradeLatin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

// The own member id without its padding, so that it can be compared with the trimmed broker id of
// a trade and written into client keys.
QByteArray MultiTradeMember() {
    return TrimmedRight(OrderSession::MemberId(kMarketCD)).toByteArray();
}

// A negative answer must not reach PriceText as a number of decimals, so it is replaced by the
// default of seven.
int MultiTradeDecimals(QByteArrayView symbol) {
    const int decimals = gHandler.GetSymbolDecimals(symbol);
    return decimals < 0 ? kMultiTradeDefaultDecimals : decimals;
}

QByteArray MultiTradeNumber(long value) {
    return Printed("%ld", value);
}

// The record states OnGetDetails counts as trades; it steps over other records of the order. An
// approved give-up is included on purpose: it has to be seen and listed before the order can be
// refused because of it.
bool MultiTradeIsTrade(int16_t status) {
    return status == OrderKind::kTrade || status == OrderKind::kParticipantChanged ||
           status == OrderKind::kGiveUpApproved || status == OrderKind::kGiveUpRejected;
}

// True for Yes alone; whatever else the box returns counts as a refusal, so nothing is sent or
// dropped without a clear answer.
bool MultiTradeAsk(const win::CMsgTarget& owner, const QString& text) {
    return win::MessageBox(owner.GetSafeHwnd(), text,
                           QLatin1String(COrderLauncher::kMessageCaption),
                           win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
}

// Turns typed letters into capitals as they come. textEdited is emitted for the user's edits and
// not for setText, so the correction does not call itself. setText moves the caret to the end,
// which is why the caret is saved and put back.
void MultiTradeUpper(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int caret = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(caret);
    });
}

// The texts of one side of an entry: the buy side's when its side is 1, else the sell side's.
char* MultiTradeAccount(TradeChangeEntry& e) {
    return e.ownSides == 1 ? e.buyAccount : e.sellAccount;
}
char* MultiTradeParticipant(TradeChangeEntry& e) {
    return e.ownSides == 1 ? e.buyParticipant : e.sellParticipant;
}

} // namespace

// Builds the controls and hooks up the three messages that reach the dialog from outside: a
// contract preset, the client picked in the picker, and the host's invitation to send more.
// Filling and resetting the controls is left to OnInitDialog, which exec runs at each showing.
CMultiTradeCxlModDlg::CMultiTradeCxlModDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Multiple Trade Cxl/Mod"));
    DialogParts::UseDialogFont(this);
    BuildControls();
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnPreset(w, l); });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    OnMessage(Msg::InvitationNotice, [this](win::WPARAM, win::LPARAM) { return OnInvitation(); });
}

CMultiTradeCxlModDlg::~CMultiTradeCxlModDlg() = default;

// Creates the controls, then lays them out, then connects them. Qt takes the tab order from the
// order of creation, so moving a creation line also moves that control in the keyboard order. The
// ids become object names, by which Text and FilterAlphaNumeric find their fields again.
void CMultiTradeCxlModDlg::BuildControls() {
    // Makes an input field with a length limit. The context menu is turned off because it offers
    // Paste, and the event filter is installed because eventFilter swallows the paste key and
    // watches the focus of the account fields.
    const auto edit = [this](int id, int limit, bool upper) {
        auto* e = win::NamedItem(new QLineEdit(this), id);
        e->setMaxLength(limit);
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->installEventFilter(this);
        if (upper) MultiTradeUpper(e);
        return e;
    };
    // Makes a display field: it is left out of the tab order and painted in the window colour so
    // that it does not look like an input.
    const auto readOnly = [this](int id) {
        auto* e = win::NamedItem(new QLineEdit(this), id);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette shown = e->palette();
        shown.setColor(QPalette::Base, shown.color(QPalette::Window));
        e->setPalette(shown);
        return e;
    };
    const auto label = [this](const char* text) { return new QLabel(QLatin1String(text), this); };

    m_pModification = win::NamedItem(new QRadioButton(QStringLiteral("Trade M&odification"), this),
                                     kIdModification);
    m_pCancellation = win::NamedItem(new QRadioButton(QStringLiteral("&Trade Cancellation"), this),
                                     kIdCancellation);
    m_pInstrument = win::NamedItem(new QComboBox(this), kIdInstrument);
    m_pSymbol = edit(kIdSymbol, 10, true);
    m_pExpiry = edit(kIdExpiry, 11, true);
    m_pStrike = edit(kIdStrike, 11, true);
    m_pOptionType = win::NamedItem(new QComboBox(this), kIdOptionType);
    m_pAccount = edit(kIdAccount, 10, true);
    m_pParticipant = edit(kIdParticipant, 12, true);
    m_pOrderNumber = win::NamedItem(new QComboBox(this), kIdOrderNumber);
    // Has to come before the lineEdit() calls below, since a combo box that is not editable
    // returns a null line edit.
    m_pOrderNumber->setEditable(true);
    // Keeps a number typed and confirmed with Enter from being added to the list, which should
    // hold just what the database search found.
    m_pOrderNumber->setInsertPolicy(QComboBox::NoInsert);
    m_pOrderNumber->lineEdit()->setMaxLength(16);
    m_pOrderNumber->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    // The box and its inner line edit are both watched, as focus and key events can arrive at
    // either; eventFilter treats the two as one control.
    m_pOrderNumber->installEventFilter(this);
    m_pOrderNumber->lineEdit()->installEventFilter(this);
    m_pGetDetails =
        win::NamedItem(new QPushButton(QStringLiteral("Get &Details"), this), kIdGetDetails);
    // Enter acts as Get Details. The three other buttons lose autoDefault further down, so that
    // Enter on a focused send button does not start sending.
    m_pGetDetails->setDefault(true);
    // The order of these ids has to agree with the titles below and with the texts in ShowOrder.
    // Index 7, the outstanding quantity, is also read back by OnGetDetails to decide whether the
    // order is fully traded.
    const int orderIds[8] = {kIdOrderInstrument, kIdOrderSymbol, kIdOrderExpiry, kIdOrderStrike,
                             kIdOrderOptionType, kIdBuySell,     kIdTradedQty,   kIdOutstandingQty};
    for (int i = 0; i < 8; ++i)
        m_pOrderFields[i] = readOnly(orderIds[i]);
    m_pNewAccount = edit(kIdNewAccount, 10, true);
    m_pNewParticipant = edit(kIdNewParticipant, 12, true);
    m_pTrades = win::NamedItem(new QTreeWidget(this), kIdTradeList);
    m_pTrades->setRootIsDecorated(false);
    // Columns 4 and 5, account and participant, are read back by OnGetDetails as the proposed new
    // client, so their positions matter beyond display.
    m_pTrades->setHeaderLabels({QStringLiteral("Trade Number"), QStringLiteral("Trade Price"),
                                QStringLiteral("Trade Quantity"), QStringLiteral("Pro/Cli"),
                                QStringLiteral("Account"), QStringLiteral("Participant")});
    const int widths[6] = {85, 85, 80, 45, 90, 100};
    for (int c = 0; c < 6; ++c) {
        m_pTrades->setColumnWidth(c, widths[c]);
        m_pTrades->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    m_pTrades->header()->setSectionsMovable(true);
    m_pTrades->setMinimumHeight(110);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setMinimumHeight(20);
    m_pModifyTrades =
        win::NamedItem(new QPushButton(QStringLiteral("Modify Trades"), this), kIdModifyTrades);
    m_pCancelTrades =
        win::NamedItem(new QPushButton(QStringLiteral("&Cancel Trades"), this), kIdCancelTrades);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);
    for (QPushButton* b : {m_pModifyTrades, m_pCancelTrades, m_pExit})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_pModification);
    modes->addWidget(m_pCancellation);
    modes->addStretch();
    layout->addLayout(modes);

    auto* criteria = new QGridLayout;
    criteria->addWidget(label("Instrument"), 0, 0);
    criteria->addWidget(m_pInstrument, 1, 0);
    criteria->addWidget(label("Symbol"), 0, 1);
    criteria->addWidget(m_pSymbol, 1, 1);
    criteria->addWidget(label("Expiry Date"), 0, 2);
    criteria->addWidget(m_pExpiry, 1, 2);
    criteria->addWidget(label("Strike Price"), 0, 3);
    criteria->addWidget(m_pStrike, 1, 3);
    criteria->addWidget(label("Option Type"), 0, 4);
    criteria->addWidget(m_pOptionType, 1, 4);
    criteria->addWidget(label("Account"), 2, 0);
    criteria->addWidget(m_pAccount, 3, 0);
    criteria->addWidget(label("Participant"), 2, 1);
    criteria->addWidget(m_pParticipant, 3, 1);
    criteria->addWidget(label("Order Number"), 2, 2);
    criteria->addWidget(m_pOrderNumber, 3, 2, 1, 2);
    criteria->addWidget(m_pGetDetails, 3, 4);
    layout->addLayout(criteria);

    auto* details = new QGroupBox(QStringLiteral("Order Details"), this);
    auto* grid = new QGridLayout(details);
    const char* titles[8] = {"Instrument",  "Symbol",   "Expiry Date", "Strike Price",
                             "Option Type", "Buy/Sell", "Traded Qty",  "Outstanding Qty"};
    // Five fields to a row pair, with the title above its field: index 6 gives column 1, the title
    // in row 2 and the field in row 3.
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(label(titles[i]), (i / 5) * 2, i % 5);
        grid->addWidget(m_pOrderFields[i], (i / 5) * 2 + 1, i % 5);
    }
    layout->addWidget(details);

    auto* newClient = new QHBoxLayout;
    newClient->addWidget(label("New Account"));
    newClient->addWidget(m_pNewAccount);
    newClient->addWidget(label("New Participant"));
    newClient->addWidget(m_pNewParticipant);
    newClient->addStretch();
    layout->addLayout(newClient);

    auto* trades = new QGroupBox(QStringLiteral("Trade Details"), this);
    auto* tradesLayout = new QVBoxLayout(trades);
    tradesLayout->addWidget(m_pTrades);
    layout->addWidget(trades);
    layout->addWidget(m_pStatus);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pModifyTrades);
    buttons->addWidget(m_pCancelTrades);
    buttons->addWidget(m_pExit);
    layout->addLayout(buttons);

    // clicked reports user clicks and not setChecked, so code that checks a radio button must call
    // the mode handler itself where the mode is to change, as OnInitDialog does.
    connect(m_pModification, &QRadioButton::clicked, this, [this] { OnModificationMode(); });
    connect(m_pCancellation, &QRadioButton::clicked, this, [this] { OnCancellationMode(); });
    // activated is emitted for a user's choice and not for setCurrentIndex. Code that changes the
    // instrument therefore calls OnInstrumentChange itself when the dependent fields have to
    // follow.
    connect(m_pInstrument, &QComboBox::activated, this, [this] { OnInstrumentChange(); });
    connect(m_pGetDetails, &QPushButton::clicked, this, [this] { OnGetDetails(); });
    connect(m_pCancelTrades, &QPushButton::clicked, this, [this] { OnCancelTrades(); });
    connect(m_pModifyTrades, &QPushButton::clicked, this, [this] { OnModifyTrades(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { reject(); });
    // The order matters: the first call strips everything but digits, and the second saves the
    // cleaned text, resets the other criteria and puts the text back.
    connect(m_pOrderNumber->lineEdit(), &QLineEdit::textEdited, this, [this] {
        OnOrderNumberEditUpdate();
        OnOrderNumberEditChange();
    });
    connect(m_pStrike, &QLineEdit::textEdited, this, [this] { FilterStrikePrice(); });
    // These four fields accept letters and digits only. Their upper-case slot was connected
    // earlier, inside edit, so it runs first and the filter sees capitals.
    for (const auto& [e, id] :
         {std::pair{m_pAccount, kIdAccount}, std::pair{m_pParticipant, kIdParticipant},
          std::pair{m_pNewAccount, kIdNewAccount},
          std::pair{m_pNewParticipant, kIdNewParticipant}}) {
        // Before C++20 a lambda cannot capture a structured binding, hence the plain copy of the
        // id.
        const int control = id;
        connect(e, &QLineEdit::textEdited, this, [this, control] { FilterAlphaNumeric(control); });
    }
}

// Runs the set-up before the modal loop starts, so that an earlier showing's fields and lists do
// not reappear.
int CMultiTradeCxlModDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

// Puts the dialog into modification mode with empty fields, fills the instrument box and asks for
// the contract selected elsewhere. The button is checked and the mode handler called separately,
// because setChecked does not emit clicked. The handler gets past its pending check because reject
// emptied the list when the dialog last closed.
void CMultiTradeCxlModDlg::OnInitDialog() {
    m_pModification->setChecked(true);
    OnModificationMode();
    m_pCancelTrades->setEnabled(false);
    m_pModifyTrades->setEnabled(false);
    EnableNewClient(false);
    m_pAccount->clear();
    m_pParticipant->clear();
    m_pOrderNumber->clear();
    ClearOrderDetails();
    ClearTradeList();

    m_pInstrument->clear();
    m_pInstrument->addItem(QStringLiteral("ALL"), kMultiTradeAll);
    std::vector<InstrumentRecord> instruments;
    // Without a local database the vector stays empty and the box offers ALL alone, which still
    // lets the user type an order number.
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    std::sort(instruments.begin(), instruments.end(), [](const auto& a, const auto& b) {
        return FieldText(a.instrumentName) < FieldText(b.instrumentName);
    });
    for (const InstrumentRecord& r : instruments)
        if (r.instrumentId >= kMultiTradeFirstFuture)
            m_pInstrument->addItem(MultiTradeLatin(FieldText(r.instrumentName)),
                                   int(r.instrumentId));
    m_pInstrument->setCurrentIndex(0);
    // Setting the index did not emit activated, so the symbol, expiry, strike and option fields
    // are cleared and disabled here.
    OnInstrumentChange();

    // The contract selected elsewhere comes back through the launcher as a preset.
    if (CMDIChildView* view = gHandlerShell.GetSelectedContractWindow())
        win::SendMessage(view->GetSafeHwnd(), Msg::RouteSelectedContract, 0, 0);
    // A preset handled during the send may have filled the list and selected its first number.
    // Blanking the edit text leaves the items in place, so the user still chooses the order
    // deliberately.
    m_pOrderNumber->setEditText(QString());
}

// --- small operations ---

QByteArray CMultiTradeCxlModDlg::Text(int id) const {
    // Looks for a QLineEdit with that id's object name. An id belonging to another kind of control
    // finds nothing and gives an empty text, which callers cannot tell from a blank field.
    const auto* e = findChild<QLineEdit*>(win::DialogItemName(id));
    return e ? e->text().trimmed().toLatin1() : QByteArray();
}

QString CMultiTradeCxlModDlg::StatusText() const {
    return m_pStatus->text();
}

void CMultiTradeCxlModDlg::SetStatusText(const QString& text) {
    m_pStatus->setText(text);
}

void CMultiTradeCxlModDlg::ClearTradeList() {
    // Removes the rows only. m_Entries keeps its trades until the next Get Details, which is why
    // the two send handlers test the number of rows before they touch the entries.
    m_pTrades->clear();
}

void CMultiTradeCxlModDlg::ClearOrderDetails() {
    for (QLineEdit* e : m_pOrderFields)
        e->clear();
}

void CMultiTradeCxlModDlg::ClearNewClient() {
    m_pNewAccount->clear();
    m_pNewParticipant->clear();
}

// The new client can be typed only after OnGetDetails accepted an order in modification mode;
// other paths call this with false.
void CMultiTradeCxlModDlg::EnableNewClient(bool enable) {
    m_pNewAccount->setEnabled(enable);
    m_pNewParticipant->setEnabled(enable);
}

// Locks the mode, the criteria and Get Details while the user is asked and requests go out, so
// that the entries being sent cannot be replaced midway. Whoever passes false has to reach a call
// with true: either the declined question or ReportSent.
void CMultiTradeCxlModDlg::EnableSelectionControls(bool enable) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pCancellation, m_pModification, m_pAccount,
                                         m_pParticipant, m_pOrderNumber, m_pGetDetails})
        w->setEnabled(enable);
}

// When disabled, the box is left empty, and its empty text is what makes OnOrderNumberSetFocus
// search with option type XX. When enabled, it starts at CE.
void CMultiTradeCxlModDlg::FillOptionTypes(bool enabled) {
    m_pOptionType->clear();
    m_pOptionType->setEnabled(enabled);
    if (!enabled) return;
    m_pOptionType->addItems({QStringLiteral("CE"), QStringLiteral("PE")});
    m_pOptionType->setCurrentIndex(0);
}

// --- presets and the order number list ---

win::LRESULT CMultiTradeCxlModDlg::OnPreset(win::WPARAM wParam, win::LPARAM lParam) {
    OrderPreset preset{};
    // Nothing on the dialog changes when no preset can be taken from the message.
    if (!OrderStatusKit::TakeBlock(wParam, lParam, preset)) return 0;
    const QByteArrayView symbol = FieldText(preset.symbol);
    const QByteArrayView expiry = FieldText(preset.expiry);
    const QByteArrayView instrument = FieldText(preset.instrument);
    // A symbol reading SYMBOL in any letter case, or a missing expiry or instrument, is treated as
    // no contract at all and sends the selection back to ALL.
    if (symbol.compare("SYMBOL", Qt::CaseInsensitive) != 0 && !expiry.isEmpty() &&
        !instrument.isEmpty()) {
        SelectInstrument(MultiTradeLatin(instrument));
        // Must run before the texts are set: it clears these fields, and it fills the option types
        // that findText searches below.
        OnInstrumentChange();
        m_pSymbol->setText(MultiTradeLatin(symbol));
        m_pExpiry->setText(MultiTradeLatin(expiry));
        m_pStrike->setText(MultiTradeLatin(FieldText(preset.strike)));
        // An option type that is not found gives -1, which max turns into 0, the first type. For
        // futures the box is empty and is left alone.
        const int type = m_pOptionType->findText(MultiTradeLatin(FieldText(preset.optionType)),
                                                 Qt::MatchStartsWith);
        if (m_pOptionType->count() > 0) m_pOptionType->setCurrentIndex(std::max(type, 0));
        // Called directly so that the contract's orders are listed at once, without waiting for
        // the focus to enter the order number box.
        OnOrderNumberSetFocus();
        m_pModification->setFocus();
    } else {
        m_pInstrument->setCurrentIndex(0);
        OnInstrumentChange();
        m_pOrderNumber->setEditText(QString());
    }
    return 0;
}

void CMultiTradeCxlModDlg::SelectInstrument(const QString& prefix) {
    // Matches by prefix, and -1 for no match becomes index 0, so an unknown instrument falls back
    // to ALL.
    const int index = m_pInstrument->findText(prefix, Qt::MatchStartsWith);
    m_pInstrument->setCurrentIndex(std::max(index, 0));
}

// Makes the contract fields fit the instrument. With ALL none is enabled; with id 201 symbol and
// expiry are; with id 1001 strike and option type are as well. The order numbers are dropped
// because they were found for the previous selection.
void CMultiTradeCxlModDlg::OnInstrumentChange() {
    const int id = m_pInstrument->currentData().toInt();
    m_pSymbol->clear();
    m_pExpiry->clear();
    m_pStrike->clear();
    m_pSymbol->setEnabled(id != kMultiTradeAll);
    m_pExpiry->setEnabled(id != kMultiTradeAll);
    m_pStrike->setEnabled(id >= kMultiTradeFirstOption);
    FillOptionTypes(id >= kMultiTradeFirstOption);
    m_pOrderNumber->clear();
}

// Converts a typed strike to the whole units stored in contract keys. Empty, unreadable, zero and
// negative texts, and values above INT32_MAX such as 2147483648, all give -1. Futures rely on
// this: their strike field is empty, so their key carries -1.
int32_t CMultiTradeCxlModDlg::StrikeUnits(const QString& text) {
    QByteArray digits = text.trimmed().toLatin1();
    if (digits.isEmpty() || !gHandler.ToImpliedDecimalText(digits)) return -1;
    bool ok = false;
    const qlonglong units = digits.toLongLong(&ok);
    return ok && units > 0 && units <= INT32_MAX ? int32_t(units) : -1;
}

// Replaces the list and selects its first number, which also replaces the text in the box. With no
// numbers a blank item is selected instead, and a status is shown unless the caller passed null.
void CMultiTradeCxlModDlg::ListOrderNumbers(const std::vector<double>& numbers,
                                            const char* emptyStatus) {
    m_pOrderNumber->clear();
    if (numbers.empty()) {
        m_pOrderNumber->addItem(QString());
        m_pOrderNumber->setCurrentIndex(0);
        if (emptyStatus) SetStatusText(QLatin1String(emptyStatus));
        return;
    }
    QStringList texts;
    // Numbers are sorted as texts and not by value: 1000 comes before 999.
    for (double n : numbers)
        texts << QString::fromLatin1(Printed("%.0f", n));
    texts.sort(); // the list keeps its items in text order
    m_pOrderNumber->addItems(texts);
    m_pOrderNumber->setCurrentIndex(0);
}

// Starts a new choice of order. What the previous order showed is cleared and both send buttons
// are disabled, so nothing can be sent until Get Details accepts an order again. The box is then
// filled from the criteria: by account and participant when the instrument is ALL, otherwise by
// contract, narrowed by the same two fields.
void CMultiTradeCxlModDlg::OnOrderNumberSetFocus() {
    ClearOrderDetails();
    SetStatusText(QString());
    ClearNewClient();
    ClearTradeList();
    EnableNewClient(false);
    m_pCancelTrades->setEnabled(false);
    m_pModifyTrades->setEnabled(false);
    if (!gLocalDB) return;
    const QByteArray account = Text(kIdAccount);
    const QByteArray participant = Text(kIdParticipant);
    // A set, so an order found through several of its trades is listed once.
    std::set<double> found;
    if (m_pInstrument->currentData().toInt() == kMultiTradeAll) {
        // With no criteria at all there is nothing to search for. The list becomes blank without a
        // status, as the user may simply want to type a number.
        if (account.isEmpty() && participant.isEmpty()) {
            ListOrderNumbers({}, nullptr);
            return;
        }
        OrderTradeAccount criteria{};
        criteria.iLatestStatus = LatestStatus::kTrade;
        SetFieldText(criteria.cAccountNumber, account);
        SetFieldText(criteria.cParticipant, participant);
        gLocalDB->GetOrderNoFormAccCPCode(criteria, found);
        ListOrderNumbers({found.begin(), found.end()}, kMultiTradeNoClientOrders);
        return;
    }
    ContractKey key{};
    SetFieldText(key.instrumentName, m_pInstrument->currentText().toLatin1());
    SetFieldText(key.symbol, Text(kIdSymbol));
    // Derivative contracts carry XX as series here, the same value AddEntry writes into the
    // requests.
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(gHandler.ParseExpiryDate(Text(kIdExpiry).constData()));
    key.strikePrice = StrikeUnits(m_pStrike->text());
    const QByteArray optionType = m_pOptionType->currentText().toLatin1();
    // XX takes the place of a missing option type in the key; ShowOrder turns it back into a blank
    // for display.
    SetFieldText(key.optionType, optionType.isEmpty() ? QByteArray("XX") : optionType);
    key.caLevel = kMultiTradeDerivativeSelector;
    ContractRecord contract{};
    // Serves as a check that the typed contract exists. The record it fills is not used
    // afterwards; the search below takes its contract from the key.
    if (gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0) {
        ListOrderNumbers({}, kMultiTradeInvalidContract);
        return;
    }
    OrderTradeSLBook book{};
    CopyFieldText(book.contract.cInstrumentName, key.instrumentName);
    CopyFieldText(book.contract.cSymbol, key.symbol);
    CopyFieldText(book.contract.cSeries, key.series);
    book.contract.lExpiryDate = key.expiryDate;
    book.contract.lStrikePrice = key.strikePrice;
    CopyFieldText(book.contract.cOptionType, key.optionType);
    gLocalDB->GetOrderNoFormAccCPCodeG(book, account, participant, found);
    ListOrderNumbers({found.begin(), found.end()}, kMultiTradeNoContractOrders);
}

// A number typed by hand replaces the other criteria, so instrument, contract fields, account and
// participant are reset. OnInstrumentChange is not used for this because it would also clear the
// order number being typed. The text and caret are saved first and restored last, since
// setEditText moves the caret.
void CMultiTradeCxlModDlg::OnOrderNumberEditChange() {
    m_pInstrument->setCurrentIndex(0);
    const QString typed = m_pOrderNumber->currentText();
    const int caret = m_pOrderNumber->lineEdit()->cursorPosition();
    m_pSymbol->clear();
    m_pExpiry->clear();
    m_pStrike->clear();
    m_pSymbol->setEnabled(false);
    m_pExpiry->setEnabled(false);
    m_pStrike->setEnabled(false);
    FillOptionTypes(false);
    m_pAccount->clear();
    m_pParticipant->clear();
    ClearOrderDetails();
    ClearTradeList();
    SetStatusText(QString());
    m_pOrderNumber->setEditText(typed);
    m_pOrderNumber->lineEdit()->setCursorPosition(caret);
}

// Keeps the digits 0 to 9 and moves the caret back by one for each character removed before it.
// With 12a4 and the caret after the a, the text becomes 124 and the caret goes from 3 to 2.
void CMultiTradeCxlModDlg::OnOrderNumberEditUpdate() {
    SetStatusText(QString());
    QLineEdit* e = m_pOrderNumber->lineEdit();
    const QString text = e->text();
    QString digits;
    int caret = e->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            digits += text[i];
        else if (i < e->cursorPosition())
            --caret;
    }
    // Leaving an already valid text untouched keeps the caret and selection as the user has them.
    if (digits == text) return;
    e->setText(digits);
    e->setCursorPosition(std::max(caret, 0));
}

// --- text filters ---

void CMultiTradeCxlModDlg::FilterAlphaNumeric(int id) {
    // Any edit makes the last status out of date, so it is cleared even when no character is
    // removed. The caret follows the kept text as in the digit filter: AB-1 with the caret after
    // the dash becomes AB1 with the caret at 2.
    SetStatusText(QString());
    auto* e = findChild<QLineEdit*>(win::DialogItemName(id));
    if (!e) return;
    const QString text = e->text();
    QString kept;
    int caret = e->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            kept += c;
        else if (i < e->cursorPosition())
            --caret;
    }
    if (kept == text) return;
    e->setText(kept);
    e->setCursorPosition(std::max(caret, 0));
}

void CMultiTradeCxlModDlg::FilterStrikePrice() {
    // At most three digits before the point, one point, at most seven digits after it.
    const QString text = m_pStrike->text();
    // Characters are judged from left to right, so the surplus ones are those further right:
    // 1234.5 becomes 123.5, and a second point is dropped. Seven decimals is the precision of a
    // strike held in units of 1e-7.
    QString kept;
    int caret = m_pStrike->cursorPosition();
    int whole = 0, decimals = 0;
    bool point = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool keep = false;
        if (c == u'.' && !point) {
            keep = point = true;
        } else if (c >= u'0' && c <= u'9') {
            // The counters increase after the comparison, so counts 0, 1 and 2 let three whole
            // digits through and the fourth is refused.
            keep = point ? decimals++ < 7 : whole++ < 3;
        }
        if (keep)
            kept += c;
        else if (i < m_pStrike->cursorPosition())
            --caret;
    }
    if (kept == text) return;
    m_pStrike->setText(kept);
    m_pStrike->setCursorPosition(std::max(caret, 0));
}

// --- clients ---

bool CMultiTradeCxlModDlg::eventFilter(QObject* watched, QEvent* e) {
    // Handles focus and keys of the watched input fields: entering the order number box lists the
    // orders, leaving an account field looks up its participant, and the Down key there opens the
    // client picker. Apart from the paste key, events are passed on.
    const bool orderNumber = watched == m_pOrderNumber || watched == m_pOrderNumber->lineEdit();
    // Focus coming back from a popup is ignored. When the box's own drop-down closes, listing
    // again would throw away the number just picked.
    if (e->type() == QEvent::FocusIn && orderNumber &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        OnOrderNumberSetFocus();
    if (e->type() == QEvent::FocusOut && orderNumber) SetStatusText(QString());
    // Losing the focus to a popup does not mean the user has finished with the account, so the
    // lookup waits for a real move to another control.
    if (e->type() == QEvent::FocusOut && (watched == m_pAccount || watched == m_pNewAccount) &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        FillParticipantFromClientMaster(watched == m_pAccount ? kIdAccount : kIdNewAccount);
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Typed text only: nothing is pasted.
        if (key->matches(QKeySequence::Paste)) return true;
        if (key->key() == Qt::Key_Down && (watched == m_pAccount || watched == m_pNewAccount)) {
            // The choice comes back later as Msg::ClientChosen without saying which field asked,
            // so the field is remembered here: 1 for the search account, 2 for the new account.
            m_nPickerTarget = watched == m_pAccount ? 1 : 2;
            OpenClientPicker(this, kMarketCD, kWndMultiTradeCxlMod);
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Puts the picked client into the pair of fields that opened the picker. The focus goes back to
// the account field even after a cancelled pick.
win::LRESULT CMultiTradeCxlModDlg::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    QLineEdit* target = m_nPickerTarget == 1 ? m_pAccount : m_pNewAccount;
    QLineEdit* participant = m_nPickerTarget == 1 ? m_pParticipant : m_pNewParticipant;
    ClientRecord client{};
    if (wParam != kMultiTradePickerCancelled && OrderStatusKit::TakeBlock(wParam, lParam, client)) {
        // Empty fields of the client record leave what the user already typed.
        if (!FieldText(client.accountNumber).isEmpty())
            target->setText(MultiTradeLatin(FieldText(client.accountNumber)));
        if (!FieldText(client.participantId).isEmpty())
            participant->setText(MultiTradeLatin(FieldText(client.participantId)));
        target->selectAll();
    }
    target->setFocus();
    return 0;
}

// Completes the participant that belongs to an account typed into either pair of fields. When the
// account is empty or unknown, the participant is left as it is.
void CMultiTradeCxlModDlg::FillParticipantFromClientMaster(int id) {
    const QByteArray account = Text(id);
    if (!gLocalDB || account.isEmpty()) return;
    ClientKey key{};
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.memberId, MultiTradeMember());
    std::vector<ClientRecord> clients;
    if (gLocalDB->GetClientAccInfo(key, clients, kMarketCD) != 0) return;
    // The result is compared again with the full account, so that a record for another account
    // cannot supply the participant.
    for (const ClientRecord& client : clients)
        if (TrimmedFieldText(client.accountNumber) == account) {
            const QByteArray own = TrimmedFieldText(client.participantId).toByteArray();
            QLineEdit* p = id == kIdAccount ? m_pParticipant : m_pNewParticipant;
            // A client without a participant of its own gets the own member id.
            p->setText(MultiTradeLatin(own.isEmpty() ? MultiTradeMember() : own));
            p->selectAll();
            return;
        }
}

// Offers to add an account that is missing from the client master. The function returns nothing,
// so the modification goes on whichever answer is given. The result of the read is not tested:
// with no records returned, the account counts as missing.
void CMultiTradeCxlModDlg::CheckClientMaster(const QByteArray& account) {
    if (!gLocalDB) return;
    ClientKey key{};
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.memberId, MultiTradeMember());
    std::vector<ClientRecord> clients;
    gLocalDB->GetClientAccInfo(key, clients, kMarketCD);
    for (const ClientRecord& client : clients)
        if (TrimmedFieldText(client.accountNumber) == account) return;
    if (gApp.m_OrderEntryModes[kMarketCD].b != 1) return;
    if (MultiTradeAsk(*this, StringTable::LoadString(IDS_ACCOUNT_NOT_IN_CLIENT_MASTER)))
        AddToClientMaster(this, kMarketCD, MultiTradeLatin(account));
}

// --- Get Details ---

void CMultiTradeCxlModDlg::AddEntry(const OrderTradeRecord& t) {
    // Adds one trade twice, as an entry to send and as a row to show. Only the own side is filled:
    // for a buy, account, member and participant go to the buy fields and ownSides is 1, while the
    // sell fields stay zeroed. The account and participant helpers later pick the side by
    // ownSides, so both have to agree.
    TradeChangeEntry e{};
    const bool buy = t.iBuySell == 1;
    const QByteArrayView symbol = FieldText(t.cSymbol);
    const int decimals = MultiTradeDecimals(symbol);
    SetFieldText(e.instrument, FieldText(t.cInstrumentName));
    SetFieldText(e.symbol, symbol);
    SetFieldText(e.series, "XX");
    QByteArray expiry;
    gHandler.FormatHostDate(t.lExpiryDate, expiry);
    SetFieldText(e.expiry, expiry);
    // A contract without a strike is sent as the literal -1; PriceText would scale the negative
    // number like a price.
    SetFieldText(e.strike,
                 t.lStrikePrice < 0 ? QByteArray("-1") : PriceText(t.lStrikePrice, decimals));
    SetFieldText(e.optionType, FieldText(t.cOptionType));
    const QByteArray quantity = MultiTradeNumber(t.lFillQty);
    SetFieldText(e.quantity, quantity);
    // The quantity is kept a second time as fetched, along with the fetched price below. A
    // modification from this dialog changes account and participant only, so both quantities stay
    // equal.
    SetFieldText(e.fetchedQuantity, quantity);
    const QByteArray member = MultiTradeMember();
    SetFieldText(buy ? e.buyAccount : e.sellAccount, FieldText(t.cAccountNumber));
    SetFieldText(buy ? e.buyMember : e.sellMember, member);
    SetFieldText(e.marketType, QByteArray::number(t.iMarketType));
    e.ownSides = buy ? 1 : 2;
    e.sellOpenClose = buy ? ' ' : 'O';
    e.buyOpenClose = buy ? 'O' : ' ';
    e.buyCover = buy ? 'U' : ' ';
    e.sellCover = buy ? ' ' : 'U';
    e.fetchedQuantityValue = t.lFillQty;
    e.fetchedPrice = t.lFillPrice;
    e.tradeNumber = t.lFillNumber;
    SetFieldText(buy ? e.buyParticipant : e.sellParticipant, FieldText(t.cParticipant));
    m_Entries.push_back(e);

    auto* row = new QTreeWidgetItem(m_pTrades);
    row->setText(0, QString::fromLatin1(MultiTradeNumber(t.lFillNumber)));
    row->setText(1, QString::fromLatin1(PriceText(t.lFillPrice, decimals)));
    row->setText(2, QString::fromLatin1(quantity));
    // The same test as in OnGetDetails: anything other than 1 is shown as PRO and blocks
    // modification.
    row->setText(3, t.iProClient == 1 ? QStringLiteral("CLI") : QStringLiteral("PRO"));
    row->setText(4, MultiTradeLatin(FieldText(t.cAccountNumber)));
    row->setText(5, MultiTradeLatin(FieldText(t.cParticipant)));
    for (int c = 0; c < 6; ++c)
        row->setTextAlignment(c, Qt::AlignCenter);
}

// Fills the order fields and returns true. A cancelled order of which nothing was filled is not
// shown, and the false result makes OnGetDetails skip the fully traded test.
bool CMultiTradeCxlModDlg::ShowOrder(const OrderTradeRecord& o) {
    if ((o.iOrderTradeStatus == kMultiTradeOrderCancelled ||
         o.iOrderTradeStatus == kMultiTradeSystemCancelled) &&
        o.lVolFilledToday <= 0)
        return false;
    const QByteArrayView symbol = FieldText(o.cSymbol);
    QByteArray expiry;
    gHandler.FormatHostDate(o.lExpiryDate, expiry);
    const QByteArrayView optionType = FieldText(o.cOptionType);
    // The order of these texts is that of m_pOrderFields. An order with status 5 shows 0
    // outstanding whatever its record still holds, because the rest will not trade; its existing
    // trades thus pass as those of a fully traded order.
    const QByteArray texts[8] = {
        FieldText(o.cInstrumentName).toByteArray(),
        symbol.toByteArray(),
        expiry,
        o.lStrikePrice > 0 ? PriceText(o.lStrikePrice, MultiTradeDecimals(symbol)) : QByteArray(),
        optionType == "XX" ? QByteArray() : optionType.toByteArray(),
        o.iBuySell == 1 ? QByteArray("BUY") : QByteArray("SELL"),
        MultiTradeNumber(o.lVolFilledToday),
        o.iOrderTradeStatus == kMultiTradeOrderCancelled ? QByteArray("0")
                                                         : MultiTradeNumber(o.lTotalVolRemaining)};
    for (int i = 0; i < 8; ++i)
        m_pOrderFields[i]->setText(QString::fromLatin1(texts[i]));
    return true;
}

// Reads the trades of the typed order into entries and rows while collecting reasons to refuse,
// then looks up the order itself, and finally either shows the first reason that applies or
// enables the button of the current mode. Every reason is decided from the local database; nothing
// is sent to the host here.
void CMultiTradeCxlModDlg::OnGetDetails() {
    // While requests wait for an invitation, another order must not be loaded: the entries and
    // their sent flags would no longer belong to the operation under way.
    if (m_PendingList.GetCount() > 0) {
        win::MessageBox(GetSafeHwnd(), QLatin1String(kMultiTradePendingGetDetails),
                        QLatin1String(COrderLauncher::kMessageCaption), win::MB_OK);
        return;
    }
    m_Entries.clear();
    m_Sent.clear();
    ClearOrderDetails();
    SetStatusText(QString());
    ClearTradeList();
    const QByteArray account = Text(kIdAccount);
    const QByteArray participant = Text(kIdParticipant);
    const QByteArray member = MultiTradeMember();
    const QByteArray typed = m_pOrderNumber->currentText().trimmed().toLatin1();
    if (typed.isEmpty()) {
        SetStatusText(QLatin1String(kMultiTradeNoOrderNumber));
        m_pCancelTrades->setEnabled(false);
        m_pModifyTrades->setEnabled(false);
        return;
    }
    const double orderNumber = typed.toDouble();
    bool found = false, match = false, linked = false, spread = false, giveUp = false, pro = false;
    // Starts below the order's first trade, with activity time and fill number 0, and GetGTOrder
    // then steps to the next greater key.
    OrderTradeIndexB key{orderNumber, LatestStatus::kTrade, {}, 0, 0};
    OrderTradeRecord r{};
    while (gLocalDB && gLocalDB->GetGTOrder(key, &r, kMarketCD) == 0) {
        // The key order runs on into other orders, so the first record that does not belong to
        // this one ends the walk.
        if (r.iLatestStatus != LatestStatus::kTrade || r.dOrderNumber != orderNumber) break;
        // The key is moved on before any continue; otherwise a skipped record would be fetched
        // again for ever.
        key.lActivityTime = r.lActivityTime;
        key.lFillNumber = r.lFillNumber;
        if (!MultiTradeIsTrade(r.iOrderTradeStatus)) continue;
        found = true;
        // One trade that fits is enough for the whole order. An empty criterion fits anything, so
        // with both fields blank every trade matches.
        if ((account.isEmpty() || account == FieldText(r.cAccountNumber)) &&
            (participant.isEmpty() || participant == FieldText(r.cParticipant)))
            match = true;
        // A trade of another member or of a spread rules out the order as a whole, so reading
        // stops there. Rows added before it are removed by refuse, which is told to clear the list
        // in these cases.
        if (TrimmedFieldText(r.cBrokerId) != member) {
            linked = true;
            break;
        }
        if (r.iTradeOrigin == LogCodes::kTradeOfSpread) {
            spread = true;
            break;
        }
        // Give-up and pro trades do not stop the reading: the rows remain visible as information
        // even though the order may be refused.
        if (r.iOrderTradeStatus == OrderKind::kGiveUpApproved) giveUp = true;
        if (r.iProClient != 1) pro = true;
        AddEntry(r);
    }
    // One flag per entry at the same index, all unsent. OnCancelTrades uses them to avoid
    // cancelling a trade twice.
    m_Sent.assign(m_Entries.size(), false);

    OrderTradeRecord order{};
    const bool orderFound =
        gLocalDB && gLocalDB->GetOrderInfo(CurrentOrderKey(orderNumber), &order, kMarketCD) == 0;
    bool fullyTraded = true;
    // The test reads the text ShowOrder has just put into the field, so an order counted there as
    // 0 outstanding is fully traded here too.
    if (orderFound && ShowOrder(order)) fullyTraded = m_pOrderFields[7]->text() == u"0";

    // Shows the reason and closes the new client fields. The list is cleared for orders that are
    // out of reach here and kept where the trades may still be looked at.
    const auto refuse = [this](const char* text, bool clearList) {
        if (clearList) ClearTradeList();
        SetStatusText(QLatin1String(text));
        ClearNewClient();
        EnableNewClient(false);
    };
    // The first reason that applies wins. An order that fits no criterion and also belongs to a
    // linked member therefore reports the mismatch.
    if (!found) {
        SetStatusText(QLatin1String(kMultiTradeNoTrade));
    } else if (!match) {
        ClearOrderDetails();
        refuse(kMultiTradeNoMatch, true);
    } else if (linked) {
        refuse(kMultiTradeLinkedMember, true);
    } else if (spread) {
        refuse(kMultiTradeSpread, true);
    } else if (!orderFound) {
        refuse(kMultiTradeNoOrder, true);
    } else if (!fullyTraded) {
        refuse(kMultiTradeNotFullyTraded, false);
    } else if (giveUp) {
        refuse(kMultiTradeGiveUp, false);
    } else if (pro && m_nMode == kModeModification) {
        // Pro trades can be cancelled but not modified, so the mode is part of this condition.
        refuse(kMultiTradePro, false);
    } else {
        SetStatusText(QString());
        if (m_nMode == kModeCancellation) {
            m_pCancelTrades->setEnabled(true);
        } else {
            m_pModifyTrades->setEnabled(true);
            EnableNewClient(true);
            // Proposes the client of the first trade. Other trades may have a different one, so
            // accepting the proposal unchanged can still be a real modification for them.
            if (QTreeWidgetItem* first = m_pTrades->topLevelItem(0)) {
                m_pNewAccount->setText(first->text(4));
                m_pNewParticipant->setText(first->text(5));
            }
            m_pNewAccount->setFocus();
            m_pNewAccount->selectAll();
        }
    }
}

// --- modes and closing ---

bool CMultiTradeCxlModDlg::ModeRefused(bool cancellationClicked) {
    // Returns true when the mode may not change because requests are still queued. The check of
    // the other button at the end does not emit clicked, so it does not lead back in here.
    if (m_PendingList.GetCount() == 0) return false;
    win::MessageBox(
        GetSafeHwnd(),
        cancellationClicked
            ? QStringLiteral("There are some trades still to be sent to the host for modification.")
            : QStringLiteral("There are some trades still to be sent to the host for "
                             "cancellation."),
        QLatin1String(COrderLauncher::kMessageCaption), win::MB_OK);
    (cancellationClicked ? m_pModification : m_pCancellation)->setChecked(true);
    return true;
}

void CMultiTradeCxlModDlg::OnCancellationMode() {
    SwitchMode(kModeCancellation);
}

void CMultiTradeCxlModDlg::OnModificationMode() {
    SwitchMode(kModeModification);
}

// The refusal comes first, before anything is cleared. After a switch the shown order is gone and
// both buttons are off, because the reasons to refuse depend on the mode. The order number stays,
// so Get Details can be pressed again right away.
void CMultiTradeCxlModDlg::SwitchMode(int mode) {
    if (ModeRefused(mode == kModeCancellation)) return;
    ClearNewClient();
    EnableNewClient(false);
    ClearOrderDetails();
    ClearTradeList();
    SetStatusText(QString());
    m_pCancelTrades->setEnabled(false);
    m_pModifyTrades->setEnabled(false);
    m_nMode = mode;
}

// Exit, Escape and the window's close button all come through here in Qt, so the question about
// waiting requests cannot be bypassed. Answering No returns without closing.
void CMultiTradeCxlModDlg::reject() {
    if (m_PendingList.GetCount() > 0) {
        const QString text =
            QStringLiteral("There are some trades still to be sent to the host for %1.\nDo you "
                           "still wish to abort the operation?")
                .arg(m_nMode == kModeCancellation ? QStringLiteral("cancellation")
                                                  : QStringLiteral("modification"));
        if (!MultiTradeAsk(*this, text)) return;
    }
    // Drops the requests still waiting; those already posted to the host are not taken back.
    m_PendingList.DeleteList();
    QDialog::reject();
}

// --- sending ---

int CMultiTradeCxlModDlg::SendEntry(const TradeChangeEntry& entry, bool modification) {
    // A queued request counts as sent just like a posted one: it sits in m_PendingList and
    // OnInvitation passes it on later. Only Failed gives 0, and the caller then keeps the trade
    // for another attempt.
    switch (CTradeRequest::SendChangeRequest(entry, modification, m_PendingList)) {
    case CTradeRequest::Sent::Queued:
    case CTradeRequest::Sent::Posted:
        return 1;
    case CTradeRequest::Sent::Failed:
        break;
    }
    return 0;
}

int CMultiTradeCxlModDlg::SendTradeCancellation(TradeChangeEntry entry) {
    return SendEntry(entry, false);
}

int CMultiTradeCxlModDlg::SendTradeModification(TradeChangeEntry entry) {
    return SendEntry(entry, true);
}

// Sends waiting requests when the host invites more. As long as the list is not empty, Get Details
// and a change of mode are refused, and closing the dialog asks first.
win::LRESULT CMultiTradeCxlModDlg::OnInvitation() {
    return gHandler.SendPendingMessages(&m_PendingList, kMarketCD);
}

// Ends a round of sending for both modes. The total is the number of entries, including those sent
// earlier or skipped: with five trades and two failures it reads 2 of 5. The callers disabled the
// button, and it comes back only when something is left to send.
void CMultiTradeCxlModDlg::ReportSent(int notSent, const char* doneText, QPushButton* button) {
    if (notSent == 0) {
        SetStatusText(QLatin1String(doneText));
    } else {
        // What could not go is said, and the button stays to send those trades again.
        SetStatusText(QStringLiteral("%1 of %2 trades could not be sent to host; try again")
                          .arg(notSent)
                          .arg(m_Entries.size()));
        button->setEnabled(true);
    }
    EnableSelectionControls(true);
}

// Cancels the listed trades one request at a time after a single question. Trades are marked in
// m_Sent as they go, so another click after a failure continues with the remainder.
void CMultiTradeCxlModDlg::OnCancelTrades() {
    if (m_pTrades->topLevelItemCount() == 0) {
        m_pOrderNumber->setFocus();
        SetStatusText(QLatin1String(kMultiTradeNoneToCancel));
        return;
    }
    EnableSelectionControls(false);
    if (!MultiTradeAsk(*this, QLatin1String(kMultiTradeAskCancel))) {
        EnableSelectionControls(true);
        return;
    }
    // Off before the first request, so that a second click cannot start another round; ReportSent
    // turns it on again if a trade failed.
    m_pCancelTrades->setEnabled(false);
    int notSent = 0;
    // Makes sure there is a flag for each entry; flags already set are kept by resize. If the
    // second of three trades fails, the flags are true, false, true, and the next click sends the
    // second alone.
    m_Sent.resize(m_Entries.size(), false);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Sent[i]) continue; // sent by an earlier click
        if (SendTradeCancellation(m_Entries[i]))
            m_Sent[i] = true;
        else
            ++notSent;
    }
    ReportSent(notSent, kMultiTradeSentCancel, m_pCancelTrades);
    m_pCancellation->setFocus();
}

// Lets CTradeRequest judge the account, shows its error text on failure and takes the user back to
// the field. Returns 1 when the account is acceptable, 0 otherwise.
int CMultiTradeCxlModDlg::ValidateNewAccount(const QByteArray& account) {
    CTradeRequest check;
    if (check.CheckNewAccount(account)) return 1;
    QString text;
    int code = 0;
    check.GetError(text, code);
    SetStatusText(text);
    m_pNewAccount->setFocus();
    return 0;
}

// The participant's counterpart. OnModifyTrades calls it only after the account passed, so its
// message cannot overwrite that of the account.
int CMultiTradeCxlModDlg::ValidateNewParticipant(const QByteArray& participant) {
    CTradeRequest check;
    if (check.CheckNewParticipant(participant)) return 1;
    QString text;
    int code = 0;
    check.GetError(text, code);
    SetStatusText(text);
    m_pNewParticipant->setFocus();
    return 0;
}

int CMultiTradeCxlModDlg::EntryHasClient(const QByteArray& account, const QByteArray& participant,
                                         const TradeChangeEntry& entry) {
    // The side helpers take a non-const entry because ApplyNewClient writes through them. Here the
    // texts are only read, so the cast changes nothing. The buy field sizes are used for both
    // sides, which requires the sell fields to have the same sizes.
    auto& e = const_cast<TradeChangeEntry&>(entry);
    return FieldText(MultiTradeAccount(e), sizeof e.buyAccount) == account &&
                   FieldText(MultiTradeParticipant(e), sizeof e.buyParticipant) == participant
               ? 1
               : 0;
}

int CMultiTradeCxlModDlg::IsTradeInfoUnchanged(const QByteArray& account,
                                               const QByteArray& participant) const {
    // True only if the modification would change no trade. all_of is also true for an empty
    // vector, but OnModifyTrades has returned by then if no trade is listed.
    return std::all_of(m_Entries.begin(), m_Entries.end(),
                       [&](const TradeChangeEntry& e) {
                           return EntryHasClient(account, participant, e) == 1;
                       })
               ? 1
               : 0;
}

int CMultiTradeCxlModDlg::AnyEntryHasClient(const QByteArray& account,
                                            const QByteArray& participant) const {
    // Asked after IsTradeInfoUnchanged was false, so a true result means that some trades, but not
    // all, already have the new client.
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [&](const TradeChangeEntry& e) {
                           return EntryHasClient(account, participant, e) == 1;
                       })
               ? 1
               : 0;
}

// Overwrites the client on the entry's own side. The fields are zeroed first so that a shorter
// account leaves no tail of the old one, and one byte less than the field is copied so that a
// closing NUL remains.
void CMultiTradeCxlModDlg::ApplyNewClient(const QByteArray& account, const QByteArray& participant,
                                          TradeChangeEntry& entry) {
    char* a = MultiTradeAccount(entry);
    char* p = MultiTradeParticipant(entry);
    std::memset(a, 0, sizeof entry.buyAccount);
    std::memset(p, 0, sizeof entry.buyParticipant);
    std::memcpy(a, account.constData(),
                std::min<size_t>(account.size(), sizeof entry.buyAccount - 1));
    std::memcpy(p, participant.constData(),
                std::min<size_t>(participant.size(), sizeof entry.buyParticipant - 1));
}

// Checks the new client, asks once, and sends a request for each trade that does not have this
// client yet. The checks go from cheap to intrusive: list, validity, real change, question, and
// only then the client master, which may ask a question of its own.
void CMultiTradeCxlModDlg::OnModifyTrades() {
    const QByteArray account = Text(kIdNewAccount);
    const QByteArray participant = Text(kIdNewParticipant);
    SetStatusText(QString());
    if (m_pTrades->topLevelItemCount() == 0) {
        SetStatusText(QLatin1String(kMultiTradeNoneToModify));
        return;
    }
    if (!ValidateNewAccount(account) || !ValidateNewParticipant(participant)) return;
    // With nothing to change there would be no request to send, and ReportSent would announce a
    // success that never happened.
    if (IsTradeInfoUnchanged(account, participant)) {
        SetStatusText(StringTable::LoadString(IDS_TRADE_UNCHANGED));
        m_pNewAccount->setFocus();
        return;
    }
    QString question;
    // Tells the user beforehand that trades already under this client will be left out.
    if (AnyEntryHasClient(account, participant))
        question = QStringLiteral("Order has multiple trades with different client codes/ CP "
                                  "codes including ") +
                   MultiTradeLatin(account) + u'/' + MultiTradeLatin(participant) +
                   QStringLiteral(".\nThe change will be effective for remaining trades.\n\n");
    question += QLatin1String(kMultiTradeAskModify);
    EnableSelectionControls(false);
    if (!MultiTradeAsk(*this, question)) {
        EnableSelectionControls(true);
        return;
    }
    // Comes after the Yes, so a declined modification does not bother the user with adding a
    // client.
    CheckClientMaster(account);
    m_pModifyTrades->setEnabled(false);
    int notSent = 0;
    for (TradeChangeEntry& entry : m_Entries) {
        // Also does the work m_Sent does for cancellations: a trade whose request went has the new
        // client in its entry and is skipped next time. For trades under A, B and A with A as the
        // new account and an equal participant, only the second is sent.
        if (EntryHasClient(account, participant, entry)) continue;
        // The entry takes the new client once its request went, so that a trade that could not
        // be sent is sent by the next click.
        TradeChangeEntry changed = entry;
        ApplyNewClient(account, participant, changed);
        if (SendTradeModification(changed))
            entry = changed;
        else
            ++notSent;
    }
    ReportSent(notSent, kMultiTradeSentModify, m_pModifyTrades);
    m_pModification->setFocus();
}

// Registers how this dialog is made under its command, so that the shell can open it without
// knowing the class. It has to run before the command is first used.
void InstallMultiTradeCxlModDlg() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::MultiTradeCxlMod,
                             CommandDialogs::DialogMaker<CMultiTradeCxlModDlg>());
}
