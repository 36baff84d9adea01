#pragma once

// What the depth windows share: the pooled message blocks they are posted and the host messages
// in them, the packed state they
// keep with their frame, the name of their layout value, the popup menu's toggles and column
// checks, the walk of a selection through a buy and a sell grid, the pairing of two grids' report
// lines, the clipboard and export writers, and the registry from which the broadcast relay
// learns, on its own thread, which depth window is visible and what contract it shows.

#include "platform/win/Win.h"
#include "protocol/MessageHeader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CGGrid;
class CMDIChild;
class CMDIChildView;
class QAction;
class QMenu;
class QWidget;

namespace DepthKit {

// --- packed state: four ints, then three NUL-terminated texts packed one after the other ---
struct PackedState {
    int buyHeader = 0;
    int sellHeader = 0;
    int gridLines = 0;
    int highlight = 1;
    QString buyLayout;
    QString sellLayout;
    QString title;
};
QByteArray PackState(const PackedState& state);
// False (state untouched) for a record shorter than its four ints.
bool UnpackState(const QByteArray& record, PackedState* state);

// The name of a layout value: the prefix ("MBP", "SMBP", "MBO") followed by "-%d".
QString LayoutName(const char* prefix, int number);

// --- a pooled message block posted to a window ---
// Locks the block while it lives and gives it back to the pool when it goes, locked or not.
class PooledBlock {
public:
    explicit PooledBlock(win::LPARAM lParam);
    ~PooledBlock();
    PooledBlock(const PooledBlock&) = delete;
    PooledBlock& operator=(const PooledBlock&) = delete;
    // The block's bytes; null when it could not be locked.
    uint8_t* Data() const { return m_pData; }

private:
    intptr_t m_Block;
    uint8_t* m_pData = nullptr;
};

// --- a host message posted to a window (1225: length in the high word, market in the low byte) ---
struct HostMessage {
    MessageHeader header{};
    // The message's bytes, copied out of the block: the numbers are converted on the copy.
    std::vector<uint8_t> bytes;
    int market = 0;
};
// The message of the pooled block, which goes back to the pool before anything is shown. Nothing
// when the block cannot be locked, the window is not shown or the message is shorter than its
// header; an error reply is shown in a box on the owner and gives nothing.
std::optional<HostMessage> TakeHostMessage(win::WPARAM wParam, win::LPARAM lParam, bool shown,
                                           win::HWND owner);

// --- direction colours ---
// The colour pairs of a depth window's cells: normal, fell, rose, and the status that changed.
constexpr int kPairNormal = 0, kPairFall = 1, kPairRise = 2, kPairOpen = 3;
// The pair of a cell's new text against the one it shows (2 rose, 1 fell, 0 unchanged or no
// value shown before): the values compared are those the dealer reads, so that a value shown
// unchanged keeps the normal colours.
int ChangePair(const QString& oldText, const QString& newText);

// --- tooltips of single cells (summary grids), kept by the window so they follow the contract ---
// A cell's tip (row -1: the column's, for every row without its own); an empty text shows
// none. The grid gets its tips on the first one set.
void SetCellTip(CGGrid* grid, int column, const QString& text, int row = -1);

// --- placing grids ---
// Where a grid stands with its header shown and with it hidden.
struct GridBox {
    int top, topNoHeader, height, heightNoHeader;
};
// A grid at left, the width wide, by the box for whether its header shows.
void PlaceGrid(CGGrid* grid, int left, int width, const GridBox& box);
// The buy and the sell grid each in its half of a client area the width wide, the margin in
// from the half's edges.
void PlaceHalves(CGGrid* buy, CGGrid* sell, int width, int margin, const GridBox& box);

// --- Tab in a grid ---
// Tab and Shift+Tab in the grid of id gridId reach the grid's owner as the grid's key-down
// notice, which moves between the window's grids and fields, instead of moving the focus along
// the widgets' chain.
void KeepTabInGrid(CGGrid* grid, int gridId);

// --- popup menu ---
// The ids every depth window gives the commands they share; the headers' and the columns' ids
// are each window's own.
enum Command {
    kSystemConfiguration = 51,
    kToggleGridLines = 52,
    kExport = 53,
    kCopy = 54,
    kToggleCaption = 55,
    kPrintPreview = 56,
    kPrint = 57,
    kToggleHighlight = 58,
};
// What a depth window's menu starts with: "System Config&uration" where the window offers it,
// the highlight, a separator, the grid lines, the headers (their command headersId) and, unless
// the window's frame locks its caption, the caption.
struct MenuHead {
    bool configuration;
    bool highlight;
    bool gridLines;
    bool headers;
    int headersId;
};
void AddMenuHead(QMenu& menu, const CMDIChildView& view, const MenuHead& head);
// What it ends with: a separator, the print commands, a separator, "&Export" and "&Copy".
void AddReportCommands(QMenu& menu);
QAction* AddCommand(QMenu& menu, int id, const QString& text, bool enabled = true);
// The text that turns a state off while it is on, else the one that turns it on.
QAction* AddToggle(QMenu& menu, int id, bool on, const char* offText, const char* onText);
struct ColumnItem {
    int id;
    const char* text;
    const CGGrid* grid;
    int column;
};
// "Print P&review" and "&Print", each enabled while no print is running.
void AddPrintCommands(QMenu& menu, int previewId, int printId);
// Shows the menu at the mouse and hands the chosen item's id to the command.
void RunMenu(QMenu& menu, const std::function<void(unsigned)>& command);
// The "&Columns Visible" popup: each item checked while its column's width is not 0.
void AddColumnsMenu(QMenu& menu, const std::vector<ColumnItem>& items);
// A column's width becomes 0 when it is shown, else its default width.
void ToggleColumn(CGGrid* grid, int column, int defaultWidth);

// --- selection across a buy and a sell grid ---
// Rows from 0 up to the first whose cell in the column (the first by default) is 0 read as an
// integer.
int FilledRows(const CGGrid* grid, int column = 0);
// Arrow keys (virtual key codes) on one of the two grids: Left and Right cross from sell to buy
// and back at row 0; Up and Down walk buy rows, then sell rows, in a ring over filled rows. A
// grid's rows are filled by its column given.
void MoveSelection(CGGrid* buy, CGGrid* sell, CGGrid* from, int key, int buyColumn = 0,
                   int sellColumn = 0);
// Clears a grid's current row (the selection frame goes).
void ClearSelection(CGGrid* grid);
// Sets the frame's focus mode (none: nothing).
void SetFocusMode(CMDIChild* frame, int mode);
// A right click opens the window's menu: the window keeps the keys from now on and `keys` takes
// them before the menu runs, so that what a command opens (a print preview) gives them back there
// and no focus rule of the frame's activation sends them away meanwhile.
void TakeKeysForMenu(CMDIChild* frame, QWidget* keys);
// A button press or double click (the grid notice's code) on one of the two depth grids: the
// other grid's selection goes; a press on the buy grid or with the right button keeps the focus
// in the grid, a left press on the sell grid lets it go back to the market watch; the row
// pressed (if any) is selected. Whether it was the right button.
bool PressDepthGrid(CMDIChild* frame, int code, CGGrid* grid, CGGrid* other, bool onBuy, int row);
// Tab on a depth grid: its selection goes and the other grid takes the focus on its first row.
void TabToOtherGrid(CGGrid* grid, CGGrid* other);

// --- report lines ---
// Every cell of the grid as GetRangeText gives it, with or without the header line.
QStringList RangeLines(CGGrid* grid, bool heading, const QString& separator);
// Two grids' lines pair by pair while both have lines.
void ForEachPair(const QStringList& first, const QStringList& second,
                 const std::function<void(const QString&, const QString&)>& line);

// --- clipboard and export ---
// Each line followed by "\n" into a file created anew; false when it cannot be written.
bool WriteExport(const QString& path, const QStringList& lines);
// Where an export goes (empty: cancelled). A save-file dialog by default; tests install theirs.
using ExportChooser = std::function<QString(QWidget* parent, const QString& name,
                                            const QString& extension, const QString& filter)>;
extern ExportChooser g_fnChooseExportFile;
// Asks where the report goes, proposing the name given, and writes the lines that `lines` gives
// for the path's form (true: a text file, false: comma separated); a box on the window when the
// file cannot be written.
void ExportReport(QWidget* window, win::HWND hwnd, const char* name,
                  const std::function<QStringList(bool textForm)>& lines);

// --- what the broadcast relay reads of the depth windows, from any thread ---
struct DepthContract {
    bool visible = false;
    int32_t token = -1;
    int16_t bookType = -1;
    // The market-by-aggregate window's view while it takes broadcasts (1 to 3), else 0.
    int aggregateMode = 0;
};
void Publish(win::HWND hwnd, const DepthContract& contract);
void Forget(win::HWND hwnd);
// False for a window that never published.
bool Find(win::HWND hwnd, DepthContract* contract);

} // namespace DepthKit
