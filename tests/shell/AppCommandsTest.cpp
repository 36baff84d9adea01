#include "tests/shell/FrameTestSupport.h"

#include "localdb/LocalDB.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/CommandIds.h"
#include "shell/CommandTargets.h"
#include "shell/FrameLayout.h"
#include "shell/FramePlacement.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/ThreadWnd.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppStateTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QUrl>

#include <cstring>
#include <deque>

namespace {

using CommandDialogs::Dialog;

// A window of any kind that records the modes it is opened in and the commands it is sent,
// and answers what the commands ask of the market watch, the outstanding orders window and
// the message server.
class TargetView : public CMDIChildView,
                   public CSelectedRowSource,
                   public CResultListSource,
                   public COnlineFilterHost {
public:
    explicit TargetView(int kind) {
        m_nWindowKind = kind;
        OnMessage(Msg::OpenWindow, [this](win::WPARAM mode, win::LPARAM) {
            modes.push_back(static_cast<int>(mode));
            return win::LRESULT{0};
        });
        OnMessage(win::WM_COMMAND, [this](win::WPARAM id, win::LPARAM) {
            commands.push_back(win::LOWORD(id));
            return win::LRESULT{0};
        });
    }
    // Shown and hidden by the commands like a working window.
    void SetDefaultPlacement() override {
        if (CMDIChild* frame = GetFrame()) frame->Placement().displayMode = kDisplayNormal;
    }
    int GetSelRowContract(ContractDescriptor&) const override { return rowKind; }
    bool IsResultListUp() const override { return listUp; }
    void RunOnlineFilter(int messageWindow) override { filterFor = messageWindow; }
    void SaveOnlineFilters(int) const override {}

    int rowKind = 0;
    bool listUp = false;
    int filterFor = -1;
    std::vector<int> modes;
    std::vector<int> commands;
};

// A message target that records the commands posted to it (the main frame's stand-in).
class CommandSink : public win::CMsgTarget {
public:
    using CMsgTarget::OnMessage;
    CommandSink() {
        OnMessage(win::WM_COMMAND, [this](win::WPARAM id, win::LPARAM) {
            commands.push_back(win::LOWORD(id));
            return win::LRESULT{0};
        });
    }
    std::vector<int> commands;
};

// The kinds whose window-kind entries hold a target, as " [k]" texts.
QString KindsHolding(const win::CMsgTarget* target) {
    QString kinds;
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
            if (gApp.m_WindowKinds.Slot(kind, i).pWnd == target)
                kinds += QStringLiteral(" [%1]").arg(kind);
    return kinds;
}

// What the dialogs of the commands did, in order: "make <class> <caption> <page>",
// "run <class> [kinds]" for a modal run, "page <n>", "again <class>" for 1313, "close <class>"
// for WM_CLOSE.
std::vector<QString> s_log;

class TestDialog : public QDialog, public win::CMsgTarget, public CSheetPages {
public:
    explicit TestDialog(QWidget* owner, Dialog dialog)
        : QDialog(owner), m_name(QLatin1String(CommandDialogs::ClassOf(dialog).className)) {
        setAttribute(Qt::WA_DeleteOnClose);
        OnMessage(Msg::AdvancedCalcAgain, [this](win::WPARAM, win::LPARAM) {
            s_log.push_back(QStringLiteral("again ") + m_name);
            return win::LRESULT{0};
        });
        OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
            s_log.push_back(QStringLiteral("open ") + m_name);
            return win::LRESULT{0};
        });
        OnMessage(win::WM_CLOSE, [this](win::WPARAM, win::LPARAM) {
            s_log.push_back(QStringLiteral("close ") + m_name);
            return win::LRESULT{0};
        });
    }
    // A modal run is recorded with the kinds that hold the dialog meanwhile, and ends at once.
    int exec() override {
        s_log.push_back(QStringLiteral("run ") + m_name + KindsHolding(this));
        return QDialog::Rejected;
    }
    void SetActivePage(int page) override { s_log.push_back(QStringLiteral("page %1").arg(page)); }

private:
    QString m_name;
};

// Takes the URLs the desktop would open.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

struct Sessions {
    int cmOn = 0, cmType = 0, cdOn = 0, cdType = 0, category = 0;
};

class AppCommandsTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        main = std::make_unique<TestMainFrame>();
        responder = std::make_unique<win::CMessageBoxResponder>();
        m_bHadLocalDB = gLocalDB != nullptr;
        app = std::make_unique<CTraderApp>();
        s_log.clear();
        for (int d = 0; d < CommandDialogs::kCount; ++d) {
            const auto dialog = static_cast<Dialog>(d);
            CommandDialogs::SetMaker(
                dialog, [dialog](QWidget* owner, const QString& caption, int page) -> QDialog* {
                    s_log.push_back(
                        QStringLiteral("make %1 %2 %3")
                            .arg(QLatin1String(CommandDialogs::ClassOf(dialog).className), caption)
                            .arg(page));
                    auto* made = new win::Final<TestDialog>(owner, dialog);
                    made->CreateHandle();
                    return made;
                });
        }
        // The main frame's window, which commands are posted to.
        sink.CreateHandle();
        gApp.m_WindowKinds.Register(kWndMain, &sink);
    }
    void TearDown() override {
        gApp.m_WindowKinds.Unregister(kWndMain, 0);
        app.reset();
        // The local-database object the application made lives on past it: given back.
        if (!m_bHadLocalDB && gLocalDB) {
            delete gLocalDB;
            gLocalDB = nullptr;
        }
        for (int d = 0; d < CommandDialogs::kCount; ++d)
            CommandDialogs::SetMaker(static_cast<Dialog>(d), {});
        main.reset();
        responder.reset();
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        Sandbox::TearDown();
    }

    static void SetSessions(const Sessions& s) {
        CMarketSession& cm = gApp.m_Sessions[kMarketCM];
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cm.m_bLoggedOn = s.cmOn;
        cm.m_nUserType = static_cast<short>(s.cmType);
        cd.m_bLoggedOn = s.cdOn;
        cd.m_nUserType = static_cast<short>(s.cdType);
        cd.m_nMemberCategory = static_cast<short>(s.category);
    }

    // A window of a kind, shown or hidden, in use (not free) unless told.
    TargetView* Open(int kind, bool shown, bool free = false) {
        classes.push_back({"TargetView", [kind] {
                               return static_cast<CMDIChildView*>(new win::Final<TargetView>(kind));
                           }});
        CMDIChild* frame =
            CMDIChild::Create(FrameInfo(&classes.back(), kind, {0, 0, 300, 200},
                                        ctrl::WS_CHILD | (shown ? ctrl::WS_VISIBLE : 0)));
        auto* view = frame ? static_cast<TargetView*>(frame->GetView()) : nullptr;
        if (view) gApp.m_WindowKinds.SetFree(kind, 0, free);
        return view;
    }

    // Runs a command and what it posted.
    void Run(int id) {
        EXPECT_TRUE(app->OnCommand(id)) << id;
        wintest::DeliverPosted();
    }

    // The texts of the boxes shown, from the first-th on.
    std::vector<QString> Boxes(std::size_t first = 0) const {
        std::vector<QString> texts;
        for (const win::MessageBoxRecord& box : responder->Boxes())
            texts.push_back(box.text);
        texts.erase(texts.begin(),
                    texts.begin() + static_cast<long>(std::min(first, texts.size())));
        return texts;
    }

    KeptAppState keptState; // the session flags the commands change, given back
    std::unique_ptr<TestMainFrame> main;
    std::unique_ptr<win::CMessageBoxResponder> responder;
    std::unique_ptr<CTraderApp> app;
    bool m_bHadLocalDB = false;
    win::Final<CommandSink> sink;
    std::deque<ViewClass> classes;
};

const QString kRestricted = QLatin1String(CTraderApp::kRestrictedUser);
const QString kOpenTaskError = QLatin1String(CTraderApp::kOpenTaskError);

} // namespace

TEST_F(AppCommandsTest, UserClassesRefuseTheirFunctionsAndSaySoOnlyWithASessionLoggedOn) {
    const struct {
        Sessions sessions;
        int function;
        int allowed;
        bool told;
    } cases[] = {
        {{}, 20, 1, false},                                  // nobody logged on
        {{1, kUserInquiry, 1, kUserAdmin, 0}, 38, 0, true},  // CM inquiry first
        {{0, 0, 1, kUserInquiry, 0}, 29, 0, true},           // CD inquiry
        {{0, 0, 1, kUserInquiry, 0}, 11, 1, false},          // not among its ids
        {{0, 0, 0, kUserCorpMgr, 3}, 31, 0, false},          // stored after logoff
        {{0, 0, 1, kUserCorpMgr, 3}, 31, 0, true},           // logged on: told
        {{0, 0, 1, kUserCorpMgr, 3}, 29, 1, false},          // allowed to the class
        {{0, 0, 1, kUserDealer, 3}, 45, 0, true},            // restricted dealers
        {{0, 0, 1, kUserDealer, 1}, 45, 1, false},           // other categories
        {{0, 0, 1, kUserAdmin, 0}, 11, 0, true},             // administrators
        {{0, 0, 0, kUserAdmin, 0}, 11, 1, false},            // only while logged on
        {{0, kUserInquiry, 0, kUserBrMgr, 0}, 38, 1, false}, // CM inquiry logged off
    };
    for (const auto& c : cases) {
        SetSessions(c.sessions);
        const std::size_t before = responder->Boxes().size();
        EXPECT_EQ(app->CheckFunctionAllowed(c.function), c.allowed) << c.function;
        EXPECT_EQ(gHandlerShell.IsFunctionAllowed(c.function), c.allowed) << c.function;
        const std::size_t told = (responder->Boxes().size() - before) / 2;
        EXPECT_EQ(told, c.told ? 1u : 0u) << c.function;
    }
    ASSERT_FALSE(responder->Boxes().empty());
    EXPECT_EQ(responder->Boxes().back().text, kRestricted);
    EXPECT_EQ(responder->Boxes().back().caption, QStringLiteral("ZOVA-CDS"));
    // Without the application object the global handler's check refuses.
    SetSessions({});
    app.reset();
    EXPECT_EQ(gHandlerShell.IsFunctionAllowed(20), 0);
}

