// The main frame's part in a session: the logon window at start-up, the windows and settings
// of a completed logon, the logon progress, and the session reset that returns to the logon
// screen.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColorScheme.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/Logon.h"
#include "shell/LogonValues.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/ThemeHandler.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"

#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kNoThemeKind = kWndChartsDlg; // the charting tool keeps its free flag
constexpr int kBroadcastRelayThread = 5;
// Window-list entries a session reset keeps: the Security List page, the spread combination
// list, the asset list, the charting tool and the advanced option calculator.
constexpr int kKeptDialogs[] = {0, 25, 26, 27, 31};
// Kinds a session reset keeps: the main frame, the logon window, the report window and the
// charting tool.
// The yield curve stays with what it last drew: the next logon takes it again.
constexpr int kKeptKinds[] = {kWndMain, kWndLogon, kWndReport, kWndChartsDlg, kWndZeroCouponYield};
constexpr int kRestartedThread = 4;

// The positions rise in the order the steps run: 0, 100 and 200 within BuildWorkingSet, 650 at the
// end of OnLogonCompleted, 1000 in OnLogonProgressDone. A new step needs a value between its
// neighbours, or the bar would move backwards.
constexpr int kProgressStart = 0;
constexpr int kProgressHidden = 100;
constexpr int kProgressMarketWatch = 200;
constexpr int kProgressApplied = 650;
constexpr int kProgressDone = 1000;

template <class Range> bool Contains(const Range& range, int value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

// Looks at instance 0 only and gives null when that slot has no view, so callers test the result.
CMDIChild* ZOVAMainSessionFirstFrame(int kind) {
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    return view ? view->GetFrame() : nullptr;
}

// A null frame is accepted, which lets the result of a creator be passed straight in even when the
// window could not be made.
void PutAtHeadOfFocusList(CMDIChild* frame) {
    if (frame) gApp.UpdateFocusList(frame->GetSafeHwnd(), 1, 0);
}

void Hide(CMDIChild* frame) {
    if (frame) frame->hide();
}

} // namespace

// --- start-up ready ---

win::LRESULT CZOVAMain::OnStartupReady() {
    // The flag is raised before any window is made, so a repeat of the message returns at once
    // instead of making a second logon window.
    if (gApp.m_bLogonScreen) return 0;
    gApp.m_bLogonScreen = 1;
    gApp.m_bFreshLogon = 1;
    CWindowCreator creator;
    CMDIChild* logon = creator.CreateLogonWindow(1);
    if (!logon) return -1;
    creator.RequestPrintRelay();
    creator.CreateReportWindow(1);
    PutAtHeadOfFocusList(logon);
    logon->setFocus();
    if (CMDIChildView* view = logon->GetView()) view->TakeFocus();
    CAppSettings settings;
    // A failure here only shows the box; start-up goes on and the logon window stays usable.
    if (!settings.PrepareUserKey())
        win::MessageBox(0, QLatin1String(kDefaultsFailed), QLatin1String(kTitle), win::MB_OK);
    CColorScheme scheme;
    scheme.m_strName = gApp.m_strColorScheme;
    scheme.Apply(kWndLogon, 0);
    return 0;
}

// --- logon completion ---

void CZOVAMain::SetProgress(int position) {
    // Does nothing until BuildWorkingSet has made the box, so callers need no test of their own.
    if (m_pProgressBox) m_pProgressBox->SetProgress(QLatin1String(kLogonProgressText), position);
}

