#include "localdb/StandIns.h"

#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"

namespace StandIn {

CThreadObject* CurrentThreadObject() {
    thread_local CThreadObject object{win::GetCurrentThreadId(), {}};
    return &object;
}

std::string BackupFolder() {
    return zfs::NativePath(QStringLiteral("A:\\BackUpCDDB-PLW")).toStdString();
}

} // namespace StandIn
