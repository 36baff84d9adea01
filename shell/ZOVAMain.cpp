/*
 * Runs the trader's main window: it builds the menu, toolbar and window area, starts the worker
 * threads, and turns window messages, menu picks and keys into commands. Commands meet in
 * RouteCommand, which checks their rule and offers them to the active window, then the frame, then
 * the application. Create must succeed before the rest is used, since it makes the handle, the
 * window area and the threads. An application-wide event filter serves accelerators, pane fitting
 * and toolbar mouse actions. Closing passes through OnClose, which may end in the sign-off bar, a
 * return to the session or the final shutdown. Session state is shared through gApp.
 */
#include "shell/ZOVAMain.h"

#include "localdb/LocalDB.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AboutBox.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandIds.h"
#include "shell/CommandRules.h"
#include "shell/CustomizeToolbarDlg.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/PrintViewSite.h"
#include "shell/RegistryKey.h"
#include "shell/SysConfiguration.h"
#include "shell/ThreadWnd.h"
#include "shell/ToolbarLayout.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kBcastWatchMs = 1000; // how often the status bar looks at the broadcast's losses
constexpr int kCmdToolbarLook = 7027;
constexpr int kCmdCustomizeToolbar = 7028;
constexpr int kCmdLogout = 32803;
constexpr int kCmdAbout = 32798;
constexpr int kCmdSysConfig = 32804;
constexpr int kCmdNothing = 32833;

// Index into gApp.m_DialogSlots, used by OnClose to have the charting thread destroy that dialog.
constexpr int kChartingDialog = 27;
// Indexes both the thread windows and gApp.m_bCommonDbOpen, so the two must stay numbered alike.
constexpr int kZOVAMainChartingThread = 6;
constexpr const char* kZOVAMainOnlinePrint = "Online Print";
constexpr const char* kZOVAMainOnlinePrintOn = "1|1";

// Indexed by the numeric user type, so the order matters: 0 gives DEALER, 5 BR MGR, 6 ADMIN. A
// caller of SessionUserType must not pass a last type above 6.
const char* const kUserTypeText[] = {"DEALER",   "CONTROL0", "CONTROL1", "INQUIRY",
                                     "CORP MGR", "BR MGR",   "ADMIN"};

// Text without its '&' marks and its accelerator part.
QString PlainText(const char* text) {
    QString plain = QString::fromLatin1(text);
    // Without a tab indexOf gives -1, and left(-1) returns the whole string, so a text with no
    // accelerator part survives uncut.
    plain = plain.left(plain.indexOf(QLatin1Char('\t')));
    return plain.remove(QLatin1Char('&')).trimmed();
}

// A field that takes typed text.
bool TakesTyping(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    // Other widgets, and a null pointer, which the casts let through, count as not taking text.
    return false;
}

// A character typed into a field: a printable key without Ctrl or Alt while the field (the
// key's receiver or the focus) takes typing. Such a key is the field's, whatever accelerator
// it matches ("USDINR" typed with Shift keeps its "R").
bool TypedIntoField(const QKeyEvent& e, const QWidget* receiver) {
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // The range spans the Latin-1 key codes. Qt numbers Enter, Escape, the arrows and the function
    // keys far above it, so those still reach the accelerator table while a field has the focus.
    if (e.key() < Qt::Key_Space || e.key() > Qt::Key_ydiaeresis) return false;
    return TakesTyping(receiver) || TakesTyping(QApplication::focusWidget());
}

// The logon window's frame (the first window of kind 1), null when there is none.
CMDIChild* LogonFrame() {
    const CMDIChildView* view = CMDIChildView::InSlot(kWndLogon, 0);
    return view ? view->GetFrame() : nullptr;
}

// Strips blanks alone; tabs and other white space stay.
void TrimRight(QString& text) {
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
}

// Gives, for example, " [DEALER] " for type 0, and an empty string for a type below 0 or above
// last, so an unknown type adds nothing to the caption.
QString SessionUserType(int type, int last) {
    return type >= 0 && type <= last
               ? QStringLiteral(" [") + QLatin1String(kUserTypeText[type]) + QStringLiteral("] ")
               : QString();
}

// The tick count wraps at 32 bits, so the difference is read as signed instead of comparing the
// two values. With the deadline at 0x00000010 and now at 0xFFFFFFF0 the difference is -32: not
// passed. At 0x00000011 it is 1: passed. Equal values have not passed, and the two must lie less
// than 2^31 ms (about 24 days) apart.
bool DeadlinePassed(win::DWORD now, win::DWORD deadline) {
    return static_cast<std::int32_t>(now - deadline) > 0;
}

} // namespace

CZOVAMain::CZOVAMain() {
    setObjectName(QStringLiteral("CZOVAMain"));
    setWindowTitle(QLatin1String(kTitle));
}

