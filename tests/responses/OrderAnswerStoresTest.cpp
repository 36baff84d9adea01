// What the order answers leave in the records when the host's messages do not come once and in
// order: an answer seen before (the message area's download replays the answers after the last
// message it kept) changes nothing, an answer that comes after its order ended does not re-open
// it, one that comes before its order's confirmation is kept, a database that refuses an answer
// is tried again and one it still refuses is told, and fills confirmed before their order stay
// with it. The same holds for every family of answers: orders, spread, two-leg and three-leg
// orders, trades and their notices, quick cancellations.

#include "platform/fault/FaultInjection.h"
#include "tests/responses/ConfirmationFixture.h"

#include <cstring>
#include <functional>

namespace {

// One host message and the operation the message area runs for it; a spread order's answer by
// its code.
struct OrderAnswerStoresAnswer {
    HostTxOp op;
    QByteArray bytes;
    int16_t spreadCode = 0;
};

// What an order's chain ends in: the kind of the order's current state, or of the live record
// of its trade (fill number n * 10 + 1), with its quantity (the order's, the trade's) unless 0.
enum class Of { Order, Spread, Trade };
struct Outcome {
    Of of;
    int16_t kind;
    int32_t quantity = 0;
};

class OrderAnswerStoresTest : public ConfirmationFixture {
protected:
    // The record the message area is left with after the answer.
    MessageRecord Apply(const OrderAnswerStoresAnswer& a) {
        MessageRecord r{};
        r.lineCount = 2;
        QByteArray bytes = a.bytes;
        if (a.spreadCode)
            m_host.FormatSpreadOrder(a.spreadCode, bytes, r, {});
        else
            m_host.Format(a.op, bytes, r, {});
        return r;
    }

    static OrderAnswerStoresAnswer Confirmed(double number) {
        return {HostTxOp::FormatOrderConfirmation, Bytes(OrderMsg(2073, number))};
    }
    // The order now for `quantity`, changed at host time `time`.
    static OrderAnswerStoresAnswer Modified(double number, int32_t quantity, int32_t time) {
        OrderMessage m = OrderMsg(2074, number);
        m.lVolume = m.lTotalVolRemaining = ToWire(quantity);
        m.lLastModified = ToWire(time);
        return {HostTxOp::FormatOrderModification, Bytes(m)};
    }
    static OrderAnswerStoresAnswer Cancelled(double number) {
        return {HostTxOp::FormatOrderCancellation, Bytes(OrderMsg(2075, number))};
    }
    static OrderAnswerStoresAnswer CancelledBySystem(double number) {
        return {HostTxOp::FormatSystemCancellation, Bytes(OrderMsg(9002, number))};
    }
    // The request to make the order one for `quantity` rejected.
    static OrderAnswerStoresAnswer Rejected(double number, int32_t quantity = 100) {
        OrderMessage m = OrderMsg(2042, number);
        m.header.errorCode = 16443;
        m.lVolume = m.lTotalVolRemaining = ToWire(quantity);
        return {HostTxOp::FormatOrderRejection, Bytes(m)};
    }
    static OrderAnswerStoresAnswer CancelRejected(double number) {
        OrderMessage m = OrderMsg(2072, number);
        m.header.errorCode = 16616;
        return {HostTxOp::FormatCancelRejection, Bytes(m)};
    }
    // The result of a quick cancellation: 16677 the host closed the order.
    static OrderAnswerStoresAnswer QuickCancelled(double number, int16_t error = 16677) {
        OrderMessage m = OrderMsg(2231, number);
        m.header.errorCode = error;
        return {HostTxOp::FormatQuickCancelResult, Bytes(m)};
    }
    // A trade of the order of 100, `left` of it after the trade.
    static OrderAnswerStoresAnswer Filled(double number, int32_t fillNumber, int32_t quantity, int32_t left) {
        TradeMessage m = Fill(number, fillNumber, quantity, left);
        m.lVolFilledToday = ToWire(100 - left);
        return {HostTxOp::FormatTradeConfirmation, Bytes(m)};
    }
    // The order's trade n * 10 + 1 of 5 units.
    static OrderAnswerStoresAnswer Traded(double number) {
        return Filled(number, FillOf(number), 5, 95);
    }
    // A notice of the order's trade n * 10 + 1 changed; a modification to `quantity`.
    static OrderAnswerStoresAnswer TradeNotice(double number, HostTxOp op, int16_t code,
                                               int32_t quantity = 5) {
        TradeMessage m = Fill(number, FillOf(number), 5, 95);
        m.header.transCode = code;
        m.cPrevOpenClose = m.cOpenClose;
        m.lNewTradeQty = ToWire(quantity);
        Put(m.cPrevAccount, "M0001");
        Put(m.cPrevParticipant, "M0001");
        return {op, Bytes(m)};
    }
    static OrderAnswerStoresAnswer Spread(int16_t code, double number) {
        return {{}, Bytes(SpreadMsg(code, number)), code};
    }
    static int32_t FillOf(double number) { return int32_t(number) * 10 + 1; }

