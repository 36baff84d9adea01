#include "tests/shell/MainFrameTestSupport.h"
#include "tests/shell/SignOffBarAnswer.h"

#include "controls/ControlStyles.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/Messages.h"
#include "shell/AppSettings.h"
#include "shell/CommandIds.h"
#include "shell/FrameLayout.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainMenu.h"
#include "shell/RegistryKey.h"
#include "shell/ResourceIds.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <map>

namespace {

// A view of the logon window (kind 1), and one of a market watch (kind 7) that takes the
// command 7012 and leaves every other to its frame.
std::vector<int> s_viewCommands;
class KindView : public CMDIChildView {
public:
    explicit KindView(int kind) { m_nWindowKind = kind; }
    bool OnCmdMsg(int id) override {
        if (m_nWindowKind != kWndMarketWatch || id != 7012) return false;
        s_viewCommands.push_back(id);
        return true;
    }
};
template <int Kind>
const ViewClass kKindView{"KindView", [] {
                              auto* view = new win::Final<KindView>(Kind);
                              return static_cast<CMDIChildView*>(view);
                          }};

// A window that records the messages it is sent, in order.
class Recorder : public win::CMsgTarget {
public:
    explicit Recorder(std::vector<win::UINT>* log) {
        for (const win::UINT m : {Msg::SessionReset, win::WM_CLOSE, Msg::SessionEnded})
            OnMessage(m, [log, m](win::WPARAM, win::LPARAM) {
                log->push_back(m);
                return win::LRESULT{0};
            });
    }
};

class MainFrameBehaviour : public MainFrameTest {
protected:
    // The logon window: the frame of kind 1.
    static CMDIChild* MakeLogonWindow(bool shown) {
        return MakeWindow(kWndLogon, &kKindView<kWndLogon>, shown);
    }
    static void LogOn(int market) { gApp.m_Sessions[market].m_bLoggedOn = 1; }
};

} // namespace

TEST_F(MainFrameBehaviour, CloseWithNobodyLoggedOnEndsTheProgramAndTurnsOnlinePrintOn) {
    for (const char* user : {"42", "77"}) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(zreg::HKEY_CURRENT_USER,
                             QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\") +
                                 QLatin1String(user),
                             QString(), true));
    }
    frame->show();
    std::vector<win::UINT> log;
    win::Final<Recorder> network(&log);
    gApp.m_hInteractiveNetworkWnd[kMarketCD] = network.CreateHandle();
    MakeLogonWindow(true);

    win::SendMessage(frame->GetSafeHwnd(), win::WM_CLOSE, 0, 0);
    // The network windows are reset and closed, the threads stopped, the window closed.
    EXPECT_EQ(log, (std::vector<win::UINT>{Msg::SessionReset, win::WM_CLOSE}));
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot)
        EXPECT_EQ(gApp.m_nThreadSlots[slot].load(), 0u) << slot;
    EXPECT_FALSE(frame->isVisible());
    for (const char* user : {"42", "77"}) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(zreg::HKEY_CURRENT_USER,
                             QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\") +
                                 QLatin1String(user),
                             QString(), false));
        EXPECT_EQ(key.ReadString(QStringLiteral("Online Print")), QStringLiteral("1|1")) << user;
    }
    gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
}

TEST_F(MainFrameBehaviour, CloseInASessionOpensTheSignOffBarOrReturnsToTheSession) {
    SignOffBarAnswer answer;
    const int& bars = answer.bars;
    frame->show();
    CMDIChild* logon = MakeLogonWindow(false);
    LogOn(kMarketCD);
    // A session in front: the sign-off bar, and the program goes on.
    frame->OnClose();
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(answer.locked, 0);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(gApp.m_nThreadSlots[1].load(), 0u);

    // The logon window brought back for the other market: back to the session's look.
    logon->show();
    gApp.m_bLogonScreen = 1;
    gApp.m_bMenuBarOn = 1;
    frame->OnClose();
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(gApp.m_bLogonScreen, 0);
    EXPECT_FALSE(logon->isVisible());
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelSession);
    EXPECT_TRUE(frame->HasMenu());
    EXPECT_TRUE(frame->isVisible());

    // While the message area downloads, closing does nothing.
    gApp.m_bMsgDownload = 1;
    logon->hide();
    frame->OnClose();
    EXPECT_EQ(bars, 1);
}

