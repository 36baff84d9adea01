// The position tables of the net-position engine: opening positions by token and account, the
// pro opening positions and the cumulative table that an upload replaces as a whole.

#include "localdb/NetPositionRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

// Runs the position-table calls against the fixture's database and checks the codes they return,
// the order rows come back in and what remains after a replacement. Static helpers build
// zero-filled keys and records, Put writes opening positions through UpdateNetPos, and Keys
// reduces a result list to token and account so that its order can be compared in one step. Return
// codes differ by kind of call: a list read ends with -2 once it has delivered rows, whereas a
// single read uses -2 for a missing key and 0 for a found one.
class NetPositionRecordsTest : public ReferenceDbFixture {
protected:
    // WriteNetPosition takes no slot, yet the counts and the held lock on the cumulative table use
    // this one, so it has to stay the slot that call writes to.
    static constexpr int16_t kSlot = 1;

    static OpNpKey Key(int32_t token, const char* account) {
        OpNpKey k{};
        k.token = token;
        SetFieldText(k.accountCode, account);
        return k;
    }
    static OpNpRecord Open(int32_t token, const char* account, int32_t buyOpen) {
        OpNpRecord r{};
        SetFieldText(r.accountCode, account);
        r.token = token;
        r.buyOpenQty = buyOpen;
        r.marketPrice = 74.5;
        return r;
    }
    // ASSERT_EQ in a helper leaves only the helper: after a failed write the calling test is
    // marked failed but still runs on.
    static void Put(int32_t token, const char* account, int32_t buyOpen) {
        ASSERT_EQ(Db().UpdateNetPos(Key(token, account), Open(token, account, buyOpen), kSlot), 0);
    }
    static std::vector<std::pair<int32_t, std::string>> Keys(const std::vector<OpNpRecord>& v) {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const OpNpRecord& r : v)
            out.emplace_back(r.token, FieldText(r.accountCode).toByteArray().toStdString());
        return out;
    }
    static ProOpNpRecord Pro(int32_t token, const char* id, int16_t accountClass) {
        ProOpNpRecord r{};
        SetFieldText(r.id, id);
        r.accountClass = accountClass;
        r.token = token;
        r.buyQty = 5;
        return r;
    }
    // One figure feeds three fields at different scales, so a sum put in the wrong field shows: 3
    // gives a quantity of 3, a buy value of 0.3 and a sell value of 0.03.
    static CumNetPosRecord Cum(const char* symbol, const char* account, uint8_t figure) {
        CumNetPosRecord r{};
        SetFieldText(r.instrumentName, "FUTCUR");
        SetFieldText(r.symbol, symbol);
        r.expiryDate = Expiry(2026, 1, 28);
        r.strikePrice = -1;
        SetFieldText(r.optionType, "XX");
        r.branchId = 1;
        r.clientPro = 1;
        SetFieldText(r.accountCode, account);
        SetFieldText(r.participant, "P0001");
        r.buyQty = figure;
        r.buyValue = figure * 0.1;
        r.sellValue = figure * 0.01;
        return r;
    }
};

} // namespace

TEST_F(NetPositionRecordsTest, OpeningPositionsAreReadByKeyAndReplacedWhole) {
    std::vector<OpNpRecord> list(1); // what the caller held stays
    EXPECT_EQ(Db().GetMultipleOpNpInfo(list, kSlot), 9);
    EXPECT_EQ(list.size(), 1u);
    list.clear();

    // Stored out of key order on purpose, so the sorted result below can only come from the
    // table's key.
    Put(1002, "C2", 1);
    Put(1001, "C9", 2);
    Put(1002, "C1", 3);
    Put(1002, "C2", 40); // the same token and account: the record is replaced
    EXPECT_EQ(Count(IdvRec::OPEN_NET_POSITION, kSlot), 3);

    ASSERT_EQ(Db().GetMultipleOpNpInfo(list, kSlot), -2);
    using K = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(Keys(list), (K{{1001, "C9"}, {1002, "C1"}, {1002, "C2"}}));
    EXPECT_EQ(list[2].buyOpenQty, 40);
    EXPECT_DOUBLE_EQ(list[2].marketPrice, 74.5);

    // From a key between two stored ones: the greater and every one after, whatever account.
    list.clear();
    // "D" sorts after "C9", so the only 1001 record is passed over and the walk begins at 1002.
    ASSERT_EQ(Db().GetOpNpDetails(Key(1001, "D"), list, kSlot), -2);
    EXPECT_EQ(Keys(list), (K{{1002, "C1"}, {1002, "C2"}}));
    list.clear();
    // Token 1003 lies beyond the last key; the answer is 9, the same as for an empty table.
    EXPECT_EQ(Db().GetOpNpDetails(Key(1003, ""), list, kSlot), 9);

    OpNpRecord one{};
    EXPECT_EQ(Db().GetOpNpInfo(Key(1001, "C9"), &one, kSlot), 0);
    EXPECT_EQ(one.buyOpenQty, 2);
    // Account C1 exists under token 1002 only. The single read wants the exact key and does not
    // move on to the next greater one as GetOpNpDetails does.
    EXPECT_EQ(Db().GetOpNpInfo(Key(1001, "C1"), &one, kSlot), -2);
}

