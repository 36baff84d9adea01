// Spread order records: the chain of a spread order's states, the open orders of the order log,
// the spread outstanding-orders search, the offline print selection and the activity log.

#include "localdb/LocalDB.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace {

using namespace OrderKind;

// Kind, time and latest status of a record of a spread order.
struct SpreadOrderRecordsSeen {
    // Compared as a group, these three show both the order of an order's records and which one is
    // current. The defaulted equality lets whole vectors be compared, and PrintTo makes a failed
    // comparison readable.
    int16_t kind;
    int32_t time;
    int16_t latest;
    bool operator==(const SpreadOrderRecordsSeen&) const = default;
    friend void PrintTo(const SpreadOrderRecordsSeen& s, std::ostream* os) {
        *os << "{kind " << s.kind << ", time " << s.time << ", latest " << s.latest << "}";
    }
};

// Builds spread orders and matching search keys. A latest status of 1 marks an order's current
// record and 0 its history, and the key of a read by number includes that mark.
class SpreadOrderRecordsTest : public ReferenceDbFixture {
protected:
    static constexpr int16_t kSlot = 1;

    // A USDINR January-February spread order of the member "M0001".
    static SpdOrderRecord Spread(double number, int16_t kind, int16_t latest,
                                 const char* account = "CLIENT1", int32_t leg2Expiry = kFeb) {
        SpdOrderRecord r{};
        r.iOrderTradeStatus = kind;
        r.iLatestStatus = latest;
        r.dOrderNumber = number;
        // The order log leaves out a record whose number of legs is 0, so an order needs this to
        // be listed.
        r.iNumLegs = 1;
        SetFieldText(r.cLeg1Instrument, "FUTCUR");
        SetFieldText(r.cLeg1Symbol, "USDINR");
        r.leg1.lExpiryDate = kJan;
        r.leg1.lStrikePrice = -1;
        SetFieldText(r.leg1.cOptionType, "XX");
        SetFieldText(r.cLeg2Instrument, "FUTCUR");
        SetFieldText(r.cLeg2Symbol, "USDINR");
        r.leg2.lExpiryDate = leg2Expiry;
        r.leg2.lStrikePrice = -1;
        SetFieldText(r.leg2.cOptionType, "XX");
        SetFieldText(r.cBrokerId, "M0001");
        SetFieldText(r.cAccountNumber, account);
        return r;
    }
    static void Store(std::initializer_list<SpdOrderRecord> records) {
        // The base class name is needed because this Store hides the fixture's own.
        for (const SpdOrderRecord& r : records)
            ReferenceDbFixture::Store(IdvRec::SPD_ORDER, r, kSlot);
    }
    static std::vector<double> Numbers(const std::vector<SpdOrderRecord>& records) {
        std::vector<double> out;
        for (const SpdOrderRecord& r : records)
            out.push_back(r.dOrderNumber);
        return out;
    }
    // The key values of the legs of Spread().
    template <class Key> static void FillLegs(Key& k, int32_t leg2Expiry = kFeb) {
        // A template, because the activity log's key and the search's book key are different types
        // with the same member names.
        SetFieldText(k.leg1.cInstrumentName, "FUTCUR");
        SetFieldText(k.leg1.cSymbol, "USDINR");
        k.leg1.lExpiryDate = kJan;
        k.leg1.lStrikePrice = -1;
        SetFieldText(k.leg1.cOptionType, "XX");
        SetFieldText(k.cLeg2Instrument, "FUTCUR");
        SetFieldText(k.cLeg2Symbol, "USDINR");
        k.lLeg2Expiry = leg2Expiry;
        k.lLeg2Strike = -1;
        SetFieldText(k.cLeg2OptionType, "XX");
    }

    // Static, since the default arguments of Spread and FillLegs use them and no object exists
    // there.
    static inline const int32_t kJan = Expiry(2022, 1, 27);
    static inline const int32_t kFeb = Expiry(2022, 2, 24);
    static inline const int32_t kMar = Expiry(2022, 3, 29);
};

} // namespace

