// The market-watch store of the individual database: the list entries that place contracts in
// the rows of each market watch, and the row records with each watched contract's display
// values.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "services/OptionType.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// Where the list and row writes of this store report through EngineResult, a caller sees 1 for a
// failed call and can't read the engine's own status from it.
constexpr int16_t kEngineRefused = 1;  // the engine's folded status of a failed call
constexpr int16_t kFreeEntry = -1;     // market-watch number of a free list entry
constexpr int16_t kNothingWritten = 2; // StoreMwRow found no row to rewrite and added none

int16_t EngineResult(int32_t status) {
    return DbOk(status) ? kDone : kEngineRefused;
}

// The row key with the second token only where the market type carries one.
MwRowKey RowKey(int32_t token, int16_t marketType, int32_t secondToken) {
    // The second token is forced to 0 for market types without one. StoreMwRow clears the same
    // field in the record it writes, so key and stored row agree; a leftover value here would make
    // the lookup miss the row.
    MwRowKey key{};
    key.token = token;
    key.marketType = marketType;
    key.secondToken = MwMarketType::HasSecondToken(marketType) ? secondToken : 0;
    return key;
}

// Gates the derived columns: StoreMwRow works out moneyness and price changes for market types 1
// to 4 and leaves the image's values in the others.
bool IsSingleContract(int16_t marketType) {
    return marketType >= 1 && marketType <= 4;
}

// The change columns of a contract row against the previous close of the contract's market
// picture: % Price Change (times 100, in three fields) and Price Change, the difference taken as
// 0 while the row has no last price. A row of a contract without a close keeps its values.
void FillChanges(MwRowRecord& row, const MktInfoRecord& picture) {
    const int32_t close = picture.closingPrice;
    // Returning here also keeps the division below away from a zero close.
    if (close <= 0) return;
    // Without this case a row with no last price would show a fall of the whole close, that is
    // -100 %.
    const int64_t change = row.column15 < 1 ? 0 : int64_t(row.column15) - close;
    // With a close of 10000 and a last price of 10250 the change is 250 and the percentage 250,
    // read as 2.50 %.
    const long long percent = std::llround(double(change) / close * 100.0 * 100.0);
    const auto narrow = [](long long v, long long lo, long long hi) {
        return std::clamp(v, lo, hi);
    };
    // The values are clamped before the casts, since a plain cast would wrap and could turn a
    // large rise into a fall. With a close of 100 and a last price of 500 the percentage is 40000:
    // the two int16 fields stop at 32767 while column23c holds 40000.
    row.column24 = int32_t(narrow(change, INT32_MIN, INT32_MAX));
    row.column23a = int16_t(narrow(percent, INT16_MIN, INT16_MAX));
    row.column23b = row.column23a;
    row.column23c = int32_t(narrow(percent, INT32_MIN, INT32_MAX));
}

// Where an option's strike lies against its underlying's last price.
int16_t Moneyness(const ContractRecord& contract, const AssetRecord& asset) {
    // Covers contracts without a strike as well as an underlying whose price is not known;
    // StoreMwRow passes a zeroed asset when it could not be filled.
    if (contract.strikePrice <= 0 || asset.dealPrice <= 0) return MwMoneyness::kNone;
    if (asset.dealPrice == contract.strikePrice) return MwMoneyness::kAtTheMoney;
    const bool above = asset.dealPrice > contract.strikePrice;
    // Comparing the two flags serves calls and puts at once. With a strike of 100 and the
    // underlying at 110, a call gives true == true and is in the money, while a put gives true ==
    // false and is out of it. At 90 both answers swap. An option type that IsCall does not accept
    // counts as a put.
    return above == OptionType::IsCall(FieldText(contract.optionType))
               ? MwMoneyness::kInTheMoney
               : MwMoneyness::kOutOfTheMoney;
}

} // namespace

// Reads the first list entry into out. kDone means that there is an entry, so the list is not
// empty; kFailed stands for an empty table and for a failed read alike.
int16_t CLocalDB::IsCompEmpty(MwListRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return ReadOperation(m_db, *b, IdvRec::MW_LIST, [&]() -> int16_t {
        return DbOk(m_db.RecFirst(IdvRec::MW_LIST, b->dbn, out, b->task)) ? kDone : kFailed;
    });
}

// Exact lookup: a missing entry and a failed read both give kFailed. ReadMwListRecords is the one
// that accepts a start key without an entry.
int16_t CLocalDB::GetMwListRecord(MwListKey key, MwListRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwListKey value = key;
    return ReadOperation(m_db, *b, IdvRec::MW_LIST, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b->dbn, IdvKey::MW_LIST_KEY, &value, out, b->task)) ? kDone
                                                                                         : kFailed;
    });
}

