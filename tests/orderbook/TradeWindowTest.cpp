// The trade window: its status lines, error fields and Tab chain as tables; then the window
// itself on a fixture database: fetching, showing, validating and confirming a modification and
// a cancellation, the host's replies, forwarded keys and grabs of both phases.

#include "orderbook/TradeWindow.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/ClientRecords.h"
#include "orderbook/ActivityLogInq.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/SentRequest.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/orderbook/TradeFixture.h"
#include "tests/orders/OrderStage.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

using namespace TradeSteps;

// Mode 1 is a modification, 2 a cancellation. Without a record the prompt asks for the trade
// number whatever the state, as the row with kEditing shows. The reply text appears only for a
// completed modification.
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
    // With an error shown the function asks for no writing, so the caller must leave the status
    // and prompt lines alone.
    EXPECT_FALSE(StatusLines(1, kErrorShown, true, {}).write);
}

TEST(TradeSteps, ErrorCodesNameTheirFieldsAndTabFollowsTheRows) {
    // Several codes share a field: 86, 96 and 99 (unchanged, no lot multiple, raised) all lead to
    // the quantity. Code 8, given for a quantity that is not digits, names no field, and neither
    // does 0.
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
    // When no candidate is usable, the last one in the row is returned all the same, here the
    // quantity.
    EXPECT_EQ(TabTarget(kSellParticipant, false, only({})), kQuantity);
    EXPECT_EQ(TabTarget(kBuyParticipant, false, only({kSellAccount})), kSellAccount);
    EXPECT_EQ(TabTarget(kQuantity, true, only({kBuyOpenClose})), kBuyOpenClose);
    EXPECT_EQ(TabTarget(kBuyParticipant, true, only({})), kQuantity);
    // The price is not part of the Tab chain, in which case there is no target.
    EXPECT_EQ(TabTarget(kPrice, false, only({})), -1);
}

