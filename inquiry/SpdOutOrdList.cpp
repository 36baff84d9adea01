// The two lists of the spread outstanding orders window: their keys (with an order window open
// they move it from order to order), clicks and the application's order commands handing an
// order to the order launcher, the context menu and the report forms.

#include "inquiry/SpdOutOrdDetails.h"

#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "inquiry/InquiryListKit.h"
#include "orders/OrderLauncher.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QLineEdit>
#include <QMouseEvent>

namespace {

constexpr int16_t kSourceSpreadList = 15;
// Operation codes for OrderPreset: OnGridNotify passes 4 for a left press or double click and 3
// for a right press.
constexpr int kOpenForCancellation = 4, kOpenForModification = 3;
constexpr int kFocusOrderWindow = 1;
constexpr char kSpdOutOrdListFirstPage[] = "First Page being viewed";
constexpr char kEndOfPage[] = "End of Page";

// Pads on the left to the width. Truncation is off, so a longer text stays whole and pushes the
// later columns to the right; where the width must hold, cut the text first, as ReportBody does
// for the totals.
QString Right(const QString& text, int width) {
    return text.rightJustified(width, QLatin1Char(' '), false);
}

using inquiry_kit::Blanks;

} // namespace

// --- rows ---

int CSpdOutOrdDetails::RowCount(int grid) const {
    // Counts the orders, not the grid's own rows; any id other than the sell list's means the buy
    // list.
    return grid == kSellGridId ? m_nSellCount : m_nBuyCount;
}

// Reads the number back from the cell's text, so the order number column must hold a plain number.
// A row outside the list or a text that does not convert gives 0, which the callers take as "no
// order here".
double CSpdOutOrdDetails::OrderNumberAt(int grid, int row) const {
    if (row < 0 || row >= RowCount(grid)) return 0;
    return List(grid)->GetItemText(row, kOrderNumberColumn).trimmed().toDouble();
}

// Keeps at most one selected row across both lists by clearing the other list first. The key
// handlers rely on this: they find the list in use by asking whether the buy list has a current
// row. Row -1 clears both.
void CSpdOutOrdDetails::SelectRow(int grid, int row, bool focus) {
    OtherList(grid)->SelectRow(-1);
    List(grid)->SelectRow(row);
    if (focus) List(grid)->setFocus();
}

bool CSpdOutOrdDetails::OrderWindowShown() const {
    return inquiry_kit::WindowShown(kWndOrder);
}

// The order number is passed as the address of a caller's local variable, so it holds only until
// this call returns. It must therefore be sent and not posted, and the receiver has to copy the
// value. Null means the key comes without an order.
void CSpdOutOrdDetails::ForwardKey(int key, const double* orderNumber) {
    CMDIChildView* view = CMDIChildView::InSlot(kWndOrder, 0);
    if (!view) return;
    if (CMDIChild* frame = GetFrame()) frame->SetDefaultFocusMode(kFocusOrderWindow);
    win::SendMessage(view->GetSafeHwnd(), Msg::SpreadOrderKey, win::WPARAM(key),
                     reinterpret_cast<win::LPARAM>(orderNumber));
}

// An order number of 0 is passed on as it is, so the launcher is also called when no order is
// chosen. The click flag sets fetchAtOnce: a double click and OnOrderCommand set it, a single
// press does not.
void CSpdOutOrdDetails::OpenLauncher(int operation, double orderNumber, bool click) {
    OrderPreset preset{};
    preset.operation = int16_t(operation);
    preset.orderNumber = orderNumber;
    preset.source = kSourceSpreadList;
    preset.market = kMarketCD;
    preset.fetchAtOnce = click ? 1 : 0;
    GetOrderLauncher()->OpenOrderWindow(preset);
}

// --- keys ---

