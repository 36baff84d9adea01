/*
 * Builds the Qt widgets of the net position page, ties them to a CNetPosEngineFO and puts the page
 * into a property sheet with Refresh, Print, Save and Exit. The engine knows no widgets: it works
 * on a page model and reaches dialogs, printer and host through callbacks set in the page's
 * constructor. Collect copies the widgets into that model and Render copies the model back, with
 * m_bRendering keeping the two apart. User actions and host replies reach the engine as steps
 * handed to the page's Run. The sheet has a page only under certain logon states, so its handlers
 * check for one first.
 */
#include "positions/NetPosSheet.h"

#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Win.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/CommandIds.h"
#include "shell/SelectedContractSource.h"
#include "shell/UserTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace NetPosCtl;

constexpr char kFileFilter[] =
    "Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)";
constexpr int kListMinWidth = 900;

// A heading line in the list's characters: each text right-aligned to end at its column, or
// (a negative column) starting at it.
struct NetPosSheetPlace {
    int column;
    const char* text;
};
// Places must come from left to right, since the line only grows. {29, "Buy/Sell"} starts at 29 +
// 1 - 8 = 22 and ends at 29; {-56, ...} starts at 56. The -0 is plain 0 and takes the first rule:
// "Contract Descriptor" gets start -18, which pads nothing, so the text opens the line. A text
// whose start lies inside the line so far is appended without a gap.
QString Columns(std::initializer_list<NetPosSheetPlace> places) {
    QString line;
    for (const NetPosSheetPlace& p : places) {
        const QString text = QLatin1String(p.text);
        const int start = p.column < 0 ? -p.column : p.column + 1 - int(text.size());
        line = line.leftJustified(start, QLatin1Char(' ')) + text;
    }
    return line;
}
// The day's four-line groups: quantities end at column 29, values at 44, the average price
// starts at 56, the net quantity ends at 74 and the net value at 86. The three-line groups'
// net quantity ends at 73 and their net value at 85.
QString DayHeading() {
    // The columns follow the widths in AddDayLines and must change with them: 21 blanks and 9
    // digits end at 29, 6 blanks and 9 digits more end at 44, and 11 further blanks put the price
    // at 56.
    return Columns({{-0, "Contract Descriptor"},
                    {29, "Buy/Sell"},
                    {44, "Value"},
                    {-56, "Avg. Price"},
                    {74, "Net"},
                    {86, "Net Value"}}) +
           QLatin1Char('\n') +
           Columns({{29, "Qty."},
                    {44, "(in lacs)"},
                    {-56, "Buy/Sell"},
                    {74, "Position"},
                    {86, "(in lacs)"}});
}
QString NetHeading(const char* kind) {
    // Matches AddCumulativeLines: 65 blanks and 9 characters end at 73, then 3 blanks and 9
    // characters end at 85.
    return Columns({{-0, "Contract Descriptor"}, {73, kind}, {85, "Net Value"}}) +
           QLatin1Char('\n') + Columns({{73, "Position"}, {85, "(in lacs)"}});
}

// The list's items start this far in from its left edge.
int list_margin(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QLatin1Char(' ')) / 2;
}

} // namespace

// --- the page ---

