/*
 * Runs the alerts window: the user edits a list of alerts, each change is written to the user's
 * file, and incoming market data is tested against the list. The alerts, their popups and the list
 * rows share one index, so an insertion or removal has to be made in all three. Choosing a row
 * goes through SelectAlert to ShowAlert, which fills the fields; saving goes through ReadContract
 * and SaveAlert to StoreAlerts. A broadcast passes from OnBroadcast through CheckAlerts to
 * RaiseAlert, which may switch off a one-time alert and store the list itself. Closing only hides
 * the window, so the checking goes on.
 */
#include "messages/AlertsDlg.h"

#include "controls/GEdit.h"
#include "controls/PopupMsgWnd.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "messages/AlertSound.h"
#include "messages/PostedMessage.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

// These two split the instrument types: up to 200 a contract is found by its series, from 201 to
// 1000 by its expiry, and above 1000 by expiry, strike and option type. The limit of 1000 on the
// next line is for tokens, not types.
constexpr int kAlertsDlgLastCash = 200;
constexpr int kAlertsDlgLastFutures = 1000;
constexpr int kAlertsDlgLastMarketToken = 1000;
constexpr int16_t kAlertsDlgSuspended = 3;
// Four digits give at most 9999 seconds, which fits the 16-bit field of the record.
constexpr int kAlertsDlgSecondsLimit = 4;
// The popup's place: below the caption line at the screen's left, 180 x 120.
constexpr int kAlertsDlgPopupWidth = 180;
constexpr int kAlertsDlgPopupHeight = 120;
constexpr int kAlertsDlgPopupStepMs = 10;
constexpr const char* kAlertsDlgCaption = "ZOVA-CDS";
// The index of "Alert Type" in the column table below; it has to move when the columns do.
constexpr int kAlertsDlgTypeColumn = 8;

struct AlertsDlgColumn {
    const char* heading;
    int width;
};
// WriteRow lists its texts in this same order. The widths are minimums, which BuildTemplate raises
// to fit the captions.
constexpr AlertsDlgColumn kAlertsDlgColumns[CAlertsDlg::kColumns] = {
    {"Market Type", 18},   {"Instrument", 55},    {"Symbol", 90},
    {"Series", 30},        {"Expiry Date", 75},   {"Strike Price", 60},
    {"Option Type", 30},   {"Enabled", 20},       {"Alert Type", 120},
    {"Percentage", 40},    {"Trigger Value", 60}, {"Severity Level", 60},
    {"Warning Sound", 20}, {"One Time", 20},      {"Auto-close After (secs.)", 35}};

QString AlertsDlgYesNo(int32_t flag) {
    return flag ? QStringLiteral("Y") : QStringLiteral("N");
}

// Zero is shown as an empty field, and an empty field reads back as zero when the alert is saved.
QString AlertsDlgPercent(double percentage) {
    return percentage == 0 ? QString() : QString::asprintf("%.2f", percentage);
}

// A text that the combo does not hold gives index -1, so the combo shows no choice rather than a
// wrong one.
void AlertsDlgSelectText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly));
}

} // namespace

// The order matters: OnInitDialog fills the controls that BuildTemplate makes, and it enters the
// window in the table of window kinds, by which time the handle and the broadcast handler are in
// place.
CAlertsDlg::CAlertsDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    setWindowTitle(QStringLiteral("Configure Alerts"));
    setModal(false);
    BuildTemplate();
    CreateHandle();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnBroadcast(w, l); });
    OnInitDialog();
}

// The table holds a plain pointer to this dialog, so the entry has to go before the object does.
// The popups belong to the dialog and are destroyed with it.
CAlertsDlg::~CAlertsDlg() {
    WindowKindTable& table = gApp.m_WindowKinds;
    const int index = table.FindWindowIndex(kWndAlertsDlg, this);
    if (index >= 0) table.Unregister(kWndAlertsDlg, index);
    m_Popups.clear();
}

