#pragma once

#include "services/DataPaths.h"
#include "shell/SettingsData.h"
#include "tests/support/Sandbox.h"

#include <cstring>

// A sandbox whose settings data starts as at a fresh start, with the path operations reading
// it and a screen of a size the test chooses.
class SettingsSandbox : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        CSettingsData& d = gSettings;
        d.m_nConfiguredMarket = -1;
        d.m_strConfigName.clear();
        d.m_cChannelRole[0] = d.m_cChannelRole[1] = 0;
        for (CConfigStore& store : d.m_ConfigStores) {
            store.m_strConfigName.clear();
            store.m_strUserId.clear();
            std::memset(&store.m_Profile, 0, sizeof store.m_Profile);
            std::memset(&store.m_ReportProfile, 0, sizeof store.m_ReportProfile);
            store.m_UserSettings = {};
        }
        d.m_bFirstConfiguration = 0;
        for (SessionIdentity& s : d.m_Sessions)
            s = {};
        d.m_nCurrentMarket = d.m_nLogonMarket = 1;
        d.m_nCurrentUserId = 0;
        d.m_strMWFontName.clear();
        d.m_nMWFontSize = 0;
        d.m_bStandardView = d.m_bPreviousView = 1;
        d.m_bResetView = 0;
        d.m_strColorScheme.clear();
        d.m_strThemeName.clear();
        d.m_MarketWatches = {};
        d.m_LogonScreenSize = {};
        d.m_fThemeXFactor = d.m_fThemeYFactor = 1.0f;
        d.m_ScreenSize = [this] { return screen; };
        InstallSettingsPathInputs();
    }
    void TearDown() override {
        gSettings.m_ScreenSize = nullptr;
        DataPaths::SetInputs({});
        Sandbox::TearDown();
    }

    QSize screen{1024, 768};
};

// Registry paths of the tests, spelled out so that the tests check the paths built.
inline const QString kProduct = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");
inline const QString kAppSettings = kProduct + QStringLiteral("\\Application Settings");
inline const QString kUserSettings = kProduct + QStringLiteral("\\User Settings");

// The value of a key, or a null text when the key or the value is missing.
QString RegValue(const QString& path, const QString& name);
// Writes a value, creating the key.
void SetRegValue(const QString& path, const QString& name, const QString& text);
