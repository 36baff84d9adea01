// The result list of the outstanding orders inquiry: the five grids, the ring of orders the
// arrow keys walk, the hand-over of an order to the order window, the context menu and the
// report forms (print lines, export file, clipboard text).

#include "inquiry/OutstandingOrdersInq.h"

#include "controls/ControlNotify.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "inquiry/InquiryListKit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MarketWatch.h"
#include "orders/OrderLauncher.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The lists are created with this many rows, and it bounds the row loops and the order lookup
// below, so a row index from 0 to 3 is the only one that can name an order.
constexpr int kOutstandingOrdersListRows = 4;
// The preset's operation of a new order from the application's buy and sell commands.
constexpr int16_t kOpOrderEntry = 5;
constexpr int kLeft = GridAlign::Left, kCentre = GridAlign::Centre, kRight = GridAlign::Right;
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kOutstandingOrdersListBlack = win::RGB(0, 0, 0);
// The lists' place with and without their header line; they keep their bottom edge.
constexpr int kListTop = 36, kListHeight = 82;
// With the header the list ends at 36 + 82 = 118, without it at 51 + 67 = 118. Change the two
// pairs together, or the totals line below would no longer meet the list.
constexpr int kHeaderlessTop = 51, kHeaderlessHeight = 67;
constexpr int kTitleTop = 22, kTitleHeight = 13;
// 36 + 82 + 2 = 120, two pixels under the lists' common bottom edge, so hiding the header never
// moves the totals.
constexpr int kTotalsTop = kListTop + kListHeight + 2, kTotalsHeight = 15;
constexpr int kKeypadEnter = 284;
constexpr int kSourceClick = 14, kSourceCommand = 0, kSourceDefaults = 10;
constexpr int kCancellation = 4;
// Instruments with an id above this take expiry, strike and option type in an order preset; this
// id and those below it take a series.
constexpr int kOutstandingOrdersListLastCashInstrument = 200;

// One column as both lists show it. The two lists differ only in their titles; tip, width and
// alignment are shared.
struct ListColumnDef {
    const char* buyTitle;
    const char* sellTitle;
    const char* tip; // empty: none
    int width;
    // True when the width is multiplied by the application's horizontal factor; false when it is
    // taken as pixels as it stands.
    bool scaled;
    int align;
};
// Indexed by the list's column number, so the order of the rows must agree with ListColumn and
// with the cells that FillOrderGrids writes.
const ListColumnDef kColumns[COutstandingOrdersInq::kListColumns] = {
    {"Book", "Book", "Book Type", 20, true, kRight},
    {"User", "User", "User Id", 40, true, kCentre},
    {"O/C", "O/C", "Open Close", 15, true, kCentre},
    {"V/U", "V/U", "Cover Uncover", 15, true, kCentre},
    {"Account No.", "Account No", "Account No.", 50, true, kCentre},
    {"Buy Order No.", "Sell Order No.", "Order No.", 120, false, kCentre},
    {"Qty", "Qty", "Order Qty.", 50, true, kRight},
    {"Order Price", "Order Price", "Order Price", 75, true, kCentre},
    {"Cxl Ind", "Cxl Ind", "", 25, true, kCentre},
};

// The column items of the context menu (columns 0 to 7 of each list).
const char* const kColumnItems[8] = {
    "Book Type",      "User Id",      "Open/Close Indicator", "Covered/ Uncovered Indicator",
    "Account Number", "Order Number", "Order Quantity",       "Order Price"};

// The command numbers skip one between columns 3 and 4. For the buy list column 3 gives 59 + 3 =
// 62 and column 4 gives 59 + 4 + 1 = 64; for the sell list the same columns give 71 and 73.
int ColumnCommand(int firstCommand, int column) {
    return firstCommand + column + (column < 4 ? 0 : 1);
}

// Index 0 is used as the background and index 1 as the text colour of all five grids.
QColor OutstandingOrdersListWindowColour(int index) {
    return inquiry_kit::WindowColour(kWndOutstandingOrdersInq, index);
}

using inquiry_kit::Blanks;
using win::ToColorRef;

QString DefaultExportChooser(QWidget* owner) {
    return inquiry_kit::ChooseExportFile(owner, QStringLiteral("OutStandingOrdersDataExport"));
}

} // namespace

// Held in a variable so that the dialog can be replaced. An empty function is treated like a
// cancelled dialog by the export command.
std::function<QString(QWidget*)> COutstandingOrdersInq::s_fnChooseExportFile = DefaultExportChooser;

// --- the grids ---

