// Changes of related order and trade records: cancellation of open orders at the close, a
// trade's participants, both sides' cross-filled participants, the activity that followed an
// order state, triggered stop-loss orders, index updates and the at-the-opening orders of a
// contract whose status changed.

#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/MessageHeader.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <QByteArray>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace OrderKind;

class OrderTradeUpdatesTest : public OrderTradeFixture {
protected:
    // A miss is reported but does not stop the test, because a gtest ASSERT cannot be used in a
    // function that returns a value. The record starts zeroed, so the comparisons that follow a
    // miss do not read indeterminate memory.
    static OrderTradeRecord Find(const OrderTradeIndexB& key) {
        OrderTradeRecord r{};
        EXPECT_EQ(Db().GetOrdTrdByIndexB(&key, &r, kSlot), 0);
        return r;
    }
    // Works on its own copy of the record. An empty name stands for the participant that this side
    // of the trade does not know yet.
    static OrderTradeRecord WithParticipants(OrderTradeRecord r, const char* buy,
                                             const char* sell) {
        SetFieldText(r.cBuyParticipant, buy);
        SetFieldText(r.cSellParticipant, sell);
        return r;
    }
    // Records of an order number by latest status, in the order of storing.
    static std::vector<OrderTradeRecord> Records(double number, int16_t latest) {
        // Goes through the whole table, not a key. Callers take the first match with at(0), which
        // throws on an empty list instead of reading past its end.
        std::vector<OrderTradeRecord> out;
        for (const OrderTradeRecord& r : All())
            if (r.dOrderNumber == number && r.iLatestStatus == latest) out.push_back(r);
        return out;
    }
};

} // namespace

// Entered, modified and partly traded orders count as open. Cancelling one turns its current
// record into history and adds a cancelled record as the new current one, so the order still has
// exactly one record with status 1.
TEST_F(OrderTradeUpdatesTest, TheCloseCancelsEveryOpenOrderOnceAndLeavesTheRestAlone) {
    MessageHeader close{};
    close.logTime = 5555;
    Store({Order(204, kFullyTraded, 1), Order(205, kCancelled, 1), Order(206, kSystemCancelled, 1),
           Trade(204, 9001, 100)});
    // Comparing whole images catches a write to any record, including one that would leave the
    // chains looking the same.
    const QByteArray closedOnly = Image();
    Db().UpdateOrderLDBForPostClose(&close);
    EXPECT_EQ(Image(), closedOnly); // no open order: nothing written

    Store({Order(201, kEntered, 1), Order(202, kModified, 0), Order(202, kModified, 1),
           Order(203, kPartlyTraded, 1)});
    Db().UpdateOrderLDBForPostClose(&close);
    for (const double number : {201.0, 203.0})
        EXPECT_EQ(Chain(number).back(), (State{kCancelled, 1})) << number;
    // The current modification went from status 1 to 0 and the cancellation follows it. The record
    // that was already superseded stays as it was.
    EXPECT_EQ(Chain(202), (std::vector<State>{{kModified, 0}, {kModified, 0}, {kCancelled, 1}}));
    for (const double number : {204.0, 205.0, 206.0})
        EXPECT_EQ(Chain(number).front().latest, 1) << number;
    const OrderTradeRecord cancelled = Find(CurrentOrderKey(203));
    EXPECT_STREQ(cancelled.cActivity, "OC");
    // The time of the change is taken from the header of the close message, not from the order.
    EXPECT_EQ(cancelled.lLastModified, 5555);
    EXPECT_EQ(cancelled.lTotalVolRemaining, 10); // the rest of the order as it was

    const QByteArray closed = Image();
    // A cancelled order is no longer open, so a close message that arrives twice must not add a
    // second cancellation.
    Db().UpdateOrderLDBForPostClose(&close);
    EXPECT_EQ(Image(), closed);
}

