// The two-leg contracts of the common database: spread contracts (SPD_CONTRACT) and
// cross-currency combination contracts (CROSS_CURR_CONTRACT), their master-file loaders, the
// host's spread updates, the leg values that follow the leg contracts, the list searches, and
// the expiry lists of the contract dialogs.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "services/ExpiryDateList.h"
#include "services/GlobalHandler.h"

#include <QDate>

#include <algorithm>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// Shares its value with kLocalDBSpreadsLineFailed, so a -1 from UpdateSpdContractData means either
// that the spread was not stored or that its deletion failed. The message box is shown just for
// the second.
constexpr int16_t kLocalDBSpreadsNotFound = -1;
constexpr int16_t kLocalDBSpreadsLineFailed = -1;
constexpr int32_t kFromHost = 1000; // origin mark of a spread the host added
// Stands for "any" in the expiry criteria. ListSearch puts it in place of a 0 before it reads, so
// ExpiryMatches has one wildcard value to test.
constexpr int32_t kAnyExpiry = -1;
constexpr char kLocalDBSpreadsDeleteLine = 'Y';
constexpr char kAllInstruments[] = "ALL";
constexpr char kLocalDBSpreadsCaption[] = "Zova-CDS";

// False for a record that is not found and for the end of a key as well as for an engine failure,
// which is why the walks below can use it as their loop condition. Where the difference matters,
// the status goes through LookupOf.
bool LocalDBSpreadsDone(int32_t status) {
    return !DbFailed(status);
}

void LocalDBSpreadsErrorBox(const char* text) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(kLocalDBSpreadsCaption),
                    win::MB_OK | win::MB_ICONERROR);
}

// The one place where the name of an expiry pair is made. The master-file loaders and the host's
// additions both use it, so equal pairs get equal names, and FillSpreadExpiryLists can drop
// repeats by comparing the text.
QByteArray ExpiryPairName(int32_t leg1Expiry, int32_t leg2Expiry) {
    return gHandler.FormatSpreadExpiryName(leg1Expiry, leg2Expiry).toLatin1();
}

// A criteria text matches what begins with it; the empty text matches everything.
template <std::size_t N, std::size_t M>
bool BeginsWith(const char (&field)[N], const char (&criteria)[M]) {
    return FieldText(field).startsWith(FieldText(criteria));
}

bool ExpiryMatches(int32_t criteria, int32_t expiry) {
    return criteria == kAnyExpiry || criteria == expiry;
}

// Where a list search goes with one record in key order.
enum class Verdict { Stop, Skip, Take };

// The walk of a list search: read lock, the first record at or after the criteria on the key
// (an expiry of 0 meaning any), then every record in key order until `judge` stops it; each
// record it takes is appended as `copy` makes it. 0; -2 when there is no first record; -3.
template <class Record, class Criteria, class Judge, class Copy>
int16_t ListSearch(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t type, int32_t key,
                   Criteria criteria, std::vector<Record>& list, Judge judge, Copy copy) {
    // The criteria are both the start value given to ReadGE and the filter given to `judge`, so
    // the 0 must be replaced before the first read. They are passed by value, which leaves the
    // caller's copy unchanged.
    if (criteria.leg1Expiry == 0) criteria.leg1Expiry = kAnyExpiry;
    if (criteria.leg2Expiry == 0) criteria.leg2Expiry = kAnyExpiry;
    return ReadOperation(db, b, type, [&]() -> int16_t {
        Record rec;
        int32_t r = db.ReadGE(b.dbn, key, &criteria, &rec, b.task);
        // No record at or after the criteria answers -2. A walk that starts but takes nothing
        // answers 0, so a caller must look at the list, not just at the result, to know whether
        // anything matched.
        if (!LocalDBSpreadsDone(r)) return kFailed;
        for (; LocalDBSpreadsDone(r); r = db.KeyNextRead(b.dbn, key, &rec, b.task)) {
            const Verdict verdict = judge(rec, criteria);
            // Stop is for a record past the wanted stretch of the key and saves walking the rest
            // of the table. Skip is for one that fails a test the key order says nothing about,
            // since later records may still pass it.
            if (verdict == Verdict::Stop) break;
            if (verdict == Verdict::Take) list.push_back(copy(rec));
        }
        return kDone;
    });
}

