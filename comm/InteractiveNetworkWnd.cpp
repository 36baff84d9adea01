/*
 * Drives one TCP or X.25 link from window messages. Requests enter through OnSendRequest and go to
 * the link; replies return through DeliverMessage into the base class's Route. The kind of link is
 * fixed at construction, while an X.25 link can be readdressed between the market's own host and
 * its report host by the request's sub-code. When the link is lost, the channel decides whether
 * the market is logged off or only the report window is told.
 */
#include "comm/InteractiveNetworkWnd.h"

#include "comm/TcpLink.h"
#include "comm/NetworkSite.h"
#include "comm/X25Link.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

CInteractiveNetworkWnd::CInteractiveNetworkWnd(int market, const TxRouteTables& routes,
                                               const InteractiveLinkProfile& profile, bool forceX25,
                                               Channel channel)
    : CNetworkWindow(market, routes), m_Channel(channel), m_Profile(profile) {
    // m_bTcp must match the real type of m_pLink, because the static_casts to CTcpLink in this
    // class rest on it alone.
    if (!forceX25 && InteractiveLinkKindFor(profile.protocol) == InteractiveLinkKind::Tcp) {
        m_pLink = std::make_unique<CTcpLink>(this, profile.hostAddress, profile.hostPort,
                                             profile.localAddress);
        m_bTcp = true;
        TakeLinkEvents(Msg::TcpEvent);
    } else {
        m_pLink = std::make_unique<CX25InteractiveLink>(this, profile.x25Address,
                                                        profile.x25LocalAddress,
                                                        profile.x25CallData, profile.x25Server);
        TakeLinkEvents(Msg::X25Event);
    }
    OnMessage(Msg::SendErrorCancelled, [this](win::WPARAM ticket, win::LPARAM) {
        if (m_bTcp) static_cast<CTcpLink*>(m_pLink.get())->OnSendErrorCancelled(ticket);
        return 0;
    });
    // A report window does not register, so the program's requests keep going to the market's
    // interactive window.
    if (m_Channel == Channel::Interactive) gHandler.SetInteractiveWindow(market, this);
}

CInteractiveNetworkWnd::~CInteractiveNetworkWnd() {
    // Cleared only if the entry still names this window. Otherwise the end of a report window
    // would remove the market's interactive window as target.
    if (gHandler.GetInteractiveWindow(m_nMarket) == this)
        gHandler.SetInteractiveWindow(m_nMarket, nullptr);
}

std::unique_ptr<CInteractiveNetworkWnd>
CreateInteractiveNetworkWnd(int market, const TxRouteTables& routes,
                            const InteractiveLinkProfile& profile, bool forceX25) {
    auto window =
        std::make_unique<win::Final<CInteractiveNetworkWnd>>(market, routes, profile, forceX25);
    window->CreateHandle();
    return window;
}

std::unique_ptr<CInteractiveNetworkWnd>
CreateReportNetworkWnd(int market, const TxRouteTables& routes,
                       const InteractiveLinkProfile& profile) {
    // The exchange's report connection is an X.25 call to the market's interactive address,
    // whatever the market's interactive channel runs on.
    auto window = std::make_unique<win::Final<CInteractiveNetworkWnd>>(
        market, routes, profile, true, CInteractiveNetworkWnd::Channel::Report);
    window->CreateHandle();
    return window;
}

void CInteractiveNetworkWnd::DeliverMessage(const uint8_t* message, int length, int) {
    ++m_nDelivered;
    // Multiplying by 257 puts the market index in both bytes of the word: market 1 gives 0x0101.
    // PostToKinds takes the low byte as the market for pictures.
    Route(message, length, win::WORD(m_nMarket * 257));
}

void CInteractiveNetworkWnd::OnTimer(uintptr_t id) {
    // Killed at its first tick, so the idle timer fires once.
    if (id == kIdleTimerId)
        win::KillTimer(GetSafeHwnd(), id);
    else if (id == CTcpLink::kReadTimerId && m_bTcp)
        static_cast<CTcpLink*>(m_pLink.get())->OnReadTimer();
    else
        m_answers.OnTimer(GetSafeHwnd(), id);
}

win::LRESULT CInteractiveNetworkWnd::OnSendRequest(win::WPARAM wParam, win::LPARAM lParam) {
    // The low word holds the sub-code and the high word the length: 0x00780003 is sub-code 3 with
    // 120 bytes.
    const int subCode = win::LOWORD(wParam);
    const auto length = uint16_t(win::HIWORD(wParam));
    BlockDescriptor* block = BlockOf(lParam);
    // A report sub-code addresses the market's report link; the return to sub-code 0 closes the
    // connection and addresses the market's own link again, for the next request to open. A TCP
    // link keeps its address.
    const auto address = [this](const InteractiveLinkProfile& p) {
        m_pLink->SetAddressEx(p.x25Address, p.x25LocalAddress, p.x25CallData, p.x25Server);
    };
    // For sub-codes 0, 3, 0 the first request leaves the address alone, the second sets the report
    // address, and the third closes the link and restores m_Profile before it is sent.
    if (subCode == 0 && GetSubCode() != 0) {
        m_pLink->Close();
        address(m_Profile);
        SetSubCode(0);
    } else if (subCode != 0) {
        address(NetworkSite().ReportLinkProfile(m_nMarket));
        SetSubCode(subCode);
    }
    m_pLink->MessageSend(length, block);
    return 0;
}

win::LRESULT CInteractiveNetworkWnd::OnLinkLost(win::WPARAM wParam, win::LPARAM lParam) {
    if (IsLinkOpen()) m_pLink->Close();
    if (m_Channel == Channel::Report) {
        // The host closes a report connection when it has sent the download: the report
        // window replays what came.
        win::PostMessage(FirstWindow(kReportWindowKind), Msg::ReportFinished, 0, 0);
        return 0;
    }
    // SendMessage returns only after the main frame has handled SessionEnded, so that comes before
    // the logoff steps in the base class.
    win::SendMessage(FirstWindow(kMainFrameKind), Msg::SessionEnded, 0, 0);
    return CNetworkWindow::OnLinkLost(wParam, lParam);
}

win::LRESULT CInteractiveNetworkWnd::OnSessionReset(win::WPARAM, win::LPARAM) {
    if (IsLinkOpen()) m_pLink->Close();
    // Also switches holding on again, so that the replies of the next logon wait for its message
    // download.
    DeleteList();
    return 0;
}
