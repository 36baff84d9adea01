// The index information records of the common database (INDEX_INFO): one record per index
// with its number and the latest values of the index broadcast.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <QSet>

#include <climits>
#include <cstring>
#include <optional>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// The message starts with 40 bytes of header, then comes the 2-byte count, so the entries begin at
// byte 42.
constexpr qsizetype kHeaderSize = 40;
// The log time is a 4-byte number inside that header, at bytes 4 to 7.
constexpr qsizetype kLogTimeOffset = 4;
// An index the exchange keeps under two records: the first stored one takes the broadcast and
// a second is added beside it.
constexpr char kDoubledIndex[] = "S&P QRB Zelky";

// For the plain yes or no of a step. Where a missing record must be told from a failed lookup, the
// code uses LookupOf instead.
bool LocalDBIndexDone(int32_t status) {
    return !DbFailed(status);
}

// The lookup value of INDEX_INFO_NAME.
struct IndexName {
    char text[22];
};

// Blanks at the end of the name are cut and the rest of the key is zero, so a padded name and a
// bare one give the same lookup value.
IndexName NameKey(QByteArrayView name) {
    IndexName key{};
    SetFieldText(key.text, TrimmedRight(name));
    return key;
}

// The entries of an index broadcast that its length holds; none for a message too short for
// its count.
std::vector<IndexBroadcastEntry> BroadcastEntries(QByteArrayView message, int32_t& logTime) {
    std::vector<IndexBroadcastEntry> entries;
    int16_t count = 0;
    // Fewer than 42 bytes cannot hold the count. The list is then empty and logTime keeps the
    // value the caller gave it.
    if (message.size() < kHeaderSize + qsizetype(sizeof count)) return entries;
    // Copied byte by byte because a number inside a message need not be aligned for its type.
    std::memcpy(&logTime, message.data() + kLogTimeOffset, sizeof logTime);
    std::memcpy(&count, message.data() + kHeaderSize, sizeof count);
    // Counts whole entries only; the division drops a piece of an entry at the end of the message.
    const qsizetype room = (message.size() - kHeaderSize - qsizetype(sizeof count)) /
                           qsizetype(sizeof(IndexBroadcastEntry));
    // The count in the message is not relied on: a negative one becomes 0 and one that is too
    // large is cut to what is there. A count of 10 in a message with room for 7 gives 7 entries,
    // so the copy below stays within the message.
    const qsizetype n = std::min<qsizetype>(std::max<int16_t>(count, 0), room);
    entries.resize(size_t(n));
    if (n)
        std::memcpy(entries.data(), message.data() + kHeaderSize + sizeof count,
                    size_t(n) * sizeof(IndexBroadcastEntry));
    return entries;
}

// The record values of a broadcast entry.
void CopyEntry(IndexInfoRecord& rec, const IndexBroadcastEntry& entry, QByteArrayView name,
               int32_t logTime) {
    // The index number is not set here. A rewritten record thus keeps its own, while for a new one
    // the caller has to set it.
    SetFieldText(rec.name, name);
    std::memcpy(rec.values, entry.values, sizeof rec.values);
    rec.entryChar = entry.entryChar;
    std::memset(rec.zero85, 0, sizeof rec.zero85);
    rec.zero60 = 0;
    rec.updateTime = logTime;
}

// An exact read on INDEX_INFO_NO handed to `use`: 0, -2, -3.
template <class Use>
int16_t WithIndex(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t indexNumber, Use use) {
    // `use` runs under the read lock and only for a record that was found, so the callers' output
    // stays as it was on -2 and -3.
    return ReadOperation(db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        IndexInfoRecord rec;
        if (!LocalDBIndexDone(
                db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NO, &indexNumber, &rec, b.task)))
            return kFailed;
        use(rec);
        return kDone;
    });
}

