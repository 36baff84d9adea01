#pragma once

// The in-process lock manager of the database engine: record-type locks per database and the
// writer gates (see DbEngine.h for the rules). One mutex guards all of it; waits sleep on one
// condition variable that every release and every new wait wakes.

#include "platform/db/DbEngine.h"
#include "platform/db/DbSchema.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zdb {

enum class LockMode { Read, Write };

struct LockHolder {
    TaskHandle task = 0;
    std::thread::id thread;
    LockMode mode = LockMode::Read;
    bool inTxn = false; // taken inside a transaction: released when it ends
};

// A database open in the process, shared by the tasks that opened it.
struct SharedDb {
    std::string name;
    std::string dataPath;
    DbSchema schema;
    // Guarded by the lock manager's mutex:
    std::unordered_map<int, std::vector<LockHolder>> locks;
    std::unordered_map<int, int> waitingWriters; // exclusive requests asleep, by record type
    bool gated = false;
    std::thread::id gateOwner;

    SharedDb() = default;
    SharedDb(const SharedDb&) = delete;
    SharedDb& operator=(const SharedDb&) = delete;
    ~SharedDb();
};

class LockManager {
public:
    void AddDatabase(SharedDb* db);
    void RemoveDatabase(SharedDb* db);

    // Waits until the lock can be granted, then grants it.
    void Lock(TaskHandle task, SharedDb* db, int type, LockMode mode, bool inTxn);
    // Releases the task's lock of the type; false when it held none.
    bool Free(TaskHandle task, SharedDb* db, int type);
    // Releases every lock of the task on the database.
    void ReleaseAll(TaskHandle task, SharedDb* db);

    // Waits for the writer gates of the databases, then marks the task's transaction.
    void BeginTransaction(TaskHandle task, const std::vector<SharedDb*>& dbs);
    // Releases the locks taken in the task's transaction, and the gates once unused.
    void EndTransaction(TaskHandle task);

    // Holds the writer gate of one database for one write outside a transaction.
    void EnterWrite(SharedDb* db);
    void LeaveWrite();

    int Waiters();

private:
    struct ThreadState {
        int waiting = 0;   // the thread is asleep in a wait
        int txns = 0;      // active transactions of its tasks
        int writes = 0;    // writes outside a transaction in progress
        int exclusive = 0; // exclusive locks held by its tasks
        int held = 0;      // locks of any mode held by its tasks
        std::vector<SharedDb*> gates;
    };

    bool TryGates(std::thread::id self, ThreadState& ts, SharedDb* upTo);
    bool Conflicts(std::thread::id self, const std::vector<LockHolder>& holders,
                   LockMode mode) const;
    void Wait(std::unique_lock<std::mutex>& lock, ThreadState& ts);
    void RemoveHolder(SharedDb* db, int type, size_t index);
    void ReleaseGatesIfUnused(std::thread::id thread);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SharedDb*> m_dbs; // open databases in gate order
    std::unordered_map<std::thread::id, ThreadState> m_threads;
    std::unordered_map<TaskHandle, std::thread::id> m_txnThread;
    std::unordered_map<TaskHandle, std::vector<std::pair<SharedDb*, int>>> m_held;
};

LockManager& Locks();

// The writer gate for the span of one write outside a transaction.
class WriteScope {
public:
    explicit WriteScope(SharedDb* db) { Locks().EnterWrite(db); }
    ~WriteScope() { Locks().LeaveWrite(); }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
};

} // namespace zdb
