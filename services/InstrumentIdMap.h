#pragma once

// The process-wide map from instrument name to 16-bit instrument id. The local database fills
// it from the instrument records and updates it whenever it writes one; the global handler's
// instrument lookups read it. It sits below the shell because the local database, which
// cannot call the shell, writes it.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <cstdint>
#include <shared_mutex>

class InstrumentIdMap {
public:
    // Sets (or adds) the entry of the name.
    void Set(QByteArrayView name, int16_t id);
    // The id of the name; -1 when it has no entry.
    int16_t Lookup(QByteArrayView name) const;

private:
    // Written by the thread that stores the host's instrument updates, read by any thread.
    mutable std::shared_mutex m_mutex;
    QHash<QByteArray, int16_t> m_ids;
};

InstrumentIdMap& gInstrumentIdMap();
