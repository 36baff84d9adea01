/*
 * Runs a worker thread with its own event loop and settles its start and end with the threads that
 * call Start and Stop. Each of those leaves a SendRecord from its stack under m_startMutex and
 * waits on it as for a send, so it goes on handling messages sent to it; run completes the records
 * once InitInstance has returned and once the thread state is detached. In between, the thread is
 * listed by id for FromThreadId.
 */
#include "platform/win/UIThread.h"

#include "platform/fs/CrashReport.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/ThreadState.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace win {

namespace {

struct ThreadList {
    std::mutex mutex; // guards byId
    std::unordered_map<DWORD, CUIThread*> byId;
};
// The list is made on first use and never deleted, so a thread that ends during static destruction
// can still use it.
ThreadList& Threads() {
    static auto* list = new ThreadList;
    return *list;
}

} // namespace

CUIThread::CUIThread() = default;

CUIThread::~CUIThread() {
    Stop();
}

bool CUIThread::Start() {
    detail::SendRecord started;
    started.sender = detail::ThreadState::Current();
    {
        std::lock_guard lock(m_startMutex);
        if (isRunning()) return m_started;
        m_runEnded = false;
        m_started = false;
        m_startRecord = &started;
        start();
    }
    started.sender->WaitFor(started);
    return started.result != 0;
}

void CUIThread::Stop() {
    if (QThread::currentThread() == this) return;
    // Wait as for a send: the thread may, while it ends, send to this thread (a message box
    // from ExitInstance, for one) and must get its answer.
    detail::SendRecord ended;
    ended.sender = detail::ThreadState::Current();
    bool waitForEnd = false;
    {
        std::lock_guard lock(m_startMutex);
        // Once m_runEnded is set nobody would complete a new record, and the wait would not
        // return. A second Stop finds the slot taken and relies on wait() alone.
        if (isRunning() && !m_runEnded && !m_stopRecord) {
            m_stopRecord = &ended;
            waitForEnd = true;
        }
    }
    quit();
    if (waitForEnd) ended.sender->WaitFor(ended);
    wait();
}

CUIThread* CUIThread::FromThreadId(DWORD threadId) {
    ThreadList& list = Threads();
    std::lock_guard lock(list.mutex);
    auto it = list.byId.find(threadId);
    return it == list.byId.end() ? nullptr : it->second;
}

std::unique_ptr<CMsgTarget> CUIThread::CreateThreadWindow() {
    return std::make_unique<Final<CMsgTarget>>();
}

void CUIThread::run() {
    zfs::UseAlternateSignalStack();
    detail::ThreadState* state = detail::ThreadState::Current();
    const DWORD id = state->Id();
    bool ok = false;
    try {
        m_threadWindow = CreateThreadWindow();
        if (m_threadWindow) {
            const HWND window = m_threadWindow->CreateHandle();
            state->threadWindow.store(window);
            m_threadWindowHandle.store(window);
            m_threadId.store(id);
            {
                ThreadList& list = Threads();
                std::lock_guard lock(list.mutex);
                list.byId[id] = this;
            }
            ok = InitInstance();
        }
    } catch (...) {
        detail::ReportHandlerException("the start of a UI thread");
        ok = false;
    }
    {
        std::lock_guard lock(m_startMutex);
        m_started = ok;
        // The record lies on the stack of Start, so the pointer is cleared as it is completed. The
        // result is 1 or 0, which Start turns into its answer.
        if (m_startRecord) detail::ThreadState::Complete(std::exchange(m_startRecord, nullptr), ok);
    }
    if (ok) exec();
    try {
        ExitInstance();
    } catch (...) {
        detail::ReportHandlerException("the end of a UI thread");
    }
    {
        // Unlisted before the window goes, so FromThreadId does not return a thread whose window
        // is already destroyed.
        ThreadList& list = Threads();
        std::lock_guard lock(list.mutex);
        list.byId.erase(id);
    }
    m_threadWindowHandle.store(0);
    m_threadWindow.reset();
    state->Detach();
    // Setting the flag and taking the record under one lock means Stop either has its record
    // completed here or sees that the run has ended.
    std::lock_guard lock(m_startMutex);
    m_runEnded = true;
    if (m_stopRecord) detail::ThreadState::Complete(std::exchange(m_stopRecord, nullptr), 0);
}

} // namespace win
