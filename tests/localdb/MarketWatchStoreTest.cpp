// The market-watch store: the list entries that place contracts in market-watch rows, and the
// row records with the display values of each watched contract.

#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

// Drives the list-entry and row-record calls of CLocalDB against the fixture's database and reads
// the results back through the same store. List entries are addressed by watch and row index, row
// records by token, market type and second token. The helpers build records with their unset
// members zero and fetch them by key, so a test can compare whole records or single columns. The
// last two tests first store contracts with an asset or a market picture, because StoreMwRow
// computes columns from them before it writes the row.
class MarketWatchStoreTest : public ReferenceDbFixture {
protected:
    static MwListRecord Entry(int16_t mw, int16_t row, int32_t token, int16_t type = 1,
                              int32_t second = 0, int32_t flag = 0) {
        return MwListRecord{mw, row, token, type, {}, second, flag};
    }
    static MwListRecord Read(int16_t mw, int16_t row) {
        MwListRecord r{};
        // The preset shows a miss: the call's result is dropped, and a key that finds nothing
        // leaves -99, which no entry here uses as its token.
        r.token = -99;
        Db().GetMwListRecord(MwListKey{mw, row}, &r, 1);
        return r;
    }
    // Marker texts and distinct column numbers let a test tell what was taken from the image from
    // what StoreMwRow put in its place.
    static MwRowRecord Row(int32_t token, int16_t type, int32_t second = 0) {
        MwRowRecord r{};
        r.token = token;
        r.marketType = type;
        r.secondToken = second;
        SetFieldText(r.instrument, "IMAGE");
        SetFieldText(r.legText, "LEGS");
        r.column9 = 9;
        r.column11 = 11;
        r.column29 = 2.5;
        return r;
    }
    static MwRowRecord ReadRow(int32_t token, int16_t type, int32_t second = 0) {
        MwRowRecord r{};
        // A missing row fails the calling test without stopping it, so the checks that follow
        // still run on r.
        EXPECT_EQ(Db().GetSubSectorRecord(MwRowKey{token, type, {}, second}, &r, 1), 0);
        return r;
    }
};

} // namespace

TEST_F(MarketWatchStoreTest, ListEntriesRoundTrip) {
    CLocalDB& db = Db();
    MwListRecord first{};
    EXPECT_EQ(db.IsCompEmpty(&first, 1), -2);
    const MwListRecord entry = Entry(1, 0, 1001);
    ASSERT_EQ(db.AddMwListRecord(&entry, 0, 1), 0);
    // With 0 as the second argument a duplicate key still answers 0, so success does not mean the
    // token was stored: 1001 stays and the count remains 1.
    const MwListRecord again = Entry(1, 0, 1002);
    ASSERT_EQ(db.AddMwListRecord(&again, 0, 1), 0); // the entry there stays
    EXPECT_EQ(Read(1, 0).token, 1001);
    EXPECT_EQ(Count(IdvRec::MW_LIST, 1), 1);
    // Watch index -1 marks a free entry. With 1 as the second argument the equal keys are no
    // obstacle, so the two calls take the count from 1 to 3.
    const MwListRecord free = Entry(-1, 0, -1, 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(db.AddMwListRecord(&free, 1, 1), 0); // added anyway
    EXPECT_EQ(Count(IdvRec::MW_LIST, 1), 3);
    ASSERT_EQ(db.IsCompEmpty(&first, 1), 0);
    EXPECT_EQ(first.token, 1001);

    // A stored row is rewritten; a new one takes a free entry while there is one, then is added.
    const MwListRecord spread = Entry(1, 0, 1003, 5, 1004, 2);
    EXPECT_EQ(db.WriteMwListRecord(MwListKey{1, 0}, &spread, 1, 1), 0);
    // One used and two free entries are stored here. Rows 1 and 2 take the free ones and the count
    // stays 3; row 3 finds none left and is added, which makes 4.
    for (int16_t row = 1; row <= 3; ++row) {
        const MwListRecord next = Entry(1, row, 1000 + row);
        EXPECT_EQ(db.WriteMwListRecord(MwListKey{1, row}, &next, 1, 1), 0);
    }
    EXPECT_EQ(Count(IdvRec::MW_LIST, 1), 4);
    const MwListRecord stored = Read(1, 0);
    // The byte comparison also covers the second token and the flag, which the rewrite has to
    // replace together with the token.
    EXPECT_EQ(std::memcmp(&stored, &spread, sizeof stored), 0);
    EXPECT_EQ(Read(1, 3).token, 1003);
    // Without the overwrite flag a missing entry is not written.
    const MwListRecord missing = Entry(2, 0, 1001);
    EXPECT_EQ(db.WriteMwListRecord(MwListKey{2, 0}, &missing, 0, 1), 1);
    EXPECT_EQ(Read(2, 0).token, -99);
    // Clearing a row makes it a free entry.
    const MwListRecord cleared = Entry(-1, 2, 0, -1);
    // The overwrite flag is 0 here too, yet the write succeeds because {1, 2} is stored: the flag
    // matters for a missing entry. The record carries its own new key, so it is found under {-1,
    // 2} afterwards.
    EXPECT_EQ(db.WriteMwListRecord(MwListKey{1, 2}, &cleared, 0, 1), 0);
    EXPECT_EQ(Read(-1, 2).marketType, -1);

    // Entries from a key on, at most the count asked for.
    std::vector<MwListRecord> list;
    EXPECT_EQ(db.ReadMwListRecords(MwListKey{1, 0}, list, 2, 1), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].rowIndex, 1);
    list.clear();
    // No entry has a key at or after {9, 0}, which is answered with -2 rather than with 0 and an
    // empty list.
    EXPECT_EQ(db.ReadMwListRecords(MwListKey{9, 0}, list, 5, 1), -2);

    {
        LockHeldElsewhere refused(IdvRec::MW_LIST, LockHeldElsewhere::Writing, 1);
        // A refused lock gives 1 here, the same value as a missing entry without the overwrite
        // flag, while AddMwListRecord answers -3.
        EXPECT_EQ(db.WriteMwListRecord(MwListKey{1, 0}, &entry, 1, 1), 1);
        EXPECT_EQ(db.AddMwListRecord(&entry, 1, 1), -3);
    }
    EXPECT_EQ(Read(1, 0).token, 1003);
    // Held to the end of the test: the three reading calls answer -3, which differs from the -2 of
    // an empty result.
    LockHeldElsewhere refused(IdvRec::MW_LIST, LockHeldElsewhere::Reading, 1);
    EXPECT_EQ(db.IsCompEmpty(&first, 1), -3);
    EXPECT_EQ(db.GetMwListRecord(MwListKey{1, 0}, &first, 1), -3);
    EXPECT_EQ(db.ReadMwListRecords(MwListKey{1, 0}, list, 2, 1), -3);
}

