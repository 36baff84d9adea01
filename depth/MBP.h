#pragma once

// CMBP: the market-by-price window (window kind 5, two instances). For one contract and book
// type it shows a four-row summary (contract, prices, volumes, underlying price), the best five
// buy and sell levels with their quantities and numbers of orders, the total buy and sell
// quantities and, for futures, the carrying cost of the best prices. The market-by-price inquiry
// fills it; from then on it keeps itself current from the reply and broadcast messages that the
// routing tables and the broadcast relay post to it (1021, 7200, 7208, 7305, 6013) and the
// underlying price that the asset window relays (1625), taking only its own token and book type.
// Every changed value is coloured by its direction for five ticks of the window's timer.
//
// Its popup menu (commands 51 to 67) toggles highlighting, grid lines, headers, caption and
// columns, and prints, copies and exports the market-by-price report; a depth row opens an
// order preset from it.

#include "depth/DepthPairView.h"
#include "services/InquiryResultViews.h"
#include "services/OrderPreset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CGGrid;
class QLabel;
class QMenu;
struct ContractRecord;

// One price level as the window holds it.
struct MbpViewLevel {
    int32_t quantity = 0;
    int32_t price = 0; // units of 1e-7; -1 an at-the-open level
    int16_t orders = 0;
    int16_t side = 0; // 1 buy, 2 sell
};

// What one market-by-price message (1021, 7200 or one 7208 record) carries, in local order.
struct MbpUpdate {
    int32_t token = 0;
    int16_t bookType = 0;
    int32_t totalTradedQuantity = 0;
    int32_t lastTradedPrice = 0;
    char netChangeIndicator = ' ';
    int32_t referencePrice = 0;
    int32_t averageTradePrice = 0;
    MbpViewLevel buy[5];
    MbpViewLevel sell[5];
    int16_t totalBuyFlag = 0;
    int16_t totalSellFlag = 0;
    double totalBuyQuantity = 0;
    double totalSellQuantity = 0;
    int32_t highPrice = 0;
    int32_t lowPrice = 0;
};

// The window's record of what it shows, cleared before every fill.
struct MbpViewRecord {
    char statusLetter = ' ';
    int16_t bookType = 0;
    QByteArray instrument, symbol, series, optionType;
    int32_t expiry = -1;
    int32_t strike = 0;
    int16_t securityStatus = 0;
    int32_t totalTradedQuantity = 0;
    int32_t highPrice = 0, lowPrice = 0, lastTradedPrice = 0;
    char netChangeIndicator = ' ';
    int32_t percentChange = 0; // hundredths of a per cent
    int32_t averageTradePrice = 0;
    int16_t totalBuyFlag = 0, totalSellFlag = 0;
    double totalBuyQuantity = 0, totalSellQuantity = 0;
    int32_t underlyingPrice = 0;
    int32_t multiplier = 1000;
    MbpViewLevel buy[5], sell[5];
};

class CMBP : public CDepthPairView, public CMbpResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    // Control ids of the eight grids.
    enum GridId {
        kGridA = 7,
        kGridB = 1,
        kGridC = 8,
        kGridD = 2,
        kBuyGrid = 3,
        kBuyTotals = 4,
        kSellGrid = 5,
        kSellTotals = 6,
    };
    // The commands every depth window shares (DepthKit::Command), then its own.
    using enum DepthKit::Command;
    enum Command {
        kBuyOrdersColumn = 59,
        kBuyQuantityColumn = 60,
        kBuyPriceColumn = 61,
        kSellPriceColumn = 62,
        kSellQuantityColumn = 63,
        kSellOrdersColumn = 64,
        kToggleHeaders = 67,
    };
    static constexpr int kFirstCommand = 51;
    static constexpr int kLastCommand = 67;
    static constexpr int kTimerId = 1700;
    static constexpr int kTimerMs = 1500;
    static constexpr int kHighlightTicks = 5;
    static constexpr int kLockLimit = 200;
    static constexpr int kWindowIdBase = 5000;
    static constexpr int kSourceSelection = 4;
    static constexpr int kSourceDefaults = 3;
    static constexpr const char* kLayoutPrefix = "MBP";
    static constexpr const char* kTitle = "Market By Price";
    static constexpr const char* kExportName = "MBPDataExport";
    static constexpr const char* kReportTitle = "MARKET  BY  PRICE  REPORT";
    static constexpr const char* kReportEnd = "End of MARKET  BY  PRICE  REPORT";

    // How an order preset leaves the window; the order launcher by default, tests record it.
    static std::function<void(const OrderPreset&)> s_fnOpenOrder;

    CMBP();
    ~CMBP() override;

    // The direction pair of a cell's new text against the one it shows (0 normal, 1 fell, 2
    // rose): the values compared are those the dealer reads.
    static int Change(const QString& oldText, const QString& newText);

    // A column tooltip of one of the window's grids: the grid's control id, the column, the text.
    struct Tip {
        int grid;
        int column;
        const char* text;
    };

    // --- what the inquiry tells the window ---
    void ClearDisplay() override;
    void SetToken(int32_t token) override;
    void InitBookType(int16_t bookType) override;
    void SetRequestKey(const MbpAssetKey& key) override;
    void SetContract(ContractCriteria criteria, int source) override;
    void SetPriceDecimals(int decimals) override;

    // --- display steps ---
    virtual void ShowSummary();
    // Even index: sell level index / 2; odd: buy level index / 2.
    virtual void ShowDepthRow(int index);
    virtual void OpenOrderFromSelection(int side, int click);
    virtual void ClearUnusedLevels(int buyCount, int sellCount);
    void DoCommand(unsigned commandId) override;

    // --- messages ---
    // Message 1225: 1 when the message was this window's and the selections were redrawn.
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM block);
    // Message 1625: the underlying price relayed by the asset window.
    win::LRESULT OnUnderlyingPrice(win::WPARAM wParam, win::LPARAM block);
    void OnColoursChanged();
    void OnTimer();

    // --- commands, orders and reports ---
    std::unique_ptr<QMenu> BuildContextMenu() override;
    QStringList PrintReportLines() override;
    QStringList ClipboardLines() override;
    QStringList ExportLines(bool textForm) override;
    void MoveSelection(CGGrid* grid, int key);
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    void OnKeyDown(int key) override;

    // --- view operations ---
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    void CloseView() override;

    // --- reading the window ---
    CGGrid* Grid(int id) const;
    const MbpViewRecord& View() const { return m_View; }
    int32_t TokenFilter() const { return m_nTokenFilter; }
    int16_t BookTypeFilter() const { return m_nBookTypeFilter; }
    int HostOrder() const { return m_bHostOrder; }

