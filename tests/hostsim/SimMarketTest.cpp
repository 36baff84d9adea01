// The run command's exchange as one market: its answers come from its own book, prices, users
// and numbers, and its numbers go on over a restart.

#include "SimClient.h"
#include "protocol/Wire.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimChartHistory.h"
#include "tools/hostsim/SimOptions.h"

#include <QFile>
#include <QMap>

#include <cstring>

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr qint32 kFuture = 1001; // the first future, moving from 82.3500
constexpr qint32 kQuiet = 1010;  // a future that does not move
constexpr qint32 kBid = 823475000, kOffer = 823525000, kLast = 823500000;

qint32 I32(const QByteArray& m, int at) {
    return qint32(Get32(m, at));
}
// The same order asked again under another code (a modification, a cancellation), naming its
// number.
QByteArray Again(QByteArray order, int code, double number) {
    PutWire(order, 10, quint64(code), 2);
    PutWireDouble(order, 98, number);
    return order;
}

// A spread order (2100), two-leg (2102) or three-leg order (2104) of the dealer: leg 1 sold, leg 2
// bought for a buy spread (side 1), at a price difference.
QByteArray SpreadOrder(int code, qint32 leg1, qint32 leg2, int side, qint32 difference,
                       int user = 1001) {
    QByteArray m = OrderRequest(leg1, side == 1 ? 2 : 1, 0, 1000, user);
    m.resize(404, '\0');
    PutWire(m, 10, quint64(code), 2);
    PutWire(m, 38, 404, 2);
    PutWire(m, 240, quint32(difference), 4);
    PutWire(m, 244, quint64(leg2), 4);
    PutWire(m, 244 + 40, quint64(side), 2);
    PutWire(m, 244 + 54, 1000, 4);
    m[244 + 76] = 'O';
    return m;
}

} // namespace

class MarketTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        statePath = root() + QStringLiteral("/market.state");
    }

    // The exchange as the run command starts it, its prices standing still where they open;
    // with a state file when asked.
    void Start(bool withState = false) {
        client.reset();
        sim = std::make_unique<CHostSimulator>();
        Scenario exchange = LoadExchange();
        for (SimMoves& moves : exchange.moves)
            moves.intervalMs = 0;
        sim->Load(exchange);
        auto logon = std::make_unique<SimLogon>();
        QString error;
        ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
        sim->SetLogon(std::move(logon));
        ASSERT_TRUE(sim->OpenMarket(withState ? statePath : QString(), &error))
            << error.toStdString();
        ASSERT_TRUE(sim->Listen());
        client = std::make_unique<SimClient>();
        ASSERT_TRUE(client->Connect(sim->InteractivePort()));
        ASSERT_TRUE(client->Receive(1)); // the invitation
        client->messages.clear();
    }

    // The replies to a request, up to the invitation that follows them.
    QList<QByteArray> Ask(const QByteArray& request) {
        client->messages.clear();
        client->Send(request);
        while (client->messages.isEmpty() || Get16(client->messages.last(), 10) != 15000) {
            if (!client->Receive(1)) {
                ADD_FAILURE() << "no invitation after " << Get16(request, 10);
                return client->messages;
            }
        }
        return client->messages.mid(0, client->messages.size() - 1);
    }
    static QList<int> Codes(const QList<QByteArray>& replies) {
        QList<int> codes;
        for (const QByteArray& r : replies)
            codes << Get16(r, 10);
        return codes;
    }

    std::unique_ptr<CHostSimulator> sim;
    std::unique_ptr<SimClient> client;
    QString statePath;
};

