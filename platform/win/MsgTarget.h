#pragma once

// A message target: anything that has an HWND and receives numbered messages (visible windows,
// dialogs, hidden windows, thread windows). The target belongs to the thread that created its
// handle; posted and sent messages, and its timers, are handled on that thread.

#include "platform/win/Win.h"

#include <functional>
#include <unordered_map>

namespace win {

class CMsgTarget {
public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

    CMsgTarget() = default;
    CMsgTarget(const CMsgTarget&) = delete;
    CMsgTarget& operator=(const CMsgTarget&) = delete;
    // Destroys the handle when it is still live. A derived class whose handlers use its own
    // members calls DestroyHandle() in its own destructor.
    virtual ~CMsgTarget();

    // Enters the target into the handle table with the calling thread as its owner and returns
    // its new handle; a target that already has a live handle keeps it.
    HWND CreateHandle();
    // Takes the handle out of the table and kills the target's timers; messages still queued
    // for it are dropped. Called on the owner thread.
    void DestroyHandle();
    // The handle, 0 before CreateHandle and after DestroyHandle.
    HWND GetSafeHwnd() const { return m_hwnd; }

    // The one dispatch of every message: by default the handler registered for the number, or
    // 0 when there is none. Derived classes may override it and fall back on it.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The target of a live handle, or null. Use the object only on its owner thread.
    static CMsgTarget* FromHandle(HWND hwnd);

protected:
    // Message map: registers the handler of one message number (replacing an earlier one).
    // Done on the owner thread, or before the handle exists.
    void OnMessage(UINT message, Handler handler);

private:
    HWND m_hwnd = 0;
    std::unordered_map<UINT, Handler> m_handlers;
};

// True when hwnd names a live target.
bool IsWindow(HWND hwnd);
// The id of the thread that owns a live target, 0 for a dead handle.
DWORD GetWindowThreadId(HWND hwnd);

} // namespace win