protected:
    // Where the depth grids keep their prices and quantities, for orders from them.
    struct DepthColumns {
        int buyPrice, buyQuantity, sellPrice, sellQuantity;
    };
    // A window derived from this one builds its own grids (CreateGrids is not called) and sets
    // its window kind, command range, order sources and depth columns.
    struct DerivedGrids {};
    explicit CMBP(DerivedGrids);

    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // The per-class steps a derived window replaces.
    virtual void ShowContractTips(int instrumentId, const QByteArray& instrument);
    virtual void ShowUnderlyingPrice(int32_t price);
    void LayoutGrids() override;

    // A grid made with the window's font, colours and centred cells, kept by its control id.
    CGGrid* MakeGrid(int id, const QRect& rect, int rows, int columns, uint32_t options);
    // The column tooltips of a grid (row -1: every row) and of one cell.
    static void SetTip(CGGrid* grid, int column, const char* text, int row = -1);
    // The column tooltips of the contract and totals grids, the same in every market-by-price
    // window, then the window's own.
    void SetGridTips(std::span<const Tip> own);
    // The contract grids' tips by the contract's kind (index, future, option); the underlying's
    // tip stands in the C grid's column given.
    void ShowKindTips(int instrumentId, const QByteArray& instrument, int underlyingColumn);
    void ShowStatusLetter();
    void ShowContractCells();
    void SetCell(CGGrid* grid, int row, int column, const QString& text, int pair);
    QString PriceText(int32_t price) const;
    void ApplyHighlight(bool on) override;
    QStringList ContractLines();
    // The report's contract and summary lines.
    virtual QStringList SummaryLines();
    QStringList TotalsLines(const QString& buySeparator, const QString& sellSeparator,
                            const QString& prefix, const QString& join, int blanksBefore);
    int InstrumentId() const;

    std::array<CGGrid*, 9> m_Grids{}; // by control id 1 to 8
    QLabel* m_pSeparator = nullptr;
    ContractCriteria m_Criteria{};
    MbpAssetKey m_RequestKey{};
    int m_nDecimals = 4;
    int m_nLastCommand = kLastCommand;
    int m_nSourceSelection = kSourceSelection;
    int m_nSourceDefaults = kSourceDefaults;
    DepthColumns m_DepthColumns{2, 1, 0, 1};
    MbpViewRecord m_View;
    // The default widths of the depth columns, for the column toggles.
    std::vector<int> m_BuyWidths, m_SellWidths;

private:
    void CreateGrids();
    void ResetView();
    // The fill of one message's record; false when it is not this window's.
    bool Fill(const MbpUpdate& update);
    bool FillOnlyMbp(std::span<const uint8_t> message);
    bool SecurityStatus(std::span<const uint8_t> message, bool statusUpdate);
    void ShowTotals();
    // The carrying cost of a price; false when it cannot be computed.
    bool ComputeCarryingCost(int32_t price, double* result) const;
    void Publish();
    void ReselectDepthRows();
    void Init();

    int m_bHostOrder = 1;
    ContractCriteria m_CarryCriteria{};
    int16_t m_nBookTypeFilter = -1;
    int32_t m_nTokenFilter = -1;
    int m_nMarket = 1;
};
