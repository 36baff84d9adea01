// Single reads of order and trade records by every key and find mode, at present, absent and
// outermost key values, with refused locks; and the duplicate-trade check.

#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace OrderKind;

// Every test starts from the same nine records, and the expected results are worked out by hand
// from them. Where records share a key value, the one stored first comes first under that key:
// 102's two superseded states are both (102, 0, 0, 0), entered before partly traded. Adding,
// dropping or reordering a record in SetUp therefore moves the records that the greater, less and
// next reads land on.
class OrderTradeReadsTest : public OrderTradeFixture {
protected:
    void SetUp() override {
        OrderTradeFixture::SetUp();
        // Order 101 modified; 102 traded twice (fills 9001 and 9002, the buy sides); 105 open;
        // 106 the sell side of fill 9001.
        Store({Order(101, kEntered, 0), Order(101, kModified, 1), Order(102, kEntered, 0),
               Order(102, kPartlyTraded, 0), Trade(102, 9001, 1000), Order(102, kFullyTraded, 1),
               Trade(102, 9002, 2000), Order(105, kEntered, 1), Trade(106, 9001, 1000, 2)});
    }

    // The instrument name leads the comparison of contracts here, so a name such as "AAAAAA" gives
    // a key below every stored contract.
    static OrderContract Contract(const char* instrument = "FUTCUR") {
        OrderContract c = OrdersContract();
        SetFieldText(c.cInstrumentName, instrument);
        return c;
    }
    // With time and fill left at 0 the key names an order state; a trade's entry also carries its
    // time and fill number, as in (102, 2, 2000, 9002).
    static OrderTradeIndexB B(double number, int16_t latest, int32_t time = 0, int32_t fill = 0) {
        return {number, latest, {}, time, fill};
    }
    static OrderTradeIndexG G(const OrderContract& c, int16_t latest, int16_t buySell) {
        return {c, 1, latest, buySell};
    }
    // The side comes before the latest status here, while G takes the status first. Both are
    // int16_t, so swapped arguments compile and quietly look for another key.
    static OrderTradeTrades T(int16_t buySell, int16_t latest, int32_t time, int32_t fill) {
        return {Contract(), 1, buySell, latest, time, fill, 0, {}};
    }
    static OrderTradeActivity A(const OrderContract& c, double number) {
        return {c, 1, number, 0, 0, {}, 0, 0};
    }
};

// The record a read should land on: its order number, kind and fill number.
struct Want {
    // Zero doubles as "no record": a row that gives {} leaves the number at 0, and Check then
    // demands an untouched destination.
    double number;
    int16_t kind;
    int32_t fill;
};

struct Row {
    const char* name;
    std::function<int16_t(OrderTradeRecord*)> read;
    int16_t result;
    Want want; // compared when the result is 0
};

// Rows run in order against one database task, and some continue from the position the row before
// them left, so their order is part of the test. A wrong result ends the whole table, since later
// rows could start from the wrong place.
void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrderTradeRecord out;
        // A non-zero pattern shows up even a destination that was merely cleared; the copy taken
        // next is what a failed read is compared with.
        std::memset(&out, 0x5A, sizeof out);
        const OrderTradeRecord untouched = out;
        ASSERT_EQ(row.read(&out), row.result);
        if (row.result == 0) {
            EXPECT_EQ(out.dOrderNumber, row.want.number);
            EXPECT_EQ(out.iOrderTradeStatus, row.want.kind);
            EXPECT_EQ(out.lFillNumber, row.want.fill);
        } else if (row.want.number == 0) {
            // Reached for a failed read whose row expects no record: the result alone is not
            // enough, since callers may still hold an earlier record in the destination.
            EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
        }
    }
}

} // namespace

