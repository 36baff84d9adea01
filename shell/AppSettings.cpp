#include "shell/AppSettings.h"

#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/SettingsData.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <QStringList>

namespace {

using L = QLatin1StringView;

// Markets.
constexpr L kMarketCD("CD");
constexpr int kCapitalMarket = 0;
constexpr int kDerivativesMarket = 1;

// Values of the product key and of Application Settings.
constexpr L kDefaultMarket("DefaultMarket");
constexpr L kCMDefault("CMDefault");
constexpr L kCDDefault("CDDefault");
constexpr L kCMUserId("CM User ID");
constexpr L kCMMemberId("CM Member ID");
constexpr L kCDUserId("CD User ID");
constexpr L kCDMemberId("CD Member ID");
constexpr L kVersion("Version");
constexpr L kStdThmX("StdThmX");
constexpr L kStdThmY("StdThmY");

// The application version written at the first start. Stand-in for the application data's
// version text until the settings read it from there; both say 1.0.9.
constexpr L kAppVersionText("1.0.9");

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

// Defaults.
constexpr L kDefaultFont("Verdana");
constexpr int kDefaultFontSize = 15;
constexpr L kTemplateFontSize("14");
constexpr L kDefaultColorScheme("ZovaCD");
constexpr L kTemplateUser("0");
constexpr int kDefaultScreenWidth = 800;
constexpr int kDefaultScreenHeight = 600;

// Market watches.
constexpr L kFirstPaneName("MW1");
constexpr L kPaneFormat("%1,%2,%3");
constexpr QChar kPaneSeparator(':');
constexpr QChar kPaneFieldSeparator(',');

// Themes: the user's theme folder and the standard theme file.
constexpr L kUserThemePrefix("\\User");
constexpr L kStandardThemeFile("\\ZovaCD Standard.thm");

bool ValidMarket(int market) {
    return market == kCapitalMarket || market == kDerivativesMarket;
}

QString Flag(int value) {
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
    return gHandler.GetPath(kCapitalMarket, DataPaths::kMarketUserKey);
}
QString MarketUserSettingsKey(int market) {
    return gHandler.GetPath(market, DataPaths::kMarketUserKey);
}

// A positive whole number, or the fallback for an empty, zero or malformed text.
int Dimension(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

// --- user keys ---

QString CAppSettings::UserKeyForWriting(int market) {
    return gHandler.GetUserKeyPath(market,
                                   DataPaths::UserKeyName(gSettings.m_Sessions[market].userId));
}

QString CAppSettings::UserKeyForReading(int market) {
    const SessionIdentity& session = gSettings.m_Sessions[market];
    const bool control =
        session.logonKind == kLogonKindControl0 || session.logonKind == kLogonKindControl1;
    return gHandler.GetUserKeyPath(
        market, DataPaths::UserKeyName(control ? session.altUserId : session.userId));
}

QString CAppSettings::CurrentUserKey() {
    return gHandler.GetUserKeyPath(kCapitalMarket,
                                   DataPaths::UserKeyName(gSettings.m_nCurrentUserId));
}

int CAppSettings::OpenAndWrite(const QString& path, const QString& name, const QString& text) {
    if (name.isEmpty() || !m_Key.Open(m_hRoot, path, QString(), true)) return 0;
    return m_Key.WriteString(name, text);
}

int CAppSettings::WriteUserValue(const QString& name, const QString& text, int market) {
    if (!ValidMarket(market)) return 0;
    // The write's own result: a value that could not be stored is a failure.
    return OpenAndWrite(UserKeyForWriting(market), name, text);
}

int CAppSettings::ReadUserValue(const QString& name, QString& text, int market) {
    if (name.isEmpty() || !ValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, UserKeyForReading(market), QString(), false)) return 0;
    text = m_Key.ReadString(name);
    return 1;
}

int CAppSettings::WriteCurrentUserValue(const QString& name, const QString& text) {
    return OpenAndWrite(CurrentUserKey(), name, text);
}

int CAppSettings::ReadCurrentUserValue(const QString& name, QString& text) {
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
    if (marketName != kMarketCD) return {};
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return {};
    return m_Key.ReadString(kCDDefault);
}

QString CAppSettings::GetDefaultProfileOfMarket(int market) {
    if (!ValidMarket(market)) return {};
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return {};
    return m_Key.ReadString(market == kCapitalMarket ? kCMDefault : kCDDefault);
}

int CAppSettings::ReadNetworkProfile(NetworkProfile& profile, const QString& configName) {
    // An empty name reads the Application Settings key itself, where no profile value exists.
    m_Key.Open(m_hRoot, AppSettingsKey(), configName, true);
    for (const NetworkProfileValue& value : kNetworkProfileValues)
        SetProfileField(profile, value, m_Key.ReadString(QLatin1String(value.name)));
    return 1;
}

int CAppSettings::WriteNetworkProfile(const NetworkProfile& profile, const QString& configName) {
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), configName, true)) return 0;
    const QString primary = FieldText(profile.PrimaryMarketProtocol);
    const QString secondary = FieldText(profile.SecondaryMarketProtocol);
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
    const QString market = FieldText(profile.Market);
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return 0;
    if (market != kMarketCD) return 0;
    if (!m_Key.WriteString(kCDDefault, configName)) return 0;
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true)) return 0;
    return m_Key.WriteString(kDefaultMarket, market);
}

