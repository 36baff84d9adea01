#pragma once

#include "platform/registry/Registry.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "tests/shell/AppStateTestSupport.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>

// A sandbox whose application data starts as at a fresh start, with the path operations reading
// it and a screen of a size the test chooses.
class SettingsSandbox : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        CAppData& d = gApp;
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
        for (CMarketSession& s : d.m_Sessions)
            s.Reset();
        d.m_nCurrentMarket = d.m_nLogonMarket = 1;
        d.m_nCurrentUserId = 0;
        d.m_strUserFontFace.clear();
        d.m_nUserFontHeight = 0;
        d.m_nStandardView = d.m_nPreviousView = 1;
        d.m_nResetView = 0;
        d.m_strColorScheme.clear();
        d.m_strThemeName.clear();
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        d.m_LogonScreenSize = {};
        d.m_fThemeXFactor = d.m_fThemeYFactor = 1.0f;
        d.m_ScreenSize = [this] { return screen; };
        d.InstallPathInputs();
    }
    void TearDown() override {
        gApp.m_ScreenSize = nullptr;
        DataPaths::SetInputs({});
        Sandbox::TearDown();
    }

    // The identity of a market's session: user id, logon kind and alternate user id.
    static void SetSession(int market, std::int32_t user, short logonKind, std::int32_t alt) {
        CMarketSession& session = gApp.m_Sessions[market];
        session.m_nUserId = user;
        session.m_nLogonKind = logonKind;
        session.m_nAltUserId = alt;
    }

    QSize screen{1024, 768};

private:
    KeptAppState m_kept; // the markets, the user and the session flags, given back
};

// Registry paths of the tests, spelled out so that the tests check the paths built.
inline const QString kProduct = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");
inline const QString kAppSettings = kProduct + QStringLiteral("\\Application Settings");
inline const QString kUserSettings = kProduct + QStringLiteral("\\User Settings");

// The value of a key, or a null text when the key or the value is missing.
inline QString RegValue(const QString& path, const QString& name) {
    zreg::HKEY key = 0;
    if (zreg::RegOpenKeyEx(zreg::HKEY_CURRENT_USER, path, &key) != zreg::ERROR_SUCCESS) return {};
    QString text;
    const bool found = zreg::RegGetString(key, name, &text) == zreg::ERROR_SUCCESS;
    zreg::RegCloseKey(key);
    if (!found) return {};
    return text.isNull() ? QLatin1String("") : text;
}

// Writes a value, creating the key.
inline void SetRegValue(const QString& path, const QString& name, const QString& text) {
    zreg::HKEY key = 0;
    ASSERT_EQ(zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, path, &key), zreg::ERROR_SUCCESS);
    ASSERT_EQ(zreg::RegSetString(key, name, text), zreg::ERROR_SUCCESS);
    zreg::RegCloseKey(key);
}
