#pragma once

// The columns of the Portfolio Monitor's two lists as the dialog and its scenario builder read
// them: the position list's columns by their figures, and a row read back from either list.

#include "positions/PortfolioEngine.h"

class CGListCtrl;

namespace PortfolioList {

// Position-list columns of the figures (the scenario list's are one less).
enum FigureColumn {
    kColInstrument = 1,
    kColSymbol,
    kColExpiry,
    kColStrike,
    kColOptionType,
    kColBuyQty,
    kColBuyAvg,
    kColBuyValue,
    kColSellQty,
    kColSellAvg,
    kColSellValue,
    kColNetQty,
    kColNetValue,
    kColMtm,
    kColCost,
    kColProfitLoss,
    kColLtp,
    kColIv,
    kColDelta,
    kColGamma,
    kColVega,
    kColTheta,
    kColRho,
    kColDays,
};

// Reads a row of figures back from a list whose columns stand `shift` places left of the
// position list's.
PositionRow ReadListRow(const CGListCtrl& list, int index, int shift);

} // namespace PortfolioList
