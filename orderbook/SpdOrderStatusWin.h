#pragma once

// CSpdOrderStatusWin: the spread order status window (kind 41, one instance, frame "Spread Order
// Status"). The user types or accepts the number of a spread, two-leg or three-leg order of the
// currency-derivatives market and presses Enter; the order is read from the local database and
// shown in four grids: its legs, its details, its trades three at a time and each leg's totals,
// with the price difference of a spread beside them. Inquiry users cannot open it.

#include "orderbook/OrderStatusKit.h"
#include "orders/SpdOrderRecordView.h"
#include "shell/MDIChildView.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CGEdit;
class CGGrid;

namespace Msg {
// To the spread order status window, posted by itself: a SpdOrderStatusRecord to show.
inline constexpr std::uint32_t ShowSpdOrderStatus = 1229;
} // namespace Msg

class CSpdOrderStatusWin : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Field : int { kOrderNumberField = 0, kPriceDiffField = 1, kFieldCount = 2 };
    enum Label : int {
        kOrderNumberLabel = 0,
        kPriceDiffLabel = 1,
        kCaptionLabel = 2,
        kStatusLabel = 3,
        kLabelCount = 4
    };
    enum GridId : int { kLegsGrid = 1, kOrderGrid = 2, kTradesGrid = 3, kTotalsGrid = 4 };
    enum DisplayState : int { kEntry = 0, kOrderShown = 1 };
    static constexpr int kCommandBase = 24100;

    CSpdOrderStatusWin();
    ~CSpdOrderStatusWin() override;

    // --- CMDIChildView ---
    // Opens with an OrderPreset (the order number of the window that asked).
    int ShowView(int mode, const void* record) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override { return MakeWindowId(); }
    int Submit() override;
    void CloseView() override;

    // --- for tests ---
    CGGrid* Grid(int id) const;
    CGEdit* FieldAt(int index) const;
    QString StatusText() const;
    int GetDisplayState() const { return m_nDisplayState; }
    bool PriceDifferenceShown() const;
    // The report of the popup's Export, Copy, Print and Preview.
    OrderStatusKit::Report MakeReport();
    std::vector<OrderStatusKit::PopupItem> PopupItems() const;
    void ShowPopup();
    void OnPopupCommand(int id);
    // A paging or Escape key from the window or one of its grids.
    void OnKey(int virtualKey);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void OnSetFocus() override;

private:
    void CreateControls();
    void CreateGrids();
    void PlaceControls();
    void SetStatus(const QString& text);
    void SetDisplayState(int state);
    // Layout 0 the entry height, 1 the order's.
    void ApplyLayout(int layout);
    void ShowPriceDifference(bool shown);

    // --- messages ---
    win::LRESULT OnOpen(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnShowRecord(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    void OnColoursChanged();

    // --- the order ---
    void ShowOrder(SpdOrderStatusRecord record);
    void FillLegs(const SpdOrderStatusRecord& record);
    void FillOrder(const SpdOrderStatusRecord& record);
    void FillTotals(const SpdOrderStatusRecord& record);
    void ShowTradePage(const OrderStatusKit::TradePage& page);

    std::vector<SpreadTradeRow> m_Trades;
    CSpdOrderRecordView::LegFills m_LegFills{};
    OrderStatusKit::CTradePager m_Pager;
    std::unique_ptr<CSpdOrderRecordView> m_pView;
    int m_nDisplayState = kEntry;
    double m_dRememberedNumber = 0; // the order number last asked for
    int m_nDecimals = 0;            // of the order's first leg, for its trade prices
    int m_nLegs = 2;                // rows of the legs and totals grids
    bool m_bSpread = false;         // a spread order: one price difference
    std::array<CGGrid*, 4> m_Grids{};
    OrderStatusKit::Colours m_Colours;
};

void InstallSpdOrderStatusWindow();
