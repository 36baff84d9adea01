/*
 * Holds broadcast messages for windows that read more slowly than the broadcast sends, and decides
 * what gives way as the queue grows. An outbox posts at once while nothing waits and there is
 * room. Otherwise it queues, and by its Keep either a newer record replaces the older one of its
 * contract or the oldest messages of records are dropped. Flush sends from the front, driven by
 * later puts and by the one timer CBcastOutboxes runs. The queue takes no lock, so an outbox
 * belongs to one thread at a time.
 */
#include "comm/BcastOutbox.h"

#include "platform/win/MsgTarget.h"
#include "platform/win/Timers.h"
#include "protocol/MessageHeader.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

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
    // The count comes from the message, so it is checked against the length before a record is
    // read: 3 tickers need 78 bytes after kRecordsAt. A message that fails waits whole, like one
    // that does not merge.
    const int count = Wire::GetI16(m.data() + kCountAt);
    if (count < 1 || kRecordsAt + size_t(count) * shape->size > m.size()) return nullptr;
    return shape;
}

// Tag, market, token and book start at bits 56, 48, 16 and 0: a currency-derivatives picture of
// token 5, book 1 gives 0x0101000000050001. The tag is 1 or 2, so a key is not 0, which stands for
// an item without one. The cast to uint32_t keeps a negative token out of the market bit.
uint64_t RecordKey(const RecordShape& shape, int market, const uint8_t* r) {
    const int32_t token = shape.wideToken ? int32_t(Wire::GetU32(r)) : Wire::GetI16(r);
    const int16_t book = Wire::GetI16(r + shape.bookAt);
    return (shape.tag << 56) | (uint64_t(market == kBcastOutboxMarketCD) << 48) |
           (uint64_t(uint32_t(token)) << 16) | uint64_t(uint16_t(book));
}

// Totals of the whole process, which only grow. Relaxed order is enough, as no other data is
// published through them.
std::atomic<uint64_t> s_lost{0};    // any thread
std::atomic<uint64_t> s_merged{0};  // any thread
std::atomic<uint64_t> s_dropped{0}; // any thread

} // namespace

// --- BcastLoad ---

void BcastLoad::AddLost(uint64_t datagrams) {
    s_lost.fetch_add(datagrams, std::memory_order_relaxed);
}

void BcastLoad::AddMerged(uint64_t records) {
    s_merged.fetch_add(records, std::memory_order_relaxed);
}

void BcastLoad::AddDropped(uint64_t records) {
    s_dropped.fetch_add(records, std::memory_order_relaxed);
}

uint64_t BcastLoad::Lost() {
    return s_lost.load(std::memory_order_relaxed);
}

uint64_t BcastLoad::Merged() {
    return s_merged.load(std::memory_order_relaxed);
}

uint64_t BcastLoad::Dropped() {
    return s_dropped.load(std::memory_order_relaxed);
}

QString BcastLoad::Text() {
    return QStringLiteral("BROADCAST FASTER THAN SHOWN: %1 DATAGRAMS LOST, %2 RECORDS MERGED, "
                          "%3 DROPPED")
        .arg(Lost())
        .arg(Merged())
        .arg(Dropped());
}

QString BcastLoad::Watch::Poll(uint64_t nowMs) {
    // The text is returned at every poll until the totals have stood still for more than kQuietMs,
    // then an empty string. Its figures are the totals, not those of the present storm.
    const uint64_t figures[3] = {Lost(), Merged(), Dropped()};
    if (!m_started) {
        // What moved before the watch began is no storm of now.
        std::copy(std::begin(figures), std::end(figures), m_figures);
        m_started = true;
    }
    if (!std::equal(std::begin(figures), std::end(figures), m_figures)) {
        std::copy(std::begin(figures), std::end(figures), m_figures);
        m_movedAt = nowMs;
        m_moving = true;
    }
    if (m_moving && nowMs - m_movedAt > kQuietMs) m_moving = false;
    return m_moving ? Text() : QString();
}

