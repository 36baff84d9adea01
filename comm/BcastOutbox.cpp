#include "comm/BcastOutbox.h"

#include "platform/win/MsgTarget.h"
#include "platform/win/Timers.h"
#include "protocol/MessageHeader.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

using RecordList::kCountAt;
using RecordList::kRecordsAt;
constexpr int kBcastOutboxMarketCM = 0;
constexpr int kBcastOutboxMarketCD = 1;
constexpr size_t kBcastOutboxTickerRecord = 26;

// The records of a message that wait one per contract and book: their size, where their token
// (32 or 16 bits) and book are, and the tag of their kind in the key.
struct RecordShape {
    size_t size = 0;
    bool wideToken = true;
    size_t bookAt = 4;
    uint64_t tag = 0;
};

// The shape of the message's records when they merge, else null: 7208 without error of either
// market, 7202 of the currency-derivatives market, their record count fitting their length.
const RecordShape* MergingShape(std::span<const uint8_t> m, int market) {
    static constexpr RecordShape kPicturesCD{MbpLayout::kOnlyMbpRecordCD, true, 4, 1};
    static constexpr RecordShape kPicturesCM{MbpLayout::kOnlyMbpRecordCM, false, 2, 1};
    static constexpr RecordShape kTickersCD{kBcastOutboxTickerRecord, true, 4, 2};
    if (m.size() < kRecordsAt) return nullptr;
    const int16_t code = ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode));
    const RecordShape* shape = nullptr;
    if (code == TransCode::OnlyMbpBcast &&
        ReadAt<int16_t>(m.data(), offsetof(MessageHeader, errorCode)) == 0)
        shape = market == kBcastOutboxMarketCD   ? &kPicturesCD
                : market == kBcastOutboxMarketCM ? &kPicturesCM
                                                 : nullptr;
    else if (code == TransCode::TickerTrade && market == kBcastOutboxMarketCD)
        shape = &kTickersCD;
    if (!shape) return nullptr;
    const int count = Wire::GetI16(m.data() + kCountAt);
    if (count < 1 || kRecordsAt + size_t(count) * shape->size > m.size()) return nullptr;
    return shape;
}

uint64_t RecordKey(const RecordShape& shape, int market, const uint8_t* r) {
    const int32_t token = shape.wideToken ? int32_t(Wire::GetU32(r)) : Wire::GetI16(r);
    const int16_t book = Wire::GetI16(r + shape.bookAt);
    return (shape.tag << 56) | (uint64_t(market == kBcastOutboxMarketCD) << 48) |
           (uint64_t(uint32_t(token)) << 16) | uint64_t(uint16_t(book));
}

std::atomic<uint64_t> s_merged{0};  // any thread
std::atomic<uint64_t> s_dropped{0}; // any thread
std::mutex s_newsMutex;             // guards the two below
uint64_t s_toldMerged = 0;
uint64_t s_toldDropped = 0;

} // namespace

// --- BcastLoad ---

void BcastLoad::AddMerged(uint64_t records) {
    s_merged.fetch_add(records, std::memory_order_relaxed);
}

void BcastLoad::AddDropped(uint64_t messages) {
    s_dropped.fetch_add(messages, std::memory_order_relaxed);
}

uint64_t BcastLoad::Merged() {
    return s_merged.load(std::memory_order_relaxed);
}

uint64_t BcastLoad::Dropped() {
    return s_dropped.load(std::memory_order_relaxed);
}

QString BcastLoad::TakeNews() {
    const uint64_t merged = Merged();
    const uint64_t dropped = Dropped();
    std::lock_guard lock(s_newsMutex);
    if (merged == s_toldMerged && dropped == s_toldDropped) return {};
    s_toldMerged = merged;
    s_toldDropped = dropped;
    return QStringLiteral("BROADCAST FASTER THAN SHOWN: %1 RECORDS MERGED, %2 DROPPED")
        .arg(merged)
        .arg(dropped);
}

// --- CBcastOutbox ---

