#include "inquiry/RunningTotals.h"

#include "localdb/LocalDB.h"

bool RunningTotals::KeepUp(int32_t recordType, const QByteArray& stamp,
                           const zdb::ChangeVisitor& apply) {
    if (m_stamp.isEmpty() || recordType != m_type || stamp != m_stamp) return false;
    if (m_position != 0) return gLocalDB->ReadRecordChanges(m_type, m_slot, &m_position, apply);
    const uint64_t version = gLocalDB->RecordVersion(m_type, m_slot);
    return version != 0 && version == m_version;
}

void RunningTotals::Recount(int32_t recordType, const QByteArray& stamp,
                            const std::function<bool()>& count) {
    m_type = recordType;
    // The position and version are read before the count and the position again after it: a
    // change committed meanwhile leaves no position, so that the totals are not taken as of one.
    const uint64_t position = gLocalDB->RecordChangesPosition(m_type, m_slot);
    m_version = gLocalDB->RecordVersion(m_type, m_slot);
    const bool counted = count();
    m_stamp = counted ? stamp : QByteArray();
    m_position =
        counted && gLocalDB->RecordChangesPosition(m_type, m_slot) == position ? position : 0;
}
