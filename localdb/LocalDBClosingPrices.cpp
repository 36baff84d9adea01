// Record type 10017 of each database and the asset depth: the cash-market closing prices of the
// individual database (CM_MKT_INFO), the buy-backs of the common database (BUY_BACK) and the
// last ten price levels of each asset (CCIL_MKT_INFO).

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordReads.h"
#include "localdb/RecordTypes.h"

#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kNotDone = 1; // closing prices: not found, or the write failed

} // namespace

int16_t CLocalDB::ReadCMMktInfoByToken(const int32_t* token, CmMktInfoRecord* out, int16_t slot) {
    return ReadCMMktInfoByToken(*token, out, slot);
}

int16_t CLocalDB::ReadCMMktInfoByToken(int32_t token, CmMktInfoRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return RecordReads::Locked(
        m_db, b, IdvRec::CM_MKT_INFO, out, kNotDone, kLockRefused, [&](CmMktInfoRecord& rec) {
            return m_db.KeyFindRead(b->dbn, IdvKey::CM_MKT_INFO_TOKEN, &token, &rec, b->task);
        });
}

// The record read last on this thread's task is the one rewritten: the caller reads the token's
// record just before and passes the changed copy.
int16_t CLocalDB::UpdateCMMktInfo(const CmMktInfoRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kNotDone;
    return WriteOperation(
        m_db, *b, IdvRec::CM_MKT_INFO, "w", kLockRefused,
        [&]() -> int16_t {
            return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kNotDone;
        },
        kNotDone);
}

int16_t CLocalDB::AddCMMktInfoRecord(const CmMktInfoRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kNotDone;
    return WriteOperation(
        m_db, *b, IdvRec::CM_MKT_INFO, "w", kLockRefused,
        [&]() -> int16_t {
            return DbOk(m_db.FillNew(IdvRec::CM_MKT_INFO, b->dbn, record, b->task)) ? kDone
                                                                                    : kNotDone;
        },
        kNotDone);
}

int16_t CLocalDB::UpdateBuyBackLDB(BuyBackRecord record) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::BUY_BACK, "w", kFailed, [&] {
        return AddRewriteOrDelete(m_db, b, ComRec::BUY_BACK, ComKey::BUY_BACK_ID, &record.buyBackId,
                                  &record, false);
    });
}

// -2 once the walk has ended, the table empty or not; a refused lock answers -3 (never 0, which
// would pass for done).
int16_t CLocalDB::GetAllBuyBackRecs(std::vector<BuyBackRecord>& list) {
    list.clear();
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::BUY_BACK, [&]() -> int16_t {
        ForEachInKey<BuyBackRecord>(m_db, b, ComRec::BUY_BACK, ComKey::BUY_BACK_ID,
                                    [&](const BuyBackRecord& r) { list.push_back(r); });
        return kFailed;
    });
}

int16_t CLocalDB::UpdateCCILMktInfo(int32_t token, const CcilMktInfoRecord* image) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::CCIL_MKT_INFO, "w", kFailed, [&]() -> int16_t {
        CcilMktInfoRecord rec{};
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b.dbn, ComKey::CCIL_MKT_INFO_TOKEN, &token, &rec, b.task));
        if (found == Lookup::Failed) return kFailed;
        std::memcpy(rec.levels, image->levels, sizeof rec.levels);
        if (found == Lookup::Found)
            return DbOk(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
        rec = CcilMktInfoRecord{};
        rec.token = image->token;
        std::memcpy(rec.levels, image->levels, sizeof rec.levels);
        return DbOk(m_db.FillNew(ComRec::CCIL_MKT_INFO, b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::GetCCILMBPInfo(int32_t token, AssetDepthImage* out) {
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::CCIL_MKT_INFO, [&]() -> int16_t {
        CcilMktInfoRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, ComKey::CCIL_MKT_INFO_TOKEN, &token, &rec, b.task)))
            return kFailed;
        out->token = rec.token;
        std::memset(out->text44, 0, sizeof out->text44);
        std::memset(out->text256, 0, sizeof out->text256);
        for (int n = 0; n < 10; ++n) {
            const CcilLevel& l = rec.levels[n];
            const int32_t values[5] = {l.value0, l.price, l.value8, l.value16, l.value20};
            std::memcpy(out->levels[n], values, sizeof values);
        }
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}