CZOVAMain::~CZOVAMain() {
    // A second stop after OnClose does nothing, because StopWorkerThread skips slots that are
    // already empty.
    StopWorkerThreads();
    // The callback captures this frame, so it must be cleared before the frame is gone or the
    // clock would call into a destroyed object.
    gApp.m_ExchangeClock.m_fnRepaintCaption = nullptr;
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndMain, this);
    if (index >= 0) gApp.m_WindowKinds.Unregister(kWndMain, index);
    // Cleared only while it still points here, so another frame's registration is not wiped.
    if (gApp.m_pMainFrame == this) gApp.m_pMainFrame = nullptr;
    qApp->removeEventFilter(this);
}

// Called by m_BcastWatchTimer. An empty text from the watch means there is nothing to report, and
// the bar is then hidden.
void CZOVAMain::ShowBcastLoad() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const QString text = m_BcastWatch.Poll(
        uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    if (text.isEmpty()) {
        // Looks the bar up instead of calling statusBar(), which would create one just to hide it.
        if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->hide();
        return;
    }
    statusBar()->showMessage(text);
    statusBar()->show();
}

// The order matters: the handle comes first because the window table stores it at registration,
// the menu is built before it is hidden, and the threads run before messages are posted to their
// ids. When it returns false the frame is neither registered nor captioned.
bool CZOVAMain::Create() {
    // No sizing border and no maximise box; the whole screen from (0, 0).
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setGeometry(QRect(QPoint(0, 0), gApp.ScreenSize()));
    CreateHandle();
    // The handler answers 0 and leaves the decision to OnClose, so a WM_CLOSE does not by itself
    // close the frame.
    OnMessage(win::WM_CLOSE, [this](win::WPARAM, win::LPARAM) {
        OnClose();
        return win::LRESULT{0};
    });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        // The command id is the low word; a notification code in the high word is dropped, so
        // 0x00010005 routes command 5.
        RouteCommand(win::LOWORD(w));
        return win::LRESULT{0};
    });
    OnMessage(Msg::SessionEnded, [this](win::WPARAM, win::LPARAM) { return OnSessionEnded(); });
    OnMessage(Msg::StartupReady, [this](win::WPARAM, win::LPARAM) { return OnStartupReady(); });
    OnMessage(Msg::LogonComplete, [this](win::WPARAM market, win::LPARAM) {
        return OnLogonCompleted(static_cast<int>(market));
    });
    OnMessage(Msg::LogonProgress,
              [this](win::WPARAM w, win::LPARAM) { return OnLogonProgress(w); });
    OnMessage(Msg::LogonProgressDone,
              [this](win::WPARAM, win::LPARAM) { return OnLogonProgressDone(); });
    OnMessage(Msg::SessionReset, [this](win::WPARAM market, win::LPARAM) {
        return OnSessionReset(static_cast<int>(market));
    });
    // Answers 1 when the market's database was closed; on failure the user sees a message first
    // and the sender gets 0.
    OnMessage(Msg::CloseIndividualDatabase, [](win::WPARAM market, win::LPARAM) {
        if (gApp.CloseIndividualDatabase(static_cast<int>(market))) return win::LRESULT{1};
        win::MessageBox(0, QString::asprintf(CAppData::kCloseIndividualError, 0),
                        QLatin1String(kTitle), win::MB_OK);
        return win::LRESULT{0};
    });

    // The MDI client.
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QString::number(kIdMdiClient));
    setCentralWidget(m_pMdiArea);
    gApp.m_pMainFrame = this;
    connect(&m_BcastWatchTimer, &QTimer::timeout, this, [this] { ShowBcastLoad(); });
    m_BcastWatchTimer.start(kBcastWatchMs);

    BuildMainMenu();
    SetMenuShown(false); // no menu while nobody is logged on
    LoadAccelerators(MainMenu::kAccelStartup);
    // Every event of the program passes the frame's filter, once: the window area's resizes
    // among them, which the logs follow by the change (a second pass would move them twice).
    qApp->installEventFilter(this);

    if (!StartWorkerThreads()) {
        win::MessageBox(0, QLatin1String(kStartFailure), QLatin1String(kTitle), win::MB_OK);
        return false;
    }
    gApp.m_WindowKinds.Register(kWndMain, this);
    // Posted, not sent: the frame goes on without waiting for the network windows to exist.
    win::PostThreadMessage(m_Threads[1]->ThreadId(), Msg::CreateBcastNetworkWnd, 0, 0);
    win::PostThreadMessage(m_Threads[2]->ThreadId(), Msg::CreateInteractiveNetworkWnds, 0, 0);

    m_TitleFont = QFont(QStringLiteral("Arial"));
    m_TitleFont.setStyleHint(QFont::SansSerif);
    m_TitleFont.setPixelSize(16);
    m_TitleFont.setBold(true);
    // The italic and small fonts start as copies of the title font, so they must be derived after
    // its size and weight are set.
    m_ItalicTitleFont = m_TitleFont;
    m_ItalicTitleFont.setItalic(true);
    m_ItalicTitleFont.setStyleHint(QFont::TypeWriter);
    m_SmallTitleFont = m_TitleFont;
    m_SmallTitleFont.setPixelSize(14);
    m_SmallTitleFont.setStyleHint(QFont::TypeWriter);

    // A change of the screen's resolution.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this,
                [this](const QRect& geometry) { OnDisplayChange(geometry.size()); });

    // The clock drives both the caption and the command states, so rules that depend on session
    // state catch up even when no command is run. The destructor clears this callback.
    gApp.m_ExchangeClock.m_fnRepaintCaption = [this] {
        UpdateCaption();
        UpdateCommandUi();
    };
    UpdateCaption();
    return true;
}