// --- CBcastOutbox ---

uint64_t CBcastOutbox::Merges::Count() const {
    // Bit i stands for record i of the message, with the 64th and later sharing the last bit. Put
    // ORs its bits in and keeps the larger superseded, so one Merges passed for several windows
    // counts a record once: 0 and 2 replaced in one window and 2 in another make 2.
    return uint64_t(std::popcount(records)) + superseded;
}

// The travelling count is shared with the posted blocks, so it can outlive the outbox.
CBcastOutbox::CBcastOutbox(win::HWND target, Keep keep)
    : m_target(target), m_keep(keep), m_travelling(std::make_shared<std::atomic<int32_t>>(0)) {}

CBcastOutbox::~CBcastOutbox() {
    Clear();
}

void CBcastOutbox::Put(uint32_t msg, std::span<const uint8_t> m, win::WORD w, Merges* merges) {
    if (m_gone) return;
    Item whole;
    whole.message = msg;
    whole.w = w;
    // Open only while nothing waits, or the message would overtake the queue.
    if (Idle() && Room()) {
        whole.bytes.assign(m.begin(), m.end());
        const int posted = Post(whole);
        if (posted < 0) Clear();
        if (posted == 0) Append(std::move(whole)); // no block to be had now
        return;
    }
    const int market = int(w & 0xFF);
    uint64_t superseded = 0;
    // Under Keep::Latest the message is split and each record waits as a message of its own. Under
    // the other Keep it waits whole but may be dropped; a message of no merging shape waits whole
    // and is not dropped for room.
    if (const RecordShape* shape = MergingShape(m, market); shape && m_keep == Keep::Latest) {
        const int count = Wire::GetI16(m.data() + kCountAt);
        uint64_t replaced = 0;
        for (int i = 0; i < count; ++i) {
            const auto record = m.subspan(kRecordsAt + size_t(i) * shape->size, shape->size);
            if (Merge(RecordKey(*shape, market, record.data()), msg, m.first(kRecordsAt), record,
                      w, superseded))
                replaced |= uint64_t(1) << std::min(i, 63);
        }
        if (merges) merges->records |= replaced;
    } else if (shape) {
        whole.every = true;
        whole.records = Wire::GetI16(m.data() + kCountAt);
        whole.bytes.assign(m.begin(), m.end());
        AddEvery(std::move(whole));
    } else {
        whole.bytes.assign(m.begin(), m.end());
        // Never dropped: the room it needs comes from records that later ones replace.
        if (!Fits(Cost(whole))) superseded += DropSuperseded();
        Append(std::move(whole));
        m_runFrom = m_next; // the records after it wait behind it
    }
    if (merges) merges->superseded = std::max(merges->superseded, superseded);
    Flush();
}

// The item owns the word until a post succeeds, so each failing path must release it exactly once.
// On the direct way the item is not in the queue yet, and Clear would not reach it.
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
    if (Idle() && Room()) {
        const int posted = Post(item);
        if (posted < 0) {
            if (release) release(word);
            Clear();
        }
        if (posted != 0) return;
    }
    if (!Fits(Cost(item))) DropSuperseded();
    Append(std::move(item));
    m_runFrom = m_next;
    Flush();
}

// Returns whether anything still waits. An item is popped only after its post, so when the window
// proves gone it is still queued and Clear releases its word. Each pop may make room for a marked
// record, hence Unmark inside the loop.
bool CBcastOutbox::Flush() {
    while (!m_waiting.empty() && Room()) {
        const int posted = Post(m_waiting.front());
        if (posted == 0) break; // no block now: the next flush tries again
        if (posted < 0) {
            Clear();
            return false;
        }
        PopFront();
        Unmark();
    }
    Unmark();
    return !Idle();
}

// Gives 1 when posted, 0 when there was no block and the item may be tried again, -1 when the
// window is gone. Without a word of its own, the item's size goes above w: 64 bytes with w 0x0301
// give 0x00400301.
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

