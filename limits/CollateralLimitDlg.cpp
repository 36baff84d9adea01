/*
 * Runs a page that asks the host for a list of codes, shows one code's limits and posts a changed
 * limit. OnInitDialog requests the list, OnOk the limits of the chosen code and OnModify the
 * change; replies come through OnHostMessage to OnReply, which moves the state on. SetState turns
 * a state into enabled controls, default button and focus. The read-only fields double as the data
 * store: OnModify and PrintBody read the figures back from their texts. OnOk has to run before
 * OnModify, because it records the code the change is sent for.
 */
#include "limits/CollateralLimitDlg.h"

#include "limits/CollateralLimitView.h"
#include "limits/ValueLimitRequest.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char kCollSending[] = "Sending Message To Host - Please wait.";
constexpr char kCollFaultyList[] = "Error in response - Please Try Again ";
constexpr char kCollModified[] = "Modify successful.";
constexpr char kCollPrinting[] = "Printing ...";
// Seven characters hold "123456." or "1234.56", so a limit with two decimals has at most four
// digits before its point.
constexpr int kCollNewLimitLength = 7;

QLineEdit* CollReadOnly(QWidget* parent, int id) {
    auto* edit = win::NamedItem(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QPushButton* CollButton(QWidget* parent, const char* text, int id) {
    auto* button = win::NamedItem(new QPushButton(QString::fromLatin1(text), parent), id);
    // A focused push button in a QDialog would otherwise become the default one, and Enter would
    // no longer press the button chosen with setDefault.
    button->setAutoDefault(false);
    return button;
}

QString CollPad(const QString& text, int width) {
    return text.size() >= width ? text : text.leftJustified(width);
}

// The units a shown limit text stands for ("Unlimited" and "N.A" read as 0).
double CollShownUnits(const QString& text) {
    double units = 0;
    return LimitLakhsToUnits(text.toLatin1(), kCollateralLakhDecimals, units) ? units : 0;
}

// A new limit as the edit may hold it while it is typed: digits and at most one point, at most
// six digits before it and two after.
bool CollNewLimitText(const QString& text) {
    // Without a point the whole text counts as the part before it: "1234567" fails with seven
    // digits, "123456.78" passes with six and two. Empty text and a lone "." pass as well, so
    // OnModify still has to check the number.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if ((point < 0 ? text.size() : point) > 6 || (point >= 0 && text.size() - point - 1 > 2))
        return false;
    // indexOf gives the first point, so a second one, as in "1.2.3", fails the digit test.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != point && !(text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')))
            return false;
    return true;
}

} // namespace

std::function<void(QWidget* parent)> CCollateralLimitDlg::s_fnRunView = [](QWidget* parent) {
    win::Final<CCollateralLimitView> view(parent);
    view.CreateHandle();
    view.exec();
};

// Only builds and wires the controls; nothing is sent before OnInitDialog. The control pointers
// have no initial value, so each must be created before a handler can touch it.
CCollateralLimitDlg::CCollateralLimitDlg()
    : CPropertyPage(kIdTemplate, QStringLiteral("Collateral Limit Setup")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_pCodes = win::NamedItem(new QComboBox(this), kIdCodeList);
    m_pCodes->setMinimumWidth(120);
    m_pOk = CollButton(this, "&OK", kIdOk);
    m_pUnlimited = win::NamedItem(new QCheckBox(QStringLiteral("Unlimited"), this), kIdUnlimited);
    m_pNewLimit = win::NamedItem(new QLineEdit(this), kIdNewLimit);
    m_pNewLimit->setAlignment(Qt::AlignRight);
    m_pCodeLabel =
        win::NamedItem(new QLabel(QStringLiteral("TM/ Participant Code"), this), kIdCodeLabel);
    m_pNameLabel =
        win::NamedItem(new QLabel(QStringLiteral("TM/ Participant Name"), this), kIdNameLabel);
    m_pCode = CollReadOnly(this, kIdCode);
    m_pName = CollReadOnly(this, kIdName);
    m_pSet = CollReadOnly(this, kIdSet);
    m_pUsed = CollReadOnly(this, kIdUsed);
    m_pRemaining = CollReadOnly(this, kIdRemaining);
    for (QLineEdit* e : {m_pSet, m_pUsed, m_pRemaining})
        e->setAlignment(Qt::AlignRight);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("TM/ Participant Code:"), this), row, 0);
    grid->addWidget(m_pCodes, row, 1);
    grid->addWidget(m_pOk, row++, 2);
    grid->addWidget(m_pUnlimited, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Limit Value in Lakhs"), this), row, 0);
    grid->addWidget(m_pNewLimit, row++, 1);
    grid->addWidget(m_pCodeLabel, row, 0);
    grid->addWidget(m_pCode, row++, 1);
    grid->addWidget(m_pNameLabel, row, 0);
    grid->addWidget(m_pName, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Set Limit (Rs. in Lakhs)"), this), row, 0);
    grid->addWidget(m_pSet, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Used Limit (Rs. in Lakhs)"), this), row, 0);
    grid->addWidget(m_pUsed, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Remaining Limit (Rs. in Lakhs)"), this), row, 0);
    grid->addWidget(m_pRemaining, row++, 1);
    grid->setColumnStretch(3, 1);
    page->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    m_pModify = CollButton(this, "&Modify", kIdModify);
    m_pPrint = CollButton(this, "&Print", kIdPrint);
    m_pViewAll = CollButton(this, "View &All", kIdViewAll);
    buttons->addStretch();
    for (QPushButton* b : {m_pModify, m_pPrint, m_pViewAll})
        buttons->addWidget(b);
    page->addLayout(buttons);
    page->addStretch();
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_pModify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_pPrint, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(m_pViewAll, &QPushButton::clicked, this, [this] { OnViewAll(); });
    // clicked is not emitted for setChecked, so the resets in SetState and OnCodeChanged do not
    // run OnUnlimited.
    connect(m_pUnlimited, &QCheckBox::clicked, this, [this] { OnUnlimited(); });
    // textEdited likewise leaves out setText and clear; with textChanged, OnNewLimitEdited would
    // call itself when it writes the corrected text back.
    connect(m_pNewLimit, &QLineEdit::textEdited, this, [this] { OnNewLimitEdited(); });
    // This signal does come for changes made by code, which is why OnReply blocks it while it
    // fills the list.
    connect(m_pCodes, &QComboBox::currentIndexChanged, this, [this] { OnCodeChanged(); });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    // The timeout changes the text and ends the wait but leaves m_nState alone, so OnReply still
    // handles an answer that arrives late.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_HostWait.OnTimer(id)) SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        return 0;
    });
}

CCollateralLimitDlg::~CCollateralLimitDlg() {
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndCollateralLimit, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndCollateralLimit, m_nSlot, true);
    }
}