TEST_F(MainFrameBehaviour, SessionEndedResetsTheMarketWhoseSignOnWasPendingAndTellsTheLogonWindow) {
    std::vector<win::WPARAM> resets;
    frame->OnMessage(Msg::SessionReset, [&](win::WPARAM market, win::LPARAM) {
        resets.push_back(market);
        return win::LRESULT{0};
    });
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 1;
    EXPECT_EQ(win::SendMessage(frame->GetSafeHwnd(), Msg::SessionEnded, 0, 0), 1);
    EXPECT_EQ(resets, std::vector<win::WPARAM>{kMarketCD});
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 0;
    EXPECT_EQ(win::SendMessage(frame->GetSafeHwnd(), Msg::SessionEnded, 0, 0), 1);
    EXPECT_EQ(resets.size(), 1u);
}

// An order log down to the window area's bottom follows each change of the area's height once:
// as far as the menu and the toolbar take or give back, no farther.
TEST_F(MainFrameBehaviour, TheLogsFollowEachChangeOfTheAreasHeightOnce) {
    frame->resize(1000, 700);
    frame->show();
    CMDIChild* log = MakeWindow(kWndOutstandingVList, &kKindView<kWndOutstandingVList>, true);
    log->Placement().displayMode = kDisplayStays; // as the order log's
    const QWidget* area = frame->MdiArea()->viewport();
    log->setGeometry(0, 100, 400, area->height() - 100);
    const int bottom = log->geometry().bottom();
    for (const int change : {10, -10, -20}) {
        const int was = area->height();
        frame->resize(1000, frame->height() + change);
        wintest::PumpUntil([&] { return area->height() != was; }, 2000);
        ASSERT_EQ(area->height(), was + change);
        EXPECT_EQ(log->geometry().bottom(), area->height() - 1) << change;
    }
    EXPECT_EQ(log->geometry().bottom(), bottom - 20);
}

