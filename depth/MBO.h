#pragma once

// CMBO: the market-by-order window (window kind 12, one instance). For one contract, book type
// and auction number it shows the trading summary, the auction's state (auction book only), the
// best five buy and five sell orders one by one (trader, terms, quantity, minimum fill, price)
// and the total buy and sell quantities. The market-by-order inquiry fills it; from then on it
// keeps itself current from the broadcasts the routing tables post to it (7200, 6581), the
// status messages (7305, 6013) and the relay's shares (1271), taking only its own key. Every
// changed value is coloured by its direction for five ticks of the window's timer.
//
// Its popup menu (commands 51 to 71) toggles highlighting, grid lines, headers, caption and
// columns, and prints, copies and exports the market-by-order report.

#include "depth/DepthPairView.h"
#include "services/InquiryResultViews.h"
#include "services/MboRecords.h"
#include "services/OrderPreset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class CGGrid;
class QLabel;
class QMenu;
struct MboRelayShare;

class CMBO : public CDepthPairView, public CMboResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum GridId {
        kSummaryGrid = 1,
        kAuctionGrid = 2,
        kBuyGrid = 3,
        kBuyTotals = 4,
        kSellGrid = 5,
        kSellTotals = 6,
    };
    // The commands every depth window shares (DepthKit::Command), then its own.
    using enum DepthKit::Command;
    enum Command {
        kFirstBuyColumn = 59,  // 59 to 63: buy grid columns 0 to 4
        kFirstSellColumn = 64, // 64 to 68: sell grid columns 0 to 4
        kToggleHeaders = 71,
    };
    static constexpr int kFirstCommand = 51;
    static constexpr int kLastCommand = 71;
    static constexpr int kTimerId = 1700;
    static constexpr int kTimerMs = 1500;
    static constexpr int kHighlightTicks = 5;
    static constexpr int kWindowIdBase = 12000;
    static constexpr int kSourceDefaults = 5;
    static constexpr const char* kLayoutPrefix = "MBO";
    static constexpr const char* kTitle = "Market By Order";
    static constexpr const char* kExportName = "MBODataExport";
    static constexpr const char* kCaptionText =
        "                               Market  By  Order  as  of  ";

    CMBO();
    ~CMBO() override;

    // --- what the inquiry tells the window ---
    void SetToken(int32_t token) override;
    void InitBookType(int16_t bookType) override;
    void InitAuctionNumber(int16_t auctionNumber) override;
    void SetContract(ContractCriteria criteria, int hostOrder) override;
    void ShowCaptionTime() override;
    void SetPriceDecimals(int decimals) override;

    // --- messages ---
    // Message 1225: 1 when the message was this window's and shown.
    win::LRESULT OnDataMessage(win::WPARAM wParam, win::LPARAM block);
    // Message 1271: a share of the relay, which the window owns from then on.
    win::LRESULT OnRelayedData(const MboRelayShare& share);
    void OnColoursChanged();
    void OnTimer();

    // --- display steps ---
    void ShowSummary();
    // Even index: the sell order of rank index / 2; odd: the buy order.
    void ShowOrderRow(int index);
    void ShowTotals();

    // --- commands, orders and reports ---
    std::unique_ptr<QMenu> BuildContextMenu() override;
    void DoCommand(unsigned commandId) override;
    QStringList PrintReportLines() override;
    QStringList ClipboardLines() override;
    QStringList ExportLines(bool textForm) override;
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    void OnKeyDown(int key) override;

    // --- view operations ---
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    void CloseView() override;

    // --- reading the window ---
    CGGrid* Grid(int id) const;
    QLabel* CaptionLabel() const { return m_pCaption; }
    const MboView& View() const { return m_View; }
    const MboKey& Key() const { return m_Key; }
    int HostOrder() const { return m_bHostOrder; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void LayoutGrids() override;
    void ApplyHighlight(bool on) override;

private:
    void CreateGrids();
    // Tells the relay, on its thread, whether the window is visible.
    void Publish();
    bool OnMboMessage(std::span<uint8_t> message);
    bool OnSecurityStatus(std::span<const uint8_t> message);
    bool OnOpenStatus(std::span<const uint8_t> message);
    bool OnAuctionStatus(std::span<const uint8_t> message);
    void ShowBook();
    void SetCell(CGGrid* grid, int row, int column, const QString& text, int pair);
    void SetPairOnly(CGGrid* grid, int column, int pair);
    QString PriceText(int32_t price) const;
    QStringList SummaryLines(const QString& separator, int blanks, bool blankBefore);
    QStringList TotalsLines(const QString& separator, const QString& join, const QString& prefix);
    // The clipboard's and the export's report, between the separators of their cells and of
    // their halves.
    QStringList ReportLines(const QString& separator, const QString& join);

    std::array<CGGrid*, 7> m_Grids{}; // by control id 1 to 6
    QLabel* m_pCaption = nullptr;
    QLabel* m_pSeparator = nullptr;
    int m_bHostOrder = 1;
    ContractCriteria m_Criteria{};
    MboKey m_Key;
    MboView m_View;
    int m_nDecimals = 4;
    std::array<int, 5> m_BuyWidths{}, m_SellWidths{};
};
