// Opening and closing the databases per thread, emptying numbered file groups, and bringing
// saved files back from the backup folder.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "services/GlobalHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

int16_t CLocalDB::OpenDatabase(const char*, const char*, int16_t dbn, const char* name,
                               const char* mode, const char*, const char*, int16_t slot,
                               DbTaskBlock* block) {
    DbTaskBlock* b = block ? block : Block(slot);
    if (!b) return DbResult::kFailed;
    uint32_t task = 0;
    m_db.OpenTask(&task);
    b->task = task; // stays in the block even when the open fails; CloseDatabase closes it
    const int32_t opened = m_db.Open(name, mode, task);
    std::snprintf(b->name, sizeof b->name, "%s", name ? name : "");
    b->dbn = dbn;
    return DbFailed(opened) ? DbResult::kFailed : DbResult::kDone;
}

int16_t CLocalDB::CloseDatabase(int16_t slot, DbTaskBlock* block) {
    DbTaskBlock* b = block ? block : Block(slot);
    if (!b) return 1;
    int32_t result = m_db.CloseDb(b->dbn, b->task);
    if (b->task != 0) {
        result = m_db.CloseTask(b->task);
        b->task = 0;
    }
    return static_cast<int16_t>(result);
}

// Empties each file of the group; a file that fails does not stop the others. False when one
// failed.
bool CLocalDB::InitFiles(const DbTaskBlock& block, std::span<const int> files) {
    bool all = true;
    for (int file : files)
        if (DbFailed(m_db.InitFile(file, block.dbn, block.task))) all = false;
    return all;
}

// Locks every record type inside a transaction, empties the group and commits: the whole group
// is emptied or none of it. A refused lock answers `lockFailed`; a file that cannot be emptied
// -2.
int16_t CLocalDB::ReinitInTransaction(DbTaskBlock* b, bool common, std::span<const int> files,
                                      int16_t lockFailed) {
    if (!b) return DbResult::kFailed;
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return DbResult::kFailed;
    const int32_t locked = common ? m_db.LockAllCommon(b->task) : m_db.LockAllIndividual(b->task);
    if (DbFailed(locked)) {
        txn.Abort();
        return lockFailed;
    }
    if (!InitFiles(*b, files)) {
        txn.Abort();
        return DbResult::kFailed;
    }
    return DbFailed(txn.End()) ? DbResult::kFailed : DbResult::kDone;
}

int16_t CLocalDB::InitializeIdvDb(int16_t slot) {
    DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    if (DbFailed(m_db.LockAllIndividual(b->task))) return 1;
    const int32_t emptied = m_db.Initialize(b->dbn, b->task);
    const int32_t freed = m_db.FreeAllIndividual(b->task);
    return DbFailed(emptied) ? 1 : static_cast<int16_t>(freed);
}

int16_t CLocalDB::InitializeAtLogon(int16_t slot) {
    // Runs inside its caller's transaction, which holds every lock; each failure is in the log.
    if (DbTaskBlock* b = Block(slot)) InitFiles(*b, DbFiles::kAtLogon);
    return DbResult::kDone;
}

int16_t CLocalDB::InitializeTmpOrdInfo(int16_t slot) {
    return ReinitInTransaction(Block(slot), false, DbFiles::kTmpOrdInfo);
}

int16_t CLocalDB::ReinitMessageFiles(int16_t slot) {
    return ReinitInTransaction(Block(slot), false, DbFiles::kMessageFiles);
}

int16_t CLocalDB::ReinitIndividualGroup(int16_t slot) {
    return ReinitInTransaction(Block(slot), false, DbFiles::kIndividualGroup);
}

int16_t CLocalDB::InitializeRptLDB(int32_t) {
    return ReinitInTransaction(Block(-1), true, DbFiles::kReportFiles, 1);
}

int16_t CLocalDB::ReinitCommonGroupA() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kCommonGroupA);
}
int16_t CLocalDB::ReinitCommonGroupC() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kCommonGroupC);
}

int16_t CLocalDB::ReinitCommonGroupB() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kCommonGroupB);
}

int16_t CLocalDB::ReinitCommonGroupD() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kCommonGroupD);
}

