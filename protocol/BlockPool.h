#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Fixed-size message blocks that travel with posted window messages. Three process-wide pools
// (128, 512 and 1024 bytes) hand blocks out and take them back; blocks are reused through
// first-in first-out free queues, so posting does not touch the heap in the steady state.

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
    // a block already given back.
    bool GiveBack(BlockDescriptor* block);

    // Whether the block is one that this pool made.
    bool Made(const BlockDescriptor* block) const;

    int32_t PoolId() const { return m_poolId; }
    int32_t BlockSize() const { return m_blockSize; }
    int32_t BlocksMade() const;
    int32_t BlocksQueued() const;

private:
    // Blocks are cut from slabs: the bytes and descriptors of many blocks in two allocations,
    // made outside the pool's lock, the bytes large enough to come straight from the system. A
    // burst that needs new blocks then holds up neither the pool's other users nor the threads
    // that share the heap with the one making them.
    struct Slab {
        std::unique_ptr<uint8_t[]> data;
        std::unique_ptr<BlockDescriptor[]> blocks;
        int32_t count = 0;
    };
    static constexpr size_t kSlabBytes = 256 * 1024;
    // The next block of the slabs, made a block of this pool (under the lock, with room left).
    BlockDescriptor* CutBlock();

    int32_t m_countLimit;
    mutable std::mutex m_mutex; // guards the free queue, the slabs and the counts
    BlockDescriptor* m_first = nullptr;
    BlockDescriptor* m_last = nullptr;
    int32_t m_queued = 0;
    int32_t m_poolId;
    std::vector<Slab> m_slabs; // freed with the pool
    int32_t m_made = 0;        // blocks cut so far, in slab order
    int32_t m_capacity = 0;    // blocks the slabs hold
    size_t m_cutSlab = 0;      // the slab the next block is cut from, and its place there
    int32_t m_cutAt = 0;
    int32_t m_blockSize;
};

class CBlockPoolManager {
public:
    static constexpr int32_t kSmallBlock = 128;
    static constexpr int32_t kMediumBlock = 512;
    static constexpr int32_t kLargeBlock = 1024;

    // Makes the three standard pools, unlimited, in the order 128, 512, 1024.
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
