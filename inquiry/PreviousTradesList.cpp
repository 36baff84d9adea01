// The trade list of the previous trades inquiry: the summary, trade and totals grids in their
// three layouts, paging through the engine, the hand-over of a trade to the trade window and the
// keys forwarded to it, the context menu and the report forms (print lines, export file,
// clipboard text).

#include "inquiry/PreviousTradesInq.h"

#include "inquiry/InquiryListKit.h"

#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/FramePlacement.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QMdiArea>

#include <algorithm>
#include <utility>

namespace {

using namespace PrevTrades;

constexpr int kPreviousTradesListCentre = GridAlign::Centre,
              kPreviousTradesRight = GridAlign::Right;
constexpr win::COLORREF kPreviousTradesListWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kPreviousTradesListBlack = win::RGB(0, 0, 0);
// The grids' places; the trade grid keeps its bottom edge without its header line.
constexpr int kSummaryTop = 27, kRowHeight = 15;
// Both placements end at 123, where the totals grid starts: 42 + 81 with the header line, 57 + 66
// without it. Change one of these numbers and the others have to follow, or the grids overlap or
// leave a gap.
constexpr int kTradeTop = 42, kTradeHeight = 81;
constexpr int kPreviousTradesListHeaderlessTop = 57, kPreviousTradesHeaderlessHeight = 66;
constexpr int kPreviousTradesListTotalsTop = 123;
// The highest instrument id whose contracts are named by a series. Ids above it are named by
// expiry, strike and option type; see GetOrderDefaults.
constexpr int kPreviousTradesListLastUnderlying = 200;

// The column items of the context menu in their order: command, column, text.
struct ColumnItem {
    int command;
    int column;
    // Null where the wording depends on the engine: ListMenu then picks the cover/uncover or the
    // pro/client text.
    const char* text;
};
// The commands do not run in step with the columns (22416 is column 3, 22411 is column 5), so a
// column has to be looked up here and cannot be computed from its command.
const ColumnItem kPreviousTradesListColumnItems[] = {
    {22408, 0, "&Buy Sell Indicator"},
    {22409, 1, "&Open Close Indicator"},
    {22410, 2, nullptr},
    {22416, 3, "&Participant"},
    {22418, 4, "&User ID"},
    {22411, 5, "&Order Number"},
    {22417, 6, "B&roker Number"},
    {22412, 7, "&Trade Number"},
    {22413, 8, "&Trade Qty"},
    {22414, 9, "&Trade Price"},
    {22415, 10, "&Trade Time"},
};

QColor PreviousTradesListWindowColour(int index) {
    return inquiry_kit::WindowColour(kWndPreviousTradesInq, index);
}

using inquiry_kit::Blanks;
using win::ToColorRef;

QString PreviousTradesListDefaultExportChooser(QWidget* owner) {
    return inquiry_kit::ChooseExportFile(owner, QStringLiteral("PrevTrdDataExport"));
}

// The product is cut to a whole number, not rounded: a width of 30 at a factor of 1.25 gives 37.
int Scaled(int width) {
    return int(float(width) * gApp.m_fXFactor);
}

// The lines of a grid's cells in its visible (not zero-width) columns, each padded to its
// column's widest text; a row without any text (past the page's last trade) gives none.
QStringList VisibleLines(CGGrid& grid, const QString& separator) {
    const int rows = int(grid.GetRowCount());
    std::vector<QStringList> columns;
    for (int c = 0; c < int(grid.GetColumnCount()); ++c) {
        // Zero width is how a column is hidden here, by the menu as well as by the column toggle,
        // so a hidden column drops out of print, export and clipboard alike.
        if (grid.GetColumnWidth(c) == 0) continue;
        QStringList cells;
        grid.GetRangeText(cells, 0, c, rows - 1, c, false, true, separator);
        columns.push_back(cells);
    }
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        bool empty = true;
        // Looks at hidden columns too and stops at the first cell with text, so a trade still gets
        // its line when its visible cells happen to be blank.
        for (int c = 0; c < int(grid.GetColumnCount()) && empty; ++c)
            empty = grid.GetItemText(r, c).trimmed().isEmpty();
        if (empty) continue;
        QStringList cells;
        // The texts are held column by column, so a row is gathered across them; the size check
        // keeps a column that returned fewer texts than there are rows from being read past its
        // end.
        for (const QStringList& column : columns)
            if (r < column.size()) cells << column[r];
        lines << cells.join(separator);
    }
    return lines;
}

} // namespace

