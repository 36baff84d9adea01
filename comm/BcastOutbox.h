#pragma once

// What a sender of broadcasts hands one receiving window, kept from piling up in the window's
// queue when the window takes it more slowly than it comes.
//
// At most kTravelling messages travel to the window at once (posted, their blocks not yet given
// back); what comes meanwhile waits here, in order. While they wait, the market pictures (7208
// without error, either market) and the ticker records (7202 of the currency-derivatives market)
// are kept one per contract and book: a record replaces the waiting record of its contract and
// book, unless a message of another kind came between them, which the window meets in between as
// it came. So a window behind a burst meets each contract once, with its latest record, and
// whatever is no such record (market status, system messages, every other broadcast) in the
// order it came. What waits takes at most kWaitingBytes; a message or record that would pass it
// is dropped. Both are counted, here and for the process (BcastLoad), and shown to the user.
//
// One sender's thread only; the count of travelling blocks is the one part the receiver's thread
// touches (through the pool, as it gives a block back).

#include "platform/win/Win.h"
#include "protocol/BlockPool.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace win {
class CMsgTarget;
}

// What the broadcast's senders merged and dropped for windows that could not keep up, for the
// whole process; any thread.
namespace BcastLoad {
void AddMerged(uint64_t records);
void AddDropped(uint64_t messages);
uint64_t Merged();
uint64_t Dropped();
// The status line of the counts when they moved since the last time it was taken (by any
// caller); empty when they did not.
QString TakeNews();
} // namespace BcastLoad

class CBcastOutbox {
public:
    static constexpr int kTravelling = 32;
    static constexpr size_t kWaitingBytes = size_t(8) << 20;

    explicit CBcastOutbox(win::HWND target);
    // What still waits is given back.
    ~CBcastOutbox();
    CBcastOutbox(const CBcastOutbox&) = delete;
    CBcastOutbox& operator=(const CBcastOutbox&) = delete;

    // A host message (header in local order) for the window: posted as message `msg` with a
    // pooled copy, the word parameter holding its length and w, as PostDataMessage posts it.
    void Put(uint32_t msg, std::span<const uint8_t> message, win::WORD w);
    // A message whose word parameter the sender made; it is the outbox's now, and `release`
    // gives back what it points to when the message is dropped or not delivered. Never merged.
    void PutWord(uint32_t msg, std::span<const uint8_t> message, win::WPARAM word,
                 void (*release)(win::WPARAM));
    // Posts what waits, in order, while the window has room; answers whether anything waits.
    bool Flush();

    win::HWND Target() const { return m_target; }
    // Nothing waits.
    bool Idle() const { return m_waiting.empty(); }
    // The window refused a post: it is gone, and the outbox posts nothing more.
    bool Gone() const { return m_gone; }
    size_t WaitingCount() const { return m_waiting.size(); }
    size_t WaitingBytes() const { return m_bytes; }
    int Travelling() const { return m_travelling->load(); }
    uint64_t Merged() const { return m_merged; }
    uint64_t Dropped() const { return m_dropped; }

private:
    struct Item {
        uint64_t key = 0; // a record's contract and book; 0 for a message that waits as it came
        uint32_t message = 0;
        win::WPARAM word = 0; // PutWord's; for Put, worked out from the length and w
        win::WORD w = 0;
        bool ownWord = false;
        void (*release)(win::WPARAM) = nullptr;
        std::vector<uint8_t> bytes;
    };
    bool Room() const { return m_travelling->load(std::memory_order_acquire) < kTravelling; }
    // 1 posted, 0 no block to be had (the item waits), -1 the window is gone.
    int Post(const Item& item);
    void Add(Item item);
    void Merge(uint64_t key, uint32_t msg, std::span<const uint8_t> header,
               std::span<const uint8_t> record, win::WORD w);
    void PopFront();
    void Drop(Item& item);
    void Clear();
    static size_t Cost(const Item& item) { return item.bytes.size() + sizeof(Item) + 16; }

    win::HWND m_target;
    TravelCount m_travelling;
    std::deque<Item> m_waiting;
    uint64_t m_front = 0; // the number of the item in front; items are numbered as they come
    // The records that came since the last message that waits as it came: by contract and book,
    // the number of the item that holds the latest.
    std::unordered_map<uint64_t, uint64_t> m_run;
    size_t m_bytes = 0;
    bool m_gone = false;
    uint64_t m_merged = 0;
    uint64_t m_dropped = 0;
};

// The outboxes of one sender, by receiving window, and the timer that posts what waits in them
// at least every kFlushMs while anything does: a message of the sender's window (WM_TIMER with
// kFlushTimerId) that it hands to OnTimer. An outbox goes once its window is gone.
class CBcastOutboxes {
public:
    static constexpr uintptr_t kFlushTimerId = 300;
    static constexpr unsigned kFlushMs = 10;

    // The sender's window, whose timer runs while anything waits.
    explicit CBcastOutboxes(const win::CMsgTarget& sender) : m_sender(sender) {}

    // CBcastOutbox::Put and PutWord to the outbox of `target`.
    void Put(win::HWND target, uint32_t msg, std::span<const uint8_t> message, win::WORD w);
    void PutWord(win::HWND target, uint32_t msg, std::span<const uint8_t> message, win::WPARAM word,
                 void (*release)(win::WPARAM));
    // The flush timer: posts what waits and lets go of the outboxes of windows gone.
    void OnTimer();
    // Messages waiting in all the outboxes.
    size_t WaitingCount() const;
    // Nothing waits for the window.
    bool Idle(win::HWND target) const;

private:
    CBcastOutbox& Of(win::HWND target);
    void Waited(const CBcastOutbox& outbox);

    const win::CMsgTarget& m_sender;
    std::unordered_map<win::HWND, std::unique_ptr<CBcastOutbox>> m_outboxes;
    CBcastOutbox* m_pLast = nullptr; // Of's last answer
    bool m_bTimer = false;
};
