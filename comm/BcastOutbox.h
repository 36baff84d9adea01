#pragma once

// What a sender of broadcasts hands one receiving window, kept from piling up in the window's
// queue when the window takes it more slowly than it comes.
//
// At most kTravelling messages travel to the window at once (posted, their blocks not yet given
// back); what comes meanwhile waits here, in order. The records of the market pictures (7208
// without error, either market) and of the tickers (7202 of the currency-derivatives market) are
// kept as the window needs them:
// - a window that needs a contract's latest value (Keep::Latest: stores, market watches, depth)
//   has them one per contract and book: a record replaces the waiting record of its contract and
//   book, unless a message of another kind came between them, which the window meets in between
//   as it came. Once what waits takes kWaitingBytes, the records that a later one of their
//   contract replaces go, wherever they wait, and a record that still finds no room marks its
//   contract: the contract's latest record is kept aside and joins the queue when room comes
//   back. So records take at most one per contract beyond the room kept.
// - a window that shows every record (Keep::Every: the ticker, the price alerts) has every
//   message as it came; once what waits takes kWaitingBytes, the oldest of those messages go,
//   their records counted as dropped.
// A message of any other kind (market status, system messages, every other broadcast) is never
// dropped while its window lives. The records merged and dropped are counted here; the sender
// counts them for the process (BcastLoad).
//
// One sender's thread only; the count of travelling blocks is the one part the receiver's thread
// touches (through the pool, as it gives a block back).

#include "platform/win/Win.h"
#include "protocol/BlockPool.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace win {
class CMsgTarget;
}

// What the broadcast lost on its way to the windows, for the whole process; any thread: the
// datagrams the kernel dropped at the broadcast sockets, the records the senders merged into
// later ones of their contract (each record once, however many windows it was merged for), and
// the records and messages dropped for windows that could not keep up.
namespace BcastLoad {
void AddLost(uint64_t datagrams);
void AddMerged(uint64_t records);
void AddDropped(uint64_t records);
uint64_t Lost();
uint64_t Merged();
uint64_t Dropped();
// The figures as the operator reads them.
QString Text();

// What the operator is shown while the broadcast comes faster than the windows take it: the
// figures, from the moment they move until kQuietMs after they last moved; nothing otherwise.
class Watch {
public:
    static constexpr uint64_t kQuietMs = 10000;
    // Looked at now (a tick count in milliseconds).
    QString Poll(uint64_t nowMs);

private:
    uint64_t m_figures[3] = {};
    uint64_t m_movedAt = 0;
    bool m_started = false;
    bool m_moving = false;
};
} // namespace BcastLoad

class CBcastOutbox {
public:
    static constexpr int kTravelling = 32;
    static constexpr size_t kWaitingBytes = size_t(8) << 20;

    // What the window needs of the records that merge (see above).
    enum class Keep { Latest, Every };
    // The records that one message put into outboxes merged away, for a sender that counts each
    // record once over all its windows: bit i (the last bit for records past it) for record i of
    // the message replacing a waiting record of its contract, and the most superseded records
    // any one outbox dropped to make room meanwhile.
    struct Merges {
        uint64_t records = 0;
        uint64_t superseded = 0;
        uint64_t Count() const;
    };

    explicit CBcastOutbox(win::HWND target, Keep keep = Keep::Latest);
    // What still waits is given back.
    ~CBcastOutbox();
    CBcastOutbox(const CBcastOutbox&) = delete;
    CBcastOutbox& operator=(const CBcastOutbox&) = delete;

    // A host message (header in local order) for the window: posted as message `msg` with a
    // pooled copy, the word parameter holding its length and w, as PostDataMessage posts it.
    // `merges`, when given, takes in what the message merged away here.
    void Put(uint32_t msg, std::span<const uint8_t> message, win::WORD w,
             Merges* merges = nullptr);
    // A message whose word parameter the sender made; it is the outbox's now, and `release`
    // gives back what it points to when the message is dropped or not delivered. Never merged.
    void PutWord(uint32_t msg, std::span<const uint8_t> message, win::WPARAM word,
                 void (*release)(win::WPARAM));
    // Posts what waits, in order, while the window has room; answers whether anything waits.
    bool Flush();

