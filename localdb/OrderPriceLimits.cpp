// Order price limits in the individual database of market 1: the user's settings per
// instrument and side, and the buy and sell ranges derived from them and from the exchange's
// price range of every contract of a limited instrument; and the common database's mark that
// its daily files were re-initialised once.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/PriceLimitDerivation.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordReads.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <span>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_ENTRY_LIMIT;
using IdvRec::USER_PRICE_LIMIT;
using namespace PriceLimitResult;

// The settings and limits live in the individual database of the currency-derivatives market.
constexpr int16_t kLimitsSlot = 1;
constexpr qsizetype kNameLength = 6;

// A contract as the derivation sees it: what names its limit record and what the limits
// derive from.
struct LimitedContract {
    OrderEntryLimitKey key;
    PriceLimits::ContractRange range;
};

// Texts of a fixed width, blank-padded or NUL-terminated, trailing blanks removed.
template <std::size_t N> void OrderPriceLimitsSetTrimmed(char (&to)[N], QByteArrayView text) {
    SetFieldText(to,
                 TrimmedRight(text.first(qsizetype(strnlen(text.data(), size_t(text.size()))))));
}

LimitedContract FromContract(const ContractRecord& c) {
    LimitedContract l{};
    OrderPriceLimitsSetTrimmed(l.key.instrumentName, FieldText(c.instrumentName));
    OrderPriceLimitsSetTrimmed(l.key.symbol, FieldText(c.symbol));
    l.key.expiry = c.expiryDate;
    l.key.strikePrice = c.strikePrice;
    OrderPriceLimitsSetTrimmed(l.key.optionType, FieldText(c.optionType));
    // The contract record keeps the base price at 272.
    l.range = {c.priceRangeLow, c.priceRangeHigh, c.faceValue, c.tickSize};
    return l;
}

// A contract-information message too short for the fields read gives none.
std::optional<LimitedContract> FromMessage(QByteArrayView m) {
    namespace at = ContractInfoMessage;
    if (m.size() < at::kSize) return std::nullopt;
    auto number = [&](int offset) { return ReadAt<int32_t>(m.data(), offset); };
    LimitedContract l{};
    OrderPriceLimitsSetTrimmed(l.key.instrumentName, m.sliced(at::kInstrumentName, kNameLength));
    OrderPriceLimitsSetTrimmed(l.key.symbol, m.sliced(at::kSymbol, 10));
    l.key.expiry = number(at::kExpiry);
    l.key.strikePrice = number(at::kStrikePrice);
    OrderPriceLimitsSetTrimmed(l.key.optionType, m.sliced(at::kOptionType, 2));
    l.range = {number(at::kPriceRangeLow), number(at::kPriceRangeHigh), number(at::kBasePrice),
               number(at::kTickSize)};
    return l;
}

PriceLimitSideKey SideKey(QByteArrayView name, char side) {
    PriceLimitSideKey key{};
    SetFieldText(key.instrumentName, name);
    key.side = side;
    return key;
}

// Derives a contract's limits from its stored ones (or its price range) and the settings in
// order, and writes its record. False when the engine failed.
bool WriteDerived(CRDMAppDatabase& db, const DbTaskBlock& b, const LimitedContract& c,
                  std::span<const UserPriceLimit> settings, int16_t checkFlag) {
    OrderEntryLimit rec;
    const Lookup stored =
        LookupOf(db.KeyFindRead(b.dbn, IdvKey::ORDER_ENTRY_LIMIT_CONTRACT, &c.key, &rec, b.task));
    if (stored == Lookup::Failed) return false;
    PriceLimits::Pairs limits =
        PriceLimits::Start(stored == Lookup::Found ? &rec : nullptr, c.range);
    for (const UserPriceLimit& setting : settings)
        PriceLimits::Apply(limits, setting, c.range);
    PriceLimits::RoundUpToTick(limits, c.range.tickSize);
    rec = LimitRecordOf(c.key);
    rec.basePrice = c.range.basePrice;
    rec.buyMinimum = limits.buyMinimum;
    rec.buyMaximum = limits.buyMaximum;
    rec.sellMinimum = limits.sellMinimum;
    rec.sellMaximum = limits.sellMaximum;
    rec.checkFlag = checkFlag;
    return DbOk(stored == Lookup::Found ? db.RecWrite(b.dbn, &rec, b.task)
                                        : db.FillNew(ORDER_ENTRY_LIMIT, b.dbn, &rec, b.task));
}

