// Order and trade writes: the chain of an order's records through entry, modification, trade and
// cancellation, each confirmation all or nothing, and the single adds and rewrites.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeQueries.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/MessageHeader.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <functional>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int16_t CW = 0; // written

// Kind, latest status, last change and open quantity of a record of an order.
struct OrderTradeWritesSeen {
    int16_t kind;
    int16_t latest;
    int32_t time;
    int32_t remaining;
    bool operator==(const OrderTradeWritesSeen&) const = default;
    friend void PrintTo(const OrderTradeWritesSeen& s, std::ostream* os) {
        *os << "{kind " << s.kind << ", latest " << s.latest << ", time " << s.time
            << ", remaining " << s.remaining << "}";
    }
};

// The open quantities of order 101's partly traded states, as the activity log meets them.
struct OrderTradeWritesPartFills : ActivityConsumer {
    std::vector<int32_t> remaining;
    int MatchRecord(const OrderTradeRecord& r, const OrderTradeActivity&) override {
        if (r.dOrderNumber != 101 || r.iOrderTradeStatus != OrderKind::kPartlyTraded) return 3;
        remaining.push_back(r.lTotalVolRemaining);
        return kAccept;
    }
};

class OrderTradeWritesTest : public OrderTradeFixture {
protected:
    // Takes a fill off the order's open quantity: partly or fully traded.
    static std::function<void(OrderTradeRecord&)> Fill(int32_t quantity) {
        return [quantity](OrderTradeRecord& state) {
            state.lTotalVolRemaining -= quantity;
            state.iOrderTradeStatus =
                state.lTotalVolRemaining ? OrderKind::kPartlyTraded : OrderKind::kFullyTraded;
        };
    }
    static int16_t StoreState(double number, int16_t kind) {
        return Db().StoreOrderState(Order(number, kind, 0), kSlot);
    }
    static int16_t StoreFill(double number, int32_t fill, int32_t quantity) {
        return Db().StoreTrade(Trade(number, fill, 1000 + fill, 1, quantity), Fill(quantity),
                               kSlot);
    }
};

} // namespace