TEST_F(OrderTradeReadsTest, ReadsByOrderNumberLandWhereTheirFindModeSays) {
    CLocalDB& db = Db();
    // Stored numbers are 101, 102, 105 and 106, so 103 falls in a gap and 1 and 900 lie outside
    // both ends. Reads at or above 103 land on 105, and a read below or equal to 900 lands on the
    // last entry, the trade of 106.
    const OrderTradeIndexB current101 = B(101, 1), absent = B(103, 1), belowAll = B(1, 0),
                           aboveAll = B(900, 0), history102 = B(102, 0);
    // The same miss has different answers by method: GetOrdTrdByIndexB gives -2 for 103 where
    // GetLDBOrderStatusInfo gives -1. In the LE row the key (102, 2, 5000) sits above both trades
    // of 102, at times 1000 and 2000, so the later one, 9002, is returned.
    Check({
        {"exact",
         [&](auto* o) { return db.GetOrdTrdByIndexB(&current101, o, kSlot); },
         0,
         {101, kModified, 0}},
        {"exact absent", [&](auto* o) { return db.GetOrdTrdByIndexB(&absent, o, kSlot); }, -2, {}},
        {"exact by value",
         [&](auto* o) { return db.GetOrderInfo(current101, o, kSlot); },
         0,
         {101, kModified, 0}},
        {"exact, flag 0",
         [&](auto* o) { return db.ReadOrderTradeIndexB(&current101, o, kSlot, 0); },
         0,
         {101, kModified, 0}},
        {"status info absent",
         [&](auto* o) { return db.GetLDBOrderStatusInfo(&absent, o, kSlot); },
         -1,
         {}},
        {"GT", [&](auto* o) { return db.GetGTOrder(current101, o, kSlot); }, 0, {102, kEntered, 0}},
        // A value held twice: GT takes its second entry.
        {"GT of a doubled value",
         [&](auto* o) { return db.GetGTOrder(history102, o, kSlot); },
         0,
         {102, kPartlyTraded, 0}},
        {"GT above all", [&](auto* o) { return db.GetGTOrder(aboveAll, o, kSlot); }, -2, {}},
        {"status data above all",
         [&](auto* o) { return db.GetLDBOrderStatusData(&aboveAll, o, kSlot); },
         -1,
         {}},
        {"status data",
         [&](auto* o) { return db.GetLDBOrderStatusData(&absent, o, kSlot); },
         0,
         {105, kEntered, 0}},
        {"GE absent",
         [&](auto* o) { return db.GetGEOrder(absent, o, kSlot); },
         0,
         {105, kEntered, 0}},
        {"GE below all",
         [&](auto* o) { return db.GetGEOrder(belowAll, o, kSlot); },
         0,
         {101, kEntered, 0}},
        {"GE above all", [&](auto* o) { return db.GetGEOrder(aboveAll, o, kSlot); }, -2, {}},
        {"LE",
         [&](auto* o) { return db.ReadTrdInfoLE(B(102, 2, 5000), o, kSlot); },
         0,
         {102, kTrade, 9002}},
        {"LE below all", [&](auto* o) { return db.ReadTrdInfoLE(belowAll, o, kSlot); }, -2, {}},
        {"LE above all",
         [&](auto* o) { return db.ReadTrdInfoLE(aboveAll, o, kSlot); },
         0,
         {106, kTrade, 9001}},
    });
}

// The time in the key only sets where the walk starts. From (102, 2, 5000, 9001) the nearest entry
// at or below is the trade at 2000, fill 9002; its fill differs, so the walk steps back to the one
// at 1000, fill 9001.
TEST_F(OrderTradeReadsTest, TheTradeWalkBacksToTheFillOrToTheStartOfTheKey) {
    CLocalDB& db = Db();
    Check({
        {"walks back to the fill",
         [&](auto* o) { return db.ReadTradeIndexB(kSlot, B(102, 2, 5000, 9001), o); },
         0,
         {102, kTrade, 9001}},
        {"lands on it",
         [&](auto* o) { return db.ReadTradeIndexB(kSlot, B(102, 2, 2000, 9002), o); },
         0,
         {102, kTrade, 9002}},
        {"below all", [&](auto* o) { return db.ReadTradeIndexB(kSlot, B(1, 2), o); }, -2, {}},
    });
    // No record of that fill: the walk runs out at the first entry, which the destination holds.
    OrderTradeRecord out;
    // The walk does not stop where order 102 begins but goes on into the records of 101. Result 1
    // thus comes with a record of another order in the destination, which is why this case cannot
    // go through Check and why callers must test the result before using the record.
    EXPECT_EQ(db.ReadTradeIndexB(kSlot, B(102, 2, 5000, 7777), &out), 1);
    EXPECT_EQ(out.dOrderNumber, 101);
    EXPECT_EQ(out.iOrderTradeStatus, kEntered);
}

