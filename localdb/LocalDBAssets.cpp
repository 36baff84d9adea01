// The asset records of the common database (ASSET): the underlyings with their prices, the
// exchange's volatility and rates, and the domestic-rate record of token -1.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <climits>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kAssetMissing = 1; // the answer of the price reads and writes

// The asset of a token: found, missing, or not read because the engine failed.
Lookup FindByToken(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, AssetRecord& rec) {
    // Keeps an absent token apart from an engine failure; the broadcast update and the
    // initialising write below act differently on the two.
    return LookupOf(db.KeyFindRead(b.dbn, ComKey::ASSET_TOKEN, &token, &rec, b.task));
}

// The domestic-rate record shares the table with the underlyings, so walks that list underlyings
// must pass each record through this test. GetIRFDataFromAssetInfo and GetAssetsByToken do not
// apply it, and their results can hold that record.
bool LocalDBAssetsListed(const AssetRecord& rec) {
    return rec.token != kDomesticRateToken;
}

// Rewrites the stored asset of the argument's token after `change` copied the argument's
// fields into it: 0; 1 not found or the rewrite failed (nothing written); -3 lock refused.
template <class Change>
int16_t WriteAssetFields(CRDMAppDatabase& db, const DbTaskBlock& b, const AssetRecord& asset,
                         Change change) {
    // The stored record is read, changed and written back inside one write operation, so fields
    // that `change` leaves alone keep their stored values.
    const int16_t result =
        WriteOperation(db, b, ComRec::ASSET, "w", kLockRefused, [&]() -> int16_t {
            AssetRecord rec;
            // The lookup must come before RecWrite, which is given no token or key and relies on
            // the record just found.
            if (FindByToken(db, b, asset.token, rec) != Lookup::Found) return kFailed;
            change(rec);
            return DbOk(db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
        });
    // Price callers expect 1 for any failure inside the operation; 0 and the lock refusal pass
    // through unchanged.
    return result == kFailed ? kAssetMissing : result;
}

// An exact read by token handed to `use`: 0, `missing`, -3.
template <class Use>
int16_t WithAsset(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, int16_t missing,
                  Use use) {
    // `use` runs inside the read operation on a local record, so it must copy what it needs. When
    // the lookup fails it is not called, and the caller's output stays as it was. An engine
    // failure also answers `missing`.
    return ReadOperation(db, b, ComRec::ASSET, [&]() -> int16_t {
        AssetRecord rec;
        if (FindByToken(db, b, token, rec) != Lookup::Found) return missing;
        use(rec);
        return kDone;
    });
}

} // namespace

int16_t CLocalDB::UpdtAssetDBOnVolDomForIntRateBcast(AssetRecord asset) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::ASSET, "w", kLockRefused, [&]() -> int16_t {
        AssetRecord rec;
        // An asset that is not stored takes nothing.
        const Lookup found = FindByToken(m_db, b, asset.token, rec);
        // A missing asset counts as done, so a broadcast for a token not held here is no error; an
        // engine failure still is.
        if (found != Lookup::Found) return found == Lookup::Missing ? kDone : kFailed;
        rec.volatility = asset.volatility;
        rec.foreignRate = asset.foreignRate;
        rec.domesticRate = asset.domesticRate;
        return DbOk(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::ReadAssetsBySelection(AssetNameText name, std::vector<AssetRecord>& list,
                                        int16_t mode) {
    // Cleared before the lock is asked for, so a refused read also leaves the list empty.
    // GetAllAssetRecords, by contrast, appends to what the caller passes.
    list.clear();
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        AssetRecord rec;
        if (mode == AssetSelection::kByName) {
            AssetName from{};
            SetFieldText(from.name, FieldText(name.text));
            // The prefix is taken back from the key field rather than from the argument, so the
            // search and the comparison use the same text.
            const QByteArrayView prefix = FieldText(from.name);
            // The search starts at the first name not below the prefix and goes on in key order,
            // where names sharing a prefix stand together. With "AB", the walk takes ABC and ABX
            // and stops at ACD. An empty prefix matches every name.
            for (int32_t r = m_db.ReadGE(b.dbn, ComKey::ASSET_NAME, &from, &rec, b.task); DbOk(r);
                 r = m_db.KeyNextRead(b.dbn, ComKey::ASSET_NAME, &rec, b.task)) {
                // Tested before the prefix, so that the domestic-rate record's name cannot end the
                // walk early.
                if (!LocalDBAssetsListed(rec)) continue;
                if (!FieldText(rec.name).startsWith(prefix)) break;
                list.push_back(rec);
            }
        } else if (mode == AssetSelection::kAll) {
            ForEachRecord<AssetRecord>(m_db, b, ComRec::ASSET, [&](const AssetRecord& r) {
                if (LocalDBAssetsListed(r)) list.push_back(r);
            });
        }
        return kDone;
    });
    if (result != kDone) return result;
    // An empty selection is reported as a failure; a mode that is neither of the two above ends
    // here too.
    return list.empty() ? kFailed : kDone;
}

