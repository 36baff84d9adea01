#include "platform/db/DbMemoryKeys.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

namespace zdb {

namespace {

constexpr size_t kNodeBytes = 4096; // the slots of a leaf, the separators of an inner node
constexpr size_t kMaxFanout = 64;   // children of an inner node
constexpr size_t kMaxValue = 1000;  // bytes of a value: a node holds at least three slots
constexpr int kMaxDepth = 32;
constexpr size_t kNodeAlign = alignof(std::max_align_t); // where each node of a key's arena starts

// What the entries are compared with: a value of the key's size and a rowid in slot form.
struct Probe {
    const unsigned char* value;
    unsigned char rowid[8];
};

// A rowid as it stands in a slot: big-endian with the sign bit flipped, so that the bytes
// compare as the numbers do.
Probe MakeProbe(std::string_view value, std::int64_t rowid) {
    Probe p{reinterpret_cast<const unsigned char*>(value.data()), {}};
    const uint64_t bits = static_cast<uint64_t>(rowid) ^ (uint64_t{1} << 63);
    for (int i = 0; i < 8; ++i)
        p.rowid[i] = static_cast<unsigned char>(bits >> (8 * (7 - i)));
    return p;
}

std::int64_t SlotRowid(const unsigned char* rowid) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | rowid[i];
    return static_cast<std::int64_t>(bits ^ (uint64_t{1} << 63));
}

// Where a key's nodes live: carved from blocks of the key's own, so that they lie together, away
// from the rest of the heap, and are given back all at once when the key goes. Once a key has
// grown large its blocks are huge pages where the system offers them: a walk down a large tree
// touches nodes far apart, and each one on a page of its own would miss the address cache. A node
// freed is kept for the next one of its size.
class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena() {
        for (const Block& b : m_blocks)
            if (b.mapped)
                munmap(b.at, b.size);
            else
                ::operator delete(b.at);
    }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Room for a node of `size` bytes (a multiple of kNodeAlign; a key has nodes of two sizes).
    void* Take(size_t size) {
        assert(size % kNodeAlign == 0 && size <= kSmallBlock);
        if (void*& freed = Freed(size)) {
            void* node = freed;
            freed = *static_cast<void**>(node);
            return node;
        }
        if (m_left < size) Grow();
        void* node = m_next;
        m_next += size;
        m_left -= size;
        return node;
    }
    void Give(void* node, size_t size) {
        void*& freed = Freed(size);
        *static_cast<void**>(node) = freed;
        freed = node;
    }

private:
    static constexpr size_t kSmallBlock = 64 * 1024;
    static constexpr size_t kHugePage = 2 * 1024 * 1024;
    struct Block {
        void* at;
        size_t size;
        bool mapped;
    };
    struct FreeList {
        size_t size;
        void* head; // the last node freed, which holds the one freed before it
    };

    void*& Freed(size_t size) {
        for (FreeList& f : m_free)
            if (f.size == size) return f.head;
        return m_free.emplace_back(FreeList{size, nullptr}).head;
    }

    void Grow() {
        Block b = m_held >= kHugePage ? Huge() : Block{};
        if (!b.at) b = {::operator new(kSmallBlock), kSmallBlock, false};
        m_blocks.push_back(b);
        m_held += b.size;
        m_next = static_cast<unsigned char*>(b.at);
        m_left = b.size;
    }
    // A block of one huge page, aligned to it; none when the system gives no such mapping.
    static Block Huge() {
        const size_t span = 2 * kHugePage;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return {};
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (const uintptr_t end = aligned + kHugePage; end < start + span)
            munmap(reinterpret_cast<void*>(end), start + span - end);
        void* at = reinterpret_cast<void*>(aligned);
        madvise(at, kHugePage, MADV_HUGEPAGE);
        return {at, kHugePage, true};
    }

    std::vector<Block> m_blocks;
    std::vector<FreeList> m_free;
    unsigned char* m_next = nullptr;
    size_t m_left = 0;
    size_t m_held = 0; // bytes of the blocks taken
};

} // namespace

