// Keys: QKeyEvent to virtual-key code and key flags (with and without the X11 native fields),
// and the Shift/Ctrl state with the right Ctrl apart.

#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace win;

namespace {

// One key press as Qt reports it, with the virtual-key code and flags it must translate to. Rows
// with both native fields zero show that the Qt key and modifiers alone must be enough.
struct KeyCase {
    const char* name;
    int key;
    // KeypadModifier is what separates keys that share a Qt key: Key_9 with it gives VK_NUMPAD9,
    // and Key_Slash with it gives VK_DIVIDE instead of VK_OEM_2.
    Qt::KeyboardModifiers mods;
    quint32 nativeScanCode;   // X11 key code, 0 under the offscreen platform
    quint32 nativeVirtualKey; // X11 keysym
    int vk;
    // The low byte is the scan code and 0x100 marks an extended key. Page Up on the navigation
    // block is 0x149, while the same key on the keypad without Num Lock is 0x49; both give
    // VK_PRIOR.
    WORD flags;
};

// Left and right Ctrl share a Qt key and a modifier, so only a native field can tell them apart.
// Key code 105 or keysym 0xffe4 is each enough alone to give 0x11D; with neither, the key counts
// as the left one, 0x1D.
const KeyCase kKeys[] = {
    {"main Enter", Qt::Key_Return, Qt::NoModifier, 0, 0, VK_RETURN, 0x1C},
    {"main Enter (X11)", Qt::Key_Return, Qt::NoModifier, 36, 0, VK_RETURN, 0x1C},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, 0, VK_RETURN, 0x11C},
    {"keypad Enter (X11)", Qt::Key_Enter, Qt::KeypadModifier, 104, 0, VK_RETURN, 0x11C},
    {"navigation Page Up", Qt::Key_PageUp, Qt::NoModifier, 0, 0, VK_PRIOR, 0x149},
    {"navigation Page Up (X11)", Qt::Key_PageUp, Qt::NoModifier, 112, 0, VK_PRIOR, 0x149},
    {"keypad 9", Qt::Key_9, Qt::KeypadModifier, 0, 0, VK_NUMPAD9, 0x49},
    {"keypad 9 (X11)", Qt::Key_9, Qt::KeypadModifier, 81, 0, VK_NUMPAD9, 0x49},
    {"keypad 9 without Num Lock", Qt::Key_PageUp, Qt::KeypadModifier, 0, 0, VK_PRIOR, 0x49},
    {"keypad decimal", Qt::Key_Period, Qt::KeypadModifier, 0, 0, VK_DECIMAL, 0x53},
    {"keypad divide", Qt::Key_Slash, Qt::KeypadModifier, 0, 0, VK_DIVIDE, 0x135},
    {"keypad multiply", Qt::Key_Asterisk, Qt::KeypadModifier, 0, 0, VK_MULTIPLY, 0x37},
    {"keypad subtract", Qt::Key_Minus, Qt::KeypadModifier, 0, 0, VK_SUBTRACT, 0x4A},
    {"keypad add", Qt::Key_Plus, Qt::KeypadModifier, 0, 0, VK_ADD, 0x4E},
    {"main minus", Qt::Key_Minus, Qt::NoModifier, 0, 0, VK_OEM_MINUS, 0x0C},
    {"main slash", Qt::Key_Slash, Qt::NoModifier, 0, 0, VK_OEM_2, 0x35},
    {"left Ctrl", Qt::Key_Control, Qt::ControlModifier, 0, 0, VK_CONTROL, 0x1D},
    {"left Ctrl (X11)", Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, VK_CONTROL, 0x1D},
    {"right Ctrl by key code", Qt::Key_Control, Qt::ControlModifier, 105, 0, VK_CONTROL, 0x11D},
    {"right Ctrl by keysym", Qt::Key_Control, Qt::ControlModifier, 0, 0xffe4, VK_CONTROL, 0x11D},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, 0, 0, VK_TAB, 0x0F},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0, 0, VK_TAB, 0x0F},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, 0, VK_ESCAPE, 0x01},
    {"Up", Qt::Key_Up, Qt::NoModifier, 0, 0, VK_UP, 0x148},
    {"Down", Qt::Key_Down, Qt::NoModifier, 0, 0, VK_DOWN, 0x150},
    {"F1", Qt::Key_F1, Qt::NoModifier, 0, 0, VK_F1, 0x3B},
    {"letter B", Qt::Key_B, Qt::NoModifier, 0, 0, 'B', 0x30},
    {"digit 5", Qt::Key_5, Qt::NoModifier, 0, 0, '5', 0x06},
};

