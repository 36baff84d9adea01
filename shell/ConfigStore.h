#pragma once

// CConfigStore: the configuration of one market (index 0 or 1): its named network profile, the
// profile of its report link derived from it, and the user-settings block of its user, each
// with the name it was loaded under.

#include "shell/AppSettings.h"
#include "shell/NetworkProfile.h"

#include <QString>

class CConfigStore {
public:
    CConfigStore();
    virtual ~CConfigStore() = default;
    CConfigStore(const CConfigStore&) = delete;
    CConfigStore& operator=(const CConfigStore&) = delete;

    // Reads the named configuration into the profile and derives the report profile; 1 or 0.
    int LoadProfile(const QString& configName);
    // Writes the profile under the name (the remembered name when empty); 1 or 0.
    int SaveProfile(const QString& configName);
    // The report link: the interactive X.25 address, the local address and the server name of
    // the profile, and its call data up to its last '_' followed by "rpt".
    void DeriveReportProfile();
    // Reads the user-settings block of a user of a market; remembers the user on success.
    int LoadUserSettings(const QString& user, int market);
    // Writes the block for the user (the remembered one when empty); 1 or 0.
    int SaveUserSettings(const QString& user, int market);

    QString m_strConfigName;
    QString m_strUserId;
    NetworkProfile m_Profile;
    NetworkProfile m_ReportProfile;
    UserSettingsBlock m_UserSettings;
    CAppSettings m_Settings;
};