// Puts a real trade window, made by the window creator inside a main frame, on the trade fixture.
// Tests drive it as the program does, with posted messages and keys, and read its fields and
// labels back as text.
class TradeWindowTest : public TradeFixture {
protected:
    void SetUp() override {
        TradeFixture::SetUp();
        main = std::make_unique<win::Final<OrdersMain>>();
        main->CreateHandle();
        // The main frame must be known to gApp before the creator runs, since the new window is
        // placed in it.
        gApp.m_pMainFrame = main.get();
        main->MdiArea()->show(); // a closed window hides a shown frame
        gApp.CreateFonts();
        win::InstallKeyStateTracker();
        app = std::make_unique<CTraderApp>();
        // Registers the view class the creator needs for kWndTrade; TearDown takes it out again.
        InstallTradeWindow();
        frame = CWindowCreator().CreateTradeWindow(1);
        ASSERT_NE(frame, nullptr);
        window = dynamic_cast<CTradeWindow*>(frame->GetView());
        ASSERT_NE(window, nullptr);
        // Trade 7, own on both sides and found locally, is the trade that most of the tests below
        // open.
        tradeDb->regular[7] = {Side(7, 1), Side(7, 2)};
    }
    void TearDown() override {
        CWindowCreator::SetViewClass(kWndTrade, nullptr);
        // The global pointer is cleared before the frame it points to is destroyed. From
        // main.reset on, frame and window dangle and must not be used.
        gApp.m_pMainFrame = nullptr;
        main.reset(); // with the frame the creator made
        app.reset();
        TradeFixture::TearDown();
    }
    // A handler may post further messages while it runs, so one round would leave those waiting;
    // later rounds deliver them too.
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    // Opens the window as another window would, with a posted preset. fetchAtOnce 1 looks the
    // trade up at once; 0 stays in the entry phase without a record. The preset is a local that
    // lives until Deliver has returned.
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
    // A reply with error code 0, which counts as a confirmation. The header stays in local order
    // and the trade number is in wire order, as the window gets them from the link.
    void Reply(int16_t transCode, int32_t tradeNumber) {
        TradeModMessage m{};
        m.header.transCode = transCode;
        m.header.length = sizeof m;
        m.lTradeNumber = ToWire(tradeNumber);
        gHandler.PostDataMessage(window, Msg::HostMessage, 0, &m, sizeof m);
        Deliver();
    }
    // The scan code matters only for keys that Qt reports alike, such as the left and right
    // Control.
    void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             quint32 scan = 0) {
        wintest::PressAndRelease(to, key, mods, scan);
        Deliver();
    }
    // The keypad's Enter differs from the main one by its key and modifier; it is the one that
    // validates.
    void KeypadEnter(QWidget* to) { Key(to, Qt::Key_Enter, Qt::KeypadModifier); }
    // The confirm key. Qt gives both Control keys the same key value, so the X11 key code tells
    // that it is the right one.
    void RightCtrl(QWidget* to) {
        Key(to, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    }
    CGEdit* F(int f) const { return window->FieldAt(f); }
    std::string Text(int f) const { return window->FieldText(f).toStdString(); }
    // A hidden label gives a text of its own, so that a test can tell it from a label shown empty.
    std::string LabelText(int l) const {
        const CGLabel* label = window->GetLabel(l);
        return label->isHidden() ? std::string("(hidden)") : label->text().toStdString();
    }
    void FocusField(int f) {
        F(f)->setFocus(Qt::OtherFocusReason);
        Deliver();
    }
    // Asks the window for its focus child, which Qt keeps even while the window is not active; -1
    // means that none of the fields has it.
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
    // The window id carries the window kind in its thousands.
    EXPECT_EQ(window->GetWindowId() / 1000, kWndTrade);
    const FramePlacement& p = frame->Placement();
    // The top edge follows the screen factor and is cut to a whole number, while the height of 67
    // is the same on any screen.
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
    // From kBuyMark on nothing may be edited in a cancellation, which is why the keys below go to
    // the window and not to a field.
    for (int f = kBuyMark; f < kFieldCount; ++f)
        EXPECT_FALSE(F(f)->isEnabled()) << f;
    EXPECT_EQ(Text(kBuyAccount), "C001");
    EXPECT_EQ(Text(kSellAccount), "C002");
    // The stored market type 1 is shown as a letter.
    EXPECT_EQ(Text(kMarketType), "N");
    // isVisibleTo asks whether the field itself is hidden, whether or not the frames around it are
    // on screen.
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
    // SentCodes in the check above has pumped the message into sent; without it sent[0] might not
    // be there yet.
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
    // Opening a modification puts the cursor where an edit is most likely needed, in the quantity.
    EXPECT_EQ(Focused(), kQuantity);
    // An instrument id of 201 and more leaves both accounts open.
    EXPECT_TRUE(F(kBuyAccount)->isEnabled());
    EXPECT_TRUE(F(kSellAccount)->isEnabled());

    // The rows run one after another in the same window, each starting from the error of the one
    // before. 100 with P0001 equals the stored trade; 10 is below the lot of 25; 75 is a valid
    // quantity, so those rows get as far as the participant.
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
        // Both fields are set for each row, so that no text of the previous row remains.
        F(kQuantity)->setText(QString::fromLatin1(c.quantity));
        F(kBuyParticipant)->setText(QString::fromLatin1(c.participant));
        KeypadEnter(F(kQuantity));
        EXPECT_EQ(window->GetState(), kErrorShown) << c.quantity;
        EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), c.text);
        // The focus comes from the field code of the error: 84, for an inactive buy participant,
        // leads to kBuyParticipant.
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
    // A single 5445 proves that neither of the two validations sent anything; only the confirm key
    // did.
    ASSERT_EQ(SentCodes(), std::vector<int16_t>{5445});
    const auto* mod = reinterpret_cast<const TradeModMessage*>(sent[0].constData());
    EXPECT_EQ(FromWire(mod->lNewQuantity), 75);
    Reply(5446, 7);
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Trade Number  7  requested.");
}

