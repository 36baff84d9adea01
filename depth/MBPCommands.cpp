// The market-by-price window's user side: popup menu and commands, grid notifications, keys and
// mouse, orders from the selection, the report, and the window's layout and packed state.

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "depth/MBP.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QMenu>

#include <cstring>

namespace {

// Both pairs end at the same bottom edge, 70 + 97 = 167 and 85 + 82 = 167, so hiding the headers
// moves only the top down by 15. Change one pair only together with the other.
constexpr int kDepthTop = 70, kDepthHeight = 97;
constexpr int kMBPCommandsDepthTopNoHeader = 85, kDepthHeightNoHeader = 82;
constexpr int kEscape = 27;
// Above the market watch (15), below the inquiry window (30).
constexpr uint8_t kMBPCommandsStackLevel = 20;
constexpr uint8_t kMBPCommandsTitleLimit = 25;
// Instrument ids above this value are handled as derivatives, with expiry, strike and option type.
// An id of exactly 200 still takes the series branch.
constexpr int16_t kDerivativeId = 200;
constexpr const char* kCostOfCarry = "Cost of Carry";

QString MBPCommandsBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

void MBPCommandsOpenWithLauncher(const OrderPreset& preset) {
    GetOrderLauncher()->OpenOrderWindow(preset);
}

// The price text of a depth cell without its leading blanks.
QString PriceOf(const CGGrid* grid, int row, int column) {
    // Only leading blanks go; trailing ones stay. A cell holding nothing but blanks comes back
    // empty, which is what the callers test for before using the price.
    QString text = grid->GetItemText(row, column);
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

int32_t QuantityOf(const CGGrid* grid, int row, int column) {
    // Starts at 0 so that a cell for which GetItemLong stores nothing counts as no quantity.
    int32_t quantity = 0;
    grid->GetItemLong(row, column, quantity);
    return quantity;
}

// Null when no order window is visible; callers use the result both as that test and as the target
// for the Escape they pass on.
CMDIChildView* MBPCommandsVisibleOrderWindow() {
    return gHandlerShell.FindVisibleWindow(kWndOrder);
}

} // namespace

// OpenOrderFromSelection calls this without testing it, so a replacement must hold a callable: an
// empty std::function would throw.
std::function<void(const OrderPreset&)> CMBP::s_fnOpenOrder = MBPCommandsOpenWithLauncher;

// --- popup menu and commands ---

std::unique_ptr<QMenu> CMBP::BuildContextMenu() {
    using namespace DepthKit;
    auto menu = std::make_unique<QMenu>(this);
    AddMenuHead(*menu, true, kToggleHeaders);
    // The last number of each entry is the grid column. It must equal the command's distance from
    // the first command of its side, because DoCommand works the column out that way.
    AddColumnsMenu(*menu, {{kBuyOrdersColumn, "&No of Buy Order", Grid(kBuyGrid), 0},
                           {kBuyQuantityColumn, "&Buy Order Qty", Grid(kBuyGrid), 1},
                           {kBuyPriceColumn, "&Buy Order Price", Grid(kBuyGrid), 2},
                           {kSellPriceColumn, "&Sell Order Price", Grid(kSellGrid), 0},
                           {kSellQuantityColumn, "&Sell Order Qty", Grid(kSellGrid), 1},
                           {kSellOrdersColumn, "&No of Sell Orders", Grid(kSellGrid), 2}});
    AddReportCommands(*menu);
    return menu;
}

void CMBP::DoCommand(unsigned commandId) {
    const int id = int(commandId);
    if (id >= kBuyOrdersColumn && id <= kBuyPriceColumn) {
        // The command ids run in column order, so kBuyPriceColumn gives 61 - 59 = 2. Renumbering
        // the enum would toggle the wrong column.
        const int column = id - kBuyOrdersColumn;
        // The stored width is looked up unchecked, so m_BuyWidths needs an entry for each of the
        // three columns, as m_SellWidths does below.
        DepthKit::ToggleColumn(Grid(kBuyGrid), column, m_BuyWidths[size_t(column)]);
    } else if (id >= kSellPriceColumn && id <= kSellOrdersColumn) {
        const int column = id - kSellPriceColumn;
        DepthKit::ToggleColumn(Grid(kSellGrid), column, m_SellWidths[size_t(column)]);
    } else {
        // Ids outside 59 to 64 end up here. Grids A and C are not in the list handed over.
        DoSharedCommand(id, kToggleHeaders,
                        {Grid(kGridB), Grid(kGridD), Grid(kBuyGrid), Grid(kSellGrid),
                         Grid(kBuyTotals), Grid(kSellTotals)});
    }
}

void CMBP::LayoutGrids() {
    // Each depth grid in its half of the client area, taller by its header while it shows one.
    const int w = width();
    DepthKit::PlaceHalves(Grid(kBuyGrid), Grid(kSellGrid), w, int(10 * gApp.m_fXFactor),
                          {kDepthTop, kMBPCommandsDepthTopNoHeader, kDepthHeight, kDepthHeightNoHeader});
    // Only the horizontal position follows the width: a client width of 800 puts the separator at
    // 399, and its height on the window is kept.
    m_pSeparator->move(w / 2 - 1, m_pSeparator->y());
}

void CMBP::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    // Runs after the base class has handled the resize. The call is virtual, so a derived window
    // gets its own layout here.
    LayoutGrids();
}