// Whether the instrument of a search of all records is "ALL" or a beginning of it.
template <std::size_t N> bool SearchesAll(const char (&instrument)[N]) {
    // The test runs from the constant to the field: "AL" and "ALL" pass because "ALL" begins with
    // them, while "ALLX" or any other instrument name does not.
    return QByteArrayView(kAllInstruments).startsWith(FieldText(instrument));
}

// What a spread search hands back: the spread's identity, values and legs' values; option
// types, strikes, codes and numbers stay zero.
SpdContractRecord SpreadListCopy(const SpdContractRecord& rec) {
    // Starts from a zeroed record, so whatever is not copied below reads as zero or empty in the
    // list. That includes the expiry pair name, lots, tick sizes and price range, which
    // SpreadSearchCopy adds.
    SpdContractRecord out{};
    out.leg1Token = rec.leg1Token;
    out.leg2Token = rec.leg2Token;
    out.originMark = rec.originMark;
    CopyFieldText(out.leg1Instrument, rec.leg1Instrument);
    CopyFieldText(out.leg1Symbol, rec.leg1Symbol);
    CopyFieldText(out.leg2Instrument, rec.leg2Instrument);
    CopyFieldText(out.leg2Symbol, rec.leg2Symbol);
    out.leg1Expiry = rec.leg1Expiry;
    out.leg2Expiry = rec.leg2Expiry;
    return out;
}

// Extends SpreadListCopy, so a field added there reaches both kinds of search.
// ReadSpdContractsBySymbol hands back this fuller copy, ReadAllSpdContracts the short one.
SpdContractRecord SpreadSearchCopy(const SpdContractRecord& rec) {
    SpdContractRecord out = SpreadListCopy(rec);
    out.spreadValueA = rec.spreadValueA;
    out.spreadValueB = rec.spreadValueB;
    out.spreadValueC = rec.spreadValueC;
    out.priceRangeLow = rec.priceRangeLow;
    out.priceRangeHigh = rec.priceRangeHigh;
    out.leg1RegularLot = rec.leg1RegularLot;
    out.leg1ContractValue = rec.leg1ContractValue;
    out.leg1TickSize = rec.leg1TickSize;
    out.leg2RegularLot = rec.leg2RegularLot;
    out.leg2ContractValue = rec.leg2ContractValue;
    out.leg2TickSize = rec.leg2TickSize;
    out.eligibility = rec.eligibility;
    out.deleteFlag = rec.deleteFlag;
    CopyFieldText(out.expiryPairName, rec.expiryPairName);
    return out;
}

// Option types and strikes are not copied and stay zero in the result. The combination symbol is
// copied byte for byte because its text may use all the characters of the field, as the loader
// explains.
CrossCurrContractRecord CrossCurrSearchCopy(const CrossCurrContractRecord& rec) {
    CrossCurrContractRecord out{};
    out.leg1Token = rec.leg1Token;
    out.leg2Token = rec.leg2Token;
    out.zero8 = rec.zero8;
    CopyFieldText(out.instrument, rec.instrument);
    CopyFieldText(out.leg1Symbol, rec.leg1Symbol);
    CopyFieldText(out.leg2Instrument, rec.leg2Instrument);
    CopyFieldText(out.leg2Symbol, rec.leg2Symbol);
    out.leg1Expiry = rec.leg1Expiry;
    out.leg2Expiry = rec.leg2Expiry;
    CopyFieldText(out.expiryPairName, rec.expiryPairName);
    std::memcpy(out.combinationSymbol, rec.combinationSymbol, sizeof out.combinationSymbol);
    return out;
}

