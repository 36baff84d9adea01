// Data folders, database folders, registry key paths and the operating-system version check.
// Every folder name and registry key path of the program is spelled here and nowhere else.
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include "platform/win/MessageBox.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
constexpr char kCaption[] = "ZOVA-CDS";

// The installed accessors: written once on the main thread before the workers start, read-only
// afterwards.
DataPaths::Inputs s_inputs;

// A path needs an input that is not there: the error names it, and the path is not built from
// a guess.
void ReportMissingInput(const QString& input) {
    qCritical("A path was asked for without its %s", qPrintable(input));
}

// D:\ of a drive letter.
QString DriveRoot(const QString& drive) {
    return drive + QLatin1String(":\\");
}

// D:\ of the market's data drive; empty, with the error reported, when the drive is not known:
// a data path never goes without its drive.
QString DataDriveRoot(int market) {
    if (!s_inputs.dataDrive) {
        ReportMissingInput(QStringLiteral("dataDrive input"));
        return QString();
    }
    const QString drive = s_inputs.dataDrive(market);
    if (drive.isEmpty()) {
        ReportMissingInput(QStringLiteral("data drive, the LogDrive of market %1").arg(market));
        return QString();
    }
    return DriveRoot(drive);
}
std::int32_t UserOf(int market) {
    if (s_inputs.userId) return s_inputs.userId(market);
    ReportMissingInput(QStringLiteral("userId input"));
    return 0;
}
QString MarketName(int market) {
    if (s_inputs.marketName) return s_inputs.marketName(market);
    ReportMissingInput(QStringLiteral("marketName input"));
    return QString();
}
int LogonMarket() {
    if (s_inputs.logonMarket) return s_inputs.logonMarket();
    ReportMissingInput(QStringLiteral("logonMarket input"));
    return 1;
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

// Deletes a folder's files and subfolders, then the folder; a file that cannot be deleted ends
// the deletion of its folder there.
void DeleteTree(const QString& native) {
    const QDir folder(native);
    if (!folder.exists()) return;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System)) {
        if (entry.isDir() && !entry.isSymLink()) {
            DeleteTree(entry.absoluteFilePath());
        } else if (zfs::DeleteFile(entry.absoluteFilePath()) != zfs::ERROR_SUCCESS) {
            qInfo("%s cannot be deleted; its folder stays", qPrintable(entry.absoluteFilePath()));
            return;
        }
    }
    zfs::RemoveFolder(native);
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
    // Registry paths need no drive; every other kind does.
    switch (kind) {
    case kProductKey:
        return kProductKeyPath;
    case kAppSettingsKey:
        return kProductKeyPath + kAppSettingsSubKey;
    case kUserKey:
        return kProductKeyPath + kUserSettingsSubKey + QLatin1Char('\\') +
               UserKeyName(UserOf(market));
    case kMarketUserKey:
        return kProductKeyPath + kUserSettingsSubKey + QLatin1Char('\\') + MarketName(market);
    default:
        break;
    }
    const QString root = DataDriveRoot(market);
    if (root.isEmpty()) return QString();
    const QString data = root + kDataFolderName;
    switch (kind) {
    case kDataFolder:
        return data;
    case kColourFolder:
        return data + QLatin1Char('\\') + kColourFolderName;
    case kImagesFolder:
        return data + QLatin1Char('\\') + kImagesFolderName;
    case kUserDataFolder:
        return data + QLatin1Char('\\') + MarketName(market) + QLatin1Char('\\') +
               UserDatabaseName(UserOf(market));
    case kDatabaseRoot:
        return root + kDatabaseRootName;
    case kDatabaseBackup:
        return root + kDatabaseBackupPath;
    case kDatabaseInitial:
        return root + kDatabaseInitialPath;
    case kUserDatabase:
        return root + kDatabaseRootName +
               (market == 0 ? QString(kCapitalMarketDbSuffix) : QString()) + QLatin1Char('\\') +
               UserDatabaseName(UserOf(market));
    case kThemeFolder:
        return data + QLatin1Char('\\') + kThemeFolderName;
    case kMarketWatchBackup:
        return data + QLatin1Char('\\') + kMarketWatchBackupName;
    default:
        return root;
    }
}