win::LRESULT CZOVAMain::OnLogonCompleted(int market) {
    if (market != kMarketCM && market != kMarketCD) return 0;
    // Two market values are in play: market comes with the message, while logonMarket comes from
    // the application data, where any value but kMarketCM counts as kMarketCD. Settings, user id
    // and configuration store go by logonMarket; the current market and the message to the logon
    // windows go by market.
    const int logonMarket = gApp.m_nLogonMarket == kMarketCM ? kMarketCM : kMarketCD;
    LogonValues::WriteOnlinePrint(logonMarket);
    // Read once, so that the later tests of it agree even if the count changes while the windows
    // are built.
    const bool first = gApp.GetLoggedOnMarketCount() == 0;
    if (first) {
        if (gLocalDB) gLocalDB->FillAllInstrumentMap();
        // The master files are in: the symbol and expiry lists the dialogs complete from.
        gApp.LoadSecurityCombos();
        // Broadcasts wait until the session's windows are up.
        gApp.m_bLogonInProgress = 1;
        // This flag and m_bLogonInProgress stay raised after this method returns;
        // OnLogonProgressDone lowers both.
        gApp.m_bBcastSuspended = 1;
        CAppSettings().ComputeScreenScale(logonMarket);
        // The condition groups as (gLocalDB && result == 1). The flag is 0 only when the database
        // exists and answers exactly 1; with no database, or with any other answer, it is 1.
        gApp.m_bDebarredClients = gLocalDB && gLocalDB->IsDebarredCliDBEmpty() == 1 ? 0 : 1;
    }
    CConfigStore& store = gApp.m_ConfigStores[logonMarket];
    const QString user = QString::number(gApp.m_Sessions[logonMarket].m_nUserId);
    // When nothing can be loaded, the store's present settings are saved for this user and market.
    // This must come before BuildWorkingSet, which reads the toolbar and menu settings from the
    // same store.
    if (!store.LoadUserSettings(user, logonMarket)) store.SaveUserSettings(user, logonMarket);
    LogonValues::ReadOnlineBackup(logonMarket);

    if (!first) {
        // m_bMenuBarOn holds the choice BuildWorkingSet took from the settings at the first
        // market's logon; a full session reset puts it back to 0.
        if (gApp.m_bMenuBarOn) SetMenuShown(true);
        if (gApp.m_bToolbarPending && m_pToolbar && !m_pToolbar->isVisible())
            win::PostMessage(GetSafeHwnd(), win::WM_COMMAND, kIdToolbar, 0);
    } else if (BuildWorkingSet(market) < 0) {
        return -1;
    }

    if (CMDIChild* asset = ZOVAMainSessionFirstFrame(kWndIndex)) asset->show();
    // Every logon instance is enabled again before it is hidden, so it can take input when a later
    // reset shows it. The completion message is posted, so this handler does not wait for the
    // logon view to act on it.
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndLogon); ++i) {
        CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, i);
        if (!logon) continue;
        logon->setEnabled(true);
        Hide(logon->GetFrame());
        LoadAccelerators(MainMenu::kAccelSession);
        win::PostMessage(logon->GetSafeHwnd(), Msg::LogonComplete, win::WPARAM(market), 0);
    }
    // A default account the client master no longer holds is not offered to new orders.
    gApp.ValidateDefaultAccount(CAppData::kCheckAccount, {}, logonMarket);
    LogonValues::ApplyOrderEntryValues(logonMarket,
                                       [this] { RouteCommand(Cmd::OrderEntryDefault); });
    gHandler.CreateUserDataFolders();
    if (logonMarket == kMarketCD) LogonValues::ReadMarketPriceProtection();
    LogonValues::CopySpreadPriceDifferences();
    // The capital market's buy-back replies and broadcasts are kept only while it exists.
    if (logonMarket == kMarketCM) CWindowCreator().CreateBuyBackTradesWindow();
    // Raised just before the focus goes to the market watch, so the focus changes made while the
    // windows were built come before it. OnSessionReset lowers it again and empties the focus
    // lists.
    gApp.m_bFocusTracking = 1;
    if (CMDIChild* watch = ZOVAMainSessionFirstFrame(kWndMarketWatch)) watch->setFocus();
    // The progress box belongs to the first market's logon.
    if (first) SetProgress(kProgressApplied);
    gHandlerShell.ResetOptionChainWindow();
    return 0;
}

// The coupon data of the government-security assets, which the broadcast windows price their
// futures' yields from.
void CZOVAMain::FillBondData() {
    if (!gLocalDB) return;
    std::vector<AssetRecord> assets;
    gLocalDB->GetIRFDataFromAssetInfo(assets);
    // Each entry is a byte copy of a whole AssetRecord, so the receiver must read it with the same
    // structure layout. The copies own their bytes and do not depend on the vector.
    QList<QByteArray> records;
    records.reserve(qsizetype(assets.size()));
    for (const AssetRecord& asset : assets)
        records.append(QByteArray(reinterpret_cast<const char*>(&asset), sizeof asset));
    gHandler.FillBondDataMap(gApp.m_BondDataMap, records);
}

