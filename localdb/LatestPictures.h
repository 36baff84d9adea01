#pragma once

// The latest market picture by price (7208) of each market, contract and book that waits for the
// inquiry store, so that a burst costs a write per picture it touches, not per record it carries.
//
// COnlyMbpRun is one run of 7208 records, for one thread: the latest record of each (market,
// contract, book) kept as a 7208 of one record (header in local order, record in wire order),
// with what a picture the database does not hold yet takes from the run's first record of its
// contract and book, whichever market brought it.
//
// CLatestPictures hands runs from the broadcast network window, which puts each 7208 record into
// it as it arrives, to the store window, which takes them: any thread may call it. A run holds at
// most one record per market, contract and book however long the burst, so the store's queue
// holds a wake-up per run instead of a message per record. A run is sealed when another message
// goes to the store, so that what the store writes keeps the order in which the messages came.

#include "platform/win/Win.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class COnlyMbpRun {
public:
    // The header and the larger (currency-derivatives) record.
    static constexpr size_t kMessageMax = 42 + 214;

    struct Entry {
        uint64_t key = 0; // market, contract and book
        int market = 0;
        uint64_t last = 0;        // the run's number of its latest record
        int16_t firstStatus = 0;  // trading status and auction number of the first record of its
        int16_t firstAuction = 0; // contract and book in the run
        int length = 0;
        std::array<uint8_t, kMessageMax> message{};
    };

    // Adds the records of a 7208 of market 0 or 1 (others bring nothing); false, with nothing
    // added, when its record count does not fit its length.
    bool Add(int market, std::span<const uint8_t> message);
    bool Empty() const { return m_entries.empty(); }
    // Empties the run, keeping the room it took.
    void Clear();
    size_t Size() const { return m_entries.size(); }
    // The entries in the order of their latest records.
    std::vector<Entry*> InOrder();

private:
    // The slot of a key in m_slots: where it is, or the free one where it goes.
    size_t SlotOf(uint64_t key) const;
    // Doubles the slots and places the entries again.
    void Grow();

    struct Slot {
        uint64_t key = 0;
        uint32_t entry = 0; // 1 + the entry's place, 0 when free
    };
    std::vector<Entry> m_entries;
    // The entries by key: open addressing, a power of two slots, at most half of them taken.
    std::vector<Slot> m_slots;
    uint64_t m_sequence = 0;
};

class CLatestPictures {
public:
    // Puts the records of a 7208 (see COnlyMbpRun::Add) into the open run, opening one when
    // none is: then `wake` is set, and the caller posts the store one wake-up for the run.
    bool Put(int market, std::span<const uint8_t> message, bool* wake);
    // Ends the open run: what comes later goes into the next one.
    void Seal();
    // The oldest run, empty when there is none. A run still open that was opened less than
    // `minAge` ago stays, so that a burst gathers into few runs, unless `pause` is set and its
    // last record came at least that long ago (the burst stopped): `wait` then tells how long
    // until it may be taken (else it is zero), `pause` at most when set.
    COnlyMbpRun Take(std::chrono::milliseconds minAge = {}, std::chrono::milliseconds pause = {},
                     std::chrono::milliseconds* wait = nullptr);
    // Records waiting in every run (one per market, contract and book of each).
    size_t Waiting() const;
    // A run taken and stored, given back so that the next run opened reuses its room instead
    // of growing its own through the burst.
    void Recycle(COnlyMbpRun run);

    // The pictures of the store window that takes the 7208s posted to `window` (null when it
    // has none). Enter replaces an earlier entry of the window; Remove takes it out.
    static std::shared_ptr<CLatestPictures> Of(win::HWND window);
    static void Enter(win::HWND window, std::shared_ptr<CLatestPictures> pictures);
    static void Remove(win::HWND window);
    // Counts the entries and removals: what Of answered holds while it is unchanged.
    static uint64_t RegistryChanges();

private:
    mutable std::mutex m_mutex;
    std::vector<COnlyMbpRun> m_runs;                 // oldest first; the last is open unless sealed
    std::chrono::steady_clock::time_point m_opened;  // of the last run
    std::chrono::steady_clock::time_point m_lastPut; // of the last message put, give or take
    uint64_t m_puts = 0;                             // messages put
    bool m_sealed = true;
    size_t m_waiting = 0;
    COnlyMbpRun m_spare; // empty, kept for the next run
};
