#pragma once

#include "comm/TxRoute.h"
#include "shell/WindowKinds.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>

// The declared routes: each kind with the transaction codes it receives.
struct KindRoutes {
    int kind;
    std::initializer_list<std::int16_t> codes;
};
extern const std::span<const KindRoutes> kTxRoutes;

// Three tables sorted by code, table t serving the window kinds 30t to 30t + 29. Built once
// before any window exists and read-only afterwards, so the network threads search it without
// a lock.
class TxRoutingTable {
public:
    static constexpr int kTables = TxRouteTables::kTables;
    static constexpr int kMaxEntries = 200;
    static constexpr int kKindsPerTable = TxRouteTables::kKindsPerTable;
    using KindSet = std::bitset<kNumWindowKinds>;

    // Fills the tables from the declared routes: one entry per code and table, its mask the
    // union of every kind of the table that receives the code.
    void Build();
    // The kinds that receive a code: a binary search in each table, no allocation.
    KindSet KindsFor(std::int16_t code) const;
    // The filled part of each table, as the network windows are given them.
    TxRouteTables Tables() const;

    std::array<std::array<TxRouteEntry, kMaxEntries>, kTables> m_Entries{};
    std::array<int, kTables> m_nCount{};
};
