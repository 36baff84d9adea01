#include "shell/WindowKindTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class WindowKindTableTest : public ::testing::Test {
protected:
    WindowKindTable table;
    QObject w[8];
};

TEST_F(WindowKindTableTest, RegistersUpToTheKindsLimit) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.Register(kWndMarketWatch, &w[i], 10 + i), i);
    EXPECT_EQ(table.Register(kWndMarketWatch, &w[5], 10), -1); // no sixth market watch
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 5);
    EXPECT_EQ(table.Slot(kWndMarketWatch, 3).nThreadId, 13);

    EXPECT_EQ(table.Register(kWndMBP, &w[6], 1), 0);
    EXPECT_EQ(table.Register(kWndMBP, &w[7], 1), 1);
    EXPECT_EQ(table.Register(kWndMBP, &w[5], 1), -1);
    EXPECT_EQ(table.Register(kWndOrder, &w[5], 1), 0);
    EXPECT_EQ(table.Register(kWndOrder, &w[6], 1), -1);
    EXPECT_EQ(table.Register(kNumWindowKinds, &w[6], 1), -1);

    EXPECT_EQ(table.FindWindowIndex(kWndMarketWatch, &w[2]), 2);
    EXPECT_EQ(table.FindWindowIndex(kWndMBP, &w[2]), -1); // registered under another kind
    EXPECT_EQ(table.FindWindowIndex(kWndLogon, &w[2]), -1);
}

TEST_F(WindowKindTableTest, FreeWindowsAreTakenOnceWithinTheLimit) {
    table.Register(kWndMarketWatch, &w[0], 1);
    table.Register(kWndMarketWatch, &w[1], 1);
    table.SetFree(kWndMarketWatch, 1, true);
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 1), nullptr); // the limit: slot 0 only
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 5), &w[1]);
    EXPECT_EQ(table.GetFreeWindow(kWndMarketWatch, 5), nullptr); // taken once
    EXPECT_EQ(table.Slot(kWndMarketWatch, 1).bFree, 0);

    // The kind whose slot is free from the start has no window to give.
    EXPECT_EQ(table.Slot(kWndFreeAtStart, 0).bFree, 1);
    EXPECT_EQ(table.GetFreeWindow(kWndFreeAtStart, 1), nullptr);
    EXPECT_EQ(table.Register(kWndFreeAtStart, &w[2], 1), 0);
    EXPECT_EQ(table.GetFreeWindow(kWndFreeAtStart, 1), &w[2]);
}

TEST_F(WindowKindTableTest, UnregisteringAMiddleSlotKeepsTheOthers) {
    for (int i = 0; i < 3; ++i)
        table.Register(kWndMarketWatch, &w[i], 1);
    table.SetThemed(kWndMarketWatch, 1, false);
    EXPECT_TRUE(table.Unregister(kWndMarketWatch, 1));
    EXPECT_FALSE(table.Unregister(kWndMarketWatch, 1));
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 2);
    // A new window takes the empty slot instead of overwriting the window at index 2.
    EXPECT_EQ(table.Register(kWndMarketWatch, &w[3], 1), 1);
    EXPECT_EQ(table.FindWindowIndex(kWndMarketWatch, &w[2]), 2);
    EXPECT_EQ(table.Slot(kWndMarketWatch, 1).bThemed, 0); // flags stay with the slot
    const WindowKindTable::Snapshot snap = table.Windows(kWndMarketWatch);
    ASSERT_EQ(snap.count, 3);
    EXPECT_EQ(snap.windows[1], &w[3]);
}

TEST_F(WindowKindTableTest, ConcurrentOwnersAndReadersKeepTheCountsRight) {
    // Four owner threads register, free, take and unregister their windows while two readers
    // take snapshots, as the network threads do while windows come and go.
    constexpr int kRounds = 2000;
    std::atomic<bool> stop{false};
    std::atomic<int> badSnapshots{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto snap = table.Windows(kWndMarketWatch);
                const int open = table.OpenCount(kWndMarketWatch);
                if (snap.count > 5 || open > 5 || open < 0) ++badSnapshots;
                for (int i = 0; i < snap.count; ++i) {
                    if (snap.windows[i] == nullptr) ++badSnapshots;
                }
            }
        });
    }
    std::vector<std::thread> owners;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t) {
        owners.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int index = table.Register(kWndMarketWatch, &w[t], t + 1);
                if (index < 0) {
                    ++refused;
                    continue;
                }
                table.SetFree(kWndMarketWatch, index, true);
                table.GetFreeWindow(kWndMarketWatch, 5);
                EXPECT_TRUE(table.Unregister(kWndMarketWatch, index));
            }
        });
    }
    for (auto& o : owners)
        o.join();
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(refused, 0); // four owners never fill five slots
    EXPECT_EQ(badSnapshots, 0);
    EXPECT_EQ(table.OpenCount(kWndMarketWatch), 0);
}

} // namespace