void COutstandingOrdersInq::CreateResultGrids() {
    const win::COLORREF back = ToColorRef(OutstandingOrdersListWindowColour(0)),
                        text = ToColorRef(OutstandingOrdersListWindowColour(1));
    // The rectangle is only a start value; LayoutGrids gives each grid its real place before the
    // list is shown.
    auto make = [&](int id, int rows, int columns, std::uint32_t options) {
        return inquiry_kit::MakeListGrid(this, id, QRect(2, 0, 100, 15), rows, columns, options,
                                         text, back);
    };
    constexpr std::uint32_t kPlain = 1;
    constexpr std::uint32_t kWithHeader = 0x10106AE;
    m_pTitleGrid = make(kTitleGridId, 1, 1, kPlain);
    m_pBuyGrid = make(kBuyGridId, kOutstandingOrdersListRows, kListColumns, kWithHeader);
    m_pBuyTotalGrid = make(kBuyTotalGridId, 1, 3, kPlain);
    m_pSellGrid = make(kSellGridId, kOutstandingOrdersListRows, kListColumns, kWithHeader);
    m_pSellTotalGrid = make(kSellTotalGridId, 1, 3, kPlain);
    m_pTitleGrid->SetColumnWidth(0, 1000, 1);
    // Must follow the creation of both lists: it formats the two of them and measures the titles
    // on the buy list.
    FormatLists();
    for (CGGrid* list : {m_pBuyGrid, m_pSellGrid}) {
        list->SetHeaderTipNotify(1);
        list->SetColumnToggleNotify(1);
        list->SetLDblClkNotify(1);
        list->SetRDblClkNotify(1);
        list->SetHorzGridLines(0);
        list->SetVertGridLines(0);
        list->SetSelRowBkColor(kWhite);
        list->SetSelRowTextColor(kOutstandingOrdersListBlack);
        // The selected row is filled, not only framed, focused or not.
        list->SetSelectionColors(1);
    }
    const float x = gApp.m_fXFactor;
    for (CGGrid* totals : {m_pBuyTotalGrid, m_pSellTotalGrid}) {
        // At their base widths the scaled columns before Qty add up to 140 and the order number
        // takes 120, so the right-aligned label ends 25 scaled units into the Qty column and the
        // figure follows it. With a factor of 1 that is 165 + 120 = 285.
        totals->SetColumnWidth(0, int(165 * x) + 120, 1);
        totals->SetAlignment(0, kRight, GridScope::Column);
        totals->SetColumnWidth(1, 150, 1);
        totals->SetAlignment(1, kLeft, GridScope::Column);
        totals->SetColumnType(1, 1);
        totals->SetColumnWidth(2, 20, 1);
    }
}

// The width a column starts with and gets back when it is shown again from the menu. With a factor
// of 1.5 the User column starts from 40 * 1.5 = 60. The width then passes through
// TitledColumnWidth for the buy and the sell title in turn, so a column comes out equally wide in
// both lists.
int COutstandingOrdersInq::ColumnDefaultWidth(int column) const {
    const ListColumnDef& c = kColumns[column];
    int width = c.scaled ? int(float(c.width) * gApp.m_fXFactor) : c.width;
    for (const char* text : {c.buyTitle, c.sellTitle})
        width = inquiry_kit::TitledColumnWidth(*m_pBuyGrid, width, QString::fromLatin1(text));
    return width;
}

// Gives both lists their titles, widths and alignments from kColumns. Every width is set to its
// default, so a call also brings back columns hidden from the menu.
void COutstandingOrdersInq::FormatLists() {
    for (CGGrid* list : {m_pBuyGrid, m_pSellGrid}) {
        const bool buy = list == m_pBuyGrid;
        for (int c = 0; c < kListColumns; ++c) {
            list->SetColumnTitle(
                c, QString::fromLatin1(buy ? kColumns[c].buyTitle : kColumns[c].sellTitle));
            list->SetColumnWidth(c, ColumnDefaultWidth(c), 1);
            list->SetAlignment(c, kColumns[c].align, GridScope::Column);
        }
        list->SetColumnType(kOrderNumberColumn, 1);
        list->SetColumnType(6, 1);
        list->SetColumnType(7, 2);
    }
}

void COutstandingOrdersInq::LayoutGrids() {
    // A layout may be asked for before the grids exist. The five are created together, so testing
    // one is enough.
    if (!m_pBuyGrid) return;
    // The lists share the view's width less 2 pixels on each side. A view 604 wide gives 600,
    // halves of 300 and, with a factor of 1, a margin of 5: both lists are 295 wide, at 2 and at
    // 302. The lower limit of 1 covers a view narrower than its borders.
    const int w = std::max(1, width() - 4);
    const int margin = int(5 * gApp.m_fXFactor);
    const int half = w / 2;
    // The buy list answers for both, which holds because the header command shows or hides the two
    // headers together.
    const bool header = m_pBuyGrid->IsHeaderVisible() != 0;
    const int top = header ? kListTop : kHeaderlessTop;
    const int height = header ? kListHeight : kHeaderlessHeight;
    m_pTitleGrid->setGeometry(2, kTitleTop, w, kTitleHeight);
    // The title line with its time is wider than the criteria's caption.
    if (m_nDisplayState == kListShown) GetLabel(kTitleLabel)->setGeometry(2, 4, w, 16);
    m_pBuyGrid->setGeometry(2, top, half - margin, height);
    m_pSellGrid->setGeometry(2 + half, top, half - margin, height);
    m_pBuyTotalGrid->setGeometry(2, kTotalsTop, half - margin, kTotalsHeight);
    m_pSellTotalGrid->setGeometry(2 + half, kTotalsTop, half - margin, kTotalsHeight);
}

