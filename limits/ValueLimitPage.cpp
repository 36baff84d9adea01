/*
 * Builds and runs the common page for order value limits, from a Layout that supplies ids,
 * captions and optional branch columns. OnInitDialog picks a market; the currency-derivatives side
 * creates a request through the derived class and asks for the list, while the capital market side
 * ends with its controls disabled. Host messages enter through OnHostMessage, are offered first to
 * the upload and then to the derived OnReply, which fills the page with the shared helpers. An
 * upload advances by messages the page posts to itself, and timers cover answers that do not come.
 * Several slots rely on Qt signals that fire only for user actions.
 */
#include "limits/ValueLimitPage.h"

#include "limits/ValueLimitRequest.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kValuePageLabelWidth = 90;
constexpr int kValuePageCellWidth = 100;

// For display only: it cannot be typed in and is skipped by the keyboard focus. The id name lets
// CellText find the field again for printing.
QLineEdit* ValuePageReadOnly(QWidget* parent, int id) {
    auto* edit = win::NamedItem(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(kValuePageCellWidth);
    return edit;
}

QPushButton* ValuePageButton(QWidget* parent, const char* text, int id) {
    auto* button = win::NamedItem(new QPushButton(QString::fromLatin1(text), parent), id);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    return button;
}

// Pads but never cuts: text of the full width or more is returned whole and pushes the next column
// to the right.
QString ValuePageFill(QString text, int width) {
    return text.size() >= width ? text : text.leftJustified(width);
}

} // namespace

