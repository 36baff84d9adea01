#include "app/Program.h"

#include "app/BcastWindows.h"
#include "app/SessionServices.h"
#include "limits/ClientDialogs.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/MarketWatch.h"
#include "messages/MessageArea.h"
#include "orders/OrderCommands.h"

void InstallProgramWindows() {
    InstallMarketWatchWindows();
    InstallTickerWindows();
    InstallMessageArea();
    InstallOrderWindows();
    InstallBroadcastWindows();
    InstallClientDialogs();
}

void InstallProgramServices(CTraderApp& app) {
    InstallOrderCommands(app);
    InstallSessionServices();
}

void RemoveProgramServices() {
    RemoveSessionServices();
}
