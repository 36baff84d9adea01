// The global handler's work on the local database's files: the common database's backup set and
// its restore, and the carry-overs of the copies an earlier installation left on the backup
// drive. Each is a copy of whole tables through the schema's file map, all or nothing; they open
// and close the threads' databases through the application data, so they live with the shell.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"

#include <QFileInfo>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr char kGlobalHandlerDatabasesCaption[] = "ZOVA-CDS";
constexpr char kCloseCommonFailed[] = "Error while closing  common database";
constexpr char kOpenCommonFailed[] = "Error while opening  common database";
constexpr char kOpenIndividualFailed[] = "Error while opening  Individual database";
constexpr char kCommonInUse[] =
    "The common database could not be closed in thread %d; the backup was not restored.";
constexpr int16_t kPrivateSlot = -2; // the slot of a database opened on a block of its own
constexpr int kGlobalHandlerDatabasesCommonMarket = -1;

void ShowBox(const QString& text) {
    win::MessageBox(0, text, QLatin1String(kGlobalHandlerDatabasesCaption), win::MB_OK);
}

std::string Native(const QString& path) {
    return zfs::NativePath(path).toStdString();
}

std::vector<std::string> Names(std::span<const char* const> files) {
    return {files.begin(), files.end()};
}

// The common database's backup set: the data and key files the global handler names (its
// schema is the program's own and is not copied).
std::vector<std::string> BackupSet() {
    std::vector<std::string> names;
    for (const QByteArray& padded : gHandler.FileNameTable(CGlobalHandler::DatabaseFiles)) {
        const QByteArray name = padded.trimmed();
        if (name != DbFiles::kCommonSchema) names.push_back(name.toStdString());
    }
    return names;
}

// Where the backup set is kept: the common database's data file in the BACKUP folder.
std::string BackupDataFile(int market) {
    return zdb::DataFilePath(Native(gHandler.GetPath(market, DataPaths::kDatabaseBackup)),
                             DbFiles::kCommonDbName);
}

// The common database opened on a task of its own for the length of one copy.
class PrivateCommonDatabase {
public:
    PrivateCommonDatabase() {
        m_bOpen = gLocalDB && gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s",
                                                     "CommBkp", "", kPrivateSlot, &m_block) == 0;
    }
    ~PrivateCommonDatabase() {
        if (gLocalDB) gLocalDB->CloseDatabase(kPrivateSlot, &m_block);
    }
    PrivateCommonDatabase(const PrivateCommonDatabase&) = delete;
    PrivateCommonDatabase& operator=(const PrivateCommonDatabase&) = delete;

    bool IsOpen() const { return m_bOpen; }
    zdb::TaskHandle Task() const { return m_block.task; }
    int Dbn() const { return m_block.dbn; }

private:
    DbTaskBlock m_block;
    bool m_bOpen = false;
};

// Takes one retained table of the backup drive's common copy into the calling thread's common
// database; it leaves the copy as it comes in. True when it came in; false when there was none
// or it could not come in (then it stays retained for a later open).
bool CarryRetainedCommonTable(int market, const DbFiles::CarryOver& carry) {
    const DbTaskBlock* common = CurrentThreadBlock(kGlobalHandlerDatabasesCommonMarket);
    if (!common || !common->task || !gLocalDB) return false;
    const std::string retained = zdb::DataFilePath(
        Native(gHandler.GetDBFolderPath(market, QString(), false, true)), DbFiles::kCommonDbName);
    const std::vector<std::string> files = Names(carry.files);
    if (zdb::FilesExist(files, retained, common->task, common->dbn) != zdb::kOkay) return false;
    return gLocalDB->CarryTablesIn(kGlobalHandlerDatabasesCommonMarket, retained, {&carry, 1}) ==
           DbResult::kDone;
}

} // namespace

int CGlobalHandlerShell::BackupCommonDatabase(int market) {
    gApp.OpenCommonDatabase(market);
    if (!gLocalDB || gLocalDB->IsSecurityTableEmpty() != DbResult::kDone) return 1;
    if (!gApp.CloseCommonDatabase()) ShowBox(QLatin1String(kCloseCommonFailed));
    zfs::CreateFolder(
        gHandler.GetPath(market, DataPaths::kDatabaseBackup)); // an existing one stays
    const PrivateCommonDatabase db;
    if (!db.IsOpen()) return 1;
    return zdb::CopyFilesOut(BackupSet(), BackupDataFile(market), db.Task(), db.Dbn()) == zdb::kOkay
               ? 0
               : 1;
}

