// PostMessage: order per target, dead targets and the sender's block, dropped messages given
// back, peeking one target's queue, thread messages, and handles that are never reused.

#include "platform/win/RingQueue.h"
#include "tests/platform/WinTestSupport.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace win;
using namespace wintest;

namespace {

constexpr UINT MSG_DATA = WM_USER + 10;
constexpr UINT MSG_BATCH = WM_USER + 11;
constexpr UINT MSG_OTHER = WM_USER + 12;
constexpr UINT MSG_HOLD = WM_USER + 13;

// Stands in for the message-block pools: counts the blocks handed out and not given back.
class CountingPool {
public:
    LPARAM Take() {
        ++m_out;
        return reinterpret_cast<LPARAM>(new int(42));
    }
    void GiveBack(LPARAM block) {
        delete reinterpret_cast<int*>(block);
        --m_out;
    }
    int Out() const { return m_out; }

private:
    std::atomic<int> m_out{0};
};

// Gives the blocks of undelivered MSG_DATA messages back to the pool while it is installed.
class DropToPool {
public:
    explicit DropToPool(CountingPool& pool) {
        // Only the blocks of the test count: a message another test left queued for a target
        // of its own that is gone may be dropped while this one pumps.
        SetDroppedMessageHandler([&pool, this](const MSG& msg) {
            if (msg.message != MSG_DATA) return;
            ++dropped;
            pool.GiveBack(msg.lParam);
        });
    }
    ~DropToPool() { SetDroppedMessageHandler(nullptr); }
    std::atomic<int> dropped{0};
};

// A target made on the worker's thread that gives every MSG_DATA block back to the pool; `more`
// adds handlers before its handle is made.
std::unique_ptr<Target> PoolTargetOn(Worker& w, CountingPool& pool,
                                     const std::function<void(Target&)>& more = {}) {
    std::unique_ptr<Target> target;
    w.Run([&] {
        target = std::make_unique<Target>();
        target->OnMessage(MSG_DATA, [&pool](WPARAM, LPARAM block) {
            pool.GiveBack(block);
            return 0;
        });
        if (more) more(*target);
        target->CreateHandle();
    });
    return target;
}

TEST(WinPost, MessagesToOneTargetArriveInPostingOrder) {
    constexpr int perThread = 5000;
    Target a, b;
    a.CreateHandle();
    b.CreateHandle();
    std::vector<std::pair<WPARAM, LPARAM>> seenA, seenB;
    a.OnMessage(MSG_DATA, [&](WPARAM w, LPARAM l) {
        seenA.emplace_back(w, l);
        return 0;
    });
    b.OnMessage(MSG_DATA, [&](WPARAM w, LPARAM l) {
        seenB.emplace_back(w, l);
        return 0;
    });

    // Two threads post to both targets at once, interleaved.
    std::atomic<int> failed{0};
    auto poster = [&](WPARAM tag) {
        for (int i = 0; i < perThread; ++i) {
            if (!PostMessage(a.GetSafeHwnd(), MSG_DATA, tag, i)) ++failed;
            if (!PostMessage(b.GetSafeHwnd(), MSG_DATA, tag, i)) ++failed;
        }
    };
    std::thread p1(poster, 1), p2(poster, 2);
    p1.join();
    p2.join();
    ASSERT_EQ(failed, 0);
    ASSERT_TRUE(PumpUntil([&] { return seenA.size() + seenB.size() == 4u * perThread; }));

    for (const auto* seen : {&seenA, &seenB}) {
        LPARAM last[3] = {-1, -1, -1};
        for (const auto& [tag, seq] : *seen) {
            ASSERT_EQ(seq, last[tag] + 1) << "from poster " << tag;
            last[tag] = seq;
        }
    }
}

TEST(WinPost, PostToDestroyedTargetFailsAndTheSenderGivesTheBlockBack) {
    CountingPool pool;
    Target t;
    t.OnMessage(MSG_DATA, [&](WPARAM, LPARAM block) {
        pool.GiveBack(block);
        return 0;
    });
    const HWND hwnd = t.CreateHandle();
    t.DestroyHandle();

    const LPARAM block = pool.Take();
    const bool posted = PostMessage(hwnd, MSG_DATA, 0, block);
    EXPECT_FALSE(posted);
    if (!posted) pool.GiveBack(block);
    EXPECT_EQ(pool.Out(), 0);
}

TEST(WinPost, MessagesLeftUndeliveredAreHandedToTheDropHandler) {
    CountingPool pool;
    DropToPool drop(pool);

    // Delivered: the receiver gives the block back.
    Target t;
    t.OnMessage(MSG_DATA, [&](WPARAM, LPARAM block) {
        pool.GiveBack(block);
        return 0;
    });
    t.CreateHandle();
    ASSERT_TRUE(PostMessage(t.GetSafeHwnd(), MSG_DATA, 0, pool.Take()));
    ASSERT_TRUE(PumpUntil([&] { return pool.Out() == 0; }));

    // Target destroyed after the post, before delivery.
    ASSERT_TRUE(PostMessage(t.GetSafeHwnd(), MSG_DATA, 0, pool.Take()));
    t.DestroyHandle();
    ASSERT_TRUE(PumpUntil([&] { return pool.Out() == 0; }));

    // The owner thread ends with the message still queued.
    Worker w;
    ASSERT_TRUE(w.Start());
    const std::unique_ptr<Target> onWorker = PoolTargetOn(w, pool, [&](Target& target) {
        target.OnMessage(MSG_HOLD, [&](WPARAM, LPARAM) {
            PostMessage(target.GetSafeHwnd(), MSG_DATA, 0, pool.Take());
            QThread::currentThread()->exit(0); // ends the loop before the post is handled
            return 0;
        });
    });
    ASSERT_TRUE(PostMessage(onWorker->GetSafeHwnd(), MSG_HOLD, 0, 0));
    w.wait();
    EXPECT_EQ(pool.Out(), 0);
    EXPECT_EQ(drop.dropped, 2);
}

// A thread posting while the owner thread ends: each block is delivered, dropped or refused,
// and the end of the owner's state never meets a wake-up being posted to it.
TEST(WinPost, PostsRacingTheOwnerThreadsEndAreDeliveredDroppedOrRefused) {
    CountingPool pool;
    DropToPool drop(pool);
    for (int round = 0; round < 20; ++round) {
        Worker w;
        ASSERT_TRUE(w.Start());
        const std::unique_ptr<Target> onWorker = PoolTargetOn(w, pool);
        const HWND hwnd = onWorker->GetSafeHwnd();
        std::atomic<int> posted{0};
        std::thread poster([&] {
            for (;;) {
                const LPARAM block = pool.Take();
                if (!PostMessage(hwnd, MSG_DATA, 0, block)) {
                    pool.GiveBack(block);
                    return;
                }
                ++posted;
            }
        });
        while (posted < 100)
            std::this_thread::yield();
        w.Stop();
        poster.join();
        EXPECT_EQ(pool.Out(), 0) << "round " << round;
    }
}

TEST(WinPost, PeekSeesAndTakesOnlyThatTargetsNextMessage) {
    Target t, u;
    t.CreateHandle();
    u.CreateHandle();
    std::vector<std::pair<UINT, WPARAM>> delivered;
    std::vector<MSG> peeked;
    t.OnMessage(MSG_BATCH, [&](WPARAM w, LPARAM) {
        delivered.emplace_back(MSG_BATCH, w);
        MSG m;
        if (PeekMessage(m, t.GetSafeHwnd(), PM_NOREMOVE)) peeked.push_back(m);
        if (PeekMessage(m, t.GetSafeHwnd(), PM_NOREMOVE)) peeked.push_back(m);
        if (m.message == MSG_BATCH && PeekMessage(m, t.GetSafeHwnd(), PM_REMOVE))
            peeked.push_back(m);
        if (PeekMessage(m, t.GetSafeHwnd(), PM_NOREMOVE)) peeked.push_back(m);
        return 0;
    });
    t.OnMessage(MSG_OTHER, [&](WPARAM w, LPARAM) {
        delivered.emplace_back(MSG_OTHER, w);
        return 0;
    });
    u.OnMessage(MSG_OTHER, [&](WPARAM w, LPARAM) {
        delivered.emplace_back(MSG_OTHER, 100 + w);
        return 0;
    });

    PostMessage(t.GetSafeHwnd(), MSG_BATCH, 1, 0);
    PostMessage(u.GetSafeHwnd(), MSG_OTHER, 1, 0);
    PostMessage(t.GetSafeHwnd(), MSG_BATCH, 2, 0);
    PostMessage(t.GetSafeHwnd(), MSG_OTHER, 3, 0);
    PostMessage(u.GetSafeHwnd(), MSG_OTHER, 2, 0);
    ASSERT_TRUE(PumpUntil([&] { return delivered.size() == 4; }));

    ASSERT_EQ(peeked.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(peeked[i].hwnd, t.GetSafeHwnd());
        EXPECT_EQ(peeked[i].message, MSG_BATCH);
        EXPECT_EQ(peeked[i].wParam, 2u);
    }
    EXPECT_EQ(peeked[3].message, MSG_OTHER);
    EXPECT_EQ(peeked[3].wParam, 3u);
    // The taken message is never delivered; the others keep their order.
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {MSG_BATCH, 1}, {MSG_OTHER, 101}, {MSG_OTHER, 3}, {MSG_OTHER, 102}};
    EXPECT_EQ(delivered, expected);

