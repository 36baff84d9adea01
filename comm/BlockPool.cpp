/*
 * Hands out zeroed message buffers of fixed size and takes them back for reuse. The manager picks
 * one of three unlimited pools by the size asked for, and the pool id stamped in a descriptor
 * leads a returned block back to the pool that made it. Each pool threads its free blocks through
 * their descriptors, oldest first, under its own mutex. Buffers are freed only when their pool is
 * destroyed.
 */
#include "comm/BlockPool.h"

#include <QDebug>
#include <cstring>
#include <new>

namespace {
std::atomic<int32_t> s_lastPoolId{0}; // pools are made from any thread
} // namespace

CBlockPool::CBlockPool(int32_t blockSize, int32_t countLimit)
    : m_countLimit(countLimit), m_poolId(++s_lastPoolId), m_blockSize(blockSize) {}

CBlockPool::~CBlockPool() {
    for (BlockDescriptor& block : m_blocks)
        delete[] block.data;
}

// Reuses the oldest free block before making one. A negative limit means no bound; with a limit of
// 2, a third call gets null while both blocks are out.
BlockDescriptor* CBlockPool::TakeBlock() {
    BlockDescriptor* block = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_first) {
            block = m_first;
            m_first = block->next;
            if (!m_first) m_last = nullptr;
            --m_queued;
            block->next = nullptr;
            block->queued = false;
        } else if (m_countLimit < 0 || int32_t(m_blocks.size()) < m_countLimit) {
            uint8_t* data = new (std::nothrow) uint8_t[size_t(m_blockSize)];
            if (!data) return nullptr;
            // Callers keep this descriptor's address, so m_blocks must not move its elements as it
            // grows.
            block = &m_blocks.emplace_back();
            block->data = data;
            block->poolId = m_poolId;
            block->blockSize = m_blockSize;
        }
    }
    // A block never shows what its previous user left in it.
    if (block) std::memset(block->data, 0, size_t(m_blockSize));
    return block;
}

// Refuses null, another pool's block and one already queued: linking a block in twice would
// corrupt the list and hand it to two users.
bool CBlockPool::GiveBack(BlockDescriptor* block) {
    if (!block || block->poolId != m_poolId) return false;
    std::lock_guard lock(m_mutex);
    if (block->queued) {
        qWarning() << "message block given back twice to pool" << m_poolId;
        return false;
    }
    block->queued = true;
    block->inFlight.store(false, std::memory_order_relaxed);
    block->next = nullptr;
    if (m_last)
        m_last->next = block;
    else
        m_first = block;
    m_last = block;
    ++m_queued;
    return true;
}

bool CBlockPool::Made(const BlockDescriptor* block) const {
    std::lock_guard lock(m_mutex);
    for (const BlockDescriptor& b : m_blocks)
        if (&b == block) return true;
    return false;
}

int32_t CBlockPool::BlocksMade() const {
    std::lock_guard lock(m_mutex);
    return int32_t(m_blocks.size());
}

int32_t CBlockPool::BlocksQueued() const {
    std::lock_guard lock(m_mutex);
    return m_queued;
}

CBlockPoolManager::CBlockPoolManager() {
    m_smallPool = CreatePool(kSmallBlock, -1)->PoolId();
    m_mediumPool = CreatePool(kMediumBlock, -1)->PoolId();
    m_largePool = CreatePool(kLargeBlock, -1)->PoolId();
}

CBlockPoolManager::~CBlockPoolManager() {
    for (auto& [id, pool] : m_pools)
        delete pool;
}

CBlockPool* CBlockPoolManager::CreatePool(int32_t blockSize, int32_t countLimit) {
    auto* pool = new CBlockPool(blockSize, countLimit);
    m_pools[pool->PoolId()] = pool;
    return pool;
}

CBlockPool* CBlockPoolManager::FindPool(int32_t poolId) const {
    const auto it = m_pools.find(poolId);
    return it == m_pools.end() ? nullptr : it->second;
}

BlockDescriptor* CBlockPoolManager::TakeFromPool(int32_t poolId) {
    CBlockPool* pool = FindPool(poolId);
    return pool ? pool->TakeBlock() : nullptr;
}

// The bounds are inclusive, so a request of exactly kSmallBlock still gets a small block; anything
// above kLargeBlock gets null.
BlockDescriptor* CBlockPoolManager::GetBlock(int size) {
    if (size <= kSmallBlock) return TakeFromPool(m_smallPool);
    if (size <= kMediumBlock) return TakeFromPool(m_mediumPool);
    if (size <= kLargeBlock) return TakeFromPool(m_largePool);
    return nullptr;
}

// Answers the block's pool id even when the pool refused it, so the result does not tell whether
// it was queued; 0 stands for a null block.
int32_t CBlockPoolManager::ReleaseBlock(BlockDescriptor* block) {
    if (!block) return 0;
    if (CBlockPool* pool = FindPool(block->poolId)) pool->GiveBack(block);
    return block->poolId;
}

// Compares addresses without reading through the handle, so it need not point to a descriptor; the
// search can visit every block made.
bool CBlockPoolManager::IsBlock(const void* handle) const {
    for (const auto& [id, pool] : m_pools)
        if (pool->Made(static_cast<const BlockDescriptor*>(handle))) return true;
    return false;
}

uint8_t* GetBlockData(const BlockDescriptor* block) {
    return block ? block->data : nullptr;
}

CBlockPoolManager* GetBlockPoolManager() {
    // Made once, kept for the whole run: blocks may still be in flight at exit.
    static CBlockPoolManager* s_manager = new (std::nothrow) CBlockPoolManager;
    return s_manager;
}
