#pragma once

// CTraderApp: the application object. It decides the order in which the long-lived objects come
// and go, keeps the program to one running instance, installs the crash report, installs into
// the engine folders what the shell owns (paths, the clock, each thread's database tasks),
// creates the main frame, and on the very first start (no stored settings) runs the System
// Configuration sheet instead of the main window.

#include "localdb/ThreadTasks.h"
#include "platform/fs/SingleInstance.h"
#include "platform/win/MsgTarget.h"
#include "shell/CommandDialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class CZOVAMain;
class CThreadWnd;
class CMDIChildView;
class QPrinter;

class CTraderApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMutexName = "DCAVOZWLP";
    static constexpr const char* kAlreadyRunning = "APPLICATION ALREADY RUNNING";
    // Below it, the database folder another running program holds.
    static constexpr const char* kDatabaseHeld =
        "Another running ZOVA-CDS has the database %1 open.";
    static constexpr const char* kCrashFileName = "ZOVACDCrash_%d.dmp";
    static constexpr int kNoSpreadSide = 4;

    // Makes the shared local-database object (once per process) and the main thread's window.
    CTraderApp();
    ~CTraderApp() override;

    // True when the main frame was created and shown; false ends the program.
    bool InitInstance();
    // After the main frame's run (or a false InitInstance): the frame and the clock go. The
    // program's exit status: 0 after a run, kStartFailed when the start ended without the main
    // frame (another instance runs, no configuration, no frame).
    int ExitInstance();
    static constexpr int kStartFailed = 1;

    // The folder crash reports go to: the data drive's database folder of the default
    // configuration ("D:\ZOVACDDB-PLW\"), or ".\" when the settings do not name one.
    static QString GetCrashDumpFolder();
    // That database folder; empty when the settings do not name one.
    static QString GetDatabaseFolder();

    CZOVAMain* MainFrame() const { return m_pMainFrame.get(); }
    DbThreadTasks& MainThreadTasks() { return m_Tasks; }

    // The application object while it lives, else null.
    static CTraderApp* Instance();

    // --- the menu commands (TraderAppCommands.cpp) ---
    static constexpr const char* kRestrictedUser =
        "This functionality is not available since a user with restricted functionalities is "
        "logged on! Logging out the restricted user will help.";
    static constexpr const char* kOpenTaskError = "Error in Opening a new Task";
    static constexpr const char* kHelpFile = "\\Zova-CDSHelp.chm";
    static constexpr const char* kNoHelpFile = "The help file %1 is missing.";
    static constexpr const char* kNoHelpViewer =
        "No help viewer is installed for the help file Zova-CDSHelp.chm.";

    // Runs a command that reached the application (the main frame and the active window passed
    // it); false when the application has no handler for it.
    bool OnCommand(int id);
    // 1 when the class of the users logged on may use the function, else 0 (the refusal is told
    // to the user when the class was chosen from a logged-on session).
    int CheckFunctionAllowed(int functionId) const;
    // The full message window (kind 10) kept in step with the full-message mode, and closed.
    void SyncFullMessageWindow();
    void HideFullMessageWindow();
    // The application's default printer: landscape on A4 before a landscape printout, portrait
    // again afterwards (the paper kept). Nothing when the system has no default printer.
    void SetPrinterLandscapeA4();
    void SetPrinterPortrait();
    static void ApplyLandscapeA4(QPrinter& printer);
    static void ApplyPortrait(QPrinter& printer);
    // The application's printer: the system's default printer with the settings above; null
    // when the system has none.
    QPrinter* DefaultPrinter();
    // Tests print to PDF files: the printer taken instead of the system's (an empty source
    // restores it).
    static void SetPrinterSource(std::function<QPrinter*()> source);
    // The modeless dialog of an entry while it exists, else null.
    QDialog* ModelessDialog(CommandDialogs::Dialog dialog) const;

    int m_nPendingSpreadSide = kNoSpreadSide;

    // --- order-entry commands (orders/TraderAppOrders.cpp, with the order launcher) ---
    // Each asks the window the command starts from to fill an order preset and has the order
    // launcher open the window of the operation; an inquiry or book window that carries out the
    // operation itself gets the command instead.
    void OnBuyOrderEntry();
    void OnSellOrderEntry();
    // 0 when the option chain is not active (the caller goes on), else 1.
    int BuyFromOptionChain();
    int SellFromOptionChain();
    void OnSpreadOrder();
    int SpreadFromOptionChain();
    void SpreadFromMarketWatch();
    void OnOrderModification();
    void OnOrderCancellation();
    void OnQuickOrderCancellation();
    void OnTradeModification();
    void OnTradeCancellation();
    void OnOrderStatus();
    void OnSpreadOrderStatus();
    // Runs the order-entry command of the id; false for any other id.
    bool OnOrderCommand(int id);