void CCollateralLimitDlg::OnInitDialog() {
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndCollateralLimit, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndCollateralLimit, m_nSlot, false);
    }
    m_nState = kOpened;
    for (QWidget* w : {static_cast<QWidget*>(m_pUnlimited), static_cast<QWidget*>(m_pOk),
                       static_cast<QWidget*>(m_pCodes), static_cast<QWidget*>(m_pNewLimit),
                       static_cast<QWidget*>(m_pViewAll)})
        w->setEnabled(false);
    m_pNewLimit->setMaxLength(kCollNewLimitLength);
    if (m_Request.SendListRequest()) {
        // SetState comes first: for kOpened it clears the status and with it any wait, so the
        // reverse order would cancel the wait AwaitHost has just begun.
        SetState(kOpened);
        AwaitHost(LimitCode::kCollateralListReply);
    } else {
        m_pCodes->setFocus();
    }
}

// Each case touches only some controls and leaves the rest as earlier steps left them, so the path
// into a state matters. When the first list request is rejected, kListFailed enables the code list
// alone; OK and View All stay off from OnInitDialog.
void CCollateralLimitDlg::SetState(int state) {
    m_nState = state;
    switch (state) {
    case kOpened:
    case kViewSent:
        for (QWidget* w : {static_cast<QWidget*>(m_pCodes), static_cast<QWidget*>(m_pNewLimit),
                           static_cast<QWidget*>(m_pModify), static_cast<QWidget*>(m_pPrint)})
            w->setEnabled(false);
        m_pCodes->setFocus();
        break;
    case kListShown:
    case kViewFailed:
        m_pCodes->setEnabled(true);
        m_pOk->setEnabled(true);
        m_pOk->setDefault(true);
        m_pCodes->setFocus();
        m_pViewAll->setEnabled(true);
        break;
    case kLimitsShown:
        for (QWidget* w : {static_cast<QWidget*>(m_pUnlimited), static_cast<QWidget*>(m_pOk),
                           static_cast<QWidget*>(m_pCodes), static_cast<QWidget*>(m_pNewLimit),
                           static_cast<QWidget*>(m_pModify), static_cast<QWidget*>(m_pPrint)})
            w->setEnabled(true);
        m_pUnlimited->setChecked(false);
        m_pOk->setDefault(true);
        m_pOk->setFocus();
        break;
    case kListFailed:
        m_pCodes->setEnabled(true);
        m_pCodes->setFocus();
        break;
    case kModifyFailed: {
        const bool wasChecked = m_pUnlimited->isChecked();
        // Enabling has to come before setFocus: OnUnlimited may have disabled the limit field and
        // OnNewLimitEdited the box, and Qt gives no focus to a disabled widget.
        for (QWidget* w : {static_cast<QWidget*>(m_pUnlimited), static_cast<QWidget*>(m_pOk),
                           static_cast<QWidget*>(m_pCodes), static_cast<QWidget*>(m_pNewLimit),
                           static_cast<QWidget*>(m_pModify), static_cast<QWidget*>(m_pPrint)})
            w->setEnabled(true);
        m_pNewLimit->clear();
        (wasChecked ? static_cast<QWidget*>(m_pUnlimited) : m_pNewLimit)->setFocus();
        m_pUnlimited->setChecked(false);
        m_pOk->setDefault(true);
        break;
    }
    default:
        break;
    }
    // States 1 to 5 start with an empty status line. The three failure states, 6 to 8, keep it, so
    // the error text OnReply sets just before the change stays readable. The number given to a new
    // state therefore matters.
    if (state >= kOpened && state <= kLimitsShown) SetStatus(QString());
}

