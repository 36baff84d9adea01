/*
 * Runs a dialog that collects filter criteria for stored messages. Opening it fills the lists from
 * the local store and the string table, proposes the stored period and sets which fields take
 * input for the chosen message code. Save checks the fields and appends them as one criterion,
 * Next resets them for another, and View accepts the dialog, first adding the current fields
 * unless they were just saved. Rejecting it empties the list. The oldest and newest stored times,
 * read on opening and on Next, limit the period that can be entered.
 */
#include "messages/OfflineMsgFilterDlg.h"

#include "controls/GEdit.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/MainFrameAccess.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char* kOfflineMsgFilterDlgCaption = "ZOVA-CDS";
constexpr const char* kTitle = "Message Offline Filter";
constexpr const char* kAll = "ALL";
constexpr const char* kAccountPlaceholder = "ACCOUNT";
constexpr const char* kCdMarket = "CD";
constexpr const char* kSaved = "Filter Saved";
constexpr const char* kImproperEntry = "Improper Entry";
constexpr const char* kInvalidDate = "\t\tInvalid date\t\t\t";
constexpr const char* kInvalidTime = "\t\tInvalid time\t\t\t";
constexpr const char* kInvalidExpiry = "\t\tInvalid Expiry date\t\t";
constexpr const char* kInvalidSymbol = "\t\tInvalid Symbol\t\t\t";
constexpr const char* kStartAfterEnd = "  Start Date Greater Than End Date ";
constexpr const char* kMessagesStart = "Messages start at ";
constexpr const char* kMessagesEnd = "Messages end at ";
constexpr const char* kLastTimeError = "Error in Reading Last Mesage Time ";
constexpr const char* kFirstTimeError = "Error in Reading First Mesage Time ";
constexpr int kExpiryTimeOfDay = 52200; // an expiry is at 14:30
constexpr int kNoMessage = 1;           // the store holds no message

// The fixed categories of the message codes of a market: the first string id and the count.
struct Categories {
    uint16_t first;
    int count;
};
// The second entry is for the CD market, the first for any other; FillMessageCodes picks by that
// index. A count must match the run of consecutive string ids behind its first id.
constexpr Categories kFixedCategories[2] = {{IDS_CM_CATEGORY_FIRST, 8},
                                            {IDS_OFFLINE_CD_CATEGORY_FIRST, 10}};
constexpr int kCommonCategories = 3; // "MWL", "MAR", "TMD"
// The codes of the stored messages whose categories the list offers too.
constexpr int16_t kOfflineMsgFilterDlgCategoryCodes[] = {6501, 5295, 6502};

// Text limits of the fields.
constexpr int kTerminalIdLimit = 5, kDateLimit = 11, kTimeLimit = 8, kAccountLimit = 10,
              kMachineLimit = 10, kParticipantLimit = 12, kExpiryLimit = 12;

bool IsOneOf(const QString& text, std::initializer_list<const char*> any) {
    for (const char* candidate : any)
        if (text == QLatin1String(candidate)) return true;
    return false;
}

QString HostDateText(int32_t time) {
    QByteArray text;
    gHandler.FormatHostDate(time, text);
    return QString::fromLatin1(text);
}

QString HostTimeText(int32_t time) {
    QByteArray text;
    gHandler.FormatHostTime(time, text);
    return QString::fromLatin1(text);
}

} // namespace

// Only creates the controls. OnInitDialog fills them and sets the market to CD, replacing the
// value taken here.
COfflineMsgFilterDlg::COfflineMsgFilterDlg(QWidget* parent)
    : CContractSelDlg(kIdTemplate, parent), m_nMarket(int16_t(gApp.m_nCurrentMarket)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    BuildTemplate();
}

