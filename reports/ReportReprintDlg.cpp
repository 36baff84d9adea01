/*
 * Shows the reports of one market in a list, lets the user change a report's copies and prints a
 * stored report again. FillList loads the market's request list and turns its positions into rows;
 * choosing a row goes through SelectRow, which records it in m_nSelected and opens the controls
 * that OnChange and OnReprint act on. Reprinting finds the report's compressed file, expands it to
 * a temporary spool file, and sends the text through the shared print view. Changed copies stay in
 * the request object until Save, which runs on a market switch and on leaving the dialog.
 */
#include "reports/ReportReprintDlg.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "reports/ReportGenerator.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/CommandIds.h"
#include "shell/DialogParts.h"
#include "shell/TraderApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One list column, with its starting width in pixels; FillList may widen the first one.
struct ReportReprintColumn {
    const char* heading;
    int width;
};
constexpr ReportReprintColumn kReportReprintColumns[] = {
    {"Report Title", 140},
    {"Copies", 45},
    {"Last Generated Date", 115},
    {"Last Generated Time", 115},
};
// Must match the place of "Copies" in the table above: the row's text in this column is what
// SelectRow, OnChange and OnReprint read or write.
constexpr int kReportReprintCopiesColumn = 1;
// Far above any report of a day.
constexpr qint64 kReportReprintMaxSpool = qint64(64) << 20;

// The rows of each market: its request-list positions, -1 past its last row. The currency
// derivatives' downloaded reports follow its broadcast ones.
constexpr int kReportReprintPositions[2][CReportReprintDlg::kRows] = {
    {kRptMarketStatistics, kRptMarketIndices, -1, -1, -1, -1, -1},
    {kRptMarketStatistics, kRptSpreadMarketStatistics, kRptOpenOrders, kRptOrderLog,
     kRptTradesDoneToday, kRptSpreadOrderLog, kRptSpreadTradesToday},
};

// Starts with a space because it is appended to the report's title, as are the two other texts
// that begin this way.
constexpr char kReportReprintSelected[] = " report has been selected";
constexpr char kReportReprintNoneSelected[] = "No report has been selected";
constexpr char kReportReprintCopiesRange[] = "Number of copies should be between 0 and 9 only";
constexpr char kReportReprintNoCopies[] =
    "Printing not done as number Of copies for the selected report is 0 ";
constexpr char kReportReprintForPrinting[] = " report has been selected for Printing";
constexpr char kReportReprintNotFound[] = "File for Printing Not Found";
constexpr char kReportReprintSpooled[] = " report has been spooled for Printing";
constexpr char kReportReprintNotLoggedIn[] =
    "Status not available as you are not logged in to the other market";

// The range is tested first because the market may come from a name lookup; only then is it a
// valid index into the sessions.
bool ReportReprintLoggedOn(int market) {
    return market >= 0 && market < kNumMarkets && gApp.m_Sessions[market].m_bLoggedOn != 0;
}

// The up-down arrows of the copies edit: 0 to 9 in the edit they step.
class CReportReprintSpin : public QWidget {
public:
    // The edit is only pointed to, not owned, so it has to outlive the arrows; here both are
    // children of the same dialog. The arrows take no focus, so a click leaves the keyboard where
    // it was.
    CReportReprintSpin(QLineEdit* buddy, QWidget* parent) : QWidget(parent), m_pBuddy(buddy) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* arrow = new QToolButton(this);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setFixedSize(16, 11);
            arrow->setAutoRepeat(true);
            arrow->setFocusPolicy(Qt::NoFocus);
            // The direction is captured by value, since the loop variable is gone by the time of a
            // click.
            connect(arrow, &QToolButton::clicked, this, [this, up] { Step(up ? 1 : -1); });
            layout->addWidget(arrow);
        }
    }

private:
    // Text that is not a number counts as 0: from an empty edit, up gives 1 and down gives 0. At
    // the ends the value stays put, so 9 stepped up is still 9.
    void Step(int by) {
        const int value = std::clamp(m_pBuddy->text().toInt() + by, 0, 9);
        m_pBuddy->setText(QString::number(value));
    }
    QLineEdit* m_pBuddy;
};

} // namespace

