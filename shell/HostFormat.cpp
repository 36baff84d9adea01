/*
 * Holds one process-wide atomic flag, false until set, needing no lock.
 */
#include "shell/HostFormat.h"

#include <atomic>

namespace {

std::atomic<bool> g_hostFormatSet{false};

} // namespace

namespace HostFormat {

bool IsSet() {
    return g_hostFormatSet.load();
}

void Set(bool set) {
    g_hostFormatSet = set;
}

} // namespace HostFormat