    double Bought() const {
        TokenTradeTotals t{0, 0};
        m_host.LookupTokenTotals(kToken, &t);
        return t.bought;
    }
    static std::vector<SpdOrderRecord> Spreads() {
        std::vector<SpdOrderRecord> all;
        gLocalDB->GetSpreadInfo(all);
        return all;
    }
    // Every order, trade and spread order record as stored.
    static QByteArray Everything() {
        QByteArray image = Image();
        for (const SpdOrderRecord& r : Spreads())
            image.append(reinterpret_cast<const char*>(&r), sizeof r);
        return image;
    }
    static void Expect(const Outcome& o, double number) {
        int16_t kind = -1;
        int32_t quantity = 0;
        switch (o.of) {
        case Of::Order: {
            const OrderTradeRecord r = Current(number);
            kind = r.iOrderTradeStatus;
            quantity = r.lVolume;
            break;
        }
        case Of::Spread:
            for (const SpdOrderRecord& r : Spreads())
                if (r.dOrderNumber == number && r.iLatestStatus == LatestStatus::kCurrent)
                    kind = r.iOrderTradeStatus;
            break;
        case Of::Trade:
            for (const OrderTradeRecord& r : All())
                if (r.lFillNumber == FillOf(number) && r.iLatestStatus == LatestStatus::kTrade) {
                    kind = r.iOrderTradeStatus;
                    quantity = r.lFillQty;
                }
            break;
        }
        EXPECT_EQ(kind, o.kind);
        if (o.quantity != 0) {
            EXPECT_EQ(quantity, o.quantity);
        }
    }
};

} // namespace

