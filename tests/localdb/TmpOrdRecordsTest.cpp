// The initialisation mark of the common database, the per-token values of the market-watch
// store window, and the logon snapshot of the user's orders and trades.

#include "localdb/TmpOrdRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/ShellInputs.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

class TmpOrdRecordsTest : public ReferenceDbFixture {
protected:
    void TearDown() override {
        LocalDbShell::SetInputs({});
        ReferenceDbFixture::TearDown();
    }

    static TmpOrdValueRecord Image(int32_t base) {
        TmpOrdValueRecord r{};
        r.token = 999; // the operations take the token of their argument
        SetFieldText(r.text, "OI");
        for (int i = 0; i < 7; ++i)
            r.value[i] = base + i + 1;
        return r;
    }
    static std::vector<int32_t> Values(int32_t token) {
        TmpOrdValueRecord r{};
        EXPECT_EQ(gLocalDB->GetTmpOrdInfo(token, &r), 0);
        EXPECT_EQ(r.token, token);
        return std::vector<int32_t>(std::begin(r.value), std::end(r.value));
    }
    static int32_t Mark() {
        DbInitMarkRecord mark{};
        const DbTaskBlock& b = Block(-1);
        EXPECT_EQ(zdb::RecFirst(ComRec::DB_INIT_MARK, b.task, b.dbn), zdb::kOkay);
        zdb::RecRead(&mark, b.task, b.dbn);
        return mark.mark;
    }
};

} // namespace

TEST_F(TmpOrdRecordsTest, InitialisationEmptiesTheCommonDatabaseAndMarksIt) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.SetDbInitMark(), -2); // no mark record: nothing added
    EXPECT_EQ(Count(ComRec::DB_INIT_MARK), 0);

    Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
    db.InitializeAndMarkDb(InitMarkRequest{InitMarkKind::kOpen, 1, {}});
    EXPECT_EQ(Count(ComRec::SECURITY), 0);
    ASSERT_EQ(Count(ComRec::DB_INIT_MARK), 1);
    EXPECT_EQ(Mark(), 1);

    // An unknown kind does nothing; kind 2 goes on only when the shell opened the database.
    Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
    db.InitializeAndMarkDb(InitMarkRequest{3, 1, {}});
    db.InitializeAndMarkDb(InitMarkRequest{InitMarkKind::kOpenFirst, 1, {}});
    EXPECT_EQ(Count(ComRec::SECURITY), 1);
    std::vector<int> opened;
    LocalDbShell::Inputs in;
    in.openCommonDatabase = [&](int market) {
        opened.push_back(market);
        return 1;
    };
    LocalDbShell::SetInputs(in);
    db.InitializeAndMarkDb(InitMarkRequest{InitMarkKind::kOpenFirst, 1, {}});
    EXPECT_EQ(opened, std::vector<int>{1});
    EXPECT_EQ(Count(ComRec::SECURITY), 0);
    EXPECT_EQ(Count(ComRec::DB_INIT_MARK), 1);

    // SetDbInitMark writes 1 into the record there is.
    const DbTaskBlock& b = Block(-1);
    ASSERT_EQ(zdb::RecFirst(ComRec::DB_INIT_MARK, b.task, b.dbn), zdb::kOkay);
    const DbInitMarkRecord zero{0};
    ASSERT_EQ(zdb::RecWrite(&zero, b.task, b.dbn), zdb::kOkay);
    EXPECT_EQ(db.SetDbInitMark(), 0);
    EXPECT_EQ(Mark(), 1);
    LockHeldElsewhere refused(ComRec::DB_INIT_MARK, LockHeldElsewhere::Writing);
    EXPECT_EQ(db.SetDbInitMark(), -3);
}

