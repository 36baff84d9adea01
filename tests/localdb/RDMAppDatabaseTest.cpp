/*
 * Drives CRDMAppDatabase against a one-record test database and checks return codes, record
 * contents, log text and message boxes. The fixture starts the file service, opens one task and
 * opens the database in it, in that order, because each step needs the one before it. The tests
 * share that state through m_db and m_task; some open further tasks on other threads or install
 * larger schemas. Teardown closes the task and expects the service to be still running, so a test
 * that stops the service has to start it again.
 */
#include "localdb/RDMAppDatabase.h"
#include "localdb/DbFileGroups.h"
#include "tests/localdb/LocalDbFixture.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>
#include <thread>

namespace {

// The schema gives ID bytes 0 to 3 and NAME bytes 4 to 15, 16 in all. The key is declared
// duplicate, which lets a test store several items with the same ID. The record number 10000 and
// the key number 2 reappear in the two constants below and have to change with them.
const char kItems[] = R"(database Items
record 10000 ITEM 16
field 0 ID 0 int32 4
field 1 NAME 4 text 12
key 2 ITEM_ID duplicate ID
file 0 "item.dat" record 10000
file 1 "item.ka" key 2
)";

constexpr int32_t kItem = 10000;
constexpr int32_t kItemId = 2;

// The byte image of the record in the schema above: 4 + 12 = 16 bytes with no padding. Calls such
// as FillNew get its address without a size, so its layout must stay equal to the schema's.
struct RDMAppDatabaseItem {
    int32_t id;
    char name[12];
};

// A common database of the 22 record types, optionally without one of them.
QByteArray CommonSchema(int32_t without) {
    QByteArray text = "database ComZovaCDDB\n";
    // A value outside 10000 to 10021, such as 0, leaves nothing out and gives the full set of 22
    // types.
    for (int32_t type = 10000; type <= 10021; ++type)
        if (type != without)
            text += "record " + QByteArray::number(type) + " R" + QByteArray::number(type) + " 4\n";
    return text;
}

class RDMAppDatabaseTest : public LocalDbFixture {
protected:
    // The schema must be installed before Open names it. A failed ASSERT here ends the setup, and
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        LocalDbFixture::SetUp();
        InstallSchema("Items", kItems);
        ASSERT_EQ(m_db.InitTfs(DbRoot().toLocal8Bit().constData()), 0);
        ASSERT_EQ(m_db.OpenTask(&m_task), 0);
        ASSERT_EQ(m_db.Open("Items", "s", m_task), 0);
    }
    // The task is closed while the service is still up. The stop is checked with EXPECT, not
    // ASSERT, so that the base class cleanup runs even when the check fails.
    void TearDown() override {
        m_db.CloseTask(m_task);
        EXPECT_EQ(m_db.TermTfs(), 0);
        LocalDbFixture::TearDown();
    }

    // A name longer than 11 characters is cut, so the stored text stays terminated and can be
    // compared as a C string. A failed ASSERT leaves this helper but not the test that called it.
    void Add(int32_t id, const char* name) {
        RDMAppDatabaseItem item{id, {}};
        std::snprintf(item.name, sizeof item.name, "%s", name);
        ASSERT_EQ(m_db.FillNew(kItem, 0, &item, m_task), 0);
    }

    CRDMAppDatabase m_db;
    uint32_t m_task = 0;
};

} // namespace

