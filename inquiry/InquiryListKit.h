// Small pieces the inquiry windows with a result list share: the reports' padding, the window
// kind's colours, the lists' grids, the save dialog of the list's export, the copy and the print
// of the list, the list's context menu, whether the window the list forwards its keys to is
// shown, and the price an order from the list would meet.
#pragma once

#include "platform/win/Color.h"
#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CGGrid;
class QRect;
class QWidget;

namespace inquiry_kit {

// `n` blanks (none for n <= 0): the padding of the lists' reports.
QString Blanks(int n);

// The window kind's colour at `index` (0 background, 1 text) from the colour settings, or the
// built-in green/black when the settings hold none.
QColor WindowColour(int windowKind, int index);

// A column's width: never narrower than its header's text, which the grid's font may make wider
// than the layout's pixels.
int TitledColumnWidth(const CGGrid& grid, int width, const QString& title);

// A grid of a result list, hidden until the window places it: in the grid font, its text and back
// in the colours given (pair 0 as well), cell lines one pixel wide, telling its owner of left and
// right clicks and of keys.
CGGrid* MakeListGrid(QWidget* window, int id, const QRect& rect, int rows, int columns,
                     std::uint32_t options, win::COLORREF text, win::COLORREF back);

// Asks where to save the list as text or CSV, suggesting `fileName`; empty when cancelled.
QString ChooseExportFile(QWidget* owner, const QString& fileName);

// The text onto the clipboard.
void CopyText(const QString& text);

// The print (print true) or the print preview of a list on landscape A4, once `fillLines` has
// put the list's lines into the print view; nothing while a print is running.
void PrintList(bool print, const std::function<void()>& fillLines);

// An entry of a list's context menu.
struct MenuItem {
    QString text; // empty: a separator
    int command;
    bool enabled;
    bool checked;
    std::vector<MenuItem> items; // a sub-menu
};
// The command numbers of a list's standard context menu (each window numbers them its own way).
struct ListMenuCommands {
    int systemConfig;
    int gridLines;
    int header;
    int caption;
    int printPreview;
    int print;
    int exportList;
    int copy;
};
// The standard context menu of a result list: settings, the grid lines/header/caption toggles,
// the `columns` sub-menu, printing (disabled while `printing`), export and copy.
std::vector<MenuItem> ListMenu(const ListMenuCommands& cmd, std::vector<MenuItem> columns,
                               bool gridLines, bool headerVisible, bool captionShown,
                               bool printing);
// Shows the menu at the cursor; the chosen command, 0 when none was chosen.
int ExecMenu(QWidget* owner, const std::vector<MenuItem>& items);

// Whether the window in the first slot of `windowKind` is there and shown (its frame, when it
// has one): a list forwards its keys to it only then.
bool WindowShown(int windowKind);

// The price an order of `side` would meet, from the contract's stored market-watch record: a
// sell takes the best buy price, a buy the best sell price, with the contract's decimals. Empty
// for another side or a contract without a record (the caller's text stays then).
QByteArray MeetPriceText(int32_t token, int16_t marketType, int16_t side, int market, int decimals);

} // namespace inquiry_kit
