/*
 * Splits 7208 messages into one-record messages, keeps the newest per key and queues them between
 * threads as runs. Put adds to the last run, Seal closes it, Take removes the first, and Recycle
 * hands its memory back for a later run. One mutex guards the queue, and an empty queue counts as
 * sealed, so Put can use the last run without a test. A separate registry with its own mutex maps
 * windows to queues.
 */
#include "localdb/LatestPictures.h"

#include "protocol/Wire.h"
#include "services/MbpRecords.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

constexpr int kPictureMarketCM = 0;
constexpr int kPictureMarketCD = 1;
constexpr size_t kPictureCountAt = 40;
constexpr size_t kPictureRecordsAt = MbpLayout::kOnlyMbpFirst;

// Bit 48 is the market, bits 16 to 47 the token, the low 16 bits the book: token 5, book 1 gives
// 327681, plus 2^48 for market 1. The unsigned casts keep a negative token or book out of the
// fields above.
uint64_t PictureKeyOf(int market, int32_t token, int16_t book) {
    return (uint64_t(market == kPictureMarketCD) << 48) | (uint64_t(uint32_t(token)) << 16) |
           uint64_t(uint16_t(book));
}

// Store windows by the window their 7208s are posted to.
std::mutex s_pictureRegistryMutex;
std::unordered_map<win::HWND, std::shared_ptr<CLatestPictures>> s_pictureRegistry;
std::atomic<uint64_t> s_pictureRegistryChanges{0}; // raised under the registry's mutex

} // namespace

// --- COnlyMbpRun ---

bool COnlyMbpRun::Add(int market, std::span<const uint8_t> message) {
    if (market != kPictureMarketCD && market != kPictureMarketCM) return true;
    const bool cd = market == kPictureMarketCD;
    const size_t size = cd ? MbpLayout::kOnlyMbpRecordCD : MbpLayout::kOnlyMbpRecordCM;
    // A message shorter than the header counts as -1 and is refused below. The check covers the
    // whole message before the first record is added; surplus bytes at its end are accepted.
    const int count =
        message.size() < kPictureRecordsAt ? -1 : Wire::GetI16(message.data() + kPictureCountAt);
    if (count < 0 || kPictureRecordsAt + size_t(count) * size > message.size()) {
        qWarning("only-MBP broadcast dropped: its record count does not fit its length");
        return false;
    }
    const int s = cd ? 0 : -2; // the capital market's fields after the token stand 2 bytes earlier
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = message.data() + kPictureRecordsAt + size_t(i) * size;
        const int32_t token = cd ? int32_t(Wire::GetU32(r)) : Wire::GetI16(r);
        const int16_t book = Wire::GetI16(r + 4 + s);
        // Must come before the slot look-up: SlotOf needs slots to exist, and Grow would
        // invalidate the reference. The 33rd entry would need 66 slots of 64, so the table goes to
        // 128.
        if (2 * (m_entries.size() + 1) > m_slots.size()) Grow();
        const uint64_t key = PictureKeyOf(market, token, book);
        Slot& slot = m_slots[SlotOf(key)];
        if (!slot.entry) {
            Entry e;
            e.key = key;
            e.market = market;
            e.firstStatus = Wire::GetI16(r + 6 + s);
            e.firstAuction = Wire::GetI16(r + 34 + s);
            // A book the other market brought first in the run keeps what that record gave.
            const Slot& other = m_slots[SlotOf(
                PictureKeyOf(cd ? kPictureMarketCM : kPictureMarketCD, token, book))];
            if (other.entry) {
                e.firstStatus = m_entries[other.entry - 1].firstStatus;
                e.firstAuction = m_entries[other.entry - 1].firstAuction;
            }
            m_entries.push_back(e);
            slot = {key, uint32_t(m_entries.size())};
        }
        Entry& e = m_entries[slot.entry - 1];
        // Renumbered with each record, so a book updated again moves to the end of InOrder.
        e.last = m_sequence++;
        e.length = int(kPictureRecordsAt + size);
        std::memcpy(e.message.data(), message.data(), kPictureRecordsAt);
        Wire::PutU16(e.message.data() + kPictureCountAt, 1);
        std::memcpy(e.message.data() + kPictureRecordsAt, r, size);
    }
    return true;
}

void COnlyMbpRun::Clear() {
    m_entries.clear();
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_sequence = 0;
}