// Held in a replaceable function so that the export can run without the dialog. An empty function
// counts as a cancelled choice in OnListCommand.
std::function<QString(QWidget*)> CPreviousTradesInq::s_fnChooseExportFile =
    PreviousTradesListDefaultExportChooser;

// --- the grids ---

void CPreviousTradesInq::CreateGrids() {
    const win::COLORREF back = ToColorRef(PreviousTradesListWindowColour(0)),
                        text = ToColorRef(PreviousTradesListWindowColour(1));
    // The rectangle is a placeholder, since LayoutGrids sets the real places. Double clicks are
    // switched on for each grid because OnListNotify tells them apart from single clicks.
    auto make = [&](int id, int rows, int columns, std::uint32_t options) {
        CGGrid* grid = inquiry_kit::MakeListGrid(this, id, QRect(4, 0, 100, kRowHeight), rows,
                                                 columns, options, text, back);
        grid->SetLDblClkNotify(1);
        grid->SetRDblClkNotify(1);
        return grid;
    };
    constexpr std::uint32_t kPlain = 1;
    constexpr std::uint32_t kWithHeader = 0x10106AE;
    m_pSummaryGrid = make(kSummaryGridId, 1, kSummaryColumns, kPlain);
    m_pTradeGrid = make(kTradeGridId, kRows, kTradeColumns, kWithHeader);
    m_pTotalsGrid = make(kTotalsGridId, 1, kTotalsColumns, kPlain);
    // The totals read under their names.
    for (int c = 0; c < kTotalsColumns; ++c)
        m_pTotalsGrid->SetColumnTitle(c, QString::fromLatin1(TotalsTip(c)));
    m_pTotalsGrid->ShowHeader(1);
    m_pSummaryGrid->SetGridLineColor(kPreviousTradesListWhite, 0);
    m_pTradeGrid->SetHeaderTipNotify(1);
    m_pTradeGrid->SetColumnToggleNotify(1);
    m_pTradeGrid->SetHorzGridLines(0);
    m_pTradeGrid->SetVertGridLines(0);
    // Columns 8 and 9, the quantity and the price, are right-aligned so that their digits line up;
    // the rest are centred.
    for (int c = 0; c < kTradeColumns; ++c)
        m_pTradeGrid->SetAlignment(
            c, c == 8 || c == 9 ? kPreviousTradesRight : kPreviousTradesListCentre,
            GridScope::Column);
    for (CGGrid* grid : {m_pSummaryGrid, m_pTotalsGrid})
        for (int c = 0; c < int(grid->GetColumnCount()); ++c)
            grid->SetAlignment(c, kPreviousTradesListCentre, GridScope::Column);
    // Matches the initial m_Layout. Widths go before tips, because the tips are placed on the cell
    // rectangles that the widths produce.
    SetLayoutWidths(Layout::Derivatives);
    SetTips(Layout::Derivatives);
}

// Gives the width a column has in the engine's layouts, and the width it returns to when it is
// switched on again after being hidden. It reads the trade grid, so that grid must exist first.
int CPreviousTradesInq::ColumnDefaultWidth(int column) const {
    return inquiry_kit::TitledColumnWidth(*m_pTradeGrid, Scaled(TradeWidth(column)),
                                          QString::fromLatin1(TradeTitle(column)));
}

// The cash host layout changes just the columns its tables name, while the other branch writes the
// title and width of each trade column. That full rewrite is what undoes the cash host titles when
// an engine page follows.
void CPreviousTradesInq::SetLayoutWidths(Layout layout) {
    if (layout == Layout::CashHost) {
        m_pSummaryGrid->SetColumnWidth(0, Scaled(30), 1);
        for (int c = 0; c < kTradeColumns; ++c) {
            // A null title or a negative width means the column keeps what it has. A width of 0 is
            // a real value and hides the column.
            if (const char* title = CashHostTitle(c))
                m_pTradeGrid->SetColumnTitle(c, QString::fromLatin1(title));
            if (CashHostWidth(c) >= 0) m_pTradeGrid->SetColumnWidth(c, Scaled(CashHostWidth(c)), 1);
        }
    } else {
        m_pSummaryGrid->SetColumnWidth(0, Scaled(30), 1);
        m_pSummaryGrid->SetColumnWidth(7, Scaled(30), 1);
        for (int c = 0; c < kTradeColumns; ++c) {
            m_pTradeGrid->SetColumnTitle(c, QString::fromLatin1(TradeTitle(c)));
            m_pTradeGrid->SetColumnWidth(c, ColumnDefaultWidth(c), 1);
        }
    }
    for (int c = 0; c < kTotalsColumns; ++c)
        m_pTotalsGrid->SetColumnWidth(c, Scaled(TotalsWidth(c)), 1);
}