// --- main-frame access ---

int CZOVAMain::ToolbarWindowHeight() const {
    return m_pToolbar ? m_pToolbar->height() : 0;
}

bool CZOVAMain::IsToolbarVisible() const {
    return m_pToolbar && m_pToolbar->isVisible();
}

// With no toolbar yet the answer is docked, so callers need no separate check.
bool CZOVAMain::IsToolbarDocked() const {
    return !m_pToolbar || !m_pToolbar->isFloating();
}

// Qt reports a child of a hidden window as not visible, so this is also false while the frame
// itself is hidden.
bool CZOVAMain::HasMenu() const {
    return menuBar()->isVisible();
}

// Taken from the size hint, so the height is known while the menu bar is hidden too.
int CZOVAMain::MenuBarHeight() const {
    return menuBar()->sizeHint().height();
}

// --- worker threads ---

bool CZOVAMain::StartWorkerThreads() {
    // Slot 0 is the user-interface thread, which must be the caller here; the workers use the
    // slots from 1 up.
    gApp.SetThreadSlot(0, win::GetCurrentThreadId());
    // Two passes: each thread object exists before the first thread runs, so WorkerThread gives a
    // pointer for any of them from the start.
    for (const int index : kThreadOrder)
        m_Threads[index] = std::make_unique<CZPlusThread>(index);
    for (const int index : kThreadOrder)
        StartWorkerThread(index);
    return true;
}

// Makes the object again when StopWorkerThread has dropped it, so a stopped worker can be
// restarted by index. The thread id goes into gApp after a successful start, because it is read
// from the running thread. Index 0 is refused: it is the user-interface thread.
bool CZOVAMain::StartWorkerThread(int index) {
    if (index < 1 || index >= CAppData::kThreadSlots) return false;
    if (!m_Threads[index]) m_Threads[index] = std::make_unique<CZPlusThread>(index);
    if (!m_Threads[index]->Start()) return false;
    gApp.SetThreadSlot(index, m_Threads[index]->ThreadId());
    return true;
}

void CZOVAMain::StopWorkerThread(int index) {
    if (index < 1 || index >= CAppData::kThreadSlots || !m_Threads[index]) return;
    // The stop request is sent, not posted, so the thread has handled it before the object is
    // destroyed below. A thread without a window skips the request.
    const win::HWND window = m_Threads[index]->ThreadWindow();
    if (window) win::SendMessage(window, Msg::StopThread, 0, 0);
    m_Threads[index].reset(); // waits for the thread's end
}

void CZOVAMain::StopWorkerThreads() {
    for (int index = 1; index < CAppData::kThreadSlots; ++index)
        StopWorkerThread(index);
}

// Null for slot 0, for an index out of range and for a worker that was stopped.
CZPlusThread* CZOVAMain::WorkerThread(int index) const {
    return index >= 1 && index < CAppData::kThreadSlots ? m_Threads[index].get() : nullptr;
}

// --- menu, accelerators, commands ---

void CZOVAMain::BuildMainMenu() {
    // The items form one flat list: a kPopup entry opens a menu, and the entries after it belong
    // to that menu until the next kPopup. Entries before the first popup have no menu to go to and
    // are skipped.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(MainMenu::kMenuMain));
    QMenu* popup = nullptr;
    for (const MainMenu::Item& item : MainMenu::Items()) {
        if (item.id == MainMenu::kPopup) {
            popup = bar->addMenu(QString::fromLatin1(item.text));
        } else if (!popup) {
            continue;
        } else if (item.id == MainMenu::kSeparator) {
            popup->addSeparator();
        } else {
            // The text after the tab shows as the item's key; the keys themselves are the
            // accelerator table's.
            QAction* action = popup->addAction(QString::fromLatin1(item.text));
            action->setObjectName(QString::number(item.id));
            // Copied so that the handler keeps the number itself and not a reference to the loop's
            // item.
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
            // One action is kept for an id, so a repeated id would leave just its last item to be
            // updated by UpdateCommandUi.
            m_MenuActions[id] = action;
        }
        // The states are refreshed as the menu opens, so the user sees the rules applied to the
        // session as it is then.
        if (popup && item.id == MainMenu::kPopup)
            connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
    }
}

