/*
 * Lets the user choose a time window, an interval, output folders and optionally a list of
 * contracts and assets, then has CDbSnapshotRun take snapshots on that schedule. Start checks the
 * controls, copies them into members and begins at once or waits on a timer; a second timer drives
 * the snapshots until the run stops or the user presses the same button. Searches fill a results
 * list, whose rows are copied to a selected list that is saved to and loaded from a file. Settings
 * persist as one text value per market. Closing during a schedule merely hides the window.
 */
#include "depth/DBSnapshotDlg.h"

#include "controls/ContractSelRules.h"
#include "controls/DateTimePicker.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both lists, the cells built for a row and the rows of the security file share these eight
// columns in this order. Columns 0 and 1 are also read back as data: the market letter and the
// word ASSET decide how BeginSnapshots treats a row.
constexpr int kSnapDlgColumns = 8;
// Item data of the ASSET entry in the instrument list. GetInstrumentClass tests for it before its
// ranges, where a negative value would otherwise end up in class 4.
constexpr int kSnapDlgAsset = -2;
constexpr int kSnapDlgDragLines = 6;
constexpr int kSnapDlgFirstMarketToken = 1000; // tokens 1 to this are never listed
constexpr int kSnapDlgRole = Qt::UserRole;     // the token or asset id
constexpr int kSnapDlgBookRole = Qt::UserRole + 1;
constexpr const char* kSnapDlgWait = "   Please Wait  ...";

struct SnapDlgColumn {
    const char* title;
    int resultWidth, selectedWidth;
};
constexpr SnapDlgColumn kSnapDlgColumnList[kSnapDlgColumns] = {
    {"Mkt", 15, 15},    {"Instru", 60, 60}, {"Symbol", 90, 85}, {"Ser", 30, 30},
    {"Expiry", 80, 80}, {"Strike", 55, 55}, {"Opt ", 40, 30},   {"Name", 190, 190}};

int64_t SnapDlgClock() {
    return gApp.m_ExchangeClock.GetTime();
}

QString SnapDlgChooseFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

// A save dialog accepts a name that does not exist yet. The overwrite question is switched off
// because choosing a file writes nothing; OnBrowseSecurityFile may even load the chosen one.
QString SnapDlgChooseFile(QWidget* parent, const QString& current) {
    return QFileDialog::getSaveFileName(parent, QString(), zfs::NativePath(zfs::UserPath(current)),
                                        QStringLiteral("Comma Separated Value Files (*.csv)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

// XX stands in a contract record where there is no series or option type. It is shown as blank
// here, and SearchBySelection puts it back into its search key.
QString SnapDlgUnlessXX(const QString& text) {
    return text == QLatin1String("XX") ? QString() : text;
}

// A folder field's text without one trailing backslash: a folder of this machine, chosen or typed.
bool SnapDlgFolderExists(QString folder) {
    if (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    const QString native = zfs::NativePath(zfs::UserPath(folder));
    return !native.isEmpty() && QFileInfo(native).isDir();
}

// The letters' string ids must follow IDS_MKT_NORMAL_LETTER without a gap, in the order of the
// book indexes 0 to 2.
QString SnapDlgLetter(int bookIndex) {
    return StringTable::LoadString(IDS_MKT_NORMAL_LETTER + bookIndex);
}

// The eight texts of a contract's row.
QStringList SnapDlgContractCells(const ContractRecord& c, int bookIndex) {
    const QString symbol = FieldString(c.symbol);
    QByteArray expiry;
    if (c.expiryDate != -1) gHandler.FormatHostDateTime(c.expiryDate, &expiry, nullptr);
    // Strikes are whole numbers in units of 1e-7, and -1 means no strike. A stored 825000000
    // becomes 82.5, shown as 82.5000 for a symbol with four decimals.
    const QString strike =
        c.strikePrice == -1
            ? QString()
            : QString::asprintf("%3.*f", int(gHandler.GetSymbolDecimals(symbol.toLatin1())),
                                c.strikePrice * 1e-7);
    return {SnapDlgLetter(bookIndex),
            FieldString(c.instrumentName),
            symbol,
            SnapDlgUnlessXX(FieldString(c.series)),
            QString::fromLatin1(expiry),
            strike,
            SnapDlgUnlessXX(FieldString(c.optionType)),
            FieldString(c.securityName)};
}

} // namespace

// The clock and the two choosers are called through these static functions, so they can be
// replaced without touching the dialog. A replacement applies to all instances, and a chooser must
// return an empty string for a cancelled choice.
std::function<int64_t()> CDBSnapshotDlg::s_fnNow = SnapDlgClock;
std::function<QString(QWidget*, const QString&)> CDBSnapshotDlg::s_fnChooseFolder =
    SnapDlgChooseFolder;
std::function<QString(QWidget*, const QString&)> CDBSnapshotDlg::s_fnChooseFile = SnapDlgChooseFile;

// Registers how the dialog is made; nothing is created until the maker is called. Since the dialog
// gets no parent, no parent deletes it, and it disposes of itself in reject.
void InstallDbSnapshotDialog() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::DbSnapshot,
                             [](QWidget*, const QString&, int) -> QDialog* {
                                 // A window of its own, without a parent.
                                 auto* dialog = new win::Final<CDBSnapshotDlg>(nullptr);
                                 return dialog;
                             });
}

// The order of steps matters. BuildTemplate creates the controls that OnInitDialog fills, and the
// handle, the timer handler and the run's failure callback are in place before the user can start
// a schedule.
CDBSnapshotDlg::CDBSnapshotDlg(QWidget* parent) : CContractSelDlg(kIdTemplate, parent) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(false);
    BuildTemplate();
    CreateHandle();
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(int(id));
        return win::LRESULT(0);
    });
    m_Run.onOpenFailure = [this](const QString& text) {
        win::MessageBox(GetSafeHwnd(), text, QString(), win::MB_OK);
    };
    OnInitDialog();
}

CDBSnapshotDlg::~CDBSnapshotDlg() {
    // An active schedule is ended first, so its timers are gone and the run is closed before the
    // members go away. SaveSettings then writes just if something is still marked as changed,
    // which reject has cleared after its own save.
    if (m_bRunning || m_bWaiting) StopSnapshots();
    SaveSettings();
}

// --- the template ---