// --- orders ---

void CMBP::OpenOrderFromSelection(int side, int click) {
    // The preset starts zeroed, takes the contract from m_Criteria, then price and quantity from
    // the selected depth row. It leaves the window only if all the checks below pass.
    OrderPreset p{};
    CopyFieldText(p.instrument, m_Criteria.instrumentName);
    CopyFieldText(p.symbol, m_Criteria.symbol);
    CopyFieldText(p.series, m_Criteria.series);
    CopyFieldText(p.expiry, m_Criteria.expiry);
    CopyFieldText(p.strike, m_Criteria.strike);
    CopyFieldText(p.optionType, m_Criteria.optionType);
    SetFieldText(p.bookType, FieldText(m_Criteria.marketType));
    p.side = int16_t(side);
    p.origin = click;
    p.operation = PresetOp::kOrderEntry;
    p.source = int16_t(m_nSourceSelection);
    const int id = InstrumentId();
    // An order trades against the opposite side of the book: a sell order takes its price from the
    // buy grid, a buy order from the sell grid.
    const bool fromBuy = side == PresetSide::kSell;
    CGGrid* grid = Grid(fromBuy ? kBuyGrid : kSellGrid);
    const int row = grid->GetCurRow();
    // Without a selected row there is no price to take, so no order window opens.
    if (row < 0) return;
    const DepthColumns& c = m_DepthColumns;
    const QString price = PriceOf(grid, row, fromBuy ? c.buyPrice : c.sellPrice);
    const int quantityColumn = fromBuy ? c.buyQuantity : c.sellQuantity;
    int64_t quantity = 0;
    // For a derivative the quantity is everything from the best level down to the selected one;
    // otherwise it is the selected level alone. With levels of 50, 75 and 100 and row 2 selected,
    // that is 225 against 100. The 64-bit sum keeps five 32-bit quantities from overflowing.
    if (id > kDerivativeId) {
        for (int r = 0; r <= row; ++r)
            quantity += QuantityOf(grid, r, quantityColumn);
    } else {
        quantity = QuantityOf(grid, row, quantityColumn);
    }
    const QString quantityText = QString::number(quantity);
    // A blank price or a zero quantity marks a level with nothing to trade against, so the request
    // is dropped silently.
    if (price.isEmpty() || quantityText == QLatin1String("0")) return;
    SetFieldText(p.price, price.toLatin1());
    SetFieldText(p.quantity, quantityText.toLatin1());
    s_fnOpenOrder(p);
}

