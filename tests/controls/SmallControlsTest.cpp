// Balloon tip and popup message window (their timers fired by hand), label clicks, the
// button's key reports and the check box's mark.

#include "controls/BalloonTip.h"
#include "controls/ControlStyles.h"
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "controls/PopupMsgWnd.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace ctrl;
using win::GetTimerPeriod;

namespace {

void Fire(win::HWND hwnd, win::UINT_PTR timer) {
    win::SendMessage(hwnd, win::WM_TIMER, timer, 0);
}

TEST(BalloonTip, ShowsAfterTheDelayAndHidesWhenTheMouseLeavesTheAnchor) {
    win::Final<CBalloonTip> tip;
    ASSERT_TRUE(tip.Create(nullptr));
    const win::HWND hwnd = tip.GetSafeHwnd();
    QCursor::setPos(300, 200);
    tip.ShowText("Last traded 16.0250");
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(GetTimerPeriod(hwnd, CBalloonTip::kShowTimer), 500u);

    Fire(hwnd, CBalloonTip::kShowTimer);
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(GetTimerPeriod(hwnd, CBalloonTip::kShowTimer), 0u);
    EXPECT_EQ(GetTimerPeriod(hwnd, CBalloonTip::kHideCheckTimer), 500u);

    Fire(hwnd, CBalloonTip::kHideCheckTimer); // the mouse has not moved
    EXPECT_TRUE(tip.isVisible());
    QCursor::setPos(301, 200);
    Fire(hwnd, CBalloonTip::kHideCheckTimer);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(GetTimerPeriod(hwnd, CBalloonTip::kHideCheckTimer), 0u);
}

TEST(BalloonTip, SizeAndTailFollowTheTextIconAndAnchor) {
    win::Final<CBalloonTip> tip;
    tip.Create(nullptr);
    tip.SetDelayedShow(0);
    const QString text = "Best buy 16.0250";
    const QRect textBox = QFontMetrics(tip.SetFont(nullptr)).boundingRect(QRect(), 0, text);
    tip.ShowText(text, QPoint(400, 300));
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.size(), QSize(textBox.width() + 24, textBox.height() + 45));
    // The tail is at the right end and its tip on the anchor point.
    EXPECT_TRUE(tip.IsTailRight());
    EXPECT_EQ(tip.x() + tip.width() - 12, 400);
    EXPECT_EQ(tip.y() + tip.height() - 10, 300);

    // Closer to the screen's left edge than the balloon is wide, the tail goes left.
    tip.ShowText(text, QPoint(10, 300));
    EXPECT_FALSE(tip.IsTailRight());
    EXPECT_EQ(tip.x() + 12, 10);

    // An icon takes its width and 5 pixels left of the text, and the body is at least as high.
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    tip.SetIcon(icon);
    tip.ShowText(text, QPoint(400, 300));
    EXPECT_EQ(tip.BalloonSize().width(), textBox.width() + 24 + 37);
    EXPECT_GE(tip.BalloonSize().height(), 32);
}

class PopupMsgTest : public ::testing::Test {
protected:
    // Unrolls the popup to its full height, one timer step a row.
    void Unroll() {
        for (int i = 0; i < kRect.height(); ++i)
            Fire(popup.GetSafeHwnd(), CPopupMsgWnd::kUnrollTimer);
    }
    const QRect kRect{100, 120, 260, 100};
    win::Final<CPopupMsgWnd> popup;
};

TEST_F(PopupMsgTest, UnrollsRowByRowThenClosesAfterTheAutoCloseTime) {
    const QColor text(Qt::black), back(255, 255, 160);
    popup.Popup("Price alert: USDINR", kRect, 3000, &text, &back, nullptr, 10);
    const win::HWND hwnd = popup.GetSafeHwnd();
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kUnrollTimer), 10u);

    Fire(hwnd, CPopupMsgWnd::kUnrollTimer);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.geometry(), QRect(100, 120, 260, 1));
    for (int row = 2; row <= kRect.height(); ++row)
        Fire(hwnd, CPopupMsgWnd::kUnrollTimer);
    EXPECT_EQ(popup.geometry(), kRect);
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kAutoCloseTimer), 0u);

    Fire(hwnd, CPopupMsgWnd::kUnrollTimer); // full height: the countdown starts
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kUnrollTimer), 0u);
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kAutoCloseTimer), 3000u);
    Fire(hwnd, CPopupMsgWnd::kAutoCloseTimer);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.CurrentHeight(), 0);
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kAutoCloseTimer), 0u);

    // Hidden, a new text unrolls it again from the top.
    EXPECT_EQ(popup.UpdateText("Quantity alert", 3000, nullptr, nullptr), "Price alert: USDINR");
    EXPECT_EQ(GetTimerPeriod(hwnd, CPopupMsgWnd::kUnrollTimer), 10u);
    Fire(hwnd, CPopupMsgWnd::kUnrollTimer);
    EXPECT_EQ(popup.CurrentHeight(), 1);
}

