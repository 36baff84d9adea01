#pragma once

// One running instance per database: an exclusive lock on a file beside what it guards, held by
// an open descriptor, so that the lock goes when the process ends, however it ends.

#include <QString>

namespace zfs {

enum class InstanceLock {
    Acquired,      // this process is the one instance
    AlreadyExists, // another process (or an earlier call of this one) holds the lock
    Failed,        // the lock file cannot be made
};

// An exclusive lock on a file (made when missing, never through a link), held while the object
// lives: it goes with the process however the process ends, and no child process inherits it.
class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock on the file at a path of the machine, giving up one held before.
    InstanceLock Acquire(const QString& nativePath);

private:
    int m_fd = -1;
};

} // namespace zfs