// The answer to a Set, from the setting and the price ranges of the instrument's contracts.
int16_t Decide(const UserPriceLimit& s, bool anyContract, int32_t lowest, int32_t highest,
               int32_t lastBasePrice) {
    if (s.minimum == 0 || s.maximum == 0) return kZeroValue;
    const bool percent = s.mode == PriceLimitMode::kPercentage;
    if (percent &&
        (s.minimum >= PriceLimits::kHundredPercent || s.maximum >= PriceLimits::kHundredPercent))
        return kPercentTooLarge;
    if (!anyContract) return kOutsideExchange;
    const int64_t minimum =
        percent ? PriceLimits::PercentBelow(lastBasePrice, s.minimum) : s.minimum;
    const int64_t maximum =
        percent ? PriceLimits::PercentAbove(lastBasePrice, s.maximum) : s.maximum;
    auto outside = [&](int64_t price) { return price < lowest || price > highest; };
    return outside(minimum) || outside(maximum) ? kOutsideExchange : kSet;
}

// Changes the setting of (name, side) with `change`; false when the engine failed. A missing
// setting is left alone (`found` tells).
template <class Change>
bool ChangeSetting(CRDMAppDatabase& db, const DbTaskBlock& b, QByteArrayView name, char side,
                   Change change, bool* found = nullptr) {
    const PriceLimitSideKey key = SideKey(name, side);
    UserPriceLimit rec;
    const Lookup l =
        LookupOf(db.KeyFindRead(b.dbn, IdvKey::USER_PRICE_LIMIT_SIDE, &key, &rec, b.task));
    if (found) *found = l == Lookup::Found;
    if (l != Lookup::Found) return l == Lookup::Missing;
    change(rec);
    return DbOk(db.RecWrite(b.dbn, &rec, b.task));
}

void ClearSetting(UserPriceLimit& rec) {
    rec.mode = PriceLimitMode::kPercentage;
    rec.minimum = 0;
    rec.maximum = 0;
}

// Stores a successful Set: it becomes the one last-set setting and the instrument's check flag;
// a both-sides setting clears the one-sided ones, and a one-sided setting hands a both-sides
// setting in force on to the other side, so that it stays in force there.
bool StoreSetting(CRDMAppDatabase& db, const DbTaskBlock& b, const UserPriceLimit& s,
                  QByteArrayView name) {
    bool ok = true;
    const Lookup walked =
        WalkRecords<UserPriceLimit>(db, b, USER_PRICE_LIMIT, [&](UserPriceLimit rec) {
            if (rec.lastSet == kNotLastSet) return;
            rec.lastSet = kNotLastSet;
            ok = ok && DbOk(db.RecWrite(b.dbn, &rec, b.task));
        });
    ok = ok && walked != Lookup::Failed;
    bool found = false;
    ok = ok && ChangeSetting(
                   db, b, name, s.side,
                   [&](UserPriceLimit& rec) {
                       rec.mode = s.mode;
                       rec.minimum = s.minimum;
                       rec.maximum = s.maximum;
                       rec.checkFlag = s.checkFlag;
                       rec.lastSet = kLastSet;
                   },
                   &found);
    if (!ok || !found) return ok;
    const PriceLimitSideKey first = SideKey(name, '\0');
    UserPriceLimit rec;
    int32_t r = db.ReadGE(b.dbn, IdvKey::USER_PRICE_LIMIT_INSTR, &first, &rec, b.task);
    for (; DbOk(r) && FieldText(rec.instrumentName) == name;
         r = db.KeyNextRead(b.dbn, IdvKey::USER_PRICE_LIMIT_INSTR, &rec, b.task)) {
        rec.checkFlag = s.checkFlag;
        if (DbFailed(db.RecWrite(b.dbn, &rec, b.task))) return false;
    }
    if (LookupOf(r) == Lookup::Failed) return false;
    using namespace PriceLimitSide;
    if (s.side == kBoth)
        return ChangeSetting(db, b, name, kBuy, ClearSetting) &&
               ChangeSetting(db, b, name, kSell, ClearSetting);
    const char other = s.side == kBuy ? kSell : kBuy;
    std::optional<UserPriceLimit> both;
    if (!ChangeSetting(db, b, name, kBoth, [&](UserPriceLimit& o) {
            if (o.minimum == 0 || o.maximum == 0) return;
            both = o;
            ClearSetting(o);
        }))
        return false;
    if (!both) return true;
    return ChangeSetting(db, b, name, other, [&](UserPriceLimit& rec) {
        rec.mode = both->mode;
        rec.minimum = both->minimum;
        rec.maximum = both->maximum;
    });
}

