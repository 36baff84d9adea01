// Reads of many order and trade records: the previous-trades pages and totals through a query,
// the activity log's pages, the order log and trade log, whole tables, number lists, the
// offline print selection, a contract's records from a position, trades by account, and the
// trades of a spread order's legs; the auction book's twins on its own table.

#include "localdb/ExPlRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/ShellInputs.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <array>
#include <climits>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace OrderKind;

// A record is named by its fill number when it has one and by its order number otherwise, so one
// list of numbers can describe mixed reads. Trade(102, 9001, 1000) gives 9001 and Order(101,
// kEntered, 1) gives 101; the two sides of one trade give the same number twice.
std::vector<double> OrderTradeListsNumbers(const std::vector<OrderTradeRecord>& records) {
    std::vector<double> out;
    for (const OrderTradeRecord& r : records)
        out.push_back(r.lFillNumber ? r.lFillNumber : r.dOrderNumber);
    return out;
}

// The previous-trades query of the tests: its page holds the buy trades it is handed; it may
// move its search key once, on a chosen trade.
// A whole-table read into a list that holds a stale entry: the answer and the entries handed
// back.
template <class Record, class Get> std::pair<int16_t, size_t> ReadInto(Get get) {
    // The default record put in beforehand shows whether the read clears the list. With two stored
    // records a read that only appended would report 3 entries instead of 2, and a failed read
    // that left the list alone would report 1 instead of 0.
    std::vector<Record> out(1);
    const int16_t result = get(out);
    return {result, out.size()};
}

// The return value of each callback steers the read: kReposition makes it start again from
// SearchKey, kStop ends it, and 0 lets it go on. RowCount tells the reader how full the page is.
// The fake also logs the book of the records it is handed and the ends reached, so a test can
// check the calls as well as the rows.
class FakeTradeQuery : public TradeQueryConsumer {
public:
    OrderTradeTrades SearchKey(TradeBook book) const override { return key[int(book)]; }
    bool Forward() const override { return forward; }
    // Only accepted rows count towards a full page. Orders and sells passed over in OnTradeRecord
    // therefore do not shorten it.
    int16_t RowCount() const override { return int16_t(rows.size()); }
    int OnTradeRecord(TradeBook book, const OrderTradeRecord& r, int16_t) override {
        books.push_back(book);
        // The chosen trade is not added to the rows. Clearing moveAt first limits the move to one,
        // and the key has to be changed before kReposition is returned because the reader then
        // takes its start from it.
        if (moveAt && r.lFillNumber == moveAt) {
            moveAt = 0;
            key[int(book)].lActivityTime = moveTo;
            return kReposition;
        }
        // The test comes before the row is added, so the trade that stops the read is missing from
        // the page: stopping at 9003 leaves 9001 and 9002.
        if (stopAt && r.lFillNumber == stopAt) return kStop;
        if (r.iLatestStatus == LatestStatus::kTrade && r.iBuySell == 1) rows.push_back(r);
        return 0;
    }
    // Reached only when the records run out, not when the page fills or the query stops the read.
    // An empty list of ends therefore means that the read finished for another reason.
    int OnRecordsEnd(TradeBook book, int16_t step, const OrderTradeRecord&) override {
        ends.emplace_back(book, step);
        return 0;
    }
    bool OnTotalsRecord(TradeBook book, const OrderTradeIndexG&,
                        const OrderTradeRecord& r) override {
        books.push_back(book);
        // True makes the reader add the record to the totals. A record refused here is still
        // logged in books, since it was handed over.
        return r.iLatestStatus == LatestStatus::kTrade && r.lFillNumber != skipInTotals;
    }
    // Sides count from 1, so buys (1) go to totals[0] and sells (2) to totals[1]. A side of 0
    // would index before the array.
    SideTotals& Totals(int16_t side) override { return totals[side - 1]; }

    OrderTradeTrades key[2]{};
    bool forward = true;
    int32_t moveAt = 0;
    int32_t moveTo = 0;
    int32_t stopAt = 0;
    int32_t skipInTotals = 0;
    std::vector<OrderTradeRecord> rows;
    std::vector<TradeBook> books;
    std::vector<std::pair<TradeBook, int16_t>> ends;
    SideTotals totals[2]{};
};

// Records what the activity read offers and answers for each record whether it is accepted, passed
// over or the end of the page. The count and position that the tests check are inherited from the
// consumer and are not changed here.
class FakeActivityLog : public ActivityConsumer {
public:
    int MatchRecord(const OrderTradeRecord& r, const OrderTradeActivity&) override {
        // Compares the order number, which a trade shares with its order. Stopping at 102 ends the
        // page at that order's entry, before its trade 9001 is met.
        if (r.dOrderNumber == stopAt) return kStop;
        // An answer of 3 passes the record over: the page reads on, and the record takes up none
        // of its four places.
        if (r.iOrderTradeStatus == skipKind) return 3;
        seen.push_back(r.lFillNumber ? r.lFillNumber : r.dOrderNumber);
        return kAccept;
    }
    double stopAt = 0;
    int16_t skipKind = 0;
    std::vector<double> seen;
};

