/*
 * Parses cell text as an integer with seven implied decimals, then scales it down.
 */
#include "marketwatch/MarketWatchCells.h"

#include "services/GlobalHandler.h"

namespace MW {

int64_t CellUnits(const CGridModel& grid, int row, int column, int decimals) {
    constexpr int kImplied = 7;
    QByteArray text = grid.GetItemText(row, column).toLatin1();
    if (!gHandler.ToImpliedDecimalText(text)) return 0;
    bool ok = false;
    qint64 units = text.toLongLong(&ok);
    if (!ok) return 0;
    // Truncates toward zero: with decimals 2, five divisions turn 12500000 into 125.
    for (int i = decimals; i < kImplied; ++i)
        units /= 10;
    return units;
}

} // namespace MW
