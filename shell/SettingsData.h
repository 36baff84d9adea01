#pragma once

// The application-data fields that the settings layer reads and fills.
//
// STAND-IN until the application data object (gApp) carries these fields: they are the
// members of the application data that the registry settings, the configuration stores and
// the path operations work on, gathered here so that the settings layer can be built and tested
// before the application data holds them. They move into CAppData unchanged.

#include "shell/ConfigStore.h"

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

inline constexpr int kSettingsMarkets = 2; // 0 capital market, 1 currency derivatives
inline constexpr int kMaxMarketWatches = 5;

// Logon kinds of a session: CONTROL0 and CONTROL1 users keep their settings under their
// alternate user id.
inline constexpr short kLogonKindControl0 = 1;
inline constexpr short kLogonKindControl1 = 2;

// Broadcast channel roles of the markets.
inline constexpr char kPrimaryChannel = 'P';
inline constexpr char kSecondaryChannel = 'S';

// One market watch of the market-watch registry.
struct MarketWatchPane {
    int number = 0; // negative for a closed market watch; 0 ends the registry
    int rows = 0;
    QString name;
};

// What the settings need of a market's session record.
struct SessionIdentity {
    std::int32_t userId = 0;
    short logonKind = 0;
    std::int32_t altUserId = 0;
};

// Written on the main thread (start-up load, logon, settings pages); the worker threads only
// read the data drives and user ids, which are set before the workers that read them start.
struct CSettingsData {
    CSettingsData() = default;
    CSettingsData(const CSettingsData&) = delete;
    CSettingsData& operator=(const CSettingsData&) = delete;

    // Configuration, all on the main thread.
    int m_nConfiguredMarket = -1; // 1 for "CD", -1 otherwise
    QString m_strConfigName;      // configuration name in use
    char m_cChannelRole[kSettingsMarkets] = {0, 0};
    CConfigStore m_ConfigStores[kSettingsMarkets];
    int m_bFirstConfiguration = 0;

    // Sessions and users.
    SessionIdentity m_Sessions[kSettingsMarkets];
    int m_nCurrentMarket = 1;
    int m_nLogonMarket = 1;
    std::int32_t m_nCurrentUserId = 0;

    // Values of the user-settings block.
    QString m_strMWFontName;
    int m_nMWFontSize = 0;
    int m_bStandardView = 1;
    int m_bPreviousView = 1;
    int m_bResetView = 0;

    QString m_strColorScheme; // current colour-scheme name
    QString m_strThemeName;   // current theme name
    std::array<MarketWatchPane, kMaxMarketWatches> m_MarketWatches;

    // Screen scale.
    QSize m_LogonScreenSize;
    float m_fThemeXFactor = 1.0f;
    float m_fThemeYFactor = 1.0f;
    int m_bIsNewerWindows = 0;

    // The size of the screen now; the primary screen's unless a test installs its own.
    std::function<QSize()> m_ScreenSize;
    QSize ScreenSize() const;
};

extern CSettingsData gSettings;

// Points the global handler's path operations at these fields.
void InstallSettingsPathInputs();
