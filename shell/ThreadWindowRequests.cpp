/*
 * Splits the life of a view between two threads: the widget is created and deleted on the GUI
 * thread, while its handle and table entry are dealt with on the calling thread. CreateFrameView
 * answers through the record's slot, since its return value is 0 in success and failure alike.
 * DestroyKindWindow leaves an entry of another thread untouched.
 */
#include "shell/ThreadWindowRequests.h"

#include "platform/win/MessageQueue.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

win::LRESULT CreateFrameView(MDIWindowCreateInfo* info) {
    info->viewSlot = -1;
    CMDIChildView* view = nullptr;
    win::RunOnGuiThread([&] {
        CMDIChild* frame = CMDIChild::FromHandle(info->frame);
        if (!frame || !info->viewClass) return;
        view = info->viewClass->create();
        if (!view) return;
        frame->PlaceView(view, info->background);
        view->show();
    });
    if (!view) return 0;
    view->CreateHandle();
    info->viewSlot = view->RegisterAsKind(info->windowKind);
    if (info->viewSlot < 0) {
        view->DestroyHandle();
        win::RunOnGuiThread([view] { delete view; });
    }
    return 0;
}

win::LRESULT DestroyKindWindow(int kind, int index) {
    WindowKindTable& table = gApp.m_WindowKinds;
    // Copied, so that the pointer is still at hand once Unregister has cleared the entry.
    const WindowSlot slot = table.Slot(kind, index);
    if (!slot.pWnd || slot.nThreadId != win::GetCurrentThreadId()) return 1;
    win::CMsgTarget* target = slot.pWnd;
    table.Unregister(kind, index);
    target->DestroyHandle(); // its messages end here, on its own thread
    if (!dynamic_cast<QWidget*>(target)) {
        delete target;
        return 0;
    }
    // The widget goes on the GUI thread, with its frame when that is left without a view.
    win::RunOnGuiThread([target] {
        const auto* view = dynamic_cast<CMDIChildView*>(target);
        // Read before the delete, as the view cannot be asked afterwards.
        CMDIChild* frame = view ? view->GetFrame() : nullptr;
        delete target;
        if (frame && !frame->GetView()) delete frame;
    });
    return 0;
}
