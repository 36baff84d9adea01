/*
 * Keeps bond data by asset id under one mutex; Find returns a copy, so a caller's value outlives
 * the lock and any later Insert.
 */
#include "services/BondDataMap.h"

void BondDataMap::Insert(qint32 assetId, BondData data) {
    const std::lock_guard lock(m_mutex);
    m_bonds[assetId] = std::move(data);
}

std::optional<BondData> BondDataMap::Find(qint32 assetId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_bonds.find(assetId);
    if (it == m_bonds.end()) return std::nullopt;
    return it->second;
}

qsizetype BondDataMap::Count() const {
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_bonds.size());
}
