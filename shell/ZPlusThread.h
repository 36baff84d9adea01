#pragma once

// CZPlusThread: a worker user-interface thread of the program, with its index (1 to 6) and its
// thread window. Its database tasks live here; the local database works on them whenever one
// of its operations runs on this thread. While it runs, its thread id is in its slot of the
// application data; it clears the slot as it ends, after destroying the windows it made.

#include "localdb/ThreadTasks.h"
#include "platform/win/UIThread.h"

class CThreadWnd;

class CZPlusThread : public win::CUIThread {
public:
    explicit CZPlusThread(int index);
    ~CZPlusThread() override;

    int ThreadIndex() const { return m_nThreadIndex; }
    // The calling thread's tasks when it is a worker of this class, else null.
    static DbThreadTasks* CurrentTasks();

    DbThreadTasks m_Tasks; // the thread's own; used only by the thread

protected:
    std::unique_ptr<win::CMsgTarget> CreateThreadWindow() override;
    void ExitInstance() override;

private:
    const int m_nThreadIndex;
};