// Held in a static function object so that the chooser can be replaced. Cancelling gives an empty
// string, which OnBrowse takes as no change.
CValueLimitPage::FileChooser CValueLimitPage::s_fnChooseUploadFile = [](QWidget* parent) {
    QFileDialog dialog(parent, QString(), QString(),
                       QStringLiteral("Comma Separated Values (*.csv);;Plain Text (*.txt)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::ReadOnly);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
};

// Creates the widgets in screen order, connects them, then registers the message handlers. No
// request is made here: virtual calls would not yet reach the derived class, so that work waits
// for OnInitDialog.
CValueLimitPage::CValueLimitPage(const Layout& layout)
    : CPropertyPage(layout.templateId, QString::fromLatin1(layout.caption)), m_Layout(layout),
      m_Upload(layout.upload, *this) {
    setObjectName(win::DialogItemName(layout.templateId));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);

    m_pCM = win::NamedItem(new QRadioButton(QStringLiteral("CM"), this), kIdCM);
    m_pCD = win::NamedItem(new QRadioButton(QStringLiteral("CD"), this), kIdCD);
    auto* markets = new QButtonGroup(this);
    markets->addButton(m_pCM);
    markets->addButton(m_pCD);
    // The market buttons exist but are hidden, so the choice comes from OnInitDialog rather than
    // from a click.
    m_pCM->hide();
    m_pCD->hide();
    connect(m_pCM, &QRadioButton::clicked, this, [this] { OnChooseCM(); });
    connect(m_pCD, &QRadioButton::clicked, this, [this] { OnChooseCD(); });

    auto* top = new QHBoxLayout;
    auto* listLabel = new QLabel(QString::fromLatin1(layout.listLabel), this);
    m_pList = win::NamedItem(new QComboBox(this), layout.listId);
    m_pList->setMinimumWidth(kValuePageCellWidth);
    listLabel->setBuddy(m_pList);
    m_pOk = ValuePageButton(this, layout.okText, layout.okId);
    top->addWidget(listLabel);
    top->addWidget(m_pList);
    top->addWidget(m_pOk);
    top->addStretch();
    page->addLayout(top);
    // This signal also fires when code changes the current item, so code that fills the list
    // blocks it where OnListChanged must not run.
    connect(m_pList, &QComboBox::currentIndexChanged, this, [this] { OnListChanged(); });
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOk(); });

    auto* identity = new QGroupBox(QString::fromLatin1(layout.groupTitle), this);
    auto* identityRow = new QHBoxLayout(identity);
    for (const auto& [id, label] : layout.identity) {
        auto* edit = ValuePageReadOnly(identity, id);
        identityRow->addWidget(new QLabel(QString::fromLatin1(label), identity));
        // The first field keeps its natural width and the others share the rest of the line.
        identityRow->addWidget(edit, id == layout.identity.front().first ? 0 : 1);
        m_Identity.push_back(edit);
    }
    page->addWidget(identity);

    // The headings stand above the futures rows; both groups keep the same column widths.
    const QStringList headings = {QStringLiteral("New Limit Value\n(Rs.in Lakhs)"),
                                  QStringLiteral("Unlimited"),
                                  QStringLiteral("Set Limit\nValue\n(Rs.in Lakhs)"),
                                  QStringLiteral("Used Limit\nValue\n(Rs.in Lakhs)"),
                                  QStringLiteral("Branch Set Limit\n(Rs.in Lakhs)"),
                                  QStringLiteral("Branch Used Limit\n(Rs.in Lakhs)")};
    // Counts the columns after the row label: new limit, unlimited, set and used, plus two for the
    // branch. Grid column 0 holds the label, so heading c stands in column c + 1.
    const int columns = layout.branchColumns ? 6 : 4;
    m_Rows.resize(4);
    for (int group = 0; group < 2; ++group) {
        auto* box = win::NamedItem(
            new QGroupBox(group ? QStringLiteral("OPTIONS") : QStringLiteral("FUTURES"), this),
            group ? layout.optionsBoxId : layout.futuresBoxId);
        (group ? m_pOptions : m_pFutures) = box;
        auto* grid = new QGridLayout(box);
        grid->setColumnMinimumWidth(0, kValuePageLabelWidth);
        for (int c = 1; c <= columns; ++c)
            grid->setColumnMinimumWidth(c, kValuePageCellWidth);
        int line = 0;
        if (group == 0) {
            for (int c = 0; c < columns; ++c) {
                auto* heading = new QLabel(headings[c], box);
                heading->setAlignment(Qt::AlignCenter);
                grid->addWidget(heading, 0, c + 1);
            }
            line = 1;
        }
        for (int side = 0; side < 2; ++side, ++line) {
            // Rows are numbered futures buy 0, futures sell 1, options buy 2, options sell 3;
            // options sell is 1 * 2 + 1. The id tables, m_Rows and the derived pages' amounts all
            // use this numbering.
            const int r = group * 2 + side;
            Row& row = m_Rows[size_t(r)];
            row.label = new QLabel(QString::fromLatin1(layout.rowLabels[r]), box);
            if (group) row.label->setObjectName(win::DialogItemName(layout.optionLabelIds[side]));
            row.newLimit = win::NamedItem(new QLineEdit(box), kNewLimitIds[r]);
            row.newLimit->setAlignment(Qt::AlignRight);
            row.unlimited = win::NamedItem(new QCheckBox(box), kUnlimitedIds[r]);
            row.set = ValuePageReadOnly(box, kSetIds[r]);
            row.used = ValuePageReadOnly(box, kUsedIds[r]);
            grid->addWidget(row.label, line, 0);
            grid->addWidget(row.newLimit, line, 1);
            grid->addWidget(row.unlimited, line, 2, Qt::AlignCenter);
            grid->addWidget(row.set, line, 3);
            grid->addWidget(row.used, line, 4);
            if (layout.branchColumns) {
                constexpr int kBranchSetIds[4] = {1004, 1027, 1040, 1050};
                constexpr int kBranchUsedIds[4] = {1005, 1029, 1048, 1051};
                row.branchSet = ValuePageReadOnly(box, kBranchSetIds[r]);
                row.branchUsed = ValuePageReadOnly(box, kBranchUsedIds[r]);
                grid->addWidget(row.branchSet, line, 5);
                grid->addWidget(row.branchUsed, line, 6);
            }
            // The branch fields exist only with branch columns, hence the null test.
            for (QLineEdit* amount : {row.set, row.used, row.branchSet, row.branchUsed})
                if (amount) amount->setAlignment(Qt::AlignRight);
            // clicked and textEdited come from the user only. ShowRow, ClearShown and
            // OnNewLimitEdited can set the box or the text without running these slots again.
            connect(row.unlimited, &QCheckBox::clicked, this, [this, r] { OnUnlimited(r); });
            connect(row.newLimit, &QLineEdit::textEdited, this, [this, r] { OnNewLimitEdited(r); });
        }
        page->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    m_pModify = ValuePageButton(this, "&Modify", layout.modifyId);
    m_pPrint = ValuePageButton(this, "&Print", kIdPrint);
    buttons->addStretch();
    buttons->addWidget(m_pModify);
    buttons->addWidget(m_pPrint);
    page->addLayout(buttons);
    connect(m_pModify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_pPrint, &QPushButton::clicked, this, [this] { OnPrint(); });

    auto* upload = new QGroupBox(QStringLiteral("Upload"), this);
    auto* uploadRow = new QHBoxLayout(upload);
    m_pFile = win::NamedItem(new QLineEdit(upload), kIdFile);
    m_pBrowse = ValuePageButton(upload, "...", kIdBrowse);
    m_pBrowse->setMaximumWidth(30);
    m_pUploadButton = ValuePageButton(upload, "Upload", kIdUpload);
    uploadRow->addWidget(new QLabel(QStringLiteral("File"), upload));
    uploadRow->addWidget(m_pFile, 1);
    uploadRow->addWidget(m_pBrowse);
    uploadRow->addWidget(m_pUploadButton);
    page->addWidget(upload);
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_pUploadButton, &QPushButton::clicked, this, [this] { OnUploadButton(); });

    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);

    // Nothing has been listed or shown yet, so there is nothing to view, change or print.
    m_pOk->setEnabled(false);
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(false);

    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::UploadNextLine, [this](win::WPARAM, win::LPARAM) {
        m_Upload.NextLine();
        return 0;
    });
    // One handler serves two timers: the upload's answer timer and the one m_HostWait uses for a
    // single request. OnTimer is asked about each id and returns true when the no-reply text is
    // due.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kAnswerTimer) m_Upload.AnswerOverdue();
        if (m_HostWait.OnTimer(id)) SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        return 0;
    });
}

