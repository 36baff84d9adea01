#include "shell/WindowKindTable.h"

#include "platform/win/MessageQueue.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

class WindowKindTableTest : public ::testing::Test {
protected:
    WindowKindTable table;
    void SetUp() override {
        for (auto& target : w)
            target.CreateHandle();
    }
    win::Final<win::CMsgTarget> w[8];
};

TEST_F(WindowKindTableTest, RegistersUpToTheKindsLimit) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.Register(kWndMarketWatch, &w[i]), i);
    EXPECT_EQ(table.Register(kWndMarketWatch, &w[5]), -1); // no sixth market watch
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 5);
    EXPECT_EQ(table.Slot(kWndMarketWatch, 3).nThreadId, win::GetCurrentThreadId());
    EXPECT_EQ(table.Slot(kWndMarketWatch, 3).hWnd, w[3].GetSafeHwnd());

    EXPECT_EQ(table.Register(kWndMBP, &w[6]), 0);
    EXPECT_EQ(table.Register(kWndMBP, &w[7]), 1);
    EXPECT_EQ(table.Register(kWndMBP, &w[5]), -1);
    EXPECT_EQ(table.Register(kWndOrder, &w[5]), 0);
    EXPECT_EQ(table.Register(kWndOrder, &w[6]), -1);
    EXPECT_EQ(table.Register(kNumWindowKinds, &w[6]), -1);

    EXPECT_EQ(table.FindWindowIndex(kWndMarketWatch, &w[2]), 2);
    EXPECT_EQ(table.FindWindowIndex(kWndMBP, &w[2]), -1); // registered under another kind
    EXPECT_EQ(table.FindWindowIndex(kWndLogon, &w[2]), -1);
}

TEST_F(WindowKindTableTest, FreeWindowsAreTakenOnceWithinTheLimit) {
    table.Register(kWndMarketWatch, &w[0]);
    table.Register(kWndMarketWatch, &w[1]);
    table.SetFree(kWndMarketWatch, 1, true);
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 1), 0u); // the limit: slot 0 only
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 5), w[1].GetSafeHwnd());
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 5), 0u); // taken once
    EXPECT_EQ(table.Slot(kWndMarketWatch, 1).bFree, 0);

    // The kind whose slot is free from the start has no window to give.
    EXPECT_EQ(table.Slot(kWndChartsDlg, 0).bFree, 1);
    EXPECT_EQ(table.GetFreeWindow(kWndChartsDlg, 1), 0u);
    EXPECT_EQ(table.Register(kWndChartsDlg, &w[2]), 0);
    EXPECT_EQ(table.GetFreeWindow(kWndChartsDlg, 1), w[2].GetSafeHwnd());
}

TEST(WindowKindTableFree, ATakenWindowDestroyedByItsOwnerIsNeverUsed) {
    // A worker thread owns a free window; the GUI thread takes it while the worker destroys it.
    // What the table hands out is a handle: once the window is gone the handle is dead, so
    // posts fail and no object can be reached through it.
    WindowKindTable table;
    win::CMsgTarget* object = nullptr;
    std::promise<void> registered, takenByGui, destroyed;
    std::thread owner([&] {
        auto window = std::make_unique<win::Final<win::CMsgTarget>>();
        window->CreateHandle();
        object = window.get();
        table.SetFree(kWndMarketWatch, table.Register(kWndMarketWatch, window.get()), true);
        registered.set_value();
        takenByGui.get_future().wait();
        table.Unregister(kWndMarketWatch, table.FindWindowIndex(kWndMarketWatch, window.get()));
        window.reset(); // destroys the handle
        destroyed.set_value();
    });
    registered.get_future().wait();
    const win::HWND taken = table.GetFreeWindow(kWndMarketWatch, 5);
    EXPECT_NE(taken, 0u);
    EXPECT_EQ(win::CMsgTarget::FromHandle(taken), object);
    takenByGui.set_value();
    destroyed.get_future().wait();
    owner.join();
    EXPECT_FALSE(win::IsWindow(taken));
    EXPECT_EQ(win::CMsgTarget::FromHandle(taken), nullptr);
    EXPECT_FALSE(win::PostMessage(taken, 1225, 0, 0));
}

