/*
 * Keeps the asset window's values as plain rows. Load fills them from the asset map in bucket
 * order; after that the two broadcast handlers turn a message's numbers to local order, find or
 * append the row of its token and refresh its name and decimals. m_RowOf holds indexes into
 * m_Rows, which stay valid because rows are only appended between loads. The value handler also
 * scales by the instrument's multiplier and passes the unscaled prices to the local database.
 */
#include "quotes/AssetRows.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/PriceMove.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 7213 after the header.
constexpr int kToken = 40, kAssetRowsBid = 44, kAssetRowsAsk = 48, kAssetRowsSpot = 52,
              kInstrument = 66, kClose = 72;
// The field fills bytes 66 to 71 and the close follows at once, so a full name has no NUL; the
// reader adds one.
constexpr int kInstrumentChars = 6;
// 7214: the first price of the first buy and of the first sell level.
constexpr int kBestBid = 58, kBestAsk = 158;
// A 7214 price of 832500000 becomes 83.25.
constexpr double kPriceUnit = 1e-7;

// A number in local order, from the body as sent; written back so.
int32_t Swap(uint8_t* p) {
    // Swap each field once only: a second call would read the already turned bytes and reverse
    // them again. The copy back uses memcpy, so the field needs no alignment.
    const auto value = int32_t(Wire::GetU32(p));
    std::memcpy(p, &value, sizeof value);
    return value;
}

// Whole-name match. TakeAssetValue shows the prices of these instruments but does not store them.
bool Generic(const char* name) {
    static const char* const kGeneric[] = {"INSTRA", "INSTRB", "INSTRC", "INSTRD",
                                           "INSTRE", "INSTRF", "INSTRG"};
    for (const char* g : kGeneric)
        if (std::strcmp(name, g) == 0) return true;
    return false;
}

// Printed with the asset's decimals and read back, as the cell will show it.
double Rounded(double value, int decimals) {
    // With 2 decimals 0.1264 is printed as 0.13 and read back as that.
    char text[64];
    std::snprintf(text, sizeof text, "%3.*f", decimals, value);
    return std::strtod(text, nullptr);
}

} // namespace

// Tokens 5, 16, 17 and 288 come out as 5, 288, 17, 16: 5 falls in bucket 0, the others in bucket 1
// (288 / 16 = 18, and 18 mod 17 = 1), the latest in front. The unsigned cast keeps a negative
// token from giving a negative index.
std::vector<int32_t> CAssetRows::BucketOrder(const QList<int32_t>& insertionOrder) {
    std::vector<std::vector<int32_t>> chains(kBuckets);
    for (const int32_t token : insertionOrder) {
        std::vector<int32_t>& chain = chains[size_t((uint32_t(token) / 16) % kBuckets)];
        chain.insert(chain.begin(), token);
    }
    std::vector<int32_t> order;
    for (const std::vector<int32_t>& chain : chains)
        order.insert(order.end(), chain.begin(), chain.end());
    return order;
}

// Starts afresh, so row indexes handed out before a load no longer hold.
void CAssetRows::Load(const QMap<int32_t, AssetNameEntry>& assets) {
    m_Assets = assets;
    m_Rows.clear();
    m_RowOf.clear();
    for (const int32_t token : BucketOrder(assets.keys())) {
        AssetRow row{};
        row.token = token;
        TakeName(row);
        m_RowOf.insert(token, int(m_Rows.size()));
        m_Rows.push_back(row);
    }
}

// Clearing all 11 bytes first leaves a NUL behind even a full 10-character name.
void CAssetRows::TakeName(AssetRow& row) const {
    const auto it = m_Assets.constFind(row.token);
    std::memset(row.name, 0, sizeof row.name);
    if (it == m_Assets.constEnd()) {
        // A token missing from the map gets an empty name and 4 decimals.
        row.decimals = kUnknownDecimals;
        return;
    }
    // The row keeps 10 characters of a longer name.
    std::memcpy(row.name, it->name.constData(),
                size_t(std::min<qsizetype>(it->name.size(), kNameChars)));
    row.decimals = it->precision;
}