// By now the derived part is destroyed, and its request object with it, but the child widgets
// still exist, as Qt deletes them later in the base destructor. The upload is stopped while they
// do. The slot is given back only if one was obtained.
CValueLimitPage::~CValueLimitPage() {
    m_Upload.Stop();
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(m_Layout.kind, m_nSlot);
        gApp.m_WindowKinds.SetFree(m_Layout.kind, m_nSlot, true);
    }
}

// With one market open that one is chosen, with both the application's current market. With
// neither, the first test decides and the page takes currency derivatives.
void CValueLimitPage::OnInitDialog() {
    const bool cd = CDOpen();
    const bool cm = CMOpen();
    m_pCD->setEnabled(cd);
    m_pCM->setEnabled(cm);
    const int market = !cm ? kMarketCD : !cd ? kMarketCM : gApp.m_nCurrentMarket;
    // Registers once, and only with a window handle. This comes before the market is chosen,
    // because that step may already send the first request.
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(m_Layout.kind, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(m_Layout.kind, m_nSlot, false);
    }
    (market == kMarketCM ? m_pCM : m_pCD)->setChecked(true);
    // setChecked does not emit clicked, so the chosen market's slot has to be called by hand.
    if (market == kMarketCM)
        OnChooseCM();
    else
        OnChooseCD();
}

// The request object must exist and m_nMarket must be set before MarketReset, since RequestList
// uses both.
void CValueLimitPage::OnChooseCD() {
    ClearShown();
    m_pList->clear();
    EnableUploadControls(true);
    MakeRequest();
    m_nMarket = kMarketCD;
    for (QWidget* w : {static_cast<QWidget*>(m_pFutures), static_cast<QWidget*>(m_pOptions)})
        w->show();
    MarketReset();
    // While an upload runs the field goes on naming its file.
    if (!m_Upload.IsRunning()) m_pFile->clear();
}

// Dropping the request makes HasRequest false, so OnOk and OnModify do nothing and OnHostMessage
// passes no replies to OnReply.
void CValueLimitPage::OnChooseCM() {
    ClearShown();
    m_pList->clear();
    DropRequest();
    m_nMarket = kMarketCM;
    // Options rows are not shown for the capital market.
    m_pOptions->hide();
    MarketReset();
}

