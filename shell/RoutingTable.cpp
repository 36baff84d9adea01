/*
 * Turns the declared lists of transaction codes per window kind into code-ordered lookup tables,
 * and answers which kinds receive a given code. Build inverts the lists, merging the kinds that
 * share a code into one bit mask per table, then sorts. KindsFor unpacks the masks into kind
 * numbers again, and Tables hands out views of the same storage. Build has to finish before either
 * is used, since the search relies on the sorted order.
 */
#include "shell/RoutingTable.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A kind must lie between 0 and 89, as Build derives the table index from it without a check. The
// order of kinds and codes is free, because Build merges and sorts them.
const KindRoutes kRoutes[] = {
    {1, {1111, 1601, 2301, 2311, 5134, 5327, 6503, 6585, 7203, 7206, 7304,
         7305, 7306, 7307, 7308, 7309, 7320, 7321, 7324, 7325, 7326}},
    {5, {1021, 6013, 7200, 7305}},
    {6, {1201, 7213}},
    {8, {1023, 7211}},
    {9, {1001, 1011, 1021}},
    {12, {6581, 7200}},
    {14, {1131, 7130, 7201, 7202}},
    {15, {1201, 7325, 7326}},
    {16, {6581, 7200, 7208, 7211, 7214}},
    {17, {1001, 1772}},
    // The order window also hears the refusals of what it sent, to take back its "complete".
    {20, {1711, 1721, 1731, 1741, 2042, 2061, 2072}},
    {21, {1723, 1725}},
    {22, {1701, 5439, 5441, 5446, 5561, 5566, 5570}},
    {23, {6511, 6521, 6522, 6531}},
    {24, {1131, 7130, 7200, 7201, 7202, 7211, 7213, 7305}},
    // The offline order list (26) also takes an order's confirmation (2073) and fills (2222):
    // either tells it that the exchange holds the order it sent.
    {26, {2001, 2003, 2021, 2073, 2081, 2101, 2222, 9021}},
    {27, {2001, 2003, 2005, 2007, 2008, 2009, 2011, 2012, 2021, 2023, 2025, 2027, 2029, 2031,
          2033, 2035, 2041, 2042, 2044, 2061, 2071, 2072, 2073, 2074, 2075, 2076, 2077, 2078,
          2081, 2101, 2103, 2104, 2105, 2107, 2119, 2124, 2125, 2126, 2127, 2128, 2129, 2130,
          2131, 2132, 2133, 2134, 2135, 2136, 2137, 2138, 2154, 2155, 2156, 2162, 2170, 2171,
          2172, 2173, 2212, 2222, 2231, 2282, 2286, 2287, 2288, 2292, 2321, 4001, 4002, 4006,
          4007, 4009, 4010, 4501, 4502, 4504, 4505, 4506, 4507, 4508, 4509, 4510, 4511, 4512,
          5294, 5295, 5428, 5439, 5441, 5442, 5446, 5447, 5483, 5484, 5561, 5566, 5570, 5717,
          5719, 5720, 5722, 5731, 5733, 5772, 6013, 6501, 6502, 6511, 6521, 6522, 6531, 6571,
          6581, 6583, 6584, 6585, 7011, 7021, 7031, 7322, 9002, 9004, 9010, 9011}},
    {28, {1041}},
    {30, {1121}},
    {31, {1241}},
    {32, {1071}},
    {33, {1061, 1141}},
    {35, {1101}},
    {36, {1776}},
    {37, {1051}},
    {40, {1031}},
    {42,
     {1021, 1062, 1821, 1824, 1827, 1833, 1836, 1837, 1838, 1839, 1862, 1901, 1992, 1993, 5294,
      6013, 7305}},
    {44, {1001}},
    {45, {1171}},
    {46, {2101, 2104, 5303, 5305, 5719}},
    {47, {1091, 6581, 6582}},
    {49, {1301, 7211}},
    {50, {1073, 7205}},
    {51, {1064, 5111, 5113, 5115, 5731, 5733}},
    {52, {5127, 5134, 5255, 5722, 5733, 5772}},
    {53, {5123, 5125, 5717}},
    {54, {5127, 5129, 5720, 5731}},
    {55, {1783, 1785}},
    {56, {4001, 4002, 4006, 4007, 4009, 4010}},
    {57, {4001, 4002, 9021}},
    {58, {7202}},
    {59, {7208}},
    {60, {5297}},
    {61, {7208, 7214, 7215, 7216}},
    {63, {5127, 5585, 5724}},
    // The trade log (64) and the order log (65) take their answers from the reply relay, once
    // they are stored.
    {66, {5319}},
    // The close-out order dialog hears the refusals of what it sent, to take back its "complete".
    {69, {2042}},
    {71, {5136, 5323, 5741}},
    {72, {5127, 5278, 5299, 5739, 5745}},
    {73, {1021, 1681, 1683, 1685, 1687, 1689}},
    {74, {6013, 7200, 7305}},
    {75, {1772}},
    {76, {5117, 5119, 5428}},
};

} // namespace

