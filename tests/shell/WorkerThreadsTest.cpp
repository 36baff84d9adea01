#include "tests/shell/MainFrameTestSupport.h"

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/NetworkProfile.h"
#include "shell/WindowKinds.h"
#include "tests/support/SourceTree.h"
#include "tests/support/ScopedValue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A window the makers make: it counts the live ones and records the thread that made it.
win::LRESULT WorkerThreadsSend(int slot, win::UINT message, win::WPARAM w = 0) {
    return win::SendMessage(gApp.GetThreadWindow(slot), message, w, 0);
}

class Probe : public win::CMsgTarget {
public:
    Probe() : thread(win::GetCurrentThreadId()) { ++live; }
    ~Probe() override { --live; }
    const win::DWORD thread;
    static inline std::atomic<int> live{0};
};

struct Made {
    std::mutex lock; // guards the lists: makers run on the workers
    std::vector<int> kinds;
    std::vector<win::DWORD> kindThreads;
    std::vector<int> interactiveMarkets;
    std::vector<win::DWORD> networkThreads;
    QByteArray bcastList;
};

class WorkerThreads : public MainFrameTest {
protected:
    WorkerThreads() {
        makers.kindWindow = [this](int kind) -> std::unique_ptr<win::CMsgTarget> {
            std::lock_guard guard(made.lock);
            made.kinds.push_back(kind);
            made.kindThreads.push_back(win::GetCurrentThreadId());
            if (kind == kWndTickerThreadHandler) return nullptr; // fails to come up
            return std::make_unique<win::Final<Probe>>();
        };
        makers.bcastNetworkWnd = [this](const BcastStreamList& list) {
            std::lock_guard guard(made.lock);
            made.bcastList = list.Bytes();
            made.networkThreads.push_back(win::GetCurrentThreadId());
            return std::make_unique<win::Final<Probe>>();
        };
        makers.interactiveNetworkWnd = [this](int market) {
            std::lock_guard guard(made.lock);
            made.interactiveMarkets.push_back(market);
            made.networkThreads.push_back(win::GetCurrentThreadId());
            return std::make_unique<win::Final<Probe>>();
        };
    }
    // Both broadcast channels on one UDP port, as the simulator sends them.
    void SetUp() override {
        NetworkProfile& profile = gApp.m_ConfigStores[kMarketCD].m_Profile;
        SetFieldString(profile.PrimaryMarketProtocol, QLatin1String(kTransportUdp));
        SetFieldString(profile.SecondaryMarketProtocol, QLatin1String(kTransportUdp));
        SetFieldString(profile.PrimaryMarketCallDataUDP, QStringLiteral("18000"));
        SetFieldString(profile.SecondaryMarketCallDataUDP, QStringLiteral("18000"));
        gApp.m_cChannelRole[kMarketCM] = 'P';
        gApp.m_cChannelRole[kMarketCD] = 'S';
        MainFrameTest::SetUp();
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        std::memset(&gApp.m_ConfigStores[kMarketCD].m_Profile, 0, sizeof(NetworkProfile));
        gApp.m_cChannelRole[kMarketCM] = gApp.m_cChannelRole[kMarketCD] = 0;
    }
    static win::DWORD Id(int slot) { return gApp.m_nThreadSlots[slot].load(); }
    // Waits (bounded) until the network windows that creation asked for are made.
    static void WaitForNetworkWindows() {
        QElapsedTimer waited;
        waited.start();
        while ((!gApp.m_hBcastNetworkWnd[kMarketCD] || !gApp.m_hInteractiveNetworkWnd[kMarketCM]) &&
               waited.elapsed() < 10000)
            QThread::msleep(1);
    }

    Made made;
};

} // namespace

