/*
 * Takes a user from locked to unlocked in three exchanges with the host. The constructor asks for
 * the user list, whose reply switches on Get Details; the details reply fills in the addresses and
 * switches on Send Request; the unlock reply switches that off again and moves on to Exit.
 * OnGetDetails empties m_cLocked, m_Echo and m_Addresses and OnUserDetails fills them, so an
 * unlock request needs a details reply first. Replies enter through OnHostReply, which drops those
 * not awaited.
 */
#include "limits/UnlockUserDlg.h"

#include "limits/UserAdminMessages.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The reason travels in a 25-byte field: the longest text here, "VSAT/LL fluctuation", takes 19,
// and a new one has to fit as well.
constexpr const char* kUnlockReasons[] = {"VSAT/LL down", "VSAT/LL slow", "VSAT/LL fluctuation"};
constexpr int kUnlockAlreadyUnlocked = 16810;
constexpr int kUnlockDuplicate = 16811;

std::int32_t UnlockOwnUserId() {
    return gApp.m_Sessions[kMarketCD].m_nUserId;
}

// An empty result carries meaning for OnUserDetails: no primary address makes the details invalid,
// and an empty secondary address ends the list.
QString UnlockAddress(const char* field) {
    return QString::fromLatin1(TrimmedRight(FieldText(field, kIpAddressWidth)));
}

} // namespace

CUnlockUserDlg::CUnlockUserDlg(QWidget* owner)
    : CUserAdminDlg(owner, QStringLiteral("Unlock User"), kIdUsers, true, kIdStatus) {
    m_pGetDetails =
        win::NamedItem(new QPushButton(QStringLiteral("&Get Details"), this), kIdGetDetails);
    m_pPrimaryIp = win::NamedItem(new QLineEdit(this), kIdPrimaryIp);
    m_pPrimaryIp->setReadOnly(true);
    m_pSecondaryIps = win::NamedItem(new QListWidget(this), kIdSecondaryIps);
    m_pReason = win::NamedItem(new QComboBox(this), kIdReason);
    m_pSendRequest =
        win::NamedItem(new QPushButton(QStringLiteral("&Send Request"), this), kIdSendRequest);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("User ID"), this), 0, 0);
    grid->addWidget(m_pUsers, 0, 1);
    grid->addWidget(m_pGetDetails, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Primary IP"), this), 1, 0);
    grid->addWidget(m_pPrimaryIp, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Secondary IPs"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_pSecondaryIps, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Reason for unlocking:"), this), 3, 0);
    grid->addWidget(m_pReason, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pSendRequest);
    buttons->addWidget(m_pExit);
    auto* page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addLayout(buttons);
    page->addWidget(m_pStatus);
    setMinimumWidth(360);

    // A push button in a QDialog is auto-default unless told otherwise and would take over the
    // default role with the focus; with that off, MakeDefault alone decides which button Enter
    // presses.
    for (QPushButton* b : {m_pGetDetails, m_pSendRequest, m_pExit})
        b->setAutoDefault(false);
    connect(m_pGetDetails, &QPushButton::clicked, this, [this] { OnGetDetails(); });
    connect(m_pSendRequest, &QPushButton::clicked, this, [this] { OnSendRequest(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires when the user picks an item, not when code moves the selection.
    // OnUserDetails relies on this: its setCurrentText must not run OnUserChange, which would wipe
    // the details being shown.
    connect(m_pUsers, &QComboBox::activated, this, [this] { OnUserChange(); });
    OnInitDialog();
}

void CUnlockUserDlg::OnInitDialog() {
    FillReasons();
    // One column of addresses, no header, the dialog's grey behind it.
    m_pSecondaryIps->setSelectionMode(QAbstractItemView::SingleSelection);
    // The frame is added on both sides, so 125 pixels remain inside it: a 1-pixel frame gives a
    // width of 127.
    m_pSecondaryIps->setFixedWidth(125 + 2 * m_pSecondaryIps->frameWidth());
    QPalette grey = m_pSecondaryIps->palette();
    grey.setColor(QPalette::Base, QColor(212, 208, 200));
    m_pSecondaryIps->setPalette(grey);
    MakeDefault(m_pGetDetails);
    EnableDetails(false);
    m_pGetDetails->setEnabled(false);
    // With false the request carries branch 0 even when the user is a branch manager. Get Details
    // stays off until the reply arrives.
    if (RequestUsers(kMarketCD, UserAdminCode::kUnlockUserList, false))
        SetStatusText(QLatin1String(kRequestSent));
}

void CUnlockUserDlg::FillReasons() {
    // The list shows its items in upper case, and the reason sent is the text shown.
    for (const char* reason : kUnlockReasons)
        m_pReason->addItem(QString::fromLatin1(reason).toUpper());
    // Sorted, the reasons run DOWN, FLUCTUATION, SLOW, so index 0, also the choice ClearDetails
    // goes back to, is "VSAT/LL DOWN".
    m_pReason->model()->sort(0);
    m_pReason->setCurrentIndex(0);
}

void CUnlockUserDlg::MakeDefault(QPushButton* button) {
    for (QPushButton* b : {m_pGetDetails, m_pSendRequest, m_pExit})
        b->setDefault(b == button);
}

void CUnlockUserDlg::ClearDetails() {
    m_pPrimaryIp->clear();
    m_pReason->setCurrentIndex(0);
    m_pSecondaryIps->clear();
}

// Get Details belongs to the group, so callers that pass false and still want it switch it on
// afterwards, as OnUserChange does. Exit is switched on here but not off.
void CUnlockUserDlg::EnableDetails(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_pPrimaryIp, m_pReason, m_pSendRequest,
                                                      m_pSecondaryIps, m_pGetDetails})
        w->setEnabled(enable);
    if (enable) m_pExit->setEnabled(true);
}

