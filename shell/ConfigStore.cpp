/*
 * Holds a network profile, the report profile derived from it and one user's settings, and moves
 * them between the settings storage and the configuration pages. A Load method fills the members,
 * a Fill method copies them to a page, the matching Read method takes the page back, and a Save
 * method writes them out; the page methods themselves write nothing to storage. The configuration
 * name and user id last loaded or entered are remembered, and Save uses them when it is given an
 * empty one. Part of the user page lives in the shared gApp, not in this class.
 */
#include "shell/ConfigStore.h"
#include "shell/AppData.h"

#include <cstring>

namespace {
// Takes the place of whatever follows the last underscore in the interactive call data.
constexpr QLatin1StringView kReportCallDataSuffix("rpt");
}

// Zeroes the raw structs so that a page filled before any load does not read indeterminate bytes.
// This and the memcpy calls below suit plain data only: a member such as a QString must not be
// added to these structs.
CConfigStore::CConfigStore() {
    std::memset(&m_Profile, 0, sizeof m_Profile);
    std::memset(&m_ReportProfile, 0, sizeof m_ReportProfile);
}

// Returns 1 on success and 0 on failure. After a failed read the remembered name and the report
// profile keep their earlier values, so a later SaveProfile without a name does not go to the name
// that failed.
int CConfigStore::LoadProfile(const QString& configName) {
    const int read = m_Settings.ReadNetworkProfile(m_Profile, configName);
    // Closed before the result is tested, so the failure path closes the key too.
    m_Settings.CloseKey();
    if (!read) return 0;
    DeriveReportProfile();
    m_strConfigName = configName;
    return 1;
}

// An empty name means the remembered one. A name given here serves this write only and is not
// remembered.
int CConfigStore::SaveProfile(const QString& configName) {
    const int written = m_Settings.WriteNetworkProfile(
        m_Profile, configName.isEmpty() ? m_strConfigName : configName);
    m_Settings.CloseKey();
    return written;
}

void CConfigStore::DeriveReportProfile() {
    // Only the four fields set below get a value; everything else in the report profile stays
    // zero.
    std::memset(&m_ReportProfile, 0, sizeof m_ReportProfile);
    // The length is that of the source field, here and in the two copies below, so each target
    // field must be at least as large.
    std::memcpy(m_ReportProfile.InteractiveAddress, m_Profile.InteractiveAddress,
                sizeof m_Profile.InteractiveAddress);
    std::memcpy(m_ReportProfile.LocalAddress, m_Profile.LocalAddress,
                sizeof m_Profile.LocalAddress);
    std::memcpy(m_ReportProfile.EiconServerName, m_Profile.EiconServerName,
                sizeof m_Profile.EiconServerName);
    const QString callData = FieldString(m_Profile.InteractiveCallData);
    // Keeps the text up to and including the last underscore. "AB_CD_x" has it at index 5, keeps 6
    // characters and becomes "AB_CD_rpt". Without an underscore lastIndexOf gives -1, the + 1
    // makes the prefix empty, and the result is just "rpt".
    SetFieldString(m_ReportProfile.InteractiveCallData,
                   callData.left(callData.lastIndexOf(QLatin1Char('_')) + 1) +
                       kReportCallDataSuffix);
}

// Accepts market 0 or 1; any other value is refused before the storage is read, and the settings
// and the remembered user stay as they are.
int CConfigStore::LoadUserSettings(const QString& user, int market) {
    if (market != 0 && market != 1) return 0;
    const int read = m_Settings.ReadUserSettingsBlock(m_UserSettings, user, market);
    m_Settings.CloseKey();
    if (!read) return 0;
    m_strUserId = user;
    return 1;
}

// An empty user means the remembered one; a user given here is not remembered.
int CConfigStore::SaveUserSettings(const QString& user, int market) {
    const int written = m_Settings.WriteUserSettingsBlock(
        m_UserSettings, user.isEmpty() ? m_strUserId : user, market);
    m_Settings.CloseKey();
    return written;
}

// --- the configuration pages ---

namespace {

// FillPage shows this address as a blank field. ReadFromPage then stores the blank, not this text.
constexpr QLatin1StringView kAnyAddress("0.0.0.0");
constexpr int kServerNameLength = 16;
// A drive entry: the letter between "[-" and "-]".
constexpr QLatin1StringView kDriveOpen("[-");
constexpr QLatin1StringView kDriveClose("-]");
// Index of the letter in an entry, equal to the length of kDriveOpen; the two must change
// together.
constexpr int kDriveLetterAt = 2;

} // namespace