// An exact read of a two-leg record on a key: 0, -1 not found, -3.
template <class Record, class Value>
int16_t ReadExact(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t type, int32_t key,
                  const Value& value, Record* out) {
    // Every unsuccessful read gives -1, an engine failure included, so -1 alone is no proof that
    // the contract is absent. The lock refusal comes from ReadOperation itself.
    return ReadOperation(db, b, type, [&]() -> int16_t {
        return LocalDBSpreadsDone(db.KeyFindRead(b.dbn, key, &value, out, b.task))
                   ? kDone
                   : kLocalDBSpreadsNotFound;
    });
}

// Adds a record a master-file line gave: 0, -1 when the add failed (after the message box),
// -3 when the lock was refused.
template <class Record>
int16_t AddLineRecord(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t type, const Record& rec) {
    const int16_t result = WriteOperation(db, b, type, "w", kLockRefused, [&]() -> int16_t {
        return LocalDBSpreadsDone(db.FillNew(type, b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
    // The box is shown after WriteOperation has returned, not inside its callback, so the write
    // does not wait for the user to answer it. A refused lock is returned as it is, without a box.
    if (result != kFailed) return result;
    LocalDBSpreadsErrorBox("Error in Adding Record in  Database");
    return kLocalDBSpreadsLineFailed;
}

} // namespace

// --- master-file loaders ---

int16_t CLocalDB::InitialiseSpdContractInfo() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kSpdContractFiles);
}

int16_t CLocalDB::InitCrossCurrencyContractInfo() {
    return ReinitInTransaction(Block(-1), true, DbFiles::kCrossCurrFiles);
}

// Turns the text fields of one line into a record. The work is done in a zeroed local that
// replaces `*out` whole, so nothing of the old content survives. The origin mark stays 0, which
// tells a master-file spread from one the host added (1000).
void CLocalDB::LoadDBObjectSpdContract(SpdContractRecord* out, const SpreadContractLine* line) {
    SpdContractRecord rec{};
    rec.leg1Token = FieldNumber(line->leg1Token);
    rec.leg2Token = FieldNumber(line->leg2Token);
    CopyLineText(rec.leg1Instrument, line->leg1Instrument);
    CopyLineText(rec.leg1Symbol, line->leg1Symbol);
    CopyLineText(rec.leg1OptionType, line->leg1OptionType);
    rec.leg1Expiry = FieldNumber(line->leg1Expiry);
    rec.leg1Strike = FieldNumber(line->leg1Strike);
    CopyLineText(rec.leg1Code, line->leg1Code);
    rec.leg1Number = int16_t(FieldNumber(line->leg1Number));
    CopyLineText(rec.leg2Instrument, line->leg2Instrument);
    CopyLineText(rec.leg2Symbol, line->leg2Symbol);
    CopyLineText(rec.leg2OptionType, line->leg2OptionType);
    rec.leg2Expiry = FieldNumber(line->leg2Expiry);
    rec.leg2Strike = FieldNumber(line->leg2Strike);
    CopyLineText(rec.leg2Code, line->leg2Code);
    rec.leg2Number = int16_t(FieldNumber(line->leg2Number));
    rec.spreadValueA = FieldNumber(line->spreadValueA);
    rec.spreadValueB = FieldNumber(line->spreadValueB);
    rec.spreadValueC = FieldNumber(line->spreadValueC);
    rec.priceRangeLow = FieldNumber(line->priceRangeLow);
    rec.priceRangeHigh = FieldNumber(line->priceRangeHigh);
    rec.leg1RegularLot = FieldNumber(line->leg1RegularLot);
    rec.leg1ContractValue = FieldNumber(line->leg1ContractValue);
    rec.leg1TickSize = FieldNumber(line->leg1TickSize);
    rec.leg2RegularLot = FieldNumber(line->leg2RegularLot);
    rec.leg2ContractValue = FieldNumber(line->leg2ContractValue);
    rec.leg2TickSize = FieldNumber(line->leg2TickSize);
    rec.eligibility = line->eligibility;
    rec.deleteFlag = line->deleteFlag;
    // The pair name is not in the line. It is derived from the two expiries, so it must come after
    // both have been converted.
    SetFieldText(rec.expiryPairName, ExpiryPairName(rec.leg1Expiry, rec.leg2Expiry));
    *out = rec;
}

void CLocalDB::LoadDBObjectCrossCurrContract(CrossCurrContractRecord* out,
                                             const CombContractLine* line) {
    CrossCurrContractRecord rec{};
    rec.leg1Token = FieldNumber(line->leg1Token);
    rec.leg2Token = FieldNumber(line->leg2Token);
    CopyLineText(rec.instrument, line->instrument);
    CopyLineText(rec.leg1Symbol, line->leg1Symbol);
    rec.leg1Expiry = FieldNumber(line->leg1Expiry);
    rec.leg1Strike = FieldNumber(line->leg1Strike);
    CopyLineText(rec.leg1OptionType, line->leg1OptionType);
    CopyLineText(rec.leg2Instrument, line->leg2Instrument);
    CopyLineText(rec.leg2Symbol, line->leg2Symbol);
    rec.leg2Expiry = FieldNumber(line->leg2Expiry);
    rec.leg2Strike = FieldNumber(line->leg2Strike);
    CopyLineText(rec.leg2OptionType, line->leg2OptionType);
    SetFieldText(rec.expiryPairName, ExpiryPairName(rec.leg1Expiry, rec.leg2Expiry));
    // All 11 characters of the symbol may be used: the zero bytes after the field end it.
    const QByteArrayView symbol = TrimmedRight(FieldText(line->combinationSymbol));
    // Copies just the trimmed length: a symbol of 6 characters fills 6 bytes and the zeroed record
    // supplies the rest. The length is bounded by the line's field, not by the record's, so the
    // record's array must stay larger than the line's field.
    std::memcpy(rec.combinationSymbol, symbol.data(), size_t(symbol.size()));
    *out = rec;
}

int16_t CLocalDB::RewriteSpdContractInfo(const SpreadContractLine* line) {
    // A line marked 'Y' counts as handled: the answer is 0 and the table is not touched.
    if (line->deleteFlag == kLocalDBSpreadsDeleteLine) return kDone;
    SpdContractRecord rec;
    LoadDBObjectSpdContract(&rec, line);
    return AddLineRecord(m_db, Task(-1), ComRec::SPD_CONTRACT, rec);
}

int16_t CLocalDB::RewriteCrossCurrContractInfo(const CombContractLine* line) {
    CrossCurrContractRecord rec;
    LoadDBObjectCrossCurrContract(&rec, line);
    return AddLineRecord(m_db, Task(-1), ComRec::CROSS_CURR_CONTRACT, rec);
}

// The mode and the line's delete flag together decide the work. In the two add modes a line marked
// 'Y' is passed over and the others are added; in delete mode just the lines marked 'Y' act. With
// any other combination the answer is 0 and nothing changes, so a caller may run the same lines
// through in each mode.
int16_t CLocalDB::UpdateSpdContractData(const SpreadContractLine* line, int mode) {
    const bool deleteLine = line->deleteFlag == kLocalDBSpreadsDeleteLine;
    if (mode == SpdLineMode::kAdd || mode == SpdLineMode::kAddAgain)
        return deleteLine ? kDone : RewriteSpdContractInfo(line);
    if (mode != SpdLineMode::kDelete || !deleteLine) return kDone;
    const DbTaskBlock& b = Task(-1);
    const LegTokens tokens{FieldNumber(line->leg1Token), FieldNumber(line->leg2Token)};
    const int16_t result =
        WriteOperation(m_db, b, ComRec::SPD_CONTRACT, "w", kLockRefused, [&]() -> int16_t {
            // KeyFind makes the spread the current record, and Delete, which takes no key, removes
            // the current record. No other look-up may come between the two.
            if (!LocalDBSpreadsDone(
                    m_db.KeyFind(b.dbn, ComKey::SPD_CONTRACT_TOKENS, &tokens, b.task)))
                return kLocalDBSpreadsNotFound;
            return LocalDBSpreadsDone(m_db.Delete(b.dbn, b.task)) ? kDone : kFailed;
        });
    if (result != kFailed) return result;
    LocalDBSpreadsErrorBox("Error in Deleting record and updating database");
    return kLocalDBSpreadsLineFailed;
}

// --- single reads ---

int16_t CLocalDB::GetSpdContractInfoByName(SpdContractNameKey key, SpdContractRecord* out) {
    return ReadExact(m_db, Task(-1), ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_NAME, key, out);
}

int16_t CLocalDB::GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token, SpdContractRecord* out) {
    // The pair is ordered: the key holds leg 1 before leg 2, so asking for the legs the other way
    // round looks for a different contract.
    const LegTokens tokens{leg1Token, leg2Token};
    return ReadExact(m_db, Task(-1), ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_TOKENS, tokens,
                     out);
}

