// How the market matches orders: one trade number a match, self-trade prevention, disclosed
// quantities, the exchange's own cancellations, and spread, two-leg and three-leg orders that
// trade with their legs' books and prices.

#include "SimClient.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tools/hostsim/SimMarket.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace SimMatching {

constexpr qint32 kMoving = 1001; // moving from 82.3500: best buy 82.3475, best sell 82.3525
// kQuiet and the two after it: futures that do not move, their books alone
constexpr qint32 kQuietToo = 1011;
constexpr qint32 kQuietThird = 1012;
constexpr qint32 kPrice = 820000000; // 82.0000
constexpr qint32 kTick = 25000;

double Number(const QByteArray& m) {
    return WireDouble(m, 98);
}
QList<int> CodesOf(const QList<QByteArray>& messages) {
    QList<int> codes;
    for (const QByteArray& m : messages)
        codes << Get16(m, 10);
    return codes;
}
// The messages of a code, in the order sent.
QList<QByteArray> OfCode(const QList<QByteArray>& messages, int code) {
    QList<QByteArray> of;
    for (const QByteArray& m : messages)
        if (Get16(m, 10) == code) of << m;
    return of;
}
// An order of a dealer on one of his accounts.
QByteArray OrderOf(int user, const char* account, qint32 token, int side, qint32 price,
                   qint32 quantity = 1000, quint8 terms = 0x08) {
    QByteArray order = OrderRequest(token, side, price, quantity, user, terms);
    order.replace(106, 10, QByteArray(account).leftJustified(10, ' '));
    return order;
}

// An order with the dealer's self-trade prevention choice: its active side cancelled (0x10 of
// byte 218) or, by default, the passive one.
QByteArray CancellingActive(QByteArray order) {
    order[218] = char(0x10);
    return order;
}

// A spread (2100), two-leg (2102) or three-leg order (2104) of a dealer on ACC1: leg 1 at
// offset 54, legs 2 and 3 at 244 and 324, each with a side, a price and 1000 to trade (a spread's
// price difference at 240, its legs' prices 0), for the day unless its terms say otherwise.
struct Leg {
    qint32 token = 0;
    int side = 1;
    qint32 price = 0;
};
QByteArray MultiLegOrder(int code, const QList<Leg>& legs, qint32 difference = 0,
                         quint8 terms = 0x08, int user = 1001) {
    QByteArray m = OrderRequest(legs[0].token, legs[0].side, legs[0].price, 1000, user, terms);
    m.resize(404, '\0');
    PutWire(m, 10, quint64(code), 2);
    PutWire(m, 38, 404, 2);
    PutWire(m, 240, quint32(difference), 4);
    for (int i = 1; i < legs.size(); ++i) {
        const int at = 244 + 80 * (i - 1);
        PutWire(m, at, quint64(legs[i].token), 4);
        m.replace(at + 4, 16, "FUTCURUSDINR    ");
        PutWire(m, at + 40, quint64(legs[i].side), 2);
        PutWire(m, at + 54, 1000, 4);
        PutWire(m, at + 62, quint32(legs[i].price), 4);
        m[at + 74] = char(terms);
        m[at + 76] = 'O';
    }
    return m;
}

// The run command's market, its futures standing where they open, answered directly.
class MatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
    // The market opens again from its state file, or afresh without one.
    void Restart(bool afresh = false) {
        market.reset();
        const QString state = folder.filePath(QStringLiteral("market.state"));
        if (afresh) QFile::remove(state);
        market = std::make_unique<SimMarket>();
        market->SetMoves(LoadExchange().moves);
        QString error;
        ASSERT_TRUE(market->Open(&logon, state, &error)) << error.toStdString();
        market->SetNotices([this](const QByteArray& m) { notices << m; });
    }
    // The answers to a request; what the market sent besides goes to `notices`.
    QList<QByteArray> Ask(const QByteArray& request) {
        notices.clear();
        QList<QByteArray> replies;
        market->Answer(request, ++now, [&](const QByteArray& m) { replies << m; });
        return replies;
    }
    // A contract's depth inquiry (1020 by price, 1010 by order): its one answer.
    QByteArray Inquiry(int code, qint32 token) {
        QByteArray request = BlankRequest(code, 48);
        PutWire(request, 40, quint64(token), 4);
        PutWire(request, 44, 1, 2);
        const QList<QByteArray> replies = Ask(request);
        EXPECT_EQ(CodesOf(replies), QList<int>{code + 1});
        return replies.value(0);
    }

    SimLogon logon;
    QTemporaryDir folder;
    std::unique_ptr<SimMarket> market;
    QList<QByteArray> notices;
    qint32 now = SimLogon::CurrentHostTime(); // a restart keeps the day's trades of today alone
};