// An order that reaches the other side's best price is filled whole at once at that price, which
// the contract's picture then shows as traded; one that does not stays in the book, where the
// outstanding orders of its dealer find it, on any of the market's contracts, until it is modified
// into a fill or cancelled; an immediate-or-cancel order that cannot trade is cancelled; the book
// refuses what it does not hold.
TEST_F(MarketTest, OrdersTradeAgainstTheLivePricesOrWaitInTheBook) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* name;
        QByteArray order;
        QList<int> codes;
        qint32 fillPrice; // 0: no fill
    } cases[] = {
        {"buy at the offer", OrderRequest(kFuture, 1, kOffer), {2001, 2073, 2222}, kOffer},
        {"sell through the bid", OrderRequest(kFuture, 2, kBid - 50000), {2001, 2073, 2222}, kBid},
        {"market buy", OrderRequest(kFuture, 1, 0, 1000, 1001, 0x48), {2001, 2073, 2222}, kOffer},
        {"buy below the offer", OrderRequest(kFuture, 1, 822925000, 2000), {2001, 2073}, 0},
        {"sell on a quiet future", OrderRequest(kQuiet, 2, 830000000), {2001, 2073}, 0},
        {"unfillable immediate or cancel",
         OrderRequest(kFuture, 1, kBid, 1000, 1001, 0x02),
         {2001, 2073, 2075},
         0},
    };
    double number = 1100000000000000;
    qint32 fill = 0;
    QByteArray resting; // the confirmation of the buy below the offer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_EQ(Codes(replies), c.codes);
        if (WireDouble(replies[1], 98) == 1100000000000004.0) resting = replies[1];
        number += 1;
        EXPECT_EQ(WireDouble(replies[1], 98), number);
        EXPECT_EQ(I32(replies[1], 128), I32(c.order, 132)); // all of it remains
        if (!c.fillPrice) continue;
        const QByteArray& trade = replies[2];
        EXPECT_EQ(WireDouble(trade, 40), number);
        EXPECT_EQ(I32(trade, 96), ++fill);
        EXPECT_EQ(I32(trade, 100), I32(c.order, 132));
        EXPECT_EQ(I32(trade, 104), c.fillPrice);
        EXPECT_EQ(I32(trade, 78), 0); // nothing remains
        EXPECT_EQ(trade.mid(112, 2), Get16(c.order, 118) == 1 ? "B " : "S ");
        EXPECT_EQ(trade.mid(136, 16), c.order.mid(58, 16)); // the contract
    }
    EXPECT_EQ(sim->Market().BookSize(), 2);
    const SimWire::SimPicture* picture = sim->Market().Picture(kFuture);
    EXPECT_EQ(picture->volume, 3000);
    EXPECT_EQ(picture->ltp, kOffer); // the market buy's
    EXPECT_EQ(picture->low, kBid);

    // The branch manager asks for the dealer's outstanding orders of each contract (1040).
    const auto outstanding = [&](qint32 token, char action = ' ', double buyBoundary = 0) {
        QByteArray inquiry = BlankRequest(1040, 150);
        PutWire(inquiry, 40, 5, 2);
        PutWire(inquiry, 42, quint64(token), 4);
        inquiry[46] = '1';
        inquiry.replace(51, 5, "ZOVA1");
        PutWire(inquiry, 56, 1, 2);
        PutWire(inquiry, 58, 1001, 4);
        inquiry.replace(62, 10, "ALL       ");
        PutWireDouble(inquiry, 106, buyBoundary);
        inquiry[122] = action;
        const QList<QByteArray> replies = Ask(inquiry);
        EXPECT_EQ(Codes(replies), QList<int>{1041});
        return replies.value(0);
    };
    QByteArray page = outstanding(kFuture);
    ASSERT_EQ(page.size(), 408);
    EXPECT_EQ(Get16(page, 44), 1); // one buy order
    EXPECT_EQ(Get16(page, 46), 0);
    EXPECT_EQ(I32(page, 56), 1001);
    EXPECT_EQ(I32(page, 56 + 20), -822925000); // a buy's price negated
    EXPECT_EQ(WireDouble(page, 56 + 30), 1100000000000004.0);
    EXPECT_EQ(I32(page, 56 + 38), 2000);
    EXPECT_EQ(WireDouble(page, 392), 2000.0);
    page = outstanding(kQuiet);
    EXPECT_EQ(Get16(page, 46), 1);
    EXPECT_EQ(I32(page, 224 + 20), 830000000);
    // Nothing after the last order.
    EXPECT_EQ(Get16(outstanding(kFuture, 'D', 1100000000000004.0), 44), 0);

    // Modified to the offer, the order trades; the sell is cancelled; neither is held any more.
    QList<QByteArray> replies =
        Ask(Again(OrderRequest(kFuture, 1, kOffer, 2000), 2040, 1100000000000004.0));
    ASSERT_EQ(Codes(replies), (QList<int>{2074, 2222}));
    EXPECT_GT(I32(replies[0], 152), I32(resting, 152)); // an entry time of its own
    EXPECT_EQ(I32(replies[1], 100), 2000);
    replies = Ask(Again(OrderRequest(kQuiet, 2, 830000000), 2070, 1100000000000005.0));
    EXPECT_EQ(Codes(replies), QList<int>{2075});
    EXPECT_EQ(sim->Market().BookSize(), 0);
    replies = Ask(Again(OrderRequest(kQuiet, 2, 830000000), 2070, 1100000000000005.0));
    ASSERT_EQ(Codes(replies), QList<int>{2072});
    EXPECT_EQ(Get16(replies[0], 12), 16419);
    replies = Ask(Again(OrderRequest(kFuture, 1, kOffer), 2040, 1100000000000099.0));
    ASSERT_EQ(Codes(replies), QList<int>{2042});
    EXPECT_EQ(Get16(replies[0], 12), 16419);
}