int16_t CLocalDB::GetCrossCurrencyContractInfoByName(SpdContractNameKey key,
                                                     CrossCurrContractRecord* out) {
    return ReadExact(m_db, Task(-1), ComRec::CROSS_CURR_CONTRACT, ComKey::CROSS_CURR_CONTRACT_NAME,
                     key, out);
}

int16_t CLocalDB::GetCrossCurrencyContractInfo(int32_t leg1Token, int32_t leg2Token,
                                               CrossCurrContractRecord* out) {
    const LegTokens tokens{leg1Token, leg2Token};
    return ReadExact(m_db, Task(-1), ComRec::CROSS_CURR_CONTRACT,
                     ComKey::CROSS_CURR_CONTRACT_TOKENS, tokens, out);
}

// --- leg values ---

int16_t CLocalDB::FillSpdContractLegValues(SpdContractRecord* spread) {
    // The answer is 1 when both legs were found, 0 when either was not, and the lock refusal when
    // SECURITY could not be read. Leg 1's values are stored before leg 2 is looked up, so after a
    // 0 the spread may be half filled and must not be written.
    constexpr int16_t kBothLegs = 1;
    constexpr int16_t kLegMissing = 0;
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        ContractRecord leg;
        int32_t token = spread->leg1Token;
        if (!LocalDBSpreadsDone(
                m_db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &leg, b.task)))
            return kLegMissing;
        spread->leg1RegularLot = leg.regularLot;
        spread->leg1ContractValue = leg.contractValue;
        spread->leg1TickSize = leg.tickSize;
        token = spread->leg2Token;
        if (!LocalDBSpreadsDone(
                m_db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &leg, b.task)))
            return kLegMissing;
        spread->leg2RegularLot = leg.regularLot;
        spread->leg2ContractValue = leg.contractValue;
        spread->leg2TickSize = leg.tickSize;
        return kBothLegs;
    });
}