// Takes the cell rectangles as they are now, so it must run after SetLayoutWidths; otherwise the
// tips would sit over the cells' former places. The column number serves as the tool's id within
// its grid.
void CPreviousTradesInq::SetTips(Layout layout) {
    // Each cell's tool is replaced, so that a cell without a tip in this layout shows none.
    for (int c = 0; c < kSummaryColumns; ++c) {
        const char* tip = SummaryTip(layout, c);
        gApp.m_ToolTip.AddRectTool(m_pSummaryGrid, tip ? QString::fromLatin1(tip) : QString(),
                                   m_pSummaryGrid->GetCellRect(0, c), unsigned(c));
    }
    for (int c = 0; c < kTotalsColumns; ++c)
        gApp.m_ToolTip.AddRectTool(m_pTotalsGrid, QString::fromLatin1(TotalsTip(c)),
                                   m_pTotalsGrid->GetCellRect(0, c), unsigned(c));
}

void CPreviousTradesInq::LayoutGrids() {
    // A resize can come before CreateGrids has run; there is nothing to place then.
    if (!m_pTradeGrid) return;
    const int w = std::max(1, width());
    const bool header = m_pTradeGrid->IsHeaderVisible() != 0;
    // 4 pixels are left free on the left and 10 on the right, so a view 600 wide gives grids of
    // 586. The lower bound of 1 keeps a very narrow view from producing a zero or negative width.
    m_pSummaryGrid->setGeometry(4, kSummaryTop, std::max(1, w - 14), kRowHeight);
    m_pTradeGrid->setGeometry(4, header ? kTradeTop : kPreviousTradesListHeaderlessTop,
                              std::max(1, w - 14),
                              header ? kTradeHeight : kPreviousTradesHeaderlessHeight);
    m_pTotalsGrid->setGeometry(4, kPreviousTradesListTotalsTop, std::max(1, w - 14),
                               kRowHeight + m_pTotalsGrid->GetHeaderHeight());
}

CGGrid* CPreviousTradesInq::Grid(int id) const {
    switch (id) {
    case kSummaryGridId:
        return m_pSummaryGrid;
    case kTradeGridId:
        return m_pTradeGrid;
    case kTotalsGridId:
        return m_pTotalsGrid;
    default:
        return nullptr;
    }
}

// Blanks the texts and keeps the rows. The fill loops stop at the first unused trade, so without
// this a short page would leave trades of the previous page below its own.
void CPreviousTradesInq::ClearGrids() {
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        for (int r = 0; r < int(grid->GetRowCount()); ++r)
            for (int c = 0; c < int(grid->GetColumnCount()); ++c)
                grid->SetItemText(r, c, QString(), 0);
}

// Colours and places are brought up to date before the grids become visible, so the list does not
// appear first in an old state.
void CPreviousTradesInq::ShowTradeList(bool show) {
    OnColoursChanged();
    LayoutGrids();
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        grid->setVisible(show);
    if (show) {
        // Set before the focus is moved: OnSetFocus looks at this state and would otherwise hand
        // the focus to the criteria strip.
        m_nDisplayState = kListShown;
        // The list keeps the keys of the window the dealer is in, so that Escape in it hides
        // it and the paging keys page it; an answer that comes after he went elsewhere leaves
        // the keys where he is.
        const CMDIChild* frame = GetFrame();
        const QMdiArea* area = frame ? frame->mdiArea() : nullptr;
        if (area && area->activeSubWindow() == frame) OnSetFocus();
        return;
    }
    // Going back also replaces the "as of" text that SetTitleAsOf put in the title.
    m_nDisplayState = kCriteriaShown;
    GetLabel(kTitleLabel)->setText(QStringLiteral("PREVIOUS TRADES"));
}

// Reads the exchange clock once, so the title keeps the time of this call and does not run on with
// the clock.
void CPreviousTradesInq::SetTitleAsOf() {
    CGLabel* title = GetLabel(kTitleLabel);
    title->setGeometry(300, 5, 300, 30 - 14);
    title->setText(QStringLiteral("                     Previous  Trades  as  of  ") +
                   gApp.m_ExchangeClock.GetTimeText());
    title->show();
}

