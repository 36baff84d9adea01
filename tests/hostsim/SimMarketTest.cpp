// The run command's exchange as one market: its answers come from its own book, prices, users
// and numbers, and its numbers go on over a restart.

#include "SimClient.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/Wire.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimChartHistory.h"
#include "tools/hostsim/SimOptions.h"

#include <QFile>
#include <QMap>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr qint32 kLast = 823500000;
constexpr int kFutures = 0; // the group of moving futures, the first of them kFuture

// An inquiry of dealer 1001 of branch 1 about a contract of the normal market, for all of his
// accounts: the previous trades (1060) and the activity log (1050).
QByteArray DealerInquiry(int code, int length, qint32 token) {
    QByteArray m = BlankRequest(code, length);
    PutWire(m, 40, quint64(token), 4);
    PutWire(m, 44, 1, 2);
    m.replace(46, 5, "ZOVA1");
    PutWire(m, 52, 1, 2);
    PutWire(m, 54, 1001, 4);
    m.replace(58, 10, "ALL       ");
    return m;
}

// A sign-on of a user of member ZOVA1 with his password, to the trading system (2300) or to the
// report download (1900); the dealer's report sign-on, after which the market sends his day's
// trades.
QByteArray SignOn(int code, int user, const char* password) {
    QByteArray m = BlankRequest(code, 214);
    PutWire(m, 40, quint64(user), 4);
    m.replace(44, 8, password);
    m.replace(90, 5, "ZOVA1");
    return m;
}
QByteArray ReportSignOn() {
    return SignOn(1900, 1001, "Dealer#1");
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

// A request with its fields: texts, and numbers in wire order as BytesOf and DoubleBytes give them.
QByteArray With(QByteArray request, std::initializer_list<std::pair<int, QByteArray>> fields) {
    for (const auto& [at, bytes] : fields)
        request.replace(at, bytes.size(), bytes);
    return request;
}
QByteArray BytesOf(quint64 value, int width) {
    QByteArray bytes(width, '\0');
    PutWire(bytes, 0, value, width);
    return bytes;
}
QByteArray DoubleBytes(double value) {
    QByteArray bytes(8, '\0');
    PutWireDouble(bytes, 0, value);
    return bytes;
}

} // namespace

class MarketTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        statePath = root() + QStringLiteral("/market.state");
    }

    // The state file as the market left it yesterday: its day one earlier.
    void MakeTheStateYesterdays() {
        QFile state(statePath);
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        QByteArray text = state.readAll();
        state.close();
        const QByteArray today = SimOptions::Today().toString(Qt::ISODate).toLatin1();
        text.replace(today, SimOptions::Today().addDays(-1).toString(Qt::ISODate).toLatin1());
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(text);
        state.close();
    }
    // A simulator of the run command's exchange and logon script, its market not open yet; its
    // prices standing still where they open when asked.
    static void LoadTheExchange(CHostSimulator& simulator, bool still) {
        Scenario exchange = LoadExchange();
        for (SimMoves& moves : exchange.moves)
            moves.intervalMs = still ? 0 : moves.intervalMs;
        simulator.Load(exchange);
        auto logon = std::make_unique<SimLogon>();
        QString error;
        ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
        simulator.SetLogon(std::move(logon));
    }
    // The exchange as the run command starts it, its prices standing still where they open;
    // with a state file when asked.
    void Start(bool withState = false) {
        client.reset();
        sim = std::make_unique<CHostSimulator>();
        ASSERT_NO_FATAL_FAILURE(LoadTheExchange(*sim, true));
        QString error;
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
    // A user signs on, the dealer unless named: what the market does of its own accord reaches
    // his station.
    void SignsOn(int user = 1001, const char* password = "Dealer#1") {
        const QList<QByteArray> replies = Ask(SignOn(2300, user, password));
        ASSERT_EQ(Codes(replies), QList<int>{2301});
        ASSERT_EQ(Get16(replies[0], 12), 0);
    }
    // The futures move one step; gives what the market sent the station of its own accord.
    QList<QByteArray> Move() {
        const auto notices = [&] { return sim->Log().filter(QStringLiteral("notice")).size(); };
        const qsizetype before = notices();
        client->messages.clear();
        sim->MoveMarket(kFutures);
        EXPECT_TRUE(client->Receive(int(notices() - before)));
        return client->messages;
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
    const std::optional<SimWire::SimPicture> picture = sim->Market().Picture(kFuture);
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

// A special terms order (2020) is acknowledged as such (2021) and otherwise lives as a regular
// one: filled whole at once at the other side's best price, which meets its terms, or kept in the
// book until cancelled. The regular lot's market by order does not list it.
TEST_F(MarketTest, SpecialTermsOrdersTradeWholeOrWaitInTheBook) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto specialTerms = [](QByteArray order) {
        PutWire(order, 10, 2020, 2);
        PutWire(order, 116, 2, 2); // the special terms' book
        return order;
    };
    const struct {
        const char* name;
        QByteArray order;
        QList<int> codes;
    } cases[] = {
        {"buy at the offer",
         specialTerms(OrderRequest(kFuture, 1, kOffer, 3000)),
         {2021, 2073, 2222}},
        {"sell above the offer", specialTerms(OrderRequest(kFuture, 2, 830000000)), {2021, 2073}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_EQ(Codes(replies), c.codes);
        EXPECT_EQ(Get16(replies[1], 116), 2);
        if (c.codes.size() < 3) continue;
        EXPECT_EQ(I32(replies[2], 100), 3000); // whole
        EXPECT_EQ(I32(replies[2], 104), kOffer);
    }
    EXPECT_EQ(sim->Market().Picture(kFuture)->volume, 3000);
    ASSERT_EQ(sim->Market().BookSize(), 1);
    QByteArray mbo = BlankRequest(1010, 48);
    PutWire(mbo, 40, quint64(kFuture), 4);
    PutWire(mbo, 44, 1, 2);
    QList<QByteArray> replies = Ask(mbo);
    ASSERT_EQ(Codes(replies), QList<int>{1011});
    EXPECT_EQ(WireDouble(replies[0], 284), 15000.0); // the picture's sells alone
    replies =
        Ask(Again(specialTerms(OrderRequest(kFuture, 2, 830000000)), 2070, 1100000000000002.0));
    EXPECT_EQ(Codes(replies), QList<int>{2075});
    EXPECT_EQ(sim->Market().BookSize(), 0);
}

// Spread, two-leg and three-leg orders are confirmed and kept in the book: the spread outstanding
// orders and the spread market by price of their legs show them; they are modified and cancelled
// by their kind, and what the book does not hold is refused.
TEST_F(MarketTest, SpreadOrdersStayInTheBookUntilCancelled) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Differences the legs' prices do not reach.
    QList<QByteArray> replies = Ask(SpreadOrder(2100, 1001, 1002, 1, -2500000));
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
    EXPECT_EQ(I32(list, 52 + 18), 2500000); // a buy's difference negated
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
    EXPECT_EQ(I32(replies[0], 74), 2500000); // a buy's difference negated
    EXPECT_EQ(I32(replies[0], 118 + 6), 3000000);
    EXPECT_EQ(WireDouble(replies[0], 176), 1000.0);

    replies = Ask(Again(SpreadOrder(2118, 1001, 1002, 1, -2750000), 2118, spread));
    ASSERT_EQ(Codes(replies), QList<int>{2136});
    EXPECT_EQ(I32(replies[0], 240), -2750000);
    EXPECT_EQ(Codes(Ask(Again(SpreadOrder(2106, 1001, 1002, 1, 0), 2106, spread))),
              QList<int>{2130});
    EXPECT_EQ(Codes(Ask(Again(SpreadOrder(2106, 1001, 1003, 1, 0), 2106, threeLeg))),
              QList<int>{2132});
    replies = Ask(Again(SpreadOrder(2106, 1001, 1002, 1, 0), 2106, spread));
    ASSERT_EQ(Codes(replies), QList<int>{2127});
    EXPECT_EQ(Get16(replies[0], 12), 16419);
    EXPECT_EQ(sim->Market().BookSize(), 2);
}

// A resting order trades when the moving market reaches it: the other members' trades at the
// market's new prices take it, in parts as their quantities go, each at its price, each fill told
// to the dealer's station with what is left of it; while it rests the market's pictures show it at
// its level beside the other members' orders, never crossed with them. What the moves did to the
// book and the trades outlives a restart.
TEST_F(MarketTest, ARestingOrderTradesWhenTheMovingMarketReachesIt) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_NO_FATAL_FAILURE(SignsOn());
    const qint32 price = kBid - SimWire::kTick; // the second level of the buys
    QList<QByteArray> replies = Ask(OrderRequest(kFuture, 1, price, 10000));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
    const double number = WireDouble(replies[1], 98);
    QByteArray depth = BlankRequest(1020, 48);
    PutWire(depth, 40, quint64(kFuture), 4);
    PutWire(depth, 44, 1, 2);
    replies = Ask(depth);
    ASSERT_EQ(Codes(replies), QList<int>{1021});
    EXPECT_EQ(I32(replies[0], 74 + 10), 2000 + 10000);
    EXPECT_EQ(I32(replies[0], 78 + 10), price);
    EXPECT_EQ(Get16(replies[0], 82 + 10), 2 + 1);

    qint32 left = 10000;
    int fills = 0;
    bool restarted = false;
    for (int step = 0; step < 5000 && left > 0; ++step) {
        if (left < 10000 && !restarted) {
            ASSERT_NO_FATAL_FAILURE(Start(true));
            ASSERT_NO_FATAL_FAILURE(SignsOn());
            restarted = true;
            EXPECT_EQ(sim->Market().TradeCount(), fills);
            QByteArray details = BlankRequest(1710, 58);
            details.replace(42, 5, "ZOVA1");
            PutWireDouble(details, 50, number);
            replies = Ask(details);
            ASSERT_EQ(Codes(replies), QList<int>{1711});
            EXPECT_EQ(I32(replies[0], 128), left);
        }
        for (const QByteArray& m : Move()) {
            ASSERT_EQ(Get16(m, 10), 2222);
            EXPECT_EQ(WireDouble(m, 40), number);
            EXPECT_EQ(I32(m, 104), price);
            left -= I32(m, 100);
            EXPECT_EQ(I32(m, 78), left);
            EXPECT_EQ(I32(m, 108), 10000 - left); // filled today
            ++fills;
        }
        const std::optional<SimWire::SimPicture> p = sim->Market().Picture(kFuture);
        ASSERT_TRUE(p.has_value());
        ASSERT_LT(p->buyPrice, p->sellPrice) << step;
        if (left == 0) continue;
        ASSERT_GE(p->buyPrice, price) << step;
        // Within the five levels shown, the order is at its own, beside the other members'.
        if (price < p->buys.last().price) continue;
        const auto level =
            std::find_if(p->buys.cbegin(), p->buys.cend(),
                         [&](const SimWire::SimLevel& l) { return l.price == price; });
        ASSERT_NE(level, p->buys.cend()) << step;
        EXPECT_GE(level->quantity, left) << step;
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(fills, 1); // ten lots, against trades of five at most
    EXPECT_EQ(sim->Market().BookSize(), 0);
    EXPECT_EQ(sim->Market().TradeCount(), fills);
}

// A new order trades with what its price reaches, the best first: a dealer's resting buy above
// the other members' bid takes a sell at a lower price, at the buy's own price, before the other
// members take the rest; the resting buy's fill goes to the stations.
TEST_F(MarketTest, ANewOrderTradesWithTheBooksOrdersWhereTheyAreBest) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SignsOn());
    QList<QByteArray> replies = Ask(OrderRequest(kFuture, 1, kLast, 2000));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073}));
    const double buy = WireDouble(replies[1], 98);
    EXPECT_EQ(sim->Market().Picture(kFuture)->buyPrice, kLast);
    replies = Ask(With(OrderRequest(kFuture, 2, 822000000, 3000, 1004), {{106, "ACC2"}}));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073, 2222, 2222, 2222}));
    const double sell = WireDouble(replies[1], 98);
    const struct {
        double order;
        qint32 quantity, price, left;
    } fills[] = {{sell, 2000, kLast, 1000}, {sell, 1000, kBid, 0}, {buy, 2000, kLast, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QByteArray& m = replies[2 + i];
        EXPECT_EQ(WireDouble(m, 40), fills[i].order);
        EXPECT_EQ(I32(m, 100), fills[i].quantity);
        EXPECT_EQ(I32(m, 104), fills[i].price);
        EXPECT_EQ(I32(m, 78), fills[i].left);
    }
    EXPECT_EQ(sim->Market().BookSize(), 0);
    EXPECT_EQ(sim->Market().Picture(kFuture)->ltp, kBid);
}

