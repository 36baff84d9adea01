/*
 * Checks the path texts, data folders, version file and per-user database that CGlobalHandler
 * derives from a drive, a market and a user id. The fixture installs callbacks in DataPaths that
 * read its own fields, so a test changes a field and the next handler call sees the new value.
 * Those inputs are shared beyond a single handler object, which is why each fixture and the test
 * without one put empty inputs back. Expected values are Windows-style texts, and zfs::NativePath
 * turns them into the real files below the sandbox's drives root. The database tests build on the
 * same fixture but move it to drive D and lay down template files first.
 */
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "tests/support/Sandbox.h"

#include "platform/fault/FaultInjection.h"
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
        // The callbacks capture the fixture and are asked again on later calls, so assigning drive
        // or userCD in mid-test needs no second SetInputs.
        inputs.dataDrive = [this](int) { return drive; };
        // Any market but 0 gets userCD, so market 2 in the database path test also yields
        // User1234.
        inputs.userId = [this](int market) { return market == 0 ? userCM : userCD; };
        inputs.logonMarket = [this] { return logonMarket; };
        inputs.currentMarket = [this] { return logonMarket; };
        // Market 0 has an empty name. That is where the doubled separator in its user data folder
        // and the bare trailing separator in its settings key come from.
        inputs.marketName = [](int market) {
            return market == 1 ? QStringLiteral("CD") : QString();
        };
        inputs.setNewerSystem = [this](bool newer) { newerSystem = newer; };
        DataPaths::SetInputs(std::move(inputs));
        zfs::EnsureStandardDrives();
    }
    // The callbacks hold a pointer to this fixture, so they are dropped before it is destroyed.
    void TearDown() override {
        DataPaths::SetInputs({});
        Sandbox::TearDown();
    }

    QString OsVerFile() const { return zfs::NativePath(drive + ":\\ZovaCDData-PLW\\OsVer"); }
    // Writes eight bytes, minor before major, in the machine's own byte order, replacing what the
    // file held. The data folder must already exist, because QFile creates no folders. A failed
    // ASSERT leaves just this helper, not the calling test.
    void WriteOsVer(std::int32_t minor, std::int32_t major) {
        QFile f(OsVerFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(&minor), 4);
        f.write(reinterpret_cast<const char*>(&major), 4);
    }
    // A file that cannot be opened reads as empty, so a comparison with the expected eight bytes
    // fails cleanly.
    QByteArray OsVerBytes() {
        QFile f(OsVerFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    CGlobalHandler h;
    QString drive = QStringLiteral("C");
    std::int32_t userCM = 77, userCD = 1234;
    // Answers both the logon market and the current market, so one assignment switches folder
    // creation and the colour scheme name together.
    int logonMarket = 1;
    // Starts false so that a true value after the version check proves the callback was called.
    bool newerSystem = false;
};

// Builds the expected file content in the layout WriteOsVer uses: minor in bytes 0 to 3, major in
// bytes 4 to 7.
QByteArray ClassBytes(std::int32_t minor, std::int32_t major) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &minor, 4);
    std::memcpy(b.data() + 4, &major, 4);
    return b;
}

} // namespace

// Kinds 8, 9, 10 and 12 are registry keys and carry no drive, which is why the folder loop below
// leaves them out. Kind 14 and the unknown kind -1 both give the bare drive root. The comparison
// is case-sensitive, so the differing spellings of the database root in kinds 4 and 5 are part of
// what is expected.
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
    // The user key path is the kind 12 key of the market with the given name added, here CD
    // followed by 0.
    EXPECT_EQ(h.GetUserKeyPath(1, QStringLiteral("0")),
              QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\0"));
}

TEST_F(PathsTest, UserIdsAreWrittenWhole) {
    // Two users that share their first five digits get folders and keys of their own.
    userCD = 1234567;
    // The three texts are taken before userCD changes and compared with fresh ones afterwards.
    // With 1234567 and 1234599, an id cut to five digits would give 12345 twice and the paths
    // would collide.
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
    // The third argument adds the market and user folders, the fourth selects the backup root.
    // Unlike the kind 7 path, this one has a market folder between the root and the user, and an
    // empty file name leaves a trailing separator.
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
    // Starting from a copy of the installed inputs keeps the fixture's other callbacks while one
    // is added.
    DataPaths::Inputs inputs = DataPaths::GetInputs();
    QString backup;
    // The callback refers to a local variable, so the later assignment of E takes effect without
    // another SetInputs. It must not be asked once the test body has ended.
    inputs.backupDrive = [&backup] { return backup; };
    DataPaths::SetInputs(inputs);
    // Here the callback exists but returns an empty text, while the check before it had no
    // callback at all. Both fall back to A.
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

    // With market 0 the name part is empty, so the user folder lies directly in the data folder
    // instead of below CD.
    logonMarket = 0;
    ASSERT_EQ(h.CreateUserDataFolders(), 1);
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("User77"))).isDir());

    // A drive that does not exist stops at the first folder.
    drive = QStringLiteral("Q");
    EXPECT_EQ(h.CreateUserDataFolders(), 0);
}

TEST_F(PathsTest, OsCheckRecordsTheClassAndNeverDeletesThemes) {
    ASSERT_EQ(h.CreateUserDataFolders(), 1);
    // The theme file is a witness: it is written before the first check and looked for after the
    // missing, differing, short and matching version files have been handled.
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
    // Created before the first check so that a message box shown by any of the calls up to the
    // final look would be recorded.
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
        // The inner scope closes the file, which flushes the three bytes before CheckOsChange
        // reads it. Three bytes cannot hold the two four-byte numbers, so a full record has to
        // replace them.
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
    // The empty name of market 0 leaves the trailing underscore, and the id changes to 77 along
    // with the market.
    EXPECT_EQ(h.GetColorSchemeName(), QStringLiteral("Color_77_"));
}