void CDBSnapshotDlg::BuildTemplate() {
    // Gives a control the object name derived from its id. Controls without a member, such as the
    // browse buttons, are later found by id through win::GetDlgItem.
    const auto named = [](auto* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    const auto picker = [&](int id, const char* format) {
        auto* p = named(new QTimeEdit(this), id);
        p->setDisplayFormat(QLatin1String(format));
        DateTimePicker::SelectFieldOnClick(p);
        return p;
    };
    auto* time = new QGroupBox(QStringLiteral("Time Settings"), this);
    auto* timeGrid = new QGridLayout(time);
    m_pStart = picker(IdStartTime, "HH:mm");
    m_pEnd = picker(IdEndTime, "HH:mm");
    // The interval is a time of day that shows minutes and seconds alone, so it can't go beyond
    // 59:59.
    m_pInterval = picker(IdInterval, "mm:ss");
    timeGrid->addWidget(new QLabel(QStringLiteral("Start Time (HH:MM)"), time), 0, 0);
    timeGrid->addWidget(m_pStart, 0, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("End Time (HH:MM)"), time), 1, 0);
    timeGrid->addWidget(m_pEnd, 1, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("Interval (MM:SS)"), time), 2, 0);
    timeGrid->addWidget(m_pInterval, 2, 1);

    auto* files = new QGroupBox(QStringLiteral("File Settings"), this);
    auto* fileGrid = new QGridLayout(files);
    // Builds one row of label, edit and button and hands back the three, so that the caller can
    // hide a whole row or connect its button.
    const auto pathRow = [&](int row, const char* label, int editId, int buttonId) {
        auto* edit = named(new QLineEdit(files), editId);
        edit->setMinimumWidth(220); // a full path stays readable
        auto* button = named(new QPushButton(QStringLiteral("..."), files), buttonId);
        button->setFixedWidth(24);
        auto* caption = new QLabel(QString::fromLatin1(label), files);
        fileGrid->addWidget(caption, row, 0);
        fileGrid->addWidget(edit, row, 1);
        fileGrid->addWidget(button, row, 2);
        return std::make_tuple(caption, edit, button);
    };
    auto [securityLabel, security, browseSecurity] =
        pathRow(0, "Security File:", IdSecurityFile, IdBrowseSecurityFile);
    auto [cmLabel, cm, browseCM] = pathRow(1, "CM Directory Path:", IdCMPath, IdBrowseCMPath);
    auto [cdLabel, cd, browseCD] = pathRow(2, "CD Directory Path:", IdCDPath, IdBrowseCDPath);
    (void)securityLabel;
    (void)cdLabel;
    m_pSecurityFile = security;
    m_pCMPath = cm;
    m_pCDPath = cd;
    // The capital market's folder is kept and checked but not offered: no session opens on it.
    cmLabel->hide();
    cm->hide();
    browseCM->hide();
    connect(browseSecurity, &QPushButton::clicked, this, [this] { OnBrowseSecurityFile(); });
    connect(browseCM, &QPushButton::clicked, this,
            [this] { BrowseFolder(m_pCMPath, "Select CM Path", m_pCDPath); });
    connect(browseCD, &QPushButton::clicked, this,
            [this] { BrowseFolder(m_pCDPath, "Select F&&O Path", m_pAppend); });
    // Qt sends editingFinished both for Enter and for loss of focus, so the handler compares the
    // text before it reloads the list.
    connect(m_pSecurityFile, &QLineEdit::editingFinished, this,
            [this] { OnKillFocusSecurityFile(); });

    auto* write = new QGroupBox(QStringLiteral("Write Settings"), this);
    auto* writeRow = new QHBoxLayout(write);
    m_pAppend = named(new QRadioButton(QStringLiteral("A&ppend File"), write), IdAppend);
    m_pOverwrite = named(new QRadioButton(QStringLiteral("&Overwrite File"), write), IdOverwrite);
    writeRow->addWidget(m_pAppend);
    writeRow->addWidget(m_pOverwrite);
    m_pSelectedOnly = named(
        new QCheckBox(QStringLiteral("S&napShot Selected Securities Only"), this), IdSelectedOnly);
    // The clicked signal comes from the user and not from setChecked. LoadSettings can therefore
    // tick the box without setting off OnSelectedOnly and a second load of the file.
    connect(m_pSelectedOnly, &QCheckBox::clicked, this, [this] { OnSelectedOnly(); });

    // The selection area: the contract fields, the search and the two lists.
    auto* selection = new QGroupBox(this);
    auto* selectionGrid = new QGridLayout(selection);
    const auto field = [&](int column, const char* label, QWidget* w) {
        selectionGrid->addWidget(new QLabel(QString::fromLatin1(label), selection), 0, column);
        selectionGrid->addWidget(w, 1, column);
    };
    auto* market = named(new QComboBox(selection), ContractCtl::MarketType);
    auto* instrument = named(new QComboBox(selection), ContractCtl::Instrument);
    auto* optionType = named(new QComboBox(selection), ContractCtl::OptionType);
    field(0, "Market Type", market);
    field(1, "Instrument", instrument);
    // The symbol and expiry edits come from the base class and are merely placed here; adding them
    // to the layout makes the group box their Qt parent.
    field(2, "Symbol", &SymbolEdit());
    field(3, "Series", named(new QLineEdit(selection), ContractCtl::Series));
    field(4, "Expiry Date", &ExpiryEdit());
    field(5, "Strike Price", named(new QLineEdit(selection), ContractCtl::Strike));
    field(6, "Option Type", optionType);
    m_pSearch = named(new QPushButton(QStringLiteral("Searc&h"), selection), IdSearch);
    selectionGrid->addWidget(m_pSearch, 1, 7);
    const auto list = [&](int id) {
        auto* tree = named(new QTreeWidget(selection), id);
        tree->setRootIsDecorated(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->header()->setSectionsMovable(true);
        tree->setColumnCount(kSnapDlgColumns);
        QStringList titles;
        for (const SnapDlgColumn& c : kSnapDlgColumnList)
            titles << QString::fromLatin1(c.title);
        // The results heading carries a trailing blank that the selected list's heading lacks; 6
        // is the option column.
        if (id == IdSelectedList) titles[6] = QStringLiteral("Opt");
        // Headings must be set before the widths, because sectionSizeHint measures the heading
        // text. A column given as 15 thus grows when its title needs more room.
        tree->setHeaderLabels(titles);
        // Each column at least as wide as its heading.
        for (int c = 0; c < kSnapDlgColumns; ++c)
            tree->setColumnWidth(c,
                                 std::max(id == IdSelectedList ? kSnapDlgColumnList[c].selectedWidth
                                                               : kSnapDlgColumnList[c].resultWidth,
                                          tree->header()->sectionSizeHint(c)));
        return tree;
    };
    m_pResults = list(IdSearchResults);
    m_pSelected = list(IdSelectedList);
    m_pResults->setDragEnabled(false);
    selectionGrid->addWidget(new QLabel(QStringLiteral("Search Results"), selection), 2, 0, 1, 4);
    selectionGrid->addWidget(m_pResults, 3, 0, 1, 8);
    auto* buttons = new QHBoxLayout;
    m_pAdd = named(new QPushButton(QStringLiteral("&Add"), selection), IdAdd);
    m_pAddAll = named(new QPushButton(QStringLiteral("A&dd All"), selection), IdAddAll);
    m_pRemove = named(new QPushButton(QStringLiteral("&Remove"), selection), IdRemove);
    m_pRemoveAll = named(new QPushButton(QStringLiteral("Re&move All"), selection), IdRemoveAll);
    m_pSaveFile = named(new QPushButton(QStringLiteral("Save &File"), selection), IdSaveFile);
    for (QPushButton* b : {m_pAdd, m_pAddAll, m_pRemove, m_pRemoveAll, m_pSaveFile})
        buttons->addWidget(b);
    selectionGrid->addLayout(buttons, 4, 0, 1, 8);
    selectionGrid->addWidget(new QLabel(QStringLiteral("Selected Security List"), selection), 5, 0,
                             1, 4);
    selectionGrid->addWidget(m_pSelected, 6, 0, 1, 8);
    connect(m_pSearch, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pAddAll, &QPushButton::clicked, this, [this] { OnAddAll(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_pRemoveAll, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    connect(m_pSaveFile, &QPushButton::clicked, this, [this] { OnSaveFile(); });
    // A drag of search rows starts from the results list.
    m_pResults->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Mouse events of a scrolling widget arrive at its viewport, so the filter sits there and not
    // on the tree. With Qt's own dragging turned off above, eventFilter is what starts a drag.
    m_pResults->viewport()->installEventFilter(this);

    m_pStartButton = named(new QPushButton(QStringLiteral("&Start"), this), IdStart);
    // As the default button it answers Enter, and during a schedule it is the Stop button, so
    // Enter then stops the snapshots.
    m_pStartButton->setDefault(true);
    auto* exit = named(new QPushButton(QStringLiteral("E&xit"), this), IdExit);
    connect(m_pStartButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(exit, &QPushButton::clicked, this, [this] { reject(); });
    m_pStatus = named(new QLabel(this), IdStatus);

    auto* left = new QVBoxLayout;
    left->addWidget(time);
    left->addWidget(files);
    left->addWidget(write);
    left->addWidget(m_pSelectedOnly);
    left->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_pStartButton);
    actions->addWidget(exit);
    left->addLayout(actions);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(selection, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(body);
    page->addWidget(m_pStatus);
}

void CDBSnapshotDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    FillInstrumentCombo(ContractFill::All | ContractFill::Futures | ContractFill::Options);
    SetContractFieldLimits();
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    // The instrument list is sorted: "ASSET" takes its place among the names.
    int at = 0;
    // The scan stops at the first name that does not sort before ASSET. With ALL followed by a
    // name starting with F, at ends as 1; with no later name it ends at count, which appends.
    while (at < instrument->count() && instrument->itemText(at) < QLatin1String("ASSET"))
        ++at;
    instrument->insertItem(at, QStringLiteral("ASSET"), kSnapDlgAsset);
    instrument->setCurrentIndex(instrument->findText(QStringLiteral("ALL")));
    // This is connected after the index is set above, so that choice does not trigger it. Qt runs
    // slots in the order of connection, so the symbol field is opened again after handlers
    // connected earlier have had their say.
    connect(instrument, &QComboBox::currentIndexChanged, this, [this] {
        if (GetInstrumentClass() == kSnapDlgAsset) SymbolEdit().setEnabled(true);
    });
    Combo(ContractCtl::MarketType)->setCurrentIndex(0);
    m_dropTarget.m_pTargetWnd = m_pSelected;
    // The target and the drag source in eventFilter must use the same drag kind.
    m_dropTarget.m_nMask = DragKind::SnapshotResults;
    m_dropTarget.Register(m_pSelected);
    // Loading comes last because it enables fields according to the chosen instrument and may fill
    // the selected list, which needs the combos and their contents.
    LoadSettings();
}

// --- settings ---

int64_t CDBSnapshotDlg::PickerTime(const QTimeEdit* picker) const {
    const QTime t = picker->time();
    // Adds the picker's hours and minutes to the midnight found in LoadSettings and drops the
    // seconds. 09:30 gives m_tToday + 32400 + 1800. Start and end are thus on the same day, so a
    // window across midnight can't be expressed.
    return m_tToday + t.hour() * 3600 + t.minute() * 60;
}

int CDBSnapshotDlg::IntervalSeconds() const {
    // "mm:ss" shows the minutes and seconds of a time of day.
    const QTime t = m_pInterval->time();
    // Hours are left out of the sum: 05:30 on the picker gives 5 * 60 + 30 = 330.
    return t.minute() * 60 + t.second();
}

void CDBSnapshotDlg::LoadSettings() {
    const int64_t now = s_fnNow();
    // Finds local midnight as a Unix time by taking off the seconds passed since then. Were the
    // offset 3600 and now 90000, (90000 + 3600) % 86400 = 7200 seconds would have passed, and
    // midnight would be 82800.
    m_tToday = now - (now + ExchangeTime::kZoneOffset) % ExchangeTime::kSecondsPerDay;
    QString value;
    CAppSettings().ReadUserValue(QLatin1String(kSettingsName), value, gApp.m_nCurrentMarket);
    const QStringList fields = value.split(QLatin1Char('|'));
    // A missing or unreadable part counts as 0, so a text of 9 alone reads as 09:00.
    const auto hhmm = [](const QString& text) {
        const QStringList parts = text.split(QLatin1Char(':'));
        return QTime(parts.value(0).toInt(), parts.value(1).toInt(), 0);
    };
    // The eight fields are in the order in which SettingsValue writes them. An empty or shorter
    // value is not used in part; it selects the defaults below. In a usable value, a mode other
    // than O means append.
    if (!value.isEmpty() && fields.size() >= 8) {
        m_pStart->setTime(hhmm(fields[0]));
        m_pEnd->setTime(hhmm(fields[1]));
        const QStringList interval = fields[2].split(QLatin1Char(':'));
        m_pInterval->setTime(QTime(0, interval.value(0).toInt(), interval.value(1).toInt()));
        m_strSecurityFile = fields[3];
        m_pCMPath->setText(fields[4]);
        m_pCDPath->setText(fields[5]);
        (fields[6] == QLatin1String("O") ? m_pOverwrite : m_pAppend)->setChecked(true);
        m_bSelectedOnly = fields[7] == QLatin1String("1") ? 1 : 0;
    } else {
        // The trading day from its start: opened in the evening, the window still holds a day.
        m_pStart->setTime(QTime(9, 0, 0));
        m_pEnd->setTime(QTime(17, 0, 0));
        m_pInterval->setTime(QTime(0, 1, 0));
        m_pOverwrite->setChecked(true);
        const QString folder = gHandler.GetPath(gApp.m_nCurrentMarket, DataPaths::kUserDataFolder);
        m_strSecurityFile = folder + QStringLiteral("\\MBP_List.csv");
        m_pCMPath->setText(folder + QLatin1Char('\\'));
        m_pCDPath->setText(folder + QLatin1Char('\\'));
        m_bSelectedOnly = 0;
    }
    m_pSecurityFile->setText(m_strSecurityFile);
    m_pSelectedOnly->setChecked(m_bSelectedOnly != 0);
    EnableSelectionControls(m_bSelectedOnly != 0);
    m_bOverwrite = m_pOverwrite->isChecked() ? 1 : 0;
    // The list is read when the saved settings ask for it, after m_bSelectedOnly is set, because
    // LoadSecurityFile uses that flag to enable the Remove buttons. The load's message is then
    // wiped so that the dialog opens with a blank status.
    if (m_bSelectedOnly) LoadSecurityFile(m_strSecurityFile);
    SetStatusText(QString());
}

// The counterpart of LoadSettings. It reads the members and not the controls, so TakeControls or
// OnSaveFile has to have copied the controls first. Reordering fields would break values already
// stored, and a path containing the bar character would shift the fields after it.
QString CDBSnapshotDlg::SettingsValue() const {
    const auto clock = [](int64_t t) {
        const ExchangeTime::Civil c = ExchangeTime::FromUnix(t);
        return QString::asprintf("%02d:%02d", c.hour, c.minute);
    };
    // Keeps a path up to and including its last backslash. A path without one gives lastIndexOf
    // -1, so left(0) and an empty field.
    const auto upToBackslash = [](const QString& path) {
        return path.left(path.lastIndexOf(QLatin1Char('\\')) + 1);
    };
    // An interval of 90 seconds is written as 01:30, since 90 / 60 % 60 = 1 and 90 % 60 = 30.
    return QStringList{clock(m_tStart),
                       clock(m_tEnd),
                       QString::asprintf("%02d:%02d", m_nInterval / 60 % 60, m_nInterval % 60),
                       m_strSecurityFile,
                       upToBackslash(m_strCMPath),
                       upToBackslash(m_strCDPath),
                       QLatin1String(m_bOverwrite ? "O" : "A"),
                       QLatin1String(m_bSelectedOnly ? "1" : "0")}
        .join(QLatin1Char('|'));
}

void CDBSnapshotDlg::SaveSettings() {
    // The flag is raised by a Start that passes validation and by Save File. Edits made without
    // either are dropped on closing.
    if (!m_bSettingsChanged) return;
    CAppSettings().WriteUserValue(QLatin1String(kSettingsName), SettingsValue(),
                                  gApp.m_nCurrentMarket);
}

void CDBSnapshotDlg::TakeControls() {
    // The schedule works from these copies. The controls are locked while it runs, and OnOK must
    // call this before it decides when to start.
    m_tStart = PickerTime(m_pStart);
    m_tEnd = PickerTime(m_pEnd);
    m_nInterval = IntervalSeconds();
    m_bOverwrite = m_pOverwrite->isChecked() ? 1 : 0;
}

// Checks in turn and stops at the first failure, with a message and usually the focus on the
// control at fault. The two folder members are written after the last check, so a refused start
// leaves them as they were.
int CDBSnapshotDlg::ValidateSettings() {
    const auto refuse = [this](const char* text, const char* caption, win::UINT icon,
                               QWidget* focus) {
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(text), QString::fromLatin1(caption),
                        win::MB_OK | icon);
        if (focus) focus->setFocus();
        return 0;
    };
    const int64_t start = PickerTime(m_pStart), end = PickerTime(m_pEnd);
    const int interval = IntervalSeconds();
    if (start >= end)
        return refuse("End time should be more than Start time", kCaption, win::MB_ICONWARNING,
                      m_pEnd);
    if (interval == 0)
        return refuse("Please enter a time interval", "DBSnapShot", win::MB_ICONWARNING,
                      m_pInterval);
    // At least one full interval must fit. From 09:00 to 09:05, ten minutes is refused because
    // 32400 + 600 exceeds 32700, while five minutes passes because equality is allowed.
    if (start + interval > end)
        return refuse("Time interval invalid for specified start and end time", "DBSnapShot",
                      win::MB_ICONWARNING, m_pInterval);
    const qsizetype slash = std::max(m_strSecurityFile.lastIndexOf(QLatin1Char('\\')),
                                     m_strSecurityFile.lastIndexOf(QLatin1Char('/')));
    // The text needs a folder part and a file name after it. C:\List\MBP.csv has its last
    // separator at 7, which leaves C:\List as the folder to check; a text ending in a separator
    // has no name and is refused.
    if (slash < 0 || slash == m_strSecurityFile.size() - 1)
        return refuse("Invalid Security File Name", kCaption, win::MB_ICONWARNING, m_pSecurityFile);
    // The folder must exist but the file need not, as saving the list can create it.
    if (!SnapDlgFolderExists(m_strSecurityFile.left(slash)))
        return refuse("The specified security file path does not exist.", kCaption,
                      win::MB_ICONWARNING, m_pSecurityFile);
    if (!SnapDlgFolderExists(m_pCMPath->text()))
        return refuse("The specified CM path does not exist.", kCaption, win::MB_ICONWARNING,
                      m_pCMPath);
    if (!SnapDlgFolderExists(m_pCDPath->text()))
        return refuse("The specified FNO path does not exist.", kCaption, win::MB_ICONWARNING,
                      m_pCDPath);
    if (m_bSelectedOnly && m_pSelected->topLevelItemCount() == 0)
        return refuse("Please select securities to snapshot", kCaption, win::MB_ICONERROR, nullptr);
    m_strCMPath = DbSnapshot::WithBackslash(zfs::UserPath(m_pCMPath->text()));
    m_strCDPath = DbSnapshot::WithBackslash(zfs::UserPath(m_pCDPath->text()));
    return 1;
}

// --- the schedule ---

void CDBSnapshotDlg::OnOK() {
    // One button both starts and stops. A press during a wait or a run ends here and checks
    // nothing.
    if (m_bRunning || m_bWaiting) {
        StopSnapshots();
        return;
    }
    if (!ValidateSettings()) return;
    if (m_bSelectedOnly) SaveSecurityFile();
    // Raised before the start decision, so the settings are kept even if the end time has already
    // passed and no schedule begins.
    m_bSettingsChanged = 1;
    TakeControls();
    const int64_t now = s_fnNow();
    const DbSnapshot::StartDecision decision = DbSnapshot::DecideStart(m_tStart, m_tEnd, now);
    // Nothing has been locked and no timer set yet, so there is nothing to undo on this path.
    if (decision.kind == DbSnapshot::StartDecision::EndReached) {
        SetStatusText(QLatin1String(DbSnapshot::kEndTimeReached));
        return;
    }
    EnableSettingsControls(false);
    m_pStartButton->setText(QStringLiteral("&Stop"));
    m_pStartButton->setFocus();
    if (decision.kind == DbSnapshot::StartDecision::BeginNow) {
        if (!BeginSnapshots()) StopSnapshots();
        return;
    }
    // This flag marks a schedule that has not begun. It makes the button stop the wait and makes
    // reject hide the dialog instead of deleting it.
    m_bWaiting = 1;
    win::SetTimer(GetSafeHwnd(), kWaitTimer, win::UINT(decision.waitMs));
    SetStatusText(QStringLiteral("Waiting for start time...."));
}

void CDBSnapshotDlg::OnTimer(int id) {
    if (id == kSnapshotTimer) {
        TakeSnapshot();
    } else if (id == kWaitTimer) {
        // A window timer repeats until it is killed. Left alive, the wait timer would begin the
        // snapshots again at its next tick.
        win::KillTimer(GetSafeHwnd(), kWaitTimer);
        m_bWaiting = 0;
        if (!BeginSnapshots()) StopSnapshots();
    }
}

// Collects the run's settings from the members and the selected list, starts the run and takes the
// first snapshot straight away; the timer brings the later ones. The list is read just once, at
// this point.
int CDBSnapshotDlg::BeginSnapshots() {
    CDbSnapshotRun::Settings s;
    s.cmFolder = m_strCMPath;
    s.cdFolder = m_strCDPath;
    s.overwrite = m_bOverwrite != 0;
    s.selectedOnly = m_bSelectedOnly != 0;
    s.end = m_tEnd;
    if (m_bSelectedOnly) {
        for (int i = 0; i < m_pSelected->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_pSelected->topLevelItem(i);
            const int32_t id = row->data(0, kSnapDlgRole).toInt();
            // The text in column 1 tells an asset from a contract, as the two kinds of id may
            // overlap. For a contract, the letter in column 0 is turned back into a book type.
            if (row->text(1) == QLatin1String("ASSET"))
                s.assets.push_back(id);
            else
                s.contracts.push_back({id, DbSnapshot::MarketLetterToBookType(row->text(0)), 0});
        }
    }
    m_Run.Begin(std::move(s));
    // The longest interval, 3599 seconds, gives 3599000 ms, well inside an int.
    win::SetTimer(GetSafeHwnd(), kSnapshotTimer, win::UINT(m_nInterval * 1000));
    // Set before the first snapshot, because that may already end the run and call StopSnapshots,
    // which clears the flag. Set afterwards, it would mark a stopped schedule as running.
    m_bRunning = 1;
    m_bSettingsChanged = 1;
    TakeSnapshot();
    // Success is returned even if the first snapshot ended the run. The caller therefore does not
    // stop it a second time, which would blank the status that TakeSnapshot left.
    return 1;
}

void CDBSnapshotDlg::TakeSnapshot() {
    const CDbSnapshotRun::Result result = m_Run.TakeSnapshot(s_fnNow());
    if (result == CDbSnapshotRun::Stopped) {
        // The run's last status is read before StopSnapshots, which stops the run and blanks the
        // label, and is shown again afterwards.
        const QString status = m_Run.Status();
        StopSnapshots();
        SetStatusText(status);
        return;
    }
    SetStatusText(m_Run.Status());
}

// Puts the dialog back into its idle state from a wait, a run or a failed beginning. Both timers
// are killed without asking which one is set.
void CDBSnapshotDlg::StopSnapshots() {
    win::KillTimer(GetSafeHwnd(), kWaitTimer);
    win::KillTimer(GetSafeHwnd(), kSnapshotTimer);
    m_Run.Stop();
    EnableSettingsControls(true);
    SetStatusText(QString());
    m_pStartButton->setText(QStringLiteral("&Start"));
    m_bRunning = 0;
    m_bWaiting = 0;
}

void CDBSnapshotDlg::EnableSettingsControls(bool enable) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pStart, m_pEnd, m_pInterval, m_pSecurityFile, m_pCMPath,
                                         m_pCDPath, m_pAppend, m_pOverwrite, m_pSelectedOnly})
        w->setEnabled(enable);
    for (const int id : {IdBrowseSecurityFile, IdBrowseCMPath, IdBrowseCDPath})
        if (auto* w = qobject_cast<QWidget*>(win::GetDlgItem(this, id))) w->setEnabled(enable);
    // Ending a schedule must not open the selection area when the box is unticked, so both
    // conditions are needed.
    EnableSelectionControls(enable && m_pSelectedOnly->isChecked());
}

