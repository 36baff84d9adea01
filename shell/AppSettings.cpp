/*
 * Loads and stores the application's persistent settings in the registry, moving them between keys
 * and the global application data. Product-wide and Application Settings values decide at start-up
 * which market and network profile are used; user values lie under keys chosen by market and user
 * id. Nearly all methods work through the one key member m_Key, which each step opens anew, so a
 * call to another method may leave it on a different key. Start-up needs the keys that
 * WriteFirstRunDefaults makes, and a logon's theme scale must be computed before the new screen
 * size replaces the old one.
 */
#include "shell/AppSettings.h"

#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/ToolbarLayout.h"
#include "shell/WindowKinds.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include "platform/win/MessageBox.h"

#include <QMainWindow>
#include <QStringList>
#include <QToolBar>

namespace {

using L = QLatin1StringView;

// Values of the product key and of Application Settings.
constexpr L kDefaultMarket("DefaultMarket");
constexpr L kCMDefault("CMDefault");
constexpr L kCDDefault("CDDefault");
constexpr L kCMUserId("CM User ID");
constexpr L kCMMemberId("CM Member ID");
constexpr L kCDUserId("CD User ID");
constexpr L kCDMemberId("CD Member ID");
constexpr L kAppSettingsVersion("Version");
constexpr L kStdThmX("StdThmX");
constexpr L kStdThmY("StdThmY");

// User values.
constexpr L kMenu("Menu");
constexpr L kToolbar("Toolbar");
constexpr L kIntRptPrint("IntRptPrint");
constexpr L kBstRptPrint("BstRptPrint");
constexpr L kFont("Font");
constexpr L kFontSize("FontSize");
constexpr L kStandardView("StandardView");
constexpr L kPreviousView("PreviousView");
constexpr L kResetView("ResetView");
constexpr L kColorScheme("ColorScheme");
constexpr L kTheme("Theme");
constexpr L kDefaultTheme("DefaultTheme");
constexpr L kPaneInfo("PaneInfo");
constexpr L kScreenX("SM_CXSCREEN");
constexpr L kScreenY("SM_CYSCREEN");
constexpr L kOnlineFilterCM("CM OnLine Filter");
constexpr L kOnlineFilterCD("CD OnLine Filter");
constexpr L kToolButtons("ToolButtons");
constexpr L kToolPos("ToolPos");
constexpr char kToolbarNotStored[] = "Couldn't store toolbar settings!";
constexpr char kAppSettingsCaption[] = "ZOVA-CDS";

// Defaults.
constexpr L kDefaultFont("Verdana");
// This size goes with the default font when no stored settings can be used; the template user's
// size below is written only during the first configuration.
constexpr int kDefaultFontSize = 15;
constexpr L kTemplateFontSize("14");
constexpr L kDefaultColorScheme("ZovaCD");
// User 0 stands for no real user: its settings are the template loaded at start-up, before anyone
// has logged on.
constexpr L kTemplateUser("0");
constexpr int kDefaultScreenWidth = 800;
constexpr int kDefaultScreenHeight = 600;

// Channel letters of the markets' broadcast links.
constexpr char kPrimaryChannel = 'P';
constexpr char kSecondaryChannel = 'S';

// Market watches.
constexpr L kFirstPaneName("MW1");
// A pane is stored as number, rows and name, and panes are joined by colons, as in
// 1,0,MW1:2,12,Depth.
constexpr L kPaneFormat("%1,%2,%3");
constexpr QChar kPaneSeparator(':');
constexpr QChar kPaneFieldSeparator(',');

// Themes: the user's theme folder and the standard theme file.
constexpr L kUserThemePrefix("\\User");
constexpr L kStandardThemeFile("\\ZovaCD Standard.thm");

bool AppSettingsValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

QString AppSettingsFlag(int value) {
    return QString::number(value);
}

QString ProductKey() {
    return gHandler.GetPath(0, DataPaths::kProductKey);
}
QString AppSettingsKey() {
    return gHandler.GetPath(0, DataPaths::kAppSettingsKey);
}
QString UserSettingsKey() {
    // Market 0 has no market name, so its market key is the User Settings key itself.
    return gHandler.GetPath(kMarketCM, DataPaths::kMarketUserKey);
}
QString MarketUserSettingsKey(int market) {
    return gHandler.GetPath(market, DataPaths::kMarketUserKey);
}

// A positive whole number, or the fallback for an empty, zero or malformed text.
int Dimension(const QString& text, int fallback) {
    // Text such as " 1024 " gives 1024, while "0", "-5" and "abc" give the fallback. A result
    // above zero matters because ComputeScreenScale divides by it.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

// --- user keys ---

QString CAppSettings::UserKeyForWriting(int market) {
    // Writing uses the session's own user id for every kind of logon, whereas reading may use the
    // alternate one. Neither function checks the market, so callers must do it before the session
    // is indexed.
    return gHandler.GetUserKeyPath(market,
                                   DataPaths::UserKeyName(gApp.m_Sessions[market].m_nUserId));
}

QString CAppSettings::UserKeyForReading(int market) {
    // CONTROL users keep their settings under their alternate user id.
    const CMarketSession& session = gApp.m_Sessions[market];
    const bool control =
        session.m_nLogonKind == kUserControl0 || session.m_nLogonKind == kUserControl1;
    return gHandler.GetUserKeyPath(
        market, DataPaths::UserKeyName(control ? session.m_nAltUserId : session.m_nUserId));
}

// The current user's values lie under the key without a market name, so they are shared by the
// markets.
QString CAppSettings::CurrentUserKey() {
    return gHandler.GetUserKeyPath(kMarketCM, DataPaths::UserKeyName(gApp.m_nCurrentUserId));
}

// The last argument of Open makes a missing key, so a first write needs no preparation. An empty
// name is refused before any key is touched or made.
int CAppSettings::OpenAndWrite(const QString& path, const QString& name, const QString& text) {
    if (name.isEmpty() || !m_Key.Open(m_hRoot, path, QString(), true)) return 0;
    return m_Key.WriteString(name, text);
}

int CAppSettings::WriteUserValue(const QString& name, const QString& text, int market) {
    if (!AppSettingsValidMarket(market)) return 0;
    // The write's own result: a value that could not be stored is a failure.
    return OpenAndWrite(UserKeyForWriting(market), name, text);
}

// A result of 1 says that the user's key could be opened, not that the value exists, so callers
// must test the text for being empty. On 0 the text keeps what the caller had in it.
int CAppSettings::ReadUserValue(const QString& name, QString& text, int market) {
    if (name.isEmpty() || !AppSettingsValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, UserKeyForReading(market), QString(), false)) return 0;
    text = m_Key.ReadString(name);
    return 1;
}

int CAppSettings::WriteCurrentUserValue(const QString& name, const QString& text) {
    return OpenAndWrite(CurrentUserKey(), name, text);
}

int CAppSettings::ReadCurrentUserValue(const QString& name, QString& text) {
    // The key is opened without being made, so reading leaves no trace for a user who has never
    // stored anything.
    if (name.isEmpty() || !m_Key.Open(m_hRoot, CurrentUserKey(), QString(), false)) return 0;
    text = m_Key.ReadString(name);
    return 1;
}

// --- application settings ---

QString CAppSettings::GetDefaultMarket() {
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true)) return {};
    return m_Key.ReadString(kDefaultMarket);
}