int16_t CLocalDB::GetAllAssetRecords(std::vector<AssetRecord>& list) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        // The result comes from the walk, not from the list's size: the callback returns nothing,
        // so a record skipped by the filter is not reported back.
        const bool any = ForEachInKey<AssetRecord>(m_db, b, ComRec::ASSET, ComKey::ASSET_TOKEN,
                                                   [&](const AssetRecord& rec) {
                                                       if (LocalDBAssetsListed(rec)) list.push_back(rec);
                                                   });
        return any ? kDone : kFailed;
    });
}

// Fills only the fields assigned here; the caller's other fields, such as the name and the rates,
// keep their earlier values.
int16_t CLocalDB::ReadAssetInfo(int32_t token, AssetRecord* out) {
    return WithAsset(m_db, Task(-1), token, kAssetMissing, [&](const AssetRecord& rec) {
        out->token = rec.token;
        out->dealPrice = rec.dealPrice;
        out->bidPrice = rec.bidPrice;
        out->askPrice = rec.askPrice;
        out->closePrice = rec.closePrice;
        out->precision = rec.precision;
        out->multiplier = rec.multiplier;
    });
}

// Of the three price writers, this one alone also moves updateTime; the two narrower ones below
// leave the stored time as it is.
int16_t CLocalDB::WriteAssetInfo(AssetRecord asset) {
    return WriteAssetFields(m_db, Task(-1), asset, [&](AssetRecord& rec) {
        rec.updateTime = asset.updateTime;
        rec.dealPrice = asset.dealPrice;
        rec.bidPrice = asset.bidPrice;
        rec.askPrice = asset.askPrice;
        rec.closePrice = asset.closePrice;
    });
}

int16_t CLocalDB::WriteBidAskPriceFromCCILMBP(AssetRecord asset) {
    return WriteAssetFields(m_db, Task(-1), asset, [&](AssetRecord& rec) {
        rec.bidPrice = asset.bidPrice;
        rec.askPrice = asset.askPrice;
    });
}

int16_t CLocalDB::WriteDealPriceFromAssetBcast(AssetRecord asset) {
    return WriteAssetFields(m_db, Task(-1), asset,
                            [&](AssetRecord& rec) { rec.dealPrice = asset.dealPrice; });
}

int16_t CLocalDB::ReadAllAssets(QMap<int32_t, AssetNameEntry>& map, int16_t* count) {
    *count = 0;
    // The count is zeroed before this point, so it reads 0 when the lock is refused.
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        const bool any = ForEachInKey<
            AssetRecord>(m_db, b, ComRec::ASSET, ComKey::ASSET_NAME, [&](const AssetRecord& rec) {
            if (!LocalDBAssetsListed(rec)) return;
            // The name is copied into its own QByteArray because the entry outlives the record.
            // The map is not cleared, and a token already in it has its entry replaced, so the
            // map's size can differ from the count.
            map.insert(rec.token, AssetNameEntry{FieldText(rec.name).toByteArray(), rec.precision});
            ++*count;
        });
        return any ? kDone : kFailed;
    });
}