// The current value of an index by number: 0, -2, -3.
int16_t ReadCurrentValue(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t indexNumber,
                         int32_t* value) {
    return WithIndex(db, b, indexNumber,
                     [&](const IndexInfoRecord& rec) { *value = rec.values[0]; });
}

} // namespace

// Works in two passes under one write lock. The first walks the stored records and rewrites those
// named in the broadcast; the second adds the names left over. With A stored and a broadcast of A
// and B, A is rewritten and its name cleared, then B is added. An empty broadcast changes nothing
// and answers 0.
int16_t CLocalDB::UpdtIndexOnBcast(QByteArrayView message) {
    int32_t logTime = 0;
    const std::vector<IndexBroadcastEntry> entries = BroadcastEntries(message, logTime);
    // The entries' names, trimmed; an entry whose record was written leaves the list.
    std::vector<std::optional<QByteArray>> names;
    // names[i] belongs to entries[i]. A finished name is therefore reset and not erased, which
    // would shift the ones behind it.
    for (const IndexBroadcastEntry& e : entries)
        names.emplace_back(TrimmedRight(FieldText(e.name)).toByteArray());
    const DbTaskBlock& b = Task(-1);
    // The whole broadcast is stored, or none of it.
    return WriteOperation(m_db, b, ComRec::INDEX_INFO, "w", kFailed, [&]() -> int16_t {
        bool doubledSeen = false;
        // The walk's callback has no way to stop it. After a failed write this flag keeps the
        // remaining records from being written, and the test behind the walk turns it into -2 for
        // the whole broadcast.
        bool written = true;
        const Lookup walked = WalkKey<IndexInfoRecord>(
            m_db, b, ComRec::INDEX_INFO, ComKey::INDEX_INFO_NAME, [&](IndexInfoRecord rec) {
                const QByteArrayView name = FieldText(rec.name);
                for (size_t i = 0; written && i < names.size(); ++i) {
                    if (!names[i] || *names[i] != name) continue;
                    // For the doubled index the first stored record leaves the name in the list.
                    // If there is a second stored record, it takes the same entry and clears the
                    // name; if not, the name is still there after the walk and the second pass
                    // adds the record.
                    const bool keep = name == kDoubledIndex && !doubledSeen;
                    if (name == kDoubledIndex) doubledSeen = true;
                    CopyEntry(rec, entries[i], *names[i], logTime);
                    if (!keep) names[i].reset();
                    written = LocalDBIndexDone(m_db.RecWrite(b.dbn, &rec, b.task));
                    // A stored record takes one entry at most.
                    break;
                }
            });
        // A walk that failed may have missed stored records; going on would add them a second
        // time.
        if (!written || walked == Lookup::Failed) return kFailed;
        for (size_t i = 0; i < names.size(); ++i) {
            if (!names[i]) continue;
            IndexInfoRecord rec{};
            CopyEntry(rec, entries[i], *names[i], logTime);
            // The broadcast brings no index number. Until the record gets one,
            // IsIndexInfoConsistent answers 0.
            rec.indexNumber = kIndexNumberUnset;
            if (!LocalDBIndexDone(m_db.FillNew(ComRec::INDEX_INFO, b.dbn, &rec, b.task)))
                return kFailed;
        }
        return kDone;
    });
}

// Stores one record by its name, adding it when the name is new. A refused lock is answered as -2,
// so the caller sees only 0 or -2.
int16_t CLocalDB::UpdtIndexOnBcastIndices(IndexInfoRecord record) {
    const DbTaskBlock& b = Task(-1);
    const IndexName key = NameKey(FieldText(record.name));
    return WriteOperation(m_db, b, ComRec::INDEX_INFO, "w", kFailed, [&]() -> int16_t {
        IndexInfoRecord stored;
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NAME, &key, &stored, b.task));
        // A failed lookup must not count as a missing name, or the index would be stored twice.
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Found) {
            // The stored record keeps its number and its value at 44.
            record.values[10] = stored.values[10];
            record.indexNumber = stored.indexNumber;
            return LocalDBIndexDone(m_db.RecWrite(b.dbn, &record, b.task)) ? kDone : kFailed;
        }
        // Whatever number the caller put in the record is overwritten: an added index starts
        // without one.
        record.indexNumber = kIndexNumberUnset;
        return LocalDBIndexDone(m_db.FillNew(ComRec::INDEX_INFO, b.dbn, &record, b.task)) ? kDone
                                                                                          : kFailed;
    });
}

