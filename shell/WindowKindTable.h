#pragma once

#include "platform/win/MsgTarget.h"
#include "shell/WindowKinds.h"

#include <array>
#include <mutex>
#include <vector>

// One registered window of a kind.
struct WindowSlot {
    win::CMsgTarget* pWnd = nullptr; // the window; null while the slot is empty
    win::HWND hWnd = 0;              // its handle when it registered: others post by it
    int bFree = 0;                   // 1: hidden and free to be taken for a new use
    win::DWORD nThreadId = 0;        // the user-interface thread that created the window
    unsigned char bThemed = 1;       // 0 keeps the kind's windows out of saved themes and schemes
};

// The windows of each kind that exist, with their owner threads and free flags.
// Windows register and unregister on their owner threads while the network windows read the
// table from theirs: every operation takes the table's mutex and copies what it returns, so a
// reader never sees a slot half written.
class WindowKindTable {
public:
    static constexpr int kMaxInstances = 5; // the largest per-kind limit

    // The windows of a kind at one moment, for routing without holding the lock.
    struct Snapshot {
        int count = 0;
        std::array<win::HWND, kMaxInstances> handles{};
        std::array<win::DWORD, kMaxInstances> threadIds{};
    };

    WindowKindTable();
    WindowKindTable(const WindowKindTable&) = delete;
    WindowKindTable& operator=(const WindowKindTable&) = delete;

    // Called on the thread that created the window: stores it, its handle and that thread in
    // the first empty slot of its kind, leaving the free and theme flags as they are. Returns
    // the slot index, or -1 when the kind's row is full or the kind is unknown.
    int Register(int kind, win::CMsgTarget* wnd);
    // Empties the slot (the owner thread has destroyed the window). False when it was empty.
    bool Unregister(int kind, int index);

    // The first free window among the kind's first `limit` slots, by its handle (0 when none);
    // its free flag is cleared. A handle stays safe to hold when the owner thread destroys the
    // window meanwhile: posts to it fail, and win::CMsgTarget::FromHandle on the owner thread
    // gives the object only while it is live.
    win::HWND GetFreeWindow(int kind, int limit);
    bool SetFree(int kind, int index, bool isFree);
    // The window's index within its kind's row, -1 when it is not registered there.
    int FindWindowIndex(int kind, const win::CMsgTarget* wnd) const;
    // Posts to the window of a slot; false when the slot is empty or its window is dead.
    bool PostToWindow(int kind, int index, win::UINT message, win::WPARAM wParam,
                      win::LPARAM lParam) const;

    int OpenCount(int kind) const;
    int MaxInstances(int kind) const;
    WindowSlot Slot(int kind, int index) const; // an empty slot for indexes out of range
    bool SetThemed(int kind, int index, bool themed);
    Snapshot Windows(int kind) const;
    // Sets the free flag of every slot of the kind that holds the window; the number of slots.
    int SetFreeAll(int kind, const win::CMsgTarget* wnd, bool isFree);
    // Empties a slot and moves the later slots of its row up by one, so that the row stays
    // filled from slot 0 (a pane removed from its frame). False when the slot was empty.
    bool RemoveSlot(int kind, int index);

private:
    static bool ValidKind(int kind) { return kind >= 0 && kind < kNumWindowKinds; }
    bool ValidSlot(int kind, int index) const;

    mutable std::mutex m_lock; // guards every member below
    std::vector<std::vector<WindowSlot>> m_rows;
    std::array<int, kNumWindowKinds> m_nOpen{}; // slots of each row holding a window
};
