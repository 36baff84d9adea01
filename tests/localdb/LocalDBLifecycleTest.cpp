// The file groups and restores on the real schemas of the two databases.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QDir>
#include <sqlite3.h>

#include <functional>
#include <set>

namespace {

class LocalDBLifecycleTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        DataPaths::Inputs inputs;
        inputs.userId = [](int) { return 7; }; // the user of kUser
        DataPaths::SetInputs(inputs);
        ReferenceDbFixture::SetUp();
        m_common = LoadSchema(RealSchema(DbFiles::kCommonSchema));
        m_individual = LoadSchema(RealSchema(DbFiles::kIndividualSchema));
    }
    void TearDown() override {
        ReferenceDbFixture::TearDown();
        DataPaths::SetInputs({});
    }

    // One record of every type, its bytes all `fill`.
    static void FillEveryType(const DbTaskBlock& b, const zdb::DbSchema& schema, char fill = 'L') {
        for (const auto& [type, rec] : schema.Records()) {
            const std::string bytes(static_cast<size_t>(rec.size), fill);
            ASSERT_EQ(zdb::FillNew(type, bytes.data(), b.task, b.dbn), zdb::kOkay) << type;
        }
    }

    // The first byte of the type's first record, or 0 when it has none.
    static char First(const DbTaskBlock& b, int type, const zdb::DbSchema& schema) {
        if (zdb::RecFirst(type, b.task, b.dbn) != zdb::kOkay) return 0;
        std::string bytes(static_cast<size_t>(schema.Record(type)->size), '\0');
        EXPECT_EQ(zdb::RecRead(bytes.data(), b.task, b.dbn, type), zdb::kOkay);
        return bytes[0];
    }

    // The record types whose data files a group names; every key file of the group must belong
    // to one of them, so that a group always empties whole record types.
    template <size_t N>
    static std::set<int> TypesOf(const zdb::DbSchema& schema, const std::array<int, N>& files) {
        std::set<int> data, keyed;
        for (int n : files) {
            const zdb::DbFile* f = schema.File(n);
            EXPECT_NE(f, nullptr) << "file " << n;
            if (f) (f->key ? keyed : data).insert(f->recordType);
        }
        for (int type : keyed)
            EXPECT_TRUE(data.count(type)) << "a key of " << type << " without its data file";
        return data;
    }

    // The backup drive's folder (drive A unless the settings name another), and in it the
    // user's folder of market 1.
    std::string BackupFolder(bool user) const {
        return (drivesRoot() + QStringLiteral("/A/BackUpCDDB-PLW")).toStdString() +
               (user ? std::string("/CD/") + kUser : std::string());
    }

    // Writes a backup data file of the database `like` (individual or common) holding the
    // records of `types`, their bytes all 'B'.
    void WriteBackup(bool user, const std::set<int>& types) {
        const char* name = user ? "BakIdv" : "BakCom";
        InstallSchemaFile(name,
                          RealSchema(user ? DbFiles::kIndividualSchema : DbFiles::kCommonSchema));
        const zdb::DbSchema& schema = user ? m_individual : m_common;
        DbTaskBlock b;
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, name, "s", "bak", "", -2, &b), 0);
        for (int type : types) {
            const std::string bytes(static_cast<size_t>(schema.Record(type)->size), 'B');
            ASSERT_EQ(zdb::FillNew(type, bytes.data(), b.task, b.dbn), zdb::kOkay);
        }
        gLocalDB->CloseDatabase(-2, &b);
        const std::string target =
            zdb::DataFilePath(BackupFolder(user), user ? kUser : DbFiles::kCommonDbName);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(BackupFolder(user))));
        QFile::remove(QString::fromStdString(target));
        ASSERT_TRUE(QFile::copy(DbRoot() + '/' + name + '/' + name + ".db",
                                QString::fromStdString(target)));
        // Only the tables of the chosen types are in the backup.
        const DbTaskBlock& live = user ? Block(1) : Block(-1);
        for (const auto& entry : schema.Records()) {
            if (types.count(entry.first)) continue;
            for (const zdb::DbFile& f : schema.Files()) {
                if (!f.key && f.recordType == entry.first) {
                    ASSERT_EQ(zdb::RemoveFiles({f.name}, target, live.task, live.dbn), zdb::kOkay);
                }
            }
        }
    }

    bool InBackup(bool user, const char* file) const {
        const DbTaskBlock& live = user ? Block(1) : Block(-1);
        return zdb::FilesExist(
                   {file},
                   zdb::DataFilePath(BackupFolder(user), user ? kUser : DbFiles::kCommonDbName),
                   live.task, live.dbn) == zdb::kOkay;
    }

    zdb::DbSchema m_common, m_individual;
};

} // namespace

