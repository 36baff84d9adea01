/*
 * Holds an exclusive flock through an open descriptor that one object owns at a time: a move hands
 * it on, and destroying the owner closes it, which gives up the lock.
 */
#include "platform/fs/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zfs {

CFileLock::~CFileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

CFileLock::CFileLock(CFileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        // The source is left at -1, so its destructor does not close the descriptor now owned
        // here.
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

InstanceLock CFileLock::Acquire(const QString& nativePath) {
    *this = CFileLock();
    // Not inherited by child processes, which would otherwise keep the lock alive; never
    // following a link planted in a shared folder.
    const int fd = ::open(QFile::encodeName(nativePath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock::Failed;
    int rc;
    do {
        // LOCK_NB answers at once instead of waiting for the holder; only an interrupted call is
        // repeated.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_fd = fd;
        return InstanceLock::Acquired;
    }
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLock::AlreadyExists : InstanceLock::Failed;
}

} // namespace zfs
