/*
 * Edits the values a new order starts with, separately for each market, along with a few
 * application-wide choices such as self-trade prevention. Running the dialog fills the controls
 * from two sources: the stored database record (SetUpMarket) and the values held in gApp
 * (ShowUserChoices), in that order. The control handlers change just the dialog. OnSave validates
 * everything, stores the record, and then updates gApp, the order launcher and the user's
 * settings. Leaving the dialog writes the stored record to a backup file. Nearly all of this is
 * indexed by m_nMarket, which must be set before the controls are filled.
 */
#include "orders/OrderEntryDefaultDlg.h"

#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "orders/OrderLauncher.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/DialogParts.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/LogonValues.h"
#include "shell/UserValues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using DbResult::kDone;

// What the client master answers for a client it holds.
constexpr int16_t kClientExists = -5;
// Nine digits allow at most 999,999,999, which fits a 32-bit integer.
constexpr int kQuantityLimit = 9;
constexpr int kAccountLimit = 10;
constexpr int kRemarksLimit = 24;

// The order of these lists is part of the stored data: the record keeps the position plus one, so
// "ODDLOT" is stored as 2. Inserting or moving an entry would change the meaning of records
// already saved.
constexpr const char* kCdMarketTypes[] = {"NORMAL"};
constexpr const char* kCmMarketTypes[] = {"NORMAL", "ODDLOT", "RETDBT", "AUCTION", "ALL"};
// Stored as the quantity text whenever no quantity was typed, for the market-watch choice too;
// quantityChoice tells the two apart.
constexpr char kRegLotText[] = "REG LOT";
constexpr char kStpValue[] = "STP Default Value";
constexpr char kActiveLog[] = "'Cancel Active Order'.";

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

bool LoggedOn(int market) {
    return gApp.m_Sessions[market].m_bLoggedOn == 1;
}

QString ReadValue(const char* name, int market) {
    CAppSettings settings;
    QString text;
    settings.ReadUserValue(Latin(name), text, market);
    return text;
}

void WriteValue(const char* name, const QString& text, int market) {
    CAppSettings settings;
    settings.WriteUserValue(Latin(name), text, market);
}

// A quantity the defaults take: digits only and above 0.
bool ValidQuantity(const QString& text) {
    // An empty text passes the digit test but converts to 0 and so fails the second one, as does
    // "000". Signs, spaces and decimal points fail the first.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        return false;
    return text.toLongLong() > 0;
}

QByteArray OrderEntryDefaultDlgMemberId(int market) {
    const char* id = gApp.m_Sessions[market].m_szMemberId;
    // The length is bounded by the array's size, so an id that fills the array without a
    // terminator is not read past its end.
    return QByteArray(id, int(qstrnlen(id, sizeof gApp.m_Sessions[market].m_szMemberId)));
}

// Text fields are compared as texts and not as raw memory, so OnSave can recognise a record that
// would store nothing new.
bool SameRecord(const OrderEntryDefaults& a, const OrderEntryDefaults& b) {
    return FieldText(a.defaultQuantity) == FieldText(b.defaultQuantity) &&
           FieldText(a.remarks) == FieldText(b.remarks) && a.quantityChoice == b.quantityChoice &&
           a.marketType == b.marketType && a.proClient == b.proClient &&
           FieldText(a.accountNumber) == FieldText(b.accountNumber);
}

// The record as the database stores it, byte for byte.
QByteArray RecordBytes(const OrderEntryDefaults& d) {
    // Starting from an initialised record leaves no field undefined when its memory is copied out.
    // The byte array makes its own copy, so it may outlive this local.
    OrderEntryDefaultsRecord rec{};
    SetFieldText(rec.defaultQuantity, FieldText(d.defaultQuantity));
    SetFieldText(rec.remarks, FieldText(d.remarks));
    rec.quantityChoice = d.quantityChoice;
    rec.marketType = d.marketType;
    rec.proClient = d.proClient;
    SetFieldText(rec.accountNumber, FieldText(d.accountNumber));
    return QByteArray(reinterpret_cast<const char*>(&rec), int(sizeof rec));
}

} // namespace

// Builds the controls without values; those are loaded in exec, at the time the dialog is run.
COrderEntryDefaultDlg::COrderEntryDefaultDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(Latin(kCaption));
    DialogParts::UseDialogFont(this);
    BuildControls();
}

void COrderEntryDefaultDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* marketRow = new QHBoxLayout;
    m_pMarketLabel = new QLabel(QStringLiteral("Market"), this);
    m_pMarket = win::NamedItem(new QComboBox(this), kIdMarket);
    // Although hidden, the market list is still filled by OnInitDialog and read by OnMarketChange,
    // so it cannot simply be dropped.
    m_pMarketLabel->setVisible(false);
    m_pMarket->setVisible(false);
    marketRow->addWidget(m_pMarketLabel);
    marketRow->addWidget(m_pMarket);
    m_pEnable = win::NamedItem(new QRadioButton(QStringLiteral("&Enable"), this), kIdEnable);
    m_pDisable = win::NamedItem(new QRadioButton(QStringLiteral("&Disable"), this), kIdDisable);
    marketRow->addWidget(m_pEnable);
    marketRow->addWidget(m_pDisable);
    marketRow->addStretch();
    layout->addLayout(marketRow);

    auto* previous = new QGroupBox(QStringLiteral("Save Previous Order Details "), this);
    auto* previousRow = new QHBoxLayout(previous);
    m_pSaveAccount =
        win::NamedItem(new QCheckBox(QStringLiteral("&Account No."), previous), kIdSaveAccount);
    m_pSaveParticipant =
        win::NamedItem(new QCheckBox(QStringLiteral("&Participant"), previous), kIdSaveParticipant);
    previousRow->addWidget(m_pSaveAccount);
    previousRow->addWidget(m_pSaveParticipant);
    previousRow->addStretch();
    layout->addWidget(previous);

    m_pColOrder = win::NamedItem(new QCheckBox(QStringLiteral("COL Order"), this), kIdColOrder);
    m_pAccountCheckWarning =
        win::NamedItem(new QCheckBox(QStringLiteral("&Client A/C check warning required"), this),
                       kIdAccountCheckWarning);
    layout->addWidget(m_pColOrder);
    layout->addWidget(m_pAccountCheckWarning);

    auto* grid = new QGridLayout;
    m_pMarketType = win::NamedItem(new QComboBox(this), kIdMarketType);
    m_pProCli = win::NamedItem(new QComboBox(this), kIdProCli);
    m_pAccountLabel =
        win::NamedItem(new QLabel(QStringLiteral("Account No."), this), kIdAccountLabel);
    m_pAccount = win::NamedItem(new QComboBox(this), kIdAccount);
    // The list must be made editable before lineEdit() is used, because a list that is not
    // editable has no line edit and returns null.
    m_pAccount->setEditable(true);
    // An account typed and finished with Enter stays in the edit field without being added to the
    // list of known clients.
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    m_pAccount->lineEdit()->setMaxLength(kAccountLimit);
    grid->addWidget(new QLabel(QStringLiteral("Market Type"), this), 0, 0);
    grid->addWidget(m_pMarketType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pro-Cli"), this), 1, 0);
    grid->addWidget(m_pProCli, 1, 1);
    grid->addWidget(m_pAccountLabel, 2, 0);
    grid->addWidget(m_pAccount, 2, 1);
    layout->addLayout(grid);

    auto* quantity = new QGroupBox(QStringLiteral("Quantity"), this);
    auto* quantityRow = new QHBoxLayout(quantity);
    m_pMktWatch =
        win::NamedItem(new QRadioButton(QStringLiteral("MKT WATCH"), quantity), kIdMktWatch);
    m_pRegLot = win::NamedItem(new QRadioButton(QStringLiteral("REG LOT"), quantity), kIdRegLot);
    m_pDefaultQty =
        win::NamedItem(new QRadioButton(QStringLiteral("DEFAULT QTY"), quantity), kIdDefaultQty);
    m_pQuantity = win::NamedItem(new QLineEdit(quantity), kIdQuantity);
    m_pQuantity->setMaxLength(kQuantityLimit);
    m_pQuantityGroup = new QButtonGroup(this);
    // The button ids are the stored quantityChoice values, so the id handed to OnQuantityChoice is
    // already the mode and needs no translation.
    m_pQuantityGroup->addButton(m_pMktWatch, DefaultQuantity::kFromMarketWatch);
    m_pQuantityGroup->addButton(m_pRegLot, DefaultQuantity::kRegularLot);
    m_pQuantityGroup->addButton(m_pDefaultQty, DefaultQuantity::kTyped);
    for (QWidget* w : {static_cast<QWidget*>(m_pMktWatch), static_cast<QWidget*>(m_pRegLot),
                       static_cast<QWidget*>(m_pDefaultQty), static_cast<QWidget*>(m_pQuantity)})
        quantityRow->addWidget(w);
    layout->addWidget(quantity);

    m_pCrossGroup = new QGroupBox(QStringLiteral("Currency Combination"), this);
    auto* crossRow = new QHBoxLayout(m_pCrossGroup);
    m_pCrossDefaultQty = win::NamedItem(new QCheckBox(QStringLiteral("DEFAULT QTY"), m_pCrossGroup),
                                        kIdCrossDefaultQty);
    m_pCrossQuantity = win::NamedItem(new QLineEdit(m_pCrossGroup), kIdCrossQuantity);
    m_pCrossQuantity->setMaxLength(kQuantityLimit);
    crossRow->addWidget(m_pCrossDefaultQty);
    crossRow->addWidget(m_pCrossQuantity);
    // The group starts hidden, yet its controls are still loaded on opening and read by OnSave.
    m_pCrossGroup->setVisible(false);
    layout->addWidget(m_pCrossGroup);

    auto* remarksRow = new QHBoxLayout;
    m_pRemarks = win::NamedItem(new QLineEdit(this), kIdRemarks);
    m_pRemarks->setMaxLength(kRemarksLimit);
    // Remarks cannot be typed here; EnableControls and SetUpMarket disable the field again each
    // time they run.
    m_pRemarks->setEnabled(false);
    remarksRow->addWidget(new QLabel(QStringLiteral("Remarks"), this));
    remarksRow->addWidget(m_pRemarks);
    layout->addLayout(remarksRow);

    auto* stp = new QGroupBox(QStringLiteral("Self Trade Prevention Option"), this);
    auto* stpRow = new QHBoxLayout(stp);
    m_pCancelPassive = win::NamedItem(new QRadioButton(QStringLiteral("Cancel Passive Order"), stp),
                                      kIdCancelPassive);
    m_pCancelActive = win::NamedItem(new QRadioButton(QStringLiteral("Cancel Active Order"), stp),
                                     kIdCancelActive);
    stpRow->addWidget(m_pCancelPassive);
    stpRow->addWidget(m_pCancelActive);
    layout->addWidget(stp);

    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    layout->addWidget(m_pStatus);
    auto* buttons = new QHBoxLayout;
    m_pSave = win::NamedItem(new QPushButton(QStringLiteral("&Save"), this), kIdSave);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);
    // Without this, Enter in one of the edit fields would press a button of the dialog, for
    // instance saving a half-typed quantity.
    for (QPushButton* b : {m_pSave, m_pExit})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_pSave);
    buttons->addWidget(m_pExit);
    layout->addLayout(buttons);

    // The signals used are those of user actions (clicked, activated, textEdited). Setting a check
    // box, list or text from code does not raise them, so loading the controls does not run the
    // handlers. Switching to toggled or textChanged would break that.
    connect(m_pSave, &QPushButton::clicked, this, &COrderEntryDefaultDlg::OnSave);
    connect(m_pExit, &QPushButton::clicked, this, &COrderEntryDefaultDlg::OnExit);
    connect(m_pQuantityGroup, &QButtonGroup::idClicked, this,
            &COrderEntryDefaultDlg::OnQuantityChoice);
    connect(m_pEnable, &QRadioButton::clicked, this, [this] { OnEnableChoice(true); });
    connect(m_pDisable, &QRadioButton::clicked, this, [this] { OnEnableChoice(false); });
    connect(m_pSaveAccount, &QCheckBox::clicked, this, &COrderEntryDefaultDlg::OnSaveAccount);
    connect(m_pProCli, &QComboBox::activated, this, &COrderEntryDefaultDlg::OnProCliChange);
    connect(m_pMarketType, &QComboBox::activated, this, [this] { SetStatus(QString()); });
    connect(m_pMarket, &QComboBox::activated, this, &COrderEntryDefaultDlg::OnMarketChange);
    connect(m_pAccount->lineEdit(), &QLineEdit::textEdited, this,
            &COrderEntryDefaultDlg::OnAccountEdited);
    connect(m_pCrossDefaultQty, &QCheckBox::clicked, this,
            &COrderEntryDefaultDlg::OnCrossQuantityCheck);
}