// Spread, two-leg and three-leg orders are confirmed and kept in the book: the spread outstanding
// orders and the spread market by price of their legs show them; they are modified and cancelled
// by their kind, and what the book does not hold is refused.
TEST_F(MarketTest, SpreadOrdersStayInTheBookUntilCancelled) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QList<QByteArray> replies = Ask(SpreadOrder(2100, 1001, 1002, 1, 2500000));
    ASSERT_EQ(Codes(replies), QList<int>{2124});
    const double spread = WireDouble(replies[0], 98);
    EXPECT_EQ(spread, 1100000000000001.0);
    EXPECT_EQ(Codes(Ask(SpreadOrder(2100, 1001, 1002, 2, 3000000))), QList<int>{2124});
    EXPECT_EQ(Codes(Ask(SpreadOrder(2102, 1001, 1002, 1, 0))), QList<int>{2125});
    replies = Ask(SpreadOrder(2104, 1001, 1003, 1, 0));
    ASSERT_EQ(Codes(replies), QList<int>{2126});
    const double threeLeg = WireDouble(replies[0], 98);

    // Another user's spread orders of the legs, asked by a branch manager (1240).
    QByteArray inquiry = BlankRequest(1240, 78);
    PutWire(inquiry, 40, 5, 2);
    PutWire(inquiry, 44, 1001, 4);
    PutWire(inquiry, 48, 1002, 4);
    inquiry.replace(54, 5, "ZOVA1");
    PutWire(inquiry, 60, 1, 2);
    PutWire(inquiry, 62, 1001, 4);
    inquiry.replace(68, 10, "ALL       ");
    replies = Ask(inquiry);
    ASSERT_EQ(Codes(replies), QList<int>{1241});
    const QByteArray& list = replies[0];
    ASSERT_EQ(Get16(list, 48), 3); // both spreads and the two-leg order of these legs
    EXPECT_EQ(Get16(list, 50), 1);
    EXPECT_EQ(I32(list, 52), 1001);
    EXPECT_EQ(Get16(list, 52 + 4), 1);
    EXPECT_EQ(WireDouble(list, 52 + 10), spread);
    EXPECT_EQ(I32(list, 52 + 18), -2500000); // a buy's difference negated
    EXPECT_EQ(I32(list, 52 + 22), 1000);
    EXPECT_EQ(list.mid(52 + 36, 5), "ZOVA1");
    EXPECT_EQ(I32(list, 100 + 18), 3000000);

    // The spread market by price of the legs (1022): one level a side.
    QByteArray depth = BlankRequest(1022, 112);
    PutWire(depth, 44, 1001, 4);
    PutWire(depth, 78, 1002, 4);
    replies = Ask(depth);
    ASSERT_EQ(Codes(replies), QList<int>{1023});
    EXPECT_EQ(I32(replies[0], 40), 1001);
    EXPECT_EQ(Get16(replies[0], 68), 1);
    EXPECT_EQ(I32(replies[0], 70), 1000);
    EXPECT_EQ(I32(replies[0], 74), 2500000);
    EXPECT_EQ(I32(replies[0], 118 + 6), 3000000);
    EXPECT_EQ(WireDouble(replies[0], 176), 1000.0);

    replies = Ask(Again(SpreadOrder(2118, 1001, 1002, 1, 2750000), 2118, spread));
    ASSERT_EQ(Codes(replies), QList<int>{2136});
    EXPECT_EQ(I32(replies[0], 240), 2750000);
    EXPECT_EQ(Codes(Ask(Again(SpreadOrder(2106, 1001, 1002, 1, 0), 2106, spread))),
              QList<int>{2130});
    EXPECT_EQ(Codes(Ask(Again(SpreadOrder(2106, 1001, 1003, 1, 0), 2106, threeLeg))),
              QList<int>{2132});
    replies = Ask(Again(SpreadOrder(2106, 1001, 1002, 1, 0), 2106, spread));
    ASSERT_EQ(Codes(replies), QList<int>{2127});
    EXPECT_EQ(Get16(replies[0], 12), 16419);
    EXPECT_EQ(sim->Market().BookSize(), 2);
}

