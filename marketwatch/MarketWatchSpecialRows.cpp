// The market watch's spread, combination, cross-currency and asset rows: their prices from the
// spread broadcast, from the derived quotes that the broadcast subscription window and the
// global handler compute, and from the asset broadcast; and the adds of asset and
// cross-currency rows.

#include "marketwatch/MarketWatch.h"

#include "comm/BcastDelivery.h"
#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatchCells.h"
#include "platform/win/MessageQueue.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/PooledMessage.h"
#include "services/SpreadQuote.h"
#include "shell/AppData.h"

#include <cmath>
#include <cstring>

namespace {

using namespace MW;

constexpr int kMarketWatchSpecialRowsCrossDecimals = 4;
// Four decimal places: Cross multiplies by this to reach an int and divides by it to come back.
constexpr double kCrossScale = 10000;

// The asset broadcast 7214 as message 1306 brings it: the token in local order, the prices and
// yields as they travel.
namespace AssetBcast {
// Byte offsets count from the start of the whole message, header included, since OnAssetQuote adds
// them to the same pointer it reads the header through.
constexpr int kToken = 40;
constexpr int kBuyPrice = 58;
constexpr int kBuyYield = 62;
constexpr int kSellPrice = 158;
constexpr int kSellYield = 162;
// One past the last field read: the sell yield starts at 162 and takes four bytes, so 166 bytes
// cover every offset above.
constexpr int kLength = 166;
} // namespace AssetBcast

// Leg types of a spread row.
constexpr int kExchangeSpread = 1;
// The two combination types take their prices from derived quotes; the exchange spread takes its
// levels from the spread broadcast.
constexpr int kTwoLegCombo = 2;
constexpr int kThreeLegCombo = 3;

// Goes through an int to cut a cross price to four decimals: a scaled result of 12346 comes back
// as 1.2346, the division being in double. When MultiplyAndRound reports failure the value is
// returned unrounded, so callers can't count on four decimals in every case.
double Cross(double value) {
    int scaled = 0;
    if (!gHandler.MultiplyAndRound(value, kCrossScale, scaled)) return value;
    return scaled / kCrossScale;
}

} // namespace

// --- cell rules ---

void CMarketWatch::SetQuotePair(int row, int quantityColumn, int priceColumn, int32_t quantity,
                                double price, bool sell, bool colours) {
    // Without colours both cells are simply written, which suits the first fill of a row. With
    // colours the old cell contents decide the colour pair, so they must be read before anything
    // is written.
    CGGrid& grid = *m_pGrid;
    if (!colours) {
        grid.SetItemLong(row, quantityColumn, quantity, 0);
        grid.SetItemDouble(row, priceColumn, price, 0, -1);
        return;
    }
    const auto both = [&](int pair) {
        grid.SetItemColorPair(row, quantityColumn, pair);
        grid.SetItemColorPair(row, priceColumn, pair);
        grid.SetItemLong(row, quantityColumn, quantity, 1);
        grid.SetItemDouble(row, priceColumn, price, 1, -1);
    };
    // An empty quantity cell stands for a side with no earlier quote, as BlankCells leaves it.
    // There is nothing to compare with, so both cells get pair 0.
    if (grid.GetItemText(row, quantityColumn).isEmpty()) return both(0);
    double old = 0;
    grid.GetItemDouble(row, priceColumn, old);
    const int compared = gHandler.CompareDoublesByDigits(price, old);
    // Pair 0 marks a better price for the side and pair 1 a worse one. On the buy side a rise
    // gives 0 and a fall 1; on the sell side a rise gives 1 and a fall 0. The quantity follows the
    // price's colour here, whichever way it moved itself.
    if (compared != 0) return both((compared > 0) != sell ? 0 : 1);
    int32_t oldQuantity = 0;
    grid.GetItemLong(row, quantityColumn, oldQuantity);
    // Same price and same quantity: neither cell is touched. If only the quantity moved, it alone
    // is recoloured, growth being pair 0 on both sides.
    if (oldQuantity == quantity) return;
    grid.SetItemColorPair(row, quantityColumn, quantity > oldQuantity ? 0 : 1);
    grid.SetItemLong(row, quantityColumn, quantity, 1);
}

