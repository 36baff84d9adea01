/*
 * Joins the subsystems to the program in two steps and undoes part of the second at the end. The
 * first step runs before the CTraderApp object is constructed, the second after its InitInstance
 * has succeeded, because it needs the main frame and the application object. The removal follows
 * ExitInstance. A new subsystem belongs in the first step unless it needs the started application.
 */
#include "app/Program.h"

#include "app/BcastWindows.h"
#include "app/SessionServices.h"
#include "calc/CalcDialogs.h"
#include "depth/DepthWindows.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/OutstandingOrdersInq.h"
#include "inquiry/PreviousTradesInq.h"
#include "limits/ClientDialogs.h"
#include "limits/LimitsSheet.h"
#include "limits/UserAdminDlg.h"
#include "limits/UsrBrLimitsSheet.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/MarketWatch.h"
#include "messages/MessageArea.h"
#include "offline/OfflnOrd.h"
#include "orderbook/ActivityLogInq.h"
#include "orderbook/MultiTradeCxlModDlg.h"
#include "orderbook/SpdActivityLog.h"
#include "orderbook/OrderStatusWin.h"
#include "orderbook/SpdOrderStatusWin.h"
#include "orderbook/TradeWindow.h"
#include "orderbook/VListWnd.h"
#include "orders/KillSwitchDlg.h"
#include "orders/OrderCommands.h"
#include "orders/OrderEntryDefaultDlg.h"
#include "positions/NetPosSheet.h"
#include "positions/PortfolioMonitorDlg.h"
#include "posttrade/PostTrade.h"
#include "charts/ChartsDlg.h"
#include "charts/IndexGraphDlg.h"
#include "printing/PrintView.h"
#include "printing/ThreadHandlerWnd.h"
#include "quotes/OptionChain.h"
#include "quotes/QuoteDialogs.h"
#include "reports/OfflinePrintDlg.h"
#include "reports/OnlinePrintDlg.h"
#include "reports/ReportReprintDlg.h"
#include "reports/ReportWnd.h"
#include "shell/ThreadWnd.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/ZOVAMain.h"

#include <QMdiArea>

#include <memory>

void InstallProgramWindows() {
    InstallMarketWatchWindows();
    InstallTickerWindows();
    InstallMessageArea();
    InstallOrderWindows();
    InstallOrderEntryDefaultDlg();
    InstallInquiryWindows();
    InstallDepthWindows();
    InstallChartsTool();
    InstallIndexGraph();
    // Registers window makers, view classes and the functions that read application data. The
    // worker threads look for these, so the call must come before they run.
    InstallBroadcastWindows();
    InstallClientDialogs();
    InstallUserBranchLimits();
    InstallOrderLimits();
    InstallUserAdminDialogs();
    InstallNetPositionSheet();
    InstallOfflineOrderSheet();
    InstallPortfolioMonitor();
    InstallPostTrade();
    InstallQuoteDialogs();
    InstallQuoteWindows();
    InstallKillSwitchDialogs();
    InstallActivityLogWindow();
    InstallTradeWindow();
    InstallMultiTradeCxlModDlg();
    InstallSpdActivityLog();
    InstallOrderStatusWindow();
    InstallSpdOrderStatusWindow();
    InstallLogWindows();
    InstallOutstandingOrdersWindow();
    InstallPreviousTradesWindow();
    InstallCalculators();
    // The print relay of worker thread 3, through which every slip is printed.
    SetThreadKindWindowMaker(CWindowCreator::kPrintRelayRequest,
                             []() -> std::unique_ptr<win::CMsgTarget> {
                                 // Runs when the maker is called, not during installation; the
                                 // unique_ptr passes ownership of the new relay to the caller.
                                 return std::make_unique<win::Final<CThreadHandlerWnd>>();
                             });
    InstallOnlinePrintDlg();
    InstallReportWindow();
    InstallOfflinePrintDlg();
    InstallReportReprintDlg();
}

// Without a main frame the print view is left out, but the commands and session services are still
// installed.
void InstallProgramServices(CTraderApp& app) {
    // The print view, a hidden child of the main frame that lives as long as the frame.
    if (CZOVAMain* frame = app.MainFrame()) CPrintView::Create(frame, frame->MdiArea());
    InstallOrderCommands(app);
    // Hands the host-transaction object functions rather than values: they read the session,
    // window handles and request number from the application data at each call, so a later sign-on
    // is seen without installing again.
    InstallSessionServices();
}

// Deletes the host-transaction object. The print view needs no step here, since it goes with its
// parent frame.
void RemoveProgramServices() {
    RemoveSessionServices();
}