void CAlertsDlg::BuildTemplate() {
    const auto named = [](auto* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    auto* fields = new QGridLayout(contract);
    // Puts a caption above its field in one column of the grid. The buddy link makes the caption's
    // Alt key move the focus to the field.
    const auto add = [&](int column, const char* label, QWidget* w) {
        auto* caption = new QLabel(QString::fromLatin1(label), contract);
        caption->setBuddy(w);
        fields->addWidget(caption, 0, column);
        fields->addWidget(w, 1, column);
    };
    auto* market = named(new QComboBox(contract), ContractCtl::MarketType);
    market->setMinimumContentsLength(8);
    market->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(0, "&Market Type", market);
    auto* instrument = named(new QComboBox(contract), ContractCtl::Instrument);
    instrument->setMinimumContentsLength(7);
    instrument->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(1, "&Instrument", instrument);
    add(2, "&Symbol", &SymbolEdit());
    add(3, "S&eries", named(new QLineEdit(contract), ContractCtl::Series));
    add(4, "Expiry Da&te", &ExpiryEdit());
    add(5, "Stri&ke Price", named(new QLineEdit(contract), ContractCtl::Strike));
    auto* optionType = named(new QComboBox(contract), ContractCtl::OptionType);
    optionType->setMinimumContentsLength(4);
    optionType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(6, "&Option Type", optionType);
    fields->setColumnStretch(7, 1);

    auto* alert = new QGroupBox(QStringLiteral("Alert"), this);
    auto* grid = new QGridLayout(alert);
    m_pEnable = named(new QCheckBox(QStringLiteral("E&nable"), alert), IdEnable);
    m_pAlertType = named(new QComboBox(alert), IdAlertType);
    m_pPercent = named(new QLineEdit(alert), IdPercent);
    m_pTrigger = named(new QLineEdit(alert), IdTrigger);
    m_pSeverity = named(new QComboBox(alert), IdSeverity);
    m_pWarningSound = named(new QCheckBox(QStringLiteral("&Warning Sound"), alert), IdWarningSound);
    m_pOneTime = named(new QCheckBox(QStringLiteral("One-Time A&lert"), alert), IdOneTime);
    m_pAutoClose =
        named(new QCheckBox(QStringLiteral("A&uto close Alert after"), alert), IdAutoClose);
    m_pSeconds = named(new QLineEdit(alert), IdSeconds);
    m_pSeconds->setMaxLength(kAlertsDlgSecondsLimit);
    // With the length limit, this keeps typed seconds between 0 and 9999, so SaveAlert can convert
    // them without a range check of its own.
    m_pSeconds->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pSeconds));
    m_pSeconds->setMaximumWidth(
        m_pSeconds->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    const auto labelled = [&](const char* text, QWidget* w) {
        auto* caption = new QLabel(QString::fromLatin1(text), alert);
        caption->setBuddy(w);
        return caption;
    };
    grid->addWidget(m_pEnable, 0, 0);
    grid->addWidget(labelled("Display Alert W&hen", m_pAlertType), 0, 1);
    grid->addWidget(m_pAlertType, 0, 2);
    grid->addWidget(labelled("Pe&r (%)", m_pPercent), 0, 3);
    grid->addWidget(m_pPercent, 0, 4);
    grid->addWidget(labelled("Tri&gger Value", m_pTrigger), 0, 5);
    grid->addWidget(m_pTrigger, 0, 6);
    grid->addWidget(labelled("Severit&y", m_pSeverity), 1, 1);
    grid->addWidget(m_pSeverity, 1, 2);
    grid->addWidget(m_pWarningSound, 1, 3, 1, 2);
    grid->addWidget(m_pOneTime, 1, 5, 1, 2);
    auto* autoClose = new QHBoxLayout;
    autoClose->addWidget(m_pAutoClose);
    autoClose->addWidget(m_pSeconds);
    autoClose->addWidget(new QLabel(QStringLiteral("seconds"), alert));
    autoClose->addStretch(1);
    grid->addLayout(autoClose, 2, 1, 1, 6);
    grid->setColumnStretch(7, 1);

    m_pList = named(new QTreeWidget(this), IdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setColumnCount(kColumns);
    QStringList headings;
    for (const AlertsDlgColumn& c : kAlertsDlgColumns)
        headings << QString::fromLatin1(c.heading);
    m_pList->setHeaderLabels(headings);
    int width = 0;
    for (int i = 0; i < kColumns; ++i) {
        m_pList->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        // The captions, and the alert types, stay readable in the application's font.
        int w = std::max(kAlertsDlgColumns[i].width,
                         m_pList->fontMetrics().horizontalAdvance(headings[i]) + 10);
        if (i == kAlertsDlgTypeColumn)
            for (const char* text : Alerts::kAlertTypeTexts)
                w = std::max(w, m_pList->fontMetrics().horizontalAdvance(QLatin1String(text)) + 10);
        m_pList->setColumnWidth(i, w);
        width += w;
    }
    m_pList->setMinimumSize(width + 4, 180);
    // Mouse presses in the list arrive at its viewport, not at the tree widget, so the filter has
    // to sit there.
    m_pList->viewport()->installEventFilter(this);

    m_pPrevious = named(new QPushButton(QStringLiteral("&Previous"), this), IdPrevious);
    m_pNext = named(new QPushButton(QStringLiteral("Ne&xt"), this), IdNext);
    auto* save = named(new QPushButton(QStringLiteral("Sa&ve"), this), IdSave);
    auto* addButton = named(new QPushButton(QStringLiteral("&Add"), this), IdAdd);
    auto* remove = named(new QPushButton(QStringLiteral("&Delete"), this), IdDelete);
    auto* close = named(new QPushButton(QStringLiteral("&Close"), this), IdClose);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Enabled Alerts / Total Alerts:"), this));
    m_pCounts = named(new QLabel(QStringLiteral("0 / 0"), this), IdCounts);
    m_pCounts->setMinimumWidth(
        m_pCounts->fontMetrics().horizontalAdvance(QStringLiteral("00 / 00")) + 8);
    buttons->addWidget(m_pCounts);
    buttons->addStretch(1);
    for (QPushButton* b : {m_pPrevious, m_pNext, save, addButton, remove, close}) {
        // Otherwise a push button with the focus would take the Enter key; with this off, Enter
        // stays with Save, the default set below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    save->setDefault(true);

    m_pStatus = named(new QLabel(this), IdStatus);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 6);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addWidget(alert);
    layout->addLayout(buttons);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pStatus);

    // The signals clicked, activated and textEdited come from the user only. ShowAlert can
    // therefore set all these controls without starting their handlers, and has to call
    // ApplyEnableRule itself.
    connect(m_pEnable, &QCheckBox::clicked, this, [this] { OnEnable(); });
    connect(m_pAutoClose, &QCheckBox::clicked, this, [this] { ApplyEnableRule(); });
    connect(m_pAlertType, &QComboBox::activated, this, [this] { OnAlertTypeChange(); });
    connect(m_pPercent, &QLineEdit::textEdited, this, [this] { OnPercentEdited(); });
    connect(m_pTrigger, &QLineEdit::textEdited, this, [this] { OnTriggerEdited(); });
    connect(m_pPrevious, &QPushButton::clicked, this, [this] { OnPrevious(); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveAlert(0); });
    connect(addButton, &QPushButton::clicked, this, [this] { SaveAlert(1); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    // A click on the row that is already current changes no current item, so this connection is
    // what reloads its fields. The next one covers moves made with the keyboard.
    connect(m_pList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* row) { SelectAlert(m_pList->indexOfTopLevelItem(row)); });
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { OnCurrentRowChanged(row); });
    // The symbol and expiry are typed in capitals.
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(&SymbolEdit()), static_cast<QLineEdit*>(&ExpiryEdit())})
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            // Text already in capitals is left alone, so the caret and the undo history are not
            // disturbed. Otherwise setText would leave the caret at the end, which is why it is
            // put back.
            if (text == text.toUpper()) return;
            const int caret = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(caret);
        });
}

