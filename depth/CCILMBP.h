#pragma once

// CCCILMBP: the asset market-by-price window (window kind 68, one instance). For one underlying
// asset quoted by price and by yield it shows the best five buy and five sell levels, each with
// its number of orders, quantity in units, price and yield. The market-by-price command on an
// asset row of the market watch opens it (message 1250): it shows the asset's last depth kept
// in the local database and then follows the asset's broadcasts (7214), which the broadcast
// relay hands it while it is shown and publishes the asset's token. Every changed price is
// coloured by its direction for five ticks of the window's timer.
//
// Its popup menu (commands 51 to 69) toggles highlighting, grid lines, headers, caption and
// columns, and prints, copies and exports the asset market-by-price report. It opens no orders.

#include "depth/DepthPairView.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class CGGrid;
class QLabel;
class QMenu;

// One level of the asset's depth, in local order.
struct AssetDepthLevel {
    int32_t orders = 0;
    int32_t price = 0; // units of 1e-7; -1 an at-the-open price
    int32_t yield = 0; // units of 1e-7
    int64_t quantity = 0;
};

// Where the asset depth message (7214, or the window's own 1021 of the stored depth) keeps its
// fields; the body travels in the wire's order.
namespace AssetDepthLayout {
inline constexpr size_t kToken = 40;
inline constexpr size_t kBuyLevels = 54;
inline constexpr size_t kSellLevels = 154;
inline constexpr size_t kLevel = 20;
inline constexpr size_t kEnd = kSellLevels + 5 * kLevel; // the last byte read
inline constexpr size_t kMessage = 262;
} // namespace AssetDepthLayout

class CCCILMBP : public CDepthPairView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum GridId {
        kBuyGrid = 3,
        kSellGrid = 5,
        kHeaderGrid = 7,
    };
    using enum DepthKit::Command;
    enum Command {
        kBuyOrdersColumn = 59,
        kBuyQuantityColumn = 60,
        kBuyPriceColumn = 61,
        kSellPriceColumn = 62,
        kSellQuantityColumn = 63,
        kSellOrdersColumn = 64,
        kToggleHeaders = 67,
        kBuyYieldColumn = 68,
        kSellYieldColumn = 69,
    };
    static constexpr int kFirstCommand = 51;
    static constexpr int kLastCommand = 69;
    static constexpr int kTimerId = 1700;
    static constexpr int kTimerMs = 1500;
    static constexpr int kHighlightTicks = 5;
    static constexpr int kLockLimit = 200;
    static constexpr int kWindowIdBase = 68000;
    static constexpr const char* kLayoutPrefix = "CCILMBP";
    static constexpr const char* kTitle = "Asset Market By Price";
    static constexpr const char* kExportName = "MBPDataExport";
    static constexpr const char* kReportTitle = "ASSET MARKET  BY  PRICE  REPORT";
    static constexpr const char* kReportEnd = "End of ASSET MARKET  BY  PRICE  REPORT";

    CCCILMBP();
    ~CCCILMBP() override;

    // --- opening and messages ---
    // Opens the asset of the selected market-watch row: its stored depth is posted to the
    // window; 1 when the asset was found.
    int ShowView(int mode, const void* record) override;
    // Message 1225: 1 when the message was taken (or was not one the window refuses).
    win::LRESULT OnData(win::WPARAM wParam, win::LPARAM block);
    void OnColoursChanged();
    // Writes one level: an even index is buy level index / 2, an odd one sell level index / 2.
    void ShowDepthRow(int index);

    // --- commands and reports ---
    std::unique_ptr<QMenu> BuildContextMenu() override;
    void DoCommand(unsigned commandId) override;
    QStringList PrintReportLines() override;
    QStringList ClipboardLines() override;
    QStringList ExportLines(bool textForm) override;
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    void OnKeyDown(int key) override;

    // --- view operations ---
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    void CloseView() override;
    // The window keeps its state with its frame only: no layout value of its own.
    int SaveLayout(int n) override;

    // --- reading the window ---
    CGGrid* Grid(int id) const;
    int32_t AssetToken() const { return m_nAssetToken; }
    const QString& AssetName() const { return m_strAssetName; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void LayoutGrids() override;
    void ApplyHighlight(bool on) override;

private:
    void CreateGrids();
    void Publish();
    void ClearCells();
    // Reads the ten levels of a message already checked for its length.
    void ReadDepth(std::span<const uint8_t> message);
    void MoveSelection(CGGrid* grid, int key);
    QStringList HeaderLines(const QString& prefix);

    std::array<CGGrid*, 8> m_Grids{}; // by control id
    QLabel* m_pSeparator = nullptr;
    std::array<AssetDepthLevel, 5> m_Buy{}, m_Sell{};
    int m_nMarket = 0;
    int32_t m_nAssetToken = -1;
    QString m_strAssetName;
    int m_nDecimals = 4;
    std::array<int, 4> m_BuyWidths{}, m_SellWidths{};
};