void CZOVAMain::UpdateCommandUi() {
    // One state is taken for the whole pass, so the menu and the toolbar cannot disagree about it.
    // A command without a rule keeps its present look, and an action becomes checkable only when
    // its rule gives a check value.
    const CommandRules::State state = CommandRules::State::Current();
    auto apply = [&state](int id, QAction* action) {
        const std::optional<CommandRules::Ui> ui = CommandRules::Evaluate(id, state);
        if (!ui) return;
        action->setEnabled(ui->enabled);
        if (ui->checked) {
            action->setCheckable(true);
            action->setChecked(*ui->checked);
        }
    };
    for (const auto& [id, action] : m_MenuActions)
        apply(id, action);
    for (const auto& [id, action] : m_ToolbarActions)
        apply(id, action);
}

bool CZOVAMain::IsCommandEnabled(int id) const {
    const std::optional<CommandRules::Ui> ui =
        CommandRules::Evaluate(id, CommandRules::State::Current());
    // A command with no rule counts as enabled.
    return !ui || ui->enabled;
}

void CZOVAMain::SetMenuShown(bool shown) {
    menuBar()->setVisible(shown);
}

void CZOVAMain::LoadAccelerators(int tableId) {
    // Just records the table's number; HandleAccelerator looks the table up at each key, so a
    // switch works from the next key on.
    m_nAccelTable = tableId;
}

// Compares the virtual key and the exact set of modifiers: Ctrl+Shift with a key does not match an
// entry for Ctrl alone. The first match wins. True means the key is used up, even when
// RouteCommand then drops the command because its rule disables it.
bool CZOVAMain::HandleAccelerator(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (!key.vk) return false;
    std::uint8_t modifiers = MainMenu::kNone;
    if (e->modifiers() & Qt::ShiftModifier) modifiers |= MainMenu::kShift;
    if (e->modifiers() & Qt::ControlModifier) modifiers |= MainMenu::kCtrl;
    if (e->modifiers() & Qt::AltModifier) modifiers |= MainMenu::kAlt;
    for (const MainMenu::Accelerator& a : MainMenu::AcceleratorTable(m_nAccelTable)) {
        if (a.vk == static_cast<int>(key.vk) && a.modifiers == modifiers) {
            RouteCommand(a.id);
            return true;
        }
    }
    return false;
}

void CZOVAMain::RouteCommand(int id) {
    // A command whose rule disables it does not run, from whatever menu, key or sender.
    if (!IsCommandEnabled(id)) return;
    // The active window's view and frame, then this frame, then the application.
    auto* active = m_pMdiArea ? dynamic_cast<CMDIChild*>(m_pMdiArea->currentSubWindow()) : nullptr;
    // The short-circuit keeps the order: the first handler that returns true stops the search, and
    // CommandIssued goes out only when neither the window nor the frame took the command.
    if (!(active && active->OnCmdMsg(id)) && !OnFrameCommand(id)) emit CommandIssued(id);
    UpdateCommandUi();
}

// True tells RouteCommand that the command is taken, even where there was nothing to act on, such
// as a toolbar command before the toolbar exists. False passes it on to CommandIssued.
bool CZOVAMain::OnFrameCommand(int id) {
    switch (id) {
    case kCmdToolbarLook:
        if (m_pToolbar) ToolbarLayout::SetFlat(*m_pToolbar, !IsToolbarFlat());
        return true;
    case kCmdCustomizeToolbar:
        RunCustomizeToolbar();
        return true;
    case kIdToolbar:
        if (m_pToolbar) m_pToolbar->setVisible(!m_pToolbar->isVisible());
        return true;
    case kCmdLogout:
        // Posted so that RouteCommand finishes and refreshes the command states before OnClose
        // starts its dialogs or the shutdown.
        win::PostMessage(GetSafeHwnd(), win::WM_CLOSE, 0, 0);
        return true;
    case kCmdAbout: {
        CAboutBox about(this);
        about.exec();
        return true;
    }
    case kCmdSysConfig:
        // Set before the dialog opens, so that it can start on the appearance page.
        gApp.m_nSysConfigPage = CSysConfiguration::kAppearancePage;
        ShowSystemConfiguration();
        return true;
    case kCmdNothing:
        return true;
    case Cmd::ConfigureAlerts:
        OnConfigureAlerts();
        return true;
    case Cmd::FilePrint:
        // Prints what the print view holds: after a preview, the lines, title, footer and
        // column header kept from it.
        if (CPrintViewSite* view = CPrintViewSite::Current()) {
            view->SetHeaderMode(0);
            win::SendMessage(view->PrintViewWindow(), win::WM_COMMAND, Cmd::FilePrint, 0);
        }
        return true;
    case Cmd::PreviewClose:
        if (CPrintViewSite* view = CPrintViewSite::Current()) view->ClosePreview();
        return true;
    default:
        return false;
    }
}