bool CSpdOutOrdDetails::OnListKeyDown(int grid, int key, bool ctrl) {
    // Cleared on each key-down, so a page message that OnListKeyUp writes stays until the next key
    // is pressed.
    ShowStatus(QString());
    // Taken before the key acts: an arrow that moves the selection leaves the order it came from
    // here, and no selection leaves 0.
    m_dLastOrder = OrderNumberAt(grid, List(grid)->GetCurRow());
    const bool orderWindow = OrderWindowShown();
    switch (key) {
    case win::VK_TAB: {
        // Buy list, sell list, then the first edit the user may type in.
        QWidget* next = m_pSell;
        if (grid == kSellGridId) {
            // Leaving the sell list with no edit enabled keeps next null, and the focus stays
            // where it is.
            next = nullptr;
            for (const int edit : {kMemberEdit, kBranchEdit, kUserEdit, kAccountEdit})
                if (GetInput(edit)->isEnabled()) {
                    next = GetInput(edit);
                    break;
                }
        }
        if (next) next->setFocus();
        if (next == GetInput(kBranchEdit) || next == GetInput(kUserEdit) ||
            next == GetInput(kAccountEdit)) {
            m_pBuy->SelectRow(-1);
            m_pSell->SelectRow(-1);
        } else if (List(grid)->GetCurRow() >= 0) {
            // The selection goes over to the first order of the other list, or is cleared in both
            // when that list is empty. The focus was already set above, so SelectRow must not set
            // it again.
            const int other = grid == kBuyGridId ? kSellGridId : kBuyGridId;
            SelectRow(other, RowCount(other) > 0 ? 0 : -1, false);
        }
        return false;
    }
    case win::VK_RETURN:
        // With an order window open, Return belongs to that window; otherwise it submits this one.
        if (orderWindow)
            ForwardKey(13, nullptr);
        else
            Submit();
        return false;
    case win::VK_ESCAPE:
        // Escape first serves an open order window and only drops the selection here. The view
        // itself closes only when no order window is shown.
        if (orderWindow) {
            ForwardKey(27, nullptr);
            m_pBuy->SelectRow(-1);
            m_pSell->SelectRow(-1);
        } else {
            CloseView();
        }
        return false;
    // Held back from the list here; the jump is made in OnListKeyUp when the key is released.
    case win::VK_PRIOR:
    case win::VK_NEXT:
    case win::VK_END:
    case win::VK_HOME:
        return false;
    case win::VK_DELETE:
        if (ctrl)
            CancelAllOrders();
        else
            CancelSelectedOrder();
        return false;
    default:
        break;
    }
    const bool arrow =
        key == win::VK_UP || key == win::VK_DOWN || key == win::VK_LEFT || key == win::VK_RIGHT;
    // The arrows are special only while an order window is open; without one the list moves its
    // own row.
    if (!arrow || !orderWindow) return true;
    if (key == win::VK_UP || key == win::VK_DOWN) {
        // The list holding the selection decides, not the one that reported the key.
        const int on = m_pBuy->GetCurRow() >= 0 ? kBuyGridId : kSellGridId;
        const int row = List(on)->GetCurRow();
        const int to = key == win::VK_UP ? row - 1 : row + 1;
        // At either end nothing moves and no key is forwarded: with 3 orders and row 2 selected,
        // Down gives 3, which is not below the count.
        if (row < 0 || to < 0 || to >= RowCount(on)) return false;
        const double number = OrderNumberAt(on, to);
        SelectRow(on, to, false);
        ForwardKey(key, &number);
        return false;
    }
    // Left leads only from the sell list to the buy list and Right only the other way; the outward
    // arrows are left to the list.
    const bool across = (key == win::VK_LEFT && grid == kSellGridId) ||
                        (key == win::VK_RIGHT && grid == kBuyGridId);
    if (!across) return true;
    const int other = grid == kBuyGridId ? kSellGridId : kBuyGridId;
    // Crossing lands on the first order of the other list, whatever row was left. A 0 means that
    // list is empty, so selection and focus stay.
    const double number = OrderNumberAt(other, 0);
    if (number == 0) return true;
    SelectRow(other, 0, true);
    ForwardKey(key, &number);
    return false;
}