void CValueLimitPage::MarketReset() {
    EnableUploadControls(false);
    if (m_nMarket == kMarketCM) {
        // No requests of the capital market exist: every control stays disabled.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != m_pStatus && !qobject_cast<QGroupBox*>(w) && !qobject_cast<QLabel*>(w))
                w->setEnabled(false);
        SetStatus(QString::fromLatin1(kNotForCM));
        return;
    }
    RequestList();
}

// The upload controls are shut until the answer is in; the derived OnReply opens them again. The
// id is read from the text of the list entry.
void CValueLimitPage::OnOk() {
    // No id chosen (an empty list): nobody to ask about.
    if (!HasRequest() || m_pList->currentIndex() < 0) return;
    EnableUploadControls(false);
    SendView(m_pList->currentText().trimmed().toInt());
}

// The figures shown belong to the id chosen before, so they are cleared, and Modify and Print stay
// off until a record for the new id arrives. ClearShown unticks the Unlimited boxes first, which
// is why all new limit fields can be enabled together.
void CValueLimitPage::OnListChanged() {
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(false);
    ClearShown();
    EnableNewLimits(IsManager());
}

// A typed limit and Unlimited exclude each other: ticking the box empties and locks the field,
// unticking opens it for typing.
void CValueLimitPage::OnUnlimited(int row) {
    Row& r = m_Rows[size_t(row)];
    if (r.unlimited->isChecked()) {
        r.newLimit->clear();
        r.newLimit->setEnabled(false);
    } else {
        r.newLimit->setEnabled(true);
        r.newLimit->setFocus();
    }
}

void CValueLimitPage::OnNewLimitEdited(int row) {
    QLineEdit* edit = m_Rows[size_t(row)].newLimit;
    QString text = edit->text();
    int caret = edit->cursorPosition();
    gHandler.ValidateNumericEdit(text, caret, 9, 2);
    // The text is written back only if validation changed it. setText moves the cursor to the end,
    // so the caret is restored after it.
    if (text != edit->text()) {
        edit->setText(text);
        edit->setCursorPosition(caret);
    }
}

// Coming back to the page turns Modify off, so a record has to be viewed again before it can be
// changed.
bool CValueLimitPage::OnSetActive() {
    m_pModify->setEnabled(false);
    return CPropertyPage::OnSetActive();
}

void CValueLimitPage::OnModify() {
    if (!HasRequest()) return;
    Modify();
}

// Looks the field up by its id name among all child widgets; an id without a field gives an empty
// string. Printing therefore takes what the screen shows, not what the request holds.
QString CValueLimitPage::CellText(int id) const {
    if (auto* edit = findChild<QLineEdit*>(win::DialogItemName(id))) return edit->text();
    return {};
}

QStringList CValueLimitPage::PrintBody() const {
    const QString dashes(m_Layout.dashes, QLatin1Char('-'));
    const QString blank44(44, QLatin1Char(' '));
    // The blanks bring the set limit to column 44 for either label: 20 + 9 + 15 for Buy Limit, 20
    // + 10 + 14 for Sell Limit. Padding the amount to 19 starts the used limit at column 63, under
    // its heading (44 + 9 + 10).
    auto limitLine = [&](const char* label, int blanks, int row) {
        return QString(20, QLatin1Char(' ')) + QLatin1String(label) +
               QString(blanks, QLatin1Char(' ')) + ValuePageFill(CellText(kSetIds[row]), 19) +
               CellText(kUsedIds[row]);
    };
    return {QString(),
            dashes,
            PrintIdentityLine(),
            dashes,
            QString(),
            blank44 + QStringLiteral("Set Limit") + QString(10, QLatin1Char(' ')) +
                QStringLiteral("Used Limit"),
            blank44 + QStringLiteral("(Rs. Lakhs)") + QString(8, QLatin1Char(' ')) +
                QStringLiteral("(Rs. Lakhs)"),
            QString(),
            QString(15, QLatin1Char(' ')) + QStringLiteral("FUTURES"),
            QString(),
            limitLine("Buy Limit", 15, 0),
            limitLine("Sell Limit", 14, 1),
            QString(),
            QString(15, QLatin1Char(' ')) + QStringLiteral("OPTIONS"),
            QString(),
            limitLine("Buy Limit", 15, 2),
            limitLine("Sell Limit", 14, 3),
            QString(),
            QString(),
            dashes};
}