int16_t CLocalDB::InitializeDbFile(int32_t file, int32_t mode, int16_t slot, int32_t lockAll,
                                   int32_t recordType) {
    constexpr int32_t kEmptyMode = 1;
    constexpr int32_t kRefusedMode = 2;
    DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    OperationTransaction txn(m_db, b->task);
    if (mode != kEmptyMode) {
        txn.Abort();
        return mode == kRefusedMode ? -1 : static_cast<int16_t>(recordType);
    }
    if (!txn.Begun()) return 1;
    int32_t locked = 0;
    if (lockAll)
        locked = m_db.LockAllIndividual(b->task);
    else if (recordType != -1)
        locked = m_db.RecLock(recordType, b->dbn, "w", b->task);
    if (DbFailed(locked)) {
        txn.Abort();
        return static_cast<int16_t>(locked);
    }
    const int32_t emptied = m_db.InitFile(file, b->dbn, b->task);
    if (DbFailed(txn.End())) return 1;
    return static_cast<int16_t>(emptied);
}

// Brings the named files back from the backup folder into the calling thread's database: the
// individual database of the market (its backup in the user's backup folder,
// <backup>\CM|CD\User<id>\) or, for the client master, the common database (its backup in
// <backup>\); there the files are kept in <database name>.db. The files found there replace
// the database's records of their type and leave the backup in one change: a backup that
// stayed would later be taken in again over the records of the day. A restore that cannot be
// done, its backup not removed included, keeps both sides as they were; a backup removed
// whose restore then failed to commit is lost. Each failure goes to the application log.
template <size_t N>
int16_t CLocalDB::Restore(int32_t market, bool userFolder,
                          const std::array<const char*, N>& names) {
    constexpr int16_t kRestoreDone = 1;
    if (market != 0 && market != 1) return kRestoreDone;
    DbTaskBlock* b = Block(userFolder ? static_cast<int16_t>(market) : int16_t{-1});
    if (!b) return kRestoreDone;
    const QString folder =
        zfs::NativePath(gHandler.GetDBFolderPath(market, QString(), userFolder, true));
    const std::string source = zdb::DataFilePath(folder.toStdString(), b->name);
    const std::vector<std::string> files(names.begin(), names.end());
    if (zdb::FilesExist(files, source, b->task, b->dbn) != zdb::kOkay) return kRestoreDone;
    const auto log = [&](const char* what) {
        const std::string text = std::string("Restore of ") + names[0] + what + source;
        CRDMAppDatabase::WriteDbErrorLog(text.c_str());
    };
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun() ||
        zdb::CopyFilesIn(files, source, zdb::CopyMode::Replace, b->task, b->dbn) != zdb::kOkay) {
        txn.Abort();
        log(" failed; its backup stays in ");
        return kRestoreDone;
    }
    if (zdb::RemoveFiles(files, source, b->task, b->dbn) != zdb::kOkay) {
        txn.Abort();
        log(" not done: its backup cannot be removed from ");
        return kRestoreDone;
    }
    if (DbFailed(txn.End())) log(" failed after its backup was removed from ");
    return kRestoreDone;
}

int16_t CLocalDB::RestoreOldOEDFromFile(int32_t market) {
    return Restore(market, true, DbFiles::kRestoreOED);
}
int16_t CLocalDB::RestoreOldSDFromFile(int32_t market) {
    return Restore(market, true, DbFiles::kRestoreSD);
}
int16_t CLocalDB::RestoreOldPortfFromFile(int32_t market) {
    return Restore(market, true, DbFiles::kRestorePortf);
}

int16_t CLocalDB::RestoreOldClientMasterFromFile(int32_t market) {
    return Restore(market, false, DbFiles::kRestoreClientMaster);
}

int16_t CLocalDB::ReinitParticipantIfEmpty() {
    DbTaskBlock* b = Block(-1);
    if (!b) return DbResult::kFailed;
    Lookup first = Lookup::Failed;
    {
        OperationTransaction txn(m_db, b->task);
        if (!txn.Begun() || DbFailed(m_db.LockAllCommon(b->task))) {
            txn.Abort();
            return DbResult::kFailed;
        }
        ParticipantRecord rec;
        first = LookupOf(m_db.RecFirst(ComRec::PARTICIPANT, b->dbn, &rec, b->task));
        txn.End();
    }
    // Only a table known to be empty is made again: one that could not be read keeps its records.
    if (first == Lookup::Found) return DbResult::kDone;
    if (first == Lookup::Failed) return DbResult::kFailed;
    // An empty table is made again from scratch, its data file and its id key file.
    WriteOperation(m_db, *b, ComRec::PARTICIPANT, "w", DbResult::kFailed, [&] {
        return InitFiles(*b, DbFiles::kParticipantFiles) ? DbResult::kDone : DbResult::kFailed;
    });
    return DbResult::kFailed;
}