// The text is tested as well as the number, so a blank cell is still written when the value equals
// what the grid reads from it. With mark 0 the colour pair is left alone.
void CMarketWatch::SetLongIfChanged(int row, int column, int32_t value, int mark) {
    int32_t old = 0;
    m_pGrid->GetItemLong(row, column, old);
    if (old == value && !m_pGrid->GetItemText(row, column).isEmpty()) return;
    if (mark) m_pGrid->SetItemColorPair(row, column, old >= value ? 1 : 0);
    m_pGrid->SetItemLong(row, column, value, mark);
}

// Pass reversed for prices where a rise should take pair 1, as the asset sell price does. As in
// SetLongIfChanged, an empty cell is filled even if the compare finds no difference.
void CMarketWatch::SetPriceIfChanged(int row, int column, double value, bool reversed) {
    double old = 0;
    m_pGrid->GetItemDouble(row, column, old);
    const int compared = gHandler.CompareDoublesByDigits(value, old);
    if (compared == 0 && !m_pGrid->GetItemText(row, column).isEmpty()) return;
    m_pGrid->SetItemColorPair(row, column, (compared > 0) != reversed ? 0 : 1);
    m_pGrid->SetItemDouble(row, column, value, 1, -1);
}

// Empty text is more than display: SetQuotePair, ApplySpreadValue and the two IfChanged setters
// test for it to tell a cell without a value from one holding zero.
void CMarketWatch::BlankCells(int row, std::initializer_list<int> columns) {
    for (const int c : columns)
        m_pGrid->SetItemText(row, c, QString(), 0);
}

// --- the spread broadcast ---

void CMarketWatch::UpdateSpreadRows(std::span<const uint8_t> m,
                                    const std::vector<DerivedQuote>* quotes) {
    // Every number local: the two legs, the volume at 56, the best levels, and after the totals
    // the high, low and last price differences.
    SpreadMbpMessage spread;
    // The length is checked before the copy, so a short message changes no row. Copying into a
    // local struct also avoids reading the fields through a possibly misaligned pointer.
    if (m.size() < sizeof spread) return;
    std::memcpy(&spread, m.data(), sizeof spread);
    const int32_t first = spread.leg1Token;
    const int32_t second = spread.leg2Token;
    CGGrid& grid = *m_pGrid;
    for (const int row : RowsInOrder()) {
        // Both legs must match in order; a row set up for the same two tokens the other way round
        // is not updated.
        if (GetRowKind(row) != Kind::Spread || grid.GetRowData(row, Word::Token) != first ||
            grid.GetRowData(row, Word::Second) != second)
            continue;
        HideDescriptorOverRow(row);
        const int legType = grid.GetRowData(row, Word::LegType);
        // Three-leg rows ignore the levels in the broadcast and use only the derived quotes handed
        // in. With a null quotes pointer the row keeps its prices.
        if (legType == kThreeLegCombo && quotes) {
            for (const DerivedQuote& q : *quotes)
                if (q.firstToken == first && q.secondToken == second)
                    ApplyComboQuote3(row, q, true);
            continue;
        }
        // Two-leg combinations are left out here as well; UpdateFromDerivedQuotes serves them.
        if (legType != kExchangeSpread) continue;
        const auto side = [&](int qtyColumn, int priceColumn, const SpreadMbpLevel& level,
                              bool sell) {
            // Follows the colour rule of SetQuotePair, but takes the level as it comes: a zero
            // quantity is written as zero, not blanked. When the price is unchanged only the
            // quantity can change.
            double old = 0;
            grid.GetItemDouble(row, priceColumn, old);
            const double price = level.priceDifference * kPriceUnit;
            const int compared = gHandler.CompareDoublesByDigits(price, old);
            if (compared == 0) return SetLongIfChanged(row, qtyColumn, level.quantity, 1);
            const int pair = (compared > 0) != sell ? 0 : 1;
            grid.SetItemColorPair(row, qtyColumn, pair);
            grid.SetItemColorPair(row, priceColumn, pair);
            grid.SetItemLong(row, qtyColumn, level.quantity, 1);
            grid.SetItemDouble(row, priceColumn, price, 1, -1);
        };
        side(Col::BuyVolume, Col::BuyPrice, spread.buy[0], false);
        side(Col::SellVolume, Col::SellPrice, spread.sell[0], true);
        // Mark 0 writes the traded quantity without giving it a colour pair, unlike the level
        // quantities above.
        SetLongIfChanged(row, Col::TradedQuantity, spread.value56, 0);
        SetPriceIfChanged(row, Col::HighPrice, spread.priceDifferences[1] * kPriceUnit, false);
        SetPriceIfChanged(row, Col::LowPrice, spread.priceDifferences[2] * kPriceUnit, false);
        SetPriceIfChanged(row, Col::Ltp, spread.priceDifferences[3] * kPriceUnit, false);
        // Clears the "?" that FillSpreadRowFromPicture or ResetSpreadRowCells may have put there,
        // now that the row holds broadcast prices.
        grid.SetItemText(row, Col::UpdateIndicator, QString(), 0);
    }
}

