#include "shell/ZPlusThread.h"

#include "platform/win/MessageQueue.h"
#include "shell/AppData.h"
#include "shell/ThreadWnd.h"

namespace {
// The tasks of the worker running on this thread; set as it starts, cleared as it ends.
thread_local DbThreadTasks* t_pTasks = nullptr;
} // namespace

CZPlusThread::CZPlusThread(int index) : m_nThreadIndex(index) {}

CZPlusThread::~CZPlusThread() {
    Stop();
}

DbThreadTasks* CZPlusThread::CurrentTasks() {
    return t_pTasks;
}

std::unique_ptr<win::CMsgTarget> CZPlusThread::CreateThreadWindow() {
    // The first thing the new thread does.
    t_pTasks = &m_Tasks;
    return std::make_unique<win::Final<CThreadWnd>>(m_nThreadIndex);
}

void CZPlusThread::ExitInstance() {
    if (auto* window = dynamic_cast<CThreadWnd*>(ThreadWnd())) window->DestroyOwnedWindows();
    // A database left open goes with the thread's tasks.
    gApp.CloseCommonDatabase();
    for (int market = 0; market < kNumMarkets; ++market)
        gApp.CloseIndividualDatabase(market);
    // Only the thread that holds the slot clears it: a newer thread of the same index may
    // hold it already.
    if (gApp.m_nThreadSlots[m_nThreadIndex] == win::GetCurrentThreadId())
        gApp.SetThreadSlot(m_nThreadIndex, 0);
    t_pTasks = nullptr;
}