void CZOVAMain::OnConfigureAlerts() {
    // A reference, not a copy: the request below is sent and waited for, so the slot read
    // afterwards shows the dialog the thread has just made. If none was made, nothing is shown.
    const CAppData::DialogSlot& entry = gApp.m_DialogSlots[kAlertsDialogEntry];
    if (!entry.pInstance)
        if (const win::HWND thread = gApp.GetThreadWindow(kAlertsDialogThread))
            win::SendMessage(thread, Msg::CreateThreadWindow, kAlertsDialogRequest, 0);
    auto* dialog = entry.pInstance ? dynamic_cast<QWidget*>(entry.pDialog) : nullptr;
    if (!dialog) return;
    // Centred over the frame, then shown and brought to the front.
    const QRect frame = geometry();
    // Takes the larger of the hint and the present size in each direction. In a 1920 x 1080 frame
    // at (0, 0) the centre is (959, 539), so a 400 x 300 dialog goes to (759, 389).
    const QSize size = dialog->sizeHint().expandedTo(dialog->size());
    dialog->move(frame.center() - QPoint(size.width() / 2, size.height() / 2));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// --- toolbar ---

int CZOVAMain::CreateToolbar() {
    // Can be called again: an existing toolbar is kept and the answer is 1 either way.
    if (m_pToolbar) return 1;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::number(kIdToolbar));
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setMovable(true);
    bar->setFloatable(true);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const MainMenu::Button& b : MainMenu::ToolbarButtons()) {
        // Id 0 in the button table stands for a separator.
        if (b.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = bar->addAction(QString::fromLatin1(b.label));
        action->setObjectName(QString::number(b.id));
        // Tool tip and fly-by text: the command's text in the menu.
        const QString tip = PlainText(MainMenu::CommandText(b.id));
        action->setToolTip(tip);
        action->setStatusTip(tip);
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        if (QWidget* button = bar->widgetForAction(action)) button->installEventFilter(this);
        m_ToolbarActions[b.id] = action;
    }
    bar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, bar);
    m_pToolbar = bar;
    // Must follow the loop, since it fills the data of the actions collected there.
    SetToolbarButtonData();
    UpdateCommandUi();
    return 1;
}

void CZOVAMain::SetToolbarButtonData() {
    for (auto& [id, action] : m_ToolbarActions)
        action->setData(QVariant::fromValue<quint32>(MainMenu::ButtonDataWord(id)));
}

// An unknown id gives 0, which OnToolbarRightClick takes as no command.
std::uint32_t CZOVAMain::ButtonData(int id) const {
    const auto it = m_ToolbarActions.find(id);
    return it == m_ToolbarActions.end() ? 0 : it->second->data().value<quint32>();
}

// Ctrl opens the look and customise popup, and wins when Shift is held too. Shift alone does
// nothing here. A plain right click runs the command in the low word of the button's data, which
// can differ from the button's own command. The point is in toolbar coordinates.
void CZOVAMain::OnToolbarRightClick(const QPoint& at, Qt::KeyboardModifiers modifiers) {
    if (!m_pToolbar) return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (ctrl) {
        QMenu popup(this);
        popup.setObjectName(QStringLiteral("toolbarPopup"));
        popup.addAction(QStringLiteral("Customize..."))->setData(kCmdCustomizeToolbar);
        popup.addAction(IsToolbarFlat() ? QStringLiteral("3D Look") : QStringLiteral("Flat Look"))
            ->setData(kCmdToolbarLook);
        // The popup returns null when it is dismissed, and then no command runs.
        if (const QAction* chosen = popup.exec(m_pToolbar->mapToGlobal(at)))
            RouteCommand(chosen->data().toInt());
        return;
    }
    // Shift is left to the right double click, whose first press arrives here before eventFilter
    // sees the double click.
    if (shift) return;
    if (const QAction* action = m_pToolbar->actionAt(at)) {
        const int command = win::LOWORD(ButtonData(action->objectName().toInt()));
        if (command) RouteCommand(command);
    }
}

// Takes the drop point in toolbar coordinates and returns true only when the button's place
// changed. A drop on a gap or on the button itself changes nothing.
bool CZOVAMain::MoveToolbarButton(int id, const QPoint& drop) {
    const auto it = m_ToolbarActions.find(id);
    if (!m_pToolbar || it == m_ToolbarActions.end() || !m_pToolbar->rect().contains(drop))
        return false; // dragged off the toolbar: the button stays
    QAction* moved = it->second;
    QAction* before = m_pToolbar->actionAt(drop);
    if (!before || before == moved) return false;
    const QList<QAction*> actions = m_pToolbar->actions();
    // Dropped on a later button it goes after it, on an earlier one before it.
    const qsizetype from = actions.indexOf(moved);
    const qsizetype to = actions.indexOf(before);
    // Worked out before the removal, while the indexes still hold. With A B C D, A dropped on C
    // goes before D, giving B C A D; D dropped on B goes before B, giving A D B C. Dropped on the
    // last button the anchor is null, which makes insertAction append.
    QAction* anchor = to > from ? (to + 1 < actions.size() ? actions[to + 1] : nullptr) : before;
    m_pToolbar->removeAction(moved);
    m_pToolbar->insertAction(anchor, moved);
    return true;
}