QString CAppSettings::GetMarketDefaultProfile(const QString& marketName) {
    // Only the currency-derivatives market has a profile on this path; any other name, an unknown
    // one included, gives empty text. GetDefaultProfileOfMarket takes an index and answers for
    // both markets.
    if (CAppData::GetMarketIndex(marketName) != kMarketCD) return {};
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return {};
    return m_Key.ReadString(kCDDefault);
}

QString CAppSettings::GetDefaultProfileOfMarket(int market) {
    if (!AppSettingsValidMarket(market)) return {};
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return {};
    return m_Key.ReadString(market == kMarketCM ? kCMDefault : kCDDefault);
}

int CAppSettings::ReadNetworkProfile(NetworkProfile& profile, const QString& configName) {
    // An empty name reads the Application Settings key itself, where no profile value exists.
    m_Key.Open(m_hRoot, AppSettingsKey(), configName, true);
    // Every field in the table is set from the key, so values left in the profile from an earlier
    // read don't survive.
    for (const NetworkProfileValue& value : kNetworkProfileValues)
        SetProfileField(profile, value, m_Key.ReadString(QLatin1String(value.name)));
    return 1;
}

// Stores the values first and makes the profile the default last, so a write that fails halfway
// leaves the previous default in place.
int CAppSettings::WriteNetworkProfile(const NetworkProfile& profile, const QString& configName) {
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), configName, true)) return 0;
    // The transports of the two links decide which values are stored. With X.25 as primary and UDP
    // as secondary, the Always, PrimaryX25 and SecondaryUdp values are written; the others keep
    // whatever the key already holds.
    const QString primary = FieldString(profile.PrimaryMarketProtocol);
    const QString secondary = FieldString(profile.SecondaryMarketProtocol);
    for (const NetworkProfileValue& value : kNetworkProfileValues) {
        bool write = true;
        switch (value.when) {
        case ProfileWrite::Always:
            break;
        case ProfileWrite::PrimaryX25:
            write = primary == L(kTransportX25);
            break;
        case ProfileWrite::PrimaryUdp:
            write = primary == L(kTransportUdp);
            break;
        case ProfileWrite::SecondaryX25:
            write = secondary == L(kTransportX25);
            break;
        case ProfileWrite::SecondaryUdp:
            write = secondary == L(kTransportUdp);
            break;
        }
        if (write && !m_Key.WriteString(QLatin1String(value.name), ProfileField(profile, value)))
            return 0;
    }
    const QString market = FieldString(profile.Market);
    // The key is still open on the profile's own subkey, so it has to be moved up before the
    // default's name is written.
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return 0;
    // A profile of another market has been stored by now, but it doesn't become the default and
    // the result is 0.
    if (CAppData::GetMarketIndex(market) != kMarketCD) return 0;
    if (!m_Key.WriteString(kCDDefault, configName)) return 0;
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true)) return 0;
    return m_Key.WriteString(kDefaultMarket, market);
}

