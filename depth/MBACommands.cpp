// The market-by-aggregate window's user side: grid notifications, keys and mouse, the moves of
// the selection between the levels, orders from a level, the order defaults, the popup menu and
// its commands, the report, and the saved state.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "depth/DepthKit.h"
#include "depth/MBAWnd.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "printing/ListReport.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <cstring>

namespace {

constexpr int kMBACommandsHeaderHeight = 15;
constexpr int kReportField = 19; // the report shows at most this much of a field's text
// Instruments with an id up to this get no expiry, strike or option type in GetOrderDefaults.
constexpr int16_t kCashIdLimit = 200;
// The columns of a level's price and cumulative quantity.
constexpr int kBuyPrice = 4, kBuyQuantity = 3, kSellPrice = 0, kSellQuantity = 1;

QString Blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

void OpenWithLauncher(const OrderPreset& preset) {
    GetOrderLauncher()->OpenOrderWindow(preset);
}

CMDIChildView* VisibleOrderWindow() {
    return gHandlerShell.FindVisibleWindow(kWndOrder);
}

bool ShiftHeld() {
    // GetKeyState sets the high bit of its short result while the key is down, which makes the
    // value negative; a test for nonzero would also react to the toggle bit.
    return win::GetKeyState(win::VK_SHIFT) < 0;
}

} // namespace

// Orders leave the window through this replaceable function, with the order launcher as its
// default.
std::function<void(const OrderPreset&)> CMBAWnd::s_fnOpenOrder = OpenWithLauncher;

// --- grid notifications, keys and mouse ---

win::LRESULT CMBAWnd::OnGridNotify(const NMGRID& nm) {
    // A right-button press shows the menu first and then carries on to the switch, where it is
    // also handled as a press on a level.
    const int id = int(nm.hdr.idFrom);
    const int code = int(nm.hdr.code);
    CMDIChild* frame = GetFrame();
    const auto focusMode = [frame](int mode) { DepthKit::SetFocusMode(frame, mode); };
    if (code == GridNotify::RButtonDown) {
        DepthKit::TakeKeysForMenu(frame, this);
        ShowContextMenu();
    }
    CGGrid* grid = Grid(id);
    if (code == GridNotify::ColumnToggle) {
        // Valid columns are 0 to 4; a toggle for another column changes nothing but is still
        // answered with 0.
        if (nm.column >= 0 && nm.column < 5)
            DepthKit::ToggleColumn(grid, nm.column, m_nColumnWidth);
        return 0;
    }
    if (code == GridNotify::LButtonDown) SetPresetSourceFlag(0);
    if (code == GridNotify::HeaderClick) return 0;
    const bool onBuy = id == kBuyGridId;
    CGGrid* other = onBuy ? m_pSellGrid : m_pBuyGrid;
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
    case GridNotify::LDblClk:
    case GridNotify::RDblClk: {
        // A true result means the press is used up; only otherwise does it open an order.
        if (DepthKit::PressDepthGrid(frame, code, grid, other, onBuy, nm.row)) break;
        // An order takes the opposite side of the level it answers: a buy level leads to a sell
        // order and a sell level to a buy order.
        const int side = onBuy ? PresetSide::kSell : PresetSide::kBuy;
        if (code == GridNotify::LDblClk) {
            if (onBuy) focusMode(kFocusMarketWatch);
            OpenOrderFromLevel(side, id, -1);
        } else {
            OpenOrderFromLevel(side, id, 1);
        }
        break;
    }
    case GridNotify::KeyDown: {
        const int key = int(nm.extra);
        switch (key) {
        case win::VK_TAB:
            // Tab runs from the criteria fields to the buy grid, on to the sell grid and back to
            // the instrument field; Shift+Tab runs the other way. The grid being left loses its
            // selection, because OnKeyDown tells the active side by which grid has a current row.
            DepthKit::ClearSelection(grid);
            if (onBuy && ShiftHeld()) {
                // Searched from the last field backwards, so that disabled ones are skipped. The
                // break inside leaves this loop only, not the switch.
                for (int f = kWapField; f >= kInstrumentField; --f)
                    if (QWidget* field = GetInput(f); field && field->isEnabled()) {
                        field->setFocus(Qt::BacktabFocusReason);
                        break;
                    }
            } else if (onBuy || ShiftHeld()) {
                other->SelectRow(0);
                other->setFocus();
            } else {
                GetInput(kInstrumentField)->setFocus(Qt::TabFocusReason);
            }
            break;
        case win::VK_RETURN:
            OpenOrderFromLevel(onBuy ? PresetSide::kSell : PresetSide::kBuy, id, -1);
            break;
        case win::VK_ESCAPE:
            // While an order window is visible Escape belongs to it: the key is passed on and this
            // window stays open.
            if (CMDIChildView* order = VisibleOrderWindow()) {
                focusMode(kFocusMarketWatch);
                win::SendMessage(order->GetSafeHwnd(), Msg::AggregateKey, win::VK_ESCAPE, 0);
                return 0;
            }
            DepthKit::ClearSelection(grid);
            CloseView();
            break;
        case win::VK_LEFT:
        case win::VK_RIGHT:
        case win::VK_UP:
        case win::VK_DOWN:
            return MoveSelection(id, key);
        default:
            break;
        }
        break;
    }
    }
    return 1;
}

