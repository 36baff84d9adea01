#include "localdb/ThreadTasks.h"

namespace {
// Written once at start-up before the threads that use it run, read-only afterwards.
std::function<DbThreadTasks*()> s_lookup;
} // namespace

void SetThreadTasksLookup(std::function<DbThreadTasks*()> lookup) {
    s_lookup = std::move(lookup);
}

DbThreadTasks* CurrentThreadTasks() {
    return s_lookup ? s_lookup() : nullptr;
}

DbTaskBlock* CurrentThreadBlock(int slot) {
    DbThreadTasks* thread = CurrentThreadTasks();
    if (!thread) return nullptr;
    if (slot == -1) return &thread->blocks[0];
    if (slot == 0 || slot == 1) return &thread->blocks[2 + slot];
    return nullptr;
}