int CAppSettings::SetLastUserId(int market, const QString& text) {
    if (!AppSettingsValidMarket(market)) return 0;
    return OpenAndWrite(AppSettingsKey(), market == kMarketCM ? kCMUserId : kCDUserId, text);
}

QString CAppSettings::GetDefaultPassword(int market) {
    const bool cm = market == kMarketCM;
    const QLatin1String name(cm ? "CM Default Password" : "CD Default Password");
    const QLatin1String exchangeValue(cm ? "TULPAX" : "Kipo@RW5");
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return exchangeValue;
    const QString value = m_Key.ReadString(name);
    return value.isEmpty() ? QString(exchangeValue) : value;
}

int CAppSettings::SetLastMemberId(int market, const QString& text) {
    if (!AppSettingsValidMarket(market)) return 0;
    return OpenAndWrite(AppSettingsKey(), market == kMarketCM ? kCMMemberId : kCDMemberId, text);
}

int CAppSettings::WriteFirstRunDefaults() {
    // Start-up comes here whenever the configuration is incomplete, not only at the very first
    // start: only values that are missing are written empty, so the default market, the
    // configuration names and the last logon ids of an existing installation survive.
    auto writeMissing = [this](const QString& name) {
        // Presence is what counts, not content: a value that exists but is empty is left alone and
        // counts as success.
        return m_Key.HasValue(name) || m_Key.WriteString(name, QLatin1String(""));
    };
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true) || !writeMissing(kDefaultMarket))
        return 0;
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return 0;
    for (L name : {kCMDefault, kCDDefault, kCMUserId, kCMMemberId, kCDUserId, kCDMemberId})
        if (!writeMissing(name)) return 0;
    m_Key.WriteString(kAppSettingsVersion, gApp.GetAppVersionString()); // its failure does not matter
    // Opening is enough to make these two keys. LoadStartupSettings requires the user settings key
    // to exist, though it still answers 0 for as long as the default market is empty.
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true)) return 0;
    return m_Key.Open(m_hRoot, UserSettingsKey(), QString(), true);
}