// The market and the combo entries must be ready before the alerts are loaded: the rows are
// formatted for m_nMarket, and ShowAlert picks the combo entries by their text or value.
void CAlertsDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    gApp.m_WindowKinds.Register(kWndAlertsDlg, this);
    m_nMarket = gApp.m_nCurrentMarket;
    EnableContractFields();
    FillMarketTypeCombo(ContractFill::NoSelection, ContractFill::NormalMarket);
    FillInstrumentCombo(ContractFill::All | ContractFill::Cash | ContractFill::Futures |
                        ContractFill::Options | ContractFill::NoSelection);
    FillOptionTypeCombo(ContractFill::NoSelection);
    m_pAlertType->clear();
    // Each entry carries its value as item data. Saving reads that value and ShowAlert searches
    // for it, so neither depends on the position in the list.
    for (int type = 0; type < Alerts::kAlertTypes; ++type)
        m_pAlertType->addItem(QString::fromLatin1(Alerts::kAlertTypeTexts[type]), type);
    m_pAlertType->setCurrentIndex(0);
    m_pSeverity->clear();
    for (int severity = 0; severity < Alerts::kSeverities; ++severity)
        m_pSeverity->addItem(QString::fromLatin1(Alerts::kSeverityTexts[severity]), severity);
    m_pSeverity->setCurrentIndex(0);
    SetContractFieldLimits();

    // A missing file is the usual case on a first start: the dialog then begins with no alerts.
    if (!LoadAlerts(1)) {
        m_Alerts.clear();
        m_Popups.clear();
        m_pList->clear();
    }
    if (!m_Alerts.empty()) SelectAlert(0);
    // Both calls are needed even after SelectAlert: with an empty list it is not called, and with
    // an unknown contract ShowAlert returns before it applies the enable rule.
    UpdateStepButtons(Mark());
    ApplyEnableRule();
}

// --- the file ---

QString CAlertsDlg::AlertsFilePath() {
    return gHandler.GetPath(gApp.m_nCurrentMarket, DataPaths::kUserDataFolder) +
           QStringLiteral("\\") + QLatin1String(Alerts::kFileName);
}

// Returns 0 when the file can't be opened, but reports it only when the file exists. On success
// the alerts and the popups are replaced together; with rows at 1 the list is rebuilt as well.
int CAlertsDlg::LoadAlerts(int rows) {
    QFile file(zfs::NativePath(AlertsFilePath()));
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) SetStatus(QStringLiteral("Error: Couldn't open file for reading!"));
        return 0;
    }
    // Twice the records taken at most: enough to pass over damaged ones, never a long read.
    const qint64 cap = qint64(2 * Alerts::kMaxAlerts * sizeof(AlertRecord));
    // The cap is 2 * 50 * 48 = 4800 bytes. It is a whole number of records, so cutting a longer
    // file here never looks like a short tail.
    const QByteArray bytes = file.read(std::min(file.size(), cap));
    Alerts::LoadResult loaded = Alerts::ReadAlerts(bytes);
    m_Alerts = std::move(loaded.alerts);
    // Popups belong to alerts by index, so those of the former list must go before the new slots,
    // all empty, are made.
    m_Popups.clear();
    m_Popups.resize(m_Alerts.size());
    m_nCurrentAlert = -1;
    if (rows == 1) {
        m_pList->clear();
        for (const AlertRecord& alert : m_Alerts)
            SetAlertRow(alert, 1);
    }
    if (loaded.enabledCut)
        SetStatus(
            QStringLiteral("Maximum enabled alerts reached. Other alerts will load as disabled."));
    // Comes last on purpose of order: when records were both damaged and switched off, the message
    // on damage is the one left on the status line.
    if (loaded.damaged > 0)
        SetStatus(QStringLiteral("Error: Damaged alert records skipped: %1").arg(loaded.damaged));
    ShowCounts(loaded.enabled, int(m_Alerts.size()));
    return 1;
}

// Writes the whole list each time. When writing fails, the change stays in memory and the counts
// keep their former text; each caller adds its own message.
int CAlertsDlg::StoreAlerts() {
    if (zfs::WriteWholeFile(AlertsFilePath(), Alerts::WriteAlerts(m_Alerts)) !=
        zfs::ERROR_SUCCESS) {
        SetStatus(QStringLiteral("Error: Couldn't open file for writing!"));
        return 0;
    }
    ShowCounts(Alerts::EnabledCount(m_Alerts), int(m_Alerts.size()));
    return 1;
}

// --- the fields ---

int CAlertsDlg::FieldPriceDecimals() const {
    // PriceDecimals reads nothing of a contract but its symbol, so a blank record with the typed
    // symbol is enough, even while the other fields are unfinished.
    ContractRecord contract{};
    SetFieldString(contract.symbol, SymbolEdit().text().trimmed());
    return Alerts::PriceDecimals(m_nMarket, contract);
}

