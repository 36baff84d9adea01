/*
 * Brings a user's stored choices for a market into the application state gApp and writes a few of
 * them back. The settings are read as text by name and turned into values by the UserValues
 * parsers; the market price protection and the spread price limits come from files named after the
 * session's user id. That id must therefore be set in gApp before those files are read or copied.
 */
#include "shell/LogonValues.h"

#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/PriceDiffLimits.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MainFrameAccess.h"

#include <QWidget>

namespace LogonValues {

namespace {


// A user value of the market's user as single-byte text; empty when it cannot be read.
QByteArray LogonValuesRead(const char* name, int market) {
    CAppSettings settings;
    QString text;
    settings.ReadUserValue(QLatin1String(name), text, market);
    return text.toLatin1();
}

// fromLatin1 mirrors the toLatin1 of the read, so single-byte text comes back unchanged.
void LogonValuesWrite(const char* name, const QByteArray& text, int market) {
    CAppSettings settings;
    settings.WriteUserValue(QLatin1String(name), QString::fromLatin1(text), market);
}

bool LogonValuesValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

} // namespace

void WriteOnlinePrint(int market) {
    LogonValuesWrite(kOnlinePrint, kOnlinePrintOn, market);
}

void ReadOnlineBackup(int market) {
    using namespace UserValues;
    OnlineBackupOptions& o = gApp.m_OnlineBackup;
    // Starting from fresh options keeps an earlier user's choices from showing through where a
    // value below is empty and its parser is skipped.
    o = OnlineBackupOptions{};
    const struct {
        const char* name;
        void (*parse)(QByteArrayView, OnlineBackupOptions&);
    } values[] = {
        {"OnlBkpContract", ParseBackupContract}, {"OnlBkpSaveOptions", ParseBackupSaveOptions},
        {"OnlBkpTrade", ParseBackupTrade},       {"OnlBkpOrder", ParseBackupOrder},
        {"OnlBkpSpread", ParseBackupSpread},
    };
    // The table order is the order of parsing, and all the parsers fill the same options object.
    for (const auto& value : values) {
        const QByteArray text = LogonValuesRead(value.name, market);
        if (!text.isEmpty()) value.parse(text, o);
        // The category comes between the save options and the trade values.
        if (value.parse == ParseBackupSaveOptions)
            o.category = LeadingInt(LogonValuesRead("OnlBkpCategory", market));
    }
}

void ApplyPriceFont(int market) {
    const QByteArray font = LogonValuesRead("MarketWatchPriceFont", market);
    // A missing value counts as on: "" and "1" give 1, any other text such as "0" gives 0.
    gApp.m_bMWPriceFont = font.isEmpty() || font == "1" ? 1 : 0;
}

void ApplyOptionFlags(int market) {
    using UserValues::LeadingInt;
    using UserValues::OptionFlag;
    const QByteArray primary = LogonValuesRead("DisablePrimary", market);
    // A missing value gives 1 whatever the flag held before; the flags that go through apply below
    // hand their current value to OptionFlag instead.
    gApp.m_bDisablePrimary = primary.isEmpty() ? 1 : LeadingInt(primary);
    const auto apply = [market](const char* name, auto& flag) {
        flag = OptionFlag(LogonValuesRead(name, market), flag);
    };
    apply("OrderConfirmation", gApp.m_bOrderConfirmation);
    apply("OrderPriceFocus", gApp.m_bOrderPriceFocus);
    apply("ImpVolatility", gApp.m_bImpVolatility);
    apply("OptionGreeks", gApp.m_bOptionGreeks);
    const QByteArray fromWatch = LogonValuesRead("DefaultFromMW", market);
    gApp.m_bDefaultFromMW = fromWatch.isEmpty() ? 1 : LeadingInt(fromWatch);
}

void ApplyOrderEntryValues(int market, const std::function<void()>& runOrderEntryDefault) {
    // The market indexes the per-market arrays below, so a bad one must leave before the first
    // access.
    if (!LogonValuesValidMarket(market)) return;
    using namespace UserValues;
    gApp.m_ClientDetail[market] = ClientDetail{};
    ParseOrderEntryDefault(LogonValuesRead("Order Entry Default", market),
                           gApp.m_OrderEntryModes[market]);
    ParseClientDetail(LogonValuesRead("Client Detail", market), gApp.m_ClientDetail[market]);

    // The user's saved order-entry defaults count while his first mode is 1.
    const bool defaultsOn = gApp.m_OrderEntryModes[market].a == 1;
    // The hook is optional and is called in both cases, with false when the saved defaults do not
    // count.
    if (gApp.m_fnLoadOrderEntryDefaults) gApp.m_fnLoadOrderEntryDefaults(market, defaultsOn);
    if (defaultsOn) {
        QByteArray cross;
        ParseCrossCurrency(LogonValuesRead("Cross Currency Value", market), gApp.m_bCrossCurrency,
                           cross);
        gApp.m_strCrossCurrency = QString::fromLatin1(cross);
        const QByteArray closeOut = LogonValuesRead("COL Default Value", market);
        if (!closeOut.isEmpty()) gApp.m_nCloseOutDefault = LeadingInt(closeOut);
    } else {
        // These three fields are not kept per market, so they are cleared here lest values from an
        // earlier call stay in force.
        gApp.m_bCrossCurrency = 0;
        gApp.m_strCrossCurrency.clear();
        gApp.m_nCloseOutDefault = 0;
    }

    const QByteArray stp = LogonValuesRead("STP Default Value", market);
    if (!stp.isEmpty()) {
        gApp.m_nStpOption = LeadingInt(stp);
        return;
    }
    // A user without a choice yet gets the default and is asked once whether to change it.
    gApp.m_nStpOption = 0;
    // Stored before the question is shown, so a value already exists while the box is open and a
    // later logon that reads it returns above without asking.
    LogonValuesWrite("STP Default Value", "0", market);
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const auto* owner = dynamic_cast<const win::CMsgTarget*>(main);
    if (win::MessageBox(owner ? owner->GetSafeHwnd() : 0, QLatin1String(kStpQuestion),
                        QLatin1String(kStpCaption), win::MB_YESNO) == win::IDYES &&
        runOrderEntryDefault)
        runOrderEntryDefault();
    // Still 0 after a "No", or after a "Yes" whose callback left the option alone; both are
    // logged. The test must follow the callback, which may change the option.
    if (gApp.m_nStpOption == 0)
        gHandlerShell.WriteSelfTradePreventionLog(
            QString::asprintf("%s %s", kStpLogText, kCancelPassive));
    // Replaces the "0" stored above with whatever the option holds after the callback.
    LogonValuesWrite("STP Default Value", QByteArray::number(gApp.m_nStpOption), market);
}

// For user id 123 the name ends in "\MPP123.dat". The market is not range-checked here, so the
// caller must pass a valid index.
QString MarketPriceProtectionFile(int market) {
    return gHandler.GetPath(market, DataPaths::kUserDataFolder) + QStringLiteral("\\MPP") +
           QString::number(gApp.m_Sessions[market].m_nUserId) + QStringLiteral(".dat");
}

void ReadMarketPriceProtection() {
    double& value = gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection;
    // Zeroed first, so a file that cannot be opened, has no line or starts with an empty line
    // leaves 0 and not an earlier user's value.
    value = 0;
    const QString path = MarketPriceProtectionFile(kMarketCD);
    zfs::TextFile file;
    QByteArray line;
    if (file.open(path, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS || !file.readLine(&line))
        return;
    // Without its line end an empty first line becomes empty text and is not parsed.
    if (line.endsWith('\n')) line.chop(1);
    if (!line.isEmpty()) value = UserValues::LeadingDouble(line);
}

void CopySpreadPriceDifferences() {
    // The record is binary (doubles and flag words): copied byte for byte, never as text lines,
    // whose line ends would be rewritten. A shorter file leaves the rest of the record zero.
    const std::int32_t user = gApp.m_Sessions[kMarketCD].m_nUserId;
    PriceDiffLimitRecord record;
    // The user's file is written only after a successful read, so a failed one leaves it as it
    // was.
    if (PriceDiffLimits::Read(PriceDiffLimits::SystemCopy(user), &record))
        PriceDiffLimits::Write(PriceDiffLimits::UserFile(user), record);
}

} // namespace LogonValues
