// Timers: WM_TIMER on the window's owner thread with its id, KillTimer stops it, a destroyed
// window loses its timers, and a thread timer calls back on its own thread.

#include "platform/win/Timers.h"
#include "tests/platform/WinTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace win;
using namespace wintest;

namespace {

TEST(WinTimer, WindowTimersFireOnTheOwnerThreadUntilKilled) {
    Worker w;
    ASSERT_TRUE(w.Start());
    std::unique_ptr<Target> t;
    std::atomic<int> fired7{0}, fired8{0}, wrongThread{0}, otherIds{0};
    std::atomic<bool> killed7{false}, killedTwice7{true}, done{false};
    std::atomic<int> fired7AtEnd{-1};
    w.Run([&] {
        t = std::make_unique<Target>();
        t->CreateHandle();
        t->OnMessage(WM_TIMER, [&](WPARAM id, LPARAM) {
            if (GetCurrentThreadId() != w.ThreadId()) ++wrongThread;
            const HWND hwnd = t->GetSafeHwnd();
            if (id == 7 && ++fired7 == 3) {
                killed7 = KillTimer(hwnd, 7);
                killedTwice7 = KillTimer(hwnd, 7);
                SetTimer(hwnd, 8, 10); // runs as long as timer 7 did and more
            } else if (id == 8 && ++fired8 == 3) {
                KillTimer(hwnd, 8);
                fired7AtEnd = fired7.load();
                done = true;
            } else if (id != 7 && id != 8) {
                ++otherIds;
            }
            return 0;
        });
        EXPECT_EQ(SetTimer(t->GetSafeHwnd(), 7, 10), 7u);
    });
    // Only the owner thread sets a window's timers.
    EXPECT_EQ(SetTimer(t->GetSafeHwnd(), 9, 10), 0u);

    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(killed7);
    EXPECT_FALSE(killedTwice7);
    EXPECT_EQ(fired7AtEnd, 3); // no WM_TIMER for 7 after it was killed
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(otherIds, 0);

    // Destroying the window ends its timers.
    bool killedAfterDestroy = true;
    w.Run([&] {
        const HWND hwnd = t->GetSafeHwnd();
        SetTimer(hwnd, 5, 10);
        t->DestroyHandle();
        killedAfterDestroy = KillTimer(hwnd, 5);
        t.reset();
    });
    EXPECT_FALSE(killedAfterDestroy);
}

TEST(WinTimer, ThreadTimerCallsBackOnItsThread) {
    int calls = 0;
    bool onGui = true;
    const UINT_PTR id = SetThreadTimer(10, [&] {
        ++calls;
        onGui = onGui && IsGuiThread();
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([&] { return calls >= 2; }));
    EXPECT_TRUE(onGui);
    EXPECT_TRUE(KillThreadTimer(id));
    EXPECT_FALSE(KillThreadTimer(id));

    // Another thread cannot kill it.
    const UINT_PTR second = SetThreadTimer(1000, [] {});
    bool killedElsewhere = true;
    std::thread([&] { killedElsewhere = KillThreadTimer(second); }).join();
    EXPECT_FALSE(killedElsewhere);
    EXPECT_TRUE(KillThreadTimer(second));
}

TEST(WinTimer, PeriodOfARunningTimerCanBeRead) {
    Target t;
    const HWND hwnd = t.CreateHandle();
    SetTimer(hwnd, 3, 250);
    SetTimer(hwnd, 4, 1); // raised to the shortest period
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 250u);
    EXPECT_EQ(GetTimerPeriod(hwnd, 4), 10u);
    KillTimer(hwnd, 3);
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 0u);
    std::atomic<UINT> elsewhere{1};
    std::thread([&] { elsewhere = GetTimerPeriod(hwnd, 4); }).join();
    EXPECT_EQ(elsewhere, 0u); // only the owner thread sees its timers
}

} // namespace
