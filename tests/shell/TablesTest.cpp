// Walks the shell's declared tables: routing, restriction classes and window kinds.
#include "shell/AppData.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Turns the bit set into a set of kind numbers, so that a failed comparison prints the kinds
// themselves.
std::set<int> Kinds(const TxRoutingTable::KindSet& set) {
    std::set<int> kinds;
    for (int k = 0; k < kNumWindowKinds; ++k) {
        if (set.test(k)) kinds.insert(k);
    }
    return kinds;
}

class RoutingTableTest : public ::testing::Test {
protected:
    void SetUp() override { table.Build(); }
    TxRoutingTable table;
};

TEST_F(RoutingTableTest, EveryDeclaredRouteIsFoundAndNothingElse) {
    // Built from the declarations independently of the table. A code declared under several kinds
    // collects them all, as 7325 does with 1 and 15.
    std::map<std::int16_t, std::set<int>> expected;
    for (const KindRoutes& route : kTxRoutes) {
        ASSERT_GE(route.kind, 0);
        ASSERT_LT(route.kind, kNumWindowKinds);
        for (const std::int16_t code : route.codes)
            expected[code].insert(route.kind);
    }
    // Counts distinct codes, so a declaration that brings in a new code has to change this number
    // as well.
    EXPECT_EQ(expected.size(), 229u);
    for (const auto& [code, kinds] : expected) {
        EXPECT_EQ(Kinds(table.KindsFor(code)), kinds) << "code " << code;
    }
    for (int t = 0; t < TxRoutingTable::kTables; ++t) {
        // Fatal on failure, because the loop below uses the count as its index limit into the
        // entries.
        ASSERT_LE(table.m_nCount[t], TxRoutingTable::kMaxEntries);
        for (int i = 0; i < table.m_nCount[t]; ++i) {
            const TxRouteEntry& e = table.m_Entries[t][i];
            // Bit 0 stays clear in every mask, and a code without any kind in a table gets no
            // entry there.
            EXPECT_EQ(e.nKindMask & 1u, 0u);
            EXPECT_NE(e.nKindMask, 0u);
            if (i > 0) {
                // Strictly ascending, so the entries are sorted and no code occurs twice within
                // one table.
                EXPECT_LT(table.m_Entries[t][i - 1].nTransCode, e.nTransCode);
            }
        }
    }
}

TEST_F(RoutingTableTest, LookupsOfNamedCodes) {
    const struct {
        std::int16_t code;
        std::set<int> kinds;
    } cases[] = {
        {7200, {5, 12, 16, 24, 74}}, // across tables 0 and 2
        {2301, {1}},
        {7325, {1, 15}}, // declared twice with different kinds: the union routes
        {6585, {1, 27}},
        {1121, {30}}, // the first kind of table 1
        {1001, {9, 17, 44}},
        {5127, {52, 54, 63, 72}},
        {1021, {5, 9, 42, 73}}, // the best five prices of market by price and by aggregate
        {1689, {73}},           // the last market-by-aggregate reply
        {2042, {20, 27, 69}},   // an order's refusal: the order windows and the message area
        {9999, {}},
        {0, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kinds(table.KindsFor(c.code)), c.kinds) << "code " << c.code;
    }
}

TEST(RestrictionTable, EveryClassRefusesExactlyItsIds) {
    CAppData app;
    std::set<int> classes;
    for (const RestrictionClass& rc : kRestrictionClasses) {
        // The insertion fails on a class already seen, so a class declared twice is caught here.
        EXPECT_TRUE(classes.insert(rc.nClass).second);
        ASSERT_GE(rc.nClass, 0);
        ASSERT_LT(rc.nClass, kRestrictionClassCount);
        const std::set<int> ids(rc.functionIds);
        // Ids 0 to 89 fill three words of 30 bits. Checking both set and clear bits also catches
        // an id refused without being declared.
        for (int id = 0; id < 90; ++id) {
            const bool set = (app.m_nRestrictionMask[rc.nClass][CAppData::FunctionWord(id)] >>
                              CAppData::FunctionBit(id)) &
                             1u;
            EXPECT_EQ(set, ids.count(id) == 1) << "class " << rc.nClass << " id " << id;
        }
    }
    // The class numbers are distinct and in range, so an equal count means that none is left out.
    EXPECT_EQ(classes.size(), static_cast<std::size_t>(kRestrictionClassCount));
}

// Bits start at 1, so id 29 is bit 30 of word 0 and id 30 is bit 1 of word 1. For 90 and 120 the
// expected bits equal id + 1 modulo 32: 91 gives 27 and 121 gives 25.
TEST(RestrictionTable, FunctionIdToWordAndBit) {
    const struct {
        int id, word, bit;
    } cases[] = {{0, 0, 1},   {29, 0, 30}, {30, 1, 1},
                 {77, 2, 18}, {89, 2, 30}, {90, 0, 27}, // 90 and above fall into word 0
                 {120, 0, 25}};
    for (const auto& c : cases) {
        EXPECT_EQ(CAppData::FunctionWord(c.id), c.word) << c.id;
        EXPECT_EQ(CAppData::FunctionBit(c.id), c.bit) << c.id;
    }
}

TEST(WindowKinds, LimitsOfEveryKind) {
    WindowKindTable table;
    int total = 0;
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        const int expected = kind == kWndMessage || kind == kWndMBP ? 2
                             : kind == kWndMarketWatch              ? 5
                                                                    : 1;
        EXPECT_EQ(table.MaxInstances(kind), expected) << kind;
        EXPECT_EQ(table.OpenCount(kind), 0);
        EXPECT_EQ(table.Slot(kind, 0).bThemed, 1);
        total += table.MaxInstances(kind);
    }
    // One instance for each of 78 kinds, one more each for kWndMessage and kWndMBP, and four more
    // for the market watch: 84.
    EXPECT_EQ(total, 78 + 1 + 1 + 4);
    // A kind outside the table has no instances, on either side of the range.
    EXPECT_EQ(table.MaxInstances(kNumWindowKinds), 0);
    EXPECT_EQ(table.MaxInstances(-1), 0);
    for (const WindowKindLimit& limit : kWindowKindLimits) {
        EXPECT_LE(limit.maxInstances, WindowKindTable::kMaxInstances);
    }
}

} // namespace
