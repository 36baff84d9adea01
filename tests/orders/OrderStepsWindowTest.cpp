// The order window's steps through its keys: Enter validates and, as the warning setting and
// the order ask, sends at once or waits for the right-hand Ctrl key; Tab and the main Enter
// leave the confirm step; the fetch of an order to change; the host's answers (message 1225);
// a request that cannot leave; quick cancellation outside the derivatives market.

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/ClientRecords.h"
#include "localdb/StoreFailures.h"
#include "orders/OrderRequest.h"
#include "orders/OrderWindow.h"
#include "responses/OrderMessages.h"
#include "services/BondDataMap.h"
#include "services/Messages.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"
#include "tests/responses/WireMessage.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using OrderStepsWindowW = COrderWindow;
// Order numbers travel as doubles. This one is below 2 to the power 53 (about 9.007e15), so it is
// held exactly, and the tests may compare it with == and expect all sixteen digits in the field.
constexpr double kOrderNumber = 1100000012345678.0;

// Makes the step state and the text setter public, so that a test can put the window into a step
// or fill a field without typing.
class StepWindow : public COrderWindow {
public:
    using COrderWindow::m_nStepState;
    using COrderWindow::SetText;
};

// A test opens the window with a posted preset, sends it keys, and then looks at three things: the
// step state, the labels, and the raw requests collected in sent. Answers of the host go back in
// through Reply.
class OrderStepsWindowTest : public OrderStepsFixture {
protected:
    // The base SetUp has to run first, because the main window and the database used below come
    // from it.
    void SetUp() override {
        OrderStepsFixture::SetUp();

        // The interactive network window of the market, as far as requests go.
        KeepSentRequests(network, sent);
        // The inputs are lambdas that read the fixture's fields when they are called, so a test
        // can cut the link or reset the counter after the window has been opened.
        HostTransactionInputs inputs;
        // The broker id M1234 is the member's own id. It comes back as the account of a PRO order
        // and is refused as a client's account.
        inputs.session = [] {
            HostSession s;
            SetFieldString(s.brokerId, "M1234");
            s.userType = 4;
            return s;
        };
        // A null window stands for a link that is down; this is what linkUp = false produces.
        inputs.interactiveWindow = [this]() -> const win::CMsgTarget* {
            return linkUp ? &network : nullptr;
        };
        // The counter holds the last number given out. It starts at 41, so the first request
        // carries 42.
        inputs.requestCounter = [this] { return counter; };
        inputs.setRequestCounter = [this](int32_t n) { counter = n; };
        GetHostTransaction()->SetInputs(std::move(inputs));

        // The class description is a member, not a local, because its address is handed to
        // FrameInfo and the frame is used throughout the test.
        viewClass = {"StepWindow",
                     [] { return static_cast<CMDIChildView*>(new win::Final<StepWindow>); }};
        // Qt counts a widget as visible only while its ancestors are shown too, and some tests
        // below assert isVisible on the window.
        main->area.show();
        CMDIChild* frame = CMDIChild::Create(FrameInfo(&viewClass, kWndOrder, {0, 0, 1024, 67}));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null window.
        ASSERT_TRUE(frame);
        frame->Placement().displayMode = kDisplayNormal; // Escape hides it
        window = static_cast<StepWindow*>(frame->GetView());
    }
    // A buy of the future for the member's own account.
    void OpenEntry(const char* quantity = "100") {
        // The price 80.0025 is on the contract's tick and the default quantity passes validation.
        // Tests that want the freeze question pass "600" instead.
        OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
        p.market = kMarketCD;
        SetFieldText(p.bookType, "RL");
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, "USDINR");
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, quantity);
        SetFieldText(p.price, "80.0025");
        // 1 makes it the member's own order, so no client account has to be filled in; the client
        // test further down uses 2.
        p.proClient = 1;
        Post(&p, sizeof p, 0);
    }
    // fetchAtOnce is not set here, so the window stops at "Press Enter to Get Order Details." and
    // the test triggers the inquiry itself with a key.
    void OpenChange(int16_t operation) {
        OrderPreset p = Preset(operation, PresetSide::kBuy);
        p.market = kMarketCD;
        p.orderNumber = kOrderNumber;
        Post(&p, sizeof p, 0);
    }
    // The message is posted, not sent, so the window handles it only in Deliver. Running that here
    // means the caller's local block is still alive and the window is filled on return.
    void Post(const void* block, int length, int subCode) {
        gHandler.PostDataMessage(window, Msg::OpenOrPreset, std::uint16_t(subCode), block, length);
        Deliver();
    }
    // A host message for the window, as the network window posts it: market 1 in the low byte.
    void Reply(const QByteArray& message) {
        gHandler.PostDataMessage(window, Msg::HostMessage, 1, message.constData(),
                                 int(message.size()));
        Deliver();
    }

    // A key pressed and let go: in the window itself, or in a field.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, quint32 scan = 0,
             QWidget* to = nullptr) {
        // Without a target the key goes to the window itself, which is how the tests press keys in
        // the confirm step. With a target it passes through that field's own key handling first.
        OrderStepsFixture::Key(to ? to : static_cast<QWidget*>(window), key, mods, scan);
    }
    void RightControl() {
        // Qt reports either Ctrl key as Key_Control, so the native key code is what marks this one
        // as the right-hand key.
        Key(Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    }
    // The same key and modifier as RightControl; only the native code 37, the left Ctrl on X11,
    // differs.
    void LeftControl() { Key(Qt::Key_Control, Qt::ControlModifier, 37); }
    // Qt names the keypad key Key_Enter and the main one Key_Return. The difference matters in
    // this window: the keypad key submits, while the main key acts like Tab.
    void KeypadEnter(QWidget* to = nullptr) { Key(Qt::Key_Enter, Qt::KeypadModifier, 0, to); }
    void MainEnter() { Key(Qt::Key_Return); }
    // A price field loses the focus.
    static void LeavePrice(QWidget* field) {
        // The event is sent to the field directly, so the price is evaluated as on leaving while
        // the focus itself stays where it was.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &out);
        Deliver();
    }
    // Shift+Tab, the Shift key held until the field's notice is in.
    void ShiftTab(QWidget* to) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(to, &down);
        // Qt delivers Shift+Tab as Key_Backtab, not as Key_Tab with a modifier, so the test has to
        // send that key.
        Key(Qt::Key_Backtab, Qt::ShiftModifier, 0, to);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &up);
    }

    // The picture of the window, for a person to look at.
    void Grab(const char* name) const { SaveGrab(window->grab().toImage(), name); }
    // A hidden label gives "<hidden>", not its text. Otherwise stale text in a hidden line would
    // pass for a message on show, and a hidden line could not be told from an empty one.
    std::string Label(int label) const {
        const CGLabel* l = window->GetLabel(label);
        return l->isHidden() ? "<hidden>" : l->text().toStdString();
    }
    // Index of the field that has the focus within the window, or -1 if it is none of them.
    // QWidget::focusWidget remembers the child even when the window is not the active one, so this
    // does not depend on the desktop.
    int Focused() const {
        const auto* e = qobject_cast<const CGEdit*>(window->focusWidget());
        for (int i = 0; i < OrderStepsWindowW::kFieldCount; ++i)
            if (window->Field(i) == e) return i;
        return -1;
    }
    // The message code is the 16-bit number at offset 10, read in the machine's own byte order,
    // unlike the price and the request number, which the tests read as big-endian. memcpy avoids
    // an unaligned read.
    static int16_t Code(const QByteArray& request) {
        int16_t code;
        std::memcpy(&code, request.constData() + 10, 2);
        return code;
    }

    ViewClass viewClass;
    StepWindow* window = nullptr;
    // Takes the place of the network window: KeepSentRequests collects in sent what is posted to
    // it.
    wintest::Target network;
    bool linkUp = true;
    // Read and written by the request counter inputs; tests that send in several rounds set it
    // back to 41.
    int32_t counter = 41;
    std::vector<QByteArray> sent;
};

} // namespace