// The first characters of an instrument name that tell instruments apart.
QByteArrayView NamePart(QByteArrayView name) {
    return name.first(std::min(name.size(), kNameLength));
}

} // namespace

OrderEntryLimit LimitRecordOf(const OrderEntryLimitKey& key) {
    OrderEntryLimit rec{};
    CopyFieldText(rec.instrumentName, key.instrumentName);
    CopyFieldText(rec.symbol, key.symbol);
    rec.expiry = key.expiry;
    rec.strikePrice = key.strikePrice;
    CopyFieldText(rec.optionType, key.optionType);
    return rec;
}

int16_t CLocalDB::InitOrderPriceLimits(UserPriceLimit* out) {
    const DbTaskBlock* b = &Task(kLimitsSlot);
    const DbTaskBlock* common = &Task(-1);
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return 0;
    if (DbFailed(m_db.RecLock(USER_PRICE_LIMIT, b->dbn, "w", b->task)) ||
        DbFailed(m_db.RecLock(ComRec::INSTRUMENT, common->dbn, "r", common->task))) {
        txn.Abort();
        return 0;
    }
    bool ok = true;
    // Settings of instruments the exchange no longer has go.
    Lookup walked =
        WalkRecords<UserPriceLimit>(m_db, *b, USER_PRICE_LIMIT, [&](const UserPriceLimit& rec) {
            InstrumentName name{};
            SetFieldText(name.name, FieldText(rec.instrumentName));
            const Lookup known =
                LookupOf(m_db.KeyFind(common->dbn, ComKey::INSTRUMENT_NAME, &name, common->task));
            if (known == Lookup::Failed ||
                (known == Lookup::Missing && DbFailed(m_db.Delete(b->dbn, b->task))))
                ok = false;
        });
    ok = ok && walked != Lookup::Failed;
    // Every futures and options instrument has a setting per side, none in force at first.
    walked = WalkRecords<InstrumentRecord>(
        m_db, *common, ComRec::INSTRUMENT, [&](const InstrumentRecord& instrument) {
            if (instrument.instrumentId <= InstrumentIds::kLastCash) return;
            const QByteArrayView name = TrimmedRight(FieldText(instrument.instrumentName));
            for (const char side :
                 {PriceLimitSide::kBoth, PriceLimitSide::kBuy, PriceLimitSide::kSell}) {
                const PriceLimitSideKey key = SideKey(NamePart(name), side);
                const Lookup l =
                    LookupOf(m_db.KeyFind(b->dbn, IdvKey::USER_PRICE_LIMIT_SIDE, &key, b->task));
                if (l != Lookup::Missing) {
                    ok = ok && l == Lookup::Found;
                    continue;
                }
                UserPriceLimit rec{};
                CopyFieldText(rec.instrumentName, key.instrumentName);
                rec.side = side;
                rec.mode = PriceLimitMode::kPercentage;
                rec.lastSet = kNotLastSet;
                ok = ok && DbOk(m_db.FillNew(USER_PRICE_LIMIT, b->dbn, &rec, b->task));
            }
        });
    ok = ok && walked != Lookup::Failed;
    int16_t result = 0;
    walked =
        WalkRecords<UserPriceLimit>(m_db, *b, USER_PRICE_LIMIT, [&](const UserPriceLimit& rec) {
            if (result || rec.lastSet != kLastSet) return;
            *out = rec;
            result = 1;
        });
    ok = ok && walked != Lookup::Failed;
    m_db.RecFree(ComRec::INSTRUMENT, common->dbn, common->task);
    if (!ok) {
        txn.Abort();
        return 0;
    }
    return DbFailed(txn.End()) ? 0 : result;
}

