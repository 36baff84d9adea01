#pragma once

// The asset window's rows without the widget: one row per underlying asset in the order of the
// asset map's 17 buckets, the asset price broadcast (7213) taken with its instrument's
// multiplier and stored in the local database, and the asset's best prices (7214).

#include "localdb/AssetRecords.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <cstdint>
#include <vector>

// One row's values, in the order the window keeps them.
struct AssetRow {
    char name[11]; // at most 10 characters and the NUL
    int32_t token;
    double bid;
    double ask;
    double spot;
    int16_t decimals;
    double change;
    double percent;
};

class CAssetRows {
public:
    static constexpr int kBuckets = 17;
    static constexpr int kNameChars = 10;
    static constexpr int16_t kUnknownDecimals = 4;
    // What a 7213 needs: up to the previous close at 72.
    static constexpr int kValueLength = 76;
    // What a 7214 needs: up to the best ask price at 158.
    static constexpr int kMbpLength = 162;

    // The tokens of an asset map in its enumeration order: bucket (token / 16) mod 17 from 0 to
    // 16, each bucket's chain from its front, where every new token is put.
    static std::vector<int32_t> BucketOrder(const QList<int32_t>& insertionOrder);

    // The rows of the assets of the map (read in token order), in bucket order.
    void Load(const QMap<int32_t, AssetNameEntry>& assets);

    struct Taken {
        int row = -1;       // -1: the broadcast was not taken
        bool added = false; // a row was added for a token the window did not have
    };
    // A 7213 of `length` bytes (header in local order, body as sent): the row updated and the
    // local database written as its instrument asks. The body's numbers are turned to local
    // order in place, so that the message can be handed on as it now stands.
    Taken TakeAssetValue(uint8_t* message, int length, int32_t clockTime);
    // A 7214: the row's bid and ask; nothing stored.
    Taken TakeAssetMbp(uint8_t* message, int length);

    int Count() const { return int(m_Rows.size()); }
    const AssetRow& Row(int index) const { return m_Rows[size_t(index)]; }
    int RowOf(int32_t token) const { return m_RowOf.value(token, -1); }

private:
    int RowFor(int32_t token, bool* added);
    void TakeName(AssetRow& row) const;

    QMap<int32_t, AssetNameEntry> m_Assets;
    std::vector<AssetRow> m_Rows;
    QHash<int32_t, int> m_RowOf;
};
