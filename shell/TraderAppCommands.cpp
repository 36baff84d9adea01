// The application's menu commands: each checks the user's rights, then opens or reuses a
// window of a kind, runs a dialog of another subsystem, flips a setting, or hands the command
// to the window that owns it.

#include "controls/ContractSelRules.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/CommandTargets.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/SelectedContractSource.h"
#include "shell/SysConfiguration.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMdiArea>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

namespace {

using CommandDialogs::Dialog;

constexpr const char* kTraderAppCommandsCaption = "ZOVA-CDS";
constexpr const char* kTraderAppCommandsNotAvailable = "Function";
// Joined behind the word above, it reads "Function not available!", so the leading space belongs
// to the text.
constexpr const char* kNotAvailableTail = " not available!";
constexpr const char* kTBillInstrument = "FUTIRT";
constexpr const char* kNetPositionCaption = "Net Position";
constexpr const char* kOfflineSheetCaption = "Offline Order Entry";
constexpr const char* kSecurityListCaption = "Security List";
constexpr const char* kOrderLimitsCaption = "Order Limits";
constexpr const char* kUserLimitsCaption = "User Order Value Limits";
constexpr const char* kUserBranchLimitsCaption = "User/Branch Order Value Limits";

// Function ids of the user classes' restriction masks.
enum Function : int {
    // These ids go to CheckFunctionAllowed. RunModal and the modeless table take a negative id to
    // mean that no check is wanted, so an id here must stay zero or above.
    kFnMarketInquiry = 11,
    kFnNetPosition = 17,
    kFnGiveUpTrades = 23,
    kFnOfflineOrderEntry = 26,
    kFnOutstandingOrders = 29,
    kFnSnapQuote = 30,
    kFnSpreadOutstandingOrders = 31,
    kFnActiveSecurityList = 32,
    kFnPreviousTrades = 34,
    kFnMarketMovement = 35,
    kFnActivityLog = 38,
    kFnSpreadActivityLog = 39,
    kFnLiquiditySchedule = 45,
    kFnOrderLimits = 52,
};

// Inquiry-window modes, and the modes the other windows open in.
enum Mode : int {
    // A mode travels as the wParam of Msg::OpenWindow. The value 0 serves twice, as market by
    // order here and as the plain reopen below, so its meaning depends on the kind of window that
    // receives it.
    kModeMarketByOrder = 0,
    kModeMarketByPrice = 1,
    kModeMarketInquiry = 2,
    kModeSpreadMbp = 3,
    kModeSpreadOutstanding = 5,
    kModeSpreadActivityLog = 8,
    kModeTBillMbp = 11,
    kModeOutstandingOrders = 4,
    kModePreviousTrades = 6,
    kModeAuctionInquiry = 9,
    kModeSnapQuote = 10,
    kModeActivityLog = 99,
    kModeReopen = 0,
};

// The focus mode a frame takes for Ctrl+Tab.
constexpr int kFocusFromSwitch = 2;

// The requests of 1260 for the windows that live in worker threads, their threads and their
// entries in the dialog table.
constexpr int kChartingRequest = 67;
// Index for GetThreadWindow. The request above is sent to that thread's window, and the entry
// below is where OnChartingTool then looks for the result.
constexpr int kChartingThread = 6;
constexpr int kChartingEntry = 27;

void Box(const QString& text) {
    win::MessageBox(0, text, QLatin1String(kTraderAppCommandsCaption), win::MB_OK);
}

// Null has two causes, an empty slot or a view that has no frame, so callers test the result
// before they use it.
CMDIChild* TraderAppCommandsFrameOf(int kind, int index = 0) {
    CMDIChildView* view = CMDIChildView::InSlot(kind, index);
    return view ? view->GetFrame() : nullptr;
}

// False also covers a window that does not exist. A caller that acts on "not shown" therefore acts
// on a missing window too.
bool TraderAppCommandsFrameShown(int kind) {
    const CMDIChild* frame = TraderAppCommandsFrameOf(kind);
    return frame && frame->isVisible();
}

int SelectedRowKind() {
    return gHandlerShell.GetMarketWatchSelectedRowKind();
}

// The market-depth and book commands do nothing for an asset or a cross-currency row.
bool AssetOrCrossCurrencyRow(int row) {
    return row == kRowAsset || row == kRowCrossCurrency;
}

win::HWND MainFrameHandle() {
    return gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd;
}

// Posted, not called: the command runs after the present handler has returned, and it takes the
// way of a menu command through the main frame.
void TraderAppCommandsPostToMainFrame(int command) {
    win::PostMessage(MainFrameHandle(), win::WM_COMMAND, static_cast<win::WPARAM>(command), 0);
}

// Enters a window as the one of a kind, in use; its entry's index, or -1 when it has none.
int TakeKindEntry(int kind, win::CMsgTarget* window) {
    // The window is null when a dialog is not a message target (the callers' dynamic_cast fails),
    // and the kind is -1 when a dialog stands for none. Both give -1, which tells the caller that
    // there is no entry to clear later.
    if (!window || kind < 0) return -1;
    const int index = gApp.m_WindowKinds.Register(kind, window);
    if (index >= 0) gApp.m_WindowKinds.SetFree(kind, index, false);
    return index;
}

// The first market watch handles a few commands itself.
void SendToMarketWatch(int command) {
    // Sent, so the market watch has dealt with the command before this returns. Without a market
    // watch the command is dropped.
    if (const CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0))
        win::SendMessage(watch->GetSafeHwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(command),
                         0);
}

// Null while there is no main frame. A dialog made then has no parent to delete it, and
// ExitInstance deletes such dialogs of m_Dialogs itself.
QWidget* Owner() {
    return gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
}

// Gives a frame's view the focus and makes the frame the active one.
void FocusFrame(CMDIChild* frame) {
    if (CMDIChildView* view = frame->GetView()) view->TakeFocus();
    if (QMdiArea* area = frame->mdiArea()) {
        // The object works by its lifetime: it is made before the activation and lives to the end
        // of this block, so that setActiveSubWindow runs while it exists.
        const CMDIChild::ProgramFocus programFocus;
        area->setActiveSubWindow(frame);
    }
}

// Shows the frame of a kind's first window when hidden, hides it when shown.
void ToggleFrame(CMDIChild* frame) {
    // ShowFrame takes 0 to hide and 1 to show. Qt's isVisible() is also false while a parent is
    // hidden, and the frame is then asked to show.
    frame->ShowFrame(frame->isVisible() ? 0 : 1);
}