TEST_F(WindowKindTableTest, UnregisteringAMiddleSlotKeepsTheOthers) {
    for (int i = 0; i < 3; ++i)
        table.Register(kWndMarketWatch, &w[i]);
    table.SetThemed(kWndMarketWatch, 1, false);
    EXPECT_TRUE(table.Unregister(kWndMarketWatch, 1));
    EXPECT_FALSE(table.Unregister(kWndMarketWatch, 1));
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 2);
    // A new window takes the empty slot instead of overwriting the window at index 2.
    EXPECT_EQ(table.Register(kWndMarketWatch, &w[3]), 1);
    EXPECT_EQ(table.FindWindowIndex(kWndMarketWatch, &w[2]), 2);
    EXPECT_EQ(table.Slot(kWndMarketWatch, 1).bThemed, 0); // flags stay with the slot
    const WindowKindTable::Snapshot snap = table.Windows(kWndMarketWatch);
    ASSERT_EQ(snap.count, 3);
    EXPECT_EQ(snap.handles[1], w[3].GetSafeHwnd());
}

TEST_F(WindowKindTableTest, ConcurrentOwnersAndReadersKeepTheCountsRight) {
    // Four owner threads register, free, take and unregister their windows while two readers
    // take snapshots, as the network threads do while windows come and go.
    constexpr int kRounds = 2000;
    std::atomic<bool> stop{false};
    std::atomic<int> badSnapshots{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto snap = table.Windows(kWndMarketWatch);
                const int open = table.OpenCount(kWndMarketWatch);
                if (snap.count > 5 || open > 5 || open < 0) ++badSnapshots;
                for (int i = 0; i < snap.count; ++i) {
                    if (snap.handles[i] == 0 || snap.threadIds[i] == 0) ++badSnapshots;
                }
            }
        });
    }
    std::vector<std::thread> owners;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t) {
        owners.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int index = table.Register(kWndMarketWatch, &w[t]);
                if (index < 0) {
                    ++refused;
                    continue;
                }
                if (table.Slot(kWndMarketWatch, index).nThreadId != win::GetCurrentThreadId())
                    ++badSnapshots;
                table.SetFree(kWndMarketWatch, index, true);
                table.GetFreeWindow(kWndMarketWatch, 5);
                EXPECT_TRUE(table.Unregister(kWndMarketWatch, index));
            }
        });
    }
    for (auto& o : owners)
        o.join();
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(refused, 0); // four owners never fill five slots
    EXPECT_EQ(badSnapshots, 0);
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 0);
}

// A window of the GUI thread that records the messages it gets.
class CRecordingWindow : public win::CMsgTarget {
public:
    static constexpr win::UINT kMessage = 1225;
    CRecordingWindow() {
        OnMessage(kMessage, [this](win::WPARAM w, win::LPARAM l) {
            received.push_back({w, l, win::GetCurrentThreadId()});
            if (loop) loop->quit();
            return win::LRESULT(0);
        });
        CreateHandle();
    }
    struct Got {
        win::WPARAM w;
        win::LPARAM l;
        win::DWORD thread;
    };
    std::vector<Got> received;
    QEventLoop* loop = nullptr;
};

TEST(WindowKindTablePost, PostsFromAnyThreadToTheOwnerOfALiveWindow) {
    WindowKindTable table;
    win::Final<CRecordingWindow> window;
    const int index = table.Register(kWndMBP, &window);
    ASSERT_EQ(index, 0);

    QEventLoop loop;
    window.loop = &loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    guard.start(10000);
    bool posted = false;
    std::thread network(
        [&] { posted = table.PostToWindow(kWndMBP, index, CRecordingWindow::kMessage, 257, 42); });
    network.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(loop.exec(), 0);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].w, 257u);
    EXPECT_EQ(window.received[0].l, 42);
    EXPECT_EQ(window.received[0].thread, win::GetCurrentThreadId());

    EXPECT_FALSE(table.PostToWindow(kWndMBP, 1, CRecordingWindow::kMessage, 0, 0)); // empty
    EXPECT_FALSE(table.PostToWindow(kWndMBP, 7, CRecordingWindow::kMessage, 0, 0));
    window.DestroyHandle(); // destroyed by its owner while still registered
    EXPECT_FALSE(table.PostToWindow(kWndMBP, index, CRecordingWindow::kMessage, 0, 0));
}

} // namespace