protected:
    // Every event of the main thread passes the main frame's idle watch while the current
    // market's idle time-out is set.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Takes the database folder's lock; false (told) when another running program holds it.
    bool LockDatabaseFolder();
    void InstallServices();

    // --- command handlers and the opening procedures they share ---
    void OnMarketByOrder();
    void OnMarketByPrice();
    void OnMarketMovement();
    void OnMarketInquiry();
    void OnAuctionInquiry();
    void OnSnapQuote();
    void OnSpreadMbp();
    void OnTBillMbp();
    void OnOptionsChain();
    void OnChartingTool();
    void OnOutstandingOrders();
    void OnActivityLog();
    void OnPreviousTrades();
    void OnSpreadOutstandingOrders();
    void OnSpreadActivityLog();
    void OnFocusSwitch();
    void OnNetPosition();
    void OnOnlineBackup();
    void OnSecurityList(int page);
    void OnAdvancedOptionCalculator();
    void OnZeroCouponYieldCurve();
    void OnIndexGraph();
    void OnBuyBackTrades();
    void OnOptionsCalculator();
    void OnClientMaster(CommandDialogs::Dialog dialog);
    void OnLiquiditySchedule();
    void OnOfflineOrderEntry();
    void OnGiveUpTrades();
    void OnOrderLimits();
    void OnUserBranchLimits();
    void OnCloseoutOrderEntry();
    void OnHelp();
    void OnFullMessageWindow();
    void OnMessageWindow();
    void OnOnlineFilter();
    void OnOfflineFilter();
    void OnMenuBar();
    void OnCDTicker();
    void OnAssetWindow();
    void OnRestrictedKey();

    // The market-depth family by mode: the asset, spread and inquiry windows by the selected row.
    void OpenMarketByPrice(int inquiryMode);
    // The inquiry window (kind 9) in a mode.
    void OpenInInquiryWindow(int mode);
    // A window of one instance that a creator makes (kinds 30, 37 and 47), in a mode.
    void OpenCreatedWindow(int kind, int mode, bool focus);
    // Takes a kind's single window when free; when it is in use but shown it is used as it is,
    // or with `release` hidden and freed first; null (after the error box) when it is in use and
    // hidden.
    CMDIChildView* TakeSingleWindow(int kind, bool release);
    // The single window that the creators make (kinds 68, 73 and 77): freed and sent 1250 (0, 0).
    void ReuseExistingWindow(int kind);
    // Runs a modal dialog of an entry; while it runs it is the window of a kind when one is given.
    void RunModal(CommandDialogs::Dialog dialog, int functionId = -1, int kind = -1,
                  const QString& caption = QString(), int page = 0);
    // The modeless single instance of an entry: made when it does not exist (and then shown),
    // null when it could not be made. `made` tells a new one from an existing one.
    QDialog* ModelessInstance(CommandDialogs::Dialog dialog, bool& made,
                              const QString& caption = QString(), int page = 0);
    // Shows a modeless single instance: a new one always, an existing one unless `onlyNew`;
    // tells the failure text (when there is one) if it could not be made.
    void ShowModeless(CommandDialogs::Dialog dialog, bool onlyNew, const char* failure = nullptr);
    // Records a dialog as the window of a kind while it lives.
    static void RecordAsKindWindow(QDialog* dialog, int kind);
    // The restricted-user box.
    static void TellRestricted();

    std::array<QPointer<QDialog>, CommandDialogs::kCount> m_Dialogs;
    // The modal dialog of each kind while its command runs it.
    std::array<QPointer<QDialog>, CommandDialogs::kCount> m_Running;
    bool m_bMarketMovementOpen = false;
    bool m_bFullMsgToggled = false; // the full message window was shown by the sync
    std::unique_ptr<QPrinter> m_pPrinter;

    int m_nExitCode = 0;
    std::unique_ptr<CZOVAMain> m_pMainFrame;
    std::unique_ptr<win::CMsgTarget> m_pThreadWnd; // the main thread's window (slot 0)
    DbThreadTasks m_Tasks;                         // the main thread's database tasks
    zfs::CFileLock m_DatabaseLock;                 // the database folder's, while the program runs
};