// Returns 0 as soon as a part of the configuration is missing. The configured market and the
// configuration name may already have been set by then, so they mean something only after a result
// of 1.
int CAppSettings::LoadStartupSettings() {
    if (!CRegistryKey::KeyExists(m_hRoot, AppSettingsKey())) return 0;
    if (!CRegistryKey::KeyExists(m_hRoot, UserSettingsKey())) return 0;
    const QString market = GetDefaultMarket();
    if (market.isEmpty()) return 0;
    gApp.m_nConfiguredMarket = CAppData::GetMarketIndex(market);
    gApp.m_strConfigName = GetMarketDefaultProfile(market);
    if (gApp.m_strConfigName.isEmpty()) return 0;
    if (!CRegistryKey::KeyExists(m_hRoot,
                                 AppSettingsKey() + QLatin1Char('\\') + gApp.m_strConfigName))
        return 0;
    // A configuration name that isn't empty proves that the market is kMarketCD, since
    // GetMarketDefaultProfile names a profile for no other. The index into the stores is therefore
    // valid from here on.
    const int configured = gApp.m_nConfiguredMarket;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(configured), kTemplateUser, true)) return 0;
    // The template must be filled before the loop below, which loads the same market's settings
    // again and would otherwise find them missing once more.
    if (!gApp.m_ConfigStores[configured].LoadUserSettings(kTemplateUser, configured))
        WriteTemplateUserDefaults();
    // Market CM comes first, because its settings are what the CD store falls back on when its own
    // can't be loaded. The copy is saved at once, so the next start finds it.
    for (int m = kMarketCM; m <= kMarketCD; ++m) {
        CConfigStore& store = gApp.m_ConfigStores[m];
        store.LoadProfile(GetDefaultProfileOfMarket(m));
        if (!store.LoadUserSettings(kTemplateUser, m)) {
            store.m_UserSettings = gApp.m_ConfigStores[kMarketCM].m_UserSettings;
            store.SaveUserSettings(kTemplateUser, m);
        }
    }
    gApp.m_cChannelRole[kMarketCM] = kPrimaryChannel;
    gApp.m_cChannelRole[kMarketCD] = kSecondaryChannel;
    return 1;
}

int CAppSettings::WriteTemplateUserDefaults() {
    const int market = gApp.m_nConfiguredMarket;
    if (!AppSettingsValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(market), kTemplateUser, true)) return 0;
    // These are the four values that ReadUserSettingsBlock insists on. Font and view settings may
    // stay missing, as the reader has defaults for them. The chain stops at the first write that
    // fails.
    return m_Key.WriteString(kMenu, AppSettingsFlag(1)) && m_Key.WriteString(kToolbar, AppSettingsFlag(1)) &&
                   m_Key.WriteString(kIntRptPrint, AppSettingsFlag(0)) &&
                   m_Key.WriteString(kBstRptPrint, AppSettingsFlag(0))
               ? 1
               : 0;
}

// --- the user-settings block ---