int CMBAWnd::MoveSelection(int gridId, int key) {
    // From no selection Up and Down start at the first buy level, which is selected even while
    // it is empty.
    if ((key == win::VK_UP || key == win::VK_DOWN) && m_pBuyGrid->GetCurRow() < 0 &&
        m_pSellGrid->GetCurRow() < 0) {
        m_pBuyGrid->SelectRow(0);
        // The focus moves only if the buy side has a filled row; otherwise row 0 is selected and
        // the focus stays where it was.
        if (DepthKit::FilledRows(m_pBuyGrid, kBuyQuantity) > 0) m_pBuyGrid->setFocus();
        return 0;
    }
    DepthKit::MoveSelection(m_pBuyGrid, m_pSellGrid, Grid(gridId), key, kBuyQuantity,
                            kSellQuantity);
    return 0;
}

// Returns 1 when the focus has moved to a grid, and 0 when ordinary field-to-field tabbing should
// go on. Backwards only the instrument field leads to a grid, the sell grid.
int CMBAWnd::OnTabFromField(int field) {
    if (ShiftHeld()) {
        if (field != kInstrumentField) return 0;
        DepthKit::ClearSelection(m_pBuyGrid);
        m_pSellGrid->SelectRow(0);
        m_pSellGrid->setFocus();
        return 1;
    }
    // Any enabled field further on keeps Tab among the fields; disabled ones count as absent, so
    // the last enabled field is the one that leads to the buy grid.
    for (int f = field + 1; f <= kWapField; ++f)
        if (GetInput(f)->isEnabled()) return 0;
    DepthKit::ClearSelection(m_pSellGrid);
    m_pBuyGrid->SelectRow(0);
    m_pBuyGrid->setFocus();
    return 1;
}

void CMBAWnd::keyPressEvent(QKeyEvent* e) {
    CMDIChildView::keyPressEvent(e);
    OnKeyDown(int(win::TranslateKeyEvent(*e).vk));
}

void CMBAWnd::OnKeyDown(int key) {
    if (key == win::VK_ESCAPE) return; // the view's own Escape closed it
    // Without a visible order window the keys have no use here, and the focus goes to the market
    // watch.
    if (!VisibleOrderWindow()) {
        gHandlerShell.FocusMarketWatch();
        return;
    }
    // If both grids have a current row, the buy grid wins.
    const bool onBuy = m_pBuyGrid->GetCurRow() >= 0;
    if (!onBuy && m_pSellGrid->GetCurRow() < 0) return;
    CGGrid* grid = onBuy ? m_pBuyGrid : m_pSellGrid;
    const int row = grid->GetCurRow();
    if (key == win::VK_RETURN) {
        OpenOrderFromLevel(onBuy ? PresetSide::kSell : PresetSide::kBuy,
                           onBuy ? kBuyGridId : kSellGridId, -1);
    } else if (key == win::VK_UP) {
        grid->setFocus();
        if (row > 0) grid->SelectRow(row - 1);
    } else if (key == win::VK_DOWN) {
        grid->setFocus();
        // Down stops at the last filled row: with three filled rows and row 2 selected, 3 < 3
        // fails and the selection stays.
        if (row + 1 < DepthKit::FilledRows(grid, onBuy ? kBuyQuantity : kSellQuantity))
            grid->SelectRow(row + 1);
    }
}

