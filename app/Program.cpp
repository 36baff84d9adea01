#include "app/Program.h"

#include "app/BcastWindows.h"
#include "app/SessionServices.h"
#include "depth/DepthWindows.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/OutstandingOrdersInq.h"
#include "inquiry/PreviousTradesInq.h"
#include "limits/ClientDetailsDlg.h"
#include "limits/ClientDialogs.h"
#include "limits/ClientMasterDlg.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/MarketWatch.h"
#include "messages/MessageArea.h"
#include "offline/OfflnOrd.h"
#include "orderbook/ActivityLogInq.h"
#include "orderbook/OrderStatusWin.h"
#include "orderbook/SpdOrderStatusWin.h"
#include "orderbook/TradeWindow.h"
#include "orderbook/VListWnd.h"
#include "orders/KillSwitchDlg.h"
#include "orders/OrderCommands.h"
#include "orders/OrderEntryDefaultDlg.h"
#include "orders/OrderWindow.h"
#include "positions/NetPosSheet.h"
#include "positions/PortfolioMonitorDlg.h"
#include "posttrade/PostTrade.h"
#include "printing/PrintView.h"
#include "quotes/OptionChain.h"
#include "quotes/QuoteDialogs.h"
#include "shell/TraderApp.h"
#include "shell/ZOVAMain.h"

#include <QMdiArea>

void InstallProgramWindows() {
    InstallMarketWatchWindows();
    InstallTickerWindows();
    InstallMessageArea();
    InstallOrderWindows();
    InstallOrderEntryDefaultDlg();
    InstallInquiryWindows();
    InstallDepthWindows();
    InstallBroadcastWindows();
    InstallClientDialogs();
    InstallNetPositionSheet();
    InstallOfflineOrderSheet();
    InstallPortfolioMonitor();
    InstallPostTrade();
    // An order or trade window's unknown account opens the client master ready to add it.
    COrderWindow::s_fnAddClient = [](QWidget* owner, int market, const QString& account) {
        win::Final<CClientMasterDlg> dialog(owner);
        dialog.CreateHandle();
        dialog.PresetNewAccount(market, account);
        dialog.exec();
    };
    InstallQuoteDialogs();
    InstallQuoteWindows();
    InstallKillSwitchDialogs();
    InstallActivityLogWindow();
    InstallTradeWindow();
    InstallOrderStatusWindow();
    InstallSpdOrderStatusWindow();
    InstallLogWindows();
    InstallOutstandingOrdersWindow();
    InstallPreviousTradesWindow();
    // Ctrl+Down in the inquiries' "For" field, or Down in a trade or order window's account,
    // picks a client of the market.
    const auto openClientPicker = [](QWidget* owner, int market, int replyKind) {
        CClientDetailsDlg dialog(owner);
        dialog.SetMarketIndex(market);
        dialog.SetReplyWindowKind(replyKind);
        dialog.exec();
    };
    CComInquiryWnd::s_fnOpenClientPicker = openClientPicker;
    COrderWindow::s_fnOpenClientPicker = openClientPicker;
}

void InstallProgramServices(CTraderApp& app) {
    // The print view, a hidden child of the main frame that lives as long as the frame.
    if (CZOVAMain* frame = app.MainFrame()) CPrintView::Create(frame, frame->MdiArea());
    InstallOrderCommands(app);
    InstallSessionServices();
}

void RemoveProgramServices() {
    RemoveSessionServices();
}
