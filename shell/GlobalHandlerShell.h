#pragma once

#include "platform/win/Win.h"
#include "services/MarketWatchRegistry.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class CMDIChild;
class CMDIChildView;
class QRect;
class QWidget;
struct FrameRect;
namespace win {
class CMsgTarget;
}

// CGlobalHandlerShell: the global handler's operations on the shell's windows and application
// data (gHandlerShell): window lookups and focus, the first visible market watch, a market's
// logoff and its settings, the common database's backup and the carry-overs. They sit with the
// shell, which owns what they walk; the handler itself (services/GlobalHandler.h) needs nothing
// above the services. Each group is implemented in its own GlobalHandler<Area>.cpp here.
class CGlobalHandlerShell {
public:
    CGlobalHandlerShell() = default;
    CGlobalHandlerShell(const CGlobalHandlerShell&) = delete;
    CGlobalHandlerShell& operator=(const CGlobalHandlerShell&) = delete;

    // --- usable windows, the market watch's frame and selected row ---
    // Usable and shown on screen (GUI thread).
    bool IsWindowShown(const win::CMsgTarget* window) const;
    // The child frame of the first visible market watch when the view and its frame are both
    // usable; null otherwise.
    CMDIChild* GetVisibleMarketWatchFrame() const;
    // The selected row of the first visible market watch: its contract and row kind (-1 with no
    // market watch shown), its token (nothing written then), and the price text a buy (side 1)
    // or sell (side 2) order takes from a spread or cross-currency row (empty otherwise).
    int GetSelContractFromMW(ContractDescriptor& out) const;
    void GetSelTokenFromMW(std::int32_t& token) const;
    void GetSelSpreadPriceFromMW(QString& out, int side) const;
    void GetSelCrossPriceFromMW(QString& out, int side) const;
    // Writes the market's user value "DefaultFromMW": "1" while order presets come from the
    // market watch, else "0". 1 when it was written.
    int SaveDefaultFromMW(int market) const;

    // --- window lookups, focus and small window operations ---
    // These walk the child frames and their views and run on the GUI thread.
    // The shown view of a kind: the most recent in the focus history, or without a history the
    // last shown one in the kind's table slots; null for none.
    CMDIChildView* FindVisibleWindow(int kind) const;
    // The first shown market watch in table order, and its index; null or -1 for none.
    CMDIChildView* GetVisibleMarketWatch() const;
    int FindVisibleMarketWatchIndex() const;
    // The window asked for the selected contract (message 1256): the first shown options chain
    // while the chain is active, else the first shown market watch, whatever window is in front;
    // null for none.
    CMDIChildView* GetSelectedContractWindow() const;
    // The table index of the open market watch whose id (its pane id) is the given one; -1 when
    // none is.
    int FindMarketWatchIndex(int id) const;
    // Empties ids and appends, ascending, each market-watch id 1 to 5 that no open market watch
    // uses; answers their number.
    int GetFreeMarketWatchIds(std::vector<std::uint32_t>& ids) const;
    // The contract window a buy or sell command takes its order from: walking the focus history
    // from the most recent frame, the first shown market-depth or market-inquiry window, shown
    // order windows and the option chain passed over; anything else ends the walk.
    CMDIChildView* GetActiveContractWindow() const;
    // Gives the focus to the option chain while it is active, else to the first market watch;
    // 0 when neither exists. A failing attempt is repeated a few times, not for ever.
    int FocusMarketWatch();
    // Sends WM_NOTIFY to a window with the 28-byte block {sender, id 0, code} (code 27 for the
    // selection notice); the window's answer.
    win::LRESULT SendSelectionNotify(win::HWND window, win::HWND sender) const;
    win::LRESULT SendNotifyCode(win::HWND window, std::uint32_t code, win::HWND sender) const;
    // Sends the notification to the view of the most recent frame of the focus history when
    // that frame's default focus mode is 1 and it is shown, and answers that view; else null.
    CMDIChildView* SendNotifyToActiveView(std::uint32_t code, win::HWND sender) const;
    // Closes the windows of a kind before a theme is applied: windows of the GUI thread with
    // their frames here, those of worker threads by their threads (message 1261, waited for).
    // Answers the kind.
    int CloseWindowsOfKind(int kind);
    void ClearFrameStackingList() const;
    // Makes a window translucent: alpha 0 (clear) to 255 (opaque).
    void SetWindowTransparency(QWidget* window, int alpha) const;
    // Moves the rectangle to end where the first window of the kind's frame begins.
    void PlaceRectAboveWindow(int kind, QRect& rect) const;
    // Scales a rectangle by the theme factors (FrameRules.h, ScaleRectBy); 0 when it is empty.
    int ScaleRect(FrameRect& rect, float xFactor, float yFactor) const;
    // The main window's toolbar (less 2), menu and caption heights, plus 1.
    int GetMainFrameTopHeight() const;
    // The screen top and bottom of a market watch in its default place, below the main frame's
    // bars: the asset window stands above it, the order and trade logs below it.
    int GetMarketWatchDefaultTop() const;
    int GetMarketWatchDefaultBottom() const;
    // The screen top of the main frame's window area, which frames' places are measured from.
    int GetWindowAreaTop() const;
    // Shows the logon window over the main window (or the whole screen when the main window is
    // minimised) with the focus.
    void ShowLogonWindow() const;
    // Lays the logon window's frame over the whole of the main frame's client area (the whole
    // screen while the main frame is minimised), when it is shown or about to be.
    void FitLogonWindow() const;
    // Lets a market watch's frame lay itself out and repaint.
    void RefreshMarketWatchFrame(CMDIChildView* marketWatch) const;
    // The row kind of the selected row of the first visible market watch (5 spread, 6 asset,
    // 7 cross-currency, lower values contract rows); -1 when no market watch is visible.
    int GetMarketWatchSelectedRowKind() const;
    // The application's check of the user's rights for a function: 1 allowed, 0 refused (and
    // 0 while there is no application object).
    int IsFunctionAllowed(int functionId) const;
    // Makes the option chain (hidden, its slot free) when no usable one exists.
    void ResetOptionChainWindow();