int CAppSettings::ReadUserSettingsBlock(UserSettingsBlock& block, const QString& user, int market) {
    // The font and view settings live in the global application data and not in the block, so each
    // failing path must reset them separately.
    auto defaults = [] {
        gApp.m_strUserFontFace = kDefaultFont;
        gApp.m_nUserFontHeight = kDefaultFontSize;
        gApp.m_nStandardView = 1;
        gApp.m_nPreviousView = 1;
        gApp.m_nResetView = 0;
    };
    const QString marketKey = MarketUserSettingsKey(market);
    if (!AppSettingsValidMarket(market) || !CRegistryKey::KeyExists(m_hRoot, marketKey)) {
        block = {1, 1, 0, 0};
        defaults();
        return 0;
    }
    m_Key.Open(m_hRoot, marketKey, user, false);
    // The two arrays are matched by position; a new field has to go in at the same place in both,
    // and the loop's count has to follow.
    std::int32_t* fields[] = {&block.Menu, &block.Toolbar, &block.IntRptPrint, &block.BstRptPrint};
    const L names[] = {kMenu, kToolbar, kIntRptPrint, kBstRptPrint};
    for (int i = 0; i < 4; ++i) {
        const QString text = m_Key.ReadString(names[i]);
        // The first missing value ends the read. If IntRptPrint is missing, Menu and Toolbar have
        // already been replaced, while the two print fields keep the caller's values.
        if (text.isEmpty()) {
            defaults();
            return 0;
        }
        *fields[i] = text.toInt();
    }
    const QString font = m_Key.ReadString(kFont);
    const QString size = m_Key.ReadString(kFontSize);
    const QString standard = m_Key.ReadString(kStandardView);
    const QString previous = m_Key.ReadString(kPreviousView);
    const QString reset = m_Key.ReadString(kResetView);
    gApp.m_strUserFontFace = font;
    gApp.m_nUserFontHeight = size.toInt();
    // A missing view value is no failure, unlike the four above: the views default to 1 and the
    // reset flag to 0.
    gApp.m_nStandardView = standard.isEmpty() ? 1 : standard.toInt();
    gApp.m_nPreviousView = previous.isEmpty() ? 1 : previous.toInt();
    gApp.m_nResetView = reset.isEmpty() ? 0 : reset.toInt();
    // Without a font the stored size is dropped as well: a size of 12 with no font name gives
    // Verdana at 15.
    if (font.isEmpty()) {
        gApp.m_strUserFontFace = kDefaultFont;
        gApp.m_nUserFontHeight = kDefaultFontSize;
    }
    return 1;
}

int CAppSettings::WriteUserSettingsBlock(const UserSettingsBlock& block, const QString& user,
                                         int market) {
    if (!AppSettingsValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(market), user, true)) return 0;
    QList<QPair<L, QString>> values;
    // During the first configuration the template gets fixed values, and the block and the global
    // font and view settings are ignored. The print flags are not written on this path.
    if (user == kTemplateUser && gApp.m_bFirstConfiguration) {
        values = {{kMenu, AppSettingsFlag(1)},         {kToolbar, AppSettingsFlag(1)},
                  {kFont, kDefaultFont},    {kFontSize, kTemplateFontSize},
                  {kStandardView, AppSettingsFlag(1)}, {kResetView, AppSettingsFlag(0)}};
    } else {
        values = {{kMenu, AppSettingsFlag(block.Menu)},
                  {kToolbar, AppSettingsFlag(block.Toolbar)},
                  {kIntRptPrint, AppSettingsFlag(block.IntRptPrint)},
                  {kBstRptPrint, AppSettingsFlag(block.BstRptPrint)},
                  {kFont, gApp.m_strUserFontFace},
                  {kFontSize, AppSettingsFlag(gApp.m_nUserFontHeight)},
                  {kStandardView, AppSettingsFlag(gApp.m_nStandardView)},
                  {kResetView, AppSettingsFlag(gApp.m_nResetView)}};
    }
    // The first failing write ends the loop; the values written before it stay stored.
    for (const auto& [name, text] : values)
        if (!m_Key.WriteString(name, text)) return 0;
    return 1;
}

// --- colour scheme, themes, filters ---

