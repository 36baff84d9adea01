#pragma once

// The main toolbar's layout as the user settings keep it (ToolButtons, ToolPos), and the docking
// operations the layout and the Customize Toolbar dialog use.
//
// ToolButtons: the command ids of the buttons in toolbar order, "," between them; a hidden
// button's id negated, a separator 0, the second of two adjacent separators left out.
// ToolPos: "top,left,bottom,right" of the toolbar's window on the screen, the top written with a
// leading "-" while the toolbar is docked (so that a toolbar docked at the very top of the screen
// still reads as docked). Both are outside input when read: a value that is not such a list of
// numbers is refused whole.

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QMainWindow;
class QToolBar;

namespace ToolbarLayout {

// A button's command id (0 for a separator).
int CommandOf(const QAction* action);

QString ButtonsText(const QToolBar& bar);
// The entries of a ToolButtons text; nothing for an empty or damaged one.
std::optional<std::vector<int>> ParseButtons(const QString& text);
// Moves the button of each non-zero entry to the entry's place and shows it, or hides it when the
// entry is negative; entries past the toolbar's buttons and ids it has not are passed over.
void ApplyButtons(QToolBar& bar, const std::vector<int>& entries);

// Moves the button at one place of the toolbar to another (the buttons between shift by one).
void MoveButton(QToolBar& bar, int from, int to);

// The toolbar's window on the screen.
QRect ScreenRect(const QToolBar& bar);
QString PositionText(const QToolBar& bar);
struct Position {
    QRect rect;
    bool docked = false;
};
// A ToolPos text; nothing for a damaged one.
std::optional<Position> ParsePosition(const QString& text);

// The flat look (buttons without a raised frame until the mouse is over them; the default) or
// the 3D look.
bool IsFlat(const QToolBar& bar);
void SetFlat(QToolBar& bar, bool flat);

bool IsDocked(const QToolBar& bar);
// Floats the toolbar with its top-left corner at a screen point.
void Float(QMainWindow& frame, QToolBar& bar, const QPoint& topLeft);
// Docks the toolbar at the frame's top or bottom.
void DockTop(QMainWindow& frame, QToolBar& bar);
void DockBottom(QMainWindow& frame, QToolBar& bar);
// Docks it again where it is, so that it lays itself out anew: at the bottom when its window's
// top lies below the middle of the screen, else at the top.
void Redock(QMainWindow& frame, QToolBar& bar);

// The layout of the toolbar's frame: applies a ToolPos: a docked one docks the toolbar at the
// top; a floating one floats it at its place when that lies wholly in the frame's window, else
// nothing changes.
void ApplyPosition(QMainWindow& frame, QToolBar& bar, const Position& position);

} // namespace ToolbarLayout
