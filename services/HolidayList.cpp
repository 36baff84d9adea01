/*
 * Collects holiday times under one mutex. Appending does not mark the list as loaded, so the
 * filling thread must call SetLoaded after its last Append.
 */
#include "services/HolidayList.h"

#include <algorithm>

void HolidayList::Append(qint64 hostTime) {
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(hostTime);
}

void HolidayList::SetLoaded() {
    const std::lock_guard lock(m_mutex);
    m_loaded = true;
}

bool HolidayList::IsLoaded() const {
    const std::lock_guard lock(m_mutex);
    return m_loaded;
}

qsizetype HolidayList::Count() const {
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

// Matches exactly, so callers must pass the midnight: a later time on a holiday is not found.
bool HolidayList::Contains(qint64 hostTime) const {
    const std::lock_guard lock(m_mutex);
    return std::find(m_entries.begin(), m_entries.end(), hostTime) != m_entries.end();
}
