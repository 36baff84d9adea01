#pragma once

#include "platform/win/MsgTarget.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QRect>

// A frameless notification window ("Popup Message") that unrolls downwards from the top edge of
// a rectangle one pixel row a step (timer 100), shows a message under a "Close" box, and hides
// itself after the auto-close time (timer 101; 0 keeps it until dismissed). It never takes the
// focus. A click on "Close", a double click or a right click dismisses it; with Ctrl and Shift
// held it can be dragged by its body.
class CPopupMsgWnd : public QFrame, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr win::UINT_PTR kUnrollTimer = 100;
    static constexpr win::UINT_PTR kAutoCloseTimer = 101;

    CPopupMsgWnd();
    ~CPopupMsgWnd() override;

    // Colours apply only as a pair (both given); font null: the window's own bold Arial 8.
    void Popup(const QString& text, const QRect& rect, int autoCloseMs, const QColor* textColor,
               const QColor* backColor, const QFont* font, int stepMs);
    // Replaces the text (answering the previous one); a new non-zero auto-close time starts
    // the countdown anew, and a hidden window unrolls again.
    QString UpdateText(const QString& text, int autoCloseMs, const QColor* textColor,
                       const QColor* backColor);
    QRect SetRect(const QRect& rect);
    int SetStepTime(int ms);

    int CurrentHeight() const { return m_nHeight; }
    // Shown, or unrolling to be shown: from Popup, or an UpdateText that unrolls it again, until
    // it is dismissed or closes by itself.
    bool IsShowing() const { return isVisible() || m_bUnrolling; }
    // Where "Close" is drawn and answers a click, in window coordinates.
    QRect CloseBox() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnTimer(win::UINT_PTR id);
    void SetColors(const QColor* textColor, const QColor* backColor);
    void Dismiss();
    void StartUnrolling();

    QString m_strText;
    QRect m_Rect;
    int m_nStepTime = 0;
    int m_nAutoClose = 0;
    int m_nHeight = 0;
    QColor m_TextColor;
    QColor m_BkColor;
    bool m_bCustomColors = false;
    QFont m_Font;
    bool m_bHasFont = false;
    bool m_bDragging = false;
    bool m_bUnrolling = false;
    QPoint m_DragOffset;
};
