#include "platform/fs/SingleInstance.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zfs {

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QStringLiteral("/tmp") : runtime;
}

InstanceLock AcquireSingleInstance(const QString& mutexName, const QString& folder) {
    if (mutexName.isEmpty() || mutexName.contains(QLatin1Char('/'))) return InstanceLock::Failed;
    const QByteArray path =
        QFile::encodeName(folder + QLatin1Char('/') + mutexName + QStringLiteral(".lock"));
    // Not inherited by child processes, which would otherwise keep the lock alive; never
    // following a link planted in a shared folder.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock::Failed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return InstanceLock::Acquired; // the descriptor stays open until the end
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLock::AlreadyExists : InstanceLock::Failed;
}

} // namespace zfs
