/*
 * Turns the chain's selection into fixed-width texts: the defaults of an order and the contract
 * descriptor. Both functions read side and row from the cursor, take the series texts from the
 * caller, and copy strike, prices and quantities as the grid displays them, with no conversion
 * back to numbers. A side counts as live only while its token slot in the row data is not 0, so
 * the fill of the rows decides what can be handed out here.
 */
#include "quotes/OptionChainPreset.h"

#include "controls/GGrid.h"
#include "protocol/FieldText.h"
#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/MarketWatchRegistry.h"
#include "services/OrderPreset.h"

#include <cstring>

namespace ChainPreset {

namespace {
// The preset comes from the options chain.
constexpr int16_t kChainSource = 25;

// The descriptor's texts: market letter, instrument, symbol, series, expiry, strike, option type.
constexpr int kMarketAt = 0;
constexpr int kInstrumentAt = 2;
constexpr int kSymbolAt = 9;
constexpr int kExpiryAt = 34;
constexpr int kStrikeAt = 46;
constexpr int kOptionTypeAt = 58;
// Used only as the end of the option type: 61 - 58 leaves it 3 bytes, as 58 - 46 leaves the strike
// 12.
constexpr int kCaLevelAt = 61;

void Put(ContractDescriptor& out, int at, int width, const QString& text) {
    SetFieldText(out.bytes + at, std::size_t(width), text.toLatin1());
}
} // namespace

void FillOrderDefaults(const CGGrid& grid, const COptionChainCursor& cursor, const Series& series,
                       OrderPreset& preset) {
    const int side = cursor.GetSide();
    const int row = cursor.GetRow();
    const bool calls = side == COptionChainCursor::Calls;
    const bool puts = side == COptionChainCursor::Puts;
    SetFieldString(preset.instrument, series.instrument);
    SetFieldString(preset.symbol, series.symbol);
    // Cleared ahead of the early returns, so an earlier book type does not survive.
    std::memset(preset.bookType, 0, sizeof preset.bookType);
    SetFieldString(preset.expiry, series.expiry);
    SetFieldString(preset.strike, grid.GetItemText(row, kStrikeColumn));
    SetFieldText(preset.optionType,
                 calls || puts ? ChainRows::OptionTypeOf(grid, row, calls) : QByteArray());
    // Without a selected side and a row of the grid only the contract texts change; source,
    // quantities and prices stay as the caller gave them.
    if ((!calls && !puts) || row < 0 || row >= int(grid.GetRowCount())) return;

    preset.source = kChainSource;
    // A dashed side has token 0. Leaving here keeps its "-" texts out of the quantity and price
    // fields, while the source is already marked.
    if (grid.GetRowData(row, calls ? ChainRows::kCallToken : ChainRows::kPutToken) == 0) return;
    const ChainSideColumns& c = calls ? kCallColumns : kPutColumns;
    auto text = [&](int column) { return grid.GetItemText(row, column); };
    if (preset.side == 1) {
        SetFieldString(preset.quantity, text(c.offerQuantity));
        SetFieldString(preset.price, text(c.offerPrice));
        SetFieldString(preset.secondQuantity, text(c.bidQuantity));
        SetFieldString(preset.multiLegText, text(c.bidPrice));
    } else if (preset.side == 2) {
        SetFieldString(preset.quantity, text(c.bidQuantity));
        SetFieldString(preset.price, text(c.bidPrice));
        SetFieldString(preset.secondQuantity, text(c.offerQuantity));
        SetFieldString(preset.multiLegText, text(c.offerPrice));
    }
}

void FillSelectedContract(const CGGrid& grid, const COptionChainCursor& cursor,
                          const Series& series, const QString& typedInstrument,
                          ContractDescriptor& out) {
    const int side = cursor.GetSide();
    const int row = cursor.GetRow();
    const bool calls = side == COptionChainCursor::Calls;
    const bool puts = side == COptionChainCursor::Puts;
    const QString market = StringTable::LoadString(IDS_MKT_NORMAL_LETTER).left(1);
    // The bounds are tested first, so row data is read only for a row the grid has.
    const bool live =
        (calls || puts) && row >= 0 && row < int(grid.GetRowCount()) &&
        grid.GetRowData(row, calls ? ChainRows::kCallToken : ChainRows::kPutToken) != 0;
    const QString strike = live ? grid.GetItemText(row, kStrikeColumn) : QString();
    if (!strike.isEmpty()) {
        Put(out, kMarketAt, 2, market);
        Put(out, kInstrumentAt, 7, series.instrument);
        Put(out, kSymbolAt, 11, series.symbol);
        Put(out, kExpiryAt, 12, series.expiry);
        Put(out, kStrikeAt, kOptionTypeAt - kStrikeAt, strike);
        Put(out, kOptionTypeAt, kCaLevelAt - kOptionTypeAt,
            QString::fromLatin1(ChainRows::OptionTypeOf(grid, row, calls)));
        return;
    }
    auto shown = [](const QString& label) { return label == "-" ? QString() : label; };
    // Starting from a fresh descriptor keeps the strike and option type of an earlier selection
    // from staying beside the new series.
    out = ContractDescriptor{};
    Put(out, kMarketAt, 2, market);
    Put(out, kInstrumentAt, 7, series.instrument == "-" ? typedInstrument : series.instrument);
    Put(out, kSymbolAt, 11, shown(series.symbol));
    Put(out, kExpiryAt, 12, shown(series.expiry));
}

} // namespace ChainPreset