CNetPosPageFO::CNetPosPageFO() : CPropertyPage(kTemplateId, QStringLiteral("CD")) {
    NetPosHost host;
    // Yields false when the CD market has no interactive window or the message could not be
    // posted, so the engine can tell that no request went out.
    host.post = [](const QByteArray& request) {
        const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
        return link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                                int(request.size())) != 0;
    };
    // Qt keeps override cursors on a stack. Ending the wait pops it until it is empty, so one call
    // undoes several nested waits, along with overrides set elsewhere.
    host.waitCursor = [](bool wait) {
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    // Qt's file dialogs return an empty string when the user cancels, and that is what the engine
    // gets from this callback and the next.
    host.saveFileName = [this](const QString& folder) {
        return QFileDialog::getSaveFileName(this, QString(), zfs::NativePath(zfs::UserPath(folder)),
                                            QLatin1String(kFileFilter));
    };
    host.openFileName = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), zfs::NativePath(zfs::UserPath(folder)),
                                            QLatin1String(kFileFilter));
    };
    // A missing print view counts as busy, so the engine sees one answer for both cases in which
    // it cannot print.
    host.printing = [] {
        const CPrintView* view = CPrintView::GetPrintView();
        return !view || view->IsPrinting();
    };
    host.print = [](const QStringList& lines) {
        CPrintView* view = CPrintView::GetPrintView();
        // The title and the footer are taken from the two ends, so fewer than two lines cannot be
        // printed. This also covers the empty list PrintLines returns when a criterion is missing.
        if (!view || view->IsPrinting() || lines.size() < 2) return;
        // The view's list: the title, the footer and an empty column header, then the body.
        QStringList& list = view->Lines();
        list.clear();
        // For five lines, mid(1, 3) is the body: the first and the last are left out because they
        // already stand in front as title and footer.
        list << lines.front() << lines.back() << QString() << lines.mid(1, lines.size() - 2);
        win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrint, 0);
    };
    // A descriptor that starts with a zero byte means no contract is selected.
    host.selectedContract = [](ContractDescriptor& out) {
        GetCurrentSelectedContract(out);
        return out.bytes[0] != '\0';
    };
    host.sheetButtonsEnabled = [this](bool enabled) {
        // The state is stored as well as applied, because the engine may set it before the sheet
        // has its buttons; the sheet's OnInitDialog reads it later. The buttons are found by
        // object name, which is why Print is given one there.
        m_bSheetButtons = enabled;
        if (CPropertySheet* sheet = GetSheet())
            for (int id : {kRefresh, kExit, kSave, kPrint})
                if (QPushButton* b = sheet->findChild<QPushButton*>(win::DialogItemName(id)))
                    b->setEnabled(enabled);
    };
    host.close = [this] {
        if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(1);
    };
    // The engine comes before Build because the signal handlers connected there go through it.
    m_pEngine = std::make_unique<CNetPosEngineFO>(host);
    Build();
}

CNetPosPageFO::~CNetPosPageFO() = default;

// An id that Build did not register gives null. Callers that cast the result without a check rely
// on Build having created that control.
QWidget* CNetPosPageFO::Control(int id) const {
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : it->second;
}

