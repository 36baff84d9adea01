/*
 * Runs two modal dialogs for a report download: a yes/no question about printing, and a status
 * window that ticks reports off as they end. The question dialog keeps its result after closing,
 * so a caller runs it first and reads the result afterwards. The status dialog is reset on each
 * exec() and then driven from outside by progress steps and by a finished or failed call. Its
 * m_bDownloading flag decides whether keys and Cancel have an effect, and OnOk is the common way
 * out, which informs the logon window and closes the report connection.
 */
#include "reports/ReportDialogs.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint16_t kReportDialogsDownloaded = 61911; // "Reports downloaded successfully."
constexpr char kReportDialogsWaiting[] = "Reports are being Downloaded.Please Wait....";
constexpr char kReportDialogsFinished[] = "Report Download Finished Successfully....";

// Names the widget after its dialog item id and hands the same pointer back with its own type, so
// that creating and naming fit in one expression.
template <class W> W* ReportDialogsItem(W* widget, int id) {
    widget->setObjectName(win::DialogItemName(id));
    return widget;
}

// A display-only field: it can't be edited and takes no focus. The width is counted in capital
// W's, the widest usual letter, so a text of that many characters normally fits.
QLineEdit* ReportDialogsField(QWidget* parent, int id, int chars) {
    auto* edit = ReportDialogsItem(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars);
    return edit;
}

} // namespace

// --- Report Printing Option ---

CReportPrintOptionDlg::CReportPrintOptionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Report Printing Option"));
    DialogParts::UseDialogFont(this);

    m_pQuestion = ReportDialogsItem(new QLabel(this), kIdQuestion);
    m_pSave = ReportDialogsItem(new QCheckBox(QStringLiteral("Save"), this), kIdSave);
    auto* saveText = new QLabel(QStringLiteral("Save this selection for future settings"), this);

    auto* choice = new QGroupBox(QStringLiteral("Choice for this Session : "), this);
    auto* yes = ReportDialogsItem(new QPushButton(QStringLiteral("&Yes"), choice), kIdYes);
    auto* no = ReportDialogsItem(new QPushButton(QStringLiteral("&No"), choice), kIdNo);
    yes->setDefault(true);
    // With both buttons auto-default, Enter presses the one that has the focus, and Yes when
    // neither has it.
    yes->setAutoDefault(true);
    no->setAutoDefault(true);
    auto* buttons = new QHBoxLayout(choice);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch();

    auto* save = new QHBoxLayout;
    save->addWidget(m_pSave);
    save->addWidget(saveText);
    save->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pQuestion);
    layout->addWidget(choice);
    layout->addLayout(save);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(yes, &QPushButton::clicked, this, [this] { Answer(1); });
    connect(no, &QPushButton::clicked, this, [this] { Answer(0); });
}

// Only stores the text. The label takes it in showEvent, so a question set while the dialog is
// visible appears the next time it is shown.
void CReportPrintOptionDlg::SetQuestion(const QString& question) {
    m_strQuestion = question;
}

void CReportPrintOptionDlg::showEvent(QShowEvent* event) {
    m_pQuestion->setText(m_strQuestion);
    m_bClosed = false;
    QDialog::showEvent(event);
}

// Fills the result before done() ends exec(), so the caller finds it complete. Rejected stands for
// No as well as for the close box: read GetResult(), not the return value of exec().
void CReportPrintOptionDlg::Answer(int answer) {
    m_Result.saveChoice = m_pSave->isChecked() ? 1 : 0;
    m_Result.answer = answer;
    m_bClosed = true;
    done(answer == 1 ? Accepted : Rejected);
}

void CReportPrintOptionDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into reject(), which would end the question without an answer
    // being written.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CReportPrintOptionDlg::closeEvent(QCloseEvent* event) {
    // The close box ends the dialog and leaves the answer as it was.
    m_bClosed = true;
    event->accept();
    // m_Result is not touched: in a new dialog it is still 0 and 0, which reads as No and not
    // saved, while a reused dialog repeats its last answer.
    done(Rejected);
}

// --- Reports Download Status ---