TEST_F(TmpOrdRecordsTest, TemporaryValuesRoundTrip) {
    CLocalDB& db = Db();
    TmpOrdValueRecord out{};
    EXPECT_EQ(db.GetTmpOrdValue(1001, &out), -2);

    // A new token: the image's text and values, value 6 -1 whatever the image holds, values 4
    // and 5 only with the flag.
    const TmpOrdValueRecord image = Image(10);
    EXPECT_EQ(db.UpdateTmpOrdValue(1001, &image, 0), 0);
    EXPECT_EQ(Values(1001), (std::vector<int32_t>{11, 12, 13, 0, 0, -1, 17}));
    EXPECT_EQ(db.UpdateTmpOrdValue(1002, &image, 1), 0);
    EXPECT_EQ(Values(1002), (std::vector<int32_t>{11, 12, 13, 14, 15, -1, 17}));

    // A known token: value 3, and values 4 and 5 with the flag.
    const TmpOrdValueRecord later = Image(100);
    EXPECT_EQ(db.UpdateTmpOrdValue(1001, &later, 0), 0);
    EXPECT_EQ(Values(1001), (std::vector<int32_t>{11, 12, 103, 0, 0, -1, 17}));
    EXPECT_EQ(db.UpdateTmpOrdValue(1001, &later, 1), 0);
    EXPECT_EQ(Values(1001), (std::vector<int32_t>{11, 12, 103, 104, 105, -1, 17}));

    // WriteTmpOrdRecord: a new token has value 1 -1; a known one changes value 1 only.
    int16_t status = 7;
    EXPECT_EQ(db.WriteTmpOrdRecord(1003, &later, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Values(1003), (std::vector<int32_t>{-1, 102, 103, 104, 105, 106, 107}));
    const TmpOrdValueRecord first = Image(0);
    EXPECT_EQ(db.WriteTmpOrdRecord(1003, &first, &status), 0);
    EXPECT_EQ(Values(1003), (std::vector<int32_t>{1, 102, 103, 104, 105, 106, 107}));

    // GetTmpOrdValue fills the values only; GetTmpOrdInfo the whole record.
    out = Image(50);
    out.token = 5;
    ASSERT_EQ(db.GetTmpOrdValue(1002, &out), 0);
    EXPECT_EQ(out.token, 5);
    EXPECT_STREQ(out.text, "OI");
    EXPECT_EQ(out.value[3], 14);
    EXPECT_EQ(Count(ComRec::TMP_ORD_VALUE), 3);
}

TEST_F(TmpOrdRecordsTest, RefusedLockWritesNothingAndSaysSo) {
    // The lock refusal used to answer 0, as if written; callers now see -3.
    CLocalDB& db = Db();
    const TmpOrdValueRecord image = Image(0);
    ASSERT_EQ(db.UpdateTmpOrdValue(1001, &image, 1), 0);
    {
        LockHeldElsewhere refused(ComRec::TMP_ORD_VALUE, LockHeldElsewhere::Writing);
        const TmpOrdValueRecord later = Image(100);
        EXPECT_EQ(db.UpdateTmpOrdValue(1001, &later, 1), -3);
        EXPECT_EQ(db.UpdateTmpOrdValue(1002, &later, 1), -3);
        int16_t status = 0;
        EXPECT_EQ(db.WriteTmpOrdRecord(1001, &later, &status), -3);
        EXPECT_EQ(status, -3);
    }
    EXPECT_EQ(Values(1001), (std::vector<int32_t>{1, 2, 3, 4, 5, -1, 7}));
    EXPECT_EQ(Count(ComRec::TMP_ORD_VALUE), 1);

    LockHeldElsewhere refused(ComRec::TMP_ORD_VALUE, LockHeldElsewhere::Reading);
    TmpOrdValueRecord out{};
    EXPECT_EQ(db.GetTmpOrdValue(1001, &out), -2);
    EXPECT_EQ(db.GetTmpOrdInfo(1001, &out), -2);
}

TEST_F(TmpOrdRecordsTest, LogonSnapshotCopiesEveryOrderAndTrade) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.UpdateTmpOrdInfo(1), 0); // nothing to copy
    EXPECT_EQ(Count(IdvRec::TMP_ORD_INFO, 1), 0);

    for (int16_t kind = 1; kind <= 3; ++kind) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = kind;
        Store(IdvRec::ORDER_TRADE, r, 1);
    }
    EXPECT_EQ(db.UpdateTmpOrdInfo(1), 0);
    const DbTaskBlock& b = Block(1);
    std::vector<int16_t> kinds;
    for (int r = zdb::RecFirst(IdvRec::TMP_ORD_INFO, b.task, b.dbn); r == zdb::kOkay;
         r = zdb::RecNext(IdvRec::TMP_ORD_INFO, b.task, b.dbn)) {
        OrderTradeRecord copy{};
        zdb::RecRead(&copy, b.task, b.dbn);
        kinds.push_back(copy.iOrderTradeStatus);
    }
    EXPECT_EQ(kinds, (std::vector<int16_t>{1, 2, 3}));

    LockHeldElsewhere refused(IdvRec::TMP_ORD_INFO, LockHeldElsewhere::Writing, 1);
    EXPECT_EQ(db.UpdateTmpOrdInfo(1), -2);
    EXPECT_EQ(db.UpdateTmpOrdInfo(2), -2);
}
