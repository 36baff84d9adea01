#pragma once

#include "comm/LinkProfile.h"
#include "comm/NetworkWindow.h"

#include <QByteArrayView>

// The broadcast network window ("ZOVAPLUS FO Broadcast"): owns the broadcast link of its market
// and routes every broadcast message, through an outbox per receiving window. A watchdog reports
// a broadcast silent for 45 seconds on the status line; a lost link is reopened 10 seconds later
// by itself.
class CBcastNetworkWnd : public CNetworkWindow {
public:
    static constexpr int kRestartMs = 10000;
    static constexpr char kIdleText[] = "BROADCAST CONFERENCE IDLE .";

    // Builds the link the profile names when the market's channel letter is 'S'. streamIds: a
    // byte count, then the accepted stream ids.
    CBcastNetworkWnd(int market, const TxRouteTables& routes, char channel,
                     const BroadcastLinkProfile& profile, QByteArrayView streamIds);

    void DeliverMessage(const uint8_t* message, int length, int stream) override;
    void OnTimer(uintptr_t id) override;
    // The window's start: the link's Init, 1233 (wParam the market) to every main frame, the
    // link's Open. A link that does not open is reported idle by the watchdog and tried again
    // every restart period.
    void OnCreateLink();

    int DeliveredCount() const { return m_nDelivered; }

protected:
    win::LRESULT OnLinkLost(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT OnSessionReset(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT OnLogonComplete(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    int m_nDelivered = 0;
};

// Makes the broadcast network window on the calling thread, with its handle, and starts it.
// Null when the market's channel and profile give no link the program has: a window without a
// link would receive nothing.
std::unique_ptr<CBcastNetworkWnd> CreateBcastNetworkWnd(int market, const TxRouteTables& routes,
                                                        char channel,
                                                        const BroadcastLinkProfile& profile,
                                                        QByteArrayView streamIds);
