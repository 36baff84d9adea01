#pragma once

// How the controls report to their owners: the WM_NOTIFY blocks, their codes, the mouse key
// flags they carry, and the window-layer handles of widgets.

#include "platform/win/Win.h"
#include "platform/win/WinMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace ctrl {

// Codes of the notifications besides virtual-key codes.
constexpr std::uint32_t kNotifyFocus = 7;
constexpr std::uint32_t kNotifyKillFocus = 8;
constexpr std::uint32_t kNotifyDoubleClick = 257;
constexpr std::uint32_t kNotifyLabelClick = 513;

// Mouse key flags of a mouse notification.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
constexpr std::uint32_t MK_MBUTTON = 0x0010;

#pragma pack(push, 1)
// The block of a typed edit field's notification; the owner gets its address.
struct NMGEDIT {
    std::uint32_t hwndFrom; // window handle of the field
    std::int32_t idFrom;    // control id
    std::uint32_t code;     // virtual key, or one of the codes above
    std::uint32_t flags;    // key data of the key-down, mouse key flags, or 0
    std::int32_t userValue; // the notify value that asked for the report; 0 for the fixed reports
};
// The block of a button key or a label click: the edit field's block and a point in the
// control (zero for a button).
struct NMGPOINT {
    NMGEDIT hdr;
    std::int32_t x;
    std::int32_t y;
};
#pragma pack(pop)
static_assert(sizeof(NMGEDIT) == 20);
static_assert(offsetof(NMGEDIT, idFrom) == 4 && offsetof(NMGEDIT, code) == 8);
static_assert(offsetof(NMGEDIT, flags) == 12 && offsetof(NMGEDIT, userValue) == 16);
static_assert(sizeof(NMGPOINT) == 28 && offsetof(NMGPOINT, x) == 20);
static_assert(offsetof(NMGEDIT, hwndFrom) == 0 && sizeof(NMGEDIT::hwndFrom) == sizeof(win::HWND));

// The window that sent a WM_NOTIFY block: each block starts with its sender's handle, read here
// whatever the block's alignment (an edit field's block is packed, a grid's is not).
inline win::HWND NotifySender(win::LPARAM lParam) {
    static_assert(offsetof(win::NMHDR, hwndFrom) == 0);
    win::HWND from = 0;
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    return from;
}

// The handle of a widget that is a message target, else 0.
win::HWND HandleOf(const QWidget* widget);
// The handle of the nearest ancestor of a control that is a message target (the window that
// gets the control's notifications), else 0.
win::HWND ParentHandleOf(const QWidget* control);

// The mouse key flags of a mouse event.
std::uint32_t MouseKeyFlags(const QMouseEvent& event);

// Tab, Enter and Escape: the keys a dialog takes for itself.
bool IsDialogKey(int vk);
// Tab or Shift+Tab without Ctrl or Alt: the key Qt would spend on moving the focus before the
// control saw it. The controls take it as a key first.
bool IsFocusTab(const QKeyEvent& e);
// True when the widget sits in a dialog window, whose own handling moves the focus on Tab and
// answers Enter and Escape; elsewhere those keys only go to the owner as notifications.
bool InDialogWindow(const QWidget* widget);

// A key-press event carrying the virtual key and key data of a key-down message (the key's
// character as its text when withText is set); null for a key this layer does not know.
std::unique_ptr<QKeyEvent> KeyPressFor(win::WPARAM vk, win::LPARAM keyData, bool withText);

} // namespace ctrl
