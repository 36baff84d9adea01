/*
 * Shows stored give-up trades in a sortable list and lets the user approve, reject, upload, save
 * or print them. CGiveUpTrdData fills m_Rows, FillList turns them into list items that carry their
 * index in m_Rows, and an action goes back from item to row to stored record before a request
 * leaves. SendRequest notes what went out in m_Sent, and OnAnswer matches the host's answers
 * against that list. The status line doubles as state: setting a text ends the wait for a host
 * reply, and some methods compare its text to learn how a load or save went. The Approve All mark
 * and the sort direction are static and outlive one dialog object.
 */
#include "posttrade/GiveUpTrdDlg.h"

#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "protocol/WholePart.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/DialogParts.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr char kGvDlgCaption[] = "Give up Trades";
// Holds two folders in one value, the one for Save and the one for Save All, joined by a '|';
// SavePaths joins them and LoadPaths splits them.
constexpr char kGvDlgFolderValue[] = "GvUpPath";
constexpr char kGvDlgUploadValue[] = "GvUpUploadPath";
constexpr char kGvDlgFileFilter[] =
    "Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)";

// Texts of the status line.
constexpr char kGvApproveAgain[] =
    "You have already clicked on 'Approve all'.Please click 'Approve' again";
constexpr char kGvRejectAgain[] =
    "You have already clicked on 'Approve all'.Please click 'Reject' again";
constexpr char kGvCancelled[] = "Trade already cancelled";
constexpr char kGvDecided[] = "Record(s) already approved/rejected.Refresh for new status";
constexpr char kGvSending[] = "Sending Message To Host - Please wait.";
constexpr char kGvNotSent[] = "Request could not be sent to the Host. Please try again.";
constexpr char kGvApproveAllAccepted[] = "Your request for Giveup Approve All has been accepted";
constexpr char kGvUploaded[] =
    "Records are uploaded and saved in a file Giveup_Approve.txt at ZovaCDData-PLW\\CD folder";
constexpr char kGvCheckErrors[] =
    "Please Check the Giveup_Error.txt in ZovaCDData-PLW\\CD folder for errors.";
// ChangeView also compares the status line with this text to learn that Reload refused the
// participant, so no other step may show it.
constexpr char kGvParticipantInvalid[] = " Participant is Invalid.";
constexpr char kGvNoSuchFile[] = "File does not exists ";
constexpr char kGvEnterFileName[] = " Enter the file name.";
constexpr char kGvCannotOpen[] = " Could not open the given file name.";
constexpr char kGvUploading[] = "Uploading Client Info ....";
constexpr char kGvOld[] = "Your request is old....Records are already approved/rejected.";
constexpr char kGvNotUploadFormat[] = "File is not in Give Up Trd Upload Format";
// OnSave and OnSaveAll look for this text and kGvOpenError after a failed save, to keep the more
// exact message instead of kGvNotSaved.
constexpr char kGvNoDataToSave[] = "No Data Avilable for Saving.....";
constexpr char kGvSaved[] = " GvUp Trd details saved in file successfully ";
constexpr char kGvAllSaved[] = " All GvUp Trd details saved in file successfully ";
constexpr char kGvNotSaved[] = "File not saved ";
constexpr char kGvOpenError[] = "Error in opening file";
constexpr char kGvNoDataToPrint[] = "No Data avilable for Printing";
constexpr char kGvPrintTitle[] = "GIVEUP TRADES";
constexpr char kGvPrintFooter[] = "End of Report";
constexpr char kGvHint[] = "Please click Refresh after approval/rejection";

constexpr int kGvParticipantLimit = 12;
// The market number handed to the local store, the data paths and the user settings.
constexpr int kGvMarket = 1;
// The market-status word under which an Approve All stays in force at the next opening.
constexpr short kGvApproveAllStatus = 2;
// Message codes on whose arrival OnAnswer clears the Approve All mark, so that Approve and Reject
// work at the first click again.
constexpr int16_t kGvStatusBroadcasts[] = {6511, 6522, 6531};

// A list column's heading and its least width; SizeColumns goes above the width where the font or
// the cells need more.
struct GvColumn {
    const char* heading;
    int width;
};
// Indexed by GiveUpTradeRow::Column, so the order here must follow that enum.
constexpr GvColumn kGvColumns[GiveUpTradeRow::kColumns] = {
    {"Trd. No.", 50}, {"B/S", 20},           {"Broker", 50},     {"Participant", 100},
    {"Instr", 60},    {"Symbol", 90},        {"Expiry Dt.", 75}, {"Strike Pr.", 55},
    {"Opt Ty.", 40},  {"Trd Qty", 50},       {"Trd Price", 70},  {"St.GvUp ", 20},
    {"O/C", 20},      {"Cover/Uncover", 20}, {"Ord No.", 105}};

constexpr const char* kGvPrintHeadings[] = {
    "Trd.No ",      "B/S ",      "TM_Id ", "Participant   ", "Instru ",   "Symbol     ",
    "Expiry      ", "St.Pri   ", "Op ",    "Volume     ",    "Mar.Pr   ", "Stat ",
    "O/C ",         "U/V ",      "Ord.No"};
// Fourteen widths for fifteen columns: the order number comes last on the line and is printed
// without padding.
constexpr int kGvPrintWidths[] = {9, 4, 6, 14, 7, 11, 12, 11, 3, 11, 11, 5, 4, 4};

QString GvLatin(const char* text) {
    return QString::fromLatin1(text);
}

// Cuts at the later of the two kinds of separator, so "C:\data/up.txt" gives "C:\data". A bare
// file name gives an empty folder.
QString GvFolderOf(const QString& path) {
    const qsizetype end = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf('/'));
    return end < 0 ? QString() : path.left(end);
}

// Runs the file dialog and returns the chosen path, or an empty text when the user cancels;
// callers treat the empty text as no choice.
QString GvChooseFile(QWidget* parent, const QString& folder, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, QString(),
                       folder.isEmpty() ? QString() : zfs::NativePath(zfs::UserPath(folder)),
                       GvLatin(kGvDlgFileFilter));
    dialog.setAcceptMode(mode);
    // Saving may name a new file, while opening accepts just a file that exists.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
}

