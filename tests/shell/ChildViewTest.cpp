// The child view base: routing of the controls' notifications, Tab order, Escape, control slots,
// colours, window ids and layout values; the control factory of a view's input strip.

#include "controls/ControlNotify.h"
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "shell/AppSettings.h"
#include "shell/GCtrlFactory.h"
#include "shell/LayoutValue.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/shell/FrameTestSupport.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using ctrl::NMGEDIT;
using ctrl::NMGPOINT;

// Tests report to the view through Notify, or send a real key event to a control, then compare the
// operations the view recorded, in order. SetUp makes a new frame and view for each test.
class ChildViewTest : public FrameTest {
protected:
    // A market-by-price view with four edits in a row (slot 2 disabled) and a label.
    void SetUp() override {
        FrameTest::SetUp();
        // The view has four input slots and two label slots, so input index 4 and label index 2
        // are the first ones out of range.
        frame = MakeFrame(ViewOf<kWndMBP, 4, 2>(), kWndMBP);
        ASSERT_NE(frame, nullptr);
        view = ViewIn(frame);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(view->CreateEdit(QString(), ctrl::WS_VISIBLE | ctrl::WS_TABSTOP,
                                       QRect(5 + 60 * i, 5, 55, 20), view, i, CGEdit::KindFree, 0,
                                       0, -1),
                      1);
        view->GetInput(2)->setEnabled(false);
        ASSERT_EQ(
            view->CreateLabel("Qty", 0, QRect(5, 30, 40, 16), view, -1, Qt::blue, Qt::yellow, 0),
            1);
        // FocusNextInput takes its direction from the tracked Shift key, so the tracker has to be
        // installed before a test calls Shift.
        win::InstallKeyStateTracker();
    }
    void TearDown() override {
        Shift(false);
        FrameTest::TearDown();
    }

    // Sends the report a field would send, but with 0 as the sender's handle, so the view has to
    // find the field by its id. The record lives on the stack and is gone once the synchronous
    // send returns.
    win::LRESULT Notify(int id, std::uint32_t code, std::int32_t user = 0,
                        std::uint32_t flags = 0x1C0001) {
        NMGEDIT nm{0, id, code, flags, user};
        return win::SendMessage(view->GetSafeHwnd(), win::WM_NOTIFY, static_cast<win::WPARAM>(id),
                                reinterpret_cast<win::LPARAM>(&nm));
    }
    // Delivers posted messages first, because an operation such as a label click is posted and not
    // yet recorded, then empties the list so that the next comparison starts from nothing.
    QStringList Take() {
        Deliver();
        return std::exchange(view->calls, {});
    }
    // The event goes to a bare object that does nothing with it; what counts is that the tracker
    // sees it pass through the application.
    static void Shift(bool down) {
        QObject receiver;
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Shift,
                    down ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &e);
    }
    QWidget* Focused() const { return main->window.focusWidget(); }

    CMDIChild* frame = nullptr;
    SlotRecordingView* view = nullptr;
};

TEST_F(ChildViewTest, NotificationsReachTheOperationsOfTheirCodes) {
    struct Case {
        int id;
        std::uint32_t code;
        std::int32_t user;
        QStringList calls;
    };
    // A non-zero user value adds a "notify" with the code in decimal: 'x' with 5 gives "key 1" and
    // then "notify 1 120". Delete is not reported as a key, so it gives the notify alone, or
    // nothing when the user value is 0.
    const Case cases[] = {
        {3, 13, 0, {"enter 3", "submit"}},
        {1, 'A', 0, {"key 1"}},
        {2, '7', 0, {"key 2"}},
        {0, 'z', 0, {"key 0"}},
        {2, 40, 0, {"key 2"}}, // Down is reported once, not as a letter too
        {0, 38, 0, {"key 0"}},
        {1, 'x', 5, {"key 1", "notify 1 120"}},
        {1, 0x70, 5, {"key 1", "notify 1 112"}}, // F1 has the code of 'p'
        {1, 0x2E, 5, {"notify 1 46"}},           // Delete with a user value
        {1, 0x2E, 0, {}},
    };
    for (const Case& c : cases) {
        Notify(c.id, c.code, c.user);
        EXPECT_EQ(Take(), c.calls) << c.code;
    }
    // The flags differ by one bit from Notify's default, so the value that the table's first row
    // left in enterValue can't pass this check.
    Notify(3, 13, 0, 0x11C0001);
    EXPECT_EQ(view->enterValue, 0x11C0001); // the key data goes to OnEnterKey
    Take();

    // A label posts its clicks with the point.
    NMGPOINT click{
        {view->GetLabel(0)->GetSafeHwnd(), 0, ctrl::kNotifyLabelClick, ctrl::MK_LBUTTON, 0}, 7, 3};
    win::SendMessage(view->GetSafeHwnd(), win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&click));
    EXPECT_EQ(Take(), QStringList{"click 7,3"});
}

