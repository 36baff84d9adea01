// The asset market-by-price window's user side: popup menu and commands, grid notifications,
// keys, the report, and the window's layout.

#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "depth/CCILMBP.h"
#include "depth/DepthKit.h"
#include "platform/win/VirtualKeys.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QMenu>

namespace {

constexpr uint8_t kCCILStackLevel = 20;
constexpr uint8_t kCCILTitleLimit = 25;
// The sell grid's rows are filled by their orders column, as the buy grid's are.
constexpr int kCCILBuyFilledColumn = 0, kCCILSellFilledColumn = 3;

QString CCILBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

} // namespace

// --- popup menu and commands ---

std::unique_ptr<QMenu> CCCILMBP::BuildContextMenu() {
    // The menu has two owners at once, this window as Qt parent and the returned pointer. That
    // works because a QObject deleted first takes itself out of its parent's child list, so the
    // window does not delete it again.
    auto menu = std::make_unique<QMenu>(this);
    AddMenuHead(*menu, true, kToggleHeaders);
    // Every entry binds a command id to a grid and a column there. The sell grid mirrors the buy
    // grid: yield is column 0 and orders column 3, against orders 0 and yield 3 on the buy side.
    // DoCommand must map the ids to the same columns.
    DepthKit::AddColumnsMenu(*menu, {{kBuyOrdersColumn, "&No of Buy Order", m_pBuyGrid, 0},
                                     {kBuyQuantityColumn, "&Buy Order Qty", m_pBuyGrid, 1},
                                     {kBuyPriceColumn, "&Buy Order Price", m_pBuyGrid, 2},
                                     {kBuyYieldColumn, "&Buy Yield Rate", m_pBuyGrid, 3},
                                     {kSellYieldColumn, "&Sell Yield Rate", m_pSellGrid, 0},
                                     {kSellPriceColumn, "&Sell Order Price", m_pSellGrid, 1},
                                     {kSellQuantityColumn, "&Sell Order Qty", m_pSellGrid, 2},
                                     {kSellOrdersColumn, "&No of Sell Orders", m_pSellGrid, 3}});
    DepthKit::AddReportCommands(*menu);
    return menu;
}

void CCCILMBP::DoCommand(unsigned commandId) {
    const int id = int(commandId);
    const auto buyColumn = [this](int column) {
        DepthKit::ToggleColumn(m_pBuyGrid, column, m_BuyWidths[size_t(column)]);
    };
    const auto sellColumn = [this](int column) {
        DepthKit::ToggleColumn(m_pSellGrid, column, m_SellWidths[size_t(column)]);
    };
    // The column comes from the distance between ids, so the ids must run on in the order orders,
    // quantity, price for buying and price, quantity, orders for selling. The id after
    // kSellPriceColumn, for instance, gives 1 + 1 = column 2, the quantity. The yield ids are
    // matched on their own.
    if (id >= kBuyOrdersColumn && id <= kBuyPriceColumn)
        buyColumn(id - kBuyOrdersColumn);
    else if (id == kBuyYieldColumn)
        buyColumn(3);
    else if (id >= kSellPriceColumn && id <= kSellOrdersColumn)
        sellColumn(id - kSellPriceColumn + 1);
    else if (id == kSellYieldColumn)
        sellColumn(0);
    else
        DoSharedCommand(id, kToggleHeaders, {m_pBuyGrid, m_pSellGrid});
}

// --- grid notifications and keys ---

