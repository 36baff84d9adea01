/*
 * Draws a small modeless window that reports an upload row by row, with a progress bar, a status
 * line and an OK button. A table supplies each row's ids and wording, and the constructor builds
 * the widgets from it at fixed pixel positions. A run starts with Begin, which clears the last
 * results and locks OK. ShowFound, MarkUploaded, Step and SetStatus then report as the work goes
 * on, and Finish unlocks OK. These calls end in Refresh, so the window keeps up with the caller.
 */
#include "shell/UploadProcessDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/Fonts.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Full length of the bar: Begin sets the range to 0..4, so four calls of Step fill it.
constexpr int kSteps = 4;

struct RowTexts {
    int checkId;
    int rowId;
    const char* check; // the check box's text, which its size leaves unseen
    const char* initial;
    const char* found;
    const char* notFound;
    const char* uploaded;
};
// Indexed both by the constructor's loop counter and by Row values, so the entries must stay in
// the order of the Row enumerators.
constexpr RowTexts kRowTexts[CUploadProcessDlg::kRows] = {
    {CUploadProcessDlg::kIdParticipantCheck, CUploadProcessDlg::kIdParticipantRow, "CD Participant",
     "Participant.txt", "Participant............File Found", "Participant.........File Not Found",
     "Participant File.............Uploaded"},
    {CUploadProcessDlg::kIdContractCheck, CUploadProcessDlg::kIdContractRow, "CD Contract",
     "Contract.txt", "Contract................File Found", "Contract..............File Not Found",
     "Contract File...................Uploaded"},
    {CUploadProcessDlg::kIdSpreadCheck, CUploadProcessDlg::kIdSpreadRow, "", "Spread Contracts",
     "Spread Contract............File Found", "Spread Contract.........File Not Found",
     "Spread Contract...................Uploaded"},
    {CUploadProcessDlg::kIdCombinationCheck, CUploadProcessDlg::kIdCombinationRow, "",
     "Combination Contracts", "Currency Combination Contract.......File Found",
     "Currency Combination Contract......File Not Found",
     "Cross Currency Contract...............Uploaded"},
};

// Pixel layout of the 300 x 315 window the upload gives the dialog.
constexpr int kRowTop = 28;
constexpr int kRowPitch = 40;
constexpr int kCheckLeft = 28;
constexpr int kCheckSize = 15;
constexpr int kTextLeft = 54;
constexpr int kTextWidth = 230;
constexpr int kTextHeight = 20;

} // namespace

CUploadProcessDlg::CUploadProcessDlg() {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QLatin1String(kCaption));
    setModal(false);
    QFont font{QLatin1String(win::kDefaultGuiFace)};
    font.setPointSize(win::kDefaultGuiPointSize);
    setFont(font);
    for (int row = 0; row < kRows; ++row) {
        const RowTexts& t = kRowTexts[row];
        const int top = kRowTop + row * kRowPitch;
        auto* check = new QCheckBox(this);
        check->setObjectName(win::DialogItemName(t.checkId));
        check->setAccessibleName(QLatin1String(t.check));
        // Centres the box on its text line: (20 - 15) / 2 gives 2, so the first box starts at y =
        // 30 beside a label at 28.
        check->setGeometry(kCheckLeft, top + (kTextHeight - kCheckSize) / 2, kCheckSize,
                           kCheckSize);
        // The boxes show what the upload did; the user does not check them.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without this the keyboard could still reach and toggle a box, since the attribute above
        // stops only the mouse.
        check->setFocusPolicy(Qt::NoFocus);
        auto* text = new QLabel(QLatin1String(t.initial), this);
        text->setObjectName(win::DialogItemName(t.rowId));
        text->setGeometry(kTextLeft, top, kTextWidth, kTextHeight);
        m_pChecks[size_t(row)] = check;
        m_pRows[size_t(row)] = text;
    }
    // The combination row is kept out of sight, its box disabled.
    m_pChecks[kCombination]->hide();
    m_pChecks[kCombination]->setEnabled(false);
    m_pRows[kCombination]->hide();

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(win::DialogItemName(kIdProgress));
    m_pProgress->setTextVisible(false);
    // The bar follows the spread row: the combination row is never seen.
    m_pProgress->setGeometry(kCheckLeft, kRowTop + kCombination * kRowPitch + 14, 244, 18);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setAlignment(Qt::AlignCenter);
    // QRect::bottom() is top + height - 1, so each gap below is one pixel less than the number
    // added. Moving the bar moves the status line and OK with it.
    m_pStatus->setGeometry(10, m_pProgress->geometry().bottom() + 20, 280, kTextHeight);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(win::DialogItemName(kIdOk));
    m_pOk->setDefault(true);
    m_pOk->setGeometry(112, m_pStatus->geometry().bottom() + 22, 76, 26);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

void CUploadProcessDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Reset();
}

void CUploadProcessDlg::Reset() {
    // Replaces the table's initial text, so these two rows show the short names once the dialog
    // has been shown.
    m_pRows[kParticipant]->setText(QStringLiteral("Participant"));
    m_pRows[kContract]->setText(QStringLiteral("Contract"));
    m_pProgress->setValue(0);
    for (QCheckBox* check : m_pChecks)
        check->setChecked(false);
}

void CUploadProcessDlg::Begin() {
    setGeometry(40, 100, 300, 315);
    // Left open after an earlier upload, it is emptied as when it is shown.
    if (isVisible()) Reset();
    // For a hidden dialog this triggers showEvent and so Reset. The range, OK state and status are
    // set afterwards.
    show();
    raise();
    m_pProgress->setRange(0, kSteps);
    m_pProgress->setValue(0);
    // Stays disabled until Finish, so a run that ends early must call Finish as well.
    m_pOk->setEnabled(false);
    SetStatus(QStringLiteral("Uploading....Please  Wait"));
}

void CUploadProcessDlg::ShowFound(Row row, int code) {
    // Any other code leaves the row's text as it was.
    if (code != kFound && code != kNotFound) return;
    const RowTexts& t = kRowTexts[row];
    m_pRows[size_t(row)]->setText(QLatin1String(code == kFound ? t.found : t.notFound));
    Refresh();
}

void CUploadProcessDlg::MarkUploaded(Row row) {
    m_pRows[size_t(row)]->setText(QLatin1String(kRowTexts[row].uploaded));
    // Setting the box from code works although user input is blocked. The bar does not move here;
    // that takes a separate Step.
    m_pChecks[size_t(row)]->setChecked(true);
    Refresh();
}

void CUploadProcessDlg::Step() {
    // Capped at the maximum: a fifth step from 4 stays at 4.
    m_pProgress->setValue(std::min(m_pProgress->value() + 1, m_pProgress->maximum()));
    Refresh();
}

void CUploadProcessDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
    Refresh();
}

void CUploadProcessDlg::Finish(bool full) {
    // When full is false the bar stays where the steps left it, but OK is enabled either way.
    if (full) m_pProgress->setValue(m_pProgress->maximum());
    m_pOk->setEnabled(true);
    Refresh();
}

void CUploadProcessDlg::Refresh() {
    // repaint() draws at once, where update() would wait for the event loop, so changes appear
    // even while the caller keeps that loop from running.
    if (isVisible()) repaint();
}

QString CUploadProcessDlg::RowText(Row row) const {
    return m_pRows[size_t(row)]->text();
}

bool CUploadProcessDlg::RowChecked(Row row) const {
    return m_pChecks[size_t(row)]->isChecked();
}

int CUploadProcessDlg::Progress() const {
    return m_pProgress->value();
}

QString CUploadProcessDlg::Status() const {
    return m_pStatus->text();
}