// Needs all three grids to exist. The window's two colours go to each grid as a whole and to its
// entries; the trade grid's lines and selected row are black whatever those colours are.
void CPreviousTradesInq::OnColoursChanged() {
    const win::COLORREF back = ToColorRef(PreviousTradesListWindowColour(0)),
                        text = ToColorRef(PreviousTradesListWindowColour(1));
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid}) {
        grid->SetBkColor(back);
        grid->SetTextColor(text);
        grid->SetBkColorEntry(back, 0, -1, GridScope::All);
        grid->SetTextColorEntry(text, 0, -1, GridScope::All);
    }
    m_pTradeGrid->SetGridLineColor(kPreviousTradesListBlack, 0);
    m_pTradeGrid->SetSelRowBkColor(kPreviousTradesListBlack);
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        grid->viewport()->update();
    update();
}

// While the list is up the keys belong to the trade grid, whose KeyDown notices lead to OnListKey.
// In the criteria state the base class places the focus as for the other inquiries.
void CPreviousTradesInq::OnSetFocus() {
    if (m_nDisplayState != kListShown) {
        CComInquiryWnd::OnSetFocus();
        return;
    }
    m_pTradeGrid->setFocus();
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusKeep);
}

// --- the pages ---

Page CPreviousTradesInq::EnginePage() const {
    // The page holds addresses of the engine's header, totals and summary, not copies. m_pQuery
    // must be set, and the page must be used up before the engine is replaced or moves to another
    // page.
    const CTradeQuery& q = *m_pQuery;
    return {&q.m_Header,         &q.m_Totals,
            &q.m_Summary,        q.m_Rows,
            q.m_nSecurityStatus, TrimmedRight(::FieldText(m_Query.tradingMemberId)),
            m_bHostValues != 0};
}

// The same form filled from the last host reply, so that FillPage need not know where a page came
// from. It points into m_Host and m_HostHeader and is valid while they are unchanged.
Page CPreviousTradesInq::HostPage() const {
    return {&m_HostHeader,         &m_Host.totals,
            &m_Host.summary,       m_Host.rows,
            m_Host.securityStatus, TrimmedRight(::FieldText(m_Query.tradingMemberId)),
            m_bHostValues != 0};
}

// The layout is chosen before FillPage, which takes its widths, tips and cells from m_Layout. The
// list goes up even while the engine still waits for the host; in that case ShowEngineError shows
// no message.
void CPreviousTradesInq::TakeEngineAnswer(bool) {
    ShowCriteria(false);
    SetTitleAsOf();
    m_Layout = m_nEngineKind == kCashEngine ? Layout::Series : Layout::Derivatives;
    FillPage(EnginePage());
    ShowTradeList(true);
}

void CPreviousTradesInq::FillPage(const Page& page) {
    // The decimals and the multiplier found here shape the prices and totals below, so this comes
    // before any cell is built.
    m_Facts = FactsOf(TrimmedRight(DescriptorField(*page.header, Descriptor::kSymbol)));
    // A token in the summary takes precedence over the one found by symbol; zero means the summary
    // has none.
    if (page.summary->token) m_Facts.token = page.summary->token;
    SetLayoutWidths(m_Layout);
    SetTips(m_Layout);
    ClearGrids();
    // The status line is emptied early and ShowEngineError writes to it at the end. The other way
    // round, a refusal would be wiped as soon as it was shown.
    ShowStatus(QString());
    const QStringList summary =
        SummaryCells(m_Layout, *page.header, *page.summary, page.securityStatus, m_Facts.decimals);
    for (int c = 0; c < kSummaryColumns; ++c)
        m_pSummaryGrid->SetItemText(0, c, summary[c], 0);
    // Trades are expected from the top without gaps: the first row not in use ends the page, and
    // the rows below stay blank.
    for (int r = 0; r < kRows && page.rows[r].inUse; ++r) {
        const QStringList cells = TradeCells(page.rows[r], page.memberId, m_Facts.decimals);
        for (int c = 0; c < kTradeColumns; ++c)
            m_pTradeGrid->SetItemText(r, c, cells[c], 0);
    }
    // hostValues says that the totals are money already; when it is false, the contract's
    // multiplier is there to turn them into money.
    const QStringList totals =
        TotalsCells(*page.totals, page.hostValues, m_Facts.multiplier, m_Facts.decimals);
    for (int c = 0; c < kTotalsColumns; ++c)
        m_pTotalsGrid->SetItemText(0, c, totals[c], 0);
    // The mark holds for one page. The next page from the local database must have its totals
    // worked out again, so it may not find the flag still set. The page carries its own copy,
    // taken when it was built.
    m_bHostValues = 0;
    ShowEngineError();
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        grid->viewport()->update();
}