win::LRESULT CCCILMBP::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    // Grid is asked just for the three known control ids. Another sender leaves the pointer null,
    // and GridNoticeHead is handed that null before the code below uses it.
    CGGrid* grid = id == kBuyGrid || id == kSellGrid || id == kHeaderGrid ? Grid(id) : nullptr;
    if (const std::optional<win::LRESULT> done =
            GridNoticeHead(*nm, grid, m_BuyWidths, m_SellWidths))
        return *done;
    CMDIChild* frame = GetFrame();
    const bool onBuy = grid == m_pBuyGrid;
    CGGrid* other = onBuy ? m_pSellGrid : m_pBuyGrid;
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
    case GridNotify::LDblClk:
    case GridNotify::RDblClk:
        DepthKit::PressDepthGrid(frame, code, grid, other, onBuy, nm->row);
        break;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        if (key == win::VK_TAB) {
            DepthKit::TabToOtherGrid(grid, other);
        } else if (key == win::VK_ESCAPE) {
            DepthKit::ClearSelection(grid);
            setFocus();
        } else if (key == win::VK_LEFT || key == win::VK_RIGHT || key == win::VK_UP ||
                   key == win::VK_DOWN) {
            MoveSelection(grid, key);
            // Arrow keys leave with 0, while Tab, Escape and the clicks fall through to the 1 at
            // the end.
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

void CCCILMBP::MoveSelection(CGGrid* grid, int key) {
    DepthKit::MoveSelection(m_pBuyGrid, m_pSellGrid, grid, key, kCCILBuyFilledColumn,
                            kCCILSellFilledColumn);
}

void CCCILMBP::OnKeyDown(int key) {
    if (key != win::VK_UP && key != win::VK_DOWN) return; // Escape closed the view already
    // The buy grid wins when it has a current row. When neither grid has one, the sell grid is
    // taken with a negative row, and both the Up and the Down test below then refuse to move.
    CGGrid* grid = m_pBuyGrid->GetCurRow() >= 0 ? m_pBuyGrid : m_pSellGrid;
    const int row = grid->GetCurRow();
    grid->setFocus();
    if (key == win::VK_UP) {
        if (row > 0) grid->SelectRow(row - 1);
        return;
    }
    const int filled = DepthKit::FilledRows(grid, grid == m_pBuyGrid ? kCCILBuyFilledColumn
                                                                      : kCCILSellFilledColumn);
    // Down stops at the last filled row, not at the grid's last row. With 5 filled rows, row 3
    // moves to 4, and row 4 stays because 4 + 1 is not below 5.
    if (row >= 0 && row + 1 < filled) grid->SelectRow(row + 1);
}

// --- the report ---

QStringList CCCILMBP::HeaderLines(const QString& prefix) {
    QStringList lines;
    for (const QString& line : DepthKit::RangeLines(Grid(kHeaderGrid), true, QStringLiteral("  ")))
        lines << prefix + line;
    return lines;
}

QStringList CCCILMBP::PrintReportLines() {
    const QString two = QStringLiteral("  ");
    // Title and end line both come first here, whereas the clipboard and export forms put the end
    // line last, after a blank one.
    QStringList lines{QString::fromLatin1(kReportTitle), QString::fromLatin1(kReportEnd)};
    lines << HeaderLines(two);
    lines << DepthLines(two, QStringLiteral("  |  "), two) << QString();
    return lines;
}

QStringList CCCILMBP::ClipboardLines() {
    QStringList lines{CCILBlanks(42) + QString::fromLatin1(kReportTitle)};
    lines << HeaderLines(CCILBlanks(23));
    lines << DepthLines(QStringLiteral("\t"), QStringLiteral("  |  \t"));
    lines << QString() << CCILBlanks(43) + QString::fromLatin1(kReportEnd);
    return lines;
}

QStringList CCCILMBP::ExportLines(bool textForm) {
    // The two forms differ in separator and join alone; the title, header and end line keep the
    // same indents as in ClipboardLines.
    const QString separator = textForm ? CCILBlanks(4) : CCILBlanks(5);
    const QString join = textForm ? QStringLiteral("  |  ") : QStringLiteral("      ,");
    QStringList lines{CCILBlanks(42) + QString::fromLatin1(kReportTitle)};
    lines << HeaderLines(CCILBlanks(23));
    lines << DepthLines(separator, QStringLiteral(" ") + join);
    lines << QString() << CCILBlanks(43) + QString::fromLatin1(kReportEnd);
    return lines;
}

// --- layout and state ---

void CCCILMBP::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const int screen = gApp.ScreenSize().width();
    const int top = int(gApp.m_fYFactor * 159);
    // The top offset scales with m_fYFactor, but the 155 added for the height does not. On a
    // screen 1920 wide with a factor of 1 the edges are 0, 159, 960 + 200 = 1160 and 159 + 155 =
    // 314.
    p.rect = FrameRect{0, top, screen / 2 + 200, top + 155};
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = kSizeNone;
    p.stackLevel = kCCILStackLevel;
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = kCCILTitleLimit;
    p.selectedTab = 0;
    SetCaption(QString::fromLatin1(kTitle));
    m_strTitle = QString::fromLatin1(kTitle);
    PlaceDepthGrids(true);
    m_bGridLines = 0;
    m_bHighlight = 1;
    // The default layouts are the grids' own default widths, so that a restored default state
    // gives every column of both grids its width.
    m_pBuyGrid->GetColumnLayout(m_strBuyLayout);
    m_pSellGrid->GetColumnLayout(m_strSellLayout);
}

int CCCILMBP::GetWindowId() {
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndCCILMBP);
}

void CCCILMBP::CloseView() {
    CMDIChild* frame = GetFrame();
    // A frame whose display mode is kDisplayStays keeps its asset and its cells, as nothing below
    // runs. A view without a frame is still cleared and closed.
    if (frame && frame->Placement().displayMode == kDisplayStays) return;
    // The token and the cells are reset before Publish, so it runs on the emptied state; the base
    // class close comes last.
    m_nAssetToken = -1;
    for (CGGrid* g : {Grid(kHeaderGrid), m_pBuyGrid, m_pSellGrid})
        for (int row = 0; row < int(g->GetRowCount()); ++row)
            for (int column = 0; column < int(g->GetColumnCount()); ++column)
                g->SetItemText(row, column, QStringLiteral(" "), 0);
    Publish();
    CMDIChildView::CloseView();
}

int CCCILMBP::SaveLayout(int n) {
    return CMDIChildView::SaveLayout(n);
}
