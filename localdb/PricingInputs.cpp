/*
 * Picks the model, volatility and rates one at a time. Source reads the user's choice, stored
 * under token 0; the value then comes from the asset's record, the user's record for that asset
 * or, for the domestic rate, the setting itself or the kDomesticRateToken record.
 */
#include "localdb/PricingInputs.h"

#include "localdb/LocalDBInterface.h"
#include "localdb/OperationShape.h"

namespace {

// The setting's source, or the exchange when it is not stored.
char Source(CLocalDBInterface& db, char settingType, AssetVolIrateRecord* rec) {
    *rec = {};
    return db.GetAssetVolIntRateFromDB(settingType, 0, rec) == DbResult::kDone
               ? rec->source
               : VolIrateSource::kExchange;
}

} // namespace

PricingInputs ChoosePricingInputs(CLocalDBInterface& db, int32_t assetToken) {
    PricingInputs in;
    AssetVolIrateRecord setting;
    if (Source(db, VolIrateSetting::kModel, &setting) == VolIrateSource::kGarmanKohlhagen)
        in.model = VolIrateSource::kGarmanKohlhagen;

    AssetRecord asset{};
    db.GetAssetInfoFromDB(assetToken, &asset);
    AssetVolIrateRecord own{};
    const bool hasOwn = db.GetAssetVolIntRateFromDB(VolIrateSetting::kAssetValues, assetToken,
                                                    &own) == DbResult::kDone;

    // hasOwn is tested first, so without own values for the asset the setting is not even read and
    // the exchange's volatility stands.
    in.customVolatility =
        hasOwn && Source(db, VolIrateSetting::kVolatility, &setting) == VolIrateSource::kCustom;
    in.volatility = in.customVolatility ? own.volatility : asset.volatility;
    in.customForeignRate =
        hasOwn && Source(db, VolIrateSetting::kForeignRates, &setting) == VolIrateSource::kCustom;
    in.foreignRate = in.customForeignRate ? own.foreignRate : asset.foreignRate;

    in.customDomesticRate =
        Source(db, VolIrateSetting::kDomesticRate, &setting) == VolIrateSource::kCustom;
    if (in.customDomesticRate) {
        // The Source call above has just refilled setting, which holds this rate beside the
        // choice; another Source call in between would overwrite it.
        in.domesticRate = setting.domesticRate;
    } else {
        AssetRecord general{};
        db.GetAssetInfoFromDB(kDomesticRateToken, &general);
        in.domesticRate = general.domesticRate;
    }
    return in;
}
