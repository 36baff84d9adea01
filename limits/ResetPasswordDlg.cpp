/*
 * Has the host report the status of a user picked from a list and, when he is disabled or
 * inactive, reset his password. The user list is requested while the dialog is built, and
 * OnHostReply passes the awaited answers to their handlers. OnUserStatus keeps the user id, status
 * letter and echo value, and OnReset builds its request from these, not from the list's selection.
 * A reset therefore needs a status check first, and choosing a user in the list drops the kept id
 * and disables Reset until the next check.
 */
#include "limits/ResetPasswordDlg.h"

#include "limits/UserAdminMessages.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Host error codes and the texts shown for them; ShowErrorText falls back to
// kResetPasswordUnknownError for a code not listed here.
constexpr UserAdminErrorText kResetPasswordErrors[] = {
    {16001, "Invalid user. Only Corporate manager can reset the password."},
    {16017, "Please re-submit your value."},
    {16063, "Invalid user status Password cannot be changed."},
    {16104, "System could not complete your transaction - ADMIN notified"},
    {16134, "Control disabled User."},
    {16260, "User is deleted."},
    {16264, "User is deleted."},
    {16271, "User is deleted."},
    {16273, "User does Not Exist"},
    {16684, "Can not change status, User should be dealer/Branch Manager/Admin/Inquiry."},
    {17015, "Can not change status, User should be dealer/Branch Manager/Admin/Inquiry."},
};
constexpr char kResetPasswordUnknownError[] = "Unknown Error.";

QLineEdit* ResetPasswordReadOnly(QWidget* parent, int id) {
    auto* field = win::NamedItem(new QLineEdit(parent), id);
    field->setReadOnly(true);
    return field;
}

} // namespace

CResetPasswordDlg::CResetPasswordDlg(QWidget* owner)
    : CUserAdminDlg(owner, QStringLiteral("Reset Password"), kIdUsers, true, kIdStatus) {
    m_pCheck =
        win::NamedItem(new QPushButton(QStringLiteral("&Check Status"), this), kIdCheckStatus);
    auto* group = new QGroupBox(QStringLiteral("User Status"), this);
    m_pUserId = ResetPasswordReadOnly(group, kIdUserId);
    m_pUserStatus = ResetPasswordReadOnly(group, kIdUserStatus);
    m_pPassword = win::NamedItem(new QLineEdit(this), kIdPassword);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Not for typing: OnUserStatus fills the field from the settings.
    m_pPassword->setEnabled(false);
    m_pReset = win::NamedItem(new QPushButton(QStringLiteral("&Reset"), this), kIdReset);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("User ID"), this), 0, 0);
    top->addWidget(m_pUsers, 0, 1);
    top->addWidget(m_pCheck, 0, 2);
    auto* status = new QGridLayout(group);
    status->addWidget(new QLabel(QStringLiteral("ID"), group), 0, 0);
    status->addWidget(m_pUserId, 0, 1);
    status->addWidget(new QLabel(QStringLiteral("Status"), group), 1, 0);
    status->addWidget(m_pUserStatus, 1, 1);
    auto* password = new QHBoxLayout;
    password->addWidget(new QLabel(QStringLiteral("Password"), this));
    password->addWidget(m_pPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pReset);
    buttons->addWidget(m_pExit);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(group);
    page->addLayout(password);
    page->addLayout(buttons);
    page->addWidget(m_pStatus);
    setMinimumWidth(340);

    // With auto-default on, a button would become the default by taking the focus; off, the choice
    // stays with MakeDefault.
    for (QPushButton* b : {m_pCheck, m_pReset, m_pExit})
        b->setAutoDefault(false);
    connect(m_pCheck, &QPushButton::clicked, this, [this] { OnCheckStatus(); });
    connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from a choice made by hand, so filling the list from code does not
    // clear a status on show.
    connect(m_pUsers, &QComboBox::activated, this, [this] { OnUserChange(); });
    connect(m_pPassword, &QLineEdit::textEdited, this, [this] { OnPasswordUpdate(); });
    m_pUsers->installEventFilter(this);
    // Has to come last: it uses the buttons and the password field created above.
    OnInitDialog();
}

void CResetPasswordDlg::OnInitDialog() {
    SetStatusText(StringTable::LoadString(IDS_LMT_SENDING));
    RequestUsers(kMarketCD, UserAdminCode::kPasswordUserList);
    // The limit also cuts a longer default password put in by setText.
    m_pPassword->setMaxLength(kPasswordLength);
    m_pReset->setEnabled(false);
    MakeDefault(m_pCheck);
}

bool CResetPasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter then checks the chosen user, even if Reset was the default before.
    if (watched == m_pUsers && event->type() == QEvent::FocusIn) MakeDefault(m_pCheck);
    return CUserAdminDlg::eventFilter(watched, event);
}

void CResetPasswordDlg::MakeDefault(QPushButton* button) {
    for (QPushButton* b : {m_pCheck, m_pReset, m_pExit})
        b->setDefault(b == button);
}

void CResetPasswordDlg::OnUserChange() {
    ClearUserStatus();
}

void CResetPasswordDlg::ClearUserStatus() {
    // 0 means that no status is shown, and OnReset sends nothing then. The status letter and echo
    // value keep their last contents.
    m_nStatusUser = 0;
    m_pUserId->clear();
    m_pUserStatus->clear();
    m_pPassword->clear();
    SetStatusText(QString());
    m_pReset->setEnabled(false);
}