TEST_F(MarketWatchStoreTest, RowsRoundTripByTheirKey) {
    CLocalDB& db = Db();
    MwRowRecord out{};
    EXPECT_EQ(db.GetSubSectorRecord(MwRowKey{1001, 1, {}, 0}, &out, 1), -2);
    const MwRowRecord single = Row(1001, 1);
    ASSERT_EQ(db.AddMwRowRecord(&single, 1), 0);
    // The second token counts only for spread and cross-currency rows.
    const MwRowRecord stored = ReadRow(1001, 1, 555);
    EXPECT_EQ(std::memcmp(&single, &stored, sizeof single), 0);

    const MwRowRecord spread = Row(1001, 5, 1002);
    ASSERT_EQ(db.WriteMwRowRecord(MwRowKey{1001, 5, {}, 1002}, &spread, 1), 0); // added
    MwRowRecord changed = spread;
    changed.column11 = 111;
    ASSERT_EQ(db.WriteMwRowRecord(MwRowKey{1001, 5, {}, 1002}, &changed, 1), 0); // rewritten
    EXPECT_EQ(ReadRow(1001, 5, 1002).column11, 111);
    // Type 5 uses both tokens as its key, so the row of 1001 with 1002 is not found under 1001
    // with 1003.
    EXPECT_EQ(db.GetSubSectorRecord(MwRowKey{1001, 5, {}, 1003}, &out, 1), -2);
    EXPECT_EQ(Count(IdvRec::MW_ROW, 1), 2);

    LockHeldElsewhere refused(IdvRec::MW_ROW, LockHeldElsewhere::Writing, 1);
    EXPECT_EQ(db.AddMwRowRecord(&single, 1), -3);
    EXPECT_EQ(db.WriteMwRowRecord(MwRowKey{1001, 1, {}, 0}, &single, 1), -3);
}