void CDBSnapshotDlg::SetStatusText(const QString& text) {
    m_pStatus->setText(text);
}

QString CDBSnapshotDlg::StatusText() const {
    return m_pStatus->text();
}

// --- closing ---

void CDBSnapshotDlg::reject() {
    if (m_bRunning || m_bWaiting) {
        // The schedule goes on; the command shows the dialog again.
        hide();
        return;
    }
    // Clearing the flag after the save keeps the destructor from writing the same settings again.
    SaveSettings();
    m_bSettingsChanged = 0;
    hide();
    // The deletion is deferred because reject may be running inside a signal of one of the
    // dialog's own buttons, which must outlive the call.
    deleteLater();
}

void CDBSnapshotDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window by itself, so the close box takes the
    // same path as Exit: hide during a schedule, otherwise save and delete.
    event->ignore();
    reject();
}

// --- the lists ---

void CDBSnapshotDlg::UpdateListButtons(bool enable) {
    // The Add buttons depend on the results list and the Remove buttons on the selected list, so
    // this has to be called again whenever either list gains or loses rows.
    m_pAdd->setEnabled(enable && m_pResults->topLevelItemCount() > 0);
    m_pAddAll->setEnabled(enable && m_pResults->topLevelItemCount() > 0);
    m_pRemove->setEnabled(enable && m_pSelected->topLevelItemCount() > 0);
    m_pRemoveAll->setEnabled(enable && m_pSelected->topLevelItemCount() > 0);
}

