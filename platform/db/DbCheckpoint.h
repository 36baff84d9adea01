#pragma once

// The checkpoints of one database file, on a thread of their own.
//
// A commit appends the transaction's pages to the write-ahead log and returns; a checkpoint
// copies the log back into the database file, syncing the log before and the file after. Run by
// the committing thread (SQLite's own automatic checkpoint), those syncs made every few commits
// wait for the disk. Here each connection that commits tells the database's checkpointer how long
// the log has grown (sqlite3_wal_hook), and once it holds kLogPages pages the checkpointer's
// thread copies it back on a connection of its own, without holding the writers up (a passive
// checkpoint: it copies what no reader still needs and never waits for a lock). The log starts
// again from its beginning at the first write after a checkpoint that copied all of it.
//
// Writers that keep committing while a checkpoint runs could keep the log from ever being copied
// whole, and it would grow without end: a commit that finds it kLogLimit pages long waits (its
// writer gate still held, so that no other commit adds to the log) for a checkpoint that began
// after it. Under such writers that wait is what lets the log start again, once every kLogLimit
// pages, and each costs a checkpoint with its two syncs: the limit is set well above kLogPages.
//
// Durability is SQLite's: a checkpoint interrupted at any point is taken up again from the log
// the next time the file is opened.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace zdb {

class Checkpointer {
public:
    // The log's length, in pages, from which it is copied back, and at which a commit waits.
    static constexpr int kLogPages = 1000;
    static constexpr int kLogLimit = 16 * kLogPages;

    explicit Checkpointer(std::string dataPath);
    // Ends the thread (after a checkpoint under way) and closes its connection.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Makes the connection tell the checkpointer of its commits, in place of SQLite's own
    // checkpoints.
    void Attach(sqlite3* connection);

private:
    static int OnCommit(void* self, sqlite3* connection, const char* schema, int logPages);
    void Run();

    const std::string m_path;
    std::mutex m_mutex;             // guards the members below
    std::condition_variable m_wake; // the thread: a checkpoint is due, or the end
    std::condition_variable m_done; // waiting commits: a pass ended
    bool m_due = false;
    bool m_running = false;
    bool m_stop = false;
    long m_passes = 0; // checkpoints begun and ended, whether they could copy or not
    std::thread m_thread;
};

} // namespace zdb