    // Only the owner thread may look into a target's queue.
    PostMessage(t.GetSafeHwnd(), MSG_OTHER, 4, 0);
    bool seenFromOtherThread = true;
    std::thread([&] {
        MSG m;
        seenFromOtherThread = PeekMessage(m, t.GetSafeHwnd(), PM_NOREMOVE);
    }).join();
    EXPECT_FALSE(seenFromOtherThread);
}

TEST(WinPost, ThreadMessagesReachTheWorkersThreadWindow) {
    Worker w;
    ASSERT_TRUE(w.Start());
    const DWORD id = w.ThreadId();
    EXPECT_EQ(CUIThread::FromThreadId(id), &w);
    EXPECT_EQ(GetWindowThreadId(w.ThreadWindow()), id);

    std::atomic<DWORD> handledOn{0};
    w.Run([&] {
        auto* window = static_cast<Target*>(CMsgTarget::FromHandle(w.ThreadWindow()));
        window->OnMessage(MSG_DATA, [&](WPARAM, LPARAM) {
            handledOn = GetCurrentThreadId();
            return 0;
        });
    });
    ASSERT_TRUE(PostThreadMessage(id, MSG_DATA, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return handledOn != 0; }));
    EXPECT_EQ(handledOn, id);

    const HWND threadWindow = w.ThreadWindow();
    w.Stop();
    EXPECT_FALSE(IsWindow(threadWindow));
    EXPECT_EQ(CUIThread::FromThreadId(id), nullptr);
    EXPECT_FALSE(PostThreadMessage(id, MSG_DATA, 0, 0));
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), MSG_DATA, 0, 0)); // no thread window
}

TEST(WinPost, HandlesAreNeverReusedAndDispatchGoesThroughTheMessageMap) {
    std::set<HWND> seen;
    for (int i = 0; i < 200; ++i) {
        Target t;
        const HWND hwnd = t.CreateHandle();
        EXPECT_NE(hwnd, 0u);
        EXPECT_TRUE(seen.insert(hwnd).second);
        EXPECT_EQ(t.CreateHandle(), hwnd); // a live target keeps its handle
        EXPECT_EQ(CMsgTarget::FromHandle(hwnd), &t);
        EXPECT_EQ(GetWindowThreadId(hwnd), GetCurrentThreadId());
    }
    for (HWND hwnd : seen)
        EXPECT_FALSE(IsWindow(hwnd));

    // Same-thread sends are direct calls into the message map; unknown numbers answer 0.
    Target t;
    t.OnMessage(MSG_DATA, [](WPARAM w, LPARAM l) { return LRESULT(w * 10 + l); });
    t.CreateHandle();
    EXPECT_EQ(SendMessage(t.GetSafeHwnd(), MSG_DATA, 4, 2), 42);
    EXPECT_EQ(SendMessage(t.GetSafeHwnd(), MSG_OTHER, 4, 2), 0);
}

} // namespace

// The posted-message queue keeps order across wrap-around, growth while wrapped and a peek that
// takes a message from the middle.
TEST(WinPost, RingQueueKeepsOrderThroughWrapGrowthAndMiddleRemoval) {
    RingQueue<int> q;
    int next = 0, expect = 0;
    auto popOne = [&] {
        ASSERT_EQ(q.front(), expect++);
        q.pop_front();
    };
    for (int i = 0; i < 50; ++i)
        q.push_back(next++);
    for (int i = 0; i < 40; ++i)
        popOne(); // head now well inside the buffer
    for (int i = 0; i < 100; ++i)
        q.push_back(next++); // wraps, then grows while wrapped
    ASSERT_EQ(q.size(), 110u);

    int taken = -1;
    EXPECT_TRUE(q.Find([](int v) { return v == 75; }, taken, true));
    EXPECT_EQ(taken, 75);
    EXPECT_FALSE(q.Find([](int v) { return v == 75; }, taken, false));
    EXPECT_TRUE(q.Find([](int v) { return v == 76; }, taken, false));
    EXPECT_EQ(q.size(), 109u);
    // The front, and one near the back.
    for (const int v : {40, 140}) {
        EXPECT_TRUE(q.Find([v](int queued) { return queued == v; }, taken, true));
        EXPECT_EQ(taken, v);
    }

    std::vector<int> rest;
    q.Drain([&](int v) { rest.push_back(v); });
    EXPECT_TRUE(q.empty());
    std::vector<int> want;
    for (int v = 41; v < 150; ++v)
        if (v != 75 && v != 140) want.push_back(v);
    EXPECT_EQ(rest, want);
}

