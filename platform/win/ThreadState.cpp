/*
 * Gives each thread a ThreadState that holds its posted messages, inbound sends and timers, and
 * runs their handlers on that thread. Post and Send add to a queue under m_mutex and, if no
 * wake-up is pending, post an event to the Receiver, whose thread then runs ProcessQueue. A sender
 * blocks in WaitFor on its own state, still serving sends addressed to it, until Complete marks
 * its record done. Handles are looked up again just before delivery, because a target may die
 * while its message is queued. Detach closes a state and settles whatever it still holds.
 */
#include "platform/win/ThreadState.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace win::detail {

namespace {

QEvent::Type WakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The thread registry. The containers are made once and never destroyed, so states stay
// valid (and reachable) until the process ends.
struct Registry {
    std::mutex mutex; // guards states and byId
    std::vector<std::unique_ptr<ThreadState>> states;
    std::unordered_map<DWORD, ThreadState*> byId; // live threads only
    std::atomic<ThreadState*> gui{nullptr};       // atomic: read by any thread
    std::atomic<DWORD> nextId{1};                 // atomic: thread ids, never reused
};
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

struct HandleTable {
    std::shared_mutex mutex; // guards entries and next
    std::unordered_map<HWND, HandleEntry> entries;
    // Counts up from 0x10000 and numbers of dead targets are not put back, so a stale handle finds
    // no entry instead of a newer target. 0 stays free to mean no handle.
    HWND next = 0x00010000;
};
HandleTable& TheHandles() {
    static auto* table = new HandleTable;
    return *table;
}

struct DropHook {
    std::mutex mutex; // guards handler
    DroppedMessageHandler handler;
};
DropHook& TheDropHook() {
    static auto* hook = new DropHook;
    return *hook;
}

// The calling thread's state; detached when a thread other than the GUI thread ends.
struct LocalState {
    ThreadState* state = nullptr;
    bool gui = false;
    // Made before any application object existed: on the main thread it gives way to the GUI
    // state once the application object is there.
    bool provisional = false;
    ~LocalState() {
        // The GUI state is left out here because DetachGui ends it together with the application
        // object.
        if (state && !gui && state->IsAlive()) state->Detach();
    }
};
thread_local LocalState t_local;

void DetachGui() {
    Registry& registry = TheRegistry();
    // The exchange lets a single caller detach the state, and the null lets Gui make a new one for
    // a later application object.
    if (ThreadState* gui = registry.gui.exchange(nullptr)) gui->Detach();
}

} // namespace

// Lives in the owner thread and turns Qt's events into the thread's message work.
class Receiver : public QObject {
public:
    explicit Receiver(ThreadState* state) : m_state(state) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == WakeEventType()) {
            m_state->ProcessQueue();
            return true;
        }
        return QObject::event(e);
    }
    void timerEvent(QTimerEvent* e) override { m_state->OnTimer(e->timerId()); }

private:
    ThreadState* m_state;
};

ThreadState::ThreadState(QThread* thread) : m_id(TheRegistry().nextId.fetch_add(1)) {
    m_receiver = new Receiver(this);
    // Qt delivers events and timers in the thread an object lives in. A worker may be the first to
    // ask for the GUI state, so the receiver has to be moved to the GUI thread.
    if (thread != QThread::currentThread()) m_receiver->moveToThread(thread);
}

// The registry owns the state for good; the end of its thread removes just the byId entry.
// Pointers kept in handle entries and send records therefore stay valid, and IsAlive tells whether
// the state still works.
ThreadState* ThreadState::Create(QThread* thread) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto* state = new ThreadState(thread);
    registry.states.emplace_back(state);
    registry.byId.emplace(state->m_id, state);
    return state;
}

// Uses the cached state unless it is dead, or provisional while an application object now exists.
// A main thread that called early thus changes from its provisional state to the GUI state, and to
// another thread id, at its first call after the application object is made.
ThreadState* ThreadState::Current() {
    LocalState& local = t_local;
    if (local.state && local.state->IsAlive() &&
        !(local.provisional && QCoreApplication::instance()))
        return local.state;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        if (ThreadState* gui = Gui()) {
            local.state = gui;
            local.gui = true;
            local.provisional = false;
            return gui;
        }
    }
    // A worker's live provisional state is kept here; it merely stops being provisional once there
    // is an application object.
    if (!(local.state && local.state->IsAlive())) {
        local.state = Create(QThread::currentThread());
        local.gui = false;
    }
    local.provisional = !app;
    return local.state;
}