int CMBP::GetOrderDefaults(OrderPreset* preset) {
    // The caller sets the preset's side beforehand, since it decides which grid is read. The
    // result is 1 when price and quantity were filled and 0 when there was nothing to offer.
    if (!preset) return 0;
    OrderPreset& p = *preset;
    SetFieldText(p.bookType, FieldText(m_Criteria.marketType));
    CopyFieldText(p.instrument, m_Criteria.instrumentName);
    CopyFieldText(p.symbol, m_Criteria.symbol);
    p.source = int16_t(m_nSourceDefaults);
    // Only the fields of the contract's own kind are written; those of the other kind keep
    // whatever the caller had in them.
    if (InstrumentId() > kDerivativeId) {
        CopyFieldText(p.expiry, m_Criteria.expiry);
        CopyFieldText(p.strike, m_Criteria.strike);
        CopyFieldText(p.optionType, m_Criteria.optionType);
    } else {
        CopyFieldText(p.series, m_Criteria.series);
    }
    const bool sell = p.side == PresetSide::kSell;
    const CGGrid* grid = Grid(sell ? kBuyGrid : kSellGrid);
    const DepthColumns& c = m_DepthColumns;
    // Row 0, the best level, is used whatever row is selected, and quantities are not added up as
    // they are in OpenOrderFromSelection.
    const QString price = PriceOf(grid, 0, sell ? c.buyPrice : c.sellPrice);
    const int32_t quantity = QuantityOf(grid, 0, sell ? c.buyQuantity : c.sellQuantity);
    // Either a price or a quantity is enough to go on. On this return the contract fields and the
    // source have already been written to the preset.
    if (price.isEmpty() && quantity == 0) return 0;
    SetFieldText(p.price, price.toLatin1());
    SetFieldText(p.quantity, QByteArray::number(quantity));
    return 1;
}

// --- grid notifications, keys and mouse ---

win::LRESULT CMBP::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    CGGrid* grid = Grid(id);
    // The shared handling goes first, and a value from it ends the notification with that result.
    // The code below sees only what it left open.
    if (const std::optional<win::LRESULT> done =
            GridNoticeHead(*nm, grid, m_BuyWidths, m_SellWidths))
        return *done;
    CMDIChild* frame = GetFrame();
    const auto focusMode = [frame](int mode) { DepthKit::SetFocusMode(frame, mode); };
    // The extra field is read as a key code for KeyDown alone; for other notifications the key
    // stays 0.
    const int key = code == GridNotify::KeyDown ? int(nm->extra) : 0;
    CGGrid* buy = Grid(kBuyGrid);
    CGGrid* sell = Grid(kSellGrid);
    const bool onBuy = id == kBuyGrid;
    CGGrid* other = onBuy ? sell : buy;
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
    case GridNotify::LDblClk:
    case GridNotify::RDblClk: {
        // True means the press is fully dealt with; an order is opened only when it returns false.
        if (DepthKit::PressDepthGrid(frame, code, grid, other, onBuy, nm->row)) break;
        // The side is the opposite of the grid pressed, matching the grid that
        // OpenOrderFromSelection reads back from it.
        const int side = onBuy ? PresetSide::kSell : PresetSide::kBuy;
        if (code == GridNotify::LDblClk) {
            if (onBuy) focusMode(kFocusMarketWatch);
            OpenOrderFromSelection(side, -1);
        } else {
            OpenOrderFromSelection(side, 1);
        }
        break;
    }
    case GridNotify::KeyDown:
        if (key == win::VK_TAB) {
            DepthKit::TabToOtherGrid(grid, other);
        } else if (key == win::VK_RETURN) {
            OpenOrderFromSelection(onBuy ? PresetSide::kSell : PresetSide::kBuy, -1);
        } else if (key == win::VK_ESCAPE) {
            // A visible order window gets the Escape first: the key is passed on, the depth
            // selection stays, and the result is 0 instead of the usual 1.
            if (CMDIChildView* order = MBPCommandsVisibleOrderWindow()) {
                focusMode(kFocusMarketWatch);
                win::SendMessage(order->GetSafeHwnd(), Msg::DepthKey, kEscape, 0);
                return 0;
            }
            DepthKit::ClearSelection(grid);
            // With the selection gone the view itself takes the focus, so the next key goes to the
            // view rather than to the grid.
            setFocus();
        } else if (key == win::VK_LEFT || key == win::VK_RIGHT || key == win::VK_UP ||
                   key == win::VK_DOWN) {
            MoveSelection(grid, key);
        }
        break;
    default:
        break;
    }
    return 1;
}

void CMBP::MoveSelection(CGGrid* grid, int key) {
    DepthKit::MoveSelection(Grid(kBuyGrid), Grid(kSellGrid), grid, key);
}