QPushButton* GvButton(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(GvLatin(text), parent);
    button->setObjectName(win::DialogItemName(id));
    // A push button in a dialog is auto-default unless told otherwise and would take Enter when
    // focused. Switched off, Enter stays with Approve, which BuildControls makes the default.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* GvFrame(QWidget* parent, QLayout* content) {
    auto* box = new QGroupBox(parent);
    // The box takes ownership of the layout and becomes the parent of the widgets in it, although
    // they were created with the dialog as parent.
    box->setLayout(content);
    return box;
}

// Shows the wait cursor for as long as the object lives, so the early returns of upload, save and
// print restore it too. Qt stacks override cursors, so a copy would restore once too often; hence
// no copying.
class GvWaitCursor {
public:
    GvWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~GvWaitCursor() { QApplication::restoreOverrideCursor(); }
    GvWaitCursor(const GvWaitCursor&) = delete;
    GvWaitCursor& operator=(const GvWaitCursor&) = delete;
};

// The whole part of the number a text holds, one beyond 64 bits at the nearest end; 0 when it
// holds none.
long long GvWholeNumber(const QByteArray& text) {
    bool ok = false;
    // Integers are tried first so that long order numbers compare digit for digit without passing
    // through a double.
    const long long whole = text.toLongLong(&ok);
    if (ok) return whole;
    const double value = text.toDouble();
    if (std::isnan(value)) return 0;
    return Wire::WholePart<long long>(value).value_or(
        value < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max());
}

// Compares instead of subtracting, so values at opposite ends of the range cannot overflow. With 0
// as second argument it reduces a strcmp result to -1, 0 or 1.
int GvSign(long long a, long long b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

bool GvStartsWithLetter(const QByteArray& text) {
    return !text.isEmpty() &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// "DDMMMYYYY" as a date; an invalid date for other texts.
QDate GvExpiryDate(const QByteArray& text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("ddMMMyyyy"));
}

} // namespace

// Both choosers are replaceable function objects. An empty one acts like a cancelled dialog,
// because the callers then go on with an empty path.
CGiveUpTrdDlg::FileChooser CGiveUpTrdDlg::s_fnChooseSaveFile = [](QWidget* parent,
                                                                  const QString& folder) {
    return GvChooseFile(parent, folder, QFileDialog::AcceptSave);
};
CGiveUpTrdDlg::FileChooser CGiveUpTrdDlg::s_fnChooseUploadFile = [](QWidget* parent,
                                                                    const QString& folder) {
    return GvChooseFile(parent, folder, QFileDialog::AcceptOpen);
};
// Set by OnApproveAll and kept across dialog objects. While it is set, Approve and Reject ask for
// a second click. It is cleared by a failed send, by a request-state answer to Approve All, by one
// of kGvStatusBroadcasts, or by opening the dialog under another market status.
bool CGiveUpTrdDlg::s_bApproveAllSent = false;
bool CGiveUpTrdDlg::s_bSortAscending = true;

CGiveUpTrdDlg::CGiveUpTrdDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(GvLatin(kGvDlgCaption));
    DialogParts::UseDialogFont(this);
    BuildControls();
    // Starting folders for both save buttons; LoadPaths replaces them when the user settings hold
    // a value.
    m_strSaveFolder = m_strSaveAllFolder = gHandler.GetPath(kGvMarket, DataPaths::kUserDataFolder);
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::InvitationNotice, [this](win::WPARAM, win::LPARAM) { return OnInvitation(); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        // The timer handler reports true when the awaited reply has not come in time. SetStatus
        // then drops the wait along with showing the text.
        if (m_HostWait.OnTimer(id)) SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        return 0;
    });
}

CGiveUpTrdDlg::~CGiveUpTrdDlg() = default;