// Key 20 has three entries (b, c, e in order of insertion): a find lands on the first of them,
// so GT of 20 reads the second entry of 20 itself and LE of 20 its first, while LE of 25 reads
// the last entry of 20.
TEST_F(RDMAppDatabaseTest, PositionedReadsAroundPresentAbsentDuplicateAndOutermostKeys) {
    // The items go in out of key order on purpose. In key order they read a (10), b, c, e (20), d
    // (30), the sequence against which the expected names below can be traced.
    Add(20, "b");
    Add(30, "d");
    Add(10, "a");
    Add(20, "c");
    Add(20, "e");
    using Read = int32_t (CRDMAppDatabase::*)(int16_t, int32_t, const void*, void*, uint32_t);
    // The read methods share one signature, so a member pointer lets one loop run them through the
    // same checks. LT of 30, for example, steps back from d to the last entry of 20, which is e.
    const struct {
        const char* what;
        Read read;
        int32_t value;
        const char* name; // nullptr: the read fails
    } cases[] = {
        {"find", &CRDMAppDatabase::KeyFindRead, 20, "b"},
        {"find", &CRDMAppDatabase::KeyFindRead, 25, nullptr},
        {"GE", &CRDMAppDatabase::ReadGE, 20, "b"},
        {"GE", &CRDMAppDatabase::ReadGE, 15, "b"},
        {"GE", &CRDMAppDatabase::ReadGE, 5, "a"},
        {"GE", &CRDMAppDatabase::ReadGE, 35, nullptr},
        {"GT", &CRDMAppDatabase::ReadGT, 20, "c"},
        {"GT", &CRDMAppDatabase::ReadGT, 25, "d"},
        {"GT", &CRDMAppDatabase::ReadGT, 30, nullptr},
        {"GT", &CRDMAppDatabase::ReadGT, 5, "a"},
        {"LE", &CRDMAppDatabase::ReadLE, 20, "b"},
        {"LE", &CRDMAppDatabase::ReadLE, 25, "e"},
        {"LE", &CRDMAppDatabase::ReadLE, 5, nullptr},
        {"LE", &CRDMAppDatabase::ReadLE, 35, "d"},
        {"LT", &CRDMAppDatabase::ReadLT, 20, "a"},
        {"LT", &CRDMAppDatabase::ReadLT, 30, "e"},
        {"LT", &CRDMAppDatabase::ReadLT, 10, nullptr},
        {"LT", &CRDMAppDatabase::ReadLT, 99, "d"},
    };
    for (const auto& c : cases) {
        // The buffer starts with a marker text, so a failing read that wrote into it would be
        // noticed.
        RDMAppDatabaseItem item{-1, "untouched"};
        const int32_t result = (m_db.*c.read)(0, kItemId, &c.value, &item, m_task);
        if (c.name) {
            EXPECT_EQ(result, 0) << c.what << " " << c.value;
            EXPECT_STREQ(item.name, c.name) << c.what << " " << c.value;
        } else {
            // The low word alone is compared, because a positioned read may carry bits of the
            // engine status in the high word.
            EXPECT_EQ(result & 0xFFFF, 1) << c.what << " " << c.value;
            EXPECT_STREQ(item.name, "untouched") << c.what << " " << c.value;
        }
    }
    // From a position, the next and previous entries in key order.
    RDMAppDatabaseItem item{};
    const int32_t twenty = 20;
    // KeyFind sets the position without reading: it stands on b, the next entry is c, and one step
    // back returns to b.
    ASSERT_EQ(m_db.KeyFind(0, kItemId, &twenty, m_task), 0);
    ASSERT_EQ(m_db.KeyNextRead(0, kItemId, &item, m_task), 0);
    EXPECT_STREQ(item.name, "c");
    ASSERT_EQ(m_db.KeyPrevRead(0, kItemId, &item, m_task), 0);
    EXPECT_STREQ(item.name, "b");
    // The misses in the table above are ordinary answers, not errors, so they must leave the log
    // empty.
    EXPECT_EQ(Log(), QByteArray());
}

// Record type 12345 is not in the schema, so RecLock gets an error status whose upper 16 bits are
// all set, and the 1 in the low word makes 0xFFFF0001.
TEST_F(RDMAppDatabaseTest, ResultsFoldTheEngineStatusIntoTheLowWord) {
    // Lock and positioned reads keep the status's high 16 bits above the 1; the rest answer 1.
    EXPECT_EQ(m_db.RecLock(12345, 0, "r", m_task), static_cast<int32_t>(0xFFFF0001u));
    // Nothing has been stored yet, so the find and the first-record read fail. Delete has no
    // current record and TrEnd has no transaction begun. Here the find answers exactly 1, which
    // shows that a plain miss adds nothing to the high word.
    const int32_t absent = 7;
    RDMAppDatabaseItem item{};
    EXPECT_EQ(m_db.KeyFindRead(0, kItemId, &absent, &item, m_task), 1);
    EXPECT_EQ(m_db.RecFirst(kItem, 0, &item, m_task), 1);
    EXPECT_EQ(m_db.Delete(0, m_task), 1);
    EXPECT_EQ(m_db.TrEnd(m_task), 1);
    EXPECT_EQ(m_db.RecLock(kItem, 0, "r", m_task), 0);
    EXPECT_EQ(m_db.RecFree(kItem, 0, m_task), 0);
}

// The expected labels assume that the count stands at zero when this test begins. The two threads
// take 1 and 2, and the fixture's own task then takes 3.
TEST_F(RDMAppDatabaseTest, TheThirdTransactionOfTheProcessIsLabelledThreeWhateverTheThread) {
    for (int i = 0; i < 2; ++i) {
        std::thread t([&] {
            uint32_t task = 0;
            m_db.OpenTask(&task);
            ASSERT_EQ(m_db.Open("Items", "s", task), 0);
            ASSERT_EQ(m_db.TrBegin(task), 0);
            EXPECT_EQ(zdb::TransactionLabel(task), "txn# " + std::to_string(i + 1));
            ASSERT_EQ(m_db.TrEnd(task), 0);
            m_db.CloseTask(task);
        });
        // Joining inside the loop makes the threads run one after the other, so the number each
        // one gets is fixed.
        t.join();
    }
    ASSERT_EQ(m_db.TrBegin(m_task), 0);
    EXPECT_EQ(zdb::TransactionLabel(m_task), "txn# 3");
    ASSERT_EQ(m_db.TrAbort(m_task), 0);
}

