// What a user keeps from one day to the next in the individual database for order entry and the
// portfolio monitor: the order-entry defaults (one record), the transaction cost rates per
// instrument and the last request sequence number (one record).

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_ENTRY_DEFAULTS;
using IdvRec::TRANSACTION_COST;
using IdvRec::UNIQUE_SEQ_NO;

// Lookup value of TRANSACTION_COST_INSTRUMENT: the name, at most 6 characters, and its NUL.
struct CostName {
    char text[8];
};
CostName CostNameOf(const TransactionCostRecord& record) {
    CostName name{};
    const QByteArrayView text = FieldText(record.instrumentName);
    SetFieldText(name.text, text.first(std::min<qsizetype>(text.size(), 6)));
    return name;
}

int16_t Written(int32_t status) {
    return DbOk(status) ? kDone : kFailed;
}

// The instrument classes that take transaction cost records.
bool OfKind(int16_t instrumentId, int32_t kind) {
    if (kind == CostInstrumentKind::kFutures)
        return instrumentId > InstrumentIds::kLastCash &&
               instrumentId <= InstrumentIds::kLastFutures;
    return instrumentId > InstrumentIds::kLastFutures;
}

} // namespace

// --- order-entry defaults ---

int16_t CLocalDB::GetOrderEntryDefaults(OrderEntryDefaults* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const int16_t result = ReadOperation(m_db, *b, ORDER_ENTRY_DEFAULTS, [&]() -> int16_t {
        OrderEntryDefaultsRecord rec;
        if (DbFailed(m_db.RecFirst(ORDER_ENTRY_DEFAULTS, b->dbn, &rec, b->task))) return kFailed;
        SetFieldText(out->defaultQuantity, FieldText(rec.defaultQuantity));
        SetFieldText(out->remarks, FieldText(rec.remarks));
        SetFieldText(out->accountNumber, FieldText(rec.accountNumber));
        out->zero34 = 0;
        out->quantityChoice = rec.quantityChoice;
        out->marketType = rec.marketType;
        out->proClient = rec.proClient;
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}

int16_t CLocalDB::StoreOrderEntryDefaults(OrderEntryDefaults defaults, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, ORDER_ENTRY_DEFAULTS, "w", kFailed, [&]() -> int16_t {
        OrderEntryDefaultsRecord rec{};
        const Lookup stored = LookupOf(m_db.RecFirst(ORDER_ENTRY_DEFAULTS, b->dbn, &rec, b->task));
        if (stored == Lookup::Failed) return kFailed;
        SetFieldText(rec.defaultQuantity, FieldText(defaults.defaultQuantity));
        SetFieldText(rec.remarks, FieldText(defaults.remarks));
        SetFieldText(rec.accountNumber, FieldText(defaults.accountNumber));
        rec.quantityChoice = defaults.quantityChoice;
        rec.marketType = defaults.marketType;
        rec.proClient = defaults.proClient;
        return Written(stored == Lookup::Found
                           ? m_db.RecWrite(b->dbn, &rec, b->task)
                           : m_db.FillNew(ORDER_ENTRY_DEFAULTS, b->dbn, &rec, b->task));
    });
}

int16_t CLocalDB::RestoreOrderEntryDefaults(const OrderEntryDefaultsRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // Yesterday's remarks are not carried over.
    OrderEntryDefaultsRecord rec = *record;
    std::fill(std::begin(rec.remarks), std::end(rec.remarks), '\0');
    rec.zero34 &= int16_t(0xFF00);
    return WriteOperation(m_db, *b, ORDER_ENTRY_DEFAULTS, "w", kLockRefused, [&] {
        return Written(m_db.FillNew(ORDER_ENTRY_DEFAULTS, b->dbn, &rec, b->task));
    });
}

// --- transaction costs ---

int16_t CLocalDB::AddTransactionCostToDB(const TransactionCostRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const CostName name = CostNameOf(*record);
    return WriteOperation(m_db, *b, TRANSACTION_COST, "w", kLockRefused, [&] {
        return AddRewriteOrDelete(m_db, *b, TRANSACTION_COST, IdvKey::TRANSACTION_COST_INSTRUMENT,
                                  &name, record, false);
    });
}

int16_t CLocalDB::ReadTransactionCostFromDB(TransactionCostRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const CostName name = CostNameOf(*record);
    return ReadOperation(m_db, *b, TRANSACTION_COST, [&]() -> int16_t {
        TransactionCostRecord rec;
        if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::TRANSACTION_COST_INSTRUMENT, &name, &rec,
                                      b->task)))
            return kFailed;
        *record = rec;
        return kDone;
    });
}