// Leg 1 is the USDINR contract, leg 2 EURINR; a changed trade was first done with 100 more.
class FakeSpreadView : public SpreadOrderView {
public:
    // Legs are told apart by symbol alone. The answer 0 means neither leg, and the tests expect
    // such a trade to give no row and no quantity.
    int MatchLeg(const OrderTradeRecord& t) override {
        if (FieldText(t.cSymbol) == "USDINR") return 1;
        return FieldText(t.cSymbol) == "EURINR" ? 2 : 0;
    }
    // The fixed 100 makes this call visible in the sums. A first-done quantity of 105 shows that
    // it was made once for the leg, beside an unchanged trade of 5.
    void AddEarlierStateQty(int, const OrderTradeRecord&, int32_t& firstDone) override {
        firstDone += 100;
    }
    // Keeps the calls in the order they arrive, so a test sees which legs were set as well as
    // their quantities.
    void SetLegFill(int leg, int32_t quantity, int32_t firstDone) override {
        fills.push_back({leg, quantity, firstDone});
    }
    std::vector<std::array<int32_t, 3>> fills;
};

class OrderTradeListsTest : public OrderTradeFixture {
protected:
    // The auction book uses the same record layout as the ordinary book; only the record type
    // passed to Store sends it to the other table.
    static void StoreAuction(std::initializer_list<OrderTradeRecord> records) {
        for (const OrderTradeRecord& r : records)
            ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, r, kSlot);
    }
    // Builds a search key among the contract's buy trades at a given time. A time of 0 lies before
    // the stored trades, and 3500 lies between trade 9003 at 3000 and trade 9004 at 4000, so it
    // serves a read in either direction.
    static OrderTradeTrades TradeKey(int32_t time) {
        return {OrdersContract(), 1, 1, LatestStatus::kTrade, time, 0, 0, {}};
    }
    // A trade of kind `kind` with an account and a counter-party code.
    static OrderTradeRecord AccountTrade(double number, int32_t fill, int16_t kind,
                                         const char* account, const char* counterParty = "CP1",
                                         int16_t buySell = 1) {
        // The time rises with the fill number, 10001 for fill 9001 and 10002 for 9002, so trades
        // listed by time also come out by number.
        OrderTradeRecord t = Trade(number, fill, 1000 + fill, buySell);
        t.iOrderTradeStatus = kind;
        t.iProClient = 1;
        SetFieldText(t.cAccountNumber, account);
        SetFieldText(t.cParticipant, counterParty);
        // This is the code the log tests supply as the user's own member id, so these trades count
        // as the user's own unless a test changes the field.
        SetFieldText(t.cBrokerId, "M0001");
        return t;
    }
};

} // namespace

