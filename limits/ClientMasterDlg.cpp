/*
 * Drives a dialog over one CClientList, m_List, which does the searching, adding, changing and
 * deleting for a single market at a time. Handlers copy the fields into the m_str members with
 * ReadFields, pass a record to m_List, refill the list through FillClientList and write the status
 * line last. A modification spans two presses of one button: m_bRowLoad tells them apart, and the
 * disabled account field marks that one is under way. exec runs OnInitDialog before showing the
 * dialog, and OnExit stores the folders, closes and then lets OnExited write the backup.
 */
#include "limits/ClientMasterDlg.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "limits/ClientFiles.h"
#include "limits/ClientListView.h"
#include "platform/fs/Drives.h"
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
#include "shell/DialogParts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kClientMasterDlgCaption[] = "Client Master";
constexpr char kBoxCaption[] = "ZOVA-CDS";
// One value per market holds both folders as "save|upload"; StoreFolders writes that form and
// LoadFolders splits it.
constexpr char kFolderValue[] = "ClientMasterPath";
constexpr char kFileFilter[] =
    "Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)";
constexpr char kDefaultSuffix[] = "txt";

// Texts of the status line and the boxes.
constexpr char kClientMasterDlgNoRecords[] = "No records found.";
constexpr char kAccountIsPlaceholder[] = "Account Number cannot be ACCOUNT";
constexpr char kParticipantInvalid[] = " Participant is Invalid.";
constexpr char kIncomplete[] = "Enter Complete Details";
constexpr char kAccountExists[] = " Account No. Already Exists ";
constexpr char kAdded[] = " Add Successful ";
constexpr char kModifyDetails[] = " Modify Client Details";
constexpr char kInvalidName[] = "Invalid Client Name";
constexpr char kInvalidPan[] = "Invalid PAN";
constexpr char kAskModify[] = "Do you want to Modify the selected Client ?";
constexpr char kEnterName[] = " Enter The Name   ";
constexpr char kUnchanged[] = " Data Has Not Changed ";
constexpr char kModified[] = " Client Modified Successfully ";
constexpr char kAskDelete[] = "Do you want to permanently delete the selected client/s ?";
constexpr char kDeleted[] = " Delete Successful ";
constexpr char kNotDeleted[] = " Delete Failed for : ";
constexpr char kNothingToSelect[] = "No records to select ";
constexpr char kSaved[] = " Client details saved in file successfully ";
constexpr char kNotSaved[] = "File not saved ";
constexpr char kNoSuchFile[] = "File does not exist ";
constexpr char kEnterFileName[] = " Enter the file name.";
constexpr char kCannotOpen[] = " Could not open the given file name.";
constexpr char kUploading[] = "Uploading Client Info ....";
constexpr char kNoOutFile[] = "Can not open the out file ";
constexpr char kBlankFile[] = "Blank file cannot be uploaded";
constexpr char kNoBackup[] = "Can't Create Client Detail Backup File";
constexpr char kBackupCaption[] = "Error ";

constexpr std::uint32_t kFieldStyle = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP |
                                      ctrl::ES_UPPERCASE | ctrl::ES_AUTOHSCROLL;
constexpr int kAccountLimit = 10;
constexpr int kNameLimit = 25;
constexpr int kParticipantLimit = 12;
constexpr int kPanLimit = 12;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// True for an empty text, as std::all_of is over an empty range. OnModify therefore lets an empty
// PAN through here and catches an empty name with a check of its own. The cast keeps Latin-1 bytes
// above 0x7F from reaching the handler as negative numbers.
bool ClientMasterDlgAllAlphaNumeric(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return gHandler.IsAlphaNumeric(static_cast<unsigned char>(c));
    });
}

bool LoggedOn(int market) {
    return gApp.m_Sessions[market].m_bLoggedOn == 1;
}

// The folder part of a file's path.
QString FolderOf(const QString& path) {
    // Either separator may come last, so the greater of the two positions counts: "C:\data\cl.txt"
    // gives "C:\data". With neither present both are -1 and the folder is empty.
    const qsizetype end = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf('/'));
    return end < 0 ? QString() : path.left(end);
}

// The folder is turned into the platform's own form for the dialog, and the callers put the result
// through zfs::UserPath again. Cancelling gives an empty text, which OnSave and OnBrowse test for.
QString ChooseFile(QWidget* parent, const QString& folder, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, QString(),
                       folder.isEmpty() ? QString() : zfs::NativePath(zfs::UserPath(folder)),
                       Latin(kFileFilter));
    dialog.setAcceptMode(mode);
    // Saving may name a file that does not exist yet; an upload has to pick one that does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    // Qt appends this suffix when the name typed has no extension.
    dialog.setDefaultSuffix(Latin(kDefaultSuffix));
    dialog.setOption(QFileDialog::ReadOnly, false);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
}

