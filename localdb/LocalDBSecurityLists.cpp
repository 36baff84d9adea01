// The multi-record reads of the contract table: all contracts, a search by name, a selection by
// descriptor, the option strikes of a symbol, an index composition's contracts, the symbols and
// expiries of all contracts, and the user's short descriptors with their contracts.

#include "localdb/ContractFields.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

#include <QSet>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kLocalDBSecurityListsWalkEnded = 1;
constexpr int32_t kLocalDBSecurityListsLastAssetToken = 1000;
constexpr int kLocalDBSecurityListsStepsPerLock = 256;
constexpr int32_t kAnyValue = 0; // an expiry or strike of 0 selects any
constexpr int32_t kFuturesStrike = -1;
// GetAllSD
constexpr int16_t kRepeatedText = 0;
constexpr int16_t kNoShortDescriptor = 5;

// The selection a contract must pass: texts begin with the criteria's (a shorter criteria text
// selects by prefix, an empty one anything), a series "XX" and an option type that is empty,
// starts with a blank or is "ALL" or "XX" select any, and an expiry or strike of 0 any.
bool PassesSelection(const ContractRecord& rec, const ContractKey& criteria) {
    const QByteArrayView series = FieldText(criteria.series);
    const QByteArrayView option = FieldText(criteria.optionType);
    const bool anyOption = option.isEmpty() || option.front() == ' ' || option.startsWith("AL") ||
                           option.startsWith("XX");
    return FieldText(rec.instrumentName).startsWith(FieldText(criteria.instrumentName)) &&
           FieldText(rec.symbol).startsWith(FieldText(criteria.symbol)) &&
           (series == "XX" || FieldText(rec.series).startsWith(series)) &&
           (anyOption || FieldText(rec.optionType).startsWith(option)) &&
           (criteria.expiryDate == kAnyValue || criteria.expiryDate == rec.expiryDate) &&
           (criteria.strikePrice == kAnyValue || criteria.strikePrice == rec.strikePrice);
}

// Reads along a key from `first`'s result, handing each record to `use` until it answers false
// or the key ends.
template <class Use>
void LocalDBSecurityListsWalkFrom(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key,
                                  int32_t first, ContractRecord& rec, Use use) {
    for (int32_t r = first; DbOk(r) && use(rec); r = db.KeyNextRead(b.dbn, key, &rec, b.task)) {
    }
}

// Hands each contract whose security name begins with the text to `use`, in name order: 0 when
// a name at or after the text exists (whether it begins with it or not), -2 none, -3.
template <class Use>
int16_t ListByName(CRDMAppDatabase& db, const DbTaskBlock& b, const SecurityNameText& name,
                   Use use) {
    const QByteArrayView text = FieldText(name.text);
    char value[sizeof ContractRecord::securityName];
    SetFieldText(value, text);
    return ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        const int32_t first = db.ReadGE(b.dbn, ComKey::SECURITY_NAME, value, &rec, b.task);
        LocalDBSecurityListsWalkFrom(db, b, ComKey::SECURITY_NAME, first, rec,
                                     [&](const ContractRecord& r) {
                                         if (!FieldText(r.securityName).startsWith(text))
                                             return false;
                                         use(r);
                                         return true;
                                     });
        return DbOk(first) ? kDone : kFailed;
    });
}

bool SameOptionContract(const ContractRecord& a, const ContractRecord& b) {
    return FieldText(a.instrumentName) == FieldText(b.instrumentName) &&
           FieldText(a.symbol) == FieldText(b.symbol) && a.expiryDate == b.expiryDate &&
           a.strikePrice == b.strikePrice && FieldText(a.optionType) == FieldText(b.optionType);
}

} // namespace

int16_t CLocalDB::GetMultipleSecurity(ContractKey, std::vector<ContractRecord>& list) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ForEachInKey<ContractRecord>(
            m_db, b, ComRec::SECURITY, ComKey::SECURITY_CONTRACT,
            [&](const ContractRecord& rec) { list.push_back(FieldsOf(rec, Field::ListView)); });
        return kLocalDBSecurityListsWalkEnded;
    });
}

int16_t CLocalDB::GetMultipleContracts(ContractKey, std::vector<ContractRecord>& list) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ForEachInKey<ContractRecord>(
            m_db, b, ComRec::SECURITY, ComKey::SECURITY_CONTRACT, [&](const ContractRecord& rec) {
                if (rec.token < 1 || rec.token > kLocalDBSecurityListsLastAssetToken)
                    list.push_back(FieldsOf(rec, Field::ListView));
            });
        return kLocalDBSecurityListsWalkEnded;
    });
}

