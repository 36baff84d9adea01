#include "comm/InteractiveNetworkWnd.h"

#include "comm/TcpLink.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

CInteractiveNetworkWnd::CInteractiveNetworkWnd(int market, const TxRouteTables& routes,
                                               const InteractiveLinkProfile& profile, bool forceX25,
                                               Channel channel)
    : CNetworkWindow(market, routes), m_Channel(channel) {
    // Stand-in until the X.25 links exist: any other protocol gives no link, and the window
    // gives its requests back unsent.
    if (!forceX25 && InteractiveLinkKindFor(profile.protocol) == InteractiveLinkKind::Tcp) {
        m_pLink = std::make_unique<CTcpLink>(this, profile.hostAddress, profile.hostPort,
                                             profile.localAddress);
        m_bTcp = true;
    }
    TakeLinkEvents(Msg::TcpEvent);
    OnMessage(Msg::SendErrorCancelled, [this](win::WPARAM ticket, win::LPARAM) {
        if (m_bTcp) static_cast<CTcpLink*>(m_pLink.get())->OnSendErrorCancelled(ticket);
        return 0;
    });
    if (m_Channel == Channel::Interactive) gHandler.SetInteractiveWindow(market, this);
}

CInteractiveNetworkWnd::~CInteractiveNetworkWnd() {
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
    // The report connection of the exchange runs on an X.25 link; until those links are built
    // it runs over TCP to the market's interactive address (the X.25 links issue replaces this
    // with forceX25 set).
    auto window = std::make_unique<win::Final<CInteractiveNetworkWnd>>(
        market, routes, profile, false, CInteractiveNetworkWnd::Channel::Report);
    window->CreateHandle();
    return window;
}

void CInteractiveNetworkWnd::DeliverMessage(const uint8_t* message, int length, int) {
    ++m_nDelivered;
    Route(message, length, win::WORD(m_nMarket * 257));
}

void CInteractiveNetworkWnd::OnTimer(uintptr_t id) {
    if (id == kIdleTimerId)
        win::KillTimer(GetSafeHwnd(), id);
    else if (id == CTcpLink::kReadTimerId && m_bTcp)
        static_cast<CTcpLink*>(m_pLink.get())->OnReadTimer();
}

win::LRESULT CInteractiveNetworkWnd::OnSendRequest(win::WPARAM wParam, win::LPARAM lParam) {
    if (!m_pLink) return CNetworkWindow::OnSendRequest(wParam, lParam);
    const int subCode = win::LOWORD(wParam);
    const auto length = uint16_t(win::HIWORD(wParam));
    auto* block = reinterpret_cast<BlockDescriptor*>(lParam);
    // A TCP link keeps its address: the only effect of a report sub-code is that the return to
    // sub-code 0 closes the connection, and the next request opens it again.
    if (subCode == 0 && GetSubCode() != 0) {
        m_pLink->Close();
        SetSubCode(0);
    } else if (subCode != 0) {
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
    win::SendMessage(FirstWindow(kMainFrameKind), Msg::SessionEnded, 0, 0);
    return CNetworkWindow::OnLinkLost(wParam, lParam);
}

win::LRESULT CInteractiveNetworkWnd::OnSessionReset(win::WPARAM, win::LPARAM) {
    if (IsLinkOpen()) m_pLink->Close();
    DeleteList();
    return 0;
}
