// The user's pricing settings: the pricing model, the choice between the exchange's and the
// user's own volatility and interest rates, and the user's values per asset. All of them live
// in the individual database of the currency-derivatives market.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kSettingsSlot = 1;
constexpr int16_t kKept = 1; // InitAssetVolIntRateDB: the record exists and keeps its values

AssetVolIrateKey LocalDBVolIrateKey(int settingType, int32_t token) {
    AssetVolIrateKey key{};
    key.settingType = char(settingType);
    key.assetToken = token;
    return key;
}

// The source a setting is created with: the Black and Scholes model, the exchange's values, and
// none for an asset's own values.
char InitialSource(char settingType) {
    switch (settingType) {
    case VolIrateSetting::kModel:
        return VolIrateSource::kBlackScholes;
    case VolIrateSetting::kAssetValues:
        return VolIrateSource::kNone;
    default:
        return VolIrateSource::kExchange;
    }
}

} // namespace

int16_t CLocalDB::GetAssetVolIntRateFromDB(int settingType, int32_t token,
                                           AssetVolIrateRecord* out) {
    const DbTaskBlock& b = Task(kSettingsSlot);
    const AssetVolIrateKey key = LocalDBVolIrateKey(settingType, token);
    return ReadOperation(m_db, b, IdvRec::ASSET_VOL_IRATE, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b.dbn, IdvKey::ASSET_VOL_IRATE_TYPE_TOKEN, &key, out, b.task))
                   ? kDone
                   : kFailed;
    });
}

int16_t CLocalDB::InitAssetVolIntRateDB(int32_t volatility, int32_t foreignRate,
                                        int32_t domesticRate, int settingType, int32_t token) {
    const DbTaskBlock& b = Task(kSettingsSlot);
    const AssetVolIrateKey key = LocalDBVolIrateKey(settingType, token);
    return WriteOperation(m_db, b, IdvRec::ASSET_VOL_IRATE, "w", kLockRefused, [&]() -> int16_t {
        switch (LookupOf(m_db.KeyFind(b.dbn, IdvKey::ASSET_VOL_IRATE_TYPE_TOKEN, &key, b.task))) {
        case Lookup::Found:
            return kKept; // the user's choices stay
        case Lookup::Failed:
            return kFailed;
        case Lookup::Missing:
            break;
        }
        AssetVolIrateRecord rec{};
        rec.settingType = key.settingType;
        rec.source = InitialSource(key.settingType);
        rec.assetToken = token;
        rec.volatility = volatility;
        rec.foreignRate = foreignRate;
        rec.domesticRate = domesticRate;
        return DbOk(m_db.FillNew(IdvRec::ASSET_VOL_IRATE, b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::WriteUserAssetVolIntRateDB(int32_t volatility, int32_t foreignRate,
                                             int32_t domesticRate, int settingType, int32_t token,
                                             int source) {
    const DbTaskBlock& b = Task(kSettingsSlot);
    const AssetVolIrateKey key = LocalDBVolIrateKey(settingType, token);
    return WriteOperation(m_db, b, IdvRec::ASSET_VOL_IRATE, "w", kFailed, [&]() -> int16_t {
        AssetVolIrateRecord rec;
        if (DbFailed(
                m_db.KeyFindRead(b.dbn, IdvKey::ASSET_VOL_IRATE_TYPE_TOKEN, &key, &rec, b.task)))
            return kFailed;
        rec.volatility = volatility;
        rec.foreignRate = foreignRate;
        rec.source = char(source);
        // The custom domestic rate is kept while the exchange's rate is chosen.
        if (rec.settingType == VolIrateSetting::kDomesticRate &&
            rec.source == VolIrateSource::kCustom)
            rec.domesticRate = domesticRate;
        return DbOk(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::GetAllAssetVolIntRates(std::vector<AssetVolIrateRecord>& list) {
    list.clear();
    const DbTaskBlock& b = Task(kSettingsSlot);
    return ReadOperation(m_db, b, IdvRec::ASSET_VOL_IRATE, [&]() -> int16_t {
        ForEachRecord<AssetVolIrateRecord>(m_db, b, IdvRec::ASSET_VOL_IRATE,
                                           [&](const AssetVolIrateRecord& rec) {
                                               if (rec.assetToken != 0) list.push_back(rec);
                                           });
        return list.empty() ? kFailed : kDone;
    });
}
