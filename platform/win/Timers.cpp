/*
 * Puts window timers and thread timers on the calling thread's ThreadState, so a timer is started,
 * queried and stopped on the thread that runs it. Both kinds share one table there: window timers
 * are keyed by window and id, thread timers by window 0 and a counted id.
 */
#include "platform/win/Timers.h"

#include "platform/win/ThreadState.h"

#include <atomic>
#include <chrono>

namespace win {

using detail::ThreadState;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    const detail::HandleEntry entry = detail::LookupHandle(hwnd);
    // Another thread's window is turned down like a dead handle, because the owner's timer table
    // has no lock.
    if (!entry.owner || entry.owner != ThreadState::Current()) return 0;
    return entry.owner->StartTimer(hwnd, id, elapseMs, {});
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    return hwnd && ThreadState::Current()->StopTimer(hwnd, id);
}

UINT GetTimerPeriod(HWND hwnd, UINT_PTR id) {
    return hwnd ? ThreadState::Current()->TimerPeriod(hwnd, id) : 0;
}

UINT_PTR SetThreadTimer(UINT elapseMs, std::function<void()> callback) {
    static std::atomic<UINT_PTR> nextId{1}; // thread timers have ids of their own, never 0
    return ThreadState::Current()->StartTimer(0, nextId.fetch_add(1), elapseMs,
                                              std::move(callback));
}

bool KillThreadTimer(UINT_PTR id) {
    return id && ThreadState::Current()->StopTimer(0, id);
}

DWORD GetTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace win