TEST_F(NetPositionRecordsTest, ARefusedLockIsNeitherFoundNorAList) {
    Put(1001, "C1", 1);
    // The lock is held until the test ends. The single read then gives -3, distinct from the -2 of
    // a missing key, while the list read gives 0 with an empty list, so 0 from a list read does
    // not mean that rows were found.
    LockHeldElsewhere refused(IdvRec::OPEN_NET_POSITION, LockHeldElsewhere::Reading, kSlot);
    OpNpRecord untouched{};
    untouched.buyOpenQty = 77;
    EXPECT_EQ(Db().GetOpNpInfo(Key(1001, "C1"), &untouched, kSlot), -3);
    EXPECT_EQ(untouched.buyOpenQty, 77);
    std::vector<OpNpRecord> list;
    EXPECT_EQ(Db().GetMultipleOpNpInfo(list, kSlot), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(NetPositionRecordsTest, ProOpeningPositionsComeInKeyOrRecordOrder) {
    Store(IdvRec::PRO_OPEN_NET_POSITION, Pro(1002, "M1234", 2), kSlot);
    Store(IdvRec::PRO_OPEN_NET_POSITION, Pro(1001, "M1234", 1), kSlot);
    Store(IdvRec::PRO_OPEN_NET_POSITION, Pro(1001, "M1234", 2), kSlot);
    std::vector<ProOpNpRecord> list;
    // A zeroed key sorts before the stored ones, so the walk from it covers the whole table.
    ASSERT_EQ(Db().GetOpNpProDetails(ProOpNpKey{}, list, kSlot), -2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].token, 1001);
    EXPECT_EQ(list[0].accountClass, 1);
    EXPECT_EQ(list[2].token, 1002);
    list.clear();
    ASSERT_EQ(Db().GetMultipleProOpNpInfo(list, kSlot), -2);
    EXPECT_EQ(list[1].accountClass, 2);
    list.clear();
    ASSERT_EQ(Db().GetOpNpInSeq(list, kSlot), -2);
    EXPECT_EQ(list[0].token, 1002); // the order they were stored in
}

TEST_F(NetPositionRecordsTest, TheCumulativeTableIsReplacedInOneTransaction) {
    EXPECT_EQ(Db().WriteNetPosition({}), 0);
    ASSERT_EQ(Db().WriteNetPosition({Cum("USDINR", "C1", 1), Cum("EURINR", "C1", 2)}), 0);
    // Two of these records share one key and both are kept as rows; they are brought together only
    // when the map is built.
    ASSERT_EQ(Db().WriteNetPosition(
                  {Cum("GBPINR", "C1", 3), Cum("GBPINR", "C1", 4), Cum("GBPINR", "C2", 5)}),
              0);
    std::vector<CumNetPosRecord> all;
    Db().GetAllCumNetPositionRecords(all);
    ASSERT_EQ(all.size(), 3u); // the earlier upload is gone
    EXPECT_EQ(all[0].buyQty, 3);

    // Two records of one key are one position: nothing of the second is dropped.
    QMap<QByteArray, CumNetPosRecord> map;
    Db().GetAllCummulativeNetPositionData(map);
    ASSERT_EQ(map.size(), 2);
    // The map key is field texts run together: instrument, symbol, expiry as 28JAN2026, strike -1,
    // option type, a single 1, account and participant. branchId and clientPro are both 1 here, so
    // this text does not tell which of them the 1 stands for.
    const CumNetPosRecord merged = map.value("FUTCURGBPINR28JAN2026-1XX1C1P0001");
    EXPECT_EQ(merged.buyQty, 7);
    // 0.3 + 0.4 is compared with a tolerance because such decimal fractions have no exact binary
    // form.
    EXPECT_NEAR(merged.buyValue, 0.7, 1e-12);
    EXPECT_NEAR(merged.sellValue, 0.07, 1e-12);
    EXPECT_EQ(map.value("FUTCURGBPINR28JAN2026-1XX1C2P0001").buyQty, 5);

    // A write that cannot lock leaves the table as it was.
    {
        // The inner block ends the hold before the table is read again below.
        LockHeldElsewhere refused(IdvRec::CUM_NET_POSITION, LockHeldElsewhere::Reading, kSlot);
        EXPECT_EQ(Db().WriteNetPosition({Cum("USDINR", "C9", 9)}), 1);
    }
    all.clear();
    Db().GetAllCumNetPositionRecords(all);
    EXPECT_EQ(all.size(), 3u);

    EXPECT_EQ(Db().InitializeCummulativeNetPosInfo(), 0);
    EXPECT_EQ(Count(IdvRec::CUM_NET_POSITION, kSlot), 0);
}
