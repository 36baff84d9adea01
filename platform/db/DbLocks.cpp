#include "platform/db/DbLocks.h"

#include <algorithm>
#include <cctype>

namespace zdb {
namespace {

// Gate order: by database name (case-insensitive), then by file.
bool Before(const SharedDb* a, const SharedDb* b) {
    const auto lower = [](const std::string& s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    const std::string la = lower(a->name), lb = lower(b->name);
    return la != lb ? la < lb : a->dataPath < b->dataPath;
}

} // namespace

SharedDb::~SharedDb() {
    Locks().RemoveDatabase(this);
}

LockManager& Locks() {
    static LockManager* manager = new LockManager; // outlives every database, never destroyed
    return *manager;
}

void LockManager::AddDatabase(SharedDb* db) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dbs.insert(std::upper_bound(m_dbs.begin(), m_dbs.end(), db, Before), db);
}

void LockManager::RemoveDatabase(SharedDb* db) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dbs.erase(std::remove(m_dbs.begin(), m_dbs.end(), db), m_dbs.end());
    for (auto& [thread, ts] : m_threads)
        ts.gates.erase(std::remove(ts.gates.begin(), ts.gates.end(), db), ts.gates.end());
}

// Takes the gates of every open database up to and including `upTo`, all or none.
bool LockManager::TryGates(std::thread::id self, ThreadState& ts, SharedDb* upTo) {
    for (SharedDb* db : m_dbs) {
        if (db->gated && db->gateOwner != self) return false;
        if (db == upTo) break;
    }
    for (SharedDb* db : m_dbs) {
        if (!db->gated) {
            db->gated = true;
            db->gateOwner = self;
            ts.gates.push_back(db);
        }
        if (db == upTo) break;
    }
    return true;
}

// Whether other threads' locks keep `mode` from being granted. An exclusive request is not held
// back by readers that are themselves asleep in a wait: they wait for this thread, and would
// otherwise never let go.
bool LockManager::Conflicts(std::thread::id self, const std::vector<LockHolder>& holders,
                            LockMode mode) const {
    for (const LockHolder& h : holders) {
        if (h.thread == self) continue;
        if (mode == LockMode::Read) {
            if (h.mode == LockMode::Write) return true;
        } else {
            auto it = m_threads.find(h.thread);
            const bool asleep = it != m_threads.end() && it->second.waiting > 0;
            if (h.mode == LockMode::Write || !asleep) return true;
        }
    }
    return false;
}

void LockManager::Wait(std::unique_lock<std::mutex>& lock, ThreadState& ts) {
    ++ts.waiting;
    m_changed.notify_all(); // a writer held back by this thread's read locks may go on now
    m_changed.wait(lock);
    --ts.waiting;
}

void LockManager::Lock(TaskHandle task, SharedDb* db, int type, LockMode mode, bool inTxn) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ThreadState& ts = m_threads[self];
        std::vector<LockHolder>& holders = db->locks[type];
        auto own = std::find_if(holders.begin(), holders.end(),
                                [&](const LockHolder& h) { return h.task == task; });
        if (own != holders.end() && (own->mode == LockMode::Write || mode == LockMode::Read))
            return;
        const bool blocked =
            (mode == LockMode::Write && !TryGates(self, ts, db)) || Conflicts(self, holders, mode);
        if (blocked && mode == LockMode::Write) {
            ++db->waitingWriters[type];
            Wait(lock, ts);
            --db->waitingWriters[type];
            continue;
        }
        // A writer asleep on the type goes before new readers, so that a stream of reads cannot
        // keep it out; a reader that holds locks already is let in, as it could be what the
        // writer waits for.
        if (blocked || (mode == LockMode::Read && ts.held == 0 && ts.txns == 0 &&
                        db->waitingWriters[type] > 0)) {
            Wait(lock, ts);
            continue;
        }
        if (own != holders.end()) {
            own->mode = LockMode::Write; // an upgrade of the task's read lock
            own->inTxn = own->inTxn || inTxn;
        } else {
            holders.push_back({task, self, mode, inTxn});
            m_held[task].emplace_back(db, type);
            ++ts.held;
        }
        if (mode == LockMode::Write) ++ts.exclusive;
        return;
    }
}

