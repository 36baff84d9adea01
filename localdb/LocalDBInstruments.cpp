// Instrument records of the common database (INSTRUMENT) and the instrument map they fill.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/InstrumentIdMap.h"

#include <climits>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;

// GetInstrumentInfo and ValidateInstrument: an instrument that is not stored.
constexpr int16_t kInstrumentMissing = 1;
// ReadMultipleInstrument.
constexpr int16_t kListed = 1;
// Answers of ReadMultipleInstrument, where 0 stands for a refused lock and not for success, so its
// callers must compare with 1 and not use the zero test that suits GetInstrumentInfo.
constexpr int16_t kNoInstruments = 3;
constexpr int16_t kListLockRefused = 0;

// Turns an engine status into a loop condition. A walk stops on whatever status DbFailed reports,
// so the end of the table and an engine error end it in the same way.
bool LocalDBInstrumentsDone(int32_t status) {
    return !DbFailed(status);
}

// The list entry of a record: its id and name, nothing else.
InstrumentRecord ListEntry(const InstrumentRecord& rec) {
    // The braces zero the fields that are not copied below, so a list entry holds no leftover
    // stack bytes in them.
    InstrumentRecord entry{};
    entry.instrumentId = rec.instrumentId;
    CopyFieldText(entry.instrumentName, rec.instrumentName);
    return entry;
}

// Reads the instrument of a name into rec: 0, 1 when it is not stored, -3 when the lock is
// refused.
int16_t ReadByName(CRDMAppDatabase& db, const DbTaskBlock& b, const InstrumentName& name,
                   InstrumentRecord& rec) {
    // Every failed find becomes kInstrumentMissing inside the callback, while a refused lock is
    // answered by ReadOperation itself; callers can therefore tell those two apart.
    return ReadOperation(db, b, ComRec::INSTRUMENT, [&]() -> int16_t {
        return LocalDBInstrumentsDone(
                   db.KeyFindRead(b.dbn, ComKey::INSTRUMENT_NAME, &name, &rec, b.task))
                   ? kDone
                   : kInstrumentMissing;
    });
}

} // namespace

int16_t CLocalDB::GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) {
    // Reading into a local record keeps the caller's record unchanged when the name is not stored
    // or the lock is refused.
    InstrumentRecord rec;
    const int16_t result = ReadByName(m_db, Task(-1), name, rec);
    if (result == kDone) *out = rec;
    return result;
}

// Same lookup as GetInstrumentInfo with two differences: a refused lock is answered as kFailed,
// and out receives four fields while its other fields keep what the caller had in them.
int16_t CLocalDB::ValidateInstrument(InstrumentName name, InstrumentRecord* out) {
    InstrumentRecord rec;
    const int16_t result = ReadByName(m_db, Task(-1), name, rec);
    if (result == DbResult::kLockRefused) return kFailed;
    if (result == kDone) {
        out->updateTime = rec.updateTime;
        out->instrumentId = rec.instrumentId;
        CopyFieldText(out->instrumentName, rec.instrumentName);
        CopyFieldText(out->description, rec.description);
    }
    return result;
}

int16_t CLocalDB::GetInstrumentById(int16_t id, InstrumentRecord* out) {
    const DbTaskBlock& b = Task(-1);
    // An unknown id is answered with kFailed here, not with the 1 that the lookups by name give.
    return ReadOperation(m_db, b, ComRec::INSTRUMENT, [&]() -> int16_t {
        InstrumentRecord rec;
        if (!LocalDBInstrumentsDone(
                m_db.KeyFindRead(b.dbn, ComKey::INSTRUMENT_ID, &id, &rec, b.task)))
            return kFailed;
        *out = rec;
        return kDone;
    });
}

