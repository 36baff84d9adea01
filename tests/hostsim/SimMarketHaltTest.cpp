// A market that cannot write its state cannot trade, and says so to its stations: the first
// change it cannot write is refused and every signed-on station hears a market close of every
// market type with the reason, once; the first change written again brings a market open.

#include "SimClient.h"
#include "platform/fault/FaultInjection.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 kHaltFuture = 1001;
constexpr qint32 kHaltUnderTheBid = 823000000;

class SimMarketHaltTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        Scenario exchange = LoadExchange();
        for (SimMoves& moves : exchange.moves)
            moves.intervalMs = 0;
        sim.Load(exchange);
        auto logon = std::make_unique<SimLogon>();
        QString error;
        ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
        sim.SetLogon(std::move(logon));
        ASSERT_TRUE(sim.OpenMarket(root() + QStringLiteral("/market.state"), &error))
            << error.toStdString();
        ASSERT_TRUE(sim.Listen());
        ASSERT_TRUE(station.Connect(sim.InteractivePort()));
        ASSERT_TRUE(station.Receive(1)); // the invitation
        QByteArray signOn = BlankRequest(2300, 214);
        PutWire(signOn, 40, 1001, 4);
        signOn.replace(44, 8, "Dealer#1");
        signOn.replace(90, 5, "ZOVA1");
        ASSERT_EQ(Codes(Ask(signOn)), QList<int>{2301});
    }
    // The messages that came for a request, up to the invitation after them.
    QList<QByteArray> Ask(const QByteArray& request) {
        station.messages.clear();
        station.Send(request);
        while (station.messages.isEmpty() || Get16(station.messages.last(), 10) != 15000)
            if (!station.Receive(1)) break;
        return station.messages.mid(0, station.messages.size() - 1);
    }
    static QList<int> Codes(const QList<QByteArray>& messages) {
        QList<int> codes;
        for (const QByteArray& m : messages)
            codes << Get16(m, 10);
        return codes;
    }

    CHostSimulator sim;
    SimClient station;
};

} // namespace

TEST_F(SimMarketHaltTest, TheStationsHearOnceThatTheMarketCannotTradeAndThatItTradesAgain) {
    const QByteArray order = OrderRequest(kHaltFuture, 1, kHaltUnderTheBid);
    QList<QByteArray> halted;
    {
        fault::ScopedReset reset;
        fault::FailOnCall("file.write", 1, 1000);
        halted = Ask(order);
        ASSERT_EQ(Codes(halted), (QList<int>{6521, 2042}));
        EXPECT_EQ(Codes(Ask(order)), QList<int>{2042}); // told once
    }
    const QByteArray& close = halted[0];
    EXPECT_EQ(Get16(close, 74), 5); // every market type
    EXPECT_EQ(uchar(close[76]), 0x80);
    EXPECT_EQ(close.mid(80, Get16(close, 78)),
              "Trading is halted: the exchange cannot keep its state.");
    const QList<QByteArray> resumed = Ask(order);
    ASSERT_EQ(Codes(resumed), (QList<int>{6511, 2001, 2073}));
    EXPECT_EQ(resumed[0].mid(80, Get16(resumed[0], 78)),
              "Trading resumes: the exchange keeps its state again.");
    EXPECT_EQ(Codes(Ask(order)), (QList<int>{2001, 2073}));
}