TEST(WinPost, ATargetHearsOfItsHandleBeingMadeAndTakenOnItsOwnThread) {
    std::vector<std::pair<UINT, HWND>> seen;
    HWND hwnd = 0;
    {
        Target t;
        t.OnMessage(WM_CREATE, [&](WPARAM, LPARAM) {
            seen.emplace_back(WM_CREATE, t.GetSafeHwnd());
            return 0;
        });
        t.OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) {
            // The handle still names the target; taking it again from here changes nothing.
            seen.emplace_back(WM_DESTROY, t.GetSafeHwnd());
            EXPECT_TRUE(IsWindow(t.GetSafeHwnd()));
            t.DestroyHandle();
            EXPECT_TRUE(IsWindow(t.GetSafeHwnd()));
            return 0;
        });
        hwnd = t.CreateHandle();
        EXPECT_EQ(t.CreateHandle(), hwnd); // a live handle is kept, without a second WM_CREATE
    }
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, HWND>>{{WM_CREATE, hwnd}, {WM_DESTROY, hwnd}}));
    EXPECT_FALSE(IsWindow(hwnd));

    // A target whose thread has ended is taken away without a message.
    int destroyed = 0;
    std::unique_ptr<Target> onWorker;
    Worker w;
    ASSERT_TRUE(w.Start());
    w.Run([&] {
        onWorker = std::make_unique<Target>();
        onWorker->OnMessage(WM_DESTROY, [&](WPARAM, LPARAM) { return LRESULT(++destroyed); });
        onWorker->CreateHandle();
    });
    w.Stop();
    onWorker.reset();
    EXPECT_EQ(destroyed, 0);
}

TEST(WinPost, ABacklogOfPostedMessagesLetsTheThreadsOtherEventsRunBetweenPasses) {
    // Each message takes a millisecond: the backlog outlasts many passes of the queue handler.
    constexpr int backlog = 60;
    Target t;
    t.CreateHandle();
    std::vector<LPARAM> handled;
    t.OnMessage(MSG_DATA, [&](WPARAM, LPARAM seq) {
        handled.push_back(seq);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    for (int i = 0; i < backlog; ++i)
        ASSERT_TRUE(PostMessage(t.GetSafeHwnd(), MSG_DATA, 0, i));
    // A queued call (as a repaint is) and a timer, both due while the backlog waits.
    int handledAtCall = -1, handledAtTimer = -1;
    QTimer::singleShot(0, [&] { handledAtCall = int(handled.size()); });
    QTimer::singleShot(2, Qt::PreciseTimer, [&] { handledAtTimer = int(handled.size()); });

    ASSERT_TRUE(
        PumpUntil([&] { return handled.size() == size_t(backlog) && handledAtTimer >= 0; }));
    EXPECT_GE(handledAtCall, 0);
    EXPECT_LT(handledAtCall, backlog);
    EXPECT_LT(handledAtTimer, backlog);
    // Nothing lost or reordered by the passes.
    for (int i = 0; i < backlog; ++i)
        EXPECT_EQ(handled[size_t(i)], i);
}