void CValueLimitPage::OnPrint() {
    // Print only follows when the view could be filled.
    if (!ListReport::FillPrintView(QString::fromLatin1(m_Layout.printTitle),
                                   QStringLiteral("End of Report"), PrintBody()))
        return;
    ListReport::SendPrintCommand(false);
}

// --- the host ---

win::LRESULT CValueLimitPage::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam carries the block; wParam carries the market in its low byte and the message length
    // in its high word.
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    // Every request of the page goes to the currency-derivatives host: the capital market's
    // messages (its user list that another window asked for) are not the page's.
    const bool fromCD = int(wParam & 0xff) == kMarketCD;
    if (fromCD && gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        // A 208-byte user record arrives with 0x00D0 in the high word.
        const QByteArrayView message(reinterpret_cast<const char*>(data),
                                     qsizetype(win::HIWORD(static_cast<std::uint32_t>(wParam))));
        // The upload is asked first, and also after it has ended while answers to its rows are
        // still owed. Otherwise a late answer to an uploaded row would be shown as the reply to
        // the user's own request.
        const bool upload =
            (m_Upload.IsRunning() || m_Upload.OwesAnswers()) && m_Upload.Reply(message);
        if (!upload && HasRequest()) OnReply(message);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// --- shared parts ---

bool CValueLimitPage::TakeListAnswer() {
    if (m_nListsAwaited == 0) return false;
    --m_nListsAwaited;
    return true;
}

// The order matters: SetStatus drops the current wait, so the text must be set before the new wait
// starts.
void CValueLimitPage::AwaitHost(std::int16_t replyCode) {
    SetStatus(StringTable::LoadString(IDS_LMT_SENDING));
    m_HostWait.Sent(GetSafeHwnd(), replyCode);
}

QString CValueLimitPage::StatusText() const {
    return m_pStatus->text();
}

// Setting a status also ends the wait for the host, so a late timer cannot replace the text. It
// may move the focus to OK; a caller that wants it in a field must set it afterwards, as
// NewSetLimit does.
void CValueLimitPage::SetStatus(const QString& text) {
    m_HostWait.Drop();
    m_pStatus->setText(text);
    if (m_pOk->isEnabled()) m_pOk->setFocus();
}

void CValueLimitPage::Enable(int id, bool enable) {
    win::EnableWindow(win::GetDlgItem(this, id), enable);
}

void CValueLimitPage::EnableUploadControls(bool enable) {
    for (QWidget* w : {static_cast<QWidget*>(m_pFile), static_cast<QWidget*>(m_pBrowse),
                       static_cast<QWidget*>(m_pUploadButton)})
        w->setEnabled(enable);
}

// Touches the four entry fields only; the Unlimited boxes keep their state.
void CValueLimitPage::EnableNewLimits(bool enable) {
    for (Row& r : m_Rows)
        r.newLimit->setEnabled(enable);
}

// Clears the screen only. The amounts in the request object are untouched.
void CValueLimitPage::ClearShown() {
    for (QLineEdit* e : m_Identity)
        e->clear();
    for (Row& r : m_Rows) {
        for (QLineEdit* e : {r.newLimit, r.set, r.used, r.branchSet, r.branchUsed})
            if (e) e->clear();
        r.unlimited->setChecked(false);
    }
}

void CValueLimitPage::AddListIds(const std::vector<int32_t>& ids) {
    const bool search = m_pList->count() > 0;
    // Without the blocker, the first id added to an empty list would become current and run
    // OnListChanged in the middle of filling.
    const QSignalBlocker quiet(m_pList);
    for (int32_t id : ids) {
        const QString text = QString::number(id);
        if (search && m_pList->findText(text, Qt::MatchStartsWith) >= 0) continue;
        m_pList->addItem(text);
    }
}

void CValueLimitPage::SetIdentity(int index, const QString& text) {
    m_Identity[size_t(index)]->setText(text);
}

// The entry field starts empty, which NewSetLimit reads as no change. A set limit of -1 ticks
// Unlimited and locks the field, the same state a click on the box produces. Pages without branch
// columns have null branch fields, and those two amounts are then ignored.
void CValueLimitPage::ShowRow(int row, double set, double used, double branchSet,
                              double branchUsed) {
    Row& r = m_Rows[size_t(row)];
    r.set->setText(FormatLimitAmount(set, true));
    r.used->setText(FormatLimitAmount(used, false));
    if (r.branchSet) r.branchSet->setText(FormatLimitAmount(branchSet, true));
    if (r.branchUsed) r.branchUsed->setText(FormatLimitAmount(branchUsed, false));
    r.newLimit->clear();
    const bool unlimited = set == kUnlimitedAmount;
    r.unlimited->setChecked(unlimited);
    r.newLimit->setEnabled(!unlimited);
}

// Works out the set limit a row asks for. The ticked box wins over any text and gives -1; an empty
// field returns the current amount; a figure in lakhs is turned into wire units, so 2.5 becomes
// 2.5e12. False means unreadable text, with the status and focus already set for the user to
// correct it.
bool CValueLimitPage::NewSetLimit(int row, double current, double& value) {
    const Row& r = m_Rows[size_t(row)];
    value = current;
    if (r.unlimited->isChecked()) {
        value = kUnlimitedAmount;
        return true;
    }
    const QString text = r.newLimit->text().trimmed();
    // For an empty field the conversion is skipped, and value still holds the current amount from
    // above.
    if (text.isEmpty() || LimitLakhsToUnits(text.toLatin1(), kLakhDecimals, value)) return true;
    SetStatus(QString::fromLatin1(kInvalidNewLimit));
    r.newLimit->setFocus();
    return false;
}

// --- the upload ---

void CValueLimitPage::OnBrowse() {
    const QString path = s_fnChooseUploadFile ? s_fnChooseUploadFile(this) : QString();
    if (!path.isEmpty()) m_pFile->setText(path);
}

// The same button starts and stops: during an upload it reads Stop and a press ends the run.
void CValueLimitPage::OnUploadButton() {
    if (m_Upload.IsRunning()) {
        m_Upload.Stop();
        return;
    }
    // The field names a file of this machine, chosen or typed.
    const QString path = zfs::UserPath(m_pFile->text().trimmed());
    if (path.isEmpty()) {
        SetStatus(gHandler.GetBulkUploadStatusText(CLimitUpload::kNoFileName));
        return;
    }
    // If the start fails, no control has been changed and there is nothing to put back.
    if (!m_Upload.Start(path)) return;
    // Each state is recorded before its control is disabled. A button that was already off, such
    // as Modify with no record shown, thus stays off after the upload. Ids that match no widget
    // are skipped.
    m_SavedEnabled.clear();
    for (int id : m_Layout.uploadSaved)
        if (auto* w = qobject_cast<QWidget*>(win::GetDlgItem(this, id))) {
            m_SavedEnabled[id] = w->isEnabled();
            w->setEnabled(false);
        }
    m_pFile->setEnabled(false);
    m_pBrowse->setEnabled(false);
    m_pUploadButton->setText(QStringLiteral("Stop"));
}

// Posting instead of calling lets the event loop run between lines, so the window keeps working
// and a press of Stop is noticed during a long file.
void CValueLimitPage::PostNextLine() {
    win::PostMessage(GetSafeHwnd(), Msg::UploadNextLine, 0, 0);
}

// When it fires, the timer handler set up in the constructor calls AnswerOverdue. Without a handle
// no timer is set.
void CValueLimitPage::StartAnswerTimer() {
    if (GetSafeHwnd()) win::SetTimer(GetSafeHwnd(), kAnswerTimer, CLimitUpload::kAnswerTimeoutMs);
}

void CValueLimitPage::StopAnswerTimer() {
    if (GetSafeHwnd()) win::KillTimer(GetSafeHwnd(), kAnswerTimer);
}

// Undoes what OnUploadButton did: saved states go back as they were, while the file field and the
// browse button are simply enabled. Emptying the map means a second call restores no outdated
// states.
void CValueLimitPage::UploadEnded() {
    for (const auto& [id, enabled] : m_SavedEnabled)
        Enable(id, enabled);
    m_SavedEnabled.clear();
    m_pFile->setEnabled(true);
    m_pBrowse->setEnabled(true);
    m_pUploadButton->setText(QStringLiteral("Upload"));
}
