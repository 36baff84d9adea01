/*
 * Translates between Qt's widgets and events and the window-message terms the controls report in.
 * Handles are looked up through the message-target side of a widget, mouse state becomes MK_ bits,
 * and a key-down message is turned back into a Qt key event. The small key predicates sort out
 * Tab, Enter and Escape, which a dialog would otherwise take for itself.
 */
#include "controls/ControlNotify.h"

#include "platform/win/Keys.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/VirtualKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ctrl {

win::HWND HandleOf(const QWidget* widget) {
    // QWidget and CMsgTarget are separate bases, so the cast has to be dynamic; a null widget
    // yields a null target and so 0.
    const auto* target = dynamic_cast<const win::CMsgTarget*>(widget);
    return target ? target->GetSafeHwnd() : 0;
}

win::HWND ParentHandleOf(const QWidget* control) {
    // The climb goes on past an ancestor whose handle is 0, even if it is a message target.
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (const win::HWND hwnd = HandleOf(w)) return hwnd;
    return 0;
}

std::uint32_t MouseKeyFlags(const QMouseEvent& event) {
    std::uint32_t flags = 0;
    if (event.buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (event.buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (event.buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (event.modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

bool IsDialogKey(int vk) {
    return vk == win::VK_TAB || vk == win::VK_RETURN || vk == win::VK_ESCAPE;
}

bool IsFocusTab(const QKeyEvent& e) {
    // Qt reports Shift+Tab as Key_Backtab, which is why Shift is not among the excluded modifiers.
    return (e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab) &&
           !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool InDialogWindow(const QWidget* widget) {
    return widget && qobject_cast<const QDialog*>(widget->window());
}

std::unique_ptr<QKeyEvent> KeyPressFor(win::WPARAM vk, win::LPARAM keyData, bool withText) {
    using namespace win;
    // The high word of the key data holds the flags; the extended bit tells the keypad's Enter
    // from the main one below.
    const bool extended = HIWORD(static_cast<std::uintptr_t>(keyData)) & KF_EXTENDED;
    Qt::KeyboardModifiers mods;
    // A negative key state means the key is down. The message itself carries no modifiers, so they
    // are read here.
    if (GetKeyState(VK_SHIFT) < 0) mods |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) mods |= Qt::ControlModifier;
    int key = 0;
    QString text;
    switch (static_cast<int>(vk)) {
    case VK_TAB:
        key = (mods & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab;
        text = QStringLiteral("\t");
        break;
    case VK_RETURN:
        key = extended ? Qt::Key_Enter : Qt::Key_Return;
        if (extended) mods |= Qt::KeypadModifier;
        text = QStringLiteral("\r");
        break;
    case VK_ESCAPE:
        key = Qt::Key_Escape;
        text = QStringLiteral("\x1b");
        break;
    case VK_BACK:
        key = Qt::Key_Backspace;
        text = QStringLiteral("\b");
        break;
    case VK_DELETE:
        key = Qt::Key_Delete;
        break;
    case VK_LEFT:
        key = Qt::Key_Left;
        break;
    case VK_RIGHT:
        key = Qt::Key_Right;
        break;
    case VK_UP:
        key = Qt::Key_Up;
        break;
    case VK_DOWN:
        key = Qt::Key_Down;
        break;
    case VK_HOME:
        key = Qt::Key_Home;
        break;
    case VK_END:
        key = Qt::Key_End;
        break;
    case VK_SUBTRACT:
        key = Qt::Key_Minus;
        mods |= Qt::KeypadModifier;
        text = QStringLiteral("-");
        break;
    default:
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
            key = static_cast<int>(vk); // Qt's codes of digits and letters are their characters
            // The text is the virtual key's own character, so a letter comes out as a capital
            // whether or not Shift is down.
            text = QChar(static_cast<char16_t>(vk));
        }
        break;
    }
    if (!key) return nullptr;
    // The low word is the repeat count; a count of 0 is raised to 1 so that the event stands for
    // at least one press.
    const int repeat = LOWORD(static_cast<std::uintptr_t>(keyData));
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods, withText ? text : QString(),
                                       false, static_cast<quint16>(repeat > 0 ? repeat : 1));
}

} // namespace ctrl