void CNetPosPageFO::Build() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A label with id 0 is left out of m_Controls, so Render never hides or disables it. One with
    // an id follows the model's enabled and visible flags.
    auto label = [&](int id, const char* text) {
        auto* l = win::NamedItem(new QLabel(QLatin1String(text), this), id);
        if (id) m_Controls[id] = l;
        return l;
    };
    // Short fields get a fixed width of two characters more than their limit, while the upload
    // path, with a limit of 260, is left to stretch. Leaving a field or pressing Enter brings its
    // text into the model at once.
    auto edit = [&](int id, int limit) {
        auto* e = win::NamedItem(new QLineEdit(this), id);
        e->setMaxLength(limit);
        if (limit <= 12)
            e->setFixedWidth(
                e->fontMetrics().horizontalAdvance(QString(limit + 2, QLatin1Char('W'))));
        m_Controls[id] = e;
        connect(e, &QLineEdit::editingFinished, this, [this] { Collect(); });
        return e;
    };
    auto combo = [&](int id, bool editable) {
        auto* c = win::NamedItem(new QComboBox(this), id);
        c->setEditable(editable);
        m_Controls[id] = c;
        return c;
    };

    auto* grid = new QGridLayout(this);
    // First row: the class, the account or participant, and the trading member, branch and
    // dealer.
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(label(0, "Net Position for "));
    QComboBox* forBox = combo(kNetPosFor, false);
    criteria->addWidget(forBox);
    criteria->addWidget(label(kAccountLabel, "Client Acc. no. "));
    QComboBox* account = combo(kAccount, true);
    account->lineEdit()->setMaxLength(10);
    criteria->addWidget(account);
    criteria->addWidget(label(kParticipantLabel, "Participant Id"));
    criteria->addWidget(edit(kParticipant, 12));
    criteria->addStretch();
    criteria->addWidget(label(kTradingMemberLabel, "TM"));
    criteria->addWidget(edit(kTradingMember, 5));
    criteria->addWidget(label(kBranchLabel, "Branch"));
    criteria->addWidget(edit(kBranch, 3));
    criteria->addWidget(label(kUserLabel, "Dealer"));
    criteria->addWidget(edit(kUser, 5));
    grid->addLayout(criteria, 0, 0);

    // Second row: the kinds of position and the upload file.
    auto* kinds = new QHBoxLayout;
    // The two position kinds have no handler of their own; their state reaches the model when
    // Collect next runs.
    auto* contractNp =
        win::NamedItem(new QCheckBox(QStringLiteral("Contract NP"), this), kContractNp);
    auto* dayNp = win::NamedItem(new QRadioButton(QStringLiteral("Day's NP"), this), kDayNp);
    auto* cumNp = win::NamedItem(new QRadioButton(QStringLiteral("Cumulative NP"), this), kCumNp);
    m_Controls[kContractNp] = contractNp;
    m_Controls[kDayNp] = dayNp;
    m_Controls[kCumNp] = cumNp;
    kinds->addWidget(contractNp);
    kinds->addWidget(dayNp);
    kinds->addWidget(cumNp);
    kinds->addStretch();
    kinds->addWidget(label(0, "File"));
    kinds->addWidget(edit(kUploadFile, 260), 1);
    auto* browse = win::NamedItem(new QPushButton(QStringLiteral("...."), this), kBrowse);
    auto* upload = win::NamedItem(new QPushButton(QStringLiteral("&Upload"), this), kUpload);
    kinds->addWidget(browse);
    kinds->addWidget(upload);
    grid->addLayout(kinds, 1, 0);

    // The filters of the buy and sell columns (both offer "ALL").
    kinds->insertWidget(3, label(0, "Buy Qty."));
    kinds->insertWidget(4, combo(kBuyFilter, false));
    kinds->insertWidget(5, label(0, "Sell Qty."));
    kinds->insertWidget(6, combo(kSellFilter, false));

    // Column headings in the list's characters, so that they stand over their figures: the
    // day's four lines, or the three lines of the host's and the cumulative positions.
    const QFontMetrics metrics(fixed);
    // Headings and totals use the same inset as the list items; without it they would stand half a
    // blank to the left of their figures.
    const int margin = list_margin(metrics);
    auto* heading = win::NamedItem(new QLabel(this), kDayHeading);
    heading->setFont(fixed);
    heading->setContentsMargins(margin, 0, 0, 0);
    m_Controls[kDayHeading] = heading;
    auto* cumHeading = win::NamedItem(new QLabel(this), kCumHeading);
    cumHeading->setFont(fixed);
    cumHeading->setContentsMargins(margin, 0, 0, 0);
    m_Controls[kCumHeading] = cumHeading;
    // Both headings share one grid cell, which works because Render leaves only one of them
    // visible.
    grid->addWidget(heading, 2, 0);
    grid->addWidget(cumHeading, 2, 0);

    auto* list = win::NamedItem(new QListWidget(this), kList);
    list->setFont(fixed);
    list->setMinimumWidth(kListMinWidth);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_Controls[kList] = list;
    grid->addWidget(list, 3, 0);

    // Grand totals under the quantity, value and net value columns.
    auto* totals = new QHBoxLayout;
    // The row is laid out in exact character widths, so the layout must not add spacing of its
    // own.
    totals->setSpacing(0);
    totals->setContentsMargins(margin, 0, 0, 0);
    auto chars = [&](int n) { return metrics.horizontalAdvance(QString(n, QLatin1Char('0'))); };
    QLabel* grand = label(0, "GRAND TOTAL");
    m_pGrandTotal = grand;
    grand->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grand->setFont(fixed);
    grand->setFixedWidth(chars(21));
    totals->addWidget(grand);
    // Widths are in characters of the fixed font. After the 21 of the caption the quantity ends at
    // column 29, the value at 44 (6 + 9 more) and the net value at 86 (33 + 9 more), the columns
    // DayHeading uses.
    const struct {
        int id, before, width;
    } columns[] = {{kTotalQty, 0, 9}, {kTotalValue, 6, 9}, {kTotalNet, 33, 9}};
    for (const auto& c : columns) {
        totals->addSpacing(chars(c.before));
        QLabel* l = label(c.id, "");
        l->setFont(fixed);
        l->setFixedWidth(chars(c.width));
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        totals->addWidget(l);
    }
    totals->addStretch();
    grid->addLayout(totals, 4, 0);
    QLabel* status = label(kStatus, "");
    status->setWordWrap(true);
    grid->addWidget(status, 5, 0);

    // The activated signal comes from a choice by the user, also when the same entry is chosen
    // again, and not from setCurrentIndex in Render.
    connect(forBox, &QComboBox::activated, this, [this] {
        if (!m_bRendering) Run([](CNetPosEngineFO& e) { e.OnNetPosForChange(); });
    });
    connect(static_cast<QComboBox*>(Control(kBuyFilter)), &QComboBox::activated, this, [this] {
        if (!m_bRendering) Run([](CNetPosEngineFO& e) { e.OnBuyFilterChange(); });
    });
    connect(static_cast<QComboBox*>(Control(kSellFilter)), &QComboBox::activated, this, [this] {
        if (!m_bRendering) Run([](CNetPosEngineFO& e) { e.OnSellFilterChange(); });
    });
    connect(contractNp, &QCheckBox::clicked, this, [this] {
        if (!m_bRendering) Run([](CNetPosEngineFO& e) { e.OnContractNetPos(); });
    });
    connect(browse, &QPushButton::clicked, this,
            [this] { Run([](CNetPosEngineFO& e) { e.BrowseUploadFile(); }); });
    connect(upload, &QPushButton::clicked, this,
            [this] { Run([](CNetPosEngineFO& e) { e.UploadFile(); }); });
}