// --- derived quotes ---

void CMarketWatch::UpdateFromDerivedQuotes(const std::vector<DerivedQuote>& quotes) {
    // Walks every spread and cross-currency row against every quote. The search does not stop at a
    // match, so if two quotes carry the same token pair the later one decides what the row shows.
    CGGrid& grid = *m_pGrid;
    for (const int row : RowsInOrder()) {
        const int kind = GetRowKind(row);
        if (kind != Kind::Spread && kind != Kind::CrossCurrency) continue;
        const int32_t first = grid.GetRowData(row, Word::Token);
        const int32_t second = grid.GetRowData(row, Word::Second);
        for (const DerivedQuote& q : quotes) {
            if (q.firstToken != first || q.secondToken != second) continue;
            HideDescriptorOverRow(row);
            switch (grid.GetRowData(row, Word::LegType)) {
            // Leg type 0 is the cross-currency case. ApplyCrossCurrencyQuote checks the kind
            // again, so a spread row holding 0 is left unchanged.
            case 0:
                ApplyCrossCurrencyQuote(row, q, true);
                break;
            case kExchangeSpread:
                // Only the Spread column is filled from here; the exchange spread's levels, high,
                // low and last come through UpdateSpreadRows.
                if (q.spreadValid) ApplySpreadValue(row, q.spreadValue);
                break;
            case kTwoLegCombo:
                if (kind == Kind::Spread) ApplyComboQuote2(row, q, true);
                break;
            case kThreeLegCombo:
                ApplyComboQuote3(row, q, true);
                break;
            default:
                break;
            }
        }
    }
}

// A first value is written without a mark. Later ones get pair 0 for a rise and 1 for a fall; an
// unchanged value is written again with mark 0 and its pair untouched.
void CMarketWatch::ApplySpreadValue(int row, int32_t value) {
    CGGrid& grid = *m_pGrid;
    const double spread = value * kPriceUnit;
    if (grid.GetItemText(row, Col::Spread).isEmpty()) {
        grid.SetItemDouble(row, Col::Spread, spread, 0, -1);
        return;
    }
    double old = 0;
    grid.GetItemDouble(row, Col::Spread, old);
    const int compared = gHandler.CompareDoublesByDigits(spread, old);
    if (compared != 0) grid.SetItemColorPair(row, Col::Spread, compared > 0 ? 0 : 1);
    grid.SetItemDouble(row, Col::Spread, spread, compared != 0 ? 1 : 0, -1);
}

