#pragma once

#include "platform/win/MsgTarget.h"

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>

class QPainterPath;

// A small window ("Balloon Tip") that shows one text in a speech balloon: a rounded body and a
// tail whose tip sits on an anchor point, with an optional icon left of the text. It opens after
// a delay (timer 100), never takes the focus, and closes at the first hide check (timer 101)
// that finds the mouse away from the anchor point.
class CBalloonTip : public QWidget, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr win::UINT_PTR kShowTimer = 100;
    static constexpr win::UINT_PTR kHideCheckTimer = 101;
    // Body margins around the text, corner ellipse of the body, and the tail.
    static constexpr int kMarginX = 12;
    static constexpr int kMarginY = 10;
    static constexpr int kTailHeight = 25;

    CBalloonTip();
    ~CBalloonTip() override;

    // Makes the window, owned by the given window, in the default font.
    bool Create(QWidget* owner);
    // Shows the text with the tail on the anchor (the mouse position when none is given), at
    // once or after the show delay.
    void ShowText(const QString& text, std::optional<QPoint> anchor = std::nullopt);
    void Hide() { HideIfMoved(); }

    // Setters answer the previous value.
    int SetDelayedShow(int flag);
    int SetShowDelay(int ms);
    int SetHideCheckPeriod(int ms);
    QFont SetFont(const QFont* font);     // null: the default font
    QPixmap SetIcon(const QPixmap& icon); // a null pixmap: no icon

    // The size of the last balloon built: the body, without the tail.
    QSize BalloonSize() const { return m_BalloonSize; }
    bool IsTailRight() const { return m_bTailRight; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void OnTimer(win::UINT_PTR id);
    // The balloon's outline for the current text, font and icon; sets the balloon size.
    QPainterPath BuildRegion();
    void ShowNow();
    void HideIfMoved();
    void StopTimer();

    QFont m_Font;
    QString m_strText;
    QPixmap m_Icon;
    QSize m_BalloonSize{0, 0};
    QSize m_IconSize{0, 0};
    QPoint m_Anchor;
    win::UINT_PTR m_nTimerId = 0;
    int m_nShowDelay = 500;
    int m_nHideCheckPeriod = 500;
    bool m_bTailRight = true;
    int m_bDelayedShow = 1;
};