void CMBP::OnKeyDown(int key) {
    if (key == win::VK_ESCAPE) return; // the view's own Escape closed it
    // Keys here serve an order window that is open. Without one, any key but Escape just hands the
    // focus back to the market watch.
    if (!MBPCommandsVisibleOrderWindow()) {
        gHandlerShell.FocusMarketWatch();
        return;
    }
    CGGrid* buy = Grid(kBuyGrid);
    CGGrid* sell = Grid(kSellGrid);
    // A selection in the buy grid wins. Otherwise the sell grid is taken even if it has no
    // selection, so row may be -1 below.
    CGGrid* grid = buy->GetCurRow() >= 0 ? buy : sell;
    const int row = grid->GetCurRow();
    if (key == win::VK_RETURN) {
        // With nothing selected this asks for a buy order, and OpenOrderFromSelection then returns
        // because the sell grid has no current row.
        OpenOrderFromSelection(grid == buy && row >= 0 ? PresetSide::kSell : PresetSide::kBuy, -1);
    } else if (key == win::VK_UP) {
        if (row < 0) return;
        grid->setFocus();
        if (row > 0) grid->SelectRow(row - 1);
    } else if (key == win::VK_DOWN) {
        grid->setFocus();
        // Stops at the last filled level: with three filled rows and row 2 current, 3 < 3 fails
        // and the selection stays. From row -1 it selects row 0, if that is filled.
        if (row + 1 < DepthKit::FilledRows(grid)) grid->SelectRow(row + 1);
    }
}

// --- the report ---

QStringList CMBP::ContractLines() {
    using DepthKit::RangeLines;
    QStringList lines;
    const QString two = QStringLiteral("  ");
    DepthKit::ForEachPair(
        RangeLines(Grid(kGridA), true, two), RangeLines(Grid(kGridB), true, two),
        [&](const QString& a, const QString& b) { lines << MBPCommandsBlanks(23) + a + b; });
    return lines;
}

QStringList CMBP::SummaryLines() {
    using DepthKit::RangeLines;
    // The printed, copied and exported reports all take these lines, so a change of spacing here
    // shows in all three.
    QStringList lines = ContractLines();
    const QString two = QStringLiteral("  "), join = QStringLiteral("\t      ");
    DepthKit::ForEachPair(
        RangeLines(Grid(kGridC), true, two), RangeLines(Grid(kGridD), true, two),
        [&](const QString& c, const QString& d) { lines << MBPCommandsBlanks(14) + c + join + d; });
    return lines;
}

QStringList CMBP::TotalsLines(const QString& buySeparator, const QString& sellSeparator,
                              const QString& prefix, const QString& join, int blanksBefore) {
    QStringList lines;
    DepthKit::ForEachPair(DepthKit::RangeLines(Grid(kBuyTotals), false, buySeparator),
                          DepthKit::RangeLines(Grid(kSellTotals), false, sellSeparator),
                          [&](const QString& buy, const QString& sell) {
                              // The empty lines come before every pair of totals rows, not just
                              // once before the block.
                              for (int i = 0; i < blanksBefore; ++i)
                                  lines << QString();
                              lines << prefix + buy + join + sell;
                          });
    return lines;
}

QStringList CMBP::PrintReportLines() {
    // The heading and the closing text take the first two entries and the report body starts at
    // the third, unlike the clipboard and export forms, where the closing text is the last line.
    QStringList lines{QString::fromLatin1(kReportTitle), QString::fromLatin1(kReportEnd)};
    lines << SummaryLines();
    const QString two = QStringLiteral("  ");
    lines << DepthLines(two, QStringLiteral("\t|   "), MBPCommandsBlanks(9)) << QString();
    // The first buy totals cell shows whether there is a carrying cost. If it is blank, 13 blanks,
    // the length of the caption, take its place so that the other headings keep their positions.
    const bool carry = !Grid(kBuyTotals)->GetItemText(0, 0).trimmed().isEmpty();
    const QString cost = carry ? QString::fromLatin1(kCostOfCarry) : MBPCommandsBlanks(13);
    lines << MBPCommandsBlanks(12) + cost + MBPCommandsBlanks(5) + QStringLiteral("Total Buy") +
                 QStringLiteral("                 |       ") + QStringLiteral(" ") +
                 QStringLiteral("Total Sell") + two + cost;
    lines << TotalsLines(QStringLiteral("   "), two, MBPCommandsBlanks(17),
                         QStringLiteral("\t\t        |     "), 1);
    return lines;
}

