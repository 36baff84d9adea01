/*
 * Carries out file and folder operations with Linux system calls and answers failures in the codes
 * of FsErrors.h. A path of the program is first mapped by NativePath; the helpers below work on
 * machine paths, and a failed call's errno is turned into a code by ErrorFromErrno. Copying and
 * reading whole files share one chunked read loop, copying and writing whole files share WriteAll,
 * and a move falls back on the copy between file systems. The link between a failed call and its
 * code is errno, so it has to be read before another call can change it. Named fault points can
 * make writes, renames and deletes fail on purpose.
 */
#include "platform/fs/FileOps.h"

#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zfs {

namespace {

QByteArray Encoded(const QString& nativePath) {
    return QFile::encodeName(nativePath);
}

// Follows links, so a link to a folder counts as a folder, unlike in Exists.
bool IsFolder(const QString& nativePath) {
    return QFileInfo(nativePath).isDir();
}

// Looks at the entry itself with lstat, so a link whose target is gone still counts as existing
// and its name as taken.
bool Exists(const QString& nativePath) {
    struct stat st;
    return ::lstat(Encoded(nativePath).constData(), &st) == 0;
}

QString ParentOf(const QString& nativePath) {
    return QFileInfo(nativePath).path();
}

bool HasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Call it directly after the failed system call; nativePath must be the path that call failed on,
// as ENOENT is judged by its parent folder.
int FileOpsLastError(const QString& nativePath) {
    return ErrorFromErrno(errno, nativePath);
}

// Opens a file (not a folder) for reading: its descriptor with its status in `st`, or -1 with
// the result code in `rc`.
int OpenForReading(const QString& nativePath, struct stat& st, int& rc) {
    // On success the caller owns the descriptor and has to close it.
    const int fd = ::open(Encoded(nativePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        rc = FileOpsLastError(nativePath);
        return -1;
    }
    // Opening a folder read-only succeeds on Linux, so folders are turned away here. The status
    // comes from the descriptor and so belongs to the very file that was opened.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        rc = ERROR_ACCESS_DENIED;
        return -1;
    }
    return fd;
}

// Reads to the end of a file, handing each chunk to `take`, which answers ERROR_SUCCESS to go
// on or the code to stop with; ERROR_READ_FAULT when a read fails.
template <class Take> int ReadChunks(int fd, Take take) {
    // The buffer is reused for each chunk, so take has to use or copy the bytes before it returns.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ERROR_READ_FAULT;
        if (n == 0) return ERROR_SUCCESS;
        if (const int rc = take(buffer, size_t(n)); rc != ERROR_SUCCESS) return rc;
    }
}

int CopyNative(const QString& from, const QString& to, bool failIfExists) {
    struct stat st;
    int rc = ERROR_SUCCESS;
    const int in = OpenForReading(from, st, rc);
    if (in < 0) return rc;
    // Device and inode are compared instead of names, which also catches a link or a second hard
    // link to the source. This has to come before the open below, whose O_TRUNC empties the file.
    struct stat target;
    if (::stat(Encoded(to).constData(), &target) == 0 && target.st_dev == st.st_dev &&
        target.st_ino == st.st_ino) { // copying a file onto itself would empty it
        ::close(in);
        return ERROR_SHARING_VIOLATION;
    }
    // O_EXCL makes the test for an existing target and its creation one step, so no file made in
    // between is overwritten.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The source's mode is not carried over: a new target gets 0666 less the process's mask, for
    // example 0600 under a mask of 077, and a replaced one keeps its own.
    const int out = ::open(Encoded(to).constData(), flags, 0666);
    if (out < 0) {
        // ErrorFromErrno would answer ERROR_ALREADY_EXISTS (183) for EEXIST, but a copy reports
        // ERROR_FILE_EXISTS (80). The code is taken before close, which may change errno.
        rc = errno == EEXIST ? ERROR_FILE_EXISTS : FileOpsLastError(to);
        ::close(in);
        return rc;
    }
    rc = ReadChunks(in, [out](const char* data, size_t size) {
        if (WriteAll(out, data, size)) return ERROR_SUCCESS;
        return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    });
    ::close(in);
    // Some file systems report a failed write only on close. An earlier error is kept, being the
    // first cause.
    if (::close(out) != 0 && rc == ERROR_SUCCESS) rc = ERROR_WRITE_FAULT;
    if (rc != ERROR_SUCCESS) ::unlink(Encoded(to).constData());
    return rc;
}

} // namespace