// Uses the first character alone, so "d" and "D:" both give "[-D-]". An empty letter gives an
// empty entry, not "[--]".
QString CConfigStore::DriveEntry(const QString& letter) {
    return letter.isEmpty() ? QString() : kDriveOpen + letter.left(1).toUpper() + kDriveClose;
}

// Reverses DriveEntry: "[-D-]" gives "D". An entry shorter than three characters, the empty one
// included, gives an empty string.
QString CConfigStore::DriveLetter(const QString& entry) {
    return entry.mid(kDriveLetterAt, 1);
}

// Picks the stored pair that belongs to a channel and protocol. The two market channels know X25
// and UDP, the interactive one X25 and TCP; any other protocol leaves both results empty. The
// protocol is a reference that is still compared after the results are cleared, so it must not be
// the same string as either of them.
void CConfigStore::ChannelFields(ConfigChannel channel, const QString& protocol, QString& address,
                                 QString& callData) const {
    const NetworkProfile& p = m_Profile;
    const bool x25 = protocol == QLatin1String(kTransportX25);
    address.clear();
    callData.clear();
    switch (channel) {
    case ConfigChannel::Primary:
        // Past this test, x25 being false can only mean UDP, which the choices below rely on.
        if (x25 || protocol == QLatin1String(kTransportUdp)) {
            address = FieldString(x25 ? p.PrimaryMarketAddressX25 : p.PrimaryMarketAddressUDP);
            callData = FieldString(x25 ? p.PrimaryMarketCallDataX25 : p.PrimaryMarketCallDataUDP);
        }
        break;
    case ConfigChannel::Secondary:
        if (x25 || protocol == QLatin1String(kTransportUdp)) {
            address = FieldString(x25 ? p.SecondaryMarketAddressX25 : p.SecondaryMarketAddressUDP);
            callData =
                FieldString(x25 ? p.SecondaryMarketCallDataX25 : p.SecondaryMarketCallDataUDP);
        }
        break;
    case ConfigChannel::Interactive:
        if (x25 || protocol == QLatin1String(kTransportTcp)) {
            address = FieldString(x25 ? p.InteractiveAddress : p.InteractiveIPAddress);
            // With TCP the call data result carries the port.
            callData = FieldString(x25 ? p.InteractiveCallData : p.InteractiveTCPPort);
        }
        break;
    }
}

void CConfigStore::FillPage(GeneralConfigValues& page) const {
    const NetworkProfile& p = m_Profile;
    page.configName = m_strConfigName;
    page.market = FieldString(p.Market);
    page.keyboard = FieldString(p.KeyBoard);
    page.logDrive = DriveEntry(FieldString(p.LogDrive));
    page.reportDrive = DriveEntry(FieldString(p.ReportDrive));
    page.localAddress = FieldString(p.LocalAddress);
    const QString ip = FieldString(p.LocalIPAddress);
    page.localIPAddress = ip == kAnyAddress ? QString() : ip;
    page.serverName = FieldString(p.EiconServerName);
    page.kdsPort = FieldString(p.KDSPort);
    page.kdsIPAddress = FieldString(p.KDSIPAddress);
    page.cmProtocol = FieldString(p.PrimaryMarketProtocol);
    // The page's protocol has to be set first, since it selects the pair; the same holds for the
    // other two channels.
    ChannelFields(ConfigChannel::Primary, page.cmProtocol, page.cmAddress, page.cmCallData);
    page.cdProtocol = FieldString(p.SecondaryMarketProtocol);
    ChannelFields(ConfigChannel::Secondary, page.cdProtocol, page.cdAddress, page.cdCallData);
    page.interactiveProtocol = FieldString(p.InteractiveProtocol);
    ChannelFields(ConfigChannel::Interactive, page.interactiveProtocol, page.interactiveAddress,
                  page.interactiveCallData);
}