TEST(WinKeys, KeyEventsTranslateToTheCodesTheHandlersCompare) {
    for (const KeyCase& c : kKeys) {
        // The final 0 is the native modifiers, so no row depends on them.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.nativeScanCode, c.nativeVirtualKey, 0);
        const KeyMessage down = TranslateKeyEvent(press);
        EXPECT_EQ(down.message, WM_KEYDOWN) << c.name;
        EXPECT_EQ(down.vk, WPARAM(c.vk)) << c.name;
        EXPECT_EQ(down.Flags(), c.flags) << c.name;
        EXPECT_EQ(LOWORD(down.lParam), 1) << c.name; // repeat count
    }
}

TEST(WinKeys, RepeatAndReleaseSetTheirBitsBesideTheScanCode) {
    // The last argument marks the event as an auto-repeat, which must add KF_REPEAT without
    // disturbing the extended scan code 0x11C.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, 0, 0, 0, QString(), true);
    EXPECT_EQ(TranslateKeyEvent(repeat).Flags(), KF_REPEAT | 0x11C);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier, 0, 0, 0);
    const KeyMessage up = TranslateKeyEvent(release);
    EXPECT_EQ(up.message, WM_KEYUP);
    // KF_REPEAT is expected although this event is no auto-repeat: in Windows the bit means the
    // key was down before, which holds for every release.
    EXPECT_EQ(up.Flags(), KF_UP | KF_REPEAT | 0x11C);
}

// Feeds key events to a plain QObject that handles no keys itself, then reads the resulting state
// through GetKeyState.
class KeyState : public ::testing::Test {
protected:
    // Runs before each test, so the tracker may be installed more than once in a process.
    void SetUp() override { InstallKeyStateTracker(); }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods, quint32 scan = 0) {
        QKeyEvent e(type, key, mods, scan, 0, 0);
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack and the state can be checked right after.
        QCoreApplication::sendEvent(&m_receiver, &e);
    }
    // GetKeyState sets the high bit of its signed result for a held key, so a held key reads as
    // negative.
    static bool Down(int vk) { return GetKeyState(vk) < 0; }

private:
    QObject m_receiver;
};

TEST_F(KeyState, LeftAndRightCtrlAreTrackedApart) {
    EXPECT_FALSE(Down(VK_CONTROL));
    // With no scan code given, Key passes 0 and the press counts as the left Ctrl.
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(Down(VK_CONTROL));
    EXPECT_TRUE(Down(VK_LCONTROL));
    EXPECT_FALSE(Down(VK_RCONTROL));

    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, X11_KEYCODE_RIGHT_CONTROL);
    EXPECT_TRUE(Down(VK_RCONTROL));
    // The modifiers still carry Ctrl because the right one is held, so the release itself must
    // clear VK_LCONTROL.
    Key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier); // left up, right still held
    EXPECT_FALSE(Down(VK_LCONTROL));
    EXPECT_TRUE(Down(VK_RCONTROL));
    // VK_CONTROL stays down as long as either side is held.
    EXPECT_TRUE(Down(VK_CONTROL));
    Key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, X11_KEYCODE_RIGHT_CONTROL);
    EXPECT_FALSE(Down(VK_CONTROL));
    EXPECT_FALSE(Down(VK_RCONTROL));
}

TEST_F(KeyState, ShiftFollowsPressReleaseAndTheModifiersOfOtherKeys) {
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(Down(VK_SHIFT));
    Key(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Down(VK_SHIFT));
    // Shift+Tab arrives as Key_Backtab but is tracked under VK_TAB, so its release must clear that
    // same code.
    EXPECT_TRUE(Down(VK_TAB));
    Key(QEvent::KeyRelease, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(Down(VK_TAB));
    // A key without Shift held means its release was missed (the focus was elsewhere).
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(Down(VK_SHIFT));
    // The press that corrects Shift is still recorded itself; letter keys use their uppercase
    // character as the virtual-key code.
    EXPECT_TRUE(Down('A'));
}

} // namespace