// Sets the record of an index number back to its name and update time, or creates it. Here the
// number is the lookup value and the name is written; UpdtIndexOnBcastIndices does it the other
// way round.
int16_t CLocalDB::InitialiseIndexDB(IndexInfoRecord record) {
    const DbTaskBlock& b = Task(-1);
    const int32_t number = record.indexNumber;
    return WriteOperation(m_db, b, ComRec::INDEX_INFO, "w", kFailed, [&]() -> int16_t {
        IndexInfoRecord rec{};
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NO, &number, &rec, b.task));
        if (found == Lookup::Failed) return kFailed;
        // Only the value at 44 and the word at 60 are kept.
        const int32_t kept44 = rec.values[10];
        const int16_t kept60 = rec.zero60;
        // The two kept values are read out before this clears the record, and every other old
        // value is lost on purpose of the reset.
        std::memset(&rec, 0, sizeof rec);
        rec.values[10] = kept44;
        rec.zero60 = kept60;
        rec.updateTime = record.updateTime;
        rec.indexNumber = number;
        CopyFieldText(rec.name, record.name);
        // RecWrite goes to the record found above, which is still the current one; FillNew makes a
        // new one when the number was missing.
        const int32_t written = found == Lookup::Found
                                    ? m_db.RecWrite(b.dbn, &rec, b.task)
                                    : m_db.FillNew(ComRec::INDEX_INFO, b.dbn, &rec, b.task);
        return LocalDBIndexDone(written) ? kDone : kFailed;
    });
}

int16_t CLocalDB::IsIndexInfoConsistent() {
    const DbTaskBlock& b = Task(-1);
    // Consistent only when no record is seen to lack its number.
    const int16_t result = ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        // The test is turned round: finding a record under the unset number is the bad case. Only
        // a lookup that ends as Missing gives 1; a failed lookup or a refused lock gives 0.
        const int32_t unset = kIndexNumberUnset;
        return LookupOf(m_db.KeyFind(b.dbn, ComKey::INDEX_INFO_NO, &unset, b.task)) ==
                       Lookup::Missing
                   ? kDone
                   : kFailed;
    });
    return result == kDone ? 1 : 0;
}

// Entries marked valid with 1 are left alone; for each of the others the record found under its
// name is deleted. Answers 1 when the whole list went through and 0 otherwise, a refused lock
// included.
int16_t CLocalDB::DeleteInvalidIndexInfoData(const std::vector<IndexListEntry>& list) {
    const DbTaskBlock& b = Task(-1);
    const int16_t result =
        WriteOperation(m_db, b, ComRec::INDEX_INFO, "w", kLockRefused, [&]() -> int16_t {
            for (const IndexListEntry& entry : list) {
                if (entry.valid == 1) continue;
                const IndexName key = NameKey(FieldText(entry.name));
                // KeyFind reads nothing but makes the record current, which is what Delete needs.
                // A name that is not stored is no error, so a repeated call with the same list
                // succeeds.
                switch (LookupOf(m_db.KeyFind(b.dbn, ComKey::INDEX_INFO_NAME, &key, b.task))) {
                case Lookup::Found:
                    if (!LocalDBIndexDone(m_db.Delete(b.dbn, b.task))) return kFailed;
                    break;
                case Lookup::Missing:
                    break;
                case Lookup::Failed:
                    return kFailed;
                }
            }
            return kDone;
        });
    return result == kDone ? 1 : 0;
}