ThreadState* ThreadState::Gui() {
    Registry& registry = TheRegistry();
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the finished state.
    if (ThreadState* gui = registry.gui.load(std::memory_order_acquire)) return gui;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    static std::mutex creating; // one GUI state even when several threads ask at once
    std::lock_guard lock(creating);
    if (ThreadState* gui = registry.gui.load(std::memory_order_acquire)) return gui;
    ThreadState* gui = Create(app->thread());
    registry.gui.store(gui, std::memory_order_release);
    // Qt runs this routine while the application object is being destroyed, which completes
    // waiting senders before the GUI thread's event loop is gone for good.
    qAddPostRoutine(DetachGui);
    return gui;
}

ThreadState* ThreadState::FromId(DWORD id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byId.find(id);
    // The pointer may be used after the lock is released, since states are not freed; if the
    // thread has ended meanwhile, Post on it returns false.
    return it == registry.byId.end() ? nullptr : it->second;
}

// Called with m_mutex held. A caller that gets true must call Wake after unlocking, or the queue
// stalls with m_wakePosted set. Of three posts made before the owner runs, the first gets true and
// the other two false, so one event serves all three.
bool ThreadState::TakeWakeLocked() {
    if (m_wakePosted || !m_alive.load(std::memory_order_relaxed)) return false;
    m_wakePosted = true;
    return true;
}

void ThreadState::Wake() {
    // Outside the queue's lock: the owner, woken at once, finds the queue free rather than
    // blocking on it until the waking thread runs again.
    std::lock_guard lock(m_receiverMutex);
    // The receiver is null once Detach has taken it; holding m_receiverMutex keeps it from being
    // deleted during the post.
    if (m_receiver) QCoreApplication::postEvent(m_receiver, new QEvent(WakeEventType()));
}

bool ThreadState::Post(const MSG& msg) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Detach clears m_alive under this same lock, so a message is either refused here or is in
        // the queue that Detach drains.
        if (!m_alive.load(std::memory_order_relaxed)) return false;
        m_posted.push_back(msg);
        wake = TakeWakeLocked();
    }
    if (wake) Wake();
    return true;
}

bool ThreadState::Send(SendRecord& record) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive.load(std::memory_order_relaxed)) return false;
        // Only the pointer is queued: the record belongs to the sender, which must not leave
        // before it is done.
        m_sent.push_back(&record);
        wake = TakeWakeLocked();
    }
    if (wake) Wake();
    m_cv.notify_all(); // the owner may itself be waiting for a send of its own
    record.sender->WaitFor(record);
    return true;
}

// Runs on the sender's own state, whose m_mutex guards done. If A sends to B and B's handler sends
// back to A, A finds B's record in m_sent and handles it here; B then finishes and completes A's
// record. Without this both would wait forever.
void ThreadState::WaitFor(SendRecord& record) {
    std::unique_lock lock(m_mutex);
    while (!record.done) {
        if (!m_sent.empty()) {
            SendRecord* inbound = m_sent.front();
            m_sent.pop_front();
            // Unlocked for the handler, which may post or send to this very state and would
            // otherwise block on m_mutex.
            lock.unlock();
            Process(inbound);
            lock.lock();
            continue;
        }
        // Woken by Complete or by a new inbound send; the loop checks again which it was.
        m_cv.wait(lock);
    }
}

void ThreadState::Complete(SendRecord* record, LRESULT result) {
    // Read before done is set: from then on the sender may return and its record, on its stack, is
    // gone.
    ThreadState* sender = record->sender;
    {
        std::lock_guard lock(sender->m_mutex);
        record->result = result;
        record->done = true;
    }
    // The record may be gone now; the sender's state is not.
    sender->m_cv.notify_all();
}

