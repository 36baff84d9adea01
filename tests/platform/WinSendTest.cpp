// SendMessage across threads: results come back, threads that send to each other (also in a
// cycle, also nested) never deadlock, a waiting sender handles sent but not posted messages,
// and sends to dead targets fail at once.

#include "tests/platform/WinTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>

using namespace win;
using namespace wintest;

namespace {

constexpr UINT MSG_RELAY = WM_USER + 1;
constexpr UINT MSG_ECHO = WM_USER + 2;
constexpr UINT MSG_START = WM_USER + 3;
constexpr UINT MSG_POSTED = WM_USER + 4;
constexpr UINT MSG_PROBE = WM_USER + 5;
constexpr UINT MSG_ASK = WM_USER + 6;

// The GUI thread and two workers, each with one target.
class SendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w1.Start());
        ASSERT_TRUE(w2.Start());
        gui = std::make_unique<Target>();
        gui->CreateHandle();
        w1.Run([&] {
            t1 = std::make_unique<Target>();
            t1->CreateHandle();
        });
        w2.Run([&] {
            t2 = std::make_unique<Target>();
            t2->CreateHandle();
        });
    }
    void TearDown() override {
        w1.Run([&] { t1.reset(); });
        w2.Run([&] { t2.reset(); });
    }
    // Registers the same handler on all three targets, each on its own thread.
    void Everywhere(UINT message, const std::function<LRESULT(Target&, WPARAM, LPARAM)>& handler) {
        auto install = [&](std::unique_ptr<Target>& t) {
            Target* self = t.get();
            t->OnMessage(message,
                         [self, handler](WPARAM w, LPARAM l) { return handler(*self, w, l); });
        };
        install(gui);
        w1.Run([&] { install(t1); });
        w2.Run([&] { install(t2); });
    }
    // The next target of the cycle gui -> t1 -> t2 -> gui.
    HWND Next(const Target& t) const {
        if (&t == gui.get()) return t1->GetSafeHwnd();
        if (&t == t1.get()) return t2->GetSafeHwnd();
        return gui->GetSafeHwnd();
    }

    Worker w1, w2;
    std::unique_ptr<Target> gui, t1, t2;
};

TEST_F(SendTest, NestedSendsAroundACycleOfThreeThreadsReturnTheResult) {
    std::atomic<int> wrongThread{0};
    Everywhere(MSG_RELAY, [&](Target& self, WPARAM hops, LPARAM) -> LRESULT {
        if (GetCurrentThreadId() != GetWindowThreadId(self.GetSafeHwnd())) ++wrongThread;
        if (hops == 0) return 1000;
        return SendMessage(Next(self), MSG_RELAY, hops - 1, 0) + 1;
    });
    // gui -> t1 -> t2 -> gui -> ...: 60 nested sends, each waiting for the next.
    EXPECT_EQ(SendMessage(t1->GetSafeHwnd(), MSG_RELAY, 60, 0), 1060);
    EXPECT_EQ(wrongThread, 0);
}

TEST_F(SendTest, ThreadsSendingToEachOtherAtOnceAllComplete) {
    constexpr int rounds = 2000;
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    auto sendRounds = [&](HWND to) {
        for (int i = 0; i < rounds; ++i)
            if (SendMessage(to, MSG_ECHO, WPARAM(i), 0) != 2 * i + 1) ++wrong;
    };
    Everywhere(MSG_ECHO, [](Target&, WPARAM w, LPARAM) { return LRESULT(2 * w + 1); });
    Everywhere(MSG_START, [&](Target& self, WPARAM, LPARAM) -> LRESULT {
        sendRounds(Next(self));
        ++finished;
        return 0;
    });
    // t1 sends to t2, t2 to gui and gui to t1, all at the same time.
    ASSERT_TRUE(PostMessage(t1->GetSafeHwnd(), MSG_START, 0, 0));
    ASSERT_TRUE(PostMessage(t2->GetSafeHwnd(), MSG_START, 0, 0));
    sendRounds(t1->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
    EXPECT_EQ(wrong, 0);
}

TEST_F(SendTest, WaitingSenderHandlesSentMessagesButNotPostedOnes) {
    bool posted = false;
    gui->OnMessage(MSG_POSTED, [&](WPARAM, LPARAM) {
        posted = true;
        return 0;
    });
    gui->OnMessage(MSG_PROBE, [&](WPARAM, LPARAM) -> LRESULT { return posted ? 2 : 1; });
    w1.Run([&] {
        t1->OnMessage(MSG_ASK, [&](WPARAM, LPARAM) {
            PostMessage(gui->GetSafeHwnd(), MSG_POSTED, 0, 0);
            return SendMessage(gui->GetSafeHwnd(), MSG_PROBE, 0, 0);
        });
    });
    // While the GUI thread waits for t1, it answers t1's send; t1's post waits for the loop.
    EXPECT_EQ(SendMessage(t1->GetSafeHwnd(), MSG_ASK, 0, 0), 1);
    EXPECT_FALSE(posted);
    ASSERT_TRUE(PumpUntil([&] { return posted; }));
}

TEST_F(SendTest, SendsToDeadTargetsFailAtOnce) {
    Everywhere(MSG_ECHO, [](Target&, WPARAM w, LPARAM) { return LRESULT(w + 1); });
    const HWND gone = t2->GetSafeHwnd();
    EXPECT_EQ(SendMessage(gone, MSG_ECHO, 1, 0), 2);
    w2.Run([&] { t2->DestroyHandle(); });
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessage(gone, MSG_ECHO, 1, 0), 0);
    EXPECT_EQ(SendMessage(0, MSG_ECHO, 1, 0), 0);
    EXPECT_EQ(SendMessage(0x7FFFFFF0, MSG_ECHO, 1, 0), 0); // never handed out

    // A thread that ends takes its targets with it.
    const HWND onStopped = t1->GetSafeHwnd();
    w1.Stop();
    EXPECT_FALSE(IsWindow(onStopped));
    EXPECT_EQ(GetWindowThreadId(onStopped), 0u);
    EXPECT_EQ(SendMessage(onStopped, MSG_ECHO, 1, 0), 0);
    EXPECT_FALSE(PostMessage(onStopped, MSG_ECHO, 1, 0));
    t1.reset(); // its handle is already dead; destroying it from here is harmless
}

// A window whose link reports to it with a send as the link is destroyed, after the member its
// handler reads is gone (members go in the reverse order of their declaration).
class LinkedWindow : public Handlers {
public:
    explicit LinkedWindow(int& handled) {
        OnMessage(MSG_PROBE, [this, &handled](WPARAM, LPARAM) {
            ++handled;
            return LRESULT(m_name.size());
        });
        m_link.owner = CreateHandle();
    }

private:
    struct Link {
        HWND owner = 0;
        ~Link() { SendMessage(owner, MSG_PROBE, 0, 0); }
    };
    Link m_link;
    std::string m_name = std::string(100, 'x');
};

TEST(WinTargetLifetime, NoMessageReachesAWindowWhoseMembersAreBeingDestroyed) {
    int handled = 0;
    HWND hwnd = 0;
    {
        Final<LinkedWindow> window(handled);
        hwnd = window.GetSafeHwnd();
        EXPECT_EQ(SendMessage(hwnd, MSG_PROBE, 0, 0), 100);
    }
    // The link's send came after the handle was gone: it failed and reached no handler.
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace
