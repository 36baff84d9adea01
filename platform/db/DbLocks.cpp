/*
 * Hands out record-type locks and writer gates under one mutex, with one condition variable for
 * everyone who must wait. A request gathers the threads in its way with Blockers; if there are
 * some, WouldDeadlock follows what they wait for in turn, and the request is either refused or put
 * to sleep in Wait and judged afresh on waking. Locks are entered per task, but conflicts are
 * judged by thread. Gates have no release of their own: they go once the thread's counts of
 * transactions, single writes and exclusive locks are all zero. The helpers that take no lock
 * themselves rely on their caller holding the mutex.
 */
#include "platform/db/DbLocks.h"

#include <algorithm>

namespace zdb {
namespace {

bool Contains(const std::vector<std::thread::id>& ids, std::thread::id id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

SharedDb::~SharedDb() {
    Locks().RemoveDatabase(this);
}

LockManager& Locks() {
    static LockManager* manager = new LockManager; // outlives every database, never destroyed
    return *manager;
}

// The mutex must be held, as a thread seen for the first time gets its entry here. The per-thread
// shortcut serves the calling thread alone; a release may concern a lock taken by another thread,
// which is looked up in the map.
LockManager::ThreadState& LockManager::State(std::thread::id thread) {
    thread_local ThreadState* own = nullptr; // states are never removed; references stay valid
    const bool self = thread == std::this_thread::get_id();
    if (self && own) return *own;
    ThreadState& ts = m_threads[thread];
    if (self) own = &ts;
    return ts;
}

// The gate lists hold plain pointers, and ReleaseGatesIfUnused writes through them, so a database
// has to leave every list before its memory goes.
void LockManager::RemoveDatabase(SharedDb* db) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [thread, ts] : m_threads)
        ts.gates.erase(std::remove(ts.gates.begin(), ts.gates.end(), db), ts.gates.end());
}

// An empty result means the request can be granted now. A thread may be listed twice, as gate
// owner and as lock holder, which does no harm to the callers.
void LockManager::Blockers(std::thread::id self, const ThreadState& ts, const Request& request,
                           std::vector<std::thread::id>* out) const {
    const auto gateOwner = [&](const SharedDb* db) {
        if (db->gated && db->gateOwner != self) out->push_back(db->gateOwner);
    };
    for (const SharedDb* db : request.gates)
        gateOwner(db);
    if (!request.db) return;
    // A write lock needs the database's gate as well, so writers of different types still meet: if
    // one thread holds type 3 for writing, another asking to write type 5 finds it here as gate
    // owner.
    if (request.mode == LockMode::Write) gateOwner(request.db);
    if (auto it = request.db->locks.find(request.type); it != request.db->locks.end())
        for (const LockHolder& h : it->second)
            if (h.thread != self && (request.mode == LockMode::Write || h.mode == LockMode::Write))
                out->push_back(h.thread);
    // A writer asleep on the type goes before new readers, so that a stream of reads cannot
    // keep it out; a reader that holds locks already is let in, as it could be what the writer
    // waits for.
    if (request.mode == LockMode::Read && ts.held == 0 && ts.txns == 0) {
        // The count spares readers the walk over all threads when no writer is queued. A writer
        // that has been notified still counts as waiting until it has the mutex back, so a new
        // reader cannot slip in before it.
        auto queued = request.db->waitingWriters.find(request.type);
        if (queued == request.db->waitingWriters.end() || queued->second == 0) return;
        for (const auto& [thread, other] : m_threads)
            if (thread != self && other.waiting && other.pending.db == request.db &&
                other.pending.type == request.type && other.pending.mode == LockMode::Write)
                out->push_back(thread);
    }
}

// Walks the waits depth first, from a request that is not yet recorded as pending. Say A owns the
// gate of one database and asks for a second, whose owner B sleeps on the first: A's blockers are
// B, B's are A, and the answer is true. A thread that is not asleep ends its path, and `seen`
// keeps circles among other threads from looping forever.
bool LockManager::WouldDeadlock(std::thread::id self, const ThreadState& ts,
                                const Request& request) const {
    std::vector<std::thread::id> next, seen;
    Blockers(self, ts, request, &next);
    while (!next.empty()) {
        const std::thread::id t = next.back();
        next.pop_back();
        if (t == self) return true;
        if (Contains(seen, t)) continue;
        seen.push_back(t);
        auto it = m_threads.find(t);
        if (it != m_threads.end() && it->second.waiting)
            Blockers(t, it->second, it->second.pending, &next);
    }
    return false;
}

// The request is published before the mutex is let go, because other threads read it to judge
// their own. Waking promises nothing, as the variable is shared by every kind of wait, so callers
// test again in a loop.
void LockManager::Wait(std::unique_lock<std::mutex>& lock, ThreadState& ts, Request request) {
    ts.pending = std::move(request);
    ts.waiting = true;
    m_released.wait(lock);
    ts.waiting = false;
}

// Gates already taken are skipped: callers have made sure that those belong to this thread, and a
// second entry in its list is avoided.
void LockManager::TakeGates(std::thread::id self, ThreadState& ts, std::span<SharedDb* const> dbs) {
    for (SharedDb* db : dbs)
        if (!db->gated) {
            db->gated = true;
            db->gateOwner = self;
            ts.gates.push_back(db);
        }
}

// Takes the gates of all the databases at once, so that a thread never holds some of them
// while it waits for the others.
int LockManager::AcquireGates(std::thread::id self, std::span<SharedDb* const> dbs,
                              std::unique_lock<std::mutex>& lock) {
    for (;;) {
        ThreadState& ts = State(self);
        const bool free = std::all_of(dbs.begin(), dbs.end(), [&](const SharedDb* db) {
            return !db->gated || db->gateOwner == self;
        });
        if (free) {
            TakeGates(self, ts, dbs);
            return kOkay;
        }
        Request request;
        request.gates.assign(dbs.begin(), dbs.end());
        if (WouldDeadlock(self, ts, request)) return kUnavailable;
        Wait(lock, ts, std::move(request));
    }
}

int LockManager::Lock(TaskHandle task, SharedDb* db, int type, LockMode mode, bool inTxn) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    bool queued = false; // counted among the writers waiting on the type
    int status = kOkay;
    for (;;) {
        ThreadState& ts = State(self);
        // Looked up again on each turn, since other threads may have changed the holders during
        // the sleep.
        std::vector<LockHolder>& holders = db->locks[type];
        auto own = std::find_if(holders.begin(), holders.end(),
                                [&](const LockHolder& h) { return h.task == task; });
        // A lock at least as strong is kept as it stands, its inTxn mark included: one taken
        // before a transaction and asked for again inside it is not released by the transaction's
        // end.
        if (own != holders.end() && (own->mode == LockMode::Write || mode == LockMode::Read)) break;
        Request request;
        request.db = db;
        request.type = type;
        request.mode = mode;
        std::vector<std::thread::id> blockers;
        Blockers(self, ts, request, &blockers);
        if (blockers.empty()) {
            if (mode == LockMode::Write) {
                TakeGates(self, ts, {&db, 1});
                ++ts.exclusive;
            }
            if (own != holders.end()) {
                own->mode = LockMode::Write; // an upgrade of the task's read lock
                // Once marked, the whole lock goes with the transaction, even if its read part was
                // taken before. `held` stays the same, as it counts entries and the upgrade adds
                // none.
                own->inTxn = own->inTxn || inTxn;
            } else {
                holders.push_back({task, self, mode, inTxn});
                ++ts.held;
            }
            break;
        }
        if (WouldDeadlock(self, ts, request)) {
            status = kUnavailable;
            break;
        }
        // Counted once however often the writer wakes and sleeps again, to match the single
        // decrement below.
        if (mode == LockMode::Write && !queued) {
            ++db->waitingWriters[type];
            queued = true;
        }
        Wait(lock, ts, std::move(request));
    }
    if (queued) {
        --db->waitingWriters[type];
        if (status != kOkay) m_released.notify_all(); // readers queued behind it may go on
    }
    return status;
}

void LockManager::RemoveHolder(std::vector<LockHolder>& holders, size_t index) {
    // A copy, because erasing shifts the entries. The counts to lower are those of the thread that
    // took the lock, which need not be the one releasing it.
    const LockHolder h = holders[index];
    holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(index));
    ThreadState& ts = State(h.thread);
    --ts.held;
    if (h.mode == LockMode::Write) --ts.exclusive;
    ReleaseGatesIfUnused(h.thread);
}

bool LockManager::Free(TaskHandle task, SharedDb* db, int type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LockHolder>& holders = db->locks[type];
    for (size_t i = 0; i < holders.size(); ++i)
        if (holders[i].task == task) {
            // Inside a transaction the lock guards what it wrote until it ends: it is released
            // with the transaction's locks.
            if (m_txnThread.count(task)) {
                holders[i].inTxn = true;
                return true;
            }
            RemoveHolder(holders, i);
            // Needed even when no gate was let go: a writer may be waiting for this read lock.
            m_released.notify_all();
            return true;
        }
    return false;
}

bool LockManager::Holds(TaskHandle task, SharedDb* db, int type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = db->locks.find(type);
    return it != db->locks.end() &&
           std::any_of(it->second.begin(), it->second.end(),
                       [task](const LockHolder& h) { return h.task == task; });
}

void LockManager::Release(TaskHandle task, SharedDb* db, bool inTxnOnly) {
    for (auto& [type, holders] : db->locks)
        for (size_t i = 0; i < holders.size(); ++i)
            if (holders[i].task == task && (holders[i].inTxn || !inTxnOnly)) {
                RemoveHolder(holders, i);
                // Lock keeps at most one entry per task and type, so there is nothing more to find
                // in this list.
                break;
            }
}

// Takes the task's locks on the database whether or not they belong to a transaction. Gates stay
// while the thread still has a transaction counted.
void LockManager::ReleaseAll(TaskHandle task, SharedDb* db) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Release(task, db, false);
    m_released.notify_all();
}

int LockManager::BeginTransaction(TaskHandle task, const std::vector<SharedDb*>& dbs) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (const int status = AcquireGates(self, dbs, lock); status != kOkay) return status;
    ++State(self).txns;
    // Remembers the thread whose counts EndTransaction must lower, and tells Free that the task is
    // inside a transaction.
    m_txnThread[task] = self;
    return kOkay;
}

void LockManager::EndTransaction(TaskHandle task, std::span<SharedDb* const> dbs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto txn = m_txnThread.find(task);
    if (txn == m_txnThread.end()) return;
    const std::thread::id thread = txn->second;
    m_txnThread.erase(txn);
    // Lowered before the gates are looked at below, which would otherwise still count as in use.
    --State(thread).txns;
    for (SharedDb* db : dbs)
        Release(task, db, true);
    ReleaseGatesIfUnused(thread);
    m_released.notify_all();
}

// After kOkay the same thread must call LeaveWrite, which lowers that thread's count; after a
// refusal it must not. A thread that already owns the gate passes without waiting.
int LockManager::EnterWrite(SharedDb* db) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (const int status = AcquireGates(self, {&db, 1}, lock); status != kOkay) return status;
    ++State(self).writes;
    return kOkay;
}

void LockManager::LeaveWrite() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_mutex);
    --State(self).writes;
    ReleaseGatesIfUnused(self);
    m_released.notify_all();
}

int LockManager::Waiters() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& entry : m_threads)
        if (entry.second.waiting) ++n;
    return n;
}

// Gates go together or not at all: an exclusive lock on one database that outlives a transaction
// also keeps the gates the transaction took on the others.
void LockManager::ReleaseGatesIfUnused(std::thread::id thread) {
    ThreadState& ts = State(thread);
    if (ts.txns || ts.writes || ts.exclusive || ts.gates.empty()) return;
    for (SharedDb* db : ts.gates)
        db->gated = false;
    ts.gates.clear();
    m_released.notify_all();
}

} // namespace zdb