// A dialog, a window of a worker thread or any other message target, shown in its normal size.
void ShowNormal(QWidget* window) {
    // Shown first, because activateWindow has no effect on a window that is not visible.
    // showNormal also brings a minimized window back.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

// Flips a flag of the application data (a plain or an atomic one) and answers its new value.
template <auto Flag> int Flip() {
    // A reference is needed: the new value must land in gApp, and an atomic flag cannot be copied.
    // Whatever the flag holds, it comes out as 0 or 1, for example 5 becomes 0 and 0 becomes 1.
    auto& flag = gApp.*Flag;
    const int now = flag ? 0 : 1;
    flag = now;
    return now;
}

// The toggles: the flag, and the texts of its new state (none for the last).
struct Toggle {
    int id;
    // Returns the value after the flip, which RunToggle uses to choose between the two texts.
    int (*flip)();
    const char* setText;
    const char* clearedText;
};
// Flip is instantiated once for each flag, so an entry can hold a plain function pointer and the
// whole table can be constant. A new toggle needs an entry here and no handler.
constexpr Toggle kToggles[] = {
    {Cmd::DisableInquiry, &Flip<&CAppData::m_bDisablePrimary>,
     "Inquiry Window will be disabled on defaulting",
     "Inquiry Window will be visible on defaulting"},
    {Cmd::WarningCheck, &Flip<&CAppData::m_bOrderConfirmation>,
     "Enabled Warning check's for Order Entry/Mod/Cxl",
     "Disabled Warning check's for Order Entry/Mod/Cxl"},
    {Cmd::LimitPriceFocus, &Flip<&CAppData::m_bOrderPriceFocus>,
     "Default focus will be on PAISA field for Order Entry/Order Modification",
     "Default focus will be on RUPEE field for Order Entry/Order Modification"},
    {Cmd::ImpliedVolatility, &Flip<&CAppData::m_bImpVolatility>,
     "Implied Volatility will be calculated.", "Implied Volatility will not be calculated."},
    {Cmd::OptionGreeks, &Flip<&CAppData::m_bOptionGreeks>, "Option Greeks will be calculated.",
     "Option Greeks will not be calculated."},
    {Cmd::DefaultFromMarketWatch, &Flip<&CAppData::m_bDefaultFromMW>, nullptr, nullptr},
};

// Flips the flag and says what now holds (OK button): the box's close gives the keyboard back to
// the field that had it, an order window's among them. A toggle that says nothing gives the focus
// to the market watch or the option chain.
void RunToggle(const Toggle& toggle) {
    const int flag = toggle.flip();
    // Only setText decides whether the toggle speaks. An entry that has one needs a clearedText as
    // well, or the box shown after clearing would be empty.
    if (toggle.setText)
        Box(QLatin1String(flag ? toggle.setText : toggle.clearedText));
    else
        gHandlerShell.FocusMarketWatch();
}

// The dialogs that a command only runs modally.
struct ModalCommand {
    int id;
    Dialog dialog;
    int kind = -1; // the kind the dialog is the window of while it runs
};
// OnCommand runs these with function id -1, so no right is checked on this path. A dialog that
// needs a check gets a handler of its own that passes the id to RunModal, as OnNetPosition does.
constexpr ModalCommand kModalCommands[] = {
    {Cmd::TickerSelection, Dialog::TickerSelection},
    {Cmd::OrderEntryDefault, Dialog::OrderEntryDefault},
    {Cmd::AutoLockInterval, Dialog::LockoutInterval},
    {Cmd::ResetUserId, Dialog::ResetUserId, kWndResetUserId},
    {Cmd::ResetPassword, Dialog::ResetPassword, kWndResetPassword},
    {Cmd::TradeModStatus, Dialog::TradeModStatus, kWndTradeModStatus},
    {Cmd::PortfolioMonitor, Dialog::PortfolioMonitor},
    {Cmd::UnlockUser, Dialog::UnlockUser, kWndUnlockUser},
    {Cmd::KillSwitch, Dialog::KillSwitch},
    {Cmd::TradingMemberKillSwitch, Dialog::TradingMemberKillSwitch},
    {Cmd::ExercisePostLiquidation, Dialog::ExPlSheet},
    {Cmd::ReportReprint, Dialog::ReportReprint},
    {Cmd::ExPlOfflineOrderEntry, Dialog::OfflineExPl},
};

// The modeless single instances a command only shows: a new one always, an existing one
// unless the command leaves an existing one alone; some check a function first, and some say
// so when the window cannot be made.
struct ModelessCommand {
    int id;
    Dialog dialog;
    // With true, a repeated command leaves an open dialog untouched: a second YieldCalculator
    // command does nothing, while a second DbSnapshot command raises the open window.
    bool onlyNew;
    int functionId;      // -1: none
    const char* failure; // null: silent
};
constexpr ModelessCommand kModelessCommands[] = {
    {Cmd::VolatilityAndRates, Dialog::VolatilityAndRates, false, -1, nullptr},
    {Cmd::YieldCalculator, Dialog::YieldCalculator, true, -1, nullptr},
    {Cmd::FuturePriceYieldCalculator, Dialog::FuturePriceYieldCalculator, true, -1, nullptr},
    {Cmd::ShortDescriptor, Dialog::ShortDescriptor, true, -1, nullptr},
    {Cmd::DbSnapshot, Dialog::DbSnapshot, false, -1, nullptr},
    {Cmd::OfflinePrint, Dialog::OfflinePrint, false, -1, nullptr},
    {Cmd::OnlinePrint, Dialog::OnlinePrint, false, -1, nullptr},
    {Cmd::ActiveSecurityList, Dialog::ActiveSecurityList, false, kFnActiveSecurityList,
     "Active Security List couldnot be invoked"},
};

// Commands that keys reach but that do nothing.
constexpr int kEmptyCommands[] = {
    Cmd::MultipleIndexData,
    Cmd::BasketTrading,
    Cmd::IndexInquiry,
    Cmd::KeyShiftL,
    Cmd::KeyCtrlW,
    Cmd::Unused32784,
    Cmd::Automatic,
    Cmd::KeyAltPgUp,
    Cmd::Unused32793,
    Cmd::Unused32830,
    Cmd::KeyCtrlShiftAltT,
};

} // namespace