// Each control is named after its id, and Field() looks it up by id later. The connections
// therefore come last, when the line edits they ask for exist.
void COfflineMsgFilterDlg::BuildTemplate() {
    const auto named = [](auto* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    const auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text)); };

    m_pMarket = named(new QComboBox(this), IdMarket);
    m_pMessageCode = named(new QComboBox(this), IdMessageCode);
    // The market type and the terminal id are kept out of sight: they take no input here.
    auto* marketType = named(new QComboBox(this), ContractCtl::MarketType);
    marketType->hide();
    auto* terminalId = named(new QLineEdit(this), IdTerminalId);
    terminalId->hide();
    auto* top = new QHBoxLayout;
    top->addWidget(label("Market"));
    top->addWidget(m_pMarket);
    top->addSpacing(16);
    top->addWidget(label("Message Code"));
    top->addWidget(m_pMessageCode);
    top->addStretch(1);

    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    auto* fields = new QGridLayout(contract);
    const auto addContract = [&](int column, const char* text, QWidget* w) {
        fields->addWidget(label(text), 0, column);
        fields->addWidget(w, 1, column);
    };
    addContract(0, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    addContract(1, "Symbol", &SymbolEdit());
    addContract(2, "Series", named(new QLineEdit(contract), ContractCtl::Series));
    addContract(3, "Expiry Date", &ExpiryEdit());
    addContract(4, "Strike Price", named(new QLineEdit(contract), ContractCtl::Strike));
    addContract(5, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));

    auto* details = new QGroupBox(QStringLiteral("Details"), this);
    auto* detail = new QGridLayout(details);
    m_pProCli = named(new QComboBox(details), IdProCli);
    m_pAccount = named(new QComboBox(details), IdAccount);
    m_pAccount->setEditable(true);
    // Without this, pressing Return in the editable box would add the typed text to the account
    // list.
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    m_pTradeStatus = named(new QComboBox(details), IdTradeStatus);
    const std::pair<const char*, QWidget*> detailFields[] = {
        {"Machine No.", named(new QLineEdit(details), IdMachine)},
        {"Pro/Cli", m_pProCli},
        {"Account", m_pAccount},
        {"Participant Id", named(new QLineEdit(details), IdParticipant)},
        {"Trade Status", m_pTradeStatus}};
    int column = 0;
    for (const auto& [text, w] : detailFields) {
        detail->addWidget(label(text), 0, column);
        detail->addWidget(w, 1, column++);
    }

    auto* period = new QGroupBox(QStringLiteral("Period"), this);
    auto* times = new QGridLayout(period);
    const std::pair<const char*, int> periodFields[] = {{"Start Date", IdStartDate},
                                                        {"Start Time", IdStartTime},
                                                        {"End Date", IdEndDate},
                                                        {"End Time", IdEndTime}};
    column = 0;
    for (const auto& [text, id] : periodFields) {
        times->addWidget(label(text), 0, column);
        times->addWidget(named(new QLineEdit(period), id), 1, column++);
    }

    m_pStatus = named(new QLabel(this), IdStatus);
    m_pStatus->setAlignment(Qt::AlignCenter);
    // Keeps room for one line of text, so the layout does not shift when the first status appears.
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* view = named(new QPushButton(QStringLiteral("&View"), this), IdView);
    view->setDefault(true);
    m_pSave = named(new QPushButton(QStringLiteral("&Save"), this), IdSave);
    m_pNext = named(new QPushButton(QStringLiteral("&Next"), this), IdNext);
    m_pNext->setEnabled(false);
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), IdCancel);
    for (QPushButton* b : {view, m_pSave, m_pNext, cancel}) {
        // Buttons in a dialog are auto-default unless told otherwise, and one with the focus would
        // then take Return from View.
        if (b != view) b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(contract);
    layout->addWidget(details);
    layout->addWidget(period);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);

    connect(view, &QPushButton::clicked, this, [this] { OnView(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The activated signal comes from a user's choice, not from setCurrentIndex. Filling or
    // resetting the lists in code thus runs none of these handlers, and OnInitDialog and OnNext
    // have to apply the field rules themselves.
    connect(m_pMarket, &QComboBox::activated, this, [this] { OnSelChangeMarket(); });
    connect(m_pMessageCode, &QComboBox::activated, this, [this] { OnSelChangeMessageCode(); });
    connect(m_pProCli, &QComboBox::activated, this, [this] { OnSelChangeProCli(); });
    for (int id : {int(IdStartDate), int(IdEndDate)})
        connect(Field(id), &QLineEdit::textEdited, this, [this] { OnUpdateDateField(); });
    for (int id : {int(IdStartTime), int(IdEndTime)}) {
        QLineEdit* time = Field(id);
        // textEdited is not emitted by setText, so writing the corrected text back does not call
        // this again.
        connect(time, &QLineEdit::textEdited, this, [time](const QString& text) {
            const QString kept = TypedTime(text);
            if (kept != text) time->setText(kept);
        });
    }
    for (QLineEdit* edit :
         {Field(IdMachine), m_pAccount->lineEdit(), Field(IdTerminalId), Field(IdParticipant)})
        edit->installEventFilter(this);
}

// Null when the id is unknown or belongs to another kind of control. Callers use the result
// unchecked, so pass only ids of line edits made in BuildTemplate.
QLineEdit* COfflineMsgFilterDlg::Field(int id) const {
    return qobject_cast<QLineEdit*>(win::GetDlgItem(this, id));
}

QString COfflineMsgFilterDlg::StatusText() const {
    return m_pStatus->text();
}

void COfflineMsgFilterDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// Rebuilds the whole text from its digits: colons are dropped and put back before the third and
// fifth digit, and a digit that cannot stand in its place is skipped. 143005 becomes 14:30:05,
// while 2530 becomes 23:0, as no hour starts with 25. A colon is added only together with the
// digit after it, so backspacing from 14:3 leaves 14 and the user is not stuck at the colon.
QString COfflineMsgFilterDlg::TypedTime(const QString& text) {
    QString kept;
    int digits = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || digits == 6) continue;
        const char d = char(c.unicode());
        // The tens of the hour, of the hour after a '2', of the minutes and of the seconds.
        if ((digits == 0 && d > '2') || (digits == 1 && kept[0] == QLatin1Char('2') && d > '3') ||
            ((digits == 2 || digits == 4) && d > '5'))
            continue;
        if (digits == 2 || digits == 4) kept += QLatin1Char(':');
        kept += c;
        ++digits;
    }
    return kept;
}