// Appends to list without clearing it. With records in key order A/5, A/7, B/2 the result is A/5
// and B/2, since the inner loop steps over A/7.
int16_t CLocalDB::ReadMultipleInstrument(std::vector<InstrumentRecord>& list) {
    // One entry per name, with the id of the first record of that name in key order.
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::INSTRUMENT, [&]() -> int16_t {
        // KeyFirst sets the position and RecRead then fetches that record, so both must succeed
        // before the loop has a first record to list.
        if (!LocalDBInstrumentsDone(m_db.KeyFirst(b.dbn, ComKey::INSTRUMENT_NAME, b.task)))
            return kNoInstruments;
        InstrumentRecord rec;
        if (!LocalDBInstrumentsDone(m_db.RecRead(ComRec::INSTRUMENT, b.dbn, &rec, b.task)))
            return kNoInstruments;
        for (bool more = true; more;) {
            list.push_back(ListEntry(rec));
            // The name must be copied out before the next read, because KeyNextRead overwrites rec
            // and the comparison below needs the old name.
            const QByteArray name = FieldText(rec.instrumentName).toByteArray();
            // Steps at least once and stops on the first record with another name. That record is
            // already in rec, so the outer loop lists it without a further read.
            do
                more = LocalDBInstrumentsDone(
                    m_db.KeyNextRead(b.dbn, ComKey::INSTRUMENT_NAME, &rec, b.task));
            while (more && FieldText(rec.instrumentName) == name);
        }
        return kListed;
    });
    // Only the refused lock is translated; 1 and 3 from the callback pass through as they are.
    return result == DbResult::kLockRefused ? kListLockRefused : result;
}

// Unlike ReadMultipleInstrument, this appends an entry for each record it reads, so a name stored
// twice appears twice, with both ids.
int16_t CLocalDB::GetAllInstruments(std::vector<InstrumentRecord>& list) {
    const InstrumentName none{};
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::INSTRUMENT, [&]() -> int16_t {
        InstrumentRecord rec;
        // The first record: the one after the empty name.
        for (int32_t r = m_db.ReadGT(b.dbn, ComKey::INSTRUMENT_NAME, &none, &rec, b.task);
             LocalDBInstrumentsDone(r);
             r = m_db.KeyNextRead(b.dbn, ComKey::INSTRUMENT_NAME, &rec, b.task))
            list.push_back(ListEntry(rec));
        return list.empty() ? kDone : kFailed;
    });
    if (result == kDone) ReportNoInstruments();
    return result;
}

void CLocalDB::ReportNoInstruments() {
    win::MessageBox(0, QStringLiteral("No instruments in LDB"), QStringLiteral("LDB Error"),
                    win::MB_OK);
}

int16_t CLocalDB::IsInstrumentTableEmpty() {
    return HasRecords<InstrumentRecord>(m_db, Task(-1), ComRec::INSTRUMENT);
}

int32_t CLocalDB::GetLastInstrumentUpdt() {
    // The largest int32_t is an upper bound that no 32-bit update time can exceed. It sits in a
    // variable because the key is passed by address.
    const int32_t value = INT32_MAX;
    return LastUpdateTime<InstrumentRecord>(m_db, Task(-1), ComRec::INSTRUMENT,
                                            ComKey::INSTRUMENT_UPDT, &value);
}

// The row is found by id and not by record.instrumentId. For id 12 a committed write maps the name
// to 12 when deleteFlag is 0, and to -1 when it is nonzero.
int16_t CLocalDB::WriteInstrumentRecord(int32_t id, InstrumentRecord record, int deleteFlag) {
    const int16_t key = int16_t(id);
    // The reserved fields are cleared in the by-value copy, so the stored bytes do not depend on
    // what the caller left there and the caller's record is not touched.
    std::memset(record.reserved6, 0, sizeof record.reserved6);
    record.reserved15 = 0;
    std::memset(record.reserved42, 0, sizeof record.reserved42);
    const DbTaskBlock& b = Task(-1);
    const int16_t result =
        WriteOperation(m_db, b, ComRec::INSTRUMENT, "w", DbResult::kLockRefused, [&] {
            return AddRewriteOrDelete(m_db, b, ComRec::INSTRUMENT, ComKey::INSTRUMENT_ID, &key,
                                      &record, deleteFlag != 0);
        });
    // The map follows the table: only a committed write changes it.
    if (result == kDone)
        gInstrumentIdMap().Set(FieldText(record.instrumentName), deleteFlag ? int16_t{-1} : key);
    return result;
}

// Sets one map entry per record in record order. Nothing is removed first, so names already in the
// map but not in the table stay, and a refused lock leaves the map as it was without telling the
// caller.
void CLocalDB::FillAllInstrumentMap() {
    const DbTaskBlock& b = Task(-1);
    ReadOperation(m_db, b, ComRec::INSTRUMENT, [&]() -> int16_t {
        InstrumentRecord rec;
        for (int32_t r = m_db.RecFirst(ComRec::INSTRUMENT, b.dbn, &rec, b.task);
             LocalDBInstrumentsDone(r); r = m_db.RecNext(ComRec::INSTRUMENT, b.dbn, &rec, b.task))
            gInstrumentIdMap().Set(FieldText(rec.instrumentName), rec.instrumentId);
        return kDone;
    });
}