// The cash host reply has its own summary and row types, so it is filled straight from m_Host and
// does not go through a Page. The order is that of FillPage: widths, tips, clearing, cells, then
// the engine's message.
void CPreviousTradesInq::FillCMHostPage() {
    SetLayoutWidths(Layout::CashHost);
    SetTips(Layout::CashHost);
    ClearGrids();
    ShowStatus(QString());
    const QStringList summary = CashHostSummaryCells(m_HostHeader, m_Host.cmSummary);
    for (int c = 0; c < kSummaryColumns; ++c)
        m_pSummaryGrid->SetItemText(0, c, summary[c], 0);
    // The first trade becomes the current row, so that a trade command or the order defaults have
    // a trade to take; an empty page selects nothing.
    if (m_Host.cmRows[0].inUse) m_pTradeGrid->SelectRow(0);
    for (int r = 0; r < kRows && m_Host.cmRows[r].inUse; ++r) {
        const QStringList cells = CashHostTradeCells(m_Host.cmRows[r]);
        for (int c = 0; c < kTradeColumns; ++c)
            m_pTradeGrid->SetItemText(r, c, cells[c], 0);
    }
    const QStringList totals = CashHostTotalsCells(m_Host.totals);
    for (int c = 0; c < kTotalsColumns; ++c)
        m_pTotalsGrid->SetItemText(0, c, totals[c], 0);
    ShowEngineError();
}

// ErrorId doubles as the string table number of its message. It is cleared once handled, so a
// message is not repeated with the next page; waiting for the host is no failure and is cleared
// without a text.
void CPreviousTradesInq::ShowEngineError() {
    if (!m_pQuery || m_pQuery->ErrorId == 0) return;
    if (m_pQuery->ErrorId != TradeQueryError::kAwaitingHost)
        ShowStatus(StringTable::LoadString(std::uint16_t(m_pQuery->ErrorId)));
    m_pQuery->ErrorId = 0;
}

// --- keys and clicks ---

int CPreviousTradesInq::TradeNumberAt(int row) const {
    if (row < 0 || row >= kRows) return 0;
    return m_pTradeGrid->GetItemText(row, kTradeNumberColumn).trimmed().toInt();
}

bool CPreviousTradesInq::TradeWindowShown() const {
    return inquiry_kit::WindowShown(kWndTrade);
}

// The message is sent, not posted, so the trade window has dealt with the key before this returns.
// Without a trade window in slot 0 the key is dropped.
void CPreviousTradesInq::ForwardKey(int key, int32_t tradeNumber) {
    CMDIChildView* view = CMDIChildView::InSlot(kWndTrade, 0);
    if (!view) return;
    win::SendMessage(view->GetSafeHwnd(), Msg::PrevTradesKey, win::WPARAM(key),
                     win::LPARAM(tradeNumber));
}