QPushButton* ClientMasterButton(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(Latin(text), parent);
    button->setObjectName(win::DialogItemName(id));
    // Buttons in a QDialog are auto-default, so Enter would press the one that has the focus or
    // follows it. With that off, Enter stays with Search, the one button made default in
    // BuildControls.
    button->setAutoDefault(false);
    return button;
}

CGEdit* Field(QWidget* parent, int id, int limit) {
    auto* field = new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, parent);
    field->SetCtrlId(id);
    field->SetStyle(kFieldStyle);
    field->SetLimitText(limit);
    return field;
}

QLabel* Label(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(Latin(text), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// OnSave and OnBrowse test these functions before the call and take an empty one as a cancelled
// choice.
CClientMasterDlg::FileChooser CClientMasterDlg::s_fnChooseSaveFile = [](QWidget* parent,
                                                                        const QString& folder) {
    return ChooseFile(parent, folder, QFileDialog::AcceptSave);
};
CClientMasterDlg::FileChooser CClientMasterDlg::s_fnChooseUploadFile = [](QWidget* parent,
                                                                          const QString& folder) {
    return ChooseFile(parent, folder, QFileDialog::AcceptOpen);
};

CClientMasterDlg::CClientMasterDlg(QWidget* parent)
    : CClientMasterDlg(parent, CClientList::Clients, kIdTemplate, kClientMasterDlgCaption) {}

// m_List gets its market before any control exists, which is why InitialMarket is static and looks
// only at gApp. Both folders start as the market's user data folder and keep it unless LoadFolders
// finds a stored value. LoadFolders is virtual and is left to OnInitDialog, since a call from this
// constructor would not reach an override.
CClientMasterDlg::CClientMasterDlg(QWidget* parent, CClientList::Kind kind, int templateId,
                                   const char* caption)
    : QDialog(parent), m_List(kind, InitialMarket()) {
    setObjectName(win::DialogItemName(templateId));
    setWindowTitle(Latin(caption));
    DialogParts::UseDialogFont(this);
    BuildControls();
    m_strSaveFolder = m_strUploadFolder =
        gHandler.GetPath(m_List.Market(), DataPaths::kUserDataFolder);
}

// With both markets logged on, CM is taken only when it is the current market, and CD for any
// other current market. With one logged on it is that one, and with neither it is CD.
int CClientMasterDlg::InitialMarket() {
    const bool cm = LoggedOn(kMarketCM), cd = LoggedOn(kMarketCD);
    if (cm && cd) return gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
    return cm ? kMarketCM : kMarketCD;
}

// Creates the controls, lays them out and connects them, but fills nothing: the market combo and
// the fonts come in OnInitDialog. Qt's default Tab order follows the order of creation, so moving
// a line here changes the path of the keyboard through the dialog.
void CClientMasterDlg::BuildControls() {
    m_pMarket = new QComboBox(this);
    m_pMarket->setObjectName(win::DialogItemName(kIdMarket));
    m_pAccount = Field(this, kIdAccount, kAccountLimit);
    m_pName = Field(this, kIdName, kNameLimit);
    m_pParticipant = Field(this, kIdParticipant, kParticipantLimit);
    m_pPan = Field(this, kIdPan, kPanLimit);
    m_pSearch = ClientMasterButton(this, "&Search", kIdSearch);
    m_pSearch->setDefault(true);
    m_pList = ClientListView::Make(
        this, kIdList,
        {{"Account No.", 100}, {"Participant Id", 100}, {"Client Name", 220}, {"PAN", 110}});
    m_pList->setMinimumSize(560, 260);
    m_pAdd = ClientMasterButton(this, "&Add", kIdAdd);
    m_pModify = ClientMasterButton(this, "&Modify", kIdModify);
    m_pDelete = ClientMasterButton(this, "&Delete", kIdDelete);
    m_pSelectAll = ClientMasterButton(this, "S&elect All", kIdSelectAll);
    m_pFileName = Field(this, kIdFileName, 32767);
    // Drops the upper-casing that Field sets, so that a typed path keeps its case.
    m_pFileName->SetStyle(kFieldStyle & ~ctrl::ES_UPPERCASE);
    m_pBrowse = ClientMasterButton(this, "....", kIdBrowse);
    m_pUpload = ClientMasterButton(this, "&Upload", kIdUpload);
    m_pSave = ClientMasterButton(this, "Sa&ve", kIdSave);
    QPushButton* exit = ClientMasterButton(this, "E&xit", kIdExit);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 6);
    // The status line starts greyed. SetStatus does not enable it, so the handlers that report
    // something enable it themselves.
    m_pStatus->setEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label(this, "Mar&ket", m_pMarket), 0, 0);
    fields->addWidget(m_pMarket, 0, 1);
    fields->addWidget(Label(this, "Account N&o.", m_pAccount), 1, 0);
    fields->addWidget(m_pAccount, 1, 1);
    fields->addWidget(Label(this, "C&lient Name", m_pName), 1, 2);
    fields->addWidget(m_pName, 1, 3);
    fields->addWidget(Label(this, "&Participant Id", m_pParticipant), 2, 0);
    fields->addWidget(m_pParticipant, 2, 1);
    fields->addWidget(Label(this, "PA&N", m_pPan), 2, 2);
    fields->addWidget(m_pPan, 2, 3);
    fields->addWidget(m_pSearch, 2, 4);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_pAdd, m_pModify, m_pDelete, m_pSelectAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addLayout(buttons);

    auto* files = new QHBoxLayout;
    files->addWidget(Label(this, "File Name", m_pFileName));
    files->addWidget(m_pFileName, 1);
    files->addWidget(m_pBrowse);
    files->addWidget(m_pUpload);
    files->addWidget(m_pSave);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(middle, 1);
    layout->addLayout(files);
    layout->addWidget(m_pStatus);

    connect(m_pSearch, &QPushButton::clicked, this, &CClientMasterDlg::OnSearch);
    connect(m_pAdd, &QPushButton::clicked, this, &CClientMasterDlg::OnAdd);
    connect(m_pModify, &QPushButton::clicked, this, &CClientMasterDlg::OnModify);
    connect(m_pDelete, &QPushButton::clicked, this, &CClientMasterDlg::OnDelete);
    connect(m_pSelectAll, &QPushButton::clicked, this, &CClientMasterDlg::OnSelectAll);
    connect(m_pSave, &QPushButton::clicked, this, &CClientMasterDlg::OnSave);
    connect(m_pBrowse, &QPushButton::clicked, this, &CClientMasterDlg::OnBrowse);
    connect(m_pUpload, &QPushButton::clicked, this, &CClientMasterDlg::OnUpload);
    connect(exit, &QPushButton::clicked, this, &CClientMasterDlg::OnExit);
    // Clearing and filling the combo also change its index. m_bFillingCombo holds OnMarketChange
    // back during that, or it would switch the list's market and wipe fields while OnInitDialog is
    // still setting them.
    connect(m_pMarket, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFillingCombo) OnMarketChange();
    });
    for (CGEdit* field : {m_pAccount, m_pParticipant, m_pName, m_pPan}) {
        // textEdited is emitted for the user's edits and not for setText, so texts loaded by
        // OnModify or OnInitDialog do not pass through OnFieldEdited.
        connect(field, &QLineEdit::textEdited, this, [this, field] { OnFieldEdited(field); });
        field->installEventFilter(this);
    }
    m_pList->installEventFilter(this);
    // A tree widget gets its mouse events on the viewport and its key events on itself, so
    // eventFilter has to watch both.
    m_pList->viewport()->installEventFilter(this);
}