void CDBSnapshotDlg::EnableSelectionControls(bool enable) {
    // The market type stays locked whatever is passed in; OnInitDialog has set it to the first
    // entry.
    Combo(ContractCtl::MarketType)->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             Combo(ContractCtl::Instrument), &SymbolEdit(), Edit(ContractCtl::Series),
             &ExpiryEdit(), Edit(ContractCtl::Strike), Combo(ContractCtl::OptionType), m_pSearch,
             m_pResults, m_pSelected, m_pSaveFile})
        w->setEnabled(enable);
    UpdateListButtons(enable);
    if (enable) {
        // The loop above opens the whole area, and this then applies the base class's rules for
        // the fields. The symbol is opened last for ASSET, so those rules do not have the final
        // word on it.
        EnableContractFields();
        if (GetInstrumentClass() == kSnapDlgAsset) SymbolEdit().setEnabled(true);
    }
}

void CDBSnapshotDlg::OnSelectedOnly() {
    if (m_pSelectedOnly->isChecked()) {
        EnableSelectionControls(true);
        // The flag has to be set before the load, which leaves the Remove buttons disabled without
        // it.
        m_bSelectedOnly = 1;
        LoadSecurityFile(m_strSecurityFile);
        SetStatusText(QString());
    } else {
        m_pResults->clear();
        // Unticking discards the selected list. Rows that were not saved are gone, and ticking
        // again reads the list back from the file.
        m_pSelected->clear();
        EnableSelectionControls(false);
        m_bSelectedOnly = 0;
    }
}

