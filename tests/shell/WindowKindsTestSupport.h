#pragma once

// The window-kind table's free flags, put back as the test found them when the keeper goes: a
// slot keeps its flag when its window goes, so a slot a test left free hands the next window
// made in it to the next command that opens its kind, and a logon marks every window free.

#include "shell/AppData.h"
#include "shell/WindowKindTable.h"
#include "shell/WindowKinds.h"

#include <array>

class KeptFreeFlags {
public:
    KeptFreeFlags() {
        for (int kind = 0; kind < kNumWindowKinds; ++kind)
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                m_found[kind][i] = gApp.m_WindowKinds.Slot(kind, i).bFree;
    }
    KeptFreeFlags(const KeptFreeFlags&) = delete;
    KeptFreeFlags& operator=(const KeptFreeFlags&) = delete;
    ~KeptFreeFlags() {
        for (int kind = 0; kind < kNumWindowKinds; ++kind)
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                gApp.m_WindowKinds.SetFree(kind, i, m_found[kind][i] != 0);
    }

private:
    std::array<std::array<int, WindowKindTable::kMaxInstances>, kNumWindowKinds> m_found{};
};