// Walks one order through entered, modified and cancelled, first with calls that stand alone and
// then within a transaction held by the caller. Each change is two steps: the current record is
// rewritten as history, then the new state is added.
TEST_F(SpreadOrderRecordsTest, ASpreadOrderIsReadSupersededAndAddedLikeAnOrder) {
    const SpdOrderRecord entered = Spread(701, kEntered, 1);
    ASSERT_EQ(Db().AddSpdOrderRecord(&entered, kSlot), 0);
    // The second value asks for the current record. The same key therefore finds each new state in
    // turn, once the former one has been marked as history.
    const SpdOrderIndexB current{701, 1, {}}, absent{702, 1, {}};
    SpdOrderRecord read{};
    ASSERT_EQ(Db().GetSpdOrderRecord(&current, &read, kSlot), 0);
    EXPECT_EQ(std::memcmp(&read, &entered, sizeof read), 0);
    EXPECT_EQ(Db().GetOrderInfo_SPD(absent, &read, kSlot), -2);

    // The interpreter's supersede: current record to history, then the new state.
    read.iLatestStatus = 0;
    // The key still says 1 while the record says 0: the key finds the record as stored, and the
    // rewrite changes its mark. Without this step two records of order 701 would claim to be
    // current.
    ASSERT_EQ(Db().RewriteSpdOrderRecord(&current, &read, kSlot), 0);
    const SpdOrderRecord modified = Spread(701, kModified, 1);
    // The last argument is 1 for a call on its own and 0, as further down, when the caller already
    // holds the lock and the transaction.
    ASSERT_EQ(Db().AddSpdOrdTrdLDB(&modified, kSlot, 1), 0);
    ASSERT_EQ(Db().GetOrderInfo_SPD(current, &read, kSlot), 0);
    EXPECT_EQ(read.iOrderTradeStatus, kModified);
    // Rewriting an order that is not stored gives -4, while reading it gives -2.
    EXPECT_EQ(Db().RewriteSpdOrderRecord(&absent, &read, kSlot), -4);

    // Inside the caller's lock and transaction: the find leaves the task on the record.
    ASSERT_EQ(Db().BeginTransactions(kSlot), 0);
    ASSERT_EQ(Db().LockRecType(IdvRec::SPD_ORDER, "w", kSlot), 0);
    // This read has to come directly before the rewrite, which works on the record it found.
    ASSERT_EQ(Db().ReadSpdOrderTradeIndexB(&current, &read, kSlot, 0), 0);
    read.iLatestStatus = 0;
    ASSERT_EQ(Db().RewriteSpdOrdTrdLDB(&current, &read, kSlot, 0), 0);
    const SpdOrderRecord cancelled = Spread(701, kCancelled, 1);
    ASSERT_EQ(Db().AddSpdOrdTrdLDB(&cancelled, kSlot, 0), 0);
    ASSERT_EQ(Db().EndTransactions(kSlot), 0);
    ASSERT_EQ(Db().GetSpdOrderRecord(&current, &read, kSlot), 0);
    EXPECT_EQ(read.iOrderTradeStatus, kCancelled);

    std::vector<SpdOrderRecord> all;
    ASSERT_EQ(Db().GetSpreadInfo(all), 0);
    // Nothing is overwritten by a change of state: two history records and the cancelled one
    // remain.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].iLatestStatus, 0);
    EXPECT_EQ(all[1].iLatestStatus, 0);

    // Stays in force to the end of the test, so it must follow every write that is meant to
    // succeed.
    LockHeldElsewhere refused(IdvRec::SPD_ORDER, LockHeldElsewhere::Writing, kSlot);
    EXPECT_EQ(Db().AddSpdOrderRecord(&entered, kSlot), -3);
    EXPECT_EQ(Db().RewriteSpdOrderRecord(&current, &read, kSlot), -3);
}

