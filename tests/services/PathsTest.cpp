#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "tests/support/Sandbox.h"

#include "platform/fs/Drives.h"
#include "platform/registry/Registry.h"
#include "platform/win/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// The path operations with a hand-set data drive, user ids, logon market and market names.
class PathsTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        DataPaths::Inputs inputs;
        inputs.dataDrive = [this](int) { return drive; };
        inputs.userId = [this](int market) { return market == 0 ? userCM : userCD; };
        inputs.logonMarket = [this] { return logonMarket; };
        inputs.currentMarket = [this] { return logonMarket; };
        inputs.marketName = [](int market) {
            return market == 1 ? QStringLiteral("CD") : QString();
        };
        inputs.setNewerSystem = [this](bool newer) { newerSystem = newer; };
        DataPaths::SetInputs(std::move(inputs));
        zfs::EnsureStandardDrives();
    }
    void TearDown() override {
        DataPaths::SetInputs({});
        Sandbox::TearDown();
    }

    QString OsVerFile() const { return zfs::NativePath(drive + ":\\ZovaCDData-PLW\\OsVer"); }
    void WriteOsVer(std::int32_t minor, std::int32_t major) {
        QFile f(OsVerFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(&minor), 4);
        f.write(reinterpret_cast<const char*>(&major), 4);
    }
    QByteArray OsVerBytes() {
        QFile f(OsVerFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    CGlobalHandler h;
    QString drive = QStringLiteral("C");
    std::int32_t userCM = 77, userCD = 1234;
    int logonMarket = 1;
    bool newerSystem = false;
};

QByteArray ClassBytes(std::int32_t minor, std::int32_t major) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &minor, 4);
    std::memcpy(b.data() + 4, &major, 4);
    return b;
}

} // namespace