CGGrid* COutstandingOrdersInq::Grid(int id) const {
    switch (id) {
    case kTitleGridId:
        return m_pTitleGrid;
    case kBuyGridId:
        return m_pBuyGrid;
    case kBuyTotalGridId:
        return m_pBuyTotalGrid;
    case kSellGridId:
        return m_pSellGrid;
    case kSellTotalGridId:
        return m_pSellTotalGrid;
    default:
        return nullptr;
    }
}

// Any id other than kSellGridId means the buy list, so callers pass one of the two list ids only.
CGGrid* COutstandingOrdersInq::List(int grid) const {
    return grid == kSellGridId ? m_pSellGrid : m_pBuyGrid;
}

CGGrid* COutstandingOrdersInq::OtherList(int grid) const {
    return grid == kSellGridId ? m_pBuyGrid : m_pSellGrid;
}

// An emptied order number cell reads back as 0, so after this OrderCount is 0 for both lists and
// the arrow keys find nowhere to go.
void COutstandingOrdersInq::ClearOrderGrids() {
    for (CGGrid* list : {m_pBuyGrid, m_pSellGrid}) {
        for (int r = 0; r < kOutstandingOrdersListRows; ++r)
            for (int c = 0; c < kListColumns; ++c)
                list->SetItemText(r, c, QString(), 0);
        list->SelectRow(-1);
    }
}

// Writes the orders of m_Page into the lists from row 0 on. Rows beyond the page's count keep the
// text they had, so a page with fewer orders than the one before needs ClearOrderGrids first.
void COutstandingOrdersInq::FillOrderGrids() {
    auto fill = [](CGGrid* list, const OrderRow* rows, int count) {
        for (int r = 0; r < std::min(count, kOutstandingOrdersListRows); ++r) {
            const OrderRow& o = rows[r];
            char number[32];
            // Order numbers are doubles, printed without decimals and padded with blanks to 13
            // places. OrderNumberAt trims the padding and turns the text back into the number, so
            // this cell must stay a plain number.
            std::snprintf(number, sizeof number, "%13.0f", o.OrderNumber);
            // Columns 0 to 7 in the order of kColumns. The cancelled mark in column 8 is not
            // touched here. An open/close or cover mark of 0 leaves its cell empty instead of
            // writing a null character.
            const QString cells[8] = {
                QString::fromLatin1(::FieldText(o.BookTypeText)),
                QString::number(o.UserId),
                o.OpenClose ? QString(QLatin1Char(o.OpenClose)) : QString(),
                o.CoverUncover ? QString(QLatin1Char(o.CoverUncover)) : QString(),
                QString::fromLatin1(::FieldText(o.AccountNumber)),
                QString::fromLatin1(number),
                QString::number(o.TotalVolRemaining),
                QString::fromLatin1(::FieldText(o.PriceText)),
            };
            for (int c = 0; c < 8; ++c)
                list->SetItemText(r, c, cells[c], 0);
        }
    };
    fill(m_pBuyGrid, m_Page.buy, m_Page.buyCount);
    fill(m_pSellGrid, m_Page.sell, m_Page.sellCount);
    // Both selections go before one is set, so that a single order is selected over the two lists:
    // the first buy order, or the first sell order when there are no buys. With an empty page
    // nothing is selected.
    m_pBuyGrid->SelectRow(-1);
    m_pSellGrid->SelectRow(-1);
    if (m_Page.buyCount > 0)
        m_pBuyGrid->SelectRow(0);
    else if (m_Page.sellCount > 0)
        m_pSellGrid->SelectRow(0);
    // The lists paint no cell as it is written: each is painted again whole.
    m_pBuyGrid->viewport()->update();
    m_pSellGrid->viewport()->update();
}

void COutstandingOrdersInq::ShowTitle() {
    m_pTitleGrid->SetItemText(0, 0, QString::fromLatin1(::FieldText(m_Page.title)), 0);
    m_pTitleGrid->viewport()->update();
}

// The totals are the figures carried in the page, not sums of the rows on show, and are printed as
// whole numbers.
void COutstandingOrdersInq::ShowTotals() {
    char total[32];
    m_pBuyTotalGrid->SetItemText(0, 0, QStringLiteral("Total Buy"), 0);
    std::snprintf(total, sizeof total, "%.0f", m_Page.buyTotal);
    m_pBuyTotalGrid->SetItemText(0, 1, QString::fromLatin1(total), 0);
    m_pSellTotalGrid->SetItemText(0, 0, QStringLiteral("Total Sell"), 0);
    std::snprintf(total, sizeof total, "%.0f", m_Page.sellTotal);
    m_pSellTotalGrid->SetItemText(0, 1, QString::fromLatin1(total), 0);
    m_pBuyTotalGrid->viewport()->update();
    m_pSellTotalGrid->viewport()->update();
}

