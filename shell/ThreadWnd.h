#pragma once

// CThreadWnd: the hidden window of a thread (each worker's, and the main thread's own). The
// main thread reaches a worker only by sending requests to this window; the worker carries them
// out in its own loop, so that the windows it makes belong to it (their sockets, timers and
// messages are handled there) and the databases it opens are on its own tasks.

#include "platform/win/MsgTarget.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct NetworkProfile;

// The broadcast streams a broadcast network window accepts: a count (0 to 2) and the streams.
struct BcastStreamList {
    unsigned char count = 0;
    unsigned char streams[2] = {0, 0};
    // As the broadcast link takes it: the count byte followed by the stream bytes.
    QByteArray Bytes() const;
};

// What 1258 decides from the profile's two broadcast channels.
struct BcastStreamPlan {
    bool createWindow = false; // whether a broadcast network window is made
    BcastStreamList list;
    // The stream of each market the window serves, -1 for a market it does not serve.
    int marketStream[2] = {-1, -1};
};
// The stream list of a profile. channelRole[m] is market m's channel letter ('P' primary,
// 'S' secondary); streamOf(m) is market m's stream number.
BcastStreamPlan BuildBcastStreamList(const NetworkProfile& profile, const char channelRole[2],
                                     const std::function<int(int market)>& streamOf);

// How the thread windows make the windows of other subsystems. Each maker runs in the thread
// that makes the window and answers the new object, or null; the thread window gives it its
// handle there. Installed once at start-up (or by a test) before the threads run.
struct ThreadWindowMakers {
    // The broadcast network window (1258) with the stream list, and an interactive network
    // window of a market (1259); CAppData::InstallNetworkWindowMakers installs them.
    std::function<std::unique_ptr<win::CMsgTarget>(const BcastStreamList&)> bcastNetworkWnd;
    std::function<std::unique_ptr<win::CMsgTarget>(int market)> interactiveNetworkWnd;
    // The windows of 1260, by kind (the kinds of kThreadWindowKinds).
    std::function<std::unique_ptr<win::CMsgTarget>(int kind)> kindWindow;
};
void SetThreadWindowMakers(ThreadWindowMakers makers);
const ThreadWindowMakers& GetThreadWindowMakers();
// The maker of one kind's window of 1260, which the subsystem that builds that window installs
// (at start-up, before the threads run); it makes the kind in place of kindWindow. Null removes
// it.
void SetThreadKindWindowMaker(int kind, std::function<std::unique_ptr<win::CMsgTarget>()> maker);

// The request of 1260 that makes the Configure Alerts dialog (in thread 3), and the entry of the
// dialog table that holds it.
inline constexpr int kAlertsDialogRequest = 21;
inline constexpr int kAlertsDialogEntry = 21;
inline constexpr int kAlertsDialogThread = 3;

// How 1260 records the window it made for a kind.
enum class ThreadWindowRecord {
    KindTable,      // in the window-kind table, kept out of themes and colour schemes
    KindTableShown, // in the window-kind table as it is; an error box when none was made
    PrintRelay,     // as the print relay, not in the table; an error box when none was made
    Dialog,         // in the dialog table, at its entry
};
struct ThreadWindowKind {
    int kind;
    ThreadWindowRecord record;
    int dialogEntry; // for Dialog
};
// The kinds 1260 makes; any other kind makes nothing.
extern const ThreadWindowKind kThreadWindowKinds[8];

class CThreadWnd : public win::CMsgTarget {
public:
    // The box a worker shows when the ticker relay or the print relay was not made.
    static constexpr const char* kThreadInitError =
        "Couldn't initialize application threads!\n\nApplication may terminate abnormally.";

    explicit CThreadWnd(int index);
    ~CThreadWnd() override;

    int ThreadIndex() const { return m_nThreadIndex; }
    // Destroys every window and dialog this thread made and still holds; on its own thread,
    // as the thread ends.
    void DestroyOwnedWindows();

private:
    win::LRESULT OnCreateBcastNetworkWnd();
    win::LRESULT OnCreateInteractiveNetworkWnds();
    win::LRESULT OnCreateThreadWindow(int kind);
    win::LRESULT OnDestroyDialogSlot(int entry);
    win::LRESULT OnStop();

    int m_nThreadIndex;
    // The network windows and the print relay made here; they live until the thread ends.
    std::vector<std::unique_ptr<win::CMsgTarget>> m_OwnedWindows;
};
