/*
 * Runs the dialog that copies trades, orders and spread orders of the CD market to text files,
 * once on OK or again and again on a timer. Both ways meet in TakeBackup, which turns the fields
 * into m_criteria, checks them, hands them with m_options to a new COnlineBackupWriter and shows
 * the result as status text. m_options holds the choices of each category while the panel shows
 * just one, so a switch of category must store the old values before it loads the new ones.
 * m_filed remembers up to which second each output file is filled, and the next tick starts from
 * there. OnInitDialog has to run before the dialog is used, and ReleaseResources closes the
 * databases that were opened because nobody was logged on.
 */
#include "posttrade/OnlineBackupDlg.h"

#include "controls/DateTimePicker.h"
#include "controls/GEdit.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/UserStatusRecords.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/UserTypes.h"
#include "shell/UserValues.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kBkpDlgTitle = "OnLineBackUp";
constexpr const char* kBkpDlgCaption = "ZOVA-CDS";
constexpr const char* kBkpAllAccounts = "All";
constexpr const char* kBkpAllClients = "All Clients";
constexpr const char* kBkpPro = "Pro";
constexpr const char* kBkpCdMarketName = "CD";
constexpr int kBkpNoClientRecords = 7;

// The order must follow the BackupCategory values, because the array is indexed by them. The texts
// must also differ from each other: GetCurrentCategory finds a category by comparing the text of
// the list row with its copy of these names.
const char* const kBkpCategoryNames[BackupCategory::Count] = {"Trade", "Order", "Spread",
                                                              "Exercise", "Position Liquidation"};

// The Book Type texts and their codes.
struct BkpBookType {
    uint16_t text;
    int code;
};
const BkpBookType kBkpBookTypes[] = {
    {IDS_MKT_ALL, 0},
    {IDS_INQ_BOOK_REGULAR, 1},
    {IDS_INQ_BOOK_SPECIAL, 2},
    {IDS_INQ_BOOK_STOP_LOSS, 3},
    {IDS_INQ_BOOK_NEGOTIATED, 4},
    {IDS_INQ_BOOK_ODD, 5},
    {IDS_INQ_BOOK_RETAIL, 6},
    {IDS_INQ_BOOK_AUCTION, 7},
};

QString BkpText(uint16_t id) {
    return StringTable::LoadString(id);
}

// Counts seconds from kHostEpochUnix, on the market's clock rather than the computer's. This is
// the scale of m_filed and of the start and end times in the criteria, so values from here can be
// compared with them directly.
qint64 BkpNowHost() {
    return ExchangeTime::NowUnix() + ExchangeTime::CurrentMarketClockOffset() -
           ExchangeTime::kHostEpochUnix;
}
ExchangeTime::Civil BkpNowCivil() {
    return ExchangeTime::FromUnix(ExchangeTime::NowUnix() +
                                  ExchangeTime::CurrentMarketClockOffset());
}
QString BkpTodayText() {
    QByteArray date;
    gHandler.FormatHostDate(BkpNowHost(), date);
    return QString::fromLatin1(date);
}
// The exchange's current time as HH:MM.
QString BkpNowText() {
    const ExchangeTime::Civil now = BkpNowCivil();
    return QString::asprintf("%02d:%02d", now.hour, now.minute);
}

// Not the opposite of BkpOffline. With a session on another market only, both are false; the login
// market list then stays empty, m_nLoginMarket becomes -1, and neither OK nor a tick takes a
// backup.
bool BkpCdLoggedOn() {
    return gApp.m_Sessions[kMarketCD].m_bLoggedOn != 0;
}
bool BkpOffline() {
    return gApp.GetLoggedOnMarketCount() == 0;
}

// A typed number of the Start No and End No fields; 0 when there is none.
double BkpNumberOf(const QString& text) {
    return UserValues::LeadingDouble(text.trimmed().toLatin1());
}
// Zero shows as an empty field and BkpNumberOf reads an empty field as 0, so "no number" survives
// the way to the screen and back. Other values are printed without decimals.
QString BkpNumberText(double value) {
    return value == 0 ? QString() : QString::asprintf("%.0f", value);
}

// The comparison ignores case and the first match wins. A text that is not in the table gives 0,
// the same code as the entry for all books.
int BkpBookTypeCode(const QString& text) {
    for (const BkpBookType& b : kBkpBookTypes)
        if (text.compare(BkpText(b.text), Qt::CaseInsensitive) == 0) return b.code;
    return 0;
}

// The HH:MM typing rule of the time fields, after the change with the caret behind it: the
// character just typed stays only where it belongs; a third digit gets its ':' first.
bool BkpTimeTyping(QString& text, int& caret) {
    const int p = caret, n = int(text.size());
    // With the caret at the start there is no character before it to judge, and text[p - 1] would
    // read outside the text.
    if (p < 1) return false;
    const QChar typed = text[p - 1];
    const auto drop = [&] {
        text.remove(p - 1, 1);
        caret = p - 1;
        return true;
    };
    // Covers the two places where a digit may stand: the hour while no more than two characters
    // exist, and the minutes behind the colon.
    if ((p < 3 && n < 3) || (p >= 4 && p <= 5 && n >= 4 && n <= 5)) {
        if (!typed.isDigit()) return drop();
        // The first hour digit may be 0 to 2, and after a 2 the second may be 0 to 3. So "23"
        // stays, while the 4 of "24" is removed and "2" is left.
        if (p == 1) return typed <= '2' ? false : drop();
        if (p == 2) return text[0] == '2' && typed >= '4' ? drop() : false;
        return false;
    }
    // The third digit is the tens of the minutes, hence the limit below 6. For "097" this test
    // fails and the 7 is dropped by the last line.
    if (p == 3 && n == 3 && typed.isDigit() && typed < '6') {
        text.insert(2, ':');
        caret = 4;
        return true;
    }
    return drop();
}

} // namespace

// The category names must be copied before the lists and panels are filled, since those take their
// texts from m_strCategoryNames. The free space query is kept as a member and given to each
// writer, so it can be replaced in one place.
COnlineBackupDlg::COnlineBackupDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    setWindowTitle(QString::fromLatin1(kBkpDlgTitle));
    for (int i = 0; i < BackupCategory::Count; ++i)
        m_strCategoryNames[i] = QString::fromLatin1(kBkpCategoryNames[i]);
    m_strDataFolder = gHandler.GetPath(kMarketCD, DataPaths::kDataFolder) + '\\';
    m_freeSpace = zfs::FreeSpace;
    BuildTemplate();
}

COnlineBackupDlg::~COnlineBackupDlg() = default;

// Finds the control by the object name that BuildTemplate gave it. An id that was not named there
// yields null, and the callers here use the result without a test, so a new id must be named
// before it is looked up.
QCheckBox* COnlineBackupDlg::Check(int id) const {
    return findChild<QCheckBox*>(win::DialogItemName(id));
}
QPushButton* COnlineBackupDlg::Button(int id) const {
    return findChild<QPushButton*>(win::DialogItemName(id));
}

