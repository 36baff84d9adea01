#include "platform/fault/FaultInjection.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace fault {
namespace {

struct Arm {
    int calls = 0; // calls seen since armed
    int first = 0; // the first failing call
    int last = 0;  // the last failing call
};

std::atomic<bool> gArmed{false}; // any point armed; read without the lock on every call
std::mutex gLock;                // guards gPoints
std::map<std::string, Arm, std::less<>> &Points() {
    static auto *points = new std::map<std::string, Arm, std::less<>>; // lives to process exit
    return *points;
}

} // namespace

void FailOnCall(std::string_view point, int n, int times) {
    std::lock_guard lock(gLock);
    const int first = n < 1 ? 1 : n;
    Points()[std::string(point)] = Arm{0, first, first + (times < 1 ? 1 : times) - 1};
    gArmed.store(true, std::memory_order_release);
}

bool ShouldFail(std::string_view point) {
    if (!gArmed.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(gLock);
    auto it = Points().find(point);
    if (it == Points().end())
        return false;
    const int call = ++it->second.calls;
    return call >= it->second.first && call <= it->second.last;
}

int CallCount(std::string_view point) {
    std::lock_guard lock(gLock);
    auto it = Points().find(point);
    return it == Points().end() ? 0 : it->second.calls;
}

void Reset() {
    std::lock_guard lock(gLock);
    Points().clear();
    gArmed.store(false, std::memory_order_release);
}

} // namespace fault
