/*
 * Carries out the requests sent to a thread's hidden window: making network windows, tools and
 * relays, running database requests, destroying single windows and ending the thread. The
 * constructor ties each message to its handler; the handlers get new objects from the makers
 * installed at start-up, create the handle on the current thread and record the result in gApp, so
 * that other code can find it. Ownership goes to the window-kind table, a dialog slot or
 * m_OwnedWindows, depending on the kind. DestroyOwnedWindows goes through all three, picking
 * shared entries by thread id, and must therefore run on the thread that made them.
 */
#include "shell/ThreadWnd.h"

#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/NetworkProfile.h"
#include "shell/ThreadWindowRequests.h"
#include "shell/WindowKinds.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <map>

namespace {

// Written once at start-up before the threads run; read-only afterwards.
ThreadWindowMakers threadWndS_makers;
std::map<int, std::function<std::unique_ptr<win::CMsgTarget>()>> s_kindMakers;

// The window of a kind of 1260 from the kind's own maker, else from the general one.
std::unique_ptr<win::CMsgTarget> MakeKindWindow(int kind) {
    // A kind's own maker has the last word: when it answers null, the general maker is not tried.
    if (const auto it = s_kindMakers.find(kind); it != s_kindMakers.end() && it->second)
        return it->second();
    return threadWndS_makers.kindWindow ? threadWndS_makers.kindWindow(kind) : nullptr;
}

constexpr char kPrimaryRole = 'P';
constexpr char kSecondaryRole = 'S';
// The requests of 1260 that name no window kind of their own (with kAlertsDialogRequest): the
// charting tool, the print relay.
constexpr int kChartingToolRequest = 67;
constexpr int kThreadWndPrintRelayRequest = 1001;
constexpr const char* kThreadWndCaption = "ZOVA-CDS";

bool Is(const char* field, const char* text) {
    return std::strcmp(field, text) == 0;
}

// Destroys a target this thread owns: its handle here, the object on the GUI thread when it is
// a widget.
void DestroyTarget(win::CMsgTarget* target) {
    // The handle goes first and on this thread, so the object has no handle left when the GUI
    // thread deletes it.
    target->DestroyHandle();
    if (dynamic_cast<QWidget*>(target))
        win::RunOnGuiThread([target] { delete target; });
    else
        delete target;
}

} // namespace

// The record column decides where OnCreateThreadWindow puts the window, and the last column counts
// for Dialog rows alone: request 67 is kept in dialog entry 27, for instance.
const ThreadWindowKind kThreadWindowKinds[8] = {
    {kAlertsDialogRequest, ThreadWindowRecord::Dialog, kAlertsDialogEntry},
    {kWndBcastSubscription, ThreadWindowRecord::KindTable, 0},
    {kWndReplyRelay, ThreadWindowRecord::KindTable, 0},
    {kWndWorkerHidden, ThreadWindowRecord::KindTable, 0},
    {kWndTickerThreadHandler, ThreadWindowRecord::KindTableShown, 0},
    {kWndBcastRelay, ThreadWindowRecord::KindTable, 0},
    {kChartingToolRequest, ThreadWindowRecord::Dialog, 27},
    {kThreadWndPrintRelayRequest, ThreadWindowRecord::PrintRelay, 0},
};

// A count of 2 with streams 5 and 7 gives the three bytes 2, 5, 7; a count of 0 gives a single
// zero byte. The second loop condition keeps the read inside the two-element array whatever the
// count says.
QByteArray BcastStreamList::Bytes() const {
    QByteArray bytes(1, char(count));
    for (int i = 0; i < count && i < 2; ++i)
        bytes.append(char(streams[i]));
    return bytes;
}

