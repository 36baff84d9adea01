#pragma once

// What the four user administration dialogs share (reset password, reset user id, trade
// facility status, unlock user): a modal dialog that is a message target, so that the routing
// hands it its host replies (message 1225), a user list of the member's users filled from a list
// reply, a status line, the posting of requests to a market's host and the table of host error
// codes each dialog turns into its own texts.

#include "limits/ValueLimitRequest.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QByteArrayView>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <map>

class QComboBox;
class QLabel;

// One host error code and the text a dialog shows for it.
struct UserAdminErrorText {
    int code;
    const char* text;
};

class CUserAdminDlg : public QDialog, public win::CMsgTarget {
public:
    // Shown for a reply too short for what it should hold.
    static constexpr char kFaultyReplyText[] = "Error in response - Please Try Again ";
    // Shown for a user list of more than 100 ids.
    static constexpr char kTooManyUsers[] = "More than 100 users: the list cannot be shown";

    // The time limit of the wait for the replies awaited: when none came, the status line says
    // so.
    static constexpr int kHostWaitTimer = 1;

    QString StatusText() const;
    QComboBox* Users() const { return m_pUsers; }

protected:
    // The user list (with its control id) and the status line are the caller's to place.
    CUserAdminDlg(QWidget* owner, const QString& title, int usersId, bool sortedUsers,
                  int statusId);

    // A host reply as the routing handed it, bounded by the length its header gives.
    virtual void OnHostReply(QByteArrayView reply) = 0;

    void SetStatusText(const QString& text);
    // Posts a finished request to a market's host; false when it could not be posted.
    static bool PostRequest(int market, const void* request, int length);
    // A user list request (the 48-byte layout) under the code given, with the market's member
    // id and, when asked and the market's user is a branch manager, his branch.
    // The dialog then awaits the list reply (the request's code + 1).
    bool RequestUsers(int market, std::int16_t code, bool branchOfBranchManager = true);
    // Posts a request and awaits its reply when it was posted.
    bool Send(int market, const void* request, int length, std::int16_t replyCode);
    // Lists the ids of a user list reply as "%d", except the ones left out; with items already
    // listed, an id listed before is not added again. More than 100 ids list nothing.
    LimitListResult TakeUserList(QByteArrayView reply, std::initializer_list<std::int32_t> leaveOut);
    // A request whose reply the dialog now waits for; a reply of that code is taken only while
    // one is awaited (a replay or another window's reply is not).
    void Await(std::int16_t replyCode) { ++m_Awaited[replyCode]; }
    bool TakeAwaited(std::int16_t replyCode);
    // A user list reply as most dialogs show it: the ids listed, the first selected with the
    // focus and the status line emptied (true); a list too long (said when asked) or faulty
    // leaves the list as it was and gives `exit` the focus (false).
    bool ShowUserList(QByteArrayView reply, std::initializer_list<std::int32_t> leaveOut,
                      QWidget* exit, bool sayTooMany);
    // The user list's text read as a number; false for an empty text.
    bool ChosenUserId(std::int32_t& id) const;
    // The text of an error code, or null when the table has none.
    template <std::size_t N>
    static const char* ErrorText(const UserAdminErrorText (&table)[N], int code) {
        for (const UserAdminErrorText& e : table)
            if (e.code == code) return e.text;
        return nullptr;
    }

    QComboBox* m_pUsers = nullptr;
    QLabel* m_pStatus = nullptr;

private:
    bool m_bSortedUsers;
    std::map<std::int16_t, int> m_Awaited;
    CAwaitedReply m_HostWait{kHostWaitTimer};
};

// Lets the menu commands run the reset password, reset user id, trade facility status and
// unlock user dialogs.
void InstallUserAdminDialogs();
