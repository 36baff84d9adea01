// The market over restarts and failed writes of its state file: a restart takes the market up as
// it stood, a write that fails loses and doubles nothing, and the market then refuses and moves
// nothing until its file reads again.

#include "SimClient.h"
#include "platform/fault/FaultInjection.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimOptions.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <set>
#include <unistd.h>

#include <gtest/gtest.h>

// Apart from the names of the suite's other files, which share a build unit with this one.
namespace restart {
namespace {

constexpr qint32 kMoving = 1001; // the first moving future, from 82.3500
constexpr qint32 kStill = 1010;  // a future that does not move
constexpr qint32 kMovingBid = 823475000;
constexpr int kMovingGroup = 0; // the group of moving futures
constexpr int kRegularLotBook = 1, kStopLossBook = 3, kTouchedBook = 10;

// A stop-loss (book 3) or market-if-touched order (book 10) of the dealer, for the day.
QByteArray StopOrder(qint32 token, int side, int book, qint32 trigger, qint32 price,
                     qint32 quantity = 1000, int user = 1001) {
    QByteArray m =
        OrderRequest(token, side, price, quantity, user, book == kStopLossBook ? 0x28 : 0x18);
    PutWire(m, 10, 2080, 2);
    PutWire(m, 116, quint64(book), 2);
    PutWire(m, 144, quint32(trigger), 4);
    return m;
}
QList<int> Codes(const QList<QByteArray>& messages) {
    QList<int> codes;
    for (const QByteArray& m : messages)
        codes << Get16(m, 10);
    return codes;
}
// The first line where two states differ, for a message that stays short.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> x = a.split('\n'), y = b.split('\n');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            return "line " + std::to_string(i) + ": " + x.value(i).left(80).toStdString() + " | " +
                   y.value(i).left(80).toStdString();
    return {};
}

} // namespace