// Each side stands alone, and only its quantity decides whether it is shown. The price is not
// tested, so a combination price of zero or below is displayed.
void CMarketWatch::ApplyComboQuote2(int row, const DerivedQuote& q, bool colours) {
    if (q.buyQuantity2 > 0)
        SetQuotePair(row, Col::BuyVolume, Col::BuyPrice, q.buyQuantity2, q.buyPrice2 * kPriceUnit,
                     false, colours);
    else
        BlankCells(row, {Col::BuyPrice, Col::BuyVolume});
    if (q.sellQuantity2 > 0)
        SetQuotePair(row, Col::SellVolume, Col::SellPrice, q.sellQuantity2,
                     q.sellPrice2 * kPriceUnit, true, colours);
    else
        BlankCells(row, {Col::SellPrice, Col::SellVolume});
}

// Stricter than the two-leg version: a side needs both a positive quantity and a positive price,
// otherwise its two cells go blank. A quantity of 50 at price 0 is blanked here but shown by
// ApplyComboQuote2.
void CMarketWatch::ApplyComboQuote3(int row, const DerivedQuote& q, bool colours) {
    if (q.buyQuantity3 > 0 && q.buyPrice3 > 0)
        SetQuotePair(row, Col::BuyVolume, Col::BuyPrice, q.buyQuantity3, q.buyPrice3 * kPriceUnit,
                     false, colours);
    else
        BlankCells(row, {Col::BuyPrice, Col::BuyVolume});
    if (q.sellQuantity3 > 0 && q.sellPrice3 > 0)
        SetQuotePair(row, Col::SellVolume, Col::SellPrice, q.sellQuantity3,
                     q.sellPrice3 * kPriceUnit, true, colours);
    else
        BlankCells(row, {Col::SellPrice, Col::SellVolume});
}

void CMarketWatch::ApplyCrossCurrencyQuote(int row, const DerivedQuote& q, bool colours) {
    // The row's kind and leg type must already be set when this is called, or nothing is written.
    if (GetRowKind(row) != Kind::CrossCurrency || m_pGrid->GetRowData(row, Word::LegType) != 0)
        return;
    // Cross prices arrive in full units and are rounded by Cross, so kPriceUnit is not applied as
    // it is for the combinations.
    if (q.crossBuyQuantity > 0)
        SetQuotePair(row, Col::BuyVolume, Col::BuyPrice, q.crossBuyQuantity, Cross(q.crossBuyPrice),
                     false, colours);
    else
        BlankCells(row, {Col::BuyPrice, Col::BuyVolume});
    if (q.crossSellQuantity > 0)
        SetQuotePair(row, Col::SellVolume, Col::SellPrice, q.crossSellQuantity,
                     Cross(q.crossSellPrice), true, colours);
    else
        BlankCells(row, {Col::SellPrice, Col::SellVolume});
    // Rounded before the zero test, so a last price too small for four decimals, such as 0.00002,
    // blanks the cell like a missing one.
    const double last = Cross(q.crossLastPrice);
    if (last == 0)
        BlankCells(row, {Col::Ltp});
    else if (colours)
        SetPriceIfChanged(row, Col::Ltp, last, false);
    else
        m_pGrid->SetItemDouble(row, Col::Ltp, last, 0, -1);
}

// --- asset rows ---

