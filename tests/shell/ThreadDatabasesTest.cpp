/*
 * Runs the opening, closing, backup, restore and carry-over of the shell's local databases against
 * real schema files, with real worker threads, and checks the result by reading records, files,
 * flags and message boxes back. The ThreadDatabases fixture lays out drive D and routes the main
 * thread and the workers to their own task blocks; CarryOvers adds copies on drive A that an open
 * takes over. The tests act through gApp, gHandlerShell and gLocalDB, which are shared globals, so
 * what a test changes in them is put back at its end or in TearDown. A database has to be open on
 * the main thread before the record helpers can be used on it. Failures are armed by name and call
 * number just before the call they are meant to hit.
 */
#include "tests/shell/MainFrameTestSupport.h"

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "localdb/ShellInputs.h"
#include "localdb/ShortDescRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbSchema.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"
#include "services/ExpiryDateList.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/NetworkProfile.h"
#include "shell/RegistryKey.h"
#include "tests/support/SourceTree.h"
#include "tests/support/ScopedValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdio>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The id is written out in full in the folder and file names the tests expect, so changing it
// means changing the "User123456" literals too.
constexpr std::int32_t kThreadDatabasesUser = 123456;

// A 76-byte client (or debarred client) of an account.
struct Client {
    char account[11];
    char name[26];
    char participant[13];
    char member[6];
    std::int32_t user;
    char pan[16];
};
// The struct is handed to the database as raw bytes, so it must have no padding: 11 + 26 + 13 + 6
// = 56 puts the integer on a multiple of four, and 56 + 4 + 16 = 76.
static_assert(sizeof(Client) == 76);

// Fields that are not set stay zero, so two clients differ by account alone. An account longer
// than ten characters would be cut to leave room for the terminator.
Client MakeClient(const char* account) {
    Client c{};
    std::snprintf(c.account, sizeof c.account, "%s", account);
    std::snprintf(c.member, sizeof c.member, "M1");
    return c;
}

// The six worker threads and the main thread on a database root of drive D with the real
// schemas: the common database, and the template of a user's database in INITIAL.
class ThreadDatabases : public MainFrameTest {
protected:
    // The base set-up comes first because it provides the frame and its workers. The schemas must
    // lie on drive D before a test opens a database: the common one in its own folder, the user's
    // in INITIAL, from which the user's folder is made at the first open.
    void SetUp() override {
        MainFrameTest::SetUp();
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        gApp.m_Sessions[kMarketCD].m_nUserId = kThreadDatabasesUser;
        Install(QLatin1String(DbFiles::kCommonDbName), DbFiles::kCommonSchema,
                DbFiles::kCommonSchema);
        Install(QStringLiteral("INITIAL"), DbFiles::kIndividualSchema, DbFiles::kIndividualSchema);
        ASSERT_EQ(gLocalDB->InitTransactionFileService("D:\\ZOVACDDB-PLW\\"), 0);
        // The slot number is static and outlives a test, so it is set back here; -1 matches none
        // of the thread slots 0 to 6.
        s_failingSlot = -1;
        // This decides which task block a database call works on. The main thread gets the
        // fixture's block and a worker its own; a null answer for the chosen slot is how a test
        // makes the open fail in just that thread.
        SetThreadTasksLookup([this]() -> DbThreadTasks* {
            if (win::IsGuiThread()) return &m_mainTasks;
            const int slot = gApp.GetThreadSlot(win::GetCurrentThreadId());
            return slot == s_failingSlot ? nullptr : CZPlusThread::CurrentTasks();
        });
    }
    // Armed failures are cleared first so that they cannot hit the closing calls. The main thread
    // then closes its two databases, the frame's end makes the workers close theirs, and the file
    // service is ended last, when no thread uses it any more. The profile and the flags are reset
    // because gApp and gHandlerShell live on into the next test.
    void TearDown() override {
        fault::Reset();
        gApp.CloseIndividualDatabase(kMarketCD);
        gApp.CloseCommonDatabase();
        frame.reset(); // the workers close theirs as they end
        EXPECT_EQ(gLocalDB->TermTransactionFileService(), 0);
        std::memset(&gApp.m_ConfigStores[kMarketCD].m_Profile, 0, sizeof(NetworkProfile));
        gApp.m_bNewUserFolder = 0;
        gHandlerShell.m_bCommonRestoreTried = 0;
        MainFrameTest::TearDown();
    }

    // Copies a schema of resources/db into <root>\<folder>\<name>.
    static void Install(const QString& folder, const char* schema, const char* name) {
        const QString to = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\") + folder);
        // A failed ASSERT leaves just this helper, not the calling set-up. QFile::copy refuses to
        // overwrite, so a schema can be installed once per target in a test.
        ASSERT_TRUE(QDir().mkpath(to));
        ASSERT_TRUE(QFile::copy(SourcePath("resources/db/") + QLatin1String(schema),
                                to + '/' + QLatin1String(name)));
    }
    static std::string Native(const QString& path) { return zfs::NativePath(path).toStdString(); }