// Creates the controls, gives them their object names and connects them; the values come later,
// from OnInitDialog. The naming has to come before the connections at the end, because these find
// most controls by id through Combo, Check and Edit.
void COnlineBackupDlg::BuildTemplate() {
    const auto named = [](auto* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    const auto label = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
    const auto edit = [&](int id, QWidget* parent) { return named(new QLineEdit(parent), id); };

    // Who: the market, the user and the client accounts.
    auto* who = new QGroupBox(QStringLiteral("User"), this);
    auto* whoGrid = new QGridLayout(who);
    auto* member = named(new win::Final<CGEdit>(CGEdit::KindAlphaNumeric, 0, -1, who), IdMemberId);
    auto* account = named(new QComboBox(who), IdClientAccount);
    account->setEditable(true);
    account->setInsertPolicy(QComboBox::NoInsert);
    auto* branchLabel = named(label("Branch ID:"), IdBranchLabel);
    auto* password = edit(IdPassword, who);
    password->setEchoMode(QLineEdit::Password);
    auto* passwordLabel = named(label("Password:"), IdPasswordLabel);
    whoGrid->addWidget(label("Login Market:"), 0, 0);
    whoGrid->addWidget(named(new QComboBox(who), IdLoginMarket), 0, 1);
    whoGrid->addWidget(label("Member ID:"), 0, 2);
    whoGrid->addWidget(member, 0, 3);
    whoGrid->addWidget(label("User ID:"), 1, 0);
    whoGrid->addWidget(edit(IdUserId, who), 1, 1);
    whoGrid->addWidget(branchLabel, 1, 2);
    whoGrid->addWidget(edit(IdBranchId, who), 1, 3);
    whoGrid->addWidget(passwordLabel, 2, 0);
    whoGrid->addWidget(password, 2, 1);
    whoGrid->addWidget(label("Cli A/C No:"), 2, 2);
    whoGrid->addWidget(account, 2, 3);

    // What: the contract and the book.
    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    auto* fields = new QGridLayout(contract);
    const std::pair<const char*, QWidget*> contractFields[] = {
        {"Market Type", named(new QComboBox(contract), ContractCtl::MarketType)},
        {"Instrument", named(new QComboBox(contract), ContractCtl::Instrument)},
        {"Symbol", &SymbolEdit()},
        {"Series", edit(ContractCtl::Series, contract)},
        {"Expiry Date", &ExpiryEdit()},
        {"Strike Price", edit(ContractCtl::Strike, contract)},
        {"Option Type", named(new QComboBox(contract), ContractCtl::OptionType)},
        {"Book Type", named(new QComboBox(contract), IdBookType)}};
    int column = 0;
    for (const auto& [text, w] : contractFields) {
        // Each field takes two grid rows, the label above and the control below, with four fields
        // side by side. Field 5 gets 5 / 4 * 2 = 2, so its label is in row 2 and its control in
        // row 3, both in column 5 % 4 = 1.
        const int row = column / 4 * 2;
        fields->addWidget(label(text), row, column % 4);
        fields->addWidget(w, row + 1, column % 4);
        ++column;
    }

    // When: the period and the timer.
    auto* when = new QGroupBox(QStringLiteral("Period"), this);
    auto* times = new QGridLayout(when);
    const std::pair<const char*, int> periodFields[] = {{"Start Date", IdStartDate},
                                                        {"Start Time", IdStartTime},
                                                        {"End Date", IdEndDate},
                                                        {"End Time", IdEndTime}};
    column = 0;
    // Measures a date of the form DDMMMYYYY with W as a wide letter, so that each month name fits
    // in the dialog's font.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("00WWW0000")) + 16;
    for (const auto& [text, id] : periodFields) {
        times->addWidget(label(text), 0, column);
        QLineEdit* field = edit(id, when);
        if (id == IdStartDate || id == IdEndDate) field->setMinimumWidth(dateWidth);
        times->addWidget(field, 1, column++);
    }
    auto* timed = named(new QCheckBox(QStringLiteral("Backup every"), when), IdTimedBackup);
    m_pInterval = named(new QTimeEdit(when), IdInterval);
    m_pInterval->setDisplayFormat(QStringLiteral("HH:mm"));
    DateTimePicker::SelectFieldOnClick(m_pInterval);
    auto* startStop = named(new QPushButton(QStringLiteral("Start"), when), IdStartStop);
    // Without this a button in a dialog can become the one that Enter presses. Enter is meant for
    // OK, which is set as the default button below.
    startStop->setAutoDefault(false);
    times->addWidget(timed, 2, 0);
    times->addWidget(m_pInterval, 2, 1);
    times->addWidget(label("(HH:MM)"), 2, 2);
    times->addWidget(startStop, 2, 3);

    // Where: the files.
    auto* where = new QGroupBox(QStringLiteral("Output"), this);
    auto* out = new QGridLayout(where);
    auto* format = edit(IdFormat, where);
    format->setReadOnly(true);
    auto* browse = named(new QPushButton(QStringLiteral("..."), where), IdBrowse);
    browse->setAutoDefault(false);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    out->addWidget(label("Format"), 0, 0);
    out->addWidget(format, 0, 1);
    out->addWidget(
        named(new QCheckBox(QStringLiteral("Append date to FileName"), where), IdAppendDate), 0, 2,
        1, 2);
    out->addWidget(label("Directory"), 1, 0);
    out->addWidget(edit(IdDirectory, where), 1, 1, 1, 2);
    out->addWidget(browse, 1, 3);

    // Which: the categories and the shown one's choices.
    auto* categories = new QGroupBox(QStringLiteral("Category"), this);
    auto* categoryBox = new QVBoxLayout(categories);
    m_pCategories = named(new QListWidget(categories), IdCategories);
    m_pCategories->setMaximumWidth(
        m_pCategories->fontMetrics().horizontalAdvance(QStringLiteral("Position Liquidation")) +
        24);
    categoryBox->addWidget(m_pCategories);
    m_pCategoryGroup = named(new QGroupBox(categories), IdCategoryGroup);
    auto* panel = new QGridLayout(m_pCategoryGroup);
    panel->addWidget(named(new QCheckBox(m_pCategoryGroup), IdCategoryCheck), 0, 0, 1, 2);
    const std::pair<const char*, int> sides[] = {
        {"Open Buy", IdOpenBuy},     {"Close Buy", IdCloseBuy}, {"Open Sell", IdOpenSell},
        {"Close Sell", IdCloseSell}, {"Give Up", IdOption1},    {"Confirm", IdOption2}};
    int index = 0;
    for (const auto& [text, id] : sides) {
        // Two check boxes per row, starting under the category box in row 0. The sixth, index 5,
        // lands in row 3, which is why the number fields start at row 4; more boxes here would
        // need a higher start there.
        panel->addWidget(named(new QCheckBox(QString::fromLatin1(text), m_pCategoryGroup), id),
                         1 + index / 2, index % 2);
        ++index;
    }
    const std::pair<const char*, int> numbers[] = {{"Start No", IdStartNo}, {"End No", IdEndNo}};
    int row = 4;
    for (const auto& [text, id] : numbers) {
        panel->addWidget(label(text), row, 0);
        QLineEdit* number = edit(id, m_pCategoryGroup);
        number->setMaxLength(16);
        // Only digits can be typed, so neither a sign nor a decimal point reaches BkpNumberOf from
        // the keyboard. An empty field is still allowed and means no bound.
        number->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number));
        panel->addWidget(number, row++, 1);
    }
    panel->addWidget(label("FileName"), row, 0);
    auto* fileName =
        named(new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, m_pCategoryGroup), IdFileName);
    fileName->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("SPREADCD_20Jan2026.TXT")));
    panel->addWidget(fileName, row++, 1);
    panel->addWidget(named(label("Participant"), IdParticipantLabel), row, 0);
    panel->addWidget(edit(IdParticipant, m_pCategoryGroup), row, 1);
    categoryBox->addWidget(m_pCategoryGroup);

    m_pStatus = named(new QLabel(this), IdStatus);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setFrameShape(QFrame::StyledPanel);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 6);

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), IdOk);
    ok->setDefault(true);
    auto* exit = named(new QPushButton(QStringLiteral("E&xit"), this), IdExit);
    exit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addWidget(who);
    left->addWidget(contract);
    left->addWidget(when);
    left->addWidget(where);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addWidget(categories, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(startStop, &QPushButton::clicked, this, [this] { OnStartStop(); });
    // Check boxes are connected by clicked, which Qt sends for the user's click but not for
    // setChecked. Code that ticks a box must therefore call the handler or set the stored option
    // itself, as ApplySavedSettings and OnCategoryCheck do.
    connect(timed, &QCheckBox::clicked, this, [this] { OnTimedBackupCheck(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = zfs::UserPath(QFileDialog::getExistingDirectory(
            this, QStringLiteral("Select a Starting Directory"),
            zfs::NativePath(zfs::UserPath(Edit(IdDirectory)->text()))));
        // An empty folder means the choice was cancelled; the field and m_strDirectory then keep
        // what they had.
        if (folder.isEmpty()) return;
        Edit(IdDirectory)->setText(folder);
        m_strDirectory = folder;
    });
    // The activated signal comes only from a choice by the user. After setting the combo from
    // code, ApplySavedSettings has to call this handler itself to refill the fields that depend on
    // it.
    connect(Combo(ContractCtl::MarketType), &QComboBox::activated, this,
            [this] { OnSelChangeMarketType(); });
    connect(Combo(ContractCtl::Instrument), &QComboBox::activated, this,
            [this] { OnSelChangeInstrumentBackup(); });
    // Unlike activated, currentRowChanged is also sent when code moves the row. Places that
    // rebuild or preset the list block its signals, because OnSelChangeCategory would store the
    // fields on screen into the options of the previous category.
    connect(m_pCategories, &QListWidget::currentRowChanged, this, [this] {
        if (m_pCategories->signalsBlocked()) return;
        OnSelChangeCategory();
    });
    connect(Check(IdCategoryCheck), &QCheckBox::clicked, this, [this] { OnCategoryCheck(); });
    for (int id :
         {int(IdOpenBuy), int(IdCloseBuy), int(IdOpenSell), int(IdCloseSell), int(IdOption2)})
        connect(Check(id), &QCheckBox::clicked, this, [this, id] { StoreSide(id); });
    // Has its own handler instead of StoreSide, because for trades this box also governs the
    // Confirm box and the participant field.
    connect(Check(IdOption1), &QCheckBox::clicked, this, [this] { OnOptionCheck1(); });
    for (int id : {int(IdStartTime), int(IdEndTime)}) {
        QLineEdit* time = Edit(id);
        // textEdited is sent for typing only, so the setText below does not bring the handler back
        // into itself. setText moves the caret to the end, hence the caret is set again after it.
        connect(time, &QLineEdit::textEdited, this, [time] {
            QString text = time->text();
            int caret = time->cursorPosition();
            if (!BkpTimeTyping(text, caret)) return;
            time->setText(text);
            time->setCursorPosition(caret);
        });
    }
    for (int id : {int(IdStartDate), int(IdEndDate)})
        connect(Edit(id), &QLineEdit::textEdited, this, [this] { OnUpdateDateField(); });
}

// --- opening ---

void COnlineBackupDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    m_bTimerRunning = 0;
    m_bTimedRun = 0;
    // Only the hour and minute count in IntervalMs, so the extra second does not matter and the
    // starting interval is one minute.
    m_pInterval->setTime(QTime(0, 1, 1));
    m_pInterval->setEnabled(false);
    Button(IdStartStop)->setEnabled(false);
    Button(IdStartStop)->setText(QStringLiteral("Start"));
    // Nothing is filed yet, so a first tick starts at the Start Date and Start Time fields.
    for (FiledTarget& filed : m_filed)
        filed = {};
    Edit(IdMemberId)->setMaxLength(5);
    Edit(IdUserId)->setMaxLength(5);
    Edit(IdParticipant)->setMaxLength(12);
    Edit(IdFileName)->setMaxLength(256);
    Edit(ContractCtl::Series)->setMaxLength(2);
    SymbolEdit().SetLimitText(10);

    QComboBox* market = Combo(IdLoginMarket);
    market->clear();
    const bool offline = BkpOffline();
    if (offline || BkpCdLoggedOn()) market->addItem(QString::fromLatin1(kBkpCdMarketName));
    market->setCurrentIndex(0);
    if (offline) {
        if (!gApp.OpenCommonDatabase(kMarketCD)) {
            win::MessageBox(0, QStringLiteral("Error while opening  Common database"),
                            QString::fromLatin1(kBkpDlgCaption), win::MB_ICONERROR);
            return;
        }
        // Set only after the open has worked. It is what tells ReleaseResources that the databases
        // are this dialog's to close; with a session logged on it stays unset and they are left
        // alone.
        m_bOfflineDatabases = true;
    }
    QComboBox* account = Combo(IdClientAccount);
    account->clear();
    account->addItems({QString::fromLatin1(kBkpAllAccounts), QString::fromLatin1(kBkpAllClients),
                       QString::fromLatin1(kBkpPro)});
    std::vector<ClientRecord> clients;
    // Both tests guard the loop: there may be no local database, and the code for no client
    // records leaves just the three fixed entries. An account that is not listed can still be
    // typed, as the combo is editable.
    if (gLocalDB && gLocalDB->ReadAllClientInfo(clients) != kBkpNoClientRecords)
        for (const ClientRecord& c : clients)
            account->addItem(FieldString(c.accountNumber));
    ResetToDefaults();
    if (BkpCdLoggedOn()) ApplySavedSettings();
}