TEST_F(PathsTest, EveryPathKindOfBothMarkets) {
    struct {
        int market, kind;
        const char* path;
    } cases[] = {
        {1, 0, "C:\\ZovaCDData-PLW"},
        {1, 1, "C:\\ZovaCDData-PLW\\Colour"},
        {1, 2, "C:\\ZovaCDData-PLW\\Images"},
        {1, 3, "C:\\ZovaCDData-PLW\\CD\\User1234"},
        {0, 3, "C:\\ZovaCDData-PLW\\\\User77"},
        {1, 4, "C:\\ZOVACDDB-PLW"},
        {1, 5, "C:\\ZovaCDDB-PLW\\BACKUP"},
        {1, 6, "C:\\ZOVACDDB-PLW\\INITIAL"},
        {1, 7, "C:\\ZOVACDDB-PLW\\User1234"},
        {0, 7, "C:\\ZOVACDDB-PLWCM\\User77"},
        {1, 8, "SOFTWARE\\QXEIL\\ZovaCD-PLW"},
        {1, 9, "SOFTWARE\\QXEIL\\ZovaCD-PLW\\Application Settings"},
        {1, 10, "SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\1234"},
        {1, 11, "C:\\ZovaCDData-PLW\\Theme"},
        {1, 12, "SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD"},
        {0, 12, "SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\"},
        {1, 13, "C:\\ZovaCDData-PLW\\MWBackup"},
        {1, 14, "C:\\"},
        {1, -1, "C:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.GetPath(c.market, c.kind), QLatin1String(c.path))
            << "market " << c.market << " kind " << c.kind;

    // Every folder kind lies on drive C of the drives root.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 11, 13})
        for (int market : {0, 1})
            EXPECT_TRUE(zfs::NativePath(h.GetPath(market, kind))
                            .startsWith(QDir(drivesRoot()).filePath(QStringLiteral("C/"))))
                << zfs::NativePath(h.GetPath(market, kind)).toStdString();

    // The doubled separator of market 0 lands in the same folder as a single one.
    EXPECT_EQ(zfs::NativePath(h.GetPath(0, DataPaths::kUserDataFolder)),
              QDir(drivesRoot()).filePath(QStringLiteral("C/ZovaCDData-PLW/User77")));
    EXPECT_EQ(zfs::NativePath(h.GetPath(1, DataPaths::kUserDatabase)),
              QDir(drivesRoot()).filePath(QStringLiteral("C/ZOVACDDB-PLW/User1234")));
    EXPECT_EQ(h.GetUserKeyPath(1, QStringLiteral("0")),
              QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\0"));
}

TEST_F(PathsTest, UserIdsAreWrittenWhole) {
    // Two users that share their first five digits get folders and keys of their own.
    userCD = 1234567;
    const QString a = h.GetPath(1, DataPaths::kUserDataFolder);
    const QString key = h.GetPath(1, DataPaths::kUserKey);
    const QString db = h.GetDBFolderPath(1, QString(), true, false);
    userCD = 1234599;
    EXPECT_EQ(a, QStringLiteral("C:\\ZovaCDData-PLW\\CD\\User1234567"));
    EXPECT_NE(a, h.GetPath(1, DataPaths::kUserDataFolder));
    EXPECT_NE(key, h.GetPath(1, DataPaths::kUserKey));
    EXPECT_NE(db, h.GetDBFolderPath(1, QString(), true, false));
    // A user number below 1 is the template user "0" in key names.
    userCD = -5;
    EXPECT_EQ(h.GetPath(1, DataPaths::kUserKey),
              QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\0"));
}

TEST_F(PathsTest, DatabaseFolderPaths) {
    EXPECT_EQ(h.GetDBFolderPath(1, QStringLiteral("ldbclientinfo.dat"), true, false),
              QStringLiteral("C:\\ZOVACDDB-PLW\\CD\\User1234\\ldbclientinfo.dat"));
    EXPECT_EQ(h.GetDBFolderPath(0, QString(), true, false),
              QStringLiteral("C:\\ZOVACDDB-PLW\\CM\\User77\\"));
    // Another market index adds no market folder.
    EXPECT_EQ(h.GetDBFolderPath(2, QString(), true, false),
              QStringLiteral("C:\\ZOVACDDB-PLW\\User1234\\"));
    EXPECT_EQ(h.GetDBFolderPath(1, QStringLiteral("x"), false, false),
              QStringLiteral("C:\\ZOVACDDB-PLW\\x"));

    // The backup drive is the setting's text, "A" when it has none.
    EXPECT_EQ(h.GetDBFolderPath(1, QString(), true, true),
              QStringLiteral("A:\\BackUpCDDB-PLW\\CD\\User1234\\"));
    DataPaths::Inputs inputs = DataPaths::GetInputs();
    QString backup;
    inputs.backupDrive = [&backup] { return backup; };
    DataPaths::SetInputs(inputs);
    EXPECT_EQ(h.GetDBFolderPath(1, QString(), false, true), QStringLiteral("A:\\BackUpCDDB-PLW\\"));
    backup = QStringLiteral("E");
    EXPECT_EQ(h.GetDBFolderPath(1, QStringLiteral("f.dat"), false, true),
              QStringLiteral("E:\\BackUpCDDB-PLW\\f.dat"));
    // Building paths writes no setting.
    EXPECT_FALSE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, h.GetPath(1, DataPaths::kProductKey)));
}

TEST_F(PathsTest, CreateUserDataFoldersMakesEachFolderOnce) {
    ASSERT_EQ(h.CreateUserDataFolders(), 1);
    const QDir data(QDir(drivesRoot()).filePath(QStringLiteral("C/ZovaCDData-PLW")));
    for (const char* sub : {"CD/User1234", "Images", "Colour"})
        EXPECT_TRUE(QFileInfo(data.filePath(QLatin1String(sub))).isDir()) << sub;
    // Existing folders count as made.
    EXPECT_EQ(h.CreateUserDataFolders(), 1);

    logonMarket = 0;
    ASSERT_EQ(h.CreateUserDataFolders(), 1);
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("User77"))).isDir());

    // A drive that does not exist stops at the first folder.
    drive = QStringLiteral("Q");
    EXPECT_EQ(h.CreateUserDataFolders(), 0);
}

