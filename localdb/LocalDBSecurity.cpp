// The contract records of the common database (SECURITY): reads by token, by descriptor, by
// symbol code and by symbol and series, the validity tests, the corporate-action flags and the
// ticker bits.

#include "localdb/ContractFields.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;

// Looks up contract records in the common database and hands callers a whole record, chosen
// fields, a status or display marks. A lookup takes the task block from Task(-1), runs inside
// ReadOperation, which holds the lock on the table, and copies its result out before the lock is
// released. The small templates carry the lock, the find and the result code, while the lambda
// passed to them does what is special to one method. Result codes differ between methods: a
// missing contract is -2 in some and 1 in others, and a few return a value instead of a status.
// Two calls depend on the caller: IsSecurityValidInTxn needs a lock already held, and
// ReadNextSecurityInfoByToken continues from the task's current key position.
constexpr int16_t kHighestCaLevel = 99;
constexpr int16_t kLocalDBSecurityNormalBook = 1; // the book type of the normal market
constexpr int32_t kLocalDBSecurityLastAssetToken = 1000;
constexpr size_t kTableStep = 5000; // ReadAllSecRecords sizes and grows its table by this
constexpr qint64 kSecondsPerDay = 86400;

// Folds an engine status into found or not found. A missing key and an engine failure both give
// false, so callers that use it report either one as not found; IsSecurityValidInTxn keeps the two
// apart.
bool LocalDBSecurityRead(int32_t status) {
    return !DbFailed(status);
}

bool LocalDBSecurityFindByToken(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token,
                                ContractRecord& rec) {
    return LocalDBSecurityRead(db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &rec, b.task));
}

// An exact read by token that copies the named fields: 0, `notFound`, or -3 when the lock is
// refused.
int16_t ReadTokenFields(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token,
                        ContractRecord* out, uint32_t fields, int16_t notFound) {
    return ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityFindByToken(db, b, token, rec)) return notFound;
        CopyFields(*out, rec, fields);
        return kDone;
    });
}

// A read of the whole record by token that hands it to `use`: 0, -2, or -3.
template <class Use>
int16_t WithContract(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, Use use) {
    return ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityFindByToken(db, b, token, rec)) return kFailed;
        use(rec);
        return kDone;
    });
}

// Where today lies against a contract's ex-date: 'C' before it (cum), 'X' on it (ex), 0 after
// it or when the contract has none.
char CorporateActionPhase(int32_t exDate) {
    if (exDate == 0) return 0;
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    const qint64 midnight =
        gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr);
    // Cuts the time of day from the ex-date so that it can equal a midnight. With exDate 172900
    // the remainder is 100 and exDay 172800: a midnight of 86400 gives 'C', 172800 gives 'X' and
    // 259200 gives 0.
    const qint64 exDay = qint64(exDate) - qint64(exDate) % kSecondsPerDay;
    if (midnight < exDay) return 'C';
    return midnight == exDay ? 'X' : 0;
}

// The two characters of the interest/dividend indicator; false when it gives none.
bool InterestDividendFlags(char indicator, char phase, char out[2]) {
    switch (indicator) {
    case '1':
        out[0] = phase, out[1] = 'I';
        return true;
    case '2':
        out[0] = phase, out[1] = 'D';
        return true;
    case '3':
        // "Both" is shown only while cum.
        if (phase != 'C') return false;
        out[0] = 'C', out[1] = '*';
        return true;
    default:
        return false;
    }
}

} // namespace

// --- records, by token, descriptor and code ---

int32_t CLocalDB::ReadAllSecRecords(std::vector<ContractRecord>& table) {
    if (table.size() < kTableStep) table.resize(kTableStep);
    const DbTaskBlock& b = Task(-1);
    size_t count = 0;
    ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        for (int32_t r = m_db.RecFirst(ComRec::SECURITY, b.dbn, &rec, b.task);
             LocalDBSecurityRead(r); r = m_db.RecNext(ComRec::SECURITY, b.dbn, &rec, b.task)) {
            // Grows one entry early: with 5000 entries the table is enlarged when count reaches
            // 4999, before that entry is written. At least one unused entry therefore follows the
            // last record.
            if (count + 1 >= table.size()) table.resize(table.size() + kTableStep);
            table[count++] = rec;
        }
        return kDone;
    });
    return int32_t(count);
}