// The shortest way through the steps: one keypad Enter validates, sends and completes, with no
// stop at the confirm step.
TEST_F(OrderStepsWindowTest, WithoutWarningsAValidOrderGoesAtOnce) {
    OpenEntry();
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "ORDER ENTRY");
    EXPECT_EQ(Label(OrderStepsWindowW::kPromptLine), "Press Enter to Validate the Order.");
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 2000);
    // Prices go out as integers in units of 0.0000001: 80.0025 times 10,000,000 is 800025000.
    EXPECT_EQ(qFromBigEndian<int32_t>(sent[0].constData() + 140), 800025000);
    // The request number sits at offset 220: the counter's 41 plus one.
    EXPECT_EQ(qFromBigEndian<int32_t>(sent[0].constData() + 220), 42);
    EXPECT_EQ(window->GetStepState(), Complete);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Order Complete...");
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "<hidden>");
    // The request object is released once the order has gone, so nothing is left that a further
    // key could send again.
    EXPECT_FALSE(window->GetRequest());
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kQuantity)->isEnabled());
    // Complete: the fields take no key but Escape.
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OrderStepsWindowTest, WithWarningsAFreezeQuantityWaitsForTheRightHandCtrl) {
    // The setting alone does not stop an order; it takes a quantity that needs confirming as well,
    // which is why this test opens with 600.
    gApp.m_bOrderConfirmation = 1;
    OpenEntry("600");
    // A copy, not a reference: the confirmed send overwrites this record, and the test compares
    // the value before with the one after.
    const PreviousOrderDetails before = GetOrderLauncher()->m_PreviousOrderDetails[kMarketCD];
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(window->GetStepState(), AwaitingConfirm);
    EXPECT_EQ(Label(OrderStepsWindowW::kPromptLine), "Order Qty will cause Freeze. Press Confirm.");
    Grab("order-confirm.png");
    EXPECT_TRUE(sent.empty());
    // The left Ctrl is tried first, while the order is still waiting. Had it confirmed, the send
    // would show here and not be hidden by the right Ctrl below.
    LeftControl();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(window->GetStepState(), AwaitingConfirm);
    RightControl();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(window->GetStepState(), Complete);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Order Complete...");
    // A send by the confirm key keeps the order's pro/client as the last order's.
    EXPECT_EQ(before.proClient, 0);
    // The preset's proClient of 1 has replaced the 0 from before the send.
    EXPECT_EQ(GetOrderLauncher()->m_PreviousOrderDetails[kMarketCD].proClient, 1);
}

TEST_F(OrderStepsWindowTest, WithWarningsAnOrderThatNeedsNoConfirmationGoesAtOnce) {
    gApp.m_bOrderConfirmation = 1;
    // The last contract in the stage database is the one the preset names. Clearing this value
    // removes the reason to ask, so the order passes straight through although the setting is on.
    db->contracts.back().value104 = 0; // no freeze, no confirmation quantity
    OpenEntry();
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(window->GetStepState(), Complete);
    // Sent without the confirm key: the last order's details stay as they were.
    EXPECT_EQ(GetOrderLauncher()->m_PreviousOrderDetails[kMarketCD].proClient, 0);
}

TEST_F(OrderStepsWindowTest, TheMainEnterLeavesTheConfirmStepTheKeypadEnterDoesNot) {
    gApp.m_bOrderConfirmation = 1;
    OpenEntry("600");
    // The confirm step changes which fields are enabled. The state of each is noted beforehand,
    // because leaving the step has to restore that pattern and not simply enable everything.
    std::vector<bool> enabled;
    for (int i = 0; i < 32; ++i)
        enabled.push_back(window->Field(i)->isEnabled());
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    ASSERT_EQ(window->GetStepState(), AwaitingConfirm);
    // Sent to the window, not to a field. In the confirm step it must neither confirm nor leave.
    KeypadEnter();
    EXPECT_EQ(window->GetStepState(), AwaitingConfirm) << "the keypad Enter is no Tab";
    MainEnter();
    EXPECT_EQ(window->GetStepState(), Editing);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Editing...");
    EXPECT_EQ(Label(OrderStepsWindowW::kPromptLine), "Press Enter to Validate the Order.");
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(window->Field(i)->isEnabled(), enabled[std::size_t(i)]) << "field " << i;
    // Leaving puts the focus on the first field to edit, not back on the quantity where Enter was
    // pressed.
    EXPECT_EQ(Focused(), OrderStepsWindowW::kBookType);
    EXPECT_TRUE(sent.empty());
    // Tab does the same; then the order can be validated and confirmed again.
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    Key(Qt::Key_Tab);
    EXPECT_EQ(window->GetStepState(), Editing);
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    RightControl();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OrderStepsWindowTest, AValidationErrorNamesItsField) {
    OpenEntry();
    // A quantity of 0 fails validation, so the window stops in Rejected before any request is
    // built for the host.
    window->SetText(OrderStepsWindowW::kQuantity, QStringLiteral("0"));
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(window->GetStepState(), Rejected);
    EXPECT_NE(Label(OrderStepsWindowW::kErrorLine), "<hidden>");
    // The error line replaces the status line: while one shows, the other is hidden.
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "<hidden>");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kQuantity);
    Grab("order-error.png");
    EXPECT_TRUE(sent.empty());
    // The next key in a field goes on editing.
    Key(Qt::Key_5, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kQuantity));
    // The key does two things: it ends the rejection, bringing the status line back, and it is
    // then handled as ordinary typing. This is the EditThenHandle result of GateFieldKey.
    EXPECT_EQ(window->GetStepState(), Editing);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Editing...");
}

TEST_F(OrderStepsWindowTest, AnOrderThatCannotLeaveIsNotReportedCompleteAndSaysWhy) {
    // The folder and its drive letter both turn up in the first expected message, so this value
    // and that text must be changed together.
    StoreFailures::SetDatabaseFolder(QStringLiteral("D:\\ZOVACDDB-PLW\\"));
    const struct {
        // The two ways a valid order can fail to leave. Each row breaks one of them and leaves the
        // other intact, so the message shows which was detected.
        bool link, stored;
        const char* told;
    } cases[] = {
        // The link is up, but the request's number cannot be kept in the local database.
        {true, false,
         "Order not sent: the local database could not store it; the folder D:\\ZOVACDDB-PLW\\ "
         "cannot be written: check drive D."},
        {false, true, "Communications has failed - Call Support"},
    };
    for (const auto& c : cases) {
        linkUp = c.link;
        // Set before Enter is pressed, since the request's number is stored as part of sending.
        db->storeFails = !c.stored;
        OpenEntry();
        KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(window->GetStepState(), Rejected);
        EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), c.told);
        // The fields stay open after the failure, so the dealer can press Enter again without
        // retyping the order.
        EXPECT_TRUE(window->Field(OrderStepsWindowW::kQuantity)->isEnabled());
        // A failed send uses up no number: the counter is still 41, and the retry below gets 42.
        EXPECT_EQ(counter, 41);
        // With the link back and the drive writable the same order goes.
        linkUp = true;
        db->storeFails = false;
        KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(window->GetStepState(), Complete);
        // The successful retry left a request behind and moved the counter on; both are reset so
        // that the next row starts from the same point.
        sent.clear();
        counter = 41;
    }
}