// Builds the list from the member's rights: Trade for everyone but the restricted member category,
// Order for users who are not administrators, Spread for them only on the CD market. For a
// restricted member the list stays empty, so callers must cope with a count of 0. m_nLoginMarket
// has to be set before the call.
void COnlineBackupDlg::SetCategoryItems() {
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    const bool cdOrOffline = BkpCdLoggedOn() || BkpOffline();
    const bool admin = gApp.IsAdminUser();
    // The signals stay blocked until the first row is selected again. Otherwise the clearing and
    // selecting would run OnSelChangeCategory, which writes the current fields into m_options.
    m_pCategories->blockSignals(true);
    m_pCategories->clear();
    if (!(cd.m_nMemberCategory == kRestrictedMemberCategory && cdOrOffline &&
          m_nLoginMarket == kMarketCD)) {
        m_pCategories->addItem(m_strCategoryNames[BackupCategory::Trade]);
        if (!admin) m_pCategories->addItem(m_strCategoryNames[BackupCategory::Order]);
        if (cdOrOffline && m_nLoginMarket == kMarketCD && !admin)
            m_pCategories->addItem(m_strCategoryNames[BackupCategory::Spread]);
    }
    m_pCategories->setCurrentRow(0);
    m_pCategories->blockSignals(false);
}

// Sets the fields and m_options back to their first state. The steps build on each other: the
// login market decides the category list, the list decides the current category, and that decides
// which file name and panel are shown.
void COnlineBackupDlg::ResetToDefaults() {
    // GetCurrentCategory returns this member when the list is empty, so it must already be a valid
    // index before the list is built.
    m_nCurrentCategory = 0;
    Edit(IdStartNo)->clear();
    Edit(IdEndNo)->clear();
    QComboBox* marketType = Combo(ContractCtl::MarketType);
    marketType->clear();
    marketType->addItems({BkpText(IDS_MKT_ALL), BkpText(IDS_MKT_NORMAL), BkpText(IDS_MKT_AUCTION)});
    marketType->setEnabled(true);
    marketType->setCurrentIndex(0);
    FillOptionTypeCombo(ContractFill::All);
    Combo(ContractCtl::OptionType)->setEnabled(true);
    FillInstrumentCombo(ContractFill::All | ContractFill::Futures);
    Combo(ContractCtl::Instrument)->setCurrentIndex(0);
    Combo(ContractCtl::Instrument)->setEnabled(false);
    m_nLoginMarket =
        Combo(IdLoginMarket)->currentText() == QLatin1String(kBkpCdMarketName) ? kMarketCD : -1;
    SetCategoryItems();
    m_nCurrentCategory = GetCurrentCategory();
    FillBookTypeCombo();
    Edit(IdStartDate)->setText(BkpTodayText());
    Edit(IdEndDate)->setText(BkpTodayText());
    Edit(IdStartTime)->setText(QStringLiteral("09:00"));
    Edit(IdEndTime)->setText(BkpNowText());
    Edit(IdFormat)->setText(QStringLiteral("ASCII"));
    // Also wipes the ticks and number ranges of categories that are not on screen. The default
    // file name is put in at once, so that no category starts without one.
    for (int i = 0; i < BackupCategory::Count; ++i) {
        m_options[i] = BackupCategoryOptions{};
        m_options[i].strFileName = COnlineBackupWriter::DefaultFileName(i);
    }
    m_strDirectory = m_strDataFolder.left(3);
    Edit(IdFileName)->setText(m_options[m_nCurrentCategory].strFileName);
    Combo(IdClientAccount)->setCurrentIndex(0);
    Combo(ContractCtl::OptionType)->setCurrentIndex(0);
    FillUserFields();
    Edit(IdDirectory)->setText(m_strDirectory);
    ShowCategoryPanel(m_nCurrentCategory);
    SetStatusText({});
    for (int id :
         {ContractCtl::Symbol, ContractCtl::Series, ContractCtl::Expiry, ContractCtl::Strike})
        Edit(id)->setEnabled(false);
    Combo(ContractCtl::OptionType)->setEnabled(false);
}

// Offline, the user types member, user and password, and the branch is hidden. With a session
// logged on, the values come from it; the member is locked, and only an administrator may change
// user and branch.
void COnlineBackupDlg::FillUserFields() {
    QLineEdit* member = Edit(IdMemberId);
    QLineEdit* user = Edit(IdUserId);
    QLineEdit* branch = Edit(IdBranchId);
    const bool offline = BkpOffline();
    for (int id : {int(IdPassword), int(IdPasswordLabel)})
        findChild<QWidget*>(win::DialogItemName(id))->setVisible(offline);
    Edit(IdPassword)->clear();
    if (offline) {
        branch->hide();
        findChild<QWidget*>(win::DialogItemName(IdBranchLabel))->hide();
        // Offline, the timer cannot be switched on: a run then needs a user's password typed and
        // checked.
        if (gApp.GetLoggedOnMarketCount() == 0) Check(IdTimedBackup)->setEnabled(false);
        for (QLineEdit* e : {member, user}) {
            e->setEnabled(true);
            e->clear();
        }
        user->setFocus();
    } else {
        const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        branch->show();
        findChild<QWidget*>(win::DialogItemName(IdBranchLabel))->show();
        member->setEnabled(false);
        member->setText(FieldString(cd.m_szMemberId));
        user->setText(QString::number(cd.m_nUserId));
        branch->setText(QString::number(cd.m_nBranch));
        const bool admin = gApp.IsAdminUser();
        user->setEnabled(admin);
        branch->setEnabled(admin);
    }
    for (int id :
         {IdOpenBuy, IdCloseBuy, IdOpenSell, IdCloseSell, IdOption1, IdOption2, IdCategoryCheck})
        Check(id)->setChecked(false);
}

// Fills the book list to suit the market type and instrument, so it must be called after either of
// them changes. It ends on the first entry, which discards an earlier choice; ApplySavedSettings
// therefore selects the saved book only after the contract is in place.
void COnlineBackupDlg::FillBookTypeCombo() {
    QComboBox* book = Combo(IdBookType);
    book->clear();
    const QString marketType = Combo(ContractCtl::MarketType)->currentText();
    const QString instrument = Combo(ContractCtl::Instrument)->currentText();
    if (marketType == BkpText(IDS_MKT_ALL)) {
        book->addItem(BkpText(IDS_MKT_ALL));
        // With a single entry there is nothing to choose, so the list is locked.
        // ApplySavedSettings reads this state and leaves a locked list alone.
        book->setEnabled(false);
    } else if (GetInstrumentType() <= InstrumentIds::kLastCash &&
               instrument != BkpText(IDS_MKT_ALL)) {
        book->addItem(BkpText(IDS_INQ_BOOK_AUCTION));
        book->setEnabled(false);
    } else {
        for (uint16_t id :
             {uint16_t(IDS_MKT_ALL), uint16_t(IDS_INQ_BOOK_REGULAR), uint16_t(IDS_INQ_BOOK_SPECIAL),
              uint16_t(IDS_INQ_BOOK_STOP_LOSS), uint16_t(IDS_INQ_BOOK_NEGOTIATED)})
            book->addItem(BkpText(id));
        book->setEnabled(true);
    }
    book->setCurrentIndex(0);
}

