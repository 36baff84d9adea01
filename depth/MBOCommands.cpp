// The market-by-order window's user side: popup menu and commands, grid notifications, keys and
// mouse, the order defaults, the report, and the window's layout and packed state.

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "depth/MBO.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr uint8_t kStackLevel = 20;
constexpr uint8_t kTitleLimit = 25;
constexpr int kHeaderTop = 53, kHeaderHeight = 97;
constexpr int kNoHeaderTop = 68, kNoHeaderHeight = 82;
constexpr const char* kMBOCommandsReportTitle = "MARKET  BY  ORDER  REPORT";
constexpr const char* kMBOCommandsReportEnd = "End of MARKET  BY  ORDER  REPORT";

QString MBOCommandsBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// Only blanks at the front go: trailing blanks stay, and a text made wholly of blanks comes back
// empty. A cell that CloseView has set to one blank therefore gives an empty order field.
QString WithoutLeadingBlanks(QString text) {
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

} // namespace

// --- popup menu and commands ---

std::unique_ptr<QMenu> CMBO::BuildContextMenu() {
    using namespace DepthKit;
    auto menu = std::make_unique<QMenu>(this);
    AddMenuHead(*menu, false, kToggleHeaders);
    CGGrid *buy = Grid(kBuyGrid), *sell = Grid(kSellGrid);
    // Each command id is the grid's first id plus the column, the sum that DoCommand undoes, so
    // ids and columns must change together. The sell columns mirror the buy columns: price is
    // column 4 on the buy side and column 0 on the sell side.
    AddColumnsMenu(*menu, {{59, "&Buy Trader Ids", buy, 0},
                           {60, "&Buy Order Sp. Terms", buy, 1},
                           {61, "&Buy Order Qty", buy, 2},
                           {62, "&Buy Min Fill Qty", buy, 3},
                           {63, "&Buy Order Price", buy, 4},
                           {64, "&Sell Order Price", sell, 0},
                           {65, "&Sell Min Fill Qty", sell, 1},
                           {66, "&Sell Order Qty", sell, 2},
                           {67, "&Sell Order Sp. Terms", sell, 3},
                           {68, "&Sell Trader Ids", sell, 4}});
    AddReportCommands(*menu);
    return menu;
}

// Splits the ids into buy columns, sell columns and the rest. Id 66, for instance, is 66 - 64 =
// sell column 2. Whatever is no column command goes to the shared handler with this window's
// header command and its six grids.
void CMBO::DoCommand(unsigned commandId) {
    const int id = int(commandId);
    if (id >= kFirstBuyColumn && id < kFirstBuyColumn + 5) {
        const int column = id - kFirstBuyColumn;
        DepthKit::ToggleColumn(Grid(kBuyGrid), column, m_BuyWidths[size_t(column)]);
        return;
    }
    if (id >= kFirstSellColumn && id < kFirstSellColumn + 5) {
        const int column = id - kFirstSellColumn;
        DepthKit::ToggleColumn(Grid(kSellGrid), column, m_SellWidths[size_t(column)]);
        return;
    }
    DoSharedCommand(id, kToggleHeaders,
                    {Grid(kSummaryGrid), Grid(kAuctionGrid), Grid(kBuyGrid), Grid(kBuyTotals),
                     Grid(kSellGrid), Grid(kSellTotals)});
}

// --- orders ---