// Watches key presses in the machine, account, terminal id and participant edits. Returning true
// swallows the key, returning false lets the edit handle it.
bool COfflineMsgFilterDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return CContractSelDlg::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab has to be handled before the character test below: its text is a control character and
    // would be refused as an improper entry.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty()) return false; // arrows, Home, End and the like
    const QChar c = text.front();
    // Backspace, Return and Enter carry control characters as their text, so they are let through
    // by key code. A blank is refused.
    const bool allowed = c == QLatin1Char('.') || key->key() == Qt::Key_Backspace ||
                         key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                         (c.isPrint() && !c.isSpace());
    if (allowed) return false;
    win::MessageBox(0, QString::fromLatin1(kImproperEntry),
                    QString::fromLatin1(kOfflineMsgFilterDlgCaption), win::MB_OK);
    win::MessageBeep(win::MB_BEEP_DEFAULT);
    return true;
}

// Puts the dialog in its starting state. The order matters: the stored categories and m_nMarket
// must be set before FillMessageCodes, and m_nMarket before ReadStoredPeriod, because those
// methods read them.
void COfflineMsgFilterDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    m_pAccount->clear();
    m_pAccount->addItem(QString::fromLatin1(kAccountPlaceholder));
    std::vector<ClientRecord> clients;
    // Without a local store the list holds just the placeholder, and an account can still be
    // typed.
    if (gLocalDB) gLocalDB->ReadAllClientInfo(clients);
    for (const ClientRecord& client : clients)
        m_pAccount->addItem(FieldString(client.accountNumber));
    m_pAccount->lineEdit()->setMaxLength(kAccountLimit);

    m_Criteria.clear();
    // Read once for both markets, so that FillMessageCodes can rebuild its list on a change of
    // market without going back to the store.
    for (int market = 0; market < 2; ++market)
        for (int16_t code : kOfflineMsgFilterDlgCategoryCodes)
            if (gLocalDB)
                gLocalDB->ReadMessagesByRef(m_Categories[market], code, int16_t(market),
                                            m_FoundCategories[market]);

    m_pMarket->clear();
    // The shown name is more than a label. It is compared with "CD" to choose the field rules and
    // is copied into the criterion, where the match accepts only "CD". The market's number travels
    // as item data for OnSelChangeMarket.
    m_pMarket->addItem(CAppData::GetMarketName(kMarketCD), kMarketCD);
    m_pMarket->setCurrentIndex(0);
    m_nMarket = kMarketCD;

    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    FillInstrumentCombo(ContractFill::All | ContractFill::Futures | ContractFill::Options);
    FillOptionTypeCombo(ContractFill::All);
    EnableContractFields();

    FillMessageCodes();
    m_pProCli->clear();
    for (uint16_t id : {IDS_PROCLI_ALL, IDS_PROCLI_PRO, IDS_PROCLI_CLI})
        m_pProCli->addItem(StringTable::LoadString(id));
    m_pTradeStatus->clear();
    for (int i = 0; i < 3; ++i)
        m_pTradeStatus->addItem(StringTable::LoadString(uint16_t(IDS_TRADE_STATUS_ALL + i)));
    m_pProCli->setCurrentIndex(0);
    m_pTradeStatus->setCurrentIndex(0);

    ReadStoredPeriod();
    SetContractFieldLimits();
    const std::pair<int, int> limits[] = {
        {IdTerminalId, kTerminalIdLimit},  {IdStartDate, kDateLimit}, {IdStartTime, kTimeLimit},
        {IdEndDate, kDateLimit},           {IdEndTime, kTimeLimit},   {IdMachine, kMachineLimit},
        {IdParticipant, kParticipantLimit}};
    // setMaxLength cuts text that is already in an edit, so the dates and times proposed by
    // ReadStoredPeriod must fit these limits.
    for (const auto& [id, limit] : limits)
        Field(id)->setMaxLength(limit);
    ExpiryEdit().SetLimitText(kExpiryLimit);

    m_pMarket->setFocus();
    // Centred over the main window: the dialog has no parent to be placed by.
    if (const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr) {
        adjustSize();
        QRect place = rect();
        place.moveCenter(main->geometry().center());
        move(place.topLeft());
    }
    // The machine number and the pro/cli mark filter the capital market only.
    const bool capitalMarket = m_pMarket->currentText() != QLatin1String(kCdMarket);
    Field(IdMachine)->setEnabled(capitalMarket);
    m_pProCli->setEnabled(capitalMarket);
    m_pAccount->setCurrentText(QString());
    m_pAccount->setEnabled(false);
    m_bSaved = false;
    m_pSave->setEnabled(true);
    m_pNext->setEnabled(false);
    SetStatus(QString());
    // Has the last word on the contract, account, participant and trade status fields, so it must
    // follow the enabling done above.
    ApplyMessageCodeRules();
}

