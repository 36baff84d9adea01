#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Fixed-size message blocks that travel with posted window messages. Three process-wide pools
// (128, 512 and 1024 bytes) hand blocks out and take them back; blocks are reused through
// first-in first-out free queues, so posting does not touch the heap in the steady state. A
// pool holds at most the blocks its limit allows, and gives the memory of its blocks back to the
// system once a backlog that made them has drained.

struct BlockSlab;

// How many blocks a sender has travelling to one receiver: raised by the sender for each block
// it posts, lowered when the block goes back to its pool (delivered and freed, or thrown away).
using TravelCount = std::shared_ptr<std::atomic<int32_t>>;

// The handle that travels in a message's long parameter.
struct BlockDescriptor {
    uint8_t* data = nullptr;         // blockSize bytes
    BlockDescriptor* next = nullptr; // link in the pool's free queue
    int32_t poolId = 0;              // the pool that made it
    int32_t blockSize = 0;
    bool queued = false; // in the free queue (guarded by the pool's mutex)
    // Travels in a posted message and has not been given back yet: set by the poster, cleared
    // when the block goes back to its pool.
    std::atomic<bool> inFlight{false};
    // Gives back what the word parameter of that message points to when the message is thrown
    // away undelivered; null when the word owns nothing. Set by the poster before inFlight,
    // cleared when the block goes back to its pool.
    void (*releaseWord)(uintptr_t) = nullptr;
    // The poster's count of blocks travelling to the receiver, lowered and dropped when the block
    // goes back to its pool; null when the poster counts none.
    TravelCount travelling = nullptr;
    BlockDescriptor* prev = nullptr; // link in the pool's free queue
    BlockSlab* slab = nullptr;       // the stretch of memory the block was cut from
};

class CBlockPool {
public:
    // countLimit -1: unlimited.
    CBlockPool(int32_t blockSize, int32_t countLimit);
    virtual ~CBlockPool();
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // A block cleared to zero, from the free queue or newly made; null when the queue is empty
    // and the limit is reached or memory runs out.
    BlockDescriptor* TakeBlock();
    // Queues a block of this pool that is handed out; false for null, another pool's block or
    // a block already given back. A stretch of blocks that are all back goes back to the system
    // while the queue holds a stretch's worth of other blocks.
    bool GiveBack(BlockDescriptor* block);

    // Whether the block is one that this pool made and still holds.
    bool Made(const BlockDescriptor* block) const;

    int32_t PoolId() const { return m_poolId; }
    int32_t BlockSize() const { return m_blockSize; }
    int32_t CountLimit() const { return m_countLimit; }
    // Blocks the pool holds (handed out or queued), and those of them that are queued.
    int32_t BlocksMade() const;
    int32_t BlocksQueued() const;
    // Times a block was refused because the limit was reached.
    int64_t Refusals() const;

private:
    // Blocks are cut from slabs: the descriptors and bytes of many blocks in one mapping of the
    // system's memory, made outside the pool's lock. A burst that needs new blocks then holds up
    // neither the pool's other users nor the threads that share the heap with the one making
    // them, and a slab whose blocks are all back is unmapped whole.
    static constexpr size_t kSlabBytes = 256 * 1024;
    // The next block of the slab being cut, made a block of this pool (under the lock).
    BlockDescriptor* CutBlock();
    // Takes the slab's blocks out of the free queue and the slab out of the pool (under the
    // lock); the caller unmaps it afterwards.
    std::unique_ptr<BlockSlab> DetachSlab(BlockSlab* slab);

    int32_t m_countLimit;
    mutable std::mutex m_mutex; // guards the free queue, the slabs and the counts
    BlockDescriptor* m_first = nullptr;
    BlockDescriptor* m_last = nullptr;
    int32_t m_queued = 0;
    int32_t m_poolId;
    std::vector<std::unique_ptr<BlockSlab>> m_slabs;
    BlockSlab* m_cutting = nullptr; // the slab with blocks still to cut, null when none
    int32_t m_made = 0;             // blocks cut from the slabs the pool holds
    int64_t m_refusals = 0;
    int32_t m_blockSize;
};

class CBlockPoolManager {
public:
    static constexpr int32_t kSmallBlock = 128;
    static constexpr int32_t kMediumBlock = 512;
    static constexpr int32_t kLargeBlock = 1024;
    // What each standard pool may hold at most: a safety net for a backlog no sender bounds.
    static constexpr int64_t kStandardPoolBytes = int64_t(32) << 20;

    // Makes the three standard pools, in the order 128, 512, 1024, each limited to
    // kStandardPoolBytes.
    CBlockPoolManager();
    virtual ~CBlockPoolManager();
    CBlockPoolManager(const CBlockPoolManager&) = delete;
    CBlockPoolManager& operator=(const CBlockPoolManager&) = delete;

    CBlockPool* CreatePool(int32_t blockSize, int32_t countLimit);
    CBlockPool* FindPool(int32_t poolId) const;
    BlockDescriptor* TakeFromPool(int32_t poolId);
    // A block of the smallest pool that holds size bytes (0 and below: the 128-byte pool);
    // null above 1024 bytes.
    BlockDescriptor* GetBlock(int size);
    // Gives the block back to the pool named by its id; answers that id (0 for null).
    int32_t ReleaseBlock(BlockDescriptor* block);
    // Whether `handle` is a block of one of the pools (any other value, such as a message
    // parameter that carries no block, answers false).
    bool IsBlock(const void* handle) const;

    int32_t SmallPoolId() const { return m_smallPool; }
    int32_t MediumPoolId() const { return m_mediumPool; }
    int32_t LargePoolId() const { return m_largePool; }

private:
    // Filled at construction (and by CreatePool before the manager is shared), read-only after.
    std::map<int32_t, CBlockPool*> m_pools;
    int32_t m_smallPool = 0;
    int32_t m_mediumPool = 0;
    int32_t m_largePool = 0;
};

uint8_t* GetBlockData(const BlockDescriptor* block);

// The process's pool manager, made on first use.
CBlockPoolManager* GetBlockPoolManager();
