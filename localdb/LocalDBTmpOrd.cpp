// The initialisation mark of the common database, the per-token values that the market-watch
// store window keeps from the broadcast, and the logon snapshot of the user's orders and trades.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"

#include <algorithm>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// Callers see this value in place of kDone when AddOrChange writes nothing, while a refused lock
// is reported separately as kLockRefused.
constexpr int16_t kLocalDBTmpOrdRefused = 1; // the engine refused the write
constexpr int32_t kNoValue = -1;
// Indices into the value array of TmpOrdValueRecord, counted from zero: kValue1 is value[0] and
// kValue7 is value[6].
enum LocalDBTmpOrdValue { kValue1, kValue2, kValue3, kValue4, kValue5, kValue6, kValue7 };

// Adds `added` or rewrites the token's record with `change` applied to it; 0 written, 1 not.
template <class Change>
int16_t AddOrChange(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token,
                    const TmpOrdValueRecord& added, Change change) {
    TmpOrdValueRecord rec;
    // Starts as a failure, so a lookup that fails, and therefore writes nothing, is reported as
    // refused.
    int32_t written = 1;
    // A failed lookup is kept apart from a missing record: adding after a failed read could leave
    // two records for one token. A found record is edited as it was read, so the values that
    // `change` leaves alone keep their stored content.
    switch (LookupOf(db.KeyFindRead(b.dbn, ComKey::TMP_ORD_VALUE_TOKEN, &token, &rec, b.task))) {
    case Lookup::Found:
        change(rec);
        written = db.RecWrite(b.dbn, &rec, b.task);
        break;
    case Lookup::Missing:
        written = db.FillNew(ComRec::TMP_ORD_VALUE, b.dbn, &added, b.task);
        break;
    case Lookup::Failed:
        break;
    }
    return DbOk(written) ? kDone : kLocalDBTmpOrdRefused;
}

// A read of the token's record under lock r: 0 found, -2 not found or the lock refused.
template <class Use>
int16_t ReadTmpOrd(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, Use use) {
    const int16_t result = ReadOperation(db, b, ComRec::TMP_ORD_VALUE, [&]() -> int16_t {
        TmpOrdValueRecord rec;
        if (DbFailed(db.KeyFindRead(b.dbn, ComKey::TMP_ORD_VALUE_TOKEN, &token, &rec, b.task)))
            return kFailed;
        // `rec` lives only inside this operation, so `use` has to copy out what it wants to keep.
        use(rec);
        return kDone;
    });
    // Every result other than kDone becomes kFailed, so callers cannot tell a refused lock from a
    // missing token.
    return result == kDone ? kDone : kFailed;
}

} // namespace

// Rewrites the first mark record and fails when there is none; InitializeAndMarkDb is what adds
// one.
int16_t CLocalDB::SetDbInitMark() {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::DB_INIT_MARK, "w", kLockRefused, [&]() -> int16_t {
        DbInitMarkRecord mark;
        if (DbFailed(m_db.RecFirst(ComRec::DB_INIT_MARK, b.dbn, &mark, b.task))) return kFailed;
        mark.mark = 1;
        return DbOk(m_db.RecWrite(b.dbn, &mark, b.task)) ? kDone : kFailed;
    });
}

// Empties the common database and then marks it. Request kinds other than the two tested here do
// nothing, and kOpenFirst goes on only if the shell's open call answers 1. Each early return
// leaves the mark unwritten.
void CLocalDB::InitializeAndMarkDb(InitMarkRequest request) {
    if (request.kind != InitMarkKind::kOpen && request.kind != InitMarkKind::kOpenFirst) return;
    if (request.kind == InitMarkKind::kOpenFirst) {
        const auto& open = LocalDbShell::GetInputs().openCommonDatabase;
        if (!open || open(request.market) != 1) return;
    }
    const DbTaskBlock& b = Task(-1);
    {
        // The emptying has its own transaction, finished before the mark is written as a separate
        // operation. If the mark then fails, the database stays emptied but unmarked.
        OperationTransaction txn(m_db, b.task);
        if (!txn.Begun()) return;
        // Initialize runs only once all the common locks are held.
        if (DbFailed(m_db.LockAllCommon(b.task)) || DbFailed(m_db.Initialize(b.dbn, b.task))) {
            txn.Abort();
            return;
        }
        // A database that was not emptied is not marked as initialised.
        if (DbFailed(txn.End())) return;
    }
    // The mark is added rather than rewritten, because the emptying above left no record to
    // rewrite.
    WriteOperation(m_db, b, ComRec::DB_INIT_MARK, "w", kLockRefused, [&]() -> int16_t {
        const DbInitMarkRecord mark{1};
        return DbOk(m_db.FillNew(ComRec::DB_INIT_MARK, b.dbn, &mark, b.task)) ? kDone : kFailed;
    });
}

