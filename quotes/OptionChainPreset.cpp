#include "quotes/OptionChainPreset.h"

#include "controls/GGrid.h"
#include "protocol/FieldText.h"
#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "services/OrderPreset.h"

#include <cstring>

namespace ChainPreset {

namespace {
// The preset comes from the options chain.
constexpr int16_t kChainSource = 25;
} // namespace

void FillOrderDefaults(const CGGrid& grid, const COptionChainCursor& cursor, const Series& series,
                       OrderPreset& preset) {
    const int side = cursor.GetSide();
    const int row = cursor.GetRow();
    const bool calls = side == COptionChainCursor::Calls;
    const bool puts = side == COptionChainCursor::Puts;
    SetFieldString(preset.instrument, series.instrument);
    SetFieldString(preset.symbol, series.symbol);
    std::memset(preset.bookType, 0, sizeof preset.bookType);
    SetFieldString(preset.expiry, series.expiry);
    SetFieldString(preset.strike, grid.GetItemText(row, kStrikeColumn));
    SetFieldText(preset.optionType, calls ? "CE" : puts ? "PE" : "");
    if ((!calls && !puts) || row < 0 || row >= int(grid.GetRowCount())) return;

    preset.source = kChainSource;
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

} // namespace ChainPreset
