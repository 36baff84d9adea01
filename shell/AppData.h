#pragma once

#include "controls/GToolTipCtrl.h"
#include "localdb/ShellInputs.h"
#include "services/BondDataMap.h"
#include "services/HolidayList.h"
#include "shell/ColourBlock.h"
#include "shell/ConfigStore.h"
#include "shell/ExchangeClock.h"
#include "shell/FrameLayout.h"
#include "shell/FramePlacement.h"
#include "shell/MarketSession.h"
#include "shell/Restrictions.h"
#include "shell/RoutingTable.h"
#include "shell/UserTypes.h"
#include "shell/UserValues.h"
#include "shell/VersionNumber.h"
#include "shell/WindowKindTable.h"

#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct OrderPreset;
class CHiddenComboBox;
class CMDIChild;
class CMainFrameAccess;
class QWidget;

// The process-wide data every window and thread of the shell consults (gApp). Built by static
// initialisation, so its constructor touches nothing that needs the application object: the
// fonts and the clock's tick are started by the application's initialisation.
class CAppData {
public:
    static constexpr int kFontSlots = 20;
    static constexpr int kUserFontSlot = 15;
    static constexpr int kEditFontSlot = 8; // the edit fields' font

    CAppData();
    virtual ~CAppData();
    CAppData(const CAppData&) = delete;
    CAppData& operator=(const CAppData&) = delete;

    // Markets and sessions.
    static QString GetMarketName(int market);
    static int GetMarketIndex(const QString& name);
    static int GetMarketTypeCode(const QString& name);
    static QString GetMarketTypeName(int code);
    int GetLoggedOnMarketCount() const;
    bool IsAdminUser() const;
    // The data part of handling a sign-on reply for a market: sets the exchange clock while no
    // market is logged on yet, then fills the market's session record. False when the reply is
    // too short or the market unknown; nothing changes then.
    bool ApplySignOnReply(int market, QByteArrayView reply);
    // Stores a system information reply in the market's session; for currency derivatives also
    // the number of message-download parts. False when too short or the market unknown.
    bool ApplySystemInfoReply(int market, QByteArrayView reply);
    // The market's saved order-entry default account, kept only while it names a client: mode
    // kForgetAccount when the client `account` has just been deleted, mode kCheckAccount at
    // logon against the client master of the market's trading member. A reset default reads
    // "ACCOUNT" in the database and in the order launcher. A PRO default has no account.
    static constexpr int kForgetAccount = 0;
    static constexpr int kCheckAccount = 1;
    void ValidateDefaultAccount(int mode, QByteArrayView account, int market);

    // Versions.
    static QString FormatVersion(const CVersionNumber& version);
    QString GetVersionString() const { return FormatVersion(m_ProductVersion); }
    QString GetAppVersionString() const { return FormatVersion(m_AppVersion); }

    // Window kinds and routing.
    win::HWND GetFreeWindow(int kind, int limit) {
        return m_WindowKinds.GetFreeWindow(kind, limit);
    }
    // Posts to the window of a kind's slot when it is live; 0 otherwise.
    int PostToKindWindow(int kind, int index, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam) const {
        return m_WindowKinds.PostToWindow(kind, index, message, wParam, lParam) ? 1 : 0;
    }
    void BuildRoutingTables() { m_TxRouting.Build(); }

    // Restriction classes.
    static int FunctionWord(int functionId);
    static int FunctionBit(int functionId);
    void BuildRestrictionMask(int restrictionClass);
    // The class of the users logged on, kNoRestrictionClass when none applies, and whether it
    // was chosen from a logged-on session: a refusal is told to the user only then.
    struct RestrictionChoice {
        int nClass = kNoRestrictionClass;
        bool bTold = false;
    };
    RestrictionChoice ChooseRestrictionClass() const;
    int GetRestrictionClass() const { return ChooseRestrictionClass().nClass; }
    // True when the class of the users logged on refuses the function (never an id below 0).
    bool IsFunctionRestricted(int functionId) const;