TEST_F(OrderTradeUpdatesTest, AParticipantChangeReplacesBothSidesOfTheTradeAskedOnly) {
    Store({Trade(102, 9001, 1000, 1), Trade(106, 9001, 1000, 2), Trade(107, 9005, 3000, 1)});
    // A trade that is not stored changes nothing, its neighbour included.
    const QByteArray before = Image();
    // The key gives time 0 although the trades were stored with times of 1000 and 3000, so the
    // trade is not matched on its full key. For 9003 the nearest entry above is 9005, which must
    // be told apart by its fill number.
    EXPECT_EQ(Db().ReadTrdInfoOnPcptMod(kSlot, {9003, 2, {}, 0}, "BUYP", "SELLP"), -2);
    EXPECT_EQ(Image(), before);

    ASSERT_EQ(Db().ReadTrdInfoOnPcptMod(kSlot, {9001, 2, {}, 0}, "BUYPARTICIPANT1", "SELLP"), 0);
    for (const auto& [number, sort] : {std::pair{102.0, -2147483647}, std::pair{106.0, 0}}) {
        SCOPED_TRACE(number);
        // The stored trade is kept as history with status 0, and the change is added as a new
        // record with status 2, so readers of the latest trades see the changed one only.
        EXPECT_EQ(Chain(number), (std::vector<State>{{kTrade, 0}, {kParticipantChanged, 2}}));
        const OrderTradeRecord changed = Records(number, 2).at(0);
        EXPECT_STREQ(changed.cBuyParticipant, "BUYPARTICIPA"); // 12 characters
        EXPECT_STREQ(changed.cSellParticipant, "SELLP");
        EXPECT_STREQ(changed.cActivity, "TM");
        EXPECT_EQ(changed.lSortPrice, sort);
    }
    EXPECT_EQ(Chain(107), (std::vector<State>{{kTrade, 2}}));
}