int CZOVAMain::BuildWorkingSet(int market) {
    gHandler.CheckOsChange();
    if (gLocalDB) {
        gHandlerDB.BuildContractMaps();
        gHandlerDB.BuildContractParamMaps();
    }
    const int logonMarket = gApp.m_nLogonMarket == kMarketCM ? kMarketCM : kMarketCD;
    gApp.m_nCurrentMarket = market;
    gApp.m_nCurrentUserId = gApp.m_Sessions[logonMarket].m_nUserId;
    // This is a reference into the store, not a copy: the tests of Toolbar and Menu further down
    // see any change the steps in between make to the settings.
    const UserSettingsBlock& block = gApp.m_ConfigStores[logonMarket].m_UserSettings;
    // The command flips the toolbar between shown and hidden. It is sent, not posted, so the new
    // state is in force when the call returns and IsToolbarVisible can be relied on afterwards.
    const auto toggleToolbar = [this] {
        win::SendMessage(GetSafeHwnd(), win::WM_COMMAND, kIdToolbar, 0);
    };
    // The toolbar outlives a session reset, which only hides it, so a later first logon skips this
    // block and leaves visibility to the comparison near the end.
    if (!m_pToolbar) {
        if (CreateToolbar() < 0) return -1;
        m_pToolbar->hide(); // the user's setting decides below
        if (block.Toolbar) toggleToolbar();
    }
    FillBondData();

    CAppSettings settings;
    settings.WriteUserValue(QStringLiteral("Batch1EndTime"),
                            QString::number(gApp.m_Sessions[kMarketCD].m_nBatchEndTime), kMarketCD);
    if (m_pToolbar) settings.RestoreToolbar(logonMarket);
    settings.ReadColorScheme(logonMarket);
    // The two flips cancel out: a visible toolbar is hidden and shown again, a hidden one shown
    // and hidden again. Both paths thus run once after the layout and colours were restored;
    // dropping one call would leave the state reversed until the comparison further down.
    toggleToolbar();
    toggleToolbar();
    // Buttons whose data word lacks the customisable bit are hidden, whatever the restored layout
    // held.
    for (const auto& [id, action] : m_ToolbarActions)
        if (!(ButtonData(id) & MainMenu::kDataCustomisable)) action->setVisible(false);

    CWindowCreator creator;
    if (!CMDIChildView::InSlot(kWndMessage, 0)) creator.CreateMessageWindow(1);
    PutAtHeadOfFocusList(ZOVAMainSessionFirstFrame(kWndMessage));
    if (!gApp.m_WindowKinds.Slot(kWndMessageServer, 0).pWnd) creator.CreateMessageServer(1);
    // The request goes to the window of worker 5, so it is handled in that thread, and it is sent
    // so that the handling is over before the next step.
    if (gApp.m_WindowKinds.Windows(kWndBcastRelay).count == 0)
        win::SendMessage(gApp.GetThreadWindow(kBroadcastRelayThread), Msg::CreateThreadWindow,
                         kWndBcastRelay, 0);

    // OnLogonProgressDone only hides the box, so one from an earlier session may still exist; the
    // assignment destroys it.
    m_pProgressBox = std::make_unique<CProgressBox>();
    m_pProgressBox->show();
    SetProgress(kProgressStart);
    // The result is not used: a hidden window that cannot be made does not stop the logon, whereas
    // a missing asset window below does.
    CreateHiddenSessionWindows();
    SetProgress(kProgressHidden);
    LogonValues::ApplyPriceFont(gApp.m_nCurrentMarket);
    if (CMDIChild* watch = creator.CreateMarketWatch(1)) watch->ShowFrame(1);
    SetProgress(kProgressMarketWatch);
    creator.RequestTickerThreadWindow();
    creator.CreateFOTicker(1);
    CMDIChild* asset = creator.CreateAssetWindow(1);
    if (!asset) return -1;
    Hide(asset);
    PutAtHeadOfFocusList(asset);
    if (!CMDIChildView::InSlot(kWndFullMessage, 0))
        PutAtHeadOfFocusList(creator.CreateFullMessageWindow(1));

    // The next open command of a kind takes the window already made.
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        if (kind != kNoThemeKind)
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                if (gApp.m_WindowKinds.Slot(kind, i).pWnd)
                    gApp.m_WindowKinds.SetFree(kind, i, true);
    // Comes after the loop, so a yield window made here is not marked free by it, while one kept
    // through a session reset has been marked and can be taken again.
    creator.CreateZeroCouponYieldWindow();

    gApp.m_bMenuBarOn = block.Menu ? 1 : 0;
    SetMenuShown(block.Menu != 0);
    // Flips only when the wish and the state differ. With Toolbar 0 and the bar visible, false !=
    // true sends the command and hides it; with both true nothing is sent.
    if ((block.Toolbar != 0) != IsToolbarVisible()) toggleToolbar();
    if (CMDIChild* messages = ZOVAMainSessionFirstFrame(kWndMessage)) messages->repaint();
    update();

    CThemeHandler themes;
    themes.DeleteTemporaryThemes();
    themes.LoadStartupTheme();
    LogonValues::ApplyOptionFlags(gApp.m_nCurrentMarket);
    return 0;
}