// The stored state decides what the message does. A stored spread is deleted or rewritten; one not
// stored is added, and a deletion of it answers -2. The spread is taken by value because the
// fields the host does not supply are filled in here before the write.
int16_t CLocalDB::UpdateSpdContractFromHost(SpdContractRecord spread, int deleteFlag) {
    const bool deleting = deleteFlag != 0;
    bool legMissing = false;
    const DbTaskBlock& b = Task(-1);
    const int16_t result =
        WriteOperation(m_db, b, ComRec::SPD_CONTRACT, "w", kLockRefused, [&]() -> int16_t {
            const LegTokens tokens{spread.leg1Token, spread.leg2Token};
            SpdContractRecord stored;
            const Lookup found = LookupOf(
                m_db.KeyFindRead(b.dbn, ComKey::SPD_CONTRACT_TOKENS, &tokens, &stored, b.task));
            // An engine failure must leave before the add branch below, or a spread that is in the
            // table but could not be read would be added a second time.
            if (found == Lookup::Failed) return kFailed;
            if (found == Lookup::Found) {
                if (deleting)
                    return LocalDBSpreadsDone(m_db.Delete(b.dbn, b.task)) ? kDone : kFailed;
                // The stored spread keeps where it came from, its legs' values and its name.
                spread.originMark = stored.originMark;
                // The legs' values are kept current by UpdateSpdContractLegValues whenever a leg
                // contract changes, so the stored ones are preferred to those in the message.
                spread.leg1RegularLot = stored.leg1RegularLot;
                spread.leg1ContractValue = stored.leg1ContractValue;
                spread.leg1TickSize = stored.leg1TickSize;
                spread.leg2RegularLot = stored.leg2RegularLot;
                spread.leg2ContractValue = stored.leg2ContractValue;
                spread.leg2TickSize = stored.leg2TickSize;
                std::memcpy(spread.expiryPairName, stored.expiryPairName,
                            sizeof spread.expiryPairName);
                return LocalDBSpreadsDone(m_db.RecWrite(b.dbn, &spread, b.task)) ? kDone : kFailed;
            }
            if (deleting) return kFailed;
            spread.originMark = kFromHost;
            // A new spread has no stored leg values to keep, so they are read from the contract
            // table. This runs inside the write bracket of SPD_CONTRACT, and the refusal of the
            // second lock is passed on as such, not reported as a missing leg.
            const int16_t legs = FillSpdContractLegValues(&spread);
            if (legs == kLockRefused) return kLockRefused;
            // 1 is FillSpdContractLegValues' answer for both legs found. Anything else prevents
            // the add, so no spread is stored with the lot, contract value or tick size of a leg
            // left unset.
            if (legs != 1) {
                legMissing = true;
                return kFailed;
            }
            SetFieldText(spread.expiryPairName,
                         ExpiryPairName(spread.leg1Expiry, spread.leg2Expiry));
            return LocalDBSpreadsDone(m_db.FillNew(ComRec::SPD_CONTRACT, b.dbn, &spread, b.task))
                       ? kDone
                       : kFailed;
        });
    // The flag carries the reason out of the callback, because -2 alone also stands for other
    // failures. The log is written once the write operation has ended.
    if (legMissing)
        CRDMAppDatabase::WriteDbErrorLog("Token in spread contract not found in contract master");
    return result;
}