// Creates the controls, lays them out and connects them. The widgets belong to the dialog through
// Qt's parent chain, so the member pointers are never deleted by hand. The connections come last
// because they need the finished controls.
void CGiveUpTrdDlg::BuildControls() {
    m_pPending = new QRadioButton(GvLatin("Pen&ding Trades"), this);
    m_pPending->setObjectName(win::DialogItemName(kIdPending));
    m_pApproved = new QRadioButton(GvLatin("Approved &Trades"), this);
    m_pApproved->setObjectName(win::DialogItemName(kIdApproved));
    m_pRejected = new QRadioButton(GvLatin("Re&jected Trades"), this);
    m_pRejected->setObjectName(win::DialogItemName(kIdRejected));
    // The group is exclusive, so checking one view from code, as ChangeView does, unchecks the
    // other two.
    auto* views = new QButtonGroup(this);
    for (QRadioButton* b : {m_pPending, m_pApproved, m_pRejected})
        views->addButton(b);

    m_pBuySell = new QComboBox(this);
    m_pBuySell->setObjectName(win::DialogItemName(kIdBuySell));
    m_pBuySell->addItems({QStringLiteral("ALL"), QStringLiteral("BUY"), QStringLiteral("SELL")});
    m_pParticipant = new QLineEdit(this);
    m_pParticipant->setObjectName(win::DialogItemName(kIdParticipant));
    m_pParticipant->setMaxLength(kGvParticipantLimit);
    auto* buySellLabel = new QLabel(GvLatin("&Buy/ Sell"), this);
    buySellLabel->setBuddy(m_pBuySell);
    auto* participantLabel = new QLabel(GvLatin("Parti&cipant"), this);
    participantLabel->setBuddy(m_pParticipant);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdList));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setUniformRowHeights(true);
    // Dragging a column changes just its place on screen. Clicks and cell texts still use the
    // logical index, which stays equal to GiveUpTradeRow::Column.
    m_pList->header()->setSectionsMovable(true);
    // Without clickable sections the header would not emit sectionClicked, on which the sorting
    // depends.
    m_pList->header()->setSectionsClickable(true);
    m_pList->header()->setStretchLastSection(false);
    // Grid lines between the cells; a selected row keeps the selection's colours.
    m_pList->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeView::item:selected { background: palette(highlight); "
        "color: palette(highlighted-text); }"));
    QStringList headings;
    for (const GvColumn& c : kGvColumns)
        headings << GvLatin(c.heading);
    m_pList->setHeaderLabels(headings);
    for (int c = 0; c < GiveUpTradeRow::kColumns; ++c)
        m_pList->headerItem()->setToolTip(c, GvLatin(kGvColumns[c].heading));
    // Must come after the headings are set, because their size hints go into the widths and into
    // the list's minimum size.
    SizeColumns();

    m_pApprove = GvButton(this, "A&pprove", kIdApprove);
    m_pApprove->setDefault(true);
    m_pApproveAll = GvButton(this, "&Approve All", kIdApproveAll);
    m_pReject = GvButton(this, "&Reject", kIdReject);
    m_pRefresh = GvButton(this, "Re&fresh", kIdRefresh);
    m_pPrint = GvButton(this, "Pri&nt", kIdPrint);
    m_pExit = GvButton(this, "&Exit", kIdExit);
    m_pSave = GvButton(this, "&Save", kIdSave);
    m_pSaveAll = GvButton(this, "Sa&ve All", kIdSaveAll);
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(win::DialogItemName(kIdFileName));
    m_pBrowse = GvButton(this, "....", kIdBrowse);
    m_pBrowse->setMaximumWidth(m_pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                               16);
    m_pUpload = GvButton(this, "&Upload", kIdUpload);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    auto* hint = new QLabel(GvLatin(kGvHint), this);
    hint->setAlignment(Qt::AlignCenter);

    auto* viewRow = new QHBoxLayout;
    for (QRadioButton* b : {m_pPending, m_pApproved, m_pRejected})
        viewRow->addWidget(b);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(buySellLabel);
    filterRow->addWidget(m_pBuySell);
    filterRow->addSpacing(8);
    filterRow->addWidget(participantLabel);
    filterRow->addWidget(m_pParticipant, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(GvFrame(this, viewRow));
    top->addWidget(GvFrame(this, filterRow), 1);

    auto* actionRow = new QHBoxLayout;
    for (QPushButton* b : {m_pApprove, m_pApproveAll, m_pReject})
        actionRow->addWidget(b);
    auto* fileRow = new QHBoxLayout;
    auto* commandRow = new QHBoxLayout;
    for (QPushButton* b : {m_pRefresh, m_pPrint, m_pExit, m_pSave, m_pSaveAll})
        commandRow->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(GvFrame(this, actionRow));
    buttons->addWidget(GvFrame(this, commandRow), 1);

    auto* fileLabel = new QLabel(GvLatin("File Name"), this);
    fileLabel->setBuddy(m_pFileName);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_pFileName, 1);
    fileRow->addWidget(m_pBrowse);
    fileRow->addWidget(m_pUpload);
    auto* uploadRow = new QHBoxLayout;
    uploadRow->addStretch(1);
    uploadRow->addWidget(GvFrame(this, fileRow), 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    layout->addLayout(uploadRow);
    layout->addWidget(m_pStatus);
    layout->addWidget(hint);

    connect(m_pRefresh, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnRefresh);
    connect(m_pExit, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnExit);
    connect(m_pPrint, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnPrint);
    connect(m_pSave, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnSave);
    connect(m_pSaveAll, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnSaveAll);
    connect(m_pApprove, &QPushButton::clicked, this, [this] { ApproveOrReject(kIdApprove); });
    connect(m_pApproveAll, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnApproveAll);
    connect(m_pReject, &QPushButton::clicked, this, [this] { ApproveOrReject(kIdReject); });
    // The views listen to clicked, which setChecked does not emit. ChangeView and OnInitDialog can
    // therefore check a button without starting another reload.
    connect(m_pApproved, &QRadioButton::clicked, this, &CGiveUpTrdDlg::OnApprovedTrades);
    connect(m_pPending, &QRadioButton::clicked, this, &CGiveUpTrdDlg::OnPendingTrades);
    connect(m_pRejected, &QRadioButton::clicked, this, &CGiveUpTrdDlg::OnRejectedTrades);
    // activated comes from the user's choice alone, so resetting the index in OnInitDialog does
    // not load the list a second time.
    connect(m_pBuySell, &QComboBox::activated, this, &CGiveUpTrdDlg::OnBuySellChange);
    // A row selected by any means (Space, a click, the arrow keys) decides the buttons, and so
    // does every click on a row, the one already selected among them.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this,
            &CGiveUpTrdDlg::UpdateActionButtons);
    connect(m_pList, &QTreeWidget::itemClicked, this, &CGiveUpTrdDlg::UpdateActionButtons);
    connect(m_pBrowse, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnBrowse);
    connect(m_pUpload, &QPushButton::clicked, this, &CGiveUpTrdDlg::OnUpload);
    // textEdited is not emitted by setText, so the correction that OnParticipantUpdate writes back
    // does not count as another edit.
    connect(m_pParticipant, &QLineEdit::textEdited, this, &CGiveUpTrdDlg::OnParticipantUpdate);
    // Sorting is done on m_Rows and not by the tree widget, since the widget would compare the
    // numbers and dates as plain text.
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CGiveUpTrdDlg::OnHeaderClick);
}

// The set-up runs at each exec and not in the constructor, so a dialog object shown again starts
// with freshly loaded rows, folders and click counts.
int CGiveUpTrdDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CGiveUpTrdDlg::OnInitDialog() {
    LoadPaths();
    m_pPending->setChecked(true);
    m_bRejectedView = m_bApprovedView = false;
    m_nApproveClicks = m_nRejectClicks = 0;
    // Under the one status named by the constant the mark survives a closed dialog; under another
    // status an earlier Approve All no longer counts.
    if (gApp.m_Sessions[kMarketCD].m_nMarketStatus[0] != kGvApproveAllStatus)
        s_bApproveAllSent = false;
    // Nothing is selected yet; UpdateActionButtons switches the two buttons on once a row is.
    EnableActions(false);
    // The user's font is optional. Column widths and the minimum size were measured with the
    // dialog font, so they have to be measured again after a change.
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get()) {
        m_pList->setFont(*font);
        SizeColumns();
    }
    m_pBuySell->setCurrentIndex(0);
    m_Rows.clear();
    // Loads the pending trades without a filter, which agrees with the Pending view checked and
    // Buy/Sell set to ALL above.
    m_Data.LoadPendingRows(m_Rows);
    FillList();
    m_pList->setFocus();
}

