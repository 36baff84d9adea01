/*
 * Asks the host of one market for its users, lets a manager pick or type an id, and sends a
 * request to reset that id. Choosing a market clears the list and stores the market in m_nMarket,
 * which then decides how an id is checked, how wide it travels and which text a host error gets. A
 * posted request locks the user list and the Reset button, and the host's answer to it unlocks
 * them, whether it reports success or an error.
 */
#include "limits/ResetUserIdDlg.h"

#include "limits/UserAdminMessages.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The string of each host error code, per market: capital market, currency derivatives.
struct ResetUserIdError {
    int code;
    int cm; // 0: none
    int cd;
};
// A 0 leaves the status line as it is. The same refusal can have a different code on each market:
// "already reset" is 16562 on the capital market and 16683 on currency derivatives.
constexpr ResetUserIdError kResetUserIdErrors[] = {
    {16148, IDS_UA_INVALID_DEALER_ID, IDS_UA_INVALID_DEALER_ID},
    {16260, 0, IDS_UA_USER_DELETED},
    {16560, IDS_UA_CANNOT_LOG_OFF_SELF, 0},
    {16561, IDS_UA_CONTROL_USER_SIGNED_ON, 0},
    {16562, IDS_UA_ALREADY_RESET, 0},
    {16563, IDS_UA_NOT_AUTHORISED, 0},
    {16683, 0, IDS_UA_ALREADY_RESET},
    {16684, 0, IDS_UA_NOT_AUTHORISED},
    {16685, 0, IDS_UA_CONTROL_USER_SIGNED_ON},
};

bool ResetUserIdManages(int market) {
    const CMarketSession& s = gApp.m_Sessions[market];
    return s.m_bLoggedOn == 1 && (s.m_nUserType == kUserCorpMgr || s.m_nUserType == kUserBrMgr);
}

} // namespace

CResetUserIdDlg::CResetUserIdDlg(QWidget* owner)
    : CUserAdminDlg(owner, QStringLiteral("Reset User Id"), kIdUsers, false, kIdStatus) {
    m_pCM = win::NamedItem(new QRadioButton(QStringLiteral("CM"), this), kIdCM);
    m_pCD = win::NamedItem(new QRadioButton(QStringLiteral("CD"), this), kIdCD);
    m_pCM->hide();
    m_pCD->hide();
    // lineEdit() is null while the box is not editable, so this has to come before the textEdited
    // connection below. NoInsert keeps a typed id from joining the list.
    m_pUsers->setEditable(true);
    m_pUsers->setInsertPolicy(QComboBox::NoInsert);
    m_pReset = win::NamedItem(new QPushButton(QStringLiteral("&Reset"), this), kIdReset);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);
    m_pReset->setDefault(true);
    m_pExit->setAutoDefault(false);

    auto* user = new QHBoxLayout;
    user->addWidget(new QLabel(QStringLiteral("User Id:"), this));
    user->addWidget(m_pUsers, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pReset);
    buttons->addWidget(m_pExit);
    auto* page = new QVBoxLayout(this);
    page->addLayout(user);
    page->addLayout(buttons);
    page->addWidget(m_pStatus);
    setMinimumWidth(300);

    connect(m_pCM, &QRadioButton::clicked, this, [this] { OnMarketCM(); });
    connect(m_pCD, &QRadioButton::clicked, this, [this] { OnMarketCD(); });
    connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pUsers, &QComboBox::activated, this, [this] { SetStatusText(QStringLiteral(" ")); });
    connect(m_pUsers->lineEdit(), &QLineEdit::textEdited, this, [this] { OnUserEditUpdate(); });
    // Comes last because it uses the controls built above and already sends the first list
    // request.
    OnInitDialog();
}

void CResetUserIdDlg::OnInitDialog() {
    const bool cd = ResetUserIdManages(kMarketCD);
    const bool cm = ResetUserIdManages(kMarketCM);
    m_pCD->setEnabled(cd);
    m_pCM->setEnabled(cm);
    // If just one market is managed it is taken, with both the current one, and with neither
    // currency derivatives. setChecked does not emit clicked, so ChooseMarket is called directly.
    const int market = !cm ? kMarketCD : !cd ? kMarketCM : gApp.m_nCurrentMarket;
    (market == kMarketCM ? m_pCM : m_pCD)->setChecked(true);
    ChooseMarket(market);
}

void CResetUserIdDlg::OnMarketCM() {
    ChooseMarket(kMarketCM);
}

void CResetUserIdDlg::OnMarketCD() {
    ChooseMarket(kMarketCD);
}

void CResetUserIdDlg::ChooseMarket(int market) {
    m_pUsers->clear();
    m_nMarket = market;
    RequestUsers(market, LimitCode::kUserList);
}

