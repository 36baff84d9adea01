/*
 * Shows a message in a window that grows by timer steps and goes away by itself or on a click.
 * Popup stores the message and starts the unroll timer; OnTimer adds a row each tick until the
 * rectangle's height is reached, then swaps that timer for the auto-close one. Closing hides the
 * window and sets the height back to 0, so the same object can unroll again.
 */
#include "controls/PopupMsgWnd.h"

#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {
// Both measured by CloseBox and drawn by paintEvent, so the click area follows the word.
const QString kCloseText = QStringLiteral("Close");
// Height of the band at the top of the window that holds "Close".
constexpr int kCloseBand = 12;
} // namespace

CPopupMsgWnd::CPopupMsgWnd()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("Popup Message"));
    // OnTimer calls show() on each growing step, which must not activate the window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
}

// The timer handler captures this, so the handle goes before the members do.
CPopupMsgWnd::~CPopupMsgWnd() {
    DestroyHandle();
}

void CPopupMsgWnd::Popup(const QString& text, const QRect& rect, int autoCloseMs,
                         const QColor* textColor, const QColor* backColor, const QFont* font,
                         int stepMs) {
    // The handle is made on the first call and its timer handler registered once with it; if that
    // fails, nothing of the call is stored.
    if (!GetSafeHwnd()) {
        if (!CreateHandle()) return;
        OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
            OnTimer(id);
            return win::LRESULT(0);
        });
    }
    // A null font keeps the one in use from an earlier call; Arial is set only when there is none
    // yet.
    if (font) {
        m_Font = *font;
        m_bHasFont = true;
    } else if (!m_bHasFont) {
        m_Font = QFont(QStringLiteral("Arial"), 8, QFont::Bold);
        m_bHasFont = true;
    }
    m_strText = text;
    m_Rect = rect;
    m_nStepTime = stepMs;
    m_nAutoClose = autoCloseMs;
    SetColors(textColor, backColor);
    StartUnrolling();
}

// The flag is set at once, so IsShowing is true before the first tick shows the window. Setting a
// timer whose id is already running replaces it.
void CPopupMsgWnd::StartUnrolling() {
    m_bUnrolling = true;
    win::SetTimer(GetSafeHwnd(), kUnrollTimer, win::UINT(m_nStepTime));
}

QString CPopupMsgWnd::UpdateText(const QString& text, int autoCloseMs, const QColor* textColor,
                                 const QColor* backColor) {
    // The new time is compared with the old one before it is stored: after 5000, a call with 8000
    // restarts the countdown, while 5000 again leaves a running one alone.
    QString previous = std::exchange(m_strText, text);
    // At full height the next unroll step starts the auto-close countdown anew.
    if (autoCloseMs != 0 && autoCloseMs != m_nAutoClose) StartUnrolling();
    m_nAutoClose = autoCloseMs;
    SetColors(textColor, backColor);
    update();
    if (!isVisible()) StartUnrolling();
    return previous;
}

QRect CPopupMsgWnd::SetRect(const QRect& rect) {
    return std::exchange(m_Rect, rect);
}

int CPopupMsgWnd::SetStepTime(int ms) {
    return std::exchange(m_nStepTime, ms);
}

void CPopupMsgWnd::SetColors(const QColor* textColor, const QColor* backColor) {
    // With either colour missing the earlier pair stays in force, also for later messages.
    if (!textColor || !backColor) return;
    m_TextColor = *textColor;
    m_BkColor = *backColor;
    m_bCustomColors = true;
}

void CPopupMsgWnd::OnTimer(win::UINT_PTR id) {
    if (id == kUnrollTimer) {
        // For a rectangle 60 high, ticks 1 to 60 add the rows and tick 61 starts the countdown.
        if (m_nHeight < m_Rect.height()) {
            // One more row each step, so that the last step shows the whole rectangle.
            ++m_nHeight;
            setGeometry(m_Rect.left(), m_Rect.top(), m_Rect.width(), m_nHeight);
            show();
        } else {
            win::KillTimer(GetSafeHwnd(), kUnrollTimer);
            m_bUnrolling = false;
            if (m_nAutoClose)
                win::SetTimer(GetSafeHwnd(), kAutoCloseTimer, win::UINT(m_nAutoClose));
        }
    } else if (id == kAutoCloseTimer) {
        // The timer would repeat, so it is stopped at its first tick.
        win::KillTimer(GetSafeHwnd(), kAutoCloseTimer);
        hide();
        m_nHeight = 0;
        setGeometry(0, 0, 0, 0);
    }
}

// Either timer may be running here; an unroll tick left alive would show the window again.
void CPopupMsgWnd::Dismiss() {
    win::KillTimer(GetSafeHwnd(), kUnrollTimer);
    m_bUnrolling = false;
    win::KillTimer(GetSafeHwnd(), kAutoCloseTimer);
    hide();
    m_nHeight = 0;
    setGeometry(0, 0, 0, 0);
}

QRect CPopupMsgWnd::CloseBox() const {
    const QRect client = contentsRect();
    const QSize size = QFontMetrics(m_Font).size(0, kCloseText);
    // right() is the last pixel inside: with contents from 2 to 197 and a word 30 wide, the box
    // runs from 168 to 197.
    return QRect(client.right() - size.width() + 1, client.top(), size.width(), size.height());
}

void CPopupMsgWnd::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect client = contentsRect();
    p.fillRect(client, m_bCustomColors ? m_BkColor : QColor(Qt::white));
    p.setPen(m_bCustomColors ? m_TextColor : QColor(Qt::black));
    p.setFont(m_Font);
    p.drawText(QRect(client.left(), client.top(), client.width(), kCloseBand),
               Qt::AlignRight | Qt::AlignTop, kCloseText);
    // The text starts a quarter down the present height, so it slides down during unrolling: at 14
    // when the contents are 56 high.
    p.drawText(client.adjusted(0, client.height() / 4, 0, 0),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_strText);
}

void CPopupMsgWnd::mousePressEvent(QMouseEvent* e) {
    const Qt::KeyboardModifiers drag = Qt::ControlModifier | Qt::ShiftModifier;
    if ((e->modifiers() & drag) == drag && e->button() == Qt::LeftButton) {
        // With Ctrl and Shift held the body works as a caption.
        m_bDragging = true;
        // The grip point within the window: pressed at (130, 58) with the window at (100, 50) it
        // is (30, 8), and mouseMoveEvent keeps it under the pointer. m_Rect stays as it was, so
        // the next unrolling starts at the old place.
        m_DragOffset = e->globalPosition().toPoint() - pos();
    } else if (e->button() == Qt::RightButton ||
               (e->button() == Qt::LeftButton && CloseBox().contains(e->position().toPoint()))) {
        Dismiss();
    }
}

void CPopupMsgWnd::mouseMoveEvent(QMouseEvent* e) {
    if (m_bDragging) move(e->globalPosition().toPoint() - m_DragOffset);
}

void CPopupMsgWnd::mouseReleaseEvent(QMouseEvent*) {
    m_bDragging = false;
}

void CPopupMsgWnd::mouseDoubleClickEvent(QMouseEvent*) {
    Dismiss();
}

void CPopupMsgWnd::closeEvent(QCloseEvent* e) {
    // close() thus leaves the window as it is; hiding goes through Dismiss or the auto-close
    // timer, which also reset the height.
    e->ignore();
}