void CBcastOutbox::Append(Item item) {
    // A message larger than any block is never posted.
    if (item.bytes.size() > size_t(CBlockPoolManager::kLargeBlock)) {
        Drop(item, std::max(item.records, 1));
        return;
    }
    // Numbers grow along the queue and are not reused, so m_runFrom can divide it by number.
    // m_latest and m_everyOrder keep iterators into the queue, which must stay valid when other
    // items are erased.
    item.number = m_next++;
    m_bytes += Cost(item);
    m_waiting.push_back(std::move(item));
    const auto at = std::prev(m_waiting.end());
    if (at->every) m_everyOrder.push_back(at);
    if (!at->key) return;
    const auto [latest, fresh] = m_latest.try_emplace(at->key, at);
    if (!fresh) {
        latest->second = at;
        // Counts the waiting keyed items that are no longer the latest of their key.
        ++m_superseded;
    }
}

// Looks for a place in order: the marked record of the key, the waiting one, then a new item at
// the end. Replacing overwrites only the record and w, under the older header; the sizes agree
// because the key's tag and market fix the shape. Returns true when an earlier record gave way.
bool CBcastOutbox::Merge(uint64_t key, uint32_t msg, std::span<const uint8_t> header,
                         std::span<const uint8_t> record, win::WORD w, uint64_t& superseded) {
    const auto replace = [&](Item& item) {
        std::memcpy(item.bytes.data() + header.size(), record.data(), record.size());
        item.w = w;
        ++m_merged;
        return true;
    };
    if (const auto marked = m_marked.find(key); marked != m_marked.end())
        return replace(marked->second);
    auto latest = m_latest.find(key);
    // A record queued before the last whole message is left alone, as newer data in its place
    // would overtake that message. With contract A as item 7 and a whole message as 8, m_runFrom
    // is 9, so a new A becomes item 9 and 7 is superseded.
    if (latest != m_latest.end() && latest->second->number >= m_runFrom)
        return replace(*latest->second);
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
    const size_t cost = Cost(item);
    bool replaced = false;
    if (!Fits(cost)) {
        // Full: one record per contract, wherever it waits.
        if (m_superseded) superseded += DropSuperseded();
        latest = m_latest.find(key);
        if (latest != m_latest.end()) {
            Erase(latest->second);
            ++m_merged;
            replaced = true;
        }
        if (!Fits(cost)) {
            // No room even so: the contract is marked, its latest record kept aside.
            m_markedOrder.push_back(key);
            // A marked item lies outside m_waiting and m_bytes, and its key has no entry in
            // m_latest, so a key waits in one of the two ways at a time.
            m_marked.emplace(key, std::move(item));
            return replaced;
        }
    }
    Append(std::move(item));
    return replaced;
}

void CBcastOutbox::AddEvery(Item item) {
    // Full: the oldest messages of records go, as many as the new one needs.
    while (!Fits(Cost(item)) && !m_everyOrder.empty()) {
        Item& oldest = *m_everyOrder.front();
        Drop(oldest, uint64_t(oldest.records));
        Erase(m_everyOrder.front());
    }
    // Still no room: what is left in the queue is not droppable here, so the new message goes.
    if (!Fits(Cost(item))) {
        Drop(item, uint64_t(item.records));
        return;
    }
    Append(std::move(item));
}

// Of A, B, A only the first A goes. Erase lowers m_superseded, and the walk ends as soon as it
// reaches 0.
uint64_t CBcastOutbox::DropSuperseded() {
    uint64_t dropped = 0;
    for (auto at = m_waiting.begin(); m_superseded && at != m_waiting.end();) {
        if (at->key && m_latest.at(at->key) != at) {
            at = Erase(at);
            ++dropped;
        } else {
            ++at;
        }
    }
    m_merged += dropped;
    return dropped;
}