// A spread order entered, modified, a modification of it rejected and modified again, stored as
// the host's answers are, with another order entered in between: the online backup's list of
// spread records and the activity log read the order's records in the order they came.
TEST_F(SpreadOrderRecordsTest, TheBackupAndTheActivityLogReadAnOrdersStatesInTheOrderTheyCame) {
    using Rule = CLocalDB::AnswerRule;
    // Every record is handed in with latest status 0. The 1 on the last state below is thus set by
    // the storing calls and not by the test.
    const auto at = [](int16_t kind, int32_t time) {
        SpdOrderRecord r = Spread(701, kind, 0);
        r.lStateDateTime = time;
        return r;
    };
    ASSERT_EQ(Db().StoreSpreadOrderEntry(at(kEntered, 1000), kSlot), 0);
    // Lies between the states of 701, so their order must hold with a foreign record among them.
    // The filter below removes it again.
    ASSERT_EQ(Db().StoreSpreadOrderEntry(Spread(702, kEntered, 0), kSlot), 0);
    ASSERT_EQ(Db().StoreSpreadOrderAnswer(at(kModified, 2000), Rule::NewState, kSlot), 0);
    ASSERT_EQ(Db().StoreSpreadOrderAnswer(at(kSystemCancelled, 2500), Rule::Beside, kSlot), 0);
    ASSERT_EQ(Db().StoreSpreadOrderAnswer(at(kModified, 3000), Rule::NewState, kSlot), 0);

    const auto of701 = [](const std::vector<SpdOrderRecord>& records) {
        std::vector<SpreadOrderRecordsSeen> out;
        for (const SpdOrderRecord& r : records)
            if (r.dOrderNumber == 701)
                out.push_back({r.iOrderTradeStatus, r.lStateDateTime, r.iLatestStatus});
        return out;
    };
    std::vector<SpdOrderRecord> all;
    ASSERT_EQ(Db().GetSpreadInfo(all), 0);
    // Only the last modification is current; the rejection and all earlier states are history.
    EXPECT_EQ(of701(all), (std::vector<SpreadOrderRecordsSeen>{{kEntered, 1000, 0},
                                                               {kModified, 2000, 0},
                                                               {kSystemCancelled, 2500, 0},
                                                               {kModified, 3000, 1}}));
    // The activity log leaves rejections out.
    SpdOrderLegs legs{};
    FillLegs(legs);
    std::vector<SpdOrderRecord> log;
    ASSERT_EQ(Db().GetSpdActivityLog(legs, log), 0);
    EXPECT_EQ(of701(log), (std::vector<SpreadOrderRecordsSeen>{
                              {kEntered, 1000, 0}, {kModified, 2000, 0}, {kModified, 3000, 1}}));
}

// Of the seven records only two may be listed, and each of the others fails for a reason of its
// own: history, fully traded, cancelled by either kind, or no legs.
TEST_F(SpreadOrderRecordsTest, TheOrderLogListsOnlyOpenCurrentSpreadOrders) {
    SpdOrderRecord unmarked = Spread(806, kEntered, 1);
    unmarked.iNumLegs = 0;
    Store({Spread(801, kEntered, 0), Spread(801, kModified, 1), Spread(802, kPartlyTraded, 1),
           Spread(803, kFullyTraded, 1), Spread(804, kCancelled, 1),
           Spread(805, kSystemCancelled, 1), unmarked});
    std::vector<SpdOrderRecord> open;
    Db().GetSpdDisplayRecordsForOutOrdVList(open);
    // Order 801 has two records but appears once, through its current one. A partly traded order
    // is still open.
    EXPECT_EQ(Numbers(open), (std::vector<double>{801, 802}));

    // The offline print: kinds chosen by flag, within the number range.
    std::vector<SpdOrderRecord> printed;
    // The first and third flags select 801 and 804, while the traded orders 802 and 803 stay out.
    // Both ends of the number range belong to it.
    EXPECT_EQ(Db().ReadOfflnPrintSpdOrder(printed, 1, 0, 1, 0, kSlot, 801, 804), 0);
    EXPECT_EQ(Numbers(printed), (std::vector<double>{801, 804}));
    printed.clear();
    // All kinds are chosen but no order number lies from 900 to 999, which gives -2.
    EXPECT_EQ(Db().ReadOfflnPrintSpdOrder(printed, 1, 1, 1, 1, kSlot, 900, 999), -2);
    EXPECT_TRUE(printed.empty());
}