// Values are loaded on each run, so a dialog object used twice shows the current state and not
// what was left in its controls.
int COrderEntryDefaultDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

// --- opening ---

void COrderEntryDefaultDlg::OnInitDialog() {
    const bool cm = LoggedOn(kMarketCM), cd = LoggedOn(kMarketCD);
    m_pMarket->clear();
    if (cm) m_pMarket->addItem(StringTable::LoadString(IDS_MARKET_TAG_CM));
    // The derivatives market also stands when none is logged on.
    if (cd || !cm) m_pMarket->addItem(StringTable::LoadString(IDS_MARKET_TAG_CD));
    // The cash market is taken when it alone is logged on, or when both are and it is the current
    // one. In the remaining cases, including no logon at all, it is the derivatives market.
    m_nMarket = cm && !cd ? kMarketCM : kMarketCD;
    if (cm && cd && gApp.m_nCurrentMarket == kMarketCM) m_nMarket = kMarketCM;
    m_pMarket->setCurrentText(
        StringTable::LoadString(m_nMarket == kMarketCM ? IDS_MARKET_TAG_CM : IDS_MARKET_TAG_CD));
    // The order matters: SetUpMarket enables some controls by market and stored record, and
    // ShowUserChoices then applies the Enable/Disable state and the save-account choice over them.
    SetUpMarket(m_nMarket);
    ShowUserChoices();

    // The cross-currency quantity: the one kept, or the one the user's settings hold.
    if (gApp.m_bCrossCurrency) {
        // Enabled() reads the Enable button, which ShowUserChoices has just set, so this has to
        // come after it.
        m_pCrossDefaultQty->setChecked(true);
        m_pCrossQuantity->setText(gApp.m_strCrossCurrency);
        m_pCrossQuantity->setEnabled(Enabled());
    } else {
        // The setting has the form WriteUserSettings gives it, flag and quantity parted by a
        // colon, for example "1:500". The box here follows whether a quantity was found, not the
        // flag.
        int flag = 0;
        QByteArray text;
        UserValues::ParseCrossCurrency(ReadValue("Cross Currency Value", m_nMarket).toLatin1(),
                                       flag, text);
        gApp.m_strCrossCurrency = QString::fromLatin1(text);
        m_pCrossQuantity->setText(gApp.m_strCrossCurrency);
        m_pCrossDefaultQty->setChecked(!text.isEmpty());
        m_pCrossQuantity->setEnabled(false);
    }
    m_pColOrder->setChecked(gApp.m_nCloseOutDefault == 1);
    m_pCancelActive->setChecked(gApp.m_nStpOption == 1);
    // Both buttons are set from one value, so anything other than 1 shows as cancelling the
    // passive order.
    m_pCancelPassive->setChecked(gApp.m_nStpOption != 1);
}