// One match is one trade: both of its sides carry one trade number, the next match the next, and
// both sides outlive a restart; a cancellation of that trade cancels it on both sides, and its
// details show both.
TEST_F(MatchingTest, OneMatchCarriesOneTradeNumber) {
    ASSERT_EQ(CodesOf(Ask(OrderOf(1001, "ACC1", kQuiet, 2, kPrice, 2000))),
              (QList<int>{2001, 2073}));
    QList<QByteArray> replies = Ask(OrderOf(1002, "ACC2", kQuiet, 1, kPrice));
    ASSERT_EQ(CodesOf(replies), (QList<int>{2001, 2073, 2222}));
    ASSERT_EQ(CodesOf(notices), QList<int>{2222});
    const qint32 trade = I32(replies[2], 96);
    EXPECT_EQ(I32(notices[0], 96), trade);
    EXPECT_EQ(Get16(notices[0], 68), 2);
    replies = Ask(OrderOf(1002, "ACC2", kQuiet, 1, kPrice));
    ASSERT_EQ(CodesOf(replies), (QList<int>{2001, 2073, 2222}));
    EXPECT_EQ(I32(replies[2], 96), trade + 1);
    EXPECT_EQ(I32(notices.value(0), 96), trade + 1);
    EXPECT_EQ(market->TradeCount(), 4); // two trades, two sides each
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(market->TradeCount(), 4);

    QByteArray details = BlankRequest(1700, 62);
    PutWire(details, 40, quint64(trade), 4);
    replies = Ask(details);
    ASSERT_EQ(CodesOf(replies), QList<int>{1701});
    EXPECT_EQ(replies[0].mid(106, 4), "ACC2");
    EXPECT_EQ(replies[0].mid(116, 4), "ACC1");

    QByteArray cancel = BlankRequest(5440, 154);
    PutWire(cancel, 72, quint64(trade), 4);
    replies = Ask(cancel);
    ASSERT_EQ(CodesOf(replies), (QList<int>{5441, 2282, 2282}));
    EXPECT_EQ(Get16(replies[0], 12), 0);
    EXPECT_EQ(Get16(replies[1], 68) + Get16(replies[2], 68), 3); // a buy and a sell
    EXPECT_EQ(Get16(Ask(cancel).value(0), 12), 16419);           // once
}

// An order that would trade with a resting order of its own account is not matched with it: by
// the dealer's choice the resting order or the new one is cancelled by the exchange (2075, 17071,
// 'C'), the other trading on with the rest of the book; another account of his trades as any.
TEST_F(MatchingTest, SelfTradesArePreventedAsTheDealerChose) {
    const struct {
        const char* name;
        QByteArray order;
        QList<int> replies, notices;
        int booked;
    } cases[] = {
        {"the passive order cancelled",
         OrderOf(1001, "ACC1", kQuiet, 1, kPrice),
         {2001, 2073, 2222},
         {2075, 2222},
         0},
        {"the active order cancelled",
         CancellingActive(OrderOf(1001, "ACC1", kQuiet, 1, kPrice)),
         {2001, 2073, 2075},
         {},
         2},
        {"another account trades",
         OrderOf(1001, "ACC9", kQuiet, 1, kPrice),
         {2001, 2073, 2222},
         {2222},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart(true));
        // His own sell first, then another dealer's at the same price.
        const QList<QByteArray> own = Ask(OrderOf(1001, "ACC1", kQuiet, 2, kPrice));
        ASSERT_EQ(CodesOf(own), (QList<int>{2001, 2073}));
        ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuiet, 2, kPrice))), (QList<int>{2001, 2073}));
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_EQ(CodesOf(replies), c.replies);
        ASSERT_EQ(CodesOf(notices), c.notices);
        EXPECT_EQ(market->BookSize(), c.booked);
        QList<QByteArray> cancelled = OfCode(replies + notices, 2075);
        if (!cancelled.isEmpty()) {
            EXPECT_EQ(Get16(cancelled[0], 12), 17071);
            EXPECT_EQ(cancelled[0][46], 'C');
            EXPECT_EQ(Number(cancelled[0]),
                      c.replies.last() == 2075 ? Number(replies[1]) : Number(own[1]));
        }
        const QList<QByteArray> trades = OfCode(replies + notices, 2222);
        if (!trades.isEmpty()) {
            EXPECT_EQ(trades.last().mid(58, 4), c.name[0] == 'a' ? "ACC1" : "ACC2");
        }
    }
}

