/*
 * Passes the record changes of a commit on to followers that keep figures derived from them.
 * PendingChanges gathers the changes with their bytes, and a journal hands those of its type to
 * its followers in EndCommit, which must be paired with BeginCommit. A follower that can't keep up
 * by single changes is marked behind and dropped. The journal's lock is taken before a follower's,
 * an order new code must keep.
 */
#include "platform/db/DbChanges.h"

#include <algorithm>
#include <atomic>

namespace zdb {

namespace {
// The bases of the journals' numbers, far enough apart that no journal reaches the next.
std::atomic<uint64_t> gChangesBase{0};
constexpr uint64_t kChangesSpan = uint64_t{1} << 40;
} // namespace

// fetch_add returns the old base, so the first journal starts at 2^40 and the second at 2^41. No
// position is 0, which leaves 0 free to mean a commit under way.
ChangeJournal::ChangeJournal(int type, size_t recordSize)
    : m_type(type), m_size(recordSize),
      m_last(gChangesBase.fetch_add(kChangesSpan, std::memory_order_relaxed) + kChangesSpan) {}

ChangeJournal::~ChangeJournal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    LeaveFollowersBehind();
}

bool ChangeFollower::Hold(const std::function<void()>& read) {
    // The lock keeps EndCommit from changing the figures during the read. The read must not call
    // Hold on the same follower, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_behind) return false;
    read();
    return true;
}

void PendingChanges::Add(int type, const void* before, const void* after, size_t size) {
    // The offset is taken before the bytes are added. With both images of 24 bytes, the second
    // starts at offset + 24, so size must equal the journal's record size.
    Change c{type, false, before != nullptr, after != nullptr, m_bytes.size()};
    if (before) m_bytes.append(static_cast<const char*>(before), size);
    if (after) m_bytes.append(static_cast<const char*>(after), size);
    m_changes.push_back(c);
}

void PendingChanges::Reset(int type) {
    m_changes.push_back({type, true, false, false, m_bytes.size()});
}

void PendingChanges::EndMark(bool undo) {
    if (m_marks.empty()) return;
    const size_t mark = m_marks.back();
    m_marks.pop_back();
    if (!undo || mark >= m_changes.size()) return;
    // The bytes are cut first, while the change that holds their offset still exists. Undoing to
    // mark 2 of 5 changes keeps changes 0 and 1.
    m_bytes.resize(m_changes[mark].at);
    m_changes.resize(mark);
}

void PendingChanges::Clear() {
    m_changes.clear();
    m_bytes.clear();
    m_marks.clear();
}

std::vector<int> PendingChanges::Types() const {
    std::vector<int> types;
    for (const Change& c : m_changes)
        if (std::find(types.begin(), types.end(), c.type) == types.end()) types.push_back(c.type);
    return types;
}

uint64_t ChangeJournal::Position() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_committing ? 0 : m_last;
}

void ChangeJournal::BeginCommit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_committing;
}

void ChangeJournal::EndCommit(const PendingChanges* committed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_committing;
    // Null reports no changes: only the count of running commits goes down.
    if (!committed) return;
    // The followers gone since the last commit are let go; the others stay held while they
    // take the commit's changes, so that a reader sees its figures before or after them all.
    std::vector<std::shared_ptr<ChangeFollower>> followers;
    followers.reserve(m_followers.size());
    for (const std::weak_ptr<ChangeFollower>& weak : m_followers)
        if (std::shared_ptr<ChangeFollower> follower = weak.lock())
            followers.push_back(std::move(follower));
    // Declared after the followers, the locks are released before the last references can go, so
    // no follower is destroyed while its mutex is held.
    std::vector<std::unique_lock<std::mutex>> held;
    held.reserve(followers.size());
    for (const auto& follower : followers) held.emplace_back(follower->m_mutex);
    for (const PendingChanges::Change& c : committed->m_changes) {
        if (c.type != m_type) continue;
        ++m_last;
        if (c.reset) {
            // A reset has no images to apply, so every follower falls behind and skips the rest.
            for (const auto& follower : followers) follower->m_behind = true;
            continue;
        }
        const char* bytes = committed->m_bytes.data() + c.at;
        const void* before = c.before ? bytes : nullptr;
        const void* after = c.after ? bytes + (c.before ? m_size : 0) : nullptr;
        for (const auto& follower : followers)
            if (!follower->m_behind) follower->Changed(before, after);
    }
    m_followers.clear();
    for (const auto& follower : followers)
        if (!follower->m_behind) m_followers.push_back(follower);
}

uint64_t ChangeJournal::Follow(const std::shared_ptr<ChangeFollower>& follower) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Joining and reading the position under one lock lets no commit slip between them.
    m_followers.push_back(follower);
    return m_committing ? 0 : m_last;
}

// The caller holds the journal's lock.
void ChangeJournal::LeaveFollowersBehind() {
    for (const std::weak_ptr<ChangeFollower>& weak : m_followers) {
        if (const std::shared_ptr<ChangeFollower> follower = weak.lock()) {
            std::lock_guard<std::mutex> held(follower->m_mutex);
            follower->m_behind = true;
        }
    }
    m_followers.clear();
}

} // namespace zdb