// Only remembers the two values; OnInitDialog applies them at the next run. The market stays
// remembered until OnExit, because OnMarketChange compares against it, while the account is used
// once.
int CClientMasterDlg::PresetNewAccount(int market, const QString& account) {
    m_nPresetMarket = market;
    m_strPresetAccount = account;
    return 1;
}

// Setting up here, and not in the constructor, lets one dialog object be run again with a fresh
// preset and the logons of that moment.
int CClientMasterDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CClientMasterDlg::OnInitDialog() {
    // OnFieldEdited checks only the one character before the caret, so a pasted text could bring
    // in others unchecked.
    for (CGEdit* field : {m_pAccount, m_pParticipant, m_pName, m_pPan})
        field->EnablePaste(0);
    m_bModifyState = 0;
    // The preset market has to be set before the combo and the folders below, which both depend on
    // m_List.Market(). Clearing the account keeps it from coming back in a later run.
    if (!m_strPresetAccount.isEmpty()) {
        m_pAccount->setText(m_strPresetAccount);
        m_pAccount->setFocus();
        m_List.SetMarket(m_nPresetMarket);
        m_strPresetAccount.clear();
    }
    m_bFillingCombo = true;
    m_pMarket->clear();
    const bool cm = LoggedOn(kMarketCM), cd = LoggedOn(kMarketCD);
    // With both markets listed, the combo index is used as the market number, here and in
    // OnMarketChange. The order of these two calls must therefore agree with the values of the
    // market constants.
    if (cm) m_pMarket->addItem(CAppData::GetMarketName(kMarketCM));
    if (cd) m_pMarket->addItem(CAppData::GetMarketName(kMarketCD));
    m_pMarket->setCurrentIndex(cm && cd ? m_List.Market() : 0);
    m_bFillingCombo = false;
    LoadFolders();
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_pAccount, m_pParticipant, m_pName, m_pPan, m_pList})
            w->setFont(*font);
    m_pList->clear();
    EnableButtons({m_pModify, m_pDelete}, false);
}

