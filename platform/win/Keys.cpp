/*
 * Turns Qt key events into Windows key messages and keeps a table of the keys now held down. Both
 * jobs start with Classify, which finds the virtual key from the Qt key and then prefers the scan
 * code the window system reports over the one in the tables. TranslateKeyEvent packs the result
 * into a message and touches no shared state. The application-wide event filter writes the table
 * on the GUI thread and GetKeyState reads it, so the filter must be installed before key states
 * mean anything.
 */
#include "platform/win/Keys.h"

#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <array>
#include <atomic>

namespace win {

namespace {

// A vk of 0 means the key is unknown. The extended bit tells apart keys that share a scan code,
// such as the two Enter keys.
struct KeyCode {
    int vk = 0;
    int scan = 0;
    bool extended = false;
};

// Keys of the numeric keypad (the event carries Qt::KeypadModifier).
KeyCode KeypadKey(int key) {
    // Indexed by digit, not by position on the pad: 7 gives 0x47, 0 gives 0x52.
    static constexpr int digitScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                           0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return {VK_NUMPAD0 + (key - Qt::Key_0), digitScans[key - Qt::Key_0], false};
    switch (key) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return {VK_RETURN, 0x1C, true};
    case Qt::Key_Slash:
        return {VK_DIVIDE, 0x35, true};
    case Qt::Key_Asterisk:
        return {VK_MULTIPLY, 0x37, false};
    case Qt::Key_Minus:
        return {VK_SUBTRACT, 0x4A, false};
    case Qt::Key_Plus:
        return {VK_ADD, 0x4E, false};
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return {VK_DECIMAL, 0x53, false};
    // With Num Lock off the keypad's digits are navigation keys, not extended.
    case Qt::Key_Insert:
        // The scan code is that of the digit on the same key, here 0. The separate Insert key has
        // the same code with the extended bit set, as MainKey returns it.
        return {VK_INSERT, 0x52, false};
    case Qt::Key_End:
        return {VK_END, 0x4F, false};
    case Qt::Key_Down:
        return {VK_DOWN, 0x50, false};
    case Qt::Key_PageDown:
        return {VK_NEXT, 0x51, false};
    case Qt::Key_Left:
        return {VK_LEFT, 0x4B, false};
    case Qt::Key_Clear:
        return {VK_CLEAR, 0x4C, false};
    case Qt::Key_Right:
        return {VK_RIGHT, 0x4D, false};
    case Qt::Key_Home:
        return {VK_HOME, 0x47, false};
    case Qt::Key_Up:
        return {VK_UP, 0x48, false};
    case Qt::Key_PageUp:
        return {VK_PRIOR, 0x49, false};
    case Qt::Key_Delete:
        return {VK_DELETE, 0x53, false};
    default:
        return {};
    }
}

// Every other key, by its place on a US keyboard (shifted characters give their key's code).
KeyCode MainKey(int key) {
    // Indexed by letter from A to Z, so the codes jump about as the letters do on the keyboard: Q,
    // at index 16, gives 0x10 and W gives 0x11.
    static constexpr int letterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Qt's codes for letters and digits equal the Windows virtual key codes, so the key passes
    // through unchanged.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return {key, letterScans[key - Qt::Key_A], false};
    // The scan codes run on from 1 to 9, so 5 gives 0x02 + 4 = 0x06. The 0 key follows the 9 on
    // the keyboard but precedes the 1 in key codes, so it has its own case below.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return {key, 0x02 + (key - Qt::Key_1), false};
    // F10 ends this run at 0x44; F11 and F12 have scan codes outside it and are listed below.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10)
        return {VK_F1 + (key - Qt::Key_F1), 0x3B + (key - Qt::Key_F1), false};
    switch (key) {
    case Qt::Key_0:
        return {'0', 0x0B, false};
    case Qt::Key_Exclam:
        return {'1', 0x02, false};
    case Qt::Key_At:
        return {'2', 0x03, false};
    case Qt::Key_NumberSign:
        return {'3', 0x04, false};
    case Qt::Key_Dollar:
        return {'4', 0x05, false};
    case Qt::Key_Percent:
        return {'5', 0x06, false};
    case Qt::Key_AsciiCircum:
        return {'6', 0x07, false};
    case Qt::Key_Ampersand:
        return {'7', 0x08, false};
    case Qt::Key_Asterisk:
        return {'8', 0x09, false};
    case Qt::Key_ParenLeft:
        return {'9', 0x0A, false};
    case Qt::Key_ParenRight:
        return {'0', 0x0B, false};
    case Qt::Key_F11:
        return {VK_F1 + 10, 0x57, false};
    case Qt::Key_F12:
        return {VK_F12, 0x58, false};
    case Qt::Key_Escape:
        return {VK_ESCAPE, 0x01, false};
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Key_Backtab, but it is the same physical key.
        return {VK_TAB, 0x0F, false};
    case Qt::Key_Backspace:
        return {VK_BACK, 0x0E, false};
    case Qt::Key_Return:
        return {VK_RETURN, 0x1C, false};
    case Qt::Key_Enter:
        return {VK_RETURN, 0x1C, true};
    case Qt::Key_Space:
        return {VK_SPACE, 0x39, false};
    case Qt::Key_Insert:
        return {VK_INSERT, 0x52, true};
    case Qt::Key_Delete:
        return {VK_DELETE, 0x53, true};
    case Qt::Key_Home:
        return {VK_HOME, 0x47, true};
    case Qt::Key_End:
        return {VK_END, 0x4F, true};
    case Qt::Key_Left:
        return {VK_LEFT, 0x4B, true};
    case Qt::Key_Up:
        return {VK_UP, 0x48, true};
    case Qt::Key_Right:
        return {VK_RIGHT, 0x4D, true};
    case Qt::Key_Down:
        return {VK_DOWN, 0x50, true};
    case Qt::Key_PageUp:
        return {VK_PRIOR, 0x49, true};
    case Qt::Key_PageDown:
        return {VK_NEXT, 0x51, true};
    case Qt::Key_Clear:
        return {VK_CLEAR, 0x4C, false};
    case Qt::Key_Pause:
        return {VK_PAUSE, 0x45, false};
    case Qt::Key_Print:
        return {VK_SNAPSHOT, 0x37, true};
    case Qt::Key_Shift:
        return {VK_SHIFT, 0x2A, false};
    case Qt::Key_Control:
        return {VK_CONTROL, 0x1D, false};
    case Qt::Key_Alt:
        return {VK_MENU, 0x38, false};
    case Qt::Key_Meta:
        return {VK_LWIN, 0x5B, true};
    case Qt::Key_Menu:
        return {VK_APPS, 0x5D, true};
    case Qt::Key_CapsLock:
        return {VK_CAPITAL, 0x3A, false};
    case Qt::Key_NumLock:
        return {VK_NUMLOCK, 0x45, true};
    case Qt::Key_ScrollLock:
        return {VK_SCROLL, 0x46, false};
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return {VK_OEM_MINUS, 0x0C, false};
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return {VK_OEM_PLUS, 0x0D, false};
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return {VK_OEM_4, 0x1A, false};
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return {VK_OEM_6, 0x1B, false};
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return {VK_OEM_1, 0x27, false};
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return {VK_OEM_7, 0x28, false};
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return {VK_OEM_3, 0x29, false};
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return {VK_OEM_5, 0x2B, false};
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return {VK_OEM_COMMA, 0x33, false};
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return {VK_OEM_PERIOD, 0x34, false};
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return {VK_OEM_2, 0x35, false};
    default:
        return {};
    }
}

// Scan code and extended bit of an X11 key code (Linux input code + 8); false when unknown.
bool FromX11KeyCode(quint32 keycode, KeyCode& code) {
    // An event without a native scan code carries 0 and is refused here, which sends Classify to
    // its fallback.
    if (keycode < 9 || keycode > 255) return false;
    const int input = static_cast<int>(keycode) - 8;
    // Up to F12 (0x58) the Linux input codes equal the scan codes. The A key arrives as 38, and 38
    // - 8 = 30 = 0x1E.
    if (input <= 0x58) {
        code.scan = input;
        code.extended = false;
        return true;
    }
    switch (input) {
    case 96:
        code.scan = 0x1C;
        break; // keypad Enter
    case 97:
        code.scan = 0x1D;
        break; // right Ctrl
    case 98:
        code.scan = 0x35;
        break; // keypad /
    case 99:
        code.scan = 0x37;
        break; // Print Screen
    case 100:
        code.scan = 0x38;
        break; // right Alt
    case 102:
        code.scan = 0x47;
        break; // Home
    case 103:
        code.scan = 0x48;
        break; // Up
    case 104:
        code.scan = 0x49;
        break; // Page Up
    case 105:
        code.scan = 0x4B;
        break; // Left
    case 106:
        code.scan = 0x4D;
        break; // Right
    case 107:
        code.scan = 0x4F;
        break; // End
    case 108:
        code.scan = 0x50;
        break; // Down
    case 109:
        code.scan = 0x51;
        break; // Page Down
    case 110:
        code.scan = 0x52;
        break; // Insert
    case 111:
        code.scan = 0x53;
        break; // Delete
    case 125:
        code.scan = 0x5B;
        break; // left Windows key
    case 126:
        code.scan = 0x5C;
        break; // right Windows key
    case 127:
        code.scan = 0x5D;
        break; // menu key
    default:
        // Nothing has been written to code at this point, so the caller keeps the scan code and
        // extended bit of its tables.
        return false;
    }
    code.extended = true;
    return true;
}

// A key that KeypadKey does not know is looked up again in MainKey, so a stray keypad modifier
// does not lose it. A key unknown to both comes back with vk 0 and no scan code, even if the event
// has a native one.
KeyCode Classify(const QKeyEvent& event) {
    const int key = event.key();
    KeyCode code;
    if (event.modifiers() & Qt::KeypadModifier) code = KeypadKey(key);
    if (code.vk == 0) code = MainKey(key);
    if (code.vk == 0) return code;
    // The native code is the key's real place, whatever the layout, and it tells left from right,
    // which Qt's key value does not. Right Ctrl arrives as 105, becomes input code 97 and yields
    // 0x1D extended. Without a usable native code, the key symbol gives the side instead.
    if (!FromX11KeyCode(event.nativeScanCode(), code)) {
        switch (event.nativeVirtualKey()) {
        case X11_KEYSYM_CONTROL_R:
            code.extended = true;
            break;
        case X11_KEYSYM_ALT_R:
            code.extended = true;
            break;
        case X11_KEYSYM_SHIFT_R:
            // The right Shift has a scan code of its own rather than the extended bit; SidedKey
            // tests for this value.
            code.scan = 0x36;
            break;
        default:
            break;
        }
    }
    return code;
}

// Which of the two keys of a modifier this is (VK_LCONTROL or VK_RCONTROL ...), else 0.
int SidedKey(const KeyCode& code) {
    switch (code.vk) {
    case VK_CONTROL:
        return code.extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return code.extended ? VK_RMENU : VK_LMENU;
    case VK_SHIFT:
        return code.scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    default:
        return 0;
    }
}

// Indexed by virtual key. Shift, Ctrl and Alt are held only under their left and right codes; the
// entries of the general codes stay false. Relaxed order is enough because each flag stands alone
// and no other data is published through it.
std::array<std::atomic<bool>, 256> g_down{}; // read by any thread, written by the GUI thread

// Codes outside 1 to 255 are ignored, which also drops the 0 of an unknown key.
void SetDown(int vk, bool down) {
    if (vk > 0 && vk < 256)
        g_down[static_cast<std::size_t>(vk)].store(down, std::memory_order_relaxed);
}

bool IsDown(int vk) {
    return vk > 0 && vk < 256 &&
           g_down[static_cast<std::size_t>(vk)].load(std::memory_order_relaxed);
}

// Corrects the modifiers from the event first, then records the key itself.
void TrackKeyEvent(const QKeyEvent& event) {
    const KeyCode code = Classify(event);
    const bool down = event.type() == QEvent::KeyPress;
    // A key event tells which modifiers are held: a release missed while the application did
    // not have the keyboard must not leave a modifier down.
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Clears both sides, as the modifier flags do not say which one is meant: an A pressed without
    // ShiftModifier marks both Shift keys up. An event of the modifier key itself is skipped, so
    // that releasing the left Shift leaves a held right Shift down.
    auto release = [&](int vk, Qt::KeyboardModifier modifier, int left, int right) {
        if (code.vk != vk && !(mods & modifier)) {
            SetDown(left, false);
            SetDown(right, false);
        }
    };
    release(VK_SHIFT, Qt::ShiftModifier, VK_LSHIFT, VK_RSHIFT);
    release(VK_CONTROL, Qt::ControlModifier, VK_LCONTROL, VK_RCONTROL);
    release(VK_MENU, Qt::AltModifier, VK_LMENU, VK_RMENU);
    if (const int sided = SidedKey(code))
        SetDown(sided, down);
    else
        SetDown(code.vk, down);
}

class KeyStateTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            TrackKeyEvent(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::ApplicationDeactivate:
            // Once the application is inactive, key releases go elsewhere, and a key held at that
            // moment would otherwise stay down here.
            for (auto& key : g_down)
                key.store(false, std::memory_order_relaxed);
            break;
        default:
            break;
        }
        // The base class returns false, so the event goes on to its receiver. As an application
        // filter runs first, the receiver already sees the new state in GetKeyState.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Other event types give the default message. For a first press of A the flags are 0x001E and the
// count 1, so lParam is 0x001E0001; the release adds KF_UP and KF_REPEAT, making its low 32 bits
// 0xC01E0001.
KeyMessage TranslateKeyEvent(const QKeyEvent& event) {
    KeyMessage msg;
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return msg;
    const bool release = event.type() == QEvent::KeyRelease;
    const KeyCode code = Classify(event);
    WORD flags = static_cast<WORD>(code.scan & 0xFF);
    if (code.extended) flags |= KF_EXTENDED;
    // KF_REPEAT says the key was down before this message, which holds for a release as well as
    // for an auto-repeated press.
    if (release)
        flags |= KF_UP | KF_REPEAT;
    else if (event.isAutoRepeat())
        flags |= KF_REPEAT;
    // The count fills the low word of lParam and is at least 1.
    const WORD count = static_cast<WORD>(event.count() > 0 ? event.count() : 1);
    msg.message = release ? WM_KEYUP : WM_KEYDOWN;
    msg.vk = static_cast<WPARAM>(code.vk);
    msg.lParam = static_cast<LPARAM>(MAKELONG(count, flags));
    return msg;
}

// The general modifier codes are answered from their two sides, since the table keeps no state
// under them.
SHORT GetKeyState(int vk) {
    bool down;
    switch (vk) {
    case VK_SHIFT:
        down = IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT);
        break;
    case VK_CONTROL:
        down = IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL);
        break;
    case VK_MENU:
        down = IsDown(VK_LMENU) || IsDown(VK_RMENU);
        break;
    default:
        down = IsDown(vk);
        break;
    }
    // -128 is 0xFF80: the high bit marks the key as down, so callers may test for a negative
    // value. The low bit is 0 in both results, so no toggle state is given, not even for Caps
    // Lock.
    return down ? SHORT(-128) : SHORT(0);
}

// Needs the application object and does nothing without it. A repeated call is harmless; the
// tracker is a child of the application, so the pointer clears itself when that goes and a later
// application gets a new tracker.
void InstallKeyStateTracker() {
    static QPointer<QObject> installed; // GUI thread only
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed) return;
    installed = new KeyStateTracker(app);
    app->installEventFilter(installed);
}

} // namespace win
