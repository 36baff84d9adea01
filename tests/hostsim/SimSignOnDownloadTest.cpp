// A station's download brings the messages of its user's orders and trades it missed: those the
// market made before the station signed on. One made after its sign-on reached it live, and the
// station holds it until its download ends; a download that brought it too would show it twice.

#include "SimClient.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

constexpr int kSignOnInvitation = 15000;

quint64 JournalSequence(const QByteArray& m) {
    return (quint64(Get32(m, 22)) << 32) | Get32(m, 26);
}

// A station signed on as a user: what it was sent, up to the invitation behind it.
class SignedOnStation {
public:
    SignedOnStation(quint16 port, int user, const char* password) {
        EXPECT_TRUE(m_client.Connect(port));
        EXPECT_TRUE(m_client.Receive(1)); // the invitation
        m_client.messages.clear();
        QByteArray signOn = BlankRequest(2300, 214);
        PutWire(signOn, 40, quint64(user), 4);
        signOn.replace(44, 8, QByteArray(password).leftJustified(8, '\0'));
        signOn.replace(90, 5, "ZOVA1");
        const QList<QByteArray> replies = Ask(signOn);
        EXPECT_TRUE(replies.size() == 1 && Get16(replies.value(0), 10) == 2301) << user;
    }
    QList<QByteArray> Ask(const QByteArray& request) {
        m_client.Send(request);
        while (m_client.messages.isEmpty() ||
               Get16(m_client.messages.last(), 10) != kSignOnInvitation)
            if (!m_client.Receive(1)) {
                ADD_FAILURE() << "no invitation after " << Get16(request, 10);
                break;
            }
        QList<QByteArray> replies = std::exchange(m_client.messages, {});
        replies.removeLast();
        return replies;
    }

private:
    SimClient m_client;
};

} // namespace

TEST(SimSignOnDownload, EveryMessageReachesAStationOnceLiveOrInItsDownload) {
    Scenario exchange = LoadExchange();
    for (SimMoves& moves : exchange.moves)
        moves.intervalMs = 0;
    CHostSimulator sim;
    sim.Load(exchange);
    auto logon = std::make_unique<SimLogon>();
    QString error;
    ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
    sim.SetLogon(std::move(logon));
    ASSERT_TRUE(sim.OpenMarket(QString(), &error)) << error.toStdString();
    ASSERT_TRUE(sim.Listen());

    // The dealer's first station books an order; his second signs on, and before it asks for
    // its download the first books another, which the second is sent at once.
    const auto booked = [](const QList<QByteArray>& replies) {
        return !replies.isEmpty() && Get16(replies.last(), 10) == 2073;
    };
    SignedOnStation first(sim.InteractivePort(), 1001, "Dealer#1");
    ASSERT_TRUE(booked(first.Ask(OrderRequest(kQuiet, 1, 819000000))));
    SignedOnStation second(sim.InteractivePort(), 1001, "Dealer#1");
    ASSERT_TRUE(booked(first.Ask(OrderRequest(kQuiet, 1, 818000000))));

    QMap<quint64, int> had; // by sequence number: how often the second station was given it
    QByteArray download = BlankRequest(7000, 48);
    download[8] = '1';
    for (const QByteArray& m : second.Ask(download)) {
        const QByteArray message = Get16(m, 10) == 7021 ? m.mid(40) : m; // a download's wraps it
        if (Get16(message, 10) == 2073) ++had[JournalSequence(message)];
    }
    QMap<quint64, int> journal;
    for (const SimStored& stored : sim.Market().DayMessages(1001))
        if (stored.part == SimMarket::kJournalPart &&
            stored.sequence >= SimMarket::kJournalFirstSequence)
            journal[stored.sequence] = 1;
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(had, journal);
}
