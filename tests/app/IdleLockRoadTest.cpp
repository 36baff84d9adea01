// The idle lock against the program as main() puts it together: the dealer logs on, sets an
// interval of his own, and touches nothing past it. Every event of the main thread passes the
// main frame's idle watch, those that building the sign-off bar sends among them: the bar locks
// the station at its first time as at every later one, and his password unlocks it.

#include "platform/win/DialogItems.h"
#include "shell/CommandIds.h"
#include "shell/LockoutIntervalDlg.h"
#include "platform/win/Timers.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/shell/SignOffBarAnswer.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/qtestkeyboard.h>

using namespace roadtest;

namespace {

class IdleLockRoadTest : public MainRoadTest {
protected:
    // Logs the dealer on with an idle interval of a minute, as the Automatic Lockout Interval
    // dialog sets it; the main frame's clock is `now`, and his last key is at it.
    void LogOnIdleAMinute() {
        auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
        ASSERT_NE(logon, nullptr);
        ASSERT_NO_FATAL_FAILURE(LogOn(logon));
        frame = app->MainFrame();
        now = win::GetTickCount();
        frame->m_fnTickCount = [this] { return now; };
        session.m_nTradingParams[CMarketSession::kIdleTimeoutParam] = 60;
        Key(frame, Qt::Key_Shift);
    }

    CZOVAMain* frame = nullptr;
    win::DWORD now = 0;
};

} // namespace

TEST_F(IdleLockRoadTest, TheBarLocksAtTheFirstIntervalPassedAsAtTheNext) {
    ASSERT_NO_FATAL_FAILURE(LogOnIdleAMinute());

    // Each bar is answered with his password.
    SignOffBarAnswer answer([](CSignOffBar* bar) {
        auto* edit = qobject_cast<QLineEdit*>(win::GetDlgItem(bar, CSignOffBar::kIdPassword));
        if (!edit) return;
        QTest::keyClicks(edit, QStringLiteral("Dealer#1"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    for (int lock = 1; lock <= 2; ++lock) {
        SCOPED_TRACE(lock);
        now += 59000;
        wintest::DeliverPosted();
        EXPECT_EQ(answer.bars, lock - 1); // not yet due
        now += 2000;
        ASSERT_TRUE(wintest::PumpUntil([&] { return answer.bars == lock; }, 20000));
        ASSERT_TRUE(wintest::PumpUntil([&] { return !frame->SignOffBar()->isVisible(); }, 20000));
        EXPECT_EQ(answer.locked, lock);
        EXPECT_EQ(gApp.m_bScreenLocked, 0); // unlocked by the password
        EXPECT_EQ(session.m_bLoggedOn, 1);
    }
}

// Alt chords at the lock that are no button's mnemonic type nothing into the password field:
// his password typed after them unlocks the station at the first try.
TEST_F(IdleLockRoadTest, AltChordsTypeNothingIntoThePassword) {
    ASSERT_NO_FATAL_FAILURE(LogOnIdleAMinute());

    int refused = -1;
    SignOffBarAnswer answer([&refused](CSignOffBar* bar) {
        auto* edit = qobject_cast<QLineEdit*>(win::GetDlgItem(bar, CSignOffBar::kIdPassword));
        if (!edit) return;
        for (const char letter : {'y', 'x', 'z', 'j'})
            QTest::keyClick(edit, letter, Qt::AltModifier);
        QTest::keyClicks(edit, QStringLiteral("Dealer#1"));
        QTest::keyClick(edit, Qt::Key_Return);
        refused = bar->FailedPasswords();
        if (bar->isVisible()) { // refused: his password again, alone, lets the test go on
            QTest::keyClicks(edit, QStringLiteral("Dealer#1"));
            QTest::keyClick(edit, Qt::Key_Return);
        }
    });
    now += 61000;
    ASSERT_TRUE(wintest::PumpUntil([&] { return answer.bars == 1; }, 20000));
    ASSERT_TRUE(wintest::PumpUntil([&] { return !frame->SignOffBar()->isVisible(); }, 20000));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(gApp.m_bScreenLocked, 0);
    EXPECT_EQ(session.m_bLoggedOn, 1);
}

// Ctrl+L typed again before its dialog had the keys runs no second dialog over the first, which
// Enter in the second would leave open behind it with the new interval taken.
TEST_F(IdleLockRoadTest, TheLockoutIntervalCommandTypedTwiceRunsOneDialog) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CZOVAMain* frame = app->MainFrame();
    const auto shown = [] {
        std::vector<CLockoutIntervalDlg*> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CLockoutIntervalDlg*>(w); d && d->isVisible())
                dialogs.push_back(d);
        return dialogs;
    };
    // The second command within the first's run; a watch counts the dialogs, then closes them.
    QTimer::singleShot(0, frame, [frame] { frame->RouteCommand(Cmd::AutoLockInterval); });
    int most = 0, ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        most = std::max(most, int(shown().size()));
        if (ticks == 10)
            for (CLockoutIntervalDlg* d : shown())
                d->reject();
    });
    watch.start(50);
    frame->RouteCommand(Cmd::AutoLockInterval);
    ASSERT_TRUE(wintest::PumpUntil([&] { return ticks > 10 && shown().empty(); }, 10000));
    EXPECT_EQ(most, 1);
}