TEST_F(ChildViewTest, EnterTypedInAFieldSubmits) {
    view->GetInput(3)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(view->GetInput(3), &enter);
    EXPECT_EQ(Take(), (QStringList{"enter 3", "submit"}));
}

TEST_F(ChildViewTest, TabMovesAmongEnabledShownInputsAndWraps) {
    // Tab typed in the last field: the report comes back to the view, which wraps to slot 0.
    view->GetInput(3)->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(view->GetInput(3), &tab);
    Deliver();
    EXPECT_EQ(Focused(), view->GetInput(0));

    // The argument is the slot to start from, not the one with the focus: the focus is in slot 0
    // here, and the search tries 2, then 3.
    view->FocusNextInput(1); // the disabled slot 2 is passed over
    EXPECT_EQ(Focused(), view->GetInput(3));

    Shift(true);
    view->FocusNextInput(0); // backwards from slot 0 wraps to the last one
    EXPECT_EQ(Focused(), view->GetInput(3));
    view->FocusNextInput(3);
    EXPECT_EQ(Focused(), view->GetInput(1));
    Shift(false);

    // With no other input eligible the focus stays.
    view->GetInput(0)->hide();
    // Slot 0 is hidden and 1 and 2 are disabled, so 3 is the only one left and the search has to
    // end after one round.
    view->GetInput(1)->setEnabled(false);
    view->GetInput(3)->setFocus();
    view->FocusNextInput(3);
    EXPECT_EQ(Focused(), view->GetInput(3));
}

TEST_F(ChildViewTest, EscapeClosesTheViewAndFreesItsSlotUnlessItStaysShown) {
    const int slot = gApp.m_WindowKinds.FindWindowIndex(kWndMBP, view);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBP, slot).bFree, 0);

    frame->Placement().displayMode = kDisplayStays;
    Notify(1, 27);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBP, slot).bFree, 0);

    frame->Placement().displayMode = kDisplayNormal;
    gApp.m_bPresetFromMarketWatch = 0;
    Notify(1, 27);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBP, slot).bFree, 1);
    EXPECT_EQ(gApp.m_bPresetFromMarketWatch, 1); // no frame was focused before it
    // Closing hides the window but keeps it: GetFreeWindow hands out the handle of this same view,
    // and the test can go on using frame and view.
    EXPECT_EQ(gApp.GetFreeWindow(kWndMBP, 2), view->GetSafeHwnd()); // reused by the next command

    // Escape on the view itself closes it the same way.
    frame->ShowFrame(1);
    EXPECT_TRUE(frame->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ChildViewTest, SlotsTakeOneControlWithinTheirArrays) {
    // Kept to show that a refused creation leaves the control already in the slot untouched.
    QWidget* first = view->GetInput(1);
    EXPECT_EQ(view->CreateEdit("x", 0, QRect(), view, 1, 0, 0, 0, -1), 0);
    EXPECT_EQ(view->GetInput(1), first);
    EXPECT_EQ(view->CreateEdit("x", 0, QRect(), view, 4, 0, 0, 0, -1), 0); // the array's size
    EXPECT_EQ(view->CreateEdit("x", 0, QRect(), view, -1, 0, 0, 0, -1), 0);
    EXPECT_EQ(view->CreateLabel("x", 0, QRect(), view, -1, Qt::black, Qt::white, 2), 0);
    EXPECT_EQ(view->AddEditItem(7, "A", 1), -1);
    EXPECT_EQ(view->SelectEditItem(7, "A", 1, 1), 0);

    view->LimitEditText(1, 3);
    EXPECT_EQ(static_cast<CGEdit*>(view->GetInput(1))->maxLength(), 3);
}