// Works by elimination, so the order of the tests matters. Both channels X.25: a window with an
// empty list. Different protocols: one stream, from the markets on the UDP channel. The same
// protocol but not UDP: no window. Both UDP with different call data: the CD market's stream
// alone. Both UDP with equal call data: both streams, CM before CD.
BcastStreamPlan BuildBcastStreamList(const NetworkProfile& profile, const char channelRole[2],
                                     const std::function<int(int market)>& streamOf) {
    BcastStreamPlan plan;
    const char* primary = profile.PrimaryMarketProtocol;
    const char* secondary = profile.SecondaryMarketProtocol;
    // Fills the list for the window and the per-market result together, so that a market left out
    // here keeps its -1.
    auto take = [&](int market, int position) {
        const int stream = streamOf(market);
        plan.list.streams[position] = static_cast<unsigned char>(stream);
        plan.marketStream[market] = stream;
    };
    if (Is(primary, kTransportX25) && Is(secondary, kTransportX25)) {
        plan.createWindow = true;
        return plan;
    }
    if (!Is(primary, secondary)) {
        plan.list.count = 1;
        // A later market overwrites the one stream byte.
        for (const auto& [protocol, role] :
             {std::pair{primary, kPrimaryRole}, std::pair{secondary, kSecondaryRole}}) {
            if (!Is(protocol, kTransportUdp)) continue;
            // With primary on UDP and both markets in role 'P', both entries of marketStream are
            // set, while the list keeps only the stream of market 1, taken last.
            for (int market = 0; market < kNumMarkets; ++market)
                if (channelRole[market] == role) take(market, 0);
        }
        plan.createWindow = true;
        return plan;
    }
    // The protocols are equal from here on, so testing the primary one covers both.
    if (!Is(primary, kTransportUdp)) return plan;
    if (!Is(profile.PrimaryMarketCallDataUDP, profile.SecondaryMarketCallDataUDP)) {
        plan.list.count = 1;
        take(kMarketCD, 0);
        plan.createWindow = true;
        return plan;
    }
    // Both channels on one port: one window takes both markets' streams from the one socket.
    plan.list.count = 2;
    take(kMarketCM, 0);
    take(kMarketCD, 1);
    plan.createWindow = true;
    return plan;
}

void SetThreadWindowMakers(ThreadWindowMakers makers) {
    threadWndS_makers = std::move(makers);
}

const ThreadWindowMakers& GetThreadWindowMakers() {
    return threadWndS_makers;
}

void SetThreadKindWindowMaker(int kind, std::function<std::unique_ptr<win::CMsgTarget>()> maker) {
    if (maker)
        s_kindMakers[kind] = std::move(maker);
    else
        s_kindMakers.erase(kind);
}

CThreadWnd::CThreadWnd(int index) : m_nThreadIndex(index) {
    OnMessage(Msg::CreateBcastNetworkWnd,
              [this](win::WPARAM, win::LPARAM) { return OnCreateBcastNetworkWnd(); });
    OnMessage(Msg::CreateInteractiveNetworkWnds,
              [this](win::WPARAM, win::LPARAM) { return OnCreateInteractiveNetworkWnds(); });
    OnMessage(Msg::CreateThreadWindow, [this](win::WPARAM kind, win::LPARAM) {
        return OnCreateThreadWindow(static_cast<int>(kind));
    });
    OnMessage(Msg::DestroyKindWindow, [](win::WPARAM kind, win::LPARAM index) {
        DestroyKindWindow(static_cast<int>(kind), static_cast<int>(index));
        return win::LRESULT{0};
    });
    // The record travels as a pointer in the message and is filled in place, so the sender has to
    // keep it alive until the request is handled.
    OnMessage(Msg::CreateFrameView, [](win::WPARAM, win::LPARAM info) {
        return CreateFrameView(reinterpret_cast<MDIWindowCreateInfo*>(info));
    });
    // The handler captures the request number by value, because the loop variable is gone by the
    // time a message arrives. One lambda thus serves four messages, with the market as its first
    // parameter.
    for (const win::UINT request : {Msg::OpenCommonDatabase, Msg::OpenIndividualDatabase,
                                    Msg::CloseCommonDatabase, Msg::CloseIndividualDatabase})
        OnMessage(request, [request](win::WPARAM market, win::LPARAM) {
            gApp.RunDatabaseRequest(request, static_cast<int>(market));
            return win::LRESULT{1};
        });
    OnMessage(Msg::StopThread, [this](win::WPARAM, win::LPARAM) { return OnStop(); });
    OnMessage(Msg::DestroyDialogSlot, [this](win::WPARAM entry, win::LPARAM) {
        return OnDestroyDialogSlot(static_cast<int>(entry));
    });
}

