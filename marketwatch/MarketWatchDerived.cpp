// The market watch's derived columns: the yields of interest-rate futures, the basis of a
// future against its asset, the moneyness of an option, the change from the previous close, the
// implied volatility, greeks and cost of carry that the broadcast subscription window computes,
// and the index values that drive them for the contracts on an index.

#include "marketwatch/MarketWatch.h"

#include "comm/BcastDelivery.h"
#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MarketWatchCells.h"
#include "platform/win/MessageQueue.h"
#include "protocol/TransCodes.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/OptionType.h"
#include "services/PooledMessage.h"
#include "services/PriceMove.h"
#include "shell/AppData.h"

#include <array>
#include <cmath>

namespace {

using namespace MW;

// Computes derived cells and writes them into the grid, mostly leaving a cell alone when its value
// is unchanged so that its colour goes on showing the last move. An index broadcast enters at
// OnIndexValue, which checks the message, passes it to ApplyIndexValue and then releases it.
// ApplyIndexValue walks the rows: contracts on the index get greeks, moneyness and basis, while
// the index's own row gets prices and change. The other updaters take a row and a fresh value and,
// apart from UpdateYield, need m_pGrid to be set. AssetPrice shares its database reads through
// m_AssetPrices during a broadcast.
constexpr int kLastYieldRow = 500;

// The yield column of a price column.
struct YieldSource {
    int yield;
    int price;
};
// UpdateYield searches this table by yield column; a column that is not listed here is left
// untouched.
constexpr YieldSource kYieldSources[] = {
    {Col::BuyYield, Col::BuyPrice}, {Col::SellYield, Col::SellPrice}, {Col::LtpYield, Col::Ltp}};

// Moneyness and its colour pair.
constexpr int kPairAtTheMoney = 3;

// The index value message 1625 (local order).
namespace Index {
// Byte offsets from the start of the message. The name fills bytes 66 to 71 with no room for a
// terminator, and kLength is the end of the last field read: the close at 72 plus its 4 bytes
// makes 76.
constexpr int kToken = 40;
constexpr int kBuy = 44;
constexpr int kSell = 48;
constexpr int kCurrent = 52;
constexpr int kAssetName = 66;
constexpr int kAssetNameChars = 6;
constexpr int kClose = 72;
constexpr int kLength = 76;
} // namespace Index

} // namespace

// --- yields ---

void CMarketWatch::UpdateYield(int row, int column, double ltpYield) {
    if (!m_pGrid || row < 0 || row > kLastYieldRow || !m_pGrid->IsValidRow(row)) return;
    CGGrid& grid = *m_pGrid;
    const QString& instrument = grid.ItemText(row, Col::Instrument);
    // Stays -1 when the column is not a yield column, and the call then writes nothing.
    int price = -1;
    for (const YieldSource& s : kYieldSources)
        if (s.yield == column) price = s.price;
    if (price < 0) return;
    if (instrument == QLatin1String("FUTIRD")) {
        // The map is keyed by the price as the cell shows it, so the text must match a key
        // exactly, decimals included. A price without an entry gets 0, which keeps the yield of an
        // earlier price from standing beside the new one.
        const auto found = gApp.m_PriceYieldMap.constFind(grid.GetItemText(row, price));
        if (found != gApp.m_PriceYieldMap.constEnd())
            grid.SetItemText(row, column, *found, 0);
        else
            grid.SetItemDouble(row, column, 0, 0, -1);
    } else if (instrument == QLatin1String("FUTIRT")) {
        double value = 0;
        grid.GetItemDouble(row, price, value);
        grid.SetItemText(row, column, FixedText(gHandler.TBillYieldFromQuotePrice(value), 4), 0);
    } else if (instrument == QLatin1String("FUTIRC") && column == Col::LtpYield) {
        // The one branch that uses the caller's ltpYield; the buy and sell yields of such a row
        // are not written here.
        grid.SetItemText(row, column, FixedText(ltpYield, 4), 0);
    }
}

// --- basis ---

double CMarketWatch::AssetPrice(int row) {
    // While a broadcast is handled, an asset read once serves the rest of it.
    const int32_t token = m_pGrid->GetRowData(row, Word::Second);
    // The map is consulted even when no broadcast is in hand, so its entries must not outlive the
    // broadcast they were read for, or a later call would get the old price.
    if (const auto found = m_AssetPrices.find(token); found != m_AssetPrices.end())
        return found->second;
    AssetRecord asset{};
    // Without a database, or when the read fails, the price is 0. During a broadcast that 0 is
    // kept like a real price, so the failed read is not tried again for each row on the same
    // asset.
    const double price = gLocalDB && gLocalDB->GetAssetInfoFromDB(token, &asset) == 0
                             ? asset.dealPrice * kPriceUnit
                             : 0;
    if (m_bInBroadcast) m_AssetPrices.emplace(token, price);
    return price;
}