// Builds the list in a fixed order: "ALL", the market's own categories, the common ones, then
// those found in stored messages. Empty texts and repeats are skipped, so a found category that is
// also a fixed one appears once. For CD that is at most 1 + 10 + 3 = 14 entries before the found
// ones. The choice goes back to "ALL", so callers must apply the message code rules afterwards.
void COfflineMsgFilterDlg::FillMessageCodes() {
    m_pMessageCode->clear();
    QStringList codes{QString::fromLatin1(kAll)};
    const Categories fixed = kFixedCategories[m_nMarket == kMarketCD ? 1 : 0];
    for (int i = 0; i < fixed.count; ++i)
        codes << StringTable::LoadString(uint16_t(fixed.first + i));
    for (int i = 0; i < kCommonCategories; ++i)
        codes << StringTable::LoadString(uint16_t(IDS_OFFLINE_CATEGORY_MWL + i));
    codes << m_FoundCategories[m_nMarket == kMarketCD ? 1 : 0];
    for (const QString& code : codes)
        if (!code.isEmpty() && m_pMessageCode->findText(code, Qt::MatchExactly) < 0)
            m_pMessageCode->addItem(code);
    m_pMessageCode->setCurrentIndex(0);
}

// Proposes the whole stored period and remembers its ends for ReadPeriodTime. A bound left at 0
// means unknown. An empty store leaves the fields blank without a word, while any other failure is
// reported and the other end is still read.
void COfflineMsgFilterDlg::ReadStoredPeriod() {
    m_nOldest = m_nNewest = 0;
    for (QLineEdit* edit :
         {Field(IdStartDate), Field(IdStartTime), Field(IdEndDate), Field(IdEndTime)})
        edit->clear();
    if (!gLocalDB) return;
    int32_t time = 0;
    int16_t r = gLocalDB->GetLastMessageTime(&time, m_nMarket);
    if (r == 0) {
        m_nNewest = time;
        // The margin is the same one that ReadPeriodTime allows above the newest message, so the
        // proposed end is the latest time it accepts.
        Field(IdEndDate)->setText(HostDateText(time + kPeriodMargin));
        Field(IdEndTime)->setText(HostTimeText(time + kPeriodMargin));
    } else if (r != kNoMessage) {
        win::MessageBox(0, QString::fromLatin1(kLastTimeError),
                        QString::fromLatin1(kOfflineMsgFilterDlgCaption), win::MB_OK);
    }
    r = gLocalDB->GetFirstMessageTime(&time, m_nMarket);
    if (r == 0) {
        m_nOldest = time;
        Field(IdStartDate)->setText(HostDateText(time));
        Field(IdStartTime)->setText(HostTimeText(time));
    } else if (r != kNoMessage) {
        win::MessageBox(0, QString::fromLatin1(kFirstTimeError),
                        QString::fromLatin1(kOfflineMsgFilterDlgCaption), win::MB_OK);
    }
}