// The entries of one key, as slots (the value's bytes, then the rowid's) in order in the leaves
// of a B+ tree; the leaves are linked both ways. Separator i of an inner node is above every
// entry of child i and at or below every entry of child i+1. A leaf that an erase leaves with
// little in it is merged with its neighbour, and an empty node leaves the tree.
class MemoryKeys::Entries {
public:
    // The entries of `gathered`, one after another in any order; one given twice is held once.
    Entries(size_t valueSize, std::string_view gathered)
        : m_valueSize(valueSize), m_slot(valueSize + 8), m_leafCap(kNodeBytes / m_slot - 1),
          m_fanout(std::min(kMaxFanout, kNodeBytes / m_slot)) {
        assert(valueSize <= kMaxValue && gathered.size() % m_slot == 0);
        Make(gathered);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    size_t ValueSize() const { return m_valueSize; }

    void Insert(const Probe& p) {
        Path path;
        Leaf* leaf = Reach(p, &path);
        const size_t at = Bound(leaf->bytes.data(), leaf->count, p, false);
        if (at < leaf->count && Compare(Slot(leaf, at), p) == 0) return;
        unsigned char* slot = Slot(leaf, at);
        std::memmove(slot + m_slot, slot, (leaf->count - at) * m_slot);
        std::memcpy(slot, p.value, m_valueSize);
        std::memcpy(slot + m_valueSize, p.rowid, 8);
        if (++leaf->count <= m_leafCap) return;
        // A leaf over its capacity gives its upper half to a new leaf after it.
        if (path.depth < 0) Descend(p, &path);
        DropFingers();
        Leaf* right = New<Leaf>();
        const size_t keep = leaf->count / 2;
        right->count = leaf->count - keep;
        std::memcpy(right->bytes.data(), Slot(leaf, keep), right->count * m_slot);
        leaf->count = keep;
        right->prev = leaf;
        right->next = leaf->next;
        (leaf->next ? leaf->next->prev : m_tail) = right;
        leaf->next = right;
        AddSplit(path, right->bytes.data(), right);
    }

    void Erase(const Probe& p) {
        Path path;
        Leaf* leaf = Reach(p, &path);
        const size_t at = Bound(leaf->bytes.data(), leaf->count, p, false);
        if (at == leaf->count || Compare(Slot(leaf, at), p) != 0) return;
        unsigned char* slot = Slot(leaf, at);
        std::memmove(slot, slot + m_slot, (leaf->count - at - 1) * m_slot);
        --leaf->count;
        if (leaf->count >= m_leafCap / 4 && leaf->count > 0) return;
        // A leaf left empty, or under a quarter full, may leave the tree or take in its
        // neighbour: the nodes above it are needed.
        if (path.depth < 0) Descend(p, &path);
        if (path.depth == 0) return;
        DropFingers();
        auto& [parent, i] = path.steps[size_t(path.depth - 1)];
        if (leaf->count == 0) return RemoveLeaf(path, leaf);
        // A leaf left under a quarter full takes in its neighbour under the same parent when
        // both fit in half a leaf.
        if (leaf->count >= m_leafCap / 4 || parent->count < 2) return;
        const size_t left = i + 1 < parent->count ? i : i - 1;
        Leaf* into = static_cast<Leaf*>(parent->child[left]);
        Leaf* from = static_cast<Leaf*>(parent->child[left + 1]);
        if (into->count + from->count > m_leafCap / 2) return;
        std::memcpy(Slot(into, into->count), from->bytes.data(), from->count * m_slot);
        into->count += from->count;
        i = left + 1;
        RemoveLeaf(path, from);
    }

    // The first entry at or after `p` (`strict`: after it), or null.
    const unsigned char* After(const Probe& p, bool strict) const {
        const Leaf* leaf = Descend(p, nullptr);
        const size_t at = Bound(leaf->bytes.data(), leaf->count, p, strict);
        if (at < leaf->count) return Slot(leaf, at);
        return leaf->next ? leaf->next->bytes.data() : nullptr;
    }
    // The last entry before `p`, or null.
    const unsigned char* Before(const Probe& p) const {
        const Leaf* leaf = Descend(p, nullptr);
        const size_t at = Bound(leaf->bytes.data(), leaf->count, p, false);
        if (at > 0) return Slot(leaf, at - 1);
        return leaf->prev ? Slot(leaf->prev, leaf->prev->count - 1) : nullptr;
    }
    const unsigned char* First() const { return m_head->count ? m_head->bytes.data() : nullptr; }
    const unsigned char* Last() const {
        return m_tail->count ? Slot(m_tail, m_tail->count - 1) : nullptr;
    }

    // Up to `most` entries after `p` (from the first with none), appended to *out.
    void Gather(const Probe* p, size_t most, std::vector<MemoryEntry>* out) const {
        const Leaf* leaf = p ? Descend(*p, nullptr) : m_head;
        size_t at = p ? Bound(leaf->bytes.data(), leaf->count, *p, true) : 0;
        for (; leaf && most > 0; leaf = leaf->next, at = 0)
            for (; at < leaf->count && most > 0; ++at, --most) {
                const unsigned char* slot = Slot(leaf, at);
                out->emplace_back(std::string(reinterpret_cast<const char*>(slot), m_valueSize),
                                  SlotRowid(slot + m_valueSize));
            }
    }

    // The entry of `slot` in *out, whose string keeps its capacity.
    bool Give(const unsigned char* slot, MemoryEntry* out) const {
        if (!slot) return false;
        out->first.assign(reinterpret_cast<const char*>(slot), m_valueSize);
        out->second = SlotRowid(slot + m_valueSize);
        return true;
    }

private:
    struct Node {
        bool leaf = true;
        uint32_t count = 0; // slots of a leaf, children of an inner node
    };
    struct Leaf : Node {
        Leaf* prev = nullptr;
        Leaf* next = nullptr;
        std::array<unsigned char, kNodeBytes> bytes; // its slots, room for one over the capacity
    };
    struct Inner : Node {
        Inner() { leaf = false; }
        std::array<Node*, kMaxFanout + 1> child;
        std::array<unsigned char, kNodeBytes> keys; // count - 1 separators, one more before a split
    };
    // The inner nodes passed from the root down to a leaf, and the child taken in each; only
    // the first `depth` steps are set (the rest is left unwritten: a path is made for every
    // insert and erase).
    struct Step {
        Inner* node;
        size_t child;
    };
    struct Path {
        std::array<Step, kMaxDepth> steps;
        int depth = 0; // -1: not made (the leaf was reached through the finger)
    };
    // A leaf a recent insert or erase went to, and the separators around it (those of the
    // nearest nodes above that have one on that side): the entries it may hold lie from `low`
    // (when set) up to below `high` (when set). Writes of one key tend to land near where
    // recent ones did (numbers and times that grow, each side's and each state's at its own
    // end, the entries of one order), so a write that falls in the range of one of the last few
    // leaves goes there without the walk down from the root. Any change of the tree's shape
    // drops them all.
    struct Finger {
        Leaf* leaf = nullptr;
        bool hasLow = false, hasHigh = false;
        std::vector<unsigned char> low, high;
    };

    // The tree of the slots: sorted, laid into leaves from the left, the inner levels made over
    // them from the bottom up. A node is made three quarters full, about as full as inserts in
    // no order leave the nodes of a tree, so that the writes after it is made split no leaf
    // until a quarter of the leaf's capacity has gone into it. A level's entries or children
    // are spread evenly over its nodes.
    void Make(std::string_view gathered) {
        const auto* base = reinterpret_cast<const unsigned char*>(gathered.data());
        const auto given = [&](uint32_t i) { return base + size_t(i) * m_slot; };
        std::vector<uint32_t> order(gathered.size() / m_slot);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::memcmp(given(a), given(b), m_slot) < 0;
        });
        order.erase(std::unique(order.begin(), order.end(),
                                [&](uint32_t a, uint32_t b) {
                                    return std::memcmp(given(a), given(b), m_slot) == 0;
                                }),
                    order.end());
        const size_t n = order.size();
        const size_t leaves = NodesFor(n, std::max<size_t>(1, m_leafCap * 3 / 4));
        std::vector<Node*> level;                 // the nodes of a level, from the left
        std::vector<const unsigned char*> lowest; // the lowest entry below each
        Leaf* prev = nullptr;
        for (size_t j = 0; j < leaves; ++j) {
            Leaf* leaf = New<Leaf>();
            const size_t from = j * n / leaves, to = (j + 1) * n / leaves;
            for (size_t i = from; i < to; ++i)
                std::memcpy(Slot(leaf, i - from), given(order[i]), m_slot);
            leaf->count = uint32_t(to - from);
            leaf->prev = prev;
            (prev ? prev->next : m_head) = leaf;
            prev = leaf;
            level.push_back(leaf);
            lowest.push_back(leaf->bytes.data());
        }
        m_tail = prev;
        while (level.size() > 1) {
            const size_t below = level.size();
            const size_t nodes = NodesFor(below, std::max<size_t>(2, m_fanout * 3 / 4));
            std::vector<Node*> up;
            std::vector<const unsigned char*> upLowest;
            for (size_t j = 0; j < nodes; ++j) {
                Inner* inner = New<Inner>();
                const size_t from = j * below / nodes, to = (j + 1) * below / nodes;
                std::copy(level.begin() + long(from), level.begin() + long(to),
                          inner->child.begin());
                for (size_t i = from + 1; i < to; ++i)
                    std::memcpy(inner->keys.data() + (i - from - 1) * m_slot, lowest[i], m_slot);
                inner->count = uint32_t(to - from);
                up.push_back(inner);
                upLowest.push_back(lowest[from]);
            }
            level = std::move(up);
            lowest = std::move(upLowest);
        }
        m_root = level.front();
    }
    // The nodes that hold `items` at `fill` a node: at least one.
    static size_t NodesFor(size_t items, size_t fill) {
        return std::max<size_t>(1, (items + fill - 1) / fill);
    }

    unsigned char* Slot(Leaf* leaf, size_t i) const { return leaf->bytes.data() + i * m_slot; }
    const unsigned char* Slot(const Leaf* leaf, size_t i) const {
        return leaf->bytes.data() + i * m_slot;
    }
    int Compare(const unsigned char* slot, const Probe& p) const {
        const int byValue = std::memcmp(slot, p.value, m_valueSize);
        return byValue != 0 ? byValue : std::memcmp(slot + m_valueSize, p.rowid, 8);
    }
    // How many of the n slots from `first` are below `p` (`strict`: at or below it).
    size_t Bound(const unsigned char* first, size_t n, const Probe& p, bool strict) const {
        size_t low = 0;
        while (n > 0) {
            const size_t half = n / 2;
            const int c = Compare(first + (low + half) * m_slot, p);
            if (c < 0 || (strict && c == 0)) {
                low += half + 1;
                n -= half + 1;
            } else {
                n = half;
            }
        }
        return low;
    }
    // Asks for the whole of a node at once (as much as a leaf takes): a search within it then
    // waits for memory once instead of once a comparison.
    static void Prefetch(const Node* node) {
        const auto* at = reinterpret_cast<const char*>(node);
        for (size_t offset = 0; offset < sizeof(Leaf); offset += 64)
            __builtin_prefetch(at + offset);
    }
    // The leaf where `p` belongs: in each inner node the child after every separator at or
    // below `p`.
    Leaf* Descend(const Probe& p, Path* path) const {
        if (path) path->depth = 0;
        Node* node = m_root;
        while (!node->leaf) {
            Inner* inner = static_cast<Inner*>(node);
            const size_t i = Bound(inner->keys.data(), inner->count - 1, p, true);
            if (path) path->steps[size_t(path->depth++)] = {inner, i};
            node = inner->child[i];
            Prefetch(node);
        }
        return static_cast<Leaf*>(node);
    }

    // The leaf where `p` belongs for a write: a finger's when `p` lies in its range (the path
    // left unmade), else the one reached from the root, which the oldest finger then keeps.
    Leaf* Reach(const Probe& p, Path* path) {
        for (const Finger& f : m_fingers)
            if (f.leaf && (!f.hasLow || Compare(f.low.data(), p) <= 0) &&
                (!f.hasHigh || Compare(f.high.data(), p) > 0)) {
                path->depth = -1;
                return f.leaf;
            }
        Leaf* leaf = Descend(p, path);
        const unsigned char* low = nullptr;
        const unsigned char* high = nullptr;
        for (int d = 0; d < path->depth; ++d) {
            const auto [inner, i] = path->steps[size_t(d)];
            if (i > 0) low = inner->keys.data() + (i - 1) * m_slot;
            if (i + 1 < inner->count) high = inner->keys.data() + i * m_slot;
        }
        Finger& f = m_fingers[m_oldestFinger];
        m_oldestFinger = (m_oldestFinger + 1) % m_fingers.size();
        f.leaf = leaf;
        f.hasLow = low != nullptr;
        f.hasHigh = high != nullptr;
        if (low) f.low.assign(low, low + m_slot);
        if (high) f.high.assign(high, high + m_slot);
        return leaf;
    }

    void DropFingers() {
        for (Finger& f : m_fingers)
            f.leaf = nullptr;
    }

    // Puts `right`, split off the node at the end of `path`, after it in its parent with the
    // separator `key` (right's lowest entry), splitting the parents that it fills over.
    void AddSplit(Path& path, const unsigned char* key, Node* right) {
        while (path.depth > 0) {
            const auto [inner, i] = path.steps[size_t(--path.depth)];
            const auto children = inner->child.begin();
            std::copy_backward(children + long(i) + 1, children + inner->count,
                               children + inner->count + 1);
            inner->child[i + 1] = right;
            unsigned char* at = inner->keys.data() + i * m_slot;
            std::memmove(at + m_slot, at, (inner->count - 1 - i) * m_slot);
            std::memcpy(at, key, m_slot);
            if (++inner->count <= m_fanout) return;
            // The upper half of the children goes to a new node; the separator between the
            // halves goes up (it stays in the left node's bytes, past its separators).
            Inner* next = New<Inner>();
            const size_t keep = inner->count / 2;
            next->count = inner->count - keep;
            std::copy(children + long(keep), children + inner->count, next->child.begin());
            std::memcpy(next->keys.data(), inner->keys.data() + keep * m_slot,
                        (next->count - 1) * m_slot);
            inner->count = uint32_t(keep);
            key = inner->keys.data() + (keep - 1) * m_slot;
            right = next;
        }
        Inner* root = New<Inner>();
        root->count = 2;
        root->child[0] = m_root;
        root->child[1] = right;
        std::memcpy(root->keys.data(), key, m_slot);
        m_root = root;
    }

    // Takes the empty leaf at the end of `path` out of the tree, and every inner node that it
    // leaves without children; a root left with one child gives way to it.
    void RemoveLeaf(Path& path, Leaf* leaf) {
        (leaf->prev ? leaf->prev->next : m_head) = leaf->next;
        (leaf->next ? leaf->next->prev : m_tail) = leaf->prev;
        Delete(leaf);
        while (path.depth > 0) {
            const auto [inner, i] = path.steps[size_t(--path.depth)];
            const auto children = inner->child.begin();
            std::copy(children + long(i) + 1, children + inner->count, children + long(i));
            if (inner->count > 1) {
                // The separator below the child goes; the first child's, the one above it.
                unsigned char* at = inner->keys.data() + (i > 0 ? i - 1 : 0) * m_slot;
                const size_t after = inner->count - 2 - (i > 0 ? i - 1 : 0);
                std::memmove(at, at + m_slot, after * m_slot);
            }
            if (--inner->count > 0) break;
            Delete(inner);
        }
        while (!m_root->leaf && m_root->count == 1) {
            Inner* old = static_cast<Inner*>(m_root);
            m_root = old->child[0];
            Delete(old);
        }
    }

    // A node made in the key's arena, and one given back to it.
    template <class N> N* New() { return new (m_arena.Take(NodeSize<N>())) N; }
    template <class N> void Delete(N* node) {
        static_assert(std::is_trivially_destructible_v<N>);
        m_arena.Give(node, NodeSize<N>());
    }
    template <class N> static constexpr size_t NodeSize() {
        return (sizeof(N) + kNodeAlign - 1) / kNodeAlign * kNodeAlign;
    }

    NodeArena m_arena; // made first, gone last: it holds the nodes
    const size_t m_valueSize;
    const size_t m_slot;
    const size_t m_leafCap; // slots a leaf keeps
    const size_t m_fanout;  // children an inner node keeps
    Node* m_root;
    Leaf* m_head; // the first and last leaves
    Leaf* m_tail;
    // Changed by the writes alone, under the keys' exclusive lock.
    std::array<Finger, 4> m_fingers;
    size_t m_oldestFinger = 0;
};

