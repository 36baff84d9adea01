// A market that runs past the exchange's midnight starts the new day at its first event as a
// restart on that day would: yesterday's book, trades and messages go, the numbers go on.

#include "SimClient.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimOptions.h"

#include <QRandomGenerator>

#include <memory>

#include <gtest/gtest.h>

namespace runningnewday {
namespace {

constexpr qint32 kStill = 1010; // a future that does not move
constexpr int kMovingGroup = 0;

} // namespace

class RunningNewDayTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        statePath = root() + QStringLiteral("/market.state");
        QString error;
        ASSERT_TRUE(logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error))
            << error.toStdString();
        moves = LoadExchange().moves;
        for (SimMoves& m : moves)
            m.intervalMs = 0;
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    // The market opened from its state file, as a start of the run command opens it.
    void Open() {
        market = std::make_unique<SimMarket>();
        market->SetMoves(moves);
        market->SetNotices([](const QByteArray&) {});
        QString error;
        ASSERT_TRUE(market->Open(&logon, statePath, &error)) << error.toStdString();
    }
    QList<QByteArray> Ask(const QByteArray& request) {
        QList<QByteArray> replies;
        market->Answer(request, now, [&](const QByteArray& r) { replies.append(r); });
        return replies;
    }

    SimLogon logon;
    QList<SimMoves> moves;
    std::unique_ptr<SimMarket> market;
    QRandomGenerator random{20270105};
    // A minute before the midnight that began the real day: a restart later is on the new day.
    qint32 now = SimLogon::CurrentHostTime() / 86400 * 86400 - 60;
    QString statePath;
};

TEST_F(RunningNewDayTest, TheFirstEventOfTheNewDayStartsItAsARestartWould) {
    // At 23:59 the dealer's buy trades half with another account's sell and rests the rest.
    QList<QByteArray> replies = Ask(OrderRequest(kStill, 1, 820000000, 2000));
    ASSERT_EQ(replies.size(), 2);
    const double yesterdays = WireDouble(replies[1], 98);
    QByteArray sell = OrderRequest(kStill, 2, 820000000, 1000, 1004);
    sell.replace(106, 10, "ACC2      ");
    ASSERT_EQ(Ask(sell).size(), 3);
    ASSERT_EQ(market->BookSize(), 1);
    ASSERT_EQ(market->TradeCount(), 2);
    QList<QByteArray> yesterdaysMessages;
    for (const SimStored& s : market->DayMessages(1001))
        yesterdaysMessages.append(s.message.bytes);
    ASSERT_FALSE(yesterdaysMessages.isEmpty());

    // Half a minute past midnight the prices move.
    now += 90;
    logon.SetHostTime(now);
    market->Move(kMovingGroup, random, SimOptions::DayOf(now), now);
    EXPECT_EQ(market->BookSize(), 0);
    EXPECT_EQ(market->TradeCount(), 0);
    for (const SimStored& s : market->DayMessages(1001)) {
        EXPECT_FALSE(yesterdaysMessages.contains(s.message.bytes)) << Get16(s.message.bytes, 10);
    }
    const QByteArray state = market->State();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(market->State(), state);

    // The sell that would have met yesterday's order rests, under a number not given before.
    replies = Ask(sell);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_GT(WireDouble(replies[1], 98), yesterdays + 1);
}

} // namespace runningnewday