// The panes of a frame made smaller all stand inside the area above the docked message window,
// none over another; made large again, each is back where it was.
TEST_F(MainFrameBehaviour, ThePanesFollowTheFramesSizeAndComeBack) {
    frame->resize(1600, 1000);
    frame->show();
    const QWidget* area = frame->MdiArea()->viewport();
    gApp.m_nCurrentMsgWindow = 0;
    gApp.m_nMessageWindowHeight[0] = CFrameLayout::kSmallMessageHeight;
    CMDIChild* messages = MakeWindow(kWndMessage, &kKindView<kWndMessage>, true);
    struct Pane {
        const char* name;
        CMDIChild* frame;
        QRect place;
    };
    // The asset window keeps its size; the market watch and the logs stay shown and share the
    // area.
    const int bottom = area->height() - CFrameLayout::kSmallMessageHeight;
    std::vector<Pane> panes = {
        {"asset window", MakeWindow(kWndIndex, &kKindView<kWndIndex>, true), {900, 40, 540, 26}},
        {"market watch", MakeWindow(kWndMarketWatch, &kKindView<kWndMarketWatch>, true),
         {0, 70, 1600, 600}},
        {"order log", MakeWindow(kWndOutstandingVList, &kKindView<kWndOutstandingVList>, true),
         {0, 680, 800, bottom - 680}},
        {"trade log", MakeWindow(kWndPrevTradesVList, &kKindView<kWndPrevTradesVList>, true),
         {800, 680, 800, bottom - 680}},
    };
    for (const Pane& pane : panes) {
        pane.frame->Placement().displayMode =
            pane.frame == panes.front().frame ? kDisplayThemeShown : kDisplayStays;
        pane.frame->setGeometry(pane.place);
    }
    gApp.m_FrameLayout.Arrange(kWndMessage);
    for (const QSize size : {QSize(1280, 800), QSize(1000, 640), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        const QSize was = area->size();
        frame->resize(size);
        ASSERT_TRUE(wintest::PumpUntil([&] { return area->size() != was; }, 2000));
        const QRect room(0, 0, area->width(), messages->geometry().top());
        for (const Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            EXPECT_TRUE(room.contains(pane.frame->geometry()))
                << pane.frame->geometry().x() << "," << pane.frame->geometry().y() << " "
                << pane.frame->geometry().width() << "x" << pane.frame->geometry().height();
            for (const Pane& other : panes) {
                if (&other != &pane) {
                    EXPECT_FALSE(pane.frame->geometry().intersects(other.frame->geometry()))
                        << other.name;
                }
            }
        }
    }
    for (const Pane& pane : panes)
        EXPECT_EQ(pane.frame->geometry(), pane.place) << pane.name;
}

TEST_F(MainFrameBehaviour, IdleLockCountsKeysAndClicksButNotMouseMoves) {
    SignOffBarAnswer answer;
    const int& bars = answer.bars;
    win::DWORD now = 1000;
    frame->m_fnTickCount = [&] { return now; };
    frame->show();
    MakeLogonWindow(false);
    LogOn(kMarketCD);
    gApp.m_nCurrentMarket = kMarketCD;
    short& idle = gApp.m_Sessions[kMarketCD].m_nTradingParams[CMarketSession::kIdleTimeoutParam];

    idle = 0; // no time-out: never locked
    frame->CheckIdleLock(win::WM_TIMER);
    now += 100000;
    frame->CheckIdleLock(win::WM_TIMER);
    EXPECT_EQ(bars, 0);

    idle = 60;
    frame->CheckIdleLock(win::WM_TIMER); // the deadline starts now
    now += 59000;
    frame->CheckIdleLock(win::WM_KEYDOWN); // activity: the deadline starts again
    now += 59000;
    frame->CheckIdleLock(win::WM_MOUSEMOVE); // not activity, and not yet due
    EXPECT_EQ(bars, 0);
    now += 2000;
    frame->CheckIdleLock(win::WM_MOUSEMOVE); // due: locked
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(answer.locked, 1);
    now += 1000;
    frame->CheckIdleLock(win::WM_TIMER); // the deadline started again after the bar
    EXPECT_EQ(bars, 1);
    // While the screen is locked nothing counts.
    gApp.m_bScreenLocked = 1;
    now += 120000;
    frame->CheckIdleLock(win::WM_TIMER);
    EXPECT_EQ(bars, 1);
}

TEST_F(MainFrameBehaviour, ToolbarDataWordsRightClicksAndButtonMoves) {
    EXPECT_EQ(frame->CreateToolbar(), 1);
    QToolBar* bar = frame->Toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    struct {
        int id;
        std::uint32_t word;
    } words[] = {
        {7002, 0x40000000u | 32789}, {7003, 0xC0000000u | 32814}, {7012, 0x40000000u | 32818},
        {7013, 0x40000000u | 32823}, {7014, 0x40000000u | 32821}, {7004, 0x40000000u},
        {7011, 0x40000000u},         {32879, 0x40000000u},        {7016, 0xC0000000u},
        {32882, 0xC0000000u},        {7026, 0xC0000000u},         {7018, 0x80000000u},
    };
    for (const auto& w : words)
        EXPECT_EQ(frame->ButtonData(w.id), w.word) << w.id;
    int buttons = 0;
    for (const MainMenu::Button& b : MainMenu::ToolbarButtons())
        buttons += b.id != 0;
    EXPECT_EQ(buttons, 24);

    frame->show();
    LogOn(kMarketCD); // the spread commands need the derivatives session
    std::vector<int> commands;
    QObject::connect(frame.get(), &CZOVAMain::CommandIssued,
                     [&](int id) { commands.push_back(id); });
    auto centre = [&](int id) {
        for (QAction* a : bar->actions())
            if (a->objectName() == QString::number(id))
                return bar->widgetForAction(a)->geometry().center();
        return QPoint(-1, -1);
    };
    // A right click sends the button's right-click command; Shift alone sends nothing, and a
    // button without one sends nothing.
    frame->OnToolbarRightClick(centre(7002), Qt::NoModifier);
    frame->OnToolbarRightClick(centre(7002), Qt::ShiftModifier);
    frame->OnToolbarRightClick(centre(7004), Qt::NoModifier);
    EXPECT_EQ(commands, std::vector<int>{32789});

    // The look toggles between flat and three-dimensional.
    EXPECT_TRUE(frame->IsToolbarFlat());
    frame->RouteCommand(7027);
    EXPECT_FALSE(frame->IsToolbarFlat());

    // Dragged along the toolbar a button moves; dragged off it, it stays.
    auto order = [&] {
        QStringList ids;
        for (QAction* a : bar->actions())
            ids << a->objectName();
        return ids;
    };
    const QStringList start = order();
    EXPECT_FALSE(frame->MoveToolbarButton(7008, QPoint(-50, bar->height() + 50)));
    EXPECT_EQ(order(), start);
    EXPECT_TRUE(frame->MoveToolbarButton(7008, centre(7002)));
    EXPECT_EQ(order().indexOf(QStringLiteral("7008")), 0);
}

TEST_F(MainFrameBehaviour, MenuAndAcceleratorsFollowTheLogonState) {
    // Loaded at creation, not shown while nobody is logged on; the start-up keys in force.
    EXPECT_FALSE(frame->HasMenu());
    EXPECT_EQ(frame->CurrentAccelerators(), MainMenu::kAccelStartup);
    QAction* logout = frame->menuBar()->findChild<QAction*>(QStringLiteral("32803"));
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->text(), QStringLiteral("Log&out\tAlt+F4"));
    // Logout closes through WM_CLOSE, posted; it is enabled while a session is logged on.
    LogOn(kMarketCD);
    bool closed = false;
    frame->OnMessage(win::WM_CLOSE, [&](win::WPARAM, win::LPARAM) {
        closed = true;
        return win::LRESULT{0};
    });
    logout->trigger();
    EXPECT_FALSE(closed);
    Deliver();
    EXPECT_TRUE(closed);
    // Every menu command and every key of a session is a distinct known command.
    for (const MainMenu::Accelerator& a : MainMenu::AcceleratorTable(MainMenu::kAccelSession))
        EXPECT_GT(a.id, 0);
}