    // Row colours of the portfolio monitor.
    struct RowColours {
        QColor colours[3];
    };
    // The keys are contracts' expiry dates (host times).
    void AssignRowColours(const std::vector<int>& keys);
    // The contract whose row is coloured: the expiry picks the triple, the instrument's id and
    // the option type the colour in it.
    struct ContractColourDescriptor {
        QByteArray instrument;
        QByteArray symbol;
        std::int32_t expiry = 0; // host time
        QByteArray optionType;
    };
    QColor GetContractRowColour(const ContractColourDescriptor& contract) const;

    int SetPresetFromMarketWatch(int value);
    int GetPresetFromMarketWatch() const { return m_bPresetFromMarketWatch; }

    // The option-chain-active flag: stores it and returns the previous value; the first market
    // watch's frame is disabled while it is non-zero.
    int SetOptionChainActive(int active);
    int GetOptionChainActive() const { return m_bOptionChainActive; }
    // Enables the first market watch's frame when the flag is 1, else disables it.
    void EnableMarketWatchFrame(int flag);

    // The slot (0 the main thread, 1-6 the worker threads in the order the main frame creates
    // them) whose thread has this id; -1 when none has (also for id 0, an empty slot's).
    int GetThreadSlot(win::DWORD threadId) const;
    // Stores a slot's thread id: the main frame as it creates the threads, a worker clearing its
    // own slot (id 0) as it ends. A slot outside 0-6 is refused.
    bool SetThreadSlot(int slot, win::DWORD threadId);

    void ClearCounters();

    // --- frames and windows (AppDataFrames.cpp; GUI thread) ---
    // The main toolbar's window height less 2, and the height of a menu bar; 0 without a main
    // frame.
    int GetToolbarHeight() const;
    int GetMenuHeight() const;
    // The MDI area less the visible first tickers (kinds 2 and 3) at its top and the visible
    // first message window (kind 4) at its bottom, in the area's coordinates; false without a
    // main frame or when nothing is left.
    bool GetClientArea(FrameRect& rect) const;
    // The option chain (the first window of kind 77) while it is live, else null; refreshing it.
    QWidget* GetOptionChainWindow() const;
    void RefreshOptionChain() const;
    // Enters a frame into the stacking list at its level (0 leaves the list as it is): before
    // the first frame of a lower or equal level, so the list runs from the highest level down.
    void InsertFrameByLevel(win::HWND frame, int level);
    // A frame hides with the keys (or a strip gives them up): they go back to where they were
    // when it showed, when that frame takes them (CMDIChild::GiveKeysBack), else to the most
    // recent visible frame of the focus history (or the market watch); the frame leaves the
    // history.
    void ActivatePreviousWindow(win::HWND frame);
    // A frame that hid without the keys leaves the focus history.
    void ForgetFrame(win::HWND frame);
    // Adds a live window to the focus list (at the head when first is set) or, with remove,
    // takes it out; a listed window keeps its place.
    void UpdateFocusList(win::HWND window, int first, int remove);
    // A shown frame whose keys go to the market watch goes to the head of the focus list, so
    // that the market watch's Escape hands them back to it; market watches and the frames that
    // themes keep shown are no such frames.
    void NoteKeysHandedOn(const CMDIChild* frame);

    // Fonts (need the GUI application object).
    void CreateFonts();
    void CreateUserFont();
    void DeleteFonts();

    // The size of the screen now: the primary screen's unless m_ScreenSize is set.
    QSize ScreenSize() const;
    // From the screen size: m_fXFactor = width / 800, m_fYFactor = height / 600, and the default
    // frame rectangle (left 1, top 40, right 802 x m_fXFactor, bottom height - 36 x m_fYFactor,
    // each truncated). Once, during initialisation.
    void ComputeScreenFactors();
    // Points the global handler's path operations at the data drives, the session user ids,
    // the market indices and the market names held here (main thread, before the workers).
    void InstallPathInputs();
    // Gives the network windows their view of the data held here: windows by kind, session
    // flags and the network flags below (main thread, before the workers).
    void InstallNetworkSite();
    // Has the worker threads' windows make the broadcast network window (1258) and the
    // interactive network windows (1259) from the profiles and routing tables held here (main
    // thread, before the workers).
    void InstallNetworkWindowMakers();