// Sets added only to true, so the caller must start it at false. A push can move the rows in
// memory: take references to a row after this call, not before.
int CAssetRows::RowFor(int32_t token, bool* added) {
    const auto it = m_RowOf.constFind(token);
    if (it != m_RowOf.constEnd()) return *it;
    AssetRow row{};
    row.token = token;
    m_RowOf.insert(token, int(m_Rows.size()));
    m_Rows.push_back(row);
    *added = true;
    return int(m_Rows.size()) - 1;
}

CAssetRows::Taken CAssetRows::TakeAssetValue(uint8_t* m, int length, int32_t clockTime) {
    Taken taken;
    // Checked before the first swap, so a short message is refused with its bytes unchanged.
    if (!m || length < kValueLength) return taken;
    const int32_t token = Swap(m + kToken);
    const int32_t bid = Swap(m + kAssetRowsBid);
    const int32_t ask = Swap(m + kAssetRowsAsk);
    const int32_t spot = Swap(m + kAssetRowsSpot);
    const int32_t close = Swap(m + kClose);
    char instrument[kInstrumentChars + 1] = {};
    std::memcpy(instrument, m + kInstrument, kInstrumentChars);

    taken.row = RowFor(token, &taken.added);
    AssetRow& row = m_Rows[size_t(taken.row)];
    // Prices are divided by this; if the lookup sets nothing they are shown unscaled.
    double multiplier = 1;
    gHandler.GetInstrumentMultiplier(instrument, multiplier);
    // For these two the row keeps the bid and ask it had, and the record's bid and ask stay zero.
    const bool spotOnly =
        std::strcmp(instrument, "UNDIRD") == 0 || std::strcmp(instrument, "UNDIRT") == 0;
    if (!spotOnly) {
        row.ask = ask / multiplier;
        row.bid = bid / multiplier;
    }
    row.spot = spot / multiplier;
    row.token = token;
    TakeName(row);
    // Worked out on the raw integers; the change is then scaled like the prices, while the
    // percentage needs no scaling.
    const PriceMove move = PriceMoveOf(spot, close);
    row.change = double(move.change) / multiplier;
    row.percent = move.percent;
    row.change = Rounded(row.change, row.decimals);
    row.percent = Rounded(row.percent, row.decimals);

    // The record takes the prices as sent, before the multiplier. UNDIRD writes the deal price
    // alone, UNDIRT writes nothing, and other instruments write the full record.
    if (gLocalDB && !Generic(instrument)) {
        AssetRecord record{};
        record.updateTime = clockTime;
        record.dealPrice = spot;
        record.closePrice = close;
        record.token = token;
        if (!spotOnly) {
            record.askPrice = ask;
            record.bidPrice = bid;
        }
        if (std::strcmp(instrument, "UNDIRD") == 0)
            gLocalDB->WriteDealPriceFromAssetBcast(record);
        else if (std::strcmp(instrument, "UNDIRT") != 0)
            gLocalDB->WriteAssetInfo(record);
    }
    return taken;
}

// Uses the fixed price unit instead of an instrument multiplier, and leaves spot, change and
// percentage as the last 7213 set them.
CAssetRows::Taken CAssetRows::TakeAssetMbp(uint8_t* m, int length) {
    Taken taken;
    if (!m || length < kMbpLength) return taken;
    const int32_t token = Swap(m + kToken);
    const int32_t bid = Swap(m + kBestBid);
    const int32_t ask = Swap(m + kBestAsk);
    taken.row = RowFor(token, &taken.added);
    AssetRow& row = m_Rows[size_t(taken.row)];
    row.ask = ask * kPriceUnit;
    row.bid = bid * kPriceUnit;
    row.token = token;
    TakeName(row);
    return taken;
}