int CMBO::GetOrderDefaults(OrderPreset* preset) {
    // Returns 0 and writes nothing without a preset, otherwise 1, even when the side is neither 1
    // nor 2. In that case price and quantity are written as empty texts.
    if (!preset) return 0;
    OrderPreset& p = *preset;
    SetFieldText(p.bookType, FieldText(m_Criteria.marketType));
    CopyFieldText(p.instrument, m_Criteria.instrumentName);
    CopyFieldText(p.symbol, m_Criteria.symbol);
    CopyFieldText(p.series, m_Criteria.series);
    CopyFieldText(p.expiry, m_Criteria.expiry);
    CopyFieldText(p.strike, m_Criteria.strike);
    CopyFieldText(p.optionType, m_Criteria.optionType);
    p.source = kSourceDefaults;
    QString price, quantity;
    // The caller must have set the side beforehand, because it decides which grid is read. Row 0
    // holds the best order, and quantity is column 2 on both sides, the middle of the mirrored
    // columns.
    if (p.side == 1) { // a buy takes the best sell order
        price = Grid(kSellGrid)->GetItemText(0, 0);
        quantity = Grid(kSellGrid)->GetItemText(0, 2);
    } else if (p.side == 2) {
        price = Grid(kBuyGrid)->GetItemText(0, 4);
        quantity = Grid(kBuyGrid)->GetItemText(0, 2);
    }
    // The values are taken from the cells as displayed, so padding in front of a number has to go
    // before it enters the order field.
    SetFieldText(p.price, WithoutLeadingBlanks(price).toLatin1());
    SetFieldText(p.quantity, WithoutLeadingBlanks(quantity).toLatin1());
    return 1;
}

// --- grid notifications, keys and mouse ---

win::LRESULT CMBO::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    CGGrid* grid = Grid(id);
    // The shared handler looks at the notice first. When it returns a result, the notice is
    // finished and nothing below may run.
    if (const std::optional<win::LRESULT> done =
            GridNoticeHead(*nm, grid, m_BuyWidths, m_SellWidths))
        return *done;
    CMDIChild* frame = GetFrame();
    // The extra value is read as a key for key notices alone; for other codes the key stays 0.
    const int key = code == GridNotify::KeyDown ? int(nm->extra) : 0;
    // The buy grid's partner is the sell grid. Any other id, the summary and totals grids
    // included, gets the buy grid as its partner.
    CGGrid* other = Grid(id == kBuyGrid ? kSellGrid : kBuyGrid);
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
    case GridNotify::LDblClk:
    case GridNotify::RDblClk:
        DepthKit::SetFocusMode(frame, kFocusKeep);
        // A click in one depth grid drops the selection in the other, so the two sides do not keep
        // a selected row each.
        DepthKit::ClearSelection(other);
        grid->setFocus();
        break;
    case GridNotify::KeyDown:
        if (key == win::VK_TAB) {
            DepthKit::TabToOtherGrid(grid, other);
        } else if (key == win::VK_ESCAPE) {
            // Escape hands the focus back to the window itself, where OnKeyDown can take the Down
            // key and enter the buy grid again.
            DepthKit::ClearSelection(grid);
            setFocus();
        }
        break;
    default:
        break;
    }
    return 1;
}

// Keyboard entry into the depth: Down selects the first buy order and gives that grid the focus.
// From there Tab and Escape arrive through OnGridNotify.
void CMBO::OnKeyDown(int key) {
    if (key != win::VK_DOWN) return;
    Grid(kBuyGrid)->SelectRow(0);
    Grid(kBuyGrid)->setFocus();
}

void CMBO::mousePressEvent(QMouseEvent* e) {
    CDepthPairView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) DepthKit::SetCellTip(Grid(kSummaryGrid), 2, QString());
}

// --- the report ---

QStringList CMBO::SummaryLines(const QString& separator, int blanks, bool blankBefore) {
    QStringList lines;
    for (const QString& line : DepthKit::RangeLines(Grid(kSummaryGrid), false, separator)) {
        if (blankBefore) lines << QString();
        lines << MBOCommandsBlanks(blanks) + line;
    }
    return lines;
}

QStringList CMBO::TotalsLines(const QString& separator, const QString& join,
                              const QString& prefix) {
    QStringList lines;
    DepthKit::ForEachPair(DepthKit::RangeLines(Grid(kBuyTotals), false, separator),
                          DepthKit::RangeLines(Grid(kSellTotals), false, separator),
                          [&](const QString& buy, const QString& sell) {
                              lines << QString() << QString() << prefix + buy + join + sell;
                          });
    return lines;
}