TEST_F(MarketWatchStoreTest, StoreRowAddsOrRewritesAndDerivesMoneyness) {
    const int32_t jan = Expiry(2024, 1, 29);
    Store(Contract(1001, "FUTCUR", "USDINR", jan));
    Store(Contract(1003, "OPTCUR", "USDINR", jan, 820000000, "CE"));
    Store(Contract(1004, "OPTCUR", "USDINR", jan, 820000000, "PE"));
    Store(Contract(1005, "OPTCUR", "USDINR", jan, 830000000, "CA"));
    Store(Contract(1006, "OPTCUR", "USDINR", jan, 840000000, "PE"));
    AssetRecord asset{};
    asset.token = 1;
    // The price that the strikes are compared with: 83.0000, stored as 830000000.
    asset.dealPrice = 830000000;
    Store(ComRec::ASSET, asset);
    CLocalDB& db = Db();

    // No row and no overwrite: nothing written, the caller's result kept.
    const MwRowRecord image = Row(1003, 1);
    int16_t result = 77;
    // The last argument is the overwrite flag: with 0 a missing row is not added. The 77 set
    // before comes back both as the return value and in result.
    EXPECT_EQ(db.StoreMwRow(1003, 1, 0, &image, &result, 1, 1, 0), 77);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(Count(IdvRec::MW_ROW, 1), 0);

    struct Case {
        int32_t token;
        int16_t moneyness;
    };
    // Against 83.0000 the call at 82 and the put at 84 are in the money (1), the call at 83 is at
    // the money (2) and the put at 82 is out of the money (3). The future has no strike and gets
    // 0.
    for (const Case& c :
         {Case{1001, 0}, Case{1003, 1}, Case{1004, 3}, Case{1005, 2}, Case{1006, 1}}) {
        SCOPED_TRACE(c.token);
        // A second token and a legs' text are planted in a single-contract row, so that the checks
        // below can see them removed.
        const MwRowRecord r = Row(c.token, 1, 77);
        EXPECT_EQ(db.StoreMwRow(c.token, 1, 77, &r, &result, 1, 1, 1), 0);
        EXPECT_EQ(result, 0);
        const MwRowRecord stored = ReadRow(c.token, 1);
        EXPECT_EQ(stored.moneyness, c.moneyness);
        EXPECT_STREQ(stored.instrument, c.token == 1001 ? "FUTCUR" : "OPTCUR");
        EXPECT_EQ(stored.secondToken, 0); // a single contract carries no legs
        EXPECT_STREQ(stored.legText, "");
        EXPECT_EQ(stored.column29, 2.5);
    }

    // A stored row is rewritten from a later image; without the security flag its descriptor
    // is the image's.
    MwRowRecord later = Row(1003, 1);
    later.column11 = 1234;
    // The overwrite flag is 0 as in the first call, but now the row exists and is rewritten; the
    // count of 5 below shows that none was added.
    EXPECT_EQ(db.StoreMwRow(1003, 1, 0, &later, &result, 1, 0, 0), 0);
    EXPECT_EQ(ReadRow(1003, 1).column11, 1234);
    EXPECT_STREQ(ReadRow(1003, 1).instrument, "IMAGE");
    EXPECT_EQ(Count(IdvRec::MW_ROW, 1), 5);

    // A spread row keeps its second token and its legs' text.
    const MwRowRecord spread = Row(1003, 5, 1004);
    EXPECT_EQ(db.StoreMwRow(1003, 5, 1004, &spread, &result, 1, 0, 1), 0);
    EXPECT_EQ(ReadRow(1003, 5, 1004).secondToken, 1004);
    EXPECT_STREQ(ReadRow(1003, 5, 1004).legText, "LEGS");

    // A refused lock writes nothing and says so (it used to leave the caller's 0).
    LockHeldElsewhere refused(IdvRec::MW_ROW, LockHeldElsewhere::Writing, 1);
    // Set to 0 so that a call which left result alone would look like a success and fail the
    // check.
    result = 0;
    EXPECT_EQ(db.StoreMwRow(1001, 1, 0, &later, &result, 1, 1, 1), -3);
    EXPECT_EQ(result, -3);
}

TEST_F(MarketWatchStoreTest, ContractRowsTakeTheirChangesFromTheMarketPicture) {
    CLocalDB& db = Db();
    const int32_t jan = Expiry(2024, 1, 29);
    Store(Contract(1001, "FUTCUR", "USDINR", jan));
    Store(Contract(1002, "FUTCUR", "EURINR", jan));
    // Just 1001 gets a picture; 1002 stays without one for the last case.
    MktInfoRecord picture{};
    picture.token = 1001;
    picture.bookType = 1;
    picture.closingPrice = 800000000; // 80.0000
    ASSERT_EQ(db.UpdateMktInfo(1001, MktInfoBook::Key(1), &picture, 1), 0);

    // The change is the last price less the closing price, and the percentage is taken from the
    // closing price: 82 - 80 = 2.0000 is stored as 20000000, and 2 / 80 = 2.50 % as 250. A last
    // price of 0 gives 0 in both columns, not -100 %.
    struct Case {
        int32_t token;
        int32_t ltp;
        int32_t change;  // column 24
        int32_t percent; // column 23 times 100
    };
    for (const Case& c : {Case{1001, 820000000, 20000000, 250},   // +2.50 %
                          Case{1001, 790000000, -10000000, -125}, // -1.25 %
                          Case{1001, 0, 0, 0},                    // no last price yet
                          Case{1002, 820000000, 24, 23}}) {       // no picture: the image's
        SCOPED_TRACE(c.ltp);
        MwRowRecord image = Row(c.token, 1);
        image.column15 = c.ltp;
        // Values that the calculation does not give in these cases, so a column still holding 24
        // or 23 was copied from the image.
        image.column24 = 24;
        image.column23a = image.column23b = 23;
        image.column23c = 23;
        int16_t result = 0;
        ASSERT_EQ(db.StoreMwRow(c.token, 1, 0, &image, &result, 1, 0, 1), 0);
        const MwRowRecord stored = ReadRow(c.token, 1);
        // The unary plus hands over a plain value instead of a reference to the record's member,
        // as EXPECT_EQ takes its arguments by reference.
        EXPECT_EQ(+stored.column24, c.change);
        EXPECT_EQ(+stored.column23a, c.percent);
        EXPECT_EQ(+stored.column23b, c.percent);
        EXPECT_EQ(+stored.column23c, c.percent);
    }
}