// The tables are searched in turn and the first entry with the id wins, so an id entered in two
// tables runs from the earlier one. True means that the id is known here, not that something
// opened: a refused or empty command also answers true.
bool CTraderApp::OnCommand(int id) {
    for (const ModalCommand& c : kModalCommands)
        if (c.id == id) {
            // RunModal returns when the dialog has closed, so this command, and whoever called it,
            // waits until then.
            RunModal(c.dialog, -1, c.kind);
            return true;
        }
    for (const ModelessCommand& c : kModelessCommands)
        if (c.id == id) {
            // A refused function still counts as handled. Answering false would tell the caller
            // that the application does not know the command.
            if (c.functionId < 0 || CheckFunctionAllowed(c.functionId))
                ShowModeless(c.dialog, c.onlyNew, c.failure);
            return true;
        }
    for (const Toggle& t : kToggles)
        if (t.id == id) {
            RunToggle(t);
            return true;
        }
    // Answered as handled, so that these ids are not taken for unknown ones.
    for (const int empty : kEmptyCommands)
        if (empty == id) return true;
    using App = CTraderApp;
    struct Handler {
        int id;
        // A plain function pointer, so the lambdas in the table capture nothing and get the
        // application as an argument. Being written inside a member function, they may call the
        // private handlers.
        void (*run)(App& app, int id);
    };
    // The second argument is the command id itself. It matters to the entries that pass the
    // command on to the market watch, where one function serves three ids.
    static constexpr Handler kHandlers[] = {
        {Cmd::MarketByOrder, [](App& a, int) { a.OnMarketByOrder(); }},
        {Cmd::MarketByPrice, [](App& a, int) { a.OnMarketByPrice(); }},
        {Cmd::MarketMovement, [](App& a, int) { a.OnMarketMovement(); }},
        {Cmd::MarketInquiry, [](App& a, int) { a.OnMarketInquiry(); }},
        {Cmd::AuctionInquiry, [](App& a, int) { a.OnAuctionInquiry(); }},
        {Cmd::SnapQuote, [](App& a, int) { a.OnSnapQuote(); }},
        {Cmd::SpreadMbp, [](App& a, int) { a.OnSpreadMbp(); }},
        {Cmd::MarketByAggregate, [](App& a, int) { a.ReuseExistingWindow(kWndMBA); }},
        {Cmd::TBillMbp, [](App& a, int) { a.OnTBillMbp(); }},
        {Cmd::OptionsChain, [](App& a, int) { a.OnOptionsChain(); }},
        {Cmd::ChartingTool, [](App& a, int) { a.OnChartingTool(); }},
        {Cmd::OutstandingOrders, [](App& a, int) { a.OnOutstandingOrders(); }},
        {Cmd::ActivityLog, [](App& a, int) { a.OnActivityLog(); }},
        {Cmd::PreviousTrades, [](App& a, int) { a.OnPreviousTrades(); }},
        {Cmd::SpreadOutstandingOrders, [](App& a, int) { a.OnSpreadOutstandingOrders(); }},
        {Cmd::SpreadActivityLog, [](App& a, int) { a.OnSpreadActivityLog(); }},
        {Cmd::FocusSwitch, [](App& a, int) { a.OnFocusSwitch(); }},
        {Cmd::NetPosition, [](App& a, int) { a.OnNetPosition(); }},
        {Cmd::OnlineBackup, [](App& a, int) { a.OnOnlineBackup(); }},
        {Cmd::SecurityList, [](App& a, int) { a.OnSecurityList(0); }},
        {Cmd::SpreadCombinationList, [](App& a, int) { a.OnSecurityList(1); }},
        {Cmd::AssetList, [](App& a, int) { a.OnSecurityList(2); }},
        {Cmd::AdvancedOptionCalculator, [](App& a, int) { a.OnAdvancedOptionCalculator(); }},
        {Cmd::ZeroCouponYieldCurve, [](App& a, int) { a.OnZeroCouponYieldCurve(); }},
        {Cmd::IndexGraph, [](App& a, int) { a.OnIndexGraph(); }},
        {Cmd::BuyBackTrades, [](App& a, int) { a.OnBuyBackTrades(); }},
        {Cmd::OptionsCalculator, [](App& a, int) { a.OnOptionsCalculator(); }},
        {Cmd::ClientMaster, [](App& a, int) { a.OnClientMaster(Dialog::ClientMaster); }},
        {Cmd::DebarredClientMaster, [](App& a, int) { a.OnClientMaster(Dialog::DebarredClient); }},
        {Cmd::LiquiditySchedule, [](App& a, int) { a.OnLiquiditySchedule(); }},
        {Cmd::OfflineOrderEntry, [](App& a, int) { a.OnOfflineOrderEntry(); }},
        {Cmd::GiveUpTrades, [](App& a, int) { a.OnGiveUpTrades(); }},
        {Cmd::OrderLimits, [](App& a, int) { a.OnOrderLimits(); }},
        {Cmd::UserBranchLimits, [](App& a, int) { a.OnUserBranchLimits(); }},
        {Cmd::CloseoutOrderEntry, [](App& a, int) { a.OnCloseoutOrderEntry(); }},
        {Cmd::MultipleTradeCxlMod,
         [](App& a, int) { a.RunModal(Dialog::MultiTradeCxlMod, -1, kWndMultiTradeCxlMod); }},
        {Cmd::SysConfig,
         [](App&, int) {
             // The page is set before the sheet runs, in the same order as on the first start in
             // InitInstance.
             gApp.m_nSysConfigPage = CSysConfiguration::kGeneralPage;
             ShowSystemConfiguration();
         }},
        {Cmd::Help, [](App& a, int) { a.OnHelp(); }},
        {Cmd::FullMessageWindow, [](App& a, int) { a.OnFullMessageWindow(); }},
        {Cmd::MessageWindow, [](App& a, int) { a.OnMessageWindow(); }},
        {Cmd::OnlineFilter, [](App& a, int) { a.OnOnlineFilter(); }},
        {Cmd::OfflineFilter, [](App& a, int) { a.OnOfflineFilter(); }},
        {Cmd::MenuBar, [](App& a, int) { a.OnMenuBar(); }},
        {Cmd::CDTicker, [](App& a, int) { a.OnCDTicker(); }},
        {Cmd::AssetWindow, [](App& a, int) { a.OnAssetWindow(); }},
        {Cmd::MarketWatch, [](App&, int command) { SendToMarketWatch(command); }},
        {Cmd::ContractDescriptor, [](App&, int command) { SendToMarketWatch(command); }},
        {Cmd::SortMarketWatch, [](App&, int command) { SendToMarketWatch(command); }},
        {Cmd::NotAvailable,
         [](App&, int) {
             Box(QLatin1String(kTraderAppCommandsNotAvailable) + QLatin1String(kNotAvailableTail));
         }},
        {Cmd::RestrictedKey, [](App& a, int) { a.OnRestrictedKey(); }},
    };
    for (const Handler& h : kHandlers)
        if (h.id == id) {
            h.run(*this, id);
            return true;
        }
    return false;
}

