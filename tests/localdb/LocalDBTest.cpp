/*
 * Exercises the database layer on a small schema with one record type: the shared read and write
 * shapes, transactions, locks, opening and closing, and the emptying of files. Each test starts
 * with the common database open in slot -1 of the main thread. Every thread has blocks and tasks
 * of its own, so a second thread must open the database before it can use it, while records and
 * locks are shared between them. The tests mostly judge a write by what is left afterwards: the
 * record count, the transaction label and the log.
 */
#include "localdb/LocalDB.h"
#include "localdb/DbFileGroups.h"
#include "localdb/OperationShape.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/LocalDbFixture.h"

#include <atomic>
#include <functional>
#include <span>
#include <thread>

namespace {

// One record of 8 bytes with two 32-bit fields, and a unique key on the first. File 0 holds the
// data and file 1 the key; these are the file numbers that InitializeDbFile is given below.
const char kCommon[] = R"(database ComZovaCDDB
record 10002 SECURITY 8
field 2000 TOKEN 0 int32 4
field 2001 VALUE 4 int32 4
key 2064 SECURITY_TOKEN unique TOKEN
file 0 "ldbsec.dat" record 10002
file 1 "ldbsec.kp" key 2064
)";

// These two numbers must stay equal to the record and key numbers in the schema text.
constexpr int32_t kSecurity = 10002;
constexpr int32_t kToken = 2064;

// Passed to the engine as raw bytes, so the order and size of its fields must match the offsets 0
// and 4 in the schema.
struct Sec {
    int32_t token;
    int32_t value;
};

class LocalDBTest : public LocalDbFixture {
protected:
    void SetUp() override {
        LocalDbFixture::SetUp();
        // The schema and the file service must both be in place before the database is opened.
        InstallSchema("ComZovaCDDB", kCommon);
        ASSERT_EQ(gLocalDB->InitTransactionFileService(DbRoot().toLocal8Bit().constData()), 0);
        Open("ComZovaCDDB", -1);
    }
    void TearDown() override {
        LocalDbFixture::TearDown(); // closes this thread's databases first
        CLocalDB db;
        EXPECT_EQ(db.TermTransactionFileService(), 0);
    }