    // The slot is -1 for the common database and the market number for the user's database. The
    // result refers to the calling thread's block itself, so on the test's thread it shows the
    // main thread's handles and not a worker's.
    static const DbTaskBlock& Block(int slot) { return *CurrentThreadBlock(slot); }
    // Adds records of a type to the main thread's database of a slot.
    static void Add(int slot, int type, const void* record) {
        // The record is passed without its size, so the caller must give a buffer laid out exactly
        // as the record type demands.
        ASSERT_EQ(zdb::FillNew(type, record, Block(slot).task, Block(slot).dbn), zdb::kOkay);
    }
    // Walks the records of one type from the first until a call answers something other than
    // kOkay, and copies each into a zeroed Record. The template argument must have the size of the
    // stored record, since RecRead gets nothing but an address. An empty table gives an empty
    // vector.
    template <class Record> static std::vector<Record> All(int slot, int type) {
        std::vector<Record> out;
        const DbTaskBlock& b = Block(slot);
        for (int s = zdb::RecFirst(type, b.task, b.dbn); s == zdb::kOkay;
             s = zdb::RecNext(type, b.task, b.dbn)) {
            Record r{};
            EXPECT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
            out.push_back(r);
        }
        return out;
    }
    // Joins the accounts in the order of the walk, with a blank after each one, so an expected
    // text such as "C2 C1 " checks the order of the records as well as their presence.
    static std::string Accounts(int type) {
        std::string accounts;
        for (const Client& c : All<Client>(-1, type))
            accounts += std::string(c.account) + " ";
        return accounts;
    }
    static void AddSecurity(std::int32_t token, const char* symbol, std::int32_t expiry = 0) {
        ContractRecord rec{};
        rec.token = token;
        rec.expiryDate = expiry;
        std::snprintf(rec.symbol, sizeof rec.symbol, "%s", symbol);
        Add(-1, ComRec::SECURITY, &rec);
    }
    // A set drops order and repeats, so tests using it compare which tokens exist and not how
    // often or where they are stored.
    static std::set<std::int32_t> Tokens() {
        std::set<std::int32_t> tokens;
        for (const ContractRecord& r : All<ContractRecord>(-1, ComRec::SECURITY))
            tokens.insert(r.token);
        return tokens;
    }
    // Reads the flags in gApp, not the task blocks, so it shows what the application believes to
    // be open. It cannot tell whose database a slot has open; tests that care compare the block's
    // name as well.
    static std::vector<int> OpenSlots(bool common) {
        std::vector<int> open;
        for (int slot = 0; slot < CAppData::kThreadSlots; ++slot)
            if (common ? gApp.m_bCommonDbOpen[slot] : gApp.m_bIndividualDbOpen[slot][kMarketCD])
                open.push_back(slot);
        return open;
    }
    // The responder's boxes add up over a test, so an expected list has to contain the earlier
    // messages too.
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const win::MessageBoxRecord& box : responder->Boxes())
            texts.push_back(box.text);
        return texts;
    }

    // Atomic because the test sets it on the main thread while the workers read it in the tasks
    // lookup.
    static inline std::atomic<int> s_failingSlot{-1};
    DbThreadTasks m_mainTasks;
    CLocalDB m_localDB; // the threads' database object, given back with the test
    // Declared after m_localDB on purpose: members are destroyed in reverse order, so gLocalDB
    // gets its former value back before the object it pointed to is gone.
    ScopedValue<CLocalDB*> m_installedDB{gLocalDB, &m_localDB};
};

// Slot 0 is the main thread and 1 to 6 are the workers.
const std::vector<int> kAllSlots = {0, 1, 2, 3, 4, 5, 6};

} // namespace