int16_t CLocalDB::GetMultipleSecurityByName(SecurityNameText name,
                                            std::vector<ContractRecord>& list) {
    return ListByName(m_db, Task(-1), name, [&](const ContractRecord& rec) {
        list.push_back(FieldsOf(rec, Field::ListView));
    });
}

int16_t CLocalDB::GetMultipleSecBySelection(ContractKey criteria,
                                            std::vector<ContractRecord>& list) {
    ContractKey start = ContractKeyValue(criteria, criteria.caLevel);
    if (start.expiryDate == kAnyValue) start.expiryDate = -1;
    if (start.strikePrice == kAnyValue) start.strikePrice = -1;
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        const int32_t first = m_db.ReadGE(b.dbn, ComKey::SECURITY_CONTRACT, &start, &rec, b.task);
        // Every record to the end of the key: the selection does not stop the walk.
        LocalDBSecurityListsWalkFrom(
            m_db, b, ComKey::SECURITY_CONTRACT, first, rec, [&](const ContractRecord& r) {
                if (PassesSelection(r, criteria))
                    list.push_back(
                        FieldsOf(r, Field::ListView | Field::FlagText | Field::Values116And120));
                return true;
            });
        return DbOk(first) ? kDone : kFailed;
    });
}

int16_t CLocalDB::GetMultipleSecByNameSelection(SecurityNameText name, ContractKey criteria,
                                                std::vector<ContractRecord>& list) {
    return ListByName(m_db, Task(-1), name, [&](const ContractRecord& rec) {
        if (PassesSelection(rec, criteria))
            list.push_back(
                FieldsOf(rec, Field::ListView | Field::FlagText | Field::Values116And120));
    });
}

int16_t CLocalDB::GetOptionContracts(ContractKey criteria, std::vector<ContractRecord>& list,
                                     int matchExpiry, int matchStrike) {
    ContractKey start = ContractKeyValue(criteria, 0);
    SetFieldText(start.series, "");
    const QByteArrayView option = FieldText(criteria.optionType);
    const DbTaskBlock& b = Task(-1);
    const size_t before = list.size();
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        ContractRecord previous;
        bool remembered = false;
        const int32_t first = m_db.ReadGT(b.dbn, ComKey::SECURITY_CONTRACT, &start, &rec, b.task);
        LocalDBSecurityListsWalkFrom(
            m_db, b, ComKey::SECURITY_CONTRACT, first, rec, [&](const ContractRecord& r) {
                // Past the symbol nothing more can be listed.
                if (FieldText(r.instrumentName) != FieldText(criteria.instrumentName) ||
                    FieldText(r.symbol) != FieldText(criteria.symbol))
                    return false;
                // Two records of one option contract in a row (another series or level) end it.
                if (remembered && SameOptionContract(r, previous)) return false;
                previous = r;
                remembered = true;
                if (r.strikePrice == kFuturesStrike ||
                    (matchExpiry && r.expiryDate != criteria.expiryDate) ||
                    (matchStrike && r.strikePrice != criteria.strikePrice) ||
                    (option != "ALL" && FieldText(r.optionType) != option))
                    return true;
                list.push_back(FieldsOf(r, Field::Descriptor));
                remembered = false;
                return true;
            });
        return list.size() > before ? kDone : kFailed;
    });
}

int16_t CLocalDB::GetMultipleSecRecord(ContractKey, std::vector<ContractRecord>& list, int flag) {
    constexpr int16_t kNotListed = 0;
    if (flag) return kNotListed;
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ForEachInKey<ContractRecord>(
            m_db, b, ComRec::SECURITY, ComKey::SECURITY_CONTRACT, [&](const ContractRecord& rec) {
                list.push_back(FieldsOf(rec, Field::Token | Field::Expiry | Field::Strike |
                                                 Field::TickerBits));
            });
        return kLocalDBSecurityListsWalkEnded;
    });
}