TEST_F(PathsTest, OsCheckRecordsTheClassAndNeverDeletesThemes) {
    ASSERT_EQ(h.CreateUserDataFolders(), 1);
    const QString themeFile =
        zfs::NativePath(h.GetPath(1, DataPaths::kThemeFolder) + QStringLiteral("\\User1234CD.thm"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(themeFile).path()));
    {
        QFile f(themeFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theme");
    }
    const DataPaths::VersionClass current =
        DataPaths::ClassOfVersion(DataPaths::kSystemVersionMajor, DataPaths::kSystemVersionMinor);
    win::CMessageBoxResponder boxes;

    // Missing file: the class is stored.
    EXPECT_EQ(h.CheckOsChange(), 1);
    EXPECT_EQ(OsVerBytes(), ClassBytes(current.minor, current.major));
    EXPECT_TRUE(newerSystem);

    // Another class and a short file: stored anew, without a word.
    WriteOsVer(1, 5);
    EXPECT_EQ(h.CheckOsChange(), 1);
    EXPECT_EQ(OsVerBytes(), ClassBytes(current.minor, current.major));
    {
        QFile f(OsVerFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\x01\x02\x03", 3);
    }
    EXPECT_EQ(h.CheckOsChange(), 1);
    EXPECT_EQ(OsVerBytes(), ClassBytes(current.minor, current.major));

    // The same class again: nothing to do.
    EXPECT_EQ(h.CheckOsChange(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(QFileInfo::exists(themeFile));

    // A data folder that cannot hold the file still answers 1.
    drive = QStringLiteral("Q");
    EXPECT_EQ(h.CheckOsChange(), 1);
}

TEST(DataPaths, VersionClasses) {
    struct {
        int major, minor;
        DataPaths::VersionClass cls;
    } cases[] = {{4, 0, {0, 4}}, {5, 0, {0, 5}},  {5, 1, {1, 5}}, {6, 0, {0, 6}},
                 {6, 1, {0, 6}}, {10, 0, {0, 6}}, {5, 2, {0, 0}}, {3, 1, {0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(DataPaths::ClassOfVersion(c.major, c.minor), c.cls) << c.major << "." << c.minor;
}

TEST_F(PathsTest, ColorSchemeNameOfTheCurrentMarket) {
    EXPECT_EQ(h.GetColorSchemeName(), QStringLiteral("Color_1234_CD"));
    logonMarket = 0;
    EXPECT_EQ(h.GetColorSchemeName(), QStringLiteral("Color_77_"));
}

namespace {
QStringList s_logged;
void Capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    s_logged << text;
}
} // namespace

TEST(PathInputs, APathWithoutItsDriveIsAnErrorThatNamesTheInput) {
    s_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    CGlobalHandler h;
    DataPaths::SetInputs({});
    EXPECT_EQ(h.GetPath(1, DataPaths::kDataFolder), QString());
    EXPECT_EQ(h.GetDBFolderPath(1, QStringLiteral("x"), false, false), QString());
    // Registry paths need no drive.
    EXPECT_EQ(h.GetPath(1, DataPaths::kAppSettingsKey),
              QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\Application Settings"));
    DataPaths::Inputs inputs;
    inputs.dataDrive = [](int) { return QString(); }; // a configuration without LogDrive
    DataPaths::SetInputs(inputs);
    EXPECT_EQ(h.GetPath(1, DataPaths::kDatabaseRoot), QString());
    qInstallMessageHandler(previous);
    DataPaths::SetInputs({});
    ASSERT_GE(s_logged.size(), 3);
    EXPECT_TRUE(s_logged[0].contains(QLatin1String("dataDrive"))) << s_logged[0].toStdString();
    EXPECT_TRUE(s_logged.last().contains(QLatin1String("LogDrive of market 1")))
        << s_logged.last().toStdString();
}
