#pragma once

// The user's pricing settings in the individual database of the currency-derivatives market
// (ASSET_VOL_IRATE, 10023): the pricing model, whether volatility and the domestic and foreign
// interest rates are the exchange's or the user's own, and the user's values per asset.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct AssetVolIrateRecord {
    char settingType; // VolIrateSetting
    char source;      // VolIrateSource
    uint8_t zero2[2];
    int32_t assetToken;   // 0 but for kAssetValues
    int32_t volatility;   // kAssetValues: custom volatility in units of 1e-4
    int32_t foreignRate;  // kAssetValues: custom foreign rate in hundredths of a percent
    int32_t domesticRate; // kDomesticRate: custom rate in hundredths of a percent
};
static_assert(sizeof(AssetVolIrateRecord) == 20);
static_assert(offsetof(AssetVolIrateRecord, assetToken) == 4);
static_assert(offsetof(AssetVolIrateRecord, domesticRate) == 16);

// Lookup value of ASSET_VOL_IRATE_TYPE_TOKEN.
struct AssetVolIrateKey {
    char settingType;
    uint8_t reserved1[3];
    int32_t assetToken;
};
static_assert(sizeof(AssetVolIrateKey) == 8);

#pragma pack(pop)

namespace VolIrateSetting {
inline constexpr char kModel = '1';
inline constexpr char kVolatility = '2';
inline constexpr char kDomesticRate = '3';
inline constexpr char kAssetValues = '4'; // per asset token
inline constexpr char kForeignRates = '5';
} // namespace VolIrateSetting

namespace VolIrateSource {
inline constexpr char kBlackScholes = 'B';
inline constexpr char kGarmanKohlhagen = 'G';
inline constexpr char kExchange = 'E';
inline constexpr char kCustom = 'U';
inline constexpr char kNone = ' '; // kAssetValues records
} // namespace VolIrateSource