CReportReprintDlg::CReportReprintDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Report Reprint Selector"));
    DialogParts::UseDialogFont(this);
    // The index is the market number, in the same order as the rows of kReportReprintPositions.
    m_Requests[0] = std::make_unique<CCmReportRequest>();
    m_Requests[1] = std::make_unique<CDerivReportRequest>();

    m_pList = win::NamedItem(new QTreeWidget(this), kIdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnCount(int(std::size(kReportReprintColumns)));
    QStringList headings;
    for (int i = 0; i < int(std::size(kReportReprintColumns)); ++i) {
        headings << QLatin1String(kReportReprintColumns[i].heading);
        m_pList->setColumnWidth(i, kReportReprintColumns[i].width);
    }
    m_pList->setHeaderLabels(headings);
    // A scroll area's mouse events arrive at its viewport, so eventFilter has to watch that and
    // not the list itself.
    m_pList->viewport()->installEventFilter(this);

    m_pMarket = win::NamedItem(new QComboBox(this), kIdMarket);
    m_pCopies = win::NamedItem(new QLineEdit(this), kIdCopies);
    // One character is enough for 0 to 9, but it may still be a letter or missing, which OnChange
    // checks.
    m_pCopies->setMaxLength(1);
    m_pCopies->setFixedWidth(m_pCopies->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + 8);
    m_pSpin = win::NamedItem(new CReportReprintSpin(m_pCopies, this), kIdSpin);
    m_pChange = win::NamedItem(new QPushButton(QStringLiteral("&Change"), this), kIdChange);
    m_pReprint = win::NamedItem(new QPushButton(QStringLiteral("&Reprint"), this), kIdReprint);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("&Exit"), this), kIdExit);
    // Without this, Enter on a focused button would click it instead of reaching keyPressEvent.
    for (QPushButton* button : {m_pChange, m_pReprint, m_pExit})
        button->setAutoDefault(false);
    m_pStatus = win::NamedItem(new QLabel(QStringLiteral(" "), this), kIdStatus);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 6);

    auto* selections = new QGroupBox(QStringLiteral("Selections : "), this);
    auto* selectionLayout = new QGridLayout(selections);
    selectionLayout->addWidget(new QLabel(QStringLiteral("Mkt Selector"), selections), 0, 0);
    selectionLayout->addWidget(m_pMarket, 0, 1, 1, 2);
    selectionLayout->addWidget(new QLabel(QStringLiteral("No Of Copies"), selections), 1, 0);
    auto* copies = new QHBoxLayout;
    copies->setSpacing(0);
    copies->addWidget(m_pCopies);
    copies->addWidget(m_pSpin);
    copies->addStretch();
    selectionLayout->addLayout(copies, 1, 1);

    auto* commands = new QGroupBox(QStringLiteral("Commands : "), this);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->addWidget(m_pChange);
    commandLayout->addWidget(m_pReprint);
    commandLayout->addWidget(m_pExit);

    auto* lower = new QHBoxLayout;
    lower->addWidget(selections, 1);
    lower->addWidget(commands, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("List Of Latest Downloaded Reports"), this));
    layout->addWidget(m_pList);
    layout->addLayout(lower);
    layout->addWidget(m_pStatus);
    // The dialog follows the layout's size hint and the user can't resize it, so the list's sizes
    // set in FillList decide the dialog's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Covers moves by keyboard as well as by mouse. A null current item is skipped, so FillList
    // can drop the current row without a "No report has been selected" status.
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (current) SelectRow(m_pList->indexOfTopLevelItem(current));
            });
    // Needed besides the signal above because a click on the row that is already current changes
    // nothing there. It is how that row is chosen again after its controls were disabled or its
    // selection cleared. A click on a new row runs SelectRow twice with the same result.
    connect(m_pList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { SelectRow(m_pList->indexOfTopLevelItem(item)); });
    connect(m_pChange, &QPushButton::clicked, this, &CReportReprintDlg::OnChange);
    connect(m_pReprint, &QPushButton::clicked, this, &CReportReprintDlg::OnReprint);
    connect(m_pExit, &QPushButton::clicked, this, &CReportReprintDlg::OnExit);

    // Opening: both market names, each logged-on market chosen in turn (the last one stays).
    for (int market = 0; market < kNumMarkets; ++market)
        m_pMarket->addItem(CAppData::GetMarketName(market));
    for (int market = 0; market < kNumMarkets; ++market)
        if (ReportReprintLoggedOn(market)) m_nMarket = std::int16_t(market);
    m_pMarket->setCurrentIndex(m_pMarket->findText(CAppData::GetMarketName(m_nMarket)));
    // Connected only after the opening market is set, so that filling the box doesn't run
    // OnMarketChange.
    connect(m_pMarket, &QComboBox::currentIndexChanged, this, &CReportReprintDlg::OnMarketChange);
    EnableControls(false, false, false);
    FillList();
    m_pList->setFocus();
}

