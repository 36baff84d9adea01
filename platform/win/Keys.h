#pragma once

// Keys: a QKeyEvent turned into the key message the handlers compare (virtual-key code, and
// the key data word whose high word holds the scan code in bits 0-7 and the extended bit in
// bit 8: main Enter 0x1C, keypad Enter 0x11C, Page Up of the navigation block 0x149, keypad 9
// 0x49), and the state of Shift, Ctrl and Alt with the left and right keys apart.
//
// The scan code comes from the event's native scan code when there is one (an X11 key code,
// the Linux input code plus 8), else from the Qt key and the keypad modifier. Under the
// offscreen platform the native fields are 0, so a right-hand key needs the native field an X11
// server would give: tests inject the right Ctrl as Qt::Key_Control with native scan code 105
// (X11_KEYCODE_RIGHT_CONTROL) or with native virtual key 0xffe4 (X11_KEYSYM_CONTROL_R).

#include "platform/win/Win.h"

class QKeyEvent;

namespace win {

constexpr DWORD X11_KEYCODE_RIGHT_CONTROL = 105;
constexpr DWORD X11_KEYSYM_CONTROL_R = 0xffe4;
constexpr DWORD X11_KEYSYM_SHIFT_R = 0xffe2;
constexpr DWORD X11_KEYSYM_ALT_R = 0xffea;

struct KeyMessage {
    UINT message = 0; // WM_KEYDOWN or WM_KEYUP; 0 for an event that is no key event
    WPARAM vk = 0;    // virtual-key code, 0 for a key without one
    LPARAM lParam = 0;
    // The key flags: the high word of lParam.
    WORD Flags() const { return HIWORD(static_cast<std::uintptr_t>(lParam)); }
};

KeyMessage TranslateKeyEvent(const QKeyEvent& event);

// The state of a key as the key events seen so far left it: negative while it is down.
// VK_SHIFT, VK_CONTROL and VK_MENU are down while either of their two keys is.
SHORT GetKeyState(int vk);

// Installs, on the GUI thread, the application-wide filter that follows every key event for
// GetKeyState. Installing it again does nothing.
void InstallKeyStateTracker();

} // namespace win