void CUnlockUserDlg::ClearAddresses() {
    m_Addresses.clear();
}

// Whatever was fetched belongs to the user chosen before. Resetting m_cLocked as well makes
// OnSendRequest refuse until new details arrive.
void CUnlockUserDlg::OnUserChange() {
    ClearDetails();
    EnableDetails(false);
    m_pGetDetails->setEnabled(true);
    ClearAddresses();
    m_cLocked = 0;
}

void CUnlockUserDlg::OnGetDetails() {
    std::int32_t user = 0;
    if (!ChosenUserId(user)) return;
    // The list already leaves the manager's own id out; this check holds even if the id got into
    // the list some other way.
    if (user == UnlockOwnUserId()) return SetStatusText(QLatin1String(kOwnUser));
    std::memset(m_Echo, 0, sizeof m_Echo);
    UserIdMsg r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(UserAdminCode::kUserDetails, sizeof r);
    r.userId = ToWire(user);
    Send(kMarketCD, &r, sizeof r, UserAdminCode::kUserDetailsReply);
    SetStatusText(QLatin1String(kRequestSent));
    // The buttons stay off while the details are fetched. OnHostReply switches Exit back on for a
    // details reply, be it complete, too short or a rejection.
    for (QPushButton* b : {m_pSendRequest, m_pGetDetails, m_pExit})
        b->setEnabled(false);
    ClearAddresses();
    m_cLocked = 0;
}

void CUnlockUserDlg::OnSendRequest() {
    SetStatusText(QStringLiteral(" "));
    std::int32_t user = 0;
    if (!ChosenUserId(user)) return;
    const QString reason = m_pReason->currentText();
    if (reason.isEmpty()) return SetStatusText(QLatin1String(kNoReason));
    // The flag comes from the last details reply, and 0 means none has been taken since the user
    // changed or details were last asked for. That case gets the same text as a user who is not
    // locked.
    if (m_cLocked != 'Y' && m_cLocked != 'y') return SetStatusText(QLatin1String(kAlreadyUnlocked));
    RequestUnlock(user, reason);
}

void CUnlockUserDlg::RequestUnlock(std::int32_t user, const QString& reason) {
    UnlockUserRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(UserAdminCode::kUnlockUser, sizeof r);
    r.userId = ToWire(user);
    // The four bytes go back as they came in the details reply, with no change of byte order,
    // unlike the user id above.
    std::memcpy(r.echo, m_Echo, sizeof r.echo);
    SetPaddedText(r.memberId, FieldText(gApp.m_Sessions[kMarketCD].m_szMemberId));
    SetPaddedText(r.reason, reason.toLatin1());
    Send(kMarketCD, &r, sizeof r, UserAdminCode::kUnlockUserReply);
}

