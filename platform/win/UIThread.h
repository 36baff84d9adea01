#pragma once

// A worker user-interface thread: a thread with its own event loop and a hidden thread window.
// Targets created on it (CMsgTarget::CreateHandle called in this thread) belong to it: their
// messages and timers are handled here.

#include "platform/win/MsgTarget.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace win {

namespace detail {
struct SendRecord;
}

class CUIThread : public QThread {
public:
    CUIThread();
    // Stops the thread when it still runs. A derived class that overrides the virtual
    // operations below calls Stop() in its own destructor, before its part is gone.
    ~CUIThread() override;

    // Starts the thread and returns once it is initialised (thread window made, InitInstance
    // run), so that messages posted next are queued for it. It waits as for a send: the messages
    // sent to the calling thread meanwhile are handled, so that InitInstance may raise a message
    // box or have a window made on the GUI thread. False when InitInstance failed.
    bool Start();
    // Ends the event loop and waits for the thread to finish, handling the messages sent to
    // the calling thread meanwhile. Not from the thread itself; the thread ends itself with
    // QThread::exit() in one of its handlers.
    void Stop();

    // Valid from Start() until the thread ends.
    DWORD ThreadId() const { return m_threadId.load(); }
    HWND ThreadWindow() const { return m_threadWindowHandle.load(); }

    // The running UI thread with this id, or null (also for the GUI thread).
    static CUIThread* FromThreadId(DWORD threadId);

protected:
    // Makes the thread window, on the new thread before InitInstance; the default is a plain
    // message-only target. The thread destroys it when its loop ends.
    virtual std::unique_ptr<CMsgTarget> CreateThreadWindow();
    // On the new thread before its loop starts; false ends the thread at once.
    virtual bool InitInstance() { return true; }
    // On the thread after its loop ended, before the thread window is destroyed.
    virtual void ExitInstance() {}

    CMsgTarget* ThreadWnd() const { return m_threadWindow.get(); }

private:
    void run() override;

    std::unique_ptr<CMsgTarget> m_threadWindow; // owned and used by the thread itself
    std::atomic<DWORD> m_threadId{0};           // atomic: set by the thread, read by any
    std::atomic<HWND> m_threadWindowHandle{0};  // atomic: set by the thread, read by any
    std::mutex m_startMutex; // guards the four members below: the start and end hand-overs
    bool m_started = false;
    bool m_runEnded = false;
    detail::SendRecord* m_startRecord = nullptr; // the waiting Start(), completed once initialised
    detail::SendRecord* m_stopRecord = nullptr;  // the waiting Stop(), completed at the very end
};

} // namespace win