TEST_F(OrderTradeWritesTest, TheChainKeepsOneCurrentRecordThroughEntryModificationTradeAndCancel) {
    using namespace OrderKind;
    const struct {
        const char* step;
        std::function<int16_t()> write;
    } steps[] = {
        {"enter 101", [] { return StoreState(101, kEntered); }},
        {"enter 102", [] { return StoreState(102, kEntered); }},
        {"modify 101", [] { return StoreState(101, kModified); }},
        {"trade 4 of 102", [] { return StoreFill(102, 9001, 4); }},
        {"trade 6 of 102", [] { return StoreFill(102, 9002, 6); }},
        {"cancel 101", [] { return StoreState(101, kCancelled); }},
        // An order entered elsewhere: only its trade is stored.
        {"trade of 103", [] { return StoreFill(103, 9003, 2); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_EQ(s.write(), CW);
        for (const auto& [order, current] : CurrentCounts())
            EXPECT_EQ(current, 1) << order;
    }
    using S = State;
    EXPECT_EQ(Chain(101), (std::vector<S>{{kEntered, 0}, {kModified, 0}, {kCancelled, 1}}));
    EXPECT_EQ(Chain(102),
              (std::vector<S>{
                  {kEntered, 0}, {kPartlyTraded, 0}, {kFullyTraded, 1}, {kTrade, 2}, {kTrade, 2}}));
    EXPECT_EQ(Chain(103), (std::vector<S>{{kTrade, 2}}));

    // The exact read of (number, 1, 0, 0) lands on the current state.
    OrderTradeRecord current;
    const OrderTradeIndexB key = CurrentOrderKey(102);
    ASSERT_EQ(Db().GetOrdTrdByIndexB(&key, &current, kSlot), 0);
    EXPECT_EQ(current.iOrderTradeStatus, kFullyTraded);
    EXPECT_EQ(current.lTotalVolRemaining, 0);
}

// An order entered, modified and filled twice: a new state takes the current record in place
// where a record follows it, and the state before is appended as history. Read back
// through the order's chain its history comes in the order it was superseded, then the current
// state and the trades, as readers walk it; answers replayed afterwards write nothing.
TEST_F(OrderTradeWritesTest, ASupersededOrderReadsBackInOrderAndAReplayAppliesNothing) {
    using namespace OrderKind;
    const CLocalDB::FillApplier applyFill = [](const OrderTradeRecord& trade,
                                               OrderTradeRecord& state) {
        Fill(trade.lFillQty)(state);
        return true;
    };
    const OrderTradeRecord entered = Order(101, kEntered, 0);
    OrderTradeRecord modified = Order(101, kModified, 0);
    modified.lLastModified = 2000;
    ASSERT_EQ(Db().StoreOrderEntry(entered, applyFill, kSlot), CW);
    ASSERT_EQ(Db().StoreOrderAnswer(modified, CLocalDB::AnswerRule::NewState, kSlot), CW);
    ASSERT_EQ(StoreFill(101, 9001, 4), CW);
    ASSERT_EQ(StoreFill(101, 9002, 6), CW);

    EXPECT_EQ(Chain(101), (std::vector<State>{{kEntered, 0},
                                              {kModified, 0},
                                              {kPartlyTraded, 0},
                                              {kFullyTraded, 1},
                                              {kTrade, 2},
                                              {kTrade, 2}}));
    // In record order (the whole-table walks) each state superseded stands where it came and
    // the current state after the first trade, as they arrived.
    std::vector<State> rows;
    for (const OrderTradeRecord& r : All())
        rows.push_back({r.iOrderTradeStatus, r.iLatestStatus});
    EXPECT_EQ(rows, (std::vector<State>{{kEntered, 0},
                                        {kModified, 0},
                                        {kPartlyTraded, 0},
                                        {kTrade, 2},
                                        {kFullyTraded, 1},
                                        {kTrade, 2}}));
    OrderTradeRecord current;
    const OrderTradeIndexB key = CurrentOrderKey(101);
    ASSERT_EQ(Db().GetOrdTrdByIndexB(&key, &current, kSlot), 0);
    EXPECT_EQ(current.lLastModified, 2000);
    EXPECT_EQ(current.lTotalVolRemaining, 0);
    // The state after the entry is named by the modification that followed it.
    QByteArray modifiedText, cancelledText, rejectedText;
    ASSERT_EQ(
        Db().GetOSInd({101, 0, {}, 0, 0}, &modifiedText, &cancelledText, &rejectedText, kSlot), 0);
    EXPECT_EQ(modifiedText, "MOD");

    const QByteArray stored = Image();
    EXPECT_EQ(Db().StoreOrderEntry(entered, applyFill, kSlot), CLocalDB::kAnswerNotApplied);
    EXPECT_EQ(Db().StoreOrderAnswer(modified, CLocalDB::AnswerRule::NewState, kSlot),
              CLocalDB::kAnswerNotApplied);
    EXPECT_EQ(Image(), stored);
}

// Answers that do not become an order's state (a rejected cancellation, a rejected
// modification) come while a state is current: the order's history keeps them after that state,
// whichever way the next state is written (in place once a record follows the current one, or
// after it), as the order's chain, the activity log and the order indicator read it.
TEST_F(OrderTradeWritesTest, AnAnswerBesideAStateStaysAfterItInTheOrdersHistory) {
    using namespace OrderKind;
    using Rule = CLocalDB::AnswerRule;
    const CLocalDB::FillApplier applyFill = [](const OrderTradeRecord& trade,
                                               OrderTradeRecord& state) {
        Fill(trade.lFillQty)(state);
        return true;
    };
    const auto at = [](int16_t kind, int32_t time) {
        OrderTradeRecord r = Order(101, kind, 0);
        r.lLastModified = time;
        return r;
    };
    ASSERT_EQ(Db().StoreOrderEntry(at(kEntered, 1000), applyFill, kSlot), CW);
    ASSERT_EQ(StoreState(102, kEntered), CW); // a record follows the order's current one
    ASSERT_EQ(Db().StoreOrderAnswer(at(kModified, 2000), Rule::NewState, kSlot), CW);
    ASSERT_EQ(Db().StoreOrderAnswer(at(kSystemCancelled, 2500), Rule::Beside, kSlot), CW);
    ASSERT_EQ(StoreFill(101, 9001, 4), CW);
    ASSERT_EQ(StoreFill(101, 9002, 1), CW);
    // Two states of one kind and time: the activity log meets them in the order they came.
    OrderTradeWritesPartFills fills;
    OrderTradeActivity from{};
    from.contract = OrdersContract();
    from.iMarketType = 1;
    ASSERT_EQ(Db().GetActivityRecord(from, 1, kSlot, fills), 0);
    EXPECT_EQ(fills.remaining, (std::vector<int32_t>{6, 5}));
    ASSERT_EQ(Db().StoreOrderAnswer(at(kSystemCancelled, 3500), Rule::Beside, kSlot), CW);
    ASSERT_EQ(Db().StoreOrderAnswer(at(kSystemCancelled, 3600), Rule::Beside, kSlot), CW);
    ASSERT_EQ(StoreFill(101, 9003, 5), CW);

    // The order's records along its chain key, as readers of its history walk them.
    const DbTaskBlock& b = Block(kSlot);
    std::vector<OrderTradeWritesSeen> chain;
    OrderTradeRecord r;
    for (int s = zdb::KeyFirst(IdvKey::ORDER_TRADE_INDEXB, b.task, b.dbn); s == zdb::kOkay;
         s = zdb::KeyNext(IdvKey::ORDER_TRADE_INDEXB, b.task, b.dbn)) {
        ASSERT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
        if (r.dOrderNumber == 101)
            chain.push_back(
                {r.iOrderTradeStatus, r.iLatestStatus, r.lLastModified, r.lTotalVolRemaining});
    }
    EXPECT_EQ(chain, (std::vector<OrderTradeWritesSeen>{{kEntered, 0, 1000, 10},
                                                        {kModified, 0, 2000, 10},
                                                        {kSystemCancelled, 0, 2500, 10},
                                                        {kPartlyTraded, 0, 2000, 6},
                                                        {kPartlyTraded, 0, 2000, 5},
                                                        {kSystemCancelled, 0, 3500, 10},
                                                        {kSystemCancelled, 0, 3600, 10},
                                                        {kFullyTraded, 1, 2000, 0},
                                                        {kTrade, 2, 0, 10},
                                                        {kTrade, 2, 0, 10},
                                                        {kTrade, 2, 0, 10}}));
    // The state after the entry is named by what followed it: the modification.
    QByteArray modifiedText, cancelledText, rejectedText;
    ASSERT_EQ(
        Db().GetOSInd({101, 0, {}, 0, 0}, &modifiedText, &cancelledText, &rejectedText, kSlot), 0);
    EXPECT_EQ(modifiedText, "MOD");
    EXPECT_EQ(rejectedText, "");
}

// The day's trades as the positions list them (every trade in record order), in the order they
// came: a trade keeps its place through rejected changes, with or without records after it; a
// change applied (after a rejection that came right behind the trade) comes where it came.
TEST_F(OrderTradeWritesTest, TheDaysTradesListInTheOrderTheirAnswersCame) {
    using namespace OrderKind;
    constexpr int16_t kTradeModRejected = 15;
    const auto trade = [](int32_t fill) { return Trade(101, fill, 1000 + fill, 1, 2); };
    const auto change = [&](int32_t fill, int16_t kind, int16_t latest) {
        OrderTradeRecord r = trade(fill);
        r.iOrderTradeStatus = kind;
        r.iLatestStatus = latest;
        return Db().StoreTradeChange(r, trade(fill), kSlot);
    };
    const auto listed = [] {
        std::vector<OrderTradeRecord> out;
        Db().GetAllTradesData(out);
        std::vector<std::pair<int32_t, int16_t>> seen; // trade number, kind
        for (const OrderTradeRecord& r : out)
            seen.emplace_back(r.lFillNumber, r.iOrderTradeStatus);
        return seen;
    };
    ASSERT_EQ(StoreState(101, kEntered), CW);
    ASSERT_EQ(StoreFill(101, 9001, 2), CW);
    ASSERT_EQ(StoreFill(101, 9002, 2), CW);
    // The rejection comes right behind trade 9002, the last record.
    ASSERT_EQ(change(9002, kTradeModRejected, LatestStatus::kSuperseded), CW);
    ASSERT_EQ(StoreFill(101, 9003, 2), CW);
    ASSERT_EQ(change(9001, kTradeModRejected, LatestStatus::kSuperseded), CW);
    ASSERT_EQ(change(9002, kParticipantChanged, LatestStatus::kTrade), CW);
    EXPECT_EQ(listed(), (std::vector<std::pair<int32_t, int16_t>>{
                            {9001, kTrade}, {9003, kTrade}, {9002, kParticipantChanged}}));
}

// The online backup's order and trade files (every record) and the offline slips (orders, trades)
// list the records of both books in the order the answers came, whichever record took an
// order's new state in the table: each state superseded where it came, each new state and
// answer after all that came before it.
TEST_F(OrderTradeWritesTest, TheWholeTableListsMeetTheRecordsInTheOrderTheAnswersCame) {
    using namespace OrderKind;
    using Rule = CLocalDB::AnswerRule;
    using Seen = std::tuple<double, int16_t, int16_t, int32_t>; // order, kind, latest, fill
    const CLocalDB::FillApplier noFill = [](const OrderTradeRecord&, OrderTradeRecord&) {
        return true;
    };
    const auto at = [](double number, int16_t kind, int32_t time) {
        OrderTradeRecord r = Order(number, kind, 0);
        r.lLastModified = time;
        return r;
    };
    const auto change = [](int32_t table) {
        OrderTradeRecord r = Trade(101, 9001, 10001, 1, 4);
        r.iOrderTradeStatus = kParticipantChanged;
        return table == IdvRec::ORDER_TRADE
                   ? Db().StoreTradeChange(r, Trade(101, 9001, 10001, 1, 4), kSlot)
                   : Db().StoreAuctionTradeChange(r, Trade(101, 9001, 10001, 1, 4), kSlot);
    };
    const auto seen = [](const std::vector<OrderTradeRecord>& records) {
        std::vector<Seen> out;
        for (const OrderTradeRecord& r : records)
            out.emplace_back(r.dOrderNumber, r.iOrderTradeStatus, r.iLatestStatus, r.lFillNumber);
        return out;
    };
    const struct {
        int32_t table;
        std::function<int16_t(const OrderTradeRecord&)> entry;
        std::function<int16_t(const OrderTradeRecord&, Rule)> answer;
        // A fill of 4 of order 101 (trade 9001); in the auction book only the trade's record.
        std::function<int16_t()> trade;
        std::vector<Seen> all; // as the answers came
    } books[] = {
        {IdvRec::ORDER_TRADE,
         [&](const OrderTradeRecord& r) { return Db().StoreOrderEntry(r, noFill, kSlot); },
         [](const OrderTradeRecord& r, Rule rule) { return Db().StoreOrderAnswer(r, rule, kSlot); },
         [] { return StoreFill(101, 9001, 4); },
         {{101, kEntered, 0, 0},
          {102, kEntered, 0, 0},
          {101, kModified, 0, 0},
          {101, kSystemCancelled, 0, 0},
          {101, kPartlyTraded, 0, 0},
          {101, kTrade, 0, 9001},
          {101, kParticipantChanged, 2, 9001},
          {101, kCancelled, 1, 0},
          {102, kModified, 1, 0}}},
        {IdvRec::AUCTION_ORDER_TRADE,
         [&](const OrderTradeRecord& r) { return Db().StoreAuctionOrderEntry(r, noFill, kSlot); },
         [](const OrderTradeRecord& r, Rule rule) {
             return Db().StoreAuctionOrderAnswer(r, rule, kSlot);
         },
         [] {
             ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, Trade(101, 9001, 10001, 1, 4),
                                       kSlot);
             return CW;
         },
         {{101, kEntered, 0, 0},
          {102, kEntered, 0, 0},
          {101, kModified, 0, 0},
          {101, kSystemCancelled, 0, 0},
          {101, kTrade, 0, 9001},
          {101, kParticipantChanged, 2, 9001},
          {101, kCancelled, 1, 0},
          {102, kModified, 1, 0}}},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.table);
        ASSERT_EQ(book.entry(at(101, kEntered, 1000)), CW);
        ASSERT_EQ(book.entry(at(102, kEntered, 1100)), CW);
        ASSERT_EQ(book.answer(at(101, kModified, 2000), Rule::NewState), CW);
        // A rejected request beside the modification.
        ASSERT_EQ(book.answer(at(101, kSystemCancelled, 2500), Rule::Beside), CW);
        ASSERT_EQ(book.trade(), CW);
        ASSERT_EQ(change(book.table), CW);
        ASSERT_EQ(book.answer(at(101, kCancelled, 3000), Rule::NewState), CW);
        ASSERT_EQ(book.answer(at(102, kModified, 3100), Rule::NewState), CW);
        std::vector<Seen> expected = book.all;
        if (book.table == IdvRec::ORDER_TRADE) {
            // An order entered, then modified after another order came: the close cancels both
            // in the order their states came.
            ASSERT_EQ(book.entry(at(103, kEntered, 3200)), CW);
            ASSERT_EQ(book.entry(at(104, kEntered, 3300)), CW);
            ASSERT_EQ(book.answer(at(103, kModified, 3400), Rule::NewState), CW);
            MessageHeader close{};
            close.logTime = 5555;
            Db().UpdateOrderLDBForPostClose(&close);
            std::get<2>(expected.back()) = LatestStatus::kSuperseded; // 102's modification
            expected.insert(expected.end(), {{103, kEntered, 0, 0},
                                             {104, kEntered, 0, 0},
                                             {103, kModified, 0, 0},
                                             {102, kCancelled, 1, 0},
                                             {104, kCancelled, 1, 0},
                                             {103, kCancelled, 1, 0}});
        }

        const bool auction = book.table == IdvRec::AUCTION_ORDER_TRADE;
        std::vector<OrderTradeRecord> all;
        ASSERT_EQ(auction ? Db().GetAuctionOrderTradeInfo(all, kSlot)
                          : Db().GetOrderTradeInfo(all, kSlot),
                  0);
        EXPECT_EQ(seen(all), expected);
        // The slips: orders (type 1) of the kinds entered, modified, cancelled and closed, then
        // trades (type 2) of the trade kinds, the current order states left out.
        std::vector<Seen> orders, trades;
        for (const Seen& r : expected) {
            const int16_t kind = std::get<1>(r), latest = std::get<2>(r);
            if (latest != LatestStatus::kTrade && kind != kPartlyTraded && kind < kTrade)
                orders.push_back(r);
            if (latest != LatestStatus::kCurrent && kind >= kTrade) trades.push_back(r);
        }
        for (const auto& [type, expected] : {std::pair{1, orders}, std::pair{2, trades}}) {
            std::vector<OrderTradeRecord> slips;
            ASSERT_EQ(auction ? Db().GetAuctionOrdTrdForOfflinePrint(slips, 1, 1, 1, 1, type,
                                                                     kSlot, 0, 1e9)
                              : Db().GetOrdTrdForOfflinePrint(slips, 1, 1, 1, 1, type, kSlot, 0,
                                                              1e9),
                      0);
            EXPECT_EQ(seen(slips), expected) << "type " << type;
        }
    }
}