void CMBAWnd::mousePressEvent(QMouseEvent* e) {
    CMDIChildView::mousePressEvent(e);
    if (e->button() != Qt::RightButton) return;
    DepthKit::TakeKeysForMenu(GetFrame(), this);
    ShowContextMenu();
    // The selections go only after the menu call has returned, so the menu still runs with them in
    // place.
    DepthKit::ClearSelection(m_pBuyGrid);
    DepthKit::ClearSelection(m_pSellGrid);
}

// --- orders ---

bool CMBAWnd::LevelFigures(bool fromBuy, QString* price, QString* quantity) const {
    const CGGrid* grid = fromBuy ? m_pBuyGrid : m_pSellGrid;
    // With no row selected GetCurRow is negative and the first level is used instead.
    const int row = std::max(grid->GetCurRow(), 0);
    // The outputs are left untouched on false, which happens for a grid without that row.
    if (row >= int(grid->GetRowCount())) return false;
    *price = grid->GetItemText(row, fromBuy ? kBuyPrice : kSellPrice);
    // A cell holding only blanks, as CloseView writes them, comes out empty, which is what the
    // callers test for.
    while (price->startsWith(QLatin1Char(' ')))
        price->remove(0, 1);
    int32_t cumulative = 0;
    grid->GetItemLong(row, fromBuy ? kBuyQuantity : kSellQuantity, cumulative);
    *quantity = QString::number(cumulative);
    return true;
}

// The side alone decides which grid is read: a sell order takes its figures from the buy grid.
void CMBAWnd::OpenOrderFromLevel(int side, int, int click) {
    // The levels shown are those of the request sent last, also while its fields are being
    // edited: the order takes that request's contract, never the fields' texts of the moment.
    OrderPreset p{};
    p.side = int16_t(side);
    p.operation = PresetOp::kOrderEntry;
    p.source = PresetSource::kMarketByAggregateToo;
    ::SetFieldString(p.instrument, m_Remembered.instrument);
    ::SetFieldString(p.symbol, m_Remembered.symbol);
    ::SetFieldString(p.expiry, m_Remembered.expiry);
    ::SetFieldString(p.strike, m_Remembered.strike);
    ::SetFieldString(p.optionType, m_Remembered.optionType);
    // The click value travels on as the order's origin: -1 for a left double click or Enter, 1 for
    // the other presses.
    p.origin = click;
    QString price, quantity;
    if (!LevelFigures(side == PresetSide::kSell, &price, &quantity)) return;
    // A level without a price or with a cumulative quantity of 0 opens nothing; the half-filled
    // preset is simply dropped.
    if (price.isEmpty() || quantity == QLatin1String("0")) return;
    ::SetFieldString(p.price, price);
    ::SetFieldString(p.quantity, quantity);
    s_fnOpenOrder(p);
}

// The caller must set the preset's side beforehand, since it selects the grid to read. On a 0
// result the contract fields and the source may already have been written, so the preset should
// not be taken as unchanged.
int CMBAWnd::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 0;
    OrderPreset& p = *preset;
    ::SetFieldString(p.instrument, m_Remembered.instrument);
    ::SetFieldString(p.symbol, m_Remembered.symbol);
    p.source = PresetSource::kMarketByAggregate;
    // An unknown instrument has the id -1 and is therefore treated like a cash one here.
    if (GetInstrumentId(m_Remembered.instrument) > kCashIdLimit) {
        ::SetFieldString(p.expiry, m_Remembered.expiry);
        ::SetFieldString(p.strike, m_Remembered.strike);
        ::SetFieldString(p.optionType, m_Remembered.optionType);
    }
    QString price, quantity;
    if (!LevelFigures(p.side == PresetSide::kSell, &price, &quantity)) return 0;
    // Fails only if price and quantity are both missing, whereas OpenOrderFromLevel requires both
    // to be there.
    if (price.isEmpty() && quantity == QLatin1String("0")) return 0;
    ::SetFieldString(p.price, price);
    ::SetFieldString(p.quantity, quantity);
    return 1;
}

