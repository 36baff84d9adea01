#include "platform/db/DbMemoryKeys.h"

#include <mutex>

namespace zdb {

void MemoryKeys::Insert(int key, MemoryEntry&& entry) {
    std::unique_lock lock(m_mutex);
    m_keys[key].insert(std::move(entry));
}

void MemoryKeys::Erase(int key, const MemoryEntry& entry) {
    std::unique_lock lock(m_mutex);
    m_keys[key].erase(entry);
}

void MemoryKeys::Clear(int key) {
    std::unique_lock lock(m_mutex);
    m_keys[key].clear();
}

bool MemoryKeys::Seek(int key, const MemoryEntry& from, bool forward, MemoryEntry* out) const {
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    auto it = k->second.lower_bound(from);
    if (!forward) {
        if (it == k->second.begin()) return false;
        --it;
    } else if (it == k->second.end()) {
        return false;
    }
    *out = *it;
    return true;
}

bool MemoryKeys::Step(int key, const MemoryEntry& at, bool forward, MemoryEntry* out) const {
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    const auto& entries = k->second;
    auto it = forward ? entries.upper_bound(at) : entries.lower_bound(at);
    if (!forward) {
        if (it == entries.begin()) return false;
        --it;
    } else if (it == entries.end()) {
        return false;
    }
    *out = *it;
    return true;
}

bool MemoryKeys::End(int key, bool first, MemoryEntry* out) const {
    std::shared_lock lock(m_mutex);
    const auto k = m_keys.find(key);
    if (k == m_keys.end() || k->second.empty()) return false;
    *out = first ? *k->second.begin() : *k->second.rbegin();
    return true;
}

} // namespace zdb