TEST_F(AppCommandsTest, CommandsByUserClassOpenTheirDialogsOrAreRefused) {
    const Sessions dealer{0, 0, 1, kUserDealer, 1};
    const Sessions cdInquiry{0, 0, 1, kUserInquiry, 0};
    const Sessions inquiryLoggedOff{0, 0, 0, kUserInquiry, 0};
    const Sessions restrictedDealer{0, 0, 1, kUserDealer, 3};
    const Sessions restrictedDealerOff{0, 0, 0, kUserDealer, 3};
    const Sessions admin{0, 0, 1, kUserAdmin, 0};
    const Sessions manager{0, 0, 1, kUserCorpMgr, 0};
    const Sessions managerCategory1{0, 0, 1, kUserCorpMgr, 1};
    const Sessions restrictedManagerOff{0, 0, 0, kUserCorpMgr, 3};
    const struct {
        Sessions sessions;
        int command;
        std::vector<QString> log;
        const char* box;
    } cases[] = {
        {dealer,
         Cmd::NetPosition,
         {"make CNetPosSheet Net Position 0", "run CNetPosSheet [17]"},
         nullptr},
        {cdInquiry, Cmd::NetPosition, {}, CTraderApp::kRestrictedUser},
        {dealer,
         Cmd::OrderLimits,
         {"make CLimitsSheet Order Limits 0", "run CLimitsSheet"},
         nullptr},
        {admin, Cmd::OrderLimits, {}, CTraderApp::kRestrictedUser},
        {admin, Cmd::SnapQuote, {}, CTraderApp::kRestrictedUser},
        {admin, Cmd::ActiveSecurityList, {}, CTraderApp::kRestrictedUser},
        {admin, Cmd::MarketMovement, {}, CTraderApp::kRestrictedUser},
        // The dialog holds window kind 35 while it runs: the host's pages reach it there.
        {dealer,
         Cmd::MarketMovement,
         {"make CMarketMovementDlg  0", "run CMarketMovementDlg [35]"},
         nullptr},
        // Online backup: refused for an inquiry user or a restricted member, logged on or not.
        {cdInquiry, Cmd::OnlineBackup, {}, CTraderApp::kRestrictedUser},
        {inquiryLoggedOff, Cmd::OnlineBackup, {}, CTraderApp::kRestrictedUser},
        {restrictedDealerOff, Cmd::OnlineBackup, {}, CTraderApp::kRestrictedUser},
        {dealer, Cmd::OnlineBackup, {"make COnlineBackupDlg  0"}, nullptr},
        // Client masters: refused to a restricted dealer's logged-on session only.
        {restrictedDealer, Cmd::ClientMaster, {}, CTraderApp::kRestrictedUser},
        {restrictedDealer, Cmd::DebarredClientMaster, {}, CTraderApp::kRestrictedUser},
        {restrictedDealerOff,
         Cmd::DebarredClientMaster,
         {"make CDebarredClientDlg  0", "run CDebarredClientDlg"},
         nullptr},
        // Give-up trades: the derivatives session, and not member categories 1 and 2.
        {manager, Cmd::GiveUpTrades, {"make CGiveUpTrdDlg  0", "run CGiveUpTrdDlg [23]"}, nullptr},
        {managerCategory1, Cmd::GiveUpTrades, {}, nullptr},
        {restrictedManagerOff, Cmd::GiveUpTrades, {}, nullptr},
        {dealer,
         Cmd::MultipleTradeCxlMod,
         {"make CMultiTradeCxlModDlg  0", "run CMultiTradeCxlModDlg [70]"},
         nullptr},
        // A refused command of a restricted class logged off is silent.
        {restrictedManagerOff, Cmd::SpreadOutstandingOrders, {}, nullptr},
        {{}, Cmd::NotAvailable, {}, "Function not available!"},
        {cdInquiry, Cmd::RestrictedKey, {}, CTraderApp::kRestrictedUser},
        {restrictedManagerOff, Cmd::RestrictedKey, {}, nullptr},
        {dealer, Cmd::KillSwitch, {"make CKillSwitchDlg  0", "run CKillSwitchDlg"}, nullptr},
        {dealer,
         Cmd::ReportReprint,
         {"make CReportReprintDlg  0", "run CReportReprintDlg"},
         nullptr},
        {dealer, Cmd::BasketTrading, {}, nullptr},
        // Ctrl+F1 and Ctrl+F2: the exercise sheet and the offline exercise entry.
        {dealer, Cmd::ExercisePostLiquidation, {"make CExPlSheet  0", "run CExPlSheet"}, nullptr},
        {dealer,
         Cmd::ExPlOfflineOrderEntry,
         {"make COfflineExPlDlg  0", "run COfflineExPlDlg"},
         nullptr},
    };
    for (const auto& c : cases) {
        SetSessions(c.sessions);
        s_log.clear();
        const std::size_t before = responder->Boxes().size();
        Run(c.command);
        EXPECT_EQ(s_log, c.log) << c.command;
        const std::vector<QString> boxes = Boxes(before);
        const std::vector<QString> said =
            c.box ? std::vector<QString>{QLatin1String(c.box)} : std::vector<QString>{};
        EXPECT_EQ(boxes, said) << c.command;
        // The kinds that held a modal dialog while it ran are empty again.
        for (const int kind : {17, 23, 70})
            EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kind), 0) << c.command;
        if (QDialog* backup = app->ModelessDialog(Dialog::OnlineBackup)) delete backup;
    }
    EXPECT_FALSE(app->OnCommand(12345));
}