int16_t CLocalDB::FetchEntryLimit(UserPriceLimit* out, PriceLimitSideKey key) {
    const DbTaskBlock& b = Task(kLimitsSlot);
    const int16_t result = ReadOperation(m_db, b, USER_PRICE_LIMIT, [&]() -> int16_t {
        UserPriceLimit rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, IdvKey::USER_PRICE_LIMIT_SIDE, &key, &rec, b.task)))
            return kFailed;
        *out = rec;
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}

int16_t CLocalDB::UpdateOrderPriceLimit(UserPriceLimit setting) {
    // All or nothing: a Set that is refused, for its values or a lock, changes no contract.
    const DbTaskBlock* b = &Task(kLimitsSlot);
    const DbTaskBlock* common = &Task(-1);
    SetFieldText(setting.instrumentName, TrimmedRight(FieldText(setting.instrumentName)));
    const QByteArrayView name = FieldText(setting.instrumentName);
    OperationTransaction txn(m_db, b->task);
    if (!txn.Begun()) return kNotStored;
    if (DbFailed(m_db.RecLock(USER_PRICE_LIMIT, b->dbn, "w", b->task)) ||
        DbFailed(m_db.RecLock(ORDER_ENTRY_LIMIT, b->dbn, "w", b->task)) ||
        DbFailed(m_db.RecLock(ComRec::INSTRUMENT, common->dbn, "r", common->task))) {
        txn.Abort();
        return kNotStored;
    }
    if (DbFailed(m_db.RecLock(ComRec::SECURITY, common->dbn, "r", common->task))) {
        m_db.RecFree(ComRec::INSTRUMENT, common->dbn, common->task);
        txn.Abort();
        return kNotStored;
    }
    bool written = true;
    bool any = false;
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
    int32_t lastBasePrice = 0;
    const Lookup walked =
        WalkRecords<ContractRecord>(m_db, *common, ComRec::SECURITY, [&](const ContractRecord& c) {
            if (!written || TrimmedRight(FieldText(c.instrumentName)) != name) return;
            const LimitedContract contract = FromContract(c);
            any = true;
            lowest = std::min(lowest, contract.range.low);
            highest = std::max(highest, contract.range.high);
            lastBasePrice = contract.range.basePrice;
            written = WriteDerived(m_db, *b, contract, {&setting, 1}, setting.checkFlag);
        });
    int16_t result = Decide(setting, any, lowest, highest, lastBasePrice);
    if (!written || walked == Lookup::Failed ||
        (result == kSet && !StoreSetting(m_db, *b, setting, name)))
        result = kNotStored;
    m_db.RecFree(ComRec::SECURITY, common->dbn, common->task);
    m_db.RecFree(ComRec::INSTRUMENT, common->dbn, common->task);
    if (result != kSet) {
        txn.Abort();
        return result;
    }
    return DbFailed(txn.End()) ? kNotStored : kSet;
}