MemoryKeys::MemoryKeys() = default;
MemoryKeys::~MemoryKeys() = default;

void MemoryKeyEntries::Add(std::string_view value, std::int64_t rowid) {
    assert(value.size() == m_valueSize);
    const Probe p = MakeProbe(value, rowid);
    m_slots.append(value);
    m_slots.append(reinterpret_cast<const char*>(p.rowid), sizeof p.rowid);
}

void MemoryKeys::Reset(int key, size_t valueSize) {
    Build(key, MemoryKeyEntries(valueSize));
}

bool MemoryKeys::Built(int key) const {
    std::shared_lock lock(m_mutex);
    return m_keys.count(key) != 0;
}

void MemoryKeys::Drop(int key) {
    std::unique_ptr<Entries> gone;
    std::unique_lock lock(m_mutex);
    if (const auto k = m_keys.find(key); k != m_keys.end()) {
        gone = std::move(k->second);
        m_keys.erase(k);
    }
}

void MemoryKeys::Build(int key, MemoryKeyEntries entries,
                       std::span<const MemoryKeyChange> changes) {
    auto fresh = std::make_unique<Entries>(entries.m_valueSize, entries.m_slots);
    for (const MemoryKeyChange& change : changes) {
        assert(change.value.size() == entries.m_valueSize);
        const Probe p = MakeProbe(change.value, change.rowid);
        if (change.join)
            fresh->Insert(p);
        else
            fresh->Erase(p);
    }
    std::unique_lock lock(m_mutex);
    m_keys[key].swap(fresh);
}