void CCollateralLimitDlg::SetStatus(const QString& text) {
    m_HostWait.Drop();
    m_pStatus->setText(text);
}

void CCollateralLimitDlg::AwaitHost(std::int16_t replyCode) {
    // SetStatus drops the current wait, so the new one may be registered only after it.
    SetStatus(QString::fromLatin1(kCollSending));
    m_HostWait.Sent(GetSafeHwnd(), replyCode);
}

QString CCollateralLimitDlg::StatusText() const {
    return m_pStatus->text();
}

QString CCollateralLimitDlg::Text(int id) const {
    if (auto* edit = findChild<QLineEdit*>(win::DialogItemName(id))) return edit->text();
    if (auto* label = findChild<QLabel*>(win::DialogItemName(id))) return label->text();
    return {};
}

void CCollateralLimitDlg::OnOk() {
    m_bCodeChosen = m_pCodes->currentIndex() >= 0;
    m_strCode = m_pCodes->currentText();
    if (m_Request.SendViewRequest(m_strCode.toLatin1(), m_pName->text().toLatin1())) {
        SetState(kViewSent);
        AwaitHost(LimitCode::kCollateralViewReply);
    } else {
        m_pCodes->setFocus();
        SetState(kViewFailed);
    }
}

// The limit sent is chosen in this order: unlimited when the box is checked, else the typed
// number, else the set limit on display. Typing 12.50 sends 12.50 lakhs in units; an empty field
// with 8.00 shown sends 8.00 again.
void CCollateralLimitDlg::OnModify() {
    double setLimit = kUnlimitedAmount;
    if (!m_pUnlimited->isChecked()) {
        const QString typed = m_pNewLimit->text().trimmed();
        if (!typed.isEmpty()) {
            // A text that is no number is never sent (as a limit of 0).
            if (!LimitLakhsToUnits(typed.toLatin1(), kCollateralLakhDecimals, setLimit)) {
                SetStatus(QString::fromLatin1(kInvalidNewLimit));
                m_pNewLimit->setFocus();
                return;
            }
        } else if (m_pSet->text() != QLatin1String("Unlimited")) {
            setLimit = CollShownUnits(m_pSet->text());
        }
        // An unlimited limit shown stays unlimited when nothing new was typed.
    }
    const double usedLimit = CollShownUnits(m_pUsed->text());
    // SetState has no case for kModifySent, so the controls stay as they are while the change is
    // out. OnReply needs this value to turn a rejection into kModifyFailed.
    m_nState = kModifySent;
    if (m_Request.SendModifyRequest(m_strCode.toLatin1(), m_pName->text().toLatin1(), setLimit,
                                    usedLimit)) {
        AwaitHost(LimitCode::kCollateralModifyReply);
    } else {
        m_pCodes->setFocus();
        SetState(kModifyFailed);
    }
}