TEST_F(AppCommandsTest, TheInquiryWindowIsTakenReleasedOrRefusedByTheMarketWatchRow) {
    SetSessions({0, 0, 1, kUserDealer, 0});
    TargetView* inquiry = Open(kWndComInquiry, false, true);
    ASSERT_NE(inquiry, nullptr);
    // Free: taken and opened as market by order.
    Run(Cmd::MarketByOrder);
    EXPECT_EQ(inquiry->modes, std::vector<int>{0});
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndComInquiry, 0).bFree, 0);
    // In use and shown: hidden, released and opened again, here as market by price.
    inquiry->GetFrame()->ShowFrame(1);
    Run(Cmd::MarketByPrice);
    EXPECT_FALSE(inquiry->GetFrame()->isVisible());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndComInquiry, 0).bFree, 1);
    EXPECT_EQ(inquiry->modes, (std::vector<int>{0, 1}));
    // In use and hidden: the task cannot be opened.
    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, false);
    Run(Cmd::MarketByOrder);
    EXPECT_EQ(inquiry->modes.size(), 2u);
    EXPECT_EQ(Boxes(), std::vector<QString>{kOpenTaskError});

    // The selected row of the visible market watch decides.
    TargetView* watch = Open(kWndMarketWatch, true);
    const struct {
        int row;
        int command;
        std::vector<int> modes;     // what the inquiry window is asked
        std::vector<int> mainFrame; // commands posted to the main frame
    } cases[] = {
        {6, Cmd::MarketByOrder, {}, {}},
        {7, Cmd::MarketByPrice, {}, {}},
        {5, Cmd::MarketByPrice, {}, {Cmd::SpreadMbp}},
        {5, Cmd::OutstandingOrders, {}, {Cmd::SpreadOutstandingOrders}},
        {5, Cmd::ActivityLog, {}, {Cmd::SpreadActivityLog}},
        {6, Cmd::SpreadMbp, {}, {}},
        {1, Cmd::SpreadMbp, {3}, {}},
        {0, Cmd::MarketInquiry, {2}, {}},
        {0, Cmd::SpreadOutstandingOrders, {5}, {}},
        {0, Cmd::SpreadActivityLog, {8}, {}},
    };
    for (const auto& c : cases) {
        watch->rowKind = c.row;
        inquiry->modes.clear();
        sink.commands.clear();
        gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
        Run(c.command);
        EXPECT_EQ(inquiry->modes, c.modes) << c.row << " " << c.command;
        EXPECT_EQ(sink.commands, c.mainFrame) << c.row << " " << c.command;
    }
    // With no market watch every row test passes as for a contract row.
    delete watch->GetFrame();
    EXPECT_EQ(gHandlerShell.GetMarketWatchSelectedRowKind(), -1);
    inquiry->modes.clear();
    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
    Run(Cmd::MarketByOrder);
    EXPECT_EQ(inquiry->modes, std::vector<int>{0});
    // While the option chain is active market inquiry skips the rights check.
    SetSessions({0, 0, 1, kUserAdmin, 0});
    gApp.SetOptionChainActive(1);
    inquiry->modes.clear();
    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
    Run(Cmd::MarketInquiry);
    gApp.SetOptionChainActive(0);
    EXPECT_EQ(inquiry->modes, std::vector<int>{2});
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(AppCommandsTest, BookWindowsAreUsedAsTheyAreOrRefusedWhenHiddenAndTaken) {
    SetSessions({0, 0, 1, kUserDealer, 0});
    const struct {
        int kind;
        int command;
        int mode;
    } books[] = {{kWndOutstandingOrdersInq, Cmd::OutstandingOrders, 4},
                 {kWndPreviousTradesInq, Cmd::PreviousTrades, 6}};
    for (const auto& b : books) {
        TargetView* view = Open(b.kind, true);
        Run(b.command); // in use but shown: used as it is, not hidden
        EXPECT_TRUE(view->GetFrame()->isVisible());
        view->GetFrame()->hide();
        Run(b.command); // in use and hidden
        gApp.m_WindowKinds.SetFree(b.kind, 0, true);
        Run(b.command); // free: taken
        EXPECT_EQ(view->modes, (std::vector<int>{b.mode, b.mode})) << b.kind;
        EXPECT_EQ(gApp.m_WindowKinds.Slot(b.kind, 0).bFree, 0);
    }
    EXPECT_EQ(Boxes(), (std::vector<QString>{kOpenTaskError, kOpenTaskError}));

    // Ctrl+Tab between the market watch and the outstanding orders' results, once they are up.
    TargetView* watch = Open(kWndMarketWatch, true);
    auto* orders = static_cast<TargetView*>(CMDIChildView::InSlot(kWndOutstandingOrdersInq, 0));
    ASSERT_NE(orders, nullptr);
    orders->GetFrame()->show();
    main->area->setActiveSubWindow(watch->GetFrame());
    gApp.m_bMarketWatchHadFocus = 1;
    Run(Cmd::FocusSwitch); // no results yet: nothing
    EXPECT_EQ(main->area->activeSubWindow(), watch->GetFrame());
    orders->listUp = true;
    Run(Cmd::FocusSwitch);
    EXPECT_EQ(main->area->activeSubWindow(), orders->GetFrame());
    EXPECT_EQ(orders->GetFrame()->GetDefaultFocusMode(), 2);
    gApp.m_bMarketWatchHadFocus = 0;
    Run(Cmd::FocusSwitch);
    EXPECT_EQ(main->area->activeSubWindow(), watch->GetFrame());
}