namespace {

// A contract's limits derived from its instrument's, as UpdtLDBUserPriceLimits writes them.
// `unlimited`, where given, holds the instrument names found without limits in the caller's
// transaction: no other task writes the database while it is open, and a contract adds limits
// only to an instrument that has some, so such a name is not looked up again.
void DeriveUserPriceLimits(CRDMAppDatabase& db, const DbTaskBlock& b, QByteArrayView message,
                           std::vector<QByteArray>* unlimited) {
    const std::optional<LimitedContract> contract = FromMessage(message);
    if (!contract) return;
    const QByteArrayView name = FieldText(contract->key.instrumentName);
    if (unlimited && std::find(unlimited->begin(), unlimited->end(), name) != unlimited->end())
        return;
    OperationTransaction txn(db, b.task);
    if (!txn.Begun()) return;
    if (DbFailed(db.RecLock(ORDER_ENTRY_LIMIT, b.dbn, "w", b.task)) ||
        DbFailed(db.RecLock(USER_PRICE_LIMIT, b.dbn, "r", b.task))) {
        txn.Abort();
        return;
    }
    // Only an instrument whose contracts have limits gets them for this contract too.
    OrderEntryLimitKey first{};
    CopyFieldText(first.instrumentName, contract->key.instrumentName);
    OrderEntryLimit limited;
    const Lookup read =
        LookupOf(db.ReadGT(b.dbn, IdvKey::ORDER_ENTRY_LIMIT_CONTRACT, &first, &limited, b.task));
    // A read that failed is not "no limits": the contract would go without the ones it has.
    if (read == Lookup::Failed) {
        txn.Abort();
        return;
    }
    if (read == Lookup::Missing || NamePart(FieldText(limited.instrumentName)) != name) {
        if (unlimited) unlimited->push_back(name.toByteArray());
        txn.End();
        return;
    }
    std::vector<UserPriceLimit> settings;
    int16_t checkFlag = 0;
    for (const char side : {PriceLimitSide::kBoth, PriceLimitSide::kBuy, PriceLimitSide::kSell}) {
        const PriceLimitSideKey key = SideKey(name, side);
        UserPriceLimit rec;
        const Lookup found =
            LookupOf(db.KeyFindRead(b.dbn, IdvKey::USER_PRICE_LIMIT_SIDE, &key, &rec, b.task));
        if (found == Lookup::Failed) {
            txn.Abort();
            return;
        }
        if (found == Lookup::Missing) continue;
        settings.push_back(rec);
        if (side == PriceLimitSide::kSell) checkFlag = rec.checkFlag == 1 ? 1 : 0;
    }
    if (!WriteDerived(db, b, *contract, settings, checkFlag)) {
        txn.Abort();
        return;
    }
    txn.End();
}

} // namespace

void CLocalDB::UpdtLDBUserPriceLimits(QByteArrayView message) {
    DeriveUserPriceLimits(m_db, Task(kLimitsSlot), message, nullptr);
}

void CLocalDB::UpdtLDBUserPriceLimits(std::span<const QByteArray> messages) {
    const DbTaskBlock& b = Task(kLimitsSlot);
    std::vector<QByteArray> unlimited;
    const bool held = m_db.InTransaction(b.task);
    for (const QByteArray& message : messages)
        DeriveUserPriceLimits(m_db, b, message, held ? &unlimited : nullptr);
}

int16_t CLocalDB::GetOrdEntLim(ContractCriteria criteria, std::vector<OrderEntryLimit>& list) {
    // Limits of contracts that expired before today's expiry time go, whatever the criteria.
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    const int64_t cutoff = gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr));
    const QByteArrayView symbol = FieldText(criteria.symbol);
    const QByteArrayView optionType = FieldText(criteria.optionType);
    const bool byOptionType = !optionType.isEmpty() && optionType != "ALL";
    std::optional<int64_t> expiry;
    if (!FieldText(criteria.expiry).isEmpty()) {
        const QByteArray text = FieldText(criteria.expiry).toByteArray();
        expiry = gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr));
    }
    std::optional<int64_t> strike;
    if (!FieldText(criteria.strike).isEmpty()) {
        QByteArray text = FieldText(criteria.strike).toByteArray();
        (void)gHandler.ToImpliedDecimalText(text);
        strike = text.toLongLong();
    }
    auto matches = [&](const OrderEntryLimit& rec) {
        return FieldText(rec.instrumentName) == FieldText(criteria.instrumentName) &&
               (symbol.isEmpty() || FieldText(rec.symbol) == symbol) &&
               (!byOptionType || FieldText(rec.optionType) == optionType) &&
               (!expiry || rec.expiry == *expiry) && (!strike || rec.strikePrice == *strike);
    };
    const DbTaskBlock& b = Task(kLimitsSlot);
    OperationTransaction txn(m_db, b.task);
    if (!txn.Begun()) return 0;
    if (DbFailed(m_db.RecLock(ORDER_ENTRY_LIMIT, b.dbn, "w", b.task))) {
        txn.Abort();
        return 0;
    }
    const size_t before = list.size();
    bool purged = true;
    const Lookup walked =
        WalkKey<OrderEntryLimit>(m_db, b, ORDER_ENTRY_LIMIT, IdvKey::ORDER_ENTRY_LIMIT_CONTRACT,
                                 [&](const OrderEntryLimit& rec) {
                                     if (rec.expiry < cutoff)
                                         purged = purged && DbOk(m_db.Delete(b.dbn, b.task));
                                     else if (matches(rec))
                                         list.push_back(rec);
                                 });
    // The listing with its purge, or neither.
    if (walked == Lookup::Failed || !purged) {
        txn.Abort();
        list.resize(before);
        return 0;
    }
    if (DbFailed(txn.End())) {
        list.resize(before);
        return 0;
    }
    return 1;
}

