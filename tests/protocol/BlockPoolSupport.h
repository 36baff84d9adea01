#pragma once

#include "protocol/BlockPool.h"

#include <vector>

// Blocks handed out of the message-block pools, of either budget, and not given back.
inline int BlocksOut() {
    const CBlockPoolManager& pools = *GetBlockPoolManager();
    int out = 0;
    for (const BlockBudget budget : {BlockBudget::Shared, BlockBudget::Answers})
        for (const int size : {CBlockPoolManager::kSmallBlock, CBlockPoolManager::kMediumBlock,
                               CBlockPoolManager::kLargeBlock}) {
            const CBlockPool* pool = pools.FindPool(pools.PoolIdFor(size, budget));
            out += pool->BlocksMade() - pool->BlocksQueued();
        }
    return out;
}

// Every block a pool of the budget has left for `size` bytes, taken until it refuses: the pools
// as a backlog leaves them.
inline std::vector<BlockDescriptor*> TakeEveryBlock(int size, BlockBudget budget) {
    std::vector<BlockDescriptor*> taken;
    while (BlockDescriptor* b = GetBlockPoolManager()->GetBlock(size, budget))
        taken.push_back(b);
    return taken;
}
inline void GiveBackEvery(std::vector<BlockDescriptor*>& blocks) {
    for (BlockDescriptor* b : blocks)
        GetBlockPoolManager()->ReleaseBlock(b);
    blocks.clear();
}

// The shared budget's pools as a broadcast backlog leaves them: every block of each taken for as
// long as this lives.
class SharedPoolsTaken {
public:
    SharedPoolsTaken() {
        for (const int size : {CBlockPoolManager::kSmallBlock, CBlockPoolManager::kMediumBlock,
                               CBlockPoolManager::kLargeBlock})
            for (BlockDescriptor* b : TakeEveryBlock(size, BlockBudget::Shared))
                m_taken.push_back(b);
    }
    ~SharedPoolsTaken() { GiveBackEvery(m_taken); }
    SharedPoolsTaken(const SharedPoolsTaken&) = delete;
    SharedPoolsTaken& operator=(const SharedPoolsTaken&) = delete;

private:
    std::vector<BlockDescriptor*> m_taken;
};