// Refills the instrument list for the chosen market type and adds or removes the Spread row.
// Spread is offered for all markets and for the normal market; any other choice takes it away. The
// book types come last because they depend on both the market type and the instrument.
void COnlineBackupDlg::OnSelChangeMarketType() {
    const QString type = Combo(ContractCtl::MarketType)->currentText();
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    const QString spread = m_strCategoryNames[BackupCategory::Spread];
    // Looks the row up afresh at each call, since its position depends on which other categories
    // the user may see; -1 means that it is not in the list.
    const auto spreadRow = [&] {
        const QList<QListWidgetItem*> found = m_pCategories->findItems(spread, Qt::MatchExactly);
        return found.isEmpty() ? -1 : m_pCategories->row(found.front());
    };
    // The same conditions as in SetCategoryItems, so that a change of market type cannot bring in
    // a category the user was not offered. The count test keeps the empty list of a restricted
    // member empty.
    const bool spreadAllowed = (BkpCdLoggedOn() || BkpOffline()) && m_nLoginMarket == kMarketCD &&
                               !gApp.IsAdminUser() && m_pCategories->count() > 0;
    if (type == BkpText(IDS_MKT_ALL)) {
        instrument->clear();
        instrument->addItem(BkpText(IDS_MKT_ALL), 0);
        instrument->setCurrentIndex(0);
        EnableContractFields();
        instrument->setEnabled(false);
        if (spreadRow() < 0 && spreadAllowed) m_pCategories->addItem(spread);
    } else if (type == BkpText(IDS_MKT_NORMAL)) {
        FillInstrumentCombo(ContractFill::All | ContractFill::Futures | ContractFill::Options);
        instrument->setEnabled(true);
        EnableContractFields();
        if (spreadRow() < 0 && spreadAllowed) m_pCategories->addItem(spread);
    } else {
        FillInstrumentCombo(ContractFill::Cash);
        instrument->setEnabled(true);
        OnSelChangeInstrumentBackup();
        if (const int row = spreadRow(); row >= 0) {
            const bool shown = m_pCategories->currentRow() == row;
            // The tick must go with the row. A category that stays selected without being visible
            // would still be written by the next run, and the user could not untick it.
            m_options[BackupCategory::Spread].bSelected = 0;
            delete m_pCategories->takeItem(row);
            if (shown) m_pCategories->setCurrentRow(0);
        }
    }
    FillBookTypeCombo();
}

// Brings the contract fields in line with the chosen instrument. With all instruments, the option
// type goes back to its first entry. The book list is rebuilt at the end because it depends on the
// instrument too.
void COnlineBackupDlg::OnSelChangeInstrumentBackup() {
    const bool all = Combo(ContractCtl::Instrument)->currentText() == BkpText(IDS_MKT_ALL);
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    if (all) optionType->setCurrentIndex(0);
    EnableContractFields();
    const int16_t type = GetInstrumentType();
    if (!all && type <= InstrumentIds::kLastCash) {
        // Cash instruments get the fixed series GS. This comes after EnableContractFields, so that
        // the field ends up locked whatever state that call gave it.
        Edit(ContractCtl::Series)->setText(QStringLiteral("GS"));
        Edit(ContractCtl::Series)->setEnabled(false);
    }
    if (!all && type > InstrumentIds::kLastFutures) FillOptionTypeCombo(ContractFill::All);
    FillBookTypeCombo();
    SetStatusText({});
}

// --- categories ---

int COnlineBackupDlg::GetCurrentCategory() {
    if (m_pCategories->count() == 0) return m_nCurrentCategory;
    if (m_pCategories->currentRow() < 0) m_pCategories->setCurrentRow(0);
    const QString name = m_pCategories->currentItem()->text();
    for (int i = 0; i < BackupCategory::Count; ++i)
        if (m_strCategoryNames[i] == name) return i;
    return 0;
}

// When this runs the list is already on the new row, while the fields and m_nCurrentCategory still
// belong to the old one. The old file name and numbers are stored first, then the new ones are
// shown, and m_nCurrentCategory changes last. Ticks are not stored here, because their handlers
// write them at each click.
void COnlineBackupDlg::OnSelChangeCategory() {
    const int next = GetCurrentCategory();
    SetStatusText({});
    // A folder typed before the switch stays.
    if (!Edit(IdDirectory)->text().isEmpty()) m_strDirectory = Edit(IdDirectory)->text();
    Edit(IdDirectory)->setText(m_strDirectory);
    BackupCategoryOptions& old = m_options[m_nCurrentCategory];
    // An emptied file name goes back to the default of the old category, so a category does not
    // lose its name by being left.
    old.strFileName = Edit(IdFileName)->text().isEmpty()
                          ? COnlineBackupWriter::DefaultFileName(m_nCurrentCategory)
                          : Edit(IdFileName)->text();
    old.dStartNo = BkpNumberOf(Edit(IdStartNo)->text());
    old.dEndNo = BkpNumberOf(Edit(IdEndNo)->text());
    Edit(IdStartNo)->setText(BkpNumberText(m_options[next].dStartNo));
    Edit(IdEndNo)->setText(BkpNumberText(m_options[next].dEndNo));
    ShowCategoryPanel(next);
    LoadCategoryOptions(next);
    m_nCurrentCategory = next;
}

// Decides which boxes and fields the category shows and which can be used. Everything optional is
// first hidden and disabled, then each category turns on its own part, so nothing is left over
// from the category shown before. The ticks of the sides are not set here; LoadCategoryOptions
// does that.
void COnlineBackupDlg::ShowCategoryPanel(int category) {
    const BackupCategoryOptions& o = m_options[category];
    const QString name = m_strCategoryNames[category];
    Check(IdCategoryCheck)->setText(name);
    m_pCategoryGroup->setTitle(name);
    const int sides[] = {IdOpenBuy, IdCloseBuy, IdOpenSell, IdCloseSell};
    for (int id : {IdOpenBuy, IdCloseBuy, IdOpenSell, IdCloseSell, IdOption1, IdOption2}) {
        Check(id)->hide();
        Check(id)->setEnabled(false);
    }
    for (int id : {int(IdParticipant), int(IdParticipantLabel)})
        findChild<QWidget*>(win::DialogItemName(id))->hide();
    for (int id : {IdStartNo, IdEndNo, IdFileName, IdParticipant})
        Edit(id)->setEnabled(false);
    const bool selected = o.bSelected != 0;
    Check(IdCategoryCheck)->setChecked(selected);
    if (category == BackupCategory::Order || category == BackupCategory::Trade)
        for (int id : sides) {
            Check(id)->show();
            Check(id)->setEnabled(selected);
        }
    // The same two boxes serve two categories. For trades they mean Give Up and Confirm, for
    // exercise the request and its refusal, so bOption1 and bOption2 have to be read together with
    // the category.
    if (category == BackupCategory::Trade) {
        Check(IdOption1)->setText(QStringLiteral("Give Up"));
        Check(IdOption2)->setText(QStringLiteral("Confirm"));
        for (int id : {IdOption1, IdOption2})
            Check(id)->show();
        for (int id : {int(IdParticipant), int(IdParticipantLabel)})
            findChild<QWidget*>(win::DialogItemName(id))->show();
        Check(IdOption1)->setEnabled(selected);
        // Confirm and the participant belong to a give-up, so they need Give Up ticked as well as
        // the category itself.
        Check(IdOption2)->setEnabled(selected && o.bOption1);
        Edit(IdParticipant)->setEnabled(selected && o.bOption1);
    } else if (category == BackupCategory::Exercise) {
        Check(IdOption1)->setText(QStringLiteral("Exercise Request"));
        Check(IdOption2)->setText(QStringLiteral("Don't Exercise Request"));
        for (int id : {IdOption1, IdOption2}) {
            Check(id)->show();
            Check(id)->setEnabled(selected);
        }
    }
    for (int id : {IdStartNo, IdEndNo, IdFileName})
        Edit(id)->setEnabled(selected);
}

// Copies the stored choices into the boxes. setChecked sends no clicked signal, so the handlers do
// not run and m_options stays as it is. The directory is shared by the categories and comes from
// m_strDirectory, not from the options.
void COnlineBackupDlg::LoadCategoryOptions(int category) {
    const BackupCategoryOptions& o = m_options[category];
    Check(IdCategoryCheck)->setChecked(o.bSelected);
    if (category == BackupCategory::Trade || category == BackupCategory::Order) {
        Check(IdOpenBuy)->setChecked(o.bOpenBuy);
        Check(IdCloseBuy)->setChecked(o.bCloseBuy);
        Check(IdOpenSell)->setChecked(o.bOpenSell);
        Check(IdCloseSell)->setChecked(o.bCloseSell);
    }
    if (category == BackupCategory::Trade || category == BackupCategory::Exercise) {
        Check(IdOption1)->setChecked(o.bOption1);
        Check(IdOption2)->setChecked(o.bOption2);
    }
    Edit(IdFileName)->setText(o.strFileName);
    Edit(IdDirectory)->setText(m_strDirectory);
}

// Ticking a category opens its fields and stores the boxes as they stand. Unticking locks them and
// clears both the boxes and the stored flags; the number range and the file name are kept for the
// next time.
void COnlineBackupDlg::OnCategoryCheck() {
    if (m_pCategories->count() == 0) return;
    const int c = GetCurrentCategory();
    BackupCategoryOptions& o = m_options[c];
    const bool on = Check(IdCategoryCheck)->isChecked();
    for (int id : {IdStartNo, IdEndNo, IdFileName})
        Edit(id)->setEnabled(on);
    o.bSelected = on;
    const int sides[] = {IdOpenBuy, IdCloseBuy, IdOpenSell, IdCloseSell};
    const bool orderOrTrade = c == BackupCategory::Order || c == BackupCategory::Trade;
    if (on) {
        if (orderOrTrade) {
            for (int id : sides) {
                Check(id)->setEnabled(true);
                StoreSide(id);
            }
        }
        // Only Give Up opens here. Confirm and the participant follow when it is clicked, through
        // OnOptionCheck1.
        if (c == BackupCategory::Trade) Check(IdOption1)->setEnabled(true);
        if (c == BackupCategory::Exercise)
            for (int id : {IdOption1, IdOption2})
                Check(id)->setEnabled(true);
        if (c == BackupCategory::Trade || c == BackupCategory::Exercise) {
            o.bOption1 = Check(IdOption1)->isChecked();
            o.bOption2 = Check(IdOption2)->isChecked();
        }
        return;
    }
    if (orderOrTrade)
        for (int id : sides) {
            Check(id)->setEnabled(false);
            Check(id)->setChecked(false);
        }
    // Cleared by hand because unticking a box from code does not call StoreSide. If this were left
    // out, a category ticked again could keep sides that its boxes do not show.
    o.bOpenBuy = o.bCloseBuy = o.bOpenSell = o.bCloseSell = 0;
    if (c == BackupCategory::Trade || c == BackupCategory::Exercise) {
        for (int id : {IdOption1, IdOption2}) {
            Check(id)->setEnabled(false);
            Check(id)->setChecked(false);
        }
        Edit(IdParticipant)->setEnabled(false);
        o.bOption1 = o.bOption2 = 0;
    }
}