TEST_F(OrderTradeReadsTest, TradeSidesFillNumbersContractsAndThePreviousTradesKey) {
    CLocalDB& db = Db();
    const OrderTradeIndexL sell9001{9001, 2, 2}, sell9002{9002, 2, 2};
    // The trade time is part of this key: fill 9002 exists, but at time 2000, so asking for it at
    // time 1 finds nothing.
    const OrderTradeFillNo fill9002{9002, 2, {}, 2000}, wrongTime{9002, 2, {}, 1};
    const OrderContract c = Contract(), before = Contract("AAAAAA");
    // Order 102's two trades share the first key, so the exact read takes 9001 and the next read
    // 9002. The second key is the highest stored for the contract, so a next read after it runs
    // off the end.
    const OrderTradeIndexG buyTrades = G(c, 2, 1), sellTrades = G(c, 2, 2);
    // This key covers order states too, not trades alone. Below (side 1, status 2, time 1000, fill
    // 9001) come the current buy orders with status 1, so the LT row lands on 105, the last of
    // them, and the previous read on 102's fully traded state.
    const OrderTradeTrades trade9001 = T(1, 2, 1000, 9001);
    Check({
        {"trade side",
         [&](auto* o) { return db.ReadOrderTradeIndexL(&sell9001, o, kSlot); },
         0,
         {106, kTrade, 9001}},
        {"trade side absent",
         [&](auto* o) { return db.ReadOrderTradeIndexL(&sell9002, o, kSlot); },
         1,
         {}},
        {"fill number",
         [&](auto* o) { return db.GetTrdByIndexFillNo(&fill9002, o, kSlot); },
         0,
         {102, kTrade, 9002}},
        {"fill number absent",
         [&](auto* o) { return db.GetTrdByIndexFillNo(&wrongTime, o, kSlot); },
         1,
         {}},
        // A contract's current buy orders, the last of them below (c, 1, 1, 2).
        {"contract LE",
         [&](auto* o) { return db.GetOrderInfoIndexG(G(c, 1, 2), o, kSlot); },
         0,
         {105, kEntered, 0}},
        {"contract LE below all",
         [&](auto* o) { return db.GetOrderInfoIndexG(G(before, 1, 1), o, kSlot); },
         -2,
         {}},
        {"contract exact",
         [&](auto* o) { return db.ReadOrderTradeIndexG(&buyTrades, o, kSlot); },
         0,
         {102, kTrade, 9001}},
        {"contract next",
         [&](auto* o) { return db.ReadOrderTradeNxtIndexG(o, kSlot); },
         0,
         {102, kTrade, 9002}},
        {"contract exact, last",
         [&](auto* o) { return db.ReadOrderTradeIndexG(&sellTrades, o, kSlot); },
         0,
         {106, kTrade, 9001}},
        {"contract next at the end",
         [&](auto* o) { return db.ReadOrderTradeNxtIndexG(o, kSlot); },
         -2,
         {}},
        {"activity LT",
         [&](auto* o) { return db.GetLTOrder(A(c, 102), o, kSlot); },
         0,
         {101, kModified, 0}},
        {"activity LT below all",
         [&](auto* o) { return db.GetLTOrder(A(before, 1), o, kSlot); },
         -2,
         {}},
        // The previous-trades key: GT then next continue from the record GT returned.
        {"trades GT",
         [&](auto* o) { return db.GetTradeGT(&trade9001, o, kSlot); },
         0,
         {102, kTrade, 9002}},
        {"trades next", [&](auto* o) { return db.GetTradeNext(o, kSlot); }, 0, {106, kTrade, 9001}},
        {"trades next at the end", [&](auto* o) { return db.GetTradeNext(o, kSlot); }, -2, {}},
        {"trades LT",
         [&](auto* o) { return db.GetTradeLT(&trade9001, o, kSlot); },
         0,
         {105, kEntered, 0}},
        {"trades previous",
         [&](auto* o) { return db.GetTradePrev(o, kSlot); },
         0,
         {102, kFullyTraded, 0}},
    });
}

TEST_F(OrderTradeReadsTest, ADuplicateTradeSideIsLoggedAndTheOtherSideIsNoDuplicate) {
    // The log may already hold text from earlier steps; only what is appended after this point is
    // searched.
    const qsizetype logged = Log().size();
    EXPECT_EQ(Db().CheckForDuplicateTrade({9002, 2, 2}, kSlot), 0); // only its buy side is stored
    EXPECT_FALSE(Log().mid(logged).contains("Error# 2222"));
    EXPECT_EQ(Db().CheckForDuplicateTrade({9001, 2, 2}, kSlot), 1);
    EXPECT_TRUE(Log().mid(logged).contains("Error# 2222"));
    // A look-up that the engine failed (reading the stored side) says nothing about the side:
    // it is neither a duplicate nor a new trade.
    fault::ScopedReset reset;
    // The same side was found a moment ago, so a different answer can come only from the failed
    // statement. An answer of 0 here would let a caller store the trade a second time.
    fault::FailOnCall("db.step", 1);
    EXPECT_EQ(Db().CheckForDuplicateTrade({9001, 2, 2}, kSlot), DbResult::kFailed);
}