int CAppSettings::SetLastUserId(int market, const QString& text) {
    if (!ValidMarket(market)) return 0;
    return OpenAndWrite(AppSettingsKey(), market == kCapitalMarket ? kCMUserId : kCDUserId, text);
}

int CAppSettings::SetLastMemberId(int market, const QString& text) {
    if (!ValidMarket(market)) return 0;
    return OpenAndWrite(AppSettingsKey(), market == kCapitalMarket ? kCMMemberId : kCDMemberId,
                        text);
}

int CAppSettings::WriteFirstRunDefaults() {
    // Start-up comes here whenever the configuration is incomplete, not only at the very first
    // start: only values that are missing are written empty, so the default market, the
    // configuration names and the last logon ids of an existing installation survive.
    auto writeMissing = [this](const QString& name) {
        return m_Key.HasValue(name) || m_Key.WriteString(name, QLatin1String(""));
    };
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true) || !writeMissing(kDefaultMarket))
        return 0;
    if (!m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) return 0;
    for (L name : {kCMDefault, kCDDefault, kCMUserId, kCMMemberId, kCDUserId, kCDMemberId})
        if (!writeMissing(name)) return 0;
    m_Key.WriteString(kVersion, kAppVersionText); // its failure does not matter
    if (!m_Key.Open(m_hRoot, ProductKey(), QString(), true)) return 0;
    return m_Key.Open(m_hRoot, UserSettingsKey(), QString(), true);
}

int CAppSettings::LoadStartupSettings() {
    if (!CRegistryKey::KeyExists(m_hRoot, AppSettingsKey())) return 0;
    if (!CRegistryKey::KeyExists(m_hRoot, UserSettingsKey())) return 0;
    const QString market = GetDefaultMarket();
    if (market.isEmpty()) return 0;
    gSettings.m_nConfiguredMarket = market == kMarketCD ? kDerivativesMarket : -1;
    gSettings.m_strConfigName = GetMarketDefaultProfile(market);
    if (gSettings.m_strConfigName.isEmpty()) return 0;
    if (!CRegistryKey::KeyExists(m_hRoot,
                                 AppSettingsKey() + QLatin1Char('\\') + gSettings.m_strConfigName))
        return 0;
    const int configured = gSettings.m_nConfiguredMarket;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(configured), kTemplateUser, true)) return 0;
    if (!gSettings.m_ConfigStores[configured].LoadUserSettings(kTemplateUser, configured))
        WriteTemplateUserDefaults();
    for (int m = kCapitalMarket; m <= kDerivativesMarket; ++m) {
        CConfigStore& store = gSettings.m_ConfigStores[m];
        store.LoadProfile(GetDefaultProfileOfMarket(m));
        if (!store.LoadUserSettings(kTemplateUser, m)) {
            store.m_UserSettings = gSettings.m_ConfigStores[kCapitalMarket].m_UserSettings;
            store.SaveUserSettings(kTemplateUser, m);
        }
    }
    gSettings.m_cChannelRole[kCapitalMarket] = kPrimaryChannel;
    gSettings.m_cChannelRole[kDerivativesMarket] = kSecondaryChannel;
    return 1;
}