// Writes one box into the options of the category now selected in the list. IdOption1 falls to the
// default branch and is ignored here, as OnOptionCheck1 stores it.
void COnlineBackupDlg::StoreSide(int id) {
    BackupCategoryOptions& o = m_options[GetCurrentCategory()];
    const int on = Check(id)->isChecked() ? 1 : 0;
    switch (id) {
    case IdOpenBuy:
        o.bOpenBuy = on;
        break;
    case IdCloseBuy:
        o.bCloseBuy = on;
        break;
    case IdOpenSell:
        o.bOpenSell = on;
        break;
    case IdCloseSell:
        o.bCloseSell = on;
        break;
    case IdOption2:
        o.bOption2 = on;
        break;
    default:
        break;
    }
}

// For trades, the participant and Confirm can be used only while this box is ticked, and unticking
// empties them on screen. For exercise the two boxes do not depend on each other, so just the flag
// is stored.
void COnlineBackupDlg::OnOptionCheck1() {
    const bool on = Check(IdOption1)->isChecked();
    if (m_pCategories->currentItem() &&
        m_pCategories->currentItem()->text() == m_strCategoryNames[BackupCategory::Trade]) {
        Edit(IdParticipant)->setEnabled(on);
        Check(IdOption2)->setEnabled(on);
        if (!on) {
            Edit(IdParticipant)->clear();
            Check(IdOption2)->setChecked(false);
        }
    }
    m_options[GetCurrentCategory()].bOption1 = on;
}

// --- the timer ---

void COnlineBackupDlg::OnTimedBackupCheck() {
    const bool on = Check(IdTimedBackup)->isChecked();
    m_pInterval->setEnabled(on);
    Button(IdStartStop)->setEnabled(on);
    Button(IdOk)->setEnabled(!on);
}

// Seconds are ignored. 01:30 gives (60 + 30) * 60000 = 5,400,000 ms, and the longest interval,
// 23:59, gives 86,340,000 ms, which fits an int.
int COnlineBackupDlg::IntervalMs() const {
    const QTime t = m_pInterval->time();
    return (t.hour() * 60 + t.minute()) * 60000;
}

// One button starts and stops the timer. Starting takes no backup at once: the first one comes
// after a full interval. The length is read only here, so a change of the interval field counts
// from the next start on.
void COnlineBackupDlg::OnStartStop() {
    if (m_bTimerRunning) {
        Button(IdStartStop)->setText(QStringLiteral("Start"));
        m_bTimerRunning = 0;
        killTimer(m_nTimer);
        m_nTimer = 0;
        return;
    }
    // A zero interval would run back to back: the shortest period is one minute.
    if (IntervalMs() == 0) {
        SetStatusText(QStringLiteral("Interval must be at least 00:01"));
        return;
    }
    // Questions about existing files are asked here, while the user is at the dialog. The ticks
    // later append without asking.
    if (!CheckTargetsBeforeStart()) return;
    Button(IdStartStop)->setText(QStringLiteral("Stop"));
    m_bTimerRunning = 1;
    if (BkpCdLoggedOn()) SaveSettings();
    m_nTimer = startTimer(IntervalMs());
}

// Settles, for each selected category, whether the ticks may use its file, and returns false when
// the start must be given up. It also keeps m_filed true to the disk: an entry is emptied whenever
// its file is missing or has just been deleted, so that the next tick fills it from the beginning.
bool COnlineBackupDlg::CheckTargetsBeforeStart() {
    // The field names a folder of this machine, chosen or typed.
    const QString directory = zfs::UserPath(Edit(IdDirectory)->text());
    if (directory.isEmpty()) {
        SetStatusText(QStringLiteral("Directory Field is empty"));
        return false;
    }
    const int c = GetCurrentCategory();
    // A name still in the field has not reached m_options, as that otherwise happens on a change
    // of category or in a run.
    if (!Edit(IdFileName)->text().isEmpty()) m_options[c].strFileName = Edit(IdFileName)->text();
    // This writer only works out and checks the target names; each tick makes its own. It needs
    // the same date setting as TakeBackup uses, or another file might be checked than the one
    // written.
    COnlineBackupWriter writer;
    writer.SetAppendDate(Check(IdAppendDate)->isChecked());
    for (int category : {BackupCategory::Order, BackupCategory::Trade, BackupCategory::Spread,
                         BackupCategory::Exercise, BackupCategory::PositionLiquidation}) {
        if (!m_options[category].bSelected) continue;
        QString path = directory;
        // The path goes in as the folder and comes back as the file that the messages, the
        // comparison with m_filed and the deletion use. As handled here, 2 means that no file is
        // in the way, 0 that one exists, and any other result that the folder is missing.
        const int found = writer.CheckTargetFile(category, path, m_options);
        if (found == 2) {
            m_filed[category] = {};
            continue;
        }
        if (found == 0) {
            if (win::MessageBox(
                    0, path + QStringLiteral("  file already exists. Delete the old File?"),
                    QStringLiteral("Error"), win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES) {
                // A file this dialog filled goes on from the second after its last run; what
                // another made is not known, so the ticks do not add to it.
                if (m_filed[category].path == path) continue;
                return false;
            }
            // The ticks fill a deleted file again from the Start Date and Start Time.
            if (zfs::DeleteFile(path) != 0) {
                SetStatusText(path + QStringLiteral("  could not be deleted"));
                return false;
            }
            m_filed[category] = {};
            continue;
        }
        win::MessageBox(0, QStringLiteral("Directory does not exist"),
                        QString::fromLatin1(kBkpDlgCaption), win::MB_ICONQUESTION);
        Edit(IdDirectory)->setFocus();
        return false;
    }
    return true;
}

// The base class may have timers of its own, so events with another id are passed on to it.
void COnlineBackupDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nTimer)
        OnTimer();
    else
        CContractSelDlg::timerEvent(event);
}

// The criteria are built afresh at each tick from the fields as they are at that moment, so
// nothing carries over from the run before. What does carry over between ticks is m_filed.
void COnlineBackupDlg::OnTimer() {
    m_bTimedRun = 1;
    m_criteria = OnlineBackupCriteria{};
    if (m_nLoginMarket == kMarketCD) TakeBackup(true);
    m_bTimedRun = 0;
}

// --- a backup ---

void COnlineBackupDlg::OnOK() {
    SetStatusText({});
    Button(IdOk)->setEnabled(false);
    Button(IdExit)->setEnabled(false);
    m_criteria = OnlineBackupCriteria{};
    if (m_nLoginMarket == kMarketCD) TakeBackup(false);
    // OK comes back only if the timed box is not ticked, the same rule as in OnTimedBackupCheck.
    Button(IdOk)->setEnabled(!Check(IdTimedBackup)->isChecked());
    Button(IdExit)->setEnabled(true);
    // Offline, CheckOfflineUser opens the user's database anew for each run, after checking the
    // password. Closing it here means that the next run has to pass that check again. The common
    // database stays open until ReleaseResources.
    if (BkpOffline() && !m_bTimerRunning) gApp.CloseIndividualDatabase(kMarketCD);
    // A disabled button loses the focus, so without this the keyboard could be left without a
    // place after the run.
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible()) Button(IdOk)->setFocus();
    if (BkpCdLoggedOn()) SaveSettings();
}

// The shared path of OK and the timer. The writer has to exist before PrepareCriteria, which uses
// it to check target files and to set the start of each category. If either check fails, nothing
// is written, m_filed is unchanged and the message of that check remains.
void COnlineBackupDlg::TakeBackup(bool timed) {
    m_pWriter = std::make_unique<COnlineBackupWriter>();
    m_pWriter->SetFreeSpaceQuery(m_freeSpace);
    m_pWriter->SetAppendDate(Check(IdAppendDate)->isChecked());
    if (!PrepareCriteria(timed) || !CheckCriteria()) return;
    const QString type = Combo(ContractCtl::MarketType)->currentText();
    const char letter = type == BkpText(IDS_MKT_ALL)      ? 'X'
                        : type == BkpText(IDS_MKT_NORMAL) ? 'N'
                                                          : 'A';
    m_pWriter->m_timedRun = timed ? 1 : 0;
    const int result = m_pWriter->RunBackup(0, 0, m_options, &m_criteria, letter);
    m_pWriter->m_timedRun = 0;
    // A file that was filled is noted with its path and the last second it covers. If a tick fills
    // nothing, its old entry stays and the next tick covers the gap: with upTo 999 and a failed
    // tick at 1060, the tick at 1120 takes seconds 1000 to 1119.
    for (int c = 0; c < BackupCategory::Count; ++c) {
        if (!m_options[c].bSelected) continue;
        if (m_pWriter->Filed(c))
            m_filed[c] = {m_pWriter->TargetPath(c), m_criteria.lEndTime};
        else if (!timed)
            m_filed[c] = {}; // a manual run may have emptied the file; a tick leaves it whole
    }
    // Records left out do not make the run fail; the log is where this dialog reports them, one
    // line each with category and number.
    for (const BackupSkippedRecord& skipped : m_pWriter->SkippedRecords())
        gHandler.WriteApplicationLog(
            QString::asprintf("Online backup: %s %.0f left out, its contract is not in the "
                              "local database",
                              kBkpCategoryNames[skipped.category], skipped.number)
                .toLatin1());
    SetStatusText(ResultText(result));
}

