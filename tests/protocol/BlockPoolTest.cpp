#include "protocol/BlockPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

TEST(BlockPool, RequestSizePicksTheSmallestFittingPool) {
    CBlockPoolManager pools;
    struct Case {
        int size;
        int blockSize; // 0: no block
    };
    const Case cases[] = {{-5, 128},  {0, 128},    {1, 128},     {128, 128}, {129, 512},
                          {512, 512}, {513, 1024}, {1024, 1024}, {1025, 0},  {4096, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        BlockDescriptor* block = pools.GetBlock(c.size);
        if (c.blockSize == 0) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(pools.GetBlock(c.size, BlockBudget::Answers), nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->blockSize, c.blockSize);
        EXPECT_EQ(pools.FindPool(block->poolId)->BlockSize(), c.blockSize);
        // The answers' pool of the size is another one.
        BlockDescriptor* answer = pools.GetBlock(c.size, BlockBudget::Answers);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->blockSize, c.blockSize);
        EXPECT_NE(answer->poolId, block->poolId);
        EXPECT_EQ(pools.ReleaseBlock(block), block->poolId);
        EXPECT_EQ(pools.ReleaseBlock(answer), answer->poolId);
    }
}

TEST(BlockPool, StandardPoolsTakeConsecutiveIdsInSizeOrder) {
    CBlockPoolManager pools;
    EXPECT_EQ(pools.MediumPoolId(), pools.SmallPoolId() + 1);
    EXPECT_EQ(pools.LargePoolId(), pools.SmallPoolId() + 2);
    EXPECT_EQ(pools.FindPool(pools.LargePoolId())->BlockSize(), 1024);
    EXPECT_EQ(pools.FindPool(pools.LargePoolId() + 1000), nullptr);
    EXPECT_EQ(pools.TakeFromPool(pools.LargePoolId() + 1000), nullptr);
}

TEST(BlockPool, BlocksComeBackFirstInFirstOutAndAreReused) {
    CBlockPoolManager pools;
    BlockDescriptor* a = pools.GetBlock(100);
    BlockDescriptor* b = pools.GetBlock(100);
    ASSERT_NE(a, b);
    pools.ReleaseBlock(a);
    pools.ReleaseBlock(b);
    EXPECT_EQ(pools.GetBlock(10), a);
    EXPECT_EQ(pools.GetBlock(10), b);
    EXPECT_EQ(pools.FindPool(pools.SmallPoolId())->BlocksMade(), 2);
}

TEST(BlockPool, ReusedBlockHoldsNothingOfItsPreviousUser) {
    CBlockPoolManager pools;
    BlockDescriptor* block = pools.GetBlock(512);
    std::memset(block->data, 'X', 512);
    pools.ReleaseBlock(block);
    BlockDescriptor* again = pools.GetBlock(200);
    ASSERT_EQ(again, block);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(again->data[i], 0) << i;
}

TEST(BlockPool, SecondGiveBackIsRefusedSoNoBlockIsHandedOutTwice) {
    CBlockPoolManager pools;
    CBlockPool* pool = pools.FindPool(pools.SmallPoolId());
    BlockDescriptor* block = pool->TakeBlock();
    EXPECT_TRUE(pool->GiveBack(block));
    EXPECT_FALSE(pool->GiveBack(block));
    EXPECT_EQ(pool->BlocksQueued(), 1);
    EXPECT_EQ(pool->TakeBlock(), block);
    EXPECT_NE(pool->TakeBlock(), block);
}

// A handle a block travelled with names that handout of it: given back again once the block is
// out with another sender, it is refused, and the block stays that sender's alone.
TEST(BlockPool, AHandleOfAnEarlierHandoutIsRefusedOnceTheBlockIsOutAgain) {
    CBlockPoolManager pools;
    CBlockPool* pool = pools.FindPool(pools.SmallPoolId());
    BlockDescriptor* block = pool->TakeBlock();
    const intptr_t first = BlockHandle(block);
    EXPECT_EQ(BlockOf(first), block);
    EXPECT_EQ(pools.ReleaseBlock(reinterpret_cast<const void*>(first)), pool->PoolId());
    ASSERT_EQ(pool->TakeBlock(), block); // the one block back: out again, to another sender
    const intptr_t second = BlockHandle(block);
    EXPECT_NE(second, first);
    EXPECT_EQ(BlockOf(second), block);

    void (*word)(uintptr_t) = nullptr;
    block->inFlight = true;
    EXPECT_EQ(pool->TakeBack(reinterpret_cast<const void*>(first)), CBlockPool::Return::NotOut);
    EXPECT_EQ(pool->TakeBack(reinterpret_cast<const void*>(first), true, &word),
              CBlockPool::Return::NotOut);
    EXPECT_EQ(pool->BlocksQueued(), 0);
    EXPECT_TRUE(block->inFlight);
    EXPECT_NE(pool->TakeBlock(), block);
    // Its own handle brings it back, once.
    EXPECT_EQ(pool->TakeBack(reinterpret_cast<const void*>(second)), CBlockPool::Return::Queued);
    EXPECT_EQ(pool->TakeBack(reinterpret_cast<const void*>(second)), CBlockPool::Return::NotOut);
    EXPECT_TRUE(pools.IsBlock(reinterpret_cast<const void*>(second)));
}