TEST_F(OrderTradeListsTest, TradePagesFollowTheQueryOnEitherBook) {
    // Buy trades 9001 to 9006 a second apart, a sell trade, and an order before them.
    Store({Order(101, kEntered, 1), Trade(102, 9001, 1000), Trade(102, 9002, 2000),
           Trade(102, 9003, 3000), Trade(102, 9101, 1500, 2), Trade(102, 9004, 4000),
           Trade(102, 9005, 5000), Trade(102, 9006, 6000)});
    StoreAuction({Trade(202, 9501, 1000), Trade(202, 9502, 2000)});
    // One row is one page read: the step asked for, where the key stands, how the query behaves,
    // and the trades and ends expected. In the rows below, step 1 reads backward although the
    // query says forward, while step 5 goes the way the query says.
    struct Row {
        const char* name;
        int16_t step;
        int32_t keyTime;
        bool forward;
        int32_t moveAt, moveTo, stopAt;
        std::vector<double> rows;
        std::vector<int16_t> ends; // the steps whose end was reached
    };
    // The page holds four rows, so the first read stops at 9004 without reaching an end. The sell
    // 9101 at 1500 lies between 9001 and 9002 in time and appears in no row. In the moved-key row,
    // 9001 sends the read to 4500 and is itself left out, which gives 9005 and 9006.
    const Row rows[] = {
        {"forward until the page is full", 0, 0, true, 0, 0, 0, {9001, 9002, 9003, 9004}, {}},
        {"backward to the end of the records", 1, 3500, true, 0, 0, 0, {9003, 9002, 9001}, {1}},
        {"the re-fill backward", 5, 2500, false, 0, 0, 0, {9002, 9001}, {5}},
        {"the re-fill forward", 5, 4500, true, 0, 0, 0, {9005, 9006}, {5}},
        {"again from the moved key", 2, 0, true, 9001, 4500, 0, {9005, 9006}, {2}},
        {"stopped by the query", 3, 0, true, 0, 0, 9003, {9001, 9002}, {}},
        {"a step that reads nothing", 6, 0, true, 0, 0, 0, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh query for each row keeps rows, ends and a used-up move from carrying over into
        // the next one.
        FakeTradeQuery query;
        query.key[0] = TradeKey(row.keyTime);
        query.forward = row.forward;
        query.moveAt = row.moveAt;
        query.moveTo = row.moveTo;
        query.stopAt = row.stopAt;
        OrderTradeRecord buffer{};
        Db().GetDisplayRecordsFromDB(row.step, &buffer, query, kSlot);
        EXPECT_EQ(OrderTradeListsNumbers(query.rows), row.rows);
        std::vector<int16_t> ends;
        for (const auto& [book, step] : query.ends) {
            EXPECT_EQ(book, TradeBook::Ordinary);
            ends.push_back(step);
        }
        // Compared for the rows without an end as well, so a reader that reported one after a full
        // page or a stop would fail here.
        EXPECT_EQ(ends, row.ends);
    }

    // The auction book's pages read its own table from the query's auction key.
    FakeTradeQuery query;
    query.key[int(TradeBook::Auction)] = TradeKey(0);
    OrderTradeRecord buffer{};
    Db().GetAuctionDisplayRecordsFromDB(0, &buffer, query, kSlot);
    EXPECT_EQ(OrderTradeListsNumbers(query.rows), (std::vector<double>{9501, 9502}));
    EXPECT_EQ(query.ends, (std::vector<std::pair<TradeBook, int16_t>>{{TradeBook::Auction, 0}}));
    EXPECT_EQ(buffer.lFillNumber, 9502); // the last record read

    // Totals of the trades the query counts among those of the key value: the contract's buys.
    const OrderTradeIndexG buyTrades{OrdersContract(), 1, LatestStatus::kTrade, 1};
    // Starts from an empty query, since the page read above left its entries in books and rows.
    query = FakeTradeQuery();
    query.skipInTotals = 9006;
    Db().GetTotalRecordsFromDB(&buyTrades, &buffer, query, kSlot);
    // Six buys are stored and 9006 is refused by the query, which leaves 5 trades of 5 each: a
    // quantity of 25, a value of 25 * 74.5 = 1862.5 and an average price of 74.5.
    EXPECT_EQ(query.totals[0].count, 5);
    EXPECT_EQ(query.totals[0].quantity, 25);
    EXPECT_DOUBLE_EQ(query.totals[0].value, 25 * 74.5);
    EXPECT_DOUBLE_EQ(query.totals[0].averagePrice, 74.5);
    EXPECT_EQ(query.totals[1].count, 0); // the sell is of another key value
    query = FakeTradeQuery();
    Db().GetAuctionTotalRecordsFromDB(&buyTrades, &buffer, query, kSlot);
    EXPECT_EQ(query.totals[0].count, 2);
    // Two entries, both of the auction book, show that none of the ordinary trades of the same key
    // value was handed to the query.
    EXPECT_EQ(query.books, (std::vector<TradeBook>{TradeBook::Auction, TradeBook::Auction}));
}

// A lock that cannot be had answers -3 from the page and totals reads of both books, and the query
// hears of no record and no end. The same query is then used again once the locks are released, to
// show that the refusal left nothing behind.
TEST_F(OrderTradeListsTest, TradePagesAndTotalsTellARefusedLock) {
    Store({Trade(102, 9001, 1000)});
    StoreAuction({Trade(202, 9501, 1000)});
    const OrderTradeIndexG buyTrades{OrdersContract(), 1, LatestStatus::kTrade, 1};
    OrderTradeRecord buffer{};
    FakeTradeQuery query;
    query.key[0] = query.key[1] = TradeKey(0);
    {
        // The lock is held only to the end of this block. The reads after both blocks depend on
        // that scope.
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
        EXPECT_EQ(Db().GetDisplayRecordsFromDB(0, &buffer, query, kSlot), -3);
        EXPECT_EQ(Db().GetTotalRecordsFromDB(&buyTrades, &buffer, query, kSlot), -3);
    }
    {
        LockHeldElsewhere refused(IdvRec::AUCTION_ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
        EXPECT_EQ(Db().GetAuctionDisplayRecordsFromDB(0, &buffer, query, kSlot), -3);
        EXPECT_EQ(Db().GetAuctionTotalRecordsFromDB(&buyTrades, &buffer, query, kSlot), -3);
    }
    // One query serves all four refused calls, so these checks cover the pages and the totals of
    // both books together.
    EXPECT_TRUE(query.rows.empty());
    EXPECT_TRUE(query.ends.empty());
    EXPECT_EQ(query.totals[0].count, 0);

    EXPECT_EQ(Db().GetDisplayRecordsFromDB(0, &buffer, query, kSlot), 0);
    EXPECT_EQ(Db().GetAuctionTotalRecordsFromDB(&buyTrades, &buffer, query, kSlot), 0);
    EXPECT_EQ(OrderTradeListsNumbers(query.rows), (std::vector<double>{9001}));
    // The count comes from the auction totals just read, as the ordinary totals were asked for
    // only while the lock was refused.
    EXPECT_EQ(query.totals[0].count, 1);
}

// A page ends after four accepted records, at the end of the records or when the log stops it. The
// position moves by the number accepted, down when reading backward and up when reading forward.
TEST_F(OrderTradeListsTest, ActivityPagesHoldFourAndMoveThePosition) {
    // A contract's activities by order number: 101 entered and modified, 102 entered and traded
    // (9001), 103 entered, 104 entered and cancelled.
    Store({Order(101, kEntered, 0), Order(101, kModified, 1), Order(102, kEntered, 0),
           Trade(102, 9001, 1000), Order(103, kEntered, 1), Order(104, kEntered, 0),
           Order(104, kCancelled, 1)});
    // These two keys enclose the contract's stored activities, so a forward read from the lowest
    // and a backward read from the highest both begin at the outermost record.
    const OrderTradeActivity lowest{OrdersContract(), 1, 0, 0, 0, {}, 0, 0};
    const OrderTradeActivity highest{OrdersContract(),   1,  1e16,    INT_MAX,
                                     kTradeLastActivity, {}, INT_MAX, INT_MAX};
    struct Row {
        const char* name;
        OrderTradeActivity key;
        int forward;
        double stopAt;
        int16_t skipKind;
        std::vector<double> seen;
        int32_t position; // from 10
    };
    // From position 10, four records backward give 6 and four forward give 14; the stop at order
    // 102 after two records gives 12. With modified orders passed over, the page reads one record
    // further and takes in 103.
    const Row rows[] = {
        {"backward from the highest value: the last four",
         highest,
         0,
         0,
         0,
         {104, 104, 103, 9001},
         6},
        {"forward from the lowest", lowest, 1, 0, 0, {101, 101, 102, 9001}, 14},
        {"skipped records do not count", lowest, 1, 0, kModified, {101, 102, 9001, 103}, 14},
        {"stopped by the log", lowest, 1, 102, 0, {101, 101}, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeActivityLog log;
        log.position = 10;
        log.stopAt = row.stopAt;
        log.skipKind = row.skipKind;
        ASSERT_EQ(Db().GetActivityRecord(row.key, row.forward, kSlot, log), 0);
        EXPECT_EQ(log.seen, row.seen);
        EXPECT_EQ(log.count, int32_t(row.seen.size()));
        EXPECT_EQ(log.position, row.position);
    }
    FakeActivityLog log;
    // A count left from an earlier page must be reset even when the lock is refused. This read
    // answers -2 in that case, where the trade pages answer -3.
    log.count = 3;
    LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
    EXPECT_EQ(Db().GetActivityRecord(lowest, 1, kSlot, log), -2);
    EXPECT_EQ(log.count, 0);
    EXPECT_TRUE(log.seen.empty());
}

// The order log keeps current orders that are still open, and the trade log keeps trades except
// the user's own cancelled ones. Whose trade it is follows from comparing its broker id with the
// member id supplied for the market.
TEST_F(OrderTradeListsTest, TheOrderAndTradeLogsListTheirRecords) {
    LocalDbShell::Inputs inputs;
    // Only market 1 has a member id here; other markets get an empty one.
    inputs.tradingMemberId = [](int market) { return QByteArray(market == 1 ? "M0001" : ""); };
    LocalDbShell::SetInputs(std::move(inputs));
    // Orders in every state; a trade, two of the user's own cancelled trades and one of another
    // member.
    OrderTradeRecord otherMember = AccountTrade(109, 9006, kTradeCancelled, "A");
    SetFieldText(otherMember.cBrokerId, "M0002");
    Store({Order(101, kEntered, 0), Order(101, kModified, 1), Order(102, kFullyTraded, 1),
           Order(103, kCancelled, 1), Order(104, kSystemCancelled, 1), Order(106, kPartlyTraded, 1),
           AccountTrade(102, 9001, kTrade, "A"), AccountTrade(105, 9003, kTradeCancelled, "A"),
           otherMember, AccountTrade(108, 9005, kTradeCancelled, "A")});
    std::vector<OrderTradeRecord> orders, trades;
    Db().GetDisplayRecordsForOutOrdVList(orders);
    // Of the stored orders only 101, in its modified state, and 106, partly traded, remain. The
    // superseded entry of 101 and the fully traded, cancelled and system-cancelled orders are left
    // out.
    EXPECT_EQ(OrderTradeListsNumbers(orders), (std::vector<double>{101, 106}));
    Db().GetDisplayRecordsForPrvTrdVList(trades);
    // 9003 and 9005 are cancelled trades of member M0001 and are dropped. 9006 is cancelled too
    // but carries M0002, so it stays.
    EXPECT_EQ(OrderTradeListsNumbers(trades), (std::vector<double>{9001, 9006}));
    // SetInputs is a static call that belongs to no object of this test, so the empty inputs are
    // put back by hand.
    LocalDbShell::SetInputs({});
}

// The keys that hold only the trades (or, for the logs, the current orders and the trades) give
// their readers what they gave when every record was held: a superseded state and a current
// order that look like a trade in every other field are met by none of the trade readers.
TEST_F(OrderTradeListsTest, KeysHeldForSomeRecordKindsAnswerTheirReadersAsBefore) {
    LocalDbShell::Inputs inputs;
    inputs.tradingMemberId = [](int market) { return QByteArray(market == 1 ? "M0001" : ""); };
    LocalDbShell::SetInputs(std::move(inputs));
    CLocalDB& db = Db();
    // Takes the record by value, so one trade can be stored in several states while the original
    // stays as it was.
    const auto as = [](OrderTradeRecord r, int16_t latest) {
        r.iLatestStatus = latest;
        return r;
    };
    const OrderTradeRecord trade = AccountTrade(101, 9001, kTrade, "A");
    // Stored below only as superseded and as current, not as a trade, so 9002 turning up in a
    // trade reader means that the reader met a record outside its key.
    const OrderTradeRecord lookalike = AccountTrade(102, 9002, kTrade, "A");
    OrderTradeRecord approval = AccountTrade(101, 9001, kGiveUpApproved, "G");
    OrderTradeRecord staleApproval = as(approval, LatestStatus::kSuperseded);
    // Gives the superseded approval an account of its own. If the give-up update took its account
    // from this record, the check below would find Z instead of G.
    SetFieldText(staleApproval.cAccountNumber, "Z");
    Store({as(trade, LatestStatus::kSuperseded), as(lookalike, LatestStatus::kSuperseded),
           as(lookalike, LatestStatus::kCurrent), trade, staleApproval, approval});

    std::vector<OrderTradeRecord> out;
    ASSERT_EQ(db.GetTradesData({LatestStatus::kTrade, 1, "A", 0}, out), 0);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001}));
    out.clear();
    // A superseded copy of the trade with account A is stored, yet asking for that status yields
    // nothing: the answer is 0 with an empty list.
    ASSERT_EQ(db.GetTradesData({LatestStatus::kSuperseded, 1, "A", 0}, out), 0);
    EXPECT_TRUE(out.empty());
    out = {trade};
    db.UpdateTrdAccFromGiveUp(out);
    EXPECT_STREQ(out[0].cAccountNumber, "G");
    out.clear();
    // The criteria start at the superseded status, but of the six stored records only the two with
    // the trade status come back.
    ASSERT_EQ(db.GetAllLatestTrdes({LatestStatus::kSuperseded, 0, 0}, out, kSlot), 0);
    ASSERT_EQ(out.size(), 2u); // the trade and its give-up approval
    for (const OrderTradeRecord& r : out)
        EXPECT_EQ(r.iLatestStatus, LatestStatus::kTrade);

    EXPECT_EQ(db.CheckForDuplicateTrade({9001, LatestStatus::kTrade, 1}, kSlot), 1);
    // 9002 exists twice in the table, in records that are not trades, and so does not count as a
    // duplicate.
    EXPECT_EQ(db.CheckForDuplicateTrade({9002, LatestStatus::kTrade, 1}, kSlot), 0);
    OrderTradeRecord read{};
    const OrderTradeIndexL side{9001, LatestStatus::kTrade, 1};
    ASSERT_EQ(db.ReadOrderTradeIndexL(&side, &read, kSlot), 0);
    EXPECT_EQ(read.iLatestStatus, LatestStatus::kTrade);

    std::vector<OrderTradeRecord> orders, trades;
    db.GetDisplayRecordsForOutOrdVList(orders);
    ASSERT_EQ(orders.size(), 1u);
    // The order number is checked directly because this record also has a fill number, and
    // OrderTradeListsNumbers would report it as 9002.
    EXPECT_EQ(orders[0].dOrderNumber, 102);
    EXPECT_EQ(orders[0].iLatestStatus, LatestStatus::kCurrent);
    db.GetDisplayRecordsForPrvTrdVList(trades);
    // Trade and give-up approval share fill number 9001 and both are listed, which gives the
    // number twice.
    EXPECT_EQ(OrderTradeListsNumbers(trades), (std::vector<double>{9001, 9001}));
    LocalDbShell::SetInputs({});
}

