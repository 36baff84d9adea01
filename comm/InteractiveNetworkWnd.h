#pragma once

#include "comm/LinkProfile.h"
#include "comm/NetworkWindow.h"
#include "services/HostSendTarget.h"

// The interactive network window of a market ("ZOVAPLUS CM Interactive" for market 0,
// "ZOVAPLUS FO Interactive" for market 1): owns the market's interactive link, takes the send
// requests of the whole program (message 1224) and routes the host's replies. Its link connects
// with the first request. A lost connection closes the link, sends 1285 to the main frame and
// logs the market off.
class CInteractiveNetworkWnd : public CNetworkWindow, public CHostSendTarget {
public:
    static constexpr uintptr_t kIdleTimerId = 100;
    // The window kind that receives the report packets and the end of a report connection.
    static constexpr int kReportWindowKind = 42;
    // A market's interactive channel, or its report connection: a download of the user's
    // reports, which the logon window opens beside the session. A report connection is no
    // target of the program's requests and ends no session: when its link closes it tells the
    // report window that the download has finished (1275).
    enum class Channel { Interactive, Report };

    // A "TCP" profile gives a TCP link unless forceX25 is set; any other, or forceX25, an X.25
    // link. Enters itself as the market's target of send requests while it lives.
    CInteractiveNetworkWnd(int market, const TxRouteTables& routes,
                           const InteractiveLinkProfile& profile, bool forceX25,
                           Channel channel = Channel::Interactive);
    ~CInteractiveNetworkWnd() override;

    void DeliverMessage(const uint8_t* message, int length, int stream) override;
    void OnTimer(uintptr_t id) override;
    int GetMarketIndex() const override { return m_nMarket; }
    bool HasTcpLink() const override { return m_bTcp; }

    int DeliveredCount() const { return m_nDelivered; }

protected:
    win::LRESULT OnSendRequest(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT OnLinkLost(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT OnSessionReset(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    bool m_bTcp = false; // read by posting threads; set at construction only
    Channel m_Channel;
    InteractiveLinkProfile m_Profile; // the market's own, addressed again after a report
    int m_nDelivered = 0;
};

// Makes the interactive network window of a market on the calling thread, with its handle.
// Nothing connects until the first request.
std::unique_ptr<CInteractiveNetworkWnd>
CreateInteractiveNetworkWnd(int market, const TxRouteTables& routes,
                            const InteractiveLinkProfile& profile, bool forceX25 = false);
// Makes the report connection of a market ("ZOVAPLUS CM Report Interactive" for market 0,
// "ZOVAPLUS FO Report Interactive" for market 1) on the calling thread, with its handle. It
// always runs over X.25, to the profile's interactive X.25 address.
std::unique_ptr<CInteractiveNetworkWnd>
CreateReportNetworkWnd(int market, const TxRouteTables& routes,
                       const InteractiveLinkProfile& profile);
