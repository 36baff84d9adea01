#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Fixed-size message blocks that travel with posted window messages. Process-wide pools (128,
// 512 and 1024 bytes) hand blocks out and take them back; blocks are reused through first-in
// first-out free queues, so posting does not touch the heap in the steady state. A pool holds at
// most the blocks its limit allows, and gives the memory of its blocks back to the system once a
// backlog that made them has drained. A handle is checked against the blocks a pool holds before
// anything is read through it, so a block given back twice, or a handle kept after its memory
// went back, costs a warning and nothing else. A block travels in a message with a handle that
// also names the handout it belongs to (BlockHandle): that handle given back once the block is
// out again, to another sender, is refused, so two senders never share one block.

struct BlockSlab;

// How many blocks a sender has travelling to one receiver: raised by the sender for each block
// it posts, lowered when the block goes back to its pool (delivered and freed, or thrown away).
using TravelCount = std::shared_ptr<std::atomic<int32_t>>;

// Whose limit a block counts against. The host's answers (replies and confirmations from the
// interactive link, and the runs the reply relay hands on to the logs and the message servers)
// have pools of their own, so that a backlog of everything else (the broadcast's above all)
// never refuses them a block.
enum class BlockBudget { Shared, Answers };

// The handle that travels in a message's long parameter.
struct BlockDescriptor {
    uint8_t* data = nullptr;         // blockSize bytes
    BlockDescriptor* next = nullptr; // link in the pool's free queue
    int32_t poolId = 0;              // the pool that made it
    int32_t blockSize = 0;
    bool queued = false; // in the free queue (guarded by the pool's mutex)
    // The handout the block is in, never 0: set when it is taken (under the pool's mutex) and
    // read by its holder, who alone has it until it goes back.
    uint16_t handout = 0;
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
    // Queues a block of this pool that is handed out; false for null, another pool's block, a
    // block already given back or the handle of one of its earlier handouts (see BlockHandle). A
    // stretch of blocks that are all back goes back to the system while the queue holds a stretch's
    // worth of other blocks.
    bool GiveBack(BlockDescriptor* block);

    // What a give-back found: the block queued, a block of this pool that was back already (or
    // a handle of an earlier handout of it, or, asked for a travelling block only, one not
    // travelling), or a handle that is no block of it.
    enum class Return { Queued, NotOut, NotMade };
    // GiveBack for any handle: nothing is read through it unless it is a block of this pool.
    // With travellingOnly, only a block still marked as travelling goes back, and *releaseWord
    // then holds what its poster set to give back the message's word parameter.
    Return TakeBack(const void* handle, bool travellingOnly = false,
                    void (**releaseWord)(uintptr_t) = nullptr);

    // Whether the handle names a block that this pool made and still holds.
    bool Made(const void* handle) const;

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
    // Gives a block being handed out the next handout mark (under the lock).
    void MarkHandout(BlockDescriptor* block);
    // Takes the slab's blocks out of the free queue and the slab out of the pool (under the
    // lock); the caller unmaps it afterwards.
    std::unique_ptr<BlockSlab> DetachSlab(BlockSlab* slab);
    // The block `handle` names among those cut from the pool's slabs, whatever handout it names,
    // null when it names none (under the lock).
    BlockDescriptor* BlockAt(const void* handle) const;

    int32_t m_countLimit;
    mutable std::mutex m_mutex; // guards the free queue, the slabs and the counts
    BlockDescriptor* m_first = nullptr;
    BlockDescriptor* m_last = nullptr;
    int32_t m_queued = 0;
    int32_t m_poolId;
    // By the address of their first descriptor, so that a handle finds its slab.
    std::map<uintptr_t, std::unique_ptr<BlockSlab>> m_slabs;
    BlockSlab* m_cutting = nullptr; // the slab with blocks still to cut, null when none
    int32_t m_made = 0;             // blocks cut from the slabs the pool holds
    uint16_t m_lastHandout = 0;     // the handout mark given last (0 is none)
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

    // Makes the three standard pools, in the order 128, 512, 1024, then the answers' three in
    // the same order, each limited to kStandardPoolBytes.
    CBlockPoolManager();
    virtual ~CBlockPoolManager();
    CBlockPoolManager(const CBlockPoolManager&) = delete;
    CBlockPoolManager& operator=(const CBlockPoolManager&) = delete;

    CBlockPool* CreatePool(int32_t blockSize, int32_t countLimit);
    CBlockPool* FindPool(int32_t poolId) const;
    BlockDescriptor* TakeFromPool(int32_t poolId);
    // The smallest pool of the budget that holds size bytes (0 and below: the 128-byte pool);
    // 0 above 1024 bytes.
    int32_t PoolIdFor(int size, BlockBudget budget = BlockBudget::Shared) const;
    // A block of that pool; null above 1024 bytes or when the pool refuses.
    BlockDescriptor* GetBlock(int size, BlockBudget budget = BlockBudget::Shared);
    // Gives the block (or the handle it travelled with) back to the pool that holds it; answers
    // that pool's id, 0 for null and for a handle no pool holds (given back before, its memory
    // gone since: a warning).
    int32_t ReleaseBlock(const void* handle);
    // Gives back a block that is still marked as travelling, as a message thrown away
    // undelivered does; false for anything else (any handle, block or not). *releaseWord then
    // holds what its poster set to give back the message's word parameter.
    bool ReleaseTravelling(const void* handle, void (**releaseWord)(uintptr_t));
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
    int32_t m_answerPools[3] = {}; // 128, 512 and 1024 bytes
};

uint8_t* GetBlockData(const BlockDescriptor* block);

// The handle a block travels with in a message's long parameter: the descriptor's address, with
// the block's handout in the top 16 bits, which no address the system gives a process uses. A
// pool refuses it back once the block went back and is out again (until 65,536 more handouts of
// the pool have passed). A bare descriptor address is a handle too, without that check.
intptr_t BlockHandle(const BlockDescriptor* block);
// The block a handle names, to be read through (null for 0).
BlockDescriptor* BlockOf(intptr_t handle);

// The process's pool manager, made on first use.
CBlockPoolManager* GetBlockPoolManager();