TEST_F(AppCommandsTest, ExistingWindowsAreFreedAndReopened) {
    SetSessions({0, 0, 1, kUserDealer, 0});
    // Nothing when the window does not exist.
    Run(Cmd::MarketByAggregate);
    TargetView* aggregate = Open(kWndMBA, true);
    Run(Cmd::MarketByAggregate);
    EXPECT_EQ(aggregate->modes, std::vector<int>{0});
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBA, 0).bFree, 1);
    // The asset row opens the asset market by price when there is one.
    TargetView* watch = Open(kWndMarketWatch, true);
    TargetView* inquiry = Open(kWndComInquiry, false, true);
    TargetView* asset = Open(kWndCCILMBP, true);
    watch->rowKind = 6;
    Run(Cmd::MarketByPrice);
    EXPECT_EQ(asset->modes, std::vector<int>{0});
    EXPECT_TRUE(inquiry->modes.empty());

    // 91-day treasury bills: only for "FUTIRT" contracts (or none selected), in mode 11; another
    // contract is told why nothing opens.
    watch->rowKind = 0;
    const struct {
        const char* instrument;
        std::vector<int> modes;
        const char* box;
    } bills[] = {
        {"FUTCUR", {}, "91 Day TBill MBP is for treasury bill futures (FUTIRT) only, not FUTCUR."},
        {"FUTIRT", {11}, nullptr},
        {"", {11}, nullptr}};
    for (const auto& b : bills) {
        std::memset(gHandler.m_SelectedContract.bytes, 0, sizeof gHandler.m_SelectedContract);
        std::memcpy(gHandler.m_SelectedContract.bytes + 2, b.instrument, std::strlen(b.instrument));
        inquiry->modes.clear();
        gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
        const size_t boxes = Boxes().size();
        Run(Cmd::TBillMbp);
        EXPECT_EQ(inquiry->modes, b.modes) << b.instrument;
        ASSERT_EQ(Boxes().size(), boxes + (b.box ? 1 : 0)) << b.instrument;
        if (b.box) {
            EXPECT_EQ(Boxes().back(), b.box);
        }
    }
}

TEST_F(AppCommandsTest, WindowsOfOneInstanceAreMadeByTheirCreatorsWhenFirstAsked) {
    SetSessions({0, 0, 1, kUserDealer, 0});
    // Made, taken and opened: the snap quote, the activity log, the auction inquiry.
    for (const int command : {Cmd::SnapQuote, Cmd::ActivityLog, Cmd::AuctionInquiry})
        Run(command);
    for (const int kind : {kWndSnapQuote, kWndActivityLogInq, kWndAucInquiry}) {
        EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kind), 1) << kind;
        EXPECT_EQ(gApp.m_WindowKinds.Slot(kind, 0).bFree, 0) << kind;
    }
    EXPECT_TRUE(Boxes().empty());
    // Their stand-ins show as the windows would; shown and in use, one is hidden and opened
    // again, and hidden by the user it is free for the next command.
    const CMDIChildView* quote = CMDIChildView::InSlot(kWndSnapQuote, 0);
    ASSERT_NE(quote, nullptr);
    EXPECT_TRUE(quote->GetFrame()->isVisible());
    Run(Cmd::SnapQuote);
    EXPECT_TRUE(quote->GetFrame()->isVisible());
    quote->GetFrame()->ShowFrame(0);
    Run(Cmd::SnapQuote);
    EXPECT_TRUE(quote->GetFrame()->isVisible());
    EXPECT_TRUE(Boxes().empty());
    // The option chain is made once, hidden and free, and opened by the command.
    gHandlerShell.ResetOptionChainWindow();
    const CMDIChildView* chain = CMDIChildView::InSlot(kWndOptionChain, 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(chain->GetFrame()->isVisible());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndOptionChain, 0).bFree, 1);
    Run(Cmd::OptionsChain);
    Run(Cmd::OptionsChain);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndOptionChain), 1);
    EXPECT_TRUE(chain->GetFrame()->isVisible());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndOptionChain, 0).bFree, 0);
}