void MemoryKeys::Insert(int key, std::string_view value, std::int64_t rowid) {
    const Probe p = MakeProbe(value, rowid);
    std::unique_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return;
    Entries& entries = *k->second;
    assert(value.size() == entries.ValueSize());
    entries.Insert(p);
}

void MemoryKeys::Erase(int key, std::string_view value, std::int64_t rowid) {
    const Probe p = MakeProbe(value, rowid);
    std::unique_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return;
    Entries& entries = *k->second;
    assert(value.size() == entries.ValueSize());
    entries.Erase(p);
}

bool MemoryKeys::Seek(int key, std::string_view value, std::int64_t rowid, bool forward,
                      MemoryEntry* out) const {
    const Probe p = MakeProbe(value, rowid);
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    const Entries& entries = *k->second;
    assert(value.size() == entries.ValueSize());
    return entries.Give(forward ? entries.After(p, false) : entries.Before(p), out);
}

bool MemoryKeys::Step(int key, std::string_view value, std::int64_t rowid, bool forward,
                      MemoryEntry* out) const {
    const Probe p = MakeProbe(value, rowid);
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    const Entries& entries = *k->second;
    assert(value.size() == entries.ValueSize());
    return entries.Give(forward ? entries.After(p, true) : entries.Before(p), out);
}