// --- the list ---

void CGiveUpTrdDlg::FillList() {
    // Painting is held back while the list is emptied and filled, so a long list does not redraw
    // row by row.
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_pList);
        for (int c = 0; c < GiveUpTradeRow::kColumns; ++c)
            item->setText(c, QString::fromLatin1(m_Rows[i].texts[c]));
        // The item knows its trade just by this index into m_Rows. Whoever reorders or reloads
        // m_Rows must call FillList again, or an approval would hit another trade.
        item->setData(0, Qt::UserRole, int(i));
    }
    SizeColumns(true);
    m_pList->setUpdatesEnabled(true);
    // The first row gets the focus mark, not the selection.
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

// Takes the largest of the needed widths for each column. With Symbol laid out at 90, its cells
// needing 120 and the user having dragged it to 140, the call from FillList keeps 140, while a
// call without widenOnly goes back to 120.
void CGiveUpTrdDlg::SizeColumns(bool widenOnly) {
    // A column is at least as wide as laid out, and as its heading and its cells at the list's
    // font; the order number's sixteen digits always fit. New rows only widen what the user
    // sized.
    const QAbstractItemView* view = m_pList;
    int width = 0;
    for (int c = 0; c < GiveUpTradeRow::kColumns; ++c) {
        // sizeHintForColumn is called through the base class because QTreeView declares its own
        // override protected.
        int w = std::max({kGvColumns[c].width, m_pList->header()->sectionSizeHint(c),
                          view->sizeHintForColumn(c)});
        if (c == GiveUpTradeRow::kOrderNo)
            w = std::max(
                w, m_pList->fontMetrics().horizontalAdvance(QStringLiteral("8").repeated(16)) + 16);
        if (widenOnly) w = std::max(w, m_pList->columnWidth(c));
        m_pList->setColumnWidth(c, w);
        width += w;
    }
    // Every column in view without scrolling, also with the vertical scroll bar shown.
    m_pList->setMinimumSize(width + 2 * m_pList->frameWidth() +
                                m_pList->verticalScrollBar()->sizeHint().width() + 4,
                            200);
}

GiveUpFilter CGiveUpTrdDlg::CurrentFilter() const {
    GiveUpFilter f;
    f.status = m_pRejected->isChecked()   ? kGiveUpRejectedStatus
               : m_pApproved->isChecked() ? kGiveUpApprovedStatus
                                          : kGiveUpPending;
    // The combo box texts are the filter values themselves ("ALL", "BUY", "SELL"), so rewording an
    // entry would change the selection.
    f.buySell = m_pBuySell->currentText().toLatin1();
    f.participant = m_pParticipant->text().toLatin1();
    return f;
}

// Loads the rows of one status with the Buy/Sell and participant of the controls, and remembers
// the filter for saving. List and rows are emptied first, so an unknown participant leaves an
// empty list with the message, not the trades of the previous filter.
void CGiveUpTrdDlg::Reload(char status) {
    m_pList->clear();
    SetStatus(QString());
    m_Filter = CurrentFilter();
    // The caller's status wins over the radio buttons.
    m_Filter.status = status;
    m_Rows.clear();
    if (!m_Data.LoadFilteredRows(m_Rows, m_Filter)) {
        SetStatus(GvLatin(kGvParticipantInvalid));
        return;
    }
    FillList();
}

void CGiveUpTrdDlg::OnRefresh() {
    Reload(CurrentFilter().status);
}

void CGiveUpTrdDlg::OnBuySellChange() {
    OnRefresh();
}

// Switches to one of the three views. The marks and buttons are set before Reload; the status text
// is read after it, because that text is the sole sign here of a refused participant.
void CGiveUpTrdDlg::ChangeView(char status) {
    const bool pending = status == kGiveUpPending;
    m_pFileName->clear();
    // An upload approves pending trades, so its controls are available in the Pending view alone.
    EnableUpload(pending);
    m_bRejectedView = status == kGiveUpRejectedStatus;
    if (status == kGiveUpApprovedStatus) m_bApprovedView = true;
    (pending                           ? m_pPending
     : status == kGiveUpApprovedStatus ? m_pApproved
                                       : m_pRejected)
        ->setChecked(true);
    // The rows about to load have no selection, so Approve and Reject wait for one.
    EnableActions(false);
    Reload(status);
    // A view that loaded clears the Approved mark (the Approved view sets it above).
    if (status != kGiveUpApprovedStatus && StatusText() != GvLatin(kGvParticipantInvalid))
        m_bApprovedView = false;
}

void CGiveUpTrdDlg::OnPendingTrades() {
    ChangeView(kGiveUpPending);
}

void CGiveUpTrdDlg::OnApprovedTrades() {
    ChangeView(kGiveUpApprovedStatus);
}

void CGiveUpTrdDlg::OnRejectedTrades() {
    ChangeView(kGiveUpRejectedStatus);
}

// Lets Approve and Reject be used when a row is selected in the Pending view, and keeps them off
// in the other two. An empty selection just clears the status line and leaves the buttons as they
// are.
void CGiveUpTrdDlg::UpdateActionButtons() {
    if (m_pList->selectedItems().isEmpty()) {
        SetStatus(QString());
        return;
    }
    EnableActions(true);
    // Outside the Rejected view a new selection restarts the second-click count. After Approve
    // All, one click on Approve followed by selecting another row means that the next click on
    // Approve asks again.
    if (m_bRejectedView)
        EnableActions(false);
    else
        m_nApproveClicks = m_nRejectClicks = 0;
    if (m_bApprovedView) EnableActions(false);
    SetStatus(QString());
}