void CPreviousTradesInq::OnListKey(int key) {
    switch (key) {
    case win::VK_ESCAPE:
        // Escape works from the outside in: a trade window on show gets it first and the list
        // stays. A further Escape, with that window gone, closes the inquiry.
        if (TradeWindowShown()) {
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusMarketWatch);
            ForwardKey(win::VK_ESCAPE, 0);
        } else {
            CloseView();
        }
        return;
    case win::VK_HOME:
    case win::VK_END:
    case win::VK_PRIOR:
    case win::VK_NEXT: {
        if (!m_pQuery) return;
        if (key == win::VK_HOME) m_pQuery->FirstPage();
        if (key == win::VK_END) m_pQuery->LastPage();
        if (key == win::VK_PRIOR) m_pQuery->PrevPage();
        if (key == win::VK_NEXT) m_pQuery->NextPage();
        // Comes straight after the engine call and before ErrorId is zeroed below. It registers a
        // page that has to come from the host as the one awaited, so that a late page of an
        // earlier request is not taken for it.
        WatchTradesRequest();
        if (m_pQuery->ErrorId != 0) {
            // A host page arrives as a reply; a refusal leaves the page as it is.
            ShowStatus(m_pQuery->ErrorId == TradeQueryError::kAwaitingHost
                           ? QString()
                           : StringTable::LoadString(std::uint16_t(m_pQuery->ErrorId)));
            m_pQuery->ErrorId = 0;
        } else {
            FillPage(EnginePage());
        }
        // Read after the page was filled, so for a page the engine had at hand it is the trade now
        // standing in the current row. Page Down is not passed on, and neither is a row without a
        // trade.
        const int number = TradeNumberAt(m_pTradeGrid->GetCurRow());
        if (key != win::VK_NEXT && TradeWindowShown() && number != 0) ForwardKey(key, number);
        return;
    }
    case win::VK_UP:
    case win::VK_DOWN: {
        // A negative current row counts as row 0, so from there Up gives row 0 and Down row 1. At
        // either end the target is the row itself, and the trade window is still told its number.
        const int from = std::max(0, m_pTradeGrid->GetCurRow());
        const int to = key == win::VK_UP ? std::max(0, from - 1) : std::min(kRows - 1, from + 1);
        const int number = TradeNumberAt(to);
        // Onto an empty row the list does not move, and the trade window hears nothing.
        if (number == 0) return;
        m_pTradeGrid->SelectRow(to);
        if (TradeWindowShown()) ForwardKey(key, number);
        return;
    }
    // Enter has a meaning just for a trade window on show; the list itself does nothing with it.
    case win::VK_RETURN:
        if (TradeWindowShown()) {
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusMarketWatch);
            ForwardKey(win::VK_RETURN, 0);
        }
        return;
    default:
        return;
    }
}

// The result tells the grid whether to go on with its own handling: false stops it, as for a click
// on an empty row or a key the list has dealt with. In the criteria state every notice is let
// through.
bool CPreviousTradesInq::OnListNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    if (m_nDisplayState != kListShown) return true;
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    // Any notice from the list clears the last message. This precedes the handling, so a message
    // caused by this very click or key remains.
    ShowStatus(QString());
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::LDblClk:
        // A click on an empty row of the list opens no trade window and selects nothing.
        if (id == kTradeGridId && nm->row >= 0 && TradeNumberAt(nm->row) == 0) return false;
        // A double click asks the trade window to fetch the trade at once, a single click just
        // hands over its number. A click outside the trade rows does no more than keep the focus
        // here.
        if (id == kTradeGridId && nm->row >= 0)
            OpenTradeWindow(nm->row, code == GridNotify::LDblClk ? 1 : 0);
        else if (GetFrame())
            GetFrame()->SetDefaultFocusMode(kFocusKeep);
        return true;
    case GridNotify::RButtonDown:
        if (const int command = inquiry_kit::ExecMenu(this, ListMenu())) OnListCommand(command);
        return true;
    case GridNotify::HeaderTip: {
        // What extra holds depends on the notice: here the address of the string to be filled with
        // the tip, in KeyDown the key code itself.
        auto* text = reinterpret_cast<QString*>(nm->extra);
        if (text && nm->info == GridTip::Header && id == kTradeGridId) {
            *text = GetColumnTip(nm->column);
            return !text->isEmpty();
        }
        return true;
    }
    case GridNotify::ColumnToggle:
        if (id == kTradeGridId && nm->column >= 0 && nm->column < kTradeColumns) {
            // A visible column goes to zero width. A hidden one returns to its default width, not
            // to a width it may have been dragged to.
            const int width = m_pTradeGrid->GetColumnWidth(nm->column);
            m_pTradeGrid->SetColumnWidth(nm->column,
                                         width != 0 ? 0 : ColumnDefaultWidth(nm->column), 1);
        }
        return true;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        switch (key) {
        case win::VK_ESCAPE:
        case win::VK_HOME:
        case win::VK_END:
        case win::VK_PRIOR:
        case win::VK_NEXT:
        case win::VK_UP:
        case win::VK_DOWN:
        case win::VK_RETURN:
            OnListKey(key);
            // The list moved itself; the grid takes no further step.
            return false;
        default:
            return true;
        }
    }
    default:
        return true;
    }
}