TEST_F(AppCommandsTest, TogglesFlipTheirFlagAndSayWhatNowHolds) {
    const struct {
        int command;
        int (*flag)();
        const char* on;
        const char* off;
    } toggles[] = {
        {Cmd::DisableInquiry, [] { return gApp.m_bDisablePrimary; },
         "Inquiry Window will be disabled on defaulting",
         "Inquiry Window will be visible on defaulting"},
        {Cmd::WarningCheck, [] { return gApp.m_bOrderConfirmation; },
         "Enabled Warning check's for Order Entry/Mod/Cxl",
         "Disabled Warning check's for Order Entry/Mod/Cxl"},
        {Cmd::LimitPriceFocus, [] { return gApp.m_bOrderPriceFocus; },
         "Default focus will be on PAISA field for Order Entry/Order Modification",
         "Default focus will be on RUPEE field for Order Entry/Order Modification"},
        {Cmd::ImpliedVolatility, [] { return gApp.m_bImpVolatility.load(); },
         "Implied Volatility will be calculated.", "Implied Volatility will not be calculated."},
        {Cmd::OptionGreeks, [] { return gApp.m_bOptionGreeks.load(); },
         "Option Greeks will be calculated.", "Option Greeks will not be calculated."},
        {Cmd::DefaultFromMarketWatch, [] { return gApp.m_bDefaultFromMW; }, nullptr, nullptr},
    };
    // Every flag starts off here, whatever a session run earlier in the process left set;
    // keptState gives the values back afterwards.
    gApp.m_bDisablePrimary = gApp.m_bOrderConfirmation = gApp.m_bOrderPriceFocus = 0;
    gApp.m_bImpVolatility = 0;
    gApp.m_bOptionGreeks = 0;
    gApp.m_bDefaultFromMW = 0;
    TargetView* watch = Open(kWndMarketWatch, true);
    // An order window has the keyboard: a toggle that says what now holds leaves it there (the
    // box's close gives it back to the field); the one that says nothing gives the focus to the
    // market watch.
    TargetView* order = Open(kWndOrder, true);
    main->area->setActiveSubWindow(order->GetFrame());
    for (const auto& t : toggles) {
        const std::size_t before = responder->Boxes().size();
        Run(t.command);
        EXPECT_EQ(t.flag(), 1) << t.command;
        Run(t.command);
        EXPECT_EQ(t.flag(), 0) << t.command;
        const std::vector<QString> boxes = Boxes(before);
        const std::vector<QString> said =
            t.on ? std::vector<QString>{QLatin1String(t.on), QLatin1String(t.off)}
                 : std::vector<QString>{};
        EXPECT_EQ(boxes, said) << t.command;
        if (t.on) {
            EXPECT_EQ(main->area->activeSubWindow(), order->GetFrame()) << t.command;
        }
    }
    EXPECT_TRUE(watch->hasFocus() || watch->isAncestorOf(QApplication::focusWidget()) ||
                main->area->activeSubWindow() == watch->GetFrame());
}

TEST_F(AppCommandsTest, SingleInstancesAreMadeOnceThenShownTurnedOrLeftAlone) {
    SetSessions({0, 0, 1, kUserBrMgr, 0});
    const struct {
        int command;
        std::vector<QString> log;
    } steps[] = {
        {Cmd::SecurityList, {"make CSecListSheet Security List 0"}},
        {Cmd::SpreadCombinationList, {"page 1"}},
        {Cmd::AssetList, {"page 2"}},
        {Cmd::AdvancedOptionCalculator, {"make CAdvOptionCalcDlg  0"}},
        {Cmd::AdvancedOptionCalculator, {"again CAdvOptionCalcDlg"}},
        {Cmd::YieldCalculator, {"make CYieldCalcDlg  0"}},
        {Cmd::YieldCalculator, {}},
        {Cmd::UserBranchLimits, {"make CUsrBrLimitsSheet User Order Value Limits 0"}},
        {Cmd::LiquiditySchedule, {"make CLiquidityScheduleDlg  0"}},
        {Cmd::LiquiditySchedule, {}},
    };
    for (const auto& s : steps) {
        s_log.clear();
        Run(s.command);
        EXPECT_EQ(s_log, s.log) << s.command;
    }
    QDialog* sheet = app->ModelessDialog(Dialog::SecurityList);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(app->ModelessDialog(Dialog::YieldCalculator)->isModal());
    // The liquidity schedule is the window of kind 45 while it is open.
    QDialog* schedule = app->ModelessDialog(Dialog::LiquiditySchedule);
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(KindsHolding(dynamic_cast<win::CMsgTarget*>(schedule)), QStringLiteral(" [45]"));
    EXPECT_EQ(gApp.m_WindowKinds.Slot(45, 0).bFree, 0);
    schedule->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(45), 0);
    EXPECT_EQ(app->ModelessDialog(Dialog::LiquiditySchedule), nullptr);
    // Without the derivatives session it does not open.
    SetSessions({0, 0, 0, kUserBrMgr, 0});
    s_log.clear();
    Run(Cmd::LiquiditySchedule);
    EXPECT_TRUE(s_log.empty());

    // Windows that could not be made say so where the command has its own text.
    for (const Dialog d : {Dialog::OptionsCalculator, Dialog::ActiveSecurityList})
        CommandDialogs::SetMaker(d, [](QWidget*, const QString&, int) { return nullptr; });
    Run(Cmd::OptionsCalculator);
    Run(Cmd::ActiveSecurityList);
    EXPECT_EQ(Boxes(),
              (std::vector<QString>{QStringLiteral("Futures and Options Calculator could not be "
                                                   "invoked."),
                                    QStringLiteral("Active Security List couldnot be invoked")}));
}

