#pragma once

// CRDMAppDatabase: the thin class through which every local-database call reaches the engine.
// Each operation wraps one engine call (or a fixed pair) on the caller's task and database
// number and folds the engine's status into a result: 0 when the engine answered 0, otherwise
// a value whose low 16 bits are 1 (the positioned reads, RecFirst, RecNext and RecLock keep
// the high 16 bits of the engine's status above it). Callers test the low 16 bits only.

#include "platform/db/DbChanges.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

// A thread's handle on one open database.
struct DbTaskBlock {
    uint32_t task = 0;  // the engine task; 0 while closed
    char name[16] = {}; // the database name given to Open, NUL-terminated
    int16_t dbn = 0;    // the database number passed with every call on this block
};

class CRDMAppDatabase {
public:
    CRDMAppDatabase() = default;
    virtual ~CRDMAppDatabase() = default;
    CRDMAppDatabase(const CRDMAppDatabase&) = delete;
    CRDMAppDatabase& operator=(const CRDMAppDatabase&) = delete;

    int32_t OpenTask(uint32_t* task);
    int32_t Open(const char* name, const char* mode, uint32_t task);
    int32_t CloseDb(int16_t dbn, uint32_t task);
    int32_t CloseTask(uint32_t task);
    int32_t Initialize(int16_t dbn, uint32_t task);
    int32_t InitFile(int32_t file, int16_t dbn, uint32_t task);

    // Waits while another thread's task holds a conflicting lock.
    int32_t RecLock(int32_t type, int16_t dbn, const char* mode, uint32_t task);
    int32_t RecFree(int32_t type, int16_t dbn, uint32_t task);
    // The version of a record type's records (zdb::TypeVersion): unchanged while they are.
    uint64_t TypeVersion(int32_t type, int16_t dbn, uint32_t task);
    // The version the task's latest committed change gave them (zdb::CommittedVersion).
    uint64_t CommittedVersion(int32_t type, int16_t dbn, uint32_t task);
    // The committed changes of a type that keeps them (zdb::ChangesPosition, zdb::FollowChanges):
    // FollowChanges answers the position the follower follows from, 0 when it follows none.
    uint64_t ChangesPosition(int32_t type, int16_t dbn, uint32_t task);
    uint64_t FollowChanges(int32_t type, int16_t dbn, uint32_t task,
                           const std::shared_ptr<zdb::ChangeFollower>& follower);

    // The positioned reads find the value, then step (GT, LT: always; GE, LE: only when the
    // value is absent) and read. Entries of one key value are in order of insertion and a find
    // lands on the first of them, so over a duplicate key:
    // - KeyFindRead, ReadGE and ReadLE of a present value read its first entry;
    // - ReadGT of a present value reads its second entry when it has several (the first entry
    //   of a greater value only when it has one);
    // - ReadLT reads the last entry below the value; ReadLE of an absent value likewise.
    int32_t KeyFindRead(int16_t dbn, int32_t key, const void* value, void* record, uint32_t task);
    int32_t ReadGT(int16_t dbn, int32_t key, const void* value, void* record, uint32_t task);
    int32_t ReadGE(int16_t dbn, int32_t key, const void* value, void* record, uint32_t task);
    int32_t ReadLT(int16_t dbn, int32_t key, const void* value, void* record, uint32_t task);
    int32_t ReadLE(int16_t dbn, int32_t key, const void* value, void* record, uint32_t task);
    int32_t KeyFind(int16_t dbn, int32_t key, const void* value, uint32_t task);
    int32_t KeyFirst(int16_t dbn, int32_t key, uint32_t task);
    int32_t KeyLast(int16_t dbn, int32_t key, uint32_t task);
    int32_t KeyNext(int16_t dbn, int32_t key, uint32_t task);
    int32_t KeyNextRead(int16_t dbn, int32_t key, void* record, uint32_t task);
    int32_t KeyPrevRead(int16_t dbn, int32_t key, void* record, uint32_t task);

    int32_t RecRead(int32_t type, int16_t dbn, void* record, uint32_t task);
    int32_t RecFirst(int32_t type, int16_t dbn, void* record, uint32_t task);
    int32_t RecNext(int32_t type, int16_t dbn, void* record, uint32_t task);
    int32_t FillNew(int32_t type, int16_t dbn, const void* record, uint32_t task);
    int32_t RecWrite(int16_t dbn, const void* record, uint32_t task);
    // The current record's id; the record of an id made current without a read.
    int32_t RecCurrentId(int16_t dbn, int64_t* id, uint32_t task);
    int32_t RecSetCurrent(int32_t type, int16_t dbn, int64_t id, uint32_t task);
    // RecWrite of a current record the caller holds as stored (zdb::RecWriteOver).
    int32_t RecWriteOver(int16_t dbn, const void* stored, const void* record, uint32_t task);
    int32_t Delete(int16_t dbn, uint32_t task);

    // Labels the transaction "txn# N" with the counter's next value.
    int32_t TrBegin(uint32_t task);
    int32_t TrBeginWhole(uint32_t task); // a batch's, committed whole or not at all
    int32_t TrEnd(uint32_t task);
    int32_t TrAbort(uint32_t task);
    // Whether the task has a transaction active; marks inside it (see the engine's savepoints).
    bool InTransaction(uint32_t task);
    int32_t Savepoint(uint32_t task);
    int32_t RollbackToSavepoint(uint32_t task);
    int32_t ReleaseSavepoint(uint32_t task);

    // Lock (mode "w") or free every record type of a database, database number 0. A lock that
    // fails ends the call with 1 after freeing the locks it took.
    int32_t LockAllCommon(uint32_t task);
    int32_t FreeAllCommon(uint32_t task);
    int32_t LockAllIndividual(uint32_t task);
    int32_t FreeAllIndividual(uint32_t task);

    // Start and stop of the transaction-file service at the database root folder: 0 or the
    // engine's error code.
    int16_t InitTfs(const char* folder);
    int16_t TermTfs();

    // The engine's error callback: appends the text to the application log.
    static void RDMErrHandler(int error, const char* text);
    // Appends an error entry with time and date to ".\appln.log".
    static void WriteDbErrorLog(const char* text);
    // Opens ".\appln.log" for appending; when it cannot, shows "Error opening Application Log
    // File." and answers null.
    static std::FILE* OpenApplicationLog();

private:
    template <size_t N> int32_t LockAll(const std::array<int32_t, N>& types, uint32_t task);
    template <size_t N> int32_t FreeAll(const std::array<int32_t, N>& types, uint32_t task);

    // Incremented before every transaction begins; shared by all threads.
    std::atomic<int32_t> m_transactions{0};
};