// The exchange refuses what the window sent: "Order Complete..." gives way to the refusal, and
// the fields are the dealer's again. A refusal of another request, or one that comes once the
// window was opened for another order, changes nothing.
TEST_F(OrderStepsWindowTest, TheRefusalOfTheSentRequestTakesBackComplete) {
    OpenEntry();
    // Builds the host's refusal: an error message that carries the request number at offset 220,
    // the same place where the sent request has it. That number is what ties an answer to its
    // order.
    const auto refusal = [](int code, int32_t request) {
        WireMessage m(code, 240);
        m.Error(16419).I32(220, request);
        return m.Bytes();
    };
    // Sends the order and returns the number it went out with, so the refusal can be made to match
    // it or to miss it by one.
    const auto sendOne = [&] {
        KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
        EXPECT_EQ(window->GetStepState(), Complete);
        return qFromBigEndian<int32_t>(sent.back().constData() + 220);
    };
    // Both refusal codes must act alike. Each round ends in Editing, from where the next round can
    // send again.
    for (const int code : {2042, 2072}) {
        const int32_t number = sendOne();
        // One number too high, so it belongs to another request: the state and the status line
        // must stay as they are.
        Reply(refusal(code, number + 1));
        EXPECT_EQ(window->GetStepState(), Complete) << code;
        EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Order Complete...");
        Reply(refusal(code, number));
        EXPECT_EQ(window->GetStepState(), Rejected) << code;
        EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "<hidden>");
        EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine),
                  "Refused by the exchange: the message area says why.");
        // The next key in a field goes on editing.
        Key(Qt::Key_5, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kQuantity));
        EXPECT_EQ(window->GetStepState(), Editing);
    }
    // The window opened afresh for the next order: the last one's refusal is no concern of it.
    const int32_t number = sendOne();
    OpenEntry();
    // Noted, not spelled out, because the point is that the late refusal changes nothing, whatever
    // step the fresh window is in.
    const int state = window->GetStepState();
    ASSERT_NE(state, Complete);
    const std::string status = Label(OrderStepsWindowW::kStatusLine);
    Reply(refusal(2042, number));
    EXPECT_EQ(window->GetStepState(), state);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), status);
}

TEST_F(OrderStepsWindowTest, AModificationIsFetchedFromTheHostAndFillsTheWindow) {
    // A change takes two Enters: the first sends inquiry 1710 and waits for the answer 1711, the
    // second sends the modification 2040 built on that answer.
    OpenChange(PresetOp::kOrderModification);
    EXPECT_EQ(Label(OrderStepsWindowW::kPromptLine), "Press Enter to Get Order Details.");
    window->SetText(OrderStepsWindowW::kOrderNumber, QStringLiteral("1100000012345678"));
    KeypadEnter(window->Field(OrderStepsWindowW::kOrderNumber));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 1710);
    // The inquiry is out: the window waits for the host, its fields taking no key.
    EXPECT_EQ(window->GetStepState(), Validating);
    EXPECT_EQ(Label(OrderStepsWindowW::kStatusLine), "Retrieving...");
    // A second Enter during the wait is dropped; otherwise two inquiries would be out for one
    // order.
    KeypadEnter(window->Field(OrderStepsWindowW::kOrderNumber));
    EXPECT_EQ(sent.size(), 1u);

    // The host's answer, laid out by byte offset. The quantity 100 at 128 and the price 800025000
    // at 140 (80.0025) are what should appear in the fields, and the order number at 98 is kept
    // for the modification.
    WireMessage details(1711, 240);
    details.I32(54, 1500)
        .Text(58, 6, "FUTCUR")
        .Text(64, 10, "USDINR")
        .I32(74, 1454077800)
        .I32(78, -1)
        .Text(82, 2, "XX")
        .Double(98, kOrderNumber)
        .Text(106, 10, "M1234")
        .I16(116, 1)
        .I16(118, 1)
        .I32(128, 100)
        .I32(140, 800025000)
        .Byte(164, 0x08)
        .Text(172, 5, "M1234")
        .Byte(201, 'O')
        .I16(214, 2);
    Reply(details.Bytes());
    EXPECT_EQ(window->GetDetailsShown(), 1);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kQuantity), "100");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kSymbol), "USDINR");
    // After a fetch the request object stays alive and holds the order as the host sent it, in
    // contrast to a completed send, which releases it.
    EXPECT_EQ(window->GetRequest()->SavedEntry().orderNumber, kOrderNumber);

    // The second Enter sends the modification against the order as fetched.
    window->SetText(OrderStepsWindowW::kQuantity, QStringLiteral("60"));
    KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    // Fatal, because the checks below index sent[1]. The error line and the step are printed, as
    // they tell why nothing went out.
    ASSERT_EQ(sent.size(), 2u) << Label(OrderStepsWindowW::kErrorLine) << " / "
                               << window->GetStepState();
    EXPECT_EQ(Code(sent[1]), 2040);
    // Compared as raw bytes: the eight bytes of the number must come back exactly as the host gave
    // them, without being converted on the way.
    EXPECT_EQ(sent[1].mid(98, 8), details.Bytes().mid(98, 8)) << "the order number";
    // The edited quantity goes at offset 132 of the request, while the answer carried its 100 at
    // 128.
    EXPECT_EQ(qFromBigEndian<int32_t>(sent[1].constData() + 132), 60);
}