// --- rights ---

int CTraderApp::CheckFunctionAllowed(int functionId) const {
    // The class is chosen before the function is looked up. With no restriction class the answer
    // is 1 at once, without asking about the function.
    const CAppData::RestrictionChoice choice = gApp.ChooseRestrictionClass();
    if (choice.nClass == kNoRestrictionClass || !gApp.IsFunctionRestricted(functionId)) return 1;
    // The refusal holds either way; bTold only decides whether the user sees a box. With bTold
    // false the command simply does nothing.
    if (choice.bTold) TellRestricted();
    return 0;
}

void CTraderApp::TellRestricted() {
    Box(QLatin1String(kRestrictedUser));
}

void CTraderApp::OnRestrictedKey() {
    // No function id is involved: the key does nothing but tell the user of the restriction, and
    // for an unrestricted user it does nothing at all.
    const CAppData::RestrictionChoice choice = gApp.ChooseRestrictionClass();
    if (choice.nClass != kNoRestrictionClass && choice.bTold) TellRestricted();
}

// --- opening procedures ---

CMDIChildView* CTraderApp::TakeSingleWindow(int kind, bool release) {
    CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    // GetFreeWindow is asked first, and its answer counts only when slot 0 holds a view. This is
    // the normal way out; the lines below deal with a window that is in use or missing.
    if (gApp.GetFreeWindow(kind, 1) && view) return view;
    // Only a shown window with a frame can be taken while it is in use. A missing or hidden one
    // ends in the error box, so a null result has already been told to the user and callers just
    // return.
    if (!view || !view->isVisible() || !view->GetFrame()) {
        Box(QLatin1String(kOpenTaskError));
        return nullptr;
    }
    // Without release the window in use is handed back as it stands, and the caller's OpenWindow
    // message reaches it while it is still shown.
    if (release) {
        // In use and shown: hidden, and taken over for the new use.
        view->GetFrame()->ShowFrame(0);
        gApp.m_WindowKinds.SetFree(kind, 0, true);
    }
    return view;
}

void CTraderApp::OpenInInquiryWindow(int mode) {
    // Posted, so the window changes to its new mode after this command has returned. A null view
    // has already been reported by TakeSingleWindow.
    if (CMDIChildView* view = TakeSingleWindow(kWndComInquiry, true))
        win::PostMessage(view->GetSafeHwnd(), Msg::OpenWindow, static_cast<win::WPARAM>(mode), 0);
}

void CTraderApp::OpenCreatedWindow(int kind, int mode, bool focus) {
    WindowKindTable& table = gApp.m_WindowKinds;
    // Slots count from 0, so the number of open windows is also the index of the next slot. With
    // none open and a maximum of 1, slot 0 is freed and the creator is asked for one window; with
    // one open, creation is skipped.
    const int open = table.OpenCount(kind);
    if (open < table.MaxInstances(kind)) {
        table.SetFree(kind, open, true);
        CWindowCreator creator;
        if (!creator.CreateByKind(kind, 1)) return;
    }
    // Reached for a window just created as well as for an old one. Slot 0 is the one taken,
    // whichever slot was filled above.
    CMDIChildView* view = TakeSingleWindow(kind, true);
    if (!view) return;
    if (focus) view->TakeFocus();
    win::PostMessage(view->GetSafeHwnd(), Msg::OpenWindow, static_cast<win::WPARAM>(mode), 0);
}

void CTraderApp::ReuseExistingWindow(int kind) {
    // Nothing is created here: a kind without a window leaves the command without effect and
    // without a box.
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    if (!view) return;
    // Freed whether or not it was in use. Unlike TakeSingleWindow this neither hides the window
    // nor looks at its state, so a shown window stays shown while it gets the message.
    gApp.m_WindowKinds.SetFree(kind, 0, true);
    win::PostMessage(view->GetSafeHwnd(), Msg::OpenWindow, kModeReopen, 0);
}

void CTraderApp::RecordAsKindWindow(QDialog* dialog, int kind) {
    // The cast is made while the dialog is whole. QObject emits destroyed from its own destructor,
    // when the derived parts are gone and a cast could no longer find the message target; the
    // handler therefore uses the pointer caught here, as a key for the search.
    auto* target = dynamic_cast<win::CMsgTarget*>(dialog);
    if (TakeKindEntry(kind, target) < 0) return;
    // The entry goes with the dialog.
    QObject::connect(dialog, &QObject::destroyed, [kind, target] {
        // Looked up again by window, not remembered as an index: the entry may have been removed
        // or may stand elsewhere by the time the dialog ends.
        const int at = gApp.m_WindowKinds.FindWindowIndex(kind, target);
        if (at >= 0) gApp.m_WindowKinds.Unregister(kind, at);
    });
}

void CTraderApp::RunModal(Dialog dialog, int functionId, int kind, const QString& caption,
                          int page) {
    // Checked before anything else, so a restricted user gets neither a new dialog nor the running
    // one raised. A functionId of -1 skips the check.
    if (functionId >= 0 && !CheckFunctionAllowed(functionId)) return;
    // The command again while its dialog runs (its keys typed before the dialog had them) comes
    // to that dialog: a second one over it would leave the first open once it is answered.
    QPointer<QDialog>& running = m_Running[static_cast<int>(dialog)];
    if (running) {
        ShowNormal(running);
        return;
    }
    // Held in a QPointer because the dialog is a child of the main window: if that goes while exec
    // runs, the pointer turns null, not dangling.
    const QPointer<QDialog> modal = CommandDialogs::Make(dialog, Owner(), caption, page);
    if (!modal) return;
    // This writes the entry in m_Running, since running is a reference to it. Being a QPointer,
    // the entry empties itself when the dialog is deleted, and the next command then makes a new
    // one.
    running = modal;
    // A kind's entry holds the dialog while it runs and is cleared when it ends.
    const int index = TakeKindEntry(kind, dynamic_cast<win::CMsgTarget*>(modal.data()));
    // exec runs an event loop of its own, so other commands, this one included, can arrive before
    // it returns. Everything they rely on has to be set above this line.
    modal->exec();
    // Cleared only when an entry was made. The index is -1 for a dialog without a kind or one that
    // is no message target.
    if (index >= 0) {
        gApp.m_WindowKinds.SetFree(kind, index, true);
        gApp.m_WindowKinds.Unregister(kind, index);
    }
    // Deleting null does nothing, so this also holds when the dialog was destroyed during exec.
    delete modal.data();
}