// The whole-table reads of the backup tell a table they could not read (the lock refused, or
// the engine failing after the first record) from an empty one, and never hand back a part of
// a table as the whole of it.
TEST_F(OrderTradeListsTest, WholeTableReadsTellAFailureFromAnEmptyTable) {
    CLocalDB& db = Db();
    // Returns the storing as a function to be called later, since a table has to be read while
    // empty first. Type and record are captured by value because the function outlives the
    // arguments it was made from.
    const auto two = [](int32_t type, auto record) {
        return std::function<void()>([type, record] {
            for (int i = 0; i < 2; ++i)
                ReferenceDbFixture::Store(type, record, kSlot);
        });
    };
    using Answer = std::pair<int16_t, size_t>;
    // Puts reads with different record types behind one signature, so the same sequence of checks
    // runs on all four tables.
    struct Table {
        const char* name;
        int32_t type;
        std::function<void()> storeTwo;
        std::function<Answer()> read;
    };
    const Table tables[] = {
        {"GetOrderTradeInfo", IdvRec::ORDER_TRADE,
         two(IdvRec::ORDER_TRADE, Order(101, kEntered, 1)),
         [&] {
             return ReadInto<OrderTradeRecord>(
                 [&](auto& o) { return db.GetOrderTradeInfo(o, kSlot); });
         }},
        {"GetAuctionOrderTradeInfo", IdvRec::AUCTION_ORDER_TRADE,
         two(IdvRec::AUCTION_ORDER_TRADE, Order(201, kEntered, 1)),
         [&] {
             return ReadInto<OrderTradeRecord>(
                 [&](auto& o) { return db.GetAuctionOrderTradeInfo(o, kSlot); });
         }},
        {"GetSpreadInfo", IdvRec::SPD_ORDER, two(IdvRec::SPD_ORDER, SpdOrderRecord{}),
         [&] { return ReadInto<SpdOrderRecord>([&](auto& o) { return db.GetSpreadInfo(o); }); }},
        {"GetExPlInfo", IdvRec::EXPL, two(IdvRec::EXPL, ExPlRecord{}),
         [&] { return ReadInto<ExPlRecord>([&](auto& o) { return db.GetExPlInfo(o); }); }},
    };
    fault::ScopedReset disarm;
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // -2 means that the table was read and held nothing, while -3 below means that it could
        // not be read. The list is emptied in both cases, so only the answer tells them apart.
        EXPECT_EQ(t.read(), Answer(-2, 0)) << "empty";
        t.storeTwo();
        EXPECT_EQ(t.read(), Answer(0, 2));
        {
            LockHeldElsewhere refused(t.type, LockHeldElsewhere::Reading, kSlot);
            EXPECT_EQ(t.read(), Answer(-3, 0)) << "lock refused";
        }
        // The second step is made to fail, so one of the two records has already been read. The
        // expected size of 0 shows that this partial list is discarded.
        fault::FailOnCall("db.step", 2);
        EXPECT_EQ(t.read(), Answer(-3, 0)) << "failed after the first record";
        // The fault has to be disarmed before the next read, which then finds both records again.
        fault::Reset();
        EXPECT_EQ(t.read(), Answer(0, 2));
    }
}