// The numbers are the result codes of RunBackup and must stay in step with it. From 50, 55 and 64
// on, five codes each follow the order Order, Trade, Spread, Exercise, Position Liquidation. A
// code without a text gives an empty string, which clears the status line.
QString COnlineBackupDlg::ResultText(int result) {
    switch (result) {
    case BackupResult::kDone:
        return QStringLiteral("Last Backup taken at ") + BkpNowText();
    case 49:
        return QStringLiteral("There  is not enough space on the disc");
    case 50:
        return QStringLiteral("Could not Open Order File to Read");
    case 51:
        return QStringLiteral("Could not Open Trade File to Read");
    case 52:
        return QStringLiteral("Could not Open Spread File to Read");
    case 53:
        return QStringLiteral("Could not Open Exercise File to Read");
    case 54:
        return QStringLiteral("Could not Open Position Liquidation File to Read");
    case 55:
        return QStringLiteral("Could not make the Order File");
    case 56:
        return QStringLiteral("Could not make the Trade File");
    case 57:
        return QStringLiteral("Could not make the Spread File");
    case 58:
        return QStringLiteral("Could not make the Exercise File");
    case 59:
        return QStringLiteral("Could not make the Position Liquidation File");
    case 60:
        return QStringLiteral("Backup :Order,Trade,Spread,Exercise,PL choice must be given.");
    case 61:
        return QStringLiteral("Backup : Exercise,PL choice must be given.");
    case 62:
        return QStringLiteral("Order and/or Trade: BUY/SELL OPEN/CLOSE choice must be given.");
    case 63:
        return QStringLiteral("Exercise: EX or EX Rejection choice must be given");
    case 64:
        return QStringLiteral("Could not read the Orders from the local database");
    case 65:
        return QStringLiteral("Could not read the Trades from the local database");
    case 66:
        return QStringLiteral("Could not read the Spread Orders from the local database");
    case 67:
        return QStringLiteral("Could not read the Exercise Requests from the local database");
    case 68:
        return QStringLiteral(
            "Could not read the Position Liquidation Requests from the local database");
    default:
        return {};
    }
}

// Stands in for the login when no market is logged on. On success the user's database stays open
// for the run that follows; OnOK closes it afterwards.
bool COnlineBackupDlg::CheckOfflineUser() {
    const QString user = Edit(IdUserId)->text().trimmed();
    if (user.isEmpty()) {
        SetStatusText(QStringLiteral("User Id must be entered"));
        return false;
    }
    // A text that is not a number becomes 0 and is then looked up like any other id.
    const int32_t id = user.toInt();
    if (!gApp.OpenUserDatabase(kMarketCD, id)) {
        SetStatusText(QStringLiteral("User database does not exists."));
        return false;
    }
    // Nobody is logged on: the records are that user's only for the user's own password.
    PasswordVerifier verifier{};
    if (gLocalDB->GetStoredPassword(&verifier, kMarketCD) != 0 ||
        !PasswordMatches(verifier, Edit(IdPassword)->text().toLatin1())) {
        // The database had to be opened to read the stored password, so it is closed again when
        // the password is wrong. Otherwise that user's records would stay open to the dialog.
        gApp.CloseIndividualDatabase(kMarketCD);
        SetStatusText(QStringLiteral("Password is not correct for this User Id"));
        Edit(IdPassword)->setFocus();
        return false;
    }
    return true;
}