CReportReprintDlg::~CReportReprintDlg() = default;

// Gives -1 for a market or row out of range as well as for the table's padding. Row 2 is
// kRptOpenOrders in market 1 but -1 in market 0. FillList stops at the first -1, so a market's
// positions must stand together at the front.
int CReportReprintDlg::PositionOf(int market, int row) {
    if (market < 0 || market > 1 || row < 0 || row >= kRows) return -1;
    return kReportReprintPositions[market][row];
}

// The full path of a row's report, or empty when the market has no folder or the row no report.
// The name is joined straight to the folder, which must therefore end with its separator. User 123
// gives "TRPT00123." plus the extension, a statistics report "TRPT0000." plus its own.
QString CReportReprintDlg::ReportFileOf(int market, int row) {
    const QString folder = ReportFolder(market);
    const int position = PositionOf(market, row);
    if (folder.isEmpty() || position < 0) return QString();
    // The market indices of the capital market and the downloaded reports are kept under the
    // user's number, the statistics reports under number 0.
    const bool users = position != kRptMarketStatistics && position != kRptSpreadMarketStatistics;
    const DataPaths::Inputs& inputs = DataPaths::GetInputs();
    // The user number is looked up per market, and stays 0 when no lookup was set.
    const int number = users && inputs.userId ? int(inputs.userId(market)) : 0;
    const QString name =
        users ? QString::asprintf("TRPT%05d.", number) : QStringLiteral("TRPT0000.");
    return folder + name + QLatin1String(ReportExtension(position));
}

QString CReportReprintDlg::StatusText() const {
    return m_pStatus->text();
}

void CReportReprintDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// The list, the market box and Exit are left out, so the user can still pick another row or leave
// in each state.
void CReportReprintDlg::EnableControls(bool edit, bool change, bool reprint) {
    m_pCopies->setEnabled(edit);
    m_pSpin->setEnabled(edit);
    m_pChange->setEnabled(change);
    m_pReprint->setEnabled(reprint);
}

// Builds the rows afresh from the saved request list. Row numbers and list indexes are the same
// thing, and PositionOf turns them into request positions, so rows must not be sorted or skipped.
void CReportReprintDlg::FillList() {
    m_pList->clear();
    m_nSelected = -1;
    CReportRequest& request = Request();
    request.Load();
    for (int row = 0; row < kRows && PositionOf(m_nMarket, row) >= 0; ++row) {
        ReportEntryInfo info;
        request.GetEntryInfo(info, PositionOf(m_nMarket, row));
        auto* item = new QTreeWidgetItem(QStringList{info.title, info.copies, info.date, info.time});
        m_pList->addTopLevelItem(item);
    }
    // The whole title in view: the spread report's is wider than the column's usual width.
    int width = kReportReprintColumns[0].width;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        width = std::max(width, m_pList->fontMetrics().horizontalAdvance(
                                    m_pList->topLevelItem(row)->text(0)) + 16);
    m_pList->setColumnWidth(0, width);
    // Starts at 1 because width already holds the title column. With that at 140 the sum is 140 +
    // 45 + 115 + 115 = 415, and the list is at least 423 wide.
    for (int i = 1; i < int(std::size(kReportReprintColumns)); ++i)
        width += kReportReprintColumns[i].width;
    m_pList->setMinimumWidth(width + 8);
    // As high as the longest list of the two markets, without a scroll bar: the dialog keeps its
    // size when the market changes.
    const int row = m_pList->topLevelItemCount() > 0 ? m_pList->sizeHintForRow(0)
                                                     : m_pList->fontMetrics().height() + 4;
    m_pList->setFixedHeight(m_pList->header()->sizeHint().height() + kRows * row +
                            2 * m_pList->frameWidth());
    // Nothing is chosen until the user picks a row.
    m_pList->setCurrentItem(nullptr);
    m_pList->clearSelection();
}