// The exchange refuses the change the window sent, a cancellation or a modification: the window
// no longer says it is complete but that it was refused. A refusal about another trade changes
// nothing.
TEST_F(TradeWindowTest, TheRefusalOfTheSentChangeTakesBackComplete) {
    // The same message as Reply builds, but with an error code in the header. That code alone
    // turns a confirmation into a refusal.
    const auto refuse = [this](int16_t code, int32_t trade) {
        TradeModMessage m{};
        m.header.transCode = code; // the link turned the header to local order
        m.header.length = sizeof m;
        m.header.errorCode = 16104;
        m.lTradeNumber = ToWire(trade);
        gHandler.PostDataMessage(window, Msg::HostMessage, 0, &m, sizeof m);
        Deliver();
    };
    const struct {
        int operation;
        int16_t refusal;
    } cases[] = {{PresetOp::kTradeCancellation, 5441}, {PresetOp::kTradeModification, 5446}};
    // Both operations use the same window, so the second Open also has to clear the error and the
    // refusal left by the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        Open(c.operation, 7);
        if (c.operation == PresetOp::kTradeModification) {
            F(kQuantity)->setText(QStringLiteral("75"));
            KeypadEnter(F(kQuantity));
        } else {
            // A cancellation has no enabled field to take the key.
            KeypadEnter(window);
        }
        ASSERT_EQ(window->GetState(), kAwaitingConfirm);
        RightCtrl(window);
        ASSERT_EQ(window->GetState(), kComplete);
        // Trade 8 is not the one sent, so the refusal must leave the completed state alone.
        refuse(c.refusal, 8);
        EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "Trade Complete...");
        refuse(c.refusal, 7);
        EXPECT_EQ(window->GetState(), kErrorShown);
        // The message line takes the place of the status line, which is hidden and not just
        // emptied.
        EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "(hidden)");
        EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), CSentRequest::kRefusedText);
        // After a refused modification the quantity can be corrected and sent again; a
        // cancellation has nothing to edit and stays locked.
        EXPECT_EQ(F(kQuantity)->isEnabled(), c.operation == PresetOp::kTradeModification);
    }
}

TEST_F(TradeWindowTest, AFailedPostLetsTheConfirmKeySendAgain) {
    Open(PresetOp::kTradeModification, 7);
    F(kQuantity)->setText(QStringLiteral("75"));
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    linkUp = false;
    RightCtrl(window);
    // The state does not move on when the post fails, which is what lets the same key try again
    // without a new validation.
    EXPECT_EQ(window->GetState(), kAwaitingConfirm);
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Communications has failed - Call Support");
    EXPECT_EQ(LabelText(CTradeWindow::kStatusLine), "(hidden)");
    linkUp = true;
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    // One code for two presses: the failed attempt put nothing in sent.
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{5445});
}

TEST_F(TradeWindowTest, AConfirmationBeforeAnyFetchBecomesTheReplyText) {
    // Trade number 0 and no fetch leave the window in its entry phase, without a record to match
    // the reply against.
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
    // The error of the fetch carries code 91, which stands for the trade number field.
    EXPECT_EQ(Focused(), kTradeNumber);
    EXPECT_TRUE(SentCodes().empty());
    // A branch manager with one own side: the host is asked for the details.
    Session().m_nUserType = kUserBrMgr;
    // The local book holds this trade, yet with one own side a branch manager's fetch goes on to
    // the host.
    tradeDb->regular[8] = {Side(8, 1)};
    Open(PresetOp::kTradeModification, 8);
    // The wait is told on the message line; no record is shown until the host's details arrive.
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Retrieving...");
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{1700});
    // The details as the host would send them. Fields not set here stay zero, and cSide '1' makes
    // the buy side the only one that may be edited.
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
    // Just the own side's row is opened for editing.
    EXPECT_TRUE(F(kBuyParticipant)->isEnabled());
    EXPECT_FALSE(F(kSellParticipant)->isEnabled());
}