    // --- members ---
    QHash<QString, QString> m_PriceYieldMap; // filled once by the logon window; GUI thread
    // Message-download parts: set and counted down by the reply thread, read by the GUI thread.
    std::atomic<int> m_bMultiPartDownload{0};
    std::atomic<short> m_nDownloadPartCounter{0};
    CVersionNumber m_AppVersion{QStringLiteral("01"), QStringLiteral("09"), QStringLiteral("00")};
    CVersionNumber m_ProductVersion{QStringLiteral("03"), QStringLiteral("20"),
                                    QStringLiteral("00")};
    // The user's market-watch font (user values FontSize and Font) and view values.
    int m_nUserFontHeight = 0;
    QString m_strUserFontFace;
    int m_nStandardView = 1;
    int m_nPreviousView = 1;
    int m_nResetView = 0;
    int m_bPresetFromMarketWatch = 1;
    // Order entry: a multi-leg order the market watch started is open. GUI thread.
    int m_bMultiLegEntryOpen = 0;
    std::array<std::unique_ptr<QFont>, kFontSlots> m_pFonts; // GUI thread
    WindowKindTable m_WindowKinds;          // locked inside: read by the network threads
    TxRoutingTable m_TxRouting;             // read-only after construction
    CMarketSession m_Sessions[kNumMarkets]; // 0 capital market, 1 currency derivatives
    std::vector<int> m_nTextIds;            // fixed texts of the order, trade and book windows
    CExchangeClock m_ExchangeClock;         // locks inside
    std::uint32_t m_nRestrictionMask[kRestrictionClassCount][kRestrictionWords]{};
    std::map<int, int> m_RowColourMap; // key -> first colour of its triple in m_RowColourTable
    std::vector<QColor> m_RowColourTable;

    // Screen scale: windows scale positions and widths given for an 800 x 600 screen by these.
    float m_fXFactor = 1.0f;
    float m_fYFactor = 1.0f;
    FrameRect m_DefaultFrameRect; // copied by the option chain's default placement
    // Thread slots: the thread id of each, 0 when empty. Set by the main frame and cleared by
    // the workers, read by every thread: atomic.
    static constexpr int kThreadSlots = 7;
    std::atomic<win::DWORD> m_nThreadSlots[kThreadSlots] = {};
    int m_bOptionChainActive = 0;
    // The options chain's handle while it is shown, else 0: written by the chain on the GUI
    // thread, read by the broadcast subscription window's thread (atomic).
    std::atomic<win::HWND> m_hShownOptionChain{0};
    int m_nCounters[2] = {0, 0}; // zeroed by ClearCounters

    // Set to 1 by the operating-system check on a system of major version 6 or higher.
    int gIsNewerWindows = 0;
    // Theme scale (screen now over the screen a theme was saved on) and the screen at logon.
    float m_fThemeXFactor = 1.0f;
    float m_fThemeYFactor = 1.0f;
    QSize m_LogonScreenSize;
    // The current colour-scheme and theme names.
    QString m_strColorScheme;
    QString m_strThemeName;
    // --- colour schemes and themes ---
    // The checksum of the current theme's file (GUI thread).
    std::uint32_t m_nThemeChecksum = 0;
    // The colours windows of the kinds that keep them take when they are created; locked inside.
    CInitialColourRecords m_InitialColourRecords;
    // The configuration: the default market's index (1 for "CD", -1 otherwise), the name of
    // the configuration in use, each market's configuration store with its network profile
    // (whose LogDrive names the data drive), each market's broadcast channel letter ('P' for
    // market 0, 'S' for market 1), and the first-configuration flag of a start without
    // settings. Main thread; the workers only read the data drives, set before they start.
    int m_nConfiguredMarket = -1;
    QString m_strConfigName;
    CConfigStore m_ConfigStores[kNumMarkets];
    char m_cChannelRole[kNumMarkets] = {0, 0};
    int m_bFirstConfiguration = 0;
    // The market the user works in, the market of the last sign-on, and the user id of the
    // current market's session.
    int m_nCurrentMarket = 1;
    int m_nLogonMarket = 1;
    std::int32_t m_nCurrentUserId = 0;
    // Set while a network window handles a lost interactive connection (no question is asked
    // then), while the main frame prepares the first market's windows (broadcasts are dropped
    // meanwhile), and the broadcast-down indicator: 1 or 2 when the broadcast of market 0 or 1
    // was not connected at logon completion, 3 when set again. Written and read by the network
    // threads and the GUI thread: atomic.
    std::atomic<int> m_bNetworkError{0};
    std::atomic<int> m_bBcastSuspended{0};
    std::atomic<int> m_nBcastDown{0};
    // Replaces the primary screen's size when set (tests install a screen of their own).
    std::function<QSize()> m_ScreenSize;