// First sets all alert fields by the Enable box, then narrows: the seconds also need the
// auto-close box, and the percentage also needs a percentage type, which OnAlertTypeChange
// decides. It must come last because it looks at whether the type list is enabled.
void CAlertsDlg::ApplyEnableRule() {
    const bool on = m_pEnable->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pAlertType, m_pPercent, m_pTrigger, m_pSeverity,
                                         m_pWarningSound, m_pOneTime, m_pAutoClose, m_pSeconds})
        w->setEnabled(on);
    const bool timed = m_pAutoClose->isEnabled() && m_pAutoClose->isChecked();
    m_pSeconds->setEnabled(timed);
    // Emptied so that SaveAlert stores 0, which means the popup stays until it is closed.
    if (!m_pAutoClose->isChecked()) m_pSeconds->clear();
    OnAlertTypeChange();
}

void CAlertsDlg::OnEnable() {
    ApplyEnableRule();
}

void CAlertsDlg::OnAlertTypeChange() {
    const bool percent = Alerts::IsPercentType(m_pAlertType->currentData().toInt());
    // Clearing the field for the other types makes SaveAlert store a percentage of 0 with them.
    m_pPercent->setEnabled(m_pAlertType->isEnabled() && percent);
    if (!percent)
        m_pPercent->clear();
    else if (m_nCurrentAlert >= 0 && m_nCurrentAlert < int(m_Alerts.size()))
        m_pPercent->setText(
            QString::asprintf("%.2f", m_Alerts[size_t(m_nCurrentAlert)].percentage));
}

// Runs when the character is already in the field. A refused one is removed by writing the text
// back, and as setText raises no textEdited, the handler does not call itself.
void CAlertsDlg::OnPercentEdited() {
    QString text = m_pPercent->text();
    int caret = m_pPercent->cursorPosition();
    if (!Alerts::CheckPercentText(text, caret)) return;
    m_pPercent->setText(text);
    m_pPercent->setCursorPosition(caret);
}

void CAlertsDlg::OnTriggerEdited() {
    QString text = m_pTrigger->text();
    int caret = m_pTrigger->cursorPosition();
    const bool quantity = Alerts::IsQuantityType(m_pAlertType->currentData().toInt());
    // The decimals are looked up from the symbol field at each key, so a changed symbol counts
    // from the next character on.
    if (!Alerts::CheckTriggerText(text, caret, quantity, FieldPriceDecimals())) return;
    m_pTrigger->setText(text);
    m_pTrigger->setCursorPosition(caret);
}

// Fills in only the market type and the token; the other fields are SaveAlert's. On false the
// reason is on the status line and the alert must not be used.
bool CAlertsDlg::ReadContract(AlertRecord& alert) {
    QComboBox* market = Combo(ContractCtl::MarketType);
    alert.marketType = int16_t(
        market->currentIndex() < 0 ? -1 : CAppData::GetMarketTypeCode(market->currentText()));
    ContractKey key{};
    SetFieldString(key.instrumentName, Combo(ContractCtl::Instrument)->currentText());
    SetFieldString(key.symbol, SymbolEdit().text().trimmed().toUpper());
    key.caLevel = -1;
    const int type = GetInstrumentType();
    // The key starts with -1 and "XX" in the parts that an instrument may lack, and the branches
    // below overwrite just the parts that the type has.
    key.expiryDate = -1;
    key.strikePrice = -1;
    SetFieldString(key.series, QStringLiteral("XX"));
    SetFieldString(key.optionType, QStringLiteral("XX"));
    bool readable = true;
    if (type <= kAlertsDlgLastCash) {
        SetFieldString(key.series, Edit(ContractCtl::Series)->text().trimmed().toUpper());
    } else {
        key.expiryDate = int32_t(ContractSel::ExpiryHostTime(ExpiryEdit().text().trimmed()));
        if (type > kAlertsDlgLastFutures) {
            QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().toLatin1();
            // The strike is looked up in units of 1e-7: "83.50" becomes 835000000. A text that is
            // no number, is negative or exceeds 214.7483647 makes the contract unreadable, and the
            // lookup below is then not tried.
            bool ok = gHandler.ToImpliedDecimalText(strike);
            const qlonglong units = ok ? strike.toLongLong(&ok) : 0;
            readable = ok && units >= 0 && units <= std::numeric_limits<int32_t>::max();
            key.strikePrice = int32_t(readable ? units : -1);
            SetFieldString(key.optionType, Combo(ContractCtl::OptionType)->currentText());
        }
    }
    ContractRecord contract{};
    // The tests run left to right, so the database is asked only when it exists and the strike
    // could be read. A result of 0 means the contract was found.
    if (!readable || !gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &contract, -1) != 0) {
        SetStatus(QStringLiteral("Error: Invalid Security!"));
        return false;
    }
    if (contract.token > kAlertsDlgLastMarketToken &&
        contract.marketTypes[0].status == kAlertsDlgSuspended) {
        SetStatus(QStringLiteral("Error: Suspended Contract!"));
        return false;
    }
    alert.token = contract.token;
    return true;
}

