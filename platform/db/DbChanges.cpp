#include "platform/db/DbChanges.h"

#include <algorithm>
#include <atomic>

namespace zdb {

namespace {
// The bases of the journals' numbers, far enough apart that no journal reaches the next.
std::atomic<uint64_t> gChangesBase{0};
constexpr uint64_t kChangesSpan = uint64_t{1} << 40;
} // namespace

ChangeJournal::ChangeJournal(int type, size_t recordSize)
    : m_type(type), m_size(recordSize),
      m_floor(gChangesBase.fetch_add(kChangesSpan, std::memory_order_relaxed) + kChangesSpan),
      m_last(m_floor) {}

void PendingChanges::Add(int type, const void* before, const void* after, size_t size) {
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
    if (!committed) return;
    for (const PendingChanges::Change& c : committed->m_changes) {
        if (c.type != m_type) continue;
        if (c.reset) {
            m_entries.clear();
            m_floor = ++m_last;
            continue;
        }
        // Once the journal is full, the oldest entry's room takes the new change.
        Entry entry;
        if (m_entries.size() >= kKept) {
            entry = std::move(m_entries.front());
            m_entries.pop_front();
            ++m_floor;
        }
        entry.before = c.before;
        entry.after = c.after;
        entry.bytes.assign(committed->m_bytes, c.at, (c.before + c.after) * m_size);
        m_entries.push_back(std::move(entry));
        ++m_last;
    }
}

bool ChangeJournal::Read(uint64_t* position, const ChangeVisitor& visit) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (*position < m_floor || *position > m_last) return false;
    for (auto it = m_entries.begin() + static_cast<std::ptrdiff_t>(*position - m_floor);
         it != m_entries.end(); ++it) {
        const char* bytes = it->bytes.data();
        visit(it->before ? bytes : nullptr,
              it->after ? bytes + (it->before ? m_size : 0) : nullptr);
    }
    *position = m_last;
    return true;
}

} // namespace zdb