int16_t CLocalDB::ReadTransactionCostFromDBFirstRecord(TransactionCostRecord* out, int32_t kind,
                                                       int16_t slot) {
    if (kind != CostInstrumentKind::kFutures && kind != CostInstrumentKind::kOptions)
        return kFailed;
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // The instrument id of a record's name; a name the instrument table does not hold is none.
    auto instrumentId = [this](const TransactionCostRecord& rec) -> int16_t {
        InstrumentName name{};
        SetFieldText(name.name, FieldText(CostNameOf(rec).text));
        InstrumentRecord instrument{};
        return ValidateInstrument(name, &instrument) == kDone ? instrument.instrumentId : -1;
    };
    return ReadOperation(m_db, *b, TRANSACTION_COST, [&]() -> int16_t {
        TransactionCostRecord rec;
        for (int32_t r = m_db.RecFirst(TRANSACTION_COST, b->dbn, &rec, b->task); DbOk(r);
             r = m_db.RecNext(TRANSACTION_COST, b->dbn, &rec, b->task)) {
            if (!OfKind(instrumentId(rec), kind)) continue;
            *out = rec;
            return kDone;
        }
        return kFailed;
    });
}

void CLocalDB::UpdateTransactionCostTableForNewInstruments(int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return;
    // A new futures or options instrument takes the rates of the first instrument of its class
    // that has them. Which instruments there are, which have rates and whose rates those are is
    // read whole first: a read that failed is never taken for an instrument without rates (its
    // own would be overwritten) or for the first of a class. The new records come in together.
    std::map<QByteArray, int16_t> ids; // the instruments by the names the rates are kept under
    const DbTaskBlock& common = Task(-1);
    const int16_t listed = ReadOperation(m_db, common, ComRec::INSTRUMENT, [&]() -> int16_t {
        const Lookup walked = WalkRecords<InstrumentRecord>(
            m_db, common, ComRec::INSTRUMENT, [&](const InstrumentRecord& instrument) {
                TransactionCostRecord named{};
                SetFieldText(named.instrumentName, FieldText(instrument.instrumentName));
                ids.emplace(FieldText(CostNameOf(named).text).toByteArray(),
                            instrument.instrumentId);
            });
        return walked == Lookup::Failed ? kFailed : kDone;
    });
    if (listed != kDone) return;
    if (ids.empty()) {
        ReportNoInstruments();
        return;
    }
    WriteOperation(m_db, *b, TRANSACTION_COST, "w", kLockRefused, [&]() -> int16_t {
        std::optional<TransactionCostRecord> futures, options;
        std::set<QByteArray> withRates;
        const Lookup walked = WalkRecords<TransactionCostRecord>(
            m_db, *b, TRANSACTION_COST, [&](const TransactionCostRecord& rec) {
                const QByteArray name = FieldText(CostNameOf(rec).text).toByteArray();
                withRates.insert(name);
                const auto id = ids.find(name);
                if (id == ids.end()) return;
                if (!futures && OfKind(id->second, CostInstrumentKind::kFutures)) futures = rec;
                if (!options && OfKind(id->second, CostInstrumentKind::kOptions)) options = rec;
            });
        if (walked == Lookup::Failed) return kFailed;
        for (const auto& [name, id] : ids) {
            if (id <= InstrumentIds::kLastCash || withRates.count(name)) continue;
            const std::optional<TransactionCostRecord>& first =
                id <= InstrumentIds::kLastFutures ? futures : options;
            if (!first) continue;
            TransactionCostRecord rec = *first;
            SetFieldText(rec.instrumentName, name);
            if (DbFailed(m_db.FillNew(TRANSACTION_COST, b->dbn, &rec, b->task))) return kFailed;
        }
        return kDone;
    });
}

int16_t CLocalDB::RestoreTransactionCost(const std::vector<TransactionCostRecord>& records,
                                         int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    if (records.empty()) return kDone;
    return WriteOperation(m_db, *b, TRANSACTION_COST, "w", kLockRefused, [&]() -> int16_t {
        for (const TransactionCostRecord& rec : records)
            if (DbFailed(m_db.FillNew(TRANSACTION_COST, b->dbn, &rec, b->task))) return kFailed;
        return kDone;
    });
}

// --- the request sequence number ---

int16_t CLocalDB::GetUniqueSeqNo(int32_t* number, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return ReadOperation(m_db, *b, UNIQUE_SEQ_NO, [&]() -> int16_t {
        int32_t stored = 0;
        if (DbFailed(m_db.RecFirst(UNIQUE_SEQ_NO, b->dbn, &stored, b->task))) return kFailed;
        *number = stored;
        return kDone;
    });
}

// Writes the number into the one record, or adds the record; with `onlyHigher` a stored
// number that is not lower stays.
int16_t CLocalDB::WriteUniqueSeqNo(int32_t number, bool onlyHigher, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, UNIQUE_SEQ_NO, "w", kLockRefused, [&]() -> int16_t {
        int32_t stored = 0;
        const Lookup found = LookupOf(m_db.RecFirst(UNIQUE_SEQ_NO, b->dbn, &stored, b->task));
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Missing)
            return Written(m_db.FillNew(UNIQUE_SEQ_NO, b->dbn, &number, b->task));
        if (onlyHigher && stored >= number) return kDone;
        return Written(m_db.RecWrite(b->dbn, &number, b->task));
    });
}

int16_t CLocalDB::StoreUniqueSeqNo(int32_t number, int16_t slot) {
    return WriteUniqueSeqNo(number, false, slot);
}

int16_t CLocalDB::RestoreUniqueSeqNo(int32_t number, int16_t slot) {
    // Yesterday's number never takes the place of a higher one already in use today, so no
    // number is handed out twice.
    return WriteUniqueSeqNo(number, true, slot);
}