void CNetPosPageFO::OnInitDialog() {
    // The list opens with the "ACCOUNT" entry even if the local database is absent or the read
    // returns 7, so the box has at least one item.
    QStringList accounts{QStringLiteral("ACCOUNT")};
    std::vector<ClientRecord> clients;
    if (gLocalDB && gLocalDB->ReadAllClientInfo(clients) != 7)
        for (const ClientRecord& c : clients)
            accounts << QString::fromLatin1(TrimmedFieldText(c.accountNumber));
    // Items go straight into the model, before InitPage runs. Collect never touches items, so they
    // last until the engine changes them.
    m_pEngine->Page()[kAccount].items = accounts;
    Run([](CNetPosEngineFO& e) { e.InitPage(); });
}

// The controls' state the user may have changed goes to the engine's model.
void CNetPosPageFO::Collect() {
    // Changing widgets in Render can fire signals that lead here; copying then would overwrite the
    // model with a half-updated page.
    if (m_bRendering) return;
    CNetPosPageModel& page = m_pEngine->Page();
    // Only edits, combo boxes and buttons carry user input. Labels and the list are output and are
    // passed over, though page[id] is still looked up for them.
    for (const auto& [id, widget] : m_Controls) {
        PageControl& c = page[id];
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            c.text = e->text();
        } else if (auto* b = qobject_cast<QComboBox*>(widget)) {
            c.selection = b->currentIndex();
            c.text = b->isEditable() ? b->currentText() : b->currentText();
        } else if (auto* r = qobject_cast<QAbstractButton*>(widget)) {
            c.checked = r->isChecked();
        }
    }
}