    // --- logging a market off and saving its user's settings ---
    // These read and write the application data and its windows and run on the GUI thread.
    static constexpr const char* kSaveSettingsQuestion = "Do You Want To Save the Settings";
    static constexpr const char* kStpFolderError = "Cannot Write Self Trade Prevention log";
    static constexpr const char* kStpFileError = "Error opening Self Trade Prevention Log File.";
    // Appends a dated entry to the user's self-trade-prevention log, <report drive>:
    // \ZovaCDData-PLW\CD\User<id>\stp.log (the currency-derivatives user).
    void WriteSelfTradePreventionLog(const QString& text) const;
    // The save reason 1 to 6 of a market's logoff, asking the user where the reason needs it.
    int AskSaveSettings(int market);
    // Saves the market's user settings for the reason and has every window store its state: 1
    // when the save reached every window, 0 when a market watch or the market-watch store
    // refused it (the client detail is then kept) or a window could not be told.
    int SaveUserSettings(int market, int reason);
    // Completes the logoff of a market that the host has signed off: the settings saved (a
    // window that refuses does not keep the market logged on, the host has let it go), the
    // market's session reset and, when none remains, the logon window back.
    void CompleteMarketLogoff(int market);
    // The application's markets after a market went: current and logon market, its databases
    // and the download mark; the market's session reset (its result).
    int OnMarketLoggedOff(int market);

    // --- the common database's backup and the carry-overs ---
    // These open and close the calling thread's databases through the application data.
    // Copies the common database's backup set into the BACKUP folder, leaving the database
    // closed in the calling thread: 0 copied, 1 nothing copied (no securities, or a failure,
    // which keeps the previous backup whole).
    int BackupCommonDatabase(int market);
    // Brings the backup set back into the common database, closing it in every thread for the
    // copy and opening it again where it was open: 0 restored, 1 no complete backup or a
    // database that does not open (or no securities after it), 2 the copy failed (the database
    // is unchanged).
    int RestoreCommonDatabase(int market);
    // Deletes the backup set.
    void DeleteCommonBackup(int market) const;
    // Carry-overs from the backup drive into the calling thread's databases: the retained
    // client master and debarred clients (common database) and the retained user database of
    // the market (individual database). Each runs once: the retained copy is deleted after it
    // came in, and kept when it could not be taken over.
    void RestoreClientMaster(int market) const;
    void RestoreDebarredClients(int market) const;
    void RestoreUserDatabase(int market) const;
    // Set by the first RestoreCommonDatabase of the run; the sign-on flow tries it only once.
    std::atomic<int> m_bCommonRestoreTried{0};
};

extern CGlobalHandlerShell& gHandlerShell;