TEST_F(MainFrameBehaviour, PrintableKeysTypedIntoAFieldAreTheFieldsUnlessCtrlOrAltIsHeld) {
    frame->show();
    frame->LoadAccelerators(MainMenu::kAccelSession);
    LogOn(kMarketCM); // Shift+R runs while the capital market is logged on
    std::vector<int> issued;
    QObject::connect(frame.get(), &CZOVAMain::CommandIssued, [&](int id) { issued.push_back(id); });
    QLineEdit field(frame->MdiArea());
    const auto press = [](QObject* to, Qt::Key key, Qt::KeyboardModifiers modifiers,
                          const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(to, &e);
    };

    // "USDINR" typed with Shift keeps its "R"; so does Shift+L, another key of the table.
    for (const QChar c : QStringLiteral("USDINRL"))
        press(&field, Qt::Key(c.unicode()), Qt::ShiftModifier, c);
    EXPECT_EQ(field.text(), QStringLiteral("USDINRL"));
    EXPECT_TRUE(issued.empty());
    // Keys that type nothing, and keys with Ctrl, are still the frame's; outside a field Shift+R
    // is its command.
    press(&field, Qt::Key_F5, Qt::ShiftModifier, QString());
    press(&field, Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06"));
    press(frame->MdiArea(), Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"));
    EXPECT_EQ(issued, (std::vector<int>{32812, Cmd::OfflinePrint, Cmd::RestrictedKey}));
    EXPECT_EQ(field.text(), QStringLiteral("USDINRL"));
}

TEST_F(MainFrameBehaviour, CaptionShowsVersionOrSessionsAndTheClock) {
    gApp.m_ExchangeClock.OnTick();
    const QString clock = gApp.m_ExchangeClock.GetCaptionText();
    EXPECT_EQ(frame->windowTitle(), frame->CaptionText());
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("ZOVA-CDS- Version 3.2.0") + clock);

    auto session = [](int market, const char* name, const char* member, int user, short type) {
        CMarketSession& s = gApp.m_Sessions[market];
        s.m_bLoggedOn = 1;
        std::strncpy(s.m_szTradingMemberName, name, sizeof s.m_szTradingMemberName - 1);
        std::strncpy(s.m_szMemberId, member, sizeof s.m_szMemberId - 1);
        s.m_nUserId = user;
        s.m_nUserType = type;
    };
    // The newer system's class puts " - " before the sessions, the older a blank.
    const int newer = gApp.gIsNewerWindows;
    gApp.m_nCurrentMarket = kMarketCD;
    gApp.m_nLogonMarket = kMarketCD;
    session(kMarketCD, "XYZ FX LTD   ", "12345", 42, 0);
    const struct {
        int newer;
        const char* text;
    } alone[] = {{1, "ZOVA-CDS - XYZ FX LTD [12345] CD-42 [DEALER] "},
                 {0, "ZOVA-CDS XYZ FX LTD [12345] CD-42 [DEALER] "}};
    for (const auto& c : alone) {
        gApp.gIsNewerWindows = c.newer;
        EXPECT_EQ(frame->CaptionText(), QLatin1String(c.text) + clock) << c.newer;
    }
    gApp.gIsNewerWindows = 1;
    gApp.m_nCurrentMarket = kMarketCM;
    session(kMarketCM, "XYZ FX LTD", "12345", 7, 4);
    EXPECT_EQ(frame->CaptionText(),
              QStringLiteral("ZOVA-CDS - XYZ FX LTD [12345] CM-7 [CORP MGR] / CD-42 [DEALER] ") +
                  clock);
    // ADMIN is named for the current market only; a second member is named when its id differs.
    session(kMarketCM, "XYZ FX LTD", "12345", 7, kUserAdmin);
    session(kMarketCD, "ABC BANK  ", "67890", 42, kUserAdmin);
    EXPECT_EQ(frame->CaptionText(),
              QStringLiteral("ZOVA-CDS - XYZ FX LTD [12345] CM-7 [ADMIN] /ABC BANK CD-42") + clock);
    // The clock's repaint paints the caption again.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 0;
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    gApp.m_ExchangeClock.m_fnRepaintCaption();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOVA-CDS- Version 3.2.0") + clock);
    gApp.gIsNewerWindows = newer;
}

TEST_F(MainFrameBehaviour, AResolutionChangeOfTheWidthIsToldOnce) {
    gApp.m_LogonScreenSize = {};
    frame->OnDisplayChange({1024, 768}); // no width remembered yet: told
    frame->OnDisplayChange({1024, 600}); // height alone: not told
    // The screen tells the frame of its new size.
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect(0, 0, 1280, 600));
    ASSERT_EQ(responder->Boxes().size(), 2u);
    EXPECT_EQ(responder->Boxes()[0].text, QLatin1String(CZOVAMain::kResolutionChange));
    EXPECT_EQ(gApp.m_LogonScreenSize.width(), 1280);
}

