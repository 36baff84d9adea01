#include "controls/GButton.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

using namespace ctrl;

CGButton::CGButton(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                   int id)
    : QPushButton(text, parent), m_nCtrlId(id) {
    setObjectName(win::DialogItemName(id));
    setGeometry(rect);
    setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    setCheckable((style & BS_TYPEMASK) == BS_AUTOCHECKBOX);
    ApplyWindowStyle(this, style | WS_CHILD);
    CreateHandle();
}

CGButton::~CGButton() {
    DestroyHandle();
}

bool CGButton::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress && IsFocusTab(*static_cast<QKeyEvent*>(e))) {
        keyPressEvent(static_cast<QKeyEvent*>(e)); // reported before any focus moves
        return true;
    }
    return QPushButton::event(e);
}

void CGButton::paintEvent(QPaintEvent* e) {
    if (!isCheckable()) {
        QPushButton::paintEvent(e);
        return;
    }
    // A push button's panel shows its checked state as a slightly darker face, the same whether
    // it can be pressed or not; a check box's mark tells checked from unchecked at a glance.
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown()) option.state |= QStyle::State_Sunken;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

void CGButton::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    const int vk = static_cast<int>(key.vk);
    if (!IsDialogKey(vk)) {
        QPushButton::keyPressEvent(e);
        return;
    }
    NMGPOINT nm{{GetSafeHwnd(), m_nCtrlId, static_cast<std::uint32_t>(vk),
                 static_cast<std::uint32_t>(key.lParam), 0},
                0,
                0};
    if (const win::HWND parent = ParentHandleOf(this))
        win::SendMessage(parent, win::WM_NOTIFY, static_cast<win::WPARAM>(m_nCtrlId),
                         reinterpret_cast<win::LPARAM>(&nm));
    // In a dialog the dialog moves the focus and answers Enter and Escape; elsewhere the
    // parent did what the key asks when it handled the notification.
    if (!InDialogWindow(this)) {
        e->accept();
    } else if (vk == win::VK_TAB) {
        focusNextPrevChild(e->key() == Qt::Key_Tab);
    } else {
        QPushButton::keyPressEvent(e);
    }
}