int16_t CLocalDB::GetOrdEntLimRecord(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t slot) {
    // A refused lock is no answer: order entry must not take it for a contract without limits.
    const DbTaskBlock* b = Block(slot);
    return RecordReads::Locked(
        m_db, b, ORDER_ENTRY_LIMIT, out, kFailed, kLockRefused, [&](OrderEntryLimit& rec) {
            return m_db.KeyFindRead(b->dbn, IdvKey::ORDER_ENTRY_LIMIT_CONTRACT, &key, &rec,
                                    b->task);
        });
}

int16_t CLocalDB::GetOrdEntLimValues(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t slot) {
    // Only the four limits and the check flag; the other bytes of `out` stay.
    OrderEntryLimit rec;
    const int16_t result = GetOrdEntLimRecord(key, &rec, slot);
    if (result != kDone) return result;
    out->buyMinimum = rec.buyMinimum;
    out->buyMaximum = rec.buyMaximum;
    out->sellMinimum = rec.sellMinimum;
    out->sellMaximum = rec.sellMaximum;
    out->checkFlag = rec.checkFlag;
    return kDone;
}

int16_t CLocalDB::GetSpreadPriceLimit(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t slot) {
    // A leg is bounded as the contract ordered alone: the limits set on the order price limits
    // page hold both.
    return GetOrdEntLimValues(key, out, slot);
}

// --- the common database's re-initialisation mark ---

void CLocalDB::ReinitCommonFilesOnce(int32_t) {
    DbTaskBlock* common = Block(-1);
    if (!common) return;
    // The mark and the files it stands for change together: a mark kept without its files
    // would never let them be emptied.
    OperationTransaction txn(m_db, common->task);
    if (!txn.Begun()) return;
    const int16_t marked = WriteOperation(
        m_db, *common, ComRec::FILE_REINIT_MARK, "w", kLockRefused, [&]() -> int16_t {
            FileReinitMark mark{};
            const Lookup found =
                LookupOf(m_db.RecFirst(ComRec::FILE_REINIT_MARK, common->dbn, &mark, common->task));
            if (found == Lookup::Failed) return kFailed;
            if (found == Lookup::Found && mark.mark != 0) return 1; // done before
            mark.mark = 1;
            return DbOk(found == Lookup::Found ? m_db.RecWrite(common->dbn, &mark, common->task)
                                               : m_db.FillNew(ComRec::FILE_REINIT_MARK, common->dbn,
                                                              &mark, common->task))
                       ? kDone
                       : kFailed;
        });
    if (marked != kDone || ReinitInTransaction(common, true, DbFiles::kCommonGroupB) != kDone ||
        ReinitInTransaction(common, true, DbFiles::kCommonGroupD) != kDone) {
        txn.Abort();
        return;
    }
    txn.End();
}

int16_t CLocalDB::SetFileReinitMark(int16_t value) {
    const DbTaskBlock& common = Task(-1);
    return WriteOperation(m_db, common, ComRec::FILE_REINIT_MARK, "w", kFailed, [&]() -> int16_t {
        FileReinitMark mark{};
        const Lookup found =
            LookupOf(m_db.RecFirst(ComRec::FILE_REINIT_MARK, common.dbn, &mark, common.task));
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Missing) mark = {};
        mark.mark = value;
        return DbOk(found == Lookup::Found
                        ? m_db.RecWrite(common.dbn, &mark, common.task)
                        : m_db.FillNew(ComRec::FILE_REINIT_MARK, common.dbn, &mark, common.task))
                   ? kDone
                   : kFailed;
    });
}