    // Frames and focus; GUI thread.
    CMainFrameAccess* m_pMainFrame = nullptr; // installed by the main frame
    std::vector<win::HWND> m_FocusHistory;    // frames in activation order, the most recent last
    std::vector<win::HWND> m_StackedFrames;   // stacked frames, the highest level first
    std::deque<win::HWND> m_FocusList;
    int m_bFocusTracking = 0; // 1 from logon completion to session reset
    int m_bMarketWatchFocused = 0;
    // Set when a retained user database was taken over from the backup drive: saved frame
    // rectangles give way to the standard ones.
    int m_bNewUserFolder = 0;
    // The standard rectangles the market watch's and the asset window's default placements keep.
    FrameRect m_MarketWatchRect;
    FrameRect m_AssetWindowRect;

    // --- security name lists (AppDataSecurityLists.cpp); GUI thread ---
    // Makes security lists 1 and 2 and the two expiry lists anew and fills them from the common
    // database (after the master files are in), then the short-descriptor pick list: 1 filled; 0
    // when the main thread's common database is not open, or when it holds no securities (the
    // user is told to upload them).
    int LoadSecurityCombos();
    // Refills the short-descriptor pick list (made when missing) with the short descriptors of
    // the markets logged on.
    void LoadSecurityDescriptorCombo();
    // Hidden combo boxes of the main frame, null until made: security lists 1 and 2, the expiry
    // lists and the short-descriptor pick list. The expiry lists, in the order the local database
    // adds them: the spread-combination names then every contract expiry ("DDMMMYYYY",
    // ascending) that expiry fields complete from; and the expiries after today.
    QPointer<CHiddenComboBox> m_pSecurityList[2];
    QPointer<CHiddenComboBox> m_pExpiryList;
    QPointer<CHiddenComboBox> m_pFutureExpiryList;
    QPointer<CHiddenComboBox> m_pDescriptorList;
    // The pick list's handle for the threads that edit it by messages: atomic.
    std::atomic<win::HWND> m_hDescriptorList{0};

    // --- what the market watches read of the application; GUI thread ---
    // Set while the windows of a first logon are made: the market watches load their rows once
    // the logon is done instead of as they are made.
    int m_bRestoringWindows = 0;
    // Set while a theme makes its windows: market watches keep the theme's column layouts.
    int m_bThemeLoading = 0;

