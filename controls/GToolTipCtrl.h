#pragma once

#include <QString>

class QRect;
class QWidget;

// The application's one tooltip control. Windows register rectangles of their client area,
// each with a tip text and a tool id; the tip shows while the mouse rests inside the
// rectangle. The tools live with their window: the control keeps no state of its own.
class CGToolTipCtrl {
public:
    // Adds a tool over the rectangle (client coordinates; the viewport's for a scroll area) of
    // the window. Where tools overlap, the first added shows; an id added again is replaced.
    void AddRectTool(QWidget* window, const QString& text, const QRect& rect, unsigned toolId);
};