TEST(BlockPool, GiveBackChecksTheOwningPool) {
    CBlockPoolManager pools;
    BlockDescriptor* small = pools.GetBlock(1);
    EXPECT_FALSE(pools.FindPool(pools.LargePoolId())->GiveBack(small));
    EXPECT_FALSE(pools.FindPool(pools.LargePoolId())->GiveBack(nullptr));
    // A descriptor no pool made: nothing happens, and no pool took it.
    BlockDescriptor stray{nullptr, nullptr, 99999, 128, false};
    EXPECT_EQ(pools.ReleaseBlock(&stray), 0);
    EXPECT_EQ(pools.ReleaseBlock(nullptr), 0);
    EXPECT_EQ(GetBlockData(nullptr), nullptr);
    EXPECT_EQ(GetBlockData(small), small->data);
    pools.ReleaseBlock(small);
}

TEST(BlockPool, CountLimitStopsNewBlocks) {
    CBlockPoolManager pools;
    CBlockPool* pool = pools.CreatePool(64, 2);
    BlockDescriptor* a = pool->TakeBlock();
    BlockDescriptor* b = pool->TakeBlock();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool->TakeBlock(), nullptr);
    pool->GiveBack(a);
    EXPECT_EQ(pool->TakeBlock(), a);
}

TEST(BlockPool, OnlyBlocksHandedOutAreKnownAsBlocks) {
    CBlockPoolManager pools;
    BlockDescriptor* first = pools.GetBlock(1000);
    BlockDescriptor* second = pools.GetBlock(1000);
    ASSERT_TRUE(first && second);
    BlockDescriptor stray{nullptr, nullptr, pools.LargePoolId(), 1024, false};
    // Blocks are cut in turn from larger stretches: the place after the last one cut is no
    // block yet.
    for (const auto& [handle, known] : {std::pair<const void*, bool>{first, true},
                                        {second, true},
                                        {second + 1, false},
                                        {&stray, false},
                                        {nullptr, false}})
        EXPECT_EQ(pools.IsBlock(handle), known) << handle;
    EXPECT_NE(first->data, second->data);
    EXPECT_EQ(pools.FindPool(pools.LargePoolId())->BlocksMade(), 2);
}

TEST(BlockPool, ProcessManagerIsMadeOnce) {
    ASSERT_NE(GetBlockPoolManager(), nullptr);
    EXPECT_EQ(GetBlockPoolManager(), GetBlockPoolManager());
}

TEST(BlockPool, ThreadsNeverHoldTheSameBlockAtOnce) {
    CBlockPoolManager pools;
    std::atomic<int> clashes{0};
    auto worker = [&](uint8_t mark) {
        for (int i = 0; i < 5000; ++i) {
            BlockDescriptor* block = pools.GetBlock(100 + mark);
            if (!block || block->data[0] != 0) {
                ++clashes;
                continue;
            }
            block->data[0] = mark;
            std::this_thread::yield();
            if (block->data[0] != mark) ++clashes;
            pools.ReleaseBlock(block);
        }
    };
    std::vector<std::thread> threads;
    for (uint8_t mark = 1; mark <= 4; ++mark)
        threads.emplace_back(worker, mark);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
    CBlockPool* pool = pools.FindPool(pools.SmallPoolId());
    EXPECT_EQ(pool->BlocksQueued(), pool->BlocksMade());
    EXPECT_LE(pool->BlocksMade(), 4);
}

