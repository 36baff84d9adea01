// The trade window: its status lines, error fields and Tab chain as tables; then the window
// itself on a fixture database: fetching, showing, validating and confirming a modification and
// a cancellation, the host's replies, forwarded keys and grabs of both phases.

#include "orderbook/TradeWindow.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/PresetCodes.h"
#include "platform/win/Keys.h"
#include "platform/win/WinMessages.h"
#include "shell/MDIChild.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orderbook/TradeFixture.h"
#include "tests/orders/OrderStage.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <algorithm>

namespace {

using namespace TradeSteps;

TEST(TradeSteps, StatusLinesByModeStateAndPhase) {
    const struct {
        int mode, state;
        bool record;
        const char* status;
        const char* prompt;
    } cases[] = {
        {1, kReady, false, "", "Press Enter to Get Trade Details."},
        {2, kEditing, false, "", "Press Enter to Get Trade Details."},
        {1, kReady, true, "TRADE MODIFICATION", "Press Enter to Validate."},
        {2, kReady, true, "TRADE CANCELLATION", "Press Enter to Validate."},
        {1, kValidating, true, "Validating...", ""},
        {1, kEditing, true, "Editing...", "Press Enter to Validate."},
        {2, kAwaitingConfirm, true, "TRADE CANCELLATION", "Press Confirm to Confirm."},
        {1, kSending, true, "Sending to Host...", ""},
        {1, kComplete, true, "Trade Complete...", "the reply"},
        {2, kComplete, true, "Trade Complete...", ""},
    };
    for (const auto& c : cases) {
        const Lines l = StatusLines(c.mode, c.state, c.record, QStringLiteral("the reply"));
        EXPECT_TRUE(l.write);
        EXPECT_EQ(l.status.toStdString(), c.status) << c.mode << "/" << c.state;
        EXPECT_EQ(l.prompt.toStdString(), c.prompt) << c.mode << "/" << c.state;
    }
    EXPECT_FALSE(StatusLines(1, kErrorShown, true, {}).write);
}

TEST(TradeSteps, ErrorCodesNameTheirFieldsAndTabFollowsTheRows) {
    const std::pair<int, int> fields[] = {{82, kBuyParticipant},
                                          {84, kBuyParticipant},
                                          {83, kSellParticipant},
                                          {85, kSellParticipant},
                                          {86, kQuantity},
                                          {96, kQuantity},
                                          {99, kQuantity},
                                          {89, kBuyAccount},
                                          {90, kSellAccount},
                                          {91, kTradeNumber},
                                          {95, kTradeNumber},
                                          {8, -1},
                                          {0, -1}};
    for (const auto& [code, field] : fields)
        EXPECT_EQ(ErrorField(code), field) << code;

    // Forward from the sell participant: the first enabled of 5, 6, 13; back from 13: 6, 5, 22.
    auto only = [](std::initializer_list<int> usable) {
        return
            [usable](int f) { return std::find(usable.begin(), usable.end(), f) != usable.end(); };
    };
    EXPECT_EQ(TabTarget(kSellParticipant, false, only({kBuyCover, kQuantity})), kBuyCover);
    EXPECT_EQ(TabTarget(kSellParticipant, false, only({})), kQuantity);
    EXPECT_EQ(TabTarget(kBuyParticipant, false, only({kSellAccount})), kSellAccount);
    EXPECT_EQ(TabTarget(kQuantity, true, only({kBuyOpenClose})), kBuyOpenClose);
    EXPECT_EQ(TabTarget(kBuyParticipant, true, only({})), kQuantity);
    EXPECT_EQ(TabTarget(kPrice, false, only({})), -1);
}

class TradeWindowTest : public TradeFixture {
protected:
    void SetUp() override {
        TradeFixture::SetUp();
        main = std::make_unique<win::Final<OrdersMain>>();
        main->CreateHandle();
        gApp.m_pMainFrame = main.get();
        main->MdiArea()->show(); // a closed window hides a shown frame
        gApp.CreateFonts();
        win::InstallKeyStateTracker();
        app = std::make_unique<CTraderApp>();
        InstallTradeWindow();
        frame = CWindowCreator().CreateTradeWindow(1);
        ASSERT_NE(frame, nullptr);
        window = dynamic_cast<CTradeWindow*>(frame->GetView());
        ASSERT_NE(window, nullptr);
        tradeDb->regular[7] = {Side(7, 1), Side(7, 2)};
    }
    void TearDown() override {
        CWindowCreator::SetViewClass(kWndTrade, nullptr);
        gApp.m_pMainFrame = nullptr;
        main.reset(); // with the frame the creator made
        app.reset();
        TradeFixture::TearDown();
    }
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    void Open(int16_t mode, int32_t number, int32_t fetchAtOnce = 1, int16_t source = 0) {
        OrderPreset p{};
        p.operation = mode;
        p.tradeNumber = number;
        p.market = kMarketCD;
        p.source = source;
        p.fetchAtOnce = fetchAtOnce;
        gHandler.PostDataMessage(window, Msg::OpenOrPreset, 0, &p, sizeof p);
        Deliver();
    }
    void Reply(int16_t transCode, int32_t tradeNumber) {
        TradeModMessage m{};
        m.header.transCode = transCode;
        m.header.length = sizeof m;
        m.lTradeNumber = ToWire(tradeNumber);
        gHandler.PostDataMessage(window, Msg::HostMessage, 0, &m, sizeof m);
        Deliver();
    }
    void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             quint32 scan = 0) {
        wintest::PressAndRelease(to, key, mods, scan);
        Deliver();
    }
    void KeypadEnter(QWidget* to) { Key(to, Qt::Key_Enter, Qt::KeypadModifier); }
    void RightCtrl(QWidget* to) {
        Key(to, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    }
    CGEdit* F(int f) const { return window->FieldAt(f); }
    std::string Text(int f) const { return window->FieldText(f).toStdString(); }
    std::string LabelText(int l) const {
        const CGLabel* label = window->GetLabel(l);
        return label->isHidden() ? std::string("(hidden)") : label->text().toStdString();
    }
    int Focused() const {
        for (int i = 0; i < kFieldCount; ++i)
            if (window->focusWidget() == F(i)) return i;
        return -1;
    }

    std::unique_ptr<win::Final<OrdersMain>> main;
    std::unique_ptr<CTraderApp> app;
    CMDIChild* frame = nullptr;
    CTradeWindow* window = nullptr;
};

TEST_F(TradeWindowTest, TheCreatorMakesTheTradeWindowInItsPlace) {
    EXPECT_EQ(window->GetWindowId() / 1000, kWndTrade);
    const FramePlacement& p = frame->Placement();
    EXPECT_EQ(p.rect.top, int(325 * gApp.m_fYFactor));
    EXPECT_EQ(p.rect.bottom - p.rect.top, 67);
    EXPECT_EQ(p.minWidth, 700);
    EXPECT_EQ(p.maxHeight, 95);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Trade Window"));
}

TEST_F(TradeWindowTest, ADealerCancelsAnOwnTradeFoundLocally) {
    Open(PresetOp::kTradeCancellation, 7);
    ASSERT_TRUE(window->RecordShown());
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "TRADE CANCELLATION");
    for (int f = kBuyMark; f < kFieldCount; ++f)
        EXPECT_FALSE(F(f)->isEnabled()) << f;
    EXPECT_EQ(Text(kBuyAccount), "C001");
    EXPECT_EQ(Text(kSellAccount), "C002");
    EXPECT_EQ(Text(kMarketType), "N");
    EXPECT_FALSE(F(kSeries)->isVisibleTo(window));

