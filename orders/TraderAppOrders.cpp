// The application's order-entry commands: buy and sell, spread orders, order modification and
// cancellation, quick cancellation, trade modification and cancellation and the order status
// windows. None builds a request: each decides which window supplies the contract, has it fill
// an order preset and hands the preset to the order launcher. They live with the launcher,
// which the shell does not link.

#include "orders/OrderCommands.h"

#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/TraderApp.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"

#include <QMdiArea>

namespace {

// The application's check of the user's rights, which tells a refusal to the user.
bool Allowed(int functionId) {
    return gHandlerShell.IsFunctionAllowed(functionId) != 0;
}

// The kind is asked of the shell on every call, so a command that tests it more than once keeps
// the answer in a local.
int RowKind() {
    return gHandlerShell.GetMarketWatchSelectedRowKind();
}

// Any side other than kBuy gives kSpreadSell. The result goes into m_nPendingSpreadSide or a
// preset's origin; the spread commands turn it back into kBuy or kSell for the preset's side.
int PendingSideOf(int side) {
    return side == PresetSide::kBuy ? PresetSide::kSpreadBuy : PresetSide::kSpreadSell;
}

// The empty braces start the preset from its default values, so a field that no window fills is
// not left indeterminate.
OrderPreset NewPreset(int16_t side, int16_t operation) {
    OrderPreset p{};
    p.side = side;
    p.operation = operation;
    return p;
}

// The view of a visible window of the kind, null when none is on screen.
CMDIChildView* Visible(int kind) {
    return gHandlerShell.FindVisibleWindow(kind);
}

// The window receives an operation code, or the side for a buy or sell, in wParam and takes the
// command over: each caller returns straight afterwards without launching a preset.
void SendOperation(CMDIChildView* view, win::UINT message, int operation) {
    win::SendMessage(view->GetSafeHwnd(), message, win::WPARAM(operation), 0);
}

void Launch(const OrderPreset& preset) {
    GetOrderLauncher()->OpenOrderWindow(preset);
}

// The view in the frame of a window: the pane on show.
CMDIChildView* FrameView(CMDIChildView* view) {
    // The view must not be null. Without a frame, or with a frame that shows no view, the view
    // itself is the answer, so the result is never null.
    CMDIChild* frame = view->GetFrame();
    return frame && frame->GetView() ? frame->GetView() : view;
}

// The visible market watch as the source of a preset; 0 when none is on screen or it offers
// nothing.
int FillFromMarketWatch(OrderPreset& preset) {
    CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch();
    if (!watch) return 0;
    // The flag is set on the market watch itself, before the question is put to the pane its frame
    // shows, which can be a different view.
    watch->SetPresetSourceFlag(1);
    return FrameView(watch)->GetOrderDefaults(&preset);
}

// The window of the active child frame, or the market watch when that frame is hidden and a
// market watch is on screen; null without an active frame.
CMDIChildView* FallbackSource() {
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    QMdiArea* area = main ? main->MdiArea() : nullptr;
    // The cast also gives null when the active subwindow is of another class, so such a window
    // supplies nothing.
    auto* frame = area ? dynamic_cast<CMDIChild*>(area->activeSubWindow()) : nullptr;
    if (!frame) return nullptr;
    if (frame->isHidden()) {
        if (CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch()) {
            watch->SetPresetSourceFlag(1);
            return FrameView(watch);
        }
    }
    // A frame on screen answers with its own view, as does a hidden one when no market watch is
    // visible. The view can be null, which is why the callers test the result before using it.
    return frame->GetView();
}

// The chain is looked up in slot 0 and may be missing, so each caller tests for null.
CMDIChildView* OptionChain() {
    return CMDIChildView::InSlot(kWndOptionChain, 0);
}

// The command is posted, not sent, so it runs from the message queue after the present handler has
// returned. Whatever it needs must already be stored in the application by then.
void PostMainCommand(int id) {
    if (auto* main = dynamic_cast<win::CMsgTarget*>(gApp.m_pMainFrame))
        win::PostMessage(main->GetSafeHwnd(), win::WM_COMMAND, win::WPARAM(id), 0);
}

// The market watch is the source of a buy or sell with no contract window, from a market by
// order, while the preset-source flag is set or while presets come from the market watch
// (unless a market by aggregate is the contract window).
bool WatchIsSource(const CMDIChildView* active) {
    // The null test has to come first, since the other terms read the window's kind. A false
    // result therefore promises the caller a window. Example: with only m_bDefaultFromMW set, a
    // kWndMBA window gives false and fills the preset itself, while a kWndMBP-like window of
    // another kind gives true.
    return !active || active->GetWindowKind() == kWndMBO || gApp.m_bPresetFromMarketWatch ||
           (gApp.m_bDefaultFromMW && active->GetWindowKind() != kWndMBA);
}

} // namespace

