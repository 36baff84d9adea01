/*
 * Shows and switches three facilities of a chosen user, each in its own group of controls, over
 * one shared user list and status line. A check asks the host for the current setting, the reply
 * fills the group, and a change then asks for the opposite of what the group shows. Each group
 * remembers whose status it holds, with 0 for nobody, and a change goes out only for that user.
 * Replies come back through OnHostReply, which works out the facility from the transaction code
 * and, for the two trade facilities, from a mark in the header.
 */
#include "limits/TrdModStatusDlg.h"

#include "limits/UserAdminMessages.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

namespace {

constexpr UserAdminErrorText kTrdModStatusErrors[] = {
    {16052, "Function not available"},
    {16070, "Status unchanged"},
    {16104, "System could not complete your transaction - ADMIN notified"},
    {16134, "User is disabled"},
    {16260, "The User has been Deleted"},
    {16264, "The User has been Deleted"},
    {16273, "User does Not Exist"},
    {16684, "Not authorised to reset the user"},
    {16690, "Facility not allowed"},
    {17048, "Trade modification for this User is disabled by Exchange"},
};

struct TrdModStatusGroupText {
    const char* title;
    const char* check;
    const char* change;
};
// Indexed by facility number, like kControls and m_Facilities, so the order of the rows must stay
// in step with them. The letters after '&' differ across all the buttons, Exit's x included, so
// each Alt key reaches one button.
constexpr TrdModStatusGroupText kTrdModStatusTexts[] = {
    {"Trade Mod Status", "&Check Status", "Change &Status"},
    {"COL Status", "Ch&eck Status", "Change S&tatus"},
    {"Trade Cxl Status", "C&heck Status", "Change St&atus"},
};

// Trade modification and trade cancellation share their transaction codes, so these two bytes are
// all that separates their replies. A header without the mark counts as trade modification.
bool TrdModStatusIsCxl(const MessageHeader& header) {
    return header.twoChars[0] == kTradeCxlMark[0] && header.twoChars[1] == kTradeCxlMark[1];
}

// A request of one facility: the trade facilities' bytes 8 and 9 tell them apart.
MessageHeader TrdModStatusHeader(std::int16_t code, int length, CTrdModStatusDlg::Facility f) {
    MessageHeader header = LimitRequestHeader(code, length);
    if (f == CTrdModStatusDlg::kTradeCxl) std::memcpy(header.twoChars, kTradeCxlMark, 2);
    return header;
}

} // namespace

CTrdModStatusDlg::CTrdModStatusDlg(QWidget* owner)
    : CUserAdminDlg(owner, QStringLiteral("Trade Mod/COL/Trade Cxl Status"), kIdUsers, true,
                    kIdStatus) {
    auto* user = new QHBoxLayout;
    user->addWidget(new QLabel(QStringLiteral("User Id"), this));
    user->addWidget(m_pUsers, 1);
    user->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(user);
    for (int i = 0; i < kFacilities; ++i) {
        const Controls& ids = kControls[i];
        const TrdModStatusGroupText& texts = kTrdModStatusTexts[i];
        Group& g = m_Facilities[size_t(i)];
        auto* box = new QGroupBox(QLatin1String(texts.title), this);
        g.userId = win::NamedItem(new QLineEdit(box), ids.userId);
        g.shown = win::NamedItem(new QLineEdit(box), ids.status);
        g.check = win::NamedItem(new QPushButton(QLatin1String(texts.check), box), ids.check);
        g.change = win::NamedItem(new QPushButton(QLatin1String(texts.change), box), ids.change);
        for (QLineEdit* field : {g.userId, g.shown})
            field->setReadOnly(true);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("User Id"), box), 0, 0);
        grid->addWidget(g.userId, 0, 1);
        grid->addWidget(g.check, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Status"), box), 1, 0);
        grid->addWidget(g.shown, 1, 1);
        grid->addWidget(g.change, 1, 2);
        page->addWidget(box);
        // A copy for the lambdas below, which run long after the loop variable is gone.
        const auto f = Facility(i);
        connect(g.check, &QPushButton::clicked, this, [this, f] { OnCheck(f); });
        connect(g.change, &QPushButton::clicked, this, [this, f] { OnChange(f); });
        for (QPushButton* b : {g.check, g.change}) {
            // An auto-default button would take over the Enter key on getting the focus; turned
            // off, Enter stays with the button MakeDefault picked. The buttons stay disabled until
            // there is a user list to work with.
            b->setAutoDefault(false);
            b->setEnabled(false);
        }
    }
    page->addWidget(m_pStatus);
    m_pExit = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);
    m_pExit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pExit);
    page->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pUsers, &QComboBox::activated, this, [this] { OnUserChange(); });
    OnInitDialog();
}