CBcastOutbox::CBcastOutbox(win::HWND target)
    : m_target(target), m_travelling(std::make_shared<std::atomic<int32_t>>(0)) {}

CBcastOutbox::~CBcastOutbox() {
    Clear();
}

void CBcastOutbox::Put(uint32_t msg, std::span<const uint8_t> m, win::WORD w) {
    if (m_gone) return;
    Item whole;
    whole.message = msg;
    whole.w = w;
    if (m_waiting.empty() && Room()) {
        whole.bytes.assign(m.begin(), m.end());
        const int posted = Post(whole);
        if (posted < 0) Clear();
        if (posted == 0) Add(std::move(whole)); // no block to be had now
        return;
    }
    const int market = int(w & 0xFF);
    if (const RecordShape* shape = MergingShape(m, market)) {
        const int count = Wire::GetI16(m.data() + kCountAt);
        for (int i = 0; i < count; ++i) {
            const auto record = m.subspan(kRecordsAt + size_t(i) * shape->size, shape->size);
            Merge(RecordKey(*shape, market, record.data()), msg, m.first(kRecordsAt), record, w);
        }
    } else {
        whole.bytes.assign(m.begin(), m.end());
        Add(std::move(whole));
        m_run.clear(); // the records after it wait behind it
    }
    Flush();
}

void CBcastOutbox::PutWord(uint32_t msg, std::span<const uint8_t> m, win::WPARAM word,
                           void (*release)(win::WPARAM)) {
    Item item;
    item.message = msg;
    item.word = word;
    item.ownWord = true;
    item.release = release;
    item.bytes.assign(m.begin(), m.end());
    if (m_gone) {
        if (release) release(word);
        return;
    }
    if (m_waiting.empty() && Room()) {
        const int posted = Post(item);
        if (posted < 0) {
            if (release) release(word);
            Clear();
        }
        if (posted != 0) return;
    }
    Add(std::move(item));
    m_run.clear();
    Flush();
}

bool CBcastOutbox::Flush() {
    while (!m_waiting.empty() && Room()) {
        const int posted = Post(m_waiting.front());
        if (posted == 0) break; // no block now: the next flush tries again
        if (posted < 0) {
            Clear();
            return false;
        }
        PopFront();
    }
    return !m_waiting.empty();
}

int CBcastOutbox::Post(const Item& item) {
    BlockDescriptor* block =
        gHandler.CopyToMessageBuffer(item.bytes.data(), int(item.bytes.size()));
    if (!block) return 0;
    block->travelling = m_travelling;
    m_travelling->fetch_add(1, std::memory_order_acq_rel);
    const win::WPARAM word =
        item.ownWord ? item.word
                     : (win::WPARAM(uint16_t(item.bytes.size())) << 16) | win::WPARAM(item.w);
    if (gHandler.PostMessageBuffer(m_target, item.message, word, block, item.release)) return 1;
    // Not posted: the block is back, the word still the item's, and the window gone.
    m_gone = true;
    return -1;
}

void CBcastOutbox::Add(Item item) {
    // A message larger than any block was never posted; one that passes the room kept waits
    // nowhere.
    if (item.bytes.size() > size_t(CBlockPoolManager::kLargeBlock) ||
        m_bytes + Cost(item) > kWaitingBytes) {
        Drop(item);
        return;
    }
    m_bytes += Cost(item);
    m_waiting.push_back(std::move(item));
}

void CBcastOutbox::Merge(uint64_t key, uint32_t msg, std::span<const uint8_t> header,
                         std::span<const uint8_t> record, win::WORD w) {
    if (const auto at = m_run.find(key); at != m_run.end()) {
        Item& item = m_waiting[size_t(at->second - m_front)];
        std::memcpy(item.bytes.data() + header.size(), record.data(), record.size());
        item.w = w;
        ++m_merged;
        BcastLoad::AddMerged(1);
        return;
    }
    // A message of the one record: the header with its length and a count of 1.
    Item item;
    item.key = key;
    item.message = msg;
    item.w = w;
    item.bytes.resize(header.size() + record.size());
    std::memcpy(item.bytes.data(), header.data(), header.size());
    const int16_t length = int16_t(item.bytes.size());
    std::memcpy(item.bytes.data() + offsetof(MessageHeader, length), &length, sizeof length);
    Wire::PutU16(item.bytes.data() + kCountAt, 1);
    std::memcpy(item.bytes.data() + header.size(), record.data(), record.size());
    const size_t before = m_waiting.size();
    Add(std::move(item));
    if (m_waiting.size() > before) m_run[key] = m_front + before;
}