    win::HWND Target() const { return m_target; }
    Keep Keeps() const { return m_keep; }
    // Nothing waits.
    bool Idle() const { return m_waiting.empty() && m_marked.empty(); }
    // The window refused a post: it is gone, and the outbox posts nothing more.
    bool Gone() const { return m_gone; }
    // The messages in the queue, and the contracts marked.
    size_t WaitingCount() const { return m_waiting.size(); }
    size_t MarkedCount() const { return m_marked.size(); }
    size_t WaitingBytes() const { return m_bytes; }
    int Travelling() const { return m_travelling->load(); }
    // Records merged into later ones of their contract; records (and messages too large for
    // any block) dropped.
    uint64_t Merged() const { return m_merged; }
    uint64_t Dropped() const { return m_dropped; }

private:
    struct Item;
    using Items = std::list<Item>;
    struct Item {
        uint64_t key = 0; // a record's contract and book; 0 for a message that waits as it came
        uint64_t number = 0; // items are numbered as they come
        bool every = false;  // a message of records the window takes every one of
        int records = 0;     // an every message's records, counted when it is dropped
        uint32_t message = 0;
        win::WPARAM word = 0; // PutWord's; for Put, worked out from the length and w
        win::WORD w = 0;
        bool ownWord = false;
        void (*release)(win::WPARAM) = nullptr;
        std::vector<uint8_t> bytes;
    };
    bool Room() const { return m_travelling->load(std::memory_order_acquire) < kTravelling; }
    bool Fits(size_t cost) const { return m_bytes + cost <= kWaitingBytes; }
    // 1 posted, 0 no block to be had (the item waits), -1 the window is gone.
    int Post(const Item& item);
    void Append(Item item);
    // A record of a window that needs the latest: true when it replaced a waiting record.
    bool Merge(uint64_t key, uint32_t msg, std::span<const uint8_t> header,
               std::span<const uint8_t> record, win::WORD w, uint64_t& superseded);
    void AddEvery(Item item);
    // Drops the records that a later record of their contract replaces: how many.
    uint64_t DropSuperseded();
    // Marked contracts join the queue while it has room.
    void Unmark();
    Items::iterator Erase(Items::iterator at);
    void PopFront();
    void Drop(Item& item, uint64_t counted);
    void Clear();
    static size_t Cost(const Item& item) { return item.bytes.size() + sizeof(Item) + 32; }

    win::HWND m_target;
    Keep m_keep;
    TravelCount m_travelling;
    Items m_waiting;
    uint64_t m_next = 0; // the number of the next item
    // The number of the first item after the last message that waits as it came: a record merges
    // into its contract's waiting record only from there on.
    uint64_t m_runFrom = 0;
    // By contract and book, the waiting item that holds its latest record.
    std::unordered_map<uint64_t, Items::iterator> m_latest;
    size_t m_superseded = 0; // waiting records that are not their contract's latest
    std::deque<Items::iterator> m_everyOrder; // the every messages waiting, oldest first
    // The contracts whose record found no room, with their latest record, in the order marked.
    std::unordered_map<uint64_t, Item> m_marked;
    std::deque<uint64_t> m_markedOrder;
    size_t m_bytes = 0; // what the queue holds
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

    // CBcastOutbox::Put and PutWord to the outbox of `target`, made keeping `keep` when new.
    void Put(win::HWND target, uint32_t msg, std::span<const uint8_t> message, win::WORD w,
             CBcastOutbox::Keep keep = CBcastOutbox::Keep::Latest,
             CBcastOutbox::Merges* merges = nullptr);
    void PutWord(win::HWND target, uint32_t msg, std::span<const uint8_t> message, win::WPARAM word,
                 void (*release)(win::WPARAM));
    // The flush timer: posts what waits and lets go of the outboxes of windows gone.
    void OnTimer();
    // Messages waiting in all the outboxes.
    size_t WaitingCount() const;
    // Nothing waits for the window.
    bool Idle(win::HWND target) const;

private:
    CBcastOutbox& Of(win::HWND target, CBcastOutbox::Keep keep);
    void Waited(const CBcastOutbox& outbox);

    const win::CMsgTarget& m_sender;
    std::unordered_map<win::HWND, std::unique_ptr<CBcastOutbox>> m_outboxes;
    CBcastOutbox* m_pLast = nullptr; // Of's last answer
    bool m_bTimer = false;
};
