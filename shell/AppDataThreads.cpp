// The application data's operations on the threads: their windows and the databases each
// thread opens on its own tasks.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/ShellInputs.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/RegistryKey.h"
#include "shell/WindowKinds.h"

#include <QFileInfo>

namespace {

constexpr int kCommonMarket = -1; // the market argument of the common database's task
constexpr char kAppDataThreadsCaption[] = "ZOVA-CDS";
constexpr char kUserFolderError[] = "Error while making the Local Database User Specific directory";
constexpr char kOpenCommonError[] = "Error while opening  common database for thread %d";
constexpr char kOpenIndividualError[] = "Error while opening  individual database for thread %d";
constexpr char kCloseCommonError[] = "Error while closing common database for thread %d";
// The setting that records where the user's databases are retained, by market.
constexpr const char* kRetentionDriveValue[kNumMarkets] = {"DBRetentionDrive",
                                                           "DBRetentionDrive_CD"};
constexpr char kRetentionDrive[] = "A";

bool ValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

// Callers take a negative slot to mean that the current thread is not one of the registered
// threads, and refuse to work on it.
int CallingSlot() {
    return gApp.GetThreadSlot(win::GetCurrentThreadId());
}

void AppDataThreadsShowError(const char* text) {
    win::MessageBox(0, QString::fromLatin1(text), QLatin1String(kAppDataThreadsCaption),
                    win::MB_OK);
}

// The format must hold exactly one %d, which receives the slot number.
void ReportThread(const char* format, int slot) {
    win::MessageBox(0, QString::asprintf(format, slot), QLatin1String(kAppDataThreadsCaption),
                    win::MB_OK);
}

// Opens a database on the calling thread's task of a market (kCommonMarket: the common one);
// a task whose open failed is closed again.
bool OpenOnThread(const QByteArray& name, const QByteArray& task, int market) {
    if (!gLocalDB) return false;
    const auto slot = static_cast<int16_t>(market);
    // OpenDatabase answers 0 for success, which is turned into true here; CloseOnThread below does
    // the same for closing.
    if (gLocalDB->OpenDatabase("", "", 0, name.constData(), "s", task.constData(), "", slot,
                               nullptr) == 0)
        return true;
    gLocalDB->CloseDatabase(slot, nullptr);
    return false;
}

bool CloseOnThread(int market) {
    return gLocalDB && gLocalDB->CloseDatabase(static_cast<int16_t>(market), nullptr) == 0;
}

// Opens a user's database on the calling thread's task of the market, named market, user and
// slot one after another.
bool OpenUserOnThread(int market, std::int32_t user, int slot) {
    // The numbers are joined without separators: market 1, user 25 and slot 3 give the task name
    // 1253. The slot keeps the names of different threads apart for the same user and market.
    const QByteArray task =
        QByteArray::number(market) + QByteArray::number(user) + QByteArray::number(slot);
    return OpenOnThread(CGlobalHandler::UserDatabaseName(user).toLatin1(), task, market);
}

// The market indexes the table of value names, so it must have been checked by the caller. If the
// key can't be opened, nothing is written and nobody is told.
void WriteRetentionDrive(int market) {
    CRegistryKey key;
    if (key.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kAppSettingsKey),
                 QString(), true))
        key.WriteString(QLatin1String(kRetentionDriveValue[market]),
                        QLatin1String(kRetentionDrive));
}

} // namespace

// The main thread's window is kept in a member of its own. The other slots are resolved through
// their thread id at each call, so an empty slot or a thread that can't be found gives 0.
win::HWND CAppData::GetThreadWindow(int slot) const {
    if (slot == 0) return m_hMainThreadWindow.load();
    if (slot < 0 || slot >= kThreadSlots) return 0;
    const win::DWORD id = m_nThreadSlots[slot].load();
    const win::CUIThread* thread = id ? win::CUIThread::FromThreadId(id) : nullptr;
    return thread ? thread->ThreadWindow() : 0;
}

// Works on the calling thread's own slot, with one open flag for each slot. A second call in the
// same thread returns 1 without reaching the database. The market argument plays no part, as the
// common database belongs to none.
int CAppData::OpenCommonDatabase(int) {
    const int slot = CallingSlot();
    if (slot < 0) return 0;
    if (m_bCommonDbOpen[slot]) return 1;
    const QByteArray task = QByteArray("CommCD") + QByteArray::number(slot);
    const bool opened = OpenOnThread(DbFiles::kCommonDbName, task, kCommonMarket);
    // After a failure the flag stays 0, so the next call tries again.
    m_bCommonDbOpen[slot] = opened ? 1 : 0;
    return opened ? 1 : 0;
}

