/*
 * Turns one row of list text back into a position, so values come back as displayed: rounded, and
 * in lakhs where the column shows lakhs. Fields without a column keep their defaults.
 */
#include "positions/PortfolioListColumns.h"

#include "controls/GListCtrl.h"

#include <cstdlib>

namespace PortfolioList {

PositionRow ReadListRow(const CGListCtrl& list, int index, int shift) {
    PositionRow row;
    // A shift of 1 makes kColInstrument, which is 1, read column 0.
    auto text = [&](int column) { return list.ItemText(index, column - shift).toLatin1(); };
    // Text that does not start with a number reads as 0, and leading blanks from the padded
    // formats are skipped.
    auto integer = [&](int column) { return std::atoi(text(column).constData()); };
    auto real = [&](int column) { return std::atof(text(column).constData()); };
    row.instrument = text(kColInstrument);
    row.symbol = text(kColSymbol);
    row.expiry = text(kColExpiry);
    row.strike = text(kColStrike);
    row.optionType = text(kColOptionType);
    row.buyQty = integer(kColBuyQty);
    row.buyAvgPrice = real(kColBuyAvg);
    row.buyValue = real(kColBuyValue);
    row.sellQty = integer(kColSellQty);
    row.sellAvgPrice = real(kColSellAvg);
    row.sellValue = real(kColSellValue);
    row.netQty = integer(kColNetQty);
    row.netValue = real(kColNetValue);
    row.markToMarket = real(kColMtm);
    row.transactionCost = real(kColCost);
    row.profitLoss = real(kColProfitLoss);
    row.ltp = real(kColLtp);
    // The dash shown for a missing volatility or greek reads back as 0.
    row.impliedVolatility = real(kColIv);
    row.delta = real(kColDelta);
    row.gamma = real(kColGamma);
    row.vega = real(kColVega);
    row.theta = real(kColTheta);
    row.rho = real(kColRho);
    row.daysToExpiry = int16_t(integer(kColDays));
    return row;
}

} // namespace PortfolioList