void CCollateralLimitDlg::OnUnlimited() {
    m_pStatus->clear();
    if (m_pUnlimited->isChecked()) {
        m_pNewLimit->clear();
        m_pNewLimit->setEnabled(false);
        m_pModify->setDefault(true);
    } else {
        m_pNewLimit->setEnabled(true);
        m_pNewLimit->setFocus();
    }
}

// The character left of the caret is taken as the one just typed and removed if it breaks a rule;
// then the whole text is tested, which catches pastes. A refused edit ends with the corrected text
// and a beep.
void CCollateralLimitDlg::OnNewLimitEdited() {
    QString text = m_pNewLimit->text();
    if (text.isEmpty()) {
        m_pUnlimited->setEnabled(true);
        return;
    }
    int caret = m_pNewLimit->cursorPosition();
    bool refused = false;
    if (caret > 0 && caret <= text.size()) {
        const int at = caret - 1;
        const QChar c = text[at];
        const int point = int(text.indexOf(QLatin1Char('.')));
        // The text's only point (a second one typed before the first is not).
        const bool firstPoint =
            c == QLatin1Char('.') && point == at && text.count(QLatin1Char('.')) == 1;
        refused = !c.isDigit() && !firstPoint;
        // A third decimal is refused: in "12.345" the 5 is at index 5 and the point at 2, and 5 -
        // 2 is over 2. Digits before the point give a negative difference and pass.
        if (!refused && c.isDigit() && point >= 0 && at - point > 2) refused = true;
        // Index 6 is the seventh character. It may be a digit only with the point at 4 or 5, as in
        // "1234.56" or "12345.6"; "1234567" loses its last digit.
        if (!refused && c.isDigit() && at == 6 && point != 4 && point != 5) refused = true;
        if (refused) {
            text.remove(at, 1);
            caret = at;
        }
    }
    // What stays is judged whole: a pasted text that is no number empties the field.
    if (!CollNewLimitText(text)) {
        text.clear();
        caret = 0;
        refused = true;
    }
    if (refused) {
        m_pNewLimit->setText(text);
        // setText puts the caret at the end, so its place is restored afterwards.
        m_pNewLimit->setCursorPosition(caret);
        win::MessageBeep(0);
        if (text.isEmpty()) m_pUnlimited->setEnabled(true);
        return;
    }
    m_pUnlimited->setChecked(false);
    m_pUnlimited->setEnabled(false);
    m_pModify->setDefault(true);
    m_pStatus->clear();
}

// Empties the page so that figures of the previous code do not remain under the new one. Modify
// and Print go off with them; ShowLimits turns them on again through SetState.
void CCollateralLimitDlg::OnCodeChanged() {
    for (QWidget* w : {static_cast<QWidget*>(m_pModify), static_cast<QWidget*>(m_pPrint),
                       static_cast<QWidget*>(m_pUnlimited), static_cast<QWidget*>(m_pNewLimit)})
        w->setEnabled(false);
    for (QLineEdit* e : {m_pNewLimit, m_pCode, m_pName, m_pSet, m_pUsed, m_pRemaining})
        e->clear();
    m_pUnlimited->setChecked(false);
    m_pStatus->clear();
}

void CCollateralLimitDlg::OnViewAll() {
    if (s_fnRunView) s_fnRunView(this);
}

QStringList CCollateralLimitDlg::PrintBody() const {
    const QString dashes(102, QLatin1Char('-'));
    // Shortens "Unlimited" to the "UL" that the last line explains; other texts, "N.A" among them,
    // pass unchanged.
    auto ul = [](QString text) {
        return text == QLatin1String("Unlimited") ? QStringLiteral("UL") : text;
    };
    return {dashes,
            QStringLiteral("TM/PART ID  TM/PART NAME                     SetLt(Rs.in Lakhs) "
                           "UsedLt(Rs.in Lakhs) RemLt(Rs.in Lakhs)"),
            dashes,
            CollPad(ul(m_pCode->text()), 13) + CollPad(ul(m_pName->text()), 32) +
                CollPad(ul(m_pSet->text()), 20) + CollPad(ul(m_pUsed->text()), 20) +
                CollPad(ul(m_pRemaining->text()), 10),
            dashes,
            QStringLiteral("UL  -->   Unlimited")};
}

