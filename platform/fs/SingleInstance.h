#pragma once

// One running instance per user: an exclusive lock on "<runtime folder>/<mutex name>.lock".
// The lock's descriptor stays open for the life of the process, so the lock goes when the
// process ends, however it ends.

#include <QString>

namespace zfs {

enum class InstanceLock {
    Acquired,      // this process is the one instance
    AlreadyExists, // another process (or an earlier call of this one) holds the lock
    Failed,        // the lock file cannot be made
};

// $XDG_RUNTIME_DIR, else a folder of this user's own in the temporary folder,
// "<$TMPDIR or /tmp>/zova-cds-<uid>", made (mode 0700) when missing. Empty when that folder
// cannot be made or is not this user's private folder (another user's, a link, open to others).
QString RuntimeFolder();

InstanceLock AcquireSingleInstance(const QString& mutexName,
                                   const QString& folder = RuntimeFolder());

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
    // Keeps the lock held for the rest of the process.
    void KeepForLife() { m_fd = -1; }

private:
    int m_fd = -1;
};

} // namespace zfs