// Hands over the trade number of the clicked row; clickFlag is 1 for a double click and becomes
// fetchAtOnce. The engine kind serves as the market, 0 for cash and 1 for derivatives.
void CPreviousTradesInq::OpenTradeWindow(int row, int clickFlag) {
    OrderPreset preset{};
    preset.operation = PresetOp::kTradeCancellation;
    preset.tradeNumber = TradeNumberAt(row);
    preset.source = PresetSource::kPreviousTrades;
    preset.market = int16_t(m_nEngineKind);
    preset.fetchAtOnce = clickFlag;
    m_pTradeGrid->SelectRow(-1);
    GetOrderLauncher()->OpenOrderWindow(preset);
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusKeep);
}

// Without a current row the command applies to the first one, which is selected so that the dealer
// sees which trade is meant. If that row is blank, the trade number goes out as 0. fetchAtOnce
// stays 0.
int CPreviousTradesInq::OnTradeCommand(int operation) {
    const int row = std::max(0, m_pTradeGrid->GetCurRow());
    m_pTradeGrid->SelectRow(row);
    OrderPreset preset{};
    preset.operation = int16_t(operation);
    preset.tradeNumber = TradeNumberAt(row);
    preset.source = PresetSource::kCommand;
    preset.market = int16_t(m_nEngineKind);
    GetOrderLauncher()->OpenOrderWindow(preset);
    return 0;
}

// Fills the caller's preset from the texts on show, so summary cells 0 to 6 must keep their
// meaning: book type, instrument, symbol, series, expiry, strike, option type. A null preset is
// left alone, and the result is 1 either way.
int CPreviousTradesInq::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 1;
    constexpr int16_t kListDefaults = 12;
    preset->tradeNumber = TradeNumberAt(m_pTradeGrid->GetCurRow());
    preset->source = kListDefaults;
    preset->market = kMarketCD;
    preset->fetchAtOnce = 0;
    auto cell = [&](int c) { return m_pSummaryGrid->GetItemText(0, c).toLatin1(); };
    SetFieldText(preset->bookType, cell(0));
    SetFieldText(preset->instrument, cell(1));
    SetFieldText(preset->symbol, cell(2));
    InstrumentName name{};
    SetFieldText(name.name, cell(1).left(6));
    InstrumentRecord instrument{};
    // Without a local database, or when the lookup fails, the id is 0 and the contract is treated
    // as one named by its series.
    const int id = gLocalDB && gLocalDB->GetInstrumentInfo(name, &instrument) == 0
                       ? instrument.instrumentId
                       : 0;
    // For example, id 201 takes expiry, strike and option type from cells 4 to 6, while id 200, or
    // the 0 of a failed lookup, takes the series from cell 3.
    if (id > kPreviousTradesListLastUnderlying) {
        SetFieldText(preset->expiry, cell(4));
        SetFieldText(preset->strike, cell(5));
        SetFieldText(preset->optionType, cell(6));
    } else {
        SetFieldText(preset->series, cell(3));
    }
    // The side is read from the preset, so the caller has to set it beforehand. An empty result
    // leaves the price in the preset as it was.
    const QByteArray price = inquiry_kit::MeetPriceText(
        m_Facts.token, int16_t(gHandler.MarketTypeFromText(QString::fromLatin1(cell(0)))),
        preset->side, kMarketCD, m_Facts.decimals);
    if (!price.isEmpty()) SetFieldText(preset->price, price);
    return 1;
}

// --- the context menu ---

std::vector<inquiry_kit::MenuItem> CPreviousTradesInq::ListMenu() const {
    const CPrintView* view = CPrintView::GetPrintView();
    const bool printing = view && view->IsPrinting();
    const bool derivatives = m_nEngineKind == kDerivativesEngine;
    std::vector<inquiry_kit::MenuItem> columns;
    for (const ColumnItem& item : kPreviousTradesListColumnItems) {
        const bool shown = m_pTradeGrid->GetColumnWidth(item.column) != 0;
        // Under the cash engine columns 1 and 3 are listed just while they have a width; once
        // hidden they have no menu entry. Under the derivatives engine they stay listed, unticked
        // when hidden.
        if ((item.column == 1 || item.column == 3) && !shown && !derivatives) continue;
        const QString text = item.text     ? QString::fromLatin1(item.text)
                             : derivatives ? QStringLiteral("&Cover Uncover Indicator")
                                           : QStringLiteral("&Pro/Cli Indicator");
        columns.push_back({text, item.command, true, shown, {}});
    }
    return inquiry_kit::ListMenu({kCmdSystemConfig, kCmdGridLines, kCmdHeader, kCmdCaption,
                                  kCmdPrintPreview, kCmdPrint, kCmdExport, kCmdCopy},
                                 std::move(columns), m_bGridLines, m_pTradeGrid->IsHeaderVisible(),
                                 FrameHasCaption(), printing);
}