// A trade is changed by the member: its details (1700), its modification (5445) taken and done
// (5446, 2287) with the new account, its cancellation (5440) taken and done (5441, 2282), each
// done notice naming the trade by its order, fill number and trade time; a cancelled trade cannot
// be changed again.
TEST_F(MarketTest, TradesAreChangedFromTheMarketsOwnTrades) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QList<QByteArray> filled = Ask(OrderRequest(kFuture, 1, kOffer));
    ASSERT_EQ(Codes(filled), (QList<int>{2001, 2073, 2222}));
    const QByteArray& trade = filled[2];

    QByteArray details = BlankRequest(1700, 44);
    PutWire(details, 40, 1, 4);
    QList<QByteArray> replies = Ask(details);
    ASSERT_EQ(Codes(replies), QList<int>{1701});
    EXPECT_EQ(I32(replies[0], 40), kFuture);
    EXPECT_EQ(replies[0].mid(44, 16), "FUTCURUSDINR    ");
    EXPECT_EQ(I32(replies[0], 72), 1);
    EXPECT_EQ(I32(replies[0], 76), 1000);
    EXPECT_EQ(I32(replies[0], 80), kOffer);
    EXPECT_EQ(replies[0].mid(104, 1), "1");
    EXPECT_EQ(replies[0].mid(106, 10), "ACC1      ");

    QByteArray change = BlankRequest(5445, 154);
    PutWire(change, 72, 1, 4);
    PutWire(change, 86, 1000, 4);
    change[104] = '1';
    change.replace(106, 10, "ACC2      ");
    change.replace(126, 12, "PART02      ");
    replies = Ask(change);
    ASSERT_EQ(Codes(replies), (QList<int>{5446, 2287}));
    EXPECT_EQ(replies[0].mid(40), change.mid(40));
    const QByteArray& modified = replies[1];
    for (const int at : {40, 96, 114}) // order number, fill number, trade time
        EXPECT_EQ(modified.mid(at, 4), trade.mid(at, 4)) << at;
    EXPECT_EQ(modified.mid(58, 10), "ACC2      ");
    EXPECT_EQ(modified.mid(172, 10), "ACC1      ");
    EXPECT_EQ(modified.mid(182, 12), "PART02      ");
    EXPECT_EQ(I32(modified, 168), 1000);

    PutWire(change, 10, 5440, 2);
    replies = Ask(change);
    ASSERT_EQ(Codes(replies), (QList<int>{5441, 2282}));
    EXPECT_EQ(replies[1].mid(96, 4), trade.mid(96, 4));
    EXPECT_EQ(replies[1].mid(114, 4), trade.mid(114, 4));
    replies = Ask(change);
    ASSERT_EQ(Codes(replies), QList<int>{5441});
    EXPECT_EQ(Get16(replies[0], 12), 16419);
    EXPECT_EQ(Codes(Ask(details)), QList<int>{1701});
    EXPECT_EQ(Get16(client->messages[0], 12), 16419);
}

// The market's numbers go on over a restart: orders and trades from where the last run left
// them, and the day's book with them; a state of an earlier day keeps its numbers only. A state
// the market cannot read stops it from opening, and is left as it was.
TEST_F(MarketTest, ARestartGoesOnFromTheNumbersTheLastRunGave) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kOffer))), (QList<int>{2001, 2073, 2222}));
    EXPECT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));

    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(sim->Market().BookSize(), 1);
    EXPECT_EQ(sim->Market().TradeCount(), 1);
    QList<QByteArray> replies = Ask(OrderRequest(kFuture, 2, kBid));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073, 2222}));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000003.0);
    EXPECT_EQ(I32(replies[2], 96), 2);

    // The state of yesterday: the numbers go on, the orders and trades ended with their day.
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    QByteArray text = state.readAll();
    state.close();
    const QByteArray today = SimOptions::Today().toString(Qt::ISODate).toLatin1();
    text.replace(today, SimOptions::Today().addDays(-1).toString(Qt::ISODate).toLatin1());
    ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    state.write(text);
    state.close();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(sim->Market().BookSize(), 0);
    EXPECT_EQ(sim->Market().TradeCount(), 0);
    replies = Ask(OrderRequest(kFuture, 1, kOffer));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000004.0);
    EXPECT_EQ(I32(replies[2], 96), 3);

    ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    state.write("zova-hostsim market 2027-01-04\nnumbers many 3\n");
    state.close();
    client.reset();
    sim = std::make_unique<CHostSimulator>();
    sim->SetLogon(std::make_unique<SimLogon>());
    QString error;
    EXPECT_FALSE(sim->OpenMarket(statePath, &error));
    EXPECT_TRUE(error.startsWith(statePath)) << error.toStdString();
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), "zova-hostsim market 2027-01-04\nnumbers many 3\n");
}