bool CZOVAMain::IsToolbarFlat() const {
    return !m_pToolbar || ToolbarLayout::IsFlat(*m_pToolbar);
}

void CZOVAMain::RunCustomizeToolbar() {
    if (!m_pToolbar) return;
    CCustomizeToolbarDlg dialog(this);
    dialog.DoModal();
}

// --- closing, session end, idle lock ---

void CZOVAMain::OnClose() {
    const bool loggedOn = gApp.GetLoggedOnMarketCount() > 0;
    if (!loggedOn) {
        const win::HWND charting = gApp.GetThreadWindow(kZOVAMainChartingThread);
        // The dialog is destroyed before the database is closed, and both requests are sent so
        // that each is finished before the next step. Without a charting window both are skipped.
        if (gApp.m_DialogSlots[kChartingDialog].pInstance && charting)
            win::SendMessage(charting, Msg::DestroyDialogSlot, kChartingDialog, 0);
        if (gApp.m_bCommonDbOpen[kZOVAMainChartingThread] && charting)
            win::SendMessage(charting, Msg::CloseCommonDatabase, 0, 0);
        // The Advanced Option Calculator is the modeless instance its command keeps.
        if (const CTraderApp* app = CTraderApp::Instance())
            if (QDialog* calculator =
                    app->ModelessDialog(CommandDialogs::Dialog::AdvancedOptionCalculator))
                calculator->deleteLater();
    }
    // Restored first, so that the sign-off bar or the logon window is not opened over a minimised
    // frame.
    if (isMinimized()) showMaximized();
    if (gApp.m_bMsgDownload) return;
    // A print preview open in a session: closing closes the preview alone.
    if (const CPrintViewSite* view = CPrintViewSite::Current();
        view && view->IsPrinting() && loggedOn) {
        win::SendMessage(GetSafeHwnd(), win::WM_COMMAND, Cmd::PreviewClose, 0);
        return;
    }
    CMDIChild* logon = LogonFrame();
    // A hidden logon window means a session is on screen, so the user gets the sign-off bar
    // instead of an immediate close.
    if (logon && !logon->isVisible()) {
        RunSignOffBar(false);
        return;
    }
    if (logon) {
        if (loggedOn) {
            // The logon window was brought back for the other market: back to the session.
            gApp.m_bLogonScreen = 0;
            logon->hide();
            LoadAccelerators(MainMenu::kAccelSession);
            if (gApp.m_bMenuBarOn) SetMenuShown(true);
            // The command toggles the toolbar, so it is posted only while the toolbar is hidden;
            // otherwise it would hide it.
            if (gApp.m_bToolbarPending && m_pToolbar && !m_pToolbar->isVisible())
                win::PostMessage(GetSafeHwnd(), win::WM_COMMAND, kIdToolbar, 0);
            return;
        }
        for (auto* windows :
             {gApp.m_hInteractiveNetworkWnd, gApp.m_hBcastNetworkWnd, gApp.m_hReportNetworkWnd}) {
            for (const int market : {kMarketCM, kMarketCD}) {
                const win::HWND hwnd = windows[market];
                // Markets that never got a window, or whose window is already gone, are passed
                // over.
                if (!win::IsWindow(hwnd)) continue;
                // Reset before close, and both sent: the window drops its session while it still
                // exists. This has to come before StopWorkerThreads, as the windows need their
                // threads to answer.
                win::SendMessage(hwnd, Msg::SessionReset, 0, 0);
                win::SendMessage(hwnd, win::WM_CLOSE, 0, 0);
            }
        }
    }
    // The final close: online printing on for every user of the derivatives market.
    CRegistryKey users;
    if (users.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(kMarketCD, DataPaths::kMarketUserKey),
                   QString(), true)) {
        CAppSettings settings;
        QString user;
        while (users.EnumNextSubKey(user)) {
            // WriteUserValue is given the market but no user, so the session's user id is set to
            // each sub key's number first. It stays at the last user read, and a key name that is
            // not a number gives 0.
            gApp.m_Sessions[kMarketCD].m_nUserId = user.toInt();
            settings.WriteUserValue(QLatin1String(kZOVAMainOnlinePrint),
                                    QLatin1String(kZOVAMainOnlinePrintOn), kMarketCD);
        }
        users.Close();
    }
    // The workers end before the transaction file service is shut down, so none of them is still
    // running when it goes.
    StopWorkerThreads();
    if (gLocalDB) gLocalDB->TermTransactionFileService();
    // Must be set before close(): closeEvent would otherwise ignore the event and call OnClose
    // again.
    m_bClosing = true;
    close();
}

