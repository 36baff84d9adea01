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

} // namespace zfs
