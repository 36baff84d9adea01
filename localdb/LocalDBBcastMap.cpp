// The broadcast map of the common database (BCAST_MAP), which pairs an index's broadcast name
// with its index name, and the give-up trades of the individual database (GIVE_UP).

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kLocalDBBcastMapNotFound = 1;     // the map reads
constexpr int16_t kLocalDBBcastMapNotWritten = 1;   // the give-up writes
constexpr int16_t kTaken = 2;        // GetGiveupStruct: another has the record already
constexpr int16_t kNoGiveUps = 10;   // GetGvUpInfo on an empty table
// The lists end on -2 even when the walk went well, so a caller must not take it for a failure
// here.
constexpr int16_t kWalkEnded = -2;   // the give-up lists
// Here 0 means that nothing was read, because the slot has no block or the lock was refused; in
// the single-record calls 0 is success.
constexpr int16_t kListRefused = 0;  // the give-up lists
constexpr int16_t kExchangeType = 7; // give-ups that GetGvUpInfo leaves out

bool LocalDBBcastMapDone(int32_t status) {
    return !DbFailed(status);
}

// The texts, code and value of a map record.
void CopyMapEntry(BcastMapRecord& to, const BcastMapRecord& from) {
    CopyFieldText(to.broadcastName, from.broadcastName);
    CopyFieldText(to.indexName, from.indexName);
    to.code = from.code;
    to.value = from.value;
}

// A read of a map record under a key: 0 copied, 1 not found, -3.
template <class Find> int16_t ReadMap(CRDMAppDatabase& db, const DbTaskBlock& b, Find find) {
    // A false from find covers a missing key and an engine error alike, so an answer of 1 does not
    // prove that the map lacks the entry.
    return ReadOperation(db, b, ComRec::BCAST_MAP,
                         [&]() -> int16_t { return find() ? kDone : kLocalDBBcastMapNotFound; });
}

// A give-up write in a transaction: 0, or 1 when it failed or the lock was refused.
template <class Body> int16_t WriteGiveUp(CRDMAppDatabase& db, const DbTaskBlock* b, Body body) {
    // The bodies dereference b, so a slot without a block has to be turned away before
    // WriteOperation runs them.
    if (!b) return kLocalDBBcastMapNotWritten;
    const int16_t result = WriteOperation(db, *b, IdvRec::GIVE_UP, "w", kLocalDBBcastMapNotWritten, body);
    return result == kDone ? kDone : kLocalDBBcastMapNotWritten;
}

} // namespace

// --- broadcast map ---

int16_t CLocalDB::UpdateBcastMapTable(BcastMapRecord record) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::BCAST_MAP, "w", kFailed, [&] {
        return AddRewriteOrDelete(m_db, b, ComRec::BCAST_MAP, ComKey::BCAST_MAP_NAME,
                                  record.broadcastName, &record, false);
    });
}

int16_t CLocalDB::ReadBcastMapInfo(BcastIndexName indexName, BcastMapRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadMap(m_db, b, [&] {
        // The record is read into a local first, so out keeps its old contents when nothing is
        // found.
        BcastMapRecord rec;
        if (!LocalDBBcastMapDone(
                m_db.KeyFindRead(b.dbn, ComKey::BCAST_MAP_INDEX, indexName.text, &rec, b.task)))
            return false;
        CopyMapEntry(*out, rec);
        return true;
    });
}

int16_t CLocalDB::ReadFirstBcastMapInfo(BcastMapRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadMap(m_db, b, [&] {
        BcastMapRecord rec;
        const BcastIndexName lowest{};
        // ReadGE gives the first record at or after the key, so "first" means first in index-name
        // order, not the oldest entry.
        if (!LocalDBBcastMapDone(
                m_db.ReadGE(b.dbn, ComKey::BCAST_MAP_INDEX, lowest.text, &rec, b.task)))
            return false;
        CopyMapEntry(*out, rec);
        return true;
    });
}