// --- popup menu and commands ---

std::unique_ptr<QMenu> CMBAWnd::BuildContextMenu() {
    using namespace DepthKit;
    // The menu has a Qt parent and an owning pointer at once. That works because the pointer
    // deletes it first, and a deleted QObject takes itself off its parent's list.
    auto menu = std::make_unique<QMenu>(this);
    AddMenuHead(*menu, *this,
                {true, m_bHighlight != 0, m_bGridLines == 1,
                 m_pBuyGrid->IsHeaderVisible() || m_pSellGrid->IsHeaderVisible(), kToggleHeaders});
    menu->addSeparator();
    AddCommand(*menu, kExport, QStringLiteral("&Export"));
    AddCommand(*menu, kCopy, QStringLiteral("&Copy"));
    return menu;
}

void CMBAWnd::ShowContextMenu() {
    DepthKit::RunMenu(*BuildContextMenu(), [this](unsigned id) { DoCommand(id); });
}

// Reached from the popup menu and from WM_COMMAND with an id in the command range; unknown ids do
// nothing.
void CMBAWnd::DoCommand(unsigned commandId) {
    switch (int(commandId)) {
    case kSystemConfiguration:
        ShowAppearanceSettings(m_nWindowKind,
                               gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this));
        break;
    case kToggleGridLines:
        m_bGridLines = m_bGridLines ? 0 : 1;
        ApplyGridLines();
        break;
    case kExport:
        m_pBuyGrid->SelectRange(-1, -1, -1, -1);
        m_pSellGrid->SelectRange(-1, -1, -1, -1);
        ExportToFile();
        break;
    case kCopy:
        CopyToClipboard();
        break;
    case kToggleCaption:
        ToggleCaption(0);
        break;
    case kToggleHighlight:
        m_bHighlight = m_bHighlight ? 0 : 1;
        // The marked cells keep their pair numbers; only the colours behind pairs 1 and 2 are
        // reloaded, so the change shows without new data.
        OnColoursChanged();
        break;
    case kToggleHeaders: {
        const bool hide = m_pBuyGrid->IsHeaderVisible() && m_pSellGrid->IsHeaderVisible();
        // Only the top edge moves, so the bottom stays put: with headers hidden the buy grid
        // starts at 131 + 15 = 146 instead of 131.
        const int shift = hide ? kMBACommandsHeaderHeight : 0;
        m_pBuyGrid->ShowHeader(hide ? 0 : 1);
        m_pSellGrid->ShowHeader(hide ? 0 : 1);
        m_pBuyGrid->setGeometry(m_BuyRect.adjusted(0, shift, 0, 0));
        m_pSellGrid->setGeometry(m_SellRect.adjusted(0, shift, 0, 0));
        break;
    }
    default:
        break;
    }
}

void CMBAWnd::ApplyGridLines() {
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetHorzGridLines(m_bGridLines);
        g->SetVertGridLines(m_bGridLines);
        g->viewport()->update();
    }
}

// --- the report ---

