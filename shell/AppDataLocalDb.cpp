// What the local database asks of the application data, which lives above it.

#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/ShellInputs.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

// The lambdas hold this and read the members when called, so the application data must outlive the
// installed inputs, and later changes of session or market are seen.
LocalDbShell::Inputs CAppData::LocalDbInputs() {
    LocalDbShell::Inputs in;
    in.openIndividualDatabase = [this](int market) { return OpenIndividualDatabase(market); };
    in.closeIndividualDatabase = [this](int market) { return CloseIndividualDatabase(market); };
    in.openCommonDatabase = [this](int market) { return OpenCommonDatabase(market); };
    in.loggedOnMarketCount = [this] { return GetLoggedOnMarketCount(); };
    in.readUserValue = [](const QString& name, int market) {
        // A value that can't be read comes back as empty text, since the result of the read is not
        // passed on.
        CAppSettings settings;
        QString text;
        settings.ReadUserValue(name, text, market);
        return text;
    };
    in.tradingMemberId = [this](int market) {
        if (market < 0 || market >= kNumMarkets) return QByteArray();
        const char* id = m_Sessions[market].m_szMemberId;
        // The length is bounded by the array, so an id that fills it without a terminating zero is
        // still read correctly.
        return QByteArray(id, int(qstrnlen(id, sizeof m_Sessions[market].m_szMemberId)));
    };
    in.currentMarket = [this] { return m_nCurrentMarket; };
    in.setDebarredClientsFlag = [this](int32_t flag) { m_bDebarredClients = flag; };
    return in;
}

// Puts the placeholder in place of a market's stored default account. In kForgetAccount mode this
// happens when the stored account equals the given one; in other modes account is ignored and the
// client master decides.
void CAppData::ValidateDefaultAccount(int mode, QByteArrayView account, int market) {
    if (!gLocalDB || market < 0 || market >= kNumMarkets) return;
    OrderEntryDefaults defaults{};
    if (gLocalDB->GetOrderEntryDefaults(&defaults, int16_t(market)) != DbResult::kDone ||
        defaults.proClient == DefaultProClient::kPro)
        return;
    const QByteArray placeholder = StringTable::Load(IDS_ACCOUNT_PLACEHOLDER);
    const QByteArrayView current = FieldText(defaults.accountNumber);
    if (current == placeholder) return;
    if (mode == kForgetAccount) {
        if (current != account) return;
    } else {
        // Only an account the client master is seen not to hold goes: a busy table keeps it.
        ClientKey key{};
        SetFieldText(key.accountNumber, current);
        SetFieldText(key.memberId, FieldText(m_Sessions[market].m_szMemberId));
        if (gLocalDB->ClientExists(key) != DbResult::kFailed) return;
    }
    SetFieldText(defaults.accountNumber, placeholder);
    // The order entry defaults are reloaded only after a successful store, so that the reload
    // finds the placeholder and not the old account.
    if (gLocalDB->StoreOrderEntryDefaults(defaults, int16_t(market)) != DbResult::kDone) return;
    if (m_fnLoadOrderEntryDefaults)
        m_fnLoadOrderEntryDefaults(market, m_OrderEntryModes[market].a == 1);
}
