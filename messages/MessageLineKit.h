#pragma once

// What the message strip and the full message window do alike with the lines they show: the
// Copy, Export and Print popups of their context menus, the export to a text file the user
// chooses, and the print preview under the message header and footer.

#include "platform/win/MsgTarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CGGrid;
class QMenu;
class QWidget;

namespace MessageLineKit {

// Given the proposed export file, the file the user chose, or an empty text for a cancel.
using ExportChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
// The save-file dialog that asks by default.
QString AskExportFile(QWidget* parent, const QString& proposed);

// The commands of one popup: all lines, the selected lines and the page (-1: no Page entry).
struct PopupCommands {
    int full;
    int selection;
    int page = -1;
};
// Adds the Copy, Export and Print popups; Selection is enabled only with a selection, Print
// not while the print view prints.
void AddLinePopups(QMenu& menu, bool selection, PopupCommands copy, PopupCommands exportTo,
                   PopupCommands print);
// Copies the grid's selected rows, or all its rows, to the clipboard by the grid's Copy command.
void CopyGridRows(CGGrid& grid, bool all);
// Puts lines on the clipboard as plain text, each followed by a line feed; nothing for none.
void CopyLines(const QStringList& lines);
// Shows a context menu at the cursor and runs the command chosen.
void RunMenu(const std::unique_ptr<QMenu>& menu, const std::function<void(int)>& command);

// Replaces the file the chooser gives for fileName in the user's data folder whole with the
// lines, each ended by CR LF; a file that cannot be written is left as it was and gets the
// error box (owner's).
void ExportLines(QWidget* parent, win::HWND owner, const ExportChooser& choose,
                 const char* fileName, const char* error, const QStringList& lines);
// Opens the print preview of the lines, landscape A4, under the message header, the footer and
// an empty column header; nothing for no lines or while the print view prints.
void PrintLines(const QStringList& lines);

} // namespace MessageLineKit