// Stop-loss and market-if-touched orders (2080) are taken into the book and wait there, out of the
// pictures, until the market's last price reaches their trigger; each is then told triggered
// (2212), as a regular-lot order now, and trades or waits as one. One whose trigger the market
// has passed already is triggered at once.
TEST_F(MarketTest, StopLossOrdersWaitForTheirTriggerThenTrade) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SignsOn());
    const auto stop = [](int side, int book, qint32 trigger, qint32 price) {
        QByteArray m = OrderRequest(kFuture, side, price, 1000, 1001,
                                    book == 3 ? 0x28 : 0x18); // stop loss or touched, for the day
        PutWire(m, 10, 2080, 2);
        PutWire(m, 116, quint64(book), 2);
        PutWire(m, 144, quint32(trigger), 4);
        return m;
    };
    const struct {
        const char* name;
        QByteArray order;
        bool atOnce;
    } cases[] = {
        {"stop-loss sell under the market", stop(2, 3, kBid, kBid - SimWire::kTick), false},
        {"market-if-touched buy under the market", stop(1, 10, kBid, kBid), false},
        {"stop-loss buy the market passed",
         stop(1, 3, kLast - 4 * SimWire::kTick, kOffer + SimWire::kTick), true},
    };
    QMap<double, const char*> waiting;
    QMap<double, int> triggered; // order: its book type's digit, as the notice says
    QMap<double, qint32> traded;
    const auto take = [&](const QList<QByteArray>& messages) {
        for (const QByteArray& m : messages) {
            const double order = WireDouble(m, 40);
            if (Get16(m, 10) == 2212) {
                EXPECT_FALSE(triggered.contains(order)) << waiting.value(order);
                EXPECT_FALSE(traded.contains(order)) << waiting.value(order);
                triggered[order] = m.at(166);
                EXPECT_NE(uchar(m.at(90)) & 0x30, 0); // what kind it was
            } else if (Get16(m, 10) == 2222) {
                EXPECT_TRUE(triggered.contains(order)) << waiting.value(order);
                traded[order] += I32(m, 100);
            }
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_GE(replies.size(), 2);
        EXPECT_EQ(Codes(replies.mid(0, 2)), (QList<int>{2081, 2073}));
        EXPECT_EQ(Get16(replies[1], 116), Get16(c.order, 116));
        const double number = WireDouble(replies[1], 98);
        waiting[number] = c.name;
        take(replies.mid(2));
        EXPECT_EQ(triggered.contains(number), c.atOnce);
    }
    // The waiting orders are not among the market's levels.
    const std::optional<SimWire::SimPicture> p = sim->Market().Picture(kFuture);
    EXPECT_EQ(p->buyPrice, kBid);
    EXPECT_EQ(p->buyQty, 1000);
    for (int step = 0; step < 5000 && traded.size() < 3; ++step)
        take(Move());
    EXPECT_EQ(triggered,
              (QMap<double, int>{
                  {waiting.firstKey(), '1'}, {waiting.keys()[1], '1'}, {waiting.lastKey(), '1'}}));
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        EXPECT_EQ(traded.value(it.key()), 1000) << it.value();
    EXPECT_EQ(sim->Market().BookSize(), 0);
    // A station that was away gets the triggers in the dealer's download.
    int downloaded = 0;
    for (const SimStored& stored : sim->Market().DayMessages(1001))
        downloaded += stored.message.code() == 2212;
    EXPECT_EQ(downloaded, 3);
}

// What does not trade at once of an immediate-or-cancel order is cancelled at once, for every kind
// of order: a regular order after what it took of the book, and the spread, two-leg and three-leg
// orders, which never trade (two-leg and three-leg orders always come immediate-or-cancel); a
// spread for the day stays in the book.
TEST_F(MarketTest, WhatAnImmediateOrderCannotTradeAtOnceIsCancelled) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SignsOn());
    const auto immediate = [](QByteArray order) {
        order[164] = 0x02;
        for (const int leg : {244, 324})
            if (order.size() > leg + 74) order[leg + 74] = 0x02;
        return order;
    };
    ASSERT_EQ(Codes(Ask(With(OrderRequest(kFuture, 2, kLast, 1000, 1004), {{106, "ACC2"}}))),
              (QList<int>{2001, 2073}));
    const struct {
        const char* name;
        QByteArray order;
        QList<int> codes;
        int cancelled; // the place of its cancellation among the replies
    } cases[] = {
        // Its fill and the rest of it cancelled; the resting sell's fill goes to its own user.
        {"regular order",
         immediate(OrderRequest(kFuture, 1, kLast, 3000)),
         {2001, 2073, 2222, 2075},
         3},
        {"spread", immediate(SpreadOrder(2100, kFuture, 1002, 1, -2500000)), {2124, 2130}, 1},
        {"two-leg order", immediate(SpreadOrder(2102, kFuture, 1002, 1, 0)), {2125, 2131}, 1},
        {"three-leg order", immediate(SpreadOrder(2104, kFuture, 1003, 1, 0)), {2126, 2132}, 1},
        {"spread for the day", SpreadOrder(2100, kFuture, 1002, 1, -2500000), {2124}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_EQ(Codes(replies), c.codes);
        if (c.cancelled < 0) continue;
        const bool regular = c.codes[0] == 2001;
        const QByteArray& cancelled = replies[c.cancelled];
        EXPECT_EQ(WireDouble(cancelled, 98), WireDouble(replies[regular ? 1 : 0], 98));
        EXPECT_EQ(I32(cancelled, 128), regular ? 2000 : 1000); // what was left
    }
    EXPECT_EQ(sim->Market().BookSize(), 1);
}