// Sets which fields take input for the chosen message code. It has to run after each change of the
// code made in the program as well as by the user.
void COfflineMsgFilterDlg::ApplyMessageCodeRules() {
    const QString code = m_pMessageCode->currentText();
    const auto enable = [](QWidget* w, bool on, bool emptyWhenOff) {
        // AddCriterion reads the account and participant whether they are enabled or not, so old
        // text must be removed here or it would slip into the criterion unseen. The trade status
        // keeps its choice, which does no harm: the match looks at it only for "TRD" and "PRT".
        if (!on && emptyWhenOff) {
            if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->clear();
            if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentText(QString());
        }
        w->setEnabled(on);
    };
    enable(m_pAccount, code == QLatin1String("CLI"), true);
    enable(Field(IdParticipant), IsOneOf(code, {"ORD", "TRD", "SPR", "PRT"}), true);
    enable(m_pTradeStatus, IsOneOf(code, {"PRT", "TRD"}), false);
    // For these codes the match compares the category alone, so contract fields would have no
    // effect. For the others the instrument type decides which of them apply.
    const bool noContract = IsOneOf(code, {"SYS", "OTH", "MWL", "MAR"});
    const ContractSel::FieldStates on =
        noContract ? ContractSel::FieldStates{} : ContractSel::EnabledFields(GetInstrumentType());
    Combo(ContractCtl::Instrument)->setEnabled(!noContract);
    SymbolEdit().setEnabled(on.symbol);
    Edit(ContractCtl::Series)->setEnabled(on.series);
    ExpiryEdit().setEnabled(on.expiry);
    Edit(ContractCtl::Strike)->setEnabled(on.strike);
    Combo(ContractCtl::OptionType)->setEnabled(on.optionType);
}

void COfflineMsgFilterDlg::OnSelChangeMessageCode() {
    ApplyMessageCodeRules();
}

void COfflineMsgFilterDlg::OnSelChangeMarket() {
    // Must come first: FillMessageCodes below chooses its categories by m_nMarket.
    m_nMarket = int16_t(m_pMarket->currentData().toInt());
    if (m_pMarket->currentText() != QLatin1String(kCdMarket)) return;
    Combo(ContractCtl::MarketType)->setEnabled(true);
    OnSelChangeMarketType(); // futures only
    FillMessageCodes();
    Field(IdMachine)->setEnabled(false);
    m_pProCli->setEnabled(false);
    m_pAccount->setCurrentText(QString());
    m_pAccount->setEnabled(false);
    // Needed after the refill, which has put the message code back to "ALL".
    ApplyMessageCodeRules();
}

// Keeps the account in step with the choice. Pro fixes it to the member id, Cli opens it with the
// placeholder, which AddCriterion takes as no account, and any other choice empties and locks it.
void COfflineMsgFilterDlg::OnSelChangeProCli() {
    const QString choice = m_pProCli->currentText();
    if (choice == StringTable::LoadString(IDS_PROCLI_PRO)) {
        m_pAccount->setCurrentText(FieldString(gApp.m_Sessions[0].m_szMemberId));
        m_pAccount->setEnabled(false);
    } else if (choice == StringTable::LoadString(IDS_PROCLI_CLI)) {
        m_pAccount->setCurrentText(QString::fromLatin1(kAccountPlaceholder));
        m_pAccount->setEnabled(true);
    } else {
        m_pAccount->setCurrentText(QString());
        m_pAccount->setEnabled(false);
    }
}

// Reports a wrong entry in the status line rather than in a message box, so the user can correct
// the field at once. It does not stop anything itself: the caller must return false after it.
void COfflineMsgFilterDlg::Refuse(const QString& text, QWidget* focus) {
    SetStatus(text);
    win::MessageBeep(win::MB_BEEP_DEFAULT);
    if (focus) focus->setFocus();
}