    // Operations written with the shared shapes, as the record operations are.
    static int16_t AddSecurities(CRDMAppDatabase& db, const DbTaskBlock& b,
                                 std::initializer_list<Sec> secs, bool failAtEnd) {
        // The shape takes the write lock and answers -3 if it is refused. Any failure the body
        // returns undoes everything the body stored, so failAtEnd stores all the records first and
        // then has them rolled back.
        return WriteOperation(db, b, kSecurity, "w", -3, [&]() -> int16_t {
            for (const Sec& s : secs)
                if (DbFailed(db.FillNew(kSecurity, b.dbn, &s, b.task))) return DbResult::kFailed;
            return failAtEnd ? DbResult::kFailed : DbResult::kDone;
        });
    }
    static int16_t GetSecurity(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, Sec* out) {
        // No answer for a refused lock is passed here, unlike for a write: the read shape has its
        // own, kLockRefused.
        return ReadOperation(db, b, kSecurity, [&]() -> int16_t {
            return DbFailed(db.KeyFindRead(b.dbn, kToken, &token, out, b.task)) ? DbResult::kFailed
                                                                                : DbResult::kDone;
        });
    }
    // Walks the records without a shape, so it takes no lock and begins no transaction and can
    // also be used inside a caller's bracket. Any failure ends the walk, so a failing engine would
    // look like the end of the records.
    static int Count(CRDMAppDatabase& db, const DbTaskBlock& b) {
        int n = 0;
        Sec s{};
        for (int32_t r = db.RecFirst(kSecurity, b.dbn, &s, b.task); !DbFailed(r);
             r = db.RecNext(kSecurity, b.dbn, &s, b.task))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(LocalDBTest, OperationShapesReadWriteAndRollBackAFailedMultiRecordAdd) {
    CRDMAppDatabase& db = Db().m_db;
    const DbTaskBlock& b = *Db().Block(-1);
    EXPECT_EQ(AddSecurities(db, b, {{1001, 1}}, false), 0);
    EXPECT_EQ(AddSecurities(db, b, {{1002, 2}, {1003, 3}}, true), DbResult::kFailed);
    EXPECT_EQ(Count(db, b), 1); // the aborted add left nothing behind
    // 1004 is stored before 1001 hits the unique key, so the count of 1 below shows that the good
    // record went with the bad one.
    EXPECT_EQ(AddSecurities(db, b, {{1004, 4}, {1001, 5}}, false),
              DbResult::kFailed); // duplicate token
    EXPECT_EQ(Count(db, b), 1);

    Sec s{};
    EXPECT_EQ(GetSecurity(db, b, 1001, &s), 0);
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(GetSecurity(db, b, 1002, &s), DbResult::kFailed);
    // The schema has no record type 4242, so its lock is refused and the body does not decide the
    // answer. The read gives its fixed code, the write the -7 it was passed.
    EXPECT_EQ(ReadOperation(db, b, 4242, [] { return int16_t{0}; }), DbResult::kLockRefused);
    EXPECT_EQ(WriteOperation(db, b, 4242, "w", int16_t{-7}, [] { return int16_t{0}; }), -7);
    EXPECT_EQ(zdb::TransactionLabel(b.task), ""); // the refused write's transaction was aborted
}

// A storage failure in the middle of a change of several records, or at its commit: the
// operation fails, the failure is in the application log, and nothing of the change is kept.
TEST_F(LocalDBTest, AFailedWriteOrCommitLeavesNothingOfTheChange) {
    CRDMAppDatabase& db = Db().m_db;
    const DbTaskBlock& b = *Db().Block(-1);
    ASSERT_EQ(AddSecurities(db, b, {{1000, 0}}, false), 0);
    const struct {
        const char* point;
        // The second step fails when the change is already under way. The first commit fails when
        // all three records have been stored.
        int call;
    } cases[] = {{"db.step", 2}, {"db.commit", 1}};
    for (const auto& c : cases) {
        fault::ScopedReset reset;
        // The log grows from case to case. Searching only what is added after this point keeps the
        // first case's message from passing for the second's.
        const qsizetype logged = Log().size();
        fault::FailOnCall(c.point, c.call);
        EXPECT_EQ(AddSecurities(db, b, {{1001, 1}, {1002, 2}, {1003, 3}}, false), DbResult::kFailed)
            << c.point;
        // The count equals the number of the failed call, so the operation stopped there and did
        // not go on to the next record. It is checked before Count does reads of its own.
        EXPECT_EQ(fault::CallCount(c.point), c.call) << c.point;
        EXPECT_EQ(Count(db, b), 1) << c.point;
        EXPECT_TRUE(Log().mid(logged).contains("storage failure")) << c.point;
        EXPECT_EQ(zdb::TransactionLabel(b.task), "") << c.point;
    }
    // Token 1001 was part of both failed changes. The unique key accepts it now, so no trace of
    // them stayed in the key either.
    EXPECT_EQ(AddSecurities(db, b, {{1001, 1}}, false), 0); // the engine goes on afterwards
    EXPECT_EQ(Count(db, b), 2);
}

// Inside a caller's BeginTransactions bracket every write (and InitializeDbFile) is a part of
// the caller's transaction: it neither commits it early nor aborts it when it fails, and a
// failed part leaves nothing of its own behind.
TEST_F(LocalDBTest, WritesInsideACallersTransactionArePartsOfIt) {
    CRDMAppDatabase& db = Db().m_db;
    const DbTaskBlock& b = *Db().Block(-1);
    // The same steps run once with an abort and once with a commit at the end, which shows that
    // the caller alone decides what is kept.
    for (const bool commit : {false, true}) {
        // Empties the database, because the second round must not find the records of the first.
        ASSERT_EQ(zdb::Initialize(b.task, b.dbn), zdb::kOkay);
        ASSERT_EQ(AddSecurities(db, b, {{1000, 0}}, false), 0);
        ASSERT_EQ(gLocalDB->BeginTransactions(-1), 0);
        // Removes record 1000 as a part of the open transaction, so an abort has to bring it back.
        EXPECT_EQ(gLocalDB->InitializeDbFile(0, 1, -1, 0, kSecurity), 0);
        EXPECT_EQ(AddSecurities(db, b, {{1001, 1}}, false), 0);
        EXPECT_EQ(AddSecurities(db, b, {{1002, 2}, {1003, 3}}, true), DbResult::kFailed);
        // Mode 7 fails and answers with the record type. Like the failed add before it, it must
        // leave the caller's transaction open, which the label check then confirms.
        EXPECT_EQ(gLocalDB->InitializeDbFile(0, 7, -1, 0, kSecurity), kSecurity);
        EXPECT_NE(zdb::TransactionLabel(b.task), "") << commit;
        // Just 1001 is visible: 1000 was emptied away, and 1002 and 1003 were undone with their
        // own failed part.
        EXPECT_EQ(Count(db, b), 1) << commit;
        ASSERT_EQ(commit ? gLocalDB->EndTransactions(-1) : gLocalDB->AbortTransactions(-1), 0);
        Sec s{};
        EXPECT_EQ(Count(db, b), 1) << commit;
        // The count is 1 after either ending, so the token has to tell them apart: 1001 after the
        // commit, 1000 after the abort.
        EXPECT_EQ(GetSecurity(db, b, commit ? 1001 : 1000, &s), 0) << commit;
    }
    EXPECT_EQ(Log(), QByteArray()); // no transaction was begun inside another
}

TEST_F(LocalDBTest, ProtocolOperations) {
    EXPECT_EQ(gLocalDB->ReservedOperation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), -1);
    // The slots are 1 for the individual and -1 for the common database; the values next to them
    // are turned down.
    for (int16_t slot : {int16_t{2}, int16_t{-2}}) {
        EXPECT_EQ(gLocalDB->LockRecType(kSecurity, "w", slot), DbResult::kBadSlot);
        EXPECT_EQ(gLocalDB->FreeRecType(kSecurity, slot), DbResult::kBadSlot);
    }
    EXPECT_EQ(gLocalDB->LockRecType(kSecurity, "w", -1), 0);
    EXPECT_EQ(gLocalDB->FreeRecType(kSecurity, -1), 0);
    EXPECT_NE(gLocalDB->LockRecType(kSecurity, "w", 1), 0); // individual database not open

    EXPECT_EQ(gLocalDB->BeginTransactions(-1), 0);
    EXPECT_EQ(gLocalDB->LockRecType(kSecurity, "w", -1), 0);
    EXPECT_EQ(gLocalDB->AbortTransactions(-1), 0);
    EXPECT_EQ(gLocalDB->FreeRecType(kSecurity, -1), 1); // released with the transaction
    // The abort has already ended the transaction, so there is nothing left to end and the answer
    // is 1.
    EXPECT_EQ(gLocalDB->EndTransactions(-1), 1);
    EXPECT_EQ(gLocalDB->BeginTransactions(7), 1);

    // The trace opens the log and writes nothing; it creates an empty one.
    const QByteArray before = Log();
    EXPECT_FALSE(before.isEmpty()); // the refused lock above was logged
    gLocalDB->WriteOperationTrace();
    EXPECT_EQ(Log(), before);
    ASSERT_TRUE(QFile::remove(workFolder() + QStringLiteral("/appln.log")));
    gLocalDB->WriteOperationTrace();
    EXPECT_TRUE(QFile::exists(workFolder() + QStringLiteral("/appln.log")));
    EXPECT_EQ(Log(), QByteArray());
}

TEST_F(LocalDBTest, TwoThreadsUseTheirOwnTasksOnTheOneObject) {
    CRDMAppDatabase& db = Db().m_db;
    ASSERT_EQ(AddSecurities(db, *Db().Block(-1), {{1001, 1}}, false), 0);
    // Kept to compare with the worker's task and to check at the end that the worker's close did
    // not touch it.
    const uint32_t mainTask = Db().Block(-1)->task;

    uint32_t workerTask = 0;
    std::thread worker([&] {
        // Block answers with the block of the calling thread, so this is not the one the main
        // thread uses. OpenDatabase below fills it in.
        DbTaskBlock* b = Db().Block(-1);
        EXPECT_EQ(b->task, 0u); // nothing open on this thread yet
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, "ComZovaCDDB", "s", "CommCD1", "", -1, nullptr),
                  0);
        workerTask = b->task;
        for (int i = 0; i < 200; ++i) {
            Sec s{};
            EXPECT_EQ(GetSecurity(db, *Db().Block(-1), 1001, &s), 0);
            // The worker adds tokens from 2000 and the main thread from 3000, so their 200 records
            // each never meet in the unique key.
            EXPECT_EQ(AddSecurities(db, *Db().Block(-1), {{2000 + i, i}}, false), 0);
        }
        EXPECT_EQ(gLocalDB->CloseDatabase(-1, nullptr), 0);
    });
    for (int i = 0; i < 200; ++i) {
        Sec s{};
        EXPECT_EQ(GetSecurity(db, *Db().Block(-1), 1001, &s), 0);
        EXPECT_EQ(AddSecurities(db, *Db().Block(-1), {{3000 + i, i}}, false), 0);
    }
    // workerTask is a plain variable and may be read only after the join.
    worker.join();
    EXPECT_NE(workerTask, 0u);
    EXPECT_NE(workerTask, mainTask);
    EXPECT_EQ(Db().Block(-1)->task, mainTask); // the worker's close left the main thread's open
    // The one record from the start and 200 from each thread make 401. A lost or doubled write
    // would change the sum.
    EXPECT_EQ(Count(db, *Db().Block(-1)), 401);
}