TEST_F(OrderStepsWindowTest, FetchAnswersThatStopTheWindow) {
    // No link: the inquiry is not posted and the window says so.
    linkUp = false;
    // The tests in this body build on one window, and each part starts from the step in which the
    // previous part left it.
    OpenChange(PresetOp::kOrderCancellation);
    window->SetText(OrderStepsWindowW::kOrderNumber, QStringLiteral("1100000012345678"));
    KeypadEnter(window->Field(OrderStepsWindowW::kOrderNumber));
    EXPECT_EQ(window->GetStepState(), Rejected);
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "Communications has failed - Call Support");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kOrderNumber);

    // The host refuses the inquiry: its text, and the window is ready for another number.
    linkUp = true;
    // The number is still in its field, so once the link is back the same key posts the inquiry.
    KeypadEnter(window->Field(OrderStepsWindowW::kOrderNumber));
    WireMessage refused(1721, 240);
    refused.Error(16615).Text(54, 128, "Order does not exist.");
    Reply(refused.Bytes());
    // Ready, not Rejected: the inquiry did reach the host, and the window can take another number
    // at once, with the host's text still on show.
    EXPECT_EQ(window->GetStepState(), Ready);
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "Order does not exist.");
    EXPECT_EQ(window->GetDetailsShown(), 0);

    // A preset that fetches at once without a link: the fill leaves the fetch's error on show.
    linkUp = false;
    OrderPreset atOnce = Preset(PresetOp::kOrderModification, PresetSide::kBuy);
    atOnce.market = kMarketCD;
    atOnce.orderNumber = kOrderNumber;
    // The fetch now starts inside the handling of the preset, before any key. The fill that
    // follows must not wipe the error which the fetch has just set.
    atOnce.fetchAtOnce = 1;
    Post(&atOnce, sizeof atOnce, 0);
    EXPECT_EQ(window->GetStepState(), Rejected);
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "Communications has failed - Call Support");
    Grab("order-fetch-at-once-error.png");
    linkUp = true;

    // A modification whose market field names no market goes no further than a message box.
    OpenChange(PresetOp::kOrderModification);
    window->SetText(OrderStepsWindowW::kMarketTag, QStringLiteral("XX"));
    // Called directly, not through a key, so that its result can be checked: 0 means nothing was
    // fetched.
    EXPECT_EQ(window->FetchOrderForModify(), 0);
    // Fatal, since back() on an empty list would be undefined.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Invalid mkt-type ! ");
}

TEST_F(OrderStepsWindowTest, ARepliedWindowThatWasClosedDropsTheReply) {
    OpenChange(PresetOp::kOrderModification);
    window->SetText(OrderStepsWindowW::kOrderNumber, QStringLiteral("1100000012345678"));
    KeypadEnter(window->Field(OrderStepsWindowW::kOrderNumber));
    // Closed while the inquiry is still out. The answer is then posted to a window that no longer
    // waits for it, and must not fill it.
    window->CloseView();
    WireMessage details(1711, 240);
    details.Double(98, kOrderNumber).I16(118, 1);
    Reply(details.Bytes());
    EXPECT_EQ(window->GetDetailsShown(), 0);
}

TEST_F(OrderStepsWindowTest, AQuickCancellationOutsideTheDerivativesMarketIsRefused) {
    OrderPreset p = Preset(PresetOp::kQuickCancellation, PresetSide::kBuy);
    p.market = kMarketCM;
    Post(&p, sizeof p, 0);
    // Submit returns 1 even though the order is refused, so the refusal has to be read from the
    // step and the error line, not from the result.
    EXPECT_EQ(window->Submit(), 1);
    EXPECT_EQ(window->GetStepState(), Rejected);
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "Invalid mkt-type ! ");
    // The market is checked before a request object is made.
    EXPECT_FALSE(window->GetRequest());
    EXPECT_TRUE(sent.empty());
}

// --- the field keys ---

TEST_F(OrderStepsWindowTest, TheMainEnterMovesOnTheKeypadEnterAndADoubleClickSend) {
    OpenEntry();
    CGEdit* quantity = window->Field(OrderStepsWindowW::kQuantity);
    quantity->setFocus();
    // In a field the main Enter only moves the focus on, as Tab does, and nothing is sent.
    Key(Qt::Key_Return, Qt::NoModifier, 0, quantity);
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Focused(), OrderStepsWindowW::kQuantity);
    // A double-click on a field counts as the keypad Enter: with warnings off it validates and
    // sends in one go.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(quantity, &click);
    Deliver();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OrderStepsWindowTest, TabFollowsTheWindowsOrder) {
    struct Case {
        // The setting for where a price is entered: with 0 Tab stops at the whole part first, with
        // 1 it skips to the decimals. It works backwards as well, as the rows with back set show.
        int priceFocus;
        int from;
        bool back;
        int to;
    };
    const Case cases[] = {
        {0, OrderStepsWindowW::kQuantity, false, OrderStepsWindowW::kPriceWhole},
        {1, OrderStepsWindowW::kQuantity, false, OrderStepsWindowW::kPriceDecimals},
        {0, OrderStepsWindowW::kPriceWhole, false, OrderStepsWindowW::kPriceDecimals},
        {0, OrderStepsWindowW::kPriceDecimals, false, OrderStepsWindowW::kDuration},
        {0, OrderStepsWindowW::kPriceDecimals, true, OrderStepsWindowW::kPriceWhole},
        {0, OrderStepsWindowW::kPriceWhole, true, OrderStepsWindowW::kQuantity},
        {1, OrderStepsWindowW::kDuration, true, OrderStepsWindowW::kPriceDecimals},
        {0, OrderStepsWindowW::kSide, true, OrderStepsWindowW::kProClient},
    };
    OpenEntry();
    for (const Case& c : cases) {
        // Set anew for each row, because the window looks at the setting when the key is pressed.
        gApp.m_bOrderPriceFocus = c.priceFocus;
        CGEdit* from = window->Field(c.from);
        from->setFocus();
        if (c.back)
            ShiftTab(from);
        else
            Key(Qt::Key_Tab, Qt::NoModifier, 0, from);
        EXPECT_EQ(Focused(), c.to)
            << "from " << c.from << (c.back ? " back" : "") << " focus " << c.priceFocus;
    }
    // gApp is shared by all tests in the program, so the setting is put back to its default.
    gApp.m_bOrderPriceFocus = 0;
}

TEST_F(OrderStepsWindowTest, UpAndDownStepThePriceByTheTickAndTheQuantityByTheLot) {
    // The price moves as one number across its two fields. With a tick of 0.0025, 80.9975 goes up
    // to 81.0000 with a carry, and 80.0000 goes down to 79.9975 with a borrow. It stops at 0, and
    // a price that is no multiple of the tick, such as 80.0010, is left alone.
    struct Case {
        const char* whole;
        const char* decimals;
        Qt::Key key;
        const char* wantWhole;
        const char* wantDecimals;
    };
    const Case cases[] = {
        {"80", "9975", Qt::Key_Up, "81", "0000"}, {"80", "0000", Qt::Key_Down, "79", "9975"},
        {"0", "0000", Qt::Key_Down, "0", "0000"}, {"80", "0025", Qt::Key_Up, "80", "0050"},
        {"80", "0010", Qt::Key_Up, "80", "0010"}, // off the tick
    };
    OpenEntry();
    CGEdit* decimals = window->Field(OrderStepsWindowW::kPriceDecimals);
    for (const Case& c : cases) {
        window->SetText(OrderStepsWindowW::kPriceWhole, QString::fromLatin1(c.whole));
        window->SetText(OrderStepsWindowW::kPriceDecimals, QString::fromLatin1(c.decimals));
        // The key is always pressed in the decimals, so a change in the whole part can come only
        // from the carry or borrow.
        decimals->setFocus();
        Key(c.key, Qt::NoModifier, 0, decimals);
        EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), c.wantWhole)
            << c.whole << "." << c.decimals;
        EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), c.wantDecimals)
            << c.whole << "." << c.decimals;
    }
    // The whole part steps by one, never below 0; the quantity by the lot.
    Key(Qt::Key_Down, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kPriceWhole));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "79");
    // Changed after the window was opened: the step uses the lot of the contract at the time of
    // the key, taking 100 to 105.
    db->contracts.back().regularLot = 5;
    Key(Qt::Key_Up, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kQuantity), "105");
}