QDialog* CTraderApp::ModelessInstance(Dialog dialog, bool& made, const QString& caption, int page) {
    // The enum value is the index, so each dialog id has one place here, and the ids must stay
    // below CommandDialogs::kCount.
    QPointer<QDialog>& instance = m_Dialogs[static_cast<int>(dialog)];
    made = false;
    // The caption and page are ignored for an existing dialog. A caller that wants another page
    // must set it itself when made is false, as OnSecurityList does.
    if (instance) return instance;
    instance = CommandDialogs::Make(dialog, Owner(), caption, page);
    if (!instance) return nullptr;
    // Set while the dialog is still hidden, because Qt does not apply a change of modality to a
    // visible window until it is shown again.
    instance->setModal(false);
    made = true;
    return instance;
}

void CTraderApp::ShowModeless(Dialog dialog, bool onlyNew, const char* failure) {
    bool made = false;
    QDialog* instance = ModelessInstance(dialog, made);
    if (!instance && failure) Box(QLatin1String(failure));
    // A new dialog is shown in either case, since making it does not show it. An existing one is
    // raised only when onlyNew is false.
    if (instance && (made || !onlyNew)) ShowNormal(instance);
}

// Looks at the modeless dialogs only; one that RunModal is running is kept in m_Running and is not
// found here. The result turns null once the dialog is destroyed, but it may be hidden while it
// exists.
QDialog* CTraderApp::ModelessDialog(Dialog dialog) const {
    return m_Dialogs[static_cast<int>(dialog)];
}

// --- market depth and inquiry windows ---

void CTraderApp::OnMarketByOrder() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    OpenInInquiryWindow(kModeMarketByOrder);
}

void CTraderApp::OpenMarketByPrice(int inquiryMode) {
    const int row = SelectedRowKind();
    if (row == kRowCrossCurrency) return;
    // The asset row goes to its own window only where that window exists; otherwise the row goes
    // on to the inquiry window at the end.
    if (row == kRowAsset && CMDIChildView::InSlot(kWndCCILMBP, 0)) {
        ReuseExistingWindow(kWndCCILMBP);
        return;
    }
    if (row == kRowSpread) {
        // Comes back through OnCommand to OnSpreadMbp, which opens the inquiry window in the
        // spread mode. The inquiryMode given here is dropped for a spread row.
        TraderAppCommandsPostToMainFrame(Cmd::SpreadMbp);
        return;
    }
    OpenInInquiryWindow(inquiryMode);
}

void CTraderApp::OnMarketByPrice() {
    // While the option chain is active, the row selected in the market watch has no say in which
    // window opens.
    if (gApp.GetOptionChainActive()) {
        OpenInInquiryWindow(kModeMarketByPrice);
        return;
    }
    OpenMarketByPrice(kModeMarketByPrice);
}

void CTraderApp::OnMarketMovement() {
    // A repeated command is ignored while the dialog runs. Without the flag RunModal would raise
    // the running dialog instead.
    if (m_bMarketMovementOpen) return;
    m_bMarketMovementOpen = true;
    RunModal(Dialog::MarketMovement, kFnMarketMovement, kWndMarketMovement);
    // RunModal returns on each way out, a refused function or a dialog that could not be made
    // included, so the flag does not stay set.
    m_bMarketMovementOpen = false;
}

void CTraderApp::OnMarketInquiry() {
    if (!gApp.GetOptionChainActive()) {
        if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
        if (!CheckFunctionAllowed(kFnMarketInquiry)) return;
    }
    OpenInInquiryWindow(kModeMarketInquiry);
}

void CTraderApp::OnAuctionInquiry() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    OpenCreatedWindow(kWndAucInquiry, kModeAuctionInquiry, false);
}

void CTraderApp::OnSnapQuote() {
    if (!CheckFunctionAllowed(kFnSnapQuote)) return;
    OpenCreatedWindow(kWndSnapQuote, kModeSnapQuote, true);
}

void CTraderApp::OnSpreadMbp() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    OpenInInquiryWindow(kModeSpreadMbp);
}

void CTraderApp::OnTBillMbp() {
    // Cleared first, so that the descriptor has defined contents even if the lookup fills in
    // nothing. An empty instrument passes the test below, and a named one must be FUTIRT.
    ContractDescriptor contract{};
    GetCurrentSelectedContract(contract);
    const QString instrument = ContractSel::ReadDescriptor(contract).instrument;
    if (!instrument.isEmpty() && instrument != QLatin1String(kTBillInstrument)) {
        Box(QStringLiteral("91 Day TBill MBP is for treasury bill futures (%1) only, not %2.")
                .arg(QLatin1String(kTBillInstrument), instrument));
        return;
    }
    // The mode, 11, takes effect only when the row leads to the inquiry window. A spread row still
    // turns into the spread command, and an asset row may go to its own window.
    OpenMarketByPrice(kModeTBillMbp);
}

void CTraderApp::OnOptionsChain() {
    // The reset comes before the window is freed and told to open, so the reopening finds the
    // state already reset.
    gHandlerShell.ResetOptionChainWindow();
    ReuseExistingWindow(kWndOptionChain);
}

void CTraderApp::OnChartingTool() {
    // A reference on purpose: SendMessage below waits until the worker thread has handled the
    // request, and the tests after it must read the entry as it is then. A copy would still show
    // the state from before.
    const CAppData::DialogSlot& entry = gApp.m_DialogSlots[kChartingEntry];
    if (!entry.pInstance) {
        const win::HWND thread = gApp.GetThreadWindow(kChartingThread);
        if (thread) win::SendMessage(thread, Msg::CreateThreadWindow, kChartingRequest, 0);
    }
    win::CMsgTarget* tool = entry.pDialog;
    if (!entry.pInstance || !tool) return;
    WindowKindTable& table = gApp.m_WindowKinds;
    // A tool already in use is left alone. The SetFree at the end marks it so, and this line then
    // holds off further commands until the entry is freed again.
    if (!table.Slot(kWndChartsDlg, 0).bFree) return;
    win::PostMessage(tool->GetSafeHwnd(), Msg::OpenWindow, kModeReopen, 0);
    if (auto* window = dynamic_cast<QWidget*>(tool)) window->show();
    int index = table.FindWindowIndex(kWndChartsDlg, tool);
    // Registered only when the table does not hold the tool yet, so that reopening it does not
    // enter it a second time.
    if (index < 0) index = table.Register(kWndChartsDlg, tool);
    if (index >= 0) table.SetFree(kWndChartsDlg, index, false);
}

