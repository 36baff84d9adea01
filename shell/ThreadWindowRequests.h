#pragma once

// The shell's work behind two requests to a worker thread's window, done on the thread that
// handles them (which then owns the windows it makes): 1262 makes the view of a child frame,
// 1261 destroys the window of a window-kind entry. Visible windows are widgets of the GUI
// thread: the widget part is made and deleted there, while the window's handle, its messages and
// its table entry belong to the requesting thread.

#include "platform/win/Win.h"

struct MDIWindowCreateInfo;

// Makes an object of the record's view class as the view of the frame the record names,
// filling the frame's client area and shown; registers it in its kind's row with the calling
// thread as owner and stores the slot in the record (-1 when it could not be made or the row
// is full). 0.
win::LRESULT CreateFrameView(MDIWindowCreateInfo* info);

// Destroys the window of an entry that the calling thread owns and clears the entry; a child
// frame left without its view goes with it. 0; 1 when the entry held no window of this thread.
win::LRESULT DestroyKindWindow(int kind, int index);