TEST_F(WorkerThreads, StartInOrderAnswerTheirRequestsAndLeaveNothingBehind) {
    // Started one after another in the order 1, 2, 3, 6, 4, 5: thread ids grow in that order.
    win::DWORD previous = Id(0);
    for (const int slot : CZOVAMain::kThreadOrder) {
        SCOPED_TRACE(slot);
        EXPECT_GT(Id(slot), previous);
        previous = Id(slot);
        EXPECT_EQ(win::GetWindowThreadId(gApp.GetThreadWindow(slot)), Id(slot));
        EXPECT_EQ(gApp.GetThreadSlot(Id(slot)), slot);
    }
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMain, 0).pWnd, frame.get());

    // 1258 and 1259: the broadcast window in thread 1, the interactive windows (CD first) in 2.
    WaitForNetworkWindows();
    {
        std::lock_guard guard(made.lock);
        EXPECT_EQ(made.interactiveMarkets, (std::vector<int>{kMarketCD, kMarketCM}));
        // One port for both channels: one window takes both markets' streams.
        EXPECT_EQ(made.bcastList, QByteArray("\x02\x04\x06", 3));
        ASSERT_EQ(made.networkThreads.size(), 3u);
        EXPECT_EQ(made.networkThreads[0] == Id(1) ? made.networkThreads[1] : made.networkThreads[0],
                  Id(2));
    }
    EXPECT_EQ(win::GetWindowThreadId(gApp.m_hBcastNetworkWnd[kMarketCD]), Id(1));
    EXPECT_EQ(win::GetWindowThreadId(gApp.m_hInteractiveNetworkWnd[kMarketCM]), Id(2));

    // 1260: a kind of the table is made in the thread asked, kept out of themes; others not.
    EXPECT_EQ(WorkerThreadsSend(5, Msg::CreateThreadWindow, 99), 0);
    EXPECT_EQ(WorkerThreadsSend(5, Msg::CreateThreadWindow, kWndBcastSubscription), 0);
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndBcastSubscription, 0);
    ASSERT_NE(slot.pWnd, nullptr);
    EXPECT_EQ(slot.nThreadId, Id(5));
    EXPECT_EQ(win::GetWindowThreadId(slot.hWnd), Id(5));
    EXPECT_EQ(slot.bThemed, 0);
    {
        std::lock_guard guard(made.lock);
        EXPECT_EQ(made.kinds, std::vector<int>{kWndBcastSubscription}); // 99 asked for nothing
    }
    // 1261 destroys it in its thread.
    const int before = Probe::live;
    EXPECT_EQ(WorkerThreadsSend(5, Msg::DestroyKindWindow, kWndBcastSubscription), 0);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndBcastSubscription, 0).pWnd, nullptr);
    EXPECT_EQ(Probe::live, before - 1);

    // The charting tool: made once, in thread 6; 1282 destroys it and keeps the owner.
    WorkerThreadsSend(6, Msg::CreateThreadWindow, 67);
    WorkerThreadsSend(6, Msg::CreateThreadWindow, 67);
    const CAppData::DialogSlot& charting = gApp.m_DialogSlots[27];
    ASSERT_NE(charting.pInstance, nullptr);
    EXPECT_EQ(charting.nThreadId, Id(6));
    {
        std::lock_guard guard(made.lock);
        EXPECT_EQ(std::count(made.kinds.begin(), made.kinds.end(), 67), 1);
    }
    EXPECT_EQ(WorkerThreadsSend(6, Msg::DestroyDialogSlot, 27), 0);
    EXPECT_EQ(charting.pDialog, nullptr);
    EXPECT_EQ(charting.pInstance, nullptr);
    EXPECT_EQ(charting.nThreadId, Id(6));

    // A ticker relay that does not come up is reported, and the thread goes on.
    WorkerThreadsSend(5, Msg::CreateThreadWindow, kWndTickerThreadHandler);
    ASSERT_EQ(responder->Boxes().size(), 1u);
    EXPECT_EQ(responder->Boxes()[0].text, QLatin1String(CThreadWnd::kThreadInitError));

    // 1267 ends a thread with the windows it made; the slot is left empty.
    WorkerThreadsSend(4, Msg::CreateThreadWindow, kWndReplyRelay);
    const int withRelay = Probe::live;
    const win::HWND window4 = gApp.GetThreadWindow(4);
    frame->StopWorkerThread(4);
    EXPECT_EQ(Id(4), 0u);
    EXPECT_FALSE(win::IsWindow(window4));
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).pWnd, nullptr);
    EXPECT_EQ(Probe::live, withRelay - 1);
    // Session reset makes thread 4 anew.
    EXPECT_TRUE(frame->StartWorkerThread(4));
    EXPECT_NE(gApp.GetThreadWindow(4), 0u);

    frame->StopWorkerThreads();
    for (int s = 1; s < CAppData::kThreadSlots; ++s)
        EXPECT_EQ(Id(s), 0u) << s;
    EXPECT_EQ(Probe::live, 0); // the network windows went with their threads
    EXPECT_EQ(gApp.m_hBcastNetworkWnd[kMarketCD].load(), 0u);
}

