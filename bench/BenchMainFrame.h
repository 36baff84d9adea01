#pragma once

// The main frame and the session of the benchmarks that open the program's message windows.

#include "bench/BareConfirmations.h"
#include "bench/BenchDatabases.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MainFrameAccess.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

// The main window a logon makes: an MDI area for the message windows.
class BenchMainFrame : public CMainFrameAccess {
public:
    BenchMainFrame() : m_area(new QMdiArea) {
        m_window.setCentralWidget(m_area);
        m_window.setGeometry(0, 0, 1000, 700);
        gApp.m_pMainFrame = this;
        m_window.show();
    }
    ~BenchMainFrame() override {
        for (QMdiSubWindow* frame : m_area->subWindowList())
            delete frame;
        gApp.m_pMainFrame = nullptr;
    }
    QWidget* MainWindow() const override { return const_cast<QMainWindow*>(&m_window); }
    QMdiArea* MdiArea() const override { return m_area; }
    int ToolbarWindowHeight() const override { return 0; }
    bool IsToolbarVisible() const override { return false; }
    bool IsToolbarDocked() const override { return true; }
    bool HasMenu() const override { return false; }
    void SetMenuShown(bool) override {}
    int MenuBarHeight() const override { return 0; }

private:
    QMainWindow m_window;
    QMdiArea* m_area;
};

// A dealer logged on to `market` whose local database holds `orders` open orders (numbers 1 on),
// the download done and the message area ready: what the message windows and logs need to open.
inline bool StageMessageSession(int market, int orders, int16_t slot) {
    for (int first = 1; first <= orders; first += 1000) {
        if (gLocalDB->BeginTransactions(slot) != 0) return false;
        for (int i = first; i < first + 1000 && i <= orders; ++i)
            if (gLocalDB->StoreOrderState(confirmbench::OpenOrder(i), slot) != 0) return false;
        if (gLocalDB->EndTransactions(slot) != 0) return false;
    }
    gApp.InstallPathInputs();
    gApp.m_nCurrentMarket = gApp.m_nLogonMarket = market;
    CMarketSession& session = gApp.m_Sessions[market];
    session.m_bLoggedOn = 1;
    session.m_bDownloadComplete = 1;
    session.m_bMessageAreaReady = 1;
    session.m_nDownloadParts = 1;
    SetFieldText(gApp.m_Sessions[kMarketCD].m_szMemberId, "M0001");
    gHandler.AddContractDecimals(1001, "USDINR", 4);
    StageFuturesAsset(745000000); // the trade log's instrument list
    return true;
}

// Every order's current state carries its fills, and every fill is stored as a trade, in the
// program's local database.
inline bool StoredFills(const confirmbench::FillStream& fills, int orders, int16_t slot) {
    for (int order = 1; order <= orders; ++order) {
        const OrderTradeIndexB key = CurrentOrderKey(order);
        OrderTradeRecord state;
        if (gLocalDB->ReadOrderTradeIndexB(&key, &state, slot, 0) != 0 ||
            state.lTotalVolRemaining != confirmbench::kRoom - fills.FillsOf(order))
            return false;
    }
    for (int32_t fill = 1; fill <= fills.LastFill(); ++fill) {
        const OrderTradeIndexL key{fill, LatestStatus::kTrade, 1};
        OrderTradeRecord trade;
        if (gLocalDB->ReadOrderTradeIndexL(&key, &trade, slot) != 0) return false;
    }
    return true;
}