void COrderEntryDefaultDlg::ShowUserChoices() {
    const UserValues::OrderEntryModes& modes = gApp.m_OrderEntryModes[m_nMarket];
    const UserValues::ClientDetail& detail = gApp.m_ClientDetail[m_nMarket];
    const bool enabled = modes.a == 1;
    m_pEnable->setChecked(enabled);
    m_pDisable->setChecked(!enabled);
    // This comes before the account handling below, which narrows what it enables. The other way
    // round, an account locked by the save-account choice would be opened again.
    EnableControls(enabled);
    m_pAccountCheckWarning->setChecked(modes.b == 1);
    // A nonzero number means that the previous order's account is kept, so a fixed account and
    // Pro-Cli choice cannot be edited beside it. Keeping the participant depends on keeping the
    // account.
    const bool saveAccount = detail.number != 0;
    m_pSaveAccount->setChecked(saveAccount);
    if (saveAccount) {
        m_pAccount->setEnabled(false);
        m_pProCli->setEnabled(false);
    }
    m_pSaveParticipant->setChecked(saveAccount && detail.flag != 0);
    m_pSaveParticipant->setEnabled(saveAccount);
    m_pQuantity->setEnabled(FixedQuantity());
}

// Switches the controls whose values count only while defaults are enabled. The account-check
// warning, the save boxes and the self-trade choice are left alone, because OnSave takes them in
// the disabled state too.
void COrderEntryDefaultDlg::EnableControls(bool enabled) {
    m_pMarket->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_pMarketType, m_pProCli, m_pAccount, m_pRegLot, m_pDefaultQty, m_pQuantity,
             m_pCrossDefaultQty, m_pCrossQuantity, m_pColOrder})
        w->setEnabled(enabled);
    // Taking the quantity from the market watch is offered in the derivatives market alone.
    m_pMktWatch->setEnabled(enabled && m_nMarket == kMarketCD);
    m_pRemarks->setEnabled(false);
}