void CUnlockUserDlg::OnHostReply(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    // The awaited count goes down before the error code is looked at, so a rejection also ends the
    // wait for its request.
    if (!header || !TakeAwaited(header->transCode)) return;
    const std::int16_t code = header->transCode;
    if (header->errorCode != 0) {
        ShowRejection(header->errorCode, reply);
        if (code == UserAdminCode::kUserDetailsReply) {
            // Exit went while the details were asked for; the dialog stays closable.
            m_pExit->setEnabled(true);
        }
        return;
    }
    switch (code) {
    case UserAdminCode::kUnlockUserListReply:
        return TakeUserList(reply);
    case UserAdminCode::kUserDetailsReply:
        OnUserDetails(reply);
        m_pExit->setEnabled(true);
        return;
    case UserAdminCode::kUnlockUserReply:
        // Sending again takes another Get Details, whose reply switches the button back on through
        // EnableDetails.
        m_pSendRequest->setEnabled(false);
        SetStatusText(QLatin1String(kUnlockSent));
        m_pExit->setFocus();
        MakeDefault(m_pExit);
        return;
    default:
        return;
    }
}

void CUnlockUserDlg::TakeUserList(QByteArrayView reply) {
    // The manager's own id is left out, as he may not unlock himself. If it was the one id sent,
    // the box stays empty and Get Details does nothing, because ChosenUserId fails.
    const LimitListResult result = CUserAdminDlg::TakeUserList(reply, {UnlockOwnUserId()});
    if (result == LimitListResult::Taken) {
        m_pUsers->setCurrentIndex(0);
        m_pGetDetails->setEnabled(true);
    }
    SetStatusText(result == LimitListResult::Faulty ? QLatin1String(kFaultyReplyText)
                                                    : QString());
    m_pUsers->setFocus();
}

// Returns true once the details are shown and can be acted on. On both failures m_cLocked keeps
// the 0 that OnGetDetails gave it, and Get Details comes back on for another try.
bool CUnlockUserDlg::OnUserDetails(QByteArrayView reply) {
    const auto r = ReadMessage<UserDetailsReply>(reply);
    if (!r) {
        SetStatusText(QLatin1String(kFaultyReplyText));
        m_pGetDetails->setEnabled(true);
        return false;
    }
    m_pSecondaryIps->clear();
    // The user may have picked someone else while waiting, so the selection goes back to the user
    // the reply names, if he is listed.
    m_pUsers->setCurrentText(QString::number(FromWire(r->userId)));
    std::memcpy(m_Echo, r->echo, sizeof m_Echo);
    const QString primary = UnlockAddress(r->primaryIp);
    if (primary.isEmpty()) {
        SetStatusText(QLatin1String(kInvalidAddress));
        m_pPrimaryIp->clear();
        m_pSendRequest->setEnabled(false);
        m_pGetDetails->setEnabled(true);
        m_pGetDetails->setFocus();
        MakeDefault(m_pGetDetails);
        return false;
    }
    m_pPrimaryIp->setText(primary);
    m_Addresses = {primary};
    // The first empty field ends the list, even if later ones are filled. Each address goes in at
    // row 0 but at the end of m_Addresses: secondaries B and C show as C, B while m_Addresses
    // holds primary, B, C.
    for (const auto& field : r->secondaryIps) {
        const QString address = UnlockAddress(field);
        if (address.isEmpty()) break;
        // The last address stands on top.
        m_pSecondaryIps->insertItem(0, address);
        m_Addresses.append(address);
    }
    m_cLocked = r->locked;
    EnableDetails(true);
    m_pReason->setFocus();
    MakeDefault(m_pSendRequest);
    SetStatusText(QStringLiteral(" "));
    return true;
}

void CUnlockUserDlg::ShowRejection(int code, QByteArrayView reply) {
    // A rejection may be shorter than a full message. The id is read from byte 40, right behind
    // the header, if all 44 bytes are there; otherwise the text goes without it.
    const QString user =
        reply.size() >= qsizetype(sizeof(UserIdMsg))
            ? QString::number(FromWire(ReadAt<std::int32_t>(reply.data(), sizeof(MessageHeader))))
            : QString();
    if (code == kUnlockAlreadyUnlocked)
        SetStatusText(QStringLiteral("User ") + user + QStringLiteral(" Already Unlocked "));
    else if (code == kUnlockDuplicate)
        SetStatusText(QStringLiteral("Duplicate request for user ") + user);
    else
        SetStatusText(QString());
    m_pUsers->setEnabled(true);
    m_pGetDetails->setEnabled(true);
}