TEST_F(OrderTradeUpdatesTest, BothSidesOfATradeCarryBothParticipants) {
    // Each side starts with only its own participant: P1 on the buy side, P2 on the sell side.
    // Trade 9005 has a buy side alone.
    Store({WithParticipants(Trade(102, 9001, 1000, 1), "P1", ""),
           WithParticipants(Trade(106, 9001, 1000, 2), "", "P2"),
           WithParticipants(Trade(107, 9005, 3000, 1), "P5", "")});
    const QByteArray before = Image();
    // Starting at -1 shows that the 0 checked below was written by the call.
    int16_t state = -1;
    OrderTradeRecord out{};
    // Absent: the neighbouring trade is neither read nor changed.
    EXPECT_EQ(Db().UpdateTrdIdxFillNoLastTrdStatus(9003, &state, &out, kSlot), 1);
    EXPECT_EQ(state, 0);
    // Only one side stored: nothing to cross-fill.
    EXPECT_EQ(Db().UpdateTrdFillLastStatus(9005, &state, &out, kSlot), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(Image(), before);

    ASSERT_EQ(Db().UpdateTrdIdxFillNoLastTrdStatus(9001, &state, &out, kSlot), 0);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(out.dOrderNumber, 102);
    for (const double number : {102.0, 106.0}) {
        const OrderTradeRecord side = Records(number, 2).at(0);
        EXPECT_STREQ(side.cBuyParticipant, "P1") << number;
        EXPECT_STREQ(side.cSellParticipant, "P2") << number;
    }

    // Reading both sides: the other one found, missing, or no trade at all.
    OrderTradeRecord first{}, other{};
    // Result and flag answer different questions: the result says whether the trade exists, the
    // flag whether its other side does. A caller may use the second record only when the flag is
    // 1.
    int32_t found = -1;
    EXPECT_EQ(Db().ReadTrdIdxFillNo(kSlot, 9001, &first, &other, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(first.dOrderNumber, 102);
    EXPECT_EQ(other.dOrderNumber, 106);
    EXPECT_EQ(Db().ReadTrdIdxFillNo(kSlot, 9005, &first, &other, &found), 0);
    EXPECT_EQ(found, 0);
    // The record still holds what the previous read put there. Once it is cleared, a number after
    // the next call could only be that of the neighbouring trade, loaded by mistake.
    first.dOrderNumber = 0;
    EXPECT_EQ(Db().ReadTrdIdxFillNo(kSlot, 9003, &first, &other, &found), -2);
    EXPECT_EQ(first.dOrderNumber, 0);
}

TEST_F(OrderTradeUpdatesTest, TheFirstLaterModificationCancellationOrRejectionNamesTheState) {
    // Order 301 was modified and later cancelled, yet only the modification is named, because the
    // walk from its entry stops at the first record that decides the matter. A system
    // cancellation, as on 303, counts as a rejection.
    Store({Order(301, kEntered, 0), Order(301, kModified, 0), Order(301, kCancelled, 1),
           Order(302, kEntered, 0), Order(302, kCancelled, 1), Order(303, kEntered, 0),
           Order(303, kSystemCancelled, 1), Order(304, kEntered, 1), Order(305, kEntered, 0),
           Order(305, kPartlyTraded, 1), Trade(305, 9001, 100)});
    const struct {
        double number;
        int16_t result;
        const char *modified, *cancelled, *rejected;
    } cases[] = {
        {301, 0, "MOD", "", ""}, {302, 0, "", "CXL", ""}, {303, 0, "", "", "REJ"},
        {304, -2, "", "", ""}, // never superseded: no first record at (number, 0)
        {305, -2, "", "", ""}, // nothing followed but a trade: the walk ran off the key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Fresh for each case, so that a text set for one order cannot pass for the answer about
        // the next.
        QByteArray modified, cancelled, rejected;
        EXPECT_EQ(Db().GetOSInd({c.number, 0, {}, 0, 0}, &modified, &cancelled, &rejected, kSlot),
                  c.result);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(rejected, c.rejected);
    }
}

TEST_F(OrderTradeUpdatesTest, ATriggeredStopLossOrderIsRebookedOrDeleted) {
    OrderTradeRecord stop = Order(401, kEntered, 1);
    stop.iBookType = 3;
    // The superseded record of 401 and the unrelated order 402 are there to show that the update
    // and the deletion touch nothing but the current record of 401.
    Store({Order(401, kEntered, 0), stop, Order(402, kEntered, 1)});
    StopNotification notice{};
    notice.key = CurrentOrderKey(401);
    notice.market = 1;
    notice.newBookType = 1;
    notice.lastModified = 7000;
    notice.quantity = 5;
    notice.entryTime = 7100;
    ASSERT_EQ(Db().UpdateOnStopNotfnLDB(notice), 0);
    const OrderTradeRecord rebooked = Find(notice.key);
    EXPECT_EQ(rebooked.iBookType, 1);
    EXPECT_EQ(rebooked.lLastModified, 7000);
    EXPECT_EQ(rebooked.lEntryDateTime, 7100);
    EXPECT_EQ(rebooked.lLastEntryDateTime, 7100);
    EXPECT_EQ(rebooked.lSortPrice, 0); // kept by the capital-market database only

    // The answer is 0 all the same, so a caller cannot take success as proof that the order was
    // changed.
    notice.market = 2; // no such market: nothing done
    const QByteArray before = Image();
    EXPECT_EQ(Db().UpdateOnStopNotfnLDB(notice), 0);
    EXPECT_EQ(Image(), before);

    notice.market = 1;
    notice.deleteFlag = 1;
    ASSERT_EQ(Db().UpdateOnStopNotfnLDB(notice), 0);
    // Deletion removes the current record without promoting an older one: 401 is left with history
    // only, and a repeated notification finds no current order and answers 1.
    EXPECT_EQ(Chain(401), (std::vector<State>{{kEntered, 0}}));
    EXPECT_EQ(Chain(402), (std::vector<State>{{kEntered, 1}}));
    EXPECT_EQ(Db().UpdateOnStopNotfnLDB(notice), 1); // gone
}

TEST_F(OrderTradeUpdatesTest, ATriggeredStopLossKeepsABuysSortValueInRange) {
    // The capital-market database keeps a buy's sort value as its negated quantity; the host's
    // most negative number has no negation and is held at the top of the range.
    InstallSchemaFile(QStringLiteral("User7CM"), RealSchema(DbFiles::kIndividualSchema));
    Open("User7CM", 0);
    OrderTradeRecord stop = Order(411, kEntered, 1);
    stop.iBookType = 3;
    // The base class's Store takes the table and slot; the plain Store used elsewhere goes to the
    // usual slot, not to the database opened here in slot 0.
    ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, stop, 0);
    StopNotification notice{};
    notice.key = CurrentOrderKey(411);
    notice.market = 0;
    notice.newBookType = 1;
    // Quantity 5 gives -5. Negating -2147483648 would need 2147483648, one more than an int32_t
    // holds. The second pass updates the same record again, now already at book type 1, which does
    // not matter because the book type is not part of the key.
    for (const auto& [quantity, sort] : {std::pair{5, -5}, std::pair{INT32_MIN, INT32_MAX}}) {
        notice.quantity = quantity;
        ASSERT_EQ(Db().UpdateOnStopNotfnLDB(notice), 0);
        OrderTradeRecord after{};
        // Read directly, since Find looks in the other slot.
        ASSERT_EQ(Db().GetOrdTrdByIndexB(&notice.key, &after, 0), 0);
        EXPECT_EQ(after.lSortPrice, sort) << quantity;
    }
}

TEST_F(OrderTradeUpdatesTest, AnIndexUpdateSetsThePriceUnlessTheOrderWasRejected) {
    // The capital-market database keeps the sort price with the price.
    InstallSchemaFile(QStringLiteral("User7CM"), RealSchema(DbFiles::kIndividualSchema));
    Open("User7CM", 0);
    // The same order goes into both databases, so any difference in the sort price comes from the
    // database and not from the record.
    for (const int16_t slot : {int16_t(0), kSlot})
        ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, Order(501, kEntered, 1), slot);
    const OrderTradeIndexB key = CurrentOrderKey(501);
    // The rows build on each other: the first sets the price to 123, and code 2072 then offers 456
    // to a record that must still hold 123. In slot 0 the sort price follows the price, 789 and
    // 789; in the other slot it stays 0.
    const struct {
        int16_t slot;
        int16_t code;
        int32_t price, sort;
    } cases[] = {
        {kSlot, 2012, 123, 0}, {kSlot, 2042, 123, 0}, {kSlot, 2072, 456, 0}, {0, 2012, 789, 789}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const bool rejected = c.code != 2012;
        OrderTradeRecord before{};
        ASSERT_EQ(Db().GetOrdTrdByIndexB(&key, &before, c.slot), 0);
        ASSERT_EQ(Db().UpdateLDBIndexBRec(&key, c.code, c.price, c.slot), 0);
        OrderTradeRecord after{};
        ASSERT_EQ(Db().GetOrdTrdByIndexB(&key, &after, c.slot), 0);
        // A rejection still answers 0, so only the stored price shows that the offered one was
        // ignored.
        EXPECT_EQ(after.lPrice, rejected ? before.lPrice : c.price);
        EXPECT_EQ(after.lSortPrice, c.sort);
    }
    const OrderTradeIndexB absent = CurrentOrderKey(502);
    EXPECT_EQ(Db().UpdateLDBIndexBRec(&absent, 2012, 1, kSlot), -2);
}

TEST_F(OrderTradeUpdatesTest, AtTheOpeningOrdersOfAContractWhoseStatusChangedArePriced) {
    ReferenceDbFixture::Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    ReferenceDbFixture::Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2022, 2, 24)));
    // Order type '1' marks an order as at-the-opening; pricing it sets the type to '0', so a later
    // update does not pick it up again.
    auto ato = [](double number, int16_t buySell, int16_t latest) {
        OrderTradeRecord r = Order(number, kEntered, latest, buySell);
        r.cOrderType = '1';
        return r;
    };
    // One buy, one sell, an ordinary order and a superseded record: only the first two may change.
    Store({ato(601, 1, 1), ato(602, 2, 1), Order(603, kEntered, 1), ato(604, 1, 0)});
    const int32_t price = 746000000;
    ASSERT_EQ(Db().UpdateSecOrdFlags(1001, 1, 1, price, kSlot), 0);
    const struct {
        double number;
        char orderType;
        // Buy prices are stored negated, so an opening price of 746000000 becomes -746000000 on
        // 601 and stays positive on 602. Order 603 keeps the price it was stored with.
        int32_t price;
    } want[] = {{601, '0', -price}, {602, '0', price}, {603, '\0', -745000000}};
    for (const auto& w : want) {
        const OrderTradeRecord r = Find(CurrentOrderKey(w.number));
        EXPECT_EQ(r.cOrderType, w.orderType) << w.number;
        EXPECT_EQ(r.lPrice, w.price) << w.number;
    }
    EXPECT_EQ(Records(604, 0).at(0).cOrderType, '1'); // history stays as it was
    ContractRecord sec{};
    ASSERT_EQ(Db().GetSecRecordByToken(1001, &sec), 0);
    EXPECT_EQ(sec.marketTypes[0].status, 2);

    // A contract without orders: its security record changes all the same; no such security:
    // nothing changes.
    EXPECT_EQ(Db().UpdateSecOrdFlags(1002, 1, 1, price, kSlot), 1);
    ASSERT_EQ(Db().GetSecRecordByToken(1002, &sec), 0);
    EXPECT_EQ(sec.marketTypes[0].status, 2);
    EXPECT_EQ(Db().UpdateSecOrdFlags(1003, 1, 1, price, kSlot), 1);

    // By the contract key: the orders given back at-the-opening are priced again.
    Store(ato(605, 2, 1));
    ContractKey byKey{};
    const ContractRecord c = Contract(1001, "FUTCUR", "USDINR", Expiry(2022, 1, 27));
    // Copies the key fields in one block, from the instrument name up to the reserved bytes. This
    // relies on ContractRecord holding them in the same order and layout as ContractKey; the
    // zeroed rest of the key stays zero.
    std::memcpy(&byKey, c.instrumentName, offsetof(ContractKey, reserved38));
    OrderTradeIndexG orders{};
    std::memcpy(&orders.contract, &byKey, sizeof orders.contract);
    orders.iMarketType = 1;
    // The side is left at 0, below both 1 and 2, so the search starts ahead of the buy orders and
    // the sell orders alike.
    orders.iLatestStatus = 1;
    ASSERT_EQ(Db().UpdateSecOrdFlagsByKey(byKey, orders, 5, kSlot), 0);
    EXPECT_EQ(Find(CurrentOrderKey(605)).lPrice, 5);

    // The one opening price without a negative: a buy order keeps the largest price instead.
    Store({ato(606, 1, 1), ato(607, 2, 1)});
    ASSERT_EQ(Db().UpdateSecOrdFlagsByKey(byKey, orders, INT32_MIN, kSlot), 0);
    // The sell order takes the price as it is and can hold the minimum. Only the buy order needs
    // the negation, so only it is held at the top of the range, and the log records the
    // substitution.
    EXPECT_EQ(Find(CurrentOrderKey(606)).lPrice, INT32_MAX);
    EXPECT_EQ(Find(CurrentOrderKey(607)).lPrice, INT32_MIN);
    EXPECT_TRUE(Log().contains("A price of -2147483648 from the host is kept as 2147483647."));
}

