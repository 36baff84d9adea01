// Carrying retained tables over into today's databases: whole tables copied in through the
// schema's file map, all of a carry-over or none of it, and each retained copy taken in once.

#include "localdb/LocalDB.h"

#include <string>
#include <vector>

int16_t CLocalDB::CarryTablesIn(int16_t slot, const std::string& sourceDataFile,
                                std::span<const DbFiles::CarryOver> carries) {
    const DbTaskBlock* b = Block(slot);
    if (!b || !b->task) return DbResult::kFailed;
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return DbResult::kFailed;
    std::vector<std::string> carried;
    for (const DbFiles::CarryOver& carry : carries) {
        // Readers of other threads see the table before or after, never halfway.
        if (DbFailed(m_db.RecLock(carry.recordType, b->dbn, "w", b->task))) {
            txn.Abort();
            return DbResult::kLockRefused;
        }
        const std::vector<std::string> files(carry.files.begin(), carry.files.end());
        if (zdb::CopyFilesIn(files, sourceDataFile, carry.mode, b->task, b->dbn) != zdb::kOkay) {
            txn.Abort();
            return DbResult::kFailed;
        }
        carried.insert(carried.end(), files.begin(), files.end());
    }
    // The retained tables leave the copy before the carry-over is committed: a copy that kept
    // them would be taken in again (its lists added twice, its settings put back over the
    // day's). One that cannot lose them is not taken in now.
    const int removed = zdb::RemoveFiles(carried, sourceDataFile, b->task, b->dbn);
    if (removed != zdb::kOkay && removed != zdb::kNotFound) {
        txn.Abort();
        return DbResult::kFailed;
    }
    if (DbFailed(txn.End())) {
        const std::string text =
            "Carry-over from " + sourceDataFile + " failed after its tables were removed there";
        CRDMAppDatabase::WriteDbErrorLog(text.c_str());
        return DbResult::kFailed;
    }
    return DbResult::kDone;
}