// A quick cancellation closes the orders of the book it selects, each told by its own message,
// and its count (1730) says how many it would close on each side; the dealer's kill switch
// closes every order of his, the trading member's every order of the member's users.
TEST_F(MarketTest, QuickCancellationsAndKillSwitchesCloseTheBooksOrders) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto enter = [&](const QByteArray& order) {
        const QList<QByteArray> replies = Ask(order);
        EXPECT_EQ(Codes(replies).last(), Get16(order, 10) == 2000 ? 2073 : 2124);
        return WireDouble(replies.last(), 98);
    };
    const double buys[] = {enter(OrderRequest(kFuture, 1, 822925000)),
                           enter(OrderRequest(kFuture, 1, 822900000, 2000))};
    const double sell = enter(OrderRequest(kQuiet, 2, 830000000));
    const double spread = enter(SpreadOrder(2100, kFuture, 1002, 1, -2500000));
    const double otherDealers = enter(OrderRequest(kFuture, 2, 830000000, 1000, 1002));

    // Criteria as the order window, the kill switches and the managers' windows send them: a
    // token (-1 any), a side (3 both), a book type (8 every book), a branch and a user (0 any).
    const auto count = [&](qint32 token, char side) {
        QByteArray m = BlankRequest(1730, 106);
        PutWire(m, 42, quint32(token), 4);
        m[74] = side;
        m[75] = '0';
        PutWire(m, 76, 1, 2);
        m.replace(80, 5, "ZOVA1");
        PutWire(m, 86, 1, 2);
        PutWire(m, 88, 1001, 4);
        m.replace(92, 10, "          ");
        PutWire(m, 102, 3, 2);
        const QList<QByteArray> replies = Ask(m);
        EXPECT_EQ(Codes(replies), QList<int>{1731});
        return std::pair(Get16(replies.value(0), 72), Get16(replies.value(0), 74));
    };
    const auto cancel = [&](qint32 token, int side, int book, int trader, int branch) {
        QByteArray m = BlankRequest(2060, 240);
        PutWire(m, 54, quint32(token), 4);
        m.replace(106, 10, "          ");
        PutWire(m, 116, quint64(book), 2);
        PutWire(m, 118, quint64(side), 2);
        PutWire(m, 166, quint64(branch), 2);
        PutWire(m, 168, quint64(trader), 4);
        m.replace(172, 5, "ZOVA1");
        m[201] = 'A';
        PutWire(m, 214, 3, 2);
        const QList<QByteArray> replies = Ask(m);
        EXPECT_EQ(Codes(replies).value(0), 2061);
        QMap<double, int> closed; // order number: the code that closed it
        for (const QByteArray& r : replies.mid(1)) {
            if (Get16(r, 10) == 2231) {
                EXPECT_EQ(Get16(r, 12), 16677);
            }
            closed[WireDouble(r, 98)] = Get16(r, 10);
        }
        return closed;
    };
    EXPECT_EQ(count(kFuture, '3'), std::pair(2, 0));
    EXPECT_EQ(count(kFuture, '2'), std::pair(0, 0));
    EXPECT_EQ(count(kQuiet, '3'), std::pair(0, 1));

    // The dealer's buys of the future, of the regular lot: the spread of the future stays.
    EXPECT_EQ(cancel(kFuture, 1, 1, 1001, 1),
              (QMap<double, int>{{buys[0], 2231}, {buys[1], 2231}}));
    EXPECT_EQ(count(kFuture, '3'), std::pair(0, 0));
    // His kill switch: the rest of his, the spread order among them; the other dealer's stays.
    EXPECT_EQ(cancel(-1, 3, 8, 1001, 1), (QMap<double, int>{{sell, 2231}, {spread, 2130}}));
    EXPECT_EQ(sim->Market().BookSize(), 1);
    EXPECT_TRUE(cancel(-1, 3, 8, 1001, 1).isEmpty());
    // The trading member's: every user's.
    EXPECT_EQ(cancel(-1, 3, 8, 0, 0), (QMap<double, int>{{otherDealers, 2231}}));
    EXPECT_EQ(sim->Market().BookSize(), 0);
    // What was cancelled is no longer the book's.
    EXPECT_EQ(Codes(Ask(Again(OrderRequest(kQuiet, 2, 830000000), 2070, sell))), QList<int>{2072});
}

// The day's orders and trades as the market lived them: an order's status with its fills, an
// open order's details for its modification or cancellation, the activity log of a contract page
// by page, its previous trades with their totals and its last trade; they outlive a restart.
TEST_F(MarketTest, TheDaysOrdersAndTradesAreToldAsTheMarketLivedThem) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const auto number = [](const QList<QByteArray>& replies) { return WireDouble(replies[1], 98); };
    const double filled = number(Ask(OrderRequest(kFuture, 1, kOffer)));
    const double open = number(Ask(OrderRequest(kFuture, 1, 822925000, 2000)));
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 2, kBid))).last(), 2222);
    const double cancelled = number(Ask(OrderRequest(kQuiet, 2, 830000000)));
    ASSERT_EQ(Codes(Ask(Again(OrderRequest(kFuture, 1, 822950000, 2000), 2040, open))),
              QList<int>{2074});
    ASSERT_EQ(Codes(Ask(Again(OrderRequest(kQuiet, 2, 830000000), 2070, cancelled))),
              QList<int>{2075});

    const auto status = [&](double order) {
        QByteArray m = BlankRequest(1030, 70);
        m.replace(42, 5, "ZOVA1");
        PutWireDouble(m, 50, order);
        const QList<QByteArray> replies = Ask(m);
        EXPECT_EQ(Codes(replies), QList<int>{1031});
        return replies.value(0);
    };
    QByteArray s = status(filled);
    EXPECT_EQ(WireDouble(s, 70), filled);
    EXPECT_EQ(I32(s, 44), kFuture);
    EXPECT_EQ(s.at(78), '1');
    EXPECT_EQ(I32(s, 64), 1000); // traded today
    EXPECT_EQ(I32(s, 98), 0);    // nothing left
    ASSERT_EQ(Get16(s, 118), 1);
    EXPECT_EQ(I32(s, 120), 1); // its trade
    EXPECT_EQ(I32(s, 120 + 8), kOffer);
    s = status(open);
    EXPECT_EQ(I32(s, 48), 822950000); // as modified
    EXPECT_EQ(I32(s, 98), 2000);
    EXPECT_EQ(Get16(s, 118), 0);
    EXPECT_EQ(I32(status(cancelled), 98), 0);
    EXPECT_EQ(Get16(status(1100000000000099.0), 12), 16273);

    // The details of an order to modify (1710) or cancel (1720): what the book holds.
    const auto details = [&](int code, double order) {
        QByteArray m = BlankRequest(code, 58);
        m.replace(42, 5, "ZOVA1");
        PutWireDouble(m, 50, order);
        const QList<QByteArray> replies = Ask(m);
        EXPECT_EQ(Codes(replies), QList<int>{code + 1});
        return replies.value(0);
    };
    const QByteArray modifiable = details(1710, open);
    EXPECT_EQ(Get16(modifiable, 12), 0);
    EXPECT_EQ(WireDouble(modifiable, 98), open);
    EXPECT_EQ(I32(modifiable, 140), 822950000);
    EXPECT_EQ(Get16(details(1720, cancelled), 12), 16273);

    // The activity log of the future, four activities a page, each with its continuation key.
    const auto activities = [&](qint32 token, char direction, const QByteArray& key = {}) {
        QByteArray m = DealerInquiry(1050, 88, token);
        m[68] = '5';
        m[69] = 'A';
        m.replace(78, 8, key.isEmpty() ? QByteArray(8, ' ') : key);
        m[86] = direction;
        const QList<QByteArray> replies = Ask(m);
        EXPECT_EQ(Codes(replies), QList<int>{1051});
        QList<QByteArray> records;
        for (int i = 0; i < Get16(replies.value(0), 40); ++i)
            records << replies[0].mid(42 + 74 * i, 74);
        return records;
    };
    const auto kinds = [](const QList<QByteArray>& records) {
        QList<QByteArray> k;
        for (const QByteArray& r : records)
            k << r.mid(60, 2);
        return k;
    };
    const QList<QByteArray> first = activities(kFuture, 'H');
    ASSERT_EQ(kinds(first), (QList<QByteArray>{"  ", "B ", "  ", "  "}));
    EXPECT_EQ(WireDouble(first[0], 20), filled);
    EXPECT_EQ(I32(first[0], 34), -kOffer); // a buy's price negated
    EXPECT_EQ(I32(first[1], 56), 1);       // the trade
    EXPECT_EQ(kinds(activities(kFuture, 'D', first[3].mid(66, 8))),
              (QList<QByteArray>{"S ", "OM"}));
    const QList<QByteArray> last = activities(kFuture, 'E');
    EXPECT_EQ(kinds(last), (QList<QByteArray>{"  ", "  ", "S ", "OM"}));
    EXPECT_EQ(kinds(activities(kFuture, 'U', last[0].mid(66, 8))), (QList<QByteArray>{"  ", "B "}));
    EXPECT_EQ(kinds(activities(kQuiet, 'H')), (QList<QByteArray>{"  ", "OC"}));

    // The previous trades of the future: both of the dealer's, their totals at the multiplier of
    // 1000, and the contract's last trade.
    QByteArray trades = DealerInquiry(1060, 90, kFuture);
    trades.replace(78, 11, "        10 ");
    QList<QByteArray> replies = Ask(trades);
    ASSERT_EQ(Codes(replies), QList<int>{1061});
    const QByteArray page = replies[0];
    EXPECT_EQ(I32(page, 52), 2000); // traded today
    EXPECT_EQ(I32(page, 56), kBid); // the last trade's price
    EXPECT_EQ(I32(page, 60), 1000);
    EXPECT_DOUBLE_EQ(WireDouble(page, 64), double(kOffer) * 1000 * 1000);
    EXPECT_EQ(I32(page, 84), 1);
    EXPECT_EQ(I32(page, 88), 1);
    ASSERT_EQ(Get16(page, 92), 2);
    EXPECT_EQ(WireDouble(page, 94), filled);
    EXPECT_EQ(page.at(94 + 8), '1');
    EXPECT_EQ(I32(page, 94 + 68 + 10), 2); // the second trade
    EXPECT_EQ(I32(page, 94 + 68 + 64), 1001);
    QByteArray summary = BlankRequest(1140, 48);
    PutWire(summary, 40, quint64(kFuture), 4);
    PutWire(summary, 44, 1, 2);
    replies = Ask(summary);
    ASSERT_EQ(Codes(replies), QList<int>{1141});
    EXPECT_EQ(I32(replies[0], 46), kBid);
    EXPECT_EQ(I32(replies[0], 50), 1000);
    EXPECT_EQ(I32(replies[0], 54), I32(page, 48));
    EXPECT_EQ(I32(replies[0], 58), 2000);

    // The day goes on after a restart.
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(kinds(activities(kQuiet, 'H')), (QList<QByteArray>{"  ", "OC"}));
    EXPECT_EQ(I32(status(filled), 64), 1000);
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