void CTrdModStatusDlg::OnInitDialog() {
    RequestUsers(kMarketCD, LimitCode::kUserList);
    SetStatusText(StringTable::LoadString(IDS_LMT_SENDING));
    MakeDefault(m_Facilities[kTradeMod].check);
}

// Goes through the buttons of all the groups, so the former default loses its role when another
// button gets it.
void CTrdModStatusDlg::MakeDefault(QPushButton* button) {
    for (Group& g : m_Facilities)
        for (QPushButton* b : {g.check, g.change})
            b->setDefault(b == button);
}

// Empties every group, so no status of the former user stays on show or can be changed. Each
// change button has to wait for a new check.
void CTrdModStatusDlg::OnUserChange() {
    for (int i = 0; i < kFacilities; ++i) {
        Clear(Facility(i));
        m_Facilities[size_t(i)].check->setEnabled(true);
        m_Facilities[size_t(i)].change->setEnabled(false);
    }
}

// A user of 0 is what blocks OnChange. The old status and echo stay in the group but are not used
// while user is 0. The shared status line is emptied too, so a message has to be set after this
// call, not before.
void CTrdModStatusDlg::Clear(Facility f) {
    m_Facilities[f].user = 0;
    m_Facilities[f].userId->clear();
    m_Facilities[f].shown->clear();
    SetStatusText(QString());
}

void CTrdModStatusDlg::OnCheck(Facility f) {
    std::int32_t user = 0;
    // Without a chosen id nothing is sent and the controls stay as they are.
    if (!ChosenUserId(user)) return;
    UserIdMsg r;
    std::memset(&r, 0, sizeof r);
    const bool col = f == kCol;
    r.header = TrdModStatusHeader(col ? UserAdminCode::kColStatus : UserAdminCode::kTradeStatus,
                                  sizeof r, f);
    r.userId = ToWire(user);
    Send(kMarketCD, &r, sizeof r,
         col ? UserAdminCode::kColStatusReply : UserAdminCode::kTradeStatusReply);
    // The check and the list are held while the answer is due, so the user cannot be switched
    // under a pending check.
    m_Facilities[f].check->setEnabled(false);
    m_pUsers->setEnabled(false);
    SetStatusText(StringTable::LoadString(IDS_LMT_SENDING));
}

void CTrdModStatusDlg::OnChange(Facility f) {
    Group& g = m_Facilities[f];
    // Only the user whose status the group shows can be changed.
    if (g.user == 0) return;
    const bool col = f == kCol;
    // The request is the reverse of the status on show: a COL group showing "Disable" sends '1', a
    // trade group showing "Enable" sends 'N'.
    const bool enable = g.status == kDisabled;
    FacilityChangeRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = TrdModStatusHeader(col ? UserAdminCode::kColChange : UserAdminCode::kTradeChange,
                                  sizeof r, f);
    r.userId = ToWire(g.user);
    r.setting = col ? (enable ? '1' : '0') : (enable ? 'Y' : 'N');
    // Neither FromWire nor ToWire touches this value, so its bytes return in the order they came.
    r.echo = g.echo; // as the host sent it
    r.modify = 'M';
    Send(kMarketCD, &r, sizeof r,
         col ? UserAdminCode::kColChangeReply : UserAdminCode::kTradeChangeReply);
    // Prevents a second change from going out before the first is answered.
    g.change->setEnabled(false);
    SetStatusText(StringTable::LoadString(IDS_LMT_SENDING));
}