TEST_F(LocalDBTest, AThreadWithoutTasksGetsFailuresNotACrash) {
    // Only the threads the lookup knows have tasks.
    const std::thread::id main = std::this_thread::get_id();
    // The main thread keeps its tasks, while any other thread gets a null pointer from the lookup.
    SetThreadTasksLookup([main]() -> DbThreadTasks* {
        return std::this_thread::get_id() == main ? OwnTasks() : nullptr;
    });
    std::thread stranger([] {
        ContractRecord out{};
        EXPECT_NE(gLocalDB->OpenDatabase("", "", 0, "ComZovaCDDB", "s", "x", "", -1, nullptr), 0);
        EXPECT_NE(gLocalDB->GetSecRecordByToken(1001, &out), 0);
        EXPECT_NE(gLocalDB->ReinitParticipantIfEmpty(), 0);
        EXPECT_NE(gLocalDB->BeginTransactions(-1), 0);
        // The reads and writes of the common database's tables answer their failure too.
        SpdContractRecord spread{};
        CrossCurrContractRecord cross{};
        BcastMapRecord map{};
        AssetRecord asset{};
        IndexInfoRecord index{};
        ContractRecord contract{};
        int32_t value = 0;
        // The calls write into the records declared above through references, so they have to run
        // in this thread while those are alive. The text beside each call names it when its check
        // fails.
        const std::pair<const char*, std::function<int()>> calls[] = {
            {"spread contract", [&] { return gLocalDB->GetSpdContractInfo(1, 2, &spread); }},
            {"cross-currency contract",
             [&] { return gLocalDB->GetCrossCurrencyContractInfo(1, 2, &cross); }},
            {"broadcast map", [&] { return gLocalDB->ReadFirstBcastMapInfo(&map); }},
            {"asset", [&] { return gLocalDB->GetAssetInfoFromDB(1, &asset); }},
            {"asset write", [&] { return gLocalDB->WriteAssetInfo(asset); }},
            {"index", [&] { return gLocalDB->GetIndexInfo(1, &index); }},
            {"index value", [&] { return gLocalDB->GetIndexValueByNo(1, &value); }},
            {"index write", [&] { return gLocalDB->UpdtIndexOnBcastIndices(index); }},
            {"security status", [&] { return gLocalDB->UpdateSecurityStatus(1001, contract); }},
            {"contract from the host",
             [&] { return gLocalDB->UpdateContractFromHost(contract, 0); }},
            {"orders of a contract", [&] { return gLocalDB->UpdateSecOrdFlags(1001, 1, 1, 0, 0); }},
        };
        for (const auto& [what, call] : calls)
            EXPECT_NE(call(), 0) << what;
        // No answer is checked for this one; it only has to return.
        gLocalDB->UpdateContractsFromHost(std::span(&contract, 1));
    });
    stranger.join();
    // The usual lookup is set back after the other thread has ended and before TearDown closes the
    // databases.
    SetThreadTasksLookup(&OwnTasks);
}