TEST_F(LocalDBLifecycleTest, InitializeAtLogonEmptiesTheDailyFilesAndKeepsTheOthers) {
    const DbTaskBlock& b = Block(1);
    FillEveryType(b, m_individual);
    const std::set<int> emptied = TypesOf(m_individual, DbFiles::kAtLogon);
    EXPECT_EQ(emptied.size(), 17u);
    ASSERT_EQ(gLocalDB->BeginTransactions(1), 0);
    ASSERT_EQ(Db().m_db.LockAllIndividual(b.task), 0);
    EXPECT_EQ(gLocalDB->InitializeAtLogon(1), 0);
    ASSERT_EQ(gLocalDB->EndTransactions(1), 0);
    for (const auto& entry : m_individual.Records())
        EXPECT_EQ(First(b, entry.first, m_individual), emptied.count(entry.first) ? 0 : 'L')
            << entry.first;
    for (int kept : {1, 2, 4, 5, 14, 15, 16, 23})
        EXPECT_EQ(First(b, m_individual.File(kept)->recordType, m_individual), 'L')
            << "file " << kept;
    EXPECT_EQ(Log(), QByteArray());
}

// The global handler backs up, restores and copies database files by name: every name of its
// tables must be a file of the schema, so that no copy by name stops halfway.
TEST_F(LocalDBLifecycleTest, EveryFileTheGlobalHandlerCopiesByNameIsAFileOfTheSchema) {
    const struct {
        CGlobalHandler::FileNameTableId table;
        const zdb::DbSchema& schema;
    } cases[] = {{CGlobalHandler::DatabaseFiles, m_common},
                 {CGlobalHandler::IndexFiles, m_common},
                 {CGlobalHandler::InstrumentFiles, m_common},
                 {CGlobalHandler::ComparisonFiles, m_common},
                 {CGlobalHandler::PortfolioFiles, m_individual}};
    for (const auto& c : cases)
        for (const QByteArray& padded : gHandler.FileNameTable(c.table)) {
            const std::string name = padded.trimmed().toStdString();
            if (name != DbFiles::kCommonSchema) {
                EXPECT_NE(c.schema.FileByName(name), nullptr) << name;
            }
        }
}

TEST_F(LocalDBLifecycleTest, EachReinitialisationEmptiesItsGroupOnly) {
    const struct {
        const char* name;
        bool common;
        std::set<int> types;
        std::function<int16_t()> run;
    } cases[] = {
        {"InitializeTmpOrdInfo", false, TypesOf(m_individual, DbFiles::kTmpOrdInfo),
         [] { return gLocalDB->InitializeTmpOrdInfo(1); }},
        {"ReinitMessageFiles", false, TypesOf(m_individual, DbFiles::kMessageFiles),
         [] { return gLocalDB->ReinitMessageFiles(1); }},
        {"ReinitIndividualGroup", false, TypesOf(m_individual, DbFiles::kIndividualGroup),
         [] { return gLocalDB->ReinitIndividualGroup(1); }},
        {"InitializeRptLDB", true, TypesOf(m_common, DbFiles::kReportFiles),
         [] { return gLocalDB->InitializeRptLDB(0); }},
        {"ReinitCommonGroupA", true, TypesOf(m_common, DbFiles::kCommonGroupA),
         [] { return gLocalDB->ReinitCommonGroupA(); }},
        {"ReinitCommonGroupB", true, TypesOf(m_common, DbFiles::kCommonGroupB),
         [] { return gLocalDB->ReinitCommonGroupB(); }},
        {"ReinitCommonGroupC", true, TypesOf(m_common, DbFiles::kCommonGroupC),
         [] { return gLocalDB->ReinitCommonGroupC(); }},
        {"ReinitCommonGroupD", true, TypesOf(m_common, DbFiles::kCommonGroupD),
         [] { return gLocalDB->ReinitCommonGroupD(); }},
    };
    for (const auto& c : cases) {
        const DbTaskBlock& b = c.common ? Block(-1) : Block(1);
        const zdb::DbSchema& schema = c.common ? m_common : m_individual;
        ASSERT_EQ(zdb::Initialize(b.task, b.dbn), zdb::kOkay);
        FillEveryType(b, schema);
        EXPECT_FALSE(c.types.empty()) << c.name;
        EXPECT_EQ(c.run(), 0) << c.name;
        for (const auto& entry : schema.Records())
            EXPECT_EQ(First(b, entry.first, schema), c.types.count(entry.first) ? 0 : 'L')
                << c.name << " " << entry.first;
        // Every lock was released.
        EXPECT_EQ(zdb::RecFree(schema.Records().begin()->first, b.task, b.dbn), zdb::kErrNotLocked)
            << c.name;
    }
}