void CBcastOutbox::PopFront() {
    Item& item = m_waiting.front();
    if (item.key) {
        const auto at = m_run.find(item.key);
        if (at != m_run.end() && at->second == m_front) m_run.erase(at);
    }
    m_bytes -= Cost(item);
    m_waiting.pop_front();
    ++m_front;
}

void CBcastOutbox::Drop(Item& item) {
    if (item.ownWord && item.release) item.release(item.word);
    item.ownWord = false;
    ++m_dropped;
    BcastLoad::AddDropped(1);
}

void CBcastOutbox::Clear() {
    // Gone with the window, or with the sender: not counted as dropped.
    for (Item& item : m_waiting)
        if (item.ownWord && item.release) item.release(item.word);
    m_front += m_waiting.size();
    m_waiting.clear();
    m_run.clear();
    m_bytes = 0;
}

// --- CBcastOutboxes ---

CBcastOutbox& CBcastOutboxes::Of(win::HWND target) {
    if (m_pLast && m_pLast->Target() == target) return *m_pLast;
    const auto found = m_outboxes.find(target);
    if (found != m_outboxes.end()) {
        m_pLast = found->second.get();
        return *m_pLast;
    }
    // A window new to the sender: the outboxes of windows gone with nothing waiting go now.
    std::erase_if(m_outboxes, [](const auto& entry) {
        return entry.second->Gone() ||
               (entry.second->Idle() && !win::IsWindow(entry.second->Target()));
    });
    m_pLast =
        m_outboxes.emplace(target, std::make_unique<CBcastOutbox>(target)).first->second.get();
    return *m_pLast;
}

void CBcastOutboxes::Waited(const CBcastOutbox& outbox) {
    if (outbox.Idle() || m_bTimer || !m_sender.GetSafeHwnd()) return;
    m_bTimer = true;
    win::SetTimer(m_sender.GetSafeHwnd(), kFlushTimerId, kFlushMs);
}

void CBcastOutboxes::Put(win::HWND target, uint32_t msg, std::span<const uint8_t> message,
                         win::WORD w) {
    CBcastOutbox& outbox = Of(target);
    outbox.Put(msg, message, w);
    Waited(outbox);
}

void CBcastOutboxes::PutWord(win::HWND target, uint32_t msg, std::span<const uint8_t> message,
                             win::WPARAM word, void (*release)(win::WPARAM)) {
    CBcastOutbox& outbox = Of(target);
    outbox.PutWord(msg, message, word, release);
    Waited(outbox);
}

void CBcastOutboxes::OnTimer() {
    bool waiting = false;
    for (auto at = m_outboxes.begin(); at != m_outboxes.end();) {
        CBcastOutbox& outbox = *at->second;
        waiting = outbox.Flush() || waiting;
        if (outbox.Gone() || (outbox.Idle() && !win::IsWindow(outbox.Target()))) {
            if (m_pLast == &outbox) m_pLast = nullptr;
            at = m_outboxes.erase(at);
        } else {
            ++at;
        }
    }
    if (!waiting && m_bTimer) {
        m_bTimer = false;
        win::KillTimer(m_sender.GetSafeHwnd(), kFlushTimerId);
    }
}

bool CBcastOutboxes::Idle(win::HWND target) const {
    const auto at = m_outboxes.find(target);
    return at == m_outboxes.end() || at->second->Idle();
}

size_t CBcastOutboxes::WaitingCount() const {
    size_t waiting = 0;
    for (const auto& [window, outbox] : m_outboxes)
        waiting += outbox->WaitingCount();
    return waiting;
}