    // --- worker threads, their databases and windows (AppDataThreads.cpp) ---
    // The thread window of a slot's thread (slot 0: the main thread's), 0 when the slot holds no
    // running thread.
    win::HWND GetThreadWindow(int slot) const;
    // The calling thread's databases, by its slot; each answers 1 when the database is open
    // (open operations) or closed (close operations) afterwards, 0 on failure. The flag of the
    // slot and database follows.
    int OpenCommonDatabase(int market);
    int CloseCommonDatabase();
    // Makes the user's database folder first (a failure is told to the user), and after the
    // open takes over what the backup drive retained of an earlier installation.
    int OpenIndividualDatabase(int market);
    int CloseIndividualDatabase(int market);
    // The database of another user of the market, when that user's folder exists.
    int OpenUserDatabase(int market, std::int32_t user);
    // Whether a slot holds the user's database of the market open (not another user's).
    bool HoldsUserDatabase(int slot, int market, std::int32_t user) const;
    // Opens the user's database on the calling thread (of that slot), closing another user's
    // there first; 1 when the user's is open.
    int OpenUserDatabaseOnThread(int slot, int market, std::int32_t user);
    // The user's database as OpenIndividualDatabase opens it, without taking anything over from
    // the backup drive (the folder names where the day's copy is kept; the engine finds the
    // database under its data root).
    int OpenIndividualDatabaseDay(const QString& folder, int market);
    // The user's database on the start-up task of the calling thread, apart from the threads'
    // flags: 1 open (or closed) afterwards, 0 on failure.
    int OpenStartupDatabase(int market);
    int CloseStartupDatabase(int market);
    // Every thread opens (1263, 1264) or closes (1265, 1266) its own: the main thread here, the
    // workers by a sent request, each flag checked afterwards. A thread that fails is named in
    // a message box; the opens then answer 0, the closes go on and answer 1. Slots without a
    // running thread are passed over.
    int OpenCommonDatabaseAllThreads(int market);
    int OpenIndividualDatabaseAllThreads(int market);
    int CloseCommonDatabaseAllThreads();
    int CloseIndividualDatabaseAllThreads(int market);
    // Gives the local database the threads' database operations it calls (main thread, before
    // the workers start).
    void InstallLocalDbInputs();
    // A line in the message area of the current market, where the dealer reads his
    // confirmations: the message server shows it with the time and keeps it with the day's
    // messages. From any thread.
    void TellUser(const QString& text);
    // Carries out a request of 1263 to 1266 on the calling thread.
    void RunDatabaseRequest(win::UINT message, int market);
    // The main frame's box when its thread's individual database does not close.
    static constexpr const char* kCloseIndividualError =
        "Error while closing individual database for thread %d";

    // Runs a request of 1263 to 1266 in a slot's thread: here when that is the calling thread,
    // else by a send to its thread window; false when the slot holds no running thread.
    bool RequestInSlot(int slot, win::UINT message, int market);

    // The main thread's thread window, set by the application object while it lives.
    std::atomic<win::HWND> m_hMainThreadWindow{0};
    // Database open flags per thread slot (and market): written by their own thread, read by
    // the thread that sent it the request: atomic.
    std::atomic<int> m_bCommonDbOpen[kThreadSlots] = {};
    std::atomic<int> m_bIndividualDbOpen[kThreadSlots][kNumMarkets] = {};
    // Whose individual database each slot holds open (the user id): another user's is never
    // taken for the session's. Written and read as the open flags are: atomic.
    std::atomic<std::int32_t> m_nIndividualDbUser[kThreadSlots][kNumMarkets] = {};
    // The result of the latest user-folder creation (CGlobalHandler::CreateIndividualDatabase),
    // written by whichever thread opened last: atomic.
    std::atomic<int> m_nUserFolderResult{0};
    // 1 while the start-up task holds the user's database open; main thread.
    int m_bStartupDbOpen = 0;
    // The modeless dialogs and tools that live in a thread of their own, by entry: the dialog,
    // its instance (non-null while it exists) and its owner thread. Written by the owner thread
    // while the main thread waits for it (requests are sends), read by the main thread.
    static constexpr int kDialogSlots = 43;
    struct DialogSlot {
        win::CMsgTarget* pDialog = nullptr;
        void* pInstance = nullptr;
        win::DWORD nThreadId = 0;
    };
    std::array<DialogSlot, kDialogSlots> m_DialogSlots{};
    // The network windows the worker threads made: broadcast (by market), interactive and
    // report interactive (by market); the print relay. Written by their threads, read by
    // any: atomic.
    std::atomic<win::HWND> m_hBcastNetworkWnd[kNumMarkets] = {};
    std::atomic<win::HWND> m_hInteractiveNetworkWnd[kNumMarkets] = {};
    std::atomic<win::HWND> m_hReportNetworkWnd[kNumMarkets] = {};
    std::atomic<win::HWND> m_hPrintRelayWnd{0};