// --- list ---

void CClientMasterDlg::FillClientList(bool refresh) {
    // Searches with the typed texts and replaces the rows. Account and name are remembered as
    // prefixes, while participant and PAN are taken from the fields as they stand at each call.
    // The call moves the focus to the list and may write the status line, so callers set their own
    // message after it.
    ClientListView::WaitCursor wait;
    m_pStatus->setEnabled(true);
    m_pList->clear();
    ReadFields();
    // A new search replaces both prefixes, even with empty texts. A refresh keeps them unless a
    // field has something typed: after a search for "AB", a refresh with cleared fields still
    // searches for "AB", so the user stays in the same part of the list.
    if (!refresh) {
        m_strPrefixAccount = m_strAccount;
        m_strPrefixName = m_strName;
    }
    if (!m_strAccount.isEmpty()) m_strPrefixAccount = m_strAccount;
    if (!m_strName.isEmpty()) m_strPrefixName = m_strName;
    std::vector<ClientRecord> clients;
    m_List.Search(m_strPrefixAccount, m_strPrefixName, m_strParticipant, m_strPan, clients);
    for (const ClientRecord& c : clients)
        ClientListView::AddRow(m_pList, {FieldString(c.accountNumber), FieldString(c.participantId),
                                         FieldString(c.clientName), FieldString(c.pan)});
    if (clients.empty()) {
        SetStatus(Latin(kClientMasterDlgNoRecords));
        // Comes after the rows are settled, so that an override of this hook finds an empty list.
        OnNoClientFound();
    }
    ClientListView::MarkRow(m_pList, 0);
    m_pList->setFocus();
    // The first row is only marked, not selected, so there is nothing yet for Modify or Delete to
    // work on.
    EnableButtons({m_pModify, m_pDelete}, false);
}

void CClientMasterDlg::OnSearch() {
    SetStatus(QStringLiteral(" "));
    FillClientList(false);
}

void CClientMasterDlg::OnListClick() {
    // Choosing a row makes the next press of Modify load it, even when another client was already
    // in the fields.
    m_bRowLoad = 1;
    SetStatus(QString());
    if (ClientListView::SelectedRows(m_pList).isEmpty()) {
        EnableButtons({m_pModify, m_pDelete}, false);
        return;
    }
    m_pAdd->setEnabled(false);
    // The account field is disabled while a client is being modified, and Delete stays off for
    // that time.
    m_pDelete->setEnabled(m_pAccount->isEnabled());
    m_pModify->setEnabled(true);
}

// Does for the Up and Down keys what OnListClick does for the mouse. It runs before eventFilter
// moves the selection, so it does not ask which rows are selected.
void CClientMasterDlg::OnListArrow() {
    m_bRowLoad = 1;
    SetStatus(QString());
    m_pDelete->setEnabled(m_pAccount->isEnabled());
    m_pModify->setEnabled(true);
    m_pAdd->setEnabled(false);
}

void CClientMasterDlg::OnSelectAll() {
    m_pList->setFocus();
    m_pStatus->setEnabled(true);
    if (m_pList->topLevelItemCount() == 0) {
        SetStatus(Latin(kNothingToSelect));
        return;
    }
    m_pList->selectAll();
    // Delete works on several rows, so it is enabled here; Modify takes only the first selected
    // row and is left as it is.
    m_pDelete->setEnabled(true);
}

// --- add, modify, delete ---