int CAppSettings::WriteTemplateUserDefaults() {
    const int market = gSettings.m_nConfiguredMarket;
    if (!ValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(market), kTemplateUser, true)) return 0;
    return m_Key.WriteString(kMenu, Flag(1)) && m_Key.WriteString(kToolbar, Flag(1)) &&
                   m_Key.WriteString(kIntRptPrint, Flag(0)) &&
                   m_Key.WriteString(kBstRptPrint, Flag(0))
               ? 1
               : 0;
}

// --- the user-settings block ---

int CAppSettings::ReadUserSettingsBlock(UserSettingsBlock& block, const QString& user, int market) {
    auto defaults = [] {
        gSettings.m_strMWFontName = kDefaultFont;
        gSettings.m_nMWFontSize = kDefaultFontSize;
        gSettings.m_bStandardView = 1;
        gSettings.m_bPreviousView = 1;
        gSettings.m_bResetView = 0;
    };
    const QString marketKey = MarketUserSettingsKey(market);
    if (!ValidMarket(market) || !CRegistryKey::KeyExists(m_hRoot, marketKey)) {
        block = {1, 1, 0, 0};
        defaults();
        return 0;
    }
    m_Key.Open(m_hRoot, marketKey, user, false);
    std::int32_t* fields[] = {&block.Menu, &block.Toolbar, &block.IntRptPrint, &block.BstRptPrint};
    const L names[] = {kMenu, kToolbar, kIntRptPrint, kBstRptPrint};
    for (int i = 0; i < 4; ++i) {
        const QString text = m_Key.ReadString(names[i]);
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
    gSettings.m_strMWFontName = font;
    gSettings.m_nMWFontSize = size.toInt();
    gSettings.m_bStandardView = standard.isEmpty() ? 1 : standard.toInt();
    gSettings.m_bPreviousView = previous.isEmpty() ? 1 : previous.toInt();
    gSettings.m_bResetView = reset.isEmpty() ? 0 : reset.toInt();
    if (font.isEmpty()) {
        gSettings.m_strMWFontName = kDefaultFont;
        gSettings.m_nMWFontSize = kDefaultFontSize;
    }
    return 1;
}

int CAppSettings::WriteUserSettingsBlock(const UserSettingsBlock& block, const QString& user,
                                         int market) {
    if (!ValidMarket(market)) return 0;
    if (!m_Key.Open(m_hRoot, MarketUserSettingsKey(market), user, true)) return 0;
    QList<QPair<L, QString>> values;
    if (user == kTemplateUser && gSettings.m_bFirstConfiguration) {
        values = {{kMenu, Flag(1)},         {kToolbar, Flag(1)},
                  {kFont, kDefaultFont},    {kFontSize, kTemplateFontSize},
                  {kStandardView, Flag(1)}, {kResetView, Flag(0)}};
    } else {
        values = {{kMenu, Flag(block.Menu)},
                  {kToolbar, Flag(block.Toolbar)},
                  {kIntRptPrint, Flag(block.IntRptPrint)},
                  {kBstRptPrint, Flag(block.BstRptPrint)},
                  {kFont, gSettings.m_strMWFontName},
                  {kFontSize, Flag(gSettings.m_nMWFontSize)},
                  {kStandardView, Flag(gSettings.m_bStandardView)},
                  {kResetView, Flag(gSettings.m_bResetView)}};
    }
    for (const auto& [name, text] : values)
        if (!m_Key.WriteString(name, text)) return 0;
    return 1;
}

// --- colour scheme, themes, filters ---

int CAppSettings::PrepareUserKey() {
    const int market = gSettings.m_nCurrentMarket;
    if (!ValidMarket(market)) return 0;
    const QString user = DataPaths::UserKeyName(gSettings.m_nCurrentUserId);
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
        gSettings.m_strColorScheme = scheme;
        gSettings.m_strThemeName = m_Key.ReadString(kTheme);
        return 1;
    }
    if (!m_Key.Open(m_hRoot, UserSettingsKey(), user, true)) return 0;
    for (L name : {kColorScheme, kTheme, kMenu, kToolbar, kIntRptPrint, kBstRptPrint})
        if (!m_Key.WriteString(name, QLatin1String(""))) return 0;
    gSettings.m_strColorScheme = m_Key.ReadString(kColorScheme);
    gSettings.m_strThemeName = m_Key.ReadString(kTheme);
    return 1;
}

