#pragma once

// Types and constants of the grid window (CGGrid): the creation record and its option word,
// the notification codes and block, and one cell of the model.

#include "platform/win/Color.h"
#include "platform/win/WinMessages.h"

#include <QRect>
#include <QString>
#include <cstdint>

class QFont;
class QWidget;

// Bits of the option word of GridCreateParams.
namespace GridOpt {
inline constexpr uint32_t AutoRedraw = 0x1; // every invalidated change is painted at once
inline constexpr uint32_t HeaderVisible = 0x2;
inline constexpr uint32_t HeaderEnabled = 0x4;    // header clicks and divider tracking
inline constexpr uint32_t HeaderDragDrop = 0x8;   // columns reorder by dragging header items
inline constexpr uint32_t Kept10 = 0x10;          // kept, no effect
inline constexpr uint32_t SelectionFrame = 0x20;  // the current row or column is framed
inline constexpr uint32_t SelectionColors = 0x40; // the framed band takes the selected colours
inline constexpr uint32_t HorzGridLines = 0x80;
inline constexpr uint32_t VertGridLines = 0x100;
inline constexpr uint32_t WrapNavigation = 0x200;   // arrow keys wrap at the ends
inline constexpr uint32_t CellsOnly = 0x400;        // clicks outside every cell select nothing
inline constexpr uint32_t RangeSelection = 0x800;   // left-button drags and Ctrl+A mark cells
inline constexpr uint32_t FirstNotify = 0x1000;     // 0x1000 .. 0x8000000: notifications 1 to 16
inline constexpr uint32_t SpareOption = 0x10000000; // kept, readable through its getter
inline constexpr uint32_t SelChangeNotify = 0x20000000;
inline constexpr uint32_t Scrolling =
    0x40000000;                                 // scroll bars, wheel, paging keys, scroll into view
inline constexpr uint32_t RowDrag = 0x80000000; // rows move by dragging with the left button
} // namespace GridOpt

// Notification codes, sent with WM_NOTIFY in an NMGRID block.
namespace GridNotify {
inline constexpr int LButtonDown = 1;
inline constexpr int LButtonUp = 2;
inline constexpr int RButtonDown = 3;
inline constexpr int RButtonUp = 4;
inline constexpr int LDblClk = 5;
inline constexpr int RDblClk = 6;
inline constexpr int KeyDown = 7;
inline constexpr int KeyUp = 8;
inline constexpr int MouseMove = 9;
inline constexpr int MouseHover = 10;
inline constexpr int HeaderChange = 11;
inline constexpr int DividerDblClk = 12;
inline constexpr int HeaderClick = 13;
inline constexpr int HeaderDblClk = 14;
inline constexpr int HeaderDrag = 15;
inline constexpr int HeaderRClick = 16;
inline constexpr int EditNotify = 17;
inline constexpr int SelChange = 18;
inline constexpr int BeginEdit = 19;
inline constexpr int EndEdit = 20;
inline constexpr int Scroll = 21;
inline constexpr int HeaderTip = 22;
inline constexpr int ColumnToggle = 23;
inline constexpr int HeaderTrack = 24;
inline constexpr int Painted = 25;
inline constexpr int Count = 25;

// The info field of SelChange.
inline constexpr int RowSelected = 1;
inline constexpr int ColumnSelected = 2;
inline constexpr int RowCleared = -2;
inline constexpr int ColumnCleared = -3;
// The info field of Scroll.
inline constexpr int ScrollVertical = 1;
inline constexpr int ScrollHorizontal = 2;
} // namespace GridNotify

// The notification block, one per grid, refilled for every notification.
struct NMGRID {
    win::NMHDR hdr;        // the grid, its control id and the notification code
    int32_t row = -1;      // row index concerned (-1 for header events)
    int32_t column = -1;   // column index concerned
    int32_t info = 0;      // key flags, mouse flags, kind of event or sub-code, by code
    win::LPARAM extra = 0; // virtual key, previous row or column, pointer to a text, by code
};