// --- buy and sell ---

static void BuyOrSell(CTraderApp& app, int16_t side) {
    // The option chain comes before the rights check because its commands make that check
    // themselves; checking here too could tell the user of a refusal twice.
    if (gApp.GetOptionChainActive()) {
        side == PresetSide::kBuy ? app.BuyFromOptionChain() : app.SellFromOptionChain();
        return;
    }
    const int row = RowKind();
    // An asset row ends the command before the rights check, so no refusal is shown, and it does
    // so whichever contract window is active.
    if (row == WatchRowKind::kAsset) return;
    if (!Allowed(OrderFunction::kOrderEntry)) return;
    // An auction inquiry on screen goes before every contract window and gets the side, not an
    // operation code.
    if (CMDIChildView* auction = Visible(kWndAucInquiry)) {
        SendOperation(auction, Msg::InquiryOrderCommand, side);
        return;
    }
    OrderPreset preset = NewPreset(side, PresetOp::kOrderEntry);
    CMDIChildView* active = gHandlerShell.GetActiveContractWindow();
    if (WatchIsSource(active)) {
        // A cross-currency row calls the spread command directly, because OnSpreadOrder turns such
        // a row away. A buy, for example, stores kSpreadBuy, which SpreadFromMarketWatch turns
        // into a preset with side kBuy and origin kSpreadBuy.
        if (row == WatchRowKind::kCrossCurrency) {
            app.m_nPendingSpreadSide = PendingSideOf(side);
            app.SpreadFromMarketWatch();
            return;
        }
        if (row == WatchRowKind::kSpread) {
            // The side must be stored before the command is posted: OnSpreadOrder reads it later,
            // when this function's locals are gone.
            app.m_nPendingSpreadSide = PendingSideOf(side);
            PostMainCommand(OrderCommand::kSpreadOrder);
            return;
        }
        if (!FillFromMarketWatch(preset)) return;
    } else if (active->GetWindowKind() == kWndSpdMBPDetails) {
        // The spread market by price opens the spread order itself.
        preset.operation = PresetOp::kSpreadOrder;
        // The origin carries the side to the window. The result is not needed, and launching here
        // as well would open the order a second time.
        preset.origin = PendingSideOf(side);
        active->GetOrderDefaults(&preset);
        return;
    } else if (!active->GetOrderDefaults(&preset)) {
        return;
    }
    Launch(preset);
}

void CTraderApp::OnBuyOrderEntry() {
    BuyOrSell(*this, PresetSide::kBuy);
}

void CTraderApp::OnSellOrderEntry() {
    BuyOrSell(*this, PresetSide::kSell);
}