// Copies the whole record; *out is written only when the answer is 0.
int16_t CLocalDB::GetIndexInfo(int32_t indexNumber, IndexInfoRecord* out) {
    return WithIndex(m_db, Task(-1), indexNumber, [&](const IndexInfoRecord& rec) { *out = rec; });
}

int16_t CLocalDB::GetIndexValueByNo(int32_t indexNumber, int32_t* value) {
    *value = 0;
    // The value was set to 0 first, so it is defined even on failure, but only the answer tells a
    // real 0 from a missing index. A refused lock stays visible here as -3.
    return ReadCurrentValue(m_db, Task(-1), indexNumber, value);
}

int16_t CLocalDB::GetSpotFromIndexInfo(int32_t indexNumber, int32_t* value) {
    // The spot is there or it is not: a refused lock answers as a missing index.
    return ReadCurrentValue(m_db, Task(-1), indexNumber, value) == kDone ? kDone : kFailed;
}

// Lists each record stored under one name, since an index can have more than one. An unknown name
// answers 1.
int16_t CLocalDB::ReadIndexInfo(IndexNameText name, std::vector<IndexInfoRecord>& list) {
    constexpr int16_t kNotFound = 1;
    const IndexName key = NameKey(FieldText(name.text));
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        IndexInfoRecord rec;
        int32_t r = m_db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NAME, &key, &rec, b.task);
        if (!LocalDBIndexDone(r)) return kNotFound;
        // Equal names are neighbours in the name key, so the first different name ends the list.
        for (; LocalDBIndexDone(r) && FieldText(rec.name) == FieldText(key.text);
             r = m_db.KeyNextRead(b.dbn, ComKey::INDEX_INFO_NAME, &rec, b.task)) {
            // Only the values at 0 and 11, value52, the number and the name are filled in. The
            // other fields are 0 in the list whatever the stored record holds, so an item must not
            // be written back as a record.
            IndexInfoRecord item{};
            item.values[0] = rec.values[0];
            item.values[11] = rec.values[11];
            item.value52 = rec.value52;
            item.indexNumber = rec.indexNumber;
            CopyFieldText(item.name, rec.name);
            list.push_back(item);
        }
        return kDone;
    });
}

int16_t CLocalDB::ReadAllIndexInfo(std::vector<IndexInfoRecord>& list) {
    constexpr int16_t kNone = 1;
    const DbTaskBlock& b = Task(-1);
    // The answer is 0 only if this call added rows; the result of the read itself is dropped, so a
    // refused lock answers 1.
    const size_t before = list.size();
    ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        // This walk is given no key, so records with one name need not follow each other. The set
        // remembers each name already taken, and the first record met stands for its name.
        QSet<QByteArray> seen;
        ForEachRecord<IndexInfoRecord>(
            m_db, b, ComRec::INDEX_INFO, [&](const IndexInfoRecord& rec) {
                const QByteArray name = FieldText(rec.name).toByteArray();
                if (seen.contains(name)) return;
                seen.insert(name);
                list.push_back(rec);
            });
        return kDone;
    });
    return list.size() > before ? kDone : kNone;
}

int16_t CLocalDB::ReadIndexNames(std::vector<IndexNameItem>& list) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        // In the name key equal names are neighbours, so remembering the last one is enough. It is
        // optional because an empty name at the start would otherwise equal the initial value and
        // be dropped.
        std::optional<QByteArray> last;
        const bool any = ForEachInKey<IndexInfoRecord>(
            m_db, b, ComRec::INDEX_INFO, ComKey::INDEX_INFO_NAME, [&](const IndexInfoRecord& rec) {
                const QByteArray name = FieldText(rec.name).toByteArray();
                if (last == name) return;
                last = name;
                IndexNameItem item{};
                SetFieldText(item.name, name);
                item.indexNumber = rec.indexNumber;
                list.push_back(item);
            });
        return any ? kDone : kFailed;
    });
}

