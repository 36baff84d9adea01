/*
 * Routes messages and work to the thread that must run them. A handle is resolved to its owner's
 * ThreadState, which queues a post, or takes a SendRecord and blocks the sender until it is
 * completed. RunOnGuiThread uses the same record with a function in place of a message.
 */
#include "platform/win/MessageQueue.h"

#include "platform/win/MsgTarget.h"
#include "platform/win/ThreadState.h"

namespace win {

using detail::HandleEntry;
using detail::LookupHandle;
using detail::SendRecord;
using detail::ThreadState;

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const HandleEntry entry = LookupHandle(hwnd);
    if (!entry.owner) return false;
    // True means queued, not handled: the target may still die before delivery, and the message is
    // then dropped.
    return entry.owner->Post(MSG{hwnd, message, wParam, lParam});
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const HandleEntry entry = LookupHandle(hwnd);
    if (!entry.owner) return 0;
    ThreadState* self = ThreadState::Current();
    // A direct call lets the handler's exception reach the caller; across threads it is caught and
    // the result is 0.
    if (entry.owner == self) return entry.target->WindowProc(message, wParam, lParam);
    // May live on this stack because Send returns true only after the record is completed.
    SendRecord record;
    record.hwnd = hwnd;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.sender = self;
    if (!entry.owner->Send(record)) return 0;
    return record.result;
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadState* state = ThreadState::FromId(threadId);
    if (!state) return false;
    const HWND window = state->threadWindow.load();
    return window && PostMessage(window, message, wParam, lParam);
}

bool PeekMessage(MSG& msg, HWND hwnd, UINT removeFlags) {
    const HandleEntry entry = LookupHandle(hwnd);
    if (!entry.owner || entry.owner != ThreadState::Current()) return false;
    return entry.owner->Peek(msg, hwnd, (removeFlags & 1) != 0);
}

DWORD GetCurrentThreadId() {
    return ThreadState::Current()->Id();
}

GuiRun RunOnGuiThread(const std::function<void()>& work) {
    ThreadState* gui = ThreadState::Gui();
    if (!gui || !gui->IsAlive()) return GuiRun::NoGuiThread;
    ThreadState* self = ThreadState::Current();
    if (self == gui) {
        // Caught here so that a throw gives Failed, just as it does for a caller on another
        // thread.
        try {
            work();
            return GuiRun::Done;
        } catch (...) {
            detail::ReportHandlerException("work run on the GUI thread");
            return GuiRun::Failed;
        }
    }
    SendRecord record;
    record.work = &work;
    record.sender = self;
    // False means the queue was already closed, so the work was not run and the caller may run it
    // itself.
    if (!gui->Send(record)) return GuiRun::NoGuiThread;
    switch (record.result) {
    case detail::kWorkDone:
        return GuiRun::Done;
    case detail::kWorkFailed:
        return GuiRun::Failed;
    default: // completed unrun: the GUI thread ended first
        return GuiRun::NoGuiThread;
    }
}

bool IsGuiThread() {
    ThreadState* gui = ThreadState::Gui();
    return gui && gui == ThreadState::Current();
}

} // namespace win