// The options calculator refreshes itself (1250) at every opening; the zero-coupon curve, which
// the logon makes hidden as the window of kind 60, is shown by its menu item, and made by it
// when there is none yet.
TEST_F(AppCommandsTest, TheOptionsCalculatorRefreshesAndTheCurveShowsFromItsMenuItem) {
    SetSessions({0, 0, 1, kUserDealer, 0});
    Run(Cmd::OptionsCalculator);
    Run(Cmd::OptionsCalculator);
    EXPECT_EQ(s_log, (std::vector<QString>{"make CFAOCalc  0", "open CFAOCalc", "open CFAOCalc"}));
    s_log.clear();
    Run(Cmd::ZeroCouponYieldCurve);
    Run(Cmd::ZeroCouponYieldCurve);
    EXPECT_EQ(s_log, std::vector<QString>{"make CZeroCouponYieldDlg  0"});
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndZeroCouponYield, 0);
    auto* curve = dynamic_cast<QDialog*>(slot.pWnd);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->isVisible());
    EXPECT_EQ(slot.bFree, 0);
    gApp.m_WindowKinds.Unregister(kWndZeroCouponYield, 0);
    delete curve;
}

// "Buy Back Trades" shows the dialog the capital market's logon made hidden as the window of
// kind 49, and makes it when there is none yet.
TEST_F(AppCommandsTest, BuyBackTradesShowsFromItsMenuItem) {
    SetSessions({1, kUserDealer, 0, 0, 0});
    Run(Cmd::BuyBackTrades);
    Run(Cmd::BuyBackTrades);
    EXPECT_EQ(s_log, std::vector<QString>{"make CBuyBackTradesDlg  0"});
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndBuyBackTrades, 0);
    auto* buyBacks = dynamic_cast<QDialog*>(slot.pWnd);
    ASSERT_NE(buyBacks, nullptr);
    EXPECT_TRUE(buyBacks->isVisible());
    EXPECT_EQ(slot.bFree, 0);
    delete buyBacks;
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndBuyBackTrades), 0);
}

TEST_F(AppCommandsTest, TheOfflineSheetIsMadeOnceAndCloseOutOrdersCloseItUnlessItIsSending) {
    // The command twice makes one sheet, on this thread, and shows it.
    SetSessions({0, 0, 1, kUserDealer, 1});
    Run(Cmd::OfflineOrderEntry);
    Run(Cmd::OfflineOrderEntry);
    EXPECT_EQ(s_log, std::vector<QString>{"make COfflnOrd Offline Order Entry 0"});
    QDialog* sheet = app->ModelessDialog(Dialog::OfflineOrderEntry);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    SetSessions({0, 0, 1, kUserCorpMgr, 3});
    s_log.clear();
    gApp.m_bOfflineSheetSending = 1;
    Run(Cmd::CloseoutOrderEntry);
    EXPECT_TRUE(s_log.empty());
    gApp.m_bOfflineSheetSending = 0;
    Run(Cmd::CloseoutOrderEntry);
    EXPECT_EQ(s_log, (std::vector<QString>{"close COfflnOrd", "make CCloseOutOrderDlg  0"}));
    EXPECT_EQ(
        KindsHolding(dynamic_cast<win::CMsgTarget*>(app->ModelessDialog(Dialog::CloseOutOrder))),
        QStringLiteral(" [69]"));
    // A shown order window stops it, as does a member category other than 3 or 4.
    app->ModelessDialog(Dialog::CloseOutOrder)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s_log.clear();
    Open(kWndOrder, true);
    Run(Cmd::CloseoutOrderEntry);
    SetSessions({0, 0, 1, kUserCorpMgr, 1});
    Run(Cmd::CloseoutOrderEntry);
    EXPECT_TRUE(s_log.empty());
    sheet->close();
}

TEST_F(AppCommandsTest, TheChartingToolIsOpenedAndRecordedWhileItsSlotIsFree) {
    auto* tool = new win::Final<CommandSink>;
    tool->CreateHandle();
    int opens = 0;
    tool->OnMessage(Msg::OpenWindow, [&](win::WPARAM, win::LPARAM) {
        ++opens;
        return win::LRESULT{0};
    });
    // The tool as its worker thread made it.
    CAppData::DialogSlot& entry = gApp.m_DialogSlots[27];
    entry.pDialog = tool;
    entry.pInstance = tool;
    Run(Cmd::ChartingTool);
    Run(Cmd::ChartingTool); // its slot is in use now: nothing
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(KindsHolding(tool), QStringLiteral(" [67]"));
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndChartsDlg, 0).bFree, 0);
    // Destroyed by its thread's window, it leaves the entry of kind 67 too.
    win::Final<CThreadWnd> threadWindow(6);
    threadWindow.CreateHandle();
    win::SendMessage(threadWindow.GetSafeHwnd(), Msg::DestroyDialogSlot, 27, 0);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndChartsDlg), 0);
    EXPECT_EQ(entry.pInstance, nullptr);
}