TEST_F(PopupMsgTest, WithoutAutoCloseItStaysUntilDismissed) {
    popup.Popup("Order confirmed", kRect, 0, nullptr, nullptr, nullptr, 10);
    Unroll();
    Fire(popup.GetSafeHwnd(), CPopupMsgWnd::kUnrollTimer);
    EXPECT_EQ(GetTimerPeriod(popup.GetSafeHwnd(), CPopupMsgWnd::kAutoCloseTimer), 0u);

    auto click = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, popup.mapToGlobal(at), button, button, mods);
        QCoreApplication::sendEvent(&popup, &e);
    };
    const QPoint body = popup.rect().center();
    click(QEvent::MouseButtonPress, body, Qt::LeftButton);
    EXPECT_TRUE(popup.isVisible()); // a click on the message does nothing
    // Ctrl+Shift drags the window by its body.
    const Qt::KeyboardModifiers drag = Qt::ControlModifier | Qt::ShiftModifier;
    click(QEvent::MouseButtonPress, body, Qt::LeftButton, drag);
    click(QEvent::MouseMove, body + QPoint(15, 5), Qt::LeftButton, drag);
    click(QEvent::MouseButtonRelease, body + QPoint(15, 5), Qt::LeftButton, drag);
    EXPECT_EQ(popup.pos(), kRect.topLeft() + QPoint(15, 5));
    EXPECT_TRUE(popup.isVisible());

    click(QEvent::MouseButtonPress, popup.CloseBox().center(), Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.CurrentHeight(), 0);

    popup.Popup("Order confirmed", kRect, 0, nullptr, nullptr, nullptr, 10);
    Unroll();
    click(QEvent::MouseButtonDblClick, body, Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(GetTimerPeriod(popup.GetSafeHwnd(), CPopupMsgWnd::kUnrollTimer), 0u);
}

TEST(GLabel, AClickReachesTheParentAsCode513WithThePositionInTheLabel) {
    win::Final<NotifySink> sink(true);
    win::Final<CGLabel> label("Qty", WS_VISIBLE, QRect(30, 40, 60, 20), &sink, nullptr, Qt::blue,
                              Qt::white, 12);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 7), label.mapToGlobal(QPointF(5, 7)),
                      Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(&label, &press);
    NotifySink::Deliver();
    ASSERT_EQ(sink.notes.size(), 1u);
    const NotifySink::Note& n = sink.notes[0];
    EXPECT_EQ(n.wParam, 0u);
    EXPECT_EQ(n.nm.hwndFrom, label.GetSafeHwnd());
    EXPECT_EQ(n.nm.idFrom, 0);
    EXPECT_EQ(n.nm.code, kNotifyLabelClick);
    EXPECT_EQ(n.nm.flags, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(n.nm.userValue, 0);
    EXPECT_EQ(QPoint(n.x, n.y), QPoint(5, 7));
}

TEST(GButton, TabEnterAndEscapeReachTheParentBeforeTheButtonGoesOn) {
    win::Final<NotifySink> sink(true);
    win::Final<CGButton> button("Submit", WS_VISIBLE | WS_TABSTOP, QRect(10, 10, 80, 24), &sink,
                                21);
    // Sent, not posted: the parent has each block before the key goes on.
    Press(&button, Qt::Key_Return, "\r");
    ASSERT_EQ(sink.notes.size(), 1u);
    const NotifySink::Note& enter = sink.notes[0];
    EXPECT_EQ(enter.wParam, 21u);
    EXPECT_EQ(enter.nm.hwndFrom, button.GetSafeHwnd());
    EXPECT_EQ(enter.nm.idFrom, 21);
    EXPECT_EQ(enter.nm.code, std::uint32_t(win::VK_RETURN));
    EXPECT_EQ(enter.nm.flags, 0x001C0001u);
    EXPECT_EQ(enter.nm.userValue, 0);
    EXPECT_EQ(QPoint(enter.x, enter.y), QPoint(0, 0));

    Press(&button, Qt::Key_Space, " ");
    Press(&button, Qt::Key_Tab, "\t");
    Press(&button, Qt::Key_Escape, "\x1b");
    ASSERT_EQ(sink.notes.size(), 3u);
    EXPECT_EQ(sink.notes[1].nm.code, std::uint32_t(win::VK_TAB));
    EXPECT_EQ(sink.notes[2].nm.code, std::uint32_t(win::VK_ESCAPE));
}

// Pixels of two grabs whose grey levels differ by more than a shade: a mark drawn on one.
int MarkedPixels(const QImage& a, const QImage& b) {
    int marked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 48) ++marked;
    return marked;
}

// A checked check box shows its mark whether it can be clicked or not; locked, it greys.
TEST(GButton, ACheckBoxShowsItsMarkLockedOrNot) {
    win::Final<NotifySink> sink(true);
    win::Final<CGButton> box("&IMMEDIATE / CANCEL", WS_VISIBLE | BS_AUTOCHECKBOX,
                             QRect(10, 10, 140, 20), &sink, 59);
    ASSERT_TRUE(box.isCheckable());
    EXPECT_FALSE(box.isDefault());
    const auto grab = [&box](bool checked, bool enabled) {
        box.setChecked(checked);
        box.setEnabled(enabled);
        return box.grab().toImage();
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        EXPECT_GE(MarkedPixels(grab(true, enabled), grab(false, enabled)), 8);
    }
    EXPECT_NE(grab(true, false), grab(true, true));
}

} // namespace