TEST_F(OrderTradeListsTest, WholeTablesAndNumberListsOfEitherBook) {
    CLocalDB& db = Db();
    std::vector<OrderTradeRecord> all{Order(1, kEntered, 1)};
    EXPECT_EQ(db.GetOrderTradeInfo(all, kSlot), -2);
    EXPECT_TRUE(all.empty());

    // Both sides of trade 9001 are stored.
    Store({Order(102, kEntered, 0), Order(102, kPartlyTraded, 1), Trade(102, 9001, 1000),
           Trade(106, 9001, 1000, 2), Order(106, kFullyTraded, 1), Trade(102, 9002, 2000),
           Order(101, kEntered, 1)});
    // The auction order numbered 0 is part of the whole table but is left out of the number list,
    // which holds only orders with a number.
    StoreAuction({Order(0, kEntered, 1), Order(201, kEntered, 1), Trade(201, 9501, 1000)});
    SpdOrderRecord spread{};
    spread.dOrderNumber = 501;
    spread.iLatestStatus = LatestStatus::kCurrent;
    ReferenceDbFixture::Store(IdvRec::SPD_ORDER, spread, kSlot);
    // The same variable is changed and stored a second time, giving one current spread order, 501,
    // and one superseded, 500. Only 501 belongs in the number list.
    spread.dOrderNumber = 500;
    spread.iLatestStatus = LatestStatus::kSuperseded;
    ReferenceDbFixture::Store(IdvRec::SPD_ORDER, spread, kSlot);

    ASSERT_EQ(db.GetOrderTradeInfo(all, kSlot), 0);
    // A whole table comes back in the order in which it was stored, superseded states and both
    // sides of a trade included, without sorting or merging.
    EXPECT_EQ(OrderTradeListsNumbers(all),
              (std::vector<double>{102, 102, 9001, 9001, 106, 9002, 101}));
    ASSERT_EQ(db.GetAuctionOrderTradeInfo(all, kSlot), 0);
    // The list still held the seven ordinary records when this read began, so three entries show
    // that it was replaced and not added to.
    EXPECT_EQ(OrderTradeListsNumbers(all), (std::vector<double>{0, 201, 9501}));

    struct Row {
        const char* name;
        bool auction;
        int type;
        int16_t result;
        std::vector<double> numbers;
    };
    // Type 1 lists orders, 2 trades and -1 spread orders; other values and a spread list of the
    // auction book answer -2. Numbers come out ascending and once each: order 101 was stored last
    // but is first, and 9001 appears once although both its sides are stored.
    const Row rows[] = {
        {"current orders", false, 1, 0, {101, 102, 106}},
        {"trade numbers, each once", false, 2, 0, {9001, 9002}},
        {"spread orders", false, -1, 0, {501}},
        {"no such list", false, 3, -2, {}},
        {"auction orders with a number", true, 1, 0, {201}},
        {"auction trades", true, 2, 0, {9501}},
        {"no spread list of the auction book", true, -1, -2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> numbers;
        EXPECT_EQ(row.auction ? db.GetAuctionOrdTrdNumberList(numbers, row.type, kSlot)
                              : db.GetOrdTrdNumberList(numbers, row.type, kSlot),
                  row.result);
        EXPECT_EQ(numbers, row.numbers);
    }
}

TEST_F(OrderTradeListsTest, TheOfflinePrintSelectsByNumberStatusAndKind) {
    OrderTradeRecord traded = Trade(104, 9003, 3000);
    traded.iOrderTradeStatus = kTradeCancelled;
    Store({Order(101, kEntered, 0), Order(101, kModified, 1), Order(102, kEntered, 0),
           Order(102, kCancelled, 1), Order(103, kSystemCancelled, 1), Trade(102, 9001, 1000),
           Order(104, kFullyTraded, 1), traded});
    StoreAuction({Order(201, kEntered, 1)});
    struct Row {
        const char* name;
        std::array<int, 4> flags;
        int type;
        double lower, upper;
        int16_t result;
        std::vector<double> selected;
    };
    // For orders the four flags select entered, modified, cancelled and system-cancelled records;
    // for trades the first selects trades and the third cancelled trades. Bounds are inclusive and
    // apply to the order number for type 1 and the fill number for type 2, so 9000 to 9003 takes
    // in the cancelled trade 9003. Superseded states are printed too, hence 101 twice.
    const Row rows[] = {
        {"orders entered and modified", {1, 1, 0, 0}, 1, 0, 1000, 0, {101, 101, 102}},
        {"cancelled orders within bounds", {0, 0, 1, 1}, 1, 102, 102, 0, {102}},
        {"system cancellations", {0, 0, 0, 1}, 1, 0, 1000, 0, {103}},
        {"trades and cancelled trades", {1, 0, 1, 0}, 2, 9000, 9003, 0, {9001, 9003}},
        {"no trade within bounds", {1, 1, 1, 1}, 2, 9002, 9002, -2, {}},
        {"no such type", {1, 1, 1, 1}, 3, 0, 1e9, -2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<OrderTradeRecord> out;
        EXPECT_EQ(Db().GetOrdTrdForOfflinePrint(out, row.flags[0], row.flags[1], row.flags[2],
                                                row.flags[3], row.type, kSlot, row.lower,
                                                row.upper),
                  row.result);
        EXPECT_EQ(OrderTradeListsNumbers(out), row.selected);
    }
    std::vector<OrderTradeRecord> out;
    ASSERT_EQ(Db().GetAuctionOrdTrdForOfflinePrint(out, 1, 0, 0, 0, 1, kSlot, 0, 1000), 0);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{201}));
}