// Appends up to count entries in key order, beginning at the first one at or after start; what the
// list already holds stays. The market-watch number is not compared, so the entries can run on
// into the next market watch and the caller has to check mwNumber.
int16_t CLocalDB::ReadMwListRecords(MwListKey start, std::vector<MwListRecord>& list, int32_t count,
                                    int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwListKey value = start;
    return ReadOperation(m_db, *b, IdvRec::MW_LIST, [&]() -> int16_t {
        MwListRecord rec;
        int32_t r = m_db.ReadGE(b->dbn, IdvKey::MW_LIST_KEY, &value, &rec, b->task);
        // No entry at or after start, or a count of 0 or less, is a failure. Running out of
        // entries later is not: with a count of 50 and 20 entries left, 20 are appended and the
        // answer is kDone.
        if (DbFailed(r) || count <= 0) return kFailed;
        for (int32_t n = 0; DbOk(r) && n < count;
             ++n, r = m_db.KeyNextRead(b->dbn, IdvKey::MW_LIST_KEY, &rec, b->task))
            list.push_back(rec);
        return kDone;
    });
}

// Rewrites the entry found under key, whatever overwrite says; the flag decides whether a missing
// entry may be stored at all. The key serves for the search alone, and the stored content is entry
// as given.
int16_t CLocalDB::WriteMwListRecord(MwListKey key, const MwListRecord* entry, int overwrite,
                                    int16_t slot) {
    // The same value as kEngineRefused, so here a refused lock can't be told from a refused write,
    // unlike in AddMwListRecord.
    constexpr int16_t kLockFailed = 1;
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwListKey value = key;
    return WriteOperation(
        m_db, *b, IdvRec::MW_LIST, "w", kLockFailed,
        [&]() -> int16_t {
            MwListRecord found;
            // KeyFind also sets the task's current record, which RecWrite then replaces. No other
            // positioning call may come between the two.
            switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::MW_LIST_KEY, &value, b->task))) {
            case Lookup::Found:
                return EngineResult(m_db.RecWrite(b->dbn, entry, b->task));
            case Lookup::Failed:
                return kEngineRefused;
            case Lookup::Missing:
                break;
            }
            if (!overwrite) return kEngineRefused;
            // A missing entry takes a free one, or is added when there is none.
            const MwListKey free{kFreeEntry, SHRT_MIN};
            // SHRT_MIN is the lowest row index, so the search at or after this key lands on the
            // first free entry whatever its row index.
            const Lookup first =
                LookupOf(m_db.ReadGE(b->dbn, IdvKey::MW_LIST_KEY, &free, &found, b->task));
            if (first == Lookup::Failed) return kEngineRefused;
            // The search may also land on an entry in use when none is free; without the number
            // check that entry would be overwritten.
            if (first == Lookup::Found && found.mwNumber == kFreeEntry)
                return EngineResult(m_db.RecWrite(b->dbn, entry, b->task));
            return EngineResult(m_db.FillNew(IdvRec::MW_LIST, b->dbn, entry, b->task));
        },
        kEngineRefused);
}

// An entry that exists already counts as success and is left alone unless addAnyway is set. In
// that case a further record is handed to the engine under the same key.
int16_t CLocalDB::AddMwListRecord(const MwListRecord* entry, int addAnyway, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwListKey value{entry->mwNumber, entry->rowIndex};
    return WriteOperation(m_db, *b, IdvRec::MW_LIST, "w", kLockRefused, [&]() -> int16_t {
        switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::MW_LIST_KEY, &value, b->task))) {
        case Lookup::Found:
            if (!addAnyway) return kDone; // the entry stays as it is
            break;
        case Lookup::Failed:
            return kFailed;
        case Lookup::Missing:
            break;
        }
        return DbOk(m_db.FillNew(IdvRec::MW_LIST, b->dbn, entry, b->task)) ? kDone : kFailed;
    });
}

// Reads the display row of a watched contract. The key goes through RowKey, so a caller may leave
// a stray second token in it for market types that have none.
int16_t CLocalDB::GetSubSectorRecord(MwRowKey key, MwRowRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwRowKey value = RowKey(key.token, key.marketType, key.secondToken);
    return ReadOperation(m_db, *b, IdvRec::MW_ROW, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b->dbn, IdvKey::MW_ROW_KEY, &value, out, b->task)) ? kDone
                                                                                        : kFailed;
    });
}

