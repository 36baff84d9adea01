#include "shell/ConfigStore.h"

#include <cstring>

namespace {
constexpr QLatin1StringView kReportCallDataSuffix("rpt");
}

CConfigStore::CConfigStore() {
    std::memset(&m_Profile, 0, sizeof m_Profile);
    std::memset(&m_ReportProfile, 0, sizeof m_ReportProfile);
}

int CConfigStore::LoadProfile(const QString& configName) {
    const int read = m_Settings.ReadNetworkProfile(m_Profile, configName);
    m_Settings.CloseKey();
    if (!read) return 0;
    DeriveReportProfile();
    m_strConfigName = configName;
    return 1;
}

int CConfigStore::SaveProfile(const QString& configName) {
    const int written = m_Settings.WriteNetworkProfile(
        m_Profile, configName.isEmpty() ? m_strConfigName : configName);
    m_Settings.CloseKey();
    return written;
}

void CConfigStore::DeriveReportProfile() {
    std::memset(&m_ReportProfile, 0, sizeof m_ReportProfile);
    std::memcpy(m_ReportProfile.InteractiveAddress, m_Profile.InteractiveAddress,
                sizeof m_Profile.InteractiveAddress);
    std::memcpy(m_ReportProfile.LocalAddress, m_Profile.LocalAddress,
                sizeof m_Profile.LocalAddress);
    std::memcpy(m_ReportProfile.EiconServerName, m_Profile.EiconServerName,
                sizeof m_Profile.EiconServerName);
    const QString callData = FieldString(m_Profile.InteractiveCallData);
    SetFieldString(m_ReportProfile.InteractiveCallData,
                   callData.left(callData.lastIndexOf(QLatin1Char('_')) + 1) +
                       kReportCallDataSuffix);
}

int CConfigStore::LoadUserSettings(const QString& user, int market) {
    if (market != 0 && market != 1) return 0;
    const int read = m_Settings.ReadUserSettingsBlock(m_UserSettings, user, market);
    m_Settings.CloseKey();
    if (!read) return 0;
    m_strUserId = user;
    return 1;
}

int CConfigStore::SaveUserSettings(const QString& user, int market) {
    const int written = m_Settings.WriteUserSettingsBlock(
        m_UserSettings, user.isEmpty() ? m_strUserId : user, market);
    m_Settings.CloseKey();
    return written;
}