// --- order books, logs and trade inquiries ---

void CTraderApp::OnOutstandingOrders() {
    const int row = SelectedRowKind();
    if (AssetOrCrossCurrencyRow(row)) return;
    if (!CheckFunctionAllowed(kFnOutstandingOrders)) return;
    // A spread row needs both rights, the one checked above and the spread one. The posted command
    // then checks the spread right once more in its own handler, because it can also be issued
    // directly.
    if (row == kRowSpread) {
        if (CheckFunctionAllowed(kFnSpreadOutstandingOrders))
            TraderAppCommandsPostToMainFrame(Cmd::SpreadOutstandingOrders);
        return;
    }
    // With release false, a window already on the screen is not hidden first; it just receives the
    // mode message again.
    if (CMDIChildView* view = TakeSingleWindow(kWndOutstandingOrdersInq, false))
        win::PostMessage(view->GetSafeHwnd(), Msg::OpenWindow, kModeOutstandingOrders, 0);
}

void CTraderApp::OnActivityLog() {
    const int row = SelectedRowKind();
    if (AssetOrCrossCurrencyRow(row)) return;
    if (!CheckFunctionAllowed(kFnActivityLog)) return;
    if (row == kRowSpread) {
        if (CheckFunctionAllowed(kFnSpreadActivityLog))
            TraderAppCommandsPostToMainFrame(Cmd::SpreadActivityLog);
        return;
    }
    // Unlike the outstanding orders, this window may have to be created first, and one in use is
    // hidden and freed before it opens again.
    OpenCreatedWindow(kWndActivityLogInq, kModeActivityLog, false);
}

void CTraderApp::OnPreviousTrades() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    if (!CheckFunctionAllowed(kFnPreviousTrades)) return;
    if (CMDIChildView* view = TakeSingleWindow(kWndPreviousTradesInq, false))
        win::PostMessage(view->GetSafeHwnd(), Msg::OpenWindow, kModePreviousTrades, 0);
}

void CTraderApp::OnSpreadOutstandingOrders() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    if (!CheckFunctionAllowed(kFnSpreadOutstandingOrders)) return;
    OpenInInquiryWindow(kModeSpreadOutstanding);
}

void CTraderApp::OnSpreadActivityLog() {
    if (AssetOrCrossCurrencyRow(SelectedRowKind())) return;
    if (!CheckFunctionAllowed(kFnSpreadActivityLog)) return;
    OpenInInquiryWindow(kModeSpreadActivityLog);
}

void CTraderApp::OnFocusSwitch() {
    CMDIChildView* orders = CMDIChildView::InSlot(kWndOutstandingOrdersInq, 0);
    CMDIChild* frame = orders ? orders->GetFrame() : nullptr;
    // A cast from null gives null, so a missing window needs no test of its own here. The next
    // line gives up unless the frame is visible and its list is up.
    const auto* list = dynamic_cast<const CResultListSource*>(orders);
    if (!frame || !frame->isVisible() || !list || !list->IsResultListUp()) return;
    // The flag read belongs to whichever of the two is active. If it had the focus, the orders
    // window gets it next; otherwise the focus goes back, so that repeated use alternates between
    // them.
    const bool fromWatch = gApp.GetOptionChainActive() ? gApp.m_bOptionChainHadFocus != 0
                                                       : gApp.m_bMarketWatchHadFocus != 0;
    if (fromWatch) {
        // The mode is set before FocusFrame, so that it is in place when the view takes the focus.
        frame->SetDefaultFocusMode(kFocusFromSwitch);
        FocusFrame(frame);
    } else {
        gHandlerShell.FocusMarketWatch();
    }
}

// --- dialogs, sheets and single-instance windows ---

void CTraderApp::OnNetPosition() {
    RunModal(Dialog::NetPosition, kFnNetPosition, kWndNetPosition,
             QLatin1String(kNetPositionCaption));
}

void CTraderApp::OnOnlineBackup() {
    const CMarketSession& cm = gApp.m_Sessions[kMarketCM];
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // Told whether or not the restricted user is still logged on.
    if (cm.m_nUserType == kUserInquiry || cd.m_nUserType == kUserInquiry ||
        cd.m_nMemberCategory == kRestrictedMemberCategory) {
        TellRestricted();
        return;
    }
    if (gApp.m_bLogonInProgress) return;
    bool made = false;
    QDialog* backup = ModelessInstance(Dialog::OnlineBackup, made);
    if (!backup) return;
    if (QWidget* owner = Owner()) {
        // Sized before it is placed, since the centring uses its size. For an owner centred at
        // (500, 400) and a dialog of 200 by 100, whose rect centre is (99, 49), the top-left
        // corner goes to (401, 351). An existing dialog is centred anew on each command.
        backup->adjustSize();
        backup->move(owner->geometry().center() - backup->rect().center());
    }
    ShowNormal(backup);
}

void CTraderApp::OnSecurityList(int page) {
    bool made = false;
    QDialog* sheet =
        ModelessInstance(Dialog::SecurityList, made, QLatin1String(kSecurityListCaption), page);
    if (!sheet) return;
    // A new sheet got its page from the maker; an open one has to be turned to it. The three list
    // commands share this one sheet with pages 0, 1 and 2.
    if (!made)
        if (auto* pages = dynamic_cast<CSheetPages*>(sheet)) pages->SetActivePage(page);
    ShowNormal(sheet);
    sheet->setFocus();
}

void CTraderApp::OnAdvancedOptionCalculator() {
    bool made = false;
    QDialog* calculator = ModelessInstance(Dialog::AdvancedOptionCalculator, made);
    if (!calculator) return;
    // Only a calculator that was already open gets this message, which tells it that the command
    // came again.
    if (!made)
        if (auto* target = dynamic_cast<win::CMsgTarget*>(calculator))
            win::PostMessage(target->GetSafeHwnd(), Msg::AdvancedCalcAgain, 0, 0);
    ShowNormal(calculator);
}

void CTraderApp::OnOptionsCalculator() {
    bool made = false;
    QDialog* sheet = ModelessInstance(Dialog::OptionsCalculator, made);
    if (!sheet) {
        Box(QStringLiteral("Futures and Options Calculator could not be invoked."));
        return;
    }
    if (made) ShowNormal(sheet);
    // The sheet refreshes itself from the selected contract and shows itself.
    if (auto* target = dynamic_cast<win::CMsgTarget*>(sheet))
        win::PostMessage(target->GetSafeHwnd(), Msg::OpenWindow, 0, 0);
}