CThreadWnd::~CThreadWnd() = default;

win::LRESULT CThreadWnd::OnCreateBcastNetworkWnd() {
    // A negative configured market means none is set; the CD market's profile is then used, which
    // also keeps the array index valid.
    const int market = gApp.m_nConfiguredMarket >= 0 ? gApp.m_nConfiguredMarket : kMarketCD;
    const BcastStreamPlan plan =
        BuildBcastStreamList(gApp.m_ConfigStores[market].m_Profile, gApp.m_cChannelRole,
                             [](int m) { return gHandler.GetBroadcastStream(m, 0); });
    // Done before the check for a window, so the stream numbers are recorded even when none is
    // made. A market with -1 keeps the number it had.
    for (int m = 0; m < kNumMarkets; ++m)
        if (plan.marketStream[m] >= 0) gHandler.m_nBcastStream[m] = plan.marketStream[m];
    if (!plan.createWindow || !threadWndS_makers.bcastNetworkWnd) return 1;
    std::unique_ptr<win::CMsgTarget> window = threadWndS_makers.bcastNetworkWnd(plan.list);
    if (!window) return 1;
    // The handle is stored under CD even when the window serves both markets.
    gApp.m_hBcastNetworkWnd[kMarketCD] = window->CreateHandle();
    m_OwnedWindows.push_back(std::move(window));
    return 1;
}

win::LRESULT CThreadWnd::OnCreateInteractiveNetworkWnds() {
    if (!threadWndS_makers.interactiveNetworkWnd) return 1;
    for (const int market : {kMarketCD, kMarketCM}) {
        std::unique_ptr<win::CMsgTarget> window = threadWndS_makers.interactiveNetworkWnd(market);
        // A market without a window is passed over and the other one is still made.
        if (!window) continue;
        gApp.m_hInteractiveNetworkWnd[market] = window->CreateHandle();
        m_OwnedWindows.push_back(std::move(window));
    }
    return 1;
}

win::LRESULT CThreadWnd::OnCreateThreadWindow(int kind) {
    const ThreadWindowKind* entry = nullptr;
    for (const ThreadWindowKind& k : kThreadWindowKinds)
        if (k.kind == kind) entry = &k;
    if (!entry) return 0;
    const win::DWORD me = win::GetCurrentThreadId();
    if (entry->record == ThreadWindowRecord::Dialog) {
        CAppData::DialogSlot& slot = gApp.m_DialogSlots[static_cast<size_t>(entry->dialogEntry)];
        // A tool that exists already is not made twice.
        if (slot.pInstance) return 0;
        std::unique_ptr<win::CMsgTarget> dialog = MakeKindWindow(kind);
        // The thread id is set even when no dialog was made. That does no harm at the thread's
        // end, since OnDestroyDialogSlot finds a null pointer and stops.
        slot.nThreadId = me;
        if (!dialog) return 0;
        dialog->CreateHandle();
        // Both pointers name the same object, and their being equal is what OnDestroyDialogSlot
        // later takes as proof that the slot holds it. The release hands ownership to the slot.
        slot.pDialog = dialog.get();
        slot.pInstance = dialog.release();
        return 0;
    }
    std::unique_ptr<win::CMsgTarget> window = MakeKindWindow(kind);
    // Only these two records report a missing window to the user; for the others a null maker
    // result passes silently.
    const bool needed = entry->record == ThreadWindowRecord::KindTableShown ||
                        entry->record == ThreadWindowRecord::PrintRelay;
    if (!window) {
        if (needed)
            win::MessageBox(0, QString::fromLatin1(kThreadInitError),
                            QString::fromLatin1(kThreadWndCaption), win::MB_OK);
        return 0;
    }
    window->CreateHandle();
    if (entry->record == ThreadWindowRecord::PrintRelay) {
        gApp.m_hPrintRelayWnd = window->GetSafeHwnd();
        m_OwnedWindows.push_back(std::move(window));
        return 0;
    }
    // The handle exists before the window enters the table, so whoever finds the entry finds a
    // window that can take messages. A negative index means it was not registered, and the
    // unique_ptr then deletes the object on return.
    const int index = gApp.m_WindowKinds.Register(kind, window.get());
    if (index < 0) {
        window->DestroyHandle();
        return 0;
    }
    if (entry->record == ThreadWindowRecord::KindTable)
        gApp.m_WindowKinds.SetThemed(kind, index, false);
    window.release(); // the table holds it until 1261 or the thread's end
    return 0;
}