// Called by StoreContractFromHost inside its own transaction, so the contract and its spreads
// change together. Success is 1, not 0; the caller tests for -2 and -3 and aborts the contract's
// change on either.
int16_t CLocalDB::UpdateSpdContractLegValues(const ContractRecord& contract, int operation) {
    constexpr int16_t kWalked = 1;
    constexpr int kContractDeleted = 1;
    const int32_t token = contract.token;
    const DbTaskBlock& b = Task(-1);
    // Each spread with the contract as a leg is deleted with it, or takes its values.
    const auto follow = [&](SpdContractRecord& rec, bool leg1) {
        // Delete and RecWrite both act on the current record, which is the one the walk has just
        // read. A look-up added between the read and this call would change the wrong record.
        if (operation == kContractDeleted) return LocalDBSpreadsDone(m_db.Delete(b.dbn, b.task));
        // A spread has a single eligibility, so it takes that of the contract being stored,
        // whichever leg that is. The lot, contract value and tick size go to the matching leg
        // alone.
        rec.eligibility = contract.marketTypes[0].eligibility;
        (leg1 ? rec.leg1RegularLot : rec.leg2RegularLot) = contract.regularLot;
        (leg1 ? rec.leg1ContractValue : rec.leg2ContractValue) = contract.contractValue;
        (leg1 ? rec.leg1TickSize : rec.leg2TickSize) = contract.tickSize;
        return LocalDBSpreadsDone(m_db.RecWrite(b.dbn, &rec, b.task));
    };
    // The spreads of one leg from the entry `r` read on the key: false when the engine failed
    // on the way (a step that failed is no end of the spreads).
    const auto followLeg = [&](int32_t key, bool leg1, SpdContractRecord& rec, int32_t r) {
        // Equal leg tokens lie together on the key, so the first different one ends the walk. The
        // rewrite leaves both leg tokens unchanged, so a record does not move on the key while it
        // is being walked.
        for (; LocalDBSpreadsDone(r) && (leg1 ? rec.leg1Token : rec.leg2Token) == token;
             r = m_db.KeyNextRead(b.dbn, key, &rec, b.task))
            if (!follow(rec, leg1)) return false;
        return LookupOf(r) != Lookup::Failed;
    };
    return WriteOperation(m_db, b, ComRec::SPD_CONTRACT, "w", kLockRefused, [&]() -> int16_t {
        SpdContractRecord rec;
        // A second token of 0 starts the walk before the real pairs of this leg. For token 1005
        // and stored pairs (1004,1010), (1005,1010), (1005,1020) and (1006,1010), the read lands
        // on (1005,1010), two spreads follow the contract, and (1006,1010) stops it.
        const LegTokens first{token, 0};
        int32_t r = m_db.ReadGE(b.dbn, ComKey::SPD_CONTRACT_TOKENS, &first, &rec, b.task);
        if (!followLeg(ComKey::SPD_CONTRACT_TOKENS, true, rec, r)) return kFailed;
        // The second pass needs its own key, since spreads with this contract as leg 2 are
        // scattered over the key of the first pass. Finding none is normal: followLeg then loops
        // zero times and returns true.
        r = m_db.KeyFindRead(b.dbn, ComKey::SPD_CONTRACT_TOKEN2, &token, &rec, b.task);
        if (!followLeg(ComKey::SPD_CONTRACT_TOKEN2, false, rec, r)) return kFailed;
        return kWalked;
    });
}

