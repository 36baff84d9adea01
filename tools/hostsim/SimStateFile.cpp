// The market's state file: its lock, its batches and its whole writes.

#include "tools/hostsim/SimStateFile.h"

#include "platform/fault/FaultInjection.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kStateHeading[] = "zova-hostsim market";
constexpr char kBatchEnd[] = "end";
// The batches may grow to the size of the file as last written whole, and to this at least,
// before the file is written whole again: each record is then written twice at most on the
// average, however long the day.
constexpr qint64 kLeastBatches = 1 << 20;

} // namespace

SimStateFile::~SimStateFile() {
    if (m_fd >= 0) ::close(m_fd);
}

SimStateFile::SimStateFile(SimStateFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_lock(std::move(other.m_lock)),
      m_fd(std::exchange(other.m_fd, -1)), m_day(other.m_day), m_written(other.m_written),
      m_finished(other.m_finished), m_failed(other.m_failed) {}

SimStateFile& SimStateFile::operator=(SimStateFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::exchange(other.m_path, {});
        m_lock = std::move(other.m_lock);
        m_fd = std::exchange(other.m_fd, -1);
        m_day = other.m_day;
        m_written = other.m_written;
        m_finished = other.m_finished;
        m_failed = other.m_failed;
    }
    return *this;
}

bool SimStateFile::Open(const QString& path, QString* error) {
    const auto fail = [&](const QString& what) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, what);
        return false;
    };
    switch (m_lock.Acquire(path + QStringLiteral(".lock"))) {
    case zfs::InstanceLock::Acquired:
        break;
    case zfs::InstanceLock::AlreadyExists: {
        // Its first line says where the market that keeps it listens.
        QFile lock(path + QStringLiteral(".lock"));
        const QString where = lock.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(lock.readLine(200).trimmed())
                                  : QString();
        return fail(QStringLiteral("another running market%1 keeps this state file (a run "
                                   "command on the same drive D?); stop that one first")
                        .arg(where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where)));
    }
    case zfs::InstanceLock::Failed:
        return fail(QStringLiteral("its lock cannot be made: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // A whole write that a kill cut short left its temporary file; the lock says no other
    // market is writing one.
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    const QString temporary = file.fileName() + QStringLiteral(".tmp-");
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(temporary)) folder.remove(name);
    m_path = path;
    return true;
}

void SimStateFile::SayWhere(quint16 port) const {
    if (!IsOpen()) return;
    // Written in place: the lock is on this file's own inode.
    const int fd = ::open(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(),
                          O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    const QByteArray where = "port " + QByteArray::number(port) + ", process " +
                             QByteArray::number(qint64(::getpid())) + '\n';
    zfs::WriteAll(fd, where.constData(), size_t(where.size()));
    ::close(fd);
}

bool SimStateFile::Read(QDate* day, QList<QByteArray>* records, QString* error) const {
    records->clear();
    const auto fail = [&](const QString& what) {
        if (error) *error = QStringLiteral("%1: %2").arg(m_path, what);
        return false;
    };
    QFile file(m_path);
    // Missing before the first whole write, it is a market's first start; after it, the file
    // went (its drive with it) and nothing of it can be read.
    if (!file.exists()) return m_written < 0 || fail(QStringLiteral("missing"));
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (m_finished >= 0) text.truncate(m_finished);
    // What follows the last newline is a line cut short.
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    const QList<QByteArray> heading = lines.value(0).split(' ');
    if (heading.size() != 3 || heading[0] + ' ' + heading[1] != kStateHeading)
        return fail(QStringLiteral("not a state of the simulated market"));
    *day = QDate::fromString(QString::fromLatin1(heading[2]), Qt::ISODate);
    const qsizetype end = lines.lastIndexOf(kBatchEnd);
    for (qsizetype i = 1; i < (end < 0 ? lines.size() : end); ++i)
        if (lines[i] != kBatchEnd) records->append(lines[i]);
    return true;
}

bool SimStateFile::Append(const QByteArray& records, QString* error) {
    const QByteArray batch = records + kBatchEnd + '\n';
    // A batch goes to the file at the path: one that was removed or replaced meanwhile keeps
    // nothing a restart reads.
    struct stat file {};
    struct stat named {};
    const bool same = ::fstat(m_fd, &file) == 0 &&
                      ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
                      file.st_dev == named.st_dev && file.st_ino == named.st_ino;
    if (!same) errno = ENOENT;
    if (same && zfs::WriteAll(m_fd, batch.constData(), size_t(batch.size())) &&
        !fault::ShouldFail("file.sync") && ::fdatasync(m_fd) == 0) {
        m_finished += batch.size();
        return true;
    }
    if (error)
        *error = QStringLiteral("%1: not written (%2)")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    // What reached the file of a batch told failed goes, so that a restart never takes it.
    if (same && ::fstat(m_fd, &file) == 0 && file.st_size > m_finished &&
        ::ftruncate(m_fd, m_finished) == 0)
        ::fdatasync(m_fd);
    m_failed = true;
    return false;
}

bool SimStateFile::Rewrite(const QDate& day, const QByteArray& records, QString* error) {
    const QByteArray text = QByteArray(kStateHeading) + ' ' + day.toString(Qt::ISODate).toLatin1() +
                            '\n' + records + kBatchEnd + '\n';
    if (const int rc = zfs::WriteWholeNativeFile(m_path, text); rc != zfs::ERROR_SUCCESS) {
        if (error) *error = QStringLiteral("%1: not written (error %2)").arg(m_path).arg(rc);
        return false;
    }
    // The rename lasts once the folder that names the file is on the disk.
    zfs::SyncFolder(QFileInfo(m_path).absolutePath());
    if (m_fd >= 0) ::close(m_fd);
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    m_day = day;
    m_written = m_finished = text.size();
    // Without a descriptor to append to, the next batch writes the file whole again.
    m_failed = m_fd < 0;
    return true;
}

bool SimStateFile::WantsRewrite(const QDate& day) const {
    return m_failed || m_fd < 0 || day != m_day ||
           m_finished - m_written > std::max(kLeastBatches, m_written);
}