win::LRESULT CZOVAMain::OnSessionEnded() {
    const CMarketSession* s = gApp.m_Sessions;
    if (s[kMarketCM].m_bSignOnPending == 1 || s[kMarketCD].m_bSignOnPending == 1) {
        // The capital market is taken first, so one reset is sent even if both markets have a
        // sign-on pending.
        const int market = s[kMarketCM].m_bSignOnPending == 1 ? kMarketCM : kMarketCD;
        win::SendMessage(GetSafeHwnd(), Msg::SessionReset, static_cast<win::WPARAM>(market), 0);
    }
    // Told after the reset has been handled, since that message was sent and not posted.
    if (const CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0))
        win::SendMessage(logon->GetSafeHwnd(), Msg::SessionEnded, 0, 0);
    return 1;
}

// The current market's limit in seconds, where any market other than CM is read as CD. Zero
// switches the idle lock off.
int CZOVAMain::IdleInterval() {
    const int market = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
    return gApp.m_Sessions[market].m_nTradingParams[CMarketSession::kIdleTimeoutParam];
}

// Pushes the deadline forward on user activity and opens the sign-off bar once it has passed. The
// deadline also moves while the watch is off, so a new session or an unlocked screen starts with
// the full interval.
void CZOVAMain::CheckIdleLock(win::UINT message) {
    const int interval = IdleInterval();
    // m_fnTickCount, when set, replaces the system clock.
    auto now = [this] { return m_fnTickCount ? m_fnTickCount() : win::GetTickCount(); };
    // An interval of 300 puts the deadline 300,000 ms ahead. The sum may wrap, which
    // DeadlinePassed allows for.
    auto restart = [&] { m_nIdleDeadline = now() + 1000u * win::DWORD(interval); };
    if (!m_bIdleStarted) {
        m_bIdleStarted = true;
        restart();
    }
    const CMDIChild* logon = LogonFrame();
    // Watches only a session in view: the logon window exists but is hidden, a market is logged
    // on, the screen is not locked and the interval is not zero.
    const bool watching = logon && !logon->isVisible() && gApp.GetLoggedOnMarketCount() > 0 &&
                          gApp.m_bScreenLocked == 0 && interval != 0;
    if (!watching) {
        restart();
        return;
    }
    for (const win::UINT activity : kActivityMessages) {
        if (message == activity) {
            restart();
            return;
        }
    }
    if (!DeadlinePassed(now(), m_nIdleDeadline) || m_bSignOffBarOpen) return;
    RunSignOffBar(true);
    // The bar is modal, so this runs after it has closed and the next interval counts from then.
    restart();
}

// The flag keeps a second bar from opening while the first one runs its own event loop. The bar is
// made once and reused; Open prepares it for each use with the reason it appears.
void CZOVAMain::RunSignOffBar(bool byIdle) {
    if (m_bSignOffBarOpen) return;
    // Open before the bar is made: making it sends events, and every event passes the idle watch.
    m_bSignOffBarOpen = true;
    if (!m_pSignOffBar) m_pSignOffBar = new CSignOffBar(this);
    m_pSignOffBar->Open(byIdle);
    m_pSignOffBar->exec();
    m_bSignOffBarOpen = false;
}

void CZOVAMain::OnDisplayChange(const QSize& screen) {
    // Just the width counts: a change of height alone passes without a message, and the new width
    // is kept below so that the same change is reported once.
    if (screen.width() == gApp.m_LogonScreenSize.width()) return;
    win::MessageBox(0, QLatin1String(kResolutionChange), QCoreApplication::applicationName(),
                    win::MB_OK);
    gApp.m_LogonScreenSize.setWidth(screen.width());
}

// --- caption ---

QString CZOVAMain::SessionText(const QString& prefix) const {
    const int current = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
    const int logon = gApp.m_nLogonMarket == kMarketCM ? kMarketCM : kMarketCD;
    const CMarketSession& c = gApp.m_Sessions[current];
    const CMarketSession& l = gApp.m_Sessions[logon];
    QString text = prefix;
    if (c.m_bLoggedOn == 1) {
        text += FieldString(c.m_szTradingMemberName) + QLatin1Char(' ');
        // Trims the whole text so far, so with an empty member name the prefix loses its trailing
        // blank too.
        TrimRight(text);
        text += QStringLiteral(" [") + FieldString(c.m_szMemberId) + QStringLiteral("] ");
        TrimRight(text);
        text += current == kMarketCM ? QStringLiteral(" CM-") : QStringLiteral(" CD-");
        text += QString::number(c.m_nUserId) + SessionUserType(c.m_nUserType, kUserAdmin);
    }
    if (gApp.m_Sessions[kMarketCM].m_bLoggedOn == 1 &&
        gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1) {
        text += QLatin1Char('/');
        // The second member name appears only when the two markets are logged on under different
        // member ids.
        if (FieldString(l.m_szMemberId) != FieldString(c.m_szMemberId)) {
            text += FieldString(l.m_szTradingMemberName);
            TrimRight(text);
        }
        text += logon == kMarketCD ? QStringLiteral(" CD-") : QStringLiteral(" CM-");
        // The logon market's user type is named only up to BR MGR.
        text += QString::number(l.m_nUserId) + SessionUserType(l.m_nUserType, kUserBrMgr);
    }
    return text;
}