win::LRESULT CMarketWatch::OnAssetQuote(win::WPARAM, win::LPARAM block) {
    ApplyPendingPictures();
    namespace A = AssetBcast;
    // The span only views the pooled block, so m and d must not be used after ReleaseDelivery.
    const std::span<const uint8_t> m = PooledMessage(block);
    AssetRecord asset{};
    const uint8_t* d = m.data();
    // The order of the tests matters: the length check guards the reads through d, and the token
    // range check comes before the database lookup, which fills the asset whose precision the
    // yields need.
    if (m_pGrid && m.size() >= size_t(A::kLength) &&
        Local16(d + offsetof(MessageHeader, transCode)) == TransCode::AssetMbpBcast &&
        Local16(d + offsetof(MessageHeader, errorCode)) == 0 && Local32(d + A::kToken) >= 1 &&
        Local32(d + A::kToken) <= kLastAssetToken && gLocalDB &&
        gLocalDB->GetAssetInfoFromDB(Local32(d + A::kToken), &asset) == 0) {
        const int32_t token = Local32(d + A::kToken);
        // The cast to int32_t keeps the sign of a yield that travels as an unsigned word; the
        // asset's own precision sets how it is formatted.
        const auto yield = [&](int at) {
            QByteArray text;
            gHandler.FormatPriceInt(int32_t(Wire::GetU32(d + at)), text, asset.precision, 1);
            return QString::fromLatin1(text.trimmed());
        };
        for (const int row : RowsInOrder()) {
            if (GetRowKind(row) != Kind::Asset || m_pGrid->GetRowData(row, Word::Token) != token)
                continue;
            SetPriceIfChanged(row, Col::BuyPrice,
                              int32_t(Wire::GetU32(d + A::kBuyPrice)) * kPriceUnit, false);
            SetPriceIfChanged(row, Col::SellPrice,
                              int32_t(Wire::GetU32(d + A::kSellPrice)) * kPriceUnit, true);
            // Yields are text and are rewritten on each broadcast with no comparison or colour.
            m_pGrid->SetItemText(row, Col::BuyYield, yield(A::kBuyYield), 0);
            m_pGrid->SetItemText(row, Col::SellYield, yield(A::kSellYield), 0);
            m_pGrid->SetItemText(row, Col::UpdateIndicator, QString(), 0);
        }
    }
    // Reached for rejected messages too, so the block is released whatever the tests above
    // decided. An early return added above would skip it.
    ReleaseDelivery(0, block);
    return 0;
}