// The basis is the last traded price less the asset's, both in display units: 105.50 against
// 104.00 gives 1.50, and over an old 1.20 it takes the rising colour pair 0.
void CMarketWatch::UpdateBasis(int row, double assetPrice) {
    CGGrid& grid = *m_pGrid;
    const double ltp = CellDouble(row, Col::Ltp);
    const double old = CellDouble(row, Col::Spread);
    const double basis = ltp - assetPrice;
    const int compared = gHandler.CompareDoublesByDigits(basis, old);
    // An equal value is skipped unless the cell is still blank; without the blank test, a first
    // basis equal to what a blank cell reads as would not appear.
    if (compared == 0 && !grid.ItemText(row, Col::Spread).isEmpty()) return;
    grid.SetItemColorPair(row, Col::Spread, compared > 0 ? 0 : 1);
    grid.SetItemDouble(row, Col::Spread, basis, 1, -1);
}

// --- moneyness ---

void CMarketWatch::UpdateMoneyness(int row, int64_t underlying) {
    // The underlying must be in the same integer units as the strike cell's number, since the two
    // are subtracted directly. With an underlying of 2500000 and a strike of 2450000, a call gains
    // 50000 and is ITM, while a put gains -50000 and is OTM. ATM needs exact equality; there is no
    // band around the strike.
    CGGrid& grid = *m_pGrid;
    const int64_t strike = CellNumber(row, Col::Strike, true);
    // Rows without a positive strike, such as futures, leave here with their indicator untouched.
    if (strike <= 0) return;
    const QString type = grid.GetItemText(row, Col::OptionType);
    // Whatever type IsCall does not accept is reckoned as a put.
    const bool call = OptionType::IsCall(type);
    const int64_t gain = call ? underlying - strike : strike - underlying;
    const QString text = gain > 0   ? QStringLiteral("ITM")
                         : gain < 0 ? QStringLiteral("OTM")
                                    : QStringLiteral("ATM");
    if (grid.GetItemText(row, Col::MoneyIndicator) == text) return;
    grid.SetItemColorPair(row, Col::MoneyIndicator, gain > 0 ? 0 : gain < 0 ? 1 : kPairAtTheMoney);
    grid.SetItemText(row, Col::MoneyIndicator, text, 1);
}

// --- change from the previous close ---

void CMarketWatch::UpdatePercentChange(int row, double percent, bool rounded) {
    CGGrid& grid = *m_pGrid;
    const double old = CellDouble(row, Col::PercentChange);
    // With rounded set, the comparison uses the percentage at the precision the cell shows, so a
    // difference beyond those decimals neither rewrites nor recolours it. The value written below
    // is the unrounded one in both cases.
    const double compared = rounded ? FixedText(percent, kChangeDecimals).toDouble() : percent;
    if (compared == old && !grid.ItemText(row, Col::PercentChange).isEmpty()) return;
    grid.SetItemColorPair(row, Col::PercentChange, old < compared ? 0 : 1);
    grid.SetItemDouble(row, Col::PercentChange, percent, 0, kChangeDecimals);
}

// The change is compared as an integer, before scaling by kPriceUnit, so no floating-point error
// can make an unchanged value look new. The same integer is then kept with the cell for the next
// comparison.
void CMarketWatch::UpdatePriceChange(int row, int64_t change) {
    CGGrid& grid = *m_pGrid;
    bool empty = true;
    const int64_t old = CellNumber(row, Col::PriceChange, true, &empty);
    if (old == change && !empty) return;
    grid.SetItemColorPair(row, Col::PriceChange, old >= change ? 1 : 0);
    grid.SetItemDouble(row, Col::PriceChange, change * kPriceUnit, 0, -1);
    KeepCellNumber(row, Col::PriceChange, change);
}

// --- implied volatility, greeks, cost of carry ---

void CMarketWatch::UpdateGreeks(int row, const SubscriptionEntry& entry, const int32_t* key) {
    // Slot 0 of the computed values has two meanings: the volatility on an option row, the cost of
    // carry on any other. A row counts as an option when its option type cell is not blank.
    CGGrid& grid = *m_pGrid;
    // The values of the entry's first contract, or of the given one.
    const ComputedValues* values = nullptr;
    if (key) {
        const auto found = entry.computed.find(*key);
        if (found != entry.computed.end()) values = &found->second;
    } else if (!entry.computed.empty()) {
        values = &entry.computed.begin()->second;
    }
    // Callers pass values already cut to the shown decimals, so a move too small to be seen does
    // not change the colour.
    const auto write = [&](int column, double value, int decimals) {
        const double old = CellDouble(row, column);
        const int compared = gHandler.CompareDoublesByDigits(value, old);
        if (compared == 0) return;
        grid.SetItemColorPair(row, column, compared > 0 ? 0 : 1);
        grid.SetItemDouble(row, column, value, 1, decimals);
    };
    if (!grid.ItemText(row, Col::OptionType).isEmpty()) {
        if (!values) return; // the old values stay
        // Delta, gamma, theta, vega, rho as shown, then the volatility.
        for (int i = 1; i < 6; ++i)
            write(Col::Iv + i,
                  FixedText(gHandler.RoundTo4Decimals((*values)[size_t(i)]), kGreekDecimals)
                      .toDouble(),
                  kGreekDecimals);
        write(Col::Iv, FixedText((*values)[0], kChangeDecimals).toDouble(), kChangeDecimals);
    } else if (values && grid.ItemText(row, Col::Instrument) != QLatin1String("FUTIRT")) {
        // Cut toward zero to two decimals, not rounded: 7.239 becomes 723.9, then 723, then 7.23,
        // and -0.456 becomes -0.45.
        write(Col::CostOfCarry, std::trunc((*values)[0] * 100) * 0.01, kChangeDecimals);
    }
}