void CResetUserIdDlg::OnUserEditUpdate() {
    SetStatusText(QStringLiteral(" "));
    QLineEdit* edit = m_pUsers->lineEdit();
    const QString text = edit->text();
    // Keeps only the leading run of ASCII digits: "12a4" becomes "12" and "a12" becomes empty. The
    // test against 128 is needed because isDigit also accepts digits of other scripts. setText
    // emits no textEdited, so the handler does not run itself again.
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit() && text.at(digits).unicode() < 128)
        ++digits;
    if (digits < text.size()) edit->setText(text.left(digits));
}

int CResetUserIdDlg::RefusalOf(const QString& text, int market) {
    if (market == kMarketCD) {
        // Read as a number as typed: an empty text is 0.
        const std::int32_t user = TextNumber(text.toLatin1());
        if (user == gApp.m_Sessions[kMarketCD].m_nUserId) return IDS_UA_CANNOT_LOG_OFF_SELF;
        return user < 1 || user > kHighestCDUserId ? IDS_UA_INVALID_DEALER_ID : 0;
    }
    // The capital market's id is 16 bits wide: a text that is no such id is refused before it
    // could name another user.
    bool numeric = false;
    const int user = text.toInt(&numeric);
    // A failed conversion yields 0, so numeric is tested first; otherwise unreadable text would
    // match a session whose id is 0.
    if (numeric && user == gApp.m_Sessions[kMarketCM].m_nUserId) return IDS_UA_CANNOT_LOG_OFF_SELF;
    return !numeric || user < 1 || user > kHighestCMUserId ? IDS_UA_INVALID_DEALER_ID : 0;
}

void CResetUserIdDlg::OnReset() {
    const QString text = m_pUsers->currentText();
    if (const int refusal = RefusalOf(text, m_nMarket)) {
        SetStatusText(StringTable::LoadString(refusal));
        m_pExit->setFocus();
        return;
    }
    bool posted = false;
    if (m_nMarket == kMarketCM) {
        ResetUserIdCMRequest r;
        // Zeroed so that bytes not set below, padding included, go out as 0.
        std::memset(&r, 0, sizeof r);
        r.header = LimitRequestHeader(UserAdminCode::kResetUserIdCM, sizeof r);
        // The cast relies on the range test in RefusalOf: without it, 70000 would be cut to 4464.
        r.userId = ToWire(std::int16_t(text.toInt()));
        posted = Send(kMarketCM, &r, sizeof r, UserAdminCode::kResetUserIdCMReply);
    } else {
        ResetUserIdCDRequest r;
        std::memset(&r, 0, sizeof r);
        r.header = LimitRequestHeader(UserAdminCode::kResetUserIdCD, sizeof r);
        r.userId = ToWire(TextNumber(text.toLatin1()));
        posted = Send(kMarketCD, &r, sizeof r, UserAdminCode::kResetUserIdCDReply);
    }
    // Locks only after a request went out, since without one no reply would come to unlock the
    // controls.
    if (posted) EnableReset(false);
}

void CResetUserIdDlg::EnableReset(bool enable) {
    m_pUsers->setEnabled(enable);
    m_pReset->setEnabled(enable);
}

void CResetUserIdDlg::OnHostReply(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    if (!header || !TakeAwaited(header->transCode)) return;
    switch (header->transCode) {
    case LimitCode::kUserListReply:
        if (header->errorCode != 0) return EnableReset(true);
        // The focus ends on Exit once the list is shown.
        ShowUserList(reply, {gApp.m_Sessions[kMarketCM].m_nUserId,
                             gApp.m_Sessions[kMarketCD].m_nUserId},
                     m_pExit, true);
        m_pExit->setFocus();
        return;
    case UserAdminCode::kResetUserIdCMReply:
    case UserAdminCode::kResetUserIdCDReply: {
        const bool cm = header->transCode == UserAdminCode::kResetUserIdCMReply;
        if (header->errorCode != 0) {
            ShowRejection(header->errorCode);
        } else if (reply.size() < qsizetype(sizeof(MessageHeader) + (cm ? 2 : 4))) {
            SetStatusText(QLatin1String(kFaultyReplyText));
        } else {
            const std::int32_t user =
                cm ? FromWire(ReadAt<std::int16_t>(reply.data(), sizeof(MessageHeader)))
                   : FromWire(ReadAt<std::int32_t>(reply.data(), sizeof(MessageHeader)));
            SetStatusText(QStringLiteral("User ID: %1  reset successfully.").arg(user));
        }
        // Unlocking comes before setFocus because Qt gives no focus to a disabled widget.
        // setCurrentIndex does not emit activated, so the result stays in the status line.
        EnableReset(true);
        m_pUsers->setFocus();
        m_pUsers->setCurrentIndex(0);
        return;
    }
    default:
        return;
    }
}

// The text follows m_nMarket: 16260 shows the deleted-user text on currency derivatives and
// nothing new on the capital market. A code outside the table changes no text either.
void CResetUserIdDlg::ShowRejection(int code) {
    for (const ResetUserIdError& e : kResetUserIdErrors)
        if (e.code == code) {
            if (const int id = m_nMarket == kMarketCM ? e.cm : e.cd)
                SetStatusText(StringTable::LoadString(id));
        }
    m_pExit->setFocus();
}