// The one Index Graph, made on first use; it then asks which stored index to show.
void CTraderApp::OnIndexGraph() {
    CWindowCreator creator;
    if (QDialog* graph = creator.CreateIndexGraphWindow()) {
        ShowNormal(graph);
        graph->raise();
        graph->activateWindow();
        // Called by name, so ChooseIndex must remain a slot or an invokable method. A changed name
        // still compiles and fails only at run time.
        QMetaObject::invokeMethod(graph, "ChooseIndex");
    }
}

void CTraderApp::OnZeroCouponYieldCurve() {
    CWindowCreator creator;
    if (QDialog* curve = creator.CreateZeroCouponYieldWindow()) {
        ShowNormal(curve);
        curve->raise();
        curve->activateWindow();
    }
}

void CTraderApp::OnBuyBackTrades() {
    CWindowCreator creator;
    if (QDialog* buyBacks = creator.CreateBuyBackTradesWindow()) {
        ShowNormal(buyBacks);
        buyBacks->raise();
        buyBacks->activateWindow();
    }
}

void CTraderApp::OnClientMaster(Dialog dialog) {
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // All three conditions must hold. A dealer of the restricted category who is not logged on
    // still gets the dialog.
    if (cd.m_bLoggedOn == 1 && cd.m_nMemberCategory == kRestrictedMemberCategory &&
        cd.m_nUserType == kUserDealer) {
        TellRestricted();
        return;
    }
    RunModal(dialog);
}

void CTraderApp::OnLiquiditySchedule() {
    if (!CheckFunctionAllowed(kFnLiquiditySchedule)) return;
    // An existing schedule ends the command without being raised. It also means that the dialog
    // below is a new one, so it can be recorded without testing made.
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn != 1 || ModelessDialog(Dialog::LiquiditySchedule))
        return;
    bool made = false;
    QDialog* schedule = ModelessInstance(Dialog::LiquiditySchedule, made);
    if (!schedule) return;
    RecordAsKindWindow(schedule, kWndLiquiditySchedule);
    ShowNormal(schedule);
}

void CTraderApp::OnOfflineOrderEntry() {
    if (!CheckFunctionAllowed(kFnOfflineOrderEntry)) return;
    // The counterpart of the rule in OnCloseoutOrderEntry: the offline sheet does not open beside
    // a shown order window or close-out dialog. A close-out dialog that exists but is hidden does
    // not block it.
    const QDialog* closeOut = ModelessDialog(Dialog::CloseOutOrder);
    if (TraderAppCommandsFrameShown(kWndOrder) || TraderAppCommandsFrameShown(kWndMultiLegOrder) ||
        (closeOut && closeOut->isVisible()))
        return;
    // One sheet at most; a second command shows the open one.
    bool made = false;
    QDialog* sheet =
        ModelessInstance(Dialog::OfflineOrderEntry, made, QLatin1String(kOfflineSheetCaption));
    if (sheet) ShowNormal(sheet);
}

void CTraderApp::OnGiveUpTrades() {
    if (!CheckFunctionAllowed(kFnGiveUpTrades)) return;
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    if (cd.m_bLoggedOn != 1 || cd.m_nMemberCategory == kMemberCategory1 ||
        cd.m_nMemberCategory == kMemberCategory2)
        return;
    RunModal(Dialog::GiveUpTrades, -1, kWndGiveUpTrades);
}

void CTraderApp::OnOrderLimits() {
    RunModal(Dialog::OrderLimits, kFnOrderLimits, -1, QLatin1String(kOrderLimitsCaption));
}

void CTraderApp::OnUserBranchLimits() {
    // The user type chooses the caption, which counts only when the sheet is made. A sheet that is
    // still open keeps the caption it got first.
    const bool branchManager = gApp.m_Sessions[kMarketCD].m_nUserType == kUserBrMgr;
    bool made = false;
    QDialog* sheet = ModelessInstance(
        Dialog::UserBranchLimits, made,
        QLatin1String(branchManager ? kUserLimitsCaption : kUserBranchLimitsCaption));
    if (sheet) ShowNormal(sheet);
}

void CTraderApp::OnCloseoutOrderEntry() {
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    if (TraderAppCommandsFrameShown(kWndOrder) || TraderAppCommandsFrameShown(kWndMultiLegOrder) ||
        TraderAppCommandsFrameShown(kWndTrade) || cd.m_bLoggedOn != 1 ||
        (cd.m_nMemberCategory != kRestrictedMemberCategory &&
         cd.m_nMemberCategory != kMemberCategory4) ||
        cd.m_nUserType != kUserCorpMgr)
        return;
    // The result is null when no offline sheet exists, and the close-out then opens directly.
    if (auto* sheet = dynamic_cast<win::CMsgTarget*>(ModelessDialog(Dialog::OfflineOrderEntry))) {
        // The offline order sheet closes first; nothing at all while it is sending.
        if (gApp.m_bOfflineSheetSending) return;
        // Sent, not posted: the sheet has handled the close before the close-out dialog is made.
        win::SendMessage(sheet->GetSafeHwnd(), win::WM_CLOSE, 0, 0);
    }
    bool made = false;
    QDialog* closeOut = ModelessInstance(Dialog::CloseOutOrder, made);
    if (!closeOut) return;
    // Recorded once in its life. Doing it again for an existing dialog would register it anew and
    // attach a second handler to its end.
    if (made) RecordAsKindWindow(closeOut, kWndCloseOutOrder);
    ShowNormal(closeOut);
}

void CTraderApp::OnHelp() {
    const QString file = gHandler.GetPath(gApp.m_nCurrentMarket, DataPaths::kDatabaseRoot) +
                         QLatin1String(kHelpFile);
    // The box names what is missing: the help file itself, or a viewer for it.
    if (zfs::FindFile(file) != zfs::ERROR_SUCCESS)
        Box(QLatin1String(kNoHelpFile).arg(file));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(zfs::NativePath(file))))
        Box(QLatin1String(kNoHelpViewer));
}

// --- message area, tickers and layout ---

void CTraderApp::OnFullMessageWindow() {
    if (gApp.m_bMsgDownload) return;
    CMDIChildView* full = CMDIChildView::InSlot(kWndFullMessage, 0);
    CMDIChild* frame = full ? full->GetFrame() : nullptr;
    if (!frame) return;
    // The command is a toggle: with the window shown it closes it and stops here. Callers that
    // only want it open have to test that first.
    if (frame->isVisible()) {
        full->CloseView();
        return;
    }
    gApp.m_bFullMsgMode = 1;
    // A large message area goes back to the small height and is laid out before the full window is
    // arranged.
    if (gApp.m_nMessageWindowHeight[0] == CFrameLayout::kLargeMessageHeight) {
        gApp.m_nMessageWindowHeight[0] = CFrameLayout::kSmallMessageHeight;
        gApp.m_FrameLayout.Arrange(kWndMessage);
    }
    gApp.m_FrameLayout.Arrange(kWndFullMessage);
    frame->ShowFrame(1);
    frame->raise();
    FocusFrame(frame);
    win::PostMessage(full->GetSafeHwnd(), Msg::OpenWindow, kModeReopen, 0);
}

