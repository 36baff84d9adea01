/*
 * Turns failed and resumed stores into messages for the user and the error log. Each notice counts
 * failures under its own lock. The first failure of a run reports a cause worked out from the
 * folder set beforehand; the next success reports the count and resets it.
 */
#include "localdb/StoreFailures.h"

#include "localdb/RDMAppDatabase.h"
#include "localdb/ShellInputs.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <utility>

namespace {

// Below this the engine cannot grow its file or its log: the drive counts as full.
constexpr std::uint64_t kFullBelow = 1 << 20;

std::mutex gStoreFailuresFolderLock; // guards gStoreFailuresFolder
QString gStoreFailuresFolder;

void StoreFailuresTell(const QString& text) {
    if (const auto& tell = LocalDbShell::GetInputs().tellUser) tell(text);
    CRDMAppDatabase::WriteDbErrorLog(text.toLocal8Bit().constData());
}

} // namespace

namespace StoreFailures {

void SetDatabaseFolder(const QString& folder) {
    std::lock_guard lock(gStoreFailuresFolderLock);
    gStoreFailuresFolder = folder;
}

QString Cause() {
    QString folder;
    {
        std::lock_guard lock(gStoreFailuresFolderLock);
        folder = gStoreFailuresFolder;
    }
    const QString drive = folder.left(1);
    std::uint64_t free = 0;
    // An unset folder or a failed query falls through to the folder message, as does exactly
    // 1048576 bytes free.
    if (!folder.isEmpty() && zfs::FreeSpace(zfs::NativePath(folder), &free) == zfs::ERROR_SUCCESS &&
        free < kFullBelow)
        return QStringLiteral("drive %1 is full: free space on drive %1").arg(drive);
    return QStringLiteral("the folder %1 cannot be written: check drive %2").arg(folder, drive);
}

} // namespace StoreFailures

void CStoreFailureNotice::Failed() {
    {
        std::lock_guard lock(m_lock);
        // Failures 1, 2, 3 see 0, 1, 2 here, so only the first is told.
        if (m_nNotStored++ != 0) return;
    }
    StoreFailuresTell(QStringLiteral("%1 are not stored in the local database: %2.")
                          .arg(m_what, StoreFailures::Cause()));
}

void CStoreFailureNotice::Stored() {
    std::uint64_t lost = 0;
    {
        std::lock_guard lock(m_lock);
        // Taking and zeroing the count under one lock lets only one of several storing threads
        // report the run.
        lost = std::exchange(m_nNotStored, 0);
    }
    if (lost)
        StoreFailuresTell(
            QStringLiteral("%1 are stored again; %2 were not stored.").arg(m_what).arg(lost));
}

std::uint64_t CStoreFailureNotice::NotStored() const {
    std::lock_guard lock(m_lock);
    return m_nNotStored;
}