// Checks one date and time pair and turns it into host time. The validated forms are written back
// to the fields, even if a later check fails. On failure the user has been told already, and out
// is left untouched.
bool COfflineMsgFilterDlg::ReadPeriodTime(QLineEdit* date, QLineEdit* time, int32_t& out) {
    QByteArray day, clock;
    if (!gHandler.ValidateDateText(date->text().trimmed().toLatin1().constData(), day, true)) {
        Refuse(QString::fromLatin1(kInvalidDate), date);
        return false;
    }
    date->setText(QString::fromLatin1(day));
    if (!gHandler.ValidateTimeText(time->text().trimmed().toLatin1().constData(), clock)) {
        Refuse(QString::fromLatin1(kInvalidTime), time);
        return false;
    }
    time->setText(QString::fromLatin1(clock));
    const qint64 host =
        gHandler.DateTimeToHostTime(nullptr, day.constData(), nullptr, clock.constData());
    // The sums are made in 64 bits so that a margin cannot overflow the 32-bit host time. With no
    // oldest time known the limit is 0, which still refuses a negative result.
    const qint64 lower = m_nOldest ? qint64(m_nOldest) - kPeriodMargin : 0;
    if (host < lower) {
        Refuse(QString::fromLatin1(kMessagesStart) + HostDateText(m_nOldest) + QLatin1Char(' ') +
                   HostTimeText(m_nOldest),
               date);
        return false;
    }
    // An unknown newest time sets no upper limit. The text names the limit with its margin,
    // whereas the one for the start names the oldest message itself.
    if (m_nNewest && host > qint64(m_nNewest) + kPeriodMargin) {
        const int32_t upper = m_nNewest + kPeriodMargin;
        Refuse(QString::fromLatin1(kMessagesEnd) + HostDateText(upper) + QLatin1Char(' ') +
                   HostTimeText(upper),
               date);
        return false;
    }
    out = int32_t(host);
    return true;
}

// Reads and checks the fields and appends one criterion. Nothing is appended until every check has
// passed, so a refusal leaves m_Criteria as it was and the user can correct the field and try
// again.
bool COfflineMsgFilterDlg::AddCriterion() {
    QLineEdit* startDate = Field(IdStartDate);
    int32_t start = 0, end = 0;
    // An empty start date skips its time as well and leaves start at 0, which the match takes as
    // no lower bound. The end has no such way out and always goes through the checks.
    if (!startDate->text().trimmed().isEmpty() &&
        !ReadPeriodTime(startDate, Field(IdStartTime), start))
        return false;
    if (!ReadPeriodTime(Field(IdEndDate), Field(IdEndTime), end)) return false;

    int32_t expiry = 0;
    const QByteArray expiryText = ExpiryEdit().text().trimmed().toLatin1();
    if (!expiryText.isEmpty()) {
        QByteArray day;
        if (!gHandler.ValidateDateText(expiryText.constData(), day, true)) {
            Refuse(QString::fromLatin1(kInvalidExpiry), &ExpiryEdit());
            return false;
        }
        // 52200 seconds are 14 hours and 30 minutes (50400 + 1800). The match compares expiries
        // for equality, so a date without this time of day would find nothing.
        expiry = int32_t(gHandler.DateTimeToHostTime(nullptr, day.constData(), nullptr, nullptr) +
                         kExpiryTimeOfDay);
    }
    // Equal times pass: both bounds are inclusive, so such a period covers a single second.
    if (end < start) {
        Refuse(QString::fromLatin1(kStartAfterEnd), startDate);
        return false;
    }

    // Zeroed first, because zero has a meaning for the match: expiry and strike 0 accept any
    // value, and trade status 0 accepts all forms.
    OfflineMsgCriterion c{};
    SetFieldString(c.market, m_pMarket->currentText());
    SetFieldString(c.instrument, Combo(ContractCtl::Instrument)->currentText().trimmed());
    c.start = start;
    c.end = end;
    SetFieldString(c.code, m_pMessageCode->currentText().trimmed());
    const QString symbol = SymbolEdit().text().trimmed();
    // An empty symbol stands for any. A typed one must be in the market's security list, and when
    // there is no list it is refused too, since it cannot be checked.
    if (!symbol.isEmpty()) {
        const CHiddenComboBox* list =
            m_nMarket >= 0 && m_nMarket < 2 ? gApp.m_pSecurityList[m_nMarket].data() : nullptr;
        if (!list || list->FindStringExact(-1, symbol) < 0) {
            SymbolEdit().clear();
            Refuse(QString::fromLatin1(kInvalidSymbol), &SymbolEdit());
            return false;
        }
    }
    SetFieldString(c.symbol, symbol);
    SetFieldString(c.terminalId, Field(IdTerminalId)->text().trimmed());
    // The list's first entry only asks for an account: it is none.
    const QString account = m_pAccount->currentText().trimmed();
    if (account != QLatin1String(kAccountPlaceholder)) SetFieldString(c.account, account);
    if (m_pMarket->currentText() == QLatin1String(kCdMarket)) {
        c.marketTypeMark = Combo(ContractCtl::MarketType)->currentIndex() == 0 ? 'N' : ' ';
        c.expiry = expiry;
        QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().toLatin1();
        // The strike is held in units of 1e-7, so 85.5 is 855000000. If the text cannot be
        // converted the field stays 0, and the criterion then accepts any strike.
        if (!strike.isEmpty() && gHandler.ToImpliedDecimalText(strike))
            c.strike = int32_t(strike.toLongLong());
        SetFieldString(c.optionType, Combo(ContractCtl::OptionType)->currentText().trimmed());
        // The list's order is the code itself: 0 all, 1 approved, 2 rejected. An empty selection
        // has index -1 and is raised to 0.
        c.tradeStatus = int16_t(std::max(0, m_pTradeStatus->currentIndex()));
        SetFieldString(c.participant, Field(IdParticipant)->text().trimmed());
    }
    m_Criteria.push_back(c);
    return true;
}