TEST_F(OrderTradeReadsTest, ARefusedLockReadsNothingAndAnswersTheOperationsValue) {
    CLocalDB& db = Db();
    // These keys all match stored records, so a read that went ahead despite the refused lock
    // would answer 0 and fail its row.
    const OrderTradeIndexB key = B(101, 1);
    const OrderTradeIndexL side{9001, 2, 1};
    const OrderTradeFillNo fill{9001, 2, {}, 1000};
    const OrderTradeTrades trade = T(1, 2, 1000, 9001);
    // The answer to a refused lock belongs to each method and is not uniform. ReadTradeIndexB
    // answers 1 both here and when its walk runs out; only the destination differs, untouched here
    // and filled there.
    const std::vector<Row> rows = {
        {"GetOrdTrdByIndexB",
         [&](auto* o) { return db.GetOrdTrdByIndexB(&key, o, kSlot); },
         -3,
         {}},
        {"GetGEOrder", [&](auto* o) { return db.GetGEOrder(key, o, kSlot); }, -3, {}},
        {"GetLDBOrderStatusInfo",
         [&](auto* o) { return db.GetLDBOrderStatusInfo(&key, o, kSlot); },
         -3,
         {}},
        {"ReadTrdInfoLE", [&](auto* o) { return db.ReadTrdInfoLE(key, o, kSlot); }, 1, {}},
        {"ReadTradeIndexB", [&](auto* o) { return db.ReadTradeIndexB(kSlot, key, o); }, 1, {}},
        {"ReadOrderTradeIndexL",
         [&](auto* o) { return db.ReadOrderTradeIndexL(&side, o, kSlot); },
         -3,
         {}},
        {"GetTrdByIndexFillNo",
         [&](auto* o) { return db.GetTrdByIndexFillNo(&fill, o, kSlot); },
         -3,
         {}},
        {"GetOrderInfoIndexG",
         [&](auto* o) { return db.GetOrderInfoIndexG(G(Contract(), 1, 1), o, kSlot); },
         -3,
         {}},
        {"GetTradeGT", [&](auto* o) { return db.GetTradeGT(&trade, o, kSlot); }, -2, {}},
        {"ReadOrderTrade", [&](auto* o) { return db.ReadOrderTrade(o, kSlot); }, -2, {}},
    };
    for (const Row& row : rows) {
        // Held for one row and released at the end of the pass, so each method meets its own
        // refusal.
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
        Check({row});
    }
    LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kSlot);
    EXPECT_EQ(db.CheckForDuplicateTrade(side, kSlot), -3);
}

TEST_F(OrderTradeReadsTest, TheRecordTheTaskStandsOnIsReadAgainAndTheDaysTradesListed) {
    OrderTradeRecord out;
    const OrderTradeIndexB key = B(105, 1);
    ASSERT_EQ(Db().GetOrdTrdByIndexB(&key, &out, kSlot), 0);
    // Clearing the destination proves that the 105 seen below was read again from the task's
    // position and not left over from the keyed read.
    std::memset(&out, 0, sizeof out);
    ASSERT_EQ(Db().ReadOrderTrade(&out, kSlot), 0);
    EXPECT_EQ(out.dOrderNumber, 105);

    Store(Order(107, kTradeCancelled, LatestStatus::kTrade)); // a cancelled trade is left out
    std::vector<OrderTradeRecord> trades;
    // Zeros after the status put the start below every fill number. Both sides of a trade are
    // listed, hence 9001 twice, and 9002 comes last although it was stored before 106's side of
    // 9001.
    ASSERT_EQ(Db().GetAllLatestTrdes({LatestStatus::kTrade, 0, 0}, trades, kSlot), 0);
    std::vector<int32_t> fills;
    for (const OrderTradeRecord& t : trades)
        fills.push_back(t.lFillNumber);
    EXPECT_EQ(fills, (std::vector<int32_t>{9001, 9001, 9002})); // in key order
}