TEST_F(OrderStepsWindowTest, PageUpPutsAProtectedPriceGoodForAnImmediateFill) {
    // The protection is a percentage added to the reference price of a buy: 80.0000 plus 5 percent
    // is 84.0000, the price expected below.
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 5;
    db->contracts.back().faceValue = 800000000; // the reference price 80.0000
    OpenEntry();
    // Pressed in the quantity first, where the key must do nothing: the decimals keep the 0025 of
    // the preset.
    Key(Qt::Key_PageUp, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kQuantity));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "0025")
        << "only from a price field";
    Key(Qt::Key_PageUp, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kPriceWhole));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "84");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "0000");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kDuration), "IOC");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kPriceDecimals);
    Grab("order-page-up.png");
    // A price of 0 changes nothing.
    db->contracts.back().faceValue = 0;
    // The earlier Page Up left 84 here. Setting another value makes it visible if the key wrote to
    // the field again.
    window->SetText(OrderStepsWindowW::kPriceWhole, QStringLiteral("80"));
    Key(Qt::Key_PageUp, Qt::NoModifier, 0, window->Field(OrderStepsWindowW::kPriceDecimals));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "80");
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 0;
}

TEST_F(OrderStepsWindowTest, TheKeypadSlashSwitchesToAMarketOrderAndBack) {
    OpenEntry();
    CGEdit* decimals = window->Field(OrderStepsWindowW::kPriceDecimals);
    window->Field(OrderStepsWindowW::kQuantity)->setFocus();
    // The command counts as handled even where it changes nothing, so it reports true from the
    // quantity field too.
    EXPECT_TRUE(window->OnCmdMsg(32810));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "0025")
        << "not from the quantity";
    decimals->setFocus();
    window->OnCmdMsg(32810);
    // The word MARKET takes the place of the decimals, while the whole part and the point between
    // them are hidden.
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "MARKET");
    EXPECT_TRUE(window->Field(OrderStepsWindowW::kPriceWhole)->isHidden());
    EXPECT_TRUE(window->GetLabel(OrderStepsWindowW::kPricePoint)->isHidden());
    Grab("order-market.png");
    // A digit typed into the market price leaves it a market price.
    Key(Qt::Key_5, Qt::NoModifier, 0, decimals);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "MARKET");
    // Switching back does not restore the 80.0025 typed before: the price starts again from zero.
    window->OnCmdMsg(32810);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "000");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "0000");
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kPriceWhole)->isHidden());
}

TEST_F(OrderStepsWindowTest, TheKeypadStarClearsTheVisibleFields) {
    OpenEntry();
    // Clearing puts each field back to its caption, such as SYMBOL or ORD QTY, and not to an empty
    // text. The book type is kept, and the order becomes the member's own again, so the account
    // shows the member id and is locked.
    window->OnCmdMsg(32811);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kBookType), "RL");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kSymbol), "SYMBOL");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kQuantity), "ORD QTY");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "000");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "0000000");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kProClient), "PRO");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kAccount), "M1234");
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kAccount)->isEnabled());
}

// --- keys forwarded by other windows, the client picker ---

TEST_F(OrderStepsWindowTest, ForwardedKeysFillTheOrderNumberAndEscapeCloses) {
    OpenChange(PresetOp::kOrderModification);
    const win::HWND hwnd = window->GetSafeHwnd();
    double number = kOrderNumber;
    // The number is passed by address. That works for a local because SendMessage returns only
    // after the window has handled the message.
    win::SendMessage(hwnd, Msg::OrderLogKey, 0x22 /* Page Down */,
                     reinterpret_cast<win::LPARAM>(&number));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kOrderNumber), "1100000012345678");
    // A digit typed in the list starts a new number.
    win::SendMessage(hwnd, Msg::OrderListKey, '7', 0);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kOrderNumber), "7");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kOrderNumber);
    // A key other than Escape from the depth window leaves the order window open.
    win::SendMessage(hwnd, Msg::DepthKey, 'A', 0);
    EXPECT_TRUE(window->isVisible());
    for (const std::uint32_t message : {Msg::DepthKey, Msg::AggregateKey}) {
        // The Escape of the previous round hid the window, so each round opens it again and checks
        // that it is visible before sending the key.
        OpenChange(PresetOp::kOrderModification);
        window->GetFrame()->show();
        ASSERT_TRUE(window->isVisible());
        win::SendMessage(hwnd, message, 0x1B, 0);
        EXPECT_FALSE(window->isVisible()) << message;
    }
}

TEST_F(OrderStepsWindowTest, TheClientPickersChoiceFillsTheAccount) {
    OpenEntry();
    // The chosen client's record below is zeroed apart from its account, so its participant is
    // empty. This text shows whether an empty value overwrites the field.
    window->SetText(OrderStepsWindowW::kParticipant, QStringLiteral("P1"));
    window->Field(OrderStepsWindowW::kAccount)->setEnabled(true); // a client order
    ClientRecord client{};
    SetFieldText(client.accountNumber, "C100");
    gHandler.PostDataMessage(window, Msg::ClientChosen, 0, &client, int(sizeof client));
    Deliver();
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kAccount), "C100");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kParticipant), "P1")
        << "an empty participant keeps the field";
    EXPECT_EQ(window->GetSavedAccount(), "C100");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kAccount);
    // The picker's message with 1 and no record behind it carries no choice, and must leave the
    // account as it was.
    win::PostMessage(window->GetSafeHwnd(), Msg::ClientChosen, 1, 0);
    Deliver();
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kAccount), "C100");
}

TEST_F(OrderStepsWindowTest, TabOutOfTheAccountChecksItAgainstTheClientMaster) {
    OpenEntry();
    window->SetText(OrderStepsWindowW::kProClient, QStringLiteral("CLI"));
    // Runs what follows a change of PRO to CLI, so that the account is treated as a client's.
    window->OnClientSelected();
    CGEdit* account = window->Field(OrderStepsWindowW::kAccount);
    // Puts a text into the account and leaves it with Tab, which starts the check. The text is set
    // anew each time, as the previous call moved the focus away.
    const auto tabOut = [&](const char* text) {
        window->SetText(OrderStepsWindowW::kAccount, QString::fromLatin1(text));
        account->setFocus();
        Key(Qt::Key_Tab, Qt::NoModifier, 0, account);
    };
    // ACCOUNT is the caption the empty field shows, so it counts as nothing entered. The focus
    // still moves on to the participant: the check reports but does not hold the dealer in the
    // field.
    tabOut("ACCOUNT");
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "Account no must be Entered.");
    EXPECT_EQ(Focused(), OrderStepsWindowW::kParticipant);
    tabOut("M1234");
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine),
              "Client Account Number cannot be trading member's own Trading Member Id.");
    tabOut("C100");
    // The message's two lines in the one line of the error line.
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine),
              "Account Number not present in the Client Master Add the "
              "Account Number in Client Master?");
    EXPECT_TRUE(boxes->Boxes().empty()) << "Tab checks without the question";
    Grab("order-unknown-account.png");
    // Added to the master meanwhile: the same account is looked up again.
    ClientRecord client{};
    SetFieldText(client.accountNumber, "C100");
    SetFieldText(client.participantId, "PART1");
    SetFieldText(client.memberId, "M1234");
    db->clients.push_back(client);
    tabOut("C100");
    EXPECT_EQ(Label(OrderStepsWindowW::kErrorLine), "<hidden>");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kParticipant), "PART1");
    EXPECT_EQ(window->GetSavedAccount(), "C100");
}