int CAppSettings::PrepareUserKey() {
    const int market = gApp.m_nCurrentMarket;
    if (!AppSettingsValidMarket(market)) return 0;
    const QString user = DataPaths::UserKeyName(gApp.m_nCurrentUserId);
    // With the user settings key present, only the colour scheme and theme are loaded and a
    // missing scheme is replaced. Without it, the user's key is made below with empty values.
    if (CRegistryKey::KeyExists(m_hRoot, UserSettingsKey())) {
        const QString key = gHandler.GetUserKeyPath(market, user);
        m_Key.Open(m_hRoot, key, QString(), false);
        QString scheme = m_Key.ReadString(kColorScheme);
        if (scheme.isEmpty()) {
            // A user logging on for the first time has no key yet: it is made here, so that
            // the default scheme can be stored instead of failing the logon's set-up.
            if (!m_Key.Open(m_hRoot, key, QString(), true) ||
                !m_Key.WriteString(kColorScheme, kDefaultColorScheme))
                return 0;
            scheme = kDefaultColorScheme;
        }
        // The scheme is published only once it has been read or stored, so a failed store leaves
        // the global one unchanged.
        gApp.m_strColorScheme = scheme;
        gApp.m_strThemeName = m_Key.ReadString(kTheme);
        return 1;
    }
    if (!m_Key.Open(m_hRoot, UserSettingsKey(), user, true)) return 0;
    for (L name : {kColorScheme, kTheme, kMenu, kToolbar, kIntRptPrint, kBstRptPrint})
        if (!m_Key.WriteString(name, QLatin1String(""))) return 0;
    // The values have just been written empty, so the scheme and theme come back empty here and
    // the default scheme is not applied.
    gApp.m_strColorScheme = m_Key.ReadString(kColorScheme);
    gApp.m_strThemeName = m_Key.ReadString(kTheme);
    return 1;
}

int CAppSettings::WriteColorScheme(int market) {
    return WriteUserValue(kColorScheme, gApp.m_strColorScheme, market);
}

int CAppSettings::SaveBarsAndScheme(int market, int reason) {
    // For any other reason nothing is stored, yet the result is 1. The same holds for failing
    // writes below: they don't change the result.
    if (reason != 1 && reason != 2 && reason != 4 && reason != 6) return 1;
    const CMDIChildView* server = CMDIChildView::InSlot(kWndMessageServer, 0);
    // The cast gives null both when there is no message window and when the window keeps no
    // filters, so the two cases need no separate test.
    if (auto* filters = dynamic_cast<const COnlineFilterHost*>(server))
        filters->SaveOnlineFilters(market);
    WriteColorScheme(market);
    SaveBarVisibility(market);
    SaveToolbar(market);
    return 1;
}

namespace {
QToolBar* MainToolbar() {
    return gApp.m_pMainFrame ? gApp.m_pMainFrame->MainToolbar() : nullptr;
}
QMainWindow* AppSettingsMainWindow() {
    return gApp.m_pMainFrame ? qobject_cast<QMainWindow*>(gApp.m_pMainFrame->MainWindow())
                             : nullptr;
}
} // namespace

// The order matters: buttons first, then the redocking of a docked bar with its new contents, and
// the stored position last so that it has the final say. A text that doesn't parse leaves that
// part of the toolbar as it is.
int CAppSettings::RestoreToolbar(int market) {
    QToolBar* bar = MainToolbar();
    QMainWindow* frame = AppSettingsMainWindow();
    if (!bar || !frame) return 0;
    QString buttons, position;
    ReadUserValue(kToolButtons, buttons, market);
    ReadUserValue(kToolPos, position, market);
    if (const auto entries = ToolbarLayout::ParseButtons(buttons))
        ToolbarLayout::ApplyButtons(*bar, *entries);
    if (ToolbarLayout::IsDocked(*bar)) ToolbarLayout::Redock(*frame, *bar);
    if (const auto place = ToolbarLayout::ParsePosition(position))
        ToolbarLayout::ApplyPosition(*frame, *bar, *place);
    return 1;
}

int CAppSettings::SaveToolbar(int market) {
    const QToolBar* bar = MainToolbar();
    if (!bar) return 0;
    // The position is not written when the buttons could not be stored. Either failure is shown to
    // the user once.
    if (WriteUserValue(kToolButtons, ToolbarLayout::ButtonsText(*bar), market) &&
        WriteUserValue(kToolPos, ToolbarLayout::PositionText(*bar), market))
        return 1;
    win::MessageBox(0, QLatin1String(kToolbarNotStored), QLatin1String(kAppSettingsCaption),
                    win::MB_OK);
    return 0;
}

int CAppSettings::SaveBarVisibility(int market) {
    const QToolBar* bar = MainToolbar();
    // A toolbar that doesn't exist is recorded as hidden. The result of this write is dropped; the
    // method answers for the menu value alone.
    WriteUserValue(kToolbar, AppSettingsFlag(bar && bar->isVisible() ? 1 : 0), market);
    return WriteUserValue(kMenu, AppSettingsFlag(gApp.m_bMenuBarOn ? 1 : 0), market);
}