// --- list searches ---

int16_t CLocalDB::ReadSpdContractsBySymbol(SpdContractCriteria criteria,
                                           std::vector<SpdContractRecord>& list) {
    const auto judge = [](const SpdContractRecord& rec, const SpdContractCriteria& c) {
        // Stopping here relies on the key keeping records with the same beginning of leg 1's
        // symbol together. The other criteria can fail and match again further on, so they merely
        // skip.
        if (!BeginsWith(rec.leg1Symbol, c.leg1Symbol)) return Verdict::Stop;
        const bool match = BeginsWith(rec.leg1Instrument, c.instrument) &&
                           BeginsWith(rec.leg2Symbol, c.leg2Symbol) &&
                           ExpiryMatches(c.leg1Expiry, rec.leg1Expiry) &&
                           ExpiryMatches(c.leg2Expiry, rec.leg2Expiry);
        return match ? Verdict::Take : Verdict::Skip;
    };
    return ListSearch(m_db, Task(-1), ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_LEGS, criteria,
                      list, judge, SpreadSearchCopy);
}

int16_t CLocalDB::ReadAllSpdContracts(SpdContractCriteria criteria,
                                      std::vector<SpdContractRecord>& list) {
    // Decided once for the whole walk, as it depends on the criteria alone. An instrument such as
    // "FUT" makes every record a Skip, so the answer can be 0 with nothing added. The walk still
    // starts at the criteria, and records before them on the key are not visited.
    const Verdict all = SearchesAll(criteria.instrument) ? Verdict::Take : Verdict::Skip;
    return ListSearch(
        m_db, Task(-1), ComRec::SPD_CONTRACT, ComKey::SPD_CONTRACT_LEGS, criteria, list,
        [all](const SpdContractRecord&, const SpdContractCriteria&) { return all; },
        SpreadListCopy);
}

int16_t CLocalDB::ReadCrossCurrContractsBySymbol(CrossCurrCriteria criteria,
                                                 std::vector<CrossCurrContractRecord>& list) {
    const auto judge = [](const CrossCurrContractRecord& rec, const CrossCurrCriteria& c) {
        // On this key the combination symbol plays the part that leg 1's symbol has for spreads:
        // it ends the walk, while instrument and expiries filter. The symbols of the two legs are
        // not compared.
        if (!BeginsWith(rec.combinationSymbol, c.combinationSymbol)) return Verdict::Stop;
        const bool match = BeginsWith(rec.instrument, c.instrument) &&
                           ExpiryMatches(c.leg1Expiry, rec.leg1Expiry) &&
                           ExpiryMatches(c.leg2Expiry, rec.leg2Expiry);
        return match ? Verdict::Take : Verdict::Skip;
    };
    return ListSearch(m_db, Task(-1), ComRec::CROSS_CURR_CONTRACT,
                      ComKey::CROSS_CURR_CONTRACT_SYMBOL, criteria, list, judge,
                      CrossCurrSearchCopy);
}