// Showing also switches the view to list mode. Hiding blanks the grids but leaves m_nDisplayState
// as it is, so whoever hides the list has to set the state.
void COutstandingOrdersInq::ShowResultGrids(bool show) {
    OnColoursChanged();
    LayoutGrids();
    // Must be read before the visibility changes below. isHidden tells the grid's own state, so it
    // is right even while the view itself is not on the screen yet.
    const bool appears = show && m_pBuyGrid->isHidden();
    for (CGGrid* grid : {m_pTitleGrid, m_pBuyGrid, m_pBuyTotalGrid, m_pSellGrid, m_pSellTotalGrid})
        grid->setVisible(show);
    if (show) {
        m_nDisplayState = kListShown;
        PublishWatch();
        // The list that comes up in front has the keys, where one Escape closes it; after the
        // focus rules of the frame, which may still be due from its showing. A page that
        // follows leaves the keys where they are.
        if (appears)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Tested again because the call is queued: by the time it runs the list may
                    // have given way to the criteria, or the view may be hidden. With the view as
                    // its context, Qt drops the call if the view is destroyed first.
                    if (m_nDisplayState == kListShown && isVisible()) OnSetFocus();
                },
                Qt::QueuedConnection);
        return;
    }
    // A hidden grid keeps no old orders. The single blank is trimmed away when an order number is
    // read, so these rows count as empty.
    for (CGGrid* grid :
         {m_pTitleGrid, m_pBuyGrid, m_pBuyTotalGrid, m_pSellGrid, m_pSellTotalGrid}) {
        for (int r = 0; r < int(grid->GetRowCount()); ++r)
            for (int c = 0; c < int(grid->GetColumnCount()); ++c)
                grid->SetItemText(r, c, QStringLiteral(" "), 0);
    }
}

void COutstandingOrdersInq::OnColoursChanged() {
    const win::COLORREF back = ToColorRef(OutstandingOrdersListWindowColour(0)),
                        text = ToColorRef(OutstandingOrdersListWindowColour(1));
    for (CGGrid* grid :
         {m_pTitleGrid, m_pBuyGrid, m_pBuyTotalGrid, m_pSellGrid, m_pSellTotalGrid}) {
        grid->SetBkColor(back);
        grid->SetTextColor(text);
        grid->SetBkColorEntry(back, 0, -1, GridScope::All);
        grid->SetTextColorEntry(text, 0, -1, GridScope::All);
        grid->viewport()->update();
    }
    // The selected row stays black on white whatever colours the window is given, so it is set
    // again after the general colours.
    for (CGGrid* list : {m_pBuyGrid, m_pSellGrid}) {
        list->SetSelRowBkColor(kWhite);
        list->SetSelRowTextColor(kOutstandingOrdersListBlack);
    }
}

// While the criteria are shown the base class places the focus. In list mode it goes to the buy
// list, even if the selected order is a sell order; the selection is not changed.
void COutstandingOrdersInq::OnSetFocus() {
    if (m_nDisplayState != kListShown) {
        CComInquiryWnd::OnSetFocus();
        return;
    }
    m_pBuyGrid->setFocus();
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(2);
    gApp.m_bMarketWatchHadFocus = 0;
    gApp.m_bOptionChainHadFocus = 0;
}

// --- the ring of orders ---

int COutstandingOrdersInq::OrderCount(int grid) const {
    // Counting stops at the first row without an order number, which relies on the rows being
    // filled from the top without gaps. Two orders in rows 0 and 1 give 2, a full list gives 4.
    int count = 0;
    while (count < kOutstandingOrdersListRows && OrderNumberAt(grid, count) != 0)
        ++count;
    return count;
}

double COutstandingOrdersInq::OrderNumberAt(int grid, int row) const {
    // A row outside the list gives 0, the value for no order, so a current row of -1 can be passed
    // in directly.
    if (row < 0 || row >= kOutstandingOrdersListRows) return 0;
    // The number is read from the cell, not from m_Page, so it is the order the user sees. A blank
    // cell converts to 0.
    return List(grid)->GetItemText(row, kOrderNumberColumn).trimmed().toDouble();
}

void COutstandingOrdersInq::SelectListRow(int grid, int row, bool focus) {
    // The other list's selection is dropped first, so at most one of the two lists has a selected
    // row. SelectedOrder asks the buy list first and would otherwise miss a sell order.
    OtherList(grid)->SelectRow(-1);
    List(grid)->SelectRow(row);
    if (focus) List(grid)->setFocus();
}

// Not a plain read: with nothing selected it selects buy row 0. That row may be empty, in which
// case its order number is 0.
std::pair<int, int> COutstandingOrdersInq::SelectedOrder() {
    if (m_pBuyGrid->GetCurRow() >= 0) return {kBuyGridId, m_pBuyGrid->GetCurRow()};
    if (m_pSellGrid->GetCurRow() >= 0) return {kSellGridId, m_pSellGrid->GetCurRow()};
    m_pBuyGrid->SelectRow(0);
    return {kBuyGridId, 0};
}

bool COutstandingOrdersInq::OrderWindowShown() const {
    return inquiry_kit::WindowShown(kWndOrder);
}