// A storage failure at any statement of a trade confirmation (the read of the current record,
// its rewrite, the order's new state, the trade, the commit) leaves the records as they were;
// so does a refused lock.
TEST_F(OrderTradeWritesTest, AConfirmationIsWrittenWholeOrNotAtAll) {
    ASSERT_EQ(StoreState(102, OrderKind::kEntered), CW);
    const QByteArray before = Image();
    int n = 1;
    for (;; ++n) {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", n);
        const int16_t result = StoreFill(102, 9001, 4);
        if (fault::CallCount("db.step") < n) { // every statement ran: the write went through
            EXPECT_EQ(result, CW);
            break;
        }
        EXPECT_EQ(result, CLocalDB::kConfirmationFailed) << "statement " << n;
        EXPECT_EQ(Image(), before) << "statement " << n;
    }
    EXPECT_GT(n, 4);                  // the failures above hit every statement of the write
    EXPECT_EQ(Chain(102).size(), 3u); // entered, partly traded, the trade

    const QByteArray written = Image();
    {
        fault::ScopedReset reset;
        fault::FailOnCall("db.commit", 1);
        EXPECT_EQ(StoreFill(102, 9002, 6), CLocalDB::kConfirmationFailed);
    }
    EXPECT_EQ(Image(), written);
    {
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
        EXPECT_NE(StoreState(102, OrderKind::kCancelled), CW);
    }
    EXPECT_EQ(Image(), written);
}