// Turns the fields into m_criteria and returns false, after a message, at the first one that
// cannot be used. Empty dates, times and file names are filled with defaults and written back to
// the screen. A timed run ignores the End Date and End Time for its window and takes the clock
// instead. Whether the values fit together is left to CheckCriteria.
bool COnlineBackupDlg::PrepareCriteria(bool timed) {
    const int c = GetCurrentCategory();
    // The field names a folder of this machine, chosen or typed.
    const QString directory = zfs::UserPath(Edit(IdDirectory)->text());
    if (directory.isEmpty()) {
        SetStatusText(QStringLiteral("Directory Field is empty"));
        return false;
    }
    if (Edit(IdFileName)->text().isEmpty())
        Edit(IdFileName)->setText(COnlineBackupWriter::DefaultFileName(c));
    // The name is joined to the chosen directory, so a name with a folder in it could lead the
    // output somewhere else.
    if (!COnlineBackupWriter::IsPlainFileName(Edit(IdFileName)->text())) {
        SetStatusText(QStringLiteral("FileName must not name a folder"));
        return false;
    }
    m_options[c].strFileName = Edit(IdFileName)->text();
    const double start = BkpNumberOf(Edit(IdStartNo)->text());
    const double end = BkpNumberOf(Edit(IdEndNo)->text());
    OnlineBackupCriteria& k = m_criteria;
    // -1 stands for an open bound. All ranges start open and only the shown category gets its
    // numbers below, so the others are not limited through the criteria.
    k.lTradeStartNo = k.lTradeEndNo = -1;
    k.dOrderStartNo = k.dOrderEndNo = k.dSpreadStartNo = k.dSpreadEndNo = -1.0;
    k.dExerciseStartNo = k.dExerciseEndNo = k.dPlStartNo = k.dPlEndNo = -1.0;
    // An empty field arrives as 0 and becomes an open bound. Start No 1200 with an empty End No
    // gives 1200 and -1, that is, everything from 1200 on.
    const auto bound = [](double v) { return v == 0 ? -1.0 : v; };
    const auto tradeBound = [](double v) {
        if (v == 0) return int32_t(-1);
        // Trade numbers are 32-bit here while the field takes 16 digits. A typed 3000000000 is
        // held at 2147483647, as the conversion of a value that does not fit is undefined in C++.
        return v < 0 || v > 2147483647.0 ? int32_t(2147483647) : int32_t(v);
    };
    switch (c) {
    case BackupCategory::Trade:
        k.lTradeStartNo = tradeBound(start);
        k.lTradeEndNo = tradeBound(end);
        break;
    case BackupCategory::Order:
        k.dOrderStartNo = bound(start);
        k.dOrderEndNo = bound(end);
        break;
    case BackupCategory::Spread:
        k.dSpreadStartNo = bound(start);
        k.dSpreadEndNo = bound(end);
        break;
    case BackupCategory::Exercise:
        k.dExerciseStartNo = bound(start);
        k.dExerciseEndNo = bound(end);
        break;
    default:
        k.dPlStartNo = bound(start);
        k.dPlEndNo = bound(end);
        break;
    }
    m_strDirectory = directory;
    if (BkpOffline() && !CheckOfflineUser()) return false;
    SetFieldString(k.szUserId, Edit(IdUserId)->text());
    SetFieldString(k.szMemberId, Edit(IdMemberId)->text());
    // At most ten characters are passed on, so "All Clients" becomes "All Client" in the criteria.
    // Code that compares this field has to expect the shortened text.
    const QString account = Combo(IdClientAccount)->currentText().left(10);
    SetFieldString(k.szClientAccount, account);
    if (account.isEmpty() || account == QLatin1String("Client A/C")) {
        SetStatusText(QStringLiteral("Client I/D has to be entered"));
        Combo(IdClientAccount)->setFocus();
        return false;
    }
    QByteArray startDate = Edit(IdStartDate)->text().toLatin1();
    QByteArray endDate = Edit(IdEndDate)->text().toLatin1();
    QByteArray valid;
    if (startDate.isEmpty()) {
        startDate = BkpTodayText().toLatin1();
        Edit(IdStartDate)->setText(QString::fromLatin1(startDate));
    } else if (!gHandler.ValidateDateText(startDate.constData(), valid, true)) {
        SetStatusText(QStringLiteral("Start date is invalid. Type date as DDMMMYYYY"));
        return false;
    }
    if (endDate.isEmpty()) {
        endDate = BkpTodayText().toLatin1();
        Edit(IdEndDate)->setText(QString::fromLatin1(endDate));
    } else if (!gHandler.ValidateDateText(endDate.constData(), valid, true)) {
        SetStatusText(QStringLiteral("END date is invalid. Type date as DDMMMYYYY"));
        return false;
    }
    QString startTime = Edit(IdStartTime)->text();
    if (startTime.isEmpty()) {
        Edit(IdStartTime)->setText(QStringLiteral("09:00"));
    } else {
        if (!gHandler.ValidateTimeText(startTime.toLatin1().constData(), valid)) {
            SetStatusText(QStringLiteral("Start time is invalid. Type time as HH:MM"));
            return false;
        }
        startTime = QString::fromLatin1(valid).left(5);
    }
    QString endTime;
    // A tick leaves endTime empty and does not look at the field, because its end comes from the
    // clock further down.
    if (!timed) {
        endTime = Edit(IdEndTime)->text();
        if (endTime.isEmpty()) {
            endTime = BkpNowText();
            Edit(IdEndTime)->setText(endTime);
        } else {
            if (!gHandler.ValidateTimeText(endTime.toLatin1().constData(), valid)) {
                SetStatusText(QStringLiteral("End time is invalid. Type time as HH:MM"));
                return false;
            }
            endTime = QString::fromLatin1(valid).left(5);
        }
    }
    // Spread orders are backed up alone. With Spread and any other category ticked, the run ends
    // here before a file is touched.
    const bool spread = m_options[BackupCategory::Spread].bSelected;
    if (spread &&
        (m_options[BackupCategory::Order].bSelected || m_options[BackupCategory::Trade].bSelected ||
         m_options[BackupCategory::Exercise].bSelected ||
         m_options[BackupCategory::PositionLiquidation].bSelected)) {
        win::MessageBox(0,
                        QStringLiteral("Backup for Spread is not obtainable with Order and/or "
                                       "Trade or Ex and/or PL."),
                        QString::fromLatin1(kBkpDlgCaption), win::MB_ICONERROR);
        return false;
    }
    for (int category : {BackupCategory::Order, BackupCategory::Trade, BackupCategory::Spread,
                         BackupCategory::Exercise, BackupCategory::PositionLiquidation}) {
        if (!m_options[category].bSelected) continue;
        QString path = m_strDirectory;
        // The path starts as the folder and returns as the full file name for the question below.
        // A fresh copy of the directory is needed for each category for that reason.
        const int found = m_pWriter->CheckTargetFile(category, path, m_options);
        if (found == 2) continue;
        if (found == 0) {
            // A timed run appends to the files its start agreed to.
            if (timed) continue;
            if (win::MessageBox(
                    0, path + QStringLiteral("  file already exists. Delete the old File?"),
                    QStringLiteral("Error"), win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
                return false;
            // The yes deletes nothing at this point. The file stays as it is until RunBackup, so a
            // check that fails later still leaves it whole.
            continue;
        }
        win::MessageBox(0, QStringLiteral("Directory does not exist"),
                        QString::fromLatin1(kBkpDlgCaption), win::MB_ICONQUESTION);
        if (found == 3) Edit(IdDirectory)->setFocus();
        return false;
    }
    // Only a give-up backup names a participant. Otherwise the field keeps its reset state, and
    // CheckCriteria looks a participant up only when the field is filled.
    if (m_options[BackupCategory::Trade].bSelected && m_options[BackupCategory::Trade].bOption1)
        SetFieldString(k.szParticipant, Edit(IdParticipant)->text().left(12));
    short date[3], time[3];
    const QByteArray startText =
        startTime.isEmpty() ? QByteArray() : (startTime + QStringLiteral(":00")).toLatin1();
    const qint64 fieldStart = gHandler.DateTimeToHostTime(
        date, startDate.constData(), time, startText.isEmpty() ? nullptr : startText.constData());
    qint64 windowStart = fieldStart, windowEnd;
    if (timed) {
        // A tick runs from where each file's records end to the exchange's date and time, over
        // a change of day too. It takes the whole seconds before it: the next tick starts at its
        // second, so a record of that second is written once, by the next tick.
        windowEnd = BkpNowHost() - 1;
        bool first = true;
        for (int category = 0; category < BackupCategory::Count; ++category) {
            if (!m_options[category].bSelected) continue;
            // Example: a file filled up to second 999 goes on from 1000, while one not filled yet
            // starts at the time in the fields. If that is 500, lStartTime becomes 500, the
            // earliest of the two, and each category still has its own start in the writer.
            const qint64 from =
                m_filed[category].path.isEmpty() ? fieldStart : m_filed[category].upTo + 1;
            m_pWriter->SetCategoryStart(category, from);
            windowStart = first ? from : std::min(windowStart, from);
            first = false;
        }
    } else {
        // The typed end minute counts in full: 15:30 ends at 15:30:59.
        const QByteArray endText = (endTime + QStringLiteral(":59")).toLatin1();
        windowEnd =
            gHandler.DateTimeToHostTime(date, endDate.constData(), time, endText.constData());
    }
    k.lStartTime = int32_t(windowStart);
    k.lEndTime = int32_t(windowEnd);
    SetFieldString(k.szInstrument, Combo(ContractCtl::Instrument)->currentText().left(6));
    const QString optionType = Combo(ContractCtl::OptionType)->currentText();
    // An empty option type is passed as XX, so the field is not blank.
    SetFieldString(k.szOptionType, optionType.isEmpty() ? QStringLiteral("XX") : optionType);
    SetFieldString(k.szBranchId, Edit(IdBranchId)->text());
    SetFieldString(k.szSymbol, SymbolEdit().text());
    SetFieldString(k.szSeries, Edit(ContractCtl::Series)->text());
    SetFieldString(k.szExpiry, ExpiryEdit().text());
    SetFieldString(k.szStrike, Edit(ContractCtl::Strike)->text());
    k.nBookType = BkpBookTypeCode(Combo(IdBookType)->currentText());
    return true;
}

// Checks whether the criteria from PrepareCriteria make sense together: the window against the
// clock and in itself, the number ranges of the selected categories, and the participant. It
// changes no criteria. A tick that comes before a start time in the future fails here, and the
// next tick tries again.
bool COnlineBackupDlg::CheckCriteria() {
    const OnlineBackupCriteria& k = m_criteria;
    short date[3], time[3];
    const QByteArray today = BkpTodayText().toLatin1();
    // The current minute is also taken to its last second, to match the end time. At 15:30:20 a
    // typed end of 15:30 means 15:30:59, and it passes because the time compared with is 15:30:59
    // as well.
    const QByteArray nowText = (BkpNowText() + QStringLiteral(":59")).toLatin1();
    const qint64 now =
        gHandler.DateTimeToHostTime(date, today.constData(), time, nowText.constData());
    const auto fail = [this](const char* text) {
        SetStatusText(QString::fromLatin1(text));
        return false;
    };
    if (now < k.lStartTime)
        return fail("Start Date and Time must be Less than Current Date and Time");
    if (now < k.lEndTime) return fail("End Date and Time must be Less than Current Date and Time");
    if (k.lEndTime < k.lStartTime)
        return fail("Start Date and Time must be Less than End Date and Time");
    // A bound left empty is open: only two bounds given are compared.
    const auto reversed = [](double start, double end) {
        return start != -1.0 && end != -1.0 && start > end;
    };
    if (m_options[BackupCategory::Order].bSelected && reversed(k.dOrderStartNo, k.dOrderEndNo))
        return fail("Order Start No. must be Less than Order End No.");
    if (m_options[BackupCategory::Trade].bSelected && reversed(k.lTradeStartNo, k.lTradeEndNo))
        return fail("Trade Start No. must be Less than Trade End No.");
    if (m_options[BackupCategory::Spread].bSelected && reversed(k.dSpreadStartNo, k.dSpreadEndNo))
        return fail("Spread Start No. must be Less than Spread End No.");
    if (m_options[BackupCategory::Exercise].bSelected &&
        reversed(k.dExerciseStartNo, k.dExerciseEndNo))
        return fail("Exercise Start No. must be Less than Exercise End No.");
    if (m_options[BackupCategory::PositionLiquidation].bSelected &&
        reversed(k.dPlStartNo, k.dPlEndNo))
        return fail("PL. Start No. must be Less than PL.End No.");
    if (k.szParticipant[0]) {
        ParticipantKey key{};
        SetFieldText(key.participantId, FieldText(k.szParticipant));
        ParticipantRecord participant{};
        // Any result but 0 counts as not found. The lookup happens before the writer starts, so a
        // mistyped participant costs no file.
        if (gLocalDB->GetParticpantInfo(key, &participant) != 0)
            return fail("ParticipantID is Invalid");
    }
    return true;
}

// --- settings ---

void COnlineBackupDlg::SaveSettings() {
    const int c = GetCurrentCategory();
    // The numbers and file name on screen may not be in m_options yet. They go into a copy, so
    // that saving does not change the options themselves.
    BackupCategoryOptions shown = m_options[c];
    shown.dStartNo = BkpNumberOf(Edit(IdStartNo)->text());
    shown.dEndNo = BkpNumberOf(Edit(IdEndNo)->text());
    if (!Edit(IdFileName)->text().isEmpty()) shown.strFileName = Edit(IdFileName)->text();
    const auto options = [&](int category) -> const BackupCategoryOptions& {
        return category == c ? shown : m_options[category];
    };
    const BackupCategoryOptions& t = options(BackupCategory::Trade);
    const BackupCategoryOptions& o = options(BackupCategory::Order);
    const BackupCategoryOptions& s = options(BackupCategory::Spread);
    const QTime interval = m_pInterval->time();
    const QString values[][2] = {
        {QStringLiteral("OnlBkpCategory"),
         QString::number(std::max(m_pCategories->currentRow(), 0))},
        {QStringLiteral("OnlBkpTrade"),
         QString::asprintf("%d;%d;%d;%d;%d;%lf;%lf;", t.bSelected, t.bOpenBuy, t.bCloseBuy,
                           t.bOpenSell, t.bCloseSell, t.dStartNo, t.dEndNo) +
             t.strFileName + QString::asprintf(";%d;%d;", t.bOption1, t.bOption2) +
             Edit(IdParticipant)->text()},
        {QStringLiteral("OnlBkpOrder"),
         QString::asprintf("%d;%d;%d;%d;%d;%lf;%lf;", o.bSelected, o.bOpenBuy, o.bCloseBuy,
                           o.bOpenSell, o.bCloseSell, o.dStartNo, o.dEndNo) +
             o.strFileName},
        {QStringLiteral("OnlBkpSpread"),
         QString::asprintf("%d;%lf;%lf;", s.bSelected, s.dStartNo, s.dEndNo) + s.strFileName},
        {QStringLiteral("OnlBkpContract"),
         QStringList{Combo(ContractCtl::MarketType)->currentText(),
                     Combo(ContractCtl::Instrument)->currentText(), SymbolEdit().text(),
                     Edit(ContractCtl::Series)->text(), ExpiryEdit().text(),
                     Edit(ContractCtl::Strike)->text(),
                     Combo(ContractCtl::OptionType)->currentText()}
             .join(';')},
        {QStringLiteral("OnlBkpSaveOptions"),
         Combo(IdClientAccount)->currentText() +
             QString::asprintf(";%d;%d;%d;", Check(IdTimedBackup)->isChecked() ? 1 : 0,
                               interval.hour(), interval.minute()) +
             Combo(IdBookType)->currentText() +
             QString::asprintf(";%d;", Check(IdAppendDate)->isChecked() ? 1 : 0) +
             Edit(IdDirectory)->text()},
    };
    CAppSettings settings;
    UserValues::OnlineBackupOptions& saved = gApp.m_OnlineBackup;
    for (const auto& [name, text] : values) {
        settings.WriteUserValue(name, text, kMarketCD);
        // The same text is parsed into gApp.m_OnlineBackup at once, since that is where
        // ApplySavedSettings reads from. A dialog opened again in this session then shows what was
        // saved last.
        const QByteArray bytes = text.toLatin1();
        if (name == QLatin1String("OnlBkpCategory")) saved.category = UserValues::LeadingInt(bytes);
        if (name == QLatin1String("OnlBkpTrade")) UserValues::ParseBackupTrade(bytes, saved);
        if (name == QLatin1String("OnlBkpOrder")) UserValues::ParseBackupOrder(bytes, saved);
        if (name == QLatin1String("OnlBkpSpread")) UserValues::ParseBackupSpread(bytes, saved);
        if (name == QLatin1String("OnlBkpContract")) UserValues::ParseBackupContract(bytes, saved);
        if (name == QLatin1String("OnlBkpSaveOptions"))
            UserValues::ParseBackupSaveOptions(bytes, saved);
    }
}

// Puts the saved choices over the defaults. The order matters: the market type refills the
// instrument list, and the instrument decides which contract fields and books there are, so each
// is selected before what depends on it. Fields that are locked at that point keep their value.
void COnlineBackupDlg::ApplySavedSettings() {
    const UserValues::OnlineBackupOptions& s = gApp.m_OnlineBackup;
    // A saved text that is no longer in the list falls back to the first entry. The search wants
    // the whole text but ignores case.
    const auto select = [](QComboBox* combo, const QByteArray& text) {
        const int at = combo->findText(QString::fromLatin1(text), Qt::MatchFixedString);
        combo->setCurrentIndex(at < 0 ? 0 : at);
    };
    select(Combo(ContractCtl::MarketType), s.contract1.Value());
    OnSelChangeMarketType();
    if (Combo(ContractCtl::Instrument)->isEnabled()) {
        select(Combo(ContractCtl::Instrument), s.contract2.Value());
        OnSelChangeInstrumentBackup();
    }
    const std::pair<QLineEdit*, QByteArray> texts[] = {
        {&SymbolEdit(), s.contract3.Value()},
        {Edit(ContractCtl::Series), s.contract4.Value()},
        {&ExpiryEdit(), s.contract5.Value()},
        {Edit(ContractCtl::Strike), s.contract6.Value()}};
    for (const auto& [edit, text] : texts)
        if (edit->isEnabled()) edit->setText(QString::fromLatin1(text));
    if (Combo(ContractCtl::OptionType)->isEnabled())
        select(Combo(ContractCtl::OptionType), s.contract7.Value());
    if (!s.save.text1.IsEmpty()) {
        QComboBox* account = Combo(IdClientAccount);
        const int at = account->findText(QString::fromLatin1(s.save.text1.Value()));
        // An account missing from the list may have been typed by hand, so it is put back as text
        // instead of being dropped.
        if (at >= 0)
            account->setCurrentIndex(at);
        else
            account->setEditText(QString::fromLatin1(s.save.text1.Value()));
    }
    if (s.save.number2 == 1) {
        Check(IdTimedBackup)->setChecked(true);
        OnTimedBackupCheck();
    }
    // If no interval was saved, one minute is used, the shortest that OnStartStop accepts.
    m_pInterval->setTime(s.save.number2Set ? QTime(s.save.number3, s.save.number4) : QTime(0, 1));
    if (Combo(IdBookType)->isEnabled()) select(Combo(IdBookType), s.save.text5.Value());
    Check(IdAppendDate)->setChecked(s.save.number6 == 1);
    if (!s.save.text7.isEmpty()) {
        m_strDirectory = QString::fromLatin1(s.save.text7);
        Edit(IdDirectory)->setText(m_strDirectory);
    }
    // With signals on, the change of row would run OnSelChangeCategory, which stores the fields on
    // screen into the previous category. A saved row beyond the end of the list, possible when the
    // user has fewer categories than before, becomes row 0.
    m_pCategories->blockSignals(true);
    m_pCategories->setCurrentRow(s.category >= 0 && s.category < m_pCategories->count() ? s.category
                                                                                        : 0);
    m_pCategories->blockSignals(false);
    const auto take = [](BackupCategoryOptions& o, const int32_t flags[5], const double numbers[2],
                         const QByteArray& name) {
        o.bSelected = flags[0];
        o.bOpenBuy = flags[1];
        o.bCloseBuy = flags[2];
        o.bOpenSell = flags[3];
        o.bCloseSell = flags[4];
        o.dStartNo = numbers[0];
        o.dEndNo = numbers[1];
        // An empty saved name leaves the default from ResetToDefaults in place.
        if (!name.isEmpty()) o.strFileName = QString::fromLatin1(name);
    };
    take(m_options[BackupCategory::Trade], s.trade.ints, s.trade.doubles, s.trade.text.Value());
    m_options[BackupCategory::Trade].bOption1 = s.trade.ints2[0];
    m_options[BackupCategory::Trade].bOption2 = s.trade.ints2[1];
    take(m_options[BackupCategory::Order], s.order.ints, s.order.doubles, s.order.text.Value());
    // Spread has only its selected flag, so the four sides are filled with 0 to fit the shared
    // helper.
    const int32_t spreadFlags[5] = {s.spread.value, 0, 0, 0, 0};
    take(m_options[BackupCategory::Spread], spreadFlags, s.spread.doubles, s.spread.text.Value());
    if (s.trade.ints2[0] == 1)
        Edit(IdParticipant)->setText(QString::fromLatin1(s.trade.text2.Value()));
    // Only now are the options of the shown category complete. Fields, m_nCurrentCategory and
    // panel are set together from them, which is the work the blocked signal would have started.
    const int c = GetCurrentCategory();
    Edit(IdStartNo)->setText(BkpNumberText(m_options[c].dStartNo));
    Edit(IdEndNo)->setText(BkpNumberText(m_options[c].dEndNo));
    Edit(IdFileName)->setText(m_options[c].strFileName);
    m_nCurrentCategory = c;
    ShowCategoryPanel(c);
    LoadCategoryOptions(c);
}

// --- closing ---

void COnlineBackupDlg::ReleaseResources() {
    if (m_bOfflineDatabases) {
        if (!gApp.CloseIndividualDatabase(kMarketCD))
            win::MessageBox(0, QStringLiteral("Error while closing  Individual database"),
                            QString::fromLatin1(kBkpDlgCaption), win::MB_ICONERROR);
        if (!gApp.CloseCommonDatabase())
            win::MessageBox(0, QStringLiteral("Error while closing  common database"),
                            QString::fromLatin1(kBkpDlgCaption), win::MB_ICONERROR);
        m_bOfflineDatabases = false;
    }
    for (int c = 0; c < BackupCategory::Count; ++c)
        zfs::DeleteFile(m_strDataFolder + COnlineBackupWriter::TempFileName(c));
}

// While the timer runs, the dialog is only hidden and stays alive, because the ticks read their
// criteria from its controls. Without a timer it frees its resources and deletes itself.
// deleteLater waits for the event loop, so the handler that called this can still finish.
void COnlineBackupDlg::OnCancel() {
    if (m_bTimerRunning) {
        hide();
        return;
    }
    ReleaseResources();
    hide();
    deleteLater();
}

void COnlineBackupDlg::CloseBackup() {
    // A hidden dialog whose timer goes on keeps what its ticks need.
    if (!m_bTimerRunning) ReleaseResources();
    // Without a timer this calls ReleaseResources a second time, which then finds the database
    // flag already cleared.
    OnCancel();
}

// QDialog calls this for the Esc key. Its own version would hide the dialog without releasing
// anything, so the call goes to OnCancel like the Exit button.
void COnlineBackupDlg::reject() {
    OnCancel();
}

void COnlineBackupDlg::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt does not close the window itself. CloseBackup decides
    // whether to hide it with the timer running or to delete it.
    event->ignore();
    CloseBackup();
}

void COnlineBackupDlg::SetStatusText(const QString& text) {
    m_pStatus->setText(text);
}

QString COnlineBackupDlg::StatusText() const {
    return m_pStatus->text();
}

// Has to be called once before the command can open the dialog. The dialog gets the owner as its
// Qt parent, so it is deleted with the owner if it has not deleted itself before.
void InstallOnlineBackup() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OnlineBackup,
                             [](QWidget* owner, const QString&, int) -> QDialog* {
                                 return new COnlineBackupDlg(owner);
                             });
}
