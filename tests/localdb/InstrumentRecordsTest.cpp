// Instrument records and the instrument map they keep.

#include "localdb/LocalDB.h"
#include "services/InstrumentIdMap.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <atomic>
#include <thread>

namespace {

// Helpers for looking up instruments by name and for comparing whole listings in one expression.
class InstrumentRecordsTest : public ReferenceDbFixture {
protected:
    static InstrumentName Name(const char* text) {
        InstrumentName n{};
        SetFieldText(n.name, text);
        return n;
    }
    // Reduces each record to its id and name, so that a failed comparison shows the listing and
    // the order of the records is checked as well.
    static std::vector<std::pair<int16_t, std::string>>
    Listed(const std::vector<InstrumentRecord>& list) {
        std::vector<std::pair<int16_t, std::string>> out;
        for (const InstrumentRecord& r : list)
            out.emplace_back(r.instrumentId, r.instrumentName);
        return out;
    }
};

using Listing = std::vector<std::pair<int16_t, std::string>>;

} // namespace

TEST_F(InstrumentRecordsTest, ReadsAndListsWithRepeatedNames) {
    CLocalDB& db = Db();
    std::vector<InstrumentRecord> list;
    EXPECT_EQ(db.ReadMultipleInstrument(list), 3);
    EXPECT_EQ(db.GetAllInstruments(list), 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(BoxRecords().size(), 1u);
    EXPECT_EQ(BoxRecords()[0].text, QStringLiteral("No instruments in LDB"));
    EXPECT_EQ(BoxRecords()[0].caption, QStringLiteral("LDB Error"));
    EXPECT_EQ(BoxRecords()[0].type, win::MB_OK);
    EXPECT_EQ(db.IsInstrumentTableEmpty(), -2);
    EXPECT_EQ(db.GetLastInstrumentUpdt(), 0);

    // Neither the ids nor the names are stored in sorted order, and the latest time, 50, is not in
    // the last record. The listings and the update time below therefore cannot come out right by
    // storing order alone.
    Store(Instrument(1001, "OPTCUR", 30));
    Store(Instrument(201, "FUTCUR", 50));
    Store(Instrument(202, "FUTCUR", 40)); // the same name again
    Store(Instrument(10, "INSTRA", 20));

    EXPECT_EQ(db.ReadMultipleInstrument(list), 1);
    // FUTCUR is listed once, with 201, the first of its two ids. GetAllInstruments below lists
    // both 201 and 202.
    EXPECT_EQ(Listed(list), (Listing{{201, "FUTCUR"}, {10, "INSTRA"}, {1001, "OPTCUR"}}));
    list.clear();
    EXPECT_EQ(db.GetAllInstruments(list), -2); // the listing's end, whatever was listed
    EXPECT_EQ(Listed(list),
              (Listing{{201, "FUTCUR"}, {202, "FUTCUR"}, {10, "INSTRA"}, {1001, "OPTCUR"}}));
    EXPECT_EQ(list[0].description[0], '\0'); // list entries carry id and name only
    EXPECT_EQ(db.IsInstrumentTableEmpty(), 0);
    // The largest time of the table, not the 20 of the record stored last.
    EXPECT_EQ(db.GetLastInstrumentUpdt(), 50);

    InstrumentRecord out{};
    EXPECT_EQ(db.GetInstrumentInfo(Name("OPTCUR"), &out), 0);
    EXPECT_EQ(out.instrumentId, 1001);
    EXPECT_STREQ(out.description, "an instrument");
    // Cleared so that values left from the read before cannot pass for a result.
    out = {};
    EXPECT_EQ(db.ValidateInstrument(Name("INSTRA"), &out), 0);
    EXPECT_EQ(out.updateTime, 20);
    EXPECT_EQ(db.GetInstrumentById(201, &out), 0);
    EXPECT_STREQ(out.instrumentName, "FUTCUR");

    // Not found: 1 from the name reads, -2 by id; refused: -3, and -2 from ValidateInstrument.
    EXPECT_EQ(db.GetInstrumentInfo(Name("FUTIRC"), &out), 1);
    EXPECT_EQ(db.ValidateInstrument(Name("FUTIRC"), &out), 1);
    EXPECT_EQ(db.GetInstrumentById(999, &out), -2);
    // The lock is held until the end of the test, so every read below is refused.
    LockHeldElsewhere refused(ComRec::INSTRUMENT, LockHeldElsewhere::Reading);
    EXPECT_EQ(db.GetInstrumentInfo(Name("OPTCUR"), &out), -3);
    EXPECT_EQ(db.ValidateInstrument(Name("OPTCUR"), &out), -2);
    EXPECT_EQ(db.GetInstrumentById(201, &out), -3);
    // 0 stands for a refused lock here, against 1 for a listing and 3 for an empty table.
    EXPECT_EQ(db.ReadMultipleInstrument(list), 0);
    list.clear();
    EXPECT_EQ(db.GetAllInstruments(list), -3);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.IsInstrumentTableEmpty(), -3); // refused, not empty
    // The same 0 as for an empty table, so this answer alone does not tell a refusal from no
    // records.
    EXPECT_EQ(db.GetLastInstrumentUpdt(), 0);
    // Still the one box from the empty table: a refused lock shows none.
    EXPECT_EQ(BoxRecords().size(), 1u);
}