TEST_F(TradeWindowTest, KeysForwardedByTheTradeLists) {
    Open(PresetOp::kTradeModification, 0, 0);
    // The rows build on each other. A movement key (0x28 down, 0x21 page up) brings the number of
    // the list's row. From the previous trades a digit replaces the text, so 42 becomes 5, and the
    // letter leaves the 5; from the trade log the digit 9 changes nothing and 77 stays.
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
    // Enter (13) fetches the number in the field. It still holds 77, which is in no book, and a
    // dealer's fetch ends there.
    win::PostMessage(window->GetSafeHwnd(), Msg::TradeLogKey, 13, 0);
    Deliver();
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Invalid trade number.");
    // Escape (27) hides the frame; the window still exists and can be opened again.
    win::PostMessage(window->GetSafeHwnd(), Msg::PrevTradesKey, 27, 0);
    Deliver();
    EXPECT_TRUE(frame->isHidden());
}

TEST_F(TradeWindowTest, AnInstrumentBelowTheFuturesLocksTheBuyAccountOnly) {
    // An id of 50 is below the 201 of the futures used elsewhere, and this decides whether the buy
    // account is locked.
    AddInstrument("UNDIRD", 50);
    tradeDb->regular[9] = {Side(9, 1), Side(9, 2)};
    for (OrderTradeRecord& side : tradeDb->regular[9])
        SetFieldText(side.cInstrumentName, "UNDIRD");
    Open(PresetOp::kTradeModification, 9);
    ASSERT_TRUE(window->RecordShown());
    EXPECT_FALSE(F(kBuyAccount)->isEnabled());
    EXPECT_TRUE(F(kSellAccount)->isEnabled());
    EXPECT_TRUE(F(kBuyParticipant)->isEnabled());
    // The stored series is "XX", so the text shown does not come from the trade's own series
    // field.
    EXPECT_EQ(Text(kSeries), "GS");
}

// An emptied field shows its default text again on Tab and when it loses the focus; the keypad's
// "/" brings it back over any text, selected.
TEST_F(TradeWindowTest, EmptiedFieldsShowTheirDefaultTexts) {
    constexpr int kKeypadSlash = 32810;
    Open(PresetOp::kTradeModification, 0, 0);
    // First the entry phase, where the trade number is the field to empty; the other fields need
    // the record opened below.
    F(kTradeNumber)->setText(QString());
    Key(F(kTradeNumber), Qt::Key_Tab);
    EXPECT_EQ(Text(kTradeNumber), "TRADE NUMBER");

    Open(PresetOp::kTradeModification, 7);
    ASSERT_TRUE(window->RecordShown());
    enum How { kTab, kKillFocus, kSlash };
    const struct {
        int field;
        How how;
        const char* text;
    } cases[] = {
        {kQuantity, kTab, "ORD QTY"},
        {kBuyParticipant, kKillFocus, "PARTICIPANT"},
        {kQuantity, kSlash, "ORD QTY"},
        {kSellAccount, kSlash, "ACCOUNT"},
        {kBuyParticipant, kSlash, "PARTICIPANT"},
    };
    for (const auto& c : cases) {
        FocusField(c.field);
        // The slash has to replace a typed text, so its rows start with 75; the other two ways act
        // on an emptied field.
        F(c.field)->setText(c.how == kSlash ? QStringLiteral("75") : QString());
        if (c.how == kTab) Key(F(c.field), Qt::Key_Tab);
        if (c.how == kKillFocus) {
            // The event is sent by hand because Qt delivers focus changes only in an active
            // window, which a test cannot count on.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(F(c.field), &out);
            Deliver();
        }
        if (c.how == kSlash) {
            EXPECT_TRUE(window->OnCmdMsg(kKeypadSlash));
            // Selected, so that the next character typed replaces the default text instead of
            // being added to it.
            EXPECT_EQ(F(c.field)->selectedText().toStdString(), c.text) << c.field;
        }
        EXPECT_EQ(Text(c.field), c.text) << c.field << " " << c.how;
    }
    // A command the window does not know is reported as not handled.
    EXPECT_FALSE(window->OnCmdMsg(kKeypadSlash + 1));
}

