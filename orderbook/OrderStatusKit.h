#pragma once

// What the two order status windows share: paging their trades three at a time, the weighted
// average trade price, their plain popup menu and its report commands, the time limit of a
// request to the host, and their colours; and the default frame across the screen, which the
// trade window takes too.

#include "orders/OrderRecordView.h"
#include "platform/win/Win.h"
#include "printing/ListReport.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CGGrid;
class CMDIChild;
class CMDIChildView;
class QWidget;

namespace OrderStatusKit {

inline constexpr int kTradeRows = 3;

// Which trades a paging key shows: `count` trades from index `first` into rows 0 on, after the
// grid is cleared; or a status text; or nothing at all.
struct TradePage {
    bool show = false;
    int first = 0;
    int count = 0;
    QString status;
};

// The trades grid's place in the trade list: the index of the last trade shown (-1 before the
// first).
class CTradePager {
public:
    // A new list: nothing shown yet.
    void Reset(int count);
    // The first page, whatever was shown (the page an order opens on).
    TradePage Start();
    TradePage Home();
    TradePage PageDown();
    TradePage PageUp();
    TradePage End();
    // The page a paging key asks for (Home, End, Page Up, Page Down); none for another key.
    std::optional<TradePage> ForKey(int virtualKey);
    static bool IsPagingKey(int virtualKey);
    int Index() const { return m_nIndex; }
    int Count() const { return m_nCount; }

private:
    TradePage Show(int first, int count);

    int m_nIndex = -1;
    int m_nCount = 0;
};

// The quantity-weighted average of the trade prices in price units (1e-7 scaled away); none when
// there is no trade or the priced quantity sums to 0.
std::optional<double> WeightedAverage(const OrderFillList& fills);

// The window's colours: its background and text, the status line's background and text.
struct Colours {
    QColor back, text, statusBack, statusText;
};
Colours KindColours(int kind);
// The window's text and background colours on its grids, as their normal colours and colour
// pair 0, repainted.
void ApplyGridColours(std::span<CGGrid* const> grids, const Colours& colours);

// --- the frame ---

// A window's default frame: across the whole screen from `top` (in screen pixels), `height`
// high, sized by the user only to the fixed tracking size, shown normal at its stacking level
// under `title`. Nothing without a frame.
struct FramePlan {
    int top = 0;
    int height = 0;
    int trackWidth = 0;
    int trackHeight = 0;
    std::uint8_t stackLevel = 0;
    QString title;
};
void PlaceAcrossScreen(CMDIChild* frame, const FramePlan& plan);

// --- message blocks ---

// Whether a notification block (its sender's handle first, in lParam) comes from one of the
// grids; false for none.
bool FromGrid(std::span<CGGrid* const> grids, win::LPARAM lParam);

// Copies out the record a pooled message block carries (its length in the high word of wParam,
// the block in lParam) and frees the block; false, out untouched, when it is shorter.
bool TakeBlock(win::WPARAM wParam, win::LPARAM lParam, void* out, std::size_t size);
template <class T> bool TakeBlock(win::WPARAM wParam, win::LPARAM lParam, T& out) {
    return TakeBlock(wParam, lParam, &out, sizeof out);
}

// --- the order number ---

// The remembered order number after an open with a preset's: the preset's when none is
// remembered, else only one with nine digits or more before its point.
double TakePresetNumber(double remembered, double preset);
// The order number field's text of a remembered number; empty for none.
QString NumberText(double remembered);

// --- the popup menu ---

// Command ids are the window's base plus these.
enum Command : int {
    kConfiguration = 0,
    kCaption = 1,
    kPrint = 2,
    kExport = 3,
    kCopy = 4,
    kHeader = 5,
    kPreview = 6,
};

struct PopupItem {
    int id = 0; // 0: a separator
    QString text;
    bool enabled = true;
};

struct PopupSpec {
    int base = 0;
    QString configurationText;      // "System Configuration" or the window's own
    bool full = true;               // else only the configuration and caption items
    bool captionShown = true;       // the frame shows its caption
    const CGGrid* header = nullptr; // the grid whose header the menu toggles; none: no item
};

// The items in their order. Print and Preview are greyed while the print view is busy: the
// print view would print the lines it already holds.
std::vector<PopupItem> PopupItems(const PopupSpec& spec);
// Shows the items at the cursor and answers the chosen id, 0 when none; tests install theirs.
using PopupTracker = std::function<int(QWidget* owner, const std::vector<PopupItem>& items)>;
extern PopupTracker g_fnTrackPopup;
int TrackPopup(QWidget* owner, const std::vector<PopupItem>& items);

// A window's report: its title and end lines around its grid blocks, in the export (and copy)
// form and in the print form.
struct Report {
    QString exportTitle; // the title line, blanks before it
    QStringList closing;
    std::function<std::vector<ListReport::Block>()> exportBlocks;
    QString printTitle, printFooter;
    std::function<std::vector<ListReport::Block>()> printBlocks;
    QString defaultName;
    int continuationBlanks = 0;
};

QStringList ExportLines(const Report& report, const ListReport::Separators& separators);
QStringList PrintBody(const Report& report);

// Runs the report command of an offset (Preview, Print, Export, Copy) for a window; answers the
// status line's text of a failure (an export file that could not be written), else empty.
// false in `handled` for any other command.
QString RunReportCommand(QWidget* owner, int offset, const Report& report, bool* handled);

// The standard commands of both windows' popups: configuration, caption, header; true when the
// offset was one of them.
bool RunWindowCommand(CMDIChildView* view, int offset, CGGrid* header);

} // namespace OrderStatusKit