// Keeps the participant in capitals and digits as the user types. It looks at the character left
// of the caret, the one just entered: for "ab1-" with the caret at 4, the '-' is taken out with a
// beep, leaving "AB1" and the caret at 3.
void CGiveUpTrdDlg::OnParticipantUpdate() {
    if (m_bEditingParticipant) return;
    m_bEditingParticipant = true;
    QString text = m_pParticipant->text();
    int caret = m_pParticipant->cursorPosition();
    const QString upper = text.toUpper();
    if (caret > 0) {
        const QChar typed = upper.at(caret - 1);
        const bool allowed = (typed >= QLatin1Char('A') && typed <= QLatin1Char('Z')) ||
                             (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'));
        if (!allowed) {
            text = upper.left(caret - 1) + upper.mid(caret);
            --caret;
            win::MessageBeep(win::MB_BEEP_DEFAULT);
        } else {
            text = upper;
        }
    } else {
        text = upper;
    }
    // setText moves the caret to the end, so it is put back. That matters when the user edits in
    // the middle of the text.
    if (text != m_pParticipant->text()) {
        m_pParticipant->setText(text);
        m_pParticipant->setCursorPosition(caret);
    }
    m_bEditingParticipant = false;
}

// Orders two rows by one column's text: negative, zero or positive. Sorting needs a consistent
// order, so each case must give opposite signs when the rows are swapped.
int CGiveUpTrdDlg::CompareRows(const GiveUpTradeRow& a, const GiveUpTradeRow& b, int column) {
    using C = GiveUpTradeRow;
    const QByteArray& x = a.texts[column];
    const QByteArray& y = b.texts[column];
    switch (column) {
    case C::kTradeNo:
    case C::kQuantity:
    case C::kOrderNo:
        // Compared as numbers, "9" comes before "10"; as text it would come after.
        return GvSign(GvWholeNumber(x), GvWholeNumber(y));
    case C::kStrike:
    case C::kPrice:
        return GvSign(GvWholeNumber(x), GvWholeNumber(y));
    case C::kBroker: {
        const bool lx = GvStartsWithLetter(x), ly = GvStartsWithLetter(y);
        // Codes that start with a letter follow all others, and this is settled before either kind
        // is compared in its own way. Ascending, "90", "123" and "ABC" come in that order, whereas
        // plain text would put "123" first.
        if (lx != ly) return lx ? 1 : -1;
        if (lx) return GvSign(std::strcmp(x.constData(), y.constData()), 0);
        return GvSign(GvWholeNumber(x), GvWholeNumber(y));
    }
    case C::kExpiry: {
        // A text that is no date (a contract without expiry) comes before every date.
        const QDate dx = GvExpiryDate(x), dy = GvExpiryDate(y);
        if (dx.isValid() != dy.isValid()) return dx.isValid() ? 1 : -1;
        // Two texts without a date count as equal, so their rows keep the order they had.
        if (!dx.isValid()) return 0;
        return GvSign(dx.toJulianDay(), dy.toJulianDay());
    }
    default:
        return GvSign(std::strcmp(x.constData(), y.constData()), 0);
    }
}

// A first click on a column sorts it ascending, and another click on the same column turns the
// direction round.
void CGiveUpTrdDlg::OnHeaderClick(int column) {
    if (column == m_nSortedColumn)
        s_bSortAscending = !s_bSortAscending;
    else
        s_bSortAscending = true;
    m_nSortedColumn = column;
    const bool ascending = s_bSortAscending;
    // Stable, so equal rows keep the order of the previous sort: clicking Symbol and then B/S
    // lists the symbols in order within each side.
    std::stable_sort(m_Rows.begin(), m_Rows.end(),
                     [column, ascending](const GiveUpTradeRow& a, const GiveUpTradeRow& b) {
                         const int order = CompareRows(a, b, column);
                         // Descending tests for greater and does not negate the ascending test.
                         // Equal rows would otherwise each claim to come first, which the sort
                         // does not allow.
                         return ascending ? order < 0 : order > 0;
                     });
    // The indices stored in the items are stale after the sort, so the list is built anew; the
    // selection goes with the old items.
    FillList();
}

// --- approve, reject, approve all ---

bool CGiveUpTrdDlg::SendRequest(const GiveUpRecord& record, int16_t code,
                                const QByteArray* uploadLine) {
    // Posted and Queued both count as sent: a queued request leaves later through OnInvitation,
    // and its answer must find an entry in m_Sent as well.
    if (m_Data.SendGiveUpRequest(record, code) == CGiveUpTrdData::Sent::Failed) {
        // Nothing went or waits: the trade is not left marked as requested.
        GiveUpRecord stored;
        const GiveUpKey key = GiveUpKeyOf(record.orderNumber, record.tradeNumber);
        // The stored trade is read afresh, so that clearing the mark writes back current data and
        // not the caller's older copy.
        if (gLocalDB && gLocalDB->ReadGiveUpInfo(kGvMarket, key, &stored) == 0 &&
            stored.inProcess != 0) {
            stored.inProcess = 0;
            gLocalDB->RewriteGiveUpInfoLDB(kGvMarket, key, &stored);
        }
        SetStatus(GvLatin(kGvNotSent));
        return false;
    }
    // The upload line is copied, because the caller's buffer is reused for the next line while the
    // answer may come much later. OnAnswer needs the text if the host refuses the request.
    m_Sent.push_back({record.tradeNumber, record.orderNumber, record.buySell, uploadLine != nullptr,
                      uploadLine ? *uploadLine : QByteArray()});
    return true;
}

// Sends one request for each selected trade that is still pending. While an Approve All stands,
// the first click only shows a notice and the second one sends.
void CGiveUpTrdDlg::ApproveOrReject(int button) {
    // From here on OnAnswer takes just those answers that match an entry in m_Sent.
    m_bApproveAllClicked = false;
    m_bUploadInProgress = false;
    if (s_bApproveAllSent) {
        // The two buttons count apart, so one click on Approve and one on Reject do not add up to
        // a second click. Approve, Reject, Approve shows two notices and sends at the third click.
        int& clicks = button == kIdApprove ? m_nApproveClicks : m_nRejectClicks;
        if (++clicks == 1) {
            SetStatus(GvLatin(button == kIdApprove ? kGvApproveAgain : kGvRejectAgain));
            return;
        }
        m_nApproveClicks = m_nRejectClicks = 0;
    }
    // Collected from top to bottom, so the requests are made in the order shown.
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->isSelected()) selected.append(m_pList->topLevelItem(i));
    if (selected.isEmpty()) {
        m_pBuySell->setFocus();
    } else {
        const int16_t code = button == kIdReject ? GiveUpCode::kReject : GiveUpCode::kApprove;
        int sent = 0;
        for (QTreeWidgetItem* item : selected) {
            // A short pause before every second request.
            if (++sent % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The row's trade by its whole key (its trade number text may be cut short).
            const int at = item->data(0, Qt::UserRole).toInt();
            if (at < 0 || size_t(at) >= m_Rows.size()) continue;
            const double orderNumber = m_Rows[size_t(at)].orderNumber;
            const int32_t tradeNumber = m_Rows[size_t(at)].tradeNumber;
            GiveUpRecord record{};
            // An answer of 1, or no store at all, means that the trade cannot be found. This ends
            // the whole action: trades selected further down are not requested.
            if (!gLocalDB ||
                gLocalDB->GetGiveupStruct(GiveUpKeyOf(orderNumber, tradeNumber), &record,
                                          orderNumber, tradeNumber, kGvMarket) == 1) {
                SetStatus(GvLatin(kGvCancelled));
                return;
            }
            // The list may be older than the store, so the status is checked on the record just
            // read. A decided trade is skipped and the rest go on.
            if (record.status != kGiveUpPending) {
                SetStatus(GvLatin(kGvDecided));
                continue;
            }
            // A failed send stops the remaining rows as well; SendRequest has already shown the
            // message.
            if (!SendRequest(record, code, nullptr)) return;
            // Each request starts the wait again, so the time runs from the last one sent.
            AwaitHost(code == GiveUpCode::kApprove ? GiveUpCode::kApproved : GiveUpCode::kRejected);
        }
    }
    EnableActions(false);
    // The keyboard stays in the list, on the row decided, for Down to reach the next trade.
    if (!selected.isEmpty()) m_pList->setFocus();
}

// Asks the host to approve everything with a single request. No entry goes into m_Sent, since the
// trades concerned are not known here; m_bApproveAllClicked makes OnAnswer accept the answers in
// its place.
void CGiveUpTrdDlg::OnApproveAll() {
    s_bApproveAllSent = true;
    m_bApproveAllClicked = true;
    m_bUploadInProgress = false;
    if (m_Data.SendApproveAll()) {
        SetStatus(GvLatin(kGvApproveAllAccepted));
        return;
    }
    // Not sent: Approve and Reject need no second click for it.
    s_bApproveAllSent = false;
    m_bApproveAllClicked = false;
    SetStatus(GvLatin(kGvNotSent));
}

// --- the host ---

win::LRESULT CGiveUpTrdDlg::OnInvitation() {
    // The requests that leave now were entered in m_Sent when they were queued, so nothing more is
    // noted here.
    return m_Data.SendPending();
}

// lParam names a block of the message pool and the high word of wParam its length in bytes:
// 0x00500001 means 80 bytes.
win::LRESULT CGiveUpTrdDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
        OnAnswer(QByteArrayView(reinterpret_cast<const char*>(data), length));
    }
    // Freed even when locking failed. OnAnswer gets a view into this block, so it must copy
    // whatever it wants to keep.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// Finds the request an answer belongs to and removes it, so one entry serves one answer. Trade
