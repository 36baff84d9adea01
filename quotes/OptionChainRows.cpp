/*
 * Fills the chain grid from a strike ladder and afterwards paints broadcasts into it. The row-data
 * slots tie the two together: filling stores each live contract's token there, and painting finds
 * the row and side of an update by that token. A token of 0 therefore shuts a side off from
 * updates, which is how a dashed side keeps its dashes. Contracts are subscribed as their rows are
 * filled, and a reset releases them before it blanks the grid.
 */
#include "quotes/OptionChainRows.h"

#include "controls/GGrid.h"
#include "protocol/FieldText.h"
#include "quotes/OptionChainModel.h"
#include "quotes/OptionChainPaint.h"
#include "services/OptionType.h"

namespace ChainRows {
namespace {

constexpr double kOptionChainRowsPriceUnit = 1e-7;
constexpr int kColumns = 19;
constexpr int kOptionChainRowsLockLimit = 200;
const QString kNoContract = QStringLiteral("-");

// An option type's two letters in one row-data word, the first in the higher byte.
int TypeWord(QByteArrayView type) {
    // "CE" gives 0x43 * 256 + 0x45 = 17221. The casts to uint8_t keep a char above 127 from
    // turning negative; a text of another length gives 0, the mark for no contract.
    return type.size() == 2 ? (uint8_t(type[0]) << 8) | uint8_t(type[1]) : 0;
}

// Gives the number cells a 0 to start from. The change column depends on it, because the fill from
// stored values does not write that column.
void ClearSide(CGGrid& grid, int row, const ChainSideColumns& c, int decimals) {
    grid.SetItemDouble(row, c.volatility, 0, 0, 2);
    for (const int column : {c.lastPrice, c.change, c.bidPrice, c.offerPrice})
        grid.SetItemDouble(row, column, 0, 0, decimals);
    for (const int column : {c.tradedQuantity, c.openInterest, c.bidQuantity, c.offerQuantity})
        grid.SetItemLong(row, column, 0, 0);
}

void DashSide(CGGrid& grid, int row, const ChainSideColumns& c) {
    for (const int column : {c.volatility, c.lastPrice, c.change, c.tradedQuantity, c.openInterest,
                             c.bidQuantity, c.bidPrice, c.offerPrice, c.offerQuantity})
        grid.SetItemText(row, column, kNoContract, 0);
}

void FillSide(CGGrid& grid, const COptionChainModel& model, int row, const ContractRecord& c,
              const ChainSideColumns& columns, int decimals) {
    ChainRowValues v;
    model.GetRowValues(&c, v);
    grid.SetItemDouble(row, columns.lastPrice, v.lastPrice, 0, decimals);
    grid.SetItemDouble(row, columns.bidPrice, v.bidPrice, 0, decimals);
    grid.SetItemDouble(row, columns.offerPrice, v.offerPrice, 0, decimals);
    grid.SetItemLong(row, columns.tradedQuantity, v.tradedQuantity, 0);
    grid.SetItemLong(row, columns.bidQuantity, v.bidQuantity, 0);
    grid.SetItemLong(row, columns.offerQuantity, v.offerQuantity, 0);
    // -1 stands for no value. A missing volatility shows "-", while a missing open interest keeps
    // the 0 written when the side was cleared.
    if (v.impliedVolatility != -1)
        grid.SetItemDouble(row, columns.volatility, v.impliedVolatility, 0, 2);
    else
        grid.SetItemText(row, columns.volatility, kNoContract, 0);
    if (v.openInterest != -1) grid.SetItemLong(row, columns.openInterest, v.openInterest, 0);
}

// A template because depth and watch entries are separate types that share these four field names.
// Stored prices are whole units of 1e-7: 1234500000 becomes 123.45.
template <class Entry>
void PaintQuote(CGGrid& grid, int row, const ChainSideColumns& c, const Entry& e, int decimals) {
    ChainPaint::BidOffer(grid, row, c.bidPrice, c.bidQuantity,
                         e.bidPrice * kOptionChainRowsPriceUnit, e.bidQuantity, false, decimals);
    ChainPaint::BidOffer(grid, row, c.offerPrice, c.offerQuantity,
                         e.offerPrice * kOptionChainRowsPriceUnit, e.offerQuantity, true, decimals);
}

} // namespace

void FillRow(CGGrid& grid, COptionChainModel& model, int row, int32_t strike,
             const ContractRecord* call, const ContractRecord* put, int decimals) {
    if (!call && !put) return;
    ClearSide(grid, row, kCallColumns, decimals);
    ClearSide(grid, row, kPutColumns, decimals);
    // All six slots are emptied first, so a side that gets no contract ends with type 0 and does
    // not keep the type of the row's former contract.
    for (int slot = kCallToken; slot < kRowDataSlots; ++slot)
        grid.SetRowData(row, 0, slot);
    grid.SetItemDouble(row, kStrikeColumn, strike * kOptionChainRowsPriceUnit, 0, decimals);
    // The date has no slot of its own here: it is written at tokenSlot + 1, so each date slot must
    // directly follow its token slot.
    const struct {
        const ContractRecord* contract;
        const ChainSideColumns& columns;
        int tokenSlot;
        int typeSlot;
    } sides[] = {{call, kCallColumns, kCallToken, kCallType},
                 {put, kPutColumns, kPutToken, kPutType}};
    for (const auto& side : sides) {
        if (side.contract) {
            FillSide(grid, model, row, *side.contract, side.columns, decimals);
            grid.SetRowData(row, side.contract->token, side.tokenSlot);
            grid.SetRowData(row, side.contract->lastTradingDate, side.tokenSlot + 1);
            grid.SetRowData(row, TypeWord(FieldText(side.contract->optionType)), side.typeSlot);
            model.SubscribeContract(*side.contract);
        }
        // An inactive contract stays subscribed with the model, which releases it on reset.
        if (!side.contract || !COptionChainModel::IsContractActive(side.contract)) {
            // The dashes overwrite the values just filled in. Token and date go back to 0 so that
            // broadcasts no longer find this side, but the type slot is kept, and the type of an
            // inactive contract can still be read.
            DashSide(grid, row, side.columns);
            grid.SetRowData(row, 0, side.tokenSlot);
            grid.SetRowData(row, 0, side.tokenSlot + 1);
        }
    }
}

int FillRows(CGGrid& grid, COptionChainModel& model, const StrikeLadder& ladder, int32_t underlying,
             int decimals) {
    if (ladder.strikes.empty()) return 0;
    grid.SetRowCount(uint32_t(ladder.strikes.size()));
    bool priced = false;
    int row = 0;
    for (const int32_t strike : ladder.strikes) {
        // A skipped strike does not advance the row, so the filled rows stay contiguous from row
        // 0.
        if (strike <= 0) continue;
        const auto call = ladder.calls.find(strike);
        const auto put = ladder.puts.find(strike);
        const ContractRecord* c = call != ladder.calls.end() ? &call->second : nullptr;
        const ContractRecord* p = put != ladder.puts.end() ? &put->second : nullptr;
        // Done once per fill, with the asset token of the first contract met: the call's, or the
        // put's when that strike has no call.
        if (!priced && (c || p)) {
            model.LoadPricingParameters((c ? c : p)->assetToken);
            priced = true;
        }
        FillRow(grid, model, row++, strike, c, p, decimals);
    }
    // The tokens are set first because the subscription that follows takes no argument and relies
    // on what the model holds.
    model.SetChainTokens(underlying, model.FuturesToken());
    model.SubscribeUnderlying();
    return 1;
}

// Texts and row data are cleared before the row count changes, so rows that remain among the 28
// hold no old token that a late update could match.
void Reset(CGGrid& grid, COptionChainModel& model) {
    model.ReleaseSubscriptions();
    for (int row = 0; row < int(grid.GetRowCount()); ++row) {
        for (int column = 0; column < kColumns; ++column)
            grid.SetItemText(row, column, QString(), 0);
        for (int slot = kCallToken; slot < kRowDataSlots; ++slot)
            grid.SetRowData(row, 0, slot);
    }
    grid.SetRowCount(kEmptyRowCount);
}

// Undoes the packing of the type word: 17221 splits into 0x43 and 0x45, "CE". The letters are
// accepted only if they fit the side asked for; otherwise the side's European type is returned, so
// the result is not empty.
QByteArray OptionTypeOf(const CGGrid& grid, int row, bool call) {
    const int word = grid.GetRowData(row, call ? kCallType : kPutType);
    const char text[2] = {char((word >> 8) & 0xFF), char(word & 0xFF)};
    const QByteArrayView type(text, 2);
    if (call ? OptionType::IsCall(type) : OptionType::IsPut(type)) return type.toByteArray();
    return call ? QByteArrayLiteral("CE") : QByteArrayLiteral("PE");
}

// Compares displayed text, not numbers: with two decimals in the grid, "100.00" is found and "100"
// is not.
int FindStrikeRow(const CGGrid& grid, const QString& strike) {
    for (int row = 0; row < int(grid.GetRowCount()); ++row)
        if (grid.GetItemText(row, kStrikeColumn) == strike) return row;
    return -1;
}

int FindRow(const CGGrid& grid, int32_t token, bool& call) {
    // Sides without a live contract hold 0, so a search for 0 would hit the first dashed side.
    // When nothing is found, the caller's flag is left unchanged.
    if (token == 0) return -1;
    for (int row = 0; row < int(grid.GetRowCount()); ++row) {
        if (grid.GetRowData(row, kCallToken) == token) {
            call = true;
            return row;
        }
        if (grid.GetRowData(row, kPutToken) == token) {
            call = false;
            return row;
        }
    }
    return -1;
}

void PaintUpdate(CGGrid& grid, const COptionChainModel& model, int decimals) {
    if (!model.Updated()) return;
    bool call = true;
    switch (model.LastUpdateKind()) {
    case COptionChainModel::UnderlyingUpdate: {
        const auto& volatilities = model.UnderlyingUpdateValues().volatilities;
        // Gives 0 for an empty side or a token the update does not carry. The volatility painter
        // skips 0, so such cells keep what they show, dashes included.
        const auto find = [&](int32_t token) {
            for (const auto& [key, value] : volatilities)
                if (key == token && token != 0) return value;
            return 0.0;
        };
        for (int row = 0; row < int(grid.GetRowCount()); ++row) {
            ChainPaint::Volatility(grid, row, kCallColumns.volatility,
                                   find(grid.GetRowData(row, kCallToken)));
            ChainPaint::Volatility(grid, row, kPutColumns.volatility,
                                   find(grid.GetRowData(row, kPutToken)));
        }
        break;
    }
    case COptionChainModel::DepthUpdate:
        // The lock is taken and released around the whole batch. Entries without a row are skipped
        // by continue, not by a return, so the release below is reached.
        grid.LockUpdate(1, kOptionChainRowsLockLimit);
        for (const ChainDepthUpdate& e : model.DepthUpdates()) {
            const int row = FindRow(grid, e.token, call);
            if (row < 0) continue;
            const ChainSideColumns& c = call ? kCallColumns : kPutColumns;
            PaintQuote(grid, row, c, e, decimals);
            // -1 means no trade. The test is made on the raw integer, before scaling; quotes and
            // traded quantity are painted either way.
            if (e.lastPrice != -1)
                ChainPaint::LastPrice(grid, row, c.lastPrice, c.change,
                                      e.lastPrice * kOptionChainRowsPriceUnit,
                                      e.change * kOptionChainRowsPriceUnit, decimals);
            ChainPaint::TradedQuantity(grid, row, c.tradedQuantity, e.tradedQuantity);
            if (e.impliedVolatility > 0)
                ChainPaint::Volatility(grid, row, c.volatility, e.impliedVolatility);
        }
        grid.LockUpdate(0, kOptionChainRowsLockLimit);
        break;
    case COptionChainModel::WatchUpdate:
        grid.LockUpdate(1, kOptionChainRowsLockLimit);
        for (const ChainWatchUpdate& e : model.WatchUpdates()) {
            const int row = FindRow(grid, e.token, call);
            if (row < 0) continue;
            const ChainSideColumns& c = call ? kCallColumns : kPutColumns;
            PaintQuote(grid, row, c, e, decimals);
            // Watch entries bring no change from the previous close. The 0 passed for it leaves
            // the change cell as it is, since the painter writes only a change other than 0.
            if (e.lastPrice != -1)
                ChainPaint::LastPrice(grid, row, c.lastPrice, c.change,
                                      e.lastPrice * kOptionChainRowsPriceUnit, 0, decimals);
            ChainPaint::Quantity(grid, row, c.openInterest, e.openInterest);
            if (e.impliedVolatility > 0)
                ChainPaint::Volatility(grid, row, c.volatility, e.impliedVolatility);
        }
        grid.LockUpdate(0, kOptionChainRowsLockLimit);
        break;
    case COptionChainModel::OpenInterestUpdate:
        grid.LockUpdate(1, kOptionChainRowsLockLimit);
        for (const ChainOpenInterestUpdate& e : model.OpenInterestUpdates()) {
            const int row = FindRow(grid, e.token, call);
            if (row >= 0)
                ChainPaint::Quantity(grid, row, (call ? kCallColumns : kPutColumns).openInterest,
                                     e.openInterest);
        }
        grid.LockUpdate(0, kOptionChainRowsLockLimit);
        break;
    default:
        break;
    }
}

} // namespace ChainRows