TEST_F(LocalDBLifecycleTest, InitializeIdvDbEmptiesTheWholeIndividualDatabase) {
    const DbTaskBlock& b = Block(1);
    FillEveryType(b, m_individual);
    FillEveryType(Block(-1), m_common);
    EXPECT_EQ(gLocalDB->InitializeIdvDb(1), 0);
    for (const auto& entry : m_individual.Records())
        EXPECT_EQ(First(b, entry.first, m_individual), 0);
    EXPECT_EQ(First(Block(-1), 10002, m_common), 'L');
}

TEST_F(LocalDBLifecycleTest, RestoresBringBackTheFilesFoundInTheBackupAndRemoveThem) {
    FillEveryType(Block(1), m_individual);
    FillEveryType(Block(-1), m_common);
    constexpr int kDefaults = IdvRec::ORDER_ENTRY_DEFAULTS, kShortDesc = IdvRec::SHORT_DESC,
                  kPortfolio = IdvRec::PORTFOLIO, kClient = ComRec::CLIENT;
    auto restoreAll = [] {
        EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
        EXPECT_EQ(gLocalDB->RestoreOldSDFromFile(1), 1);
        EXPECT_EQ(gLocalDB->RestoreOldPortfFromFile(1), 1);
        EXPECT_EQ(gLocalDB->RestoreOldClientMasterFromFile(1), 1);
    };

    // None: nothing changes.
    restoreAll();
    for (int type : {kDefaults, kShortDesc, kPortfolio})
        EXPECT_EQ(First(Block(1), type, m_individual), 'L');
    EXPECT_EQ(First(Block(-1), kClient, m_common), 'L');

    // Some: the defaults and the portfolios are in the user's backup, the short descriptors
    // and the client master are not.
    WriteBackup(true, {kDefaults, kPortfolio, IdvRec::MESSAGE});
    restoreAll();
    EXPECT_EQ(First(Block(1), kDefaults, m_individual), 'B');
    EXPECT_EQ(First(Block(1), kPortfolio, m_individual), 'B');
    EXPECT_EQ(First(Block(1), kShortDesc, m_individual), 'L');
    EXPECT_EQ(First(Block(1), IdvRec::MESSAGE, m_individual), 'L'); // not one of the restored files
    EXPECT_FALSE(InBackup(true, "ldborddef.dat"));
    EXPECT_FALSE(InBackup(true, "ldbportf.kq"));
    EXPECT_TRUE(InBackup(true, "ldbmsg.dat"));

    // All: every restored file is gone from the backup afterwards.
    WriteBackup(true, {kDefaults, kShortDesc, kPortfolio});
    WriteBackup(false, {kClient});
    ASSERT_EQ(zdb::Initialize(Block(1).task, Block(1).dbn), zdb::kOkay);
    restoreAll();
    for (int type : {kDefaults, kShortDesc, kPortfolio})
        EXPECT_EQ(First(Block(1), type, m_individual), 'B');
    EXPECT_EQ(First(Block(-1), kClient, m_common), 'B');
    for (const char* file :
         {"ldborddef.dat", "ldbshortdesc.dat", "ldbshortdesc.kc", "ldbportf.dat"})
        EXPECT_FALSE(InBackup(true, file)) << file;
    EXPECT_FALSE(InBackup(false, "ldbclientinfo.dat"));
    EXPECT_EQ(Log(), QByteArray());
}

