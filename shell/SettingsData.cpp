/*
 * Holds the global settings object and connects the path operations to it. The installed callbacks
 * read gSettings when called, so later changes to drives, users or markets take effect without
 * installing them again.
 */
#include "shell/SettingsData.h"

#include "services/DataPaths.h"

#include <QGuiApplication>
#include <QScreen>

CSettingsData gSettings;

QSize CSettingsData::ScreenSize() const {
    if (m_ScreenSize) return m_ScreenSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    // Reached without any screen; the size is then invalid.
    return {};
}

namespace {
bool ValidMarket(int market) {
    return market >= 0 && market < kSettingsMarkets;
}
} // namespace

void InstallSettingsPathInputs() {
    DataPaths::Inputs inputs;
    inputs.dataDrive = [](int market) {
        // Guards the two-element arrays: an unknown market yields an empty drive here and user id
        // 0 below.
        if (!ValidMarket(market)) return QString();
        // The first character of LogDrive names the drive.
        return FieldText(gSettings.m_ConfigStores[market].m_Profile.LogDrive).left(1);
    };
    inputs.userId = [](int market) {
        return ValidMarket(market) ? gSettings.m_Sessions[market].userId : 0;
    };
    inputs.logonMarket = [] { return gSettings.m_nLogonMarket; };
    inputs.currentMarket = [] { return gSettings.m_nCurrentMarket; };
    inputs.setNewerSystem = [](bool newer) { gSettings.m_bIsNewerWindows = newer ? 1 : 0; };
    DataPaths::SetInputs(std::move(inputs));
}