    KeypadEnter(window);
    EXPECT_EQ(window->GetState(), kAwaitingConfirm);
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Press Confirm to Confirm.");
    // Tab does not edit a cancellation again.
    Key(window, Qt::Key_Tab);
    EXPECT_EQ(window->GetState(), kAwaitingConfirm);
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    ASSERT_EQ(SentCodes(), std::vector<int16_t>{5440});
    const auto* cxl = reinterpret_cast<const TradeModMessage*>(sent[0].constData());
    EXPECT_EQ(FromWire(cxl->lTradeNumber), 7);
    // A confirmation's text never shows in a cancellation's prompt.
    Reply(5441, 7);
    EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "Trade Complete...");
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "");
}

TEST_F(TradeWindowTest, ModificationChecksFocusTheFieldInError) {
    Open(PresetOp::kTradeModification, 7);
    ASSERT_TRUE(window->RecordShown());
    EXPECT_EQ(Focused(), kQuantity);
    // An instrument id of 201 and more leaves both accounts open.
    EXPECT_TRUE(F(kBuyAccount)->isEnabled());
    EXPECT_TRUE(F(kSellAccount)->isEnabled());

    const struct {
        const char* quantity;
        const char* participant;
        const char* text;
        int focus;
    } cases[] = {
        {"100", "P0001", "Trade information has not changed, MOD TRADE will not be requested.",
         kQuantity},
        {"125", "P0001", "New Quantity must be Less than Original Quantity.", kQuantity},
        {"10", "P0001", "Quantity Less Than Minimum Lot Size.", kQuantity},
        {"75", "P0002", "Participant is Inactive.", kBuyParticipant},
        {"75", "PXXXX", "Participant is Invalid.", kBuyParticipant},
    };
    for (const auto& c : cases) {
        F(kQuantity)->setText(QString::fromLatin1(c.quantity));
        F(kBuyParticipant)->setText(QString::fromLatin1(c.participant));
        KeypadEnter(F(kQuantity));
        EXPECT_EQ(window->GetState(), kErrorShown) << c.quantity;
        EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), c.text);
        EXPECT_EQ(Focused(), c.focus) << c.text;
        // The fields are as they were before the check.
        EXPECT_TRUE(F(kQuantity)->isEnabled());
    }
    EXPECT_TRUE(SentCodes().empty());
}