int CAppData::CloseCommonDatabase() {
    const int slot = CallingSlot();
    if (slot < 0) return 0;
    if (!m_bCommonDbOpen[slot]) return 1;
    const bool closed = CloseOnThread(kCommonMarket);
    // A failed close leaves the flag set, so a later call tries the close again. A database that
    // was not open counts as closed.
    m_bCommonDbOpen[slot] = closed ? 0 : 1;
    return closed ? 1 : 0;
}

bool CAppData::HoldsUserDatabase(int slot, int market, std::int32_t user) const {
    // Both tests are needed: closing clears the flag but leaves the user id behind, so the id
    // alone would still name the last user.
    return m_bIndividualDbOpen[slot][market] && m_nIndividualDbUser[slot][market] == user;
}

// The slot must be the calling thread's own, because the open and close calls underneath act on
// the current thread whatever slot is passed.
int CAppData::OpenUserDatabaseOnThread(int slot, int market, std::int32_t user) {
    if (HoldsUserDatabase(slot, market, user)) return 1;
    // Another user's database is let go first: a database belongs to its user.
    if (m_bIndividualDbOpen[slot][market] && !CloseIndividualDatabase(market)) return 0;
    if (!OpenUserOnThread(market, user, slot)) return 0;
    m_nIndividualDbUser[slot][market] = user;
    m_bIndividualDbOpen[slot][market] = 1;
    return 1;
}

int CAppData::OpenIndividualDatabaseDay(const QString&, int market) {
    const int slot = CallingSlot();
    if (slot < 0 || !ValidMarket(market)) return 0;
    // The folder has to be made before the database in it can be opened. A result of 0 means
    // failure and is also kept in the member.
    m_nUserFolderResult = gHandler.CreateIndividualDatabase(market);
    if (m_nUserFolderResult == 0) {
        AppDataThreadsShowError(kUserFolderError);
        return 0;
    }
    return OpenUserDatabaseOnThread(slot, market, m_Sessions[market].m_nUserId);
}

int CAppData::OpenIndividualDatabase(int market) {
    const int slot = CallingSlot();
    if (slot < 0 || !ValidMarket(market)) return 0;
    // Asked before the open, because afterwards the answer would be yes in either case. It keeps
    // the restore steps below from running again for a database this thread already holds.
    const bool wasOpen = HoldsUserDatabase(slot, market, m_Sessions[market].m_nUserId);
    if (!OpenIndividualDatabaseDay(QString(), market)) return 0;
    if (wasOpen) return 1;
    // What the backup drive kept of an earlier installation comes in once, in this order.
    gHandlerShell.RestoreClientMaster(market);
    gHandlerShell.RestoreDebarredClients(market);
    gHandlerShell.RestoreUserDatabase(market);
    WriteRetentionDrive(market);
    return 1;
}

// Opens the database of a user who need not be the one logged on. Unlike OpenIndividualDatabase it
// makes no folder and restores nothing: without an existing folder the answer is 0.
int CAppData::OpenUserDatabase(int market, std::int32_t user) {
    const int slot = CallingSlot();
    if (slot < 0 || !ValidMarket(market)) return 0;
    if (HoldsUserDatabase(slot, market, user)) return 1;
    const QString root = gHandler.GetPath(market, DataPaths::kDatabaseRoot);
    const QString folder = root + QLatin1Char('\\') + CGlobalHandler::UserDatabaseName(user);
    if (root.isEmpty() || !QFileInfo(zfs::NativePath(folder)).isDir()) return 0;
    return OpenUserDatabaseOnThread(slot, market, user);
}

int CAppData::OpenStartupDatabase(int market) {
    if (!ValidMarket(market)) return 0;
    const QByteArray name =
        CGlobalHandler::UserDatabaseName(m_Sessions[market].m_nUserId).toLatin1();
    // One flag serves all markets, so the startup database must be closed with the market it was
    // opened with.
    m_bStartupDbOpen = OpenOnThread(name, QByteArrayLiteral("MainInit"), market) ? 1 : 0;
    return m_bStartupDbOpen;
}

int CAppData::CloseStartupDatabase(int market) {
    // An invalid market or a database that isn't open is reported as closed.
    if (!ValidMarket(market) || !m_bStartupDbOpen) return 1;
    m_bStartupDbOpen = CloseOnThread(market) ? 0 : 1;
    return m_bStartupDbOpen ? 0 : 1;
}

int CAppData::CloseIndividualDatabase(int market) {
    const int slot = CallingSlot();
    if (slot < 0 || !ValidMarket(market)) return 0;
    if (!m_bIndividualDbOpen[slot][market]) return 1;
    const bool closed = CloseOnThread(market);
    m_bIndividualDbOpen[slot][market] = closed ? 0 : 1;
    return closed ? 1 : 0;
}

