#include "protocol/BlockPool.h"

#include <QDebug>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

// One mapping of the system's memory: the descriptors of `count` blocks, then their bytes.
struct BlockSlab {
    void* memory = nullptr;
    size_t bytes = 0;
    BlockDescriptor* blocks = nullptr;
    int32_t count = 0;
    int32_t cut = 0;  // blocks cut so far, in order
    int32_t free = 0; // of those, the ones in the free queue

    ~BlockSlab() {
        std::destroy_n(blocks, size_t(count));
        ::munmap(memory, bytes);
    }
};

namespace {
std::atomic<int32_t> s_lastPoolId{0}; // pools are made from any thread

// A handle's top 16 bits hold the handout of its block; the rest is the descriptor's address.
static_assert(sizeof(uintptr_t) == 8, "a handle needs room beside the address for its handout");
constexpr int kHandoutShift = 48;
constexpr uintptr_t kAddressBits = (uintptr_t(1) << kHandoutShift) - 1;

uint16_t HandoutOf(const void* handle) {
    return uint16_t(reinterpret_cast<uintptr_t>(handle) >> kHandoutShift);
}

// A slab of `count` blocks of `blockSize` bytes, every descriptor made; null when the system
// has no memory for it.
std::unique_ptr<BlockSlab> MakeSlab(int32_t count, int32_t blockSize) {
    constexpr size_t kDataAlign = 64;
    const size_t descriptors =
        (size_t(count) * sizeof(BlockDescriptor) + kDataAlign - 1) / kDataAlign * kDataAlign;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t bytes = (descriptors + size_t(count) * size_t(blockSize) + page - 1) / page * page;
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // Memory whose addresses would reach into a handle's handout bits makes no blocks (a system
    // gives a process such addresses only when it asks for them).
    if ((reinterpret_cast<uintptr_t>(memory) + bytes - 1) & ~kAddressBits) {
        ::munmap(memory, bytes);
        return nullptr;
    }
    auto slab = std::make_unique<BlockSlab>();
    slab->memory = memory;
    slab->bytes = bytes;
    slab->blocks = static_cast<BlockDescriptor*>(memory);
    std::uninitialized_default_construct_n(slab->blocks, size_t(count));
    slab->count = count;
    uint8_t* data = static_cast<uint8_t*>(memory) + descriptors;
    for (int32_t i = 0; i < count; ++i) {
        slab->blocks[i].data = data + size_t(i) * size_t(blockSize);
        slab->blocks[i].slab = slab.get();
    }
    return slab;
}
} // namespace

CBlockPool::CBlockPool(int32_t blockSize, int32_t countLimit)
    : m_countLimit(countLimit), m_poolId(++s_lastPoolId), m_blockSize(blockSize) {}

CBlockPool::~CBlockPool() = default;

BlockDescriptor* CBlockPool::CutBlock() {
    BlockDescriptor* block = &m_cutting->blocks[m_cutting->cut++];
    block->poolId = m_poolId;
    block->blockSize = m_blockSize;
    ++m_made;
    return block;
}

void CBlockPool::MarkHandout(BlockDescriptor* block) {
    if (++m_lastHandout == 0) m_lastHandout = 1;
    block->handout = m_lastHandout;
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
                if (m_first)
                    m_first->prev = nullptr;
                else
                    m_last = nullptr;
                --m_queued;
                --block->slab->free;
                block->next = nullptr;
                block->queued = false;
                MarkHandout(block);
                break;
            }
            if (m_countLimit >= 0 && m_made >= m_countLimit) {
                if (m_refusals++ % 10000 == 0)
                    qWarning() << "message block pool" << m_poolId << "is full:" << m_made
                               << "blocks of" << m_blockSize << "bytes out";
                return nullptr;
            }
            if (!m_cutting || m_cutting->cut >= m_cutting->count) {
                m_cutting = nullptr;
                for (const auto& [at, slab] : m_slabs)
                    if (slab->cut < slab->count) m_cutting = slab.get();
            }
            if (m_cutting) {
                block = CutBlock();
                MarkHandout(block);
                break;
            }
            count = std::max<int32_t>(1, int32_t(kSlabBytes / size_t(m_blockSize)));
            if (m_countLimit >= 0) count = std::min(count, m_countLimit - m_made);
        }
        // Every block made is out: a new slab, made outside the lock.
        std::unique_ptr<BlockSlab> slab = MakeSlab(count, m_blockSize);
        if (!slab) return nullptr;
        std::lock_guard lock(m_mutex);
        const auto at = reinterpret_cast<uintptr_t>(slab->blocks);
        m_slabs.emplace(at, std::move(slab));
    }
    // A block never shows what its previous user left in it.
    std::memset(block->data, 0, size_t(m_blockSize));
    return block;
}

bool CBlockPool::GiveBack(BlockDescriptor* block) {
    return TakeBack(block) == Return::Queued;
}