// With add at 0 the current alert is replaced; with add at 1 the new one goes in front of it. When
// no alert is current, it is appended in both cases. Every refusal returns before the list is
// touched, and the result is 1 only when the file was written too.
int CAlertsDlg::SaveAlert(int add) {
    SetStatus({});
    if (add && int(m_Alerts.size()) >= Alerts::kMaxAlerts) {
        SetStatus(QStringLiteral("Error: Maximum Alerts Limit Exceeded. Aborting."));
        return 0;
    }
    AlertRecord alert{};
    if (!ReadContract(alert)) return 0;
    const bool current = m_nCurrentAlert >= 0 && m_nCurrentAlert < int(m_Alerts.size());
    if (m_pEnable->isChecked()) {
        // An alert saved in its own place keeps its place among the enabled ones.
        int enabled = Alerts::EnabledCount(m_Alerts);
        // With ten enabled alerts, saving one of them again counts 10 - 1 = 9 and passes, while
        // adding an eleventh counts 10 and is refused.
        if (!add && current && m_Alerts[size_t(m_nCurrentAlert)].enabled) --enabled;
        if (enabled >= Alerts::kMaxEnabled) {
            // setChecked raises no clicked signal, so the dependent fields are updated by hand.
            m_pEnable->setChecked(false);
            ApplyEnableRule();
            SetStatus((add ? QStringLiteral("Error: Can add maximum %1 enabled alerts. Aborting.")
                           : QStringLiteral("Error: Can enable maximum %1 alerts. Aborting."))
                          .arg(Alerts::kMaxEnabled));
            return 0;
        }
    }
    alert.enabled = m_pEnable->isChecked() ? 1 : 0;
    alert.warningSound = m_pWarningSound->isChecked() ? 1 : 0;
    alert.oneTime = m_pOneTime->isChecked() ? 1 : 0;
    // With nothing chosen the item data is empty and reads as 0, so the stored type can still
    // index the text table.
    alert.alertType = int16_t(std::max(0, m_pAlertType->currentData().toInt()));
    alert.severity = int16_t(std::max(0, m_pSeverity->currentData().toInt()));
    alert.percentage = m_pPercent->text().trimmed().toDouble();
    // Needs the alert type just read: the same digits are a plain count for a quantity type and a
    // scaled price for the others.
    const std::optional<int32_t> trigger =
        Alerts::TriggerFromText(m_pTrigger->text(), alert.alertType, m_nMarket);
    if (!trigger) {
        SetStatus(QStringLiteral("Error: Invalid Trigger Value!"));
        return 0;
    }
    alert.triggerValue = *trigger;
    alert.autoCloseSeconds = int16_t(m_pSeconds->text().toInt());

    // The place for an appended alert, replaced below when there is a current one.
    int row = int(m_Alerts.size());
    if (current && !add) {
        // The popup slot is left as it is, so a popup already open for this alert goes on being
        // used.
        row = m_nCurrentAlert;
        m_Alerts[size_t(row)] = alert;
        WriteRow(m_pList->topLevelItem(row), alert);
    } else if (current) {
        row = m_nCurrentAlert;
        // With alert 2 current, the new one becomes 2 and the old one 3. The alerts, the popups
        // and the rows must all shift at this point, or a popup would belong to the wrong alert.
        m_Alerts.insert(m_Alerts.begin() + row, alert);
        m_Popups.insert(m_Popups.begin() + row, nullptr);
        auto* item = new QTreeWidgetItem;
        m_pList->insertTopLevelItem(row, item);
        WriteRow(item, alert);
    } else {
        m_Alerts.push_back(alert);
        m_Popups.emplace_back();
        SetAlertRow(alert, 1);
    }
    m_nCurrentAlert = row;
    // Only the mark is moved. The fields already hold what was saved, so SelectAlert, which would
    // fill them again, is not needed.
    SetMark(row);
    UpdateStepButtons(row);
    // A failed write does not undo the change: the alert stays in the list and is checked, and the
    // next successful store writes it.
    if (!StoreAlerts()) {
        SetStatus(QStringLiteral("Error: Couldn't store alerts to file!"));
        return 0;
    }
    return 1;
}

void CAlertsDlg::OnDelete() {
    SetStatus({});
    // The marked row decides here, not m_nCurrentAlert; the check keeps the erasures below within
    // the list.
    const int row = Mark();
    if (row < 0 || row >= int(m_Alerts.size())) {
        SetStatus(QStringLiteral("Please select the alert to delete!"));
        return;
    }
    SelectAlert(row);
    m_Alerts.erase(m_Alerts.begin() + row);
    // Erasing the slot also destroys the popup of the deleted alert, if it has one.
    m_Popups.erase(m_Popups.begin() + row);
    {
        // Removing the current item makes the tree choose another and announce it. With the
        // signals blocked, the choice is left to the code below. takeTopLevelItem gives up
        // ownership, so the item is deleted here.
        const QSignalBlocker quiet(m_pList);
        delete m_pList->takeTopLevelItem(row);
    }
    if (m_Alerts.empty()) {
        m_nCurrentAlert = -1;
        SetMark(-1);
        UpdateStepButtons(-1);
    } else {
        // The row above becomes current; after deleting row 0 it is the new row 0.
        SelectAlert(std::max(0, row - 1));
    }
    if (!StoreAlerts())
        win::MessageBox(0, QStringLiteral("Couldn't store alerts file!"),
                        QString::fromLatin1(kAlertsDlgCaption), win::MB_OK);
}

// --- the list ---

int CAlertsDlg::Mark() const {
    QTreeWidgetItem* row = m_pList->currentItem();
    return row ? m_pList->indexOfTopLevelItem(row) : -1;
}

// The signals are blocked so that a mark set by the program does not come back through
// OnCurrentRowChanged. A row of -1, or one that does not exist, removes the mark.
void CAlertsDlg::SetMark(int row) {
    const QSignalBlocker quiet(m_pList);
    QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
    m_pList->setCurrentItem(item);
    if (!item) m_pList->clearSelection();
}