TEST_F(OrderStepsWindowTest, WithTheWarningOnEnterAsksToAddAnUnknownAccountToTheClientMaster) {
    // Notes each client master that the window opens, instead of letting a real dialog run.
    CClientDialogProbe probe;
    // Reduces the notes to market and account for comparison, and checks on the way that the order
    // window is the owner of each.
    const auto opened = [&] {
        std::vector<std::pair<int, std::string>> masters;
        for (const CClientDialogProbe::Opened& o : probe.masters) {
            EXPECT_EQ(o.owner, window);
            masters.emplace_back(o.market, o.account.toStdString());
        }
        return masters;
    };
    // Runs a complete client order for an unknown account. The answer is queued before Enter,
    // because the question is asked and answered while that key is being handled.
    const auto enterForClient = [&](int answer) {
        sent.clear();
        OpenEntry();
        window->SetText(OrderStepsWindowW::kProClient, QStringLiteral("CLI"));
        window->OnClientSelected();
        window->SetText(OrderStepsWindowW::kAccount, QStringLiteral("C100"));
        boxes->QueueAnswer(answer);
        KeypadEnter(window->Field(OrderStepsWindowW::kQuantity));
    };
    const std::string message = "Account Number not present in the Client Master \n Add the "
                                "Account Number in Client Master?";
    gApp.m_OrderEntryModes[kMarketCD].b = 1;
    enterForClient(win::IDYES);
    // The recorded boxes pile up over the whole test: one here, two after the second order, and
    // still two when the warning is off.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{message});
    EXPECT_EQ(boxes->Boxes()[0].type, win::MB_YESNO | win::MB_ICONQUESTION);
    EXPECT_EQ(opened(), (std::vector<std::pair<int, std::string>>{{kMarketCD, "C100"}}));
    EXPECT_EQ(sent.size(), 1u) << "the order goes on whatever the answer";
    // No leaves the client master closed, so the number of opened masters stays at one while the
    // number of boxes rises.
    enterForClient(win::IDNO);
    EXPECT_EQ(BoxTexts().size(), 2u) << "asked again for the same account";
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(window->GetSavedAccount().toStdString(), message);
    // Without the warning only the error line says so.
    gApp.m_OrderEntryModes[kMarketCD].b = 0;
    enterForClient(win::IDYES);
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(opened().size(), 1u);
}

TEST_F(OrderStepsWindowTest, AChangeOfBookKeepsThePresetsClientForItsOwnBook) {
    ClientRecord client{};
    SetFieldText(client.accountNumber, "C100");
    SetFieldText(client.participantId, "PART1");
    db->clients.push_back(client);
    // The preset names the client but no participant; PART1 can come only from the client's record
    // in the database.
    OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
    p.market = kMarketCD;
    SetFieldText(p.bookType, "RL");
    SetFieldText(p.instrument, "FUTCUR");
    SetFieldText(p.symbol, "USDINR");
    p.proClient = 2;
    SetFieldText(p.account, "C100");
    Post(&p, sizeof p, 0);
    struct Case {
        const char* book;
        const char* proClient;
        const char* account;
    };
    // The stop-loss book SL keeps the preset's client, while OL turns the order into the member's
    // own.
    for (const Case& c : {Case{"SL", "CLI", "C100"}, Case{"OL", "PRO", "M1234"}}) {
        window->SetText(OrderStepsWindowW::kBookType, QString::fromLatin1(c.book));
        // Called by hand after SetText, to run what a change of the book by the dealer would run.
        window->OnFieldChanged(OrderStepsWindowW::kBookType);
        EXPECT_EQ(window->FieldText(OrderStepsWindowW::kProClient), c.proClient) << c.book;
        EXPECT_EQ(window->FieldText(OrderStepsWindowW::kAccount), c.account) << c.book;
    }
    // Back from OL: the client has to return although the fields have held the member's own
    // account in between.
    window->SetText(OrderStepsWindowW::kBookType, QStringLiteral("SL"));
    window->OnFieldChanged(OrderStepsWindowW::kBookType);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kParticipant), "PART1");
}

TEST_F(OrderStepsWindowTest, APostedQuickCancellationIsBeingSent) {
    OrderPreset p = Preset(PresetOp::kQuickCancellation, PresetSide::kBuy);
    p.market = kMarketCD;
    Post(&p, sizeof p, 0);
    // Its criteria select no single order, open and close orders alike.
    const OrderEntryRecord c = window->BuildQuickCancelCriteria();
    EXPECT_EQ(std::string({c.selection, c.openClose, c.carriedFlag, c.criteriaFlag}), "0000");
    // Set directly, because the window would leave this step by itself if it were reached through
    // a key.
    window->m_nStepState = Validating; // its criteria are being checked
    // The message moves the window from Validating to Sending and locks its fields.
    win::SendMessage(window->GetSafeHwnd(), Msg::QuickCancelSent, 0, 0);
    EXPECT_EQ(window->GetStepState(), Sending);
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kSide)->isEnabled());
    // Only once, and only in validation.
    win::SendMessage(window->GetSafeHwnd(), Msg::QuickCancelSent, 0, 0);
    EXPECT_EQ(window->GetStepState(), Sending);
}

TEST_F(OrderStepsWindowTest, QuickCancellationOfTheAuctionBookAndBack) {
    // The auction book needs this instrument in the database, since the window switches to it
    // below.
    db->AddInstrument("UNDIRD", 60);
    OrderPreset p = Preset(PresetOp::kQuickCancellation, PresetSide::kBuy);
    p.market = kMarketCD;
    Post(&p, sizeof p, 0);
    window->SetText(OrderStepsWindowW::kSymbol, QStringLiteral("USDINR"));
    // An option is chosen so that the way back can be checked: the auction replaces the instrument
    // with UNDIRD, and leaving it must bring back OPTCUR together with the strike field.
    window->SetText(OrderStepsWindowW::kInstrument, QStringLiteral("OPTCUR"));
    window->SetText(OrderStepsWindowW::kBookType, QStringLiteral("AU"));
    window->OnFieldChanged(OrderStepsWindowW::kBookType);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kInstrument), "UNDIRD");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kSeries), "GS");
    // The series is filled in for the auction and locked, and it takes the place of the expiry,
    // which is hidden.
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kSeries)->isEnabled());
    EXPECT_TRUE(window->Field(OrderStepsWindowW::kExpiry)->isHidden());
    Grab("order-quick-cancel-auction.png");
    window->SetText(OrderStepsWindowW::kBookType, QStringLiteral("RL"));
    window->OnFieldChanged(OrderStepsWindowW::kBookType);
    EXPECT_TRUE(window->Field(OrderStepsWindowW::kSeries)->isHidden());
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kExpiry)->isHidden());
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kSymbol), "USDINR");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kInstrument), "OPTCUR");
    EXPECT_TRUE(window->Field(OrderStepsWindowW::kStrike)->isEnabled())
        << "an option: the option fields";
}