TEST_F(ChildViewTest, AButtonClickIsTheEnterStepOfItsSlot) {
    CMDIChild* other = MakeFrame(ViewOf<kWndOrder, 3, 0>(), kWndOrder, QRect(10, 200, 300, 100));
    SlotRecordingView* order = ViewIn(other);
    ASSERT_EQ(order->CreateButton("Submit", ctrl::WS_VISIBLE, QRect(5, 5, 60, 22), order, 2), 1);
    auto* button = static_cast<CGButton*>(order->GetInput(2));
    button->click();
    // The list is read without Deliver, so the click has to reach the view before click() returns.
    EXPECT_EQ(order->calls, (QStringList{"enter 2", "submit"}));
    // For a button the value passed on is its window handle, where an edit passes its key data.
    EXPECT_EQ(order->enterValue, static_cast<win::LPARAM>(button->GetSafeHwnd()));
}

TEST_F(ChildViewTest, ControlColours) {
    CGLabel* label = view->GetLabel(0);
    EXPECT_EQ(view->OnCtlColor(label).back, QColor(Qt::yellow));
    EXPECT_EQ(view->OnCtlColor(label).text, QColor(Qt::blue));
    // While disabled the label is black on grey whatever its own colours are, but it keeps them
    // for later. The last palette check has no OnCtlColor call between it and setEnabled(true), so
    // enabling the label has to bring the yellow back by itself.
    label->setEnabled(false);
    EXPECT_EQ(view->OnCtlColor(label).back, QColor(192, 192, 192));
    EXPECT_EQ(view->OnCtlColor(label).text, QColor(Qt::black));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(192, 192, 192));
    label->setEnabled(true);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(view->OnCtlColor(view->GetInput(0)).back, QColor(Qt::white));
    EXPECT_EQ(view->OnCtlColor(view->GetInput(0)).text, QColor(Qt::black));
}

TEST_F(ChildViewTest, WindowIdsCountTheOpenWindowsOfTheKind) {
    // The expected ids are the kind times 1000 plus the number of open windows of that kind: the
    // first market-by-price window, kind 5, has 5001, and the third market watch, kind 7, has
    // 7003.
    EXPECT_EQ(frame->GetWindowId(), 5001);
    std::vector<CMDIChild*> watches;
    for (int i = 0; i < 3; ++i)
        watches.push_back(MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch));
    EXPECT_EQ(watches[2]->GetWindowId(), 7003);
    // A plain view keeps no id.
    auto info = std::make_unique<MDIWindowCreateInfo>();
    info->style = ctrl::WS_CHILD;
    CMDIChild* plain = CMDIChild::Create(std::move(info));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetWindowId(), -1);
    EXPECT_EQ(plain->Placement().displayMode, kDisplayNever);
}

TEST(LayoutValueText, FieldsAreReadAloneAndDamageIsLeftOut) {
    // The parts are left, top, right and bottom, then the caption flag, the title and the view's
    // own fields. Each part ends with a bar, so "1|0|" gives two fields and not a third, empty
    // one.
    const LayoutValue v = LayoutValue::Parse("10,20,310,170|1|Depth|1|0|");
    ASSERT_TRUE(v.rect.has_value());
    EXPECT_EQ(*v.rect, (FrameRect{10, 20, 310, 170}));
    EXPECT_EQ(v.caption, std::optional<bool>(true));
    EXPECT_EQ(v.title, "Depth");
    EXPECT_EQ(v.fields, (QStringList{"1", "0"}));
    EXPECT_EQ(v.Format(), "10,20,310,170|1|Depth|1|0|");
    EXPECT_EQ(LayoutValue::Parse("1,111,802,567|0| |1|0|").title, QString());

    // The flags say which of the two parts should be readable. They are judged apart: a bad
    // rectangle still gives the caption, and a caption other than 0 or 1 still leaves the
    // rectangle.
    struct Damaged {
        const char* text;
        bool rect;
        bool caption;
    };
    const Damaged cases[] = {
        {"10,20,310|1|t|", false, true},
        {"a,b,c,d|0|t|", false, true},
        {"310,20,10,170|1|t|", false, true}, // right before left
        {"10,20,310,20|1|t|", false, true},  // no height
        {"10,20,99999999999,170|1|t|", false, true},
        {"10,20,40000,170|1|t|", false, true}, // beyond any screen
        {"10,20,310,170|2|t|", true, false},
        {"10,20,310,170|yes", true, false},
        {"", false, false},
        {"|||||", false, false},
    };
    for (const Damaged& c : cases) {
        const LayoutValue d = LayoutValue::Parse(c.text);
        EXPECT_EQ(d.rect.has_value(), c.rect) << c.text;
        EXPECT_EQ(d.caption.has_value(), c.caption) << c.text;
    }
}