// Refills the lists for the market and then selects what its stored record says. The lists must be
// filled first, since the record's values are checked against their lengths.
void COrderEntryDefaultDlg::SetUpMarket(int market) {
    m_pMarketType->clear();
    if (market == kMarketCD)
        for (const char* type : kCdMarketTypes)
            m_pMarketType->addItem(Latin(type));
    else
        for (const char* type : kCmMarketTypes)
            m_pMarketType->addItem(Latin(type));
    m_pProCli->clear();
    // The order counts here as well: position plus one is the stored proClient value, so Pro is 1
    // and Cli is 2.
    m_pProCli->addItem(StringTable::LoadString(IDS_PROCLI_PRO));
    m_pProCli->addItem(StringTable::LoadString(IDS_PROCLI_CLI));
    m_pMktWatch->setEnabled(market == kMarketCD);
    if (market == kMarketCD) m_pRemarks->clear();
    m_pRemarks->setEnabled(false);
    FillAccountCombo(market);

    OrderEntryDefaults stored{};
    const bool found =
        gLocalDB && gLocalDB->GetOrderEntryDefaults(&stored, int16_t(market)) == kDone;
    // Regular lot and a hidden account are the starting point, and the record below changes them
    // only where it holds a value this market accepts.
    m_nQuantityMode = DefaultQuantity::kRegularLot;
    ShowAccount(false);
    if (!found) {
        m_pRegLot->setChecked(true);
        m_pMarketType->setCurrentIndex(0);
        m_pProCli->setCurrentIndex(0);
        m_pRemarks->clear();
    } else {
        // Stored values start at 1 and list positions at 0. A stored 4 selects "AUCTION" in the
        // cash market, but in the derivatives list of one entry it is out of range and the first
        // entry stays selected.
        if (stored.marketType >= 1 && stored.marketType <= m_pMarketType->count())
            m_pMarketType->setCurrentIndex(stored.marketType - 1);
        if (stored.proClient >= 1 && stored.proClient <= m_pProCli->count())
            m_pProCli->setCurrentIndex(stored.proClient - 1);
        if (stored.proClient == DefaultProClient::kClient) {
            ShowAccount(true);
            QString account = QString::fromLatin1(FieldText(stored.accountNumber)).trimmed();
            // In the cash market a client record without an account shows the placeholder; in the
            // derivatives market the field stays empty.
            if (market == kMarketCM && account.isEmpty())
                account = StringTable::LoadString(IDS_ACCOUNT_PLACEHOLDER);
            m_pAccount->setCurrentText(account);
        }
        const int mode = stored.quantityChoice;
        if (mode == DefaultQuantity::kFromMarketWatch) {
            m_pMktWatch->setChecked(true);
            m_nQuantityMode = mode;
        } else if (mode == DefaultQuantity::kTyped && market == kMarketCD) {
            m_pDefaultQty->setChecked(true);
            m_pQuantity->setText(QString::fromLatin1(FieldText(stored.defaultQuantity)));
            m_pQuantity->setEnabled(true);
            m_nQuantityMode = mode;
        } else {
            m_pRegLot->setChecked(true);
        }
    }
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QComboBox* combo : {m_pMarket, m_pMarketType, m_pProCli, m_pAccount})
            combo->setFont(*font);
    m_pMarket->setFocus();
}

// The placeholder is the first entry, ahead of the clients read for the member id, so the list has
// an entry even when there is no database or no client.
void COrderEntryDefaultDlg::FillAccountCombo(int market) {
    m_pAccount->clear();
    m_pAccount->addItem(StringTable::LoadString(IDS_ACCOUNT_PLACEHOLDER));
    std::vector<ClientRecord> clients;
    ClientKey key{};
    SetFieldText(key.memberId, OrderEntryDefaultDlgMemberId(market));
    if (gLocalDB) gLocalDB->ReadClientInfo(key, clients, market);
    for (const ClientRecord& c : clients)
        m_pAccount->addItem(QString::fromLatin1(FieldText(c.accountNumber)));
    if (!clients.empty()) m_pAccount->setCurrentIndex(0);
}

void COrderEntryDefaultDlg::ShowAccount(bool shown) {
    m_pAccountLabel->setVisible(shown);
    m_pAccount->setVisible(shown);
}

bool COrderEntryDefaultDlg::Enabled() const {
    return m_pEnable->isChecked();
}

bool COrderEntryDefaultDlg::FixedQuantity() const {
    // This looks at the defaults the launcher has loaded, not at the radio buttons, which may
    // already show a choice that has not been saved.
    return GetOrderLauncher()->m_Defaults[m_nMarket].quantityChoice == DefaultQuantity::kTyped;
}

// Without a widget the focus stays where it is. OnSave returns the call directly to stop at the
// first refused input and put the cursor on it.
void COrderEntryDefaultDlg::SetStatus(const QString& text, QWidget* focus) {
    m_pStatus->setText(text);
    if (focus) focus->setFocus();
}