void CSpdOutOrdDetails::OnListKeyUp(int grid, int key) {
    switch (key) {
    case win::VK_TAB: {
        // Goes by where the focus is now, not by the list that reported the key, since Tab may
        // have moved it in between. If an edit has the focus, the selection is left alone.
        const QWidget* focused = focusWidget();
        if (focused == m_pBuy || focused == m_pSell) {
            const int list = focused == m_pBuy ? kBuyGridId : kSellGridId;
            SelectRow(list, RowCount(list) > 0 ? 0 : -1, false);
        }
        break;
    }
    case win::VK_ESCAPE:
        m_pBuy->SelectRow(-1);
        m_pSell->SelectRow(-1);
        break;
    case win::VK_PRIOR:
    case win::VK_NEXT:
    case win::VK_END:
    case win::VK_HOME: {
        // Without a selection in the buy list this falls to the sell list, even when neither has
        // one.
        const int on = m_pBuy->GetCurRow() >= 0 ? kBuyGridId : kSellGridId;
        // 5 orders give row 4; an empty list gives 0 instead of -1, so End does not turn into a
        // call that clears the selection.
        const int last = std::max(0, RowCount(on) - 1);
        // Page Up equals Home and Page Down equals End as to the row reached: there is no step by
        // a screenful. Only Home and End also set the focus to the list.
        const bool top = key == win::VK_PRIOR || key == win::VK_HOME;
        SelectRow(on, top ? 0 : last, key == win::VK_END || key == win::VK_HOME);
        ShowStatus(QString::fromLatin1(top ? kSpdOutOrdListFirstPage : kEndOfPage));
        break;
    }
    case win::VK_UP:
    case win::VK_DOWN: {
        const int row = List(grid)->GetCurRow();
        if (key == win::VK_UP && row == 0) ShowStatus(QString::fromLatin1(kSpdOutOrdListFirstPage));
        // The test for row >= 0 matters in an empty list: there the row -1 would equal the count
        // less one and report the end.
        if (key == win::VK_DOWN && row >= 0 && row == RowCount(grid) - 1)
            ShowStatus(QString::fromLatin1(kEndOfPage));
        break;
    }
    default:
        break;
    }
}

// --- clicks and the application's commands ---

void CSpdOutOrdDetails::OnListClick(int grid, int row, int operation, bool doubleClick) {
    OtherList(grid)->SelectRow(-1);
    const double number = OrderNumberAt(grid, row);
    // A click without an order number keeps the last chosen order, unlike a key-down, which
    // overwrites it with 0.
    if (number != 0) m_dLastOrder = number;
    OpenLauncher(operation, number, doubleClick);
}

// Dispatches what the two grids report; idFrom tells which list it was, and the meaning of extra
// depends on the code: a key for the key events, a string to fill for a header tip.
bool CSpdOutOrdDetails::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    const int id = int(nm->hdr.idFrom);
    switch (int(nm->hdr.code)) {
    case GridNotify::KeyDown:
        // A negative key state means the key is down.
        return OnListKeyDown(id, int(nm->extra), win::GetKeyState(win::VK_CONTROL) < 0);
    case GridNotify::KeyUp:
        OnListKeyUp(id, int(nm->extra));
        return true;
    case GridNotify::HeaderClick:
        return false; // never sorted by the user
    case GridNotify::HeaderTip: {
        auto* text = reinterpret_cast<QString*>(nm->extra);
        // The column indexes kTips below, so it must be checked first.
        if (!text || nm->column < 0 || nm->column >= kColumnCount) return false;
        static const char* const kTips[kColumnCount] = {"User Id",     "Account No.",  "Member Id",
                                                        "Buy O/C U/V", "Sell O/C U/V", "Order No.",
                                                        "Quantity",    "Price Diff.",  ""};
        *text = QString::fromLatin1(kTips[nm->column]);
        // The cancel column has an empty tip and so reports none.
        return !text->isEmpty();
    }
    case GridNotify::LButtonDown:
    case GridNotify::LDblClk:
        // Presses on rows past the last order are ignored.
        if (nm->row >= 0 && nm->row < RowCount(id))
            OnListClick(id, nm->row, kOpenForCancellation, nm->hdr.code == GridNotify::LDblClk);
        return true;
    case GridNotify::RButtonDown:
        // Shift with the right button is kept for the menu and must be tested before the row, or
        // it would open the order for modification.
        if (win::GetKeyState(win::VK_SHIFT) < 0) {
            ShowContextMenu();
            return false;
        }
        if (nm->row >= 0 && nm->row < RowCount(id))
            OnListClick(id, nm->row, kOpenForModification, false);
        return true;
    default:
        return true;
    }
}