int16_t CLocalDB::ReadAllCrossCurrContracts(CrossCurrCriteria criteria,
                                            std::vector<CrossCurrContractRecord>& list) {
    const Verdict all = SearchesAll(criteria.instrument) ? Verdict::Take : Verdict::Skip;
    return ListSearch(
        m_db, Task(-1), ComRec::CROSS_CURR_CONTRACT, ComKey::CROSS_CURR_CONTRACT_SYMBOL, criteria,
        list, [all](const CrossCurrContractRecord&, const CrossCurrCriteria&) { return all; },
        CrossCurrSearchCopy);
}

// --- expiry lists ---

void CLocalDB::FillSpreadExpiryLists(QList<int32_t> expiries) {
    const LocalDbShell::Inputs& shell = LocalDbShell::GetInputs();
    // The list is this function's own copy, so sorting leaves the caller's order alone. It comes
    // before the expiry table is set and the boxes are filled, so all of them receive the dates in
    // ascending order.
    std::sort(expiries.begin(), expiries.end());
    if (shell.setExpiryTable) shell.setExpiryTable(expiries);
    // The shell's hooks are optional. Without a hook the window is 0, and nothing is sent to that
    // list, but the expiry dates are still collected below.
    const win::HWND expiryList = shell.expiryList ? shell.expiryList() : 0;
    const win::HWND futureList = shell.futureExpiryList ? shell.futureExpiryList() : 0;
    const auto add = [](win::HWND list, const QByteArray& text) {
        // SendMessage returns after the list has handled the text, so a pointer into a local byte
        // array is enough.
        if (list) win::SendMessage(list, win::CB_ADDSTRING, 0, win::LPARAM(text.constData()));
    };

    // The expiry pairs of the spreads, each once.
    const DbTaskBlock& b = Task(-1);
    // The result is not used: if the lock is refused, the pairs are left out and the single
    // expiries below are still filled in.
    ReadOperation(m_db, b, ComRec::SPD_CONTRACT, [&]() -> int16_t {
        ForEachRecord<SpdContractRecord>(
            m_db, b, ComRec::SPD_CONTRACT, [&](const SpdContractRecord& rec) {
                // The copy gives the text a terminating zero, which the list messages need and a
                // view of a record field does not promise.
                const QByteArray name = FieldText(rec.expiryPairName).toByteArray();
                // A start index of -1 searches the whole list, and CB_ERR means no entry equals
                // the name. The box itself is thus the record of which pairs were already added,
                // including any it held before this call.
                if (expiryList &&
                    win::SendMessage(expiryList, win::CB_FINDSTRINGEXACT, win::WPARAM(-1),
                                     win::LPARAM(name.constData())) == win::CB_ERR)
                    add(expiryList, name);
            });
        return kDone;
    });

    // Every expiry; those after today's exchange date in the list of future expiries too. The
    // calendar's dates are this fill's alone (a logon again must not keep the last one's).
    gExpiryDateList.clear();
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    // Today and each expiry go through the same date text and the same parser, so the comparison
    // below is between days and the time of day in an expiry plays no part.
    const qint64 todayValue = gHandler.ParseExpiryDate(today.constData());
    for (int32_t expiry : expiries) {
        QByteArray text;
        gHandler.FormatHostDateTime(expiry, &text, nullptr);
        add(expiryList, text);
        const qint64 value = gHandler.ParseExpiryDate(text.constData());
        // Both values must be above 0, so a date that did not parse is kept out of the future
        // list. The comparison is strict: a contract expiring today appears in the full list but
        // not among the future ones.
        if (value > 0 && todayValue > 0 && todayValue < value) add(futureList, text);
        short fullYear = 0, date[3] = {}, time[4] = {};
        gHandler.SplitHostTime(expiry, fullYear, date, time);
        // The year comes from `fullYear`, and elements 1 and 2 of `date` serve as month and day;
        // element 0 is not used. Every expiry is appended, those already past included.
        gExpiryDateList.append(QDate(fullYear, date[1], date[2]));
    }
}