int CAppSettings::ReadColorScheme(int market) {
    QString scheme;
    // A key without the value still counts as read, so the global scheme can become empty; it is
    // kept only when the key itself can't be opened.
    if (!ReadUserValue(kColorScheme, scheme, market)) return 0;
    gApp.m_strColorScheme = scheme;
    return 1;
}

int CAppSettings::WriteDefaultTheme(const QString& theme, int market) {
    return WriteUserValue(kDefaultTheme, theme, market);
}

// An invalid market, a missing key and a missing value all give empty text; the caller can't tell
// them apart.
QString CAppSettings::ReadDefaultTheme(int market) {
    QString theme;
    ReadUserValue(kDefaultTheme, theme, market);
    return theme;
}

int CAppSettings::WriteCurrentDefaultTheme(const QString& theme) {
    return WriteCurrentUserValue(kDefaultTheme, theme);
}

namespace {
QString OnlineFilterName(int filterMarket, int filterNumber) {
    // Empty text is the refusal that both callers test for. Filter market 1 with number 3 gives
    // the name "CD OnLine Filter3".
    if (filterMarket != 0 && filterMarket != 1) return {};
    return (filterMarket == 0 ? kOnlineFilterCM : kOnlineFilterCD) + QString::number(filterNumber);
}
} // namespace

// Two markets are involved: filterMarket picks the value's name, while market picks the user key
// it is stored under. The text is cleared for a bad filter market but left alone when the key
// can't be opened.
int CAppSettings::ReadOnlineFilter(QString& text, int filterMarket, int filterNumber, int market) {
    const QString name = OnlineFilterName(filterMarket, filterNumber);
    if (name.isEmpty()) {
        text.clear();
        return 0;
    }
    return ReadUserValue(name, text, market);
}

int CAppSettings::WriteOnlineFilter(int filterMarket, const QString& text, int filterNumber,
                                    int market) {
    const QString name = OnlineFilterName(filterMarket, filterNumber);
    return name.isEmpty() ? 0 : WriteUserValue(name, text, market);
}

// --- market-watch panes ---

int CAppSettings::WritePaneInfo(int market) {
    const MarketWatchRegistry& registry = gHandler.m_MarketWatchRegistry;
    QStringList entries;
    for (std::size_t i = 0; i < registry.entries.size() && i < MarketWatchRegistry::kMaxEntries;
         ++i) {
        const auto& [number, rows] = registry.entries[i];
        // Number 0 marks a free entry, and the list ends at the first one.
        if (number == 0) break;
        // The name is put in last, so a percent sign followed by a digit in it isn't taken for a
        // place marker.
        entries
            << QString(kPaneFormat).arg(number).arg(rows).arg(registry.names.value(qsizetype(i)));
    }
    return WriteUserValue(kPaneInfo, entries.join(kPaneSeparator), market);
}

int CAppSettings::ReadPaneInfo(int market) {
    QString text;
    ReadUserValue(kPaneInfo, text, market);
    MarketWatchRegistry& registry = gHandler.m_MarketWatchRegistry;
    // Entries the registry lacks (removed market watches) are added free before they are set.
    auto setEntry = [&registry](std::size_t i, int number, int rows, const QString& name) {
        // The vector is filled up to the wanted index, so that the assignment below is in range.
        // Number 0 with -1 rows is a free entry, at which WritePaneInfo stops.
        while (registry.entries.size() <= i)
            registry.entries.push_back({0, -1});
        while (registry.names.size() <= qsizetype(i))
            registry.names.append(QString());
        registry.entries[i] = {number, rows};
        registry.names[qsizetype(i)] = name;
    };
    // With nothing stored, the user starts with one pane: number 1, no rows, named MW1. The result
    // 0 tells the caller that this default was used.
    if (text.isEmpty()) {
        setEntry(0, 1, 0, kFirstPaneName);
        // Written back only into a user key that exists.
        if (AppSettingsValidMarket(market) &&
            m_Key.Open(m_hRoot, UserKeyForWriting(market), QString(), false))
            m_Key.WriteString(kPaneInfo, QString(kPaneFormat).arg(1).arg(0).arg(kFirstPaneName));
        return 0;
    }
    const QStringList entries = text.split(kPaneSeparator);
    // Entries beyond the maximum are ignored. Registry entries past the end of the stored list are
    // not cleared and keep their values.
    for (qsizetype i = 0; i < entries.size() && i < MarketWatchRegistry::kMaxEntries; ++i) {
        // Missing fields read as empty: "3,20" gives number 3, 20 rows and no name. A number of
        // 70000 doesn't fit 16 bits and becomes 0, a free entry.
        const QStringList fields = entries[i].split(kPaneFieldSeparator);
        // A market watch's number keys its rows in 16 bits: a number beyond them is none.
        setEntry(std::size_t(i), fields.value(0).toShort(), fields.value(1).toInt(),
                 fields.value(2));
    }
    return 1;
}