void CSpdOutOrdDetails::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        m_pBuy->SelectRow(-1);
        m_pSell->SelectRow(-1);
        // The modifiers must be exactly Shift and no other button may be held; with Ctrl+Shift the
        // press goes on to the base class.
        if (e->modifiers() == Qt::ShiftModifier && e->buttons() == Qt::RightButton) {
            ShowContextMenu();
            return;
        }
    }
    CMDIChildView::mousePressEvent(e);
}

// Works without a click: it takes the selected sell order, else the selected buy order, else the
// first row of a list.
win::LRESULT CSpdOutOrdDetails::OnOrderCommand(int operation) {
    int grid = kSellGridId, row = m_pSell->GetCurRow();
    if (row < 0) {
        grid = kBuyGridId;
        row = m_pBuy->GetCurRow();
    }
    if (row < 0) {
        // The buy list comes first unless only the sell list has orders. With 0 buy and 3 sell
        // orders it is the sell list; with both empty it is the buy list, and the order number
        // becomes 0.
        grid = m_nBuyCount > 0 || m_nSellCount == 0 ? kBuyGridId : kSellGridId;
        row = 0;
    }
    List(grid)->setFocus();
    OpenLauncher(operation, OrderNumberAt(grid, row), true);
    return 0;
}

// --- the context menu ---

void CSpdOutOrdDetails::ShowContextMenu() {
    using inquiry_kit::MenuItem;
    const bool header = m_pBuy->IsHeaderVisible() || m_pSell->IsHeaderVisible();
    const bool printing = !ListReport::CanPrint() && CPrintView::GetPrintView();
    const std::vector<MenuItem> items = {
        {QStringLiteral("System Config&uration"), kCmdSystemConfig, true, false, {}},
        {header ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"),
         kCmdHeader,
         true,
         false,
         {}},
        {FrameHasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"),
         kCmdCaption,
         true,
         false,
         {}},
        {QStringLiteral("Print P&review"), kCmdPrintPreview, !printing, false, {}},
        {QStringLiteral("&Print"), kCmdPrint, !printing, false, {}},
        {QString(), 0, true, false, {}},
        {QStringLiteral("&Export"), kCmdExport, true, false, {}},
        {QStringLiteral("&Copy"), kCmdCopy, true, false, {}},
    };
    // 0 stands for no choice, so each command's id must differ from 0.
    if (const int command = inquiry_kit::ExecMenu(this, items)) OnMenuCommand(command);
}

void CSpdOutOrdDetails::OnMenuCommand(int command) {
    switch (command) {
    case kCmdSystemConfig: {
        const int index = gApp.m_WindowKinds.FindWindowIndex(kWndSpdOutOrdDetails, this);
        // A negative index, when the window is not found, becomes 0.
        ShowAppearanceSettings(kWndSpdOutOrdDetails, std::max(0, index));
        break;
    }
    case kCmdHeader: {
        const bool shown = m_pBuy->IsHeaderVisible() && m_pSell->IsHeaderVisible();
        for (CGGrid* list : {m_pBuy, m_pSell})
            list->ShowHeader(shown ? 0 : 1);
        if (!shown) PlaceLists();
        break;
    }
    case kCmdCaption:
        ToggleCaption(0);
        break;
    case kCmdPrintPreview:
    case kCmdPrint:
        // Print and preview fill the same view and differ only in the flag sent afterwards; when
        // filling fails, no command is sent.
        if (!ListReport::FillPrintView(QStringLiteral("Spread Outstanding Orders"),
                                       QStringLiteral("End of Report"), PrintLines()))
            break;
        ListReport::SendPrintCommand(command == kCmdPrint);
        break;
    case kCmdExport: {
        for (CGGrid* list : {m_pBuy, m_pSell})
            list->SelectRange(-1, -1, -1, -1);
        const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
        // An empty path means the dialog was cancelled or none is installed.
        if (path.isEmpty()) break;
        // Write returns the error text, and an empty one means success.
        const QString failure = ReportFile::Write(path, ExportLines(path));
        if (!failure.isEmpty()) ShowStatus(failure);
        break;
    }
    case kCmdCopy:
        ListReport::CopyToClipboard(CopyLines());
        break;
    default:
        break;
    }
}

// --- the reports ---

