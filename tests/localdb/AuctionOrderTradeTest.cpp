// The auction book's order and trade records: the operations the ordinary books share, on the
// auction table only; the trade found by fill number alone; the whole table in book order; and
// the replacement of an order's state, both writes or neither.

#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <functional>
#include <vector>

namespace {

using namespace OrderKind;

// Runs the auction table's reads and writes against small sets of hand-built records. Records are
// stored straight into the table through the fixture, the calls under test go through the database
// object, and the helpers read the result back as records, as an order's chain of states or as raw
// bytes. The ordinary table serves as the control: it is left empty to show that a call stays on
// its own table, or given the same records to show where the two lookups differ.
class AuctionOrderTradeTest : public OrderTradeFixture {
protected:
    static void StoreAuction(std::initializer_list<OrderTradeRecord> records) {
        for (const OrderTradeRecord& r : records)
            ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, r, kSlot);
    }
    static std::vector<OrderTradeRecord> Auction() { return All(IdvRec::AUCTION_ORDER_TRADE); }
    static std::vector<State> AuctionChain(double number) {
        return Chain(number, IdvRec::AUCTION_ORDER_TRADE);
    }
    static QByteArray AuctionImage() { return Image(IdvRec::AUCTION_ORDER_TRADE); }
    // Leaves the third key member zeroed; time and fill default to 0, which is enough for keys
    // that name an order's state rather than a trade.
    static OrderTradeIndexB B(double number, int16_t latest, int32_t time = 0, int32_t fill = 0) {
        return {number, latest, {}, time, fill};
    }
};

// The record a read should land on.
struct Want {
    double number;
    int16_t kind;
    int32_t fill;
};

} // namespace