// Runs one inbound send on this thread. A target that has died since gives 0, and exceptions are
// caught, because the sender stays blocked until Complete is reached.
void ThreadState::Process(SendRecord* record) {
    LRESULT result = 0;
    try {
        if (record->work) {
            (*record->work)();
            result = kWorkDone;
        } else {
            HandleEntry entry = LookupHandle(record->hwnd);
            if (entry.target && entry.owner == this)
                result = entry.target->WindowProc(record->message, record->wParam, record->lParam);
        }
    } catch (...) {
        ReportHandlerException("a sent message");
        result = record->work ? kWorkFailed : 0;
    }
    Complete(record, result);
}

void ThreadState::Dispatch(const MSG& msg) {
    HandleEntry entry = LookupHandle(msg.hwnd);
    if (!entry.target || entry.owner != this) {
        // The target died after the post succeeded, so the drop handler gets the chance to take
        // back what lParam points to.
        DropMessage(msg);
        return;
    }
    try {
        entry.target->WindowProc(msg.message, msg.wParam, msg.lParam);
    } catch (...) {
        ReportHandlerException("a posted message");
    }
}

void ThreadState::ProcessQueue() {
    std::size_t budget;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before any work is taken, so a post that arrives during this pass can ask for a
        // new wake-up.
        m_wakePosted = false;
        // With 5 messages queued and each handler posting one more, the pass stops after 5 and
        // leaves the new 5 to the next.
        budget = m_posted.size();
    }
    // Sent messages first, then at most the posted messages that were queued when the wake-up
    // came, and those only for one time slice: a steady stream of posts or a deep backlog does
    // not starve Qt's other events (painting, timers, input), which run before the next pass.
    const auto end = std::chrono::steady_clock::now() + kPostedSlice;
    for (;;) {
        // An expired slice ends the posted work alone; sends are still drained, as their senders
        // are blocked.
        if (budget > 0 && std::chrono::steady_clock::now() >= end) budget = 0;
        std::unique_lock lock(m_mutex);
        if (!m_sent.empty()) {
            SendRecord* sent = m_sent.front();
            m_sent.pop_front();
            lock.unlock();
            Process(sent);
        } else if (budget > 0 && !m_posted.empty()) {
            // Copied out, as the handler may post and make the queue move its storage.
            const MSG msg = m_posted.front();
            m_posted.pop_front();
            --budget;
            lock.unlock();
            Dispatch(msg);
        } else {
            // What is left waits for the next pass.
            const bool wake = !m_posted.empty() && TakeWakeLocked();
            lock.unlock();
            // Wake is skipped when a post made during this pass has already claimed the next
            // wake-up.
            if (wake) Wake();
            return;
        }
    }
}

std::size_t ThreadState::PostedCount() const {
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

// May take a message from behind those of other targets, whose order is kept. A handler that
// removes messages this way leaves fewer than ProcessQueue's budget, which is why that loop also
// tests for an empty queue.
bool ThreadState::Peek(MSG& msg, HWND hwnd, bool remove) {
    std::lock_guard lock(m_mutex);
    return m_posted.Find([hwnd](const MSG& queued) { return queued.hwnd == hwnd; }, msg, remove);
}

// Runs on the owner thread: m_timers has no lock, and Qt starts and kills timers only from the
// receiver's thread.
UINT_PTR ThreadState::StartTimer(HWND hwnd, UINT_PTR id, UINT elapseMs,
                                 std::function<void()> callback) {
    if (!m_receiver || !QCoreApplication::instance()) return 0;
    // A window's timer with the same id is replaced, not doubled.
    if (hwnd) StopTimer(hwnd, id);
    // Periods below 10 ms are raised to 10 ms, as the original timers do.
    const int period = static_cast<int>(std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF));
    const int qtId = m_receiver->startTimer(period, Qt::PreciseTimer);
    if (qtId == 0) return 0;
    m_timers[qtId] = Timer{hwnd, id, std::move(callback), UINT(period)};
    // A window timer with id 0 reports 1, since 0 means failure; it is still stored, and must be
    // stopped, under id 0.
    return hwnd && id == 0 ? 1 : id;
}