void COutstandingOrdersInq::ForwardKey(int key, const double* orderNumber) {
    CMDIChildView* view = CMDIChildView::InSlot(kWndOrder, 0);
    if (!view) return;
    // The message is handled before SendMessage returns, so the number may be a local of the
    // caller. The receiver must not keep the pointer, which is null for keys that carry no order.
    win::SendMessage(view->GetSafeHwnd(), Msg::OrderListKey, win::WPARAM(key),
                     reinterpret_cast<win::LPARAM>(orderNumber));
}

// Moves the selection round the ring formed by the buy orders and then the sell orders. With two
// buys and three sells, Down from buy row 1 goes to sell row 0, Down from sell row 2 goes back to
// buy row 0, and Up from sell row 0 goes to buy row 1.
void COutstandingOrdersInq::OnArrowKey(int grid, int key) {
    // With no selection the move starts from buy row 0.
    int list = grid, row = List(grid)->GetCurRow();
    // The key may come from the list that has the focus while the selected order is in the other
    // one; the move then starts from that order.
    if (row < 0) {
        const auto other = OtherList(grid)->GetCurRow();
        if (other >= 0) {
            list = grid == kBuyGridId ? kSellGridId : kBuyGridId;
            row = other;
        } else {
            list = kBuyGridId;
            row = 0;
        }
    }
    // Taken from the list the move starts in, which may differ from the list that sent the key.
    const int otherList = list == kBuyGridId ? kSellGridId : kBuyGridId;
    int toList = list, toRow = row;
    switch (key) {
    case win::VK_LEFT:
        // Left only leads from the sell to the buy list and Right only the other way. In the list
        // already reached the key does nothing.
        if (list != kSellGridId) return;
        toList = kBuyGridId;
        toRow = 0;
        break;
    case win::VK_RIGHT:
        if (list != kBuyGridId) return;
        toList = kSellGridId;
        toRow = 0;
        break;
    case win::VK_DOWN:
        if (row + 1 < OrderCount(list)) {
            toRow = row + 1;
        } else {
            toList = otherList;
            toRow = 0;
        }
        break;
    case win::VK_UP:
        if (row > 0) {
            toRow = row - 1;
        } else if (list == kSellGridId) {
            toList = kBuyGridId;
            // With no buy orders this is -1, which the test after the switch turns into no move.
            toRow = OrderCount(kBuyGridId) - 1;
        } else {
            toList = kSellGridId;
            toRow = 0;
        }
        break;
    default:
        return;
    }
    // A target without an order is refused and the selection stays. So Down from the last buy
    // order does nothing when there are no sell orders.
    if (toRow < 0 || OrderNumberAt(toList, toRow) == 0) return;
    SelectListRow(toList, toRow, true);
    // An order window on show follows the selection: it is sent the key together with the number
    // of the order just reached.
    if (OrderWindowShown()) {
        const double number = OrderNumberAt(toList, toRow);
        ForwardKey(key, &number);
    }
}

// Sorts the keys of a list into moving, cancelling, paging and changing lists, then those meant
// for the order window. The result is false for a key that has no use here.
bool COutstandingOrdersInq::OnListKey(int grid, int key, unsigned keyData, bool ctrl) {
    switch (key) {
    case win::VK_LEFT:
    case win::VK_UP:
    case win::VK_RIGHT:
    case win::VK_DOWN:
        OnArrowKey(grid, key);
        return true;
    case win::VK_DELETE:
        if (ctrl)
            CancelMatchingOrders();
        else
            CancelSelectedOrder();
        return true;
    case win::VK_PRIOR:
    case win::VK_NEXT:
    case win::VK_END:
    case win::VK_HOME:
        OnPageKey(key);
        return true;
    // Tab starts at the first row of the other list, whichever row was selected in this one.
    case win::VK_TAB: {
        const int other = grid == kBuyGridId ? kSellGridId : kBuyGridId;
        SelectListRow(other, 0, true);
        return true;
    }
    default:
        break;
    }
    // Digits count from the main keys and from the keypad alike, which have different key codes.
    const bool digit =
        (key >= '0' && key <= '9') || (key >= win::VK_NUMPAD0 && key <= win::VK_NUMPAD9);
    // A Return is forwarded only when its key data equals kKeypadEnter exactly; any other Return
    // is left unused.
    const bool keypadEnter = key == win::VK_RETURN && keyData == kKeypadEnter;
    if (key == win::VK_ESCAPE || digit || keypadEnter) {
        // The order window comes first, so an Escape goes to it and this list stays open. Only
        // when no order window is shown does Escape close the inquiry; digits and the keypad's
        // Enter are then left unused.
        if (OrderWindowShown()) {
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(1);
            ForwardKey(key, nullptr);
            return true;
        }
        if (key == win::VK_ESCAPE) {
            CMDIChildView::CloseView();
            CloseView();
            return true;
        }
    }
    return false;
}