static int BuyOrSellFromOptionChain(CTraderApp& app, int16_t side) {
    // Zero means only that the option chain is not active. Every other way out returns 1, even
    // when the right is refused or nothing is opened, so 1 says the command has been dealt with
    // and not that an order window appeared.
    if (!gApp.GetOptionChainActive()) return 0;
    if (!Allowed(OrderFunction::kOrderEntry)) return 1;
    if (CMDIChildView* auction = Visible(kWndAucInquiry)) {
        SendOperation(auction, Msg::InquiryOrderCommand, side);
        return 1;
    }
    OrderPreset preset = NewPreset(side, PresetOp::kOrderEntry);
    CMDIChildView* active = gHandlerShell.GetActiveContractWindow();
    CMDIChildView* chain = OptionChain();
    int filled = 0;
    // Only an active market by order hands the choice to the market watch. With any other contract
    // window, or none, the chain itself fills the preset.
    if (active && active->GetWindowKind() == kWndMBO) {
        const int row = RowKind();
        if (row == WatchRowKind::kCrossCurrency) {
            app.m_nPendingSpreadSide = PendingSideOf(side);
            app.SpreadFromMarketWatch();
            return 1;
        }
        if (row == WatchRowKind::kSpread) {
            app.m_nPendingSpreadSide = PendingSideOf(side);
            PostMainCommand(OrderCommand::kSpreadOrder);
            return 1;
        }
        filled = FillFromMarketWatch(preset);
    } else {
        filled = chain ? chain->GetOrderDefaults(&preset) : 0;
    }
    if (filled) Launch(preset);
    return 1;
}

int CTraderApp::BuyFromOptionChain() {
    return BuyOrSellFromOptionChain(*this, PresetSide::kBuy);
}

int CTraderApp::SellFromOptionChain() {
    return BuyOrSellFromOptionChain(*this, PresetSide::kSell);
}

// --- spread orders ---

int CTraderApp::SpreadFromOptionChain() {
    // Zero lets OnSpreadOrder go on to its own sources. A result of 1 stops it there, even after a
    // refusal or when the chain offers nothing.
    if (!gApp.GetOptionChainActive()) return 0;
    if (!Allowed(OrderFunction::kSpreadOrder)) return 1;
    OrderPreset preset = NewPreset(PresetSide::kBuy, PresetOp::kSpreadOrder);
    // A side left by an earlier buy or sell is dropped, so the spread starts as kBuy with no
    // origin side.
    m_nPendingSpreadSide = kNoSpreadSide;
    preset.origin = kNoSpreadSide;
    CMDIChildView* chain = OptionChain();
    if (chain && chain->GetOrderDefaults(&preset)) Launch(preset);
    return 1;
}

void CTraderApp::OnSpreadOrder() {
    if (SpreadFromOptionChain()) return;
    const int row = RowKind();
    // These cases end the command silently, before the rights check. Cross-currency rows reach a
    // spread order through SpreadFromMarketWatch instead, which makes no such test.
    if (gApp.m_bMultiLegEntryOpen == 1 || row == WatchRowKind::kCrossCurrency ||
        row == WatchRowKind::kAsset)
        return;
    if (!Allowed(OrderFunction::kSpreadOrder)) return;
    CMDIChildView* active = gHandlerShell.GetActiveContractWindow();
    // Only a pending kSpreadSell gives kSell. With no pending side the preset has side kBuy and
    // origin kNoSpreadSide, so the origin still tells a plain spread command from a buy.
    OrderPreset preset = NewPreset(
        m_nPendingSpreadSide == PresetSide::kSpreadSell ? PresetSide::kSell : PresetSide::kBuy,
        PresetOp::kSpreadOrder);
    preset.origin = m_nPendingSpreadSide;
    // Unlike WatchIsSource, this test makes no exception for any kind of window: either flag is
    // enough to choose the market watch.
    if (!active || gApp.m_bPresetFromMarketWatch || gApp.m_bDefaultFromMW) {
        if (!FillFromMarketWatch(preset)) {
            // Once copied into the preset, the pending side is cleared on every way out, so that
            // it serves one order and does not turn the next spread into a sell.
            m_nPendingSpreadSide = kNoSpreadSide;
            return;
        }
    } else if (active->GetWindowKind() == kWndSpdMBPDetails) {
        // This window opens the order itself, as in BuyOrSell, so the preset is not launched here.
        active->GetOrderDefaults(&preset);
        m_nPendingSpreadSide = kNoSpreadSide;
        return;
    }
    Launch(preset);
    m_nPendingSpreadSide = kNoSpreadSide;
}