TEST_F(InstrumentRecordsTest, WritesKeepTheMapWithTheTable) {
    CLocalDB& db = Db();
    InstrumentIdMap& map = gInstrumentIdMap();
    Store(Instrument(202, "FUTIRC"));
    // The record above was put into the table without WriteInstrumentRecord, so the map is filled
    // from the table before it is asked.
    db.FillAllInstrumentMap();
    EXPECT_EQ(map.Lookup("FUTIRC"), 202);

    EXPECT_EQ(db.WriteInstrumentRecord(201, Instrument(201, "FUTCUR"), 0), 0);
    EXPECT_EQ(map.Lookup("FUTCUR"), 201);
    // The id is there already, so the record is replaced; the time 9 read back below proves it.
    EXPECT_EQ(db.WriteInstrumentRecord(201, Instrument(201, "FUTCUR", 9), 0), 0); // rewrite
    InstrumentRecord out{};
    ASSERT_EQ(db.GetInstrumentById(201, &out), 0);
    EXPECT_EQ(out.updateTime, 9);

    // A delete leaves the name in the map with -1.
    EXPECT_EQ(db.WriteInstrumentRecord(201, Instrument(201, "FUTCUR"), 1), 0);
    EXPECT_EQ(db.GetInstrumentById(201, &out), -2);
    EXPECT_EQ(map.Lookup("FUTCUR"), -1);
    EXPECT_EQ(db.WriteInstrumentRecord(201, Instrument(201, "FUTCUR"), 1), -2);

    // A write that fails, or whose lock is refused, leaves table and map as they were.
    EXPECT_EQ(db.WriteInstrumentRecord(300, Instrument(300, "OPTIRC"), 0), 0);
    // Record 300 would become id 202, which FUTIRC holds. The write fails with -2, and 300 must
    // still be OPTIRC.
    EXPECT_EQ(db.WriteInstrumentRecord(300, Instrument(202, "NEWNAM"), 0), -2); // id 202 is taken
    EXPECT_EQ(map.Lookup("NEWNAM"), -1);
    ASSERT_EQ(db.GetInstrumentById(300, &out), 0);
    EXPECT_STREQ(out.instrumentName, "OPTIRC");
    {
        LockHeldElsewhere refused(ComRec::INSTRUMENT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.WriteInstrumentRecord(400, Instrument(400, "OPTCUR"), 0), -3);
    }
    EXPECT_EQ(map.Lookup("OPTCUR"), -1);
    EXPECT_EQ(db.GetInstrumentById(400, &out), -2);
    // An empty label means that neither the failed nor the refused write left its transaction
    // open.
    EXPECT_EQ(zdb::TransactionLabel(Block(-1).task), "");
}

TEST_F(InstrumentRecordsTest, ALockHeldByAnotherTaskDelaysTheReadUntilItIsReleased) {
    // This thread writes an instrument under its write lock, inside a transaction.
    ASSERT_EQ(Db().BeginTransactions(-1), 0);
    ASSERT_EQ(Db().LockRecType(ComRec::INSTRUMENT, "w", -1), 0);
    const InstrumentRecord added = Instrument(201, "FUTCUR");
    ASSERT_EQ(zdb::FillNew(ComRec::INSTRUMENT, &added, Block(-1).task, Block(-1).dbn), zdb::kOkay);

    std::atomic<bool> done{false};
    // A value the read is not expected to give, so that a read which never ran cannot look like a
    // success.
    int16_t result = 99;
    InstrumentRecord read{};
    std::thread reader([&] {
        // Tasks belong to a thread, so the reader has to open the common database for itself and
        // close it before it ends.
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "reader", "", -1,
                                         nullptr),
                  0);
        result = gLocalDB->GetInstrumentInfo(Name("FUTCUR"), &read);
        done = true;
        gLocalDB->CloseDatabase(-1, nullptr);
    });
    // Waits until the reader is queued at the lock. Without this, done could be false simply
    // because the thread had not got that far.
    while (zdb::LockWaiters() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(done);
    // Ending the transaction commits the record and releases the lock together, so the reader
    // wakes up to find instrument 201.
    ASSERT_EQ(Db().EndTransactions(-1), 0);
    // result and read are plain variables; the join makes it valid to look at them here.
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read.instrumentId, 201);
}