bool ThreadState::StopTimer(HWND hwnd, UINT_PTR id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.hwnd == hwnd && it->second.id == id) {
            m_receiver->killTimer(it->first);
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

UINT ThreadState::TimerPeriod(HWND hwnd, UINT_PTR id) const {
    for (const auto& [qtId, timer] : m_timers)
        if (timer.hwnd == hwnd && timer.id == id) return timer.period;
    return 0;
}

void ThreadState::StopTimersOf(HWND hwnd) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.hwnd == hwnd) {
            m_receiver->killTimer(it->first);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void ThreadState::OnTimer(int qtTimerId) {
    auto it = m_timers.find(qtTimerId);
    if (it == m_timers.end()) return;
    const Timer timer = it->second; // the handler may kill or restart it
    try {
        if (timer.hwnd) {
            HandleEntry entry = LookupHandle(timer.hwnd);
            if (!entry.target || entry.owner != this) {
                // Happens when the handle was destroyed on another thread, where DestroyHandle
                // leaves the timers alone; the timer ends itself at its next tick.
                StopTimer(timer.hwnd, timer.id);
                return;
            }
            entry.target->WindowProc(WM_TIMER, timer.id, 0);
        } else if (timer.callback) {
            timer.callback();
        }
    } catch (...) {
        ReportHandlerException("a timer");
    }
}

// Runs on the ending thread, and a second call returns at once. The queues are closed and swapped
// out under the lock, then emptied without it, since completing a send locks the sender's state
// and the drop handler may call back into this layer.
void ThreadState::Detach() {
    RingQueue<MSG> posted;
    RingQueue<SendRecord*> sent;
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive.load(std::memory_order_relaxed)) return;
        m_alive.store(false, std::memory_order_release);
        posted.swap(m_posted);
        sent.swap(m_sent);
    }
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        registry.byId.erase(m_id);
    }
    threadWindow.store(0);
    sent.Drain([](SendRecord* record) { Complete(record, 0); });
    // Goes before the posted messages are dropped, so the drop handler already finds these handles
    // dead. A target that outlives its thread gets no WM_DESTROY later, as its entry is gone.
    UnregisterHandlesOf(this);
    posted.Drain([](const MSG& msg) { DropMessage(msg); });
    m_timers.clear();
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(m_receiverMutex); // no wake-up is being posted to it
        // Taken away under the lock and deleted outside it; a later Wake finds null and posts
        // nothing.
        receiver = std::exchange(m_receiver, nullptr);
    }
    delete receiver; // also ends its Qt timers
}

HWND RegisterHandle(CMsgTarget* target, ThreadState* owner) {
    HandleTable& table = TheHandles();
    std::unique_lock lock(table.mutex);
    const HWND hwnd = table.next++;
    table.entries.emplace(hwnd, HandleEntry{target, owner});
    return hwnd;
}

void UnregisterHandle(HWND hwnd) {
    HandleTable& table = TheHandles();
    std::unique_lock lock(table.mutex);
    table.entries.erase(hwnd);
}

HandleEntry LookupHandle(HWND hwnd) {
    HandleTable& table = TheHandles();
    std::shared_lock lock(table.mutex);
    auto it = table.entries.find(hwnd);
    // The copy does not keep the target alive. It is safe to call only on the owner thread, where
    // the target is also destroyed.
    return it == table.entries.end() ? HandleEntry{} : it->second;
}

bool HasTarget(const CMsgTarget* target) {
    HandleTable& table = TheHandles();
    std::shared_lock lock(table.mutex);
    return std::any_of(table.entries.begin(), table.entries.end(),
                       [target](const auto& item) { return item.second.target == target; });
}

void UnregisterHandlesOf(ThreadState* owner) {
    HandleTable& table = TheHandles();
    std::unique_lock lock(table.mutex);
    std::erase_if(table.entries, [owner](const auto& item) { return item.second.owner == owner; });
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// find its type, and with none active it would end the process.
void ReportHandlerException(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        qCritical("win: exception in the handler of %s: %s", where, e.what());
    } catch (...) {
        qCritical("win: unknown exception in the handler of %s", where);
    }
}

void DropMessage(const MSG& msg) {
    DroppedMessageHandler handler;
    {
        DropHook& hook = TheDropHook();
        std::lock_guard lock(hook.mutex);
        // Copied so that the handler runs unlocked and may itself install another one.
        handler = hook.handler;
    }
    if (handler) handler(msg);
}

} // namespace win::detail

namespace win {

void SetDroppedMessageHandler(DroppedMessageHandler handler) {
    detail::DropHook& hook = detail::TheDropHook();
    std::lock_guard lock(hook.mutex);
    hook.handler = std::move(handler);
}

} // namespace win
