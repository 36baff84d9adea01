#include "localdb/StandIns.h"

#include "platform/fs/Drives.h"

#include <QtGlobal>

#include <atomic>

namespace StandIn {
namespace {
std::atomic<MessageBoxHook> gHook{nullptr};
}

void SetMessageBoxHook(MessageBoxHook hook) { gHook.store(hook); }

int MessageBox(const char* text, const char* caption, unsigned type)
{
    if (MessageBoxHook hook = gHook.load()) return hook(text, caption, type);
    qWarning("%s: %s", caption, text);
    return kIDOK;
}

CThreadObject* CurrentThreadObject()
{
    thread_local CThreadObject object{std::this_thread::get_id(), {}};
    return &object;
}

std::string BackupFolder()
{
    return zfs::NativePath(QStringLiteral("A:\\BackUpCDDB-PLW")).toStdString();
}

} // namespace StandIn
