// What the local database asks of the application data, which lives above it.

#include "localdb/ShellInputs.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

LocalDbShell::Inputs CAppData::LocalDbInputs() {
    LocalDbShell::Inputs in;
    in.openIndividualDatabase = [this](int market) { return OpenIndividualDatabase(market); };
    in.closeIndividualDatabase = [this](int market) { return CloseIndividualDatabase(market); };
    in.openCommonDatabase = [this](int market) { return OpenCommonDatabase(market); };
    in.loggedOnMarketCount = [this] { return GetLoggedOnMarketCount(); };
    in.readUserValue = [](const QString& name, int market) {
        CAppSettings settings;
        QString text;
        settings.ReadUserValue(name, text, market);
        return text;
    };
    in.tradingMemberId = [this](int market) {
        if (market < 0 || market >= kNumMarkets) return QByteArray();
        const char* id = m_Sessions[market].m_szMemberId;
        return QByteArray(id, int(qstrnlen(id, sizeof m_Sessions[market].m_szMemberId)));
    };
    in.currentMarket = [this] { return m_nCurrentMarket; };
    in.setDebarredClientsFlag = [this](int32_t flag) { m_bDebarredClients = flag; };
    return in;
}
