/*
 * Drives the exchange clock from a fake time source and checks the times, texts and repaint
 * requests that result. The fixture's `now` feeds `ExchangeTime`, a test moves it by hand, and
 * `OnTick` then makes the clock take the new time over. The last test alone starts the real timer
 * and waits for it in an event loop.
 */
#include "shell/ExchangeClock.h"
#include "services/ExchangeTime.h"
#include "shell/HostCodes.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// 2024-01-05 09:15:00 exchange time as seconds since 1970 UTC.
constexpr std::int64_t kMorning = 1704426300;

class ExchangeClockTest : public ::testing::Test {
protected:
    // The source returns milliseconds while `now` counts seconds, hence the factor 1000.
    void SetUp() override {
        ExchangeTime::SetClock([this] { return now * 1000; });
        clock.m_fnRepaintCaption = [this] { ++repaints; };
    }
    // The installed source captures the fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { ExchangeTime::SetClock({}); }
    CExchangeClock clock;
    std::int64_t now = kMorning;
    int repaints = 0;
};

TEST_F(ExchangeClockTest, WithoutSignOnShowsTheWorkstationsTime) {
    clock.OnTick();
    EXPECT_EQ(clock.GetTime(), kMorning);
    EXPECT_EQ(clock.GetExchangeTime(), kMorning);
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("09:15:00"));
    EXPECT_EQ(clock.GetDateText(), QStringLiteral("05 Jan 2024"));
    EXPECT_EQ(clock.GetCaptionText(), QStringLiteral("            05 Jan 2024    09:15:00"));
    EXPECT_EQ(repaints, 1);
}

// Adding `kHostEpochOffset` turns a host time into seconds since 1970. Here the offset comes to
// 125 s, and with one more second passed 09:15:00 becomes 09:17:06.
TEST_F(ExchangeClockTest, HostTimeSetsTheOffset) {
    const std::int64_t host = kMorning - kHostEpochOffset + 125; // the host is 125 s ahead
    clock.SetHostTime(host);
    EXPECT_EQ(clock.GetOffset(), host + kHostEpochOffset - kMorning);
    // `GetTime` returns what the last tick stored, while `GetExchangeTime` is computed at the
    // call.
    EXPECT_EQ(clock.GetTime(), 0); // no tick yet
    now += 1;
    EXPECT_EQ(clock.GetExchangeTime(), host + kHostEpochOffset + 1); // live value
    clock.OnTick();
    EXPECT_EQ(clock.GetTime(), host + kHostEpochOffset + 1);
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("09:17:06"));
}

TEST_F(ExchangeClockTest, OneRepaintPerSecond) {
    clock.OnTick();
    clock.OnTick(); // a doubled timer message within the same second
    EXPECT_EQ(repaints, 1);
    now += 1;
    clock.OnTick();
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("09:15:01"));
}

TEST_F(ExchangeClockTest, MidnightChangesDateAndTimeTogether) {
    // From 09:15:00 to midnight is 86400 - 32400 - 900 = 53100 s; one less gives the day's last
    // second.
    now = kMorning + (24 * 3600 - 9 * 3600 - 15 * 60) - 1; // 23:59:59
    clock.OnTick();
    EXPECT_EQ(clock.GetDateText(), QStringLiteral("05 Jan 2024"));
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("23:59:59"));
    now += 1;
    clock.OnTick();
    EXPECT_EQ(clock.GetDateText(), QStringLiteral("06 Jan 2024"));
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(clock.GetCaptionText(), QStringLiteral("            06 Jan 2024    00:00:00"));
}

TEST_F(ExchangeClockTest, TimesBeyond2038) {
    // Host times are kept in 64 bits: 2040-03-01 12:00:00 exchange time.
    now = 2214172800 + 12 * 3600 - 19800;
    // The time is above 2147483647, the largest value that 32 signed bits hold.
    clock.OnTick();
    EXPECT_EQ(clock.GetTime(), now);
    EXPECT_EQ(clock.GetDateText(), QStringLiteral("01 Mar 2040"));
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("12:00:00"));
}

TEST_F(ExchangeClockTest, NoMainFrameNoRepaintButTheTimeMoves) {
    clock.m_fnRepaintCaption = nullptr;
    clock.OnTick();
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("09:15:00"));
    // The caption stays empty here although the time text has moved on.
    EXPECT_EQ(clock.GetCaptionText(), QString());
}

TEST_F(ExchangeClockTest, StartedClockTicksOnItsThread) {
    QEventLoop loop;
    clock.m_fnRepaintCaption = [&] { loop.quit(); };
    QTimer guard;
    guard.setSingleShot(true);
    // A clock that never ticks ends the loop with 1 after ten seconds, so the test fails instead
    // of hanging.
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    guard.start(10000);
    ASSERT_TRUE(clock.Start());
    EXPECT_EQ(loop.exec(), 0);
    clock.Stop();
    // The fake time stood still during the wait, so the text is the same however long the first
    // tick took.
    EXPECT_EQ(clock.GetTimeText(), QStringLiteral("09:15:00"));
}

} // namespace
