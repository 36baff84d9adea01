// The run command's exchange with several stations signed on at once: what the market does to an
// order or a trade reaches the stations of the order's own user, at once, whoever or whatever
// made the change, and no other user's station.

#include "SimClient.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Named apart: the folder's tests are built together.
namespace stations {

constexpr int kInvitation = 15000;

int Code(const QByteArray& m) {
    return Get16(m, 10);
}
quint64 Sequence(const QByteArray& m) {
    return (quint64(Get32(m, 22)) << 32) | Get32(m, 26);
}
// The user an order's or a trade's message is of.
int UserOf(const QByteArray& m) {
    const int code = Code(m);
    const bool trade = code == 2222 || code == 2212 || code == 2282 || code == 2287;
    return int(Get32(m, trade ? 54 : 168));
}

// One work station on the market's interactive side, signed on as one user.
class Station {
public:
    Station(quint16 port, int user, const char* password, const char* newPassword = "") {
        EXPECT_TRUE(m_client.Connect(port));
        EXPECT_TRUE(m_client.Receive(1)); // the invitation
        m_client.messages.clear();
        QByteArray signOn = BlankRequest(2300, 214);
        PutWire(signOn, 40, quint64(user), 4);
        signOn.replace(44, 8, QByteArray(password).leftJustified(8, '\0'));
        signOn.replace(52, 8, QByteArray(newPassword).leftJustified(8, '\0'));
        signOn.replace(90, 5, "ZOVA1");
        const QList<QByteArray> replies = Ask(signOn);
        EXPECT_TRUE(replies.size() == 1 && Code(replies[0]) == 2301 && Get16(replies[0], 12) == 0)
            << user;
    }
    // The replies to a request, up to the invitation that follows them.
    QList<QByteArray> Ask(const QByteArray& request) {
        m_client.Send(request);
        while (m_client.messages.isEmpty() || Code(m_client.messages.last()) != kInvitation)
            if (!m_client.Receive(1)) {
                ADD_FAILURE() << "no invitation after " << Code(request);
                break;
            }
        QList<QByteArray> replies = std::exchange(m_client.messages, {});
        replies.removeLast();
        return replies;
    }
    // What the station was sent since it last asked or looked: a request the market does not
    // answer brings an invitation behind all of it.
    QList<QByteArray> Received() { return Ask(Request(9999)); }
    // The messages of the day's orders and trades the station holds, by their numbers.
    QMap<quint64, QByteArray> kept;
    void Keep(const QList<QByteArray>& messages) {
        for (const QByteArray& m : messages)
            if (Sequence(m)) kept[Sequence(m)] = m;
    }

private:
    SimClient m_client;
};

class StationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scenario exchange = LoadExchange();
        for (SimMoves& moves : exchange.moves)
            moves.intervalMs = 0; // the prices move when the test moves them
        sim.Load(exchange);
        auto logon = std::make_unique<SimLogon>();
        QString error;
        ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
        sim.SetLogon(std::move(logon));
        ASSERT_TRUE(sim.OpenMarket(QString(), &error)) << error.toStdString();
        ASSERT_TRUE(sim.Listen());
    }
    std::unique_ptr<Station> SignsOn(int user, const char* password, const char* newPassword = "") {
        return std::make_unique<Station>(sim.InteractivePort(), user, password, newPassword);
    }

    CHostSimulator sim;
};

// Dealer 1002's resting buy and stop-loss buy, traded and triggered by the moving market, and
// his resting sell that dealer 1001's order trades with: each fill and trigger reaches 1002's
// station, none the station of 1001 or of the corporate manager.
TEST_F(StationsTest, TheMarketsNoticesReachTheOrdersOwnUserAlone) {
    const auto dealer = SignsOn(1001, "Dealer#1");
    const auto other = SignsOn(1002, "Kipo@RW5", "Other#02");
    const auto manager = SignsOn(1007, "Corp#Mgr");

    QByteArray stop = OrderRequest(kFuture, 1, kOffer + 4 * SimWire::kTick, 1000, 1002, 0x28);
    PutWire(stop, 10, 2080, 2);
    PutWire(stop, 116, 3, 2); // the stop-loss book
    PutWire(stop, 144, quint32(kOffer), 4);
    const QByteArray orders[] = {OrderRequest(kFuture, 1, kBid, 1000, 1002),
                                 OrderRequest(kQuiet, 2, 820000000, 1000, 1002), stop};
    QList<double> numbers;
    for (const QByteArray& order : orders) {
        const QList<QByteArray> replies = other->Ask(order);
        ASSERT_EQ(Code(replies.last()), 2073);
        numbers << WireDouble(replies.last(), 98);
    }

    // 1001's buy trades with 1002's resting sell: the fill of each goes to its own.
    QByteArray buy = OrderRequest(kQuiet, 1, 820000000);
    buy.replace(106, 10, "ACC2      "); // another account: no trade with an account's own order
    const QList<QByteArray> bought = dealer->Ask(buy);
    ASSERT_EQ(bought.size(), 3);
    EXPECT_EQ(UserOf(bought[2]), 1001);
    for (int step = 0; step < 5000 && sim.Market().BookSize() > 0; ++step)
        sim.MoveMarket(0);
    ASSERT_EQ(sim.Market().BookSize(), 0);
    EXPECT_EQ(dealer->Received(), QList<QByteArray>{});
    EXPECT_EQ(manager->Received(), QList<QByteArray>{});

    QMap<double, QList<int>> told; // by order: the codes of what its user was told
    for (const QByteArray& m : other->Received()) {
        EXPECT_EQ(UserOf(m), 1002) << Code(m);
        told[WireDouble(m, 40)] << Code(m);
    }
    ASSERT_EQ(told.keys(), (QList<double>{numbers[0], numbers[1], numbers[2]}));
    EXPECT_EQ(told[numbers[2]].takeFirst(), 2212); // the stop-loss order's trigger
    for (const QList<int>& codes : told) {
        EXPECT_FALSE(codes.isEmpty());
        EXPECT_EQ(codes.count(2222), codes.size());
    }
}