// The quotes, the market inquiry, the market by price and by aggregate are the contract's live
// picture; a contract the market does not move has no figures, one it does not know is refused.
TEST_F(MarketTest, QuotesAndDepthsAreTheLivePicture) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const int code : {1120, 1130}) {
        SCOPED_TRACE(code);
        QByteArray quote = BlankRequest(code, 46);
        PutWire(quote, 40, quint64(kFuture), 4);
        PutWire(quote, 44, 1, 2);
        QList<QByteArray> replies = Ask(quote);
        ASSERT_EQ(Codes(replies), QList<int>{code + 1});
        const QByteArray& q = replies[0];
        const qint32 figures[] = {kFuture, 1000, kBid, 1000, kOffer, kLast};
        const int at[] = {40, 50, 54, 58, 62, 66};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(I32(q, at[i]), figures[i]) << at[i];
        EXPECT_EQ(Get16(q, 46), 2); // open for trading
        PutWire(quote, 40, quint64(kQuiet), 4);
        replies = Ask(quote);
        ASSERT_EQ(Codes(replies), QList<int>{code + 1});
        EXPECT_EQ(I32(replies[0], 66), 0);
        PutWire(quote, 40, 999999, 4);
        replies = Ask(quote);
        ASSERT_EQ(Codes(replies), QList<int>{code + 1});
        EXPECT_EQ(Get16(replies[0], 12), 16012);
    }

    QByteArray inquiry = BlankRequest(1000, 46);
    PutWire(inquiry, 40, quint64(kFuture), 4);
    PutWire(inquiry, 44, 1, 2);
    QList<QByteArray> replies = Ask(inquiry);
    ASSERT_EQ(Codes(replies), QList<int>{1001});
    EXPECT_EQ(replies[0].size(), 144);
    EXPECT_EQ(I32(replies[0], 52), kLast);
    EXPECT_EQ(I32(replies[0], 68), kLast); // the previous close
    EXPECT_EQ(I32(replies[0], 96), kBid);
    EXPECT_EQ(I32(replies[0], 108), kOffer);

    QByteArray depth = BlankRequest(1020, 48);
    PutWire(depth, 40, quint64(kFuture), 4);
    PutWire(depth, 44, 1, 2);
    replies = Ask(depth);
    ASSERT_EQ(Codes(replies), QList<int>{1021});
    const QByteArray& mbp = replies[0];
    EXPECT_EQ(I32(mbp, 52), kLast);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(I32(mbp, 74 + 10 * level), 1000 + 1000 * level);
        EXPECT_EQ(I32(mbp, 78 + 10 * level), kBid - 25000 * level);
        EXPECT_EQ(I32(mbp, 124 + 10 * level + 4), kOffer + 25000 * level);
    }
    EXPECT_EQ(WireDouble(mbp, 174), 15000.0);

    // The standard cumulative quantity: level by level, mid price 82.3500; the user's quantity
    // of 3000 to buy takes the two best levels.
    QByteArray aggregate = BlankRequest(1680, 48);
    PutWire(aggregate, 40, quint64(kFuture), 4);
    replies = Ask(aggregate);
    ASSERT_EQ(Codes(replies), QList<int>{1681});
    EXPECT_EQ(Get16(replies[0], 46), 5);
    EXPECT_EQ(I32(replies[0], 56), kLast);
    EXPECT_EQ(I32(replies[0], 60 + 48), 3000);
    EXPECT_EQ(I32(replies[0], 60 + 48 + 4), 823458333);
    EXPECT_DOUBLE_EQ(WireDouble(replies[0], 60 + 8), 1000 * 82.3475 * 1000 * 100);
    EXPECT_EQ(I32(replies[0], 60 + 16), 30); // (82.3500 - 82.3475) / 82.3500 in 1e-4 %
    QByteArray userQuantity = BlankRequest(1684, 64);
    PutWire(userQuantity, 40, quint64(kFuture), 4);
    PutWire(userQuantity, 46, 1, 2);
    PutWire(userQuantity, 48, 3000, 4);
    replies = Ask(userQuantity);
    ASSERT_EQ(Codes(replies), QList<int>{1685});
    EXPECT_EQ(I32(replies[0], 48), 3000);
    EXPECT_EQ(I32(replies[0], 60), 823458333);
    EXPECT_EQ(I32(replies[0], 68), kBid - 25000);
}

