#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

class CGGrid;

// The header of a grid: a horizontal header view that reports the mouse events the grid reacts
// to (a divider drag beginning, the end of every press, a right click) and lets the grid refuse
// a divider drag.
class CGridHeaderCtrl : public QHeaderView {
public:
    CGridHeaderCtrl(CGGrid* grid, QWidget* parent);

    // The item whose divider lies at x of the viewport, -1 when x is on no divider.
    int DividerAt(int x) const;
    // The width an item needs to show a title whole: the title's advance plus what the style
    // keeps of an item (margins, frame) outside the rectangle it draws the title in.
    int TitleWidth(const QString& title) const;

protected:
    // A title wider than its item shows its beginning and an ellipsis, as a cell's text does.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The rectangle the style draws the title of an item `width` wide in.
    QRect LabelRect(QStyleOptionHeader option, int width) const;

    CGGrid* m_grid;
    int m_pressedItem = -1; // the item under the left button's press, -1 when none
};