TEST_F(WorkerThreads, EachThreadOpensAndClosesItsOwnCommonDatabase) {
    // A database root with the common database's schema, on drive D.
    const QString root = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW"));
    ASSERT_TRUE(QDir().mkpath(root + '/' + DbFiles::kCommonDbName));
    ASSERT_TRUE(QFile::copy(SourcePath("resources/db/") + DbFiles::kCommonSchema,
                            root + '/' + DbFiles::kCommonDbName + '/' + DbFiles::kCommonSchema));
    CLocalDB localDB; // given back with the test
    const ScopedValue<CLocalDB*> installedDB(gLocalDB, &localDB);
    ASSERT_EQ(gLocalDB->InitTransactionFileService("D:\\ZOVACDDB-PLW\\"), 0);
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(WorkerThreadsSend(slot, Msg::OpenCommonDatabase, kMarketCD), 1);
        EXPECT_EQ(gApp.m_bCommonDbOpen[slot], 1);
        // No user folder: the individual database stays closed, and the answer is the same.
        EXPECT_EQ(WorkerThreadsSend(slot, Msg::OpenIndividualDatabase, kMarketCD), 1);
        EXPECT_EQ(gApp.m_bIndividualDbOpen[slot][kMarketCD], 0);
        EXPECT_EQ(WorkerThreadsSend(slot, Msg::CloseIndividualDatabase, kMarketCD), 1);
    }
    // Each on its own task: closing one thread's leaves the others open.
    EXPECT_EQ(WorkerThreadsSend(3, Msg::CloseCommonDatabase), 1);
    EXPECT_EQ(gApp.m_bCommonDbOpen[3], 0);
    EXPECT_EQ(gApp.m_bCommonDbOpen[2], 1);
    // A thread that ends closes what it left open.
    frame->StopWorkerThreads();
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot)
        EXPECT_EQ(gApp.m_bCommonDbOpen[slot], 0) << slot;
    EXPECT_EQ(gLocalDB->TermTransactionFileService(), 0);
}

namespace {

constexpr win::UINT kEcho = win::WM_USER + 1;  // to the GUI target: answers wParam + 1
constexpr win::UINT kAsk = win::WM_USER + 2;   // to a worker target: sends kEcho back
constexpr win::UINT kBurst = win::WM_USER + 3; // to a worker target: many sends to the GUI

class Echo : public win::CMsgTarget {
public:
    Echo() {
        OnMessage(kEcho, [this](win::WPARAM w, win::LPARAM) {
            ++answered;
            return static_cast<win::LRESULT>(w + 1);
        });
    }
    std::atomic<int> answered{0};
};

class StormTarget : public win::CMsgTarget {
public:
    explicit StormTarget(win::HWND gui) {
        OnMessage(kAsk,
                  [gui](win::WPARAM w, win::LPARAM) { return win::SendMessage(gui, kEcho, w, 0); });
        OnMessage(kBurst, [gui, this](win::WPARAM count, win::LPARAM) {
            for (win::WPARAM i = 0; i < count; ++i)
                if (win::SendMessage(gui, kEcho, i, 0) == static_cast<win::LRESULT>(i + 1)) ++burst;
            return win::LRESULT{0};
        });
    }
    std::atomic<int> burst{0};
};

std::atomic<win::HWND> s_gui{0};

class SendStorm : public MainFrameTest {
protected:
    SendStorm() {
        // The print-relay request makes a storm target in the thread asked.
        makers.kindWindow = [](int) -> std::unique_ptr<win::CMsgTarget> {
            return std::make_unique<win::Final<StormTarget>>(s_gui.load());
        };
    }
};

} // namespace

TEST_F(SendStorm, GuiAndAllSixWorkersSendToEachOtherAndAllSendsComplete) {
    win::Final<Echo> gui;
    s_gui = gui.CreateHandle();
    std::vector<win::HWND> targets;
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot) {
        WorkerThreadsSend(slot, Msg::CreateThreadWindow, 1001);
        targets.push_back(gApp.m_hPrintRelayWnd.load());
        ASSERT_EQ(win::GetWindowThreadId(targets.back()), gApp.m_nThreadSlots[slot].load());
    }
    constexpr int kBurstSends = 300;
    constexpr int kRounds = 300;
    // The workers send to the GUI thread while the GUI thread sends to them: each of its
    // sends is answered by a send back, which it handles while it waits.
    for (const win::HWND target : targets)
        ASSERT_TRUE(win::PostMessage(target, kBurst, kBurstSends, 0));
    int answers = 0;
    for (int round = 0; round < kRounds; ++round)
        for (const win::HWND target : targets)
            answers += win::SendMessage(target, kAsk, round, 0) == round + 1;
    EXPECT_EQ(answers, kRounds * int(targets.size()));
    // The bursts end too, answered by the GUI thread's loop (bounded wait).
    const int expected = (kRounds + kBurstSends) * int(targets.size());
    QElapsedTimer waited;
    waited.start();
    while (gui.answered < expected && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(gui.answered.load(), expected);
    frame->StopWorkerThreads();
    s_gui = 0;
}