    // 1 while confirmations are printed as slips as they arrive (online slip printing): set by
    // the user's print settings, read by the message formatter's thread: atomic.
    std::atomic<int> m_bOnlineSlipPrinting{0};
    // The forms of the slips (SlipSettings::kOnlineTabular, kOfflineTabular bits): written by the
    // print dialogs, read once per slip by the print relay's thread: one atomic value.
    std::atomic<int> m_nSlipForms{0};

    // --- the main frame's session look; GUI thread ---
    int m_bLogonScreen = 0;    // 1 while the logon window is the screen the user works in
    int m_bMenuBarOn = 0;      // 1 while the main menu is shown on the frame
    int m_bToolbarPending = 0; // the toolbar was shown when the logon window came back
    int m_bScreenLocked = 0;   // 1 while the sign-off bar holds the screen locked
    // 1 while the host's message-area download is in progress, until the message area has shown
    // its end; read by the interactive network window's thread.
    std::atomic<int> m_bMsgDownload{0};
    // 1 once the message server has emptied the day's stored messages: done once a run, the
    // server's first download request (main thread).
    int m_bMessageFilesReinitialised = 0;
    // The docked message window: which instance of kind 4, and each instance's height.
    int m_nCurrentMsgWindow = 0;
    int m_nMessageWindowHeight[2] = {36, 36};
    int m_nFullMsgLines = 0; // the lines the full message window shows
    CFrameLayout m_FrameLayout;

    // The application's one tooltip control, on which windows register rectangle tips.
    CGToolTipCtrl m_ToolTip;

    // --- the logon exchange; GUI thread unless said ---
    // The exchange's holidays, filled from the host during logon (locks inside).
    HolidayList m_HolidayList;
    // Set when the index information was found inconsistent during logon (both words).
    int m_nIndexInfoInconsistent[2] = {0, 0};
    // Set whenever the program returns to the logon window (at start-up, at sign-off and at a
    // session reset), cleared by the logon window as it records a completed logon.
    int m_bFreshLogon = 1;
    // The accessors the local database calls for what the application data holds: the
    // databases of the calling thread, the sessions and the user's values (InstallLocalDbInputs
    // adds the windows).
    LocalDbShell::Inputs LocalDbInputs();
    // --- the message area ---
    // On from the start of a market's message-area download to its logoff: while the download
    // runs its records are stored under the message locks, which 1266 to the reply relay gives
    // back. Set by the message server (GUI thread), read by the reply relay's thread: atomic.
    std::atomic<int> m_bMessageLocking{0};
    // The market of the latest interactive reply: written by the reply relay's thread, read by
    // any: atomic.
    std::atomic<int> m_nLastReplyMarket{0};

    // --- market depth; GUI thread ---
    // 1 while a depth window is being opened from the asset window; a market-by-price inquiry
    // clears it as it shows its answer.
    int m_bAssetWindowMarker = 0;

    // --- the System Configuration sheet; GUI thread ---
    // The page the sheet opens on (0 General, 1 User, 2 Appearance), and the window the
    // Appearance page starts with (a window's colour command sets them).
    int m_nSysConfigPage = 0;
    int m_nLastColourKind = 0;
    int m_nLastColourInstance = 0;
    // Set while the logon window has the sheet open because its market has no configuration.
    int m_bNoConfiguration = 0;
    // Set by a logoff, a sign-off and a session reset, cleared when a session is established.
    int m_bLoggedOff = 0;
    // Set while a configuration the General page named is new, until the User page saves.
    int m_bNewConfiguration = 0;