TEST_F(OrderTradeListsTest, AContractsRecordsFromAPosition) {
    CLocalDB& db = Db();
    const OrderTradeIndexG buyTrades{OrdersContract(), 1, LatestStatus::kTrade, 1};
    std::vector<OrderTradeRecord> out;
    // With nothing stored there is no entry to start from and the answer is 8. The reads below
    // that run on to the end of the key answer -2 and still hand over their records.
    EXPECT_EQ(db.GetNetPosDetails(buyTrades, out, kSlot), 8);
    EXPECT_TRUE(out.empty());

    Store({Order(101, kEntered, 1), Trade(102, 9001, 1000), Trade(102, 9002, 2000),
           Trade(106, 9001, 1000, 2)});
    // From the first entry after the value to the end of the key.
    const OrderTradeIndexG orders{OrdersContract(), 1, LatestStatus::kCurrent, 0};
    EXPECT_EQ(db.GetNetPosDetails(orders, out, kSlot), -2);
    // The read does not stop at the status it started from: after the current order it runs on
    // through the buys and then the sell side of 9001.
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{101, 9001, 9002, 9001}));
    out.clear();
    EXPECT_EQ(db.GetMultipleOrdInfo(buyTrades, out, kSlot), -2);
    // The first buy, 9001, matches the value and is skipped, as the read begins one entry later.
    // The 9001 listed here is the sell.
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9002, 9001}));

    // From where a read left the task on the key.
    OrderTradeRecord first{};
    // The following call is given no key value and continues from this record. Both must use the
    // same slot, with no other read on the key in between.
    ASSERT_EQ(db.ReadOrderTradeIndexG(&buyTrades, &first, kSlot), 0);
    out.clear();
    EXPECT_EQ(db.GetMultipleOrderTradeStatus(out, kSlot), 8);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9002, 9001}));

    // The records of one trade number, either market: both sides, nothing of the next number.
    const OrderTradeFillNo from{9001, LatestStatus::kTrade, {}, 0};
    out.clear();
    EXPECT_EQ(db.GetOrdTrdListByFillNumber(&from, out, kSlot), 0);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9001}));
    const OrderTradeFillNo none{9003, LatestStatus::kTrade, {}, 0};
    EXPECT_EQ(db.GetOrdTrdListByFillNumber(&none, out, kSlot), -2);
    // A number that is not found leaves the list as it was, so the two records of 9001 are still
    // there.
    EXPECT_EQ(out.size(), 2u);

    // Only the capital-market database lists trades by number.
    out.clear();
    EXPECT_EQ(db.GetTrdRecordsFromFillNo(&from, out, kSlot), -2);
    EXPECT_TRUE(out.empty());
    InstallSchemaFile("User8", RealSchema(DbFiles::kIndividualSchema));
    // Opens another database for the rest of the test, on slot 0, which the store and read calls
    // below therefore use in place of kSlot.
    Open("User8", 0);
    ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, Trade(301, 9002, 2000), 0);
    ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, Trade(302, 9001, 1000), 0);
    ASSERT_EQ(db.GetTrdRecordsFromFillNo(&from, out, 0), 0);
    // Stored as 9002 then 9001 and returned by number. Unlike the read of one trade number above,
    // this one goes on past 9001 to the following numbers.
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9002}));
}