TEST_F(OrderAnswerStoresTest, EveryAnswerIsAppliedOnceInWhateverOrderItArrives) {
    using namespace OrderKind;
    constexpr int16_t kTradeModified = kParticipantChanged; // the kind of a modified trade
    using Answers = std::function<std::vector<OrderAnswerStoresAnswer>(double)>;
    using O = HostTxOp;
    const struct {
        const char* name;
        Answers answers; // of one order, as they came
        Outcome outcome;
        double bought = 0; // the order's trades in the traded totals
    } cases[] = {
        // Orders: answers seen again.
        {"a modification after its order filled",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Modified(n, 60, 5100), Filled(n, FillOf(n), 60, 0)};
         },
         {Of::Order, kFullyTraded, 60},
         60},
        {"a modification after a part of its order filled",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Modified(n, 60, 5100), Filled(n, FillOf(n), 20, 40)};
         },
         {Of::Order, kPartlyTraded, 60},
         20},
        {"a modification after a later one",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Modified(n, 60, 5100), Modified(n, 80, 5200)};
         },
         {Of::Order, kModified, 80}},
        {"the order's last modification",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Modified(n, 60, 5100)};
         },
         {Of::Order, kModified, 60}},
        {"a cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Cancelled(n)};
         },
         {Of::Order, kCancelled}},
        {"a cancellation by the system after a part fill",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Filled(n, FillOf(n), 30, 70), CancelledBySystem(n)};
         },
         {Of::Order, kCancelled},
         30},
        {"a cancellation by the system after the dealer's",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Cancelled(n), CancelledBySystem(n)};
         },
         {Of::Order, kCancelled}},
        {"a rejected request before a modification",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Rejected(n, 60), Modified(n, 60, 5100)};
         },
         {Of::Order, kModified, 60}},
        {"a rejected cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), CancelRejected(n)};
         },
         {Of::Order, kEntered}},
        {"a rejected cancellation of an order cancelled since",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), CancelRejected(n), Cancelled(n)};
         },
         {Of::Order, kCancelled}},
        // Orders: answers before the order's confirmation, answers after its end.
        {"a cancellation before its order's confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Cancelled(n), Confirmed(n)};
         },
         {Of::Order, kCancelled}},
        {"a modification before its order's confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Modified(n, 60, 5100), Confirmed(n)};
         },
         {Of::Order, kModified, 60}},
        {"a fill and its order's cancellation before the confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Filled(n, FillOf(n), 30, 70), Cancelled(n), Confirmed(n)};
         },
         {Of::Order, kCancelled},
         30},
        {"a rejected request before its order's confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Rejected(n, 60), Confirmed(n)};
         },
         {Of::Order, kEntered, 100}},
        {"a modification after the cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Cancelled(n), Modified(n, 60, 5100)};
         },
         {Of::Order, kCancelled, 100}},
        {"a fill after the cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Cancelled(n), Filled(n, FillOf(n), 30, 70)};
         },
         {Of::Order, kCancelled},
         30},
        {"a fill after the cancellation, both before the confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Cancelled(n), Filled(n, FillOf(n), 30, 70), Confirmed(n)};
         },
         {Of::Order, kCancelled},
         30},
        // Quick cancellations.
        {"a quick cancellation closing the order",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), QuickCancelled(n)};
         },
         {Of::Order, kSystemCancelled}},
        {"a quick cancellation closing a modified order",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Modified(n, 60, 5100), QuickCancelled(n)};
         },
         {Of::Order, kSystemCancelled}},
        {"a modification after the quick cancellation closed the order",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), QuickCancelled(n), Modified(n, 60, 5100)};
         },
         {Of::Order, kSystemCancelled}},
        {"a quick cancellation refused for a part-filled order",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Filled(n, FillOf(n), 30, 70), QuickCancelled(n, 16273)};
         },
         {Of::Order, kPartlyTraded},
         30},
        // Spread, two-leg and three-leg orders.
        {"a spread modified after its cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2124, n), Spread(2130, n), Spread(2136, n)};
         },
         {Of::Spread, kCancelled}},
        {"a spread's error after its cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2124, n), Spread(2130, n), Spread(2154, n)};
         },
         {Of::Spread, kCancelled}},
        {"a spread's rejected modification",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2124, n), Spread(2133, n)};
         },
         {Of::Spread, kEntered}},
        {"a spread modified before its confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2136, n), Spread(2124, n)};
         },
         {Of::Spread, kModified}},
        {"a two-leg order cancelled before its confirmation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2131, n), Spread(2125, n)};
         },
         {Of::Spread, kCancelled}},
        {"a three-leg order's error",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2126, n), Spread(2156, n)};
         },
         {Of::Spread, kSystemCancelled}},
        {"a fill of a spread after its cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Spread(2124, n), Spread(2130, n), Traded(n)};
         },
         {Of::Spread, kCancelled},
         5},
        // Trades and their notices.
        {"a trade",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Traded(n)};
         },
         {Of::Trade, kTrade, 5},
         5},
        {"a trade cancelled",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Traded(n), TradeNotice(n, O::FormatTradeCancelled, 2282)};
         },
         {Of::Trade, kTradeCancelled}},
        {"a trade modified twice",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Traded(n), TradeNotice(n, O::FormatTradeModified, 2287, 3),
                     TradeNotice(n, O::FormatTradeModified, 2287, 2)};
         },
         {Of::Trade, kTradeModified, 2},
         5},
        {"a trade modified after its cancellation",
         [](double n) -> std::vector<OrderAnswerStoresAnswer> {
             return {Confirmed(n), Traded(n), TradeNotice(n, O::FormatTradeCancelled, 2282),
                     TradeNotice(n, O::FormatTradeModified, 2287, 3)};
         },
         {Of::Trade, kTradeCancelled}},
    };
    double number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<OrderAnswerStoresAnswer> answers = c.answers(++number);
        const double boughtBefore = Bought();
        std::vector<MessageRecord> shown;
        for (const OrderAnswerStoresAnswer& a : answers)
            shown.push_back(Apply(a));
        Expect(c.outcome, number);
        EXPECT_EQ(Bought() - boughtBefore, c.bought);

        // Every answer again, as the download after a crash brings them: nothing changes, and
        // each is shown as it was the first time but a trade, which is shown once.
        const QByteArray before = Everything();
        for (size_t i = 0; i < answers.size(); ++i) {
            SCOPED_TRACE(i);
            const MessageRecord r = Apply(answers[i]);
            if (answers[i].op == O::FormatTradeConfirmation && !answers[i].spreadCode)
                EXPECT_EQ(r.lines[0][0], '\0');
            else
                EXPECT_EQ(std::memcmp(&r, &shown[i], sizeof r), 0);
        }
        EXPECT_EQ(Everything(), before);
        EXPECT_EQ(Bought() - boughtBefore, c.bought);
    }
    for (const auto& [order, count] : CurrentCounts())
        EXPECT_EQ(count, 1) << order;

    // A genuine change back to an earlier quantity is a new state, and a rejection of another
    // request is kept beside the one before.
    Apply(Modified(3, 60, 5300));
    EXPECT_EQ(Current(3).lVolume, 60);
    Apply(Rejected(8, 80));
    EXPECT_EQ(Chain(8), (std::vector<State>{{1, 0}, {6, 0}, {6, 0}, {2, 1}}));
}

