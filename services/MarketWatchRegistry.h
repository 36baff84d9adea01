#pragma once

#include <QStringList>
#include <array>
#include <cstddef>
#include <vector>

// The user's market watches: up to five entries in order of creation, each {id, row count}.
// id > 0: open; id < 0: closed (its number is -id), kept so that it can be reopened by name;
// id 0: free. The names run parallel to the entries. Used on the GUI thread, and by the
// market-watch store window on its own thread only while the GUI thread waits for its answer.
struct MarketWatchRegistry {
    static constexpr int kMaxEntries = 5;
    static constexpr int kMaxRows = 500; // a stored row count above this reads as 0

    std::vector<std::array<int, 2>> entries;
    QStringList names;

    MarketWatchRegistry()
        : entries(kMaxEntries, std::array<int, 2>{0, -1}), names(kMaxEntries, QString()) {}
};

// The contract last selected in a market watch: a 64-byte text record that the market watch
// fills and other windows read.
struct ContractDescriptor {
    char bytes[64];
};
static_assert(sizeof(ContractDescriptor) == 64);