// --- the controls ---

void COrderEntryDefaultDlg::OnQuantityChoice(int id) {
    SetStatus(QString());
    m_nQuantityMode = id;
    // A quantity typed earlier is dropped on each click, even when DEFAULT QTY is clicked again.
    m_pQuantity->clear();
    m_pQuantity->setEnabled(id == DefaultQuantity::kTyped);
    if (id == DefaultQuantity::kTyped) m_pQuantity->setFocus();
}

// Affects the controls alone; the choice takes effect on Save. EnableControls(true) opens all
// dependent fields, so those governed by another box or button are set again afterwards.
void COrderEntryDefaultDlg::OnEnableChoice(bool enabled) {
    EnableControls(enabled);
    if (!enabled) return;
    const bool saveAccount = m_pSaveAccount->isChecked();
    m_pAccount->setEnabled(!saveAccount);
    m_pProCli->setEnabled(!saveAccount);
    m_pQuantity->setEnabled(m_pDefaultQty->isChecked());
    m_pCrossQuantity->setEnabled(m_pCrossDefaultQty->isChecked());
}

void COrderEntryDefaultDlg::OnSaveAccount() {
    if (m_pSaveAccount->isChecked()) {
        m_pAccount->setEnabled(false);
        m_pProCli->setEnabled(false);
        // The fixed account is cleared because the account of the previous order will be used in
        // its place.
        m_pAccount->setCurrentText(QString());
        m_pSaveParticipant->setEnabled(true);
        return;
    }
    m_pSaveParticipant->setChecked(false);
    m_pSaveParticipant->setEnabled(false);
    // Releasing the account opens these fields only if the defaults themselves are enabled.
    m_pAccount->setEnabled(Enabled());
    m_pProCli->setEnabled(Enabled());
}

void COrderEntryDefaultDlg::OnProCliChange() {
    SetStatus(QString());
    // The account matters for client orders alone, so it is shown when the selected position plus
    // one is the client value.
    ShowAccount(m_pProCli->currentIndex() + 1 == DefaultProClient::kClient);
}

void COrderEntryDefaultDlg::OnMarketChange() {
    SetStatus(QString());
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all three are cleared and then restored before SetUpMarket selects one.
    m_pQuantityGroup->setExclusive(false);
    for (QAbstractButton* b : m_pQuantityGroup->buttons())
        b->setChecked(false);
    m_pQuantityGroup->setExclusive(true);
    ShowAccount(false);
    m_pMktWatch->setEnabled(false);
    const bool onlyCd = LoggedOn(kMarketCD) && !LoggedOn(kMarketCM);
    const bool cm = m_pMarket->currentText() == StringTable::LoadString(IDS_MARKET_TAG_CM);
    // If only the derivatives market is logged on it is taken whatever the list says.
    m_nMarket = onlyCd || !cm ? kMarketCD : kMarketCM;
    SetUpMarket(m_nMarket);
    ShowUserChoices();
}

void COrderEntryDefaultDlg::OnAccountEdited() {
    // Accounts are letters and digits: anything else typed goes again, with a beep.
    QLineEdit* edit = m_pAccount->lineEdit();
    const int caret = edit->cursorPosition();
    // After a deletion at the start of the text there is no character before the caret, and index
    // -1 would be out of range.
    if (caret <= 0) return;
    const QString text = edit->text();
    const QChar typed = text.at(caret - 1);
    // The range test comes first, so characters outside ASCII are rejected without being passed to
    // IsAlphaNumeric.
    if (typed.unicode() < 128 && gHandler.IsAlphaNumeric(typed.unicode())) return;
    // Typing "-" after "AB" gives "AB-" with the caret at 3; the text becomes "AB" and the caret
    // goes to 2. The caret has to be set after setText, which moves it to the end. setText does
    // not raise textEdited, so this handler is not entered again.
    edit->setText(text.left(caret - 1) + text.mid(caret));
    edit->setCursorPosition(caret - 1);
    win::MessageBeep(win::MB_BEEP_DEFAULT);
}

void COrderEntryDefaultDlg::OnCrossQuantityCheck() {
    // The quantity is cleared on ticking and unticking alike, so a ticked box needs a newly typed
    // value before Save accepts it.
    m_pCrossQuantity->clear();
    m_pCrossQuantity->setEnabled(m_pCrossDefaultQty->isChecked());
    if (m_pCrossDefaultQty->isChecked()) m_pCrossQuantity->setFocus();
    SetStatus(QString());
}

// --- Save ---