void CTrdModStatusDlg::OnHostReply(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    if (!header || !TakeAwaited(header->transCode)) return;
    const std::int16_t code = header->transCode;
    if (code == LimitCode::kUserListReply) {
        // The checks become usable only once a list is actually shown; an error or a list that
        // cannot be shown leaves them as they were.
        if (header->errorCode == 0 && ShowUserList(reply, {}, m_pExit, true))
            for (Group& g : m_Facilities)
                g.check->setEnabled(true);
        return;
    }
    // Starts as COL; the trade codes replace it, and any code that is neither trade nor COL ends
    // the method.
    Facility f = kCol;
    if (code == UserAdminCode::kTradeStatusReply || code == UserAdminCode::kTradeChangeReply)
        f = TrdModStatusIsCxl(*header) ? kTradeCxl : kTradeMod;
    else if (code != UserAdminCode::kColStatusReply && code != UserAdminCode::kColChangeReply)
        return;
    const bool changed =
        code == UserAdminCode::kTradeChangeReply || code == UserAdminCode::kColChangeReply;
    // On an error OnStatus is not called, so the group keeps the user and status it had.
    if (header->errorCode != 0)
        ShowErrorText(header->errorCode);
    else
        OnStatus(f, reply, changed);
    if (f == kCol) {
        // Whatever the COL reply said, its check and the user list are usable again, and its
        // change while the group shows a user's status.
        Group& col = m_Facilities[kCol];
        m_pUsers->setEnabled(true);
        col.check->setEnabled(true);
        col.change->setEnabled(col.user != 0);
        // Runs after ShowErrorText, so with a status on show the focus moves from Exit to the
        // change button.
        if (col.user != 0) col.change->setFocus();
    }
}

void CTrdModStatusDlg::OnStatus(Facility f, QByteArrayView reply, bool changed) {
    // A change reply may be shorter than a status reply, as the echo is read only from the latter.
    // The test has to come before the reads at fixed offsets below.
    if (reply.size() < (changed ? kFacilityChangedLength : qsizetype(sizeof(FacilityStatusReply))))
        return SetStatusText(QLatin1String(kFaultyReplyText));
    Group& g = m_Facilities[f];
    // The answer for a user no longer chosen (the list moved on before it came) is not shown:
    // a change would go out under the status of another user.
    const std::int32_t user =
        FromWire(ReadAt<std::int32_t>(reply.data(), offsetof(FacilityStatusReply, userId)));
    std::int32_t chosen = 0;
    // If a change for user 101 is answered after the list has moved to 205, the success is
    // reported but the groups stay empty.
    if (!ChosenUserId(chosen) || chosen != user) {
        if (changed) SetStatusText(QLatin1String(kModifySuccessful));
        return;
    }
    // The echo value goes back as the host sent it; a change reply does not renew it.
    if (!changed) g.echo = ReadAt<std::int32_t>(reply.data(), offsetof(FacilityStatusReply, echo));
    Clear(f);
    g.user = user;
    g.userId->setText(QString::number(user));
    // Only the one enabling character counts as enabled; any other value shows as "Disable". After
    // a change, too, the status comes from the reply and is not assumed from the request.
    const bool on = reply[offsetof(FacilityStatusReply, setting)] == (f == kCol ? '1' : 'Y');
    g.status = on ? kEnabled : kDisabled;
    g.shown->setText(QLatin1String(on ? "Enable" : "Disable"));
    if (changed) {
        SetStatusText(QLatin1String(kModifySuccessful));
        // OnHostReply restores the COL buttons, the list and the focus itself.
        if (f == kCol) return;
    } else {
        // After a check, Enter triggers the change that the fresh status now allows.
        MakeDefault(g.change);
    }
    m_pUsers->setEnabled(true);
    g.check->setEnabled(true);
    g.change->setEnabled(true);
    g.change->setFocus();
}

void CTrdModStatusDlg::ShowErrorText(int code) {
    // A code missing from the table leaves the status line as it was, and the focus still goes to
    // Exit.
    if (const char* text = ErrorText(kTrdModStatusErrors, code)) SetStatusText(QLatin1String(text));
    m_pExit->setFocus();
}
