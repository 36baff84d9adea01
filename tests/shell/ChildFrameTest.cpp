// The child frame: its rules as tables (hit test, sizing limits, theme scaling, placement
// fallbacks, focus), then showing, focus history, stacking, layouts, moving and closing on
// frames in a test main window.

#include "platform/win/WinMessages.h"
#include "shell/FrameRules.h"
#include "shell/ResourceIds.h"
#include "tests/shell/FrameTestSupport.h"

#include <QMouseEvent>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

FramePlacement Modes(int sizing, int hitTest, int caption = kStateHidden) {
    FramePlacement p{};
    p.sizingMode = static_cast<std::uint8_t>(sizing);
    p.hitTestMode = static_cast<std::uint8_t>(hitTest);
    p.captionState = static_cast<std::uint8_t>(caption);
    return p;
}

TEST(FrameRules, HitTestRefusesBordersByModeAndDragsByContent) {
    struct Case {
        int sizing, hitTest, caption;
        int answer;
        bool ctrlShift, button;
        int result;
    };
    const Case cases[] = {
        {kSizeNone, kHitDragByContent, 0, HTBOTTOMRIGHT, false, false, HTCLIENT},
        {kSizeNone, kHitDragByContent, 0, HTLEFT, false, false, HTCLIENT},
        {kSizeLeftRight, kHitDragByContent, 0, HTBOTTOM, false, false, HTCLIENT},
        {kSizeLeftRight, kHitDragByContent, 0, HTLEFT, false, false, HTLEFT},
        {kSizeLeftRight, kHitDragByContent, 0, HTTOPLEFT, false, false, HTCLIENT},
        {kSizeTopBottom, kHitDragByContent, 0, HTLEFT, false, false, HTCLIENT},
        {kSizeTopBottom, kHitDragByContent, 0, HTBOTTOM, false, false, HTBOTTOM},
        {kSizeTopBottom, kHitDragByContent, 0, HTBORDER, false, false, HTCLIENT},
        // Dragged by its content with Ctrl and Shift, refused borders included.
        {kSizeNone, kHitDragByContent, 0, HTCLIENT, true, true, HTCAPTION},
        {kSizeNone, kHitDragByContent, 0, HTRIGHT, true, true, HTCAPTION},
        {kSizeNone, kHitDragByContent, 0, HTCLIENT, false, true, HTCLIENT},
        // Without a caption the upper and left borders stay put.
        {kSizeTopBottom, kHitFixedTopLeft, kStateHidden, HTTOP, false, false, HTCLIENT},
        {kSizeTopBottom, kHitFixedTopLeft, kStateShown, HTTOP, false, false, HTTOP},
        {kSizeTopBottom, kHitFixedTopLeft, kStateLockedOff, HTBOTTOM, false, false, HTBOTTOM},
        // Mode 0: nothing that moves the frame answers while the button is down.
        {kSizeLeftRight, kHitNoMove, 0, HTCAPTION, false, true, HTCLIENT},
        {kSizeLeftRight, kHitNoMove, 0, HTCAPTION, false, false, HTCAPTION},
        {kSizeLeftRight, kHitNoMove, 0, HTLEFT, false, true, HTCLIENT},
        {kSizeLeftRight, kHitNoMove, 0, HTRIGHT, false, true, HTRIGHT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyFrameHitTest(c.answer, Modes(c.sizing, c.hitTest, c.caption), c.ctrlShift,
                                    c.button),
                  c.result)
            << c.sizing << " " << c.hitTest << " " << c.answer;
}

TEST(FrameRules, SizingStopsAtTheLimitsOnTheDraggedEdges) {
    FramePlacement p{};
    p.minWidth = 100;
    p.minHeight = 50;
    p.maxWidth = 400;
    p.maxHeight = 300;
    struct Case {
        FrameRect proposed;
        int handle;
        FrameRect result;
    };
    const Case cases[] = {
        {{0, 0, 50, 100}, HTRIGHT, {0, 0, 100, 100}},
        {{0, 0, 50, 100}, HTLEFT, {-50, 0, 50, 100}},
        {{0, 0, 500, 100}, HTBOTTOMLEFT, {100, 0, 500, 100}},
        {{0, 0, 200, 20}, HTTOPRIGHT, {0, -30, 200, 20}},
        {{0, 0, 200, 900}, HTBOTTOMRIGHT, {0, 0, 200, 300}},
        {{0, 0, 200, 200}, HTBOTTOM, {0, 0, 200, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyTrackingLimits(c.proposed, c.handle, p), c.result) << c.handle;
    // A placement without a maximum does not stop the frame growing.
    EXPECT_EQ(ApplyTrackingLimits({0, 0, 900, 900}, HTBOTTOMRIGHT, FramePlacement{}),
              (FrameRect{0, 0, 900, 900}));
}

TEST(FrameRules, SavedRectanglesFollowTheScreenByKind) {
    struct Case {
        int kind;
        FrameRect saved;
        FrameRect scaled;
    };
    const Case cases[] = {
        {kWndMBP, {0, 100, 512, 303}, {0, 150, 1024, 353}}, // right doubled, height kept
        {kWndMarketWatch, {1, 111, 802, 567}, {1, 111, 1604, 850}},
        {kWndCMTicker, {0, 72, 800, 95}, {0, 72, 1600, 95}},
        {kWndIndex, {578, 110, 800, 136}, {1378, 110, 1600, 136}}, // keeps its width
        {kWndReport, {0, 100, 512, 303}, {0, 100, 512, 303}},      // not scaled
        {kWndMBP, {10, 10, 10, 50}, {10, 10, 10, 50}},             // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleSavedRect(c.kind, c.saved, 2.0f, 1.5f), c.scaled) << c.kind;

    FrameRect r{3, 4, 30, 40};
    EXPECT_EQ(ScaleRectBy(r, -1, -1, 2.0f, 2.0f), 1);
    EXPECT_EQ(r, (FrameRect{3, 4, 30, 40}));
    EXPECT_EQ(ScaleRectBy(r, 0.5f, 0, 2.0f, 2.0f), 1);
    EXPECT_EQ(r, (FrameRect{3, 4, 15, 80}));
    FrameRect empty{5, 5, 5, 9};
    EXPECT_EQ(ScaleRectBy(empty, 0, 0, 2.0f, 2.0f), 0);
}

// Inputs on which the rules overflowed (found by fuzzing theme files): edges and sizes near the
// ends of int are worked on in 64 bits and held to the int range.
TEST(FrameRules, EdgesNearTheEndsOfIntStayInRange) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    EXPECT_EQ((FrameRect{kMin, kMin, kMax, kMax}.ToQRect()),
              QRect(QPoint(kMin, kMin), QPoint(kMax - 1, kMax - 1)));
    EXPECT_EQ(FrameRect::FromQRect(QRect(QPoint(-5, 0), QPoint(kMax, kMax))),
              (FrameRect{-5, 0, kMax, kMax}));

    struct Scaled {
        int kind;
        FrameRect saved;
        float x, y;
        FrameRect scaled;
    };
    const Scaled scaled[] = {
        {kWndMarketWatch, {0, 0, kMax, 1 << 30}, 2.0f, 4.0f, {0, 0, kMax, kMax}},
        {kWndMarketWatch, {kMin, kMin, -(1 << 30) - 1000, -2}, 2.0f, 2.0f, {kMin, kMin, kMin, -4}},
        {kWndMBP, {0, 1 << 30, 10, (1 << 30) + 100}, 2.0f, 4.0f, {0, kMax, 20, kMax}},
        {kWndIndex, {kMin, 0, 100, 10}, 1.0f, 1.0f, {0, 0, 100, 10}}, // a 16-bit width of 100
        {kWndMBP, {0, 0, 10, 10}, std::numeric_limits<float>::quiet_NaN(), 1.0f, {0, 0, 0, 10}},
    };
    for (const Scaled& c : scaled)
        EXPECT_EQ(ScaleSavedRect(c.kind, c.saved, c.x, c.y), c.scaled) << c.kind;

    FramePlacement p{};
    p.minWidth = 100;
    p.maxHeight = 400;
    EXPECT_EQ(ApplyTrackingLimits({kMax - 10, 0, kMax, 10}, HTRIGHT, p),
              (FrameRect{kMax - 10, 0, kMax, 10}));
    EXPECT_EQ(ApplyTrackingLimits({kMin, kMin, kMax, kMax}, HTTOPLEFT, p),
              (FrameRect{kMin, kMax - 400, kMax, kMax}));
}

TEST(FrameRules, SavedPlacementsAreHeldToTheScreen) {
    const auto placement = [](FrameRect rect, int minWidth, int maxWidth, int maxHeight) {
        FramePlacement p{};
        p.rect = rect;
        p.minWidth = minWidth;
        p.maxWidth = maxWidth;
        p.maxHeight = maxHeight;
        return p;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    // On an 800 x 600 screen, from a theme saved on one twice as wide and as high.
    const struct {
        FramePlacement p;
        bool inBounds;
    } cases[] = {
        {placement({0, 100, 1600, 400}, 150, 2000, 1500), true},
        {placement({0, 100, 1600, 400}, 0, 0, 0), true},    // no limits
        {placement({-32767, 0, 32767, 10}, 0, 0, 0), true}, // scaled and placed later
        {placement({0, 100, 32768, 400}, 0, 0, 0), false},  // past the coordinates
        {placement({-40000, 100, 400, 400}, 0, 0, 0), false},
        {placement({0, 100, 1600, 400}, -1, 0, 0), false},   // a negative limit
        {placement({0, 100, 1600, 400}, 0, 2002, 0), false}, // past the screen's limit
        {placement({0, 100, 1600, 400}, 0, 0, 1502), false},
        {placement({0, 100, 1600, 400}, kMax, 0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSavedPlacementInBounds(c.p, 0.5f, 0.5f, 800, 600), c.inBounds)
            << c.p.rect.left << "," << c.p.rect.right << " " << c.p.minWidth << " " << c.p.maxWidth
            << " " << c.p.maxHeight;
}

TEST(FrameRules, RectanglesOffTheMainWindowFallBackByKind) {
    PlacementContext c;
    c.xFactor = 1.28f; // 1024 x 768
    c.yFactor = 1.28f;
    c.screenWidth = 1024;
    c.screenHeight = 768;
    c.reference = {0, 60, 1024, 740};
    c.mainWindow = {0, 0, 1024, 740};
    c.mdiOriginY = 60;
    c.captionHeight = 18;
    c.marketWatchRect = {1, 111, 802, 567};
    c.assetRect = {578, 110, 800, 136};
    c.defaultFrameRect = {1, 40, 1026, 722};
    const FrameRect inside{10, 100, 400, 300};
    const FrameRect outside{2000, 2000, 2300, 2100};

    struct Case {
        int kind;
        FrameRect rect;
        FrameRect result;
    };
    const Case cases[] = {
        {kWndMBP, inside, inside},
        {kWndMBP, outside, {0, 203, 512, 411}},
        {kWndMessage, outside, {0, 704, 1024, 740}},
        {kWndLogon, outside, {-2, 70, 1022, 810}},
        {kWndMarketWatch, outside, {1, 20, 1026, 436}},
        {kWndOrder, outside, {0, 416, 1024, 483}},
        {kWndFullMessage, outside, {0, 0, 1024, 714}},
        {kWndOptionChain, outside, {1, 40, 1026, 662}},
        {kWndReport, outside, outside}, // a kind without a fallback keeps its rectangle
        // Overlapping, but larger than the screen with its quarter to spare, or past the
        // coordinates.
        {kWndMBP, {-30000, -30000, 30000, 30000}, {0, 203, 512, 411}},
        {kWndMBP, {0, 100, 1281, 300}, {0, 203, 512, 411}},
        {kWndMBP, {0, 100, 1280, 300}, {0, 100, 1280, 300}},
        {kWndMBP, {-40000, 100, 40, 300}, {0, 203, 512, 411}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CheckPlacement(k.kind, k.rect, c), k.result) << k.kind;

    // A reset puts the kinds that take the standard view on their standard rectangles.
    c.reset = c.resetKeepsUser = true;
    EXPECT_EQ(CheckPlacement(kWndOrder, inside, c), (FrameRect{0, 416, 1024, 483}));
    EXPECT_EQ(CheckPlacement(kWndMBO, inside, c), inside);
    EXPECT_EQ(CheckPlacement(kWndMarketWatch, inside, c), c.marketWatchRect);
    c.firstInstance = false;
    EXPECT_EQ(CheckPlacement(kWndMBP, inside, c), (FrameRect{512, 203, 1024, 411}));
    c.standardViewZero = true; // forced rectangles then lie lower
    EXPECT_EQ(CheckPlacement(kWndOrder, inside, c), (FrameRect{0, 660, 1024, 727}));
    EXPECT_EQ(CheckPlacement(kWndMarketWatch, inside, c), (FrameRect{1, 111, 802, 811}));
    // The index window's reset leaves the new-user folder out.
    c.resetKeepsUser = false;
    EXPECT_EQ(CheckPlacement(kWndIndex, inside, c), inside);
}

TEST(FrameRules, FocusComingToAFrame) {
    using Step = FrameFocusStep;
    struct Case {
        bool tracking, fromMain, oldHidden, mostRecent;
        int focusMode, displayMode;
        Step step;
    };
    const Case cases[] = {
        {false, false, false, false, kFocusNever, 0, Step::ViewTakesFocus},
        {true, false, false, false, kFocusNever, 0, Step::BackToOld},
        {true, true, false, false, kFocusNever, 0, Step::ToMarketWatch},
        {true, false, true, false, kFocusNever, 0, Step::ToMarketWatch},
        {true, true, false, false, kFocusKeep, 0, Step::ViewTakesFocus},
        {true, false, false, true, kFocusMarketWatch, 0, Step::ToMarketWatch},
        {true, false, false, true, kFocusMarketWatch, 1, Step::ViewTakesFocus},
        {true, false, false, false, kFocusKeep, 3, Step::ViewTakesFocus},
        {true, false, false, false, kFocusMarketWatch, 0, Step::RecordToMarketWatch},
        {true, false, false, false, kFocusKeep, 0, Step::RecordViewTakesFocus},
    };
    for (const Case& c : cases) {
        FrameFocusSituation s;
        s.tracking = c.tracking;
        s.oldValid = true;
        s.oldFromMain = c.fromMain;
        s.oldFrameHidden = c.oldHidden;
        s.mostRecent = c.mostRecent;
        s.focusMode = c.focusMode;
        s.displayMode = c.displayMode;
        EXPECT_EQ(DecideFrameFocus(s), c.step) << &c - cases;
    }
}

class ChildFrameTest : public FrameTest {
protected:
    static void Mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::KeyboardModifiers mods,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent e(type, local, target->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QCoreApplication::sendEvent(target, &e);
    }
};

TEST_F(ChildFrameTest, ShowingFollowsTheDisplayModeAndTheFocusHistory) {
    CMDIChild* frame = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    ASSERT_NE(frame, nullptr);
    frame->Placement().displayMode = kDisplayStays;
    frame->ShowFrame(0);
    EXPECT_TRUE(frame->isVisible());
    frame->Placement().displayMode = kDisplayNever;
    frame->ShowFrame(0);
    EXPECT_TRUE(frame->isVisible());
    frame->Placement().displayMode = kDisplayNormal;
    frame->ShowFrame(0);
    EXPECT_FALSE(frame->isVisible());
    frame->Placement().displayMode = kDisplayNever;
    frame->ShowFrame(1);
    EXPECT_FALSE(frame->isVisible());

    // With focus tracking on, a shown frame joins the history once and its focus mode is back.
    frame->Placement().displayMode = kDisplayNormal;
    gApp.m_bFocusTracking = 1;
    frame->SetDefaultFocusMode(kFocusKeep);
    frame->SetFocusMode(kFocusNever);
    frame->ShowFrame(1);
    EXPECT_EQ(frame->GetFocusMode(), kFocusKeep);
    frame->ShowFrame(1);
    EXPECT_EQ(gApp.m_FocusHistory, std::vector<win::HWND>{frame->GetSafeHwnd()});
}

TEST_F(ChildFrameTest, HidingGivesTheFocusToThePreviousFrame) {
    gApp.m_bFocusTracking = 1;
    CMDIChild* watch = MakeFrame(ViewOf<kWndMarketWatch, 3>(), kWndMarketWatch);
    CMDIChild* a = MakeFrame(ViewOf<kWndMBP, 3>(), kWndMBP);
    CMDIChild* b = MakeFrame(ViewOf<kWndMBO, 3>(), kWndMBO);
    CMDIChild* c = MakeFrame(ViewOf<kWndOrder, 3>(), kWndOrder);
    for (CMDIChild* f : {watch, a, b, c})
        ViewIn(f)->CreateEdit("", ctrl::WS_VISIBLE, QRect(2, 2, 40, 20), f->GetView(), 0, 0, 0, 0,
                              -1);
    b->hide(); // no longer shown: dropped from the history on the way
    gApp.m_FocusHistory = {a->GetSafeHwnd(), b->GetSafeHwnd(), c->GetSafeHwnd()};

    c->GetView()->GetInput(0)->setFocus();
    c->ShowFrame(0);
    EXPECT_EQ(main->window.focusWidget(), a->GetView()->GetInput(0));
    EXPECT_EQ(gApp.m_FocusHistory, (std::vector<win::HWND>{a->GetSafeHwnd(), a->GetSafeHwnd()}));

    // A previous frame of focus mode 1 hands the focus to the market watch.
    a->SetFocusMode(kFocusMarketWatch);
    c->ShowFrame(1);
    c->ShowFrame(0);
    EXPECT_EQ(main->window.focusWidget(), watch->GetView()->GetInput(0));
    EXPECT_EQ(gApp.m_bMarketWatchFocused, 1);
    EXPECT_EQ(std::count(gApp.m_FocusHistory.begin(), gApp.m_FocusHistory.end(), c->GetSafeHwnd()),
              0);
}

// A frame that hides with the keys gives them back to the control that had them when it showed,
// not to the most recent frame of the history; one that hides without them leaves them where
// they are.
TEST_F(ChildFrameTest, HidingGivesTheKeysBackWhereTheyWere) {
    gApp.m_bFocusTracking = 1;
    CMDIChild* watch = MakeFrame(ViewOf<kWndMarketWatch, 3>(), kWndMarketWatch);
    CMDIChild* list = MakeFrame(ViewOf<kWndMBP, 3>(), kWndMBP, QRect(320, 10, 300, 150));
    CMDIChild* over = MakeFrame(ViewOf<kWndMBO, 3>(), kWndMBO, QRect(10, 170, 300, 150));
    for (CMDIChild* f : {watch, list, over})
        ViewIn(f)->CreateEdit("", ctrl::WS_VISIBLE, QRect(2, 2, 40, 20), f->GetView(), 0, 0, 0, 0,
                              -1);
    over->ShowFrame(0);
    QWidget* rows = watch->GetView()->GetInput(0);
    rows->setFocus();
    Deliver();
    // The list was the last frame with the keys before they went back to the rows; the frame
    // that shows takes them.
    gApp.m_FocusHistory = {list->GetSafeHwnd()};
    over->ShowFrame(1);
    Deliver();
    ASSERT_TRUE(over->isAncestorOf(QApplication::focusWidget()));
    over->ShowFrame(0);
    Deliver();
    EXPECT_EQ(QApplication::focusWidget(), rows);

    over->ShowFrame(1);
    rows->setFocus();
    Deliver();
    over->ShowFrame(0);
    Deliver();
    EXPECT_EQ(QApplication::focusWidget(), rows);
    EXPECT_EQ(
        std::count(gApp.m_FocusHistory.begin(), gApp.m_FocusHistory.end(), over->GetSafeHwnd()), 0);
}

TEST_F(ChildFrameTest, AFrameOfFocusModeZeroHandsTheFocusBack) {
    gApp.m_bFocusTracking = 1;
    CMDIChild* a = MakeFrame(ViewOf<kWndMBP, 3>(), kWndMBP);
    CMDIChild* b = MakeFrame(ViewOf<kWndMBO, 3>(), kWndMBO, QRect(320, 10, 300, 150));
    for (CMDIChild* f : {a, b})
        ViewIn(f)->CreateEdit("", ctrl::WS_VISIBLE, QRect(2, 2, 40, 20), f->GetView(), 0, 0, 0, 0,
                              -1);
    QWidget* aInput = a->GetView()->GetInput(0);
    aInput->setFocus();
    Deliver();
    ASSERT_EQ(QApplication::focusWidget(), aInput);
    b->SetFocusMode(kFocusNever);
    b->GetView()->GetInput(0)->setFocus(); // the user clicks into b
    Deliver();
    EXPECT_EQ(QApplication::focusWidget(), aInput);

    b->SetFocusMode(kFocusKeep);
    b->GetView()->GetInput(0)->setFocus();
    Deliver();
    EXPECT_EQ(QApplication::focusWidget(), b->GetView()->GetInput(0));
    EXPECT_EQ(gApp.m_FocusHistory.back(), b->GetSafeHwnd()); // recorded on the way in
}

TEST_F(ChildFrameTest, StackedFramesStayAboveLowerLevels) {
    CMDIChild* x = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    CMDIChild* low = MakeFrame(ViewOf<kWndMBO>(), kWndMBO);
    CMDIChild* high = MakeFrame(ViewOf<kWndOrder>(), kWndOrder);
    low->Placement().stackLevel = 20;
    high->Placement().stackLevel = 30;
    gApp.InsertFrameByLevel(low->GetSafeHwnd(), 20);
    gApp.InsertFrameByLevel(high->GetSafeHwnd(), 30);
    gApp.InsertFrameByLevel(x->GetSafeHwnd(), 0); // level 0 is never listed
    EXPECT_EQ(gApp.m_StackedFrames,
              (std::vector<win::HWND>{high->GetSafeHwnd(), low->GetSafeHwnd()}));

    const auto order = [this] {
        std::vector<QObject*> frames;
        for (QObject* child : main->area->viewport()->children())
            if (qobject_cast<CMDIChild*>(child)) frames.push_back(child);
        return frames; // bottom to top
    };
    x->raise();
    EXPECT_EQ(order(), (std::vector<QObject*>{x, low, high}));
    // A window the dealer brought up comes in front of the others he brought up, whatever
    // their levels...
    low->raise();
    EXPECT_EQ(order(), (std::vector<QObject*>{x, high, low}));
    // ...and stays below one of a higher level that the themes keep shown. A window of no level
    // stays below them all.
    high->Placement().displayMode = kDisplayThemeShown;
    x->raise();
    EXPECT_EQ(order(), (std::vector<QObject*>{x, low, high}));
    // A window that stays shown, taking the keys, stays below every window of a higher level,
    // and those keep their order.
    high->Placement().displayMode = kDisplayNormal;
    high->raise();
    x->Placement().displayMode = kDisplayStays;
    main->area->setActiveSubWindow(x);
    EXPECT_EQ(order(), (std::vector<QObject*>{x, low, high}));
}

TEST_F(ChildFrameTest, LayoutRecordsRoundTripAndShortOnesAreRefused) {
    CMDIChild* frame =
        MakeFrame(ViewOf<kWndMBP>(), kWndMBP, QRect(30, 40, 300, 150),
                  ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_CAPTION | ctrl::WS_THICKFRAME);
    ASSERT_TRUE(frame->HasCaption());
    frame->setWindowTitle("Depth");
    frame->Placement().stackLevel = 20;
    ASSERT_EQ(frame->CaptureLayout(), 1);
    EXPECT_EQ(frame->Placement().captionState, kStateShown);
    EXPECT_TRUE(frame->HasCaption()); // toggled off for the capture and back on
    const QByteArray record = frame->LayoutRecord();
    ASSERT_EQ(record.size(), 60 + 6);
    EXPECT_TRUE(record.endsWith(QByteArray("Depth", 6)));

    CMDIChild* other = MakeFrame(ViewOf<kWndMBO>(), kWndMBO, QRect(500, 300, 200, 100));
    const FrameRect before = other->WindowRect();
    const QByteArray shortRecord = record.left(59);
    EXPECT_EQ(other->ApplyLayout(&shortRecord), 0);
    EXPECT_EQ(other->WindowRect(), before);
    ASSERT_EQ(other->ApplyLayout(&record), 1);
    EXPECT_EQ(other->WindowRect(), frame->WindowRect());
    EXPECT_TRUE(other->HasCaption());
    EXPECT_EQ(other->windowTitle(), "Depth");
    EXPECT_EQ(gApp.m_StackedFrames, std::vector<win::HWND>{other->GetSafeHwnd()});

    auto info = std::make_unique<MDIWindowCreateInfo>();
    info->style = ctrl::WS_CHILD;
    CMDIChild* plain = CMDIChild::Create(std::move(info));
    EXPECT_EQ(plain->CaptureLayout(), 0);
    EXPECT_EQ(plain->ApplyLayout(&record), 0);
}

TEST_F(ChildFrameTest, AFrameAtTheScreensLeftEdgeShowsWholeAtTheAreasLeft) {
    // The main window's frame at the screen's corner, as the main frame keeps it: the window
    // system's border puts the client area right of the screen's edge.
    main->window.move(0, 0);
    QCoreApplication::processEvents();
    ASSERT_GT(main->window.geometry().x(), 0) << "the platform gives windows no border";
    // A borderless frame, as the order window's, placed across the screen from its left edge.
    CMDIChild* frame = MakeFrame(ViewOf<kWndOrder>(), kWndOrder, QRect(10, 10, 300, 60),
                                 ctrl::WS_CHILD | ctrl::WS_VISIBLE);
    ASSERT_NE(frame, nullptr);
    const FrameRect placed{0, 300, 800, 367};
    frame->Placement().rect = placed;
    ASSERT_EQ(frame->ApplyLayout(nullptr), 1);
    EXPECT_EQ(frame->geometry().left(), 0) << "its left edge is cut off by the area";
    EXPECT_EQ(frame->mapToGlobal(QPoint(0, 0)).y(), placed.top) << "down, the screen's measure";
    // Read back as placed, so that a saved placement comes back where it was.
    EXPECT_EQ(frame->WindowRect(), placed);
    ASSERT_EQ(frame->CaptureLayout(), 1);
    EXPECT_EQ(frame->Placement().rect, placed);
}

TEST_F(ChildFrameTest, BordersSizeByTheirModeAndCtrlShiftDragsByTheContent) {
    CMDIChild* frame = MakeFrame(ViewOf<kWndMBP>(), kWndMBP, QRect(50, 50, 300, 150));
    frame->Placement().sizingMode = kSizeLeftRight;
    frame->Placement().hitTestMode = kHitDragByContent;
    const QRect start = frame->geometry();

    // The bottom border is refused; the right one sizes.
    Mouse(frame, QEvent::MouseButtonPress, QPoint(150, 149), Qt::NoModifier);
    Mouse(frame, QEvent::MouseMove, QPoint(150, 189), Qt::NoModifier);
    Mouse(frame, QEvent::MouseButtonRelease, QPoint(150, 189), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(frame->geometry(), start);
    Mouse(frame, QEvent::MouseButtonPress, QPoint(299, 75), Qt::NoModifier);
    Mouse(frame, QEvent::MouseMove, QPoint(339, 75), Qt::NoModifier);
    Mouse(frame, QEvent::MouseButtonRelease, QPoint(339, 75), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(frame->geometry(), start.adjusted(0, 0, 40, 0));

    // Ctrl+Shift and a drag inside the view move the frame.
    const QRect sized = frame->geometry();
    QWidget* view = frame->GetView();
    const auto both = Qt::ControlModifier | Qt::ShiftModifier;
    Mouse(view, QEvent::MouseButtonPress, QPoint(40, 40), both);
    Mouse(view, QEvent::MouseMove, QPoint(70, 20), both);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(70, 20), both, Qt::NoButton);
    EXPECT_EQ(frame->geometry(), sized.translated(30, -20));
}

TEST_F(ChildFrameTest, OnlyTheFileCloseCommandClosesAFrame) {
    QPointer<CMDIChild> frame = MakeFrame(ViewOf<kWndMBP>(), kWndMBP);
    EXPECT_FALSE(frame->close());
    main->area->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame.isNull());
    win::SendMessage(frame->GetSafeHwnd(), win::WM_COMMAND, kIdFileClose, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 0); // its view left the table
}

// A view of a class that names no kind of its own (the plain view) is entered under its frame's
// kind, in the frame and in a pane added to it; going, it leaves no slot of that kind behind.
TEST_F(ChildFrameTest, AViewWithoutAKindOfItsOwnLeavesItsFramesKindWhenItGoes) {
    CMDIChild* frame = MakeFrame(&CMDIChildView::kClass, kWndMBP);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetView()->GetWindowKind(), kWndMBP);
    ASSERT_EQ(frame->AddPane(0), 1);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 2);
    delete frame;
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMBP), 0);
    EXPECT_EQ(CMDIChildView::InSlot(kWndMBP, 0), nullptr);
}

TEST_F(ChildFrameTest, TheOptionChainDisablesTheFirstMarketWatchFrame) {
    CMDIChild* watch = MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch);
    gApp.SetOptionChainActive(1);
    EXPECT_FALSE(watch->isEnabled());
    gApp.SetOptionChainActive(0);
    EXPECT_TRUE(watch->isEnabled());
    gApp.EnableMarketWatchFrame(2); // only 1 enables
    EXPECT_FALSE(watch->isEnabled());
}

} // namespace