int16_t CLocalDB::ReadMultipleSec(int32_t firstToken, std::vector<ContractRecord>& list,
                                  std::span<const IndexCompositionEntry> composition) {
    const DbTaskBlock& b = Task(-1);
    // The status of the find, as the engine wrapper folds it: 0 found, 1 not.
    const auto lookUp = [&](int32_t token) -> int16_t {
        ContractRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &rec, b.task)))
            return 1;
        list.push_back(FieldsOf(rec, Field::Descriptor | Field::Value96));
        return 0;
    };
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        int16_t status = lookUp(firstToken);
        // The first entry stands for the given token; the entries after it are read up to the
        // first token 0, and past the caller's entries as if it came there.
        for (size_t i = 1, looked = 1;; ++i, ++looked) {
            if (looked == kMostCompositionTokens) return kCompositionTooLong;
            const int32_t token = i < composition.size() ? composition[i].token : 0;
            status = lookUp(token);
            if (token == 0) return status;
        }
    });
}

int16_t CLocalDB::CollectContractSymbols(QHash<QByteArray, QByteArray>* securities,
                                         QHash<QByteArray, QByteArray>* contracts,
                                         int32_t tokenLimit) {
    const DbTaskBlock& b = Task(-1);
    QList<int32_t> expiries;
    QSet<int32_t> collected;
    const auto collect = [&](const ContractRecord& rec) {
        const QByteArray symbol = FieldText(rec.symbol).toByteArray();
        if (rec.token < tokenLimit) {
            securities->insert(symbol, symbol);
            return;
        }
        contracts->insert(symbol, symbol);
        if (rec.expiryDate > 0 && !collected.contains(rec.expiryDate)) {
            collected.insert(rec.expiryDate);
            expiries.append(rec.expiryDate);
        }
    };
    // A few hundred steps under each lock, so that the walk never holds the table for long.
    bool first = true;
    bool more = true;
    while (more) {
        more = false;
        ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
            for (int i = 0; i < kLocalDBSecurityListsStepsPerLock; ++i, first = false) {
                ContractRecord rec;
                int32_t r = first ? m_db.KeyFirst(b.dbn, ComKey::SECURITY_TOKEN, b.task)
                                  : m_db.KeyNext(b.dbn, ComKey::SECURITY_TOKEN, b.task);
                if (DbOk(r)) r = m_db.RecRead(ComRec::SECURITY, b.dbn, &rec, b.task);
                if (DbFailed(r)) return kDone;
                collect(rec);
            }
            more = true;
            return kDone;
        });
        if (first) return kFailed;
    }
    FillSpreadExpiryLists(expiries);
    return kDone;
}

int16_t CLocalDB::GetAllSD(std::vector<ContractRecord>& securities,
                           std::vector<ShortDescRecord>& descriptors, int16_t slot) {
    const DbTaskBlock* idv = Block(slot);
    const DbTaskBlock& common = Task(-1);
    if (!idv) return DbResult::kBadSlot;
    if (DbFailed(m_db.RecLock(IdvRec::SHORT_DESC, idv->dbn, "r", idv->task))) return kLockRefused;
    if (DbFailed(m_db.RecLock(ComRec::SECURITY, common.dbn, "r", common.task))) {
        m_db.RecFree(IdvRec::SHORT_DESC, idv->dbn, idv->task);
        return kLockRefused;
    }
    ShortDescRecord sd;
    int32_t r = m_db.RecFirst(IdvRec::SHORT_DESC, idv->dbn, &sd, idv->task);
    int16_t result = DbOk(r) ? kLocalDBSecurityListsWalkEnded : kNoShortDescriptor;
    QByteArray previous;
    for (bool first = true; DbOk(r);
         first = false, r = m_db.RecNext(IdvRec::SHORT_DESC, idv->dbn, &sd, idv->task)) {
        const QByteArray text = FieldText(sd.text).toByteArray();
        if (!first && text == previous) {
            result = kRepeatedText;
            break;
        }
        previous = text;
        ContractRecord rec;
        if (DbFailed(
                m_db.KeyFindRead(common.dbn, ComKey::SECURITY_TOKEN, &sd.token, &rec, common.task)))
            continue;
        securities.push_back(FieldsOf(rec, Field::Descriptor));
        ShortDescRecord entry = sd;
        entry.token = 0; // the list takes the descriptor's bytes after the token
        descriptors.push_back(entry);
    }
    m_db.RecFree(ComRec::SECURITY, common.dbn, common.task);
    m_db.RecFree(IdvRec::SHORT_DESC, idv->dbn, idv->task);
    return result;
}
