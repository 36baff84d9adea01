// The user status record: the logon check and the resets of the daily data, the batch end
// time, and the password, which the database file never holds in the clear.

#include "localdb/ShellInputs.h"
#include "localdb/UserStatusRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QDirIterator>

namespace {

class UserStatusTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        LocalDbShell::Inputs in;
        in.openIndividualDatabase = [this](int market) {
            ++m_opens;
            if (m_openFails) return 0;
            if (Block(int16_t(market)).task) return 1;
            return gLocalDB->OpenDatabase("", "", 0, kUser, "s", "task", "", int16_t(market),
                                          nullptr) == 0
                       ? 1
                       : 0;
        };
        in.closeIndividualDatabase = [](int market) {
            return gLocalDB->CloseDatabase(int16_t(market), nullptr) == 0 ? 1 : 0;
        };
        in.loggedOnMarketCount = [this] { return m_loggedOn; };
        in.readUserValue = [this](const QString& name, int market) {
            EXPECT_EQ(name, QStringLiteral("Batch1EndTime"));
            EXPECT_EQ(market, 1);
            return m_keptBatchEndTime;
        };
        LocalDbShell::SetInputs(std::move(in));
    }
    void TearDown() override {
        LocalDbShell::SetInputs({});
        ReferenceDbFixture::TearDown();
    }

    static UserStatusRecord Status() {
        const DbTaskBlock& b = Block(1);
        UserStatusRecord rec{};
        EXPECT_EQ(zdb::RecFirst(IdvRec::USER_STATUS, b.task, b.dbn), zdb::kOkay);
        EXPECT_EQ(zdb::RecRead(&rec, b.task, b.dbn), zdb::kOkay);
        return rec;
    }
    static PasswordVerifier Stored() {
        PasswordVerifier v{};
        EXPECT_EQ(gLocalDB->GetStoredPassword(&v, 1), 0);
        return v;
    }

    int m_opens = 0;
    bool m_openFails = false;
    int m_loggedOn = 0;
    QString m_keptBatchEndTime;
};

} // namespace

TEST_F(UserStatusTest, LogonCheckMarksTheUserAndEmptiesTheDayLeftOpen) {
    CLocalDB& db = Db();
    // An empty table gets a record of a logged-on user without a password.
    EXPECT_EQ(db.CheckUserStatusAtLogon(1), 1);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 1);
    EXPECT_EQ(Status().loggedOnFlag, 1);
    EXPECT_FALSE(HasPassword(Stored()));
    EXPECT_EQ(m_opens, 2); // opened for the check, then afresh

    // A logon that ended through the logon window keeps the user's daily data.
    ASSERT_EQ(db.UpdateStoredPassword("Secret12", 1), 0);
    StoreBlank<48>(IdvRec::OPEN_NET_POSITION, 1);
    ASSERT_EQ(db.SetUserLogonFlag(0, 1), 0);
    EXPECT_EQ(db.CheckUserStatusAtLogon(1), 1);
    EXPECT_EQ(Count(IdvRec::OPEN_NET_POSITION, 1), 1);
    EXPECT_EQ(Status().loggedOnFlag, 1);

    // One that did not (the flag is still 1) loses them; the password stays.
    ASSERT_EQ(db.StoreBatchEndTime(777, 1), 0);
    EXPECT_EQ(db.CheckUserStatusAtLogon(1), 1);
    EXPECT_EQ(Count(IdvRec::OPEN_NET_POSITION, 1), 0);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 1);
    const UserStatusRecord after = Status();
    EXPECT_EQ(after.loggedOnFlag, 1);
    EXPECT_EQ(after.batchEndTime, 0);
    EXPECT_TRUE(PasswordMatches(Stored(), "Secret12"));

    // A database that cannot be opened is reported and checks nothing.
    m_openFails = true;
    EXPECT_EQ(db.CheckUserStatusAtLogon(1), 0);
    ASSERT_EQ(BoxRecords().size(), 1u);
    EXPECT_EQ(BoxRecords()[0].text, QStringLiteral("Error while opening  Individual database"));
}

TEST_F(UserStatusTest, StatusWritesNeedTheRecordExceptTheBatchEndTimeStore) {
    CLocalDB& db = Db();
    UserStatusRecord notice{};
    notice.reloadFlag = 'N';
    notice.batchEndTime = 4242;
    notice.loggedOnFlag = 9; // not taken
    EXPECT_EQ(db.UpdateUserStatus(notice, 1), -2);
    EXPECT_EQ(db.SetUserLogonFlag(0, 1), -2);
    UserStatusRecord out{};
    EXPECT_EQ(db.GetStoredBatchEndTime(&out, 1), -2);
    PasswordVerifier v{};
    EXPECT_EQ(db.GetStoredPassword(&v, 1), -2);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 0);

    // A missing record is added, and answered as missing.
    EXPECT_EQ(db.StoreBatchEndTime(1000, 1), -2);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 1);
    EXPECT_EQ(db.StoreBatchEndTime(2000, 1), 0);
    EXPECT_EQ(db.UpdateUserStatus(notice, 1), 0);
    out.batchEndTime = 0;
    EXPECT_EQ(db.GetStoredBatchEndTime(&out, 1), 0);
    EXPECT_EQ(out.batchEndTime, 4242);
    const UserStatusRecord rec = Status();
    EXPECT_EQ(rec.reloadFlag, 'N');
    EXPECT_EQ(rec.loggedOnFlag, 0);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 1);
}