void MemoryKeys::Following(int key, std::string_view value, std::int64_t rowid, bool fromFirst,
                           size_t most, std::vector<MemoryEntry>* out) const {
    const Probe p = MakeProbe(value, rowid);
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return;
    const Entries& entries = *k->second;
    assert(fromFirst || value.size() == entries.ValueSize());
    entries.Gather(fromFirst ? nullptr : &p, most, out);
}

bool MemoryKeys::End(int key, bool first, MemoryEntry* out) const {
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    const Entries& entries = *k->second;
    return entries.Give(first ? entries.First() : entries.Last(), out);
}

void KeyedWrites::Add(KeyedWrite::Kind kind, int type, std::int64_t rowid, const void* record,
                      size_t size) {
    writes.push_back({kind, type, rowid, records.size()});
    if (record) records.append(static_cast<const char*>(record), size);
}

void KeyedWrites::Truncate(size_t count) {
    if (count >= writes.size()) return;
    records.resize(writes[count].at);
    writes.resize(count);
}

void MemoryKeyLog::Commit() {
    if (open.Empty()) return;
    ++commits;
    if (!builders.empty()) committed.emplace_back(commits, std::move(open));
    open = {};
}

std::uint64_t MemoryKeyLog::BeginBuild() {
    builders.insert(commits);
    return commits;
}

void MemoryKeyLog::EndBuild(std::uint64_t from) {
    builders.erase(builders.find(from));
    const std::uint64_t needed = builders.empty() ? commits : *builders.begin();
    while (!committed.empty() && committed.front().first <= needed)
        committed.pop_front();
}

} // namespace zdb