void CTraderApp::SpreadFromMarketWatch() {
    // The caller stores the pending side first, since both the preset's side and its origin are
    // taken from it.
    if (!Allowed(OrderFunction::kSpreadOrder)) return;
    OrderPreset preset = NewPreset(
        m_nPendingSpreadSide == PresetSide::kSpreadSell ? PresetSide::kSell : PresetSide::kBuy,
        PresetOp::kSpreadOrder);
    preset.origin = m_nPendingSpreadSide;
    const CMDIChildView* active = gHandlerShell.GetActiveContractWindow();
    // With a contract window active, the market watch is used only while one of the two flags is
    // set. The pending side is cleared below whether or not an order was launched.
    if (!active || gApp.m_bPresetFromMarketWatch || gApp.m_bDefaultFromMW)
        if (FillFromMarketWatch(preset)) Launch(preset);
    m_nPendingSpreadSide = kNoSpreadSide;
}

// --- modification, cancellation, quick cancellation, trades ---

static void ChangeOrder(int16_t side, int16_t operation) {
    if (!Allowed(OrderFunction::kOrderEntry)) return;
    // The windows are tried in a fixed order and only the first one on screen gets the command.
    // With the inquiry and the list both visible, for example, the list is not told.
    if (CMDIChildView* inquiry = Visible(kWndOutstandingOrdersInq)) {
        SendOperation(inquiry, Msg::InquiryOrderCommand, operation);
        return;
    }
    if (CMDIChildView* spread = Visible(kWndSpdOutOrdDetails)) {
        SendOperation(spread, Msg::SpreadOutstandingCommand, operation);
        return;
    }
    if (CMDIChildView* list = Visible(kWndOutstandingVList)) {
        SendOperation(list, Msg::OutstandingListCommand, operation);
        return;
    }
    OrderPreset preset = NewPreset(side, operation);
    CMDIChildView* source = FallbackSource();
    // Without such a window the active frame supplies the order. Nothing opens when there is no
    // source or it returns zero.
    if (source && source->GetOrderDefaults(&preset)) Launch(preset);
}

void CTraderApp::OnOrderModification() {
    ChangeOrder(PresetSide::kSell, PresetOp::kOrderModification);
}

void CTraderApp::OnOrderCancellation() {
    ChangeOrder(PresetSide::kBuy, PresetOp::kOrderCancellation);
}

void CTraderApp::OnQuickOrderCancellation() {
    if (!Allowed(OrderFunction::kOrderEntry)) return;
    OrderPreset preset = NewPreset(PresetSide::kBuy, PresetOp::kQuickCancellation);
    CMDIChildView* source = nullptr;
    // Quick cancellation does not look for the outstanding order windows. While the option chain
    // is active only a visible chain will do; a hidden one ends the command and does not fall back
    // to the active frame.
    if (gApp.GetOptionChainActive()) {
        source = OptionChain();
        if (source && !source->isVisible()) source = nullptr;
    } else {
        source = FallbackSource();
    }
    if (source && source->GetOrderDefaults(&preset)) Launch(preset);
}

static void ChangeTrade(int16_t operation) {
    if (!Allowed(OrderFunction::kTradeChange)) return;
    // Trades follow the pattern of ChangeOrder with their own right and windows: the inquiry comes
    // before the list, and the active frame is asked only when neither is on screen.
    if (CMDIChildView* inquiry = Visible(kWndPreviousTradesInq)) {
        SendOperation(inquiry, Msg::InquiryOrderCommand, operation);
        return;
    }
    if (CMDIChildView* list = Visible(kWndPrevTradesVList)) {
        SendOperation(list, Msg::PrevTradesListCommand, operation);
        return;
    }
    OrderPreset preset = NewPreset(PresetSide::kBuy, operation);
    CMDIChildView* source = FallbackSource();
    if (source && source->GetOrderDefaults(&preset)) Launch(preset);
}