TEST_F(ChildViewTest, LayoutValueRoundTripThroughTheUserSettings) {
    frame->setWindowTitle("Depth");
    frame->setGeometry(40, 60, 320, 180);
    ASSERT_FALSE(frame->HasCaption());
    frame->ToggleCaption(0);
    main->toolbarVisible = false; // saved screen rectangles then lie lower by the toolbar

    const QString value = view->FormatLayoutValue({"1", "0"});
    const FrameRect shown = frame->WindowRect();
    // With the toolbar hidden, the stored top is moved down by the toolbar's height less 2: for a
    // height of 30, a top of 60 would be stored as 88. Applying the value takes the shift off
    // again, so the other frame ends at exactly the shown rectangle.
    EXPECT_EQ(LayoutValue::Parse(value).rect->top, shown.top + main->toolbarHeight - 2);
    ASSERT_EQ(view->StoreLayoutValue("MBP-1", value), 1);

    CMDIChild* other = MakeFrame(ViewOf<kWndMBO>(), kWndMBO, QRect(0, 300, 100, 100));
    // The default differs from the stored value in rectangle, caption, title and fields, so
    // falling back to it would fail the checks below.
    const QStringList own =
        ViewIn(other)->ApplyLayoutValue(ViewIn(other)->LoadLayoutValue("MBP-1", "1,1,2,2|0| |"));
    EXPECT_EQ(own, (QStringList{"1", "0"}));
    EXPECT_EQ(other->WindowRect(), shown);
    EXPECT_TRUE(other->HasCaption());
    EXPECT_EQ(other->windowTitle(), "Depth");

    // A damaged rectangle leaves the frame where it is; the other fields still apply.
    const FrameRect before = other->WindowRect();
    ViewIn(other)->ApplyLayoutValue("x|1|Other|");
    EXPECT_EQ(other->WindowRect(), before);
    EXPECT_TRUE(other->HasCaption());
    EXPECT_EQ(other->windowTitle(), "Other");

    // A missing or blank value is written with the default and the default is used.
    EXPECT_EQ(view->LoadLayoutValue("MBP-2", "1,111,802,567|0| |"), "1,111,802,567|0| |");
    QString stored;
    // Read through a separate settings object, to show that the default was written and not just
    // returned.
    CAppSettings().ReadCurrentUserValue("MBP-2", stored);
    EXPECT_EQ(stored, "1,111,802,567|0| |");
}

TEST_F(ChildViewTest, ALayoutValueThatCannotBeStoredIsReported) {
    // A settings file that cannot be read is never written over.
    qputenv("ZOVA_REGISTRY", root().toLocal8Bit());
    win::CMessageBoxResponder responder;
    EXPECT_EQ(view->StoreLayoutValue("MBP-1", view->FormatLayoutValue({})), 0);
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].text, "Couldn't store column settings!");
}

TEST(GCtrlFactory, CountsWhatItMakesAndGivesLabelsTheTableFont) {
    // The label below takes its font from this table by index, so the fonts must exist before it
    // is made.
    gApp.CreateFonts();
    win::Final<NotifySink> sink;
    CGCtrlFactory factory;
    for (int id = 0; id < 3; ++id)
        factory.CreateEdit("", ctrl::WS_VISIBLE, QRect(0, 30 * id, 80, 24), &sink, id,
                           CGEdit::KindFree, 1, 0, -1);
    EXPECT_EQ(factory.GetEditCount(), 3);
    // The id also becomes the object name, which is how the edit is found among the sink's
    // children.
    EXPECT_EQ(sink.findChild<CGEdit*>("2")->GetCtrlId(), 2);

    CGLabel* label = factory.CreateLabel("Price", ctrl::WS_VISIBLE, QRect(0, 100, 80, 20), &sink,
                                         13, Qt::black, Qt::gray, 5);
    EXPECT_EQ(label->font(), *gApp.m_pFonts[13]);
    EXPECT_EQ(label->GetBkColor(), QColor(Qt::gray));
    EXPECT_EQ(label->objectName(), "5");
    CGButton* button =
        factory.CreateButton("OK", ctrl::WS_VISIBLE, QRect(0, 130, 80, 24), &sink, 6);
    EXPECT_EQ(button->GetCtrlId(), 6);
    EXPECT_EQ(factory.GetLabelCount(), 1);
    EXPECT_EQ(factory.GetButtonCount(), 1);
    gApp.DeleteFonts();
}

} // namespace