// --- screen size and theme scale ---

int CAppSettings::ComputeScreenScale(int market) {
    if (!AppSettingsValidMarket(market)) return 0;
    const QSize screen = gApp.ScreenSize();
    const int w = screen.width();
    const int h = screen.height();
    gApp.m_LogonScreenSize = screen;
    const QString themes = gHandler.GetPath(market, DataPaths::kThemeFolder);
    const bool haveThemes = zfs::FindFile(themes) == zfs::ERROR_SUCCESS;
    // User 25 of market CD has the folder \User25CD below the theme folder.
    const QString userThemes = themes + kUserThemePrefix +
                               QString::number(gApp.m_Sessions[market].m_nUserId) +
                               (market == kMarketCD ? QStringLiteral("CD") : QStringLiteral("CM"));
    int baseW = kDefaultScreenWidth;
    int baseH = kDefaultScreenHeight;
    if (haveThemes && zfs::FindFile(userThemes) == zfs::ERROR_SUCCESS) {
        QString x, y;
        // These are the sizes stored by WriteScreenSize at an earlier logon. They have to be read
        // before the call at the end of this method replaces them.
        ReadUserValue(kScreenX, x, market);
        ReadUserValue(kScreenY, y, market);
        baseW = Dimension(x, kDefaultScreenWidth);
        baseH = Dimension(y, kDefaultScreenHeight);
    } else if (haveThemes && zfs::FindFile(themes + kStandardThemeFile) == zfs::ERROR_SUCCESS) {
        CRegistryKey key;
        // Each is made empty when missing, so that it can be found and set later.
        const QString x = key.ReadStringDefault(m_hRoot, AppSettingsKey(), QString(), kStdThmX,
                                                QLatin1String(""));
        const QString y = key.ReadStringDefault(m_hRoot, AppSettingsKey(), QString(), kStdThmY,
                                                QLatin1String(""));
        // The width decides for both: without it the default base stays, even if a height is
        // stored. With a width but no usable height, only the height falls back to 600.
        if (!x.isEmpty()) {
            baseW = Dimension(x, kDefaultScreenWidth);
            baseH = Dimension(y, kDefaultScreenHeight);
        }
    } else {
        // With no theme to go by, the present screen is recorded as the standard theme's size for
        // later logons; this time the factors still use the default base.
        if (m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) {
            m_Key.WriteString(kStdThmX, QString::number(w));
            m_Key.WriteString(kStdThmY, QString::number(h));
        }
    }
    // The division is done in floating point, so a screen of 1600 by 900 over 800 by 600 gives 2.0
    // and 1.5.
    gApp.m_fThemeXFactor = float(w) / float(baseW);
    gApp.m_fThemeYFactor = float(h) / float(baseH);
    return WriteScreenSize(market);
}

int CAppSettings::WriteScreenSize(int market) {
    const QSize screen = gApp.ScreenSize();
    // Both sizes are written before the results are joined, so a failing width doesn't keep the
    // height from being stored.
    const int x = WriteUserValue(kScreenX, QString::number(screen.width()), market);
    const int y = WriteUserValue(kScreenY, QString::number(screen.height()), market);
    return x && y ? 1 : 0;
}