// Any row without an item, such as -1, clears the choice and closes the controls. Otherwise the
// row's copies go into the edit and all controls open.
void CReportReprintDlg::SelectRow(int row) {
    QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
    if (!item) {
        m_nSelected = -1;
        m_pList->clearSelection();
        SetStatus(QLatin1String(kReportReprintNoneSelected));
        EnableControls(false, false, false);
        return;
    }
    m_nSelected = std::int16_t(row);
    // Setting the current item signals back into SelectRow. The nested call finds the item already
    // current and goes no deeper.
    if (m_pList->currentItem() != item) m_pList->setCurrentItem(item);
    item->setSelected(true);
    if (item->text(0).isEmpty()) return;
    SetStatus(item->text(0) + QLatin1String(kReportReprintSelected));
    m_pCopies->setText(item->text(kReportReprintCopiesColumn));
    EnableControls(true, true, true);
}

// Takes the edit's number over into the row and the request. A bad entry leaves the controls open
// for another try; a good one closes the edit, arrows and Change until a row is chosen again,
// while Reprint keeps its state.
void CReportReprintDlg::OnChange() {
    bool number = false;
    const int copies = m_pCopies->text().toInt(&number);
    SetStatus(QStringLiteral(" "));
    QTreeWidgetItem* item = m_pList->topLevelItem(m_nSelected);
    if (!number || copies < 0 || copies > 9) {
        SetStatus(QLatin1String(kReportReprintCopiesRange));
    } else if (item) {
        // The range check above guarantees a single digit, which the character passed to SetCopies
        // relies on: 7 becomes '7'.
        const QString digit = QString::number(copies);
        item->setText(kReportReprintCopiesColumn, digit);
        m_pCopies->setEnabled(false);
        m_pSpin->setEnabled(false);
        m_pChange->setEnabled(false);
        // Kept in the entry the row shows, so that it is saved and read back with it.
        Request().SetCopies(PositionOf(m_nMarket, m_nSelected), char('0' + copies));
    }
    m_pList->setFocus();
}

// Reprint is disabled first and comes back only through SelectRow, so each print needs the row to
// be chosen anew. The early returns leave the edit and Change as they were; the other ways out
// close all the controls.
void CReportReprintDlg::OnReprint() {
    m_pReprint->setEnabled(false);
    QTreeWidgetItem* item = m_pList->topLevelItem(m_nSelected);
    if (!item) return;
    const int copies = item->text(kReportReprintCopiesColumn).toInt();
    const QString title = item->text(0);
    // The copies only decide whether to print: 0, or a row text that is no number, stops here.
    if (copies == 0) {
        SetStatus(QLatin1String(kReportReprintNoCopies));
    } else {
        SetStatus(title + QLatin1String(kReportReprintForPrinting));
        const QString report = ReportFileOf(m_nMarket, m_nSelected);
        // An empty path is treated as a missing one without asking the file system.
        const int found = report.isEmpty() ? zfs::ERROR_PATH_NOT_FOUND : zfs::FindFile(report);
        if (found == zfs::ERROR_FILE_NOT_FOUND || found == zfs::ERROR_PATH_NOT_FOUND) {
            SetStatus(QLatin1String(kReportReprintNotFound));
            return;
        }
        if (found != zfs::ERROR_SUCCESS) return;
        switch (PrintSpool(report, title)) {
        case SpoolOutcome::kNoSpool:
            return;
        case SpoolOutcome::kViewBusy:
            SetStatus(StringTable::LoadString(IDS_CANNOT_START_PRINT_JOB));
            break;
        case SpoolOutcome::kNotPrinted:
            break; // still "selected for Printing"
        case SpoolOutcome::kPrinted:
            SetStatus(title + QLatin1String(kReportReprintSpooled));
            break;
        }
    }
    EnableControls(false, false, false);
    m_pList->setFocus();
}