TEST_F(LocalDBLifecycleTest, ARestoreThatCannotCopyKeepsTheBackupAndLogsTheFailure) {
    FillEveryType(Block(1), m_individual);
    WriteBackup(true, {});
    // A backup table whose record has the wrong size cannot be copied.
    const std::string file = zdb::DataFilePath(BackupFolder(true), kUser);
    sqlite3* sql = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &sql), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(sql,
                           "CREATE TABLE r10014(id INTEGER PRIMARY KEY, rec BLOB NOT NULL);"
                           "INSERT INTO r10014(rec) VALUES(x'424242')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(sql);

    EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
    EXPECT_EQ(First(Block(1), IdvRec::ORDER_ENTRY_DEFAULTS, m_individual), 'L');
    EXPECT_TRUE(InBackup(true, "ldborddef.dat"));
    EXPECT_TRUE(Log().contains(" Restore of ldborddef.dat failed; its backup stays in "));
}

// The copy of a restore fails while it writes the records: the database keeps its own records,
// the backup keeps the file, and the failure is in the log.
TEST_F(LocalDBLifecycleTest, ARestoreWhoseCopyFailsKeepsBothSides) {
    fault::ScopedReset reset;
    FillEveryType(Block(1), m_individual);
    WriteBackup(true, {IdvRec::ORDER_ENTRY_DEFAULTS});
    fault::FailOnCall("db.step", 1);
    EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
    EXPECT_EQ(fault::CallCount("db.step"), 1);
    EXPECT_EQ(First(Block(1), IdvRec::ORDER_ENTRY_DEFAULTS, m_individual), 'L');
    EXPECT_TRUE(InBackup(true, "ldborddef.dat"));
    EXPECT_TRUE(Log().contains(" Restore of ldborddef.dat failed; its backup stays in "));
}

// The backup of a restore cannot be removed: nothing is restored, the backup stays and the
// failure is in the log. The next restore takes it in and removes it, and one after the day's
// record changed finds nothing to take in again.
TEST_F(LocalDBLifecycleTest, ARestoreWhoseBackupCannotBeRemovedIsReportedAndTakenInOnce) {
    fault::ScopedReset reset;
    FillEveryType(Block(1), m_individual);
    WriteBackup(true, {IdvRec::ORDER_ENTRY_DEFAULTS});
    // The copy is a part of the restore's transaction: the first commit is the removal's.
    fault::FailOnCall("db.commit", 1);
    EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
    fault::Reset();
    EXPECT_EQ(First(Block(1), IdvRec::ORDER_ENTRY_DEFAULTS, m_individual), 'L');
    EXPECT_TRUE(InBackup(true, "ldborddef.dat"));
    EXPECT_TRUE(Log().contains(" Restore of ldborddef.dat not done: its backup cannot be removed "
                               "from "));

    EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
    EXPECT_EQ(First(Block(1), IdvRec::ORDER_ENTRY_DEFAULTS, m_individual), 'B');
    EXPECT_FALSE(InBackup(true, "ldborddef.dat"));
    const DbTaskBlock& b = Block(1);
    const std::string today(54, 'T');
    ASSERT_EQ(zdb::RecFirst(IdvRec::ORDER_ENTRY_DEFAULTS, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(zdb::RecWrite(today.data(), b.task, b.dbn), zdb::kOkay);
    EXPECT_EQ(gLocalDB->RestoreOldOEDFromFile(1), 1);
    EXPECT_EQ(First(Block(1), IdvRec::ORDER_ENTRY_DEFAULTS, m_individual), 'T');
}