// The creation record of a grid.
struct GridCreateParams {
    QRect rect;                // in the parent's client coordinates
    QWidget* parent = nullptr; // also the receiver of notifications while the grid has no owner
    uint32_t id = 0;           // control id, the idFrom of every notification
    uint32_t style = 0;        // window style bits (WS_VISIBLE, WS_TABSTOP, WS_BORDER)
    uint32_t rows = 0;
    uint32_t columns = 0;
    const QFont* font = nullptr; // cells and header; none: the parent's font
    win::COLORREF textColor = 0;
    win::COLORREF backColor = 0;
    win::COLORREF pair0Text = 0;
    win::COLORREF pair0Back = 0;
    QString defaultText;  // the text every new cell starts with
    uint32_t options = 0; // GridOpt bits
};

// Bits of a cell's attribute byte.
namespace GridAttr {
inline constexpr uint8_t Right = 0x01;
inline constexpr uint8_t Centre = 0x02; // wins over Right
inline constexpr uint8_t RangeSelected = 0x80;
} // namespace GridAttr

// Text alignment codes of the alignment operations.
namespace GridAlign {
inline constexpr int Left = 0;
inline constexpr int Right = 2;
inline constexpr int Centre = 6;
} // namespace GridAlign

// Bits of the sort flags.
namespace GridSort {
inline constexpr uint32_t Ascending = 0x1;
inline constexpr uint32_t Descending = 0x2; // wins over Ascending
inline constexpr uint32_t CurrentBlock = 0x8;
inline constexpr uint32_t AllBlocks = 0x10;
inline constexpr uint32_t Fast = 0x80000000; // quicksort instead of the exchange sort
} // namespace GridSort

// Commands of the header's column menu and the copy command.
namespace GridCmd {
inline constexpr int FirstColumn = 50; // 50 + position: show or hide the column there
inline constexpr int MenuColumns = 20; // positions with an entry of their own
inline constexpr int SizeToFit = 70;
inline constexpr int Customize = 71;
inline constexpr int Freeze = 72;
inline constexpr int Copy = 57634;
} // namespace GridCmd

// The info field of HeaderTip; its extra field is the address of a QString that the owner may
// fill with the tip.
namespace GridTip {
inline constexpr int Header = 1;
inline constexpr int Cell = 2;
inline constexpr int MaxLength = 79; // characters a tip keeps
} // namespace GridTip

// The edit field a column gets for in-place row editing.
struct GridColumnEditSpec {
    QString items;    // the field's value list, items separated by line feeds
    int32_t kind = 0; // CGEdit input kind
    int32_t listMode = 0;
    int32_t subKind = -1; // for kind 6 (value list) only
};

// The scope argument of the fill operations.
namespace GridScope {
inline constexpr int Row = 1;
inline constexpr int Column = 2;
inline constexpr int All = 3;
} // namespace GridScope

// One cell of the model.
struct GridCell {
    QString text;
    uint8_t attributes = 0; // GridAttr bits
    uint8_t colours = 0;    // high nibble: pair of the text colour while marked; low: of the back
    uint8_t mark = 0;       // remaining highlight ticks, 0 = not marked
    uint8_t kept = 0;       // GridKept bits: which numbers below an owner keeps beside the text
    int64_t keptWhole = 0;  // numbers an owner worked out of the text (or wrote as it), kept
    double keptReal = 0;    // until the cell holds another text
};

namespace GridKept {
inline constexpr uint8_t Whole = 1;
inline constexpr uint8_t Real = 2;
} // namespace GridKept

namespace GridDefaults {
inline constexpr char ClassName[] = "Grid Control";
inline constexpr int HeaderId = 1001;
inline constexpr int HeaderHeight = 15;
inline constexpr int RowHeight = 16;
inline constexpr int ColumnWidth = 70;
inline constexpr int Margin = 2;
inline constexpr int ColorPairs = 4;
inline constexpr int QueueLimit = 200;
inline constexpr int WheelStep = 3;
inline constexpr int WheelDelta = 120; // one notch of the wheel
inline constexpr int ReselectTimer = 1;
inline constexpr int ReselectMs = 100;
inline constexpr int HoverMs = 400; // the system's default hover time
inline constexpr win::COLORREF GridLineColor = win::RGB(250, 250, 250);
inline constexpr win::COLORREF FrameColor = win::RGB(250, 0, 0);
inline constexpr win::COLORREF SelectedTextColor = win::RGB(250, 250, 250);
inline constexpr win::COLORREF FrozenLineColor = win::RGB(10, 221, 4);
} // namespace GridDefaults
