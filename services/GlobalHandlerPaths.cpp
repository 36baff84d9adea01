// Data folders, database folders, registry key paths and the operating-system version check.
// Every folder name and registry key path of the program is spelled here and nowhere else.
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <QDebug>
#include <QFile>

#include <cstring>

namespace {

constexpr QLatin1StringView kDataFolderName("ZovaCDData-PLW");
constexpr QLatin1StringView kColourFolderName("Colour");
constexpr QLatin1StringView kImagesFolderName("Images");
constexpr QLatin1StringView kThemeFolderName("Theme");
constexpr QLatin1StringView kMarketWatchBackupName("MWBackup");
constexpr QLatin1StringView kUserFolderPrefix("User");
constexpr QLatin1StringView kDatabaseRootName("ZOVACDDB-PLW");
constexpr QLatin1StringView kDatabaseBackupPath("ZovaCDDB-PLW\\BACKUP");
constexpr QLatin1StringView kDatabaseInitialPath("ZOVACDDB-PLW\\INITIAL");
constexpr QLatin1StringView kCapitalMarketDbSuffix("CM");
constexpr QLatin1StringView kBackupDbFolder("\\BackUpCDDB-PLW\\");
constexpr QLatin1StringView kDbFolder("\\ZOVACDDB-PLW\\");
constexpr QLatin1StringView kOsVersionFile("ZOVACDDATA-PLW\\OsVer");

constexpr QLatin1StringView kProductKeyPath("SOFTWARE\\QXEIL\\ZovaCD-PLW");
constexpr QLatin1StringView kAppSettingsSubKey("\\Application Settings");
constexpr QLatin1StringView kUserSettingsSubKey("\\User Settings");
constexpr QLatin1StringView kDefaultBackupDrive("A");

constexpr QLatin1StringView kColorSchemePrefix("Color");

// The installed accessors: written once on the main thread before the workers start, read-only
// afterwards.
DataPaths::Inputs s_inputs;

QString DataDrive(int market) {
    return s_inputs.dataDrive ? s_inputs.dataDrive(market) : QString();
}
std::int32_t UserOf(int market) {
    return s_inputs.userId ? s_inputs.userId(market) : 0;
}
QString MarketName(int market) {
    return s_inputs.marketName ? s_inputs.marketName(market) : QString();
}
int LogonMarket() {
    return s_inputs.logonMarket ? s_inputs.logonMarket() : 1;
}

// D:\ of a drive letter.
QString DriveRoot(const QString& drive) {
    return drive + QLatin1String(":\\");
}

// The backup drive letter: the BackUPDrive setting, "A" when it gives none. Only read: a path
// builder never writes a setting.
QString BackupDrive() {
    const QString drive = s_inputs.backupDrive ? s_inputs.backupDrive() : QString();
    return drive.isEmpty() ? QString(kDefaultBackupDrive) : drive;
}

// Creates one folder; "made" and "already there" are both success.
bool MakeFolder(const QString& path) {
    const int rc = zfs::CreateFolder(path);
    return rc == zfs::ERROR_SUCCESS || rc == zfs::ERROR_ALREADY_EXISTS;
}

} // namespace

namespace DataPaths {

VersionClass ClassOfVersion(int major, int minor) {
    if (major >= 6) return {0, 6};
    if (major == 5 && minor == 1) return {1, 5};
    if (major == 5 && minor == 0) return {0, 5};
    if (major == 4 && minor == 0) return {0, 4};
    return {0, 0};
}

void SetInputs(Inputs inputs) {
    s_inputs = std::move(inputs);
}

const Inputs& GetInputs() {
    return s_inputs;
}

QString UserKeyName(std::int32_t user) {
    // The whole number: folder and key names of two users must never coincide.
    return QString::number(user < 1 ? 0 : user);
}

} // namespace DataPaths

