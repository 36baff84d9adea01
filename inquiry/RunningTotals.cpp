/*
 * Lets the running totals test whether what they keep belongs to a record type and stamp, and
 * passes their position, version and follower requests to gLocalDB under m_type and m_slot.
 */
#include "inquiry/RunningTotals.h"

#include "localdb/LocalDB.h"

bool RunningTotalsBase::Kept(int32_t recordType, const QByteArray& stamp) const {
    return !m_stamp.isEmpty() && recordType == m_type && stamp == m_stamp;
}

uint64_t RunningTotalsBase::Position() const {
    return gLocalDB->RecordChangesPosition(m_type, m_slot);
}

uint64_t RunningTotalsBase::Version() const {
    return gLocalDB->RecordVersion(m_type, m_slot);
}

uint64_t RunningTotalsBase::Follow(const std::shared_ptr<zdb::ChangeFollower>& follower) const {
    return gLocalDB->FollowRecordChanges(m_type, m_slot, follower);
}