TEST_F(OrderAnswerStoresTest, ARefusedAnswerIsTriedAgainAndOneStillRefusedIsTold) {
    const struct {
        const char* name;
        OrderAnswerStoresAnswer answer;
        std::vector<State> chain; // of order 1234 once the answer is stored
        int lines;                // of the answer's text
        const char* said;         // in the line after it
        const char* logged;       // in the application log
    } cases[] = {
        {"a confirmation", Confirmed(1234), {{1, 1}}, 2, "Order", "The confirmation"},
        {"a modification",
         Modified(1234, 60, 5100),
         {{1, 0}, {2, 1}},
         2,
         "Modification",
         "The modification"},
        {"a cancellation",
         Cancelled(1234),
         {{1, 0}, {5, 1}},
         2,
         "Cancellation",
         "The cancellation"},
        {"a cancellation by the system",
         CancelledBySystem(1234),
         {{1, 0}, {5, 1}},
         2,
         "Cancellation",
         "The system cancellation"},
        {"a rejected request", Rejected(1234), {{6, 0}, {1, 1}}, 3, "Rejection", "The rejection"},
        {"a rejected cancellation",
         CancelRejected(1234),
         {{6, 0}, {1, 1}},
         3,
         "Rejection",
         "The cancellation rejection"},
    };
    fault::ScopedReset reset;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fresh = [&] {
            ASSERT_EQ(zdb::Initialize(Block(kSlot).task, Block(kSlot).dbn), zdb::kOkay);
            if (c.answer.op != HostTxOp::FormatOrderConfirmation)
                Store(Order(1234, OrderKind::kEntered, LatestStatus::kCurrent));
        };

        // The first commit fails: the answer is stored on the next attempt.
        fresh();
        fault::FailOnCall("db.commit", 1);
        MessageRecord r = Apply(c.answer);
        EXPECT_EQ(Chain(1234), c.chain);
        EXPECT_EQ(r.lineCount, c.lines);

        // Refused on every attempt: nothing half-written, and the line and the log say so.
        fresh();
        const QByteArray before = Image();
        {
            LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Writing, kSlot);
            r = Apply(c.answer);
        }
        EXPECT_EQ(Image(), before);
        EXPECT_EQ(r.lineCount, c.lines + 1);
        EXPECT_EQ(Line(r, c.lines),
                  "\t\t" + std::string(c.said) + " not stored: the local database refused it.\t");
        EXPECT_TRUE(Log().contains(QByteArray(c.logged) +
                                   " of order 1234 could not be stored in the local database."));
        // The host's answer when it comes again is stored.
        Apply(c.answer);
        EXPECT_EQ(Chain(1234), c.chain);
    }
}