// Sorts the instrument's item data into classes: 0 to 200 is 1, 201 to 1000 is 2, above 1000 is 3,
// and a negative value other than ASSET's is 4. SearchBySelection uses strike and option type for
// class 3 alone. Without a current entry the first one is used.
int CDBSnapshotDlg::GetInstrumentClass() const {
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    const int index = instrument->currentIndex() >= 0 ? instrument->currentIndex() : 0;
    const int t = instrument->itemData(index).toInt();
    if (t == kSnapDlgAsset) return kSnapDlgAsset;
    if (t >= 0 && t <= 200) return 1;
    if (t > 200 && t <= 1000) return 2;
    if (t > 1000) return 3;
    return 4;
}

void CDBSnapshotDlg::AddResultRow(const QStringList& cells, int32_t id, int bookIndex) {
    // Constructing the item with the tree as parent appends it and gives the tree ownership. The
    // id travels in column 0 as item data, since no visible column shows it.
    auto* row = new QTreeWidgetItem(m_pResults, cells);
    row->setData(0, kSnapDlgRole, id);
    row->setData(0, kSnapDlgBookRole, bookIndex);
}

void CDBSnapshotDlg::OnSearch() {
    m_pResults->clear();
    // Repainting is held back while rows are added and must be turned on again below. The wait
    // cursor is likewise a stack in Qt, so each set needs its restore.
    m_pResults->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatusText(QLatin1String(kSnapDlgWait));
    if (Combo(ContractCtl::Instrument)
            ->currentText()
            .compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        SearchAll();
    else
        SearchBySelection();
    m_pResults->setUpdatesEnabled(true);
    m_pResults->setFocus();
    QApplication::restoreOverrideCursor();
    SetStatusText(m_pResults->topLevelItemCount() == 0 ? QStringLiteral("No records found.")
                                                       : QString());
    // Needed after an empty result too, because it disables Add and Add All.
    UpdateListButtons(true);
}

void CDBSnapshotDlg::SearchAll() {
    const int marketType =
        CAppData::GetMarketTypeCode(Combo(ContractCtl::MarketType)->currentText());
    std::vector<ContractRecord> contracts;
    // Without a local database the vector stays empty and the search ends as one with no records.
    if (gLocalDB) gLocalDB->GetMultipleSecurity(ContractKey{}, contracts);
    for (const ContractRecord& c : contracts) {
        if (c.token >= 1 && c.token <= kSnapDlgFirstMarketToken) continue;
        if (c.token > kSnapDlgFirstMarketToken) {
            // Tokens above 1000 have a single row, in the first book. It is listed for market type
            // 0, which takes in all books, or 1, which is that book.
            if (marketType == 0 || marketType == 1)
                AddResultRow(SnapDlgContractCells(c, 0), c.token, 0);
            continue;
        }
        // Tokens below 1 are what is left here. Market type 0 gives three rows, one for each book;
        // market type 2 gives just the row for k = 1.
        for (int k = 0; k < 3; ++k)
            if (marketType == 0 || marketType == k + 1)
                AddResultRow(SnapDlgContractCells(c, k), c.token, k);
    }
    // Assets are listed under the first book, so another market type ends the search here.
    if (marketType != 0 && marketType != 1) return;
    QMap<int32_t, AssetNameEntry> assets;
    int16_t count = 0;
    if (gLocalDB) gLocalDB->ReadAllAssets(assets, &count);
    // QMap runs in ascending key order, so the assets appear by id and not by name. A book index
    // of -1 marks them as having no book.
    for (auto it = assets.cbegin(); it != assets.cend(); ++it)
        AddResultRow({SnapDlgLetter(0), QStringLiteral("ASSET"), QString::fromLatin1(it->name),
                      QString(), QString(), QString(), QString(), QString()},
                     it.key(), -1);
}

void CDBSnapshotDlg::SearchBySelection() {
    const int marketType =
        CAppData::GetMarketTypeCode(Combo(ContractCtl::MarketType)->currentText());
    const int kind = GetInstrumentClass();
    const QString symbol = SymbolEdit().text().trimmed();
    if (kind == kSnapDlgAsset) {
        if (marketType != 0 && marketType != 1) return;
        QMap<int32_t, AssetNameEntry> assets;
        int16_t count = 0;
        if (gLocalDB) gLocalDB->ReadAllAssets(assets, &count);
        for (auto it = assets.cbegin(); it != assets.cend(); ++it) {
            const QString name = QString::fromLatin1(it->name);
            // An empty symbol lets all assets through; otherwise the name must contain it in the
            // same letter case.
            if (!symbol.isEmpty() && !name.contains(symbol, Qt::CaseSensitive)) continue;
            AddResultRow({SnapDlgLetter(0), QStringLiteral("ASSET"), name, QString(), QString(),
                          QString(), QString(), QString()},
                         it.key(), -1);
        }
        return;
    }
    ContractKey key{};
    SetFieldString(key.instrumentName, Combo(ContractCtl::Instrument)->currentText().left(6));
    SetFieldString(key.symbol, symbol.left(10));
    // XX and -1 are the key's values for a field that was not given. Series keeps XX whatever the
    // series field holds.
    SetFieldText(key.series, "XX");
    const QByteArray expiry = ExpiryEdit().text().trimmed().toLatin1();
    key.expiryDate = expiry.isEmpty() ? -1 : int32_t(gHandler.ParseExpiryDate(expiry.constData()));
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    if (kind == 3) {
        // Strike and option type enter the key for class 3 alone. The strike text is converted in
        // place to implied decimals before it is read as a number; if it is empty or the
        // conversion fails, the key keeps -1.
        QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().toLatin1();
        if (!strike.isEmpty() && gHandler.ToImpliedDecimalText(strike))
            key.strikePrice = int32_t(strike.toLongLong());
        const QByteArray option = Combo(ContractCtl::OptionType)->currentText().toLatin1().left(2);
        // An empty option type is sent as two blanks, which is not the same as the XX set above.
        SetFieldText(key.optionType, option.isEmpty() ? QByteArrayView("  ") : option);
    }
    std::vector<ContractRecord> contracts;
    if (gLocalDB) gLocalDB->GetMultipleSecBySelection(key, contracts);
    for (const ContractRecord& c : contracts) {
        if (c.token >= 1 && c.token <= kSnapDlgFirstMarketToken) continue;
        if (c.token > kSnapDlgFirstMarketToken) {
            AddResultRow(SnapDlgContractCells(c, 0), c.token, 0);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            if (marketType == 0 || marketType == k + 1)
                AddResultRow(SnapDlgContractCells(c, k), c.token, k);
    }
}

// Copies rows to the selected list and skips those already there. The comparison covers id and
// kind but not the market letter, so of several results with the same id the first one is taken.
// Rows added earlier in the same call count as present too.
void CDBSnapshotDlg::AddRows(const std::vector<QTreeWidgetItem*>& rows) {
    SetStatusText(QLatin1String(kSnapDlgWait));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pSelected->setUpdatesEnabled(false);
    int added = 0;
    for (const QTreeWidgetItem* row : rows) {
        const int32_t id = row->data(0, kSnapDlgRole).toInt();
        const bool asset = row->text(1) == QLatin1String("ASSET");
        bool present = false;
        for (int i = 0; i < m_pSelected->topLevelItemCount() && !present; ++i) {
            const QTreeWidgetItem* s = m_pSelected->topLevelItem(i);
            // An asset's id may equal a contract's token: each is known by its own kind.
            present = s->data(0, kSnapDlgRole).toInt() == id &&
                      (s->text(1) == QLatin1String("ASSET")) == asset;
        }
        if (present) continue;
        QStringList cells;
        for (int c = 0; c < kSnapDlgColumns; ++c)
            cells << row->text(c);
        // The selected list gets an item of its own, because a tree item can belong to one tree.
        // The results row stays where it is.
        auto* copy = new QTreeWidgetItem(m_pSelected, cells);
        copy->setData(0, kSnapDlgRole, id);
        copy->setData(0, kSnapDlgBookRole, -1);
        ++added;
    }
    SetStatusText(QString::number(added) + QStringLiteral(" Item(s) Added"));
    UpdateListButtons(true);
    m_pSelected->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CDBSnapshotDlg::OnAdd() {
    // Rows are gathered by walking the list, so they are added in the order shown and not in the
    // order in which they were selected. A drop on the selected list ends up here as well.
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_pResults->topLevelItemCount(); ++i)
        if (m_pResults->topLevelItem(i)->isSelected()) rows.push_back(m_pResults->topLevelItem(i));
    AddRows(rows);
}

void CDBSnapshotDlg::OnAddAll() {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_pResults->topLevelItemCount(); ++i)
        rows.push_back(m_pResults->topLevelItem(i));
    AddRows(rows);
}

void CDBSnapshotDlg::OnRemove() {
    SetStatusText(QLatin1String(kSnapDlgWait));
    int removed = 0;
    // Runs from the last row to the first, since taking a row moves the later ones up and a
    // forward loop would skip the next row.
    for (int i = m_pSelected->topLevelItemCount() - 1; i >= 0; --i)
        if (m_pSelected->topLevelItem(i)->isSelected()) {
            // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
            delete m_pSelected->takeTopLevelItem(i);
            ++removed;
        }
    SetStatusText(QString::number(removed) + QStringLiteral(" Item(s) Removed"));
    UpdateListButtons(true);
    if (m_pSelected->topLevelItemCount() == 0) m_pSelected->setFocus();
}

void CDBSnapshotDlg::OnRemoveAll() {
    // The count is taken before the list is cleared, as the message needs it.
    const int removed = m_pSelected->topLevelItemCount();
    m_pSelected->clear();
    SetStatusText(QString::number(removed) + QStringLiteral(" Item(s) Removed"));
    UpdateListButtons(true);
    m_pSelected->setFocus();
}

bool CDBSnapshotDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pResults->viewport()) return CContractSelDlg::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The press point is what later moves are measured from. The event still goes on to the
        // tree, which needs it to select the row.
        m_DragFrom = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // A drag needs the left button held and enough movement. With a start distance of 10, a
        // move of 3 across and 4 down counts as 7 and is left to the tree.
        if (!(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - m_DragFrom).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        QStringList lines;
        for (const QTreeWidgetItem* row : m_pResults->selectedItems()) {
            // The limit of six applies to the text shown while dragging. A drop adds the whole
            // selection, because OnAdd reads the list itself and not these lines.
            if (lines.size() == kSnapDlgDragLines) break;
            QString line;
            // Stops short of the eighth column, so the name is left out of the drag text.
            for (int c = 0; c < 7; ++c)
                line += row->text(c) + QLatin1Char(' ');
            lines << line;
        }
        if (lines.isEmpty()) return false;
        m_dropTarget.m_pTargetWnd = m_pSelected;
        m_dropTarget.m_nMask = DragKind::SnapshotResults;
        CGDropSource().DoDragDrop(m_pResults, DragKind::SnapshotResults, lines, QColor(0, 255, 0));
        // Whether the rows are added is decided by where the pointer is once DoDragDrop has
        // returned.
        OnDragEnded(QCursor::pos());
        // The tree must not see this move, or it would go on to change the selection.
        return true;
    }
    return false;
}

