// Index information from the index broadcast, the broadcast map that names the indexes, and
// the give-up trades.

#include "localdb/IndexRecords.h"
#include "localdb/GiveUpRecords.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

// The builders zero each record and set just the fields the tests look at, so any other field
// reads as 0. Records are read back from the common database, which is slot -1.
class IndexRecordsTest : public ReferenceDbFixture {
protected:
    struct Entry {
        const char* name;
        int32_t value;
    };
    // An index broadcast as the store window hands it on: header with its log time, count
    // and entries in local byte order.
    static QByteArray Broadcast(std::initializer_list<Entry> entries, int32_t logTime,
                                int16_t count = -1) {
        // The header takes 40 bytes with the log time at offset 4, the count follows in bytes 40
        // and 41, and the entries start at byte 42. A broadcast without entries is therefore 42
        // bytes long.
        QByteArray m(40, '\0');
        std::memcpy(m.data() + 4, &logTime, sizeof logTime);
        // A negative count means "as many as the list has". A test passes its own count to claim
        // more entries than the message carries.
        const int16_t n = count >= 0 ? count : int16_t(entries.size());
        m.append(reinterpret_cast<const char*>(&n), sizeof n);
        for (const Entry& e : entries) {
            IndexBroadcastEntry b{};
            // The name is filled with blanks and copied without its NUL, so it matches a stored
            // name such as NIFTY only once the blanks are trimmed. The text must fit into the name
            // field, since nothing here cuts it.
            std::memset(b.name, ' ', sizeof b.name);
            std::memcpy(b.name, e.name, std::strlen(e.name));
            // The twelve values run upwards from the entry's value, so a base of 100 gives 100 in
            // values[0] and 111 in values[11]. Checking both ends shows that the whole array was
            // taken over.
            for (int i = 0; i < 12; ++i)
                b.values[i] = e.value + i;
            b.entryChar = 'U';
            m.append(reinterpret_cast<const char*>(&b), sizeof b);
        }
        return m;
    }
    // Walks the index records in the engine's own order until a step no longer answers okay. The
    // tests rely on that order when they look at recs[0] and recs[1].
    static std::vector<IndexInfoRecord> Records() {
        std::vector<IndexInfoRecord> out;
        const DbTaskBlock& b = Block(-1);
        for (int r = zdb::RecFirst(ComRec::INDEX_INFO, b.task, b.dbn); r == zdb::kOkay;
             r = zdb::RecNext(ComRec::INDEX_INFO, b.task, b.dbn)) {
            IndexInfoRecord rec{};
            EXPECT_EQ(zdb::RecRead(&rec, b.task, b.dbn), zdb::kOkay);
            out.push_back(rec);
        }
        return out;
    }
    static IndexInfoRecord Index(const char* name, int32_t number) {
        IndexInfoRecord r{};
        SetFieldText(r.name, name);
        r.indexNumber = number;
        return r;
    }
    static BcastMapRecord Map(const char* broadcastName, const char* indexName, int32_t value) {
        BcastMapRecord m{};
        SetFieldText(m.broadcastName, broadcastName);
        SetFieldText(m.indexName, indexName);
        m.code = 'C';
        m.value = value;
        return m;
    }
    static GiveUpRecord GiveUp(double order, int32_t trade, char status, int16_t type = 1) {
        GiveUpRecord g{};
        g.orderNumber = order;
        g.tradeNumber = trade;
        g.keyFlag = 'N';
        g.status = status;
        g.type = type;
        SetFieldText(g.instrumentName, "FUTCUR");
        return g;
    }
    // The flag must be the 'N' that GiveUp stores in keyFlag, or the key would not find the
    // records built above.
    static GiveUpKey Key(double order, int32_t trade) { return {order, trade, 'N', {}}; }
};

} // namespace