TEST_F(OrderStepsWindowTest, AnOrderCommandInTheOrderWindowTakesTheWindowActiveBefore) {
    // Static, so that the description outlives the frame that was given its address.
    static const ViewClass watchClass{
        "Watch",
        [] { return static_cast<CMDIChildView*>(new win::Final<PresetTarget>(kWndMarketWatch)); }};
    CMDIChild* watchFrame =
        CMDIChild::Create(FrameInfo(&watchClass, kWndMarketWatch, {0, 0, 300, 100}));
    ASSERT_TRUE(watchFrame);
    auto* watch = static_cast<PresetTarget*>(watchFrame->GetView());
    // Stands for the market watch filling in the order from its selected row; 1 says that it had
    // something to give.
    watch->fill = [](OrderPreset& p) {
        SetFieldText(p.symbol, "USDINR");
        return 1;
    };
    const win::HWND own = window->GetFrame()->GetSafeHwnd();
    // The latest window comes last. The order window is itself the latest, so it has to look one
    // entry further back to find where the command really belongs.
    gApp.m_FocusHistory = {watchFrame->GetSafeHwnd(), own};
    OrderPreset p{};
    EXPECT_EQ(window->GetOrderDefaults(&p), 1);
    EXPECT_EQ(p.source, 8);
    EXPECT_STREQ(p.symbol, "USDINR");
    gApp.m_FocusHistory = {own};
    EXPECT_EQ(window->GetOrderDefaults(&p), 0) << "no other window to take it from";
    // The handles belong to windows of this test, and the history is shared by all tests.
    gApp.m_FocusHistory.clear();
}

TEST_F(OrderStepsWindowTest, TheRightButtonsMenuAndADoubleClickOnTheWindow) {
    // Fills a new menu on each call and joins the item texts, so that the order of the items is
    // checked as well. Separators are left out.
    const auto items = [this] {
        QMenu menu;
        window->FillContextMenu(menu);
        QStringList texts;
        for (const QAction* a : menu.actions())
            if (!a->isSeparator()) texts << a->text();
        return texts.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(items(), "System Config&uration|&Show Caption") << "a frame made without caption";
    // This command toggles the caption: the menu offers Show before it and Hide after it.
    window->OnContextCommand(52);
    EXPECT_EQ(items(), "System Config&uration|&Hide Caption");
    // In this display mode the menu has no caption item at all, whether or not a caption is on
    // show.
    window->GetFrame()->Placement().displayMode = kDisplayStays;
    EXPECT_EQ(items(), "System Config&uration");
    window->GetFrame()->Placement().displayMode = kDisplayNormal;

    const auto doubleClick = [this] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(700, 60), QPointF(700, 60),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &e);
        Deliver();
    };
    // Warnings and a freeze quantity make the first double-click stop at the confirm step. The
    // second then shows that a double-click cannot stand in for the confirm key.
    gApp.m_bOrderConfirmation = 1;
    OpenEntry("600");
    doubleClick();
    ASSERT_EQ(window->GetStepState(), AwaitingConfirm);
    doubleClick();
    EXPECT_EQ(window->GetStepState(), AwaitingConfirm);
    EXPECT_TRUE(sent.empty());
}

// --- the interest-rate futures ---

TEST_F(OrderStepsWindowTest, ATreasuryBillPriceIsShownInItsThreeForms) {
    // A copy of the stage's future under a new name and token, entered both in the database and
    // with the message handler.
    ContractRecord bill = OrderStage::Future();
    SetFieldText(bill.instrumentName, "FUTIRT");
    SetFieldText(bill.symbol, "TB91");
    bill.token = 1600;
    db->contracts.push_back(bill);
    handlerContracts.RegisterContract(bill);
    OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
    p.market = kMarketCD;
    SetFieldText(p.bookType, "RL");
    SetFieldText(p.instrument, "FUTIRT");
    SetFieldText(p.symbol, "TB91");
    SetFieldText(p.expiry, "28JAN2026");
    Post(&p, sizeof p, 0);
    // Quote and valuation price are linked by a quarter year: valuation = 100 - (100 - quote) / 4,
    // so 90 gives 97.5. The yield follows from the valuation over 91 days: 2.5 / 97.5 * 365 / 91
    // is 10.2846 percent. A valuation of 75 would need a quote of 0, so the quote label falls back
    // to its caption while the yield still shows.
    struct Case {
        const char* mode;
        const char* whole;
        const char* decimals;
        const char* quote;
        const char* yield;
        const char* valuation;
    };
    const Case cases[] = {
        {"QP", "90", "0000", "90.0000", "10.2846", "97.5000"},
        {"QP", "100", "0000", "QUOTE PRC", "  YIELD ", "VAL PRC"},
        {"QP", "90", "0010", "QUOTE PRC", "  YIELD ", "VAL PRC"}, // off the tick
        {"VP", "75", "0000", "QUOTE PRC", "133.6996", "75.0000"},
        {"VP", "97", "5000", "90.0000", "10.2846", "97.5000"},
    };
    CGEdit* decimals = window->Field(OrderStepsWindowW::kPriceDecimals);
    for (const Case& c : cases) {
        window->SetText(OrderStepsWindowW::kPriceMode, QString::fromLatin1(c.mode));
        // Changes the meaning of the price fields: in QP they hold the quote price, in VP the
        // valuation price.
        window->OnFieldChanged(OrderStepsWindowW::kPriceMode);
        window->SetText(OrderStepsWindowW::kPriceWhole, QString::fromLatin1(c.whole));
        window->SetText(OrderStepsWindowW::kPriceDecimals, QString::fromLatin1(c.decimals));
        // The three labels are worked out when the price field is left, not while the text is
        // being set.
        LeavePrice(decimals);
        const std::string at = std::string(c.mode) + " " + c.whole + "." + c.decimals;
        EXPECT_EQ(Label(OrderStepsWindowW::kQuotePriceLabel), c.quote) << at;
        EXPECT_EQ(Label(OrderStepsWindowW::kYieldLabel), c.yield) << at;
        EXPECT_EQ(Label(OrderStepsWindowW::kValuationLabel), c.valuation) << at;
    }
    Grab("order-tbill.png");
    // A yield or valuation price steps by 0.0001 whatever the tick.
    window->SetText(OrderStepsWindowW::kPriceDecimals, QStringLiteral("5000"));
    Key(Qt::Key_Up, Qt::NoModifier, 0, decimals);
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceDecimals), "5001");
}