void CTraderApp::SyncFullMessageWindow() {
    if (!CMDIChildView::InSlot(kWndFullMessage, 0)) return;
    if (gApp.m_bFullMsgMode == 1) {
        OnFullMessageWindow();
        m_bFullMsgToggled = true;
    } else if (m_bFullMsgToggled) {
        // Undone only if the sync itself did the toggling. Without the flag, each call with the
        // mode off would flip a window that the sync had not touched.
        OnFullMessageWindow();
        m_bFullMsgToggled = false;
    }
}

void CTraderApp::HideFullMessageWindow() {
    if (CMDIChildView* full = CMDIChildView::InSlot(kWndFullMessage, 0);
        full && TraderAppCommandsFrameShown(kWndFullMessage))
        full->CloseView();
}

void CTraderApp::OnMessageWindow() {
    if (gApp.m_bMsgDownload) return;
    gApp.m_bLargeMsgWindow = gApp.m_bLargeMsgWindow ? 0 : 1;
    // Any value other than 1 counts as the first message window. The large or small flag is shared
    // by both windows, while the height is stored for each.
    const int index = gApp.m_nCurrentMsgWindow == 1 ? 1 : 0;
    gApp.m_nMessageWindowHeight[index] = gApp.m_bLargeMsgWindow ? CFrameLayout::kLargeMessageHeight
                                                                : CFrameLayout::kSmallMessageHeight;
    // While the full message window is shown only the height is stored; a later layout of the
    // message window can then use it.
    if (!TraderAppCommandsFrameShown(kWndFullMessage)) gApp.m_FrameLayout.Arrange(kWndMessage);
    gApp.RefreshOptionChain();
}

void CTraderApp::OnOnlineFilter() {
    // Stays 0 when no message window is visible, so the filter then runs for the first one.
    int index = 0;
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMessage); ++i)
        if (const CMDIChildView* view = CMDIChildView::InSlot(kWndMessage, i);
            view && view->isVisible()) {
            index = i;
            break;
        }
    if (auto* server =
            dynamic_cast<COnlineFilterHost*>(CMDIChildView::InSlot(kWndMessageServer, 0)))
        server->RunOnlineFilter(index);
}

void CTraderApp::OnOfflineFilter() {
    const CMDIChildView* full = CMDIChildView::InSlot(kWndFullMessage, 0);
    if (!full) return;
    // Called only when the window is not shown, because OnFullMessageWindow would close a shown
    // one.
    if (!TraderAppCommandsFrameShown(kWndFullMessage)) OnFullMessageWindow();
    // Posted after the OpenWindow message that OnFullMessageWindow posts, so the window opens
    // before it gets the filter command. A direct send would overtake the opening.
    win::PostMessage(full->GetSafeHwnd(), win::WM_COMMAND, Cmd::FullMessageOfflineFilter, 0);
}

void CTraderApp::OnMenuBar() {
    if (TraderAppCommandsFrameShown(kWndFullMessage)) return;
    const CMDIChild* logon = TraderAppCommandsFrameOf(kWndLogon);
    // The menu bar can be switched only while the logon window exists and is hidden. In any other
    // case the flag keeps its value and only the option chain is refreshed.
    if (logon && !logon->isVisible() && gApp.m_pMainFrame) {
        gApp.m_bMenuBarOn = gApp.m_bMenuBarOn ? 0 : 1;
        gApp.m_pMainFrame->SetMenuShown(gApp.m_bMenuBarOn == 1);
    }
    gApp.RefreshOptionChain();
}

void CTraderApp::OnCDTicker() {
    if (CMDIChild* ticker = TraderAppCommandsFrameOf(kWndFOTicker)) ToggleFrame(ticker);
    gApp.RefreshOptionChain();
}

void CTraderApp::OnAssetWindow() {
    if (CMDIChild* asset = TraderAppCommandsFrameOf(kWndIndex)) ToggleFrame(asset);
}

// --- printer defaults ---

void CTraderApp::ApplyLandscapeA4(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

void CTraderApp::ApplyPortrait(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Portrait);
}

void CTraderApp::SetPrinterLandscapeA4() {
    // DefaultPrinter hands out a kept object, so the setting lasts beyond this call, until
    // SetPrinterPortrait or a change of printer.
    if (QPrinter* printer = DefaultPrinter()) ApplyLandscapeA4(*printer);
}

void CTraderApp::SetPrinterPortrait() {
    if (QPrinter* printer = DefaultPrinter()) ApplyPortrait(*printer);
}

namespace {
// The GUI thread's only.
std::function<QPrinter*()> s_traderAppPrinterSource;
} // namespace

void CTraderApp::SetPrinterSource(std::function<QPrinter*()> source) {
    // An empty function tests as false in DefaultPrinter, which is how the system's printer comes
    // back.
    s_traderAppPrinterSource = std::move(source);
}

QPrinter* CTraderApp::DefaultPrinter() {
    // The source goes before everything else and leaves m_pPrinter untouched. Its result is passed
    // on as it is, null included.
    if (s_traderAppPrinterSource) return s_traderAppPrinterSource();
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (system.isNull()) {
        // No printer configured: Qt's PDF printer. A preview needs no printer, and a print goes
        // to the PDF file the Print dialog asks for.
        if (!m_pPrinter || m_pPrinter->outputFormat() != QPrinter::PdfFormat) {
            // Made only when there is none or the kept one is for a real printer. Otherwise the
            // PDF printer is used again and keeps its orientation and paper.
            m_pPrinter = std::make_unique<QPrinter>();
            m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
        }
        return m_pPrinter.get();
    }
    // Rebuilt in three cases: there is none yet, the kept one writes PDF, or the system's default
    // printer now has another name. A rebuild deletes the old object and drops its page settings,
    // so callers ask again each time and do not keep the pointer.
    if (!m_pPrinter || m_pPrinter->outputFormat() != QPrinter::NativeFormat ||
        m_pPrinter->printerName() != system.printerName())
        m_pPrinter = std::make_unique<QPrinter>(system);
    return m_pPrinter.get();
}