// The active securities are the contracts that traded today with their live figures.
TEST_F(MarketTest, TheActiveSecuritiesAreWhatTheMarketTraded) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QList<QByteArray> replies = Ask(BlankRequest(1070, 40));
    ASSERT_EQ(Codes(replies), QList<int>{1071});
    EXPECT_EQ(Get16(replies[0], 40), 0); // a market standing still traded nothing

    // A market that moves: every moving contract traded; EURINR and USDINR are assets, no
    // contracts of it.
    CHostSimulator moving;
    moving.Load(LoadExchange());
    auto logon = std::make_unique<SimLogon>();
    QString error;
    ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
    moving.SetLogon(std::move(logon));
    ASSERT_TRUE(moving.OpenMarket(QString(), &error));
    ASSERT_TRUE(moving.Listen());
    // A port of this run's own, so that simultaneous runs do not hear each other.
    ASSERT_TRUE(moving.StartBroadcast(
        QHostAddress(QStringLiteral("239.194.8.11")),
        QString::number(10000 + (QCoreApplication::applicationPid() + 3) % 50000)));
    ASSERT_TRUE(WaitFor([&] { return moving.DatagramsSent() >= 20; }, 10000));
    SimClient c;
    ASSERT_TRUE(c.Connect(moving.InteractivePort()));
    ASSERT_TRUE(c.Receive(1));
    c.Send(BlankRequest(1070, 40));
    ASSERT_TRUE(c.Receive(3)); // two messages of entries, then the invitation
    const QByteArray& first = c.messages[1];
    ASSERT_EQ(Get16(first, 10), 1071);
    const int count = Get16(first, 40) + Get16(c.messages[2], 40);
    EXPECT_EQ(count, 4 + 32); // four futures and the options of two series
    const qint32 token = I32(first, 42);
    EXPECT_EQ(token, kFuture);
    const SimWire::SimPicture* p = moving.Market().Picture(token);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(I32(first, 42 + 12), 1000); // traded, and no more than the picture now says
    EXPECT_LE(I32(first, 42 + 12), p->volume);
    EXPECT_GT(WireDouble(first, 42 + 4), 0.0);
    EXPECT_EQ(I32(first, 42 + 20), kLast); // it opened where it closed
    // An option's trades are valued at premium and strike (81.50) together.
    const int option = 42 + 36 * 4;
    ASSERT_EQ(I32(first, option), 1241);
    EXPECT_GT(WireDouble(first, option + 4), I32(first, option + 12) * 81.5 * 100);
}