TEST_F(LocalDBTest, AReadWaitsWhileAnotherThreadHoldsTheWriteLock) {
    CRDMAppDatabase& db = Db().m_db;
    // The transaction comes before the lock, so that ending it releases the lock and commits the
    // record in one step.
    ASSERT_EQ(gLocalDB->BeginTransactions(-1), 0);
    ASSERT_EQ(gLocalDB->LockRecType(kSecurity, "w", -1), 0);
    const Sec added{1001, 9};
    ASSERT_EQ(db.FillNew(kSecurity, 0, &added, Db().Block(-1)->task), 0);

    std::atomic<bool> done{false};
    int16_t result = -1;
    Sec read{};
    std::thread reader([&] {
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, "ComZovaCDDB", "s", "CommCD2", "", -1, nullptr),
                  0);
        result = GetSecurity(db, *Db().Block(-1), 1001, &read);
        done = true;
        gLocalDB->CloseDatabase(-1, nullptr);
    });
    // Waits until the reader is blocked at the lock; before that, a false done would prove
    // nothing.
    while (zdb::LockWaiters() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(done);
    ASSERT_EQ(gLocalDB->EndTransactions(-1), 0);
    reader.join();
    EXPECT_EQ(result, 0);
    // The value 9 shows that the read saw the committed record and did not run on the empty table.
    EXPECT_EQ(read.value, 9);
}