void CPreviousTradesInq::OnListCommand(int command) {
    // The column commands are settled from the table first; what is not found there goes on to the
    // switch.
    for (const ColumnItem& item : kPreviousTradesListColumnItems) {
        if (command != item.command) continue;
        const int width = m_pTradeGrid->GetColumnWidth(item.column);
        m_pTradeGrid->SetColumnWidth(item.column, width != 0 ? 0 : ColumnDefaultWidth(item.column),
                                     1);
        return;
    }
    switch (command) {
    case kCmdSystemConfig:
        OnMenuCommand(CComInquiryWnd::kCmdSysConfig);
        break;
    case kCmdCaption:
        OnMenuCommand(CComInquiryWnd::kCmdToggleCaption);
        break;
    case kCmdHeader:
        // The grids are laid out again because the trade grid's top and height depend on whether
        // its header shows.
        m_pTradeGrid->ShowHeader(m_pTradeGrid->IsHeaderVisible() ? 0 : 1);
        LayoutGrids();
        break;
    case kCmdGridLines:
        m_bGridLines = m_bGridLines ? 0 : 1;
        m_pTradeGrid->SetHorzGridLines(m_bGridLines);
        m_pTradeGrid->SetVertGridLines(m_bGridLines);
        break;
    case kCmdExport: {
        for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
            grid->SelectRange(-1, -1, -1, -1);
        // An empty path, from a cancelled dialog or a missing chooser, ends the export before
        // anything is written.
        const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
        if (path.isEmpty()) break;
        // The writer returns the text of its failure, empty on success, and that text goes to the
        // status line as it is.
        const QString failure = ReportFile::Write(path, ExportLines(path));
        if (!failure.isEmpty()) ShowStatus(failure);
        break;
    }
    case kCmdCopy:
        inquiry_kit::CopyText(ClipboardText());
        break;
    case kCmdPrintPreview:
    case kCmdPrint:
        inquiry_kit::PrintList(command == kCmdPrint, [this] { BuildPrintLines(); });
        break;
    default:
        break;
    }
}

QString CPreviousTradesInq::GetColumnTip(int column) const {
    // The tip table covers the trade columns, so a column outside them gets an empty tip instead
    // of a read past its end.
    if (column < 0 || column >= kTradeColumns) return QString();
    return QString::fromLatin1(TradeTip(column));
}

// --- the reports ---

QStringList CPreviousTradesInq::ReportLines(const QString& separator, const QString& firstLine,
                                            const QString& lastLine) {
    QStringList lines;
    if (!firstLine.isEmpty()) lines << firstLine;
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        for (const QString& line : VisibleLines(*grid, separator))
            lines << QString() << Blanks(12) + line;
    if (!lastLine.isEmpty()) lines << QString() << lastLine;
    return lines;
}

QStringList CPreviousTradesInq::ExportLines(const QString& path) {
    // The separator follows from the chosen file's path, which is why the path is needed before
    // the lines can be built.
    return ReportLines(ReportFile::ExportSeparator(path),
                       Blanks(47) + QStringLiteral("PREVIOUS TRADES  REPORT"),
                       Blanks(47) + QStringLiteral("End of PREVIOUS TRADES  REPORT"));
}

QString CPreviousTradesInq::ClipboardText() {
    return ListReport::ClipboardText(
        ReportLines(QStringLiteral("\t"), Blanks(47) + QStringLiteral("PREVIOUS TRADES  REPORT"),
                    Blanks(47) + QStringLiteral("End of PREVIOUS TRADES  REPORT")));
}

void CPreviousTradesInq::BuildPrintLines() {
    CPrintView* view = CPrintView::GetPrintView();
    // While a print is running its lines are left untouched, since the print view's own list is
    // emptied and refilled below.
    if (!view || view->IsPrinting()) return;
    QStringList& lines = view->Lines();
    lines.clear();
    lines << QStringLiteral("PREVIOUS TRADES REPORT")
          << QStringLiteral("End of PREVIOUS TRADES  REPORT");
    lines << ReportLines(Blanks(6), QString(), QString());
}