// Each message of an order's or a trade's life goes out numbered as the message download would
// bring it. A dealer's download brings what the market did to his orders and trades after the
// last of them his station holds: a trade a manager cancelled while the dealer was away among
// them; the manager's download brings none of the dealer's.
TEST_F(MarketTest, ADealersDownloadBringsWhatChangedHisTradesWhileHeWasAway) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto sequence = [](const QByteArray& m) {
        return (quint64(Get32(m, 22)) << 32) | Get32(m, 26);
    };
    // The user's download of part 1 after a sequence: the codes of the orders' and trades'
    // messages in it (the day's messages and give-ups left out).
    const auto download = [&](quint64 after) {
        QByteArray m = BlankRequest(7000, 48);
        m[8] = '1';
        PutWire(m, 40, after, 8);
        QList<int> codes;
        for (const QByteArray& r : Ask(m))
            if (Get16(r, 10) == 7021 && Get16(r, 50) / 1000 == 2) codes << Get16(r, 50);
        return codes;
    };
    ASSERT_NO_FATAL_FAILURE(SignsOn());
    const QList<QByteArray> filled = Ask(OrderRequest(kFuture, 1, kOffer));
    ASSERT_EQ(Codes(filled), (QList<int>{2001, 2073, 2222}));
    const quint64 seen = sequence(filled[2]);
    EXPECT_GT(seen, sequence(filled[1]));
    EXPECT_EQ(sequence(filled[0]), 0u); // an acknowledgement is kept nowhere

    // The dealer is away (his station gone); the corporate manager cancels his trade from
    // another station.
    const auto station = [&](int user, const char* password) {
        client = std::make_unique<SimClient>();
        ASSERT_TRUE(client->Connect(sim->InteractivePort()));
        ASSERT_TRUE(client->Receive(1));
        client->messages.clear();
        ASSERT_NO_FATAL_FAILURE(SignsOn(user, password));
    };
    ASSERT_NO_FATAL_FAILURE(station(1007, "Corp#Mgr"));
    QByteArray cancel = BlankRequest(5440, 154);
    PutWire(cancel, 72, 1, 4);
    PutWire(cancel, 86, 1000, 4);
    cancel[104] = '1';
    EXPECT_EQ(Codes(Ask(cancel)), (QList<int>{5441, 2282}));
    EXPECT_EQ(download(0), QList<int>{});

    ASSERT_NO_FATAL_FAILURE(station(1001, "Dealer#1"));
    EXPECT_EQ(download(seen), QList<int>{2282});
    EXPECT_EQ(download(0), (QList<int>{2073, 2222, 2282}));
}

// The market's numbers go on over a restart: orders and trades from where the last run left
// them, and the day's book with them; a state of an earlier day keeps its numbers only, and one
// of the kind the market wrote whole at every change is taken whole. A state the market cannot
// read stops it from opening, and is left as it was.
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
    ASSERT_NO_FATAL_FAILURE(MakeTheStateYesterdays());
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(sim->Market().BookSize(), 0);
    EXPECT_EQ(sim->Market().TradeCount(), 0);
    replies = Ask(OrderRequest(kFuture, 1, kOffer));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000004.0);
    EXPECT_EQ(I32(replies[2], 96), 3);

    // A state of the kind written whole at every change, without batches: taken whole.
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    state.write("zova-hostsim market " + SimOptions::Today().toString(Qt::ISODate).toLatin1() +
                "\nnumbers 1100000000000041 9\n");
    state.close();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    replies = Ask(OrderRequest(kFuture, 1, kOffer));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000042.0);
    EXPECT_EQ(I32(replies[2], 96), 10);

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

// The day of the market goes on after a restart as it stood: the contracts' figures (traded
// quantity and value, high, low and last price, the quarters of the day), and the managers'
// settings: the users', branch's, order, spread order and collateral limits and the users' trade
// facilities. The inquiries answer after it as before it.
TEST_F(MarketTest, TheDayAndTheManagersSettingsGoOnAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    // The dealer buys at the offer, and a quarter of an hour later sells at the bid.
    const qint32 opening = SimLogon::CurrentHostTime() / 86400 * 86400 + 9 * 3600;
    sim->Logon()->SetHostTime(opening + 60);
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kOffer))).last(), 2222);
    sim->Logon()->SetHostTime(opening + 960);
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 2, kBid))).last(), 2222);
    const QByteArray member = "ZOVA1";
    const QByteArray settings[] = {
        With(BlankRequest(5730, 208), {{40, member},
                                       {74, BytesOf(1001, 4)},
                                       {112, DoubleBytes(5e15)},
                                       {184, DoubleBytes(7e14)}}),
        With(BlankRequest(5716, 136), {{40, member}, {70, BytesOf(1, 2)}, {80, DoubleBytes(9e15)}}),
        With(BlankRequest(5732, 66), {{40, member},
                                      {46, BytesOf(1001, 4)},
                                      {50, DoubleBytes(250)},
                                      {58, DoubleBytes(5e13)}}),
        With(
            BlankRequest(5771, 66),
            {{40, member}, {46, BytesOf(1002, 4)}, {50, DoubleBytes(40)}, {58, DoubleBytes(1e12)}}),
        With(BlankRequest(5718, 116), {{40, member}, {45, "PART02"}, {58, DoubleBytes(5e8)}}),
        With(BlankRequest(5738, 52), {{8, "TX"}, {40, BytesOf(1002, 4)}, {44, "N"}, {50, "M"}}),
        With(BlankRequest(5744, 52), {{40, BytesOf(1002, 4)}, {44, "0"}, {50, "M"}}),
    };
    for (const QByteArray& setting : settings)
        ASSERT_EQ(Codes(Ask(setting)), QList<int>{Get16(setting, 10) + 1});

    const QByteArray contract = BytesOf(kFuture, 4) + BytesOf(1, 2);
    const QByteArray inquiries[] = {
        With(BlankRequest(5128, 208), {{40, member}, {74, BytesOf(1001, 4)}}),
        With(BlankRequest(5124, 136), {{40, member}, {70, BytesOf(1, 2)}}),
        With(BlankRequest(5133, 50), {{40, member}, {46, BytesOf(1001, 4)}}),
        With(BlankRequest(5254, 50), {{40, member}, {46, BytesOf(1002, 4)}}),
        With(BlankRequest(5304, 116), {{40, member}, {45, "PART02"}}),
        BlankRequest(5318, 414),
        With(BlankRequest(5277, 44), {{8, "TX"}, {40, BytesOf(1002, 4)}}),
        With(BlankRequest(5298, 44), {{40, BytesOf(1002, 4)}}),
        With(BlankRequest(1000, 46), {{40, contract}}),
        With(BlankRequest(1120, 46), {{40, contract}}),
        With(BlankRequest(1100, 46), {{40, contract}}),
        BlankRequest(1070, 40),
    };
    // The answers without their headers, which carry the time they went at.
    const auto answers = [&] {
        QList<QByteArray> bodies;
        for (const QByteArray& inquiry : inquiries)
            for (const QByteArray& reply : Ask(inquiry))
                bodies << QByteArray::number(Get16(reply, 10)) + reply.mid(12, 2) + reply.mid(40);
        return bodies;
    };
    const QList<QByteArray> before = answers();

    ASSERT_NO_FATAL_FAILURE(Start(true));
    sim->Logon()->SetHostTime(opening + 960);
    const std::optional<SimWire::SimPicture> picture = sim->Market().Picture(kFuture);
    EXPECT_EQ(picture->volume, 2000);
    EXPECT_EQ(picture->high, kOffer);
    EXPECT_EQ(picture->ltp, kBid);
    const QList<QByteArray> after = answers();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].toHex(), before[i].toHex()) << "answer " << after[i].left(4).data();
}

// What an answer changes is written before the answer goes out: a request whose change cannot be
// written is refused as its window reads a refusal, and the market stands as its file does, the
// numbers it did not give going to the next requests.
TEST_F(MarketTest, ARequestWhoseChangeCannotBeWrittenIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));
    const fault::ScopedReset disarm;
    const struct {
        const char* name;
        QByteArray request;
        int refusal, error;
    } cases[] = {
        {"an order that trades", OrderRequest(kFuture, 1, kOffer), 2042, 16586},
        {"a cancellation", Again(OrderRequest(kQuiet, 1, 820000000), 2070, 1100000000000001.0),
         2072, 16586},
        {"a spread order", SpreadOrder(2100, kFuture, 1002, 1, 25000), 2154, 16607},
        {"a user's limits",
         With(BlankRequest(5730, 208),
              {{40, "ZOVA1"}, {74, BytesOf(1001, 4)}, {112, DoubleBytes(5e15)}}),
         5731, 16104},
    };
    // The first write that fails adds to the file, the later ones write it whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fault::FailOnCall("file.write", 1);
        const QList<QByteArray> replies = Ask(c.request);
        ASSERT_EQ(Codes(replies), QList<int>{c.refusal});
        EXPECT_EQ(Get16(replies[0], 12), c.error);
    }
    fault::Reset();
    const auto standsAsBefore = [&] {
        EXPECT_EQ(sim->Market().BookSize(), 1);
        EXPECT_EQ(sim->Market().TradeCount(), 0);
        EXPECT_EQ(sim->Market().Picture(kFuture)->volume, 0);
        const QList<QByteArray> limits =
            Ask(With(BlankRequest(5128, 208), {{40, "ZOVA1"}, {74, BytesOf(1001, 4)}}));
        EXPECT_EQ(WireDouble(limits.value(0), 112), -1.0);
    };
    standsAsBefore();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    standsAsBefore();
    const QList<QByteArray> replies = Ask(OrderRequest(kFuture, 1, kOffer));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073, 2222}));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000002.0);
    EXPECT_EQ(I32(replies[2], 96), 1);
}

