/*
 * Keeps a fixed row of slots for each window kind, through which code on different threads finds,
 * claims and posts to open windows. Registering puts a window into a slot and yields the index
 * that later calls use; unregistering empties the slot in place, so other indices hold, while
 * removing a slot shifts the later ones down. A count of open windows per kind is kept in step
 * with the filled slots. One lock guards rows and counts, and readers get copies.
 */
#include "shell/WindowKindTable.h"

#include "platform/win/MessageQueue.h"

#include <algorithm>

WindowKindTable::WindowKindTable() : m_rows(kNumWindowKinds) {
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        m_rows[kind].resize(MaxWindowInstances(kind));
    }
    // Registering leaves bFree alone, so a mark set before any window exists is still there when
    // one takes the slot.
    m_rows[kWndChartsDlg][0].bFree = 1;
}

// Takes no lock itself; the callers here already hold it.
bool WindowKindTable::ValidSlot(int kind, int index) const {
    return ValidKind(kind) && index >= 0 && index < static_cast<int>(m_rows[kind].size());
}

int WindowKindTable::Register(int kind, win::CMsgTarget* wnd) {
    if (!ValidKind(kind) || wnd == nullptr) return -1;
    std::lock_guard guard(m_lock);
    auto& row = m_rows[kind];
    // The first empty slot rather than the slot at the open count: after a window in the
    // middle of the row is destroyed, that slot is the one that is empty.
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].pWnd == nullptr) {
            row[i].pWnd = wnd;
            row[i].hWnd = wnd->GetSafeHwnd();
            // Records the calling thread, so a window has to be registered from the thread it
            // belongs to.
            row[i].nThreadId = win::GetCurrentThreadId();
            ++m_nOpen[kind];
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool WindowKindTable::Unregister(int kind, int index) {
    std::lock_guard guard(m_lock);
    if (!ValidSlot(kind, index) || m_rows[kind][index].pWnd == nullptr) return false;
    m_rows[kind][index].pWnd = nullptr;
    m_rows[kind][index].hWnd = 0;
    m_rows[kind][index].nThreadId = 0;
    --m_nOpen[kind];
    return true;
}

// Looks only at the first limit slots: with limit 3 and a row of 5, slots 0 to 2. Returns 0 when
// none is both open and free.
win::HWND WindowKindTable::GetFreeWindow(int kind, int limit) {
    if (!ValidKind(kind)) return 0;
    std::lock_guard guard(m_lock);
    auto& row = m_rows[kind];
    const int end = std::min(limit, static_cast<int>(row.size()));
    for (int i = 0; i < end; ++i) {
        if (row[i].pWnd != nullptr && row[i].bFree) {
            // Cleared under the same lock as the test, so two threads cannot claim one window. It
            // stays claimed until marked free again.
            row[i].bFree = 0;
            return row[i].hWnd;
        }
    }
    return 0;
}

bool WindowKindTable::SetFree(int kind, int index, bool isFree) {
    std::lock_guard guard(m_lock);
    if (!ValidSlot(kind, index)) return false;
    m_rows[kind][index].bFree = isFree ? 1 : 0;
    return true;
}

int WindowKindTable::FindWindowIndex(int kind, const win::CMsgTarget* wnd) const {
    if (!ValidKind(kind) || wnd == nullptr) return -1;
    std::lock_guard guard(m_lock);
    const auto& row = m_rows[kind];
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].pWnd == wnd) return static_cast<int>(i);
    }
    return -1;
}

int WindowKindTable::OpenCount(int kind) const {
    if (!ValidKind(kind)) return 0;
    std::lock_guard guard(m_lock);
    return m_nOpen[kind];
}

int WindowKindTable::MaxInstances(int kind) const {
    if (!ValidKind(kind)) return 0;
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_rows[kind].size());
}

WindowSlot WindowKindTable::Slot(int kind, int index) const {
    std::lock_guard guard(m_lock);
    if (!ValidSlot(kind, index)) return WindowSlot{};
    return m_rows[kind][index];
}

bool WindowKindTable::SetThemed(int kind, int index, bool themed) {
    std::lock_guard guard(m_lock);
    if (!ValidSlot(kind, index)) return false;
    m_rows[kind][index].bThemed = themed ? 1 : 0;
    return true;
}

WindowKindTable::Snapshot WindowKindTable::Windows(int kind) const {
    Snapshot out;
    if (!ValidKind(kind)) return out;
    std::lock_guard guard(m_lock);
    for (const WindowSlot& slot : m_rows[kind]) {
        // Handles are packed, so a position in the snapshot is not a slot index: with slots 0 and
        // 2 open, slot 2 lands at position 1.
        if (slot.pWnd != nullptr && out.count < kMaxInstances) {
            out.handles[out.count] = slot.hWnd;
            out.threadIds[out.count] = slot.nThreadId;
            ++out.count;
        }
    }
    return out;
}

bool WindowKindTable::PostToWindow(int kind, int index, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) const {
    // Slot copies under the lock and releases it before the post.
    const win::HWND hwnd = Slot(kind, index).hWnd;
    // The handle, not the object: a window its owner is destroying meanwhile is a dead handle.
    return hwnd != 0 && win::PostMessage(hwnd, message, wParam, lParam);
}

int WindowKindTable::SetFreeAll(int kind, const win::CMsgTarget* wnd, bool isFree) {
    if (!ValidKind(kind) || wnd == nullptr) return 0;
    std::lock_guard guard(m_lock);
    int marked = 0;
    for (WindowSlot& slot : m_rows[kind]) {
        // No stop at the first match, because registering does not refuse a window that already
        // has a slot.
        if (slot.pWnd == wnd) {
            slot.bFree = isFree ? 1 : 0;
            ++marked;
        }
    }
    return marked;
}

bool WindowKindTable::RemoveSlot(int kind, int index) {
    std::lock_guard guard(m_lock);
    if (!ValidSlot(kind, index) || m_rows[kind][index].pWnd == nullptr) return false;
    auto& row = m_rows[kind];
    // Closes the gap: removing index 1 of 4 moves 2 to 1 and 3 to 2, so indices held for later
    // windows go stale.
    std::move(row.begin() + index + 1, row.end(), row.begin() + index);
    row.back() = WindowSlot{};
    --m_nOpen[kind];
    return true;
}