// Down in an account opens the client picker for the currency-derivatives market; its choice
// fills that side's account and participant; a cancel or a block too short for a choice leaves
// the fields as they were.
TEST_F(TradeWindowTest, TheClientPickerFillsTheSideItWasOpenedFor) {
    // Records the dialogs opened from here on, in place of the fixture's own probe, so that the
    // test can look at them.
    CClientDialogProbe probe;
    Open(PresetOp::kTradeModification, 7);
    ASSERT_TRUE(window->RecordShown());
    // As a dealer types: in the active window, the picker's modal window taking the focus.
    QApplication::setActiveWindow(window->window());
    FocusField(kSellAccount);
    // Opens the picker from the sell account; the window has to remember that side, since the
    // choice posted later does not name it.
    Key(F(kSellAccount), Qt::Key_Down);
    ASSERT_EQ(probe.pickers.size(), 1u);
    const CClientDialogProbe::Opened& opened = probe.pickers[0];
    // The reply kind tells the picker which kind of window gets the choice.
    EXPECT_EQ(std::make_tuple(opened.owner, opened.market, opened.replyKind),
              std::make_tuple(static_cast<QWidget*>(window), int(kMarketCD), int(kWndTrade)));
    // The window is active again once the picker's window has gone.
    Deliver();
    EXPECT_EQ(Focused(), kSellAccount);

    ClientRecord client{};
    std::strcpy(client.accountNumber, "C777");
    std::strcpy(client.participantId, "P0002");
    // Cancelled, then a short block: nothing changes.
    win::PostMessage(window->GetSafeHwnd(), Msg::ClientChosen, 1, 0);
    // One byte short of a full record: the size must be checked before the block is read as a
    // client.
    gHandler.PostDataMessage(window, Msg::ClientChosen, 0, &client, int(sizeof client) - 1);
    Deliver();
    EXPECT_EQ(Text(kSellAccount), "C002");
    EXPECT_EQ(Text(kSellParticipant), "P0001");
    gHandler.PostDataMessage(window, Msg::ClientChosen, 0, &client, int(sizeof client));
    Deliver();
    // The chosen participant is taken over with the account, although P0002 is inactive; that
    // check belongs to validation.
    EXPECT_EQ(Text(kSellAccount), "C777");
    EXPECT_EQ(Text(kSellParticipant), "P0002");
    // The buy side keeps its account, so the choice went to the side the picker was opened from
    // and no other.
    EXPECT_EQ(Text(kBuyAccount), "C001");
    EXPECT_EQ(Focused(), kSellAccount);
    EXPECT_EQ(F(kSellAccount)->selectedText(), QStringLiteral("C777"));
}