TEST_F(ThreadDatabases, EveryThreadOpensAndClosesBothDatabasesOnItsOwnTasks) {
    EXPECT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    EXPECT_EQ(OpenSlots(true), kAllSlots);
    EXPECT_EQ(gApp.OpenIndividualDatabaseAllThreads(kMarketCD), 1);
    EXPECT_EQ(OpenSlots(false), kAllSlots);
    // The user's folder was made from the template, named with the whole id.
    EXPECT_TRUE(QFileInfo::exists(
        zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\User123456\\User123456.dbd"))));
    EXPECT_EQ(gApp.m_nUserFolderResult, 1);
    // The open is expected to leave the letter of the retention drive in the registry; A is also
    // the drive on which CarryOvers places its retained copies.
    CRegistryKey key;
    ASSERT_TRUE(key.Open(zreg::HKEY_CURRENT_USER,
                         QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\Application Settings"),
                         QString(), false));
    EXPECT_EQ(key.ReadString(QStringLiteral("DBRetentionDrive_CD")), QStringLiteral("A"));
    // Open again: nothing more happens.
    EXPECT_EQ(gApp.OpenIndividualDatabaseAllThreads(kMarketCD), 1);

    EXPECT_EQ(gApp.CloseIndividualDatabaseAllThreads(kMarketCD), 1);
    EXPECT_TRUE(OpenSlots(false).empty());
    EXPECT_EQ(gApp.CloseCommonDatabaseAllThreads(), 1);
    EXPECT_TRUE(OpenSlots(true).empty());
    // Closing what is closed is no failure either.
    EXPECT_EQ(gApp.CloseCommonDatabaseAllThreads(), 1);
    EXPECT_TRUE(responder->Boxes().empty());
    // Another user's database opens only where that user's folder exists.
    EXPECT_EQ(gApp.OpenUserDatabase(kMarketCD, 12345), 0);
    EXPECT_EQ(gApp.OpenUserDatabase(kMarketCD, kThreadDatabasesUser), 1);
}

TEST_F(ThreadDatabases, AnotherUsersOpenDatabaseIsNeverTakenForTheSessionsUser) {
    ASSERT_EQ(gApp.OpenIndividualDatabaseAllThreads(kMarketCD), 1);
    // The session is another user's now: the main thread alone, then every thread, lets go of
    // the first user's database and opens his.
    gApp.m_Sessions[kMarketCD].m_nUserId = 654321;
    // The workers still have the first user's database open at this point. An open flag that is
    // already set must therefore not be enough to skip the work; the name in the block has to fit
    // the session too.
    EXPECT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_STREQ(Block(kMarketCD).name, "User654321");
    EXPECT_EQ(gApp.OpenIndividualDatabaseAllThreads(kMarketCD), 1);
    // Starts at 1 because slot 0 is the main thread, which has no worker object. A user database's
    // block lies two places after the market number, and the name is compared because the flags
    // would look the same with the wrong user's database open.
    for (int index = 1; index < CAppData::kThreadSlots; ++index) {
        const DbTaskBlock& b = frame->WorkerThread(index)->m_Tasks.blocks[2 + kMarketCD];
        EXPECT_NE(b.task, 0u) << index;
        EXPECT_STREQ(b.name, "User654321") << index;
    }
    EXPECT_EQ(OpenSlots(false), kAllSlots);
    EXPECT_TRUE(responder->Boxes().empty());
}

TEST_F(ThreadDatabases, AThreadThatCannotOpenIsNamedAndThreadsThatAreGoneArePassedOver) {
    frame->StopWorkerThread(6);
    // Threads are opened in ascending order and the first failure ends the run. With slot 3
    // failing, 0 to 2 stay open and 4 and 5 are not reached; with slot 4 failing, the next call
    // gets one thread further.
    s_failingSlot = 3;
    EXPECT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 0);
    EXPECT_EQ(OpenSlots(true), (std::vector<int>{0, 1, 2}));
    s_failingSlot = 4;
    EXPECT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 0);
    EXPECT_EQ(gApp.OpenIndividualDatabaseAllThreads(kMarketCD), 0);
    EXPECT_EQ(BoxTexts(),
              (std::vector<QString>{
                  QStringLiteral("Error while opening  common database for thread 3"),
                  QStringLiteral("Error while opening  common database for thread 4"),
                  QStringLiteral("Error while opening  individual database for thread 4")}));
    s_failingSlot = -1;
    // The stopped thread 6 does not count as a failure: the answer is 1 although its slot stays
    // closed.
    EXPECT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    EXPECT_EQ(OpenSlots(true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ThreadDatabases, TheCommonBackupComesBackWholeAndAFailedRestoreChangesNothing) {
    // Clears armed failures when the test body is left, also when a failed ASSERT leaves it early.
    fault::ScopedReset disarm;
    ASSERT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    const QString backup =
        zfs::NativePath(QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP\\ComZovaCDDB.db"));
    // Without securities nothing is backed up.
    EXPECT_EQ(gHandlerShell.BackupCommonDatabase(kMarketCD), 1);
    EXPECT_FALSE(QFileInfo::exists(backup));
    AddSecurity(1001, "A");
    AddSecurity(1002, "B");
    // Stored as 0 so that the 1 read after the restore shows that the mark was set on the way and
    // not merely copied from this record.
    const std::int32_t unmarked = 0;
    Add(-1, ComRec::DB_INIT_MARK, &unmarked);
    EXPECT_EQ(gHandlerShell.BackupCommonDatabase(kMarketCD), 0);
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(gApp.m_bCommonDbOpen[0], 0); // left closed

    // The live database moves on.
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    // A reference to the block, not a copy of its handles: the restores below close and reopen the
    // database, and the later RemoveFiles call must use the handles valid by then.
    const DbTaskBlock& b = Block(-1);
    const std::int32_t first = 1001;
    // Delete works on the current record, which KeyFind has to set first. Afterwards the live
    // database holds 1002 and 1003 and the backup 1001 and 1002, so the two outcomes of a restore
    // can be told apart.
    ASSERT_EQ(zdb::KeyFind(ComKey::SECURITY_TOKEN, &first, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(zdb::Delete(b.task, b.dbn), zdb::kOkay);
    AddSecurity(1003, "C");

    // A copy that fails leaves the database as it was, open where it was open.
    fault::FailOnCall("db.commit", 1);
    EXPECT_EQ(gHandlerShell.RestoreCommonDatabase(kMarketCD), 2);
    EXPECT_EQ(gHandlerShell.m_bCommonRestoreTried, 1);
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    EXPECT_EQ(Tokens(), (std::set<std::int32_t>{1002, 1003}));
    EXPECT_EQ(OpenSlots(true), kAllSlots);

    EXPECT_EQ(gHandlerShell.RestoreCommonDatabase(kMarketCD), 0);
    EXPECT_EQ(Tokens(), (std::set<std::int32_t>{1001, 1002}));
    // The restored database is marked as initialised.
    EXPECT_EQ(All<std::int32_t>(-1, ComRec::DB_INIT_MARK), std::vector<std::int32_t>{1});
    EXPECT_EQ(OpenSlots(true), kAllSlots);
    // The test does not open the user's database itself; it has come up on the main thread in the
    // course of the calls above.
    EXPECT_EQ(gApp.m_bIndividualDbOpen[0][kMarketCD], 1);

    // A backup without one of its tables is not restored, and nothing is closed for it.
    ASSERT_EQ(zdb::RemoveFiles({"ldbpar.ks"}, backup.toStdString(), b.task, b.dbn), zdb::kOkay);
    EXPECT_EQ(gHandlerShell.RestoreCommonDatabase(kMarketCD), 1);
    EXPECT_EQ(OpenSlots(true), kAllSlots);
    EXPECT_TRUE(responder->Boxes().empty());
}

TEST_F(ThreadDatabases, AStorageFailureInARestoreNeverTakesTheBackupAway) {
    fault::ScopedReset disarm;
    ASSERT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    const QString backup =
        zfs::NativePath(QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP\\ComZovaCDDB.db"));
    AddSecurity(1001, "A");
    ASSERT_EQ(gHandlerShell.BackupCommonDatabase(kMarketCD), 0);
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);

    // Every statement of a restore fails in turn: the backup holds contracts, so whatever the
    // restore answers, it is still there for the next attempt.
    fault::FailOnCall("db.step", 1000000);
    ASSERT_EQ(gHandlerShell.RestoreCommonDatabase(kMarketCD), 0);
    const int steps = fault::CallCount("db.step");
    ASSERT_GT(steps, 0);
    for (int n = 1; n <= steps; ++n) {
        fault::FailOnCall("db.step", n);
        gHandlerShell.RestoreCommonDatabase(kMarketCD);
        // The failure is cleared before the reopening, which runs statements of its own. All
        // threads are then opened again because a broken restore may leave some closed, and the
        // next round should start from the same state.
        fault::Reset();
        EXPECT_TRUE(QFileInfo::exists(backup)) << "statement " << n;
        ASSERT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    }
}

TEST_F(ThreadDatabases, ARestoreWaitsForNoThreadAndOneThatCannotLetGoStopsIt) {
    ASSERT_EQ(gApp.OpenCommonDatabaseAllThreads(kMarketCD), 1);
    AddSecurity(1001, "A");
    ASSERT_EQ(gHandlerShell.BackupCommonDatabase(kMarketCD), 0);
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    AddSecurity(1002, "B");
    // Thread 6 ended without the application data hearing of its database.
    frame->StopWorkerThread(6);
    // Set by hand, so gApp believes in an open database that no thread is left to close. The
    // restore must give up instead of waiting; the surviving token 1002, which the backup does not
    // hold, proves that nothing was copied.
    gApp.m_bCommonDbOpen[6] = 1;
    EXPECT_EQ(gHandlerShell.RestoreCommonDatabase(kMarketCD), 1);
    // Taken back before OpenSlots reads the flags, since slot 6 would otherwise be listed as open.
    gApp.m_bCommonDbOpen[6] = 0;
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral(
                              "The common database could not be closed in thread 6; the backup "
                              "was not restored.")});
    EXPECT_EQ(Tokens(), (std::set<std::int32_t>{1001, 1002}));
    EXPECT_EQ(OpenSlots(true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

namespace {

// The copies an earlier installation left on the backup drive A: the common database's
// retained tables (client master, debarred clients) and a user database of market 1.
class CarryOvers : public ThreadDatabases {
protected:
    void SetUp() override {
        ThreadDatabases::SetUp();
        // Retained and the account checks use the main thread's common database, so it must be
        // open before a test body starts.
        ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QString::fromStdString(kRetainedFolder))));
        Install(QStringLiteral("Scratch"), DbFiles::kCommonSchema, "Scratch.dbd");
    }
    static inline const std::string kRetainedFolder = "A:\\BackUpCDDB-PLW";
    static std::string RetainedCommon() {
        return zdb::DataFilePath(Native(QString::fromStdString(kRetainedFolder)),
                                 DbFiles::kCommonDbName);
    }
    static QString RetainedSchema() {
        return zfs::NativePath(QStringLiteral("A:\\BackUpCDDB-PLW\\ComZovaCDDB.dbd"));
    }
    // Leaves clients and debarred clients in the retained copy, written there from a scratch
    // database of the common schema; its schema file with them.
    static void Retain(const std::vector<const char*>& clients,
                       const std::vector<const char*>& debarred) {
        // The scratch database is opened in a block of its own, so the live common database in
        // slot -1 is not disturbed. It is initialised before the records go in, so a second call
        // in the same test writes out just the accounts it was given.
        DbTaskBlock scratch;
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, "Scratch", "s", "", "", -2, &scratch), 0);
        ASSERT_EQ(zdb::Initialize(scratch.task, scratch.dbn), zdb::kOkay);
        const struct {
            const std::vector<const char*>& accounts;
            const DbFiles::CarryOver& carry;
        } parts[] = {{clients, DbFiles::kClientMasterCarry},
                     {debarred, DbFiles::kDebarredClientCarry}};
        for (const auto& part : parts) {
            // An empty list leaves the table's files out of the copy altogether. That is what a
            // test needs to say "not retained"; an empty table would be a different case.
            if (part.accounts.empty()) continue;
            for (const char* account : part.accounts) {
                const Client c = MakeClient(account);
                ASSERT_EQ(zdb::FillNew(part.carry.recordType, &c, scratch.task, scratch.dbn),
                          zdb::kOkay);
            }
            const std::vector<std::string> names(part.carry.files.begin(), part.carry.files.end());
            ASSERT_EQ(zdb::CopyFilesOut(names, RetainedCommon(), scratch.task, scratch.dbn),
                      zdb::kOkay);
        }
        gLocalDB->CloseDatabase(-2, &scratch);
        // The schema is created as an empty file, which is enough here because the tests look at
        // nothing but whether it exists.
        QFile schema(RetainedSchema());
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    }
    // Asks for a single file inside the retained copy, through the handles of the live common
    // database.
    static bool Retained(const char* file) {
        const DbTaskBlock& b = Block(-1);
        return zdb::FilesExist({file}, RetainedCommon(), b.task, b.dbn) == zdb::kOkay;
    }
};

} // namespace

TEST_F(CarryOvers, RetainedClientsComeInOnceWithNoneSomeOrAllOfTheirFiles) {
    // None retained: nothing is touched.
    gHandlerShell.RestoreClientMaster(kMarketCD);
    gHandlerShell.RestoreDebarredClients(kMarketCD);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(RetainedCommon())));

    // Only the client master retained; a client the live table has already stays as it is.
    Retain({"C1", "C2"}, {});
    // C2 is in both places. The expected "C2 C1 " shows that the live record came first, that C1
    // was added behind it, and that C2 was not added a second time.
    const Client live = MakeClient("C2");
    Add(-1, ComRec::CLIENT, &live);
    gHandlerShell.RestoreClientMaster(kMarketCD);
    gHandlerShell.RestoreDebarredClients(kMarketCD);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "C2 C1 ");
    EXPECT_FALSE(Retained("ldbclientinfo.dat"));
    EXPECT_TRUE(QFileInfo::exists(RetainedSchema())); // no debarred clients came with it

    // Both retained: both come in, and the copy's schema goes with the debarred clients.
    Retain({"C3"}, {"D1", "D2"});
    gHandlerShell.RestoreClientMaster(kMarketCD);
    gHandlerShell.RestoreDebarredClients(kMarketCD);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "C2 C1 C3 ");
    EXPECT_EQ(Accounts(ComRec::DEBARRED_CLIENT), "D1 D2 ");
    EXPECT_FALSE(Retained("ldbdebarredclientinfoacc.kb"));
    EXPECT_FALSE(QFileInfo::exists(RetainedSchema()));
    // A second run finds nothing more.
    gHandlerShell.RestoreClientMaster(kMarketCD);
    gHandlerShell.RestoreDebarredClients(kMarketCD);
    EXPECT_EQ(Accounts(ComRec::DEBARRED_CLIENT), "D1 D2 ");
}

