#pragma once

// CHostTransaction: the one process-wide object that speaks the order and trade part of the
// host's protocol. It numbers and posts the order requests to the currency-derivatives
// interactive network window, and keeps, per contract token, the quantities bought and sold in
// the day's trades for the reply relay and the market watches.

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win {
class CMsgTarget;
}

#pragma pack(push, 1)
// The day's traded quantities of one contract.
struct TokenTradeTotals {
    double bought;
    double sold;
};
static_assert(sizeof(TokenTradeTotals) == 16);

// A token's new totals, posted to the market watches (message 1315).
struct TradedQtyUpdate {
    uint32_t token;
    uint8_t zero4[4];
    double bought;
    double sold;
};
static_assert(sizeof(TradedQtyUpdate) == 24);
#pragma pack(pop)

// What the object reads and keeps of the application data and the windows, which live in the
// shell above this library; the shell installs them before the worker threads start. Unset,
// no user is restricted, there is no network window and no market watch, and order requests
// are not posted (there is no counter to number them).
struct HostTransactionInputs {
    std::function<int()> restrictionClass; // of the currency-derivatives session's user
    std::function<const win::CMsgTarget*()> interactiveWindow;          // currency derivatives
    std::function<std::vector<const win::CMsgTarget*>()> marketWatches; // the live ones
    // The request counter: the last request sequence number used.
    std::function<int32_t()> requestCounter;
    std::function<void(int32_t)> setRequestCounter;
};

class CHostTransactionBase {
public:
    virtual ~CHostTransactionBase() = default;
    virtual void RebuildTokenMap() = 0;
};

class CHostTransaction : public CHostTransactionBase {
public:
    // The restriction class of a user whose traded totals are not kept.
    static constexpr int kRestrictedClass = 3;

    CHostTransaction() = default;
    explicit CHostTransaction(HostTransactionInputs inputs) : m_inputs(std::move(inputs)) {}
    CHostTransaction(const CHostTransaction&) = delete;
    CHostTransaction& operator=(const CHostTransaction&) = delete;

    void SetInputs(HostTransactionInputs inputs) { m_inputs = std::move(inputs); }

    // Refills the totals from the day's trades in the local database (the calling thread's
    // task); a trade whose contract is not stored is left out. Nothing for a restricted user.
    void RebuildTokenMap() override;
    // 1 and the token's totals when it has some, else 0; always 0 for a restricted user.
    int16_t LookupTokenTotals(uint32_t token, TokenTradeTotals* out) const;
    // Adds a stored trade's quantities to its token's totals and posts the new totals to every
    // market watch. Nothing for a restricted user.
    void AddTradedQuantity(uint32_t token, double bought, double sold);

    // Posts an order request (header and body, the body ending in its 4-byte sequence number)
    // to the interactive network window with the request counter plus 1 as its number; only a
    // posted request advances the counter. 1 posted, 0 not. One request at a time takes its
    // number, and the number is stored before the request leaves, so that no number is sent
    // twice, from two threads or after a restart; a request that is not posted stores the
    // counter back.
    int PostOrderRequest(char* request, int length);

private:
    bool IsRestrictedUser() const;

    HostTransactionInputs m_inputs;
    // Written by the reply relay's thread (rebuild) and the main thread (traded quantities),
    // read by the relay's thread: locked.
    mutable std::mutex m_tokenLock;
    std::unordered_map<uint32_t, TokenTradeTotals> m_mapTokenTotals;
    // Held while an order request takes, sends and keeps its sequence number.
    std::mutex m_sequenceLock;
};

// The one object, made on first use by whichever thread asks first.
CHostTransaction* GetHostTransaction();
// Destroys it at exit; a later GetHostTransaction makes a new one.
void DeleteHostTransaction();