TEST_F(LocalDBTest, OpenAndCloseOnExplicitBlocks) {
    // An explicit block ignores the slot and the thread's own blocks.
    DbTaskBlock block;
    // Slot -2 would be turned down by itself. It is accepted here because a block is passed, as
    // the last call of this test shows with slot 5 and no block.
    ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, "ComZovaCDDB", "s", "CommBkp", "", -2, &block), 0);
    EXPECT_NE(block.task, 0u);
    EXPECT_STREQ(block.name, "ComZovaCDDB");
    EXPECT_NE(block.task, Db().Block(-1)->task);
    EXPECT_EQ(gLocalDB->CloseDatabase(-2, &block), 0);
    EXPECT_EQ(block.task, 0u);

    // Closing a closed block answers CloseDb's failure and changes nothing.
    const DbTaskBlock copy = block;
    EXPECT_EQ(gLocalDB->CloseDatabase(-2, &block), 1);
    // The whole block is compared byte by byte, so that a change in any field would show.
    EXPECT_EQ(std::memcmp(&copy, &block, sizeof block), 0);

    // A database that does not open leaves its task in the block for the close.
    ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, "NoSuchDatabaseName", "s", "x", "", -2, &block),
              -2);
    EXPECT_NE(block.task, 0u);
    EXPECT_STREQ(block.name, "NoSuchDatabaseN"); // 15 characters and the NUL
    // The failed open still took a task, so the block needs this close before it is used again.
    EXPECT_EQ(gLocalDB->CloseDatabase(-2, &block), 0);
    EXPECT_EQ(gLocalDB->OpenDatabase("", "", 0, "ComZovaCDDB", "s", "x", "", 5, nullptr), -2);
}

TEST_F(LocalDBTest, InitializeDbFileModes) {
    CRDMAppDatabase& db = Db().m_db;
    const DbTaskBlock& b = *Db().Block(-1);
    ASSERT_EQ(AddSecurities(db, b, {{1001, 1}}, false), 0);
    // The two refused modes answer differently: -1 with the lock-all flag set, and the record type
    // without it. Neither empties the file nor leaves a transaction open.
    EXPECT_EQ(gLocalDB->InitializeDbFile(0, 2, -1, 1, kSecurity), -1);
    EXPECT_EQ(gLocalDB->InitializeDbFile(0, 7, -1, 0, kSecurity), kSecurity);
    EXPECT_EQ(Count(db, b), 1);
    EXPECT_EQ(zdb::TransactionLabel(b.task), "");

    // Without the lock-all flag and without a record type: no lock, and the transaction ends.
    EXPECT_EQ(gLocalDB->InitializeDbFile(0, 1, -1, 0, -1), 0);
    EXPECT_EQ(Count(db, b), 0);
    EXPECT_EQ(zdb::TransactionLabel(b.task), "");
    EXPECT_EQ(gLocalDB->InitializeDbFile(9, 1, -1, 0, kSecurity), 1);     // no file 9
    // Only the low 16 bits of the answer are compared.
    EXPECT_EQ(gLocalDB->InitializeDbFile(0, 1, -1, 0, 4242) & 0xFFFF, 1); // refused lock
    // 1 means there was no lock to free, so the emptying calls above, failed ones included, have
    // released theirs.
    EXPECT_EQ(gLocalDB->FreeRecType(kSecurity, -1), 1);                   // no lock stayed behind
}