TEST_F(TradeWindowTest, ModificationIsConfirmedAndItsReplyShown) {
    Open(PresetOp::kTradeModification, 7);
    F(kQuantity)->setText(QStringLiteral("75"));
    // The main keyboard's Enter moves on like Tab; only the keypad's validates.
    Key(F(kQuantity), Qt::Key_Return);
    EXPECT_EQ(window->GetState(), kReady);
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Press Confirm to Confirm.");
    // Tab edits a modification again.
    Key(window, Qt::Key_Tab);
    EXPECT_EQ(window->GetState(), kEditing);
    EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "Editing...");
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    ASSERT_EQ(SentCodes(), std::vector<int16_t>{5445});
    const auto* mod = reinterpret_cast<const TradeModMessage*>(sent[0].constData());
    EXPECT_EQ(FromWire(mod->lNewQuantity), 75);
    Reply(5446, 7);
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Trade Number  7  requested.");
}

TEST_F(TradeWindowTest, AFailedPostLetsTheConfirmKeySendAgain) {
    Open(PresetOp::kTradeModification, 7);
    F(kQuantity)->setText(QStringLiteral("75"));
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    linkUp = false;
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kAwaitingConfirm);
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Communications has failed - Call Support");
    EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "(hidden)");
    linkUp = true;
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{5445});
}

TEST_F(TradeWindowTest, AConfirmationBeforeAnyFetchBecomesTheReplyText) {
    Open(PresetOp::kTradeModification, 0, 0);
    EXPECT_FALSE(window->RecordShown());
    Reply(5446, 4711);
    EXPECT_EQ(window->GetReplyText(), QStringLiteral("Trade Number  4711  requested."));
}

TEST_F(TradeWindowTest, FetchByUserTypeAndTheHostsDetails) {
    // A dealer never asks the host.
    Open(PresetOp::kTradeModification, 12);
    EXPECT_FALSE(window->RecordShown());
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Invalid trade number.");
    EXPECT_EQ(Focused(), kTradeNumber);
    EXPECT_TRUE(SentCodes().empty());
    // A branch manager with one own side: the host is asked for the details.
    Session().m_nUserType = kUserBrMgr;
    tradeDb->regular[8] = {Side(8, 1)};
    Open(PresetOp::kTradeModification, 8);
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Retrieving...");
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{1700});
    TradeModMessage m{};
    m.header.transCode = 1701;
    m.header.length = sizeof m;
    m.lTradeNumber = ToWire(int32_t(8));
    SetFieldText(m.cInstrument, "FUTCUR");
    SetFieldText(m.cSymbol, "USDINR");
    m.lQuantity = ToWire(int32_t(100));
    m.cMarketType = '1';
    m.cSide = '1';
    gHandler.PostDataMessage(window, Msg::HostMessage, 0, &m, sizeof m);
    Deliver();
    ASSERT_TRUE(window->RecordShown());
    EXPECT_EQ(window->GetRecord()->ownSides, 1);
    // Only the buy side is own: the sell row is empty.
    EXPECT_EQ(Text(kSellAccount), "");
    EXPECT_EQ(Text(kSellMember), "");
    EXPECT_TRUE(F(kBuyParticipant)->isEnabled());
    EXPECT_FALSE(F(kSellParticipant)->isEnabled());
}