int CAppSettings::WriteColorScheme(int market) {
    return WriteUserValue(kColorScheme, gSettings.m_strColorScheme, market);
}

int CAppSettings::ReadColorScheme(int market) {
    QString scheme;
    if (!ReadUserValue(kColorScheme, scheme, market)) return 0;
    gSettings.m_strColorScheme = scheme;
    return 1;
}

int CAppSettings::WriteDefaultTheme(const QString& theme, int market) {
    return WriteUserValue(kDefaultTheme, theme, market);
}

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
    if (filterMarket != 0 && filterMarket != 1) return {};
    return (filterMarket == 0 ? kOnlineFilterCM : kOnlineFilterCD) + QString::number(filterNumber);
}
} // namespace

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
    QStringList entries;
    for (const MarketWatchPane& pane : gSettings.m_MarketWatches) {
        if (pane.number == 0) break;
        entries << QString(kPaneFormat).arg(pane.number).arg(pane.rows).arg(pane.name);
    }
    return WriteUserValue(kPaneInfo, entries.join(kPaneSeparator), market);
}

int CAppSettings::ReadPaneInfo(int market) {
    QString text;
    ReadUserValue(kPaneInfo, text, market);
    auto& panes = gSettings.m_MarketWatches;
    if (text.isEmpty()) {
        panes[0] = {1, 0, kFirstPaneName};
        // Written back only into a user key that exists.
        if (ValidMarket(market) && m_Key.Open(m_hRoot, UserKeyForWriting(market), QString(), false))
            m_Key.WriteString(kPaneInfo, QString(kPaneFormat).arg(1).arg(0).arg(kFirstPaneName));
        return 0;
    }
    const QStringList entries = text.split(kPaneSeparator);
    for (qsizetype i = 0; i < entries.size() && i < kMaxMarketWatches; ++i) {
        const QStringList fields = entries[i].split(kPaneFieldSeparator);
        MarketWatchPane pane;
        pane.number = fields.value(0).toInt();
        pane.rows = fields.value(1).toInt();
        pane.name = fields.value(2);
        panes[std::size_t(i)] = pane;
    }
    return 1;
}

// --- screen size and theme scale ---

int CAppSettings::ComputeScreenScale(int market) {
    if (!ValidMarket(market)) return 0;
    const QSize screen = gSettings.ScreenSize();
    const int w = screen.width();
    const int h = screen.height();
    gSettings.m_LogonScreenSize = screen;
    const QString themes = gHandler.GetPath(market, DataPaths::kThemeFolder);
    const bool haveThemes = zfs::FindFile(themes) == zfs::ERROR_SUCCESS;
    const QString userThemes =
        themes + kUserThemePrefix + QString::number(gSettings.m_Sessions[market].userId) +
        (market == kDerivativesMarket ? QStringLiteral("CD") : QStringLiteral("CM"));
    int baseW = kDefaultScreenWidth;
    int baseH = kDefaultScreenHeight;
    if (haveThemes && zfs::FindFile(userThemes) == zfs::ERROR_SUCCESS) {
        QString x, y;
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
        if (!x.isEmpty()) {
            baseW = Dimension(x, kDefaultScreenWidth);
            baseH = Dimension(y, kDefaultScreenHeight);
        }
    } else {
        if (m_Key.Open(m_hRoot, AppSettingsKey(), QString(), true)) {
            m_Key.WriteString(kStdThmX, QString::number(w));
            m_Key.WriteString(kStdThmY, QString::number(h));
        }
    }
    gSettings.m_fThemeXFactor = float(w) / float(baseW);
    gSettings.m_fThemeYFactor = float(h) / float(baseH);
    return WriteScreenSize(market);
}

int CAppSettings::WriteScreenSize(int market) {
    const QSize screen = gSettings.ScreenSize();
    const int x = WriteUserValue(kScreenX, QString::number(screen.width()), market);
    const int y = WriteUserValue(kScreenY, QString::number(screen.height()), market);
    return x && y ? 1 : 0;
}
