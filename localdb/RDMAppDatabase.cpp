/*
 * Forwards database calls to the zdb engine and folds each status into the class's result through
 * Plain or RDMAppDatabasePositioned. A task is opened first, then a database on it; finds and
 * steps move a position that the engine keeps for the task and database number, and later reads,
 * writes and deletes work from it. Apart from that, the state kept here is the transaction counter
 * and the handle of the transaction-file service, which InitTfs stores and TermTfs uses.
 */
#include "localdb/RDMAppDatabase.h"

#include "localdb/DbFileGroups.h"
#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "services/GlobalHandler.h"

#include <atomic>
#include <cstdio>

namespace {

// Handle of the running transaction-file service; written by start and stop on the main thread.
std::atomic<zdb::TfsHandle> gTfsHandle{0};

// Folds every failure to 1, so the caller learns that the call failed but not why.
int32_t Plain(int status) {
    return status == zdb::kOkay ? 0 : 1;
}

// Keeps the high 16 bits of the status above the failure bit.
int32_t RDMAppDatabasePositioned(int status) {
    // The low half is replaced, not added to: status 0x00030002 becomes 0x00030001, and a status
    // below 0x10000 becomes plain 1. A status with the top bit set gives a negative result, so
    // testing for "greater than 0" would miss it.
    return status == zdb::kOkay
               ? 0
               : static_cast<int32_t>((static_cast<uint32_t>(status) & 0xFFFF0000u) | 1u);
}

// Finds the value, then steps to the neighbour (always, or only when the value is absent) and
// reads the record there: the GT/GE/LT/LE reads.
int32_t ReadNeighbour(int (*step)(int, zdb::TaskHandle, int), bool alwaysStep, int16_t dbn,
                      int32_t key, const void* value, void* record, uint32_t task) {
    // A find that misses still leaves a place to step from. With the values 10, 20 and 30, GT of
    // 20 finds 20 and steps to 30, GT of 15 misses and steps to 20, and GE of 20 reads 20 without
    // a step. The record is read only when the last move succeeded, so a step past either end
    // leaves it unread.
    int status = zdb::KeyFind(key, value, task, dbn);
    if (alwaysStep || status == zdb::kNotFound) status = step(key, task, dbn);
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn);
    return RDMAppDatabasePositioned(status);
}

} // namespace

int32_t CRDMAppDatabase::OpenTask(uint32_t* task) {
    // The open's status is kept aside, so the result tells of the open alone and not of the
    // callback's registration.
    const int status = zdb::OpenTask(task);
    zdb::SetErrorCallback(&CRDMAppDatabase::RDMErrHandler, task ? *task : 0);
    return Plain(status);
}

int32_t CRDMAppDatabase::Open(const char* name, const char* mode, uint32_t task) {
    return Plain(zdb::Open(name, mode, task));
}

// The class takes the database number before the task, the engine the task before the number. Both
// are integers, so a swapped pair would compile and address the wrong task or database.
int32_t CRDMAppDatabase::CloseDb(int16_t dbn, uint32_t task) {
    return Plain(zdb::CloseDb(task, dbn));
}
int32_t CRDMAppDatabase::CloseTask(uint32_t task) {
    return Plain(zdb::CloseTask(task));
}
int32_t CRDMAppDatabase::Initialize(int16_t dbn, uint32_t task) {
    return Plain(zdb::Initialize(task, dbn));
}

int32_t CRDMAppDatabase::InitFile(int32_t file, int16_t dbn, uint32_t task) {
    return Plain(zdb::InitFile(file, task, dbn));
}

int32_t CRDMAppDatabase::RecLock(int32_t type, int16_t dbn, const char* mode, uint32_t task) {
    // The engine waits (asleep) for a lock that another task holds; it answers "unavailable"
    // only for a wait that could never end, which a retry would not end either.
    return RDMAppDatabasePositioned(zdb::RecLock(type, mode, task, dbn));
}

int32_t CRDMAppDatabase::RecFree(int32_t type, int16_t dbn, uint32_t task) {
    return Plain(zdb::RecFree(type, task, dbn));
}

// The result is a version and not a status, so it is passed on unfolded and must not be tested
// like the other results.
uint64_t CRDMAppDatabase::TypeVersion(int32_t type, int16_t dbn, uint32_t task) {
    return zdb::TypeVersion(type, task, dbn);
}

uint64_t CRDMAppDatabase::ChangesPosition(int32_t type, int16_t dbn, uint32_t task) {
    return zdb::ChangesPosition(type, task, dbn);
}

uint64_t CRDMAppDatabase::FollowChanges(int32_t type, int16_t dbn, uint32_t task,
                                       const std::shared_ptr<zdb::ChangeFollower>& follower) {
    // The engine's failure is reported as position 0, whatever it may have written to the
    // variable.
    uint64_t position = 0;
    return zdb::FollowChanges(type, follower, &position, task, dbn) == zdb::kOkay ? position : 0;
}

uint64_t CRDMAppDatabase::CommittedVersion(int32_t type, int16_t dbn, uint32_t task) {
    return zdb::CommittedVersion(type, task, dbn);
}