CReportDownloadStatusDlg::CReportDownloadStatusDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Reports Download Status"));
    DialogParts::UseDialogFont(this);

    m_pMarket = ReportDialogsField(this, kIdMarket, 22);
    m_pMarket->setAlignment(Qt::AlignCenter);

    auto* user = new QGroupBox(QStringLiteral("User Details : "), this);
    m_pMemberId = ReportDialogsField(user, kIdMemberId, 6);
    m_pUserId = ReportDialogsField(user, kIdUserId, 6);
    auto* userLayout = new QHBoxLayout(user);
    userLayout->addWidget(new QLabel(QStringLiteral("TMID :"), user));
    userLayout->addWidget(m_pMemberId);
    userLayout->addSpacing(16);
    userLayout->addWidget(new QLabel(QStringLiteral("UserID :"), user));
    userLayout->addWidget(m_pUserId);
    userLayout->addStretch();

    auto* status = new QGroupBox(QStringLiteral("Report Status Details : "), this);
    auto* statusLayout = new QGridLayout(status);
    struct Row {
        int id;
        const char* text;
    };
    // In the order of the report numbers of 1275: open orders, order log, trades, spread
    // order log, spread trades.
    static constexpr Row kRows[] = {
        {kIdOpenOrders, "Open Order Log Report"},
        {kIdOrderLog, "Order Log Report"},
        {kIdTrades, "Trades Done Today Report"},
        {kIdSpreadOrderLog, "Spread Order Log Report"},
        {kIdSpreadTrades, "Spread Trades Done Today Report"},
    };
    // Row i belongs to report number i + 1. ReportBox and OnReportFinished rely on this order when
    // they turn a number into an index.
    for (int i = 0; i < 5; ++i) {
        m_pReports[size_t(i)] = ReportDialogsItem(new QCheckBox(status), kRows[i].id);
        m_pReports[size_t(i)]->setFocusPolicy(Qt::NoFocus);
        // The ticks only display progress: mouse clicks pass through them and NoFocus keeps the
        // Tab key away, yet the boxes keep their enabled look.
        m_pReports[size_t(i)]->setAttribute(Qt::WA_TransparentForMouseEvents);
        statusLayout->addWidget(m_pReports[size_t(i)], i, 0);
        statusLayout->addWidget(new QLabel(QLatin1String(kRows[i].text), status), i, 1);
    }
    statusLayout->setColumnStretch(1, 1);
    m_pStatus = ReportDialogsField(status, kIdStatus, 34);
    statusLayout->addWidget(m_pStatus, 5, 0, 1, 2);

    auto* progress = new QGroupBox(QStringLiteral("Report Progress : "), this);
    m_pProgress = ReportDialogsItem(new QProgressBar(progress), kIdProgress);
    m_pProgress->setTextVisible(false);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(m_pProgress);

    m_pOk = ReportDialogsItem(new QPushButton(QStringLiteral("OK"), this), kIdOk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pMarket);
    layout->addWidget(user);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_pOk, &QPushButton::clicked, this, &CReportDownloadStatusDlg::OnOk);
    // The first parameter carries the report number, the second the no-records flag.
    OnMessage(Msg::ReportFinished, [this](win::WPARAM w, win::LPARAM l) {
        OnReportFinished(int(w), int(l));
        return 0;
    });
}

void CReportDownloadStatusDlg::SetIds(const QString& userId, const QString& memberId) {
    m_strUserId = userId;
    m_strMemberId = memberId;
    m_pUserId->setText(userId);
    m_pMemberId->setText(memberId);
}

// Report numbers start at 1, so report 1 is box 0; 0 or 6 gives null.
QCheckBox* CReportDownloadStatusDlg::ReportBox(int report) const {
    return report >= 1 && report <= 5 ? m_pReports[size_t(report - 1)] : nullptr;
}