// Returns the price decimals, not a status. When the code is missing or the lock is refused, the
// defaults for decimals and multiplier are put into `out`, so the caller can still format prices
// but cannot tell from the return value that nothing was found.
int16_t CLocalDB::GetSecRecordByCode(QByteArrayView code, ContractRecord* out) {
    char value[sizeof out->symbolCode] = {};
    // Only the first ten characters count, and trailing blanks are dropped after the cut. The
    // std::min keeps first() within a shorter code, which it requires.
    SetFieldText(value, TrimmedRight(code.first(std::min<qsizetype>(code.size(), 10))));
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        return LocalDBSecurityRead(
                   m_db.KeyFindRead(b.dbn, ComKey::SECURITY_CODE, value, out, b.task))
                   ? kDone
                   : kFailed;
    });
    if (result != kDone) {
        out->priceDecimals = kDefaultPriceDecimals;
        out->multiplier = kDefaultMultiplier;
    }
    return out->priceDecimals;
}

int16_t CLocalDB::GetSecRecordByToken(int32_t token, ContractRecord* out) {
    return WithContract(m_db, Task(-1), token, [&](const ContractRecord& rec) { *out = rec; });
}

int16_t CLocalDB::IsSecurityValidInTxn(int32_t token, int mode) {
    // Runs inside the caller's transaction bracket, which holds the lock.
    const DbTaskBlock& b = Task(-1);
    // -3 when the engine failed: the caller must not take the contract for one not stored.
    const auto answer = [](int32_t status) -> int16_t {
        switch (LookupOf(status)) {
        case Lookup::Found:
            return kDone;
        case Lookup::Missing:
            return kFailed;
        case Lookup::Failed:
            break;
        }
        return DbResult::kLockRefused;
    };
    // Mode 1 only looks for the key, while mode 0 also reads the record, so it notices a record
    // that cannot be read. Both leave the task positioned by the engine call, without taking a
    // lock.
    if (mode == 1) return answer(m_db.KeyFind(b.dbn, ComKey::SECURITY_TOKEN, &token, b.task));
    if (mode == 0) {
        ContractRecord rec;
        return answer(m_db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &rec, b.task));
    }
    // Another mode is answered without touching the database; -1 differs from the codes for found,
    // missing and failed.
    return -1;
}

// The empty lambda makes this a pure existence test under its own lock. An engine failure comes
// out as -2 here, unlike in IsSecurityValidInTxn.
int16_t CLocalDB::IsSecurityValid(int32_t token) {
    return WithContract(m_db, Task(-1), token, [](const ContractRecord&) {});
}

int16_t CLocalDB::GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t) {
    // At or before the highest level asked for: among the records of one contract, the one of
    // the highest corporate-action level up to it. The read may land on a neighbouring
    // contract, which the comparison refuses.
    const int16_t level =
        key.caLevel < 0 || key.caLevel > kHighestCaLevel ? kHighestCaLevel : key.caLevel;
    // A level outside 0 to 99 stands for the highest. If levels 0, 2 and 5 of a contract are
    // stored, asking for 3 lands on 2, while asking for -1 or 100 searches from 99 and lands on 5.
    const ContractKey value = ContractKeyValue(key, level);
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityRead(
                m_db.ReadLE(b.dbn, ComKey::SECURITY_CONTRACT, &value, &rec, b.task)) ||
            !SecRecordMatchesKey(&key, &rec))
            return kFailed;
        *out = rec;
        return kDone;
    });
}

int16_t CLocalDB::IsSecurityTableEmpty() {
    return HasRecords<ContractRecord>(m_db, Task(-1), ComRec::SECURITY);
}