// Shows the version while nobody is logged on and the sessions afterwards; the exchange clock's
// text ends the caption in both cases.
QString CZOVAMain::CaptionText() const {
    // The drawn caption leads the sessions with a blank, the window text with " - ".
    const QString prefix = gApp.gIsNewerWindows == 1 ? QStringLiteral(" - ") : QStringLiteral(" ");
    QString text = QLatin1String(kTitle);
    if (gApp.GetLoggedOnMarketCount() == 0)
        text += QStringLiteral("- Version ") + gApp.GetVersionString();
    else
        text += SessionText(prefix);
    return text + gApp.m_ExchangeClock.GetCaptionText();
}

void CZOVAMain::UpdateCaption() {
    // The window manager draws the caption strip from the window text, whichever painter the
    // system's class asks for: the drawn caption's texts and the window text's are both shown
    // there, in their order.
    setWindowTitle(CaptionText());
}

// --- events ---

void CZOVAMain::closeEvent(QCloseEvent* e) {
    // m_bClosing is set by OnClose as its last step, so this branch is reached once the shutdown
    // is done.
    if (m_bClosing) {
        QMainWindow::closeEvent(e);
        return;
    }
    // The system menu's close goes the way of WM_CLOSE.
    e->ignore();
    OnClose();
}

void CZOVAMain::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        // The charting tool, a window of its own, follows the frame's minimising.
        const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndChartsDlg, 0);
        if (auto* tool = dynamic_cast<QWidget*>(slot.pWnd); tool && !slot.bFree) {
            const bool show = !isMinimized();
            if (tool->isVisible() != show) tool->setVisible(show);
        }
    }
    QMainWindow::changeEvent(e);
}

void CZOVAMain::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    // The frame cannot be moved.
    if (!isMinimized() && pos() != QPoint(0, 0)) move(0, 0);
}

// Returning true uses the event up; false lets it reach its receiver. The resize branch returns
// false so that the window area still handles its own resize.
bool CZOVAMain::eventFilter(QObject* watched, QEvent* e) {
    if (m_pMdiArea && watched == m_pMdiArea->viewport() && e->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(e);
        // Every pane follows the area's size: none left past its edges or under the docked
        // message window, however small the frame is made or the menu and toolbar make it.
        gApp.m_FrameLayout.FitPanes(resize->oldSize(), resize->size());
        // The logon screen covers the whole area, however the menu and the toolbar come and go.
        if (gApp.m_bLogonScreen) gHandlerShell.FitLogonWindow();
        RecalcLayout();
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        // Accelerators: keys typed anywhere in the frame, before the window with the focus.
        const auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(e);
        // The window test keeps accelerators out of dialogs and other top-level windows, whose
        // events also pass this filter.
        if (widget && widget->window() == this && !TypedIntoField(*key, widget) &&
            HandleAccelerator(key))
            return true;
    }
    const auto* watchedWidget = qobject_cast<QWidget*>(watched);
    if (m_pToolbar && watched == m_pToolbar && e->type() == QEvent::ChildPolished) {
        // Every button the toolbar makes (again, after a move) reports its mouse here and takes
        // the toolbar's look.
        if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(e)->child())) {
            button->installEventFilter(this);
            button->setAutoRaise(IsToolbarFlat());
        }
    }
    if (m_pToolbar && watchedWidget &&
        (watchedWidget == m_pToolbar || m_pToolbar->isAncestorOf(watchedWidget))) {
        auto* widget = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Shift and a right double click: the Customize Toolbar dialog.
            if (me->button() == Qt::RightButton) {
                if (me->modifiers() & Qt::ShiftModifier) RunCustomizeToolbar();
                // Used up with or without Shift, so a plain right double click does nothing more.
                return true;
            }
        }
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::RightButton) {
                // The press may come from a button, whose coordinates start at its own corner;
                // OnToolbarRightClick looks the action up in the toolbar's.
                OnToolbarRightClick(widget->mapTo(m_pToolbar, me->position().toPoint()),
                                    me->modifiers());
                return true;
            }
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Alt and a drag of a button: moved along the toolbar, kept when dropped off it.
            if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier) &&
                widget != m_pToolbar) {
                const QPoint drop = widget->mapTo(m_pToolbar, me->position().toPoint());
                for (auto& [id, action] : m_ToolbarActions)
                    if (m_pToolbar->widgetForAction(action) == widget) {
                        // A release inside the same button is no drag, so nothing moves.
                        if (!widget->rect().contains(me->position().toPoint()))
                            MoveToolbarButton(id, drop);
                        break;
                    }
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void CZOVAMain::RecalcLayout() {
    // Rearranges the message windows' kind alone; the panes are fitted separately by FitPanes in
    // eventFilter.
    gApp.m_FrameLayout.Arrange(kWndMessage);
}
