#pragma once

// The report lines of the list windows: their export to a file, their copy to the clipboard and
// their print through the print view. A window describes its grids as blocks; the lines are
// built afresh for each command.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CGGrid;
class QWidget;

namespace ListReport {

// One grid's part of a report: the rows and columns in view, one line per row.
struct Block {
    CGGrid* grid = nullptr;
    bool heading = false;   // the column titles first
    int prefix = 0;         // blanks before every line
    int emptyBefore = 0;    // empty lines before every line
    int emptyAfter = 0;     // empty lines after every line
    bool continued = false; // the continuation separator after every line but the last
    QString separator;      // its own field separator (print lines); empty: the form's
    int leadingEmpty = 0;   // empty lines once before the block's first line
    QStringList endings{};  // appended to the block's lines in turn (the heading line first)
};

struct Separators {
    QString field;
    QString continuation;
};

// The export form a path asks for: blank-padded fields for a name ending in "txt" in any case
// (the continuation a run of the window's blanks), else comma fields.
Separators ExportSeparators(const QString& path, int continuationBlanks);
// The clipboard form: a tab for both.
Separators CopySeparators();

// The block's lines; none when the grid has no row or column in view.
QStringList BlockLines(const Block& block, const Separators& separators);
// The title, every block in order, then the closing lines.
QStringList Build(const QString& title, const std::vector<Block>& blocks,
                  const Separators& separators, const QStringList& closing);

// Every line followed by CR LF, the last one too.
QString ClipboardText(const QStringList& lines);
void CopyToClipboard(const QStringList& lines);

// Where an export goes (empty: cancelled): the save dialog with the text and comma filters by
// default; tests install theirs.
using ExportChooser = std::function<QString(QWidget* parent, const QString& defaultName)>;
extern ExportChooser g_fnChooseExportFile;

// Asks for a path, builds the lines for it and writes them. Empty when written or cancelled,
// else the status line's text of the failure.
QString ExportToFile(QWidget* parent, const QString& defaultName,
                     const std::function<QStringList(const QString& path)>& build);

// Fills the print view's line list with the title, the footer and the body; false (the list
// left as it was) while the print view is busy or missing.
bool FillPrintView(const QString& title, const QString& footer, const QStringList& body);
// Whether Print and Preview can run now.
bool CanPrint();
// Sends the print (true) or preview command to the print view.
void SendPrintCommand(bool print);

} // namespace ListReport