// An account missing from the client master: on validation a Yes/No box offers to add it (Yes
// opens the client master for it); Tab only names the fault. Tab from "ACCOUNT" asks for one.
TEST_F(TradeWindowTest, AnUnknownAccountIsOfferedToTheClientMaster) {
    CClientDialogProbe probe;
    // Gives the accounts for which the client master was opened and checks owner and market on the
    // way, so a Yes and a No can be compared with one expected list.
    const auto added = [&] {
        std::vector<QString> accounts;
        for (const CClientDialogProbe::Opened& o : probe.masters) {
            EXPECT_EQ(o.owner, window);
            EXPECT_EQ(o.market, int(kMarketCD));
            accounts.push_back(o.account);
        }
        return accounts;
    };
    const QString unknown = QStringLiteral(
        "Account Number not present in the Client Master \n Add the Account Number in Client "
        "Master?");
    ClientRecord known{};
    std::strcpy(known.accountNumber, "C002");
    std::strcpy(known.participantId, "P0001");
    // The sell account is known, which leaves the buy account as the only one to ask about;
    // otherwise a second box would come up.
    tradeDb->clients.push_back(known);
    // Either answer goes on to the confirm step.
    const std::pair<int, size_t> cases[] = {{win::IDYES, 1}, {win::IDNO, 0}};
    for (const auto& [answer, count] : cases) {
        win::CMessageBoxResponder boxes;
        // The answer must be waiting before the key is pressed, as the box opens and is answered
        // during validation.
        boxes.QueueAnswer(answer);
        // The probe lives through both cases, so the list is emptied before each one and again
        // stands empty for the Tab checks at the end.
        probe.masters.clear();
        Open(PresetOp::kTradeModification, 7);
        ASSERT_TRUE(window->RecordShown());
        F(kQuantity)->setText(QStringLiteral("75"));
        // The blanks around the account must be gone when it is offered: the client master gets
        // "C999".
        F(kBuyAccount)->setText(QStringLiteral(" C999 "));
        KeypadEnter(F(kQuantity));
        EXPECT_EQ(window->GetState(), kAwaitingConfirm);
        EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Press Confirm to Confirm.");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, unknown);
        EXPECT_EQ(boxes.Boxes()[0].type, unsigned(win::MB_YESNO | win::MB_ICONQUESTION));
        EXPECT_EQ(added(), std::vector<QString>(count, QStringLiteral("C999")));
    }

    win::CMessageBoxResponder boxes;
    Open(PresetOp::kTradeModification, 7);
    FocusField(kBuyAccount);
    // The field's default text counts as no account at all and gets a message of its own.
    F(kBuyAccount)->setText(QStringLiteral("ACCOUNT"));
    Key(F(kBuyAccount), Qt::Key_Tab);
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine), "Account no must be Entered.");
    EXPECT_EQ(Focused(), kBuyAccount);
    F(kBuyAccount)->setText(QStringLiteral("C999"));
    // The same unknown account as above, but Tab must neither ask nor open the client master; both
    // lists are checked to be empty below.
    Key(F(kBuyAccount), Qt::Key_Tab);
    // The message line shows the text on one line.
    EXPECT_EQ(LabelText(CTradeWindow::kMessageLine),
              QString(unknown).replace('\n', ' ').toStdString());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(added().empty());
}