// Handles what the five grids report, in list mode only. The order of the tests matters: toggles,
// tips and header clicks return early, so they neither change the selection nor move the focus,
// which the lines at the end do.
bool COutstandingOrdersInq::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    if (m_nDisplayState != kListShown) return false;
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    const bool list = id == kBuyGridId || id == kSellGridId;
    if (list && code == GridNotify::ColumnToggle) {
        // Column 8 has no menu command, so a toggle reported for it is taken and nothing happens.
        if (nm->column >= 0 && nm->column < 8)
            OnListCommand(ColumnCommand(id == kBuyGridId ? kCmdFirstBuyColumn : kCmdFirstSellColumn,
                                        nm->column));
        return true;
    }
    // The menu opens from any of the five grids. There is no return here: the right click goes on
    // to the mouse handling below, which moves the focus.
    if (code == GridNotify::RButtonDown) {
        if (const int command = inquiry_kit::ExecMenu(this, ListMenu())) OnListCommand(command);
    }
    if (code == GridNotify::HeaderTip) {
        // The grid passes the address of a string to be filled with the tip. A column without a
        // tip, such as column 8, leaves it empty and the result is false.
        auto* text = reinterpret_cast<QString*>(nm->extra);
        if (text && nm->info == GridTip::Header && list) {
            *text = GetColumnTip(nm->column);
            return !text->isEmpty();
        }
        return true;
    }
    if (code == GridNotify::HeaderClick) return false;
    if (code == GridNotify::KeyDown && list) {
        const bool ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
        // A used key ends here, since it may already have moved the focus or closed the view. A
        // key not used goes on to the general handling of the lists.
        if (OnListKey(id, int(nm->extra), unsigned(nm->info), ctrl)) return false;
    }
    const bool mouse = code == GridNotify::LButtonDown || code == GridNotify::RButtonDown ||
                       code == GridNotify::LDblClk || code == GridNotify::RDblClk;
    if (list) {
        // A click beside the rows has a negative row and opens no order.
        if ((code == GridNotify::LButtonDown || code == GridNotify::LDblClk) && nm->row >= 0)
            OnGridClick(id, nm->row, code == GridNotify::LDblClk);
        // A click with either button leaves the selection to the clicked list alone, as
        // SelectListRow does for the keys.
        if (mouse) {
            OtherList(id)->SelectRow(-1);
            List(id)->setFocus();
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(2);
        }
        return true;
    }
    // From here on the sender is the title or a totals grid. Escape there works as it does in the
    // buy list.
    if (code == GridNotify::KeyDown && int(nm->extra) == win::VK_ESCAPE) {
        OnListKey(kBuyGridId, win::VK_ESCAPE, 0, false);
        return false;
    }
    // The title and totals grids do not keep the focus: it goes to the buy list, and both
    // selections are dropped, so no order remains selected.
    m_pBuyGrid->setFocus();
    m_pBuyGrid->SelectRow(-1);
    m_pSellGrid->SelectRow(-1);
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(2);
    return true;
}

// --- the hand-over to the order window ---

void COutstandingOrdersInq::OnGridClick(int grid, int row, bool doubleClick) {
    // A click always hands the order over as a cancellation. A double click also sets fetchAtOnce,
    // which a single click leaves at 0.
    OrderPreset preset{};
    preset.operation = kCancellation;
    preset.orderNumber = OrderNumberAt(grid, row);
    preset.source = kSourceClick;
    preset.market = int16_t(m_nMarket);
    preset.fetchAtOnce = doubleClick ? 1 : 0;
    GetOrderLauncher()->OpenOrderWindow(preset);
    // Opening the order window may take the focus. After a single click the list takes it back, so
    // the arrow keys go on working there; after a double click it stays where the opening left it.
    if (!doubleClick) List(grid)->setFocus();
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(2);
}

// Hands over the selected order with the operation the command names. If nothing was selected,
// SelectedOrder has just selected buy row 0, and an empty list gives order number 0. The focus
// returns to the list that holds the order.
int COutstandingOrdersInq::OnOrderCommand(int operation) {
    const auto [grid, row] = SelectedOrder();
    OrderPreset preset{};
    preset.operation = int16_t(operation);
    preset.orderNumber = OrderNumberAt(grid, row);
    preset.source = kSourceCommand;
    preset.market = int16_t(m_nMarket);
    preset.fetchAtOnce = 1;
    GetOrderLauncher()->OpenOrderWindow(preset);
    List(grid)->setFocus();
    return 0;
}