void CResetPasswordDlg::OnCheckStatus() {
    std::int32_t user = 0;
    if (!ChosenUserId(user)) return;
    UserIdMsg r;
    // Clears padding and any field not set below, so no stray stack bytes go to the host.
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(UserAdminCode::kUserStatus, sizeof r);
    r.userId = ToWire(user);
    Send(kMarketCD, &r, sizeof r, UserAdminCode::kUserStatusReply);
}

void CResetPasswordDlg::OnReset() {
    if (m_cStatus == 'A') {
        SetStatusText(QLatin1String(kActiveUser));
        return;
    }
    // The user whose status is shown: the status letter and echo value are his.
    if (m_nStatusUser == 0) return;
    ResetPasswordRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(UserAdminCode::kResetPassword, sizeof r);
    r.userId = ToWire(m_nStatusUser);
    r.status = m_cStatus;
    SetPaddedText(r.password, m_pPassword->text().left(kPasswordLength).toLatin1());
    r.echo = m_nEcho; // as the host sent it
    Send(kMarketCD, &r, sizeof r, UserAdminCode::kResetPasswordReply);
    // Must follow Send, or zeros would go out as the password.
    std::memset(r.password, 0, sizeof r.password);
    // One status check allows one reset: only OnUserStatus enables the button again, so a rejected
    // reset needs a new check too.
    m_pReset->setEnabled(false);
    m_pUsers->setFocus();
    SetStatusText(QLatin1String(kSendingReset));
}

void CResetPasswordDlg::OnPasswordUpdate() {
    // Only letters and digits: the character just typed goes when it is neither.
    const int caret = m_pPassword->cursorPosition();
    const QString text = m_pPassword->text();
    if (caret <= 0 || caret > text.size()) return;
    const QChar typed = text.at(caret - 1);
    // Codes from 256 up are refused without asking IsAlphaNumeric: the euro sign (8364) goes at
    // once, while an accented e (233) is left to its verdict.
    if (typed.unicode() < 256 && gHandler.IsAlphaNumeric(typed.unicode())) return;
    // With "ab-1" and the caret at 3, the character at index 2 is cut, leaving "ab1" with the
    // caret at 2. setText moves the caret to the end, so it is put back; it does not emit
    // textEdited, so this method is not entered again.
    m_pPassword->setText(text.left(caret - 1) + text.mid(caret));
    m_pPassword->setCursorPosition(caret - 1);
}

void CResetPasswordDlg::OnHostReply(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    // A message too short for a header, or one whose code is not awaited, is dropped without
    // touching the dialog.
    if (!header || !TakeAwaited(header->transCode)) return;
    switch (header->transCode) {
    case UserAdminCode::kPasswordUserListReply:
        if (header->errorCode != 0) return ShowErrorText(header->errorCode);
        ShowUserList(reply,
                     {gApp.m_Sessions[kMarketCM].m_nUserId, gApp.m_Sessions[kMarketCD].m_nUserId},
                     m_pExit, false);
        return;
    case UserAdminCode::kUserStatusReply:
        if (header->errorCode != 0)
            ShowErrorText(header->errorCode);
        else
            OnUserStatus(reply);
        // Done after an error as well, so that another user can be chosen after a refusal.
        m_pUsers->setEnabled(true);
        return;
    case UserAdminCode::kResetPasswordReply:
        if (header->errorCode != 0)
            ShowErrorText(header->errorCode);
        else
            OnResetReply();
        m_pUsers->setEnabled(true);
        return;
    default:
        return;
    }
}

void CResetPasswordDlg::OnUserStatus(QByteArrayView reply) {
    const auto r = ReadMessage<UserStatusReply>(reply);
    if (!r) return SetStatusText(QLatin1String(kFaultyReplyText));
    // The status of a user no longer chosen (the list moved on before it came) is not shown:
    // Reset would send his status under another user's id.
    const std::int32_t user = FromWire(r->userId);
    std::int32_t chosen = 0;
    if (!ChosenUserId(chosen) || chosen != user) return;
    // Kept without FromWire, because it goes back in the reset request unchanged.
    m_nEcho = r->echo;
    // Must come before the id is stored: it sets m_nStatusUser to 0, and OnReset would then do
    // nothing.
    ClearUserStatus();
    m_nStatusUser = user;
    m_pUserId->setText(QString::number(user));
    // The exchange's default password of the market, from the settings; shown masked.
    m_pPassword->setText(CAppSettings().GetDefaultPassword(kMarketCD));
    m_pPassword->setCursorPosition(0);
    m_cStatus = r->status;
    if (m_cStatus == 'D' || m_cStatus == 'I') {
        m_pUserStatus->setText(QLatin1String(m_cStatus == 'D' ? "DISABLED" : "INACTIVE"));
        m_pReset->setEnabled(true);
        m_pReset->setFocus();
        MakeDefault(m_pReset);
        return;
    }
    SetStatusText(QLatin1String(kActiveUser));
    m_pUsers->setFocus();
    m_pUserStatus->setText(QStringLiteral("ACTIVE"));
    m_pReset->setEnabled(false);
    // The default password was filled in before the status was looked at, so it is taken out again
    // here.
    m_pPassword->clear();
}

void CResetPasswordDlg::OnResetReply() {
    if (m_cStatus == 'D') m_pUserStatus->setText(QStringLiteral("INACTIVE"));
    SetStatusText(QLatin1String(kResetDone));
}

void CResetPasswordDlg::ShowErrorText(int code) {
    const char* text = ErrorText(kResetPasswordErrors, code);
    SetStatusText(QLatin1String(text ? text : kResetPasswordUnknownError));
}