TEST_F(TradeWindowTest, MenuCommandsAndOrderDefaults) {
    Open(PresetOp::kTradeModification, 0, 0);
    QMenu menu;
    window->FillContextMenu(menu);
    std::vector<std::pair<QString, int>> items;
    // Separators carry no command, so they are left out of the comparison; the action's data is
    // the command number.
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) items.emplace_back(a->text(), a->data().toInt());
    // Read before the command toggles it, as the menu text depends on the present state.
    const bool caption = window->FrameHasCaption();
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("System Config&uration"), 51},
        {caption ? QStringLiteral("&Hide Caption") : QStringLiteral("&Show Caption"), 52}};
    EXPECT_EQ(items, expected);
    window->OnContextCommand(52);
    EXPECT_NE(window->FrameHasCaption(), caption);
    int page = -1, kind = -1;
    // Queued before the command because the sheet is modal and blocks the call. The timer fires
    // inside the sheet's own event loop, notes what is shown and presses Cancel so that the call
    // can return. If no sheet came up, both values would stay -1 and fail the checks.
    QTimer::singleShot(0, [&] {
        if (auto* sheet = qobject_cast<CSysConfiguration*>(QApplication::activeModalWidget())) {
            page = sheet->GetActiveIndex();
            kind = gApp.m_nLastColourKind;
            sheet->PressCancel();
        }
    });
    window->OnContextCommand(51);
    EXPECT_EQ(kind, kWndTrade);
    EXPECT_EQ(page, 2);

    // The default text "TRADE NUMBER" is not a number and gives 0.
    const std::pair<const char*, int32_t> numbers[] = {{"42", 42}, {"TRADE NUMBER", 0}};
    for (const auto& [text, number] : numbers) {
        F(kTradeNumber)->setText(QString::fromLatin1(text));
        OrderPreset p{};
        EXPECT_EQ(window->GetOrderDefaults(&p), 1);
        EXPECT_EQ(p.tradeNumber, number) << text;
        EXPECT_EQ(p.market, kMarketCD);
        EXPECT_EQ(p.source, 0); // no market watch is shown
    }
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
    // The link made below takes these tables, so they have to be built first.
    gApp.BuildRoutingTables();
    gApp.InstallNetworkSite();
    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    std::unique_ptr<CInteractiveNetworkWnd> link;
    // The simulator must be listening already, since the port is asked from it here.
    const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                         QString::number(sim.InteractivePort()),
                                         QStringLiteral("0.0.0.0")};
    // The link is created on the worker's thread and for that reason is also destroyed there at
    // the end.
    worker.Run([&] { link = CreateInteractiveNetworkWnd(1, gApp.m_TxRouting.Tables(), profile); });
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        SetFieldText(s.brokerId, "M1234");
        // Read anew for each request: the test changes from branch manager to dealer halfway and
        // the host must see the new type.
        s.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
        return s;
    };
    inputs.interactiveWindow = [&link]() -> const win::CMsgTarget* { return link.get(); };
    // Replaces the fixture's recording link, so from here on messages go to the simulator and sent
    // stays empty.
    GetHostTransaction()->SetInputs(std::move(inputs));

    Session().m_bDownloadComplete = 1; // replies are no longer held back
    Session().m_nUserType = kUserBrMgr;
    // Trade 8 is in neither local book, so the details have to come from the simulator.
    Open(PresetOp::kTradeModification, 8);
    EXPECT_TRUE(wintest::PumpUntil([&] { return window->RecordShown(); }, 10000))
        << LabelText(CTradeWindow::kMessageLine);
    EXPECT_EQ(Text(kBuyAccount), "C001");
    EXPECT_EQ(Text(kSellAccount), ""); // only the buy side is the member's
    F(kQuantity)->setText(QStringLiteral("75"));
    KeypadEnter(F(kQuantity));
    ASSERT_EQ(window->GetState(), kAwaitingConfirm);
    RightCtrl(window);
    // The reply comes in through another thread, so the test waits for its text and not for a
    // fixed time.
    ASSERT_TRUE(wintest::PumpUntil([&] { return !window->GetReplyText().isEmpty(); }, 10000));
    EXPECT_EQ(LabelText(CTradeWindow::kPromptLine), "Trade Number  8  requested.");
    SaveGrab(window->grab().toImage(), "trade-mod-confirmed.png");

    Session().m_nUserType = kUserDealer;
    Open(PresetOp::kTradeCancellation, 7);
    ASSERT_TRUE(window->RecordShown());
    KeypadEnter(window);
    RightCtrl(window);
    EXPECT_EQ(window->GetState(), kComplete);
    // The three are the request for trade 8's details, its modification and the cancellation of
    // trade 7, which needed no details from the host.
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.Requests().size() == 3; }, 10000));
    // Waits the full 200 ms so that a surplus request would still arrive before the counts are
    // checked.
    wintest::PumpUntil([&] { return false; }, 200);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(sim.CheckedRequests(), 3);

    // The link has to go while its thread still runs; after Stop it could no longer be destroyed
    // there.
    worker.Run([&] { link.reset(); });
    worker.Stop();
    SetNetworkSite(nullptr);
}

TEST_F(TradeWindowTest, GrabsOfBothPhasesAndModes) {
    // A fixed size keeps the pictures comparable from run to run.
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
        // Without a fetch the window shows its entry row even though trade 7 exists, so each mode
        // gives two different pictures.
        EXPECT_EQ(window->RecordShown(), c.fetch != 0);
        SaveGrab(window->grab().toImage(), c.name);
    }
}

} // namespace
