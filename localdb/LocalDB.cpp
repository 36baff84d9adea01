/*
 * Passes transaction, lock and version calls to the database engine on behalf of the calling
 * thread. A call with a slot first looks up that thread's block, which names the database (dbn)
 * and the engine task. Transactions run on the task alone, while locks and versions also take the
 * database number. A missing block is answered here without reaching the engine, except in
 * RecordVersion, which goes on with a closed block.
 */
#include "localdb/LocalDB.h"
#include "localdb/StoreFailures.h"

#include <cstdio>

CLocalDB* gLocalDB = nullptr;

CLocalDB::CLocalDB() = default;

DbTaskBlock* CLocalDB::Block(int16_t slot) {
    return CurrentThreadBlock(slot);
}

// The closed block is one constant shared by all threads; returning it lets callers use the result
// without a null test.
const DbTaskBlock& CLocalDB::Task(int16_t slot) {
    static const DbTaskBlock kClosed{};
    const DbTaskBlock* b = Block(slot);
    return b ? *b : kClosed;
}

uint64_t CLocalDB::RecordVersion(int32_t recordType, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return m_db.TypeVersion(recordType, b.dbn, b.task);
}

uint64_t CLocalDB::RecordChangesPosition(int32_t recordType, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return b ? m_db.ChangesPosition(recordType, b->dbn, b->task) : 0;
}

uint64_t CLocalDB::FollowRecordChanges(int32_t recordType, int16_t slot,
                                       const std::shared_ptr<zdb::ChangeFollower>& follower) {
    const DbTaskBlock* b = Block(slot);
    return b ? m_db.FollowChanges(recordType, b->dbn, b->task, follower) : 0;
}

// Opens the application log and closes it again without adding text; a log that does not open is
// skipped.
void CLocalDB::WriteOperationTrace() {
    if (std::FILE* log = CRDMAppDatabase::OpenApplicationLog()) std::fclose(log);
}

// A missing block answers 1 here and in the other transaction calls, while the lock calls answer
// kBadSlot.
int16_t CLocalDB::BeginTransactions(int16_t slot) {
    DbTaskBlock* b = Block(slot);
    return b ? static_cast<int16_t>(m_db.TrBegin(b->task)) : 1;
}

int16_t CLocalDB::BeginBatchTransactions(int16_t slot) {
    DbTaskBlock* b = Block(slot);
    return b ? static_cast<int16_t>(m_db.TrBeginWhole(b->task)) : 1;
}

int16_t CLocalDB::AbortTransactions(int16_t slot) {
    DbTaskBlock* b = Block(slot);
    return b ? static_cast<int16_t>(m_db.TrAbort(b->task)) : 1;
}

int16_t CLocalDB::EndTransactions(int16_t slot) {
    DbTaskBlock* b = Block(slot);
    return b ? static_cast<int16_t>(m_db.TrEnd(b->task)) : 1;
}

// The failure store gets the folder before the engine starts. A null folder becomes an empty text
// there but goes on to InitTfs as null.
int16_t CLocalDB::InitTransactionFileService(const char* rootFolder) {
    StoreFailures::SetDatabaseFolder(QString::fromLocal8Bit(rootFolder ? rootFolder : ""));
    return m_db.InitTfs(rootFolder);
}
int16_t CLocalDB::TermTransactionFileService() {
    return m_db.TermTfs();
}

int16_t CLocalDB::ReservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t) {
    return DbResult::kReserved;
}

int16_t CLocalDB::LockRecType(int32_t recordType, const char* mode, int16_t slot) {
    DbTaskBlock* b = Block(slot);
    if (!b) return DbResult::kBadSlot;
    return static_cast<int16_t>(m_db.RecLock(recordType, b->dbn, mode, b->task));
}

int16_t CLocalDB::FreeRecType(int32_t recordType, int16_t slot) {
    DbTaskBlock* b = Block(slot);
    if (!b) return DbResult::kBadSlot;
    return static_cast<int16_t>(m_db.RecFree(recordType, b->dbn, b->task));
}