TEST_F(CarryOvers, ACarryOverThatFailsLosesNothingAndIsDoneAtTheNextOpen) {
    fault::ScopedReset disarm;
    Retain({"C1"}, {"D1"});
    // Two commits in a row fail, counted from the first, so the client master's carry-over and
    // that of the debarred clients are both hit.
    fault::FailOnCall("db.commit", 1, 2);
    gHandlerShell.RestoreClientMaster(kMarketCD);
    gHandlerShell.RestoreDebarredClients(kMarketCD);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "");
    EXPECT_EQ(Accounts(ComRec::DEBARRED_CLIENT), "");
    EXPECT_TRUE(Retained("ldbclientinfo.dat"));
    EXPECT_TRUE(Retained("ldbdebarredcliinfo.dat"));
    EXPECT_TRUE(QFileInfo::exists(RetainedSchema()));
    // The next open of the user's database takes them over.
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "C1 ");
    EXPECT_EQ(Accounts(ComRec::DEBARRED_CLIENT), "D1 ");
    EXPECT_FALSE(Retained("ldbclientinfo.dat"));
}

TEST_F(CarryOvers, ARetainedUserDatabaseBringsTheUsersSettingsAndGoes) {
    fault::ScopedReset disarm;
    // The retained user database: the user's settings of an earlier installation.
    const QString retained = QStringLiteral("A:\\BackUpCDDB-PLW\\CD\\User123456");
    // The retained copy is made from the live database: it is filled, its files are copied to
    // drive A, and then it is emptied, so that what turns up later must have come from the copy.
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_EQ(gApp.m_bNewUserFolder, 0);
    const std::int32_t seqNo = 4711;
    char descriptor[24] = {};
    // Copied by length, four bytes and five letters, because the zero bytes in the literal would
    // end a string copy early.
    std::memcpy(descriptor, "\x11\x04\x00\x00NIFTY", 9);
    char defaults[54] = {'9'};
    Add(kMarketCD, IdvRec::UNIQUE_SEQ_NO, &seqNo);
    Add(kMarketCD, IdvRec::SHORT_DESC, descriptor);
    Add(kMarketCD, IdvRec::ORDER_ENTRY_DEFAULTS, defaults);
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(retained)));
    const DbTaskBlock& b = Block(kMarketCD);
    std::vector<std::string> names;
    for (const DbFiles::CarryOver& carry : DbFiles::kUserDatabaseCarry)
        names.insert(names.end(), carry.files.begin(), carry.files.end());
    const std::string data = zdb::DataFilePath(Native(retained), "User123456");
    ASSERT_EQ(zdb::CopyFilesOut(names, data, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(gLocalDB->InitializeIdvDb(kMarketCD), 0);
    // Today's database has settings of its own: the list grows, the single settings give way.
    const std::int32_t todaysSeqNo = 5;
    Add(kMarketCD, IdvRec::UNIQUE_SEQ_NO, &todaysSeqNo);
    // A different first byte makes this a second descriptor, so after the carry-over the list must
    // hold two.
    descriptor[0] = 0x22;
    Add(kMarketCD, IdvRec::SHORT_DESC, descriptor);
    gApp.CloseIndividualDatabase(kMarketCD);

    // A failing copy keeps the retained database and changes nothing.
    fault::FailOnCall("db.commit", 1);
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data)));
    EXPECT_EQ(All<std::int32_t>(kMarketCD, IdvRec::UNIQUE_SEQ_NO), std::vector<std::int32_t>{5});
    gApp.CloseIndividualDatabase(kMarketCD);

    // Cleared so that the 1 checked below must come from the open that follows. In that open 4711
    // replaces 5, and the order entry defaults, of which the live database had none, arrive as one
    // record.
    gApp.m_bNewUserFolder = 0;
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_EQ(gApp.m_bNewUserFolder, 1);
    EXPECT_FALSE(QFileInfo::exists(zfs::NativePath(retained)));
    EXPECT_EQ(All<std::int32_t>(kMarketCD, IdvRec::UNIQUE_SEQ_NO), std::vector<std::int32_t>{4711});
    using Descriptor = std::array<char, 24>;
    using Defaults = std::array<char, 54>;
    EXPECT_EQ(All<Descriptor>(kMarketCD, IdvRec::SHORT_DESC).size(), 2u);
    ASSERT_EQ(All<Defaults>(kMarketCD, IdvRec::ORDER_ENTRY_DEFAULTS).size(), 1u);
    EXPECT_EQ(All<Defaults>(kMarketCD, IdvRec::ORDER_ENTRY_DEFAULTS)[0][0], '9');
}

