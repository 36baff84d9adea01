#pragma once

// Posting and sending numbered messages between threads, with the rules of the original
// message model:
// - PostMessage queues the message for the target's owner thread and returns at once; the
//   messages to one target arrive in the order they were posted. A post to a dead handle
//   returns false and the sender keeps whatever lParam points to.
// - SendMessage calls the target's handler and returns its result. On the owner thread it is a
//   direct call. From another thread the sender waits, and while it waits it handles the
//   messages *sent* to its own thread (not the posted ones), so threads that send to each
//   other never deadlock. A send to a dead handle, or to a thread that ends before answering,
//   returns 0.
// Each thread that owns targets runs a Qt event loop (the GUI thread's, or a CUIThread's).

#include "platform/win/Win.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace win {

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Posts to the thread window of a CUIThread, named by its thread id; false when there is no
// such running thread.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Looks at the next message queued for hwnd (only that target's messages, in order) and, with
// PM_REMOVE, takes it off the queue. Called on hwnd's owner thread; false when none is queued.
bool PeekMessage(MSG& msg, HWND hwnd, UINT removeFlags);

// The id of the calling thread (non-zero, never reused within a run).
DWORD GetCurrentThreadId();

// Called, on the owner thread, for every posted message that is thrown away undelivered because
// its target was destroyed or its thread ended, so that the owner of lParam's block can take it
// back. One process-wide handler; installing null removes it.
using DroppedMessageHandler = std::function<void(const MSG&)>;
void SetDroppedMessageHandler(DroppedMessageHandler handler);

// What became of work handed to the GUI thread.
enum class GuiRun {
    Done,        // the work ran to its end
    Failed,      // the work ran and threw; the exception was reported there
    NoGuiThread, // the work did not run: there is no GUI thread, or it ended first
};

// Runs work on the GUI thread (the thread of the QCoreApplication) while the caller waits as for
// a send; on the GUI thread itself it is a direct call.
GuiRun RunOnGuiThread(const std::function<void()>& work);
// True on the GUI thread.
bool IsGuiThread();

// Deletes an object on the GUI thread, where visible windows live and must be destroyed; on the
// calling thread only when there is no GUI thread any more.
struct GuiThreadDelete {
    template <class T> void operator()(T* object) const {
        if (RunOnGuiThread([object] { delete object; }) == GuiRun::NoGuiThread) delete object;
    }
};
template <class T> using GuiPtr = std::unique_ptr<T, GuiThreadDelete>;

// Creates an object on the GUI thread: visible windows and dialogs always live there, also when
// a worker asks for them. The object's constructor runs on the GUI thread, so a handle it
// creates belongs to the GUI thread. Null when the constructor threw or there is no GUI thread.
// A message target is made as Final<T>: CreateOnGuiThread<Final<CMyDialog>>(...).
template <class T, class... Args> GuiPtr<T> CreateOnGuiThread(Args&&... args) {
    T* made = nullptr;
    RunOnGuiThread([&] { made = new T(std::forward<Args>(args)...); });
    return GuiPtr<T>(made);
}

} // namespace win