TEST_F(AppCommandsTest, MessageAreaTickerAndMenuBarCommands) {
    TargetView* message = Open(kWndMessage, true);
    TargetView* full = Open(kWndFullMessage, false);
    TargetView* ticker = Open(kWndFOTicker, true);
    TargetView* logon = Open(kWndLogon, false);
    ASSERT_TRUE(message && full && ticker && logon);
    // The docked message window grows and shrinks.
    Run(Cmd::MessageWindow);
    EXPECT_EQ(gApp.m_nMessageWindowHeight[0], CFrameLayout::kLargeMessageHeight);
    EXPECT_EQ(message->GetFrame()->height(), CFrameLayout::kLargeMessageHeight);
    Run(Cmd::MessageWindow);
    EXPECT_EQ(gApp.m_nMessageWindowHeight[0], CFrameLayout::kSmallMessageHeight);
    // The full message window: shown (the docked one small again), then hidden by its close.
    Run(Cmd::MessageWindow);
    Run(Cmd::FullMessageWindow);
    EXPECT_TRUE(full->GetFrame()->isVisible());
    EXPECT_EQ(gApp.m_bFullMsgMode, 1);
    EXPECT_EQ(gApp.m_nMessageWindowHeight[0], CFrameLayout::kSmallMessageHeight);
    EXPECT_EQ(full->modes, std::vector<int>{0});
    Run(Cmd::FullMessageWindow);
    EXPECT_FALSE(full->GetFrame()->isVisible());
    // The offline filter shows it first, then asks it for its filter.
    Run(Cmd::OfflineFilter);
    EXPECT_TRUE(full->GetFrame()->isVisible());
    EXPECT_EQ(full->commands, std::vector<int>{Cmd::FullMessageOfflineFilter});
    // While it is shown the menu bar stays as it is; with the logon window hidden it toggles.
    main->hasMenu = false;
    Run(Cmd::MenuBar);
    EXPECT_FALSE(main->hasMenu);
    full->CloseView();
    Run(Cmd::MenuBar);
    EXPECT_TRUE(main->hasMenu);
    EXPECT_EQ(gApp.m_bMenuBarOn, 1);
    Run(Cmd::MenuBar);
    EXPECT_FALSE(main->hasMenu);
    // The ticker toggles; while the message area downloads the message commands do nothing.
    Run(Cmd::CDTicker);
    EXPECT_FALSE(ticker->GetFrame()->isVisible());
    Run(Cmd::CDTicker);
    EXPECT_TRUE(ticker->GetFrame()->isVisible());
    gApp.m_bMsgDownload = 1;
    Run(Cmd::MessageWindow);
    Run(Cmd::FullMessageWindow);
    gApp.m_bMsgDownload = 0;
    EXPECT_EQ(gApp.m_nMessageWindowHeight[0], CFrameLayout::kSmallMessageHeight);
    EXPECT_FALSE(full->GetFrame()->isVisible());
    // The online filter of the first shown message window runs in the message server.
    TargetView* server = Open(kWndMessageServer, false);
    Run(Cmd::OnlineFilter);
    EXPECT_EQ(server->filterFor, 0);
    // The full-message mode keeps the window in step; the window the sync showed goes back.
    gApp.m_bFullMsgMode = 1;
    app->SyncFullMessageWindow();
    EXPECT_TRUE(full->GetFrame()->isVisible());
    app->HideFullMessageWindow();
    EXPECT_FALSE(full->GetFrame()->isVisible());
    gApp.m_bFullMsgMode = 0;
    app->SyncFullMessageWindow();
    EXPECT_TRUE(full->GetFrame()->isVisible());
}

// Help opens the help file of the current market's drive; the box names what is missing: the
// file, or (the file there) a viewer for it.
TEST_F(AppCommandsTest, HelpOpensTheHelpFileOrNamesWhatIsMissing) {
    gApp.InstallPathInputs();
    gApp.m_nCurrentMarket = kMarketCD;
    std::strcpy(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
    const QString help = QStringLiteral("D:\\ZOVACDDB-PLW\\Zova-CDSHelp.chm");
    UrlOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    Run(Cmd::Help);
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_EQ(Boxes(), std::vector<QString>{QStringLiteral("The help file ") + help +
                                            QStringLiteral(" is missing.")});
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW"))));
    QFile file(zfs::NativePath(help));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Run(Cmd::Help);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toLocalFile(), zfs::NativePath(help));
    EXPECT_EQ(Boxes().size(), 1u);
    // Without a handler for the file (none on this platform) the user is told.
    Run(Cmd::Help);
    EXPECT_EQ(Boxes().back(), QLatin1String(CTraderApp::kNoHelpViewer));
}

TEST(PrinterDefaults, LandscapeOnA4AndBackToPortraitKeepingThePaper) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    CTraderApp::ApplyLandscapeA4(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    printer.setPageSize(QPageSize(QPageSize::Legal));
    CTraderApp::ApplyPortrait(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Legal);
}

#include "AppCommandsTest.moc"
