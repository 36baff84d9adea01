// The user status record of the individual database (USER_STATUS): the password verifier, the
// logged-on flag and the batch end time, and the resets of the daily data at logon.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "platform/win/MessageBox.h"

#include <cstdlib>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;

constexpr int16_t kLoggedOn = 1;
constexpr char kReloaded = 'Y';
constexpr char kBatchEndTimeValue[] = "Batch1EndTime";

bool LocalDBUserStatusDone(int32_t status) {
    return !DbFailed(status);
}

constexpr int16_t kAdded = 1;

// Hands the first status record of the slot's database to `use`: 0; -2 no record, or the lock
// failed.
template <class Use> int16_t ReadStatus(CRDMAppDatabase& db, const DbTaskBlock* b, Use use) {
    if (!b) return kFailed;
    const int16_t result = ReadOperation(db, *b, IdvRec::USER_STATUS, [&]() -> int16_t {
        UserStatusRecord rec;
        if (!LocalDBUserStatusDone(db.RecFirst(IdvRec::USER_STATUS, b->dbn, &rec, b->task)))
            return kFailed;
        use(rec);
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}

// Edits the first status record of the slot's database with `change` and rewrites it. With
// none there and `add`, a zeroed record that `change` edited is added. 0 rewritten; 1 added;
// -2 no record (not added), the write or the lock failed.
template <class Change>
int16_t WriteStatus(CRDMAppDatabase& db, const DbTaskBlock* b, bool add, Change change) {
    if (!b) return kFailed;
    return WriteOperation(db, *b, IdvRec::USER_STATUS, "w", kFailed, [&]() -> int16_t {
        UserStatusRecord rec{};
        const Lookup found = LookupOf(db.RecFirst(IdvRec::USER_STATUS, b->dbn, &rec, b->task));
        if (found == Lookup::Found) {
            change(rec);
            return LocalDBUserStatusDone(db.RecWrite(b->dbn, &rec, b->task)) ? kDone : kFailed;
        }
        // A record that could not be read is no missing one: a second would never be read.
        if (!add || found == Lookup::Failed) return kFailed;
        rec = UserStatusRecord{};
        change(rec);
        return LocalDBUserStatusDone(db.FillNew(IdvRec::USER_STATUS, b->dbn, &rec, b->task))
                   ? kAdded
                   : kFailed;
    });
}

} // namespace

int16_t CLocalDB::GetStoredPassword(PasswordVerifier* out, int16_t slot) {
    return ReadStatus(m_db, Block(slot), [&](const UserStatusRecord& rec) { *out = rec.password; });
}

int16_t CLocalDB::AddStoredPassword(QByteArrayView password, int16_t slot) {
    // The digest takes a while: it is made before the lock is taken. The logon check may have
    // made the status record already; a second record would never be read, so the password
    // goes into the first one.
    const PasswordVerifier verifier = MakePasswordVerifier(password);
    if (!HasPassword(verifier)) return kFailed;
    const int16_t result = WriteStatus(m_db, Block(slot), true,
                                       [&](UserStatusRecord& rec) { rec.password = verifier; });
    return result == kFailed ? kFailed : kDone;
}

int16_t CLocalDB::UpdateStoredPassword(QByteArrayView password, int16_t slot) {
    const PasswordVerifier verifier = MakePasswordVerifier(password);
    if (!HasPassword(verifier)) return kFailed;
    return WriteStatus(m_db, Block(slot), false,
                       [&](UserStatusRecord& rec) { rec.password = verifier; });
}

int16_t CLocalDB::GetStoredBatchEndTime(UserStatusRecord* out, int16_t slot) {
    return ReadStatus(m_db, Block(slot),
                      [&](const UserStatusRecord& rec) { out->batchEndTime = rec.batchEndTime; });
}

int16_t CLocalDB::StoreBatchEndTime(int32_t batchEndTime, int16_t slot) {
    const int16_t result = WriteStatus(
        m_db, Block(slot), true, [&](UserStatusRecord& rec) { rec.batchEndTime = batchEndTime; });
    // A record that had to be added is kept, and answered as not found.
    return result == kDone ? kDone : kFailed;
}

int16_t CLocalDB::SetUserLogonFlag(int16_t value, int16_t slot) {
    return WriteStatus(m_db, Block(slot), false,
                       [&](UserStatusRecord& rec) { rec.loggedOnFlag = value; });
}

int16_t CLocalDB::UpdateUserStatus(UserStatusRecord status, int16_t slot) {
    return WriteStatus(m_db, Block(slot), false, [&](UserStatusRecord& rec) {
        rec.reloadFlag = status.reloadFlag;
        rec.batchEndTime = status.batchEndTime;
    });
}

int16_t CLocalDB::CheckUserStatusAtLogon(int16_t slot) {
    const LocalDbShell::Inputs& shell = LocalDbShell::GetInputs();
    const int market = slot;
    DbTaskBlock* b = Block(slot);
    if (!b || !shell.openIndividualDatabase || shell.openIndividualDatabase(market) == 0) {
        win::MessageBox(0, QStringLiteral("Error while opening  Individual database"),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return 0;
    }
    {
        OperationTransaction txn(m_db, b->task);
        bool written = false;
        if (txn.Begun() && LocalDBUserStatusDone(m_db.LockAllIndividual(b->task))) {
            // A status record that could not be read, or daily data that could not all be
            // emptied, leaves everything as it was.
            UserStatusRecord rec;
            const Lookup stored =
                LookupOf(m_db.RecFirst(IdvRec::USER_STATUS, b->dbn, &rec, b->task));
            if (stored == Lookup::Missing) {
                UserStatusRecord fresh{};
                fresh.loggedOnFlag = kLoggedOn;
                written = LocalDBUserStatusDone(
                    m_db.FillNew(IdvRec::USER_STATUS, b->dbn, &fresh, b->task));
            } else if (stored == Lookup::Found && rec.loggedOnFlag != kLoggedOn) {
                rec.loggedOnFlag = kLoggedOn;
                written = LocalDBUserStatusDone(m_db.RecWrite(b->dbn, &rec, b->task));
            } else if (stored == Lookup::Found) {
                // The previous logon did not end through the logon window: its daily data is
                // emptied, the status record with it, and a fresh record keeps the password.
                UserStatusRecord fresh{};
                std::memcpy(fresh.reserved9, rec.reserved9, sizeof fresh.reserved9);
                fresh.password = rec.password;
                fresh.loggedOnFlag = kLoggedOn;
                written = InitFiles(*b, DbFiles::kAtLogon) &&
                          LocalDBUserStatusDone(
                              m_db.FillNew(IdvRec::USER_STATUS, b->dbn, &fresh, b->task));
            }
        }
        written ? void(txn.End()) : txn.Abort();
    }
    // The database is opened afresh for what follows the check.
    if (shell.closeIndividualDatabase) shell.closeIndividualDatabase(market);
    shell.openIndividualDatabase(market);
    return 1;
}

int16_t CLocalDB::Batch1EndTime(int32_t stored, int32_t current, int16_t slot) {
    const LocalDbShell::Inputs& shell = LocalDbShell::GetInputs();
    // The common database's market data of the day goes while nobody is logged on, whatever
    // the batch end times.
    const bool nobodyLoggedOn = !shell.loggedOnMarketCount || shell.loggedOnMarketCount() == 0;
    if (nobodyLoggedOn) ReinitInTransaction(Block(-1), true, DbFiles::kDailyCommon);
    if (current == stored) return 0;

    // A new exchange day: the user's daily data goes, and the status record marks the reload.
    if (DbTaskBlock* b = Block(slot)) {
        OperationTransaction txn(m_db, b->task);
        bool written = false;
        if (txn.Begun() && LocalDBUserStatusDone(m_db.LockAllIndividual(b->task))) {
            UserStatusRecord fresh{};
            fresh.reloadFlag = kReloaded;
            fresh.batchEndTime = current;
            fresh.loggedOnFlag = kLoggedOn;
            written =
                InitFiles(*b, DbFiles::kAtLogon) &&
                LocalDBUserStatusDone(m_db.FillNew(IdvRec::USER_STATUS, b->dbn, &fresh, b->task));
        }
        written ? void(txn.End()) : txn.Abort();
    }

    // The user's volatility and rate settings are taken afresh unless they were kept for this
    // batch end time.
    const QByteArray kept =
        shell.readUserValue
            ? shell.readUserValue(QLatin1String(kBatchEndTimeValue), slot).toLatin1()
            : QByteArray();
    if (current != int32_t(std::strtol(kept.constData(), nullptr, 10)))
        ReinitInTransaction(Block(slot), false, DbFiles::kVolIrateSettings);
    return 1;
}
