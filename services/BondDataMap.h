#pragma once

#include <QByteArray>
#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

// What the bond arithmetic needs of one government-security asset.
struct BondData {
    QByteArray maturity; // DDMMMYYYY
    double coupon = 0;   // hundredths of a percent a year (850 for 8.5 %)
};

// The interest-rate-future asset record of the local database, as far as the bond data map
// reads it (local byte order).
#pragma pack(push, 1)
struct IRFAssetRecord {
    char reserved1[44];
    qint32 assetId;
    char reserved2[24];
    qint32 maturity; // host time
    char reserved3[4];
    double coupon; // hundredths of a percent a year
};
#pragma pack(pop)
static_assert(sizeof(IRFAssetRecord) == 88);
static_assert(offsetof(IRFAssetRecord, assetId) == 44);
static_assert(offsetof(IRFAssetRecord, maturity) == 72);
static_assert(offsetof(IRFAssetRecord, coupon) == 80);

// Asset id to bond data, filled at logon completion and read by the windows that price the
// government-security future in other threads: every member takes the map's mutex.
class BondDataMap {
public:
    void Insert(qint32 assetId, BondData data);
    std::optional<BondData> Find(qint32 assetId) const;
    qsizetype Count() const;

private:
    mutable std::mutex m_mutex; // guards m_bonds
    std::unordered_map<qint32, BondData> m_bonds;
};