TEST_F(OrderAnswerStoresTest, AFillConfirmedBeforeItsOrderStaysWithIt) {
    // 30 and then 20 of the order of 100 traded before the host confirms the order.
    Apply(Filled(1234, 501, 30, 70));
    Apply(Filled(1234, 502, 20, 50));
    Apply(Confirmed(1234));
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {3, 0}, {3, 1}, {11, 2}, {11, 2}}));
    const OrderTradeRecord now = Current(1234);
    EXPECT_EQ(now.lVolume, 100);
    EXPECT_EQ(now.lTotalVolRemaining, 50);
    EXPECT_EQ(now.lVolFilledToday, 50);
    EXPECT_EQ(now.cTradedOrder, '1');

    // Seen again, the confirmation changes nothing; later fills go on from there.
    const QByteArray before = Image();
    Apply(Confirmed(1234));
    EXPECT_EQ(Image(), before);
    Apply(Filled(1234, 503, 50, 0));
    EXPECT_EQ(Current(1234).iOrderTradeStatus, OrderKind::kFullyTraded);
}

TEST_F(OrderAnswerStoresTest, AFillTheHostCountedBeforeAModificationIsNotAppliedAgain) {
    // 5 of the order of 100 traded; the host then made it an order of 120, 115 left and 5
    // traded, and its confirmation of the change came before that of the trade.
    Apply(Confirmed(1234));
    OrderMessage changed = OrderMsg(2074, 1234);
    changed.lVolume = ToWire(int32_t(120));
    changed.lTotalVolRemaining = ToWire(int32_t(115));
    changed.lVolFilledToday = ToWire(int32_t(5));
    changed.lLastModified = ToWire(int32_t(4100));
    Apply({HostTxOp::FormatOrderModification, Bytes(changed)});
    Apply(Traded(1234));
    OrderTradeRecord now = Current(1234);
    EXPECT_EQ(now.iOrderTradeStatus, OrderKind::kModified);
    EXPECT_EQ(now.lTotalVolRemaining, 115);
    EXPECT_EQ(now.lVolFilledToday, 5);
    Expect({Of::Trade, 11, 5}, 1234);
    EXPECT_EQ(Bought(), 5);

    // A trade after the change goes on from there.
    TradeMessage later = Fill(1234, FillOf(1234) + 1, 15, 100);
    later.lVolFilledToday = ToWire(int32_t(20));
    Apply({HostTxOp::FormatTradeConfirmation, Bytes(later)});
    now = Current(1234);
    EXPECT_EQ(now.iOrderTradeStatus, OrderKind::kPartlyTraded);
    EXPECT_EQ(now.lTotalVolRemaining, 100);
    EXPECT_EQ(now.lVolFilledToday, 20);
}