// The corporate manager modifies and cancels the dealer's trade and closes his orders by a quick
// cancellation, his spread order among them: each change reaches the dealer's station at once.
// What the dealer's station holds after a later message of his own and a download from the last
// of them is every message of his orders and trades the market kept: none skipped.
TEST_F(StationsTest, AManagersChangeReachesTheSignedOnDealerAtOnceAndNoDownloadSkipsIt) {
    const auto dealer = SignsOn(1001, "Dealer#1");
    const auto manager = SignsOn(1007, "Corp#Mgr");
    dealer->Keep(dealer->Ask(OrderRequest(kFuture, 1, kOffer)));
    dealer->Keep(dealer->Ask(OrderRequest(kQuiet, 1, 820000000)));
    QByteArray spread = OrderRequest(kFuture, 2, 0);
    spread.resize(404, '\0');
    PutWire(spread, 10, 2100, 2);
    PutWire(spread, 38, 404, 2);
    PutWire(spread, 244, quint64(kQuiet), 4);
    PutWire(spread, 244 + 40, 1, 2);
    PutWire(spread, 244 + 54, 1000, 4);
    spread[244 + 76] = 'O';
    ASSERT_EQ(Code(dealer->Ask(spread).value(0)), 2124);

    QByteArray change = BlankRequest(5445, 154);
    PutWire(change, 72, 1, 4); // the dealer's trade
    PutWire(change, 86, 1000, 4);
    change[104] = '1';
    change.replace(106, 10, "ACC2      ");
    QByteArray cancel = change;
    PutWire(cancel, 10, 5440, 2);
    QByteArray quick = BlankRequest(2060, 240);
    PutWire(quick, 54, quint32(-1), 4);
    PutWire(quick, 116, 8, 2); // every book
    PutWire(quick, 118, 3, 2); // both sides
    PutWire(quick, 166, 1, 2);
    PutWire(quick, 168, 1001, 4);
    quick.replace(172, 5, "ZOVA1");
    quick[201] = 'A';
    PutWire(quick, 214, 3, 2);
    const struct {
        const char* name;
        QByteArray request;
        QList<int> dealerGets;
    } actions[] = {
        {"trade modification", change, {2287}},
        {"trade cancellation", cancel, {2282}},
        {"quick cancellation", quick, {2231, 2130}},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        const QList<QByteArray> answered = manager->Ask(a.request);
        const QList<QByteArray> got = dealer->Received();
        QList<int> codes;
        for (const QByteArray& m : got) {
            codes << Code(m);
            EXPECT_TRUE(answered.contains(m)) << Code(m); // as the manager was told it
        }
        EXPECT_EQ(codes, a.dealerGets);
        dealer->Keep(got);
    }
    EXPECT_EQ(manager->Received(), QList<QByteArray>{});

    // A later message of the dealer's own; then his download from the last he holds.
    dealer->Keep(dealer->Ask(OrderRequest(kQuiet, 1, 819000000)));
    QByteArray download = BlankRequest(7000, 48);
    download[8] = '1';
    PutWire(download, 40, dealer->kept.lastKey(), 8);
    for (const QByteArray& m : dealer->Ask(download))
        if (Code(m) == 7021) dealer->Keep({m.mid(40)});
    QSet<quint64> journal;
    for (const SimStored& stored : sim.Market().DayMessages(1001))
        if (stored.part == SimMarket::kJournalPart &&
            stored.sequence >= SimMarket::kJournalFirstSequence)
            journal.insert(stored.sequence);
    const QList<quint64> held = dealer->kept.keys();
    EXPECT_EQ(QSet<quint64>(held.cbegin(), held.cend()), journal);
}

// A station's download brings the messages of its user's orders and trades it missed: those the
// market made before the station signed on. One made after its sign-on reached it live, and the
// station holds it until its download ends; a download that brought it too would show it twice.
TEST_F(StationsTest, EveryMessageReachesAStationOnceLiveOrInItsDownload) {
    // The dealer's first station books an order; his second signs on, and before it asks for
    // its download the first books another, which the second is sent at once.
    const auto booked = [](const QList<QByteArray>& replies) {
        return !replies.isEmpty() && Get16(replies.last(), 10) == 2073;
    };
    const auto first = SignsOn(1001, "Dealer#1");
    ASSERT_TRUE(booked(first->Ask(OrderRequest(kQuiet, 1, 819000000))));
    const auto second = SignsOn(1001, "Dealer#1");
    ASSERT_TRUE(booked(first->Ask(OrderRequest(kQuiet, 1, 818000000))));

    QMap<quint64, int> had; // by sequence number: how often the second station was given it
    QByteArray download = BlankRequest(7000, 48);
    download[8] = '1';
    for (const QByteArray& m : second->Ask(download)) {
        const QByteArray message = Get16(m, 10) == 7021 ? m.mid(40) : m; // a download's wraps it
        if (Get16(message, 10) == 2073) ++had[Sequence(message)];
    }
    QMap<quint64, int> journal;
    for (const SimStored& stored : sim.Market().DayMessages(1001))
        if (stored.part == SimMarket::kJournalPart &&
            stored.sequence >= SimMarket::kJournalFirstSequence)
            journal[stored.sequence] = 1;
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(had, journal);
}

} // namespace stations