// Leaves the corporate-action level out on purpose: a read at or before a level may rightly return
// a lower one. Expiry and strike must be equal, so 0 is no wildcard here.
int16_t CLocalDB::SecRecordMatchesKey(const ContractKey* key, const ContractRecord* record) {
    return FieldText(key->instrumentName) == FieldText(record->instrumentName) &&
                   FieldText(key->symbol) == FieldText(record->symbol) &&
                   FieldText(key->series) == FieldText(record->series) &&
                   FieldText(key->optionType) == FieldText(record->optionType) &&
                   key->expiryDate == record->expiryDate && key->strikePrice == record->strikePrice
               ? 1
               : 0;
}

// --- narrow reads by token ---

int16_t CLocalDB::GetSecInfo(int32_t token, ContractRecord* out) {
    return ReadTokenFields(
        m_db, Task(-1), token, out,
        Field::Descriptor | Field::TickerBits | Field::InterestPaymentDate | Field::SymbolCode, 1);
}

// `lock` set to 0 is for a caller that already holds the table lock; the read then goes straight
// to the engine. A missing token gives 1 either way, but a refused lock can only be reported when
// the lock is taken here.
int16_t CLocalDB::GetSecInfobLock(int32_t token, ContractRecord* out, int lock) {
    constexpr uint32_t fields = Field::Descriptor | Field::TickerBits | Field::PriceDecimals;
    const DbTaskBlock& b = Task(-1);
    if (lock) return ReadTokenFields(m_db, b, token, out, fields, 1);
    // The caller already holds the lock.
    ContractRecord rec;
    if (!LocalDBSecurityFindByToken(m_db, b, token, rec)) return 1;
    CopyFields(*out, rec, fields);
    return kDone;
}

int16_t CLocalDB::GetSecurityData(int32_t token, ContractRecord* out) {
    return ReadTokenFields(m_db, Task(-1), token, out,
                           Field::Instrument | Field::Symbol | Field::Series | Field::OptionType |
                               Field::Expiry | Field::Strike | Field::SecurityName |
                               Field::MarketStatus,
                           kFailed);
}

int16_t CLocalDB::GetSecurityDataFromToken(int32_t token, ContractRecord* out) {
    return ReadTokenFields(m_db, Task(-1), token, out,
                           Field::AssetToken | Field::Strike | Field::PricingDates |
                               Field::OptionType | Field::Symbol,
                           kFailed);
}

int16_t CLocalDB::GetSecInfoFields(int32_t token, ContractRecord* out) {
    return ReadTokenFields(m_db, Task(-1), token, out,
                           Field::AssetToken | Field::Strike | Field::PricingDates, kFailed);
}

int16_t CLocalDB::GetAssetTokenWithStrike(int32_t token, ContractRecord* out) {
    return ReadTokenFields(m_db, Task(-1), token, out, Field::AssetToken | Field::Strike, kFailed);
}

// Goes from the contract to its asset token and reads that token's normal-market record, so the
// price is the asset's and not the contract's. The second lock is taken while the first is held,
// in the order SECURITY, then MKT_INFO; code that needs both should keep that order to avoid a
// deadlock.
int16_t CLocalDB::GetAssetTokenWithLTP(int32_t token, MktInfoRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord contract;
        if (!LocalDBSecurityFindByToken(m_db, b, token, contract)) return kFailed;
        const MktInfoKey key{contract.assetToken, kLocalDBSecurityNormalBook, 0};
        return ReadOperation(m_db, b, ComRec::MKT_INFO, [&]() -> int16_t {
            MktInfoRecord rec;
            if (!LocalDBSecurityRead(
                    m_db.KeyFindRead(b.dbn, ComKey::MKT_INFO_TOKEN_BOOK, &key, &rec, b.task))) {
                // -2 has two forms: with no contract `out` is untouched, but with no market record
                // it names the token and book that were looked for. The last traded price is not
                // set here, so it must not be used after a failure.
                out->token = key.token;
                out->bookType = key.bookType;
                out->auctionNumber = 0;
                return kFailed;
            }
            out->token = rec.token;
            out->bookType = rec.bookType;
            out->auctionNumber = rec.auctionNumber;
            out->lastTradedPrice = rec.lastTradedPrice;
            return kDone;
        });
    });
}

int16_t CLocalDB::GetSecNameByToken(int32_t token, ContractRecord* out) {
    return ReadTokenFields(m_db, Task(-1), token, out, Field::Descriptor, kFailed);
}