TEST_F(OrderTradeWritesTest, SingleAddsAndRewritesAnswerTheirResults) {
    const OrderTradeRecord entered = Order(101, OrderKind::kEntered, LatestStatus::kCurrent);
    ASSERT_EQ(Db().AddOrdTrdRecord(&entered, kSlot), 0);
    const OrderTradeIndexB current = CurrentOrderKey(101);
    const OrderTradeIndexB absent = CurrentOrderKey(999);
    OrderTradeRecord history = entered;
    history.iLatestStatus = LatestStatus::kSuperseded;

    // A key that matches nothing writes nothing.
    EXPECT_EQ(Db().RewriteOrdTrdRecord(&absent, &history, kSlot), -4);
    EXPECT_EQ(Db().RewriteOrdTrdLDB(absent, &history, kSlot), -4);
    EXPECT_EQ(Db().RewriteOrdTrdLDB_Ptr_sIndexB(&absent, &history, kSlot, 1), -4);
    EXPECT_EQ(Chain(101), (std::vector<State>{{OrderKind::kEntered, 1}}));

    // The rewrite of a found record, then the self-locking add.
    EXPECT_EQ(Db().RewriteOrdTrdLDBEx(current, &history, kSlot, 1), 0);
    const OrderTradeRecord modified = Order(101, OrderKind::kModified, LatestStatus::kCurrent);
    EXPECT_EQ(Db().AddOrdConOutLDB(&modified, kSlot, 1), 0);
    EXPECT_EQ(Chain(101),
              (std::vector<State>{{OrderKind::kEntered, 0}, {OrderKind::kModified, 1}}));

    // Give-up results: a trade side found by fill number, side and status is rewritten.
    OrderTradeRecord side = Trade(101, 9001, 1000);
    ASSERT_EQ(Db().AddOrderInfoLDB(kSlot, &side), 0);
    side.iLatestStatus = LatestStatus::kSuperseded;
    EXPECT_EQ(Db().RewriteOrderInfoLDB(kSlot, {9001, 2, 1}, &side), 0);
    EXPECT_EQ(Db().RewriteOrderInfoLDB(kSlot, {9001, 2, 1}, &side), 1); // no longer status 2

    // Refused locks: each operation's own answer, and nothing written.
    const QByteArray before = Image();
    const struct {
        const char* name;
        std::function<int16_t()> op;
        int16_t refused;
    } rows[] = {
        {"AddOrdTrdRecord", [&] { return Db().AddOrdTrdRecord(&entered, kSlot); }, -4},
        {"AddOrdConOutLDB", [&] { return Db().AddOrdConOutLDB(&entered, kSlot, 1); }, -4},
        {"AddOrderInfoLDB", [&] { return Db().AddOrderInfoLDB(kSlot, &entered); }, 1},
        {"RewriteOrdTrdRecord", [&] { return Db().RewriteOrdTrdRecord(&current, &entered, kSlot); },
         -4},
        {"RewriteOrdTrdLDB", [&] { return Db().RewriteOrdTrdLDB(current, &entered, kSlot); }, 1},
        {"RewriteOrderInfoLDB",
         [&] {
             return Db().RewriteOrderInfoLDB(kSlot, {9001, 0, 1}, &entered);
         },
         1},
        {"AddOrdTrdSupersede", [&] { return Db().AddOrdTrdSupersede(&entered, current, 0, kSlot); },
         -4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Writing, kSlot);
        EXPECT_EQ(row.op(), row.refused);
    }
    EXPECT_EQ(Image(), before);
}

