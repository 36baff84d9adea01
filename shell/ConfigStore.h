#pragma once

// CConfigStore: the configuration of one market (index 0 or 1): its named network profile, the
// profile of its report link derived from it, and the user-settings block of its user, each
// with the name it was loaded under.

#include "shell/AppSettings.h"
#include "shell/NetworkProfile.h"

#include <QString>

// The texts of the General Configuration page, in the order the page exchanges them. The drive
// boxes hold entries of the form "[-D-]"; each channel group a protocol, an address and its call
// data.
struct GeneralConfigValues {
    QString kdsPort;
    QString kdsIPAddress;
    QString configName;
    QString market;
    QString keyboard;
    QString logDrive;
    QString localAddress;
    QString localIPAddress;
    QString cmProtocol, cmAddress, cmCallData; // the primary broadcast channel
    QString cdProtocol, cdAddress, cdCallData; // the secondary broadcast channel
    QString interactiveProtocol, interactiveAddress, interactiveCallData;
    QString reportDrive;
    QString serverName;
};

// The values of the User Configuration page.
struct UserConfigValues {
    QString userId;
    int menu = 0;
    int toolbar = 0;
    int broadcastReports = 0;
    int interactiveReports = 0;
    QString font;
    QString fontSize;
    int standardView = 1; // 0 classic, 1 standard
    int resetView = 0;
};

// The channels of a profile as the General page groups them.
enum class ConfigChannel { Primary, Secondary, Interactive };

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
    // The General page's texts from the profile (and the name), and the profile from them: the
    // drive letters from the drive entries, of each channel the address pair of its protocol.
    void FillPage(GeneralConfigValues& page) const;
    void ReadFromPage(const GeneralConfigValues& page);
    // A channel's address and call data for a protocol ("X25", "UDP" or "TCP"); empty texts for
    // a protocol the channel does not have.
    void ChannelFields(ConfigChannel channel, const QString& protocol, QString& address,
                       QString& callData) const;
    // The entry of a drive letter in the page's drive boxes, and the letter of an entry.
    static QString DriveEntry(const QString& letter);
    static QString DriveLetter(const QString& entry);

    // The User page's values from the remembered user, the block and the user's market-watch
    // values, and back.
    void FillUserConfigPage(UserConfigValues& page) const;
    void ReadUserConfigPage(const UserConfigValues& page);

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
