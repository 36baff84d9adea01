#pragma once

// CSpdMBPDetails: the spread market-by-price window (window kind 8, one instance). For a
// combination of two contracts traded as a price difference it shows both legs, five buy and
// five sell levels of price difference, quantity and number of orders, the total buy and sell
// quantities, and the day's open, high, low and last price differences with the traded
// quantity. The spread inquiry fills it through its setters and shows it (message 1250); the
// reply 1023 and the broadcast 7211 then keep it current while it is shown and the record's
// legs are the window's, in either order. A level opens a spread order window; the window
// prints its picture through the print view.

#include "platform/win/Color.h"
#include "services/InquiryResultViews.h"
#include "services/OrderPreset.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class CGGrid;
class QLabel;
class QMenu;

class CSpdMBPDetails : public CMDIChildView, public CSpdMbpResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum GridId { kSellGrid = 1, kBuyGrid = 2 };
    enum Command { kPrint = 1, kSystemConfiguration = 2 };
    // Labels by slot: 0-5 first leg, 6-10 second leg, 11 "BUY", 12 "SELL", 13 "Spd MBP as of",
    // 14 time, 15-18 totals, 19 status, 20 second leg's market type, 22-26 day's figures.
    enum Label {
        kLegLabels = 0,
        kBuyLabel = 11,
        kSellLabel = 12,
        kAsOfLabel = 13,
        kTimeLabel = 14,
        kTotalBuyTitle = 15,
        kTotalSellTitle = 16,
        kTotalBuy = 17,
        kTotalSell = 18,
        kStatusLabel = 19,
        kLeg2MarketType = 20,
        kOpenLabel = 22,
        kTradedLabel = 26,
        kLabelCount = 27,
    };
    static constexpr int kStatusLimit = 75;
    // The client height of the fixed frame: the day's figures, the legs, the grids and the
    // totals below them, less the grids' heading (its height is the grid font's).
    static constexpr int kClientHeight = 170;
    static constexpr int kWindowIdBase = 8000;
    static constexpr int kSpreadSource = 4;
    static constexpr const char* kLayoutPrefix = "SMBP";
    static constexpr const char* kTitle = "Spread MBP";

    // How a spread order preset leaves the window; the order launcher by default.
    static std::function<void(const OrderPreset&)> s_fnOpenOrder;

    CSpdMBPDetails();

    // --- what the spread inquiry tells the window ---
    void SetLegs(const ContractCriteria legs[2]) override;
    void ClearSpreadMbp() override;
    void SetSpreadMbp(const SpreadMbpView& view) override;
    void SetStatusMessage(const char* text, int flag) override;

    // Message 1225: 1 when the message was taken and the window redrawn.
    win::LRESULT OnMarketData(win::WPARAM wParam, win::LPARAM block);
    void Refresh();
    void ShowLegs();
    // Side 1 buy (from the sell grid), 2 sell (from the buy grid); the click word as the order
    // launcher takes it.
    void OpenOrderFromSelection(int side, int click);
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    std::unique_ptr<QMenu> BuildContextMenu();
    void DoCommand(int id);
    // The print view's lines (title and footer first); nothing while it is printing.
    void PrintReport();
    QStringList ReportLines();

    // --- view operations ---
    int ShowView(int mode, const void* record) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;
    int GetWindowId() override;
    void CloseView() override;

    // --- reading the window ---
    CGGrid* Grid(int id) const {
        return id == kBuyGrid ? m_pBuy : id == kSellGrid ? m_pSell : nullptr;
    }
    QLabel* Label(int slot) const { return m_Labels[size_t(slot)]; }
    const SpreadMbpView& View() const { return m_View; }
    const QByteArray& StatusText() const { return m_strStatus; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void CreateControls();
    void ShowDepthAndPrices();
    void RedrawAll();
    void OnColoursChanged();
    void ShowContextMenu();

    SpreadMbpView m_View{};
    ContractCriteria m_Legs[2]{};
    QByteArray m_strStatus;
    int m_nStatusFlag = 0;
    bool m_bClickOpensOrder = false;
    // Window back, label text, grid back and grid text colours.
    std::array<win::COLORREF, 4> m_Colours{};
    std::array<QLabel*, kLabelCount> m_Labels{};
    CGGrid* m_pBuy = nullptr;
    CGGrid* m_pSell = nullptr;
};