void CBcastOutbox::Unmark() {
    while (!m_markedOrder.empty()) {
        const auto marked = m_marked.find(m_markedOrder.front());
        // Records return in the order they were marked; the first that does not fit holds back the
        // rest.
        if (!Fits(Cost(marked->second))) return;
        Item item = std::move(marked->second);
        m_marked.erase(marked);
        m_markedOrder.pop_front();
        Append(std::move(item));
    }
}

// A key's latest item may leave only after its older ones, or the lookup here would fail for them.
// PopFront keeps to this by taking the oldest, Merge by calling DropSuperseded first. The cost
// subtracted must equal what Append added, so an item's size may not change while it waits.
CBcastOutbox::Items::iterator CBcastOutbox::Erase(Items::iterator at) {
    if (at->key) {
        const auto latest = m_latest.find(at->key);
        if (latest->second == at)
            m_latest.erase(latest);
        else
            --m_superseded;
    }
    if (at->every) {
        // Only the oldest every message is ever taken out.
        m_everyOrder.pop_front();
    }
    m_bytes -= Cost(*at);
    return m_waiting.erase(at);
}

void CBcastOutbox::PopFront() {
    Erase(m_waiting.begin());
}

void CBcastOutbox::Drop(Item& item, uint64_t counted) {
    if (item.ownWord && item.release) item.release(item.word);
    // Keeps the word from being released a second time.
    item.ownWord = false;
    m_dropped += counted;
    BcastLoad::AddDropped(counted);
}

void CBcastOutbox::Clear() {
    // Gone with the window, or with the sender: not counted as dropped.
    for (Item& item : m_waiting)
        if (item.ownWord && item.release) item.release(item.word);
    m_waiting.clear();
    m_latest.clear();
    m_everyOrder.clear();
    m_marked.clear();
    m_markedOrder.clear();
    m_superseded = 0;
    m_runFrom = m_next;
    m_bytes = 0;
}

// --- CBcastOutboxes ---

CBcastOutbox& CBcastOutboxes::Of(win::HWND target, CBcastOutbox::Keep keep) {
    // The keep argument counts only when the outbox is created; an existing one holds to its own.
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
    // The sweep may have destroyed the outbox m_pLast pointed to, so it is set anew before it is
    // read.
    m_pLast =
        m_outboxes.emplace(target, std::make_unique<CBcastOutbox>(target, keep)).first->second.get();
    return *m_pLast;
}

void CBcastOutboxes::Waited(const CBcastOutbox& outbox) {
    // One timer serves all the outboxes of the sender and needs its window handle.
    if (outbox.Idle() || m_bTimer || !m_sender.GetSafeHwnd()) return;
    m_bTimer = true;
    win::SetTimer(m_sender.GetSafeHwnd(), kFlushTimerId, kFlushMs);
}

void CBcastOutboxes::Put(win::HWND target, uint32_t msg, std::span<const uint8_t> message,
                         win::WORD w, CBcastOutbox::Keep keep, CBcastOutbox::Merges* merges) {
    CBcastOutbox& outbox = Of(target, keep);
    outbox.Put(msg, message, w, merges);
    Waited(outbox);
}

void CBcastOutboxes::PutWord(win::HWND target, uint32_t msg, std::span<const uint8_t> message,
                             win::WPARAM word, void (*release)(win::WPARAM)) {
    CBcastOutbox& outbox = Of(target, CBcastOutbox::Keep::Latest);
    outbox.PutWord(msg, message, word, release);
    Waited(outbox);
}

void CBcastOutboxes::OnTimer() {
    bool waiting = false;
    for (auto at = m_outboxes.begin(); at != m_outboxes.end();) {
        CBcastOutbox& outbox = *at->second;
        // Flush stands before the ||, so it runs for every outbox even when an earlier one still
        // waits.
        waiting = outbox.Flush() || waiting;
        if (outbox.Gone() || (outbox.Idle() && !win::IsWindow(outbox.Target()))) {
            // It would dangle after the erase, and Of reads through it.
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