// The users of the market are the logon script's: the user lists, states and password resets of
// the managers' dialogs, the user and branch limits with the value of the users' open orders
// used, and the report download of a user's trades of the day.
TEST_F(MarketTest, UsersLimitsAndReportsAreTheMarketsOwn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kOffer))), (QList<int>{2001, 2073, 2222}));
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));

    for (const int code : {5126, 5135}) {
        QByteArray list = BlankRequest(code, 48);
        list.replace(40, 5, "ZOVA1");
        const QList<QByteArray> replies = Ask(list);
        ASSERT_EQ(Codes(replies), QList<int>{code + 1});
        ASSERT_EQ(Get16(replies[0], 40), 9);
        EXPECT_EQ(I32(replies[0], 48), 1001);
        EXPECT_EQ(I32(replies[0], 48 + 4 * 8), 1009);
    }

    // States: 1001 active, 1002 to set his password (inactive), 1003 locked (disabled). An
    // active user's password is not reset; a disabled one's is, and he is then inactive.
    const auto state = [&](int user) {
        QByteArray ask = BlankRequest(5322, 44);
        PutWire(ask, 40, quint64(user), 4);
        const QList<QByteArray> replies = Ask(ask);
        return replies.value(0).mid(44, 1) + QByteArray::number(Get16(replies.value(0), 12));
    };
    EXPECT_EQ(state(1001), "A0");
    EXPECT_EQ(state(1002), "I0");
    EXPECT_EQ(state(1003), "D0");
    EXPECT_EQ(state(4242).right(5), "16273");
    const auto reset = [&](int user) {
        QByteArray ask = BlankRequest(5740, 58);
        PutWire(ask, 40, quint64(user), 4);
        ask.replace(45, 8, "Kipo@RW5");
        const QList<QByteArray> replies = Ask(ask);
        EXPECT_EQ(Codes(replies), QList<int>{5741});
        return Get16(replies.value(0), 12);
    };
    EXPECT_EQ(reset(1001), 16063);
    EXPECT_EQ(reset(1003), 0);
    EXPECT_EQ(state(1003), "I0");
    EXPECT_EQ(sim->Logon()->Password(1003), "Kipo@RW5");

    // The dealer's limits: of branch 1, unlimited until set, his open buy order's value used.
    QByteArray view = BlankRequest(5128, 208);
    view.replace(40, 5, "ZOVA1");
    PutWire(view, 74, 1001, 4);
    QList<QByteArray> replies = Ask(view);
    ASSERT_EQ(Codes(replies), QList<int>{5129});
    EXPECT_EQ(Get16(replies[0], 46), 1);
    EXPECT_EQ(replies[0].mid(48, 9), "User 1001");
    EXPECT_EQ(WireDouble(replies[0], 112), -1.0);
    EXPECT_EQ(WireDouble(replies[0], 128), 820000000.0 * 1000);
    EXPECT_EQ(WireDouble(replies[0], 96), 820000000.0 * 1000); // the branch's
    QByteArray set = replies[0];
    PutWire(set, 10, 5730, 2);
    PutWireDouble(set, 112, 5e15);
    replies = Ask(set);
    ASSERT_EQ(Codes(replies), QList<int>{5731});
    EXPECT_EQ(WireDouble(replies[0], 112), 5e15);
    EXPECT_EQ(WireDouble(Ask(view).value(0), 112), 5e15);
    QByteArray branches = BlankRequest(5122, 46);
    branches.replace(40, 5, "ZOVA1");
    replies = Ask(branches);
    ASSERT_EQ(Codes(replies), QList<int>{5123});
    EXPECT_EQ(Get16(replies[0], 40), 1);
    EXPECT_EQ(Get16(replies[0], 48), 1);
    QByteArray branch = BlankRequest(5124, 136);
    branch.replace(40, 5, "ZOVA1");
    PutWire(branch, 70, 1, 2);
    replies = Ask(branch);
    ASSERT_EQ(Codes(replies), QList<int>{5125});
    EXPECT_EQ(replies[0].mid(45, 11), "MAIN BRANCH");
    EXPECT_EQ(WireDouble(replies[0], 88), 820000000.0 * 1000);

    // The report download of the dealer: his member, name and today, his one trade, the count of
    // the packets; then the connection ends.
    QByteArray signOn = BlankRequest(1900, 214);
    PutWire(signOn, 40, 1001, 4);
    signOn.replace(44, 8, "Dealer#1");
    signOn.replace(90, 5, "ZOVA1");
    client->messages.clear();
    client->Send(signOn);
    ASSERT_TRUE(client->Receive(4));
    EXPECT_EQ(Codes(client->messages), (QList<int>{1901, 1827, 1827, 1827}));
    const QByteArray& header = client->messages[1];
    EXPECT_EQ(header.at(40), 'H');
    EXPECT_EQ(header.mid(48, 5), "ZOVA1");
    EXPECT_EQ(I32(header, 78), 1001);
    EXPECT_EQ(I32(header, 42), SimLogon::CurrentHostTime() / 86400 * 86400);
    const QByteArray& records = client->messages[2];
    EXPECT_EQ(records.at(40), 'R');
    ASSERT_EQ(Get16(records, 70), 1);
    EXPECT_EQ(I32(records, 72 + 34), kOffer);
    EXPECT_EQ(I32(records, 72 + 88), 1); // the trade number
    EXPECT_EQ(Get16(records, 72 + 86), 2);
    EXPECT_EQ(I32(client->messages[3], 42), 3);
    EXPECT_TRUE(client->Closed());
}