// Enter straight after a price is typed, before the price field loses the focus: the order goes
// at the quote price of what the fields hold, not at the one the labels showed last.
TEST_F(OrderStepsWindowTest, ATreasuryBillOrderGoesAtThePriceItsFieldsHoldAtEnter) {
    ContractRecord bill = OrderStage::Future();
    SetFieldText(bill.instrumentName, "FUTIRT");
    SetFieldText(bill.symbol, "TB91");
    bill.token = 1600;
    db->contracts.push_back(bill);
    handlerContracts.RegisterContract(bill);
    // Each row first brings the labels to a quote of 90.0000 and then changes the price without
    // leaving the field. Valuation 98 means a quote of 100 - 4 * 2 = 92, sent as 920000000; the Up
    // key adds one tick of 0.0025 to 90 and gives 900025000.
    struct Case {
        const char* mode;
        const char* whole; // shown, the labels following, before the change
        const char* decimals;
        const char* newWhole; // then typed; nullptr: the Up key in the decimals instead
        const char* newDecimals;
        int32_t sentPrice;
    };
    const Case cases[] = {
        {"QP", "90", "0000", "91", "0000", 910000000},
        {"VP", "97", "5000", "98", "0000", 920000000}, // valuation 98 is quote 92
        {"QP", "90", "0000", nullptr, nullptr, 900025000},
    };
    for (const Case& c : cases) {
        // Keeps sent[0] the order of the current row.
        sent.clear();
        OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
        p.market = kMarketCD;
        p.proClient = 1;
        SetFieldText(p.bookType, "RL");
        SetFieldText(p.instrument, "FUTIRT");
        SetFieldText(p.symbol, "TB91");
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, "100");
        Post(&p, sizeof p, 0);
        window->SetText(OrderStepsWindowW::kPriceMode, QString::fromLatin1(c.mode));
        window->OnFieldChanged(OrderStepsWindowW::kPriceMode);
        CGEdit* decimals = window->Field(OrderStepsWindowW::kPriceDecimals);
        window->SetText(OrderStepsWindowW::kPriceWhole, QString::fromLatin1(c.whole));
        window->SetText(OrderStepsWindowW::kPriceDecimals, QString::fromLatin1(c.decimals));
        LeavePrice(decimals);
        // Makes sure the labels really show the old price. Without this the test could pass
        // without having tried the stale case.
        ASSERT_EQ(Label(OrderStepsWindowW::kQuotePriceLabel), "90.0000") << c.mode;
        decimals->setFocus();
        if (c.newWhole) {
            window->SetText(OrderStepsWindowW::kPriceWhole, QString::fromLatin1(c.newWhole));
            window->SetText(OrderStepsWindowW::kPriceDecimals, QString::fromLatin1(c.newDecimals));
        } else {
            Key(Qt::Key_Up, Qt::NoModifier, 0, decimals);
        }
        // No LeavePrice before this key: the price sent has to be worked out from the fields at
        // Enter.
        KeypadEnter(decimals);
        const std::string at = std::string(c.mode) + " " + (c.newWhole ? c.newWhole : "Up");
        ASSERT_EQ(sent.size(), 1u) << at << ": " << Label(OrderStepsWindowW::kErrorLine);
        EXPECT_EQ(Code(sent[0]), 2000) << at;
        EXPECT_EQ(qFromBigEndian<int32_t>(sent[0].constData() + 140), c.sentPrice) << at;
    }
}

TEST_F(OrderStepsWindowTest, ARateFuturesYieldComesFromThePriceYieldTable) {
    ContractRecord rate = OrderStage::Future();
    SetFieldText(rate.instrumentName, "FUTIRD");
    SetFieldText(rate.symbol, "GS10");
    db->contracts.push_back(rate);
    db->AddInstrument("FUTIRD", 203);
    // The table is keyed by the price as text with four decimals.
    gApp.m_PriceYieldMap.insert(QStringLiteral("99.5000"), QStringLiteral("7.1234"));
    OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
    p.market = kMarketCD;
    SetFieldText(p.bookType, "RL");
    SetFieldText(p.instrument, "FUTIRD");
    SetFieldText(p.symbol, "GS10");
    SetFieldText(p.expiry, "28JAN2026");
    Post(&p, sizeof p, 0);
    // Typed with leading and trailing zeros, "099" and "5000000" must be brought to the form
    // 99.5000 before the look-up can match.
    window->SetText(OrderStepsWindowW::kPriceWhole, QStringLiteral("099"));
    window->SetText(OrderStepsWindowW::kPriceDecimals, QStringLiteral("5000000"));
    LeavePrice(window->Field(OrderStepsWindowW::kPriceDecimals));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kYield), "7.1234");
    // The table is shared through gApp, so the entry is removed before the bond case, which has to
    // compute its yield.
    gApp.m_PriceYieldMap.clear();

    // A bond future at par, settling on a coupon date, yields its coupon: 8.5 %.
    ContractRecord bond = rate;
    SetFieldText(bond.instrumentName, "FUTIRC");
    bond.token = 1700;
    bond.lastTradingDate = 1452954600; // 15JAN2026: the bond settles on the 16th
    db->contracts.push_back(bond);
    db->AddInstrument("FUTIRC", 204);
    // Filed under the token of the contract. The coupon of 850 is in hundredths of a percent, and
    // a maturity on 16 July puts a coupon date on 16 January, the settlement day. At a price of
    // 100 no discount or accrued interest is left, so the yield equals the 8.5 percent coupon.
    gApp.m_BondDataMap.Insert(1700, BondData{"16JUL2030", 850});
    SetFieldText(p.instrument, "FUTIRC");
    Post(&p, sizeof p, 0);
    window->SetText(OrderStepsWindowW::kPriceWhole, QStringLiteral("100"));
    window->SetText(OrderStepsWindowW::kPriceDecimals, QStringLiteral("0000"));
    LeavePrice(window->Field(OrderStepsWindowW::kPriceDecimals));
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kYield), "8.5000");
}

TEST_F(OrderStepsWindowTest, LeavingTheAuctionBookBringsBackTheTreasuryBillLayout) {
    ContractRecord bill = OrderStage::Future();
    SetFieldText(bill.instrumentName, "FUTIRT");
    SetFieldText(bill.symbol, "TB91");
    db->contracts.push_back(bill);
    OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kBuy);
    p.market = kMarketCD;
    SetFieldText(p.bookType, "RL");
    SetFieldText(p.instrument, "FUTIRT");
    SetFieldText(p.symbol, "TB91");
    SetFieldText(p.expiry, "28JAN2026");
    Post(&p, sizeof p, 0);
    // Changes the book type as the dealer would: the text first, then the handling of the change.
    const auto book = [this](const char* text) {
        window->SetText(OrderStepsWindowW::kBookType, QString::fromLatin1(text));
        window->OnFieldChanged(OrderStepsWindowW::kBookType);
    };
    // The auction replaces the instrument and its layout, so the return to RL has to bring back
    // both the treasury bill's names and its price mode and labels.
    book("AU");
    book("RL");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kInstrument), "FUTIRT");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kSymbol), "TB91");
    EXPECT_FALSE(window->Field(OrderStepsWindowW::kPriceMode)->isHidden());
    // The labels show their captions, not prices, because no price has been entered yet.
    EXPECT_EQ(Label(OrderStepsWindowW::kQuotePriceLabel), "QUOTE PRC");
    EXPECT_EQ(Label(OrderStepsWindowW::kValuationLabel), "VAL PRC");
    // A price other than zero, so that the reset by the next change of book can be seen.
    window->SetText(OrderStepsWindowW::kPriceWhole, QStringLiteral("90"));
    // Unlike the return from the auction, this book has no treasury bill layout: the price mode
    // and the quote label go away.
    book("ST");
    EXPECT_EQ(window->FieldText(OrderStepsWindowW::kPriceWhole), "000");
    EXPECT_TRUE(window->Field(OrderStepsWindowW::kPriceMode)->isHidden());
    EXPECT_EQ(Label(OrderStepsWindowW::kQuotePriceLabel), "<hidden>");
}