// Fills a preset from the selected order and from the contract of the inquiry. The operation is
// read and not set, so the caller must have filled it in before the call.
int COutstandingOrdersInq::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 1;
    // The current rows are read directly, since SelectedOrder would change the selection. With no
    // row selected in either list the order number becomes 0.
    const int buyRow = m_pBuyGrid->GetCurRow();
    const bool buy = buyRow >= 0 && buyRow < kOutstandingOrdersListRows;
    preset->orderNumber = buy ? OrderNumberAt(kBuyGridId, buyRow)
                              : OrderNumberAt(kSellGridId, m_pSellGrid->GetCurRow());
    preset->source = kSourceDefaults;
    preset->market = kMarketCD;
    preset->fetchAtOnce = 0;
    const ContractCriteria& c = m_QueryContract;
    SetFieldText(preset->bookType, ::FieldText(c.marketType));
    SetFieldText(preset->instrument, ::FieldText(c.instrumentName));
    SetFieldText(preset->symbol, ::FieldText(c.symbol));
    InstrumentName name{};
    SetFieldText(name.name, ::FieldText(c.instrumentName));
    InstrumentRecord instrument{};
    // Without a local database, or when the instrument is not found, the id is 0 and the preset
    // takes the series below.
    const int id = gLocalDB && gLocalDB->GetInstrumentInfo(name, &instrument) == 0
                       ? instrument.instrumentId
                       : 0;
    // An id of 200 still takes the series; 201 is the first to take expiry, strike and option
    // type.
    if (id > kOutstandingOrdersListLastCashInstrument) {
        SetFieldText(preset->expiry, ::FieldText(c.expiry));
        SetFieldText(preset->strike, ::FieldText(c.strike));
        SetFieldText(preset->optionType, ::FieldText(c.optionType));
    } else {
        SetFieldText(preset->series, ::FieldText(c.series));
    }
    // A new order of the list's contract takes its quantity and price from the market watch's
    // row of that contract.
    if (preset->operation == kOpOrderEntry)
        if (auto* watch = dynamic_cast<CMarketWatch*>(gHandlerShell.GetVisibleMarketWatch()))
            watch->FillPresetFromSelRow(*preset);
    return 1;
}

// --- the context menu ---

std::vector<COutstandingOrdersInq::MenuItem> COutstandingOrdersInq::ListMenu() const {
    const CPrintView* view = CPrintView::GetPrintView();
    // No print view counts as not printing.
    const bool printing = view && view->IsPrinting();
    std::vector<MenuItem> columns;
    // Each list has its own eight items, as its columns are hidden separately. The check mark
    // comes from the width, 0 meaning hidden, so there is no flag to keep in step.
    for (const bool buy : {true, false}) {
        const CGGrid* list = buy ? m_pBuyGrid : m_pSellGrid;
        for (int c = 0; c < 8; ++c)
            columns.push_back({(buy ? QStringLiteral("&Buy ") : QStringLiteral("&Sell ")) +
                                   QLatin1String(kColumnItems[c]),
                               ColumnCommand(buy ? kCmdFirstBuyColumn : kCmdFirstSellColumn, c),
                               true,
                               list->GetColumnWidth(c) != 0,
                               {}});
    }
    return inquiry_kit::ListMenu({kCmdSystemConfig, kCmdGridLines, kCmdHeader, kCmdCaption,
                                  kCmdPrintPreview, kCmdPrint, kCmdExport, kCmdCopy},
                                 std::move(columns), m_bGridLines, m_pBuyGrid->IsHeaderVisible(),
                                 FrameHasCaption(), printing);
}

