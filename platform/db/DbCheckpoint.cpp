#include "platform/db/DbCheckpoint.h"

#include "platform/db/DbTables.h"

#include <sqlite3.h>

namespace zdb {

Checkpointer::Checkpointer(std::string dataPath)
    : m_path(std::move(dataPath)), m_thread([this] { Run(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_done.notify_all();
    m_thread.join();
}

void Checkpointer::Attach(sqlite3* connection) {
    sqlite3_wal_hook(connection, &Checkpointer::OnCommit, this);
}

int Checkpointer::OnCommit(void* self, sqlite3*, const char*, int logPages) {
    if (logPages < kLogPages) return SQLITE_OK;
    auto* checkpointer = static_cast<Checkpointer*>(self);
    std::unique_lock<std::mutex> lock(checkpointer->m_mutex);
    checkpointer->m_due = true;
    checkpointer->m_wake.notify_one();
    if (logPages >= kLogLimit) {
        // A pass under way may have begun before this commit: the one after it copies it.
        const long until = checkpointer->m_passes + (checkpointer->m_running ? 2 : 1);
        checkpointer->m_done.wait(lock, [checkpointer, until] {
            return checkpointer->m_passes >= until || checkpointer->m_stop;
        });
    }
    return SQLITE_OK;
}

void Checkpointer::Run() {
    sqlite3* sql = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        if (m_stop) break;
        m_due = false;
        m_running = true;
        lock.unlock();
        // Opened at the first checkpoint, by when the file is in its log mode; a file that cannot
        // be opened is tried again at the next one.
        if (!sql &&
            (sqlite3_open_v2(m_path.c_str(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             "unix-excl") != SQLITE_OK ||
             Exec(sql, "PRAGMA synchronous=NORMAL", nullptr) != SQLITE_OK)) {
            sqlite3_close_v2(sql);
            sql = nullptr;
        }
        if (sql)
            sqlite3_wal_checkpoint_v2(sql, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        m_running = false;
        ++m_passes;
        m_done.notify_all();
    }
    lock.unlock();
    sqlite3_close_v2(sql);
}

} // namespace zdb
