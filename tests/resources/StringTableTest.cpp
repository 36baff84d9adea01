/*
 * Checks the string table two ways: its entry list against itself through Load, then fixed ids
 * against literal texts and misses.
 */
#include "resources/StringTable.h"
#include "resources/StringIds.h"

#include <gtest/gtest.h>

#include <set>

TEST(StringTable, EntriesAreInIdOrderWithoutDuplicatesAndEveryOneLoads) {
    const auto entries = StringTable::Entries();
    // An empty table would let both loops below pass without checking anything.
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].id, entries[i].id) << "entry " << i;
    for (const auto& e : entries)
        EXPECT_EQ(StringTable::Load(e.id), QByteArray(e.text)) << e.id;
}

TEST(StringTable, MonthsAndUnknownIds) {
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Month ids are one-based, the array zero-based: m = 1 loads base + 1 and expects months[0],
    // "JAN".
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(StringTable::Load(std::uint16_t(IDS_MONTH_BASE + m)), QByteArray(months[m - 1]));
    EXPECT_EQ(StringTable::Load(IDS_DATE_PLACEHOLDER), QByteArray("DDMMMYYYY"));
    // The base itself is no month; isNull, unlike isEmpty, tells a missing id from an empty text.
    EXPECT_TRUE(StringTable::Load(IDS_MONTH_BASE).isNull());
    EXPECT_TRUE(StringTable::Load(1).isNull());
    EXPECT_TRUE(StringTable::LoadString(65535).isEmpty());
}