// Prints a report from a temporary expanded copy. The copy lies in the report's own folder: the
// path is kept up to and including its last backslash, and the file name replaced by kSpoolName.
CReportReprintDlg::SpoolOutcome CReportReprintDlg::PrintSpool(const QString& report,
                                                               const QString& title) {
    const QString spool =
        report.left(report.lastIndexOf(QLatin1Char('\\')) + 1) + QLatin1String(kSpoolName);
    if (CReportGenerator::ExpandCompressedFile(spool, report) < 0) {
        // A failed expansion may have left part of the file behind.
        zfs::DeleteFile(spool);
        return SpoolOutcome::kNoSpool;
    }
    QByteArray text;
    const int read = zfs::ReadWholeFile(spool, kReportReprintMaxSpool, &text);
    // Deleted before the result is looked at, so the copy goes away whether or not it could be
    // read. From here on only the text in memory is used.
    zfs::DeleteFile(spool);
    if (read != zfs::ERROR_SUCCESS) return SpoolOutcome::kNoSpool;
    if (text.isEmpty()) return SpoolOutcome::kNotPrinted;
    if (CTraderApp* app = CTraderApp::Instance()) app->SetPrinterLandscapeA4();
    // The last line's end would otherwise split off an extra empty line: "a\r\nb\r\n" becomes the
    // two lines "a" and "b", the carriage returns being cut in the loop.
    if (text.endsWith('\n')) text.chop(1);
    QStringList body;
    for (QByteArray& line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // Latin-1 turns each byte into exactly one character, so text aligned in columns keeps its
        // positions.
        body << QString::fromLatin1(line);
    }
    // The report's lines in order under the report's title: no footer, and no column header,
    // the report bringing its own headings.
    if (!ListReport::FillPrintView(title, QString(), QStringList{QString()} + body))
        return SpoolOutcome::kViewBusy;
    // One copy, whatever the row's copies say.
    const CPrintView* view = CPrintView::GetPrintView();
    // SendMessage returns only after the command was handled, and its result tells whether the
    // report was printed.
    return win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, win::WPARAM(Cmd::FilePrint), 0)
               ? SpoolOutcome::kPrinted
               : SpoolOutcome::kNotPrinted;
}

// Switches to another market only if it is logged on; otherwise the box is put back to the market
// still shown, and its list stays as it is.
void CReportReprintDlg::OnMarketChange() {
    const int market = CAppData::GetMarketIndex(m_pMarket->currentText());
    if (market == m_nMarket) return;
    if (ReportReprintLoggedOn(market) && market >= 0 && market < 2) {
        // Has to come before m_nMarket changes, so that the list being left is the one saved.
        Request().Save();
        m_nMarket = std::int16_t(market);
        EnableControls(false, false, false);
        FillList();
    } else {
        // Putting the old name back is not a choice of the user, so it sends no change signal.
        const QSignalBlocker quiet(m_pMarket);
        m_pMarket->setCurrentIndex(m_pMarket->findText(CAppData::GetMarketName(m_nMarket)));
        SetStatus(QLatin1String(kReportReprintNotLoggedIn));
        EnableControls(false, false, false);
    }
    m_pList->setFocus();
}

// Calls done directly: reject leads back here and would never end.
void CReportReprintDlg::OnExit() {
    Request().Save();
    done(Rejected);
}

// Escape and the window's close button arrive here, so they save the copies just as the Exit
// button does.
void CReportReprintDlg::reject() {
    OnExit();
}

void CReportReprintDlg::keyPressEvent(QKeyEvent* event) {
    // Enter only repaints: the dialog stays open.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        update();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A press on the empty part of the list, below the last row, clears the choice and goes no
// further. Presses on a row pass on to the list, which reports them through its own signals.
bool CReportReprintDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pList->itemAt(mouse->position().toPoint())) {
            SelectRow(-1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Registers how the dialog is made; it must run before the report reprint command first asks for
// it.
void InstallReportReprintDlg() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::ReportReprint,
                             CommandDialogs::DialogMaker<CReportReprintDlg>());
}