// The host's answer to a quick cancellation closes the stored order: the closing error code of
// the market makes an open order (entered, modified or partly traded) a system cancellation,
// and leaves an order that has ended as it is; any other code
// supersedes an entered order only. The closing code of the other market is an ordinary code.
TEST_F(OrderTradeWritesTest, SupersedeClosesTheStoredOrderByTheMarketsErrorCode) {
    using namespace OrderKind;
    const struct {
        const char* name;
        int16_t storedKind;
        int16_t errorCode;
        State stored;
    } cases[] = {
        {"closing code, entered", kEntered, 16677, {kSystemCancelled, 0}},
        {"closing code, partly traded", kPartlyTraded, 16677, {kSystemCancelled, 0}},
        {"closing code, modified", kModified, 16677, {kSystemCancelled, 0}},
        {"closing code, cancelled", kCancelled, 16677, {kCancelled, 1}},
        {"ordinary code, entered", kEntered, 16001, {kEntered, 0}},
        {"ordinary code, partly traded", kPartlyTraded, 16001, {kPartlyTraded, 1}},
        {"the other market's code", kEntered, 16535, {kEntered, 0}},
    };
    double number = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        Store(Order(number, c.storedKind, LatestStatus::kCurrent));
        const OrderTradeRecord result = Order(number, kSystemCancelled, LatestStatus::kCurrent);
        ASSERT_EQ(Db().AddOrdTrdSupersede(&result, CurrentOrderKey(number), c.errorCode, kSlot), 0);
        EXPECT_EQ(Chain(number), (std::vector<State>{c.stored, {kSystemCancelled, 1}}));
    }
}

TEST_F(OrderTradeWritesTest, TheRequestSequenceNumberIsAddedThenRewritten) {
    int32_t number = -1;
    EXPECT_EQ(Db().GetUniqueSeqNo(&number, kSlot), -2);
    EXPECT_EQ(number, -1);
    for (const int32_t stored : {41, 42}) {
        ASSERT_EQ(Db().StoreUniqueSeqNo(stored, kSlot), 0);
        ASSERT_EQ(Db().GetUniqueSeqNo(&number, kSlot), 0);
        EXPECT_EQ(number, stored);
    }
    const DbTaskBlock& b = Block(kSlot); // one record, rewritten
    ASSERT_EQ(zdb::RecFirst(IdvRec::UNIQUE_SEQ_NO, b.task, b.dbn), zdb::kOkay);
    EXPECT_EQ(zdb::RecNext(IdvRec::UNIQUE_SEQ_NO, b.task, b.dbn), zdb::kNotFound);
}