TEST_F(RDMAppDatabaseTest, AFailingCallWritesOneLogEntryWithTimeAndDate) {
    const int32_t value = 1;
    // The schema has no key 99, so this is a misuse of the call and is logged, unlike a value that
    // is not found.
    ASSERT_EQ(m_db.KeyFind(0, 99, &value, m_task) & 0xFFFF, 1);
    const QList<QByteArray> lines = Log().split('\n');
    ASSERT_EQ(lines.size(), 4); // "", " ERROR: ...", " text", and after the final newline ""
    EXPECT_EQ(lines[0], QByteArray());
    // Each two-digit part may be padded with a blank instead of a zero, so both " 9: 5:07" and
    // "09:05:07" match. The blank before the end of the line is part of the format.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(
                        R"(^ ERROR: Time: [ \d]\d:[ \d]\d:[ \d]\d  Date: [ \d]\d/[ \d]\d/\d{4} $)"))
                    .match(QString::fromLatin1(lines[1]))
                    .hasMatch())
        << lines[1].constData();
    EXPECT_EQ(lines[2], QByteArray(" KeyFind: invalid key (key 99)"));
    EXPECT_EQ(lines[3], QByteArray());
    EXPECT_TRUE(Boxes().empty());

    // A log that cannot be opened is reported in a box instead.
    QFile::remove(workFolder() + QStringLiteral("/appln.log"));
    // A folder that takes the name of the log file makes opening the file fail. The file has to be
    // removed first, or the folder could not be created.
    ASSERT_TRUE(QDir().mkpath(workFolder() + QStringLiteral("/appln.log")));
    CRDMAppDatabase::WriteDbErrorLog("lost");
    using Box = std::pair<std::string, std::string>;
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error opening Application Log File.", "ZOVA-CDS"}}));
}

TEST_F(RDMAppDatabaseTest, LockAllReportsALockThatFailsInTheMiddleAndKeepsNoneOfIt) {
    // Type 10005 is missing, so the locks on the types before it succeed and the sixth fails.
    InstallSchema("ComZovaCDDB", CommonSchema(10005));
    uint32_t task = 0;
    m_db.OpenTask(&task);
    ASSERT_EQ(m_db.Open("ComZovaCDDB", "s", task), 0);
    EXPECT_EQ(m_db.LockAllCommon(task), 1);     // the last lock (10021) alone would have succeeded
    EXPECT_EQ(m_db.RecFree(10002, 0, task), 1); // the locks taken before the failure are gone
    m_db.CloseTask(task);

    InstallSchema("Full", CommonSchema(0));
    m_db.OpenTask(&task);
    ASSERT_EQ(m_db.Open("Full", "s", task), 0);
    EXPECT_EQ(m_db.LockAllCommon(task), 0);
    // The second task asks for a read lock and still has to wait, so the locks LockAllCommon takes
    // must keep readers out too.
    std::thread other([&] {
        uint32_t t2 = 0;
        m_db.OpenTask(&t2);
        ASSERT_EQ(m_db.Open("Full", "s", t2), 0);
        EXPECT_EQ(m_db.RecLock(10021, 0, "r", t2), 0); // waits for the free below
        m_db.CloseTask(t2);
    });
    // Freeing before the other thread has started to wait would prove nothing. If its request were
    // granted at once, this loop would not end, so locks that admit readers show up as a hang and
    // not as a failed check.
    while (zdb::LockWaiters() == 0)
        std::this_thread::yield();
    EXPECT_EQ(m_db.FreeAllCommon(task), 0);
    other.join();
    m_db.CloseTask(task);
}

TEST_F(RDMAppDatabaseTest, TheFileServiceShowsAFailureToStartOrStop) {
    // Stops the service that SetUp started. The failed start that follows leaves none running,
    // which is why the second stop answers kErrService. These two calls return the engine's code
    // itself, not a folded 1.
    EXPECT_EQ(m_db.TermTfs(), 0);
    EXPECT_EQ(m_db.InitTfs("/no/such/folder"), zdb::kErrAccess);
    EXPECT_EQ(m_db.TermTfs(), zdb::kErrService);
    using Box = std::pair<std::string, std::string>;
    EXPECT_EQ(
        Boxes(),
        (std::vector<Box>{
            {"Error-Initializing TFS (ERR_ACCESS - cannot open or create the database file ) \n",
             "ZOVA-CDS"},
            {"Error-Terminating TFS (ERR_SERVICE - transaction-file service not running or already "
             "running ) \n",
             "ZOVA-CDS"}}));
    // TearDown expects its own stop to succeed, so the service must be running again by then.
    ASSERT_EQ(m_db.InitTfs(DbRoot().toLocal8Bit().constData()), 0);
}