// Returns 1 when the row was added and 0 when the asset can't be looked up, in which case the row
// is untouched. AddCrossCurrencyRow uses the opposite sense, with 0 for success. The caller must
// have a grid in place.
int CMarketWatch::AddAssetRow(int row, int32_t token) {
    AssetRecord asset{};
    if (!gLocalDB || gLocalDB->GetAssetInfoFromDB(token, &asset) != 0) return 0;
    FillAssetRow(row, asset);
    PostRowNotice(row);
    const int position = m_pGrid->GetRowPosition(row);
    // The store is asked for by position, not by row number, and both ends of the range are the
    // same, so just this row is covered.
    RequestStore(position, position, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    return 1;
}

// --- cross-currency rows ---

bool CMarketWatch::CrossCurrencyRowExists(int32_t token1, int32_t token2, int matchType) const {
    return RowExists(Kind::CrossCurrency, token1, token2, matchType);
}

// Returns 0 on success, -3 for no grid or a row or position out of range, -1 when the pair can't
// be looked up, and -4 while the rows are not loaded. All these checks come before the first write
// to the row.
int CMarketWatch::AddCrossCurrencyRow(int row, int32_t token1, int32_t token2, int matchType) {
    if (!m_pGrid || row < 0 || row > kMaxRows) return -3;
    const int position = m_pGrid->GetRowPosition(row);
    if (position < 0 || position >= int(m_pGrid->GetRowCount()) || position >= kMaxRows) return -3;
    CrossCurrContractRecord pair{};
    if (!gLocalDB || gLocalDB->GetCrossCurrencyContractInfo(token1, token2, &pair) != 0) return -1;
    if (!Process().rowsLoaded) return -4;
    if (CrossCurrencyRowExists(token1, token2, matchType)) Tell(kCrossAlreadySetUp);
    FillCrossCurrencyRow(row, pair, matchType);
    SpreadQuote quote;
    // Only match type 0 gets opening prices. The row must be filled first, because
    // ApplyCrossCurrencyQuote looks at its kind and leg type; colours are off since there is no
    // earlier price to compare with.
    if (matchType == 0 && gHandlerDB.BuildCrossQuote(token1, token2, &quote))
        ApplyCrossCurrencyQuote(row, DerivedQuoteOf(quote), false);
    PostRowNotice(row);
    RequestStore(position, position, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    return 0;
}

// --- spread rows ---

void CMarketWatch::ResetSpreadRowCells(int row, int flag) {
    // A nonzero flag leaves zeros and a "?" in the indicator; a zero flag leaves the cells blank
    // and the indicator as it was. The Spread column is not reset in either case.
    CGGrid& grid = *m_pGrid;
    for (const int c : {Col::BuyVolume, Col::SellVolume, Col::TradedQuantity})
        grid.SetItemLong(row, c, 0, 0);
    for (const int c : {Col::BuyPrice, Col::SellPrice, Col::HighPrice, Col::LowPrice, Col::Ltp})
        grid.SetItemDouble(row, c, 0, 0, -1);
    // Has to follow the numeric writes, which would otherwise put zeros back into the blanked
    // cells.
    if (!flag)
        BlankCells(row, {Col::BuyVolume, Col::SellVolume, Col::TradedQuantity, Col::BuyPrice,
                         Col::SellPrice, Col::HighPrice, Col::LowPrice, Col::Ltp});
    BlankCells(row, {Col::BuyYield, Col::SellYield, Col::LtpYield});
    if (flag) grid.SetItemText(row, Col::UpdateIndicator, QStringLiteral("?"), 0);
}

void CMarketWatch::FillSpreadRowFromPicture(int row, const SpreadMbpView& picture) {
    // Overwrites without comparing or marking, since a stored picture is a starting point and not
    // a price move. The "?" set at the end stays until UpdateSpreadRows applies a broadcast to the
    // row.
    CGGrid& grid = *m_pGrid;
    grid.SetItemLong(row, Col::BuyVolume, picture.buy[0].quantity, 0);
    grid.SetItemLong(row, Col::SellVolume, picture.sell[0].quantity, 0);
    grid.SetItemLong(row, Col::TradedQuantity, picture.value16, 0);
    grid.SetItemDouble(row, Col::BuyPrice, picture.buy[0].priceDifference * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::SellPrice, picture.sell[0].priceDifference * kPriceUnit, 0, -1);
    // After the totals: the high, the low and the last traded price differences.
    grid.SetItemDouble(row, Col::HighPrice, picture.priceDifferences[1] * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::LowPrice, picture.priceDifferences[2] * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::Ltp, picture.priceDifferences[3] * kPriceUnit, 0, -1);
    grid.SetItemText(row, Col::UpdateIndicator, QStringLiteral("?"), 0);
}

void CMarketWatch::FillSpreadPrices(int row, int32_t token1, int32_t token2, int type) {
    if (!gLocalDB) return;
    if (type == kExchangeSpread) {
        MktInfoRecord leg1{}, leg2{};
        // The spread is the second leg less the first, and is shown only if both legs traded
        // today: last prices of 10000 and 10050 give 50 price units. If either leg is missing or
        // untraded the cell keeps its contents. The subtraction is done in double, so it can't
        // overflow an integer.
        if (gLocalDB->GetMarketInfo(token1, &leg1) == 0 &&
            gLocalDB->GetMarketInfo(token2, &leg2) == 0 && leg1.volumeTradedToday > 0 &&
            leg2.volumeTradedToday > 0)
            m_pGrid->SetItemDouble(
                row, Col::Spread,
                (double(leg2.lastTradedPrice) - leg1.lastTradedPrice) * kPriceUnit, 0, -1);
        SpreadMbpView picture{};
        // Independent of the leg lookup above: the levels can be filled while the spread value is
        // not, and the other way round.
        if (gLocalDB->GetSpdMktInfoRecord(token1, token2, &picture) == 0)
            FillSpreadRowFromPicture(row, picture);
        return;
    }
    SpreadQuote quote;
    // Combinations have no stored picture here, so their opening prices are built by the global
    // handler. If that fails the cells stay as they are.
    if (!gHandlerDB.BuildSpreadQuote(token1, token2, &quote)) return;
    if (type == kTwoLegCombo)
        ApplyComboQuote2(row, DerivedQuoteOf(quote), false);
    else if (type == kThreeLegCombo)
        ApplyComboQuote3(row, DerivedQuoteOf(quote), false);
}