TEST_F(AuctionOrderTradeTest, TheSharedOperationsWorkOnTheAuctionTableOnly) {
    CLocalDB& db = Db();
    // Order 201 modified; 202 traded (fill 9001, the buy side) against 206's sell side.
    StoreAuction({Order(201, kEntered, 0), Order(201, kModified, 1), Order(202, kPartlyTraded, 1),
                  Trade(202, 9001, 1000), Trade(206, 9001, 1000, 2)});
    // Order 201 has two records, stored with latest status 0 and 1. This key asks for 1, so the
    // reads must land on kModified and not on kEntered.
    const OrderTradeIndexB current201 = B(201, 1);
    // Both stored trades carry fill 9001, so the side has to decide: side 2 makes 206 the answer,
    // not 202.
    const OrderTradeIndexL sell9001{9001, 2, 2};
    const OrderTradeIndexG buyTrades{OrdersContract(), 1, 2, 1};
    // The buy trades of the contract from their start.
    OrderTradeTrades trades{};
    trades.contract = buyTrades.contract;
    trades.iMarketType = 1;
    trades.iBuySell = 1;
    trades.iLatestStatus = 2;
    struct Row {
        const char* name;
        std::function<int16_t(OrderTradeRecord*)> auction;
        // Left null where a row has no ordinary counterpart to compare with.
        std::function<int16_t(OrderTradeRecord*)> ordinary;
        Want want;
    };
    // The order of the rows matters from "previous trades GT" on. That read stands on 202, the
    // next moves to 206, the one back returns to 202, and the last row reads whatever record the
    // task then stands on. A row put between them could move that position.
    const Row rows[] = {
        {"by order number",
         [&](auto* o) { return db.GetAuctionOrdTrdByIndexB(&current201, o, kSlot); },
         [&](auto* o) { return db.GetOrdTrdByIndexB(&current201, o, kSlot); },
         {201, kModified, 0}},
        {"by order number, second name",
         [&](auto* o) { return db.GetAuctionOrdTrdByIndexB2(&current201, o, kSlot); },
         [&](auto* o) { return db.GetOrdTrdByIndexB(&current201, o, kSlot); },
         {201, kModified, 0}},
        {"by order number in the caller's lock",
         [&](auto* o) { return db.ReadAuctionOrderTradeIndexB(&current201, o, kSlot, 0); },
         [&](auto* o) { return db.ReadOrderTradeIndexB(&current201, o, kSlot, 0); },
         {201, kModified, 0}},
        {"LE",
         [&](auto* o) { return db.ReadAuctionTrdInfoLE(B(202, 2, 5000), o, kSlot); },
         [&](auto* o) { return db.ReadTrdInfoLE(B(202, 2, 5000), o, kSlot); },
         {202, kTrade, 9001}},
        {"trade side",
         [&](auto* o) { return db.ReadAuctionOrderTradeIndexL(&sell9001, o, kSlot); },
         [&](auto* o) { return db.ReadOrderTradeIndexL(&sell9001, o, kSlot); },
         {206, kTrade, 9001}},
        {"contract",
         [&](auto* o) { return db.ReadAuctionOrderTradeIndexG(&buyTrades, o, kSlot); },
         [&](auto* o) { return db.ReadOrderTradeIndexG(&buyTrades, o, kSlot); },
         {202, kTrade, 9001}},
        {"previous trades GT",
         [&](auto* o) { return db.GetAuctionTradeGT(&trades, o, kSlot); },
         [&](auto* o) { return db.GetTradeGT(&trades, o, kSlot); },
         {202, kTrade, 9001}},
        {"and the next",
         [&](auto* o) { return db.GetAuctionTradeNext(o, kSlot); },
         [&](auto* o) { return db.GetTradeNext(o, kSlot); },
         {206, kTrade, 9001}},
        {"and back",
         [&](auto* o) { return db.GetAuctionTradePrev(o, kSlot); },
         [&](auto* o) { return db.GetTradePrev(o, kSlot); },
         {202, kTrade, 9001}},
        {"the record the task stands on",
         [&](auto* o) { return db.ReadAuctionOrderTrade(o, kSlot); },
         nullptr,
         {202, kTrade, 9001}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrderTradeRecord out{};
        // A failed read ends the test at once, because later rows may start from the position this
        // one leaves.
        ASSERT_EQ(row.auction(&out), 0);
        EXPECT_EQ(out.dOrderNumber, row.want.number);
        EXPECT_EQ(out.iOrderTradeStatus, row.want.kind);
        EXPECT_EQ(out.lFillNumber, row.want.fill);
    }
    // The ordinary books hold nothing.
    for (const Row& row : rows) {
        OrderTradeRecord out{};
        // Calling an empty std::function would throw, so the row without an ordinary read is
        // passed over.
        if (row.ordinary) {
            EXPECT_NE(row.ordinary(&out), 0) << row.name;
        }
    }
    OrderTradeRecord first{}, other{};
    int32_t found = 0;
    // One call returns both sides of the fill: the buy order 202 in the first record and the sell
    // order 206 in the other.
    ASSERT_EQ(db.ReadTrdIdxFillNoAuction(kSlot, 9001, &first, &other, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(first.dOrderNumber, 202);
    EXPECT_EQ(other.dOrderNumber, 206);
    EXPECT_EQ(db.ReadTrdIdxFillNo(kSlot, 9001, &first, &other, &found), -2);

    // Writes: a rewrite by order number, an add, a supersede.
    OrderTradeRecord modified = Order(201, kModified, 1);
    // The stored record is otherwise built the same way, so the 3 read back below proves that the
    // rewrite reached the table.
    modified.lTotalVolRemaining = 3;
    ASSERT_EQ(db.RewriteAuctionOrdTrdLDB(&current201, &modified, kSlot), 0);
    OrderTradeRecord out{};
    ASSERT_EQ(db.GetAuctionOrdTrdByIndexB(&current201, &out, kSlot), 0);
    EXPECT_EQ(out.lTotalVolRemaining, 3);
    const OrderTradeIndexB absent = B(999, 1);
    EXPECT_EQ(db.RewriteAuctionOrdTrdLDB(&absent, &modified, kSlot), -4);
    EXPECT_EQ(db.RewriteAuctionOrdTrdLDB_Ptr_sIndexB(&absent, &modified, kSlot, 1), -4);
    const OrderTradeRecord entered = Order(203, kEntered, 1);
    ASSERT_EQ(db.AddAuctionOrdTrdRecord(&entered, kSlot), 0);
    const OrderTradeRecord cancelled = Order(203, kCancelled, 1);
    // The add also moves the order's current record out of the way: 203's kEntered goes from
    // latest status 1 to the 0 passed here, and kCancelled comes in as 1.
    ASSERT_EQ(db.AddAuctionOrdTrdSupersede(&cancelled, CurrentOrderKey(203), 0, kSlot), 0);
    EXPECT_EQ(AuctionChain(203), (std::vector<State>{{kEntered, 0}, {kCancelled, 1}}));
    // Checked last, so it covers the rewrite, the add and the supersede as well as the reads.
    EXPECT_TRUE(All().empty());
}

TEST_F(AuctionOrderTradeTest, AnAuctionTradeIsFoundByItsFillNumberAlone) {
    // The trade is stored under another order number than the key names.
    StoreAuction({Order(300, kEntered, 1), Trade(301, 9005, 1000)});
    // The same records go into the ordinary table, so the different answers below come from the
    // lookups and not from the data.
    Store({Order(300, kEntered, 1), Trade(301, 9005, 1000)});
    OrderTradeRecord out{};
    ASSERT_EQ(Db().ReadAuctionTradeIndexB(kSlot, B(302, 2, 5000, 9005), &out), 0);
    EXPECT_EQ(out.dOrderNumber, 301);
    EXPECT_EQ(Db().ReadTradeIndexB(kSlot, B(302, 2, 5000, 9005), &out), 1);
}

TEST_F(AuctionOrderTradeTest, AReplacementWritesBothRecordsOrNeither) {
    std::vector<OrderTradeRecord> all;
    Db().GetAllAuctionData(all);
    EXPECT_TRUE(all.empty());

    OrderTradeRecord stored = Order(401, kEntered, 1);
    stored.lVolume = 10;
    StoreAuction({stored});
    OrderTradeRecord held = Order(401, kPartlyTraded, 0);
    // Volume and sort price differ from the stored record, so the final checks can tell whether
    // the held record was written whole or only its status.
    held.lVolume = 4;
    held.lSortPrice = 77;
    const OrderTradeRecord next = Order(401, kPartlyTraded, 1);

    // A key that matches nothing adds nothing.
    const QByteArray before = AuctionImage();
    EXPECT_EQ(Db().ReplaceAuctionOrdTrd(&next, &held, B(999, 1), 1, kSlot), -4);
    EXPECT_EQ(AuctionImage(), before);

    // An engine failure at any statement leaves the order as it was.
    int n = 1;
    // Each pass fails one statement later than the pass before. A failed pass must leave the table
    // unchanged, which lets the next start from the same state without storing the order again.
    for (;; ++n) {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", n);
        const int16_t result = Db().ReplaceAuctionOrdTrd(&next, &held, B(401, 1), 1, kSlot);
        // Fewer calls than n means that the planned failure was never reached. This pass therefore
        // ran undisturbed, must succeed, and ends the loop.
        if (fault::CallCount("db.step") < n) {
            EXPECT_EQ(result, 0);
            break;
        }
        EXPECT_EQ(result, -4) << "statement " << n;
        EXPECT_EQ(AuctionImage(), before) << "statement " << n;
    }
    // The loop stops one past the number of statements, so an n of 4 or more means at least three
    // were failed in turn.
    EXPECT_GT(n, 3); // the find, the rewrite and the add each failed once
    EXPECT_EQ(AuctionChain(401), (std::vector<State>{{kPartlyTraded, 0}, {kPartlyTraded, 1}}));
    const OrderTradeRecord old = Auction().front();
    // With the flag at 1 the held record replaces the stored one in full: volume 10 becomes 4 and
    // the sort price becomes 77.
    EXPECT_EQ(old.lVolume, 4);
    EXPECT_EQ(old.lSortPrice, 77);

    // Without the flag only the status is taken.
    held.iLatestStatus = 0;
    const OrderTradeRecord last = Order(401, kCancelled, 1);
    ASSERT_EQ(Db().ReplaceAuctionOrdTrd2(&last, &held, B(401, 1), 0, kSlot), 0);
    // The record that was current keeps its kind and drops from 1 to 0, the earlier one stays as
    // it was, and kCancelled is added as the current state.
    EXPECT_EQ(AuctionChain(401),
              (std::vector<State>{{kPartlyTraded, 0}, {kPartlyTraded, 0}, {kCancelled, 1}}));

    // The vector is still empty from the first call, so the count of 3 comes from this read alone.
    Db().GetAllAuctionData(all);
    EXPECT_EQ(all.size(), 3u);
}