void CClientMasterDlg::OnAdd() {
    SetStatus(QStringLiteral(" "));
    m_pStatus->setEnabled(true);
    ReadFields();
    if (m_strAccount == StringTable::Load(IDS_ACCOUNT_PLACEHOLDER)) {
        SetStatus(Latin(kAccountIsPlaceholder));
        m_pAccount->setFocus();
        return;
    }
    // The trading member's own id is refused as a client account.
    if (!m_strAccount.isEmpty() && m_strAccount == m_List.MemberId()) {
        SetStatus(StringTable::LoadString(IDS_ORDER_ACCOUNT_IS_MEMBER));
        m_pAccount->setFocus();
        return;
    }
    // The participant may be left empty; only one that was typed has to be known to m_List.
    if (!m_strParticipant.isEmpty() && !m_List.ParticipantKnown(m_strParticipant)) {
        SetStatus(Latin(kParticipantInvalid));
        m_pParticipant->setFocus();
        return;
    }
    if (m_strAccount.isEmpty() || m_strName.isEmpty()) {
        SetStatus(Latin(kIncomplete));
        m_pAccount->setFocus();
        EnableButtons({m_pDelete, m_pModify}, false);
        return;
    }
    // A copy is needed because ClearFields empties m_strAccount before the loop below looks for
    // the new row.
    const QByteArray account = m_strAccount;
    const int16_t added =
        m_List.Add(m_List.Record(m_strAccount, m_strName, m_strParticipant, m_strPan));
    if (added == CClientList::kExists) {
        SetStatus(Latin(kAccountExists));
        m_pAccount->setFocus();
        return;
    }
    if (added != 0) return;
    OnClientAdded();
    m_pAccount->setEnabled(true);
    // Emptying the fields first makes the search below run with no prefixes, so an earlier search
    // cannot hide the client just added.
    ClearFields();
    FillClientList(false);
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        if (ClientListView::Cell(m_pList, row, kColAccount) == QString::fromLatin1(account)) {
            ClientListView::SelectRow(m_pList, row);
            break;
        }
    // Set after FillClientList, which could otherwise leave its own message on the line.
    SetStatus(Latin(kAdded));
    EnableButtons({m_pDelete, m_pModify}, true);
    // Add is off while the new row is selected; OnFieldFocus turns it on again when the user
    // enters the account field.
    m_pAdd->setEnabled(false);
}