void CDBSnapshotDlg::OnDragEnded(const QPoint& globalPos) {
    // Both the list's rectangle and the pointer are in screen coordinates, so the test works
    // wherever the dialog stands.
    const QRect target(m_pSelected->mapToGlobal(QPoint(0, 0)), m_pSelected->size());
    if (target.contains(globalPos)) OnAdd();
}

// --- the security list file ---

std::vector<SecurityListRow> CDBSnapshotDlg::SelectedRows() const {
    std::vector<SecurityListRow> rows;
    for (int i = 0; i < m_pSelected->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pSelected->topLevelItem(i);
        SecurityListRow row;
        // The visible texts and the id are what the file keeps; LoadSecurityFile rebuilds the rows
        // from the same two.
        for (int c = 0; c < kSnapDlgColumns; ++c)
            row.cells[size_t(c)] = item->text(c);
        row.id = item->data(0, kSnapDlgRole).toInt();
        rows.push_back(row);
    }
    return rows;
}

void CDBSnapshotDlg::SaveSecurityFile() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = SecurityListFile::Save(m_pSecurityFile->text(), SelectedRows());
    QApplication::restoreOverrideCursor();
    if (!saved) SetStatusText(QLatin1String(kSaveFailed));
}

int CDBSnapshotDlg::LoadSecurityFile(const QString& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatusText(QStringLiteral("Loading Security File ...."));
    // The list is emptied before the file is read, so a file that can't be loaded leaves it empty
    // and not with its former rows.
    m_pSelected->clear();
    m_pSelected->setUpdatesEnabled(false);
    std::vector<SecurityListRow> rows;
    if (SecurityListFile::Load(path, &rows)) {
        for (const SecurityListRow& r : rows) {
            QStringList cells(r.cells.begin(), r.cells.end());
            auto* item = new QTreeWidgetItem(m_pSelected, cells);
            item->setData(0, kSnapDlgRole, r.id);
            item->setData(0, kSnapDlgBookRole, -1);
        }
        SetStatusText(QStringLiteral("Security File Loaded"));
    } else {
        SetStatusText(QStringLiteral("Security file not found"));
    }
    // The Remove buttons are set here directly. The Add buttons depend on the results list, which
    // a load does not change.
    const bool any = m_pSelected->topLevelItemCount() > 0 && m_bSelectedOnly;
    m_pRemove->setEnabled(any);
    m_pRemoveAll->setEnabled(any);
    m_pSelected->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    return m_pSelected->topLevelItemCount();
}