// Every contract of the run command carries its dates as the exchange's contract file holds them:
// its last trading day (its expiry) and its value date two weekdays later, in the logon stream
// (7305) and in the master file the logon window's Upload loads. The asset update (7325) carries
// the volatility the market prices the asset's options at.
TEST_F(MarketTest, ContractsCarryTheirDatesAndAssetsTheirVolatility) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QList<SimLogon::Contract> contracts = sim->Logon()->Contracts();
    ASSERT_EQ(contracts.size(), 240 + 32);
    QMap<qint32, std::pair<qint32, qint32>> streamed; // by token: value date, last trading day
    for (const SimLogon::Contract& c : contracts) {
        const QByteArray update = SimLogon::ContractUpdate(c, 1400000000);
        EXPECT_EQ(I32(update, 62), c.Expiry());
        streamed[c.token] = {I32(update, 126), I32(update, 130)};
    }
    // The first future: its last trading day 01JAN2027 (a Friday), its value date 05JAN2027,
    // both at 14:30.
    const qint32 day = 86400, halfPastTwo = 52200;
    const qint32 first = qint32(QDate(1980, 1, 1).daysTo(QDate(2027, 1, 1))) * day + halfPastTwo;
    EXPECT_EQ(streamed[kFuture], std::pair(first + 4 * day, first));

    QFile master(SourcePath("tools/hostsim/master/cd_contract.txt"));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly | QIODevice::Text));
    master.readLine(); // its heading
    int lines = 0;
    while (!master.atEnd()) {
        const QList<QByteArray> fields = master.readLine().trimmed().split('|');
        if (fields.size() < 29) continue;
        const qint32 token = fields[0].toInt();
        SCOPED_TRACE(token);
        ASSERT_TRUE(streamed.contains(token));
        EXPECT_EQ(fields[27].toInt(), streamed[token].first);
        EXPECT_EQ(fields[28].toInt(), streamed[token].second);
        ++lines;
    }
    EXPECT_EQ(lines, 4 + 32);

    // The reference data stream of a first logon: its assets with their volatility (USDINR's
    // options are priced at 6 %, EURINR has none).
    QByteArray update = BlankRequest(7300, 82);
    QList<QByteArray> assets;
    sim->Logon()->Answer(update, [&](const QByteArray& m) {
        if (Get16(m, 10) == 7325) assets << m;
    });
    ASSERT_EQ(assets.size(), 1);
    ASSERT_EQ(Get16(assets[0], 40), 2);
    EXPECT_EQ(assets[0].mid(42, 6), "USDINR");
    EXPECT_EQ(I32(assets[0], 42 + 12), 60000);
    EXPECT_EQ(I32(assets[0], 42 + 26 + 12), 0);
}

// The chart history follows the market: the day's ticks end at a contract's last price, the
// days' bars at its previous close; a future that does not move stands where the nearest moving
// one does.
TEST_F(MarketTest, ChartsEndWhereTheMarketStands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const SimMarket& market = sim->Market();
    const qint64 today = CSimChartHistory::HostToday();
    for (const qint32 token : {kFuture, kQuiet}) {
        SCOPED_TRACE(token);
        const QList<QByteArray> blocks =
            CSimChartHistory::Reply(ChartHistory::IntradayRequest(token), today, 10, &market);
        const std::optional<ChartHistory::Block> last = [&] {
            uint8_t block[ChartHistory::kBlockSize];
            std::memcpy(block, blocks.last().constData(), sizeof block);
            return ChartHistory::ReadBlock(block);
        }();
        ASSERT_TRUE(last && last->count > 0);
        const auto tick = ReadAt<ChartHistory::IntradayTick>(
            last->records, sizeof(ChartHistory::IntradayTick) * size_t(last->count - 1));
        EXPECT_EQ(tick.lastPrice, kLast);
    }
    const QByteArray text =
        *ChartHistory::DailyContractText("FUTCUR", "USDINR", 1, "2027", false, 0, "XX");
    EXPECT_EQ(market.TokenOfChartText(text), kFuture);
    const QList<QByteArray> blocks =
        CSimChartHistory::Reply(*ChartHistory::DailyRequest(text), today, 10, &market);
    uint8_t block[ChartHistory::kBlockSize];
    std::memcpy(block, blocks.last().constData(), sizeof block);
    const std::optional<ChartHistory::Block> bars = ChartHistory::ReadBlock(block);
    ASSERT_TRUE(bars && bars->count > 0);
    const auto bar = ReadAt<ChartHistory::HistoricalBar>(
        bars->records, sizeof(ChartHistory::HistoricalBar) * size_t(bars->count - 1));
    EXPECT_EQ(bar.close, kLast);
}