void CTraderApp::OnTradeModification() {
    ChangeTrade(PresetOp::kTradeModification);
}

void CTraderApp::OnTradeCancellation() {
    ChangeTrade(PresetOp::kTradeCancellation);
}

// --- status windows ---

static void OpenStatus(int functionId, int kind, int16_t operation) {
    if (!Allowed(functionId)) return;
    OrderPreset preset = NewPreset(PresetSide::kNone, operation);
    // Below the limit a status window must be created first, and a failure ends the command. At
    // the limit creation is skipped and the command goes on: with a maximum of 1 and one open, 1 <
    // 1 is false and CreateStatusWindow is not called.
    if (gApp.m_WindowKinds.OpenCount(kind) < gApp.m_WindowKinds.MaxInstances(kind) &&
        !COrderLauncher::CreateStatusWindow(kind))
        return;
    // The window and its message are chosen by the same flag and must stay paired, because the
    // spread window is addressed with a message of its own.
    const bool spread = operation == PresetOp::kSpreadOrderStatus;
    if (CMDIChildView* inquiry =
            Visible(spread ? kWndSpdOutOrdDetails : kWndOutstandingOrdersInq)) {
        SendOperation(inquiry, spread ? Msg::SpreadOutstandingCommand : Msg::InquiryOrderCommand,
                      operation);
        return;
    }
    if (CMDIChildView* list = Visible(kWndOutstandingVList)) {
        SendOperation(list, Msg::OutstandingListCommand, operation);
        return;
    }
    // The status window opens even when the active window offers nothing.
    CMDIChildView* source = FallbackSource();
    // A source may have altered the preset before returning zero, so the operation is put back to
    // make sure the launcher still gets the status request.
    if (!source || !source->GetOrderDefaults(&preset)) preset.operation = operation;
    Launch(preset);
}

void CTraderApp::OnOrderStatus() {
    OpenStatus(OrderFunction::kOrderStatus, kWndOrderStatus, PresetOp::kOrderStatus);
}

void CTraderApp::OnSpreadOrderStatus() {
    OpenStatus(OrderFunction::kSpreadOrderStatus, kWndSpdOrderStatus, PresetOp::kSpreadOrderStatus);
}

// True means that the id belongs to an order command, not that the command succeeded; false leaves
// the id to the caller.
bool CTraderApp::OnOrderCommand(int id) {
    switch (id) {
    case OrderCommand::kBuy:
        OnBuyOrderEntry();
        return true;
    case OrderCommand::kSell:
    case OrderCommand::kSellKeypad:
        OnSellOrderEntry();
        return true;
    case OrderCommand::kSpreadOrder:
        OnSpreadOrder();
        return true;
    case OrderCommand::kModify:
        OnOrderModification();
        return true;
    case OrderCommand::kCancel:
        OnOrderCancellation();
        return true;
    case OrderCommand::kQuickCancel:
        OnQuickOrderCancellation();
        return true;
    case OrderCommand::kTradeModify:
        OnTradeModification();
        return true;
    case OrderCommand::kTradeCancel:
        OnTradeCancellation();
        return true;
    case OrderCommand::kOrderStatus:
        OnOrderStatus();
        return true;
    case OrderCommand::kSpreadOrderStatus:
        OnSpreadOrderStatus();
        return true;
    default:
        return false;
    }
}

void InstallOrderCommands(CTraderApp& app) {
    // The application is the connection's context, so the connection ends with either object. The
    // main frame must exist already, otherwise nothing is connected. Calling this twice would run
    // each command twice. Other ids also arrive here and are ignored.
    if (CZOVAMain* frame = app.MainFrame())
        QObject::connect(frame, &CZOVAMain::CommandIssued, &app,
                         [&app](int id) { app.OnOrderCommand(id); });
}