// Works through the creators in order and stops at the first that fails, leaving the later windows
// unmade and the earlier ones in place.
int CZOVAMain::CreateHiddenSessionWindows() {
    using Create = CMDIChild* (CWindowCreator::*)(int);
    CWindowCreator creator;
    // Hides before testing the pointer, which works because Hide accepts null.
    const auto hidden = [&creator](Create create) {
        CMDIChild* frame = (creator.*create)(1);
        Hide(frame);
        return frame != nullptr;
    };
    for (const Create create :
         {&CWindowCreator::CreateInquiryDBHandler, &CWindowCreator::CreateIndexDBHandler,
          &CWindowCreator::CreateInquiryWindow, &CWindowCreator::CreateOrderWindow,
          &CWindowCreator::CreateMultiLegOrderWindow, &CWindowCreator::CreateTradeWindow,
          &CWindowCreator::CreateOutstandingOrdersInquiry,
          &CWindowCreator::CreatePreviousTradesInquiry})
        if (!hidden(create)) return -1;
    if (gApp.m_nStandardView == 1) {
        CMDIChild* trades = creator.CreatePreviousTradesList(1);
        if (!trades) return -1;
        trades->ShowFrame(1);
        if (CMDIChild* orders = creator.CreateOutstandingOrdersList(1)) orders->ShowFrame(1);
    }
    // CreateMBPWindow stands in the list twice, so it is called for two windows.
    for (const Create create :
         {&CWindowCreator::CreateMBPWindow, &CWindowCreator::CreateMBPWindow,
          &CWindowCreator::CreateCCILMBPWindow, &CWindowCreator::CreateMBAWindow,
          &CWindowCreator::CreateTBillMBPWindow})
        if (!hidden(create)) return -1;
    return 0;
}

// --- logon progress ---

win::LRESULT CZOVAMain::OnLogonProgress(win::WPARAM wParam) {
    if (wParam != Msg::LogonComplete) return 0;
    const WindowSlot relay = gApp.m_WindowKinds.Slot(kWndReplyRelay, 0);
    // Sent, so the relay has finished rebuilding its map before the market watches are told of the
    // logon.
    if (relay.pWnd) win::SendMessage(relay.hWnd, Msg::RebuildTokenMap, 0, 0);
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i)
        gApp.m_WindowKinds.PostToWindow(kWndMarketWatch, i, Msg::LogonProgress, wParam, 0);
    // Posted after the market watches' messages, so watches that share this thread's queue handle
    // theirs before the box closes.
    win::PostMessage(GetSafeHwnd(), Msg::LogonProgressDone, 0, 0);
    return 0;
}

win::LRESULT CZOVAMain::OnLogonProgressDone() {
    SetProgress(kProgressDone);
    if (m_pProgressBox) m_pProgressBox->hide();
    if (CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch()) watch->TakeFocus();
    gApp.m_bLogonInProgress = 0;
    gApp.m_bBcastSuspended = 0;
    gApp.PostToKindWindow(kWndMessageServer, 0, Msg::OpenWindow, 0, 0);
    return 0;
}

// --- session reset ---

