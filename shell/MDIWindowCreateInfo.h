#pragma once

// How a child frame and its view are made: the class of a view, by which frames create views
// (and further panes) without knowing the class, and the creation record a window creator
// hands to the frame it makes.

#include "platform/win/Win.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <optional>

class CMDIChildView;

// A view class that frames can create by itself: its name and its factory.
struct ViewClass {
    const char* name;
    std::function<CMDIChildView*()> create;
};

// The creation record of a frame and its view; the frame keeps it while it lives.
struct MDIWindowCreateInfo {
    int height = 0; // the frame, in the main window's client coordinates
    int width = 0;
    int top = 0;
    int left = 0;
    std::uint32_t style = 0;              // the frame's window style (ControlStyles.h)
    const ViewClass* viewClass = nullptr; // null: a plain CMDIChildView
    std::optional<QColor> background;     // the view's erase colour; none: no background
    int threadSlot = 0;                   // 0: the view is made here; n: worker thread n makes it
    int windowKind = 0;                   // the kind under which the view registers
    win::HWND frame = 0;                  // filled in by the frame when it is created
    int viewSlot = -1; // the table slot the new view took, filled in by its maker
};