QString CGlobalHandler::GetDBFolderPath(int market, const QString& subPath, bool perUser,
                                        bool backup) const {
    const QString root = backup ? DriveRoot(BackupDrive()) : DataDriveRoot(market);
    if (root.isEmpty()) return QString();
    // The root ends in a separator and the folder name starts with one, as the folder names
    // have always been written.
    QString path = root.left(root.size() - 1) + (backup ? kBackupDbFolder : kDbFolder);
    if (perUser) {
        if (market == 0) path += QLatin1String("CM\\");
        if (market == 1) path += QLatin1String("CD\\");
        path += UserDatabaseName(UserOf(market)) + QLatin1Char('\\');
    }
    return path + subPath;
}

QString CGlobalHandler::UserDatabaseName(std::int32_t user) {
    // The whole id: two users never share a folder or a database.
    return kUserFolderPrefix + QString::number(user);
}

QString CGlobalHandler::GetUserDatabaseFolder(int market) const {
    const QString root = GetPath(market, DataPaths::kDatabaseRoot);
    return root.isEmpty() ? root : root + QLatin1Char('\\') + UserDatabaseName(UserOf(market));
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
        marketFolder + UserDatabaseName(UserOf(market)),
        GetPath(market, DataPaths::kImagesFolder),
        GetPath(market, DataPaths::kColourFolder),
    };
    for (const QString& folder : steps)
        if (!MakeFolder(folder)) return 0;
    return 1;
}

int CGlobalHandler::CreateIndividualDatabase(int market) const {
    // A folder that is not there afterwards is named to the user, whatever stopped it.
    const auto refused = [](const QString& folder) {
        win::MessageBox(0, folder, QLatin1String(kCaption), win::MB_OK | win::MB_ICONWARNING);
        return 0;
    };
    const QString root = GetPath(market, DataPaths::kDatabaseRoot);
    if (root.isEmpty() || !MakeFolder(root)) return refused(root);
    const QString folder = GetUserDatabaseFolder(market);
    const QDir existing(zfs::NativePath(folder));
    if (existing.exists() && !existing.isEmpty()) return 1;
    if (!MakeFolder(folder) || !QFileInfo(zfs::NativePath(folder)).isDir()) return refused(folder);
    // The template's schema and data under the user's database name; files there stay, and a
    // template file that cannot be copied is passed over (the open reports what is missing).
    const std::string from =
        zfs::NativePath(GetPath(market, DataPaths::kDatabaseInitial)).toStdString();
    const std::string to = zfs::NativePath(folder).toStdString();
    const std::string name = UserDatabaseName(UserOf(market)).toStdString();
    const std::pair<std::string, std::string> files[] = {
        {zdb::SchemaFilePath(from, DataPaths::kIndividualDbName), zdb::SchemaFilePath(to, name)},
        {zdb::DataFilePath(from, DataPaths::kIndividualDbName), zdb::DataFilePath(to, name)},
    };
    for (const auto& [source, target] : files)
        zfs::CopyFile(QString::fromStdString(source), QString::fromStdString(target), true);
    return 2;
}

void CGlobalHandler::DeleteFolderTree(const QString& path) const {
    if (!path.isEmpty()) DeleteTree(zfs::NativePath(path));
}

int CGlobalHandler::CheckOsChange() const {
    using namespace DataPaths;
    const VersionClass current = ClassOfVersion(kSystemVersionMajor, kSystemVersionMinor);
    if (s_inputs.setNewerSystem) s_inputs.setNewerSystem(kSystemVersionMajor >= 6);

    // The file only records the class. Saved themes are never deleted on its account: the
    // version is fixed, so a file that is missing, short or holds another class says nothing
    // about the themes, and losing a user's settings over it would be a fault.
    const QString root = DataDriveRoot(LogonMarket());
    if (root.isEmpty()) return 1;
    QFile file(zfs::NativePath(root + kOsVersionFile));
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
