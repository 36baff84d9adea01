#include "platform/fs/PrivateFiles.h"

#include "platform/fs/Drives.h"
#include "platform/registry/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zfs {

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;
// Folders nftw keeps open at once.
constexpr int kOpenFolders = 16;

// Whether an entry could not be narrowed in the walk under way (nftw takes no context).
thread_local bool tNarrowFailed = false;

int NarrowEntry(const char* path, const struct stat* st, int type, struct FTW*) {
    // A link stays as it is, and so does what it leads to; an entry that cannot be looked at
    // cannot be narrowed.
    if (type == FTW_SL || type == FTW_SLN) return 0;
    if (type == FTW_NS) {
        tNarrowFailed = true;
        return 0;
    }
    if ((st->st_mode & kGroupAndOthers) == 0 || st->st_uid != ::geteuid()) return 0;
    if (::chmod(path, st->st_mode & 07777 & ~kGroupAndOthers) != 0) tNarrowFailed = true;
    return 0;
}

} // namespace

mode_t MakeNewFilesPrivate() {
    return ::umask(kGroupAndOthers);
}

bool NarrowToOwner(const QString& path) {
    if (path.isEmpty()) return true;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    tNarrowFailed = false;
    if (::nftw(native.constData(), NarrowEntry, kOpenFolders, FTW_PHYS) != 0) return false;
    return !tNarrowFailed;
}

void KeepProgramFilesPrivate(const QStringList& ownFiles) {
    MakeNewFilesPrivate();
    const QString drives = DrivesRoot();
    NarrowToOwner(qEnvironmentVariableIsEmpty("ZOVA_DRIVES") ? QFileInfo(drives).path() : drives);
    const QString settings = zreg::RegistryFilePath();
    NarrowToOwner(qEnvironmentVariableIsEmpty("ZOVA_REGISTRY") ? QFileInfo(settings).path()
                                                               : settings);
    for (const QString& file : ownFiles)
        NarrowToOwner(file);
}

} // namespace zfs
