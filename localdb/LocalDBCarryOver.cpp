// Carrying retained tables over into today's databases: whole tables copied in through the
// schema's file map, all of a carry-over or none of it.

#include "localdb/LocalDB.h"

#include <string>
#include <vector>

int16_t CLocalDB::CarryTablesIn(int16_t slot, const std::string& sourceDataFile,
                                std::span<const DbFiles::CarryOver> carries) {
    const DbTaskBlock* b = Block(slot);
    if (!b || !b->task) return DbResult::kFailed;
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return DbResult::kFailed;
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
    }
    return DbFailed(txn.End()) ? DbResult::kFailed : DbResult::kDone;
}