// A retained user folder that cannot be deleted after its carry-over is reported, and the next
// open does not take its lists in again.
TEST_F(CarryOvers, ARetainedUserFolderThatStaysIsReportedAndNotTakenInTwice) {
    fault::ScopedReset disarm;
    const QString retained = QStringLiteral("A:\\BackUpCDDB-PLW\\CD\\User123456");
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    const char descriptor[24] = {'\x11', '\x04'};
    const char portfolio[24] = {'P'};
    const char cost[136] = {'F'};
    // These three tables are lists, to which a carry-over adds. The live ones are emptied before
    // the open, so one carry-over leaves one record in each and a repeated one would show as two.
    Add(kMarketCD, IdvRec::SHORT_DESC, descriptor);
    Add(kMarketCD, IdvRec::PORTFOLIO, portfolio);
    Add(kMarketCD, IdvRec::TRANSACTION_COST, cost);
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(retained)));
    const DbTaskBlock& b = Block(kMarketCD);
    std::vector<std::string> names;
    for (const DbFiles::CarryOver& carry : DbFiles::kUserDatabaseCarry)
        names.insert(names.end(), carry.files.begin(), carry.files.end());
    ASSERT_EQ(
        zdb::CopyFilesOut(names, zdb::DataFilePath(Native(retained), "User123456"), b.task, b.dbn),
        zdb::kOkay);
    ASSERT_EQ(gLocalDB->InitializeIdvDb(kMarketCD), 0);
    gApp.CloseIndividualDatabase(kMarketCD);

    // The first file deletion fails, after the records have been taken in. The open still
    // succeeds, and the folder that stays behind is reported in the log, not in its return value.
    fault::FailOnCall("file.delete", 1);
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    fault::Reset();
    EXPECT_TRUE(QFileInfo::exists(zfs::NativePath(retained)));
    QFile log(workFolder() + QStringLiteral("/appln.log"));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly) &&
                log.readAll().contains("Retained user folder " + retained.toLocal8Bit() +
                                       " could not be deleted"));
    gApp.CloseIndividualDatabase(kMarketCD);

    // With deletion working again, this open removes the folder that was left, and the counts of 1
    // show that it did so without adding its records again.
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    EXPECT_FALSE(QFileInfo::exists(zfs::NativePath(retained)));
    EXPECT_EQ((All<std::array<char, 24>>(kMarketCD, IdvRec::SHORT_DESC).size()), 1u);
    EXPECT_EQ((All<std::array<char, 24>>(kMarketCD, IdvRec::PORTFOLIO).size()), 1u);
    EXPECT_EQ((All<std::array<char, 136>>(kMarketCD, IdvRec::TRANSACTION_COST).size()), 1u);
}