void CCollateralLimitDlg::OnPrint() {
    if (!ListReport::CanPrint()) return;
    SetStatus(QString::fromLatin1(kCollPrinting));
    // Override cursors stack, so this call needs its matching restoreOverrideCursor; a return put
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray time, date;
    gHandler.FormatHostTime(0, time);
    gHandler.FormatHostDate(0, date);
    const QString title = QString::fromLatin1(time) +
                          QStringLiteral("               POSITION LIMIT               ") +
                          QString::fromLatin1(date);
    if (ListReport::FillPrintView(title, QStringLiteral("END OF REPORT"), PrintBody()))
        ListReport::SendPrintCommand(true);
    QApplication::restoreOverrideCursor();
    m_pStatus->clear();
}

// lParam identifies a pool block and the high word of wParam gives the message length. OnReply
// gets a view of the block, not a copy, so it must finish with the bytes before the block is
// freed. The free runs even when locking failed.
win::LRESULT CCollateralLimitDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
        OnReply(QByteArrayView(reinterpret_cast<const char*>(data),
                               qsizetype(win::HIWORD(static_cast<std::uint32_t>(wParam)))));
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// A message too short for a header, or with another code, is ignored and leaves status and state
// alone. Good view and modify replies share one path; the code only tells ShowLimits whether to
// report a change.
void CCollateralLimitDlg::OnReply(QByteArrayView message) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return;
    const int16_t code = header->transCode;
    if (code != LimitCode::kCollateralListReply && code != LimitCode::kCollateralViewReply &&
        code != LimitCode::kCollateralModifyReply)
        return;
    if (header->errorCode != 0) {
        // m_nState picks the failure case below, not the reply code; in states 4 to 8 only the
        // text changes.
        SetStatus(LimitErrorText(message));
        // A rejection moves only a request that is outstanding.
        if (m_nState == kOpened)
            SetState(kListFailed);
        else if (m_nState == kViewSent)
            SetState(kViewFailed);
        else if (m_nState == kModifySent)
            SetState(kModifyFailed);
        return;
    }
    if (code == LimitCode::kCollateralListReply) {
        // Not blocked yet, so this runs OnCodeChanged if an entry was selected. It comes before
        // the parse, so a faulty reply leaves an empty list.
        m_pCodes->clear();
        const std::optional<QStringList> codes = CCollateralLimitRequest::TakeCodes(message);
        if (!codes) {
            SetStatus(QString::fromLatin1(kCollFaultyList));
            SetState(kListFailed);
            return;
        }
        {
            // The first addItem selects an entry and would otherwise run OnCodeChanged in the
            // middle of the filling.
            const QSignalBlocker quiet(m_pCodes);
            for (const QString& c : *codes)
                m_pCodes->addItem(c.left(kCollateralCodeWidth).trimmed());
            m_pCodes->model()->sort(0);
            // Sorting moves the selected entry along: with B added before A, B ends at index 1, so
            // the top entry is selected explicitly.
            if (m_pCodes->count()) m_pCodes->setCurrentIndex(0);
        }
        SetState(kListShown);
        return;
    }
    const std::optional<CollateralLimits> limits = CCollateralLimitRequest::TakeLimits(message);
    if (!limits) return;
    ShowLimits(*limits, code == LimitCode::kCollateralModifyReply);
}

void CCollateralLimitDlg::ShowLimits(const CollateralLimits& limits, bool modified) {
    m_pCode->setText(limits.code);
    // Types other than 'P' and 'T' leave the labels with their previous wording.
    if (limits.type == 'P') {
        m_pCodeLabel->setText(QStringLiteral("Participant ID"));
        m_pNameLabel->setText(QStringLiteral("Participant Name"));
    } else if (limits.type == 'T') {
        m_pCodeLabel->setText(QStringLiteral("TM ID"));
        m_pNameLabel->setText(QStringLiteral("TM Name"));
    }
    m_pName->setText(limits.name);
    const CollateralTexts texts = CCollateralLimitRequest::Texts(limits.setLimit, limits.usedLimit);
    m_pSet->setText(texts.set);
    m_pUsed->setText(texts.used);
    m_pRemaining->setText(texts.remaining);
    m_pNewLimit->clear();
    SetState(kLimitsShown);
    if (modified) {
        // Has to follow SetState, which empties the status line for kLimitsShown and puts the
        // focus on OK.
        SetStatus(QString::fromLatin1(kCollModified));
        m_pModify->setFocus();
    }
}