// With three rows, mark 0 allows only Next, mark 1 allows both and mark 2 only Previous. With
// fewer than two rows both are off.
void CAlertsDlg::UpdateStepButtons(int mark) {
    const int rows = m_pList->topLevelItemCount();
    m_pPrevious->setEnabled(mark > 0 && rows >= 2);
    m_pNext->setEnabled(rows >= 2 && mark < rows - 1);
}

void CAlertsDlg::OnCurrentRowChanged(QTreeWidgetItem* row) {
    // The row is null when the list loses its current item, as when it is cleared; there is then
    // nothing to show.
    if (m_bSelecting || !row) return;
    SelectAlert(m_pList->indexOfTopLevelItem(row));
}

// The common way to make an alert current. An index outside the list leaves m_nCurrentAlert as it
// was, so a caller that wants none current sets it to -1 itself. m_nCurrentAlert has to be set
// before ShowAlert, which gets the percentage through it.
void CAlertsDlg::SelectAlert(int index) {
    m_bSelecting = true;
    SetMark(index);
    UpdateStepButtons(index);
    m_bSelecting = false;
    if (index < 0 || index >= int(m_Alerts.size())) return;
    m_nCurrentAlert = index;
    ShowAlert(m_Alerts[size_t(index)]);
}

void CAlertsDlg::ClearContractFields() {
    for (const int id : {ContractCtl::MarketType, ContractCtl::Instrument, ContractCtl::OptionType})
        Combo(id)->setCurrentIndex(-1);
    SymbolEdit().clear();
    ExpiryEdit().clear();
    for (const int id : {ContractCtl::Series, ContractCtl::Strike})
        Edit(id)->clear();
}

// An alert stores only the contract's token, so the contract fields are filled from the security
// database each time.
void CAlertsDlg::ShowAlert(const AlertRecord& alert) {
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(alert.token, &contract) != 0) {
        ClearContractFields();
        SetStatus(QStringLiteral("Error: Invalid Security!"));
        return;
    }
    // Has to be known before the trigger value is formatted further down.
    m_nPriceDecimals = Alerts::PriceDecimals(m_nMarket, contract);
    AlertsDlgSelectText(Combo(ContractCtl::MarketType),
                        CAppData::GetMarketTypeName(alert.marketType));
    AlertsDlgSelectText(Combo(ContractCtl::Instrument), FieldString(contract.instrumentName));
    EnableContractFields();
    const ContractSel::ContractColumns columns = ContractSel::ContractColumnTexts(contract, 3);
    SymbolEdit().setText(columns.symbol);
    if (contract.token > kAlertsDlgLastMarketToken) {
        Edit(ContractCtl::Series)->clear();
        ExpiryEdit().setText(columns.expiry);
        Edit(ContractCtl::Strike)->setText(contract.strikePrice >= 0 ? columns.strike : QString());
        AlertsDlgSelectText(Combo(ContractCtl::OptionType), columns.optionType);
    } else {
        Edit(ContractCtl::Series)->setText(FieldString(contract.series));
        ExpiryEdit().clear();
        Edit(ContractCtl::Strike)->clear();
        Combo(ContractCtl::OptionType)->setCurrentIndex(-1);
    }
    m_pEnable->setChecked(alert.enabled != 0);
    // Found by value; a value that the list does not hold gives -1 and leaves the combo empty.
    m_pAlertType->setCurrentIndex(m_pAlertType->findData(int(alert.alertType)));
    m_pPercent->setText(AlertsDlgPercent(alert.percentage));
    m_pTrigger->setText(Alerts::TriggerText(alert, m_nMarket, m_nPriceDecimals));
    m_pSeverity->setCurrentIndex(m_pSeverity->findData(int(alert.severity)));
    m_pWarningSound->setChecked(alert.warningSound != 0);
    m_pOneTime->setChecked(alert.oneTime != 0);
    // A stored 0 is written here as "0", but its box is then unticked and ApplyEnableRule empties
    // the field again.
    m_pSeconds->setText(QString::number(alert.autoCloseSeconds));
    m_pAutoClose->setChecked(alert.autoCloseSeconds != 0);
    // Must be last, since it reads the boxes and the alert type set above.
    ApplyEnableRule();
}

// The row is written in any case; the result only tells whether the alert's contract is known.
// With newRow at 0 the current row is overwritten, and without one nothing happens.
int CAlertsDlg::SetAlertRow(const AlertRecord& alert, int newRow) {
    QTreeWidgetItem* row = nullptr;
    if (newRow) {
        row = new QTreeWidgetItem(m_pList);
    } else {
        row = m_pList->currentItem();
        if (!row) return 0;
    }
    WriteRow(row, alert);
    ContractRecord contract{};
    return gLocalDB && gLocalDB->GetSecRecordByToken(alert.token, &contract) == 0 ? 1 : 0;
}

