#pragma once

#include "platform/win/MsgTarget.h"

#include <QColor>
#include <QPoint>
#include <QTabBar>

#include <map>

// A tab strip that paints its tabs itself in one of two looks (boxes, or slanted sheet tabs),
// paints its current tab in the colour pair its owner supplies per tab place, and lets the user
// reorder tabs by pressing the current tab, holding the mouse still for a second and dropping
// it on another tab. The owner inserts the tabs and acts on the selection notifications.
//
// The colour pairs are read through the owner's pointers at every paint, so an owner recolours
// a tab by changing its colours and repainting the strip.
class CGTabCtrl : public QTabBar, public win::CMsgTarget {
    Q_OBJECT
public:
    enum PaintStyle { Boxes = 0, Sheets = 1 };
    // The timer that reports the mouse resting on the strip after a press.
    static constexpr win::UINT_PTR kHoverTimer = 1;
    static constexpr win::UINT kHoverMs = 1000;
    // Tab texts are drawn cut to this many characters.
    static constexpr int kMaxDrawnChars = 8;

    explicit CGTabCtrl(QWidget* parent = nullptr);

    void SetPaintStyle(int style) { m_nPaintStyle = style; }
    int GetPaintStyle() const { return m_nPaintStyle; }
    // Adds or replaces the colour pair of a tab place.
    void SetTabData(int place, const QColor* back, const QColor* text);
    // The back and text colour of a place: its pair's, or white and black without one.
    std::pair<QColor, QColor> TabColors(int place) const;
    bool HasTabData(int place) const { return m_ColorMap.count(place) != 0; }
    void EnableTabDrag(int flag) { m_bDragEnabled = flag; }
    bool IsDragging() const { return m_bDragging; }
    // The height of every tab item.
    void SetItemHeight(int height);
    // Fixed-size tabs: every item `width` long along the strip and `height` across it.
    void SetItemSize(int width, int height);

    // Deletes the tab at a place, the colour pairs of the later places moving up with their tabs.
    void DeleteItem(int place);
    // Selects a tab without a selection notification; the previous selection, -1 for a place
    // outside the tabs.
    int SetCurSel(int place);
    // The first place whose tab contains the point, -1 for none.
    int HitTest(const QPoint& point) const;
    // Moves the tab at place from to place to, the tabs between shifting by one toward from.
    void MoveTab(int from, int to);

signals:
    // The user is changing the selection, and has changed it (not sent for SetCurSel).
    void selChanging();
    void selChanged();

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct ColorPair {
        const QColor* back;
        const QColor* text;
    };
    void OnMouseHover(const QPoint& point);
    void SwapPlaces(int a, int b);
    void PaintTab(class QPainter& painter, int place, const QColor& back, const QColor& text,
                  bool current) const;
    QFont PaintFont() const;

    std::map<int, ColorPair> m_ColorMap; // tab place -> the owner's colours
    int m_nPaintStyle = Boxes;
    bool m_bDragging = false;
    QPoint m_Marker;
    int m_nDragSrc = -1;
    int m_nDropTab = -1;
    int m_bDragEnabled = 1;
    int m_nItemHeight = 17;
    int m_nItemWidth = 0; // 0: each tab as long as its text needs
    bool m_bLeftDown = false;
    bool m_bSilent = false; // selecting without notifications
    QPoint m_HoverPoint;    // where the mouse rests while the hover timer runs
};
