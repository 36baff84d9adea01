#pragma once

// Timers: a window timer delivers WM_TIMER (wParam = its id) to its window on the window's
// owner thread; a thread timer calls a function on the thread that set it. Both need the
// thread's event loop.

#include "platform/win/Win.h"

#include <functional>

namespace win {

// Starts (or restarts) timer id of hwnd with the given period. Called on hwnd's owner thread.
// Returns non-zero on success (the id, or 1 for id 0); 0 for a dead handle or another thread's
// window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
// Stops timer id of hwnd; false when there is no such timer of the calling thread.
bool KillTimer(HWND hwnd, UINT_PTR id);
// The period in milliseconds of timer id of hwnd, 0 when the calling thread runs no such timer.
// Lets tests look at a window's timers and fire them by hand instead of waiting for them.
UINT GetTimerPeriod(HWND hwnd, UINT_PTR id);

// Starts a timer without a window that calls callback on the calling thread every elapseMs;
// returns its id (non-zero), 0 when the thread has no event loop.
UINT_PTR SetThreadTimer(UINT elapseMs, std::function<void()> callback);
// Stops a thread timer of the calling thread; false when it has none with that id.
bool KillThreadTimer(UINT_PTR id);

// Milliseconds of the monotonic clock, wrapping at 2^32.
DWORD GetTickCount();

} // namespace win