void COrderEntryDefaultDlg::OnSave() {
    const int m = m_nMarket;
    const bool enabled = Enabled();
    // Every choice is checked before any is taken, so that a refused Save leaves the values as
    // they were and a later Save still finds what changed.
    const QString crossText = m_pCrossQuantity->text();
    // With the defaults disabled the box is ignored, so a quantity left in its field cannot block
    // the Save.
    const bool cross = enabled && m_pCrossDefaultQty->isChecked();
    if (cross && crossText.isEmpty()) return SetStatus(Latin(kEnterCrossQty), m_pCrossQuantity);
    if (cross && !ValidQuantity(crossText))
        return SetStatus(Latin(kInvalidCrossQty), m_pCrossQuantity);

    // Stays empty when the defaults are disabled, and is then not stored.
    OrderEntryDefaults record{};
    if (enabled) {
        SetFieldText(record.remarks, m_pRemarks->text().trimmed().toLatin1());
        // Regular lot is also the result when none of the three buttons is checked.
        if (m_pMktWatch->isChecked() || !m_pDefaultQty->isChecked()) {
            SetFieldText(record.defaultQuantity, kRegLotText);
            record.quantityChoice = m_pMktWatch->isChecked() ? DefaultQuantity::kFromMarketWatch
                                                             : DefaultQuantity::kRegularLot;
        } else {
            const QString typed = m_pQuantity->text();
            if (typed.isEmpty()) return SetStatus(Latin(kEnterQty), m_pQuantity);
            if (!ValidQuantity(typed)) return SetStatus(Latin(kInvalidQty), m_pQuantity);
            SetFieldText(record.defaultQuantity, typed.toLatin1());
            record.quantityChoice = DefaultQuantity::kTyped;
        }
        record.marketType = int16_t(m_pMarketType->currentIndex() + 1);
        record.proClient = int16_t(m_pProCli->currentIndex() + 1);
        if (record.proClient == DefaultProClient::kClient) {
            const QByteArray account = m_pAccount->currentText().trimmed().toLatin1();
            SetFieldText(record.accountNumber, account);
            // An empty account or the placeholder is accepted without a lookup: the default is
            // then a client order with no particular account.
            if (!account.isEmpty() && account != StringTable::Load(IDS_ACCOUNT_PLACEHOLDER)) {
                ClientKey key{};
                SetFieldText(key.accountNumber, account);
                SetFieldText(key.memberId, OrderEntryDefaultDlgMemberId(m));
                // ClientExists reports a client it holds with its own code and not with kDone. Any
                // other answer, or a missing database, refuses the account.
                if (!gLocalDB || gLocalDB->ClientExists(key) != kClientExists)
                    return SetStatus(Latin(kNotInClientMaster), m_pAccount);
            }
        }
    }

    // Work goes on in copies, so returning early, for instance when the database refuses the
    // record, leaves gApp unchanged.
    UserValues::OrderEntryModes modes = gApp.m_OrderEntryModes[m];
    UserValues::ClientDetail detail = gApp.m_ClientDetail[m];
    const int stp = m_pCancelActive->isChecked() ? 1 : 0;
    bool changed = stp != gApp.m_nStpOption;
    // Notes a difference before overwriting the value; calling it after a plain assignment would
    // miss the change.
    const auto take = [&changed](auto& value, int now) {
        if (value != now) changed = true;
        value = now;
    };
    take(modes.b, m_pAccountCheckWarning->isChecked() ? 1 : 0);
    take(detail.number, m_pSaveAccount->isChecked() ? 1 : 0);
    take(detail.flag, m_pSaveParticipant->isChecked() ? 1 : 0);
    // These zero and empty values are what a Save with the defaults disabled puts into gApp, so it
    // also clears the cross-currency quantity and the COL default.
    int crossFlag = 0;
    QString crossKept;
    int col = 0;
    if (enabled) {
        if (cross) {
            if (crossText != gApp.m_strCrossCurrency || gApp.m_bCrossCurrency != 1) changed = true;
            crossFlag = 1;
            crossKept = crossText;
        } else if (gApp.m_bCrossCurrency) {
            changed = true;
        }
        take(modes.a, 1);
        col = m_pColOrder->isChecked() ? 1 : 0;
        if (col != gApp.m_nCloseOutDefault) changed = true;
    }

    // Must be read before gApp takes the new modes below, or the step from enabled to disabled
    // could not be seen.
    const bool wasEnabled = gApp.m_OrderEntryModes[m].a == 1;
    if (enabled) {
        OrderEntryDefaults stored{};
        const bool found =
            gLocalDB && gLocalDB->GetOrderEntryDefaults(&stored, int16_t(m)) == kDone;
        // The early exit needs both an equal stored record and no change in the other choices. A
        // market with no record yet is stored even if nothing was touched.
        if (found && SameRecord(stored, record) && !changed) return SetStatus(Latin(kNoChanges));
        // A record the database did not take changes nothing.
        if (!gLocalDB || gLocalDB->StoreOrderEntryDefaults(record, int16_t(m)) != kDone) return;
    } else {
        // Disabling does not touch the database record, so the earlier defaults are there again
        // when the dialog is next opened.
        modes.a = 0;
    }

    // From here on nothing is refused. gApp has to be complete before WriteUserSettings, which
    // writes from gApp and not from the controls.
    gApp.m_OrderEntryModes[m] = modes;
    gApp.m_ClientDetail[m] = detail;
    gApp.m_nStpOption = stp;
    gApp.m_bCrossCurrency = crossFlag;
    gApp.m_strCrossCurrency = crossKept;
    gApp.m_nCloseOutDefault = col;
    // The launcher takes the new record, or (disabled) no defaults at all.
    if (enabled || wasEnabled) GetOrderLauncher()->LoadDefaults(m, enabled);
    WriteUserSettings();
    SetStatus(Latin(enabled || wasEnabled || changed ? kStored : kNoChanges));
}