// An order with a disclosed quantity shows only its disclosed part in the depth by price, the
// picture's best buy and the market by order, that part refilled from the rest as it trades; its
// fills and its status tell what is left of the part.
TEST_F(MatchingTest, ADisclosedQuantityShowsOnlyItsPart) {
    constexpr qint32 kAbove = 823500000; // between the other members' best buy and sell
    QByteArray order = OrderOf(1001, "ACC1", kMoving, 1, kAbove, 10000);
    PutWire(order, 120, 2000, 4);
    PutWire(order, 124, 2000, 4);
    const double number = Number(Ask(order).value(1));
    QByteArray status = BlankRequest(1030, 70);
    status.replace(42, 5, "ZOVA1");
    PutWireDouble(status, 50, number);
    const struct {
        qint32 sold;  // by another dealer, before the market is looked at
        qint32 shown; // the disclosed part left
        qint32 left;
    } steps[] = {{0, 2000, 10000}, {500, 1500, 9500}, {1500, 2000, 8000}, {7000, 1000, 1000}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sold);
        if (step.sold) {
            ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kMoving, 2, kAbove, step.sold))),
                      (QList<int>{2001, 2073, 2222}));
            ASSERT_EQ(CodesOf(notices), QList<int>{2222});
            EXPECT_EQ(I32(notices[0], 78), step.left);
            EXPECT_EQ(I32(notices[0], 82), step.shown);
        }
        const QByteArray depth = Inquiry(1020, kMoving);
        EXPECT_EQ(I32(depth, 74), step.shown);
        EXPECT_EQ(I32(depth, 78), kAbove);
        EXPECT_EQ(market->Picture(kMoving)->buyQty, step.shown);
        const QByteArray byOrder = Inquiry(1010, kMoving);
        EXPECT_EQ(I32(byOrder, 96), 1001);
        EXPECT_EQ(I32(byOrder, 96 + 4), step.shown);
        const QList<QByteArray> asked = Ask(status);
        ASSERT_EQ(CodesOf(asked), QList<int>{1031});
        EXPECT_EQ(I32(asked[0], 94), step.shown); // the order's status
        EXPECT_EQ(I32(asked[0], 98), step.left);
    }
}

// What the exchange cancels of its own accord is marked as its action ('C') with the reason of an
// immediate order's remainder, regular or of several legs, traded in part or not at all.
TEST_F(MatchingTest, TheExchangesOwnCancellationsSaySo) {
    constexpr quint8 kIoc = 0x02;
    ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuiet, 2, kPrice, 400))),
              (QList<int>{2001, 2073}));
    const struct {
        const char* name;
        QByteArray order;
        int cancellation;
        qint32 left;
    } cases[] = {
        {"a regular order traded in part", OrderOf(1001, "ACC1", kQuiet, 1, kPrice, 1000, kIoc),
         2075, 600},
        {"a regular order not traded", OrderOf(1001, "ACC1", kQuiet, 1, kPrice, 1000, kIoc), 2075,
         1000},
        {"a market order not traded", OrderOf(1001, "ACC1", kQuiet, 1, 0, 1000, 0x40), 2075, 1000},
        {"a spread", MultiLegOrder(2100, {{kQuiet, 2}, {kQuietToo, 1}}, 0, kIoc), 2130, 1000},
        {"a two-leg order",
         MultiLegOrder(2102, {{kQuiet, 1, kPrice}, {kQuietToo, 2, kPrice}}, 0, kIoc), 2131, 1000},
        {"a three-leg order",
         MultiLegOrder(2104,
                       {{kQuiet, 1, kPrice}, {kQuietToo, 2, kPrice}, {kQuietThird, 1, kPrice}}, 0,
                       kIoc),
         2132, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> cancelled = OfCode(Ask(c.order), c.cancellation);
        ASSERT_EQ(cancelled.size(), 1);
        EXPECT_EQ(cancelled[0][46], 'C');
        EXPECT_EQ(Get16(cancelled[0], 12), 16332);
        EXPECT_EQ(I32(cancelled[0], 128), c.left);
    }
    EXPECT_EQ(market->BookSize(), 0);
}