// Both branches must produce the first eleven texts, and the common part adds four, to match the
// fifteen columns. One text too few would shift the rest to the left.
void CAlertsDlg::WriteRow(QTreeWidgetItem* row, const AlertRecord& alert) {
    QStringList texts;
    ContractRecord contract{};
    if (gLocalDB && gLocalDB->GetSecRecordByToken(alert.token, &contract) == 0) {
        const ContractSel::ContractColumns c = ContractSel::ContractColumnTexts(contract, 3);
        texts << gHandler.MarketTypeToText(alert.marketType) << c.instrument << c.symbol;
        if (contract.token > kAlertsDlgLastMarketToken)
            texts << QString() << c.expiry << c.strike << c.optionType;
        else
            texts << FieldString(contract.series) << QString() << QString() << QString();
        const int decimals = Alerts::PriceDecimals(m_nMarket, contract);
        texts << AlertsDlgYesNo(alert.enabled)
              << QString::fromLatin1(Alerts::kAlertTypeTexts[alert.alertType])
              << AlertsDlgPercent(alert.percentage)
              << Alerts::TriggerText(alert, m_nMarket, decimals);
    } else {
        // The row stays the alert's, without its contract's texts.
        SetStatus(QStringLiteral("Error: Invalid Security!"));
        // Without the contract its decimals are unknown, so the trigger value is shown as the
        // stored integer.
        texts << gHandler.MarketTypeToText(alert.marketType) << QString() << QString() << QString()
              << QString() << QString() << QString() << AlertsDlgYesNo(alert.enabled)
              << QString::fromLatin1(Alerts::kAlertTypeTexts[alert.alertType])
              << AlertsDlgPercent(alert.percentage) << QString::number(alert.triggerValue);
    }
    // Loaded records may carry any severity, so it is checked before it is used as an index,
    // unlike the alert type, which ReadAlerts has already limited.
    texts << (alert.severity >= 0 && alert.severity < Alerts::kSeverities
                  ? QString::fromLatin1(Alerts::kSeverityTexts[alert.severity])
                  : QString())
          << AlertsDlgYesNo(alert.warningSound) << AlertsDlgYesNo(alert.oneTime)
          << (alert.autoCloseSeconds ? QString::number(alert.autoCloseSeconds) : QString());
    for (int column = 0; column < kColumns; ++column)
        row->setText(column, texts.value(column));
}

void CAlertsDlg::ShowCounts(int enabled, int total) {
    m_pCounts->setText(QStringLiteral("%1 / %2").arg(enabled).arg(total));
}

void CAlertsDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

QString CAlertsDlg::StatusText() const {
    return m_pStatus->text();
}

void CAlertsDlg::OnPrevious() {
    SetStatus({});
    const int mark = Mark();
    if (mark > 0) SelectAlert(mark - 1);
}

void CAlertsDlg::OnNext() {
    SetStatus({});
    const int mark = Mark();
    // Without a marked row there is no step to take, and the last row is the end; the list does
    // not wrap round.
    if (mark >= 0 && mark + 1 < m_pList->topLevelItemCount()) SelectAlert(mark + 1);
}

void CAlertsDlg::OnCancel() {
    // The object stays alive and keeps receiving the broadcast, so alerts are raised while the
    // window is hidden. Nothing has to be saved here because each change is stored when it is
    // made.
    hide();
}

void CAlertsDlg::reject() {
    // The Escape key in a Qt dialog arrives here, and takes the same way as the Close button.
    OnCancel();
}

void CAlertsDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window itself; it is only hidden.
    event->ignore();
    OnCancel();
}

bool CAlertsDlg::eventFilter(QObject* watched, QEvent* event) {
    // A click beside the rows: no alert is current.
    if (watched == m_pList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!m_pList->itemAt(press->position().toPoint())) {
            // The fields keep their contents, so with none current the next save appends them as a
            // new alert. Returning true keeps the press from the tree.
            m_nCurrentAlert = -1;
            SetMark(-1);
            UpdateStepButtons(-1);
            return true;
        }
    }
    return CContractSelDlg::eventFilter(watched, event);
}

// With Ctrl and Shift held the dialog is dragged from anywhere.
void CAlertsDlg::mousePressEvent(QMouseEvent* event) {
    const Qt::KeyboardModifiers drag = Qt::ControlModifier | Qt::ShiftModifier;
    if ((event->modifiers() & drag) == drag && event->button() == Qt::LeftButton) {
        m_bDragging = true;
        // The distance from the window's corner to the pointer stays fixed during the drag. With
        // the window at (100, 50) and a press at (130, 70) it is (30, 20), so a pointer at (200,
        // 90) puts the window at (170, 70).
        m_DragOffset = event->globalPosition().toPoint() - pos();
        return;
    }
    CContractSelDlg::mousePressEvent(event);
}

void CAlertsDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        move(event->globalPosition().toPoint() - m_DragOffset);
        return;
    }
    CContractSelDlg::mouseMoveEvent(event);
}

void CAlertsDlg::mouseReleaseEvent(QMouseEvent* event) {
    m_bDragging = false;
    CContractSelDlg::mouseReleaseEvent(event);
}

// --- watching the broadcast ---

win::LRESULT CAlertsDlg::OnBroadcast(win::WPARAM wParam, win::LPARAM lParam) {
    // The market index is in the low byte of wParam.
    const int market = int(wParam & 0xFF);
    // With no alert the block goes back unread.
    if (!m_Alerts.empty() && (market == kMarketCM || market == kMarketCD)) {
        const QByteArrayView message = PostedMessage(lParam);
        // The length is checked first, so the transaction code is never read from a block shorter
        // than a header.
        if (message.size() >= qsizetype(sizeof(MessageHeader)) &&
            ReadAt<int16_t>(reinterpret_cast<const uint8_t*>(message.data()) +
                            offsetof(MessageHeader, transCode)) == TransCode::OnlyMbpBcast) {
            // A copy, because CheckAlerts swaps the byte order in place and the posted block is to
            // stay as it came.
            std::vector<uint8_t> bytes(message.begin(), message.end());
            CheckAlerts(market, bytes);
        }
    }
    // The block is given back on every path, also when it was not read, and only after the last
    // use of the view made from it.
    if (lParam) gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    return 1;
}