int16_t CLocalDB::ReadBcastMapByName(BcastName name, BcastMapRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadMap(m_db, b, [&] {
        return LocalDBBcastMapDone(
            m_db.KeyFindRead(b.dbn, ComKey::BCAST_MAP_NAME, name.text, out, b.task));
    });
}

int16_t CLocalDB::IsBcastMapTableEmpty() {
    return HasRecords<BcastMapRecord>(m_db, Task(-1), ComRec::BCAST_MAP);
}

// Finds the index record of each map entry by its index name and replaces that name with the
// broadcast name: an entry pairing index name A with broadcast name B turns index record A into B.
// The name is also the lookup key, so a second run no longer finds A. A run in which no entry
// matches answers kFailed.
int16_t CLocalDB::CopyBcastNamesToIndexInfo() {
    const DbTaskBlock& b = Task(-1);
    OperationTransaction txn(m_db, b.task);
    if (!txn.Begun()) return kFailed;
    // The second lock is asked for only when the first was granted. The map is just read, so a
    // read lock is enough for it, while the index records are rewritten.
    if (!LocalDBBcastMapDone(m_db.RecLock(ComRec::BCAST_MAP, b.dbn, "r", b.task)) ||
        !LocalDBBcastMapDone(m_db.RecLock(ComRec::INDEX_INFO, b.dbn, "w", b.task))) {
        txn.End(); // nothing was written
        return kFailed;
    }
    // 0 once an index record was rewritten; the engine failing on any entry leaves every
    // index record as it was.
    int16_t result = kFailed;
    bool failed = false;
    const Lookup walked =
        WalkRecords<BcastMapRecord>(m_db, b, ComRec::BCAST_MAP, [&](const BcastMapRecord& map) {
            // The callback returns nothing and so cannot stop the walk; after a failure it passes
            // over the remaining entries, since the transaction will be aborted.
            if (failed) return;
            IndexInfoRecord index;
            char name[sizeof index.name] = {};
            SetFieldText(name, FieldText(map.indexName));
            switch (
                LookupOf(m_db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NAME, name, &index, b.task))) {
            case Lookup::Found:
                // A broadcast name too long for the index record's field is cut, still ended.
                SetFieldText(index.name, FieldText(map.broadcastName));
                failed = !LocalDBBcastMapDone(m_db.RecWrite(b.dbn, &index, b.task));
                // Set even when the write just failed: the test of failed after the walk comes
                // first and overrides it.
                result = kDone;
                break;
            case Lookup::Missing:
                // A map entry without an index record is passed over and does not undo the others.
                break;
            case Lookup::Failed:
                failed = true;
                break;
            }
        });
    if (failed || walked == Lookup::Failed) {
        txn.Abort();
        return kFailed;
    }
    // The rewrites count only once End has committed them, so its failure overrides a result of 0.
    return DbFailed(txn.End()) ? kFailed : result;
}

// --- give-up trades ---

int16_t CLocalDB::AddGiveUpInfoLDB(int16_t slot, const GiveUpRecord* record) {
    const DbTaskBlock* b = Block(slot);
    return WriteGiveUp(m_db, b, [&]() -> int16_t {
        return LocalDBBcastMapDone(m_db.FillNew(IdvRec::GIVE_UP, b->dbn, record, b->task))
                   ? kDone
                   : kFailed;
    });
}

int16_t CLocalDB::ReadGiveUpInfo(int16_t slot, GiveUpKey key, GiveUpRecord* out) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return ReadOperation(m_db, *b, IdvRec::GIVE_UP, [&]() -> int16_t {
        return LocalDBBcastMapDone(
                   m_db.KeyFindRead(b->dbn, IdvKey::GIVE_UP_TRADE, &key, out, b->task))
                   ? kDone
                   : kFailed;
    });
}