TEST_F(TradeWindowTest, KeysForwardedByTheTradeLists) {
    Open(PresetOp::kTradeModification, 0, 0);
    const struct {
        uint32_t message;
        int key;
        int32_t number;
        const char* text;
    } cases[] = {
        {Msg::PrevTradesKey, 0x28, 42, "42"}, {Msg::PrevTradesKey, '5', 0, "5"},
        {Msg::PrevTradesKey, 'A', 0, "5"},    {Msg::TradeLogKey, 0x21, 77, "77"},
        {Msg::TradeLogKey, '9', 0, "77"},
    };
    for (const auto& c : cases) {
        win::PostMessage(window->GetSafeHwnd(), c.message, win::WPARAM(c.key),
                         win::LPARAM(c.number));
        Deliver();
        EXPECT_EQ(Text(kTradeNumber), c.text) << c.message << " " << c.key;
    }
    win::PostMessage(window->GetSafeHwnd(), Msg::TradeLogKey, 13, 0);
    Deliver();
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Invalid trade number.");
    win::PostMessage(window->GetSafeHwnd(), Msg::PrevTradesKey, 27, 0);
    Deliver();
    EXPECT_TRUE(frame->isHidden());
}

// Against the exchange simulator, through the program's interactive link and routing: a branch
// manager modifies a trade the host gives the details of and reads the confirmation in the
// prompt; a dealer cancels an own trade found locally.
TEST_F(TradeWindowTest, TradesChangedAgainstTheExchange) {
    Scenario scenario;
    QString error;
    ASSERT_TRUE(scenario.LoadFile(SourcePath("tools/hostsim/scenarios/trade-change.txt"), &error))
        << error.toStdString();
    CHostSimulator sim;
    sim.Load(scenario);
    ASSERT_TRUE(sim.Listen());
    gApp.BuildRoutingTables();
    gApp.InstallNetworkSite();
    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    std::unique_ptr<CInteractiveNetworkWnd> link;
    const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                         QString::number(sim.InteractivePort()),
                                         QStringLiteral("0.0.0.0")};
    worker.Run([&] { link = CreateInteractiveNetworkWnd(1, gApp.m_TxRouting.Tables(), profile); });
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        SetFieldText(s.brokerId, "M1234");
        s.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
        return s;
    };
    inputs.interactiveWindow = [&link]() -> const win::CMsgTarget* { return link.get(); };
    GetHostTransaction()->SetInputs(std::move(inputs));

    Session().m_bDownloadComplete = 1; // replies are no longer held back
    Session().m_nUserType = kUserBrMgr;
    Open(PresetOp::kTradeModification, 8);
    EXPECT_TRUE(wintest::PumpUntil([&] { return window->RecordShown(); }, 10000))
        << LabelText(CTradeWindow::kMessageLine);
    EXPECT_EQ(Text(kBuyAccount), "C001");
    EXPECT_EQ(Text(kSellAccount), ""); // only the buy side is the member's
    F(kQuantity)->setText(QStringLiteral("75"));
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    RightCtrl(window);
    ASSERT_TRUE(wintest::PumpUntil([&] { return !window->GetReplyText().isEmpty(); }, 10000));
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Trade Number  8  requested.");
    SaveGrab(window->grab().toImage(), "trade-mod-confirmed.png");

    Session().m_nUserType = kUserDealer;
    Open(PresetOp::kTradeCancellation, 7);
    ASSERT_TRUE(window->RecordShown());
    KeypadEnter(window);
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.Requests().size() == 3; }, 10000));
    wintest::PumpUntil([&] { return false; }, 200);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(sim.CheckedRequests(), 3);

    worker.Run([&] { link.reset(); });
    worker.Stop();
    SetNetworkSite(nullptr);
}

TEST_F(TradeWindowTest, GrabsOfBothPhasesAndModes) {
    window->resize(1000, 67);
    const struct {
        int16_t mode;
        int32_t fetch;
        const char* name;
    } cases[] = {{1, 0, "trade-mod-entry.png"},
                 {1, 1, "trade-mod-record.png"},
                 {2, 0, "trade-cxl-entry.png"},
                 {2, 1, "trade-cxl-record.png"}};
    for (const auto& c : cases) {
        Open(c.mode, 7, c.fetch);
        EXPECT_EQ(window->RecordShown(), c.fetch != 0);
        SaveGrab(window->grab().toImage(), c.name);
    }
}

} // namespace