void COrderEntryDefaultDlg::WriteUserSettings() {
    const int m = m_nMarket;
    const UserValues::OrderEntryModes& modes = gApp.m_OrderEntryModes[m];
    // The two modes are joined by a semicolon: defaults enabled without the account warning give
    // "1;0".
    WriteValue("Order Entry Default", QStringLiteral("%1;%2").arg(modes.a).arg(modes.b), m);
    WriteValue("Client Detail",
               QString::fromLatin1(UserValues::ClientDetailText(gApp.m_ClientDetail[m])), m);
    WriteValue("Cross Currency Value",
               QStringLiteral("%1:%2").arg(gApp.m_bCrossCurrency).arg(gApp.m_strCrossCurrency), m);
    WriteValue("COL Default Value", QString::number(gApp.m_nCloseOutDefault), m);
    const QString stp = QString::number(gApp.m_nStpOption);
    // The self-trade option is written and logged only when it differs from the stored setting, so
    // repeated Saves add no log lines. Because of this return, a setting that must be written each
    // time belongs above it.
    if (ReadValue(kStpValue, m) == stp) return;
    WriteValue(kStpValue, stp, m);
    gHandlerShell.WriteSelfTradePreventionLog(
        QString::asprintf("%s %s", LogonValues::kStpLogText,
                          gApp.m_nStpOption == 1 ? kActiveLog : LogonValues::kCancelPassive));
}

// --- Exit ---

QString COrderEntryDefaultDlg::BackupFileName(int market) {
    // The user id is a number, so the name never leaves the user's folder.
    return gHandler.GetPath(market, DataPaths::kUserDatabase) + QStringLiteral("\\defaultord") +
           QString::number(gApp.m_Sessions[market].m_nUserId) + QStringLiteral(".dat");
}

// The dialog is closed first, so a warning about a failed backup appears after it and does not
// keep it open.
void COrderEntryDefaultDlg::OnExit() {
    accept();
    WriteBackupFile();
}

// Escape and the window's close button arrive here and are treated as Exit, so the backup is
// written for them too and exec returns the accepted result.
void COrderEntryDefaultDlg::reject() {
    OnExit();
}

// Saves what the database holds for the market last shown, not what the controls show, so edits
// that were not saved are left out. Without a stored record the file is written empty, which
// replaces an older backup.
void COrderEntryDefaultDlg::WriteBackupFile() {
    QByteArray bytes;
    OrderEntryDefaults stored{};
    if (gLocalDB && gLocalDB->GetOrderEntryDefaults(&stored, int16_t(m_nMarket)) == kDone)
        bytes = RecordBytes(stored);
    if (zfs::WriteWholeFile(BackupFileName(m_nMarket), bytes) != zfs::ERROR_SUCCESS)
        win::MessageBox(GetSafeHwnd(), Latin(kNoBackup), Latin(kBackupCaption),
                        win::MB_OK | win::MB_ICONWARNING);
}

void InstallOrderEntryDefaultDlg() {
    // Registers how the dialog is made, so the code that runs command dialogs can open it by its
    // kind without knowing this class.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OrderEntryDefault,
                             CommandDialogs::DialogMaker<COrderEntryDefaultDlg>());
}