int16_t CLocalDB::RewriteGiveUpInfoLDB(int16_t slot, GiveUpKey key, const GiveUpRecord* record) {
    const DbTaskBlock* b = Block(slot);
    return WriteGiveUp(m_db, b, [&]() -> int16_t {
        // RecWrite takes no key and rewrites the record found last on this task, so the find must
        // come directly before it in the same operation.
        if (!LocalDBBcastMapDone(m_db.KeyFind(b->dbn, IdvKey::GIVE_UP_TRADE, &key, b->task)))
            return kFailed;
        return LocalDBBcastMapDone(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kFailed;
    });
}

// Claims a pending give-up by testing and setting inProcess under one write lock, so two callers
// cannot both find it 0. An answer of 0 does not by itself mean claimed: it also covers a record
// whose order or trade number differs and one that is no longer pending, so the caller must check
// those fields in out.
int16_t CLocalDB::GetGiveupStruct(GiveUpKey key, GiveUpRecord* out, double orderNumber,
                                  int32_t tradeNumber, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kLocalDBBcastMapNotWritten;
    const int16_t result =
        WriteOperation(m_db, *b, IdvRec::GIVE_UP, "w", kLocalDBBcastMapNotWritten, [&]() -> int16_t {
            if (!LocalDBBcastMapDone(
                    m_db.KeyFindRead(b->dbn, IdvKey::GIVE_UP_TRADE, &key, out, b->task)))
                return kLocalDBBcastMapNotWritten;
            if (out->orderNumber != orderNumber || out->tradeNumber != tradeNumber) return kDone;
            // A give-up already approved or rejected: the caller sees it by the copy's status.
            if (out->status != kGiveUpPending) {
                // Cleared in the caller's copy only; the stored record is not written.
                out->inProcess = 0;
                return kDone;
            }
            if (out->inProcess != 0) return kTaken;
            out->inProcess = 1;
            return LocalDBBcastMapDone(m_db.RecWrite(b->dbn, out, b->task)) ? kDone : kFailed;
        });
    return result == kFailed ? kLocalDBBcastMapNotWritten : result;
}

int16_t CLocalDB::GetMultipleGvUpInfo(int16_t slot, std::vector<GiveUpRecord>& list) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // The list is appended to and success is judged by its growth: one that came in with 3 entries
    // and still has 3 answers kFailed, whether no give-up qualified or the lock was refused.
    const size_t before = list.size();
    ReadOperation(m_db, *b, IdvRec::GIVE_UP, [&]() -> int16_t {
        ForEachInKey<GiveUpRecord>(m_db, *b, IdvRec::GIVE_UP, IdvKey::GIVE_UP_TRADE,
                                   [&](const GiveUpRecord& rec) {
                                       if (rec.status != kGiveUpPending) list.push_back(rec);
                                   });
        return kDone;
    });
    return list.size() > before ? kDone : kFailed;
}

int16_t CLocalDB::GetGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kListRefused;
    const int16_t result = ReadOperation(m_db, *b, IdvRec::GIVE_UP, [&]() -> int16_t {
        // The answer comes from the walk and not from the list, so a table holding only type 7
        // give-ups answers -2 with nothing added, while an empty one answers 10.
        const bool any =
            ForEachRecord<GiveUpRecord>(m_db, *b, IdvRec::GIVE_UP, [&](const GiveUpRecord& rec) {
                if (rec.type != kExchangeType) list.push_back(rec);
            });
        return any ? kWalkEnded : kNoGiveUps;
    });
    return result == kLockRefused ? kListRefused : result;
}

int16_t CLocalDB::ReadMultipleGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) {
    // Cleared before the slot is checked, so a refused call leaves an empty list; GetGvUpInfo
    // appends to what is there.
    list.clear();
    const DbTaskBlock* b = Block(slot);
    if (!b) return kListRefused;
    const int16_t result = ReadOperation(m_db, *b, IdvRec::GIVE_UP, [&]() -> int16_t {
        ForEachInKey<GiveUpRecord>(m_db, *b, IdvRec::GIVE_UP, IdvKey::GIVE_UP_LIST,
                                   [&](const GiveUpRecord& rec) { list.push_back(rec); });
        return kWalkEnded;
    });
    return result == kLockRefused ? kListRefused : result;
}
