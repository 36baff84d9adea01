#pragma once

// CZOVAMain: the one main window. A frame that fills the screen with the area of the child
// frames (the MDI client), the main menu (shown only in a session), the accelerator table in
// force, the main toolbar (made at the first logon completion), the caption with the product,
// the sessions and the exchange clock, and the six worker threads it starts and stops. It is
// the one window of kind 0 and the main-frame access of the child frames.

#include "comm/BcastOutbox.h"
#include "platform/win/MsgTarget.h"
#include "shell/AboutBox.h"
#include "shell/MainFrameAccess.h"
#include "shell/MainMenu.h"
#include "shell/SignOffBar.h"
#include "shell/ZPlusThread.h"

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

class QMdiArea;
class QToolButton;
class QAction;

class CZOVAMain : public QMainWindow, public win::CMsgTarget, public CMainFrameAccess {
    Q_OBJECT
public:
    static constexpr int kThreadOrder[6] = {1, 2, 3, 6, 4, 5};
    static constexpr int kIdToolbar = 0xE800;   // 59392, also the toolbar's show/hide command
    static constexpr int kIdMdiClient = 0xE900; // 59648
    static constexpr const char* kTitle = "ZOVA-CDS";
    static constexpr const char* kStartFailure =
        "Sorry. Application shutting down due to system failure.";
    static constexpr const char* kResolutionChange =
        "ZOVA-CD has detected a resolution change! Settings will take effect on reinvoking "
        "the application.";
    // Mouse and key messages that count as the user's activity for the idle lock.
    static constexpr win::UINT kActivityMessages[] = {256, 257, 258, 260, 261, 513, 514, 515,
                                                      516, 517, 518, 519, 520, 521, 522};

    CZOVAMain();
    ~CZOVAMain() override;

    // Makes the window: a frame as large as the screen at (0, 0) without sizing border or
    // maximise box, the MDI client, the main menu (loaded, not shown), the worker threads,
    // the entry of kind 0, the requests for the network windows and the caption fonts. False
    // when the threads cannot start (after the box that says so).
    bool Create();

    // --- CMainFrameAccess ---
    QWidget* MainWindow() const override { return const_cast<CZOVAMain*>(this); }
    QMdiArea* MdiArea() const override { return m_pMdiArea; }
    int ToolbarWindowHeight() const override;
    bool IsToolbarVisible() const override;
    bool IsToolbarDocked() const override;
    QToolBar* MainToolbar() const override { return m_pToolbar; }
    bool HasMenu() const override;
    int MenuBarHeight() const override;

    // --- worker threads ---
    // Makes the six workers (1, 2, 3, 6, 4, 5) and starts them in that order, each into its
    // slot; the main thread takes slot 0. True: the frame needs all six and reports success.
    bool StartWorkerThreads();
    // Sends 1267 to the thread window of every worker slot whose thread still runs, and waits
    // for each thread to end.
    void StopWorkerThreads();
    // One worker: made and started into its slot, or stopped (session reset renews thread 4).
    bool StartWorkerThread(int index);
    void StopWorkerThread(int index);
    CZPlusThread* WorkerThread(int index) const;

    // --- menu, accelerators, commands ---
    // Shows (attaches) or hides (removes) the main menu.
    void SetMenuShown(bool shown) override;
    // Makes an accelerator table the one in force.
    void LoadAccelerators(int tableId);
    int CurrentAccelerators() const { return m_nAccelTable; }
    // Runs a command of the menu, an accelerator or the toolbar: the active window's view and
    // frame get it first, then the frame's own commands here; every other command is announced
    // by CommandIssued for the application's handlers. A disabled command does not run.
    void RouteCommand(int id);
    // Enables, disables and checks the menu items and toolbar buttons by the command rules:
    // before a menu shows, every second with the clock, and after every command.
    void UpdateCommandUi();
    bool IsCommandEnabled(int id) const;

    // --- toolbar ---
    // Makes the main toolbar (once), docked at the top; 1, or -1 when it cannot be made.
    int CreateToolbar();
    void SetToolbarButtonData();
    QToolBar* Toolbar() const { return m_pToolbar; }
    // The data word of a toolbar button's command.
    std::uint32_t ButtonData(int id) const;
    // Right click on the toolbar at a point of the toolbar, with the keyboard's modifiers.
    void OnToolbarRightClick(const QPoint& at, Qt::KeyboardModifiers modifiers);
    bool IsToolbarFlat() const;
    // The Customize Toolbar dialog, modal.
    void RunCustomizeToolbar();
    // Moves a toolbar button to another place among the buttons; a place outside the toolbar
    // leaves it where it was. True when it moved.
    bool MoveToolbarButton(int id, const QPoint& dropAtToolbar);