int CGlobalHandlerShell::RestoreCommonDatabase(int market) {
    m_bCommonRestoreTried = 1;
    const std::string backup = BackupDataFile(market);
    {
        const PrivateCommonDatabase db;
        if (!db.IsOpen() || zdb::FilesExist(BackupSet(), backup, db.Task(), db.Dbn()) != zdb::kOkay)
            return 1;
    }
    // Its tables are replaced while no thread has the database open: the other threads close
    // it for the copy and open it again afterwards; one that cannot close it stops the restore.
    const int self = gApp.GetThreadSlot(win::GetCurrentThreadId());
    std::array<bool, CAppData::kThreadSlots> reopen{};
    int busy = -1;
    for (int slot = 0; slot < CAppData::kThreadSlots && busy < 0; ++slot) {
        if (slot == self || !gApp.m_bCommonDbOpen[slot]) continue;
        reopen[static_cast<size_t>(slot)] =
            gApp.RequestInSlot(slot, Msg::CloseCommonDatabase, market);
        if (gApp.m_bCommonDbOpen[slot]) busy = slot;
    }
    int copied = zdb::kErrAccess;
    if (busy < 0) {
        if (!gApp.CloseCommonDatabase()) ShowBox(QLatin1String(kCloseCommonFailed));
        const PrivateCommonDatabase db;
        if (db.IsOpen())
            copied =
                zdb::CopyFilesIn(BackupSet(), backup, zdb::CopyMode::Replace, db.Task(), db.Dbn());
    }
    for (int slot = 0; slot < CAppData::kThreadSlots; ++slot)
        if (reopen[static_cast<size_t>(slot)])
            gApp.RequestInSlot(slot, Msg::OpenCommonDatabase, market);
    if (busy >= 0) {
        ShowBox(QString::asprintf(kCommonInUse, busy));
        return 1;
    }
    if (copied != zdb::kOkay) return 2;
    if (!gApp.OpenCommonDatabase(market)) {
        ShowBox(QLatin1String(kOpenCommonFailed));
        return 1;
    }
    if (!gApp.OpenIndividualDatabase(market)) {
        ShowBox(QLatin1String(kOpenIndividualFailed));
        return 1;
    }
    // A backup that restores no contracts is of no use; one the database could not be read
    // after stays for a later attempt.
    if (const int16_t contracts = gLocalDB->IsSecurityTableEmpty(); contracts != DbResult::kDone) {
        if (contracts == DbResult::kFailed) DeleteCommonBackup(market);
        return 1;
    }
    gLocalDB->ReinitParticipantIfEmpty();
    gLocalDB->SetDbInitMark();
    return 0;
}

void CGlobalHandlerShell::DeleteCommonBackup(int market) const {
    zfs::CreateFolder(gHandler.GetPath(market, DataPaths::kDatabaseBackup));
    zfs::DeleteFile(QString::fromStdString(BackupDataFile(market)));
}

void CGlobalHandlerShell::RestoreClientMaster(int market) const {
    CarryRetainedCommonTable(market, DbFiles::kClientMasterCarry);
}

void CGlobalHandlerShell::RestoreDebarredClients(int market) const {
    // The retained copy's schema goes with its last table.
    if (CarryRetainedCommonTable(market, DbFiles::kDebarredClientCarry))
        zfs::DeleteFile(
            gHandler.GetDBFolderPath(market, QLatin1String(DbFiles::kCommonSchema), false, true));
}

void CGlobalHandlerShell::RestoreUserDatabase(int market) const {
    QString folder = gHandler.GetDBFolderPath(market, QString(), true, true);
    folder.chop(1); // the trailing separator
    if (!QFileInfo(zfs::NativePath(folder)).isDir() || !gLocalDB) return;
    // The windows take their standard places in a user folder taken over.
    gApp.m_bNewUserFolder = 1;
    const std::string retained = zdb::DataFilePath(
        Native(folder),
        CGlobalHandler::UserDatabaseName(gApp.m_Sessions[market].m_nUserId).toStdString());
    if (gLocalDB->CarryTablesIn(static_cast<int16_t>(market), retained,
                                DbFiles::kUserDatabaseCarry) != DbResult::kDone)
        return; // kept for a later open
    // Its tables left with the carry-over; a folder that stays is reported.
    gHandler.DeleteFolderTree(folder);
    if (QFileInfo::exists(zfs::NativePath(folder)))
        gHandler.WriteApplicationLog(QStringLiteral("Retained user folder %1 could not be deleted")
                                         .arg(folder)
                                         .toLocal8Bit());
}
