#pragma once

// COrderStatusWin: the order status window (kind 40, one instance, frame "Order Status"). The user
// types or accepts a market and an order number and presses Enter; dealers and managers see the
// order as the local database holds it, control and inquiry users get it from the host (1030 ->
// 1031). Both paths show the same five grids: contract, two of order details, the trades three at
// a time and the totals.

#include "orderbook/OrderStatusKit.h"
#include "orders/OrderRecordView.h"
#include "services/AwaitedReply.h"
#include "shell/MDIChildView.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class CGEdit;
class CGGrid;

namespace Msg {
// To the order status window, posted by itself: an OrderStatusRecord to show (pooled block).
inline constexpr std::uint32_t ShowOrderStatus = 1229;
} // namespace Msg

class COrderStatusWin : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Field : int { kMarketField = 0, kOrderNumberField = 1, kFieldCount = 2 };
    enum Label : int {
        kMarketLabel = 0,
        kOrderNumberLabel = 1,
        kCaptionLabel = 2,
        kStatusLabel = 3,
        kLabelCount = 4
    };
    enum GridId : int {
        kHeaderGrid = 1,
        kDetailsGrid1 = 2,
        kDetailsGrid2 = 3,
        kTradesGrid = 4,
        kTotalsGrid = 5
    };
    enum DisplayState : int { kEntry = 0, kOrderShown = 1 };
    static constexpr int kCommandBase = 24000;
    // The time limit of a host request (WM_TIMER id).
    static constexpr win::UINT_PTR kReplyTimer = 40;

    // The order numbers last asked for, by market index; kept while the program runs.
    static std::array<double, 2> s_RememberedNumbers;

    COrderStatusWin();
    ~COrderStatusWin() override;

    // --- CMDIChildView ---
    // Opens with an OrderPreset (the order number and market of the window that asked).
    int ShowView(int mode, const void* record) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override { return MakeWindowId(); }
    int Submit() override;
    void CloseView() override;

    // --- for the grids' owners and tests ---
    CGGrid* Grid(int id) const;
    CGEdit* FieldAt(int index) const;
    QString StatusText() const;
    int GetDisplayState() const { return m_nDisplayState; }
    bool IsBusy() const { return m_bBusy; }
    const OrderFillList& Trades() const { return m_Trades; }
    // The report of the popup's Export, Copy, Print and Preview.
    OrderStatusKit::Report MakeReport();
    // The popup's items: the full set while an order is shown or `full`, else the short one.
    std::vector<OrderStatusKit::PopupItem> PopupItems(bool full) const;
    void ShowPopup(bool full);
    void OnPopupCommand(int id);
    // A paging or Escape key from the window or one of its grids.
    void OnKey(int virtualKey);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void OnSetFocus() override;

private:
    void CreateControls();
    void CreateGrids();
    void PlaceControls();
    void ApplyColours();
    void SetStatus(const QString& text);
    // State 0 the entry fields, 1 the grids.
    void SetDisplayState(int state);
    // Layout 0 the entry height, 1 the order height with its "as of" caption.
    void ApplyLayout(int layout);
    void FillMarketField();
    void EnableEntry(bool enabled);

    // --- messages ---
    win::LRESULT OnOpen(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // Whether a message is the reply of the request the window waits for.
    bool TakesReply(QByteArrayView reply);
    win::LRESULT OnShowRecord(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    void OnColoursChanged();
    void OnReplyOverdue();

    // --- the order ---
    // Shows the record with the trades of the host's reply, or with those the local database
    // holds when there are none given.
    void ShowOrder(const OrderStatusRecord& record, const OrderFillList* replyTrades);
    void FillHeader(const OrderStatusRecord& record);
    void FillDetails(const QString& tradedText);
    void FillTotals();
    void ShowTradePage(const OrderStatusKit::TradePage& page);
    void ShowTrade(int row, const OrderFillItem& trade);
    int TradeColumnWidth(int column) const;
    QString CellTip(int gridId, int column) const;

    OrderFillList m_Trades;
    OrderStatusKit::CTradePager m_Pager;
    std::unique_ptr<COrdStatusRecordView> m_pView;
    int m_nDisplayState = kEntry;
    bool m_bBusy = false;
    bool m_bPopup = false;
    std::array<CGGrid*, 5> m_Grids{};
    OrderStatusKit::Colours m_Colours;
    // The 1031 of the order asked for: a reply about another order is not this request's.
    CAwaitedReply m_Reply{kReplyTimer};
};

void InstallOrderStatusWindow();