// The updates that answered success to a refused lock now say so: -3, and nothing written.
TEST_F(OrderTradeUpdatesTest, ARefusedLockIsReportedByEveryUpdate) {
    ReferenceDbFixture::Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    OrderTradeRecord ato = Order(601, kEntered, 1);
    ato.cOrderType = '1';
    Store(ato);
    const OrderTradeIndexB key = CurrentOrderKey(601);
    StopNotification notice{};
    notice.key = key;
    notice.market = 1;
    notice.deleteFlag = 1;
    const QByteArray before = Image();
    const struct {
        const char* name;
        std::function<int16_t()> op;
    } rows[] = {
        {"UpdateLDBIndexBRec", [&] { return Db().UpdateLDBIndexBRec(&key, 2012, 1, kSlot); }},
        {"UpdateOnStopNotfnLDB", [&] { return Db().UpdateOnStopNotfnLDB(notice); }},
        {"UpdateSecOrdFlags", [&] { return Db().UpdateSecOrdFlags(1001, 1, 1, 9, kSlot); }},
        {"ReadTrdInfoOnPcptMod",
         [&] {
             // No trade 9001 is stored here, and with the lock granted the answer would be -2.
             // Getting -3 shows that the lock is asked for before the look-up.
             return Db().ReadTrdInfoOnPcptMod(kSlot, {9001, 2, {}, 0}, "A", "B");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Writing, kSlot);
        EXPECT_EQ(row.op(), -3);
    }
    EXPECT_EQ(Image(), before);
    ContractRecord sec{};
    ASSERT_EQ(Db().GetSecRecordByToken(1001, &sec), 0);
    // The refused lock is on the order table only. The security record must not be marked ahead of
    // it, or its status would change while its orders stayed unpriced.
    EXPECT_NE(sec.marketTypes[0].status, 2);
}

// A storage failure at any statement of a multi-record update leaves every record, the security
// record included, as it was; only the run without a failure changes anything.
TEST_F(OrderTradeUpdatesTest, AnUpdateFailingAtAnyStatementLeavesNothingWritten) {
    ReferenceDbFixture::Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    auto securityStatus = [] {
        ContractRecord sec{};
        EXPECT_EQ(Db().GetSecRecordByToken(1001, &sec), 0);
        return sec.marketTypes[0].status;
    };
    MessageHeader close{};
    close.logTime = 5555;
    int16_t state = 0;
    OrderTradeRecord out{};
    const struct {
        const char* name;
        std::vector<OrderTradeRecord> stage;
        // Results are ignored on purpose: each update is judged by what is stored afterwards.
        std::function<void()> update;
    } rows[] = {
        {"cancellations at the close",
         {Order(201, kEntered, 1), Order(202, kPartlyTraded, 1)},
         [&] { Db().UpdateOrderLDBForPostClose(&close); }},
        {"participant change",
         {Trade(102, 9001, 1000, 1), Trade(106, 9001, 1000, 2)},
         [&] {
             Db().ReadTrdInfoOnPcptMod(kSlot, {9001, 2, {}, 0}, "B", "S");
         }},
        {"cross-filled participants",
         {WithParticipants(Trade(103, 9002, 1100, 1), "P1", ""),
          WithParticipants(Trade(107, 9002, 1100, 2), "", "P2")},
         [&] { Db().UpdateTrdIdxFillNoLastTrdStatus(9002, &state, &out, kSlot); }},
        {"at-the-opening orders priced",
         [] {
             OrderTradeRecord a = Order(301, kEntered, 1), b = Order(302, kEntered, 1, 2);
             a.cOrderType = b.cOrderType = '1';
             return std::vector{a, b};
         }(),
         [&] { Db().UpdateSecOrdFlags(1001, 1, 1, 746000000, kSlot); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one database and add to what the earlier ones left, so each uses order
        // and fill numbers of its own.
        for (const OrderTradeRecord& r : row.stage)
            Store(r);
        const QByteArray before = Image();
        const int16_t status = securityStatus();
        int n = 1;
        // Each pass makes a later statement fail, first, second and so on, against the same
        // starting records. That works only because a failed update restores them, so a difference
        // stops the test at once.
        for (;; ++n) {
            fault::ScopedReset reset;
            fault::FailOnCall("db.step", n);
            row.update();
            // Fewer calls than n means the armed failure was never reached and the update
            // completed. The loop must leave before the comparisons below, which hold for failed
            // runs only.
            if (fault::CallCount("db.step") < n) break; // no statement failed
            ASSERT_EQ(Image(), before) << "statement " << n;
            ASSERT_EQ(securityStatus(), status) << "statement " << n;
        }
        // At least three statements were made to fail in turn; an update that gave up before
        // writing would end the loop too early and prove nothing.
        EXPECT_GT(n, 3);
        EXPECT_NE(Image(), before);
    }
}
