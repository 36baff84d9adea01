#pragma once

// A message target: anything that has an HWND and receives numbered messages (visible windows,
// dialogs, hidden windows, thread windows). The target belongs to the thread that created its
// handle; posted and sent messages, and its timers, are handled on that thread.
//
// A target is always made as Final<T> (T being CMsgTarget or a class derived from it): its
// destructor takes the handle away before any part of T is destroyed, so that no message can
// reach a handler whose members are already gone. CMsgTarget and its derived classes cannot be
// made otherwise.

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
    // Destroy a target on its owner thread, or after that thread ended.
    virtual ~CMsgTarget();

    // Enters the target into the handle table with the calling thread as its owner, hands it
    // WM_CREATE and returns its new handle; a target that already has a live handle keeps it.
    HWND CreateHandle();
    // Hands the target WM_DESTROY (on its owner thread only), then takes the handle out of the
    // table and kills the target's timers; messages still queued for it are dropped. Called on
    // the owner thread.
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
    // Implemented by Final<T> alone, which makes every other class of targets abstract.
    virtual void MadeAsFinal() = 0;

    HWND m_hwnd = 0;
    bool m_bDestroying = false; // while WM_DESTROY runs; owner thread
    std::unordered_map<UINT, Handler> m_handlers;
};

// The one way to make a target of class T: the handle goes first when the target is destroyed.
template <class T> class Final final : public T {
public:
    using T::T;
    ~Final() override { this->DestroyHandle(); }

private:
    void MadeAsFinal() override {}
};

// True when hwnd names a live target.
bool IsWindow(HWND hwnd);
// True when the pointer is that of a live target: it is looked for among the live handles and
// never followed, so the stale pointer of a destroyed target is answered false.
bool IsLiveTarget(const CMsgTarget* target);
// The id of the thread that owns a live target, 0 for a dead handle.
DWORD GetWindowThreadId(HWND hwnd);

} // namespace win