// One running market keeps a state file: a second one is refused it, saying why. A kill in the
// middle of a write leaves nothing in the way of the next start: the temporary file of a whole
// write goes, and records written after the last finished batch are left out (a line cut short
// among them), the market going on from what was finished.
TEST_F(MarketTest, AStateFileIsOneRunningMarketsAndOutlivesAKill) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));
    {
        CHostSimulator second;
        ASSERT_NO_FATAL_FAILURE(LoadTheExchange(second, true));
        QString error;
        EXPECT_FALSE(second.OpenMarket(statePath, &error));
        EXPECT_TRUE(error.startsWith(statePath) && error.contains("another running market"))
            << error.toStdString();
        EXPECT_FALSE(second.Market().IsOpen());
    }

    client.reset();
    sim.reset();
    const QString temporary = statePath + QStringLiteral(".tmp-kX3q9Z");
    const QString other = statePath + QStringLiteral(".old");
    for (const QString& path : {temporary, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zova-hostsim market");
    }
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::Append));
    state.write("numbers 1100000000000009 4\norder 0 00000000");
    state.close();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(sim->Market().BookSize(), 1);
    const QList<QByteArray> replies = Ask(OrderRequest(kFuture, 1, kOffer));
    ASSERT_EQ(Codes(replies), (QList<int>{2001, 2073, 2222}));
    EXPECT_EQ(WireDouble(replies[1], 98), 1100000000000002.0);
    EXPECT_EQ(I32(replies[2], 96), 1);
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
    ASSERT_NO_FATAL_FAILURE(LoadTheExchange(moving, false));
    QString error;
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
    const std::optional<SimWire::SimPicture> p = moving.Market().Picture(token);
    ASSERT_TRUE(p.has_value());
    EXPECT_GE(I32(first, 42 + 12), 1000); // traded, and no more than the picture now says
    EXPECT_LE(I32(first, 42 + 12), p->volume);
    EXPECT_GT(WireDouble(first, 42 + 4), 0.0);
    EXPECT_EQ(I32(first, 42 + 20), kLast); // it opened where it closed
    // An option's trades are valued at premium and strike (81.50) together.
    const int option = 42 + 36 * 4;
    ASSERT_EQ(I32(first, option), 1241);
    EXPECT_GT(WireDouble(first, option + 4), I32(first, option + 12) * 1000 * 81.5 * 100);
}

// The book by order is each side's best orders, the book's and the picture's levels' (each level's
// quantity shared among its orders), by price; the liquidity schedule the same orders in ranges of
// ten ticks from each side's best price; the auction book holds no orders, and the market no
// auctions.
TEST_F(MarketTest, TheBookByOrderAndTheLiquidityAreTheBooksAndPicturesOrders) {
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr qint32 kTick = 25000;
    // The dealer's buy between the bid and the offer, his sell on the quiet future, and a lot
    // bought at the offer.
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kLast, 2000))), (QList<int>{2001, 2073}));
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 2, 830000000))), (QList<int>{2001, 2073}));
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kOffer))), (QList<int>{2001, 2073, 2222}));

    const auto ask = [&](int code, qint32 token, int book = 1) {
        QByteArray request = BlankRequest(code, 48);
        PutWire(request, 40, quint64(token), 4);
        PutWire(request, 44, quint64(book), 2);
        const QList<QByteArray> replies = Ask(request);
        EXPECT_EQ(Codes(replies), QList<int>{code + 1});
        return replies.value(0, QByteArray(400, '\0'));
    };
    QByteArray mbo = ask(1010, kFuture);
    ASSERT_EQ(mbo.size(), 302);
    EXPECT_EQ(I32(mbo, 48), 1000);   // traded today
    EXPECT_EQ(I32(mbo, 52), kOffer); // the last price
    EXPECT_EQ(I32(mbo, 294), kOffer);
    EXPECT_EQ(I32(mbo, 298), kLast);
    const struct {
        qint32 trader, quantity, price;
    } buys[] = {{1001, 2000, kLast},
                {9999, 1000, kBid},
                {9999, 1000, kBid - kTick},
                {9999, 1000, kBid - kTick},
                {9999, 1000, kBid - 2 * kTick}},
      sells[] = {{9999, 1000, kOffer},
                 {9999, 1000, kOffer + kTick},
                 {9999, 1000, kOffer + kTick},
                 {9999, 1000, kOffer + 2 * kTick},
                 {9999, 1000, kOffer + 2 * kTick}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int buy = 96 + 18 * i, sell = 186 + 18 * i;
        EXPECT_EQ((std::array{I32(mbo, buy), I32(mbo, buy + 4), I32(mbo, buy + 8)}),
                  (std::array{buys[i].trader, buys[i].quantity, buys[i].price}));
        EXPECT_EQ((std::array{I32(mbo, sell), I32(mbo, sell + 4), I32(mbo, sell + 8)}),
                  (std::array{sells[i].trader, sells[i].quantity, sells[i].price}));
    }
    EXPECT_EQ(WireDouble(mbo, 276), 17000.0); // the book's 2000 and the picture's 15000
    EXPECT_EQ(WireDouble(mbo, 284), 15000.0);
    mbo = ask(1010, kQuiet);
    EXPECT_EQ(I32(mbo, 96), 0); // no buy
    EXPECT_EQ((std::array{I32(mbo, 186), I32(mbo, 190), I32(mbo, 194)}),
              (std::array{1001, 1000, 830000000}));
    EXPECT_EQ(WireDouble(mbo, 284), 1000.0);
    mbo = ask(1010, kFuture, 2); // the special terms' book
    EXPECT_EQ(I32(mbo, 52), kOffer);
    EXPECT_EQ(I32(mbo, 96), 0);
    EXPECT_EQ(I32(mbo, 186), 0);
    EXPECT_EQ(Get16(ask(1010, kFuture, 7), 12), 16273); // no auction
    EXPECT_EQ(Get16(ask(1010, 999999), 12), 16012);

    // Ranges of ten ticks from the best price: the buy side from the dealer's 82.3500, the sell
    // side from the offer; on the quiet future the dealer's sell alone.
    const auto range = [](const QByteArray& m, bool buy, int r) {
        const int at = (buy ? 68 : 288) + 20 * r;
        return std::array{I32(m, at), I32(m, at + 4), I32(m, at + 8), I32(m, at + 12)};
    };
    QByteArray liquidity = ask(1170, kFuture);
    ASSERT_EQ(liquidity.size(), 508);
    EXPECT_EQ(range(liquidity, true, 0), (std::array{kLast - 9 * kTick, kLast, 17000, 16}));
    EXPECT_EQ(range(liquidity, true, 1),
              (std::array{kLast - 19 * kTick, kLast - 10 * kTick, 0, 0}));
    EXPECT_EQ(range(liquidity, false, 0), (std::array{kOffer, kOffer + 9 * kTick, 15000, 15}));
    EXPECT_EQ(range(liquidity, false, 9),
              (std::array{kOffer + 90 * kTick, kOffer + 99 * kTick, 0, 0}));
    EXPECT_EQ(WireDouble(liquidity, 52), 17000.0);
    EXPECT_EQ(WireDouble(liquidity, 60), 15000.0);
    liquidity = ask(1170, kQuiet);
    EXPECT_EQ(range(liquidity, true, 0), (std::array{0, 0, 0, 0}));
    EXPECT_EQ(range(liquidity, false, 0), (std::array{830000000, 830225000, 1000, 1}));
    EXPECT_EQ(WireDouble(liquidity, 60), 1000.0);
    EXPECT_EQ(Get16(ask(1170, 999999), 12), 16012);

    // No auctions: the list is empty, an auction asked by its number is none.
    const QList<QByteArray> list = Ask(BlankRequest(1090, 60));
    ASSERT_EQ(Codes(list), QList<int>{1091});
    EXPECT_EQ(Get16(list[0], 40), 0);
    QByteArray auction = BlankRequest(1740, 60);
    PutWire(auction, 40, 12, 2);
    const QList<QByteArray> details = Ask(auction);
    ASSERT_EQ(Codes(details), QList<int>{1741});
    EXPECT_EQ(Get16(details[0], 12), 16273);
}

// The market movement of a contract is its day in quarters of an hour from 09:00: the orders that
// came to it, its trades and their prices, with the day's totals first; seven records a page, a
// page of fewer the last.
TEST_F(MarketTest, TheMarketMovementIsTheContractsDayInQuarterHours) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const qint32 opening = SimLogon::CurrentHostTime() / 86400 * 86400 + 9 * 3600;
    // A lot bought at the offer, then one sold at the bid, in each of the day's first eight
    // quarters.
    for (int quarter = 0; quarter < 8; ++quarter) {
        sim->Logon()->SetHostTime(opening + 900 * quarter + 60);
        const bool buy = quarter % 2 == 0;
        ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, buy ? 1 : 2, buy ? kOffer : kBid))),
                  (QList<int>{2001, 2073, 2222}));
    }
    QByteArray request = BlankRequest(1100, 46);
    PutWire(request, 40, quint64(kFuture), 4);
    PutWire(request, 44, 1, 2);
    const QList<QByteArray> pages = Ask(request);
    ASSERT_EQ(Codes(pages), (QList<int>{1101, 1101}));
    ASSERT_EQ(Get16(pages[0], 48), 7);
    ASSERT_EQ(Get16(pages[1], 48), 2);
    EXPECT_EQ(pages[1].size(), 76 + 2 * 54);
    for (const QByteArray& page : pages) {
        EXPECT_EQ(I32(page, 50), opening);
        EXPECT_EQ(Get16(page, 54), 900);
        EXPECT_EQ(I32(page, 56), kLast); // it opened where it closed
        EXPECT_EQ(I32(page, 60), kBid);  // the last sell's
    }
    const auto record = [&](int n) {
        const QByteArray& page = pages[n / 7];
        const int at = 76 + 54 * (n % 7);
        return std::make_tuple(Get16(page, at + 6), Get16(page, at + 8), WireDouble(page, at + 10),
                               WireDouble(page, at + 18), WireDouble(page, at + 26),
                               I32(page, at + 34), I32(page, at + 38), I32(page, at + 42));
    };
    EXPECT_EQ(record(0), std::make_tuple(0, 0, 4000.0, 4000.0, 8000.0, kOffer, kBid, kBid));
    for (int quarter = 0; quarter < 8; ++quarter) {
        SCOPED_TRACE(quarter);
        const bool buy = quarter % 2 == 0;
        const qint32 price = buy ? kOffer : kBid;
        EXPECT_EQ(record(1 + quarter),
                  std::make_tuple(1, quarter, buy ? 1000.0 : 0.0, buy ? 0.0 : 1000.0, 1000.0, price,
                                  price, price));
    }
}

