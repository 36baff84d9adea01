#include "protocol/BlockPool.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace {
std::atomic<int32_t> s_lastPoolId{0}; // pools are made from any thread
} // namespace

CBlockPool::CBlockPool(int32_t blockSize, int32_t countLimit)
    : m_countLimit(countLimit), m_poolId(++s_lastPoolId), m_blockSize(blockSize) {}

CBlockPool::~CBlockPool() = default;

BlockDescriptor* CBlockPool::CutBlock() {
    while (m_cutAt >= m_slabs[m_cutSlab].count) {
        ++m_cutSlab;
        m_cutAt = 0;
    }
    const Slab& slab = m_slabs[m_cutSlab];
    BlockDescriptor* block = &slab.blocks[size_t(m_cutAt)];
    block->data = slab.data.get() + size_t(m_cutAt) * size_t(m_blockSize);
    block->poolId = m_poolId;
    block->blockSize = m_blockSize;
    ++m_cutAt;
    ++m_made;
    return block;
}

BlockDescriptor* CBlockPool::TakeBlock() {
    BlockDescriptor* block = nullptr;
    while (!block) {
        int32_t count = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_first) {
                block = m_first;
                m_first = block->next;
                if (!m_first) m_last = nullptr;
                --m_queued;
                block->next = nullptr;
                block->queued = false;
                break;
            }
            if (m_countLimit >= 0 && m_made >= m_countLimit) return nullptr;
            if (m_made < m_capacity) {
                block = CutBlock();
                break;
            }
            count = std::max<int32_t>(1, int32_t(kSlabBytes / size_t(m_blockSize)));
            if (m_countLimit >= 0) count = std::min(count, m_countLimit - m_capacity);
        }
        // Every block made is out: a new slab, made outside the lock.
        Slab slab;
        slab.data.reset(new (std::nothrow) uint8_t[size_t(count) * size_t(m_blockSize)]);
        slab.blocks.reset(new (std::nothrow) BlockDescriptor[size_t(count)]);
        if (!slab.data || !slab.blocks) return nullptr;
        slab.count = count;
        std::lock_guard lock(m_mutex);
        m_capacity += count;
        m_slabs.push_back(std::move(slab));
    }
    // A block never shows what its previous user left in it.
    std::memset(block->data, 0, size_t(m_blockSize));
    return block;
}

bool CBlockPool::GiveBack(BlockDescriptor* block) {
    if (!block || block->poolId != m_poolId) return false;
    std::lock_guard lock(m_mutex);
    if (block->queued) {
        qWarning() << "message block given back twice to pool" << m_poolId;
        return false;
    }
    block->queued = true;
    block->inFlight.store(false, std::memory_order_relaxed);
    block->releaseWord = nullptr;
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
    const std::less<const BlockDescriptor*> before;
    for (size_t i = 0; i < m_slabs.size(); ++i) {
        const BlockDescriptor* first = m_slabs[i].blocks.get();
        if (before(block, first) || !before(block, first + m_slabs[i].count)) continue;
        // Only a block cut already is one; the slabs are cut in order.
        return i < m_cutSlab || (i == m_cutSlab && block - first < m_cutAt);
    }
    return false;
}

int32_t CBlockPool::BlocksMade() const {
    std::lock_guard lock(m_mutex);
    return m_made;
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

BlockDescriptor* CBlockPoolManager::GetBlock(int size) {
    if (size <= kSmallBlock) return TakeFromPool(m_smallPool);
    if (size <= kMediumBlock) return TakeFromPool(m_mediumPool);
    if (size <= kLargeBlock) return TakeFromPool(m_largePool);
    return nullptr;
}

int32_t CBlockPoolManager::ReleaseBlock(BlockDescriptor* block) {
    if (!block) return 0;
    if (CBlockPool* pool = FindPool(block->poolId)) pool->GiveBack(block);
    return block->poolId;
}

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