// Returns the bits themselves, so 0 can mean no bits set, an unknown token or a refused lock.
int16_t CLocalDB::GetSecTickerBits(int32_t token) {
    int16_t bits = 0;
    WithContract(m_db, Task(-1), token, [&](const ContractRecord& rec) { bits = rec.tickerBits; });
    return bits;
}

// Fills two marks, phase and kind, in a field of four blanks. A contract with no ex-date, or one
// already past, stays blank and still returns 0.
int16_t CLocalDB::GetCorpActionFlags(int32_t token, char* flags) {
    return WithContract(m_db, Task(-1), token, [&](const ContractRecord& rec) {
        std::memset(flags, ' ', 4);
        const char phase = CorporateActionPhase(rec.exDate);
        if (!phase) return;
        // When both indicators give a mark, the kind becomes '*'. In phase 'C', interest indicator
        // '2' writes "CD" and rights indicator '1' turns it into "C*". In phase 'X', interest
        // indicator '3' writes nothing, so rights indicator '2' gives "XB".
        const bool first = InterestDividendFlags(rec.interestDividendIndicator, phase, flags);
        switch (rec.rightsBonusIndicator) {
        case '1':
            flags[0] = phase, flags[1] = first ? '*' : 'R';
            break;
        case '2':
            flags[0] = phase, flags[1] = first ? '*' : 'B';
            break;
        case '3':
            flags[0] = phase, flags[1] = '*';
            break;
        default:
            break;
        }
    });
}

int16_t CLocalDB::GetCorpActionText(int32_t token, char* text) {
    return WithContract(m_db, Task(-1), token, [&](const ContractRecord& rec) {
        std::memset(text, ' ', 4);
        const char phase = CorporateActionPhase(rec.exDate);
        if (!phase) return;
        InterestDividendFlags(rec.interestDividendIndicator, phase, text);
        const char rb = rec.rightsBonusIndicator;
        // Rights and bonus have their own places here instead of sharing a '*'. Indicator '3'
        // passes both tests: in phase 'C' it puts "CR" at 3 and 4 and "CB" at 6 and 7, so the
        // caller's buffer must hold at least eight characters.
        if (rb == '1' || rb == '3') text[3] = phase, text[4] = 'R';
        if (rb == '2' || rb == '3') text[6] = phase, text[7] = 'B';
    });
}

// Takes no token: the engine steps on from the key position of this task, so an earlier read on
// the token key has to set it, and another read on that key in between moves it. At the end of the
// key the answer is 1 and `out` is unchanged.
int16_t CLocalDB::ReadNextSecurityInfoByToken(ContractRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityRead(m_db.KeyNextRead(b.dbn, ComKey::SECURITY_TOKEN, &rec, b.task)))
            return 1;
        *out = rec;
        return kDone;
    });
}

int16_t CLocalDB::WriteSecInfo(int32_t token, int32_t, const void* item) {
    // The list item of the ticker selection holds the new bits at offset 4.
    int16_t bits = 0;
    // Copies bytes 4 and 5 of the item, which must therefore be at least six bytes long. memcpy is
    // used because the untyped pointer need not be aligned for an int16_t.
    std::memcpy(&bits, static_cast<const char*>(item) + 4, sizeof bits);
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::SECURITY, "w", DbResult::kLockRefused, [&]() -> int16_t {
        ContractRecord rec;
        // The find does two jobs: it makes the record current, since RecWrite is given no token,
        // and it loads the other fields, so that writing the whole record back changes only the
        // ticker bits.
        if (!LocalDBSecurityFindByToken(m_db, b, token, rec)) return 1;
        rec.tickerBits = bits;
        return LocalDBSecurityRead(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : 1;
    });
}

// --- reads by descriptor ---

namespace {

// An exact read on a key of SECURITY that hands the record found, or null, to `use`: 0, or
// `notFound`, or -3.
template <class Use>
int16_t WithExact(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value,
                  int16_t notFound, Use use) {
    return ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        const bool found = LocalDBSecurityRead(db.KeyFindRead(b.dbn, key, value, &rec, b.task));
        // Calling `use` with null lets a caller clear its output when nothing is found. When the
        // lock is refused it is not called at all, so the output then keeps its old value.
        use(found ? &rec : nullptr);
        return found ? kDone : notFound;
    });
}