// Unlike ReadGE and ReadLE, an absent value is a failure here: no step is made and the record is
// not read.
int32_t CRDMAppDatabase::KeyFindRead(int16_t dbn, int32_t key, const void* value, void* record,
                                     uint32_t task) {
    int status = zdb::KeyFind(key, value, task, dbn);
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn);
    return RDMAppDatabasePositioned(status);
}

int32_t CRDMAppDatabase::ReadGT(int16_t dbn, int32_t key, const void* value, void* record,
                                uint32_t task) {
    return ReadNeighbour(zdb::KeyNext, true, dbn, key, value, record, task);
}

int32_t CRDMAppDatabase::ReadGE(int16_t dbn, int32_t key, const void* value, void* record,
                                uint32_t task) {
    return ReadNeighbour(zdb::KeyNext, false, dbn, key, value, record, task);
}

int32_t CRDMAppDatabase::ReadLT(int16_t dbn, int32_t key, const void* value, void* record,
                                uint32_t task) {
    return ReadNeighbour(zdb::KeyPrev, true, dbn, key, value, record, task);
}

int32_t CRDMAppDatabase::ReadLE(int16_t dbn, int32_t key, const void* value, void* record,
                                uint32_t task) {
    return ReadNeighbour(zdb::KeyPrev, false, dbn, key, value, record, task);
}

int32_t CRDMAppDatabase::KeyFind(int16_t dbn, int32_t key, const void* value, uint32_t task) {
    return RDMAppDatabasePositioned(zdb::KeyFind(key, value, task, dbn));
}

int32_t CRDMAppDatabase::KeyFirst(int16_t dbn, int32_t key, uint32_t task) {
    return RDMAppDatabasePositioned(zdb::KeyFirst(key, task, dbn));
}

int32_t CRDMAppDatabase::KeyLast(int16_t dbn, int32_t key, uint32_t task) {
    return RDMAppDatabasePositioned(zdb::KeyLast(key, task, dbn));
}

// Moves without reading. The step starts from the position that an earlier find or step on the
// same key, task and database number left.
int32_t CRDMAppDatabase::KeyNext(int16_t dbn, int32_t key, uint32_t task) {
    return RDMAppDatabasePositioned(zdb::KeyNext(key, task, dbn));
}

int32_t CRDMAppDatabase::KeyNextRead(int16_t dbn, int32_t key, void* record, uint32_t task) {
    int status = zdb::KeyNext(key, task, dbn);
    // The read names no record type: it takes the record the step has just reached, so no other
    // positioning call on this task and database may come between the two.
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn);
    return RDMAppDatabasePositioned(status);
}

int32_t CRDMAppDatabase::KeyPrevRead(int16_t dbn, int32_t key, void* record, uint32_t task) {
    int status = zdb::KeyPrev(key, task, dbn);
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn);
    return RDMAppDatabasePositioned(status);
}

int32_t CRDMAppDatabase::RecRead(int32_t type, int16_t dbn, void* record, uint32_t task) {
    return Plain(zdb::RecRead(record, task, dbn, type));
}

// Starts a walk over the records of one type without a key; RecNext carries it on until its low 16
// bits are no longer 0.
int32_t CRDMAppDatabase::RecFirst(int32_t type, int16_t dbn, void* record, uint32_t task) {
    int status = zdb::RecFirst(type, task, dbn);
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn, type);
    return RDMAppDatabasePositioned(status);
}

int32_t CRDMAppDatabase::RecNext(int32_t type, int16_t dbn, void* record, uint32_t task) {
    int status = zdb::RecNext(type, task, dbn);
    if (status == zdb::kOkay) status = zdb::RecRead(record, task, dbn, type);
    return RDMAppDatabasePositioned(status);
}

int32_t CRDMAppDatabase::FillNew(int32_t type, int16_t dbn, const void* record, uint32_t task) {
    return Plain(zdb::FillNew(type, record, task, dbn));
}

// Names no record: the engine writes the one the task is positioned on, so a find, a read or
// RecSetCurrent has to come first.
int32_t CRDMAppDatabase::RecWrite(int16_t dbn, const void* record, uint32_t task) {
    return Plain(zdb::RecWrite(record, task, dbn));
}

int32_t CRDMAppDatabase::RecCurrentId(int16_t dbn, int64_t* id, uint32_t task) {
    return Plain(zdb::RecCurrentId(id, task, dbn));
}

int32_t CRDMAppDatabase::RecWriteOver(int16_t dbn, const void* stored, const void* record,
                                      uint32_t task) {
    return Plain(zdb::RecWriteOver(stored, record, task, dbn));
}

int32_t CRDMAppDatabase::RecSetCurrent(int32_t type, int16_t dbn, int64_t id, uint32_t task) {
    return Plain(zdb::RecSetCurrent(type, id, task, dbn));
}

// Takes no record either, so what is deleted depends wholly on the task's last positioning in this
// database.
int32_t CRDMAppDatabase::Delete(int16_t dbn, uint32_t task) {
    return Plain(zdb::Delete(task, dbn));
}