win::LRESULT CThreadWnd::OnDestroyDialogSlot(int entry) {
    if (entry < 0 || entry >= CAppData::kDialogSlots) return 0;
    CAppData::DialogSlot& slot = gApp.m_DialogSlots[static_cast<size_t>(entry)];
    win::CMsgTarget* dialog = slot.pDialog;
    // Without two equal pointers the slot is merely cleared and nothing is deleted.
    const bool held = dialog && slot.pInstance == dialog;
    slot.pDialog = nullptr;
    slot.pInstance = nullptr;
    if (!held) return 0;
    // A tool the commands recorded as the window of a kind leaves that entry with it.
    WindowKindTable& table = gApp.m_WindowKinds;
    // The whole table is searched because the slot does not tell under which kind or index the
    // tool was entered. This has to come before DestroyTarget, or an entry would be left pointing
    // to a deleted object.
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        for (int index = 0; index < table.MaxInstances(kind); ++index)
            if (table.Slot(kind, index).pWnd == dialog) table.Unregister(kind, index);
    DestroyTarget(dialog);
    return 0;
}

// On the main thread this does nothing but answer 1. On a worker, exit only asks the event loop to
// end, so this handler still returns normally to its caller.
win::LRESULT CThreadWnd::OnStop() {
    // The thread's end destroys this window with everything the thread made.
    if (QThread* thread = QThread::currentThread();
        thread != QCoreApplication::instance()->thread())
        thread->exit(0);
    return 1;
}

// Entries of other threads are skipped by their thread id; m_OwnedWindows needs no such test, as
// it holds only what this object made.
void CThreadWnd::DestroyOwnedWindows() {
    const win::DWORD me = win::GetCurrentThreadId();
    WindowKindTable& table = gApp.m_WindowKinds;
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        for (int index = table.MaxInstances(kind) - 1; index >= 0; --index)
            if (table.Slot(kind, index).nThreadId == me && table.Slot(kind, index).pWnd)
                DestroyKindWindow(kind, index);
    for (int entry = 0; entry < CAppData::kDialogSlots; ++entry)
        if (gApp.m_DialogSlots[static_cast<size_t>(entry)].nThreadId == me)
            OnDestroyDialogSlot(entry);
    // The published handles are zeroed while the windows still exist, so that none is left in gApp
    // naming a destroyed window. Only clear() below destroys the objects.
    for (auto& window : m_OwnedWindows) {
        const win::HWND hwnd = window->GetSafeHwnd();
        for (auto* handles :
             {gApp.m_hBcastNetworkWnd, gApp.m_hInteractiveNetworkWnd, gApp.m_hReportNetworkWnd})
            for (int m = 0; m < kNumMarkets; ++m)
                if (handles[m] == hwnd) handles[m] = 0;
        if (gApp.m_hPrintRelayWnd == hwnd) gApp.m_hPrintRelayWnd = 0;
    }
    m_OwnedWindows.clear();
}