// Results are dropped here, because a request may arrive as a message from another thread; the
// sender reads the open flags of the slot instead.
void CAppData::RunDatabaseRequest(win::UINT message, int market) {
    switch (message) {
    case Msg::OpenCommonDatabase:
        OpenCommonDatabase(market);
        break;
    case Msg::OpenIndividualDatabase:
        OpenIndividualDatabase(market);
        break;
    case Msg::CloseCommonDatabase:
        CloseCommonDatabase();
        break;
    case Msg::CloseIndividualDatabase:
        CloseIndividualDatabase(market);
        break;
    default:
        break;
    }
}

// The calling thread runs its own request directly; any other thread is asked through its window.
// Sending waits for the answer, so the callers can test the slot's flags straight afterwards.
// False means that the slot has no window and nothing was asked.
bool CAppData::RequestInSlot(int slot, win::UINT message, int market) {
    if (CallingSlot() == slot) {
        RunDatabaseRequest(message, market);
        return true;
    }
    const win::HWND window = GetThreadWindow(slot);
    if (!window || !win::IsWindow(window)) return false;
    win::SendMessage(window, message, static_cast<win::WPARAM>(market), 0);
    return true;
}

// Stops at the first thread that fails, leaving the threads before it open. Slots without a window
// are skipped and don't count as failures.
int CAppData::OpenCommonDatabaseAllThreads(int market) {
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        if (RequestInSlot(slot, Msg::OpenCommonDatabase, market) && !m_bCommonDbOpen[slot]) {
            ReportThread(kOpenCommonError, slot);
            return 0;
        }
    }
    return 1;
}

int CAppData::OpenIndividualDatabaseAllThreads(int market) {
    if (!ValidMarket(market)) return 0;
    // Another user's database still open in a thread is closed in all of them first, the reply
    // relay's locks let go as at any close.
    const std::int32_t user = m_Sessions[market].m_nUserId;
    // This pass only looks for a foreign user's database; one hit is enough, since the close
    // covers all slots.
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        if (m_bIndividualDbOpen[slot][market] && !HoldsUserDatabase(slot, market, user)) {
            CloseIndividualDatabaseAllThreads(market);
            break;
        }
    }
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        if (RequestInSlot(slot, Msg::OpenIndividualDatabase, market) &&
            !m_bIndividualDbOpen[slot][market]) {
            ReportThread(kOpenIndividualError, slot);
            return 0;
        }
    }
    return 1;
}

// Unlike opening, closing goes on after a failure, so that one stuck thread doesn't keep the
// others open. The result is 1 even then.
int CAppData::CloseCommonDatabaseAllThreads() {
    for (int slot = 0; slot < kThreadSlots; ++slot)
        if (RequestInSlot(slot, Msg::CloseCommonDatabase, 0) && m_bCommonDbOpen[slot])
            ReportThread(kCloseCommonError, slot);
    return 1;
}

int CAppData::CloseIndividualDatabaseAllThreads(int market) {
    if (!ValidMarket(market)) return 1;
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        // The interactive reply relay lets go of the database before its thread closes it.
        const WindowSlot relay = m_WindowKinds.Slot(kWndReplyRelay, 0);
        // The relay is matched by thread id, so it is told just before its own thread closes the
        // database, and not once for each slot.
        if (slot > 0 && relay.pWnd && relay.nThreadId == m_nThreadSlots[slot] &&
            win::IsWindow(relay.hWnd))
            win::SendMessage(relay.hWnd, Msg::CloseIndividualDatabase,
                             static_cast<win::WPARAM>(market), 0);
        if (RequestInSlot(slot, Msg::CloseIndividualDatabase, market) &&
            m_bIndividualDbOpen[slot][market])
            ReportThread(kCloseIndividualError, slot);
    }
    return 1;
}

void CAppData::InstallLocalDbInputs() {
    LocalDbShell::Inputs inputs = LocalDbInputs();
    // The list handles are looked up at each call and not copied now, because LoadSecurityCombos
    // destroys the lists and makes them anew. A list that doesn't exist gives 0.
    inputs.shortDescriptorList = [this] { return m_hDescriptorList.load(); };
    inputs.expiryList = [this] { return m_pExpiryList ? m_pExpiryList->GetSafeHwnd() : 0; };
    inputs.futureExpiryList = [this] {
        return m_pFutureExpiryList ? m_pFutureExpiryList->GetSafeHwnd() : 0;
    };
    inputs.tellUser = [this](const QString& text) { TellUser(text); };
    LocalDbShell::SetInputs(std::move(inputs));
}

void CAppData::TellUser(const QString& text) {
    const QByteArray line = text.toLatin1();
    // The size includes the terminating zero: a text of 4 characters is posted as 5 bytes.
    gHandler.PostDataMessage(m_WindowKinds.Slot(kWndMessageServer, 0).hWnd, Msg::StatusText,
                             Msg::kCurrentMarketText, line.constData(), int(line.size()) + 1);
}