// number and order number must both match. On false, out is left untouched.
bool CGiveUpTrdDlg::TakeSent(int32_t tradeNumber, double orderNumber, SentRequest* out) {
    const auto it = std::find_if(m_Sent.begin(), m_Sent.end(), [&](const SentRequest& r) {
        return r.tradeNumber == tradeNumber && r.orderNumber == orderNumber;
    });
    if (it == m_Sent.end()) return false;
    *out = *it;
    m_Sent.erase(it);
    return true;
}

// The upload stays in progress while at least one of its requests is unanswered; approvals made by
// hand do not count.
void CGiveUpTrdDlg::EndUploadWhenAnswered() {
    if (std::none_of(m_Sent.begin(), m_Sent.end(), [](const SentRequest& r) { return r.upload; }))
        m_bUploadInProgress = false;
}

// Sorts a host message by its code: a confirmed decision, the state of a request, or a broadcast
// that ends an Approve All. A message too short for its structure is ignored.
void CGiveUpTrdDlg::OnAnswer(QByteArrayView message) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    if (!header) return;
    const int16_t code = header->transCode;
    if (code == GiveUpCode::kApproved || code == GiveUpCode::kRejected) {
        const auto reply = ReadMessage<GiveUpResultMessage>(message);
        if (!reply) return;
        // Emptied first: after Approve All an answer may have no entry, and upload then has to
        // read false so that no result line is written.
        SentRequest sent{};
        // TakeSent stands first so that a matching entry is removed even when Approve All would
        // accept the answer anyway.
        if (!TakeSent(FromWire(reply->lTradeNumber), FromWire(reply->dOrderNumber), &sent) &&
            !m_bApproveAllClicked)
            return; // not an answer this dialog waits for
        SetStatus(QString());
        if (sent.upload && m_bUploadInProgress) {
            // The confirmed line goes to the approve file and is built from the host's reply, not
            // from the line that was uploaded.
            m_Data.WriteResultLine(CGiveUpTrdData::FormatApprovedLine(*reply),
                                   GiveUpUpload::kConfirmed);
            EndUploadWhenAnswered();
        }
    } else if (code == GiveUpCode::kRequestState || code == GiveUpCode::kRequestStateToo) {
        const std::optional<GiveUpStateKey> key = ReadGiveUpStateKey(message);
        SentRequest sent{};
        if (!key || (!TakeSent(key->tradeNumber, key->orderNumber, &sent) && !m_bApproveAllClicked))
            return;
        SetStatus(QString::fromLatin1(ReadGiveUpStateText(message)));
        // The host has answered the Approve All, so a single click is enough again for Approve and
        // Reject.
        if (m_bApproveAllClicked) s_bApproveAllSent = false;
        if (sent.upload && m_bUploadInProgress) {
            // The refused line goes back out as it was read. By now the error file of the reading
            // pass is closed, and this code opens it by itself.
            m_Data.WriteResultLine(sent.line, GiveUpUpload::kRefused);
            EndUploadWhenAnswered();
        }
    } else if (std::find(std::begin(kGvStatusBroadcasts), std::end(kGvStatusBroadcasts), code) !=
               std::end(kGvStatusBroadcasts)) {
        s_bApproveAllSent = false;
    }
    // The list keeps the keyboard that Approve and Reject left in it.
    if (focusWidget() != m_pList) m_pBuySell->setFocus();
    if (m_bUploadInProgress)
        SetStatus(GvLatin(m_Data.ApprovedWritten() > 0 ? kGvUploaded : kGvCheckErrors));
}

