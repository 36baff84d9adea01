#pragma once

// The in-process lock manager of the database engine: record-type locks per database and the
// writer gates (see DbEngine.h for the rules). One mutex guards all of it. A thread that cannot
// be granted what it asks for sleeps on a condition variable that only a release (or a
// refused request that other threads queue behind) wakes, so waiting costs no processor time.

#include "platform/db/DbChanges.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbMemoryKeys.h"
#include "platform/db/DbSchema.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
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
    // The version of each record type's records: moved on once a change to them can be read
    // (see TypeVersion). Made with the schema before the database is shared; the values are
    // atomic, read and moved on by any thread.
    std::unordered_map<int, std::atomic<uint64_t>> versions;
    // Copies the write-ahead log back into the file for every connection of the database.
    std::unique_ptr<Checkpointer> checkpointer;
    // The entries of the schema's memory keys (locked inside), and the writes that a key built
    // beside them takes in (locked inside).
    MemoryKeys memoryKeys;
    MemoryKeyLog keyLog;
    // The committed changes of the record types that keep them, by type (each locked inside;
    // made with the schema before the database is shared).
    std::unordered_map<int, std::unique_ptr<ChangeJournal>> changes;

    SharedDb() = default;
    SharedDb(const SharedDb&) = delete;
    SharedDb& operator=(const SharedDb&) = delete;
    ~SharedDb();
};

class LockManager {
public:
    void RemoveDatabase(SharedDb* db);

    // Waits until the lock can be granted, then grants it: kOkay. kUnavailable at once when the
    // wait could never end.
    int Lock(TaskHandle task, SharedDb* db, int type, LockMode mode, bool inTxn);
    // Releases the task's lock of the type; false when it held none. Inside the task's
    // transaction the lock is kept until the transaction ends.
    bool Free(TaskHandle task, SharedDb* db, int type);
    // Releases every lock of the task on the database.
    void ReleaseAll(TaskHandle task, SharedDb* db);
    // Whether the task holds a lock of the record type, of either mode.
    bool Holds(TaskHandle task, SharedDb* db, int type);

    // Waits for the writer gates of the databases, then marks the task's transaction: kOkay, or
    // kUnavailable as Lock.
    int BeginTransaction(TaskHandle task, const std::vector<SharedDb*>& dbs);
    // Releases the locks that the task took in its transaction on the databases, and the
    // gates once unused.
    void EndTransaction(TaskHandle task, std::span<SharedDb* const> dbs);

    // Holds the writer gate of one database for one write outside a transaction: kOkay, or
    // kUnavailable as Lock; LeaveWrite follows a granted one.
    int EnterWrite(SharedDb* db);
    void LeaveWrite();

    int Waiters();

private:
    // What a sleeping thread waits for: a record-type lock, or writer gates.
    struct Request {
        SharedDb* db = nullptr; // the lock's database; null for gates
        int type = 0;
        LockMode mode = LockMode::Read;
        std::vector<SharedDb*> gates;
    };

    struct ThreadState {
        bool waiting = false; // asleep in a wait for `pending`
        Request pending;
        int txns = 0;      // active transactions of its tasks
        int writes = 0;    // writes outside a transaction in progress
        int exclusive = 0; // exclusive locks held by its tasks
        int held = 0;      // locks of any mode held by its tasks
        std::vector<SharedDb*> gates;
    };

    // The state of a thread (made on its first use); the calling thread's is found at once.
    ThreadState& State(std::thread::id thread);
    // The threads that keep `self`'s request from being granted, appended to `out`.
    void Blockers(std::thread::id self, const ThreadState& ts, const Request& request,
                  std::vector<std::thread::id>* out) const;
    // Whether the threads in the way wait, directly or through others, for `self`.
    bool WouldDeadlock(std::thread::id self, const ThreadState& ts, const Request& request) const;
    void Wait(std::unique_lock<std::mutex>& lock, ThreadState& ts, Request request);
    void TakeGates(std::thread::id self, ThreadState& ts, std::span<SharedDb* const> dbs);
    int AcquireGates(std::thread::id self, std::span<SharedDb* const> dbs,
                     std::unique_lock<std::mutex>& lock);
    void RemoveHolder(std::vector<LockHolder>& holders, size_t index);
    // Releases the task's locks on the database (only those taken in its transaction).
    void Release(TaskHandle task, SharedDb* db, bool inTxnOnly);
    void ReleaseGatesIfUnused(std::thread::id thread);

    std::mutex m_mutex;
    std::condition_variable m_released;
    std::unordered_map<std::thread::id, ThreadState> m_threads;
    std::unordered_map<TaskHandle, std::thread::id> m_txnThread;
};

LockManager& Locks();

} // namespace zdb