CBlockPool::Return CBlockPool::TakeBack(const void* handle, bool travellingOnly,
                                        void (**releaseWord)(uintptr_t)) {
    TravelCount travelling;
    std::unique_ptr<BlockSlab> released;
    {
        std::lock_guard lock(m_mutex);
        // Nothing is read through the handle before it is known as a block of a slab still
        // held: a slab whose blocks were all back may have gone back to the system.
        BlockDescriptor* block = BlockAt(handle);
        if (!block) return Return::NotMade;
        // Back already, or out again with another sender since this handle's handout.
        const uint16_t handout = HandoutOf(handle);
        if (block->queued || (handout != 0 && handout != block->handout)) {
            if (!travellingOnly) qWarning() << "message block given back twice to pool" << m_poolId;
            return Return::NotOut;
        }
        const bool wasTravelling = block->inFlight.exchange(false, std::memory_order_acq_rel);
        if (travellingOnly) {
            if (!wasTravelling) return Return::NotOut;
            if (releaseWord) *releaseWord = block->releaseWord;
        }
        block->queued = true;
        block->releaseWord = nullptr;
        travelling = std::move(block->travelling);
        block->next = nullptr;
        block->prev = m_last;
        if (m_last)
            m_last->next = block;
        else
            m_first = block;
        m_last = block;
        ++m_queued;
        BlockSlab* slab = block->slab;
        // A slab whose blocks are all back goes while the queue holds a slab's worth besides, so
        // that a burst that comes and goes does not map and unmap a slab each time.
        if (++slab->free == slab->cut && m_queued - slab->free >= slab->count)
            released = DetachSlab(slab);
    }
    if (travelling) travelling->fetch_sub(1, std::memory_order_acq_rel);
    return Return::Queued;
}

BlockDescriptor* CBlockPool::BlockAt(const void* handle) const {
    const auto at = reinterpret_cast<uintptr_t>(handle) & kAddressBits;
    auto it = m_slabs.upper_bound(at);
    if (it == m_slabs.begin()) return nullptr;
    const BlockSlab& slab = *(--it)->second;
    const uintptr_t offset = at - it->first;
    // Only the start of a descriptor cut already is a block; a slab is cut in order.
    if (offset % sizeof(BlockDescriptor) != 0 || offset / sizeof(BlockDescriptor) >= size_t(slab.cut))
        return nullptr;
    return &slab.blocks[offset / sizeof(BlockDescriptor)];
}

std::unique_ptr<BlockSlab> CBlockPool::DetachSlab(BlockSlab* slab) {
    for (int32_t i = 0; i < slab->cut; ++i) {
        BlockDescriptor* b = &slab->blocks[i];
        (b->prev ? b->prev->next : m_first) = b->next;
        (b->next ? b->next->prev : m_last) = b->prev;
    }
    m_queued -= slab->free;
    m_made -= slab->cut;
    if (m_cutting == slab) m_cutting = nullptr;
    const auto at = m_slabs.find(reinterpret_cast<uintptr_t>(slab->blocks));
    std::unique_ptr<BlockSlab> detached = std::move(at->second);
    m_slabs.erase(at);
    return detached;
}

bool CBlockPool::Made(const void* handle) const {
    std::lock_guard lock(m_mutex);
    return BlockAt(handle) != nullptr;
}

int32_t CBlockPool::BlocksMade() const {
    std::lock_guard lock(m_mutex);
    return m_made;
}

int32_t CBlockPool::BlocksQueued() const {
    std::lock_guard lock(m_mutex);
    return m_queued;
}

int64_t CBlockPool::Refusals() const {
    std::lock_guard lock(m_mutex);
    return m_refusals;
}

CBlockPoolManager::CBlockPoolManager() {
    constexpr int32_t kSizes[] = {kSmallBlock, kMediumBlock, kLargeBlock};
    int32_t* const ids[] = {&m_smallPool,     &m_mediumPool,     &m_largePool,
                            &m_answerPools[0], &m_answerPools[1], &m_answerPools[2]};
    for (size_t i = 0; i < std::size(ids); ++i) {
        const int32_t size = kSizes[i % std::size(kSizes)];
        *ids[i] = CreatePool(size, int32_t(kStandardPoolBytes / size))->PoolId();
    }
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

int32_t CBlockPoolManager::PoolIdFor(int size, BlockBudget budget) const {
    const bool answers = budget == BlockBudget::Answers;
    if (size <= kSmallBlock) return answers ? m_answerPools[0] : m_smallPool;
    if (size <= kMediumBlock) return answers ? m_answerPools[1] : m_mediumPool;
    if (size <= kLargeBlock) return answers ? m_answerPools[2] : m_largePool;
    return 0;
}

BlockDescriptor* CBlockPoolManager::GetBlock(int size, BlockBudget budget) {
    return TakeFromPool(PoolIdFor(size, budget));
}

int32_t CBlockPoolManager::ReleaseBlock(const void* handle) {
    if (!handle) return 0;
    // Each pool looks the handle up among its blocks before it reads anything through it.
    for (const auto& [id, pool] : m_pools)
        if (pool->TakeBack(handle) != CBlockPool::Return::NotMade) return id;
    qWarning() << "message block given back twice: no pool holds it any more";
    return 0;
}

bool CBlockPoolManager::ReleaseTravelling(const void* handle, void (**releaseWord)(uintptr_t)) {
    for (const auto& [id, pool] : m_pools) {
        const CBlockPool::Return r = pool->TakeBack(handle, true, releaseWord);
        if (r != CBlockPool::Return::NotMade) return r == CBlockPool::Return::Queued;
    }
    return false;
}

bool CBlockPoolManager::IsBlock(const void* handle) const {
    for (const auto& [id, pool] : m_pools)
        if (pool->Made(handle)) return true;
    return false;
}

uint8_t* GetBlockData(const BlockDescriptor* block) {
    return block ? block->data : nullptr;
}

intptr_t BlockHandle(const BlockDescriptor* block) {
    if (!block) return 0;
    const uintptr_t handout = uintptr_t(block->handout) << kHandoutShift;
    return intptr_t(reinterpret_cast<uintptr_t>(block) | handout);
}

BlockDescriptor* BlockOf(intptr_t handle) {
    return reinterpret_cast<BlockDescriptor*>(uintptr_t(handle) & kAddressBits);
}

CBlockPoolManager* GetBlockPoolManager() {
    // Made once, kept for the whole run: blocks may still be in flight at exit.
    static CBlockPoolManager* s_manager = new (std::nothrow) CBlockPoolManager;
    return s_manager;
}