win::LRESULT CZOVAMain::OnSessionReset(int market) {
    // An unknown market is treated as kMarketCD instead of being refused as in OnLogonCompleted,
    // so the reset still runs.
    if (market != kMarketCM && market != kMarketCD) market = kMarketCD;
    if (gApp.m_Sessions[market].m_bSignOnPending) {
        // Only the logon that waits for its reply is given up: its link, and the logon window's
        // attempt with the databases it opened.
        gApp.m_Sessions[market].m_bLoggedOn = 0;
        if (const win::HWND link = gApp.m_hInteractiveNetworkWnd[market]; win::IsWindow(link))
            win::SendMessage(link, Msg::SessionReset, 0, 0);
        if (const CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0))
            win::SendMessage(logon->GetSafeHwnd(), Msg::SessionReset, win::WPARAM(market), 0);
        return 0;
    }
    // The flags drop before any link or window is told, so code that runs during the sends below
    // already finds no market logged on.
    for (CMarketSession& session : gApp.m_Sessions)
        session.m_bLoggedOn = 0;
    for (const int m : {kMarketCM, kMarketCD})
        if (const win::HWND link = gApp.m_hInteractiveNetworkWnd[m]; win::IsWindow(link))
            win::SendMessage(link, Msg::SessionReset, win::WPARAM(market), 0);
    // The windows go before the databases are closed, so a window that still uses a database while
    // it is destroyed finds it open.
    DestroyThreadWindows();
    DestroyKindWindows();
    const int logonMarket = gApp.m_nLogonMarket == kMarketCM ? kMarketCM : kMarketCD;
    gApp.m_Sessions[logonMarket].Reset();
    gApp.CloseCommonDatabaseAllThreads();
    gApp.CloseIndividualDatabaseAllThreads(logonMarket);
    // The lists are emptied once the windows are gone and before the logon frame is entered again
    // below; clearing them later would lose that entry.
    gApp.m_FocusHistory.clear();
    gApp.m_FocusHistory.shrink_to_fit();
    gApp.m_FocusList.clear();
    gApp.m_FocusList.shrink_to_fit();
    gApp.m_bFocusTracking = 0;

    // Takes the slots as filled from 0 upwards: with two logon windows open the newest is in slot
    // 1, and with none the index is -1 and no slot is read.
    const int newest = gApp.m_WindowKinds.OpenCount(kWndLogon) - 1;
    CMDIChildView* logon = newest >= 0 ? CMDIChildView::InSlot(kWndLogon, newest) : nullptr;
    if (logon) PutAtHeadOfFocusList(logon->GetFrame());
    if (auto* first = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0))) {
        first->ClearFirstField();
        gApp.m_bLogonScreen = 1;
        // The next logon is recorded as a new session, whatever ended this one.
        gApp.m_bFreshLogon = 1;
        gApp.m_bLoggedOff = 1;
        gHandlerShell.ShowLogonWindow();
        first->setEnabled(true);
        // Ending the dialog lets the modal run in RunSignOffBar return; the bar itself remains for
        // its next use.
        if (m_pSignOffBar && m_bSignOffBarOpen) m_pSignOffBar->done(QDialog::Accepted);
        LoadAccelerators(MainMenu::kAccelStartup);
        SetMenuShown(false);
        gApp.m_bMenuBarOn = 0;
        // The command is a flip, so it is sent only while the toolbar is visible; otherwise it
        // would bring the toolbar back.
        if (IsToolbarVisible()) win::SendMessage(GetSafeHwnd(), win::WM_COMMAND, kIdToolbar, 0);
    }
    // As the old worker ends, its ExitInstance destroys the windows it still owns and closes
    // databases left open in that thread. The new worker starts with tasks of its own.
    StopWorkerThread(kRestartedThread);
    StartWorkerThread(kRestartedThread);
    return 0;
}

void CZOVAMain::DestroyThreadWindows() {
    for (int entry = 0; entry < CAppData::kDialogSlots; ++entry) {
        if (Contains(kKeptDialogs, entry)) continue;
        const CAppData::DialogSlot& slot = gApp.m_DialogSlots[size_t(entry)];
        if (!slot.pDialog) continue;
        // Its own thread (the main thread's window for a dialog of this thread) destroys it
        // and clears the entry.
        const int owner = slot.nThreadId ? gApp.GetThreadSlot(slot.nThreadId) : 0;
        // A thread id that has no slot gives a negative owner, and the main thread's window is
        // used instead. The send waits for the owning thread, so one entry is dealt with before
        // the next is looked at.
        if (const win::HWND thread = gApp.GetThreadWindow(owner >= 0 ? owner : 0))
            win::SendMessage(thread, Msg::DestroyDialogSlot, win::WPARAM(entry), 0);
    }
}

void CZOVAMain::DestroyKindWindows() {
    // Emptied first, so the list does not refer to frames that the loop is about to close.
    gHandlerShell.ClearFrameStackingList();
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        if (!Contains(kKeptKinds, kind)) gHandlerShell.CloseWindowsOfKind(kind);
}