QStringList CSpdOutOrdDetails::ReportBody(const QString& listJoin, const QString& totalsMiddle) {
    // Builds the part shared by print, export and copy: legs, criteria, both lists side by side,
    // totals. The callers supply only what stands between the two lists and between the two
    // totals.
    QStringList body;
    QString legs;
    const int leg1[6] = {0, 1, 2, 3, 4, 5};
    // The market type label of leg 2 lies outside the run 6 to 10, so the order is spelled out to
    // give both legs the same six columns.
    const int leg2[6] = {kLeg2MarketType, 6, 7, 8, 9, 10};
    // With texts of at most 12 characters, leg 1 takes 5 x 14 + 13 = 83 columns and leg 2 takes 5
    // x 14 + 12 = 82, so the line is 165 wide.
    for (int n = 0; n < 5; ++n)
        legs += Right(LabelText(leg1[n]), 12) + Blanks(2);
    legs += Right(LabelText(leg1[5]), 12) + Blanks(1);
    for (int n = 0; n < 5; ++n)
        legs += Right(LabelText(leg2[n]), 12) + Blanks(2);
    legs += Right(LabelText(leg2[5]), 12);
    body << legs << QString();
    QString criteria = Blanks(4);
    for (const int edit : {kMemberEdit, kBranchEdit, kUserEdit, kAccountEdit})
        criteria += Right(static_cast<QLineEdit*>(GetInput(edit))->text(), 12) + Blanks(2);
    criteria += Blanks(21) + QStringLiteral("TIME: ") + LabelText(kTimeLabel);
    body << criteria << QString();
    QStringList buy, sell;
    m_pBuy->GetRangeText(buy, -1, -1, -1, -1, true, true, Blanks(3));
    m_pSell->GetRangeText(sell, -1, -1, -1, -1, true, true, Blanks(3));
    // Runs to the longer list. With 2 buy and 5 sell lines, the last three start with 104 blanks
    // so that the sell side keeps its column; that number has to match the width of a list line,
    // so change it along with the grid's columns.
    for (qsizetype i = 0; i < std::max(buy.size(), sell.size()); ++i)
        body << (i < buy.size() ? buy[i] : Blanks(104)) + listJoin +
                    (i < sell.size() ? sell[i] : Blanks(104));
    body << QString();
    // Cutting before padding makes each total field exactly 12 wide: "Total" gets 7 blanks in
    // front.
    auto cut = [](const QString& text) { return Right(text.left(12), 12); };
    body << QStringLiteral("\t\t") + Blanks(27) + cut(LabelText(kTotalBuyTitle)) +
                cut(LabelText(kTotalBuy)) + totalsMiddle + cut(LabelText(kTotalSellTitle)) +
                cut(LabelText(kTotalSell));
    return body;
}

QStringList CSpdOutOrdDetails::PrintLines() {
    // The bar is 6 characters wide between the lists, while the totals are 51 + 1 + 27 = 79 apart.
    const QString bar = Blanks(5) + QLatin1Char('|');
    return QStringList{QString()} + ReportBody(bar, Blanks(51) + QLatin1Char('|') + Blanks(27));
}

QStringList CSpdOutOrdDetails::ExportLines(const QString& path) {
    // A text file gets a bar with blanks on both sides, 13 characters in all; other files get 6
    // blanks and a comma. The same separator stands in the totals line.
    const QString separator =
        ReportFile::IsTextPath(path) ? Blanks(6) + "|" + Blanks(6) : Blanks(6) + QLatin1Char(',');
    QStringList lines{Blanks(41) + QStringLiteral("Spread Outstanding Orders Report"), QString()};
    lines << ReportBody(separator, Blanks(33) + separator + Blanks(38));
    lines << QString() << Blanks(41) + QStringLiteral("End of Spread Outstanding Orders Report");
    return lines;
}

QStringList CSpdOutOrdDetails::CopyLines() {
    // Has the export's title and closing line, but a fixed bar, as no file type decides the
    // separator.
    QStringList lines{Blanks(41) + QStringLiteral("Spread Outstanding Orders Report"), QString()};
    lines << ReportBody(Blanks(5) + QLatin1Char('|'), Blanks(42) + QLatin1Char('|') + Blanks(38));
    lines << QString() << Blanks(41) + QStringLiteral("End of Spread Outstanding Orders Report");
    return lines;
}