int16_t CLocalDB::InitialiseAssetDB(AssetRecord asset, int mode) {
    const DbTaskBlock& b = Task(-1);
    // Passes kFailed where the other writers pass kLockRefused, so callers here cannot tell a
    // refused lock from a failed write.
    return WriteOperation(m_db, b, ComRec::ASSET, "w", kFailed, [&]() -> int16_t {
        // Starts cleared because a new record is filled from it, and maturity and coupon are not
        // assigned in every mode.
        AssetRecord rec{};
        const Lookup found = FindByToken(m_db, b, asset.token, rec);
        // Stops on an engine failure; taking it for a missing token could add a second record for
        // an asset already stored.
        if (found == Lookup::Failed) return kFailed;
        rec.updateTime = asset.updateTime;
        std::memcpy(rec.name, asset.name, sizeof rec.name);
        rec.token = asset.token;
        rec.precision = asset.precision;
        rec.domesticRate = asset.domesticRate;
        rec.multiplier = asset.multiplier;
        rec.volatility = asset.volatility;
        rec.foreignRate = asset.foreignRate;
        // Prices start again; a government security keeps its maturity and coupon unless the
        // master file gives them.
        rec.dealPrice = rec.bidPrice = rec.askPrice = rec.closePrice = 0;
        if (mode == AssetInitMode::kFromMasterFile) {
            rec.maturityDate = asset.maturityDate;
            rec.couponRate = asset.couponRate;
        }
        // A stored asset is rewritten in place and a missing one is added, so the call can be
        // repeated for the same token.
        const int32_t written = found == Lookup::Found
                                    ? m_db.RecWrite(b.dbn, &rec, b.task)
                                    : m_db.FillNew(ComRec::ASSET, b.dbn, &rec, b.task);
        return DbOk(written) ? kDone : kFailed;
    });
}

int32_t CLocalDB::GetLastAssetUpdt() {
    // No int32_t is larger, so every stored time lies at or below this search value.
    const int32_t value = INT32_MAX;
    return LastUpdateTime<AssetRecord>(m_db, Task(-1), ComRec::ASSET, ComKey::ASSET_UPDT, &value);
}

int32_t CLocalDB::GetIRFDataFromAssetInfo(std::vector<AssetRecord>& list) {
    const DbTaskBlock& b = Task(-1);
    const size_t before = list.size();
    ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        ForEachRecord<AssetRecord>(m_db, b, ComRec::ASSET,
                                   [&](const AssetRecord& rec) { list.push_back(rec); });
        return kDone;
    });
    // The list is not cleared, so the difference gives the records added by this call: 3 before
    // and 43 after returns 40. A refused lock adds nothing and returns 0, as an empty table does.
    return int32_t(list.size() - before);
}

int16_t CLocalDB::GetAssetValueByKey(int32_t token, int32_t* dealPrice) {
    // A missing token answers kFailed here, not the 1 that ReadAssetInfo gives, and the caller's
    // price is left untouched.
    return WithAsset(m_db, Task(-1), token, kFailed,
                     [&](const AssetRecord& rec) { *dealPrice = rec.dealPrice; });
}

int16_t CLocalDB::GetAssetInfoFromDB(int32_t token, AssetRecord* out) {
    return WithAsset(m_db, Task(-1), token, kFailed, [&](const AssetRecord& rec) { *out = rec; });
}

int16_t CLocalDB::GetAssetByName(AssetNameText name, AssetRecord* out) {
    AssetName key{};
    SetFieldText(key.name, FieldText(name.text));
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        // Matches the whole name, unlike the prefix search in ReadAssetsBySelection. The engine
        // reads straight into the caller's record, so its content should be used only after kDone.
        return DbOk(m_db.KeyFindRead(b.dbn, ComKey::ASSET_NAME, &key, out, b.task)) ? kDone
                                                                                    : kFailed;
    });
}

int16_t CLocalDB::GetAssetsByToken(std::vector<AssetRecord>& list,
                                   const std::vector<int32_t>& tokens, int flag) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::ASSET, [&]() -> int16_t {
        AssetRecord rec;
        if (flag) {
            // Records follow the order of the tokens asked for. Tokens not found are skipped and a
            // repeated token is added twice; the answer is kDone even if none is found, so callers
            // must look at the list.
            for (int32_t token : tokens)
                if (FindByToken(m_db, b, token, rec) == Lookup::Found) list.push_back(rec);
            return kDone;
        }
        // With a zero flag the tokens are ignored and the whole table is appended in token order.
        const bool any =
            ForEachInKey<AssetRecord>(m_db, b, ComRec::ASSET, ComKey::ASSET_TOKEN,
                                      [&](const AssetRecord& r) { list.push_back(r); });
        return any ? kDone : kFailed;
    });
}