    // --- the menu commands' settings and marks; GUI thread ---
    // The option flags the toggle commands flip (0 or 1), saved as the user values named.
    int m_bDisablePrimary = 0;    // DisablePrimary: the inquiry window stays hidden on defaulting
    int m_bOrderConfirmation = 0; // OrderConfirmation: warnings before order entry/mod/cxl
    int m_bOrderPriceFocus = 0;   // OrderPriceFocus: 1 the paisa field takes the focus
    // ImpVolatility and OptionGreeks: implied volatilities and greeks are computed. Atomic: the
    // broadcast subscription thread reads them.
    std::atomic<int> m_bImpVolatility{0};
    std::atomic<int> m_bOptionGreeks{0};
    int m_bDefaultFromMW = 0;   // DefaultFromMW: orders default from the market watch
    int m_bLogonInProgress = 0; // 1 from logon completion until its progress box completes
    int m_bFullMsgMode = 0;     // 1 while the full message window is the message area
    int m_bLargeMsgWindow = 0;  // 1 while the docked message window is the tall one
    // Where the focus was last: the market watch or the option chain (for Ctrl+Tab).
    int m_bMarketWatchHadFocus = 0;
    int m_bOptionChainHadFocus = 0;
    // 1 while the offline order sheet is sending its orders; atomic: the logoff and the order
    // request builders read it from other threads.
    std::atomic<int> m_bOfflineSheetSending{0};
    // The client of the last order sent, per market, from the offline sheet or the multi-leg
    // order window, for order windows to offer as defaults. GUI thread.
    struct LastClientDetails {
        static constexpr int16_t kPro = 1;
        static constexpr int16_t kCli = 2;
        int32_t valid = 0;
        int16_t proCli = 0; // kPro, kCli, 0 when neither
        char account[11] = {};
        char participant[13] = {};
    };
    LastClientDetails m_LastClientDetails[kNumMarkets];

    // --- the user's values, applied at logon completion (UserValues.h); GUI thread ---
    // The price-font flags of the market watch and the asset window (1: the large price font).
    int m_bMWPriceFont = 0;
    int m_bAssetWindowPriceFont = 0;
    // "Order Entry Default" and "Client Detail" of each market; the order-entry defaults dialog
    // changes them, the settings save writes the client detail back and clears it.
    UserValues::OrderEntryModes m_OrderEntryModes[kNumMarkets];
    UserValues::ClientDetail m_ClientDetail[kNumMarkets];
    // "Cross Currency Value": the flag and the text after its ':'.
    int m_bCrossCurrency = 0;
    QString m_strCrossCurrency;
    int m_nCloseOutDefault = 0; // "COL Default Value"
    int m_nStpOption = 0;       // "STP Default Value": 0 cancels the passive order
    UserValues::OnlineBackupOptions m_OnlineBackup;
    // What the settings save asks of the market watches, which live above the shell and install
    // it at start-up: whether a market's temporary market-watch file exists, and the one-shot
    // mark that the first market watch to take the save tests and clears.
    struct SettingsMarker {
        std::function<bool(int market)> tempFileExists;
        std::function<void()> markSaving;
    } m_fnSettingsMarker;

    // --- order entry ---
    // 1 while the local database may hold debarred clients, so that the order checks look
    // client accounts up in them: set at logon completion and by the debarred-client
    // operations, read by the order checks (any thread may write it: atomic).
    std::atomic<int> m_bDebarredClients{0};
    // Loads a market's order-entry defaults from the user's database into the order launcher,
    // or (not enabled) clears them there. Order entry lives above the shell and installs it at
    // start-up; logon completion calls it (main thread).
    std::function<void(int market, bool enabled)> m_fnLoadOrderEntryDefaults;
    // Opens an order window from a preset (the order subsystem installs it); windows below the
    // order subsystem open their orders through it.
    std::function<void(const OrderPreset& preset)> m_fnOpenOrderWindow;

    // --- the broadcast subscription and store windows ---
    // The government-security coupon data of the interest-rate-future assets, filled at logon
    // completion; read by the broadcast subscription window's yields (locks inside).
    BondDataMap m_BondDataMap;
    // Set while the logon's local-database update runs; index broadcasts then leave the index
    // table alone until the index store's timer clears it. Set and cleared in other threads
    // than the logon's: atomic.
    std::atomic<int> m_bLocalDbUpdating{0};
    // Set by the inquiry store's first capital-market only-MBP store, read by the market-by-
    // order window: atomic.
    std::atomic<int> m_bCMOnlyMbp{0};
};

extern CAppData gApp;