// Changes the profile in memory only, so SaveProfile has to follow if the changes are to last.
void CConfigStore::ReadFromPage(const GeneralConfigValues& page) {
    NetworkProfile& p = m_Profile;
    // From here on this is also the name SaveProfile uses when it gets an empty one.
    m_strConfigName = page.configName;
    SetFieldString(p.Market, page.market);
    SetFieldString(p.KeyBoard, page.keyboard);
    SetFieldString(p.LogDrive, DriveLetter(page.logDrive));
    SetFieldString(p.ReportDrive, DriveLetter(page.reportDrive));
    SetFieldString(p.InteractiveProtocol, page.interactiveProtocol);
    // Only the pair of the chosen protocol is overwritten. After a change from X25 to TCP the old
    // X25 address and call data stay in the profile, and ChannelFields finds them again if the
    // user switches back. A protocol that matches neither has its name stored, but the page's
    // address and call data are not taken over. The market channels below work alike, with UDP in
    // place of TCP.
    if (page.interactiveProtocol == QLatin1String(kTransportX25)) {
        SetFieldString(p.InteractiveAddress, page.interactiveAddress);
        SetFieldString(p.InteractiveCallData, page.interactiveCallData);
    } else if (page.interactiveProtocol == QLatin1String(kTransportTcp)) {
        SetFieldString(p.InteractiveIPAddress, page.interactiveAddress);
        SetFieldString(p.InteractiveTCPPort, page.interactiveCallData);
    }
    SetFieldString(p.LocalAddress, page.localAddress);
    SetFieldString(p.LocalIPAddress, page.localIPAddress);
    // A longer server name is cut to its first 16 characters.
    SetFieldString(p.EiconServerName, page.serverName.left(kServerNameLength));
    SetFieldString(p.KDSPort, page.kdsPort);
    SetFieldString(p.KDSIPAddress, page.kdsIPAddress);
    SetFieldString(p.PrimaryMarketProtocol, page.cmProtocol);
    if (page.cmProtocol == QLatin1String(kTransportX25)) {
        SetFieldString(p.PrimaryMarketAddressX25, page.cmAddress);
        SetFieldString(p.PrimaryMarketCallDataX25, page.cmCallData);
    } else if (page.cmProtocol == QLatin1String(kTransportUdp)) {
        SetFieldString(p.PrimaryMarketAddressUDP, page.cmAddress);
        SetFieldString(p.PrimaryMarketCallDataUDP, page.cmCallData);
    }
    SetFieldString(p.SecondaryMarketProtocol, page.cdProtocol);
    if (page.cdProtocol == QLatin1String(kTransportX25)) {
        SetFieldString(p.SecondaryMarketAddressX25, page.cdAddress);
        SetFieldString(p.SecondaryMarketCallDataX25, page.cdCallData);
    } else if (page.cdProtocol == QLatin1String(kTransportUdp)) {
        SetFieldString(p.SecondaryMarketAddressUDP, page.cdAddress);
        SetFieldString(p.SecondaryMarketCallDataUDP, page.cdCallData);
    }
}

// Draws on two sources: the menu, toolbar and report options come from m_UserSettings, the font
// and view values from gApp, which LoadUserSettings does not set in its own body.
void CConfigStore::FillUserConfigPage(UserConfigValues& page) const {
    page.userId = m_strUserId;
    page.menu = m_UserSettings.Menu;
    page.toolbar = m_UserSettings.Toolbar;
    page.interactiveReports = m_UserSettings.IntRptPrint;
    page.broadcastReports = m_UserSettings.BstRptPrint;
    page.font = gApp.m_strUserFontFace;
    page.fontSize = QString::number(gApp.m_nUserFontHeight);
    page.standardView = gApp.m_nStandardView;
    page.resetView = gApp.m_nResetView;
}

// The font and view values go into the shared gApp at once, while the other options wait in
// m_UserSettings for SaveUserSettings. The user id becomes the one that call falls back on.
void CConfigStore::ReadUserConfigPage(const UserConfigValues& page) {
    m_strUserId = page.userId;
    m_UserSettings.Menu = page.menu;
    m_UserSettings.Toolbar = page.toolbar;
    m_UserSettings.IntRptPrint = page.interactiveReports;
    m_UserSettings.BstRptPrint = page.broadcastReports;
    gApp.m_strUserFontFace = page.font;
    // toInt gives 0 for text that is not a whole number, an empty one included, and that 0 is
    // stored as the height.
    gApp.m_nUserFontHeight = page.fontSize.toInt();
    gApp.m_nStandardView = page.standardView;
    gApp.m_nResetView = page.resetView;
}
