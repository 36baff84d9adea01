/*
 * Guards one hash with a shared mutex: lookups may run side by side, while Set excludes them and
 * stores its own copy of the name.
 */
#include "services/InstrumentIdMap.h"

#include <mutex>

void InstrumentIdMap::Set(QByteArrayView name, int16_t id) {
    std::unique_lock lock(m_mutex);
    m_ids.insert(name.toByteArray(), id);
}

int16_t InstrumentIdMap::Lookup(QByteArrayView name) const {
    std::shared_lock lock(m_mutex);
    // The key borrows the caller's bytes for the search, which spares a copy.
    return m_ids.value(QByteArray::fromRawData(name.data(), name.size()), int16_t{-1});
}

InstrumentIdMap& gInstrumentIdMap() {
    static InstrumentIdMap map;
    return map;
}
