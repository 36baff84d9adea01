#pragma once

// The asset record of the common database (ASSET, 10010): one underlying (a currency pair or a
// government security) with its latest prices and the exchange's volatility and rates. One
// extra record with token -1 holds the domestic interest rate. Prices, rates and volatility
// are integers as the host sends them.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct AssetRecord {
    int32_t updateTime; // host time of the last change from the master file or the host
    int32_t dealPrice;
    int32_t bidPrice;
    int32_t askPrice;
    uint8_t zero16[2];
    char name[22];
    uint8_t zero40[4];
    int32_t token; // kDomesticRateToken for the domestic-rate record
    int16_t precision;
    uint8_t zero50[2];
    int32_t multiplier;
    int32_t volatility;
    int32_t foreignRate;
    int32_t domesticRate; // kept in the domestic-rate record
    int32_t closePrice;
    int32_t maturityDate; // host time; government securities
    uint8_t zero76[4];
    double couponRate; // government securities
};
static_assert(sizeof(AssetRecord) == 88);
static_assert(offsetof(AssetRecord, name) == 18);
static_assert(offsetof(AssetRecord, token) == 44);
static_assert(offsetof(AssetRecord, precision) == 48);
static_assert(offsetof(AssetRecord, multiplier) == 52);
static_assert(offsetof(AssetRecord, closePrice) == 68);
static_assert(offsetof(AssetRecord, couponRate) == 80);

// Lookup value of ASSET_NAME.
struct AssetName {
    char name[22];
};

// An asset name passed by value: a text of up to 23 characters and its NUL.
struct AssetNameText {
    char text[24];
};

#pragma pack(pop)

inline constexpr int32_t kDomesticRateToken = -1;

// ReadAssetsBySelection: by name prefix in name order, or all in record order.
namespace AssetSelection {
inline constexpr int16_t kAll = 0;
inline constexpr int16_t kByName = 1;
} // namespace AssetSelection

// InitialiseAssetDB: mode 1 also stores the maturity date and coupon rate.
namespace AssetInitMode {
inline constexpr int kFromHost = 0;
inline constexpr int kFromMasterFile = 1;
} // namespace AssetInitMode

#include <QByteArray>

// An entry of ReadAllAssets's map, which is keyed by asset token.
struct AssetNameEntry {
    QByteArray name;
    int16_t precision = 0;
};
