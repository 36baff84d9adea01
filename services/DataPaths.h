#pragma once

// The kinds of CGlobalHandler::GetPath, the operating-system version this build reports, and
// what the path operations need to know of the application data.

#include <QString>
#include <cstdint>
#include <functional>

namespace DataPaths {

// Kinds of CGlobalHandler::GetPath. Data folders are below the market's data drive; registry
// paths are below HKEY_CURRENT_USER.
enum PathKind : int {
    kDataFolder = 0,        // D:\ZovaCDData-PLW
    kColourFolder = 1,      // D:\ZovaCDData-PLW\Colour
    kImagesFolder = 2,      // D:\ZovaCDData-PLW\Images
    kUserDataFolder = 3,    // D:\ZovaCDData-PLW\<market>\User<id>
    kDatabaseRoot = 4,      // D:\ZOVACDDB-PLW
    kDatabaseBackup = 5,    // D:\ZovaCDDB-PLW\BACKUP
    kDatabaseInitial = 6,   // D:\ZOVACDDB-PLW\INITIAL
    kUserDatabase = 7,      // D:\ZOVACDDB-PLW[CM]\User<id>
    kProductKey = 8,        // SOFTWARE\QXEIL\ZovaCD-PLW
    kAppSettingsKey = 9,    // ...\Application Settings
    kUserKey = 10,          // ...\User Settings\<id>
    kThemeFolder = 11,      // D:\ZovaCDData-PLW\Theme
    kMarketUserKey = 12,    // ...\User Settings\<market>
    kMarketWatchBackup = 13 // D:\ZovaCDData-PLW\MWBackup
};

// The template of an individual database in the INITIAL folder: its schema and its data file,
// which a new user's database takes under its own name (CGlobalHandler::CreateIndividualDatabase).
inline constexpr char kIndividualDbName[] = "IdvZovaCDDB";

// The operating-system version this program reports. It runs on one kind of system only, so
// the version is a fixed value of ours and never changes from one run to the next.
inline constexpr int kSystemVersionMajor = 6;
inline constexpr int kSystemVersionMinor = 1;

// A version class as the OsVer file stores it.
struct VersionClass {
    std::int32_t minor = 0;
    std::int32_t major = 0;
    bool operator==(const VersionClass&) const = default;
};
// The class of a system version; {0, 0} for a version outside the known classes.
VersionClass ClassOfVersion(int major, int minor);

// What the path operations read of the application data, which lives in the shell above this
// library; the shell installs the accessors at start-up. A path asked for while an input it
// needs is missing is an error that names the input (a critical log line): a path on the data
// drive then comes out empty, never without its drive; a missing user id reads as 0, a missing
// market name as none and a missing logon market as 1. An unset current market reads as 1, an
// unset backup drive as none, and the newer-system flag is then not recorded.
struct Inputs {
    std::function<QString(int market)> dataDrive;   // LogDrive of the market's configuration
    std::function<QString(int market)> reportDrive; // ReportDrive of the market's configuration
    std::function<std::int32_t(int market)> userId; // user id of the market's session
    std::function<int()> logonMarket;               // market of the last sign-on
    std::function<int()> currentMarket;             // market the user works in now
    std::function<QString(int market)> marketName;  // name of a market index ("CD" for 1)
    std::function<void(bool newer)> setNewerSystem; // records the newer-system flag
    std::function<QString()> backupDrive;           // BackUPDrive text; empty when it has none
};
// Installs the accessors (main thread, before the worker threads start).
void SetInputs(Inputs inputs);
const Inputs& GetInputs();

// The key text of a user number: the number in decimal, "0" for numbers below 1.
QString UserKeyName(std::int32_t user);

} // namespace DataPaths