int ErrorFromErrno(int error, const QString& nativePath) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    // ENOENT does not tell which component is missing, so the parent is looked up: for /a/b/c the
    // answer is 2 when /a/b is a folder and 3 when it is not.
    case ENOENT:
        return IsFolder(ParentOf(nativePath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

int FindFile(const QString& path) {
    const QString native = NativePath(path);
    if (native.isEmpty()) return ERROR_PATH_NOT_FOUND;
    if (!IsFolder(ParentOf(native))) return ERROR_PATH_NOT_FOUND;
    // ListFolder gets the unmapped path because it does the mapping itself.
    if (HasWildcard(QFileInfo(native).fileName()))
        return ListFolder(path).isEmpty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    return Exists(native) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

QStringList ListFolder(const QString& pattern) {
    const QString native = NativePath(pattern);
    if (native.isEmpty()) return {};
    const QFileInfo info(native);
    QString filter = info.fileName();
    if (filter == QLatin1String("*.*")) filter = QStringLiteral("*"); // also names without a dot
    const QDir dir(info.path());
    if (!dir.exists()) return {};
    // QDir matches without regard to case unless told otherwise. Hidden adds names starting with a
    // dot, and System adds links with no target and special files.
    return dir.entryList(QStringList{filter},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name);
}

int CopyFile(const QString& from, const QString& to, bool failIfExists) {
    return CopyNative(NativePath(from), NativePath(to), failIfExists);
}

int MoveFile(const QString& from, const QString& to) {
    const QString source = NativePath(from);
    const QString target = NativePath(to);
    // Tested first so that a missing source is judged by its own folder; the rename errors below
    // are judged by the target's.
    if (!Exists(source)) return ErrorFromErrno(ENOENT, source);
    if (fault::ShouldFail("file.rename")) return ErrorFromErrno(EIO, target);
    // RENAME_NOREPLACE refuses an existing target within the rename itself, where a plain rename
    // would silently replace a file.
    if (::renameat2(AT_FDCWD, Encoded(source).constData(), AT_FDCWD, Encoded(target).constData(),
                    RENAME_NOREPLACE) == 0)
        return ERROR_SUCCESS;
    if (errno == EINVAL && !Exists(target)) { // a file system without no-replace renames
        if (::rename(Encoded(source).constData(), Encoded(target).constData()) == 0)
            return ERROR_SUCCESS;
    }
    // errno is that of the last rename tried, so a plain rename that failed with EXDEV also goes
    // on to the copy.
    if (errno != EXDEV) return FileOpsLastError(target);
    if (IsFolder(source)) return ERROR_NOT_SAME_DEVICE;
    // The source is deleted only after a complete copy, so a failed copy leaves it in place.
    if (const int rc = CopyNative(source, target, true); rc != ERROR_SUCCESS) return rc;
    return ::unlink(Encoded(source).constData()) == 0 ? ERROR_SUCCESS : FileOpsLastError(source);
}

int DeleteFile(const QString& path) {
    const QString native = NativePath(path);
    // The folder test follows links, so a link to a folder is refused as well.
    if (IsFolder(native) || fault::ShouldFail("file.delete")) return ERROR_ACCESS_DENIED;
    return ::unlink(Encoded(native).constData()) == 0 ? ERROR_SUCCESS : FileOpsLastError(native);
}

int MakeWritable(const QString& path) {
    const QString native = NativePath(path);
    struct stat st;
    if (::stat(Encoded(native).constData(), &st) != 0) return FileOpsLastError(native);
    // 07777 drops the file type bits and keeps the permission bits: a regular file of mode 0444
    // becomes 0644.
    const mode_t mode = (st.st_mode & 07777) | S_IRUSR | S_IWUSR;
    return ::chmod(Encoded(native).constData(), mode) == 0 ? ERROR_SUCCESS
                                                           : FileOpsLastError(native);
}

int MakeReadOnly(const QString& path) {
    const QString native = NativePath(path);
    struct stat st;
    if (::stat(Encoded(native).constData(), &st) != 0) return FileOpsLastError(native);
    // Clears the three write bits and leaves the rest: 0664 becomes 0444.
    const mode_t mode = (st.st_mode & 07777) & ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return ::chmod(Encoded(native).constData(), mode) == 0 ? ERROR_SUCCESS
                                                           : FileOpsLastError(native);
}

int CreateFolder(const QString& path) {
    const QString native = NativePath(path);
    if (native.isEmpty()) return ERROR_PATH_NOT_FOUND;
    return ::mkdir(Encoded(native).constData(), 0777) == 0 ? ERROR_SUCCESS
                                                           : FileOpsLastError(native);
}

// Tries the folder itself first and climbs only when its parent is missing. For D:\a\b with no a,
// the first try answers 3, the recursion makes D:\a, and the second try makes b.
int CreateFolders(const QString& path) {
    QString folder = path;
    while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    int rc = CreateFolder(folder);
    if (rc == ERROR_PATH_NOT_FOUND) {
        // The parent first; a drive ("D:") is no folder to make.
        const qsizetype cut =
            std::max(folder.lastIndexOf(QLatin1Char('\\')), folder.lastIndexOf(QLatin1Char('/')));
        const QString parent = folder.left(cut);
        if (cut <= 0 || parent.endsWith(QLatin1Char(':'))) return rc;
        rc = CreateFolders(parent);
        if (rc != ERROR_SUCCESS) return rc;
        rc = CreateFolder(folder);
    }
    return rc == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : rc;
}

int RemoveFolder(const QString& path) {
    const QString native = NativePath(path);
    return ::rmdir(Encoded(native).constData()) == 0 ? ERROR_SUCCESS : FileOpsLastError(native);
}

int ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    const QString native = NativePath(path);
    if (native.isEmpty() || !bytes) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    int rc = ERROR_SUCCESS;
    const int fd = OpenForReading(native, st, rc);
    if (fd < 0) return rc;
    QByteArray data;
    // With maxBytes 100000, a first chunk of 65536 bytes is kept; a second of 34465 would make
    // 100001 and stops the read.
    rc = ReadChunks(fd, [&data, maxBytes](const char* chunk, size_t size) {
        // Counted as read, so a file that grows while it is read is bounded all the same.
        if (data.size() + qint64(size) > maxBytes) return ERROR_FILE_TOO_LARGE;
        data.append(chunk, qsizetype(size));
        return ERROR_SUCCESS;
    });
    ::close(fd);
    // The caller's array is set only on success and otherwise keeps what it held.
    if (rc == ERROR_SUCCESS) *bytes = std::move(data);
    return rc;
}

int WriteWholeFile(const QString& path, const QByteArray& bytes) {
    return WriteWholeNativeFile(NativePath(path), bytes);
}

int WriteWholeNativeFile(const QString& native, const QByteArray& bytes) {
    if (native.isEmpty()) return ERROR_PATH_NOT_FOUND;
    if (IsFolder(native)) return ERROR_ACCESS_DENIED;
    if (!IsFolder(ParentOf(native))) return ERROR_PATH_NOT_FOUND;
    // The temporary lies beside the target, so the rename stays on one file system and replaces
    // the name in one step.
    QByteArray temp = Encoded(native) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return FileOpsLastError(native);
    int rc = ERROR_SUCCESS;
    // A regular file keeps the permissions it had, without set-id or sticky bits; anything else
    // at the name (a link among them, whose target's mode is none of this file's business) gives
    // a new file its owner's alone, as the temporary is.
    struct stat old {};
    // The order matters: content and mode are set and synced before the rename, so the name never
    // leads to a half-written file. The 0777 mask turns an old mode of 04755 into 0755.
    if (!WriteAll(fd, bytes.constData(), size_t(bytes.size())))
        rc = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    else if (::lstat(Encoded(native).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
             ::fchmod(fd, old.st_mode & 0777) != 0)
        rc = FileOpsLastError(native);
    else if (::fsync(fd) != 0)
        rc = ERROR_WRITE_FAULT;
    if (::close(fd) != 0 && rc == ERROR_SUCCESS) rc = ERROR_WRITE_FAULT;
    if (rc == ERROR_SUCCESS && fault::ShouldFail("file.rename")) rc = ERROR_WRITE_FAULT;
    if (rc == ERROR_SUCCESS && ::rename(temp.constData(), Encoded(native).constData()) != 0)
        rc = FileOpsLastError(native);
    // Every failure after the temporary was made ends here, so none is left behind.
    if (rc != ERROR_SUCCESS) ::unlink(temp.constData());
    return rc;
}

int FreeSpace(const QString& path, std::uint64_t* bytes) {
    if (!bytes) return ERROR_GEN_FAILURE;
    // An empty path means the working folder. A folder not made yet is measured at its nearest
    // existing parent, so D:\new\x answers for D when new is missing.
    QString folder = NativePath(path.isEmpty() ? QStringLiteral(".") : path);
    while (!IsFolder(folder) && folder != QLatin1String("/") && !folder.isEmpty())
        folder = ParentOf(folder);
    struct statvfs vfs;
    if (::statvfs(Encoded(folder).constData(), &vfs) != 0) return FileOpsLastError(folder);
    *bytes = std::uint64_t(vfs.f_bavail) * std::uint64_t(vfs.f_frsize);
    return ERROR_SUCCESS;
}

bool WriteAll(int fd, const char* data, size_t size) {
    if (fault::ShouldFail("file.write")) {
        // EIO makes the callers answer ERROR_WRITE_FAULT; a leftover ENOSPC would read as a full
        // disk.
        errno = EIO;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part: after 60 of 100 bytes, the next round starts at byte 60 with
        // 40 left.
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Takes a machine path, without NativePath, and reports no failure. WriteWholeNativeFile syncs
// only the file's content, so a caller that needs the rename to last calls this on the folder
// afterwards.
void SyncFolder(const QString& nativePath) {
    const int fd = ::open(Encoded(nativePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace zfs
