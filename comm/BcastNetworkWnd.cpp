/*
 * Keeps one market's broadcast link running and passes what it receives to the program's windows.
 * The constructor picks the link, OnCreateLink opens it, and its messages enter through
 * DeliverMessage, which stamps a copy and routes it. Two timers carry the recovery: one retries
 * Open until it succeeds, the other checks whether data came since its last tick. A lost link and
 * a session reset both lead to the same retry.
 */
#include "comm/BcastNetworkWnd.h"

#include "comm/HostMessage.h"
#include "comm/NetworkSite.h"
#include "comm/UdpLink.h"
#include "comm/X25Link.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kSecondaryChannel = 'S';
constexpr char kUdp[] = "UDP";
constexpr char kBcastX25[] = "X25";
constexpr int kMarketStampOffset = 14; // the broadcast carries the window's market here
constexpr int kDeliveredMax = 1059;    // the largest entry a datagram unpacks to
} // namespace

CBcastNetworkWnd::CBcastNetworkWnd(int market, const TxRouteTables& routes, char channel,
                                   const BroadcastLinkProfile& profile, QByteArrayView streamIds)
    : CNetworkWindow(market, routes) {
    m_bOutboxes = true;
    m_nWatchdogTimerId = kWatchdogTimerBase + uintptr_t(market);
    m_nRestartTimerId = kRestartTimerBase + uintptr_t(market);
    // Another letter, or a protocol neither branch knows, leaves m_pLink null.
    // CreateBcastNetworkWnd must test for that before it starts the window, since the methods
    // below use the link unchecked.
    if (channel != kSecondaryChannel) return;
    if (profile.protocol == QLatin1String(kBcastX25)) {
        m_pLink = std::make_unique<CX25BcastLink>(this, profile.x25Address, profile.x25LocalAddress,
                                                  profile.x25CallData, profile.x25Server);
        TakeLinkEvents(Msg::X25Event);
    } else if (profile.protocol == QLatin1String(kUdp)) {
        m_pLink = std::make_unique<CUdpLink>(this, profile.group, profile.port, streamIds,
                                             profile.localAddress);
        TakeLinkEvents(Msg::UdpEvent);
    }
}

std::unique_ptr<CBcastNetworkWnd> CreateBcastNetworkWnd(int market, const TxRouteTables& routes,
                                                        char channel,
                                                        const BroadcastLinkProfile& profile,
                                                        QByteArrayView streamIds) {
    auto window =
        std::make_unique<win::Final<CBcastNetworkWnd>>(market, routes, channel, profile, streamIds);
    if (!window->Link()) return nullptr;
    window->CreateHandle();
    window->OnCreateLink();
    return window;
}

void CBcastNetworkWnd::OnCreateLink() {
    m_pLink->Init();
    win::HWND frames[CNetworkSite::kMaxKindWindows];
    const int count = NetworkSite().KindWindows(kMainFrameKind, frames);
    // Posted before the link is opened, so the main frames get it whether or not Open succeeds.
    for (int i = 0; i < count; ++i)
        win::PostMessage(frames[i], Msg::StartupReady, win::WPARAM(m_nMarket), 0);
    if (m_pLink->Open()) return;
    // The link could not be opened, silently: the watchdog tells of the idle broadcast, and the
    // link is tried again every restart period, as after a loss.
    win::SetTimer(GetSafeHwnd(), m_nWatchdogTimerId, CUdpLink::kWatchdogMs);
    win::SetTimer(GetSafeHwnd(), m_nRestartTimerId, kRestartMs);
}

void CBcastNetworkWnd::DeliverMessage(const uint8_t* message, int length, int stream) {
    if (NetworkSite().IsBroadcastSuspended()) return;
    // A positive stream id has its market looked up; otherwise the window's own serves. The word
    // holds that market in the low byte and the window's market plus 2 in the high one: 1 and 1
    // give 0x0301.
    const int market = stream > 0 ? gHandler.GetBroadcastStream(stream, 1) : m_nMarket;
    const win::WORD w = win::WORD(uint8_t(market) | ((m_nMarket + 2) << 8));
    uint8_t copy[kDeliveredMax];
    const int size = std::min(length, kDeliveredMax);
    std::memcpy(copy, message, size_t(size));
    const int32_t stamp = m_nMarket;
    std::memcpy(copy + kMarketStampOffset, &stamp, sizeof stamp);
    ++m_nDelivered;
    uint16_t headerLength = 0;
    std::memcpy(&headerLength, copy + HostMessage::LengthOffset, sizeof headerLength);
    // The length in the header counts only up to the bytes copied: 1200 claimed with 1059 held
    // routes 1059.
    Route(copy, std::min<int>(headerLength, size), w);
}

void CBcastNetworkWnd::OnTimer(uintptr_t id) {
    if (id == m_nRestartTimerId) {
        // Tried again every restart period until the link opens.
        if (m_pLink->Open()) win::KillTimer(GetSafeHwnd(), id);
    } else if (id == m_nWatchdogTimerId) {
        // The flag is cleared at each tick that finds it set, so silence is shown between one and
        // two periods after the last data.
        if (m_pLink->DataSeen())
            m_pLink->ClearDataSeen();
        else
            ShowStatusLine(QLatin1String(kIdleText));
    } else {
        CNetworkWindow::OnTimer(id);
    }
}

win::LRESULT CBcastNetworkWnd::OnLinkLost(win::WPARAM wParam, win::LPARAM) {
    if (m_pLink->IsOpen()) m_pLink->Close();
    // With wParam 1 the watchdog runs on and goes on reporting the idle broadcast.
    if (wParam != 1) win::KillTimer(GetSafeHwnd(), m_nWatchdogTimerId);
    win::SetTimer(GetSafeHwnd(), m_nRestartTimerId, kRestartMs);
    return 0;
}

win::LRESULT CBcastNetworkWnd::OnSessionReset(win::WPARAM, win::LPARAM) {
    // The broadcast outlives the session: closed with it, it is opened again as after a loss,
    // so that the next logon has market data.
    if (m_pLink->IsOpen()) {
        m_pLink->Close();
        win::SetTimer(GetSafeHwnd(), m_nRestartTimerId, kRestartMs);
    }
    DeleteList();
    return 0;
}

win::LRESULT CBcastNetworkWnd::OnLogonComplete(win::WPARAM, win::LPARAM) {
    if (m_pLink->IsConnected()) return 0;
    CNetworkSite& site = NetworkSite();
    // With 0 stored, market 0 sets 1 and another market 2; a value already there becomes 3.
    site.SetBroadcastDown(site.BroadcastDown() ? 3 : (m_nMarket ? 2 : 1));
    return 0;
}