// The net positions are the member's trades of the day, contract by contract after the token the
// request names: of a branch, a user, the member's own account or its clients', a participant.
TEST_F(MarketTest, NetPositionsAreTheMembersTrades) {
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr double kMultiplier = 1000;
    constexpr qint32 kNext = 1002; // the second future
    const std::optional<SimWire::SimPicture> next = sim->Market().Picture(kNext);
    ASSERT_TRUE(next.has_value());
    const qint32 nextOffer = next->sellPrice;
    // Dealer 1001 buys 2000 and sells 1000 of the first future for his client; dealer 1004 buys
    // 1000 of the second for the member's own account, for no participant.
    QByteArray own = OrderRequest(kNext, 1, nextOffer, 1000, 1004);
    own.replace(106, 10, "ZOVA1     ");
    own.replace(202, 12, QByteArray(12, ' '));
    PutWire(own, 214, 2, 2);
    for (const QByteArray& order :
         {OrderRequest(kFuture, 1, kOffer, 2000), OrderRequest(kFuture, 2, kBid), own})
        ASSERT_EQ(Codes(Ask(order)), (QList<int>{2001, 2073, 2222}));
    // Each contract's net value: its quantities, each lot the multiplier's units, at their prices.
    const double first = kMultiplier * (2000.0 * kOffer - 1000.0 * kBid);
    const double second = kMultiplier * 1000.0 * nextOffer;

    const struct {
        const char* name;
        int branch;
        qint32 user, after;
        QByteArray accounts, participant;
        QList<std::tuple<qint32, qint32, double>> positions; // token, quantity, value
    } cases[] = {
        {"all", 0, 0, 0, "ALL", {}, {{kFuture, 1000, first}, {kNext, 1000, second}}},
        {"after the first", 0, 0, kFuture, "ALL", {}, {{kNext, 1000, second}}},
        {"after the last", 0, 0, kNext, "ALL", {}, {}},
        {"of a user", 1, 1001, 0, "ALL", {}, {{kFuture, 1000, first}}},
        {"another branch", 2, 0, 0, "ALL", {}, {}},
        {"the member's own", 0, 0, 0, "PRO", {}, {{kNext, 1000, second}}},
        {"the clients'", 0, 0, 0, "CLI", {}, {{kFuture, 1000, first}}},
        {"a participant's", 0, 0, 0, QByteArray(3, '\0'), "PART01", {{kFuture, 1000, first}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray request = BlankRequest(1771, 80);
        request.replace(45, 5, "ZOVA1");
        PutWire(request, 50, 3, 2);
        PutWire(request, 52, quint64(c.branch), 2);
        PutWire(request, 54, quint64(c.user), 4);
        PutWire(request, 58, quint64(c.after), 4);
        request[62] = 'A';
        request.replace(63, 3, c.accounts);
        request[66] = 'D';
        request[67] = 'N';
        request.replace(68, c.participant.size(), c.participant);
        const QList<QByteArray> replies = Ask(request);
        ASSERT_EQ(Codes(replies), QList<int>{1772});
        const QByteArray& r = replies[0];
        QList<std::tuple<qint32, qint32, double>> positions;
        for (int i = 0; i < Get16(r, 40); ++i)
            positions.append(
                {I32(r, 42 + 16 * i), I32(r, 46 + 16 * i), WireDouble(r, 50 + 16 * i)});
        EXPECT_EQ(positions, c.positions);
    }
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
    EXPECT_EQ(WireDouble(replies[0], 128), 82.0 * 1000 * 1000 * 1e7);
    EXPECT_EQ(WireDouble(replies[0], 96), 82.0 * 1000 * 1000 * 1e7); // the branch's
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
    EXPECT_EQ(WireDouble(replies[0], 88), 82.0 * 1000 * 1000 * 1e7);

    // The report download of the dealer: his member, name and the moment it was made, his one
    // trade, the count of the packets; then the connection ends.
    client->messages.clear();
    client->Send(ReportSignOn());
    ASSERT_TRUE(client->Receive(4));
    EXPECT_EQ(Codes(client->messages), (QList<int>{1901, 1827, 1827, 1827}));
    const QByteArray& header = client->messages[1];
    EXPECT_EQ(header.at(40), 'H');
    EXPECT_EQ(header.mid(48, 5), "ZOVA1");
    EXPECT_EQ(I32(header, 78), 1001);
    EXPECT_EQ(I32(header, 42), I32(header, 4));
    const QByteArray& records = client->messages[2];
    EXPECT_EQ(records.at(40), 'R');
    ASSERT_EQ(Get16(records, 70), 1);
    EXPECT_EQ(I32(records, 72 + 34), kOffer);
    EXPECT_EQ(I32(records, 72 + 88), 1); // the trade number
    EXPECT_EQ(Get16(records, 72 + 86), 2);
    EXPECT_EQ(I32(client->messages[3], 42), 3);
    EXPECT_TRUE(client->Closed());
}

// One trade, and one open order, are worth one value in every answer that tells it: the quantity's
// lots of the contract's multiplier (1000 units each) at the price. A buy of 1000 traded at the
// offer is worth 82,352,500 rupees, in the answers and in the report of the day's trades; a buy of
// 1000 at 82.0000 resting in the book 82,000,000.
TEST_F(MarketTest, OneTradeHasOneValueInEveryAnswer) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Codes(Ask(OrderRequest(kFuture, 1, kOffer))), (QList<int>{2001, 2073, 2222}));
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));
    const double traded = 1000.0 * 1000 * kOffer * 1e-7, open = 1000.0 * 1000 * 82;

    QByteArray positions = BlankRequest(1771, 80);
    positions.replace(45, 5, "ZOVA1");
    PutWire(positions, 50, 3, 2);
    positions.replace(62, 6, "AALLDN");
    QByteArray trades = DealerInquiry(1060, 90, kFuture);
    trades.replace(78, 11, "        10 ");
    QByteArray user = BlankRequest(5128, 208);
    user.replace(40, 5, "ZOVA1");
    PutWire(user, 74, 1001, 4);
    QByteArray branch = BlankRequest(5124, 136);
    branch.replace(40, 5, "ZOVA1");
    PutWire(branch, 70, 1, 2);
    QByteArray collateral = BlankRequest(5304, 116);
    collateral.replace(40, 18, "ZOVA1PART01       ");
    const struct {
        const char* place;
        QByteArray request;
        int at;      // the value's offset in the one reply
        double unit; // of the currency, per unit of the value
        double value;
    } cases[] = {
        {"net position", positions, 42 + 8, 1e-7, traded},
        {"previous trades' bought value", trades, 64, 1e-7, traded},
        {"active security's traded value", BlankRequest(1070, 40), 42 + 4, 0.01, traded},
        {"user's used futures buy limit", user, 128, 1e-7, open},
        {"branch's used futures buy limit", branch, 88, 1e-7, open},
        {"participant's used collateral", collateral, 66, 0.01, open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const QList<QByteArray> replies = Ask(c.request);
        ASSERT_EQ(Codes(replies), QList<int>{Get16(c.request, 10) + 1});
        EXPECT_NEAR(WireDouble(replies[0], c.at) * c.unit, c.value, 0.005);
    }
    // The report of the dealer's trades, which values a trade at its price times its quantity:
    // the quantity in units of the asset.
    client->messages.clear();
    client->Send(ReportSignOn());
    ASSERT_TRUE(client->Receive(4));
    const QByteArray& report = client->messages[2];
    ASSERT_EQ(Get16(report, 70), 1);
    EXPECT_NEAR(I32(report, 72 + 34) * 1e-7 * I32(report, 72 + 30), traded, 0.005);
}