TEST_F(OrderTradeListsTest, TradesByAccountAndCounterParty) {
    CLocalDB& db = Db();
    // Account A: a cancelled trade, a trade, a participant change with a counter-party of a
    // participant, a rejected give-up; account B: a trade, then its give-up approval to account
    // G; an order of account A.
    OrderTradeRecord approval = AccountTrade(105, 9005, kGiveUpApproved, "G");
    approval.iProClient = 2;
    OrderTradeRecord order = Order(101, kEntered, 1);
    SetFieldText(order.cAccountNumber, "A");
    order.iProClient = 1;
    Store({AccountTrade(104, 9004, kTradeCancelled, "A"), AccountTrade(101, 9001, kTrade, "A"),
           AccountTrade(102, 9002, kParticipantChanged, "A", "P1234"),
           AccountTrade(103, 9003, kGiveUpRejected, "A", "CP1", 2),
           AccountTrade(105, 9005, kTrade, "B"), approval, order});

    std::vector<OrderTradeRecord> out;
    ASSERT_EQ(db.GetTradesData({LatestStatus::kTrade, 1, "A", 0}, out), 0);
    // The cancelled trade 9004 is left out, while the participant change 9002 and the rejected
    // give-up 9003 still count as trades of the account.
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9002, 9003}));
    EXPECT_STREQ(out[1].cParticipant, "M0001"); // a participant's code shows the broker id
    EXPECT_STREQ(out[0].cParticipant, "CP1");
    out.clear();
    // An empty account means no restriction, which adds 9005 of account B. It is listed once
    // although its approval is stored under the same number.
    ASSERT_EQ(db.GetTradesData({LatestStatus::kTrade, 1, "", 0}, out), 0);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9002, 9003, 9005}));
    out.clear();
    db.GetAllTradesData(out);
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9002, 9003, 9005}));

    // A trade given up takes the account it went to.
    db.UpdateTrdAccFromGiveUp(out);
    EXPECT_STREQ(out[3].cAccountNumber, "G");
    // The approval supplies this field along with the account; the trade itself was stored with 1.
    EXPECT_EQ(out[3].iProClient, 2);
    EXPECT_STREQ(out[0].cAccountNumber, "A");

    // The contract's trades from its buy trades on; a cancelled trade is no trade of it, also
    // where it comes first.
    const OrderTradeIndexG buyTrades{OrdersContract(), 1, LatestStatus::kTrade, 1};
    out.clear();
    db.GetContractTradesData(buyTrades, out);
    // Buys come first and the sell 9003 last, because the read follows the contract's key by side
    // before time.
    EXPECT_EQ(OrderTradeListsNumbers(out), (std::vector<double>{9001, 9002, 9005, 9003}));

    // 104 is in the set before the call and must still be there afterwards, beside the numbers
    // found for account A.
    std::set<double> numbers{104};
    ASSERT_EQ(db.GetOrderNoFormAccCPCode({0, "A", ""}, numbers), 0);
    EXPECT_EQ(numbers, (std::set<double>{101, 102, 103, 104}));
    numbers.clear();
    ASSERT_EQ(db.GetOrderNoFormAccCPCode({0, "", "P1234"}, numbers), 0);
    // The search uses the stored counter-party code P1234, although the trade list above shows the
    // broker id in its place.
    EXPECT_EQ(numbers, (std::set<double>{102}));

    // By contract: a future matches criteria that name no strike and no option type. A trade
    // kind in a superseded or current record, and a trade of a later contract, are none of its
    // trades.
    OrderTradeRecord superseded = AccountTrade(110, 9010, kTrade, "A");
    superseded.iLatestStatus = LatestStatus::kSuperseded;
    OrderTradeRecord current = AccountTrade(111, 9011, kTrade, "A");
    current.iLatestStatus = LatestStatus::kCurrent;
    OrderTradeRecord later = AccountTrade(112, 9012, kTrade, "A");
    // Sorts after USDINR, so this trade lies beyond the contract's own entries and would be picked
    // up by a read that ran past them.
    SetFieldText(later.cSymbol, "ZARINR");
    Store({superseded, current, later});
    OrderTradeSLBook contract{};
    SetFieldText(contract.contract.cInstrumentName, "FUTCUR");
    SetFieldText(contract.contract.cSymbol, "USDINR");
    contract.contract.lExpiryDate = OrdersContract().lExpiryDate;
    numbers.clear();
    ASSERT_EQ(db.GetOrderNoFormAccCPCodeG(contract, "", "CP1", numbers), 0);
    // 102 is missing because its counter-party is P1234, and 103 is present although it is a sell,
    // so both sides are searched.
    EXPECT_EQ(numbers, (std::set<double>{101, 103, 105}));
    // One day later in seconds, an expiry that no stored trade has. The answer is still 0, so an
    // empty set is not reported as an error.
    contract.contract.lExpiryDate += 86400;
    numbers.clear();
    ASSERT_EQ(db.GetOrderNoFormAccCPCodeG(contract, "", "", numbers), 0);
    EXPECT_TRUE(numbers.empty());
    LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
    // A refused lock is answered differently by these methods: -3 when searching by contract, 1
    // from the two searches by account. Callers cannot test for one common value.
    EXPECT_EQ(db.GetOrderNoFormAccCPCodeG(contract, "", "", numbers), -3);
    EXPECT_EQ(db.GetOrderNoFormAccCPCode({0, "A", ""}, numbers), 1);
    EXPECT_EQ(db.GetTradesData({LatestStatus::kTrade, 1, "A", 0}, out), 1);
}