void LockManager::RemoveHolder(SharedDb* db, int type, size_t index) {
    std::vector<LockHolder>& holders = db->locks[type];
    const LockHolder h = holders[index];
    holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(index));
    ThreadState& ts = m_threads[h.thread];
    --ts.held;
    if (h.mode == LockMode::Write) --ts.exclusive;
    auto& held = m_held[h.task];
    held.erase(
        std::find(held.begin(), held.end(), std::make_pair(db, type))); // the entry stays for reuse
    ReleaseGatesIfUnused(h.thread);
}

bool LockManager::Free(TaskHandle task, SharedDb* db, int type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LockHolder>& holders = db->locks[type];
    for (size_t i = 0; i < holders.size(); ++i)
        if (holders[i].task == task) {
            RemoveHolder(db, type, i);
            m_changed.notify_all();
            return true;
        }
    return false;
}

void LockManager::ReleaseAll(TaskHandle task, SharedDb* db) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_held.find(task);
    if (it == m_held.end()) return;
    const std::vector<std::pair<SharedDb*, int>> held = it->second;
    if (held.empty()) m_held.erase(it);
    for (const auto& [heldDb, type] : held) {
        if (heldDb != db) continue;
        std::vector<LockHolder>& holders = db->locks[type];
        for (size_t i = 0; i < holders.size(); ++i)
            if (holders[i].task == task) {
                RemoveHolder(db, type, i);
                break;
            }
    }
    m_changed.notify_all();
}

void LockManager::BeginTransaction(TaskHandle task, const std::vector<SharedDb*>& dbs) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    SharedDb* last = nullptr;
    for (SharedDb* db : dbs)
        if (!last || Before(last, db)) last = db;
    for (;;) {
        ThreadState& ts = m_threads[self];
        if (!last || TryGates(self, ts, last)) {
            ++ts.txns;
            m_txnThread[task] = self;
            return;
        }
        Wait(lock, ts);
    }
}

void LockManager::EndTransaction(TaskHandle task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto txn = m_txnThread.find(task);
    if (txn == m_txnThread.end()) return;
    const std::thread::id thread = txn->second;
    m_txnThread.erase(txn);
    --m_threads[thread].txns;
    auto it = m_held.find(task);
    if (it != m_held.end()) {
        const std::vector<std::pair<SharedDb*, int>> held = it->second;
        for (const auto& [db, type] : held) {
            std::vector<LockHolder>& holders = db->locks[type];
            for (size_t i = 0; i < holders.size(); ++i)
                if (holders[i].task == task && holders[i].inTxn) {
                    RemoveHolder(db, type, i);
                    break;
                }
        }
    }
    ReleaseGatesIfUnused(thread);
    m_changed.notify_all();
}

void LockManager::EnterWrite(SharedDb* db) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ThreadState& ts = m_threads[self];
        if (TryGates(self, ts, db)) {
            ++ts.writes;
            return;
        }
        Wait(lock, ts);
    }
}

void LockManager::LeaveWrite() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_threads[self].writes;
    ReleaseGatesIfUnused(self);
    m_changed.notify_all();
}

int LockManager::Waiters() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& entry : m_threads)
        if (entry.second.waiting) ++n;
    return n;
}

void LockManager::ReleaseGatesIfUnused(std::thread::id thread) {
    ThreadState& ts = m_threads[thread];
    if (ts.txns || ts.writes || ts.exclusive || ts.gates.empty()) return;
    for (SharedDb* db : ts.gates)
        db->gated = false;
    ts.gates.clear();
    m_changed.notify_all();
}

} // namespace zdb
