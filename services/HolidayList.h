#pragma once

#include <QtGlobal>
#include <mutex>
#include <vector>

// The exchange's holidays: the host time of each holiday's midnight, in the order the host sent
// them, and whether the list has been loaded. The sign-on handling fills it in a worker thread
// while windows of other threads read it, so every member takes the list's mutex.
class HolidayList {
public:
    void Append(qint64 hostTime);
    void SetLoaded();
    bool IsLoaded() const;
    qsizetype Count() const;
    bool Contains(qint64 hostTime) const;

private:
    mutable std::mutex m_mutex; // guards both members below
    std::vector<qint64> m_entries;
    bool m_loaded = false;
};
