#pragma once

// The relays of worker thread 5: the routing tables post each market-picture broadcast once to
// them, and they hand it on, so that the per-window matching runs off the main thread.
// CBcastRelayWnd (window kind 61) passes 7208, 7214, 7215 and 7216 to the broadcast
// subscription window and to the depth windows whose contract they concern; CTickerRelayWnd
// (kind 58, "Ticker Thread Handler") passes the ticker broadcast 7202 record by record to the
// ticker of its market, under the common database's security lock, ten records per lock. The
// broadcast relay posts through an outbox per receiver, so that a receiver behind a burst has a
// bounded number of them in its queue and meets each contract once with its latest picture.

#include "comm/BcastOutbox.h"
#include "platform/win/MsgTarget.h"

#include <cstdint>
#include <span>

class CBcastRelayWnd : public win::CMsgTarget {
public:
    static constexpr int kControlId = 61;
    // Kinds of the receivers.
    static constexpr int kSubscriptionKind = 24;
    static constexpr int kMarketByPriceKind = 5;
    static constexpr int kIndexKind = 6;
    static constexpr int kAssetMarketByPriceKind = 68;
    static constexpr int kAggregateKind = 73;
    static constexpr int kTBillMarketByPriceKind = 74;

    CBcastRelayWnd();

    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM block);

    size_t WaitingCount() const { return m_outboxes.WaitingCount(); }

private:
    void RelayOnlyMbp(std::span<const uint8_t> message, int market, uint16_t subCode);
    void Hand(win::HWND hwnd, uint16_t subCode, std::span<const uint8_t> message);

    CBcastOutboxes m_outboxes{*this}; // this window's thread only
};

class CTickerRelayWnd : public win::CMsgTarget {
public:
    static constexpr int kControlId = 58;
    static constexpr int kCDTickerKind = 3;
    static constexpr int kCMTickerKind = 2;
    static constexpr int kLockBatch = 10; // ticker records read under one lock

    CTickerRelayWnd();

    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM block);
};
