// The position tables of the net-position engine: the clients' opening positions, the opening
// positions of the cumulative computation and the cumulative position file's lines, all in the
// individual database of the currency-derivatives market.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <climits>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using NetPosRead::kAppended;
using NetPosRead::kNone;

// The cumulative table and its key file.
constexpr std::array<int, 2> kCumNetPosFiles = {100, 101};
constexpr int16_t kCumSlot = 1;

// A list read under lock "r": 0 when the lock is refused, 9 when nothing was appended, -2 when
// something was.
template <class Record, class Walk>
int16_t ListOf(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
               std::vector<Record>& out, Walk walk) {
    const size_t before = out.size();
    const int16_t result = ReadOperation(db, b, recordType, [&]() -> int16_t {
        walk();
        return kDone;
    });
    if (result == kLockRefused) return NetPosRead::kLockRefused;
    return out.size() > before ? kAppended : kNone;
}

// Appends the record at or after `value` on `key` and every one after it.
template <class Record>
void AppendFrom(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value,
                std::vector<Record>& out) {
    WalkFrom<Record>(
        db, b, key, true, [&](Record& rec) { return db.ReadGE(b.dbn, key, value, &rec, b.task); },
        [&](const Record& rec) {
            out.push_back(rec);
            return true;
        });
}

// Adds one record's quantities and values to another's; a quantity stops at the int32 range.
void AddPosition(CumNetPosRecord& into, const CumNetPosRecord& rec) {
    const auto add = [](int32_t a, int32_t b) {
        return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
    };
    into.buyQty = add(into.buyQty, rec.buyQty);
    into.sellQty = add(into.sellQty, rec.sellQty);
    into.buyValue += rec.buyValue;
    into.sellValue += rec.sellValue;
}

} // namespace

int16_t CLocalDB::UpdateNetPos(OpNpKey key, OpNpRecord record, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return WriteOperation(m_db, b, IdvRec::OPEN_NET_POSITION, "w", kFailed, [&]() -> int16_t {
        return AddRewriteOrDelete(m_db, b, IdvRec::OPEN_NET_POSITION, IdvKey::OPEN_NET_POSITION_KEY,
                                  &key, &record, false);
    });
}

int16_t CLocalDB::GetOpNpInfo(OpNpKey key, OpNpRecord* out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    // A refused lock is told apart from a found record.
    return ReadOperation(m_db, b, IdvRec::OPEN_NET_POSITION, [&]() -> int16_t {
        OpNpRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, IdvKey::OPEN_NET_POSITION_KEY, &key, &rec, b.task)))
            return kFailed;
        *out = rec;
        return kDone;
    });
}

int16_t CLocalDB::GetOpNpDetails(OpNpKey key, std::vector<OpNpRecord>& out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ListOf(m_db, b, IdvRec::OPEN_NET_POSITION, out,
                  [&] { AppendFrom(m_db, b, IdvKey::OPEN_NET_POSITION_KEY, &key, out); });
}

int16_t CLocalDB::GetMultipleOpNpInfo(std::vector<OpNpRecord>& out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ListOf(m_db, b, IdvRec::OPEN_NET_POSITION, out, [&] {
        ForEachInKey<OpNpRecord>(m_db, b, IdvRec::OPEN_NET_POSITION, IdvKey::OPEN_NET_POSITION_KEY,
                                 [&](const OpNpRecord& rec) { out.push_back(rec); });
    });
}

void CLocalDB::GetAllCummulativeNetPositionData(QMap<QByteArray, CumNetPosRecord>& map) {
    const DbTaskBlock& b = Task(kCumSlot);
    ReadOperation(m_db, b, IdvRec::CUM_NET_POSITION, [&]() -> int16_t {
        ForEachRecord<CumNetPosRecord>(
            m_db, b, IdvRec::CUM_NET_POSITION, [&](const CumNetPosRecord& rec) {
                QByteArray expiry;
                gHandler.FormatHostDate(rec.expiryDate, expiry);
                const QByteArray key =
                    FieldText(rec.instrumentName).toByteArray() +
                    FieldText(rec.symbol).toByteArray() + expiry +
                    QByteArray::number(rec.strikePrice) + FieldText(rec.optionType).toByteArray() +
                    QByteArray::number(rec.clientPro) + FieldText(rec.accountCode).toByteArray() +
                    FieldText(rec.participant).toByteArray();
                // Records of one key (a table filled before uploads merged their lines) are
                // one position: their figures add, none is dropped.
                const auto at = map.find(key);
                if (at == map.end())
                    map.insert(key, rec);
                else
                    AddPosition(*at, rec);
            });
        return kDone;
    });
}

int16_t CLocalDB::WriteNetPosition(const std::vector<CumNetPosRecord>& records) {
    // The table is replaced as a whole in one transaction: a refused add or a failure leaves
    // the positions as they were, never an emptied table.
    const DbTaskBlock& b = Task(kCumSlot);
    constexpr int16_t kRefused = NetPosRead::kWriteRefused;
    return WriteOperation(
        m_db, b, IdvRec::CUM_NET_POSITION, "x", kRefused,
        [&]() -> int16_t {
            if (!InitFiles(b, kCumNetPosFiles)) return kRefused;
            for (const CumNetPosRecord& rec : records)
                if (DbFailed(m_db.FillNew(IdvRec::CUM_NET_POSITION, b.dbn, &rec, b.task)))
                    return kRefused;
            return kDone;
        },
        kRefused);
}

int16_t CLocalDB::InitializeCummulativeNetPosInfo() {
    return ReinitInTransaction(Block(kCumSlot), false, kCumNetPosFiles, kLockRefused);
}

void CLocalDB::GetAllCumNetPositionRecords(std::vector<CumNetPosRecord>& out) {
    const DbTaskBlock& b = Task(kCumSlot);
    ReadOperation(m_db, b, IdvRec::CUM_NET_POSITION, [&]() -> int16_t {
        ForEachRecord<CumNetPosRecord>(m_db, b, IdvRec::CUM_NET_POSITION,
                                       [&](const CumNetPosRecord& rec) { out.push_back(rec); });
        return kDone;
    });
}

int16_t CLocalDB::GetMultipleProOpNpInfo(std::vector<ProOpNpRecord>& out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ListOf(m_db, b, IdvRec::PRO_OPEN_NET_POSITION, out, [&] {
        ForEachInKey<ProOpNpRecord>(m_db, b, IdvRec::PRO_OPEN_NET_POSITION,
                                    IdvKey::PRO_OPEN_NET_POSITION_KEY,
                                    [&](const ProOpNpRecord& rec) { out.push_back(rec); });
    });
}

int16_t CLocalDB::GetOpNpProDetails(ProOpNpKey criteria, std::vector<ProOpNpRecord>& out,
                                    int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ListOf(m_db, b, IdvRec::PRO_OPEN_NET_POSITION, out,
                  [&] { AppendFrom(m_db, b, IdvKey::PRO_OPEN_NET_POSITION_KEY, &criteria, out); });
}

int16_t CLocalDB::GetOpNpInSeq(std::vector<ProOpNpRecord>& out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ListOf(m_db, b, IdvRec::PRO_OPEN_NET_POSITION, out, [&] {
        ForEachRecord<ProOpNpRecord>(m_db, b, IdvRec::PRO_OPEN_NET_POSITION,
                                     [&](const ProOpNpRecord& rec) { out.push_back(rec); });
    });
}