// --- upload ---

void CGiveUpTrdDlg::OnBrowse() {
    const QString path = zfs::UserPath(
        s_fnChooseUploadFile ? s_fnChooseUploadFile(this, m_strUploadFolder) : QString());
    if (path.isEmpty()) return;
    if (zfs::FindFile(path) != zfs::ERROR_SUCCESS) {
        SetStatus(GvLatin(kGvNoSuchFile));
        return;
    }
    // Remembered only after the file was found; SavePaths stores it when the dialog is left by
    // Exit.
    m_strUploadFolder = GvFolderOf(path);
    m_pFileName->setText(path);
}

void CGiveUpTrdDlg::OnUpload() {
    SetStatus(QString());
    ProcessUploadFile();
}

// Reads the file line by line, checks each line and requests approval for the valid ones. The
// results come later, through OnAnswer. Approve is the sole request an upload makes.
void CGiveUpTrdDlg::ProcessUploadFile() {
    m_Data.StartUpload();
    // Unanswered requests of an earlier upload are forgotten, so their late answers do not count
    // for this one. Entries made by Approve or Reject stay.
    std::erase_if(m_Sent, [](const SentRequest& r) { return r.upload; });
    m_bUploadInProgress = false;
    // The field names a file of this machine, chosen or typed.
    const QString name = zfs::UserPath(m_pFileName->text());
    if (name.isEmpty()) {
        SetStatus(GvLatin(kGvEnterFileName));
        m_pFileName->setFocus();
        return;
    }
    if (zfs::FindFile(name) != zfs::ERROR_SUCCESS) {
        SetStatus(GvLatin(kGvCannotOpen));
        m_pFileName->setFocus();
        return;
    }
    GvWaitCursor wait;
    SetStatus(GvLatin(kGvUploading));
    // Opened before the first line is read, because ValidateUploadLine writes its error entries
    // into it.
    if (!m_Data.OpenErrorFile()) {
        win::MessageBox(
            0, QStringLiteral("Can not open error file ") + CGiveUpTrdData::ErrorFilePath(),
            QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return;
    }
    zfs::TextFile upload;
    if (upload.open(name, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS) {
        SetStatus(QStringLiteral("File ") + name + QStringLiteral(" can not open"));
        m_Data.CloseErrorFile();
        return;
    }
    // Keeps the result of the latest line, and after the loop decides whether the "old request"
    // text is shown.
    int last = GiveUpUpload::kInvalid;
    QByteArray line;
    while (upload.readLine(&line)) {
        if (line.endsWith('\n')) line.chop(1);
        if (line.isEmpty()) break; // an empty line ends the file
        m_Data.CountLineRead();
        QList<QByteArray> fields;
        // The answer about the number of fields is not used here; ValidateUploadLine receives the
        // fields and judges the line.
        CGiveUpTrdData::ParseUploadLine(line, fields);
        last = m_Data.ValidateUploadLine(line, fields);
        if (last == GiveUpUpload::kInvalid) {
            SetStatus(GvLatin(kGvCheckErrors));
        } else if (last == GiveUpUpload::kValid) {
            // The fields are indexed only for a line that passed validation. Together the two
            // numbers form the key of the stored trade.
            const double orderNumber = fields[GiveUpUpload::kOrderNo].toDouble();
            const int32_t tradeNumber = fields[GiveUpUpload::kTradeNo].toInt();
            GiveUpRecord record{};
            const int16_t found =
                gLocalDB ? gLocalDB->GetGiveupStruct(GiveUpKeyOf(orderNumber, tradeNumber), &record,
                                                     orderNumber, tradeNumber, kGvMarket)
                         : int16_t(1);
            if (found == 1) {
                SetStatus(GvLatin(kGvCancelled));
            } else if (record.status != kGiveUpPending) {
                last = GiveUpUpload::kAlreadyDecided; // decided between the check and now
            } else if (SendRequest(record, GiveUpCode::kApprove, &line)) {
                AwaitHost(GiveUpCode::kApproved);
                m_bUploadInProgress = true;
            }
        }
    }
    upload.close();
    // Has to be closed before the host's answers are handled, since each refused line opens the
    // file again to add its entry.
    m_Data.CloseErrorFile();
    if (last == GiveUpUpload::kAlreadyDecided) SetStatus(GvLatin(kGvOld));
    // Zero lines means that the file was empty or began with an empty line.
    if (m_Data.LinesRead() == 0) SetStatus(GvLatin(kGvNotUploadFormat));
}

// --- save, print, folders ---

bool CGiveUpTrdDlg::SaveRowsToFile(const QString& path, bool all) {
    GvWaitCursor wait;
    // Status and Buy/Sell come from the controls, but the participant comes from the last load. A
    // participant typed without a refresh therefore does not change what is saved.
    GiveUpFilter filter = CurrentFilter();
    filter.participant = m_Filter.participant;
    GiveUpRowArray rows;
    if (all)
        m_Data.LoadAllRows(rows);
    else if (!m_Data.LoadFilteredRows(rows, filter))
        rows.clear();
    // Nothing to save leaves the chosen file as it was.
    if (rows.empty()) {
        SetStatus(GvLatin(kGvNoDataToSave));
        return false;
    }
    QByteArray text;
    for (const GiveUpTradeRow& row : rows)
        text += CGiveUpTrdData::FormatSaveLine(row) + "\r\n";
    // Replaced whole: a save that fails keeps the file as it was.
    const int rc = zfs::WriteWholeFile(path, text);
    // After a write fault or a full disk the status stays as it is, and the caller then shows that
    // the file was not saved.
    if (rc != zfs::ERROR_SUCCESS && rc != zfs::ERROR_WRITE_FAULT && rc != zfs::ERROR_DISK_FULL)
        SetStatus(GvLatin(kGvOpenError));
    return rc == zfs::ERROR_SUCCESS;
}

void CGiveUpTrdDlg::OnSave() {
    SetStatus(QString());
    if (m_pList->topLevelItemCount() == 0) {
        SetStatus(GvLatin(kGvNoDataToSave));
        return;
    }
    const QString path =
        zfs::UserPath(s_fnChooseSaveFile ? s_fnChooseSaveFile(this, m_strSaveFolder) : QString());
    if (!path.isEmpty() && SaveRowsToFile(path, false)) {
        m_strSaveFolder = GvFolderOf(path);
        SetStatus(GvLatin(kGvSaved));
        return;
    }
    // The status was cleared at the start, so a text other than these two means a cancelled choice
    // or a failed write.
    if (StatusText() != GvLatin(kGvNoDataToSave) && StatusText() != GvLatin(kGvOpenError))
        SetStatus(GvLatin(kGvNotSaved));
    m_pSave->setFocus();
}

// Does not look at the list first, as OnSave does: it saves trades of all three statuses, so there
// may be something to save while the current view is empty.
void CGiveUpTrdDlg::OnSaveAll() {
    SetStatus(QString());
    const QString path =
        zfs::UserPath(s_fnChooseSaveFile ? s_fnChooseSaveFile(this, m_strSaveAllFolder) : QString());
    if (!path.isEmpty() && SaveRowsToFile(path, true)) {
        m_strSaveAllFolder = GvFolderOf(path);
        SetStatus(GvLatin(kGvAllSaved));
        return;
    }
    if (StatusText() != GvLatin(kGvNoDataToSave) && StatusText() != GvLatin(kGvOpenError))
        SetStatus(GvLatin(kGvNotSaved));
    m_pSaveAll->setFocus();
}

// Pads each column but the last to its print width: a text of 3 characters in a column of 4 asks
// for 4 - 3 = 1 blank.
QString CGiveUpTrdDlg::FormatPrintLine(const GiveUpTradeRow& row) {
    QString line;
    for (int c = 0; c < GiveUpTradeRow::kOrderNo; ++c) {
        QString text = QString::fromLatin1(row.texts[c]);
        gHandler.AppendBlanks(text, kGvPrintWidths[c] - int(text.size()));
        line += text;
    }
    return line + QString::fromLatin1(row.texts[GiveUpTradeRow::kOrderNo]);
}

void CGiveUpTrdDlg::OnPrint() {
    if (!ListReport::CanPrint()) return;
    if (m_pList->topLevelItemCount() == 0) {
        SetStatus(GvLatin(kGvNoDataToPrint));
        return;
    }
    GvWaitCursor wait;
    QString heading;
    for (const char* h : kGvPrintHeadings)
        heading += GvLatin(h);
    QStringList body{heading};
    // The rows in the order shown.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        // The index leads back to the row, so the report takes its texts from m_Rows while the
        // list gives the order.
        const int at = m_pList->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        if (at >= 0 && size_t(at) < m_Rows.size()) body << FormatPrintLine(m_Rows[size_t(at)]);
    }
    if (!ListReport::FillPrintView(GvLatin(kGvPrintTitle), GvLatin(kGvPrintFooter), body)) return;
    CTraderApp* app = CTraderApp::Instance();
    // Landscape is set just for this print and portrait is put back after the command. A run
    // without an application object leaves the orientation alone.
    if (app) app->SetPrinterLandscapeA4();
    ListReport::SendPrintCommand(true);
    if (app) app->SetPrinterPortrait();
}

// Splits the stored value at its first bar: "C:\a|D:\b" gives C:\a for Save and D:\b for Save All.
// A value without a bar goes to Save All alone. With no value the constructor's folders stay.
void CGiveUpTrdDlg::LoadPaths() {
    CAppSettings settings;
    QString value;
    settings.ReadUserValue(GvLatin(kGvDlgFolderValue), value, kGvMarket);
    if (!value.isEmpty()) {
        const qsizetype bar = value.indexOf(QLatin1Char('|'));
        m_strSaveFolder = bar < 0 ? QString() : value.left(bar);
        m_strSaveAllFolder = bar < 0 ? value : value.mid(bar + 1);
    }
    QString upload;
    settings.ReadUserValue(GvLatin(kGvDlgUploadValue), upload, kGvMarket);
    m_strUploadFolder = upload;
}

void CGiveUpTrdDlg::SavePaths() {
    CAppSettings settings;
    settings.WriteUserValue(GvLatin(kGvDlgFolderValue),
                            m_strSaveFolder + QLatin1Char('|') + m_strSaveAllFolder, kGvMarket);
    settings.WriteUserValue(GvLatin(kGvDlgUploadValue), m_strUploadFolder, kGvMarket);
}

void CGiveUpTrdDlg::OnExit() {
    SavePaths();
    // Requests still waiting for an invitation are discarded when the dialog ends. accept does not
    // pass through reject, so both ways out need this call.
    m_Data.PendingList().DeleteList();
    accept();
}

void CGiveUpTrdDlg::reject() {
    // Escape and the system menu leave without storing the folders.
    m_Data.PendingList().DeleteList();
    QDialog::reject();
}

// --- small pieces ---

QString CGiveUpTrdDlg::StatusText() const {
    return m_pStatus->text();
}

// Ends a wait for the host before showing the text, so a timeout message cannot overwrite a newer
// one.
void CGiveUpTrdDlg::SetStatus(const QString& text) {
    m_HostWait.Drop();
    m_pStatus->setText(text);
}

// The text has to come first: SetStatus drops the wait, so starting the wait before it would
// cancel it at once.
void CGiveUpTrdDlg::AwaitHost(std::int16_t replyCode) {
    SetStatus(GvLatin(kGvSending));
    m_HostWait.Sent(GetSafeHwnd(), replyCode);
}

void CGiveUpTrdDlg::EnableActions(bool enable) {
    m_pApprove->setEnabled(enable);
    m_pReject->setEnabled(enable);
}

void CGiveUpTrdDlg::EnableUpload(bool enable) {
    // The element type is spelled out because the three pointers have different types and no
    // common one could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pFileName, m_pBrowse, m_pUpload})
        w->setEnabled(enable);
}
