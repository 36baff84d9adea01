// The symbol-wise order quantity limits of the individual database (SUOQL_LIMIT, one record per
// symbol) and the time stamps of the last SUOQL data received (SUOQL_TIME, one record), kept
// from the host's download and responses.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvKey::SUOQL_LIMIT_SYMBOL;
using IdvRec::SUOQL_LIMIT;
using IdvRec::SUOQL_TIME;

constexpr int16_t kSuoqlRecordsNone = 1;
constexpr char kDeleteFlag = 'Y';

// A locked read of one limit record: 0 copied, `none` when the read finds nothing, -3 refused.
template <class ReadFn>
int16_t ReadLimit(CRDMAppDatabase& db, const DbTaskBlock* b, SuoqlLimitRecord* out, int16_t none,
                  ReadFn read) {
    if (!b) return none;
    return ReadOperation(db, *b, SUOQL_LIMIT, [&]() -> int16_t {
        SuoqlLimitRecord rec;
        if (DbFailed(read(rec))) return none;
        *out = rec;
        return kDone;
    });
}

// The used quantity moved by a delta, never below 0.
int32_t Moved(int32_t used, int32_t delta) {
    const int64_t sum = int64_t(used) + delta;
    return int32_t(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

// Deletes, rewrites or adds the record of a symbol: a found record is deleted when `remove`,
// else rewritten; a missing one is added unless `remove`. False when the engine failed.
bool SuoqlRecordsApply(CRDMAppDatabase& db, const DbTaskBlock& b, const SuoqlSymbol& symbol,
                       const SuoqlLimitRecord& record, bool remove) {
    const Lookup found = LookupOf(db.KeyFind(b.dbn, SUOQL_LIMIT_SYMBOL, &symbol, b.task));
    if (found == Lookup::Failed) return false;
    if (found == Lookup::Found)
        return DbOk(remove ? db.Delete(b.dbn, b.task) : db.RecWrite(b.dbn, &record, b.task));
    return remove || DbOk(db.FillNew(SUOQL_LIMIT, b.dbn, &record, b.task));
}

// Sets the time record to the message's two values: 0 when it existed, kSuoqlRecordsAdded when it
// was added, -3 when its lock is refused, -2 when the engine failed.
constexpr int16_t kSuoqlRecordsAdded = 1;
int16_t StoreTimes(CRDMAppDatabase& db, const DbTaskBlock& b, const SuoqlTimeRecord& times) {
    return WriteOperation(db, b, SUOQL_TIME, "w", kLockRefused, [&]() -> int16_t {
        SuoqlTimeRecord stored;
        const Lookup found = LookupOf(db.RecFirst(SUOQL_TIME, b.dbn, &stored, b.task));
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Found)
            return DbOk(db.RecWrite(b.dbn, &times, b.task)) ? kDone : kFailed;
        return DbOk(db.FillNew(SUOQL_TIME, b.dbn, &times, b.task)) ? kSuoqlRecordsAdded : kFailed;
    });
}

SuoqlTimeRecord TimesAt(QByteArrayView message, int offset) {
    SuoqlTimeRecord times;
    std::memcpy(&times, message.data() + offset, sizeof times);
    return times;
}

// The limits of a message, changed by `apply` under lock w on SUOQL_LIMIT, and its time stamps
// in one change: times stored without their limits would keep the limits from ever being asked
// for again. The time record's answer (0 it existed, kSuoqlRecordsAdded added); -2 when anything
// failed or a lock was refused, and then nothing is written.
template <class SuoqlRecordsApply>
int16_t StoreWithTimes(CRDMAppDatabase& db, const DbTaskBlock& b, const SuoqlTimeRecord& times,
                       SuoqlRecordsApply apply) {
    OperationTransaction txn(db, b.task);
    if (!txn.Begun()) return kFailed;
    const int16_t stored = WriteOperation(db, b, SUOQL_LIMIT, "w", kLockRefused, apply) == kDone
                               ? StoreTimes(db, b, times)
                               : kFailed;
    if (stored != kDone && stored != kSuoqlRecordsAdded) {
        txn.Abort();
        return kFailed;
    }
    return DbFailed(txn.End()) ? kFailed : stored;
}

} // namespace

int16_t CLocalDB::ReadSUOQLFirstRecord(SuoqlLimitRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return ReadLimit(m_db, b, out, kSuoqlRecordsNone, [&](SuoqlLimitRecord& rec) {
        const int32_t first = m_db.KeyFirst(b->dbn, SUOQL_LIMIT_SYMBOL, b->task);
        return DbOk(first) ? m_db.RecRead(SUOQL_LIMIT, b->dbn, &rec, b->task) : first;
    });
}

int16_t CLocalDB::ReadSUOQLRecordGT(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                                    int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return ReadLimit(m_db, b, out, kSuoqlRecordsNone, [&](SuoqlLimitRecord& rec) {
        return m_db.ReadGT(b->dbn, SUOQL_LIMIT_SYMBOL, symbol, &rec, b->task);
    });
}

int16_t CLocalDB::ReadSUOQLRecordEQ(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                                    int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return ReadLimit(m_db, b, out, kSuoqlRecordsNone, [&](SuoqlLimitRecord& rec) {
        return m_db.KeyFindRead(b->dbn, SUOQL_LIMIT_SYMBOL, symbol, &rec, b->task);
    });
}