// Saves the criterion and then moves the user on to Next. When a field is refused the buttons stay
// as they are.
void COfflineMsgFilterDlg::OnSave() {
    if (!AddCriterion()) return;
    SetStatus(QString::fromLatin1(kSaved));
    // The user sees the word before the buttons change.
    QEventLoop wait;
    QTimer::singleShot(kSavedMs, &wait, &QEventLoop::quit);
    // Repaints and timers go on while user input is held back. Held input is delivered later, not
    // lost, but by then Save is disabled, so a second click cannot add the criterion twice.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    SetStatus(QStringLiteral(" "));
    m_pSave->setEnabled(false);
    m_pNext->setEnabled(true);
    m_pNext->setFocus();
    // Tells OnView that the fields are already in the list; without it View would append the same
    // criterion again.
    m_bSaved = true;
}

// Prepares the fields for a further criterion. Those already saved stay in m_Criteria.
void COfflineMsgFilterDlg::OnNext() {
    m_bSaved = false;
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(&SymbolEdit()), static_cast<QLineEdit*>(&ExpiryEdit()),
          Edit(ContractCtl::Strike), Edit(ContractCtl::Series), Field(IdMachine),
          Field(IdTerminalId), Field(IdParticipant)})
        edit->clear();
    SetStatus(QString());
    for (QComboBox* combo : {m_pMarket, Combo(ContractCtl::Instrument), m_pMessageCode, m_pProCli,
                             m_pAccount, m_pTradeStatus})
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    // Index 0 of the account list has just put the placeholder into the edit, so this has to
    // follow the loop.
    m_pAccount->setCurrentText(QString());
    OnSelChangeInstrument();
    ApplyMessageCodeRules();
    // Reads the store again, so messages that arrived since the last reading widen the period that
    // can be entered.
    ReadStoredPeriod();
    m_pSave->setEnabled(true);
    m_pNext->setEnabled(false);
    m_pMarket->setFocus();
}

// After a save the list is complete and the dialog just closes. Otherwise the current fields are
// added first, and a refused field keeps the dialog open.
void COfflineMsgFilterDlg::OnView() {
    if (m_bSaved || AddCriterion()) accept();
}

void COfflineMsgFilterDlg::OnCancel() {
    reject();
}

// An empty list is not a filter that hides everything: MatchOfflineMsgFilter accepts every message
// when it has no criteria.
void COfflineMsgFilterDlg::reject() {
    // Cancel, Escape and the close box alike: the filter is dropped whole.
    m_Criteria.clear();
    CContractSelDlg::reject();
}