int16_t CLocalDB::FillIndexNameMap(QHash<QByteArray, int>& map, int16_t* count) {
    *count = 0;
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        const bool any = ForEachInKey<IndexInfoRecord>(
            m_db, b, ComRec::INDEX_INFO, ComKey::INDEX_INFO_NAME, [&](const IndexInfoRecord& rec) {
                // Insert replaces the value of a name that is already there, so for a doubled name
                // the later record wins. The count goes up for each record: two records of one
                // name add 2 to it but one entry to the map. Old entries of the map stay.
                map.insert(FieldText(rec.name).toByteArray(), rec.values[4]);
                ++*count;
            });
        return any ? kDone : kFailed;
    });
}

// With byList set, the rows follow the order of indexNumbers, unknown numbers are left out and the
// answer is 0 even for an empty result. Without it, the whole table is walked in number order and
// a result without rows answers -2.
int16_t CLocalDB::ReadIndexInfoByFilter(std::vector<IndexInfoRecord>& list,
                                        const std::vector<int32_t>& indexNumbers, int byList) {
    const DbTaskBlock& b = Task(-1);
    // Only the indexes the broadcast map names are listed.
    const auto take = [&](const IndexInfoRecord& rec) {
        BcastName name{};
        SetFieldText(name.text, FieldText(rec.name));
        BcastMapRecord map;
        // Any answer other than 0 drops the index, so a map read that failed looks like a name the
        // map does not have.
        if (ReadBcastMapByName(name, &map) == kDone) list.push_back(rec);
    };
    const size_t before = list.size();
    const int16_t result = ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        if (byList) {
            for (int32_t number : indexNumbers) {
                IndexInfoRecord rec;
                if (LocalDBIndexDone(
                        m_db.KeyFindRead(b.dbn, ComKey::INDEX_INFO_NO, &number, &rec, b.task)))
                    take(rec);
            }
            return kDone;
        }
        ForEachInKey<IndexInfoRecord>(m_db, b, ComRec::INDEX_INFO, ComKey::INDEX_INFO_NO, take);
        return list.size() > before ? kDone : kFailed;
    });
    return result;
}

int16_t CLocalDB::IsIndexTableEmpty() {
    return HasRecords<IndexInfoRecord>(m_db, Task(-1), ComRec::INDEX_INFO);
}

int32_t CLocalDB::GetLastIndexUpdt() {
    // No 32-bit time is greater than this, so as a lookup value it stands at the upper end of the
    // update-time key.
    const int32_t value = INT32_MAX;
    return LastUpdateTime<IndexInfoRecord>(m_db, Task(-1), ComRec::INDEX_INFO,
                                           ComKey::INDEX_INFO_UPDT, &value);
}

int16_t CLocalDB::IsIndexNamePresent() {
    // The lookup value is the 4-byte number 26015 where a name would be.
    IndexName key{};
    const int32_t value = 26015;
    std::memcpy(key.text, &value, sizeof value);
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::INDEX_INFO, [&]() -> int16_t {
        return LocalDBIndexDone(m_db.KeyFind(b.dbn, ComKey::INDEX_INFO_NAME, &key, b.task))
                   ? kDone
                   : kFailed;
    });
    // This call has three answers: -3 is passed on for a refused lock, where IsIndexInfoConsistent
    // would turn it into 0. A caller that tests only for non-zero would take -3 as present.
    if (result == kLockRefused) return result;
    return result == kDone ? 1 : 0;
}

int16_t CLocalDB::InitializeIndexData() {
    // The result is reduced to 1 for success and 0 for everything else, so the reason for a
    // failure does not reach the caller.
    return ReinitInTransaction(Block(-1), true, DbFiles::kIndexInfoFiles, 1) == kDone ? 1 : 0;
}