namespace {
// Qt takes a plain function as message handler, which cannot capture a local, so the texts are
// gathered here. The list outlives a test and has to be cleared before use.
QStringList s_logged;
void Capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    s_logged << text;
}
} // namespace

// A plain TEST, because the fixture's SetUp would install the very inputs whose absence is checked
// here.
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
    // The previous handler goes back before the ASSERT below, which could otherwise leave the test
    // early with Capture still installed.
    qInstallMessageHandler(previous);
    DataPaths::SetInputs({});
    // One message is expected for each of the three drive-dependent calls above. The size is
    // asserted first because indexing an empty list would abort the run.
    ASSERT_GE(s_logged.size(), 3);
    EXPECT_TRUE(s_logged[0].contains(QLatin1String("dataDrive"))) << s_logged[0].toStdString();
    EXPECT_TRUE(s_logged.last().contains(QLatin1String("LogDrive of market 1")))
        << s_logged.last().toStdString();
}

namespace {

// The template of an individual database in D:\ZOVACDDB-PLW\INITIAL.
class UserDatabaseFolderTest : public PathsTest {
protected:
    void SetUp() override {
        PathsTest::SetUp();
        // Changing the field is enough to move the handler to drive D, as the installed callback
        // reads it on each call.
        drive = QStringLiteral("D");
        ASSERT_TRUE(QDir().mkpath(Native("INITIAL")));
        // The two template files have different contents, so a copy that mixed up the extensions
        // would show.
        Write(Native("INITIAL\\IdvZovaCDDB.dbd"), "schema");
        Write(Native("INITIAL\\IdvZovaCDDB.db"), "data");
    }
    static QString Native(const QString& below) {
        return zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\") + below);
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    win::CMessageBoxResponder boxes;
};

} // namespace

TEST_F(UserDatabaseFolderTest, ANewOrEmptyFolderIsFilledFromTheTemplateUnderTheUsersName) {
    // Two users whose ids share their first five digits get folders of their own.
    userCD = 123456;
    // The answer is 2 when the folder was filled from the template and 1 when the database was
    // already there. The copies take the folder's name, so IdvZovaCDDB.db becomes User123456.db.
    EXPECT_EQ(h.CreateIndividualDatabase(1), 2);
    EXPECT_EQ(Read(Native("User123456\\User123456.dbd")), "schema");
    EXPECT_EQ(Read(Native("User123456\\User123456.db")), "data");
    EXPECT_EQ(h.CreateIndividualDatabase(1), 1);
    userCD = 12345;
    EXPECT_EQ(h.GetUserDatabaseFolder(1), QStringLiteral("D:\\ZOVACDDB-PLW\\User12345"));
    // An empty folder is filled as a new one.
    ASSERT_TRUE(QDir().mkpath(Native("User12345")));
    EXPECT_EQ(h.CreateIndividualDatabase(1), 2);
    EXPECT_EQ(Read(Native("User12345\\User12345.dbd")), "schema");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(UserDatabaseFolderTest, AFolderThatCannotBeMadeIsNamedAndAnsweredAsFailure) {
    // A file where the folder should be, and a drive that does not exist.
    userCD = 55;
    // A plain file already holding the name User55 keeps a folder of that name from being created.
    Write(Native("User55"), "not a folder");
    EXPECT_EQ(h.CreateIndividualDatabase(1), 0);
    drive = QStringLiteral("Q");
    EXPECT_EQ(h.CreateIndividualDatabase(1), 0);
    const std::vector<win::MessageBoxRecord> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("D:\\ZOVACDDB-PLW\\User55"));
    // On the missing drive the database root itself cannot be made, so the box names the root. In
    // the first case the root exists and the user's folder is named.
    EXPECT_EQ(shown[1].text, QStringLiteral("Q:\\ZOVACDDB-PLW"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("ZOVA-CDS"));
    // The type also carries button flags, so the mask leaves just the icon bits to compare.
    EXPECT_EQ(shown[0].type & win::MB_ICONMASK, win::MB_ICONWARNING);
}

TEST_F(UserDatabaseFolderTest, DeleteFolderTreeStopsAtAFileThatCannotGo) {
    // Keeps an armed failure from carrying over into a later test, even when an ASSERT ends this
    // one early.
    fault::ScopedReset disarm;
    const QString tree = Native("Tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/a/b"));
    ASSERT_TRUE(QDir().mkpath(tree + "/locked"));
    Write(tree + "/a/b/f", "x");
    Write(tree + "/locked/g", "y");
    // The second file (in name order) cannot be deleted: its folder keeps it, and the folders
    // above it stay; the rest goes.
    fault::FailOnCall("file.delete", 2);
    h.DeleteFolderTree(QStringLiteral("D:\\ZOVACDDB-PLW\\Tree"));
    EXPECT_FALSE(QFileInfo::exists(tree + "/a"));
    EXPECT_TRUE(QFileInfo::exists(tree + "/locked/g"));
    // The failure was set for the second file deletion alone. Deletion 1 removed a/b/f and
    // deletion 2 failed on locked/g, so this repeat makes deletion 3, which succeeds and lets the
    // emptied folders go.
    h.DeleteFolderTree(QStringLiteral("D:\\ZOVACDDB-PLW\\Tree"));
    EXPECT_FALSE(QFileInfo::exists(tree));
    h.DeleteFolderTree(QStringLiteral("D:\\ZOVACDDB-PLW\\Tree")); // a missing one: nothing
}
