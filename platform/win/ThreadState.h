#pragma once

// Inside of the message layer (not for use outside platform/win): the per-thread queues and
// the process-wide handle table.

#include "platform/win/RingQueue.h"
#include "platform/win/Win.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace win {
class CMsgTarget;
}

namespace win::detail {

class ThreadState;

// The result of a send that carries work: it ran to its end, or it threw. A send that a thread
// ends before handling completes with 0.
inline constexpr LRESULT kWorkDone = 1;
inline constexpr LRESULT kWorkFailed = 2;

// The longest one pass of the queue handler spends on posted messages before it lets the
// thread's other events run (a GUI thread paints at 60 Hz or more under a backlog).
inline constexpr std::chrono::milliseconds kPostedSlice{8};

// A send waiting for its answer. It lives on the sender's stack until done is set.
struct SendRecord {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const std::function<void()>* work = nullptr; // set: run this instead of a message
    ThreadState* sender = nullptr;
    LRESULT result = 0;
    bool done = false; // guarded by sender->mutex
};

// The message machinery of one thread. A state is made the first time a thread uses the
// layer and is kept until the process ends (so pointers to it never dangle); when its thread
// ends it is detached: it takes no more messages and its targets are dead.
class ThreadState {
public:
    // The calling thread's state (the GUI thread's state on the GUI thread).
    static ThreadState* Current();
    // The GUI thread's state, null without a QCoreApplication.
    static ThreadState* Gui();
    // The state of a live thread by its id, or null.
    static ThreadState* FromId(DWORD id);

    DWORD Id() const { return m_id; }
    bool IsAlive() const { return m_alive.load(std::memory_order_acquire); }

    // Queues a posted message; false when the thread has ended.
    bool Post(const MSG& msg);
    // Hands a send to this (the owner's) thread and waits on the sender's own state, handling
    // the messages sent to the sender meanwhile. False when this thread has ended.
    bool Send(SendRecord& record);
    // Owner thread: the next queued message of hwnd, optionally taken off the queue.
    bool Peek(MSG& msg, HWND hwnd, bool remove);
    // The posted messages waiting; any thread (benchmarks watch a queue's depth with it).
    std::size_t PostedCount() const;

    // Owner thread: the timers of this thread.
    UINT_PTR StartTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, std::function<void()> callback);
    bool StopTimer(HWND hwnd, UINT_PTR id);
    void StopTimersOf(HWND hwnd);
    // The period of a running timer, 0 when there is none.
    UINT TimerPeriod(HWND hwnd, UINT_PTR id) const;

    // The thread window that PostThreadMessage targets (set by CUIThread); atomic, read by any.
    std::atomic<HWND> threadWindow{0};

    // Owner thread: ends the state (thread end): fails waiting sends, drops queued messages,
    // kills the timers and takes the thread's targets out of the handle table.
    void Detach();

    // Called by the receiver object in the owner thread.
    void ProcessQueue();
    void OnTimer(int qtTimerId);

    // Sender thread (this is its state): waits until record is done, handling the messages
    // sent to this thread meanwhile.
    void WaitFor(SendRecord& record);
    // Marks a record done with its result and wakes its sender.
    static void Complete(SendRecord* record, LRESULT result);

private:
    explicit ThreadState(QThread* thread);
    static ThreadState* Create(QThread* thread);
    void Process(SendRecord* record);
    void Dispatch(const MSG& msg);
    // With m_mutex held: true when the owner is to be woken, a wake-up not being on its way.
    bool TakeWakeLocked();
    // Posts the wake-up to the owner; called without m_mutex.
    void Wake();

    const DWORD m_id;
    std::atomic<bool> m_alive{true}; // atomic: read by any thread, cleared by Detach
    // Lives in the owner thread; deleted by Detach. Other threads use it under m_receiverMutex.
    QObject* m_receiver = nullptr;
    std::mutex m_receiverMutex;

    mutable std::mutex
        m_mutex; // guards the queues, the wake flag, and done of the sends this thread waits for
    std::condition_variable m_cv;
    RingQueue<MSG> m_posted;
    RingQueue<SendRecord*> m_sent;
    bool m_wakePosted = false;

    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        std::function<void()> callback;
        UINT period = 0;
    };
    std::unordered_map<int, Timer> m_timers; // owner thread only, by Qt timer id

    friend class Receiver;
};

// The process-wide handle table: handle -> target and owner thread.
struct HandleEntry {
    CMsgTarget* target = nullptr;
    ThreadState* owner = nullptr;
};
HWND RegisterHandle(CMsgTarget* target, ThreadState* owner);
void UnregisterHandle(HWND hwnd);
HandleEntry LookupHandle(HWND hwnd); // empty entry for a dead handle
// True when a live handle names the target.
bool HasTarget(const CMsgTarget* target);
void UnregisterHandlesOf(ThreadState* owner);

// Reports an exception that escaped a handler at the edge of the event loop.
void ReportHandlerException(const char* where);
// Hands an undelivered posted message to the dropped-message handler.
void DropMessage(const MSG& msg);

} // namespace win::detail