TEST_F(CarryOvers, EachCarriedFileNamesTheRecordTypeItsCarryLocks) {
    // The lock of a carry-over must be on the table its files copy.
    zdb::DbSchema common, individual;
    std::string error;
    // Both schemas are read straight from the source tree, so the check depends on the file tables
    // alone and not on a database being open.
    ASSERT_TRUE(common.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error))
        << error;
    ASSERT_TRUE(individual.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error))
        << error;
    const auto check = [](const zdb::DbSchema& schema, const DbFiles::CarryOver& carry) {
        for (const char* name : carry.files) {
            const zdb::DbFile* file = schema.FileByName(name);
            // Guards the use of the pointer below; a failed ASSERT ends this call of the lambda,
            // and the remaining carries are still checked.
            ASSERT_NE(file, nullptr) << name;
            EXPECT_EQ(file->recordType, carry.recordType) << name;
        }
    };
    check(common, DbFiles::kClientMasterCarry);
    check(common, DbFiles::kDebarredClientCarry);
    for (const DbFiles::CarryOver& carry : DbFiles::kUserDatabaseCarry)
        check(individual, carry);
}

TEST_F(CarryOvers, TheDayOpenAndTheStartUpTaskTakeNothingOver) {
    Retain({"C1"}, {});
    // The start-up task finds no user database before the user's folder is made.
    EXPECT_EQ(gApp.OpenStartupDatabase(kMarketCD), 0);
    EXPECT_EQ(gApp.m_bStartupDbOpen, 0);
    // The day's open makes the user's folder as the normal one does, but reports 2 where that
    // reports 1, and the retained clients must be left where they are.
    EXPECT_EQ(gApp.OpenIndividualDatabaseDay(QStringLiteral("D:\\ZOVACDDB-PLW\\"), kMarketCD), 1);
    EXPECT_EQ(gApp.m_nUserFolderResult, 2);
    EXPECT_EQ(Accounts(ComRec::CLIENT), "");
    EXPECT_TRUE(Retained("ldbclientinfo.dat"));
    ASSERT_EQ(gApp.CloseIndividualDatabase(kMarketCD), 1);

    EXPECT_EQ(gApp.OpenStartupDatabase(kMarketCD), 1);
    EXPECT_EQ(gApp.m_bStartupDbOpen, 1);
    // The start-up database uses the main thread's block for the market, the same one the day's
    // open used, which is why that one is closed first.
    EXPECT_TRUE(CurrentThreadBlock(kMarketCD)->task);
    EXPECT_EQ(gApp.CloseStartupDatabase(kMarketCD), 1);
    EXPECT_EQ(gApp.m_bStartupDbOpen, 0);
    EXPECT_EQ(gApp.CloseStartupDatabase(kMarketCD), 1);
    EXPECT_TRUE(Retained("ldbclientinfo.dat"));
}

