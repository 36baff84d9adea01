#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

// Which window kinds receive a host message, by its transaction code.
struct TxRouteEntry {
    std::int16_t nTransCode;
    std::uint32_t nKindMask; // bit k + 1: kind 30t + k of table t receives the message
    std::uint16_t bEnabled;  // 1: the entry routes
};

// The three routing tables as the network windows search them: table t holds its entries in
// ascending order of code and names the window kinds 30t to 30t + 29.
struct TxRouteTables {
    static constexpr int kTables = 3;
    static constexpr int kKindsPerTable = 30;

    std::array<std::span<const TxRouteEntry>, kTables> tables;

    // The entry of the code in table t, or null.
    const TxRouteEntry* Find(int t, std::int16_t code) const {
        const std::span<const TxRouteEntry> table = tables[std::size_t(t)];
        const auto it = std::lower_bound(
            table.begin(), table.end(), code,
            [](const TxRouteEntry& e, std::int16_t c) { return e.nTransCode < c; });
        return it == table.end() || it->nTransCode != code ? nullptr : &*it;
    }
};
