/*
 * Draws a speech balloon with one text and runs its life with two window timers. ShowText stores
 * the text and anchor, then either starts the show timer or goes straight to ShowNow, which sizes,
 * masks and places the window and starts the hide check. From then on HideIfMoved compares the
 * mouse with the anchor at each tick. Both timers share m_nTimerId, so one at a time is pending,
 * and StopTimer must run before another is started.
 */
#include "controls/BalloonTip.h"

#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

QFont DefaultFont() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

} // namespace

CBalloonTip::CBalloonTip() : m_Font(DefaultFont()) {
    setObjectName(QStringLiteral("Balloon Tip"));
}

CBalloonTip::~CBalloonTip() {
    DestroyHandle();
}

bool CBalloonTip::Create(QWidget* owner) {
    setParent(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, 0, 0);
    m_Font = DefaultFont();
    CreateHandle();
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(id);
        return win::LRESULT(0);
    });
    return GetSafeHwnd() != 0;
}

void CBalloonTip::ShowText(const QString& text, std::optional<QPoint> anchor) {
    if (text.isEmpty()) { // no empty balloon: an empty text only hides
        HideIfMoved();
        return;
    }
    m_Anchor = anchor.value_or(QCursor::pos());
    const QScreen* screen = QGuiApplication::screenAt(m_Anchor);
    const int screenLeft = screen ? screen->geometry().left() : 0;
    // The body lies left of the anchor if m_BalloonSize fits between the anchor and the screen's
    // left edge. With a width of 120 on a screen starting at 0, an anchor at 500 leaves 380 and
    // the tail goes right; one at 100 gives -20 and it goes left.
    m_bTailRight = m_Anchor.x() - m_BalloonSize.width() >= screenLeft;
    m_strText = text;
    StopTimer();
    if (m_bDelayedShow) {
        m_nTimerId = win::SetTimer(GetSafeHwnd(), kShowTimer, win::UINT(m_nShowDelay));
    } else {
        ShowNow();
    }
}

int CBalloonTip::SetDelayedShow(int flag) {
    return std::exchange(m_bDelayedShow, flag);
}

int CBalloonTip::SetShowDelay(int ms) {
    return std::exchange(m_nShowDelay, ms);
}

int CBalloonTip::SetHideCheckPeriod(int ms) {
    return std::exchange(m_nHideCheckPeriod, ms);
}

QFont CBalloonTip::SetFont(const QFont* font) {
    return std::exchange(m_Font, font ? *font : DefaultFont());
}

QPixmap CBalloonTip::SetIcon(const QPixmap& icon) {
    QPixmap previous = std::exchange(m_Icon, icon);
    m_IconSize = icon.isNull() ? QSize(0, 0) : icon.deviceIndependentSize().toSize();
    if (!icon.isNull() && GetSafeHwnd()) update();
    return previous;
}

void CBalloonTip::OnTimer(win::UINT_PTR id) {
    if (id == kShowTimer) {
        // A window timer repeats until it is killed, so the show timer is stopped at its first
        // tick; ShowNow then keeps the hide check's id in the same field.
        StopTimer();
        ShowNow();
    } else if (id == kHideCheckTimer) {
        HideIfMoved();
    }
}

QPainterPath CBalloonTip::BuildRegion() {
    // Flags of 0 lay the text out from the top left with its line breaks kept. paintEvent draws
    // with the same flags, and the two must agree or the text would not fit the body.
    QRect box = QFontMetrics(m_Font).boundingRect(QRect(), 0, m_strText);
    box.moveTo(0, 0);
    box.adjust(0, 0, 2 * kMarginX, 2 * kMarginY);
    if (!m_Icon.isNull()) {
        // The 5 is the gap between icon and text; paintEvent shifts the text by the same amount.
        box.setWidth(box.width() + m_IconSize.width() + 5);
        box.setHeight(std::max(box.height(), m_IconSize.height()));
    }
    const int w = box.width(), h = box.height();
    m_BalloonSize = QSize(w, h);

    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h), 6, 5);
    QPolygonF tail;
    if (m_bTailRight)
        tail << QPointF(w - 12, h - 10) << QPointF(w - 12, h + 15) << QPointF(w - 37, h - 10);
    else
        tail << QPointF(12, h - 10) << QPointF(12, h + 15) << QPointF(37, h - 10);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    // The tail overlaps the body by 10 pixels. Uniting them gives one outline, so the frame does
    // not run across the place where they join.
    return body.united(tailPath);
}

void CBalloonTip::ShowNow() {
    const QPainterPath outline = BuildRegion();
    const int w = m_BalloonSize.width(), h = m_BalloonSize.height();
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    // The tail's tip on the anchor point.
    const int x = m_bTailRight ? m_Anchor.x() - w + 12 : m_Anchor.x() - 12;
    // The tip lies at (w - 12, h + 15) in the window, or at (12, h + 15) with the tail left. For a
    // 100 by 40 body, tail right, and an anchor at (500, 300), the window goes to (412, 245),
    // which puts the tip at (88, 55) on the anchor.
    const int y = m_Anchor.y() - (h + kTailHeight) + 10;
    setGeometry(x, y, w, h + kTailHeight);
    show();
    update();
    m_nTimerId = win::SetTimer(GetSafeHwnd(), kHideCheckTimer, win::UINT(m_nHideCheckPeriod));
}

void CBalloonTip::HideIfMoved() {
    // The match is exact, so a move of one pixel closes the balloon. While the mouse rests on the
    // anchor this return leaves the timer running for the next check.
    if (QCursor::pos() == m_Anchor) return;
    StopTimer();
    hide();
}

void CBalloonTip::StopTimer() {
    if (m_nTimerId) win::KillTimer(GetSafeHwnd(), m_nTimerId);
    m_nTimerId = 0;
}

void CBalloonTip::paintEvent(QPaintEvent*) {
    const QPainterPath outline = BuildRegion();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.fillPath(outline, pal.color(QPalette::Base));
    // A three-pixel grey frame inside the outline, then a one-pixel line on its edge.
    p.setClipPath(outline);
    // The clip cuts off the outer half of each stroke, so pens of 6 and 2 leave 3 and 1 pixels
    // inside. The thin line comes second because it covers the frame's outer edge.
    p.strokePath(outline, QPen(pal.color(QPalette::Mid), 6));
    p.strokePath(outline, QPen(pal.color(QPalette::Text), 2));
    p.setClipping(false);

    QRect textRect = rect().adjusted(kMarginX, kMarginY, 0, 0);
    if (!m_Icon.isNull()) textRect.setLeft(textRect.left() + m_IconSize.width() + 5);
    p.setFont(m_Font);
    p.setPen(pal.color(QPalette::Text));
    p.drawText(textRect, 0, m_strText);
    if (!m_Icon.isNull()) p.drawPixmap(kMarginX, kMarginY, m_Icon);
}