    // --- closing, session end, idle lock ---
    void OnClose();
    // 1285: a market's link ended.
    win::LRESULT OnSessionEnded();
    // Every message of the main thread passes here while an idle time-out is set.
    void CheckIdleLock(win::UINT message);
    // The current market's idle time-out in seconds; 0 when none is set.
    static int IdleInterval();
    // A change of the screen's size.
    void OnDisplayChange(const QSize& screen);

    // The caption text: the product, the version or the sessions, and the exchange clock. The
    // sessions follow " - " on a system of the newer class, a blank otherwise.
    QString CaptionText() const;
    void UpdateCaption();

    // Runs the sign-off bar modally (byIdle: opened by the idle watch, which locks the work
    // station at once). The bar is made on first use and lives as long as the frame.
    void RunSignOffBar(bool byIdle);
    CSignOffBar* SignOffBar() const { return m_pSignOffBar; }

    // --- logon and session (ZOVAMainSession.cpp) ---
    static constexpr const char* kLogonProgressText = "Logon in Progress ..";
    static constexpr const char* kDefaultsFailed = "Setting Default Registry Values unsuccessful";
    // 1233, a broadcast network window is up: the logon window, the print relay, the hidden
    // report window and the user key's defaults. 0; -1 when the logon window cannot be made.
    win::LRESULT OnStartupReady();
    // 1226, the host accepted a sign-on: the first market of a session builds the session's
    // windows behind the progress box and applies the user's settings; a second market only
    // restores the session's look. 0; -1 when the toolbar or the asset window cannot be made.
    win::LRESULT OnLogonCompleted(int market);
    // The hidden windows of a session, each made afresh; 0, or -1 when one cannot be made.
    int CreateHiddenSessionWindows();
    // 1245 (wParam 1226) and 1246: the windows told that the logon is done, the box closed.
    win::LRESULT OnLogonProgress(win::WPARAM wParam);
    win::LRESULT OnLogonProgressDone();
    // 1231: the session ends and the logon window is the working screen again: every working
    // window destroyed in its own thread, the sessions cleared, the databases closed, the
    // logged-off look, and worker thread 4 started anew. While a sign-on is awaited only that
    // market's link is reset. 0.
    win::LRESULT OnSessionReset(int market);
    // The tools and dialogs of the window list, and the windows of the window-kind table, that
    // a session made (each destroyed by its own thread).
    void DestroyThreadWindows();
    void DestroyKindWindows();
    CProgressBox* ProgressBox() const { return m_pProgressBox.get(); }

    const QFont& TitleFont() const { return m_TitleFont; }

    // The tick count the idle lock reads (tests step it instead of waiting).
    std::function<win::DWORD()> m_fnTickCount;

signals:
    void CommandIssued(int id);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMainMenu();
    bool OnFrameCommand(int id);
    // Command 32839: the Configure Alerts dialog, made by worker thread 3 when none exists.
    void OnConfigureAlerts();
    void RecalcLayout();
    bool HandleAccelerator(QKeyEvent* e);
    QString SessionText(const QString& prefix) const;
    // The working set of the first market's logon; 0, or -1 (toolbar or asset window).
    int BuildWorkingSet(int market);
    void FillBondData();
    void SetProgress(int position);
    // The broadcast's losses in the status bar while the storm lasts; no status bar otherwise.
    void ShowBcastLoad();

    QMdiArea* m_pMdiArea = nullptr;
    QPointer<QToolBar> m_pToolbar;
    std::unordered_map<int, QAction*> m_ToolbarActions; // by command
    std::unordered_map<int, QAction*> m_MenuActions;    // by command
    int m_nAccelTable = 0;
    bool m_bClosing = false;
    bool m_bSignOffBarOpen = false;
    win::DWORD m_nIdleDeadline = 0;
    bool m_bIdleStarted = false;
    std::unique_ptr<CZPlusThread> m_Threads[7];
    QFont m_TitleFont;
    QFont m_ItalicTitleFont;
    QFont m_SmallTitleFont;
    QPointer<CSignOffBar> m_pSignOffBar;
    std::unique_ptr<CProgressBox> m_pProgressBox; // no parent: a window of its own
    BcastLoad::Watch m_BcastWatch;
    QTimer m_BcastWatchTimer;
};