// Carries out a menu choice; the grids' own column toggles come through here too, so both ways of
// hiding a column behave alike.
void COutstandingOrdersInq::OnListCommand(int command) {
    auto toggleColumn = [&](CGGrid* list, int column) {
        const int width = list->GetColumnWidth(column);
        // Hiding sets the width to 0, which loses the former width. Showing the column again gives
        // the default width, not one the user may have set.
        list->SetColumnWidth(column, width != 0 ? 0 : ColumnDefaultWidth(column), 1);
    };
    for (int c = 0; c < 8; ++c) {
        if (command == ColumnCommand(kCmdFirstBuyColumn, c)) return toggleColumn(m_pBuyGrid, c);
        if (command == ColumnCommand(kCmdFirstSellColumn, c)) return toggleColumn(m_pSellGrid, c);
    }
    switch (command) {
    case kCmdSystemConfig:
        OnMenuCommand(CComInquiryWnd::kCmdSysConfig);
        break;
    case kCmdCaption:
        OnMenuCommand(CComInquiryWnd::kCmdToggleCaption);
        break;
    case kCmdExport: {
        for (CGGrid* grid :
             {m_pTitleGrid, m_pBuyGrid, m_pBuyTotalGrid, m_pSellGrid, m_pSellTotalGrid})
            grid->ClearRangeSelection();
        // A cancelled dialog and a missing chooser both give an empty path, and nothing is
        // written.
        const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
        if (path.isEmpty()) break;
        // The result is the text of a failure, empty when the file was written.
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
    case kCmdHeader: {
        // The headers are hidden only when both are on show; otherwise both are shown. The two
        // lists therefore end up alike, as LayoutGrids expects.
        const bool shown = m_pBuyGrid->IsHeaderVisible() && m_pSellGrid->IsHeaderVisible();
        for (CGGrid* list : {m_pBuyGrid, m_pSellGrid})
            list->ShowHeader(shown ? 0 : 1);
        // The lists change their top and height with the header, 36 and 82 against 51 and 67, so
        // they must be placed again.
        LayoutGrids();
        break;
    }
    case kCmdGridLines:
        m_bGridLines = m_bGridLines ? 0 : 1;
        for (CGGrid* list : {m_pBuyGrid, m_pSellGrid}) {
            list->SetHorzGridLines(m_bGridLines);
            list->SetVertGridLines(m_bGridLines);
        }
        break;
    default:
        break;
    }
}

// Column 8 and any number outside the list give an empty tip.
QString COutstandingOrdersInq::GetColumnTip(int column) const {
    if (column < 0 || column >= 8) return QString();
    return QString::fromLatin1(kColumns[column].tip);
}

// --- the reports ---

QStringList COutstandingOrdersInq::ListLines(CGGrid& list, const QString& separator, bool heading) {
    // The columns on show only: one hidden from the menu (width 0) is left out.
    QStringList lines;
    bool first = true;
    // Maps a place on the screen to a column number. The width is looked up by column number,
    // while the text is asked for by place, so the lines follow the order in which the columns are
    // shown.
    const std::vector<int>& order = list.GetColumnOrderArray();
    for (int p = 0; p < int(list.GetColumnCount()); ++p) {
        if (list.GetColumnWidth(order[size_t(p)]) == 0) continue;
        QStringList column;
        list.GetRangeText(column, 0, p, int(list.GetRowCount()) - 1, p, heading, true, separator);
        // The first visible column starts the lines and later ones are added with the separator,
        // so no line begins with one. With every column hidden the result is empty, without even a
        // heading.
        if (first) {
            lines = column;
            first = false;
            continue;
        }
        for (qsizetype i = 0; i < std::min(lines.size(), column.size()); ++i)
            lines[i] += separator + column[i];
    }
    return lines;
}

QStringList COutstandingOrdersInq::ReportLines(const QString& separator, const QString& joiner,
                                               const QString& firstLine) {
    // Builds the form shared by the export and the clipboard: title, lists, totals and closing
    // line, with buy and sell next to each other. The separator stands between columns, the joiner
    // between the two sides.
    QStringList lines{firstLine};
    for (const QString& line : ListLines(*m_pTitleGrid, separator, false))
        lines << QString() << Blanks(12) + line;
    const QStringList buy = ListLines(*m_pBuyGrid, separator, true);
    const QStringList sell = ListLines(*m_pSellGrid, separator, true);
    // Row i of the buy list shares a line with row i of the sell list, and entry 0 holds the
    // headings. The loop stops at the shorter side so that neither index runs past its end.
    for (qsizetype i = 0; i < std::min(buy.size(), sell.size()); ++i)
        lines << QString() << buy[i] + QLatin1Char(' ') + joiner + sell[i];
    const QStringList buyTotal = ListLines(*m_pBuyTotalGrid, separator, false);
    const QStringList sellTotal = ListLines(*m_pSellTotalGrid, separator, false);
    for (qsizetype i = 0; i < std::min(buyTotal.size(), sellTotal.size()); ++i)
        lines << QString() << QString() << Blanks(9) + buyTotal[i] + joiner + sellTotal[i];
    lines << QString() << Blanks(47) + QStringLiteral("End of OUTSTANDING  ORDERS  REPORT");
    return lines;
}

QStringList COutstandingOrdersInq::ExportLines(const QString& path) {
    // The path decides the form: a text file has a bar between the two sides, any other file a
    // comma, and the column separator is chosen from the same path.
    const bool text = ReportFile::IsTextPath(path);
    return ReportLines(ReportFile::ExportSeparator(path),
                       text ? QStringLiteral("      |      ") : QStringLiteral("      ,"),
                       Blanks(47) + QStringLiteral("OUTSTANDING  ORDERS  REPORT"));
}

QString COutstandingOrdersInq::ClipboardText() {
    // A tab serves as separator and joiner alike, so that a paste into a spreadsheet puts each
    // column into its own cell.
    const QString tab(QLatin1Char('\t'));
    return ListReport::ClipboardText(
        ReportLines(tab, tab, Blanks(47) + QStringLiteral("OUTSTANDING  ORDER  REPORT")));
}

void COutstandingOrdersInq::BuildPrintLines() {
    CPrintView* view = CPrintView::GetPrintView();
    // The lines belong to the print view and must not be replaced while it is printing.
    if (!view || view->IsPrinting()) return;
    QStringList& lines = view->Lines();
    lines.clear();
    // The closing text goes in second, ahead of the data, whereas ReportLines puts it last.
    lines << QStringLiteral("OUTSTANDING ORDERS  REPORT")
          << QStringLiteral("End of OUTSTANDING ORDERS  REPORT");
    for (const QString& line : ListLines(*m_pTitleGrid, Blanks(6), false))
        lines << QString() << line;
    const QString rule(101, QLatin1Char('-'));
    // One side of the printed report: caption, list with headings, totals and a rule. The sides
    // are printed one below the other, not next to each other as in the export.
    auto side = [&](CGGrid& list, CGGrid& total, const char* caption) {
        lines << QString() << QString() << QString() << QString() << QLatin1String(caption)
              << QString();
        for (const QString& line : ListLines(list, Blanks(2), true))
            lines << QString() << line;
        for (const QString& line : ListLines(total, Blanks(3), false))
            lines << QString() << QString() << line;
        lines << QString() << rule;
    };
    side(*m_pBuyGrid, *m_pBuyTotalGrid, "BUY DATA:- ");
    side(*m_pSellGrid, *m_pSellTotalGrid, "SELL DATA:- ");
    lines << QString() << QString() << QString() << QString();
}
