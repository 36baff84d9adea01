#include "platform/win/UIThread.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/ThreadState.h"

#include <QSemaphore>
#include <mutex>
#include <unordered_map>

namespace win {

namespace {

struct ThreadList {
    std::mutex mutex; // guards byId
    std::unordered_map<DWORD, CUIThread*> byId;
};
ThreadList& Threads()
{
    static auto* list = new ThreadList;
    return *list;
}

} // namespace

CUIThread::CUIThread() = default;

CUIThread::~CUIThread() { Stop(); }

bool CUIThread::Start()
{
    if (isRunning()) return m_started;
    QSemaphore ready;
    m_ready = &ready;
    m_started = false;
    start();
    ready.acquire();
    m_ready = nullptr;
    return m_started;
}

void CUIThread::Stop()
{
    if (QThread::currentThread() == this) return;
    quit();
    wait();
}

CUIThread* CUIThread::FromThreadId(DWORD threadId)
{
    ThreadList& list = Threads();
    std::lock_guard lock(list.mutex);
    auto it = list.byId.find(threadId);
    return it == list.byId.end() ? nullptr : it->second;
}

std::unique_ptr<CMsgTarget> CUIThread::CreateThreadWindow() { return std::make_unique<CMsgTarget>(); }

void CUIThread::run()
{
    QSemaphore* ready = m_ready;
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
    m_started = ok;
    ready->release();
    if (ok) exec();
    try {
        ExitInstance();
    } catch (...) {
        detail::ReportHandlerException("the end of a UI thread");
    }
    {
        ThreadList& list = Threads();
        std::lock_guard lock(list.mutex);
        list.byId.erase(id);
    }
    m_threadWindowHandle.store(0);
    m_threadWindow.reset();
    state->Detach();
}

} // namespace win