TEST_F(UserStatusTest, BatchEndTimeDecidesWhatTheNewDayEmpties) {
    CLocalDB& db = Db();
    const auto stage = [&] {
        StoreBlank<472>(ComRec::MKT_INFO);
        StoreBlank<48>(IdvRec::OPEN_NET_POSITION, 1);
        StoreBlank<20>(IdvRec::ASSET_VOL_IRATE, 1);
    };
    ASSERT_EQ(db.AddStoredPassword("Secret12", 1), 0);

    // The same batch end time: only the common market data goes, and only while nobody is
    // logged on.
    stage();
    m_loggedOn = 1;
    EXPECT_EQ(db.Batch1EndTime(500, 500, 1), 0);
    EXPECT_EQ(Count(ComRec::MKT_INFO), 1);
    m_loggedOn = 0;
    EXPECT_EQ(db.Batch1EndTime(500, 500, 1), 0);
    EXPECT_EQ(Count(ComRec::MKT_INFO), 0);
    EXPECT_EQ(Count(IdvRec::OPEN_NET_POSITION, 1), 1);

    // A new batch end time empties the user's day and marks the reload; the volatility
    // settings go unless they were kept for that time.
    m_keptBatchEndTime = QStringLiteral("600");
    EXPECT_EQ(db.Batch1EndTime(500, 600, 1), 1);
    EXPECT_EQ(Count(IdvRec::OPEN_NET_POSITION, 1), 0);
    EXPECT_EQ(Count(IdvRec::ASSET_VOL_IRATE, 1), 1);
    const UserStatusRecord rec = Status();
    EXPECT_EQ(rec.reloadFlag, 'Y');
    EXPECT_EQ(rec.batchEndTime, 600);
    EXPECT_EQ(rec.loggedOnFlag, 1);
    EXPECT_FALSE(HasPassword(rec.password));

    m_keptBatchEndTime = QStringLiteral("600");
    EXPECT_EQ(db.Batch1EndTime(600, 700, 1), 1);
    EXPECT_EQ(Count(IdvRec::ASSET_VOL_IRATE, 1), 0);
}

TEST_F(UserStatusTest, PasswordIsKeptOnlyAsASaltedDigest) {
    CLocalDB& db = Db();
    // The password goes into the record the logon check made, where the reads find it.
    ASSERT_EQ(db.CheckUserStatusAtLogon(1), 1);
    ASSERT_EQ(db.AddStoredPassword("Secret12", 1), 0);
    EXPECT_EQ(Count(IdvRec::USER_STATUS, 1), 1);
    EXPECT_EQ(Status().loggedOnFlag, 1);
    const PasswordVerifier first = Stored();
    EXPECT_TRUE(PasswordMatches(first, "Secret12"));
    EXPECT_FALSE(PasswordMatches(first, "secret12"));

    // Eight characters count; the same password under a new salt gives another digest.
    ASSERT_EQ(db.UpdateStoredPassword("Newpass9-and-more", 1), 0);
    const PasswordVerifier second = Stored();
    EXPECT_TRUE(PasswordMatches(second, "Newpass9!"));
    EXPECT_FALSE(PasswordMatches(PasswordVerifier{}, ""));
    const PasswordVerifier again = MakePasswordVerifier("Newpass9");
    EXPECT_NE(std::memcmp(again.salt, second.salt, sizeof again.salt), 0);
    EXPECT_NE(std::memcmp(again.digest, second.digest, sizeof again.digest), 0);

    // The logon check carries the digest over; no file of the database holds either password.
    ASSERT_EQ(db.CheckUserStatusAtLogon(1), 1);
    ASSERT_EQ(db.CheckUserStatusAtLogon(1), 1);
    EXPECT_TRUE(PasswordMatches(Stored(), "Newpass9"));
    ASSERT_EQ(gLocalDB->CloseDatabase(1, nullptr), 0);
    int files = 0;
    for (QDirIterator it(DbRoot() + QStringLiteral("/") + kUser, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++files;
        EXPECT_FALSE(bytes.contains("Secret12")) << f.fileName().toStdString();
        EXPECT_FALSE(bytes.contains("Newpass9")) << f.fileName().toStdString();
    }
    EXPECT_GE(files, 2); // the schema and the data
}