// An exact read on the descriptor key with the key's seven components as they are.
template <class Use>
int16_t WithExactDescriptor(CRDMAppDatabase& db, const DbTaskBlock& b, const ContractKey& key,
                            int16_t notFound, Use use) {
    // The level is passed on unclamped, so an exact read finds only a record stored with that very
    // level; GetSecRecordByDescriptor is the one that falls back to a lower level.
    const ContractKey value = ContractKeyValue(key, key.caLevel);
    return WithExact(db, b, ComKey::SECURITY_CONTRACT, &value, notFound, use);
}

// A positioned read on the descriptor key at or before (ReadLE) or at or after (ReadGE) it.
template <class Use>
int16_t WithNearDescriptor(CRDMAppDatabase& db, const DbTaskBlock& b, const ContractKey& key,
                           bool after, int16_t none, Use use) {
    const ContractKey value = ContractKeyValue(key, key.caLevel);
    return ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        const int32_t r = after ? db.ReadGE(b.dbn, ComKey::SECURITY_CONTRACT, &value, &rec, b.task)
                                : db.ReadLE(b.dbn, ComKey::SECURITY_CONTRACT, &value, &rec, b.task);
        if (!LocalDBSecurityRead(r)) return none;
        return use(rec);
    });
}

} // namespace

// Sets the token to 0 when the contract is missing, but leaves it alone when the lock is refused,
// so check the result before using it.
int16_t CLocalDB::GetSecurityToken(ContractKey key, int32_t* token) {
    return WithExactDescriptor(m_db, Task(-1), key, kFailed,
                               [&](const ContractRecord* rec) { *token = rec ? rec->token : 0; });
}

int16_t CLocalDB::GetSecLastTradeDate(ContractKey key, int32_t* date) {
    return WithExactDescriptor(m_db, Task(-1), key, kFailed, [&](const ContractRecord* rec) {
        *date = rec ? rec->lastTradingDate : 0;
    });
}

// A missing contract gives 1, not the -2 of the two methods above, and leaves `out` unchanged.
int16_t CLocalDB::ReadSecurityInfoByInstru(const ContractKey* key, ContractRecord* out) {
    return WithExactDescriptor(m_db, Task(-1), *key, 1, [&](const ContractRecord* rec) {
        if (rec) *out = *rec;
    });
}

int16_t CLocalDB::GetSecurityStatus(const ContractKey* key, ContractRecord* out) {
    // No comparison: the caller checks what it got.
    return WithNearDescriptor(m_db, Task(-1), *key, false, kFailed, [&](const ContractRecord& rec) {
        *out = rec;
        return kDone;
    });
}

// Like GetSecurityStatus, but a neighbouring contract is refused with -2. `out` is cleared before
// the lock is asked for, so after any failure it holds zeros and not the values of an earlier
// call.
int16_t CLocalDB::LDBSecurityStatusInfo(const ContractKey* key, ContractRecord* out) {
    std::memset(out, 0, sizeof *out);
    return WithNearDescriptor(m_db, Task(-1), *key, false, kFailed,
                              [&](const ContractRecord& rec) -> int16_t {
                                  if (!SecRecordMatchesKey(key, &rec)) return kFailed;
                                  *out = rec;
                                  return kDone;
                              });
}

int16_t CLocalDB::GetSecurityForNetPos(ContractKey key, ContractRecord* out) {
    return GetSecurityStatus(&key, out);
}

// Searches at or after the key and does not compare: 0 says that some record was found there, not
// that it has this descriptor. Only the token, the ticker bits and the first character of the
// symbol are filled in.
int16_t CLocalDB::SecInfoExists(ContractKey key, ContractRecord* out) {
    return WithNearDescriptor(m_db, Task(-1), key, true, 1, [&](const ContractRecord& rec) {
        out->token = rec.token;
        out->tickerBits = rec.tickerBits;
        out->symbol[0] = rec.symbol[0];
        return kDone;
    });
}