// Three orders are there to be left out of every case: 904 by its second leg's side, 905 by its
// March expiry and 906 because it is cancelled.
TEST_F(SpreadOrderRecordsTest, TheOutstandingSearchFiltersByLegsAccountAndSelector) {
    // The account equals the member's own code, which marks an order of the member itself. "ALL"
    // includes it and "ALL CLIENT" does not.
    SpdOrderRecord own = Spread(903, kEntered, 1, "M0001");
    SpdOrderRecord otherSelector = Spread(904, kEntered, 1);
    otherSelector.leg2.iBuySell = 1;
    Store({Spread(901, kEntered, 1, "CLIENT1"), Spread(902, kModified, 1, "CLIENT2"), own,
           otherSelector, Spread(905, kEntered, 1, "CLIENT1", kMar), Spread(906, kCancelled, 1)});
    const struct {
        const char* filter;
        const char* account;
        std::vector<double> found;
    } cases[] = {
        {"ALL", "", {901, 903, 902}}, // in the order of the book key: kind first
        {"ALL CLIENT", "", {901, 902}},
        {"ACCOUNT", "CLIENT2", {902}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<SpdOrderRecord> found;
        SpdOrderCriteria criteria;
        // Clearing the book key leaves the buy/sell selector of the second leg at 0, which is what
        // keeps out 904 with its 1.
        criteria.book = {};
        FillLegs(criteria.book);
        // The search delivers through this pointer, so the vector must outlive the call.
        criteria.found = &found;
        SetFieldText(criteria.cAccountFilter, c.filter);
        SetFieldText(criteria.cAccountNumber, c.account);
        // Success is 1 here, not the 0 of the other reads.
        EXPECT_EQ(Db().LDBReadSpdOrd(criteria), 1);
        EXPECT_EQ(Numbers(found), c.found);
    }
}

// The records lie in key order, so a different leg name ends the walk, while a different expiry
// under the same names is only skipped.
TEST_F(SpreadOrderRecordsTest, TheActivityLogStopsAtOtherLegNamesAndPassesOverOtherExpiries) {
    SpdOrderRecord otherSymbol = Spread(1005, kEntered, 1);
    // "USDINS" and "USDINT" sort directly after "USDINR", so these two orders follow the wanted
    // ones in the walk.
    SetFieldText(otherSymbol.cLeg2Symbol, "USDINS");
    SpdOrderRecord afterIt = Spread(1006, kEntered, 1);
    SetFieldText(afterIt.cLeg2Symbol, "USDINT");
    Store({Spread(1001, kEntered, 0), Spread(1001, kTrade, 1), Spread(1002, kCancelled, 1),
           Spread(1003, kEntered, 1, "CLIENT1", kMar), otherSymbol, afterIt});
    SpdOrderLegs legs{};
    FillLegs(legs);
    std::vector<SpdOrderRecord> log;
    ASSERT_EQ(Db().GetSpdActivityLog(legs, log), 0);
    // Order 1001 has an entry and a trade but is listed once, and 1003 is skipped for its March
    // expiry.
    EXPECT_EQ(Numbers(log), (std::vector<double>{1001, 1002}));
    FillLegs(legs, kMar);
    // The list still holds 1001 and 1002 from the first call; the result of 1003 alone shows that
    // each successful call starts the list afresh.
    ASSERT_EQ(Db().GetSpdActivityLog(legs, log), 0);
    EXPECT_EQ(Numbers(log), (std::vector<double>{1003}));
    // No stored order has this second symbol, so the answer is -2 and not an empty success.
    SetFieldText(legs.cLeg2Symbol, "ZZZ");
    EXPECT_EQ(Db().GetSpdActivityLog(legs, log), -2);
}