void CDBSnapshotDlg::OnSaveFile() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = SecurityListFile::Save(m_pSecurityFile->text(), SelectedRows());
    QApplication::restoreOverrideCursor();
    // A list that could not be written says so; the file keeps what it held.
    SetStatusText(QLatin1String(saved ? "Security File Saved" : kSaveFailed));
    // SaveSettings below returns without writing unless this is set. It stays set, so closing the
    // dialog saves once more.
    m_bSettingsChanged = 1;
    m_tStart = PickerTime(m_pStart);
    m_tEnd = PickerTime(m_pEnd);
    m_nInterval = IntervalSeconds();
    m_strSecurityFile = zfs::UserPath(m_pSecurityFile->text());
    m_strCMPath = DbSnapshot::WithBackslash(zfs::UserPath(m_pCMPath->text()));
    m_strCDPath = DbSnapshot::WithBackslash(zfs::UserPath(m_pCDPath->text()));
    m_bOverwrite = m_pOverwrite->isChecked() ? 1 : 0;
    // The controls are copied here without the checks of ValidateSettings, so a value that Start
    // would refuse can still be stored.
    m_bSelectedOnly = m_pSelectedOnly->isChecked() ? 1 : 0;
    SaveSettings();
}

void CDBSnapshotDlg::OnBrowseSecurityFile() {
    const QString path = zfs::UserPath(s_fnChooseFile(this, m_pSecurityFile->text()));
    if (path.isEmpty()) return;
    m_pSecurityFile->setText(path);
    // Member and field are changed together, so OnKillFocusSecurityFile finds them equal and does
    // not load the file a second time.
    m_strSecurityFile = path;
    if (m_bSelectedOnly) LoadSecurityFile(path);
    m_pCMPath->setFocus();
}

void CDBSnapshotDlg::OnKillFocusSecurityFile() {
    // An unchanged name must not reload the list, since that would throw away rows added since the
    // last save.
    if (m_pSecurityFile->text() == m_strSecurityFile) return;
    m_strSecurityFile = zfs::UserPath(m_pSecurityFile->text());
    if (m_bSelectedOnly) LoadSecurityFile(m_strSecurityFile);
}

void CDBSnapshotDlg::BrowseFolder(QLineEdit* field, const char* title, QWidget* next) {
    const QString folder = s_fnChooseFolder(this, QString::fromLatin1(title));
    // A cancelled choice leaves the field and the focus as they are.
    if (folder.isEmpty()) return;
    field->setText(DbSnapshot::WithBackslash(zfs::UserPath(folder)));
    if (next) next->setFocus();
}