// --- index values ---

win::LRESULT CMarketWatch::OnIndexValue(win::WPARAM wParam, win::LPARAM block) {
    ApplyPendingPictures();
    const auto* delivery = reinterpret_cast<const BcastDelivery*>(wParam);
    const std::span<const uint8_t> m = PooledMessage(block);
    // The size is tested first because the header and body reads that follow rely on it; the &&
    // order must stay.
    if (m_pGrid && m.size() >= size_t(Index::kLength) &&
        Local16(m.data() + offsetof(MessageHeader, transCode)) == TransCode::AssetValueBcast &&
        Local16(m.data() + offsetof(MessageHeader, errorCode)) == 0) {
        const int32_t token = Local32(m.data() + Index::kToken);
        if (token >= 1 && token <= kLastAssetToken)
            ApplyIndexValue(m.data(), token, delivery ? delivery->entries.get() : nullptr);
    }
    // Reached on every path, refused messages included, so the delivery and its block are given
    // back once. The span m and the entries pointer only look into them and must not be used after
    // this.
    ReleaseDelivery(wParam, block);
    return 0;
}

void CMarketWatch::ApplyIndexValue(const uint8_t* m, int32_t token,
                                   const std::vector<SubscriptionEntry>* entries) {
    CGGrid& grid = *m_pGrid;
    const int32_t current = Local32(m + Index::kCurrent);
    const SubscriptionEntry* first = entries && !entries->empty() ? &entries->front() : nullptr;
    // The extra zeroed character ends the name even when all six are used, which strcmp and the
    // multiplier lookup depend on.
    char name[Index::kAssetNameChars + 1] = {};
    std::memcpy(name, m + Index::kAssetName, Index::kAssetNameChars);
    double divisor = 1;
    gHandler.GetInstrumentMultiplier(name, divisor);
    // The prices below are divided by this, so a zero multiplier is taken as 1.
    if (divisor == 0) divisor = 1;
    const bool quotes = std::strcmp(name, "UNDIRD") != 0 && std::strcmp(name, "UNDIRT") != 0;
    for (int row = 0; row < int(grid.GetRowCount()); ++row) {
        const int kind = GetRowKind(row);
        if (kind == Kind::Contract && grid.GetRowData(row, Word::Second) == token) {
            if (first) {
                // The row's own token picks its values out of the entry; a contract that was not
                // computed keeps its old greeks.
                const int32_t own = grid.GetRowData(row, Word::Token);
                UpdateGreeks(row, *first, &own);
            }
            UpdateMoneyness(row, current);
            double ltp = 0;
            grid.GetItemDouble(row, Col::Ltp, ltp);
            // Basis is for rows that are not options and have traded. Before the first trade it
            // would be just the asset price with its sign turned.
            if (grid.GetItemText(row, Col::OptionType).isEmpty() && ltp > 0)
                UpdateBasis(row, current * kPriceUnit);
        } else if (kind == Kind::Asset && grid.GetRowData(row, Word::Token) == token) {
            // Rounds to the row's own decimals before the comparison in SetPriceIfChanged; a
            // negative decimals word counts as 0.
            const auto rounded = [&](double value) {
                const int decimals = std::max(0, grid.GetRowData(row, Word::Decimals));
                return FixedText(value, decimals).toDouble();
            };
            if (quotes) {
                SetPriceIfChanged(row, Col::BuyPrice, rounded(Local32(m + Index::kBuy) / divisor),
                                  false);
                SetPriceIfChanged(row, Col::SellPrice, rounded(Local32(m + Index::kSell) / divisor),
                                  true);
            }
            // With a divisor of 100, a current value of 2150075 shows as 21500.75. The change is
            // divided in the same way, but the percentage is a ratio and is not.
            SetPriceIfChanged(row, Col::Ltp, rounded(current / divisor), false);
            grid.SetItemText(row, Col::UpdateIndicator, QString(), 0);
            const PriceMove move = PriceMoveOf(current, Local32(m + Index::kClose));
            SetPriceIfChanged(row, Col::PriceChange, rounded(double(move.change) / divisor), false);
            SetPriceIfChanged(row, Col::PercentChange, rounded(move.percent), false);
            // The entry's yield belongs to its own token, so it is shown only when that token is
            // this index and the yield is positive.
            if (first && first->token == token && first->ltpYield > 0)
                grid.SetItemText(row, Col::LtpYield, FixedText(first->ltpYield, 4), 1);
        }
    }
}
