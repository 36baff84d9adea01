#pragma once

// C91TBillMBP: the market-by-price window of the 91-day treasury-bill futures (window kind 74,
// one instance). It takes the plain window's data, filters, keys, timer and layout value, and
// shows every price three times: as the quote price, the valuation price (a quarter of the
// quote plus 75) and the yield a year on that valuation. A price grid gives the day's high,
// low and last traded price in all three forms, and the trading grid adds the traded value on
// the valuation price. Its popup menu (commands 51 to 71) toggles the columns of its five-column
// depth grids and their headers together with the price grid's; its report takes the same
// three forms as the plain window's.

#include "depth/MBP.h"

class C91TBillMBP : public CMBP {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Command {
        kBuyOrdersColumn = 59,      // 59 to 63: buy depth columns 0 to 4
        kSellQuotePriceColumn = 64, // 64 to 68: sell depth columns 0 to 4
        kToggleHeaders = 71,
    };
    static constexpr int kLastCommand = 71;
    static constexpr int kWindowIdBase = 74000;
    static constexpr int kSourceSelection = 24;
    static constexpr int kSourceDefaults = 23;
    static constexpr const char* kTitle = "91 T Bill Market By Price";

    C91TBillMBP();

    void ShowSummary() override;
    void ShowDepthRow(int index) override;
    void ClearUnusedLevels(int buyCount, int sellCount) override;
    void DoCommand(unsigned commandId) override;
    std::unique_ptr<QMenu> BuildContextMenu() override;
    QStringList PrintReportLines() override;
    QStringList ExportLines(bool textForm) override;

    void SetDefaultPlacement() override;
    void ApplyThemeState(const QByteArray* state) override;
    int GetWindowId() override;

protected:
    void ShowContractTips(int instrumentId, const QByteArray& instrument) override;
    void ShowUnderlyingPrice(int32_t price) override;
    void LayoutGrids() override;
    void ApplyGridLines() override;
    QStringList SummaryLines() override;

private:
    void CreateGrids();
    // Shows or hides the headers of the price grid and both depth grids, and places them.
    void ShowHeaders(bool shown);
    // A price in units of 1e-7 in the window's price format, colour-marked against the cell.
    void SetPriceCell(CGGrid* grid, int row, int column, int32_t price);
    // The valuation price and the yield of a quote price, each rounded to the window's decimals.
    void Convert(double quote, double* valuation, double* yield) const;
};