// An existing record takes only kValue3 from the source, plus kValue4 and kValue5 when `flag` is
// set. With flag 0 and source values 10, 20, 30, 40, 50, 60, 70, a stored 1, 2, 3, 4, 5, 6, 7
// becomes 1, 2, 30, 4, 5, 6, 7, while a missing token is added as 10, 20, 30, 0, 0, -1, 70.
// `source` must not be null.
int16_t CLocalDB::UpdateTmpOrdValue(int32_t token, const TmpOrdValueRecord* source, int flag) {
    TmpOrdValueRecord added = *source;
    // The token argument overrides the one in the source, so the added record is found again under
    // the key that was just looked up.
    added.token = token;
    if (!flag) added.value[kValue4] = added.value[kValue5] = 0;
    added.value[kValue6] = kNoValue;
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(
        m_db, b, ComRec::TMP_ORD_VALUE, "w", kLockRefused,
        [&] {
            return AddOrChange(m_db, b, token, added, [&](TmpOrdValueRecord& rec) {
                rec.value[kValue3] = source->value[kValue3];
                if (flag) {
                    rec.value[kValue4] = source->value[kValue4];
                    rec.value[kValue5] = source->value[kValue5];
                }
            });
        },
        kLocalDBTmpOrdRefused);
}

// An existing record changes only in kValue1. The result is both stored in `status` and returned,
// so `status` must point to valid storage.
int16_t CLocalDB::WriteTmpOrdRecord(int32_t token, const TmpOrdValueRecord* source,
                                    int16_t* status) {
    TmpOrdValueRecord added = *source;
    added.token = token;
    // A newly added record holds -1 here whatever the source carries; with a source value of 5,
    // the first call stores -1 and a second call for the same token stores 5.
    added.value[kValue1] = kNoValue;
    const DbTaskBlock& b = Task(-1);
    *status = WriteOperation(
        m_db, b, ComRec::TMP_ORD_VALUE, "w", kLockRefused,
        [&] {
            return AddOrChange(m_db, b, token, added, [&](TmpOrdValueRecord& rec) {
                rec.value[kValue1] = source->value[kValue1];
            });
        },
        kLocalDBTmpOrdRefused);
    return *status;
}

// Copies the values only: the token in `out` is not touched, and on failure nothing in `out`
// changes.
int16_t CLocalDB::GetTmpOrdValue(int32_t token, TmpOrdValueRecord* out) {
    return ReadTmpOrd(m_db, Task(-1), token, [&](const TmpOrdValueRecord& rec) {
        std::copy(std::begin(rec.value), std::end(rec.value), out->value);
    });
}

int16_t CLocalDB::GetTmpOrdInfo(int32_t token, TmpOrdValueRecord* out) {
    return ReadTmpOrd(m_db, Task(-1), token, [&](const TmpOrdValueRecord& rec) { *out = rec; });
}

// Copies each ORDER_TRADE record of the slot's database into TMP_ORD_INFO within one transaction,
// so a failure on the way discards the copies already made. The copies are added to what
// TMP_ORD_INFO already holds; nothing is emptied here.
int16_t CLocalDB::UpdateTmpOrdInfo(int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return kFailed;
    // Both locks are taken before the walk, so the orders are read and their copies written under
    // one unbroken hold.
    if (DbFailed(m_db.RecLock(IdvRec::ORDER_TRADE, b->dbn, "r", b->task)) ||
        DbFailed(m_db.RecLock(IdvRec::TMP_ORD_INFO, b->dbn, "w", b->task))) {
        txn.Abort();
        return kFailed;
    }
    // The snapshot is whole or not at all: a read that failed on the way is no end of the
    // orders.
    bool copied = true;
    const Lookup walked = WalkRecords<OrderTradeRecord>(
        m_db, *b, IdvRec::ORDER_TRADE, [&](const OrderTradeRecord& rec) {
            // The callback returns nothing that could end the walk, so after the first failed add
            // the flag makes it skip the remaining records.
            if (copied && DbFailed(m_db.FillNew(IdvRec::TMP_ORD_INFO, b->dbn, &rec, b->task)))
                copied = false;
        });
    if (!copied || walked == Lookup::Failed) {
        txn.Abort();
        return kFailed;
    }
    // The snapshot counts as done only when the transaction's end succeeds too.
    return DbFailed(txn.End()) ? kFailed : kDone;
}