int16_t CLocalDB::ReadSUOQLRecord(SuoqlSymbol symbol, SuoqlLimitRecord* out, int16_t slot) {
    const int16_t result = ReadSUOQLRecordEQ(&symbol, out, slot);
    return result == kDone ? kDone : kFailed;
}

int16_t CLocalDB::CheckSymbolInSUOQLLDB(const SuoqlSymbol* symbol, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSuoqlRecordsNone;
    const int16_t result = ReadOperation(m_db, *b, SUOQL_LIMIT, [&]() -> int16_t {
        return DbOk(m_db.KeyFind(b->dbn, SUOQL_LIMIT_SYMBOL, symbol, b->task)) ? kDone : kSuoqlRecordsNone;
    });
    return result == kDone ? kDone : kSuoqlRecordsNone;
}

int16_t CLocalDB::RewriteSUOQLLDB(int16_t slot, SuoqlSymbol symbol,
                                  const SuoqlLimitRecord* record) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSuoqlRecordsNone;
    return WriteOperation(
        m_db, *b, SUOQL_LIMIT, "w", kSuoqlRecordsNone,
        [&]() -> int16_t {
            if (DbFailed(m_db.KeyFind(b->dbn, SUOQL_LIMIT_SYMBOL, &symbol, b->task))) return kSuoqlRecordsNone;
            return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kSuoqlRecordsNone;
        },
        kSuoqlRecordsNone);
}

void CLocalDB::AddSUOQLUsedQty(SuoqlSymbol symbol, int32_t firstDelta, int32_t secondDelta,
                               int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return;
    WriteOperation(m_db, *b, SUOQL_LIMIT, "w", kLockRefused, [&]() -> int16_t {
        SuoqlLimitRecord rec;
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b->dbn, SUOQL_LIMIT_SYMBOL, &symbol, &rec, b->task));
        if (found != Lookup::Found) return found == Lookup::Failed ? kFailed : kDone;
        rec.firstUsedQuantity = Moved(rec.firstUsedQuantity, firstDelta);
        rec.secondUsedQuantity = Moved(rec.secondUsedQuantity, secondDelta);
        return DbOk(m_db.RecWrite(b->dbn, &rec, b->task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::UpdateSUOQLFromDownload(QByteArrayView message, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    // A message too short for its time stamps and entry count is dropped whole.
    if (!b || message.size() < SuoqlMessage::kDownloadCount + qsizetype(sizeof(int16_t)))
        return kFailed;
    int16_t count = 0;
    std::memcpy(&count, message.data() + SuoqlMessage::kDownloadCount, sizeof count);
    // The entries the message holds, however many its count claims.
    const qsizetype room = std::max<qsizetype>(message.size() - SuoqlMessage::kDownloadEntries, 0) /
                           qsizetype(sizeof(SuoqlDownloadEntry));
    const qsizetype entries = std::min<qsizetype>(std::max<int16_t>(count, 0), room);
    const auto apply = [&]() -> int16_t {
        for (qsizetype i = 0; i < entries; ++i) {
            SuoqlDownloadEntry entry;
            std::memcpy(&entry, message.data() + SuoqlMessage::kDownloadEntries + i * sizeof entry,
                        sizeof entry);
            SuoqlLimitRecord rec{};
            SetFieldText(rec.symbol, TrimmedRight(FieldText(entry.symbol)));
            rec.firstLimit = entry.firstLimit;
            rec.firstUsedQuantity = entry.firstUsedQuantity;
            rec.secondLimit = entry.secondLimit;
            rec.secondUsedQuantity = entry.secondUsedQuantity;
            SuoqlSymbol symbol{};
            SetFieldText(symbol.text, FieldText(rec.symbol));
            if (!SuoqlRecordsApply(m_db, *b, symbol, rec, entry.deleteFlag == kDeleteFlag))
                return kFailed;
        }
        return kDone;
    };
    // 0 when the time record existed; -2 when it was added, or nothing could be written.
    return StoreWithTimes(m_db, *b, TimesAt(message, SuoqlMessage::kDownloadTimes), apply) == kDone
               ? kDone
               : kFailed;
}

int16_t CLocalDB::UpdateSUOQLLDBOnResponse(SuoqlLimitRecord record, SuoqlSymbol symbol,
                                           QByteArrayView message, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b || message.size() < SuoqlMessage::kResponseTimes + qsizetype(sizeof(SuoqlTimeRecord)))
        return kDone;
    const bool remove = message[SuoqlMessage::kResponseDeleteFlag] == kDeleteFlag;
    // 0 when the time record existed, 1 when it was added; -2 when nothing could be written.
    return StoreWithTimes(m_db, *b, TimesAt(message, SuoqlMessage::kResponseTimes), [&] {
        return SuoqlRecordsApply(m_db, *b, symbol, record, remove) ? kDone : kFailed;
    });
}

int16_t CLocalDB::ReadSUOQLTime(SuoqlTimeRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const int16_t result = ReadOperation(m_db, *b, SUOQL_TIME, [&]() -> int16_t {
        SuoqlTimeRecord rec;
        if (DbFailed(m_db.RecFirst(SUOQL_TIME, b->dbn, &rec, b->task))) return kFailed;
        *out = rec;
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}
