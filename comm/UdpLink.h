#pragma once

#include "comm/HostLink.h"

#include <QByteArrayView>
#include <QString>
#include <array>

// The broadcast link over UDP multicast: joins the group on the interface of the local address
// and unpacks every datagram of an accepted stream. The datagrams the kernel drops at the socket
// (its buffer full) are counted for the process (BcastLoad::Lost). Socket events arrive as message 1244 on the
// owner's thread. Opening starts the owner's watchdog timer; nothing is shown when the link
// cannot be opened: the watchdog then reports the idle broadcast.
class CUdpLink : public CHostLink {
public:
    static constexpr int kMaxStreams = 7;
    static constexpr int kReceiveBuffer = 32768;
    static constexpr int kWatchdogMs = 45000;
    static constexpr int kDatagramsPerEvent = 9; // a burst is drained before the loop runs again

    // streamIds: a byte count, then that many stream ids (the first seven are kept). The port
    // text binds as HostUnpack::BroadcastBindPort says.
    CUdpLink(CHostLinkOwner* owner, const QString& group, const QString& port,
             QByteArrayView streamIds, const QString& localAddress);
    ~CUdpLink() override;

    int Init() override;
    // Binds, joins the group and starts the watchdog: the socket, or 0 when it failed.
    int Open() override;
    void Close() override;
    void OnEvent(uintptr_t socket, intptr_t data) override;
    int IsOpen() override { return m_transport != -1; }
    void SetAddressEx(const QString&, const QString&, const QString&, const QString&) override {}

    // Reads up to kDatagramsPerEvent datagrams and delivers those of accepted streams.
    void Receive();

private:
    bool Accepts(int stream) const;

    uint32_t m_nDrops = 0; // the kernel's count of drops at the socket, as last read
    int m_nStreams = 0;
    std::array<int32_t, kMaxStreams> m_nStreamIds{};
    QString m_strGroup;
    QString m_strPort;
    QString m_strLocalAddress;
};