void CAlertsDlg::CheckAlerts(int market, std::vector<uint8_t>& message) {
    const bool cm = market == kMarketCM;
    // The record count is checked against the message's length before a record is read.
    if (!(cm ? SwapOnlyMbpRecordsCM(message) : SwapOnlyMbpRecordsCD(message))) return;
    // The count occupies the two bytes just before the first record, already in host order after
    // the swap.
    const int16_t count = ReadAt<int16_t>(message.data() + MbpLayout::kOnlyMbpFirst - 2);
    const size_t size = cm ? MbpLayout::kOnlyMbpRecordCM : MbpLayout::kOnlyMbpRecordCD;
    for (int16_t r = 0; r < count; ++r) {
        const uint8_t* record = message.data() + MbpLayout::kOnlyMbpFirst + size_t(r) * size;
        // A capital-market record has a token of two bytes where the other has four, so each later
        // field lies two bytes earlier: 2 against 4, 6 against 8, 10 against 12.
        const int32_t token = cm ? ReadAt<int16_t>(record) : ReadAt<int32_t>(record);
        const int16_t bookType = ReadAt<int16_t>(record + (cm ? 2 : 4));
        const int32_t quantity = ReadAt<int32_t>(record + (cm ? 6 : 8));
        const int32_t ltp = ReadAt<int32_t>(record + (cm ? 10 : 12));
        // Every alert is tested against every record, so several alerts on one contract can all be
        // raised by one trade. RaiseAlert changes an alert in place but adds and removes none, so
        // the index and the reference stay good.
        for (size_t i = 0; i < m_Alerts.size(); ++i) {
            const AlertRecord& alert = m_Alerts[i];
            // These plain comparisons come first, so the database is asked only for records that
            // some enabled alert watches.
            if (!alert.enabled || alert.marketType != bookType || alert.token != token) continue;
            ContractRecord contract{};
            if (!gLocalDB || gLocalDB->GetSecRecordByToken(token, &contract) != 0) {
                SetStatus(QStringLiteral("Error: Invalid Token found in packet!"));
                continue;
            }
            const std::optional<QString> condition = Alerts::ConditionText(
                alert, ltp, quantity, market, Alerts::PriceDecimals(market, contract));
            // No memory of an earlier raise is kept: while the condition holds, each matching
            // record raises the alert again, unless it is a one-time alert.
            if (!condition) continue;
            RaiseAlert(int(i), Alerts::ContractText(alert.marketType, contract) + *condition);
        }
    }
}

CPopupMsgWnd* CAlertsDlg::PopupOf(int index) const {
    // The popup still belongs to m_Popups. The result is null until the alert has been raised for
    // the first time, and also for an index outside the list.
    return index >= 0 && index < int(m_Popups.size()) ? m_Popups[size_t(index)].get() : nullptr;
}

void CAlertsDlg::RaiseAlert(int index, const QString& text) {
    if (index < 0 || index >= int(m_Alerts.size())) return;
    AlertRecord& alert = m_Alerts[size_t(index)];
    const Alerts::SeverityLook look = Alerts::LookOf(alert.severity);
    // The sounds lie in the data folder of the market whose user keeps the alerts: a session is
    // only opened on the currency-derivatives market, whose profile names the drive.
    const QString sound =
        gHandler.GetPath(m_nMarket, DataPaths::kDataFolder) + QLatin1String(look.soundFile);
    const QString popupText = Alerts::PopupText(text, alert.severity);
    // Seconds to milliseconds: 30 gives 30000. The product is an int, which holds even the largest
    // 16-bit value times 1000.
    const int autoCloseMs = alert.autoCloseSeconds * 1000;
    // Each alert has one popup, made when it is first raised and reused afterwards, so repeated
    // raises update a text instead of piling up windows.
    std::unique_ptr<CPopupMsgWnd>& popup = m_Popups[size_t(index)];
    if (!popup) {
        popup = std::make_unique<win::Final<CPopupMsgWnd>>();
        const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        popup->Popup(popupText, QRect(0, caption, kAlertsDlgPopupWidth, kAlertsDlgPopupHeight),
                     autoCloseMs, &look.text, &look.back, nullptr, kAlertsDlgPopupStepMs);
        if (alert.warningSound) AlertSound::Play(sound);
    } else {
        // The sound again only when the popup was put away meanwhile.
        if (alert.warningSound && !popup->IsShowing()) AlertSound::Play(sound);
        popup->UpdateText(popupText, autoCloseMs, &look.text, &look.back);
    }
    if (alert.oneTime) {
        // Switched off in memory first, which ends the matching at once; then the row and the file
        // follow, so the alert is still off after the next load.
        alert.enabled = 0;
        WriteRow(m_pList->topLevelItem(index), alert);
        // When this alert is the marked one, the Enable box has to follow, or the next save would
        // read the old tick and enable it again.
        if (Mark() == index) ShowAlert(alert);
        if (!StoreAlerts()) {
            // The failure stays on the status line.
            SetStatus(
                QStringLiteral("Error: Couldn't store alerts to file while changing alert state!"));
            return;
        }
    }
    // The line breaks that space out the popup's text become blanks, since the status line has a
    // single line.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    SetStatus(QStringLiteral("Alert: ") + line);
}

void InstallAlertsDialog() {
    // The worker thread's request makes the dialog on the GUI thread, where it lives and takes
    // its messages.
    SetThreadKindWindowMaker(kAlertsDialogRequest, []() -> std::unique_ptr<win::CMsgTarget> {
        // Ownership is released from the dialog's own pointer type and passed on as a CMsgTarget,
        // so whoever receives the result decides how long the dialog lives.
        return std::unique_ptr<win::CMsgTarget>(
            win::CreateOnGuiThread<win::Final<CAlertsDlg>>().release());
    });
}
