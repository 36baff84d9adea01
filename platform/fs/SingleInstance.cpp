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

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime;
    // The temporary folder is shared by every user: a lock there would let one user's instance
    // refuse another user's, and a folder made by someone else could be swapped under us.
    const uid_t uid = ::geteuid();
    const QString folder = QDir::tempPath() + QStringLiteral("/zova-cds-%1").arg(uid);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
}

InstanceLock AcquireSingleInstance(const QString& mutexName, const QString& folder) {
    if (mutexName.isEmpty() || mutexName.contains(QLatin1Char('/')) || folder.isEmpty())
        return InstanceLock::Failed;
    CFileLock lock;
    const InstanceLock result =
        lock.Acquire(folder + QLatin1Char('/') + mutexName + QStringLiteral(".lock"));
    if (result == InstanceLock::Acquired) lock.KeepForLife(); // the descriptor stays open
    return result;
}

CFileLock::~CFileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

CFileLock::CFileLock(CFileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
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
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_fd = fd;
        return InstanceLock::Acquired;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLock::AlreadyExists : InstanceLock::Failed;
}

} // namespace zfs