class RestartTest : public Sandbox {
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
        now = SimLogon::CurrentHostTime();
        ASSERT_NO_FATAL_FAILURE(Open());
    }

    // The market opened from its state file, as a start of the run command (a restart) opens
    // it; what it sends of its own accord collected in `notices`.
    void Open() {
        market.reset();
        market = std::make_unique<SimMarket>();
        market->SetMoves(moves);
        market->SetNotices([this](const QByteArray& m) { notices.append(m); });
        QString error;
        ASSERT_TRUE(market->Open(&logon, statePath, &error)) << error.toStdString();
    }
    // The replies to a request; the notices it made are in `notices`.
    QList<QByteArray> Ask(const QByteArray& request) {
        QList<QByteArray> replies;
        notices.clear();
        market->Answer(request, now, [&](const QByteArray& r) { replies.append(r); });
        return replies;
    }
    // The moving futures move a step; gives their pictures.
    QList<SimWire::SimPicture> Move() {
        notices.clear();
        return market->Move(kMovingGroup, random, SimOptions::DayOf(now), now);
    }
    QByteArray ReadState() const {
        QFile file(statePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteState(const QByteArray& text) const {
        QFile file(statePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    SimLogon logon;
    QList<SimMoves> moves;
    std::unique_ptr<SimMarket> market;
    QList<QByteArray> notices;
    QRandomGenerator random{20270104};
    qint32 now = 0;
    QString statePath;
};

// An order that a modification moved to the book's end, behind an order of a later number, is
// one order after a restart, however the later one trades: the book holds what it held, and
// trades what it held.
TEST_F(RestartTest, AnOrderMovedToTheBooksEndIsOneOrderAfterARestart) {
    const QByteArray a = OrderRequest(kStill, 1, 819000000, 1000);
    QList<QByteArray> replies = Ask(a);
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
    const double first = WireDouble(replies[1], 98);
    ASSERT_EQ(Codes(Ask(OrderRequest(kStill, 1, 820000000, 2000))), (QList<int>{2001, 2073}));
    ASSERT_EQ(Codes(Ask(Again(a, 2040, first))), QList<int>{2074});
    // Half of the later order trades.
    QByteArray sell = OrderRequest(kStill, 2, 820000000, 1000, 1004);
    sell.replace(106, 10, "ACC2      "); // another account's, or it would trade with its own
    ASSERT_EQ(Codes(Ask(sell)), (QList<int>{2001, 2073, 2222}));
    ASSERT_EQ(Codes(notices), QList<int>{2222});
    const QByteArray before = market->State();

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(market->BookSize(), 2);
    EXPECT_TRUE(market->State() == before) << FirstDifference(market->State(), before);
    // A sell reaching both trades the 2000 they hold and rests the rest.
    sell = OrderRequest(kStill, 2, 819000000, 3000, 1004);
    sell.replace(106, 10, "ACC2      ");
    replies = Ask(sell);
    qint32 traded = 0;
    for (const QByteArray& m : replies)
        if (Get16(m, 10) == 2222) traded += I32(m, 100);
    EXPECT_EQ(traded, 2000);
    EXPECT_EQ(market->BookSize(), 1);
}

// A day of random orders, modifications, cancellations, stop-loss and market-if-touched orders
// and price moves, the market restarted from its state file now and then: at every step each
// order's filled, open and cancelled quantities add up to what was ordered, the book holds the
// open orders, no order triggers twice, and no picture crosses; each restart takes the market up
// as it stood.
TEST_F(RestartTest, ARandomDayWithRestartsLosesAndDoublesNothing) {
    struct Tracked {
        QByteArray request;
        qint32 volume = 0, filled = 0, left = 0, cancelled = 0, price = 0;
        bool buy = false, waits = false;
        int triggers = 0;
    };
    QMap<double, Tracked> orders;
    QList<double> open; // the numbers of the open orders, for picking one
    std::set<double> touched;
    const auto take = [&](const QByteArray& m) {
        const int code = Get16(m, 10);
        if (code == 2001 || code == 2081) return;
        const double number = WireDouble(m, code == 2222 || code == 2212 ? 40 : 98);
        touched.insert(number);
        Tracked& o = orders[number];
        switch (code) {
        case 2073:
            EXPECT_EQ(o.volume, 0) << "confirmed twice";
            o.volume = I32(m, 132);
            o.left = I32(m, 128);
            o.price = I32(m, 140);
            o.buy = Get16(m, 118) == 1;
            o.waits = Get16(m, 116) != kRegularLotBook;
            break;
        case 2074:
            o.volume = I32(m, 132);
            o.left = I32(m, 128);
            o.price = I32(m, 140);
            break;
        case 2075:
            o.cancelled += I32(m, 128);
            o.left = 0;
            break;
        case 2212:
            EXPECT_TRUE(o.waits);
            ++o.triggers;
            o.waits = false;
            break;
        case 2222:
            o.filled += I32(m, 100);
            o.left = I32(m, 78);
            EXPECT_EQ(I32(m, 108), o.filled);
            EXPECT_EQ(I32(m, 70), o.volume);
            break;
        default:
            ADD_FAILURE() << "refused: " << code << " error " << Get16(m, 12);
        }
    };
    const auto check = [&](int step) {
        open.clear();
        for (auto it = orders.cbegin(); it != orders.cend(); ++it)
            if (it->left > 0) open.append(it.key());
        for (const double number : std::exchange(touched, {})) {
            const Tracked& o = orders[number];
            ASSERT_EQ(o.filled + o.left + o.cancelled, o.volume) << "step " << step;
            ASSERT_GE(o.left, 0) << "step " << step;
            ASSERT_LE(o.triggers, 1) << "step " << step;
        }
        ASSERT_EQ(market->BookSize(), open.size()) << "step " << step;
        for (const qint32 token : {kMoving, kMoving + 1}) {
            const std::optional<SimWire::SimPicture> p = market->Picture(token);
            ASSERT_TRUE(p.has_value());
            ASSERT_LT(p->buyPrice, p->sellPrice) << "step " << step << " token " << token;
        }
        // The quiet future has the book's orders alone.
        qint32 bestBuy = 0, bestSell = 0;
        for (const double number : open) {
            const Tracked& o = orders[number];
            if (o.waits || Get32(o.request, 54) != quint32(kStill)) continue;
            if (o.buy)
                bestBuy = std::max(bestBuy, o.price);
            else if (!bestSell || o.price < bestSell)
                bestSell = o.price;
        }
        if (bestBuy && bestSell) {
            ASSERT_LT(bestBuy, bestSell) << "step " << step;
        }
    };

    const qint32 tokens[] = {kMoving, kMoving + 1, kStill};
    now = SimLogon::CurrentHostTime() / 86400 * 86400 + 60; // the day's first minute
    int made = 0, restarts = 0;
    for (int step = 1; made < 1500; ++step, ++now) {
        const int action = int(random.bounded(100));
        QList<QByteArray> messages;
        if (action < 50) {
            const qint32 token = tokens[random.bounded(3)];
            const qint32 reference = token == kStill ? 820000000 : market->Picture(token)->ltp;
            const qint32 price = reference + SimWire::kTick * (qint32(random.bounded(9)) - 4);
            const int side = 1 + int(random.bounded(2));
            const qint32 quantity = 1000 * (1 + qint32(random.bounded(6)));
            const int user = random.bounded(2) ? 1001 : 1004;
            QByteArray request;
            if (action < 8) {
                // A stop-loss or market-if-touched order, its trigger near the market.
                request = StopOrder(token, side, random.bounded(2) ? kStopLossBook : kTouchedBook,
                                    price, price, quantity, user);
            } else {
                request = OrderRequest(token, side, price, quantity, user,
                                       action < 12 ? 0x02 : 0x08); // some immediate-or-cancel
            }
            messages = Ask(request);
            ASSERT_GE(messages.size(), 2) << "step " << step;
            orders[WireDouble(messages[1], 98)].request = request;
            ++made;
        } else if (action < 80 && !open.isEmpty()) {
            const double number = open[random.bounded(int(open.size()))];
            const Tracked& o = orders[number];
            if (action < 65 && !o.waits && Get16(o.request, 10) == 2000) {
                QByteArray modified = Again(o.request, 2040, number);
                PutWire(modified, 132, quint64(1000 * (1 + random.bounded(6))), 4);
                PutWire(modified, 140,
                        quint32(o.price + SimWire::kTick * (qint32(random.bounded(5)) - 2)), 4);
                messages = Ask(modified);
            } else {
                messages = Ask(Again(o.request, 2070, number));
            }
        } else {
            ASSERT_FALSE(Move().isEmpty()) << "step " << step;
        }
        for (const QByteArray& m : messages + notices)
            take(m);
        ASSERT_NO_FATAL_FAILURE(check(step));
        if (step % 400 == 0) {
            const QByteArray before = market->State();
            ASSERT_NO_FATAL_FAILURE(Open());
            ++restarts;
            ASSERT_TRUE(market->State() == before)
                << "step " << step << ", " << FirstDifference(market->State(), before);
            ASSERT_NO_FATAL_FAILURE(check(step));
        }
    }
    EXPECT_GE(restarts, 4);
    // The day did what it is meant to: trades, triggers, cancellations.
    int fills = 0, triggers = 0, cancelled = 0;
    for (const Tracked& o : orders) {
        fills += o.filled > 0;
        triggers += o.triggers;
        cancelled += o.cancelled > 0;
    }
    EXPECT_GT(fills, 100);
    EXPECT_GT(triggers, 10);
    EXPECT_GT(cancelled, 100);
}

// After a write that failed the market goes on as its file holds it, and tells the stations what
// it does of its own accord as before: the moving market's fill of a resting order.
TEST_F(RestartTest, AfterAFailedWriteTheMarketStillTellsTheStations) {
    const fault::ScopedReset disarm;
    QList<QByteArray> replies = Ask(OrderRequest(kMoving, 1, kMovingBid - SimWire::kTick, 10000));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
    const double resting = WireDouble(replies[1], 98);
    fault::FailOnCall("file.write", 1);
    ASSERT_EQ(Codes(Ask(OrderRequest(kStill, 1, 820000000))), QList<int>{2042});
    fault::Reset();
    int told = 0;
    for (int step = 0; step < 5000 && !told; ++step) {
        ASSERT_FALSE(Move().isEmpty());
        for (const QByteArray& m : notices)
            told += Get16(m, 10) == 2222 && WireDouble(m, 40) == resting;
    }
    EXPECT_GT(told, 0);
}

// Once written, a state file that is gone (with its drive, or removed) or cannot be read when a
// write failed is a failure, not a fresh market: the market refuses every request with the
// refusal its window shows and moves no prices, leaving the file as it is, until the file reads
// again; it then goes on from it, its numbers too.
TEST_F(RestartTest, AMarketThatCannotReadItsFileAgainRefusesAndMovesNothing) {
    const fault::ScopedReset disarm;
    const QByteArray unreadable = "zova-hostsim market " +
                                  SimOptions::Today().toString(Qt::ISODate).toLatin1() +
                                  "\nnumbers 1100000000000001 0\norder 0\nend\n";
    const struct {
        const char* name;
        bool gone, writeFails;
    } cases[] = {{"gone with its drive", true, true},
                 {"removed", true, false},
                 {"a record that cannot be read", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statePath = root() + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".state");
        ASSERT_NO_FATAL_FAILURE(Open());
        QList<QByteArray> replies = Ask(OrderRequest(kStill, 1, 820000000));
        ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
        const double first = WireDouble(replies[1], 98);
        ASSERT_EQ(Codes(Ask(OrderRequest(kMoving, 1, 823525000))), (QList<int>{2001, 2073, 2222}));
        const QByteArray kept = ReadState();
        if (c.gone)
            ASSERT_TRUE(QFile::remove(statePath));
        else
            ASSERT_NO_FATAL_FAILURE(WriteState(unreadable));
        const QByteArray damaged = ReadState();

        if (c.writeFails) fault::FailOnCall("file.write", 1);
        replies = Ask(OrderRequest(kStill, 1, 819000000));
        fault::Reset();
        ASSERT_EQ(Codes(replies), QList<int>{2042});
        EXPECT_EQ(Get16(replies[0], 12), 16586);
        replies = Ask(OrderRequest(kStill, 1, 819000000));
        ASSERT_EQ(Codes(replies), QList<int>{2042});
        EXPECT_EQ(Get16(replies[0], 12), 16586);
        EXPECT_TRUE(Move().isEmpty());
        EXPECT_EQ(ReadState(), damaged);

        // The drive is back.
        ASSERT_NO_FATAL_FAILURE(WriteState(kept));
        replies = Ask(OrderRequest(kStill, 1, 819000000));
        ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
        EXPECT_EQ(WireDouble(replies[1], 98), first + 2);
        EXPECT_EQ(market->BookSize(), 2);
        EXPECT_EQ(market->TradeCount(), 1);
        EXPECT_FALSE(Move().isEmpty());
    }
}

// A batch that reached the file but was told failed (its sync failed) is not taken by a restart:
// the refused order is not in the book, and its number goes to the next order.
TEST_F(RestartTest, ABatchToldFailedIsNotTakenByARestart) {
    const fault::ScopedReset disarm;
    fault::FailOnCall("file.sync", 1);
    ASSERT_EQ(Codes(Ask(OrderRequest(kStill, 1, 820000000))), QList<int>{2042});
    fault::Reset();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(market->BookSize(), 0);
    const QList<QByteArray> replies = Ask(OrderRequest(kStill, 1, 820000000));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000001.0);
}

// A stop-loss or market-if-touched order whose change cannot be written is refused as every
// order is, in the order's own layout that its window reads.
TEST_F(RestartTest, AStopOrderThatCannotBeWrittenIsRefusedAsEveryOrder) {
    const fault::ScopedReset disarm;
    for (const int book : {kStopLossBook, kTouchedBook}) {
        SCOPED_TRACE(book);
        fault::FailOnCall("file.write", 1);
        const QList<QByteArray> replies =
            Ask(StopOrder(kStill, 2, book, 819000000, 818000000, 3000));
        ASSERT_EQ(Codes(replies), QList<int>{2042});
        EXPECT_EQ(Get16(replies[0], 12), 16586);
        ASSERT_EQ(replies[0].size(), 240);
        EXPECT_EQ(I32(replies[0], 54), kStill);
        EXPECT_EQ(Get16(replies[0], 116), book);
        EXPECT_EQ(I32(replies[0], 132), 3000);
    }
    fault::Reset();
    EXPECT_EQ(market->BookSize(), 0);
}

// The state file's heading names the day of what it holds: a batch after midnight belongs to the
// new day, and the file is written whole under its heading, without yesterday's order.
TEST_F(RestartTest, ABatchAfterMidnightIsUnderTheNewDaysHeading) {
    ASSERT_EQ(Codes(Ask(OrderRequest(kStill, 1, 820000000))), (QList<int>{2001, 2073}));
    now = (now / 86400 + 1) * 86400 + 30; // half a minute into the next day
    ASSERT_EQ(Codes(Ask(OrderRequest(kStill, 1, 819000000))), (QList<int>{2001, 2073}));
    const QList<QByteArray> lines = ReadState().split('\n');
    EXPECT_EQ(lines.value(0),
              "zova-hostsim market " + SimOptions::DayOf(now).toString(Qt::ISODate).toLatin1());
    EXPECT_EQ(lines.count("end"), 1); // one whole write, the new order alone in it
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QByteArray& l) { return l.startsWith("order "); }),
              1);
}

// A second market is refused the state file a running one keeps, and told where that one
// listens and its process.
TEST_F(RestartTest, ASecondMarketIsToldWhereTheRunningOneListens) {
    market->SayWhere(17000);
    SimMarket second;
    second.SetMoves(moves);
    QString error;
    EXPECT_FALSE(second.Open(&logon, statePath, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("(port 17000, process %1)").arg(::getpid())))
        << error.toStdString();
    EXPECT_FALSE(second.IsOpen());
}

// A market that runs past the exchange's midnight starts the new day at its first event as a
// restart on that day would: yesterday's book, trades and messages go, the numbers go on.
TEST_F(RestartTest, TheFirstEventOfTheNewDayStartsItAsARestartWould) {
    // A minute before the midnight that began the real day: a restart later is on the new day.
    now = SimLogon::CurrentHostTime() / 86400 * 86400 - 60;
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
    Move();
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

} // namespace restart