// A user's trade facilities are on until a manager turns one off, which the market then keeps:
// trade modification, trade cancellation (told by header bytes 8 and 9, which the answers carry
// back) and COL; a user id's reset names the user. A user the market does not know is refused.
TEST_F(MarketTest, TradeFacilitiesAreKeptPerUser) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto ask = [&](int code, qint32 user, QByteArrayView mark = "  ", char setting = 0) {
        QByteArray request = BlankRequest(code, setting ? 52 : 44);
        request.replace(8, 2, mark.toByteArray());
        PutWire(request, 40, quint64(user), 4);
        if (setting) {
            request[44] = setting;
            request[50] = 'M';
        }
        const QList<QByteArray> replies = Ask(request);
        EXPECT_EQ(Codes(replies), QList<int>{code + 1});
        return replies.value(0, QByteArray(50, '\0'));
    };
    const struct {
        const char* name;
        int code;
        qint32 user;
        const char* mark;
        char setting;  // of a change
        char expected; // the setting answered
    } steps[] = {
        {"modification at first", 5277, 1002, "  ", 0, 'Y'},
        {"cancellation at first", 5277, 1002, "TX", 0, 'Y'},
        {"COL at first", 5298, 1002, "  ", 0, '1'},
        {"cancellation off", 5738, 1002, "TX", 'N', 'N'},
        {"COL off", 5744, 1002, "  ", '0', '0'},
        {"cancellation now", 5277, 1002, "TX", 0, 'N'},
        {"COL now", 5298, 1002, "  ", 0, '0'},
        {"modification still", 5277, 1002, "  ", 0, 'Y'},
        {"another user's cancellation", 5277, 1001, "TX", 0, 'Y'},
        {"cancellation on again", 5738, 1002, "TX", 'Y', 'Y'},
        {"cancellation then", 5277, 1002, "TX", 0, 'Y'},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const QByteArray r = ask(s.code, s.user, s.mark, s.setting);
        EXPECT_EQ(Get16(r, 12), 0);
        EXPECT_EQ(r.mid(8, 2), QByteArray(s.mark));
        EXPECT_EQ(I32(r, 40), s.user);
        EXPECT_EQ(r[44], s.expected);
        EXPECT_EQ(r.size(), s.setting ? 45 : 50);
    }
    for (const int code : {5277, 5298, 5738, 5744, 5584})
        EXPECT_EQ(Get16(ask(code, 4242, "  ", code == 5738 || code == 5744 ? 'N' : 0), 12), 16273)
            << code;
    EXPECT_EQ(I32(ask(5584, 1001), 40), 1001);
}

// The unlock of a locked user: the unlock's list names the member's users, a user's details the
// stations his member's users signed on from (his own first) and whether he is locked; the unlock
// lets him sign on again, and a user who is not locked is refused.
TEST_F(MarketTest, ALockedUserIsShownWithHisStationsAndUnlocked) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QByteArray list = BlankRequest(5116, 48);
    list.replace(40, 5, "ZOVA1");
    QList<QByteArray> replies = Ask(list);
    ASSERT_EQ(Codes(replies), QList<int>{5117});
    EXPECT_EQ(Get16(replies[0], 40), 9);
    EXPECT_EQ(I32(replies[0], 48 + 4 * 2), 1003);

    // The corporate manager signs on from his station.
    QByteArray signOn = SignOn(2300, 1007, "Corp#Mgr");
    signOn.replace(168, 14, "10.1.2.3      ");
    sim->Logon()->Answer(signOn, [](const QByteArray&) {});
    const auto details = [&](int user) {
        QByteArray ask = BlankRequest(5118, 44);
        PutWire(ask, 40, quint64(user), 4);
        const QList<QByteArray> r = Ask(ask);
        EXPECT_EQ(Codes(r), QList<int>{5119});
        return r.value(0);
    };
    QByteArray d = details(1003);
    EXPECT_EQ(Get16(d, 12), 0);
    EXPECT_EQ(I32(d, 40), 1003);
    EXPECT_EQ(d.mid(46, 18).trimmed(), "10.1.2.3");
    EXPECT_EQ(d.mid(64, 18).trimmed(), "");
    EXPECT_EQ(d.at(320), 'Y');
    EXPECT_EQ(Get16(details(4242), 12), 16273);

    const auto unlock = [&](int user) {
        QByteArray ask = BlankRequest(5427, 114);
        PutWire(ask, 40, quint64(user), 4);
        ask.replace(84, 5, "ZOVA1");
        ask.replace(89, 12, "VSAT/LL DOWN");
        const QList<QByteArray> r = Ask(ask);
        EXPECT_EQ(Codes(r), QList<int>{5428});
        EXPECT_EQ(I32(r.value(0), 40), user);
        return Get16(r.value(0), 12);
    };
    EXPECT_EQ(unlock(1003), 0);
    EXPECT_EQ(details(1003).at(320), 'N');
    QByteArray state = BlankRequest(5322, 44);
    PutWire(state, 40, 1003, 4);
    EXPECT_EQ(Ask(state).value(0).at(44), 'A');
    EXPECT_EQ(unlock(1003), 16810);
    EXPECT_EQ(unlock(1001), 16810);
}

// The order and spread order limits of the member's users and the collateral limits of the
// participants of the logon script: unlimited until set, kept as set, each apart; a user the market
// does not know is refused; a participant's used limit is the value of his open orders.
TEST_F(MarketTest, OrderSpreadAndCollateralLimitsAreKeptByTheMarket) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto limits = [&](int code, int user, double quantity = 0, double value = 0) {
        const bool set = code == 5732 || code == 5771;
        QByteArray ask = BlankRequest(code, set ? 66 : 50);
        ask.replace(40, 5, "ZOVA1");
        PutWire(ask, 46, quint64(user), 4);
        if (set) {
            PutWireDouble(ask, 50, quantity);
            PutWireDouble(ask, 58, value);
        }
        const QList<QByteArray> r = Ask(ask);
        EXPECT_EQ(Codes(r), QList<int>{code + 1});
        return r.value(0);
    };
    // The order limits first: the spread limits are still unlimited after them.
    const struct { int ask, set; } kinds[] = {{5133, 5732}, {5254, 5771}};
    QByteArray r;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.ask);
        r = limits(kind.ask, 1001);
        EXPECT_EQ(I32(r, 46), 1001);
        EXPECT_EQ(WireDouble(r, 50), -1.0);
        EXPECT_EQ(WireDouble(r, 58), -1.0);
        r = limits(kind.set, 1001, 250, 5e13);
        EXPECT_EQ(WireDouble(r, 50), 250.0);
        r = limits(kind.ask, 1001);
        EXPECT_EQ(WireDouble(r, 50), 250.0);
        EXPECT_EQ(WireDouble(r, 58), 5e13);
        EXPECT_EQ(WireDouble(limits(kind.ask, 1002), 50), -1.0);
        EXPECT_EQ(Get16(limits(kind.ask, 4242), 12), 16273);
        EXPECT_EQ(Get16(limits(kind.set, 4242, 10, 1e12), 12), 16273);
    }

    // The corporate manager signs on: his member is of the category whose managers keep its
    // participants' collateral limits (4: one that trades and clears).
    QList<QByteArray> replies = Ask(SignOn(2300, 1007, "Corp#Mgr"));
    ASSERT_EQ(Codes(replies), QList<int>{2301});
    EXPECT_EQ(Get16(replies[0], 186), 4);

    // An open order of participant PART01: 1000 lots of 1000 at 82.0000 are 820 lakhs used.
    ASSERT_EQ(Codes(Ask(OrderRequest(kQuiet, 1, 820000000))), (QList<int>{2001, 2073}));
    QByteArray codes = BlankRequest(5302, 46);
    codes.replace(40, 5, "ZOVA1");
    replies = Ask(codes);
    ASSERT_EQ(Codes(replies), QList<int>{5303});
    ASSERT_EQ(Get16(replies[0], 42), 4);
    EXPECT_EQ(replies[0].mid(49, 12), "P0001       ");
    EXPECT_EQ(replies[0].mid(49 + 12 * 2, 12), "PART01      ");
    const auto collateral = [&](int code, const char* participant, double set = 0) {
        QByteArray ask = BlankRequest(code, 116);
        ask.replace(40, 5, "ZOVA1");
        ask.replace(45, 13, QByteArray(participant).leftJustified(13, ' '));
        PutWireDouble(ask, 58, set);
        const QList<QByteArray> r = Ask(ask);
        EXPECT_EQ(Codes(r), QList<int>{code + 1});
        return r.value(0);
    };
    r = collateral(5304, "PART01");
    EXPECT_EQ(WireDouble(r, 58), -1.0);
    EXPECT_DOUBLE_EQ(WireDouble(r, 66), 820e7);
    EXPECT_EQ(r.mid(74, 20), "Demo Participant One");
    EXPECT_EQ(WireDouble(collateral(5304, "PART02"), 66), 0.0);
    EXPECT_EQ(WireDouble(collateral(5718, "PART02", 5e8), 58), 5e8);
    EXPECT_EQ(Get16(collateral(5304, "NOBODY"), 12), 16273);
    replies = Ask(BlankRequest(5318, 414));
    ASSERT_EQ(Codes(replies), QList<int>{5319});
    EXPECT_EQ(replies[0].at(40), 'F');
    ASSERT_EQ(Get16(replies[0], 42), 4);
    const int part02 = 44 + 74 * 3;
    EXPECT_EQ(replies[0].mid(part02 + 29, 12), "PART02      ");
    EXPECT_EQ(WireDouble(replies[0], part02), 5e8);
    EXPECT_EQ(WireDouble(replies[0], 44), -1.0);
}

