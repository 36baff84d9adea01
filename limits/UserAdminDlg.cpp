/*
 * Carries what the user administration dialogs have in common, from posting a request to accepting
 * its reply. Send posts, counts the reply code in m_Awaited and starts the wait in m_HostWait; the
 * message handler set up in the constructor passes each non-empty reply to the derived
 * OnHostReply, which calls TakeAwaited to learn whether the reply is its own. Derived dialogs then
 * fill the user list through TakeUserList or ShowUserList and read the choice with ChosenUserId.
 */
#include "limits/UserAdminDlg.h"

#include "limits/ResetPasswordDlg.h"
#include "limits/ResetUserIdDlg.h"
#include "limits/TrdModStatusDlg.h"
#include "limits/UnlockUserDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/PooledMessage.h"
#include "shell/CommandDialogs.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <cstring>
#include <span>

CUserAdminDlg::CUserAdminDlg(QWidget* owner, const QString& title, int usersId, bool sortedUsers,
                             int statusId)
    : QDialog(owner), m_bSortedUsers(sortedUsers) {
    setWindowTitle(title);
    m_pUsers = win::NamedItem(new QComboBox(this), usersId);
    m_pStatus = win::NamedItem(new QLabel(this), statusId);
    m_pStatus->setFrameShape(QFrame::Panel);
    m_pStatus->setFrameShadow(QFrame::Sunken);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 6);
    OnMessage(Msg::HostMessage, [this](win::WPARAM, win::LPARAM block) {
        const std::span<uint8_t> m = PooledMessage(block);
        // The bytes are copied so that the pool block can be given back at once, whatever
        // OnHostReply does. The copy lasts for this call: a handler that needs bytes later has to
        // keep its own.
        const QByteArray reply(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()));
        if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        if (!reply.isEmpty()) OnHostReply(reply);
        return win::LRESULT(0);
    });
    // A request the dialog sent while it was being made (its user list) waits from now on.
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        for (const auto& [code, count] : m_Awaited)
            if (count > 0) {
                // One wait stands for all awaited replies, so the first code with a count, the
                // lowest in the map, is enough.
                m_HostWait.Sent(GetSafeHwnd(), code);
                break;
            }
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        // Running out of time leaves m_Awaited as it is, so a reply that comes late is still
        // taken.
        if (m_HostWait.OnTimer(id)) SetStatusText(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        return win::LRESULT(0);
    });
}

QString CUserAdminDlg::StatusText() const {
    return m_pStatus->text();
}

void CUserAdminDlg::SetStatusText(const QString& text) {
    m_pStatus->setText(text);
}

bool CUserAdminDlg::PostRequest(int market, const void* request, int length) {
    return gHandler.PostDataMessage(gHandler.GetInteractiveWindow(market), Msg::SendRequest, 0,
                                    request, length) == 1;
}

bool CUserAdminDlg::RequestUsers(int market, std::int16_t code, bool branchOfBranchManager) {
    const CMarketSession& session = gApp.m_Sessions[market];
    UserListRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(code, sizeof r);
    SetPaddedText(r.memberId, FieldText(session.m_szMemberId));
    // Branch 0 goes out unless the caller asks for the branch and the session's user is a branch
    // manager.
    const bool branch = branchOfBranchManager && session.m_nUserType == kUserBrMgr;
    r.branchId = ToWire(std::int16_t(branch ? session.m_nBranch : 0));
    // List replies are numbered one above their request: 5116 is answered by 5117.
    return Send(market, &r, sizeof r, std::int16_t(code + 1));
}

bool CUserAdminDlg::Send(int market, const void* request, int length, std::int16_t replyCode) {
    // Counting after the post means a failed one leaves nothing awaited.
    if (!PostRequest(market, request, length)) return false;
    Await(replyCode);
    m_HostWait.Sent(GetSafeHwnd(), replyCode);
    return true;
}

LimitListResult CUserAdminDlg::TakeUserList(QByteArrayView reply,
                                            std::initializer_list<std::int32_t> leaveOut) {
    std::vector<std::int32_t> ids;
    const LimitListResult result = CUserLimitRequest().TakeUserList(reply, ids);
    if (result != LimitListResult::Taken) return result;
    // Taken before the loop, so a first list is added without a search and keeps any repeated id,
    // while a later list adds just the ids not yet shown.
    const bool listedBefore = m_pUsers->count() > 0;
    for (std::int32_t id : ids) {
        if (std::find(leaveOut.begin(), leaveOut.end(), id) != leaveOut.end()) continue;
        const QString text = QString::number(id);
        if (listedBefore && m_pUsers->findText(text, Qt::MatchExactly) >= 0) continue;
        m_pUsers->addItem(text);
    }
    // The items are texts and sort as such: "1001" comes before "205".
    if (m_bSortedUsers) m_pUsers->model()->sort(0);
    return result;
}

bool CUserAdminDlg::ShowUserList(QByteArrayView reply,
                                 std::initializer_list<std::int32_t> leaveOut, QWidget* exit,
                                 bool sayTooMany) {
    switch (TakeUserList(reply, leaveOut)) {
    case LimitListResult::Taken:
        m_pUsers->setFocus();
        // The first id added to an empty box becomes the current one and keeps that role when
        // sorting moves it, so the top row has to be chosen explicitly.
        m_pUsers->setCurrentIndex(0);
        SetStatusText(QString());
        return true;
    case LimitListResult::TooLong:
        // Without sayTooMany the status line keeps its old text.
        if (sayTooMany) SetStatusText(QLatin1String(kTooManyUsers));
        break;
    case LimitListResult::Faulty:
        SetStatusText(QLatin1String(kFaultyReplyText));
        break;
    }
    exit->setFocus();
    return false;
}

// Counts are kept per code: two requests for the same reply let two replies through and a third is
// refused. Entries stay in the map at 0, hence the test for 0 beside the one for a missing code.
// The wait is dropped when the last count reaches 0.
bool CUserAdminDlg::TakeAwaited(std::int16_t replyCode) {
    const auto awaited = m_Awaited.find(replyCode);
    if (awaited == m_Awaited.end() || awaited->second == 0) return false;
    --awaited->second;
    if (std::all_of(m_Awaited.begin(), m_Awaited.end(),
                    [](const auto& a) { return a.second == 0; }))
        m_HostWait.Drop();
    return true;
}

// With no text, id is left untouched, so callers must check the result before using it.
bool CUserAdminDlg::ChosenUserId(std::int32_t& id) const {
    const QString text = m_pUsers->currentText();
    if (text.isEmpty()) return false;
    id = TextNumber(text.toLatin1());
    return true;
}

void InstallUserAdminDialogs() {
    using CommandDialogs::Dialog;
    using CommandDialogs::DialogMaker;
    // Each line ties a dialog's command value to a maker for its class; a further dialog of this
    // family needs its own line here.
    CommandDialogs::SetMaker(Dialog::ResetPassword, DialogMaker<CResetPasswordDlg>());
    CommandDialogs::SetMaker(Dialog::ResetUserId, DialogMaker<CResetUserIdDlg>());
    CommandDialogs::SetMaker(Dialog::TradeModStatus, DialogMaker<CTrdModStatusDlg>());
    CommandDialogs::SetMaker(Dialog::UnlockUser, DialogMaker<CUnlockUserDlg>());
}
