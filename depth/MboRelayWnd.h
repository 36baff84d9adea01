#pragma once

// CMboRelayWnd: the hidden market-by-order relay window (kind 43) of worker thread 3. It decodes
// a market-by-order reply or broadcast once and hands every registered, visible market-by-order
// window its share of the result with message 1271, so that each window only compares keys and
// copies. Each 1271 carries its own copy of the share, which the receiving window frees: the
// relay's next message never rewrites what a window is still to read.
//
// Nothing registers with it (1270) and no routing entry names kind 43 in this version: the
// market-by-order window takes its reply from the inquiry task and its broadcasts (7200, 6581)
// straight from the routing tables, which is all one window of its kind needs. The relay is made
// with its window as the window creators ask, and serves whatever registers with it.

#include "platform/win/MsgTarget.h"
#include "services/MboRecords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Message 1270: a market-by-order window registers with the relay.
struct MboRelayRegistration {
    int32_t hostOrder = 1;
    int16_t auctionNumber = -1;
    int16_t bookType = -1;
    int32_t token = -1;
    win::HWND window = 0;
};

// What the relay keeps of one registered window and posts to it (a copy) with message 1271.
struct MboRelayShare {
    char statusLetter = ' ';
    MboBookRow shown[5];
    MboBookRow incoming[5];
    MboSummary summary;
    int16_t registeredAuction = -1;
    int16_t messageAuction = -1;
    int16_t registeredBookType = -1;
    int16_t messageBookType = -1;
    int32_t registeredToken = -1;
    int32_t messageToken = -1;
    int32_t hostOrder = 1;
    int16_t transCode = 0;
    win::HWND window = 0;
};

namespace MboRelay {
inline constexpr uint32_t kRegister = 1270;
inline constexpr uint32_t kShare = 1271;
} // namespace MboRelay

class CMboRelayWnd : public win::CMsgTarget {
public:
    CMboRelayWnd();
    ~CMboRelayWnd() override;

    win::LRESULT OnRegister(const MboRelayRegistration& registration);
    // Message 1225: a pooled message block; the relay frees it.
    win::LRESULT OnDataMessage(win::WPARAM wParam, win::LPARAM block);

    const std::vector<std::unique_ptr<MboRelayShare>>& Shares() const { return m_Shares; }

private:
    // Whether the message changed the shares; false when nothing is to be posted.
    bool Relay(std::span<uint8_t> message);

    std::vector<std::unique_ptr<MboRelayShare>> m_Shares;
    MboView m_View;
    MboKey m_MessageKey;
    int m_bHostOrder = 1;
    int16_t m_nLastCode = 0;
};