// The engine's model is shown.
void CNetPosPageFO::Render() {
    // While this is set, Collect and the guarded handlers do nothing. It has to stay set until the
    // last widget is changed, the focus included.
    m_bRendering = true;
    CNetPosPageModel& page = m_pEngine->Page();
    for (const auto& [id, widget] : m_Controls) {
        // The list has no text or flags to copy in this loop; it is filled from page.lines below.
        if (id == kList) continue;
        PageControl& c = page[id];
        widget->setEnabled(c.enabled);
        widget->setVisible(c.visible);
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            // Setting a line edit's text moves the cursor to the end and drops the undo history,
            // so an unchanged text is left alone.
            if (e->text() != c.text) e->setText(c.text);
        } else if (auto* b = qobject_cast<QComboBox*>(widget)) {
            QStringList items;
            for (int i = 0; i < b->count(); ++i)
                items << b->itemText(i);
            // The items are replaced only if they differ, which spares the box a needless reset.
            // The index is set afterwards because clear() loses it.
            if (items != c.items) {
                b->clear();
                b->addItems(c.items);
            }
            b->setCurrentIndex(c.selection);
            // With no entry selected, the text typed by the user is put back, after
            // setCurrentIndex, which may have emptied the field.
            if (b->isEditable() && c.selection < 0) b->setEditText(c.text);
        } else if (auto* r = qobject_cast<QAbstractButton*>(widget)) {
            r->setChecked(c.checked);
        } else if (auto* l = qobject_cast<QLabel*>(widget)) {
            // Only these labels show text from the model; the others keep what Build or the
            // heading code below gives them.
            if (id == kStatus || id == kTotalQty || id == kTotalValue || id == kTotalNet)
                l->setText(c.text);
        }
    }
    // One heading at a time: the day's columns, or the net columns of the three-line lists.
    const bool threeLines = m_pEngine->ThreeLines();
    const bool cumulative = threeLines && page[kCumHeading].visible;
    Control(kDayHeading)->setVisible(!cumulative);
    Control(kCumHeading)->setVisible(cumulative);
    static_cast<QLabel*>(Control(kDayHeading))
        ->setText(threeLines ? NetHeading("Net") : DayHeading());
    static_cast<QLabel*>(Control(kCumHeading))->setText(NetHeading("Cumulative Net"));
    // No grand total where the totals are not shown (the three-line lists).
    m_pGrandTotal->setVisible(page[kTotalNet].visible);
    auto* list = static_cast<QListWidget*>(Control(kList));
    list->clear();
    list->addItems(page.lines);
    // Moving the focus makes the field that loses it emit editingFinished, which calls Collect;
    // m_bRendering is still set, so that call returns at once.
    if (QWidget* focus = Control(page.focus)) focus->setFocus();
    m_bRendering = false;
}

// --- the sheet ---

CNetPosSheet::CNetPosSheet(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage) {
    setObjectName(QStringLiteral("CNetPosSheet"));
    // The page is added only with the CD market logged on (1) and the CM session at 0 or 1.
    // Otherwise the sheet has no page and its handlers find m_pPage unset.
    const int cm = gApp.m_Sessions[kMarketCM].m_bLoggedOn;
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1 && (cm == 0 || cm == 1)) {
        m_pPage = new CNetPosPageFO;
        AddPage(m_pPage);
    }
    // Registered with or without a page, because OnHostMessage also has to free the block that
    // comes with the message.
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
}