TEST_F(IndexRecordsTest, BroadcastUpdatesAndAddsIndexesByTheirTrimmedNames) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.InitialiseIndexDB(Index("NIFTY", 3)), 0);
    EXPECT_EQ(db.IsIndexInfoConsistent(), 1);
    {
        // A look-up that the engine failed shows no index to have its number.
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 1);
        EXPECT_EQ(db.IsIndexInfoConsistent(), 0);
    }

    // NIFTY has a record and keeps its number 3 while its values change. BANKEX has none, so a
    // record is added for it with the number unset, and that unset number turns the consistency
    // answer below to 0.
    EXPECT_EQ(db.UpdtIndexOnBcast(Broadcast({{"NIFTY", 100}, {"BANKEX", 200}}, 5000)), 0);
    std::vector<IndexInfoRecord> recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].indexNumber, 3);
    EXPECT_EQ(recs[0].values[0], 100);
    EXPECT_EQ(recs[0].values[11], 111);
    EXPECT_EQ(recs[0].updateTime, 5000);
    EXPECT_EQ(recs[0].entryChar, 'U');
    EXPECT_STREQ(recs[1].name, "BANKEX");
    EXPECT_EQ(recs[1].indexNumber, kIndexNumberUnset);
    EXPECT_EQ(db.IsIndexInfoConsistent(), 0);
    EXPECT_EQ(db.GetLastIndexUpdt(), 5000);
    // The index window drops the indexes it does not keep.
    IndexListEntry kept{}, gone{};
    SetFieldText(kept.name, "NIFTY");
    kept.valid = 1;
    // Its valid flag stays 0, which marks BANKEX for deletion. With that record gone, every index
    // left has a number and the consistency answer returns to 1.
    SetFieldText(gone.name, "BANKEX");
    EXPECT_EQ(db.DeleteInvalidIndexInfoData({kept, gone}), 1);
    EXPECT_EQ(db.IsIndexInfoConsistent(), 1);

    // No entries, or a count the message does not hold, change nothing beyond what is there.
    EXPECT_EQ(db.UpdtIndexOnBcast(Broadcast({}, 6000)), 0);
    // The count claims 40 entries but one follows. That one is still applied, which is why the
    // value 300 and the time 7000 are found below.
    EXPECT_EQ(db.UpdtIndexOnBcast(Broadcast({{"NIFTY", 300}}, 7000, 40)), 0);
    // One byte short of the 42 that the header and the count need, so there is no whole count to
    // read. The last update time stays at 7000.
    EXPECT_EQ(db.UpdtIndexOnBcast(QByteArray(41, '\0')), 0);
    recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].values[0], 300);
    EXPECT_EQ(db.GetLastIndexUpdt(), 7000);

    int32_t value = -1;
    EXPECT_EQ(db.GetIndexValueByNo(3, &value), 0);
    EXPECT_EQ(value, 300);
    // An unknown number also sets the output to 0, so the 300 of the previous call does not
    // survive as a stale value.
    EXPECT_EQ(db.GetIndexValueByNo(9, &value), -2);
    EXPECT_EQ(value, 0);
    QHash<QByteArray, int> map;
    int16_t count = 0;
    EXPECT_EQ(db.FillIndexNameMap(map, &count), 0);
    EXPECT_EQ(count, 1);
    std::vector<IndexNameItem> names;
    EXPECT_EQ(db.ReadIndexNames(names), 0);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].name, "NIFTY");
    EXPECT_EQ(names[0].indexNumber, 3);
}

TEST_F(IndexRecordsTest, TheDoubledIndexGetsASecondRecordOnce) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.InitialiseIndexDB(Index("S&P QRB Zelky", 1)), 0);
    // The broadcast has one entry for this name, yet two records result: the numbered one is
    // updated and a second is added without a number. The next broadcast finds both, gives both
    // the value 20 and adds no third.
    EXPECT_EQ(db.UpdtIndexOnBcast(Broadcast({{"S&P QRB Zelky", 10}}, 1)), 0);
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(db.UpdtIndexOnBcast(Broadcast({{"S&P QRB Zelky", 20}}, 2)), 0);
    const std::vector<IndexInfoRecord> recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].indexNumber, 1);
    EXPECT_EQ(recs[1].indexNumber, kIndexNumberUnset);
    EXPECT_EQ(recs[0].values[0], 20);
    EXPECT_EQ(recs[1].values[0], 20);

    // The first record of each name is the one listed.
    std::vector<IndexInfoRecord> all;
    EXPECT_EQ(db.ReadAllIndexInfo(all), 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].indexNumber, 1);
    IndexNameText name{};
    SetFieldText(name.text, "S&P QRB Zelky");
    all.clear();
    // Reading by name returns both records, while the full listing above returns one for each
    // name.
    EXPECT_EQ(db.ReadIndexInfo(name, all), 0);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].updateTime, 0); // only values, number and name are read
}

