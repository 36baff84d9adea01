#include "app/Program.h"

#include "app/BcastWindows.h"
#include "app/SessionServices.h"
#include "inquiry/ComInquiryWnd.h"
#include "limits/ClientDialogs.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/MarketWatch.h"
#include "messages/MessageArea.h"
#include "orders/KillSwitchDlg.h"
#include "orders/OrderCommands.h"
#include "printing/PrintView.h"
#include "quotes/QuoteDialogs.h"
#include "shell/TraderApp.h"
#include "shell/ZOVAMain.h"

#include <QMdiArea>

void InstallProgramWindows() {
    InstallMarketWatchWindows();
    InstallTickerWindows();
    InstallMessageArea();
    InstallOrderWindows();
    InstallInquiryWindows();
    InstallBroadcastWindows();
    InstallClientDialogs();
    InstallQuoteDialogs();
    InstallKillSwitchDialogs();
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