namespace {

// A null list gives no items, just as an empty one does, so a test that cares about the difference
// has to check the pointer separately.
QStringList Items(const CHiddenComboBox* list) {
    QStringList items;
    for (int i = 0; list && i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

ShortDescRecord Descriptor(std::int32_t token, const char* text) {
    ShortDescRecord rec{};
    rec.token = token;
    rec.tokenKind = 1;
    std::snprintf(rec.text, sizeof rec.text, "%s", text);
    return rec;
}

} // namespace

TEST_F(ThreadDatabases, SecurityListsHoldTheNamesOfTheCommonDatabaseAndThePickListTheDescriptors) {
    // Nothing is done while the main thread has no common database.
    EXPECT_EQ(gApp.LoadSecurityCombos(), 0);
    EXPECT_TRUE(gApp.m_pSecurityList[0].isNull());
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    // No securities: the user is told, once per call, and the lists stay empty.
    EXPECT_EQ(gApp.LoadSecurityCombos(), 0);
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{QStringLiteral("No Security in LDB. Please Upload")});
    // Unlike the call without a common database, this one has made the lists; they exist and are
    // empty.
    ASSERT_FALSE(gApp.m_pSecurityList[1].isNull());
    EXPECT_TRUE(Items(gApp.m_pSecurityList[1]).isEmpty());

    // Securities below token 1001 go to the first list, contracts to the second, each name once.
    AddSecurity(5, "GSEC");
    AddSecurity(1001, "USDINR");
    AddSecurity(1002, "EURINR");
    // A second USDINR contract with another expiry, which must not bring the name into the list
    // twice.
    AddSecurity(1003, "USDINR", 86400);
    ASSERT_EQ(gApp.OpenIndividualDatabase(kMarketCD), 1);
    for (const ShortDescRecord& d : {Descriptor(1001, "beta"), Descriptor(1002, "Alpha")})
        Add(kMarketCD, IdvRec::SHORT_DESC, &d);
    EXPECT_EQ(gApp.LoadSecurityCombos(), 1);
    EXPECT_EQ(Items(gApp.m_pSecurityList[0]), QStringList{QStringLiteral("GSEC")});
    EXPECT_EQ(Items(gApp.m_pSecurityList[1]),
              (QStringList{QStringLiteral("EURINR"), QStringLiteral("USDINR")}));
    // Empty although token 1003 has an expiry: InstallLocalDbInputs, which the tests of the expiry
    // list call before loading, has not been called yet.
    EXPECT_TRUE(Items(gApp.m_pExpiryList).isEmpty());
    // Nobody is logged on: the pick list is empty.
    EXPECT_TRUE(Items(gApp.m_pDescriptorList).isEmpty());
    EXPECT_TRUE(gApp.m_pDescriptorList->isHidden());

    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    gApp.LoadSecurityDescriptorCombo();
    EXPECT_EQ(Items(gApp.m_pDescriptorList),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
    // The local database keeps the pick list in step with a descriptor it renames.
    gApp.InstallLocalDbInputs();
    ShortDescText gamma{};
    std::snprintf(gamma.text, sizeof gamma.text, "GAMMA");
    // Token 1001 is "beta", so the pick list must show GAMMA in its place and still have two
    // entries. No reload is asked for here; the change reaches the list through the inputs
    // installed above.
    EXPECT_EQ(gLocalDB->AddOrRewriteSecDes(1, 1001, gamma, kMarketCD), 6);
    // Removes the installed inputs, which would otherwise stay in force for later tests.
    LocalDbShell::SetInputs({});
    EXPECT_EQ(Items(gApp.m_pDescriptorList),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("GAMMA")}));
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(ThreadDatabases, TheExpiryListHoldsTheSpreadNamesThenEachContractExpiryAscending) {
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    gApp.InstallLocalDbInputs();
    // Two spreads share a combination name; contracts share and shuffle their expiries.
    std::int32_t leg = 2001;
    for (const char* name : {"FEB-MAR", "JAN-FEB", "FEB-MAR"}) {
        SpdContractRecord spread{};
        spread.leg1Token = leg++;
        spread.leg2Token = leg++;
        std::snprintf(spread.expiryPairName, sizeof spread.expiryPairName, "%s", name);
        Add(-1, ComRec::SPD_CONTRACT, &spread);
    }
    // Expiries are seconds from 1 January 1980. Day 31 is 1 February; day 59 is 29 February, as
    // 1980 is a leap year; day 90 is 31 March. Day 59 occurs twice and must be listed once.
    constexpr std::int32_t kDay = 86400;
    AddSecurity(1001, "USDINR", 59 * kDay);
    AddSecurity(1002, "EURINR", 31 * kDay);
    AddSecurity(1003, "EURINR", 59 * kDay);
    AddSecurity(1004, "GBPINR", 90 * kDay);
    EXPECT_EQ(gApp.LoadSecurityCombos(), 1);
    EXPECT_EQ(Items(gApp.m_pExpiryList),
              (QStringList{"FEB-MAR", "JAN-FEB", "01FEB1980", "29FEB1980", "31MAR1980"}));

    // A second load makes the list anew rather than adding to it.
    EXPECT_EQ(gApp.LoadSecurityCombos(), 1);
    EXPECT_EQ(Items(gApp.m_pExpiryList).size(), 5);
    LocalDbShell::SetInputs({});
    // The expiry dates are kept in a global list, which is emptied so that the next test starts
    // without them.
    gExpiryDateList.clear();
}

TEST_F(ThreadDatabases, AFirstLogonFillsTheSymbolAndExpiryListsFromTheMasterFiles) {
    ASSERT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
    gApp.InstallLocalDbInputs();
    constexpr std::int32_t kDay = 86400;
    AddSecurity(5, "GSEC");
    AddSecurity(1001, "USDINR", 59 * kDay);
    AddSecurity(1002, "EURINR", 31 * kDay);
    gApp.m_nLogonMarket = gApp.m_nCurrentMarket = kMarketCD;
    // The lists are filled by the logon message alone; the test does not call LoadSecurityCombos.
    // Deliver comes before the checks so that messages still waiting are handled first.
    ASSERT_EQ(win::SendMessage(frame->GetSafeHwnd(), Msg::LogonComplete, kMarketCD, 0), 0);
    Deliver();
    EXPECT_EQ(Items(gApp.m_pSecurityList[0]), QStringList{QStringLiteral("GSEC")});
    EXPECT_EQ(Items(gApp.m_pSecurityList[1]),
              (QStringList{QStringLiteral("EURINR"), QStringLiteral("USDINR")}));
    EXPECT_EQ(Items(gApp.m_pExpiryList), (QStringList{"01FEB1980", "29FEB1980"}));
    LocalDbShell::SetInputs({});
    gExpiryDateList.clear();
    // The logon changes these flags in gApp, and the fixture's TearDown does not reset them, so it
    // is done here.
    gApp.m_bLogonInProgress = gApp.m_bBcastSuspended = gApp.m_bFocusTracking = 0;
}