// The sheet's OK, Cancel and Apply buttons are reused as Refresh, Exit and Save. Their old
// connections to the sheet are cut first, since they would otherwise run beside the new handlers.
void CNetPosSheet::OnInitDialog() {
    QPushButton* refresh = Button(kIdOk);
    QPushButton* exit = Button(kIdCancel);
    QPushButton* save = Button(kIdApply);
    for (QPushButton* b : {refresh, exit, save})
        disconnect(b, &QPushButton::clicked, this, nullptr);
    refresh->setText(QStringLiteral("&Refresh"));
    save->setText(QStringLiteral("&Save"));
    exit->setText(QStringLiteral("E&xit"));
    save->setEnabled(true);
    auto* print = new QPushButton(QStringLiteral("&Print"), refresh->parentWidget());
    // The name lets the page's sheetButtonsEnabled callback find this button by its id.
    print->setObjectName(win::DialogItemName(NetPosCtl::kPrint));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
    // trigger a printout.
    print->setAutoDefault(false);
    // Refresh, Print, Save, Exit from left to right.
    if (auto* box = refresh->parentWidget()->layout()) {
        // The three existing buttons already have places in the layout; taking them out and adding
        // all four again gives the wanted order.
        for (QPushButton* b : {refresh, print, save, exit})
            box->removeWidget(b);
        for (QPushButton* b : {refresh, print, save, exit})
            box->addWidget(b);
    }
    setTabOrder(refresh, print);
    setTabOrder(print, save);
    setTabOrder(save, exit);
    connect(refresh, &QPushButton::clicked, this,
            [this] { OnButton(&CNetPosEngineFO::OnRefresh); });
    connect(print, &QPushButton::clicked, this, [this] { OnButton(&CNetPosEngineFO::OnPrint); });
    connect(save, &QPushButton::clicked, this, [this] { OnButton(&CNetPosEngineFO::OnSave); });
    connect(exit, &QPushButton::clicked, this, [this] { OnButton(&CNetPosEngineFO::OnExit); });
    // The engine may have disabled the buttons before they existed here, so the state the page
    // remembered is applied now. Without a page they are enabled.
    const bool enabled = !m_pPage || m_pPage->SheetButtonsEnabled();
    for (QPushButton* b : {refresh, print, save, exit})
        b->setEnabled(enabled);
    for (QPushButton* b : {refresh, print, save, exit})
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); "
                                        "padding: 3px 12px; }"));
}

void CNetPosSheet::OnButton(void (CNetPosEngineFO::*step)()) {
    // The buttons act only while CD is the current market; a click under another market is
    // dropped.
    if (!m_pPage || gApp.m_nCurrentMarket != kMarketCD) return;
    m_pPage->Run([step](CNetPosEngineFO& e) { (e.*step)(); });
}

void CNetPosSheet::reject() {
    // Closing the window is Exit.
    if (m_pPage && !IsEnded()) {
        // OnExit may end the sheet itself through the close callback. In that case the base class
        // must not close it a second time; if the sheet is still open, the normal reject goes on.
        m_pPage->Run([](CNetPosEngineFO& e) { e.OnExit(); });
        if (IsEnded()) return;
    }
    CPropertySheet::reject();
}

win::LRESULT CNetPosSheet::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam hands over a pool block that this method has to give back, and wParam packs the
    // market in its low byte and the length in bytes in its high word: 0x0078 there means 120
    // bytes.
    const auto block = static_cast<intptr_t>(lParam);
    // Frees the block on whichever return is taken, so it stands before the first one. It runs
    // last, after the engine has dealt with the reply.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    if ((wParam & 0xFF) != kMarketCD || !m_pPage) return 1;
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 1;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    // This constructor copies the bytes, so the engine works on its own buffer and not on the pool
    // block.
    const QByteArray message(reinterpret_cast<const char*>(data), length);
    m_pPage->Run([&](CNetPosEngineFO& e) { e.OnHostReply(message); });
    return 1;
}

void InstallNetPositionSheet() {
    // Registers how the net position dialog is made; until this has run, the command has no maker
    // from here.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::NetPosition,
                             [](QWidget* owner, const QString& caption, int page) -> QDialog* {
                                 auto* sheet = new win::Final<CNetPosSheet>(caption, owner, page);
                                 // Both calls are made on the finished object, not in a
                                 // constructor, so a virtual call they make reaches the overrides
                                 // of CNetPosSheet.
                                 sheet->CreateHandle();
                                 sheet->Prepare();
                                 return sheet;
                             });
}