// Puts the dialog back to the start of a download. The done flags of the spread reports are reset
// for the derivatives market alone, because OnReportFinished consults them for no other.
void CReportDownloadStatusDlg::Prepare() {
    for (int i = 0; i < 5; ++i)
        if (i < 3 || m_nMarket == 1) m_bDone[size_t(i)] = false;
    // 400 units in steps of 10 fill the bar after 40 calls of Step.
    m_pProgress->setRange(0, kRangeUpper);
    m_pProgress->setValue(0);
    m_pMarket->setText(m_nMarket == 0 ? QStringLiteral("CAPITAL MARKET (CM)")
                                      : QStringLiteral("DERIVATIVES MARKET (FO)"));
    for (QCheckBox* box : m_pReports)
        box->setChecked(false);
    // The spread reports belong to the derivatives market only.
    for (int i = 3; i < 5; ++i)
        m_pReports[size_t(i)]->setEnabled(m_nMarket == 1);
    m_pStatus->setText(QLatin1String(kReportDialogsWaiting));
    m_pUserId->setText(m_strUserId);
    m_pMemberId->setText(m_strMemberId);
    m_bFinished = false;
    // A text left from an earlier download would keep Failed() true and would replace the success
    // line.
    m_strFailure.clear();
    m_bShowOnNextRecord = false;
    // Together with m_bDownloading this closes the ways out until OnReportFinished or
    // OnDownloadFailed is called.
    m_pOk->setEnabled(false);
    m_bDownloading = true;
}

int CReportDownloadStatusDlg::exec() {
    Prepare();
    return QDialog::exec();
}

// Stops at the upper end: a 41st step leaves the bar at 400.
void CReportDownloadStatusDlg::Step() {
    m_pProgress->setValue(std::min(m_pProgress->maximum(), m_pProgress->value() + kStepSize));
}

void CReportDownloadStatusDlg::OnReportFinished(int report, int noRecords) {
    m_bFinished = true;
    // Reports 4 and 5 count only in the derivatives market. The check must stand before the
    // m_bDone lookup below, since the number is used as an index there. An unknown number ticks
    // nothing but still releases the dialog.
    const bool known = report >= 1 && (report <= 3 || (m_nMarket == 1 && report <= 5));
    if (noRecords == 0 && known && !m_bDone[size_t(report - 1)]) {
        m_bDone[size_t(report - 1)] = true;
        m_pReports[size_t(report - 1)]->setChecked(true);
    }
    // A failed download keeps saying so: the reports that did end are ticked all the same.
    m_pStatus->setText(Failed() ? m_strFailure : QLatin1String(kReportDialogsFinished));
    m_bDownloading = false;
    m_pOk->setEnabled(true);
    m_pOk->setFocus();
}

// The text must not be empty, since Failed() judges by it alone. Reports ticked before the failure
// stay ticked.
void CReportDownloadStatusDlg::OnDownloadFailed(const QString& text) {
    m_strFailure = text;
    m_bFinished = true;
    m_pStatus->setText(text);
    m_bDownloading = false;
    m_pOk->setEnabled(true);
    m_pOk->setFocus();
}

void CReportDownloadStatusDlg::OnOk() {
    if (CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0)) {
        const QByteArray text =
            Failed() ? m_strFailure.toLatin1() : StringTable::Load(kReportDialogsDownloaded);
        // The length includes the terminating zero of the text, hence the + 1.
        gHandler.PostDataMessage(logon->GetSafeHwnd(), Msg::ReportStatusLine, 1, text.constData(),
                                 int(text.size()) + 1);
    }
    // Used as an index into the two links: 0 stays 0 and any other market value becomes 1.
    const int market = m_nMarket == 0 ? 0 : 1;
    if (const win::HWND link = gApp.m_hReportNetworkWnd[market].load(); win::IsWindow(link)) {
        // The session is reset before the window is told to close; after the close there may be no
        // window left to take the message.
        win::SendMessage(link, Msg::SessionReset, 0, 0);
        win::SendMessage(link, win::WM_CLOSE, 0, 0);
    }
    accept();
}

void CReportDownloadStatusDlg::keyPressEvent(QKeyEvent* event) {
    // Swallows every key, Enter included, not just Escape.
    if (m_bDownloading) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CReportDownloadStatusDlg::reject() {
    // Cancel (Escape, the close box) does nothing while the download runs.
    if (m_bDownloading) return;
    // Once the download is over, Cancel takes the same road as OK, so the logon window is told and
    // the link is closed either way.
    OnOk();
}