// Linear probing that wraps from the last slot to the first. It ends because Add keeps at least
// half the slots free; the mask needs a power of two.
size_t COnlyMbpRun::SlotOf(uint64_t key) const {
    const size_t mask = m_slots.size() - 1;
    // Fibonacci hashing: the key's bits spread over the slot number.
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_slots[i].entry && m_slots[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void COnlyMbpRun::Grow() {
    m_slots.assign(std::max<size_t>(64, 2 * m_slots.size()), Slot{});
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_slots[SlotOf(m_entries[i].key)] = {m_entries[i].key, uint32_t(i + 1)};
}

// The pointers reach into m_entries, so a later Add or Clear may invalidate them.
std::vector<COnlyMbpRun::Entry*> COnlyMbpRun::InOrder() {
    std::vector<Entry*> order;
    order.reserve(m_entries.size());
    for (Entry& e : m_entries)
        order.push_back(&e);
    std::sort(order.begin(), order.end(),
              [](const Entry* a, const Entry* b) { return a->last < b->last; });
    return order;
}

// --- CLatestPictures ---

bool CLatestPictures::Put(int market, std::span<const uint8_t> message, bool* wake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *wake = m_sealed;
    // The clock is read for every 16th message only: a burst's messages come microseconds
    // apart, and a pause is a millisecond.
    if (m_sealed || m_puts++ % 16 == 0) m_lastPut = std::chrono::steady_clock::now();
    // The first Put also comes here, as m_sealed starts true. A message that brings no record
    // still opens a run, so its wake-up may find an empty one.
    if (m_sealed) {
        m_runs.push_back(std::exchange(m_spare, {}));
        m_sealed = false;
        m_opened = m_lastPut;
    }
    COnlyMbpRun& run = m_runs.back();
    const size_t before = run.Size();
    const bool fits = run.Add(market, message);
    m_waiting += run.Size() - before;
    return fits;
}

void CLatestPictures::Seal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sealed = true;
}

COnlyMbpRun CLatestPictures::Take(std::chrono::milliseconds minAge, std::chrono::milliseconds pause,
                                  std::chrono::milliseconds* wait) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (wait) *wait = {};
    if (m_runs.empty()) return {};
    // With two or more runs the oldest is already sealed, so age matters just for a lone open run.
    // With minAge 50 ms, pause 10 ms, age 20 ms and a put 3 ms ago, wait becomes min(30, 10) = 10
    // ms.
    if (m_runs.size() == 1 && !m_sealed) {
        const auto now = std::chrono::steady_clock::now();
        const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_opened);
        const bool paused = pause.count() > 0 && now - m_lastPut >= pause;
        if (age < minAge && !paused) {
            if (wait) *wait = pause.count() > 0 ? std::min(minAge - age, pause) : minAge - age;
            return {};
        }
    }
    COnlyMbpRun run = std::move(m_runs.front());
    m_runs.erase(m_runs.begin());
    // Taking the open run ends it: the next Put opens another and asks for a wake-up.
    if (m_runs.empty()) m_sealed = true;
    m_waiting -= run.Size();
    return run;
}

// Cleared before locking, so that wiping the slots does not hold up Put.
void CLatestPictures::Recycle(COnlyMbpRun run) {
    run.Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spare = std::move(run);
}

size_t CLatestPictures::Waiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

std::shared_ptr<CLatestPictures> CLatestPictures::Of(win::HWND window) {
    std::lock_guard<std::mutex> lock(s_pictureRegistryMutex);
    const auto it = s_pictureRegistry.find(window);
    return it == s_pictureRegistry.end() ? nullptr : it->second;
}

void CLatestPictures::Enter(win::HWND window, std::shared_ptr<CLatestPictures> pictures) {
    std::lock_guard<std::mutex> lock(s_pictureRegistryMutex);
    s_pictureRegistry[window] = std::move(pictures);
    ++s_pictureRegistryChanges;
}

void CLatestPictures::Remove(win::HWND window) {
    std::lock_guard<std::mutex> lock(s_pictureRegistryMutex);
    s_pictureRegistry.erase(window);
    ++s_pictureRegistryChanges;
}

// Read the count before calling Of: a change between the two then shows as a new count, while the
// reverse order could pair an old answer with the new count.
uint64_t CLatestPictures::RegistryChanges() {
    return s_pictureRegistryChanges.load();
}