// An exercise request of an option is recorded and confirmed with a number of the market's own,
// which goes on after a restart; it is modified and cancelled while outstanding, and the
// outstanding requests and the activity log of its contract tell it as it stands. An exercise of
// a future, and a change of a request that is not outstanding, are refused.
TEST_F(MarketTest, ExerciseRequestsAreKeptNumberedAndTold) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    constexpr qint32 kCall = 1241; // USDINR 81.50 CE of 01JAN2027
    const auto request = [&](int code, qint32 token, qint32 quantity, double number = 0) {
        QByteArray m = BlankRequest(code, 160);
        PutWire(m, 42, quint64(token), 4);
        m.replace(46, 16, "OPTCURUSDINR    ");
        PutWire(m, 74, 1, 2); // an exercise
        PutWireDouble(m, 76, number);
        PutWire(m, 84, 1, 2);
        m.replace(86, 10, "ACC1      ");
        PutWire(m, 96, quint64(quantity), 4);
        PutWire(m, 100, 1, 2);
        PutWire(m, 102, 1, 2);
        PutWire(m, 108, 1, 2);
        PutWire(m, 110, 1001, 2);
        m.replace(112, 5, "ZOVA1");
        return Ask(m);
    };
    QList<QByteArray> replies = request(4000, kCall, 1000);
    ASSERT_EQ(Codes(replies), (QList<int>{4001, 4002}));
    EXPECT_EQ(WireDouble(replies[1], 76), 1.0);
    const qint32 entered = I32(replies[1], 104);
    EXPECT_GT(entered, 0);
    replies = request(4000, kFuture, 1000);
    ASSERT_EQ(Codes(replies), QList<int>{4002});
    EXPECT_EQ(Get16(replies[0], 12), 16500);
    replies = request(4005, kCall, 1500, 1);
    ASSERT_EQ(Codes(replies), (QList<int>{4006, 4007}));
    EXPECT_EQ(I32(replies[1], 96), 1500);
    EXPECT_EQ(I32(replies[1], 104), entered);

    const auto outstanding = [&](bool log) {
        QByteArray m = BlankRequest(log ? 1782 : 1784, log ? 82 : 118);
        PutWire(m, 40, kCall, 4);
        PutWire(m, log ? 44 : 80, 1, 2);
        m[log ? 76 : 112] = 'F';
        const QList<QByteArray> r = Ask(m);
        EXPECT_EQ(Codes(r), QList<int>{log ? 1783 : 1785});
        return r.value(0);
    };
    QByteArray page = outstanding(false);
    ASSERT_EQ(Get16(page, 80), 1);
    EXPECT_EQ(page.mid(44, 6), "OPTCUR");
    EXPECT_EQ(I32(page, 84 + 36), 1500);
    EXPECT_EQ(WireDouble(page, 84 + 26), 1.0);
    EXPECT_EQ(WireDouble(page, 514), 1500.0);
    page = outstanding(true);
    ASSERT_EQ(Get16(page, 52), 2);
    EXPECT_EQ(Get16(page, 56 + 20), 1);
    EXPECT_EQ(uchar(page[56 + 56]), 0x80); // the first version
    EXPECT_EQ(Get16(page, 56 + 58 + 20), 2);
    EXPECT_EQ(I32(page, 56 + 58 + 16), 1500);

    replies = request(4008, kCall, 1500, 1);
    ASSERT_EQ(Codes(replies), (QList<int>{4009, 4010}));
    EXPECT_EQ(Get16(outstanding(false), 80), 0);
    replies = request(4008, kCall, 1500, 1);
    ASSERT_EQ(Codes(replies), QList<int>{4010});
    EXPECT_EQ(Get16(replies[0], 12), 16344);
    EXPECT_EQ(Get16(request(4005, kCall, 1000, 7).value(0), 12), 16346);

    // A restart: the day's requests are told still, and the numbers go on.
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Get16(outstanding(true), 52), 3);
    replies = request(4000, kCall, 1000);
    ASSERT_EQ(Codes(replies), (QList<int>{4001, 4002}));
    EXPECT_EQ(WireDouble(replies[1], 76), 2.0);
}

// The give-up trades of the day are other members' trades of the market's first moving option at
// its live price and a tick above, for the logon script's participants, with numbers of the other
// members' own; the day's messages report them, the member approves or rejects each once, and
// they stay the day's over a restart; a new day brings new trades with the numbers going on.
TEST_F(MarketTest, GiveUpTradesAreOfTheMarketAndDecidedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const auto giveUps = [&] {
        QByteArray download = BlankRequest(7000, 48);
        download[8] = '1';
        QList<QByteArray> trades;
        for (const QByteArray& m : Ask(download))
            if (Get16(m, 10) == 7021 && Get16(m.mid(40), 10) == 4508) trades << m.mid(40);
        return trades;
    };
    QList<QByteArray> trades = giveUps();
    ASSERT_EQ(trades.size(), 2);
    const std::optional<SimWire::SimPicture> call = sim->Market().Picture(1241);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(I32(trades[0], 104), call->ltp);
    EXPECT_EQ(I32(trades[1], 104), call->ltp + 25000);
    EXPECT_EQ(Get16(trades[0], 68), 1);
    EXPECT_EQ(Get16(trades[1], 68), 2);
    EXPECT_EQ(trades[0].mid(136, 16), "OPTCURUSDINR    ");
    EXPECT_EQ(I32(trades[0], 156), 815000000);
    EXPECT_EQ(trades[0].mid(182, 12), "P0001       ");
    EXPECT_EQ(trades[1].mid(182, 12), "P0002       ");
    EXPECT_EQ(I32(trades[0], 96), 50000001);
    EXPECT_EQ(WireDouble(trades[1], 40), 1000000000000002.0);
    EXPECT_EQ(I32(trades[0], 114) / 86400, SimLogon::CurrentHostTime() / 86400);

    const auto decide = [&](int code, const QByteArray& trade) {
        QByteArray m = BlankRequest(code, 122);
        m.replace(42, 8, trade.mid(40, 8));
        m.replace(50, 4, trade.mid(96, 4));
        return Ask(m);
    };
    QList<QByteArray> replies = decide(4500, trades[0]);
    ASSERT_EQ(Codes(replies), QList<int>{4502});
    EXPECT_EQ(replies[0].at(119), 'A');
    EXPECT_EQ(I32(replies[0], 50), 50000001);
    EXPECT_EQ(I32(replies[0], 82), 1000);
    EXPECT_EQ(replies[0].mid(107, 12), "P0001       ");
    replies = decide(4503, trades[1]);
    ASSERT_EQ(Codes(replies), QList<int>{4505});
    EXPECT_EQ(replies[0].at(119), 'R');
    replies = decide(4503, trades[0]);
    ASSERT_EQ(Codes(replies), QList<int>{4511});
    EXPECT_EQ(I32(replies[0], 18), 50000001);
    EXPECT_EQ(replies[0].mid(50, Get16(replies[0], 48)), "Trade already approved.");

    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(giveUps(), trades);
    EXPECT_EQ(Codes(decide(4500, trades[1])), QList<int>{4511});

    // A new day.
    ASSERT_NO_FATAL_FAILURE(MakeTheStateYesterdays());
    ASSERT_NO_FATAL_FAILURE(Start(true));
    trades = giveUps();
    ASSERT_EQ(trades.size(), 2);
    EXPECT_EQ(I32(trades[0], 96), 50000003);
    EXPECT_EQ(Codes(decide(4500, trades[0])), QList<int>{4502});
}

// Every contract of the run command carries its dates as the exchange's contract file holds them:
// its last trading day (its expiry) and its value date two weekdays later, in the logon stream
// (7305) and in the master file the logon window's Upload loads; so do its exercise facilities
// (an option may be exercised, or not, in the year up to its expiry; a future never). The asset
// update (7325) carries the volatility the market prices the asset's options at.
TEST_F(MarketTest, ContractsCarryTheirDatesAndAssetsTheirVolatility) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QList<SimLogon::Contract> contracts = sim->Logon()->Contracts();
    ASSERT_EQ(contracts.size(), 240 + 32);
    QMap<qint32, std::pair<qint32, qint32>> streamed; // by token: value date, last trading day
    struct Exercise {
        QByteArray flags; // style, exercise, do not exercise, liquidation restricted
        qint32 start, end;
    };
    QMap<qint32, Exercise> exercise;
    for (const SimLogon::Contract& c : contracts) {
        const QByteArray update = SimLogon::ContractUpdate(c, 1400000000);
        EXPECT_EQ(I32(update, 62), c.Expiry());
        streamed[c.token] = {I32(update, 126), I32(update, 130)};
        const auto bit = [&](int at, int mask) { return (update[at] & mask) ? 'Y' : 'N'; };
        exercise[c.token] = {QByteArray(1, (update[262] & 0x01) ? 'A' : 'E') + bit(263, 0x80) +
                                 bit(263, 0x40) + bit(263, 0x20),
                             I32(update, 222), I32(update, 226)};
    }
    EXPECT_EQ(exercise[kFuture].flags, "ENNN");
    EXPECT_EQ(exercise[1241].flags, "EYYN");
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
        if (fields.size() < 69) continue;
        const qint32 token = fields[0].toInt();
        SCOPED_TRACE(token);
        ASSERT_TRUE(streamed.contains(token));
        EXPECT_EQ(fields[27].toInt(), streamed[token].first);
        EXPECT_EQ(fields[28].toInt(), streamed[token].second);
        EXPECT_EQ(fields.mid(59, 4).join(), exercise[token].flags);
        EXPECT_EQ(fields[48].toInt(), exercise[token].start);
        EXPECT_EQ(fields[49].toInt(), exercise[token].end);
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

// The chart history's days follow the market: the days' bars end at a contract's previous close.
TEST_F(MarketTest, ChartsEndWhereTheMarketStands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int step = 0; step < 300; ++step)
        sim->MoveMarket(kFutures);
    const SimMarket& market = sim->Market();
    const qint64 now = CSimChartHistory::HostToday() + 14 * 3600 + 31 * 60 + 10;
    const QByteArray text =
        *ChartHistory::DailyContractText("FUTCUR", "USDINR", 1, "2027", false, 0, "XX");
    EXPECT_EQ(market.TokenOfChartText(text), kFuture);
    const QList<QByteArray> blocks =
        CSimChartHistory::Reply(*ChartHistory::DailyRequest(text), now, 10, &market);
    uint8_t block[ChartHistory::kBlockSize];
    std::memcpy(block, blocks.last().constData(), sizeof block);
    const std::optional<ChartHistory::Block> bars = ChartHistory::ReadBlock(block);
    ASSERT_TRUE(bars && bars->count > 0);
    const auto bar = ReadAt<ChartHistory::HistoricalBar>(
        bars->records, sizeof(ChartHistory::HistoricalBar) * size_t(bars->count - 1));
    EXPECT_EQ(bar.close, kLast); // it opened where it closed
}