// Spread, two-leg and three-leg orders trade when what their legs meet (the book's orders, the
// other members' best prices) reaches them: a spread when its legs' prices differ by its price
// difference or better, a combination when each leg's price reaches; each leg's trade goes to
// the dealer as a fill of the order on the leg's contract (2222), the book's orders' fills to
// their dealers; what an immediate one cannot trade is cancelled by the exchange, and a spread
// that waits in the book trades once the book reaches it.
TEST_F(MatchingTest, MultiLegOrdersTradeWithTheirLegs) {
    constexpr quint8 kIoc = 0x02;
    const qint32 dime = 4 * kTick * 10;                    // 0.1000
    struct Fill {
        qint32 token;
        int side;
        qint32 quantity, price;
    };
    const struct {
        const char* name;
        QList<QByteArray> book; // another dealer's orders first
        QByteArray order;
        QList<int> replies;
        QList<Fill> fills; // the order's, leg by leg
        int notices;       // fills of the book's orders
        int booked;        // orders left in the book
    } cases[] = {
        {"a spread the book's legs reach",
         {OrderOf(1002, "ACC2", kQuiet, 1, kPrice),
          OrderOf(1002, "ACC2", kQuietToo, 2, kPrice + dime)},
         MultiLegOrder(2100, {{kQuiet, 2}, {kQuietToo, 1}}, dime),
         {2124, 2222, 2222},
         {{kQuiet, 2, 1000, kPrice}, {kQuietToo, 1, 1000, kPrice + dime}},
         2,
         0},
        {"a spread they do not reach",
         {OrderOf(1002, "ACC2", kQuiet, 1, kPrice),
          OrderOf(1002, "ACC2", kQuietToo, 2, kPrice + dime)},
         MultiLegOrder(2100, {{kQuiet, 2}, {kQuietToo, 1}}, dime - kTick),
         {2124},
         {},
         0,
         3},
        {"a sell spread the other members reach",
         {},
         MultiLegOrder(2100, {{1001, 1}, {1002, 2}}, kBid - kOffer),
         {2124, 2222, 2222},
         {{1001, 1, 1000, kOffer}, {1002, 2, 1000, kBid}},
         0,
         0},
        {"a two-leg order traded in part",
         {OrderOf(1002, "ACC2", kQuiet, 2, kPrice, 500),
          OrderOf(1002, "ACC2", kQuietToo, 1, kPrice)},
         MultiLegOrder(2102, {{kQuiet, 1, kPrice + dime}, {kQuietToo, 2, kPrice}}, 0, kIoc),
         {2125, 2222, 2222, 2131},
         {{kQuiet, 1, 500, kPrice}, {kQuietToo, 2, 500, kPrice}},
         2,
         1},
        {"a three-leg order each of whose legs reaches",
         {},
         MultiLegOrder(2104, {{1001, 1, kOffer}, {1002, 2, kBid}, {1003, 1, kOffer + kTick}}, 0,
                       kIoc),
         {2126, 2222, 2222, 2222},
         {{1001, 1, 1000, kOffer}, {1002, 2, 1000, kBid}, {1003, 1, 1000, kOffer}},
         0,
         0},
        {"a three-leg order one of whose legs does not",
         {},
         MultiLegOrder(2104, {{1001, 1, kOffer}, {1002, 2, kBid}, {1003, 1, kBid}}, 0, kIoc),
         {2126, 2132},
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart(true));
        for (const QByteArray& order : c.book)
            ASSERT_EQ(CodesOf(Ask(order)), (QList<int>{2001, 2073}));
        const QList<QByteArray> replies = Ask(c.order);
        ASSERT_EQ(CodesOf(replies), c.replies);
        const double number = Number(replies[0]);
        const QList<QByteArray> fills = OfCode(replies, 2222);
        ASSERT_EQ(fills.size(), c.fills.size());
        for (int i = 0; i < fills.size(); ++i) {
            SCOPED_TRACE(i);
            const QByteArray& f = fills[i];
            EXPECT_EQ(WireDouble(f, 40), number);
            EXPECT_EQ(I32(f, 132), c.fills[i].token);
            EXPECT_EQ(f.mid(136, 12), "FUTCURUSDINR");
            EXPECT_EQ(Get16(f, 68), c.fills[i].side);
            EXPECT_EQ(I32(f, 100), c.fills[i].quantity);
            EXPECT_EQ(I32(f, 104), c.fills[i].price);
            EXPECT_EQ(I32(f, 78), 1000 - c.fills[i].quantity);
            EXPECT_EQ(I32(f, 108), c.fills[i].quantity);
            if (i > 0) {
                EXPECT_NE(I32(f, 96), I32(fills[i - 1], 96)); // a trade a leg
            }
        }
        EXPECT_EQ(CodesOf(notices), QList<int>(c.notices, 2222));
        EXPECT_EQ(market->BookSize(), c.booked);
        if (const int last = c.replies.last(); last >= 2130 && last <= 2132) {
            EXPECT_EQ(replies.last()[46], 'C');
            EXPECT_EQ(I32(replies.last(), 128), 1000 - (fills.isEmpty() ? 0 : 500));
        }
    }
    // The spread that waits trades once another dealer's sell reaches it.
    ASSERT_NO_FATAL_FAILURE(Restart(true));
    ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuiet, 1, kPrice))), (QList<int>{2001, 2073}));
    const QList<QByteArray> spread =
        Ask(MultiLegOrder(2100, {{kQuiet, 2}, {kQuietToo, 1}}, dime - kTick));
    ASSERT_EQ(CodesOf(spread), QList<int>{2124});
    ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuietToo, 2, kPrice + dime - kTick))),
              (QList<int>{2001, 2073}));
    const QList<QByteArray> fills = OfCode(notices, 2222);
    ASSERT_EQ(fills.size(), 4);
    int spreadFills = 0;
    for (const QByteArray& f : fills)
        spreadFills += WireDouble(f, 40) == Number(spread[0]);
    EXPECT_EQ(spreadFills, 2);
    EXPECT_EQ(market->BookSize(), 0);

    // One changed to a difference the legs reach trades at once.
    ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuiet, 1, kPrice))), (QList<int>{2001, 2073}));
    ASSERT_EQ(CodesOf(Ask(OrderOf(1002, "ACC2", kQuietToo, 2, kPrice + dime))),
              (QList<int>{2001, 2073}));
    const QByteArray waiting = MultiLegOrder(2100, {{kQuiet, 2}, {kQuietToo, 1}}, dime - kTick);
    const double number = Number(Ask(waiting).value(0));
    EXPECT_EQ(
        CodesOf(Ask(Again(MultiLegOrder(2118, {{kQuiet, 2}, {kQuietToo, 1}}, dime), 2118, number))),
        (QList<int>{2136, 2222, 2222}));
    EXPECT_EQ(market->BookSize(), 0);
}

// A spread of moving futures waits in the book until the market's prices of its legs reach it,
// and then trades with the other members.
TEST_F(MatchingTest, AWaitingSpreadTradesAsItsLegsPricesMove) {
    // A buy spread of the first two futures a tick under their sell less buy of now.
    const QList<QByteArray> spread = Ask(MultiLegOrder(2100, {{1001, 2}, {1002, 1}}, kTick));
    ASSERT_EQ(CodesOf(spread), QList<int>{2124});
    QRandomGenerator random(7);
    QList<QByteArray> told;
    for (int move = 0; move < 500 && market->BookSize() > 0; ++move) {
        notices.clear();
        ASSERT_FALSE(market->Move(0, random, QDate(2026, 12, 24), ++now).isEmpty());
        told += notices;
    }
    EXPECT_EQ(market->BookSize(), 0);
    const QList<QByteArray> fills = OfCode(told, 2222);
    ASSERT_EQ(fills.size(), 2);
    for (const QByteArray& f : fills)
        EXPECT_EQ(WireDouble(f, 40), Number(spread[0]));
    EXPECT_LE(I32(fills[1], 104) - I32(fills[0], 104), kTick);
}

} // namespace SimMatching