const std::span<const KindRoutes> kTxRoutes(kRoutes);

void TxRoutingTable::Build() {
    m_nCount.fill(0);
    for (const KindRoutes& route : kTxRoutes) {
        const int t = route.kind / kKindsPerTable;
        // Kind 42 falls in table 1 and gets bit 42 - 30 + 1 = 13. Bit 0 stays unused, so the 30
        // kinds of a table take bits 1 to 30; KindsFor has to apply the same shift.
        const std::uint32_t bit = 1u << (route.kind - t * kKindsPerTable + 1);
        auto& table = m_Entries[t];
        for (const std::int16_t code : route.codes) {
            TxRouteEntry* const end = table.data() + m_nCount[t];
            // The search is linear because the entries are still in order of arrival. A miss
            // returns end, which is also the slot for the new entry, hence the check for a full
            // table before the write.
            TxRouteEntry* entry = std::find_if(
                table.data(), end, [code](const TxRouteEntry& e) { return e.nTransCode == code; });
            if (entry == end) {
                // The declared routes are fixed data: exceeding a table is a programming error.
                if (m_nCount[t] == kMaxEntries) throw std::length_error("routing table full");
                *entry = TxRouteEntry{code, 0, 1};
                ++m_nCount[t];
            }
            entry->nKindMask |= bit;
        }
    }
    for (int t = 0; t < kTables; ++t) {
        // Sorts the filled part alone; the zeroed slots behind it would otherwise move to the
        // front and push real codes out of the counted range.
        std::sort(m_Entries[t].begin(), m_Entries[t].begin() + m_nCount[t],
                  [](const TxRouteEntry& a, const TxRouteEntry& b) {
                      return a.nTransCode < b.nTransCode;
                  });
    }
}

// Code 7305 is found in all three tables: kinds 1, 5 and 24 in table 0, 42 in table 1 and 74 in
// table 2. A code without a route gives an empty set.
TxRoutingTable::KindSet TxRoutingTable::KindsFor(std::int16_t code) const {
    const TxRouteTables tables = Tables();
    KindSet kinds;
    for (int t = 0; t < kTables; ++t) {
        const TxRouteEntry* entry = tables.Find(t, code);
        if (!entry || entry->bEnabled != 1) continue;
        for (int k = 0; k < kKindsPerTable; ++k) {
            if (entry->nKindMask & (1u << (k + 1))) kinds.set(t * kKindsPerTable + k);
        }
    }
    return kinds;
}

// The spans point into m_Entries, so this object must outlive them and Build must not run while
// they are in use.
TxRouteTables TxRoutingTable::Tables() const {
    TxRouteTables tables;
    for (int t = 0; t < kTables; ++t)
        tables.tables[std::size_t(t)] = std::span<const TxRouteEntry>(
            m_Entries[std::size_t(t)].data(), std::size_t(m_nCount[std::size_t(t)]));
    return tables;
}
