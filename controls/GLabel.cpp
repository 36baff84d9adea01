/*
 * The label holds its window handle from constructor to destructor and turns style bits into Qt
 * alignment, wrapping and frame. Its colours reach the screen through the palette, which
 * ApplyColors sets again after each change.
 */
#include "controls/GLabel.h"

#include "controls/ControlStyles.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"

#include <QMouseEvent>

using namespace ctrl;

CGLabel::CGLabel(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                 const QFont* font, const QColor& textColor, const QColor& backColor, int id)
    : QLabel(text, parent), m_BkColor(backColor), m_TextColor(textColor) {
    setObjectName(win::DialogItemName(id));
    setGeometry(rect);
    const Qt::Alignment horizontal = (style & SS_RIGHT)    ? Qt::AlignRight
                                     : (style & SS_CENTER) ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    // This style means a single line centred vertically, so wrapping is on only without it.
    const bool oneLine = style & SS_CENTERIMAGE;
    setAlignment(horizontal | (oneLine ? Qt::AlignVCenter : Qt::AlignTop));
    setWordWrap(!oneLine);
    if (style & SS_SUNKEN) setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (font) setFont(*font);
    // Without this the label would not fill itself with the palette's Window colour.
    setAutoFillBackground(true);
    ApplyColors();
    // The tab stop is dropped whatever the caller's style says, in step with the focus policy
    // below.
    ApplyWindowStyle(this, (style | WS_CHILD) & ~WS_TABSTOP);
    setFocusPolicy(Qt::NoFocus);
    CreateHandle();
}

CGLabel::~CGLabel() {
    DestroyHandle();
}

void CGLabel::SetTextColor(const QColor& color) {
    m_TextColor = color;
    ApplyColors();
}

void CGLabel::SetBkColor(const QColor& color) {
    m_BkColor = color;
    ApplyColors();
}

void CGLabel::ApplyColors() {
    QPalette p = palette();
    p.setColor(QPalette::Window, m_BkColor);
    p.setColor(QPalette::WindowText, m_TextColor);
    setPalette(p);
}

void CGLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint at = e->position().toPoint();
        // A member, because the posted message carries just the block's address and is handled
        // after this function returns, when a local would be gone.
        m_nm =
            NMGPOINT{{GetSafeHwnd(), 0, kNotifyLabelClick, MouseKeyFlags(*e), 0}, at.x(), at.y()};
        if (const win::HWND parent = ParentHandleOf(this))
            win::PostMessage(parent, win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&m_nm));
    }
    QLabel::mousePressEvent(e);
}
