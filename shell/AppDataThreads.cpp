// The application data's operations on the threads: their windows and the databases each
// thread opens on its own tasks.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "shell/AppData.h"

namespace {

constexpr int kCommonMarket = -1; // the market argument of the common database's task
constexpr char kUserDbPrefix[] = "User";

bool ValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

} // namespace

win::HWND CAppData::GetThreadWindow(int slot) const {
    if (slot == 0) return m_hMainThreadWindow.load();
    if (slot < 0 || slot >= kThreadSlots) return 0;
    const win::DWORD id = m_nThreadSlots[slot].load();
    const win::CUIThread* thread = id ? win::CUIThread::FromThreadId(id) : nullptr;
    return thread ? thread->ThreadWindow() : 0;
}

int CAppData::OpenCommonDatabase(int) {
    const int slot = GetThreadSlot(win::GetCurrentThreadId());
    if (slot < 0 || !gLocalDB) return 0;
    if (m_bCommonDbOpen[slot]) return 1;
    const QByteArray task = QByteArray("CommCD") + QByteArray::number(slot);
    const bool opened = gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s",
                                               task.constData(), "", kCommonMarket, nullptr) == 0;
    m_bCommonDbOpen[slot] = opened ? 1 : 0;
    return opened ? 1 : 0;
}

int CAppData::CloseCommonDatabase() {
    const int slot = GetThreadSlot(win::GetCurrentThreadId());
    if (slot < 0 || !gLocalDB) return 0;
    if (!m_bCommonDbOpen[slot]) return 1;
    const bool closed = gLocalDB->CloseDatabase(kCommonMarket, nullptr) == 0;
    m_bCommonDbOpen[slot] = closed ? 0 : 1;
    return closed ? 1 : 0;
}

// Stand-in until the user folders exist: opens the user's database of the market where it is,
// without making the user's folder first or taking retained data over afterwards.
int CAppData::OpenIndividualDatabase(int market) {
    const int slot = GetThreadSlot(win::GetCurrentThreadId());
    if (slot < 0 || !ValidMarket(market) || !gLocalDB) return 0;
    if (m_bIndividualDbOpen[slot][market]) return 1;
    const std::int32_t user = m_Sessions[market].m_nUserId;
    const QByteArray name = kUserDbPrefix + QByteArray::number(user);
    const QByteArray task =
        QByteArray::number(market) + QByteArray::number(user) + QByteArray::number(slot);
    const bool opened = gLocalDB->OpenDatabase("", "", 0, name.constData(), "s", task.constData(),
                                               "", static_cast<int16_t>(market), nullptr) == 0;
    m_bIndividualDbOpen[slot][market] = opened ? 1 : 0;
    return opened ? 1 : 0;
}

int CAppData::CloseIndividualDatabase(int market) {
    const int slot = GetThreadSlot(win::GetCurrentThreadId());
    if (slot < 0 || !ValidMarket(market) || !gLocalDB) return 0;
    if (!m_bIndividualDbOpen[slot][market]) return 1;
    const bool closed = gLocalDB->CloseDatabase(static_cast<int16_t>(market), nullptr) == 0;
    m_bIndividualDbOpen[slot][market] = closed ? 0 : 1;
    return closed ? 1 : 0;
}