QString CGlobalHandler::GetPath(int market, int kind) const {
    using namespace DataPaths;
    const QString data = DriveRoot(DataDrive(market)) + kDataFolderName;
    const QString user = kUserFolderPrefix + QString::number(UserOf(market));
    switch (kind) {
    case kDataFolder:
        return data;
    case kColourFolder:
        return data + QLatin1Char('\\') + kColourFolderName;
    case kImagesFolder:
        return data + QLatin1Char('\\') + kImagesFolderName;
    case kUserDataFolder:
        return data + QLatin1Char('\\') + MarketName(market) + QLatin1Char('\\') + user;
    case kDatabaseRoot:
        return DriveRoot(DataDrive(market)) + kDatabaseRootName;
    case kDatabaseBackup:
        return DriveRoot(DataDrive(market)) + kDatabaseBackupPath;
    case kDatabaseInitial:
        return DriveRoot(DataDrive(market)) + kDatabaseInitialPath;
    case kUserDatabase:
        return DriveRoot(DataDrive(market)) + kDatabaseRootName +
               (market == 0 ? QString(kCapitalMarketDbSuffix) : QString()) + QLatin1Char('\\') +
               user;
    case kProductKey:
        return kProductKeyPath;
    case kAppSettingsKey:
        return kProductKeyPath + kAppSettingsSubKey;
    case kUserKey:
        return kProductKeyPath + kUserSettingsSubKey + QLatin1Char('\\') +
               UserKeyName(UserOf(market));
    case kThemeFolder:
        return data + QLatin1Char('\\') + kThemeFolderName;
    case kMarketUserKey:
        return kProductKeyPath + kUserSettingsSubKey + QLatin1Char('\\') + MarketName(market);
    case kMarketWatchBackup:
        return data + QLatin1Char('\\') + kMarketWatchBackupName;
    default:
        return DriveRoot(DataDrive(market));
    }
}

QString CGlobalHandler::GetDBFolderPath(int market, const QString& subPath, bool perUser,
                                        bool backup) const {
    QString path = (backup ? BackupDrive() : DataDrive(market)) + QLatin1Char(':') +
                   (backup ? kBackupDbFolder : kDbFolder);
    if (perUser) {
        if (market == 0) path += QLatin1String("CM\\");
        if (market == 1) path += QLatin1String("CD\\");
        path += kUserFolderPrefix + QString::number(UserOf(market)) + QLatin1Char('\\');
    }
    return path + subPath;
}

QString CGlobalHandler::GetUserKeyPath(int market, const QString& user) const {
    return GetPath(market, DataPaths::kMarketUserKey) + QLatin1Char('\\') + user;
}

int CGlobalHandler::CreateUserDataFolders() const {
    const int market = LogonMarket();
    const QString data = GetPath(market, DataPaths::kDataFolder) + QLatin1Char('\\');
    const QString marketFolder = data + MarketName(market) + QLatin1Char('\\');
    const QString steps[] = {
        data,
        marketFolder,
        marketFolder + kUserFolderPrefix + QString::number(UserOf(market)),
        GetPath(market, DataPaths::kImagesFolder),
        GetPath(market, DataPaths::kColourFolder),
    };
    for (const QString& folder : steps)
        if (!MakeFolder(folder)) return 0;
    return 1;
}

int CGlobalHandler::CheckOsChange() const {
    using namespace DataPaths;
    const VersionClass current = ClassOfVersion(kSystemVersionMajor, kSystemVersionMinor);
    if (s_inputs.setNewerSystem) s_inputs.setNewerSystem(kSystemVersionMajor >= 6);

    // The file only records the class. Saved themes are never deleted on its account: the
    // version is fixed, so a file that is missing, short or holds another class says nothing
    // about the themes, and losing a user's settings over it would be a fault.
    const int market = LogonMarket();
    QFile file(zfs::NativePath(DriveRoot(DataDrive(market)) + kOsVersionFile));
    if (!file.open(QIODevice::ReadWrite)) {
        qInfo("OsVer file cannot be opened: %s", qPrintable(file.fileName()));
        return 1;
    }
    VersionClass stored;
    const QByteArray bytes = file.read(sizeof stored);
    if (bytes.size() == qsizetype(sizeof stored)) {
        std::memcpy(&stored.minor, bytes.constData(), sizeof stored.minor);
        std::memcpy(&stored.major, bytes.constData() + sizeof stored.minor, sizeof stored.major);
        if (stored == current) return 1;
        qInfo("OsVer file holds class %d.%d, this system is %d.%d; themes are kept",
              int(stored.major), int(stored.minor), int(current.major), int(current.minor));
    }
    char out[sizeof current];
    std::memcpy(out, &current.minor, sizeof current.minor);
    std::memcpy(out + sizeof current.minor, &current.major, sizeof current.major);
    if (!file.seek(0) || file.write(out, sizeof out) != qint64(sizeof out))
        qInfo("OsVer file cannot be written: %s", qPrintable(file.fileName()));
    return 1;
}

QString CGlobalHandler::GetColorSchemeName() const {
    const int market = s_inputs.currentMarket ? s_inputs.currentMarket() : 1;
    return kColorSchemePrefix +
           QStringLiteral("_%1_%2").arg(UserOf(market)).arg(MarketName(market));
}