// The first press, with m_bRowLoad set, copies the selected row into the fields and turns off what
// could disturb the edit. The second checks the fields, asks, and passes the record to m_List.
// Selecting a row in between sets m_bRowLoad again, so the next press loads that row in place of
// saving.
void CClientMasterDlg::OnModify() {
    m_bModifyState = 1;
    const int row = FirstSelectedRow();
    if (row < 0) return;
    if (m_bRowLoad) {
        m_bRowLoad = 0;
        m_pAccount->setText(ClientListView::Cell(m_pList, row, kColAccount));
        m_pParticipant->setText(ClientListView::Cell(m_pList, row, kColParticipant));
        m_pName->setText(ClientListView::Cell(m_pList, row, kColName));
        m_pPan->setText(ClientListView::Cell(m_pList, row, kColPan));
        // The account identifies the client and must not change during the edit. Its disabled
        // state is also what reject, OnListClick and OnListArrow read to know that a modification
        // is under way, so each way out has to enable it again.
        m_pAccount->setEnabled(false);
        m_pParticipant->setFocus();
        m_pSearch->setEnabled(false);
        SetStatus(Latin(kModifyDetails));
        EnableButtons({m_pUpload, m_pAdd, m_pDelete, m_pSave, m_pBrowse, m_pSelectAll, m_pMarket},
                      false);
        return;
    }
    ReadFields();
    if (!ClientMasterDlgAllAlphaNumeric(m_strName)) {
        SetStatus(Latin(kInvalidName));
        m_pName->setFocus();
        return;
    }
    if (!ClientMasterDlgAllAlphaNumeric(m_strPan)) {
        SetStatus(Latin(kInvalidPan));
        m_pPan->setFocus();
        return;
    }
    // Answering No gives up the edit: the typed changes are dropped and the dialog returns to its
    // idle state. The account field is enabled before it gets the focus because a disabled widget
    // cannot take it.
    if (win::MessageBox(GetSafeHwnd(), Latin(kAskModify), Latin(kBoxCaption),
                        win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES) {
        m_bModifyState = 0;
        m_pAdd->setEnabled(true);
        m_pModify->setEnabled(false);
        m_pAccount->setEnabled(true);
        m_pAccount->setFocus();
        ClearFields();
        EnableButtons({m_pSearch, m_pMarket, m_pSelectAll, m_pSave, m_pBrowse, m_pUpload}, true);
        SetStatus(QString());
        return;
    }
    if (!m_strParticipant.isEmpty() && !m_List.ParticipantKnown(m_strParticipant)) {
        SetStatus(Latin(kParticipantInvalid));
        m_pParticipant->setFocus();
        return;
    }
    // Needed besides the character check above, which an empty name passes.
    if (m_strName.isEmpty()) {
        SetStatus(Latin(kEnterName));
        m_pName->setFocus();
        return;
    }
    const int16_t modified =
        m_List.Modify(m_List.Record(m_strAccount, m_strName, m_strParticipant, m_strPan));
    // For a modification m_List returns kExists when the record is the same as the stored one,
    // which is reported as unchanged and not as an error.
    if (modified == CClientList::kExists) {
        SetStatus(Latin(kUnchanged));
        m_pAdd->setEnabled(false);
        EnableButtons({m_pModify, m_pDelete, m_pSelectAll, m_pBrowse, m_pSave, m_pMarket, m_pUpload,
                       m_pSearch},
                      true);
        ClientListView::SelectRow(m_pList, row);
        m_pList->setFocus();
        return;
    }
    if (modified != 0) return;
    m_bModifyState = 0;
    ClearFields();
    m_pAccount->setEnabled(true);
    // The fields are empty by now, so the refresh keeps the account and name prefixes of the last
    // search, and the message below has to follow it.
    FillClientList(true);
    ClientListView::SelectRow(m_pList, row);
    m_pList->setFocus();
    SetStatus(Latin(kModified));
    EnableButtons(
        {m_pSearch, m_pUpload, m_pDelete, m_pSave, m_pBrowse, m_pModify, m_pMarket, m_pSelectAll},
        true);
    m_pAdd->setEnabled(false);
    // The next press of Modify loads a row again instead of saving.
    m_bRowLoad = 1;
}

void CClientMasterDlg::OnDelete() {
    if (win::MessageBox(GetSafeHwnd(), Latin(kAskDelete), Latin(kBoxCaption),
                        win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES) {
        m_pList->setFocus();
        return;
    }
    QStringList failed;
    // The rows are removed from the screen only by the refill after the loop, so the row numbers
    // stay valid while clients are deleted one by one. A failure is noted and the rest still go
    // on.
    for (const int row : ClientListView::SelectedRows(m_pList)) {
        m_strAccount = ClientListView::Cell(m_pList, row, kColAccount).toLatin1();
        m_strParticipant = ClientListView::Cell(m_pList, row, kColParticipant).toLatin1();
        m_strName = ClientListView::Cell(m_pList, row, kColName).toLatin1();
        if (m_List.Delete(m_List.Record(m_strAccount, m_strName, m_strParticipant, {})) != 0) {
            failed << QString::fromLatin1(m_strAccount);
            continue;
        }
        // Only a client that is gone stops being a default account.
        OnClientDeleted(m_strAccount);
        // An account or name left in the fields would become the prefix of the refresh below and
        // narrow the list to a client that is gone.
        m_pAccount->clear();
        m_pParticipant->clear();
        m_pName->clear();
    }
    FillClientList(true);
    ClientListView::MarkRow(m_pList, 0);
    // Names the accounts that could not be deleted, as in " Delete Failed for : A1, B2". It is set
    // after the refill, which writes its own message when no clients are left.
    SetStatus(failed.isEmpty() ? Latin(kDeleted)
                               : Latin(kNotDeleted) + failed.join(QStringLiteral(", ")));
    m_pDelete->setEnabled(false);
    m_pAdd->setEnabled(true);
}

// The account may be the default in several markets, so each one logged on is told to forget it,
// not just the market of this list.
void CClientMasterDlg::OnClientDeleted(const QByteArray& account) {
    for (int market = 0; market < kNumMarkets; ++market)
        if (LoggedOn(market))
            gApp.ValidateDefaultAccount(CAppData::kForgetAccount, account, market);
}

// --- market, fields ---

void CClientMasterDlg::OnMarketChange() {
    ReadFields();
    // With CD alone the combo has a single entry at index 0, which the index test below could not
    // tell from CM, so the market is set directly.
    if (LoggedOn(kMarketCD) && !LoggedOn(kMarketCM)) {
        m_List.SetMarket(kMarketCD);
        m_pParticipant->setEnabled(true);
        return;
    }
    const int market = m_pMarket->currentIndex() == kMarketCD ? kMarketCD : kMarketCM;
    m_List.SetMarket(market);
    // A preset account belongs to the market it was preset for and is cleared on leaving it.
    // Without a preset m_nPresetMarket is -1 and a typed account stays, while participant and name
    // are cleared in either case further down.
    if (m_nPresetMarket != -1 && m_nPresetMarket != market) {
        m_pAccount->clear();
        m_pParticipant->clear();
        m_pName->clear();
    }
    m_pList->clear();
    m_pFileName->clear();
    SetStatus(QString());
    m_pParticipant->clear();
    m_pName->clear();
    m_pParticipant->setEnabled(true);
    EnableButtons({m_pDelete, m_pModify}, false);
}

// Entering the account field means a new client, so Add comes on. Name and PAN serve both tasks,
// and m_bModifyState decides between Add and Modify. The participant field and the list change
// nothing here.
void CClientMasterDlg::OnFieldFocus(QObject* field) {
    if (field == m_pAccount) {
        EnableButtons({m_pModify, m_pDelete}, false);
        m_pAdd->setEnabled(true);
        return;
    }
    if (field != m_pName && field != m_pPan) return;
    m_pModify->setEnabled(m_bModifyState != 0);
    m_pDelete->setEnabled(false);
    m_pAdd->setEnabled(m_bModifyState == 0);
}

// Takes back a character that is not alphanumeric just after it was typed. With "AB-" and the
// caret at 3 the character at 2 is the dash, so the text becomes "AB" with the caret at 2. The
// caret is restored by hand because setText moves it to the end.
void CClientMasterDlg::OnFieldEdited(CGEdit* field) {
    if (field == m_pAccount && !m_bRowLoad) return;
    const int caret = field->cursorPosition();
    const QString text = field->text();
    // At caret 0, for example after deleting the first character, there is nothing before the
    // caret to check.
    if (caret <= 0 || caret > text.size()) return;
    const char16_t typed = text[caret - 1].unicode();
    // The range test comes first, so the handler is asked only about ASCII characters and
    // everything above is refused.
    if (typed < 0x80 && gHandler.IsAlphaNumeric(typed)) return;
    field->setText(text.left(caret - 1) + text.mid(caret));
    field->setCursorPosition(caret - 1);
    win::MessageBeep(win::MB_BEEP_DEFAULT);
}

bool CClientMasterDlg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) OnFieldFocus(watched);
    if (watched == m_pList->viewport() && e->type() == QEvent::MouseButtonRelease) OnListClick();
    if (watched == m_pList && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            OnListArrow();
            const int rows = m_pList->topLevelItemCount();
            if (key->modifiers() == Qt::NoModifier && rows > 0) {
                // The arrow selects the row it reaches, the marked one itself at either end of
                // the list, so that Modify and Delete have the row the keys chose.
                const int row = m_pList->currentIndex().row() + (key->key() == Qt::Key_Up ? -1 : 1);
                ClientListView::SelectRow(m_pList, std::clamp(row, 0, rows - 1));
                // Consumes the key; otherwise the tree would move the current row a second time.
                // Arrows with a modifier, such as Shift, go on to the tree's own handling.
                return true;
            }
        }
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            OnSelectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// --- files ---

int CClientMasterDlg::LoadFolders() {
    CAppSettings settings;
    QString value;
    settings.ReadUserValue(Latin(kFolderValue), value, m_List.Market());
    if (value.isEmpty()) return 1;
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    m_strSaveFolder = bar < 0 ? QString() : value.left(bar);
    m_strUploadFolder = bar < 0 ? value : value.mid(bar + 1);
    return 1;
}

// Stores under the market selected at that moment, which may differ from the one the folders were
// read for.
int CClientMasterDlg::StoreFolders() {
    CAppSettings settings;
    settings.WriteUserValue(Latin(kFolderValue),
                            m_strSaveFolder + QLatin1Char('|') + m_strUploadFolder,
                            m_List.Market());
    return 1;
}

void CClientMasterDlg::OnSave() {
    m_pStatus->setEnabled(true);
    const QString path =
        zfs::UserPath(s_fnChooseSaveFile ? s_fnChooseSaveFile(this, m_strSaveFolder) : QString());
    bool saved = false;
    if (!path.isEmpty()) {
        // The inner scope ends the wait cursor as soon as the file is written. A cancelled choice
        // skips the block and is reported like a failed save.
        ClientListView::WaitCursor wait;
        saved = ClientFiles::SaveClientsToFile(path, m_List);
    }
    if (!saved) {
        SetStatus(Latin(kNotSaved));
        m_pSearch->setFocus();
        return;
    }
    // Only a successful save moves the folder that the next dialog opens in.
    m_strSaveFolder = FolderOf(path);
    SetStatus(Latin(kSaved));
}

void CClientMasterDlg::OnBrowse() {
    m_pStatus->setEnabled(true);
    const QString path = zfs::UserPath(
        s_fnChooseUploadFile ? s_fnChooseUploadFile(this, m_strUploadFolder) : QString());
    if (path.isEmpty()) return;
    if (zfs::FindFile(path) != zfs::ERROR_SUCCESS) {
        SetStatus(Latin(kNoSuchFile));
        return;
    }
    // The upload folder follows the choice at once, whether or not the file is uploaded
    // afterwards.
    m_strUploadFolder = FolderOf(path);
    m_pFileName->setText(path);
}

void CClientMasterDlg::OnUpload() {
    SetStatus(QString());
    UploadClientFile();
}

// Reads the file named in the field into m_List and reports the outcome on the status line. The
// rows on screen are not refilled, so the added clients show at the next search.
void CClientMasterDlg::UploadClientFile() {
    m_pStatus->setEnabled(true);
    // The field names a file of this machine, chosen or typed.
    const QString name = zfs::UserPath(m_pFileName->text());
    if (name.isEmpty()) {
        SetStatus(Latin(kEnterFileName));
        m_pFileName->setFocus();
        return;
    }
    ClientListView::WaitCursor wait;
    SetStatus(Latin(kUploading));
    const ClientFiles::UploadResult result = ClientFiles::UploadClientFile(name, m_List);
    switch (result.status) {
    case ClientFiles::UploadResult::NoFile:
        SetStatus(Latin(kCannotOpen));
        m_pFileName->setFocus();
        return;
    case ClientFiles::UploadResult::ErrorFileFailed:
        win::MessageBox(GetSafeHwnd(), Latin(kNoOutFile) + result.errorFile, Latin(kBoxCaption),
                        win::MB_OK);
        SetStatus(Latin(kNoOutFile) + result.errorFile);
        return;
    case ClientFiles::UploadResult::UploadFileFailed:
        SetStatus(QStringLiteral("File ") + name + QStringLiteral(" can not open"));
        return;
    case ClientFiles::UploadResult::BlankFile:
        SetStatus(Latin(kBlankFile));
        return;
    case ClientFiles::UploadResult::Done:
        break;
    }
    // Each line that was not added counts as an error: 10 lines with 7 added report 3 records and
    // name the file holding their error codes.
    if (result.added == result.lines)
        SetStatus(QStringLiteral("File ") + name + QStringLiteral(" Uploaded Successfully"));
    else
        SetStatus(QStringLiteral("Error in %1 records.Check error code in <%2>")
                      .arg(result.lines - result.added)
                      .arg(result.errorFile));
}

void CClientMasterDlg::WriteBackupFile() {
    m_pStatus->setEnabled(true);
    ClientListView::WaitCursor wait;
    // Only a failure is shown. The dialog has been accepted by then, so a failed backup does not
    // keep it open.
    if (!ClientFiles::WriteBackupFile(m_List))
        win::MessageBox(GetSafeHwnd(), Latin(kNoBackup), Latin(kBackupCaption),
                        win::MB_OK | win::MB_ICONWARNING);
}

// --- ending ---

void CClientMasterDlg::OnExit() {
    StoreFolders();
    m_nPresetMarket = -1;
    m_strPresetAccount.clear();
    accept();
    OnExited();
}

void CClientMasterDlg::OnExited() {
    WriteBackupFile();
}

// Ending a modification undoes what the first press of Modify did: the fields are emptied, the
// account and the disabled buttons come back, and m_bRowLoad is set so the next press loads a row.
// Modify stays off until a row is chosen again.
void CClientMasterDlg::reject() {
    // Escape leaves the dialog when idle; while a client is being modified it ends that.
    if (m_pAccount->isEnabled()) {
        OnExit();
        return;
    }
    ClearFields();
    m_pAccount->setEnabled(true);
    m_bModifyState = 0;
    m_pSearch->setEnabled(true);
    m_pSearch->setFocus();
    SetStatus(QString());
    EnableButtons({m_pUpload, m_pAdd, m_pSave, m_pBrowse, m_pMarket, m_pSelectAll}, true);
    m_pModify->setEnabled(false);
    m_bRowLoad = 1;
}

// Closing the window leaves the dialog even during a modification, unlike Escape, since this goes
// to OnExit and not through reject. The visibility test keeps a close event for an already hidden
// dialog from storing and backing up again.
void CClientMasterDlg::closeEvent(QCloseEvent* e) {
    if (isVisible()) OnExit();
    e->accept();
}

// --- helpers ---

void CClientMasterDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// Takes the texts as Latin-1 bytes. The m_str members are only as fresh as the last call, so
// handlers call this before using them.
void CClientMasterDlg::ReadFields() {
    m_strAccount = m_pAccount->text().toLatin1();
    m_strName = m_pName->text().toLatin1();
    m_strParticipant = m_pParticipant->text().toLatin1();
    m_strPan = m_pPan->text().toLatin1();
}

// Empties the m_str copies along with the fields, so a value needed afterwards has to be saved
// first, as OnAdd does with the account.
void CClientMasterDlg::ClearFields() {
    for (CGEdit* field : {m_pAccount, m_pParticipant, m_pName, m_pPan})
        field->clear();
    m_strAccount.clear();
    m_strName.clear();
    m_strParticipant.clear();
    m_strPan.clear();
}

// Gives -1 when nothing is selected, which makes OnModify return without loading or saving.
int CClientMasterDlg::FirstSelectedRow() const {
    const QList<int> rows = ClientListView::SelectedRows(m_pList);
    return rows.isEmpty() ? -1 : rows.front();
}

void CClientMasterDlg::EnableButtons(std::initializer_list<QWidget*> widgets, bool enable) {
    for (QWidget* w : widgets)
        w->setEnabled(enable);
}