QStringList CMBP::ClipboardLines() {
    const QString tab = QStringLiteral("\t");
    QStringList lines{MBPCommandsBlanks(47) + QString::fromLatin1(kReportTitle)};
    lines << SummaryLines();
    // Depth and totals cells are separated by tabs, so pasting into a spreadsheet splits them into
    // columns; the summary lines keep their own spacing.
    lines << DepthLines(tab, QStringLiteral(" ") + tab);
    lines << TotalsLines(tab, tab, MBPCommandsBlanks(9), tab, 2);
    lines << QString() << MBPCommandsBlanks(47) + QString::fromLatin1(kReportEnd);
    return lines;
}

QStringList CMBP::ExportLines(bool textForm) {
    // The text form pads with blanks, the other form uses commas. The choice reaches only the
    // depth and totals lines, as SummaryLines takes no separator.
    const QString separator = textForm ? MBPCommandsBlanks(7) : QStringLiteral("      ,");
    const QString join = textForm ? QStringLiteral("      |      ") : QStringLiteral("      ,");
    QStringList lines{MBPCommandsBlanks(47) + QString::fromLatin1(kReportTitle)};
    lines << SummaryLines();
    lines << DepthLines(separator, QStringLiteral(" ") + join);
    lines << TotalsLines(separator, separator, MBPCommandsBlanks(9), join, 2);
    lines << QString() << MBPCommandsBlanks(47) + QString::fromLatin1(kReportEnd);
    return lines;
}

// --- layout and state ---

void CMBP::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const int screen = gApp.ScreenSize().width();
    // A negative index, for a window that is not found, becomes 0 and so gets the left half.
    const int index = std::max(0, gApp.m_WindowKinds.FindWindowIndex(kWndMBP, this));
    const int top = int(gApp.m_fYFactor * 159);
    // Index 1 takes the right half of the screen, any other the left. On a width of 1280 with a
    // vertical factor of 1 the left window spans 0 to 640 and 159 to 367; the height of 208 is not
    // scaled.
    p.rect = index == 1 ? FrameRect{screen / 2, top, screen, top + 208}
                        : FrameRect{0, top, screen / 2, top + 208};
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = kSizeNone;
    p.stackLevel = kMBPCommandsStackLevel;
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = kMBPCommandsTitleLimit;
    p.selectedTab = 0;
    SetCaption(QString::fromLatin1(kTitle));
    m_strTitle = QString::fromLatin1(kTitle);
    const bool headers = gApp.m_fXFactor < 1;
    PlaceDepthGrids(headers);
    m_bGridLines = 0;
    m_bHighlight = 1;
    // Column and width pairs; the factor's name is part of the text and is not evaluated here. The
    // sell layout mirrors this one, so the two price columns meet in the middle.
    m_strBuyLayout =
        QStringLiteral("0:30* gApp.m_fXFactor,1:60* gApp.m_fXFactor,2:80* gApp.m_fXFactor");
    m_strSellLayout =
        QStringLiteral("0:80* gApp.m_fXFactor,1:60* gApp.m_fXFactor,2:30* gApp.m_fXFactor");
}

int CMBP::GetWindowId() {
    // The id follows the number of open windows of this kind, so a count of 2 gives 5002.
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndMBP);
}

void CMBP::CloseView() {
    // While an order window is visible the close request goes to it as an Escape, and this window
    // stays open with its contract.
    if (CMDIChildView* order = MBPCommandsVisibleOrderWindow()) {
        if (CMDIChild* frame = GetFrame()) frame->SetFocusMode(kFocusMarketWatch);
        win::SendMessage(order->GetSafeHwnd(), Msg::DepthKey, kEscape, 0);
        if (CMDIChild* frame = order->GetFrame()) frame->setFocus();
        return;
    }
    CMDIChild* frame = GetFrame();
    if (frame && frame->Placement().displayMode == kDisplayStays) return;
    // Both filters go back to -1, their starting value, before the record and the display are
    // cleared and published. The base class close comes last, after all work on the window's own
    // state.
    m_nTokenFilter = -1;
    m_nBookTypeFilter = -1;
    ResetView();
    ClearDisplay();
    Publish();
    CMDIChildView::CloseView();
}