// A backlog that made many blocks and drained gives their memory back, keeping a slab's worth
// or two for the next burst; the blocks let go are no blocks any more, and the pool serves on.
TEST(BlockPool, ADrainedBacklogGivesItsBlocksBack) {
    CBlockPoolManager pools;
    CBlockPool* pool = pools.FindPool(pools.LargePoolId());
    std::vector<BlockDescriptor*> backlog;
    for (int i = 0; i < 2000; ++i)
        backlog.push_back(pools.GetBlock(1000));
    ASSERT_EQ(pool->BlocksMade(), 2000);
    for (BlockDescriptor* block : backlog)
        pools.ReleaseBlock(block);
    const int32_t perSlab = 256; // 1024-byte blocks in a quarter of a megabyte
    EXPECT_LE(pool->BlocksMade(), 2 * perSlab);
    EXPECT_EQ(pool->BlocksQueued(), pool->BlocksMade());
    int known = 0;
    for (const BlockDescriptor* block : backlog)
        known += pools.IsBlock(block) ? 1 : 0;
    EXPECT_EQ(known, pool->BlocksMade());
    BlockDescriptor* again = pools.GetBlock(1000);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(pools.IsBlock(again));
    pools.ReleaseBlock(again);
}

// The standard pools stop at their share of memory instead of growing with whatever backlog a
// receiver leaves; a block given back is handed out again.
TEST(BlockPool, StandardPoolsStopAtTheirLimit) {
    CBlockPoolManager pools;
    CBlockPool* pool = pools.FindPool(pools.LargePoolId());
    const int32_t limit = int32_t(CBlockPoolManager::kStandardPoolBytes / 1024);
    ASSERT_EQ(pool->CountLimit(), limit);
    std::vector<BlockDescriptor*> out;
    for (int i = 0; i < limit + 10; ++i)
        if (BlockDescriptor* b = pools.GetBlock(1024)) out.push_back(b);
    EXPECT_EQ(int32_t(out.size()), limit);
    EXPECT_EQ(pool->Refusals(), 10);
    pools.ReleaseBlock(out.back());
    EXPECT_EQ(pools.GetBlock(1024), out.back());
    for (BlockDescriptor* block : out)
        pools.ReleaseBlock(block);
    EXPECT_LE(pool->BlocksMade(), 512);
}

// A sender's count of blocks travelling to a receiver goes down however a block comes back.
TEST(BlockPool, TheTravellingCountGoesDownWhenTheBlockComesBack) {
    CBlockPoolManager pools;
    const TravelCount count = std::make_shared<std::atomic<int32_t>>(0);
    BlockDescriptor* a = pools.GetBlock(10);
    BlockDescriptor* b = pools.GetBlock(600);
    for (BlockDescriptor* block : {a, b}) {
        block->travelling = count;
        count->fetch_add(1);
    }
    pools.ReleaseBlock(a);
    EXPECT_EQ(count->load(), 1);
    EXPECT_FALSE(pools.FindPool(a->poolId)->GiveBack(a)); // twice: counted once
    EXPECT_EQ(count->load(), 1);
    pools.ReleaseBlock(b);
    EXPECT_EQ(count->load(), 0);
    EXPECT_EQ(count.use_count(), 1); // the blocks keep no hold of it
}

// A block given back twice, or a handle used after its block went back, costs a warning and
// nothing else, also once the memory it was cut from has gone back to the system.
TEST(BlockPoolDeathTest, AStaleHandleIsAWarningNotACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CBlockPoolManager pools;
            CBlockPool* pool = pools.FindPool(pools.LargePoolId());
            const int32_t perSlab = 256; // 1024-byte blocks in a quarter of a megabyte
            std::vector<BlockDescriptor*> backlog;
            for (int i = 0; i < 3 * perSlab; ++i)
                backlog.push_back(pools.GetBlock(1000));
            for (BlockDescriptor* block : backlog)
                pools.ReleaseBlock(block);
            // The second slab went back to the system when its last block came back.
            BlockDescriptor* stale = backlog[perSlab + 1];
            const int32_t queued = pool->BlocksQueued();
            if (pools.IsBlock(stale) || !pools.IsBlock(backlog[0])) std::_Exit(2);
            void (*word)(uintptr_t) = nullptr;
            const bool refused =
                pools.ReleaseBlock(stale) == 0 && !pool->GiveBack(stale) &&
                !pools.ReleaseTravelling(stale, &word) &&
                // Within a slab still held: once only, and nothing but a block's start is one.
                pools.ReleaseBlock(backlog[0]) == pools.LargePoolId() &&
                !pools.ReleaseTravelling(backlog[0], &word) &&
                pools.ReleaseBlock(reinterpret_cast<BlockDescriptor*>(
                    reinterpret_cast<char*>(backlog[1]) + 8)) == 0 &&
                pool->BlocksQueued() == queued;
            std::_Exit(refused ? 0 : 3);
        },
        testing::ExitedWithCode(0), "message block given back twice");
}
