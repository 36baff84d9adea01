#pragma once

// A worker user-interface thread: a thread with its own event loop and a hidden thread window.
// Targets created on it (CMsgTarget::CreateHandle called in this thread) belong to it: their
// messages and timers are handled here.

#include "platform/win/MsgTarget.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

namespace win {

class CUIThread : public QThread {
public:
    CUIThread();
    // Stops the thread when it still runs.
    ~CUIThread() override;

    // Starts the thread and returns once it is initialised (thread window made, InitInstance
    // run), so that messages posted next are queued for it. False when InitInstance failed.
    bool Start();
    // Ends the event loop and waits for the thread to finish. Not from the thread itself; the
    // thread ends itself with QThread::exit() in one of its handlers.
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
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HWND> m_threadWindowHandle{0};
    // Start()'s hand-over: set before the thread starts, released by it when it is ready;
    // m_started is written by the thread before that release.
    QSemaphore* m_ready = nullptr;
    bool m_started = false;
};

} // namespace win
