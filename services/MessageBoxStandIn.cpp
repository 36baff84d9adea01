/*
 * Keeps one process-wide hook and passes each box to it.
 */
#include "services/MessageBoxStandIn.h"

#include <QDebug>

#include <mutex>

namespace {
std::mutex s_hookMutex; // guards s_hook
MessageBoxHook s_hook;
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(s_hookMutex);
    s_hook = std::move(hook);
}

int StandInMessageBox(quint32 owner, const QString& text, const QString& caption, unsigned type) {
    // Copied under the lock but called after its release, so a hook may itself call
    // SetMessageBoxHook without deadlock.
    MessageBoxHook hook;
    {
        std::lock_guard lock(s_hookMutex);
        hook = s_hook;
    }
    if (hook) return hook(owner, text, caption, type);
    qWarning().noquote() << caption << ":" << text;
    return 1;
}