int32_t CRDMAppDatabase::TrBegin(uint32_t task) {
    char label[32];
    // The atomic increment gives concurrent threads different numbers. Batches draw on the same
    // counter, so "txn# 7" may be followed by "batch# 8". The longest label, with an 11-character
    // number, fits the 32 bytes.
    std::snprintf(label, sizeof label, "txn# %ld", static_cast<long>(++m_transactions));
    return Plain(zdb::TrBegin(label, task));
}
int32_t CRDMAppDatabase::TrBeginWhole(uint32_t task) {
    char label[32];
    std::snprintf(label, sizeof label, "batch# %ld", static_cast<long>(++m_transactions));
    return Plain(zdb::TrBeginWhole(label, task));
}

int32_t CRDMAppDatabase::TrEnd(uint32_t task) {
    return Plain(zdb::TrEnd(task));
}
int32_t CRDMAppDatabase::TrAbort(uint32_t task) {
    return Plain(zdb::TrAbort(task));
}

bool CRDMAppDatabase::InTransaction(uint32_t task) {
    return zdb::InTransaction(task);
}
int32_t CRDMAppDatabase::Savepoint(uint32_t task) {
    return Plain(zdb::SavepointBegin(task));
}
int32_t CRDMAppDatabase::RollbackToSavepoint(uint32_t task) {
    return Plain(zdb::SavepointRollback(task));
}
int32_t CRDMAppDatabase::ReleaseSavepoint(uint32_t task) {
    return Plain(zdb::SavepointRelease(task));
}

// Takes the locks in the order of the list, so two callers using the same list cannot each hold a
// type the other is waiting for.
template <size_t N>
int32_t CRDMAppDatabase::LockAll(const std::array<int32_t, N>& types, uint32_t task) {
    for (size_t i = 0; i < N; ++i) {
        // RecLock may carry engine bits in its high half, so only the low half tells success from
        // failure.
        if (RecLock(types[i], 0, "w", task) & 0xFFFF) {
            // Only the locks taken before the failure are given back: when types[2] is refused,
            // types[0] and types[1] are freed.
            for (size_t j = 0; j < i; ++j)
                RecFree(types[j], 0, task);
            return 1;
        }
    }
    return 0;
}

// Goes on after a free that fails, so the types behind it are still released.
template <size_t N>
int32_t CRDMAppDatabase::FreeAll(const std::array<int32_t, N>& types, uint32_t task) {
    int32_t result = 0;
    for (int32_t type : types)
        result = RecFree(type, 0, task);
    return result;
}

// The common and the individual lists reuse the same type numbers, and both go to database number
// 0. The task therefore decides which database is locked, and must be one that has the matching
// database open.
int32_t CRDMAppDatabase::LockAllCommon(uint32_t task) {
    return LockAll(DbFiles::kLockAllCommon, task);
}
int32_t CRDMAppDatabase::FreeAllCommon(uint32_t task) {
    return FreeAll(DbFiles::kLockAllCommon, task);
}
int32_t CRDMAppDatabase::LockAllIndividual(uint32_t task) {
    return LockAll(DbFiles::kLockAllIndividual, task);
}
int32_t CRDMAppDatabase::FreeAllIndividual(uint32_t task) {
    return FreeAll(DbFiles::kLockAllIndividual, task);
}

int16_t CRDMAppDatabase::InitTfs(const char* folder) {
    zdb::TfsHandle handle = 0;
    // A named variable, because the pointer from constData is valid only while the array lives,
    // and it has to last through TfsInit. A null folder is passed on as null, not as an empty
    // path.
    const QByteArray native =
        zfs::NativePath(QString::fromLocal8Bit(folder ? folder : "")).toLocal8Bit();
    const int status = zdb::TfsInit(folder ? native.constData() : nullptr, &handle);
    if (status != zdb::kOkay) {
        char text[256];
        std::snprintf(text, sizeof text, "Error-Initializing TFS (%s - %s ) \n",
                      zdb::ErrorName(status), zdb::ErrorText(status));
        zdb::DisplayErrorNow(text);
        // The engine's own code is returned here, not the folded 1, and the handle stays as it
        // was.
        return static_cast<int16_t>(status);
    }
    // Stored only after success; TermTfs reads it to know which service to stop.
    gTfsHandle.store(handle);
    return 0;
}

int16_t CRDMAppDatabase::TermTfs() {
    const int status = zdb::TfsTerm(gTfsHandle.load());
    if (status != zdb::kOkay) {
        char text[256];
        std::snprintf(text, sizeof text, "Error-Terminating TFS (%s - %s ) \n",
                      zdb::ErrorName(status), zdb::ErrorText(status));
        zdb::DisplayErrorNow(text);
    }
    return static_cast<int16_t>(status);
}

// Static, since the engine is given a plain function pointer and there is no object to call it on.
// The error number is dropped, so the log shows only what the text says.
void CRDMAppDatabase::RDMErrHandler(int, const char* text) {
    WriteDbErrorLog(text);
}

void CRDMAppDatabase::WriteDbErrorLog(const char* text) {
    gHandler.WriteApplicationLog(text);
}

std::FILE* CRDMAppDatabase::OpenApplicationLog() {
    return gHandler.OpenApplicationLog();
}