QStringList CMBO::PrintReportLines() {
    // The end line stands second in this list, before the body, whereas ReportLines puts it last.
    // Whoever changes the order must change the reader of the list too.
    QStringList lines{QString::fromLatin1(kMBOCommandsReportTitle), QString::fromLatin1(kMBOCommandsReportEnd)};
    lines << SummaryLines(MBOCommandsBlanks(5), 0, true);
    for (const QString& line : DepthKit::RangeLines(Grid(kAuctionGrid), false, MBOCommandsBlanks(8)))
        lines << MBOCommandsBlanks(11) + line << QString();
    lines << DepthLines(MBOCommandsBlanks(2), QStringLiteral("   |   "));
    lines << TotalsLines(MBOCommandsBlanks(5), QStringLiteral("\t\t          |   "), QStringLiteral("\t    "));
    return lines;
}

// The clipboard's and the export's lines: the same but for the separators.
QStringList CMBO::ReportLines(const QString& separator, const QString& join) {
    // Title first, then summary, auction, depth and totals, and the end line after an empty line.
    // The separator goes between cells and the join between the buy and sell halves.
    QStringList lines{MBOCommandsBlanks(47) + QString::fromLatin1(kMBOCommandsReportTitle)};
    lines << SummaryLines(separator, 12, true);
    for (const QString& line : DepthKit::RangeLines(Grid(kAuctionGrid), false, separator))
        lines << MBOCommandsBlanks(4) + line << QString();
    lines << DepthLines(separator, QStringLiteral(" ") + join);
    lines << TotalsLines(separator, join, MBOCommandsBlanks(9));
    lines << QString() << MBOCommandsBlanks(47) + QString::fromLatin1(kMBOCommandsReportEnd);
    return lines;
}

QStringList CMBO::ExportLines(bool textForm) {
    const QString separator = textForm ? MBOCommandsBlanks(7) : QStringLiteral("      ,");
    const QString join = textForm ? QStringLiteral("      |      ") : QStringLiteral("      ,");
    return ReportLines(separator, join);
}

QStringList CMBO::ClipboardLines() {
    // With a tab between cells and between halves, pasted text falls into separate columns of a
    // spreadsheet.
    const QString tab = QStringLiteral("\t");
    return ReportLines(tab, tab);
}

// --- layout and state ---

void CMBO::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    // Without a frame nothing is set, so the title, the highlight flag and the column layouts keep
    // their former values as well.
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const int screen = gApp.ScreenSize().width();
    // Only the top edge is scaled: a factor of 1.5 gives top 150 and bottom 358, as the height
    // stays 208.
    const int top = int(gApp.m_fYFactor * 100);
    p.rect = FrameRect{0, top, screen, top + 208};
    p.minWidth = screen / 2;
    p.maxWidth = screen;
    p.minHeight = 50;
    p.maxHeight = 203;
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = kSizeNone;
    p.stackLevel = kStackLevel;
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = kTitleLimit;
    p.selectedTab = 0;
    m_strTitle = QString::fromLatin1(kTitle);
    SetCaption(m_strTitle);
    PlaceDepthGrids(gApp.m_fXFactor < 1);
    m_bGridLines = 0;
    m_bHighlight = 1;
    // Pairs of column and width. The sell string is the buy string mirrored, so the 80 wide price
    // column is last on the buy side and first on the sell side.
    m_strBuyLayout = QStringLiteral("0:60,1:57,2:90,3:90,4:80");
    m_strSellLayout = QStringLiteral("0:80,1:90,2:90,3:57,4:60");
}

int CMBO::GetWindowId() {
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndMBO);
}

void CMBO::CloseView() {
    CMDIChild* frame = GetFrame();
    // A frame set to stay keeps its contract and cells; the close is ignored before anything is
    // cleared.
    if (frame && frame->Placement().displayMode == kDisplayStays) return;
    // The key is dropped together with the view and the cell texts, so that a window shown again
    // does not start with the old contract.
    m_Key = MboKey{};
    ClearMboView(&m_View.summary, m_View.shown);
    for (int id = kSummaryGrid; id <= kSellTotals; ++id) {
        CGGrid* g = Grid(id);
        for (int row = 0; row < int(g->GetRowCount()); ++row)
            for (int column = 0; column < int(g->GetColumnCount()); ++column)
                g->SetItemText(row, column, QStringLiteral(" "), 0);
    }
    CMDIChildView::CloseView();
}