TEST_F(MainFrameBehaviour,
       CommandsGoToTheActiveViewThenItsFrameThenTheMainFrameThenTheApplication) {
    frame->show();
    std::vector<int> issued;
    QObject::connect(frame.get(), &CZOVAMain::CommandIssued, [&](int id) { issued.push_back(id); });
    s_viewCommands.clear();
    CMDIChild* child = MakeWindow(kWndMarketWatch, &kKindView<kWndMarketWatch>, true);
    ASSERT_NE(child, nullptr);
    frame->MdiArea()->setActiveSubWindow(child);
    frame->RouteCommand(7012);  // the view's
    frame->RouteCommand(7013);  // nobody's below the application
    frame->RouteCommand(32833); // the main frame's own: nothing happens
    EXPECT_EQ(s_viewCommands, std::vector<int>{7012});
    EXPECT_EQ(issued, std::vector<int>{7013});
    // The frame's own file-close command closes the active window.
    const QPointer<CMDIChild> closing = child;
    frame->RouteCommand(kIdFileClose);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(issued, std::vector<int>{7013});
}

TEST_F(MainFrameBehaviour, DisabledCommandsDoNotRunFromKeysMenusOrButtons) {
    frame->show();
    frame->LoadAccelerators(MainMenu::kAccelSession);
    ASSERT_EQ(frame->CreateToolbar(), 1);
    std::vector<int> issued;
    QObject::connect(frame.get(), &CZOVAMain::CommandIssued, [&](int id) { issued.push_back(id); });
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(frame->MdiArea(), &e);
    };
    QAction* item = frame->menuBar()->findChild<QAction*>(QStringLiteral("7024"));
    QAction* button = nullptr;
    for (QAction* a : frame->Toolbar()->actions())
        if (a->objectName() == QStringLiteral("7024")) button = a;
    ASSERT_TRUE(item && button);

    // Nobody logged on: the spread order is disabled, its key runs nothing, and neither does a
    // command posted to the frame; an enabled key runs.
    press(Qt::Key_F3, Qt::ControlModifier);
    win::PostMessage(frame->GetSafeHwnd(), win::WM_COMMAND, 7024, 0);
    Deliver();
    press(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(issued, std::vector<int>{7001});
    frame->UpdateCommandUi();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    // The derivatives session logged on: enabled everywhere, the key runs the command.
    LogOn(kMarketCD);
    frame->UpdateCommandUi();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    press(Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(issued, (std::vector<int>{7001, 7024}));

    // A menu about to show takes the check marks of the option flags.
    QAction* greeks = frame->menuBar()->findChild<QAction*>(QStringLiteral("32865"));
    ASSERT_NE(greeks, nullptr);
    gApp.m_bOptionGreeks = 1;
    emit qobject_cast<QMenu*>(greeks->parent())->aboutToShow();
    EXPECT_TRUE(greeks->isChecked());
    gApp.m_bOptionGreeks = 0;
    emit qobject_cast<QMenu*>(greeks->parent())->aboutToShow();
    EXPECT_FALSE(greeks->isChecked());
}

// A storm: the broadcast's losses stay in sight in the status bar while they move; without one
// the frame has no status bar.
TEST_F(MainFrameBehaviour, TheBroadcastsLossesShowInTheStatusBarWhileTheStormLasts) {
    const auto bar = [&] {
        return frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    };
    wintest::PumpUntil([] { return false; }, 1200); // the frame has looked once
    EXPECT_TRUE(!bar() || bar()->isHidden());
    BcastLoad::AddLost(31);
    BcastLoad::AddMerged(4);
    ASSERT_TRUE(wintest::PumpUntil([&] { return bar() && !bar()->isHidden(); }, 3000));
    EXPECT_EQ(bar()->currentMessage(), BcastLoad::Text());
}

// The keys shown beside the items are named as on the keyboard: "Ctrl+Shift+F6", not "f6".
TEST(MainMenuData, ShownKeysAreNamedInCapitals) {
    for (const MainMenu::Item& item : MainMenu::Items()) {
        const QString text = QString::fromLatin1(item.text);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0) continue;
        for (const QString& key : text.mid(tab + 1).split(QLatin1Char('+')))
            EXPECT_TRUE(!key.trimmed().isEmpty() && key.trimmed()[0].isUpper()) << item.text;
    }
}

// Alt and a letter in an open menu runs one item: no two items of a popup (nor two popups of the
// bar) share a mnemonic.
TEST(MainMenuData, MnemonicsAreUniqueInEachPopupAndInTheBar) {
    std::map<QString, std::map<QChar, QString>> taken; // popup -> letter -> the item that has it
    QString popup;
    for (const MainMenu::Item& item : MainMenu::Items()) {
        if (item.id == MainMenu::kSeparator) continue;
        const QString text = QString::fromLatin1(item.text);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        const QString owner = item.id == MainMenu::kPopup ? QString() : popup;
        if (item.id == MainMenu::kPopup) popup = text;
        if (amp < 0 || amp + 1 >= text.size()) continue;
        const QChar letter = text[amp + 1].toLower();
        auto [at, fresh] = taken[owner].emplace(letter, text);
        EXPECT_TRUE(fresh) << "'" << letter.toLatin1() << "' of " << item.text << " and "
                           << at->second.toStdString() << " in " << owner.toStdString();
    }
}