// --- reads by symbol and series, and by the 8-byte key ---

namespace {

template <class Use>
int16_t WithSymbolSeries(CRDMAppDatabase& db, const DbTaskBlock& b, const SymbolSeriesKey& key,
                         Use use) {
    return WithExact(db, b, ComKey::SECURITY_SYMBOL_SERIES, &key, kFailed, use);
}

} // namespace

int16_t CLocalDB::GetTokenNo(SymbolSeriesKey key, int32_t* token) {
    return WithSymbolSeries(m_db, Task(-1), key,
                            [&](const ContractRecord* rec) { *token = rec ? rec->token : 0; });
}

int16_t CLocalDB::GetInstrument(SymbolSeriesKey key, char* instrumentName) {
    return WithSymbolSeries(m_db, Task(-1), key, [&](const ContractRecord* rec) {
        // Copies the text with its closing zero, so a name of 6 characters takes 7 bytes. The
        // limit of one less than the field keeps the copy within it; the caller's buffer must be
        // as large as the record's field.
        if (rec)
            std::memcpy(instrumentName, rec->instrumentName,
                        strnlen(rec->instrumentName, sizeof rec->instrumentName - 1) + 1);
    });
}

int16_t CLocalDB::GetCMSecurityInfo(SymbolSeriesKey key, ContractRecord* out) {
    return WithSymbolSeries(m_db, Task(-1), key, [&](const ContractRecord* rec) {
        if (rec) *out = *rec;
    });
}

// Asks for the symbol, cut to ten characters, under the series "XX" only; a symbol stored just
// with other series is not found. KeyFind is enough because no field is needed. A refused lock
// also gives 0.
int16_t CLocalDB::SymbolExists(QByteArrayView symbol) {
    SymbolSeriesKey key{};
    SetFieldText(key.symbol, symbol.first(std::min<qsizetype>(symbol.size(), 10)));
    SetFieldText(key.series, "XX");
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        return LocalDBSecurityRead(
                   m_db.KeyFind(b.dbn, ComKey::SECURITY_SYMBOL_SERIES, &key, b.task))
                   ? kDone
                   : kFailed;
    });
    return result == kDone ? 1 : 0;
}

// Looks at one record, the first at or after the symbol and series given. 0 means an asset of that
// symbol, 1 that the key ends before any record, and -1 that the record has another symbol or a
// higher token: 1000 still passes, 1001 does not.
int16_t CLocalDB::CheckSymbolInLDB(SymbolSeriesKey key) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityRead(
                m_db.ReadGE(b.dbn, ComKey::SECURITY_SYMBOL_SERIES, &key, &rec, b.task)))
            return 1;
        // An asset (a token up to 1000) of exactly that symbol.
        return FieldText(rec.symbol) == FieldText(key.symbol) &&
                       rec.token <= kLocalDBSecurityLastAssetToken
                   ? kDone
                   : int16_t{-1};
    });
}

int16_t CLocalDB::GetSecTokenByKey8(int32_t first, int32_t second, int32_t, int32_t* token) {
    // The two numbers form the 8-byte key in this order, so swapping them looks for a different
    // key. When nothing is found `token` is left as it was, whereas GetTokenNo sets it to 0.
    const int32_t value[2] = {first, second};
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord rec;
        if (!LocalDBSecurityRead(
                m_db.KeyFindRead(b.dbn, ComKey::SECURITY_KEY8, value, &rec, b.task)))
            return kFailed;
        *token = rec.token;
        return kDone;
    });
}

// Builds the descriptor of a stored record, level included, so that an exact read with it aims at
// that same record and not at another level of the contract.
ContractKey ContractKeyOf(const ContractRecord& record) {
    ContractKey key{};
    CopyFieldText(key.instrumentName, record.instrumentName);
    CopyFieldText(key.symbol, record.symbol);
    CopyFieldText(key.series, record.series);
    key.expiryDate = record.expiryDate;
    key.strikePrice = record.strikePrice;
    CopyFieldText(key.optionType, record.optionType);
    key.caLevel = record.caLevel;
    return key;
}
