#pragma once

// The hidden windows that keep the common local database up to date from the broadcast:
// CInqDBHandler (window kind 16) stores market pictures - by price (7208), by order (7200),
// spread (7211), asset depth (7214) and auction status changes (6581); CIndexDBHandler (kind
// 15) stores index values (7213, 1201) and the broadcast map of index names (7326). Each takes
// a pooled host message (header in local order, body in wire order) with 1225 and gives the
// block back on every path; they use the database task of the thread that made them.

#include "localdb/StoreFailures.h"
#include "platform/win/MsgTarget.h"

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class CLatestPictures;
class MktInfoRows;

namespace BcastStoreShell {
// What the store windows need of the application data. Unset accessors answer: no update of
// the local database is running, the clock reads 0, and the flags are not kept.
struct Inputs {
    // The session's local-database update flag: set while the logon's reference-data update
    // runs; index broadcasts then leave the index table alone.
    std::function<bool()> localDbUpdating;
    std::function<void()> clearLocalDbUpdating;
    // Marks that capital-market only-MBP broadcasts arrive (the market-by-order window reads it).
    std::function<void()> setCmOnlyMbp;
    // The exchange time of the latest clock tick.
    std::function<int32_t()> exchangeTime;
};
// Installs the accessors (main thread, before the worker threads start); read-only after.
void SetInputs(Inputs inputs);
const Inputs& GetInputs();
} // namespace BcastStoreShell

// What both store windows share: the window whose queue they batch from and whose timers they
// set. That is their own, or the hidden view that hosts them in a worker thread and hands them
// its messages.
//
// A burst is stored under one transaction of the common database: the message handed over and
// those waiting behind it in the queue, until kMaxBatch messages are stored or, once kMinBatch
// are, kMaxBatchMs have passed, so that a reader of what they store never waits long for the
// batch to commit, and a slow moment of the machine does not cut a burst into a transaction
// for each message. A batch
// the database refuses leaves nothing behind; its messages are then stored again one by one,
// each in a transaction of its own, and one that still fails is reported.
class CBcastStoreWnd : public win::CMsgTarget {
public:
    static constexpr int kMinBatch = 16;
    static constexpr int kMaxBatch = 1000;
    static constexpr int kMaxBatchMs = 1;

    void SetHostWindow(win::HWND host) { m_hHost = host; }
    // Transactions the batches have ended or aborted.
    int BatchCount() const { return m_nBatches; }

protected:
    win::HWND QueueWindow() const { return m_hHost ? m_hHost : GetSafeHwnd(); }
    // Each transaction of a batch, once it ended: committed, or aborted or refused.
    virtual void TransactionEnded(bool /*committed*/) {}

    // How a store window takes part in a batch: `take` makes what a message carries ready to
    // store again (and gives its block back), answering it stored or ignored; `store` stores
    // the n-th message taken inside the running transaction, false when the database failed;
    // `next` takes the next queued message that may join the batch, or answers 0.
    //
    // With `units` set, the messages are only taken while the batch is gathered (the transaction
    // begins after the last one): what they carry is then stored as `units()` units, `store`
    // storing the n-th, and a batch the database refuses is stored again unit by unit. `maxTaken`
    // and `maxMs` bound the messages a batch gathers and the time it gathers them.
    struct BatchSteps {
        std::function<bool(int market, win::LPARAM block)> take;
        std::function<bool(int n)> store;
        std::function<win::LPARAM(int& market)> next;
        std::function<int()> units;
        int maxTaken = kMaxBatch;
        int maxMs = kMaxBatchMs;
    };
    // Stores a batch from the message handed over: 1 when every message was stored or ignored.
    win::LRESULT StoreBatch(int market, win::LPARAM block, const BatchSteps& steps);
    // Stores `units` units under one transaction, or one by one when the database refuses it;
    // answers `answer`, or 0 when a unit was not stored.
    win::LRESULT StoreUnits(int units, const std::function<bool(int n)>& store,
                            win::LRESULT answer);

private:
    win::LRESULT StoreEach(int units, const std::function<bool(int n)>& store, win::LRESULT answer);

    win::HWND m_hHost = 0; // this window's thread only
    int m_nBatches = 0;    // this window's thread only
    // Broadcasts the database refused, told to the dealer.
    CStoreFailureNotice m_storeNotice{QStringLiteral("Broadcasts")};
};

// A run of 7208 records is gathered first and each market picture it changes is written once,
// the latest of its contract and book: a burst touches far fewer pictures than it carries
// records. The broadcast network window puts the 7208s it routes here into the window's
// CLatestPictures (entered under the window they are posted to, from WM_CREATE to WM_DESTROY)
// and posts a wake-up (PicturesWaiting) per run, so that its queue stays short however long the
// burst; a run gathers for kRunMs unless another message ends it or the burst stopped. A 7208
// handed over in 1225 starts a run of the 7208s queued behind it, which ends when the queue holds
// no further 7208, or after kMaxGathered messages or kMaxGatherMs.
class CInqDBHandler : public CBcastStoreWnd {
public:
    static constexpr int kMaxGathered = 20000;
    static constexpr int kMaxGatherMs = 20;
    // A run of waiting pictures still open is stored once it is kRunMs old, or once no record
    // came into it for kPauseMs when the store looks at it (on its wake-up, then at each turn of
    // kRunTimer, whose least period is 10 ms); a run that another message ended, at once.
    static constexpr int kRunMs = kMaxGatherMs;
    static constexpr int kPauseMs = 1;
    static constexpr win::UINT_PTR kRunTimer = 1002;

    CInqDBHandler();
    ~CInqDBHandler() override;

    // 1225: 1 stored or ignored, 0 a store failed or the message carried an error.
    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM block);

private:
    // Stores a run of 7208 messages, the first given, the others taken from the queue.
    win::LRESULT StoreOnlyMbpBatch(int market, win::LPARAM block);
    // The next queued message when it is a 7208 without error; its block and market, or 0.
    win::LPARAM TakeQueuedOnlyMbp(int& market);
    // PicturesWaiting: stores the oldest run of the pictures, or puts it off while it is younger
    // than kRunMs and still takes records; 0 when a picture was not stored.
    win::LRESULT StoreWaitingPictures();
    // Stores the oldest run unless it is open, younger than `minAgeMs` and still takes records.
    win::LRESULT StoreRun(int minAgeMs);
    void Leave();
    void TransactionEnded(bool committed) override;

    std::shared_ptr<CLatestPictures> m_pictures;
    // The pictures as this store last wrote them, each rewritten by its row; this window's
    // thread only.
    std::unique_ptr<MktInfoRows> m_rows;
    win::HWND m_hEntered = 0;  // this window's thread only
    bool m_bRunPutOff = false; // the oldest run waits for kRunTimer; this window's thread only
};

class CIndexDBHandler : public CBcastStoreWnd {
public:
    static constexpr win::UINT_PTR kUpdateTimer = 1001;
    static constexpr unsigned kUpdateTimerMs = 60000;

    CIndexDBHandler();

    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM block);
    void OnUpdateTimer();
    bool TimerRunning() const { return m_bTimer; }

private:
    // Stores one index broadcast (7213, 1201 or 7326) inside the running transaction.
    bool Store(std::span<uint8_t> m);
    // The next queued broadcast, or 0.
    win::LPARAM TakeQueued(int& market);

    bool m_bTimer = false; // this window's thread only
};