QStringList CMBAWnd::ReportLines(bool clipboard, bool textForm) {
    // Cuts each value to kReportField characters, so a long text cannot push the rest of the line
    // far out.
    const auto field = [this](int f) { return FieldText(f).left(kReportField); };
    const QString tab = QStringLiteral("\t");
    QStringList lines{Blanks(47) + (clipboard ? QStringLiteral("MARKET  BY  AGGREGATE REPORT")
                                              : QStringLiteral("MARKET  BY  AGGREGATE  REPORT"))};
    lines << QString()
          << QStringLiteral("Instrument: ") + field(kInstrumentField) + tab +
                 QStringLiteral("Symbol: ") + field(kSymbolField) + tab +
                 QStringLiteral("Expiry: ") + field(kExpiryField) + tab +
                 QStringLiteral("Strike: ") + field(kStrikeField) + tab +
                 QStringLiteral("Opt. Type: ") + field(kOptionTypeField) + tab;
    QString view = QStringLiteral("MBA View: ") + field(kViewField) + tab;
    const int id = int(qobject_cast<CGEdit*>(GetInput(kViewField))->GetCurItemId());
    // Indexed by the view id less kUserCumValue, so the order here has to follow the numbering of
    // the user-defined views: value, quantity, WAP. The range test below keeps the index within 0
    // to 2.
    const std::pair<int, const char*> figures[] = {
        {kCumValueField, "Cum Value: "}, {kCumQtyField, "Cum Qty: "}, {kWapField, "WAP: "}};
    if (id >= MbaView::kUserCumValue && id <= MbaView::kUserWap) {
        const auto& [figure, name] = figures[id - MbaView::kUserCumValue];
        view += QStringLiteral("Type: ") + field(kSideField) + tab + QLatin1String(name) +
                field(figure) + tab;
    }
    lines << QString() << view << QString()
          << QStringLiteral("Mid Price: ") + GetLabel(kMidPriceLabel)->text();
    // The clipboard form is tested first, so textForm counts only for files: blanks in a text
    // file, commas in the other kind.
    const QString separator = clipboard  ? QStringLiteral("\t ")
                              : textForm ? Blanks(7)
                                         : QStringLiteral("      ,");
    const QString join = clipboard  ? QStringLiteral("\t ")
                         : textForm ? QStringLiteral("      |      ")
                                    : QStringLiteral("      ,");
    DepthKit::ForEachPair(DepthKit::RangeLines(m_pBuyGrid, true, separator),
                          DepthKit::RangeLines(m_pSellGrid, true, separator),
                          [&](const QString& buy, const QString& sell) {
                              lines << QString() << buy + QStringLiteral(" ") + join + sell;
                          });
    lines << QString()
          << Blanks(47) + (clipboard ? QStringLiteral("End of MARKET  BY  AGGREGATE  REPORT")
                                     : QStringLiteral("End of MARKET  BY  AGGREGATE REPORT"));
    return lines;
}

void CMBAWnd::CopyToClipboard() {
    ListReport::CopyToClipboard(ReportLines(true, false));
}

void CMBAWnd::ExportToFile() {
    DepthKit::ExportReport(this, GetSafeHwnd(), kExportName,
                           [this](bool textForm) { return ReportLines(false, textForm); });
}

// --- saved state ---

QByteArray CMBAWnd::GetThemeState() {
    m_strTitle = GetFrame() ? GetFrame()->windowTitle() : GetCaption();
    const int32_t ints[3] = {m_pBuyGrid->IsHeaderVisible(), m_pSellGrid->IsHeaderVisible(),
                             m_bGridLines};
    QByteArray texts;
    // Two text slots the window keeps empty.
    gHandler.PackStrings({QString(), QString()}, 2, texts);
    // The record is three native int32 values, 12 bytes in all, followed by the packed texts.
    // ApplyThemeState reads the flags by position, so their order and size must stay.
    return QByteArray(reinterpret_cast<const char*>(ints), sizeof ints) + texts;
}

void CMBAWnd::ApplyThemeState(const QByteArray* state) {
    // The header flags are kept in the record but the headers stay as they are.
    if (state && size_t(state->size()) >= 3 * sizeof(int32_t)) {
        int32_t ints[3];
        // Copied rather than cast, as the byte array gives no promise of int32 alignment. A record
        // shorter than 12 bytes leaves the grid-lines flag as it was.
        std::memcpy(ints, state->constData(), sizeof ints);
        m_bGridLines = ints[2];
    }
    SetCaption(m_strTitle);
    if (GetFrame()) GetFrame()->setWindowTitle(m_strTitle);
    ApplyGridLines();
    // Highlighting as the layout keeps it, through its command so that the colour pairs follow.
    m_bHighlight = m_bHighlight ? 0 : 1;
    // The command flips the flag back: 1 became 0 just above and is 1 again after this, so the
    // only lasting effect is the reloaded colours.
    DoCommand(kToggleHighlight);
    CMDIChildView::ApplyThemeState(state);
}