TEST_F(OrderTradeListsTest, ASpreadOrdersTradesAreSummedByLeg) {
    CLocalDB& db = Db();
    FakeSpreadView view;
    std::vector<SpreadTradeRow> rows;
    EXPECT_EQ(db.GetSpdTradeData(rows, view, {500, LatestStatus::kTrade, {}, 0, 0}, kSlot), -2);
    // Without any trades the leg fills are still set, three calls in all, so that a view does not
    // keep quantities from before.
    EXPECT_EQ(view.fills.size(), 3u);

    // Spread order 500: a leg-1 trade, a leg-2 trade, a leg-1 trade since cancelled, and a trade
    // of neither leg; then another order's trade.
    OrderTradeRecord leg2 = Trade(500, 9002, 2000);
    SetFieldText(leg2.cSymbol, "EURINR");
    // A quantity of 3 instead of the usual 5 lets the checks tell the cancelled trade's amount
    // from that of 9001.
    OrderTradeRecord cancelled = Trade(500, 9003, 3000, 1, 3);
    cancelled.iOrderTradeStatus = kTradeCancelled;
    SetFieldText(cancelled.cActivity, "TC");
    OrderTradeRecord neither = Trade(500, 9004, 4000);
    SetFieldText(neither.cSymbol, "GBPINR");
    Store({Order(500, kPartlyTraded, 1), Trade(500, 9001, 1000), leg2, cancelled, neither,
           Trade(501, 9005, 1000)});
    view.fills.clear();
    ASSERT_EQ(db.GetSpdTradeData(rows, view, {500, LatestStatus::kTrade, {}, 0, 0}, kSlot), 0);
    // Trade 9004 matches neither leg and 9005 belongs to order 501, so neither gives a row. The
    // cancelled trade 9003 does, with its own quantity.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].lFillNumber, 9001);
    EXPECT_STREQ(rows[0].cLeg, "LEG1");
    EXPECT_STREQ(rows[1].cLeg, "LEG2");
    EXPECT_EQ(rows[2].lFillQty, 3);
    EXPECT_STREQ(rows[2].cActivity, "TC");
    EXPECT_EQ(rows[2].lActivityTime, 3000);
    // Leg 1 is filled with 5 from trade 9001, as the cancelled 3 is not counted; its first-done
    // quantity is 5 plus the 100 added by the view, 105. Leg 2 has 5 and 5, and the third entry
    // stays at zero.
    EXPECT_EQ(view.fills, (std::vector<std::array<int32_t, 3>>{{1, 5, 105}, {2, 5, 5}, {3, 0, 0}}));

    // A refused lock reads nothing and leaves the legs alone.
    view.fills.clear();
    LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
    // The answer -2 is the same as for an order without trades. The difference lies in the view,
    // which gets three calls there and none here.
    EXPECT_EQ(db.GetSpdTradeData(rows, view, {500, LatestStatus::kTrade, {}, 0, 0}, kSlot), -2);
    EXPECT_TRUE(view.fills.empty());
}