// Adds without looking for an existing row. The record is stored as given: for a market type
// without a second token its secondToken must be 0, or lookups through RowKey will not find it.
int16_t CLocalDB::AddMwRowRecord(const MwRowRecord* row, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(
        m_db, *b, IdvRec::MW_ROW, "w", kLockRefused,
        [&] { return EngineResult(m_db.FillNew(IdvRec::MW_ROW, b->dbn, row, b->task)); },
        kEngineRefused);
}

// Rewrites the row under key or adds it when missing. Unlike StoreMwRow it takes no spare row and
// derives no columns, so row must be complete.
int16_t CLocalDB::WriteMwRowRecord(MwRowKey key, const MwRowRecord* row, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const MwRowKey value = RowKey(key.token, key.marketType, key.secondToken);
    return WriteOperation(
        m_db, *b, IdvRec::MW_ROW, "w", kLockRefused,
        [&]() -> int16_t {
            switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::MW_ROW_KEY, &value, b->task))) {
            case Lookup::Found:
                return EngineResult(m_db.RecWrite(b->dbn, row, b->task));
            case Lookup::Missing:
                return EngineResult(m_db.FillNew(IdvRec::MW_ROW, b->dbn, row, b->task));
            case Lookup::Failed:
                break;
            }
            return kEngineRefused;
        },
        kEngineRefused);
}

// Stores a copy of image with its derived columns filled in, taking the row of the key, then a
// spare row, then a new one if overwrite allows it. The caller must set *result beforehand,
// because it is returned unchanged when the slot has no task block or nothing was written.
int16_t CLocalDB::StoreMwRow(int32_t token, int16_t marketType, int32_t secondToken,
                             const MwRowRecord* image, int16_t* result, int16_t slot,
                             int fillFromSecurity, int overwrite) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return *result;
    // The contract and its underlying, read before the row is locked (their own locks, in the
    // common database).
    ContractRecord contract{};
    // Looked up by the image's token, not by the token of the key: the row may be changing to
    // another contract, and the columns must match the new content.
    const bool hasContract = GetSecRecordByToken(image->token, &contract) == kDone;
    AssetRecord asset{};
    if (hasContract) GetAssetInfoFromDB(contract.assetToken, &asset);
    MktInfoRecord picture{};
    const bool hasPicture = GetMarketInfo(image->token, &picture) == kDone;

    const MwRowKey key = RowKey(token, marketType, secondToken);
    const int16_t written = WriteOperation(
        m_db, *b, IdvRec::MW_ROW, "w", kLockRefused,
        [&]() -> int16_t {
            MwRowRecord row;
            Lookup found =
                LookupOf(m_db.KeyFindRead(b->dbn, IdvKey::MW_ROW_KEY, &key, &row, b->task));
            if (found == Lookup::Missing) {
                // A row with token 0 and market type -1 is a spare one, reused before the table
                // grows.
                const MwRowKey spare = RowKey(0, -1, 0);
                found =
                    LookupOf(m_db.KeyFindRead(b->dbn, IdvKey::MW_ROW_KEY, &spare, &row, b->task));
            }
            if (found == Lookup::Failed) return kEngineRefused;
            // With overwrite 0 an existing or spare row can still be rewritten; just the adding of
            // a new one is held back.
            if (found == Lookup::Missing && !overwrite) return kNothingWritten;

            // The record read above served to position the task; its content is replaced as a
            // whole, so nothing of the old row survives.
            row = *image;
            if (!MwMarketType::HasSecondToken(row.marketType)) {
                row.secondToken = 0;
                SetFieldText(row.legText, "");
            }
            // Replaces the descriptive fields of the image by those of the contract record, if
            // that was found.
            if (fillFromSecurity && hasContract) {
                CopyFieldText(row.instrument, contract.instrumentName);
                CopyFieldText(row.symbol, contract.symbol);
                CopyFieldText(row.series, contract.series);
                CopyFieldText(row.optionType, contract.optionType);
                row.strikePrice = contract.strikePrice;
            }
            if (IsSingleContract(row.marketType)) {
                if (hasContract) row.moneyness = Moneyness(contract, asset);
                if (hasPicture) FillChanges(row, picture);
            }
            // Found stands for the contract's own row or the spare one, whichever lookup succeeded
            // last, and RecWrite replaces exactly that record.
            return EngineResult(found == Lookup::Found
                                    ? m_db.RecWrite(b->dbn, &row, b->task)
                                    : m_db.FillNew(IdvRec::MW_ROW, b->dbn, &row, b->task));
        },
        kEngineRefused);
    // Nothing written keeps the caller's result; a refused lock answers -3.
    if (written != kNothingWritten) *result = written;
    return *result;
}