TEST_F(IndexRecordsTest, BroadcastMapNamesTheIndexes) {
    CLocalDB& db = Db();
    BcastMapRecord out{};
    // An empty map is answered differently by each call: -2 from the emptiness check and from the
    // copy, 1 from the read of the first entry.
    EXPECT_EQ(db.IsBcastMapTableEmpty(), -2);
    EXPECT_EQ(db.ReadFirstBcastMapInfo(&out), 1);
    EXPECT_EQ(db.CopyBcastNamesToIndexInfo(), -2);

    // This broadcast name is 26 characters long, more than an index record's name can hold, so
    // that the copy below has something to cut.
    ASSERT_EQ(db.UpdateBcastMapTable(Map("Broadcast Index Name Of 26", "ZELKY", 1)), 0);
    ASSERT_EQ(db.UpdateBcastMapTable(Map("Other Index", "NOSUCH", 2)), 0);
    // The broadcast name decides whether an entry is replaced. "Other Index" is there already, so
    // its index name changes from NOSUCH to AAA and the count stays at 2.
    ASSERT_EQ(db.UpdateBcastMapTable(Map("Other Index", "AAA", 3)), 0); // replaces
    EXPECT_EQ(Count(ComRec::BCAST_MAP), 2);
    EXPECT_EQ(db.IsBcastMapTableEmpty(), 0);
    EXPECT_EQ(db.ReadFirstBcastMapInfo(&out), 0);
    // AAA comes first although ZELKY was stored earlier and has the lower broadcast name, which
    // fits an order by index name.
    EXPECT_STREQ(out.indexName, "AAA");
    EXPECT_EQ(out.value, 3);
    BcastIndexName index{};
    SetFieldText(index.text, "NOSUCH");
    // A marker value: a miss must leave the caller's record as it was, unlike GetIndexValueByNo,
    // which clears its output.
    out.value = 77;
    EXPECT_EQ(db.ReadBcastMapInfo(index, &out), 1);
    EXPECT_EQ(out.value, 77);

    // An index record takes its broadcast name, cut to fit; map entries without an index record
    // are passed over.
    ASSERT_EQ(db.InitialiseIndexDB(Index("ZELKY", 1)), 0);
    ASSERT_EQ(db.InitialiseIndexDB(Index("UNMAPPED", 2)), 0);
    EXPECT_EQ(db.CopyBcastNamesToIndexInfo(), 0);
    IndexInfoRecord rec{};
    ASSERT_EQ(db.GetIndexInfo(1, &rec), 0);
    // 21 characters are left of the 26, the last of them a blank.
    EXPECT_STREQ(rec.name, "Broadcast Index Name ");

    // The filtered read lists the indexes whose name the map knows.
    ASSERT_EQ(db.UpdateBcastMapTable(Map("Broadcast Index Name ", "ZELKY", 1)), 0);
    std::vector<IndexInfoRecord> list;
    EXPECT_EQ(db.ReadIndexInfoByFilter(list, {}, 0), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].indexNumber, 1);
    list.clear();
    // Index 2 still bears the name UNMAPPED, which no map entry has, so asking for it by number
    // lists nothing.
    EXPECT_EQ(db.ReadIndexInfoByFilter(list, {2}, 1), 0);
    EXPECT_TRUE(list.empty());
    {
        LockHeldElsewhere refused(ComRec::BCAST_MAP, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateBcastMapTable(Map("New", "NEW", 1)), -2);
    }
    EXPECT_EQ(Count(ComRec::BCAST_MAP), 3);
}

TEST_F(IndexRecordsTest, GiveUpsAreTakenOnceWhilePending) {
    CLocalDB& db = Db();
    std::vector<GiveUpRecord> list;
    EXPECT_EQ(db.GetGvUpInfo(list, 1), 10);
    // The temporary array lives until the end of the full expression, so the pointer is valid for
    // this call only.
    ASSERT_EQ(db.AddGiveUpInfoLDB(1, std::array{GiveUp(11, 1, 'P')}.data()), 0);
    ASSERT_EQ(db.AddGiveUpInfoLDB(1, std::array{GiveUp(12, 2, 'A', 7)}.data()), 0);

    GiveUpRecord out{};
    // The first call takes the pending trade and marks it as in process. The second finds the mark
    // and answers 2, so the same trade is not handed out twice.
    EXPECT_EQ(db.GetGiveupStruct(Key(11, 1), &out, 11, 1, 1), 0);
    EXPECT_EQ(out.inProcess, 1);
    EXPECT_EQ(db.GetGiveupStruct(Key(11, 1), &out, 11, 1, 1), 2);
    // Approved already: answered 0, and the copy tells.
    EXPECT_EQ(db.GetGiveupStruct(Key(12, 2), &out, 12, 2, 1), 0);
    EXPECT_EQ(out.status, 'A');
    EXPECT_EQ(db.GetGiveupStruct(Key(13, 3), &out, 13, 3, 1), 1);

    GiveUpRecord read{};
    // Reading the record again shows that the mark was stored in the table and not just set in the
    // caller's copy.
    ASSERT_EQ(db.ReadGiveUpInfo(1, Key(11, 1), &read), 0);
    EXPECT_EQ(read.inProcess, 1);
    read.status = 'R';
    EXPECT_EQ(db.RewriteGiveUpInfoLDB(1, Key(11, 1), &read), 0);
    EXPECT_EQ(db.RewriteGiveUpInfoLDB(1, Key(13, 3), &read), 1);
    EXPECT_EQ(db.ReadGiveUpInfo(1, Key(13, 3), &read), -2);

    // The answer is -2 even though a record was listed; an empty table answered 10 above.
    EXPECT_EQ(db.GetGvUpInfo(list, 1), -2);
    ASSERT_EQ(list.size(), 1u); // type 7 is left out
    EXPECT_EQ(list[0].tradeNumber, 1);
    list = {GiveUp(1, 1, 'P')};
    EXPECT_EQ(db.ReadMultipleGvUpInfo(list, 1), -2);
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    EXPECT_EQ(db.GetMultipleGvUpInfo(1, list), 0);
    EXPECT_EQ(list.size(), 2u);
    // The two trades listed before have the statuses R and A. This one is pending and does not
    // join them, so the size stays 2.
    ASSERT_EQ(db.AddGiveUpInfoLDB(1, std::array{GiveUp(14, 4, 'P')}.data()), 0);
    list.clear();
    EXPECT_EQ(db.GetMultipleGvUpInfo(1, list), 0);
    EXPECT_EQ(list.size(), 2u);
}
